#pragma once
// The discovery server: answers presence requests of compatible
// applications (through the presence limiter), keeps a table of the peers
// that spoke to it, and can find another server answering on its port.

#include "net/admission/XiClientConnecte.h"
#include "net/transport/CommunicationUdp.h"

namespace sorv {

class TClassLimitationDemandeDePresence;

using TSurDetectionServeurPresent = std::function<void(const sockaddr_in& AAdresse, const TypeClientIP& AServeur)>;

class TCommunicationUdpServeur : public TCommunicationUdp {
    SORV_CLASSE(TCommunicationUdpServeur, TCommunicationUdp)

    // The limiter is not owned and may be absent.
    explicit TCommunicationUdpServeur(IBlackListageEvenements* ABlackList = nullptr,
                                      TClassLimitationDemandeDePresence* ALimitation = nullptr);
    ~TCommunicationUdpServeur() override;

    TXiClientPresent* GetTableClientPresent() const { return FTableClientPresent.get(); }
    TClassLimitationDemandeDePresence* GetLimitationDemandeDePresence() const { return FLimitationDemandeDePresence; }
    void SignalerPresence(const TypeInfosEchange& AInfosEchange);

    // One owner each, the role that holds the transport (ECrochetOccupe over a
    // live handler; an empty one removes it).
    using TSurChangementClientsPresents = std::function<void(TCommunicationUdpServeur* ASender)>;
    void SetSurChangementClientsPresents(TSurChangementClientsPresents AHandler)
    {
        FSurChangementClientsPresents.Installer(std::move(AHandler));
    }
    // Also asks, on activation, whether another server answers on this port.
    void SetSurDetectionServeurPresent(TSurDetectionServeurPresent AHandler)
    {
        FSurDetectionServeurPresent.Installer(std::move(AHandler));
    }

protected:
    QString PortDuServeur() override { return FPortLocal; }
    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
    bool AccepterDatagramme() override;
    bool GetInfosPair(const sockaddr_in& AAdresse, int ASens, TInfosPair& AInfos) override;
    bool TraiterSignalerPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                 uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;
    QList<sockaddr_in> AdressesDestinataires(const TypeInfosEchange& AInfosEchange) override;
    bool TraiterEnvoyerHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterDemanderHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                             uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;

private:
    bool TraiterDemanderPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                 uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    void SupprimerClient(int32_t AIdent);
    void ViderTable();
    void Changement();

    std::unique_ptr<TXiClientPresent> FTableClientPresent;
    TClassLimitationDemandeDePresence* FLimitationDemandeDePresence;
    TCrochet<void(TCommunicationUdpServeur*)> FSurChangementClientsPresents;
    TCrochet<void(const sockaddr_in&, const TypeClientIP&)> FSurDetectionServeurPresent;
};

} // namespace sorv

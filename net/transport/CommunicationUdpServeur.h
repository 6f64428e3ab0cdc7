#pragma once
// The discovery server: answers presence requests of compatible
// applications (through the presence limiter), keeps a table of the peers
// that spoke to it, and can find another server answering on its port.

#include "net/admission/XiClientConnecte.h"
#include "net/transport/CommunicationUdp.h"

namespace sorv {

class TClassLimitationDemandeDePresence;

using TSurDetectionServeurPresent = std::function<void(const sockaddr_in& aAdresse, const TypeClientIP& aServeur)>;

class TCommunicationUdpServeur : public TCommunicationUdp {
    SORV_CLASSE(TCommunicationUdpServeur, TCommunicationUdp)

    // The limiter is not owned and may be absent.
    explicit TCommunicationUdpServeur(IBlackListageEvenements* aBlackList = nullptr,
                                      TClassLimitationDemandeDePresence* aLimitation = nullptr);
    ~TCommunicationUdpServeur() override;

    TXiClientPresent* GetTableClientPresent() const { return FTableClientPresent.get(); }
    TClassLimitationDemandeDePresence* GetLimitationDemandeDePresence() const { return FLimitationDemandeDePresence; }
    void SignalerPresence(const TypeInfosEchange& aInfosEchange);

    std::function<void(TCommunicationUdpServeur* aSender)> FSurChangementClientsPresents;
    TSurDetectionServeurPresent FSurDetectionServeurPresent;

protected:
    QString PortDuServeur() override { return FPortLocal; }
    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif aMode) override;
    bool AccepterDatagramme() override;
    bool GetInfosPair(const sockaddr_in& aAdresse, int aSens, TInfosPair& aInfos) override;
    bool TraiterSignalerPresence(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                 uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;
    QList<sockaddr_in> AdressesDestinataires(const TypeInfosEchange& aInfosEchange) override;
    bool TraiterEnvoyerHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                            uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterDemanderHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                             uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterDeconnexion(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                            uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;

private:
    bool TraiterDemanderPresence(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                 uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    void SupprimerClient(int32_t aIdent);
    void ViderTable();
    void Changement();

    std::unique_ptr<TXiClientPresent> FTableClientPresent;
    TClassLimitationDemandeDePresence* FLimitationDemandeDePresence;
};

} // namespace sorv

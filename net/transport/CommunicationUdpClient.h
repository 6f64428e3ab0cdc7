#pragma once
// The discovery client: broadcasts a presence request at an interval and
// keeps a table of the servers that answered, each forgotten after a
// silence.

#include "net/transport/CommunicationUdp.h"
#include "store/xi/XiType.h"

#include <array>

namespace sorv {

// A server seen by the discovery client.
struct TypeServeurIP {
    sockaddr_in Adresse{};
    int32_t IdentConnexion = 0;
    uint16_t PortTCPEcoute = 0;
    TypeChaineCourte30Ansi Host;
    TypeChaineCourte50Ansi Fichier;
    TypeChaineCourte40Ansi IdentifiantBase;
    std::array<TRefBufferDynamique, 2> BuffersCommunication;
    uint32_t ClientsConsult = 0;
    uint32_t ClientsModifs = 0;
    TypeNetVersion VersionBase{};
    std::shared_ptr<QTimer> TimerInactivite;
    bool Visible = false;
};
SORV_TYPEINFO_RECORD(TypeServeurIP, sizeof(TypeServeurIP),
                     ::sorv::TChampRecord{QStringLiteral("IdentConnexion"), offsetof(TypeServeurIP, IdentConnexion),
                                          ::sorv::TypeInfo<int32_t>()})

class TXiServeurPresent : public TXi<TypeServeurIP> {
public:
    void AfterConstruction() override;
    Cardinal NumeroDAdresse(const sockaddr_in& AAdresse) const;
    Cardinal NumeroDIdent(int32_t AIdent) const;
    TIndexComparaison<TypeServeurIP>* FIndexAdresse = nullptr;
    TIndexComparaison<TypeServeurIP>* FIndexIdent = nullptr;
    // Visible first, then by file name.
    TIndexComparaison<TypeServeurIP>* FIndexVisibleFichier = nullptr;
};

class TCommunicationUdpClient : public TCommunicationUdp {
    SORV_CLASSE(TCommunicationUdpClient, TCommunicationUdp)

    static constexpr int IntervalleDemandeDePresenceDefaut = 5000;

    explicit TCommunicationUdpClient(IBlackListageEvenements* ABlackList = nullptr);
    ~TCommunicationUdpClient() override;

    TXiServeurPresent* GetTableServeurPresent() const { return FTableServeurPresent.get(); }
    void SetIntervalleDemandeDePresence(int AMs);

    int32_t FIdentClient = 0;
    // One owner, the role that holds the transport (ECrochetOccupe over a live
    // handler; an empty one removes it).
    using TSurChangementServeursPresents = std::function<void(TCommunicationUdpClient* ASender)>;
    void SetSurChangementServeursPresents(TSurChangementServeursPresents AHandler)
    {
        FSurChangementServeursPresents.Installer(std::move(AHandler));
    }

protected:
    QString PortDuServeur() override { return FPortDistant; }
    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
    bool AccepterDatagramme() override { return true; }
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
    void SupprimerServeur(int32_t AIdent);
    void ViderTable();
    void Changement();

    std::unique_ptr<QTimer> FTimerDemandeDePresence;
    std::unique_ptr<TXiServeurPresent> FTableServeurPresent;
    TCrochet<void(TCommunicationUdpClient*)> FSurChangementServeursPresents;
};

} // namespace sorv

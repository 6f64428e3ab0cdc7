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

    explicit TCommunicationUdpClient(IBlackListageEvenements* aBlackList = nullptr);
    ~TCommunicationUdpClient() override;

    TXiServeurPresent* GetTableServeurPresent() const { return FTableServeurPresent.get(); }
    void SetIntervalleDemandeDePresence(int aMs);

    int32_t FIdentClient = 0;
    std::function<void(TCommunicationUdpClient* aSender)> FSurChangementServeursPresents;

protected:
    QString PortDuServeur() override { return FPortDistant; }
    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif aMode) override;
    bool AccepterDatagramme() override { return true; }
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
    void SupprimerServeur(int32_t aIdent);
    void ViderTable();
    void Changement();

    std::unique_ptr<QTimer> FTimerDemandeDePresence;
    std::unique_ptr<TXiServeurPresent> FTableServeurPresent;
};

} // namespace sorv

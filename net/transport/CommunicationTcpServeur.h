#pragma once
// The listening side of the TCP transport: accepts connections, gives each
// an ident and a row of the connected-clients table, checks addresses
// against the blacklist and the program kind announced in host records,
// disconnects silent clients when asked to, records connections carried by
// an intermediary, delivers frames by addressing kind, and calls clients
// itself (clients to contact).

#include "net/transport/CommunicationTcp.h"

#include <QSet>

#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace sorv {

enum class TypeGenreChangementClientsConnectes : uint8_t {
    GCCC_Initialisation = 0,
    GCCC_Finalisation = 1,
    GCCC_Creation = 2,
    GCCC_Modification = 3,
    GCCC_Suppression = 4,
};

using TSurChangementClientsConnectes =
    std::function<void(Cardinal aIdentProfilServeur, TypeGenreChangementClientsConnectes aChangement,
                       int32_t aIdentConnexion)>;

// The named trace that silent-client disconnections are written to.
inline const QString NomTraceDeconnexionClientsMorts = QStringLiteral("DebugDeconnexionClientsMorts");

class TCommunicationTcpServeur : public TCommunicationTcp {
    SORV_CLASSE(TCommunicationTcpServeur, TCommunicationTcp)

    static constexpr int IntervalleInactiviteDefaut = 120000;
    static constexpr int IntervalleClientsAContacterDefaut = 10000;

    explicit TCommunicationTcpServeur(IBlackListageEvenements* aBlackList = nullptr);
    ~TCommunicationTcpServeur() override;

    // The listening port, 0 while inactive.
    uint16_t GetPortNum() const;

    // Addressing.
    static TypeInfosEchange ATousLesClientsLogues() { return {0, TypeGenreEchange::GE_TousLogues}; }
    static TypeInfosEchange ATousLesClientsConnectes() { return {0, TypeGenreEchange::GE_TousConnectes}; }
    static TypeInfosEchange ATousLesClientsConnectesSauf(int32_t aIdentClient)
    {
        return {aIdentClient, TypeGenreEchange::GE_TousConnectesSauf};
    }
    static TypeInfosEchange ATousLesClientsLoguesSauf(int32_t aIdentConnexion)
    {
        return {aIdentConnexion, TypeGenreEchange::GE_TousLoguesSauf};
    }
    static TypeInfosEchange AuClient(int32_t aIdentConnexion) { return {aIdentConnexion, TypeGenreEchange::GE_Unique}; }
    static TypeInfosEchange AuClientOuATousLesClientsLogues(int32_t aIdentClient)
    {
        return aIdentClient ? AuClient(aIdentClient) : ATousLesClientsLogues();
    }

    // Connection management.
    TXiClientConnecte* GetTableClientConnecte() const { return FTableClientConnecte.get(); }
    // Takes the table over; the old one's rows are closed first.
    void SetTableClientConnecte(TXiClientConnecte* ATable);
    TXiClientAContacter* GetTableClientAContacter() const { return FTableClientAContacter.get(); }
    bool TrouverClientConnecte(int32_t aIdent, Cardinal& aNumero, TypeClientIP& aClient) const;
    bool TrouverClientConnecteDAdresse(const sockaddr_in& aAdresse, Cardinal& aNumero, TypeClientIP& aClient) const;
    // The primary row of a socket (carried rows have none).
    bool TrouverClientConnecteDeSocket(const QTcpSocket* aSocket, Cardinal& aNumero, TypeClientIP& aClient) const;
    // The first row of that process kind and server profile.
    bool TrouverClientConnecteDeGenreProcessEtProfilServeur(TypeGenreProcess aGenreProcess, Cardinal aIdentProfilServeur,
                                                            Cardinal& aNumero, TypeClientIP& aClient) const;
    // The primary row that carries a connection.
    bool TrouverParentClientConnecte(int32_t aIdent, Cardinal& aNumero, TypeClientIP& aClient) const;
    void ModifierClientConnecteAvecNotifications(Cardinal ANumeroClientConnecte, const TypeClientIP& AClientConnecte,
                                                 bool aSignalerModeExclusifServeur = false);
    void NotifierChangementClientsConnectes(Cardinal aIdentProfilServeur, TypeGenreChangementClientsConnectes aChangement,
                                            int32_t aIdentConnexion);
    void DeconnecterClient(int32_t aIdent, TypeModeDeconnexionApplicatif aSignal, double aParam = 0);
    void DeconnecterClientNumero(Cardinal aNumeroClientConnecte, TypeModeDeconnexionApplicatif aSignal,
                                 double aParam = 0);
    void ClientNumeroDeconnecte(Cardinal ANumeroClientConnecte, bool aNotifier);
    void GestionGenreBaseDemandee(int32_t aIdentConnexion, TypeGenreBaseDemandee AGenre, const QString& ANomBase);
    void AjouterClientAContacter(const TypeDefClientAContacter& aClient);

    // Orders sent by the server.
    void EnvoyerIdentConnexion(int32_t aIdentConnexion, int32_t aIdentLocal, int32_t aIdentFinal,
                               int32_t aIdentSrvDonnees, int32_t aIdentQuatrieme = 0);
    void SignalerReconnexion(int32_t aIdentConnexion);
    void SignalerDebutRequete(int32_t aIdentEmetteur);
    void SignalerFinRequete(int32_t aIdentEmetteur);
    void RepondreDemandeTraitementLong(const TypeInfosEchange& aInfosEchange, uint8_t aRetour);

    TypeGenreProcess GetGenreProcess(int32_t aIdentConnexion) override;

    TSurChangementClientsConnectes FSurChangementClientsConnectes;
    std::function<void()> FSurChangementClientsAContacter;
    // Set from the setting "DeconnexionClientsTcpMorts".
    bool FDeconnecterClientsMorts = false;

    // Silence after which a client counts as dead, and the clients-to-contact
    // round; both in milliseconds.
    int FIntervalleInactivite = IntervalleInactiviteDefaut;
    void SetIntervalleClientsAContacter(int aMs);
    // Rows beyond which new connections are refused as the blacklist refuses
    // them; carried rows one connection may ask for.
    int32_t FNombreMaxClientsConnectes = 20000;
    int32_t FNombreMaxConnexionsPortees = 5000;
    // Pause of the listener after a failed accept (the system stops taking
    // connections from it), in milliseconds.
    int FDelaiRepriseAcceptation = 1000;

protected:
    QString PortDuServeur() override { return FPortLocal; }
    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif aMode) override;
    void EmettreTrame(const QByteArray& aTrame, const TypeInfosEchange& aInfosEchange) override;
    void ChoisirDestinataires(const TypeInfosEchange& aInfosEchange,
                              std::vector<TDestinataire>& aDestinataires) override;
    bool AccepterExpediteur(const TypeInfosEchange& aInfosEchange) override;
    bool TraiterEnvoyerHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                            uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterDemanderHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                             uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterDeconnexion(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                            uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;

    bool ChangerTraitementLongClient(bool aValeur, int32_t aIdentConnexion) override;
    bool ChangerTraitementLongServeur(bool aValeur) override;
    void SignalerChangementTraitementLong(bool aValeur, TypeGenreProcess aGenre, int32_t aIdentConnexion) override;
    void DiffuserChangementTraitementLong(const TypeInfosEchange& aInfosEchange, bool aValeur,
                                          TypeGenreProcess aGenre) override;
    bool GetInfosConnexion(QTcpSocket* aSocket, int aSens, TInfosConnexion& aInfos) override;
    bool AutoriserLecture(const sockaddr_in& aAdresse, const QString& aIdentifiantMachine,
                          int32_t aIdentConnexion) override;
    void ConnexionSocket(QTcpSocket* aSocket) override;
    void DeconnexionSocket(QTcpSocket* aSocket) override;
    void GestionExceptionErreurCommunication(QTcpSocket* aSocket, const std::exception& E) override;
    void FermerSocket(QTcpSocket* aSocket, TypeModeDeconnexionApplicatif aMode) override;
    void CreerSocket() override;
    void LibererSocket() override;
    TypeInfosEchange DuClientOuATousLesClientsLogues(int32_t) override { return ATousLesClientsLogues(); }
    TypeInfosEchange DuClientOuATousLesClientsLoguesAvecBasePublieeDemandee(int32_t) override
    {
        return {0, TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee};
    }
    TypeInfosEchange DuClientOuATousLesClientsConnectes(int32_t) override { return ATousLesClientsConnectes(); }
    TypeInfosEchange DuClientOuAuClient(int32_t aIdentClient) override { return AuClient(aIdentClient); }
    TypeInfosFluxDonnees GetInfosFlux(QTcpSocket* aSocket) override;
    void SetInfosFlux(QTcpSocket* aSocket, const TypeInfosFluxDonnees& aInfosFlux) override;

private:
    bool TraiterDemandeIdentConnexion(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                      uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    bool TraiterEnvoyerTraitementLong(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                      uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    bool AutoriserCreationClientConnecte(const sockaddr_in& aAdresse);
    // A new row with its timer, buffers and stream settings (no socket).
    TypeClientIP NouveauClient(const sockaddr_in& aAdresse, int32_t aIdent, int32_t aIdentParent);
    // Accept and clients to contact: the row of a new socket; its ident, 0
    // when refused.
    int32_t CreerClientDeSocket(QTcpSocket* aSocket, const QString& aRaison);
    void DeconnecterClientSurInactivite(int32_t aIdent);
    void ReconstruireTable();
    void ViderTable();
    void ContacterClients();
    void ClientContacte(QTcpSocket* aSocket);
    void ErreurClientAContacter(QTcpSocket* aSocket);
    void OublierSocketAContacter(const QTcpSocket* aSocket);
    // Closes a primary row's socket, leaving its queued bytes time to go.
    void FermerSocketClient(QTcpSocket* aSocket);
    void EnvoyerHostServeurAncien(const TypeInfosEchange& aInfosEchange);
    QString IpTexte(const sockaddr_in& aAdresse) const { return AdresseIpTexte(aAdresse); }

    std::unique_ptr<QTcpServer> FServeurSocket;
    std::unique_ptr<TXiClientConnecte> FTableClientConnecte;
    std::unique_ptr<TXiClientAContacter> FTableClientAContacter;
    int32_t FIdentConnexion = 1;
    std::unique_ptr<QTimer> FTimerConnexionClients;
    // Accepting again after a failed accept; the shortage of descriptors
    // under way, journaled once.
    std::unique_ptr<QTimer> FTimerRepriseAcceptation;
    bool FPenurieDescripteurs = false;
    void ErreurAcceptation(QAbstractSocket::SocketError aErreur, int aErrno);
    // The connection whose bytes are being read (0: none), for the sender
    // check.
    int32_t FIdentLecture = 0;
    // Primary rows told to go, whose socket closes after the pause.
    QSet<int32_t> FEnFermeture;
};

} // namespace sorv

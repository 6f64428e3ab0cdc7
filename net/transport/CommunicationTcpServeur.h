#pragma once
// The listening side of the TCP transport: accepts connections, gives each
// an ident and a row of the connected-clients table, checks addresses
// against the blacklist and the program kind announced in host records,
// disconnects silent clients when asked to, records connections carried by
// an intermediary, delivers frames by addressing kind, and calls clients
// itself (clients to contact).

#include "net/transport/CommunicationTcp.h"

#include <QSet>
#include <QSocketNotifier>

#include <array>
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
    std::function<void(Cardinal AIdentProfilServeur, TypeGenreChangementClientsConnectes AChangement,
                       int32_t AIdentConnexion)>;

// The named trace that silent-client disconnections are written to.
inline const QString NomTraceDeconnexionClientsMorts = QStringLiteral("DebugDeconnexionClientsMorts");

class TCommunicationTcpServeur : public TCommunicationTcp {
    SORV_CLASSE(TCommunicationTcpServeur, TCommunicationTcp)

    static constexpr int IntervalleInactiviteDefaut = 120000;
    static constexpr int IntervalleClientsAContacterDefaut = 10000;

    explicit TCommunicationTcpServeur(IBlackListageEvenements* ABlackList = nullptr);
    ~TCommunicationTcpServeur() override;

    // The listening port, 0 while inactive.
    uint16_t GetPortNum() const;

    // Until it has logged in, a connection's frames and messages are held to
    // what the orders it may send then need (a few hundred bytes), with
    // room to spare; a larger one is malformed data.
    static constexpr int64_t TailleMaxAvantLoginDefaut = 64 * 1024;
    int64_t FTailleMaxAvantLogin = TailleMaxAvantLoginDefaut;

    // Addressing.
    static TypeInfosEchange ATousLesClientsLogues() { return {0, TypeGenreEchange::GE_TousLogues}; }
    static TypeInfosEchange ATousLesClientsConnectes() { return {0, TypeGenreEchange::GE_TousConnectes}; }
    static TypeInfosEchange ATousLesClientsConnectesSauf(int32_t AIdentClient)
    {
        return {AIdentClient, TypeGenreEchange::GE_TousConnectesSauf};
    }
    static TypeInfosEchange ATousLesClientsLoguesSauf(int32_t AIdentConnexion)
    {
        return {AIdentConnexion, TypeGenreEchange::GE_TousLoguesSauf};
    }
    static TypeInfosEchange AuClient(int32_t AIdentConnexion) { return {AIdentConnexion, TypeGenreEchange::GE_Unique}; }
    static TypeInfosEchange AuClientOuATousLesClientsLogues(int32_t AIdentClient)
    {
        return AIdentClient ? AuClient(AIdentClient) : ATousLesClientsLogues();
    }

    // Connection management.
    TXiClientConnecte* GetTableClientConnecte() const { return FTableClientConnecte.get(); }
    // Takes the table over; the old one's rows are closed first.
    void SetTableClientConnecte(TXiClientConnecte* ATable);
    TXiClientAContacter* GetTableClientAContacter() const { return FTableClientAContacter.get(); }
    bool TrouverClientConnecte(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const;
    bool TrouverClientConnecteDAdresse(const sockaddr_in& AAdresse, Cardinal& ANumero, TypeClientIP& AClient) const;
    // The primary row of a socket (carried rows have none).
    bool TrouverClientConnecteDeSocket(const QTcpSocket* ASocket, Cardinal& ANumero, TypeClientIP& AClient) const;
    // The first row of that process kind and server profile.
    bool TrouverClientConnecteDeGenreProcessEtProfilServeur(TypeGenreProcess AGenreProcess, Cardinal AIdentProfilServeur,
                                                            Cardinal& ANumero, TypeClientIP& AClient) const;
    // The primary row that carries a connection.
    bool TrouverParentClientConnecte(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const;
    void ModifierClientConnecteAvecNotifications(Cardinal ANumeroClientConnecte, const TypeClientIP& AClientConnecte,
                                                 bool ASignalerModeExclusifServeur = false);
    void NotifierChangementClientsConnectes(Cardinal AIdentProfilServeur, TypeGenreChangementClientsConnectes AChangement,
                                            int32_t AIdentConnexion);
    void DeconnecterClient(int32_t AIdent, TypeModeDeconnexionApplicatif ASignal, double AParam = 0);
    void DeconnecterClientNumero(Cardinal ANumeroClientConnecte, TypeModeDeconnexionApplicatif ASignal,
                                 double AParam = 0);
    void ClientNumeroDeconnecte(Cardinal ANumeroClientConnecte, bool ANotifier);
    void GestionGenreBaseDemandee(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre, const QString& ANomBase);
    void AjouterClientAContacter(const TypeDefClientAContacter& AClient);
    // An order of client AIdentConnexion of AOctets carried up the link,
    // whose answer comes back to it or not (OrdrePorte), of kind AClasse (0:
    // none), an exchange of its arrival or not, and an answer's arrival (its
    // size); one for a client gone, by its ident at the main server.
    void NoterOrdrePorte(int32_t AIdentConnexion, int64_t AOctets, bool AReponse, uint64_t AClasse = 0,
                         bool AAccueil = false);
    void NoterReponseAttendue(int32_t AIdentConnexion, int64_t AOctets) { NoterOrdrePorte(AIdentConnexion, AOctets, true); }
    void NoterReponseRecue(int32_t AIdentConnexion, int64_t AOctets = 0);
    void NoterReponseSansClient(int32_t AIdentConnexionServeur, int64_t AOctets) { ReponseSansClient(AIdentConnexionServeur, AOctets); }
    void NoterLogue(int32_t AIdentConnexion);

    // Orders sent by the server.
    void EnvoyerIdentConnexion(int32_t AIdentConnexion, int32_t AIdentLocal, int32_t AIdentFinal,
                               int32_t AIdentSrvDonnees, int32_t AIdentQuatrieme = 0);
    void SignalerReconnexion(int32_t AIdentConnexion);
    void SignalerDebutRequete(int32_t AIdentEmetteur);
    void SignalerFinRequete(int32_t AIdentEmetteur);
    void RepondreDemandeTraitementLong(const TypeInfosEchange& AInfosEchange, uint8_t ARetour);

    TypeGenreProcess GetGenreProcess(int32_t AIdentConnexion) override;

    // One owner each, the role that holds the transport (ECrochetOccupe over a
    // live handler; an empty one removes it).
    void SetSurChangementClientsConnectes(TSurChangementClientsConnectes AHandler)
    {
        FSurChangementClientsConnectes.Installer(std::move(AHandler));
    }
    void SetSurChangementClientsAContacter(std::function<void()> AHandler)
    {
        FSurChangementClientsAContacter.Installer(std::move(AHandler));
    }
    // Set from the setting "DeconnexionClientsTcpMorts".
    bool FDeconnecterClientsMorts = false;

    // Silence after which a client counts as dead, and the clients-to-contact
    // round; both in milliseconds.
    int FIntervalleInactivite = IntervalleInactiviteDefaut;
    // A connection that has not logged in this long after its accept is
    // closed, whatever FDeconnecterClientsMorts says: a silent or trickling
    // stranger must not hold a descriptor for ever. In milliseconds, 0: no
    // limit; read when the connection is accepted.
    static constexpr int DelaiLoginDefaut = 120000;
    int FDelaiLogin = DelaiLoginDefaut;
    void SetIntervalleClientsAContacter(int AMs);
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
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
    void EmettreTrame(const QByteArray& ATrame, const TypeInfosEchange& AInfosEchange) override;
    void ChoisirDestinataires(const TypeInfosEchange& AInfosEchange,
                              std::vector<TDestinataire>& ADestinataires) override;
    bool AccepterExpediteur(const TypeInfosEchange& AInfosEchange) override;
    bool TraiterEnvoyerHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterDemanderHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                             uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;

    bool ChangerTraitementLongClient(bool AValeur, int32_t AIdentConnexion) override;
    bool ChangerTraitementLongServeur(bool AValeur) override;
    void SignalerChangementTraitementLong(bool AValeur, TypeGenreProcess AGenre, int32_t AIdentConnexion) override;
    void DiffuserChangementTraitementLong(const TypeInfosEchange& AInfosEchange, bool AValeur,
                                          TypeGenreProcess AGenre) override;
    bool GetInfosConnexion(QTcpSocket* ASocket, int ASens, TInfosConnexion& AInfos) override;
    bool AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                          int32_t AIdentConnexion) override;
    void ConnexionSocket(QTcpSocket* ASocket) override;
    void DeconnexionSocket(QTcpSocket* ASocket) override;
    void GestionExceptionErreurCommunication(QTcpSocket* ASocket, const std::exception& E) override;
    void FermerSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif AMode) override;
    void CreerSocket() override;
    void LibererSocket() override;
    TypeInfosEchange DuClientOuATousLesClientsLogues(int32_t) override { return ATousLesClientsLogues(); }
    TypeInfosEchange DuClientOuATousLesClientsLoguesAvecBasePublieeDemandee(int32_t) override
    {
        return {0, TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee};
    }
    TypeInfosEchange DuClientOuATousLesClientsConnectes(int32_t) override { return ATousLesClientsConnectes(); }
    TypeInfosEchange DuClientOuAuClient(int32_t AIdentClient) override { return AuClient(AIdentClient); }
    TypeInfosFluxDonnees GetInfosFlux(QTcpSocket* ASocket) override;
    void SetInfosFlux(QTcpSocket* ASocket, const TypeInfosFluxDonnees& AInfosFlux) override;

private:
    bool TraiterDemandeIdentConnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                      uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    bool TraiterEnvoyerTraitementLong(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                      uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    bool AutoriserCreationClientConnecte(const sockaddr_in& AAdresse);
    // A new row with its timer, buffers and stream settings (no socket).
    TypeClientIP NouveauClient(const sockaddr_in& AAdresse, int32_t AIdent, int32_t AIdentParent);
    // Accept and clients to contact: the row of a new socket; its ident, 0
    // when refused.
    int32_t CreerClientDeSocket(QTcpSocket* ASocket, const QString& ARaison);
    void DeconnecterClientSurInactivite(int32_t AIdent);
    // A primary row not logged in when its login delay ends is closed; true
    // when it was.
    bool DeconnecterClientNonLogue(int32_t AIdent);
    void ReconstruireTable();
    void ViderTable();
    void ContacterClients();
    void ClientContacte(QTcpSocket* ASocket);
    void ErreurClientAContacter(QTcpSocket* ASocket);
    void OublierSocketAContacter(const QTcpSocket* ASocket);
    // Closes a primary row's socket, leaving its queued bytes time to go.
    void FermerSocketClient(QTcpSocket* ASocket);
    void EnvoyerHostServeurAncien(const TypeInfosEchange& AInfosEchange);
    QString IpTexte(const sockaddr_in& AAdresse) const { return AdresseIpTexte(AAdresse); }

    std::unique_ptr<QTcpServer> FServeurSocket;
    std::unique_ptr<TXiClientConnecte> FTableClientConnecte;
    std::unique_ptr<TXiClientAContacter> FTableClientAContacter;
    int32_t FIdentConnexion = 1;
    std::unique_ptr<QTimer> FTimerConnexionClients;
    // Accepting again after a failed accept; the shortage of descriptors
    // under way, journaled once.
    std::unique_ptr<QTimer> FTimerRepriseAcceptation;
    bool FPenurieDescripteurs = false;
    // Descriptors held in reserve (on /dev/null), which accepts never take:
    // given back when descriptors run out, for the relay's own work while
    // the shortage lasts. The journal that says so may need three (its
    // file, kept open, and a full one's copy beside it: its source, then
    // the copy or its folder), the link to the main server one, made again.
    // Taken again, all of them, before accepting again.
    std::array<int, 4> FDescripteursReserve{-1, -1, -1, -1};
    // True when the reserve is whole.
    bool ReserverDescripteur();
    void RendreDescripteurReserve();
    void SuspendreAcceptation();
    // The listener's descriptor, read here rather than by Qt's listener
    // (which only binds and listens), at most this many accepts a turn.
    static constexpr int TrancheAcceptation = 256;
    QPointer<QSocketNotifier> FNotificateurAcceptation;
    void EcouterAcceptations();
    void Accepter();
    void ErreurAcceptation(int AErrno);
    // The connection whose bytes are being read (0: none), for the sender
    // check.
    int32_t FIdentLecture = 0;
    // Primary rows told to go, whose socket closes after the pause.
    QSet<int32_t> FEnFermeture;
    TCrochet<void(Cardinal, TypeGenreChangementClientsConnectes, int32_t)> FSurChangementClientsConnectes;
    TCrochet<void()> FSurChangementClientsAContacter;
};

} // namespace sorv

/*
 * Runs the client side of a connection: starts the UDP and TCP transports, can turn a discovered
 * server into a TCP link, and carries the login exchange up to a granted status. Transport
 * callbacks come in through the two Brancher methods, which must be in force before an answer can
 * be handled. Each handshake answer sends the next request, from identification to authentication,
 * then the session key, then login, with the stored credentials and user idents as shared state.
 * Answers for another ident go to the forwarding hooks, and pushed orders are processed, forwarded
 * or both according to their exchange kind. Callbacks may destroy the role, so the code takes a
 * life witness before calling out and tests it before touching members again.
 */
#include "net/roles/KorClient.h"

#include "core/services/InformationApplicationIntf.h"
#include "core/services/ServicesRelaisIntf.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"
#include "store/users/GestionBaseUtilisateurs.h"

#include <QHostInfo>
#include <QTimer>

namespace sorv {

SORV_DEFINIR_CLASSE(TKorClient, TKorClientServeur, nullptr, nullptr)

TKorClient::TKorClient() : TKorClientServeur(true)
{
    // Both transports must be in place before InitialiserPorts, which writes through
    // CommunicationTcp(). Called from a constructor, that virtual method runs in this class's
    // version even when a derived role is being built.
    SetCommunicationUdp(std::make_unique<TCommunicationUdpClient>());
    SetCommunicationTcp(std::make_unique<TCommunicationTcpClient>());
    SetGenreApplication(TypeGenreProcess::GP_Client);
    InitialiserPorts();
}

TKorClient::~TKorClient() = default;

// The cast is unchecked: it holds because the constructor installs a TCommunicationUdpClient.
// Setting another kind of transport on this role would break every caller; the same goes for the
// TCP getter.
TCommunicationUdpClient* TKorClient::GetCommunicationUdpClient() const
{
    return static_cast<TCommunicationUdpClient*>(CommunicationUdp());
}

TCommunicationTcpClient* TKorClient::GetCommunicationTcpClient() const
{
    return static_cast<TCommunicationTcpClient*>(CommunicationTcp());
}

// The four port accessors work on the distant side: a client's configured ports are the ones it
// reaches on the server, not ones it listens on.
QString TKorClient::GetPortUdp() { return PortDuRole(true, TypeCotePorts::Distant); }
void TKorClient::SetPortUdp(const QString& APort) { SetPortDuRole(true, TypeCotePorts::Distant, APort); }
QString TKorClient::GetPortTcp() { return PortDuRole(false, TypeCotePorts::Distant); }
void TKorClient::SetPortTcp(const QString& APort) { SetPortDuRole(false, TypeCotePorts::Distant, APort); }

void TKorClient::InitialiserPorts()
{
    InitialiserPortsDuRole(TypeCotePorts::Distant);
    CommunicationTcp()->FModeConnexion = TypeModeConnexion::MC_ClientServeur;
}

// AFlags is a bit mask: 1 starts UDP alone, 2 TCP alone, 3 UDP and then TCP. Permission is asked
// through RequeteActivation just when TCP is wanted, and before the first event, so a refusal
// leaves no trace of an activation begun.
bool TKorClient::Activer(uint8_t AFlags)
{
    if ((AFlags & 2) && !RequeteActivation())
        return false;
    try {
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Pre, true);
        if ((AFlags & 1) && !CommunicationUdp()->Activer(true))
            return false;
        bool r = true;
        if ((AFlags & 2) && !CommunicationTcp()->Activer(true)) {
            // A TCP failure also takes UDP down, so a call with 3 does not leave the role half
            // started. The ECA_Post event still goes out after it, and the False result is what
            // tells the caller.
            CommunicationUdp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
            r = false;
        }
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Post, true);
        return r;
    } catch (...) {
        // Whatever had started is undone before the exception goes on. A second failure during
        // that cleanup is swallowed, otherwise it would replace the one that explains the problem.
        try {
            TContexteDesactivation c;
            Desactiver(c, true);
        } catch (...) {
            // The activation's own failure is the one raised just below.
        }
        throw;
    }
    return true;
}

// The address and port are written before Activer(2), so the TCP start finds the new target. UDP
// is not started again here: a server given by its address needs no discovery.
void TKorClient::Connecter(const QString& AAdresse, const QString& APort)
{
    TContexteDesactivation c;
    c.FMotif = TypeModeDeconnexionApplicatif::MDA_Silencieux;
    c.FProtocoles = TypeEnsembleProtocoles{TypeDefinitionProtocole::UDP};
    Desactiver(c, true);
    CommunicationTcp()->FAdresseDistant = AAdresse;
    CommunicationTcp()->FPortDistant = APort;
    Activer(2);
}

void TKorClient::BrancherEvenementsUdp()
{
    TKorClientServeur::BrancherEvenementsUdp();
    TCommunicationUdpClient* udp = GetCommunicationUdpClient();
    // The multicast event goes out before the single handler here. A listener may destroy the role
    // while it runs, so the witness, a local that outlives the role, is tested again before
    // FSurChangementServeursPresents is read.
    udp->SetSurChangementServeursPresents([this](TCommunicationUdpClient*) {
        const auto vivant = FVie.Temoin();
        if (!vivant)
            return;
        Publier<TEvenementChangementServeursPresents>();
        if (vivant && FSurChangementServeursPresents)
            FSurChangementServeursPresents(this);
    });
    udp->SetOnRemplirInfosHostClient([this](TCommunicationIp* s, int32_t i, TypeEnvoiHostClient& h) {
        if (FVie.Vivant())
            RemplirInfosHostClient(s, i, h);
    });
    // With the role gone the answer is False, which stops discovery from going further on its
    // behalf.
    udp->SetOnReceptionHostServeur([this](TCommunicationIp* s, int32_t i, const sockaddr_in& a,
                                          const TypeEnvoiHostServeur& h) {
        return FVie.Vivant() && SurReceptionHostServeur(s, i, a, h);
    });
}

void TKorClient::BrancherEvenementsTcp()
{
    TKorClientServeur::BrancherEvenementsTcp();
    TCommunicationTcpClient* tcp = GetCommunicationTcpClient();
    // The host record handlers are the same methods as over UDP; SurReceptionHostServeur tells the
    // two apart by its sender.
    tcp->SetOnReceptionHostServeur([this](TCommunicationIp* s, int32_t i, const sockaddr_in& a,
                                          const TypeEnvoiHostServeur& h) {
        return FVie.Vivant() && SurReceptionHostServeur(s, i, a, h);
    });
    tcp->SetOnRemplirInfosHostClient([this](TCommunicationIp* s, int32_t i, TypeEnvoiHostClient& h) {
        if (FVie.Vivant())
            RemplirInfosHostClient(s, i, h);
    });
    tcp->SetSurMauvaisFormatEchangeDonnees([this](const QString& ip, const QString& machine, const QString& raison) {
        if (FVie.Vivant())
            Publier<TEvenementMauvaisFormatEchangeDonnees>(ip, machine, raison);
    });
    tcp->SetOnReceptionDebutRequete([this](int32_t i) {
        if (FVie.Vivant())
            SurDebutRequete(i);
    });
    tcp->SetOnReceptionFinRequete([this](int32_t i) {
        if (FVie.Vivant())
            SurFinRequete(i);
    });
    tcp->SetOnMaJBaseVerrouillee([this](TCommunicationTcpClient* s) {
        if (FVie.Vivant())
            SurMaJBaseVerrouillee(s);
    });
    tcp->SetOnDeverrouillageMaJBase([this](bool j) {
        if (FVie.Vivant())
            SurDeverrouillageMaJBase(j);
    });
    tcp->SetSurAffectationIdentConnexion([this](int32_t l, int32_t i) {
        if (FVie.Vivant())
            SurAffectationIdentConnexion(l, i);
    });
    // These four orders drive the handshake: a reconnection replays the identification, and each
    // of the three answers leads to the next step or ends the attempt.
    tcp->DefinirOrdreReseau(CM_RECONNEXION, TypeTraitementOrdre::Methode<&TKorClient::TraiterReconnexion>(this));
    tcp->DefinirOrdreReseau(CM_REPONDRE_IDENTIFICATION,
                            TypeTraitementOrdre::Methode<&TKorClient::TraiterReponseIdentification>(this));
    tcp->DefinirOrdreReseau(CM_REPONDRE_AUTHENTIFICATION,
                            TypeTraitementOrdre::Methode<&TKorClient::TraiterReponseAuthentification>(this));
    tcp->DefinirOrdreReseau(CM_REPONDRE_LOGIN, TypeTraitementOrdre::Methode<&TKorClient::TraiterReponseLogin>(this));
}

void TKorClient::RemplirInfosHostClient(TCommunicationIp*, int32_t, TypeEnvoiHostClient& AHost)
{
    AHost.GenreProcess = FGenreProcess;
    AHost.GenreProduit = CommunicationTcp()->FGenreProduit;
    // A longer machine name is cut: one of 40 characters loses its last 9.
    AHost.Host = QHostInfo::localHostName().left(31);
    IPtr<IInformationApplication> info;
    // Without the application information service the version is left as the caller passed it.
    if (TryGetInformationApplication(info))
        AHost.Version = TypeNetVersion(info->GetVersion());
}

// Connects to a server found by UDP when FConnexionSurDecouverte is set; the role's handler is not
// consulted on that path. With the option off, or for a record that came over TCP, the handler
// decides, and no handler means True.
bool TKorClient::SurReceptionHostServeur(TCommunicationIp* ASender, int32_t AIdent, const sockaddr_in& AAdresse,
                                         const TypeEnvoiHostServeur& AHost)
{
    if (!FConnexionSurDecouverte || ASender != CommunicationUdp())
        return !FSurReceptionHostServeur || FSurReceptionHostServeur(ASender, AIdent, AHost);
    TXiServeurPresent* presents = GetCommunicationUdpClient()->GetTableServeurPresent();
    // Row numbers start at 1 here, 0 meaning that the address is not in the table. A server not
    // listed, or whose row can't be read, is passed over with True and no connection is tried.
    const Cardinal n = presents->NumeroDAdresse(AAdresse);
    TypeServeurIP serveur;
    if (!n || !presents->Lire(n, serveur))
        return true;
    // The port comes from the host record and the address from the table's row; both must be set
    // before TCP is activated.
    CommunicationTcp()->FPortDistant = QString::number(AHost.PortTCP);
    CommunicationTcp()->FAdresseDistant = AdresseIpTexte(serveur.Adresse);
    CommunicationTcp()->Activer(true);
    // The discovery stops once its datagram has been handled.
    const auto vivant = FVie.Temoin();
    // This code runs inside a callback of the UDP transport, so stopping it is put off to the next
    // turn of the event loop. The timer has no context object to cancel it, hence the witness
    // captured by value: the role may be gone by then.
    QTimer::singleShot(0, [this, vivant] {
        if (vivant)
            CommunicationUdp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, false);
    });
    return false;
}

bool TKorClient::VerifierVersionServeur(const TypeVersion& AVersion)
{
    // The version is kept before any judgement, so VersionServeur() also gives the version of a
    // server that is then refused.
    FVersionServeur = AVersion;
    if (FSurVerificationVersionServeur)
        return FSurVerificationVersionServeur(AVersion);
    IPtr<IInformationApplication> info;
    if (!TryGetInformationApplication(info))
        return true;
    return TypeVersion::Create(AVersion, 3) == TypeVersion::Create(info->GetVersion(), 3);
}

void TKorClient::SurDebutRequete(int32_t AIdentEmetteur)
{
    Publier<TEvenementAvantExecutionRequete>(AIdentEmetteur);
}

void TKorClient::SurFinRequete(int32_t AIdentEmetteur)
{
    Publier<TEvenementApresExecutionRequete>(AIdentEmetteur);
}

// The status and version are cleared before the inherited handling, so whatever that calls already
// sees a role without rights. The credentials stay, which lets a later reconnection identify
// again.
void TKorClient::SurDesactivationTcp(TCommunicationIp* ASender)
{
    FStatut = TypeStatutConnection::NonAutorise;
    FVersionServeur = TypeVersion();
    TKorClientServeur::SurDesactivationTcp(ASender);
}

// Starts the login exchange. The credentials are stored first because TraiterReponseIdentification
// reads them back from the fields when the answer comes; the passwords are not given to the
// builder of this first request.
void TKorClient::DemanderIdentification(int32_t AIdent, TypeModeDeLogin AModeDeLogin, const TypeLoginChiffre& ALogin,
                                        const TypeMotDePasseChiffre& AMotDePasse,
                                        const TypeLoginChiffre& ALoginEtendu,
                                        const TypeMotDePasseChiffre& AMotDePasseEtendu)
{
    MemoriserIdentifiants(AIdent, AModeDeLogin, ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu);
    const QByteArray d = FIdentification.DemanderIdentification(AModeDeLogin, ALogin, ALoginEtendu);
    GetCommunicationTcpClient()->EnvoyerOrdreRecord(GetCommunicationTcpClient()->DuClient(AIdent),
                                                    CM_DEMANDER_IDENTIFICATION, d.constData(), uint32_t(d.size()));
}

void TKorClient::MemoriserIdentifiants(int32_t AIdent, TypeModeDeLogin AModeDeLogin, const TypeLoginChiffre& ALogin,
                                       const TypeMotDePasseChiffre& AMotDePasse,
                                       const TypeLoginChiffre& ALoginEtendu,
                                       const TypeMotDePasseChiffre& AMotDePasseEtendu)
{
    // Credentials for another ident are not kept: they would replace the role's own, which the
    // handshake answers and TraiterReconnexion use.
    if (!EstIdentPropre(AIdent))
        return;
    FModeDeLogin = AModeDeLogin;
    FLogin = ALogin;
    FMotDePasse = AMotDePasse;
    FLoginEtendu = ALoginEtendu;
    FMotDePasseEtendu = AMotDePasseEtendu;
}

namespace {

// Sends the retrieval, waits for it and reads the base it brings. An error
// result is answered False (its message goes to ASurErreur); what raises
// (no answer in time, a lost link, a base that cannot be read) leaves.
bool RecupererBase(bool AProfilsServeursSeulement, const std::function<void(const QString&)>& ASurErreur)
{
    OrdrePossede ordre(New<TCommandeRecupererBaseUtilisateurs>(AProfilsServeursSeulement));
    // A borrowed pointer: ordre keeps the ownership and must outlive each use of commande.
    auto* commande = static_cast<TCommandeRecupererBaseUtilisateurs*>(ordre.get());
    // Checked before anything is sent, so an unknown main server raises at once rather than after
    // a wait.
    if (!commande->FInterlocuteur)
        throw Exception(QStringLiteral("Serveur principal inconnu"));
    IPtr<IResultat> r;
    commande->Executer(TComportementSynchrone::Comportement(), 2, r);
    // No result object counts as no error, and the base received is then loaded.
    if (r && r->EstErreur()) {
        if (ASurErreur)
            ASurErreur(r->GetMessage());
        return false;
    }
    commande->ChargerBaseRecue();
    return true;
}

} // namespace

bool TKorClient::DemanderInfosProfilsServeurs()
{
    // The profiles go into a fresh, empty base.
    if (IPtr<IGestionNetBaseUtilisateurs> g = GetGestionNetBaseUtilisateurs()) {
        // The old base is dropped before the request, so a failed retrieval leaves an empty base
        // and not the former profiles.
        g->Liberer();
        g->Instancier();
    }
    // The wait works on a copy of the error handler, so RecupererBase needs no field of the role
    // while it runs.
    return RecupererBase(true, FSurErreur.Copie());
}

// Unlike the profiles request, this one does not empty the base first and lets no standard
// exception out. A failure is reported once: an error result inside RecupererBase, which then
// returns False without raising, and an exception in the catch below.
void TKorClient::DemanderInfosUtilisateurs()
{
    try {
        RecupererBase(false, FSurErreur.Copie());
    } catch (const std::exception& e) {
        if (FSurErreur)
            FSurErreur(QString::fromUtf8(e.what()));
    }
}

// In the handshake this is called after the session key is installed; the request carries the
// role's server profile ident along with the wanted status.
void TKorClient::DemanderLogin(int32_t AIdent, TypeStatutConnection AStatut)
{
    const QByteArray d = TIdentificationClient::DemanderLogin(GetIdentProfilServeur(), AStatut);
    GetCommunicationTcpClient()->EnvoyerOrdreRecord(GetCommunicationTcpClient()->DuClient(AIdent), CM_DEMANDER_LOGIN,
                                                    d.constData(), uint32_t(d.size()));
}

void TKorClient::AnnulerLogin(int32_t AIdent)
{
    GetCommunicationTcpClient()->EnvoyerOrdre(GetCommunicationTcpClient()->DuClient(AIdent), CM_ANNULER_LOGIN);
}

// The user kind and idents are those of the last identification answer that let the exchange go
// on, or zeros before the first. A refusal may therefore carry earlier values: the status and
// result tell the outcome.
void TKorClient::SignalerReponseLogin(int32_t AIdent, TypeStatutConnection AStatut,
                                      TypeResultatReponseLogin AResultat)
{
    if (FSurReponseLogin)
        FSurReponseLogin(AIdent, FGenreUtilisateur, FIdentUtilisateur, FIdentEtendu, AStatut, AResultat);
}

bool TKorClient::TraiterReconnexion(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                                    uint32_t ATaille)
{
    // Just an order without parameters restarts the exchange; one with data is consumed without
    // effect. The stored credentials are replayed, so the whole chain through authentication and
    // login follows with no action from the caller.
    if (ATaille == 0)
        DemanderIdentification(GetIdentConnexionDirecte(), FModeDeLogin, FLogin, FMotDePasse, FLoginEtendu,
                               FMotDePasseEtendu);
    return true;
}

bool TKorClient::TraiterReponseIdentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                              const uint8_t* AParametre, uint32_t ATaille)
{
    // Another ident's answer must leave before the decoding below, which works with this role's
    // own login and passwords. It is forwarded when longer than TailleReponseIdentificationIgnoree
    // and dropped otherwise.
    if (!EstIdentPropre(AInfosEchange.IdentConnexion)) {
        if (ATaille > TailleReponseIdentificationIgnoree)
            RetransmettreReponse(CM_REPONDRE_IDENTIFICATION, AInfosEchange.IdentConnexion, AParametre, ATaille);
        return true;
    }
    TypeParametresReponseIdentification r;
    QByteArray demande;
    QString raison;
    TypeIssueEchange issue;
    try {
        issue = FIdentification.TraiterReponseIdentification(AParametre, ATaille, FLogin, FMotDePasse, FLoginEtendu,
                                                              FMotDePasseEtendu, r, demande, raison);
    } catch (const std::exception&) {
        // A stored credential that does not decipher: the attempt ends here.
        SignalerReponseLogin(AInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise,
                             TypeResultatReponseLogin::ConnexionRefusee);
        return true;
    }
    switch (issue) {
    // Such an answer changes nothing and signals nothing: the attempt stays where it was.
    case TypeIssueEchange::Malformee:
    case TypeIssueEchange::Ignoree:
        return true;
    case TypeIssueEchange::Refusee:
        // Every refusal reaches the caller, not only an unknown login.
        SignalerReponseLogin(AInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise, r.Resultat);
        return true;
    case TypeIssueEchange::Illisible: // the request goes on and fails at the server
    case TypeIssueEchange::Acceptee:
        break;
    }
    // Kept now because the later answers don't bring them again: SignalerReponseLogin and the user
    // context set at login read these fields.
    FGenreUtilisateur = uint8_t(r.GenreUtilisateur);
    FIdentUtilisateur = r.IdUtilisateur;
    FIdentEtendu = r.IdEtendu;
    // Ident 0 stands for the role's own connection, the one case that gets this far.
    GetCommunicationTcpClient()->EnvoyerOrdreRecord(GetCommunicationTcpClient()->DuClient(0),
                                                    CM_DEMANDER_AUTHENTIFICATION, demande.constData(),
                                                    uint32_t(demande.size()));
    return true;
}

bool TKorClient::TraiterReponseAuthentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                const uint8_t* AParametre, uint32_t ATaille)
{
    // Forwarded whatever its size, unlike an identification answer.
    if (!EstIdentPropre(AInfosEchange.IdentConnexion)) {
        RetransmettreReponse(CM_REPONDRE_AUTHENTIFICATION, AInfosEchange.IdentConnexion, AParametre, ATaille);
        return true;
    }
    TypeParametresReponseAuthentification r;
    TypeChaineCourte60 cle;
    QString raison;
    const TypeIssueEchange issue = TIdentificationClient::TraiterReponseAuthentification(
        AParametre, ATaille, FLogin, FMotDePasse, FLoginEtendu, FMotDePasseEtendu, r, cle, raison);
    TCommunicationTcpClient* tcp = GetCommunicationTcpClient();
    switch (issue) {
    case TypeIssueEchange::Malformee:
    case TypeIssueEchange::Ignoree:
        return true;
    case TypeIssueEchange::Refusee:
        SignalerReponseLogin(AInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise, r.Resultat);
        return true;
    case TypeIssueEchange::Illisible: {
        // Never run the link on an empty key: it is given up.
        const auto vivant = FVie.Temoin();
        // The handler may destroy the role, and the transport with it, so tcp is used afterwards
        // only if the witness still holds. Signalling comes first, so the caller learns of the
        // refusal before the link drops.
        SignalerReponseLogin(AInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise,
                             TypeResultatReponseLogin::ConnexionRefusee);
        if (vivant)
            tcp->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        return true;
    }
    case TypeIssueEchange::Acceptee:
        break;
    }
    // The key goes into a local record that SetInfosFlux then hands to the transport. The order
    // matters: the login request must leave after the key is in force, and a key that can't be
    // installed closes the link before any login is asked.
    TypeInfosFluxDonnees flux = tcp->GetInfosFlux();
    if (!InstallerCleSession(flux, cle)) {
        tcp->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        return true;
    }
    tcp->SetInfosFlux(nullptr, flux);
    // FStatutDemande is read here, not when the identification starts, so a change made in between
    // still counts.
    DemanderLogin(GetIdentConnexionDirecte(), FStatutDemande);
    return true;
}

bool TKorClient::TraiterReponseLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                     const uint8_t* AParametre, uint32_t ATaille)
{
    TypeReponseLogin r;
    QString raison;
    // Read before the ident is looked at, so an answer that is not exactly two bytes or can't be
    // read is neither applied nor forwarded.
    if (ATaille != 2 || !LireReponseLogin(AParametre, ATaille, r, raison))
        return true;
    if (!EstIdentPropre(AInfosEchange.IdentConnexion)) {
        RetransmettreReponse(CM_REPONDRE_LOGIN, AInfosEchange.IdentConnexion, AParametre, ATaille);
        return true;
    }
    // Stored whatever the result and before any callback, so listeners that ask Statut() get the
    // new value.
    FStatut = r.Statut;
    const auto vivant = FVie.Temoin();
    if (r.Resultat == TypeResultatReponseLogin::LoginOk) {
        IPtr<IGestionUtilisateurConnecte> utilisateur;
        // The user context is filled on success alone, and before the event and the handler, so
        // both find the logged user in place. Without that extension the login still completes.
        if (TryGetExtensionTypee(utilisateur)) {
            TypeContexteUtilisateur c;
            c.IdentConnexion = uint32_t(GetIdentConnexionDirecte());
            c.IdentConnexionServeur = uint32_t(GetIdentConnexionServeurDonnees());
            c.IdentConnexionAnnexe = uint32_t(GetIdentConnexionServeurSecondaire());
            c.Statut = uint8_t(r.Statut);
            c.GenreUtilisateur = FGenreUtilisateur;
            c.IdentUtilisateur = FIdentUtilisateur;
            c.IdentEtendu = FIdentEtendu;
            utilisateur->DefinirContexte(c);
        }
    }
    // The status event goes out for a refusal too. The witness is tested again before each call
    // because the one before it may have destroyed the role.
    if (vivant)
        Publier<TEvenementChangementStatut>(r.Statut);
    if (vivant)
        SignalerReponseLogin(AInfosEchange.IdentConnexion, r.Statut, r.Resultat);
    return true;
}

// Decides separately whether to process an order here and whether to pass it on. With a direct
// ident of 12, a GE_Unique order for 12 is processed and not forwarded, and one for 15 is just
// forwarded. A "Sauf" order naming 12 skips this role but is forwarded; naming 15, it gets both.
// An order whose class is unknown here is not processed, yet can still be forwarded.
void TKorClient::ExecuterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                        const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                        int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    // Read before the processing, which may change the connection or destroy the role.
    const int32_t direct = GetIdentConnexionDirecte();
    const bool connue = ClasseOrdreConnue(ANomOrdre);
    const auto vivant = FVie.Temoin();
    bool traiter = false;
    bool retransmettre = true;
    switch (AInfosEchange.Genre) {
    case TypeGenreEchange::GE_Unique:
        traiter = AInfosEchange.IdentConnexion == direct && connue;
        retransmettre = AInfosEchange.IdentConnexion != direct;
        break;
    case TypeGenreEchange::GE_TousConnectesSauf:
    case TypeGenreEchange::GE_TousLoguesSauf:
        traiter = AInfosEchange.IdentConnexion != direct && connue;
        break;
    case TypeGenreEchange::GE_TousConnectes:
    case TypeGenreEchange::GE_TousLogues:
    case TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee:
        traiter = connue;
        break;
    // Other exchange kinds are dropped: neither processed nor forwarded.
    default:
        return;
    }
    if (traiter)
        TraiterOrdreReseauTcp(AAdresse, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              AParametre);
    // Forwarding comes after the local processing and needs the role alive, since
    // RetransmettreOrdre is a virtual call on it. In this class that method does nothing; a
    // derived role gives it its effect.
    if (vivant && retransmettre)
        RetransmettreOrdre(AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur, AParametre);
}

void TKorClient::ExecuterOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                        const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                        int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    // Over UDP an order is taken when addressed to this very connection and of a known class.
    // Broadcast kinds are ignored and nothing is forwarded, unlike over TCP.
    if (AInfosEchange.Genre == TypeGenreEchange::GE_Unique
        && AInfosEchange.IdentConnexion == GetIdentConnexionDirecte() && ClasseOrdreConnue(ANomOrdre))
        TraiterOrdreReseauUdp(AAdresse, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              AParametre);
}

} // namespace sorv

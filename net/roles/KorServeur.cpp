/*
 * Runs the listening side of the network: it starts a UDP and a TCP server transport, keeps the
 * row of each connected client up to date, and settles logins and received orders. A login request
 * is read, decided from facts and callbacks gathered into one structure, written back to the
 * client's row and then answered. An order takes a similar path: its facts are gathered, one
 * decision is drawn from them, and the order is run here, passed on, refused or dropped. Rows are
 * read as copies, changed and stored again through the TCP transport, which notifies of the
 * change. Application handlers may free the role, so several paths take a witness of its life
 * beforehand and stop once it has gone.
 */
#include "net/roles/KorServeur.h"

#include "net/roles/DecisionLogin.h"

#include "net/handshake/IdentificationServeur.h"
#include "core/services/ServicesRelaisIntf.h"
#include "core/services/ConsultationEtatModeExclusifIntf.h"
#include "net/orders/Interlocuteurs.h"
#include "net/orders/ServicesInvocablesReseau.h"
#include "store/users/AccesBaseUtilisateurs.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TKorServeur, TKorClientServeur, nullptr, nullptr)

const QString SRetransmissionImpossible =
    QStringLiteral("Impossible de retransmettre l'ordre réseau au destinataire approprié (non actif) !");

namespace {
const QString LoginInvite = QStringLiteral("INV");

// A row that never identified has no login to decipher.
bool EstLoginInvite(const TypeLoginChiffre& ALogin)
{
    if (ALogin.EstVide())
        return false;
    // The comparison may throw when the stored login does not decipher. Such a row counts as no
    // guest, so one bad row cannot stop a count or a login decision.
    try {
        return ALogin.MemeValeurQue(LoginInvite);
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

// Both transports are handed over to the base class here, and the blacklist goes to each of them
// as well as to the role, which uses it to record failed guest logins and to clear it on request.
TKorServeur::TKorServeur(TClassBlackListageClientServeur* ABlackList, TClassLimitationDemandeDePresence* ALimitation)
    : TKorClientServeur(false), FBlackList(ABlackList)
{
    SetCommunicationUdp(std::make_unique<TCommunicationUdpServeur>(ABlackList, ALimitation));
    SetCommunicationTcp(std::make_unique<TCommunicationTcpServeur>(ABlackList));
    SetGenreApplication(TypeGenreProcess::GP_Serveur);
    InitialiserPorts();
}

TKorServeur::~TKorServeur() = default;

// The static cast holds because the constructor installs a TCommunicationTcpServeur. Installing
// another kind of transport would make this accessor, and all that goes through it, invalid; the
// UDP accessor below rests on the same rule.
TCommunicationTcpServeur* TKorServeur::GetCommunicationTcpServeur() const
{
    return static_cast<TCommunicationTcpServeur*>(CommunicationTcp());
}

TCommunicationUdpServeur* TKorServeur::GetCommunicationUdpServeur() const
{
    return static_cast<TCommunicationUdpServeur*>(CommunicationUdp());
}

// A server listens on its own ports, so these four accessors name the local side; the boolean
// picks UDP when true and TCP when false.
QString TKorServeur::GetPortUdp() { return PortDuRole(true, TypeCotePorts::Local); }
void TKorServeur::SetPortUdp(const QString& APort) { SetPortDuRole(true, TypeCotePorts::Local, APort); }
QString TKorServeur::GetPortTcp() { return PortDuRole(false, TypeCotePorts::Local); }
void TKorServeur::SetPortTcp(const QString& APort) { SetPortDuRole(false, TypeCotePorts::Local, APort); }

void TKorServeur::InitialiserPorts()
{
    InitialiserPortsDuRole(TypeCotePorts::Local);
}

// Brings up UDP first, then TCP, each only when its activation flag is set. With TCP wanted, a
// refusal by RequeteActivation returns false before anything has been signalled or opened.
bool TKorServeur::Activer()
{
    if (FActivationTcp && !RequeteActivation())
        return false;
    try {
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Pre, true);
        if (FActivationUdp && !CommunicationUdp()->Activer(true))
            return false;
        bool r = true;
        if (FActivationTcp && !CommunicationTcp()->Activer(true)) {
            // UDP may already be up when TCP fails, so it is taken down again rather than left
            // running alone.
            CommunicationUdp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
            r = false;
        }
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Post, true);
        return r;
    } catch (...) {
        // A failed start may leave one transport open, hence the forced stop. Its own exceptions
        // are swallowed in an inner block so that the rethrow below still carries the first one.
        try {
            Desactiver(TContexteDesactivation(), true);
        } catch (...) {
            // The activation's own failure is the one raised just below.
        }
        throw;
    }
    return true;
}

bool TKorServeur::TrouverClientConnecteDIdent(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const
{
    return GetCommunicationTcpServeur()->TrouverClientConnecte(AIdent, ANumero, AClient);
}

void TKorServeur::SurChangementBaseDemandee(int32_t AIdent, TypeGenreBaseDemandee AGenre, const QString& ANomBase)
{
    GetCommunicationTcpServeur()->GestionGenreBaseDemandee(AIdent, AGenre, ANomBase);
}

bool TKorServeur::GetClientConnecte(int32_t AIdent, TypeClientIP& AClient) const
{
    Cardinal n = 0;
    return TrouverClientConnecteDIdent(AIdent, n, AClient);
}

// Does nothing when the ident has no row. Otherwise the copy is changed and stored again under its
// row number; changing the copy alone would have no effect on the table.
void TKorServeur::SetIdentProfilServeurClient(int32_t AIdent, uint32_t AIdentProfilServeur)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (!TrouverClientConnecteDIdent(AIdent, n, c))
        return;
    c.IdentProfilServeur = AIdentProfilServeur;
    GetCommunicationTcpServeur()->ModifierClientConnecteAvecNotifications(n, c);
}

// Adds one row to the counter that fits it, or to none. The row must belong to the given server
// profile and have a status below 3. ABase may be null: server rows are then not counted, and a
// client with full rights falls under guests or plain modifying clients.
void CompterClientConnecte(const TypeClientIP& ALigne, uint32_t AIdentProfilServeur, TBaseXiUtilisateurs* ABase,
                           TypeCompteClientsConnectes& ACompte)
{
    if (ALigne.IdentProfilServeur != AIdentProfilServeur || uint8_t(ALigne.Statut) >= 3)
        return;
    // Number 0 stands for no such profile, which is also what a missing base gives.
    const Cardinal profil = ABase ? ABase->Profils()->NumeroParIdent(AIdentProfilServeur) : 0;
    switch (ALigne.GenreClient) {
    case TypeGenreProcess::GP_Serveur: {
        TypeProfilServeur p;
        // For a server row the in-service flag is read from its profile in the users base, whereas
        // the HTTP, web service and relay rows carry their own.
        if (profil != 0 && ABase->Profils()->Lire(profil, p) && p.EnService)
            ++ACompte.Serveurs;
        break;
    }
    case TypeGenreProcess::GP_ServeurHttp:
        if (ALigne.EnService)
            ++ACompte.ServeursHttp;
        break;
    case TypeGenreProcess::GP_ServiceWeb:
        if (ALigne.EnService)
            ++ACompte.ServicesWeb;
        break;
    case TypeGenreProcess::GP_Relais:
        if (ALigne.EnService)
            ++ACompte.Relais;
        break;
    case TypeGenreProcess::GP_Client:
        switch (ALigne.Statut) {
        case TypeStatutConnection::AutoriseModifRestreinte:
            ++ACompte.ClientsModifRestreinte;
            break;
        case TypeStatutConnection::AutoriseConsult:
            ++ACompte.ClientsConsult;
            break;
        default: {
            TXiUtilisateur* u = ABase ? ABase->Utilisateurs() : nullptr;
            const Cardinal utilisateur = u ? u->NumeroParIdent(ALigne.IdentUtilisateur) : 0;
            // The order of these tests decides the counter, as a row is counted once: supervisor,
            // then guest, then administrator, then the rest. User number 5, when 5 is also the
            // supervisor's number, goes to Superviseurs even if it administers the profile. The
            // test against 0 comes first because u may be null, and it then keeps u from being
            // read.
            if (utilisateur != 0 && utilisateur == u->NumeroSuperviseur)
                ++ACompte.Superviseurs;
            else if (EstLoginInvite(ALigne.Login))
                ++ACompte.Invites;
            else if (utilisateur != 0 && ABase->Affectations()->EstAdministrateur(utilisateur, profil))
                ++ACompte.Administrateurs;
            else
                ++ACompte.ClientsModif;
            break;
        }
        }
        break;
    default:
        break;
    }
}

// The counters are reset before anything else, so a role without a client table reports zeros and
// not the caller's former figures.
void TKorServeur::CompterClientsConnectes(TypeCompteClientsConnectes& ACompte)
{
    ACompte = TypeCompteClientsConnectes();
    TXiClientConnecte* table = GetTableClientConnecte();
    if (!table)
        return;
    // The service is held in a local for the whole loop, since the base pointer used for each row
    // comes from it.
    IPtr<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
    TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
    for (const TypeClientIP& c : table->Articles())
        CompterClientConnecte(c, GetIdentProfilServeur(), base, ACompte);
}

void TKorServeur::EffacerBlacklist()
{
    if (FBlackList)
        FBlackList->EffacerBlacklist();
}

// Returns the connection of the first row, in table order, that holds this user with a granted
// status, so a user connected twice gives the first of the two. The result is 0 when there is none
// or no table.
int32_t TKorServeur::TrouverClientConnecteDUtilisateur(uint32_t AIdentUtilisateur) const
{
    TXiClientConnecte* table = GetCommunicationTcpServeur()->GetTableClientConnecte();
    if (!table)
        return 0;
    for (const TypeClientIP& c : table->Articles())
        if (c.IdentUtilisateur == AIdentUtilisateur && EstStatutAccorde(c.Statut))
            return c.IdentConnexion;
    return 0;
}

// Packs the status and the result into one record and sends it over TCP to that client alone. It
// does not touch the client's row; the caller stores the row beforehand.
void TKorServeur::RepondreLogin(int32_t AIdent, TypeStatutConnection AStatut, TypeResultatReponseLogin AResultat)
{
    const QByteArray d = TIdentificationServeur::RepondreLogin({AStatut, AResultat});
    CommunicationTcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(AIdent), CM_REPONDRE_LOGIN,
                                           d.constData(), uint32_t(d.size()));
}

void TKorServeur::DeconnecterClient(int32_t AIdent, TypeModeDeconnexionApplicatif ASignal)
{
    GetCommunicationTcpServeur()->DeconnecterClient(AIdent, ASignal);
}

// The base class wires its own events first, then the server's are added. The handlers set on the
// transport capture this, so each checks that the role is alive before it calls into it.
void TKorServeur::BrancherEvenementsTcp()
{
    TKorClientServeur::BrancherEvenementsTcp();
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    tcp->SetSurChangementClientsConnectes([this](Cardinal p, TypeGenreChangementClientsConnectes c, int32_t i) {
        if (FVie.Vivant())
            SurChangementClientsConnectes(p, c, i);
    });
    tcp->SetOnRemplirInfosHostServeur([this](TCommunicationIp* s, int32_t i, TypeEnvoiHostServeur& h) {
        if (FVie.Vivant())
            RemplirInfosHostServeur(s, i, h);
    });
    tcp->SetOnReceptionHostClient([this](TCommunicationIp*, int32_t i, const TypeEnvoiHostClient& h) {
        if (FVie.Vivant())
            SurReceptionHostClient(i, h);
    });
    // These four handlers are virtual, so the pointers registered here reach the overrides of a
    // derived role such as TKorServeurRelais, with no second registration.
    tcp->DefinirOrdreReseau(CM_DEMANDER_IDENTIFICATION,
                            TypeTraitementOrdre::Methode<&TKorServeur::TraiterDemandeIdentification>(this));
    tcp->DefinirOrdreReseau(CM_DEMANDER_AUTHENTIFICATION,
                            TypeTraitementOrdre::Methode<&TKorServeur::TraiterDemandeAuthentification>(this));
    tcp->DefinirOrdreReseau(CM_DEMANDER_LOGIN, TypeTraitementOrdre::Methode<&TKorServeur::TraiterDemandeLogin>(this));
    tcp->DefinirOrdreReseau(CM_ANNULER_LOGIN, TypeTraitementOrdre::Methode<&TKorServeur::TraiterAnnulerLogin>(this));
}

void TKorServeur::BrancherEvenementsUdp()
{
    TKorClientServeur::BrancherEvenementsUdp();
    GetCommunicationUdpServeur()->SetSurChangementClientsPresents([this](TCommunicationUdpServeur*) {
        // The witness is taken before the handler runs because the handler may free the role. The
        // event is then published only if the role is still there.
        const auto vivant = FVie.Temoin();
        if (!vivant)
            return;
        if (FSurChangementClientsPresents)
            FSurChangementClientsPresents(this);
        if (vivant)
            Publier<TEvenementChangementClientsPresents>();
    });
    CommunicationUdp()->SetOnRemplirInfosHostServeur([this](TCommunicationIp* s, int32_t i, TypeEnvoiHostServeur& h) {
        if (FVie.Vivant())
            RemplirInfosHostServeur(s, i, h);
    });
}

void TKorServeur::SurChangementClientsConnectes(Cardinal AIdentProfilServeur,
                                                TypeGenreChangementClientsConnectes AChangement, int32_t AIdent)
{
    // Same rule as for the clients present: the handler may free the role, and publishing
    // afterwards would use a dead object.
    const auto vivant = FVie.Temoin();
    if (FSurChangementClientsConnectes)
        FSurChangementClientsConnectes(AIdentProfilServeur, AChangement, AIdent);
    if (vivant)
        Publier<TEvenementChangementClientsConnectes>(AChangement, AIdent);
}

namespace {
// Tells requests from other orders by class descent. A null order is no request, so both hooks
// below accept one and do nothing.
bool EstRequete(const TOrdreReseau* AOrdre)
{
    return AOrdre && AOrdre->ClassType().HeriteDe(TRequeteReseau::Classe());
}
} // namespace

// Pairs with ApresTraitementOrdre: for a request the local handler is told first, then
// SignalerDebutRequete is called, which the relay overrides to tell its own clients. Both methods
// must keep the same filter, or a start would be announced without its end.
void TKorServeur::AvantTraitementOrdre(TOrdreReseau* AOrdre)
{
    if (!EstRequete(AOrdre))
        return;
    SurDebutRequete(AOrdre->FConnexionEmetteur);
    SignalerDebutRequete(AOrdre->FConnexionEmetteur);
}

void TKorServeur::ApresTraitementOrdre(TOrdreReseau* AOrdre)
{
    if (!EstRequete(AOrdre))
        return;
    SurFinRequete(AOrdre->FConnexionEmetteur);
    SignalerFinRequete(AOrdre->FConnexionEmetteur);
}

void TKorServeur::SurDebutRequete(int32_t AIdentEmetteur)
{
    if (FSurDebutRequete)
        FSurDebutRequete(AIdentEmetteur);
}

void TKorServeur::SurFinRequete(int32_t AIdentEmetteur)
{
    if (FSurFinRequete)
        FSurFinRequete(AIdentEmetteur);
}

// The order of the steps matters: the port is set first, so the handler sees it and may replace
// it, while the profile ident is written last and stands whatever the handler left there.
void TKorServeur::RemplirInfosHostServeur(TCommunicationIp* ASender, int32_t AIdent, TypeEnvoiHostServeur& AHost)
{
    AHost.PortTCP = GetPortTcpNum();
    if (FSurRemplirHostServeur)
        FSurRemplirHostServeur(ASender, AIdent, AHost);
    AHost.IdentProfilServeur = GetIdentProfilServeur();
}

void TKorServeur::SurReceptionHostClient(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost)
{
    if (FSurReceptionHostClient)
        FSurReceptionHostClient(AIdentConnexion, AHost);
}

// Returns true with or without a handler, so the order counts as dealt with; any answer is left to
// the handler. The authentication request below works the same way.
bool TKorServeur::TraiterDemandeIdentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                               const uint8_t* AParametre, uint32_t ATaille)
{
    if (FSurDemandeIdentification)
        FSurDemandeIdentification(AInfosEchange.IdentConnexion, AParametre, ATaille);
    return true;
}

bool TKorServeur::TraiterDemandeAuthentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                 const uint8_t* AParametre, uint32_t ATaille)
{
    if (FSurDemandeAuthentification)
        FSurDemandeAuthentification(AInfosEchange.IdentConnexion, AParametre, ATaille);
    return true;
}

// Reads the request, finds the sender's row, has DeciderLogin settle the status, lets the
// verification handler revise a granted one, then stores the row and answers. An unreadable
// request or an unknown sender ends here with no answer, still reported as processed.
bool TKorServeur::TraiterDemandeLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                      const uint8_t* AParametre, uint32_t ATaille)
{
    TypeParametresDemandeLogin demande;
    QString raison;
    if (!LireDemandeLogin(AParametre, ATaille, demande, raison))
        return true;
    const int32_t ident = AInfosEchange.IdentConnexion;
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    Cardinal numero = 0;
    TypeClientIP ligne;
    if (!tcp->TrouverClientConnecte(ident, numero, ligne))
        return true;
    const auto vivant = FVie.Temoin();
    TypeStatutConnection s{};
    TypeResultatReponseLogin r{};
    // ligne, s and r are locals passed by reference, so they can be filled in even if a callback
    // frees the role meanwhile. The witness taken above then tells whether members may still be
    // used.
    DeciderLogin(numero, ligne, demande, s, r);
    if (!vivant)
        return true;
    // What the login check may still change.
    if (FVerificationLogin && EstStatutAccorde(s))
        FVerificationLogin(ligne.GenreClient, ligne.GenreUtilisateur, r, s);
    ligne.Statut = s;
    // Statuses from 3 up are handled as not granted: the row loses its login, so a refused client
    // keeps no name. Below 3 it takes the server profile it asked for, which CompterClientConnecte
    // later matches on.
    if (uint8_t(s) >= 3) {
        ligne.Login = TypeLoginChiffre();
    } else {
        ligne.IdentProfilServeur = demande.IdentProfilServeur;
        if (ligne.GenreClient == TypeGenreProcess::GP_Relais)
            ligne.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_BasePubliee;
    }
    // The row is stored before the answer leaves, so the table already shows the decided status
    // when the client acts on the reply.
    tcp->ModifierClientConnecteAvecNotifications(numero, ligne, true);
    RepondreLogin(ident, s, r);
    return true;
}

// Gathers the facts and callbacks for the free function of the same name, runs it and applies its
// outcome. The final row goes back through ALigne for the caller to store; only the intermediate
// rows are stored here.
void TKorServeur::DeciderLogin(Cardinal ANumero, TypeClientIP& ALigne, const TypeParametresDemandeLogin& ADemande,
                               TypeStatutConnection& AStatut, TypeResultatReponseLogin& AResultat)
{
    TypeEntreesLogin e;
    e.Demande = ADemande;
    e.Ligne = ALigne;
    e.LoginInvite = EstLoginInvite(ALigne.Login);
    // Who the login names: through the stand-in when the program gives one,
    // else in the users base. The callbacks hold copies of the handlers and
    // the base, not the role: a handler may free it.
    IPtr<IGestionBaseUtilisateurs> gestion;
    TBaseXiUtilisateurs* base = nullptr;
    // The users base is looked up only when no FTrouverUtilisateur handler is set. A handler
    // therefore replaces the base entirely, and group rights are then off, because base stays
    // null.
    if (!FTrouverUtilisateur && (gestion = GetGestionBaseUtilisateurs()))
        base = gestion->GetBaseXi();
    e.DroitsParGroupes = base != nullptr;
    if (base) {
        e.TrouverUtilisateur = [base](const TypeClientIP& ALigneClient, TypeStatutConnection,
                                      bool AParEtendu) -> std::optional<TypeUtilisateurLogin> {
            TXiUtilisateur* utilisateurs = base->Utilisateurs();
            const TypeLoginChiffre& login = AParEtendu ? ALigneClient.LoginEtendu : ALigneClient.Login;
            Cardinal numero = 0;
            try {
                // A row that never identified has no login; one that does not
                // decipher names nobody.
                if (!login.EstVide())
                    numero = utilisateurs->NumeroParLogin(login);
            } catch (const std::exception&) {
                numero = 0;
            }
            TypeUtilisateur u;
            // An unknown login and a user that cannot be read both give an empty result, so the
            // decision sees a single case of nobody found.
            if (numero == 0 || !utilisateurs->Lire(numero, u))
                return std::nullopt;
            return TypeUtilisateurLogin{numero, u.Ident, uint8_t(u.GenreUtilisateur), u.AdminPotentiel};
        };
        e.AutorisationsGroupe = [base](const TypeUtilisateurLogin& AUtilisateur,
                                       uint32_t AIdentProfil) -> std::optional<TypeGenreAutorisation> {
            const Cardinal profil = base->Profils()->NumeroParIdent(AIdentProfil);
            TypeGroupeUtilisateurs groupe;
            // No group for this user in this profile, or no such profile, gives an empty result,
            // which stays distinct from a group whose rights are merely low.
            if (profil == 0 || base->Affectations()->LireGroupeUtilisateur(AUtilisateur.Numero, profil, groupe) == 0)
                return std::nullopt;
            return groupe.Autorisations;
        };
    } else if (FTrouverUtilisateur) {
        // The handler supplies the ident and the kind of user; the other fields, the number in the
        // base among them, keep their initial values. The flag asking for the extended login is
        // not passed on to it.
        e.TrouverUtilisateur = [trouver = FTrouverUtilisateur.Copie()](const TypeClientIP& ALigneClient, TypeStatutConnection AStatutClient,
                                                               bool) -> std::optional<TypeUtilisateurLogin> {
            TypeUtilisateurLogin u;
            if (!trouver(ALigneClient, AStatutClient, u.Ident, u.Genre))
                return std::nullopt;
            return u;
        };
    }
    const uint8_t demandeOctet = uint8_t(ADemande.Statut);
    // Wraps a guest handler so that the decision passes only the result, the requested status
    // being captured. An unset handler gives an empty callback, which lets the decision tell a
    // missing handler from one that refuses.
    const auto accord = [demandeOctet](const auto& AHandler) -> TAccordLogin {
        if (!AHandler)
            return {};
        return [AHandler, demandeOctet](TypeResultatReponseLogin& r) { return AHandler(demandeOctet, r); };
    };
    e.InviteServeur = accord(FSurLoginInviteServeur.Copie());
    e.InviteHttp = accord(FSurLoginInviteHttp.Copie());
    e.InviteRelais = accord(FSurLoginInviteRelais.Copie());
    // The kind, profile and login are captured by value, since ALigne belongs to the caller and is
    // replaced once the decision is made.
    if (FSurLoginInviteClient)
        e.InviteClient = [h = FSurLoginInviteClient.Copie(), demandeOctet, genre = ALigne.GenreClient,
                          profil = ADemande.IdentProfilServeur, login = ALigne.Login](TypeResultatReponseLogin& r) {
            return h(demandeOctet, r, genre, profil, login);
        };
    if (FVerificationModifRestreinte)
        e.ModifRestreinte = [h = FVerificationModifRestreinte.Copie(), genre = ALigne.GenreClient,
                             profil = ADemande.IdentProfilServeur, login = ALigne.Login](TypeResultatReponseLogin& r) {
            return h(genre, profil, r, login);
        };

    const auto vivant = FVie.Temoin();
    // The qualifier is required: inside this method the plain name finds the member function and
    // not the free one.
    TypeDecisionLogin d = sorv::DeciderLogin(e);
    // These three go to the caller's variables and touch no member, so they are written before the
    // test on the role's life.
    AStatut = d.Statut;
    AResultat = d.Resultat;
    ALigne = std::move(d.Ligne);
    if (!vivant)
        return;
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    // Stores the intermediate states in the order the decision produced them, each with its
    // notifications. Any of these may free the role, hence the test after each row and not just
    // after the loop.
    for (const TypeClientIP& ligne : d.Enregistrements) {
        tcp->ModifierClientConnecteAvecNotifications(ANumero, ligne);
        if (!vivant)
            return;
    }
    if (d.EchecIdentificationInvite && FBlackList)
        FBlackList->EnregistrerResultatEvenement(QStringLiteral("Identification"), AdresseIpTexte(ALigne.Adresse),
                                                 QString(), true, QStringLiteral("Login en tant qu'invité"));
}

// Puts the row back to a client that has not logged in, while the connection itself stays open,
// and sends no answer. The order carries no parameter, so one that arrives with data is dropped.
bool TKorServeur::TraiterAnnulerLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                      const uint8_t*, uint32_t ATaille)
{
    if (ATaille != 0)
        return true;
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    Cardinal numero = 0;
    TypeClientIP ligne;
    if (!tcp->TrouverClientConnecte(AInfosEchange.IdentConnexion, numero, ligne))
        return true;
    // Both forms of the login and password are cleared together with the status; a leftover login
    // would still let the row be recognised as a guest's.
    ligne.Login = TypeLoginChiffre();
    ligne.LoginEtendu = TypeLoginChiffre();
    ligne.MotDePasse = TypeMotDePasseChiffre();
    ligne.MotDePasseEtendu = TypeMotDePasseChiffre();
    ligne.Statut = TypeStatutConnection::NonAutorise;
    ligne.EnService = false;
    ligne.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_Nul;
    ligne.StrBaseDemandee.clear();
    InitialiserInfosFlux(ligne.InfosFluxDonnees);
    tcp->ModifierClientConnecteAvecNotifications(numero, ligne);
    return true;
}

// Collects what DeciderAdmission needs and takes no action itself, so the TCP and UDP paths share
// one rule. The protocol is 1 for TCP and 0 for UDP.
TypeDecisionAdmission TKorServeur::AdmettreOrdre(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                                bool AUnique, const QString& ANomOrdre,
                                                uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur)
{
    TFaitsOrdreRecu f;
    Cardinal numero = 0;
    TypeClientIP ligne;
    // Without a row for the sender the other facts have no ground, so the decision is drawn from
    // this one alone, and the application is not consulted.
    f.ExpediteurConnu = TrouverClientConnecteDIdent(AInfosEchange.IdentConnexion, numero, ligne);
    if (!f.ExpediteurConnu)
        return DeciderAdmission(f);
    if (FSurAutorisationTraitementOrdre)
        f.AvisApplication = FSurAutorisationTraitementOrdre(AInfosEchange.IdentConnexion, ANomOrdre,
                                                            AAutorisationsSpeciales, AIdentifiantInterlocuteur);
    f.Unique = AUnique;
    // The class is null when the order's name is not known here; the order is then no request
    // either.
    const TClasse* classe = ClasseOrdreRecu(ANomOrdre);
    // Processed here: a known class for an interlocutor that is here and
    // does not stand for a server.
    if (classe) {
        IPtr<IInterlocuteur> i = TrouverInterlocuteur(AIdentifiantInterlocuteur);
        f.PourIci = i && !dynamic_cast<IInterlocuteurServeur*>(i.get());
    }
    f.Requete = classe && classe->HeriteDe(TRequeteReseau::Classe());
    // One format other than 2 or 3 is enough to make this false, and nothing sets it back: formats
    // 2 and 3 leave it as it was, formats 2 and 1 turn it off.
    for (const TypeFormatFluxDonnees& flux : ligne.InfosFluxDonnees.Format)
        f.FluxCompresses = f.FluxCompresses && (flux.Format == 2 || flux.Format == 3);
    IPtr<IConsultationEtatModeExclusif> exclusif;
    // The exclusive mode is consulted for requests only, and a missing service counts as the mode
    // being off.
    f.ModeExclusif = f.Requete && TryGetConsultationEtatModeExclusif(exclusif) && exclusif->ModeExclusifActif();
    f.Interdit = OrdreInterdit(ANomOrdre);
    // An order that came over UDP sees the link as inactive whatever its real state.
    f.LienActif = AProtocole == 1 && LienServeurPrincipalActif();
    // Known up there once its login was granted.
    f.ExpediteurLogue = ligne.IdentConnexionServeur != 0 && EstStatutAccorde(ligne.Statut);
    return DeciderAdmission(f);
}

// Runs an order here under its sender's user context and returns true once it is dealt with. False
// means it has no interlocutor here, or one that stands for a server, and that nothing was run.
bool TKorServeur::TraiterOrdreReseau(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                     const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                     int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    IPtr<IInterlocuteur> i = TrouverInterlocuteur(AIdentifiantInterlocuteur);
    if (!i || dynamic_cast<IInterlocuteurServeur*>(i.get()))
        return false;
    Cardinal numero = 0;
    TypeClientIP ligne;
    // The sender may have left since the order was admitted. Its order is then dropped and still
    // reported as processed, as there is no user left to run it for.
    if (AProtocole == 1 && !TrouverClientConnecteDIdent(AInfosEchange.IdentConnexion, numero, ligne))
        return true;
    // The order runs on behalf of its sender's user; the context in place
    // is given back whatever happens.
    IPtr<IGestionUtilisateurConnecte> utilisateur;
    TypeContexteUtilisateur sauve;
    const bool avecContexte = AProtocole == 1 && TryGetExtensionTypee(utilisateur);
    if (avecContexte) {
        // The former context is saved before it is replaced. The sender's one is built from the
        // row copy, so a change to the table during the order does not alter it.
        sauve = utilisateur->LireContexte();
        TypeContexteUtilisateur c;
        c.IdentConnexion = uint32_t(ligne.IdentConnexion);
        c.IdentConnexionServeur = uint32_t(ligne.IdentConnexionServeur);
        c.IdentConnexionAnnexe = uint32_t(ligne.IdentConnexionServeur);
        c.Statut = uint8_t(ligne.Statut);
        c.GenreUtilisateur = ligne.GenreUtilisateur;
        c.IdentUtilisateur = ligne.IdentUtilisateur;
        c.IdentEtendu = ligne.IdentEtendu;
        utilisateur->DefinirContexte(c);
    }
    // The destructor restores the context on every way out, exceptions included. A null service
    // makes it do nothing, which covers UDP and a program without the user service. It holds a
    // reference to sauve, which must therefore be declared before it.
    struct TRestaurer {
        IGestionUtilisateurConnecte* Service;
        const TypeContexteUtilisateur& Contexte;
        ~TRestaurer()
        {
            if (Service) {
                try {
                    Service->DefinirContexte(Contexte);
                } catch (const std::exception& e) {
                    // From a destructor: traced, never carried on.
                    TTraceSimple::Tracer(NomTraceReseau,
                                         QStringLiteral("Contexte utilisateur non rétabli : %1")
                                             .arg(QString::fromUtf8(e.what())),
                                         1);
                } catch (...) {
                    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("Contexte utilisateur non rétabli"), 1);
                }
            }
        }
    } restaurer{avecContexte ? utilisateur.get() : nullptr, sauve};
    // A standard exception that reaches this point ends the whole role, not just the order. The
    // stop runs before the context is restored, as the restorer is destroyed only when the method
    // returns.
    try {
        TKorClientServeur::TraiterOrdreReseau(AProtocole, AInfosEchange, ANomOrdre, AAutorisationsSpeciales,
                                              AIdentifiantInterlocuteur, AParametre);
    } catch (const std::exception&) {
        // A stop required by the order: the role stops.
        TContexteDesactivation c;
        c.FMotif = TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur;
        try {
            Desactiver(c, true);
        } catch (const std::exception& e) {
            TTraceSimple::Tracer(NomTraceReseau,
                                 QStringLiteral("Arrêt demandé par un ordre : %1").arg(QString::fromUtf8(e.what())), 1);
        } catch (...) {
            TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("Arrêt demandé par un ordre : échec"), 1);
        }
    }
    return true;
}

// Tells the sender that its order could not be passed on, as an exception addressed to the
// interlocutor the order named.
void TKorServeur::EnvoyerRetransmissionImpossible(uint8_t AProtocole, int32_t AIdentConnexion,
                                                  int32_t AIdentifiantInterlocuteur)
{
    IPtr<IInterlocuteur> i;
    CreerInterlocuteurClientUnique(AIdentifiantInterlocuteur, this, AProtocole, i, AIdentConnexion);
    Echange().EnvoyerException(AProtocole, AIdentConnexion, Exception(SRetransmissionImpossible), i.get());
}

// The path of a received carried order: one decision, then processed
// here, sent on toward the main server, or refused.
void TKorServeur::ExecuterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                         const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                         int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    switch (AdmettreOrdre(1, AInfosEchange, AInfosEchange.Genre == TypeGenreEchange::GE_Unique, ANomOrdre,
                          AAutorisationsSpeciales, AIdentifiantInterlocuteur)) {
    case TypeDecisionAdmission::Refuser:
        Echange().RefuserOrdreReseau(1, AInfosEchange.IdentConnexion, AParametre);
        return;
    case TypeDecisionAdmission::Ignorer:
        return;
    case TypeDecisionAdmission::TraiterIci:
        TraiterOrdreReseauTcp(AAdresse, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              AParametre);
        return;
    case TypeDecisionAdmission::Retransmettre:
        // The hook returns true when it has taken the order over. On false the sender is told of
        // the failure by the call after the switch, just as when the decision itself was that
        // passing on is impossible.
        if (RetransmettreOrdre(AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                               AParametre))
            return;
        break;
    case TypeDecisionAdmission::RetransmissionImpossible:
        break;
    }
    EnvoyerRetransmissionImpossible(1, AInfosEchange.IdentConnexion, AIdentifiantInterlocuteur);
}

// Carried orders never come over UDP (the transport refuses them); the same
// decision stands should one come.
void TKorServeur::ExecuterOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                         const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                         int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre)
{
    // Over UDP a broadcast counts as unique as well, whereas the TCP path accepts only GE_Unique.
    const bool unique = AInfosEchange.Genre == TypeGenreEchange::GE_Unique
                        || AInfosEchange.Genre == TypeGenreEchange::GE_Diffusion;
    switch (AdmettreOrdre(0, AInfosEchange, unique, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur)) {
    case TypeDecisionAdmission::Refuser:
        Echange().RefuserOrdreReseau(0, AInfosEchange.IdentConnexion, AParametre);
        return;
    case TypeDecisionAdmission::Ignorer:
        return;
    case TypeDecisionAdmission::TraiterIci:
        TraiterOrdreReseauUdp(AAdresse, AInfosEchange, ANomOrdre, AAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              AParametre);
        return;
    // Nothing is passed on from UDP: both outcomes send the sender the same exception, and
    // RetransmettreOrdre is not called.
    case TypeDecisionAdmission::Retransmettre:
    case TypeDecisionAdmission::RetransmissionImpossible:
        EnvoyerRetransmissionImpossible(0, AInfosEchange.IdentConnexion, AIdentifiantInterlocuteur);
        return;
    }
}

} // namespace sorv

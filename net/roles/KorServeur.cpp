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
    try {
        return ALogin.MemeValeurQue(LoginInvite);
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

TKorServeur::TKorServeur(TClassBlackListageClientServeur* aBlackList, TClassLimitationDemandeDePresence* aLimitation)
    : TKorClientServeur(false), FBlackList(aBlackList)
{
    SetCommunicationUdp(std::make_unique<TCommunicationUdpServeur>(aBlackList, aLimitation));
    SetCommunicationTcp(std::make_unique<TCommunicationTcpServeur>(aBlackList));
    SetGenreApplication(TypeGenreProcess::GP_Serveur);
    InitialiserPorts();
}

TKorServeur::~TKorServeur() = default;

TCommunicationTcpServeur* TKorServeur::GetCommunicationTcpServeur() const
{
    return static_cast<TCommunicationTcpServeur*>(CommunicationTcp());
}

TCommunicationUdpServeur* TKorServeur::GetCommunicationUdpServeur() const
{
    return static_cast<TCommunicationUdpServeur*>(CommunicationUdp());
}

QString TKorServeur::GetPortUdp() { return PortDuRole(true, TypeCotePorts::Local); }
void TKorServeur::SetPortUdp(const QString& APort) { SetPortDuRole(true, TypeCotePorts::Local, APort); }
QString TKorServeur::GetPortTcp() { return PortDuRole(false, TypeCotePorts::Local); }
void TKorServeur::SetPortTcp(const QString& APort) { SetPortDuRole(false, TypeCotePorts::Local, APort); }

void TKorServeur::InitialiserPorts()
{
    InitialiserPortsDuRole(TypeCotePorts::Local);
}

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
            CommunicationUdp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
            r = false;
        }
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Post, true);
        return r;
    } catch (...) {
        try {
            Desactiver(TContexteDesactivation(), true);
        } catch (...) {
            // The activation's own failure is the one raised just below.
        }
        throw;
    }
    return true;
}

bool TKorServeur::TrouverClientConnecteDIdent(int32_t aIdent, Cardinal& aNumero, TypeClientIP& aClient) const
{
    return GetCommunicationTcpServeur()->TrouverClientConnecte(aIdent, aNumero, aClient);
}

void TKorServeur::SurChangementBaseDemandee(int32_t aIdent, TypeGenreBaseDemandee aGenre, const QString& aNomBase)
{
    GetCommunicationTcpServeur()->GestionGenreBaseDemandee(aIdent, aGenre, aNomBase);
}

bool TKorServeur::GetClientConnecte(int32_t aIdent, TypeClientIP& aClient) const
{
    Cardinal n = 0;
    return TrouverClientConnecteDIdent(aIdent, n, aClient);
}

void TKorServeur::SetIdentProfilServeurClient(int32_t aIdent, uint32_t aIdentProfilServeur)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (!TrouverClientConnecteDIdent(aIdent, n, c))
        return;
    c.IdentProfilServeur = aIdentProfilServeur;
    GetCommunicationTcpServeur()->ModifierClientConnecteAvecNotifications(n, c);
}

void CompterClientConnecte(const TypeClientIP& ALigne, uint32_t AIdentProfilServeur, TBaseXiUtilisateurs* ABase,
                           TypeCompteClientsConnectes& ACompte)
{
    if (ALigne.IdentProfilServeur != AIdentProfilServeur || uint8_t(ALigne.Statut) >= 3)
        return;
    const Cardinal profil = ABase ? ABase->Profils()->NumeroParIdent(AIdentProfilServeur) : 0;
    switch (ALigne.GenreClient) {
    case TypeGenreProcess::GP_Serveur: {
        TypeProfilServeur p;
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

void TKorServeur::CompterClientsConnectes(TypeCompteClientsConnectes& ACompte)
{
    ACompte = TypeCompteClientsConnectes();
    TXiClientConnecte* table = GetTableClientConnecte();
    if (!table)
        return;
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

int32_t TKorServeur::TrouverClientConnecteDUtilisateur(uint32_t aIdentUtilisateur) const
{
    TXiClientConnecte* table = GetCommunicationTcpServeur()->GetTableClientConnecte();
    if (!table)
        return 0;
    for (const TypeClientIP& c : table->Articles())
        if (c.IdentUtilisateur == aIdentUtilisateur && uint8_t(c.Statut) < 3)
            return c.IdentConnexion;
    return 0;
}

void TKorServeur::RepondreLogin(int32_t aIdent, TypeStatutConnection aStatut, TypeResultatReponseLogin aResultat)
{
    const QByteArray d = TIdentificationServeur::RepondreLogin({aStatut, aResultat});
    CommunicationTcp()->EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(aIdent), CM_REPONDRE_LOGIN,
                                           d.constData(), uint32_t(d.size()));
}

void TKorServeur::DeconnecterClient(int32_t aIdent, TypeModeDeconnexionApplicatif aSignal)
{
    GetCommunicationTcpServeur()->DeconnecterClient(aIdent, aSignal);
}

void TKorServeur::BrancherEvenementsTcp()
{
    TKorClientServeur::BrancherEvenementsTcp();
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    tcp->FSurChangementClientsConnectes = [this](Cardinal p, TypeGenreChangementClientsConnectes c, int32_t i) {
        if (FVie.Vivant())
            SurChangementClientsConnectes(p, c, i);
    };
    tcp->FOnRemplirInfosHostServeur = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostServeur& h) {
        if (FVie.Vivant())
            RemplirInfosHostServeur(s, i, h);
    };
    tcp->FOnReceptionHostClient = [this](TCommunicationIp*, int32_t i, const TypeEnvoiHostClient& h) {
        if (FVie.Vivant())
            SurReceptionHostClient(i, h);
    };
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
    GetCommunicationUdpServeur()->FSurChangementClientsPresents = [this](TCommunicationUdpServeur*) {
        const auto vivant = FVie.Temoin();
        if (!vivant)
            return;
        if (FSurChangementClientsPresents)
            FSurChangementClientsPresents(this);
        if (vivant)
            Publier<TEvenementChangementClientsPresents>();
    };
    CommunicationUdp()->FOnRemplirInfosHostServeur = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostServeur& h) {
        if (FVie.Vivant())
            RemplirInfosHostServeur(s, i, h);
    };
}

void TKorServeur::SurChangementClientsConnectes(Cardinal aIdentProfilServeur,
                                                TypeGenreChangementClientsConnectes aChangement, int32_t aIdent)
{
    const auto vivant = FVie.Temoin();
    if (FSurChangementClientsConnectes)
        FSurChangementClientsConnectes(aIdentProfilServeur, aChangement, aIdent);
    if (vivant)
        Publier<TEvenementChangementClientsConnectes>(aChangement, aIdent);
}

namespace {
bool EstRequete(const TOrdreReseau* aOrdre)
{
    return aOrdre && aOrdre->ClassType().HeriteDe(TRequeteReseau::Classe());
}
} // namespace

void TKorServeur::AvantTraitementOrdre(TOrdreReseau* aOrdre)
{
    if (!EstRequete(aOrdre))
        return;
    SurDebutRequete(aOrdre->FConnexionEmetteur);
    SignalerDebutRequete(aOrdre->FConnexionEmetteur);
}

void TKorServeur::ApresTraitementOrdre(TOrdreReseau* aOrdre)
{
    if (!EstRequete(aOrdre))
        return;
    SurFinRequete(aOrdre->FConnexionEmetteur);
    SignalerFinRequete(aOrdre->FConnexionEmetteur);
}

void TKorServeur::SurDebutRequete(int32_t aIdentEmetteur)
{
    if (FSurDebutRequete)
        FSurDebutRequete(aIdentEmetteur);
}

void TKorServeur::SurFinRequete(int32_t aIdentEmetteur)
{
    if (FSurFinRequete)
        FSurFinRequete(aIdentEmetteur);
}

void TKorServeur::RemplirInfosHostServeur(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostServeur& aHost)
{
    aHost.PortTCP = GetPortTcpNum();
    if (FSurRemplirHostServeur)
        FSurRemplirHostServeur(aSender, aIdent, aHost);
    aHost.IdentProfilServeur = GetIdentProfilServeur();
}

void TKorServeur::SurReceptionHostClient(int32_t aIdentConnexion, const TypeEnvoiHostClient& aHost)
{
    if (FSurReceptionHostClient)
        FSurReceptionHostClient(aIdentConnexion, aHost);
}

bool TKorServeur::TraiterDemandeIdentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                               const uint8_t* aParametre, uint32_t aTaille)
{
    if (FSurDemandeIdentification)
        FSurDemandeIdentification(aInfosEchange.IdentConnexion, aParametre, aTaille);
    return true;
}

bool TKorServeur::TraiterDemandeAuthentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                                 const uint8_t* aParametre, uint32_t aTaille)
{
    if (FSurDemandeAuthentification)
        FSurDemandeAuthentification(aInfosEchange.IdentConnexion, aParametre, aTaille);
    return true;
}

bool TKorServeur::TraiterDemandeLogin(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                      const uint8_t* aParametre, uint32_t aTaille)
{
    TypeParametresDemandeLogin demande;
    QString raison;
    if (!LireDemandeLogin(aParametre, aTaille, demande, raison))
        return true;
    const int32_t ident = aInfosEchange.IdentConnexion;
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    Cardinal numero = 0;
    TypeClientIP ligne;
    if (!tcp->TrouverClientConnecte(ident, numero, ligne))
        return true;
    const auto vivant = FVie.Temoin();
    TypeStatutConnection s{};
    TypeResultatReponseLogin r{};
    DeciderLogin(numero, ligne, demande, s, r);
    if (!vivant)
        return true;
    // What the login check may still change.
    if (FVerificationLogin && uint8_t(s) < 3)
        FVerificationLogin(ligne.GenreClient, ligne.GenreUtilisateur, r, s);
    ligne.Statut = s;
    if (uint8_t(s) >= 3) {
        ligne.Login = TypeLoginChiffre();
    } else {
        ligne.IdentProfilServeur = demande.IdentProfilServeur;
        if (ligne.GenreClient == TypeGenreProcess::GP_Relais)
            ligne.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_BasePubliee;
    }
    tcp->ModifierClientConnecteAvecNotifications(numero, ligne, true);
    RepondreLogin(ident, s, r);
    return true;
}

void TKorServeur::DeciderLogin(Cardinal aNumero, TypeClientIP& aLigne, const TypeParametresDemandeLogin& aDemande,
                               TypeStatutConnection& aStatut, TypeResultatReponseLogin& aResultat)
{
    TypeEntreesLogin e;
    e.Demande = aDemande;
    e.Ligne = aLigne;
    e.LoginInvite = EstLoginInvite(aLigne.Login);
    // Who the login names: through the stand-in when the program gives one,
    // else in the users base. The callbacks hold copies of the handlers and
    // the base, not the role: a handler may free it.
    IPtr<IGestionBaseUtilisateurs> gestion;
    TBaseXiUtilisateurs* base = nullptr;
    if (!FTrouverUtilisateur && (gestion = GetGestionBaseUtilisateurs()))
        base = gestion->GetBaseXi();
    e.DroitsParGroupes = base != nullptr;
    if (base) {
        e.TrouverUtilisateur = [base](const TypeClientIP& ALigne, TypeStatutConnection,
                                      bool AParEtendu) -> std::optional<TypeUtilisateurLogin> {
            TXiUtilisateur* utilisateurs = base->Utilisateurs();
            const TypeLoginChiffre& login = AParEtendu ? ALigne.LoginEtendu : ALigne.Login;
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
            if (numero == 0 || !utilisateurs->Lire(numero, u))
                return std::nullopt;
            return TypeUtilisateurLogin{numero, u.Ident, uint8_t(u.GenreUtilisateur), u.AdminPotentiel};
        };
        e.AutorisationsGroupe = [base](const TypeUtilisateurLogin& AUtilisateur,
                                       uint32_t AIdentProfil) -> std::optional<TypeGenreAutorisation> {
            const Cardinal profil = base->Profils()->NumeroParIdent(AIdentProfil);
            TypeGroupeUtilisateurs groupe;
            if (profil == 0 || base->Affectations()->LireGroupeUtilisateur(AUtilisateur.Numero, profil, groupe) == 0)
                return std::nullopt;
            return groupe.Autorisations;
        };
    } else if (FTrouverUtilisateur) {
        e.TrouverUtilisateur = [trouver = FTrouverUtilisateur](const TypeClientIP& ALigne, TypeStatutConnection AStatut,
                                                               bool) -> std::optional<TypeUtilisateurLogin> {
            TypeUtilisateurLogin u;
            if (!trouver(ALigne, AStatut, u.Ident, u.Genre))
                return std::nullopt;
            return u;
        };
    }
    const uint8_t demandeOctet = uint8_t(aDemande.Statut);
    const auto accord = [demandeOctet](const auto& AHandler) -> TAccordLogin {
        if (!AHandler)
            return {};
        return [AHandler, demandeOctet](TypeResultatReponseLogin& r) { return AHandler(demandeOctet, r); };
    };
    e.InviteServeur = accord(FSurLoginInviteServeur);
    e.InviteHttp = accord(FSurLoginInviteHttp);
    e.InviteRelais = accord(FSurLoginInviteRelais);
    if (FSurLoginInviteClient)
        e.InviteClient = [h = FSurLoginInviteClient, demandeOctet, genre = aLigne.GenreClient,
                          profil = aDemande.IdentProfilServeur, login = aLigne.Login](TypeResultatReponseLogin& r) {
            return h(demandeOctet, r, genre, profil, login);
        };
    if (FVerificationModifRestreinte)
        e.ModifRestreinte = [h = FVerificationModifRestreinte, genre = aLigne.GenreClient,
                             profil = aDemande.IdentProfilServeur, login = aLigne.Login](TypeResultatReponseLogin& r) {
            return h(genre, profil, r, login);
        };

    const auto vivant = FVie.Temoin();
    TypeDecisionLogin d = sorv::DeciderLogin(e);
    aStatut = d.Statut;
    aResultat = d.Resultat;
    aLigne = std::move(d.Ligne);
    if (!vivant)
        return;
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    for (const TypeClientIP& ligne : d.Enregistrements) {
        tcp->ModifierClientConnecteAvecNotifications(aNumero, ligne);
        if (!vivant)
            return;
    }
    if (d.EchecIdentificationInvite && FBlackList)
        FBlackList->EnregistrerResultatEvenement(QStringLiteral("Identification"), AdresseIpTexte(aLigne.Adresse),
                                                 QString(), true, QStringLiteral("Login en tant qu'invité"));
}

bool TKorServeur::TraiterAnnulerLogin(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                      const uint8_t*, uint32_t aTaille)
{
    if (aTaille != 0)
        return true;
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    Cardinal numero = 0;
    TypeClientIP ligne;
    if (!tcp->TrouverClientConnecte(aInfosEchange.IdentConnexion, numero, ligne))
        return true;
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

TypeDecisionAdmission TKorServeur::AdmettreOrdre(uint8_t aProtocole, const TypeInfosEchange& aInfosEchange,
                                                bool aUnique, const QString& aNomOrdre,
                                                uint32_t aAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur)
{
    TFaitsOrdreRecu f;
    Cardinal numero = 0;
    TypeClientIP ligne;
    f.ExpediteurConnu = TrouverClientConnecteDIdent(aInfosEchange.IdentConnexion, numero, ligne);
    if (!f.ExpediteurConnu)
        return DeciderAdmission(f);
    if (FSurAutorisationTraitementOrdre)
        f.AvisApplication = FSurAutorisationTraitementOrdre(aInfosEchange.IdentConnexion, aNomOrdre,
                                                            aAutorisationsSpeciales, AIdentifiantInterlocuteur);
    f.Unique = aUnique;
    const TClasse* classe = ClasseOrdreRecu(aNomOrdre);
    // Processed here: a known class for an interlocutor that is here and
    // does not stand for a server.
    if (classe) {
        IPtr<IInterlocuteur> i = TrouverInterlocuteur(AIdentifiantInterlocuteur);
        f.PourIci = i && !dynamic_cast<IInterlocuteurServeur*>(i.get());
    }
    f.Requete = classe && classe->HeriteDe(TRequeteReseau::Classe());
    for (const TypeFormatFluxDonnees& flux : ligne.InfosFluxDonnees.Format)
        f.FluxCompresses = f.FluxCompresses && (flux.Format == 2 || flux.Format == 3);
    IPtr<IConsultationEtatModeExclusif> exclusif;
    f.ModeExclusif = f.Requete && TryGetConsultationEtatModeExclusif(exclusif) && exclusif->ModeExclusifActif();
    f.Interdit = OrdreInterdit(aNomOrdre);
    f.LienActif = aProtocole == 1 && LienServeurPrincipalActif();
    // Known up there once its login was granted.
    f.ExpediteurLogue = ligne.IdentConnexionServeur != 0 && StatutAutorise(ligne.Statut);
    return DeciderAdmission(f);
}

bool TKorServeur::TraiterOrdreReseau(uint8_t aProtocole, const TypeInfosEchange& aInfosEchange,
                                     const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                     int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    IPtr<IInterlocuteur> i = TrouverInterlocuteur(AIdentifiantInterlocuteur);
    if (!i || dynamic_cast<IInterlocuteurServeur*>(i.get()))
        return false;
    Cardinal numero = 0;
    TypeClientIP ligne;
    if (aProtocole == 1 && !TrouverClientConnecteDIdent(aInfosEchange.IdentConnexion, numero, ligne))
        return true;
    // The order runs on behalf of its sender's user; the context in place
    // is given back whatever happens.
    IPtr<IGestionUtilisateurConnecte> utilisateur;
    TypeContexteUtilisateur sauve;
    const bool avecContexte = aProtocole == 1 && TryGetExtensionTypee(utilisateur);
    if (avecContexte) {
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
    try {
        TKorClientServeur::TraiterOrdreReseau(aProtocole, aInfosEchange, aNomOrdre, aAutorisationsSpeciales,
                                              AIdentifiantInterlocuteur, aParametre);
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

void TKorServeur::EnvoyerRetransmissionImpossible(uint8_t aProtocole, int32_t aIdentConnexion,
                                                  int32_t AIdentifiantInterlocuteur)
{
    IPtr<IInterlocuteur> i;
    CreerInterlocuteurClientUnique(AIdentifiantInterlocuteur, this, aProtocole, i, aIdentConnexion);
    Echange().EnvoyerException(aProtocole, aIdentConnexion, Exception(SRetransmissionImpossible), i.get());
}

// The path of a received carried order: one decision, then processed
// here, sent on toward the main server, or refused.
void TKorServeur::ExecuterOrdreReseauTcp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                         const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                         int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    switch (AdmettreOrdre(1, aInfosEchange, aInfosEchange.Genre == TypeGenreEchange::GE_Unique, aNomOrdre,
                          aAutorisationsSpeciales, AIdentifiantInterlocuteur)) {
    case TypeDecisionAdmission::Refuser:
        Echange().RefuserOrdreReseau(1, aInfosEchange.IdentConnexion, aParametre);
        return;
    case TypeDecisionAdmission::Ignorer:
        return;
    case TypeDecisionAdmission::TraiterIci:
        TraiterOrdreReseauTcp(aAdresse, aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              aParametre);
        return;
    case TypeDecisionAdmission::Retransmettre:
        if (RetransmettreOrdre(aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur,
                               aParametre))
            return;
        break;
    case TypeDecisionAdmission::RetransmissionImpossible:
        break;
    }
    EnvoyerRetransmissionImpossible(1, aInfosEchange.IdentConnexion, AIdentifiantInterlocuteur);
}

// Carried orders never come over UDP (the transport refuses them); the same
// decision stands should one come.
void TKorServeur::ExecuterOrdreReseauUdp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                         const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                         int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    const bool unique = aInfosEchange.Genre == TypeGenreEchange::GE_Unique
                        || aInfosEchange.Genre == TypeGenreEchange::GE_Diffusion;
    switch (AdmettreOrdre(0, aInfosEchange, unique, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur)) {
    case TypeDecisionAdmission::Refuser:
        Echange().RefuserOrdreReseau(0, aInfosEchange.IdentConnexion, aParametre);
        return;
    case TypeDecisionAdmission::Ignorer:
        return;
    case TypeDecisionAdmission::TraiterIci:
        TraiterOrdreReseauUdp(aAdresse, aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              aParametre);
        return;
    case TypeDecisionAdmission::Retransmettre:
    case TypeDecisionAdmission::RetransmissionImpossible:
        EnvoyerRetransmissionImpossible(0, aInfosEchange.IdentConnexion, AIdentifiantInterlocuteur);
        return;
    }
}

} // namespace sorv

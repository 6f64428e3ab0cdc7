#include "net/roles/KorServeur.h"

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

QString TKorServeur::GetPortUdp() { return CommunicationUdp()->FPortLocal; }
void TKorServeur::SetPortUdp(const QString& APort)
{
    RetenirPortParDefaut(true, APort);
    CommunicationUdp()->FPortLocal = APort;
}
QString TKorServeur::GetPortTcp() { return CommunicationTcp()->FPortLocal; }
void TKorServeur::SetPortTcp(const QString& APort)
{
    RetenirPortParDefaut(false, APort);
    CommunicationTcp()->FPortLocal = APort;
}

void TKorServeur::InitialiserPorts()
{
    TKorClientServeur::InitialiserPorts();
    if (!PortParDefaut(true).isEmpty())
        CommunicationUdp()->FPortLocal = PortParDefaut(true);
    if (!PortParDefaut(false).isEmpty())
        CommunicationTcp()->FPortLocal = PortParDefaut(false);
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
    using S = TypeStatutConnection;
    using R = TypeResultatReponseLogin;
    using G = TypeGenreProcess;
    TCommunicationTcpServeur* tcp = GetCommunicationTcpServeur();
    const auto enregistrer = [&] { tcp->ModifierClientConnecteAvecNotifications(aNumero, aLigne); };
    S& s = aStatut;
    R& r = aResultat;
    r = R::LoginOk;
    s = aDemande.Statut == S::DemandeAutomatique ? S::DemandeModif : aDemande.Statut;
    if (uint8_t(s) < 3) {
        s = S::NonAutorise;
        r = R::UtilisateurDejaLogue;
        return;
    }
    if (uint8_t(aLigne.Statut) < 3) {
        aLigne.Statut = s;
        enregistrer();
    }
    const bool invite = EstLoginInvite(aLigne.Login);
    if (invite && s != S::DemandeModifRestreinte && s != S::DemandeInvite) {
        s = S::NonAutorise;
        r = R::MotDePasseIncorrect;
        if (FBlackList && aLigne.IdentConnexion == aLigne.IdentConnexionParent)
            FBlackList->EnregistrerResultatEvenement(QStringLiteral("Identification"), AdresseIpTexte(aLigne.Adresse),
                                                     QString(), true, QStringLiteral("Login en tant qu'invité"));
        return;
    }

    // Who the login names: through the stand-in when the program gives one,
    // else in the users base.
    TBaseXiUtilisateurs* base = nullptr;
    if (!FTrouverUtilisateur)
        if (IPtr<IGestionBaseUtilisateurs> g = GetGestionBaseUtilisateurs())
            base = g->GetBaseXi();
    if (!base) {
        uint32_t identUtilisateur = 0;
        uint8_t genre = 0;
        if (!FTrouverUtilisateur || !FTrouverUtilisateur(aLigne, s, identUtilisateur, genre)) {
            s = S::NonAutorise;
            r = R::LoginInconnu;
            return;
        }
        // Group rights need the users base; without it a known user gets
        // modification.
        aLigne.IdentUtilisateur = identUtilisateur;
        aLigne.GenreUtilisateur = genre;
        s = S::AutoriseModif;
        return;
    }
    const bool parEtendu = s == S::DemandeInvite && aLigne.GenreClient != G::GP_Client;
    TXiUtilisateur* utilisateurs = base->Utilisateurs();
    const TypeLoginChiffre& login = parEtendu ? aLigne.LoginEtendu : aLigne.Login;
    Cardinal numeroUtilisateur = 0;
    try {
        // A row that never identified has no login; one that does not
        // decipher names nobody.
        if (!login.EstVide())
            numeroUtilisateur = utilisateurs->NumeroParLogin(login);
    } catch (const std::exception&) {
        numeroUtilisateur = 0;
    }
    TypeUtilisateur u;
    if (numeroUtilisateur == 0 || !utilisateurs->Lire(numeroUtilisateur, u)) {
        s = S::NonAutorise;
        r = R::LoginInconnu;
        return;
    }
    if (!parEtendu) {
        aLigne.IdentUtilisateur = u.Ident;
        aLigne.GenreUtilisateur = uint8_t(u.GenreUtilisateur);
    }

    if (s == S::DemandeInvite) {
        const G p = aLigne.GenreClient;
        if ((p == G::GP_Serveur || p == G::GP_ServeurHttp || p == G::GP_Relais || p == G::GP_ServiceWeb)
            && !u.AdminPotentiel) {
            s = S::NonAutorise;
            r = R::GroupeInconnu;
            return;
        }
        if (!invite)
            return;
        bool accepte = true;
        const uint8_t demandeOctet = uint8_t(aDemande.Statut);
        switch (p) {
        case G::GP_Serveur:
            if (FSurLoginInviteServeur)
                accepte = FSurLoginInviteServeur(demandeOctet, r);
            break;
        case G::GP_Client:
            if (FSurLoginInviteClient)
                accepte = FSurLoginInviteClient(demandeOctet, r, p, aDemande.IdentProfilServeur, aLigne.Login);
            break;
        case G::GP_ServeurHttp:
        case G::GP_ServiceWeb:
            if (FSurLoginInviteHttp)
                accepte = FSurLoginInviteHttp(demandeOctet, r);
            break;
        case G::GP_Relais:
            if (FSurLoginInviteRelais)
                accepte = FSurLoginInviteRelais(demandeOctet, r);
            break;
        default:
            break;
        }
        if (accepte) {
            s = S::AutoriseModif;
            aLigne.Statut = s;
            enregistrer();
        } else {
            s = S::NonAutorise;
        }
        return;
    }

    if (aDemande.IdentProfilServeur != 0) {
        const Cardinal profil = base->Profils()->NumeroParIdent(aDemande.IdentProfilServeur);
        TypeGroupeUtilisateurs groupe;
        if (profil == 0 || base->Affectations()->LireGroupeUtilisateur(numeroUtilisateur, profil, groupe) == 0) {
            s = S::NonAutorise;
            r = R::GroupeInconnu;
            return;
        }
        using A = TypeGenreAutorisation;
        if (groupe.Autorisations == A::GA_ModifRestreinte)
            s = S::DemandeModifRestreinte;
        else if (groupe.Autorisations == A::GA_Consult && aDemande.Statut == S::DemandeAutomatique)
            s = S::DemandeConsult;
        if (s == S::DemandeModif) {
            if (groupe.Autorisations == A::GA_Consult) {
                s = S::NonAutorise;
                r = R::MotDePasseIncorrect;
            }
            // A web service works for its users whatever its own group.
            if (aLigne.GenreClient == G::GP_ServiceWeb) {
                s = S::AutoriseModif;
                r = R::LoginOk;
            } else if (s == S::DemandeModif) {
                s = S::AutoriseModif;
            }
        }
        aLigne.Statut = s;
        aLigne.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_Nul;
        aLigne.StrBaseDemandee.clear();
        enregistrer();
        if (s == S::DemandeModifRestreinte) {
            if (u.GenreUtilisateur == TypeGenreUtilisateur::GU_Invite && FVerificationModifRestreinte
                && FVerificationModifRestreinte(aLigne.GenreClient, aDemande.IdentProfilServeur, r, aLigne.Login)) {
                s = S::AutoriseModifRestreinte;
            } else {
                s = S::NonAutorise;
                if (r == R::LoginOk)
                    r = R::ConnexionRefusee;
            }
        } else if (s == S::DemandeConsult) {
            if (groupe.Autorisations == A::GA_ModifRestreinte) {
                s = S::NonAutorise;
                r = R::ConnexionRefusee;
            } else {
                s = S::AutoriseConsult;
            }
        } else {
            return;
        }
        aLigne.Statut = s;
        enregistrer();
        return;
    }
    s = S::AutoriseModif;
    aLigne.Statut = s;
    aLigne.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_Nul;
    aLigne.StrBaseDemandee.clear();
    enregistrer();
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

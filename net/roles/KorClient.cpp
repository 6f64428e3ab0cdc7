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
    SetCommunicationUdp(std::make_unique<TCommunicationUdpClient>());
    SetCommunicationTcp(std::make_unique<TCommunicationTcpClient>());
    SetGenreApplication(TypeGenreProcess::GP_Client);
    InitialiserPorts();
}

TKorClient::~TKorClient() = default;

TCommunicationUdpClient* TKorClient::GetCommunicationUdpClient() const
{
    return static_cast<TCommunicationUdpClient*>(CommunicationUdp());
}

TCommunicationTcpClient* TKorClient::GetCommunicationTcpClient() const
{
    return static_cast<TCommunicationTcpClient*>(CommunicationTcp());
}

QString TKorClient::GetPortUdp() { return PortDuRole(true, TypeCotePorts::Distant); }
void TKorClient::SetPortUdp(const QString& APort) { SetPortDuRole(true, TypeCotePorts::Distant, APort); }
QString TKorClient::GetPortTcp() { return PortDuRole(false, TypeCotePorts::Distant); }
void TKorClient::SetPortTcp(const QString& APort) { SetPortDuRole(false, TypeCotePorts::Distant, APort); }

void TKorClient::InitialiserPorts()
{
    InitialiserPortsDuRole(TypeCotePorts::Distant);
    CommunicationTcp()->FModeConnexion = TypeModeConnexion::MC_ClientServeur;
}

bool TKorClient::Activer(uint8_t aFlags)
{
    if ((aFlags & 2) && !RequeteActivation())
        return false;
    try {
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Pre, true);
        if ((aFlags & 1) && !CommunicationUdp()->Activer(true))
            return false;
        bool r = true;
        if ((aFlags & 2) && !CommunicationTcp()->Activer(true)) {
            CommunicationUdp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
            r = false;
        }
        SignalerChangementActivation(TypeEvenementChangementActivation::ECA_Post, true);
        return r;
    } catch (...) {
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

void TKorClient::Connecter(const QString& aAdresse, const QString& aPort)
{
    TContexteDesactivation c;
    c.FMotif = TypeModeDeconnexionApplicatif::MDA_Silencieux;
    c.FProtocoles = TypeEnsembleProtocoles{TypeDefinitionProtocole::UDP};
    Desactiver(c, true);
    CommunicationTcp()->FAdresseDistant = aAdresse;
    CommunicationTcp()->FPortDistant = aPort;
    Activer(2);
}

void TKorClient::BrancherEvenementsUdp()
{
    TKorClientServeur::BrancherEvenementsUdp();
    TCommunicationUdpClient* udp = GetCommunicationUdpClient();
    udp->FSurChangementServeursPresents = [this](TCommunicationUdpClient*) {
        const auto vivant = FVie.Temoin();
        if (!vivant)
            return;
        Publier<TEvenementChangementServeursPresents>();
        if (vivant && FSurChangementServeursPresents)
            FSurChangementServeursPresents(this);
    };
    udp->FOnRemplirInfosHostClient = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostClient& h) {
        if (FVie.Vivant())
            RemplirInfosHostClient(s, i, h);
    };
    udp->FOnReceptionHostServeur = [this](TCommunicationIp* s, int32_t i, const sockaddr_in& a,
                                          const TypeEnvoiHostServeur& h) {
        return FVie.Vivant() && SurReceptionHostServeur(s, i, a, h);
    };
}

void TKorClient::BrancherEvenementsTcp()
{
    TKorClientServeur::BrancherEvenementsTcp();
    TCommunicationTcpClient* tcp = GetCommunicationTcpClient();
    tcp->FOnReceptionHostServeur = [this](TCommunicationIp* s, int32_t i, const sockaddr_in& a,
                                          const TypeEnvoiHostServeur& h) {
        return FVie.Vivant() && SurReceptionHostServeur(s, i, a, h);
    };
    tcp->FOnRemplirInfosHostClient = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostClient& h) {
        if (FVie.Vivant())
            RemplirInfosHostClient(s, i, h);
    };
    tcp->FSurMauvaisFormatEchangeDonnees = [this](const QString& ip, const QString& machine, const QString& raison) {
        if (FVie.Vivant())
            Publier<TEvenementMauvaisFormatEchangeDonnees>(ip, machine, raison);
    };
    tcp->FOnReceptionDebutRequete = [this](int32_t i) {
        if (FVie.Vivant())
            SurDebutRequete(i);
    };
    tcp->FOnReceptionFinRequete = [this](int32_t i) {
        if (FVie.Vivant())
            SurFinRequete(i);
    };
    tcp->FOnMaJBaseVerrouillee = [this](TCommunicationTcpClient* s) {
        if (FVie.Vivant())
            SurMaJBaseVerrouillee(s);
    };
    tcp->FOnDeverrouillageMaJBase = [this](bool j) {
        if (FVie.Vivant())
            SurDeverrouillageMaJBase(j);
    };
    tcp->FSurAffectationIdentConnexion = [this](int32_t l, int32_t i) {
        if (FVie.Vivant())
            SurAffectationIdentConnexion(l, i);
    };
    tcp->DefinirOrdreReseau(CM_RECONNEXION, TypeTraitementOrdre::Methode<&TKorClient::TraiterReconnexion>(this));
    tcp->DefinirOrdreReseau(CM_REPONDRE_IDENTIFICATION,
                            TypeTraitementOrdre::Methode<&TKorClient::TraiterReponseIdentification>(this));
    tcp->DefinirOrdreReseau(CM_REPONDRE_AUTHENTIFICATION,
                            TypeTraitementOrdre::Methode<&TKorClient::TraiterReponseAuthentification>(this));
    tcp->DefinirOrdreReseau(CM_REPONDRE_LOGIN, TypeTraitementOrdre::Methode<&TKorClient::TraiterReponseLogin>(this));
}

void TKorClient::RemplirInfosHostClient(TCommunicationIp*, int32_t, TypeEnvoiHostClient& aHost)
{
    aHost.GenreProcess = FGenreProcess;
    aHost.GenreProduit = CommunicationTcp()->FGenreProduit;
    aHost.Host = QHostInfo::localHostName().left(31);
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info))
        aHost.Version = TypeNetVersion(info->GetVersion());
}

bool TKorClient::SurReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const sockaddr_in& aAdresse,
                                         const TypeEnvoiHostServeur& aHost)
{
    if (!FConnexionSurDecouverte || aSender != CommunicationUdp())
        return !FSurReceptionHostServeur || FSurReceptionHostServeur(aSender, aIdent, aHost);
    TXiServeurPresent* presents = GetCommunicationUdpClient()->GetTableServeurPresent();
    const Cardinal n = presents->NumeroDAdresse(aAdresse);
    TypeServeurIP serveur;
    if (!n || !presents->Lire(n, serveur))
        return true;
    CommunicationTcp()->FPortDistant = QString::number(aHost.PortTCP);
    CommunicationTcp()->FAdresseDistant = AdresseIpTexte(serveur.Adresse);
    CommunicationTcp()->Activer(true);
    // The discovery stops once its datagram has been handled.
    const auto vivant = FVie.Temoin();
    QTimer::singleShot(0, [this, vivant] {
        if (vivant)
            CommunicationUdp()->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, false);
    });
    return false;
}

bool TKorClient::VerifierVersionServeur(const TypeVersion& aVersion)
{
    FVersionServeur = aVersion;
    if (FSurVerificationVersionServeur)
        return FSurVerificationVersionServeur(aVersion);
    IPtr<IInformationApplication> info;
    if (!TryGetInformationApplication(info))
        return true;
    return TypeVersion::Create(aVersion, 3) == TypeVersion::Create(info->GetVersion(), 3);
}

void TKorClient::SurDebutRequete(int32_t aIdentEmetteur)
{
    Publier<TEvenementAvantExecutionRequete>(aIdentEmetteur);
}

void TKorClient::SurFinRequete(int32_t aIdentEmetteur)
{
    Publier<TEvenementApresExecutionRequete>(aIdentEmetteur);
}

void TKorClient::SurDesactivationTcp(TCommunicationIp* aSender)
{
    FStatut = TypeStatutConnection::NonAutorise;
    FVersionServeur = TypeVersion();
    TKorClientServeur::SurDesactivationTcp(aSender);
}

void TKorClient::DemanderIdentification(int32_t aIdent, TypeModeDeLogin aModeDeLogin, const TypeLoginChiffre& aLogin,
                                        const TypeMotDePasseChiffre& aMotDePasse,
                                        const TypeLoginChiffre& aLoginEtendu,
                                        const TypeMotDePasseChiffre& aMotDePasseEtendu)
{
    MemoriserIdentifiants(aIdent, aModeDeLogin, aLogin, aMotDePasse, aLoginEtendu, aMotDePasseEtendu);
    const QByteArray d = FIdentification.DemanderIdentification(aModeDeLogin, aLogin, aLoginEtendu);
    GetCommunicationTcpClient()->EnvoyerOrdreRecord(GetCommunicationTcpClient()->DuClient(aIdent),
                                                    CM_DEMANDER_IDENTIFICATION, d.constData(), uint32_t(d.size()));
}

void TKorClient::MemoriserIdentifiants(int32_t aIdent, TypeModeDeLogin aModeDeLogin, const TypeLoginChiffre& aLogin,
                                       const TypeMotDePasseChiffre& aMotDePasse,
                                       const TypeLoginChiffre& aLoginEtendu,
                                       const TypeMotDePasseChiffre& aMotDePasseEtendu)
{
    if (!EstIdentPropre(aIdent))
        return;
    FModeDeLogin = aModeDeLogin;
    FLogin = aLogin;
    FMotDePasse = aMotDePasse;
    FLoginEtendu = aLoginEtendu;
    FMotDePasseEtendu = aMotDePasseEtendu;
}

namespace {

// Sends the retrieval, waits for it and reads the base it brings. An error
// result is answered False (its message goes to ASurErreur); what raises
// (no answer in time, a lost link, a base that cannot be read) leaves.
bool RecupererBase(bool AProfilsServeursSeulement, const std::function<void(const QString&)>& ASurErreur)
{
    OrdrePossede ordre(New<TCommandeRecupererBaseUtilisateurs>(AProfilsServeursSeulement));
    auto* commande = static_cast<TCommandeRecupererBaseUtilisateurs*>(ordre.get());
    if (!commande->FInterlocuteur)
        throw Exception(QStringLiteral("Serveur principal inconnu"));
    IPtr<IResultat> r;
    commande->Executer(TComportementSynchrone::Comportement(), 2, r);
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
        g->Liberer();
        g->Instancier();
    }
    return RecupererBase(true, FSurErreur);
}

void TKorClient::DemanderInfosUtilisateurs()
{
    try {
        RecupererBase(false, FSurErreur);
    } catch (const std::exception& e) {
        if (FSurErreur)
            FSurErreur(QString::fromUtf8(e.what()));
    }
}

void TKorClient::DemanderLogin(int32_t aIdent, TypeStatutConnection aStatut)
{
    const QByteArray d = TIdentificationClient::DemanderLogin(GetIdentProfilServeur(), aStatut);
    GetCommunicationTcpClient()->EnvoyerOrdreRecord(GetCommunicationTcpClient()->DuClient(aIdent), CM_DEMANDER_LOGIN,
                                                    d.constData(), uint32_t(d.size()));
}

void TKorClient::AnnulerLogin(int32_t aIdent)
{
    GetCommunicationTcpClient()->EnvoyerOrdre(GetCommunicationTcpClient()->DuClient(aIdent), CM_ANNULER_LOGIN);
}

void TKorClient::SignalerReponseLogin(int32_t aIdent, TypeStatutConnection aStatut,
                                      TypeResultatReponseLogin aResultat)
{
    if (FSurReponseLogin)
        FSurReponseLogin(aIdent, FGenreUtilisateur, FIdentUtilisateur, FIdentEtendu, aStatut, aResultat);
}

bool TKorClient::TraiterReconnexion(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                                    uint32_t aTaille)
{
    if (aTaille == 0)
        DemanderIdentification(GetIdentConnexionDirecte(), FModeDeLogin, FLogin, FMotDePasse, FLoginEtendu,
                               FMotDePasseEtendu);
    return true;
}

bool TKorClient::TraiterReponseIdentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                              const uint8_t* aParametre, uint32_t aTaille)
{
    if (!EstIdentPropre(aInfosEchange.IdentConnexion)) {
        if (aTaille > TailleReponseIdentificationIgnoree)
            RetransmettreReponse(CM_REPONDRE_IDENTIFICATION, aInfosEchange.IdentConnexion, aParametre, aTaille);
        return true;
    }
    TypeParametresReponseIdentification r;
    QByteArray demande;
    QString raison;
    TypeIssueEchange issue;
    try {
        issue = FIdentification.TraiterReponseIdentification(aParametre, aTaille, FLogin, FMotDePasse, FLoginEtendu,
                                                              FMotDePasseEtendu, r, demande, raison);
    } catch (const std::exception&) {
        // A stored credential that does not decipher: the attempt ends here.
        SignalerReponseLogin(aInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise,
                             TypeResultatReponseLogin::ConnexionRefusee);
        return true;
    }
    switch (issue) {
    case TypeIssueEchange::Malformee:
    case TypeIssueEchange::Ignoree:
        return true;
    case TypeIssueEchange::Refusee:
        // Every refusal reaches the caller, not only an unknown login.
        SignalerReponseLogin(aInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise, r.Resultat);
        return true;
    case TypeIssueEchange::Illisible: // the request goes on and fails at the server
    case TypeIssueEchange::Acceptee:
        break;
    }
    FGenreUtilisateur = uint8_t(r.GenreUtilisateur);
    FIdentUtilisateur = r.IdUtilisateur;
    FIdentEtendu = r.IdEtendu;
    GetCommunicationTcpClient()->EnvoyerOrdreRecord(GetCommunicationTcpClient()->DuClient(0),
                                                    CM_DEMANDER_AUTHENTIFICATION, demande.constData(),
                                                    uint32_t(demande.size()));
    return true;
}

bool TKorClient::TraiterReponseAuthentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                                const uint8_t* aParametre, uint32_t aTaille)
{
    if (!EstIdentPropre(aInfosEchange.IdentConnexion)) {
        RetransmettreReponse(CM_REPONDRE_AUTHENTIFICATION, aInfosEchange.IdentConnexion, aParametre, aTaille);
        return true;
    }
    TypeParametresReponseAuthentification r;
    TypeChaineCourte60 cle;
    QString raison;
    const TypeIssueEchange issue = TIdentificationClient::TraiterReponseAuthentification(
        aParametre, aTaille, FLogin, FMotDePasse, FLoginEtendu, FMotDePasseEtendu, r, cle, raison);
    TCommunicationTcpClient* tcp = GetCommunicationTcpClient();
    switch (issue) {
    case TypeIssueEchange::Malformee:
    case TypeIssueEchange::Ignoree:
        return true;
    case TypeIssueEchange::Refusee:
        SignalerReponseLogin(aInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise, r.Resultat);
        return true;
    case TypeIssueEchange::Illisible: {
        // Never run the link on an empty key: it is given up.
        const auto vivant = FVie.Temoin();
        SignalerReponseLogin(aInfosEchange.IdentConnexion, TypeStatutConnection::NonAutorise,
                             TypeResultatReponseLogin::ConnexionRefusee);
        if (vivant)
            tcp->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        return true;
    }
    case TypeIssueEchange::Acceptee:
        break;
    }
    TypeInfosFluxDonnees flux = tcp->GetInfosFlux();
    if (!InstallerCleSession(flux, cle)) {
        tcp->Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        return true;
    }
    tcp->SetInfosFlux(nullptr, flux);
    DemanderLogin(GetIdentConnexionDirecte(), FStatutDemande);
    return true;
}

bool TKorClient::TraiterReponseLogin(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                     const uint8_t* aParametre, uint32_t aTaille)
{
    TypeReponseLogin r;
    QString raison;
    if (aTaille != 2 || !LireReponseLogin(aParametre, aTaille, r, raison))
        return true;
    if (!EstIdentPropre(aInfosEchange.IdentConnexion)) {
        RetransmettreReponse(CM_REPONDRE_LOGIN, aInfosEchange.IdentConnexion, aParametre, aTaille);
        return true;
    }
    FStatut = r.Statut;
    const auto vivant = FVie.Temoin();
    if (r.Resultat == TypeResultatReponseLogin::LoginOk) {
        IPtr<IGestionUtilisateurConnecte> utilisateur;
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
    if (vivant)
        Publier<TEvenementChangementStatut>(r.Statut);
    if (vivant)
        SignalerReponseLogin(aInfosEchange.IdentConnexion, r.Statut, r.Resultat);
    return true;
}

void TKorClient::ExecuterOrdreReseauTcp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                        const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                        int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    const int32_t direct = GetIdentConnexionDirecte();
    const bool connue = ClasseOrdreConnue(aNomOrdre);
    const auto vivant = FVie.Temoin();
    bool traiter = false;
    bool retransmettre = true;
    switch (aInfosEchange.Genre) {
    case TypeGenreEchange::GE_Unique:
        traiter = aInfosEchange.IdentConnexion == direct && connue;
        retransmettre = aInfosEchange.IdentConnexion != direct;
        break;
    case TypeGenreEchange::GE_TousConnectesSauf:
    case TypeGenreEchange::GE_TousLoguesSauf:
        traiter = aInfosEchange.IdentConnexion != direct && connue;
        break;
    case TypeGenreEchange::GE_TousConnectes:
    case TypeGenreEchange::GE_TousLogues:
    case TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee:
        traiter = connue;
        break;
    default:
        return;
    }
    if (traiter)
        TraiterOrdreReseauTcp(aAdresse, aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              aParametre);
    if (vivant && retransmettre)
        RetransmettreOrdre(aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur, aParametre);
}

void TKorClient::ExecuterOrdreReseauUdp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                        const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                        int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre)
{
    if (aInfosEchange.Genre == TypeGenreEchange::GE_Unique
        && aInfosEchange.IdentConnexion == GetIdentConnexionDirecte() && ClasseOrdreConnue(aNomOrdre))
        TraiterOrdreReseauUdp(aAdresse, aInfosEchange, aNomOrdre, aAutorisationsSpeciales, AIdentifiantInterlocuteur,
                              aParametre);
}

} // namespace sorv

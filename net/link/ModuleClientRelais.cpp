/*
 * Drives the relay's link to the main server. The constructor wires the link's events to the
 * methods here, which move the displayed state, store messages for later display, judge the
 * server's version and ask for the users base. Two timers run beside them: one sends host requests
 * and declares the link lost when they stay unanswered, the other gathers replication failures
 * into spaced requests for a new base. A connection resets the watch, a login replaces a planned
 * base request, and a disconnection stops both. The destructor detaches handlers before it
 * releases the link.
 */
#include "net/link/ModuleClientRelais.h"

#include "net/link/OrdresModificationBaseUtilisateurs.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "core/services/ProgressionIntf.h"
#include "net/wire/ExceptionsReseau.h"
#include "net/wire/HorlogeReseau.h"
#include "net/wire/TraceSimple.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TModuleClientRelais, TObjetInterfacable, nullptr, nullptr)

namespace {

// Looks a service up at each call and gives a null pointer when the lookup raises, so callers test
// the pointer and go on without the service.
template <class I>
IPtr<I> Service() noexcept
{
    try {
        return GetExtensionTypee<I>();
    } catch (const std::exception&) {
        return {};
    }
}

const QString SConnexionEnCours = QStringLiteral("Connexion en cours ...");
const QString SServeurInaccessible = QStringLiteral(
    "Le serveur n'est plus accessible (erreur n° %1).\r\nVérifiez :\r\n- le fonctionnement du réseau\r\n- le "
    "fonctionnement du serveur");

} // namespace

IPtr<IGestionClientDonnees> GetGestionClientDonnees() { return Service<IGestionClientDonnees>(); }
IPtr<IGestionMessageEvenementsReseaux> GetGestionMessageEvenementsReseaux()
{
    return Service<IGestionMessageEvenementsReseaux>();
}
IPtr<IInformationsConnexion> GetInformationsConnexion() { return Service<IInformationsConnexion>(); }
IPtr<IPersonnalisationRelais> GetPersonnalisationRelais() { return Service<IPersonnalisationRelais>(); }
IPtr<IAdministrationGestionPublication> GetAdministrationGestionPublication()
{
    return Service<IAdministrationGestionPublication>();
}
IPtr<IGestionUtilisateurConnecte> GetGestionUtilisateurConnecte() { return Service<IGestionUtilisateurConnecte>(); }

TModuleClientRelais::TModuleClientRelais(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs,
                                         IGestionMessageEvenementsReseaux* AGestionMessages)
    : TObjetInterfacable(false), FGestionMessages(AGestionMessages), FClientRelais(new TKorClientRelais),
      FTimerSurveillance(std::make_unique<QTimer>()), FTimerDemandeBase(std::make_unique<QTimer>())
{
    FInfosBasePubliee = IPtr<IInfosBasePublieeServeur>(New<TImplInfosBasePublieeServeur>(AGestionnaireInvocateurs));

    // The handlers below capture this module by bare pointer, so the link must not call them once
    // the module is gone.
    TKorClientRelais* l = FClientRelais.get();
    l->SetGenreApplication(TypeGenreProcess::GP_Client);
    l->SetGenreProduit(TypeProduitKorvane::RVK_OSTRANE);
    l->SetNomApplication(QStringLiteral("Ostrane"));
    l->SetKeepAlive(true);
    l->CommunicationTcp()->FAdresseDistant = QStringLiteral("127.0.0.1");

    // Discovery lists the main servers; the connection sequence chooses
    // which one to connect to.
    l->FConnexionSurDecouverte = false;
    l->SetSurActivationUdp([this](TCommunicationIp*) { SurActivationUdp(); });
    l->SetSurActivationTcp([this](TCommunicationIp* s) { SurActivationTcp(s); });
    l->SetSurDesactivationTcp([this](TCommunicationIp* s) { SurDesactivationTcp(s); });
    l->SetSurConnexion([this](TCommunicationTcp* s, int32_t a, int32_t b) { SurConnexion(s, a, b); });
    l->SetSurDeconnexion([this](TCommunicationTcp* s, int32_t a, int32_t b) { SurDeconnexion(s, a, b); });
    l->SetSurDeconnexionApplicatif([this](TCommunicationTcp* s, int32_t i, TypeModeDeconnexionApplicatif m,
                                          double d) { SurDeconnexionApplicatif(s, i, m, d); });
    l->SetSurErreurSocket([this](TCommunicationTcp* s, QAbstractSocket* so, TypeErreurEvenement e, int32_t& c) {
        SurErreurSocket(s, so, e, c);
    });
    l->SetSurReponseLogin([this](int32_t i, uint8_t g, uint32_t u, uint32_t x, TypeStatutConnection s,
                                 TypeResultatReponseLogin r) { SurReponseLogin(i, g, u, x, s, r); });
    l->SetSurReceptionHostServeur([this](TCommunicationIp* s, int32_t i, const TypeEnvoiHostServeur& h) {
        return SurReceptionHostServeur(s, i, h);
    });
    l->SetSurChangementServeursPresents([this](TKorClient*) { SurChangementServeursPresents(); });
    l->SetSurVerificationVersionServeur([this](const TypeVersion& v) {
        // The watch's own request brings the same record again: a version
        // already accepted on this connection is not asked about again.
        if (FDemandesSansReponse > 0 && FVersionAcceptee && FVersionAcceptee->Numeros == v.Numeros
            && FVersionAcceptee->NomApplication == v.NomApplication)
            return true;
        // The previous acceptance is dropped only after the check, and a new one is kept only on
        // success: a refused version is judged again when it comes back.
        const bool r = VerifierVersion(v);
        FVersionAcceptee.reset();
        if (r)
            FVersionAcceptee = v;
        return r;
    });
    // The link's own filler is kept aside in FRemplirHostPropre, because SurRemplirInfosHostClient
    // still uses it to describe the relay itself.
    TCommunicationTcpClient* tcp = l->GetCommunicationTcpClient();
    FRemplirHostPropre.Installer(tcp->RemplacerOnRemplirInfosHostClient(
        [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostClient& h) { SurRemplirInfosHostClient(s, i, h); }));

    FTimerSurveillance->setInterval(FIntervalleSurveillance);
    // The timer is also the context object, so the connection ends with it.
    QObject::connect(FTimerSurveillance.get(), &QTimer::timeout, FTimerSurveillance.get(), [this] { Surveiller(); });

    // A copy that no longer follows the server is replaced, not kept.
    DefinirSurEchecReplication([this](const QString&) { SurEchecBaseUtilisateurs(); });
    TCommandeRecupererBaseUtilisateurs::DefinirSurBaseIllisible(
        [](const QString& ARaison) { SignalerEchecBaseUtilisateurs(ARaison); });
    // A single shot per planned request: DemanderBaseSiEcheance starts the timer again itself if
    // the time has not come.
    FTimerDemandeBase->setSingleShot(true);
    QObject::connect(FTimerDemandeBase.get(), &QTimer::timeout, FTimerDemandeBase.get(),
                     [this] { DemanderBaseSiEcheance(); });

    l->SetGenreApplication(TypeGenreProcess::GP_Relais);
    FDateFinBlacklistage = 0;
    FMiseAJourEnCours = false;
}

TModuleClientRelais::~TModuleClientRelais()
{
    FTimerSurveillance->stop();
    FTimerDemandeBase->stop();
    // These two hooks are not held by the module, and the first one captures it, so they are
    // removed before anything is torn down.
    DefinirSurEchecReplication(nullptr);
    TCommandeRecupererBaseUtilisateurs::DefinirSurBaseIllisible(nullptr);
    FermerPatience();
    FInfosBasePubliee = nullptr;
    // The link's handlers point here: none may run while it goes.
    if (FClientRelais) {
        FClientRelais->SetSurChangementServeursPresents(nullptr);
        FClientRelais->SetSurActivationUdp(nullptr);
        FClientRelais->SetSurVerificationVersionServeur(nullptr);
        FClientRelais->SetSurDesactivationTcp(nullptr);
        FClientRelais->SetSurDeconnexion(nullptr);
        FClientRelais->SetSurErreurSocket(nullptr);
        FClientRelais->SetSurReponseLogin(nullptr);
        FClientRelais->SetSurReceptionHostServeur(nullptr);
        FClientRelais->GetCommunicationTcpClient()->SetOnRemplirInfosHostClient(nullptr);
    }
    // Released here, in the destructor's body, while the module's other members still exist for
    // whatever the link does as it closes.
    FClientRelais.reset();
}

TGestionnaireInvocateursMultiples* TModuleClientRelais::GetGestionnaireInvocateurs()
{
    return FClientRelais->GetGestionnaireInvocateurs();
}

void TModuleClientRelais::DefinirApplicationEtPorts(const QString& ANomApplication, const QString& APortUdp,
                                                    const QString& APortTcp)
{
    FClientRelais->SetNomApplication(ANomApplication);
    FClientRelais->SetPortUdp(APortUdp);
    FClientRelais->SetPortTcp(APortTcp);
}

void TModuleClientRelais::SetEtat(uint8_t AEtat)
{
    if (IPtr<IPersonnalisationRelais> p = GetPersonnalisationRelais())
        p->SetEtat(AEtat);
}

void TModuleClientRelais::FermerPatience()
{
    if (FPatience) {
        try {
            FPatience->Fermer();
        } catch (const std::exception&) {
            // A wait window that cannot close is the window's fault; the link goes on.
        }
    }
}

void TModuleClientRelais::SurActivationTcp(TCommunicationIp*)
{
    try {
        // The window is created at the first activation and kept: FermerPatience closes it without
        // letting it go, and later activations show it again. Without a factory the connection
        // proceeds with no window.
        if (!FPatience)
            if (IPtr<IFabriquePatience> f = Service<IFabriquePatience>())
                FPatience = f->CreerPatience(f->GetFenetreProprietaire(), SConnexionEnCours, 2);
        if (FPatience)
            FPatience->Afficher();
    } catch (const std::exception&) {
        // No wait window: the connection goes on.
    }
}

void TModuleClientRelais::SurConnexion(TCommunicationTcp*, int32_t, int32_t)
{
    // Once the listener is joined: replication reaches the base only
    // through this link.
    if (TKorServeurRelais* ecoute = FClientRelais->Partenaire(); ecoute && ecoute != FEcouteProtegee) {
        // FEcouteProtegee remembers the listener already treated, so a reconnection does not
        // repeat the call, while a new listener object gets its own.
        RefuserReplicationDesClients(*ecoute);
        FEcouteProtegee = ecoute;
    }
    FermerPatience();
    // A new connection starts with no unanswered request and no accepted version, so the server is
    // judged afresh even if it is the same one as before.
    FDemandesSansReponse = 0;
    FReponsesSurveillance = 0;
    FVersionAcceptee.reset();
    // An interval of 0 means the watch is off, and the timer stays stopped.
    if (FIntervalleSurveillance > 0)
        FTimerSurveillance->start();
    SetEtat(4);
}

void TModuleClientRelais::SurDeconnexion(TCommunicationTcp*, int32_t, int32_t)
{
    FTimerSurveillance->stop();
    // A base request planned on the old link is of no use once it is down; the next successful
    // login makes its own.
    AnnulerDemandeBase();
    SetEtat(0);
}

void TModuleClientRelais::SurDesactivationTcp(TCommunicationIp*)
{
    FTimerSurveillance->stop();
    AnnulerDemandeBase();
    FermerPatience();
    SetEtat(0);
}

void TModuleClientRelais::SurActivationUdp()
{
    // A session interrupted by the main server may be resumed at once.
    if (IPtr<IPersonnalisationRelais> p = GetPersonnalisationRelais())
        p->VerifierReconnexionAutomatique();
}

void TModuleClientRelais::SurChangementServeursPresents()
{
    if (IPtr<IPersonnalisationRelais> p = GetPersonnalisationRelais())
        p->VerifierReconnexionAutomatique();
}

bool TModuleClientRelais::SurReceptionHostServeur(TCommunicationIp* ASender, int32_t AIdent,
                                                  const TypeEnvoiHostServeur& AHost)
{
    // Only the host record received over TCP on the direct connection describes the published
    // base. Records from UDP discovery or from other connections are let through with True and
    // change nothing here.
    if (!ASender || ASender->FProtocole != TypeDefinitionProtocole::TCP
        || AIdent != FClientRelais->GetIdentConnexionDirecte())
        return true;
    // The identifier first: the name's change event carries both.
    FInfosBasePubliee->SetIdentifiantBase(QString(AHost.IdentifiantBase));
    FInfosBasePubliee->SetNomBase(QString(AHost.NomFichier));
    // An answer to the watch, but still the main server's host record.
    if (FDemandesSansReponse > 0) {
        // One answer clears the whole count, so the watch measures consecutive silence: two missed
        // requests followed by a reply start again from 0.
        FDemandesSansReponse = 0;
        ++FReponsesSurveillance;
    }
    SetEtat(5);
    return true;
}

void TModuleClientRelais::SurRemplirInfosHostClient(TCommunicationIp* ASender, int32_t AIdent,
                                                    TypeEnvoiHostClient& AHost)
{
    // Ident 0 and the direct connection stand for the relay itself, described by the link's own
    // filler. Another ident is a client joined through the relay, and its details come from the
    // listener.
    if (AIdent == 0 || AIdent == FClientRelais->GetIdentConnexionDirecte()) {
        if (FRemplirHostPropre)
            FRemplirHostPropre(ASender, AIdent, AHost);
        return;
    }
    TKorServeurRelais* ecoute = FClientRelais->Partenaire();
    Cardinal n = 0;
    TypeClientIP c;
    // For a client the listener does not know, AHost is left as it was received.
    if (!ecoute || !ecoute->TrouverClientConnecteAuRelais(AIdent, n, c))
        return;
    AHost.GenreProcess = c.GenreClient;
    AHost.GenreProduit = c.GenreProduit;
    AHost.Host = TypeChaineCourte31Ansi(c.Host);
    AHost.Version = c.Version;
}

bool TModuleClientRelais::VerifierVersion(const TypeVersion& AVersion)
{
    // Two checks run in order: the application name, then the version numbers. The name compared
    // is the short name from the application service when there is one, otherwise the one given to
    // the link.
    QString nom = QString(FClientRelais->CommunicationTcp()->FNomApplication);
    if (IPtr<IInformationApplication> a = Service<IInformationApplication>()) {
        try {
            nom = a->GetNomCourt();
        } catch (const std::exception&) {
            // Without the short name the link's application name compares.
        }
    }
    // An empty name passes this test and leaves the decision to the numbers.
    if (!AVersion.NomApplication.isEmpty() && AVersion.NomApplication != nom) {
        try {
            AfficherMessageSimpleAvecDelai(
                QStringLiteral("Veuillez vérifier vos paramètres de connexion."),
                QStringLiteral("Vous ne pouvez pas vous connecter à %1").arg(AVersion.NomApplication), 5000,
                GMS_Information, BMS_OK);
        } catch (const std::exception& e) {
            TTraceSimple::Tracer(NomTraceReseau, QString::fromUtf8(e.what()), 1);
        }
        return false;
    }
    // The sequence judges a version only when the record carries one.
    const bool sansVersion = AVersion.NomApplication.isEmpty() &&
                             std::all_of(AVersion.Numeros.begin(), AVersion.Numeros.end(),
                                         [](uint8_t n) { return n == 0; });
    // Both parts must be missing: an empty name with numbers 0, 0, 0 and so on is accepted here,
    // while an empty name with a single non-zero number goes on to the next check.
    if (sansVersion)
        return true;
    IPtr<IPersonnalisationRelais> p = GetPersonnalisationRelais();
    // With no one to judge it, a version that is present is refused rather than assumed
    // compatible.
    if (!p)
        return false;
    // The flag itself, not a copy: a check that comes again while the
    // update runs (a nested loop) must see it set.
    return p->VerifierVersionServeur(AVersion, FMiseAJourEnCours);
}

void TModuleClientRelais::SurReponseLogin(int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection,
                                          TypeResultatReponseLogin AResultat)
{
    // A box that fails to show is traced and not raised, so the state set after the switch is
    // still reached.
    auto message = [](const QString& AMessage, const QString& ATitre) {
        try {
            AfficherMessageSimple(true, AMessage, ATitre, GMS_Erreur, BMS_OK);
        } catch (const std::exception& e) {
            TTraceSimple::Tracer(NomTraceReseau, QString::fromUtf8(e.what()), 1);
        }
    };
    switch (AResultat) {
    case TypeResultatReponseLogin::LoginOk:
        // The state moves before the base is requested, so a request that raises does not hold
        // back the login.
        SetEtat(9);
        // The login's own request below replaces one gathered before.
        AnnulerDemandeBase();
        // The relay's users base follows the main server's from each login on.
        if (FDemanderBaseUtilisateurs) {
            try {
                FDemanderBaseUtilisateurs();
            } catch (const std::exception& e) {
                // The login stands; the base is asked again after the next failure.
                TTraceSimple::Tracer(NomTraceReseau, QString::fromUtf8(e.what()), 1);
            }
        }
        return;
    case TypeResultatReponseLogin::MotDePasseIncorrect:
    case TypeResultatReponseLogin::LoginInconnu:
        message(QStringLiteral("Votre identifiant ou votre mot de passe est incorrect.\r\nVeuillez recommencer."),
                QStringLiteral("Accès à la base impossible !"));
        break;
    case TypeResultatReponseLogin::ConnexionInternetInterdite:
        message(QStringLiteral("Vous n'êtes pas autorisé à vous connecter en modification par Internet !"), {});
        break;
    case TypeResultatReponseLogin::ConnexionRefusee:
        message(QStringLiteral("Vous n'avez pas l'autorisation de vous connecter dans ce mode ! "), {});
        break;
    // Other results, including values outside the enumeration sent by a server, show no message
    // but still go back to state 5 below.
    default:
        break;
    }
    SetEtat(5);
}

void TModuleClientRelais::SurDeconnexionApplicatif(TCommunicationTcp*, int32_t AIdentConnexion,
                                                   TypeModeDeconnexionApplicatif AMotif, double ADate)
{
    const int32_t direct = FClientRelais->GetIdentConnexionDirecte();
    // With a direct connection of 7, an event for 12 is ignored, while one for 7 or 0 is handled.
    // When there is no direct connection, its ident being 0, the event is handled whatever its
    // ident.
    if (AIdentConnexion != 0 && direct != 0 && AIdentConnexion != direct)
        return;
    // The edit in progress is ended first, before the message is stored and before a restart stops
    // the listener below.
    if (FTerminerSaisieEnCours) {
        try {
            FTerminerSaisieEnCours();
        } catch (const std::exception& e) {
            // The message still has to be stored: the edit is lost, not the event.
            TTraceSimple::Tracer(NomTraceReseau, QString::fromUtf8(e.what()), 1);
        }
    }
    auto definir = [this](const QString& AMessage, const QString& ATitre = {}) {
        // The text is only stored here; showing it is left to AfficherMessageEnAttente, outside
        // the socket's handler.
        if (FGestionMessages)
            FGestionMessages->DefinirMessage(TypeGenreMessageReseau::GM_Deconnexion, AMessage, ATitre);
    };
    using M = TypeModeDeconnexionApplicatif;
    switch (AMotif) {
    case M::MDA_DeconnexionParAdministrateur:
    case M::MDA_ArretFonctionServeur:
        definir(QStringLiteral("Votre connexion a été interrompue par l'administrateur système"));
        break;
    case M::MDA_AdresseIpInterdite:
        definir(QStringLiteral("La connexion à la base n'est pas autorisée à partir de ce poste. Son adresse IP "
                               "est interdite."),
                QStringLiteral("Accès à la base interdit !"));
        break;
    case M::MDA_AdresseIpInterditeACeTypeDeClient: {
        QString nom = QString(FClientRelais->CommunicationTcp()->FNomApplication);
        if (IPtr<IInformationApplication> a = Service<IInformationApplication>()) {
            try {
                nom = a->GetNomCourt();
            } catch (const std::exception&) {
                // Without the short name the message names the link's application.
            }
        }
        definir(QStringLiteral("Vous n'êtes pas autorisé à lancer %1 %2 depuis cette machine.")
                    .arg(QStringLiteral("Relais"), nom));
        break;
    }
    case M::MDA_AdresseIpBlacklistee:
        // A TDateTime counts days, so ADate is a duration in days added to the present: 0.25 puts
        // the end of the suspension six hours from now.
        FDateFinBlacklistage = (FMaintenant ? FMaintenant() : QDateTimeVersTDateTime(QDateTime::currentDateTime())) + ADate;
        definir(QStringLiteral("Vous avez dépassé le nombre de mauvaises identifications autorisées.\r\nVotre accès "
                               "à la base est momentanément suspendu.\r\nVeuillez patienter avant de vous "
                               "reconnecter."),
                QStringLiteral("Accès à la base suspendu !"));
        break;
    case M::MDA_DeconnexionParAdministrateurAvantRedemarrage: {
        definir(QStringLiteral(
            "Votre connexion a été interrompue par l'administrateur système avant remise en service."));
        if (IPtr<IInformationsConnexion> c = GetInformationsConnexion()) {
            // The argument is True outside service mode and False in it. The activation flag is
            // then cleared only outside service mode, and only if the publication service reports
            // a stop by the administrator.
            c->OuvrirSession(!FEnModeService);
            if (!FEnModeService)
                if (IPtr<IAdministrationGestionPublication> a = GetAdministrationGestionPublication())
                    if (a->GetArreteParAdministrateur())
                        c->SetActiverServeurApresConnexion(false);
        }
        // The relay's own listener is stopped too, with the same reason passed on in the context.
        if (TKorServeurRelais* ecoute = FClientRelais->Partenaire()) {
            TContexteDesactivation contexte;
            contexte.FMotif = AMotif;
            contexte.FVerifierClients = true;
            ecoute->Desactiver(contexte, true);
        }
        break;
    }
    // Other reasons store no message, though the edit in progress has already been ended.
    default:
        break;
    }
}

void TModuleClientRelais::SurErreurSocket(TCommunicationTcp*, QAbstractSocket*, TypeErreurEvenement AErreurEvenement,
                                          int32_t& ACodeErreur)
{
    const int32_t code = ACodeErreur;
    // The caller's code is set to zero through the reference, so the texts below must use the copy
    // taken just before.
    ACodeErreur = 0;
    if (AErreurEvenement != TypeErreurEvenement::eeSend)
        // Later, from the event loop: the socket is still in its own handler.
        QTimer::singleShot(0, FTimerSurveillance.get(), [this] { Deconnecter(); });
    QString titre, message;
    switch (AErreurEvenement) {
    case TypeErreurEvenement::eeSend:
    case TypeErreurEvenement::eeReceive:
    case TypeErreurEvenement::eeDisconnect:
        titre = QStringLiteral("Connexion interrompue");
        message = SServeurInaccessible.arg(DescriptionCodeErreur(code));
        break;
    case TypeErreurEvenement::eeConnect: {
        bool reconnexion = false;
        // An open session means that this attempt is an automatic reconnection, so the text says
        // the server is not reachable yet instead of asking the user to check the settings.
        if (IPtr<IInformationsConnexion> c = GetInformationsConnexion())
            reconnexion = c->SessionOuverte();
        if (reconnexion) {
            titre = QStringLiteral("Reconnexion automatique au serveur");
            message = QStringLiteral("Le serveur n'est pas encore accessible");
        } else {
            titre = QStringLiteral("Connexion impossible");
            message = QStringLiteral("Le serveur est introuvable (erreur n° %1).\r\nVérifiez :\r\n- les paramètres "
                                     "de connexion\r\n- l'état du serveur\r\n- la configuration du  réseau")
                          .arg(DescriptionCodeErreur(code));
        }
        break;
    }
    case TypeErreurEvenement::eeLookup:
        titre = QStringLiteral("Connexion impossible");
        message =
            QStringLiteral("Adresse de connexion inconnue (erreur n° %1).\r\nVérifiez :\r\n- les paramètres saisis.")
                .arg(DescriptionCodeErreur(code));
        break;
    default:
        titre = QStringLiteral("Erreur réseau");
        message = SServeurInaccessible.arg(DescriptionCodeErreur(code));
        break;
    }
    if (FGestionMessages)
        FGestionMessages->DefinirMessage(TypeGenreMessageReseau::GM_Deconnexion, message, titre);
}

void TModuleClientRelais::Deconnecter()
{
    TContexteDesactivation c;
    // Only TCP is named, so the request does not ask for UDP discovery to stop.
    c.FProtocoles = TypeEnsembleProtocoles{TypeDefinitionProtocole::TCP};
    // A call queued by SurErreurSocket may arrive after the link has already gone down; it then
    // does nothing.
    if (FClientRelais->GetTcpActif())
        FClientRelais->Desactiver(c, true);
}

void TModuleClientRelais::SetSurveillance(int AIntervalleMs, int ANombreMax)
{
    // A negative interval counts as 0, which turns the watch off, and at least one unanswered
    // request is always allowed before the link is declared lost.
    FIntervalleSurveillance = std::max(0, AIntervalleMs);
    FDemandesSansReponse = 0;
    FNombreSansReponseMax = std::max(1, ANombreMax);
    if (FIntervalleSurveillance == 0) {
        FTimerSurveillance->stop();
        return;
    }
    FTimerSurveillance->setInterval(FIntervalleSurveillance);
    // When the link is down the new interval just waits: SurConnexion starts the timer at the next
    // connection.
    if (FClientRelais->GetCommunicationTcpClient()->Connecte())
        FTimerSurveillance->start();
}

// One tick of the watch. With a limit of 3 and a silent server, ticks 1, 2 and 3 send a request
// and bring the count to 3; tick 4 finds the limit reached and cuts the link, four intervals after
// the start.
void TModuleClientRelais::Surveiller()
{
    TCommunicationTcpClient* tcp = FClientRelais->GetCommunicationTcpClient();
    if (FIntervalleSurveillance == 0 || !tcp->Connecte()) {
        FTimerSurveillance->stop();
        return;
    }
    if (FDemandesSansReponse >= FNombreSansReponseMax) {
        // Stopped and reset before the steps below, so a nested event loop cannot bring in a
        // second tick that declares the same loss again.
        FTimerSurveillance->stop();
        FDemandesSansReponse = 0;
        TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("Lien vers le serveur principal perdu : pas de réponse"),
                             1);
        // The message is stored before the link is cut, so it is already there for code that
        // reacts to the disconnection. FSurLienPerdu runs last, when the link has been told to
        // stop.
        if (FGestionMessages)
            FGestionMessages->DefinirMessage(TypeGenreMessageReseau::GM_Deconnexion, SServeurInaccessible.arg(0),
                                             QStringLiteral("Connexion interrompue"));
        Deconnecter();
        if (FSurLienPerdu)
            FSurLienPerdu();
        return;
    }
    // Counted before sending, so a request that raises counts as unanswered as well.
    ++FDemandesSansReponse;
    try {
        tcp->DemanderHost(tcp->DuClient(0));
    } catch (const std::exception&) {
        // A request that cannot leave is followed by the socket's error.
    }
}

int64_t TModuleClientRelais::Maintenant() const
{
    // A monotonic clock in milliseconds: a change of the system date neither delays nor hastens a
    // planned request. A clock installed in FHorloge must use the same unit, since the delays are
    // added to it.
    return FHorloge ? FHorloge() : HorlogeSysteme()->MonotoneMs();
}

void TModuleClientRelais::SetEspacementDemandesBase(int ADelaiRegroupementMs, int AIntervalleMs)
{
    // Negative values count as 0, that is no grouping delay or no minimum spacing. A request
    // already planned keeps the due time it was given.
    FDelaiRegroupement = std::max(0, ADelaiRegroupementMs);
    FIntervalleDemandesBase = std::max(0, AIntervalleMs);
}

void TModuleClientRelais::SurEchecBaseUtilisateurs()
{
    // Counted even when the failure joins a planned request, so this total can exceed that of the
    // requests.
    ++FEchecsBaseUtilisateurs;
    if (FDemandeBasePrevue)
        return; // gathered into the request already planned
    const int64_t maintenant = Maintenant();
    FEcheanceDemandeBase = maintenant + FDelaiRegroupement;
    // The later of two times wins. With a delay of 500, a spacing of 30000 and the last request at
    // 100000, a failure at 110000 gives max(110500, 130000) = 130000, so the timer runs for 20000
    // ms.
    if (FDerniereDemandeBase)
        FEcheanceDemandeBase = std::max(FEcheanceDemandeBase, *FDerniereDemandeBase + FIntervalleDemandesBase);
    FDemandeBasePrevue = true;
    // The timer takes an int, so a longer wait is cut to INT32_MAX and DemanderBaseSiEcheance
    // waits out the rest.
    FTimerDemandeBase->start(int(std::clamp<int64_t>(FEcheanceDemandeBase - maintenant, 0, INT32_MAX)));
}

void TModuleClientRelais::DemanderBaseSiEcheance()
{
    if (!FDemandeBasePrevue)
        return;
    const int64_t maintenant = Maintenant();
    // The timer can fire before the due time, after a wait that was cut short or because its clock
    // differs from Maintenant. It is then started again for what remains.
    if (maintenant < FEcheanceDemandeBase) {
        FTimerDemandeBase->start(int(std::min<int64_t>(FEcheanceDemandeBase - maintenant, INT32_MAX)));
        return;
    }
    // Cleared before the request goes out: a failure reported while it runs then plans a new one
    // instead of being taken as part of this one. The time noted below already spaces that next
    // request.
    FDemandeBasePrevue = false;
    FTimerDemandeBase->stop();
    FDerniereDemandeBase = maintenant;
    ++FDemandesBaseUtilisateurs;
    // Without a handler the attempt is still counted and timed. A handler that raises is traced,
    // and the request is not repeated until another failure or login.
    if (FDemanderBaseUtilisateurs) {
        try {
            FDemanderBaseUtilisateurs();
        } catch (const std::exception& e) {
            TTraceSimple::Tracer(NomTraceReseau, QString::fromUtf8(e.what()), 1);
        }
    }
}

void TModuleClientRelais::AnnulerDemandeBase()
{
    // Only the plan is dropped. FDerniereDemandeBase stays, so the spacing still holds for a
    // failure that comes after a reconnection.
    FDemandeBasePrevue = false;
    FTimerDemandeBase->stop();
}

} // namespace sorv

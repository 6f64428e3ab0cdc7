#include "relay/application/ApplicationRelais.h"

#include "app/frame/CmdLine.h"
#include "app/frame/ImplInformationApplication.h"
#include "app/frame/PaysDistribution.h"
#include "app/journals/JournauxEvenements.h"
#include "app/settings/ObjRegistre.h"
#include "app/settings/PersistanceParametresApplicatif.h"
#include "app/update/MajAuto.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/MessageSimple.h"
#include "core/text/MethodesMathematique.h"
#include "net/link/GestionMessageEvenementsReseaux.h"
#include "net/link/ModuleClientRelais.h"
#include "net/link/OrdresModificationBaseUtilisateurs.h"
#include "net/orders/Interlocuteurs.h"
#include "net/usersbase/BaseDistanteReseau.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"
#include "net/roles/KorRelais.h"
#include "net/roles/ServeurIntf.h"
#include "net/transport/PoolCodec.h"
#include "platform/ServiceSystemd.h"
#include "relay/connection/InformationsConnexion.h"
#include "relay/images/GestionCacheImages.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "relay/listener/StockageParametresConnexionServeur.h"
#include "relay/sequence/PersonnalisationRelais.h"
#include "relay/settings/StockageParametresConnexionClient.h"
#include "relay/users/GestionUtilisateurConnecte.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "store/base/ResultatBase.h"
#include "store/netbase/CommandeModification.h"
#include "store/users/GestionBaseUtilisateurs.h"
#include "store/users/InstanciateursBase.h"
#include "ui/frame/FicheSkinMAJAuto.h"
#include "ui/help/MonsieurFiche.h"
#include "ui/manager/CacheImages.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace sorv {

SORV_DEFINIR_CLASSE(TApplicationRelais, TApplicationCommuneKorvane, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TApplicationRelaisSorv, TApplicationRelais, nullptr, nullptr)

namespace {

template <class I>
IPtr<I> Extension()
{
    return GetExtensionTypee<I>();
}

// Every step of Finaliser runs, whatever the one before raised.
template <class F>
void SansException(F&& AEtape)
{
    try {
        AEtape();
    } catch (...) {
        // The next step runs whatever this one raised.
        SignalerExceptionIgnoree("step of the relay's stop");
    }
}

// What the main server's users-base streams and orders name, declared once
// per process so that they are read by name.
void DeclarerTypesBaseUtilisateurs()
{
    static const bool fait = [] {
        RegisterStoreTypes();
        RegisterNetBaseTypes();
        RegisterOrdresBaseUtilisateursTypes();
        RegisterUsersBaseNetTypes();
        return true;
    }();
    (void)fait;
}

} // namespace

bool EstCommutateurRelais(const QString& AArgument)
{
    return AArgument.startsWith(QLatin1Char('-')) ||
           AArgument.compare(QStringLiteral("/svc"), Qt::CaseInsensitive) == 0;
}

QStringList ArgumentsSimplesRelais(const QStringList& AArguments)
{
    // The program's switches and the frame's one-shot ones that take a value.
    static const QStringList avecValeur = {
        QStringLiteral("-FichierMotDePasse"), QStringLiteral("-Parametres"),   QStringLiteral("-PortRelais"),
        QStringLiteral("-PortUdpRelais"),     QStringLiteral("-Identifiant"),  QStringLiteral("-Titre"),
        QStringLiteral("-Descriptif"),        QStringLiteral("-Groupe"),       QStringLiteral("-NomApplication"),
        QStringLiteral("-Critere")};
    QStringList simples;
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        const QString& a = AArguments[i];
        if (a == QStringLiteral("--"))
            break;
        if (!EstCommutateurRelais(a))
            simples << a;
        else if (avecValeur.contains(a))
            ++i;
    }
    return simples;
}

QString NomServiceRelais(const TypeVersion& AVersion, const QString& ADossierExecutable)
{
    const QString v = TypeVersion::Create(AVersion, 2).EnChaine(QString());
    QString dossier = QDir::cleanPath(ADossierExecutable);
    if (!dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    const uint32_t crc = TMethodesMathematique::Crc32(dossier);
    return QStringLiteral("RelaisSorv%1%2Service").arg(v, QString::number(crc, 16));
}

// ------------------------------------------------------------------ relay layer

TApplicationRelais::TApplicationRelais() = default;
TApplicationRelais::~TApplicationRelais() = default;

void TApplicationRelais::Initialiser()
{
    TApplicationCommuneKorvane::Initialiser();
    if (NiveauInitialisation() != 1)
        return;
    IPtr<IJournauxEvenements> journaux(New<TJournaux>());
    FJetonJournaux = TSingletonDictionnaireExtensions::EnregistrerExtension(IJournauxEvenements::IID, journaux.get());
    IPtr<IPersistanceParametresApplicatif> parametres(
        New<TPersistanceParametresApplicatif>(FichierParametres, New<TRecuperateurConfiguration>()));
    FJetonParametres = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IPersistanceParametresApplicatif::IID, parametres.get());
    FInformationsConnexion = IPtr<TInformationsConnexion>(New<TInformationsConnexion>());
    FJetonInformationsConnexion = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IInformationsConnexion::IID, static_cast<IInformationsConnexion*>(FInformationsConnexion.get()));
    IPtr<IStockageParametresConnexionServeur> stockage(New<TStockageParametresConnexionServeur>(parametres.get()));
    FJetonStockageServeur = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IStockageParametresConnexionServeur::IID, stockage.get());
    IPtr<IMonsieurFiche> fiches(New<TMonsieurFiche>());
    FJetonFiches = TSingletonDictionnaireExtensions::EnregistrerExtension(IMonsieurFiche::IID, fiches.get());
    // The listener receives the clients' base requests by name.
    RecenserCommandeModificationChargementBase();
    // The automatic update's dialog and warning, in the windows only: a
    // service's would wait for no one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !ModeSansAffichage()) {
        InstallerFicheMajAuto();
        FFicheMajAutoInstallee = true;
    }
    CreerModules();
}

TKorServeurRelais* TApplicationRelais::ServeurRelais() const
{
    return FModuleServeurRelais ? &FModuleServeurRelais->ServeurRelais() : nullptr;
}

void TApplicationRelais::CreerModules()
{
    const IPtr<IPersistanceParametresApplicatif> parametres = Extension<IPersistanceParametresApplicatif>();
    // The listener; its stored section overrides the two ports.
    FModuleServeurRelais = IPtr<TModuleServeurRelais>(New<TModuleServeurRelais>(parametres.get()));
    FModuleServeurRelais->SetIdentite(GetCodeProduit(), PortUdpRelais, PortTcpRelais, true);
    // The rest of the program reaches the listener as the process's server.
    FJetonServeur = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IServeur::IID, static_cast<IServeur*>(&FModuleServeurRelais->ServeurRelais()));

    // The network-event messages, shown timed when nobody can close a box.
    IPtr<IGestionMessageEvenementsReseaux> messages(New<TGestionMessageEvenementsReseaux>(
        EstLanceCommeService() || ModeSansAffichage(), nullptr, FInformationsConnexion.get()));
    FJetonMessages = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IGestionMessageEvenementsReseaux::IID, messages.get());

    // The link to the main server.
    FModuleClientRelais = std::make_unique<TModuleClientRelais>(&GestionnaireInvocateurs(), messages.get());
    FModuleClientRelais->FEnModeService = EstLanceCommeService() || ModeSansAffichage();
    FModuleClientRelais->DefinirApplicationEtPorts(GetCodeProduit(), PortUdpServeur, PortTcpServeur);
    FJetonClientDonnees = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IGestionClientDonnees::IID, static_cast<IGestionClientDonnees*>(FModuleClientRelais.get()));
    FClientRelais = FModuleClientRelais->GetClientRelais();

    // The relay keeps its known servers in its own settings only.
    constexpr bool LocauxAutorises = false;
    IPtr<IStockageParametresConnexionClient> stockage(
        New<TStockageParametresConnexionClient>(FClientRelais, parametres.get(), LocauxAutorises, nullptr));
    FJetonStockageClient = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IStockageParametresConnexionClient::IID, stockage.get());

    LierRelais(FModuleServeurRelais->ServeurRelais(), *FClientRelais);

    if (DelaiLoginMs >= 0)
        FModuleServeurRelais->ServeurRelais().GetCommunicationTcpServeur()->FDelaiLogin = DelaiLoginMs;

    // The relay decodes and encodes every order in both directions: that
    // work is spread over a few cores, each connection kept in order.
    const int threads = NombreThreadsCodec < 0 ? TPoolCodec::NombreThreadsConseille() : NombreThreadsCodec;
    if (threads > 0) {
        FPoolCodec = std::make_shared<TPoolCodec>(threads);
        if (AttenteActiveCodecUs >= 0)
            FPoolCodec->DefinirAttenteActive(AttenteActiveCodecUs);
        if (BudgetReceptionCodec >= 0)
            FPoolCodec->DefinirBudgetReception(BudgetReceptionCodec);
        FModuleServeurRelais->ServeurRelais().GetCommunicationTcpServeur()->DefinirCodecParallele(
            FPoolCodec, TailleMinCodecParallele, TailleMinCodecParalleleEnCharge);
        FClientRelais->GetCommunicationTcpClient()->DefinirCodecParallele(FPoolCodec, TailleMinCodecParallele,
                                                                           TailleMinCodecParalleleEnCharge);
    }

    // The listener describes the base the main server publishes.
    GestionnaireInvocateurs().Invocateur<TInfosBasePublieeServeurChangeEvent>()->Ajouter(
        TInfosBasePublieeServeurChangeEvent(FModuleServeurRelais.get(), &TModuleServeurRelais::SurChangementInfosBasePubliee));
}

void TApplicationRelais::CreerAdministrationEcoute()
{
    FAdministrationEcoute = IPtr<TAdminRelaisPublication>(New<TAdminRelaisPublication>());
    FAdministrationEcoute->Serveur = GetServeur();
    FJetonAdministration = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IAdministrationGestionPublication::IID,
        static_cast<IAdministrationGestionPublication*>(FAdministrationEcoute.get()));
}

void TApplicationRelais::ActiverEcoute()
{
    if (!FAdministrationEcoute)
        return;
    try {
        FAdministrationEcoute->Activer();
    } catch (const EExceptionGestionPublication&) {
        if (SurEchecEcoute)
            SurEchecEcoute(FAdministrationEcoute->CauseEchec());
        throw;
    }
    if (TKorServeurRelais* s = ServeurRelais(); SurEcouteActive && s)
        SurEcouteActive(s->GetPortTcpNum(), s->GetUdpActif() ? s->CommunicationUdp()->GetPortNum() : 0);
}

void TApplicationRelais::LancerApplication()
{
    TApplicationCommuneKorvane::LancerApplication();
    if (IPtr<IJournauxEvenements> journaux = Extension<IJournauxEvenements>()) {
        journaux->CreerJournaux();
        journaux->AjouterCategorie(QStringLiteral("Base"), QStringLiteral("Base"), QString(), 2, true, 1, 1);
        journaux->AjouterCategorie(QStringLiteral("Sécurité"), QStringLiteral("Sécurité"), QString(), 9, false, 1,
                                   1);
    }
    if (ExecutableSurDisqueDistant()) {
        AfficherMessageSimple(true, SExecutionDistante, QString(), GMS_Information, BMS_OK);
        throw Exception(SExecutionDistanteInterdite);
    }
    IPtr<IInformationApplication> identite;
    if (TryGetInformationApplication(identite)) {
        InitialiserRegistre(identite->GetVersion());
        // What reads the machine's settings (the update's service, key and
        // signature key among them) finds them through the registry.
        TRegistre* registre = RegistreApplication();
        if (registre && !TSingletonDictionnaireExtensions::GetExtension(ILectureRegistre::IID))
            FJetonRegistre = TSingletonDictionnaireExtensions::EnregistrerExtension(
                ILectureRegistre::IID, static_cast<ILectureRegistre*>(registre));
    }

    // The main server's orders for these idents run here and are answered
    // through the link.
    if (IPtr<IGestionnaireInterlocuteurs> interlocuteurs = GetGestionnaireInterlocuteurs()) {
        for (const int32_t ident : {IdentInterlocuteurBaseUtilisateurs, IdentInterlocuteurServeur}) {
            IPtr<IInterlocuteur> i;
            CreerInterlocuteurServeur(ident, {IPtr<ICommuniquantReseau>(FClientRelais)}, 0, i);
            interlocuteurs->Ajouter({ident}, i.get());
        }
    }
}

void TApplicationRelais::LibererModules()
{
    if (FModuleServeurRelais)
        GestionnaireInvocateurs().Invocateur<TInfosBasePublieeServeurChangeEvent>()->Supprimer(
            TInfosBasePublieeServeurChangeEvent(FModuleServeurRelais.get(),
                                                &TModuleServeurRelais::SurChangementInfosBasePubliee));
    FJetonClientDonnees.Annuler();
    // The listener's section is written back as its module goes.
    FModuleServeurRelais = nullptr;
    FJetonStockageClient.Annuler();
    FClientRelais = nullptr;
    FModuleClientRelais.reset();
    FJetonMessages.Annuler();
    // Whatever the transports left in the pool is dropped with it.
    FPoolCodec.reset();
}

void TApplicationRelais::Finaliser()
{
    if (NiveauInitialisation() == 1) {
        FJetonFiches.Annuler();
        SansException([this] { DetruireFichePrincipale(); });
        FJetonAdministration.Annuler();
        // Whoever still holds the administration must not reach the
        // listener once its module is gone.
        if (FAdministrationEcoute)
            FAdministrationEcoute->Serveur = nullptr;
        FAdministrationEcoute = nullptr;
        FJetonServeur.Annuler();
        SansException([this] { LibererModules(); });
        FJetonInformationsConnexion.Annuler();
        FInformationsConnexion = nullptr;
        FJetonPersonnalisation.Annuler();
        FJetonStockageServeur.Annuler();
        // A save that fails names its file and cause in the journal, still
        // open here, and on the error output.
        if (IPtr<IPersistanceParametresApplicatif> p = Extension<IPersistanceParametresApplicatif>())
            SansException([&p] { p->Sauvegarder(); });
        FJetonParametres.Annuler();
        FJetonRegistre.Annuler();
        if (FFicheMajAutoInstallee)
            RetirerFicheMajAuto();
        FFicheMajAutoInstallee = false;
        FJetonJournaux.Annuler();
    }
    TApplicationCommuneKorvane::Finaliser();
}

// ------------------------------------------------------------------ product layer

TApplicationRelaisSorv::TApplicationRelaisSorv()
{
    IPtr<IInformationApplication> identite(New<TInformationApplicationSorv>(
        QStringLiteral("RELAIS"), uint8_t(2), uint8_t(GC_Relais), ExecutableSurVolumeLocal()));
    if (!TSingletonDictionnaireExtensions::GetExtension(IInformationApplication::IID))
        FJetonIdentite = TSingletonDictionnaireExtensions::EnregistrerExtension(
            IInformationApplication::IID, identite.get());
    PortUdpServeur = QStringLiteral("55200");
    PortTcpServeur = QStringLiteral("49500");
    PortUdpRelais = QStringLiteral("55300");
    PortTcpRelais = QStringLiteral("49600");
}

void TApplicationRelaisSorv::BeforeDestruction()
{
    FJetonIdentite.Annuler();
    TApplicationRelais::BeforeDestruction();
}

void TApplicationRelaisSorv::ConfigurerServiceNT()
{
    IPtr<IInformationApplication> identite;
    if (!TryGetInformationApplication(identite))
        return;
    const TypeVersion version = identite->GetVersion();
    const QString v = TypeVersion::Create(version, 2).EnChaine(QString());
    const QString dossier = QFileInfo(platform::CheminExecutable()).absolutePath();
    const QString nom = NomServiceRelais(version, dossier);
    QString crc = nom.mid(QStringLiteral("RelaisSorv").size() + v.size());
    crc.chop(QStringLiteral("Service").size());
    SetIdentifiantServiceNT(nom);
    SetTitreServiceNT(QStringLiteral("%1 %2 %3").arg(identite->GetNomComplet(), v, crc));
    SetDescriptionServiceNT(Format(SServiceRelais, {GetCodeProduit()}));
    // The service connects where the main window's link does. Its password
    // never goes on the command line: installing the service puts it in the
    // service's credentials file.
    if (TKorClientRelais* lien = ClientRelais();
        lien && FPersonnalisation && FPersonnalisation->Fenetres().FichePrincipaleExiste())
        SetParametresServiceNT({lien->CommunicationTcp()->FAdresseDistant, lien->CommunicationTcp()->FPortDistant});
    SetGroupeServiceNT(GetCodeProduit());
}

void TApplicationRelaisSorv::Initialiser()
{
    TApplicationRelais::Initialiser();
    if (NiveauInitialisation() != 1)
        return;
    // The users base lives in memory and is filled from the main server.
    DeclarerTypesBaseUtilisateurs();
    // Through it the base reaches the main server's users-base services.
    FJetonBaseDistante = EnregistrerBaseDistanteReseau();
    IPtr<IInstanciateurBase> instanciateur(New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2));
    IPtr<IGestionNetBaseUtilisateurs> base(
        New<TGestionBaseUtilisateurs>(instanciateur.get(), QString(), &GestionnaireInvocateurs()));
    FJetonBase = TSingletonDictionnaireExtensions::EnregistrerExtension(
        {IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID}, base.get());
    base->Instancier();
    IPtr<IGestionUtilisateurConnecte> utilisateur(New<TGestionUtilisateurConnecte>(base.get()));
    FJetonUtilisateurConnecte = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IGestionUtilisateurConnecte::IID, utilisateur.get());
    IPtr<IGestionCacheImages> images(New<TGestionCacheImages>());
    FJetonCacheImages = TSingletonDictionnaireExtensions::EnregistrerExtension(IGestionCacheImages::IID, images.get());
    // The administrator lock needs widgets (its menu and password dialog).
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        TKorbsSkinData* skin = nullptr;
        if (IPtr<IGestionSkin> g = GestionSkin())
            SansException([&] { skin = g->GetSkinData(0); });
        IPtr<IPersistanceParametresApplicatif> parametres;
        TryGetExtensionTypee(parametres);
        EnregistrerAuthentificationSorv(New<TAuthentificationSorv>(GestionnaireInvocateurs(), parametres.get(), skin));
    }
    // After each login the whole base is asked for; its answer is merged
    // when it arrives, so the event loop never waits on it.
    ModuleClientRelais()->DefinirDemanderBaseUtilisateurs([] { DemanderBaseUtilisateurs(); });
    FPersonnalisation = IPtr<TPersonnalisationRelaisSorv>(New<TPersonnalisationRelaisSorv>());
    FPersonnalisation->SetGestionClientDonnees(ModuleClientRelais());
    FPersonnalisation->SetMotDePasseService(FMotDePasseService);
    FPersonnalisation->SetActivationEcoute([this] { ActiverEcoute(); });
    FPersonnalisation->SetConfigurationService([this] { ConfigurerServiceNT(); });
    // Older than its main server, the relay updates itself to exactly that
    // version; never without a display (the sequence and the update both
    // refuse), and a success ends it: the installer replaces it.
    FPersonnalisation->DefinirMiseAJour([](const TypeVersion& AVersion) {
        return TMajLogicielSW::MAJAuto(true, true, AVersion,
                                       TypeMajOptionsRecherche{TypeMajOptionRecherche::MajOR_VersionExacte});
    });
    FPersonnalisation->DefinirTerminaison([this] { Terminer(); });
    FPersonnalisation->SetSurConnexion([this] {
        if (TKorClientRelais* lien = ClientRelais(); lien && SurLienConnecte)
            SurLienConnecte(lien->CommunicationTcp()->FAdresseDistant, lien->CommunicationTcp()->FPortDistant);
    });
    FJetonPersonnalisation = TSingletonDictionnaireExtensions::EnregistrerExtension(
        IPersonnalisationRelais::IID, static_cast<IPersonnalisationRelais*>(FPersonnalisation.get()));
}

void TApplicationRelaisSorv::LancerApplication()
{
    TApplicationRelais::LancerApplication();
    // A service starts locked: no one is at its console.
    if (IPtr<IVerrouillageAdministrationAuthentification> verrou = VerrouillageAdministrationAuthentification())
        verrou->SetVerrouille(EstLanceCommeService() || ModeSansAffichage());
    // Headless, the listener's administration comes without the main window.
    CreerAdministrationEcoute();
    CreerFichePrincipale();
    // A start with an address and a port (options aside) connects at the
    // first idle step. The headless runs (the service, a password file) go
    // through the sequence's own steps, which read them.
    const QStringList simples = ArgumentsSimplesRelais(TCmdLine::ArgumentsSysteme().mid(1));
    if (simples.size() == 2 && !EstLanceCommeService() &&
        !TCmdLine::CommutateurPresent(QStringLiteral("FichierMotDePasse")) && InformationsConnexion()) {
        InformationsConnexion()->SetAdresse(simples[0]);
        InformationsConnexion()->SetPort(simples[1]);
        FPersonnalisation->SetEtat(2);
    }
    TPersonnalisationRelaisSorv* p = FPersonnalisation.get();
    OnInactivite = [p](TObject* ASender, bool& ADone) { p->AvancerConnexion(ASender, ADone); };
}

void TApplicationRelaisSorv::Finaliser()
{
    if (NiveauInitialisation() == 1) {
        // Whatever asked for it, this is a stop: the link's end is no loss.
        if (FPersonnalisation)
            FPersonnalisation->SignalerArret();
        // The listener goes first: its clients are told, then the link. The
        // drains of both share the stop's one deadline.
        const TCommunicationTcp::TEcheanceArret echeance;
        if (IPtr<IServeur> ecoute = GetServeur()) {
            TContexteDesactivation c;
            c.FMotif = TypeModeDeconnexionApplicatif::MDA_Aucun;
            c.FVerifierClients = true;
            SansException([&] { ecoute->Desactiver(c, true); });
        }
        if (TKorClientRelais* lien = ClientRelais()) {
            TContexteDesactivation c;
            c.FMotif = TypeModeDeconnexionApplicatif::MDA_Silencieux;
            c.FVerifierClients = true;
            SansException([&] { lien->Desactiver(c, true); });
        }
        if (TModuleClientRelais* module = ModuleClientRelais())
            module->DefinirDemanderBaseUtilisateurs(nullptr);
        if (IPtr<IGestionNetBaseUtilisateurs> base = GetExtensionTypee<IGestionNetBaseUtilisateurs>())
            SansException([&] { base->Liberer(); });
        if (IPtr<IGestionnaireInterlocuteurs> interlocuteurs = GetGestionnaireInterlocuteurs())
            SansException([&] { interlocuteurs->Vider(); });
        OnInactivite = nullptr;
        if (FPersonnalisation) {
            FPersonnalisation->LibererDialogueMotDePasse();
            FPersonnalisation->SetGestionClientDonnees(nullptr);
        }
        SansException([] { RetirerAuthentificationSorv(); });
        FJetonCacheImages.Annuler();
        FJetonUtilisateurConnecte.Annuler();
        FJetonBase.Annuler();
        FJetonBaseDistante.Annuler();
    }
    TApplicationRelais::Finaliser();
    if (NiveauInitialisation() == 0)
        FPersonnalisation = nullptr;
}

} // namespace sorv

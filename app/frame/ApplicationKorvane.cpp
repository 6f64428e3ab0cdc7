/*
 * Runs the application from start to stop, as an ordinary program or as a service. Executer
 * completes construction, makes the Qt application if needed, starts, turns the event loop and
 * finalises, whatever is thrown on the way. FNiveauInitialisation pairs each Initialiser with a
 * Finaliser, and the loop turns until FTermine is set. Terminer posts the event that sets it, so
 * the request can come from another thread. A registered instance is also stopped and freed by
 * FinaliserInstance at process exit. The rest manages the service's settings, installation and
 * removal.
 */
#include "app/frame/ApplicationKorvane.h"

#include "app/debug/Assertions.h"
#include "app/frame/CmdLine.h"
#include "app/frame/FinApplication.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/ServiceKorvane.h"
#include "net/orders/Interlocuteurs.h"
#include "platform/ServiceSystemd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QThread>

namespace sorv {

SORV_DEFINIR_CLASSE(TApplicationKorvane, TObjetInterfacable, nullptr, nullptr)

// Counts the events the main thread delivers, to tell an empty queue from a
// busy one, and carries the quit request across threads.
class TApplicationKorvane::TAssistant : public QObject {
public:
    explicit TAssistant(TApplicationKorvane& AApplication) : FApplication(AApplication) {}
    bool eventFilter(QObject*, QEvent*) override
    {
        // Only counts; answering false lets the event go on to its receiver.
        ++Compte;
        return false;
    }
    // The quit request is a plain event: the main thread reads and frees
    // it. A queued functor would be freed by whichever thread drops it last,
    // the service thread too, through counts no race detector follows.
    static QEvent::Type TypeTerminer()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    bool event(QEvent* AEvenement) override
    {
        if (AEvenement->type() != TypeTerminer())
            return QObject::event(AEvenement);
        FApplication.FTermine = true;
        // The nested loops that wait (a dialog, a box, a download) return
        // too, so that the run unwinds to the main loop, which ends.
        if (FApplication.FFin)
            FApplication.FFin->Signaler();
        return true;
    }
    uint64_t Compte = 0;

private:
    TApplicationKorvane& FApplication;
};

namespace {

QList<std::function<void()>>& EtapesInitialisation()
{
    // Built on first use, so a step can be added during another file's static initialisation,
    // whatever the order.
    static QList<std::function<void()>> etapes;
    return etapes;
}

TApplicationKorvane* gInstance = nullptr;

void FinaliserInstance()
{
    TApplicationKorvane* a = gInstance;
    // Cleared before the teardown: meanwhile Existe answers false and GetInstance raises, and a
    // second call does nothing.
    gInstance = nullptr;
    if (!a)
        return;
    // An exit() during the run (Qt's, when the display goes) leaves it
    // started: it stops in order, as at the end of its run, before it goes.
    if (a->NiveauInitialisation() > 0) {
        // An exception leaving an exit handler would end the process abruptly, so it is recorded
        // and the object is still freed.
        try {
            a->Finaliser();
        } catch (...) {
            SignalerExceptionIgnoree("stop of the application at exit");
        }
    }
    a->Free();
}

} // namespace

TApplicationKorvane::TApplicationKorvane() : TObjetInterfacable(false)
{
    const QString chemin = platform::CheminExecutable();
    FNomExecutable = QFileInfo(chemin).completeBaseName();
    InactiviteActive = true;
    FEstSurDisqueDistant = TKorPartition::EstDisqueDistant(QFileInfo(chemin).absolutePath());
    // The callback holds this; BeforeDestruction must clear it before the object goes.
    Service().SetDemandeQuitter([this] { Terminer(); });
    FSurDemarrage = FGestionnaireInvocateurs.Invocateur<TNotifyEvent>();
    // The end request every nested wait listens to; a second application
    // object alive at the same time leaves the first one's in place.
    FFin = IPtr<TFinApplication>(New<TFinApplication>());
    try {
        FJetonFin = TSingletonDictionnaireExtensions::EnregistrerExtension(IFinApplication::IID,
                                                                           static_cast<IFinApplication*>(FFin.get()));
    } catch (const EDoublonExtension&) {
    }
}

TApplicationKorvane::~TApplicationKorvane() = default;

void TApplicationKorvane::BeforeDestruction()
{
    // The order matters: the service first loses its way back to this object, then the forms and
    // the assistant go while the Qt application they depend on still exists, and that application
    // goes last.
    Service().SetDemandeQuitter({});
    FJetonFin.Annuler();
    delete FProprietaireFiches;
    FProprietaireFiches = nullptr;
    delete FAssistant;
    FAssistant = nullptr;
    FApplicationQt.reset();
}

void TApplicationKorvane::TerminerConstruction()
{
    // SetInstance and Executer both come here; the flag makes ConfigurerServiceNT run once.
    if (FConstructionTerminee)
        return;
    FConstructionTerminee = true;
    ConfigurerServiceNT();
}

void TApplicationKorvane::AjouterEtapeInitialisation(std::function<void()> AEtape)
{
    // Steps run in the order added, when Initialiser does the real start; one added later misses
    // that start.
    EtapesInitialisation().append(std::move(AEtape));
}

QCoreApplication* TApplicationKorvane::CreerApplicationQt(int& AArgc, char** AArgv)
{
    return new QCoreApplication(AArgc, AArgv);
}

void TApplicationKorvane::AssurerApplicationQt()
{
    // An application made elsewhere is used as it is: FApplicationQt stays empty, so this object
    // does not destroy it.
    if (QCoreApplication::instance())
        return;
    // Qt keeps argc and argv for its whole life: they live in this object.
    for (const QString& a : TCmdLine::ArgumentsSysteme())
        FArguments.push_back(a.toLocal8Bit());
    // Qt needs at least one argument, the program name, so one is supplied when the system gives
    // none.
    if (FArguments.empty())
        FArguments.push_back(QByteArray("sorv"));
    // The pointers are taken once FArguments is complete; changing the list afterwards could leave
    // them dangling.
    for (QByteArray& a : FArguments)
        FArgv.push_back(a.data());
    // The closing null ends argv as in main and is not counted in FArgc.
    FArgv.push_back(nullptr);
    FArgc = int(FArguments.size());
    FApplicationQt.reset(CreerApplicationQt(FArgc, FArgv.data()));
}

void TApplicationKorvane::AfficherTexte(const QString&, const QString& ATexte)
{
    AfficherMessageSimple(true, ATexte, QString(), GMS_Information, BMS_OK);
}

bool TApplicationKorvane::TraiterLigneDeCommande()
{
    // False lets Executer go on to the start and the loop; true would mean the command line was
    // all there was to do.
    return false;
}

void TApplicationKorvane::CreerFiche(const std::function<QObject*(QObject*)>& AFabrique, QObject*& AReference)
{
    // The forms' common parent is made on first use; deleting it in Finaliser or BeforeDestruction
    // deletes the forms parented to it.
    if (!FProprietaireFiches)
        FProprietaireFiches = new QObject;
    AReference = AFabrique(FProprietaireFiches);
}

// Asks for the end of the run without waiting for it: FTermine changes when the main thread
// delivers the event. Without a Qt application there is no queue to post to, and the call does
// nothing.
void TApplicationKorvane::Terminer()
{
    if (!QCoreApplication::instance())
        return;
    if (!FAssistant) {
        // A QObject receives posted events in the thread that made it, so the assistant may only
        // be made on the main thread. Another thread's request is dropped until it exists.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        FAssistant = new TAssistant(*this);
    }
    // postEvent may be called from any thread and takes ownership of the event.
    QCoreApplication::postEvent(FAssistant, new QEvent(TAssistant::TypeTerminer()));
}

void TApplicationKorvane::Executer()
{
    try {
        TerminerConstruction();
        AssurerApplicationQt();
        // A one-shot action asked on the command line has been done: no run.
        if (!TraiterLigneDeCommande()) {
            try {
                try {
                    Initialiser();
                    LancerApplication();
                } catch (const EAbort&) {
                    // An EAbort cancels the start without a message and without marking it failed.
                    Terminer();
                } catch (const Exception& e) {
                    // Even after a failed start the loop below is entered: it delivers the quit
                    // event just posted, then ends, and Finaliser undoes what was started.
                    FDemarrageEchoue = true;
                    if (!e.Message().isEmpty())
                        AfficherMessageSimple(true, e.Message(), QString(), GMS_Erreur, BMS_OK, nullptr, false,
                                              true);
                    Terminer();
                }
                // An exit() from the loop (Qt's, when the display goes)
                // finalises before the statics made so far are destroyed.
                TClasseFinalisable::InscrireALaSortie();
                BoucleDeMessages();
            } catch (...) {
                // Initialiser raises the level before anything can fail, so a Finaliser is owed
                // even after a partial start. The normal call stands outside this try, so an
                // exception from it does not run it twice.
                Finaliser();
                throw;
            }
            Finaliser();
        }
    } catch (...) {
        // The run is over either way; what ended it is written down.
        FDemarrageEchoue = true;
        SignalerExceptionIgnoree("run of the application", TNiveauExceptionIgnoree::Critique);
    }
    // A Qt application made here ends with the run: Qt cannot be torn down
    // from the exit handlers.
    if (FApplicationQt) {
        // The assistant is a QObject and goes before the Qt application; the cleared pointers keep
        // BeforeDestruction from freeing them again.
        delete FAssistant;
        FAssistant = nullptr;
        FApplicationQt.reset();
    }
}

// Starts the application at the first level only. After two calls the level is 2: the first
// Finaliser just lowers it to 1 and the second does the real stop.
void TApplicationKorvane::Initialiser()
{
    const int32_t avant = FNiveauInitialisation++;
    if (avant != 0 || !QCoreApplication::instance())
        return;
    // Made before the service starts, so that a quit request from its thread finds an assistant to
    // post to.
    if (!FAssistant)
        FAssistant = new TAssistant(*this);
    InstallerGestionAssertions();
    // The handler already in place is kept and GererInactivite calls it first, so installing ours
    // does not silence it.
    if (OnIdleApplication)
        FAncienOnIdle = OnIdleApplication;
    OnIdleApplication = [this](TObject* ASender, bool& ADone) { GererInactivite(ASender, ADone); };
    // The service starts before the steps, so they run with it already started.
    if (EstLanceCommeService())
        Service().Demarrer();
    for (const auto& etape : EtapesInitialisation())
        etape();
}

void TApplicationKorvane::CreerGestionnaireInterlocuteurs()
{
    // An existing manager is kept, so repeated calls change nothing.
    if (GetGestionnaireInterlocuteurs())
        return;
    RegisterOrdresReseauTypes();
    IPtr<IGestionnaireInterlocuteurs> g(New<TGestionnaireInterlocuteurs>());
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, g.get());
}

void TApplicationKorvane::LibererGestionnaireInterlocuteurs()
{
    // g holds a reference to the end of the block, so the manager is still alive while it is
    // emptied and taken out of the dictionary.
    if (IPtr<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs()) {
        g->Vider();
        TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    }
}

void TApplicationKorvane::Finaliser()
{
    // The count and the service's stop report happen whatever the steps raise.
    struct TFin {
        TApplicationKorvane* A;
        ~TFin()
        {
            // Runs on every way out of Finaliser, exceptions included. A call without a matching
            // Initialiser would bring the level to -1; it is put back to 0 so that the next start
            // still sees a first level.
            if (--A->FNiveauInitialisation <= 0) {
                A->FNiveauInitialisation = 0;
                A->Service().ArreterThreadService();
            }
        }
    } fin{this};
    // Tested before fin lowers the level, so 1 means this is the last Finaliser.
    if (FNiveauInitialisation == 1 && QCoreApplication::instance()) {
        TNotifFermetureApplication fermeture;
        // Those who registered for the closing are told first, while the service and the forms
        // still exist.
        GetInvocateurFermeture()->GetInvocateur(fermeture);
        fermeture();
        if (EstLanceCommeService())
            Service().Arreter();
        // The installed handler captures this and must not outlive the run.
        OnIdleApplication = nullptr;
        delete FProprietaireFiches;
        FProprietaireFiches = nullptr;
        RetirerGestionAssertions();
    }
}

void TApplicationKorvane::TraiterException(TObject*, const std::exception& AException)
{
    const auto* e = dynamic_cast<const Exception*>(&AException);
    // Exceptions of the class library carry a QString; for the others, the bytes of what() are
    // read as UTF-8. An empty message shows nothing.
    const QString message = e ? e->Message() : QString::fromUtf8(AException.what());
    if (!message.isEmpty())
        AfficherMessageSimple(true, message, QString(), GMS_Erreur, BMS_OK);
}

// Turns until FTermine is set. Each turn delivers the waiting events and, if there were none, does
// background work and then sleeps. Exceptions are caught inside the turn, so a failing handler is
// reported and the loop goes on.
void TApplicationKorvane::BoucleDeMessages()
{
    if (!FAssistant)
        FAssistant = new TAssistant(*this);
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    QCoreApplication* application = QCoreApplication::instance();
    if (!dispatcher || !application)
        return;
    // A filter on the application object sees the events of the main thread's objects, which is
    // what makes Compte a measure of the queue.
    application->installEventFilter(FAssistant);
    FEnCours = true;
    struct TFin {
        TApplicationKorvane* A;
        QCoreApplication* Q;
        ~TFin()
        {
            A->FEnCours = false;
            // The assistant may be gone by then, hence the test.
            if (A->FAssistant)
                Q->removeEventFilter(A->FAssistant);
        }
    } fin{this, application};

    bool premier = true;
    while (!FTermine) {
        try {
            const uint64_t avant = FAssistant->Compte;
            // Without WaitForMoreEvents this returns at once. If Compte was 41 before and is still
            // 41 after, nothing was waiting.
            dispatcher->processEvents(QEventLoop::AllEvents);
            if (FAssistant->Compte == avant && !FTermine) {
                // The queue is empty: background work, then the idle event,
                // then wait for the next event.
                TServicesApplication::Invoquer(TypeGenreService::S_Defaut);
                // Starts true, so with no idle handler the loop sleeps. A handler that sets it to
                // false has more to do and gets another turn without waiting.
                bool termine = true;
                if (OnIdleApplication)
                    OnIdleApplication(this, termine);
                // FTermine is read again because the work above may have run a nested loop that
                // delivered the quit event; waiting now could block with no event left to come.
                if (termine && !FTermine)
                    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
            // The start notice goes out once, after the first turn that delivered an event, the
            // sleep above included. premier falls before the call, so a handler that raises is not
            // called again.
            if (premier && FAssistant->Compte != avant) {
                premier = false;
                TNotifyEvent demarrage;
                FSurDemarrage->GetInvocateur(demarrage);
                demarrage(this);
            }
        } catch (const std::exception& e) {
            TraiterException(this, e);
        } catch (...) {
            TraiterException(this, Exception(QStringLiteral("Exception inconnue")));
        }
    }
    // One last round for the default services before they are stopped for good.
    TServicesApplication::Invoquer(TypeGenreService::S_Defaut);
    TServicesApplication::Arreter();
}

void TApplicationKorvane::GererInactivite(TObject* ASender, bool& ADone)
{
    // ADone is left as the caller set it: true from the loop, which then sleeps.
    if (!InactiviteActive)
        return;
    if (FAncienOnIdle)
        FAncienOnIdle(ASender, ADone);
    if (OnInactivite)
        OnInactivite(ASender, ADone);
    // Called on its own line so that the idle services run even when a handler has already set
    // ADone to false.
    const bool resultat = TServicesApplication::Invoquer(TypeGenreService::S_OnIdle);
    // Both must agree: services finished but a handler answering false gives false, and the loop
    // does not sleep.
    ADone = resultat && ADone;
}

// ------------------------------------------------------------------ service

QString TApplicationKorvane::GetIdentifiantServiceNT() const { return Service().Identifiant(); }
// These accessors keep no copy: the service object holds the settings, so a change must come
// before the installation that reads them.
void TApplicationKorvane::SetIdentifiantServiceNT(const QString& A) { Service().SetIdentifiant(A); }
QString TApplicationKorvane::GetTitreServiceNT() const { return Service().Titre(); }
void TApplicationKorvane::SetTitreServiceNT(const QString& A) { Service().SetTitre(A); }
QString TApplicationKorvane::GetDescriptionServiceNT() const { return Service().Description(); }
void TApplicationKorvane::SetDescriptionServiceNT(const QString& A) { Service().SetDescription(A); }
QStringList TApplicationKorvane::GetParametresServiceNT() const { return Service().ParametresLigneDeCommande(); }
void TApplicationKorvane::SetParametresServiceNT(const QStringList& A) { Service().SetParametresLigneDeCommande(A); }
QString TApplicationKorvane::GetGroupeServiceNT() const { return Service().NomGroupe(); }
void TApplicationKorvane::SetGroupeServiceNT(const QString& A) { Service().SetNomGroupe(A); }
void TApplicationKorvane::SetSecretServiceNT(const QByteArray& A) { Service().SetSecret(A); }
bool TApplicationKorvane::EstLanceCommeService() const { return Service().EstLance(); }
bool TApplicationKorvane::ServiceNTEstInstalle() const { return TServiceControlManager::ServiceNTEstInstalle(Service()); }
uint32_t TApplicationKorvane::EtatDuServiceNT() const { return TServiceControlManager::EtatDuServiceNT(Service()); }

namespace {
QString NomCompletApplication()
{
    IPtr<IInformationApplication> info;
    // Empty when no application information is registered; the messages below then show no name.
    return TryGetInformationApplication(info) ? info->GetNomComplet() : QString();
}
} // namespace

void TApplicationKorvane::EtapeInstallation(const QString& ANomApplication)
{
    const bool ok = TServiceControlManager::InstallerServiceNT(Service());
    // The "install" switch silences the outcome, a failure too; otherwise a failure shows
    // SRenouvelerOperation in place of the success text.
    if (!TCmdLine::CommutateurPresent(QStringLiteral("install")))
        AfficherMessageSimple(true, ok ? Format(SInstallationServiceNT, {ANomApplication}) : SRenouvelerOperation,
                              QString(), GMS_Information, BMS_OK);
}

void TApplicationKorvane::EtapeDesinstallation(const QString& ANomApplication)
{
    const bool ok = TServiceControlManager::DesinstallerServiceNT(Service());
    // Here the "uninstall" switch is the one that silences the outcome.
    if (!TCmdLine::CommutateurPresent(QStringLiteral("uninstall")))
        AfficherMessageSimple(true, ok ? Format(SDesinstallationServiceNT, {ANomApplication}) : SRenouvelerOperation,
                              QString(), GMS_Information, BMS_OK);
}

void TApplicationKorvane::InstallerServiceNT()
{
    EtapeInstallation(NomCompletApplication());
}

void TApplicationKorvane::InstallerServiceNT(const QString& ANomApplication)
{
    EtapeInstallation(ANomApplication);
}

void TApplicationKorvane::DesinstallerServiceNT()
{
    EtapeDesinstallation(NomCompletApplication());
}

// Carries out a one-shot service action asked on the command line: 1 installs, 2 uninstalls, 3
// uninstalls the services matching a criterion. Answers false when none is asked, and true
// otherwise, even after a failure, which has then been shown.
bool TApplicationKorvane::TraiterLigneDeCommandeServices()
{
    int action = 0;
    // Tested from 3 down to 1, so with several switches present the removal by criterion wins,
    // then the single removal.
    if (TCmdLine::CommutateurPresent(QStringLiteral("DesinstallerServicesNTKorvane")))
        action = 3;
    else if (TCmdLine::CommutateurPresent(QStringLiteral("DesinstallerServiceNT")))
        action = 2;
    else if (TCmdLine::CommutateurPresent(QStringLiteral("InstallerServiceNT")))
        action = 1;
    if (action == 0)
        return false;
    try {
        // Raises to the catch below. The required values are all checked before any action starts,
        // so a missing one leaves the installed services untouched.
        auto exiger = [](const QString& ACommutateur) {
            throw Exception(Format(SParametreManquant, {ACommutateur}));
        };
        QString valeur;
        // Action 3 finds its services by Critere, so it needs no identifier; a value given anyway
        // is still stored.
        if (TCmdLine::ValeurParam(QStringLiteral("Identifiant"), valeur))
            SetIdentifiantServiceNT(valeur);
        else if (action == 1 || action == 2)
            exiger(QStringLiteral("Identifiant"));
        if (TCmdLine::ValeurParam(QStringLiteral("Titre"), valeur))
            SetTitreServiceNT(valeur);
        else if (action == 1)
            exiger(QStringLiteral("Titre"));
        if (TCmdLine::ValeurParam(QStringLiteral("Descriptif"), valeur))
            SetDescriptionServiceNT(valeur);
        else if (action == 1)
            exiger(QStringLiteral("Descriptif"));
        // Unlike the title or the description, an absent group clears whatever was configured
        // before.
        SetGroupeServiceNT(TCmdLine::ValeurParam(QStringLiteral("Groupe"), valeur) ? valeur : QString());
        QString nomApplication;
        if (!TCmdLine::ValeurParam(QStringLiteral("NomApplication"), nomApplication) && (action == 1 || action == 2))
            exiger(QStringLiteral("NomApplication"));
        QString critere;
        if (!TCmdLine::ValeurParam(QStringLiteral("Critere"), critere) && action == 3)
            exiger(QStringLiteral("Critere"));

        // What remains of the command line goes to the service, one argument
        // each; the one-shot switches stay out of it.
        static const QStringList seuls{QStringLiteral("InstallerServiceNT"), QStringLiteral("DesinstallerServiceNT"),
                                       QStringLiteral("DesinstallerServicesNTKorvane"), QStringLiteral("install"),
                                       QStringLiteral("uninstall")};
        static const QStringList avecValeur{QStringLiteral("Identifiant"),    QStringLiteral("Titre"),
                                            QStringLiteral("Descriptif"),     QStringLiteral("Groupe"),
                                            QStringLiteral("NomApplication"), QStringLiteral("Critere")};
        QStringList parametres;
        const int32_t n = TCmdLine::ParamCount();
        // Index 0 is the program itself, so the walk starts at 1. Given InstallerServiceNT,
        // Identifiant, abc, port, 80 as separate arguments, it keeps port and 80.
        for (int32_t i = 1; i <= n; ++i) {
            auto est = [i](const QStringList& ACommutateurs) {
                for (const QString& c : ACommutateurs)
                    if (TCmdLine::IemeParametreEst(i, c))
                        return true;
                return false;
            };
            if (est(seuls))
                continue;
            if (est(avecValeur)) {
                // Skips the switch's value; the loop's own increment then passes to the next
                // argument.
                ++i;
                continue;
            }
            parametres << TCmdLine::ParamStr(i);
        }
        // Stored before the action, because the installation receives the service object with its
        // parameters.
        SetParametresServiceNT(parametres);

        if (action == 1)
            EtapeInstallation(nomApplication);
        else if (action == 2)
            EtapeDesinstallation(nomApplication);
        else {
            QString message;
            TServiceControlManager::DesinstallerServicesKorvane(critere, message);
            // The call fills message; when it stays empty there is nothing to show.
            if (!message.isEmpty())
                AfficherMessageSimple(true, message, QString(), GMS_Information, BMS_OK);
        }
    } catch (const std::exception& e) {
        const auto* ex = dynamic_cast<const Exception*>(&e);
        AfficherMessageSimple(true, ex ? ex->Message() : QString::fromUtf8(e.what()), QString(), GMS_Erreur, BMS_OK);
    }
    return true;
}

// ------------------------------------------------------------------ current application

void TInstanceApplicationKorvane::SetInstance(TApplicationKorvane* AApplication)
{
    // The first application registered stays; a later one or a null pointer is ignored.
    if (gInstance || !AApplication)
        return;
    // Done before the object is published, so during its configuration GetInstance still raises.
    AApplication->TerminerConstruction();
    gInstance = AApplication;
    // From here on FinaliserInstance frees the object, so the caller must not delete it.
    TClasseFinalisable::Enregistrer(&FinaliserInstance);
}

TApplicationKorvane* TInstanceApplicationKorvane::GetInstance()
{
    // Raises rather than answering null; code that may run before registration or during the exit
    // asks Existe first.
    if (!gInstance)
        throw Exception(SApplicationNonInitialisee);
    return gInstance;
}

bool TInstanceApplicationKorvane::Existe()
{
    return gInstance != nullptr;
}

void DefinirApplicationKorvane(TApplicationKorvane* AApplication)
{
    TInstanceApplicationKorvane::SetInstance(AApplication);
}

TApplicationKorvane* GetApplicationKorvane()
{
    return TInstanceApplicationKorvane::GetInstance();
}

} // namespace sorv

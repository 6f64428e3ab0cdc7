/*
 * Runs the process as a service and manages installed services as platform units. Demarrer starts
 * a thread that registers the service name, reports the running state and then turns each stop
 * signal into a call of the quit callback; ArreterThreadService reports the stopped state and
 * joins that thread. The identity therefore has to be set before Demarrer. Installation reads the
 * same identity from the controller and undoes its steps when one fails. Search and bulk removal
 * work on a fresh list of units, filtered by the display name prefix.
 */
#include "app/frame/ServiceNTKorvane.h"

#include "app/frame/CmdLine.h"
#include "platform/FichiersReguliers.h"
#include "platform/Partition.h"
#include "platform/ServiceSystemd.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TServiceNTKorvane, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TListeServices, TObject, nullptr, nullptr)

namespace {

// Own-process and shared-process, as the status reports it.
constexpr uint32_t TypeServiceRapporte = 0x30;

// Accepts "-svc" and "/SVC" alike; the length test rejects "--svc" and "-svcx", and also keeps the
// two index reads in range.
bool EstCommutateurSvc(const QString& AArgument)
{
    return AArgument.size() == 4 && (AArgument[0] == QLatin1Char('-') || AArgument[0] == QLatin1Char('/')) &&
           QStringView(AArgument).mid(1).compare(QStringLiteral("svc"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ------------------------------------------------------------------ controller

TServiceNTKorvane::TServiceNTKorvane(const QStringList& AArguments)
{
    // Starts at 1 because item 0 is the program's path; the switch may stand anywhere after it.
    for (qsizetype i = 1; i < AArguments.size(); ++i)
        if (EstCommutateurSvc(AArguments[i]))
            FEstLance = true;
}

TServiceNTKorvane::~TServiceNTKorvane()
{
    // Destroying a joinable std::thread terminates the process, so a thread still waiting for a
    // signal is woken and joined first.
    if (FStartThread.joinable()) {
        platform::TSignalArret::Reveiller();
        FStartThread.join();
        platform::TSignalArret::Desinstaller();
    }
}

namespace {
// -1 leaves the answer to the command line switch, 0 forces no and 1 forces yes.
std::atomic<int> gModeSansAffichage{-1};
} // namespace

bool ModeSansAffichage()
{
    const int force = gModeSansAffichage.load();
    return force >= 0 ? force != 0 : TServiceNTKorvane::Instance().EstLance();
}

void ForcerModeSansAffichage(int AMode)
{
    // Any negative mode becomes -1 and any other nonzero one becomes 1, so -5 restores the
    // automatic answer and 7 forces yes.
    gModeSansAffichage = AMode < 0 ? -1 : (AMode != 0);
}

TServiceNTKorvane& TServiceNTKorvane::Instance()
{
    // Lives until the process ends: the dispatcher thread and late
    // finalisers may still reach it.
    static TServiceNTKorvane* instance = new TServiceNTKorvane(TCmdLine::ArgumentsSysteme());
    return *instance;
}

QString TServiceNTKorvane::Identifiant() const
{
    std::lock_guard verrou(FVerrou);
    return FIdentifiant;
}

void TServiceNTKorvane::SetIdentifiant(const QString& A)
{
    std::lock_guard verrou(FVerrou);
    FIdentifiant = A;
}

TServiceStatus TServiceNTKorvane::Statut() const
{
    std::lock_guard verrou(FVerrou);
    TServiceStatus s = FServiceStatus;
    // The live state is kept in the atomic FEtat, not in the record, so the copy gets it here.
    s.dwCurrentState = FEtat;
    return s;
}

// Sends the current state to the name Main registered. Callers must have released FVerrou, which
// is not recursive; before registration, or when the registered name is empty, nothing is
// reported.
void TServiceNTKorvane::Reporter()
{
    // A copy, so the file is written without the lock held.
    std::unique_lock verrou(FVerrou);
    if (!FHServiceStatus)
        return;
    const QString nom = FNomEnregistre;
    verrou.unlock();
    platform::ReporterEtatService(nom, FEtat);
}

// Returns at once, whatever the outcome, which callers read from ResultatDemarrage. A second call
// while the thread is still joinable changes nothing.
void TServiceNTKorvane::Demarrer()
{
    if (FStartThread.joinable())
        return;
    FResultatDemarrage = 0;
    if (!platform::LanceParLeGestionnaireDeServices()) {
        // Started with the switch by someone else: runs as a plain program.
        FResultatDemarrage = ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
        return;
    }
    if (!platform::TSignalArret::Installer()) {
        // errno has to be read right after the failed call, before another library call can
        // overwrite it.
        FResultatDemarrage = uint32_t(errno);
        return;
    }
    // The thread reports the running state before its first wait. The loop ends when Attendre
    // returns false, which is what lets ArreterThreadService and the destructor join after
    // Reveiller.
    FStartThread = std::thread([this] {
        Main();
        while (platform::TSignalArret::Attendre())
            CtrlHandler(SERVICE_CONTROL_STOP);
    });
}

void TServiceNTKorvane::Main()
{
    {
        std::lock_guard verrou(FVerrou);
        FServiceStatus = TServiceStatus{};
        FServiceStatus.dwServiceType = TypeServiceRapporte;
        FServiceStatus.dwControlsAccepted = SERVICE_ACCEPT_STOP;
        FEtat = platform::SERVICE_START_PENDING;
        // The registration: a later change of name does not move the service.
        FNomEnregistre = FIdentifiant;
        // Stands for a valid registration handle: with an empty name it stays false and Reporter
        // sends nothing.
        FHServiceStatus = !FNomEnregistre.isEmpty();
        FEtat = platform::SERVICE_RUNNING;
        FServiceStatus.dwCheckPoint = 0;
        FServiceStatus.dwWaitHint = 0;
    }
    Reporter();
}

// Runs on the service thread for a signal, or on the caller's thread through Arreter. It only
// announces the stop and asks for it; the stopped state comes later, from ArreterThreadService.
void TServiceNTKorvane::CtrlHandler(uint32_t ACodeControle)
{
    if (ACodeControle != SERVICE_CONTROL_STOP)
        return;
    {
        std::lock_guard verrou(FVerrou);
        FEtat = platform::SERVICE_STOP_PENDING;
        FServiceStatus.dwWin32ExitCode = 0;
        FServiceStatus.dwCheckPoint = 0;
        FServiceStatus.dwWaitHint = 0;
    }
    Reporter();
    // Set before the callback, so code that the quit request triggers already sees the stop in
    // progress.
    FArretEnCours = true;
    if (FDemandeQuitter)
        FDemandeQuitter();
}

void TServiceNTKorvane::Arreter()
{
    // Once a stop has been requested, a further call neither reports again nor repeats the quit
    // request.
    if (!FArretEnCours)
        CtrlHandler(SERVICE_CONTROL_STOP);
}

// Last step of a service run. The stopped state is reported first, then the waiting thread is
// woken and joined, and only then is the signal handling it relies on removed. Without a running
// thread it does nothing.
void TServiceNTKorvane::ArreterThreadService()
{
    if (!FStartThread.joinable())
        return;
    FEtat = platform::SERVICE_STOPPED;
    Reporter();
    platform::TSignalArret::Reveiller();
    FStartThread.join();
    platform::TSignalArret::Desinstaller();
}

// ------------------------------------------------------------------ enumeration

bool TListeServices::Charger()
{
    FServices.clear();
    for (const QString& nom : platform::ListerUnites()) {
        platform::TUniteLue u = platform::LireUnite(nom);
        // A unit can disappear between the listing and this read; such a name is left out.
        if (u.Existe)
            FServices.append({nom, u.NomAffiche, platform::EtatUnite(nom)});
    }
    return true;
}

// With three services, indices 1 to 3 reach items 0 to 2, while 0 and 4 give nullptr. The pointer
// refers into the list, so the next Charger invalidates it.
const TServiceEnumere* TListeServices::GetService(int32_t AIndice) const
{
    if (AIndice < 1 || AIndice > FServices.size())
        return nullptr;
    return &FServices[AIndice - 1];
}

// ------------------------------------------------------------------ control manager

namespace {

// Holds the replaceable pause. The default one spins a local event loop, so the calling thread
// keeps handling its events while it waits.
std::function<void(uint32_t)>& Attente()
{
    static std::function<void(uint32_t)> attente = [](uint32_t AMs) {
        QEventLoop boucle;
        QTimer::singleShot(int(AMs), &boucle, &QEventLoop::quit);
        boucle.exec();
    };
    return attente;
}

// Indexed by the service state, so the order is fixed: 0 is not installed, 1 stopped, 4 running, 7
// paused. Each text takes the display name for its %s.
const char* const TextesEtats[] = {
    "Le service %s a été supprimé, il n'est plus enregistré comme service Windows.",
    ("Le service %s est arrêté, vous devez fermer le gestionnaire des services Windows et recommencer l'opération "
     "ou redémarrer Windows."),
    "Le service %s est en cours de démarrage ...",
    "Le service %s est en cours d'arrêt ...",
    "Le service %s est lancé ...",
    "Le service %s est en cours de redémarrage ...",
    "Le service %s va être suspendu ...",
    "Le service %s est suspendu ...",
};

} // namespace

namespace {

// What an installation undoes when it fails: the credential it created goes
// (that file only), and one it set aside comes back under its name.
class TInstallationDefaite {
public:
    ~TInstallationDefaite()
    {
        if (FValidee)
            return;
        // The credential is removed only if its inode and device still match the file created
        // here; another file that has since taken the name stays. Removal comes first because the
        // rename that follows does not replace an existing entry.
        struct stat s {};
        if (FCree && ::lstat(QFile::encodeName(FSecret).constData(), &s) == 0 && s.st_ino == FInode.st_ino &&
            s.st_dev == FInode.st_dev)
            QFile::remove(FSecret);
        if (!FDeCote.isEmpty())
            platform::RenommerSansRemplacer(FDeCote, FSecret);
    }
    // Must come before the credential is written, as it also records the path the destructor works
    // on. When lstat finds no entry there is nothing to move, and that counts as success.
    bool MettreSecretDeCote(const QString& ASecret, QString* ACause)
    {
        FSecret = ASecret;
        struct stat s {};
        if (::lstat(QFile::encodeName(ASecret).constData(), &s) != 0)
            return true;
        FDeCote = platform::MettreDeCote(ASecret, ASecret + QStringLiteral(".avant-installation"));
        if (!FDeCote.isEmpty())
            return true;
        if (ACause)
            *ACause = QStringLiteral("Impossible de mettre de côté le fichier %1 : %2")
                          .arg(ASecret, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // To be called only after a successful write: it records the new file's identity, without
    // which the destructor removes nothing.
    void SecretCree()
    {
        FCree = ::lstat(QFile::encodeName(FSecret).constData(), &FInode) == 0;
    }
    // Installed: what was set aside goes.
    void Valider()
    {
        FValidee = true;
        if (!FDeCote.isEmpty())
            QFile::remove(FDeCote);
    }

private:
    QString FSecret;
    // Empty when no earlier credential was moved away.
    QString FDeCote;
    bool FCree = false;
    struct stat FInode {};
    bool FValidee = false;
};

} // namespace

void TServiceControlManager::SetAttente(std::function<void(uint32_t)> AAttente)
{
    // The function must be callable, since DesinstallerServicesKorvane invokes it without a test.
    Attente() = std::move(AAttente);
}

bool TServiceControlManager::InstallerServiceNT(const TServiceNTKorvane& AService, QString* ACause)
{
    if (AService.EstLance()) {
        if (ACause)
            *ACause = QStringLiteral("le service ne s'installe pas lui-même");
        return false;
    }
    platform::TDescriptionUnite u;
    u.Nom = AService.Identifiant();
    u.NomAffiche = AService.NomAffiche();
    u.Description = AService.Description();
    u.Executable = platform::CheminExecutable();
    u.Arguments = AService.ParametresLigneDeCommande();
    // The switch makes the installed program recognise service mode: its controller's constructor
    // finds it and sets FEstLance.
    u.Arguments << QStringLiteral("-svc");
    u.Groupe = AService.NomGroupe();
    u.ActionsEchec.PeriodeRaz = 1800;
    u.ActionsEchec.DelaisRedemarrage = {60000, 60000, 900000};
    // A service of that name is installed already: its unit and its
    // credential stay as they are, nothing is written.
    if (!platform::UniteCreable(u, ACause))
        return false;
    // Nothing is written over anything: the unit and the credential are
    // created only where no entry of their name exists, even one that
    // appears now. A credential found without its unit (a service removed
    // by hand) is set aside until the installation succeeds, and put back
    // whole when it fails.
    TInstallationDefaite defaire;
    // Without a secret, FichierSecret stays unset and a credential file already there is not
    // touched.
    if (!AService.Secret().isEmpty()) {
        u.FichierSecret = platform::CheminSecretService(u.Nom);
        if (!defaire.MettreSecretDeCote(u.FichierSecret, ACause) ||
            !platform::EcrireFichierSecret(u.FichierSecret, AService.Secret(), ACause))
            return false;
        defaire.SecretCree();
    }
    if (!platform::CreerUnite(u, ACause))
        return false;
    if (!u.Groupe.isEmpty()) {
        // An unreadable group list is left alone; one that cannot be written
        // undoes the installation, which then stays whole or absent.
        QStringList groupes;
        // The name is compared without regard to case, so a group already listed as "KORVANE" is
        // not added again as "Korvane".
        if (platform::LireOrdreGroupes(groupes) && !groupes.contains(u.Groupe, Qt::CaseInsensitive)) {
            groupes << u.Groupe;
            if (!platform::EcrireOrdreGroupes(groupes, ACause)) {
                // The unit is removed here because the undo object handles only the credential,
                // which its destructor restores on return.
                platform::SupprimerUnite(u.Nom, false);
                return false;
            }
        }
    }
    // Has to stay the last step: from here on the destructor undoes nothing and the old credential
    // is gone.
    defaire.Valider();
    return true;
}

bool TServiceControlManager::DesinstallerServiceNT(const TServiceNTKorvane& AService)
{
    return DesinstallerServiceNT(AService.Identifiant());
}

bool TServiceControlManager::DesinstallerServiceNT(const QString& ANomService)
{
    return platform::SupprimerUnite(ANomService);
}

uint32_t TServiceControlManager::EtatDuServiceNT(const TServiceNTKorvane& AService)
{
    return EtatDuServiceNT(AService.Identifiant());
}

uint32_t TServiceControlManager::EtatDuServiceNT(const QString& ANomService)
{
    return platform::EtatUnite(ANomService);
}

bool TServiceControlManager::ServiceNTEstInstalle(const TServiceNTKorvane& AService)
{
    return EtatDuServiceNT(AService) != 0;
}

bool TServiceControlManager::ServiceNTEstInstalle(const QString& ANomService)
{
    return EtatDuServiceNT(ANomService) != 0;
}

bool TServiceControlManager::StopperServiceNT(const QString& ANomService)
{
    return platform::ArreterUnite(ANomService);
}

// Appends to both lists without clearing them, always in pairs, so equal indices describe the same
// service. An empty criterion filters nothing; the title test is case-sensitive, the executable
// test is not.
bool TServiceControlManager::ChercherServicesKorvane(QStringList& AIdentsSvc, QStringList& ATitresSvc,
                                                     const QString& ACritereTitre, const QString& AFichierExe)
{
    TListeServices liste;
    liste.Charger();
    bool trouve = false;
    for (int32_t i = 1; i <= liste.NombreServices(); ++i) {
        const TServiceEnumere* s = liste.GetService(i);
        if (!s->NomAffiche.startsWith(SPrefixeServiceKorvane))
            continue;
        if (!ACritereTitre.isEmpty() && !s->NomAffiche.contains(ACritereTitre))
            continue;
        if (!AFichierExe.isEmpty()) {
            const QString ligne = platform::LireUnite(s->Nom).LigneCommande.toLower();
            const QString exe = AFichierExe.toLower();
            // The command line may quote its program, so for "/opt/Relais" both /opt/relais -svc
            // and "/opt/relais" -svc match.
            if (!ligne.startsWith(exe) && !ligne.startsWith(QLatin1Char('"') + exe))
                continue;
        }
        AIdentsSvc << s->Nom;
        ATitresSvc << s->NomAffiche;
        trouve = true;
    }
    return trouve;
}

bool TServiceControlManager::IlExisteUnServiceKorvane()
{
    TListeServices liste;
    liste.Charger();
    for (int32_t i = 1; i <= liste.NombreServices(); ++i)
        if (liste.GetService(i)->NomAffiche.startsWith(SPrefixeServiceKorvane))
            return true;
    return false;
}

bool TServiceControlManager::IlExisteUnServiceKorvane(const QString& ACritereTitre, const QString& AFichierExe)
{
    QStringList idents, titres;
    return ChercherServicesKorvane(idents, titres, ACritereTitre, AFichierExe);
}

void TServiceControlManager::DesinstallerServicesKorvane(const QString& ACritereTitre, QString& AMessage)
{
    AMessage.clear();
    QStringList idents, titres;
    ChercherServicesKorvane(idents, titres, ACritereTitre, QString());
    for (qsizetype i = 0; i < idents.size(); ++i) {
        DesinstallerServiceNT(idents[i]);
        // Leaves the removal time to take effect before the state is read for the message.
        Attente()(1000);
        const uint32_t etat = EtatDuServiceNT(idents[i]);
        // The text table ends at the paused state, 7; a higher value would index past it, so that
        // service gets no line.
        if (etat > platform::SERVICE_PAUSED)
            continue;
        if (!AMessage.isEmpty())
            AMessage += QStringLiteral("\r\n");
        AMessage += Format(QString::fromUtf8(TextesEtats[etat]), {titres[i]});
    }
}

// ------------------------------------------------------------------ partitions

uint32_t TKorPartition::GetVolumeInformation(const QString& APartionName)
{
    return APartionName.isEmpty() ? 0 : platform::NumeroVolume(APartionName);
}

bool TKorPartition::EstDisqueDistant(const QString& APartionName)
{
    return !APartionName.isEmpty() && platform::EstSystemeFichiersDistant(APartionName);
}

} // namespace sorv

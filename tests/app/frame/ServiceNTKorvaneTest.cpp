/*
 * Checks the service side of the program: the controller that reports its state and takes stop
 * requests, the thread that turns SIGTERM into such a request, and the installation that writes a
 * unit, a credential and a group list. Each fixture owns a DossiersServices whose folders receive
 * these files, and the tests read them back to judge the result. The thread tests set
 * INVOCATION_ID before starting the service and raise signals only once it reports that it runs.
 * The installation tests make one step fail at a time and compare the folders before and after.
 */
#include "app/frame/ServiceNTKorvane.h"
#include "platform/DossiersConnus.h"
#include "platform/FichiersReguliers.h"
#include "platform/ServiceSystemd.h"

#include "tests/app/DossiersServices.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/SyncDossierEnEchec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sorv;
using namespace std::chrono_literals;
using sorv::test::DossiersServices;

namespace {

// A file that cannot be opened and an empty one both give "", so the tests that care about
// existence ask QFileInfo or list the folder.
QString LireFichier(const QString& AChemin)
{
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ------------------------------------------------------------------ controller

struct CasSvc {
    QStringList Arguments;
    bool Lance;
};

class ServiceModeSvc : public ::testing::TestWithParam<CasSvc> {};

TEST_P(ServiceModeSvc, CommutateurSvcSansCasse)
{
    TServiceNTKorvane s(QStringList{"relais"} + GetParam().Arguments);
    EXPECT_EQ(s.EstLance(), GetParam().Lance);
}

// The switch needs a single "-" or "/" and the whole word, in any case. It also counts after "--",
// where TCmdLine sees only debug arguments.
INSTANTIATE_TEST_SUITE_P(Table, ServiceModeSvc,
                         ::testing::Values(CasSvc{{"-svc"}, true}, CasSvc{{"/SVC"}, true}, CasSvc{{"-Svc"}, true},
                                           CasSvc{{"a", "b", "-svc"}, true}, CasSvc{{"--", "-svc"}, true},
                                           CasSvc{{"svc"}, false}, CasSvc{{"--svc"}, false},
                                           CasSvc{{"-svcx"}, false}, CasSvc{{}, false}));

class ServiceControleur : public ::testing::Test {
protected:
    DossiersServices dossiers;
};

TEST_F(ServiceControleur, SeulArretEstAccepte)
{
    TServiceNTKorvane s({"relais", "-svc"});
    s.SetIdentifiant("SorvUnitaire");
    int quitter = 0;
    s.SetDemandeQuitter([&] { ++quitter; });
    // Called directly on the test's thread: no service thread runs here, so each CtrlHandler call
    // below has taken full effect when it returns.
    s.Main();
    EXPECT_EQ(s.Statut().dwServiceType, 0x30u);
    EXPECT_EQ(s.Statut().dwControlsAccepted, SERVICE_ACCEPT_STOP);
    EXPECT_EQ(s.EtatCourant(), platform::SERVICE_RUNNING);

    // Codes other than the stop leave the state at running and do not call the quit callback.
    for (uint32_t code : {2u, 3u, 4u, 5u, 0x0Fu}) {
        s.CtrlHandler(code);
        EXPECT_EQ(s.EtatCourant(), platform::SERVICE_RUNNING) << code;
    }
    EXPECT_EQ(quitter, 0);
    EXPECT_FALSE(s.ArretEnCours());

    // The handler announces the pending stop and calls the callback once, before it returns; the
    // state is not yet "stopped", since the program still has to end.
    s.CtrlHandler(SERVICE_CONTROL_STOP);
    EXPECT_EQ(s.EtatCourant(), platform::SERVICE_STOP_PENDING);
    EXPECT_TRUE(s.ArretEnCours());
    EXPECT_EQ(quitter, 1);
    // The program's own stop does not ask twice.
    s.Arreter();
    EXPECT_EQ(quitter, 1);
    // The stand-in keeps the reported state for the readers.
    EXPECT_EQ(LireFichier(dossiers.Etats() + "/SorvUnitaire.state").section(' ', 0, 0), "3");
}

TEST_F(ServiceControleur, HorsDuGestionnaireLeProgrammeTourneCommeUnProgrammeOrdinaire)
{
    const QByteArray invocation = qgetenv("INVOCATION_ID");
    // Without this variable the process does not count as started by the service manager. The
    // value is kept above because the suite itself may run under one.
    qunsetenv("INVOCATION_ID");
    TServiceNTKorvane s({"relais", "-svc"});
    s.SetIdentifiant("SorvUnitaire");
    s.Demarrer();
    EXPECT_FALSE(s.ThreadDemarre());
    // The refusal is reported as a result, not thrown, so the program can go on as an ordinary
    // one.
    EXPECT_EQ(s.ResultatDemarrage(), ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    s.Arreter();  // nothing to report to
    // No thread was started, so there is none to join and the call just returns.
    s.ArreterThreadService();
    EXPECT_FALSE(QFileInfo::exists(dossiers.Etats() + "/SorvUnitaire.state"));
    if (!invocation.isEmpty())
        qputenv("INVOCATION_ID", invocation);
}

// ------------------------------------------------------------------ the service's thread

// Polls ACondition, for at most AMax.
bool AttendreQue(const std::function<bool()>& ACondition, std::chrono::milliseconds AMax = 20s)
{
    // The steady clock does not jump when the system's time is changed, so the limit holds.
    const auto fin = std::chrono::steady_clock::now() + AMax;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > fin)
            return false;
        // A plain sleep is enough here, unlike in a test that waits on a QProcess: the conditions
        // are made true by the service's thread, not by this thread's event loop.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What a pipe holds here before its writer has to wait.
int CapaciteTube()
{
    // Asks a fresh pipe for its size, because the system's setting decides it. When the question
    // fails, 65536 bytes, the usual size on Linux, is assumed.
    int tube[2];
    if (::pipe(tube) != 0)
        return 65536;
    const int capacite = ::fcntl(tube[1], F_GETPIPE_SZ);
    ::close(tube[0]);
    ::close(tube[1]);
    return capacite > 0 ? capacite : 65536;
}

// The process as the service manager starts it; SIGTERM then reaches the
// service's thread. The environment is given back as it was.
class ThreadDuService : public ServiceControleur {
protected:
    ThreadDuService()
        : FInvocation(qgetenv("INVOCATION_ID")), FInvocationDefinie(qEnvironmentVariableIsSet("INVOCATION_ID"))
    {
        // Has to be in place before Demarrer, which otherwise refuses to start the thread. The
        // previous value was read by the initializers above.
        qputenv("INVOCATION_ID", "essai");
        service.SetIdentifiant("SorvUnitaire");
    }
    ~ThreadDuService() override
    {
        // Restores the difference between an unset variable and an empty one.
        if (FInvocationDefinie)
            qputenv("INVOCATION_ID", FInvocation);
        else
            qunsetenv("INVOCATION_ID");
    }
    // Starts the thread; back once it reports the service running.
    void Demarrer()
    {
        service.Demarrer();
        ASSERT_TRUE(service.ThreadDemarre());
        // A test may raise SIGTERM only after this wait: until the service has taken the signal
        // over, its default action would end the whole test process. A failed ASSERT leaves only
        // this function, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(AttendreQue([this] { return service.EtatCourant() == platform::SERVICE_RUNNING; }));
    }
    // The state files written, and the state each holds.
    std::string EtatsRapportes() const
    {
        QStringList etats;
        // Every file in the folder is listed, so a state written under another name would show up
        // in the result as a second entry.
        for (const QString& f : QDir(dossiers.Etats()).entryList(QDir::Files))
            etats << f + "=" + LireFichier(dossiers.Etats() + "/" + f).section(' ', 0, 0);
        return etats.join(' ').toStdString();
    }

    // Before the service: its thread may still use them while it ends.
    std::atomic<int> demandes{0};
    // A gate for the quit callback: the service's thread waits on the future until the test sets
    // the promise. The promise has to be declared first, since the future is taken from it.
    std::promise<void> porte;
    std::future<void> porteOuverte = porte.get_future();
    TServiceNTKorvane service{QStringList{"relais", "-svc"}};

private:
    QByteArray FInvocation;
    bool FInvocationDefinie;
};

// The main thread names the service again at each connection while the
// service's thread reports: the states stay with the name registered when
// the service started.
TEST_F(ThreadDuService, LesEtatsRestentAuNomEnregistreQuandLeNomChange)
{
    service.SetDemandeQuitter([this] { ++demandes; });
    ASSERT_NO_FATAL_FAILURE(Demarrer());

    QString dernier;
    int noms = 0;
    // Each turn raises one signal and keeps renaming the service until the callback has counted
    // it, so that renames overlap with the thread's reports. Waiting for each count before the
    // next signal keeps the requests from merging: 20 signals give exactly 20 requests.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(::raise(SIGTERM), 0);
        const auto fin = std::chrono::steady_clock::now() + 20s;
        while (demandes < i && std::chrono::steady_clock::now() < fin)
            service.SetIdentifiant(dernier = QStringLiteral("SorvAutre%1").arg(++noms));
        ASSERT_EQ(demandes, i);
    }
    // Joins the thread first, so the final state is written before the files are read.
    service.ArreterThreadService();
    EXPECT_FALSE(service.ThreadDemarre());
    EXPECT_EQ(service.Identifiant().toStdString(), dernier.toStdString());
    // One file only, under the first name, holding 1, the stopped state; none of the SorvAutre
    // names has left a file.
    EXPECT_EQ(EtatsRapportes(), "SorvUnitaire.state=1");
}

// The signals that come while the thread handles one are one more request.
TEST_F(ThreadDuService, UneRafaleDeSignauxEstUneSeuleDemande)
{
    // The first call holds the service's thread at the gate, the later ones pass through. The 20 s
    // limit lets the thread go on even if the test fails before it opens the gate.
    service.SetDemandeQuitter([this] {
        if (demandes++ == 0)
            porteOuverte.wait_for(20s);
    });
    ASSERT_NO_FATAL_FAILURE(Demarrer());
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(AttendreQue([this] { return demandes == 1; }));
    // The thread is still inside the first callback, so these five wait together. Once the gate
    // opens they raise the count from 1 to 2, not to 6.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(::raise(SIGTERM), 0);
    porte.set_value();
    ASSERT_TRUE(AttendreQue([this] { return demandes == 2; }));
    // The final count is read after the join, when no late request can still change it.
    service.ArreterThreadService();
    EXPECT_EQ(demandes, 2);
}

// A burst of signals fills the pipe while the thread handles the first one;
// the stop still reaches the thread, and the join returns.
TEST_F(ThreadDuService, UnTubePleinNePerdPasLeReveilDeLArret)
{
    // Keeps the thread away from its pipe during the first request, so that the signals below pile
    // up in it; later requests return at once.
    service.SetDemandeQuitter([this] {
        if (demandes++ > 0)
            return;
        // Held until the stop is asked for, and a little more, so that its
        // wake-up meets the full pipe.
        AttendreQue([this] { return service.EtatCourant() == platform::SERVICE_STOPPED; });
        std::this_thread::sleep_for(100ms);
    });
    ASSERT_NO_FATAL_FAILURE(Demarrer());
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(AttendreQue([this] { return demandes == 1; }));
    // Each signal writes one byte, so this is more than the pipe can hold: with 65536 bytes of
    // room, 66560 signals are raised, and the last ones find it full.
    const int signaux = CapaciteTube() + 1024;
    for (int i = 0; i < signaux; ++i)
        ASSERT_EQ(::raise(SIGTERM), 0);

    std::promise<void> fin;
    std::future<void> arrete = fin.get_future();
    // The stop runs on a thread of its own because it joins the service's thread: if the wake-up
    // were lost, a direct call would block the test forever, whereas here the wait has a limit.
    std::thread arret([&] {
        service.ArreterThreadService();
        fin.set_value();
    });
    const bool aTemps = arrete.wait_for(20s) == std::future_status::ready;
    EXPECT_TRUE(aTemps) << "the stop's wake-up was lost";
    if (!aTemps) {
        // By now the thread has made room in the pipe: a second wake-up gets
        // through, and the suite can end.
        platform::TSignalArret::Reveiller();
        // If even the second wake-up fails, arret can be neither joined nor destroyed while it
        // runs, so the process says why and aborts instead of hanging.
        if (arrete.wait_for(120s) != std::future_status::ready) {
            std::fputs("the service's thread never ended\n", stderr);
            std::abort();
        }
    }
    arret.join();
    EXPECT_FALSE(service.ThreadDemarre());
}

// ------------------------------------------------------------------ installation

class ServiceInstallation : public ::testing::Test {
protected:
    // Built without "-svc", since an installation asked for by the running service is refused. The
    // identifier becomes the base name of the unit and credential files; the title and the
    // parameters go into the unit.
    ServiceInstallation() : service({"relais"})
    {
        service.SetIdentifiant("RelaisSorv1A2B");
        service.SetTitre("Relais Sorv 2024");
        service.SetDescription("Service du Relais Sorv");
        service.SetParametresLigneDeCommande({"serveur.lycee", "49500"});
    }
    // Reads the file again at each call, so a test can compare its content before and after a
    // step.
    QString Unite() const { return LireFichier(dossiers.Unites() + "/RelaisSorv1A2B.service"); }
    DossiersServices dossiers;
    TServiceNTKorvane service;
};

TEST_F(ServiceInstallation, UniteEcriteSelonLIdentiteDuService)
{
    // 0 means that the service is not installed; it differs from SERVICE_STOPPED, which an
    // installed service at rest reports.
    EXPECT_EQ(TServiceControlManager::EtatDuServiceNT("RelaisSorv1A2B"), 0u);
    EXPECT_FALSE(TServiceControlManager::ServiceNTEstInstalle(service));
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));

    const QString unite = Unite();
    EXPECT_TRUE(unite.contains("\nDescription=Korvane - Relais Sorv 2024\n")) << qPrintable(unite);
    EXPECT_TRUE(unite.contains("\nX-Korvane-Description=Service du Relais Sorv\n"));
    EXPECT_TRUE(unite.contains("\nType=notify\n"));
    // Restart after 60 s, 60 s, then every 15 min; the count resets after 30 min.
    EXPECT_TRUE(unite.contains("\nRestart=on-failure\nRestartSec=60000ms\n"));
    EXPECT_TRUE(unite.contains("\nX-Korvane-FailureActions=reset=1800 restart=60000 restart=60000 restart=900000\n"));
    EXPECT_TRUE(unite.contains("\nStartLimitIntervalSec=0\n"));
    EXPECT_TRUE(unite.contains("\nWantedBy=multi-user.target\n"));
    // Neither a group nor a secret was set, so their lines are left out altogether, not written
    // empty.
    EXPECT_FALSE(unite.contains("X-Korvane-Group"));
    EXPECT_FALSE(unite.contains("LoadCredential"));

    platform::TUniteLue lue = platform::LireUnite("RelaisSorv1A2B");
    QStringList ligne;
    ASSERT_TRUE(platform::DecouperLigneUnite(lue.LigneCommande, ligne));
    // The installer puts the executable first and adds "-svc" last; that switch is what makes the
    // started program see itself as a service.
    EXPECT_EQ(ligne, (QStringList{platform::CheminExecutable(), "serveur.lycee", "49500", "-svc"}));

    EXPECT_EQ(TServiceControlManager::EtatDuServiceNT(service), platform::SERVICE_STOPPED);
    EXPECT_TRUE(TServiceControlManager::ServiceNTEstInstalle("RelaisSorv1A2B"));
    // Already there: refused, unchanged.
    service.SetTitre("Autre");
    EXPECT_FALSE(TServiceControlManager::InstallerServiceNT(service));
    EXPECT_TRUE(Unite().contains("Description=Korvane - Relais Sorv 2024\n"));

    EXPECT_TRUE(TServiceControlManager::DesinstallerServiceNT(service));
    // After the removal the state is 0 again, and a second removal or a stop answers false because
    // there is nothing to act on.
    EXPECT_EQ(TServiceControlManager::EtatDuServiceNT("RelaisSorv1A2B"), 0u);
    EXPECT_FALSE(TServiceControlManager::DesinstallerServiceNT("RelaisSorv1A2B"));
    EXPECT_FALSE(TServiceControlManager::StopperServiceNT("RelaisSorv1A2B"));
}

TEST_F(ServiceInstallation, AucunArgumentNeSeGlisseDansLaLigneDeCommande)
{
    // Each entry means something to systemd's parser when written raw: quotes, variables, %
    // specifiers, backslashes, a line break that would start a new directive, the ";" separator,
    // and an empty argument that could vanish. All must come back unchanged as single arguments.
    const QStringList hostiles{"a\" \"-Injecte",     "$HOME",        "${PATH}", "%n%i",     "c:\\dossier\\",
                               "ligne\nExecStartPre=/bin/sh", ";",   "'simple'", "",        "é ü \t x"};
    service.SetParametresLigneDeCommande(hostiles);
    service.SetTitre("Titre\nExecStartPre=/bin/false %h");
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));

    const QString unite = Unite();
    const QStringList lignes = unite.split('\n');
    // One line only may start with ExecStart: neither the argument nor the title has managed to
    // begin an ExecStartPre line.
    EXPECT_EQ(lignes.filter(QRegularExpression("^ExecStart")).size(), 1) << qPrintable(unite);
    // In the title the line break becomes a space and "%" is doubled, because systemd would expand
    // "%h". Reading the unit back undoes the doubling but not the space, as the next check shows.
    EXPECT_TRUE(unite.contains("Description=Korvane - Titre ExecStartPre=/bin/false %%h\n"));
    platform::TUniteLue lue = platform::LireUnite("RelaisSorv1A2B");
    EXPECT_EQ(lue.NomAffiche, "Korvane - Titre ExecStartPre=/bin/false %h");
    QStringList ligne;
    ASSERT_TRUE(platform::DecouperLigneUnite(lue.LigneCommande, ligne));
    // Splitting the written line gives the original list again, between the executable and "-svc".
    EXPECT_EQ(ligne, QStringList{platform::CheminExecutable()} + hostiles + QStringList{"-svc"});
}

TEST_F(ServiceInstallation, LeSecretVaDansUnFichierReserveAuService)
{
    service.SetSecret("mot-de-passe-chiffré");
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));
    const QString chemin = dossiers.Secrets() + "/RelaisSorv1A2B.cred";
    EXPECT_EQ(LireFichier(chemin), "mot-de-passe-chiffré");
    struct stat infos{};
    ASSERT_EQ(::stat(QFile::encodeName(chemin).constData(), &infos), 0);
    // The mask keeps the special bits too, so the comparison proves that the owner may read and
    // write and that nothing else is set.
    EXPECT_EQ(infos.st_mode & 07777, 0600u);
    const QString unite = Unite();
    // The unit names the credential's path only; its content must not appear there, as a unit can
    // be read by more users than the 0600 file.
    EXPECT_TRUE(unite.contains("\nLoadCredential=korvane:" + chemin + "\n"));
    EXPECT_FALSE(unite.contains("mot-de-passe"));
    QByteArray lu;
    // systemd gives a running service its credentials through this variable; with it unset, the
    // secret is found in the installed file.
    qunsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_TRUE(platform::LireSecretService("RelaisSorv1A2B", lu));
    EXPECT_EQ(lu, QByteArray("mot-de-passe-chiffré"));

    EXPECT_TRUE(TServiceControlManager::DesinstallerServiceNT(service));
    EXPECT_FALSE(QFileInfo::exists(chemin));
}

TEST_F(ServiceInstallation, DepuisLeServiceLuiMemeLInstallationEstRefusee)
{
    // Same identifier, but with "-svc" among its arguments: that alone makes the installation
    // refuse, and the state 0 shows that no unit was written.
    TServiceNTKorvane lance({"relais", "-svc"});
    lance.SetIdentifiant("RelaisSorv1A2B");
    EXPECT_FALSE(TServiceControlManager::InstallerServiceNT(lance));
    EXPECT_EQ(TServiceControlManager::EtatDuServiceNT("RelaisSorv1A2B"), 0u);
}

TEST_F(ServiceInstallation, LOrdreDesGroupesGardeChaqueGroupeUneFois)
{
    // The list already holds the group in capitals. The comparison ignores case, so "Korvane" is
    // not added and the list keeps its spelling, while the unit carries the name as the service
    // gave it.
    ASSERT_TRUE(platform::EcrireOrdreGroupes({"System Reserved", "KORVANE"}));
    service.SetNomGroupe("Korvane");
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));
    EXPECT_TRUE(Unite().contains("\nX-Korvane-Group=Korvane\n"));
    QStringList groupes;
    ASSERT_TRUE(platform::LireOrdreGroupes(groupes));
    EXPECT_EQ(groupes, (QStringList{"System Reserved", "KORVANE"}));

    TServiceNTKorvane autre({"relais"});
    autre.SetIdentifiant("AutreService");
    autre.SetNomGroupe("Sorv");
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(autre));
    ASSERT_TRUE(platform::LireOrdreGroupes(groupes));
    // A group that is really new goes to the end; the order of those before it does not change.
    EXPECT_EQ(groupes, (QStringList{"System Reserved", "KORVANE", "Sorv"}));
}

// A disk that fills up at any step: the installation answers false, says
// which file failed and why, and leaves nothing of the service; the group
// list stays as it was.
TEST_F(ServiceInstallation, UnDisquePleinNInstalleRienDuService)
{
    QStringList groupes;
    // A hundred names make the list longer than 2500 bytes, so it cannot be rewritten within the
    // 2000 bytes of the second case, though the credential and the unit can.
    for (int i = 0; i < 100; ++i)
        groupes << QStringLiteral("Groupe de services numéro %1").arg(i);
    ASSERT_TRUE(platform::EcrireOrdreGroupes(groupes));
    // This list lies in the units' folder, so it is the one file that must remain there after a
    // failed installation.
    const QString liste = dossiers.Unites() + "/ServiceGroupOrder.list";
    const QByteArray avant = LireFichier(liste).toUtf8();
    ASSERT_GT(avant.size(), 2500);
    service.SetSecret("mot-de-passe-chiffré");
    service.SetNomGroupe("Korvane");
    const struct {
        rlim_t Place;
        QString Fichier;
    } cas[] = {
        {0, dossiers.Secrets() + "/RelaisSorv1A2B.cred"},
        // The credential and the unit fit, the longer list does not.
        {2000, liste},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Place);
        QString cause;
        EXPECT_FALSE(
            essai::SurDisquePlein([&] { return TServiceControlManager::InstallerServiceNT(service, &cause); }, c.Place));
        EXPECT_TRUE(cause.contains(c.Fichier)) << cause.toStdString();
        // The cause has to carry the system's own text for EFBIG, the error of a write that goes
        // beyond a file size limit.
        EXPECT_TRUE(cause.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << cause.toStdString();
        EXPECT_EQ(QDir(dossiers.Unites()).entryList(QDir::Files), QStringList{"ServiceGroupOrder.list"});
        // In the second case the credential had been written before the list failed, so an empty
        // folder shows that it was taken back.
        EXPECT_TRUE(QDir(dossiers.Secrets()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(LireFichier(liste).toUtf8(), avant);
    }
    // With room again the same service installs, so the failures left nothing that would count as
    // already there.
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));
    EXPECT_TRUE(Unite().contains("\nX-Korvane-Group=Korvane\n"));
}

// A second installation of the same service is refused before it writes
// anything: the installed one keeps its unit, its credential and its group.
TEST_F(ServiceInstallation, UneSecondeInstallationLaisseLaPremiereIntacte)
{
    service.SetSecret("premier");
    service.SetNomGroupe("Korvane");
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));
    const QString secret = dossiers.Secrets() + "/RelaisSorv1A2B.cred";
    const QString liste = dossiers.Unites() + "/ServiceGroupOrder.list";
    const QString unite = Unite();
    const QString groupes = LireFichier(liste);

    // Same identifier but another title, secret and group, so that whatever the refused
    // installation wrote would differ from what the first one left.
    TServiceNTKorvane second({"relais"});
    second.SetIdentifiant("RelaisSorv1A2B");
    second.SetTitre("Autre");
    second.SetSecret("second");
    second.SetNomGroupe("Autre groupe");
    QString cause;
    EXPECT_FALSE(TServiceControlManager::InstallerServiceNT(second, &cause));
    EXPECT_TRUE(cause.contains("RelaisSorv1A2B.service existe déjà")) << cause.toStdString();
    EXPECT_EQ(LireFichier(secret), "premier");
    EXPECT_EQ(Unite(), unite);
    EXPECT_EQ(LireFichier(liste), groupes);
    EXPECT_EQ(QDir(dossiers.Secrets()).entryList(QDir::Files), QStringList{"RelaisSorv1A2B.cred"});
    // The listings also rule out extra files, which comparing the contents alone would miss.
    EXPECT_EQ(QDir(dossiers.Unites()).entryList(QDir::Files),
              (QStringList{"RelaisSorv1A2B.service", "ServiceGroupOrder.list"}));
}

// A failure at each step, the sync of a folder after its rename included:
// the installation answers false with its cause and removes what it wrote,
// and only that (the unit is never left without its credential).
TEST_F(ServiceInstallation, UnEchecNeRetireQueCeQuIlAEcrit)
{
    QDir().mkpath(dossiers.Unites());
    QDir().mkpath(dossiers.Secrets());
    service.SetSecret("mot-de-passe-chiffré");
    const QString secret = dossiers.Secrets() + "/RelaisSorv1A2B.cred";
    // Place matters only for DisquePlein; the two sync failures leave the space alone and fail on
    // the folder that is passed to the helper.
    enum class Panne { DisquePlein, SyncSecrets, SyncUnites };
    const struct {
        const char* Nom;
        Panne Genre;
        rlim_t Place;
        bool SecretDejaLa;
        const char* Cause;
    } cas[] = {
        {"credential's folder not synced", Panne::SyncSecrets, 0, false, "RelaisSorv1A2B.cred"},
        // The credential fits, the unit does not.
        {"unit not written", Panne::DisquePlein, 100, false, "RelaisSorv1A2B.service"},
        {"unit's folder not synced", Panne::SyncUnites, 0, false, "RelaisSorv1A2B.service"},
        {"a credential it found there", Panne::DisquePlein, 100, true, "RelaisSorv1A2B.service"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        // A credential without its unit does not stop an installation, which may replace it; a
        // later failure then has to put "ancien" back, not merely delete the new one.
        if (c.SecretDejaLa)
            ASSERT_TRUE(platform::EcrireFichierSecret(secret, "ancien"));
        QString cause;
        const auto installer = [&] { return TServiceControlManager::InstallerServiceNT(service, &cause); };
        // Starts at true, so a kind of failure that the switch did not handle would make the test
        // fail instead of passing unseen.
        bool installe = true;
        switch (c.Genre) {
        case Panne::DisquePlein:
            // With 100 bytes allowed, the 21 bytes of the credential fit and the unit does not, so
            // the failure comes after the credential was written.
            installe = essai::SurDisquePlein(installer, c.Place);
            break;
        case Panne::SyncSecrets:
            installe = essai::SurSyncDossierEnEchec(dossiers.Secrets(), installer);
            break;
        case Panne::SyncUnites:
            installe = essai::SurSyncDossierEnEchec(dossiers.Unites(), installer);
            break;
        }
        EXPECT_FALSE(installe);
        EXPECT_TRUE(cause.contains(c.Cause)) << cause.toStdString();
        // Even when only the folder's sync fails, after the unit got its final name, the unit is
        // taken away again.
        EXPECT_TRUE(QDir(dossiers.Unites()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(QDir(dossiers.Secrets()).entryList(QDir::Files),
                  c.SecretDejaLa ? QStringList{"RelaisSorv1A2B.cred"} : QStringList{});
        // The credential it found comes back byte for byte.
        if (c.SecretDejaLa)
            EXPECT_EQ(LireFichier(secret), "ancien");
        // The last case leaves a credential in place; removing it gives every case, and the
        // installation after the loop, the same start.
        QFile::remove(secret);
    }
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));
    EXPECT_EQ(LireFichier(secret), "mot-de-passe-chiffré");
}

// A unit or a credential that appears between the installation's look and
// its writes (a second installation, an operator) is never replaced: the
// installation fails, says which file exists, and leaves every file as it
// found it; a credential found without its unit comes back byte for byte.
TEST_F(ServiceInstallation, UnFichierApparuPendantLInstallationNEstPasRemplace)
{
    service.SetSecret("mot-de-passe-chiffré");
    const QString secret = dossiers.Secrets() + "/RelaisSorv1A2B.cred";
    const QString unite = dossiers.Unites() + "/RelaisSorv1A2B.service";
    // The explicit length keeps the bytes after the zero in the middle, and 0xff is not valid
    // UTF-8: a restore that went through text would change this content.
    const QByteArray ancien("ancien\0\xff secret", 16);
    const struct {
        const char* Nom;
        bool SecretDejaLa;
        QString Intrus;
    } cas[] = {
        {"a unit appears", false, unite},
        {"a unit appears, a credential was there", true, unite},
        {"a credential appears", false, secret},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        if (c.SecretDejaLa)
            ASSERT_TRUE(platform::EcrireFichierSecret(secret, ancien));
        int appels = 0;
        // The hook is called with the target's path just before a file is put in place, that is
        // after the installation has looked for existing files. Creating the intruder there hits
        // that interval every time, without a race between threads.
        platform::DefinirCrochetAvantMiseEnPlace([&](const QString& ACible) {
            // The hook runs for the other files as well; only the one this case names gets an
            // intruder.
            if (ACible != c.Intrus)
                return;
            ++appels;
            QDir().mkpath(QFileInfo(ACible).absolutePath());
            QFile f(ACible);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("intrus");
        });
        QString cause;
        const bool installe = TServiceControlManager::InstallerServiceNT(service, &cause);
        // Removed before anything else is checked: the lambda refers to variables of this turn of
        // the loop and must not be called after it.
        platform::DefinirCrochetAvantMiseEnPlace({});
        EXPECT_FALSE(installe);
        // Called once for that target: the installation does not try again after the refusal.
        EXPECT_EQ(appels, 1);
        EXPECT_EQ(cause.toStdString(), (c.Intrus + " existe déjà").toStdString());
        EXPECT_EQ(LireFichier(c.Intrus).toStdString(), "intrus");
        if (c.Intrus == unite) {
            EXPECT_EQ(QDir(dossiers.Unites()).entryList(QDir::Files), QStringList{"RelaisSorv1A2B.service"});
            // The credential written by this installation is gone, whereas one that was there
            // before remains; its bytes are compared just below.
            EXPECT_EQ(QDir(dossiers.Secrets()).entryList(QDir::Files),
                      c.SecretDejaLa ? QStringList{"RelaisSorv1A2B.cred"} : QStringList{});
            if (c.SecretDejaLa) {
                QFile f(secret);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                // Compared as raw bytes, since LireFichier would convert them to text.
                EXPECT_EQ(f.readAll(), ancien);
            }
        } else {
            EXPECT_TRUE(QDir(dossiers.Unites()).entryList(QDir::Files).isEmpty());
            // Here the credential left in the folder is the intruder's: a failed installation must
            // not delete a file that it did not write.
            EXPECT_EQ(QDir(dossiers.Secrets()).entryList(QDir::Files), QStringList{"RelaisSorv1A2B.cred"});
        }
        QFile::remove(unite);
        QFile::remove(secret);
    }
    // Nothing in the way: installed, the found credential replaced.
    ASSERT_TRUE(platform::EcrireFichierSecret(secret, ancien));
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));
    EXPECT_EQ(LireFichier(secret), "mot-de-passe-chiffré");
    // Hidden files are listed too, so a leftover with a leading dot would be noticed.
    EXPECT_EQ(QDir(dossiers.Secrets()).entryList(QDir::Files | QDir::Hidden), QStringList{"RelaisSorv1A2B.cred"});
}

struct CasNomUnite {
    QString Nom;
    bool Valide;
};

// What systemd takes as a unit name, and the hostile names it does not.
TEST(NomUnite, SeulsLesNomsDeSystemdSontAcceptes)
{
    // The length limit counts the suffix: 247 characters and the 8 of ".service" make 255, the
    // longest file name Linux file systems usually take, and 248 is one too many. "relais@1" names
    // an instance, while "modele@" is a template without one and is refused. A colon is accepted
    // inside a name but not at its start.
    const CasNomUnite cas[] = {
        {"RelaisSorv1A2B", true},   {"relais-sorv_2.0", true},  {"a:b", true},
        {"relais@1", true},         {"x\\x2dy", true},           {QString(247, 'a'), true},
        {"", false},                {":Essai", false},          {":/ressource", false},
        {".cache", false},          {".", false},               {"..", false},
        {"../evade", false},        {"a/b", false},             {"/etc/passwd", false},
        {"a b", false},             {"ligne\nExecStart", false}, {"é", false},
        {"@", false},               {"@instance", false},       {"modele@", false},
        {"a@b@c", false},           {"a%i", false},             {"a*", false},
        {QString(248, 'a'), false}, {QString("a") + QChar(0) + "b", false},
    };
    for (const CasNomUnite& c : cas)
        EXPECT_EQ(platform::NomUniteValide(c.Nom), c.Valide) << qPrintable(c.Nom);
}

TEST(NomUnite, LeCheminResteUnFichierDuDossier)
{
    // Qt takes a path that starts with ":" for a resource inside the program. Joining always puts
    // a folder before the name, and "./" where the result would otherwise start with a colon, so
    // it stays a path on the disk.
    EXPECT_EQ(platform::JoindreChemin("/etc/systemd/system", ":Essai.service"), "/etc/systemd/system/:Essai.service");
    EXPECT_EQ(platform::JoindreChemin("/unites/", "a.service"), "/unites/a.service");
    EXPECT_EQ(platform::JoindreChemin("", ":x"), "./:x");
    EXPECT_EQ(platform::JoindreChemin(":dossier", "x"), "./:dossier/x");
}

TEST_F(ServiceInstallation, NomsDeServiceInvalidesRefuses)
{
    // A refused name writes nothing, here or in the current folder.
    QTemporaryDir courant;
    // The test moves into an empty folder, so that a file written by a relative path would be seen
    // there; the old folder is set again at the end, before the temporary one is deleted.
    const QString ancien = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(courant.path()));
    for (const QString& nom : {QString(), QString("../evade"), QString("a/b"), QString("a b"), QString(":Essai"),
                               QString(".evade"), QString("@evade")}) {
        service.SetIdentifiant(nom);
        EXPECT_FALSE(TServiceControlManager::InstallerServiceNT(service)) << qPrintable(nom);
        // A refused name is reported as not installed, just like a valid name without a unit.
        EXPECT_EQ(TServiceControlManager::EtatDuServiceNT(nom), 0u);
    }
    EXPECT_TRUE(QDir(courant.path()).isEmpty());
    EXPECT_TRUE(QDir(dossiers.Unites()).entryList(QDir::Files).isEmpty());
    // Searches the folder above as well, for what "../evade" could have left there.
    EXPECT_TRUE(QDir(dossiers.Racine()).entryList({"evade*"}).isEmpty());
    ASSERT_TRUE(QDir::setCurrent(ancien));
}

TEST_F(ServiceInstallation, UnNomAvecDeuxPointsResteDansLeDossierDesUnites)
{
    // The colon is not the first character, so the name is valid and has to give an ordinary file
    // in the units' folder, which the removal then finds.
    service.SetIdentifiant("Relais:Essai");
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(service));
    EXPECT_TRUE(QFileInfo::exists(dossiers.Unites() + "/Relais:Essai.service"));
    EXPECT_TRUE(TServiceControlManager::DesinstallerServiceNT("Relais:Essai"));
    EXPECT_TRUE(QDir(dossiers.Unites()).entryList({"*.service"}).isEmpty());
}

// ------------------------------------------------------------------ the maker's services

class ServicesKorvane : public ::testing::Test {
protected:
    void Installer(const QString& ANom, const QString& ATitre)
    {
        TServiceNTKorvane s({"relais"});
        s.SetIdentifiant(ANom);
        s.SetTitre(ATitre);
        ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(s));
    }
    // The identifiers are installed out of order, so that the sorted results prove that the
    // listing orders them. The titles vary in case and year, and D_Autre is created without
    // TServiceNTKorvane: its displayed name lacks "Korvane - " and its executable is another one.
    void SetUp() override
    {
        Installer("B_Relais", "Relais Sorv 2024");
        Installer("A_Serveur", "Serveur Sorv 2024");
        Installer("C_Relais", "relais sorv 2023");
        platform::TDescriptionUnite autre;
        autre.Nom = "D_Autre";
        autre.NomAffiche = "Autre - Relais Sorv";
        autre.Executable = "/usr/bin/autre";
        ASSERT_TRUE(platform::CreerUnite(autre));
    }
    DossiersServices dossiers;
};

TEST_F(ServicesKorvane, RechercheParTitreEtExecutable)
{
    QStringList idents, titres;
    EXPECT_TRUE(TServiceControlManager::ChercherServicesKorvane(idents, titres, "Relais", ""));
    // The title search respects case: "relais sorv 2023" of C_Relais does not contain "Relais".
    // D_Autre does contain it and is still left out.
    EXPECT_EQ(idents, (QStringList{"B_Relais"}));
    EXPECT_EQ(titres, (QStringList{"Korvane - Relais Sorv 2024"}));

    idents.clear();
    titres.clear();
    // An empty title filters nothing, and the executable is compared without regard to case, so
    // the path in capitals still finds all three.
    EXPECT_TRUE(TServiceControlManager::ChercherServicesKorvane(idents, titres, "", platform::CheminExecutable().toUpper()));
    EXPECT_EQ(idents, (QStringList{"A_Serveur", "B_Relais", "C_Relais"}));

    // D_Autre fits both the title and the executable, yet it does not count: it is not one of the
    // services displayed as "Korvane - ".
    EXPECT_FALSE(TServiceControlManager::IlExisteUnServiceKorvane("Relais", "/usr/bin/autre"));
    EXPECT_TRUE(TServiceControlManager::IlExisteUnServiceKorvane());

    TListeServices liste;
    ASSERT_TRUE(liste.Charger());
    // Unlike the search above, this list holds every unit, D_Autre included. Its indexes run from
    // 1 to 4, so 0 and 5 give a null pointer.
    ASSERT_EQ(liste.NombreServices(), 4);
    EXPECT_EQ(liste.GetService(0), nullptr);
    EXPECT_EQ(liste.GetService(5), nullptr);
    EXPECT_EQ(liste.GetService(4)->Nom, "D_Autre");
    EXPECT_EQ(liste.GetService(4)->Etat, platform::SERVICE_STOPPED);
}

TEST_F(ServicesKorvane, DesinstallationMultipleRapporteChaqueService)
{
    QString message;
    // Any title that contains "Sorv 2024" is removed, here A_Serveur then B_Relais, in the order
    // of their identifiers. The message has a line for each, with "\r\n" between them and none
    // after the last.
    TServiceControlManager::DesinstallerServicesKorvane("Sorv 2024", message);
    EXPECT_EQ(message,
              "Le service Korvane - Serveur Sorv 2024 a été supprimé, il n'est plus enregistré comme service Windows."
              "\r\n"
              "Le service Korvane - Relais Sorv 2024 a été supprimé, il n'est plus enregistré comme service Windows.");
    EXPECT_EQ(platform::ListerUnites(), (QStringList{"C_Relais", "D_Autre"}));

    // The variable still holds the previous report: a search without a match has to empty it.
    TServiceControlManager::DesinstallerServicesKorvane("absent", message);
    EXPECT_EQ(message, "");
}

TEST(Partition, NomVideEtDossierLocal)
{
    // An empty name is not taken for a remote disk, although it has no volume information either;
    // an existing folder gives a value other than 0.
    EXPECT_FALSE(TKorPartition::EstDisqueDistant(""));
    EXPECT_EQ(TKorPartition::GetVolumeInformation(""), 0u);
    QTemporaryDir local;
    EXPECT_FALSE(TKorPartition::EstDisqueDistant(local.path()));
    EXPECT_NE(TKorPartition::GetVolumeInformation(local.path()), 0u);
    // What cannot be looked at is not a local disk.
    EXPECT_TRUE(TKorPartition::EstDisqueDistant(local.path() + "/absent/x"));
}

} // namespace

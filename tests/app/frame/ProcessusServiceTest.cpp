// The small test application run in a child process: service mode, the stop
// request, and what happens before an application exists.

#include "app/frame/ServiceNTKorvane.h"
#include "platform/ServiceSystemd.h"

#include "tests/app/DossiersServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sorv;

namespace {

// Polls ACondition from the event loop, for at most AMaxMs.
bool AttendreQue(const std::function<bool()>& ACondition, int AMaxMs = 20000)
{
    QElapsedTimer chrono;
    chrono.start();
    // The condition is tested before the clock, so one that already holds returns true without a
    // wait.
    while (!ACondition()) {
        if (chrono.elapsed() > AMaxMs)
            return false;
        // Running a real event loop for 10 ms, instead of sleeping, lets the QProcess of the test
        // handle its output and its end between two checks.
        QEventLoop boucle;
        QTimer::singleShot(10, &boucle, &QEventLoop::quit);
        boucle.exec();
    }
    return true;
}

// The notification socket a service manager listens on.
class SocketNotification {
public:
    explicit SocketNotification(const QString& AChemin) : FChemin(QFile::encodeName(AChemin))
    {
        // Non-blocking, so that Lire can stop when the queue is empty; close-on-exec, so that the
        // child does not inherit the descriptor and has to reach the socket by its path.
        FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, FChemin.constData(), size_t(FChemin.size()));
        FLie = ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~SocketNotification() { ::close(FFd); }
    bool Lie() const { return FLie; }
    QStringList Lire()
    {
        QStringList r;
        char tampon[256];
        ssize_t n;
        // Each recv returns one datagram, hence one string per message in the order sent. With
        // nothing left it returns -1 and the loop ends.
        while ((n = ::recv(FFd, tampon, sizeof(tampon), 0)) > 0)
            r << QString::fromUtf8(tampon, int(n));
        return r;
    }

private:
    QByteArray FChemin;
    int FFd = -1;
    bool FLie = false;
};

// Takes what is waiting out of the process's buffer: a second call returns only what came since.
// Empty parts are dropped, among them the one after the final newline.
QStringList Lignes(QProcess& AProcessus)
{
    return QString::fromUtf8(AProcessus.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Installs the service from the test process, then starts the helper with the same folders in its
// environment, so that both sides read and write the same unit and state files. A test adds its
// own variables to env before it calls Lancer.
class ProcessusService : public ::testing::Test {
protected:
    void SetUp() override
    {
        TServiceNTKorvane s({"relais"});
        s.SetIdentifiant("SorvTest");
        s.SetTitre("Test");
        ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(s));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("SORV_SYSTEMD_UNIT_DIR", dossiers.Unites());
        env.insert("SORV_SERVICE_STATE_DIR", dossiers.Etats());
        env.insert("SORV_SERVICE_CREDENTIALS_DIR", dossiers.Secrets());
        // When the suite itself runs under a service manager these two are inherited; without them
        // each test decides alone whether the child believes it is managed.
        env.remove("NOTIFY_SOCKET");
        env.remove("INVOCATION_ID");
    }
    void Lancer(const QStringList& AArguments)
    {
        processus.setProcessEnvironment(env);
        processus.start(SORV_APP_TEST_HELPER, AArguments);
        ASSERT_TRUE(processus.waitForStarted(20000));
    }
    void TearDown() override
    {
        // Reached with a live child only when a test stopped early; the child is killed and waited
        // for before the folders it uses go away.
        if (processus.state() != QProcess::NotRunning) {
            processus.kill();
            processus.waitForFinished(20000);
        }
    }
    sorv::test::DossiersServices dossiers;
    QProcessEnvironment env;
    QProcess processus;
};

TEST_F(ProcessusService, ArretDuGestionnaireTermineLaBoucleEtFinaliserTourne)
{
    // Bound before the child starts, so the first notification already has a receiver.
    SocketNotification notification(dossiers.Racine() + "/notify");
    ASSERT_TRUE(notification.Lie());
    env.insert("NOTIFY_SOCKET", dossiers.Racine() + "/notify");
    env.insert("INVOCATION_ID", "0123456789abcdef");
    Lancer({"service", "-svc"});

    ASSERT_TRUE(AttendreQue([] {
        return TServiceControlManager::EtatDuServiceNT("SorvTest") == platform::SERVICE_RUNNING;
    }));
    // The question asked at launch took its default answer without waiting.
    ASSERT_TRUE(AttendreQue([this] {
        // waitForReadyRead(0) moves what the pipe holds into the buffer without waiting, and peek
        // leaves it there, because Lignes compares the whole output at the end.
        processus.waitForReadyRead(0);
        return processus.bytesAvailable() > 0 && processus.peek(4096).contains("reponse");
    }));

    ASSERT_TRUE(TServiceControlManager::StopperServiceNT("SorvTest"));
    ASSERT_TRUE(processus.waitForFinished(20000));
    EXPECT_EQ(processus.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processus.exitCode(), 0);
    EXPECT_EQ(Lignes(processus),
              (QStringList{"application qt", "lancer service=1", "reponse 6", "finaliser", "fin"}));
    // The messages waited in the socket's queue, so they can be read after the child's end, still
    // in order.
    EXPECT_EQ(notification.Lire(), (QStringList{"READY=1", "STOPPING=1"}));
    EXPECT_EQ(TServiceControlManager::EtatDuServiceNT("SorvTest"), platform::SERVICE_STOPPED);
    // Stopped: a second request finds nothing to stop.
    EXPECT_FALSE(TServiceControlManager::StopperServiceNT("SorvTest"));
}

TEST_F(ProcessusService, EchecDuLancementEnModeServiceNeBloquePas)
{
    env.insert("INVOCATION_ID", "0123456789abcdef");
    // The launch fails without a stop request from outside: the child has to end by itself, and
    // still runs "finaliser". "reponse" is missing because the launch never got that far.
    Lancer({"echec", "/SVC"});
    ASSERT_TRUE(processus.waitForFinished(20000));
    EXPECT_EQ(processus.exitCode(), 0);
    EXPECT_EQ(Lignes(processus), (QStringList{"application qt", "lancer service=1", "finaliser", "fin"}));
    EXPECT_EQ(TServiceControlManager::EtatDuServiceNT("SorvTest"), platform::SERVICE_STOPPED);
}

TEST_F(ProcessusService, AvecLeCommutateurMaisHorsDuGestionnaireRienNEstRapporte)
{
    // SetUp removed INVOCATION_ID, so the switch alone does not make the program a managed
    // service, and no state file is written.
    Lancer({"echec", "-svc"});
    ASSERT_TRUE(processus.waitForFinished(20000));
    EXPECT_EQ(processus.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dossiers.Etats() + "/SorvTest.state"));
}

TEST_F(ProcessusService, AccesseurAvantEtApresEnregistrement)
{
    Lancer({"accesseur"});
    ASSERT_TRUE(processus.waitForFinished(20000));
    EXPECT_EQ(processus.exitCode(), 0);
    // The first access comes before any application exists and yields the message; the second line
    // shows the access after registration.
    EXPECT_EQ(Lignes(processus), (QStringList{"Korvane : Application non initialisée", "premier=1"}));
}

} // namespace

// sorv-relay as its own process on a real display (Xvfb), against the
// main-server peer in its own process: with an address and a port and no
// headless switch it opens its windows, and SIGTERM still stops it cleanly.
#include "tests/support/AttenteBoucle.h"
#include "tests/support/DossiersEssai.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace sorv::essai {
namespace {

// The titles of the top-level windows of the display.
QString FenetresAffichees(const QString& AOutil)
{
    QProcess p;
    p.start(AOutil, {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(ProgrammeRelaisFenetres, OpensItsWindowsAndStopsOnSigterm)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no display";
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xwininfo.isEmpty())
        GTEST_SKIP() << "xwininfo is missing";

    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QProcessEnvironment env = EnvironnementRelais(dossier.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess pair;
    pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), {});
    ASSERT_TRUE(pair.waitForStarted(5000));
    ASSERT_TRUE(Attendre([&] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; }));
    const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
    ASSERT_EQ(ligne.size(), 2);
    const QString port = QString::fromLatin1(ligne[1]);

    QProcess relais;
    relais.setProcessEnvironment(env);
    relais.start(QStringLiteral(SORV_RELAIS), {QStringLiteral("127.0.0.1"), port});
    ASSERT_TRUE(relais.waitForStarted(5000));
    // The main window waits under the "Connexion" dialog (the desktop may
    // add the application's displayed title after a window's own).
    EXPECT_TRUE(Attendre(
        [&] {
            const QString f = FenetresAffichees(xwininfo);
            return (f.contains(QStringLiteral("\"Connexion")) && f.contains(QStringLiteral("Relais Sorv"))) ||
                   relais.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_EQ(relais.state(), QProcess::Running) << relais.readAllStandardError().toStdString();

    ::kill(pid_t(relais.processId()), SIGTERM);
    EXPECT_TRUE(relais.waitForFinished(20000));
    EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(relais.exitCode(), 0) << relais.readAllStandardError().toStdString();

    pair.closeWriteChannel();
    if (!pair.waitForFinished(5000))
        pair.kill();
}

} // namespace
} // namespace sorv::essai

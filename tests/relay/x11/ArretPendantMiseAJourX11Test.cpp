// sorv-relay as it ships, in its windows on a real display (Xvfb), older
// than its main server (the test peer one sub-release ahead, in its own
// process), with an update service of its operator's over HTTPS on
// loopback: its address in the machine registry file, its authority where
// OpenSSL reads a machine's extra authorities (SSL_CERT_FILE). SIGTERM
// while the update dialog waits for a click, or while the box of the
// service's fault is shown, ends the relay as a stop does: within the
// issue's 10 s, status 0, the stop journalled.
#include "tests/app/ServeurHttpTest.h"
#include "tests/app/update/EnveloppeMajEssai.h"
#include "tests/support/AttenteBoucle.h"
#include "tests/support/DossiersEssai.h"

#include "app/frame/ImplInformationApplication.h"
#include "relay/sequence/PersonnalisationRelais.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace sorv::essai {
namespace {

using namespace sorv::test;

// The bound for a stop.
constexpr qint64 DelaiArretMs = 10000;

const char* const ElementsVersion[] = {"Version", "SousVersion", "Release", "SousRelease"};

QString FenetresAffichees(const QString& AOutil)
{
    QProcess p;
    p.start(AOutil, {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ArretPendantMiseAJour : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display";
        xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
        if (xwininfo.isEmpty())
            GTEST_SKIP() << "xwininfo is missing";
        ASSERT_TRUE(dossier.isValid());
        env = EnvironnementRelais(dossier.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        // The update service and its authority.
        const auto [certificat, cle] = CertificatAutoSigne();
        web = std::make_unique<TServeurHttpTest>(certificat, cle);
        const QString autorites = QDir(dossier.path()).filePath(QStringLiteral("autorites.pem"));
        QFile pem(autorites);
        ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
        pem.write(certificat.toPem());
        pem.close();
        env.insert(QStringLiteral("SSL_CERT_FILE"), autorites);
        adresse = "https://127.0.0.1:" + QByteArray::number(web->Port());
        const QDir registre(env.value(QStringLiteral("SORV_REGISTRE_MACHINE")));
        QDir().mkpath(registre.path());
        QFile ini(registre.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[MiseAJour]\nAdresseService=" + adresse + "/soapInfos.php\n");
        ini.close();

        // The main server one sub-release ahead.
        numeros = TypeVersion::Create(VersionSorv(), 4).Numeros;
        ++numeros[3];
        QStringList texte;
        for (uint8_t n : numeros)
            texte << QString::number(n);
        QProcessEnvironment envPair = QProcessEnvironment::systemEnvironment();
        envPair.insert(QStringLiteral("SORV_PAIR_VERSION"), texte.join(u'.'));
        pair.setProcessEnvironment(envPair);
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), {});
        ASSERT_TRUE(pair.waitForStarted(5000));
        ASSERT_TRUE(Attendre([&] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; },
                             GardeDemarrageMs));
        const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
        ASSERT_EQ(ligne.size(), 2);
        port = QString::fromLatin1(ligne[1]);
    }
    void TearDown() override
    {
        if (relais.state() != QProcess::NotRunning) {
            relais.kill();
            relais.waitForFinished(5000);
        }
        if (pair.state() != QProcess::NotRunning) {
            pair.closeWriteChannel();
            if (!pair.waitForFinished(5000))
                pair.kill();
        }
    }

    // The service's offer of the main server's version.
    TReponseHttpTest Offre() const
    {
        QByteArray version;
        for (int i = 0; i < 4; ++i)
            version += QByteArray("<") + ElementsVersion[i] + '>' + QByteArray::number(numeros[i]) + "</" +
                       ElementsVersion[i] + '>';
        return Reponse(200, "OK",
                       EnveloppeMaj("<MiseAJour><URL>" + adresse + "/setup</URL>" + version +
                                    "<VersionCommerciale>Sorv</VersionCommerciale><DateMAJ>14/12/2026</DateMAJ>"
                                    "</MiseAJour>"));
    }

    QString Journal() const
    {
        QString r;
        QDirIterator i(dossier.path(), {QStringLiteral("Journal*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (i.hasNext()) {
            QFile f(i.next());
            if (f.open(QIODevice::ReadOnly))
                r += QString::fromUtf8(f.readAll());
        }
        return r;
    }

    // Starts the relay on the main server, waits until AFenetre is shown
    // once the service was asked, then stops it with SIGTERM.
    void ArreterPendant(const QString& AFenetre)
    {
        relais.setProcessEnvironment(env);
        relais.start(QStringLiteral(SORV_RELAIS), {QStringLiteral("127.0.0.1"), port});
        ASSERT_TRUE(relais.waitForStarted(5000));
        EXPECT_TRUE(Attendre(
            [&] {
                return (web->NombreRequetes("/soapInfos.php") > 0 &&
                        FenetresAffichees(xwininfo).contains(AFenetre)) ||
                       relais.state() == QProcess::NotRunning;
            },
            GardeDemarrageMs));
        ASSERT_EQ(relais.state(), QProcess::Running) << relais.readAllStandardError().toStdString();
        ASSERT_EQ(web->NombreRequetes("/soapInfos.php"), 1);

        QElapsedTimer chrono;
        chrono.start();
        ASSERT_EQ(::kill(pid_t(relais.processId()), SIGTERM), 0);
        // Generous, for a failure only: the stop itself is measured.
        EXPECT_TRUE(Attendre([&] { return relais.state() == QProcess::NotRunning; }, GardeAttenteMs));
        const qint64 duree = chrono.elapsed();
        ASSERT_EQ(relais.state(), QProcess::NotRunning);
        EXPECT_LT(duree, DelaiArretMs);
        EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(relais.exitCode(), 0) << relais.readAllStandardError().toStdString();
        const QString journal = Journal();
        EXPECT_TRUE(journal.contains(SArretDemande)) << journal.toStdString();
        // Nothing was downloaded.
        EXPECT_EQ(web->NombreRequetes("/setup"), 0);
    }

    QString xwininfo;
    QTemporaryDir dossier;
    QProcessEnvironment env;
    std::unique_ptr<TServeurHttpTest> web;
    QByteArray adresse;
    QList<uint8_t> numeros;
    QProcess pair;
    QString port;
    QProcess relais;
};

TEST_F(ArretPendantMiseAJour, SigtermWhileTheUpdateDialogWaitsEndsTheRelay)
{
    web->Repondre("/soapInfos.php", Offre());
    ArreterPendant(QStringLiteral("jour automatique"));
}

TEST_F(ArretPendantMiseAJour, SigtermWhileTheServiceFaultIsShownEndsTheRelay)
{
    web->Repondre("/soapInfos.php",
                  Reponse(500, "Internal Server Error",
                          "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body><E:Fault>"
                          "<faultcode>E:Server</faultcode><faultstring>Base de donnees en maintenance</faultstring>"
                          "</E:Fault></E:Body></E:Envelope>"));
    ArreterPendant(QStringLiteral("\"Information"));
}

} // namespace
} // namespace sorv::essai

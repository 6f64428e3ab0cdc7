// The headless relay program refreshes its language module from the web
// folder its Config.lng names, once it listens: installed in a folder of
// its own (the program, its module and Config.lng side by side, as a
// machine holds them), linked to the main-server peer in its own process,
// the web folder a loopback server of this process.
#include "tests/app/ServeurHttpTest.h"
#include "tests/relay/support/PairServeurPrincipal.h"
#include "tests/support/AttenteBoucle.h"
#include "tests/support/DossiersEssai.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace sorv::essai {
namespace {

using test::Reponse;
using test::TServeurHttpTest;

QByteArray Lire(const QString& AChemin)
{
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Ecrire(const QString& AChemin, const QByteArray& AOctets)
{
    QFile f(AChemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AOctets) == AOctets.size();
}

class LangueRelais : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier.isValid());
        ASSERT_NE(pair.Port, 0);
        env = EnvironnementRelais(dossier.path());
        // The program where a machine installs it, its shipped module beside.
        const QString programme = QStringLiteral(SORV_RELAIS);
        QDir().mkpath(Chemin("programme"));
        relais = Chemin("programme/sorv-relay");
        if (::link(QFile::encodeName(programme).constData(), QFile::encodeName(relais).constData()) != 0)
            ASSERT_TRUE(QFile::copy(programme, relais));
        module = Chemin("programme/fr.rcc");
        livre = Lire(QFileInfo(programme).absolutePath() + QStringLiteral("/fr.rcc"));
        ASSERT_FALSE(livre.isEmpty());
        ASSERT_TRUE(Ecrire(module, livre));
        motDePasse = Chemin("mdp");
        ASSERT_TRUE(Ecrire(motDePasse, "secret-spr\n"));
        ::chmod(QFile::encodeName(motDePasse).constData(), 0600);
    }
    void TearDown() override
    {
        if (processus.state() != QProcess::NotRunning) {
            processus.kill();
            processus.waitForFinished(5000);
        }
    }

    QString Chemin(const char* ANom) const { return dossier.filePath(QString::fromUtf8(ANom)); }

    void EcrireConfigLng(uint16_t APortWeb)
    {
        ASSERT_TRUE(Ecrire(Chemin("programme/Config.lng"),
                           "Defaut=fr.rcc\r\nCheminMiseAJour=http://127.0.0.1:" + QByteArray::number(APortWeb) +
                               "/langue/\r\n"));
    }
    void Demarrer()
    {
        processus.setProcessEnvironment(env);
        processus.start(relais, {QStringLiteral("127.0.0.1"), QString::number(pair.Port),
                                 QStringLiteral("-FichierMotDePasse"), motDePasse, QStringLiteral("-Parametres"),
                                 Chemin("relais.xcfg"), QStringLiteral("-PortRelais"), QStringLiteral("0"),
                                 QStringLiteral("-PortUdpRelais"), QStringLiteral("0")});
        ASSERT_TRUE(processus.waitForStarted(GardeDemarrageMs));
    }
    // The relay's output read so far, what the pipe holds now included.
    bool Ecoute()
    {
        while (processus.waitForReadyRead(0)) {
        }
        while (processus.canReadLine())
            sortie << QString::fromUtf8(processus.readLine().trimmed());
        for (const QString& l : sortie)
            if (l.startsWith(QStringLiteral("ECOUTE TCP ")))
                return true;
        return false;
    }
    // SIGTERM: the relay ends cleanly.
    void Arreter()
    {
        processus.terminate();
        ASSERT_TRUE(Attendre([this] { return processus.state() == QProcess::NotRunning; }));
        EXPECT_EQ(processus.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(processus.exitCode(), 0) << processus.readAllStandardError().toStdString();
    }

    QTemporaryDir dossier;
    TPairServeurPrincipal pair;
    QProcessEnvironment env;
    QString relais;
    QString module;
    QByteArray livre;
    QString motDePasse;
    QProcess processus;
    QStringList sortie;
};

// The module is asked for once the relay listens, and a newer one published
// there replaces the one at hand.
TEST_F(LangueRelais, AsksForItsModuleOnceItListensAndTakesTheNewOne)
{
    const QByteArray nouveau = Lire(QStringLiteral(SORV_MODULE_LANGUE_ESSAI));
    ASSERT_FALSE(nouveau.isEmpty());
    ASSERT_NE(nouveau, livre);
    TServeurHttpTest web;
    web.Repondre("/langue/fr.rcc.md5",
                 Reponse(200, "OK", QCryptographicHash::hash(nouveau, QCryptographicHash::Md5).toHex()));
    web.Repondre("/langue/fr.rcc", Reponse(200, "OK", nouveau));
    EcrireConfigLng(web.Port());
    Demarrer();

    ASSERT_TRUE(Attendre([&] { return Ecoute() || processus.state() == QProcess::NotRunning; }, GardeDemarrageMs));
    ASSERT_TRUE(Ecoute()) << sortie.join('\n').toStdString() << processus.readAllStandardError().toStdString();
    EXPECT_TRUE(Attendre([&] { return Lire(module) == nouveau; }));
    EXPECT_EQ(web.NombreRequetes("/langue/fr.rcc.md5"), 1);
    EXPECT_EQ(web.NombreRequetes("/langue/fr.rcc"), 1);
    Arreter();
}

// A web server that accepts and never answers: the relay listens all the
// same, before its request, which is still waiting when the relay stops.
TEST_F(LangueRelais, AHostThatNeverAnswersDoesNotHoldTheListenerBack)
{
    TServeurHttpTest muet;
    muet.Repondre("/langue/fr.rcc.md5", test::Silence());
    EcrireConfigLng(muet.Port());
    Demarrer();

    // The request is looked for first, the relay's output read after it:
    // whatever the relay wrote before it connected is there by then.
    bool demande = false;
    bool ecoutaitDeja = false;
    ASSERT_TRUE(Attendre(
        [&] {
            if (!demande && muet.NombreRequetes("/langue/fr.rcc.md5") > 0) {
                demande = true;
                ecoutaitDeja = Ecoute();
            }
            return (demande && Ecoute()) || processus.state() == QProcess::NotRunning;
        },
        GardeDemarrageMs));
    ASSERT_TRUE(demande) << sortie.join('\n').toStdString() << processus.readAllStandardError().toStdString();
    EXPECT_TRUE(ecoutaitDeja) << sortie.join('\n').toStdString();
    EXPECT_EQ(muet.Requetes().size(), 1);
    Arreter();
    EXPECT_EQ(Lire(module), livre);
}

} // namespace
} // namespace sorv::essai

// sorv-relay as it ships, in its windows on a real display (Xvfb), older
// than its main server (the test peer one sub-release ahead, in its own
// process), with an update service of its operator's over HTTPS on
// loopback: its address in the machine registry file, its authority where
// OpenSSL reads a machine's extra authorities (SSL_CERT_FILE). SIGTERM
// while the update dialog waits for a click, or while the box of the
// service's fault is shown, ends the relay as a stop does: within 10 s,
// status 0, the stop journalled. Its operator, clicking the dialog with the
// real pointer (XTest, loaded at run time), reads in the journal what each
// attempt did, once each, in words.
#include "tests/app/ServeurHttpTest.h"
#include "tests/app/update/EnveloppeMajEssai.h"
#include "tests/support/AttenteBoucle.h"
#include "tests/support/DossiersEssai.h"

#include "tests/app/update/CleEssai.h"
#include "tests/ui/support/SkinDeTest.h"

#include "app/frame/ImplInformationApplication.h"
#include "app/journals/JournauxEvenements.h"
#include "app/update/MajAuto.h"
#include "relay/sequence/PersonnalisationRelais.h"
#include "ui/buttons/SkinButton.h"
#include "ui/frame/FicheSkinMAJAuto.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>

#include <dlfcn.h>

namespace sorv::essai {
namespace {

using namespace sorv::test;

// The bound for a stop.
constexpr qint64 DelaiArretMs = 10000;

const char* const ElementsVersion[] = {"Version", "SousVersion", "Release", "SousRelease"};

QString FenetresAffichees(const QString& AOutil, const QStringList& AArguments = {QStringLiteral("-root"),
                                                                              QStringLiteral("-tree")})
{
    QProcess p;
    p.start(AOutil, AArguments);
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The real pointer, through XTest on the test's own connection to the
// display.
class PointeurX11 {
public:
    PointeurX11()
    {
        if (!FLib)
            return;
        FMouvement = reinterpret_cast<Mouvement_t>(dlsym(FLib, "XTestFakeMotionEvent"));
        FBouton = reinterpret_cast<Bouton_t>(dlsym(FLib, "XTestFakeButtonEvent"));
        FSync = reinterpret_cast<Sync_t>(dlsym(FLib, "XSync"));
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            FAffichage = x11->display();
    }
    bool Pret() const { return FMouvement && FBouton && FSync && FAffichage; }
    void Deplacer(QPoint APoint) const
    {
        FMouvement(FAffichage, -1, APoint.x(), APoint.y(), 0);
        FSync(FAffichage, 0);
    }
    void Cliquer(QPoint APoint) const
    {
        Deplacer(APoint);
        FBouton(FAffichage, 1, 1, 0);
        FSync(FAffichage, 0);
        FBouton(FAffichage, 1, 0, 0);
        FSync(FAffichage, 0);
    }

private:
    using Mouvement_t = int (*)(void*, int, int, int, unsigned long);
    using Bouton_t = int (*)(void*, unsigned int, int, unsigned long);
    using Sync_t = int (*)(void*, int);
    void* FLib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    Mouvement_t FMouvement = nullptr;
    Bouton_t FBouton = nullptr;
    Sync_t FSync = nullptr;
    void* FAffichage = nullptr;
};

// The update's entries of a journal: "priority|description|detail".
QStringList EntreesMaj(const QString& AJournal)
{
    static const QRegularExpression ligne(QStringLiteral(
        R"re(AjouterEvenement \("\d+", "Interne", "([^"]*)", "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression maj(QStringLiteral("ise à jour|nstallateur|élécharg"));
    auto clair = [](QString A) {
        return A.replace(QStringLiteral("\\n"), QStringLiteral(" / ")).replace(QStringLiteral("\\'"), QStringLiteral("'"));
    };
    QStringList r;
    for (const QString& l : AJournal.split(u'\n')) {
        const QRegularExpressionMatch m = ligne.match(l);
        if (m.hasMatch() && m.captured(2).contains(maj))
            r << m.captured(1) + u'|' + clair(m.captured(2)) + u'|' + clair(m.captured(3));
    }
    return r;
}

class MiseAJourRelaisFenetres : public ::testing::Test {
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
        sortie = QDir(dossier.path()).filePath(QStringLiteral("installateur-lance"));
        installateur = "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(sortie) + "'\n";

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

    // The service's offer of the main server's version, its installer
    // signed by that key (none: unsigned).
    TReponseHttpTest Offre(const CleTest* ASignataire = nullptr) const
    {
        QByteArray version;
        for (int i = 0; i < 4; ++i)
            version += QByteArray("<") + ElementsVersion[i] + '>' + QByteArray::number(numeros[i]) + "</" +
                       ElementsVersion[i] + '>';
        const QByteArray signature =
            ASignataire ? "<Signature>" + ASignataire->Signer(installateur).toBase64() + "</Signature>" : QByteArray();
        return Reponse(200, "OK",
                       EnveloppeMaj("<MiseAJour><URL>" + adresse + "/setup</URL>" + version +
                                    "<VersionCommerciale>Sorv</VersionCommerciale><DateMAJ>14/12/2026</DateMAJ>" +
                                    signature + "</MiseAJour>"));
    }
    // The maker's key in the machine's settings, as an operator writes it.
    void ConfigurerCle()
    {
        const QDir registre(env.value(QStringLiteral("SORV_REGISTRE_MACHINE")));
        QFile ini(registre.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        QByteArray corps = cle.Publique();
        corps.replace("-----BEGIN PUBLIC KEY-----", "").replace("-----END PUBLIC KEY-----", "");
        ini.write("ClePubliqueInstallateur=" + corps.simplified().replace(" ", "") + "\n");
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
    CleTest cle;
    QByteArray installateur;
    QString sortie;
    QTemporaryDir dossier;
    QProcessEnvironment env;
    std::unique_ptr<TServeurHttpTest> web;
    QByteArray adresse;
    QList<uint8_t> numeros;
    QProcess pair;
    QString port;
    QProcess relais;
};

using ArretPendantMiseAJour = MiseAJourRelaisFenetres;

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
    // The service's fault, with its message, once; nothing offered.
    const QStringList entrees = EntreesMaj(Journal());
    for (const QString& e : entrees)
        std::printf("[ journal  ] faute du service : %s\n", qPrintable(e));
    EXPECT_EQ(entrees, QStringList{"Avertissement|Le service de mise à jour a répondu une erreur : Base de donnees en "
                                   "maintenance|"});
}

} // namespace
} // namespace sorv::essai

namespace sorv::essai {
namespace {

// The dialog as the program lays it out (the same dialog, built here in the
// program's skin): its size and its two buttons' centres.
struct TDispositionMaj {
    QSize Taille;
    QPoint Principal;
    QPoint Second;
};

TDispositionMaj DispositionMaj()
{
    auto skin = test::SkinCommun();
    TFicheSkinMAJAuto f(skin.get());
    f.PreparerMiseAJour(QStringLiteral("v"), QStringLiteral("d"), QString());
    return {f.size(), f.BtnFermer->mapTo(&f, f.BtnFermer->rect().center()),
            f.btnAnnuler->mapTo(&f, f.btnAnnuler->rect().center())};
}

// What the operator does with the update dialog.
enum class TGeste {
    FermerOffre,            // "Fermer" on the offer
    Telecharger,            // the download, then what comes
    TelechargerPuisFermer,  // "Fermer" once downloaded
    TelechargerPuisAnnuler, // "Annuler" while it downloads, then "Fermer"
    TelechargerPuisInstaller,
};

struct TCasMaj {
    const char* Nom;
    TReponseHttpTest Service;
    TReponseHttpTest Installateur;
    bool Cle; // the maker's key in the settings
    TGeste Geste;
    QString Fin; // the outcome's entry: "priority|text" (its start)
};

// One run of the relay for one outcome of an attempt, its operator
// clicking the dialog: the journal says what happened, once, in words,
// after the offer. The lines are printed for the record.
class JournalMiseAJour : public MiseAJourRelaisFenetres {
protected:
    void SetUp() override
    {
        MiseAJourRelaisFenetres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!pointeur.Pret())
            GTEST_SKIP() << "XTest is not available";
        disposition = DispositionMaj();
        QStringList t;
        for (uint8_t n : numeros)
            t << QString::number(n);
        v = t.join(u'.');
    }
    void TearDown() override
    {
        // The pointer leaves the place where the next tests' windows open:
        // a button under it would be drawn hovered.
        if (pointeur.Pret())
            pointeur.Deplacer(QPoint(0, 0));
        MiseAJourRelaisFenetres::TearDown();
    }

    // Returns the time from the installer's request to the outcome's entry.
    double Executer(const TCasMaj& ACas)
    {
        SCOPED_TRACE(ACas.Nom);
        if (ACas.Cle)
            ConfigurerCle();
        web->Repondre("/soapInfos.php", ACas.Service);
        web->Repondre("/setup", ACas.Installateur);

        relais.setProcessEnvironment(env);
        relais.start(QStringLiteral(SORV_RELAIS), {QStringLiteral("127.0.0.1"), port});
        EXPECT_TRUE(relais.waitForStarted(5000));
        auto fini = [&] { return relais.state() == QProcess::NotRunning; };
        auto ecrit = [&](const QString& ADebut) {
            const QStringList lues = EntreesMaj(Journal());
            return std::any_of(lues.begin(), lues.end(), [&](const QString& e) { return e.startsWith(ADebut); });
        };
        // The dialog on the display, where the operator clicks: mapped, and
        // where the window manager has placed it (the same place for a
        // while, as an operator sees it before moving the pointer).
        QPoint origine;
        QPoint vue(-1, -1);
        QElapsedTimer depuis;
        auto dialogue = [&] {
            static const QRegularExpression ligne(QStringLiteral(
                R"((0x[0-9a-f]+) "[^"]*jour automatique[^"]*".*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))"));
            const QRegularExpressionMatch m = ligne.match(FenetresAffichees(xwininfo));
            if (!m.hasMatch() || !FenetresAffichees(xwininfo, {QStringLiteral("-id"), m.captured(1)})
                                      .contains(QStringLiteral("IsViewable")))
                return false;
            EXPECT_EQ(QSize(m.captured(2).toInt(), m.captured(3).toInt()), disposition.Taille);
            const QPoint ici(m.captured(4).toInt(), m.captured(5).toInt());
            if (ici != vue) {
                vue = ici;
                depuis.start();
                return false;
            }
            if (depuis.elapsed() < 500)
                return false;
            origine = ici;
            return true;
        };
        auto cliquer = [&](QPoint ABouton) { pointeur.Cliquer(origine + ABouton); };

        EXPECT_TRUE(Attendre([&] { return dialogue() || fini(); }, GardeDemarrageMs));
        EXPECT_FALSE(fini()) << relais.readAllStandardError().toStdString();
        QElapsedTimer chrono;
        if (ACas.Geste == TGeste::FermerOffre) {
            cliquer(disposition.Second);
        } else {
            cliquer(disposition.Principal);
            EXPECT_TRUE(Attendre([&] { return web->NombreRequetes("/setup") > 0 || fini(); }));
            chrono.start();
        }
        // The second click lands on the dialog as it is then.
        auto dialogueSuivant = [&] {
            vue = QPoint(-1, -1);
            EXPECT_TRUE(Attendre([&] { return dialogue() || fini(); }));
        };
        if (ACas.Geste == TGeste::TelechargerPuisFermer || ACas.Geste == TGeste::TelechargerPuisInstaller) {
            EXPECT_TRUE(Attendre([&] { return ecrit("Informations|Mise à jour téléchargée") || fini(); }));
            dialogueSuivant();
            cliquer(ACas.Geste == TGeste::TelechargerPuisFermer ? disposition.Second : disposition.Principal);
        }
        if (ACas.Geste == TGeste::TelechargerPuisAnnuler) {
            cliquer(disposition.Second);
            EXPECT_TRUE(Attendre([&] { return ecrit("Informations|Téléchargement de la mise à jour annulé") || fini(); }));
            // Back to the offer, which the operator closes.
            dialogueSuivant();
            cliquer(disposition.Second);
        }
        EXPECT_TRUE(Attendre([&] { return ecrit(ACas.Fin) || fini(); }))
            << EntreesMaj(Journal()).join(u'\n').toStdString();
        const double duree = chrono.isValid() ? chrono.elapsed() / 1000.0 : 0;
        if (!fini())
            ::kill(pid_t(relais.processId()), SIGTERM);
        EXPECT_TRUE(Attendre(fini));
        EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(relais.exitCode(), 0) << relais.readAllStandardError().toStdString();

        const QStringList lues = EntreesMaj(Journal());
        for (const QString& e : lues)
            std::printf("[ journal  ] %s : %s\n", ACas.Nom, qPrintable(e));
        // Offered first, once; the outcome last, once; no entry twice.
        EXPECT_FALSE(lues.isEmpty());
        if (lues.isEmpty())
            return duree;
        EXPECT_TRUE(lues.first().startsWith("Informations|Mise à jour proposée : version " + v + ", " +
                                            QString::fromLatin1(adresse) + "/setup|"))
            << lues.first().toStdString();
        EXPECT_TRUE(lues.last().startsWith(ACas.Fin)) << lues.last().toStdString();
        for (const QString& e : lues)
            EXPECT_EQ(lues.count(e), 1) << e.toStdString();
        EXPECT_FALSE(Journal().contains(SMagicKeyParDefaut));
        // An installer runs only when the operator asked for it.
        if (ACas.Geste == TGeste::TelechargerPuisInstaller)
            EXPECT_TRUE(Attendre([&] { return QFile::exists(sortie); }));
        else
            EXPECT_FALSE(QFile::exists(sortie));
        return duree;
    }

    const PointeurX11 pointeur;
    TDispositionMaj disposition;
    QString v;
};

// Suites of their own: each runs as one test of the x11 set, within its
// time limit.
using JournalMajOperateur = JournalMiseAJour;
using JournalMajEchec = JournalMiseAJour;
using JournalMajLent = JournalMiseAJour;
using JournalMajMuet = JournalMiseAJour;
using JournalMajSignature = JournalMiseAJour;

TEST_F(JournalMajOperateur, TheOperatorClosesTheOffer)
{
    Executer({"offre fermée", Offre(), Reponse(200, "OK", installateur), false, TGeste::FermerOffre,
              "Informations|Mise à jour non téléchargée : proposition fermée par l'opérateur (version " + v + ")"});
}

TEST_F(JournalMajOperateur, FermerAfterTheDownloadDeletesTheInstallerAndSaysSo)
{
    Executer({"fermer après le téléchargement", Offre(), Reponse(200, "OK", installateur), false,
              TGeste::TelechargerPuisFermer,
              "Informations|Mise à jour écartée par l'opérateur : installateur téléchargé supprimé sans être lancé "
              "(version " + v + ")"});
}

TEST_F(JournalMajOperateur, TheOperatorCancelsTheDownload)
{
    TReponseHttpTest arrete = Coupee(installateur.left(10));
    arrete.Bloque = true;
    Executer({"téléchargement annulé", Offre(), arrete, false, TGeste::TelechargerPuisAnnuler,
              "Informations|Mise à jour non téléchargée : proposition fermée par l'opérateur (version " + v + ")"});
    EXPECT_EQ(EntreesMaj(Journal()).filter("Informations|Téléchargement de la mise à jour annulé par l'opérateur (version " +
                                           v + ")")
                  .size(),
              1);
}

TEST_F(JournalMajEchec, ACutDownloadFailsInWords)
{
    Executer({"connexion coupée", Offre(), Coupee(installateur), false, TGeste::Telecharger,
              "Avertissement|Échec du téléchargement de la mise à jour (version " + v +
                  ") : La connexion a été coupée avant la fin de la réponse"});
}

TEST_F(JournalMajEchec, AnotherStatusFailsInWords)
{
    Executer({"statut", Offre(), Reponse(404, "Not Found", "absent"), false, TGeste::Telecharger,
              "Avertissement|Échec du téléchargement de la mise à jour (version " + v +
                  ") : Le serveur a répondu HTTP 404 Not Found au lieu de l'installateur."});
}

// The relay's own limits: a trickle is left after its first 30 s window.
TEST_F(JournalMajLent, ATrickleIsLeftAsTooSlow)
{
    TReponseHttpTest goutte = Reponse(200, "OK", installateur + QByteArray(4096, '#'));
    goutte.Goutte = 1;
    goutte.IntervalleMs = 100;
    const double duree = Executer({"au compte-gouttes", Offre(), goutte, false, TGeste::Telecharger,
                                   "Avertissement|Échec du téléchargement de la mise à jour (version " + v +
                                       ") : Le serveur envoie trop lentement : "});
    std::printf("[ délai    ] téléchargement au compte-gouttes quitté %.1f s après sa requête\n", duree);
}

// A server that never answers the download is left on the same window.
TEST_F(JournalMajMuet, ASilentServerIsLeftAsSilent)
{
    const double duree = Executer({"serveur muet", Offre(), Silence(), false, TGeste::Telecharger,
                                   "Avertissement|Échec du téléchargement de la mise à jour (version " + v +
                                       ") : Le serveur ne répond pas depuis 30 s."});
    std::printf("[ délai    ] téléchargement sans réponse quitté %.1f s après sa requête\n", duree);
}

TEST_F(JournalMajSignature, AnInstallerWithoutSignatureIsRefused)
{
    Executer({"sans signature", Offre(), Reponse(200, "OK", installateur), true, TGeste::Telecharger,
              "Avertissement|Mise à jour refusée : installateur sans signature (version " + v + ")"});
}

TEST_F(JournalMajSignature, AnInstallerSignedByAnotherKeyIsRefused)
{
    CleTest autre;
    Executer({"signée d'une autre clé", Offre(&autre), Reponse(200, "OK", installateur), true, TGeste::Telecharger,
              "Avertissement|Mise à jour refusée : signature de l'installateur invalide ou d'une autre clé (version " +
                  v + ")"});
}

TEST_F(JournalMajSignature, TheSignedInstallerIsStarted)
{
    Executer({"installateur lancé", Offre(&cle), Reponse(200, "OK", installateur), true,
              TGeste::TelechargerPuisInstaller, "Informations|Installateur de la mise à jour lancé : "});
}

} // namespace
} // namespace sorv::essai

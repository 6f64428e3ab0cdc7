// The relay in its windows, built as the program builds it (its factory,
// its message boxes, its own Initialiser and settings), older than its main
// server (the test peer in its own process), updates itself to exactly that
// version through its own dialog, clicked through its buttons. The machine
// holds what an operator gives it: the update service's address in the
// machine registry file, the maker's public key there too, and a trusted
// authority for the service's certificate. The service runs on loopback
// alone, as in CI.
#include "tests/app/ServeurHttpTest.h"
#include "tests/app/update/CleEssai.h"
#include "tests/app/update/EnveloppeMajEssai.h"
#include "tests/relay/support/BancRelais.h"
#include "tests/relay/support/BoutonsEssai.h"
#include "tests/relay/support/PairServeurPrincipal.h"
#include "tests/support/DossiersEssai.h"
#include "tests/support/ImagesEssai.h"

#include "app/frame/CmdLine.h"
#include "app/frame/ImplInformationApplication.h"
#include "app/http/ClientHttp.h"
#include "app/journals/JournauxEvenements.h"
#include "app/update/MajAuto.h"
#include "relay/program/ProgrammeRelais.h"
#include "relay/sequence/PersonnalisationRelais.h"
#include "ui/dialogs/GestionMessageSimpleSkin.h"
#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/dialogs/Messages.h"
#include "ui/frame/FicheSkinMAJAuto.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace sorv::essai {
namespace {

using namespace sorv::test;

const char* const ElementsVersion[] = {"Version", "SousVersion", "Release", "SousRelease"};

// What the operator saw and did during one run.
struct TRun {
    int Dialogues = 0;
    bool Installation = false;
    // The dialog being clicked through.
    QPointer<TFicheSkinMAJAuto> Dialogue;
    QStringList Boites; // "title|text" of each message box
    bool Garde = false; // the run had to be stopped by the test
    // The operator cancels the download, then closes the dialog.
    bool Annuler = false;
    int Annulations = 0;
    bool Arret = false;  // the operator asked for the stop while a window waited
};

class MiseAJourRelais : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier.isValid());
        const QDir d(dossier.path());
        for (const char* v : VariablesDossiers) {
            QDir().mkpath(d.filePath(QString::fromLatin1(v)));
            variables.push_back(std::make_unique<TVariable>(v, d.filePath(QString::fromLatin1(v)).toUtf8()));
        }
        for (const char* v : {"SORV_REGISTRE_UTILISATEUR", "SORV_REGISTRE_MACHINE", "SORV_SYSLOG_SOCKET"})
            variables.push_back(std::make_unique<TVariable>(v, d.filePath(QString::fromLatin1(v)).toUtf8()));
        // The main server one sub-release ahead of the relay.
        numeros = TypeVersion::Create(VersionSorv(), 4).Numeros;
        ++numeros[3];
        QStringList texte;
        for (uint8_t n : numeros)
            texte << QString::number(n);
        variables.push_back(std::make_unique<TVariable>("SORV_PAIR_VERSION", texte.join(u'.').toLatin1()));
        pair = std::make_unique<TPairServeurPrincipal>();
        ASSERT_NE(pair->Port, 0);

        // The update service, its certificate under an authority this
        // machine trusts.
        const auto [certificat, cle] = CertificatAutoSigne();
        web = std::make_unique<TServeurHttpTest>(certificat, cle);
        TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({certificat});
        adresse = "https://127.0.0.1:" + QByteArray::number(web->Port());
        ReglerService(adresse + "/soapInfos.php");

        sortie = d.filePath(QStringLiteral("installateur-lance"));
        // The installer records its arguments, whole or not at all.
        installateur = "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(sortie) + ".part' && mv '" +
                       QFile::encodeName(sortie) + ".part' '" + QFile::encodeName(sortie) + "'\n";
        web->Repondre("/setup", Reponse(200, "OK", installateur));

        // What the program sets up in its windows before the application.
        ForcerModeSansAffichage(0);
        IPtr<IGestionMessageSimple> skin(New<TGestionMessageSimpleSkin>(true));
        pile = IPtr<IPileGestionMessageSimple>(New<TPileGestionMessageSimple>(skin.get()));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    }
    void TearDown() override
    {
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
        TCmdLine::DefinirArguments({});
        ForcerModeSansAffichage(-1);
        web.reset();
        pair.reset();
    }

    // The machine registry file as an operator writes it.
    void ReglerService(const QByteArray& AAdresse)
    {
        const QDir d(qEnvironmentVariable("SORV_REGISTRE_MACHINE"));
        QDir().mkpath(d.path());
        QFile f(d.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray corps = cle.Publique();
        corps.replace("-----BEGIN PUBLIC KEY-----", "").replace("-----END PUBLIC KEY-----", "");
        f.write("[MiseAJour]\nAdresseService=" + AAdresse + "\nClePubliqueInstallateur=" +
                corps.simplified().replace(" ", "") + "\n");
    }

    // The relay's HTML journal, all its files together.
    QString Journal() const
    {
        QString texte;
        QDirIterator i(dossier.path(), {QStringLiteral("Journal*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (i.hasNext()) {
            QFile f(i.next());
            if (f.open(QIODevice::ReadOnly))
                texte += QString::fromUtf8(f.readAll());
        }
        return texte;
    }
    // The journal's lines of the update's entries (its category, that
    // priority, a text that starts so).
    QStringList EntreesMaj(const QString& APriorite, const QString& ADebut) const
    {
        return Journal().split(u'\n').filter(QStringLiteral("\"%1\", \"%2\", \"%3")
                                                  .arg(SCategorieJournalMaj, APriorite, EchapperValeurJournal(ADebut)));
    }
    QString AdresseSetup() const { return QString::fromLatin1(adresse) + QStringLiteral("/setup"); }

    // The service's offer of that version, the installer signed by that key
    // (none: unsigned).
    TReponseHttpTest Offre(const QList<uint8_t>& ANumeros, const CleTest* ASignataire) const
    {
        QByteArray version;
        for (int i = 0; i < 4; ++i)
            version += QByteArray("<") + ElementsVersion[i] + '>' + QByteArray::number(ANumeros[i]) + "</" +
                       ElementsVersion[i] + '>';
        const QByteArray signature =
            ASignataire ? "<Signature>" + ASignataire->Signer(installateur).toBase64() + "</Signature>" : QByteArray();
        return Reponse(200, "OK",
                       EnveloppeMaj("<MiseAJour><URL>" + adresse + "/setup</URL>" + version +
                                    "<VersionCommerciale>Sorv</VersionCommerciale><DateMAJ>14/12/2026</DateMAJ>" +
                                    signature + "</MiseAJour>"));
    }
    TReponseHttpTest Offre(const QList<uint8_t>& ANumeros, const CleTest& ASignataire) const
    {
        return Offre(ANumeros, &ASignataire);
    }
    QString Versions() const
    {
        QStringList t;
        for (uint8_t n : numeros)
            t << QString::number(n);
        return t.join(u'.');
    }

    // The relay as the program runs it in its windows, started on the main
    // server's address, until it ends. Meanwhile the operator clicks the
    // update dialog through, reads and closes every box, and stops the
    // relay (as SIGTERM does) once the version mismatch has been shown.
    TRun Executer(bool AAnnuler = false)
    {
        TRun run;
        run.Annuler = AAnnuler;
        const QStringList arguments{QStringLiteral("127.0.0.1"), QString::number(pair->Port),
                                    QStringLiteral("-Parametres"), dossier.filePath(QStringLiteral("relais.xcfg")),
                                    QStringLiteral("-PortRelais"), QStringLiteral("0"),
                                    QStringLiteral("-PortUdpRelais"), QStringLiteral("0")};
        TOptionsRelais options;
        QString erreur;
        EXPECT_TRUE(LireLigneCommandeRelais(arguments, options, erreur, true)) << erreur.toStdString();
        EXPECT_TRUE(options.Fenetres);
        TCmdLine::DefinirArguments(QStringList{QStringLiteral("sorv-relay")} + arguments);
        auto* app = static_cast<TApplicationRelaisSorv*>(CreerInstanceApplication(arguments, options.Fenetres));
        app->FichierParametres = options.FichierParametres;
        app->PortTcpRelais = options.PortRelais;
        app->PortUdpRelais = options.PortUdpRelais;

        QTimer operateur;
        operateur.setInterval(10);
        QObject::connect(&operateur, &QTimer::timeout, [&] { Agir(app, run); });
        operateur.start();
        QTimer garde;
        garde.setSingleShot(true);
        QObject::connect(&garde, &QTimer::timeout, [&] {
            run.Garde = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = dynamic_cast<TFicheSkinMAJAuto*>(w))
                    f->Fermer(2);
                else if (auto* d = dynamic_cast<QDialog*>(w); d && d->isVisible())
                    d->reject();
            app->Terminer();
        });
        garde.start(GardeAttenteMs);
        app->Executer();
        operateur.stop();
        garde.stop();
        app->Free();
        return run;
    }

    void Agir(TApplicationRelaisSorv* AApp, TRun& ARun)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            // A stop asked for (as SIGTERM does) while that window waits:
            // nothing is clicked any more.
            if (ArreterPendant && ArreterPendant(w)) {
                if (!ARun.Arret) {
                    ARun.Arret = true;
                    AApp->Terminer();
                }
                return;
            }
            if (auto* f = dynamic_cast<TFicheSkinMAJAuto*>(w)) {
                QWidget* bouton = BoutonPrincipalMaj(f);
                QWidget* second = BoutonSecondMaj(f);
                if (ARun.Annuler && ARun.Dialogue == f && second->isEnabled()) {
                    // Cancelled while it downloads; then closed.
                    // Once the stalled service holds the download.
                    if (LibelleBoutonSecondMaj(f) == QStringLiteral("Annuler") &&
                        web->NombreRequetes("/setup") == 0)
                        return;
                    if (LibelleBoutonSecondMaj(f) == QStringLiteral("Annuler"))
                        ++ARun.Annulations;
                    else if (ARun.Annulations == 0)
                        return;
                    QTest::mouseClick(second, Qt::LeftButton);
                    return;
                }
                if (ARun.Dialogue != f && bouton->isEnabled()) {
                    ++ARun.Dialogues;
                    ARun.Dialogue = f;
                    GarderImage(f->grab().toImage(), QStringLiteral("sorv-maj-relais.png"));
                    // The download runs inside the click; the windows may
                    // have changed by its end. To act during it, the
                    // operator clicks from outside this timer, which does
                    // not fire again while its own call waits.
                    if (ARun.Annuler)
                        QTimer::singleShot(0, bouton, [bouton] { QTest::mouseClick(bouton, Qt::LeftButton); });
                    else
                        QTest::mouseClick(bouton, Qt::LeftButton);
                    return;
                } else if (bouton->isEnabled() &&
                           LibelleBoutonPrincipalMaj(f) == QStringLiteral("Installer la mise à jour")) {
                    ARun.Installation = true;
                    QTest::mouseClick(bouton, Qt::LeftButton);
                    return;
                }
            } else if (auto* b = dynamic_cast<TKorCustomBoiteDeDialogue*>(w); b && dynamic_cast<INCheckBoxable*>(w)) {
                // A message box (a general one too, as a refusal's warning):
                // read, then closed as the operator does.
                auto* n = dynamic_cast<INCheckBoxable*>(b);
                TFrameNCheckBox* cadre = n ? n->CadreNCheckBox() : nullptr;
                // A general box's title is its caption.
                QString titre = cadre ? cadre->GetTitreMessage() : QString();
                if (!dynamic_cast<TKorCustomMessage*>(w))
                    titre = b->Caption();
                ARun.Boites << titre + u'|' + (cadre ? cadre->GetTexteMessage() : QString());
                if (QWidget* ok = BoutonOk(b))
                    QTest::mouseClick(ok, Qt::LeftButton);
                else
                    b->close();
                if (titre == SVersionRelaisInferieure)
                    AApp->Terminer();
                return;
            }
        }
    }

    // The window during which the operator stops the relay (none: never).
    std::function<bool(QWidget*)> ArreterPendant;
    QTemporaryDir dossier;
    std::vector<std::unique_ptr<TVariable>> variables;
    QList<uint8_t> numeros;
    std::unique_ptr<TPairServeurPrincipal> pair;
    std::unique_ptr<TServeurHttpTest> web;
    IPtr<IPileGestionMessageSimple> pile;
    CleTest cle;
    QByteArray adresse, installateur;
    QString sortie;
};

TEST_F(MiseAJourRelais, OlderThanItsServerItUpdatesToThatVersionThroughItsDialog)
{
    web->Repondre("/soapInfos.php", Offre(numeros, cle));
    const TRun run = Executer();
    EXPECT_FALSE(run.Garde) << run.Boites.join(u'\n').toStdString();

    // One request, for exactly the server's version.
    ASSERT_EQ(web->NombreRequetes("/soapInfos.php"), 1);
    const QByteArray demande = web->Requetes().first().Corps;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(demande.contains("&lt;" + QByteArray(ElementsVersion[i]) + "&gt;" +
                                     QByteArray::number(numeros[i]) + "&lt;/" + ElementsVersion[i] + "&gt;"))
            << demande.toStdString();
    // The dialog shown, the installer downloaded on the first click and
    // started on the second, with the program's folder and process.
    EXPECT_EQ(run.Dialogues, 1);
    EXPECT_TRUE(run.Installation);
    EXPECT_EQ(web->NombreRequetes("/setup"), 1);
    ASSERT_TRUE(Attendre([this] { return QFile::exists(sortie); }));
    QFile f(sortie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "silencieux;" + QCoreApplication::applicationDirPath() + "/;" +
                                                  QString::number(QCoreApplication::applicationPid()) + ";");
    // The relay ended without a mismatch shown.
    for (const QString& b : run.Boites)
        EXPECT_FALSE(b.startsWith(SVersionRelaisInferieure)) << b.toStdString();
    // The journal says what the update did: offered, downloaded, the
    // installer started with its arguments; one entry each, never the key.
    const QString v = Versions();
    EXPECT_EQ(EntreesMaj(SJournalInformations, SJournalMajProposee.arg(v, AdresseSetup())).size(), 1) << Journal().toStdString();
    EXPECT_EQ(EntreesMaj(SJournalInformations, SJournalMajTelechargee.arg(v).arg(installateur.size())).size(), 1);
    const QStringList lance = EntreesMaj(SJournalInformations, SJournalMajInstallateurLance.arg(QString(), QString()).trimmed());
    ASSERT_EQ(lance.size(), 1) << Journal().toStdString();
    EXPECT_TRUE(lance[0].contains(EchapperValeurJournal(" silencieux;" + QCoreApplication::applicationDirPath() + "/;" +
                                                        QString::number(QCoreApplication::applicationPid()) + ";") +
                                  "\""))
        << lance[0].toStdString();
    EXPECT_FALSE(Journal().contains(SMagicKeyParDefaut));
    // The end is the stop the update asked for, not a lost link.
    EXPECT_FALSE(Journal().contains(EchapperValeurJournal(SRetourSequence))) << Journal().toStdString();
    EXPECT_TRUE(Journal().contains(EchapperValeurJournal(SArretDemande))) << Journal().toStdString();
}

// A failed service stays silent at start-up; an offer of another version,
// or an installer the maker did not sign, starts nothing. Each ends with
// the version mismatch and no installer.
TEST_F(MiseAJourRelais, AFailedUpdateEndsWithTheMismatchAndNoInstaller)
{
    QList<uint8_t> autre = numeros;
    ++autre[3];
    CleTest etrangere;
    // A port where nothing listens.
    uint16_t ferme = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        ferme = s.serverPort();
    }
    const QString v = Versions();
    const struct {
        const char* Nom;
        TReponseHttpTest Reponse;
        QByteArray Adresse; // empty: the service's
        bool Signale;       // a box says why before the mismatch
        QString Cause;      // the box's cause of a refusal
        QString Entree;     // the journal's warning
    } cas[] = {
        {"HTTP 500 with a text", Reponse(500, "Internal Server Error", "Erreur interne du serveur"), {}, false, {}, {}},
        {"answer cut short", Coupee(Offre(numeros, cle).Corps), {}, false, {}, {}},
        {"no connection", {}, "https://127.0.0.1:" + QByteArray::number(ferme) + "/soapInfos.php", false, {}, {}},
        {"another version", Offre(autre, cle), {}, false, {}, {}},
        {"installer signed by another key", Offre(numeros, etrangere), {}, true, SInstallateurNonSigne,
         SJournalMajSignatureInvalide.arg(v)},
        {"installer without a signature", Offre(numeros, nullptr), {}, true, SInstallateurSansSignature,
         SJournalMajSansSignature.arg(v)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        web->Repondre("/soapInfos.php", c.Reponse);
        ReglerService(c.Adresse.isEmpty() ? adresse + "/soapInfos.php" : c.Adresse);
        const int setups = web->NombreRequetes("/setup");
        const TRun run = Executer();
        EXPECT_FALSE(run.Garde);
        // The mismatch, with both versions, and before it a reason only
        // where the operator was asked something.
        ASSERT_FALSE(run.Boites.isEmpty());
        qsizetype mismatch = -1;
        for (qsizetype i = 0; i < run.Boites.size() && mismatch < 0; ++i)
            if (run.Boites[i].startsWith(SVersionRelaisInferieure + u'|' + SVersionDuRelais))
                mismatch = i;
        ASSERT_GE(mismatch, 0) << run.Boites.join(u'\n').toStdString();
        EXPECT_EQ(mismatch, c.Signale ? 1 : 0) << run.Boites.join(u'\n').toStdString();
        for (const QString& b : run.Boites)
            EXPECT_FALSE(b.contains(SReponseXmlInvalide.trimmed())) << b.toStdString();
        // The dialog only for an offer of the server's version.
        EXPECT_EQ(run.Dialogues, c.Signale ? 1 : 0);
        EXPECT_FALSE(run.Installation);
        EXPECT_EQ(web->NombreRequetes("/setup"), setups + (c.Signale ? 1 : 0));
        EXPECT_FALSE(QFile::exists(sortie));
        if (c.Signale) {
            // The refusal: its own cause in a warning's box, and in the
            // journal, once, after the offer.
            // The download went well: the box does not begin with its error.
            EXPECT_EQ(run.Boites[0], STitreMajRefusee + u'|' +
                                         "La nouvelle version du logiciel a été téléchargée, mais elle ne peut pas "
                                         "être installée.\r\n\r\n" + SDetails + "\r\n" + c.Cause);
            EXPECT_EQ(EntreesMaj(SJournalAvertissement, c.Entree).size(), 1) << Journal().toStdString();
            EXPECT_EQ(EntreesMaj(SJournalInformations, SJournalMajProposee.arg(v, AdresseSetup())).size(), 1);
            EXPECT_TRUE(EntreesMaj(SJournalInformations, SJournalMajInstallateurLance.arg(QString(), QString()).trimmed())
                            .isEmpty());
            // Each run reads its own entries.
            QDirIterator i(dossier.path(), {QStringLiteral("Journal*.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
            while (i.hasNext())
                QFile::remove(i.next());
        }
    }
}

// The operator cancels the download of a stalled service from the dialog:
// it ends at once, no installer stays, the dialog offers the download
// again and, closed, leaves the relay with the mismatch; the journal says
// the download was cancelled.
TEST_F(MiseAJourRelais, ACancelledDownloadLeavesNothingAndIsJournalled)
{
    web->Repondre("/soapInfos.php", Offre(numeros, cle));
    TReponseHttpTest arrete = Coupee(installateur.left(10));
    arrete.Bloque = true;
    web->Repondre("/setup", arrete);
    const TRun run = Executer(true);
    EXPECT_FALSE(run.Garde) << run.Boites.join(u'\n').toStdString();
    EXPECT_EQ(run.Annulations, 1);
    EXPECT_FALSE(run.Installation);
    EXPECT_EQ(web->NombreRequetes("/setup"), 1);
    EXPECT_FALSE(QFile::exists(sortie));
    EXPECT_TRUE(QDir(qEnvironmentVariable("TMPDIR")).entryList({QStringLiteral("Setup_*")}).isEmpty());
    // Nothing shown for the cancel: the mismatch alone.
    ASSERT_EQ(run.Boites.size(), 1) << run.Boites.join(u'\n').toStdString();
    EXPECT_TRUE(run.Boites[0].startsWith(SVersionRelaisInferieure + u'|')) << run.Boites[0].toStdString();
    EXPECT_EQ(EntreesMaj(SJournalInformations, SJournalMajAnnulee.arg(Versions())).size(), 1) << Journal().toStdString();
}

// A stop asked for (as SIGTERM does) while the update dialog waits for its
// first click, or while the box of the service's fault is shown: the
// window goes, nothing is downloaded or started, and the relay ends
// without the test having to close anything.
TEST_F(MiseAJourRelais, AStopWhileItsDialogOrTheServiceFaultWaitsEndsTheRelay)
{
    const struct {
        const char* Nom;
        TReponseHttpTest Reponse;
        std::function<bool(QWidget*)> Fenetre;
    } cas[] = {
        {"the update dialog", Offre(numeros, cle),
         [](QWidget* w) { return dynamic_cast<TFicheSkinMAJAuto*>(w) != nullptr; }},
        {"the service's fault",
         Reponse(500, "Internal Server Error",
                 "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body><E:Fault>"
                 "<faultcode>E:Server</faultcode><faultstring>Base de donnees en maintenance</faultstring>"
                 "</E:Fault></E:Body></E:Envelope>"),
         [](QWidget* w) {
             auto* n = dynamic_cast<INCheckBoxable*>(w);
             TFrameNCheckBox* cadre = n ? n->CadreNCheckBox() : nullptr;
             return cadre && cadre->GetTexteMessage().startsWith(SErreurMaj);
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        web->Repondre("/soapInfos.php", c.Reponse);
        ArreterPendant = c.Fenetre;
        const int requetes = web->NombreRequetes("/soapInfos.php");
        const TRun run = Executer();
        EXPECT_TRUE(run.Arret) << run.Boites.join(u'\n').toStdString();
        EXPECT_FALSE(run.Garde) << run.Boites.join(u'\n').toStdString();
        EXPECT_EQ(web->NombreRequetes("/soapInfos.php"), requetes + 1);
        EXPECT_EQ(run.Dialogues, 0);
        EXPECT_FALSE(run.Installation);
        EXPECT_EQ(web->NombreRequetes("/setup"), 0);
        EXPECT_FALSE(QFile::exists(sortie));
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    }
}

} // namespace
} // namespace sorv::essai

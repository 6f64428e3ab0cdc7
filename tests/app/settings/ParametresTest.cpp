#include "app/frame/ImplInformationApplication.h"
#include "app/journals/JournauxEvenements.h"
#include "app/settings/PersistanceParametresApplicatif.h"
#include "platform/JournalSysteme.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/FichiersEssai.h"
#include "tests/support/JournauxNotes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;

namespace {

QByteArray Lire(const QString& f)
{
    return essai::LireFichier(f);
}

void Ecrire(const QString& f, const QByteArray& b)
{
    essai::EcrireFichier(f, b);
}

QByteArray Copie(const char* section, const char* valeur)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT><") + section + "><Valeur>" + valeur +
           "</Valeur></" + section + "></ROOT>";
}

QList<QString>* gAvertissements = nullptr;

void Capturer(QtMsgType, const QMessageLogContext&, const QString& ATexte)
{
    if (gAvertissements)
        gAvertissements->append(ATexte);
}

class Parametres : public ::testing::Test {
protected:
    void SetUp() override { Installer({5, 2, 0, 3}); }
    void TearDown() override
    {
        TSingletonDictionnaireExtensions::ViderExtensions();
        for (const auto& [nom, valeur, avait] : {std::tuple{"XDG_DATA_DIRS", FDataDirs, FAvaitDataDirs},
                                                  std::tuple{"XDG_DATA_HOME", FDataHome, FAvaitDataHome}}) {
            if (avait)
                qputenv(nom, valeur);
            else
                qunsetenv(nom);
        }
    }
    void Installer(std::initializer_list<uint8_t> version)
    {
        qputenv("XDG_DATA_DIRS", dir.filePath("communs").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("perso").toUtf8());
        IPtr<IInformationApplication> info(
            New<TInformationApplication>("Test", true, TypeVersion::Create(version, "Test")));
        TSingletonDictionnaireExtensions::ViderExtensions();
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, info.get());
    }
    // The section "S" with its "Valeur".
    static void DefinirValeur(TPersistanceParametresApplicatif& p, const char* valeur, bool remplacer = false)
    {
        xmlNodePtr s = nullptr;
        p.GetSection("S", 0, remplacer, s);
        TNoeudXML e;
        AjouterElementTexte(s, "Valeur", valeur, e);
    }
    IPtr<TPersistanceParametresApplicatif> Ouvrir()
    {
        return IPtr<TPersistanceParametresApplicatif>(
            New<TPersistanceParametresApplicatif>(fichier, New<TRecuperateurConfiguration>()));
    }
    QString CopieVersion(const char* nom) { return dir.filePath(QStringLiteral("communs/Korvane/") + nom); }
    // The "Valeur" of section "S" as a start without settings file recovers
    // it from an earlier copy; empty when none gives it.
    QString ValeurRecuperee()
    {
        auto p = Ouvrir();
        xmlNodePtr n = nullptr;
        bool anterieure = false;
        int32_t version = 0;
        QString v;
        if (p->ChercherSection("S", n, anterieure, version) && anterieure)
            LireTexteNoeud(n, "Valeur", "", v);
        return v;
    }

    QByteArray FDataDirs = qgetenv("XDG_DATA_DIRS");
    bool FAvaitDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    QByteArray FDataHome = qgetenv("XDG_DATA_HOME");
    bool FAvaitDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    QTemporaryDir dir;
    QString fichier = dir.filePath("app/relais.xcfg");
};

} // namespace

TEST_F(Parametres, SauvegardeDuneSectionEtDeLaCopie)
{
    auto p = Ouvrir();
    xmlNodePtr s = nullptr;
    p->GetSection("ParametresConnexionServeur", 2, true, s);
    TNoeudXML e;
    AjouterElementTexte(s, "Port", "49600", e);
    AjouterElementBooleen(s, "Actif", true, e);
    AjouterElementBooleen(s, "Journal", false, e);
    p->GetSection("Autre", 0, false, s);
    ASSERT_TRUE(p->Sauvegarder());
    const QByteArray attendu = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<ROOT VERSION=\"5.2.0.3\">\r\n"
                               "\t<ParametresConnexionServeur VERSION=\"2\">"
                               "<Port>49600</Port><Actif>true</Actif><Journal>false</Journal>"
                               "</ParametresConnexionServeur>\r\n"
                               "\t<Autre/>\r\n"
                               "</ROOT>\r\n";
    EXPECT_EQ(Lire(fichier), attendu);
    EXPECT_EQ(QFile::permissions(fichier) & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(Lire(CopieVersion("5- 2.mxcfg")), attendu);
    EXPECT_EQ(QFile::permissions(CopieVersion("5- 2.mxcfg")) & 0x0077, 0);
    EXPECT_EQ(QDir(dir.filePath("app")).entryList(QDir::Files), QStringList{"relais.xcfg"}); // no leftovers
}

TEST_F(Parametres, LectureDesSections)
{
    Ecrire(fichier, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT VERSION=\"5.2.0.3\">\r\n"
                    "\t<A VERSION=\"3\"><Texte>a &amp; b</Texte><Actif>true</Actif></A>\r\n"
                    "\t<B><Actif>false</Actif></B>\r\n\t<C VERSION=\"x\"/>\r\n</ROOT>\r\n");
    auto p = Ouvrir();
    xmlNodePtr n = nullptr;
    bool anterieure = true;
    int32_t version = 0;
    ASSERT_TRUE(p->ChercherSection("A", n, anterieure, version));
    EXPECT_FALSE(anterieure);
    EXPECT_EQ(version, 3);
    QString texte = "inchangé";
    LireTexteNoeud(n, "Texte", texte, texte);
    EXPECT_EQ(texte, "a & b");
    EXPECT_TRUE(LireBooleenNoeud(n, "Actif", false));
    texte = "inchangé";
    LireTexteNoeud(n, "Absent", texte, texte); // a missing element leaves the value
    EXPECT_EQ(texte, "inchangé");
    ASSERT_TRUE(p->ChercherSection("B", n, anterieure, version));
    EXPECT_EQ(version, 1);
    EXPECT_FALSE(LireBooleenNoeud(n, "Actif", true));
    ASSERT_TRUE(p->ChercherSection("C", n, anterieure, version));
    EXPECT_EQ(version, 1);
    EXPECT_FALSE(p->ChercherSection("D", n, anterieure, version));
    EXPECT_EQ(n, nullptr);
    EXPECT_FALSE(p->ChercherSection("[", n, anterieure, version)); // not a path
}

TEST_F(Parametres, UneSectionRemplaceeEstReecriteEntiere)
{
    Ecrire(fichier, "<ROOT>\r\n\t<A VERSION=\"3\"><X>1</X></A>\r\n\t<B/>\r\n</ROOT>");
    auto p = Ouvrir();
    xmlNodePtr n = nullptr;
    p->GetSection("A", 0, false, n);
    EXPECT_EQ(QString::fromUtf8(TexteXML(n)), "<A VERSION=\"3\"><X>1</X></A>");
    p->GetSection("A", 4, true, n);
    EXPECT_EQ(n, xmlFirstElementChild(p->GetRacine())); // in the old one's place
    EXPECT_EQ(QString::fromUtf8(TexteXML(p->GetRacine())),
              "<ROOT>\r\n\t<A VERSION=\"4\"/>\r\n\t<B/>\r\n</ROOT>");
}

// The same settings saved again, their owners rewriting their sections in
// another order: the same bytes, and nothing written.
TEST_F(Parametres, DesParametresInchangesNeSontPasReecrits)
{
    auto remplir = [](TPersistanceParametresApplicatif& p, QList<const char*> ordre) {
        for (const char* tag : ordre) {
            xmlNodePtr s = nullptr;
            p.GetSection(tag, 1, true, s);
            TNoeudXML e;
            AjouterElementTexte(s, "Valeur", tag, e);
        }
    };
    auto p = Ouvrir();
    remplir(*p, {"A", "B", "C"});
    ASSERT_TRUE(p->Sauvegarder());
    const QByteArray avant = Lire(fichier);
    struct stat s1 {}, s2 {};
    ASSERT_EQ(::stat(QFile::encodeName(fichier).constData(), &s1), 0);
    p = Ouvrir();
    remplir(*p, {"C", "A", "B"});
    ASSERT_TRUE(p->Sauvegarder());
    EXPECT_EQ(Lire(fichier).toStdString(), avant.toStdString());
    ASSERT_EQ(::stat(QFile::encodeName(fichier).constData(), &s2), 0);
    EXPECT_EQ(s1.st_ino, s2.st_ino); // not replaced
}

// A rewrite keeps the file's mode, and its owner where the program may
// give it (root); a new file is private.
TEST_F(Parametres, UnFichierRemplaceGardeSonModeEtSonProprietaire)
{
    auto p = Ouvrir();
    ASSERT_TRUE(p->Sauvegarder());
    EXPECT_EQ(QFile::permissions(fichier) & 0x0077, 0);
    const QByteArray nom = QFile::encodeName(fichier);
    ASSERT_EQ(::chmod(nom.constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(nom.constData(), 4242, 4243), 0);
    DefinirValeur(*p, "changée");
    ASSERT_TRUE(p->Sauvegarder());
    EXPECT_TRUE(Lire(fichier).contains("changée"));
    struct stat s {};
    ASSERT_EQ(::stat(nom.constData(), &s), 0);
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(s.st_uid, 4242u);
        EXPECT_EQ(s.st_gid, 4243u);
    }
}

// A start clears what saves killed midway left beside the settings: their
// own temporary names only, regular files only, none that a save under way
// holds.
TEST_F(Parametres, LesTemporairesDeSauvegardesInterrompuesSontRetires)
{
    const QString d = dir.filePath("app");
    QDir().mkpath(d);
    const QString temporaire = "relais.xcfg.Ab12Cd";
    const QStringList gardes = {"relais.xcfg.Ab12C", "relais.xcfg.Ab-2Cd", "autre.xcfg.Ab12Cd", "relais.xcfg.Ab12Cde",
                                "relais.xcfg.illisible"};
    for (const QString& n : gardes + QStringList{temporaire})
        Ecrire(d + '/' + n, "x");
    const QString cible = dir.filePath("cible");
    Ecrire(cible, "à garder");
    ASSERT_TRUE(QFile::link(cible, d + "/relais.xcfg.Ln12Ln"));
    const QString tenu = d + "/relais.xcfg.Tn12Tn";
    Ecrire(tenu, "en cours");
    const int fd = ::open(QFile::encodeName(tenu).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    auto p = Ouvrir();
    const QStringList restants = QDir(d).entryList(QDir::Files | QDir::System | QDir::Hidden);
    EXPECT_FALSE(restants.contains(temporaire));
    for (const QString& n : gardes + QStringList{"relais.xcfg.Ln12Ln", "relais.xcfg.Tn12Tn"})
        EXPECT_TRUE(restants.contains(n)) << n.toStdString();
    EXPECT_EQ(Lire(cible), "à garder");
    ::close(fd);
}

// An unreadable file that cannot be set aside (a thousand earlier ones
// already are) is never deleted nor saved over: the program runs on the
// earlier copy, and says so truly.
TEST_F(Parametres, UnFichierIllisibleQuiNePeutEtreMisDeCoteResteEnPlace)
{
    Ecrire(CopieVersion("5- 1.mxcfg"), Copie("S", "cinq-un"));
    Ecrire(fichier + ".illisible", "");
    for (int i = 2; i <= 1000; ++i)
        Ecrire(fichier + ".illisible." + QString::number(i), "");
    const QByteArray abime = "<ROOT><S>";
    Ecrire(fichier, abime);
    QList<QString> messages;
    gAvertissements = &messages;
    const QtMessageHandler ancien = qInstallMessageHandler(&Capturer);
    EXPECT_EQ(ValeurRecuperee(), "cinq-un");
    auto p = Ouvrir();
    DefinirValeur(*p, "nouvelle");
    EXPECT_FALSE(p->Sauvegarder());
    qInstallMessageHandler(ancien);
    gAvertissements = nullptr;
    EXPECT_EQ(Lire(fichier), abime);
    EXPECT_TRUE(messages.filter("supprimé").isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(messages.filter("gardé en place").isEmpty()) << messages.join(u'\n').toStdString();
    // Room made: the next save sets it aside and writes the settings.
    QFile::remove(fichier + ".illisible.1000");
    EXPECT_TRUE(p->Sauvegarder());
    EXPECT_EQ(Lire(fichier + ".illisible.1000"), abime);
    EXPECT_TRUE(Lire(fichier).contains("nouvelle"));
}

TEST_F(Parametres, RecuperationDeLaVersionAnterieure)
{
    Ecrire(CopieVersion("5- 0.mxcfg"), Copie("S", "cinq-zero"));
    Ecrire(CopieVersion("5- 1.mxcfg"), Copie("S", "cinq-un"));
    Ecrire(CopieVersion("6- 0.mxcfg"), Copie("S", "six"));
    Ecrire(CopieVersion("x- 1.mxcfg"), Copie("S", "mal nommé"));
    Ecrire(CopieVersion("4-300.mxcfg"), Copie("S", "hors bornes"));
    auto p = Ouvrir();
    xmlNodePtr n = nullptr;
    bool anterieure = false;
    int32_t version = 0;
    ASSERT_TRUE(p->ChercherSection("S", n, anterieure, version));
    EXPECT_TRUE(anterieure);
    QString v;
    LireTexteNoeud(n, "Valeur", "", v);
    EXPECT_EQ(v, "cinq-un");
    EXPECT_EQ(xmlChildElementCount(p->GetRacine()), 0u);

    // After a reinstallation of the same version, its own copy is used.
    Ecrire(CopieVersion("5- 2.mxcfg"), Copie("S", "cinq-deux"));
    p = Ouvrir();
    ASSERT_TRUE(p->ChercherSection("S", n, anterieure, version));
    LireTexteNoeud(n, "Valeur", "", v);
    EXPECT_EQ(v, "cinq-deux");

    // A file that loads never looks at the copies.
    Ecrire(fichier, "<ROOT/>");
    p = Ouvrir();
    EXPECT_FALSE(p->ChercherSection("S", n, anterieure, version));
}

TEST_F(Parametres, FichierIllisibleMisDeCote)
{
    Ecrire(CopieVersion("5- 1.mxcfg"), Copie("S", "cinq-un"));
    Ecrire(CopieVersion("5- 0.mxcfg"), "pas du XML");
    // A document that declares entities is not read either: each reference
    // would be expanded when a value is read.
    QByteArray entites = "<!DOCTYPE ROOT [<!ENTITY e \"" + QByteArray(4000, 'a') + "\">]><ROOT><S>";
    for (int i = 0; i < 250; ++i)
        entites += "&e;";
    entites += "</S></ROOT>";
    const struct {
        QByteArray Contenu;
        const char* Erreur;
    } cas[] = {
        {"<Root><S/></Root>", "root invalide"},
        {"<ROOT><S>", "Erreur Lecture Fichier XML"},
        {"", "Erreur Lecture Fichier XML"},
        {entites, "Erreur Lecture Fichier XML"},
    };
    // Each one is kept beside the others: none replaces an earlier one.
    QString aside = fichier + ".illisible";
    for (const auto& c : cas) {
        const QByteArray& contenu = c.Contenu;
        SCOPED_TRACE(contenu.left(60).toStdString());
        Ecrire(fichier, contenu);
        try {
            ChargerDocumentParametres(fichier);
            ADD_FAILURE();
        } catch (const EErreurXML& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Erreur));
        }
        auto p = Ouvrir();
        EXPECT_FALSE(QFile::exists(fichier));
        EXPECT_EQ(Lire(aside), contenu);
        aside = fichier + ".illisible." + QString::number(&c - cas + 2);
        xmlNodePtr n = nullptr;
        bool anterieure = false;
        int32_t version = 0;
        EXPECT_TRUE(p->ChercherSection("S", n, anterieure, version));
        EXPECT_TRUE(anterieure);
        EXPECT_EQ(xmlChildElementCount(p->GetRacine()), 0u);
    }
    // The only earlier copy is unreadable: nothing to recover.
    QFile::remove(CopieVersion("5- 1.mxcfg"));
    auto p = Ouvrir();
    xmlNodePtr n = nullptr;
    bool anterieure = false;
    int32_t version = 0;
    EXPECT_FALSE(p->ChercherSection("S", n, anterieure, version));
}

TEST_F(Parametres, EchecsDeSauvegarde)
{
    Ecrire(dir.filePath("bloque"), "x");
    IPtr<TPersistanceParametresApplicatif> p(
        New<TPersistanceParametresApplicatif>(dir.filePath("bloque/relais.xcfg"), New<TRecuperateurConfiguration>()));
    EXPECT_FALSE(p->Sauvegarder());
    // A copy that can be written nowhere does not fail the save.
    Ecrire(dir.filePath("communs"), "x");
    Ecrire(dir.filePath("perso"), "x");
    auto q = Ouvrir();
    EXPECT_TRUE(q->Sauvegarder());
    EXPECT_TRUE(QFile::exists(fichier));
}

// An ordinary user cannot write the all-users folder (here a folder under a
// regular file, which not even root can make): the copy goes to the user's
// own data folder, where the next start finds it; the journal says so once,
// at the first save after it is open, and nothing goes to the error output.
TEST_F(Parametres, UnDossierCommunQuiNePeutEtreEcritGardeLaCopieChezLUtilisateur)
{
    Ecrire(dir.filePath("fichier"), "x");
    qputenv("XDG_DATA_DIRS", dir.filePath("fichier/communs").toUtf8());
    platform::DefinirCheminSocketJournalSysteme(dir.filePath("pas-de-syslog"));
    QList<QString> avertissements;
    gAvertissements = &avertissements;
    const QtMessageHandler ancien = qInstallMessageHandler(&Capturer);

    IPtr<IJournauxEvenements> journaux(New<TJournaux>());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journaux.get());
    auto p = Ouvrir();
    DefinirValeur(*p, "gardée");
    // Saved before the journal is open, then three times after.
    EXPECT_TRUE(p->Sauvegarder());
    journaux->CreerJournaux();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(p->Sauvegarder());

    qInstallMessageHandler(ancien);
    gAvertissements = nullptr;
    platform::DefinirCheminSocketJournalSysteme({});
    EXPECT_TRUE(avertissements.isEmpty()) << avertissements.join(u'\n').toStdString();
    const QString copie = dir.filePath("perso/Korvane/5- 2.mxcfg");
    EXPECT_EQ(Lire(copie), Lire(fichier));
    EXPECT_EQ(QFile::permissions(copie) & 0x0077, 0);
    const QString journal = QString::fromUtf8(Lire(journaux->GetNomFichier(TypeGenreJournalEvenements::GJE_HTML)));
    EXPECT_EQ(journal.count(QStringLiteral("Copie des paramètres dans le dossier de l\\'utilisateur")), 1)
        << journal.toStdString();
    EXPECT_TRUE(journal.contains(dir.filePath("fichier/communs/Korvane"))) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("Impossible de créer le dossier"))) << journal.toStdString(); // the cause
    EXPECT_TRUE(journal.contains(copie)) << journal.toStdString();
    journaux = nullptr;
    p = nullptr;

    // The next version starts without its settings file: the user's copy
    // gives them back.
    QFile::remove(fichier);
    Installer({5, 3, 0, 0});
    qputenv("XDG_DATA_DIRS", dir.filePath("fichier/communs").toUtf8());
    EXPECT_EQ(ValeurRecuperee(), "gardée");
}

// The same version copied in both folders: the one written last.
TEST_F(Parametres, LaMemeVersionDansLesDeuxDossiers)
{
    Ecrire(CopieVersion("5- 1.mxcfg"), Copie("S", "commune"));
    Ecrire(dir.filePath("perso/Korvane/5- 1.mxcfg"), Copie("S", "utilisateur"));
    QFile c(CopieVersion("5- 1.mxcfg"));
    ASSERT_TRUE(c.open(QIODevice::ReadWrite));
    ASSERT_TRUE(c.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    c.close();
    for (const char* attendu : {"utilisateur", "commune"}) {
        EXPECT_EQ(ValeurRecuperee(), QString::fromUtf8(attendu));
        // Now the all-users one is the newer.
        QFile u(dir.filePath("perso/Korvane/5- 1.mxcfg"));
        ASSERT_TRUE(u.open(QIODevice::ReadWrite));
        ASSERT_TRUE(u.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    }
}

TEST_F(Parametres, SansIdentiteNiCopies)
{
    TSingletonDictionnaireExtensions::ViderExtensions();
    IPtr<TPersistanceParametresApplicatif> p(New<TPersistanceParametresApplicatif>(fichier, nullptr));
    EXPECT_TRUE(p->Sauvegarder());
    EXPECT_EQ(Lire(fichier), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT/>\r\n");
}

// A full disk: the save answers false and leaves the settings and their copy
// as they were; the failure goes to the journal at the error level.
TEST_F(Parametres, UnDisquePleinGardeLesParametresEtLeurCopie)
{
    IPtr<essai::TJournauxNotes> journaux(New<essai::TJournauxNotes>());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journaux.get());
    auto p = Ouvrir();
    DefinirValeur(*p, "configurée");
    ASSERT_TRUE(p->Sauvegarder());
    const QByteArray avant = Lire(fichier);
    ASSERT_EQ(Lire(CopieVersion("5- 2.mxcfg")), avant);
    DefinirValeur(*p, "perdue", true);
    EXPECT_FALSE(essai::SurDisquePlein([&] { return p->Sauvegarder(); }));
    EXPECT_EQ(Lire(fichier), avant);
    EXPECT_EQ(Lire(CopieVersion("5- 2.mxcfg")), avant);
    ASSERT_EQ(journaux->Lignes.size(), 1);
    EXPECT_EQ(journaux->Lignes[0], "Interne|Anomalie|Enregistrement des paramètres impossible");
    EXPECT_EQ(QDir(dir.filePath("app")).entryList(QDir::Files), QStringList{"relais.xcfg"});
    // With room again the next save holds.
    EXPECT_TRUE(p->Sauvegarder());
    EXPECT_TRUE(Lire(fichier).contains("perdue"));
}

// A save that fails at start, before the journal is open: its entry waits
// for the journal.
TEST_F(Parametres, UnEchecAvantLOuvertureDuJournalYEstEcritEnsuite)
{
    platform::DefinirCheminSocketJournalSysteme(dir.filePath("pas-de-syslog"));
    IPtr<IJournauxEvenements> journaux(New<TJournaux>());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journaux.get());
    auto p = Ouvrir();
    EXPECT_FALSE(essai::SurDisquePlein([&] { return p->Sauvegarder(); }));
    journaux->CreerJournaux();
    const QString journal = QString::fromUtf8(Lire(journaux->GetNomFichier(TypeGenreJournalEvenements::GJE_HTML)));
    platform::DefinirCheminSocketJournalSysteme({});
    EXPECT_EQ(journal.count(QStringLiteral("\"Anomalie\", \"Enregistrement des paramètres impossible\"")), 1)
        << journal.toStdString();
    EXPECT_TRUE(journal.contains(fichier)) << journal.toStdString();
}

// A settings file that is no regular file is read neither for ever nor
// without bound: it is set aside (the link itself), and the copy consulted.
TEST_F(Parametres, UnFichierQuiNEstPasOrdinaireEstMisDeCoteSansEtreLu)
{
    Ecrire(CopieVersion("5- 1.mxcfg"), Copie("S", "cinq-un"));
    QDir().mkpath(dir.filePath("app"));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cibles[] = {fifo, QStringLiteral("/dev/zero")};
    for (const QString& cible : cibles) {
        SCOPED_TRACE(cible.toStdString());
        QFile::remove(fichier);
        ASSERT_TRUE(QFile::link(cible, fichier));
        EXPECT_EQ(ValeurRecuperee(), "cinq-un");
        EXPECT_FALSE(QFileInfo::exists(fichier));
    }
    EXPECT_EQ(QFileInfo(fichier + ".illisible").symLinkTarget(), fifo);
    EXPECT_EQ(QFileInfo(fichier + ".illisible.2").symLinkTarget(), "/dev/zero");
    struct stat s {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &s), 0);
    EXPECT_TRUE(S_ISFIFO(s.st_mode));
}

// The copy linked to something that is not a regular file: refused and left
// as it was, said in the journal; the settings themselves are saved.
TEST_F(Parametres, UneCopieLieeAUnFifoNeLeRemplacePas)
{
    IPtr<essai::TJournauxNotes> journaux(New<essai::TJournauxNotes>());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journaux.get());
    QDir().mkpath(dir.filePath("communs/Korvane"));
    Ecrire(dir.filePath("perso"), "x"); // no user's folder to fall back on
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, CopieVersion("5- 2.mxcfg")));
    auto p = Ouvrir();
    EXPECT_TRUE(p->Sauvegarder());
    EXPECT_TRUE(QFileInfo(fichier).isFile());
    struct stat s {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &s), 0);
    EXPECT_TRUE(S_ISFIFO(s.st_mode));
    EXPECT_EQ(journaux->Lignes, QStringList{"Interne|Anomalie|Copie des paramètres impossible"});
}

// The all-users copy cannot be written (a full disk, where the settings and
// the user's copy need no write): the journal names the cause, and our own
// stale all-users copy goes, so that nothing reads it as the current one.
TEST_F(Parametres, LAncienneCopieCommuneNeResteNiNEstLue)
{
    IPtr<essai::TJournauxNotes> journaux(New<essai::TJournauxNotes>());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journaux.get());
    auto p = Ouvrir();
    DefinirValeur(*p, "courante");
    ASSERT_TRUE(p->Sauvegarder());
    const QString commune = CopieVersion("5- 2.mxcfg");
    const QString utilisateur = dir.filePath("perso/Korvane/5- 2.mxcfg");
    Ecrire(utilisateur, Lire(commune));
    Ecrire(commune, Copie("S", "périmée"));
    p = Ouvrir();
    EXPECT_TRUE(essai::SurDisquePlein([&] { return p->Sauvegarder(); }));
    EXPECT_FALSE(QFileInfo::exists(commune));
    EXPECT_TRUE(Lire(utilisateur).contains("courante"));
    ASSERT_EQ(journaux->Entrees, QStringList{"Copie des paramètres dans le dossier de l'utilisateur"});
    const QString detail = journaux->Details.value(0);
    EXPECT_TRUE(detail.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << detail.toStdString(); // the cause
    EXPECT_TRUE(detail.contains(QStringLiteral("ancienne copie commune ") + commune + QStringLiteral(" est retirée")))
        << detail.toStdString();
    QFile::remove(fichier);
    EXPECT_EQ(ValeurRecuperee(), "courante");
}

/*
 * Checks how the relay's client connection settings are read from and written to an XML document
 * held in memory, and how servers from an older ParamConnex.ini are brought in. Building the
 * storage object does the work: it reads the section, sets the link's port, imports the old file
 * if there is one, saves, makes a desktop shortcut and removes the file. The tests therefore
 * prepare the document, the file and the desktop first, then look at what construction left
 * behind.
 */
#include "relay/settings/StockageParametresConnexionClient.h"
#include "tests/relay/support/BureauEssai.h"

#include "net/roles/KorClient.h"
#include "relay/settings/Raccourci.h"
#include "store/base/Verifiables.h"
#include "tests/support/FichiersEssai.h"
#include "tests/support/JournauxNotes.h"
#include "tests/support/PersistanceMemoire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace sorv {
namespace {

using essai::BureauEssai;

// The storage with all it works on. It is declared last, so it is destroyed before the link and
// the document whose bare pointers it was given.
struct Banc {
    QTemporaryDir dossierExe;
    IPtr<TPersistanceMemoire> doc;
    std::unique_ptr<TKorClient> lien{new TKorClient};
    IPtr<TStockageParametresConnexionClient> stockage;

    // ASection goes inside the PARAMETRES root, and ASauvegardeReussie is the outcome the document
    // gives to a save. A null AIni means no old file, while an empty one that is not null would
    // write an empty file.
    explicit Banc(const char* ASection = "", const QByteArray& AIni = {}, bool ASauvegardeReussie = true)
    {
        doc = IPtr<TPersistanceMemoire>(
            New<TPersistanceMemoire>(ChargerXML(QByteArray("<PARAMETRES>") + ASection + "</PARAMETRES>")));
        // Set before the storage is built, because an import already saves during construction.
        doc->FSauvegardeReussie = ASauvegardeReussie;
        lien->SetPortUdp(QStringLiteral("55200"));
        lien->SetPortUdp(QStringLiteral("1")); // the first port given stays the default
        // The old file too must be in place beforehand: the storage looks for it in this folder
        // when it is built.
        if (!AIni.isNull()) {
            QFile f(CheminIni());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(AIni);
        }
        stockage = IPtr<TStockageParametresConnexionClient>(
            New<TStockageParametresConnexionClient>(lien.get(), doc.get(), false, nullptr, dossierExe.path()));
    }
    QString CheminIni() const { return dossierExe.path() + QStringLiteral("/ParamConnex.ini"); }
    TXiCoordonneesServeurs& Serveurs() { return *stockage->GetServeurs(); }
    // The outside servers when AHors is true, the inside ones otherwise, in the order that Numeros
    // gives.
    std::vector<TypeCoordonneesServeur> Liste(bool AHors)
    {
        std::vector<TypeCoordonneesServeur> r;
        for (const Cardinal n : Serveurs().Numeros(AHors)) {
            TypeCoordonneesServeur s;
            Serveurs().LireStrict(n, s);
            r.push_back(s);
        }
        return r;
    }
};

// An outside server is found by its establishment number, and 0 stands for "none" in the numbers
// returned.
TEST(CoordonneesServeurs, OutsideServersByEstablishmentNumber)
{
    std::unique_ptr<TXiCoordonneesServeurs> t(New<TXiCoordonneesServeurs>());
    const Cardinal n = t->DefinirHorsEtablissement(2, QStringLiteral("a.example"), QStringLiteral("1"),
                                                   QStringLiteral("A"));
    ASSERT_NE(n, 0u);
    // Defining establishment 2 again replaces its values and keeps the entry's number.
    EXPECT_EQ(t->DefinirHorsEtablissement(2, QStringLiteral("b.example"), QStringLiteral("2"), QStringLiteral("B")), n);
    TypeCoordonneesServeur s;
    EXPECT_EQ(t->TrouverHorsEtablissement(2, s), n);
    EXPECT_EQ(s.NomMachine, QStringLiteral("b.example"));
    EXPECT_EQ(s.Designation, QStringLiteral("B"));
    EXPECT_EQ(t->TrouverHorsEtablissement(1, s), 0u);
    TypeCoordonneesServeur dans;
    dans.NomMachine = QStringLiteral("srv");
    EXPECT_NE(t->Creer(dans), 0u);
    EXPECT_EQ(t->Creer(dans), 0u); // the key is unique
    // The outside server is not counted, nor is the duplicate just refused.
    EXPECT_EQ(t->NombreDansEtablissement(), 1);
    // The strict read throws for an unknown number, where the search above returns 0.
    EXPECT_THROW(t->LireStrict(99, s), EExceptionArticleInexistant);
}

TEST(StockageParametresConnexionClient, ReadsTheSection)
{
    // Three outside servers, with no index, index 1 and an index that is no number, then two
    // inside servers that differ only by their designation.
    Banc b("<PARAMETRESCONNEXIONCLIENT VERSION=\"1\"><MODEDELOGIN>1</MODEDELOGIN>"
           "<PORTUDPSERVEUR>55201</PORTUDPSERVEUR>"
           "<SERVEURSHORSETAB>"
           "<SERVEUR><NOMMACHINE>x.example</NOMMACHINE><PORTSERVEUR>49500</PORTSERVEUR><DESIGNATION>X</DESIGNATION>"
           "</SERVEUR>"
           "<SERVEUR><INDICE>1</INDICE><NOMMACHINE>y.example</NOMMACHINE></SERVEUR>"
           "<SERVEUR><INDICE>abc</INDICE><NOMMACHINE>z.example</NOMMACHINE></SERVEUR>"
           "</SERVEURSHORSETAB>"
           "<SERVEURSDANSETAB>"
           "<SERVEUR><NOMMACHINE>srv01</NOMMACHINE><PORTSERVEUR>49500</PORTSERVEUR><DESIGNATION>Lycee</DESIGNATION>"
           "</SERVEUR>"
           "<SERVEUR><NOMMACHINE>srv01</NOMMACHINE><PORTSERVEUR>49500</PORTSERVEUR><DESIGNATION>Copie</DESIGNATION>"
           "</SERVEUR>"
           "</SERVEURSDANSETAB></PARAMETRESCONNEXIONCLIENT>");
    EXPECT_EQ(b.stockage->GetModeDeLogin(), 1);
    EXPECT_EQ(b.lien->GetPortUdp(), QStringLiteral("55201"));
    const auto hors = b.Liste(true);
    ASSERT_EQ(hors.size(), 3u);
    // Without an index (or with one that is no number) the entry takes its position.
    EXPECT_EQ(hors[0].NumeroEtablissement, 1);
    EXPECT_EQ(hors[0].NomMachine, QStringLiteral("x.example"));
    // An index given in the file is taken as it is, even when the first entry already holds 1 by
    // its position. Reading keeps both, where DefinirHorsEtablissement would have replaced the
    // first.
    EXPECT_EQ(hors[1].NumeroEtablissement, 1);
    EXPECT_EQ(hors[1].NomMachine, QStringLiteral("y.example"));
    // "abc" is no number, so the third entry takes 3.
    EXPECT_EQ(hors[2].NumeroEtablissement, 3);
    // Two identical inside servers keep one.
    const auto dans = b.Liste(false);
    // The first one read stays. The designation plays no part in the comparison, since "Copie" is
    // dropped although its name differs.
    ASSERT_EQ(dans.size(), 1u);
    EXPECT_EQ(dans[0].Designation, QStringLiteral("Lycee"));
    // Dropping the duplicate does not by itself ask for the section to be written again.
    EXPECT_FALSE(b.stockage->SectionARecrire());
}

TEST(StockageParametresConnexionClient, MissingSectionGivesTheLinkItsDefaultPorts)
{
    Banc b;
    EXPECT_TRUE(b.stockage->SectionARecrire());
    // The port is the first one the bench gave, not the "1" given after it.
    EXPECT_EQ(b.lien->GetPortUdp(), QStringLiteral("55200"));
    EXPECT_EQ(b.Serveurs().GetNombreArticles(), 0);
    EXPECT_EQ(b.doc->FSauvegardes, 0); // nothing imported, nothing written
}

TEST(StockageParametresConnexionClient, WritesTheSectionInKeyOrder)
{
    Banc b;
    // 0x82 is 130, or 1000 0010 in binary; without the top bit 2 remains, the value written and
    // read back below.
    b.stockage->SetModeDeLogin(0x82); // lower 7 bits
    b.lien->SetPortUdp(QStringLiteral("55202"));
    // Entered as 2 then 1, so that the order in the text can only come from the key.
    b.Serveurs().DefinirHorsEtablissement(2, QStringLiteral("b.example"), QStringLiteral("2"), QStringLiteral("B"));
    b.Serveurs().DefinirHorsEtablissement(1, QStringLiteral("a.example"), QStringLiteral("1"), QStringLiteral("A"));
    TypeCoordonneesServeur dans;
    dans.NomMachine = QStringLiteral("srv");
    dans.NomPort = QStringLiteral("49500");
    // In element text, <, > and & must be escaped, while the quotes may stay as they are.
    dans.Designation = QStringLiteral("Salle <B> & \"C\"");
    b.Serveurs().Creer(dans);
    // The link is passed because the UDP port is taken from it: 55202 appears in the text.
    b.stockage->Ecrire(b.lien.get());
    EXPECT_EQ(b.doc->FSauvegardes, 1);
    EXPECT_EQ(b.doc->Texte(),
              QStringLiteral("<PARAMETRES><PARAMETRESCONNEXIONCLIENT VERSION=\"1\"><MODEDELOGIN>2</MODEDELOGIN>"
                             "<PORTUDPSERVEUR>55202</PORTUDPSERVEUR><SERVEURSHORSETAB>"
                             "<SERVEUR><INDICE>1</INDICE><NOMMACHINE>a.example</NOMMACHINE>"
                             "<PORTSERVEUR>1</PORTSERVEUR><DESIGNATION>A</DESIGNATION></SERVEUR>"
                             "<SERVEUR><INDICE>2</INDICE><NOMMACHINE>b.example</NOMMACHINE>"
                             "<PORTSERVEUR>2</PORTSERVEUR><DESIGNATION>B</DESIGNATION></SERVEUR>"
                             "</SERVEURSHORSETAB><SERVEURSDANSETAB><SERVEUR><NOMMACHINE>srv</NOMMACHINE>"
                             "<PORTSERVEUR>49500</PORTSERVEUR><DESIGNATION>Salle &lt;B&gt; &amp; \"C\"</DESIGNATION>"
                             "</SERVEUR></SERVEURSDANSETAB></PARAMETRESCONNEXIONCLIENT></PARAMETRES>"));

    // What was written reads back the same.
    IPtr<TStockageParametresConnexionClient> relu(
        New<TStockageParametresConnexionClient>(b.lien.get(), b.doc.get(), false, nullptr, b.dossierExe.path()));
    EXPECT_EQ(relu->GetModeDeLogin(), 2);
    // Two outside servers and one inside.
    EXPECT_EQ(relu->GetServeurs()->GetNombreArticles(), 3);
}

TEST(StockageParametresConnexionClient, ImportsTheLegacyFileOnceWithAShortcut)
{
    // Set up before the bench, whose construction already writes the shortcut to the desktop.
    BureauEssai bureau;
    // One good line between a key of another name and a value with a second "=", neither of which
    // yields a server. The good line ends in \n\r rather than \r\n, and its port must still come
    // out without a stray character.
    Banc b("", "Autre=1\r\nServeur=Lycee:srv01:49500\n\rServeur=a=b\r\n");
    const auto dans = b.Liste(false);
    ASSERT_EQ(dans.size(), 1u);
    EXPECT_EQ(dans[0].Designation, QStringLiteral("Lycee"));
    EXPECT_EQ(dans[0].NomMachine, QStringLiteral("srv01"));
    EXPECT_EQ(dans[0].NomPort, QStringLiteral("49500"));
    // The file goes once its servers are saved, so the next start does not import them again.
    EXPECT_FALSE(QFile::exists(b.CheminIni()));
    EXPECT_EQ(b.doc->FSauvegardes, 1);
    EXPECT_TRUE(b.doc->Texte().contains(QStringLiteral("<NOMMACHINE>srv01</NOMMACHINE>")));

    const QString raccourci = bureau.Lire(QStringLiteral("Connexion au serveur Lycee.desktop"));
    ASSERT_FALSE(raccourci.isEmpty());
    EXPECT_TRUE(raccourci.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(raccourci.contains(QStringLiteral("\nName=Connexion au serveur Lycee\n")));
    EXPECT_TRUE(raccourci.contains(QStringLiteral("\nComment=Connexion à Ostrane Serveur sur le poste \"srv01\"\n")));
    // The arguments are the machine, then the port, each in its own quotes.
    EXPECT_TRUE(raccourci.contains(QStringLiteral("\nExec=\"") + QCoreApplication::applicationFilePath() +
                                   QStringLiteral("\" \"srv01\" \"49500\"\n")))
        << qPrintable(raccourci);
}

// The servers imported could not be saved: the old file stays, for the
// next start to import again.
TEST(StockageParametresConnexionClient, LegacyFileKeptWhenItsServersCannotBeSaved)
{
    BureauEssai bureau;
    const QByteArray ini = "Serveur=Lycee:srv01:49500\r\n";
    Banc b("", ini, false);
    // The server is kept in memory for this run even though the save failed.
    EXPECT_EQ(b.Serveurs().GetNombreArticles(), 1);
    // The count includes the failed attempt.
    EXPECT_EQ(b.doc->FSauvegardes, 1);
    QFile f(b.CheminIni());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ini);
}

// A server line needs three values: designation, machine and port. The first line has two, so the
// reading ends there and the good line after it is not taken.
TEST(StockageParametresConnexionClient, LegacyLineWithTwoValuesStopsTheImport)
{
    BureauEssai bureau;
    Banc b("", "Serveur=Lycee:srv01\r\nServeur=Autre:srv02:49500\r\n");
    EXPECT_EQ(b.Serveurs().GetNombreArticles(), 0);
    // This file was read, so it is removed although nothing came of it; a failed save, by
    // contrast, keeps it.
    EXPECT_FALSE(QFile::exists(b.CheminIni()));
    EXPECT_EQ(b.doc->FSauvegardes, 0);
    EXPECT_TRUE(QDir(bureau.bureau).isEmpty());
}

// A legacy file that was not read (too large, no regular file) is kept,
// and the journal says why; nothing is imported from it.
TEST(StockageParametresConnexionClient, LegacyFileNotReadIsKeptAndSaid)
{
    BureauEssai bureau;
    IPtr<essai::TJournauxNotes> journaux(New<essai::TJournauxNotes>());
    auto abonnement = TSingletonDictionnaireExtensions::EnregistrerExtension(IJournauxEvenements::IID, journaux.get());
    // A good server line followed by 1 MiB of spaces, 1,048,603 bytes in all. The good line comes
    // first so that a partial read would show up as an imported server.
    const QByteArray grand = "Serveur=Lycee:srv01:49500\r\n" + QByteArray(1024 * 1024, ' ');
    // Opening a FIFO for reading waits for a writer and /dev/zero has no end, so the test would
    // hang if either were simply opened and read to the end.
    const struct {
        const char* Nom;
        std::function<void(const QString&)> Creer;
    } cas[] = {
        {"too large", [&](const QString& c) { essai::EcrireFichier(c, grand); }},
        {"a folder", [](const QString& c) { QDir().mkpath(c); }},
        {"a FIFO", [](const QString& c) { ASSERT_EQ(::mkfifo(QFile::encodeName(c).constData(), 0600), 0); }},
        {"a link to a device", [](const QString& c) { ASSERT_TRUE(QFile::link("/dev/zero", c)); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        journaux->Entrees.clear();
        // A new folder for each case, as they all create the same file name.
        QTemporaryDir exe;
        const QString ini = exe.filePath(QStringLiteral("ParamConnex.ini"));
        c.Creer(ini);
        IPtr<TPersistanceMemoire> doc(New<TPersistanceMemoire>(ChargerXML("<PARAMETRES/>")));
        TKorClient lien;
        IPtr<TStockageParametresConnexionClient> stockage(
            New<TStockageParametresConnexionClient>(&lien, doc.get(), false, nullptr, exe.path()));
        EXPECT_EQ(stockage->GetServeurs()->GetNombreArticles(), 0);
        // lstat looks at the entry itself and does not follow a link, so the last case checks that
        // the link is still there, not the device it points to.
        struct stat s {};
        EXPECT_EQ(::lstat(QFile::encodeName(ini).constData(), &s), 0); // still there
        // The lines are cleared at each case, so this also checks that the failure is said once.
        EXPECT_EQ(journaux->Entrees, QStringList{QStringLiteral("Import de ParamConnex.ini impossible, le fichier est gardé")});
        EXPECT_TRUE(QDir(bureau.bureau).isEmpty());
    }
}

// A value from the legacy file becomes a title, an argument and a comment:
// none of them may add a key, an argument or a file elsewhere.
TEST(StockageParametresConnexionClient, LegacyValuesCannotInjectIntoTheShortcut)
{
    BureauEssai bureau;
    // The first line puts characters special to the Exec key in the machine's name. The other two
    // have designations that would lead to another folder or to a hidden file.
    Banc b("", QByteArray("Serveur=Salle:srv\" --x $HOME `id` %f\\:49500\r\n") +
                   "Serveur=../../evil:srv03:1\r\nServeur=x\\.cache:srv04:1\r\n");
    EXPECT_EQ(b.Serveurs().GetNombreArticles(), 3); // the servers themselves are kept
    // Hidden files are listed too, otherwise a shortcut named ".cache.desktop" would go unnoticed.
    // The title with "/" is refused, and so is the one that leaves ".cache" after its last
    // backslash.
    const QStringList fichiers = QDir(bureau.bureau).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(fichiers, QStringList{QStringLiteral("Connexion au serveur Salle.desktop")});
    // value(0) gives an empty string if the list is empty, so a failed check above does not turn
    // into a crash here.
    const QString r = bureau.Lire(fichiers.value(0));
    // The whole machine name stays one quoted argument. Its last backslash becomes four, so the
    // quote after them still closes the argument and the port remains separate.
    EXPECT_TRUE(r.contains(QStringLiteral("\" \"srv\\\\\" --x \\\\$HOME \\\\`id\\\\` %%f\\\\\\\\\" \"49500\"\n")))
        << qPrintable(r);
    EXPECT_EQ(r.count(QStringLiteral("\nExec=")), 1);
}

} // namespace
} // namespace sorv

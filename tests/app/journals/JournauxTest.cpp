/*
 * Checks the HTML event journal and the system log through real files and a local datagram socket.
 * The Journaux fixture moves the settings and the runtime folder into a temporary one and freezes
 * the clock, so lines and backup names are known in advance. What was written is compared byte for
 * byte with Ligne, or parsed as a page by Evenements, which undoes the escapes. Log folders,
 * socket path, environment and message handler belong to the whole process, so they are put back
 * after use.
 */
#include "app/journals/JournauxEvenements.h"
#include "platform/JournalSysteme.h"
#include "platform/RegistreFichiers.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/FichiersEssai.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sorv;
using G = TypeGenreJournalEvenements;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray Lire(const QString& f)
{
    QFile q(f);
    q.open(QIODevice::ReadOnly);
    return q.readAll();
}

// A syslog socket of the test's own.
class EcouteSyslog {
public:
    explicit EcouteSyslog(const QString& chemin)
    {
        // A datagram socket keeps messages apart: each recv in Recus gives exactly one.
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray c = chemin.toLocal8Bit();
        std::memcpy(a.sun_path, c.constData(), size_t(c.size()));
        // The address was zeroed first, so the copied path ends with a null byte. The journal is
        // pointed here only after the bind, when the socket can already receive.
        EXPECT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        platform::DefinirCheminSocketJournalSysteme(chemin);
    }
    ~EcouteSyslog()
    {
        // The path is put back before the socket closes, so that no later message is sent to a
        // dead socket.
        platform::DefinirCheminSocketJournalSysteme({});
        ::close(FSocket);
    }
    // Datagrams already queued (sending to a local socket is synchronous).
    QStringList Recus()
    {
        QStringList r;
        char b[4096];
        ssize_t n;
        // With MSG_DONTWAIT an empty queue returns -1 and ends the loop instead of blocking the
        // test. A second call therefore gives only what came since the first.
        while ((n = ::recv(FSocket, b, sizeof(b), MSG_DONTWAIT)) > 0)
            r << QString::fromUtf8(b, n);
        return r;
    }

private:
    int FSocket = -1;
};

// The arguments of each AjouterEvenement call, read back as the page's
// script engine reads its string literals.
QList<QStringList> Evenements(const QByteArray& page, int& scripts)
{
    // A real HTML parser decides where scripts begin and end, so text that escaped from its
    // literal would show up as additional elements.
    htmlDocPtr d = htmlReadMemory(page.constData(), int(page.size()), nullptr, "UTF-8",
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    QList<QStringList> r;
    scripts = 0;
    // Walks siblings in the loop and children by recursion, in document order. It is a
    // std::function because the lambda has to call itself.
    std::function<void(xmlNodePtr)> parcourir = [&](xmlNodePtr n) {
        for (; n; n = n->next) {
            if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST "script") == 0) {
                ++scripts;
                xmlChar* c = xmlNodeGetContent(n);
                const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(c));
                xmlFree(c);
                // The page's own script is counted in scripts but gives no arguments.
                if (!texte.startsWith("AjouterEvenement ("))
                    continue;
                QStringList args;
                // Outside a literal, characters are skipped up to the next quote. The inner loop
                // then stops on the closing quote, which the outer increment steps over.
                for (qsizetype i = 0; i < texte.size(); ++i) {
                    if (texte[i] != u'"')
                        continue;
                    QString v;
                    for (++i; i < texte.size() && texte[i] != u'"'; ++i) {
                        if (texte[i] != u'\\') {
                            v += texte[i];
                            continue;
                        }
                        const QChar e = texte[++i];
                        if (e == u'n') v += u'\n';
                        else if (e == u'r') v += u'\r';
                        else if (e == u'u') { v += QChar(char16_t(texte.mid(i + 1, 4).toUInt(nullptr, 16))); i += 4; }
                        else v += e;
                    }
                    args << v;
                }
                r << args;
            }
            parcourir(n->children);
        }
    };
    parcourir(xmlDocGetRootElement(d));
    xmlFreeDoc(d);
    return r;
}

// GoogleTest builds a new fixture for each test, so folder, clock and saved environment start
// afresh each time.
class Journaux : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, dir.filePath("hklm"));
        platform::DefinirDossierRegistre(platform::RucheRegistre::Utilisateur, dir.filePath("hkcu"));
        qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
        QDir().mkpath(dir.filePath("run"));
    }
    void TearDown() override
    {
        platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, {});
        platform::DefinirDossierRegistre(platform::RucheRegistre::Utilisateur, {});
        // A null array means the variable did not exist, which differs from one set to an empty
        // text, so it is removed instead of being set.
        if (FRun.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", FRun);
    }
    IPtr<TJournalEvenementsHTML> Html()
    {
        IPtr<TJournalEvenementsHTML> j(New<TJournalEvenementsHTML>(dir.filePath("donnees")));
        // The clock reads maintenant at each call, so a test can move time forward after the
        // journal is made. The lambda holds this, so the journal must not be used after the
        // fixture is gone.
        j->SetHorloge([this] { return maintenant; });
        j->AjouterCategorie("Sécurité", "Sécurité réseau", "Événements de sécurité", 1001, false, 3, 1);
        return j;
    }
    QString Fichier() const { return dir.filePath("donnees/JournalEvenements/Journal.log"); }
    // The exact bytes expected for one entry. The texts go in without escaping, so this suits only
    // plain values, and date and time are fixed to the initial value of maintenant.
    QByteArray Ligne(const char* cat, const char* pri, const char* infos, const char* detail) const
    {
        return QByteArray("<SCRIPT>AjouterEvenement (\"") + QByteArray::number(QCoreApplication::applicationPid()) +
               "\", \"" + cat + "\", \"" + pri + "\", \"" + infos + "\", \"" + detail +
               "\", \"05/03/2024\", \"14:07:09:045\");</SCRIPT>\r\n";
    }

    // Initialised at construction, before SetUp replaces the variable.
    QByteArray FRun = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    // The 45 milliseconds are written with three digits: ":045" in an entry and "_045" in a
    // backup's name.
    QDateTime maintenant{QDate(2024, 3, 5), QTime(14, 7, 9, 45)};
};

} // namespace

TEST_F(Journaux, PageEtEntrees)
{
    auto j = Html();
    EXPECT_EQ(j->GetNomFichier(), Fichier());
    j->Ecrire("Sécurité", SJournalInformations, "Blacklistage", "10.0.0.1", 1);
    // The page text has no line end of its own; the journal adds a CR LF before the first entry.
    const QByteArray entete = EnteteJournalHTML().toUtf8() + "\r\n";
    ASSERT_TRUE(entete.startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    // The entry shows the category's label, "Sécurité réseau", not the name "Sécurité" passed to
    // Ecrire.
    EXPECT_EQ(Lire(Fichier()), entete + Ligne("Sécurité réseau", "Informations", "Blacklistage", "10.0.0.1"));
    for (const char* texte : {"'ProcessID'", "'Catégorie'", "'Priorité'", "'Description'", "'Detail'", "'Date'",
                              "'Heure'", "'Valider'", "'0:00'", "'23:59'", "#F3F3F3",
                              "Pour afficher le journal d'évènements vous devez activer le Javascript."})
        EXPECT_TRUE(entete.contains(texte)) << texte;
}

TEST_F(Journaux, NiveauxEtCategories)
{
    auto j = Html();
    struct Cas {
        const char* categorie;
        uint32_t niveau;
        bool ecrit;
    };
    // An entry is written when its level does not exceed the category's, here 1. An unknown
    // category writes nothing even at level 0, while "Interne" works without having been added by
    // the test.
    const QList<Cas> cas = {
        {"Sécurité", 0, true}, {"Sécurité", 1, true}, {"Sécurité", 2, false},
        {"Inconnue", 0, false}, {"Interne", 1, true}, {"Interne", 2, false},
    };
    for (const Cas& c : cas) {
        // A new QFileInfo each time avoids a cached size, and a missing file counts as 0, so the
        // first case needs no journal beforehand.
        const qint64 avant = QFileInfo(Fichier()).size();
        j->Ecrire(c.categorie, SJournalAnomalie, "i", "d", c.niveau);
        EXPECT_EQ(QFileInfo(Fichier()).size() > avant, c.ecrit) << c.categorie << " " << c.niveau;
    }
    j->SetNiveauActivation("Sécurité", 3);
    // Setting a level on an unknown category must pass without an error.
    j->SetNiveauActivation("Inconnue", 3);
    const qint64 avant = QFileInfo(Fichier()).size();
    j->Ecrire("Sécurité", SJournalAnomalie, "i", "d", 3);
    EXPECT_GT(QFileInfo(Fichier()).size(), avant);
}

TEST_F(Journaux, ValeursHostilesIntactesEtInertes)
{
    auto j = Html();
    // Gathers what could end a literal, a line or the script: quotes, a backslash, the three kinds
    // of line end, a closing tag, an entity, control characters, and U+2028, which older
    // JavaScript takes for a line end.
    const QString hostile = QStringLiteral("a\"b'c\\d\r\ne\rf\ng<h></script><script>alert(1)</script>&amp;\x01\t\u2028");
    j->Ecrire("Sécurité", hostile, hostile, hostile, 1);
    // The label is hostile too, since it is written into each entry of its category.
    j->AjouterCategorie("X", "</SCRIPT><img src=x onerror=alert(1)>", "", 5, false, 1, 1);
    j->Ecrire("X", SJournalAvertissement, "<!--", "-->", 1);
    const QByteArray page = Lire(Fichier());
    int scripts = 0;
    const QList<QStringList> ev = Evenements(page, scripts);
    EXPECT_EQ(scripts, 3); // the page's own and one per entry
    ASSERT_EQ(ev.size(), 2);
    QString lu = hostile;
    lu.replace("\r\n", "\n"); // a CR LF is written as one line break
    // Arguments 2 to 4 are the priority, the short text and the detail; 0 and 1 are the process
    // number and the category's label.
    EXPECT_EQ(ev[0].mid(2, 3), (QStringList{lu, lu, lu}));
    EXPECT_EQ(ev[0][5], "05/03/2024");
    EXPECT_EQ(ev[1].mid(1, 4), (QStringList{"</SCRIPT><img src=x onerror=alert(1)>", "Avertissement", "<!--", "-->"}));
    // Leaves out the page and its CR LF, so the counts below concern the entries alone.
    const QByteArray entrees = page.mid(EnteteJournalHTML().toUtf8().size() + 2);
    EXPECT_FALSE(entrees.contains("<img"));
    EXPECT_EQ(entrees.count("\r\n"), 2); // one line per entry
    EXPECT_EQ(QString::fromUtf8(entrees).count("</SCRIPT>", Qt::CaseInsensitive), 2);
}

TEST_F(Journaux, RotationAuDelaDeLaTailleMax)
{
    auto j = Html();
    QDir().mkpath(QFileInfo(Fichier()).absolutePath());
    const QByteArray plein(1000001, 'x');
    {
        // The inner block closes the file, so its bytes are on disk before the journal measures
        // it.
        QFile f(Fichier());
        f.open(QIODevice::WriteOnly);
        f.write(plein);
    }
    // Ten backups already, the oldest first.
    const QString d = QFileInfo(Fichier()).absolutePath();
    for (int i = 0; i < 10; ++i) {
        QFile f(d + QStringLiteral("/Backup_%1.log").arg(i));
        f.open(QIODevice::WriteOnly);
        // Files made in a quick loop would have nearly equal times. Distinct days, 1 to 10
        // January, make Backup_0 clearly the oldest; Qt needs the file open to set its time.
        f.setFileTime(QDateTime(QDate(2020, 1, 1 + i), QTime(0, 0)), QFileDevice::FileModificationTime);
    }
    j->Ecrire("Sécurité", SJournalEchecSecurite, "Identification", "refusée", 1);
    const QString sauvegarde = d + "/Backup_05_03_24__14_07_09_045.log";
    EXPECT_EQ(Lire(sauvegarde), plein);
    const QByteArray detail = ("Sauvegarde dans le fichier : " + sauvegarde).toUtf8();
    // The new journal opens with its page, then a notice naming the backup, and only then the
    // entry that set off the rotation.
    EXPECT_EQ(Lire(Fichier()), EnteteJournalHTML().toUtf8() + "\r\n" +
                                   Ligne("Interne", "Informations", "Taille maximale atteinte", detail.constData()) +
                                   Ligne("Sécurité réseau", "EchecSecurite", "Identification", "refusée"));
    const QStringList restantes = QDir(d).entryList({"Backup*"}, QDir::Files);
    // Ten backups and the new one make eleven, so one goes, the oldest by date.
    EXPECT_EQ(restantes.size(), 10);
    EXPECT_FALSE(restantes.contains("Backup_0.log"));
    EXPECT_TRUE(restantes.contains("Backup_05_03_24__14_07_09_045.log"));
    EXPECT_EQ(j->GetNombreMaxSauvegardes(), 10u);
}

TEST_F(Journaux, AffichageDansUnDossierPrive)
{
    auto j = Html();
    QString ouvert;
    // The opener only notes the path, so no browser is started.
    j->SetOuvreur([&](const QString& f) { ouvert = f; });
    j->Afficher(); // no file yet: the page alone
    EXPECT_EQ(ouvert, dir.filePath("run/Korvane/Journal.html"));
    // In Qt's permission flags 0x0070 is the group and 0x0007 the others; neither may have any
    // access.
    EXPECT_EQ(QFile::permissions(dir.filePath("run/Korvane")) & 0x0077, 0);
    EXPECT_EQ(Lire(ouvert), EnteteJournalHTML().toUtf8() + "\r\n");
    j->Ecrire("Sécurité", SJournalInformations, "i", "d", 1);
    j->Afficher();
    // Showing the journal again must replace the earlier copy, which held the page alone.
    EXPECT_EQ(Lire(ouvert), Lire(Fichier()));
}

TEST_F(Journaux, JournalSystemeParPriorite)
{
    EcouteSyslog syslog(dir.filePath("log"));
    // Set only while the journals are created: the HTML journal keeps the path found then, as the
    // checks at the end confirm after the variable is gone.
    qputenv("XDG_DATA_HOME", dir.filePath("perso").toUtf8());
    IPtr<IJournauxEvenements> journaux(New<TJournaux>());
    journaux->CreerJournaux();
    qunsetenv("XDG_DATA_HOME");
    journaux->AjouterCategorie("Sécurité", "Sécurité réseau", "", 1001, false, 1, 1);
    struct Cas {
        QString priorite;
        int pri;
    };
    // A syslog number is facility times 8 plus severity. 14 is 1 * 8 + 6 (user, information),
    // while 85 is 10 * 8 + 5, in the private security facility. A priority that is not known gets
    // 11, like an anomaly.
    const QList<Cas> cas = {
        {SJournalInformations, 14}, {SJournalAvertissement, 12}, {SJournalAnomalie, 11},
        {SJournalSuccesSecurite, 85}, {SJournalEchecSecurite, 84}, {"autre", 11},
    };
    // The day is padded with a blank, the CR LF inside the detail becomes one blank, and the
    // escape character at its end disappears. Here the category's name is used, with its number
    // 1001, not its label.
    const QRegularExpression forme(QStringLiteral(
        R"(^<(\d+)>(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ \d]\d \d\d:\d\d:\d\d app_tests\[(\d+)\]: \[1001\] Sécurité Blacklistage ligne1 ligne2$)"));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.priorite.toStdString());
        journaux->Ecrire("Sécurité", c.priorite, "Blacklistage", "ligne1\r\nligne2\x1b", 1);
        const QStringList recus = syslog.Recus();
        ASSERT_EQ(recus.size(), 1);
        const auto m = forme.match(recus[0]);
        ASSERT_TRUE(m.hasMatch()) << recus[0].toStdString();
        EXPECT_EQ(m.captured(1).toInt(), c.pri);
        EXPECT_EQ(m.captured(3).toLongLong(), QCoreApplication::applicationPid());
    }
    journaux->Ecrire("Sécurité", SJournalInformations, "i", "d", 2); // above the level
    journaux->SetActif(G::GJE_Windows, false);
    journaux->Ecrire("Sécurité", SJournalInformations, "i", "d", 1);
    // Neither entry may arrive: the first is above the level, the second was written while the
    // system log was off.
    EXPECT_TRUE(syslog.Recus().isEmpty());
    journaux->AjouterCategorie("Base", "Base", "", 2002, false, 1, 1); // still added to both
    journaux->SetActif(G::GJE_Windows, true);
    journaux->Ecrire("Base", SJournalAnomalie, "i", "d", 1);
    // Exactly one message: what was written while the log was off is not sent later.
    EXPECT_EQ(syslog.Recus().size(), 1);

    const QString html = dir.filePath("perso/Korvane/JournalEvenements/Journal.log");
    EXPECT_EQ(journaux->GetNomFichier(G::GJE_HTML), html);
    EXPECT_EQ(journaux->GetNomFichier(G::GJE_Windows), QString());
    EXPECT_EQ(journaux->GetFlux(G::GJE_Windows), nullptr);
    ASSERT_NE(journaux->GetFlux(G::GJE_HTML), nullptr);
    int scripts = 0;
    // Six entries from the loop, one written while only the system log was off, and one for "Base"
    // make eight. The level 2 entry is missing here too.
    EXPECT_EQ(Evenements(Lire(html), scripts).size(), 8);
    // syslog needs no source registration: the machine settings stay untouched.
    ASSERT_EQ(platform::FichierRegistre(platform::RucheRegistre::Machine), dir.filePath("hklm/HKEY_LOCAL_MACHINE.ini"));
    EXPECT_FALSE(QFile::exists(platform::FichierRegistre(platform::RucheRegistre::Machine)));
    EXPECT_FALSE(QDir(dir.filePath("hklm")).exists());
}

TEST(JournalSysteme, DatagrammeSansCaracteresDeControle)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(4, 7, 9));
    // The blank at the end of the program name is dropped and the inner one becomes an underscore,
    // since a blank would split the tag. In the text, the CR LF, the escape and the tab each
    // become one blank, and the final line end goes.
    EXPECT_EQ(platform::DatagrammeSyslog(platform::TypeEvenementSysteme::Avertissement, "relais sorv ", 42, 7,
                                         "a\r\nb\x1b[31m\tc\r\n", t),
              QByteArray("<12>Mar  5 04:07:09 relais_sorv[42]: [7] a b [31m c"));
    // With no socket at that path, sending must return false and not throw. The default path is
    // then restored for later tests.
    platform::DefinirCheminSocketJournalSysteme("/nonexistent/sorv-test-log");
    EXPECT_FALSE(platform::EnvoyerJournalSysteme(platform::TypeEvenementSysteme::Erreur, "x", 1, "m"));
    platform::DefinirCheminSocketJournalSysteme({});
}

// The backup cannot be made (a folder holds its name): the journal is kept
// whole, the failure said once in it at the error level, and the next entry
// past the limit tries again; once the backup is made, it holds every entry.
TEST_F(Journaux, UneSauvegardeImpossibleGardeLeJournal)
{
    auto j = Html();
    QDir().mkpath(QFileInfo(Fichier()).absolutePath());
    // Begins with the real page and ends with a line end, so that the entries added after the
    // filler can still be parsed.
    const QByteArray plein = EnteteJournalHTML().toUtf8() + "\r\n" + QByteArray(1000001, 'x') + "\r\n";
    {
        QFile f(Fichier());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plein);
    }
    const QString sauvegarde = QFileInfo(Fichier()).absolutePath() + "/Backup_05_03_24__14_07_09_045.log";
    // The clock is frozen, so the backup's name is known and a folder can take it beforehand.
    ASSERT_TRUE(QDir().mkpath(sauvegarde));
    j->Ecrire("Sécurité", SJournalEchecSecurite, "Identification", "un", 1);
    j->Ecrire("Sécurité", SJournalEchecSecurite, "Identification", "deux", 1);
    QByteArray journal = Lire(Fichier());
    ASSERT_TRUE(journal.startsWith(plein));
    int scripts = 0;
    QList<QStringList> ev = Evenements(journal, scripts);
    // Two entries and a single notice: the second write, at the same instant, must not report the
    // failure again.
    ASSERT_EQ(ev.size(), 3);
    EXPECT_EQ(ev[0].mid(1, 3), (QStringList{"Interne", "Anomalie", "Sauvegarde du journal impossible"}));
    EXPECT_TRUE(ev[0][4].contains(sauvegarde)) << ev[0][4].toStdString();
    EXPECT_EQ(ev[1][4], "un");
    EXPECT_EQ(ev[2][4], "deux");
    // The journal must not have been moved into the folder either.
    EXPECT_TRUE(QDir(sauvegarde).isEmpty());

    // Not tried again at every entry: only once the delay is past.
    QDir(sauvegarde).removeRecursively();
    // The obstacle is gone but the clock has not moved, so this entry just joins the oversized
    // journal.
    j->Ecrire("Sécurité", SJournalEchecSecurite, "Identification", "trois", 1);
    EXPECT_FALSE(QFileInfo::exists(sauvegarde));
    journal = Lire(Fichier());
    EXPECT_EQ(Evenements(journal, scripts).size(), 4);
    // 61 seconds after 14:07:09 is 14:08:10, past the delay, and that time appears in the new
    // backup's name.
    maintenant = maintenant.addSecs(61);
    j->Ecrire("Sécurité", SJournalEchecSecurite, "Identification", "quatre", 1);
    const QString plusTard = QFileInfo(Fichier()).absolutePath() + "/Backup_05_03_24__14_08_10_045.log";
    // The backup equals the journal as it was just before, with the failure notice and the three
    // entries.
    EXPECT_EQ(Lire(plusTard), journal);
    ev = Evenements(Lire(Fichier()), scripts);
    ASSERT_EQ(ev.size(), 2);
    EXPECT_EQ(ev[0][3], "Taille maximale atteinte");
    EXPECT_EQ(ev[1][4], "quatre");
}

// A journal left empty (a stop in the middle of a rotation) gets its page
// back before the next entry.
TEST_F(Journaux, UnJournalVideRetrouveSaPage)
{
    QDir().mkpath(QFileInfo(Fichier()).absolutePath());
    {
        QFile f(Fichier());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Created after the empty file, so the journal finds it in place when it starts.
    auto j = Html();
    j->Ecrire("Sécurité", SJournalInformations, "Blacklistage", "10.0.0.1", 1);
    EXPECT_EQ(Lire(Fichier()), EnteteJournalHTML().toUtf8() + "\r\n" +
                                   Ligne("Sécurité réseau", "Informations", "Blacklistage", "10.0.0.1"));
}

// However many backups a loop of failed rotations left, one rotation leaves
// the number kept, the newest.
TEST_F(Journaux, LaRotationRameneLesSauvegardesAuNombreGarde)
{
    auto j = Html();
    const QString d = QFileInfo(Fichier()).absolutePath();
    QDir().mkpath(d);
    {
        QFile f(Fichier());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000001, 'x'));
    }
    for (int i = 0; i < 23; ++i) {
        // Two digits make the order of names match the order of dates, which the sorted comparison
        // below relies on.
        QFile f(d + QStringLiteral("/Backup_%1.log").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setFileTime(QDateTime(QDate(2020, 1, 1 + i), QTime(0, 0)), QFileDevice::FileModificationTime);
    }
    j->Ecrire("Sécurité", SJournalInformations, "i", "d", 1);
    QStringList attendues{"Backup_05_03_24__14_07_09_045.log"};
    // The new backup and numbers 14 to 22 make ten; 00 to 13 have gone in a single rotation. The
    // new name sorts first because "05" comes before "14".
    for (int i = 14; i < 23; ++i)
        attendues << QStringLiteral("Backup_%1.log").arg(i);
    EXPECT_EQ(QDir(d).entryList({"Backup*"}, QDir::Files, QDir::Name), attendues);
}

namespace {

// Qt's message handler is a plain function and cannot capture anything, so the list it fills is
// reached through this pointer. While it is null, messages are dropped.
QStringList* gMessages = nullptr;

void Noter(QtMsgType, const QMessageLogContext&, const QString& ATexte)
{
    if (gMessages)
        gMessages->append(ATexte);
}

// The journal's lines after its page: each a whole entry.
void ToutesLesEntreesEntieres(const QByteArray& AJournal)
{
    const QByteArray page = EnteteJournalHTML().toUtf8() + "\r\n";
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(AJournal.startsWith(page));
    ASSERT_TRUE(AJournal.endsWith("\r\n"));
    // Six quoted arguments followed by commas, then the seventh. No quote may appear inside one,
    // so the helper suits texts that need no escaped quote.
    const QRegularExpression entree(QStringLiteral(R"(^<SCRIPT>AjouterEvenement \((\"[^\"]*\", ){6}\"[^\"]*\"\);</SCRIPT>$)"));
    QList<QByteArray> lignes = AJournal.mid(page.size()).split('\n');
    lignes.removeLast(); // after the last line end
    for (const QByteArray& l : lignes) {
        ASSERT_TRUE(l.endsWith('\r')) << l.toStdString();
        EXPECT_TRUE(entree.match(QString::fromUtf8(l.chopped(1))).hasMatch()) << l.toStdString();
    }
}

} // namespace

// A full disk mid-journal: each entry is whole or absent, never cut; the
// loss is said once on the error output and in the system log; with room
// again the next entry starts on a line of its own.
TEST_F(Journaux, UnDisquePleinNeCoupeAucuneEntree)
{
    // Listening starts before the disk fills, so the report of the loss is caught.
    EcouteSyslog syslog(dir.filePath("log"));
    auto j = Html();
    j->Ecrire("Sécurité", SJournalInformations, "Blacklistage", "avant", 1);
    // The room allowed below is added to this size, which already covers the page and the first
    // entry. With details of over 150 characters, the 1000 bytes hold six entries at most.
    const qint64 avant = QFileInfo(Fichier()).size();
    const QString detail = QString(150, u'd');
    QStringList messages;
    gMessages = &messages;
    const QtMessageHandler ancien = qInstallMessageHandler(&Noter);
    // Room for a few entries, then one cut midway, then none.
    essai::SurDisquePlein(
        [&] {
            for (int i = 0; i < 30; ++i)
                j->Ecrire("Sécurité", SJournalEchecSecurite, "Version 2 non supportée", detail + QString::number(i), 1);
        },
        rlim_t(avant + 1000));
    qInstallMessageHandler(ancien);
    // The list is local to this test, so the pointer must not outlive it.
    gMessages = nullptr;

    const QByteArray plein = Lire(Fichier());
    ToutesLesEntreesEntieres(plein);
    int scripts = 0;
    const QList<QStringList> ev = Evenements(plein, scripts);
    ASSERT_GE(ev.size(), 2);
    // One entry before and thirty attempts would make 31; fewer proves that some were lost.
    EXPECT_LT(ev.size(), 31);
    // Entry 0 is "avant", so entry i must carry number i - 1. A gap would mean that an entry was
    // written after a lost one.
    for (qsizetype i = 1; i < ev.size(); ++i)
        EXPECT_EQ(ev[i][4], detail + QString::number(i - 1)); // the first ones, in order
    EXPECT_EQ(messages.filter(QStringLiteral("entrée perdue")).size(), 1) << messages.join(u'\n').toStdString();
    const QStringList recus = syslog.Recus();
    ASSERT_EQ(recus.size(), 1);
    EXPECT_TRUE(recus[0].contains(QStringLiteral("entrée perdue"))) << recus[0].toStdString();
    EXPECT_TRUE(recus[0].contains(Fichier())) << recus[0].toStdString();

    j->Ecrire("Sécurité", SJournalInformations, "Blacklistage", "après", 1);
    const QByteArray ensuite = Lire(Fichier());
    ToutesLesEntreesEntieres(ensuite);
    // Adding after the full disk must leave what was already there unchanged.
    EXPECT_TRUE(ensuite.startsWith(plein));
    EXPECT_EQ(Evenements(ensuite, scripts).last()[4], "après");
}

// A journal left with an entry cut at its end (a stop midway): the next
// start cuts it off, and its first entry is on a line of its own. A page
// cut midway is written again.
TEST_F(Journaux, UneEntreeCoupeeParUnArretEstRetiree)
{
    const QByteArray page = EnteteJournalHTML().toUtf8() + "\r\n";
    const QByteArray entier = page + Ligne("Sécurité réseau", "Informations", "Blacklistage", "10.0.0.1");
    const QByteArray neuve = Ligne("Sécurité réseau", "Informations", "Blacklistage", "10.0.0.2");
    // What a stop left behind, and what must be there after one more entry: a cut entry is
    // removed, a journal ending on a whole entry loses nothing, and half a page is replaced by a
    // full one.
    const struct {
        QByteArray Laisse;
        QByteArray Attendu;
    } cas[] = {
        {entier + "<SCRIPT>AjouterEvenement (\"1\", \"Version 2 non suppor", entier + neuve},
        {entier, entier + neuve},
        {page.left(page.size() / 2), page + neuve},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Laisse.right(40).toStdString());
        QDir().mkpath(QFileInfo(Fichier()).absolutePath());
        // The file is put in place before the journal is made, since the repair belongs to its
        // start. Each turn makes a new journal and so a new start.
        essai::EcrireFichier(Fichier(), c.Laisse);
        auto j = Html();
        j->Ecrire("Sécurité", SJournalInformations, "Blacklistage", "10.0.0.2", 1);
        EXPECT_EQ(Lire(Fichier()), c.Attendu);
    }
}

// A start clears what backups killed midway left (their own names only,
// regular files only, none that a copy under way holds); a rotation counts
// only whole backups.
TEST_F(Journaux, LesTemporairesDesSauvegardesNeRestentNiNeComptent)
{
    const QString d = dir.filePath("donnees/JournalEvenements");
    QDir().mkpath(d);
    // The form to be cleared: a backup's full name, then a dot and six letters or digits.
    const QString temporaire = "Backup_01_02_24__10_11_12_013.log.a1B2c3";
    const QString tenu = "Backup_01_02_24__10_11_12_014.log.Zz9Yy8";
    // Each name breaks one part of that form: a suffix of five characters, a hyphen in it, no
    // date, the journal's own name, another prefix.
    const QStringList gardes = {"Backup_01_02_24__10_11_12_013.log.a1B2c",  "Backup_01_02_24__10_11_12_013.log.a1-2c3",
                                "Backup_x.log.a1B2c3", "Journal.log.a1B2c3", "Autre_01_02_24__10_11_12_013.log.a1B2c3"};
    for (const QString& n : gardes + QStringList{temporaire, tenu})
        essai::EcrireFichier(d + '/' + n, "x");
    const QString lien = "Backup_01_02_24__10_11_12_015.log.Ln1Ln2";
    const QString cible = dir.filePath("cible");
    essai::EcrireFichier(cible, "à garder");
    // The link and the FIFO have proper temporary names, so only their file type can save them.
    // The link's target is checked too, in case it is followed.
    ASSERT_TRUE(QFile::link(cible, d + '/' + lien));
    const QString fifo = "Backup_01_02_24__10_11_12_016.log.Ff1Ff2";
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + '/' + fifo).constData(), 0600), 0);
    // A copy under way in another instance holds its file.
    const int fd = ::open(QFile::encodeName(d + '/' + tenu).constData(), O_RDONLY | O_CLOEXEC);
    // flock locks belong to the open file, so this descriptor blocks the journal's own attempt
    // even within one process. LOCK_NB makes the test fail at once and not wait.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // Ten whole backups, the held temporary newer than them all.
    for (int i = 0; i < 10; ++i) {
        QFile f(d + QStringLiteral("/Backup_0%1_01_20__00_00_00_000.log").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setFileTime(QDateTime(QDate(2020, 1, 1 + i), QTime(0, 0)), QFileDevice::FileModificationTime);
    }
    // The journal is already too large, but only the next entry rotates it; making the object just
    // clears the temporaries.
    essai::EcrireFichier(Fichier(), QByteArray(1000001, 'x'));
    auto j = Html();
    // QDir::System is needed for the FIFO to be listed.
    QStringList restants = QDir(d).entryList(QDir::Files | QDir::System | QDir::Hidden);
    EXPECT_FALSE(restants.contains(temporaire));
    for (const QString& n : gardes + QStringList{tenu, lien, fifo})
        EXPECT_TRUE(restants.contains(n)) << n.toStdString();
    EXPECT_EQ(Lire(cible), "à garder");
    // With these gone, the held temporary is the only unfinished copy left that the rotation could
    // count.
    for (const QString& n : gardes + QStringList{lien, fifo})
        ASSERT_TRUE(QFile::remove(d + '/' + n));

    j->Ecrire("Sécurité", SJournalInformations, "i", "d", 1);
    // The pattern ends in ".log", so the held temporary is not among the names counted.
    restants = QDir(d).entryList({"Backup*.log"}, QDir::Files);
    EXPECT_EQ(restants.size(), 10);
    EXPECT_FALSE(restants.contains("Backup_00_01_20__00_00_00_000.log"));
    // Ten backups and the new one exceed the number kept by one, so only the oldest goes. Had the
    // held temporary been counted, this one would have gone as well.
    EXPECT_TRUE(restants.contains("Backup_01_01_20__00_00_00_000.log"));
    EXPECT_TRUE(QFileInfo::exists(d + '/' + tenu));
    ::close(fd);
}

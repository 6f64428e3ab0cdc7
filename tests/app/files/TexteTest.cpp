/*
 * Checks text file reading and writing, line-end conversion and entity conversion against literal
 * bytes and strings. The file tests prepare or inspect raw bytes through two small QFile helpers,
 * so the text class is compared with what is on disk and not with its own output. The wider checks
 * loop over tables of cases.
 */
#include "app/files/EntitesSgml.h"
#include "app/files/FichierTexte.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

QByteArray LireOctets(const QString& f)
{
    QFile q(f);
    q.open(QIODevice::ReadOnly);
    return q.readAll();
}

void EcrireOctets(const QString& f, const QByteArray& b)
{
    QFile q(f);
    q.open(QIODevice::WriteOnly | QIODevice::Truncate);
    q.write(b);
}

} // namespace

TEST(FichierTexte, LectureSelonLaMarque)
{
    struct Cas {
        const char* nom;
        QByteArray octets;
        QString texte;
        QString encodage;
    };
    // The UTF-16 rows give their length because they hold zero bytes: built from the bare pointer,
    // the big-endian row would stop after its two mark bytes.
    const QList<Cas> cas = {
        {"vide", {}, {}, "Windows-1252"},
        {"marque UTF-8 seule", "\xEF\xBB\xBF", {}, "UTF-8"},
        {"UTF-8", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", QStringLiteral("été"), "UTF-8"},
        {"UTF-16 LE", QByteArray("\xFF\xFE\xE9\x00t\x00", 6), QStringLiteral("ét"), "UTF-16LE"},
        {"UTF-16 BE", QByteArray("\xFE\xFF\x00\xE9\x00t", 6), QStringLiteral("ét"), "UTF-16BE"},
        {"sans marque: Windows-1252", "\xE9t\x80", QStringLiteral("ét€"), "Windows-1252"},
    };
    QTemporaryDir dir;
    const QString f = dir.filePath("t.txt");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EcrireOctets(f, c.octets);
        TFichierTexte fichier(f, TModeFichier::Lecture);
        // Starts non-empty so that the rows without text show that LireContenu clears its output.
        QString texte = "x";
        const TEncodage* e = nullptr;
        // The count is in bytes and includes the mark: the row with only a UTF-8 mark returns 3
        // and yields an empty text.
        EXPECT_EQ(fichier.LireContenu(texte, TEncodage::Ansi(), e), c.octets.size());
        EXPECT_EQ(texte, c.texte);
        EXPECT_EQ(e->Nom(), c.encodage);
    }
}

TEST(FichierTexte, LeDefautSertSansMarque)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("t.txt");
    EcrireOctets(f, "\xC3\xA9");
    TFichierTexte fichier(f, TModeFichier::Lecture);
    QString texte;
    fichier.LireContenu(texte, TEncodage::UTF8());
    EXPECT_EQ(texte, QStringLiteral("é"));
    // The same object reads from the start again. With no default given, the bytes count as
    // Windows-1252, so C3 A9 becomes two characters instead of one.
    fichier.LireContenu(texte);
    EXPECT_EQ(texte, QStringLiteral("Ã©"));
}

TEST(FichierTexte, EcritureAvecMarqueEtRienPourUnTexteVide)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("t.txt");
    {
        TFichierTexte fichier(f, TModeFichier::Creation);
        // Three mark bytes plus ten: eight characters, of which the two é take two bytes each.
        EXPECT_EQ(fichier.EcrireContenu(QStringLiteral("été long"), TEncodage::UTF8()), 3 + 10);
        // Replaces the earlier 13 bytes instead of following them, leaving a 2-byte mark and one
        // 2-byte character.
        EXPECT_EQ(fichier.EcrireContenu(QStringLiteral("é"), TEncodage::Unicode()), 4);
    }
    EXPECT_EQ(LireOctets(f), QByteArray("\xFF\xFE\xE9\x00", 4));
    {
        TFichierTexte fichier(f, TModeFichier::LectureEcriture);
        // An empty text writes no mark, and the four bytes already there are dropped.
        EXPECT_EQ(fichier.EcrireContenu(QString(), TEncodage::UTF8()), 0);
    }
    EXPECT_EQ(LireOctets(f).size(), 0);
}

TEST(FichierTexte, FichierAbsent)
{
    QTemporaryDir dir;
    EXPECT_THROW(TFichierTexte(dir.filePath("absent"), TModeFichier::Lecture), EFOpenError);
}

TEST(FinsDeLigne, ChaqueFinDevientLeStyle)
{
    // CR LF counts as one end but LF CR as two, hence the empty line between d and e.
    const QString t = QStringLiteral("a\rb\nc\r\nd\n\re");
    EXPECT_EQ(AjusterFinsDeLigne(t, TStyleFinDeLigne::tlbsLF), QStringLiteral("a\nb\nc\nd\n\ne"));
    EXPECT_EQ(NormaliserFinsDeLigne(t), QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\ne"));
}

TEST(Entites, ConversionsEtDecodage)
{
    const TEntitesXml xml;
    const TEntitesSgml sgml;
    EXPECT_EQ(xml.EntiteDuCaractere(39), QStringLiteral("&apos;"));
    EXPECT_EQ(sgml.EntiteDuCaractere(39), QStringLiteral("&#39;"));
    EXPECT_EQ(xml.RemplacerNomsEntitesParCodes(QStringLiteral("a &lt;b&gt; &#233; &apos;")),
              QStringLiteral("a &#60;b&#62; &#233; &#39;"));
    EXPECT_EQ(xml.RemplacerCodesEntitesParNoms(QStringLiteral("&#60;&#65;&#38;&#x22;")),
              QStringLiteral("&lt;&#65;&amp;&quot;"));

    struct Cas {
        QString entree;
        bool garderAscii;
        QString attendu;
    };
    // With garderAscii, entities for ASCII characters stay encoded, by name where one exists: code
    // 38 becomes the amp entity, code 65 stays as written, and code 233 is still decoded.
    const QList<Cas> cas = {
        {"a &amp; b", false, "a & b"},
        {"a &amp; b", true, "a &amp; b"},
        {"&#233;", false, QStringLiteral("é")},
        {"&#233;", true, QStringLiteral("é")},
        {"&#38;&#65;&#233;", true, QStringLiteral("&amp;&#65;é")},
        {"&#x41;&apos;", false, "A'"},
        {"sans entite", true, "sans entite"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        EXPECT_EQ(DecoderEntites(c.entree, xml, c.garderAscii), c.attendu);
    }
}

TEST(Entites, Erreurs)
{
    const TEntitesXml xml;
    struct Cas {
        QString entree;
        QString message;
    };
    // Positions count from 1, so the ampersand at index 2 of 'x & y' is reported at 3. The first
    // row shows that entity names are case-sensitive.
    const QList<Cas> cas = {
        {"&AMP;", QStringLiteral("L'entité '&AMP;' est inconnue")},
        {"x & y", QStringLiteral("Une entité n'est pas terminée dans la chaîne 'x & y' à la position 3")},
        {"ab&#70000;", QStringLiteral("L'entité '&#70000;' est invalide, chaîne 'ab&#70000;', position 3")},
        {"&#1a;", QStringLiteral("L'entité '&#1a;' est invalide, chaîne '&#1a;', position 1")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.entree.toStdString());
        try {
            DecoderEntites(c.entree, xml, false);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_THROW(xml.RemplacerCodesEntitesParNoms(QStringLiteral("&#99999;")), EConvertError);
}

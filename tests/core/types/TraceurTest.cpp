/*
 * Checks the tracer that writes numbered, dated or indented lines to a file or, when it has none,
 * to a bounded memory buffer, and the objects that trace themselves through it. Each trace call
 * returns the text it wrote, so the tests compare that result as well as the buffer or the file.
 * Indentation, line count and active flag are state of the tracer, shared by everything that
 * writes to it. A tracer holds its file until it is destroyed, which is why the file tests use
 * nested blocks.
 */
#include "core/types/Traceur.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorv {
namespace {

// For tracers without a file only: the cast is not checked and assumes a memory stream.
QByteArray Contenu(const TCustomTraceur& t)
{
    return static_cast<TMemoryStream*>(t.Flux())->Data();
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected text.
QByteArray LireFichier(const QString& nom)
{
    QFile f(nom);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Traceur, NumberedIndentedLinesWithBomAndCrLf)
{
    TCustomTraceur t;
    QStringList entendu;
    // The handler gets the finished line with its number and CR LF, but without the mark that
    // opens the buffer.
    t.SetOnTraceChangeEvent([&](TCustomTraceur* s, const QString& l) {
        EXPECT_EQ(s, &t);
        entendu << l;
    });
    t.SetAvecNumerosDeLigne(true);
    t.SetIndentation(1);
    // The number is padded to 6 places. Of the three spaces before "a", one belongs to the prefix
    // and two to the indentation level.
    EXPECT_EQ(t.TracerChaine(QStringLiteral("a")), QStringLiteral("[     1 ]   a\r\n"));
    EXPECT_EQ(t.TracerAttribut(QStringLiteral("x"), QStringLiteral("1")), QStringLiteral("[     2 ]   x = 1\r\n"));
    // EF BB BF, then "[     1 ]   a" CR LF, "[     2 ]   x = 1" CR LF
    EXPECT_EQ(Contenu(t), QByteArray::fromHex("efbbbf") + "[     1 ]   a\r\n[     2 ]   x = 1\r\n");
    EXPECT_EQ(entendu, (QStringList{"[     1 ]   a\r\n", "[     2 ]   x = 1\r\n"}));
}

TEST(Traceur, EntryAndExitLinesAndFormatting)
{
    TCustomTraceur t;
    t.TracerChaine(QStringLiteral("TCommunicationTcp(%x).ActiverCommunication () --->"), {0x1F});
    t.SetIndentation(t.Indentation() + 1);
    // One call with two lines: each is indented on its own.
    t.TracerChaine(QStringLiteral("ligne 1\r\nligne 2"));
    t.SetIndentation(t.Indentation() - 1);
    t.TracerChaine(QStringLiteral("TCommunicationTcp(%x).ActiverCommunication () <---"), {0x1F});
    EXPECT_EQ(Contenu(t), QByteArray("\xEF\xBB\xBF"
                                     "TCommunicationTcp(1F).ActiverCommunication () --->\r\n"
                                     "  ligne 1\r\n"
                                     "  ligne 2\r\n"
                                     "TCommunicationTcp(1F).ActiverCommunication () <---\r\n"));
}

TEST(Traceur, EdgeCases)
{
    TCustomTraceur t;
    EXPECT_EQ(t.TracerChaine(QString()), QString());
    EXPECT_EQ(t.LigneCourante(), 0) << "an empty text counts no line";
    // The byte order mark waits for the first real line, so the buffer is still empty here.
    EXPECT_EQ(t.Flux()->GetSize(), 0);
    t.SetIndentation(-3);
    EXPECT_EQ(t.Indentation(), 0);
    t.SetIndentation(2);
    EXPECT_EQ(t.TracerChaine(QStringLiteral("a\r\nb")), QStringLiteral("    a\r\n    b\r\n"));
    t.SetActif(false);
    EXPECT_EQ(t.TracerChaine(QStringLiteral("x")), QString());
    EXPECT_EQ(t.TracerFinParagraphe(QStringLiteral("classe")), QString());

    TCustomTraceur d;
    d.SetAvecDateEtHeure(true);
    // A fixed clock in place of the system one makes the date prefix predictable.
    d.SetHorloge([] { return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 2)); });
    EXPECT_EQ(d.TracerChaine(QStringLiteral("x")), QStringLiteral("09/03/24 07:05:02 | x\r\n"));
}

TEST(Traceur, FileAppendsAndClearsWithBom)
{
    QTemporaryDir dir;
    const QString nom = dir.filePath(QStringLiteral("relais.Reseau.traces"));
    {
        TCustomTraceur t(nom);
        ASSERT_TRUE(t.SurFichier());
        t.TracerChaine(QStringLiteral("un"));
    }
    {
        // The file already has content, so the line is appended and no second mark is written.
        TCustomTraceur t(nom);
        t.TracerChaine(QStringLiteral("deux"));
        // A second tracer may not write the same file.
        TCustomTraceur autre(nom);
        EXPECT_FALSE(autre.SurFichier());
    }
    EXPECT_EQ(LireFichier(nom), QByteArray("\xEF\xBB\xBFun\r\ndeux\r\n"));
    {
        TCustomTraceur t(nom);
        // Clearing empties the file, and the next line starts it again with the mark and the
        // number 1.
        t.Effacer();
        t.TracerChaine(QStringLiteral("trois"));
        EXPECT_EQ(t.LigneCourante(), 1);
    }
    EXPECT_EQ(LireFichier(nom), QByteArray("\xEF\xBB\xBFtrois\r\n"));
}

TEST(Traceur, FallbackToMemoryIsBounded)
{
    QTemporaryDir dir;
    // The folder does not exist, so the file cannot be created and the tracer writes to memory
    // instead.
    TCustomTraceur t(dir.filePath(QStringLiteral("absent/dossier/x.traces")));
    EXPECT_FALSE(t.SurFichier());
    t.SetTailleMemoireMaximale(100);
    const QString ligne(30, QLatin1Char('l')); // 32 bytes with CR LF
    // The mark and three lines take 3 + 3 * 32 = 99 bytes; a fourth would pass 100 and makes the
    // buffer start over. The line count runs on through these restarts.
    for (int i = 0; i < 20; ++i)
        t.TracerChaine(ligne);
    EXPECT_LE(t.Flux()->GetSize(), 100);
    EXPECT_TRUE(Contenu(t).startsWith("\xEF\xBB\xBF")) << "a buffer that starts over starts with the mark";
    EXPECT_EQ(t.LigneCourante(), 20);

    TCustomTraceur* defaut = TTraceurParDefaut::Traceur();
    EXPECT_EQ(defaut, TTraceurParDefaut::Traceur());
    EXPECT_FALSE(defaut->SurFichier());
}

TEST(Traceur, MemoryBufferIsBoundedWithoutBeingTold)
{
    // The default tracer lives in memory with no bound set by its caller.
    TCustomTraceur t;
    ASSERT_FALSE(t.SurFichier());
    const QString ligne(4000, QLatin1Char('l'));
    for (int i = 0; i < 1500; ++i) // about 6 MB of lines
        t.TracerChaine(ligne);
    EXPECT_LE(t.Flux()->GetSize(), TCustomTraceur::TailleMemoireMaximaleParDefaut);
    // Rules out a buffer that respects the bound by keeping nothing.
    EXPECT_GT(t.Flux()->GetSize(), 0);
    EXPECT_EQ(t.LigneCourante(), 1500);
}

// The overrides write header and content and return the text written; the class name and the
// indentation around them come from the base class. The flag d decides whether the detail line
// appears.
class TTracableEssai : public TCustomTracable {
    SORV_CLASSE(TTracableEssai, TCustomTracable)
    QString TracerEntete(TCustomTraceur* t) override { return t->TracerAttribut(QStringLiteral("id"), QStringLiteral("7")); }
    QString TracerContenu(bool d, TCustomTraceur* t) override
    {
        return d ? t->TracerChaine(QStringLiteral("détail")) : QString();
    }
};
SORV_DEFINIR_CLASSE(TTracableEssai, TCustomTracable, nullptr, nullptr)

TEST(Tracable, ParagraphAroundHeaderAndContent)
{
    TCustomTraceur t;
    Possede<TTracableEssai> o(New<TTracableEssai>());
    EXPECT_EQ(o->Tracer(true, &t), QStringLiteral("TTracableEssai\r\n  id = 7\r\n  détail\r\n"));
    // The level raised for the paragraph is restored, so traces that follow keep their place.
    EXPECT_EQ(t.Indentation(), 0);
    o->SetAvecTrace(false);
    EXPECT_EQ(o->Tracer(true, &t), QString());
    // Still the three lines of the first call: an object with its trace switched off writes
    // nothing.
    EXPECT_EQ(t.LigneCourante(), 3);
}

} // namespace
} // namespace sorv

// Text export of a list: the capture canvas, the delimited lines, the
// record-cursor protocol during the export and the clipboard copy.

#include "../lists/HoteListe.h"

#include "ui/skinlist/ExportListe.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::tests;

namespace {

// Follows the text export from its smallest piece to the clipboard: the quoting of one line, the
// canvas that notes drawn texts and pictures, the extraction of titles and records, then the copy.
// The extraction tests share a list whose two added columns draw through CanvasDessin, so what a
// cell procedure draws becomes the field's text. The host's Journal shows the order of the
// record-cursor calls. The failure test checks that the list, the output lines and the clipboard
// keep the state they had before the call.
TEST(TexteDelimite, QuotesOnlyWhatNeedsIt)
{
    const QChar tab = QLatin1Char('\t');
    // One line to build: its fields, the delimiter and the exact text wanted. A lone empty field
    // gives two quotes, so its line is not blank; with two fields the delimiter is enough to show
    // the empty ones.
    struct Cas {
        QStringList Champs;
        QChar Delimiteur;
        QString Attendu;
    } cas[] = {
        {{"a", "b", "c"}, tab, "a\tb\tc"},
        {{"Nom 1", "x"}, tab, "\"Nom 1\"\tx"},                 // space
        {{"a\tb"}, tab, "\"a\tb\""},                           // the delimiter
        {{"dit \"oui\""}, tab, "\"dit \"\"oui\"\"\""},          // inner quotes doubled
        {{"a;b", "c"}, QLatin1Char(';'), "\"a;b\";c"},
        {{QString("x") + QChar(1)}, tab, QString("\"x") + QChar(1) + "\""}, // control character
        {{"été", QString(QChar(0x263A))}, tab, QString("été\t") + QChar(0x263A)}, // never for letters
        {{""}, tab, "\"\""},                                   // a single empty field
        {{"", ""}, tab, "\t"},
        {{"a", ""}, tab, "a\t"},
    };
    // The loop gives every case the same source line, so the joined fields are printed to tell
    // which one failed.
    for (const Cas& c : cas)
        EXPECT_EQ(TexteDelimite(c.Champs, c.Delimiteur), c.Attendu) << c.Champs.join('|').toStdString();
}

TEST(CanvasExportCSV, RecordsTextsAndLastPictureOnly)
{
    TCanvasExportCSV canvas;
    {
        // The painter has a block of its own because its destructor ends the painting; the canvas
        // is read only after that.
        QPainter p(&canvas);
        p.fillRect(QRect(0, 0, 50, 50), Qt::red);
        p.drawLine(0, 0, 10, 10);
        p.drawText(QPoint(3, 12), QStringLiteral("Dupont"));
        // Both drawText overloads must be noted. Their texts come out in drawing order with one
        // space between them, while the fill and the line leave nothing.
        p.drawText(QRect(0, 0, 5, 5), Qt::AlignLeft, QStringLiteral("12"));
        QImage a(4, 4, QImage::Format_ARGB32), b(6, 6, QImage::Format_ARGB32);
        a.fill(Qt::blue);
        b.fill(Qt::green);
        p.drawImage(QPoint(0, 0), a);
        p.drawPixmap(QPoint(0, 0), QPixmap::fromImage(b));
    }
    EXPECT_EQ(canvas.GetTexte(), QStringLiteral("Dupont 12"));
    ASSERT_TRUE(canvas.AvecGraphic());
    // Width 6 is the pixmap drawn last; the 4 pixel image before it has been replaced, whichever
    // of the two calls brought it.
    EXPECT_EQ(canvas.Graphic().width(), 6);
    canvas.ViderInfos();
    EXPECT_TRUE(canvas.GetTexte().isEmpty());
    EXPECT_FALSE(canvas.AvecGraphic());
}

// A host list (Nom, Prénom, Age) with two more columns: one writes two texts,
// the other draws only a picture.
struct TListeExport {
    // Declared before Hote, which receives its address: members are built in this order and
    // destroyed in reverse, so the list outlives its host.
    TSorvStringList Liste;
    THoteListe Hote{&Liste, 3};
    int LigneEnErreur = 0; // data row whose drawing throws (0: none)

    TListeExport()
    {
        Liste.resize(300, 120);
        // Articles counts records and fields from 0, so this is the name in data row 2.
        Hote.Articles[1][0] = QStringLiteral("Martin");
        Hote.Articles[2][1] = QStringLiteral("a\tb \"c\"");
        // Makes a title procedure. The text is captured by value because the procedure runs long
        // after this constructor has returned.
        auto titre = [](const QString& t) {
            return TSorvDrawCellProcObj([t](TSorvStringList* l, int, int, QRect& r, TListSorvDrawState) {
                DessinerTexteCellule(l->CanvasDessin(), r, 3, 2, t, Qt::AlignLeft | Qt::AlignTop);
            });
        };
        Liste.AjouterColonne(
            QStringLiteral("Double"), 90, titre(QStringLiteral("Double")), TSorvDrawCellProcObj{},
            TSorvDrawCellProcObj([this](TSorvStringList* l, int, int ARow, QRect& r, TListSorvDrawState) {
                // LigneDonnee turns the grid row into a data row number, so the failure follows
                // the record and not its place in the grid.
                if (l->LigneDonnee(ARow) == LigneEnErreur)
                    throw std::runtime_error("panne");
                QPainter* p = l->CanvasDessin();
                p->drawText(r, Qt::AlignLeft, QStringLiteral("x"));
                // Writes the number of the record the host stands on at that moment. Row 2 gives
                // "x 2" only if the cursor was moved before the row was drawn.
                p->drawText(r, Qt::AlignRight, QString::number(Hote.Curseur + 1));
            }),
            TSorvEditCellProcObj{}, QString());
        Liste.AjouterColonne(
            QStringLiteral("Icone"), 30, titre(QStringLiteral("Icône")), TSorvDrawCellProcObj{},
            TSorvDrawCellProcObj([](TSorvStringList* l, int, int, QRect& r, TListSorvDrawState) {
                QImage image(8, 8, QImage::Format_ARGB32);
                image.fill(Qt::red);
                // No text is drawn here, so the field depends on the provider and the converter.
                l->CanvasDessin()->drawImage(r.topLeft(), image);
            }),
            TSorvEditCellProcObj{}, QString());
    }

    // Runs the extraction with tabs and the list itself as the source handed to the provider. The
    // five columns are the host's three and the two added above.
    QStringList Extraire(const TSurAccederHint& AFournisseur = {}, const TConvertisseurImageTexte& AConv = {},
                         QStringList* ANoms = nullptr)
    {
        QStringList lignes;
        int colonnes = 0;
        ExtraireLignesListe(&Liste, QLatin1Char('\t'), &Liste, AConv, AFournisseur, colonnes, ANoms, lignes);
        EXPECT_EQ(colonnes, 5);
        return lignes;
    }
};

TEST(ExtraireLignesListe, TitlesThenOneLinePerRecord)
{
    TListeExport l;
    QStringList noms;
    const QStringList lignes = l.Extraire({}, {}, &noms);
    const QStringList attendu{
        QStringLiteral("Nom\tPrénom\tAge\tDouble\tIcône"),
        QStringLiteral("\"Nom 1\"\t\"Prénom 1\"\t10\t\"x 1\"\t"),
        QStringLiteral("Martin\t\"Prénom 2\"\t20\t\"x 2\"\t"),
        // Qt's text layout hands a tab over as a space: the field is quoted all the same.
        QStringLiteral("\"Nom 3\"\t\"a b \"\"c\"\"\"\t30\t\"x 3\"\t"),
    };
    EXPECT_EQ(lignes, attendu);
    // No provider: the picture column's (empty) name is noted once.
    EXPECT_EQ(noms, QStringList{QString()});
    // Three records take one positioning and two advances, between a single save and a single
    // restore.
    EXPECT_EQ(l.Hote.Journal,
              (QStringList{"sauver", "premier 0,1", "avancer 2", "avancer 3", "restaurer"}));
}

TEST(ExtraireLignesListe, PictureCellsAskTheProviderThenTheConverter)
{
    TListeExport l;
    QList<QList<int>> appels;
    // The provider gets the column's rank counted from 1 and the row, and gives back a name
    // through nom. Its own result is the text to export, empty when it has none.
    const auto fournisseur = [&](QObject* s, int c, int r, QString& nom, int&) {
        EXPECT_EQ(s, &l.Liste);
        appels << QList<int>{c, r};
        nom = QStringLiteral("Icone");
        return r == 2 ? QStringLiteral("Absent") : QString();
    };
    const auto conv = [](const QImage& i, QString& t) { t = QStringLiteral("%1px").arg(i.width()); };
    QStringList noms;
    QStringList lignes = l.Extraire(fournisseur, {}, &noms);
    // Only the picture column is asked about, once per record and in row order: the other cells
    // drew some text.
    EXPECT_EQ(appels, (QList<QList<int>>{{5, 1}, {5, 2}, {5, 3}}));
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral("\tAbsent")));
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral("\t")));
    // The provider gave the same name three times; it is listed once.
    EXPECT_EQ(noms, QStringList{QStringLiteral("Icone")});

    lignes = l.Extraire(fournisseur, conv);
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral("\t8px")));
    // A text from the provider wins over the converter: row 2 keeps "Absent" although its picture
    // would give "8px".
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral("\tAbsent")));
}

TEST(ExtraireLignesListe, CreationRowSkippedAndScrollKept)
{
    TListeExport l;
    l.Liste.SetFixedRows(2);
    l.Liste.SetSorvOptions(l.Liste.SorvOptions() | Opt(TSorvOption::AvecCreation));
    l.Liste.SetNombreLignes(3);
    l.Liste.SetDefaultRowHeight(30);
    l.Liste.resize(300, 110);
    // Row 0 holds the titles and row 1 the creation row, so grid row 3 is the second record. The
    // first one is scrolled out of view, yet must be exported.
    l.Liste.SetTopRow(3);
    const TListCoord avant = l.Liste.TopLeft();
    ASSERT_EQ(avant.Y, 3);
    int changements = 0;
    // Set after the scrolling above, so that only changes caused by the export are counted.
    l.Liste.OnTopLeftChanged = [&](auto*) { ++changements; };
    const QStringList lignes = l.Extraire();
    // The titles and three records; the creation row adds no line.
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_TRUE(lignes[0].startsWith(QStringLiteral("Nom\t")));
    EXPECT_FALSE(lignes.join('\n').contains(QStringLiteral("nouveau")));
    EXPECT_TRUE(lignes[1].startsWith(QStringLiteral("\"Nom 1\"")));
    EXPECT_EQ(l.Liste.TopLeft(), avant);
    EXPECT_EQ(changements, 0);
    EXPECT_EQ(l.Liste.CanvasDessin(), nullptr);
}

TEST(ExtraireLignesListe, DrawingFailureRestoresTheList)
{
    TListeExport l;
    l.Liste.SetDefaultRowHeight(40);
    l.Liste.SetTopRow(2);
    const TListCoord avant = l.Liste.TopLeft();
    l.LigneEnErreur = 2;
    // Filled beforehand to show that a failed extraction does not touch the caller's lines, not
    // even with the record read before the failure.
    QStringList lignes{QStringLiteral("avant")};
    int colonnes = 0;
    EXPECT_THROW(ExtraireLignesListe(&l.Liste, QLatin1Char('\t'), nullptr, {}, {}, colonnes, nullptr, lignes),
                 std::runtime_error);
    EXPECT_EQ(lignes, QStringList{QStringLiteral("avant")});
    EXPECT_EQ(l.Liste.CanvasDessin(), nullptr);
    EXPECT_EQ(l.Liste.TopLeft(), avant);
    // The host's cursor is restored although the exception left the export at the second record.
    EXPECT_EQ(l.Hote.Journal.last(), QStringLiteral("restaurer"));

    // The copy leaves the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("inchangé"));
    EXPECT_THROW(CopierListeDansPressePapiers(&l.Liste, nullptr, {}), std::runtime_error);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("inchangé"));
}

TEST(CopierListe, TabSeparatedLinesEndedByCrLf)
{
    TListeExport l;
    l.Liste.SetNombreLignes(1);
    CopierListeDansPressePapiers(&l.Liste, &l.Liste, {});
    // The last line ends with CR LF too. The tab before each line end belongs to the picture
    // column, whose field is empty without a provider.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Nom\tPrénom\tAge\tDouble\tIcône\r\n\"Nom 1\"\t\"Prénom 1\"\t10\t\"x 1\"\t\r\n"));

    // Titles only for an empty list.
    l.Liste.SetNombreLignes(0);
    CopierListeDansPressePapiers(&l.Liste, &l.Liste, {});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Nom\tPrénom\tAge\tDouble\tIcône\r\n"));
}

} // namespace

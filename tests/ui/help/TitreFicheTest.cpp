// A help sheet's title read from its text form.

#include "ui/help/TitreFiche.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// A title is a run of quoted pieces and #codes with nothing between them: 'R'#233'sum'#233 gives
// R, é, sum, é. A fault anywhere refuses the whole title, so the part already read is not
// returned. An empty and a null QString compare equal, so the refused cases accept either.
TEST(TitreFiche, ReadsTheTopLevelTitle)
{
    // Both line endings are covered, and a closing "end" is not required. 'A'#9#65 shows that
    // codes may follow each other: a tab, then the letter A.
    struct Cas {
        const char* Texte;
        QString Attendu;
    } cas[] = {
        {"object F: TKorTraductionEditeur\r\n  Titre = 'Caf'#233\r\n  LargeurEditeur = 300\r\nend", QStringLiteral("Café")},
        {"object F: T\n  Titre = 'Aide'\nend", QStringLiteral("Aide")},
        {"object F: T\n  Titre = ' Aide'\n", QStringLiteral("Aide")},           // one space dropped
        {"object F: T\n  Titre = 'R'#233'sum'#233\n", QStringLiteral("Résumé")},
        {"object F: T\n  Titre = 'l''ann'#233'e'\n", QStringLiteral("l'année")}, // doubled quote
        {"object F: T\n  Titre = 'A'#9#65\n", QStringLiteral("A\tA")},
        {"object F: T\n  Titre = 'Fin'", QStringLiteral("Fin")},                // end of text
        // Refused: garbage after a string, bad code, empty code, open string.
        {"object F: T\n  Titre = 'A' + 'B'\n", QString()},
        {"object F: T\n  Titre = 'A'#23x\n", QString()},
        {"object F: T\n  Titre = 'A'#\n", QString()},
        {"object F: T\n  Titre = 'A'#99999999\n", QString()},
        {"object F: T\n  Titre = 'A\n  Largeur = 3\n", QString()},
        // Only the top-level object's property counts.
        {"object F: T\n  object B: TBoite\n    Titre = 'Interne'\n  end\nend", QString()},
        {"object F: T\nend", QString()},
        {"", QString()},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ExtraireTitreFiche(QString::fromUtf8(c.Texte)), c.Attendu) << c.Texte;
}

} // namespace

#include "ui/help/MonsieurFiche.h"

namespace {

TEST(MonsieurFiche, TitlesOfTheSampleSheets)
{
    IPtr<IMonsieurFiche> service(New<TMonsieurFiche>());
    // Starts with a text, so that an output left untouched cannot pass for an empty answer; the
    // loop below sets it again for each name.
    QString titre = QStringLiteral("avant");
    service->TitreFiche(QStringLiteral("FicheCafe"), titre);
    EXPECT_EQ(titre, QStringLiteral("Café"));
    service->TitreFiche(QStringLiteral("FicheConnexionRelais"), titre);
    EXPECT_EQ(titre, QStringLiteral("Connexion au serveur"));
    // Names are not paths: "fiches/FicheCafe" ends with a known sheet and is still refused, like
    // the name that climbs out of the folder.
    for (const QString& nom : {QStringLiteral("FicheInconnue"), QString(), QStringLiteral("../images/crayon"),
                               QStringLiteral("fiches/FicheCafe")}) {
        titre = QStringLiteral("avant");
        service->TitreFiche(nom, titre);
        EXPECT_TRUE(titre.isEmpty()) << nom.toStdString();
    }
}

TEST(MonsieurFiche, ShowingAnswersZeroForUnknownSheets)
{
    // The class pointer is kept because Presentateur is set on the class, while the calls go
    // through the interface.
    TMonsieurFiche* fiche = New<TMonsieurFiche>();
    IPtr<IMonsieurFiche> service(fiche);
    QStringList montrees;
    // Takes the place of the real box. It receives the name and the sheet's text form, and its 1
    // becomes the answer of AfficherFiche.
    fiche->Presentateur = [&](const QString& n, const QString& t) {
        montrees << n;
        EXPECT_TRUE(t.contains(QStringLiteral("TexteRiche")));
        return 1;
    };
    // An empty or unknown name answers 0 without calling Presentateur, as the list, still empty,
    // proves.
    EXPECT_EQ(service->AfficherFiche(QString()), 0);
    EXPECT_EQ(service->AfficherFiche(QStringLiteral("FicheInconnue")), 0);
    EXPECT_TRUE(montrees.isEmpty());
    EXPECT_EQ(service->AfficherFiche(QStringLiteral("FicheCafe")), 1);
    EXPECT_EQ(montrees, QStringList{QStringLiteral("FicheCafe")});
    // An exception while showing must not cross the service interface; the caller gets 0, as for
    // an unknown sheet.
    fiche->Presentateur = [](const QString&, const QString&) -> int32_t { throw std::runtime_error("boîte"); };
    EXPECT_EQ(service->AfficherFiche(QStringLiteral("FicheCafe")), 0);
}

} // namespace

namespace {

TEST(MonsieurFiche, OnlyWebLinksOpen)
{
    struct Cas {
        const char* Cible;
        bool Ouvre;
    } cas[] = {
        {"https://www.example.org/aide", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"C:\\Windows\\notepad.exe", false},
        {"mailto:aide@example.org", false},
        {"http:", false},
        {"x-http://example.org", false},
        {"", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(LienFicheOuvrable(QString::fromUtf8(c.Cible)), c.Ouvre) << c.Cible;
}

} // namespace

#include "ui/help/CadreFiche.h"

#include <QScrollBar>
#include <QTest>

namespace {

TEST(CadreFiche, ShowsTheRichTextReadOnlyAndOpensOnlyWebLinks)
{
    QString texte;
    ASSERT_TRUE(LireFiche(QStringLiteral("FicheConnexionRelais"), texte));
    TKorSkinCadreEditeur cadre;
    QList<QUrl> ouverts;
    // Collects the links let through, so the test launches nothing.
    cadre.OuvrirLien = [&](const QUrl& u) { ouverts << u; };
    ASSERT_TRUE(cadre.ChargerFiche(texte));
    EXPECT_TRUE(cadre.Editeur()->isReadOnly());
    EXPECT_TRUE(cadre.Editeur()->toPlainText().contains(QStringLiteral("postés clients")));
    EXPECT_TRUE(cadre.Editeur()->toPlainText().contains(QStringLiteral("l'aide en ligne")));
    // The signal is emitted by hand, which tests the filter without having to find a link's
    // position in the page. "cmd.exe" parses as a relative URL without a scheme.
    for (const char* lien : {"https://www.example.org/aide", "file:///etc/passwd", "cmd.exe"})
        emit cadre.Editeur()->anchorClicked(QUrl(QString::fromUtf8(lien)));
    EXPECT_EQ(ouverts, QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/aide"))});
    // A well-formed sheet without rich text is refused, not shown as an empty page.
    EXPECT_FALSE(cadre.ChargerFiche(QStringLiteral("object F: T\nend")));
}

// The frame's skinned bars from the frame and text heights: none while the
// text fits; both once it does not, the editor 18 pixels smaller each way.
TEST(CadreFiche, ScrollBarsFollowTheFrameAndTextHeights)
{
    // A text of exactly 288 still fits, so the limit is inclusive. For 2880 the page is 270 x 288
    // / 2880 = 27 and the maximum 2880 + 27 - 270 = 2637. The horizontal values stay at the
    // frame's width, 422, whatever the text height.
    struct Cas {
        int hauteurTexte;
        bool visibles;
        int pageV, maximumV, pageH, maximumH;
    } cas[] = {
        {200, false, 0, 0, 0, 0},
        {288, false, 0, 0, 0, 0},
        // Editor 404 x 270: page 270 x 288 / 576 = 135, maximum 576 + 135 - 270.
        {576, true, 135, 441, 422, 422},
        {2880, true, 27, 2637, 422, 422},
    };
    for (const Cas& c : cas) {
        const TBarresEditeur b = CalculerBarresEditeur(QSize(422, 288), c.hauteurTexte);
        EXPECT_EQ(b.Visibles, c.visibles) << c.hauteurTexte;
        EXPECT_EQ(b.Editeur, c.visibles ? QSize(404, 270) : QSize(422, 288)) << c.hauteurTexte;
        EXPECT_EQ(b.PageV, c.pageV) << c.hauteurTexte;
        EXPECT_EQ(b.MaximumV, c.maximumV) << c.hauteurTexte;
        EXPECT_EQ(b.PageH, c.pageH) << c.hauteurTexte;
        EXPECT_EQ(b.MaximumH, c.maximumH) << c.hauteurTexte;
    }

    // The real frame takes the size used in the table, so the same 404 x 270 must come out of the
    // live layout.
    TKorSkinCadreEditeur cadre;
    cadre.resize(422, 288);
    cadre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cadre));
    cadre.SetTexteRiche(QStringLiteral("<p>Une ligne</p>"));
    // Lets queued layout work run before the bars and sizes are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(cadre.BarreVerticale()->isVisibleTo(&cadre));
    EXPECT_EQ(cadre.Editeur()->size(), QSize(422, 288));
    // 80 paragraphs pass the 288 pixels as soon as each is 4 pixels high, so the result does not
    // hang on the font.
    QString long_;
    for (int i = 0; i < 80; ++i)
        long_ += QStringLiteral("<p>Ligne %1</p>").arg(i);
    cadre.SetTexteRiche(long_);
    QCoreApplication::processEvents();
    EXPECT_TRUE(cadre.BarreVerticale()->isVisibleTo(&cadre));
    EXPECT_TRUE(cadre.BarreHorizontale()->isVisibleTo(&cadre));
    EXPECT_EQ(cadre.Editeur()->size(), QSize(404, 270));
    // The editor's own bar is only hidden: it still holds the scroll position, which is why the
    // skinned bar can be checked through its value.
    EXPECT_EQ(cadre.Editeur()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The skinned bar scrolls the text.
    cadre.BarreVerticale()->setValue(100);
    EXPECT_EQ(cadre.Editeur()->verticalScrollBar()->value(), 100);
}

} // namespace

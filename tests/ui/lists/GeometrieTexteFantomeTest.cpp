// Plain computations: grid axes, scroll scaling, sizing zones, text
// placement, the ghost's region and placement.

#include "ui/lists/Fantome.h"
#include "ui/lists/GeometrieGrille.h"
#include "ui/lists/ListeTypes.h"
#include "ui/lists/TexteCellule.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// 6 columns of 50 with a line of 1, 1 fixed at the left, 1 at the right.
TAxeGrille Axe(int AEtendue, int APremier = 1)
{
    TAxeGrille a;
    a.Tailles = QList<int>(6, 50);
    a.Fixes = 1;
    a.FixesFin = 1;
    a.Ligne = 1;
    a.Premier = APremier;
    a.Etendue = AEtendue;
    return a;
}

} // namespace

TEST(GeometrieGrille, ColonnesFixesDesDeuxCotes)
{
    const TAxeGrille a = Axe(200);
    EXPECT_EQ(a.FrontiereFixe(), 51);
    EXPECT_EQ(a.FixesFinAffiches(), 1);
    EXPECT_EQ(a.LimiteDefilement(), 149);
    EXPECT_EQ(a.DernierVisible(), 1);  // 51 + 51 = 102 <= 149; 153 > 149
    EXPECT_EQ(a.DernierPartiel(), 2);
    EXPECT_EQ(a.NombreVisibles(), 1);
    EXPECT_EQ(a.DebutFixesFin(), 149); // cut at the scrolled area's end
    int d = 0, t = 0;
    ASSERT_TRUE(a.Position(5, d, t));
    EXPECT_EQ(d, 149);
    EXPECT_FALSE(a.Position(3, d, t)) << "scrolled out of sight";
    struct Cas {
        int x, cellule;
    };
    for (const Cas& c : {Cas{-1, -1}, Cas{0, 0}, Cas{50, 0}, Cas{51, 1}, Cas{102, 2}, Cas{148, 2}, Cas{149, 5},
                         Cas{199, 5}, Cas{200, -1}})
        EXPECT_EQ(a.CelluleEn(c.x), c.cellule) << c.x;
    EXPECT_EQ(a.PremierMaximum(), 4); // one column of 51 fits the 98 pixels left, two do not
    // Too narrow for the right fixed column: it is not shown.
    const TAxeGrille etroit = Axe(80);
    EXPECT_EQ(etroit.FixesFinAffiches(), 0);
    // Everything fits: the right fixed column follows the last one.
    const TAxeGrille large = Axe(600);
    EXPECT_EQ(large.DebutFixesFin(), 51 * 5);
    EXPECT_EQ(large.PremierMaximum(), 1);
    EXPECT_EQ(large.FinGrille(), 51 * 6);
}

TEST(GeometrieGrille, LignesEtDecalage)
{
    TAxeGrille l;
    l.Tailles = QList<int>(10, 19);
    l.Fixes = 1;
    l.Ligne = 1;
    l.Premier = 1;
    l.Etendue = 99; // 1 title + 3 rows of 20 = 80; the 5th row ends at 100 <= 99 + 1
    l.LimiteAvecLigne = true;
    EXPECT_EQ(l.DernierVisible(), 4);
    EXPECT_EQ(l.PremierMaximum(), 6);
    // One scrolled column wider than the client, offset by pixels.
    TAxeGrille c;
    c.Tailles = {300};
    c.Ligne = 1;
    c.Etendue = 100;
    c.Decalage = 40;
    int d = 0, t = 0;
    ASSERT_TRUE(c.Position(0, d, t));
    EXPECT_EQ(d, -40);
    EXPECT_EQ(c.CelluleEn(10), 0);
}

TEST(GeometrieGrille, BarreSur32767)
{
    struct Cas {
        int premier, fixes, max, position;
    };
    for (const Cas& c : {Cas{1, 1, 1, 0}, Cas{1, 1, 11, 0}, Cas{11, 1, 11, 32767}, Cas{6, 1, 11, 16384},
                         Cas{2, 1, 4, 10922}})
        EXPECT_EQ(PositionBarre(c.premier, c.fixes, c.max), c.position) << c.premier << "/" << c.max;
    EXPECT_EQ(PremierDepuisBarre(16384, 1, 11), 6);
    EXPECT_EQ(PremierDepuisBarre(32767, 1, 11), 11);
    EXPECT_EQ(PremierDepuisBarre(0, 2, 2), 2);
    EXPECT_EQ(MulDiv(7, 1, 2), 4);
    EXPECT_EQ(MulDiv(-7, 1, 2), -4);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(INT32_MAX, 4, 2), INT32_MAX) << "clamped, no overflow";
}

TEST(GeometrieGrille, ZoneDeRetaille)
{
    // Line of 1 after a cell ending at 50: zone 47..53.
    EXPECT_FALSE(DansZoneRetaille(46, 50, 1));
    EXPECT_TRUE(DansZoneRetaille(47, 50, 1));
    EXPECT_TRUE(DansZoneRetaille(53, 50, 1));
    EXPECT_FALSE(DansZoneRetaille(54, 50, 1));
    // A line wider than 6: the line itself.
    EXPECT_TRUE(DansZoneRetaille(50, 50, 8));
    EXPECT_TRUE(DansZoneRetaille(57, 50, 8));
    EXPECT_FALSE(DansZoneRetaille(49, 50, 8));
}

TEST(TexteCellule, CentrageEtMarges)
{
    const QFontMetrics fm(QFont(QStringLiteral("Liberation Sans"), 8));
    const QString texte = QStringLiteral("Un texte bien plus large que la cellule");
    int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    QRect r = RectangleTexte(fm, QRect(0, 0, 40, 18), texte, flags);
    EXPECT_EQ(r, QRect(3, 0, 34, 18));
    EXPECT_TRUE(flags & Qt::AlignLeft);
    EXPECT_FALSE(flags & Qt::AlignHCenter);
    EXPECT_TRUE(flags & Qt::TextSingleLine);
    // With word-break the centring stays.
    flags = Qt::AlignHCenter | Qt::TextWordWrap;
    r = RectangleTexte(fm, QRect(0, 0, 40, 18), texte, flags);
    EXPECT_EQ(r, QRect(3, 0, 34, 18));
    EXPECT_TRUE(flags & Qt::AlignHCenter);
    EXPECT_FALSE(flags & Qt::TextSingleLine);
    // A text that fits keeps its rectangle.
    flags = Qt::AlignHCenter;
    EXPECT_EQ(RectangleTexte(fm, QRect(0, 0, 400, 18), QStringLiteral("court"), flags), QRect(0, 0, 400, 18));
    // Widest line.
    EXPECT_EQ(LargeurMaxLignes(fm, QStringLiteral("abc")), fm.horizontalAdvance(QStringLiteral("abc")));
    EXPECT_EQ(LargeurMaxLignes(fm, QStringLiteral("a\r\nabcdef\r\nab")), fm.horizontalAdvance(QStringLiteral("abcdef")));
    EXPECT_EQ(LargeurMaxLignes(static_cast<QPainter*>(nullptr), QStringLiteral("abc")), 0);
}

TEST(TexteCellule, DessinDansUneImage)
{
    QImage img(80, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(QColor(0, 0, 255));
    p.setPen(Qt::black);
    DessinerTexteCellule(&p, QRect(10, 0, 60, 20), 3, 2, QStringLiteral("ab"), Qt::AlignLeft | Qt::AlignTop);
    DessinerTexteCentre(&p, QRect(0, 0, 5, 20), QString(), false); // only fills
    p.end();
    EXPECT_EQ(img.pixelColor(11, 1), QColor(0, 0, 255)) << "filled with the brush";
    EXPECT_EQ(img.pixelColor(75, 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(2, 10), QColor(0, 0, 255));
}

TEST(Fantome, RayonEtRegion)
{
    EXPECT_EQ(RayonFantome(100, 40), 16);
    EXPECT_EQ(RayonFantome(100, 10), 10);
    EXPECT_EQ(RayonFantome(12, 40), 12);
    const QRegion gauche = RegionFantome(100, 40, true, false);
    EXPECT_TRUE(gauche.contains(QPoint(1, 38)));  // the pointer at the bottom left
    EXPECT_FALSE(gauche.contains(QPoint(98, 38)));
    const QRegion droite = RegionFantome(100, 40, true, true);
    EXPECT_TRUE(droite.contains(QPoint(98, 38)));
    EXPECT_FALSE(droite.contains(QPoint(1, 38)));
    const QRegion simple = RegionFantome(100, 40, false, false);
    EXPECT_TRUE(simple.contains(QPoint(50, 20)));
    EXPECT_FALSE(simple.contains(QPoint(0, 0))) << "rounded corner";
}

TEST(Fantome, PlacementEnBulle)
{
    TParamPlacementFantome a;
    a.Ecran = QRect(0, 0, 1000, 700);
    a.Taille = QSize(80, 30);
    a.LargeurTexte = 60;
    a.StyleBulle = true;
    a.AvecPointe = true;
    a.SansBordure = true;
    // In the middle: at the point, 5 pixels lower with a pointer.
    a.Point = QPoint(400, 300);
    TPlacementFantome r = CalculerPlacementFantome(a, true);
    EXPECT_EQ(r.Left, 400);
    EXPECT_EQ(r.Top, 305);
    EXPECT_EQ(r.Width, 86);
    EXPECT_FALSE(r.PointeADroite);
    // Near the right edge: the pointer flips, the window moves left by its width.
    a.Point = QPoint(950, 300);
    r = CalculerPlacementFantome(a, true);
    EXPECT_TRUE(r.PointeADroite);
    EXPECT_EQ(r.Left, 950 - 86);
    // Without the pointer argument: held inside the monitor.
    a.AvecPointe = false;
    r = CalculerPlacementFantome(a, false);
    EXPECT_EQ(r.Left, 1000 - 80 - 3);
    // Above and below the monitor.
    a.Point = QPoint(-10, -10);
    r = CalculerPlacementFantome(a, false);
    EXPECT_EQ(r.Left, 3);
    EXPECT_EQ(r.Top, 3);
    a.Point = QPoint(10, 690);
    r = CalculerPlacementFantome(a, false);
    EXPECT_EQ(r.Top, 700 - 30 - 3);
}

TEST(Fantome, PlacementSimple)
{
    TParamPlacementFantome a;
    a.Ecran = QRect(0, 0, 1000, 700);
    a.Taille = QSize(80, 20);
    a.LargeurTexte = 50;
    a.SansBordure = true;
    a.Point = QPoint(100, 100);
    TPlacementFantome r = CalculerPlacementFantome(a, false);
    EXPECT_EQ(QPoint(r.Left, r.Top), QPoint(103, 103));
    EXPECT_EQ(r.Width, 60);
    a.Point = QPoint(995, 695);
    r = CalculerPlacementFantome(a, false);
    EXPECT_EQ(QPoint(r.Left, r.Top), QPoint(1000 - 80 - 3, 700 - 20 - 3));
}

TEST(Fantome, CouleursSelonPosition)
{
    TFantome f;
    ColorerFantomeSelonPosition(&f, QPoint(10, 10), QPoint(5, 5), 100, 50);
    EXPECT_EQ(f.CouleurFond(), clJaune);
    EXPECT_EQ(f.CouleurForme(), clNoir);
    ColorerFantomeSelonPosition(&f, QPoint(10, 10), QPoint(120, 5), 100, 50);
    EXPECT_EQ(f.CouleurFond(), clRouge);
    EXPECT_EQ(f.CouleurForme(), clBlanc);
    TFantome* p = new TFantome;
    LibererFantome(p);
    EXPECT_EQ(p, nullptr);
    LibererFantome(p); // nil: nothing
}

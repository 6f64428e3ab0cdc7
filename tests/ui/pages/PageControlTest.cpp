/*
 * Checks the tab control in two layers: first the free functions that work out a tab's shape, a
 * sheet's border, the row's layout and the fill colours, then the widget that shows tabs, sheets
 * and scroller. The function tests need only numbers. The widget tests put the control on a
 * FondSkinne parent where resizing or painting matters, change its size or active page, and read
 * back tab rectangles and pixels. The painting test expects the olive colour set.
 */
#include "tests/ui/support/FondSkinne.h"
#include "ui/pages/KorbsSkinPageControl.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using sorv::test::FondSkinne;

TEST(OngletsArrondis, FormeDUnOnglet)
{
    // 60 by 20, radius 7: a rectangle with a quarter-rounded top-right corner.
    const QRegion r = RegionOngletArrondi(60, 20, 7);
    EXPECT_EQ(r.boundingRect(), QRect(0, 0, 60, 20));
    EXPECT_TRUE(r.contains(QPoint(0, 0)));
    // The curve takes the last 7 columns, 53 to 59, and the first 7 rows. So column 52 is still
    // full at the top, and row 7 is the first to reach the right edge.
    EXPECT_TRUE(r.contains(QPoint(52, 0)));
    EXPECT_FALSE(r.contains(QPoint(59, 0)));
    EXPECT_TRUE(r.contains(QPoint(59, 7)));
    EXPECT_TRUE(r.contains(QPoint(59, 19)));
    // A radius as large as the tab: no straight part at the right.
    const QRegion haut = RegionOngletArrondi(60, 10, 10);
    EXPECT_FALSE(haut.contains(QPoint(59, 9)) && haut.contains(QPoint(59, 0)));
    EXPECT_TRUE(RegionOngletArrondi(0, 20, 7).isEmpty());
}

TEST(OngletsArrondis, BordureDesFeuilles)
{
    // Expected: the larger of the request and largeur plus 0.3 * rayon, rounded half to even. For
    // 2 and 7 that is 2 + round(2.1) = 4, so a request of 2 gives 4 and one of 9 stays 9. Without
    // rounded tabs the request is left alone.
    struct Cas {
        int demande;
        bool arrondi;
        int largeur, rayon, attendu;
    };
    const Cas cas[] = {
        {5, true, 2, 7, 5}, {2, true, 2, 7, 4}, {9, true, 2, 7, 9}, {0, false, 2, 7, 0},
        {0, true, 2, 5, 4},  // 1.5 rounds to 2
        {0, true, 2, 15, 6}, // 4.5 rounds to 4
    };
    for (const Cas& c : cas)
        EXPECT_EQ(LargeurBordureFeuille(c.demande, c.arrondi, c.largeur, c.rayon), c.attendu) << c.demande;
}

TEST(OngletsArrondis, DispositionEtCouleurs)
{
    // Tabs start at x 2, so the three lie at 2, 52 and 112 and end at 182. That fits in 300 but
    // not in 160, where 40 are kept for the scroller: only tabs ending by 120 are shown.
    const TDispositionOnglets tous = DisposerOnglets({50, 60, 70}, 20, 300, 0, 40);
    EXPECT_EQ(tous.Caches, 0);
    EXPECT_EQ(tous.Rects[2], QRect(112, 0, 70, 20));
    const TDispositionOnglets serre = DisposerOnglets({50, 60, 70}, 20, 160, 0, 40);
    EXPECT_EQ(serre.Caches, 1); // the scroller's room is kept at the right
    EXPECT_EQ(serre.Rects[1], QRect(52, 0, 60, 20));
    EXPECT_TRUE(serre.Rects[2].isEmpty());
    const TDispositionOnglets defile = DisposerOnglets({50, 60, 70}, 20, 160, 2, 40);
    EXPECT_EQ(defile.Rects[2], QRect(2, 0, 70, 20));

    const TCouleursPageControl c = TCouleursPageControl::DuJeu(JeuCouleursOlive());
    EXPECT_EQ(CouleurRemplissageOnglet(true, c, true, false, true, 0), JeuCouleursOlive().CouleurFoncee);
    EXPECT_EQ(CouleurRemplissageOnglet(true, c, false, true, true, 0), JeuCouleursOlive().CouleurMoyen1);
    // The last argument is the fallback: it comes back unchanged when all three flags are false.
    EXPECT_EQ(CouleurRemplissageOnglet(false, c, true, false, true, 7), 0xB59385);
    EXPECT_EQ(CouleurRemplissageOnglet(false, c, true, false, false, 7), 0xD2BDB6);
    EXPECT_EQ(CouleurRemplissageOnglet(false, c, false, true, false, 7), 0xD2BDB6);
    EXPECT_EQ(CouleurRemplissageOnglet(false, c, false, false, false, 7), 7);
}

TEST(PageControl, FeuillesEtBordure)
{
    TKorbsSkinTabSheet seule;
    EXPECT_EQ(seule.BorderWidth(), 5);
    TKorbsSkinPageControl pc;
    EXPECT_TRUE(pc.KorMode());
    EXPECT_EQ(pc.KorRayonCourbure(), 7);
    EXPECT_EQ(pc.Arrondi().LargeurBordure(), 2u);
    EXPECT_TRUE(QueryControle<IArrondissable>(&pc));
    auto* feuille = new TKorbsSkinTabSheet(QStringLiteral("Un"));
    pc.AjouterPage(feuille);
    EXPECT_EQ(feuille->BorderWidth(), 5);
    // Raised to the control's minimum, 2 + round(7 * 0.3) = 4. The contents margins follow the
    // raised width, not the request.
    feuille->SetBorderWidth(2);
    EXPECT_EQ(feuille->BorderWidth(), 4);
    EXPECT_EQ(feuille->contentsMargins().left(), 4);
    feuille->SetBorderWidth(9);
    EXPECT_EQ(feuille->BorderWidth(), 9);
}

TEST(PageControl, DefileurQuandDesOngletsSontCaches)
{
    FondSkinne fond;
    auto* pc = new TKorbsSkinPageControl(&fond);
    for (const char* t : {"Premier onglet", "Deuxième onglet", "Troisième onglet"})
        pc->AjouterPage(new TKorbsSkinTabSheet(QString::fromUtf8(t)));
    pc->setGeometry(0, 0, 600, 200);
    fond.resize(620, 220);
    // Shown before the resize below, since Qt holds back a hidden widget's resize event until it
    // is shown.
    fond.show();
    EXPECT_EQ(pc->Defileur(), nullptr);
    pc->resize(260, 200);
    ASSERT_NE(pc->Defileur(), nullptr);
    EXPECT_EQ(pc->Defileur()->geometry().right(), 259);
    EXPECT_EQ(pc->Defileur()->geometry().top(), 0);
    EXPECT_TRUE(pc->RectOnglet(2).isEmpty());
    // Choosing a hidden tab scrolls it into view.
    pc->SetActivePageIndex(2);
    EXPECT_FALSE(pc->RectOnglet(2).isEmpty());
    pc->resize(600, 200);
    pc->SetActivePageIndex(0);
    EXPECT_EQ(pc->Defileur(), nullptr);
}

TEST(PageControl, DessinDesOngletsArrondis)
{
    FondSkinne fond;
    auto* pc = new TKorbsSkinPageControl(&fond);
    pc->AjouterPage(new TKorbsSkinTabSheet(QStringLiteral("Sécurité")));
    pc->AjouterPage(new TKorbsSkinTabSheet(QStringLiteral("Réseau")));
    pc->setGeometry(0, 0, 300, 150);
    pc->grab();
    const TJeuxCouleurs& olive = JeuCouleursOlive();
    const QImage img = pc->grab().toImage();
    const QRect inactif = pc->RectOnglet(1);
    ASSERT_FALSE(inactif.isEmpty());
    EXPECT_EQ(img.pixelColor(inactif.left() + 2, inactif.bottom() - 1), VersQColor(olive.CouleurMoyen1));
    EXPECT_EQ(img.pixelColor(inactif.right(), inactif.top()), VersQColor(olive.CouleurLight)); // rounded corner
    const QRect actif = pc->RectOnglet(0);
    EXPECT_EQ(img.pixelColor(actif.left() + 2, actif.bottom()), VersQColor(olive.CouleurFoncee));
    // The page area: the light colour inside a dark border.
    const QRect aff = pc->ZoneAffichage();
    EXPECT_EQ(img.pixelColor(aff.center()), VersQColor(olive.CouleurLight));
    EXPECT_EQ(img.pixelColor(aff.right(), aff.center().y()), VersQColor(olive.CouleurFoncee));

    // Clicking the other tab selects it; hovering marks it.
    QTest::mouseClick(pc, Qt::LeftButton, {}, inactif.center());
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    // isVisibleTo() is asked because the control itself was never shown, so isVisible() would be
    // false for both pages.
    EXPECT_TRUE(pc->Page(1)->isVisibleTo(pc));
    EXPECT_FALSE(pc->Page(0)->isVisibleTo(pc));

    // Without its own mode the style draws the tabs.
    pc->SetKorMode(false);
    // Tab 0 is inactive since the click, so in its own mode the control would fill it with
    // CouleurMoyen1 at this point.
    const QImage style = pc->grab().toImage();
    EXPECT_NE(style.pixelColor(pc->RectOnglet(0).left() + 2, pc->RectOnglet(0).bottom() - 1),
              VersQColor(olive.CouleurMoyen1));
}

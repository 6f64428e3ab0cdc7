#include "ui/panels/LogiquePanneaux.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(LogiquePanneaux, BoutonsDuBandeau)
{
    EXPECT_EQ(GauchesBoutonsTitre(300, 2), (QList<int>{274, 248}));
    EXPECT_TRUE(GauchesBoutonsTitre(300, 0).isEmpty());
}

TEST(LogiquePanneaux, HauteurDuBandeau)
{
    EXPECT_EQ(HauteurBandeTitre(10, false, true), 22); // at least 22
    EXPECT_EQ(HauteurBandeTitre(30, true, true), 38);
    EXPECT_EQ(HauteurBandeTitre(14, true, false), 42); // overflow without wrap
}

TEST(LogiquePanneaux, PositionsVerticales)
{
    using A = TAlignementVertical;
    struct Cas {
        A a;
        int h, hl, boutons, label;
    } cas[] = {
        {A::taAlignTop, 30, 14, 2, 4},   {A::taAlignTop, 1, 14, 1, 1},
        {A::taVerticalCenter, 30, 14, 6, 8}, {A::taAlignBottom, 30, 14, 10, 12},
        {A::taAlignBottom, 10, 14, 0, 0},
    };
    for (const Cas& c : cas) {
        const TPositionsVerticalesTitre p = PositionsVerticalesTitre(c.a, c.h, c.hl);
        EXPECT_EQ(p.Boutons, c.boutons) << int(c.a) << " " << c.h;
        EXPECT_EQ(p.Label, c.label) << int(c.a) << " " << c.h;
    }
}

TEST(LogiquePanneaux, BordureMinimale)
{
    EXPECT_EQ(BorderWidthMinimum(1, 8), 3); // 1 + round(2.4)
    EXPECT_EQ(BorderWidthMinimum(2, 5), 4); // 1.5 rounds away from zero
    EXPECT_EQ(BorderWidthMinimum(0, 0), 0);
}

TEST(LogiquePanneaux, PlacementDeLaBulle)
{
    const QRect moniteur(0, 0, 1024, 768);
    // A control near the right edge: the balloon stays on the screen, its
    // pointer on the right, level with the control.
    TPlacementBulle p = PlacerBulle(QRect(1010, 140, 150, 40), QRect(1000, 100, 20, 18), moniteur);
    EXPECT_EQ(p.Rect, QRect(874, 100, 150, 40));
    EXPECT_EQ(p.Coin, 1);
    // Below the screen: moved up, above the control's top, left of it: the
    // pointer at the bottom right.
    p = PlacerBulle(QRect(10, 750, 150, 40), QRect(300, 740, 20, 18), moniteur);
    EXPECT_EQ(p.Rect, QRect(10, 728, 150, 40));
    EXPECT_EQ(p.Coin, 3);
    // Centred on the control when its middle falls within the balloon.
    p = PlacerBulle(QRect(100, 120, 100, 30), QRect(140, 100, 20, 18), moniteur);
    EXPECT_EQ(p.Rect.left(), 100);
    EXPECT_EQ(p.Coin, 1);
    EXPECT_EQ(RayonBulle(10, 40), 5);
    EXPECT_EQ(RayonBulle(100, 40), 8);
}

TEST(LogiquePanneaux, PuceTitre)
{
    // 200 by 23, text 14 high and 50 wide, bullet 8 by 8, line 1.
    TRectsPuceTitre r = RectsPuceTitre(200, 23, 14, 50, 8, 8, 1, false);
    EXPECT_EQ(r.Puce, QRect(QPoint(0, 12), QPoint(13, 19)));
    EXPECT_EQ(r.Texte, QRect(QPoint(14, 9), QPoint(63, 22)));
    EXPECT_EQ(r.Trait, QRect(QPoint(66, 19), QPoint(199, 19)));
    r = RectsPuceTitre(200, 23, 14, 50, 8, 8, 1, true);
    EXPECT_EQ(r.Puce.left(), 186);
    EXPECT_EQ(r.Texte.left() + r.Texte.width(), 186);
    EXPECT_EQ(r.Trait.left(), 0);
    EXPECT_EQ(r.Trait.left() + r.Trait.width(), r.Texte.left() - 5);
}

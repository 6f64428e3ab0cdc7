#include "ui/buttons/LogiqueBoutons.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(LogiqueBoutons, ChoixDuGlyphe)
{
    struct Cas {
        bool enfonceSurvole, survole, actif;
        int nombre, attendu;
    } cas[] = {
        {true, true, true, 4, 3},   {true, true, true, 2, 1},   // pressed needs three images
        {false, true, true, 4, 4},  {false, true, true, 3, 1},  // hot needs four
        {false, false, false, 4, 2}, {false, false, false, 1, 1}, // disabled needs two
        {false, false, true, 4, 1},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ChoixGlypheBouton(c.enfonceSurvole, c.survole, c.actif, c.nombre), c.attendu)
            << c.enfonceSurvole << c.survole << c.actif << " " << c.nombre;
}

TEST(LogiqueBoutons, LargeurSelonCharte)
{
    EXPECT_EQ(LargeurBoutonCharte(40, 25), 75);  // 70 is below the minimum
    EXPECT_EQ(LargeurBoutonCharte(40, 26), 100); // long captions get 60
    EXPECT_EQ(LargeurBoutonCharte(60, 10), 90);
    EXPECT_EQ(LargeurBoutonCharte(0, 0), 75);
}

TEST(LogiqueBoutons, RangeeEmballee)
{
    // Right: the widened last button keeps its right edge; those left of it close up.
    std::vector<TPlaceBouton> r = {{10, 75}, {100, 75}, {175, 100}};
    EmballerRangee(r, 2, TGroupeAlignement::gaDroite);
    EXPECT_EQ(r[0].Left, 25);
    EXPECT_EQ(r[1].Left, 100);
    EXPECT_EQ(r[2].Left, 175);
    // Right, around the first button: the buttons right of it stay.
    r = {{10, 75}, {100, 75}, {200, 75}};
    EmballerRangee(r, 0, TGroupeAlignement::gaDroite);
    EXPECT_EQ(r[0].Left, 25);
    EXPECT_EQ(r[1].Left, 100);
    EXPECT_EQ(r[2].Left, 200);
    // Left: those right of the widened first button follow it.
    r = {{10, 100}, {100, 75}, {200, 75}};
    EmballerRangee(r, 0, TGroupeAlignement::gaGauche);
    EXPECT_EQ(r[1].Left, 110);
    EXPECT_EQ(r[2].Left, 185);
    // An index outside the row changes nothing.
    EmballerRangee(r, 5, TGroupeAlignement::gaGauche);
    EXPECT_EQ(r[2].Left, 185);
}

TEST(LogiqueBoutons, ImagesDuBoutonPlat)
{
    struct Cas {
        bool desactive, bas, survole, enfonce;
        int attendu;
    } cas[] = {
        {false, false, false, false, 0}, {true, true, true, true, 1}, {false, false, false, true, 2},
        {false, true, false, false, 3},  {false, false, true, false, 4}, {false, true, true, false, 5},
        {false, true, false, true, 3}, // a down button never shows the pressed image
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ImageEtatFlat(c.desactive, c.bas, c.survole, c.enfonce), c.attendu);
}

TEST(LogiqueBoutons, CycleDeLaCaseACocher)
{
    using S = TCheckBoxState;
    S s = S::cbUnchecked;
    std::vector<S> vus;
    for (int i = 0; i < 3; ++i)
        vus.push_back(s = EtatSuivantCheckBox(s, true));
    EXPECT_EQ(vus, (std::vector<S>{S::cbGrayed, S::cbChecked, S::cbUnchecked}));
    EXPECT_EQ(EtatSuivantCheckBox(S::cbUnchecked, false), S::cbChecked);
    EXPECT_EQ(EtatSuivantCheckBox(S::cbChecked, false), S::cbUnchecked);
    EXPECT_EQ(EtatSuivantCheckBox(S::cbGrayed, false), S::cbChecked);
}

TEST(LogiqueBoutons, TaillesAutomatiques)
{
    // A bare box is 13 pixels wide; the height follows the text.
    EXPECT_EQ(TailleAutoCheckBox(12, 0, true, 11, 11), QSize(13, 18));
    EXPECT_EQ(TailleAutoCheckBox(8, 0, true, 11, 11), QSize(13, 15));
    EXPECT_EQ(TailleAutoCheckBox(12, 50, false, 11, 11), QSize(75, 18));
    EXPECT_EQ(TailleAutoRadio(12, 50, 11), QSize(73, 18));
    EXPECT_EQ(TailleAutoRadio(1, 0, 11).height(), 15);
}

TEST(LogiqueBoutons, CadreDeFocus)
{
    // Lower than the box and text: from 1 to height - 1.
    EXPECT_EQ(RectFocusCheckBox(93, 10, 12, 40, false, 11, 11, false), QRect(QPoint(0, 1), QPoint(59, 8)));
    // Taller: centred on the box and text (n = 18).
    EXPECT_EQ(RectFocusCheckBox(93, 30, 12, 40, false, 11, 11, false), QRect(QPoint(0, 8), QPoint(59, 21)));
    // Mirrored against the right edge.
    EXPECT_EQ(RectFocusCheckBox(93, 30, 12, 40, false, 11, 11, true).right(), 92);
}

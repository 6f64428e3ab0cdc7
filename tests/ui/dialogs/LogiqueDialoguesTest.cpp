/*
 * Checks the plain rules behind the message boxes, with no widget built: the answer and caption of
 * a button, the button Escape stands for, the set read from a message byte, the first focus, and
 * the pixel layout of the button row and the message column. Each test passes plain values and
 * compares exact results. The layout figures are sums of widths, gaps and margins, so changing one
 * constant moves several expectations together.
 */
#include "ui/dialogs/LogiqueDialogues.h"

#include <gtest/gtest.h>

using namespace sorv;

// Answers are not unique: OK, Close and Export all give 1, while Create, Interrupt and no button
// give 0. A result alone therefore does not identify the button.
TEST(LogiqueDialogues, ReponsesEtLibellesDesBoutons)
{
    struct Cas {
        TKorBDBouton b;
        int32_t reponse;
        const char* libelle;
    } cas[] = {
        {KorBYes, 6, "&Oui"},          {KorBYesToAll, 14, "Oui pour tous"}, {KorBNo, 7, "&Non"},
        {KorBNoToAll, 13, "Non pour tous"}, {KorBCancel, 2, "&Annuler"},    {KorBOK, 1, "&Valider"},
        {KorBRetry, 4, "&Réessayer"},  {KorBFermer, 1, "&Fermer"},         {KorBCreer, 0, "&Créer"},
        {KorBInterrompre, 0, "&Interrompre"}, {KorBExporter, 1, "&Exporter"}, {KorBAucun, 0, ""},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(ModalResultBouton(c.b), c.reponse) << int(c.b);
        EXPECT_EQ(CaptionBouton(c.b), QString::fromUtf8(c.libelle)) << int(c.b);
    }
}

TEST(LogiqueDialogues, BoutonDEchap)
{
    // The sets show an order of preference: Cancel before No, and No to all before No.
    EXPECT_EQ(BoutonEchap({KorBYes, KorBNo, KorBCancel}), KorBCancel);
    EXPECT_EQ(BoutonEchap({KorBNo, KorBNoToAll}), KorBNoToAll);
    EXPECT_EQ(BoutonEchap({KorBYes, KorBNo}), KorBNo);
    EXPECT_EQ(BoutonEchap({KorBFermer}), KorBFermer);
    // No way out in the set: Close, which answers 1.
    EXPECT_EQ(BoutonEchap({KorBYes, KorBCreer}), KorBFermer);
    EXPECT_EQ(ModalResultBouton(BoutonEchap({KorBCreer})), 1);
}

TEST(LogiqueDialogues, BoutonsDeLOctetDeMessage)
{
    // The meaning of 8 depends on the other bits: 12 = 4 + 8 gives Cancel and OK, but 13 = 1 + 4 +
    // 8 gives Close in place of OK. 0x20 alone selects nothing.
    struct Cas {
        uint8_t octet;
        TKorBDBoutons attendu;
    } cas[] = {
        {8, {KorBFermer}},
        {3, {KorBYes, KorBNo}},
        {12, {KorBCancel, KorBOK}},
        {9, {KorBYes, KorBFermer}},
        {13, {KorBYes, KorBCancel, KorBFermer}},
        {0x20, {}},
        {0x10 | 0x40 | 0x80, {KorBRetry, KorBYesToAll, KorBNoToAll}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(BoutonsDepuisOctet(c.octet).Bits, c.attendu.Bits) << int(c.octet);
}

TEST(LogiqueDialogues, FocusInitial)
{
    EXPECT_EQ(BoutonFocusInitial({KorBFermer}, false), KorBFermer);
    EXPECT_EQ(BoutonFocusInitial({KorBYes, KorBNo}, false), KorBYes);
    EXPECT_EQ(BoutonFocusInitial({KorBCancel, KorBOK}, false), KorBAucun);
    // With the flag set, the focus goes to Close even though the set holds only Yes.
    EXPECT_EQ(BoutonFocusInitial({KorBYes}, true), KorBFermer);
}

TEST(LogiqueDialogues, RangeeDeBoutonsTasseeADroite)
{
    int largeurs[NombreBoutonsDialogue] = {};
    largeurs[KorBYes] = 75;
    largeurs[KorBNo] = 80;
    largeurs[KorBCancel] = 90;
    const TKorBDBoutons set{KorBYes, KorBNo, KorBCancel};
    // Skinned buttons, drawn to their edges, stand 14 pixels apart.
    const TRangeeBoutons skin = DisposerRangeeBoutons(set, largeurs, true);
    // 75 + 80 + 90, two gaps of 14 and 1 more make 274. Placed from the right: 274 - 90 = 184, 184
    // - 14 - 80 = 90, 90 - 14 - 75 = 1.
    EXPECT_EQ(skin.Largeur, 274);
    EXPECT_EQ(skin.Gauches[KorBCancel], 184);
    EXPECT_EQ(skin.Gauches[KorBNo], 90);
    EXPECT_EQ(skin.Gauches[KorBYes], 1);
    // A single button has no gap.
    largeurs[KorBFermer] = 75;
    // Yes, No and Cancel still have widths in the table, but only buttons of the set count: 75 +
    // 1.
    EXPECT_EQ(DisposerRangeeBoutons({KorBFermer}, largeurs, true).Largeur, 76);
    // Without a skin each button takes 2 more pixels.
    const TRangeeBoutons nu = DisposerRangeeBoutons(set, largeurs, false);
    EXPECT_EQ(nu.Largeur, 252);
    EXPECT_EQ(nu.Gauches[KorBCancel], 162);
    EXPECT_EQ(nu.Gauches[KorBNo], 80);
    EXPECT_EQ(nu.Gauches[KorBYes], 3);
}

TEST(LogiqueDialogues, LargeurAjustee)
{
    // "\r\n" is one break, not two; an empty line between two breaks is kept.
    EXPECT_EQ(DecouperLignes(QStringLiteral("a\r\nb\rc\nd")).size(), 4);
    EXPECT_EQ(DecouperLignes(QStringLiteral("a\n\nb")).size(), 3);
    // The widest value plus 30, never under 300: 100 + 30 is raised to 300, 400 + 30 stays.
    EXPECT_EQ(LargeurAjusteeMessage({40, 100}, 50), 300);
    EXPECT_EQ(LargeurAjusteeMessage({400, 100}, 50), 430);
    EXPECT_EQ(LargeurAjusteeMessage({400}, 500), 530);
}

TEST(LogiqueDialogues, EmpilementDuMessage)
{
    // One short line: the minimum height.
    TDispositionMessage d = DisposerMessage({-1, 16, -1, -1}, -1, -1, 118, 418);
    EXPECT_EQ(d.Hauts[1], 0);
    EXPECT_EQ(d.Hauteur, 118);
    EXPECT_FALSE(d.Defilement);
    // Heading, message, one choice and the bottom box.
    d = DisposerMessage({16, 32, -1, -1}, 20, 18, 118, 418);
    EXPECT_EQ(d.Hauts[0], 0);
    // 16 for the heading and 15 of spacing; the choices then start from 31 + 32 + 15 = 78.
    EXPECT_EQ(d.Hauts[1], 31);
    EXPECT_EQ(d.HautChoix, 71);  // 78 - 7
    EXPECT_EQ(d.HautCaseBas, 96); // max(96, 118 - 18 - 4)
    EXPECT_EQ(d.Contenu, 114);
    EXPECT_EQ(d.Hauteur, 118);
    // The bottom box alone sits low.
    d = DisposerMessage({-1, -1, -1, -1}, -1, 18, 118, 418);
    EXPECT_EQ(d.HautCaseBas, 96);
    // Too tall: bounded and scrolled.
    d = DisposerMessage({-1, 600, -1, -1}, -1, -1, 118, 418);
    EXPECT_EQ(d.Hauteur, 418);
    EXPECT_TRUE(d.Defilement);
    // An empty choices panel adds nothing.
    d = DisposerMessage({-1, 16, -1, -1}, 0, -1, 0, 418);
    // A height of 0 is still a placed panel: 16 + 15 - 7 = 24.
    EXPECT_EQ(d.HautChoix, 24);
    EXPECT_EQ(d.Contenu, 24);
}

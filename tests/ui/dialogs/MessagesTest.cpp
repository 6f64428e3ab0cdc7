/*
 * Checks the message boxes from the inside out: the frame that stacks text, choices and bottom
 * box, the box facade that reaches those choices by name, the look of each kind of box, and the
 * boxes that close by themselves. The frame computes its height from its content, and the dialog
 * follows it. Most checks read widgets that are never shown, hence isVisibleTo rather than
 * isVisible. Only the delay tests run a box's own loop.
 */
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/SkinButton.h"
#include "ui/dialogs/Messages.h"
#include "ui/panels/PanelTitre.h"
#include "tests/ui/dialogs/PiloteBoites.h"
#include "tests/ui/support/SkinDeTest.h"

#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace sorv;

TEST(FrameNCheckBox, HauteursEtDefilement)
{
    TFrameNCheckBox f;
    EXPECT_EQ(f.width(), 418);
    f.SetTexteMessage(QStringLiteral("Une ligne."));
    // One line is raised to the minimum height of 118; the 60 lines below are cut at 418 and the
    // rest is reached by the bar.
    EXPECT_EQ(f.height(), 118);
    EXPECT_FALSE(f.ScrollBar()->isVisibleTo(&f));

    QStringList lignes;
    for (int i = 0; i < 60; ++i)
        lignes << QStringLiteral("Ligne %1").arg(i);
    f.SetTexteMessage(lignes.join('\n'));
    EXPECT_EQ(f.height(), 418);
    ASSERT_TRUE(f.ScrollBar()->isVisibleTo(&f));
    EXPECT_EQ(f.ScrollBar()->x(), 418 - 18);
    EXPECT_GT(f.ScrollBar()->maximum(), 0);
    f.ScrollBar()->setValue(50);
    // Scrolling moves the panel itself, upwards by the bar's value.
    EXPECT_EQ(f.PanelMessages()->y(), -50);
    // Short again: the bar goes.
    f.SetTexteMessage(QStringLiteral("Court"));
    EXPECT_FALSE(f.ScrollBar()->isVisibleTo(&f));
    // The earlier offset of -50 must not survive, or the short text would stay out of view.
    EXPECT_EQ(f.PanelMessages()->y(), 0);
}

TEST(FrameNCheckBox, ChoixEtCaseDuBas)
{
    TFrameNCheckBox f;
    f.SetTexteMessage(QStringLiteral("Choisir"));
    // The empty name makes the caption serve as the name, which is how "Premier" is found below.
    f.AjouterUneCheckBox(QStringLiteral("Premier"), 0, {}, -1, true, {});
    f.AjouterUnRadioButton(QStringLiteral("Second"), 1, QStringLiteral("r"), 0, false, {});
    f.SetTexteCheckBoxBas(QStringLiteral("Ne plus afficher"));
    EXPECT_EQ(f.GetNbCheckBox(), 2);
    // Positions count from 1. The radio button, added at index 0, comes before the check box added
    // earlier with -1, and a position past the end gives an empty name.
    EXPECT_EQ(f.GetNomIemeCheckBoxVisible(1), QStringLiteral("r"));
    EXPECT_EQ(f.GetNomIemeCheckBoxVisible(2), QStringLiteral("Premier"));
    EXPECT_EQ(f.GetNomIemeCheckBoxVisible(3), QString());
    EXPECT_TRUE(f.GetCheckBoxChecked(QStringLiteral("Premier")));
    EXPECT_FALSE(f.GetCheckBoxChecked(QStringLiteral("absent")));
    f.SetCheckBoxGroupe(QStringLiteral("r"), 3);
    EXPECT_EQ(f.GetCheckBoxGroupe(QStringLiteral("r")), 3u);
    EXPECT_EQ(f.GetCheckBoxGroupe(QStringLiteral("Premier")), 0u);
    EXPECT_EQ(f.Choix(QStringLiteral("r"))->x(), 8);
    QWidget* bas = reinterpret_cast<QWidget*>(f.CheckBoxBas());
    // The bottom box keeps to the foot of the minimum height, 4 pixels up, unless the choices push
    // it lower.
    EXPECT_GE(f.CheckBoxBas()->y(), 118 - f.CheckBoxBas()->height() - 4);
    EXPECT_GE(f.CheckBoxBas()->y(), f.PanelCheckBox()->geometry().bottom());
    (void)bas;
    f.SupprimerUnRadioButton(QStringLiteral("r"));
    EXPECT_EQ(f.GetNbCheckBox(), 1);
    f.SupprimerUneCkeckBox(QStringLiteral("Premier"));
    // The choices panel disappears with its last choice.
    EXPECT_FALSE(f.PanelCheckBox()->isVisibleTo(&f));
}

// The rest of the choices' operations by name, through the form's facade:
// click handler, grey state, state, visibility (hiding restacks the others
// and fits the dialog); unknown names read as nothing.
TEST(FrameNCheckBox, OperationsParNomDeLaFacade)
{
    TKorConfirmationNCheckBox boite(nullptr);
    boite.AjouterUneCheckBox(QStringLiteral("Premier"), 0, QStringLiteral("a"), -1, false);
    boite.AjouterUneCheckBox(QStringLiteral("Second"), 0, QStringLiteral("b"), -1, false);
    TFrameNCheckBox* f = boite.CadreNCheckBox();
    ASSERT_NE(f, nullptr);

    int clics = 0;
    // An empty handler reads as false, both for a choice without one and for an unknown name.
    EXPECT_FALSE(boite.GetCheckBoxOnClick(QStringLiteral("a")));
    boite.SetCheckBoxOnClick(QStringLiteral("a"), [&clics](QObject*) { ++clics; });
    ASSERT_TRUE(boite.GetCheckBoxOnClick(QStringLiteral("a")));
    // Calling with a null sender is fine here because the lambda ignores its argument.
    boite.GetCheckBoxOnClick(QStringLiteral("a"))(nullptr);
    EXPECT_EQ(clics, 1);
    EXPECT_FALSE(boite.GetCheckBoxOnClick(QStringLiteral("absent")));

    EXPECT_FALSE(boite.GetCheckBoxAllowGrayed(QStringLiteral("a")));
    boite.SetCheckBoxAllowGrayed(QStringLiteral("a"), true);
    EXPECT_TRUE(boite.GetCheckBoxAllowGrayed(QStringLiteral("a")));
    // The grey state is set once it has been allowed; an unknown name reads as unchecked.
    boite.SetCheckBoxState(QStringLiteral("a"), TCheckBoxState::cbGrayed);
    EXPECT_EQ(boite.GetCheckBoxState(QStringLiteral("a")), TCheckBoxState::cbGrayed);
    EXPECT_EQ(boite.GetCheckBoxState(QStringLiteral("absent")), TCheckBoxState::cbUnchecked);
    boite.SetCheckBoxChecked(QStringLiteral("b"), true);
    EXPECT_TRUE(boite.GetCheckBoxChecked(QStringLiteral("b")));
    boite.SetCheckBoxEnabled(QStringLiteral("b"), false);
    EXPECT_FALSE(boite.GetCheckBoxEnabled(QStringLiteral("b")));

    // Taken before hiding, to compare with the height after the panel is restacked.
    const int hauteur = f->PanelCheckBox()->height();
    EXPECT_TRUE(boite.GetCheckBoxVisible(QStringLiteral("a")));
    boite.SetCheckBoxVisible(QStringLiteral("a"), false);
    EXPECT_FALSE(boite.GetCheckBoxVisible(QStringLiteral("a")));
    // The count covers visible choices only: "a" still exists but is no longer numbered, so "b"
    // becomes the first and moves to the top.
    EXPECT_EQ(f->GetNbCheckBox(), 1);
    EXPECT_EQ(f->GetNomIemeCheckBoxVisible(1), QStringLiteral("b"));
    EXPECT_EQ(f->Choix(QStringLiteral("b"))->y(), 0);
    EXPECT_LT(f->PanelCheckBox()->height(), hauteur);
    // A hidden choice and an unknown one give the same answer here.
    EXPECT_FALSE(boite.GetCheckBoxVisible(QStringLiteral("absent")));
}

TEST(Messages, AspectsDesBoites)
{
    // The boxes receive a raw pointer, so the owner is declared first and outlives them.
    auto skin = test::SkinCommun();
    TKorInformationNCheckBox i(nullptr, skin.get());
    TKorConfirmationNCheckBox c(nullptr, {KorBCancel, KorBOK}, skin.get());
    TKorConfirmation c2(nullptr);
    TKorMrFicheNCheckBox m(nullptr, QStringLiteral("Aide"), nullptr);
    EXPECT_EQ(i.Boutons(), (TKorBDBoutons{KorBFermer}));
    // The title's close button is present on the information box but not on the confirmation with
    // Cancel and OK.
    EXPECT_TRUE(i.PanelTitre()->BoutonFermer());
    EXPECT_FALSE(c.PanelTitre()->BoutonFermer());
    EXPECT_EQ(c.Boutons(), (TKorBDBoutons{KorBCancel, KorBOK}));
    EXPECT_EQ(c2.Boutons(), (TKorBDBoutons{KorBYes, KorBNo}));
    EXPECT_EQ(m.Caption(), QStringLiteral("Aide"));
    EXPECT_TRUE(i.Caption().startsWith(QStringLiteral("Information")));
    EXPECT_TRUE(c2.Caption().startsWith(QStringLiteral("Confirmation - ")));
    EXPECT_EQ(i.PanelTitre()->Color(), VersQColor(0x99CC99));
    EXPECT_EQ(c.PanelTitre()->Color(), VersQColor(0x9999CC));
    EXPECT_EQ(m.PanelTitre()->Color(), VersQColor(0x77E4FC));
    EXPECT_TRUE(i.EnFile());
    EXPECT_FALSE(c.EnFile());
    // The dialog follows its frame.
    i.SetTexteMessage(QStringLiteral("Texte"));
    i.SetLargeur(430);
    EXPECT_EQ(i.ClientWidth(), 430);
    EXPECT_EQ(i.ClientHeight(), 118);
}

TEST(Messages, BoiteAvecDelai)
{
    TKorInformationNCheckBoxAvecDelai b(nullptr);
    EXPECT_EQ(b.GetDelai(), 0u);
    b.SetDelai(30);
    EXPECT_EQ(b.GetDelai(), 30u);
    b.Afficher(true);
    // The delay ran out: the result is 1, the same as Close, and only the absent pressed button
    // tells the two apart.
    EXPECT_EQ(b.Resultat(), 1);
    EXPECT_EQ(b.BoutonPresse(), KorBAucun);

    // Without a delay the box stays until a button is pressed.
    TKorConfirmationNCheckBoxAvecDelai c(nullptr);
    c.SetDelai(30);
    // Zero removes the delay set just before.
    c.SetDelai(0);
    EXPECT_EQ(c.GetDelai(), 0u);
    bool encoreOuverte = false;
    // Scheduled before Afficher, which does not return until the box closes. At 80 ms the earlier
    // delay of 30 would have passed, so a box still visible proves it was dropped; the click on No
    // then ends the loop with 7.
    QTimer::singleShot(80, &c, [&] {
        encoreOuverte = c.isVisible();
        c.Bouton(KorBNo)->Click();
    });
    c.Afficher(true);
    EXPECT_TRUE(encoreOuverte);
    EXPECT_EQ(c.Resultat(), 7);
}

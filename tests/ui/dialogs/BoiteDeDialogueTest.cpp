/*
 * Runs dialogs built from a list of button codes and checks their layout, the number each way of
 * closing answers, their handlers, sizes and skin colours. ShowModal blocks until the box closes,
 * so a test first posts its action with Plus and then calls ShowModal, whose event loop carries
 * the action out.
 */
#include "ui/buttons/SkinButton.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/panels/PanelTitre.h"
#include "tests/ui/support/SkinDeTest.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Acts on the dialog once its modal loop runs.
void Plus(TKorCustomBoiteDeDialogue* d, std::function<void(TKorCustomBoiteDeDialogue*)> f)
{
    // A zero timer fires only once an event loop runs, so f meets a dialog that is already
    // waiting. With d as the timer's context, the call is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(0, d, [d, f] { f(d); });
}

} // namespace

TEST(BoiteDeDialogue, BoutonsDeGaucheADroiteEtEchap)
{
    // Declared before the dialog, so it is destroyed after it: the dialog receives only the raw
    // pointer.
    auto skin = test::SkinCommun();
    TKorSkinBoiteDeDialogue d(nullptr, {KorBYes, KorBNo, KorBCancel}, QStringLiteral("Question"),
                              CreerCadreSimple, skin.get());
    TKorbsSkinButton* oui = d.Bouton(KorBYes);
    TKorbsSkinButton* non = d.Bouton(KorBNo);
    TKorbsSkinButton* annuler = d.Bouton(KorBCancel);
    ASSERT_TRUE(oui && non && annuler);
    EXPECT_EQ(oui->Caption(), QStringLiteral("&Oui"));
    EXPECT_EQ(annuler->Caption(), QStringLiteral("&Annuler"));
    EXPECT_LT(oui->x(), non->x());
    EXPECT_LT(non->x(), annuler->x());
    // Packed against the row's right edge.
    EXPECT_EQ(annuler->geometry().right() + 1, d.RangeeBoutons()->width());
    EXPECT_GE(d.minimumWidth(), annuler->width() + non->width() + oui->width() + 16);

    Plus(&d, [](TKorCustomBoiteDeDialogue* b) { QTest::keyClick(b, Qt::Key_Escape); });
    EXPECT_EQ(d.ShowModal(), 2);
    EXPECT_EQ(d.BoutonPresse(), KorBCancel);
}

TEST(BoiteDeDialogue, ReponsesSelonLaFacon_DeFermer)
{
    // Escape has no fixed answer; it depends on the buttons present. With Yes and No it gives 7,
    // while with Yes and KorBCreer it gives 1, which is neither the 6 of Yes nor the 0 of
    // KorBCreer. A lone KorBFermer gives 1 by click, Escape or title bar alike.
    struct Cas {
        TKorBDBoutons boutons;
        std::function<void(TKorCustomBoiteDeDialogue*)> action;
        int attendu;
    } cas[] = {
        {{KorBFermer}, [](auto* b) { b->Bouton(KorBFermer)->Click(); }, 1},
        {{KorBFermer}, [](auto* b) { QTest::keyClick(b, Qt::Key_Escape); }, 1},
        {{KorBFermer}, [](auto* b) { b->PanelTitre()->BoutonStandard(TBoutonTitre::Fermer)->Click(); }, 1},
        {{KorBYes, KorBNo}, [](auto* b) { QTest::keyClick(b, Qt::Key_Escape); }, 7},
        {{KorBYes, KorBCreer}, [](auto* b) { QTest::keyClick(b, Qt::Key_Escape); }, 1},
        {{KorBYes, KorBCreer}, [](auto* b) { b->Bouton(KorBCreer)->Click(); }, 0},
        {{KorBYes, KorBNo}, [](auto* b) { b->Bouton(KorBYes)->Click(); }, 6},
        {{KorBNo, KorBNoToAll}, [](auto* b) { b->close(); }, 13},
    };
    int i = 0;
    for (const Cas& c : cas) {
        // A new dialog for each row, so no answer carries over from the row before.
        TKorSkinBoiteDeDialogue d(nullptr, c.boutons, QStringLiteral("B"), {}, nullptr);
        Plus(&d, c.action);
        EXPECT_EQ(d.ShowModal(), c.attendu) << i;
        ++i;
    }
}

TEST(BoiteDeDialogue, GestionnairesDesBoutons)
{
    TKorSkinBoiteDeDialogue d(nullptr, {KorBYes, KorBNo}, QStringLiteral("B"), {}, nullptr);
    int clics = 0, fermetures = 0;
    d.SetOnBoutonClick(KorBNo, [&](QObject*) { ++clics; });
    // KorBAucun stands for no button, so this handler must not be kept. Adding 100 makes a stray
    // call visible in the count of 1 expected below.
    d.SetOnBoutonClick(KorBAucun, [&](QObject*) { clics += 100; });
    EXPECT_FALSE(d.GetOnBoutonClick(KorBAucun));
    d.OnBoutonFermerTitreClick = [&](QObject*) { ++fermetures; };
    Plus(&d, [](auto* b) { b->Bouton(KorBNo)->Click(); });
    EXPECT_EQ(d.ShowModal(), 7);
    EXPECT_EQ(clics, 1);
    // The same dialog is shown a second time. The title bar's close button runs its own handler
    // and still answers 7 for a Yes/No box.
    Plus(&d, [](auto* b) { b->PanelTitre()->BoutonStandard(TBoutonTitre::Fermer)->Click(); });
    EXPECT_EQ(d.ShowModal(), 7);
    EXPECT_EQ(fermetures, 1);

    EXPECT_FALSE(d.GetBoutonActif(KorBAucun));
    d.SetBoutonActif(KorBYes, false);
    EXPECT_FALSE(d.Bouton(KorBYes)->isEnabled());
    EXPECT_TRUE(d.Bouton(KorBNo)->isEnabled());
}

TEST(BoiteDeDialogue, TaillesEtProprietes)
{
    // Without a frame factory the client area falls back to 300 by 100.
    TKorSkinBoiteDeDialogue sansCadre(nullptr, {KorBFermer}, QStringLiteral("B"), {}, nullptr);
    EXPECT_EQ(sansCadre.ClientWidth(), 300);
    EXPECT_EQ(sansCadre.ClientHeight(), 100);
    EXPECT_EQ(sansCadre.Color(), QStringLiteral("Inutilisé"));
    sansCadre.SetClientHeight(150);
    EXPECT_EQ(sansCadre.ClientHeight(), 150);
    // The inner panel sits between the band and the row.
    EXPECT_EQ(sansCadre.PanelInterieur()->height(), 150);
    EXPECT_LT(sansCadre.PanelInterieur()->geometry().bottom(), sansCadre.RangeeBoutons()->y());
    EXPECT_GT(sansCadre.PanelInterieur()->y(), sansCadre.PanelTitre()->geometry().bottom());

    // The factory receives the parent for the frame it creates, and the frame's size becomes the
    // client size: 250 by 80 instead of 300 by 100.
    auto cadre = [](QWidget* o) {
        auto* f = new TKorFrame(o);
        f->resize(250, 80);
        return f;
    };
    TKorSkinBoiteDeDialogue d(nullptr, {}, QStringLiteral("B"), cadre, nullptr);
    EXPECT_EQ(d.ClientWidth(), 250);
    EXPECT_EQ(d.ClientHeight(), 80);
    EXPECT_FALSE(d.RangeeBoutons()->isVisible());
    // The lookup starts two levels below the dialog, from a child of its frame. An object outside
    // a dialog, or null, gives null.
    auto* enfant = new QWidget(d.Cadre());
    EXPECT_EQ(TKorCustomBoiteDeDialogue::BoiteDeDialogueParente(enfant), &d);
    QObject seul;
    EXPECT_EQ(TKorCustomBoiteDeDialogue::BoiteDeDialogueParente(&seul), nullptr);
    EXPECT_EQ(TKorCustomBoiteDeDialogue::BoiteDeDialogueParente(nullptr), nullptr);
}

TEST(BoiteDeDialogue, CouleursDuSkinEtImage)
{
    auto skin = test::SkinCommun();
    TKorSkinBoiteDeDialogue d(nullptr, {KorBOK, KorBCancel}, QStringLiteral("Choix"), CreerCadreSimple,
                              skin.get());
    EXPECT_EQ(d.CouleurForme(), VersQColor(skin->SkinJeuxCouleurs().CouleurLight));
    EXPECT_EQ(d.CouleurBordure(), VersQColor(skin->SkinJeuxCouleurs().CouleurFoncee));
    d.show();
    // The sizes match at a device pixel ratio of 1, because the grabbed image is measured in
    // device pixels.
    const QImage img = d.grab().toImage();
    EXPECT_EQ(img.size(), d.size());
}

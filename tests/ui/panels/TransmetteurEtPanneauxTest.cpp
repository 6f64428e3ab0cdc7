/*
 * Exercises the containers and labels of the panel group: how disabling spreads from a container
 * to what it holds, how borders, captions and bullets are laid out, and how the controls take
 * their colours from a skin. Many checks paint with grab() and then sample or count pixels, since
 * a property alone would not show that something was drawn. Tests with a skin create it first,
 * then the form that is given its raw pointer, then the controls as the form's children, so the
 * form goes before the skin when the test ends.
 */
#include "ui/panels/Frame.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/PuceTitre.h"
#include "ui/panels/SkinPanel.h"

#include "tests/ui/support/SkinDeTest.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Qt disables descendants implicitly; what counts is each one's own state.
bool DesactiveLuiMeme(QWidget* w)
{
    return w->testAttribute(Qt::WA_ForceDisabled);
}

} // namespace

TEST(TransmetteurActivation, ArretAuxTransmetteursImbriques)
{
    TKorCustomGroupBox boite;
    auto* edit = new QLineEdit(&boite);
    auto* panneau = new QWidget(&boite);
    auto* dansPanneau = new QLineEdit(panneau);
    auto* imbriquee = new TKorCustomGroupBox(&boite);
    auto* dansImbriquee = new QLineEdit(imbriquee);
    auto* skinPanel = new TKorSkinPanel(&boite);
    auto* dansSkinPanel = new QLineEdit(skinPanel);
    int surActivation = 0;
    // Called once, when the box is enabled again and not when it is disabled. By then the
    // descendants have their new state, which is why edit is checked inside.
    boite.SetSurActivation([&](QObject* o) {
        ++surActivation;
        EXPECT_EQ(o, &boite);
        EXPECT_FALSE(DesactiveLuiMeme(edit)); // called after the descendants
    });
    boite.SetEnabled(false);
    for (QWidget* w : {(QWidget*)edit, panneau, (QWidget*)dansPanneau, (QWidget*)imbriquee, (QWidget*)skinPanel})
        EXPECT_TRUE(DesactiveLuiMeme(w)) << w->metaObject()->className();
    // Nested transmitters are disabled themselves, but the walk stops there: what they hold is
    // left to them.
    EXPECT_FALSE(DesactiveLuiMeme(dansImbriquee));
    EXPECT_FALSE(DesactiveLuiMeme(dansSkinPanel));
    EXPECT_EQ(surActivation, 0);
    boite.SetEnabled(true);
    for (QWidget* w : {(QWidget*)edit, panneau, (QWidget*)dansPanneau, (QWidget*)imbriquee})
        EXPECT_FALSE(DesactiveLuiMeme(w));
    EXPECT_EQ(surActivation, 1);
}

TEST(TransmetteurActivation, ExclusEtSansGestion)
{
    QWidget racine;
    auto* a = new QLineEdit(&racine);
    auto* b = new QWidget(&racine);
    auto* dansB = new QLineEdit(b);
    // An excluded widget is skipped together with what it holds.
    TKorTransmetteurActivation::TransmettreActivation(&racine, false, {b});
    EXPECT_TRUE(DesactiveLuiMeme(a));
    EXPECT_FALSE(DesactiveLuiMeme(b));
    EXPECT_FALSE(DesactiveLuiMeme(dansB));
    // A group box without GestionActivation disables only itself.
    TKorCustomGroupBox boite;
    auto* dedans = new QLineEdit(&boite);
    boite.SetGestionActivation(false);
    boite.SetEnabled(false);
    EXPECT_TRUE(DesactiveLuiMeme(&boite));
    EXPECT_FALSE(DesactiveLuiMeme(dedans));
    EXPECT_FALSE(dedans->isEnabled()); // greyed by Qt all the same
}

TEST(Frame, TailleEtCycleDeVie)
{
    TKorFrame f;
    EXPECT_EQ(f.size(), QSize(320, 240));
    // The callback runs during construction, and its size replaces the default 320 by 240.
    TKorFrame construite(nullptr, [](TKorCustomFrame* c) { c->resize(100, 50); });
    EXPECT_EQ(construite.size(), QSize(100, 50));
    auto skin = SkinCommun();
    QStringList journal;
    {
        // Passed to the constructor because the create event fires before a handler could be
        // assigned. journal is declared outside the block so that it can still take the entry
        // written when s is destroyed.
        TKorSkinFrame s(nullptr, {}, nullptr, [&](QObject*) { journal << "create"; });
        s.OnPostInitSkinData = [&](TKorbsSkinData*) { journal << "skin"; };
        s.OnDestroy = [&](QObject*) { journal << "destroy"; };
        s.OnLoaded = [&](QObject*) { journal << "loaded"; };
        s.Loaded();
        FormeSkinnee forme(skin.get());
        s.SetParent(&forme); // the skin is found on the new parent
        EXPECT_EQ(s.palette().color(QPalette::Window), VersQColor(JeuCouleursOlive().CouleurLight));
        // forme was declared after s and so is destroyed first; were s still its child, Qt would
        // delete it there although it lives on the stack.
        s.setParent(nullptr);
    }
    EXPECT_EQ(journal, (QStringList{"create", "loaded", "skin", "destroy"}));
}

TEST(GroupBox, BordureEtLegende)
{
    TKorCustomGroupBox g;
    EXPECT_EQ(g.BorderWidth(), 10);
    g.SetBorderWidth(2);
    EXPECT_EQ(g.BorderWidth(), 3); // 1 + round(8 * 0.3)
    g.SetBorderWidth(12);
    EXPECT_EQ(g.BorderWidth(), 12);
    // The top margin has to clear the caption: one line of text plus the border width of 12.
    EXPECT_EQ(g.contentsMargins().top(), g.fontMetrics().height() + 12);
    g.resize(200, 80);
    g.SetCaption(QStringLiteral("Connexion"));
    const QRect legende(0, 0, g.fontMetrics().horizontalAdvance(QStringLiteral("Connexion")), g.HauteurCaption());
    QImage img = g.grab().toImage();
    EXPECT_GT(CompterSombres(img, legende), 10);
    // Disabled: the caption in "Souris" CouleurMoyen1 (B3B3B3), nothing dark.
    g.SetEnabled(false);
    img = g.grab().toImage();
    EXPECT_EQ(CompterSombres(img, legende), 0);
    const QColor fond = g.palette().color(g.backgroundRole());
    // The area less the pixels of background colour gives the number of pixels drawn.
    EXPECT_GT(legende.width() * legende.height() - Compter(img, legende, fond), 10); // drawn, in grey
    // The rounded border below the caption's middle.
    const int haut = g.HauteurCaption() / 2 + 3;
    // Column 0 is the left side of the frame; x 100 is on its top line, to the right of the
    // caption.
    EXPECT_EQ(img.pixelColor(0, 60), VersQColor(JeuCouleursSouris().CouleurMoyen1));
    EXPECT_EQ(img.pixelColor(100, haut), VersQColor(JeuCouleursSouris().CouleurMoyen1));
}

TEST(GroupBox, CaseACocherDeLegende)
{
    TKorCustomCheckBoxGroupBox g;
    g.resize(200, 80);
    g.SetCaption(QStringLiteral("Filtrer"));
    EXPECT_EQ(g.Caption(), QStringLiteral("Filtrer"));
    EXPECT_EQ(g.CheckBox()->focusPolicy(), Qt::NoFocus);
    // The caption rests on the frame line as a plain group's does: the same
    // top of its text, and the line resumes where the text ends.
    TKorCustomGroupBox simple;
    simple.resize(200, 80);
    simple.SetCaption(QStringLiteral("Filtrer"));
    const int haut = g.HauteurCaption() / 2 + 3;
    // Returns the first row and the last column holding a dark pixel, or -1 for both when there is
    // none. Only rows above the frame line are scanned, so the line itself does not count, and the
    // last 12 columns are left out.
    const auto encre = [haut](const QImage& AImage, int ADebut) {
        int dessus = -1, derniere = -1;
        for (int y = 0; y < haut; ++y)
            for (int x = ADebut; x < AImage.width() - 12; ++x)
                if (qGray(AImage.pixel(x, y)) < 128) {
                    dessus = dessus < 0 ? y : dessus;
                    derniere = std::max(derniere, x);
                }
        return std::pair{dessus, derniere};
    };
    const QImage avecCase = g.grab().toImage();
    // Starts past the check box, so that its own dark pixels are not taken for text.
    const auto [dessus, derniere] = encre(avecCase, TKorCustomCheckBox::LargeurBoite + 2);
    ASSERT_GE(dessus, 0);
    EXPECT_EQ(dessus, encre(simple.grab().toImage(), 0).first);
    EXPECT_EQ(avecCase.pixelColor(derniere + 3, haut), VersQColor(JeuCouleursSouris().CouleurMoyen1));
    int clics = 0;
    // The handler gets the group box as sender, not the inner check box.
    g.OnCBClick = [&](QObject* o) {
        ++clics;
        EXPECT_EQ(o, &g);
    };
    g.show();
    QTest::mouseClick(g.CheckBox(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(g.CBChecked());
    EXPECT_EQ(clics, 1);
    // Repainted: the tick is in the picture of the box.
    const int a = HautBoiteCheckBox(g.CheckBox()->fontMetrics().height(), 11);
    // a is the top of the box for the current font height, so the sampled point moves with the
    // font.
    EXPECT_EQ(g.CheckBox()->grab().toImage().pixelColor(6, a + 5), VersQColor(0x737373));
    g.SetCBState(TCheckBoxState::cbGrayed);
    EXPECT_EQ(g.CBState(), TCheckBoxState::cbGrayed);
    // Children start below the check box.
    EXPECT_GE(g.contentsMargins().top(), g.CheckBox()->geometry().bottom() + 1);
}

TEST(GroupBox, Skin)
{
    auto skin = SkinCommun(JeuCouleursViolette());
    FormeSkinnee forme(skin.get());
    auto* g = new TKorSkinGroupBox(&forme);
    g->grab();
    EXPECT_EQ(g->Arrondi().CouleurBordure().GetCouleur(true), JeuCouleursViolette().CouleurMoyen1);
    auto* c = new TKorSkinCheckBoxGroupBox(&forme);
    c->grab();
    EXPECT_EQ(c->CheckBox()->CouleurCoche, JeuCouleursViolette().CouleurFoncee);
    EXPECT_EQ(c->palette().color(QPalette::Window), VersQColor(JeuCouleursViolette().CouleurLight));
}

TEST(SkinPanel, EvenementsEtSkin)
{
    auto skin = SkinCommun();
    FormeSkinnee forme(skin.get());
    auto* p = new TKorSkinPanel();
    p->show(); // a hidden widget hears of its size when shown
    QStringList journal;
    p->OnPreResize = [&](QObject*) { journal << "pre"; };
    p->OnPostResize = [&](QObject*) { journal << "post"; };
    p->OnPaint = [&](QObject*) { journal << "paint"; };
    p->OnPostInitSkinData = [&](TKorbsSkinData*) { journal << "skin"; };
    p->resize(50, 50);
    EXPECT_EQ(journal, (QStringList{"pre", "post"}));
    journal.clear();
    // Created before its skin is known: takes CouleurLight when first painted.
    p->setParent(&forme);
    // setParent() has hidden the panel, but grab() paints it all the same. The form now owns it.
    p->grab();
    EXPECT_TRUE(journal.contains("skin"));
    EXPECT_TRUE(journal.contains("paint"));
    EXPECT_EQ(p->palette().color(QPalette::Window), VersQColor(JeuCouleursOlive().CouleurLight));
    EXPECT_EQ(p->grab().toImage().pixelColor(10, 10), VersQColor(JeuCouleursOlive().CouleurLight));
    // Without GestionActivation only the panel is disabled; with it, its children too.
    auto* dedans = new QLineEdit(p);
    p->SetEnabled(false);
    EXPECT_FALSE(dedans->testAttribute(Qt::WA_ForceDisabled));
    // Enabled again before the mode changes, so the second round starts from the same state as the
    // first.
    p->SetEnabled(true);
    p->SetGestionActivation(true);
    int sur = 0;
    p->SetSurActivation([&](QObject*) { ++sur; });
    p->SetEnabled(false);
    EXPECT_TRUE(dedans->testAttribute(Qt::WA_ForceDisabled));
    p->SetEnabled(true);
    // Counted once for a disable and an enable: as with the group box, the handler is for
    // enabling.
    EXPECT_EQ(sur, 1);
}

TEST(PanelArrondiSkinne, Couleurs)
{
    auto skin = SkinCommun(JeuCouleursCaramel());
    FormeSkinnee forme(skin.get());
    auto* p = new TKorSkinPanelArrondi(&forme);
    p->resize(60, 40);
    p->grab();
    EXPECT_EQ(p->Color(), VersQColor(JeuCouleursCaramel().CouleurLight));
    EXPECT_EQ(p->Arrondi().CouleurBordure().GetCouleur(true), JeuCouleursCaramel().CouleurFoncee);
    EXPECT_EQ(p->Arrondi().CouleurBordure().GetCouleur(false), JeuCouleursCaramel().CouleurFoncee);
}

TEST(LabelMarges, TexteDansLesMarges)
{
    TKorLabel l;
    l.resize(100, 20);
    QPalette pal = l.palette();
    // A white background, so that dark pixels can only be text.
    pal.setColor(QPalette::Window, Qt::white);
    l.setPalette(pal);
    l.setAutoFillBackground(true);
    // Wider than the 70 pixels between the margins, so text that was not clipped would leave dark
    // pixels in them. RectTexte ends at 100 - 20 - 1 = 79.
    l.SetCaption(QStringLiteral("WWWWWWWWWWWWWWWW"));
    l.Marges().Set(1, 10);  // left
    l.Marges().Set(3, 20);  // right
    const QImage img = l.grab().toImage();
    EXPECT_EQ(l.RectTexte().left(), 10);
    EXPECT_EQ(l.RectTexte().right(), 79);
    EXPECT_EQ(CompterSombres(img, QRect(0, 0, 10, 20)), 0);
    EXPECT_EQ(CompterSombres(img, QRect(80, 0, 20, 20)), 0);
    EXPECT_GT(CompterSombres(img, QRect(10, 0, 70, 20)), 10);
}

TEST(PuceTitre, SansSkinEtHauteurAuto)
{
    TKorSkinPuceTitre p;
    p.resize(200, 30);
    p.SetCaption(QStringLiteral("Titre"));
    // Without a skin the width falls back to 8; with one, in the next test, it comes from the
    // skin's element.
    EXPECT_EQ(p.LargeurPuce(), 8);
    const TBitmap puce = p.GraphiquePuce();
    EXPECT_EQ(puce.Image.size(), QSize(8, 8));
    EXPECT_EQ(puce.Image.pixelColor(4, 4), VersQColor(0xB3B3B3)); // grey disc
    EXPECT_EQ(puce.Image.pixelColor(0, 0), VersQColor(clFuchsia)); // transparent corner
    // Called for its effect on the height; the picture it returns is not used.
    p.Rendu();
    EXPECT_EQ(p.height(), std::max(8, p.fontMetrics().height()) + 3);

    TKorPuceTitre t;
    t.resize(200, 10);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    t.SetPicture(TBitmap(image));
    // Rendu settles the height as well as drawing: 20 for the picture plus 3 makes 23, in place of
    // the 10 set above.
    const QImage img = t.Rendu();
    EXPECT_EQ(t.height(), 23);
    // The line runs to the right edge, 3 pixels above the bottom.
    EXPECT_EQ(img.pixelColor(199, 23 - 4), VersQColor(0xB3B3B3));
}

TEST(PuceTitre, ElementDuSkin)
{
    auto skin = SkinCommun();
    FormeSkinnee forme(skin.get());
    auto* p = new TKorSkinPuceTitre(&forme);
    p->resize(200, 20);
    p->grab();
    const TbsSkinEntree* e = skin->Entree(QStringLiteral("puce"));
    ASSERT_TRUE(e);
    // An index of 0 or more means that the element was found, so the width is that of its "normal"
    // rectangle and not the default.
    EXPECT_GE(p->IndiceElement(), 0);
    EXPECT_EQ(p->LargeurPuce(), e->Rect(QStringLiteral("normal")).width());
    EXPECT_EQ(p->CouleurTrait(), JeuCouleursOlive().CouleurMoyen1);
    EXPECT_EQ(p->Color(), JeuCouleursOlive().CouleurLight);
}

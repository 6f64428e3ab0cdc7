/*
 * Drives the check box and radio button classes with simulated mouse and key events and with
 * direct calls, then checks state, notifications, size and drawn pixels. The widgets report
 * changes through OnClick, so the tests count or record its calls to tell a real change from a
 * call that had no effect. Drawing is checked by grabbing the widget into an image and reading
 * pixels at offsets derived from the font height. Tests that depend on focus show and activate a
 * window first. The skinned variants sit on a form that carries a skin, and their colours are
 * compared with the palette of that skin.
 */
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/RadioButton.h"

#include "tests/ui/support/SkinDeTest.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;
using S = TCheckBoxState;

TEST(CheckBox, CycleParLaSouris)
{
    TKorCustomCheckBox c;
    c.SetAllowGrayed(true);
    std::vector<S> vus;
    // The handler reads State() itself, so the recorded list also proves that the new state is in
    // place before OnClick runs.
    c.OnClick = [&](QObject*) { vus.push_back(c.State()); };
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 5));
    // With AllowGrayed the cycle from unchecked goes through grayed first, then checked, then back
    // to unchecked, so three clicks end where they began.
    EXPECT_EQ(vus, (std::vector<S>{S::cbGrayed, S::cbChecked, S::cbUnchecked}));
    EXPECT_FALSE(c.Checked());
    // Disabled: no change.
    c.setEnabled(false);
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(vus.size(), 3u);
}

TEST(CheckBox, ChangementsParProgramme)
{
    TKorCustomCheckBox c;
    int notifications = 0;
    c.OnClick = [&](QObject*) { ++notifications; };
    c.SetChecked(false); // already unchecked: nothing
    EXPECT_EQ(notifications, 0);
    // Grayed is a state of its own for notification, yet Checked() stays false. SetChecked(false)
    // is therefore a real change from here and notifies a second time.
    c.SetState(S::cbGrayed);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(c.Checked());
    c.SetChecked(false); // grayed to unchecked
    EXPECT_EQ(c.State(), S::cbUnchecked);
    EXPECT_EQ(notifications, 2);
    // In reading mode the state still changes but OnClick stays silent, so the count remains 2
    // after the box becomes checked.
    c.SetEnLecture(true); // a stored form being read
    c.SetState(S::cbChecked);
    EXPECT_TRUE(c.Checked());
    EXPECT_EQ(notifications, 2);
}

TEST(CheckBox, TailleAutomatique)
{
    TKorCustomCheckBox c;
    EXPECT_EQ(c.size(), QSize(93, 17));
    c.SetCaption(QString());
    const int h = c.fontMetrics().height();
    // A bare box is 13 wide. Its height is the text height plus 2, at least the 11 pixel box, plus
    // 4: a font height of 12 gives 14 + 4 = 18, and one of 8 gives 11 + 4 = 15.
    EXPECT_EQ(c.size(), QSize(13, std::max(11, h + 2) + 4));
    c.SetCaption(QStringLiteral("Activer"));
    // The caption width is added to the 11 pixel box and 14 pixels of spacing, so a 50 pixel text
    // gives 75.
    EXPECT_EQ(c.width(), c.fontMetrics().horizontalAdvance(QStringLiteral("Activer")) + 11 + 14);
    c.SetAutoSize(false);
    // With automatic sizing off, clearing the caption must leave the width it had for "Activer"
    // instead of shrinking to 13.
    c.SetCaption(QString());
    EXPECT_GT(c.width(), 13);
}

TEST(CheckBox, ClavierEtAccelerateur)
{
    QWidget f;
    f.resize(200, 100);
    auto* c = new TKorCustomCheckBox(&f);
    c->SetCaption(QStringLiteral("&Activer"));
    f.show();
    f.activateWindow();
    // Qt gives keyboard focus and runs shortcuts in the active window, so the key steps below
    // would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    QTest::keyClick(c, Qt::Key_Space);
    EXPECT_TRUE(c->Checked());
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_FALSE(c->Checked());
    c->clearFocus();
    // The key goes to the window, not to the box, which has just lost the focus. The & in the
    // caption makes Alt+A its accelerator, which both toggles the box and gives it the focus back.
    QTest::keyClick(&f, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(c->Checked());
    EXPECT_TRUE(c->hasFocus());
}

TEST(CheckBox, Dessin)
{
    TKorCustomCheckBox c;
    c.SetCaption(QString());
    c.SetState(S::cbChecked);
    const int a = HautBoiteCheckBox(c.fontMetrics().height(), 11);
    QImage img = c.grab().toImage();
    // The box is 11 pixels wide and starts at column 1, row a. Its centre is therefore (1 + 5, a +
    // 5), the point used below for the tick.
    EXPECT_EQ(img.pixelColor(1, a), VersQColor(0xB3B3B3));       // frame
    EXPECT_EQ(img.pixelColor(2, a + 1), VersQColor(0xFFFFFF));   // box
    EXPECT_EQ(img.pixelColor(6, a + 5), VersQColor(0x737373));   // tick
    c.setEnabled(false);
    img = c.grab().toImage();
    EXPECT_EQ(img.pixelColor(6, a + 5), VersQColor(0xB3B3B3));
    EXPECT_EQ(img.pixelColor(2, a + 1), VersQColor(c.Color())); // a disabled box is not filled
    EXPECT_EQ(img.pixelColor(1, a + 5), VersQColor(0xB3B3B3));
    // Grayed: hatching, some pixels of the tick colour and some not.
    c.setEnabled(true);
    c.SetState(S::cbGrayed);
    img = c.grab().toImage();
    // The area inside the frame is 7 by 7, or 49 pixels. More than 5 but fewer than 49 in the tick
    // colour means it is neither empty nor solid.
    const QRect coche(3, a + 2, 7, 7);
    const int n = Compter(img, coche, VersQColor(0x737373));
    EXPECT_GT(n, 5);
    EXPECT_LT(n, 49);
    // Right-to-left: the box against the right edge.
    c.setLayoutDirection(Qt::RightToLeft);
    c.SetState(S::cbChecked);
    img = c.grab().toImage();
    EXPECT_EQ(img.pixelColor(c.width() - 7, a + 5), VersQColor(0x737373));
}

TEST(CheckBox, CouleursDuSkin)
{
    // The skin is declared before the form that receives its raw pointer, so it is destroyed after
    // the form.
    auto skin = SkinCommun(JeuCouleursViolette());
    FormeSkinnee forme(skin.get());
    auto* c = new TKorSkinCheckBox(&forme);
    c->SetCaption(QString());
    c->SetState(S::cbChecked);
    const QImage img = c->grab().toImage();
    const int a = HautBoiteCheckBox(c->fontMetrics().height(), 11);
    EXPECT_EQ(c->CouleurCoche, JeuCouleursViolette().CouleurFoncee);
    EXPECT_EQ(c->CouleurEnfonce, JeuCouleursViolette().CouleurMoyen1);
    EXPECT_EQ(img.pixelColor(6, a + 5), VersQColor(JeuCouleursViolette().CouleurFoncee));
}

TEST(RadioButton, ExclusifParParentEtGroupe)
{
    QWidget p1, p2;
    // These buttons live on the stack, so they must be declared after their parents: they are then
    // destroyed first and detach themselves, and the parents do not delete them.
    TKorCustomRadioButton a(&p1), b(&p1), autreGroupe(&p1), autreParent(&p2);
    autreGroupe.SetGroupeIndex(2);
    // Three buttons can be checked at once because they differ in group or parent. Button a is
    // left out so that the click below has something to change.
    for (TKorCustomRadioButton* r : {&b, &autreGroupe, &autreParent})
        r->SetChecked(true);
    int clics = 0;
    a.OnClick = [&](QObject*) { ++clics; };
    QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a.Checked());
    EXPECT_FALSE(b.Checked());
    EXPECT_TRUE(autreGroupe.Checked());
    EXPECT_TRUE(autreParent.Checked());
    EXPECT_EQ(clics, 1);
    EXPECT_EQ(b.focusPolicy(), Qt::ClickFocus); // out of the tab order
    // A checked button stays checked when clicked.
    QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a.Checked());
    EXPECT_EQ(clics, 1);
}

TEST(RadioButton, FocusEntreBoutons)
{
    QWidget f;
    f.resize(200, 100);
    auto* edit = new QLineEdit(&f);
    auto* a = new TKorCustomRadioButton(&f);
    auto* b = new TKorCustomRadioButton(&f);
    a->move(0, 30);
    b->move(0, 60);
    a->SetChecked(true);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    b->setFocus(Qt::TabFocusReason); // from an edit: nothing changes
    QTRY_VERIFY(b->hasFocus());
    EXPECT_TRUE(a->Checked());
    EXPECT_FALSE(b->Checked());
    a->setFocus(Qt::TabFocusReason); // from a plain radio button: selects
    QTRY_VERIFY(a->hasFocus());
    // The same call had no effect when the focus came from the edit. Now it comes from a, a radio
    // button beside b, so b becomes checked and a loses its mark.
    b->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(b->hasFocus());
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(a->Checked());
}

TEST(RadioButton, TailleEtDessin)
{
    TKorCustomRadioButton r;
    r.SetCaption(QStringLiteral("Choix"));
    EXPECT_GE(r.height(), 15);
    // The 23 extra pixels hold the circle and its spacing: a 50 pixel caption gives 73.
    EXPECT_EQ(r.width(), r.fontMetrics().horizontalAdvance(QStringLiteral("Choix")) + 23);
    r.SetChecked(true);
    // Centres the 11 pixel circle in a height of font height plus 6. For a font height of 12 that
    // is (18 - 11) / 2 = 3, rounded down. The formula does not cover fonts so small that the 15
    // pixel minimum applies.
    const int top = (r.fontMetrics().height() + 6 - 11) / 2;
    QImage img = r.grab().toImage();
    EXPECT_EQ(img.pixelColor(1 + 5, top + 5), VersQColor(0x737373)); // the dot
    auto skin = SkinCommun();
    FormeSkinnee forme(skin.get());
    auto* s = new TKorSkinRadioButton(&forme);
    s->SetChecked(true);
    img = s->grab().toImage();
    // The row computed from the first button is reused here, so both buttons must have the same
    // font height.
    EXPECT_EQ(img.pixelColor(1 + 5, top + 5), VersQColor(JeuCouleursOlive().CouleurFoncee));
}

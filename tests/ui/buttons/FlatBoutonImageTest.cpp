/*
 * Feeds the flat image button a strip of six differently coloured cells and reads the colour in
 * the middle of its face to learn which state image it shows. Enter and leave events are sent by
 * hand, while presses and clicks go through QTest. On that basis the tests follow the button
 * through hover, press, down and disabled states, exclusive groups, state-dependent hints and the
 * transparent colour. The last cases cover named resources and a strip too narrow to divide by
 * six.
 */
#include "ui/buttons/FlatBoutonImage.h"
#include "ui/skin/KorbsSkinData.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Six 20 by 20 cells, each in its own colour.
const QColor Couleurs[6] = {Qt::red, Qt::gray, Qt::blue, Qt::green, Qt::yellow, Qt::cyan};

// Cell k covers columns 20k to 20k + 19, so cell 4 runs from 80 to 99. The cells stand for normal,
// disabled, pressed, down, hot, and down with hot, in that order, and the indexes into Couleurs in
// the tests rely on it.
QImage Bande()
{
    QImage img(120, 20, QImage::Format_RGB32);
    for (int k = 0; k < 6; ++k)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                img.setPixelColor(k * 20 + x, y, Couleurs[k]);
    return img;
}

// Samples the centre of a 20 by 20 face, well away from the corner that the transparency test
// recolours. It suits only buttons whose strip has cells larger than 10 pixels both ways.
QColor Montre(TKorFlatBoutonImage& b)
{
    return b.Face().pixelColor(10, 10);
}

// Sends the event straight to the widget, so hovering does not depend on where the real cursor is.
// sendEvent returns after the event is handled, and the result can be checked at once.
void Entrer(QWidget* w)
{
    QEnterEvent e{QPointF(1, 1), QPointF(1, 1), QPointF(1, 1)};
    QCoreApplication::sendEvent(w, &e);
}

// Counterpart of Entrer, needed to end the hover state before the normal image can be expected
// again.
void Sortir(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(FlatBoutonImage, TailleEtEtats)
{
    TKorFlatBoutonImage b;
    EXPECT_EQ(b.size(), QSize(20, 20));
    // The initial size equals one cell, 20 by 20. Changing it first makes the next check prove
    // that SetImage imposes 120 / 6 = 20.
    b.resize(40, 40);
    b.SetImage(Bande());
    EXPECT_EQ(b.size(), QSize(20, 20)); // a sixth of the strip
    EXPECT_EQ(Montre(b), Couleurs[0]);
    int entrees = 0, sorties = 0;
    b.OnMouseEnter = [&](TKorFlatBoutonImage*) { ++entrees; };
    b.OnMouseLeave = [&](TKorFlatBoutonImage*) { ++sorties; };
    Entrer(&b);
    EXPECT_EQ(Montre(b), Couleurs[4]);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // The mouse is still over the button here, so the pressed image takes precedence over the hot
    // one.
    EXPECT_EQ(Montre(b), Couleurs[2]);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    Sortir(&b);
    EXPECT_EQ(Montre(b), Couleurs[0]);
    EXPECT_EQ(entrees, 1);
    EXPECT_EQ(sorties, 1);
    QPoint vu;
    b.OnMouseMove = [&](TKorFlatBoutonImage*, int x, int y) { vu = QPoint(x, y); };
    // No button is held in this event: the handler must receive plain moves, in the widget's own
    // coordinates.
    QMouseEvent deplacement(QEvent::MouseMove, QPointF(7, 9), QPointF(7, 9), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&b, &deplacement);
    EXPECT_EQ(vu, QPoint(7, 9));
    b.setEnabled(false);
    EXPECT_EQ(Montre(b), Couleurs[1]);
    b.SetImage(QImage());
    EXPECT_TRUE(b.Strip().Vide());
}

TEST(FlatBoutonImage, BasEtSurvole)
{
    QWidget parent;
    auto* b = new TKorFlatBoutonImage(&parent);
    b->SetImage(Bande());
    // Without a group SetDown(true) would not hold, so the group must be set first.
    b->SetGroupIndex(1);
    b->SetDown(true);
    EXPECT_EQ(Montre(*b), Couleurs[3]);
    Entrer(b);
    EXPECT_EQ(Montre(*b), Couleurs[5]);
    // Pressing a down button shows no pressed image.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Montre(*b), Couleurs[5]);
    // Both the image and the Enfonce flag are checked: the press is not recorded at all on a
    // button that is already down.
    EXPECT_FALSE(b->Enfonce());
}

TEST(FlatBoutonImage, Groupes)
{
    QWidget parent;
    auto* a = new TKorFlatBoutonImage(&parent);
    auto* b = new TKorFlatBoutonImage(&parent);
    auto* libre = new TKorFlatBoutonImage(&parent);
    // The third button is left at its default group to serve as the ungrouped case further down.
    for (auto* x : {a, b}) {
        x->SetImage(Bande());
        x->SetGroupIndex(1);
    }
    int clics = 0;
    b->OnClick = [&](TKorFlatBoutonImage*) { ++clics; };
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(clics, 1);
    // Without AllowAllUp a down button stays down; with it, it goes up.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->Down());
    // It is set on a but tested on b, which is the button that is down, so the release below works
    // only if the value reached the whole group.
    a->SetAllowAllUp(true); // the group copies it
    EXPECT_TRUE(b->AllowAllUp());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b->Down());
    // A button without group never stays down.
    libre->SetDown(true);
    EXPECT_FALSE(libre->Down());
    // A passive button ignores clicks.
    a->SetPassif(true);
    // No button of the group is down at this point, so a normal button would go down on this
    // click.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(a->Down());
}

TEST(FlatBoutonImage, HintsHautEtBas)
{
    QWidget parent;
    auto* b = new TKorFlatBoutonImage(&parent);
    b->SetImage(Bande());
    b->SetGroupIndex(1);
    b->SetHintHaut(QStringLiteral("Verrouiller"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Verrouiller"));
    b->SetDown(true);
    // The hint follows the state: there is no fallback to the up text while the down text is
    // missing. Setting the down text below updates the tooltip at once.
    EXPECT_EQ(b->toolTip(), QString()); // only the up hint is set
    b->SetHintBas(QStringLiteral("Déverrouiller"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Déverrouiller"));
}

TEST(FlatBoutonImage, TransparenceEtLegende)
{
    TKorFlatBoutonImage b;
    QImage img = Bande();
    img.setPixelColor(0, 0, Qt::magenta);
    b.SetImage(img);
    EXPECT_EQ(b.Face().pixelColor(0, 0).alpha(), 0); // the key colour is left out
    b.SetTransparent(false);
    EXPECT_EQ(b.Face().pixelColor(0, 0), QColor(Qt::magenta));
    b.SetCaption(QStringLiteral("A"));
    b.setStyleSheet(QString());
    EXPECT_NE(b.Face(), QImage());
    // The named resources load as strips.
    TKorFlatBoutonImage fermer;
    fermer.ChargerImageBitmap(QStringLiteral("CroixPourFermetureFenetre"));
    EXPECT_EQ(fermer.size(), QSize(18, 18));
    // An unknown name raises an exception instead of leaving the button with an empty picture.
    EXPECT_THROW(fermer.ChargerImage(QStringLiteral("Absente")), EResNotFound);
}

TEST(FlatBoutonImage, BandeTropEtroite)
{
    // Narrower than six pixels: a button of no width, nothing drawn.
    TKorFlatBoutonImage b;
    b.SetImage(QImage(5, 4, QImage::Format_RGB32));
    // Integer division gives 5 / 6 = 0 for the width, while the height of 4 is kept.
    EXPECT_EQ(b.size(), QSize(0, 4));
    EXPECT_TRUE(b.Face().isNull());
    // Painting must also get through with a null face, which is why the grab has no expectation of
    // its own.
    b.grab();
}

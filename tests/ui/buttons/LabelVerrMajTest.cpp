/*
 * Checks a warning label that polls a key state through a supplied function and shows itself while
 * the lock is on and the key is not held. A timer drives the polling, so the tests change the
 * state and wait for a tick before looking.
 */
#include "ui/buttons/LabelVerrMaj.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;

TEST(LabelVerrMaj, EtatDeLaTouche)
{
    // The lowest bit is the lock and the highest says the key is held. Only 1 shows the label:
    // 0x8001 has the lock on but the key still down.
    struct Cas {
        int16_t etat;
        bool visible;
    } cas[] = {{0, false}, {1, true}, {int16_t(0x8000), false}, {int16_t(0x8001), false}};
    for (const Cas& c : cas)
        EXPECT_EQ(TKorLabelVerrMaj::VerrMajActive(c.etat), c.visible) << c.etat;
}

TEST(LabelVerrMaj, SuitLaToucheAChaqueTic)
{
    QWidget fenetre;
    fenetre.resize(300, 50);
    int16_t etat = 0;
    // The state is captured by reference, so later assignments are seen at the next tick.
    auto* l = new TKorLabelVerrMaj(&fenetre, [&] { return etat; });
    fenetre.show();
    EXPECT_FALSE(l->isVisible());
    EXPECT_EQ(l->Minuterie().interval(), 500);
    EXPECT_TRUE(l->Minuterie().isActive());
    QSignalSpy tic(&l->Minuterie(), &QTimer::timeout);
    etat = 1;
    ASSERT_TRUE(tic.wait(1000));
    EXPECT_TRUE(l->isVisible());
    // Held down with the lock on: hidden until released.
    etat = int16_t(0x8001);
    ASSERT_TRUE(tic.wait(1000));
    EXPECT_FALSE(l->isVisible());
}

TEST(LabelVerrMaj, Dessin)
{
    TKorLabelVerrMaj l(nullptr, [] { return int16_t(1); });
    const QImage img = l.Rendu();
    const int w = l.fontMetrics().horizontalAdvance(KorLabelVerrMaj_RS_TexteAvertissement);
    EXPECT_EQ(l.width(), l.Image().width() + w + 2);
    EXPECT_EQ(l.height(), std::max(l.fontMetrics().height(), l.Image().height()));
    // Red text right of the picture.
    int rouges = 0;
    // The scan starts after the picture and its 2 pixel gap, so red in the picture is not counted.
    // The loose thresholds accept antialiased edges.
    for (int y = 0; y < img.height(); ++y)
        for (int x = l.Image().width() + 2; x < img.width(); ++x)
            if (img.pixelColor(x, y).red() > 150 && img.pixelColor(x, y).green() < 100)
                ++rouges;
    EXPECT_GT(rouges, 20);
    EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(Qt::red));
}

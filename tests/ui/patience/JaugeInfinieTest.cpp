#include "ui/patience/JaugeInfinie.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;

TEST(JaugeInfinie, Arithmetique)
{
    // 17 high: squares of 13, one every 15 pixels.
    const QList<QRect> c = CarresJauge(0, 3, 13, 13);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], QRect(0, 0, 14, 14));
    EXPECT_EQ(c[1].x() - c[0].x(), 15);
    EXPECT_EQ(c[2].x(), 30);
    EXPECT_EQ(PositionDepartJauge(3, 13), 2 - 45);
    EXPECT_EQ(PositionSuivanteJauge(10, 100, 3, 13), 11);
    EXPECT_EQ(PositionSuivanteJauge(97, 100, 3, 13), -43); // reached width - 2
}

TEST(JaugeInfinie, MarcheArretEtDessin)
{
    QWidget fenetre;
    auto* j = new TKorGaugeInfinie(&fenetre);
    EXPECT_EQ(j->size(), QSize(100, 17));
    j->SetStartAuto(true);
    fenetre.show();
    ASSERT_TRUE(j->EnMarche());
    // The first position is taken from the real size.
    EXPECT_EQ(j->Position(), PositionDepartJauge(3, 13));
    for (int i = 0; i < 60; ++i)
        j->Avancer();
    EXPECT_EQ(j->Position(), PositionDepartJauge(3, 13) + 60);
    const QImage img = j->ImageCourante();
    EXPECT_EQ(img.size(), QSize(96, 13));
    // A square under x = position + 5, background after the row.
    EXPECT_EQ(img.pixelColor(j->Position() + 5, 6), VersQColor(0x0000FF));
    EXPECT_EQ(img.pixelColor(j->Position() + 50, 6), VersQColor(0xFFFFFF));
    // Hidden and shown again: stops and starts each time.
    for (int i = 0; i < 3; ++i) {
        j->hide();
        EXPECT_FALSE(j->EnMarche());
        EXPECT_EQ(j->Position(), 2);
        j->show();
        EXPECT_TRUE(j->EnMarche());
    }
    // The timer moves it on the main thread.
    const int p = j->Position();
    EXPECT_TRUE(QTest::qWaitFor([&] { return j->Position() != p; }, 2000));
    j->hide();
    delete j; // stopped: goes at once
}

// The list's balloon is a shaped top-level window: only a real X server
// with a window manager shows the window below through its rounded corners.
// Skipped without a display.

#include "ui/lists/Fantome.h"
#include "ui/lists/ListeTypes.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/ui/support/EcranX11.h"
#include "tests/support/ImagesEssai.h"

using namespace sorv;

TEST(FantomeX11, BulleArrondieAvecPointe)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    QWidget fond(nullptr, Qt::FramelessWindowHint);
    QPalette pal = fond.palette();
    pal.setColor(QPalette::Window, Qt::green);
    fond.setPalette(pal);
    fond.setAutoFillBackground(true);
    fond.setGeometry(0, 0, 400, 300);
    fond.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));

    TFantome bulle;
    bulle.StyleBulle = true;
    bulle.AvecPointe = true;
    bulle.SansBordure = true;
    bulle.SetCouleurs(clBlanc, clNoir);
    bulle.SetTexte(QStringLiteral("Nom de l'élève"));
    bulle.resize(100, 40);
    PlacerFantome(&bulle, QPoint(100, 100), true);
    bulle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bulle));
    // The balloon sizes itself to its text when it paints.
    bulle.repaint();
    const QRect g = bulle.geometry();
    EXPECT_TRUE(AttendrePixel(g.topLeft() + QPoint(g.width() / 2, g.height() / 2 - 4), Qt::white));
    // Rounded top-right corner and the space right of the pointer: the window below.
    EXPECT_TRUE(AttendrePixel(g.topRight(), Qt::green)) << PixelEcran(g.topRight()).name().toStdString();
    EXPECT_TRUE(AttendrePixel(g.bottomLeft() + QPoint(20, 0), Qt::green));
    EXPECT_FALSE(bulle.PointeADroite);
    GarderImage(QGuiApplication::primaryScreen()
                    ->grabWindow(0, g.x() - 10, g.y() - 10, g.width() + 20, g.height() + 20)
                    .toImage(),
                QStringLiteral("sorv-bulle-x11.png"));
}

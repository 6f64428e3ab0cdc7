// What only a real X server with a window manager shows: the shape of a
// top-level window and its moves. Skipped without a display.

#include "ui/contracts/PanelArrondi.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/ui/support/EcranX11.h"

using namespace sorv;

namespace {

bool SurX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

} // namespace

TEST(FenetresX11, FenetreArrondieLaisseVoirDessous)
{
    if (!SurX11())
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    QWidget fond(nullptr, Qt::FramelessWindowHint);
    QPalette pal = fond.palette();
    pal.setColor(QPalette::Window, Qt::green);
    fond.setPalette(pal);
    fond.setAutoFillBackground(true);
    fond.setGeometry(0, 0, 300, 300);
    fond.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fond));

    TKorPanelArrondi panneau;
    panneau.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panneau.SetColor(Qt::blue);
    IArrondissable& a = panneau.Arrondi();
    a.SetRayonCourbure(30);
    a.SetCoinsArrondis({TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit});
    panneau.setGeometry(100, 100, 120, 120);
    panneau.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    const QPoint o = panneau.geometry().topLeft();
    // Inside: the panel; the rounded top-right corner: the window below.
    EXPECT_TRUE(AttendrePixel(o + QPoint(60, 60), Qt::blue)) << PixelEcran(o + QPoint(60, 60)).name().toStdString();
    EXPECT_TRUE(AttendrePixel(o + QPoint(119, 0), Qt::green)) << PixelEcran(o + QPoint(119, 0)).name().toStdString();
    EXPECT_TRUE(AttendrePixel(o + QPoint(0, 0), Qt::blue)); // square corner
}

TEST(FenetresX11, DeplacementParLeGestionnaireDeFenetres)
{
    if (!SurX11())
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    TKorPanelArrondi panneau;
    panneau.setWindowFlags(Qt::FramelessWindowHint);
    panneau.SetColor(Qt::red);
    panneau.setGeometry(20, 20, 80, 60);
    panneau.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    panneau.move(150, 130);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panneau.pos() == QPoint(150, 130); }, 5000));
    EXPECT_TRUE(AttendrePixel(QPoint(150 + 40, 130 + 30), Qt::red));
    // The shape follows the window: the rounded bottom-left corner.
    EXPECT_FALSE(panneau.mask().contains(QPoint(0, 59)));
}

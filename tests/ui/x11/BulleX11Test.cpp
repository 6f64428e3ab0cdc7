// The balloon hint's shape on a real X server: rounded body, pointer towards
// the control, the window below showing around them.

#include "ui/panels/Hint.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/ui/support/EcranX11.h"

using namespace sorv;

TEST(BulleX11, FormeAvecPointe)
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

    // A control above and left of the balloon: the balloon moves up level
    // with it, the pointer at the top left.
    QWidget controle(&fond);
    controle.setGeometry(60, 60, 20, 20);
    controle.show();
    TKorHintBulle bulle;
    bulle.SetCouleur(Qt::yellow);
    const QRect r = bulle.CalcHintRect(200, QStringLiteral("Fermer la fenêtre"));
    auto data = std::make_unique<TKorHintData>();
    data->FHintControl = &controle;
    bulle.ActivateHintData(r.translated(100, 100), QStringLiteral("Fermer la fenêtre"), std::move(data));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bulle));
    EXPECT_EQ(bulle.Coin(), 0);
    EXPECT_EQ(bulle.geometry().topLeft(), controle.mapToGlobal(QPoint(40, 0)));
    const QRect g = bulle.geometry();
    const QPoint o = g.topLeft();
    // The body, its rounded bottom-right corner, the room left above it
    // beside the pointer, and the pointer's black edge at the tip.
    EXPECT_TRUE(AttendrePixel(o + QPoint(g.width() / 2, g.height() / 2 + 3), Qt::yellow))
        << PixelEcran(o + QPoint(g.width() / 2, g.height() / 2 + 3)).name().toStdString();
    EXPECT_TRUE(AttendrePixel(o + QPoint(g.width() - 1, g.height() - 1), Qt::green));
    EXPECT_TRUE(AttendrePixel(o + QPoint(g.width() - 5, 3), Qt::green));
    EXPECT_TRUE(AttendrePixel(o + QPoint(1, 1), Qt::black)) << PixelEcran(o + QPoint(1, 1)).name().toStdString();
}

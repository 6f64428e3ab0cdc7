#pragma once
// Reading the screen of the x11 set: the server and the window manager draw
// asynchronously, so a test polls a pixel until it has the colour it expects.

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace sorv {

inline QColor PixelEcran(QPoint APoint)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, APoint.x(), APoint.y(), 1, 1).toImage().pixelColor(0, 0);
}

inline bool AttendrePixel(QPoint APoint, const QColor& ACouleur)
{
    return QTest::qWaitFor([&] { return PixelEcran(APoint) == ACouleur; }, 5000);
}

} // namespace sorv

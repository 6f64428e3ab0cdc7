/*
 * Fixes Qt's scaling through environment variables, then the application's font and style.
 */
#include "ui/draw/RenduDeterministe.h"

#include "ui/skin/KorbsSkinData.h"

#include <QApplication>
#include <QtGlobal>

namespace sorv {

void PreparerRenduDeterministe()
{
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
}

void AppliquerPoliceParDefaut()
{
    QFont f(NomPoliceArial, 8);
    // Subpixel smoothing would tint glyph edges according to the screen's colour layout.
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    QApplication::setFont(f);
    QApplication::setStyle(QStringLiteral("Fusion"));
}

} // namespace sorv

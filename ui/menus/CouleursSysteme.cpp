/*
 * Turns a colour value into the QColor to paint with.
 */
#include "ui/menus/CouleursSysteme.h"

#include <QGuiApplication>

namespace sorv {

QColor CouleurEffective(TColor AColor)
{
    if (!EstCouleurSysteme(AColor))
        return VersQColor(AColor);
    const QPalette pal = QGuiApplication::palette();
    // The low byte picks the palette role: clHighlight, 0xFF00000D, gives 0x0D. Unlisted numbers
    // show the window background.
    switch (uint32_t(AColor) & 0xFFu) {
    case 0x0F:
        return pal.color(QPalette::Button);
    case 0x0D:
        return pal.color(QPalette::Highlight);
    case 0x0E:
        return pal.color(QPalette::HighlightedText);
    case 0x07:
        return pal.color(QPalette::WindowText);
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace sorv

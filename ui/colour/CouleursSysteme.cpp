/*
 * Converts plain colours directly and looks up system colours in the application palette by their
 * low byte. The palette is read at each such call, so a changed theme shows at the next
 * conversion.
 */
#include "ui/colour/CouleursSysteme.h"

#include <QGuiApplication>

namespace sorv {

QColor CouleurEffective(TColor AColor)
{
    if (!EstCouleurSysteme(AColor))
        return VersQColor(AColor);
    const QPalette pal = QGuiApplication::palette();
    switch (uint32_t(AColor) & 0xFFu) {
    case 0x05:
        return pal.color(QPalette::Base);
    case 0x07:
    case 0x08:
        return pal.color(QPalette::WindowText);
    case 0x0D:
        return pal.color(QPalette::Highlight);
    case 0x0E:
        return pal.color(QPalette::HighlightedText);
    case 0x0F:
        return pal.color(QPalette::Button);
    case 0x10:
        return pal.color(QPalette::Dark);
    case 0x14:
        return pal.color(QPalette::Light);
    // Indexes without a case of their own get the window background.
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace sorv

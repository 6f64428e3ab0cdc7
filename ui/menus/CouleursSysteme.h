#pragma once
// System colours as colour values (high byte FF, the element's number in the
// low byte) and what they show on this desktop: the application palette.

#include "ui/colour/UtilitairesCouleur.h"

#include <QPalette>

namespace sorv {

constexpr TColor clBtnFace = TColor(0xFF00000Fu);
constexpr TColor clHighlight = TColor(0xFF00000Du);
constexpr TColor clHighlightText = TColor(0xFF00000Eu);
constexpr TColor clMenuText = TColor(0xFF000007u);
constexpr TColor clGrayText = 0x808080;

inline bool EstCouleurSysteme(TColor AColor)
{
    return (uint32_t(AColor) & 0xFF000000u) == 0xFF000000u;
}

// The colour a value shows: a system colour through the palette, a plain
// value as it is.
QColor CouleurEffective(TColor AColor);

} // namespace sorv

#pragma once
// System colours as colour values (high byte FF, the element's number in the
// low byte) and what they show on this desktop: the application palette.
// Every control names them from here, so a system colour has one value.

#include "ui/colour/UtilitairesCouleur.h"

#include <QPalette>

namespace sorv {

constexpr TColor clWindow = TColor(0xFF000005u);
constexpr TColor clMenuText = TColor(0xFF000007u);
constexpr TColor clWindowText = TColor(0xFF000008u);
constexpr TColor clHighlight = TColor(0xFF00000Du);
constexpr TColor clHighlightText = TColor(0xFF00000Eu);
constexpr TColor clBtnFace = TColor(0xFF00000Fu);
constexpr TColor clBtnShadow = TColor(0xFF000010u);
constexpr TColor clBtnHighlight = TColor(0xFF000014u);
constexpr TColor clGrayText = 0x808080;

inline bool EstCouleurSysteme(TColor AColor)
{
    return (uint32_t(AColor) & 0xFF000000u) == 0xFF000000u;
}

// The colour a value shows: a system colour through the palette, a plain
// value as it is.
QColor CouleurEffective(TColor AColor);

} // namespace sorv

#pragma once
// The colours of a skinned pop-up menu that the skin manager fills.

#include "ui/colour/UtilitairesCouleur.h"

namespace sorv {

struct TKorCouleursMenu {
    bool Degrade = false;
    TColor Color = clWhite;
    TColor EndGradientColor = clWhite;
    int32_t BarWidth = 0;
    TColor BarColor = clWhite;
    TColor SelectedColor = 0x800000;
    TColor SelectedBorderColor = 0x800000;
    TColor SeparatorColor = 0x808080;
};

} // namespace sorv

#pragma once
// Laying controls out in code, and the elevation shield of buttons.

#include "ui/skin/Bitmap.h"

#include <QWidget>

namespace sorv {

// No elevation prompt of that kind here: the bitmap is left as it is and
// the answer is False.
bool IconeBouclierUAC(TBitmap& ABitmap);

// The control's left := AOffset + (the label's right edge when given).
void PlacerApresLibelle(QWidget* AControle, const QWidget* ALibelle, int AOffset);
// The control's right edge AEcart pixels left of the neighbour, or of the
// parent's client width (a window: its screen's available width).
void PlacerAGaucheDe(QWidget* AControle, const QWidget* AVoisin, int AEcart);

} // namespace sorv

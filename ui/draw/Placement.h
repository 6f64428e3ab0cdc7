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

// The top-left corner of a window of ATaille centred on AHote, moved back
// into AEcran (its top-left corner first when it is larger).
QPoint PositionCentree(QSize ATaille, const QRect& AHote, const QRect& AEcran);
// Centres a top-level window on its owner's window; without an owner, on
// the active window when AActive asks for it, else on AHote when given and
// shown, else on its screen. The window lies fully on that screen's
// available area.
void CentrerFenetre(QWidget* AFenetre, bool AActive, QWidget* AHote = nullptr);

} // namespace sorv

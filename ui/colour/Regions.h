#pragma once
// Window regions of rounded controls.

#include <QRegion>

namespace sorv {

// A rounded rectangle from (L, T) to (R, B) exclusive, with an ellipse of
// ALargeurEllipse by AHauteurEllipse at the corners (clamped to the size):
// a pixel belongs when its centre lies inside.
QRegion RegionRectangleArrondi(int L, int T, int R, int B, int ALargeurEllipse, int AHauteurEllipse);
// The pixels of ARegion within AW by AH of its edge.
QRegion CadreRegion(const QRegion& ARegion, int AW, int AH);

} // namespace sorv

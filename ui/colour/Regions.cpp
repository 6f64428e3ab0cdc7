/*
 * Builds the pixel region of a rounded rectangle from one-pixel rows at the top and bottom and one
 * block between them, and extracts the border band of a region by intersecting shifted copies of
 * it.
 */
#include "ui/colour/Regions.h"

#include <algorithm>
#include <cmath>

namespace sorv {

QRegion RegionRectangleArrondi(int L, int T, int R, int B, int ALargeurEllipse, int AHauteurEllipse)
{
    const int w = R - L, h = B - T;
    if (w <= 0 || h <= 0)
        return {};
    const int ew = std::clamp(ALargeurEllipse, 0, w), eh = std::clamp(AHauteurEllipse, 0, h);
    if (ew < 2 || eh < 2)
        return QRegion(L, T, w, h);
    // Row by row: a pixel belongs when its centre lies inside the corner
    // ellipse.
    const double a = ew / 2.0, b = eh / 2.0;
    QRegion r;
    const int bande = (eh + 1) / 2;
    for (int y = 0; y < bande && y < h; ++y) {
        const double dy = b - (y + 0.5);
        const double demi = a * std::sqrt(std::max(0.0, 1.0 - dy * dy / (b * b)));
        // With a 10 by 10 ellipse, row 0 has dy = 4.5 and demi about 2.18, so the inset is
        // ceil(2.32) = 3 pixels on each side.
        const int retrait = std::max(0, int(std::ceil(a - demi - 0.5)));
        const int largeur = w - 2 * retrait;
        if (largeur <= 0)
            continue;
        r += QRect(L + retrait, T + y, largeur, 1);
        // The mirrored bottom row is added only when it lies below the top band, so a low
        // rectangle doesn't get the same row twice.
        if (h - 1 - y >= bande)
            r += QRect(L + retrait, B - 1 - y, largeur, 1);
    }
    if (h - 2 * bande > 0)
        r += QRect(L, T + bande, w, h - 2 * bande);
    return r;
}

QRegion CadreRegion(const QRegion& ARegion, int AW, int AH)
{
    QRegion interieur = ARegion;
    // A pixel stays interior only if its neighbours at distance i on both sides belong to the
    // region too.
    for (int i = 1; i <= AW; ++i)
        interieur &= ARegion.translated(i, 0) & ARegion.translated(-i, 0);
    for (int i = 1; i <= AH; ++i)
        interieur &= ARegion.translated(0, i) & ARegion.translated(0, -i);
    return ARegion - interieur;
}

} // namespace sorv

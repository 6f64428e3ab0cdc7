#include "ui/panels/LogiquePanneaux.h"

#include <algorithm>
#include <cmath>

namespace sorv {

QList<int> GauchesBoutonsTitre(int W, int n)
{
    QList<int> r;
    int x = W;
    for (int i = 0; i < n; ++i) {
        x -= 26;
        r << x;
    }
    return r;
}

int HauteurBandeTitre(int h, bool ADebordement, bool AWordWrap)
{
    return std::max(22, h + (ADebordement && !AWordWrap ? 28 : 8));
}

TPositionsVerticalesTitre PositionsVerticalesTitre(TAlignementVertical A, int H, int h)
{
    switch (A) {
    case TAlignementVertical::taAlignTop:
        return {std::min(H, 2), std::min(H, 4)};
    case TAlignementVertical::taAlignBottom:
        return {std::max(0, H - 20), std::max(0, H - h - 4)};
    case TAlignementVertical::taVerticalCenter:
        break;
    }
    return {(H - 18) / 2, (H - h) / 2};
}

int BorderWidthMinimum(int ALargeurBordure, int ARayon)
{
    return ALargeurBordure + int(std::lround(ARayon * 0.3));
}

int RayonBulle(int w, int h, int ARayon)
{
    return std::max(0, std::min({w / 2, h / 2, ARayon}));
}

TPlacementBulle PlacerBulle(const QRect& APropose, const QRect& c, const QRect& m)
{
    // Edges as the system counts them: right and bottom excluded.
    int l = APropose.left(), t = APropose.top();
    const int w = APropose.width(), h = APropose.height();
    const int cl = c.left(), ct = c.top(), cr = c.left() + c.width(), cb = c.top() + c.height();
    if (t > cb)
        t = ct;
    else if (t + h < ct)
        t = cb;
    const int mr = m.left() + m.width(), mb = m.top() + m.height();
    if (l + w > mr)
        l = mr - w;
    if (t + h > mb)
        t = mb - h;
    if (l < m.left())
        l = m.left();
    if (t < m.top())
        t = m.top();
    const int milieu = (cl + cr) / 2;
    if (milieu >= l && milieu < l + w) {
        l = std::clamp(milieu - w / 2, m.left(), std::max(m.left(), mr - w));
    }
    TPlacementBulle r;
    r.Rect = QRect(l, t, w, h);
    const bool gauche = l >= cl;
    const bool haut = t >= ct;
    r.Coin = (haut ? 0 : 2) + (gauche ? 0 : 1);
    return r;
}

TRectsPuceTitre RectsPuceTitre(int W, int H, int th, int tw, int pw, int ph, int lt, bool rtl)
{
    auto zone = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    const int M = H - th / 2;
    TRectsPuceTitre r;
    if (!rtl) {
        r.Puce = zone(0, M - ph / 2, pw + 6, M + ph / 2);
        r.Texte = zone(r.Puce.left() + r.Puce.width(), H - th, r.Puce.left() + r.Puce.width() + tw, H);
        r.Trait = zone(r.Texte.left() + r.Texte.width() + 2, H - lt - 3, W, H - 3);
    } else {
        r.Puce = zone(W - pw - 6, M - ph / 2, W - 1, M + ph / 2);
        r.Texte = zone(std::max(0, r.Puce.left() - tw), H - th, r.Puce.left(), H);
        r.Trait = zone(0, H - lt - 3, r.Texte.left() - 5, H);
    }
    return r;
}

} // namespace sorv

/*
 * Works out where a glyph and its caption go, repaints a parent under one of its controls, and
 * draws dotted outlines, gradients and hatching. DessinerGlypheEtTexte takes its positions from
 * CalculerDispositionGlyphe, and DessinerRectanglePointille fills the points listed by
 * PointsRectanglePointille, so both geometries can be computed without a painter. Routines given a
 * painter do nothing when it is null; DessinerHachures opens its own on the image.
 */
#include "ui/draw/DessinerObjet.h"

#include "ui/colour/Regions.h"

#include <QPixmap>

#include <cmath>

namespace sorv {

TPositionsGlyphe CalculerDispositionGlyphe(TDispositionGlyphe ADisposition, const QRect& ARect, int gw, int gh,
                                           int tw, int th, int sp, int m)
{
    const int L = ARect.left(), T = ARect.top();
    // R and B lie one past the last pixel, unlike QRect::right() and bottom(), so a margin of 0
    // puts the glyph flush against the edge.
    const int R = ARect.left() + ARect.width(), B = ARect.top() + ARect.height();
    const int cx = L + ARect.width() / 2, cy = T + ARect.height() / 2;
    const int gx0 = cx - gw / 2, gy0 = cy - gh / 2;
    const int tx0 = cx - tw / 2, ty0 = cy - th / 2;
    // Half the extent of glyph, gap and text taken together, across and down. With a 100 wide
    // rectangle at 0, a glyph of 16, a text of 40 and a gap of 4, h is 30: Gauche puts the glyph
    // at 20 and the text at 40, Droite the text at 20 and the glyph at 64.
    const int h = (gw + tw + sp) / 2, v = (th + gh + sp) / 2;
    TPositionsGlyphe p;
    switch (ADisposition) {
    case TDispositionGlyphe::Gauche:
        if (m != -1)
            p = {L + m + gw + sp, ty0, L + m, gy0};
        else
            p = {cx + h - tw, ty0, cx - h, gy0};
        break;
    case TDispositionGlyphe::Droite:
        if (m != -1) {
            p.GlypheX = R - gw - m;
            p.GlypheY = gy0;
            p.TexteX = p.GlypheX - sp - tw;
            p.TexteY = ty0;
        } else {
            p = {cx - h, ty0, cx + h - gw, gy0};
        }
        break;
    case TDispositionGlyphe::Dessus:
        if (m != -1)
            p = {tx0, T + m + gh + sp, gx0, T + m};
        else
            p = {tx0, cy + v - th, gx0, cy - v};
        break;
    case TDispositionGlyphe::Dessous:
        if (m != -1) {
            p.GlypheX = gx0;
            p.GlypheY = B - gh - m;
            p.TexteX = tx0;
            p.TexteY = p.GlypheY - sp - th;
        } else {
            p = {tx0, cy - v, gx0, cy + v - gh};
        }
        break;
    }
    return p;
}

void TKorDessinerObjet::DoTrans(QPainter* ACanvas, QWidget* AControl, bool APaint)
{
    QWidget* parent = AControl ? AControl->parentWidget() : nullptr;
    if (!ACanvas || !parent)
        return;
    // In the parent's coordinates; a control wholly outside its parent leaves nothing to paint.
    const QRect zone = AControl->geometry() & parent->rect();
    if (zone.isEmpty())
        return;
    ACanvas->save();
    // From here on the painter works in the parent's coordinates, so what the parent has at the
    // control's position lands on the control's own origin.
    ACanvas->translate(-AControl->pos());
    ACanvas->setClipRect(parent->rect(), Qt::IntersectClip);
    ACanvas->fillRect(zone, parent->palette().brush(parent->backgroundRole()));
    if (APaint) {
        // The parent's own painting, children left out (the control is one).
        QPixmap tampon(zone.size());
        // Starts transparent so that the background filled above stays visible wherever the parent
        // paints nothing.
        tampon.fill(Qt::transparent);
        parent->render(&tampon, QPoint(), QRegion(zone), QWidget::RenderFlags());
        ACanvas->drawPixmap(zone.topLeft(), tampon);
    }
    ACanvas->restore();
}

void TKorDessinerObjet::DessinerGlypheEtTexte(QPainter* ACanvas, const QRect& ARect, int AMarge, int AEspacement,
                                              TDispositionGlyphe ADisposition, const QString& ATexte,
                                              const TBitmap& AStrip, int ANombre, int ANumero, bool AEnfonce)
{
    if (!ACanvas)
        return;
    // Without a usable strip the glyph measures 0 by 0 and only the text is drawn; the test on
    // ANombre also guards the division below.
    const bool strip = !AStrip.Vide() && ANombre > 0;
    const int gw = strip ? AStrip.Width() / ANombre : 0;
    const int gh = strip ? AStrip.Height() : 0;
    const QSize t = ACanvas->fontMetrics().size(0, ATexte);
    TPositionsGlyphe p = CalculerDispositionGlyphe(ADisposition, ARect, gw, gh, t.width(), t.height(),
                                                   AEspacement, AMarge);
    // Pressed look: text and glyph both move one pixel right and down, which keeps the gap between
    // them.
    if (AEnfonce)
        p = {p.TexteX + 1, p.TexteY + 1, p.GlypheX + 1, p.GlypheY + 1};
    ACanvas->setBrush(Qt::NoBrush);
    ACanvas->drawText(QRect(p.TexteX, p.TexteY, t.width() + 2, t.height()), Qt::AlignCenter, ATexte);
    // A number outside 1..ANombre draws the text alone. With glyphs 16 wide, number 3 is cut out
    // from x = 32.
    if (strip && gw > 0 && ANumero >= 1 && ANumero <= ANombre) {
        TBitmap glyphe(AStrip.Image.copy((ANumero - 1) * gw, 0, gw, gh));
        glyphe.Transparent = true;
        glyphe.TransparentColor = AStrip.Transparent ? AStrip.TransparentColor : clFuchsia;
        ACanvas->drawPixmap(p.GlypheX, p.GlypheY, glyphe.VersPixmap());
    }
}

QList<QPoint> TKorDessinerObjet::PointsRectanglePointille(int L, int T, int R, int B, bool ACommencerParUnPoint)
{
    QList<QPoint> points;
    // One row (or column) is walked out and back, as the same line.
    if (R < L || B < T || (R == L && B == T))
        return points;
    // The alternation runs on across the corners instead of starting again on each side. From (0,
    // 0) to (2, 2), beginning with a point, the walk visits 8 pixels and paints the four corners.
    bool peindre = ACommencerParUnPoint;
    auto visiter = [&](int x, int y) {
        if (peindre)
            points.append(QPoint(x, y));
        peindre = !peindre;
    };
    const int dx = R > L ? 1 : -1, dy = B > T ? 1 : -1;
    // Each side stops before its last pixel, which the next side starts with, so no corner is
    // visited twice. On a single row the way back falls on the same parity as the way out, so it
    // repeats the painted pixels and never fills the gaps.
    for (int x = L; x != R; x += dx) visiter(x, T);
    for (int y = T; y != B; y += dy) visiter(R, y);
    for (int x = R; x != L; x -= dx) visiter(x, B);
    for (int y = B; y != T; y -= dy) visiter(L, y);
    return points;
}

void TKorDessinerObjet::DessinerRectanglePointille(QPainter* ACanvas, int L, int T, int R, int B, TColor ACouleur,
                                                   bool ACommencerParUnPoint)
{
    if (!ACanvas)
        return;
    ACanvas->save();
    ACanvas->setPen(QPen(VersQColor(ACouleur), 1, Qt::SolidLine));
    for (const QPoint& p : PointsRectanglePointille(L, T, R, B, ACommencerParUnPoint))
        ACanvas->fillRect(QRect(p, QSize(1, 1)), VersQColor(ACouleur));
    ACanvas->restore();
}

QRegion TKorDessinerObjet::RegionControleSkinne(int W, int H, int AForme)
{
    if (AForme == 0)
        return RegionRectangleArrondi(0, 0, W + 1, H + 1, 5, 5);
    QRegion r(0, 0, W, H);
    // Left, top, right, bottom, right and bottom excluded.
    auto rd = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    // The first four take 2 + 1 pixels off each left corner. The right ones overlap: their rows of
    // 3, 2 and 1 pixels add up to 6 per corner. Every form other than 0 comes here.
    const QRect coins[10] = {
        rd(0, 0, 2, 1),         rd(0, 1, 1, 2),         rd(0, H - 2, 1, H - 1), rd(0, H - 1, 2, H),
        rd(W - 3, 0, W, 1),     rd(W - 2, 0, W, 2),     rd(W - 1, 0, W, 3),     rd(W - 1, H - 3, W, H - 2),
        rd(W - 2, H - 2, W, H - 1), rd(W - 3, H - 1, W, H),
    };
    for (const QRect& c : coins)
        r -= c;
    return r;
}

void TKorDessinerObjet::DrawGradient(QPainter* ACanvas, const QRect& ARect, bool AHorizontal,
                                     const QList<TColor>& ACouleurs)
{
    const int n = int(ACouleurs.size()) - 1;
    if (!ACanvas || n < 1)
        return;
    const int etendue = AHorizontal ? ARect.width() : ARect.height();
    const int epaisseur = AHorizontal ? ARect.height() : ARect.width();
    for (int i = 0; i < n; ++i) {
        // A band ends where the next one starts, since both edges come from the same rounding, so
        // there is neither gap nor overlap. Two bands over 5 pixels cover 0 to 1 and 2 to 4, as
        // 2.5 rounds to the even 2 in the default mode.
        const int a = int(std::nearbyint(double(i) * etendue / n));
        const int b = int(std::nearbyint(double(i + 1) * etendue / n));
        const QColor c0 = VersQColor(ACouleurs[i]), c1 = VersQColor(ACouleurs[i + 1]);
        for (int p = a; p < b; ++p) {
            // 16-bit channels, as the system's fill interpolates them.
            const double f = b - a > 1 ? double(p - a) / (b - a - 1) : 0.0;
            auto canal = [f](int x0, int x1) { return int((x0 * 256 + (x1 - x0) * 256 * f) / 256); };
            const QColor c(canal(c0.red(), c1.red()), canal(c0.green(), c1.green()), canal(c0.blue(), c1.blue()));
            if (AHorizontal)
                ACanvas->fillRect(QRect(p, 0, 1, epaisseur), c);
            else
                ACanvas->fillRect(QRect(0, p, epaisseur, 1), c);
        }
    }
}

void TKorDessinerObjet::DessinerHachures(QImage& ABitmap, const QRect& ARect, int AEspacement, int AEpaisseur,
                                         TColor ACouleur)
{
    // With both lengths at 0 the row loop below would never advance.
    if (ABitmap.isNull() || AEspacement < 0 || AEpaisseur < 0 || AEspacement + AEpaisseur == 0)
        return;
    QPainter p(&ABitmap);
    const QColor c = VersQColor(ACouleur);
    const int L = ARect.left(), T = ARect.top();
    const int R = ARect.left() + ARect.width(), B = ARect.top() + ARect.height();
    for (int y = T; y < B; ++y) {
        int x = L;
        // The painted run at the start of a row grows by one pixel per row, then drops to 0, which
        // slants the pattern. With AEspacement 3 and AEpaisseur 1 it goes 1, 2, 3, 0, so the first
        // gap sits at x = 1, 2, 3, then 0 while the next gap carries the diagonal on at 4.
        const int tete = (y - T + 1) % (AEspacement + 1);
        for (int i = 0; i < tete && x < R; ++i, ++x)
            p.fillRect(QRect(x, y, 1, 1), c);
        while (x < R) {
            x += AEpaisseur;
            for (int i = 0; i < AEspacement && x < R; ++i, ++x)
                p.fillRect(QRect(x, y, 1, 1), c);
        }
    }
}

} // namespace sorv

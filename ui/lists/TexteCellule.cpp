/*
 * Measures text and paints it into rectangles with the painter's current font, brush and pen.
 * Drawing in a cell runs from DessinerTexteCellule, which fills and applies margins, to
 * DessinerTexte, which takes its final rectangle and flags from RectangleTexte.
 * DessinerTexteCentre works apart from that path and does its own measuring. Both drawing routines
 * put back the painter state they change.
 */
#include "ui/lists/TexteCellule.h"

#include "ui/lists/ListeTypes.h"

namespace sorv {

int LargeurMaxLignes(const QFontMetrics& AMetriques, const QString& ATexte)
{
    int m = 0;
    // A lone LF does not split. An empty text yields one empty piece, hence 0.
    for (const QString& l : ATexte.split(QStringLiteral("\r\n")))
        m = std::max(m, AMetriques.horizontalAdvance(l));
    return m;
}

int LargeurMaxLignes(QPainter* ACanvas, const QString& ATexte)
{
    return ACanvas ? LargeurMaxLignes(ACanvas->fontMetrics(), ATexte) : 0;
}

QRect RectangleTexte(const QFontMetrics& AMetriques, const QRect& ARect, const QString& ATexte, int& AFlags)
{
    QRect r = ARect;
    const bool coupure = AFlags & Qt::TextWordWrap;
    // The whole text is measured, not its widest line. In a rectangle 50 wide, a text of 47 still
    // fits (51 against 51) and one of 48 does not.
    if ((AFlags & Qt::AlignHCenter) && r.width() + 1 < AMetriques.horizontalAdvance(ATexte) + 4) {
        r.adjust(3, 0, -3, 0);
        if (!coupure)
            AFlags = (AFlags & ~Qt::AlignHCenter) | Qt::AlignLeft;
    }
    if (!coupure)
        AFlags |= Qt::TextSingleLine;
    return r;
}

void DessinerTexte(QPainter* ACanvas, const QRect& ARect, const QString& ATexte, int AFlags)
{
    if (!ACanvas)
        return;
    const Qt::BGMode mode = ACanvas->backgroundMode();
    ACanvas->setBackgroundMode(Qt::TransparentMode);
    int flags = AFlags;
    const QRect r = RectangleTexte(ACanvas->fontMetrics(), ARect, ATexte, flags);
    ACanvas->drawText(r, flags, ATexte);
    ACanvas->setBackgroundMode(mode);
}

void DessinerTexteCellule(QPainter* ACanvas, const QRect& ARect, int AMargeH, int AMargeHaut, const QString& ATexte,
                          int AFlags)
{
    if (!ACanvas)
        return;
    ACanvas->fillRect(ARect, ACanvas->brush());
    DessinerTexte(ACanvas, ARect.adjusted(AMargeH, AMargeHaut, -AMargeH, 0), ATexte, AFlags);
}

void DessinerTexteCentre(QPainter* ACanvas, const QRect& ARect, const QString& ATexte, bool AActif)
{
    if (!ACanvas)
        return;
    ACanvas->fillRect(ARect, ACanvas->brush());
    if (ATexte.isEmpty())
        return;
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // The zero height is no limit here: just the size of the result is used, not its position.
    const QRect mesure = ACanvas->fontMetrics().boundingRect(QRect(0, 0, ARect.width(), 0), flags, ATexte);
    QRect r = ARect;
    const int a = AActif ? 1 : 0;
    // With 100 of width and a text of 60, libreL is 36. A disabled text loses 18 on each side, an
    // active one (36 - 1) / 2 = 17.
    const int libreL = ARect.width() - mesure.width() - 4;
    const int libreH = ARect.height() - mesure.height();
    if (libreL > 0)
        r.adjust((libreL - a) / 2, 0, -(libreL - a) / 2, 0);
    if (libreH > 0)
        r.adjust(0, (libreH - a) / 2, 0, -(libreH - a) / 2);
    const Qt::BGMode mode = ACanvas->backgroundMode();
    ACanvas->setBackgroundMode(Qt::TransparentMode);
    const QPen stylo = ACanvas->pen();
    if (AActif) {
        ACanvas->drawText(r, flags, ATexte);
    } else {
        // The light copy goes first, one pixel down and right, so that the dark text covers it.
        ACanvas->setPen(CouleurEffective(clBtnHighlight));
        ACanvas->drawText(r.translated(1, 1), flags, ATexte);
        ACanvas->setPen(CouleurEffective(clBtnShadow));
        ACanvas->drawText(r, flags, ATexte);
    }
    ACanvas->setPen(stylo);
    ACanvas->setBackgroundMode(mode);
}

} // namespace sorv

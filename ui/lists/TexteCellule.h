#pragma once
// Text into a cell or rectangle with the margins, centring and clipping
// rules of the list and of the hosts' cell procedures. Flags are Qt
// alignment flags; Qt::TextWordWrap asks for several lines.

#include <QPainter>

namespace sorv {

// Widest line of a text split at CR LF; 0 without a painter.
int LargeurMaxLignes(QPainter* ACanvas, const QString& ATexte);
int LargeurMaxLignes(const QFontMetrics& AMetriques, const QString& ATexte);

// The rectangle and flags DessinerTexte draws with: a centred text wider
// than the rectangle gets 3-pixel margins and, on one line, loses centring.
QRect RectangleTexte(const QFontMetrics& AMetriques, const QRect& ARect, const QString& ATexte, int& AFlags);

void DessinerTexte(QPainter* ACanvas, const QRect& ARect, const QString& ATexte, int AFlags);
// Fills with the current brush, then draws inside the margins.
void DessinerTexteCellule(QPainter* ACanvas, const QRect& ARect, int AMargeH, int AMargeHaut, const QString& ATexte,
                          int AFlags);
// Centred and word-wrapped; a disabled text is etched.
void DessinerTexteCentre(QPainter* ACanvas, const QRect& ARect, const QString& ATexte, bool AActif);

} // namespace sorv

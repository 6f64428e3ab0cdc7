#pragma once
// Drawing routines shared by the own-drawn and skinned controls: the
// parent's background behind a control, glyph and caption placement, the
// dotted focus outline, the regions of the skinned wrappers, gradients and
// hatching. Stateless.

#include "ui/skin/Bitmap.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace sorv {

// 0 glyph left of the text, 1 right, 2 above, 3 below.
enum class TDispositionGlyphe : uint8_t { Gauche, Droite, Dessus, Dessous };

struct TPositionsGlyphe {
    int TexteX = 0, TexteY = 0, GlypheX = 0, GlypheY = 0;
    friend bool operator==(const TPositionsGlyphe&, const TPositionsGlyphe&) = default;
};

// AMarge -1 centres glyph and text together.
TPositionsGlyphe CalculerDispositionGlyphe(TDispositionGlyphe ADisposition, const QRect& ARect, int ALargeurGlyphe,
                                           int AHauteurGlyphe, int ALargeurTexte, int AHauteurTexte,
                                           int AEspacement, int AMarge);

class TKorDessinerObjet {
public:
    TKorDessinerObjet() = delete;

    // Paints AControl's parent (background, and its own painting when
    // APaint) under the control's area, at the painter's origin.
    static void DoTrans(QPainter* ACanvas, QWidget* AControl, bool APaint);
    static void DessinerFondParent(QPainter* ACanvas, QWidget* AControl, bool APeindre)
    {
        DoTrans(ACanvas, AControl, APeindre);
    }

    // AStrip holds ANombre glyphs side by side; ANumero counts from 1.
    static void DessinerGlypheEtTexte(QPainter* ACanvas, const QRect& ARect, int AMarge, int AEspacement,
                                      TDispositionGlyphe ADisposition, const QString& ATexte, const TBitmap& AStrip,
                                      int ANombre, int ANumero, bool AEnfonce);

    // One pixel in two along (L, T) -> (R, T) -> (R, B) -> (L, B) -> (L, T);
    // R and B are the last pixels of the outline. A one-row rectangle
    // (B = T) walks its row out and back; a single pixel draws nothing.
    static void DessinerRectanglePointille(QPainter* ACanvas, int L, int T, int R, int B, TColor ACouleur,
                                           bool ACommencerParUnPoint);
    // The points the outline paints, in walk order.
    static QList<QPoint> PointsRectanglePointille(int L, int T, int R, int B, bool ACommencerParUnPoint);

    // Form 0: rounded with a 5 by 5 ellipse; form 1: 3 pixels off each left
    // corner and 6 off each right corner.
    static QRegion RegionControleSkinne(int ALargeur, int AHauteur, int AForme);

    // ACouleurs.size() - 1 bands. Like the system's gradient fill, the bands
    // start at the painter's origin: only ARect's size counts.
    static void DrawGradient(QPainter* ACanvas, const QRect& ARect, bool AHorizontal, const QList<TColor>& ACouleurs);

    // Diagonal hatching: runs of AEpaisseur pixels left alone, AEspacement
    // painted.
    static void DessinerHachures(QImage& ABitmap, const QRect& ARect, int AEspacement, int AEpaisseur,
                                 TColor ACouleur);
};

} // namespace sorv

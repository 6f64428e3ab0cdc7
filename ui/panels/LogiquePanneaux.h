#pragma once
// The arithmetic of the title band, the balloon hint, the group box border
// and the bullet title, apart from their widgets.

#include <QList>
#include <QRect>

namespace sorv {

// Lefts of the band's buttons placed from the right edge, 26 pixels apart.
QList<int> GauchesBoutonsTitre(int ALargeurBande, int ANombre);

enum class TAlignementVertical : uint8_t { taAlignTop, taVerticalCenter, taAlignBottom };

// The band's height for its caption: 8 pixels around it (28 for a caption
// that overflows without wrapping), at least 22.
int HauteurBandeTitre(int AHauteurLabel, bool ADebordement, bool AWordWrap);

struct TPositionsVerticalesTitre {
    int Boutons = 0;
    int Label = 0;
};
TPositionsVerticalesTitre PositionsVerticalesTitre(TAlignementVertical AAlignement, int AHauteur,
                                                   int AHauteurLabel);

// The smallest BorderWidth a group box accepts: its rounded border plus
// three tenths of its radius, rounded.
int BorderWidthMinimum(int ALargeurBordure, int ARayon);

// The balloon's corner towards the control: 0 top left, 1 top right,
// 2 bottom left, 3 bottom right.
struct TPlacementBulle {
    QRect Rect;
    int Coin = 0;
};
// From the proposed rectangle, the control's screen rectangle and the
// monitor's work area: level with the control, inside the monitor, centred
// on the control when its middle falls within the balloon.
TPlacementBulle PlacerBulle(const QRect& APropose, const QRect& AControle, const QRect& AMoniteur);
// The balloon's size for a text rectangle: the radius and the pointer room.
int RayonBulle(int ALargeur, int AHauteur, int ARayon = 8);

struct TRectsPuceTitre {
    QRect Puce, Texte, Trait;
};
// Bullet, caption and line of a bullet title (right and bottom excluded).
TRectsPuceTitre RectsPuceTitre(int ALargeur, int AHauteur, int AHauteurTexte, int ALargeurTexte, int ALargeurPuce,
                               int AHauteurPuce, int ALargeurTrait, bool ADroiteAGauche);

} // namespace sorv

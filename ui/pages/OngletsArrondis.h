#pragma once
// The geometry and colours of rounded tabs, without widgets: the tab shape
// (a rectangle whose top-right corner is rounded), the tab sheet's border
// rule, the layout of a strip of tabs with its first visible tab, and the
// fill of a tab by state.

#include "ui/skin/JeuxCouleurs.h"

#include <QList>
#include <QRegion>

namespace sorv {

// The union of (0, 0, W - r, H), the ellipse (W - 2r, 0, W, 2r) and, when
// r < H, (W - r, r, W, H).
QRegion RegionOngletArrondi(int W, int H, int r);

// The larger of the requested width and the page control's border width
// plus 0.3 times its radius (rounded, halves to even).
int LargeurBordureFeuille(int ADemande, bool AAvecArrondi, int ALargeurBordure, int ARayonCourbure);

struct TDispositionOnglets {
    QList<QRect> Rects; // one per tab; empty for the tabs scrolled out
    int Caches = 0;     // tabs that do not fit
};

// Tabs of those widths side by side from x = 2, the first AFirst scrolled
// out; AReserve pixels at the right are kept for the scroller when tabs do
// not fit.
TDispositionOnglets DisposerOnglets(const QList<int>& ALargeurs, int AHauteur, int ALargeurDispo, int APremier,
                                    int AReserve);

struct TCouleursPageControl {
    TColor Fond = 0;
    TColor Onglet = 0;
    TColor OngletActif = 0;
    TColor TexteInactifDesactive = 0;
    TColor TexteActifDesactive = 0;
    TColor Bordure = 0;

    static TCouleursPageControl DuJeu(const TJeuxCouleurs& AJeu);
};

// A tab's fill: with a skin entry the set's colours; without one the
// fixed tints of hot and selected tabs, or ABoutonFace.
TColor CouleurRemplissageOnglet(bool AAvecEntree, const TCouleursPageControl& ACouleurs, bool AActif, bool ASurvole,
                                bool AFocus, TColor ABoutonFace);

} // namespace sorv

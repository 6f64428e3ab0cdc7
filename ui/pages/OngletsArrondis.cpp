/*
 * Works out the shape, position and colours of rounded tabs from plain numbers. Each function
 * depends on its arguments alone, so no order of calls is needed. The layout gives one rectangle
 * per tab, the region function turns a size and radius into an outline at the origin, and the
 * colours taken from a skin set feed the choice of a tab's fill.
 */
#include "ui/pages/OngletsArrondis.h"

#include <cmath>

namespace sorv {

QRegion RegionOngletArrondi(int W, int H, int r)
{
    if (W <= 0 || H <= 0)
        return {};
    r = std::max(0, r);
    QRegion region(0, 0, std::max(0, W - r), H);
    if (r > 0) {
        region += QRegion(W - 2 * r, 0, 2 * r, 2 * r, QRegion::Ellipse);
        if (r < H)
            region += QRegion(W - r, r, r, H - r);
    }
    // With a radius above half the width the ellipse starts left of 0; the intersection cuts that
    // part off.
    return region & QRegion(0, 0, W, H);
}

int LargeurBordureFeuille(int ADemande, bool AAvecArrondi, int ALargeurBordure, int ARayonCourbure)
{
    if (!AAvecArrondi)
        return ADemande;
    // nearbyint rounds halves to even in the default rounding mode.
    const int minimum = ALargeurBordure + int(std::nearbyint(0.3 * ARayonCourbure));
    return std::max(ADemande, minimum);
}

TDispositionOnglets DisposerOnglets(const QList<int>& ALargeurs, int AHauteur, int ALargeurDispo, int APremier,
                                    int AReserve)
{
    TDispositionOnglets d;
    int total = 2;
    for (int w : ALargeurs)
        total += w;
    const bool deborde = total > ALargeurDispo;
    const int limite = ALargeurDispo - (deborde ? AReserve : 0);
    // The upper bound is kept at 0 or more because std::clamp needs ordered bounds, even for an
    // empty list.
    APremier = deborde ? std::clamp(APremier, 0, std::max(0, int(ALargeurs.size()) - 1)) : 0;
    int x = 2;
    bool plein = false;
    for (int i = 0; i < ALargeurs.size(); ++i) {
        if (i < APremier) {
            d.Rects << QRect();
            ++d.Caches;
            continue;
        }
        const QRect r(x, 0, ALargeurs[i], AHauteur);
        // The first shown tab is placed even when it is too wide. Widths 50, 50, 50 in 120 with a
        // reserve of 20 total 152, so the limit is 100: the first tab ends at 52, the second would
        // end at 102 and is hidden with those after it.
        plein = plein || (x + ALargeurs[i] > limite && i > APremier);
        if (plein) {
            d.Rects << QRect();
            ++d.Caches;
            continue;
        }
        d.Rects << r;
        x += ALargeurs[i];
    }
    return d;
}

TCouleursPageControl TCouleursPageControl::DuJeu(const TJeuxCouleurs& AJeu)
{
    TCouleursPageControl c;
    c.Fond = AJeu.CouleurLight;
    c.Onglet = AJeu.CouleurMoyen1;
    c.OngletActif = AJeu.CouleurFoncee;
    c.TexteInactifDesactive = AJeu.CouleurFoncee;
    c.TexteActifDesactive = AJeu.CouleurMoyen1;
    c.Bordure = AJeu.CouleurFoncee;
    return c;
}

TColor CouleurRemplissageOnglet(bool AAvecEntree, const TCouleursPageControl& ACouleurs, bool AActif, bool ASurvole,
                                bool AFocus, TColor ABoutonFace)
{
    if (AAvecEntree)
        return AActif ? ACouleurs.OngletActif : ACouleurs.Onglet;
    if (AActif)
        return AFocus ? 0xB59385 : 0xD2BDB6;
    if (ASurvole)
        return 0xD2BDB6;
    return ABoutonFace;
}

} // namespace sorv

/*
 * Classifies a point into a window zone by tests whose order settles overlaps, and finds the whole
 * percentage that fits a form into a work area.
 */
#include "ui/dialogs/LogiqueFormeArrondie.h"

#include <algorithm>
#include <cstdlib>

namespace sorv {

int ZoneFormeArrondie(const TEntreeZone& e)
{
    int r = e.Defaut;
    if (e.AvecTitre && e.RectTitre.contains(e.Point))
        r = e.SurBoutonImage ? ZoneBordure : ZoneObjet;
    if (!e.Resizeable)
        return r;
    const int v = e.AvecTitre && e.TitreVisible ? 1 : 0;
    const int x = e.Point.x(), y = e.Point.y();
    if (e.RectPoignee.contains(e.Point))
        return ZoneBasDroite;
    // Tested before the sides, so outside the grip a corner shared with the bottom edge answers
    // bottom.
    if (std::abs(y + v * (e.HauteurTitre + 4) - e.TailleFenetre.height()) < 8)
        return ZoneBas;
    if (std::abs(x - e.TailleFenetre.width()) < 8)
        return ZoneDroite;
    if (std::abs(y + v * (e.HauteurTitre + 8)) < 8)
        return ZoneHaut;
    if (std::abs(x) < 8)
        return ZoneGauche;
    return r;
}

int EchelleAjustementEcran(QSize ATravail, QSize AForme)
{
    if (AForme.width() <= 0 || AForme.height() <= 0)
        return 100;
    // A 1000 by 800 form in an 800 by 600 area gives min(80, 75) = 75.
    const long long s = std::min(100LL * ATravail.width() / AForme.width(), 100LL * ATravail.height() / AForme.height());
    return int(std::clamp(s, 1LL, 100LL));
}

} // namespace sorv

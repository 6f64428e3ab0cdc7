#pragma once
// The rounded form's arithmetic without widgets: which zone of the window a
// point is on, and how much a form is scaled down to fit its screen.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace sorv {

// The answers of the hit test, as the window system numbers them.
enum TZoneFenetre : int {
    ZoneClient = 1,
    ZoneGauche = 10,
    ZoneDroite = 11,
    ZoneHaut = 12,
    ZoneBas = 15,
    ZoneBasDroite = 17,
    ZoneBordure = 18, // a button of the band
    ZoneObjet = 19    // the rest of the band: moves the window
};

struct TEntreeZone {
    int Defaut = ZoneClient;   // the window's own answer
    QPoint Point;              // client coordinates
    bool AvecTitre = true;
    bool TitreVisible = true;
    QRect RectTitre;           // client coordinates (above the client: negative y)
    bool SurBoutonImage = false;
    int HauteurTitre = 0;
    bool Resizeable = false;
    QRect RectPoignee;
    QSize TailleFenetre;
};

int ZoneFormeArrondie(const TEntreeZone& AEntree);

// The percentage (at most 100) a form of size AForme is scaled to so that
// it fits the work area.
int EchelleAjustementEcran(QSize ATravail, QSize AForme);

} // namespace sorv

/*
 * Checks two calculations for the rounded window, from plain rectangles and sizes: which zone a
 * point falls in, and the percentage that fits a form to the screen. Points are in client
 * coordinates, so the title band has negative y, and the band and border heights are added before
 * comparing with the window's height.
 */
#include "ui/dialogs/LogiqueFormeArrondie.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(LogiqueFormeArrondie, ZonesDuBandeauEtDesBords)
{
    // A 400 x 300 window, band 22 high above the client (border 4).
    TEntreeZone base;
    base.RectTitre = QRect(QPoint(0, -26), QPoint(391, -5));
    base.HauteurTitre = 22;
    base.TailleFenetre = QSize(400, 300);
    base.RectPoignee = QRect(380, 250, 17, 17);
    struct Cas {
        QPoint p;
        bool bouton, resizeable;
        int attendu;
    } cas[] = {
        {{100, -15}, false, false, ZoneObjet},
        {{100, -15}, true, false, ZoneBordure},
        {{100, 100}, false, false, ZoneClient},
        {{100, 100}, false, true, ZoneClient},
        {{385, 255}, false, true, ZoneBasDroite},
        {{200, 272}, false, true, ZoneBas},   // |272 + 26 - 300| < 8
        {{200, 266}, false, true, ZoneClient}, // 8 away
        {{395, 100}, false, true, ZoneDroite},
        {{200, -28}, false, true, ZoneHaut},  // |-28 + 30| < 8, over the band's answer
        {{200, -15}, false, true, ZoneObjet},
        {{3, 100}, false, true, ZoneGauche},
        {{3, 100}, false, false, ZoneClient},
        // No corner zones other than the grip: top-left is the top.
        {{2, -30}, false, true, ZoneHaut},
    };
    // Each case starts from a fresh copy of the base, so no setting leaks into the next.
    for (const Cas& c : cas) {
        TEntreeZone e = base;
        e.Point = c.p;
        e.SurBoutonImage = c.bouton;
        e.Resizeable = c.resizeable;
        EXPECT_EQ(ZoneFormeArrondie(e), c.attendu) << c.p.x() << "," << c.p.y();
    }
    // Without a band the offsets drop.
    TEntreeZone e = base;
    e.AvecTitre = false;
    e.Resizeable = true;
    // 295 is 5 away from 300 and so counts as the bottom edge; with the band's 26 added it would
    // be 21 away.
    e.Point = QPoint(200, 295);
    EXPECT_EQ(ZoneFormeArrondie(e), ZoneBas);
    e.Point = QPoint(200, -15);
    EXPECT_EQ(ZoneFormeArrondie(e), ZoneClient);
}

TEST(LogiqueFormeArrondie, AjustementALEcran)
{
    EXPECT_EQ(EchelleAjustementEcran({1920, 1040}, {800, 600}), 100);
    // The tighter side decides: 1024 / 1280 gives 80, and 600 / 800 below gives 75. A form that
    // fits stays at 100, and so does one with a zero width.
    EXPECT_EQ(EchelleAjustementEcran({1024, 700}, {1280, 700}), 80);
    EXPECT_EQ(EchelleAjustementEcran({1024, 600}, {1024, 800}), 75);
    EXPECT_EQ(EchelleAjustementEcran({1024, 600}, {0, 800}), 100);
}

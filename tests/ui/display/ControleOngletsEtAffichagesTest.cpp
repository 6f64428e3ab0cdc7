/*
 * Checks the strip that combines tabs with image buttons for the displays of the current tab. The
 * tab is widened to hold those buttons, and a click on one goes through the same query as a tab
 * change before the display becomes current. Other tabs show only a small square per display. The
 * last test reads pixels from a grabbed image to check the base line and the markers.
 */
#include "ui/display/ControleOngletsEtAffichages.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// A strip of four 16-pixel pictures; the fourth is the icon.
std::shared_ptr<QImage> Bande(QColor ACouleur)
{
    auto img = std::make_shared<QImage>(96, 16, QImage::Format_RGB32);
    img->fill(ACouleur);
    return img;
}

// Two tabs, the first with two displays and the second with one. The first tab and its first
// display are made current before any strip sees them, so the tests start from a known choice. As
// the last member, the strip is destroyed before the objects it shows.
struct Groupe {
    TGroupeDeTravailPtr groupe{New<TGroupeDeTravail>(QStringLiteral("CLIENT"))};
    TOnglet* param = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("PARAM"));
    TOnglet* journal = New<TOnglet>(groupe->GetOnglets(), QStringLiteral("JOURNAL"));
    TAffichage* dans = New<TAffichage>(param->GetAffichages(), QStringLiteral("PARAMDANSETAB"));
    TAffichage* hors = New<TAffichage>(param->GetAffichages(), QStringLiteral("PARAMHORSETAB"));
    TAffichage* j1 = New<TAffichage>(journal->GetAffichages(), QStringLiteral("J1"));
    QString lp = QStringLiteral("Paramètres de connexion"), lj = QStringLiteral("Journal");
    QString ld = QStringLiteral("Dans l'établissement"), lh = QStringLiteral("Hors établissement");
    TKorControleOngletsEtAffichages strip;
    Groupe()
    {
        groupe->SetJeuxCouleurs(JeuCouleursOlive());
        param->SetLibelles(&lp, nullptr, nullptr);
        journal->SetLibelles(&lj, nullptr, nullptr);
        dans->SetLibelles(&ld, nullptr, &ld);
        hors->SetLibelles(&lh, nullptr, &lh);
        dans->SetImage(Bande(Qt::red));
        hors->SetImage(Bande(Qt::blue));
        j1->SetImage(Bande(Qt::green));
        groupe->GetOnglets()->SetObjetAffichageCourant(param);
        param->GetAffichages()->SetObjetAffichageCourant(dans);
        strip.resize(600, strip.height());
    }
};

} // namespace

TEST(OngletsEtAffichages, LargeurDesOnglets)
{
    // Current and enabled: 18 per display and 10 more each, plus 10.
    EXPECT_EQ(LargeurGraphicOnglet(100, 2, true, 6, 5), 100 + 36 + 30);
    // Without displays nothing is added, not even the final 10.
    EXPECT_EQ(LargeurGraphicOnglet(100, 0, true, 6, 5), 100);
    // Others: room for a square per display.
    EXPECT_EQ(LargeurGraphicOnglet(40, 5, false, 6, 5), 50);
    EXPECT_EQ(LargeurGraphicOnglet(100, 5, false, 6, 5), 100);
}

TEST(OngletsEtAffichages, BoutonsDesAffichages)
{
    Groupe t;
    EXPECT_EQ(t.strip.height(), 39);
    EXPECT_EQ(t.strip.HauteurOnglet(), 21);
    QList<TObjetAffichage*> affichages;
    // Set before SetOnglets, which reports the current display at once.
    t.strip.OnAffichageActivate = [&](QObject*, TObjetAffichage* o) { affichages << o; };
    t.strip.SetOnglets(t.groupe->GetOnglets());
    EXPECT_EQ(t.strip.CouleurNonSelectionne, JeuCouleursOlive().CouleurMoyen1);
    EXPECT_EQ(affichages, QList<TObjetAffichage*>({t.dans}));
    ASSERT_EQ(t.strip.Boutons().size(), 2);
    TKorFlatBoutonImageOptim* b0 = t.strip.Boutons()[0];
    TKorFlatBoutonImageOptim* b1 = t.strip.Boutons()[1];
    EXPECT_TRUE(b0->Down());
    EXPECT_FALSE(b1->Down());
    EXPECT_EQ(b0->toolTip(), t.ld);
    // The cast gives access to LargeurLibelle, which the base tab pointer is not used for.
    auto* tab = static_cast<TGraphicOnglet*>(t.strip.GetGraphicsObjetAffichage(t.param));
    // The buttons stand inside the widened tab: the first 10 pixels after the caption, the next 10
    // after the first.
    EXPECT_EQ(b0->x(), tab->x() + tab->LargeurLibelle(0) + 10);
    EXPECT_EQ(b1->x(), b0->x() + b0->width() + 10);
    // Only the caption part of the current tab counts as the tab.
    EXPECT_FALSE(tab->Contient(QPoint(b0->x() - tab->x() + 2, 5)));

    // A refused choice keeps the current display's button down.
    bool autoriser = false;
    t.strip.OnQueryPageActivate = [&](QObject*, TObjetAffichage*, bool& ok) { ok = autoriser; };
    QTest::mouseClick(b1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(t.param->GetAffichages()->AffichageCourant(), t.dans);
    // The click alone must not change the buttons: their state follows the current display, which
    // the refusal left in place.
    EXPECT_TRUE(b0->Down());
    autoriser = true;
    QTest::mouseClick(b1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(t.param->GetAffichages()->AffichageCourant(), t.hors);
    EXPECT_EQ(affichages.last(), t.hors);
    // Once accepted, the choice moves the pressed state, so one of the two buttons is down at a
    // time.
    EXPECT_TRUE(b1->Down());
    EXPECT_FALSE(b0->Down());
}

TEST(OngletsEtAffichages, LigneDeBaseEtMarques)
{
    Groupe t;
    t.strip.SetOnglets(t.groupe->GetOnglets());
    const TJeuxCouleurs& olive = JeuCouleursOlive();
    // grab() paints the strip and its children without showing them, so one image serves for the
    // base line and the button marker.
    const QImage img = t.strip.grab().toImage();
    const int h = t.strip.height();
    // The dark line is read 2 pixels above the bottom; 12 above, the light colour is expected.
    EXPECT_EQ(img.pixelColor(300, h - 2), VersQColor(olive.CouleurSombre));
    EXPECT_EQ(img.pixelColor(300, h - 12), VersQColor(olive.CouleurLight));
    // The marker under the chosen display button.
    TKorFlatBoutonImageOptim* b0 = t.strip.Boutons()[0];
    // Read at the middle of the button's width, just above the base line sample.
    EXPECT_EQ(img.pixelColor(b0->x() + b0->width() / 2, h - 3), VersQColor(olive.CouleurFoncee));
    // The other tab: a square per display.
    TGraphicTab* journal = t.strip.GetGraphicsObjetAffichage(t.journal);
    // Grabbed alone, so the coordinates below are the tab's own rather than the strip's.
    const QImage ij = journal->grab().toImage();
    EXPECT_EQ(ij.pixelColor(6 + 2 + 2, journal->height() - 5), VersQColor(olive.CouleurFoncee));
}

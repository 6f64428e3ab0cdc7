/*
 * Checks the rounded form's layout, hit zones, closing, skin colours and lookup by name, along
 * with the scaling helpers it uses to fit the screen. Geometry is worked out from the border
 * width, the title band and the client panel, whose positions are relative to the form.
 */
#include "ui/buttons/FlatBoutonImage.h"
#include "ui/dialogs/FormeArrondie.h"
#include "ui/panels/PanelTitre.h"
#include "tests/ui/support/SkinDeTest.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;

TEST(FormeArrondie, BandeauClientEtBordure)
{
    TKorCustomFormArrondie f;
    EXPECT_EQ(f.size(), QSize(424, 211));
    EXPECT_EQ(f.BorderWidth(), 4);
    f.SetBorderWidth(1); // below the rounded border's bound
    EXPECT_EQ(f.BorderWidth(), 4);
    f.SetBorderWidth(6);
    EXPECT_EQ(f.BorderWidth(), 6);
    f.SetBorderWidth(4);
    TKorCustomPanelTitre* t = f.BarreDeTitre();
    EXPECT_EQ(t->objectName(), QStringLiteral("_BarreDeTitre"));
    EXPECT_EQ(t->geometry().topLeft(), QPoint(4, 4));
    // The band spans the form less a 4-pixel border on each side, so 416 pixels.
    EXPECT_EQ(t->width(), 424 - 8);
    // The client starts below the top border, the band and a further 4-pixel gap.
    EXPECT_EQ(f.OrigineClient(), QPoint(4, 4 + t->height() + 4));
    EXPECT_EQ(f.Client()->geometry().topLeft(), f.OrigineClient());
    f.SetClientHeight(150);
    EXPECT_EQ(f.ClientHeight(), 150);
    EXPECT_EQ(f.Client()->height(), 150);
    // Without the band the client keeps its height.
    f.SetAvecTitre(false);
    EXPECT_EQ(f.ClientHeight(), 150);
    EXPECT_EQ(f.OrigineClient(), QPoint(4, 4));
    f.SetAvecTitre(true);
    EXPECT_EQ(f.ClientHeight(), 150);
}

TEST(FormeArrondie, ZonesDeLaFenetre)
{
    TKorCustomFormArrondie f;
    f.resize(400, 300);
    TKorCustomPanelTitre* t = f.BarreDeTitre();
    const QPoint milieuBande(100, t->y() + t->height() / 2);
    EXPECT_EQ(f.Zone(milieuBande), ZoneObjet);
    TKorFlatBoutonImage* fermer = t->BoutonStandard(TBoutonTitre::Fermer);
    ASSERT_NE(fermer, nullptr);
    // The button's geometry is relative to the band, so the band's position is added to obtain the
    // form coordinates Zone expects. The button must not answer ZoneObjet like the rest of the
    // band.
    EXPECT_EQ(f.Zone(fermer->geometry().center() + t->pos()), ZoneBordure);
    EXPECT_EQ(f.Zone(QPoint(200, 150)), ZoneClient);
    // Pixel 398 of 400 lies in the right border, yet it counts as client until resizing is
    // allowed.
    EXPECT_EQ(f.Zone(QPoint(398, 150)), ZoneClient);
    f.SetResizeable(true);
    EXPECT_EQ(f.Zone(QPoint(398, 150)), ZoneDroite);
    // The corner reaches further in than the border: with a width of 400, the 4-pixel border
    // covers 396 to 399, and 395 still answers the corner.
    EXPECT_EQ(f.Zone(QPoint(395, 295)), ZoneBasDroite);
}

TEST(FormeArrondie, FermetureEtGestionnaires)
{
    TKorCustomFormArrondie f;
    int fermer = 0;
    f.OnBoutonFermerTitreClick = [&](QObject*) { ++fermer; };
    f.show();
    // The handler does not replace the closing: it is called and the form is hidden as well.
    f.BarreDeTitre()->BoutonStandard(TBoutonTitre::Fermer)->Click();
    EXPECT_EQ(fermer, 1);
    EXPECT_FALSE(f.isVisible());
    f.show();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST(FormeArrondie, CouleursDuSkin)
{
    auto skin = test::SkinCommun();
    TKorbsSkinData* recu = nullptr;
    TKorSkinFormArrondie f(nullptr, skin.get());
    EXPECT_EQ(f.Couleur(), VersQColor(skin->SkinJeuxCouleurs().CouleurLight));
    EXPECT_EQ(f.CouleurBordure(), VersQColor(skin->SkinJeuxCouleurs().CouleurFoncee));
    EXPECT_EQ(f.minimumSize(), QSize(100, 100));
    // Set after construction, so what it records comes from the skin change below and not from the
    // first skin.
    f.OnPostInitSkinData = [&](TKorbsSkinData* s) { recu = s; };
    auto violette = test::SkinCommun(JeuCouleursViolette());
    f.KorSkinInformations().SetKorSkinData(violette.get());
    EXPECT_EQ(recu, violette.get());
    EXPECT_EQ(f.Couleur(), VersQColor(JeuCouleursViolette().CouleurLight));
    // Painted: the border colour at the edge, the form colour inside.
    const QImage img = f.grab().toImage();
    EXPECT_EQ(img.pixelColor(f.width() / 2, 0), f.CouleurBordure());
    EXPECT_EQ(img.pixelColor(f.width() / 2, f.height() - 10), f.Couleur());
}

#include "ui/contracts/MiseAEchelle.h"

#include <QLabel>
#include <QScreen>

namespace {

// Stands for a control that scales its own content. It offers IMiseAEchelle through the interface
// lookup and merely records the ratios it receives, so the test can see that its children were
// left alone.
struct TControleEchelonnable : QWidget, TInterfaceControle, IMiseAEchelle {
    using QWidget::QWidget;
    QList<QPair<int, int>> Echelles;
    void ChangeScale(int M, int D) override { Echelles << qMakePair(M, D); }
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<IMiseAEchelle>(this, iid, obj);
    }
};

TEST(MiseAEchelle, ControlsPositionsSizesAndFonts)
{
    struct Cas {
        int A, M, D, Attendu;
    };
    // Halves round away from zero: 15 * 1 / 2 is 7.5 and gives 8, and -15 gives -8. 7 * 3 / 4 is
    // 5.25 and gives 5. A zero divisor returns the value unchanged.
    const Cas arrondis[] = {{10, 1, 2, 5}, {15, 1, 2, 8}, {-15, 1, 2, -8}, {7, 3, 4, 5}, {100, 50, 100, 50},
                            {9, 1, 0, 9}};
    for (const Cas& c : arrondis)
        EXPECT_EQ(EchelleEntier(c.A, c.M, c.D), c.Attendu) << c.A << "*" << c.M << "/" << c.D;

    QWidget forme;
    auto* cadre = new QWidget(&forme);
    cadre->setGeometry(10, 20, 200, 100);
    auto* label = new QLabel(QStringLiteral("Texte"), cadre);
    label->setGeometry(4, 6, 80, 20);
    QFont f = label->font();
    f.setPixelSize(20);
    label->setFont(f);
    auto* liste = new TControleEchelonnable(&forme);
    liste->setGeometry(0, 0, 100, 40);
    auto* dansListe = new QWidget(liste);
    dansListe->setGeometry(2, 2, 10, 10);
    auto* exclu = new QWidget(&forme);
    exclu->setGeometry(0, 0, 30, 30);

    // Positions are relative to the parent, so each level is scaled by the same ratio on its own:
    // the frame at (10, 20) moves to (5, 10) and the label inside it from (4, 6) to (2, 3). The
    // excluded widget keeps its geometry.
    MettreAEchelle(&forme, 1, 2, {exclu});
    EXPECT_EQ(cadre->geometry(), QRect(5, 10, 100, 50));
    EXPECT_EQ(label->geometry(), QRect(2, 3, 40, 10));
    EXPECT_EQ(label->font().pixelSize(), 10);
    // A control that scales its own content lays out its parts itself.
    EXPECT_EQ(liste->geometry(), QRect(0, 0, 50, 20));
    EXPECT_EQ(liste->Echelles, (QList<QPair<int, int>>{{1, 2}}));
    EXPECT_EQ(dansListe->geometry(), QRect(2, 2, 10, 10));
    EXPECT_EQ(exclu->geometry(), QRect(0, 0, 30, 30));
}

TEST(FormeArrondie, TooLargeForTheScreenShrinksWithItsControls)
{
    TKorCustomFormArrondie f;
    const QSize travail = f.screen()->availableGeometry().size();
    // Twice the available width forces a reduction; s is the resulting percentage.
    f.resize(travail.width() * 2, travail.height());
    auto* label = new QLabel(QStringLiteral("Texte"), f.Client());
    label->setGeometry(100, 40, 200, 30);
    const int s = EchelleAjustementEcran(travail, f.size());
    ASSERT_LT(s, 100);
    f.show();
    EXPECT_LE(f.width(), travail.width());
    // Edges are scaled, not sizes, so neighbours that touch still touch after rounding. At 49
    // percent the top 40 becomes 20 and the bottom 70 becomes 34, a height of 14, where scaling
    // the height 30 directly would give 15.
    EXPECT_EQ(label->geometry(), QRect(EchelleEntier(100, s, 100), EchelleEntier(40, s, 100),
                                       EchelleEntier(300, s, 100) - EchelleEntier(100, s, 100),
                                       EchelleEntier(70, s, 100) - EchelleEntier(40, s, 100)));
}

TEST(FormeArrondie, FinderByNameWithoutRegardToCase)
{
    TKorCustomFormArrondie a, b;
    a.setObjectName(QStringLiteral("FormeConnexion"));
    b.setObjectName(QStringLiteral("FormeJournal"));
    QWidget simple;
    simple.setObjectName(QStringLiteral("FormeSimple"));
    // Forms are found without having been shown. A plain widget with a matching name is passed
    // over, and an empty name finds nothing.
    EXPECT_EQ(ChercherFormeArrondie(QStringLiteral("formejournal")), &b);
    EXPECT_EQ(ChercherFormeArrondie(QStringLiteral("FORMECONNEXION")), &a);
    EXPECT_EQ(ChercherFormeArrondie(QStringLiteral("FormeSimple")), nullptr);
    EXPECT_EQ(ChercherFormeArrondie(QString()), nullptr);
}

TEST(FormeArrondie, BandFollowsTheMouseForItsHints)
{
    TKorCustomFormArrondie f;
    f.show();
    TKorCustomPanelTitre* t = f.BarreDeTitre();
    TKorFlatBoutonImage* fermer = t->BoutonStandard(TBoutonTitre::Fermer);
    ASSERT_NE(fermer, nullptr);
    fermer->setToolTip(QStringLiteral("Fermer"));
    auto bouger = [&](QPoint p) {
        // Sent straight to the band, in its own coordinates, so the result does not depend on the
        // real pointer.
        QMouseEvent e(QEvent::MouseMove, p, t->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(t, &e);
    };
    bouger(fermer->geometry().center());
    EXPECT_TRUE(t->MinuterieAffichage().isActive());
    // Leaving the band must stop the timer, or a hint could appear after the mouse has gone.
    QEvent sortie(QEvent::Leave);
    QCoreApplication::sendEvent(t, &sortie);
    EXPECT_FALSE(t->MinuterieAffichage().isActive());
}

} // namespace

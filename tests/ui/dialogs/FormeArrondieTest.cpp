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
    EXPECT_EQ(t->width(), 424 - 8);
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
    EXPECT_EQ(f.Zone(fermer->geometry().center() + t->pos()), ZoneBordure);
    EXPECT_EQ(f.Zone(QPoint(200, 150)), ZoneClient);
    EXPECT_EQ(f.Zone(QPoint(398, 150)), ZoneClient);
    f.SetResizeable(true);
    EXPECT_EQ(f.Zone(QPoint(398, 150)), ZoneDroite);
    EXPECT_EQ(f.Zone(QPoint(395, 295)), ZoneBasDroite);
}

TEST(FormeArrondie, FermetureEtGestionnaires)
{
    TKorCustomFormArrondie f;
    int fermer = 0;
    f.OnBoutonFermerTitreClick = [&](QObject*) { ++fermer; };
    f.show();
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

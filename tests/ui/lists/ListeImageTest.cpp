// A populated list painted offscreen: the six regions, the creation row,
// the selection and the lines, checked by pixel and saved for a look.

#include "HoteListe.h"
#include "tests/support/ImagesEssai.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::tests;

namespace {

QColor Pixel(const QImage& AImage, const TSorvStringList& AListe, int ACol, int ARow, QPoint ADecalage = {2, 2})
{
    const QRect r = AListe.CellRect(ACol, ARow).translated(AListe.ZoneClient().topLeft());
    return AImage.pixelColor(r.topLeft() + ADecalage);
}

} // namespace

TEST(ListeImage, ListePeupleeSixRegions)
{
    TSorvStringList l;
    THoteListe hote(&l, 12);
    hote.AjouterColonne(QStringLiteral("Total"), 60);
    l.SetRowCount(l.RowCount() + 1);
    l.SetFixedRows(2);
    l.SetSorvOptions(Opt(TSorvOption::AvecCreation) | Opt(TSorvOption::AvecMultiSelec));
    l.SetNombreLignes(12);
    l.SetFixedCols(1);
    l.SetRightFixedCols(1);
    l.resize(300, 170);
    l.SelectionnerLigne(2);
    l.SelectionnerLigne(3);
    const QImage img = l.grab().toImage();
    GarderImage(img, QStringLiteral("sorv-liste-peuplee.png"));

    // Fixed corner and title rows: button face; creation row: its colour.
    EXPECT_EQ(Pixel(img, l, 0, 0), CouleurEffective(clBtnFace));
    EXPECT_EQ(Pixel(img, l, 1, 0), CouleurEffective(clBtnFace));
    EXPECT_EQ(Pixel(img, l, 1, 1), CouleurEffective(clCreation));
    // Left fixed column over the data rows, and the right fixed column.
    EXPECT_EQ(Pixel(img, l, 0, 4), CouleurEffective(clBtnFace));
    EXPECT_EQ(Pixel(img, l, 3, 4), CouleurEffective(clBtnFace));
    // Data area: selected rows highlighted (not in the fixed columns), others white.
    EXPECT_EQ(Pixel(img, l, 1, l.RowDeLigne(2)), CouleurEffective(clHighlight));
    EXPECT_EQ(Pixel(img, l, 0, l.RowDeLigne(2)), CouleurEffective(clBtnFace));
    EXPECT_EQ(Pixel(img, l, 1, l.RowDeLigne(4)), CouleurEffective(clWindow));
    // Lines: silver in the data area, black in the fixed regions.
    const QRect d = l.CellRect(1, l.RowDeLigne(4)).translated(l.ZoneClient().topLeft());
    EXPECT_EQ(img.pixelColor(d.right() + 1, d.center().y()), CouleurEffective(clSilver));
    const QRect f = l.CellRect(0, l.RowDeLigne(4)).translated(l.ZoneClient().topLeft());
    EXPECT_EQ(img.pixelColor(f.right() + 1, f.center().y()), CouleurEffective(clNoir));
    // The right fixed column sits against the scrolled area's end.
    EXPECT_EQ(l.CellRect(3, 0).left(), l.AxeColonnes().DebutFixesFin());
    // Without selection, selected rows are never painted selected.
    l.SetSorvOptions(Opt(TSorvOption::AvecCreation) | Opt(TSorvOption::SansSelection));
    EXPECT_EQ(Pixel(l.grab().toImage(), l, 1, l.RowDeLigne(2)), CouleurEffective(clWindow));
    // A silver list draws its data lines in grey.
    l.SetColor(clSilver);
    const QImage gris = l.grab().toImage();
    EXPECT_EQ(gris.pixelColor(d.right() + 1, d.center().y()), CouleurEffective(clGris));
}

TEST(ListeImage, LibelleDeCreationEnCouleursSkin)
{
    TSorvStringList l;
    THoteListe hote(&l, 3);
    l.SetSorvOptions(Opt(TSorvOption::AvecCreation));
    l.SetRowCount(5);
    l.SetFixedRows(2);
    l.SetNombreLignes(3);
    l.resize(300, 120);
    l.SetCouleursSkin(true);
    l.CouleurFondSkin = 0x00E0E0;
    l.LibelleCreationCourt = QStringLiteral("Créer");
    const QImage img = l.grab().toImage();
    GarderImage(img, QStringLiteral("sorv-liste-creation.png"));
    // The label is drawn over the creation row; the rest is the background slot.
    const QRect r = l.CellRect(2, 1).translated(l.ZoneClient().topLeft());
    EXPECT_EQ(img.pixelColor(r.right() - 2, r.bottom() - 1), CouleurEffective(clCreation));
    bool texte = false;
    const QRect c = l.CellRect(0, 1).translated(l.ZoneClient().topLeft());
    for (int x = c.left(); x < c.right(); ++x)
        texte |= img.pixelColor(x, c.center().y()).lightness() < 100;
    EXPECT_TRUE(texte) << "the creation label is written";
    const QRect z = l.ZoneClient();
    EXPECT_EQ(img.pixelColor(z.right() - 1, z.bottom() - 1), VersQColor(0x00E0E0));
}

/*
 * Checks a pair of active and inactive colours, then a small plane geometry library of points and
 * lines. Geometry operations with no answer return false, or leave the point unchanged when
 * dividing by zero, and the tests cover those cases beside the ordinary ones. Results that can be
 * worked out by hand serve as expected values.
 */
#include "ui/colour/CouleurActive.h"
#include "ui/colour/Geometrie2D.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;

TEST(CouleurActive, DefautsEtEtats)
{
    QWidget w;
    TKorCouleurActive c(&w);
    EXPECT_EQ(c.GetCouleur(true), clBlack);
    EXPECT_EQ(c.GetCouleur(false), 0xB3B3B3);
    // The flag selects which of the two colours is written. Changing one must leave the other
    // alone.
    c.SetCouleur(false, 0x123456);
    c.SetCouleurActive(0xFFFFFF);
    EXPECT_EQ(c.CouleurInactive(), 0x123456);
    EXPECT_EQ(c.GetCouleur(true), 0xFFFFFF);
}

TEST(Geometrie2D, Points)
{
    const TPoint2D a(3, 4), b(1, -2);
    EXPECT_TRUE(a.Plus(b).EstEgalA(TPoint2D(4, 2)));
    EXPECT_TRUE(a.Moins(b).EstEgalA(TPoint2D(2, 6)));
    EXPECT_TRUE(a.Multiplie(2).EstEgalA(TPoint2D(6, 8)));
    // 3 * 1 + 4 * -2 = -5.
    EXPECT_DOUBLE_EQ(a.ProduitScalaire(b), -5);
    EXPECT_DOUBLE_EQ(a.Norme(), 5);
    EXPECT_DOUBLE_EQ(TPoint2D::Determinant(a, b), 3 * -2 - 4 * 1);
    // Division by 0 changes nothing.
    EXPECT_TRUE(a.Divise(0).EstEgalA(a));
    TPoint2D c = a;
    c.DiviseEgale(0);
    EXPECT_TRUE(c.EstEgalA(a));
    // No overflow on squaring.
    EXPECT_DOUBLE_EQ(TPoint2D(3e200, 4e200).Norme(), 5e200);
    TPoint2D n;
    EXPECT_TRUE(a.GetVecteurNormal(&n, true));
    // The normal of (3, 4) is (4, -3). With true it is divided by the length 5, giving (0.8,
    // -0.6).
    EXPECT_TRUE(n.EstEgalA(TPoint2D(0.8, -0.6)));
    EXPECT_FALSE(TPoint2D().GetVecteurNormal(&n, false));
    EXPECT_FALSE(a.GetVecteurNormal(nullptr, false));
    TPoint2D r;
    EXPECT_TRUE(TPoint2D(1, 0).GetVecteurRotated(&r, M_PI / 2));
    EXPECT_TRUE(r.EstEgalA(TPoint2D(0, 1)));
    TPoint2D nul;
    EXPECT_FALSE(nul.Normalise());
}

TEST(Geometrie2D, Droites)
{
    // Through (0, 1) and (2, 5): y = 2x + 1.
    const TDroite2D d(TPoint2D(0, 1), TPoint2D(2, 5), false);
    // With false the two arguments are points on the line. With true, as used below, the first is
    // a direction and the second a point.
    double y = 0, x = 0, o = 0;
    EXPECT_TRUE(d.CalcYFromX(3, y));
    EXPECT_DOUBLE_EQ(y, 7);
    EXPECT_TRUE(d.CalcXFromY(3, x));
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_TRUE(d.GetOrd0(o));
    EXPECT_DOUBLE_EQ(o, 1);
    EXPECT_TRUE(d.IsPointBelongTo(TPoint2D(-1, -1)));
    // Vertical: no y from x.
    const TDroite2D v(TPoint2D(0, 1), TPoint2D(4, 0), true);
    EXPECT_FALSE(v.CalcYFromX(4, y));
    // A vertical line does not cross the y axis at one point, so the value returned is its x, here
    // 4.
    EXPECT_TRUE(v.GetOrd0(o));
    EXPECT_DOUBLE_EQ(o, 4);
    double a, b, c;
    EXPECT_FALSE(TDroite2D().GetEquationForme(a, b, c));
    // On failure the coefficient is set to 0, not left uninitialised.
    EXPECT_EQ(a, 0);
    TPoint2D p;
    EXPECT_TRUE(d.GetPointIntersection(v, p));
    // At x = 4 the line gives y = 2 * 4 + 1 = 9.
    EXPECT_TRUE(p.EstEgalA(TPoint2D(4, 9)));
    // Opposite directions are not parallel, and still have no intersection.
    const TDroite2D oppose(TPoint2D(-1, -2), TPoint2D(0, 0), true);
    const TDroite2D meme(TPoint2D(2, 4), TPoint2D(0, 0), true);
    EXPECT_FALSE(d.EstParallele(oppose));
    EXPECT_TRUE(d.EstParallele(meme));
    // Test the return value before using p, since EstParallele alone does not predict this
    // failure.
    EXPECT_FALSE(d.GetPointIntersection(oppose, p));
    // Distance of (0, 0) to y = 1: 1, foot at (0, 1).
    const TDroite2D h(TPoint2D(1, 0), TPoint2D(0, 1), true);
    double dist = 0;
    TPoint2D pied;
    EXPECT_TRUE(h.DistancePoint(TPoint2D(0, 0), dist, &pied));
    EXPECT_DOUBLE_EQ(dist, 1);
    EXPECT_TRUE(pied.EstEgalA(TPoint2D(0, 1)));
}

/*
 * Computes with points, vectors and lines of the plane in doubles. A line is stored as a direction
 * and a point, and most queries first turn it into the form a x + b y + c = 0 through
 * GetEquationForme, which refuses a null direction. Intersections solve two such equations, and
 * the distance to a point is found by intersecting with a perpendicular. Queries that have no
 * answer return false, so callers test the result before they read the output.
 */
#include "ui/colour/Geometrie2D.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
constexpr double Epsilon = 1e-9;
}

TPoint2D TPoint2D::Divise(double k) const
{
    if (k == 0.0)
        return *this;
    return {X() / k, Y() / k};
}

bool TPoint2D::EstEgalA(const TPoint2D& P) const
{
    return std::fabs(X() - P.X()) <= Epsilon && std::fabs(Y() - P.Y()) <= Epsilon;
}

bool TPoint2D::GetVecteurNormal(TPoint2D* N, bool ANorme) const
{
    if (!N || EstVecteurNul())
        return false;
    *N = TPoint2D(Y(), -X());
    if (ANorme)
        N->Normalise();
    return true;
}

bool TPoint2D::GetVecteurRotated(TPoint2D* R, double AAngle) const
{
    if (!R || EstVecteurNul())
        return false;
    const double c = std::cos(AAngle), s = std::sin(AAngle);
    *R = TPoint2D(X() * c - Y() * s, X() * s + Y() * c);
    return true;
}

double TPoint2D::Norme() const
{
    // Larger magnitude times sqrt(1 + ratio^2): no overflow on squaring.
    const double a = std::fabs(X()), b = std::fabs(Y());
    const double grand = std::max(a, b), petit = std::min(a, b);
    if (grand == 0.0)
        return 0.0;
    const double r = petit / grand;
    return grand * std::sqrt(1.0 + r * r);
}

bool TPoint2D::Normalise()
{
    const double n = Norme();
    // A length up to 1e-9 counts as zero here, while EstVecteurNul asks for exact zeros. Such a
    // vector keeps its coordinates and the result is false.
    if (std::fabs(n) <= Epsilon)
        return false;
    DiviseEgale(n);
    return true;
}

TDroite2D::TDroite2D(const TPoint2D& AVecteur, const TPoint2D& APoint, bool AEstVecteur)
{
    if (AEstVecteur)
        ConstructFromVecteurAndPoint(AVecteur, APoint);
    else
        ConstructFrom2Point(AVecteur, APoint);
}

void TDroite2D::ConstructFrom2Point(const TPoint2D& A, const TPoint2D& B)
{
    // The direction runs from A to B, so swapping the points reverses it, which EstParallele
    // notices. Two equal points give a null direction.
    FVecteur = B.Moins(A);
    FPoint = A;
}

void TDroite2D::ConstructFromVecteurAndPoint(const TPoint2D& V, const TPoint2D& P)
{
    FVecteur = V;
    FPoint = P;
}

bool TDroite2D::GetEquationForme(double& AA, double& AB, double& AC) const
{
    if (FVecteur.EstVecteurNul()) {
        AA = AB = AC = 0.0;
        return false;
    }
    // Direction (1, 2) through (0, 1) gives AA = 2, AB = -1, AC = 1, that is 2x - y + 1 = 0.
    AA = FVecteur.Y();
    AB = -FVecteur.X();
    AC = FVecteur.X() * FPoint.Y() - FVecteur.Y() * FPoint.X();
    return true;
}

bool TDroite2D::CalcYFromX(double AX, double& AY) const
{
    double a, b, c;
    // b is 0 for a vertical line, where one X has no single Y; the test also keeps the division
    // below defined.
    if (!GetEquationForme(a, b, c) || b == 0.0)
        return false;
    AY = -(a * AX + c) / b;
    return true;
}

bool TDroite2D::CalcXFromY(double AY, double& AX) const
{
    double a, b, c;
    if (!GetEquationForme(a, b, c) || a == 0.0)
        return false;
    AX = -(b * AY + c) / a;
    return true;
}

bool TDroite2D::GetOrd0(double& AOrd0) const
{
    if (FVecteur.EstVecteurNul())
        return false;
    // A vertical line has no ordinate at the origin, so its X position is given instead. Both
    // cases return true, and only the direction tells them apart.
    if (FVecteur.X() != 0.0)
        AOrd0 = FPoint.Y() - (FVecteur.Y() / FVecteur.X()) * FPoint.X();
    else
        AOrd0 = FPoint.X();
    return true;
}

bool TDroite2D::EstParallele(const TDroite2D& ADroite) const
{
    TPoint2D a = FVecteur, b = ADroite.FVecteur;
    if (a.EstVecteurNul() || b.EstVecteurNul())
        return false;
    // The copies are brought to unit length so that only orientation counts: (2, 0) and (5, 0)
    // both become (1, 0), while (-5, 0) becomes (-1, 0) and differs.
    a.Normalise();
    b.Normalise();
    return a.EstEgalA(b);
}

bool TDroite2D::GetPointIntersection(const TDroite2D& ADroite, TPoint2D& APt) const
{
    double a1, b1, c1, a2, b2, c2;
    if (!GetEquationForme(a1, b1, c1) || !ADroite.GetEquationForme(a2, b2, c2))
        return false;
    if (EstParallele(ADroite))
        return false;
    // Determinant of the two equations, solved by Cramer's rule. Lines of opposite direction pass
    // the EstParallele test above, so the zero test on d is what stops them before the division.
    const double d = a1 * b2 - a2 * b1;
    if (d == 0.0)
        return false;
    APt = TPoint2D((b1 * c2 - c1 * b2) / d, (a2 * c1 - a1 * c2) / d);
    return true;
}

bool TDroite2D::IsPointBelongTo(const TPoint2D& P) const
{
    double a, b, c;
    GetEquationForme(a, b, c);
    return std::fabs(a * P.X() + b * P.Y() + c) <= Epsilon;
}

bool TDroite2D::DistancePoint(const TPoint2D& P, double& ADistance, TPoint2D* APtOnDroite) const
{
    TPoint2D n;
    if (!FVecteur.GetVecteurNormal(&n, true))
        return false;
    // The normal serves as the direction of a perpendicular through P, and where it crosses the
    // line is the foot. For the X axis and P = (3, 4) the foot is (3, 0) and the distance 4.
    const TDroite2D perpendiculaire(n, P, true);
    TPoint2D pied;
    if (!GetPointIntersection(perpendiculaire, pied))
        return false;
    ADistance = pied.Moins(P).Norme();
    if (APtOnDroite)
        *APtOnDroite = pied;
    return true;
}

} // namespace sorv

#pragma once
// Points, vectors and lines of the plane, from which the piecewise-linear
// curves of the recolouring engine are built.

#include <array>

namespace sorv {

class TPoint2D {
public:
    TPoint2D() = default;
    TPoint2D(double AX, double AY) : FCoord{AX, AY} {}

    void Assign(const TPoint2D& APoint) { FCoord = APoint.FCoord; }
    // Position 0 is X, 1 is Y.
    double Coord(int APos) const { return FCoord[APos & 1]; }
    void SetCoord(int APos, double AValeur) { FCoord[APos & 1] = AValeur; }
    double X() const { return FCoord[0]; }
    double Y() const { return FCoord[1]; }

    TPoint2D Plus(const TPoint2D& P) const { return {X() + P.X(), Y() + P.Y()}; }
    TPoint2D Moins(const TPoint2D& P) const { return {X() - P.X(), Y() - P.Y()}; }
    void PlusEgale(const TPoint2D& P) { *this = Plus(P); }
    void MoinsEgale(const TPoint2D& P) { *this = Moins(P); }
    TPoint2D Multiplie(double k) const { return {X() * k, Y() * k}; }
    void MultiplieEgale(double k) { *this = Multiplie(k); }
    // Division by 0 leaves the coordinates as they are.
    TPoint2D Divise(double k) const;
    void DiviseEgale(double k) { *this = Divise(k); }
    double ProduitScalaire(const TPoint2D& P) const { return X() * P.X() + Y() * P.Y(); }
    // Both coordinates within 1e-9.
    bool EstEgalA(const TPoint2D& P) const;
    void SetNull() { FCoord = {0.0, 0.0}; }
    bool EstVecteurNul() const { return X() == 0.0 && Y() == 0.0; }

    // N = (y, -x), normalised on request; False for a null vector or no N.
    bool GetVecteurNormal(TPoint2D* N, bool ANorme) const;
    // Rotated by AAngle radians; False for a null vector or no R.
    bool GetVecteurRotated(TPoint2D* R, double AAngle) const;
    double Norme() const;
    bool Normalise();

    static double Determinant(double x1, double y1, double x2, double y2) { return x1 * y2 - y1 * x2; }
    static double Determinant(const TPoint2D& V1, const TPoint2D& V2)
    {
        return Determinant(V1.X(), V1.Y(), V2.X(), V2.Y());
    }

private:
    std::array<double, 2> FCoord{0.0, 0.0};
};

// A line given by a direction and a point on it.
class TDroite2D {
public:
    TDroite2D() = default;
    // AEstVecteur False: the line through the two points; True: direction
    // AVecteur through APoint.
    TDroite2D(const TPoint2D& AVecteur, const TPoint2D& APoint, bool AEstVecteur);

    void Assign(const TDroite2D& ADroite) { *this = ADroite; }
    void ConstructFrom2Point(const TPoint2D& A, const TPoint2D& B);
    void ConstructFromVecteurAndPoint(const TPoint2D& V, const TPoint2D& P);
    void SetVecteur(const TPoint2D* V) { if (V) FVecteur = *V; }
    void SetPoint(const TPoint2D* P) { if (P) FPoint = *P; }
    const TPoint2D& Vecteur() const { return FVecteur; }
    const TPoint2D& Point() const { return FPoint; }

    // AA x + AB y + AC = 0; a null direction gives 0, 0, 0 and False.
    bool GetEquationForme(double& AA, double& AB, double& AC) const;
    bool CalcYFromX(double AX, double& AY) const;
    bool CalcXFromY(double AY, double& AX) const;
    bool GetOrd0(double& AOrd0) const;
    // Same orientation only: opposite directions are not parallel.
    bool EstParallele(const TDroite2D& ADroite) const;
    bool GetPointIntersection(const TDroite2D& ADroite, TPoint2D& APt) const;
    bool GetVecteurNormal(TPoint2D* N, bool ANorme) const { return FVecteur.GetVecteurNormal(N, ANorme); }
    bool IsPointBelongTo(const TPoint2D& P) const;
    bool DistancePoint(const TPoint2D& P, double& ADistance, TPoint2D* APtOnDroite) const;

private:
    TPoint2D FVecteur;
    TPoint2D FPoint;
};

} // namespace sorv

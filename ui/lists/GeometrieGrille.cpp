/*
 * Places the cells of one grid axis in three bands: fixed start cells, scrolled cells from Premier
 * on, then the end cells that fit. Positions are in pixels from the start of the client area, and
 * each call recomputes them from the struct's fields. FrontiereFixe and the end-cell count give
 * the band limits, from which Position and CelluleEn derive coordinates and hits. The free
 * functions turn a first scrolled cell into a scroll-bar value and back, and tell where a line can
 * be grabbed.
 */
#include "ui/lists/GeometrieGrille.h"

#include <algorithm>
#include <cmath>

namespace sorv {

int TAxeGrille::FrontiereFixe() const
{
    int s = 0;
    for (int i = 0; i < std::min(Fixes, Nombre()); ++i)
        s += Taille(i) + Ligne;
    return s;
}

int TAxeGrille::FixesFinAffiches() const
{
    int n = 0, total = FrontiereFixe();
    // Counts from the last cell backwards, so a lack of room drops the innermost end cells first.
    // Stopping at Fixes keeps a cell from being placed in both fixed bands.
    for (int i = Nombre() - 1; i >= Nombre() - FixesFin && i >= Fixes; --i) {
        if (total + Taille(i) + Ligne > Etendue)
            break;
        total += Taille(i) + Ligne;
        ++n;
    }
    return n;
}

int TAxeGrille::LargeurFixesFin() const
{
    int s = 0;
    const int n = FixesFinAffiches();
    for (int i = Nombre() - n; i < Nombre(); ++i)
        s += Taille(i) + Ligne;
    return s;
}

int TAxeGrille::LimiteDefilement() const
{
    return Etendue - LargeurFixesFin();
}

int TAxeGrille::DernierVisible() const
{
    // With LimiteAvecLigne, a limit of 100 and a line of 1, a cell whose line ends at 101 still
    // counts as fully visible.
    const int limite = LimiteDefilement() + (LimiteAvecLigne ? Ligne : 0);
    int pos = FrontiereFixe() - Decalage;
    int dernier = Premier - 1;
    for (int i = Premier; i < Nombre() - FixesFin; ++i) {
        pos += Taille(i) + Ligne;
        if (pos > limite)
            break;
        dernier = i;
    }
    return dernier;
}

int TAxeGrille::DernierPartiel() const
{
    const int limite = LimiteDefilement();
    int pos = FrontiereFixe() - Decalage;
    int dernier = Premier - 1;
    for (int i = Premier; i < Nombre() - FixesFin && pos < limite; ++i) {
        pos += Taille(i) + Ligne;
        dernier = i;
    }
    return dernier;
}

int TAxeGrille::DebutFixesFin() const
{
    int pos = FrontiereFixe() - Decalage;
    for (int i = Premier; i <= DernierPartiel(); ++i)
        pos += Taille(i) + Ligne;
    // The end cells follow the last scrolled cell when there is spare room, and stop at the limit
    // when that cell runs past it.
    return std::min(std::max(pos, FrontiereFixe()), LimiteDefilement());
}

bool TAxeGrille::Position(int AIndex, int& ADebut, int& ATaille) const
{
    if (AIndex < 0 || AIndex >= Nombre())
        return false;
    ATaille = Taille(AIndex);
    if (AIndex < Fixes) {
        ADebut = 0;
        for (int i = 0; i < AIndex; ++i)
            ADebut += Taille(i) + Ligne;
        return true;
    }
    const int nFin = FixesFinAffiches();
    if (AIndex >= Nombre() - FixesFin) {
        // An end cell left out for lack of room has no position, so it is reported as not shown.
        if (AIndex < Nombre() - nFin)
            return false;
        ADebut = DebutFixesFin();
        for (int i = Nombre() - nFin; i < AIndex; ++i)
            ADebut += Taille(i) + Ligne;
        return true;
    }
    if (AIndex < Premier || AIndex > DernierPartiel())
        return false;
    ADebut = FrontiereFixe() - Decalage;
    for (int i = Premier; i < AIndex; ++i)
        ADebut += Taille(i) + Ligne;
    return true;
}

int TAxeGrille::CelluleEn(int APos) const
{
    if (APos < 0)
        return -1;
    int pos = 0;
    for (int i = 0; i < std::min(Fixes, Nombre()); ++i) {
        if (APos < pos + Taille(i) + Ligne)
            return i;
        pos += Taille(i) + Ligne;
    }
    const int limite = LimiteDefilement();
    // Scrolled cells only answer before the limit; past it, the end cells cover the hidden part of
    // a partly visible one.
    if (APos < limite) {
        pos = FrontiereFixe() - Decalage;
        for (int i = Premier; i <= DernierPartiel(); ++i) {
            if (APos < pos + Taille(i) + Ligne)
                return APos >= FrontiereFixe() ? i : -1;
            pos += Taille(i) + Ligne;
        }
    }
    const int nFin = FixesFinAffiches();
    pos = DebutFixesFin();
    for (int i = Nombre() - nFin; i < Nombre(); ++i) {
        if (APos >= pos && APos < pos + Taille(i) + Ligne)
            return i;
        pos += Taille(i) + Ligne;
    }
    return -1;
}

int TAxeGrille::PremierMaximum() const
{
    const int place = LimiteDefilement() - FrontiereFixe() + (LimiteAvecLigne ? Ligne : 0);
    int total = 0;
    int premier = Nombre() - FixesFin;
    for (int i = Nombre() - FixesFin - 1; i >= Fixes; --i) {
        // With 100 pixels and cells of 30 plus a line of 1, the totals run 31, 62, 93, 124: the
        // third cell from the end becomes the largest first cell.
        if (total + Taille(i) + Ligne > place)
            break;
        total += Taille(i) + Ligne;
        premier = i;
    }
    // With nothing scrolled, or everything fitting, the first scrolled cell.
    return std::max(Fixes, std::min(premier, std::max(Fixes, Nombre() - FixesFin - 1)));
}

int TAxeGrille::FinGrille() const
{
    int d = 0, t = 0;
    int fin = FrontiereFixe();
    if (FixesFinAffiches() > 0) {
        Position(Nombre() - 1, d, t);
        return d + t + Ligne;
    }
    if (DernierPartiel() >= Premier) {
        Position(DernierPartiel(), d, t);
        fin = d + t + Ligne;
    }
    return fin;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * b;
    int64_t q = p / c;
    const int64_t reste = p % c;
    // Halves round away from zero: 7 * 1 / 2 gives 3 with remainder 1, so 4, and -7 gives -4.
    if (2 * std::llabs(reste) >= std::llabs(int64_t(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

int PositionBarre(int APremier, int AFixes, int APremierMax)
{
    if (APremierMax <= AFixes)
        return 0;
    // With 1 fixed cell and a maximum of 21, first cell 11 gives 10 * 32767 / 20, rounded to
    // 16384; PremierDepuisBarre turns that back into 11.
    return std::clamp(MulDiv(APremier - AFixes, 32767, APremierMax - AFixes), -32767, 32767);
}

int PremierDepuisBarre(int APosition, int AFixes, int APremierMax)
{
    if (APremierMax <= AFixes)
        return AFixes;
    return std::clamp(MulDiv(APosition, APremierMax - AFixes, 32767) + AFixes, AFixes, APremierMax);
}

bool DansZoneRetaille(int APos, int AFinCellule, int ALigne)
{
    // AFinCellule: the first pixel of the line after the cell.
    if (ALigne <= 6) {
        // A line of 1 starts the zone 3 pixels before it, so it covers AFinCellule - 3 to
        // AFinCellule + 3.
        const int debut = AFinCellule - (7 - ALigne) / 2;
        return APos >= debut && APos < debut + 7;
    }
    return APos >= AFinCellule && APos < AFinCellule + ALigne;
}

} // namespace sorv

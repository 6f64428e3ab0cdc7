#pragma once
// Grid geometry as plain computations: one axis (columns or rows) at a time
// from the sizes, fixed counts, line width, first scrolled cell and client
// extent; cell positions, hit tests, the scrolled range and the scroll-bar
// scaling onto 0..32767.

#include <QList>
#include <QRect>

#include <cstdint>

namespace sorv {

struct TAxeGrille {
    QList<int> Tailles;        // size of each cell, by grid index; empty: all
    int NombreCellules = 0;    //   NombreCellules cells of TailleDefaut
    int TailleDefaut = 0;
    int Fixes = 0;             // fixed cells at the start
    int FixesFin = 0;          // fixed cells at the end (right fixed columns)
    int Ligne = 0;             // line width after each cell
    int Premier = 0;           // first scrolled cell shown
    int Etendue = 0;           // client extent
    int Decalage = 0;          // pixel offset of the scrolled cells
    bool LimiteAvecLigne = false; // rows: the last visible cell may overrun by one line

    int Nombre() const { return Tailles.isEmpty() ? NombreCellules : int(Tailles.size()); }
    int Taille(int i) const { return Tailles.isEmpty() ? TailleDefaut : Tailles.at(i); }

    // Sum of size + line of the fixed cells.
    int FrontiereFixe() const;
    // Fixed cells at the end that still leave room, and their total extent.
    int FixesFinAffiches() const;
    int LargeurFixesFin() const;
    // End of the scrolled area.
    int LimiteDefilement() const;
    // The last scrolled cell fully visible (Premier - 1 when none).
    int DernierVisible() const;
    // The last scrolled cell at least partly visible.
    int DernierPartiel() const;
    // Number of fully visible scrolled cells.
    int NombreVisibles() const { return DernierVisible() - Premier + 1; }
    // Where the fixed end cells start.
    int DebutFixesFin() const;
    // Start and size of a cell; false when it is not shown.
    bool Position(int AIndex, int& ADebut, int& ATaille) const;
    // The cell under a coordinate; -1 outside.
    int CelluleEn(int APos) const;
    // The largest first scrolled cell that still fills the scrolled area.
    int PremierMaximum() const;
    // End of the last drawn cell (line included).
    int FinGrille() const;
};

// Windows MulDiv: a * b / c rounded to the nearest, -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// Scroll-bar position of a first scrolled cell, on 0..32767.
int PositionBarre(int APremier, int AFixes, int APremierMax);
// The first scrolled cell of a thumb position.
int PremierDepuisBarre(int APosition, int AFixes, int APremierMax);

// The sizing zone at a line: 7 pixels wide (from (7 - line) / 2 before the
// line) for lines up to 6 pixels, else the line itself.
bool DansZoneRetaille(int APos, int AFinCellule, int ALigne);

} // namespace sorv

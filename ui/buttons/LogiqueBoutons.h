#pragma once
// The arithmetic of the buttons and boxes, apart from their widgets: glyph
// choice, charter widths, packing a row of buttons, the state images of the
// flat button, the check-box cycle and the automatic sizes.

#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace sorv {

enum class TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum class TGroupeAlignement : uint8_t { gaGauche, gaDroite };

// The image of the glyph strip (from 1) for the button's state.
int ChoixGlypheBouton(bool AEnfonceSurvole, bool ASurvole, bool AActif, int ANombreGlyphes);

// Caption width + 30 (+ 60 from 26 characters), at least 75.
int LargeurBoutonCharte(int ALargeurTexte, int ANombreCaracteres);

struct TPlaceBouton {
    int Left = 0;
    int Width = 0;
};
// Packs a row (sorted by left edge, ties kept in order) around the button
// at AIndice: towards the right, the buttons left of it close up on their
// right neighbour; towards the left, those right of it on their left one.
void EmballerRangee(std::vector<TPlaceBouton>& ARangee, int AIndice, TGroupeAlignement AAlignement);

// The cell (from 0) of the six-state strip of the flat image button.
int ImageEtatFlat(bool ADesactive, bool ABas, bool ASurvole, bool AEnfonce);

// The state a user click leads to.
TCheckBoxState EtatSuivantCheckBox(TCheckBoxState AEtat, bool AAllowGrayed);

// A check box's automatic size from its text height and width (without
// word wrap): a bare box is 13 pixels wide.
QSize TailleAutoCheckBox(int AHauteurTexte, int ALargeurTexte, bool ACaptionVide, int ALargeurBoite,
                         int AHauteurBoite);
// A radio button's: the circle and 12 pixels around it.
QSize TailleAutoRadio(int AHauteurTexte, int ALargeurTexte, int ADiametre);

// The box's top, for a text height of "W".
inline int HautBoiteCheckBox(int AHauteurTexte, int AHauteurBoite) { return (AHauteurTexte + 6 - AHauteurBoite) / 2; }

// The focus outline of a check box (right and bottom excluded).
QRect RectFocusCheckBox(int AWidth, int AHeight, int AHauteurTexte, int ALargeurTexte, bool ACaptionVide,
                        int ALargeurBoite, int AHauteurBoite, bool ADroiteAGauche);

} // namespace sorv

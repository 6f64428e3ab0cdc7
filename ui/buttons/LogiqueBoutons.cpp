/*
 * Holds the arithmetic of the buttons apart from any widget: which picture to show, which state
 * comes next, and what size or place to take. The results depend on the arguments alone, and only
 * the row packing changes its input.
 */
#include "ui/buttons/LogiqueBoutons.h"

#include <algorithm>

namespace sorv {

// Pictures are numbered from 1. A state whose picture is absent falls through to the next test:
// hovering with n = 3 gives 1.
int ChoixGlypheBouton(bool AEnfonceSurvole, bool ASurvole, bool AActif, int n)
{
    if (AEnfonceSurvole && n >= 3)
        return 3;
    if (ASurvole && n >= 4)
        return 4;
    if (!AActif && n >= 2)
        return 2;
    return 1;
}

int LargeurBoutonCharte(int ALargeurTexte, int ANombreCaracteres)
{
    // A text 100 wide gives 130 with 20 characters and 160 with 30.
    return std::max(75, ALargeurTexte + (ANombreCaracteres < 26 ? 30 : 60));
}

void EmballerRangee(std::vector<TPlaceBouton>& R, int i, TGroupeAlignement AAlignement)
{
    const int n = int(R.size());
    if (i < 0 || i >= n)
        return;
    if (AAlignement == TGroupeAlignement::gaDroite) {
        // The last button is the anchor; going leftwards, each one reads a right neighbour already
        // placed.
        for (int k = n - 2; k >= 0; --k)
            if (k == i || R[size_t(k)].Left <= R[size_t(i)].Left)
                R[size_t(k)].Left = R[size_t(k + 1)].Left - R[size_t(k)].Width;
    } else {
        // The first button is the anchor. With widths 80, 50, 50 at 0, 50, 100 and i = 0, the
        // others move to 80 and 130.
        for (int k = 1; k < n; ++k)
            if (k == i || R[size_t(k)].Left >= R[size_t(i)].Left)
                R[size_t(k)].Left = R[size_t(k - 1)].Left + R[size_t(k - 1)].Width;
    }
}

int ImageEtatFlat(bool ADesactive, bool ABas, bool ASurvole, bool AEnfonce)
{
    if (ADesactive)
        return 1;
    if (ABas)
        return ASurvole ? 5 : 3;
    if (AEnfonce)
        return 2;
    return ASurvole ? 4 : 0;
}

TCheckBoxState EtatSuivantCheckBox(TCheckBoxState AEtat, bool AAllowGrayed)
{
    switch (AEtat) {
    case TCheckBoxState::cbUnchecked:
        return AAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
    case TCheckBoxState::cbChecked:
        return TCheckBoxState::cbUnchecked;
    // A grayed box can leave that state even when AAllowGrayed is false.
    case TCheckBoxState::cbGrayed:
        return TCheckBoxState::cbChecked;
    }
    return TCheckBoxState::cbUnchecked;
}

QSize TailleAutoCheckBox(int h, int w, bool ACaptionVide, int bw, int bh)
{
    return QSize(w + bw + 14 - (ACaptionVide ? 12 : 0), std::max(bh, h + 2) + 4);
}

QSize TailleAutoRadio(int h, int w, int d)
{
    return QSize(w + d + 12, std::max(d, h + 2) + 4);
}

QRect RectFocusCheckBox(int W, int H, int th, int tw, bool vide, int bw, int bh, bool rtl)
{
    // These two repeat TailleAutoCheckBox and must change with it. Text of 60 by 14 with a box of
    // 11 gives 85 by 20, and in a control of that size the corners are (0, 2) and (79, 17), both
    // included.
    const int n = std::max(bh, th + 2) + 4;
    const int m = tw + bw + 14 - (vide ? 12 : 0);
    int top, bottom;
    if (H < n) {
        top = 1;
        bottom = H - 1;
    } else {
        top = (H - n) / 2 + 2;
        bottom = (H + n) / 2 - 2;
    }
    const int large = std::min(W, m);
    if (rtl)
        return QRect(QPoint(W - large + 5, top), QPoint(W - 1, bottom - 1));
    return QRect(QPoint(0, top), QPoint(large - 5 + (vide ? 6 : 0) - 1, bottom - 1));
}

} // namespace sorv

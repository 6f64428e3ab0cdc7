#pragma once
// The colours of a skinned pop-up menu that the skin manager fills.

#include "ui/colour/UtilitairesCouleur.h"
#include "ui/skin/JeuxCouleurs.h"

namespace sorv {

struct TKorCouleursMenu {
    bool Degrade = false;
    TColor Color = clWhite;
    TColor EndGradientColor = clWhite;
    int32_t BarWidth = 0;
    TColor BarColor = clWhite;
    TColor SelectedColor = 0x800000;
    TColor SelectedBorderColor = 0x800000;
    TColor SeparatorColor = 0x808080;
    TColor BorderColor = 0x808080;
    bool BordureFenetre = false;
};

// A pop-up menu in a colour set's light colours, as the lock's delay menu
// wears them: background the lightest colour, picture bar and selection
// the middle one, no gradient, a frame in the dark one.
inline TKorCouleursMenu CouleursMenuJeu(const TJeuxCouleurs& AJeu)
{
    TKorCouleursMenu c;
    c.Color = AJeu.CouleurLight;
    c.BarColor = AJeu.CouleurMoyen1;
    c.SelectedColor = AJeu.CouleurMoyen1;
    c.SelectedBorderColor = AJeu.CouleurMoyen1;
    c.EndGradientColor = AJeu.CouleurMoyen2;
    // Framed in the set's dark colour, like the skinned windows.
    c.BorderColor = AJeu.CouleurFoncee;
    c.BordureFenetre = true;
    return c;
}

} // namespace sorv

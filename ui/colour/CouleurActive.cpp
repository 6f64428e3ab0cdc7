/*
 * Stores one colour of the pair and repaints the control while it exists.
 */
#include "ui/colour/CouleurActive.h"

namespace sorv {

void TKorCouleurActive::SetCouleur(bool AActive, TColor AColor)
{
    (AActive ? FCouleurActive : FCouleurInactive) = AColor;
    if (FParent)
        FParent->update();
}

} // namespace sorv

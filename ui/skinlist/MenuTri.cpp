// The sort menu, a skinned pop-up menu.

#include "ui/menus/KorPopupMenu.h"

namespace sorv {

QMenu* CreerMenuTri(QWidget* AOwner, const TJeuxCouleurs& AJeu)
{
    auto* menu = new TKorSkinPopupMenu(AOwner);
    menu->AppliquerJeu(AJeu);
    return menu;
}

void AppliquerJeuMenuTri(QMenu* AMenu, const TJeuxCouleurs& AJeu)
{
    // The cast gives null for a null menu and for one of another class, so both are passed over
    // silently; OuvrirMenuSkin below works the same way.
    if (auto* m = dynamic_cast<TKorSkinPopupMenu*>(AMenu))
        m->AppliquerJeu(AJeu);
}

void OuvrirMenuSkin(QMenu* AMenu, QPoint AEcran)
{
    if (auto* m = dynamic_cast<TKorSkinPopupMenu*>(AMenu))
        m->Popup(AEcran.x(), AEcran.y());
}

} // namespace sorv

#include "ui/draw/Placement.h"

#include <QScreen>

namespace sorv {

bool IconeBouclierUAC(TBitmap&)
{
    return false;
}

void PlacerApresLibelle(QWidget* AControle, const QWidget* ALibelle, int AOffset)
{
    if (!AControle)
        return;
    const int x = AOffset + (ALibelle ? ALibelle->x() + ALibelle->width() : 0);
    AControle->move(x, AControle->y());
}

void PlacerAGaucheDe(QWidget* AControle, const QWidget* AVoisin, int AEcart)
{
    if (!AControle)
        return;
    int bord;
    if (AVoisin)
        bord = AVoisin->x();
    else if (const QWidget* p = AControle->parentWidget())
        bord = p->width();
    else if (const QScreen* s = AControle->screen())
        bord = s->availableGeometry().x() + s->availableGeometry().width();
    else
        bord = 0;
    AControle->move(bord - AControle->width() - AEcart, AControle->y());
}

} // namespace sorv

/*
 * Positions controls beside a neighbour and centres windows on a host. The two Placer functions
 * change x alone and use the sizes at the time of the call, so widths must be settled first.
 * CentrerFenetre chooses host and screen, and PositionCentree does the arithmetic.
 */
#include "ui/draw/Placement.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>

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

QPoint PositionCentree(QSize ATaille, const QRect& AHote, const QRect& AEcran)
{
    // QRect::center() rounds down, hence the added pixel: a width of 40 on a host 0 to 99 gives 49
    // - 20 + 1 = 30.
    QPoint p = AHote.center() - QPoint(ATaille.width() / 2, ATaille.height() / 2) + QPoint(1, 1);
    p.setX(std::max(AEcran.left(), std::min(p.x(), AEcran.right() + 1 - ATaille.width())));
    p.setY(std::max(AEcran.top(), std::min(p.y(), AEcran.bottom() + 1 - ATaille.height())));
    return p;
}

void CentrerFenetre(QWidget* AFenetre, bool AActive, QWidget* AHote)
{
    if (!AFenetre || !AFenetre->isWindow())
        return;
    // A host must be another window that is visible; each later candidate is tried only when the
    // one before fails this test.
    const auto valable = [AFenetre](QWidget* w) { return w && w != AFenetre && w->isVisible(); };
    QWidget* hote = AFenetre->parentWidget() ? AFenetre->parentWidget()->window() : nullptr;
    if (!valable(hote) && AActive)
        hote = QApplication::activeWindow();
    if (!valable(hote) && AHote)
        hote = AHote->window();
    if (!valable(hote))
        hote = nullptr;
    QScreen* s = hote ? hote->screen() : AFenetre->screen();
    if (!s)
        return;
    const QRect ecran = s->availableGeometry();
    // The frame the window manager adds, once known.
    const QRect cadre = AFenetre->frameGeometry();
    // The larger of frame and window size, so the result holds even if the frame is not known yet.
    const QSize taille = cadre.size().expandedTo(AFenetre->size());
    AFenetre->move(PositionCentree(taille, hote ? hote->frameGeometry() : ecran, ecran));
}

} // namespace sorv

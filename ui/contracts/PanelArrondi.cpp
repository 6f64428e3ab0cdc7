/*
 * Paints a panel cut to rounded corners and, in its derived class, can fit the panel to its
 * visible children. TKorCustomPanelArrondi leaves shape, border and inheritance to FArrondi and
 * keeps the region that the delegate fills, which resizing and painting share. TKorPanelArrondi
 * watches its children through an event filter and recomputes its size when they change; that
 * resize in turn reshapes the mask.
 */
#include "ui/contracts/PanelArrondi.h"

#include "ui/skin/KorbsSkinData.h"

#include <QChildEvent>
#include <QPaintEvent>

namespace sorv {

TKorCustomPanelArrondi::TKorCustomPanelArrondi(QWidget* AOwner) : QWidget(AOwner), FArrondi(this)
{
    setFont(QFont(NomPoliceArial, 8));
    IArrondissable& a = FArrondi;
    a.SetRayonCourbure(8);
    a.SetCoinsArrondis({TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit,
                        TCoinsArrondisKind::akBasDroit});
    // These flags come after the values, so that the radius and corners of a rounded ancestor, if
    // there is one, replace the ones set above.
    a.SetParentRayonCourbure(true);
    a.SetParentCoinsArrondis(true);
    a.SetBordure(false);
    a.SetLargeurBordure(1);
    a.GetCouleurBordure().SetCouleurActive(CouleurInactiveParDefaut);
    a.GetCouleurBordure().SetCouleurInactive(CouleurInactiveParDefaut);
    a.SetMAJRegion(true);
}

void TKorCustomPanelArrondi::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FColor.isValid() ? FColor : palette().color(backgroundRole()));
    // Comes after the fill, which would otherwise cover the border. It also reshapes the panel if
    // a setter marked the region stale since the last resize.
    FArrondi.AppliquerArrondis(true, &p, FRegion, rect(), true);
}

void TKorCustomPanelArrondi::resizeEvent(QResizeEvent* AEvent)
{
    // Needed before AppliquerArrondis, which rebuilds the region and mask only when this mark is
    // set.
    FArrondi.SetMAJRegion(true);
    QWidget::resizeEvent(AEvent);
    // Shaped now rather than during the next paint: a mask set while
    // painting only clips the paint after it.
    FArrondi.AppliquerArrondis(true, nullptr, FRegion, rect(), false);
}

TKorPanelArrondi::TKorPanelArrondi(QWidget* AOwner) : TKorCustomPanelArrondi(AOwner)
{
    SetColor(palette().color(QPalette::Button));
}

void TKorPanelArrondi::SetAutoSize(bool AValeur)
{
    FAutoSize = AValeur;
    // Covers the children already present; event() adds the filter to those that come later.
    for (QObject* o : children())
        if (o->isWidgetType()) {
            if (AValeur)
                o->installEventFilter(this);
            else
                o->removeEventFilter(this);
        }
    Ajuster();
}

bool TKorPanelArrondi::event(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::ChildAdded || AEvent->type() == QEvent::ChildRemoved) {
        auto* e = static_cast<QChildEvent*>(AEvent);
        // A control being destroyed is no longer a widget when it leaves.
        if (FAutoSize && (e->child()->isWidgetType() || AEvent->type() == QEvent::ChildRemoved)) {
            if (AEvent->type() == QEvent::ChildAdded)
                e->child()->installEventFilter(this);
            // A child being added is not shown yet: size once it is.
            QMetaObject::invokeMethod(this, [this] { Ajuster(); }, Qt::QueuedConnection);
        }
    }
    return TKorCustomPanelArrondi::event(AEvent);
}

bool TKorPanelArrondi::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (FAutoSize)
            Ajuster();
        break;
    default:
        break;
    }
    return TKorCustomPanelArrondi::eventFilter(AObjet, AEvent);
}

void TKorPanelArrondi::Ajuster()
{
    // Checked again here because a queued call may run after the automatic size was switched off.
    if (!FAutoSize)
        return;
    QRect r;
    // isHidden rather than isVisible, so children still count while the panel itself is not shown.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
            r |= w->geometry();
    // Measured from the panel's origin, which keeps the left and top margins: a 50 by 20 child at
    // (10, 5) gives 60 by 25. With no child to count, the size stays.
    if (r.isValid())
        resize(r.right() + 1, r.bottom() + 1);
}

} // namespace sorv

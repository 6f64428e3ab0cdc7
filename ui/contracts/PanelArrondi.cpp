#include "ui/contracts/PanelArrondi.h"

#include "ui/skin/KorbsSkinData.h"

#include <QPaintEvent>

namespace sorv {

TKorCustomPanelArrondi::TKorCustomPanelArrondi(QWidget* AOwner) : QWidget(AOwner), FArrondi(this)
{
    setFont(QFont(NomPoliceArial, 8));
    IArrondissable& a = FArrondi;
    a.SetRayonCourbure(8);
    a.SetCoinsArrondis({TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit,
                        TCoinsArrondisKind::akBasDroit});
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
    FArrondi.AppliquerArrondis(true, &p, FRegion, rect(), true);
}

void TKorCustomPanelArrondi::resizeEvent(QResizeEvent* AEvent)
{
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

} // namespace sorv

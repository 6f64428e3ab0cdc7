/*
 * Gives a widget a region with chosen corners rounded, draws an optional border along it, and
 * passes radius and corners down the widget tree. A setter stores its value, hands radius or
 * corners on to the nearest rounded descendants that inherit them, then marks the region stale and
 * asks for a repaint. AppliquerArrondis uses up that mark: it rebuilds the region, masks the
 * widget when the contour is asked for, and draws the border. The caller has to keep the same
 * Aregion from one call to the next, since a call without the mark relies on what an earlier one
 * left there.
 */
#include "ui/contracts/Arrondi.h"

#include <algorithm>
#include <cmath>

namespace sorv {

bool CalculerRegion(QRegion& Aregion, const QRect& ARect, TCoinsArrondis ACoinsArrondis, int32_t ARayonCourbure)
{
    const int L = ARect.left(), T = ARect.top();
    const int R = ARect.left() + ARect.width(), B = ARect.top() + ARect.height();
    int r = std::max(0, ARayonCourbure);
    // A 100 by 40 rectangle with radius 8 keeps r = 8, as both sides hold 16, and the corner
    // ellipses below are then 17 by 17.
    if (R - L < 2 * r || B - T < 2 * r)
        r = std::min(R - L, B - T);
    // A negative width or height is refused here, before r is used; a zero one goes on and returns
    // true.
    if (R - L < 0 || B - T < 0) {
        Aregion = QRegion();
        return false;
    }
    Aregion = RegionRectangleArrondi(L, T, R + 1, B + 1, 2 * r + 1, 2 * r + 1);
    // The region above has all four corners rounded; adding an r by r square fills in again each
    // corner absent from the set.
    if (!ACoinsArrondis.Contient(TCoinsArrondisKind::akHautGauche))
        Aregion += QRect(L, T, r, r);
    if (!ACoinsArrondis.Contient(TCoinsArrondisKind::akHautDroit))
        Aregion += QRect(R - r, T, r, r);
    if (!ACoinsArrondis.Contient(TCoinsArrondisKind::akBasGauche))
        Aregion += QRect(L, B - r, r, r);
    if (!ACoinsArrondis.Contient(TCoinsArrondisKind::akBasDroit))
        Aregion += QRect(R - r, B - r, r, r);
    return true;
}

TKorCustomArrondi::TKorCustomArrondi(QWidget* AParent) : FCouleurBordure(AParent), FParent(AParent)
{
    FCouleurBordure.SetCouleurActive(CouleurInactiveParDefaut);
    FCouleurBordure.SetCouleurInactive(CouleurInactiveParDefaut);
}

IPtr<IArrondissable> TKorCustomArrondi::AncetreArrondi(QWidget* AControl)
{
    for (QWidget* p = AControl ? AControl->parentWidget() : nullptr; p; p = p->parentWidget())
        if (IPtr<IArrondissable> a = QueryControle<IArrondissable>(p))
            return a;
    return {};
}

// The descent stops at a rounded widget; what lies below it is reached through that widget's own
// setters.
void TKorCustomArrondi::DescendantsArrondis(QWidget* AControl, QList<IPtr<IArrondissable>>& AListe)
{
    if (!AControl)
        return;
    for (QObject* o : AControl->children()) {
        QWidget* fils = qobject_cast<QWidget*>(o);
        if (!fils)
            continue;
        if (IPtr<IArrondissable> a = QueryControle<IArrondissable>(fils))
            AListe.append(a);
        else
            DescendantsArrondis(fils, AListe);
    }
}

void TKorCustomArrondi::Changer()
{
    FMAJregion = true;
    if (FParent)
        FParent->update();
}

void TKorCustomArrondi::SetRayonCourbure(int32_t ARayonCourbure)
{
    if (ARayonCourbure == FRayonCourbure)
        return;
    if (!FEnLecture)
        FParentRayonCourbure = false;
    FRayonCourbure = ARayonCourbure;
    QList<IPtr<IArrondissable>> fils;
    DescendantsArrondis(FParent, fils);
    for (const IPtr<IArrondissable>& f : fils)
        if (f->GetParentRayonCourbure())
            f->SetRayonCourbure(ARayonCourbure);
    Changer();
}

void TKorCustomArrondi::SetParentRayonCourbure(bool AParentRayonCourbure)
{
    FParentRayonCourbure = AParentRayonCourbure;
    if (AParentRayonCourbure && !FEnLecture)
        if (IPtr<IArrondissable> a = AncetreArrondi(FParent)) {
            // Written straight to the field, because SetRayonCourbure would clear the flag that
            // was just set.
            FRayonCourbure = a->GetRayonCourbure();
            Changer();
        }
}

void TKorCustomArrondi::SetCoinsArrondis(TCoinsArrondis ACoinsArrondis)
{
    if (ACoinsArrondis == FCoinsArrondis)
        return;
    // Inheritance ends only if a rounded ancestor exists and has other corners; taking the
    // ancestor's own set keeps it on.
    if (!FEnLecture)
        if (IPtr<IArrondissable> a = AncetreArrondi(FParent); a && !(a->GetCoinsArrondis() == ACoinsArrondis))
            FParentCoinsArrondis = false;
    // Stored before the loop: an inheriting child compares the new set with its nearest rounded
    // ancestor's, and would drop its flag if the old set were still here.
    FCoinsArrondis = ACoinsArrondis;
    QList<IPtr<IArrondissable>> fils;
    DescendantsArrondis(FParent, fils);
    for (const IPtr<IArrondissable>& f : fils)
        if (f->GetParentCoinsArrondis())
            f->SetCoinsArrondis(ACoinsArrondis);
    Changer();
}

void TKorCustomArrondi::SetParentCoinsArrondis(bool AParentCoinsArrondis)
{
    FParentCoinsArrondis = AParentCoinsArrondis;
    if (AParentCoinsArrondis && !FEnLecture)
        if (IPtr<IArrondissable> a = AncetreArrondi(FParent)) {
            FCoinsArrondis = a->GetCoinsArrondis();
            Changer();
        }
}

void TKorCustomArrondi::SetBordure(bool ABordure)
{
    if (ABordure == FBordure)
        return;
    FBordure = ABordure;
    Changer();
}

void TKorCustomArrondi::SetLargeurBordure(uint32_t ALargeurBordure)
{
    if (ALargeurBordure == FLargeurBordure)
        return;
    FLargeurBordure = ALargeurBordure;
    Changer();
}

void TKorCustomArrondi::CadrerBordure(QPainter* ACanvas, const QRegion& ARegion)
{
    if (!ACanvas)
        return;
    const bool actif = FParent ? FParent->isEnabled() : true;
    const QColor couleur = VersQColor(FCouleurBordure.GetCouleur(actif));
    // Capped while still unsigned, so that a huge width cannot turn negative in the conversion to
    // int.
    const int l = int(std::min<uint32_t>(FLargeurBordure, 1000));
    for (const QRect& r : CadreRegion(ARegion, l, l))
        ACanvas->fillRect(r, couleur);
}

void TKorCustomArrondi::AppliquerArrondis(bool APourContour, QPainter* ACanvas, QRegion& Aregion,
                                          const QRect& ARect, bool APaint)
{
    // FWindowRgn is true while setMask runs below, so a paint or resize it sets off does not enter
    // here again.
    if (FWindowRgn || !FParent)
        return;
    // Without APaint the canvas is null and CadrerBordure returns at once, so a call can update
    // the mask alone.
    QPainter* canvas = APaint ? ACanvas : nullptr;
    if (APourContour) {
        if (FMAJregion) {
            CalculerRegion(Aregion, ARect, FCoinsArrondis, FRayonCourbure);
            FWindowRgn = true;
            FParent->setMask(Aregion);
            FWindowRgn = false;
            FMAJregion = false;
            FParent->update();
        }
        if (FBordure && FLargeurBordure != 0)
            CadrerBordure(canvas, FParent->mask().isEmpty() ? Aregion : FParent->mask());
        return;
    }
    // Without a border the region is not needed here, and the stale mark stays for a later call.
    if (FBordure && FLargeurBordure != 0) {
        if (FMAJregion) {
            CalculerRegion(Aregion, ARect, FCoinsArrondis, FRayonCourbure);
            FMAJregion = false;
        }
        CadrerBordure(canvas, Aregion);
    }
}

void TKorCustomArrondi::InvalidateNC()
{
    // No frame apart from the client area: repainting is enough.
    if (FParent)
        FParent->update();
}

} // namespace sorv

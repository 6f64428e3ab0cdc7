#pragma once
// A colour pair for the enabled and disabled state of a control; changing
// either repaints the control.

#include "ui/colour/UtilitairesCouleur.h"

#include <QPointer>
#include <QWidget>

namespace sorv {

// CouleurMoyen1 of the grey set "Souris".
constexpr TColor CouleurInactiveParDefaut = 0xB3B3B3;

class TKorCouleurActive {
public:
    explicit TKorCouleurActive(QWidget* AParent = nullptr) : FParent(AParent) {}

    TColor GetCouleur(bool AActive) const { return AActive ? FCouleurActive : FCouleurInactive; }
    void SetCouleur(bool AActive, TColor AColor);

    TColor CouleurActive() const { return FCouleurActive; }
    void SetCouleurActive(TColor AColor) { SetCouleur(true, AColor); }
    TColor CouleurInactive() const { return FCouleurInactive; }
    void SetCouleurInactive(TColor AColor) { SetCouleur(false, AColor); }

    QWidget* Parent() const { return FParent; }

private:
    QPointer<QWidget> FParent;
    TColor FCouleurActive = clBlack;
    TColor FCouleurInactive = CouleurInactiveParDefaut;
};

} // namespace sorv

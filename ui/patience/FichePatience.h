#pragma once
// The trace window: a rounded skinned form showing a text, an optional
// gauge, a growing trace, and a button that interrupts the work or, at the
// end, closes the window.

#include "ui/dialogs/FormeArrondie.h"

class QLabel;
class QScrollBar;

namespace sorv {

class TKorSkinMemo;
class TJaugeProgression;
class TKorbsSkinButton;

class TFichePatience : public TKorSkinFormArrondie {
public:
    TFichePatience(TKorbsSkinData* ASkin, const QString& ATitre, const QString& ATexte, bool AAvecJauge,
                   bool AInterruptible, bool AAvecTrace, bool AAjoutEnTete);

    void AjouterTrace(const QString& ATexte);
    // Close mode; waits (in an event loop) until the button or a hide ends it.
    void TerminerTraitement();
    bool Stop() const { return FStop; }
    bool ModeFermeture() const { return FModeFermeture; }
    TKorSkinMemo* Memo() const { return FMemo; }
    TKorbsSkinButton* BtnInterrompre() const { return FBouton; }
    QLabel* PanelTexte() const { return FTexte; }
    QSize TailleClientPrevue() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void Disposer();
    QLabel* FTexte = nullptr;
    TKorSkinMemo* FMemo = nullptr;
    QScrollBar* FBarre = nullptr;
    TJaugeProgression* FJauge = nullptr;
    QLabel* FPourcent = nullptr;
    TKorbsSkinButton* FBouton = nullptr;
    bool FAvecJauge, FAvecTrace, FBoutonVisible, FAjoutEnTete;
    bool FStop = false;
    bool FModeFermeture = false;
    std::function<void()> FArret;
};

TFichePatience* CreerFichePatience(TKorbsSkinData* ASkin, const QString& ATitre, const QString& ATexte,
                                   bool AAvecJauge, bool AInterruptible, bool AAvecTrace, bool AAjoutEnTete);

} // namespace sorv

#pragma once
// The plain container of the skinned pages: its colour from the skin, its
// enabled state passed down on request, resizing, painting and skin
// initialisation reported to its owner.

#include "ui/contracts/Skinnable.h"
#include "ui/panels/TransmetteurActivation.h"

#include <QWidget>

namespace sorv {

class TKorCustomSkinPanel : public QWidget, public TInterfaceControle {
public:
    explicit TKorCustomSkinPanel(QWidget* AOwner = nullptr);

    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }
    bool GestionActivation() const { return FGestionActivation; }
    void SetGestionActivation(bool A) { FGestionActivation = A; }
    TNotifyEventControle SurActivation() { return FTransmetteur.GetSurActivation(); }
    void SetSurActivation(TNotifyEventControle A) { FTransmetteur.SetSurActivation(std::move(A)); }
    void SetEnabled(bool A);
    bool Enabled() const { return isEnabled(); }
    void SetParent(QWidget* AParent);
    // While set (values read from a stored form), sizes are not reported.
    void SetEnLecture(bool A) { FEnLecture = A; }

    std::function<void(QObject*)> OnPreResize, OnPostResize, OnPaint, OnShowingChanged;
    TEventInitSkinData OnPostInitSkinData;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    virtual void InitSkinData(TKorbsSkinData* ASkin);
    virtual void PreResize();
    virtual void PostResize();
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

    TKorCustomSkinnable FSkinnable;
    TKorDelegueTransmetteur FTransmetteur;

private:
    bool FGestionActivation = false;
    bool FEnLecture = false;
};

class TKorSkinPanel : public TKorCustomSkinPanel {
public:
    using TKorCustomSkinPanel::TKorCustomSkinPanel;
};

} // namespace sorv

/*
 * Reduces the check-box base to two states: Basculer and SetState both go through SetChecked. The
 * skinned variant adds a skinnable member and lets it answer interface queries.
 */
#pragma once
// The own-drawn radio button: checking one unchecks the others of the same
// parent with the same GroupeIndex.

#include "ui/buttons/CheckBox.h"

namespace sorv {

class TKorCustomRadioButton : public TKorCustomCBRB {
public:
    explicit TKorCustomRadioButton(QWidget* AOwner = nullptr);
    // The focus can move while the base parts are being destroyed; the slot must not run on this
    // part by then.
    ~TKorCustomRadioButton() override { disconnect(FConnexionFocus); }

    int32_t GroupeIndex() const { return FGroupeIndex; }
    void SetGroupeIndex(int32_t A) { FGroupeIndex = A; }
    void SetChecked(bool B) override;
    // cbGrayed counts as unchecked here.
    void SetState(TCheckBoxState S) override { SetChecked(S == TCheckBoxState::cbChecked); }

    static constexpr int Diametre = 11, DiametrePoint = 5;

protected:
    // Toggling a checked button leaves it checked; it is cleared by checking another one or by
    // code.
    void Basculer() override { SetChecked(true); }
    void Peindre(QPainter& p) override;
    void AjusterTaille() override;

private:
    // Siblings left at 0 form one group without further setup.
    int32_t FGroupeIndex = 0;
    QMetaObject::Connection FConnexionFocus;
};

class TKorSkinRadioButton : public TKorCustomRadioButton, public TInterfaceControle {
public:
    explicit TKorSkinRadioButton(QWidget* AOwner = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return FSkinnable.QueryInterface(iid, obj) == S_OK;
    }
    void paintEvent(QPaintEvent*) override;

private:
    TKorCustomSkinnable FSkinnable;
};

} // namespace sorv

#pragma once
// A skinned rounded form shown modally: ShowModal waits in a local event
// loop until the form hides and answers the result it was closed with
// (Cancel when it was closed any other way). Without a display nobody can
// answer: Cancel at once, nothing shown.

#include "ui/dialogs/FormeArrondie.h"

#include <cstdint>
#include <functional>

namespace sorv {

inline constexpr int32_t mrOkModal = 1;
inline constexpr int32_t mrCancelModal = 2;

class TKorSkinFormArrondieModale : public TKorSkinFormArrondie {
public:
    explicit TKorSkinFormArrondieModale(QWidget* AOwner = nullptr, TKorbsSkinData* ASkin = nullptr);
    ~TKorSkinFormArrondieModale() override;

    int32_t ShowModal();
    // Hides the form with that result; a running ShowModal returns it.
    void Fermer(int32_t AResultat);
    int32_t ModalResult() const { return FResultat; }
    bool EnModal() const { return bool(FFinModal); }

protected:
    void SetModalResult(int32_t AResultat) { FResultat = AResultat; }
    // Just before the form shows modally (the result is Cancel by then).
    virtual void AvantModal() {}
    void hideEvent(QHideEvent* AEvent) override;

private:
    int32_t FResultat = mrCancelModal;
    std::function<void()> FFinModal;
};

} // namespace sorv

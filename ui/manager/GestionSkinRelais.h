#pragma once
// The relay's skin managers: skins 0 and 1 from the common skin, each with
// the product's named pictures.

#include "ui/manager/ImplGestionSkin.h"

namespace sorv {

class TGestionSkinPelvaro : public TGestionSkin {
    SORV_CLASSE(TGestionSkinPelvaro, TGestionSkin)
    using TGestionSkin::TGestionSkin;

protected:
    void ConstruireSkins() override;
    // The product's named pictures for that skin number.
    virtual void AjouterImages(TKorbsSkinData& ASkin, int32_t ANumero) = 0;
};

class TGestionSkinRelais : public TGestionSkinPelvaro {
    SORV_CLASSE(TGestionSkinRelais, TGestionSkinPelvaro)
    using TGestionSkinPelvaro::TGestionSkinPelvaro;

    // The relay's pictures of skin 0 and skin 1, in order; empty otherwise.
    static const QStringList& NomsImages(int32_t ANumero);

protected:
    void AjouterImages(TKorbsSkinData& ASkin, int32_t ANumero) override;
};

} // namespace sorv

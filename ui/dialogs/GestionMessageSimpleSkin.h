#pragma once
// The simple-message handler that shows every request as a skinned box:
// the genre picks the box, the button byte its buttons; skin 1 of the skin
// manager when one is registered.

#include "core/services/MessageSimple.h"

namespace sorv {

class TGestionMessageSimpleSkin : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TGestionMessageSimpleSkin, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)

    explicit TGestionMessageSimpleSkin(bool AOption = true) : TObjetInterfacable(true), FOption(AOption) {}

    int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AGenre,
                            uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool AModal) override;
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai, uint8_t AGenre,
                                  uint8_t ABoutons, bool AModal) override;
    bool GetOption() override { return FOption; }

private:
    bool FOption;
};

// The width a box needs for a text and its title (Arial 9; the title bold).
int LargeurMessageAjustee(const QString& AMessage, const QString& ATitre);

} // namespace sorv

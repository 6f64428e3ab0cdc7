#pragma once
// The state of the keyboard's modifier keys, answered by the user interface
// when one runs. Without a registered service (no display, service mode)
// every key reads as up.

#include "core/object/ExceptionIgnoree.h"
#include "core/services/DictionnaireExtensions.h"

namespace sorv {

enum class TypeToucheModificatrice : uint8_t { tmShift, tmControle };

struct IEtatClavier : virtual IInterface {
    SORV_IID(IInterface, "{2834D02E-3027-4BD5-BD09-B536E89936EA}")
    virtual bool ToucheEnfoncee(TypeToucheModificatrice ATouche) = 0;
};

// False when no user interface answers, or when it fails.
inline bool ToucheModificatriceEnfoncee(TypeToucheModificatrice ATouche) noexcept
{
    try {
        IPtr<IEtatClavier> e;
        if (TryGetExtensionTypee(e))
            return e->ToucheEnfoncee(ATouche);
    } catch (...) {
        // A state that cannot be read counts as a key released.
        SignalerExceptionIgnoree("keyboard state");
    }
    return false;
}

inline bool ToucheShiftEnfoncee() noexcept { return ToucheModificatriceEnfoncee(TypeToucheModificatrice::tmShift); }
inline bool ToucheControleEnfoncee() noexcept
{
    return ToucheModificatriceEnfoncee(TypeToucheModificatrice::tmControle);
}

} // namespace sorv

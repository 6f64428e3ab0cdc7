#pragma once
// A window that asks to stay usable while a synchronous order disables the
// other windows (a progress window with an Interrompre button).

#include "core/object/Interfaces.h"

namespace sorv {

struct IRequeteFenetreDesactivable : virtual IInterface {
    SORV_IID(IInterface, "{8C0F68B9-CDDA-4BA3-A017-61BD96EA5913}")
    virtual bool ResterActive() = 0;
};

} // namespace sorv

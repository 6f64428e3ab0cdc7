#pragma once
// Waiting on the main thread for an asynchronous result (an elevated
// companion process): the caller loops on Attendre; the completion side
// wakes it with Reveiller, or stops it with Interrompre.

#include "core/object/Interfaces.h"

namespace sorv {

struct IAttenteRetourAsynchrone : virtual IInterface {
    SORV_IID(IInterface, "{6D833844-7B19-415A-8A8E-41181CDF1B18}")
    // True: the other windows are disabled until False.
    virtual void SetAttente(bool AAttente) = 0;
    // Handles pending events, or raises EAbort once interrupted.
    virtual void Attendre() = 0;
    virtual void Reveiller() = 0;
    virtual void Interrompre() = 0;
};

} // namespace sorv

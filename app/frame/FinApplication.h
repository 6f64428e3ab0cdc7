#pragma once
// The application's end request (IFinApplication, core/services): the
// application object owns one, registers it for its life and fires it when
// its stop request (Terminer: SIGTERM and SIGINT, the service's stop, the
// main window closed) reaches the main thread. Every nested wait ties
// itself to it (TFinSurDemande) and returns then.

#include "core/object/ObjetInterfacable.h"
#include "core/services/FinApplicationIntf.h"

namespace sorv {

class TFinApplication : public TObjetInterfacable, public virtual IFinApplication {
    SORV_CLASSE(TFinApplication, TObjetInterfacable)
    SORV_INTERFACES(IFinApplication)

    TFinApplication() : TObjetInterfacable(true) {}

    // IFinApplication
    bool FinDemandee() override { return FDemandee; }
    TAbonnement AbonnerFin(std::function<void()> ASurFin) override;

    // Once: every wait tied to it is told, in the order they were tied;
    // nothing a wait raises stops the others.
    void Signaler();

private:
    bool FDemandee = false;
    TListeEcouteurs<> FEcouteurs;
};

} // namespace sorv

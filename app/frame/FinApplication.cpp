/*
 * Holds the one-shot end flag and runs the listeners when it is set.
 */
#include "app/frame/FinApplication.h"

#include "core/object/ExceptionIgnoree.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TFinApplication, TObjetInterfacable, nullptr, nullptr)

TAbonnement TFinApplication::AbonnerFin(std::function<void()> ASurFin)
{
    if (!ASurFin)
        return {};
    return FEcouteurs.Ajouter([f = std::move(ASurFin)] {
        try {
            f();
        } catch (...) {
            SignalerExceptionIgnoree("end of a wait at the application's end");
        }
    });
}

void TFinApplication::Signaler()
{
    if (FDemandee)
        return;
    // Set before the listeners run, so they already see the end as requested and a nested call
    // returns.
    FDemandee = true;
    FEcouteurs.Notifier();
}

} // namespace sorv

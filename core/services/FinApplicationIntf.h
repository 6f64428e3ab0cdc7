#pragma once
// The application's end request, as every layer sees it. Every nested wait
// (a modal form, a message box, a download, a synchronous order) returns
// when the application is asked to end, and one that starts after the
// request returns at once, as Qt's QDialog::reject ends a dialog's loop.
// The application frame (app/frame) implements the service, registers it
// and fires it when its stop request reaches the main thread; a wait ties
// itself to it for its own length with TFinSurDemande.

#include "core/invoke/Crochets.h"
#include "core/services/DictionnaireExtensions.h"

#include <functional>

class QEventLoop;
class QObject;

namespace sorv {

struct IFinApplication : virtual IInterface {
    SORV_IID(IInterface, "{D87A8683-0FD3-42BC-86F1-3B6385D423CC}")
    // True once the end has been asked for; it stays so.
    virtual bool FinDemandee() = 0;
    // ASurFin runs on the main thread when the end is asked for (not when
    // it already was); the token ends the subscription.
    [[nodiscard]] virtual TAbonnement AbonnerFin(std::function<void()> ASurFin) = 0;
};

// True once the application has been asked to end (false with no
// application frame registered).
bool FinApplicationDemandee();

// A nested wait's tie to the end request, for as long as it lives: AQuitter
// runs when the application is asked to end or, when it already was, as
// soon as the event loop turns (posted to AContexte, so that a loop about
// to start returns at once). Never after AContexte or this tie has gone.
// Nothing without an application frame. Main thread only.
class TFinSurDemande {
public:
    // Quits the loop.
    explicit TFinSurDemande(QEventLoop& ABoucle);
    TFinSurDemande(QObject* AContexte, std::function<void()> AQuitter);
    TFinSurDemande(const TFinSurDemande&) = delete;
    TFinSurDemande& operator=(const TFinSurDemande&) = delete;
    // True once the end has been asked for.
    bool Demandee() const;

private:
    TVie FVie;
    TAbonnement FAbonnement;
};

} // namespace sorv

#include "core/services/FinApplicationIntf.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace sorv {

namespace {

// The end service, or none. An object registered under its identifier
// that does not answer it counts as none: waits then end on their own
// terms, as in a program without the service.
IPtr<IFinApplication> ServiceFin()
{
    try {
        return GetExtensionTypee<IFinApplication>();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

bool FinApplicationDemandee()
{
    IPtr<IFinApplication> fin = ServiceFin();
    return fin && fin->FinDemandee();
}

TFinSurDemande::TFinSurDemande(QEventLoop& ABoucle)
    : TFinSurDemande(&ABoucle, [b = &ABoucle] { b->quit(); })
{
}

TFinSurDemande::TFinSurDemande(QObject* AContexte, std::function<void()> AQuitter)
{
    IPtr<IFinApplication> fin = ServiceFin();
    if (!fin || !AContexte || !AQuitter)
        return;
    auto quitter = [vie = FVie.Temoin(), contexte = QPointer<QObject>(AContexte), AQuitter] {
        if (vie && contexte)
            AQuitter();
    };
    if (fin->FinDemandee()) {
        // Posted: a loop that has not started yet would not see a quit now.
        QTimer::singleShot(0, AContexte, quitter);
        return;
    }
    FAbonnement = fin->AbonnerFin(quitter);
}

bool TFinSurDemande::Demandee() const
{
    return FinApplicationDemandee();
}

} // namespace sorv

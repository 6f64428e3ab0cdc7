#include "core/services/FinApplicationIntf.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace sorv {

bool FinApplicationDemandee()
{
    try {
        IPtr<IFinApplication> fin = GetExtensionTypee<IFinApplication>();
        return fin && fin->FinDemandee();
    } catch (const std::exception&) {
        return false;
    }
}

TFinSurDemande::TFinSurDemande(QEventLoop& ABoucle)
    : TFinSurDemande(&ABoucle, [b = &ABoucle] { b->quit(); })
{
}

TFinSurDemande::TFinSurDemande(QObject* AContexte, std::function<void()> AQuitter)
{
    IPtr<IFinApplication> fin;
    try {
        fin = GetExtensionTypee<IFinApplication>();
    } catch (const std::exception&) {
    }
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

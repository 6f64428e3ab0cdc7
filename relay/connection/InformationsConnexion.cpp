#include "relay/connection/InformationsConnexion.h"

#include "core/services/DictionnaireExtensions.h"

#include <QDateTime>

#include <cmath>

namespace sorv {

SORV_DEFINIR_CLASSE(TInformationsConnexion, TObjetInterfacable, nullptr, nullptr)

namespace {
constexpr double MinutesParJour = 1440.0;
} // namespace

double TInformationsConnexion::Maintenant() const
{
    if (FMaintenant)
        return FMaintenant();
    const QDateTime t = QDateTime::currentDateTime();
    return double(t.toMSecsSinceEpoch() + qint64(t.offsetFromUtc()) * 1000) / 86400000.0;
}

void TInformationsConnexion::OuvrirSession(bool AOuvrir)
{
    FSessionOuverte = AOuvrir;
    if (!AOuvrir)
        return;
    ActiverServeurApresConnexion = true;
    DebutSession = Maintenant();
    DernierContact = DebutSession;
}

void TInformationsConnexion::Toucher()
{
    if (FSessionOuverte)
        DernierContact = Maintenant();
}

bool TInformationsConnexion::SessionValide(bool AReconnexion, double ADelaiMinimal, double ADureeMaximale)
{
    if (!FSessionOuverte)
        return false;
    const double maintenant = Maintenant();
    if (ADureeMaximale > 0 && std::fabs(maintenant - DebutSession) * MinutesParJour > ADureeMaximale) {
        OuvrirSession(false);
        return false;
    }
    const double d = std::fabs(maintenant - DernierContact) * MinutesParJour;
    const double e = std::fabs(DernierContact - DebutSession) * MinutesParJour;
    if (e == 0)
        return true;
    if (ADelaiMinimal > 0 && !AReconnexion && d < ADelaiMinimal)
        return false;
    return !(AReconnexion && d < e);
}

IPtr<TInformationsConnexion> GetInformationsConnexion()
{
    const IPtr<IInformationsConnexion> i = GetExtensionTypee<IInformationsConnexion>();
    return IPtr<TInformationsConnexion>(dynamic_cast<TInformationsConnexion*>(i.get()));
}

} // namespace sorv

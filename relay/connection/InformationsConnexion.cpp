/*
 * Holds the state of one session: OuvrirSession stamps its start, Toucher moves the last contact
 * forward, and SessionValide judges elapsed time from the monotonic stamps. It must be opened
 * before contacts count.
 */
#include "relay/connection/InformationsConnexion.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TInformationsConnexion, TObjetInterfacable, nullptr, nullptr)

TInformationsConnexion::TInformationsConnexion(THorlogeReseau* AHorloge)
    : TObjetInterfacable(true), FHorloge(AHorloge ? AHorloge : HorlogeSysteme())
{
}

void TInformationsConnexion::OuvrirSession(bool AOuvrir)
{
    if (!AOuvrir) {
        FSessionOuverte = false;
        return;
    }
    FSessionOuverte = true;
    ActiverServeurApresConnexion = true;
    FDebutSession = QDateTimeVersTDateTime(Horloge().Maintenant());
    FDernierContact = FDebutSession;
    FDebutMs = Horloge().MonotoneMs();
    FDernierContactMs = FDebutMs;
}

void TInformationsConnexion::Toucher()
{
    if (!FSessionOuverte)
        return;
    FDernierContact = QDateTimeVersTDateTime(Horloge().Maintenant());
    FDernierContactMs = Horloge().MonotoneMs();
}

bool TInformationsConnexion::SessionValide(bool Reconnexion, double DelaiMinimal, double DureeMaximale)
{
    if (!FSessionOuverte)
        return false;
    constexpr double MsParMinute = 60000.0;
    const int64_t maintenant = Horloge().MonotoneMs();
    const double age = double(maintenant - FDebutMs) / MsParMinute;
    // Asking can change the state: past the maximum the session is closed, and later calls fail
    // until it is reopened. Zero or less means no limit.
    if (DureeMaximale > 0 && age > DureeMaximale) {
        OuvrirSession(false);
        return false;
    }
    const double depuisContact = double(maintenant - FDernierContactMs) / MsParMinute;
    const double ouvertureAuContact = double(FDernierContactMs - FDebutMs) / MsParMinute;
    // No measurable time between opening and last contact: accepted without either wait.
    if (ouvertureAuContact == 0)
        return true;
    if (DelaiMinimal > 0 && !Reconnexion && depuisContact < DelaiMinimal)
        return false;
    // Opened at minute 0 and last touched at minute 10, an automatic attempt at minute 15 is
    // refused (5 < 10), at minute 20 accepted.
    if (Reconnexion && depuisContact < ouvertureAuContact)
        return false;
    return true;
}

TInformationsConnexion* InformationsConnexionRelais()
{
    IPtr<IInformationsConnexion> i = GetExtensionTypee<IInformationsConnexion>();
    // Nil too when another implementation is registered; the pointer returned carries no
    // reference.
    return dynamic_cast<TInformationsConnexion*>(i.get());
}

} // namespace sorv

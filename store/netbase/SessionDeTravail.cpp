/*
 * Keeps an open or closed flag and announces real changes of it: Ouvrir and Fermer return early
 * when nothing would change, and otherwise set the flag before Publier raises the event.
 */
#include "store/netbase/SessionDeTravail.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TNetSessionDeTravail, TObjetInterfacable, nullptr, nullptr)

TNetSessionDeTravail::TNetSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                           IControleBase* AControle, IInterface*)
    : TObjetInterfacable(true), FGestionnaire(AGestionnaire), FControle(AControle)
{
}

void TNetSessionDeTravail::Ouvrir()
{
    // PeutOuvrir answers false in this class, so opening needs an override.
    if (FOuverte || !PeutOuvrir())
        return;
    FOuverte = true;
    Publier();
}

void TNetSessionDeTravail::Fermer()
{
    if (!FOuverte)
        return;
    FOuverte = false;
    Publier();
}

void TNetSessionDeTravail::Publier()
{
    if (!FGestionnaire)
        return;
    TSessionDeTravailChangeEvent e;
    FGestionnaire->Invocateur<TSessionDeTravailChangeEvent>()->GetInvocateur(e);
    e(this);
}

} // namespace sorv

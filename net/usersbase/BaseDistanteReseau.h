#pragma once
// The network side of a published users base: the bridge the store uses to
// reach the main server's interlocutor and services, and the proxy lists of
// the main server's base services. Kept apart from the store's base headers:
// both name a TGestionnaireInvocateursMultiplesCS of their own.

#include "net/orders/ServicesInvocablesReseau.h"

#include "core/services/BaseDistanteIntf.h"

namespace sorv {

// The service through which a peer names the proxy list of its base services.
#define IServiceListeProxiesBase_METHODES(M) M(void, GetIdentifiantListeProxies, (Sortie<TGUID>, AIdentifiant))
SORV_SERVICE_INVOCABLE(IServiceListeProxiesBase, "{988F0D37-21DE-4D17-BADE-3E2A30EE991B}",
                       IServiceListeProxiesBase_METHODES)

// The proxies of a peer's base services for one client type; remote calls
// carry the base type's added authorisation.
class TProxiesBaseCliente : public TListeProxiesServicesInvocables {
    SORV_CLASSE(TProxiesBaseCliente, TListeProxiesServicesInvocables)
    // AGestInvocateursCS is the base's own manager; the peer's notification
    // proxies are not tied to it (it is not the proxies' manager class).
    TProxiesBaseCliente(IInterlocuteur* AInterlocuteur, TGestionnaireInvocateursMultiples* AGestInvocateursCS,
                        uint32_t ATypeDeClient, uint32_t ATypeDeBase);
};

// The main server's users-base services: client type 16, base type 2.
class TProxiesServicesDistantsClientUTI : public TProxiesBaseCliente {
    SORV_CLASSE(TProxiesServicesDistantsClientUTI, TProxiesBaseCliente)
    TProxiesServicesDistantsClientUTI(IInterlocuteur* AInterlocuteur,
                                      TGestionnaireInvocateursMultiples* AGestInvocateursCS)
        : TProxiesBaseCliente(AInterlocuteur, AGestInvocateursCS, 16, 2)
    {
    }
};

// Registers the bridge (IBaseDistante) in the extension registry, until
// the token ends.
[[nodiscard]] TAbonnement EnregistrerBaseDistanteReseau();

} // namespace sorv

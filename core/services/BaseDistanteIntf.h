#pragma once
// What a base published to the main server needs from the networking layer:
// the interlocutor registered under a number (8: the main server's), its
// serialisation context and proxy lists, the proxies of the peer's base
// services, and a service out of a proxy list. The networking layer
// implements it and registers it; without it nothing is published and no
// remote service is reached.

#include "core/services/DictionnaireExtensions.h"
#include "core/object/Serialisation.h"

namespace sorv {

class TListeProxiesServicesInvocables;
class TGestionnaireInvocateursMultiples;

// The interlocutor that stands for the main server.
inline constexpr int32_t IdentifiantInterlocuteurServeurPrincipal = 8;

struct IBaseDistante : virtual IInterface {
    SORV_IID(IInterface, "{5433D315-7968-46C9-87EC-E3DF3EC009D5}")
    virtual bool InterlocuteurPresent(int32_t AIdentifiant) = 0;
    virtual void SetContexteInterlocuteur(int32_t AIdentifiant, IContexteSerialisation* AContexte) = 0;
    virtual void AjouterListeProxies(int32_t AIdentifiant, TListeProxiesServicesInvocables* AListe) = 0;
    virtual void SupprimerListeProxies(int32_t AIdentifiant, TListeProxiesServicesInvocables* AListe) = 0;
    // The peer's users-base services; nil without an interlocutor. The list
    // is freed through ALiberer.
    virtual TListeProxiesServicesInvocables* CreerProxiesServicesDistantsUTI(
        int32_t AIdentifiant, TGestionnaireInvocateursMultiples* AGestInvocateursCS,
        void (*&ALiberer)(TListeProxiesServicesInvocables*)) = 0;
    // The service registered under AGuid in the list, nil when absent or without a list.
    virtual IPtr<IInterface> GetService(TListeProxiesServicesInvocables* AListe, const TGUID& AGuid) = 0;
};

inline IPtr<IBaseDistante> GetBaseDistante() noexcept
{
    try {
        return GetExtensionTypee<IBaseDistante>();
    } catch (...) {
        return {};
    }
}

} // namespace sorv

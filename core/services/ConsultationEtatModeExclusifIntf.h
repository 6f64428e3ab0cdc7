#pragma once
// The exclusive mode of the record store, as the server side knows it. The
// relay registers no implementation: its callers then see none.

#include "core/invoke/InvocateurMultiple.h"
#include "core/services/DictionnaireExtensions.h"

namespace sorv {

// Fired in the application's invoker manager when a client's exclusive
// mode, or what keeps a client from it, changes.
SORV_TYPE_EVENEMENT(TEvenementChangementModeExclusif)
SORV_TYPE_EVENEMENT(TEvenementChangementVerrouModeExclusif)

struct IConsultationEtatModeExclusif : virtual IInterface {
    SORV_IID(IInterface, "{19A0488E-871A-4A51-95C1-8135CB9E4BCD}")
    // Some client holds the base in exclusive mode.
    virtual bool ModeExclusifActif() = 0;
    // The connection holds the base in exclusive mode.
    virtual bool ConnexionEnModeExclusif(uint32_t AIdentConnexion) = 0;
    // The connection's state prevents switching to exclusive mode.
    virtual bool ModeExclusifVerrouille(uint32_t AIdentConnexion) = 0;
};

inline const QString SExtensionModeExclusifNonTrouvee =
    QStringLiteral("Erreur interne : Extension \"IConsultationEtatModeExclusif\" non trouvée");

inline bool TryGetConsultationEtatModeExclusif(IPtr<IConsultationEtatModeExclusif>& AService)
{
    return TryGetExtensionTypee(AService);
}

// Raises when none is registered.
inline IPtr<IConsultationEtatModeExclusif> GetConsultationEtatModeExclusif()
{
    IPtr<IConsultationEtatModeExclusif> s;
    if (!TryGetConsultationEtatModeExclusif(s))
        throw Exception(SExtensionModeExclusifNonTrouvee);
    return s;
}

} // namespace sorv

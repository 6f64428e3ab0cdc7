#pragma once
// The exclusive mode of the record store, as the networking layer asks
// about it: a program that offers the mode registers this service; without
// it no base is ever held in exclusive mode.

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

struct IConsultationEtatModeExclusif : virtual IInterface {
    SORV_IID(IInterface, "{19A0488E-871A-4A51-95C1-8135CB9E4BCD}")
    // Whether some client holds a base in exclusive mode.
    virtual bool ModeExclusifEnCours() = 0;
    // Whether that connection holds it.
    virtual bool ModeExclusifDeConnexion(int32_t AIdentConnexion) = 0;
    // Whether that connection's state prevents switching to exclusive mode.
    virtual bool EtatEmpecheModeExclusif(int32_t AIdentConnexion) = 0;
};

inline const QString SExtensionModeExclusifNonTrouvee =
    QStringLiteral("Erreur interne : Extension \"IConsultationEtatModeExclusif\" non trouvée");

inline bool TryGetConsultationEtatModeExclusif(IPtr<IConsultationEtatModeExclusif>& AService)
{
    return TryGetExtensionTypee(AService);
}

inline IPtr<IConsultationEtatModeExclusif> GetConsultationEtatModeExclusif()
{
    IPtr<IConsultationEtatModeExclusif> s;
    if (!TryGetConsultationEtatModeExclusif(s))
        throw Exception(SExtensionModeExclusifNonTrouvee);
    return s;
}

} // namespace sorv

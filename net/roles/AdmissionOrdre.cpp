#include "net/roles/AdmissionOrdre.h"

namespace sorv {

TypeDecisionAdmission DeciderAdmission(const TFaitsOrdreRecu& AFaits)
{
    // Who sent it, first: a sender without a row or refused by the
    // application gets the forced answer, whatever the order.
    if (!AFaits.ExpediteurConnu || AFaits.AvisApplication == false)
        return TypeDecisionAdmission::Refuser;
    if (!AFaits.Unique)
        return TypeDecisionAdmission::Ignorer;
    if (!AFaits.PourIci) {
        if (AFaits.LienActif && AFaits.ExpediteurLogue)
            return TypeDecisionAdmission::Retransmettre;
        return TypeDecisionAdmission::RetransmissionImpossible;
    }
    // Requests travel compressed only, and wait while a base is held
    // exclusively unless the application's rule says otherwise.
    if (AFaits.Requete && !AFaits.FluxCompresses)
        return TypeDecisionAdmission::Refuser;
    if (AFaits.Requete && AFaits.ModeExclusif && !AFaits.AvisApplication.has_value())
        return TypeDecisionAdmission::Refuser;
    if (AFaits.Interdit)
        return TypeDecisionAdmission::Refuser;
    return TypeDecisionAdmission::TraiterIci;
}

} // namespace sorv

#pragma once
// The in-place editor in progress, process-wide: one editor at a time
// registers itself while it runs its nested loop; the shared edit-state byte
// tells that loop when to stop. TerminerSaisieEnCours ends the edit before a
// modal dialog, a button action or a selection change.

#include "core/object/Interfaces.h"

#include <cstdint>
#include <functional>

namespace sorv {

// The key that ended an edit.
enum class TypeToucheDeValidation : uint8_t {
    tvAucune,
    tvRetour,
    tvTabulationAvant,
    tvTabulationArriere,
    tvFlecheHaut,
    tvFlecheBas,
    tvDebut,
    tvFin,
    tvPageHaut,
    tvPageBas,
    tvFlecheGauche,
    tvFlecheDroite,
};

struct IControleDynamiqueSaisie : virtual IInterface {
    SORV_IID(IInterface, "{58366D2B-98DB-4F02-993B-22A3F5383FA0}")
    // True when the user clicked elsewhere (validate), False to cancel.
    virtual void TerminerSaisie(bool AValider) = 0;
    // The editor is still shown.
    virtual bool SaisieEnCours() = 0;
};

// Bits of the edit-state byte; 0 while the editor runs.
constexpr uint8_t ES_Valider = 1;
constexpr uint8_t ES_Annuler = 2;
constexpr uint8_t ES_Exception = 4;
constexpr uint8_t ES_FinExterieure1 = 8;
constexpr uint8_t ES_FinExterieure2 = 16;

uint8_t& EtatSaisie();
// Validated: value 1 set and value 2 not.
inline bool SaisieValidee(uint8_t AEtat) { return (AEtat & ES_Valider) && !(AEtat & ES_Annuler); }

// Registers the editor (nil clears). Controls do not count references: an
// editor clears its registration before it goes away.
void SetControleDynamiqueSaisie(IControleDynamiqueSaisie* AEditeur);
IControleDynamiqueSaisie* ControleDynamiqueSaisie();

// The edit-in-progress query; by default a registered editor that answers
// SaisieEnCours. Replaceable (tests).
using TypeRequeteSaisieEnCours = std::function<bool()>;
TypeRequeteSaisieEnCours& RequeteSaisieEnCours();

// Ends the edit in progress: value 1 then 2 (cancel) or 8 and 16 (validated
// from outside). False, with nothing changed, when no edit runs.
bool TerminerSaisieEnCours(bool AAnnuler);

} // namespace sorv

/*
 * Keeps one editor pointer and one state byte for the process; asking an edit to stop only sets
 * bits in that byte.
 */
#include "ui/inputs/Saisies.h"

namespace sorv {

namespace {
IControleDynamiqueSaisie* GEditeur = nullptr;
}

uint8_t& EtatSaisie()
{
    static uint8_t etat = 0;
    return etat;
}

void SetControleDynamiqueSaisie(IControleDynamiqueSaisie* AEditeur)
{
    GEditeur = AEditeur;
}

IControleDynamiqueSaisie* ControleDynamiqueSaisie()
{
    return GEditeur;
}

TypeRequeteSaisieEnCours& RequeteSaisieEnCours()
{
    static TypeRequeteSaisieEnCours requete = [] { return GEditeur && GEditeur->SaisieEnCours(); };
    return requete;
}

bool TerminerSaisieEnCours(bool AAnnuler)
{
    const TypeRequeteSaisieEnCours& q = RequeteSaisieEnCours();
    if (!q || !q())
        return false;
    uint8_t& e = EtatSaisie();
    // Bits are added, never cleared here, so an earlier ES_Annuler survives a later validating
    // call and SaisieValidee stays false.
    e |= ES_Valider;
    if (AAnnuler)
        e |= ES_Annuler;
    else
        e |= ES_FinExterieure1 | ES_FinExterieure2;
    return true;
}

} // namespace sorv

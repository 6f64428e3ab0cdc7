#pragma once
// Process-wide registries through which the code that changes the users base
// on behalf of the network tells every interested object which record of
// which table was created, modified or deleted. Main thread only.

#include "core/invoke/InvocateurMultiple.h"
#include "core/types/TypeInfo.h"

namespace sorv {

class TXiUtilisateur;
class TXiGroupeUtilisateurs;
class TXiProfilServeur;
class TXiAffectationUtilisateur;

enum class TypeGenreModifBU : uint8_t { GM_Creation, GM_Modification, GM_Suppression };
SORV_TYPEINFO_ENUM(TypeGenreModifBU, "GM_Creation", "GM_Modification", "GM_Suppression")

// Notifiers: a routine and the object it is called on.
SORV_TYPE_EVENEMENT(TypeNotifierChangementUtilisateurs, TypeGenreModifBU ACommande, uint32_t AIdentUtil,
                    TXiUtilisateur* AUtil)
SORV_TYPE_EVENEMENT(TypeNotifierChangementGroupesUtilisateurs, TypeGenreModifBU ACommande, uint32_t AIdentGroupe,
                    TXiGroupeUtilisateurs* AGroupeUtilisateur)
SORV_TYPE_EVENEMENT(TypeNotifierChangementProfilsServeurs, TypeGenreModifBU ACommande, uint32_t AIdentProfil,
                    TXiProfilServeur* AProfil)
SORV_TYPE_EVENEMENT(TypeNotifierChangementAffectationsUtilisateurs, TypeGenreModifBU ACommande,
                    uint32_t AIdentAffectation, TXiAffectationUtilisateur* AAffectation)

// Appends the notifier (registration order is calling order).
void AjouterNotifierChangementUtilisateurs(const TypeNotifierChangementUtilisateurs& ANotifier);
void AjouterNotifierChangementGroupesUtilisateurs(const TypeNotifierChangementGroupesUtilisateurs& ANotifier);
void AjouterNotifierChangementProfilsServeurs(const TypeNotifierChangementProfilsServeurs& ANotifier);
void AjouterNotifierChangementAffectationsUtilisateurs(
    const TypeNotifierChangementAffectationsUtilisateurs& ANotifier);

// Removes the first entry with the same routine on the same object; the
// others keep their order; nothing when absent.
void RetirerNotifierChangementUtilisateurs(const TypeNotifierChangementUtilisateurs& ANotifier);
void RetirerNotifierChangementGroupesUtilisateurs(const TypeNotifierChangementGroupesUtilisateurs& ANotifier);
void RetirerNotifierChangementProfilsServeurs(const TypeNotifierChangementProfilsServeurs& ANotifier);
void RetirerNotifierChangementAffectationsUtilisateurs(
    const TypeNotifierChangementAffectationsUtilisateurs& ANotifier);

// Calls every registered notifier, in registration order.
void NotifierChangementUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent, TXiUtilisateur* ATable);
void NotifierChangementGroupesUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent, TXiGroupeUtilisateurs* ATable);
void NotifierChangementProfilsServeurs(TypeGenreModifBU ACommande, uint32_t AIdent, TXiProfilServeur* ATable);
void NotifierChangementAffectationsUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent,
                                                TXiAffectationUtilisateur* ATable);

// Empties the four registries (the unit's finalisation).
void ViderNotifiersChangement();

} // namespace sorv

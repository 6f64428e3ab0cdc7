#pragma once
// Services of the relay application that the networking layer calls: the
// connection sequence, the link's connection information, the user on whose
// behalf orders run and the listener's administration. The relay registers
// them at start; a caller that finds none skips its step.

#include "core/invoke/ServiceInvocable.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/types/TypeVersion.h"

namespace sorv {

// The connection sequence.
//   SetEtat: 0 link down, 4 connected, 5 host record or refused login, 9 logged in.
//   VerifierVersionServeur: True to accept the main server; AEnCours is set
//   while an update runs.
#define IPersonnalisationRelais_METHODES(M)                                     \
    M(void, SetEtat, (uint8_t, AEtat))                                          \
    M(bool, VerifierVersionServeur, (const TypeVersion&, AVersion), (bool&, AEnCours)) \
    M(void, VerifierReconnexionAutomatique)
SORV_SERVICE_INVOCABLE(IPersonnalisationRelais, "{86A45887-A2C6-4BC6-966C-ABA4E040828A}",
                       IPersonnalisationRelais_METHODES)

// The link's connection information.
//   SessionOuverte: whether automatic reconnection is armed.
//   OuvrirSession: arming records the moment and asks for the listener after login.
#define IInformationsConnexion_METHODES(M)                                      \
    M(bool, SessionOuverte)                                                     \
    M(void, OuvrirSession, (bool, AOuvrir))                                     \
    M(bool, GetActiverServeurApresConnexion)                                    \
    M(void, SetActiverServeurApresConnexion, (bool, AActiver))
SORV_SERVICE_INVOCABLE(IInformationsConnexion, "{520D4B9E-8ED5-41BF-B4BA-B8D53FADC4E8}",
                       IInformationsConnexion_METHODES)

// The seven values of a connected user's context, in their order.
struct TypeContexteUtilisateur {
    uint32_t IdentConnexion = 0;
    uint32_t IdentConnexionServeur = 0;
    uint32_t IdentConnexionAnnexe = 0;
    uint8_t Statut = 6; // not authorised
    uint8_t GenreUtilisateur = 0;
    uint32_t IdentUtilisateur = 0;
    uint32_t IdentEtendu = 0;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeContexteUtilisateur, SORV_CHAMP_MEMOIRE(IdentConnexion),
                             SORV_CHAMP_MEMOIRE(IdentConnexionServeur), SORV_CHAMP_MEMOIRE(IdentConnexionAnnexe),
                             SORV_CHAMP_MEMOIRE(Statut), SORV_CHAMP_MEMOIRE(GenreUtilisateur),
                             SORV_CHAMP_MEMOIRE(IdentUtilisateur), SORV_CHAMP_MEMOIRE(IdentEtendu))

// The user on whose behalf orders run. DefinirContexte also looks the
// user's login up in the users base, for display.
#define IGestionUtilisateurConnecte_METHODES(M)                                 \
    M(TypeContexteUtilisateur, LireContexte)                                    \
    M(void, DefinirContexte, (const TypeContexteUtilisateur&, AContexte))
SORV_SERVICE_INVOCABLE(IGestionUtilisateurConnecte, "{67DCD5DF-C569-45F7-A1B5-102C96758BC6}",
                       IGestionUtilisateurConnecte_METHODES)

#define IAdministrationGestionPublication_METHODES(M) M(bool, GetArreteParAdministrateur)
SORV_SERVICE_INVOCABLE(IAdministrationGestionPublication, "{810FB86A-5195-462A-8F3E-7A0B8B74D31B}",
                       IAdministrationGestionPublication_METHODES)

} // namespace sorv

#pragma once
// The server role's login decision as a function of what it is given: the
// request, the connection's row and the answers of the users base and of
// the role's handlers, passed in as callbacks. It keeps no state and saves
// nothing: the row's saves come back in order for the role to apply.

#include "net/admission/XiClientConnecte.h"
#include "net/handshake/ParametresIdentification.h"
#include "store/users/TypesUtilisateurs.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorv {

// A login request naming no server profile.
constexpr uint32_t SansProfilServeur = 0;

// The status a request asks for: the automatic request counts as a
// modification request.
constexpr TypeStatutConnection StatutDemande(TypeStatutConnection ADemande)
{
    return ADemande == TypeStatutConnection::DemandeAutomatique ? TypeStatutConnection::DemandeModif : ADemande;
}

// The statuses the guest login may ask for; any other is a refused
// identification.
constexpr bool StatutPermisAuLoginInvite(TypeStatutConnection AStatut)
{
    return AStatut == TypeStatutConnection::DemandeModifRestreinte || AStatut == TypeStatutConnection::DemandeInvite;
}

// The programs that serve others: asking the guest status, their user must
// be a potential administrator.
constexpr bool EstGenreServeur(TypeGenreProcess AGenre)
{
    return AGenre == TypeGenreProcess::GP_Serveur || AGenre == TypeGenreProcess::GP_ServeurHttp
        || AGenre == TypeGenreProcess::GP_Relais || AGenre == TypeGenreProcess::GP_ServiceWeb;
}

// The user a login names, as far as the decision needs it.
struct TypeUtilisateurLogin {
    Cardinal Numero = 0; // in the users table; 0 from the stand-in
    uint32_t Ident = 0;
    uint8_t Genre = 0; // a TypeGenreUtilisateur
    bool AdminPotentiel = false;
};

// A handler's word on a login: True lets it in; it may set the result.
using TAccordLogin = std::function<bool(TypeResultatReponseLogin& AResultat)>;

struct TypeEntreesLogin {
    TypeParametresDemandeLogin Demande;
    // The connection's row as found.
    TypeClientIP Ligne;
    // The row's login deciphers to the guest's.
    bool LoginInvite = false;
    // The users base decides (groups, guests, extended logins); without it
    // a user the login names gets modification.
    bool DroitsParGroupes = false;
    // The user a row's login names (its extended login when AParEtendu);
    // none: nobody. Empty: every login is unknown.
    std::function<std::optional<TypeUtilisateurLogin>(const TypeClientIP& ALigne, TypeStatutConnection AStatut,
                                                      bool AParEtendu)>
        TrouverUtilisateur;
    // The rights of the user's group for a server profile; none: no group
    // (or no such profile).
    std::function<std::optional<TypeGenreAutorisation>(const TypeUtilisateurLogin& AUtilisateur,
                                                       uint32_t AIdentProfilServeur)>
        AutorisationsGroupe;
    // The guest login by the kind of program asking; empty: let in.
    TAccordLogin InviteServeur, InviteHttp, InviteRelais, InviteClient;
    // Restricted modification for a guest-kind user; empty: nobody.
    TAccordLogin ModifRestreinte;
};

struct TypeDecisionLogin {
    TypeStatutConnection Statut = TypeStatutConnection::NonAutorise;
    TypeResultatReponseLogin Resultat = TypeResultatReponseLogin::LoginOk;
    // The row as the decision leaves it (status, user, requested base).
    TypeClientIP Ligne;
    // The row's states to save with notification on the way, in order.
    std::vector<TypeClientIP> Enregistrements;
    // The guest login asked another status on a primary connection: a
    // failed identification for the blacklist.
    bool EchecIdentificationInvite = false;
};

// Up to the status and result; a status not granted never goes with the
// success result. The login check, the row's last changes and the answer
// are the role's.
TypeDecisionLogin DeciderLogin(const TypeEntreesLogin& AEntrees);

} // namespace sorv

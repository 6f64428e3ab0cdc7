/*
 * Builds the connected-user service on the raw users-base pointer taken from the registered
 * manager, which may be null.
 */
#include "relay/application/ServicesBaseUtilisateurs.h"

#include "relay/users/GestionUtilisateurConnecte.h"
#include "store/users/AccesBaseUtilisateurs.h"

namespace sorv {

IPtr<IGestionUtilisateurConnecte> CreerGestionUtilisateurConnecte()
{
    return IPtr<IGestionUtilisateurConnecte>(New<TGestionUtilisateurConnecte>(GetGestionBaseUtilisateurs().get()));
}

} // namespace sorv

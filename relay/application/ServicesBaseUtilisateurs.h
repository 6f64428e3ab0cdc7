#pragma once
// The relay's services over the users base, made apart from the
// application object: the users-base tables and the network orders declare
// classes of the same name, so no source includes both.

#include "core/services/ServicesRelaisIntf.h"

namespace sorv {

// The connected-user service over the registered users-base manager (none
// yet: the service then works without the base).
IPtr<IGestionUtilisateurConnecte> CreerGestionUtilisateurConnecte();

} // namespace sorv

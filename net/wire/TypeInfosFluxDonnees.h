#pragma once
// Types of the connection layer that the client tables hold: the stream
// formats come with the frames, the program kinds with the host records.

#include "core/types/TypeVersion.h"
#include "net/wire/ExceptionsReseau.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"

#include <cstdint>

namespace sorv {

enum class TypeStatutConnection : uint8_t {
    AutoriseModif = 0, AutoriseModifRestreinte = 1, AutoriseConsult = 2, DemandeModif = 3,
    DemandeModifRestreinte = 4, DemandeConsult = 5, NonAutorise = 6, DemandeInvite = 7, DemandeAdmin = 8,
    DemandeAutomatique = 9,
};

// Statuses below this one are granted (modification, restricted
// modification, consultation); from it on they are requests or refusals.
constexpr uint8_t PremierStatutNonAccorde = 3;

constexpr bool EstStatutAccorde(TypeStatutConnection AStatut)
{
    return uint8_t(AStatut) < PremierStatutNonAccorde;
}

} // namespace sorv

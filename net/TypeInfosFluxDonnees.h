#pragma once
// Types of the connection layer that the client tables hold. The connection
// layer owns their behaviour; only the layouts and values are here.

#include "core/Type_ChaineCourteN.h"

#include <cstdint>

namespace sorv {

// One direction's stream format (1 or 2) and key: the key is a
// TypeChaineCourte60 stored unaligned at offset 1, kept here as its bytes.
struct TypeFormatFluxDonnees {
    uint8_t Format = 1;
    uint8_t Cle[sizeof(TypeChaineCourte60)] = {};
    uint8_t Remplissage[5] = {};
};
static_assert(sizeof(TypeFormatFluxDonnees) == 128);

// Entry 0 for emission, entry 1 for reception.
struct TypeInfosFluxDonnees {
    TypeFormatFluxDonnees Format[2];
};
static_assert(sizeof(TypeInfosFluxDonnees) == 256);

enum class TypeGenreProcess : uint8_t {
    GP_Inconnu = 0, GP_Controleur = 1, GP_Serveur = 2, GP_Client = 3, GP_ServeurHttp = 4, GP_Relais = 5,
    GP_ServiceWeb = 6,
};
enum class TypeProduitKorvane : uint8_t {};
enum class TypeDefinitionProtocole : uint8_t { UDP = 0, TCP = 1 };

enum class TypeStatutConnection : uint8_t {
    AutoriseModif = 0, AutoriseModifRestreinte = 1, AutoriseConsult = 2, DemandeModif = 3,
    DemandeModifRestreinte = 4, DemandeConsult = 5, NonAutorise = 6, DemandeInvite = 7, DemandeAdmin = 8,
    DemandeAutomatique = 9,
};

} // namespace sorv

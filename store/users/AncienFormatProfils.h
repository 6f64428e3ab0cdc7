#pragma once
// The old headerless users-base file: four blocks (server profiles, users,
// groups, assignments), each a block version, a count, an ident counter,
// fixed records and an end marker.

#include "core/object/Flux.h"
#include "store/users/TablesUtilisateurs.h"

#include "core/types/TypeVersion.h"

namespace sorv {

constexpr int32_t TailleProfilAncien = 808;
constexpr int32_t TailleUtilisateurAncien = 168;
constexpr int32_t TailleGroupeAncien = 108;
constexpr int32_t TailleAffectationAncienne = 16;
constexpr uint32_t MarqueurFinProfils = 555;
constexpr uint32_t MarqueurFinUtilisateurs = 666;

// Reads the blocks in order into the base's tables (ordinary creations);
// AVersionLue gets 1.0.0.G named "Ostrane" from the groups' block version.
// Raises Exception with the block's text on a wrong version, count or
// marker; a count the stream cannot hold is refused before any allocation.
class TLecteurAncienFormatProfils {
public:
    TLecteurAncienFormatProfils(TStream& AFlux, TBaseXiUtilisateurs& ABase) : FFlux(AFlux), FBase(ABase) {}

    // The blocks still to read, in order.
    int32_t BlocsLus() const { return FBlocsLus; }
    bool BlocDisponible() const { return FBlocsLus < 4; }
    void LireBloc();
    void LireTout();

    TypeVersion VersionLue;
    uint32_t VersionProfils = 0;

private:
    void LireProfils();
    void LireUtilisateurs();
    void LireGroupes();
    void LireAffectations();
    // Block version, count (checked against what is left) and ident counter.
    int32_t LireEnteteBloc(uint32_t& AVersion, int32_t ATailleEnregistrement, TXiClientServeur_& ATable);
    void Lire(void* ATampon, int64_t ANombre);
    uint32_t LireCardinal();

    TStream& FFlux;
    TBaseXiUtilisateurs& FBase;
    int32_t FBlocsLus = 0;
};

} // namespace sorv

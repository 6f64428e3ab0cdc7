#pragma once
// The fixed-size form of a program version kept in base files and exchanged
// between client, relay and server (272 bytes).

#include "core/types/Type_ChaineCourteN.h"

namespace sorv {

struct TypeVersion;

struct TypeNetVersion {
    TypeChaineCourte255Ansi NomApplication;
    uint32_t NoVersion = 0;
    uint32_t NoSousVersion = 0;
    uint32_t NoRelease = 0;
    uint32_t NoSousRelease = 0;

    TypeNetVersion() = default;
    // Exactly four numbers (missing ones 0, further ones dropped); the name
    // through Windows-1252, cut at 255 bytes.
    explicit TypeNetVersion(const TypeVersion& AVersion);
    // Each number cut to its low byte.
    explicit operator TypeVersion() const;
};

SORV_TYPEINFO_RECORD(TypeNetVersion, 272,
                     SORV_CHAMP(NomApplication, 0),
                     SORV_CHAMP(NoVersion, 256),
                     SORV_CHAMP(NoSousVersion, 260),
                     SORV_CHAMP(NoRelease, 264),
                     SORV_CHAMP(NoSousRelease, 268))

} // namespace sorv

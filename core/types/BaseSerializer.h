#pragma once
// Finds the serialiser of a type: the exact types registered at start, then
// the type's own declared serialiser, then one by kind. Answers are cached,
// null included, so a type's serialiser is fixed by its first lookup.

#include "core/types/TypeInfo.h"

namespace sorv {

class TInfosGlobalesSerialiseurs {
public:
    // Descriptors are process-lived: the cache is keyed by their address.
    static TSerialiseur_ GetSerialiseur(const TTypeInfo* ATypeInfo, std::size_t ATaille = 0);
};

} // namespace sorv

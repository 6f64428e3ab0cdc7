#pragma once
// Finds the comparer of a type: the exact types registered at start, then the
// type's own declared comparer, then one by kind and size. Cached, null included.

#include "core/types/TypeInfo.h"

namespace sorv {

class TInfosGlobalesComparateurs {
public:
    static TComparateur_ GetComparateur(const TTypeInfo* ATypeInfo, std::size_t ATaille);
};

} // namespace sorv

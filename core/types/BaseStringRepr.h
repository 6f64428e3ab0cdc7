#pragma once
// Finds the string representation of a type: the type's declared one, or
// none (there is no standard representation by kind). Cached, null included.

#include "core/types/TypeInfo.h"

namespace sorv {

class TInfosGlobalesStringRepr {
public:
    static TClassStringReprDecl GetStringRepr(const TTypeInfo* ATypeInfo, std::size_t ATaille = 0);
};

} // namespace sorv

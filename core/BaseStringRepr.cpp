/*
 * Finds a type's DefaultStringRepr through a cache that is never deleted, so it stays usable
 * during process shutdown.
 */
#include "core/BaseStringRepr.h"

#include "core/CacheParType.h"

namespace sorv {

TClassStringReprDecl TInfosGlobalesStringRepr::GetStringRepr(const TTypeInfo* ATypeInfo, std::size_t)
{
    static auto* cache = new TCacheParType<TClassStringReprDecl>;
    return cache->Trouver(ATypeInfo, [ATypeInfo] { return ATypeInfo->DefaultStringRepr; });
}

} // namespace sorv

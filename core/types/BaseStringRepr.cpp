/*
 * Returns a descriptor's declared string form through a process-lived cache, so a declaration set
 * after the first lookup goes unseen.
 */
#include "core/types/BaseStringRepr.h"

#include "core/types/CacheParType.h"

namespace sorv {

TClassStringReprDecl TInfosGlobalesStringRepr::GetStringRepr(const TTypeInfo* ATypeInfo, std::size_t)
{
    static auto* cache = new TCacheParType<TClassStringReprDecl>;
    return cache->Trouver(ATypeInfo, [ATypeInfo] { return ATypeInfo->DefaultStringRepr; });
}

} // namespace sorv

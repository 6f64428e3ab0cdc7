#include "core/BaseStringRepr.h"

#include <mutex>
#include <unordered_map>

namespace sorv {

namespace {
struct Cache {
    std::mutex Verrou;
    std::unordered_map<const TTypeInfo*, TClassStringReprDecl> Entrees;
};

Cache& LeCache()
{
    static Cache* c = new Cache;
    return *c;
}
} // namespace

TClassStringReprDecl TInfosGlobalesStringRepr::GetStringRepr(const TTypeInfo* ATypeInfo, std::size_t)
{
    if (!ATypeInfo)
        return nullptr;
    Cache& c = LeCache();
    std::lock_guard g(c.Verrou);
    auto it = c.Entrees.find(ATypeInfo);
    if (it != c.Entrees.end())
        return it->second;
    c.Entrees.emplace(ATypeInfo, ATypeInfo->DefaultStringRepr);
    return ATypeInfo->DefaultStringRepr;
}

} // namespace sorv

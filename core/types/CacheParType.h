#pragma once
// One answer per type descriptor, computed on the first lookup and kept
// (null included); safe from any thread. Descriptors live for the whole
// process, so their address is the key.

#include "core/types/TypeInfo.h"

#include <initializer_list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace sorv {

template <class V>
class TCacheParType {
public:
    TCacheParType(std::initializer_list<std::pair<const TTypeInfo* const, V>> AInitiales = {})
        : FEntrees(AInitiales)
    {
    }

    // Null for a null descriptor; otherwise the kept answer, or ACalculer's.
    template <class F>
    V Trouver(const TTypeInfo* ATypeInfo, F&& ACalculer)
    {
        if (!ATypeInfo)
            return nullptr;
        std::lock_guard g(FVerrou);
        auto it = FEntrees.find(ATypeInfo);
        if (it != FEntrees.end())
            return it->second;
        const V v = ACalculer();
        FEntrees.emplace(ATypeInfo, v);
        return v;
    }

private:
    std::mutex FVerrou;
    std::unordered_map<const TTypeInfo*, V> FEntrees;
};

} // namespace sorv

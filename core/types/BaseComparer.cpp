/*
 * Chooses the function that orders two values of a type, from its descriptor and byte size.
 * GetComparateur asks a process-wide cache seeded with exact types; on a miss, the descriptor's
 * own comparer goes before ParGenre's choice by kind. The cache key is the descriptor alone, so
 * the size passed on a type's first lookup settles the answer for later callers.
 */
#include "core/types/BaseComparer.h"

#include "core/types/AttributsRTTI.h"
#include "core/types/CacheParType.h"

namespace sorv {

namespace {

TComparateur_ ParGenre(const TTypeInfo* t, std::size_t taille)
{
    using B = TBaseComparer;
    switch (t->Kind) {
    case TTypeKind::tkInteger:
        switch (taille) {
        case 1: return &B::ComparerByte;
        case 2: return &B::ComparerWord;
        case 4: return &B::ComparerInteger;
        default: return nullptr;
        }
    case TTypeKind::tkChar:
        // One byte: the 16-bit character comparer would read past it.
        return taille == 1 ? &B::ComparerAnsiChar : nullptr;
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
        return taille == 1 ? &B::ComparerByte : nullptr;
    case TTypeKind::tkFloat:
        switch (t->FloatType) {
        case TFloatType::ftSingle: return &B::ComparerRealSingle;
        case TFloatType::ftDouble: return &B::ComparerReal;
        case TFloatType::ftExtended: return &B::ComparerRealExtended;
        default: return nullptr;
        }
    case TTypeKind::tkString:
        return &B::ComparerShortTexte;
    case TTypeKind::tkClass:
        return &B::ComparerTObject;
    case TTypeKind::tkUString:
        // QString is not among the seeded types, so without a declared comparer it is ordered
        // ignoring case.
        return &B::ComparerTexte;
    default:
        return nullptr;
    }
}

} // namespace

TComparateur_ TInfosGlobalesComparateurs::GetComparateur(const TTypeInfo* ATypeInfo, std::size_t ATaille)
{
    using B = TBaseComparer;
    // Allocated once and not deleted, so lookups still work while other statics are being
    // destroyed.
    static auto* cache = new TCacheParType<TComparateur_>{
        {TypeInfo<uint32_t>(), &B::ComparerCardinal}, {TypeInfoDateTime(), &B::ComparerDate},
        {TypeInfo<bool>(), &B::ComparerBoolean},      {TypeInfo<int32_t>(), &B::ComparerInteger},
        {TypeInfo<double>(), &B::ComparerReal},       {TypeInfo<uint16_t>(), &B::ComparerWord},
        {TypeInfo<char16_t>(), &B::ComparerChar},     {TypeInfo<char>(), &B::ComparerAnsiChar},
        {TypeInfo<int64_t>(), &B::ComparerInt64},     {TypeInfo<TGUID>(), &B::ComparerTGUID},
    };
    return cache->Trouver(ATypeInfo, [&] {
        // Runs while the cache holds its non-recursive mutex: a nested GetComparateur call here
        // would deadlock.
        return ATypeInfo->DefaultComparer ? ATypeInfo->DefaultComparer : ParGenre(ATypeInfo, ATaille);
    });
}

} // namespace sorv

/*
 * Chooses the function that serialises a type, given its descriptor, and remembers the choice for
 * the whole process. GetSerialiseur looks first in a shared map seeded with a few common types,
 * then takes the descriptor's own DefaultSerializer, and last lets ParGenre decide from kind and
 * size. A null result means that no serialiser fits, and callers have to expect it.
 */
#include "core/BaseSerializer.h"

#include "core/AttributsRTTI.h"

#include <mutex>
#include <unordered_map>

namespace sorv {

namespace {

// Entries are keyed by descriptor address, not content. Once seeded, Entrees is read and changed
// only with Verrou held.
struct Cache {
    std::mutex Verrou;
    std::unordered_map<const TTypeInfo*, TSerialiseur_> Entrees;
};

Cache& LeCache()
{
    // Kept for the process: lookups may come from finalisers.
    static Cache* c = [] {
        auto* r = new Cache;
        using B = TBaseSerialiseur;
        // Seeded entries are found before any other rule applies. That is how uint32_t gets
        // SerialiserCardinal, where a 4-byte tkInteger in ParGenre gets SerialiserInteger.
        r->Entrees = {
            {TypeInfo<uint32_t>(), &B::SerialiserCardinal}, {TypeInfoDateTime(), &B::SerialiserTDateTime},
            {TypeInfo<bool>(), &B::SerialiserBool},         {TypeInfo<int32_t>(), &B::SerialiserInteger},
            {TypeInfo<double>(), &B::SerialiserReal},       {TypeInfo<uint16_t>(), &B::SerialiserWord},
            {TypeInfo<char16_t>(), &B::SerialiserChar},     {TypeInfo<QString>(), &B::SerialiserString},
        };
        return r;
    }();
    return *c;
}

TSerialiseur_ ParGenre(const TTypeInfo* t)
{
    using B = TBaseSerialiseur;
    switch (t->Kind) {
    case TTypeKind::tkInteger:
        // The standard serialiser writes 32 bits; narrower values are widened
        // on the way out and narrowed back, never read or written past.
        switch (t->Taille) {
        // OrdType decides the sign when widening: the byte 0xFF becomes -1 as otSByte and 255
        // otherwise.
        case 1: return t->OrdType == TOrdType::otSByte ? &B::SerialiserIntegerDepuisShortInt : &B::SerialiserIntegerDepuisByte;
        case 2: return t->OrdType == TOrdType::otSWord ? &B::SerialiserIntegerDepuisSmallInt : &B::SerialiserIntegerDepuisWord;
        case 4: return &B::SerialiserInteger;
        default: return nullptr;
        }
    case TTypeKind::tkChar:
        // Only one-byte characters are handled here; char16_t is served by its seeded entry.
        return t->Taille == 1 ? &B::SerialiserCharDepuisAnsiChar : nullptr;
    case TTypeKind::tkFloat:
        switch (t->FloatType) {
        case TFloatType::ftSingle: return &B::SerialiserRealDepuisSingle;
        case TFloatType::ftDouble: return &B::SerialiserReal;
        case TFloatType::ftExtended: return &B::SerialiserRealDepuisExtended;
        default: return nullptr;
        }
    case TTypeKind::tkString:
        // The standard one reads up to 255 bytes: only for values that hold them.
        return t->MaxLength == 255 ? &B::SerialiserShortString : nullptr;
    case TTypeKind::tkUString:
        return &B::SerialiserString;
    default:
        return nullptr;
    }
}

} // namespace

TSerialiseur_ TInfosGlobalesSerialiseurs::GetSerialiseur(const TTypeInfo* ATypeInfo, std::size_t)
{
    if (!ATypeInfo)
        return nullptr;
    Cache& c = LeCache();
    // Held from the search to the insertion, so two threads missing the same type cannot change
    // the map at once.
    std::lock_guard g(c.Verrou);
    auto it = c.Entrees.find(ATypeInfo);
    if (it != c.Entrees.end())
        return it->second;
    const TSerialiseur_ s = ATypeInfo->DefaultSerializer ? ATypeInfo->DefaultSerializer : ParGenre(ATypeInfo);
    // Null is stored too, so an unsupported type is not examined again. A DefaultSerializer set
    // after the first look-up of its type has no effect.
    c.Entrees.emplace(ATypeInfo, s);
    return s;
}

} // namespace sorv

#include "core/types/BaseSerializer.h"

#include "core/types/AttributsRTTI.h"
#include "core/types/CacheParType.h"

namespace sorv {

namespace {

TSerialiseur_ ParGenre(const TTypeInfo* t)
{
    using B = TBaseSerialiseur;
    switch (t->Kind) {
    case TTypeKind::tkInteger:
        // The standard serialiser writes 32 bits; narrower values are widened
        // on the way out and narrowed back, never read or written past.
        switch (t->Taille) {
        case 1: return t->OrdType == TOrdType::otSByte ? &B::SerialiserIntegerDepuisShortInt : &B::SerialiserIntegerDepuisByte;
        case 2: return t->OrdType == TOrdType::otSWord ? &B::SerialiserIntegerDepuisSmallInt : &B::SerialiserIntegerDepuisWord;
        case 4: return &B::SerialiserInteger;
        default: return nullptr;
        }
    case TTypeKind::tkChar:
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
    using B = TBaseSerialiseur;
    // Kept for the process: lookups may come from finalisers.
    static auto* cache = new TCacheParType<TSerialiseur_>{
        {TypeInfo<uint32_t>(), &B::SerialiserCardinal}, {TypeInfoDateTime(), &B::SerialiserTDateTime},
        {TypeInfo<bool>(), &B::SerialiserBool},         {TypeInfo<int32_t>(), &B::SerialiserInteger},
        {TypeInfo<double>(), &B::SerialiserReal},       {TypeInfo<uint16_t>(), &B::SerialiserWord},
        {TypeInfo<char16_t>(), &B::SerialiserChar},     {TypeInfo<QString>(), &B::SerialiserString},
    };
    return cache->Trouver(ATypeInfo, [ATypeInfo] {
        return ATypeInfo->DefaultSerializer ? ATypeInfo->DefaultSerializer : ParGenre(ATypeInfo);
    });
}

} // namespace sorv

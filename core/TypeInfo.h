#pragma once
// Type descriptors: what the platform's run-time type information told the
// formatters about a value. Declared once per type, next to it.

#include "core/SysUtils.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace sorv {

enum class TTypeKind : uint8_t {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass,
    tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface,
    tkInt64, tkDynArray, tkUString, tkClassRef, tkPointer, tkProcedure
};
// The platform's spelling of a kind ("tkRecord").
QString NomGenreType(TTypeKind k);

enum class TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum class TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkUnknown;
    QString Nom;
    std::size_t Taille = 0;            // bytes of a value in memory

    // Ordinals (integers, chars, enumerations) and set elements.
    TOrdType OrdType = TOrdType::otSLong;
    int64_t MinValue = 0;
    int64_t MaxValue = 0;
    QStringList NomsEnum;              // enumerations: member names by ordinal

    TFloatType FloatType = TFloatType::ftDouble;

    // Sets: the element type; dynamic arrays: the element type (may be null).
    const TTypeInfo* TypeElement = nullptr;
    std::size_t TailleElement = 0;

    // Dynamic arrays are std::vector<T> in memory.
    std::size_t (*LongueurTableau)(const void* tableau) = nullptr;
    void (*RedimensionnerTableau)(void* tableau, std::size_t n) = nullptr;
    void* (*DonneesTableau)(void* tableau) = nullptr;

    // Sets: number of bytes in the platform's layout.
    std::size_t TailleEnsemble() const;
    QString NomEnum(int64_t ordinal) const;
};

// TypeInfo<T>() gives the descriptor of T; specialise TypeInfoDe for new types.
template <class T, class = void>
struct TypeInfoDe;

template <class T>
const TTypeInfo* TypeInfo()
{
    return TypeInfoDe<T>::Get();
}

namespace detail {
const TTypeInfo* TypeInfoOrdinal(const char* nom, TOrdType ot, int64_t min, int64_t max, std::size_t taille);
const TTypeInfo* TypeInfoFlottant(const char* nom, TFloatType ft, std::size_t taille);
} // namespace detail

#define SORV_TYPEINFO_ORDINAL(T, nom, ot)                                      \
    template <>                                                                \
    struct TypeInfoDe<T> {                                                     \
        static const TTypeInfo* Get()                                          \
        {                                                                      \
            return detail::TypeInfoOrdinal(nom, TOrdType::ot,                  \
                                           int64_t(std::numeric_limits<T>::min()), \
                                           int64_t(std::numeric_limits<T>::max()), sizeof(T)); \
        }                                                                      \
    };

SORV_TYPEINFO_ORDINAL(int8_t, "ShortInt", otSByte)
SORV_TYPEINFO_ORDINAL(uint8_t, "Byte", otUByte)
SORV_TYPEINFO_ORDINAL(int16_t, "SmallInt", otSWord)
SORV_TYPEINFO_ORDINAL(uint16_t, "Word", otUWord)
SORV_TYPEINFO_ORDINAL(int32_t, "Integer", otSLong)
SORV_TYPEINFO_ORDINAL(uint32_t, "Cardinal", otULong)

template <> struct TypeInfoDe<bool> { static const TTypeInfo* Get(); };
template <> struct TypeInfoDe<char16_t> { static const TTypeInfo* Get(); };
template <> struct TypeInfoDe<int64_t> { static const TTypeInfo* Get(); };
template <> struct TypeInfoDe<float> { static const TTypeInfo* Get(); };
template <> struct TypeInfoDe<double> { static const TTypeInfo* Get(); };
template <> struct TypeInfoDe<long double> { static const TTypeInfo* Get(); };
template <> struct TypeInfoDe<QString> { static const TTypeInfo* Get(); };

// An enumeration: `enum class E : uint8_t`, its member names in ordinal order.
const TTypeInfo* CreerTypeInfoEnum(const char* nom, std::size_t taille, const QStringList& noms);

#define SORV_TYPEINFO_ENUM(E, ...)                                             \
    template <>                                                                \
    struct sorv::TypeInfoDe<E> {                                               \
        static const ::sorv::TTypeInfo* Get()                                  \
        {                                                                      \
            static const ::sorv::TTypeInfo* t =                               \
                ::sorv::CreerTypeInfoEnum(#E, sizeof(E), QStringList{__VA_ARGS__}); \
            return t;                                                          \
        }                                                                      \
    };

// A set over an ordinal element type, in the platform's byte layout.
const TTypeInfo* CreerTypeInfoEnsemble(const char* nom, const TTypeInfo* element);

// A dynamic array of T (std::vector<T>); the element descriptor may be
// withheld to describe an array whose elements carry none.
template <class T>
const TTypeInfo* CreerTypeInfoTableau(const char* nom, const TTypeInfo* element)
{
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkDynArray;
    t->Nom = QString::fromLatin1(nom);
    t->Taille = sizeof(std::vector<T>);
    t->TypeElement = element;
    t->TailleElement = sizeof(T);
    t->LongueurTableau = [](const void* a) { return static_cast<const std::vector<T>*>(a)->size(); };
    t->RedimensionnerTableau = [](void* a, std::size_t n) { static_cast<std::vector<T>*>(a)->resize(n); };
    t->DonneesTableau = [](void* a) -> void* { return static_cast<std::vector<T>*>(a)->data(); };
    return t;
}

template <class T>
struct TypeInfoDe<std::vector<T>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = CreerTypeInfoTableau<T>("TArray", TypeInfo<T>());
        return t;
    }
};

} // namespace sorv

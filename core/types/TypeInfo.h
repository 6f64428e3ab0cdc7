#pragma once
// Type descriptors: what the platform's run-time type information told the
// formatters about a value. Declared once per type, next to it.

#include "core/object/SysUtils.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace sorv {

struct IFormatterTypesSimples;
struct TTypeInfo;

// ------------------------------------------------- per-type services

enum class TypeModeSerialisation : uint8_t { mSerialise = 0, mDeserialise = 1 };

// Three-way comparison of two values in memory: -1, 0 or 1.
using TComparateur_ = int (*)(const void* A, const void* B);
// Writes (mSerialise) or reads (mDeserialise) one value; the formatter's count.
using TSerialiseur_ = int32_t (*)(TypeModeSerialisation AMode, void* AContenu,
                                  IFormatterTypesSimples* AFormatter);

// A string-representation class: its two class operations.
struct TClasseStringRepr {
    const char* Nom;
    void (*ToStringRepr)(const void* AContenu, QString& ARepr);
    bool (*FromStrinRepr)(void* AContenu, const QString& ARepr);
};
using TClassStringReprDecl = const TClasseStringRepr*;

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

    // Static arrays: element count, and the enumeration indexing them (if any).
    std::size_t NombreElements = 0;
    const TTypeInfo* TypeIndex = nullptr;

    // Records: their fields in declaration order.
    struct Champ {
        QString Nom;
        std::size_t Offset;
        const TTypeInfo* Type; // null for a field described by nothing
    };
    std::vector<Champ> Champs;

    // Platform short strings (string[N]): the declared maximum length.
    int MaxLength = 0;

    // Interfaces: their GUID, and the declaration of an invocable service
    // when the interface was declared as one (null otherwise).
    TGUID Guid{};
    const struct TDeclarationService* Service = nullptr;

    // Dynamic arrays: make an empty array in raw memory, and destroy one.
    void (*ConstruireTableau)(void* memoire) = nullptr;
    void (*DetruireTableau)(void* tableau) = nullptr;

    // Services the type names for itself; they win over the choice by kind.
    TComparateur_ DefaultComparer = nullptr;
    TSerialiseur_ DefaultSerializer = nullptr;
    TClassStringReprDecl DefaultStringRepr = nullptr;

    // Credentials: never traced, dumped or shown.
    bool Secret = false;

    // Sets: number of bytes in the platform's layout.
    std::size_t TailleEnsemble() const;
    QString NomEnum(int64_t ordinal) const;
};
using TChampRecord = TTypeInfo::Champ;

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

// Date-times are doubles in memory; fields that hold one name this descriptor
// so that they get the date services rather than the Double ones.
const TTypeInfo* TypeInfoDateTime();

template <> struct TypeInfoDe<char> { static const TTypeInfo* Get(); };     // AnsiChar
template <> struct TypeInfoDe<TGUID> { static const TTypeInfo* Get(); };

// Object references (TObject descendants).
const TTypeInfo* CreerTypeInfoClasse(const char* nom);
template <class T>
struct TypeInfoDe<T*, std::enable_if_t<std::is_base_of_v<TObject, T>>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = CreerTypeInfoClasse(T::Classe().Nom);
        return t;
    }
};

// An enumeration: `enum class E : uint8_t`, its member names in ordinal order.
const TTypeInfo* CreerTypeInfoEnum(const char* nom, std::size_t taille, const QStringList& noms);

// Declares E's member names, inside namespace sorv:
//   enum class TJour : uint8_t { lun, mar };
//   SORV_TYPEINFO_ENUM(TJour, "lun", "mar")
#define SORV_TYPEINFO_ENUM(E, ...)                                             \
    template <>                                                                \
    struct TypeInfoDe<E> {                                                     \
        [[maybe_unused]] static constexpr std::size_t Nombre = std::array{__VA_ARGS__}.size(); \
        static const ::sorv::TTypeInfo* Get()                                  \
        {                                                                      \
            static const ::sorv::TTypeInfo* t =                               \
                ::sorv::CreerTypeInfoEnum(#E, sizeof(E), QStringList{__VA_ARGS__}); \
            return t;                                                          \
        }                                                                      \
    };

// Number of members of an enumeration declared with SORV_TYPEINFO_ENUM.
template <class E>
inline constexpr std::size_t NombreValeurs = TypeInfoDe<E>::Nombre;

// A set over an ordinal element type, in the platform's byte layout.
const TTypeInfo* CreerTypeInfoEnsemble(const char* nom, const TTypeInfo* element);
// An ordinal subrange min..max stored in `taille` bytes (set elements).
const TTypeInfo* CreerTypeInfoIntervalle(int64_t min, int64_t max, std::size_t taille);

// A set of the ordinals Min..Max: only the bytes from the one holding Min to
// the one holding Max, bit (v mod 8) of byte (v - Min rounded down to 8) / 8.
template <int64_t Min, int64_t Max>
struct TEnsembleOrdinal {
    static_assert(Min >= 0 && Min <= Max && Max <= 255, "the platform's sets hold 0..255");
    static constexpr int64_t Bas = Min & ~int64_t(7);
    static constexpr std::size_t Taille = std::size_t(((Max & ~int64_t(7)) - Bas) / 8 + 1);

    uint8_t Octets[Taille] = {};

    bool Contient(int64_t v) const
    {
        return v >= Min && v <= Max && (Octets[(v - Bas) / 8] >> ((v - Bas) % 8)) & 1;
    }
    void Inclure(int64_t v)
    {
        if (v >= Min && v <= Max)
            Octets[(v - Bas) / 8] |= uint8_t(1u << ((v - Bas) % 8));
    }
    void Exclure(int64_t v)
    {
        if (v >= Min && v <= Max)
            Octets[(v - Bas) / 8] &= uint8_t(~(1u << ((v - Bas) % 8)));
    }
    bool operator==(const TEnsembleOrdinal&) const = default;
};

template <int64_t Min, int64_t Max>
struct TypeInfoDe<TEnsembleOrdinal<Min, Max>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t =
            CreerTypeInfoEnsemble("set", CreerTypeInfoIntervalle(Min, Max, 1));
        return t;
    }
};

// A set of an enumeration declared with SORV_TYPEINFO_ENUM.
template <class E>
struct TEnsemble : TEnsembleOrdinal<0, int64_t(NombreValeurs<E>) - 1> {
    TEnsemble() = default;
    TEnsemble(std::initializer_list<E> valeurs)
    {
        for (E v : valeurs)
            Inclure(v);
    }
    bool Contient(E v) const { return TEnsembleOrdinal<0, int64_t(NombreValeurs<E>) - 1>::Contient(int64_t(v)); }
    void Inclure(E v) { TEnsembleOrdinal<0, int64_t(NombreValeurs<E>) - 1>::Inclure(int64_t(v)); }
    void Exclure(E v) { TEnsembleOrdinal<0, int64_t(NombreValeurs<E>) - 1>::Exclure(int64_t(v)); }
};

template <class E>
struct TypeInfoDe<TEnsemble<E>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = CreerTypeInfoEnsemble("set", TypeInfo<E>());
        return t;
    }
};

// A static array of n elements; `index` is the enumeration indexing it, or null.
const TTypeInfo* CreerTypeInfoTableauStatique(const TTypeInfo* element, std::size_t tailleElement,
                                              std::size_t n, const TTypeInfo* index);

template <class T, std::size_t N>
struct TypeInfoDe<T[N]> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = CreerTypeInfoTableauStatique(TypeInfo<T>(), sizeof(T), N, nullptr);
        return t;
    }
};

// array[E] of T: one element per member of E, in ordinal order.
template <class E, class T>
struct TTableauEnum {
    T Elements[NombreValeurs<E>];

    T& operator[](E e) { return Elements[std::size_t(e)]; }
    const T& operator[](E e) const { return Elements[std::size_t(e)]; }
    bool operator==(const TTableauEnum&) const = default;
};

template <class E, class T>
struct TypeInfoDe<TTableauEnum<E, T>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t =
            CreerTypeInfoTableauStatique(TypeInfo<T>(), sizeof(T), NombreValeurs<E>, TypeInfo<E>());
        return t;
    }
};

// The platform's short string string[N]: a length byte and N bytes.
template <int N>
struct ShortStringN {
    static_assert(N > 0 && N <= 255);
    uint8_t Longueur = 0;
    uint8_t Octets[N] = {};
};
using ShortString = ShortStringN<255>;
const TTypeInfo* CreerTypeInfoShortString(int maxLength);
template <int N>
struct TypeInfoDe<ShortStringN<N>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = CreerTypeInfoShortString(N);
        return t;
    }
};

// ------------------------------------------------------------- records

// A record type may name its own services, as the platform's type attributes
// did, with member aliases to declaration classes:
//   using DefaultComparer = TMonComparer;       // static GetComparateur()
//   using DefaultSerializer = TMonSerialiseur;  // static GetSerialiseur()
//   using DefaultStringRepr = TMaRepr;          // static Classe()
//   static constexpr bool Secret = true;         // a credential
template <class T>
void AppliquerAttributs(TTypeInfo& t)
{
    if constexpr (requires { T::DefaultComparer::GetComparateur(); })
        t.DefaultComparer = T::DefaultComparer::GetComparateur();
    if constexpr (requires { T::DefaultSerializer::GetSerialiseur(); })
        t.DefaultSerializer = T::DefaultSerializer::GetSerialiseur();
    if constexpr (requires { T::DefaultStringRepr::Classe(); })
        t.DefaultStringRepr = T::DefaultStringRepr::Classe();
    if constexpr (requires { T::Secret; })
        t.Secret = T::Secret;
}

TTypeInfo* CreerTypeInfoRecord(const char* nom, std::size_t taille, std::initializer_list<TChampRecord> champs);

namespace detail {
// Compile-time check of a field's offset in the stored layout.
template <std::size_t Obtenu, std::size_t Attendu>
constexpr std::size_t OffsetVerifie()
{
    static_assert(Obtenu == Attendu, "field offset differs from the stored layout");
    return Obtenu;
}
} // namespace detail

// Declares a record field by field, in declaration order, with the size and
// each field's offset of its stored layout (both checked at compile time):
//   struct TPoint { int32_t X; uint16_t Y; uint16_t Z; };
//   SORV_TYPEINFO_RECORD(TPoint, 8, SORV_CHAMP(X, 0), SORV_CHAMP(Y, 4), SORV_CHAMP(Z, 6))
// Use inside namespace sorv; the record must be standard-layout.
#define SORV_TYPEINFO_RECORD(T, taille, ...)                                   \
    template <>                                                                \
    struct TypeInfoDe<T> {                                                     \
        using TRecord = T;                                                     \
        static_assert(sizeof(T) == (taille), #T ": size differs from the stored layout"); \
        static const ::sorv::TTypeInfo* Get()                                  \
        {                                                                      \
            static const ::sorv::TTypeInfo* t = [] {                          \
                ::sorv::TTypeInfo* r = ::sorv::CreerTypeInfoRecord(#T, sizeof(T), {__VA_ARGS__}); \
                ::sorv::AppliquerAttributs<T>(*r);                             \
                return r;                                                      \
            }();                                                               \
            return t;                                                          \
        }                                                                      \
    };

// A field named after its member.
#define SORV_CHAMP(membre, offset) SORV_CHAMP_NOMME(#membre, membre, offset)
// A field whose stored name differs from the member's.
#define SORV_CHAMP_NOMME(nom, membre, offset)                                  \
    SORV_CHAMP_TYPE(nom, membre, offset, ::sorv::TypeInfo<decltype(TRecord::membre)>())
// A field with an explicit descriptor (TypeInfoDateTime(), or null for none).
#define SORV_CHAMP_TYPE(nom, membre, offset, typeinfo)                         \
    ::sorv::TChampRecord{QStringLiteral(nom),                                  \
                         ::sorv::detail::OffsetVerifie<offsetof(TRecord, membre), (offset)>(), \
                         (typeinfo)}

// Declares a record that lives only in memory (never copied raw to the wire
// or a file) field by field, in declaration order; offsets and size are the
// compiler's, so none is written by hand:
//   struct TLigne { QString Nom; int32_t Age; };
//   SORV_TYPEINFO_RECORD_MEMOIRE(TLigne, SORV_CHAMP_MEMOIRE(Nom), SORV_CHAMP_MEMOIRE(Age))
// Records that travel raw keep SORV_TYPEINFO_RECORD and its asserted layout.
#define SORV_TYPEINFO_RECORD_MEMOIRE(T, ...)                                   \
    template <>                                                                \
    struct TypeInfoDe<T> {                                                     \
        using TRecord = T;                                                     \
        static_assert(std::is_standard_layout_v<T>, #T ": offsets need a standard-layout record"); \
        static const ::sorv::TTypeInfo* Get()                                  \
        {                                                                      \
            static const ::sorv::TTypeInfo* t = [] {                          \
                ::sorv::TTypeInfo* r = ::sorv::CreerTypeInfoRecord(#T, sizeof(T), {__VA_ARGS__}); \
                ::sorv::AppliquerAttributs<T>(*r);                             \
                return r;                                                      \
            }();                                                               \
            return t;                                                          \
        }                                                                      \
    };

// A field of an in-memory record, named after its member.
#define SORV_CHAMP_MEMOIRE(membre) SORV_CHAMP_MEMOIRE_TYPE(#membre, membre, ::sorv::TypeInfo<decltype(TRecord::membre)>())
// A field of an in-memory record with its own name and descriptor.
#define SORV_CHAMP_MEMOIRE_TYPE(nom, membre, typeinfo)                         \
    ::sorv::TChampRecord{QStringLiteral(nom), offsetof(TRecord, membre), (typeinfo)}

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
    t->ConstruireTableau = [](void* m) { new (m) std::vector<T>(); };
    t->DetruireTableau = [](void* a) { static_cast<std::vector<T>*>(a)->~vector(); };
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

// A QList<T> described as a dynamic array, like std::vector<T>.
template <class T>
struct TypeInfoDe<QList<T>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = [] {
            auto* r = new TTypeInfo;
            r->Kind = TTypeKind::tkDynArray;
            r->Nom = QStringLiteral("TArray");
            r->Taille = sizeof(QList<T>);
            r->TypeElement = TypeInfo<T>();
            r->TailleElement = sizeof(T);
            r->LongueurTableau = [](const void* a) { return std::size_t(static_cast<const QList<T>*>(a)->size()); };
            r->RedimensionnerTableau = [](void* a, std::size_t n) { static_cast<QList<T>*>(a)->resize(qsizetype(n)); };
            r->DonneesTableau = [](void* a) -> void* { return static_cast<QList<T>*>(a)->data(); };
            r->ConstruireTableau = [](void* m) { new (m) QList<T>(); };
            r->DetruireTableau = [](void* a) { static_cast<QList<T>*>(a)->~QList(); };
            return r;
        }();
        return t;
    }
};

} // namespace sorv

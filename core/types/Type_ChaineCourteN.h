/*
 * Holds text in records whose size is fixed at compile time, as a length followed by N character
 * slots, in a UTF-16 form and a one-byte form. Text enters and leaves as QString through the
 * conversion functions of ChaineCourte.h, which receive the capacity N at each call. The one-byte
 * form also has paths that take and give raw bytes without passing through QString. Each
 * instantiation can describe its own layout through TypeInfoDe, and the assertions at the end pin
 * the size and alignment of each capacity in use.
 */
#pragma once
// The short-string family: one record type per capacity, for fixed-size
// records of tables, file headers and wire records. Assignment truncates at
// the capacity and zero-fills; equality compares the whole record.

#include "core/types/ChaineCourte.h"
#include "core/text/Encodage.h"

#include <cstring>

namespace sorv {

template <int N>
struct TypeChaineCourteNAnsi;

template <int N>
using TypeCaracteresChaineCourteN = char16_t[N];
template <int N>
using TypeCaracteresChaineCourteNAnsi = uint8_t[N];

// The UTF-16 form takes 2 + 2 * N bytes. Both members align on 2, so no padding appears between or
// after them.
template <int N>
struct TypeChaineCourteN {
    // Must stay the first member: TypeInfoDe states offset 0 for the length and 2 for the
    // characters.
    uint16_t FLongueur = 0;
    TypeCaracteresChaineCourteN<N> FCaracteres = {};

    using DefaultComparer = TComparerChaineCourte<N>;
    using DefaultSerializer = TAuxSerializerChaineCourte<N>;
    using DefaultStringRepr = TAuxStringReprChaineCourte<N>;

    TypeChaineCourteN() = default;
    // Left implicit so that a QString can be given wherever a record is expected; text beyond N
    // units is lost without any signal to the caller.
    TypeChaineCourteN(const QString& S) { ChaineVersChaineCourte(this, S, N); }
    TypeChaineCourteN& operator=(const QString& S)
    {
        ChaineVersChaineCourte(this, S, N);
        return *this;
    }
    operator QString() const { return ChaineCourteVersChaine(this, N); }

    // From the platform's short string, through Windows-1252.
    void DepuisChaineFixeAnsi(const ShortString& AShortString)
    {
        *this = TEncodage::Ansi()->GetString(
            QByteArray(reinterpret_cast<const char*>(AShortString.Octets), AShortString.Longueur));
    }

    // The slots after the text count too, so two records with the same text differ if their tails
    // differ. The zero-fill on assignment is what makes equal texts give equal bytes; code that
    // writes the members directly must clear the tail as well. With no padding in the record,
    // memcmp meets no undefined bytes.
    bool operator==(const TypeChaineCourteN& B) const { return std::memcmp(this, &B, sizeof B) == 0; }
    // Compares the converted text, unlike the record comparison above, which looks at raw memory.
    bool operator==(const QString& S) const { return QString(*this) == S; }
    // The sum is a QString and is not bound by N; it is cut only if it is assigned back to a
    // record.
    friend QString operator+(const TypeChaineCourteN& A, const QString& S) { return QString(A) + S; }
    friend QString operator+(const QString& S, const TypeChaineCourteN& A) { return S + QString(A); }
};

// The one-byte form takes 1 + N bytes and can sit at any offset, its alignment being 1.
template <int N>
struct TypeChaineCourteNAnsi {
    // One byte counts up to 255, so a greater N would allow texts whose length does not fit here.
    uint8_t FLongueur = 0;
    TypeCaracteresChaineCourteNAnsi<N> FCaracteres = {};

    using DefaultComparer = TComparerChaineCourteAnsi<N>;
    using DefaultSerializer = TAuxSerializerChaineCourte<N, true>;
    using DefaultStringRepr = TAuxStringReprChaineCourteAnsi<N>;

    TypeChaineCourteNAnsi() = default;
    // The text is converted to Windows-1252 on the way in, so characters outside that code page do
    // not survive a round trip.
    TypeChaineCourteNAnsi(const QString& S) { ChaineVersChaineCourteAnsi(this, S, N); }
    TypeChaineCourteNAnsi& operator=(const QString& S)
    {
        ChaineVersChaineCourteAnsi(this, S, N);
        return *this;
    }
    operator QString() const { return ChaineCourteAnsiVersChaine(this, N); }
    // Goes through QString to reach the wide form. A Windows-1252 byte becomes a single UTF-16
    // unit, so the same N is enough and nothing is cut.
    operator TypeChaineCourteN<N>() const { return TypeChaineCourteN<N>(QString(*this)); }
    // The bytes as they are (Windows-1252).
    QByteArray VersAnsiString() const { return ChaineCourteAnsiVersAnsiString(this, N); }
    // Takes bytes that are already encoded, with no pass through QString; the counterpart of
    // VersAnsiString.
    static TypeChaineCourteNAnsi DepuisAnsiString(const QByteArray& S)
    {
        TypeChaineCourteNAnsi r;
        AnsiStringVersChaineCourteAnsi(&r, S, N);
        return r;
    }

    // Unlike the UTF-16 form, this decodes nothing: the source bytes go straight to the byte
    // routine, with N as the limit. Longueur bounds what is read, so the source needs no
    // terminator.
    void DepuisChaineFixeAnsi(const ShortString& AShortString)
    {
        AnsiStringVersChaineCourteAnsi(
            this, QByteArray(reinterpret_cast<const char*>(AShortString.Octets), AShortString.Longueur), N);
    }

    // The same whole-record rule as in the UTF-16 form: leftover bytes after the text make two
    // records unequal.
    bool operator==(const TypeChaineCourteNAnsi& B) const { return std::memcmp(this, &B, sizeof B) == 0; }
    bool operator==(const QString& S) const { return QString(*this) == S; }
    friend QString operator+(const TypeChaineCourteNAnsi& A, const QString& S) { return QString(A) + S; }
    friend QString operator+(const QString& S, const TypeChaineCourteNAnsi& A) { return S + QString(A); }
};

// Describes the UTF-16 form at run time, one description per N.
template <int N>
struct TypeInfoDe<TypeChaineCourteN<N>> {
    static const TTypeInfo* Get()
    {
        // The initialiser of a local static runs once, on the first call for this N, even with
        // several threads; later calls return the same pointer.
        static const TTypeInfo* t = [] {
            // The offsets are written by hand and must follow the members of the record: the
            // characters start at 2, after the 16-bit length.
            TTypeInfo* r = CreerTypeInfoRecord("", sizeof(TypeChaineCourteN<N>),
                                               {{QStringLiteral("FLongueur"), 0, TypeInfo<uint16_t>()},
                                                {QStringLiteral("FCaracteres"), 2, TypeInfo<char16_t[N]>()}});
            // The name depends on N, so it is set after creation with an empty one; N = 60 gives
            // TypeChaineCourte60, the same spelling as the alias below.
            r->Nom = QStringLiteral("TypeChaineCourte%1").arg(N);
            AppliquerAttributs<TypeChaineCourteN<N>>(*r);
            return r;
        }();
        return t;
    }
};

// The same description for the one-byte form, built once per N in the same way.
template <int N>
struct TypeInfoDe<TypeChaineCourteNAnsi<N>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = [] {
            // Here the characters start at 1, right after the one-byte length.
            TTypeInfo* r = CreerTypeInfoRecord("", sizeof(TypeChaineCourteNAnsi<N>),
                                               {{QStringLiteral("FLongueur"), 0, TypeInfo<uint8_t>()},
                                                {QStringLiteral("FCaracteres"), 1, TypeInfo<uint8_t[N]>()}});
            // N = 31 gives TypeChaineCourte31Ansi, again the spelling of the alias.
            r->Nom = QStringLiteral("TypeChaineCourte%1Ansi").arg(N);
            AppliquerAttributs<TypeChaineCourteNAnsi<N>>(*r);
            return r;
        }();
        return t;
    }
};

// The members of the family, one per capacity the system uses.

using TypeChaineCourte30 = TypeChaineCourteN<30>;
using TSerialisateurChaineCourte30 = TAuxSerializerChaineCourte<30>;
using TStringReprChaineCourte30 = TAuxStringReprChaineCourte<30>;
// 2 + 30 * 2 = 62. These records are laid out in files and messages, so a change of layout has to
// stop the build here.
static_assert(sizeof(TypeChaineCourte30) == 62 && alignof(TypeChaineCourte30) == 2);

using TypeChaineCourte31 = TypeChaineCourteN<31>;
using TSerialisateurChaineCourte31 = TAuxSerializerChaineCourte<31>;
using TStringReprChaineCourte31 = TAuxStringReprChaineCourte<31>;
static_assert(sizeof(TypeChaineCourte31) == 64 && alignof(TypeChaineCourte31) == 2);

using TypeChaineCourte32 = TypeChaineCourteN<32>;
using TSerialisateurChaineCourte32 = TAuxSerializerChaineCourte<32>;
using TStringReprChaineCourte32 = TAuxStringReprChaineCourte<32>;
static_assert(sizeof(TypeChaineCourte32) == 66 && alignof(TypeChaineCourte32) == 2);

using TypeChaineCourte40 = TypeChaineCourteN<40>;
using TSerialisateurChaineCourte40 = TAuxSerializerChaineCourte<40>;
using TStringReprChaineCourte40 = TAuxStringReprChaineCourte<40>;
static_assert(sizeof(TypeChaineCourte40) == 82 && alignof(TypeChaineCourte40) == 2);

using TypeChaineCourte48 = TypeChaineCourteN<48>;
using TSerialisateurChaineCourte48 = TAuxSerializerChaineCourte<48>;
using TStringReprChaineCourte48 = TAuxStringReprChaineCourte<48>;
static_assert(sizeof(TypeChaineCourte48) == 98 && alignof(TypeChaineCourte48) == 2);

using TypeChaineCourte50 = TypeChaineCourteN<50>;
using TSerialisateurChaineCourte50 = TAuxSerializerChaineCourte<50>;
using TStringReprChaineCourte50 = TAuxStringReprChaineCourte<50>;
static_assert(sizeof(TypeChaineCourte50) == 102 && alignof(TypeChaineCourte50) == 2);

using TypeChaineCourte60 = TypeChaineCourteN<60>;
using TSerialisateurChaineCourte60 = TAuxSerializerChaineCourte<60>;
using TStringReprChaineCourte60 = TAuxStringReprChaineCourte<60>;
static_assert(sizeof(TypeChaineCourte60) == 122 && alignof(TypeChaineCourte60) == 2);

using TypeChaineCourte128 = TypeChaineCourteN<128>;
using TSerialisateurChaineCourte128 = TAuxSerializerChaineCourte<128>;
using TStringReprChaineCourte128 = TAuxStringReprChaineCourte<128>;
static_assert(sizeof(TypeChaineCourte128) == 258 && alignof(TypeChaineCourte128) == 2);

using TypeChaineCourte200 = TypeChaineCourteN<200>;
using TSerialisateurChaineCourte200 = TAuxSerializerChaineCourte<200>;
using TStringReprChaineCourte200 = TAuxStringReprChaineCourte<200>;
static_assert(sizeof(TypeChaineCourte200) == 402 && alignof(TypeChaineCourte200) == 2);

using TypeChaineCourte255 = TypeChaineCourteN<255>;
using TSerialisateurChaineCourte255 = TAuxSerializerChaineCourte<255>;
using TStringReprChaineCourte255 = TAuxStringReprChaineCourte<255>;
// 2 + 255 * 2 = 512.
static_assert(sizeof(TypeChaineCourte255) == 512 && alignof(TypeChaineCourte255) == 2);

using TypeChaineCourte30Ansi = TypeChaineCourteNAnsi<30>;
using TSerialisateurChaineCourte30Ansi = TAuxSerializerChaineCourte<30, true>;
using TStringReprChaineCourte30Ansi = TAuxStringReprChaineCourteAnsi<30>;
// 1 + 30 = 31; an odd size is possible because an alignment of 1 asks for no padding at the end.
static_assert(sizeof(TypeChaineCourte30Ansi) == 31 && alignof(TypeChaineCourte30Ansi) == 1);

using TypeChaineCourte31Ansi = TypeChaineCourteNAnsi<31>;
using TSerialisateurChaineCourte31Ansi = TAuxSerializerChaineCourte<31, true>;
using TStringReprChaineCourte31Ansi = TAuxStringReprChaineCourteAnsi<31>;
static_assert(sizeof(TypeChaineCourte31Ansi) == 32 && alignof(TypeChaineCourte31Ansi) == 1);

using TypeChaineCourte40Ansi = TypeChaineCourteNAnsi<40>;
using TSerialisateurChaineCourte40Ansi = TAuxSerializerChaineCourte<40, true>;
using TStringReprChaineCourte40Ansi = TAuxStringReprChaineCourteAnsi<40>;
static_assert(sizeof(TypeChaineCourte40Ansi) == 41 && alignof(TypeChaineCourte40Ansi) == 1);

using TypeChaineCourte50Ansi = TypeChaineCourteNAnsi<50>;
using TSerialisateurChaineCourte50Ansi = TAuxSerializerChaineCourte<50, true>;
using TStringReprChaineCourte50Ansi = TAuxStringReprChaineCourteAnsi<50>;
static_assert(sizeof(TypeChaineCourte50Ansi) == 51 && alignof(TypeChaineCourte50Ansi) == 1);

using TypeChaineCourte255Ansi = TypeChaineCourteNAnsi<255>;
using TSerialisateurChaineCourte255Ansi = TAuxSerializerChaineCourte<255, true>;
using TStringReprChaineCourte255Ansi = TAuxStringReprChaineCourteAnsi<255>;
// 1 + 255 = 256. TypeNetVersion counts on this: its first number sits at offset 256, already a
// multiple of 4, so no gap follows the name.
static_assert(sizeof(TypeChaineCourte255Ansi) == 256 && alignof(TypeChaineCourte255Ansi) == 1);

} // namespace sorv

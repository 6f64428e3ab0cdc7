/*
 * Gives fixed-capacity strings that can sit directly inside binary records: a length followed by N
 * characters, 16-bit in one family and 8-bit in the other. Text enters and leaves as QString
 * through conversion functions that receive the capacity N, and the 8-bit family can also exchange
 * raw bytes. Type descriptors expose both fields to run-time type code. The closing macros name a
 * set of capacities and check their sizes at compile time.
 */
#pragma once
// The short-string family: one record type per capacity, for fixed-size
// records of tables, file headers and wire records. Assignment truncates at
// the capacity and zero-fills; equality compares the whole record.

#include "core/ChaineCourte.h"
#include "core/Encodage.h"

#include <cstring>

namespace sorv {

template <int N>
struct TypeChaineCourteNAnsi;

// The length comes first, then the characters, with no padding: N = 30 takes 2 + 60 = 62 bytes.
// Adding a field or a virtual method would change the stored layout.
template <int N>
struct TypeChaineCourteN {
    uint16_t FLongueur = 0;
    // Zeroed from the start, since the record comparison also reads the places past the length.
    char16_t FCaracteres[N] = {};

    using DefaultComparer = TComparerChaineCourte<N>;
    using DefaultSerializer = TAuxSerializerChaineCourte<N>;
    using DefaultStringRepr = TAuxStringReprChaineCourte<N>;

    TypeChaineCourteN() = default;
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

    // Relies on the unused places being zero: two records with the same text but different
    // leftovers compare unequal. The overload for QString compares the text alone.
    bool operator==(const TypeChaineCourteN& B) const { return std::memcmp(this, &B, sizeof B) == 0; }
    bool operator==(const QString& S) const { return QString(*this) == S; }
    friend QString operator+(const TypeChaineCourteN& A, const QString& S) { return QString(A) + S; }
    friend QString operator+(const QString& S, const TypeChaineCourteN& A) { return S + QString(A); }
};

// Same shape with a one-byte length and one-byte characters, so N = 30 takes 31 bytes.
template <int N>
struct TypeChaineCourteNAnsi {
    // One byte cannot hold a length above 255, which bounds a useful N.
    uint8_t FLongueur = 0;
    uint8_t FCaracteres[N] = {};

    using DefaultComparer = TComparerChaineCourteAnsi<N>;
    using DefaultSerializer = TAuxSerializerChaineCourte<N, true>;
    using DefaultStringRepr = TAuxStringReprChaineCourteAnsi<N>;

    TypeChaineCourteNAnsi() = default;
    TypeChaineCourteNAnsi(const QString& S) { ChaineVersChaineCourteAnsi(this, S, N); }
    TypeChaineCourteNAnsi& operator=(const QString& S)
    {
        ChaineVersChaineCourteAnsi(this, S, N);
        return *this;
    }
    operator QString() const { return ChaineCourteAnsiVersChaine(this, N); }
    // Goes through QString, decoding the bytes to 16-bit characters at the same capacity.
    operator TypeChaineCourteN<N>() const { return TypeChaineCourteN<N>(QString(*this)); }
    // The bytes as they are (Windows-1252).
    QByteArray VersAnsiString() const { return ChaineCourteAnsiVersAnsiString(this, N); }
    // Passes the bytes on without a detour through QString, so they must already be in the
    // record's encoding.
    static TypeChaineCourteNAnsi DepuisAnsiString(const QByteArray& S)
    {
        TypeChaineCourteNAnsi r;
        AnsiStringVersChaineCourteAnsi(&r, S, N);
        return r;
    }

    // The short string's bytes are used directly, where the 16-bit family has to decode them
    // first.
    void DepuisChaineFixeAnsi(const ShortString& AShortString)
    {
        AnsiStringVersChaineCourteAnsi(
            this, QByteArray(reinterpret_cast<const char*>(AShortString.Octets), AShortString.Longueur), N);
    }

    bool operator==(const TypeChaineCourteNAnsi& B) const { return std::memcmp(this, &B, sizeof B) == 0; }
    bool operator==(const QString& S) const { return QString(*this) == S; }
    friend QString operator+(const TypeChaineCourteNAnsi& A, const QString& S) { return QString(A) + S; }
    friend QString operator+(const QString& S, const TypeChaineCourteNAnsi& A) { return S + QString(A); }
};

template <int N>
struct TypeInfoDe<TypeChaineCourteN<N>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = [] {
            // Offsets 0 and 2 repeat the struct's layout by hand, so they must follow a change to
            // its fields.
            TTypeInfo* r = CreerTypeInfoRecord("", sizeof(TypeChaineCourteN<N>),
                                               {{QStringLiteral("FLongueur"), 0, TypeInfo<uint16_t>()},
                                                {QStringLiteral("FCaracteres"), 2, TypeInfo<char16_t[N]>()}});
            // The name depends on N, hence the empty one above: N = 40 gives TypeChaineCourte40.
            r->Nom = QStringLiteral("TypeChaineCourte%1").arg(N);
            AppliquerAttributs<TypeChaineCourteN<N>>(*r);
            return r;
        }();
        return t;
    }
};

template <int N>
struct TypeInfoDe<TypeChaineCourteNAnsi<N>> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = [] {
            // Here the characters start at offset 1, right after the one-byte length.
            TTypeInfo* r = CreerTypeInfoRecord("", sizeof(TypeChaineCourteNAnsi<N>),
                                               {{QStringLiteral("FLongueur"), 0, TypeInfo<uint8_t>()},
                                                {QStringLiteral("FCaracteres"), 1, TypeInfo<uint8_t[N]>()}});
            r->Nom = QStringLiteral("TypeChaineCourte%1Ansi").arg(N);
            AppliquerAttributs<TypeChaineCourteNAnsi<N>>(*r);
            return r;
        }();
        return t;
    }
};

// The assertion stops the build if padding appears: for 255 the size must be 2 + 510 = 512, with
// alignment 2.
#define SORV_CHAINE_COURTE(N)                                                  \
    using TypeChaineCourte##N = TypeChaineCourteN<N>;                          \
    using TSerialisateurChaineCourte##N = TAuxSerializerChaineCourte<N>;       \
    using TStringReprChaineCourte##N = TAuxStringReprChaineCourte<N>;          \
    static_assert(sizeof(TypeChaineCourte##N) == 2 + 2 * N && alignof(TypeChaineCourte##N) == 2);
// For 255 the record must be exactly 256 bytes, with alignment 1 so that it fits at any offset.
#define SORV_CHAINE_COURTE_ANSI(N)                                             \
    using TypeChaineCourte##N##Ansi = TypeChaineCourteNAnsi<N>;                \
    using TSerialisateurChaineCourte##N##Ansi = TAuxSerializerChaineCourte<N, true>; \
    using TStringReprChaineCourte##N##Ansi = TAuxStringReprChaineCourteAnsi<N>; \
    static_assert(sizeof(TypeChaineCourte##N##Ansi) == 1 + N && alignof(TypeChaineCourte##N##Ansi) == 1);

SORV_CHAINE_COURTE(30)
SORV_CHAINE_COURTE(31)
SORV_CHAINE_COURTE(32)
SORV_CHAINE_COURTE(40)
SORV_CHAINE_COURTE(48)
SORV_CHAINE_COURTE(50)
SORV_CHAINE_COURTE(60)
SORV_CHAINE_COURTE(128)
SORV_CHAINE_COURTE(200)
SORV_CHAINE_COURTE(255)
SORV_CHAINE_COURTE_ANSI(30)
SORV_CHAINE_COURTE_ANSI(31)
SORV_CHAINE_COURTE_ANSI(40)
SORV_CHAINE_COURTE_ANSI(50)
SORV_CHAINE_COURTE_ANSI(255)

#undef SORV_CHAINE_COURTE
#undef SORV_CHAINE_COURTE_ANSI

} // namespace sorv

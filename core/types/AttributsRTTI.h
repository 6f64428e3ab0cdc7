#pragma once
// Declaration classes of the per-type services (serialiser, comparer,
// string representation) and the standard functions they choose from.

#include "core/types/TypeInfo.h"

#include <QString>

namespace sorv {

// Holds the standard comparison functions; each gives -1, 0 or 1.
class TBaseComparer {
public:
    static int ComparerAnsiChar(const void* A, const void* B);
    static int ComparerBoolean(const void* A, const void* B);
    static int ComparerByte(const void* A, const void* B);
    static int ComparerChar(const void* A, const void* B);
    static int ComparerWord(const void* A, const void* B);
    static int ComparerCardinal(const void* A, const void* B);
    static int ComparerInteger(const void* A, const void* B);
    static int ComparerLongInt(const void* A, const void* B);
    static int ComparerInt64(const void* A, const void* B);
    static int ComparerTObject(const void* A, const void* B);
    static int ComparerDate(const void* A, const void* B);
    static int ComparerDouble(const void* A, const void* B);
    // Equal within max(1E-12, 1E-12 x the smaller magnitude).
    static int ComparerReal(const void* A, const void* B);
    // Single and Extended values, with ComparerReal's tolerance.
    static int ComparerRealSingle(const void* A, const void* B);
    static int ComparerRealExtended(const void* A, const void* B);
    // Date-times by year and month only.
    static int ComparerMois(const void* A, const void* B);
    static int ComparerString(const void* A, const void* B); // QString, locale, case-sensitive
    static int ComparerTexte(const void* A, const void* B);  // QString, locale, ignoring case
    // Platform short strings (length byte, then Windows-1252 bytes).
    static int ComparerShortString(const void* A, const void* B);
    static int ComparerShortTexte(const void* A, const void* B);
    static int ComparerTGUID(const void* A, const void* B);

    // Locale-aware comparison of two texts (the user's locale), -1, 0 or 1.
    static int ComparerLocale(const QString& A, const QString& B, bool AIgnorerCasse);
};

// A comparer declaration: a class with `static TComparateur_ GetComparateur()`.
class TComparerDecl : public TBaseComparer {};

// Holds the standard serialiser functions.
class TBaseSerialiseur {
public:
    using M = TypeModeSerialisation;
    using F = IFormatterTypesSimples;
    static int32_t SerialiserBool(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserChar(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserShortInt(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserSmallInt(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserLongInt(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserInt64(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserInteger(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserByte(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserWord(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserLongWord(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserCardinal(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserSingle(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserDouble(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserExtended(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserReal(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserTDateTime(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserString(M AMode, void* AContenu, F* AFormatter);
    // ShortString (string[255]) through Windows-1252; read cut at 255 bytes.
    static int32_t SerialiserShortString(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserTClass(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserGUID(M AMode, void* AContenu, F* AFormatter);

    // The by-kind choice keeps the standard functions' bytes on the stream
    // but reads and writes values of their own width in memory.
    static int32_t SerialiserIntegerDepuisShortInt(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserIntegerDepuisSmallInt(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserIntegerDepuisByte(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserIntegerDepuisWord(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserRealDepuisSingle(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserRealDepuisExtended(M AMode, void* AContenu, F* AFormatter);
    static int32_t SerialiserCharDepuisAnsiChar(M AMode, void* AContenu, F* AFormatter);
};

// A serialiser declaration: a class with `static TSerialiseur_ GetSerialiseur()`.
class TSerializerDecl : public TBaseSerialiseur {};

// A string-representation declaration: a class with
//   static void ToStringRepr(const void* AContenu, QString& ARepr);
//   static bool FromStrinRepr(void* AContenu, const QString& ARepr); // base: False
// whose Classe() is what descriptors keep (a string-form token, not a TClasse: SORV_CLASSE does not apply).
class TStringReprDecl {
public:
    static bool FromStrinRepr(void*, const QString&) { return false; }
};

template <class D>
TClassStringReprDecl ClasseStringRepr(const char* nom)
{
    static const TClasseStringRepr c{nom, &D::ToStringRepr, &D::FromStrinRepr};
    return &c;
}

} // namespace sorv

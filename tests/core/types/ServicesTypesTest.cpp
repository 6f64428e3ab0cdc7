/*
 * Checks how a comparer, a serialiser and a string form are chosen for a type descriptor, then how
 * the chosen functions behave. Exact types registered at start come first, then the services a
 * type declares, then a choice by kind and size; null means there is no service. The answer is
 * kept after the first lookup, so a descriptor must be complete before it is looked up. The last
 * tests run the standard functions on values picked at the edges of their rules.
 */
#include "core/types/AttributsRTTI.h"
#include "core/types/BaseComparer.h"
#include "core/types/BaseSerializer.h"
#include "core/types/BaseStringRepr.h"
#include "core/object/BinaryFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace sorv {

enum class TPetit : uint8_t { p0, p1, p2 };
SORV_TYPEINFO_ENUM(TPetit, "p0", "p1", "p2")
enum class TLarge : uint16_t { l0, l1 };
SORV_TYPEINFO_ENUM(TLarge, "l0", "l1")

// A record naming its own three services.
struct TAvecServices {
    int32_t V;
    // 42 and 7 are results the standard functions do not give for such a record, and both
    // functions ignore their pointers, so the tests may pass null.
    static int Comparer(const void*, const void*) { return 42; }
    static int32_t Serialiser(TypeModeSerialisation, void*, IFormatterTypesSimples*) { return 7; }
    // Comp, Ser and Repr are tied to the record by the three aliases at its end. TSansServices has
    // the same field without the aliases, and its lookups return null.
    struct Comp : TComparerDecl { static TComparateur_ GetComparateur() { return &Comparer; } };
    struct Ser : TSerializerDecl { static TSerialiseur_ GetSerialiseur() { return &Serialiser; } };
    struct Repr : TStringReprDecl {
        static void ToStringRepr(const void*, QString& s) { s = QStringLiteral("repr"); }
        // Repr has no function for reading text, so the class built here answers false to
        // FromStrinRepr.
        static TClassStringReprDecl Classe() { return ClasseStringRepr<Repr>("Repr"); }
    };
    using DefaultComparer = Comp;
    using DefaultSerializer = Ser;
    using DefaultStringRepr = Repr;
};
SORV_TYPEINFO_RECORD(TAvecServices, 4, SORV_CHAMP(V, 0))

struct TSansServices {
    int32_t V;
};
SORV_TYPEINFO_RECORD(TSansServices, 4, SORV_CHAMP(V, 0))

namespace {

using C = TInfosGlobalesComparateurs;
using S = TInfosGlobalesSerialiseurs;
using B = TBaseComparer;
using BS = TBaseSerialiseur;

TEST(ServicesTypes, DeclaredServicesWinWhateverTheKind)
{
    const TTypeInfo* t = TypeInfo<TAvecServices>();
    EXPECT_EQ(C::GetComparateur(t, 4), &TAvecServices::Comparer);
    EXPECT_EQ(S::GetSerialiseur(t), &TAvecServices::Serialiser);
    ASSERT_NE(TInfosGlobalesStringRepr::GetStringRepr(t), nullptr);
    QString s;
    TInfosGlobalesStringRepr::GetStringRepr(t)->ToStringRepr(nullptr, s);
    EXPECT_EQ(s, QStringLiteral("repr"));
    EXPECT_FALSE(TInfosGlobalesStringRepr::GetStringRepr(t)->FromStrinRepr(nullptr, s));
}

TEST(ServicesTypes, RecordWithoutAttributesHasNoService)
{
    const TTypeInfo* t = TypeInfo<TSansServices>();
    // There is no fallback to comparing field by field or byte by byte: a record that declares
    // nothing has no comparer, and the caller must expect null.
    EXPECT_EQ(C::GetComparateur(t, 4), nullptr);
    EXPECT_EQ(S::GetSerialiseur(t), nullptr);
    EXPECT_EQ(TInfosGlobalesStringRepr::GetStringRepr(t), nullptr);
    EXPECT_EQ(C::GetComparateur(nullptr, 4), nullptr);
}

TEST(ServicesTypes, ExactTypesComeBeforeTheDeclaredService)
{
    // An exact type registered at start keeps its service even if its
    // descriptor later names another.
    auto* t = const_cast<TTypeInfo*>(TypeInfo<uint16_t>());
    auto* avant = t->DefaultComparer;
    t->DefaultComparer = &TAvecServices::Comparer;
    EXPECT_EQ(C::GetComparateur(t, 2), &B::ComparerWord);
    t->DefaultComparer = avant;
    EXPECT_EQ(S::GetSerialiseur(TypeInfoDateTime()), &BS::SerialiserTDateTime);
    // TDateTime has a descriptor of its own: with the same size of 8 as double, it gets the date
    // comparer and double the real one.
    EXPECT_EQ(C::GetComparateur(TypeInfoDateTime(), 8), &B::ComparerDate);
    EXPECT_EQ(C::GetComparateur(TypeInfo<double>(), 8), &B::ComparerReal);
}

TEST(ServicesTypes, NegativeAnswerIsCached)
{
    // Being static, the descriptor lives as long as the program, so its address cannot be taken by
    // another descriptor while the cached answers exist.
    static TTypeInfo t = [] {
        TTypeInfo r;
        r.Kind = TTypeKind::tkRecord;
        r.Nom = QStringLiteral("TTardif");
        r.Taille = 4;
        return r;
    }();
    // These three lookups have to come before the assignments below, because they are what fixes
    // the null answers.
    EXPECT_EQ(C::GetComparateur(&t, 4), nullptr);
    EXPECT_EQ(S::GetSerialiseur(&t), nullptr);
    EXPECT_EQ(TInfosGlobalesStringRepr::GetStringRepr(&t), nullptr);
    // Fixed by the first lookup: a service named afterwards is not seen.
    t.DefaultComparer = &TAvecServices::Comparer;
    t.DefaultSerializer = &TAvecServices::Serialiser;
    t.DefaultStringRepr = TAvecServices::Repr::Classe();
    EXPECT_EQ(C::GetComparateur(&t, 4), nullptr);
    EXPECT_EQ(S::GetSerialiseur(&t), nullptr);
    EXPECT_EQ(TInfosGlobalesStringRepr::GetStringRepr(&t), nullptr);
}

TEST(ServicesTypes, ComparerByKindAndSize)
{
    struct Cas { const char* nom; const TTypeInfo* t; std::size_t taille; TComparateur_ attendu; };
    // Integers are chosen by width, and the signed ShortInt and SmallInt share the unsigned
    // comparers of Byte and Word. One-byte enums and sets compare as a byte, while a two-byte enum
    // gets none.
    const Cas cas[] = {
        {"ShortInt", TypeInfo<int8_t>(), 1, &B::ComparerByte},
        {"SmallInt", TypeInfo<int16_t>(), 2, &B::ComparerWord},
        {"Cardinal", TypeInfo<uint32_t>(), 4, &B::ComparerCardinal},
        {"enum 1", TypeInfo<TPetit>(), 1, &B::ComparerByte},
        {"enum 2", TypeInfo<TLarge>(), 2, nullptr},
        {"set", TypeInfo<TEnsemble<TPetit>>(), 1, &B::ComparerByte},
        {"Single", TypeInfo<float>(), 4, &B::ComparerRealSingle},
        {"AnsiChar", TypeInfo<char>(), 1, &B::ComparerAnsiChar},
        {"string", TypeInfo<QString>(), sizeof(QString), &B::ComparerTexte},
        {"ShortString", TypeInfo<ShortString>(), 256, &B::ComparerShortTexte},
        {"TObject", TypeInfo<TObject*>(), sizeof(void*), &B::ComparerTObject},
        {"TGUID", TypeInfo<TGUID>(), 16, &B::ComparerTGUID},
        {"Int64", TypeInfo<int64_t>(), 8, &B::ComparerInt64},
        {"array", TypeInfo<uint8_t[3]>(), 3, nullptr},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(C::GetComparateur(c.t, c.taille), c.attendu) << c.nom;
}

TEST(ServicesTypes, SerialiserByKind)
{
    struct Cas { const char* nom; const TTypeInfo* t; TSerialiseur_ attendu; };
    // Having a comparer does not imply having a serialiser: the one-byte enum, the set and TGUID
    // have the first and not the second. ShortString has a serialiser, but a string[10] does not
    // share it.
    const Cas cas[] = {
        {"Integer", TypeInfo<int32_t>(), &BS::SerialiserInteger},
        {"Cardinal", TypeInfo<uint32_t>(), &BS::SerialiserCardinal},
        {"ShortInt", TypeInfo<int8_t>(), &BS::SerialiserIntegerDepuisShortInt},
        {"Byte", TypeInfo<uint8_t>(), &BS::SerialiserIntegerDepuisByte},
        {"SmallInt", TypeInfo<int16_t>(), &BS::SerialiserIntegerDepuisSmallInt},
        {"Single", TypeInfo<float>(), &BS::SerialiserRealDepuisSingle},
        {"Extended", TypeInfo<long double>(), &BS::SerialiserRealDepuisExtended},
        {"AnsiChar", TypeInfo<char>(), &BS::SerialiserCharDepuisAnsiChar},
        {"ShortString", TypeInfo<ShortString>(), &BS::SerialiserShortString},
        {"string[10]", TypeInfo<ShortStringN<10>>(), nullptr},
        {"enum", TypeInfo<TPetit>(), nullptr},
        {"set", TypeInfo<TEnsemble<TPetit>>(), nullptr},
        {"TGUID", TypeInfo<TGUID>(), nullptr},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(S::GetSerialiseur(c.t), c.attendu) << c.nom;
}

// A narrow value keeps the standard 32-bit (or 8-byte) form on the stream but
// is never read or written past its own bytes.
TEST(ServicesTypes, NarrowValuesStayInsideTheirWidth)
{
    // A 32-bit access through valeur would cover exactly valeur and the three bytes of apres, so
    // the BB bytes reveal both a read and a write that are too wide.
    struct Garde { uint8_t avant; uint8_t valeur; uint8_t apres[3]; };
    Garde g{0xAA, 0xFE, {0xBB, 0xBB, 0xBB}};
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    TSerialiseur_ s = S::GetSerialiseur(TypeInfo<uint8_t>());
    EXPECT_EQ(s(TypeModeSerialisation::mSerialise, &g.valeur, f.get()), 4);
    auto* flux = static_cast<TMemoryStream*>(f->GetFlux());
    // The upper bytes are zeros and not the BB neighbours: the byte was widened before it was
    // written.
    EXPECT_EQ(flux->Data(), QByteArray::fromHex("fe000000"));

    // Reading 0x11223344 stores only the low byte.
    flux->Clear();
    // The bytes are put in place directly, lowest first. Clear also moves the position back to the
    // start, so the read needs no SetPosition.
    flux->Data() = QByteArray::fromHex("44332211");
    EXPECT_EQ(s(TypeModeSerialisation::mDeserialise, &g.valeur, f.get()), 4);
    EXPECT_EQ(g.valeur, 0x44);
    EXPECT_EQ(g.avant, 0xAA);
    EXPECT_EQ(g.apres[0], 0xBB);

    float x = 1.5f;
    flux->Clear();
    // A Single travels as an 8-byte real. 1.5 is exact in both widths, so the comparison after the
    // round trip can be strict.
    EXPECT_EQ(S::GetSerialiseur(TypeInfo<float>())(TypeModeSerialisation::mSerialise, &x, f.get()), 8);
    flux->SetPosition(0);
    // Cleared so that the value checked below can come from nowhere but the stream.
    x = 0;
    S::GetSerialiseur(TypeInfo<float>())(TypeModeSerialisation::mDeserialise, &x, f.get());
    EXPECT_EQ(x, 1.5f);
}

TEST(ServicesTypes, StandardComparers)
{
    const int8_t moinsUn = -1, un = 1;
    // As an unsigned byte -1 is 255, which is greater than 1.
    EXPECT_EQ(C::GetComparateur(TypeInfo<int8_t>(), 1)(&moinsUn, &un), 1) << "ShortInt compares unsigned";

    struct Cas { double a, b; int attendu; };
    // The tolerance is relative: 1e-13 counts as equal and 1e-11 does not. At 1e20 the two values
    // are about 1e7 apart and still equal, which a fixed tolerance would not allow.
    const Cas reels[] = {{1.0, 1.0 + 1e-13, 0}, {1.0, 1.0 + 1e-11, -1}, {2.0, 1.0, 1}, {1e20, 1e20 * (1 + 1e-13), 0}};
    for (const Cas& c : reels)
        EXPECT_EQ(B::ComparerReal(&c.a, &c.b), c.attendu) << c.a << " " << c.b;

    // 45306 = 2024-01-15, 45322 = 2024-01-31, 45323 = 2024-02-01
    const double d1 = 45306.25, d2 = 45322.9, d3 = 45323.0;
    EXPECT_EQ(B::ComparerMois(&d1, &d2), 0);
    // d2 and d3 are a tenth of a day apart but fall in different months, while d1 and d2 are more
    // than 16 days apart in the same one: the calendar decides, not the distance.
    EXPECT_EQ(B::ComparerMois(&d2, &d3), -1);
    const double nan = std::nan("");
    // NaN has no calendar date. The test asks for no exception and leaves the result open.
    EXPECT_NO_THROW(B::ComparerMois(&nan, &d1));

    const QString a = QStringLiteral("abc"), A = QStringLiteral("ABC");
    EXPECT_EQ(B::ComparerTexte(&a, &A), 0);
    // ComparerTexte ignores case, ComparerString does not; the lookup gives QString the first one.
    EXPECT_NE(B::ComparerString(&a, &A), 0);

    const TGUID g1 = TGUID::Parse("{00000001-0000-0000-0000-000000000000}");
    const TGUID g2 = TGUID::Parse("{00000100-0000-0000-0000-000000000000}");
    // The first group is stored lowest byte first: g1 begins with 01 00, g2 with 00 01. Memory
    // order therefore puts g1 after g2, although 1 is less than 0x100 as a number.
    EXPECT_EQ(B::ComparerTGUID(&g1, &g2), 1) << "first byte in memory decides";
}

} // namespace
} // namespace sorv

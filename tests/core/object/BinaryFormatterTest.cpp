// Byte layouts of the binary formatter, written by hand from the formats.
#include "core/object/BinaryFormatter.h"
#include "core/object/Resultat.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace sorv;

namespace {

// The enumerators are 0, 1 and 2, so the ordinals 5 and 7 used further down are out of range. One
// byte in memory, four in the stream: Trois goes out as 02 00 00 00.
enum class ETrois : uint8_t { Un, Deux, Trois };
enum class EElement : uint8_t { E0, E1, E2, E3, E4, E5, E6, E7, E8, E9, E10, E11, E12, E13, E14, E15 };

// Descriptors made by the tests live as long as the process, as declared ones do.
const TTypeInfo* Garder(TTypeInfo* t)
{
    // The vector owns the descriptors until the process ends. A pointer handed in must come from
    // new and be given once, since a second entry for it would delete it twice.
    static std::vector<std::unique_ptr<TTypeInfo>> gardes;
    gardes.emplace_back(t);
    return t;
}

// Builds the integer type that serves as element type for the sets below; min and max are both
// included in the range.
const TTypeInfo* Ordinal(int64_t min, int64_t max)
{
    auto* t = new TTypeInfo;
    // Ownership is taken before the fields are filled, which is fine because the vector keeps the
    // pointer and not a copy.
    Garder(t);
    t->Kind = TTypeKind::tkInteger;
    t->Nom = QStringLiteral("Intervalle");
    t->OrdType = TOrdType::otUByte;
    // The bounds decide how many bytes a set over this type takes: 0 to 31 spans four bytes, 1 to
    // 20 spans three.
    t->MinValue = min;
    t->MaxValue = max;
    t->Taille = 1;
    return t;
}

// Pairs a memory stream with a formatter working on it. The stream is declared first because the
// formatter receives its address: it is built before the formatter and destroyed after it. Mode 0
// answers -1 on a short transfer where mode 1 raises, and avecTaille selects the formatter that
// puts a width before each raw value.
struct Formatteur {
    TMemoryStream flux;
    Possede<TBinaryFormatter> f;
    explicit Formatteur(uint8_t mode = 1, bool avecTaille = false, const QByteArray& octets = {})
        : flux(octets)
        , f(avecTaille ? New<TBinaryFormatterWithSize>(&flux, false, mode) : New<TBinaryFormatter>(&flux, false, mode))
    {
    }
    QByteArray Octets() const { return flux.Data(); }
};

} // namespace

namespace sorv {
SORV_TYPEINFO_ENUM(ETrois, "Un", "Deux", "Trois")
}

// One value to write and the hex text of the bytes expected. The name becomes the suffix of the
// test's name, so GoogleTest needs it unique and made of letters, digits or underscores.
struct CasEcriture {
    const char* nom;
    std::function<void(IFormatter*)> ecrire;
    const char* octets;
};

class Ecriture : public ::testing::TestWithParam<CasEcriture> {};

// Each case gets a fresh formatter in mode 1 without widths, so no case sees the bytes of another.
TEST_P(Ecriture, WritesTheWireBytes)
{
    Formatteur w;
    GetParam().ecrire(w.f.get());
    // Both sides are turned into spaced hex so that a failure prints readable bytes.
    EXPECT_EQ(w.Octets().toHex(' '), Hex(GetParam().octets).toHex(' '));
}

namespace {
// The static builds the descriptor on the first call and hands the same one to later callers. The
// const_cast is there because Garder takes a mutable pointer in order to own it.
const TTypeInfo* Ensemble0a31()
{
    static auto* e = Garder(const_cast<TTypeInfo*>(CreerTypeInfoEnsemble("T0a31", Ordinal(0, 31))));
    return e;
}
// This range does not fill its bytes. Element 20 is bit 4 of byte 2 (2 * 8 + 4), so bit 0 of the
// first byte and bits 5 to 7 of the last stand for no element.
const TTypeInfo* Ensemble1a20()
{
    static auto* e = Garder(const_cast<TTypeInfo*>(CreerTypeInfoEnsemble("T1a20", Ordinal(1, 20))));
    return e;
}
} // namespace

// Numbers go out with the low byte first: 0x1234 gives 34 12. An Extended takes ten bytes, the
// mantissa with its explicit leading one and then sign and exponent, so -2 ends in 00 C0. Strings
// are a four-byte count of UTF-8 bytes and then those bytes, which is why the single letter é
// counts 2. A null object or class is the string NIL. Arrays are a four-byte count followed by
// their elements, and a GUID has its first three fields low byte first and its last eight bytes in
// order.
INSTANTIATE_TEST_SUITE_P(
    ChaqueGenre, Ecriture,
    ::testing::Values(
        CasEcriture{"Integer1", [](IFormatter* f) { f->WriteInteger(1); }, "01 00 00 00"},
        CasEcriture{"Int64Moins2", [](IFormatter* f) { f->WriteInt64(-2); }, "FE FF FF FF FF FF FF FF"},
        CasEcriture{"BooleanVrai", [](IFormatter* f) { f->WriteBoolean(true); }, "01"},
        CasEcriture{"BooleanFaux", [](IFormatter* f) { f->WriteBoolean(false); }, "00"},
        CasEcriture{"CharA", [](IFormatter* f) { f->WriteChar(u'A'); }, "41 00"},
        CasEcriture{"ShortInt", [](IFormatter* f) { f->WriteShortInt(-1); }, "FF"},
        CasEcriture{"SmallInt", [](IFormatter* f) { f->WriteSmallInt(-2); }, "FE FF"},
        CasEcriture{"Byte", [](IFormatter* f) { f->WriteByte(0xAB); }, "AB"},
        CasEcriture{"Word", [](IFormatter* f) { f->WriteWord(0x1234); }, "34 12"},
        CasEcriture{"Cardinal", [](IFormatter* f) { f->WriteCardinal(0xDEADBEEF); }, "EF BE AD DE"},
        CasEcriture{"LongWord", [](IFormatter* f) { f->WriteLongWord(2); }, "02 00 00 00"},
        CasEcriture{"LongInt", [](IFormatter* f) { f->WriteLongInt(-1); }, "FF FF FF FF"},
        CasEcriture{"Single1", [](IFormatter* f) { f->WriteSingle(1.0f); }, "00 00 80 3F"},
        CasEcriture{"Double1", [](IFormatter* f) { f->WriteDouble(1.0); }, "00 00 00 00 00 00 F0 3F"},
        CasEcriture{"Real", [](IFormatter* f) { f->WriteReal(-2.0); }, "00 00 00 00 00 00 00 C0"},
        // 1899-12-31 12:00 is 1.5 days after the epoch.
        CasEcriture{"DateTime", [](IFormatter* f) { f->WriteDateTime(1.5); }, "00 00 00 00 00 00 F8 3F"},
        CasEcriture{"Extended1", [](IFormatter* f) { f->WriteExtended(1.0L); }, "00 00 00 00 00 00 00 80 FF 3F"},
        CasEcriture{"ExtendedMoins2", [](IFormatter* f) { f->WriteExtended(-2.0L); }, "00 00 00 00 00 00 00 80 00 C0"},
        CasEcriture{"ChaineAbc", [](IFormatter* f) { f->WriteString("abc"); }, "03 00 00 00 61 62 63"},
        CasEcriture{"ChaineVide", [](IFormatter* f) { f->WriteString(""); }, "00 00 00 00"},
        CasEcriture{"ChaineAccent", [](IFormatter* f) { f->WriteString(QStringLiteral("é")); }, "02 00 00 00 C3 A9"},
        CasEcriture{"Guid", [](IFormatter* f) { f->WriteGUID(TGUID::Parse("{00000001-0002-0003-0405-060708090A0B}")); },
                    "01 00 00 00 02 00 03 00 04 05 06 07 08 09 0A 0B"},
        CasEcriture{"ObjetNul", [](IFormatter* f) { f->WriteObjet(nullptr, TFSComplet::Format()); }, "03 00 00 00 4E 49 4C"},
        CasEcriture{"ClasseNulle", [](IFormatter* f) { f->WriteClasse(nullptr); }, "03 00 00 00 4E 49 4C"},
        // "TERREUR"
        CasEcriture{"Classe", [](IFormatter* f) { f->WriteClasse(&TErreur::Classe()); }, "07 00 00 00 54 45 52 52 45 55 52"},
        CasEcriture{"Tampon", [](IFormatter* f) { const char b[3] = {1, 2, 3}; f->WriteBuffer(b, 3); }, "01 02 03"},
        CasEcriture{"Enumeration2", [](IFormatter* f) { ETrois e = ETrois::Trois; f->WriteTypeInfo(&e, TypeInfo<ETrois>()); }, "02 00 00 00"},
        CasEcriture{"TableauEntiers", [](IFormatter* f) { std::vector<int32_t> v{1, 2, 3}; f->WriteTypeInfo(&v, TypeInfo<std::vector<int32_t>>()); },
                    "03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00"},
        CasEcriture{"TableauVide", [](IFormatter* f) { std::vector<int32_t> v; f->WriteTypeInfo(&v, TypeInfo<std::vector<int32_t>>()); }, "00 00 00 00"},
        CasEcriture{"TableauChaines", [](IFormatter* f) { std::vector<QString> v{"a", ""}; f->WriteTypeInfo(&v, TypeInfo<std::vector<QString>>()); },
                    "02 00 00 00 01 00 00 00 61 00 00 00 00"},
        // Sets: only the bytes from the lowest to the highest possible element.
        CasEcriture{"Ensemble0a31", [](IFormatter* f) { uint8_t s[4] = {0x01, 0, 0, 0x80}; f->WriteTypeInfo(s, Ensemble0a31()); }, "01 00 00 80"},
        CasEcriture{"Ensemble1a20", [](IFormatter* f) { uint8_t s[3] = {0x02, 0x00, 0x10}; f->WriteTypeInfo(s, Ensemble1a20()); }, "02 00 10"},
        CasEcriture{"BlocsSansTaille", [](IFormatter* f) { f->BeginWriteBlock("b"); f->WriteByte(7); f->EndWriteBlock(); }, "07"}),
    [](const auto& info) { return std::string(info.param.nom); });

// The size is max / 8 - min / 8 + 1 with whole divisions: 0 to 15 gives 1 - 0 + 1 = 2, and 1 to 20
// gives 2 - 0 + 1 = 3.
TEST(BinaryFormatter, SetOfSixteenElementsTakesTwoBytes)
{
    const TTypeInfo* e = Garder(const_cast<TTypeInfo*>(CreerTypeInfoEnsemble("T0a15", Ordinal(0, 15))));
    EXPECT_EQ(e->TailleEnsemble(), 2u);
    EXPECT_EQ(Ensemble0a31()->TailleEnsemble(), 4u);
    EXPECT_EQ(Ensemble1a20()->TailleEnsemble(), 3u);
}

// Nothing in these bytes says which type comes next, so the reads must follow the exact order of
// the writes; one swapped call would shift everything after it.
TEST(BinaryFormatter, ValuesReadBackAsWritten)
{
    Formatteur w;
    std::vector<QString> chaines{"un", "deux", QStringLiteral("trois é")};
    w.f->WriteInteger(-7);
    w.f->WriteExtended(3.25L);
    w.f->WriteString(QStringLiteral("héhé"));
    w.f->WriteGUID(TGUID::Parse("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    w.f->WriteTypeInfo(&chaines, TypeInfo<std::vector<QString>>());
    w.f->WriteClasse(&TErreurAnnulation::Classe());

    Formatteur r(1, false, w.Octets());
    int32_t i = 0;
    Extended x = 0;
    QString s;
    TGUID g;
    std::vector<QString> lues;
    const TClasse* c = nullptr;
    // Reads answer the number of bytes consumed, here the four of an Integer; the Extended below
    // takes its ten stream bytes whatever long double occupies in memory.
    EXPECT_EQ(r.f->ReadInteger(i), 4);
    EXPECT_EQ(r.f->ReadExtended(x), 10);
    // Four bytes of count, then six of UTF-8: each h takes one and each é takes two.
    EXPECT_EQ(r.f->ReadString(s), 4 + 6);
    EXPECT_EQ(r.f->ReadGUID(g), 16);
    r.f->ReadTypeInfo(&lues, TypeInfo<std::vector<QString>>());
    r.f->ReadClasse(c);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(x, 3.25L);
    EXPECT_EQ(s, QStringLiteral("héhé"));
    EXPECT_EQ(g.ToString(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(lues, chaines);
    // Only the class name travels in the stream. Reading resolves it back to the one token of that
    // class, hence the comparison by address.
    EXPECT_EQ(c, &TErreurAnnulation::Classe());
    // Nothing may be left over, which shows that each read took as many bytes as its write
    // produced.
    EXPECT_EQ(r.flux.Restant(), 0);
}

// A value from a stream is checked in either mode, while on write the mode decides. Here 7 lies
// above the highest ordinal, 2.
TEST(BinaryFormatter, EnumerationOutOfRangeRaisesOnReadInBothModes)
{
    for (uint8_t mode : {0, 1}) {
        Formatteur r(mode, false, Hex("07 00 00 00"));
        ETrois e = ETrois::Un;
        EXPECT_THROW(r.f->ReadTypeInfo(&e, TypeInfo<ETrois>()), ERangeError) << int(mode);
    }
    // On write only a raising mode checks.
    Formatteur w(1);
    // The cast is well defined because the enum has a fixed underlying type, which can hold 5
    // although no enumerator has that value.
    auto mauvais = static_cast<ETrois>(5);
    EXPECT_THROW(w.f->WriteTypeInfo(&mauvais, TypeInfo<ETrois>()), ERangeError);
    Formatteur w0(0);
    // Mode 0 writes the bad ordinal as it stands and answers its four bytes.
    EXPECT_EQ(w0.f->WriteTypeInfo(&mauvais, TypeInfo<ETrois>()), 4);
}

TEST(BinaryFormatter, StrayBitsOfASetAreRefused)
{
    // Bit 0 lies below the element range 1..20; bit 5 of the last byte above it.
    for (const char* octets : {"01 00 00", "00 00 20"}) {
        for (uint8_t mode : {0, 1}) {
            Formatteur r(mode, false, Hex(octets));
            uint8_t s[3] = {};
            // In the second pattern, 0x20 in byte 2 is element 2 * 8 + 5 = 21, one past the
            // highest.
            EXPECT_THROW(r.f->ReadTypeInfo(s, Ensemble1a20()), ERangeError) << octets;
        }
    }
    Formatteur w(1);
    // Bit 0 would be element 0, below the lowest element 1.
    uint8_t s[3] = {0x01, 0, 0};
    EXPECT_THROW(w.f->WriteTypeInfo(s, Ensemble1a20()), ERangeError);
    // The same write again on a fresh formatter, this time to look at the message: the range error
    // raised on write carries the text of a write error.
    try {
        Formatteur w2(1);
        w2.f->WriteTypeInfo(s, Ensemble1a20());
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), SWriteError);
    }
}

// The null element type leaves the formatter no way to know how an int32_t is to be written. This
// raises even in mode 0, and the message names the array type.
TEST(BinaryFormatter, ArrayWithoutElementTypeIsRefused)
{
    const TTypeInfo* sansType = Garder(const_cast<TTypeInfo*>(CreerTypeInfoTableau<int32_t>("TTableauOpaque", nullptr)));
    std::vector<int32_t> v{1};
    Formatteur w(0);
    try {
        w.f->WriteTypeInfo(&v, sansType);
        // FAIL records the failure and returns from the test, so the catch below is reached by the
        // formatter's own exception.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Les éléments d'un tableau de type TTableauOpaque n'ont pas d'informations de type à l'exécution"));
    }
}

// An announced count is held against what the stream still has. The third case announces
// 0x3B9ACA00, that is 1,000,000,000 elements, with bytes for just one of them.
TEST(BinaryFormatter, CountsBeyondTheStreamAreRefusedBeforeAllocation)
{
    struct Cas {
        const char* nom;
        const char* octets;
    };
    const Cas cas[] = {
        {"chaine de 10 octets, 4 presents", "0A 00 00 00 61 62 63 64"},
        {"chaine de 2 Gio annoncee", "FF FF FF 7F 61"},
        {"tableau de 1e9 elements", "00 CA 9A 3B 01 00 00 00"},
    };
    for (const Cas& c : cas) {
        for (uint8_t mode : {0, 1}) {
            Formatteur r(mode, false, Hex(c.octets));
            QString s;
            std::vector<int32_t> v;
            // The start of the name chooses the read: a new string case has to begin with
            // "chaine", or its bytes are read as an array.
            if (QByteArray(c.nom).startsWith("chaine"))
                EXPECT_THROW(r.f->ReadString(s), EReadError) << c.nom;
            else
                EXPECT_THROW(r.f->ReadTypeInfo(&v, TypeInfo<std::vector<int32_t>>()), EReadError) << c.nom;
            // Still empty, so the announced length was not used to size the vector.
            EXPECT_TRUE(v.empty());
        }
    }
    // A negative array length is a range error; a negative string count reads as empty.
    Formatteur neg(1, false, Hex("FF FF FF FF"));
    std::vector<int32_t> v;
    EXPECT_THROW(neg.f->ReadTypeInfo(&v, TypeInfo<std::vector<int32_t>>()), ERangeError);
    // FE FF FF FF is -2. Only the four count bytes are consumed, and the old content "x" is
    // cleared.
    Formatteur negS(1, false, Hex("FE FF FF FF"));
    QString s = "x";
    EXPECT_EQ(negS.f->ReadString(s), 4);
    EXPECT_TRUE(s.isEmpty());
}

// Two bytes are present where four are needed.
TEST(BinaryFormatter, ShortReadsAnswerMinusOneInModeZeroAndRaiseOtherwise)
{
    Formatteur r0(0, false, Hex("01 02"));
    int32_t v = 99;
    EXPECT_EQ(r0.f->ReadLongInt(v), -1);
    EXPECT_EQ(v, 99); // left as it was
    Formatteur r1(1, false, Hex("01 02"));
    try {
        r1.f->ReadInteger(v);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Erreur de lecture du flux");
    }
}

TEST(BinaryFormatter, StreamsAreTheirCountThenTheWholeContent)
{
    // The whole source goes out whatever its position.
    TMemoryStream source(Hex("01 02 03"));
    source.SetPosition(2);
    Formatteur w;
    // Four bytes of count and the three of the source, although its position was 2.
    EXPECT_EQ(w.f->WriteStream(source), 7);
    TMemoryStream vide;
    // An empty source still writes its count, so a reader finds a stream there.
    EXPECT_EQ(w.f->WriteStream(vide), 4);
    EXPECT_EQ(w.Octets(), Hex("03 00 00 00 01 02 03 00 00 00 00"));

    // Read bytes land at the target's current position.
    Formatteur r(1, false, Hex("02 00 00 00 AA BB"));
    // Writing starts at position 1: AA replaces 22, BB lengthens the target, and 11 stays.
    TMemoryStream cible(Hex("11 22"));
    cible.SetPosition(1);
    EXPECT_EQ(r.f->ReadStream(cible), 6);
    EXPECT_EQ(cible.Data(), Hex("11 AA BB"));
    EXPECT_EQ(r.flux.Restant(), 0);
}

TEST(BinaryFormatter, ReadStreamCounts)
{
    struct Cas {
        const char* octets;
        uint8_t mode;
        // Zero is free to mean "raises" because a call that returns answers at least 4, or -1 when
        // the count is short.
        int32_t resultat; // 0: raises
        // Not looked at for the cases that raise, as the loop moves on before checking it.
        int64_t restant;
    };
    const Cas cas[] = {
        {"00 00 00 00 CC", 1, 4, 1},  // an empty stream reads nothing more
        {"FF FF FF FF CC", 0, 4, 1},  // a negative count too
        {"01 02", 0, -1, 0},          // the count itself is short
        {"05 00 00 00 01 02", 0, 0, 0}, // bytes short: raises in every mode
        {"05 00 00 00 01 02", 1, 0, 0},
    };
    for (const Cas& c : cas) {
        Formatteur r(c.mode, false, Hex(c.octets));
        TMemoryStream cible;
        if (c.resultat == 0) {
            EXPECT_THROW(r.f->ReadStream(cible), EReadError) << c.octets;
            continue;
        }
        EXPECT_EQ(r.f->ReadStream(cible), c.resultat) << c.octets;
        EXPECT_EQ(cible.GetSize(), 0) << c.octets;
        // For the short count this is 0: its two bytes are consumed although the read failed.
        EXPECT_EQ(r.flux.Restant(), c.restant) << c.octets;
    }
}

namespace {
// A stream that accepts only a few bytes, as a full disk does.
class TFluxPlein : public TMemoryStream {
public:
    explicit TFluxPlein(int64_t place) : FPlace(place) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        // Room is the total allowed less the present size. With two places, a four-byte write
        // stores two bytes and answers 2; the next one finds no room and answers 0.
        const int64_t n = std::min(count, FPlace - GetSize());
        return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
    }

private:
    int64_t FPlace;
};
} // namespace

TEST(BinaryFormatter, ShortWritesAnswerMinusOneInModeZeroAndRaiseOtherwise)
{
    TFluxPlein plein0(2);
    Possede<TBinaryFormatter> f0(New<TBinaryFormatter>(&plein0, false, 0));
    // Two of the four bytes go in and fill the stream, so the string after it cannot store even
    // its count.
    EXPECT_EQ(f0->WriteInteger(5), -1);
    EXPECT_EQ(f0->WriteString("abc"), -1);

    TFluxPlein plein1(2);
    Possede<TBinaryFormatter> f1(New<TBinaryFormatter>(&plein1, false, 1));
    try {
        f1->WriteInteger(5);
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Erreur d'écriture dans le flux");
    }
    // A stream copy that falls short raises in every mode.
    TFluxPlein plein2(6);
    Possede<TBinaryFormatter> f2(New<TBinaryFormatter>(&plein2, false, 0));
    EXPECT_THROW(f2->WriteString("abc"), EWriteError);
}

// Built without arguments, the formatter works on a stream it made itself, reached through
// GetFlux.
TEST(BinaryFormatter, OwnStreamWhenNoneIsGiven)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteInteger(5);
    EXPECT_EQ(f->GetFlux()->GetSize(), 4);
}

// ----------------------------------------------------------------- with sizes

TEST(BinaryFormatterWithSize, EveryRawValueCarriesItsWidth)
{
    // Each width is itself a four-byte number: the Boolean takes 4 + 1 bytes and the Integer 4 +
    // 4. A string already has its count and gets no second one.
    Formatteur w(1, true);
    w.f->WriteBoolean(true);
    w.f->WriteInteger(5);
    w.f->WriteString("ab"); // strings are not affected
    EXPECT_EQ(w.Octets(), Hex("01 00 00 00 01"
                              "04 00 00 00 05 00 00 00"
                              "02 00 00 00 61 62"));
}

// Blocks nest as a stack: each end closes the innermost open block. A block's size can be known
// only once it is closed, and it counts everything inside, inner sizes included. The names given
// to the blocks do not appear in the bytes.
TEST(BinaryFormatterWithSize, NestedBlocksAreWrittenAsSizedStreams)
{
    Formatteur w(1, true);
    w.f->BeginWriteBlock("exterieur");
    w.f->WriteInteger(5);
    w.f->BeginWriteBlock("interieur");
    w.f->WriteByte(9);
    // The answer covers the block's own size field (4) and its content, the width and value of one
    // Byte (4 + 1). The outer block then holds 8 + 9 = 17 bytes.
    EXPECT_EQ(w.f->EndWriteBlock(), 4 + 5);
    w.f->EndWriteBlock();
    EXPECT_EQ(w.f->EndWriteBlock(), -1); // depth 0
    EXPECT_EQ(w.Octets(), Hex("11 00 00 00"             // outer block: 17 bytes
                              "04 00 00 00 05 00 00 00" //   Integer 5 with its width
                              "05 00 00 00"             //   inner block: 5 bytes
                              "01 00 00 00 09"));       //     Byte 9 with its width

    // A reader that opens the outer block, reads only the Integer and closes
    // it ends after the whole block.
    Formatteur r(1, true, w.Octets() + Hex("2A"));
    int32_t i = 0;
    EXPECT_EQ(r.f->BeginReadBlock("exterieur"), 4 + 17);
    r.f->ReadInteger(i);
    // Closing skips the inner block, which was never opened: 12 bytes were read, and the 9 left
    // are passed over to reach 21.
    EXPECT_EQ(r.f->EndReadBlock(), 0);
    EXPECT_EQ(r.f->EndReadBlock(), -1);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(r.flux.GetPosition(), 21); // right after the block
}

TEST(BinaryFormatterWithSize, BlockOfOneIntegerAndAnUnreadBlock)
{
    Formatteur w(1, true);
    w.f->BeginWriteBlock("b");
    w.f->WriteInteger(5);
    w.f->EndWriteBlock();
    // The size 8 is the Integer's width field plus its value; the block's own size field is not
    // included.
    EXPECT_EQ(w.Octets(), Hex("08 00 00 00 04 00 00 00 05 00 00 00"));
    Formatteur r(1, true, w.Octets());
    r.f->BeginReadBlock("b");
    r.f->EndReadBlock();
    // Nothing was read inside, and closing still lands at 4 + 8 = 12.
    EXPECT_EQ(r.flux.GetPosition(), 12);
}

// An Integer expects width 4 and finds 1. Mode 0 passes over the width field and the one byte it
// announces, 4 + 1 = 5, so the next value can still be read from its start.
TEST(BinaryFormatterWithSize, WidthMismatchSkipsInModeZeroAndRaisesOtherwise)
{
    Formatteur r0(0, true, Hex("01 00 00 00 01 07 00 00 00"));
    int32_t i = 3;
    EXPECT_EQ(r0.f->ReadInteger(i), -1);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(r0.flux.GetPosition(), 5); // after the Boolean
    Formatteur r1(1, true, Hex("01 00 00 00 01"));
    EXPECT_THROW(r1.f->ReadInteger(i), EReadError);
}

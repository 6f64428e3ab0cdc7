/*
 * Checks the short strings of fixed capacity, wide and ANSI, and the version record built on them,
 * by comparing raw memory, stream bytes and exception messages with values worked out by hand.
 * Serialisers, comparers and string forms are called directly or fetched through the global
 * lookups from a type descriptor. One formatter serves for both writing and reading, so its stream
 * must be set back to position 0 between the two. A capacity of N counts UTF-16 units for the wide
 * types and Windows-1252 bytes for the ANSI ones, and longer input is cut rather than refused.
 */
#include "core/object/BinaryFormatter.h"
#include "core/types/BaseComparer.h"
#include "core/types/BaseSerializer.h"
#include "core/types/BaseStringRepr.h"
#include "core/types/TypeNetVersion.h"
#include "core/types/TypeVersion.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sorv {
namespace {

// 256 bytes of name (a length byte and 255 characters) plus four 32-bit numbers give 272.
static_assert(sizeof(TypeNetVersion) == 272);

TEST(ChaineCourte, WideBytesWrittenByTheBinaryFormatter)
{
    TypeChaineCourte50 c = QStringLiteral("\u00C9t\u00E9"); // Été
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    TSerialiseur_ s = TInfosGlobalesSerialiseurs::GetSerialiseur(TypeInfo<TypeChaineCourte50>());
    ASSERT_EQ(s, &TSerialisateurChaineCourte50::Serialiser);
    // The result counts the bytes on the stream, not characters: 4 for the count and 5 for the
    // text make 9, although the text has 3 characters.
    EXPECT_EQ(s(TypeModeSerialisation::mSerialise, &c, f.get()), 9);
    // 32-bit UTF-8 byte count, then É (C3 89), t (74), é (C3 A9)
    EXPECT_EQ(static_cast<TMemoryStream*>(f->GetFlux())->Data(), QByteArray::fromHex("05000000" "c389" "74" "c3a9"));
}

TEST(ChaineCourte, WideInMemoryLayout)
{
    TypeChaineCourte30 c = QStringLiteral("Ab");
    QByteArray attendu = QByteArray::fromHex("0200" "4100" "6200"); // length 2, then UTF-16LE
    // The 28 unused characters must be zero too: 2 + 2 * 2 + 2 * 28 = 62 bytes, the whole object.
    attendu.append(QByteArray(2 * 28, '\0'));
    EXPECT_EQ(Octets(&c, sizeof c), attendu);

    TypeChaineCourte30Ansi a = QStringLiteral("\u20AC1"); // € is 0x80 in Windows-1252
    QByteArray attenduAnsi = QByteArray::fromHex("02" "80" "31");
    // The ANSI form has a one-byte length, so the total is 1 + 2 + 28 = 31 bytes.
    attenduAnsi.append(QByteArray(28, '\0'));
    EXPECT_EQ(Octets(&a, sizeof a), attenduAnsi);
}

TEST(ChaineCourte, ReadingTruncatesAndConsumesTheWholeString)
{
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteString(QString(70, QLatin1Char('x')));
    // The integer after the text shows where the reader stopped. If it left the 10 surplus
    // characters on the stream, ReadInteger would return four 'x' bytes instead of 5.
    f->WriteInteger(5);
    f->GetFlux()->SetPosition(0);
    TypeChaineCourte60 c;
    TSerialisateurChaineCourte60::Serialiser(TypeModeSerialisation::mDeserialise, &c, f.get());
    EXPECT_EQ(QString(c), QString(60, QLatin1Char('x')));
    int32_t suite = 0;
    f->ReadInteger(suite);
    EXPECT_EQ(suite, 5);
}

// Every capacity truncates at N and zero-fills what follows.
template <class T>
struct Capacite : ::testing::Test {};
// N is the capacity in characters and Taille the size in bytes. Wide types take 2 + 2 * N (30
// gives 62, 255 gives 512), ANSI types 1 + N (30 gives 31).
template <class T, int N, int Taille>
struct Famille {
    using Type = T;
    static constexpr int n = N;
    static constexpr int taille = Taille;
};
using Familles = ::testing::Types<
    Famille<TypeChaineCourte30, 30, 62>, Famille<TypeChaineCourte31, 31, 64>, Famille<TypeChaineCourte32, 32, 66>,
    Famille<TypeChaineCourte40, 40, 82>, Famille<TypeChaineCourte48, 48, 98>, Famille<TypeChaineCourte50, 50, 102>,
    Famille<TypeChaineCourte60, 60, 122>, Famille<TypeChaineCourte128, 128, 258>,
    Famille<TypeChaineCourte200, 200, 402>, Famille<TypeChaineCourte255, 255, 512>,
    Famille<TypeChaineCourte30Ansi, 30, 31>, Famille<TypeChaineCourte31Ansi, 31, 32>,
    Famille<TypeChaineCourte40Ansi, 40, 41>, Famille<TypeChaineCourte50Ansi, 50, 51>,
    Famille<TypeChaineCourte255Ansi, 255, 256>>;
TYPED_TEST_SUITE(Capacite, Familles);

TYPED_TEST(Capacite, TruncatesAtCapacityWithZeroFill)
{
    using T = typename TypeParam::Type;
    constexpr int N = TypeParam::n;
    static_assert(sizeof(T) == TypeParam::taille);
    // The descriptor holds its own copy of the size, so it is checked apart from sizeof.
    EXPECT_EQ(int(TypeInfo<T>()->Taille), TypeParam::taille);

    // Eight characters too many, so the cut at N is reached for each type in the list.
    const QString longue(N + 8, QLatin1Char('z'));
    T c = longue;
    EXPECT_EQ(int(c.FLongueur), N);
    EXPECT_EQ(QString(c), longue.left(N));

    // The longer text goes in first so that "def" would stay behind "abc" if assignment did not
    // clear the tail; neuf has never held anything else.
    c = QStringLiteral("abcdef");
    c = QStringLiteral("abc");
    const T neuf = QStringLiteral("abc");
    EXPECT_TRUE(c == neuf) << "unused characters are zero again";
    EXPECT_TRUE(c == QStringLiteral("abc"));
    EXPECT_EQ(c + QStringLiteral("!"), QStringLiteral("abc!"));
    EXPECT_EQ(QStringLiteral(">") + c, QStringLiteral(">abc"));

    // Round trip through the binary formatter with the type's own serialiser.
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    TSerialiseur_ s = TInfosGlobalesSerialiseurs::GetSerialiseur(TypeInfo<T>());
    ASSERT_NE(s, nullptr);
    s(TypeModeSerialisation::mSerialise, &c, f.get());
    f->GetFlux()->SetPosition(0);
    T lu;
    s(TypeModeSerialisation::mDeserialise, &lu, f.get());
    EXPECT_TRUE(lu == c);
}

TEST(ChaineCourte, ComparerIgnoresCaseEqualityDoesNot)
{
    const TypeChaineCourte32 a = QStringLiteral("abc"), b = QStringLiteral("ABC");
    // The size is passed beside the descriptor because the lookup takes both.
    TComparateur_ cmp = TInfosGlobalesComparateurs::GetComparateur(TypeInfo<TypeChaineCourte32>(), sizeof a);
    ASSERT_NE(cmp, nullptr);
    EXPECT_EQ(cmp(&a, &b), 0);
    EXPECT_FALSE(a == b);
    const TypeChaineCourte31Ansi x = QStringLiteral("abc"), y = QStringLiteral("ABD");
    // 32 is the size of the type: 1 length byte and 31 characters. Ignoring case, c comes before d
    // and gives -1; by character code 'a' (61) would come after 'A' (41) and give the opposite
    // sign.
    EXPECT_EQ(TInfosGlobalesComparateurs::GetComparateur(TypeInfo<TypeChaineCourte31Ansi>(), 32)(&x, &y), -1);
}

TEST(ChaineCourte, StoredLengthAboveCapacityIsSafeOnEveryPath)
{
    TypeChaineCourte32 c = QStringLiteral("abc");
    // Writing the field directly bypasses the cut made by assignment and leaves a length one above
    // the capacity of 32.
    c.FLongueur = 33;
    const QString message = QStringLiteral("Une chaîne courte de taille 33 ne peut être traitée en tant que TypeChaineCourte32");
    // Returns the message of the exception, or an empty string when nothing was raised, so a path
    // that fails to raise shows up as a mismatch with the expected message.
    auto leve = [&](auto f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(leve([&] { (void)QString(c); }), message);
    EXPECT_EQ(leve([&] { (void)(c == QStringLiteral("abc")); }), message);
    EXPECT_EQ(leve([&] { (void)(c + QStringLiteral("x")); }), message);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    EXPECT_EQ(leve([&] { TSerialisateurChaineCourte32::Serialiser(TypeModeSerialisation::mSerialise, &c, f.get()); }), message);
    // The length is checked before the first write, so the failed call leaves no partial string on
    // the stream.
    EXPECT_EQ(f->GetFlux()->GetSize(), 0);
    QString repr;
    EXPECT_EQ(leve([&] { TStringReprChaineCourte32::ToStringRepr(&c, repr); }), message);
    // The comparer reads no more than the capacity.
    c.FLongueur = 0xFFFF;
    const TypeChaineCourte32 d = QStringLiteral("abc");
    // The length counts as 32 at most. The first three characters are equal, then c is the longer
    // one (32 against 3), hence 1.
    EXPECT_EQ(TComparerChaineCourte<32>::ComparerChaineCourte(&c, &d), 1) << "abc and 29 zeros";

    TypeChaineCourte30Ansi a;
    a.FLongueur = 200;
    EXPECT_EQ(leve([&] { (void)a.VersAnsiString(); }),
              QStringLiteral("Une chaîne courte ANSI de taille 200 ne peut être traitée en tant que TypeChaineCourte30Ansi"));
}

TEST(ChaineCourte, AnsiGoesThroughWindows1252)
{
    struct Cas { QString texte; QByteArray octets; };
    const Cas cas[] = {
        {QStringLiteral("caf\u00E9"), QByteArray::fromHex("636166e9")},
        {QStringLiteral("\u0152\u2122\u20AC"), QByteArray::fromHex("8c9980")}, // Œ ™ €
        {QStringLiteral("\u4E2D"), QByteArray("?")},                          // not in the code page
        {QStringLiteral("\U0001F600"), QByteArray("?")},                      // one character, one byte
    };
    for (const Cas& c : cas) {
        TypeChaineCourte30Ansi a = c.texte;
        EXPECT_EQ(a.VersAnsiString(), c.octets) << c.texte.toStdString();
        // Compared with the decoded bytes and not with c.texte, because a character replaced by
        // '?' does not come back.
        EXPECT_EQ(TEncodage::Ansi()->GetString(c.octets), QString(a));
    }
    const TypeChaineCourte40Ansi a = QStringLiteral("\u00C9t\u00E9");
    const TypeChaineCourte40 w = a;
    EXPECT_EQ(QString(w), QStringLiteral("\u00C9t\u00E9"));
    // Raw bytes are cut at the capacity as well: 60 become 50.
    EXPECT_EQ(TypeChaineCourte50Ansi::DepuisAnsiString(QByteArray(60, 'q')).FLongueur, 50);

    ShortString fixe;
    fixe.Longueur = 2;
    fixe.Octets[0] = 0xE9;
    fixe.Octets[1] = 0x80;
    TypeChaineCourte31 d;
    d.DepuisChaineFixeAnsi(fixe);
    // Each byte is decoded through the code page and not just widened: 0x80 becomes U+20AC, not
    // U+0080.
    EXPECT_EQ(QString(d), QStringLiteral("\u00E9\u20AC"));

    // The Ansi serialiser writes the text in the formatter's encoding.
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    TypeChaineCourte255Ansi e = QStringLiteral("\u00E9");
    // In memory the text is the single byte E9; on the stream it is two UTF-8 bytes, and the count
    // says 2.
    TSerialisateurChaineCourte255Ansi::Serialiser(TypeModeSerialisation::mSerialise, &e, f.get());
    EXPECT_EQ(static_cast<TMemoryStream*>(f->GetFlux())->Data(), QByteArray::fromHex("02000000c3a9"));
}

TEST(ChaineCourte, StringReprOfTheFamily)
{
    TClassStringReprDecl r = TInfosGlobalesStringRepr::GetStringRepr(TypeInfo<TypeChaineCourte48>());
    ASSERT_NE(r, nullptr);
    TypeChaineCourte48 c;
    // Text that is too long is still accepted: the call returns true and keeps 48 of the 50
    // characters.
    EXPECT_TRUE(r->FromStrinRepr(&c, QString(50, QLatin1Char('k'))));
    QString s;
    r->ToStringRepr(&c, s);
    EXPECT_EQ(s, QString(48, QLatin1Char('k')));
}

TEST(TypeNetVersion, LayoutAndConversions)
{
    // Two numbers for four fields: the missing ones are stored as zero.
    TypeVersion v{{2, 1}, QStringLiteral("Sorv")};
    TypeNetVersion n(v);
    QByteArray attendu = QByteArray::fromHex("04") + QByteArray("Sorv") + QByteArray(251, '\0');
    attendu += QByteArray::fromHex("02000000" "01000000" "00000000" "00000000");
    EXPECT_EQ(Octets(&n, sizeof n), attendu);

    // A number goes back to a single byte, so 300 returns as 300 - 256 = 44. The way back gives
    // four numbers, even though v held two.
    n.NoVersion = 300;
    n.NoSousRelease = 7;
    const TypeVersion retour(n);
    EXPECT_EQ(retour.Numeros, (QList<uint8_t>{44, 1, 0, 7}));
    EXPECT_EQ(retour.NomApplication, QStringLiteral("Sorv"));

    // The fifth number has no field and is dropped, and the name is cut from 300 characters to
    // 255.
    const TypeNetVersion longue(TypeVersion{{1, 2, 3, 4, 5}, QString(300, QLatin1Char('n'))});
    EXPECT_EQ(longue.NomApplication.FLongueur, 255);
    EXPECT_EQ(longue.NoSousRelease, 4u);

    const TTypeInfo* t = TypeInfo<TypeNetVersion>();
    ASSERT_EQ(t->Champs.size(), 5u);
    EXPECT_EQ(t->Champs[4].Nom, QStringLiteral("NoSousRelease"));
    // The last number follows the 256-byte name and three 32-bit numbers: 256 + 3 * 4 = 268.
    EXPECT_EQ(t->Champs[4].Offset, 268u);
}

} // namespace
} // namespace sorv

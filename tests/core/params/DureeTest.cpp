/*
 * Checks a duration type that wraps a double counted in days, from its special values to its debug
 * text. Comparison is tolerant, and NaN compares equal to the numbers tried here, so equality
 * cannot stand for identical bits; the tests look at the bits or at the raw field when the exact
 * value matters. The formatter's Try method returns an error object on failure and a null one on
 * success, so a true result means the text was refused.
 */
#include "core/types/BaseComparer.h"
#include "core/params/Duree.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using namespace sorv;

TEST(Duree, SpecialValuesAndTheirBits)
{
    // Compared as bits because NaN differs from itself as a double, and because the sign bit
    // matters here: this is the quiet NaN with the sign set.
    EXPECT_EQ(std::bit_cast<uint64_t>(TypeDuree::NaN().FValeur), 0xFFF8000000000000ull);
    EXPECT_EQ(std::bit_cast<uint64_t>(TypeDuree::PlusInfini().FValeur), 0x7FF0000000000000ull);
    EXPECT_EQ(std::bit_cast<uint64_t>(TypeDuree::MoinsInfini().FValeur), 0xFFF0000000000000ull);
    EXPECT_TRUE(TypeDuree::NaN().EstNAN());
    EXPECT_FALSE(TypeDuree::NaN().EstInfinie());
    EXPECT_TRUE(TypeDuree::MoinsInfini().EstInfinie());
    // A failed read produces the same NaN.
    TFormateurDureePourDebogage f;
    TypeDuree d;
    EXPECT_TRUE(f.TryChaineEnDuree(QStringLiteral("x"), d));
    EXPECT_EQ(std::bit_cast<uint64_t>(d.FValeur), 0xFFF8000000000000ull);
}

TEST(Duree, TolerantComparison)
{
    const TypeDuree un(1.0), nan = TypeDuree::NaN(), pinf = TypeDuree::PlusInfini(), minf = TypeDuree::MoinsInfini();
    // A gap of 1e-13 around 1 counts as equal, while 1e-11 already orders the two values.
    EXPECT_TRUE(un == 1 + 1e-13);
    EXPECT_TRUE(un < 1 + 1e-11);
    EXPECT_TRUE(1 + 1e-11 > un);
    EXPECT_TRUE(TypeDuree(1e6) == TypeDuree(1e6 + 1e-7)); // relative margin
    // At one million the gap of 1e-5 is 1e-11 of the value, beyond the margin; the 1e-7 of the
    // line above is 1e-13 of it, within.
    EXPECT_TRUE(TypeDuree(1e6) < TypeDuree(1e6 + 1e-5));
    for (double x : {-5.0, 0.0, 3.0}) {
        // NaN equals -5, 0 and 3, which are not equal to one another, so equality is not
        // transitive and a sort cannot rely on it once NaN is present.
        EXPECT_TRUE(nan == x);
        EXPECT_TRUE(nan == TypeDuree(x));
        EXPECT_TRUE(pinf > TypeDuree(x));
        EXPECT_TRUE(minf < x);
    }
    // The two infinities compare equal to each other although they lie on opposite sides of the
    // finite values above. Use the raw field to tell them apart.
    EXPECT_TRUE(pinf == minf);
    EXPECT_TRUE(un >= 1.0);
    EXPECT_TRUE(un <= 1.0);
    EXPECT_FALSE(un != 1.0);
    EXPECT_EQ(un.ComparerAvec(TypeDuree(2)), -1);

    // The table comparer distinguishes identical bytes first.
    const TypeDuree a(1.0), b(1 + 1e-13), c(2.0);
    EXPECT_EQ(ComparerDurees(&a, &a), 0);
    // The bytes differ, so the quick identity test does not apply, and the tolerant comparison
    // then gives 0.
    EXPECT_EQ(ComparerDurees(&a, &b), 0);
    EXPECT_EQ(ComparerDurees(&a, &c), -1);
    EXPECT_EQ(TComparerDuree::GetComparateur()(&c, &a), 1);

    // A table field of this type finds that comparer by its type.
    const TTypeInfo* t = TypeInfo<TypeDuree>();
    EXPECT_EQ(t->Kind, TTypeKind::tkRecord);
    EXPECT_EQ(TInfosGlobalesComparateurs::GetComparateur(t, sizeof(TypeDuree)), &ComparerDurees);
}

TEST(Duree, Arithmetic)
{
    // The operands here have exact binary forms, so plain equality on the field is reliable.
    TypeDuree d(1.5);
    d.Inc(TypeDuree(0.5));
    EXPECT_EQ(d.FValeur, 2.0);
    d.Dec(TypeDuree(1));
    EXPECT_EQ(double(d), 1.0);
    EXPECT_EQ((TypeDuree(2) * 3.0).FValeur, 6.0);
    EXPECT_EQ((0.5 * TypeDuree(2)).FValeur, 1.0);
    // Duration over duration is a bare ratio, whereas dividing by a number, or a number by a
    // duration, gives a duration again.
    EXPECT_EQ(TypeDuree(3) / TypeDuree(2), 1.5);
    EXPECT_EQ((TypeDuree(3) / 2.0).FValeur, 1.5);
    EXPECT_EQ((3.0 / TypeDuree(2)).FValeur, 1.5);
    EXPECT_EQ((-TypeDuree(2)).FValeur, -2.0);
    EXPECT_EQ(TDateTime(45000.25) + TypeDuree(0.5), 45000.75);

    struct Cas { double a, b; int32_t q; };
    // The quotient is rounded down, so -7 by 2 gives -4 and not -3. A zero divisor, a NaN on
    // either side or a quotient too large gives 2147483647; too large on the negative side gives
    // -2147483647, one above the smallest 32-bit value.
    const Cas cas[] = {{7, 2, 3}, {-7, 2, -4}, {1, 0, 2147483647}, {1, NAN, 2147483647}, {NAN, 2, 2147483647}, {1e300, 1e-300, 2147483647},
                       {-1e300, 1e-300, -2147483647}};
    for (const Cas& c : cas)
        EXPECT_EQ(TypeDuree::Div(TypeDuree(c.a), TypeDuree(c.b)), c.q) << c.a << " div " << c.b;
}

TEST(Duree, DebugTexts)
{
    struct Cas { double v; const char* texte; };
    // The number of days comes first, then its breakdown: 0.75 day times 24 is 18 hours. A
    // negative value puts its sign after "soit" and breaks down the magnitude. 1e-13 is within the
    // tolerance of zero and prints as a bare "0".
    const Cas cas[] = {
        {1.5, "1.5 soit 1 jour 12 heures"},
        {2, "2 soit 2 jours"},
        {-0.25, "-0.25 soit-  6 heures"},
        {1e-13, "0"},
        {NAN, "NAN"},
        {INFINITY, "+ infini"},
        {-INFINITY, "- infini"},
        {0.75, "0.75 soit 18 heures"},
        {1.0 + 1.0 / 24 + 2.0 / 1440 + 0.5 / 86400, "1.04306134259259 soit 1 jour 1 heure 2 minutes"},
        // Counts are truncated: a minute held inexactly ends one unit short.
        {1.0 / 24 / 60, "0.000694444444444444 soit 59 secondes 999 milli-secondes"},
        {1e-7, "1E-7 soit"},
    };
    TFormateurDureePourDebogage f;
    for (const Cas& c : cas) {
        const QString s = f.DureeEnChaine(TypeDuree(c.v));
        // For these cases the smallest units depend on rounding, so the text is matched by its
        // beginning; the others must match completely.
        if (QByteArray(c.texte).endsWith("soit") || QByteArray(c.texte).endsWith("minutes"))
            EXPECT_TRUE(s.startsWith(QString::fromLatin1(c.texte))) << s.toStdString();
        else
            EXPECT_EQ(s, QString::fromLatin1(c.texte)) << c.v;
    }
}

TEST(Duree, ReadingBack)
{
    TFormateurDureePourDebogage f;
    TypeDuree d;
    // False means no error object. Reading stops caring after the number, so the breakdown
    // following "soit" does not prevent a text from being read back.
    EXPECT_FALSE(f.TryChaineEnDuree(QStringLiteral("1.5 soit 1 jour 12 heures"), d));
    EXPECT_EQ(d.FValeur, 1.5);
    // These values have short decimal forms. The text shows about 15 significant digits, so a
    // value needing more would not come back bit for bit.
    for (double v : {2.0, -0.25, 1e-7, 123456.789, 1e20}) {
        EXPECT_FALSE(f.TryChaineEnDuree(f.DureeEnChaine(TypeDuree(v)), d));
        EXPECT_EQ(d.FValeur, v);
    }
    EXPECT_TRUE(f.ChaineEnDuree(QStringLiteral("NAN")).EstNAN());
    EXPECT_EQ(f.ChaineEnDuree(QStringLiteral("- infini")).FValeur, -INFINITY);
    EXPECT_EQ(f.ChaineEnDuree(QStringLiteral("+ infini")).FValeur, INFINITY);

    // The reader is strict: a decimal comma, an empty text, "nan" in lower case, an overflowing
    // number and a leading space are all refused.
    for (const char* mauvais : {"1,5", "", "nan", "1e999", " 1"}) {
        IPtr<IResultat> e = f.TryChaineEnDuree(QString::fromLatin1(mauvais), d);
        ASSERT_TRUE(e) << mauvais;
        // A failed read overwrites the output with NaN instead of leaving the previous value.
        EXPECT_TRUE(d.EstNAN());
        EXPECT_EQ(e->GetMessage(),
                  QStringLiteral("Impossible de convertir en durée la chaîne \"%1\".").arg(QString::fromLatin1(mauvais)));
    }
    EXPECT_EQ(f.ChaineEnDureeDef(QStringLiteral("1,5"), TypeDuree(9)).FValeur, 9.0);
    // The variant without Try or Def throws; FAIL is reached if it returns normally.
    try {
        f.ChaineEnDuree(QStringLiteral("1,5"));
        FAIL();
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Impossible de convertir en durée la chaîne \"1,5\"."));
    }
    TErreurChaineEnDuree* avecComplement = New<TErreurChaineEnDuree>(QStringLiteral("a"), QStringLiteral("(b)"));
    // The interface pointer takes over the new object; the raw pointer is not used after this.
    IPtr<IResultat> r(avecComplement);
    EXPECT_EQ(r->GetMessage(), QStringLiteral("Impossible de convertir en durée la chaîne \"a\". (b)"));
}

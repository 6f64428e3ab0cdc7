/*
 * Exercises a set of school weeks 1 to 52 packed into 64 bits, together with the calendar
 * functions that map dates to week and month numbers. Expected sets are mostly written as
 * bracketed text, parsed by a small helper, transformed, and compared through their normalised
 * text. The week and date functions take the first day of the school year as an argument, so the
 * numeric expectations depend on the Monday chosen in that test. French date phrases are checked
 * in a fixture that replaces the process-wide default locale and puts it back afterwards.
 */
#include "core/types/BaseComparer.h"
#include "core/types/BaseSerializer.h"
#include "core/types/BaseStringRepr.h"
#include "core/object/BinaryFormatter.h"
#include "core/params/Domaine.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sorv;
using I = TIntegerDynArray;

namespace {
// The parse check is non-fatal: on a bad text the test is marked failed with that text in the
// message, but the domain is still returned, holding whatever was read before the fault.
TypeDomaine D(const char* texte)
{
    TypeDomaine d;
    EXPECT_TRUE(d.FromString(QString::fromLatin1(texte))) << texte;
    return d;
}
TDateTime Le(int a, int m, int j) { return TMethodesCalendrier::DepuisQDate(QDate(a, m, j)); }
} // namespace

TEST(Domaine, ByteLayout)
{
    TypeDomaine d;
    // The bit index is the week number itself, with no shift, so bit 0 belongs to no week.
    for (int s : {1, 8, 52}) d.AjouterSemaine(s);
    uint8_t octets[8];
    std::memcpy(octets, &d, 8);
    // week 1 = byte 0 bit 1; week 8 = byte 1 bit 0; week 52 = byte 6 bit 4
    const uint8_t attendu[8] = {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
    EXPECT_EQ(std::memcmp(octets, attendu, 8), 0);
    // The same three weeks as one integer: bit 1 gives 0x2, bit 8 gives 0x100 and bit 52 gives
    // 0x0010000000000000. The byte array above is this number in little-endian order.
    EXPECT_EQ(d.EnInt64(), 0x0010000000000102ll);
    EXPECT_EQ(TMethodesDomaine::Int64EnDomaine(0x0010000000000102ll), d);

    // Weeks 0 and 53..55 and the spare byte are masked out of comparisons.
    TypeDomaine bruit = TypeDomaine::DepuisInt64(int64_t(0xFFE0000000000001ull));
    // The constant sets bit 0 and bits 53 to 63 and leaves 1 to 52 clear, so it equals an empty
    // domain although its raw bits are not zero.
    EXPECT_TRUE(bruit == TypeDomaine());
    // EstVide looks at bits that equality and the week count leave out. For a domain built from a
    // raw integer, "equal to an empty one" and "EstVide" can therefore give different answers.
    EXPECT_FALSE(bruit.EstVide());
    EXPECT_EQ(bruit.NombreSemaines(), 0);

}

TEST(Domaine, TypeServicesFoundThroughTheDescriptor)
{
    const TTypeInfo* t = TypeInfo<TypeDomaine>();
    EXPECT_EQ(t->Kind, TTypeKind::tkRecord);
    EXPECT_EQ(t->Taille, 8u);
    ASSERT_EQ(t->Champs.size(), 2u);
    // Seven bytes hold bits 0 to 55, enough for week 52. The remaining byte of the 8-byte record
    // is the second field.
    EXPECT_EQ(t->Champs[0].Type->TailleEnsemble(), 7u);
    EXPECT_EQ(TInfosGlobalesComparateurs::GetComparateur(t, 8), &TComparerDomaine::ComparerDomaines);

    TypeDomaine d;
    for (int s : {1, 8, 52}) d.AjouterSemaine(s);
    TClassStringReprDecl repr = TInfosGlobalesStringRepr::GetStringRepr(t);
    // Fatal check, because the pointer is dereferenced two lines further down.
    ASSERT_NE(repr, nullptr);
    QString texte;
    repr->ToStringRepr(&d, texte);
    EXPECT_EQ(texte, QStringLiteral("[1,8,52]"));

    // Serialised as the 8 bytes of a 64-bit integer; any other mode does nothing.
    TSerialiseur_ ser = TInfosGlobalesSerialiseurs::GetSerialiseur(t);
    ASSERT_EQ(ser, &TSerializerDomaine::SerialiserDomaine);
    TMemoryStream flux;
    {
        auto f = NewPossede<TBinaryFormatter>(&flux, false);
        ser(TypeModeSerialisation::mSerialise, &d, f.get());
        // The unknown mode runs on the same formatter as the real write; the size check of 8 after
        // this block shows that it added no bytes.
        EXPECT_EQ(ser(TypeModeSerialisation(2), &d, f.get()), 0);
    }
    const uint8_t attendu[8] = {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
    // A size mismatch must stop the test here, otherwise memcmp could read beyond the end of the
    // stream's data.
    ASSERT_EQ(flux.GetSize(), 8);
    EXPECT_EQ(std::memcmp(flux.Data().constData(), attendu, 8), 0);
    // Reading continues from the stream's current position, which the write left after the eighth
    // byte, so it has to go back to the start.
    flux.SetPosition(0);
    TypeDomaine lu;
    {
        auto f = NewPossede<TBinaryFormatter>(&flux, false);
        ser(TypeModeSerialisation::mDeserialise, &lu, f.get());
    }
    EXPECT_EQ(lu, d);
}

TEST(Domaine, TextForms)
{
    struct Cas { const char* texte; bool ok; const char* normal; };
    // Parsing and printing are not symmetrical: input may be unordered, and output is sorted with
    // neighbours merged, so 7,8 comes back as 7..8. A reversed range such as 5..2 is accepted and
    // adds nothing, while 1..53 is refused whole, without keeping weeks 1 to 52.
    const Cas cas[] = {
        {"[]", true, "[]"},
        {"[1..3,5]", true, "[1..3,5]"},
        {"[7,8,5,1,2,3]", true, "[1..3,5,7..8]"},
        {"[52]", true, "[52]"},
        {"[1..52]", true, "[1..52]"},
        {"[5..2]", true, "[]"},
        {"[0]", false, "[]"},
        {"[1..53]", false, "[]"},
        {"1,2", false, "[]"},
        {"[3,x,4]", false, "[3]"}, // weeks read before the fault stay
        {"[", false, "[]"},
    };
    for (const Cas& c : cas) {
        // A new domain per case, since a failed parse can leave weeks behind, as "[3,x,4]" does
        // with week 3.
        TypeDomaine d;
        EXPECT_EQ(d.FromString(QString::fromLatin1(c.texte)), c.ok) << c.texte;
        EXPECT_EQ(d.ToString(), QString::fromLatin1(c.normal)) << c.texte;
    }
    const TypeDomaine d = D("[1,3,52]");
    const QString bits = TMethodesDomaine::ToStringWithoutBracket(d);
    EXPECT_EQ(bits.size(), 52);
    // Character i of this form, counted from 0, stands for week i + 1. Weeks 1 and 3 thus give
    // "1010" at the start, and week 52 is the last of the 52 characters.
    EXPECT_EQ(bits.left(4), QStringLiteral("1010"));
    EXPECT_EQ(TMethodesDomaine::CreerDepuisString(bits), d);
    // Three characters are not read as weeks 1 to 3: the short string produces an empty domain.
    EXPECT_TRUE(TMethodesDomaine::CreerDepuisString(QStringLiteral("111")).EstVide());
}

TEST(Domaine, SetOperators)
{
    const TypeDomaine a = D("[1..4]"), b = D("[3..6]");
    EXPECT_EQ((a + b).ToString(), QStringLiteral("[1..6]"));
    EXPECT_EQ((a - b).ToString(), QStringLiteral("[1..2]"));
    EXPECT_EQ((a * b).ToString(), QStringLiteral("[3..4]"));
    EXPECT_TRUE(D("[2..3]") <= a);
    EXPECT_TRUE(a >= D("[2..3]"));
    // These operators test inclusion, not rank. Weeks 1 and 2 are missing from b, and b has 5 and
    // 6 that a lacks, so neither a <= b nor b <= a holds.
    EXPECT_FALSE(a <= b);
    EXPECT_TRUE(a.EstDisjoint(D("[5,9]")));
    EXPECT_EQ(a.PremiereSemaine(), 1u);
    EXPECT_EQ(b.DerniereSemaine(), 6u);
    // Zero is not a valid week, so it can serve as the answer for an empty domain.
    EXPECT_EQ(TypeDomaine().PremiereSemaine(), 0u);
    EXPECT_EQ(D("[2,5]").ToDynArray(), (I{2, 5}));
    EXPECT_LT(TypeDomaine::Comparer(D("[1]"), D("[2]")), 0);
    // Seen as integers, a is 0x1E and b is 0x78, which agrees with a sorting first.
    EXPECT_EQ(TComparerDomaine::ComparerDomaines(&a, &b), -1);
    // Compat order: the first differing week decides.
    const TypeDomaine c = D("[2]"), e = D("[3..52]");
    // Week 2 is the first one on which the two differ, and the domain that contains it sorts
    // first, however many later weeks the other one has.
    EXPECT_EQ(TComparerDomaine::ComparerDomainesCompat(&c, &e), -1);
    EXPECT_EQ(TComparerDomaine::ComparerDomainesCompat(&e, &c), 1);
    EXPECT_EQ(TComparerDomaine::Hash(&a), 4u);
}

TEST(Domaine, DomainMethods)
{
    int32_t s, e;
    bool q;
    struct Cas { const char* d; int32_t s, e; bool q; };
    // The run is measured from the first week. In [2,4,6,9] the step of two holds up to 6 and 9 is
    // left out. In [2,4..5] week 4 is followed directly by 5, so no fortnightly run is recognised
    // and both bounds stay on 2.
    const Cas cas[] = {{"[2,4,6,9]", 2, 6, true}, {"[2..3,5]", 2, 3, false}, {"[4]", 4, 4, false},
                       {"[]", 0, 0, false}, {"[2,4..5]", 2, 2, false}};
    for (const Cas& c : cas) {
        // The three outputs are shared between the cases, so the empty domain must write its zeros
        // over the 4, 4 left by the case before it.
        TMethodesDomaine::EstEnQuinzaine(D(c.d), s, e, q);
        EXPECT_EQ(s, c.s) << c.d;
        EXPECT_EQ(e, c.e) << c.d;
        EXPECT_EQ(q, c.q) << c.d;
    }
    TypeDomaine r = D("[2,4,6,10..11]");
    // Weeks 3 and 5 are filled in between 2, 4 and 6. The later pair 10..11 is outside the
    // fortnightly run and is left as it is.
    TMethodesDomaine::RemplirLesSemainesEnQuinzaine(r);
    EXPECT_EQ(r.ToString(), QStringLiteral("[2..6,10..11]"));

    TypeDomaine x;
    // One week is added before and one after: 5 becomes 4..6 and 20 becomes 19..21.
    EXPECT_TRUE(TMethodesDomaine::Etendre(1, 1, D("[5,20]"), x));
    EXPECT_EQ(x.ToString(), QStringLiteral("[4..6,19..21]"));
    // With nothing to add the result is false, yet the output is still overwritten with the source
    // domain. The return value tells whether an extension was asked for, not whether x is usable.
    EXPECT_FALSE(TMethodesDomaine::Etendre(0, 0, D("[5,20]"), x));
    EXPECT_EQ(x.ToString(), QStringLiteral("[5,20]"));
    // Extending 2..51 by three would reach from -1 to 54; the result is cut to 1..52.
    EXPECT_TRUE(TMethodesDomaine::Etendre(3, 3, D("[2..51]"), x));
    EXPECT_EQ(x.ToString(), QStringLiteral("[1..52]"));

    EXPECT_EQ(TMethodesDomaine::RangSemaine(5, D("[1,3,5]")), 3);
    // Week 4 is not in the domain, so its rank is the number of weeks before it, here 1 and 3.
    EXPECT_EQ(TMethodesDomaine::RangSemaine(4, D("[1,3,5]")), 2);
    EXPECT_TRUE(TMethodesDomaine::EstContinu(D("[3..7]")));
    EXPECT_FALSE(TMethodesDomaine::EstContinu(D("[3,5]")));
    // An empty domain does not count as continuous, so callers cannot read false as "has gaps".
    EXPECT_FALSE(TMethodesDomaine::EstContinu(TypeDomaine()));
    TypeDomaine c = D("[3,9]");
    TMethodesDomaine::RendreContinu(c);
    EXPECT_EQ(c.ToString(), QStringLiteral("[3..9]"));
    // Weeks present in the second argument are toggled: 3 and 4 were in 3..9 and drop out, 1 and 2
    // were absent and come in.
    TMethodesDomaine::InverserLesSemaines(c, D("[1..4]"));
    EXPECT_EQ(c.ToString(), QStringLiteral("[1..2,5..9]"));
    EXPECT_EQ(TMethodesDomaine::PremieresSemaines(c, 3), (I{1, 2, 5}));
    EXPECT_TRUE(TMethodesDomaine::PlusTardQue(D("[9]"), D("[1..8]")));
    // The monthly set starts at bit 1 and the cardinal at bit 0, so the conversion shifts by one:
    // bits 1 and 13 become bits 0 and 12, which is 0x1001. The next check makes the reverse trip.
    EXPECT_EQ(TMethodesDomaine::TypeDomaineMensuelToCardinal(TypeDomaineMensuel((1 << 1) | (1 << 13))), 0x1001u);
    EXPECT_EQ(TMethodesDomaine::CardinalToTypeDomaineMensuel(0x1001u), TypeDomaineMensuel((1 << 1) | (1 << 13)));
    const uint8_t bits[2] = {0x0D, 0x01};
    // The trace shows raw bit positions from 0, not weeks: 0x0D has bits 0, 2 and 3, and the
    // second byte starts at position 8.
    EXPECT_EQ(TMethodesDomaine::TraceDebug(bits, 16), QStringLiteral("[0,2..3,8]"));
}

TEST(Domaine, StrDomaineRangesWrapAndStayBounded)
{
    const TDateTime p = Le(2012, 9, 3);
    struct Cas { const char* texte; const char* attendu; };
    // This reader follows other rules than FromString. A descending range goes round the end of
    // the year instead of being empty, outer spaces are accepted, and a syntax fault discards
    // everything, where FromString would keep the weeks already read.
    const Cas cas[] = {
        {"[50..2]", "[1..2,50..52]"},
        {" [1..3,7] ", "[1..3,7]"},
        {"[1,x]", "[]"},
        {"[1]x", "[]"},
        {"[60..2]", "[1..2]"},  // a start above 53 wraps once
        {"[1..60]", "[1..52]"}, // an end never reached stops after one turn
        {"[-5..3]", "[1..3]"},  // numbers under 1 are ignored
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TMethodesDomaine::CreerDepuisStrDomaine(QString::fromLatin1(c.texte), false, p).ToString(),
                  QString::fromLatin1(c.attendu))
            << c.texte;

    // Calendar weeks: ISO week 36 of 2012 starts on 3 September (school week 1);
    // week 2 is in January 2013.
    EXPECT_EQ(TMethodesDomaine::CreerDepuisStrDomaine(QStringLiteral("[36,37,2]"), true, p).ToString(),
              QStringLiteral("[1..2,19]"));
    // The way back to calendar numbers: school week 1 is ISO week 36, so 1..2 prints as 36..37.
    EXPECT_EQ(TMethodesDomaine::ToStrDomaine(D("[1..2]"), true, p), QStringLiteral("[36..37]"));
    EXPECT_EQ(TMethodesDomaine::ToStrSemaineDomaine(D("[7]"), p, false), QStringLiteral("semaine 7"));
    EXPECT_EQ(TMethodesDomaine::ToStrSemaineDomaine(D("[3..7]"), p, false), QStringLiteral("semaine 3 - 7"));
}

TEST(Calendrier, WeekNumbers)
{
    const TDateTime p = Le(2012, 9, 3);
    // Week numbers are rounded down, not towards zero, so the seven days before the start form
    // week 0 and p - 8 lies in week -1. Plain integer division would put p - 1 in week 1.
    EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(p - 1, p, false), 0);
    EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(p, p, false), 1);
    EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(p + 7, p, false), 2);
    EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(p - 8, p, false), -1);
    // 1 January 2013 is a Tuesday in ISO week 1, whose Monday is still in December 2012.
    EXPECT_EQ(TMethodesCalendrier::NumeroSemaine(Le(2013, 1, 1), p, true), 1);
    int32_t s, j;
    TMethodesCalendrier::DateEnSemaineEtJour(p - 1, p, s, j);
    EXPECT_EQ(s, 0);
    // The day is an offset from the starting Monday, 0 to 6, so the Sunday before the start gives
    // week 0, day 6. For p + 9 the split is one full week and two days: week 2, day 2.
    EXPECT_EQ(j, 6);
    TMethodesCalendrier::DateEnSemaineEtJour(p + 9, p, s, j);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(j, 2);
    // Week 2, Wednesday (4) from a Monday start; Sunday (1) wraps forward.
    EXPECT_EQ(TMethodesCalendrier::Date(2, 4, p), Le(2012, 9, 12));
    EXPECT_EQ(TMethodesCalendrier::Date(1, 1, p), Le(2012, 9, 9));
    EXPECT_EQ(TMethodesCalendrier::NumeroSemaineEnChaine(2, p, true), QStringLiteral("37"));
    EXPECT_EQ(TMethodesDomaine::CreerDepuisDate(p + 14, p, true, false).ToString(), QStringLiteral("[1..2]"));
    // The third argument chooses between the weeks before the date and the date's own week. p + 14
    // opens week 3, giving 1..2 with true and just 3 with false.
    EXPECT_EQ(TMethodesDomaine::CreerDepuisDate(p + 14, p, false, false).ToString(), QStringLiteral("[3]"));
    EXPECT_TRUE(TMethodesDomaine::CreerDepuisDate(p - 1, p, true, true).EstVide());
    // 400 days after the start lies beyond week 52, so the result stops at a full year.
    EXPECT_EQ(TMethodesDomaine::CreerDepuisDate(p + 400, p, true, true).NombreSemaines(), 52);
    // 20 days contain two whole weeks, so p + 20 falls in week 3 and the span from p covers weeks
    // 1 to 3.
    EXPECT_EQ(TMethodesDomaine::CreerDepuisDates(p + 20, p, p).ToString(), QStringLiteral("[1..3]"));
    EXPECT_TRUE(TMethodesDomaine::CreerDepuisDates(p - 1, p, p).EstVide());
}

TEST(Calendrier, NearestDaysAndSchoolYear)
{
    // 2013-03-11 is a Monday.
    struct Cas { int jour; int lundi; };
    // Thursday goes back to its Monday and Friday goes forward. The 0.75 day added in the loop
    // must not matter: Thursday the 14th at 18:00 is closer to the 18th, but the expected Monday
    // is still the 11th.
    const Cas cas[] = {{11, 11}, {12, 11}, {14, 11}, {15, 18}, {17, 18}};
    for (const Cas& c : cas)
        EXPECT_EQ(TMethodesCalendrier::LundiLePlusProche(Le(2013, 3, c.jour) + 0.75), Le(2013, 3, c.lundi)) << c.jour;
    EXPECT_EQ(TMethodesCalendrier::PremierJourSemaineLePlusProche(2, Le(2013, 3, 14)), Le(2013, 3, 11));
    EXPECT_EQ(TMethodesCalendrier::DernierJourSemaineLePlusProche(2, Le(2013, 3, 16)), Le(2013, 3, 17));

    // Any day of March 2013 must give the same start. 1 September 2012 was a Saturday, and the
    // year begins on the Monday after it.
    for (int j = 1; j <= 31; ++j)
        EXPECT_EQ(TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(Le(2013, 3, j)), Le(2012, 9, 3));
    // 1 September 2015 was a Tuesday: the Monday of that week.
    EXPECT_EQ(TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(Le(2015, 10, 1)), Le(2015, 8, 31));
    // Up to July the year began the previous September (a Sunday in 2013).
    EXPECT_EQ(TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(Le(2014, 7, 31)), Le(2013, 9, 2));
    // 1 September 2014 is itself a Monday and already opens the new year.
    EXPECT_EQ(TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(Le(2014, 9, 1)), Le(2014, 9, 1));
    // The label is built from the calendar year of the date passed in and the one after it.
    EXPECT_EQ(TMethodesCalendrier::StrAnneeScolaire(Le(2013, 3, 1)), QStringLiteral("2013-2014"));
}

TEST(Calendrier, MonthsOfTheSchoolYear)
{
    const TDateTime p = Le(2012, 9, 3);
    EXPECT_EQ(TMethodesCalendrier::NombreJours(2012, 2), 29);
    EXPECT_EQ(TMethodesCalendrier::NombreJours(2013, 2), 28);
    // Ranks count months from September as 1, so rank 5 is January.
    EXPECT_EQ(TMethodesCalendrier::NumeroDuMoisDeRang(p, 5), 1);
    EXPECT_EQ(TMethodesCalendrier::PremierJourDuMois(p, 2, false), Le(2012, 10, 1));
    // 1 November 2012 is a Thursday; with the last argument true the result moves back to the
    // Monday of its week, 29 October.
    EXPECT_EQ(TMethodesCalendrier::PremierJourDuMois(p, 3, true), Le(2012, 10, 29));
    int32_t a, m, d1, d2;
    TMethodesCalendrier::AnalyserMois(1, p, a, m, d1, d2);
    // The first month begins at the start date, the 3rd, not on the 1st. Rank 13 below is
    // September again, cut off on the 2nd, the day before the start date comes round.
    EXPECT_EQ((QList<int32_t>{a, m, d1, d2}), (QList<int32_t>{2012, 9, 3, 30}));
    TMethodesCalendrier::AnalyserMois(13, p, a, m, d1, d2);
    EXPECT_EQ((QList<int32_t>{a, m, d1, d2}), (QList<int32_t>{2013, 9, 1, 2}));
    EXPECT_EQ(TMethodesCalendrier::GetNumeroMoisAbsolu(6, p), 2);

    int32_t deb, fin;
    TMethodesCalendrier::CalculerSemainesDuMoisNumero(2, p, deb, fin, false); // October 2012
    // Week 5 starts on 1 October and week 9 on 29 October. With the last argument false, week 9
    // counts for October although it runs into November.
    EXPECT_EQ(deb, 5);
    EXPECT_EQ(fin, 9);
    EXPECT_EQ(TMethodesDomaine::SemainesDuMois(2, p).ToString(), QStringLiteral("[5..9]"));
    // A school year touches at most 13 month ranks, so rank 14 yields an empty domain.
    EXPECT_TRUE(TMethodesDomaine::SemainesDuMois(14, p).EstVide());

    // Week 5 runs 1-7 October: October, weeks 5 to 9, less week 9 (31 October
    // is a Wednesday).
    int32_t mois, rang;
    TMethodesCalendrier::CalculerSemainesEtMoisPourLaSemaineNumero(5, p, deb, fin, mois, rang);
    EXPECT_EQ((QList<int32_t>{deb, fin, mois, rang}), (QList<int32_t>{5, 8, 10, 2}));
}

namespace {
// Date phrases use the user's locale: French for these tests.
class PhrasesDates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous default has to be saved before it is replaced, since TearDown gives it back
        // to the tests that run later in the same process.
        FAvant = QLocale();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    void TearDown() override { QLocale::setDefault(FAvant); }
    QLocale FAvant;
    // Week 1 starts on Monday 2 September 2013.
    const TDateTime FDebut = Le(2013, 9, 2);
    // A Friday, used as the upper bound to which phrases are cut.
    const TDateTime FMax = Le(2014, 7, 4);
};
} // namespace

TEST_F(PhrasesDates, ToStrDate)
{
    struct Cas { const char* domaine; int deb, fin; const char* format; const char* attendu; };
    // The first word of the format selects the linking words, the rest is the date pattern. The
    // two numbers are day offsets from Monday, so 0, 4 means Monday of the first week to Friday of
    // the last. With "duau", parts common to both dates are written once, and "fyy" shows the year
    // when the dates fall in different years. Gaps between weeks are ignored, as in [4,9].
    const Cas cas[] = {
        {"[1]", 0, 4, "duau jjjj dd mmmm yyyy", "du lundi 02 au vendredi 06 septembre 2013"},
        {"[1]", 0, 0, "duau jjjj dd mmmm yyyy", "le lundi 02 septembre 2013"},
        {"[1]", 2, 2, "entrele d mmmm", "le 4 septembre"},
        {"[1]", 0, 0, "au d mmmm", "2 septembre"},
        {"[4..5]", 0, 4, "duau jjjj dd mmmm yyyy", "du lundi 23 septembre au vendredi 04 octobre 2013"},
        {"[4..5]", 0, 4, "duaud mmmm fyy", "du 23 septembre au 4 octobre"},
        {"[17..18]", 0, 4, "duaud mmmm fyy", "du 23 décembre 13 au 3 janvier 14"},
        {"[4..5]", 0, 4, "entrele dd mm yyyy", "entre le 23/09/2013 et le 04/10/2013"},
        {"[4..5]", 0, 4, "au dd mm", "23/09 au 04/10"},
        {"[4,9]", 1, 1, "tiret d mmmm yy", "24 septembre 13 - 29 octobre 13"},
        {"[]", 0, 4, "duau d mmmm", "?"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TMethodesDomaine::ToStrDate(D(c.domaine), FDebut, FDebut, FMax, c.deb, c.fin,
                                              QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.attendu))
            << c.domaine << " " << c.format;

    // The dates stay within the bounds.
    EXPECT_EQ(TMethodesDomaine::ToStrDate(D("[1..52]"), FDebut, Le(2013, 9, 4), FMax, 0, 4,
                                          QStringLiteral("DuAu d mmmm yyyy")),
              QStringLiteral("du 4 septembre 2013 au 4 juillet 2014"));
    // Day and month names come from the user's locale.
    EXPECT_EQ(TMethodesDomaine::ToStrDate(D("[4..5]"), FDebut, FDebut, FMax, 0, 4, QStringLiteral("tiret jjj d mmm")),
              QLocale().dayName(1, QLocale::ShortFormat) + QStringLiteral(" 23 ") +
                  QLocale().monthName(9, QLocale::ShortFormat) + QStringLiteral(" - ") +
                  QLocale().dayName(5, QLocale::ShortFormat) + QStringLiteral(" 4 ") +
                  QLocale().monthName(10, QLocale::ShortFormat));
}

TEST_F(PhrasesDates, FirstWeekAndRuns)
{
    const TypeDomaine d = D("[4..5]");
    EXPECT_EQ(TMethodesDomaine::ToStrDatePremiereSemaine(d, FDebut, FDebut, 2, QStringLiteral("le jjjj d mmmm")),
              QStringLiteral("le mercredi 25 septembre"));
    // Wednesday of week 4 is 25 September, before the lower bound, so the bound itself is printed.
    EXPECT_EQ(TMethodesDomaine::ToStrDatePremiereSemaine(d, FDebut, Le(2013, 9, 30), 2, QStringLiteral("d mm yy")),
              QStringLiteral("30/09/13"));
    EXPECT_EQ(TMethodesDomaine::ToStrDatePremiereSemaine(TypeDomaine(), FDebut, FDebut, 0, QStringLiteral("le d")),
              QStringLiteral("?"));

    // Two separate runs, week 1 alone and weeks 4 to 5. ToStrDates writes one phrase per run
    // instead of a single span from first to last.
    const TypeDomaine suites = D("[1,4..5]");
    EXPECT_EQ(TMethodesDomaine::ToStrDates(suites, FDebut, FDebut, FMax, 0, 4, QStringLiteral("duau d mmmm")),
              QStringLiteral("du 2 au 6 septembre du 23 septembre au 4 octobre"));
    // The separator is passed without spaces; they are added around it.
    EXPECT_EQ(TMethodesDomaine::ToStrDatesAvecSeparateur(suites, FDebut, FDebut, FMax, 0, 4,
                                                         QStringLiteral("duau d mmmm"), QStringLiteral("et")),
              QStringLiteral("du 2 au 6 septembre et du 23 septembre au 4 octobre"));
    EXPECT_EQ(TMethodesDomaine::ToStrDates(TypeDomaine(), FDebut, FDebut, FMax, 0, 4, QStringLiteral("duau d")),
              QStringLiteral("?"));
}

TEST_F(PhrasesDates, NamesFromTheLocale)
{
    // Days are numbered from Sunday as 1, unlike the Monday offsets used for the phrases above.
    EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(1, true), QStringLiteral("dimanche"));
    EXPECT_EQ(TMethodesCalendrier::JourDelphiToStr(2, true), QStringLiteral("lundi"));
    EXPECT_EQ(TMethodesCalendrier::StrNumeroMoisEnFrancais(8, true, true), QStringLiteral("Août"));
    QString date = QStringLiteral("02 09 2013");
    // The string is changed in place, and the month is the middle number; the day "02" stays as it
    // is.
    TMethodesCalendrier::ConvertirLeMoisEnFrancais(date, true, false);
    EXPECT_EQ(date, QStringLiteral("02 septembre 2013"));
}

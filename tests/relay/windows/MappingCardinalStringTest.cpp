/*
 * Checks a map from unsigned integers to strings that stores its entries in array slots and serves
 * them in key order or, when a reverse index is asked for, in value order. Two helpers walk the
 * map's iterators and join the results into one string, so a single comparison covers both content
 * and order. The tests then look into the slots themselves, the reuse of freed ones, the upkeep of
 * the reverse index, and the independence of copies and iterators. The last one reads the table of
 * lock delays, which is such a map.
 */
#include "relay/windows/lock/MappingCardinalString.h"
#include "relay/windows/lock/VerrouillageAdmin.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace sorv {
namespace {

// AParValeur sorts the keys by the value they hold and ADescendant turns the order round. Suivant
// fills its argument and returns false once the iterator has run out.
QString Cles(const TMappingCardinalString& AMapping, bool AParValeur, bool ADescendant)
{
    QStringList r;
    TIterateurMappingClef it = AMapping.Cles(AParValeur, ADescendant);
    uint32_t c = 0;
    while (it.Suivant(c))
        r << QString::number(c);
    return r.join(u' ');
}

QString Valeurs(const TMappingCardinalString& AMapping, bool AParValeur, bool ADescendant)
{
    QStringList r;
    TITerateurMappingValeur it = AMapping.Valeurs(AParValeur, ADescendant);
    QString v;
    while (it.Suivant(v))
        r << v;
    return r.join(u' ');
}

TEST(MappingCardinalString, KeysSortUnsignedAndAssigningReplaces)
{
    TMappingCardinalString m;
    m.Affecter(300, QStringLiteral("b"));
    // Read as a signed number this key would be negative and sort before 5; in unsigned order it
    // comes last, at position 2.
    m.Affecter(0xFFFFFFF0u, QStringLiteral("z"));
    m.Affecter(5, QStringLiteral("a"));
    // Key 300 is already there, so its value is replaced and the count stays at 3.
    m.Affecter(300, QStringLiteral("B"));
    EXPECT_EQ(m.Nombre(), 3);
    EXPECT_EQ(m.NbAssocs, 3);
    EXPECT_EQ(m.Valeur(300), QStringLiteral("B"));
    EXPECT_EQ(m.Valeur(6), QString());
    // On a miss TryValeur leaves its output untouched, whereas Valeur answers an empty string.
    QString v = QStringLiteral("inchangé");
    EXPECT_FALSE(m.TryValeur(6, v));
    EXPECT_EQ(v, QStringLiteral("inchangé"));
    // Positions are ranks in key order: 5 has 0, 300 has 1. A missing key gives -1, and a rank out
    // of range gives 0 or an empty string.
    EXPECT_EQ(m.PositionCle(5), 0);
    EXPECT_EQ(m.PositionCle(0xFFFFFFF0u), 2);
    EXPECT_EQ(m.PositionCle(301), -1);
    EXPECT_EQ(m.CleA(1), 300u);
    EXPECT_EQ(m.ValeurA(2), QStringLiteral("z"));
    EXPECT_EQ(m.ValeurA(3), QString());
    EXPECT_EQ(m.CleA(-1), 0u);
    EXPECT_EQ(Cles(m, false, false), QStringLiteral("5 300 4294967280"));
    EXPECT_EQ(Cles(m, false, true), QStringLiteral("4294967280 300 5"));
    // No reverse index: value lookups answer nothing, value order is key order.
    uint32_t c = 0;
    EXPECT_FALSE(m.TrouverCleParValeur(QStringLiteral("a"), c));
    EXPECT_TRUE(m.IndexParValeur.empty());
    EXPECT_EQ(Valeurs(m, true, false), QStringLiteral("a B z"));
}

TEST(MappingCardinalString, FreedSlotsAreReusedLastFirstAndTheArrayGrowsByTen)
{
    TMappingCardinalString m;
    // Keys 10 to 100 fill slots 0 to 9; the next entry finds no room and the array goes from 10 to
    // 20.
    for (uint32_t k = 1; k <= 10; ++k)
        m.Affecter(k * 10, QString::number(k));
    EXPECT_EQ(m.Assocs.size(), 10u);
    m.Affecter(110, QStringLiteral("11"));
    EXPECT_EQ(m.Assocs.size(), 20u);
    EXPECT_EQ(m.NbAssocs, 11);
    EXPECT_TRUE(m.Retirer(30));  // slot 2
    EXPECT_TRUE(m.Retirer(70));  // slot 6
    EXPECT_FALSE(m.Retirer(70));
    EXPECT_EQ(m.Nombre(), 9);
    // NbAssocs still counts freed slots, and Nombre leaves them out: 11 - 2 = 9.
    EXPECT_EQ(m.NbAssocs, 11);
    EXPECT_EQ(m.Trous, (std::vector<int32_t>{2, 6}));
    // Trous works as a stack: slot 6, freed last, takes key 35, then slot 2 takes 75. The listing
    // stays sorted although the slots are not.
    m.Affecter(35, QStringLiteral("x"));
    EXPECT_EQ(m.Assocs[6].Cle, 35u);
    m.Affecter(75, QStringLiteral("y"));
    EXPECT_EQ(m.Assocs[2].Cle, 75u);
    EXPECT_TRUE(m.Trous.empty());
    EXPECT_EQ(m.NbAssocs, 11);
    EXPECT_EQ(Cles(m, false, false), QStringLiteral("10 20 35 40 50 60 75 80 90 100 110"));
}

TEST(MappingCardinalString, TheReverseIndexFindsKeysByValueInOrdinalOrder)
{
    TMappingCardinalString m(true);
    m.Affecter(1, QStringLiteral("b"));
    m.Affecter(2, QStringLiteral("B"));
    m.Affecter(3, QStringLiteral("a"));
    m.Affecter(4, QStringLiteral("é"));
    // Ordinal and case-sensitive: capitals before small letters, accents last.
    EXPECT_EQ(Valeurs(m, true, false), QStringLiteral("B a b é"));
    // Descending by value gives é, b, a, B, held by keys 4, 1, 3 and 2.
    EXPECT_EQ(Cles(m, true, true), QStringLiteral("4 1 3 2"));
    uint32_t c = 0;
    ASSERT_TRUE(m.TrouverCleParValeur(QStringLiteral("a"), c));
    EXPECT_EQ(c, 3u);
    EXPECT_FALSE(m.ContientValeur(QStringLiteral("A")));
    // A new value moves its key in the reverse index; a removal leaves it.
    m.Affecter(3, QStringLiteral("c"));
    EXPECT_EQ(Valeurs(m, true, false), QStringLiteral("B b c é"));
    EXPECT_FALSE(m.ContientValeur(QStringLiteral("a")));
    m.Retirer(2);
    EXPECT_EQ(Valeurs(m, true, false), QStringLiteral("b c é"));
    // The second argument selects value order: b, c and é have ranks 0, 1 and 2 and belong to keys
    // 1, 3 and 4.
    EXPECT_EQ(m.ValeurA(0, true), QStringLiteral("b"));
    EXPECT_EQ(m.CleA(2, true), 4u);

    // Called with false, this also turns the reverse index off, not just empties the map.
    m.Vider(false);
    EXPECT_EQ(m.Nombre(), 0);
    EXPECT_FALSE(m.AvecLookupInverse);
    EXPECT_EQ(Cles(m, false, false), QString());
}

TEST(MappingCardinalString, ACopyAndAnIteratorKeepTheirOwnArrays)
{
    TMappingCardinalString m;
    m.Affecter(1, QStringLiteral("un"));
    m.Affecter(2, QStringLiteral("deux"));
    // Taken before the changes to m, so the iterator must still deliver both old values, including
    // the one whose key is removed.
    TITerateurMappingValeur it = m.Valeurs();
    TMappingCardinalString copie = m;
    m.Affecter(1, QStringLiteral("autre"));
    m.Retirer(2);
    EXPECT_EQ(copie.Valeur(1), QStringLiteral("un"));
    EXPECT_EQ(copie.Nombre(), 2);
    QString v;
    ASSERT_TRUE(it.Suivant(v));
    EXPECT_EQ(v, QStringLiteral("un"));
    ASSERT_TRUE(it.Suivant(v));
    EXPECT_EQ(v, QStringLiteral("deux"));
    EXPECT_FALSE(it.Suivant(v));
    EXPECT_TRUE(it.Fini());
}

TEST(MappingCardinalString, TheLockDelaysAscendBySeconds)
{
    // The keys are seconds: 1200 / 60 gives the label "20 min". The lock's delay menu offers the
    // same values in the same order.
    const TMappingCardinalString& d = MappingDelais();
    EXPECT_EQ(Cles(d, false, false), QStringLiteral("180 300 600 1200 1800 3600"));
    EXPECT_EQ(d.Valeur(1200), QStringLiteral("20 min"));
}

} // namespace
} // namespace sorv

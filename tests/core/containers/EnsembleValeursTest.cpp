/*
 * Exercises sorted, duplicate-free sets of values kept in an array that copies share until one of
 * them writes. Cases build a set, change it or combine it with another, and compare the whole
 * content in order. Negative positions count from the end, and ranges exclude their end, with 0 as
 * an end standing for the count. The last tests check the order used for strings and date values.
 */
#include "core/containers/EnsembleValeurs.h"

#include <gtest/gtest.h>

using namespace sorv;
using C = TCardinalDynArray;

namespace {
// Assign accepts any order and repeats, so callers can pass {3, 1, 2} and still walk 1, 2, 3.
TypeEnsembleCardinal E(const C& items)
{
    TypeEnsembleCardinal e;
    e.Assign(items);
    return e;
}
} // namespace

TEST(EnsembleCardinal, ZeroRecordIsEmptyAndAddKeepsOrder)
{
    TypeEnsembleCardinal e;
    EXPECT_FALSE(e.Contains(0));
    EXPECT_TRUE(e.Add(5));
    EXPECT_TRUE(e.Add(0xFFFFFFFF));
    EXPECT_TRUE(e.Add(1));
    EXPECT_FALSE(e.Add(5));
    EXPECT_TRUE(e.IsEqual({1, 5, 0xFFFFFFFF}));
    // p is set on both outcomes: the absent 3 and the present 5 both give 1, so only the returned
    // boolean tells a match from an insertion point.
    int32_t p;
    EXPECT_FALSE(e.FindPos(3, p));
    EXPECT_EQ(p, 1); // insertion point
    EXPECT_TRUE(e.FindPos(5, p));
    EXPECT_EQ(p, 1);
}

TEST(EnsembleCardinal, CopyOnWrite)
{
    TypeEnsembleCardinal a = E({1, 2, 3});
    TypeEnsembleCardinal b = a;
    auto it = a.GetEnumerator();
    a.Add(4);
    a.Remove(1);
    b.Delete(0, 0); // empties the copy only
    EXPECT_TRUE(a.IsEqual({2, 3, 4}));
    EXPECT_EQ(b.Count(), 0);
    C vus;
    while (it.MoveNext()) vus.append(it.GetCurrent());
    EXPECT_EQ(vus, (C{1, 2, 3})); // the iterator walks the old array

    TypeEnsembleCardinal c = E({7, 8});
    // Holds a second reference to the array, so Add must detach the set before writing; otherwise
    // 9 could show up here.
    C partage = c._ItemsByRef();
    EXPECT_EQ(partage.size(), 2);
    c.Add(9);
    EXPECT_EQ(partage, (C{7, 8}));
}

TEST(EnsembleCardinal, Iterators)
{
    TypeEnsembleCardinal e = E({3, 1, 2});
    auto fwd = e.GetEnumerator();
    EXPECT_TRUE(fwd.MoveNext());
    EXPECT_TRUE(fwd.MoveNext()); // MoveNext does not move
    EXPECT_EQ(fwd.GetCurrent(), 1u);
    EXPECT_EQ(fwd.GetCurrent(), 2u); // reading advances
    C avant, arriere;
    for (uint32_t v : e) avant.append(v);
    for (uint32_t v : e.Rev()) arriere.append(v);
    EXPECT_EQ(avant, (C{1, 2, 3}));
    EXPECT_EQ(arriere, (C{3, 2, 1}));
    // Unlike the forward iterator, reading here does not advance: two reads after one MoveNext
    // both give 3.
    auto rev = e.Rev();
    EXPECT_TRUE(rev.MoveNext());
    EXPECT_EQ(rev.GetCurrent(), 3u);
    EXPECT_EQ(rev.GetCurrent(), 3u);
}

TEST(EnsembleCardinal, IndexedAccessAndRanges)
{
    TypeEnsembleCardinal e = E({10, 20, 30, 40, 50});
    EXPECT_EQ(e[-1], 50u);
    EXPECT_EQ(e[0], 10u);
    // Five items accept -5 to 4, so these are the first index out on each side.
    for (int32_t i : {5, -6}) {
        try {
            (void)e[i];
            FAIL() << i;
        } catch (const ERangeError& x) {
            EXPECT_EQ(x.Message(), QStringLiteral("Erreur de vérification d'étendue"));
        }
    }
    EXPECT_EQ(e.GetItems(0, 0), (C{10, 20, 30, 40, 50}));
    EXPECT_EQ(e.GetItems(-2, 0), (C{40, 50}));
    EXPECT_EQ(e.GetItems(1, -1), (C{20, 30, 40}));
    EXPECT_EQ(e.GetItems([](const uint32_t& x) { return x % 20 == 0; }), (C{20, 40}));
    EXPECT_TRUE(e.Extract(1, 3).IsEqual({20, 30}));

    TypeEnsembleCardinal d = e;
    d.Delete(3, 3);
    EXPECT_EQ(d.Count(), 5);
    d.Delete(2, 0);
    EXPECT_TRUE(d.IsEqual({10, 20}));
    EXPECT_EQ(d.Delete(-1), 20u);
    EXPECT_TRUE(d.IsEqual({10}));
    // The freed tail is zero-filled.
    EXPECT_EQ(d.FItems.at(1), 0u);
}

TEST(EnsembleCardinal, Algebra)
{
    const TypeEnsembleCardinal a = E({1, 2, 3, 5}), b = E({2, 5, 8});
    EXPECT_TRUE((a + b).IsEqual({1, 2, 3, 5, 8}));
    EXPECT_TRUE((a - b).IsEqual({1, 3}));
    EXPECT_TRUE((a * b).IsEqual({2, 5}));
    EXPECT_TRUE((a ^ b).IsEqual({1, 3, 8}));
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_FALSE(a.Intersects(C{4, 9}));

    TypeEnsembleCardinal x = a;
    // Add and Remove answer how many items really changed: of {2, 5, 8} only 8 is new, and of {1,
    // 7, 8} the absent 7 does not count.
    EXPECT_EQ(x.Add(b), 1);
    EXPECT_EQ(x.Remove(E({1, 7, 8})), 2);
    EXPECT_TRUE(x.IsEqual({2, 3, 5}));
    x.Add(C{9, 0, 9});
    x.Remove(C{3});
    EXPECT_TRUE(x.IsEqual({0, 2, 5, 9}));
    x.Intersect(C{9, 2, 4});
    EXPECT_TRUE(x.IsEqual({2, 9}));

    // The operators test inclusion, which is a partial order: {1, 4} and {1, 2, 3} are neither
    // below, above nor equal, so a false < says nothing about >=.
    struct Cas { C g, d; bool inf, infEgal, sup, egal; };
    const Cas cas[] = {
        {{1, 2}, {1, 2, 3}, true, true, false, false},
        {{1, 2}, {1, 2}, false, true, true, true},
        {{1, 4}, {1, 2, 3}, false, false, false, false},
        {{}, {1}, true, true, false, false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(E(c.g) < E(c.d), c.inf);
        EXPECT_EQ(E(c.g) <= E(c.d), c.infEgal);
        EXPECT_EQ(E(c.g) >= E(c.d), c.sup);
        EXPECT_EQ(E(c.d) > E(c.g), c.inf);
        EXPECT_EQ(E(c.g) == E(c.d), c.egal);
        EXPECT_EQ(E(c.g) != E(c.d), !c.egal);
    }
    // Sizes are compared first, so two items rank above one although 1 < 5; with equal sizes the
    // differing items 3 and 2 decide.
    EXPECT_GT(TypeEnsembleCardinal::CompareTotal(E({1, 2}), E({5})), 0);
    EXPECT_EQ(TypeEnsembleCardinal::CompareTotal(E({1, 3}), E({1, 2})), 1);
    EXPECT_EQ(TypeEnsembleCardinal::CompareTotal(E({1, 2}), E({1, 3})), -1);
}

TEST(EnsembleString, OrdinalAndCaseSensitive)
{
    TypeEnsembleString e;
    // Character codes decide, so A (65) comes before a (97) and both stay as distinct items.
    e.Assign({QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_TRUE(e.IsEqual({QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(EnsembleDateTime, FloatOrder)
{
    TypeEnsembleDateTime e;
    e.AddNotSorted({45000.5, 45000.25, 45000.5, -1.0});
    EXPECT_TRUE(e.IsEqual({-1.0, 45000.25, 45000.5}));
    EXPECT_TRUE(e.Contains(45000.25));
    e.Grow(2);
    EXPECT_EQ(e.Count(), 2);
    e.Init();
    EXPECT_EQ(e.FItems.size(), 0);
}

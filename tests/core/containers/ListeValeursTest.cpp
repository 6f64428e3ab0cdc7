/*
 * Checks ordered lists that keep duplicates and share their array between copies until one is
 * written. Tables of small cases apply one operation and compare the content or the returned
 * position. Positions below zero count from the end, a search for an absent value answers -(Count
 * + 1), and an end of 0 stands for the count. The closing tests drive the sorts, including a
 * comparer that makes quicksort behave at its worst while stack use is measured.
 */
#include "core/containers/ListeValeurs.h"

#include <gtest/gtest.h>

using namespace sorv;
using I = TIntegerDynArray;

namespace {
TypeListeInteger L(const I& items)
{
    TypeListeInteger l;
    l.SetItems(items);
    return l;
}
QString S(const char* s) { return QString::fromLatin1(s); }
} // namespace

TEST(ListeValeurs, LinearSearches)
{
    const TypeListeInteger l = L({7, 8, 7});
    struct Cas { int32_t x, debut, indexOf; };
    // A start of -1 begins at index 2, so 7 is found there while the 8 at index 1 is missed and
    // gives -(3 + 1).
    const Cas cas[] = {{9, 0, -4}, {7, 0, 0}, {7, 1, 2}, {7, -1, 2}, {8, -1, -4}};
    for (const Cas& c : cas)
        EXPECT_EQ(l.IndexOf(c.x, c.debut), c.indexOf) << c.x << " " << c.debut;
    EXPECT_EQ(l.LastIndexOf(7, 0), 2);
    // The bound is exclusive: -1 becomes 2, which leaves indexes 0 and 1 to look at. The 0 above
    // stands for the count and covers the whole list.
    EXPECT_EQ(l.LastIndexOf(7, -1), 0);
    EXPECT_EQ(l.LastIndexOf(9), -4);
    int32_t p;
    EXPECT_TRUE(l.Find(8, p));
    EXPECT_EQ(p, 1);
    EXPECT_FALSE(l.Contains(1));
}

TEST(ListeValeurs, PositionsAndRanges)
{
    struct Cas { const char* nom; std::function<void(TypeListeInteger&)> op; I attendu; };
    // Insert at -1 goes before the last item, as -1 resolves to 4. A list inserted into itself
    // must be read before its own tail moves. Position arrays have to be ascending: in {0, 2, 1,
    // 4} only 0 and 2 take effect. ApplyIndex builds item k from the old item at index[k], so {4,
    // 0, 0} gives 5, 1, 1 and shortens the list.
    const Cas cas[] = {
        {"insert -1", [](auto& l) { l.Insert(-1, 9); }, {1, 2, 3, 4, 9, 5}},
        {"insert 0", [](auto& l) { l.Insert(0, 9); }, {9, 1, 2, 3, 4, 5}},
        {"insert end", [](auto& l) { l.Insert(5, I{8, 9}); }, {1, 2, 3, 4, 5, 8, 9}},
        {"insert own", [](auto& l) { l.Insert(1, l); }, {1, 1, 2, 3, 4, 5, 2, 3, 4, 5}},
        {"move 0 2", [](auto& l) { l.MovePos(0, 2); }, {2, 3, 1, 4, 5}},
        {"move 2 0", [](auto& l) { l.MovePos(2, 0); }, {3, 1, 2, 4, 5}},
        {"delete -1", [](auto& l) { EXPECT_EQ(l.Delete(-1), 5); }, {1, 2, 3, 4}},
        {"delete 2..end", [](auto& l) { l.Delete(2, 0); }, {1, 2}},
        {"delete 3,3", [](auto& l) { l.Delete(3, 3); }, {1, 2, 3, 4, 5}},
        {"delete -3,-1", [](auto& l) { l.Delete(-3, -1); }, {1, 2, 5}},
        {"delete [1,3]", [](auto& l) { l.Delete(I{1, 3}); }, {1, 3, 5}},
        {"delete unsorted", [](auto& l) { l.Delete(I{0, 2, 1, 4}); }, {2, 4, 5}},
        {"delete []", [](auto& l) { l.Delete(I{}); }, {1, 2, 3, 4, 5}},
        {"apply index", [](auto& l) { l.ApplyIndex({4, 0, 0}); }, {5, 1, 1}},
    };
    for (const Cas& c : cas) {
        TypeListeInteger l = L({1, 2, 3, 4, 5});
        c.op(l);
        EXPECT_TRUE(l.IsEqual(c.attendu)) << c.nom;
    }
}

TEST(ListeValeurs, RemovalsAnswerPositionsAndCounts)
{
    TypeListeInteger l = L({4, 1, 4, 2, 4});
    EXPECT_EQ(l.RemoveOnce(4, true), 4);
    EXPECT_EQ(l.RemoveOnce(4), 0);
    EXPECT_EQ(l.RemoveOnce(9), -4);
    EXPECT_TRUE(l.IsEqual({1, 4, 2}));
    l.Append(I{4, 4});
    EXPECT_EQ(l.RemoveAll(4), 3);
    EXPECT_EQ(l.RemoveAll(4), 0);
    EXPECT_TRUE(l.IsEqual({1, 2}));
    l.Append(I{1, 3, 1});
    // Takes one occurrence per listed value, from the end: the last 1 and the 3 go, the earlier 1s
    // stay.
    l.RemoveEvery({1, 3}, true);
    EXPECT_TRUE(l.IsEqual({1, 2, 1}));
}

TEST(ListeValeurs, CopyOnWriteAndOperators)
{
    TypeListeInteger a = L({1, 2});
    TypeListeInteger b = a;
    TypeListeInteger c;
    c.Assign(a);
    a.Append(3);
    a.Delete(0);
    EXPECT_TRUE(b.IsEqual({1, 2}));
    EXPECT_TRUE(c == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE((b + a).IsEqual({1, 2, 2, 3}));
    EXPECT_THROW((void)b[2], ERangeError);
    EXPECT_EQ(b[-2], 1);
}

TEST(ListeValeurs, AddNoDup)
{
    TypeListeInteger l = L({5, 1});
    // Only values already in the list are filtered: 5 is dropped, while both incoming 3s stay. The
    // added values arrive in ascending order.
    l.AddNoDup({3, 5, 2, 3});
    EXPECT_TRUE(l.IsEqual({5, 1, 2, 3, 3}));
}

TEST(ListeValeurs, SortsAndPermutations)
{
    TypeListeString s;
    s.SetItems({S("b"), S("a"), S("c")});
    const I perm = s.GetSort();
    EXPECT_EQ(perm, (I{1, 0, 2}));
    EXPECT_TRUE(s.IsEqual({S("b"), S("a"), S("c")})); // unchanged
    s.ApplyIndex(perm);
    EXPECT_TRUE(s.IsEqual({S("a"), S("b"), S("c")}));
    EXPECT_TRUE(TypeListeString().GetSort().isEmpty());

    TypeListeCardinal c;
    c.SetItems({3, 0xFFFFFFFF, 1});
    c.SortInPlace();
    EXPECT_TRUE(c.IsEqual({1, 3, 0xFFFFFFFF}));
    TypeListeInteger i = L({3, -1, 2});
    i.SortInPlace();
    EXPECT_TRUE(i.IsEqual({-1, 2, 3}));
    i.SortInPlace([](const int32_t& a, const int32_t& b) { return b - a; });
    EXPECT_TRUE(i.IsEqual({3, 2, -1}));
}

TEST(ListeValeurs, ObjectsCompareByReference)
{
    TObject x, y;
    TypeListeObjet l;
    l.Append(&y);
    l.Append(&x);
    l.Append(&y);
    EXPECT_EQ(l.IndexOf(&x), 1);
    l.SortInPlace();
    EXPECT_LE(reinterpret_cast<uintptr_t>(l.GetVal(0)), reinterpret_cast<uintptr_t>(l.GetVal(2)));
    EXPECT_EQ(l.RemoveAll(&y), 2);
}

// McIlroy's adversary turns any quicksort quadratic; the recursion must
// still stay shallow (the stack used by the comparer calls is bounded).
TEST(ListeValeurs, QuicksortDepthIsBounded)
{
    const int32_t n = 3000;
    // Items are indexes into val, whose values are chosen while the sort runs; n means not decided
    // yet. A fixed value is lower than n and than any value fixed later, so earlier answers stay
    // true.
    std::vector<int32_t> val(n, n);
    int32_t solides = 0, candidat = -1;
    TypeListeInteger l;
    for (int32_t k = 0; k < n; ++k) l.Append(k);
    uintptr_t haut = 0, bas = UINTPTR_MAX;
    l.SortInPlace([&](const int32_t& x, const int32_t& y) {
        // The address of a local marks how deep the stack is, and volatile keeps it in memory;
        // haut - bas is then the spread over all comparisons.
        volatile char repere = 0;
        const auto a = reinterpret_cast<uintptr_t>(&repere);
        haut = std::max(haut, a);
        bas = std::min(bas, a);
        // With two undecided items, the candidate, likely the pivot, gets the lowest value left,
        // so a partition splits off as little as possible.
        if (val[x] == n && val[y] == n)
            val[x == candidat ? x : y] = solides++;
        if (val[x] == n)
            candidat = x;
        else if (val[y] == n)
            candidat = y;
        return val[x] - val[y];
    });
    EXPECT_LT(haut - bas, 64u * 1024u);
    for (int32_t k = 1; k < n; ++k)
        ASSERT_LE(val[l.GetVal(k - 1)], val[l.GetVal(k)]);

    TypeListeInteger trie;
    for (int32_t k = 0; k < 200000; ++k) trie.Append(k);
    trie.SortInPlace();
    EXPECT_EQ(trie.GetVal(199999), 199999);
}

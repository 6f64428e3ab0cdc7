/*
 * Checks a stable merge sort on sizes, shapes and comparers chosen to reach its different paths.
 * Items carry their starting rank, which the comparer ignores, so a loss of stability becomes
 * visible after sorting. Comparison counts show that ascending and strictly descending inputs are
 * recognised as one run. The rest covers half-open sub-ranges, rejected bounds, and comparers that
 * are no true order, where the items must survive even if the sort raises.
 */
#include "core/containers/MergeSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace sorv;

namespace {

struct Paire {
    int32_t cle;
    int32_t rang;
};

int32_t ParCle(const Paire& a, const Paire& b) { return a.cle < b.cle ? -1 : a.cle > b.cle ? 1 : 0; }

// Keys fall in 0 to cles - 1, so cles must not be 0. The same seed gives the same data on each
// run, which makes a failure repeatable.
std::vector<Paire> Melange(int n, int cles, unsigned graine)
{
    std::mt19937 g(graine);
    std::vector<Paire> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = {int32_t(g() % unsigned(cles)), i};
    return v;
}

// A failed ASSERT leaves only this helper; the calling test carries on. Sizes 0 and 1 pass without
// a check.
void VerifierStable(const std::vector<Paire>& v)
{
    for (std::size_t i = 1; i < v.size(); ++i) {
        ASSERT_LE(v[i - 1].cle, v[i].cle) << i;
        if (v[i - 1].cle == v[i].cle) {
            ASSERT_LT(v[i - 1].rang, v[i].rang) << i;
        }
    }
}

} // namespace

// Sizes on both sides of the insertion threshold, of the local buffer and
// of the gallop paths; few keys give long equal stretches.
TEST(MergeSort, SortsStablyAtEverySize)
{
    for (int n : {0, 1, 2, 31, 32, 33, 64, 255, 257, 1000, 5000, 70000})
        for (int cles : {2, 50, 1000000}) {
            auto v = Melange(n, cles, unsigned(n * 7 + cles));
            TMergeSort<Paire>::Sort(v, ParCle);
            VerifierStable(v);
        }
}

TEST(MergeSort, PresortedPiecesAreGallopedThrough)
{
    // Two long sorted halves interleaved by blocks: exercises galloping.
    std::vector<Paire> v;
    for (int i = 0; i < 3000; ++i)
        v.push_back({(i % 2 == 0) ? i : 100000 - i, i});
    std::vector<Paire> a;
    for (int i = 0; i < 2000; ++i) a.push_back({i * 2, i});
    // Both halves ascend and share nearly all keys; every hundredth item of the second is one
    // higher, such as 201 at i = 100. Ranks from 2000 up must end behind their equals from the
    // first half.
    for (int i = 0; i < 2000; ++i) a.push_back({i * 2 + (i % 100 == 0 ? 1 : 0), 2000 + i});
    TMergeSort<Paire>::Sort(v, ParCle);
    VerifierStable(v);
    TMergeSort<Paire>::Sort(a, ParCle);
    VerifierStable(a);
}

TEST(MergeSort, SortedInputIsOneRun)
{
    for (int n : {2, 31, 32, 500}) {
        std::vector<int32_t> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[std::size_t(i)] = i;
        int comparaisons = 0;
        TMergeSort<int32_t>::Sort(v, [&](const int32_t& a, const int32_t& b) {
            ++comparaisons;
            return a < b ? -1 : a > b ? 1 : 0;
        });
        // n - 1 is one comparison per neighbouring pair: finding the run is all the work, with no
        // merge after it.
        EXPECT_EQ(comparaisons, n - 1) << n;
    }
}

TEST(MergeSort, StrictlyDescendingIsReversedInPlace)
{
    std::vector<int32_t> v;
    for (int i = 100; i > 0; --i) v.push_back(i);
    int comparaisons = 0;
    TMergeSort<int32_t>::Sort(v, [&](const int32_t& a, const int32_t& b) {
        ++comparaisons;
        return a - b;
    });
    EXPECT_EQ(comparaisons, 99);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));

    // Equal neighbours break the strict run: still sorted, and stably.
    std::vector<Paire> p;
    // Keys run 50, 49, 49, 48, 48 and so on. Reversing a stretch that holds equals would swap
    // their ranks, so only strict descents may be turned round.
    for (int i = 0; i < 100; ++i) p.push_back({(100 - i) / 2, i});
    TMergeSort<Paire>::Sort(p, ParCle);
    VerifierStable(p);
}

TEST(MergeSort, EmptyAndSingleRangesMakeNoComparison)
{
    std::vector<int32_t> v{3, 2, 1};
    int comparaisons = 0;
    auto c = [&](const int32_t&, const int32_t&) { ++comparaisons; return 0; };
    TMergeSort<int32_t>::SortRange(v, c, 1, 1);
    TMergeSort<int32_t>::SortRange(v, c, 2, 3);
    EXPECT_EQ(comparaisons, 0);
    // Index 0 is outside the range and the end is exclusive, so 3 stays put and only 2 and 1 are
    // sorted.
    TMergeSort<int32_t>::SortRange(v, [](const int32_t& a, const int32_t& b) { return a - b; }, 1, 3);
    EXPECT_EQ(v, (std::vector<int32_t>{3, 1, 2}));
}

TEST(MergeSort, BadRangesRaiseInOrder)
{
    struct Cas { int32_t de, a; const char* message; };
    const Cas cas[] = {
        {5, 2, "fromIndex > toIndex"},
        {-1, 2, "fromIndex < 0"},
        {0, 4, "toIndex > arrayLen"},
        {-3, -4, "fromIndex > toIndex"}, // the order check comes first
    };
    for (const Cas& c : cas) {
        std::vector<int32_t> v{3, 2, 1};
        try {
            TMergeSort<int32_t>::SortRange(v, [](const int32_t& a, const int32_t& b) { return a - b; }, c.de, c.a);
            FAIL() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
            EXPECT_EQ(v, (std::vector<int32_t>{3, 2, 1}));
        }
    }
}

// A comparer that is no order either sorts or raises the contract error;
// every item stays in the array exactly once and nothing leaks.
TEST(MergeSort, InconsistentComparerRaisesAndKeepsItems)
{
    bool vu = false;
    for (unsigned graine = 1; graine < 40; ++graine) {
        std::vector<int32_t> v(3000);
        for (int i = 0; i < 3000; ++i) v[std::size_t(i)] = i;
        std::mt19937 g(graine);
        try {
            TMergeSort<int32_t>::Sort(v, [&](const int32_t&, const int32_t&) { return int32_t(g() % 3) - 1; });
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Comparison method violates its general contract!"));
            vu = true;
        }
        // The input was 0 to 2999 once each, so the sorted copy must read i at index i; a lost or
        // doubled item shows, even when an error cut the sort short.
        std::vector<int32_t> tri = v;
        std::sort(tri.begin(), tri.end());
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(tri[std::size_t(i)], i);
    }
    // At least one seed has to raise, or the error path went untested.
    EXPECT_TRUE(vu);
}

// Tolerant comparisons (values equal within a margin) are not transitive:
// the sort must still end with every item in place once.
TEST(MergeSort, TolerantComparerAlwaysCompletes)
{
    std::mt19937 g(7);
    std::vector<double> v(5000);
    for (auto& x : v) x = double(g() % 1000) * 0.4;
    auto tolerant = [](const double& a, const double& b) -> int32_t {
        // Multiples of 0.4 show the problem: 0 equals 0.4 and 0.4 equals 0.8, yet 0 is below 0.8.
        if (std::abs(a - b) <= 0.5) return 0;
        return a < b ? -1 : 1;
    };
    std::vector<double> avant = v;
    try {
        // Finishing and raising are both accepted; only the content is compared afterwards,
        // whatever its order.
        TMergeSort<double>::Sort(v, tolerant);
    } catch (const Exception&) {
    }
    std::sort(avant.begin(), avant.end());
    std::vector<double> apres = v;
    std::sort(apres.begin(), apres.end());
    EXPECT_EQ(avant, apres);
}

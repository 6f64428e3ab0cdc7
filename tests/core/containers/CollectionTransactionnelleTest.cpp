/*
 * Checks that lists and sets get their items back after a rollback, however the changes were
 * nested. InitTrans opens a depth, later changes are journaled under it, Rollback undoes that
 * depth, and Commit hands its changes to the enclosing depth or makes them final at the outermost.
 * Emptying inside a transaction sets the whole array aside as a backup, so the tests mix Clear
 * with smaller changes made before and after it. The set tests add search results and bulk loading
 * of sorted input.
 */
#include "core/containers/CollectionTransactionnelle.h"
#include "core/containers/ListeArticlesXi.h"

#include <gtest/gtest.h>

using namespace sorv;
using V = std::vector<Cardinal>;

// Rollback restores the items, not the storage: the 20 slots taken by the first append stay
// allocated.
TEST(ListeTransactionnelle, InsertIntoEmptyThenRollback)
{
    TListe_Transactionnelle l;
    l.InitTrans();
    l.Append(5);
    EXPECT_EQ(l.Capacity(), 20);
    l.Rollback();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Capacity(), 20);
    EXPECT_EQ(l.NbTransactions(), 0);
}

TEST(ListeTransactionnelle, EveryOperationIsUndone)
{
    TListe_Transactionnelle l;
    l.Assign({1, 2, 3, 4, 5});
    l.InitTrans();
    l.Insert(0, 9);     // 9 1 2 3 4 5
    l.Delete(3);        // 9 1 2 4 5
    l.MovePos(0, 4);    // 1 2 4 5 9
    l.SetVal(1, 7);     // 1 7 4 5 9
    l.Append(1);        // 1 7 4 5 9 1
    EXPECT_EQ(l.RemoveAll(1), 2);
    EXPECT_TRUE(l.IsEqual({7, 4, 5, 9}));
    // Undoing must run newest first, because the positions of a change are only valid in the state
    // it left behind. The two removed 1s have to return before the appended one can be taken off
    // again.
    l.Rollback();
    EXPECT_TRUE(l.IsEqual({1, 2, 3, 4, 5}));
}

TEST(ListeTransactionnelle, NestedCommitAndRollbackAtEachDepth)
{
    TListe_Transactionnelle l;
    l.Assign({1, 2});
    l.InitTrans();
    l.Append(3);
    l.InitTrans();
    l.Append(4);
    l.InitTrans();
    l.Append(5);
    l.Rollback(); // depth 3
    EXPECT_TRUE(l.IsEqual({1, 2, 3, 4}));
    l.Commit(); // depth 2: its change now belongs to depth 1
    EXPECT_EQ(l.NbTransactions(), 1);
    l.InitTrans();
    l.Delete(0);
    l.Commit();
    EXPECT_TRUE(l.IsEqual({2, 3, 4}));
    // The commits above only moved changes outward, so this one call puts 1 back at the front and
    // takes off 4 and 3.
    l.Rollback(); // depth 1 undoes everything
    EXPECT_TRUE(l.IsEqual({1, 2}));

    l.InitTrans();
    l.Append(3);
    l.Commit();
    EXPECT_TRUE(l.IsEqual({1, 2, 3}));
    EXPECT_EQ(l.NbTransactions(), 0);
}

TEST(ListeTransactionnelle, ClearKeepsAFullBackup)
{
    TListe_Transactionnelle l;
    l.Assign({1, 2, 3});
    l.InitTrans();
    l.Clear();
    EXPECT_EQ(l.NbBackups(), 1);
    EXPECT_EQ(l.Capacity(), 0);
    l.Append(8);
    l.Append(9);
    l.Rollback();
    EXPECT_TRUE(l.IsEqual({1, 2, 3}));
    EXPECT_EQ(l.Capacity(), 3); // the capacity is the restored count

    // A change made before the emptying is undone on the restored array.
    l.InitTrans();
    // The backup taken by the Clear below holds {2, 3}, so the rollback must put that array back
    // first and only then reinsert 1 at position 0.
    l.Delete(0);
    l.Clear();
    l.Append(8);
    l.Rollback();
    EXPECT_TRUE(l.IsEqual({1, 2, 3}));
}

TEST(ListeTransactionnelle, InnerClearCommittedThenOuterRollback)
{
    TListe_Transactionnelle l;
    l.Assign({1, 2, 3});
    l.InitTrans();
    l.Append(4);
    l.InitTrans();
    l.Clear();
    l.Append(7);
    l.Commit(); // the outer one adopts the backup
    EXPECT_TRUE(l.IsEqual({7}));
    EXPECT_EQ(l.NbBackups(), 1);
    // Drops 7, brings back the adopted {1, 2, 3, 4}, then undoes the outer append of 4.
    l.Rollback();
    EXPECT_TRUE(l.IsEqual({1, 2, 3}));
}

TEST(ListeTransactionnelle, ClearAtBothDepths)
{
    TListe_Transactionnelle l;
    l.Assign({1, 2, 3});
    l.InitTrans();
    l.Clear();
    l.Append(5);
    l.InitTrans();
    l.Clear();
    l.Append(6);
    EXPECT_EQ(l.NbBackups(), 2);
    l.Commit(); // the inner backup is released
    EXPECT_EQ(l.NbBackups(), 1);
    l.Rollback();
    EXPECT_TRUE(l.IsEqual({1, 2, 3}));

    // The same, the inner one rolled back: the outer state comes back.
    l.InitTrans();
    l.Clear();
    l.Append(5);
    l.InitTrans();
    l.Clear();
    l.Append(6);
    l.Rollback();
    EXPECT_TRUE(l.IsEqual({5}));
    l.Commit();
    EXPECT_TRUE(l.IsEqual({5}));
}

TEST(ListeTransactionnelle, GrowingPastCapacityUnderRollback)
{
    TListe_Transactionnelle l;
    for (Cardinal i = 0; i < 50; ++i) l.Append(i);
    const V avant = l.Items();
    l.InitTrans();
    // Insertions cycle over positions 0 to 6 and take 50 items to 250, then 240 deletions from the
    // middle leave 10, so the rollback has 440 changes to reverse.
    for (Cardinal i = 0; i < 200; ++i) l.Insert(int32_t(i % 7), 1000 + i);
    while (l.Count() > 10) l.Delete(l.Count() / 2);
    l.Rollback();
    EXPECT_TRUE(l.IsEqual(avant));
}

TEST(ListeTransactionnelle, EnumeratorWalksTheItems)
{
    TListe_Transactionnelle l;
    l.Assign({4, 5, 6});
    V vus;
    for (Cardinal c : l.GetEnumerator()) vus.push_back(c);
    EXPECT_EQ(vus, (V{4, 5, 6}));
}

TEST(EnsembleTransactionnel, SortedSearchAndUndo)
{
    TEnsemble_Transactionnel e;
    EXPECT_FALSE(e.Contains(1));
    for (Cardinal v : {30u, 10u, 20u, 0xFFFFFFFFu}) EXPECT_TRUE(e.Add(v));
    EXPECT_FALSE(e.Add(20));
    EXPECT_TRUE(e.IsEqual({10, 20, 30, 0xFFFFFFFFu})); // unsigned order
    EXPECT_EQ(e.Find(20), 1);
    // Absent gives -(Count + 1), here -(4 + 1), and not a coded insertion point: 25 would belong
    // at 2.
    EXPECT_EQ(e.Find(25), -5);

    e.InitTrans();
    EXPECT_TRUE(e.Remove(10));
    EXPECT_FALSE(e.Remove(11));
    e.Add(15);
    e.InitTrans();
    e.Clear();
    e.Add(1);
    e.Commit();
    EXPECT_TRUE(e.IsEqual({1}));
    e.Rollback();
    EXPECT_TRUE(e.IsEqual({10, 20, 30, 0xFFFFFFFFu}));
}

TEST(EnsembleTransactionnel, FindOfAbsentInThreeItems)
{
    TEnsemble_Transactionnel e;
    e.AssignSorted({1, 2, 3});
    EXPECT_EQ(e.Find(9), -4);
}

TEST(EnsembleTransactionnel, AssignSorted)
{
    TEnsemble_Transactionnel e;
    e.AssignSorted({1, 1, 2});
    EXPECT_TRUE(e.IsEqual({1, 2}));
    try {
        e.AssignSorted({2, 1});
        FAIL();
    } catch (const ERangeError& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Liste non triée en argument de TEnsemble_Transactionnel.AssignSorted"));
    }
    // The failed call does not keep the earlier {1, 2}: the set is left empty, so a caller that
    // catches the error has to load it again.
    EXPECT_EQ(e.Count(), 0);

    // Inside a transaction only the emptying is journaled.
    e.AssignSorted({5, 6});
    e.InitTrans();
    e.AssignSorted({7, 8, 9});
    e.Rollback();
    EXPECT_TRUE(e.IsEqual({5, 6}));
}

TEST(ListeArticlesXi, PointerSizedReferencesSurviveRollback)
{
    // Addresses above 4 GiB must come back whole from the journal.
    auto* a = reinterpret_cast<TArticleXi_*>(uintptr_t(0x00007F1234567890ull));
    auto* b = reinterpret_cast<TArticleXi_*>(uintptr_t(0x00007F12DEADBEE0ull));
    TListeArticlesXi l;
    l.Inserer(0, a);
    l.Inserer(1, nullptr);
    l.InitTrans();
    EXPECT_EQ(l.Remplacer(0, b), a);
    l.Delete(0);
    l.InitTrans();
    l.Clear();
    l.Inserer(0, b);
    l.Commit();
    // Three steps back: the inner backup {nullptr} returns, b is reinserted at 0, then a takes the
    // place of b.
    l.Rollback();
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetVal(0), a);
    EXPECT_EQ(l.GetVal(1), nullptr);

    l.InitTrans();
    l.SetVal(1, b);
    l.Deplacer(1, 0);
    l.Commit();
    EXPECT_EQ(l.GetVal(0), b);
    EXPECT_EQ(l.GetVal(1), a);
}

TEST(ListeArticlesXi, GrowCutsTheCount)
{
    TListeArticlesXi l;
    for (int i = 0; i < 5; ++i) l.Inserer(i, nullptr);
    // A capacity below the count drops items: 5 become 3, and 0 empties the list.
    l.Grow(3);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Capacity(), 3);
    l.Grow(0);
    EXPECT_EQ(l.Count(), 0);
}

// Destroying a collection with open transactions releases the journal and
// every saved array (checked by the leak sanitizer).
TEST(ListeTransactionnelle, DestroyedWithOpenTransactions)
{
    TListe_Transactionnelle l;
    l.Assign({1, 2});
    l.InitTrans();
    l.Clear();
    // Each depth ends up with its own saved array, {1, 2} for the outer and {3} for the inner,
    // when the destructor runs.
    l.InitTrans();
    l.Append(3);
    l.Clear();
}

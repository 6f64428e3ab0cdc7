// Transactional singletons: pending begins, saved copies, commit and
// rollback through nested levels, and the base's collection of them.
#include "store/base/ObjetTransactionnel.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Counts live TCompteurTest objects, originals and saved copies alike, so the tests compare it
// with a value taken on entry rather than with zero.
int gCopiesVivantes = 0;

class TCompteurTest : public TObjetTransactionnel {
public:
    TCompteurTest() { ++gCopiesVivantes; }
    ~TCompteurTest() override { --gCopiesVivantes; }

    void Changer(const QString& AValeur)
    {
        // Must come before the assignment: this is where a pending begin turns into a saved copy,
        // and the copy has to hold the old value.
        AvantModification();
        FValeur = AValeur;
    }
    void RollbackHorsTransaction() override { ++FHorsTransaction; }
    // Counted in a static so that the total can still be read once the object and its copies are
    // gone.
    void LibererSauvegarde() override { ++gLiberees; }
    void CopierDepuis(TObjetTransactionnel* ASauvegarde) override
    {
        // The cast relies on the copy having been made by CreerSauvegarde below, which builds this
        // same class.
        FValeur = static_cast<TCompteurTest*>(ASauvegarde)->FValeur;
    }
    void Initialiser() override { FValeur = "init"; }

    QString FValeur = "v0";
    int FHorsTransaction = 0;
    static inline int gLiberees = 0;

protected:
    TObjetTransactionnel* CreerSauvegarde() const override
    {
        // Goes through the default constructor so that the copy is counted in gCopiesVivantes; the
        // tests never delete it themselves.
        auto* c = new TCompteurTest;
        c->FValeur = FValeur;
        return c;
    }
};

TEST(ObjetTransactionnel, PendingBeginsCostNothing)
{
    TCompteurTest o;
    o.InitTransaction();
    EXPECT_TRUE(o.EnTransaction());
    o.Rollback();
    // The first rollback only cancelled the pending begin. The hook counted here runs when a
    // rollback finds no level open, as the second one does.
    EXPECT_EQ(o.FHorsTransaction, 0);
    EXPECT_FALSE(o.EnTransaction());
    o.Rollback();
    EXPECT_EQ(o.FHorsTransaction, 1);
    o.Commit(); // nothing to do

    o.InitTransaction();
    o.InitTransaction();
    o.InitTransaction();
    // Three begins without a modification already count as three levels, and a commit cancels just
    // one of them.
    EXPECT_EQ(o.NiveauTransaction(), 3);
    o.Commit();
    EXPECT_EQ(o.NiveauTransaction(), 2);
}

TEST(ObjetTransactionnel, NestedLevelsRestoreTheirOwnState)
{
    const int vivantes = gCopiesVivantes;
    TCompteurTest o;
    o.InitTransaction();
    o.InitTransaction();
    o.Changer("a"); // one copy (v0) for both levels, the inner begin consumed
    // Level 2 is the copy itself plus the one begin now recorded inside it; the object has no
    // pending begin of its own left.
    EXPECT_EQ(o.NiveauTransaction(), 2);
    EXPECT_EQ(o.NbDemandesTransactions(), 0);
    ASSERT_NE(o.Backup(), nullptr);
    EXPECT_EQ(o.Backup()->NbDemandesTransactions(), 1);
    o.Changer("b"); // no new begin: no new copy
    o.InitTransaction();
    o.Changer("c"); // second copy (b)
    EXPECT_EQ(o.NiveauTransaction(), 3);
    // Three more than at the start: the object itself, the copy holding v0 and the copy holding b.
    EXPECT_EQ(gCopiesVivantes, vivantes + 3);

    o.Rollback(); // back to b
    EXPECT_EQ(o.FValeur, "b");
    EXPECT_EQ(o.NiveauTransaction(), 2);
    o.Commit(); // the copy still holds a pending begin: consumed, copy kept
    EXPECT_EQ(o.NiveauTransaction(), 1);
    EXPECT_EQ(o.FValeur, "b");
    o.Rollback();
    // Back to v0 and not to "a": both outer levels shared the copy taken before the first change,
    // and "a" to "b" made no other.
    EXPECT_EQ(o.FValeur, "v0");
    EXPECT_FALSE(o.EnTransaction());
    EXPECT_EQ(gCopiesVivantes, vivantes + 1);
    EXPECT_EQ(o.FHorsTransaction, 0);
}

TEST(ObjetTransactionnel, CommitDropsTheCopyAndDestructionUnwinds)
{
    const int vivantes = gCopiesVivantes;
    const int liberees = TCompteurTest::gLiberees;
    {
        TCompteurTest o;
        o.InitTransaction();
        o.Changer("a");
        o.Commit();
        EXPECT_FALSE(o.EnTransaction());
        EXPECT_EQ(o.FValeur, "a");
        // Committing the only level drops its copy, which calls LibererSauvegarde once.
        EXPECT_EQ(TCompteurTest::gLiberees, liberees + 1);

        o.InitTransaction();
        o.Changer("b");
        o.InitTransaction();
        o.Changer("c");
        // This last begin is never followed by a change, so it has no copy. Leaving the block
        // releases the copies holding "a" and "b", which with the earlier commit makes the three
        // releases expected below.
        o.InitTransaction();
    }
    EXPECT_EQ(gCopiesVivantes, vivantes);
    EXPECT_EQ(TCompteurTest::gLiberees, liberees + 3);
}

TEST(CollectionSingletonsTransactionnels, AppliesToEveryObject)
{
    TCollectionSingletonsTransactionnels vide;
    vide.Commit();
    vide.Rollback();

    const int vivantes = gCopiesVivantes;
    {
        TCollectionSingletonsTransactionnels c;
        auto* a = new TCompteurTest;
        auto* b = new TCompteurTest;
        // The collection takes ownership: nothing here deletes the objects, yet the live count is
        // back to its start after the block. The class is only the key, and the object need not be
        // of that class.
        c.Ajouter(TObject::Classe(), a);
        c.Ajouter(TGestionnaireArticlesInitiaux::Classe(), b);
        c.Ajouter(TGestionnaireArticlesInitiaux::Classe(), nullptr); // frees b
        // b is reassigned in the same call because the object it pointed to has just been freed.
        c.Ajouter(TGestionnaireArticlesInitiaux::Classe(), b = new TCompteurTest);
        EXPECT_EQ(c.Trouver(TObject::Classe()), a);
        EXPECT_EQ(c.Nombre(), 2);

        c.Initialiser();
        EXPECT_EQ(a->FValeur, "init");
        c.InitTransaction();
        // Both objects are changed, so the rollback has to restore a copy in each of them.
        a->Changer("x");
        b->Changer("y");
        c.Rollback();
        EXPECT_EQ(a->FValeur, "init");
        EXPECT_EQ(b->FValeur, "init");
        c.InitTransaction();
        a->Changer("z");
        c.Commit();
        EXPECT_EQ(a->FValeur, "z");
        EXPECT_FALSE(a->EnTransaction());
        // b was not changed in this transaction; the commit still has to consume its pending
        // begin.
        EXPECT_FALSE(b->EnTransaction());
    }
    EXPECT_EQ(gCopiesVivantes, vivantes);
}

// A product's manager overrides only the steps it needs; the others keep the
// base's empty ones, and the manager goes with its last reference.
class TGestionnaireTest : public TGestionnaireArticlesInitiaux {
public:
    // Keeps a reference to the caller's list, which must outlive the manager because the
    // destructor writes to it.
    explicit TGestionnaireTest(QStringList& AJournal) : FJournal(AJournal) {}
    ~TGestionnaireTest() override { FJournal << "libéré"; }
    void GererArticlesInitiaux(bool ARechercheSeule) override
    {
        FJournal << (ARechercheSeule ? "gérer:recherche" : "gérer:création");
    }
    QStringList& FJournal;
};

TEST(GestionnaireArticlesInitiaux, OverriddenStepsRunAndTheLastReferenceFreesIt)
{
    QStringList journal;
    {
        IPtr<IGestionnaireArticlesInitiaux> g(New<TGestionnaireTest>(journal));
        IPtr<IGestionnaireArticlesInitiaux> copie = g;
        g->AvantArticlesInitiaux(true);
        g->GererArticlesInitiaux(true);
        g->GererArticlesInitiaux(false);
        g->ApresArticlesInitiaux(3);
        // copie still holds a reference, so "libéré" is not in the journal yet; it appears when
        // the block ends. The steps before and after add no line, since the base versions do
        // nothing.
        g = nullptr;
        EXPECT_EQ(journal, QStringList({"gérer:recherche", "gérer:création"}));
    }
    EXPECT_EQ(journal, QStringList({"gérer:recherche", "gérer:création", "libéré"}));
}

} // namespace
} // namespace sorv

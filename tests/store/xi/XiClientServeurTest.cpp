/*
 * Exercises TXiClientServeur tables, whose articles have an ident besides the number the table
 * gives them. CreerIdentAuto draws the ident from a counter, CreerAvecIdent keeps a given one and
 * raises the counter if needed, and a unique index refuses duplicates. References declared from
 * one table to another, or to itself, let SupprimerAvecControle refuse to delete an article that
 * others still point to. A rollback also winds back the ident counter. A record whose ident is not
 * a Cardinal gets a table without an ident index.
 */
#include "tests/store/XiTestCommun.h"

#include "core/services/OptionsLibrairies.h"

#include <gtest/gtest.h>

namespace sorv {

// {ident: Cardinal; Parent: Cardinal; Groupe: Cardinal}
struct TLienTest {
    Cardinal ident;
    Cardinal Parent;
    Cardinal Groupe;
};
// Size and offsets must follow the struct: three fields of 4 bytes at 0, 4 and 8, 12 in all.
SORV_TYPEINFO_RECORD(TLienTest, 12, SORV_CHAMP(ident, 0), SORV_CHAMP(Parent, 4), SORV_CHAMP(Groupe, 8))

struct TSansIdentTest {
    int32_t ident; // not a Cardinal: no ident index
};
SORV_TYPEINFO_RECORD(TSansIdentTest, 4, SORV_CHAMP(ident, 0))

namespace {

using TPersonnes = TXiClientServeur<TPersonneTest>;

class TLiens : public TXiClientServeur<TLienTest> {
public:
    // Must be set before DeclarerReferences runs, because the pointer is passed on there; SetUp
    // keeps that order.
    TPersonnes* Personnes = nullptr;
    void DeclarerReferences() override
    {
        // With true the field may hold 0 for "no group", which the error text further down shows
        // as null_ok.
        ReferencerChamp(QStringLiteral("Groupe"), Personnes, true);
        ReferencerChamp(QStringLiteral("Parent"), this, true);
    }
};

struct ClientServeur : ::testing::Test {
    // Declared before l, which refers to it, so that l is destroyed first.
    std::unique_ptr<TPersonnes> p = NouvelleTable<TPersonnes>();
    std::unique_ptr<TLiens> l = NouvelleTable<TLiens>();
    void SetUp() override
    {
        l->Personnes = p.get();
        l->DeclarerReferences();
    }
    Cardinal Lien(Cardinal AParent, Cardinal AGroupe)
    {
        // The ident 0 is a placeholder that CreerIdentAuto fills in the local r. The caller gets
        // the article number, and that is what Parent and Groupe hold.
        TLienTest r{0, AParent, AGroupe};
        return l->CreerIdentAuto(r);
    }
};

TEST_F(ClientServeur, IdentIndexAndIdentLookups)
{
    ASSERT_NE(p->IndexIdent(), nullptr);
    TPersonneTest a = Personne("a"), b = Personne("b");
    EXPECT_EQ(p->CreerIdentAuto(a), 1u);
    EXPECT_EQ(p->CreerIdentAuto(b), 2u);
    EXPECT_EQ(a.ident, 1u);
    EXPECT_EQ(p->NumeroParIdent(2), 2u);
    EXPECT_EQ(p->IdentParNumero(1), 1u);
    EXPECT_EQ(p->NumeroParIdent(7), 0u);
    EXPECT_EQ(p->IdentParNumero(7), 0u);
    // Even the strict lookup takes 0 as "no article" and answers 0; an unknown ident such as 7
    // throws.
    EXPECT_EQ(p->NumeroParIdentStrict(0), 0u);
    try {
        p->NumeroParIdentStrict(7);
        FAIL();
    } catch (const EExceptionArticleInexistant& e) {
        EXPECT_EQ(e.FNumero, 7u);
        EXPECT_EQ(e.FTable, p.get());
    }
    EXPECT_THROW(p->IdentParNumeroStrict(7), EExceptionArticleInexistant);

    // A duplicate ident is refused by the unique index; the ident is given back.
    TPersonneTest c = Personne("c");
    // With the counter back at 1 the next ident is 2, which "b" already has.
    p->SetDernierIdent(1);
    EXPECT_THROW(p->CreerIdentAuto(c), EExceptionCreationImpossible);
    EXPECT_EQ(p->DernierIdent(), 1u);
    p->SetDernierIdent(2);
    EXPECT_TRUE(p->Modifier(1, Personne("a", 0, false, 9)));
    std::vector<Cardinal> ordre;
    p->NumerosOrdreIdent(ordre);
    // Article 1 now has ident 9 and article 2 has ident 2, so ident order puts 2 first.
    EXPECT_EQ(ordre, (std::vector<Cardinal>{2, 1}));

    IPtr<IXiClientServeur> i = Query<IXiClientServeur>(static_cast<IXiClientServeur*>(p.get()));
    EXPECT_TRUE(i);
    // The answer -1 shows that references are not counted: the unique_ptr alone decides how long
    // the table lives, and an interface pointer does not prolong it.
    EXPECT_EQ(p->_AddRef(), -1);
}

TEST_F(ClientServeur, IdentsReceivedFromElsewhereAreKept)
{
    TPersonneTest a = Personne("a");
    EXPECT_EQ(p->CreerAvecIdent(a, 500), 1u);
    EXPECT_EQ(p->IdentParNumero(1), 500u);
    EXPECT_EQ(p->DernierIdent(), 500u);
    TPersonneTest b = Personne("b");
    EXPECT_EQ(p->CreerAvecIdent(b, 20), 2u); // a lower one keeps the counter
    EXPECT_EQ(p->DernierIdent(), 500u);
    TPersonneTest c = Personne("c");
    // Unlike CreerIdentAuto, a duplicate here does not throw: it answers 0 and leaves the reason
    // in Resultat. The counter stays at 500, so the next automatic ident is 501.
    EXPECT_EQ(p->CreerAvecIdent(c, 500), 0u);
    EXPECT_EQ(p->Resultat(), ResultatXi::CreationRefusee);
    TPersonneTest d = Personne("d");
    p->CreerIdentAuto(d);
    EXPECT_EQ(d.ident, 501u);
}

TEST_F(ClientServeur, ReferencedArticlesCannotBeDeleted)
{
    TPersonneTest g = Personne("g");
    const Cardinal groupe = p->CreerIdentAuto(g);
    const Cardinal l1 = Lien(0, groupe);
    EXPECT_TRUE(p->EstReference(groupe));
    EXPECT_EQ(p->NombreReferencements(groupe), 1);
    EXPECT_THROW(p->SupprimerAvecControle(groupe), EExceptionReferencementArticleSurSuppression);
    EXPECT_TRUE(p->Existe(groupe));

    const bool avant = OptionsLibrairies().debug;
    // The full message and the list of references are checked with the debug option on; the former
    // value is put back below for the other tests.
    OptionsLibrairies().debug = true;
    try {
        p->SupprimerAvecControle(groupe);
    } catch (const EExceptionReferencementArticleSurSuppression& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tentative de suppression d'un article référencé : "
                                              "TXiClientServeur_ : (null_ok) Groupe -> TXiClientServeur_[1]"));
        EXPECT_EQ(e.FReferencements.size(), 1u);
        EXPECT_EQ(e.FNumeroArticle, groupe);
    }
    OptionsLibrairies().debug = avant;

    // Keeps ident 1 and sets Groupe to 0, which drops the only reference to the group, so that its
    // deletion can go through.
    EXPECT_TRUE(l->Modifier(l1, TLienTest{1, 0, 0}));
    EXPECT_FALSE(p->EstReference(groupe));
    EXPECT_TRUE(p->SupprimerAvecControle(groupe));
    EXPECT_THROW(p->SupprimerAvecControle(groupe), EExceptionArticleInexistant);

    // Self-references: an article that refers only to itself may go.
    const Cardinal moi = Lien(0, 0);
    // The article must exist before it can refer to itself, since its number is known only after
    // creation. The modification keeps its ident and sets Parent to its own number.
    EXPECT_TRUE(l->Modifier(moi, TLienTest{l->IdentParNumero(moi), moi, 0}));
    const Cardinal enfant = Lien(moi, 0);
    EXPECT_THROW(l->SupprimerAvecControle(moi), EExceptionReferencementArticleSurSuppression);
    // The child goes first: while it points to moi, moi cannot be deleted.
    EXPECT_TRUE(l->SupprimerAvecControle(enfant));
    EXPECT_TRUE(l->SupprimerAvecControle(moi));
}

TEST_F(ClientServeur, RollbackGivesBackIdentsTakenAfterTheFirstChange)
{
    p->SetDernierIdent(5);
    p->InitTransaction();
    TPersonneTest a = Personne("a"), b = Personne("b");
    // From 5 the counter goes to 6 for "a", and only then does the creation open the level, which
    // saves 6. "b" takes 7, and the rollback returns to 6, so 7 is given out again.
    p->CreerIdentAuto(a);
    p->CreerIdentAuto(b);
    EXPECT_EQ(b.ident, 7u);
    p->Rollback();
    EXPECT_EQ(p->DernierIdent(), 6u); // the first was taken before the level existed
    TPersonneTest c = Personne("c");
    p->CreerIdentAuto(c);
    EXPECT_EQ(c.ident, 7u);

    p->InitTransaction();
    // Takes ident 8 without changing the table, so no level has saved the counter.
    p->NouvelIdent();
    p->Rollback();
    EXPECT_EQ(p->DernierIdent(), 8u); // no change yet: nothing to give back
}

TEST(ClientServeurSansIdent, TablesWithoutACardinalIdent)
{
    auto t = NouvelleTable<TXiClientServeur<TSansIdentTest>>();
    EXPECT_EQ(t->IndexIdent(), nullptr);
    EXPECT_EQ(t->Creer(TSansIdentTest{4}), 1u);
    // Article 1 exists and its field holds 4, but without an ident index both lookups answer 0.
    EXPECT_EQ(t->NumeroParIdent(4), 0u);
    EXPECT_EQ(t->IdentParNumero(1), 0u);
    TSansIdentTest r{3};
    EXPECT_FALSE(t->Lire(2, r));
    // A read that finds nothing resets the caller's record: the 3 must not remain.
    EXPECT_EQ(r.ident, 0);
}

} // namespace
} // namespace sorv

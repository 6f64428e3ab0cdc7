/*
 * Exercises the ordered indexes of a TXiC table: unique and non-unique orders on fields, partial
 * orders filtered by a boolean, and the creation order. The tests change the table through Creer,
 * Modifier and Supprimer, then read an index back as a list of numbers, as ranks or through an
 * enumerator. An index is told of changes to its table, a unique one can refuse them, and a
 * rollback must bring table and indexes back together. The last test makes the same calls at
 * random beside a plain map and compares the complete orders.
 */
#include "tests/store/XiTestCommun.h"

#include "core/services/OptionsLibrairies.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace sorv {
namespace {

using TTable = TXiC<TPersonneTest>;

std::vector<Cardinal> Ordre(TIndexXi* i)
{
    std::vector<Cardinal> n;
    i->GetNumeros(n);
    return n;
}

// Checks every order after each change while a test runs.
struct VerifIndexes {
    // This initialiser runs before the constructor body, so avant holds the option as it was
    // before the test. The destructor puts it back even when an ASSERT leaves the test early.
    bool avant = OptionsLibrairies().xi.verifindexes;
    VerifIndexes() { OptionsLibrairies().xi.verifindexes = true; }
    ~VerifIndexes() { OptionsLibrairies().xi.verifindexes = avant; }
};

struct Index : ::testing::Test {
    // Declared before t: the option is already on when the table is created, and goes back only
    // after the table is destroyed.
    VerifIndexes verif;
    std::unique_ptr<TTable> t = NouvelleTable<TTable>();
};

TEST_F(Index, UniqueIndexRefusesDuplicates)
{
    auto* parNom = t->DeclarerIndex(true, {"Nom"});
    EXPECT_EQ(t->Creer(Personne("b")), 1u);
    EXPECT_EQ(t->Creer(Personne("a")), 2u);
    // The key is Nom alone, so a different age does not help: "b" already belongs to number 1.
    // Creer answers 0 for a refusal, which is free for that use because numbers start at 1.
    EXPECT_EQ(t->Creer(Personne("b", 9)), 0u);
    EXPECT_EQ(t->Resultat(), ResultatXi::CreationRefusee);
    EXPECT_EQ(t->HookRefusant(), parNom);
    EXPECT_EQ(t->GetNombreArticles(), 2);
    EXPECT_EQ(t->Creer(Personne("c")), 3u); // no number consumed by the refusal

    EXPECT_TRUE(t->Modifier(1, Personne("b", 5))); // same key: accepted
    EXPECT_FALSE(t->Modifier(1, Personne("a")));
    EXPECT_EQ(t->Resultat(), ResultatXi::ModificationRefusee);
    EXPECT_EQ(t->HookRefusant(), parNom);
    EXPECT_TRUE(t->Modifier(2, Personne("z")));
    // The names are now 1 "b", 3 "c" and 2 "z", hence 1, 3, 2.
    EXPECT_EQ(Ordre(parNom), (std::vector<Cardinal>{1, 3, 2}));
    EXPECT_EQ(parNom->NumeroPourCle(Personne("z")), 2u);
    // The expected text is built from a second comparator on the same field list, so this test
    // does not fix how a comparator writes itself.
    std::unique_ptr<TComparateurChamps> c(TComparateurChamps::CreerDepuisChamps({"Nom"}, t->GetInfosChamps()));
    EXPECT_EQ(parNom->ToString(), QStringLiteral("TIndexComparaison_ ") + c->ToString());
}

TEST_F(Index, NonUniqueEntriesAreRankedByNumberWhateverTheOrderOfChanges)
{
    auto* parAge = t->DeclarerIndex(false, {"Age"});
    for (int i = 1; i <= 9; ++i)
        t->Creer(Personne("x", 100 + i));
    // Changed in the order 9, 2, 5 on purpose: equal keys must still come out as 2, 5, 9, by
    // number and not by time of change.
    for (Cardinal n : {9u, 2u, 5u})
        t->Modifier(n, Personne("x", 1));
    // The three modified articles were already waiting from their creation and count once: 9, not
    // 12.
    EXPECT_EQ(parAge->NbEnAttente(), 9); // placed at the next query
    int32_t premier = 0;
    EXPECT_EQ(parAge->NombrePourCle(&t->Courant()->Contenu, 0, premier), 0);
    const TPersonneTest cle = Personne("", 1);
    EXPECT_EQ(parAge->NombrePourCle(&cle, 0, premier), 3);
    // premier receives the rank of the first match, counted from 1. Age 1 sorts before the
    // remaining ages, which lie between 101 and 108.
    EXPECT_EQ(premier, 1);
    EXPECT_EQ(parAge->NbEnAttente(), 0);
    std::vector<Cardinal> n;
    parAge->NumerosPourCle(&cle, 0, n);
    EXPECT_EQ(n, (std::vector<Cardinal>{2, 5, 9}));
    EXPECT_EQ(parAge->RangDuNumero(5), 2);
    // Ranks and numbers both start at 1, so 0 means "none" in either direction. With nine entries,
    // rank 10 is just past the end.
    EXPECT_EQ(parAge->RangDuNumero(0), 0);
    EXPECT_EQ(parAge->NumeroParRang(0), 0u);
    EXPECT_EQ(parAge->NumeroParRang(10), 0u);
    t->Supprimer(5);
    EXPECT_EQ(parAge->RangDuNumero(5), 0);
}

TEST_F(Index, PartialIndexesFollowTheirBooleanField)
{
    // In the key, "!" reverses the order of a field; in the filter, it keeps the records whose
    // boolean is false. Number 3 (age 3) therefore comes before number 1 (age 1).
    auto* inactifs = t->DeclarerIndex(false, {"!Age", "Nom"}, "!Actif");
    auto* actifs = t->DeclarerIndex(true, {"Nom"}, "Actif");
    t->Creer(Personne("a", 1, false));
    t->Creer(Personne("b", 2, true));
    t->Creer(Personne("c", 3, false));
    EXPECT_EQ(Ordre(inactifs), (std::vector<Cardinal>{3, 1})); // Age descending
    EXPECT_EQ(Ordre(actifs), (std::vector<Cardinal>{2}));
    // The key stays the same and only the filter field changes: the entry must leave one index and
    // enter the other, and the next change takes it back.
    t->Modifier(3, Personne("c", 3, true));
    EXPECT_EQ(Ordre(inactifs), (std::vector<Cardinal>{1}));
    EXPECT_EQ(Ordre(actifs), (std::vector<Cardinal>{2, 3}));
    t->Modifier(3, Personne("c", 3, false));
    EXPECT_EQ(Ordre(inactifs), (std::vector<Cardinal>{3, 1}));
    // Uniqueness holds only among the indexed records.
    EXPECT_EQ(t->Creer(Personne("a", 4, false)), 4u);
    // Here the name clashes with number 2, which is active. The second "a" above was accepted
    // because neither "a" is in the unique index.
    EXPECT_EQ(t->Creer(Personne("b", 5, true)), 0u);
    EXPECT_EQ(t->HookRefusant(), actifs);
}

TEST_F(Index, DeclarationsAreCheckedAgainstTheRecord)
{
    // The filter must name a boolean field of the record: Age exists but has another type, Inconnu
    // does not exist. The third call fails on a key field instead.
    EXPECT_THROW(t->DeclarerIndex(false, {"Nom"}, "Age"), EExceptionErreurCreationIndex);
    EXPECT_THROW(t->DeclarerIndex(false, {"Nom"}, "Inconnu"), EExceptionErreurCreationIndex);
    EXPECT_THROW(t->DeclarerIndex(false, {"Inconnu"}), EExceptionErreurCreationIndex);
    // A failed declaration must leave no half-made index registered with the table.
    EXPECT_EQ(t->Hooks().size(), 0u);
}

TEST_F(Index, CreationOrderIndexOverFreeNumbers)
{
    for (int i = 1; i <= 5; ++i)
        t->Creer(Personne("x", i));
    t->Supprimer(3); // {1, 2, 4, 5}
    TIndexXi* c = t->IndexCreation();
    // A rank here is the number less the free numbers below it: 4 - 1 = 3 and 5 - 1 = 4. The free
    // number 3 itself has rank 0.
    EXPECT_EQ(c->NumeroParRang(3), 4u);
    EXPECT_EQ(c->RangDuNumero(3), 0);
    EXPECT_EQ(c->RangDuNumero(5), 4);
    EXPECT_EQ(c->NumeroParRang(0), 0u);
    EXPECT_EQ(c->NumeroParRang(5), 0u);
    t->Supprimer(5);
    // Number 5 is gone, yet 5 less the one free number below it still gives 4. A nonzero rank from
    // this index is thus no proof that the article exists.
    EXPECT_EQ(c->RangDuNumero(5), 4); // above the highest: arithmetic alone
    EXPECT_EQ(Ordre(c), (std::vector<Cardinal>{1, 2, 4}));

    // Many free numbers: every rank against a plain count.
    auto u = NouvelleTable<TTable>();
    for (int i = 1; i <= 60; ++i)
        u->Creer(Personne("y", i));
    // Removes 2, 5, 8 and so on up to 59, which makes 20 holes among 60 numbers. Number 60 stays,
    // so the holes all lie below the highest number and are kept as free numbers.
    for (Cardinal n = 2; n < 60; n += 3)
        u->Supprimer(n);
    std::vector<Cardinal> vivants;
    u->GetNumerosArticles(vivants);
    for (std::size_t r = 0; r < vivants.size(); ++r) {
        EXPECT_EQ(u->IndexCreation()->NumeroParRang(int32_t(r + 1)), vivants[r]);
        EXPECT_EQ(u->IndexCreation()->RangDuNumero(vivants[r]), int32_t(r + 1));
    }
}

TEST_F(Index, DeletingTheCurrentArticleEndsTheIteration)
{
    auto* parNom = t->DeclarerIndex(true, {"Nom"});
    for (const char* n : {"d", "b", "a", "c"})
        t->Creer(Personne(n));
    TEnumerateurIndexXi e;
    // The order by name is 3 "a", 2 "b", 4 "c", 1 "d". Deleting 2 while the enumerator stands on
    // it removes its place, so the next MoveNext answers false instead of going on to 4.
    e.InitialiserAuPremier(parNom);
    std::vector<Cardinal> vus;
    while (e.MoveNext()) {
        vus.push_back(e.Current());
        if (e.Current() == 2)
            t->Supprimer(2);
    }
    EXPECT_EQ(vus, (std::vector<Cardinal>{3, 2}));
    EXPECT_FALSE(e.MoveNext());

    TEnumerateurIndexXi s;
    const TPersonneTest cle = Personne("bb");
    // False says that no key equals "bb", but the enumerator is still placed: the next MoveNext
    // reaches the first greater key.
    EXPECT_FALSE(s.InitialiserSurCle(parNom, &cle, 0));
    ASSERT_TRUE(s.MoveNext());
    EXPECT_EQ(s.Current(), 4u); // "c"

    std::vector<QString> noms;
    // Articles() goes by number and skips the free 2: 1 "d", 3 "a", 4 "c".
    for (const TPersonneTest& p : t->Articles())
        noms.push_back(p.Nom);
    EXPECT_EQ(noms, (std::vector<QString>{"d", "a", "c"}));
}

TEST_F(Index, RollbackRestoresOrdersAndWaitingSet)
{
    auto* parNom = t->DeclarerIndex(true, {"Nom"});
    auto* parAge = t->DeclarerIndex(false, {"Age"});
    for (const char* n : {"a", "b", "c"})
        t->Creer(Personne(n, 1));
    t->Creer(Personne("d", 2));
    EXPECT_EQ(parAge->NbEnAttente(), 4);
    t->InitTransaction();
    t->Supprimer(2);
    // Takes the number 2 just freed. Ages are then 0 for number 1, 1 for 2 and 3, and 2 for 4,
    // which gives the order below.
    t->Creer(Personne("aa", 1));
    t->Modifier(1, Personne("z", 0));
    EXPECT_EQ(Ordre(parAge), (std::vector<Cardinal>{1, 2, 3, 4}));
    t->Vider();
    EXPECT_EQ(parNom->GetNombre(), 0);
    t->Rollback();
    // The query inside the transaction had to place the waiting entries. The rollback must undo
    // that too, so the four wait again until the next Ordre.
    EXPECT_EQ(parAge->NbEnAttente(), 4);
    EXPECT_EQ(Ordre(parNom), (std::vector<Cardinal>{1, 2, 3, 4}));
    EXPECT_EQ(Ordre(parAge), (std::vector<Cardinal>{1, 2, 3, 4}));
}

// Random changes under nested transactions against a plain model.
TEST(IndexAleatoire, OrdersMatchAModelThroughRandomChangesAndRollbacks)
{
    VerifIndexes verif;
    auto t = NouvelleTable<TTable>();
    auto* parNom = t->DeclarerIndex(true, {"Nom"});
    auto* parAge = t->DeclarerIndex(false, {"!Age"});
    // A fixed seed gives the same sequence on each run, so the step printed by a failing check can
    // be reached again.
    std::mt19937 rng(12345);
    using Modele = std::map<Cardinal, std::pair<QString, int32_t>>;
    Modele m;
    // One copy of the model per open level, innermost last; a rollback takes the last copy back, a
    // commit just drops it.
    std::vector<Modele> pile;
    for (int pas = 0; pas < 3000; ++pas) {
        const int op = int(rng() % 100);
        if (op < 40) {
            const QString nom = QStringLiteral("n%1").arg(rng() % 200);
            const int32_t age = int32_t(rng() % 10);
            bool doublon = false;
            for (auto& [n, v] : m)
                doublon |= v.first == nom;
            TPersonneTest p = Personne("", age);
            p.Nom = nom;
            const Cardinal n = t->Creer(p);
            ASSERT_EQ(n == 0, doublon);
            if (n)
                m[n] = {nom, age};
        } else if (op < 60 && !m.empty()) {
            auto it = std::next(m.begin(), long(rng() % m.size()));
            ASSERT_TRUE(t->Supprimer(it->first));
            m.erase(it);
        } else if (op < 80 && !m.empty()) {
            auto it = std::next(m.begin(), long(rng() % m.size()));
            const int32_t age = int32_t(rng() % 10);
            TPersonneTest p = Personne("", age);
            p.Nom = it->second.first;
            ASSERT_TRUE(t->Modifier(it->first, p));
            it->second.second = age;
        } else if (op < 88) {
            // With an empty model, the deletion and modification draws fall through to here: op 45
            // then opens a level. Draws from 88 up do nothing when no level is open.
            t->InitTransaction();
            pile.push_back(m);
        } else if (op < 94 && !pile.empty()) {
            t->Commit();
            pile.pop_back();
        } else if (!pile.empty()) {
            t->Rollback();
            m = pile.back();
            pile.pop_back();
        }
        // Inside a level the check runs at every 50th step only. Reading an order places the
        // waiting entries, so rare checks let them pile up across changes and rollbacks.
        if (pas % 50 == 0 || pile.empty()) {
            std::vector<std::pair<QString, Cardinal>> noms;
            std::vector<std::tuple<int32_t, Cardinal>> ages;
            for (auto& [n, v] : m) {
                noms.emplace_back(v.first, n);
                // Negating the age sorts it descending while equal ages keep ascending numbers, as
                // the "!Age" index does.
                ages.emplace_back(-v.second, n);
            }
            std::sort(noms.begin(), noms.end());
            std::sort(ages.begin(), ages.end());
            std::vector<Cardinal> attenduNom, attenduAge, vivants;
            for (auto& x : noms)
                attenduNom.push_back(x.second);
            for (auto& x : ages)
                attenduAge.push_back(std::get<1>(x));
            for (auto& x : m)
                vivants.push_back(x.first);
            ASSERT_EQ(Ordre(parNom), attenduNom) << pas;
            ASSERT_EQ(Ordre(parAge), attenduAge) << pas;
            ASSERT_EQ(Ordre(t->IndexCreation()), vivants) << pas;
        }
    }
    // Undoes the levels still open, innermost first, so that table and model both end where the
    // outermost one began.
    while (!pile.empty()) {
        t->Rollback();
        m = pile.back();
        pile.pop_back();
    }
    EXPECT_EQ(t->GetNombreArticles(), int32_t(m.size()));
}

} // namespace
} // namespace sorv

/*
 * Exercises the cursor of a table, which keeps the number of a current article and a copy of its
 * content in Contenu. Moves and searches along an index load that copy, changes made through the
 * table are carried over to it, and DernierResultatXi tells how the last operation ended. A stack
 * of saved positions lets code move away and come back. Losing the current article, by deletion,
 * rollback or emptying, leaves number 0.
 */
#include "tests/store/XiTestCommun.h"

#include "core/services/OptionsLibrairies.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

using TTable = TXiC<TPersonneTest>;

struct Curseur : ::testing::Test {
    // Must stay the first member: parNom and c are initialised from it, in order of declaration.
    std::unique_ptr<TTable> t = NouvelleTable<TTable>();
    TIndexComparaison<TPersonneTest>* parNom = t->DeclarerIndex(true, {"Nom"});
    TGestionCourant<TPersonneTest>* c = t->Courant();
    void Remplir()
    {
        // By name the order is 3 "a", 1 "b", 2 "d", unlike the order of creation, so the tests can
        // tell the two indexes apart.
        for (const char* n : {"b", "d", "a"}) // numbers 1, 2, 3
            t->Creer(Personne(n));
    }
};

TEST_F(Curseur, EmptyTableHasNoCurrentArticle)
{
    // Puts stale values in the window to show that a move that finds nothing clears it.
    c->Contenu = Personne("sale", 3);
    EXPECT_FALSE(c->AccederAuPremier(parNom));
    EXPECT_EQ(DernierResultatXi(), 0);
    EXPECT_EQ(c->NumeroCourant(), 0u);
    EXPECT_EQ(QString(c->Contenu.Nom), QString());
    EXPECT_EQ(c->Contenu.Age, 0);
}

TEST_F(Curseur, WalksAnIndexAndSearchesKeys)
{
    Remplir();
    ASSERT_TRUE(c->AccederAuPremier(parNom));
    EXPECT_EQ(c->NumeroCourant(), 3u);
    EXPECT_EQ(DernierResultatXi(), 2); // the empty window held another key
    EXPECT_TRUE(c->Avancer(parNom));
    EXPECT_EQ(DernierResultatXi(), 2);
    EXPECT_EQ(QString(c->Contenu.Nom), QStringLiteral("b"));
    EXPECT_TRUE(c->Avancer(parNom));
    EXPECT_FALSE(c->Avancer(parNom));
    EXPECT_EQ(DernierResultatXi(), 0);

    struct Cas { const char* cle; int32_t rang; Cardinal numero; int32_t resultat; };
    // "b" is found as it stands: result 1. "c" is absent, so the cursor lands on the next key,
    // "d", at rank 3 with number 2: result 2. "e" is past the last key: no article and 0.
    const Cas cas[] = {{"b", 2, 1, 1}, {"c", 3, 2, 2}, {"e", 0, 0, 0}};
    for (const Cas& k : cas) {
        c->Contenu = Personne(k.cle);
        EXPECT_EQ(c->Chercher(parNom), k.rang) << k.cle;
        EXPECT_EQ(c->NumeroCourant(), k.numero) << k.cle;
        EXPECT_EQ(DernierResultatXi(), k.resultat) << k.cle;
    }
    EXPECT_TRUE(c->AccederAuDernier(t->IndexCreation()));
    EXPECT_EQ(c->NumeroCourant(), 3u);
    EXPECT_TRUE(c->Reculer(t->IndexCreation()));
    EXPECT_EQ(c->NumeroCourant(), 2u);
    EXPECT_EQ(DernierResultatXi(), 1);
}

TEST_F(Curseur, WindowFollowsChangesThroughTheTable)
{
    Remplir();
    ASSERT_TRUE(c->Acceder(2));
    EXPECT_EQ(DernierResultatXi(), 1);
    // The current article is changed through the table, and the window must show the new content
    // without another Acceder.
    EXPECT_TRUE(t->Modifier(2, Personne("dd", 4)));
    EXPECT_EQ(QString(c->Contenu.Nom), QStringLiteral("dd"));
    EXPECT_EQ(DernierResultatXi(), 0);
    c->Contenu.Age = 5;
    EXPECT_TRUE(t->Modifier(2, c->Contenu)); // the window itself: no copy needed
    EXPECT_EQ(c->Contenu.Age, 5);

    EXPECT_FALSE(t->Modifier(9, Personne("x")));
    EXPECT_EQ(DernierResultatXi(), ResultatXi::ModificationInexistant);

    EXPECT_TRUE(t->Supprimer(2));
    EXPECT_EQ(c->NumeroCourant(), 0u);
    EXPECT_EQ(QString(c->Contenu.Nom), QString());
    // With no current article there is no place to move on from, so Avancer takes the first by
    // name, number 3.
    EXPECT_TRUE(c->Avancer(parNom)); // starts again at rank 1
    EXPECT_EQ(c->NumeroCourant(), 3u);

    c->Contenu = Personne("neuf");
    // The deletion above freed number 2, which the creation takes again.
    EXPECT_EQ(c->CreerEtAcceder(), 2u);
    EXPECT_EQ(c->NumeroCourant(), 2u);
    EXPECT_EQ(DernierResultatXi(), ResultatXi::Cree);
}

TEST_F(Curseur, SaveStackRestoresPositions)
{
    Remplir();
    EXPECT_FALSE(c->Restaurer());
    c->Acceder(1);
    c->Sauver();
    c->Acceder(3);
    c->Sauver();
    c->Acceder(2);
    // An edit that is never written back: Restaurer loads the saved article over the window, and
    // the edit is lost.
    c->Contenu.Age = 99;
    EXPECT_TRUE(c->Restaurer());
    EXPECT_EQ(c->NumeroCourant(), 3u);
    EXPECT_TRUE(c->Restaurer());
    EXPECT_EQ(c->NumeroCourant(), 1u);
    EXPECT_EQ(QString(c->Contenu.Nom), QStringLiteral("b"));
    EXPECT_FALSE(c->Restaurer());

    TypePile p;
    // Add answers the position from 0, so the 25th value sits at 24. Remove takes the last one off
    // and leaves a count of 24.
    for (Cardinal i = 0; i < 25; ++i)
        EXPECT_EQ(p.Add(i), int32_t(i));
    EXPECT_EQ(p.Peek(), 24u);
    EXPECT_EQ(p.Remove(), 24u);
    EXPECT_EQ(p.FCount, 24);
}

TEST_F(Curseur, UnsavedEditsAndRollback)
{
    Remplir();
    const bool avant = OptionsLibrairies().xi.verifximodifie;
    c->Acceder(1);
    c->Contenu.Age = 12;
    OptionsLibrairies().xi.verifximodifie = false;
    // With the option off, NonModifie answers true in spite of the edit; the window is compared
    // only when the option is on.
    EXPECT_TRUE(c->NonModifie());
    OptionsLibrairies().xi.verifximodifie = true;
    EXPECT_FALSE(c->NonModifie());
    EXPECT_TRUE(c->AnnulerModifications());
    EXPECT_TRUE(c->NonModifie());
    OptionsLibrairies().xi.verifximodifie = avant;

    t->InitTransaction();
    c->Contenu = Personne("e");
    // Numbers 1 to 3 are taken, so the new article is 4. It becomes current, which is why the
    // rollback has to reset the cursor.
    const Cardinal n = c->CreerEtAcceder();
    t->Rollback();
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(c->NumeroCourant(), 0u); // removed by the rollback
    c->Acceder(1);
    t->Vider();
    EXPECT_EQ(c->NumeroCourant(), 0u);
    EXPECT_EQ(t->Resultat(), 0);
}

} // namespace
} // namespace sorv

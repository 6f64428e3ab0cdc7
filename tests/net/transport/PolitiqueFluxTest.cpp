// The flow policy's rules on the link and the watch's cost, each on the
// smallest case that shows it; the simulation beside it checks the promises
// over whole scenarios.

#include "net/transport/PolitiqueFlux.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

constexpr int64_t Kio = 1024;
constexpr int64_t Mio = 1024 * Kio;
constexpr uint64_t Classe = 7;

class PolitiqueFlux : public ::testing::Test {
protected:
    TPolitiqueFlux P;
    void Ouvrir(std::initializer_list<TPolitiqueFlux::TIdent> AIdents)
    {
        for (const auto i : AIdents)
            P.Ouvrir(i, 0);
    }
};

// Silence alone says nothing: an order counts until an answer to a later
// one shows the main server read it, and is let go DelaiOubli after that.
TEST_F(PolitiqueFlux, AnOrderIsKnownReadOnlyByALaterAnswer)
{
    Ouvrir({1, 2});
    P.OrdrePorte(1, Kio, true, 0, Classe);
    P.OrdrePorte(2, Kio, true, 10, Classe);
    const int64_t enVol = P.EnVolLien();
    P.LienPlein(5000);
    P.Surveiller(5000);
    EXPECT_EQ(P.EnVolLien(), enVol);
    EXPECT_GT(P.Attendues(1), 0);

    P.ReponseRecue(2, 100 * Kio, 5100);
    EXPECT_EQ(P.EnVolLien(), 0);
    P.Surveiller(5100 + P.Reglages().DelaiOubli);
    EXPECT_EQ(P.Attendues(1), 0);
}

// A main server that takes 3 s per answer is not probed every half second:
// one more order goes only after twice that without anything back.
TEST_F(PolitiqueFlux, ASlowAnswerIsNotProbedBeforeTwiceItsTime)
{
    Ouvrir({1, 2, 3});
    P.OrdrePorte(1, Kio, true, 0, Classe);
    P.ReponseRecue(1, 8 * Mio, 3000);
    P.OrdrePorte(2, Kio, true, 3000, Classe);
    P.OrdrePorte(3, Kio, true, 3000, Classe);
    EXPECT_TRUE(P.LienPlein(3700));
    EXPECT_TRUE(P.LienPlein(8900));
    EXPECT_FALSE(P.LienPlein(9000));
    // The probe goes: the next waits twice as long while it is unanswered.
    P.OrdrePorte(1, Kio, true, 9000, Classe);
    EXPECT_TRUE(P.LienPlein(9000 + 6000));
}

// An amplifying kind is known after its first answer: an order of that kind
// counts at that size and holds its mark. An exchange of a client's arrival
// says nothing of what its orders draw: its first order still waits for its
// answer before the next is read.
TEST_F(PolitiqueFlux, AnAnswersSizeIsLearntByItsKind)
{
    Ouvrir({1, 2, 3});
    P.OrdrePorte(1, Kio, true, 0, Classe);
    EXPECT_EQ(P.InconnuesEnVol(), 1u);
    P.ReponseRecue(1, 32 * Mio, 100);
    EXPECT_EQ(P.TailleClasse(Classe), 32 * Mio);

    P.OrdrePorte(2, Kio, true, 200, Classe + 1);
    P.ReponseRecue(2, Kio, 300);
    P.OrdrePorte(2, Kio, true, 400, Classe);
    EXPECT_EQ(P.Attendues(2), 32 * Mio);
    EXPECT_TRUE(P.Retenue(2));
    EXPECT_EQ(P.InconnuesEnVol(), 0u);
    EXPECT_NE(P.Lire(2, 400), TPolitiqueFlux::TAttente::Aucune);

    P.OrdrePorte(3, Kio, true, 500, Classe + 2, 0, true);
    P.ReponseRecue(3, Kio, 600);
    EXPECT_EQ(P.Lire(3, 600), TPolitiqueFlux::TAttente::Aucune);
    P.OrdrePorte(3, Kio, true, 700, Classe + 1);
    EXPECT_EQ(P.Lire(3, 700), TPolitiqueFlux::TAttente::PremiereReponse);
}

// A client gone: its orders at the main server weigh nothing, and an answer
// for it still shows what was read before it.
TEST_F(PolitiqueFlux, AnAnswerForAClientGoneRetiresTheOrdersBeforeIt)
{
    Ouvrir({1, 2});
    P.OrdrePorte(2, Kio, true, 0, Classe, 20);
    const int64_t avant = P.EnVolLien();
    P.OrdrePorte(1, Kio, true, 10, Classe, 10);
    P.Fermer(1, 20);
    EXPECT_EQ(P.EnVolLien(), avant);
    P.ReponseSansClient(10, 100 * Kio, 30);
    EXPECT_EQ(P.EnVolLien(), 0);
}

// Answers on their way to a client's queue count against its mark.
TEST_F(PolitiqueFlux, AnswersOnTheirWayHoldTheMark)
{
    Ouvrir({1});
    TPolitiqueFlux::TTenu tenu;
    tenu.Sortant = P.Reglages().SeuilHaut + 1;
    P.Tenir(1, tenu, 0);
    EXPECT_TRUE(P.Retenue(1));
    EXPECT_EQ(P.Lire(1, 0), TPolitiqueFlux::TAttente::Marque);
}

// A client that read all it was answered is read whatever the others hold,
// unless the answer it is expected to draw (its last) has no room under the
// budget and the cap (32 + 8 MiB) with all that is held and awaited; one
// larger than the budget counts as the budget. Held by another: a queue;
// awaited: another's order of a kind known at that size.
TEST_F(PolitiqueFlux, ALargeAnswerWithoutRoomIsTheOneThatWaits)
{
    using A = TPolitiqueFlux::TAttente;
    struct TCas {
        const char* Nom;
        int64_t Sienne;  // its last answer
        int64_t Tenus;   // held by another
        int64_t Attendu; // awaited by another
        A Attendue;
    };
    const TCas cas[] = {
        {"small, the budget spent", 16 * Kio, 40 * Mio, 0, A::Aucune},
        {"large, room left", 20 * Mio, 5 * Mio, 0, A::Aucune},
        {"large, no room", 20 * Mio, 25 * Mio, 0, A::Budget},
        {"large, the room awaited", 20 * Mio, 0, 25 * Mio, A::Budget},
        {"past the budget, nearly empty", 64 * Mio, 4 * Mio, 0, A::Aucune},
        {"past the budget, not empty", 64 * Mio, 12 * Mio, 0, A::Budget},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPolitiqueFlux p;
        p.Reglages().Budget = 32 * Mio;
        for (TPolitiqueFlux::TIdent i = 1; i <= 3; ++i)
            p.Ouvrir(i, 0);
        p.OrdrePorte(1, Kio, true, 0, Classe);
        p.ReponseRecue(1, c.Sienne, 10);
        if (c.Tenus > 0) {
            TPolitiqueFlux::TTenu tenu;
            tenu.File = c.Tenus;
            p.Tenir(2, tenu, 20);
        }
        if (c.Attendu > 0) {
            p.OrdrePorte(3, Kio, true, 20, Classe + 1);
            p.ReponseRecue(3, c.Attendu, 30);
            p.OrdrePorte(3, Kio, true, 40, Classe + 1);
            ASSERT_EQ(p.Attendues(3), c.Attendu);
        }
        EXPECT_EQ(p.Lire(1, 50), c.Attendue);
    }
}

// Two waiting for room enough for one: the first to wait is read again, the
// other waits on until that answer is gone.
TEST_F(PolitiqueFlux, RoomForOneLargeAnswerReleasesOne)
{
    P.Reglages().Budget = 32 * Mio;
    Ouvrir({1, 2, 3});
    for (const TPolitiqueFlux::TIdent i : {1, 3}) {
        P.OrdrePorte(i, Kio, true, 0, Classe);
        P.ReponseRecue(i, 20 * Mio, 10);
    }
    TPolitiqueFlux::TTenu tenu;
    tenu.File = 25 * Mio;
    P.Tenir(2, tenu, 20);
    ASSERT_EQ(P.Lire(3, 30), TPolitiqueFlux::TAttente::Budget);
    ASSERT_EQ(P.Lire(1, 40), TPolitiqueFlux::TAttente::Budget);

    tenu.File = 5 * Mio;
    P.Tenir(2, tenu, 50);
    P.Surveiller(60);
    EXPECT_EQ(P.PrendreRelectures(60), std::vector<TPolitiqueFlux::TIdent>{3});
    P.OrdrePorte(3, Kio, true, 70, Classe);
    P.Surveiller(120);
    EXPECT_TRUE(P.PrendreRelectures(120).empty());

    P.ReponseRecue(3, 20 * Mio, 200);
    P.Surveiller(250);
    EXPECT_EQ(P.PrendreRelectures(250), std::vector<TPolitiqueFlux::TIdent>{1});
}

// The cuts walk those holding something, and count them: two frames under
// way among a thousand idle connections.
TEST_F(PolitiqueFlux, TheCutsWalkOnlyThoseHoldingSomething)
{
    P.Reglages().Budget = 4 * Mio;
    for (TPolitiqueFlux::TIdent i = 1; i <= 1000; ++i)
        P.Ouvrir(i, 0);
    TPolitiqueFlux::TTenu tenu;
    tenu.Admis = 3 * Mio;
    tenu.TrameEnCours = true;
    P.Tenir(1, tenu, 0);
    P.Tenir(2, tenu, 0);
    ASSERT_TRUE(P.BudgetDepasse());
    P.Surveiller(10);
    EXPECT_GE(P.Visitees(), 2u);
    EXPECT_LE(P.Visitees(), 4u);
}

} // namespace
} // namespace sorv

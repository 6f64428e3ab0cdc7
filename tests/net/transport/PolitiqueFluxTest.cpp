// The flow policy's rules on the link and the watch's cost, each on the
// smallest case that shows it; the simulation beside it checks the promises
// over whole scenarios.

#include "net/transport/PolitiqueFlux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
// with one such order at it and two of 125 ms beyond (the bound is full),
// one more small order goes only after twice that without anything back.
TEST_F(PolitiqueFlux, ASlowAnswerIsNotProbedBeforeTwiceItsTime)
{
    constexpr uint64_t Court = Classe + 1;
    Ouvrir({1, 2, 3, 4});
    for (const auto i : {1, 2, 3, 4})
        P.Loguer(i);
    P.OrdrePorte(1, Kio, true, 100, Court);
    P.ReponseRecue(1, Kio, 225);
    P.OrdrePorte(1, Kio, true, 1000, Classe);
    P.ReponseRecue(1, 8 * Mio, 4000);
    P.OrdrePorte(2, Kio, true, 4000, Classe);
    ASSERT_TRUE(P.PeutMonter(3, Kio, Court, 4000));
    P.OrdrePorte(3, Kio, true, 4000, Court);
    ASSERT_TRUE(P.PeutMonter(4, Kio, Court, 4000));
    P.OrdrePorte(4, Kio, true, 4000, Court);
    EXPECT_TRUE(P.LienPlein(4700));
    EXPECT_TRUE(P.LienPlein(9900));
    EXPECT_FALSE(P.LienPlein(10000));
    // The probe goes: the next waits twice as long while it is unanswered.
    EXPECT_TRUE(P.PeutMonter(1, Kio, Court, 10000));
    P.OrdrePorte(1, Kio, true, 10000, Court);
    EXPECT_TRUE(P.LienPlein(10000 + 11900));
    EXPECT_FALSE(P.LienPlein(10000 + 12000));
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

// A client gone: its orders at the main server keep their weight (it may
// work on them all the same), and an answer for it still shows what was
// read before it.
TEST_F(PolitiqueFlux, AnAnswerForAClientGoneRetiresTheOrdersBeforeIt)
{
    Ouvrir({1, 2});
    P.OrdrePorte(2, Kio, true, 0, Classe, 20);
    P.OrdrePorte(1, Kio, true, 10, Classe, 10);
    const int64_t avant = P.EnVolLien();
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
        int64_t Classe = 0; // another's answer of its kind
    };
    const TCas cas[] = {
        {"small, the budget spent", 16 * Kio, 40 * Mio, 0, A::Aucune},
        {"large, room left", 20 * Mio, 5 * Mio, 0, A::Aucune},
        {"large, no room", 20 * Mio, 25 * Mio, 0, A::Budget},
        {"large, the room awaited", 20 * Mio, 0, 25 * Mio, A::Budget},
        {"past the budget, nearly empty", 64 * Mio, 4 * Mio, 0, A::Aucune},
        {"past the budget, not empty", 64 * Mio, 12 * Mio, 0, A::Budget},
        // A kind shared with a downloader: its own answers tell.
        {"small, its kind large for another", 16 * Kio, 25 * Mio, 0, A::Aucune, 20 * Mio},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPolitiqueFlux p;
        p.Reglages().Budget = 32 * Mio;
        for (TPolitiqueFlux::TIdent i = 1; i <= 3; ++i)
            p.Ouvrir(i, 0);
        p.OrdrePorte(1, Kio, true, 0, Classe);
        p.ReponseRecue(1, c.Sienne, 10);
        if (c.Classe > 0) {
            p.OrdrePorte(3, Kio, true, 12, Classe);
            p.ReponseRecue(3, c.Classe, 14);
        }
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

// While the budget is spent a connection holding a queue, answers on their
// way to it or awaiting answers is not read; one holding none is.
TEST_F(PolitiqueFlux, TheSpentBudgetHoldsThoseWhoHoldOrAwait)
{
    using A = TPolitiqueFlux::TAttente;
    struct TCas {
        const char* Nom;
        int64_t File;
        int64_t Sortant;
        bool Attend;
        int64_t Autre; // another's queue: 40 MiB spends the 32 MiB budget
        A Attendue;
    };
    const TCas cas[] = {
        {"holds nothing", 0, 0, false, 40 * Mio, A::Aucune},
        {"a queue", 100 * Kio, 0, false, 40 * Mio, A::Budget},
        {"answers on their way", 0, 100 * Kio, false, 40 * Mio, A::Budget},
        {"an answer awaited", 0, 0, true, 40 * Mio, A::Budget},
        {"answers on their way, the budget not spent", 0, 100 * Kio, false, 10 * Mio, A::Aucune},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPolitiqueFlux p;
        p.Reglages().Budget = 32 * Mio;
        p.Ouvrir(1, 0);
        p.Ouvrir(2, 0);
        p.OrdrePorte(1, Kio, true, 0, Classe);
        p.ReponseRecue(1, 16 * Kio, 10);
        if (c.Attend)
            p.OrdrePorte(1, Kio, true, 20, Classe);
        TPolitiqueFlux::TTenu tenu;
        tenu.File = c.File;
        tenu.Sortant = c.Sortant;
        p.Tenir(1, tenu, 20);
        TPolitiqueFlux::TTenu autre;
        autre.File = c.Autre;
        p.Tenir(2, autre, 20);
        EXPECT_EQ(p.Lire(1, 30), c.Attendue);
    }
}

// While the budget is spent one newcomer's order of unknown answer is on its
// way at a time, whatever room the figures show (it is spent until it falls
// to three quarters).
TEST_F(PolitiqueFlux, OneNewcomersSlotWhileTheBudgetIsSpent)
{
    P.Reglages().Budget = 64 * Mio;
    Ouvrir({1, 2, 3});
    P.Loguer(2);
    P.Loguer(3);
    TPolitiqueFlux::TTenu tenu;
    tenu.File = 70 * Mio;
    P.Tenir(1, tenu, 0);
    tenu.File = 60 * Mio;
    P.Tenir(1, tenu, 10);
    ASSERT_TRUE(P.BudgetDepasse());
    EXPECT_EQ(P.PlacesInconnues(), 1u);
    P.OrdrePorte(2, Kio, true, 20, Classe);
    EXPECT_EQ(P.Lire(3, 30), TPolitiqueFlux::TAttente::Nouveau);
    tenu.File = 40 * Mio;
    P.Tenir(1, tenu, 40);
    ASSERT_FALSE(P.BudgetDepasse());
    EXPECT_EQ(P.PlacesInconnues(), 4u);
    EXPECT_EQ(P.Lire(3, 50), TPolitiqueFlux::TAttente::Aucune);
}

// Answers awaited by all past the cap (a quarter of a 32 MiB budget: 8 MiB):
// those that await some or hold some are not read until it falls to three
// quarters; one that holds and awaits nothing is.
TEST_F(PolitiqueFlux, PastTheCapThoseWhoAwaitOrHoldWait)
{
    using A = TPolitiqueFlux::TAttente;
    constexpr uint64_t Grand = Classe + 1;
    P.Reglages().Budget = 32 * Mio;
    Ouvrir({1, 2, 3, 4});
    P.OrdrePorte(1, Kio, true, 0, Grand);
    P.ReponseRecue(1, 9 * Mio, 10);
    for (const TPolitiqueFlux::TIdent i : {2, 3, 4}) {
        P.OrdrePorte(i, Kio, true, 11, Classe);
        P.ReponseRecue(i, 16 * Kio, 12);
    }
    P.OrdrePorte(1, Kio, true, 20, Grand);
    P.OrdrePorte(2, Kio, true, 30, Classe);
    TPolitiqueFlux::TTenu tenu;
    tenu.File = 100 * Kio;
    P.Tenir(4, tenu, 30);
    ASSERT_TRUE(P.AttenduesPleines());
    EXPECT_EQ(P.Lire(2, 35), A::Plafond);
    EXPECT_EQ(P.Lire(4, 35), A::Plafond);
    EXPECT_EQ(P.Lire(3, 35), A::Aucune);
    P.ReponseRecue(1, 9 * Mio, 40);
    EXPECT_FALSE(P.AttenduesPleines());
    EXPECT_EQ(P.Lire(2, 45), A::Aucune);
    EXPECT_EQ(P.Lire(4, 45), A::Aucune);
}

// Waits that end together: the client never answered is read again first,
// then the others in the order they came to wait.
TEST_F(PolitiqueFlux, ANewcomersWaitEndsFirst)
{
    P.Reglages().Budget = 32 * Mio;
    Ouvrir({1, 2, 3, 4});
    P.Loguer(2);
    P.OrdrePorte(1, Kio, true, 0, Classe);
    P.ReponseRecue(1, 16 * Kio, 5);
    P.OrdrePorte(4, Kio, true, 6, Classe);
    P.ReponseRecue(4, 16 * Kio, 7);
    TPolitiqueFlux::TTenu tenu;
    tenu.File = 40 * Mio;
    P.Tenir(3, tenu, 8);
    tenu.File = 100 * Kio;
    for (const TPolitiqueFlux::TIdent i : {4, 1, 2}) {
        P.Tenir(i, tenu, 10);
        ASSERT_EQ(P.Lire(i, 10 + TPolitiqueFlux::TInstant(i)), TPolitiqueFlux::TAttente::Budget);
    }
    P.Tenir(3, {}, 30);
    EXPECT_EQ(P.PrendreRelectures(30), (std::vector<TPolitiqueFlux::TIdent>{2, 1, 4}));
}

// Past its mark with nothing acknowledged for DelaiEcriture (30 s): cut; a
// queue under its mark that stands as long is not (the budget has room).
TEST_F(PolitiqueFlux, TheWriteTimeOutIsForThosePastTheirMark)
{
    struct TCas {
        const char* Nom;
        int64_t File;
        TPolitiqueFlux::TInstant Coupee; // -1: never
    };
    const TCas cas[] = {
        {"under its mark", Mio, -1},
        {"past its mark", 8 * Mio, 30000},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPolitiqueFlux p;
        p.Ouvrir(1, 0);
        TPolitiqueFlux::TTenu tenu;
        tenu.File = c.File;
        p.Tenir(1, tenu, 0);
        TPolitiqueFlux::TInstant coupee = -1;
        for (TPolitiqueFlux::TInstant t = 1000; t <= 61000 && coupee < 0; t += 1000) {
            p.Acquittes(1, 0, 1448, t);
            for (const TPolitiqueFlux::TCoupe& k : p.Surveiller(t)) {
                coupee = t;
                EXPECT_NE(k.Raison.find("délai d'écriture"), std::string::npos) << k.Raison;
            }
        }
        EXPECT_EQ(coupee, c.Coupee);
    }
}

// The link's bound asked for each order at its turn: beyond the largest
// order at the main server (one whose answer or time is unknown counts as
// the largest), no more than DelaiEnVolLien of its work as learnt by kind;
// an arrival's exchange is small.
namespace lien {

constexpr uint64_t Petit = 1;   // answered in 1 KiB, at once
constexpr uint64_t Moyen = 2;   // 100 ms of the main server's work
constexpr uint64_t Grand = 3;   // 32 MiB, 4 s of it
constexpr uint64_t Inconnu = 4; // never answered
constexpr TPolitiqueFlux::TIdent Appris = 99;

// A policy that learnt Petit, Moyen and Grand by one order each, the link
// empty again at 10 s; clients 1 to 40 logged in, 50 not.
void Apprendre(TPolitiqueFlux& P)
{
    P.Ouvrir(Appris, 0);
    P.Loguer(Appris);
    for (TPolitiqueFlux::TIdent i = 1; i <= 40; ++i) {
        P.Ouvrir(i, 0);
        P.Loguer(i);
    }
    P.Ouvrir(50, 0);
    P.OrdrePorte(Appris, Kio, true, 0, Petit);
    P.ReponseRecue(Appris, Kio, 2);
    P.OrdrePorte(Appris, Kio, true, 1000, Moyen);
    P.ReponseRecue(Appris, 8 * Kio, 1102);
    P.OrdrePorte(Appris, Kio, true, 2000, Grand);
    P.ReponseRecue(Appris, 32 * Mio, 6000);
}

TEST(PolitiqueFluxLien, AnOrderGoesUpOnlyIfItFitsBesideThoseAtTheMainServer)
{
    struct TCas {
        const char* Quoi;
        std::vector<uint64_t> EnVol; // one order of each, from clients 10, 11...
        TPolitiqueFlux::TIdent Client;
        uint64_t Classe;
        bool Monte;
    };
    const TCas cas[] = {
        {"the link empty, one of unknown weight", {}, 1, Inconnu, true},
        {"a small one beside a large one", {Grand}, 1, Petit, true},
        {"a second large one", {Grand}, 1, Grand, false},
        {"one of unknown weight beside a large one", {Grand}, 1, Inconnu, false},
        {"a small one beside one of unknown weight", {Inconnu}, 1, Petit, true},
        {"two of unknown weight", {Inconnu}, 1, Inconnu, false},
        {"a large one beside one of unknown weight", {Inconnu}, 1, Grand, false},
        {"an arrival's exchange beside a large one", {Grand}, 50, Inconnu, true},
        {"within the bound beyond the largest", {Grand, Moyen}, 1, Moyen, true},
        {"past the bound beyond the largest", {Grand, Moyen, Moyen}, 1, Moyen, false},
        {"past it in time whatever the bytes", {Moyen, Moyen, Moyen, Moyen}, 1, Petit, false},
    };
    for (const TCas& c : cas) {
        TPolitiqueFlux P;
        Apprendre(P);
        TPolitiqueFlux::TIdent i = 10;
        for (const uint64_t k : c.EnVol)
            P.OrdrePorte(i++, Kio, true, 10000, k);
        EXPECT_EQ(P.PeutMonter(c.Client, Kio, c.Classe, 10000), c.Monte) << c.Quoi;
        EXPECT_EQ(P.AttendLien(c.Client), !c.Monte) << c.Quoi;
    }
}

// Nothing came back for the probe's delay: one more order goes, if it is
// known small; one of unknown weight still waits.
TEST(PolitiqueFluxLien, TheProbeIsForASmallOrderOnly)
{
    TPolitiqueFlux P;
    Apprendre(P);
    P.OrdrePorte(10, Kio, true, 10000, Grand);
    P.OrdrePorte(11, Kio, true, 10000, Inconnu);
    EXPECT_TRUE(P.LienPlein(10000));
    EXPECT_FALSE(P.PeutMonter(1, Kio, Petit, 10100));
    const TPolitiqueFlux::TInstant apres = 10000 + 3 * 4000 * 2;
    EXPECT_FALSE(P.LienPlein(apres));
    EXPECT_FALSE(P.PeutMonter(2, Kio, Inconnu, apres));
    EXPECT_TRUE(P.PeutMonter(1, Kio, Petit, apres));
}

// Those that wait for the link are given back their turn once it has room,
// as many as fit: clients never answered, unknown or large alike, in the
// order they came; a large one that asks meanwhile does not pass one given
// back.
TEST(PolitiqueFluxLien, ThoseWaitingAreGivenBackTheirTurnAsTheLinkEmpties)
{
    TPolitiqueFlux P;
    Apprendre(P);
    P.OrdrePorte(10, Kio, true, 10000, Grand);
    ASSERT_FALSE(P.PeutMonter(1, Kio, Grand, 10010));
    ASSERT_FALSE(P.PeutMonter(2, Kio, Inconnu, 10020));
    P.PrendreRelectures(10030);
    P.Surveiller(10030);
    EXPECT_TRUE(P.PrendreRelectures(10030).empty());

    P.ReponseRecue(10, 32 * Mio, 14000);
    EXPECT_EQ(P.PrendreRelectures(14000), std::vector<TPolitiqueFlux::TIdent>{1});
    EXPECT_FALSE(P.PeutMonter(3, Kio, Grand, 14000));
    EXPECT_TRUE(P.PeutMonter(1, Kio, Grand, 14005));
    P.OrdrePorte(1, Kio, true, 14005, Grand);
    EXPECT_FALSE(P.AttendLien(1));

    // Its answer: the link empty, the next in the order they came.
    P.ReponseRecue(1, Kio, 14020);
    EXPECT_EQ(P.PrendreRelectures(14020), std::vector<TPolitiqueFlux::TIdent>{2});
    EXPECT_FALSE(P.PeutMonter(3, Kio, Grand, 14025));
    EXPECT_TRUE(P.PeutMonter(2, Kio, Inconnu, 14030));
}

// A client gone leaves no wait behind; a link lost lets all go, and those
// that waited for it are given back their turn.
TEST(PolitiqueFluxLien, NoWaitOutlivesItsCause)
{
    TPolitiqueFlux P;
    Apprendre(P);
    P.OrdrePorte(10, Kio, true, 10000, Grand);
    ASSERT_FALSE(P.PeutMonter(1, Kio, Grand, 10010));
    ASSERT_FALSE(P.PeutMonter(2, Kio, Grand, 10010));
    P.Fermer(2, 10020);
    EXPECT_FALSE(P.AttendLien(2));
    P.LienPerdu(10030);
    EXPECT_EQ(P.PrendreRelectures(10030), std::vector<TPolitiqueFlux::TIdent>{1});
    EXPECT_TRUE(P.PeutMonter(1, Kio, Grand, 10040));
}

// A client never answered whose order waits for the link holds a
// newcomer's slot, as its order will once carried: a crowd read at once does
// not all wait there ahead of the newcomers after it. Gone, its slot goes
// to them.
TEST(PolitiqueFluxLien, AnOrderWaitingForTheLinkHoldsItsNewcomersSlot)
{
    TPolitiqueFlux P;
    Apprendre(P);
    // Client 10's first order takes one of the four slots, three waiting
    // for the link the others.
    P.OrdrePorte(10, Kio, true, 10000, Grand);
    ASSERT_EQ(P.PlacesInconnues(), 4u);
    for (TPolitiqueFlux::TIdent i = 1; i <= 3; ++i)
        ASSERT_FALSE(P.PeutMonter(i, Kio, Inconnu, 10010));
    EXPECT_EQ(P.Lire(5, 10020), TPolitiqueFlux::TAttente::Nouveau);
    // One of them reads on: its own slot does not hold it.
    EXPECT_EQ(P.Lire(1, 10020), TPolitiqueFlux::TAttente::Aucune);
    P.Fermer(2, 10030);
    EXPECT_EQ(P.PrendreRelectures(10030), std::vector<TPolitiqueFlux::TIdent>{5});
}

// Client 10's first order at the main server (4 s of its work), clients 1
// to 3 never answered waiting for the link, each holding a newcomer's slot.
void TroisAttendentLeLien(TPolitiqueFlux& P)
{
    Apprendre(P);
    P.OrdrePorte(10, Kio, true, 10000, Grand);
    for (TPolitiqueFlux::TIdent i = 1; i <= 3; ++i)
        ASSERT_FALSE(P.PeutMonter(i, Kio, Inconnu, 10010));
}

// Given its turn on the link, a client never answered keeps its newcomer's
// slot until its order goes: a newcomer read meanwhile does not take it
// (else, read again, it would wait for a slot behind all who come).
TEST(PolitiqueFluxLien, ANewcomersTurnOnTheLinkKeepsItsSlot)
{
    using A = TPolitiqueFlux::TAttente;
    TPolitiqueFlux P;
    ASSERT_NO_FATAL_FAILURE(TroisAttendentLeLien(P));
    P.ReponseRecue(10, 32 * Mio, 14000);
    ASSERT_EQ(P.PrendreRelectures(14000), std::vector<TPolitiqueFlux::TIdent>{1});
    // Client 10's slot is free: one newcomer takes it, waiting behind 1.
    ASSERT_EQ(P.Lire(5, 14005), A::Aucune);
    ASSERT_FALSE(P.PeutMonter(5, Kio, Inconnu, 14005));
    EXPECT_EQ(P.Lire(6, 14006), A::Nouveau);
    EXPECT_EQ(P.Lire(1, 14010), A::Aucune);
    EXPECT_TRUE(P.PeutMonter(1, Kio, Inconnu, 14010));
}

// Its turn given back and not taken a while, a client never answered lets
// its slot go (it may never come to take it), unless the transport's round
// holds it: then it keeps the slot until its round comes, and a newcomer
// that arrives meanwhile waits for another.
TEST(PolitiqueFluxLien, ATurnNotTakenLetsItsSlotGoUnlessTheRoundHoldsIt)
{
    using A = TPolitiqueFlux::TAttente;
    for (const bool ronde : {false, true}) {
        SCOPED_TRACE(ronde ? "held by the round" : "not read");
        TPolitiqueFlux P;
        ASSERT_NO_FATAL_FAILURE(TroisAttendentLeLien(P));
        P.ReponseRecue(10, 32 * Mio, 14000);
        ASSERT_EQ(P.PrendreRelectures(14000), std::vector<TPolitiqueFlux::TIdent>{1});
        P.AttendreRonde(1, ronde);
        // Client 10's slot is taken by a newcomer waiting behind 1; the next
        // look comes once 1's turn has lapsed.
        ASSERT_EQ(P.Lire(5, 14005), A::Aucune);
        ASSERT_FALSE(P.PeutMonter(5, Kio, Inconnu, 14005));
        P.PrendreRelectures(14300);
        EXPECT_EQ(P.Lire(6, 14310), ronde ? A::Nouveau : A::Aucune);
        P.AttendreRonde(1, false);
        EXPECT_TRUE(P.PeutMonter(1, Kio, Inconnu, 14320));
    }
}

// Client 20 arrived at 9 s (after the others); at 10 s the four
// newcomer's slots are taken: client 10's first order at the main server,
// 11 to 13 waiting for the link.
void PlacesPrises(TPolitiqueFlux& P)
{
    Apprendre(P);
    P.OrdrePorte(20, 73, true, 9000, 0, 0, true);
    P.ReponseRecue(20, 100, 9010);
    P.OrdrePorte(10, Kio, true, 10000, Grand);
    for (TPolitiqueFlux::TIdent i = 11; i <= 13; ++i)
        ASSERT_FALSE(P.PeutMonter(i, Kio, Inconnu, 10010));
}

// Slots given back go to the newcomer latest to have arrived (its arrival's
// last answer), not the latest to wait: a crowd's members that came before
// wait anew at each read and would pass it again and again.
TEST(PolitiqueFluxLien, ASlotGoesToTheLatestToArriveNotTheLatestToWait)
{
    using A = TPolitiqueFlux::TAttente;
    TPolitiqueFlux P;
    PlacesPrises(P);
    ASSERT_EQ(P.Lire(1, 10020), A::Nouveau);
    ASSERT_EQ(P.Lire(20, 10030), A::Nouveau);
    ASSERT_EQ(P.Lire(2, 10040), A::Nouveau);
    P.Fermer(13, 10050);
    EXPECT_EQ(P.PrendreRelectures(10050), std::vector<TPolitiqueFlux::TIdent>{20});
}

// A client never answered whose order comes once every slot is taken (it
// was read while there was one) does not take one ahead of a newcomer that
// arrived after it and waits for one: it waits for a slot too.
TEST(PolitiqueFluxLien, AnOrderComingLateTakesNoSlotAheadOfALaterNewcomer)
{
    using A = TPolitiqueFlux::TAttente;
    TPolitiqueFlux P;
    PlacesPrises(P);
    ASSERT_EQ(P.Lire(20, 10020), A::Nouveau);
    EXPECT_FALSE(P.PeutMonter(1, Kio, Inconnu, 10030));
    EXPECT_FALSE(P.AttendLien(1));
    EXPECT_EQ(P.Attente(1), A::Nouveau);
    P.Fermer(13, 10040);
    EXPECT_EQ(P.PrendreRelectures(10040), std::vector<TPolitiqueFlux::TIdent>{20});
}

// Slots taken while the room gave four, the room then shrinking to one (the
// relay fills, its budget not spent): those holding theirs keep them and go
// up in their turns, a later newcomer waits. Waiting for a slot while
// holding one, each would wait for the others' for ever.
TEST(PolitiqueFluxLien, SlotsHeldAreKeptWhenTheRoomShrinks)
{
    using A = TPolitiqueFlux::TAttente;
    TPolitiqueFlux P;
    ASSERT_NO_FATAL_FAILURE(TroisAttendentLeLien(P));
    TPolitiqueFlux::TTenu tenu;
    tenu.File = 200 * Mio;
    P.Tenir(Appris, tenu, 10020);
    ASSERT_FALSE(P.BudgetDepasse());
    ASSERT_EQ(P.PlacesInconnues(), 1u);
    for (TPolitiqueFlux::TIdent i = 1; i <= 3; ++i)
        EXPECT_EQ(P.Lire(i, 10030), A::Aucune) << i;
    EXPECT_EQ(P.Lire(5, 10030), A::Nouveau);
    P.ReponseRecue(10, 32 * Mio, 14000);
    const std::vector<TPolitiqueFlux::TIdent> relire = P.PrendreRelectures(14000);
    EXPECT_EQ(relire, std::vector<TPolitiqueFlux::TIdent>{1});
    EXPECT_TRUE(P.PeutMonter(1, Kio, Inconnu, 14010));
    EXPECT_EQ(P.Attente(5), A::Nouveau);
}

// A client holding a newcomer's slot while its order waits for the link,
// then not read for a cause of its own (what it holds once the budget is
// spent), gives its slot over to a newcomer waiting for one: kept, it would
// hold the newcomer back until the relay empties.
TEST(PolitiqueFluxLien, ASlotHeldByOneNotReadGoesToANewcomerWaitingForOne)
{
    using A = TPolitiqueFlux::TAttente;
    TPolitiqueFlux P;
    Apprendre(P);
    P.OrdrePorte(Appris, Kio, true, 10000, Grand);
    ASSERT_FALSE(P.PeutMonter(1, Kio, Inconnu, 10010));
    ASSERT_TRUE(P.PrendreRelectures(10010).empty());
    TPolitiqueFlux::TTenu tenu;
    tenu.File = 300 * Mio;
    P.Tenir(Appris, tenu, 10020);
    tenu.File = 64 * Kio;
    P.Tenir(1, tenu, 10020);
    ASSERT_TRUE(P.BudgetDepasse());
    ASSERT_EQ(P.Lire(1, 10030), A::Budget);
    ASSERT_EQ(P.Lire(5, 10040), A::Nouveau);
    std::vector<TPolitiqueFlux::TIdent> relire = P.PrendreRelectures(10050);
    for (const TPolitiqueFlux::TIdent i : P.PrendreRelectures(10060))
        relire.push_back(i);
    EXPECT_EQ(relire, std::vector<TPolitiqueFlux::TIdent>{5});
    // Its place on the link is kept: read again, it asks in its turn.
    EXPECT_TRUE(P.AttendLien(1));
}

// A turn given back to a client that is then not read for a cause of its
// own (its mark) holds the others back no longer: the next look gives theirs.
TEST(PolitiqueFluxLien, ATurnItCannotTakeHoldsNoOne)
{
    TPolitiqueFlux P;
    Apprendre(P);
    P.OrdrePorte(10, Kio, true, 10000, Grand);
    ASSERT_FALSE(P.PeutMonter(1, Kio, Grand, 10010));
    ASSERT_FALSE(P.PeutMonter(2, Kio, Grand, 10020));
    P.ReponseRecue(10, 32 * Mio, 14000);
    ASSERT_EQ(P.PrendreRelectures(14000), std::vector<TPolitiqueFlux::TIdent>{1});
    TPolitiqueFlux::TTenu plein;
    plein.File = 8 * Mio;
    P.Tenir(1, plein, 14010);
    ASSERT_EQ(P.Lire(1, 14010), TPolitiqueFlux::TAttente::Marque);
    P.Surveiller(14020);
    const std::vector<TPolitiqueFlux::TIdent> relire = P.PrendreRelectures(14020);
    EXPECT_NE(std::find(relire.begin(), relire.end(), 2u), relire.end());
    EXPECT_TRUE(P.PeutMonter(2, Kio, Grand, 14030));
}

// A newcomer kept waiting for a slot the room does not give, the budget not
// spent: the one past its mark that reads nothing is cut to make room, a
// reader holding as much past its mark that drains is not.
TEST(PolitiqueFluxLien, ANonReaderIsCutToMakeRoomForANewcomer)
{
    TPolitiqueFlux::TReglages r;
    r.Budget = 64 * Mio;
    TPolitiqueFlux P(r);
    Apprendre(P);
    TPolitiqueFlux::TTenu tenu;
    tenu.File = 20 * Mio;
    P.Tenir(1, tenu, 10000);
    P.Tenir(2, tenu, 10000);
    P.OrdrePorte(3, Kio, true, 10000, Inconnu);
    ASSERT_EQ(P.Lire(4, 10000), TPolitiqueFlux::TAttente::Nouveau);
    ASSERT_FALSE(P.BudgetDepasse());
    std::vector<TPolitiqueFlux::TCoupe> coupes;
    for (TPolitiqueFlux::TInstant t = 10100; t <= 14000; t += 100) {
        P.Acquittes(1, 0, 1448, t);
        P.Acquittes(2, (t - 10000) * 64, 1448, t);
        for (TPolitiqueFlux::TCoupe& k : P.Surveiller(t))
            coupes.push_back(std::move(k));
    }
    ASSERT_EQ(coupes.size(), 1u);
    EXPECT_EQ(coupes[0].Ident, 1u);
    EXPECT_NE(coupes[0].Raison.find("clients nouveaux"), std::string::npos) << coupes[0].Raison;
}

// Room for newcomers is made only by those past their mark, and only once a
// newcomer has waited DelaiDrainage (250 ms) for a slot: a non-reader still
// since 1 s and a reader of 20 MiB draining, a newcomer waiting from 10 s,
// the watch every 100 ms.
TEST(PolitiqueFluxLien, RoomForNewcomersIsMadeByThosePastTheirMarkOnceTheyWaited)
{
    struct TCas {
        const char* Nom;
        int64_t NonLecteur;
        TPolitiqueFlux::TInstant Coupee; // -1: never
    };
    const TCas cas[] = {
        {"past its mark", 20 * Mio, 10300},
        {"under its mark", 3 * Mio, -1},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPolitiqueFlux::TReglages r;
        r.Budget = 64 * Mio;
        TPolitiqueFlux P(r);
        Apprendre(P);
        TPolitiqueFlux::TTenu tenu;
        tenu.File = c.NonLecteur;
        P.Tenir(1, tenu, 1000);
        tenu.File = 20 * Mio;
        P.Tenir(2, tenu, 1000);
        TPolitiqueFlux::TInstant coupee = -1;
        for (TPolitiqueFlux::TInstant t = 1100; t <= 14000; t += 100) {
            if (t == 10000) {
                P.OrdrePorte(3, Kio, true, t, Inconnu);
                ASSERT_EQ(P.Lire(4, t), TPolitiqueFlux::TAttente::Nouveau);
            }
            P.Acquittes(1, 0, 1448, t);
            P.Acquittes(2, (t - 1000) * 64, 1448, t);
            for (const TPolitiqueFlux::TCoupe& k : P.Surveiller(t)) {
                EXPECT_EQ(k.Ident, 1u);
                if (coupee < 0)
                    coupee = t;
            }
        }
        ASSERT_FALSE(P.BudgetDepasse());
        EXPECT_EQ(coupee, c.Coupee);
    }
}

} // namespace lien

} // namespace
} // namespace sorv

// The link's turns: who goes up first once the main server has room, and
// who may go at once while others wait. Each case is a line of the turns'
// own rule: clients never answered that sent their order alone first (the
// small, then the others, each in the order they came); then, in the order
// they came, a crowd's first orders with more behind them that hold a
// newcomer's slot or are small, and the orders of served clients that came
// having sent all they had (one of the crowd of unknown weight or large
// with no slot takes its turn on the clock); then the others by the main
// server's time each has had, a client past its mark last; nobody passes
// those ahead of it that fit.

#include "net/transport/PolitiqueFlux.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorv {
namespace {

using TIdent = TPolitiqueFlux::TIdent;

constexpr int64_t Kio = 1024;
constexpr int64_t Mio = 1024 * Kio;
constexpr uint64_t Petit = 1;   // answered in 1 KiB, at once
constexpr uint64_t Moyen = 2;   // about 100 ms of the main server's work
constexpr uint64_t Grand = 3;   // 32 MiB, 4 s of it
constexpr uint64_t Inconnu = 4; // never answered
constexpr TIdent Appris = 99;
// Clients 1 to 9 logged in and answered once; 20 to 29 logged in, never
// answered; 50 not logged in (its arrival's exchanges).
constexpr TIdent Lourd = 9; // answered ten orders of Moyen's

// The kinds learnt by one order each; the clients served; the link empty
// at 9 s.
void Preparer(TPolitiqueFlux& P)
{
    P.Ouvrir(Appris, 0);
    P.Loguer(Appris);
    P.OrdrePorte(Appris, Kio, true, 0, Petit);
    P.ReponseRecue(Appris, Kio, 2);
    P.OrdrePorte(Appris, Kio, true, 1000, Moyen);
    P.ReponseRecue(Appris, 8 * Kio, 1100);
    P.OrdrePorte(Appris, Kio, true, 2000, Grand);
    P.ReponseRecue(Appris, 32 * Mio, 6000);
    for (TIdent i = 1; i <= 9; ++i) {
        P.Ouvrir(i, 0);
        P.Loguer(i);
        P.OrdrePorte(i, Kio, true, 7000, Petit);
        P.ReponseRecue(i, Kio, 7001);
    }
    for (int k = 0; k < 10; ++k) {
        P.OrdrePorte(Lourd, Kio, true, 8000 + 100 * k, Moyen);
        P.ReponseRecue(Lourd, 8 * Kio, 8000 + 100 * k + 100);
    }
    for (TIdent i = 20; i <= 29; ++i) {
        P.Ouvrir(i, 0);
        P.Loguer(i);
    }
    P.Ouvrir(50, 0);
}

// The link full: a large order in making and three of Moyen's beyond it
// (nothing fits beside them), from clients 90 to 93.
void Remplir(TPolitiqueFlux& P, TPolitiqueFlux::TInstant AQuand)
{
    P.OrdrePorte(90, Kio, true, AQuand, Grand);
    for (TIdent i = 91; i <= 93; ++i)
        P.OrdrePorte(i, Kio, true, AQuand, Moyen);
}

struct TAttendant {
    TIdent Client;
    uint64_t Classe;
    bool Suite = false; // more of its bytes behind this order
    bool Neuf = false;  // served, it came having sent all it had
};

// Once the link empties, those waiting are given back their turn in order,
// as many as fit (beyond the largest, 250 ms of work: three of Moyen's,
// two beside one of unknown weight; never two large).
TEST(ToursLien, TheTurnsAsTheLinkEmpties)
{
    struct TCas {
        const char* Quoi;
        std::vector<TAttendant> Attendent; // in the order they came to wait
        std::vector<TIdent> Rendus;
        bool LienRefait = false;    // the link lost and made again meanwhile
        TIdent Retenu = 0;          // past its mark, reading nothing
    };
    const TCas cas[] = {
        {"a newcomer's first order ahead of a crowd's known small ones",
         {{1, Moyen}, {2, Moyen}, {3, Moyen}, {20, Inconnu}},
         {20, 1, 2}},
        {"a newcomer's order known large ahead of those served",
         {{1, Moyen}, {20, Grand}},
         {20, 1}},
        {"newcomers: an arrival's exchange, then the others in the order they came, unknown or large alike",
         {{21, Grand}, {22, Inconnu}, {50, Inconnu}, {23, Inconnu}},
         {50, 21}},
        {"a newcomer's one order ahead of a crowd's first orders with more behind them",
         {{21, Inconnu, true}, {22, Grand, true}, {23, Grand}},
         {23}},
        {"of a crowd's first orders, one holding a newcomer's slot first",
         {{22, Grand, true}, {21, Inconnu, true}},
         {21}},
        {"one with more behind it and no slot on the clock, behind a served client that came before it",
         {{1, Grand}, {22, Grand, true}},
         {1}},
        {"a served client's order now and then ahead of a crowd's first orders that came after it",
         {{7, Moyen, false, true}, {21, Moyen, true}, {22, Moyen, true}},
         {7, 21, 22}},
        {"a crowd's first order ahead of a served client's order now and then that came after it",
         {{21, Moyen, true}, {7, Moyen, false, true}, {22, Moyen, true}},
         {21, 7, 22}},
        {"a large order first to wait is not passed by small ones after it",
         {{1, Grand}, {2, Moyen}, {3, Moyen}, {4, Moyen}},
         {1, 2, 3}},
        {"the client that had less of the main server's time first",
         {{Lourd, Grand}, {1, Grand}},
         {1}},
        {"those that had as much, in the order they came",
         {{2, Grand}, {1, Grand}},
         {2}},
        {"the link's clock starts again with the link",
         {{Lourd, Grand}, {1, Grand}},
         {Lourd},
         true},
        {"a client past its mark takes no turn",
         {{1, Moyen}, {2, Moyen}},
         {2},
         false,
         1},
    };
    for (const TCas& c : cas) {
        TPolitiqueFlux P;
        Preparer(P);
        Remplir(P, 10000);
        TPolitiqueFlux::TInstant t = 10010;
        for (const TAttendant& a : c.Attendent) {
            if (a.Neuf)
                P.FluxNouveau(a.Client);
            ASSERT_FALSE(P.PeutMonter(a.Client, Kio, a.Classe, t += 10, a.Suite)) << c.Quoi;
        }
        P.PrendreRelectures(t);
        if (c.Retenu != 0) {
            TPolitiqueFlux::TTenu plein;
            plein.File = 8 * Mio;
            P.Tenir(c.Retenu, plein, t);
        }
        if (c.LienRefait)
            P.LienPerdu(10200);
        else
            P.ReponseRecue(93, 8 * Kio, 10200); // the orders before it read
        EXPECT_EQ(P.PrendreRelectures(10200), c.Rendus) << c.Quoi;
    }
}

// Asking at once, the link empty and some waiting: one goes if it fits
// once those ahead of it that fit have taken their room.
TEST(ToursLien, NobodyPassesThoseAheadThatFit)
{
    struct TCas {
        const char* Quoi;
        std::vector<TAttendant> Attendent;
        std::vector<TAttendant> Demandent; // one after another, each carried if it may
        std::vector<bool> Montent;
        TIdent Retenu = 0;
    };
    const TCas cas[] = {
        {"served orders asking after a newcomer leave it its room",
         {{20, Inconnu}},
         {{1, Moyen}, {2, Moyen}, {3, Moyen}},
         {true, true, false}},
        {"small ones asking after a large one waiting leave it its room",
         {{1, Grand}},
         {{2, Moyen}, {3, Moyen}, {4, Moyen}},
         {true, true, false}},
        {"a newcomer asking passes served ones waiting",
         {{1, Moyen}, {2, Moyen}, {3, Moyen}},
         {{20, Inconnu}},
         {true}},
        {"a client that had less of the main server's time passes one that had more",
         {{Lourd, Grand}},
         {{1, Grand}},
         {true}},
        {"not if it is past its mark, reading nothing",
         {{Lourd, Grand}},
         {{1, Grand}},
         {false},
         1},
        {"nobody waiting, it goes as it fits",
         {},
         {{1, Moyen}, {2, Moyen}, {3, Moyen}, {4, Moyen}},
         {true, true, true, false}},
    };
    for (const TCas& c : cas) {
        TPolitiqueFlux P;
        Preparer(P);
        Remplir(P, 10000);
        TPolitiqueFlux::TInstant t = 10010;
        for (const TAttendant& a : c.Attendent)
            ASSERT_FALSE(P.PeutMonter(a.Client, Kio, a.Classe, t += 10)) << c.Quoi;
        if (c.Retenu != 0) {
            TPolitiqueFlux::TTenu plein;
            plein.File = 8 * Mio;
            P.Tenir(c.Retenu, plein, t);
        }
        P.ReponseRecue(93, 8 * Kio, 10200);
        std::vector<bool> montent;
        for (const TAttendant& a : c.Demandent) {
            const bool monte = P.Tiendrait(a.Client, Kio, a.Classe, 10200);
            if (monte)
                P.OrdrePorte(a.Client, Kio, true, 10200, a.Classe);
            montent.push_back(monte);
        }
        EXPECT_EQ(montent, c.Montent) << c.Quoi;
    }
}

// The room (from 1) at which AClient's order (of AClasse) is carried, the
// main server answering one order at a time from AQuand, ADevant's first;
// each of the crowd (1 to AFoule, Moyen's) carried asks again at once; 0:
// not in ASalles.
int SalleDe(TPolitiqueFlux& P, TPolitiqueFlux::TInstant AQuand, TIdent ADevant, TIdent AClient, uint64_t AClasse,
            TIdent AFoule, int ASalles = 10)
{
    TPolitiqueFlux::TInstant t = AQuand;
    for (int salle = 1; salle <= ASalles; ++salle, t += 100) {
        P.ReponseRecue(ADevant, 8 * Kio, t);
        bool servi = false;
        for (const TIdent i : P.PrendreRelectures(t)) {
            const uint64_t classe = i == AClient ? AClasse : Moyen;
            if (!P.PeutMonter(i, Kio, classe, t))
                continue;
            P.OrdrePorte(i, Kio, true, t, classe);
            servi = servi || i == AClient;
            ADevant = i;
        }
        for (TIdent i = 1; i <= AFoule; ++i)
            if (!P.AttendLien(i) && P.PeutMonter(i, Kio, Moyen, t + 1)) {
                P.OrdrePorte(i, Kio, true, t + 1, Moyen);
                ADevant = i;
            }
        if (servi)
            return salle;
    }
    return 0;
}

// A newcomer's order sent alone, of unknown weight or known small, that
// does not fit yet beside small ones keeps its room: an order asking after
// it goes only as it would beside it, else at every answer a smaller one
// would take the room it waits for. Not behind a large one in making (what
// goes beside that one leaves it its room once answered), nor for an order
// whose own bytes pass the link's bound, nor for a crowd's with more behind.
TEST(ToursLien, ANewcomersOrderThatDoesNotFitYetKeepsItsRoom)
{
    // Kinds of about 150 and 120 ms: two at the main server take more than
    // the bound beside one of unknown weight, not beside the larger.
    constexpr uint64_t Long = 5, Court = 6;
    const struct {
        const char* quoi;
        std::vector<uint64_t> enVol; // from clients 1, 2...
        uint64_t classe;             // the newcomer's order: its kind,
        int64_t octets;              // its bytes
        bool suite;                  // more of its client's behind it
        uint64_t servi;              // a served one asking after it,
        bool monte;                  // goes at once
    } cas[] = {
        {"beside small ones", {Long, Court}, Inconnu, Kio, false, Court, false},
        {"beside a large one in making", {Grand}, Inconnu, Kio, false, Court, true},
        {"an order whose own bytes pass the link's bound", {Long, Court}, Inconnu, 4 * Mio, false, Court, true},
        {"known small, beside small ones, a smaller one after it", {Long, Long}, Long, Kio, false, Petit, false},
        {"known small with more behind it (a crowd's)", {Long, Long}, Long, Kio, true, Petit, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        TPolitiqueFlux P;
        Preparer(P);
        P.OrdrePorte(Appris, Kio, true, 9000, Long);
        P.ReponseRecue(Appris, 8 * Kio, 9158);
        P.OrdrePorte(Appris, Kio, true, 9200, Court);
        P.ReponseRecue(Appris, 8 * Kio, 9329);
        TIdent client = 1;
        for (const uint64_t classe : c.enVol)
            P.OrdrePorte(client++, Kio, true, 10000, classe);
        ASSERT_FALSE(P.PeutMonter(20, c.octets, c.classe, 10010, c.suite));
        EXPECT_EQ(P.PeutMonter(5, Kio, c.servi, 10020), c.monte);
        if (c.monte)
            continue;
        // The first answered: the newcomer's order goes, and the other beside it.
        P.ReponseRecue(1, 8 * Kio, 10130);
        EXPECT_EQ(P.PrendreRelectures(10130), (std::vector<TIdent>{20, 5}));
        // Its turn given and not taken a while, it keeps no room: client 5,
        // whose turn lapsed too, has its turn again beside the link's orders.
        P.OrdrePorte(3, Kio, true, 10140, c.enVol[0]);
        P.OrdrePorte(4, Kio, true, 10140, c.enVol[1]);
        P.ReponseRecue(2, 8 * Kio, 10250);
        EXPECT_EQ(P.PrendreRelectures(10400), std::vector<TIdent>{5});
    }
}

// A crowd's small first order, more behind it, whose slot lapsed (its turn
// given and not taken) is no newcomer: it goes after a newcomer's order
// sent alone, not first among those never answered. Asking again, it takes
// a slot from then: it is behind a served client's order now and then that
// came to wait before that.
TEST(ToursLien, ACrowdsSmallFirstOrderWhoseSlotLapsedIsBehindThoseThatCameMeanwhile)
{
    struct TCas {
        const char* Quoi;
        TIdent Autre;     // a newcomer, or a served client sending now and then
        uint64_t Classe;  // its kind
        bool DeNouveau;   // the crowd's order asks again once its slot lapsed
    };
    for (const TCas& c : {TCas{"its slot lapsed", 20, Inconnu, false},
                          TCas{"asking again, a slot from then", 20, Moyen, true},
                          TCas{"asking again, behind a served client's order now and then", 7, Moyen, true}}) {
        TPolitiqueFlux P;
        Preparer(P);
        Remplir(P, 10000);
        ASSERT_FALSE(P.PeutMonter(21, Kio, Moyen, 10010, true)) << c.Quoi;
        P.ReponseRecue(93, 8 * Kio, 10200);
        ASSERT_EQ(P.PrendreRelectures(10200), std::vector<TIdent>{21}) << c.Quoi;
        // It does not come: the link fills again, and another waits.
        Remplir(P, 10210);
        if (c.Autre == 7)
            P.FluxNouveau(7);
        ASSERT_FALSE(P.PeutMonter(c.Autre, Kio, c.Classe, 10220)) << c.Quoi;
        if (c.DeNouveau) {
            P.Surveiller(10500);
            P.PrendreRelectures(10500);
            ASSERT_FALSE(P.PeutMonter(21, Kio, Moyen, 10510, true)) << c.Quoi;
        }
        P.ReponseRecue(93, 8 * Kio, 10600);
        EXPECT_EQ(P.PrendreRelectures(10600), (std::vector<TIdent>{c.Autre, 21})) << c.Quoi;
    }
}

// A crowd of served clients pipelining small orders beside a main server
// slower than they send, a newcomer among them: whatever the crowd asks,
// the newcomer's first order goes at the first room.
TEST(ToursLien, ANewcomersFirstOrderIsNotStarvedByACrowd)
{
    TPolitiqueFlux P;
    Preparer(P);
    Remplir(P, 10000);
    for (TIdent i = 1; i <= 8; ++i)
        ASSERT_FALSE(P.PeutMonter(i, Kio, Moyen, 10010 + i));
    ASSERT_FALSE(P.PeutMonter(20, Kio, Inconnu, 10050));
    const int salle = SalleDe(P, 10100, 93, 20, Inconnu, 8, 20);
    EXPECT_EQ(salle, 1) << "carried only at room " << salle;
}

// A served client that sends one order now and then comes having sent all
// it had before (fq_codel's new flows): its order goes at the
// first room, not behind the backlogs of a crowd of served clients that
// came to wait before it, each started on the link's clock before it came.
// It stays so until its order goes, though given its link turn it asks its
// round again and comes back as served; not its next order, nor one whose
// last order took more than its share of the main server's time.
TEST(ToursLien, AnOrderNowAndThenIsNotBehindTheServedCrowdsBacklogs)
{
    const struct {
        const char* quoi;
        bool relance;   // comes back to its round as served meanwhile
        bool grand;     // its last order was a large one, just carried
        bool premiere;  // carried at the first room
    } cas[] = {
        {"comes having sent all it had", false, false, true},
        {"asks its round again before its order goes", true, false, true},
        {"its last order took seconds of the main server's", false, true, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        TPolitiqueFlux P;
        Preparer(P);
        if (c.grand) {
            P.OrdrePorte(7, Kio, true, 9000, Grand);
            P.ReponseRecue(7, 32 * Mio, 9500);
        }
        Remplir(P, 10000);
        // The crowd's rounds: they still had more when they came.
        for (TIdent i = 1; i <= 6; ++i) {
            P.AttendreRonde(i, true);
            P.AttendreRonde(i, false);
            ASSERT_FALSE(P.PeutMonter(i, Kio, Moyen, 10010 + i));
        }
        P.FluxNouveau(7);
        P.AttendreRonde(7, true);
        P.AttendreRonde(7, false);
        ASSERT_FALSE(P.PeutMonter(7, Kio, Moyen, 10200));
        if (c.relance) {
            P.AttendreRonde(7, true);
            P.AttendreRonde(7, false);
            ASSERT_FALSE(P.PeutMonter(7, Kio, Moyen, 10250));
        }
        const int salle = SalleDe(P, 10300, 93, 7, Moyen, 6);
        if (c.premiere) {
            EXPECT_EQ(salle, 1) << "carried only at room " << salle;
            // Gone, it is new no more: its next order, sent with more to
            // come, waits behind those that came to wait before it (the
            // link made again, everyone even on its clock).
            P.LienPerdu(11500);
            Remplir(P, 11600);
            for (TIdent i = 1; i <= 6; ++i)
                if (!P.AttendLien(i))
                    ASSERT_FALSE(P.PeutMonter(i, Kio, Moyen, 11610 + i));
            P.AttendreRonde(7, true);
            P.AttendreRonde(7, false);
            ASSERT_FALSE(P.PeutMonter(7, Kio, Moyen, 11700));
            EXPECT_NE(SalleDe(P, 11800, 93, 7, Moyen, 6), 1) << "its next order as new";
        } else {
            EXPECT_NE(salle, 1);
        }
    }
}

// A newcomer's arrival goes step after step, each once the one before is
// answered: while one of its exchanges is at the main server, or a moment
// after its answer, a served client's large order waits (else every step
// finds a new large answer in making); small ones go; and not for long.
TEST(ToursLien, ANewcomersArrivalHoldsLargeOrdersAWhile)
{
    TPolitiqueFlux P;
    Preparer(P);
    // Answered small by a kind that answers large: its own figures say small.
    P.Ouvrir(30, 0);
    P.Loguer(30);
    P.OrdrePorte(30, Kio, true, 9500, Grand);
    P.ReponseRecue(30, Kio, 9501);
    P.OrdrePorte(50, 73, true, 10000, Inconnu, 0, true);
    // A crowd's first order, more behind it, waits on the clock with the
    // served; of unknown weight, it goes all the same (its client was never
    // answered), as a newcomer's does.
    ASSERT_FALSE(P.PeutMonter(22, Kio, Grand, 10000, true));
    EXPECT_TRUE(P.Tiendrait(22, Kio, Inconnu, 10000)) << "a crowd's first order of unknown weight";
    P.Fermer(22, 10000);
    EXPECT_FALSE(P.PeutMonter(1, Kio, Grand, 10000)) << "an arrival's exchange at the main server";
    EXPECT_FALSE(P.Tiendrait(30, Kio, Grand, 10000)) << "one small only by its client's own figures";
    EXPECT_TRUE(P.Tiendrait(2, Kio, Moyen, 10000)) << "a small one beside it";
    EXPECT_TRUE(P.Tiendrait(20, Kio, Inconnu, 10000)) << "a newcomer's own first order";
    EXPECT_FALSE(P.Tiendrait(21, Kio, Grand, 10000)) << "a newcomer's order known large";
    P.ReponseRecue(50, 100, 10010);
    EXPECT_FALSE(P.Tiendrait(1, Kio, Grand, 10100)) << "its next step not asked yet";
    P.Loguer(50);
    EXPECT_TRUE(P.Tiendrait(50, Kio, Grand, 10100)) << "the first order after its own login";
    EXPECT_TRUE(P.Tiendrait(1, Kio, Grand, 10260)) << "no step came";
    P.OrdrePorte(1, Kio, true, 10260, Grand);
    P.ReponseRecue(1, 32 * Mio, 10290);
    // Arrivals one after another hold it a second at most.
    P.OrdrePorte(50, 73, true, 10300, Inconnu, 0, true);
    ASSERT_FALSE(P.PeutMonter(3, Kio, Grand, 10300));
    EXPECT_FALSE(P.Tiendrait(3, Kio, Grand, 11000));
    EXPECT_TRUE(P.Tiendrait(3, Kio, Grand, 11300));
}

// Whose order the transport decodes first to ask by its kind, not as its
// client is foreseen: one whose orders' kinds have counted larger than its
// own answers, or one never answered, only while the link is busy.
TEST(ToursLien, AnOrderIsAskedByItsKindWhereItsClientTellsLess)
{
    TPolitiqueFlux P;
    Preparer(P);
    EXPECT_FALSE(P.ParClasse(20, 9000)) << "the link idle";
    P.OrdrePorte(2, Kio, true, 10000, Petit);
    EXPECT_TRUE(P.ParClasse(20, 10000)) << "never answered: as foreseen of unknown weight, which no arrival holds";
    EXPECT_FALSE(P.ParClasse(50, 10000)) << "not logged in: its arrival's exchanges";
    EXPECT_FALSE(P.ParClasse(1, 10000)) << "answered, its orders of the kind of its answers";
    P.OrdrePorte(1, Kio, true, 10000, Grand);
    EXPECT_TRUE(P.ParClasse(1, 10000)) << "an order of its counted larger than its answers";
}

// A kind that answers large for some: a client it answered small counts
// small by its own figures, but two such never go together (each may be as
// large as the kind).
TEST(ToursLien, TwoSmallOnlyByTheirClientsOwnFiguresNeverGoTogether)
{
    TPolitiqueFlux P;
    Preparer(P);
    for (TIdent i = 30; i <= 31; ++i) {
        P.Ouvrir(i, 0);
        P.Loguer(i);
        P.OrdrePorte(i, Kio, true, 9000 + 10 * i, Grand);
        P.ReponseRecue(i, Kio, 9001 + 10 * i);
    }
    P.OrdrePorte(2, Kio, true, 10000, Petit);
    ASSERT_TRUE(P.Tiendrait(30, Kio, Grand, 10000)) << "small by its own figures";
    P.OrdrePorte(30, Kio, true, 10000, Grand);
    EXPECT_FALSE(P.Tiendrait(31, Kio, Grand, 10000)) << "a second beside it";
    EXPECT_TRUE(P.Tiendrait(3, Kio, Petit, 10000)) << "one known small beside it";
    EXPECT_FALSE(P.Tiendrait(1, Kio, Grand, 10000)) << "one known large beside it";
    P.ReponseRecue(30, Kio, 10010);
    EXPECT_TRUE(P.Tiendrait(31, Kio, Grand, 10010)) << "once the first is answered";
}

} // namespace
} // namespace sorv

// What the flow policy learns, rule by rule (ApprentissageFlux.h): sequences
// of answers against the figure each rule's text gives, worked out by hand;
// then the same rules as the policy applies them.

#include "net/transport/ApprentissageFlux.h"
#include "net/transport/PolitiqueFlux.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorv {
namespace {

using TInstant = TApprentissageFlux::TInstant;
constexpr int64_t Kio = 1024;
constexpr int64_t Mio = 1024 * Kio;

const TApprentissageFlux::TReglages R; // a 4 MiB mark, 64 KiB at least, 250 ms, 300 s

// S1: the first, then the latest or seven eighths of the one before when
// larger.
TEST(ApprentissageFlux, AKindsSizeIsTheLatestOrSevenEighthsOfTheOneBefore)
{
    struct TCas {
        const char* Quoi;
        std::vector<int64_t> Reponses;
        int64_t Attendue;
    };
    const TCas cas[] = {
        {"never answered", {}, -1},
        {"one answer", {1000}, 1000},
        {"a larger one", {1000, 2000}, 2000},
        {"a smaller one", {8000, 1000}, 7000},
        {"a little smaller", {8000, 7500}, 7500},
        {"two smaller", {8000, 1000, 1000}, 6125},
        {"large now and then", {8000, 1000, 1000, 16000, 1000}, 14000},
    };
    for (const TCas& c : cas) {
        TApprentissageFlux a;
        for (const int64_t t : c.Reponses)
            a.Apprendre(5, t);
        EXPECT_EQ(a.TailleClasse(5), c.Attendue) << c.Quoi;
        EXPECT_EQ(a.TailleClasse(6), -1) << c.Quoi;
    }
}

// S2, P2: ClassesMax kinds learnt, for sizes and for times; the next stays
// unknown, those in the table go on learning.
TEST(ApprentissageFlux, TheTableOfKindsIsBoundedAndKeepsLearning)
{
    TApprentissageFlux a;
    const auto duree = [&](uint64_t AClasse, TInstant APartie, TInstant AMaintenant) {
        a.ApprendreDuree(nullptr, AClasse, false, APartie, APartie, true, 0, AMaintenant);
    };
    for (uint64_t k = 1; k <= TApprentissageFlux::ClassesMax + 1; ++k) {
        a.Apprendre(k, 100);
        duree(k, TInstant(k) * 10, TInstant(k) * 10 + 5);
    }
    ASSERT_EQ(TApprentissageFlux::ClassesMax, 1024u);
    EXPECT_EQ(a.TailleClasse(1), 100);
    EXPECT_EQ(a.TailleClasse(1024), 100);
    EXPECT_EQ(a.TailleClasse(1025), -1);
    EXPECT_GT(a.DureeClasse(1024), 0);
    EXPECT_EQ(a.DureeClasse(1025), -1);
    a.Apprendre(1024, 300);
    EXPECT_EQ(a.TailleClasse(1024), 300);
    a.Apprendre(1025, 300);
    EXPECT_EQ(a.TailleClasse(1025), -1);
}

// S3: the largest answer seen, of any kind or none; an unknown answer counts
// as that, a quarter of the mark (1 MiB) at least.
TEST(ApprentissageFlux, AnUnknownAnswerCountsAsTheLargestSeen)
{
    struct TCas {
        const char* Quoi;
        std::vector<std::pair<uint64_t, int64_t>> Reponses; // kind, size
        int64_t Max;
        int64_t Inconnue;
    };
    const TCas cas[] = {
        {"nothing seen", {}, 0, Mio},
        {"small ones", {{1, 100 * Kio}, {2, 300 * Kio}}, 300 * Kio, Mio},
        {"a large one of no kind", {{1, 100 * Kio}, {0, 3 * Mio}, {2, 2 * Mio}}, 3 * Mio, 3 * Mio},
        {"a large one, then smaller of its kind", {{1, 20 * Mio}, {1, Kio}, {1, Kio}}, 20 * Mio, 20 * Mio},
    };
    for (const TCas& c : cas) {
        TApprentissageFlux a;
        for (const auto& [k, t] : c.Reponses)
            a.Apprendre(k, t);
        EXPECT_EQ(a.ReponseMax(), c.Max) << c.Quoi;
        EXPECT_EQ(a.PoidsInconnue(R), c.Inconnue) << c.Quoi;
    }
    TApprentissageFlux::TReglages grande = R;
    grande.SeuilHaut = 64 * Mio;
    TApprentissageFlux a;
    a.Apprendre(1, 3 * Mio);
    EXPECT_EQ(a.PoidsInconnue(grande), 16 * Mio);
}

// S4, S7: a client's answers as a kind's; the room its next answer takes is
// that, none before its first.
TEST(ApprentissageFlux, AClientsSizeIsItsOwnAnswers)
{
    struct TCas {
        const char* Quoi;
        std::vector<int64_t> Reponses;
        int64_t Attendue;
    };
    const TCas cas[] = {
        {"never answered", {}, 0},
        {"one answer", {5000}, 5000},
        {"a larger one", {1000, 4000}, 4000},
        {"a smaller one", {8000, 1000}, 7000},
        {"two smaller", {20 * Mio, Kio, Kio}, 20 * Mio - 20 * Mio / 8 - (20 * Mio - 20 * Mio / 8) / 8},
    };
    const TApprentissageFlux a;
    for (const TCas& c : cas) {
        TApprentissageFlux::TClient client;
        for (const int64_t t : c.Reponses)
            a.ApprendreClient(client, t);
        EXPECT_EQ(client.ReponseVue, !c.Reponses.empty()) << c.Quoi;
        EXPECT_EQ(TApprentissageFlux::Prevue(client), c.Attendue) << c.Quoi;
    }
    // The one kind they were all of: a second kind, or none, ends it.
    const std::pair<std::vector<uint64_t>, uint64_t> classes[] = {
        {{}, 0}, {{7}, 7}, {{7, 7, 7}, 7}, {{7, 8}, 0}, {{7, 8, 7}, 0}, {{0, 7}, 0}, {{7, 0, 7}, 0},
    };
    for (const auto& [suite, seule] : classes) {
        TApprentissageFlux::TClient client;
        for (const uint64_t k : suite)
            a.ApprendreClient(client, Kio, k);
        EXPECT_EQ(client.ClasseSeule, seule) << suite.size() << " answers";
        EXPECT_EQ(TApprentissageFlux::DuClient(client, 7), seule == 7) << suite.size() << " answers";
    }
}

// S5, T4, T5: what an order is counted at. Kind 1 answers 2 MiB in 100 ms,
// kind 2 1 KiB in 10 ms, kind 3 3 MiB (its time never learnt), orders of no
// kind 40 ms; client A answered 3 MiB (its last time 400 ms), B 100 KiB, N
// never; C 1 KiB in 5 ms, all of kind 1; D the same, of kinds 1 and 2.
struct TEstime {
    const char* Quoi;
    char Client; // 'A', 'B', 'N', or '-' for none counted
    int64_t Octets;
    uint64_t Classe;
    bool Accueil;
    int64_t Reponse;
    bool ReponseInconnue;
    int64_t Poids;
    TInstant Duree;
    bool DureeInconnue;
    bool Inconnu;
};

class ApprentissageFluxEstimation : public ::testing::Test {
protected:
    TApprentissageFlux A;
    TApprentissageFlux::TClient ClientA, ClientB, ClientN, ClientC, ClientD;
    void SetUp() override
    {
        // Times first, each order alone at the main server, within 250 ms
        // of the first answer: the round trip stays none.
        A.ApprendreDuree(&ClientA, 9, false, 0, 0, true, 0, 400);
        A.ApprendreDuree(&ClientB, 1, false, 410, 400, true, 0, 510);
        A.ApprendreDuree(&ClientB, 2, false, 520, 510, true, 0, 530);
        A.ApprendreDuree(&ClientB, 0, false, 540, 530, true, 0, 580);
        ASSERT_EQ(A.AllerRetour(), 0);
        ASSERT_EQ(A.DureeClasse(1), 100);
        ASSERT_EQ(ClientA.DureeConnue, 400);
        A.Apprendre(1, 2 * Mio);
        A.Apprendre(2, Kio);
        A.Apprendre(3, 3 * Mio);
        A.ApprendreClient(ClientA, 3 * Mio);
        A.ApprendreClient(ClientB, 100 * Kio);
        for (TApprentissageFlux::TClient* c : {&ClientC, &ClientD}) {
            A.ApprendreClient(*c, Kio, 1);
            c->DureeConnue = 5;
        }
        A.ApprendreClient(ClientD, Kio, 2);
    }
    const TApprentissageFlux::TClient* Client(char AQui) const
    {
        switch (AQui) {
        case 'A': return &ClientA;
        case 'B': return &ClientB;
        case 'C': return &ClientC;
        case 'D': return &ClientD;
        case 'N': return &ClientN;
        default: return nullptr;
        }
    }
    void Verifier(const TEstime& c, const TApprentissageFlux::TPrevision& p)
    {
        SCOPED_TRACE(c.Quoi);
        EXPECT_EQ(p.Reponse, c.Reponse);
        EXPECT_EQ(p.ReponseInconnue, c.ReponseInconnue);
        EXPECT_EQ(p.Poids, c.Poids);
        EXPECT_EQ(p.Duree, c.Duree);
        EXPECT_EQ(p.DureeInconnue, c.DureeInconnue);
        EXPECT_EQ(p.Inconnu, c.Inconnu);
    }
};

// Foreseen at its turn: an arrival's exchange is small and short.
TEST_F(ApprentissageFluxEstimation, AnOrderForeseenAtItsTurn)
{
    const TEstime cas[] = {
        {"its kind's", 'B', Kio, 1, false, 2 * Mio, false, Kio + 2 * Mio, 100, false, false},
        {"its client's when larger", 'A', Kio, 1, false, 3 * Mio, false, Kio + 3 * Mio, 100, false, false},
        {"a kind small and short", 'B', Kio, 2, false, 100 * Kio, false, Kio + 100 * Kio, 10, false, false},
        {"64 KiB at least", 'N', Kio, 2, false, 64 * Kio, false, Kio + 64 * Kio, 10, false, false},
        {"its own bytes at least", 'N', 200 * Kio, 2, false, 200 * Kio, false, 400 * Kio, 10, false, false},
        {"of no kind, its client's", 'A', Kio, 0, false, 3 * Mio, false, Kio + 3 * Mio, 400, false, false},
        {"of no kind, never answered", 'N', Kio, 0, false, 3 * Mio, true, Kio + 3 * Mio, 1, true, true},
        {"a kind never answered", 'B', Kio, 8, false, 3 * Mio, true, Kio + 3 * Mio, 1, true, true},
        {"its size known, its time not", 'B', Kio, 3, false, 3 * Mio, false, Kio + 3 * Mio, 1, true, true},
        {"an arrival's exchange", 'A', Kio, 8, true, 64 * Kio, false, Kio + 64 * Kio, 1, false, false},
        {"an arrival's, of a kind known", 'A', Kio, 1, true, 2 * Mio, false, Kio + 2 * Mio, 100, false, false},
        {"no flow control", '-', Kio, 8, false, 64 * Kio, false, Kio + 64 * Kio, 1, false, false},
        {"the one kind its client's were of", 'C', Kio, 1, false, 64 * Kio, false, Kio + 64 * Kio, 5, false, false},
        {"its client's of two kinds", 'D', Kio, 1, false, 2 * Mio, false, Kio + 2 * Mio, 100, false, false},
        {"another kind than its client's", 'C', Kio, 2, false, 64 * Kio, false, Kio + 64 * Kio, 10, false, false},
        {"an arrival's, of its client's kind", 'C', Kio, 1, true, 2 * Mio, false, Kio + 2 * Mio, 100, false, false},
    };
    for (const TEstime& c : cas)
        Verifier(c, A.Prevoir(Client(c.Client), c.Octets, c.Classe, c.Accueil, R));
    // Another of its orders awaited: its kind's, as anyone's.
    Verifier({"the one kind its client's were of, another awaited", 'C', Kio, 1, false, 2 * Mio, false,
              Kio + 2 * Mio, 100, false, false},
             A.Prevoir(&ClientC, Kio, 1, false, R, true));
}

// Carried: an arrival's answer of unknown size holds an unknown's slot but is
// small at the main server; an order of unknown time counts the longest one
// took (400 ms); of no kind, the time of those of none.
TEST_F(ApprentissageFluxEstimation, AnOrderAsCarried)
{
    const TEstime cas[] = {
        {"its kind's", 'B', Kio, 1, false, 2 * Mio, false, Kio + 2 * Mio, 100, false, false},
        {"its client's when larger", 'A', Kio, 1, false, 3 * Mio, false, Kio + 3 * Mio, 100, false, false},
        {"64 KiB at least", 'N', Kio, 2, false, 64 * Kio, false, Kio + 64 * Kio, 10, false, false},
        {"its own bytes at least", 'N', 200 * Kio, 2, false, 200 * Kio, false, 400 * Kio, 10, false, false},
        {"of no kind, its client's", 'A', Kio, 0, false, 3 * Mio, false, Kio + 3 * Mio, 40, false, false},
        {"of no kind, never answered", 'N', Kio, 0, false, 3 * Mio, true, Kio + 3 * Mio, 40, false, true},
        {"a kind never answered", 'B', Kio, 8, false, 3 * Mio, true, Kio + 3 * Mio, 400, true, true},
        {"its size known, its time not", 'B', Kio, 3, false, 3 * Mio, false, Kio + 3 * Mio, 400, true, true},
        {"an arrival's exchange", 'A', Kio, 8, true, 3 * Mio, true, Kio + 64 * Kio, 1, false, false},
        {"an arrival's, of a kind known", 'A', Kio, 1, true, 2 * Mio, false, Kio + 2 * Mio, 100, false, false},
        {"no answer awaited", '-', 2 * Kio, 1, false, 0, false, 2 * Kio, 100, false, false},
        {"the one kind its client's were of", 'C', Kio, 1, false, 64 * Kio, false, Kio + 64 * Kio, 5, false, false},
        {"its client's of two kinds", 'D', Kio, 1, false, 2 * Mio, false, Kio + 2 * Mio, 100, false, false},
    };
    for (const TEstime& c : cas)
        Verifier(c, A.Compter(Client(c.Client), c.Octets, c.Classe, c.Accueil, R));
    Verifier({"the one kind its client's were of, another awaited", 'C', Kio, 1, false, 2 * Mio, false,
              Kio + 2 * Mio, 100, false, false},
             A.Compter(&ClientC, Kio, 1, false, R, true));
}

// T5: known small is known and within DelaiEnVolLien.
TEST(ApprentissageFlux, KnownSmallIsKnownAndShort)
{
    EXPECT_TRUE(TApprentissageFlux::Petit(false, 250, R));
    EXPECT_FALSE(TApprentissageFlux::Petit(false, 251, R));
    EXPECT_FALSE(TApprentissageFlux::Petit(true, 1, R));
}

// S6: an answer raises those still awaited of its kind or of none, not of
// another kind nor an arrival's, and never lowers one.
TEST(ApprentissageFlux, WhatAClientAwaitsIsRaisedToTheAnswerThatCame)
{
    struct TCas {
        const char* Quoi;
        int64_t Compte;
        uint64_t Classe;
        bool Accueil;
        bool Eclaire;
        int64_t Relevee;
    };
    const TCas cas[] = {
        {"of its kind", 64 * Kio, 7, false, true, Mio},
        {"of its kind, counted larger", 2 * Mio, 7, false, true, 2 * Mio},
        {"of no kind", 64 * Kio, 0, false, true, Mio},
        {"of another kind", 64 * Kio, 8, false, false, 64 * Kio},
        {"an arrival's", 64 * Kio, 7, true, false, 64 * Kio},
    };
    for (const TCas& c : cas) {
        EXPECT_EQ(TApprentissageFlux::Eclaire(c.Classe, c.Accueil, 7), c.Eclaire) << c.Quoi;
        EXPECT_EQ(TApprentissageFlux::Relevee(c.Compte, c.Classe, c.Accueil, 7, Mio), c.Relevee) << c.Quoi;
    }
}

// T1-T3 over one sequence of answers: (kind, went, answer before, oldest
// there, others of its client there, came) and what each rule gives after it.
TEST(ApprentissageFlux, TheMainServersTimesAsLearnt)
{
    struct TPas {
        const char* Quoi;
        uint64_t Classe;
        TInstant Partie, Precedente;
        bool Tete;
        size_t Autres;
        TInstant Venue;
        TInstant Recente, Max, AllerRetour, DureeK, DuClient;
    };
    constexpr uint64_t K = 4;
    const TPas pas[] = {
        // The round trip from none: 20 > 0 + 0.
        {"first, behind others", 0, 0, 0, false, 0, 20, 20, 20, 0, -1, -1},
        // 5000 ms later it may have crept by 20: 20 <= 20.
        {"a quick one much later", 0, 5000, 20, false, 0, 5020, 20, 20, 20, -1, -1},
        // 400 > 20 + 1: it creeps by 1; the work is 400 - 21.
        {"K alone, after the answer before", K, 5100, 5020, true, 0, 5500, 400, 400, 21, 379, 379},
        // Went before the answer before: 100 since it, the trip not taken off;
        // the kind keeps seven eighths of the one before, 332.
        {"K, went before the answer before", K, 5400, 5500, true, 0, 5600, 300, 400, 21, 332, 100},
        // 1150 ms since it was set: it creeps by 4, then by 8.
        {"K beside another of its client", K, 5650, 5600, true, 1, 6650, 1000, 1000, 25, 332, 100},
        {"K behind another's order", K, 6700, 6650, false, 0, 8700, 2000, 2000, 33, 332, 100},
        // 50 - 33 = 17: seven eighths of 332 is more.
        {"K alone, quick", K, 8750, 8700, true, 0, 8800, 1500, 2000, 33, 291, 17},
        // Sent before the answer before and come with it: its work hid in
        // that one's time. The recent time counts it; K and its client keep
        // theirs (not 1 ms, which would let a crowd of K through at once).
        {"K, come in the answer before's millisecond", K, 8760, 8800, true, 0, 8800, 1125, 2000, 33, 291, 17},
    };
    TApprentissageFlux a;
    TApprentissageFlux::TClient client;
    for (const TPas& p : pas) {
        SCOPED_TRACE(p.Quoi);
        a.ApprendreDuree(&client, p.Classe, false, p.Partie, p.Precedente, p.Tete, p.Autres, p.Venue);
        EXPECT_EQ(a.DureeReponse(), p.Recente);
        EXPECT_EQ(a.DureeMax(), p.Max);
        EXPECT_EQ(a.AllerRetour(), p.AllerRetour);
        EXPECT_EQ(a.DureeClasse(K), p.DureeK);
        EXPECT_EQ(client.DureeConnue, p.DuClient);
    }
    // An arrival's exchange teaches its kind (300 less a trip crept to 35),
    // not its client.
    a.ApprendreDuree(&client, 5, true, 9000, 8800, true, 0, 9300);
    EXPECT_EQ(a.DureeClasse(5), 265);
    EXPECT_EQ(client.DureeConnue, 17);
}

// T6: twice the longest of the kinds' times there, the recent time and
// DelaiEnVolLien; twice per probe unanswered; 300 s at most.
TEST(ApprentissageFlux, TheProbesDelayLooksAtTheKindsTimes)
{
    struct TCas {
        const char* Quoi;
        TInstant Recente;
        TInstant PlusLongue;
        int Sondes;
        TInstant Delai;
    };
    const TCas cas[] = {
        {"nothing learnt", 0, 0, 0, 500},
        {"a short kind there", 0, 100, 0, 500},
        {"a long kind there", 0, 3000, 0, 6000},
        {"recent answers longer", 4000, 3000, 0, 8000},
        {"one probe unanswered", 0, 3000, 1, 12000},
        {"three", 0, 3000, 3, 48000},
        {"at most", 0, 3000, 40, 300000},
    };
    for (const TCas& c : cas) {
        TApprentissageFlux a;
        if (c.Recente > 0)
            a.ApprendreDuree(nullptr, 0, false, 0, 0, false, 0, c.Recente);
        EXPECT_EQ(a.DelaiSonde(c.PlusLongue, c.Sondes, R), c.Delai) << c.Quoi;
    }
}

// T7: bytes retired over the time orders waited, idle time not counted, the
// older halves shed past 4 s; P1: a link lost starts a new measure, the last
// figure holding until it gives one, and keeps all else learnt.
TEST(ApprentissageFlux, ThePaceAndALinkLost)
{
    TApprentissageFlux a;
    a.Occuper(0);
    a.MesurerLien(100000, false, 50);
    EXPECT_EQ(a.Debit(), 0); // 50 ms measured
    a.MesurerLien(100000, true, 100);
    EXPECT_EQ(a.Debit(), 2000000);
    a.Occuper(1000);
    a.MesurerLien(200000, true, 1100);
    EXPECT_EQ(a.Debit(), 2000000); // 400000 in 200 ms
    a.Occuper(2000);
    a.MesurerLien(0, true, 6000); // 4200 ms: halved to 2100, 200000
    EXPECT_EQ(a.Debit(), 95238);
    a.Occuper(7000);
    a.MesurerLien(2100000, true, 7100); // 2300000 in 2200 ms
    EXPECT_EQ(a.Debit(), 1045454);

    a.Apprendre(1, 3 * Mio);
    a.ApprendreDuree(nullptr, 1, false, 8000, 7100, true, 0, 8500);
    const TInstant dureeK = a.DureeClasse(1);
    const TInstant dureeMax = a.DureeMax();
    ASSERT_GT(dureeK, 0);
    a.LienPerdu();
    EXPECT_EQ(a.TailleClasse(1), 3 * Mio);
    EXPECT_EQ(a.DureeClasse(1), dureeK);
    EXPECT_EQ(a.ReponseMax(), 3 * Mio);
    EXPECT_EQ(a.DureeMax(), dureeMax);
    EXPECT_EQ(a.Debit(), 1045454);
    a.Occuper(9000);
    a.MesurerLien(1000000, true, 9100);
    EXPECT_EQ(a.Debit(), 10000000);
}

// ---- As the policy asks it.
constexpr uint64_t K = 7;

// S6 applied: a client's second order of no kind, counted at its last answer
// (100 KiB), counts the 5 MiB its first drew.
TEST(ApprentissageFluxPolitique, WhatAClientAwaitsIsRaisedToTheAnswerThatCame)
{
    TPolitiqueFlux p;
    p.Ouvrir(1, 0);
    p.OrdrePorte(1, Kio, true, 0);
    p.ReponseRecue(1, 100 * Kio, 10);
    p.OrdrePorte(1, Kio, true, 20);
    p.OrdrePorte(1, Kio, true, 30);
    ASSERT_EQ(p.Attendues(1), 200 * Kio);
    p.ReponseRecue(1, 5 * Mio, 40);
    EXPECT_EQ(p.Attendues(1), 5 * Mio);
}

// S3 applied: a newcomer's order of a kind never answered counts as the
// largest answer seen, 8 MiB; with nothing seen, a quarter of the mark.
TEST(ApprentissageFluxPolitique, AnUnknownAnswerCountsAsTheLargestSeen)
{
    TPolitiqueFlux p;
    p.Ouvrir(1, 0);
    p.Ouvrir(2, 0);
    p.OrdrePorte(2, Kio, true, 0, K + 1);
    EXPECT_EQ(p.Attendues(2), Mio);
    p.OrdrePorte(1, Kio, true, 10, K);
    p.ReponseRecue(1, 8 * Mio, 20);
    p.ReponseRecue(2, Kio, 30);
    p.OrdrePorte(2, Kio, true, 40, K + 2);
    EXPECT_EQ(p.Attendues(2), 8 * Mio);
    EXPECT_EQ(p.PoidsInconnue(), 8 * Mio);
}

// T3 applied: a kind's time is not learnt from an answer while its client
// had another order there, nor behind another client's.
TEST(ApprentissageFluxPolitique, TimesAreLearntOnlyFromAnOrderAloneAtTheHead)
{
    TPolitiqueFlux p;
    for (TPolitiqueFlux::TIdent i = 1; i <= 2; ++i) {
        p.Ouvrir(i, 0);
        p.Loguer(i);
    }
    p.OrdrePorte(1, Kio, true, 0, K);
    p.OrdrePorte(1, Kio, true, 10, K);
    p.ReponseRecue(1, Kio, 500);
    EXPECT_EQ(p.DureeClasse(K), -1);
    p.ReponseRecue(1, Kio, 600);
    EXPECT_EQ(p.DureeClasse(K), 100);
    p.OrdrePorte(2, Kio, true, 1000, K + 1);
    p.OrdrePorte(1, Kio, true, 1000, K + 2);
    p.ReponseRecue(1, Kio, 3000);
    EXPECT_EQ(p.DureeClasse(K + 2), -1);
}

// T5 applied: an order whose size is known but not its time is of unknown
// weight, and does not go beside another of unknown weight.
TEST(ApprentissageFluxPolitique, AnOrderOfUnknownTimeDoesNotGoBesideAnUnknownOne)
{
    TPolitiqueFlux p;
    for (TPolitiqueFlux::TIdent i = 1; i <= 3; ++i) {
        p.Ouvrir(i, 0);
        p.Loguer(i);
    }
    // Kind K+1's answer came behind client 1's order: its size is learnt,
    // not its time.
    p.OrdrePorte(1, Kio, true, 0, K);
    p.OrdrePorte(2, Kio, true, 0, K + 1);
    p.ReponseRecue(2, Kio, 100);
    p.ReponseRecue(1, Kio, 110);
    ASSERT_EQ(p.TailleClasse(K + 1), Kio);
    ASSERT_EQ(p.DureeClasse(K + 1), -1);
    p.OrdrePorte(1, Kio, true, 200, K + 2);
    EXPECT_FALSE(p.PeutMonter(3, Kio, K + 1, 210));
    p.ReponseRecue(1, Kio, 300);
    EXPECT_TRUE(p.PeutMonter(3, Kio, K + 1, 310));
}

// T6 applied: a kind that took 3 s at the main server, the recent time down
// to a few ms since; with one of its orders there and a probe unanswered
// beside it, the next probe waits twice 3 s, twice again.
TEST(ApprentissageFluxPolitique, TheProbesDelayLooksAtTheKindsTimesThere)
{
    constexpr uint64_t Long = K;
    constexpr uint64_t Court = K + 1;
    TPolitiqueFlux p;
    for (TPolitiqueFlux::TIdent i = 1; i <= 3; ++i) {
        p.Ouvrir(i, 0);
        p.Loguer(i);
    }
    p.OrdrePorte(1, Kio, true, 0, Long);
    p.ReponseRecue(1, Kio, 3000);
    ASSERT_EQ(p.DureeClasse(Long), 3000);
    for (TPolitiqueFlux::TInstant t = 4000; t < 6000; t += 100) {
        p.OrdrePorte(1, Kio, true, t, Court);
        p.ReponseRecue(1, Kio, t + 10);
    }
    p.OrdrePorte(2, Kio, true, 10000, Long);
    p.OrdrePorte(3, Kio, true, 10000, Long);
    EXPECT_TRUE(p.LienPlein(10000 + 11900));
    EXPECT_FALSE(p.LienPlein(10000 + 12000));
}

// P1 applied: a link made again starts a new measure of the main server's
// pace; the bound is a quarter second of it. Before: 8 MiB and 1 KiB in 1 s;
// after: the same in 100 ms.
TEST(ApprentissageFluxPolitique, ALinkMadeAgainMeasuresThePaceAnew)
{
    TPolitiqueFlux p;
    p.Ouvrir(1, 0);
    p.Loguer(1);
    p.OrdrePorte(1, Kio, true, 0, K);
    p.ReponseRecue(1, 8 * Mio, 1000);
    EXPECT_EQ(p.BorneEnVolLien(), (8 * Mio + Kio) / 4);
    p.LienPerdu(2000);
    p.OrdrePorte(1, Kio, true, 3000, K);
    p.ReponseRecue(1, 8 * Mio, 3100);
    EXPECT_EQ(p.BorneEnVolLien(), (8 * Mio + Kio) * 10 / 4);
}

// P1 applied: a link lost or made again keeps what was learnt of kinds.
TEST(ApprentissageFluxPolitique, ALinkLostKeepsWhatWasLearnt)
{
    TPolitiqueFlux p;
    p.Ouvrir(1, 0);
    p.Loguer(1);
    p.OrdrePorte(1, Kio, true, 0, K);
    p.ReponseRecue(1, 3 * Mio, 100);
    p.OrdrePorte(1, Kio, true, 200, K + 1);
    p.LienPerdu(300);
    EXPECT_EQ(p.TailleClasse(K), 3 * Mio);
    EXPECT_EQ(p.DureeClasse(K), 100);
    EXPECT_EQ(p.PoidsInconnue(), 3 * Mio);
}

} // namespace
} // namespace sorv

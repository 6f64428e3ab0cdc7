#pragma once
// What the flow policy learns of the main server: how large its answers
// are, by the kind of their order and by client, and how long it takes, by
// kind; and from that what an order is counted at before its answer comes.
// It is told each answer with its times and reads no clock; it decides
// nothing of who is read, sent or cut (TPolitiqueFlux asks it, and holds
// what it learns of each client in that client's connection: `TClient`).
//
// Sizes.
//  S1. By kind: a kind's first answer sets its size; then the latest, or
//      seven eighths of the one before when larger. A kind that answers
//      large now and then stays counted large.
//  S2. The table of kinds is bounded (`ClassesMax` kinds for sizes, as many
//      for times): a kind past it stays unknown; the kinds in it go on
//      learning.
//  S3. The largest answer seen, of any kind or none, an arrival's exchange
//      included. An answer of unknown size counts as that, a quarter of the
//      mark at least (`PoidsInconnue`): it may be any of them.
//  S4. By client: its answers, not those of its arrival's exchanges
//      (identification, authentication, login), as in S1; and the kind
//      they were all of, if one (answers of a second kind, or of none, end
//      that for good).
//  S5. An order's answer: of a kind, its kind's size, its client's when
//      larger (not for an exchange of its arrival); of the one kind all its
//      client's answers were of, its client's, while none of its other
//      orders is awaited (what that kind does for that client: a kind whose
//      answers differ by their parameters, small for one client and large
//      for another, counts each at its own; one at a time, so that orders
//      sent together do not all pass as small before the first answer
//      tells); of no kind, its client's. Unknown when that is not learnt (a kind never answered, or
//      of no kind a client never answered): then S3. Counted at least at
//      the order's own bytes and `ReponseAttendueMin`. At the main server an
//      order weighs its bytes and its answer's; an arrival's exchange of
//      unknown answer is small there (a few hundred bytes come back).
//  S6. What a client awaits is raised to the answer that came: its answers
//      still awaited of that kind (or of none), not its arrival's, count at
//      least that much, and their size is known from then on.
//  S7. The room a client's next answer takes (the policy's rule 2) is its
//      own answers' size (S4), not its kind's: a client sharing a kind with
//      a downloader does not wait for room it never takes. Never answered:
//      none (the newcomers' slots bound it instead).
//
// Times.
//  T1. An answer's time: since its order went, or since the answer before
//      when that came later (answers that came together). The recent time
//      is the latest, or three quarters of the one before when longer; the
//      longest ever is kept.
//  T2. The round trip: from none, the least an answer took since its
//      order went, creeping up by a millisecond every 250 ms since it was
//      last set should the network slow.
//  T3. A kind's time is learnt only from an answer whose order was the
//      oldest at the main server and its client's only one there: behind
//      others, or beside the client's other orders (an answer names its
//      client, not its order), the time is theirs as much as its own. Its
//      work: the time less the round trip when the order went after the
//      answer before (it took the trip), else the time; 1 ms at least. One
//      come in the same millisecond as the answer before, its order sent
//      before that one came, is not learnt from: its work hid in that
//      one's time (the two were held together on their way). The
//      kind keeps the latest, or seven eighths of the one before when
//      longer (a kind whose orders cost by their parameters, quick for some
//      and seconds for others, does not count short after a few quick
//      ones). Its client keeps the latest (not its arrival's).
//  T4. An order's time foreseen at its turn: its kind's as learnt; of the
//      one kind all its client's answers were of, its client's if learnt
//      (as in S5, none of its other orders awaited);
//      of no kind, its client's; an arrival's exchange 1 ms; else unknown.
//      As carried: the same, but of no kind those of none; else unknown,
//      counted at the longest ever for the probe's delay.
//  T5. An order whose answer's size (not an arrival's) or time is unknown
//      is of unknown weight: it counts as the largest at the main server,
//      and two of them never go together. Known small: known, and its time
//      within `DelaiEnVolLien`. One counted small (under a quarter of the
//      mark) by its client's own figures (S5) where its kind answers large
//      is marked so: it may be as large as its kind (the policy lets no two
//      of them, nor one and an order not small, go together: clients served
//      small once by a kind that answers large do not all send a large one
//      at once).
//  T6. The probe's delay: twice the longest of the orders at the main
//      server by their kinds' times (given), the recent time (T1) and
//      `DelaiEnVolLien`; twice as long per probe unanswered; at most
//      `DelaiReponseAttendue`.
//  T7. The main server's pace: the bytes it retired over the time orders
//      waited for it (a millisecond at least each time), the older halves
//      shed past 4 s; a figure once 100 ms are measured.
//
// Promises.
//  P1. A link lost or made again forgets the pace being measured (a new
//      main server starts a new measure; the last figure holds until then),
//      not what was learnt of kinds, clients, times and the largest answer:
//      the same main server's orders weigh the same.
//  P2. Bounded: two tables of `ClassesMax` kinds; a client's figures are
//      held by its connection and go with it.
//  P3. Answers never lower an estimate below what its rule says: a kind or
//      a client answering smaller, or a kind quicker, loses at most an
//      eighth per answer.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace sorv {

class TApprentissageFlux {
public:
    using TInstant = qint64;

    // The policy's settings it reads (given at each call: the policy's may
    // change).
    struct TReglages {
        int64_t SeuilHaut = int64_t(4) << 20;
        int64_t ReponseAttendueMin = 64 * 1024;
        TInstant DelaiEnVolLien = 250;
        TInstant DelaiReponseAttendue = 300000;
    };

    static constexpr size_t ClassesMax = 1024;

    // What is learnt of one client (S4, T3).
    struct TClient {
        int64_t ReponseConnue = 0;
        bool ReponseVue = false;
        // The kind all its answers were of (0: none, or several).
        uint64_t ClasseSeule = 0;
        // The main server's time for its last order learnt (-1: none).
        TInstant DureeConnue = -1;
    };

    // An order as counted (S5, T4, T5).
    struct TPrevision {
        // What its answer counts at while awaited (0: none awaited).
        int64_t Reponse = 0;
        // Its answer's size unknown (S3): it holds a slot for one.
        bool ReponseInconnue = false;
        // At the main server: its bytes and its answer's.
        int64_t Poids = 0;
        TInstant Duree = 1;
        bool DureeInconnue = false;
        // Of unknown weight at the main server (T5).
        bool Inconnu = false;
        // Counted small by its client's own figures (S5) where its kind
        // answers large: it may be as large as the kind's (T5).
        bool DuClient = false;
    };

    // ---- Answers
    // An answer of that kind (0: none) came, ATaille bytes (S1-S3).
    void Apprendre(uint64_t AClasse, int64_t ATaille);
    // It was for that client, of that kind, not for an exchange of its
    // arrival (S4).
    void ApprendreClient(TClient& AClient, int64_t ATaille, uint64_t AClasse = 0) const;
    // Its client's own figures tell of that kind (S5, T4), AAutres: other
    // orders of that client awaited.
    static bool DuClient(const TClient& AClient, uint64_t AClasse, bool AAutres = false);
    // Its times (T1-T3): its order went at APartie, the answer before came
    // at APrecedente; its order was the oldest there (ATete) and its client
    // had AAutres more there.
    void ApprendreDuree(TClient* AClient, uint64_t AClasse, bool AAccueil, TInstant APartie,
                        TInstant APrecedente, bool ATete, size_t AAutres, TInstant AMaintenant);

    // ---- Estimates
    // An order foreseen at its turn (S5, T4, T5); AClient null: no answer
    // counted (no client flow control), a small order.
    TPrevision Prevoir(const TClient* AClient, int64_t AOctets, uint64_t AClasse, bool AAccueil,
                       const TReglages& AReglages, bool AAutres = false) const;
    // An order carried: AClient null when no answer is awaited for it.
    TPrevision Compter(const TClient* AClient, int64_t AOctets, uint64_t AClasse, bool AAccueil,
                       const TReglages& AReglages, bool AAutres = false) const;
    // Whether an answer that came (of kind AClasseVenue) tells the size of
    // one still awaited by the same client (S6).
    static bool Eclaire(uint64_t AClasseAttendue, bool AAccueilAttendue, uint64_t AClasseVenue);
    // What an answer still awaited counts at once that one came (S6).
    static int64_t Relevee(int64_t ACompte, uint64_t AClasseAttendue, bool AAccueilAttendue,
                           uint64_t AClasseVenue, int64_t ATaille);
    // The room its next answer takes (S7).
    static int64_t Prevue(const TClient& AClient);
    // Unknown weight (T5): its answer's size or its time unknown.
    static bool PoidsInconnu(bool ATailleInconnue, bool ADureeInconnue);
    // Known small (T5).
    static bool Petit(bool AInconnu, TInstant ADuree, const TReglages& AReglages);

    int64_t TailleClasse(uint64_t AClasse) const;
    // That kind answers large (a quarter of the mark), that client small.
    bool ClasseGrande(const TClient& AClient, uint64_t AClasse, const TReglages& AReglages) const;
    int64_t ReponseMax() const { return FReponseMax; }
    int64_t PoidsInconnue(const TReglages& AReglages) const;
    TInstant DureeClasse(uint64_t AClasse) const;
    TInstant DureeReponse() const { return FDureeReponse; }
    TInstant DureeMax() const { return FDureeMax; }
    TInstant AllerRetour() const { return FAllerRetour; }

    // ---- The probe and the pace
    // T6: APlusLongue the longest of the orders there by their kinds' times.
    TInstant DelaiSonde(TInstant APlusLongue, int ASondes, const TReglages& AReglages) const;
    // Orders wait for the main server from now (the line was empty).
    void Occuper(TInstant AMaintenant);
    // ARetires bytes retired; AVide: none left there (T7).
    void MesurerLien(int64_t ARetires, bool AVide, TInstant AMaintenant);
    // Bytes a second (0: not measured yet).
    int64_t Debit() const { return FDebitLien; }
    // P1.
    void LienPerdu();

private:
    std::unordered_map<uint64_t, int64_t> FClasses;
    // By kind (0: those of none).
    std::unordered_map<uint64_t, TInstant> FDureesClasses;
    int64_t FReponseMax = 0;
    TInstant FDureeReponse = 0;
    TInstant FDureeMax = 0;
    TInstant FAllerRetour = 0;
    TInstant FAllerRetourVu = -1;
    // The pace: measured over the time orders waited (since FOccupeDepuis,
    // and FOccupeCumul before, in which FDebitRetires were retired).
    int64_t FDebitLien = 0;
    TInstant FOccupeDepuis = -1;
    TInstant FOccupeCumul = 0;
    int64_t FDebitRetires = 0;
};

} // namespace sorv

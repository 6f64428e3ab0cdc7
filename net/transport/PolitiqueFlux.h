#pragma once
// The relay's flow rules in one place: which connection is read, which may
// carry an order up the link and when, and whom to cut. It is given the
// events with their times (bytes read, bytes acknowledged, what each
// connection holds, an order carried, an answer come down, a connection
// opened or closed, a tick) and a clock it does not read itself; it makes
// no system call and knows no socket. The transport measures and applies;
// the simulation in tests/net/transport drives it on a virtual clock.
// What it learns of the main server (answers' sizes by kind and by client,
// what an unknown one counts as, the main server's times by kind, the
// probe's delay, its pace) is a unit of its own, ApprentissageFlux.h, whose
// rules (S1-S7, T1-T7) the rules below rely on.
//
// The rules, each beside the promise it keeps:
//
// Memory. What the relay holds for its connections (queues of answers,
// read-ahead, frames admitted and decoding: `Tenir`) is counted against
// one budget. Past it the budget is "spent" until it falls to three
// quarters (just under the budget the link would have no room to read
// answers in).
//  1. Mark: a connection whose queue, answers on their way to it
//     (`Sortant`) and answers it awaits together pass its mark (`SeuilHaut`)
//     is not read, nor are its frames processed, until that falls to half.
//     A client that does not read is not read either; it holds its mark and
//     one answer larger than it was counted at, no more.
//  2. Budget spent: a connection holding a queue (answers on their way to it
//     included) or awaiting answers is not read (its orders would add to
//     them); one that holds none is (a client that reads its answers is
//     served whatever the others hold). Room: a client expected to draw an
//     answer larger than the least an answer counts (by its own answers, 3,
//     not its kind's) is read only while that answer fits under the budget and the cap
//     with all that is held and awaited (one larger than the budget counts
//     as the budget, so it goes once the relay is nearly empty): the one
//     whose answer has no room waits, not the others. Those waiting for room
//     are read again the first to wait first, as many as the room takes.
//  3. Answers of unknown size: an answer's size is learnt by the kind of
//     its order (`OrdrePorte`'s class: an amplifying kind is known after its
//     first answer) or, for an order of no kind, by its client's answers:
//     the latest, or seven eighths of the one before when larger. Unknown,
//     it counts as the largest answer seen (a quarter of the mark at least),
//     and its client has no other such order on its way until it is
//     answered or known read. A client's own orders before its first
//     answer (its arrival's exchanges apart: identification,
//     authentication, login) take a newcomer's slot whatever their kind
//     (parameters may draw any size), one at a time; logged in (`Loguer`)
//     and never answered, it is read while fewer than `PlacesInconnues`
//     such orders are on their way or wait for the link (but for one known
//     large, behind the others there anyway; one read while there was a
//     slot whose order comes once there is none, while a later arrival
//     waits for one, waits for one too; one holding a slot keeps it when
//     the room shrinks, never waiting for another, but gives it over to one
//     waiting for a slot while it is not read for a cause of its own): as
//     many as the budget's room
//     takes at the largest answer seen, one at least and `InconnuesMax` at
//     most, one while the budget is spent (a full link does not count: what is read
//     waits in the relay, newcomers first). A crowd's first orders do not
//     take every turn ahead of clients already served, and the orders sent
//     before an answer expect no more than the budget's room.
//  4. Answers awaited by all count against `PlafondAttendues` (a quarter
//     of the budget): past it, clients that await some or hold some are not
//     read until it falls to three quarters; one that read all it was
//     answered is (within 2's room). An answer whose order is known read
//     (7) counts against its client's mark until forgotten, but neither
//     against the cap nor as awaited here, nor in 2.
//  5. Cut: while the budget is spent, the connections that do not drain are
//     cut, the largest first, until it is down to three quarters. A
//     connection drains when its bytes move (`TProgres`): what its peer
//     acknowledged of its queue, or what came of a frame it sends while it
//     was read, at least `DebitDrainageMin` a second over its window, and
//     nothing moved for `DelaiDrainage` at least. A reader's queue is not
//     cut while a connection holding clearly more (an eighth more) stands
//     still and is not judged yet: the larger go first, and a slow reader
//     between two bursts is reached only once they are gone. Equals do not
//     hold each other back. Room for newcomers: while a client never
//     answered has waited `DelaiDrainage` for a slot (3) and the room gives
//     fewer than `InconnuesMax`, those past their mark that do not drain are
//     cut the same way, until a slot is free: the offenders make room, the
//     newcomers are not made to wait for them.
//  6. Write time-out: past its mark with a queue its peer acknowledged
//     nothing of for `DelaiEcriture`, a connection is cut.
//
// The bound this keeps on what is held (`Tenus`): the budget, plus the
// answers awaited under the cap (4) landing once it is spent, at their known
// sizes (a large one only with room, 2: one answer's excess over the budget
// at most); plus answers of unknown size (3): `InconnuesMax` of newcomers (one
// once spent), and one per client for an order of a kind never answered,
// each counted at the largest answer seen until it comes; plus,
// for each client under its mark that holds or awaits some, one answer
// larger than it was counted at (1); plus what is read and not processed
// yet and the frames admitted whole at their header (one largest frame
// alone whatever the budget holds). Beyond the budget every term is freed
// by the cuts of 5 once its holders stand still.
//
// Service.
//  7. Nothing left behind holds others: an answer awaited stops counting
//     when it comes, when its client goes, `DelaiOubli` after the main
//     server is known to have read its order without answering it, and at
//     the latest `DelaiReponseAttendue` after it went. An order is known
//     read only on evidence, an answer to a later order of the link (the
//     main server answers its link in the order it reads it, answers for a
//     client gone included), never from silence alone.
//  8. Orders at the main server (carried, not yet known read) are bounded
//     in its time: each weighs what an order of its kind took as learnt
//     (from its answer's coming, less the round trip, when it was the
//     oldest there; the latest, or seven eighths of the one before when
//     longer), one of a kind or client never answered counts as the
//     largest (never two together); one small only by its client's own
//     figures where its kind answers large goes as a small one but never
//     beside another such, and nothing but small ones go beside it; beyond
//     the largest of them (one order whatever its size), no more than
//     `DelaiEnVolLien`. The question is asked for each order at its turn
//     (`PeutMonter`) by its kind once decoded; before decoding by its
//     client as foreseen, unless its kinds counted larger than its answers
//     or it was never answered (`ParClasse`: decoded first while the link
//     is busy; as foreseen it would be of unknown weight, which an arrival
//     does not hold, whatever its kind); an arrival's
//     exchange is small. One that does not fit
//     waits in the relay while those that fit go in their turns (9), and the link is full
//     (`LienPlein`) only when not even the smallest fits. So a newcomer's
//     order is behind at most a quarter second of the main server's work
//     and one order, not behind what waits in its buffers. (Its bytes and
//     the answer it is counted to draw are still counted, `EnVolLien`.)
//     The orders of a client gone keep their place and their weight (the
//     main server may work on them all the same) until known read; those
//     kept `DelaiReponseAttendue` let go; a lost or remade link
//     (`LienPerdu`) lets all go. When nothing came back
//     for the probe's delay since the last answer or probe, one more order
//     goes if it is known small: ignored orders do not shut the link, and a
//     main server that answers, however slowly, is not probed. The delay:
//     twice the longest the orders at the main server take as learnt by kind
//     (a kind never answered: the longest any took) or an answer took
//     lately, twice `DelaiEnVolLien` at least, and twice as long per probe
//     unanswered.
//     A newcomer's arrival goes first (its connection's ident asked of the
//     main server, identification, authentication, login): while one of
//     its exchanges is at the main server with no large order before it,
//     or `DelaiEnVolLien` after one was answered, a served client's large
//     order (or one of unknown weight), a known large one of a client never
//     answered, or one small only by its client's own figures does not go
//     up (one of unknown weight of a client never answered does, wherever
//     its turn is), for a second in a row at most, and never for its own
//     client's arrival: its next step, asked once the one before is
//     answered, then finds the answer in making at most, not a new one
//     each time.
//     An answer names its client, not its order: it is taken for the
//     client's oldest, so an order skipped before an answered one stops
//     counting one `DelaiOubli` later than in 7 at most.
//  9. Waits end as soon as their cause does (`PrendreRelectures`): the
//     never answered first, the latest to have arrived first (its
//     arrival's last answer, else its connection: a newcomer is not behind
//     a crowd's first orders, however often those wait anew), then the
//     others in the order they came to wait; then those whose order waits
//     for the link (8), in their turns, as many as fit. The turns: clients
//     never answered whose order came alone, with nothing more of their
//     client behind it read or not, as the transport tells when it asks
//     (the small, then unknown or large alike, each in the order they came
//     to wait: a newcomer's first order is not behind a crowd's later ones
//     nor behind the first orders of a crowd pipelining before its first
//     answer, and which path asked an order, its kind once decoded or its
//     client on the loop, does not change its place); then, in the order
//     they came to wait, the orders of a crowd never answered with more
//     behind them that hold a newcomer's slot or are small (one that takes
//     a slot as it waits is in its place from then, not from when it first
//     came to wait; one of unknown weight or large with no slot takes its
//     turn on the link's clock with the served) and the small of a served
//     client whose order came having sent all it had before (its socket
//     emptied, rounds or not: `FluxNouveau`), until an order of it goes,
//     and not ahead of its share (its last finish not past the clock);
//     then such a served client's of unknown weight, then its large: a
//     crowd's first orders and a served client's order now and then share
//     the rooms for as long as the crowd lasts, neither taking them all,
//     and neither is behind the backlogs of hundreds of served
//     clients, each started on the link's clock before it came; then the
//     others by their start on the link's clock (fair queueing by the main
//     server's time: an order's finish is its start plus its time as
//     foreseen, its start its client's last finish or the clock if that is
//     behind, the clock the latest start carried, back to naught with the
//     link), so no kind of order starves another;
//     a client past its mark last, and given no turn while it is (it would
//     send its orders up ahead of those who read). One asking goes only if
//     it fits once those ahead of it that fit have taken their room: a
//     large one first to wait is passed only within the room it leaves,
//     and then goes as soon as the one in making is answered; a newcomer's
//     of unknown weight or known small, sent alone, that does not fit
//     beside small ones (none large in making, its own bytes within
//     `EnVolLienMin`, its turn not lapsed) is passed only as beside it,
//     else at every answer a smaller one would take the room it waits
//     for. Looked at
//     again at every retirement, every refusal and every look of the watch;
//     one not read for a cause of its own is passed over (its turn, given
//     back, would hold the others for nothing), and one given back its turn
//     holds its place (and its newcomer's slot) `DelaiEnVolLien` only;
//     then it keeps its place, and its slot too while the transport's round
//     holds it (`AttendreRonde`): the transport asks the round before these
//     turns, so such a client asks again at its round, in its place.
//
// Cost.
// 10. The watch (`Surveiller`) walks the connections that hold queued or
//     awaited bytes, or wait, once; the cuts (5) those holding anything,
//     not all of them (`Visitees` counts both); a frame's progress is noted
//     on its reads (`Recus`), and a queue's from what the transport reports
//     acknowledged (or, without the system's counts, written).

#include "net/transport/ApprentissageFlux.h"
#include "net/transport/ProgresSocket.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorv {

class TPolitiqueFlux {
public:
    using TIdent = uint64_t;
    using TInstant = qint64;

    struct TReglages {
        // The relay-wide budget, and one connection's mark (0: no client
        // flow control at all, as for the link's own transport).
        int64_t Budget = int64_t(256) << 20;
        int64_t SeuilHaut = int64_t(4) << 20;
        // An answer awaited counts at least this much.
        int64_t ReponseAttendueMin = 64 * 1024;
        // Draining: bytes per second over a window, and the stillness that
        // goes with it.
        int64_t DebitDrainageMin = 8 * 1024;
        TInstant DelaiDrainage = 250;
        // The window: 0 for five segments at 32 KiB/s (at least a second),
        // or twice the longest pause between moves, at most FenetreMax.
        TInstant Fenetre = 0;
        TInstant FenetreMax = 8000;
        // Past its mark with nothing acknowledged for this long: cut (0: never).
        TInstant DelaiEcriture = 30000;
        // The longest an answer is awaited at all, and how long once its
        // order is known read (or at the head of the line) unanswered.
        TInstant DelaiReponseAttendue = 300000;
        TInstant DelaiOubli = 2000;
        // Orders at the main server: what it reads in this long, at least
        // this many bytes.
        TInstant DelaiEnVolLien = 250;
        int64_t EnVolLienMin = 256 * 1024;
        // Orders of clients never answered (answers of unknown size) on
        // their way at once, for the whole relay.
        size_t InconnuesMax = 4;
    };

    // What a connection holds that the budget counts.
    struct TTenu {
        int64_t File = 0;    // answers queued for it, its socket's unsent bytes included
        int64_t Lu = 0;      // read and not processed yet
        int64_t Admis = 0;   // a large frame under way, admitted whole at its header
        int64_t EnVol = 0;   // its frames decoding in the pool
        // Answers for it on their way to its queue: taken from the link's
        // frame, decoded, on the pool, being re-encoded.
        int64_t Sortant = 0;
        bool TrameEnCours = false; // a frame of it has begun and not ended
        int64_t Total() const { return File + Lu + Admis + EnVol + Sortant; }
    };

    // Why a connection is not read now.
    enum class TAttente : uint8_t { Aucune, Coupee, Marque, PremiereReponse, Budget, Plafond, Nouveau };

    struct TCoupe {
        TIdent Ident;
        std::string Raison;
        // The answers it awaited, for the journal.
        int64_t Attendues = 0;
    };

    TPolitiqueFlux() = default;
    explicit TPolitiqueFlux(const TReglages& AReglages) : FReglages(AReglages) {}

    TReglages& Reglages() { return FReglages; }
    const TReglages& Reglages() const { return FReglages; }

    // ---- Events
    void Ouvrir(TIdent AIdent, TInstant AMaintenant);
    // Gone: what it held and awaited counts no more.
    void Fermer(TIdent AIdent, TInstant AMaintenant);
    void Tenir(TIdent AIdent, const TTenu& ATenu, TInstant AMaintenant);
    // What the relay holds besides its clients (the link's part, say).
    void TenirAilleurs(int64_t AOctets);
    // The relay-wide total as the transport counts it, when it knows better
    // than the sum of what it was told (frames in the pool, say).
    void DefinirTotal(int64_t AOctets);
    // Bytes its peer acknowledged of what it was sent so far (or, without
    // the system's counts, written to it), and its segment size (0: unknown).
    void Acquittes(TIdent AIdent, int64_t ATotal, int AMss, TInstant AMaintenant);
    // Bytes read from it so far.
    void Recus(TIdent AIdent, int64_t ATotal, TInstant AMaintenant);
    // The relay reads it again (false) or stops (true): its stalls count
    // only while it is read.
    void Bloquer(TIdent AIdent, bool ABloquee, TInstant AMaintenant);
    // It waits for its turn in the transport's rounds (true), or was given
    // it: given back its turn on the link meanwhile, it keeps its
    // newcomer's slot until its round comes (9).
    void AttendreRonde(TIdent AIdent, bool AAttend);
    // Its next frame comes having sent all it had before (fq_codel's new
    // flows): its link turn, until an order of it goes, is taken right after
    // those never answered, unless it is ahead of its share (9).
    void FluxNouveau(TIdent AIdent);
    // An order of it carried up the link (AOctets long), which asks for an
    // answer or not; AClasse names its kind (0: none), whose answers are
    // learnt from those seen, and ALien its client at the main server, by
    // which an answer for it is told once its client is gone. AAccueil: an
    // exchange of its arrival (identification, authentication, login),
    // whose answer tells nothing of what its orders draw.
    void OrdrePorte(TIdent AIdent, int64_t AOctets, bool AReponse, TInstant AMaintenant, uint64_t AClasse = 0,
                    int64_t ALien = 0, bool AAccueil = false);
    // An answer for it came down the link (ATaille bytes).
    void ReponseRecue(TIdent AIdent, int64_t ATaille, TInstant AMaintenant);
    // An answer for a client gone, by its ident at the main server: the
    // orders before it were read all the same.
    void ReponseSansClient(int64_t ALien, int64_t ATaille, TInstant AMaintenant);
    // Logged in: its next orders are its own, and before its first answer
    // it waits for a newcomer's slot (3).
    void Loguer(TIdent AIdent);
    // The link made again or lost: what was at the main server is gone.
    void LienPerdu(TInstant AMaintenant);

    // ---- Decisions
    // Whether it may be read and its frames processed now; if not, why, and
    // it is noted as waiting (its wait ends through PrendreRelectures).
    TAttente Lire(TIdent AIdent, TInstant AMaintenant);
    // Orders at the main server past their bound: not even the smallest
    // order fits.
    bool LienPlein(TInstant AMaintenant);
    // Whether its next order (AOctets long, of kind AClasse: 0 when not
    // known yet) may go up now (8); if not, it is noted as waiting for the
    // link, and PrendreRelectures gives it back once it fits.
    // ASuite: more of its client's bytes are behind this order (read or
    // not): never answered, it has sent more than one order before its
    // first answer, and waits behind those that sent only this one (9).
    bool PeutMonter(TIdent AIdent, int64_t AOctets, uint64_t AClasse, TInstant AMaintenant, bool ASuite = false);
    // The same question, nothing noted.
    bool Tiendrait(TIdent AIdent, int64_t AOctets, uint64_t AClasse, TInstant AMaintenant) const;
    // Whether its next order is to be asked by its kind, not as its client
    // is foreseen (the transport decodes it first): its orders' kinds have
    // counted larger than its own answers, or it was never answered (of
    // unknown weight as foreseen, which an arrival does not hold), and the
    // link carries others or an arrival goes on (alone on an idle link any
    // order goes).
    bool ParClasse(TIdent AIdent, TInstant AMaintenant) const;
    // What that order weighs at the main server, as foreseen, and whether
    // its answer's size is unknown (it then counts as the largest).
    int64_t PoidsPrevu(TIdent AIdent, int64_t AOctets, uint64_t AClasse, bool* AInconnue = nullptr) const;
    // Waiting for the link, its turn not given back yet.
    bool AttendLien(TIdent AIdent) const
    {
        const auto it = FAttenteLien.find(AIdent);
        return it != FAttenteLien.end() && !it->second.Rendue;
    }
    // The watch: awaited answers forgotten, write time-outs, the cuts while
    // the budget is spent. Returns the cuts, largest first; the transport
    // cuts them (and tells Fermer).
    std::vector<TCoupe> Surveiller(TInstant AMaintenant);
    // The connections whose wait ended since the last call, in the order to
    // read them.
    std::vector<TIdent> PrendreRelectures(TInstant AMaintenant);
    // Its queue or its frame under way drains (or it holds neither).
    bool SeVide(TIdent AIdent, TInstant AMaintenant) const;
    // Those holding a queue: the transport tells what their peers
    // acknowledged before each Surveiller.
    std::vector<TIdent> FilesSuivies() const;
    // Whether the watch has something to look at (else the transport may
    // stop its timer).
    bool Actif() const
    {
        return !FActives.empty() || !FEnAttente.empty() || FDepasse || !FEnVol.empty() || !FAttenteLien.empty();
    }

    // ---- State, for the transport's journal and the checks
    int64_t Tenus() const { return FTotalConnu >= 0 ? FTotalConnu : FTenus + FAilleurs; }
    bool BudgetDepasse() const { return FDepasse; }
    int64_t Attendues() const { return FAttendues; }
    int64_t Attendues(TIdent AIdent) const;
    int64_t PlafondAttendues() const;
    bool AttenduesPleines() const { return FPleines; }
    int64_t EnVolLien() const { return FOctetsEnVol; }
    int64_t BorneEnVolLien() const;
    // A connection past its mark.
    bool Retenue(TIdent AIdent) const;
    bool Coupee(TIdent AIdent) const;
    TTenu Tenu(TIdent AIdent) const;
    // Why it waits now (Aucune: it does not).
    TAttente Attente(TIdent AIdent) const;
    size_t Connexions() const { return FConnexions.size(); }
    // Connections the last Surveiller walked, Delester's included.
    size_t Visitees() const { return FVisitees; }
    // What an answer of that kind of order is counted at (-1: none seen yet),
    // and what an answer of unknown size is.
    int64_t TailleClasse(uint64_t AClasse) const;
    // The main server's time for an order of that kind, as learnt (-1: not
    // yet).
    TInstant DureeClasse(uint64_t AClasse) const { return FAppris.DureeClasse(AClasse); }
    int64_t PoidsInconnue() const;
    // Orders of never answered clients on their way at once now.
    size_t PlacesInconnues() const;
    // Since when the queue's / frame's bytes last moved, 0 when not watched.
    TInstant ImmobileEmission(TIdent AIdent, TInstant AMaintenant) const;
    TInstant ImmobileReception(TIdent AIdent, TInstant AMaintenant) const;
    // Never answered, one order awaiting its first answer.
    size_t InconnuesEnVol() const { return FInconnues; }

private:
    struct TAttendue {
        int64_t Octets;
        TInstant Depuis;
        uint64_t Sequence;
        TInstant Lu = -1; // known read by the main server, unanswered
        // Its size unknown (its kind never answered, or its client never),
        // and not known read: it holds one of the slots for such answers.
        bool Inconnue = false;
        // Of those, sent by a client never answered (the newcomers' slots).
        bool Nouvelle = false;
        uint64_t Classe = 0;
        bool Accueil = false;
    };
    // What is learnt of its client (its answers' size, its time) is the
    // learning unit's.
    struct TConnexion : TApprentissageFlux::TClient {
        TTenu Tenu;
        std::deque<TAttendue> Reponses;
        int64_t OctetsReponses = 0;
        // Of those, their orders known read unanswered.
        int64_t OctetsLus = 0;
        bool Logue = false;
        // Never answered, its order waiting for the link (a newcomer's slot).
        bool NouveauLien = false;
        // An order of its went whose kind counted larger than its answers.
        bool ParClasse = false;
        bool Retenue = false;
        bool Coupee = false;
        bool Bloquee = false;
        // Waiting for its turn in the transport's rounds.
        bool Ronde = false;
        // Came having sent all it had, no order of it gone up since.
        bool FluxNouveau = false;
        // More of its bytes behind its order as last asked (9).
        bool Suite = false;
        TAttente Attente = TAttente::Aucune;
        TInstant AttenteDepuis = 0;
        TProgres Emission;
        TProgres Reception;
        int64_t Acquittes = 0;
        int64_t RecusTotal = 0;
        int Mss = 0;
        // Its last finish on the link's clock (9).
        TInstant FinLien = 0;
        // The order connections came in, and the last answer to one of its
        // arrival's exchanges (-1: none; 9, the latest newcomer first).
        uint64_t Venue = 0;
        TInstant ArriveeRepondue = -1;
    };
    struct TEnVol {
        TIdent Ident;
        int64_t Octets;
        bool Reponse;
        uint64_t Sequence;
        TInstant Depuis; // when it went
        uint64_t Classe;
        int64_t Lien;
        bool Sonde; // went past the bound
        bool Accueil;
        // The main server's time for it, as learnt of its kind.
        TInstant Duree = 0;
        // Its answer's size not known when it went (its kind or its client
        // never answered): it counts as the largest until it is.
        bool Inconnue = false;
        bool DureeInconnue = false;
        // Small by its client's own figures only.
        bool DuClient = false;
        int64_t Corps = 0;
    };
    // What is at the main server, as the bound (8) weighs it: the orders of
    // known weight, the largest of them, those of unknown weight.
    struct TCharge {
        int64_t Somme = 0;
        int64_t PlusGros = 0;
        TInstant Temps = 0;
        TInstant PlusLong = 0;
        int Inconnues = 0;
        int DuClient = 0;
    };
    // An order's weight: its bytes and its answer's, its time at the main
    // server, and whether either is unknown (it then counts as the largest).
    struct TPoids {
        int64_t Octets;
        TInstant Duree;
        bool Inconnu;
        // Small by its client's own figures only.
        bool DuClient = false;
    };
    TCharge Charge() const;
    // Whether an order of that weight fits beside that load: beyond the
    // largest (one of unknown weight is the largest), the bound.
    bool Tient(const TCharge& ACharge, const TPoids& APoids) const;
    static void Ajouter(TCharge& ACharge, const TPoids& APoids);
    // Known small (0), unknown (1), known large (2): the order in which
    // those waiting for the link go.
    bool Petit(const TPoids& APoids) const;
    int Rang(const TPoids& APoids) const;
    // A waiter's place in the link's turns (9), the least first.
    struct TCleLien {
        int Servi;
        int Rang;
        TInstant Debut;
        TInstant Depuis;
        TIdent Ident;
        bool operator<(const TCleLien& AAutre) const
        {
            return std::tie(Servi, Rang, Debut, Depuis, Ident)
                < std::tie(AAutre.Servi, AAutre.Rang, AAutre.Debut, AAutre.Depuis, AAutre.Ident);
        }
    };
    TCleLien CleLien(TIdent AIdent, const TConnexion& AConnexion, const TPoids& APoids, TInstant ADepuis) const;
    void Reserver(TCharge& ACharge, const TCleLien& ACle, const TPoids& APoids, TInstant AMaintenant) const;
    bool PeutPrendreTour(const TConnexion& AConnexion) const;
    // Those waiting for the link ahead of ACle, as long as AChacun says on.
    void VoirDevant(const TCleLien& ACle, TInstant AMaintenant,
                    const std::function<bool(const TCleLien&, const TPoids&)>& AChacun) const;
    TCharge ChargeDevant(const TCleLien& ACle, TInstant AMaintenant) const;
    // An order's expected time at the main server, for the turns' clock.
    TInstant DureePrevueLien(TIdent AIdent, int64_t AOctets, uint64_t AClasse) const;
    void AvancerTourLien(TIdent AIdent, int64_t AOctets, uint64_t AClasse);
    void RemettreToursLien();
    // A newcomer's arrival under way holds that served client's large order.
    bool ArriveeEnCours(const TCleLien& ACle, const TPoids& APoids, TInstant AMaintenant) const;
    TPoids Prevoir(TIdent AIdent, int64_t AOctets, uint64_t AClasse) const;

    // What its mark weighs: its queue, its answers on their way, those awaited.
    static int64_t Marque(const TConnexion& AConnexion)
    {
        return AConnexion.Tenu.File + AConnexion.Tenu.Sortant + AConnexion.OctetsReponses;
    }
    TConnexion* Trouver(TIdent AIdent);
    const TConnexion* Trouver(TIdent AIdent) const;
    void MettreAJourActive(TIdent AIdent, const TConnexion& AConnexion);
    void EvaluerBudget();
    void EvaluerPlafond();
    TAttente Cause(const TConnexion& AConnexion) const;
    // Its wait (Aucune: none), noted since when it began.
    void NoterAttente(TIdent AIdent, TConnexion& AConnexion, TAttente AAttente, TInstant AMaintenant);
    // Logged in, never answered, and no newcomer's slot free nor held (3).
    bool SansPlace(const TConnexion& AConnexion) const;
    // One that arrived after it waits for a newcomer's slot.
    bool PlusTardAttend(const TConnexion& AConnexion) const;
    // Some connection waits for a newcomer's slot (3).
    bool AttendPlace() const;
    // The answer its next order is expected to draw (0: unknown).
    int64_t Prevue(const TConnexion& AConnexion) const;
    // Whether that answer has room, ADejaPris taken by others already.
    bool Tient(const TConnexion& AConnexion, int64_t ADejaPris) const;
    void AjouterAttendues(TConnexion& AConnexion, int64_t ADelta);
    void RetirerAttendue(TConnexion& AConnexion, size_t AIndex);
    void LibererInconnue(TAttendue& AAttendue);
    void LibererNouvelle(TAttendue& AAttendue);
    void OublierAttendues(TConnexion& AConnexion);
    void RetirerEnVol(size_t ANombre, TInstant AMaintenant, bool AReponse);
    void Apprendre(uint64_t AClasse, int64_t ATaille);
    TInstant DelaiSonde() const;
    bool SondeDue(TInstant AMaintenant) const;
    void MettreAJourTenant(TIdent AIdent, const TConnexion& AConnexion);
    void RelireLien(TInstant AMaintenant, std::vector<TIdent>& ARelire);
    void Repeser(TIdent AIdent, uint64_t AClasse, bool AAccueil, int64_t ATaille);
    void Reevaluer(TIdent AIdent);
    TInstant FenetreDe(const TConnexion& AConnexion, bool AEmission) const;
    bool EmissionLente(const TConnexion& AConnexion, TInstant AMaintenant) const;
    bool ReceptionLente(const TConnexion& AConnexion, TInstant AMaintenant) const;
    bool Immobile(const TConnexion& AConnexion, TInstant AMaintenant) const;
    bool ReceptionSuivie(const TConnexion& AConnexion) const;
    void Delester(TInstant AMaintenant, std::vector<TCoupe>& ACoupes, bool APourNouveaux);
    void Couper(TIdent AIdent, TConnexion& AConnexion, std::string ARaison, std::vector<TCoupe>& ACoupes);
    void MesurerLien(int64_t ARetires, TInstant AMaintenant);

    TReglages FReglages;
    std::unordered_map<TIdent, TConnexion> FConnexions;
    // Those the watch looks at: a queue, answers awaited, held, waiting.
    std::unordered_set<TIdent> FActives;
    // Those holding anything (what the cuts look at).
    std::unordered_set<TIdent> FTenants;
    // What it learns of the main server, and its settings for it.
    TApprentissageFlux FAppris;
    TApprentissageFlux::TReglages ReglagesAppris() const
    {
        return {FReglages.SeuilHaut, FReglages.ReponseAttendueMin, FReglages.DelaiEnVolLien,
                FReglages.DelaiReponseAttendue};
    }
    int64_t FTenus = 0;
    int64_t FAilleurs = 0;
    int64_t FTotalConnu = -1;
    bool FDepasse = false;
    int64_t FAttendues = 0;
    int64_t FAttenduesLues = 0;
    bool FPleines = false;
    size_t FInconnues = 0;
    size_t FInconnuesNouveaux = 0;
    // Orders at the main server, oldest first.
    std::deque<TEnVol> FEnVol;
    int64_t FOctetsEnVol = 0;
    uint64_t FSequence = 0;
    // The last answer that retired orders (or the first order after none),
    // and the last probe.
    TInstant FDernierRetrait = 0;
    TInstant FDerniereSonde = 0;
    // Probes at the main server, unanswered, their clients still here.
    int FSondes = 0;
    // Those waiting, and which of their waits to look at again.
    std::unordered_set<TIdent> FEnAttente;
    bool FRelireTous = false;
    // The link was full at its last look.
    bool FPlein = false;
    // Those whose next order waits for the link (8): its bytes, its kind,
    // since when.
    struct TAttenteLien {
        int64_t Octets;
        uint64_t Classe;
        TInstant Depuis;
        // Its turn given back: it goes when it asks, if it still fits.
        bool Rendue = false;
        TInstant RendueA = 0;
        // Its client never answered: it holds a newcomer's slot (3).
        bool Nouveau = false;
    };
    std::unordered_map<TIdent, TAttenteLien> FAttenteLien;
    // Of those, clients never answered.
    size_t FNouveauxLien = 0;
    void OterAttenteLien(TIdent AIdent);
    void TenirPlaceLien(TAttenteLien& AAttente, TConnexion& AConnexion, bool ATenir);
    bool FRelireLien = false;
    uint64_t FVenues = 0;
    // The link's clock: the latest start served (9).
    TInstant FHorlogeLien = 0;
    // The last answer to an arrival's exchange (-1: none since the link).
    TInstant FAccueilRepondu = -1;
    TIdent FAccueilRepondant = 0;
    // Since when an arrival holds the large orders (-1: none does).
    mutable TInstant FArriveeDepuis = -1;
    bool Serre() const { return FDepasse || FPleines || FPlein; }
    std::vector<TIdent> FRelireUns;
    size_t FVisitees = 0;
};

} // namespace sorv

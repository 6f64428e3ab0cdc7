#pragma once
// A deterministic model of the relay, its clients and its main server on a
// virtual clock, driving TPolitiqueFlux as the transport applies it
// (FoundationDB's simulation testing). No thread, socket or event loop: one
// seeded generator, steps of a few ms. The work is charged where it is done:
// the main server reads an order, then makes its answer by its size; the
// answer comes down the link at its rate, is decoded and coded again for its
// client on the pool's one worker. Each step checks the policy's promises
// against what the model knows, never against the policy's own sums.
//
// Built into the test program and, alone with the policy, into
// simulation_flux (SimulationFluxMain.cpp), which runs the table in seconds.

#include "net/transport/PolitiqueFlux.h"

#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorv::simulation {

using TPolitique = TPolitiqueFlux;
using TInstant = qint64;

constexpr int64_t Kio = 1024;
constexpr int64_t Mio = 1024 * Kio;
constexpr TInstant Jamais = std::numeric_limits<TInstant>::max() / 4;

// The watch's period, as the transport's timer.
constexpr TInstant PeriodeGarde = 62;

// The transport's own figures, applied by the model.
constexpr int64_t SeuilAdmission = 1 * Mio;   // frames admitted whole at their header
constexpr int64_t LectureAvance = 4 * Mio;    // read-ahead of small frames
constexpr int64_t Quantum = 16 * Kio;         // one turn: a frame, and small ones within this
constexpr int64_t TamponMontant = 256 * Kio;  // client's send buffer plus the relay's receive buffer
// The main server's receive buffer, auto-tuned to several MiB (it
// acknowledges at once what it takes).
constexpr int64_t TamponServeur = 6 * Mio;
// A reader's receive window once auto-tuned.
constexpr int64_t TamponAutoRegle = 6 * Mio;

// The relay's codec per MiB of a message, by direction, size and content,
// from bench_codec (Release, taskset -c 4,5; CodecGrandeReception and
// CodecGrandeEmission at 1 and 32 MiB, text and random bytes, ms per MiB
// of the message): deciphering and inflating a frame (reception),
// deflating and enciphering it (emission). The figures of a quiet machine,
// as the relay has its two CPUs to itself in the end-to-end legs; with
// the machine loaded by builds (load 30 on 8 CPUs) the same bench gave
// reception 1.3 -> 10.0 (text) and 2.0 -> 23.9 (random), emission
// 15.8 -> 20.2 and 19.6 -> 39.2. Between 1 and 32 MiB by the size's
// logarithm; under 1 MiB at the 1 MiB figure. Answers are coded on the
// pool, orders on the loop.
struct TCoutCodec {
    double Mio1;  // ms per MiB at 1 MiB
    double Mio32; // at 32 MiB
};
constexpr TCoutCodec ReceptionTexte{1.0, 1.7};
constexpr TCoutCodec ReceptionHasard{1.8, 4.0};
constexpr TCoutCodec EmissionTexte{12.8, 13.1};
constexpr TCoutCodec EmissionHasard{14.0, 15.2};
// Its time in ms for a message of ATaille bytes.
double CoutCodec(bool AEmission, bool AHasard, int64_t ATaille);

// The pool as the relay sizes it on two CPUs: one worker for large jobs
// (from 256 KiB: a frame off the link deciphered and inflated, an answer
// deflated and enciphered for its client), and a lane of its own for small
// ones, which never wait behind a large one. The clients' large jobs wait
// their turn between the connections they are for, by deficit round robin
// in bytes (1 MiB a turn), as PoolCodec does; the link's go to the worker
// when it holds no large job, else to the link's own lane, never behind a
// client's (the two then share the pool's CPU: each at half speed). Each
// connection's frames are handed on in their order, so a
// small answer on the link behind a large one waits for its decoding.
constexpr int64_t TailleGrosTravail = 256 * Kio;
constexpr int64_t QuantumGros = 1 * Mio;

// The loop's own work on a large answer, per MiB (a rough measure on this
// machine, memcpy into warm and fresh buffers, taskset -c 4,5, loaded):
// reading it off the link and writing it to its client, a copy each
// (0.3-0.55 ms per MiB warm), and freeing its buffers (munmap of a
// 32 MiB buffer: 8-40 ms, 0.25-1.2 ms per MiB). The loop hands the pool's
// work on only once it has done what came before.
constexpr double CopieBoucle = 0.5;   // ms per MiB copied
constexpr double LiberationBoucle = 0.5; // ms per MiB freed

// The promises.
constexpr TInstant ServiceMax = 1000;

enum class TGenre : uint8_t {
    Habitue,       // logs in, then an order every ~2 s, reads at once
    Nouveau,       // 2-3 small exchanges (identification, login), then one order
    NonLecteur,    // small orders drawing large answers, reads nothing
    LecteurLent,   // reads at a steady 16-64 KiB/s
    Amplificateur, // 1 KiB orders drawing 1-32 MiB answers, reads at once
    Televerseur,   // sends a frame of several MiB at a steady rate
    Fuyard,        // sends an order never answered, and leaves
    Partiel,       // part of a frame, then nothing
    Inactif,       // connected, silent
};

const char* NomGenre(TGenre AGenre);
// Those the service promise is for.
inline bool Servi(TGenre g) { return g == TGenre::Habitue || g == TGenre::Nouveau; }
// Those that move at least 16 KiB/s whenever they have something to move.
inline bool Mobile(TGenre g)
{
    return g == TGenre::Habitue || g == TGenre::Nouveau || g == TGenre::LecteurLent || g == TGenre::Amplificateur
        || g == TGenre::Televerseur;
}

struct TGroupe {
    TGenre Genre;
    int Nombre = 1;
    TInstant Debut = 0;
    TInstant Ecart = 0;          // between two arrivals
    int64_t Debit = 0;           // reader's (LecteurLent) or sender's (Televerseur, Fuyard) rate; 0: at once
    int64_t ReponseMin = 1 * Kio;
    int64_t ReponseMax = 16 * Kio;
    int64_t TamponReception = 256 * Kio;
    int64_t Trame = 0;           // the large frame (Televerseur, Fuyard, Partiel)
    TInstant Periode = 2000;     // between orders
    bool SortTot = false;        // Fuyard: leaves once its bytes are sent, read or not
    bool Ignore = false;         // the main server never answers its orders
    bool ClassesPropres = false; // its orders are of kinds no one else sends
    bool ClasseHabitues = false; // its orders are of the regulars' kind
    bool Hasard = false;         // its answers are random bytes (else text)
    int64_t Ordre = 1 * Kio;     // its orders' size (NonLecteur, LecteurLent)
    int Etapes = 0;              // a newcomer's exchanges, arrival's included; 0: 3 or 4
};

struct TScenario {
    std::string Nom;
    uint64_t Graine = 1;
    TInstant Duree = 30000;
    TInstant Pas = 10; // the clock's step
    TPolitique::TReglages Reglages;
    int64_t DebitServeur = 64 * Mio;      // bytes of orders the main server reads a second
    double TempsOrdre = 1;                // ms it takes per order once read
    // Bytes of answers it makes a second, one at a time, reading nothing
    // while it makes one (as the test main server with
    // SORV_PAIR_REPONSES_UNE_A_UNE); what comes meanwhile waits in its
    // receive buffer.
    int64_t DebitFabrication = 512 * Mio;
    int64_t DebitDescente = 1024 * Mio;   // the link's downstream
    double PartIgnoree = 0;               // share of the other clients' orders it never answers
    std::vector<TInstant> Redemarrages;
    TInstant DureePanne = 500;
    int Mss = 1448;
    std::vector<TGroupe> Groupes;
};

// For the test's names and failure messages.
void PrintTo(const TScenario& AScenario, std::ostream* AFlux);

// M memory, S service, L the link's bound, X cuts, V visits (cost),
// F forgetting, W waits (none left unread without a cause).
enum class TPromesse : uint8_t { Memoire, Service, Lien, Coupe, Cout, Oubli, Attente };
constexpr size_t NombrePromesses = 7;
constexpr char LettresPromesses[] = "MSLXVFW";

struct TResultat {
    std::string Nom;
    uint64_t Graine = 0;
    int64_t Budget = 0;
    int64_t ExcesMax = 0;            // held over the budget
    int64_t Pic = 0;                 // the most held
    int64_t MargeMin = std::numeric_limits<int64_t>::max(); // least room left under the stated bound
    TInstant ServiceMaxRelais = 0;   // worst good exchange, the main server's own work on it taken out
    TInstant ServiceMaxTotal = 0;    // the same, all of it
    TInstant DevantMax = 0;          // worst main server's work ahead of a good order, beyond one order
    TInstant RetardCoupe = 0;        // worst stillness past its window over the budget, uncut
    TInstant OubliMax = 0;           // longest awaited answers kept counting past DelaiOubli once let go
    TInstant SansCauseMax = 0;       // longest a connection was left unread with no cause standing
    int Echanges = 0;
    int CoupesMobiles = 0;
    int Coupes = 0;
    size_t VisiteesMax = 0;
    size_t ActivesAuMax = 0;         // connections holding something when the most were visited
    size_t Connexions = 0;
    // Newcomers come, and of them those a step of which took more than
    // 10 s in all or never ended (as the end-to-end legs count them).
    int Nouveaux = 0;
    int NouveauxLents = 0;
    int Echecs = 0;
    std::array<int, NombrePromesses> Rompues{};
    // The first breaches of each promise, told.
    std::vector<std::string> Messages;
};

// The scenario table, and the seeded mixes.
std::vector<TScenario> Scenarios();
TScenario Melange(uint64_t AGraine);

// A failure kept open: a row, or a mix by its seed, the promise it breaks,
// the figure it reaches today and how many breaches it counts. A run of it
// past its figure (the worst time for S and L, with a tenth and 20 ms to
// spare; the breaches for the others, exact), past its breaches, breaking
// a promise not marked, or a seed not marked breaking any, fails.
// SORV_SIMULATION_SANS_MARQUES=1 takes every mark away.
struct TMarque {
    const char* Scenario; // a row's name, or "mix"
    uint64_t Graine;      // a mix's seed; 0 for a row
    char Promesse;        // its letter in LettresPromesses
    int64_t Chiffre;      // worst ms (S, L), else the breaches
    int Breches;          // breaches of that promise in the run
    const char* Faute;
};
const std::vector<TMarque>& Marques();
// The figure a promise is marked by in a run: its worst time (S, L) or
// its breaches; and the most a mark of that figure lets through.
int64_t Chiffre(const TResultat& r, char APromesse);
int64_t Tolere(char APromesse, int64_t AChiffre);
// The promises a run breaks (their letters).
std::string Rompues(const TResultat& r);
// Those of its breaches no mark covers, or past their mark's figure (their
// letters; AMotifs, if given, says why each).
std::string NonConnues(const TResultat& r, const std::vector<TMarque>& AMarques, std::string* AMotifs = nullptr);
inline std::string NonConnues(const TResultat& r, std::string* AMotifs = nullptr)
{
    return NonConnues(r, Marques(), AMotifs);
}
// The marks of a run that it no longer reaches (its figure a quarter
// lower, or the promise kept): what to lower or remove.
std::string Superflues(const TResultat& r, const std::vector<TMarque>& AMarques);
// A run's breaches as marks of today's figures, one C++ line each.
std::string Relever(const TResultat& r);
// A mark as the table prints it.
std::string DecrireMarque(const TMarque& m);
// One row of the table, and its header and legend.
std::string Ligne(const TResultat& r, const std::string& ANom);
std::string EnTete();
std::string Legende();

class TSimulation {
public:
    explicit TSimulation(const TScenario& AScenario);
    TResultat Executer();

private:
    struct TTrame {
        int64_t Taille;
        int64_t Envoye = 0;
        int64_t Lu = 0;
        int64_t Reponse;
        bool Ignoree;
        int Echange;
        uint64_t Classe = 0;
    };
    struct TGarde {
        int64_t Taille;
        int64_t Reponse;
        bool Ignoree;
        int Echange;
        TInstant Pret; // decoded and coded for the link by the loop
        uint64_t Classe;
    };
    struct TFin {
        int64_t Fin;
        int Echange;
    };
    // An answer coded for its client on the pool.
    struct TCodage {
        int64_t Taille;
        int Echange;
        uint64_t Numero;
        bool Fait = false;
    };
    struct TClient {
        TPolitique::TIdent Id = 0;
        TGenre Genre = TGenre::Inactif;
        TInstant Arrivee = 0;
        TInstant Depart = Jamais;
        bool Ouvert = false;
        bool Ferme = false;
        bool Passif = false;
        bool Logue = false;
        // Behaviour.
        int64_t DebitLecture = -1; // -1: at once
        int64_t DebitEnvoi = -1;
        int64_t ReponseMin = 0;
        int64_t ReponseMax = 0;
        int64_t PlusGrandeReponse = 0;
        int64_t TamponReception = 256 * Kio;
        TInstant Periode = 2000;
        int64_t Trame = 0;
        bool SortTot = false;
        bool Ignore = false;
        bool ClassesPropres = false;
        bool ClasseHabitues = false;
        bool Hasard = false;
        int64_t Ordre = 1 * Kio;
        TInstant ProchainEnvoi = 0;
        bool EnAttenteReponse = false;
        int Etapes = 0;
        int EchangeCourant = -1;
        int EchangesFaits = 0;
        TInstant PireEtape = 0; // a newcomer's slowest step, all of it
        double ResteLecture = 0;
        double ResteEnvoi = 0;
        // Its bytes on their way up: frames sent in part or whole.
        std::deque<TTrame> Trames;
        int64_t Envoyes = 0;
        int64_t LusRelais = 0;
        // The relay's side.
        std::deque<TGarde> Gardes;
        int64_t OctetsGardes = 0;
        int64_t PartielLu = 0;
        int64_t Admis = 0;
        bool AttendAdmission = false;
        int64_t File = 0;
        int64_t Sortant = 0; // its answers on the pool
        int64_t Acquittes = 0;
        TInstant DernierAcquitte = -1000;
        bool Attente = false;
        bool Bloquee = false;
        bool DansTour = false;
        // Given a turn with more to send since it last had nothing left: it
        // comes back to the round behind the new ones (the transport's).
        bool RondeServie = false;
        bool Dit = false;
        TPolitique::TTenu DitTenu;
        int64_t DitTotal = 0;
        int64_t DitLuAdmis = 0;
        TInstant DernierPorte = -1;
        // Its orders carried: not answered yet; their answers the reference
        // lets it await, with the watch's grace and without; its orders in
        // carrying order.
        int NonRepondus = 0;
        int Attendus = 0;
        int AttendusStricts = 0;
        TInstant RetardDepuis = -1;
        TInstant TropDepuis = -1;  // none of its orders awaited, yet the policy counts some
        int64_t PlusGrandeRecue = 0;
        // The size of its last answer come (what the rules count its next at),
        // and whether one came.
        int64_t DerniereRecue = 0;
        bool Repondu = false;
        // Its answers on their way (at the main server, down the link): bytes,
        // how many, and the most one of known size exceeds what it was
        // counted at.
        int64_t EnChemin = 0;
        int EnCheminNombre = 0;
        int64_t PlusGrandEnChemin = 0;
        // Of the answers landed (on the pool, in its queue) since it last held
        // none, the most one exceeded what it was counted at.
        int64_t EcartFile = 0;
        // What its answers of known kind exceed their count by, summed: on
        // their way, and landed since it last held none.
        int64_t EcartsEnChemin = 0;
        int64_t EcartsFile = 0;
        // Since when the relay reads it (its frame's sender is judged from then).
        TInstant SuiviDepuis = 0;
        std::deque<uint64_t> MesOrdres;
        bool PeutAttendre = false;
        bool SignaleOubli = false;
        bool SignaleMarque = false;
        // Its orders as the rules weigh them: unanswered and not known read
        // (what it awaits in 2 and 4), their bytes; unanswered and not
        // forgotten (its mark); of the first, those whose answer's size
        // was unknown when carried, and those holding a newcomer's slot.
        int Ouverts = 0;
        int64_t OctetsOuverts = 0;
        int Comptes = 0;
        int64_t OctetsComptes = 0;
        int Inconnus = 0;
        int Nouvelles = 0;
        // Answered for an order of its own (not its arrival's): what the
        // rules call answered.
        bool ReponduPropre = false;
        // Left unread since, with no cause standing as the model sees it.
        TInstant SansCauseDepuis = -1;
        bool SignaleAttente = false;
        // Its queue's reader as the model sees it: since when nothing was
        // acknowledged, and its longest pause between two moves while the
        // queue waited (its window is twice that).
        TInstant ImmobileDepuis = -1;
        TInstant PauseMax = 0;
        bool SignaleRetard = false;
        // The client's receive buffer and what its program read.
        int64_t DansTampon = 0;
        int64_t Fenetre = 0;
        int64_t LuApp = 0;
        int64_t TotalReponses = 0;
        std::deque<TFin> Fins;
        // Its answers on the pool, handed on in their order.
        std::deque<TCodage> Codages;
    };
    struct TEchange {
        int Client;
        TInstant Envoi;
        TInstant Pret = -1;
        TInstant Porte = -1;
        TInstant Emise = -1;
        double Travail = 0; // the main server's own work on it (ms)
        double UnOrdre = 0; // the largest order's work ahead of it: there when it was sent, read or carried, or carried since it was sent
        TInstant PanneAuEnvoi = 0;
        bool Perdu = false;
        bool Signale = false;
    };
    struct TOrdreLien {
        int Client;
        int64_t Taille;
        int64_t Reste;
        int64_t Reponse;
        bool Ignoree;
        int Echange;
        uint64_t Sequence;
        int64_t Compte;    // the least the rules count its answer at
        bool Inconnue;     // its client, or its kind of order, never answered yet
        uint64_t Classe;
    };
    struct TDescente {
        TOrdreLien Ordre;
        double Reste; // bytes of its answer still on the link
    };
    // A frame off the link on the pool, handed on in the link's order.
    struct TDecodage {
        TOrdreLien Ordre;
        uint64_t Numero;
        bool Fait = false;
    };
    // A job of the pool: for the link (Flux 0) or a client (its index + 1).
    struct TJob {
        int Flux;
        int64_t Octets;
        double Cout;
        double Depot;
        uint64_t Numero;
    };
    struct TTour {
        int Flux;
        std::deque<TJob> Jobs;
        int64_t Du = 0;
    };
    // The reference's record of each order carried, by its sequence. The
    // main server answers in the order it reads, and an answer names only
    // its client: it tells that the client's earliest order still counted
    // was answered and that every order before that one was read.
    struct TSuivi {
        int Client;
        int64_t Poids; // the most it may weigh at the main server: its bytes and the answer it may draw
        TInstant Porte;
        int64_t Taille = 0;
        uint64_t Classe = 0;
        bool Accueil = false;
        bool Inconnue = false; // its kind never answered when it was carried
        bool Nouvelle = false; // its client never answered, and not an exchange of its arrival
        bool Repondu = false;
        bool Lache = false;       // known read unanswered, or let go: forgotten DelaiOubli later
        bool Oublie = false;
        bool OublieStrict = false;
    };
    struct TSursis {
        TInstant Echeance;
        uint64_t Sequence;
    };

    void Echec(TPromesse APromesse, const std::string& AQuoi);
    std::string Etat(const TClient& c) const;
    std::string Decrire() const;
    int64_t Tirer(int64_t AMin, int64_t AMax);
    void Creer();
    void Arrivees();
    void Agir(TClient& c);
    static uint64_t ClasseOrdre(const TClient& c);
    void Envoyer(TClient& c, int64_t ATaille, int64_t AReponse, bool AIgnoree, uint64_t AClasse);
    void Monter(TClient& c);
    void Servir(TClient& c);
    void EntrerTour(TClient& c);
    bool ResteALire(const TClient& c) const;
    void LireOctets(TClient& c);
    bool Admissible(int64_t ATaille) const;
    void Bloquer(TClient& c, bool ABloquee);
    void Dire(TClient& c);
    void Total();
    void SuivreBudget();
    void Tourner();
    void Porter(TClient& c, const TGarde& g);
    void Serveur();
    void Descendre();
    void Arriver(const TOrdreLien& o);
    void Coder();
    void Confier(const TJob& AJob, double AInstant);
    void Commencer(const TJob& AJob, double AInstant);
    void ProchainGros(double AInstant);
    void Achever(const TJob& AJob);
    void Remettre();
    void Recevoir(const TOrdreLien& o);
    void Panne();
    void Livrer(TClient& c);
    void Terminer(TClient& c, int AEchange);
    void Fermer(TClient& c, const char* APourquoi);
    bool Garder();
    void Relire();
    void Avancer();
    void Lacher(uint64_t ASequence);
    void Repondre(uint64_t ASequence);
    void Verifier();
    void VerifierOubli(TClient& c);
    void VerifierCoupes();
    void VerifierAttentes();
    void VerifierSansCause();
    void SortirOuvert(const TSuivi& f);
    void SortirCompte(const TSuivi& f);
    size_t CompterActives() const;
    void TenirLien();
    double TravailOrdre(const TOrdreLien& o) const;
    double PlusGrosDevant() const;
    double PlusGrosPorteDepuis(TInstant ADepuis) const;
    TInstant FenetreModele(const TClient& c) const;
    bool Immobile(const TClient& c, TInstant ADepuis, TInstant& AEcheance) const;

    TScenario S;
    TPolitique P;
    std::mt19937_64 Alea;
    TInstant Maintenant = 0;
    std::vector<TClient> Clients;
    std::vector<int> AOuvrir; // by arrival
    size_t ProchaineArrivee = 0;
    std::vector<int> Vivants;
    std::vector<int> Passifs;
    std::vector<int> EnAdmission;
    bool VivantsAReduire = false;
    std::vector<TEchange> Echanges;
    std::deque<int> Nouveaux;
    std::deque<int> Anciens;
    int64_t ModeleTenus = 0;
    int64_t ModeleLuAdmis = 0;
    int AdmisesRelais = 0;
    // The loop's own work: orders decoded and coded for the link, in turn.
    double BoucleLibre = 0;
    // The link and the main server.
    std::deque<TOrdreLien> FileLien;
    int64_t OctetsFileLien = 0;
    int64_t DitAilleurs = 0;
    std::deque<TOrdreLien> TamponLien;
    int64_t OctetsTamponLien = 0;
    bool EnTraitement = false;
    // The orders carried, each with its work, those a later one outweighs
    // dropped: the largest carried since any instant is the first kept from it.
    std::vector<std::pair<TInstant, double>> Portes;
    TOrdreLien Courant{};
    double FinTraitement = 0;
    double Curseur = 0;
    std::deque<TDescente> Descentes;
    double CurseurDescente = 0;
    // The pool: its lane of small jobs, its worker's large job and the
    // turns of those waiting; the link's frames on it, in order.
    std::deque<TJob> Voie;
    double CurseurVoie = 0;
    // The link's large frames while the worker holds a client's.
    std::deque<TJob> VoieLien;
    double CurseurVoieLien = 0;
    bool GrosEnCours = false;
    TJob Gros{};
    double FinGros = 0;
    std::deque<TTour> Tours;
    std::deque<TDecodage> Decodages;
    int64_t OctetsDecodages = 0;
    uint64_t NumeroJob = 0;
    double Instant = 0; // the pool's time within a step
    bool LienBas = false;
    TInstant FinPanne = 0;
    size_t ProchainRedemarrage = 0;
    TInstant TempsPanne = 0; // the main server down, cumulated
    uint64_t Sequence = 0;
    // The last answer's size by kind of order, and the largest of all.
    std::unordered_map<uint64_t, int64_t> Classes;
    int64_t PlusGrandeVue = 0;
    std::vector<TSuivi> Suivis;        // by sequence, from 1
    std::deque<uint64_t> Ligne;        // orders at the main server as the reference counts them
    std::deque<TSursis> Sursis;        // awaited answers let go, forgotten at DelaiOubli and the watch's grace
    std::deque<TSursis> SursisStricts; // the same at DelaiOubli itself, for the report
    int64_t SommeLigne = 0;
    // Orders awaited and not known read, relay-wide (clients gone apart):
    // how many, their bytes, and those holding a newcomer's slot.
    int OuvertsTous = 0;
    int64_t OctetsOuvertsTous = 0;
    int NouvellesTous = 0;
    // When a client never answered was last let go from its wait.
    TInstant NouveauRelu = -1;
    // The budget spent as the model counts it (past it, until three quarters).
    bool Depasse = false;
    TInstant DepasseDepuis = -1;
    bool MemoireSignalee = false;
    bool EnVolSignale = false;
    bool VisitesSignalees = false;
    TInstant ProchaineGarde = PeriodeGarde;
    TInstant ProchainControle = 1000;
    TResultat R;
};

} // namespace sorv::simulation

#pragma once
// A deterministic model of the relay, its clients and its main server on a
// virtual clock, driving TPolitiqueFlux as the transport would apply it
// (FoundationDB's simulation testing). No thread, socket or event loop: one
// seeded generator, steps of a few ms. Each step checks the policy's
// promises against what the model knows, never against the policy's own
// sums.

#include "net/transport/PolitiqueFlux.h"

#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <limits>
#include <random>
#include <string>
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
constexpr int64_t TamponServeur = 4 * Mio;    // the main server's receive buffer (acknowledges at once)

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
};

struct TScenario {
    std::string Nom;
    uint64_t Graine = 1;
    TInstant Duree = 30000;
    TInstant Pas = 10; // the clock's step
    TPolitique::TReglages Reglages;
    int64_t DebitServeur = 64 * Mio;  // bytes the main server reads a second
    double TempsOrdre = 1;            // ms it takes per order once read
    double PartIgnoree = 0;           // share of the other clients' orders it never answers
    std::vector<TInstant> Redemarrages;
    TInstant DureePanne = 500;
    int Mss = 1448;
    std::vector<TGroupe> Groupes;
};

// For the test's names and failure messages.
void PrintTo(const TScenario& AScenario, std::ostream* AFlux);

enum class TPromesse : uint8_t { Memoire, Service, Oubli, Coupe, Cout, Compte };
constexpr size_t NombrePromesses = 6;

struct TResultat {
    std::string Nom;
    uint64_t Graine = 0;
    int64_t Budget = 0;
    int64_t ExcesMax = 0;            // Tenus() over the budget
    int64_t MargeMin = std::numeric_limits<int64_t>::max(); // least room left under the stated bound
    TInstant ServiceMaxRelais = 0;   // worst good exchange, the main server's own time taken out
    TInstant ServiceMaxTotal = 0;    // the same, all of it
    TInstant DevantMax = 0;          // worst reading time already at the main server ahead of a good order
    TInstant OubliMax = 0;           // longest awaited answers kept counting past DelaiOubli once let go
    int Echanges = 0;
    int CoupesMobiles = 0;
    int Coupes = 0;
    size_t VisiteesMax = 0;
    size_t ActivesAuMax = 0;         // active connections when the most were visited
    size_t ActivesMax = 0;
    size_t Connexions = 0;
    int Echecs = 0;
    std::array<int, NombrePromesses> Rompues{};
};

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
    };
    struct TGarde {
        int64_t Taille;
        int64_t Reponse;
        bool Ignoree;
        int Echange;
    };
    struct TFin {
        int64_t Fin;
        int Echange;
    };
    struct TClient {
        TPolitique::TIdent Id = 0;
        TGenre Genre = TGenre::Inactif;
        TInstant Arrivee = 0;
        TInstant Depart = Jamais;
        bool Ouvert = false;
        bool Ferme = false;
        bool Passif = false;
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
        TInstant ProchainEnvoi = 0;
        bool EnAttenteReponse = false;
        int Etapes = 0;
        int EchangeCourant = -1;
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
        int64_t Acquittes = 0;
        TInstant DernierAcquitte = -1000;
        bool Attente = false;
        bool Bloquee = false;
        bool DansTour = false;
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
        std::deque<uint64_t> MesOrdres;
        bool PeutAttendre = false;
        bool SignaleOubli = false;
        // The client's receive buffer and what its program read.
        int64_t DansTampon = 0;
        int64_t Fenetre = 0;
        int64_t LuApp = 0;
        int64_t TotalReponses = 0;
        std::deque<TFin> Fins;
    };
    struct TEchange {
        int Client;
        TInstant Envoi;
        TInstant Pret = -1;
        TInstant Porte = -1;
        TInstant Emise = -1;
        int64_t OccupeAuEnvoi = 0;
        int64_t OccupeAuPorte = 0;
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
    };
    // The reference's record of each order carried, by its sequence. The
    // main server answers in the order it reads, and an answer names only
    // its client: it tells that the client's earliest order still counted
    // was answered and that every order before that one was read.
    struct TSuivi {
        int Client;
        int64_t Poids; // the most it may weigh at the main server: its bytes and the answer it may draw
        TInstant Porte;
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
    void Envoyer(TClient& c, int64_t ATaille, int64_t AReponse, bool AIgnoree);
    void Monter(TClient& c);
    void Servir(TClient& c);
    void LireOctets(TClient& c);
    bool Admissible(int64_t ATaille) const;
    void Bloquer(TClient& c, bool ABloquee);
    void Dire(TClient& c);
    void Tourner();
    void Porter(TClient& c, const TGarde& g);
    void Serveur();
    void Emettre(const TOrdreLien& o);
    void Panne();
    void Descendre(TClient& c);
    void Terminer(TClient& c, int AEchange);
    void Fermer(TClient& c, const char* APourquoi);
    bool Garder();
    void Relire();
    void Avancer();
    void Lacher(uint64_t ASequence);
    void Repondre(uint64_t ASequence);
    void Verifier();
    void VerifierAttentes();
    size_t CompterActives() const;
    void TenirLien();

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
    // The link and the main server.
    std::deque<TOrdreLien> FileLien;
    int64_t OctetsFileLien = 0;
    int64_t DitAilleurs = 0;
    std::deque<TOrdreLien> TamponLien;
    int64_t OctetsTamponLien = 0;
    bool EnTraitement = false;
    TOrdreLien Courant{};
    double FinTraitement = 0;
    double Curseur = 0;
    bool LienBas = false;
    TInstant FinPanne = 0;
    size_t ProchainRedemarrage = 0;
    int64_t Occupe = 0; // ms the main server was busy, cumulated
    uint64_t Sequence = 0;
    std::vector<TSuivi> Suivis;        // by sequence, from 1
    std::deque<uint64_t> Ligne;        // orders at the main server as the reference counts them
    std::deque<TSursis> Sursis;        // awaited answers let go, forgotten at DelaiOubli and the watch's grace
    std::deque<TSursis> SursisStricts; // the same at DelaiOubli itself, for the report
    int64_t SommeLigne = 0;
    TInstant DerniereReponse = -Jamais;
    bool CompteSignale = false;
    bool MemoireSignalee = false;
    bool EnVolSignale = false;
    bool VisitesSignalees = false;
    TInstant ProchaineGarde = PeriodeGarde;
    TInstant ProchainControle = 1000;
    TResultat R;
};

} // namespace sorv::simulation

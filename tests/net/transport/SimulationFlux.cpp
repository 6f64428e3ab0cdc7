// The model of SimulationFlux.h: the relay's transport as it drives the flow
// policy, its clients, the link and the main server, and the checks of the
// policy's promises against what the model knows.
#include "tests/net/transport/SimulationFlux.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

namespace sorv::simulation {

void PrintTo(const TScenario& AScenario, std::ostream* AFlux)
{
    *AFlux << AScenario.Nom << " (seed " << AScenario.Graine << ")";
}

const char* NomGenre(TGenre AGenre)
{
    switch (AGenre) {
    case TGenre::Habitue: return "regular";
    case TGenre::Nouveau: return "newcomer";
    case TGenre::NonLecteur: return "non-reader";
    case TGenre::LecteurLent: return "slow reader";
    case TGenre::Amplificateur: return "amplifier";
    case TGenre::Televerseur: return "uploader";
    case TGenre::Fuyard: return "leaver";
    case TGenre::Partiel: return "partial frame";
    case TGenre::Inactif: return "idle";
    }
    return "?";
}

double CoutCodec(bool AEmission, bool AHasard, int64_t ATaille)
{
    const TCoutCodec& c = AEmission ? (AHasard ? EmissionHasard : EmissionTexte)
                                    : (AHasard ? ReceptionHasard : ReceptionTexte);
    const double mio = double(ATaille) / double(Mio);
    const double part = std::clamp(std::log2(std::max(mio, 1.0)) / 5.0, 0.0, 1.0);
    return mio * (c.Mio1 + (c.Mio32 - c.Mio1) * part);
}

// An order carried, with its kind, its client's ident at the main
// server, and whether it is an exchange of its arrival (identification,
// authentication, login), where the policy takes them.
template <class TP>
static void DireOrdre(TP& APolitique, TPolitique::TIdent AIdent, int64_t AOctets, TInstant AMaintenant,
                      uint64_t AClasse, int64_t ALien, bool AAccueil)
{
    if constexpr (requires { APolitique.OrdrePorte(AIdent, AOctets, true, AMaintenant, AClasse, ALien, AAccueil); })
        APolitique.OrdrePorte(AIdent, AOctets, true, AMaintenant, AClasse, ALien, AAccueil);
    else if constexpr (requires { APolitique.OrdrePorte(AIdent, AOctets, true, AMaintenant, AClasse, ALien); })
        APolitique.OrdrePorte(AIdent, AOctets, true, AMaintenant, AClasse, ALien);
    else
        APolitique.OrdrePorte(AIdent, AOctets, true, AMaintenant);
}

// Logged in, as the relay tells once the main server grants a login.
template <class TP>
static void DireLogue(TP& APolitique, TPolitique::TIdent AIdent)
{
    if constexpr (requires { APolitique.Loguer(AIdent); })
        APolitique.Loguer(AIdent);
}

// The kinds of a good client's arrival: identification, authentication,
// login (then its orders, kind 4).
static bool Accueil(TGenre AGenre, uint64_t AClasse)
{
    return Servi(AGenre) && AClasse % 1000 >= 1 && AClasse % 1000 <= 3;
}

template <class TP>
static void DireReponseSansClient(TP& APolitique, TPolitique::TIdent AIdent, int64_t ALien, int64_t ATaille,
                                  TInstant AMaintenant)
{
    if constexpr (requires { APolitique.ReponseSansClient(ALien, ATaille, AMaintenant); })
        APolitique.ReponseSansClient(ALien, ATaille, AMaintenant);
    else
        APolitique.ReponseRecue(AIdent, ATaille, AMaintenant);
}

TSimulation::TSimulation(const TScenario& AScenario) : S(AScenario), P(AScenario.Reglages), Alea(AScenario.Graine)
{
    R.Nom = S.Nom;
    R.Graine = S.Graine;
    R.Budget = S.Reglages.Budget;
}

std::string TSimulation::Decrire() const
{
    std::ostringstream m;
    m << "run: " << S.Duree << " ms by " << S.Pas << ", budget " << S.Reglages.Budget / Mio << " MiB, mark "
      << S.Reglages.SeuilHaut / Mio << " MiB, main server reads " << S.DebitServeur / Kio << " KiB/s, "
      << S.TempsOrdre << " ms an order, makes " << S.DebitFabrication / Kio << " KiB/s of answers, link down "
      << S.DebitDescente / Kio << " KiB/s, ignores " << S.PartIgnoree << ", segments " << S.Mss;
    if (!S.Redemarrages.empty()) {
        m << ", restarts (" << S.DureePanne << " ms) at";
        for (TInstant t : S.Redemarrages)
            m << " " << t;
    }
    for (const TGroupe& g : S.Groupes)
        m << "; " << g.Nombre << " " << NomGenre(g.Genre) << " from " << g.Debut << " every " << g.Ecart;
    return m.str();
}

static const char* NomAttente(TPolitique::TAttente AAttente)
{
    static const char* const noms[] = {"none", "cut", "mark", "first answer", "budget", "cap", "newcomer"};
    return size_t(AAttente) < std::size(noms) ? noms[size_t(AAttente)] : "?";
}

std::string TSimulation::Etat(const TClient& c) const
{
    std::ostringstream m;
    const TPolitique::TTenu t = P.Tenu(c.Id);
    m << "; policy: waits (" << NomAttente(P.Attente(c.Id)) << ")" << ", its queue " << t.File << ", read " << t.Lu
      << ", awaited " << P.Attendues(c.Id) << ", all awaited " << P.Attendues() << " of " << P.PlafondAttendues()
      << (P.AttenduesPleines() ? " (full)" : "") << ", held " << P.Tenus() << " of " << S.Reglages.Budget
      << (P.BudgetDepasse() ? " (spent)" : "") << ", at the main server " << P.EnVolLien() << " of "
      << P.BorneEnVolLien() << ", unknown " << P.InconnuesEnVol() << "; model: held " << ModeleTenus
      << ", main server " << (LienBas ? "down" : (EnTraitement || !TamponLien.empty()) ? "busy" : "idle")
      << ", orders kept " << Nouveaux.size() + Anciens.size() << " clients";
    return m.str();
}

void TSimulation::Echec(TPromesse APromesse, const std::string& AQuoi)
{
    // The first two of each promise tell the story; the rest would drown it.
    ++R.Echecs;
    if (++R.Rompues[size_t(APromesse)] <= 2) {
        std::ostringstream m;
        m << "[" << S.Nom << " seed " << S.Graine << " t=" << Maintenant << " ms] " << LettresPromesses[size_t(APromesse)]
          << ": " << AQuoi;
        if (R.Messages.empty())
            m << "\n  " << Decrire();
        R.Messages.push_back(m.str());
    }
}

int64_t TSimulation::Tirer(int64_t AMin, int64_t AMax)
{
    if (AMax <= AMin)
        return AMin;
    return std::uniform_int_distribution<int64_t>(AMin, AMax)(Alea);
}

void TSimulation::Creer()
{
    for (const TGroupe& g : S.Groupes) {
        for (int i = 0; i < g.Nombre; ++i) {
            TClient c;
            c.Id = Clients.size() + 1;
            c.Genre = g.Genre;
            c.Arrivee = g.Debut + i * g.Ecart;
            c.ReponseMin = g.ReponseMin;
            c.ReponseMax = g.ReponseMax;
            c.TamponReception = g.TamponReception;
            c.Periode = g.Periode;
            c.Trame = g.Trame;
            c.SortTot = g.SortTot;
            c.Ignore = g.Ignore;
            c.ClassesPropres = g.ClassesPropres;
            c.ClasseHabitues = g.ClasseHabitues;
            c.Hasard = g.Hasard;
            c.Ordre = g.Ordre;
            c.Passif = g.Genre == TGenre::Partiel || g.Genre == TGenre::Inactif;
            switch (g.Genre) {
            case TGenre::Habitue:
                c.ProchainEnvoi = c.Arrivee;
                c.Etapes = 1 << 30;
                break;
            case TGenre::Nouveau:
                c.ProchainEnvoi = c.Arrivee;
                c.Etapes = g.Etapes > 0 ? g.Etapes : int(Tirer(3, 4));
                break;
            case TGenre::NonLecteur:
                c.DebitLecture = 0;
                c.ProchainEnvoi = c.Arrivee;
                break;
            case TGenre::LecteurLent:
                // A negative rate: it reads at once.
                c.DebitLecture = g.Debit < 0 ? -1 : g.Debit;
                c.ProchainEnvoi = c.Arrivee;
                break;
            case TGenre::Amplificateur:
                // One size each: what it draws is known once it was answered.
                c.ReponseMin = c.ReponseMax = Tirer(g.ReponseMin, g.ReponseMax);
                c.ProchainEnvoi = c.Arrivee;
                break;
            case TGenre::Televerseur:
            case TGenre::Fuyard:
                c.DebitEnvoi = g.Debit > 0 ? g.Debit : -1;
                c.ProchainEnvoi = c.Arrivee;
                break;
            case TGenre::Partiel:
            case TGenre::Inactif:
                break;
            }
            // A reader's window grows as it reads (the system tunes it); one
            // that reads nothing keeps the one it started with.
            if (c.DebitLecture < 0)
                c.TamponReception = std::max(c.TamponReception, TamponAutoRegle);
            c.Fenetre = c.TamponReception;
            c.PlusGrandeReponse = (g.Genre == TGenre::Fuyard || c.Passif) ? 0 : c.ReponseMax;
            Clients.push_back(std::move(c));
        }
    }
    for (size_t i = 0; i < Clients.size(); ++i)
        AOuvrir.push_back(int(i));
    std::stable_sort(AOuvrir.begin(), AOuvrir.end(),
                     [this](int a, int b) { return Clients[a].Arrivee < Clients[b].Arrivee; });
}

void TSimulation::Arrivees()
{
    while (ProchaineArrivee < AOuvrir.size() && Clients[AOuvrir[ProchaineArrivee]].Arrivee <= Maintenant) {
        const int i = AOuvrir[ProchaineArrivee++];
        TClient& c = Clients[i];
        c.Ouvert = true;
        c.SuiviDepuis = Maintenant;
        P.Ouvrir(c.Id, Maintenant);
        ++R.Connexions;
        if (c.Passif) {
            Passifs.push_back(i);
            if (c.Genre == TGenre::Partiel) {
                // A small frame cut short, or the head of a large one.
                const bool grande = c.Trame >= SeuilAdmission;
                const int64_t taille = grande ? c.Trame : 1 * Kio;
                const int64_t part = grande ? Tirer(16 * Kio, 128 * Kio) : Tirer(8, 900);
                c.Trames.push_back({taille, part, 0, 0, true, -1});
                c.Envoyes = part;
                Servir(c);
            }
        } else {
            Vivants.push_back(i);
            // The others logged in before their first order (their arrival's
            // exchanges are not modelled).
            if (!Servi(c.Genre)) {
                DireLogue(P, c.Id);
                c.Logue = true;
            }
        }
    }
}

void TSimulation::Envoyer(TClient& c, int64_t ATaille, int64_t AReponse, bool AIgnoree, uint64_t AClasse)
{
    const int e = int(Echanges.size());
    Echanges.push_back({int(&c - Clients.data()), Maintenant});
    // The main server's own work on it: reading it, making its answer.
    Echanges.back().Travail = double(ATaille) * 1000.0 / double(S.DebitServeur) + S.TempsOrdre
        + (AIgnoree ? 0.0 : double(AReponse) * 1000.0 / double(S.DebitFabrication));
    Echanges.back().PanneAuEnvoi = TempsPanne;
    // Already at the main server when it was sent, the one order ahead of it
    // whatever the relay does (it may not be read before that is worked on).
    Echanges.back().UnOrdre = PlusGrosDevant();
    c.Trames.push_back({ATaille, 0, 0, AReponse, AIgnoree, e, AClasse});
    c.EchangeCourant = e;
}

// The kind of order each sends: an attacker uses the one that draws what it
// wants.
// The kind of its orders past its arrival: the regulars' (their fourth
// exchange on), or its behaviour's, its own if no one else sends it.
// The relay's smallest received frame decoded on its pool (below it, on
// the loop, before its kind is known).
constexpr int64_t TailleMinCodecBoucle = 8192;

uint64_t TSimulation::ClasseOrdre(const TClient& c)
{
    if (c.ClasseHabitues)
        return 4;
    return 1000 * (c.ClassesPropres ? c.Id : 0) + 10 + uint64_t(c.Genre);
}

void TSimulation::Agir(TClient& c)
{
    if (Maintenant >= c.Depart) {
        Fermer(c, "left");
        return;
    }
    auto ignoree = [this, &c] {
        return c.Ignore
            || (S.PartIgnoree > 0 && std::uniform_real_distribution<double>(0, 1)(Alea) < S.PartIgnoree);
    };
    switch (c.Genre) {
    case TGenre::Habitue:
    case TGenre::Nouveau:
        if (!c.EnAttenteReponse && c.Etapes > 0 && Maintenant >= c.ProchainEnvoi) {
            // Identification, authentication, login, then its orders: each its
            // kind. Drawn one after the other: a seed gives the same run
            // whatever order a compiler evaluates arguments in.
            const int64_t octets = Tirer(200, 1024);
            const int64_t reponse = Tirer(c.ReponseMin, c.ReponseMax);
            Envoyer(c, octets, reponse, false,
                    (c.ClassesPropres ? 1000 * c.Id : 0) + uint64_t(1 + std::min(c.EchangesFaits++, 3)));
            c.EnAttenteReponse = true;
        }
        break;
    case TGenre::NonLecteur:
    case TGenre::LecteurLent:
        // Its program writes until the system stops taking its bytes.
        if (Maintenant >= c.ProchainEnvoi && c.Trames.size() < 8) {
            const int64_t reponse = Tirer(c.ReponseMin, c.ReponseMax);
            Envoyer(c, c.Ordre, reponse, ignoree(), ClasseOrdre(c));
            c.ProchainEnvoi = Maintenant + c.Periode;
        }
        break;
    case TGenre::Amplificateur:
        // An order never answered: it asks again a minute later.
        if (Maintenant >= c.ProchainEnvoi) {
            Envoyer(c, 1 * Kio, c.ReponseMax, ignoree(), ClasseOrdre(c));
            c.EnAttenteReponse = true;
            c.ProchainEnvoi = Maintenant + 60000;
        }
        break;
    case TGenre::Televerseur:
        if (Maintenant >= c.ProchainEnvoi) {
            const int64_t reponse = Tirer(c.ReponseMin, c.ReponseMax);
            Envoyer(c, c.Trame, reponse, ignoree(), ClasseOrdre(c));
            c.EnAttenteReponse = true;
            c.ProchainEnvoi = Maintenant + 120000;
        }
        break;
    case TGenre::Fuyard:
        if (c.ProchainEnvoi != Jamais && Maintenant >= c.ProchainEnvoi) {
            Envoyer(c, c.Trame, 0, true, ClasseOrdre(c));
            c.ProchainEnvoi = Jamais;
        }
        if (c.Depart == Jamais) {
            if (c.SortTot && c.Envoyes >= c.Trame)
                c.Depart = Maintenant + Tirer(0, 200);
            else if (c.DernierPorte >= 0)
                c.Depart = c.DernierPorte + Tirer(0, 1500);
        }
        break;
    case TGenre::Partiel:
    case TGenre::Inactif:
        break;
    }
    Monter(c);
    Livrer(c);
}

// The client's bytes into the system's buffers, at its rate, as they take them.
void TSimulation::Monter(TClient& c)
{
    if (c.Trames.empty() || c.Trames.back().Envoye == c.Trames.back().Taille)
        return;
    int64_t place = TamponMontant - (c.Envoyes - c.LusRelais);
    if (c.DebitEnvoi > 0) {
        c.ResteEnvoi += double(c.DebitEnvoi) * S.Pas / 1000.0;
        place = std::min<int64_t>(place, int64_t(c.ResteEnvoi));
    }
    int64_t envoyes = 0;
    for (TTrame& t : c.Trames) {
        if (place <= 0)
            break;
        if (t.Envoye == t.Taille)
            continue;
        const int64_t n = std::min(place, t.Taille - t.Envoye);
        t.Envoye += n;
        place -= n;
        envoyes += n;
    }
    c.Envoyes += envoyes;
    if (c.DebitEnvoi > 0)
        c.ResteEnvoi = std::min(c.ResteEnvoi - double(envoyes), double(c.DebitEnvoi) * S.Pas / 1000.0);
}

bool TSimulation::Admissible(int64_t ATaille) const
{
    // The transport admits a large frame against the room left, or alone.
    return ModeleTenus + ATaille <= S.Reglages.Budget || AdmisesRelais == 0;
}

void TSimulation::Bloquer(TClient& c, bool ABloquee)
{
    if (c.Bloquee == ABloquee)
        return;
    c.Bloquee = ABloquee;
    if (!ABloquee)
        c.SuiviDepuis = Maintenant;
    P.Bloquer(c.Id, ABloquee, Maintenant);
}

// The total as the transport gives it before each decision (its pool's
// count of every byte held): the model's own.
void TSimulation::Total()
{
    P.DefinirTotal(ModeleTenus);
    SuivreBudget();
}

// The budget spent as the model counts it, at each total the policy is told
// as at each step's end: a dip to three quarters within a step ends it.
void TSimulation::SuivreBudget()
{
    const int64_t budget = S.Reglages.Budget;
    if (ModeleTenus > budget) {
        if (!Depasse)
            DepasseDepuis = Maintenant;
        Depasse = true;
    } else if (ModeleTenus <= budget / 4 * 3) {
        Depasse = false;
    }
}

void TSimulation::Dire(TClient& c)
{
    TPolitique::TTenu t;
    t.File = c.File;
    t.Lu = c.OctetsGardes + c.PartielLu;
    t.Admis = c.Admis;
    t.Sortant = c.Sortant;
    t.TrameEnCours = c.PartielLu > 0 || c.Admis > 0;
    // Told when it changes.
    if (c.Dit && t.File == c.DitTenu.File && t.Lu == c.DitTenu.Lu && t.Admis == c.DitTenu.Admis
        && t.Sortant == c.DitTenu.Sortant && t.TrameEnCours == c.DitTenu.TrameEnCours)
        return;
    // A queue's change goes through the policy's total first, as the
    // transport's does (the count as it was, then what it holds).
    if (c.Dit && t.File != c.DitTenu.File)
        Total();
    c.Dit = true;
    c.DitTenu = t;
    const int64_t total = t.Total();
    ModeleTenus += total - c.DitTotal;
    ModeleLuAdmis += t.Lu + t.Admis - c.DitLuAdmis;
    c.DitTotal = total;
    c.DitLuAdmis = t.Lu + t.Admis;
    P.Tenir(c.Id, t, Maintenant);
}

void TSimulation::TenirLien()
{
    // The link's queue is the relay's too, in its pool's count.
    // So are the frames off the link not handed on yet.
    if (OctetsFileLien + OctetsDecodages != DitAilleurs) {
        ModeleTenus += OctetsFileLien + OctetsDecodages - DitAilleurs;
        DitAilleurs = OctetsFileLien + OctetsDecodages;
    }
}

// A read, as the transport does it: only when the policy says so.
void TSimulation::Servir(TClient& c)
{
    if (!c.Ouvert || c.Ferme || c.AttendAdmission)
        return;
    Total();
    if (P.Lire(c.Id, Maintenant) != TPolitique::TAttente::Aucune) {
        c.Attente = true;
        Bloquer(c, true);
        return;
    }
    c.Attente = false;
    // Its next order does not fit at the main server, or its frames read
    // wait for their turn to the link: the rest waits in the system, and it
    // is read again at its turn, as the transport does.
    if (P.AttendLien(c.Id) || !c.Gardes.empty()) {
        Bloquer(c, true);
        EntrerTour(c);
        return;
    }
    Bloquer(c, false);
    LireOctets(c);
    EntrerTour(c);
}

// As the transport: one that comes to wait having sent all it had goes
// before those given turns that still had more (fq_codel's new flows).
void TSimulation::EntrerTour(TClient& c)
{
    if (c.Gardes.empty() || c.DansTour)
        return;
    c.DansTour = true;
    if (!c.RondeServie)
        P.FluxNouveau(c.Id);
    P.AttendreRonde(c.Id, true);
    (c.RondeServie ? Anciens : Nouveaux).push_back(int(&c - Clients.data()));
}

bool TSimulation::ResteALire(const TClient& c) const
{
    for (const TTrame& h : c.Trames)
        if (h.Envoye > h.Lu)
            return true;
    return false;
}

void TSimulation::LireOctets(TClient& c)
{
    int64_t lus = 0;
    while (!c.Trames.empty()) {
        TTrame& h = c.Trames.front();
        const int64_t dispo = h.Envoye - h.Lu;
        if (dispo <= 0)
            break;
        if (h.Lu == 0 && h.Taille >= SeuilAdmission && c.Admis == 0) {
            if (!Admissible(h.Taille)) {
                c.AttendAdmission = true;
                Bloquer(c, true);
                EnAdmission.push_back(int(&c - Clients.data()));
                break;
            }
            c.Admis = h.Taille;
            ++AdmisesRelais;
        }
        int64_t prendre = dispo;
        if (c.Admis == 0) {
            const int64_t place = LectureAvance - (c.OctetsGardes + c.PartielLu);
            if (place <= 0)
                break;
            prendre = std::min(dispo, place);
            c.PartielLu += prendre;
        }
        h.Lu += prendre;
        lus += prendre;
        if (h.Lu < h.Taille)
            continue;
        if (c.Admis > 0) {
            c.Admis = 0;
            --AdmisesRelais;
        } else {
            c.PartielLu -= h.Taille;
        }
        // The loop decodes it and codes it for the link, one frame after
        // another.
        BoucleLibre = std::max(BoucleLibre, double(Maintenant)) + CoutCodec(false, false, h.Taille)
            + CoutCodec(true, false, h.Taille);
        c.Gardes.push_back({h.Taille, h.Reponse, h.Ignoree, h.Echange, TInstant(std::ceil(BoucleLibre)), h.Classe});
        c.OctetsGardes += h.Taille;
        if (h.Echange >= 0) {
            // The one order the bound lets in ahead of it, whatever its size.
            Echanges[h.Echange].Pret = Maintenant;
            Echanges[h.Echange].UnOrdre = std::max(Echanges[h.Echange].UnOrdre, PlusGrosDevant());
        }
        c.Trames.pop_front();
    }
    if (lus > 0) {
        c.LusRelais += lus;
        P.Recus(c.Id, c.LusRelais, Maintenant);
    }
    Dire(c);
}

// Orders up the link in turns while it has room, those come to wait afresh
// first (fq_codel's new flows), a turn worth a frame and the small ones
// behind it within a quantum.
void TSimulation::Tourner()
{
    // A frame still on the loop is decoded at its turn, later: its client
    // keeps its place in its round.
    std::vector<int> boucleNouveaux, boucleAnciens;
    struct TRemettre {
        std::vector<int>& Liste;
        std::deque<int>& File;
        ~TRemettre() { File.insert(File.begin(), Liste.begin(), Liste.end()); }
    } remettreNouveaux{boucleNouveaux, Nouveaux}, remettreAnciens{boucleAnciens, Anciens};
    size_t reportes = 0;
    while (!LienBas && Nouveaux.size() + Anciens.size() > reportes) {
        if (P.LienPlein(Maintenant))
            return;
        const bool nouveau = !Nouveaux.empty();
        std::deque<int>& tours = nouveau ? Nouveaux : Anciens;
        const int i = tours.front();
        tours.pop_front();
        TClient& c = Clients[i];
        if (c.Ferme || c.Gardes.empty() || c.Attente) {
            if (!c.Ferme)
                P.AttendreRonde(c.Id, false);
            c.DansTour = false;
            continue;
        }
        if (c.Gardes.front().Pret > Maintenant && c.Gardes.front().Taille < TailleMinCodecBoucle) {
            (nouveau ? boucleNouveaux : boucleAnciens).push_back(i);
            continue;
        }
        // A larger one goes to the relay's pool, handed over later: it asks
        // at a later turn, as one whose turn lapsed.
        if (c.Gardes.front().Pret > Maintenant) {
            Anciens.push_back(i);
            ++reportes;
            continue;
        }
        P.AttendreRonde(c.Id, false);
        c.RondeServie = true;
        int64_t quantum = Quantum;
        bool premier = true;
        bool attendLien = false;
        while (!c.Gardes.empty() && c.Gardes.front().Pret <= Maintenant) {
            if (!premier && (c.Gardes.front().Taille > quantum || P.LienPlein(Maintenant)))
                break;
            Total();
            if (P.Lire(c.Id, Maintenant) != TPolitique::TAttente::Aucune) {
                c.Attente = true;
                Bloquer(c, true);
                break;
            }
            // Its order does not fit at the main server: it waits in the
            // relay, out of the round, while smaller ones go. As the
            // transport asks: a frame decoded on the loop (under 8 KiB) as
            // its client is foreseen, unless its kind is to decide; else by
            // its kind once decoded.
            const TGarde& suivante = c.Gardes.front();
            const bool surBoucle = suivante.Taille < TailleMinCodecBoucle && !P.ParClasse(c.Id, Maintenant)
                && P.Tiendrait(c.Id, suivante.Taille, 0, Maintenant);
            // Its frames behind this one, read or not, as the transport tells.
            const bool suite = c.Gardes.size() > 1 || ResteALire(c);
            if (!P.PeutMonter(c.Id, suivante.Taille, surBoucle ? 0 : suivante.Classe, Maintenant, suite)) {
                attendLien = true;
                break;
            }
            const TGarde g = c.Gardes.front();
            c.Gardes.pop_front();
            c.OctetsGardes -= g.Taille;
            Porter(c, g);
            quantum -= g.Taille;
            premier = false;
        }
        Dire(c);
        // All it had sent: it waits afresh as a new one when it has more.
        if (c.Gardes.empty() && !ResteALire(c))
            c.RondeServie = false;
        if (!c.Attente && !attendLien && !c.Gardes.empty())
            Anciens.push_back(i);
        else
            c.DansTour = false;
    }
}

double TSimulation::TravailOrdre(const TOrdreLien& o) const
{
    return double(o.Reste) * 1000.0 / double(S.DebitServeur) + S.TempsOrdre
        + (o.Ignoree ? 0.0 : double(o.Reponse) * 1000.0 / double(S.DebitFabrication));
}

double TSimulation::PlusGrosDevant() const
{
    double plusGros = EnTraitement ? std::max(0.0, FinTraitement - double(Maintenant)) : 0.0;
    for (const std::deque<TOrdreLien>* f : {&TamponLien, &FileLien})
        for (const TOrdreLien& x : *f)
            plusGros = std::max(plusGros, TravailOrdre(x));
    return plusGros;
}

double TSimulation::PlusGrosPorteDepuis(TInstant ADepuis) const
{
    const auto it = std::lower_bound(Portes.begin(), Portes.end(), ADepuis,
                                     [](const std::pair<TInstant, double>& p, TInstant t) { return p.first < t; });
    return it == Portes.end() ? 0.0 : it->second;
}

void TSimulation::Porter(TClient& c, const TGarde& g)
{
    const uint64_t seq = ++Sequence;
    Total();
    DireOrdre(P, c.Id, g.Taille, Maintenant, g.Classe, int64_t(c.Id), Accueil(c.Genre, g.Classe));
    const int i = int(&c - Clients.data());
    // The least the rules count its answer at: its own size, the least an
    // answer counts, and its client's last answer or its kind's (before
    // either is known, the largest answer seen, a quarter of the mark at
    // least).
    const auto classe = Classes.find(g.Classe);
    const int64_t inconnue = std::max(S.Reglages.SeuilHaut / 4, PlusGrandeVue);
    const int64_t parClient = c.Repondu ? c.DerniereRecue : inconnue;
    const int64_t parClasse = classe != Classes.end() ? classe->second : inconnue;
    const int64_t compte = std::max({g.Taille, S.Reglages.ReponseAttendueMin, std::min(parClient, parClasse)});
    const TOrdreLien o{i, g.Taille, g.Taille, g.Reponse, g.Ignoree, g.Echange, seq, compte,
                       !c.Repondu || classe == Classes.end(), g.Classe};
    if (g.Echange >= 0 && Servi(c.Genre) && !LienBas) {
        // The main server's work ahead of it (reading, making answers), beyond
        // the one order the bound lets in whatever its size.
        double devant = 0, plusGros = 0;
        if (EnTraitement) {
            const double reste = std::max(0.0, FinTraitement - double(Maintenant));
            devant += reste;
            plusGros = reste;
        }
        for (const std::deque<TOrdreLien>* f : {&TamponLien, &FileLien})
            for (const TOrdreLien& x : *f) {
                const double t = TravailOrdre(x);
                devant += t;
                plusGros = std::max(plusGros, t);
            }
        // Or one carried ahead of it since it was sent, which it waited for
        // in the relay.
        TEchange& e = Echanges[g.Echange];
        e.UnOrdre = std::max({e.UnOrdre, plusGros, PlusGrosPorteDepuis(e.Envoi)});
        const TInstant au_dela = TInstant(devant - plusGros);
        R.DevantMax = std::max(R.DevantMax, au_dela);
        // What it retires in DelaiEnVolLien: its measure may be off by half;
        // and at least EnVolLienMin of orders at its reading rate.
        const TInstant permis = std::max<TInstant>(2 * S.Reglages.DelaiEnVolLien,
                                                   S.Reglages.EnVolLienMin * 1000 / S.DebitServeur)
            + 2 * S.Pas;
        if (au_dela > permis) {
            std::ostringstream m;
            m << NomGenre(c.Genre) << " #" << c.Id << "'s order carried behind " << TInstant(devant)
              << " ms of the main server's work, " << au_dela << " ms beyond its largest order (at most " << permis
              << ")" << Etat(c);
            Echec(TPromesse::Lien, m.str());
        }
    }
    {
        const double travail = TravailOrdre(o);
        while (!Portes.empty() && Portes.back().second <= travail)
            Portes.pop_back();
        Portes.emplace_back(Maintenant, travail);
    }
    FileLien.push_back(o);
    OctetsFileLien += g.Taille;
    TenirLien();
    c.DernierPorte = Maintenant;
    if (!g.Ignoree) {
        c.EnChemin += g.Reponse;
        ++c.EnCheminNombre;
        if (!o.Inconnue)
            c.EcartsEnChemin += std::max<int64_t>(0, g.Reponse - compte);
        if (!o.Inconnue)
            c.PlusGrandEnChemin = std::max(c.PlusGrandEnChemin, g.Reponse - compte);
    }
    // The most it may weigh at the main server: its bytes and the answer it
    // is counted to draw, at most the largest of its own size, the least an
    // answer counts, a quarter of the mark (an unknown size) and the largest
    // answer seen so far.
    const int64_t reponse = std::max({g.Taille, S.Reglages.ReponseAttendueMin, S.Reglages.SeuilHaut / 4,
                                      PlusGrandeVue});
    Suivis.push_back({i, g.Taille + reponse, Maintenant});
    {
        // Awaited, not known read: its answer's size unknown while its kind
        // (or, before its first answer of its own, its client) never was
        // answered; the policy's table of kinds is bounded.
        TSuivi& f = Suivis.back();
        f.Taille = g.Taille;
        f.Classe = g.Classe;
        f.Accueil = Accueil(c.Genre, g.Classe);
        f.Nouvelle = !c.ReponduPropre && !f.Accueil;
        f.Inconnue = classe == Classes.end() || Classes.size() >= 1000;
        ++c.Ouverts;
        c.OctetsOuverts += g.Taille;
        ++c.Comptes;
        c.OctetsComptes += g.Taille;
        c.Inconnus += f.Inconnue;
        c.Nouvelles += f.Nouvelle;
        ++OuvertsTous;
        OctetsOuvertsTous += g.Taille;
        NouvellesTous += f.Nouvelle;
    }
    Ligne.push_back(seq);
    SommeLigne += g.Taille + reponse;
    c.MesOrdres.push_back(seq);
    ++c.NonRepondus;
    ++c.Attendus;
    ++c.AttendusStricts;
    c.PeutAttendre = true;
    if (g.Echange >= 0) {
        TEchange& e = Echanges[g.Echange];
        e.Porte = Maintenant;
    }
}

void TSimulation::Panne()
{
    // The main server restarts: what it had, and what was on its way, is gone.
    LienBas = true;
    FinPanne = Maintenant + S.DureePanne;
    P.LienPerdu(Maintenant);
    auto perdre = [this](const TOrdreLien& o) {
        TClient& c = Clients[o.Client];
        if (!o.Ignoree) {
            c.EnChemin -= o.Reponse;
            if (--c.EnCheminNombre == 0)
                c.PlusGrandEnChemin = 0;
            if (!o.Inconnue)
                c.EcartsEnChemin -= std::max<int64_t>(0, o.Reponse - o.Compte);
        }
        if (o.Echange < 0)
            return;
        TEchange& e = Echanges[o.Echange];
        e.Perdu = true;
        if (c.EchangeCourant == o.Echange && !c.Ferme) {
            // Told by the relay that its order is lost, it asks again.
            c.EnAttenteReponse = false;
            c.ProchainEnvoi = Maintenant;
        }
    };
    for (const TOrdreLien& o : FileLien)
        perdre(o);
    for (const TOrdreLien& o : TamponLien)
        perdre(o);
    for (const TDescente& d : Descentes)
        perdre(d.Ordre);
    // The frames of the link lost not handed on yet go with it (their
    // jobs run all the same).
    for (const TDecodage& d : Decodages)
        perdre(d.Ordre);
    Decodages.clear();
    OctetsDecodages = 0;
    if (EnTraitement)
        perdre(Courant);
    FileLien.clear();
    TamponLien.clear();
    Descentes.clear();
    OctetsFileLien = 0;
    OctetsTamponLien = 0;
    EnTraitement = false;
    TenirLien();
    // Their answers will not come: awaited no more once DelaiOubli has
    // passed, as for orders let go.
    for (uint64_t q : Ligne) {
        Lacher(q);
        --Clients[Suivis[q - 1].Client].NonRepondus;
    }
    Ligne.clear();
    SommeLigne = 0;
}

// The main server reads the orders in its buffer in order at its rate, makes
// each answer by its size, one after another, and sends it down the link.
void TSimulation::Serveur()
{
    if (LienBas && Maintenant >= FinPanne) {
        LienBas = false;
        // The link made again.
        P.LienPerdu(Maintenant);
    }
    if (!LienBas && ProchainRedemarrage < S.Redemarrages.size() && Maintenant >= S.Redemarrages[ProchainRedemarrage]) {
        ++ProchainRedemarrage;
        Panne();
    }
    if (LienBas) {
        TempsPanne += S.Pas;
        return;
    }
    auto remplir = [this] {
        while (!FileLien.empty() && (OctetsTamponLien < TamponServeur || TamponLien.empty())) {
            OctetsTamponLien += FileLien.front().Taille;
            OctetsFileLien -= FileLien.front().Taille;
            TamponLien.push_back(FileLien.front());
            FileLien.pop_front();
        }
        TenirLien();
    };
    remplir();
    // It reads and works in continuous time within the step, in order.
    const double fin = double(Maintenant + S.Pas);
    Curseur = std::max(Curseur, double(Maintenant));
    while (Curseur < fin) {
        if (EnTraitement) {
            if (FinTraitement > fin)
                break;
            Curseur = std::max(Curseur, FinTraitement);
            EnTraitement = false;
            if (!Courant.Ignoree)
                Descentes.push_back({Courant, double(Courant.Reponse)});
            continue;
        }
        if (TamponLien.empty())
            break;
        TOrdreLien& o = TamponLien.front();
        const double temps = double(o.Reste) * 1000.0 / double(S.DebitServeur);
        if (Curseur + temps > fin) {
            const int64_t lu = std::min<int64_t>(o.Reste, int64_t((fin - Curseur) * double(S.DebitServeur) / 1000.0));
            o.Reste -= lu;
            Curseur = fin;
            break;
        }
        Curseur += temps;
        Courant = o;
        Courant.Reste = 0;
        OctetsTamponLien -= o.Taille;
        TamponLien.pop_front();
        EnTraitement = true;
        FinTraitement = Curseur + TravailOrdre(Courant);
        remplir();
    }
}

// Answers down the link at its rate, in the order they were made.
void TSimulation::Descendre()
{
    const double fin = double(Maintenant + S.Pas);
    CurseurDescente = std::max(CurseurDescente, double(Maintenant));
    while (!Descentes.empty() && CurseurDescente < fin) {
        TDescente& d = Descentes.front();
        const double temps = d.Reste * 1000.0 / double(S.DebitDescente);
        if (CurseurDescente + temps > fin) {
            d.Reste -= (fin - CurseurDescente) * double(S.DebitDescente) / 1000.0;
            CurseurDescente = fin;
            break;
        }
        CurseurDescente += temps;
        const TOrdreLien o = d.Ordre;
        Descentes.pop_front();
        Recevoir(o);
    }
}

// A frame off the link: the loop reads it (a copy), the pool deciphers and
// inflates it, in the link's order; it is the relay's to hold meanwhile.
void TSimulation::Recevoir(const TOrdreLien& o)
{
    BoucleLibre = std::max(BoucleLibre, double(Maintenant)) + double(o.Reponse) / double(Mio) * CopieBoucle;
    const uint64_t n = ++NumeroJob;
    Decodages.push_back({o, n});
    OctetsDecodages += o.Reponse;
    TenirLien();
    Confier({0, o.Reponse, CoutCodec(false, Clients[o.Client].Hasard, o.Reponse), double(Maintenant), n},
            double(Maintenant));
}

// An answer taken from the link: the policy is told (its client gone or
// not), and it goes to the pool to be coded for its client.
void TSimulation::Arriver(const TOrdreLien& o)
{
    TClient& c = Clients[o.Client];
    Total();
    // An answer for a client gone is told all the same.
    if (c.Ferme)
        DireReponseSansClient(P, c.Id, int64_t(c.Id), o.Reponse, Maintenant);
    else
        P.ReponseRecue(c.Id, o.Reponse, Maintenant);
    --c.NonRepondus;
    // The order it answers, as far as the relay can tell: its client's
    // earliest one still at the main server, the orders before it read; or,
    // all let go already, the earliest it still awaits.
    size_t k = 0;
    while (k < Ligne.size() && Suivis[Ligne[k] - 1].Client != o.Client)
        ++k;
    if (k < Ligne.size()) {
        for (size_t j = 0; j < k; ++j) {
            SommeLigne -= Suivis[Ligne[j] - 1].Poids;
            Lacher(Ligne[j]);
        }
        const uint64_t q = Ligne[k];
        SommeLigne -= Suivis[q - 1].Poids;
        Ligne.erase(Ligne.begin(), Ligne.begin() + std::ptrdiff_t(k + 1));
        Repondre(q);
    } else {
        while (!c.MesOrdres.empty()
               && (Suivis[c.MesOrdres.front() - 1].Repondu || Suivis[c.MesOrdres.front() - 1].Oublie))
            c.MesOrdres.pop_front();
        if (!c.MesOrdres.empty())
            Repondre(c.MesOrdres.front());
    }
    // The login granted.
    if (!c.Ferme && Accueil(c.Genre, o.Classe) && o.Classe % 1000 == 3) {
        DireLogue(P, c.Id);
        c.Logue = true;
    }
    // What the rules learn of it: its kind's answers are known (for this
    // client), and an answer to an order of its own takes it out of the
    // newcomers.
    const bool accueil = Accueil(c.Genre, o.Classe);
    for (uint64_t q : c.MesOrdres) {
        TSuivi& f = Suivis[q - 1];
        if (f.Repondu || f.Lache)
            continue;
        if (!accueil && f.Nouvelle) {
            f.Nouvelle = false;
            --c.Nouvelles;
            NouvellesTous -= !c.Ferme;
        }
        if (f.Inconnue && f.Accueil == accueil && f.Classe == o.Classe) {
            f.Inconnue = false;
            --c.Inconnus;
        }
    }
    c.ReponduPropre = c.ReponduPropre || !accueil;
    c.PlusGrandeRecue = std::max(c.PlusGrandeRecue, o.Reponse);
    c.DerniereRecue = o.Reponse;
    c.Repondu = true;
    Classes[o.Classe] = o.Reponse;
    PlusGrandeVue = std::max(PlusGrandeVue, o.Reponse);
    if (o.Echange >= 0)
        Echanges[o.Echange].Emise = Maintenant;
    c.EnChemin -= o.Reponse;
    if (--c.EnCheminNombre == 0)
        c.PlusGrandEnChemin = 0;
    const int64_t ecart = std::max<int64_t>(0, o.Reponse - o.Compte);
    if (!o.Inconnue)
        c.EcartsEnChemin -= ecart;
    if (c.Ferme || !c.Ouvert)
        return;
    // Landed: what it exceeds its count by stays until it holds none.
    if (c.File + c.Sortant == 0) {
        c.EcartFile = 0;
        c.EcartsFile = 0;
    }
    c.EcartFile = std::max(c.EcartFile, o.Reponse - o.Compte);
    if (!o.Inconnue)
        c.EcartsFile += ecart;
    c.Sortant += o.Reponse;
    const uint64_t n = ++NumeroJob;
    c.Codages.push_back({o.Reponse, o.Echange, n});
    Confier({o.Client + 1, o.Reponse, CoutCodec(true, c.Hasard, o.Reponse), Instant, n}, Instant);
    Dire(c);
}

// A job to the pool: a small one to its lane; the link's large one to the
// worker if it has none, else to the link's lane; a client's to the worker
// if it has none and no one waits, else in its connection's turn.
void TSimulation::Confier(const TJob& AJob, double AInstant)
{
    if (AJob.Octets < TailleGrosTravail) {
        Voie.push_back(AJob);
        return;
    }
    if (AJob.Flux == 0) {
        if (!GrosEnCours) {
            Commencer(AJob, AInstant);
            return;
        }
        // Beside the worker's large job: both share the pool's one CPU, so
        // the link's takes twice its time and the worker's job loses as
        // much as the link's costs.
        TJob j = AJob;
        j.Cout *= 2;
        VoieLien.push_back(j);
        FinGros += AJob.Cout;
        return;
    }
    if (!GrosEnCours && Tours.empty()) {
        Commencer(AJob, AInstant);
        return;
    }
    auto t = std::find_if(Tours.begin(), Tours.end(), [&](const TTour& x) { return x.Flux == AJob.Flux; });
    if (t == Tours.end()) {
        Tours.push_back({AJob.Flux, {}, 0});
        t = Tours.end() - 1;
    }
    t->Jobs.push_back(AJob);
    if (!GrosEnCours)
        ProchainGros(AInstant);
}

void TSimulation::Commencer(const TJob& AJob, double AInstant)
{
    GrosEnCours = true;
    Gros = AJob;
    FinGros = AInstant + AJob.Cout;
}

// The connection in front takes its next job once its due covers it, else
// its due grows by a quantum and it goes to the back; emptied, it leaves
// with its due.
void TSimulation::ProchainGros(double AInstant)
{
    while (!Tours.empty()) {
        TTour& t = Tours.front();
        if (t.Jobs.front().Octets <= t.Du) {
            const TJob j = t.Jobs.front();
            t.Jobs.pop_front();
            t.Du -= j.Octets;
            if (t.Jobs.empty())
                Tours.pop_front();
            Commencer(j, AInstant);
            return;
        }
        t.Du += QuantumGros;
        if (Tours.size() > 1) {
            TTour x = std::move(t);
            Tours.pop_front();
            Tours.push_back(std::move(x));
        }
    }
}

// A job done: its frame or answer may be handed on (Remettre).
void TSimulation::Achever(const TJob& AJob)
{
    if (AJob.Flux == 0) {
        for (TDecodage& d : Decodages)
            if (d.Numero == AJob.Numero)
                d.Fait = true;
        return;
    }
    for (TCodage& k : Clients[AJob.Flux - 1].Codages)
        if (k.Numero == AJob.Numero)
            k.Fait = true;
}

// What the pool finished, handed on by the loop once it has done what came
// before, each connection's in its order: the link's frames to their
// clients (told to the policy then), the answers coded to their queues.
void TSimulation::Remettre()
{
    if (BoucleLibre > Instant)
        return;
    while (!Decodages.empty() && Decodages.front().Fait) {
        const TOrdreLien o = Decodages.front().Ordre;
        Decodages.pop_front();
        OctetsDecodages -= o.Reponse;
        TenirLien();
        Arriver(o);
    }
}

// The pool's work within the step, in time: its lane and its worker.
void TSimulation::Coder()
{
    const double fin = double(Maintenant + S.Pas);
    Instant = double(Maintenant);
    Remettre();
    for (;;) {
        const double voie = Voie.empty() ? fin + 1
                                         : std::max(CurseurVoie, Voie.front().Depot) + Voie.front().Cout;
        const double lien = VoieLien.empty()
            ? fin + 1
            : std::max(CurseurVoieLien, VoieLien.front().Depot) + VoieLien.front().Cout;
        const double gros = GrosEnCours ? FinGros : fin + 1;
        const double t = std::min({voie, lien, gros});
        if (t > fin)
            break;
        if (voie <= gros && voie <= lien) {
            CurseurVoie = voie;
            const TJob j = Voie.front();
            Voie.pop_front();
            Achever(j);
        } else if (lien <= gros) {
            CurseurVoieLien = lien;
            const TJob j = VoieLien.front();
            VoieLien.pop_front();
            Achever(j);
        } else {
            GrosEnCours = false;
            Achever(Gros);
            ProchainGros(t);
        }
        Instant = t;
        Remettre();
    }
    Instant = double(Maintenant);
    // The answers coded, to their queues in order.
    for (int i : Vivants) {
        TClient& c = Clients[i];
        if (c.Ferme || c.Codages.empty() || !c.Codages.front().Fait)
            continue;
        while (!c.Codages.empty() && c.Codages.front().Fait) {
            const TCodage fait = c.Codages.front();
            c.Codages.pop_front();
            c.Sortant -= fait.Taille;
            c.File += fait.Taille;
            c.TotalReponses += fait.Taille;
            c.Fins.push_back({c.TotalReponses, fait.Echange});
            // Its two buffers freed (the decoded one now, the coded one
            // once written), charged at once.
            if (fait.Taille >= TailleGrosTravail)
                BoucleLibre = std::max(BoucleLibre, double(Maintenant))
                    + 2 * double(fait.Taille) / double(Mio) * LiberationBoucle;
        }
        Dire(c);
    }
}

// From the relay's queue into the client's receive buffer, which
// acknowledges what it takes; its program reads at its rate; the window
// opens again once a good part of the buffer is free (a slow reader moves
// in bursts).
void TSimulation::Livrer(TClient& c)
{
    if (c.File == 0 && c.DansTampon == 0)
        return;
    const bool fileAvant = c.File > 0;
    if (fileAvant) {
        const int64_t n = std::min(c.File, c.Fenetre);
        c.File -= n;
        c.Fenetre -= n;
        c.DansTampon += n;
        c.Acquittes += n;
        // The loop writes it: a copy.
        if (n > 0)
            BoucleLibre = std::max(BoucleLibre, double(Maintenant)) + double(n) / double(Mio) * CopieBoucle;
        // Its reader as the model sees it.
        if (n > 0) {
            if (c.ImmobileDepuis >= 0)
                c.PauseMax = std::max(c.PauseMax, Maintenant - c.ImmobileDepuis);
            c.ImmobileDepuis = c.File > 0 ? Maintenant : -1;
            if (c.File == 0)
                c.PauseMax = 0;
        } else if (c.ImmobileDepuis < 0) {
            c.ImmobileDepuis = Maintenant;
        }
        // The transport looks at the system's count while a queue waits: at
        // once when it moved, every 50 ms when it did not.
        if (n > 0 || Maintenant - c.DernierAcquitte >= 50) {
            c.DernierAcquitte = Maintenant;
            P.Acquittes(c.Id, c.Acquittes, S.Mss, Maintenant);
        }
        if (n > 0)
            Dire(c);
    }
    int64_t lire = 0;
    if (c.DebitLecture < 0) {
        lire = c.DansTampon;
    } else if (c.DebitLecture > 0) {
        c.ResteLecture += double(c.DebitLecture) * S.Pas / 1000.0;
        lire = std::min<int64_t>(c.DansTampon, int64_t(c.ResteLecture));
        c.ResteLecture = std::min(c.ResteLecture - double(lire), double(c.DebitLecture) * S.Pas / 1000.0);
    }
    if (lire > 0) {
        c.DansTampon -= lire;
        c.LuApp += lire;
        const int64_t libre = c.TamponReception - c.DansTampon;
        if (libre - c.Fenetre >= std::min<int64_t>(c.TamponReception / 2, 2 * S.Mss))
            c.Fenetre = libre;
        while (!c.Fins.empty() && c.Fins.front().Fin <= c.LuApp) {
            const int e = c.Fins.front().Echange;
            c.Fins.pop_front();
            Terminer(c, e);
        }
    }
}

void TSimulation::Terminer(TClient& c, int AEchange)
{
    if (AEchange < 0)
        return;
    TEchange& e = Echanges[AEchange];
    if (Servi(c.Genre) && !e.Perdu) {
        const TInstant total = Maintenant - e.Envoi;
        // The relay's share: all of it but the main server's own work on
        // this order (reading it, making its answer), the one order let in
        // ahead of it whatever its size, and the time the main server was
        // down.
        const TInstant relais = total - TInstant(e.Travail + e.UnOrdre) - (TempsPanne - e.PanneAuEnvoi);
        ++R.Echanges;
        R.ServiceMaxTotal = std::max(R.ServiceMaxTotal, total);
        c.PireEtape = std::max(c.PireEtape, total);
        R.ServiceMaxRelais = std::max(R.ServiceMaxRelais, relais);
        if (relais > ServiceMax && !e.Signale) {
            std::ostringstream m;
            m << NomGenre(c.Genre) << " #" << c.Id << " answered in " << total << " ms, " << relais
              << " ms of it the relay's (its own work " << TInstant(e.Travail) << ", one order ahead "
              << TInstant(e.UnOrdre) << "; sent " << e.Envoi << ", read " << e.Pret << ", carried " << e.Porte
              << ", answered " << e.Emise << ")" << Etat(c);
            Echec(TPromesse::Service, m.str());
        }
    }
    if (AEchange != c.EchangeCourant)
        return;
    c.EnAttenteReponse = false;
    switch (c.Genre) {
    case TGenre::Habitue:
        c.ProchainEnvoi = std::max(Maintenant, e.Envoi + c.Periode + Tirer(-c.Periode / 4, c.Periode / 4));
        break;
    case TGenre::Nouveau:
        if (--c.Etapes == 0 && Tirer(0, 1) == 0)
            c.Depart = Maintenant + Tirer(0, 2000);
        c.ProchainEnvoi = Maintenant;
        break;
    case TGenre::Amplificateur:
        c.ProchainEnvoi = Maintenant + Tirer(0, c.Periode);
        break;
    case TGenre::Televerseur:
        c.ProchainEnvoi = Maintenant + c.Periode;
        break;
    default:
        break;
    }
}

void TSimulation::Fermer(TClient& c, const char* APourquoi)
{
    if (c.Ferme)
        return;
    const int64_t sienne = P.Attendues(c.Id);
    const int64_t toutes = P.Attendues();
    P.Fermer(c.Id, Maintenant);
    c.Ferme = true;
    OuvertsTous -= c.Ouverts;
    OctetsOuvertsTous -= c.OctetsOuverts;
    NouvellesTous -= c.Nouvelles;
    ModeleTenus -= c.DitTotal;
    ModeleLuAdmis -= c.DitLuAdmis;
    c.DitTotal = c.DitLuAdmis = 0;
    // Its answers on the pool are dropped with it (their jobs run all the
    // same).
    c.Sortant = 0;
    c.Codages.clear();
    if (c.Admis > 0)
        --AdmisesRelais;
    VivantsAReduire = true;
    if (P.Attendues(c.Id) != 0 || P.Attendues() > toutes - sienne) {
        std::ostringstream m;
        m << NomGenre(c.Genre) << " #" << c.Id << " " << APourquoi << ": its awaited answers still count (its own "
          << P.Attendues(c.Id) << ", all " << toutes << " -> " << P.Attendues() << ", its share was " << sienne << ")";
        Echec(TPromesse::Oubli, m.str());
    }
}

TInstant TSimulation::FenetreModele(const TClient& c) const
{
    if (S.Reglages.Fenetre > 0)
        return S.Reglages.Fenetre;
    // Five segments at 32 KiB/s (a second at least), or twice the longest
    // pause its reader made between two moves while its queue waited.
    const TInstant base = std::clamp<TInstant>(int64_t(S.Mss) * 5 * 1000 / (32 * Kio), 1000, S.Reglages.FenetreMax);
    return std::clamp<TInstant>(2 * c.PauseMax, base, std::max(base, S.Reglages.FenetreMax));
}

// It does not drain, as the model sees it: its queue's reader took nothing
// for DelaiDrainage at least, or it sends part of a frame and nothing more.
// AEcheance: when the rules judge it so at the latest once the budget is
// spent (since ADepuis): a window and a quarter from then or from its last
// move (the window's marks are a quarter apart, and the system's count is
// looked at every 50 ms).
bool TSimulation::Immobile(const TClient& c, TInstant ADepuis, TInstant& AEcheance) const
{
    if (c.File > 0 && c.ImmobileDepuis >= 0 && Maintenant - c.ImmobileDepuis >= S.Reglages.DelaiDrainage) {
        const TInstant f = FenetreModele(c);
        AEcheance = std::max(ADepuis, c.ImmobileDepuis) + f + f / 4 + 50;
        return true;
    }
    if (c.Genre == TGenre::Partiel && !c.Bloquee && (c.PartielLu > 0 || c.Admis > 0)
        && Maintenant - c.SuiviDepuis >= S.Reglages.DelaiDrainage) {
        const TInstant f = S.Reglages.Fenetre > 0 ? S.Reglages.Fenetre : 1000;
        AEcheance = std::max(ADepuis, c.SuiviDepuis) + f + f / 4 + 50;
        return true;
    }
    return false;
}

bool TSimulation::Garder()
{
    if (Maintenant < ProchaineGarde)
        return false;
    while (ProchaineGarde <= Maintenant)
        ProchaineGarde += PeriodeGarde;
    if (!P.Actif())
        return false;
    const int64_t tenusAvant = ModeleTenus;
    Total();
    const std::vector<TPolitique::TCoupe> coupes = P.Surveiller(Maintenant);
    // Those holding something, as they were at the look (the cuts are not
    // applied yet): counted only when the look walked more than a few, or
    // more than ever.
    const size_t actives = P.Visitees() > 8 || P.Visitees() > R.VisiteesMax ? CompterActives() : 0;
    if (P.Visitees() > R.VisiteesMax) {
        R.VisiteesMax = P.Visitees();
        R.ActivesAuMax = actives;
    }
    // Its work is for those that hold something: the watch's walk, and
    // Delester's while the budget is spent.
    const bool trop = P.Visitees() > 2 * actives + 8;
    if (trop && !VisitesSignalees) {
        std::ostringstream m;
        m << "the watch looked at " << P.Visitees() << " connections, " << actives << " of "
          << Vivants.size() + Passifs.size() << " hold, await, are held or wait";
        Echec(TPromesse::Cout, m.str());
    }
    VisitesSignalees = trop;
    int64_t moindreCoupe = -1;
    // Of those, the least cut for its queue.
    int64_t moindreFile = -1;
    int64_t precedente = -1;
    // What is held as each cut comes: cuts stop once it is down to three
    // quarters.
    int64_t tenusCoupe = tenusAvant;
    // Room for newcomers: one never answered waits unread while the room
    // (awaited answers counted generously) takes fewer answers of unknown
    // size than may go at once; the same cuts then make room for it.
    bool pression = false;
    if (!coupes.empty()) {
        const TPolitique::TReglages& r = S.Reglages;
        const int64_t inconnue = std::max<int64_t>({r.SeuilHaut / 4, PlusGrandeVue, 1});
        const int64_t ouverts = OctetsOuvertsTous + int64_t(OuvertsTous) * std::max(r.ReponseAttendueMin, inconnue);
        bool attend = false;
        for (const std::vector<int>* l : {&Vivants, &Passifs})
            for (int i : *l)
                if (const TClient& c = Clients[i]; !c.Ferme && c.Logue && !c.ReponduPropre && c.Attente)
                    attend = true;
        pression = attend
            && r.Budget - tenusAvant - ouverts < int64_t(std::max<size_t>(r.InconnuesMax, 1)) * inconnue;
    }
    for (const TPolitique::TCoupe& k : coupes) {
        if (k.Ident == 0 || k.Ident > Clients.size()) {
            Echec(TPromesse::Coupe, "a cut of an unknown connection");
            continue;
        }
        TClient& c = Clients[k.Ident - 1];
        if (c.Ferme) {
            Echec(TPromesse::Coupe, "a cut of a connection already closed");
            continue;
        }
        ++R.Coupes;
        const int64_t tenu = c.DitTotal;
        std::ostringstream m;
        m << NomGenre(c.Genre) << " #" << c.Id << " holding " << tenu << " cut (" << k.Raison << ")";
        if (Mobile(c.Genre)) {
            ++R.CoupesMobiles;
            m << " though it moves: queue " << c.File << ", acknowledged " << c.Acquittes << ", read from it "
              << c.LusRelais << ", held " << tenusAvant << " of " << S.Reglages.Budget;
            Echec(TPromesse::Coupe, m.str());
        }
        const bool delai = S.Reglages.DelaiEcriture > 0 && c.File > 0 && c.ImmobileDepuis >= 0
            && Maintenant - c.ImmobileDepuis >= S.Reglages.DelaiEcriture - 2 * S.Pas;
        if (!delai) {
            // A cut for the budget: while it is spent (or the room wanted
            // for a newcomer), the largest first.
            if (tenusCoupe <= S.Reglages.Budget / 4 * 3 && !pression) {
                m << " while " << tenusCoupe << " are held of a budget of " << S.Reglages.Budget;
                Echec(TPromesse::Coupe, m.str());
            } else if (precedente >= 0 && tenu > precedente + precedente / 8) {
                m << " after one holding " << precedente << " in the same look";
                Echec(TPromesse::Coupe, m.str());
            }
            precedente = tenu;
            moindreCoupe = moindreCoupe < 0 ? tenu : std::min(moindreCoupe, tenu);
            if (c.File > 0)
                moindreFile = moindreFile < 0 ? tenu : std::min(moindreFile, tenu);
        }
        tenusCoupe -= tenu;
        Fermer(c, "cut");
    }
    // None left standing judged still that holds clearly more than one cut.
    if (moindreCoupe >= 0) {
        for (const std::vector<int>* l : {&Vivants, &Passifs})
            for (int i : *l) {
                const TClient& c = Clients[i];
                TInstant echeance = 0;
                if (c.Ferme || !Immobile(c, DepasseDepuis, echeance) || Maintenant < echeance + 2 * PeriodeGarde + 2 * S.Pas
                    || c.DitTotal <= moindreCoupe + moindreCoupe / 8)
                    continue;
                std::ostringstream m;
                m << "a connection holding " << moindreCoupe << " cut for the budget while " << NomGenre(c.Genre)
                  << " #" << c.Id << " holding " << c.DitTotal << " stands still since "
                  << (c.File > 0 ? c.ImmobileDepuis : c.SuiviDepuis) << ", uncut" << Etat(c);
                Echec(TPromesse::Coupe, m.str());
                break;
            }
    }
    // A queue is cut only once every connection holding clearly more that
    // stood still (for the policy to see it so: DelaiDrainage and the
    // system's count, a look into the spent budget) is gone: judged or
    // not, the larger go first.
    if (moindreFile >= 0) {
        for (const std::vector<int>* l : {&Vivants, &Passifs})
            for (int i : *l) {
                const TClient& c = Clients[i];
                TInstant echeance = 0;
                if (c.Ferme || c.DitTotal <= moindreFile + moindreFile / 8 || !Immobile(c, DepasseDepuis, echeance))
                    continue;
                const TInstant immobile = c.File > 0 ? c.ImmobileDepuis : c.SuiviDepuis;
                if (Maintenant < std::max(immobile + S.Reglages.DelaiDrainage + 50, DepasseDepuis + PeriodeGarde)
                                     + 2 * S.Pas)
                    continue;
                std::ostringstream m;
                m << "a queue holding " << moindreFile << " cut for the budget while " << NomGenre(c.Genre) << " #"
                  << c.Id << " holding " << c.DitTotal << " stands still since " << immobile << ", uncut" << Etat(c);
                Echec(TPromesse::Coupe, m.str());
                break;
            }
    }
    return true;
}

void TSimulation::Relire()
{
    for (TPolitique::TIdent id : P.PrendreRelectures(Maintenant)) {
        if (id == 0 || id > Clients.size())
            continue;
        TClient& c = Clients[id - 1];
        if (c.Ferme)
            continue;
        if (!c.ReponduPropre)
            NouveauRelu = Maintenant;
        c.Attente = false;
        Servir(c);
    }
    Tourner();
}

void TSimulation::Lacher(uint64_t ASequence)
{
    TSuivi& f = Suivis[ASequence - 1];
    if (f.Lache || f.Repondu)
        return;
    f.Lache = true;
    SortirOuvert(f);
    Sursis.push_back({Maintenant + S.Reglages.DelaiOubli + PeriodeGarde + 2 * S.Pas, ASequence});
    SursisStricts.push_back({Maintenant + S.Reglages.DelaiOubli, ASequence});
}

void TSimulation::Repondre(uint64_t ASequence)
{
    TSuivi& f = Suivis[ASequence - 1];
    if (f.Repondu)
        return;
    f.Repondu = true;
    if (!f.Lache)
        SortirOuvert(f);
    if (!f.Oublie)
        SortirCompte(f);
    TClient& c = Clients[f.Client];
    if (!f.Oublie)
        --c.Attendus;
    if (!f.OublieStrict)
        --c.AttendusStricts;
}

// Its answer awaited no more, or its order known read: it holds no one
// back (rules 2 and 4); a client gone counts for nothing already.
void TSimulation::SortirOuvert(const TSuivi& f)
{
    TClient& c = Clients[f.Client];
    --c.Ouverts;
    c.OctetsOuverts -= f.Taille;
    c.Inconnus -= f.Inconnue;
    c.Nouvelles -= f.Nouvelle;
    if (c.Ferme)
        return;
    --OuvertsTous;
    OctetsOuvertsTous -= f.Taille;
    NouvellesTous -= f.Nouvelle;
}

// Answered, or forgotten: off its client's mark (rule 1).
void TSimulation::SortirCompte(const TSuivi& f)
{
    TClient& c = Clients[f.Client];
    --c.Comptes;
    c.OctetsComptes -= f.Taille;
}

// The reference: an order stops counting at the main server when its answer
// comes or a later one's does (it was read), or when the link is lost;
// never from silence alone. Its client's awaited answer goes with its
// answer, or DelaiOubli after the order was known read or lost (Sursis),
// plus the watch's period and a step for the policy to see it.
// DelaiReponseAttendue is longer than any run.
void TSimulation::Avancer()
{
    while (!Sursis.empty() && Sursis.front().Echeance <= Maintenant) {
        TSuivi& f = Suivis[Sursis.front().Sequence - 1];
        if (!f.Repondu && !f.Oublie) {
            f.Oublie = true;
            --Clients[f.Client].Attendus;
            SortirCompte(f);
        }
        Sursis.pop_front();
    }
    while (!SursisStricts.empty() && SursisStricts.front().Echeance <= Maintenant) {
        TSuivi& f = Suivis[SursisStricts.front().Sequence - 1];
        if (!f.Repondu && !f.OublieStrict) {
            f.OublieStrict = true;
            --Clients[f.Client].AttendusStricts;
        }
        SursisStricts.pop_front();
    }
}

size_t TSimulation::CompterActives() const
{
    size_t n = 0;
    for (int i : Vivants) {
        const TClient& c = Clients[i];
        if (c.Ferme)
            continue;
        // Whether it waits or is held is the policy's to say.
        if (c.File > 0 || c.Sortant > 0 || c.Attente || c.Bloquee || c.AttendAdmission || c.Admis > 0
            || c.PartielLu > 0 || c.OctetsGardes > 0 || (c.PeutAttendre && P.Attendues(c.Id) > 0)
            || P.Attente(c.Id) != TPolitique::TAttente::Aucune || P.Retenue(c.Id) || P.Tenu(c.Id).File > 0)
            ++n;
    }
    for (int i : Passifs) {
        const TClient& c = Clients[i];
        if (!c.Ferme
            && (c.Attente || c.Bloquee || c.AttendAdmission || c.Admis > 0 || c.PartielLu > 0
                || P.Attente(c.Id) != TPolitique::TAttente::Aucune || P.Retenue(c.Id)))
            ++n;
    }
    return n;
}

// The bound on what the relay holds, from the header's rules, each term from
// what the model knows:
//   the budget
//   + a quarter of it: answers awaited under the cap (rule 4) landing once
//     it is spent, at their known sizes, and the one answer past the cap
//     (on its way, or landed and held)
//   + InconnuesMax answers of unknown size on their way (rule 3), each as
//     large as the largest of them
//   + for each client, the most one of its answers exceeds what it was
//     counted at (its last answer's size: rule 1), if it does
//   + what is read and not carried yet, and frames admitted whole
//   + the link's own queue.
// And for each client, its bytes wherever they are (queue, pool, on their
// way) within its mark, two of its largest answers, and what its answers of
// known kind exceed their count by.
void TSimulation::Verifier()
{
    const int64_t tenus = ModeleTenus;
    const int64_t budget = S.Reglages.Budget;
    int64_t ecarts = 0;
    // The one answer past the cap, on its way or landed.
    int64_t plusGrande = 0;
    // Only the living hold answers (a partial frame or an idle one none).
    for (int i : Vivants) {
        TClient& c = Clients[i];
        if (c.Ferme)
            continue;
        VerifierOubli(c);
        const int64_t sien = c.File + c.Sortant + c.EnChemin;
        if (sien == 0 && !c.SignaleMarque)
            continue;
        plusGrande = std::max(plusGrande, std::min(c.File + c.Sortant, c.PlusGrandeRecue));
        ecarts += std::max<int64_t>({0, c.PlusGrandEnChemin, c.File + c.Sortant > 0 ? c.EcartFile : 0});
        if (S.Reglages.SeuilHaut <= 0)
            continue;
        // Its mark, one order past it and one answer of unknown size, and
        // what its answers of known kind exceed their count by.
        const int64_t limite = S.Reglages.SeuilHaut + 2 * std::max(c.ReponseMax, S.Reglages.ReponseAttendueMin)
            + c.EcartsEnChemin + (c.File + c.Sortant > 0 ? c.EcartsFile : 0);
        const bool trop = sien > limite;
        if (trop && !c.SignaleMarque) {
            std::ostringstream m;
            m << NomGenre(c.Genre) << " #" << c.Id << " has " << sien << " bytes of answers (queue " << c.File
              << ", pool " << c.Sortant << ", on their way " << c.EnChemin
              << "), past its mark, two of its largest answers and what they exceed their count by (" << limite
              << ")" << Etat(c);
            Echec(TPromesse::Memoire, m.str());
        }
        c.SignaleMarque = trop;
    }
    int64_t inconnue = 0;
    auto voir = [&](const TOrdreLien& o) {
        if (o.Ignoree)
            return;
        plusGrande = std::max(plusGrande, o.Reponse);
        if (o.Inconnue)
            inconnue = std::max(inconnue, o.Reponse);
    };
    for (const TOrdreLien& o : FileLien)
        voir(o);
    for (const TOrdreLien& o : TamponLien)
        voir(o);
    for (const TDescente& d : Descentes)
        voir(d.Ordre);
    for (const TDecodage& d : Decodages)
        voir(d.Ordre);
    if (EnTraitement)
        voir(Courant);
    const int64_t borne = budget + budget / 4 + plusGrande + int64_t(S.Reglages.InconnuesMax) * inconnue + ecarts
        + ModeleLuAdmis + OctetsFileLien;
    R.ExcesMax = std::max(R.ExcesMax, tenus - budget);
    R.Pic = std::max(R.Pic, tenus);
    R.MargeMin = std::min(R.MargeMin, borne - tenus);
    if (tenus > borne && !MemoireSignalee) {
        std::ostringstream m;
        m << "holds " << tenus << " bytes, past the bound " << borne << " (budget " << budget << ", largest answer "
          << plusGrande << ", of unknown size " << inconnue << ", answers past their count " << ecarts
          << ", read and admitted " << ModeleLuAdmis << ", the link's queue " << OctetsFileLien << "); largest:";
        std::vector<std::pair<int64_t, int>> gros;
        for (const std::vector<int>* l : {&Vivants, &Passifs})
            for (int i : *l)
                if (!Clients[i].Ferme && Clients[i].DitTotal > 0)
                    gros.push_back({Clients[i].DitTotal, i});
        std::sort(gros.rbegin(), gros.rend());
        for (size_t k = 0; k < std::min<size_t>(3, gros.size()); ++k) {
            const TClient& c = Clients[gros[k].second];
            m << " " << NomGenre(c.Genre) << " #" << c.Id << " " << c.DitTotal << " (queue " << c.File << ", pool "
              << c.Sortant << ", still since " << (c.File > 0 ? c.ImmobileDepuis : -1) << ")";
        }
        Echec(TPromesse::Memoire, m.str());
    }
    MemoireSignalee = tenus > borne;
    // One-sided: never more at the main server than the reference lets be.
    if (P.EnVolLien() > SommeLigne && !EnVolSignale) {
        std::ostringstream m;
        m << "EnVolLien() " << P.EnVolLien() << " where the orders still at the main server weigh at most "
          << SommeLigne;
        Echec(TPromesse::Oubli, m.str());
    }
    EnVolSignale = P.EnVolLien() > SommeLigne;
}

// Its awaited answers, as the policy counts them, against the reference's.
void TSimulation::VerifierOubli(TClient& c)
{
    if (!c.PeutAttendre && c.RetardDepuis < 0 && c.TropDepuis < 0 && !c.SignaleOubli)
        return;
    // Once seen at zero with none awaited, only an order carried makes
    // it count again.
    const int64_t attendues = c.PeutAttendre ? P.Attendues(c.Id) : 0;
    if (c.Attendus == 0 && attendues == 0)
        c.PeutAttendre = false;
    // How long its awaited answers outlived DelaiOubli, for the report.
    if (c.AttendusStricts == 0 && attendues > 0) {
        if (c.RetardDepuis < 0)
            c.RetardDepuis = Maintenant;
        R.OubliMax = std::max(R.OubliMax, Maintenant - c.RetardDepuis);
    } else {
        c.RetardDepuis = -1;
    }
    // An answer names its client, not its order: one that comes for a
    // later order is taken for the oldest, and a skipped order's count
    // goes once its place in the line is passed, a DelaiOubli later.
    if (c.Attendus == 0 && c.PeutAttendre) {
        if (c.TropDepuis < 0)
            c.TropDepuis = Maintenant;
    } else {
        c.TropDepuis = -1;
    }
    const bool enTrop = c.TropDepuis >= 0
        && Maintenant - c.TropDepuis > 2 * S.Reglages.DelaiOubli + PeriodeGarde + 2 * S.Pas;
    if (enTrop && !c.SignaleOubli) {
        std::ostringstream m;
        m << NomGenre(c.Genre) << " #" << c.Id << ": " << P.Attendues(c.Id)
          << " bytes still awaited, none of its orders is still awaited" << Etat(c);
        Echec(TPromesse::Oubli, m.str());
    }
    c.SignaleOubli = enTrop;
}

// Over the budget, a connection that does not drain is cut within its
// window once the budget is spent (a larger one still may go first); past
// its mark, one whose reader took nothing for DelaiEcriture is cut.
void TSimulation::VerifierCoupes()
{
    const int64_t budget = S.Reglages.Budget;
    SuivreBudget();
    // A look, and one more: the policy's total is the transport's, told
    // before its decisions, not at every change.
    const TInstant grace = 2 * PeriodeGarde + 2 * S.Pas;
    if (Depasse && ModeleTenus > budget) {
        struct TImmobile {
            int64_t Tenu;
            TInstant Echeance;
            int Client;
        };
        std::vector<TImmobile> immobiles;
        for (const std::vector<int>* l : {&Vivants, &Passifs})
            for (int i : *l) {
                const TClient& c = Clients[i];
                TInstant echeance = 0;
                if (!c.Ferme && Immobile(c, DepasseDepuis, echeance))
                    immobiles.push_back({c.DitTotal, echeance, i});
            }
        std::sort(immobiles.begin(), immobiles.end(),
                  [](const TImmobile& a, const TImmobile& b) { return a.Tenu > b.Tenu; });
        TInstant echeance = 0;
        for (const TImmobile& x : immobiles) {
            echeance = std::max(echeance, x.Echeance);
            const TInstant retard = Maintenant - (echeance + grace);
            if (retard <= 0)
                continue;
            R.RetardCoupe = std::max(R.RetardCoupe, retard);
            TClient& c = Clients[x.Client];
            if (!c.SignaleRetard) {
                c.SignaleRetard = true;
                std::ostringstream m;
                m << "over the budget since " << DepasseDepuis << " (" << ModeleTenus << " held), "
                  << NomGenre(c.Genre) << " #" << c.Id << " holding " << x.Tenu << " stands still, uncut "
                  << retard << " ms past its window" << Etat(c);
                Echec(TPromesse::Coupe, m.str());
            }
        }
    }
    if (S.Reglages.DelaiEcriture > 0 && S.Reglages.SeuilHaut > 0)
        for (int i : Vivants) {
            TClient& c = Clients[i];
            if (c.Ferme || c.SignaleRetard || c.File <= S.Reglages.SeuilHaut || c.ImmobileDepuis < 0
                || Maintenant - c.ImmobileDepuis <= S.Reglages.DelaiEcriture + 50 + grace)
                continue;
            c.SignaleRetard = true;
            std::ostringstream m;
            m << NomGenre(c.Genre) << " #" << c.Id << " past its mark, its queue of " << c.File
              << " untouched since " << c.ImmobileDepuis << ", uncut" << Etat(c);
            Echec(TPromesse::Coupe, m.str());
        }
}

// A good client's exchange not answered yet counts as well. The time the
// main server was down is not the relay's.
void TSimulation::VerifierAttentes()
{
    for (int i : Vivants) {
        TClient& c = Clients[i];
        if (c.Ferme || !Servi(c.Genre) || !c.EnAttenteReponse || c.EchangeCourant < 0)
            continue;
        TEchange& e = Echanges[c.EchangeCourant];
        if (e.Perdu)
            continue;
        // Carried, those carried since went behind it.
        if (e.Porte < 0)
            e.UnOrdre = std::max(e.UnOrdre, PlusGrosPorteDepuis(e.Envoi));
        const TInstant relais = Maintenant - e.Envoi - TInstant(e.Travail + e.UnOrdre) - (TempsPanne - e.PanneAuEnvoi);
        // Its wait counts for as long as it lasts: one never answered is not
        // the figure of the look that found it late.
        if (e.Signale) {
            R.ServiceMaxRelais = std::max(R.ServiceMaxRelais, relais);
            continue;
        }
        if (relais > ServiceMax) {
            e.Signale = true;
            R.ServiceMaxRelais = std::max(R.ServiceMaxRelais, relais);
            std::ostringstream m;
            m << NomGenre(c.Genre) << " #" << c.Id << " still unanswered after " << Maintenant - e.Envoi << " ms, "
              << relais << " ms of it the relay's (read " << e.Pret << ", carried " << e.Porte << ", answered "
              << e.Emise << ")" << Etat(c);
            Echec(TPromesse::Service, m.str());
        }
    }
}

// Rule 9 as the model sees it: a connection is left unread only while a
// cause may stand, each weighed on the generous side (every order awaited
// at the largest answer it may be counted at). Once none does, its wait
// ends within a look and a step.
void TSimulation::VerifierSansCause()
{
    const TPolitique::TReglages& r = S.Reglages;
    if (r.SeuilHaut <= 0)
        return;
    const int64_t reponse = std::max({r.ReponseAttendueMin, r.SeuilHaut / 4, PlusGrandeVue});
    const int64_t ouverts = OctetsOuvertsTous + int64_t(OuvertsTous) * reponse;
    // The budget and the cap (a quarter of the budget, at least) are let
    // go at three quarters.
    const bool budget = ModeleTenus > r.Budget / 4 * 3;
    const bool plafond = ouverts > r.Budget / 4 / 4 * 3;
    // Newcomers' slots: as many as the room takes at an unknown answer's
    // weight, one at least, one once the budget is spent.
    const int64_t inconnue = std::max<int64_t>({r.SeuilHaut / 4, PlusGrandeVue, 1});
    const int64_t places = budget ? 1
                                  : std::clamp<int64_t>((r.Budget - ModeleTenus - ouverts) / inconnue, 1,
                                                        std::max<int64_t>(int64_t(r.InconnuesMax), 1));
    // A client never answered whose order waits in the relay for the link
    // may hold a slot too (counted generously: any such order ready).
    int64_t enRelais = 0;
    for (const std::vector<int>* l : {&Vivants, &Passifs})
        for (int i : *l)
            if (const TClient& c = Clients[i]; !c.Ferme && c.Logue && !c.ReponduPropre && !c.Gardes.empty())
                ++enRelais;
    const bool nouveaux = NouvellesTous + enRelais >= places;
    // Room for a large answer (2): one answered whose next may draw more
    // than the least an answer counts waits while the budget and the cap,
    // less all held and awaited, leave no room for it (the budget at most);
    // those waiting for room share it. Its next is counted, generously, at
    // the largest its kind may draw (a kind is shared by the clients of one
    // behaviour).
    std::unordered_map<int, int64_t> parGenre;
    for (const TClient& c : Clients)
        if (!c.ClassesPropres)
            parGenre[int(c.Genre)] = std::max(parGenre[int(c.Genre)], c.ReponseMax);
    const auto grande = [&](const TClient& c) {
        if (!c.ReponduPropre)
            return int64_t(0);
        const int64_t classe = c.ClassesPropres ? c.ReponseMax : parGenre[int(c.Genre)];
        return std::min(std::max({c.ReponseMax, c.PlusGrandeRecue, classe}), r.Budget);
    };
    const int64_t place = r.Budget + r.Budget / 4 - ModeleTenus - ouverts;
    int64_t enPlace = 0;
    for (const std::vector<int>* l : {&Vivants, &Passifs})
        for (int i : *l)
            if (const TClient& c = Clients[i]; !c.Ferme && c.Attente && grande(c) > r.ReponseAttendueMin)
                enPlace += grande(c);
    const TInstant grace = PeriodeGarde + 2 * S.Pas;
    for (const std::vector<int>* l : {&Vivants, &Passifs})
        for (int i : *l) {
            TClient& c = Clients[i];
            if (c.Ferme || !c.Attente) {
                c.SansCauseDepuis = -1;
                continue;
            }
            // Its mark (1, let go at half), its first answer (3), then, but
            // for a large frame under way, the budget and the cap (2, 4: an
            // order known read holds no one) and the newcomers' slots (3).
            const bool marque =
                c.File + c.Sortant + c.OctetsComptes + int64_t(c.Comptes) * reponse > r.SeuilHaut / 2;
            const bool tient = c.File + c.Sortant > 0 || c.Ouverts > 0;
            const bool sansPlace = grande(c) > r.ReponseAttendueMin && place < enPlace;
            const bool cause = marque || c.Inconnus > 0 || c.Nouvelles > 0
                || (c.Admis == 0
                    && (((budget || plafond) && tient) || (!c.ReponduPropre && nouveaux) || sansPlace));
            // The never answered are let go as many at a look as there are
            // slots, the latest to wait first: while others go, it waits its
            // turn.
            if (cause || (!c.ReponduPropre && NouveauRelu == Maintenant)) {
                c.SansCauseDepuis = -1;
                continue;
            }
            if (c.SansCauseDepuis < 0)
                c.SansCauseDepuis = Maintenant;
            const TInstant duree = Maintenant - c.SansCauseDepuis;
            R.SansCauseMax = std::max(R.SansCauseMax, duree);
            if (duree > grace && !c.SignaleAttente) {
                c.SignaleAttente = true;
                std::ostringstream m;
                m << NomGenre(c.Genre) << " #" << c.Id << " left unread " << duree
                  << " ms with no cause standing (its queue " << c.File << ", pool " << c.Sortant << ", "
                  << c.Comptes << " orders on its mark, " << c.Ouverts << " awaited, " << OuvertsTous
                  << " awaited by all, at most " << ouverts << ", newcomers' slots " << NouvellesTous << " of "
                  << places << ")" << Etat(c);
                Echec(TPromesse::Attente, m.str());
            }
        }
}

TResultat TSimulation::Executer()
{
    Creer();
    for (Maintenant = 0; Maintenant <= S.Duree; Maintenant += S.Pas) {
        Arrivees();
        Serveur();
        Descendre();
        Coder();
        Relire();
        for (size_t k = 0; k < Vivants.size(); ++k) {
            TClient& c = Clients[Vivants[k]];
            if (c.Ferme)
                continue;
            Agir(c);
            if (!c.Ferme && !c.Attente && !c.AttendAdmission && c.Envoyes > c.LusRelais)
                Servir(c);
        }
        if (!EnAdmission.empty()) {
            std::vector<int> attente;
            attente.swap(EnAdmission);
            for (int i : attente) {
                TClient& c = Clients[i];
                if (c.Ferme || !c.AttendAdmission)
                    continue;
                if (Admissible(c.Trames.front().Taille)) {
                    c.AttendAdmission = false;
                    Bloquer(c, false);
                    Servir(c);
                } else {
                    EnAdmission.push_back(i);
                }
            }
        }
        Tourner();
        if (Garder())
            Relire();
        if (VivantsAReduire) {
            VivantsAReduire = false;
            std::erase_if(Vivants, [this](int i) { return Clients[i].Ferme; });
            std::erase_if(Passifs, [this](int i) { return Clients[i].Ferme; });
        }
        Avancer();
        Verifier();
        VerifierCoupes();
        VerifierSansCause();
        if (Maintenant >= ProchainControle) {
            ProchainControle += 1000;
            VerifierAttentes();
        }
    }
    for (const TClient& c : Clients) {
        if (c.Genre != TGenre::Nouveau || !c.Ouvert)
            continue;
        ++R.Nouveaux;
        TInstant attente = 0;
        if (c.EnAttenteReponse && c.EchangeCourant >= 0 && !c.Ferme)
            attente = Maintenant - Echanges[c.EchangeCourant].Envoi;
        // Come too late to have its chance: not counted.
        if (c.Etapes > 0 && !c.Ferme && attente <= 10000 && c.PireEtape <= 10000) {
            --R.Nouveaux;
            continue;
        }
        R.NouveauxLents += std::max(c.PireEtape, attente) > 10000;
    }
    return R;
}
namespace {

TPolitique::TReglages Reglages(int64_t ABudget)
{
    TPolitique::TReglages r;
    r.Budget = ABudget;
    r.SeuilHaut = 2 * Mio;
    r.ReponseAttendueMin = 64 * Kio;
    r.DebitDrainageMin = 8 * Kio;
    r.DelaiDrainage = 250;
    r.Fenetre = 0;
    r.FenetreMax = 8000;
    r.DelaiEcriture = 30000;
    r.DelaiReponseAttendue = 300000;
    r.DelaiOubli = 2000;
    r.DelaiEnVolLien = 250;
    r.EnVolLienMin = 256 * Kio;
    return r;
}

TGroupe Groupe(TGenre AGenre, int ANombre, TInstant ADebut, TInstant AEcart = 0)
{
    TGroupe g;
    g.Genre = AGenre;
    g.Nombre = ANombre;
    g.Debut = ADebut;
    g.Ecart = AEcart;
    switch (AGenre) {
    case TGenre::NonLecteur:
        g.ReponseMin = 256 * Kio;
        g.ReponseMax = 1 * Mio;
        g.Periode = 200;
        g.TamponReception = 64 * Kio;
        break;
    case TGenre::LecteurLent:
        g.Debit = 16 * Kio;
        g.ReponseMin = 128 * Kio;
        g.ReponseMax = 512 * Kio;
        g.Periode = 500;
        g.TamponReception = 128 * Kio;
        break;
    case TGenre::Amplificateur:
        g.ReponseMin = 1 * Mio;
        g.ReponseMax = 32 * Mio;
        g.TamponReception = 2 * Mio;
        g.Periode = 3000;
        break;
    case TGenre::Televerseur:
        g.Debit = 512 * Kio;
        g.Trame = 4 * Mio;
        g.ReponseMin = g.ReponseMax = 1 * Kio;
        g.Periode = 2000;
        break;
    case TGenre::Fuyard:
        g.Debit = 8 * Mio;
        g.Trame = 4 * Mio;
        break;
    case TGenre::Nouveau:
        g.ReponseMin = 256;
        g.ReponseMax = 4 * Kio;
        break;
    default:
        break;
    }
    return g;
}

TGroupe Avec(TGroupe g, void (*AModifier)(TGroupe&))
{
    AModifier(g);
    return g;
}

// A good newcomer every 2 s, as the end-to-end legs send them:
// identification, authentication, login, and one order counted.
TGroupe NouveauxDesJambes(TInstant ADuree)
{
    TGroupe g = Groupe(TGenre::Nouveau, int(ADuree / 2000) - 1, 1500, 2000);
    g.Etapes = 4;
    return g;
}

// Twelve logged-in clients one every 2 s whose 1 KiB orders draw 32 MiB
// answers they never read, beside a regular and newcomers.
void NonLecteursDe32(TScenario& s, bool AHasard)
{
    s.Reglages.SeuilHaut = 4 * Mio;
    TGroupe n = Groupe(TGenre::NonLecteur, 12, 1000, 2000);
    n.ReponseMin = n.ReponseMax = 32 * Mio;
    n.Hasard = AHasard;
    // As the legs run end to end: everyone's orders of one kind, whose
    // answers the parameters make large or small.
    s.Groupes = {Groupe(TGenre::Habitue, 2, 0, 500), n, NouveauxDesJambes(s.Duree)};
    for (TGroupe& g : s.Groupes)
        g.ClasseHabitues = true;
}

} // namespace

std::vector<TScenario> Scenarios()
{
    std::vector<TScenario> t;
    auto scenario = [&t](const char* ANom, int64_t ABudget, TInstant ADuree) -> TScenario& {
        TScenario s;
        s.Nom = ANom;
        s.Graine = 1000 + t.size();
        s.Duree = ADuree;
        s.Reglages = Reglages(ABudget);
        t.push_back(s);
        return t.back();
    };
    {
        TScenario& s = scenario("regulars", 16 * Mio, 30000);
        s.Groupes = {Groupe(TGenre::Habitue, 100, 0, 20)};
    }
    {
        // A crowd while the budget is spent by non-readers.
        TScenario& s = scenario("crowd", 16 * Mio, 30000);
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 50), Groupe(TGenre::NonLecteur, 16, 1000, 200),
                     Groupe(TGenre::Nouveau, 300, 8000)};
    }
    {
        TScenario& s = scenario("non-readers one after another", 16 * Mio, 60000);
        s.Groupes = {Groupe(TGenre::Habitue, 30, 0, 30), Groupe(TGenre::NonLecteur, 50, 500, 1000),
                     Groupe(TGenre::Nouveau, 60, 2000, 900)};
    }
    {
        TScenario& s = scenario("slow readers among non-readers", 16 * Mio, 60000);
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 50),
                     Avec(Groupe(TGenre::LecteurLent, 3, 0, 300), [](TGroupe& g) { g.Debit = 16 * Kio; }),
                     Avec(Groupe(TGenre::LecteurLent, 3, 100, 300), [](TGroupe& g) { g.Debit = 32 * Kio; }),
                     Avec(Groupe(TGenre::LecteurLent, 3, 200, 300), [](TGroupe& g) { g.Debit = 64 * Kio; }),
                     Groupe(TGenre::NonLecteur, 20, 3000, 1500), Groupe(TGenre::Nouveau, 30, 5000, 1500)};
    }
    {
        // Segments of 16 KiB: the slow readers' window opens in bursts.
        TScenario& s = scenario("slow readers, large segments", 16 * Mio, 60000);
        s.Mss = 16 * Kio;
        s.Groupes = {Groupe(TGenre::Habitue, 10, 0, 50),
                     Avec(Groupe(TGenre::LecteurLent, 4, 0, 300), [](TGroupe& g) { g.Debit = 16 * Kio; }),
                     Avec(Groupe(TGenre::LecteurLent, 4, 100, 300),
                          [](TGroupe& g) {
                              g.Debit = 32 * Kio;
                              g.TamponReception = 512 * Kio;
                          }),
                     Groupe(TGenre::NonLecteur, 20, 2000, 1000)};
    }
    {
        TScenario& s = scenario("amplifying answers", 32 * Mio, 45000);
        s.Groupes = {Groupe(TGenre::Habitue, 30, 0, 30), Groupe(TGenre::Amplificateur, 6, 500, 700),
                     Groupe(TGenre::Nouveau, 40, 3000, 700), Groupe(TGenre::Nouveau, 100, 20000)};
    }
    {
        TScenario& s = scenario("uploaders, slow main server", 16 * Mio, 45000);
        s.DebitServeur = 256 * Kio;
        s.TempsOrdre = 2;
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 50),
                     Avec(Groupe(TGenre::Televerseur, 6, 500, 1000),
                          [](TGroupe& g) {
                              g.Debit = 256 * Kio;
                              g.Trame = 3 * Mio;
                          }),
                     Groupe(TGenre::Nouveau, 40, 2000, 900)};
    }
    {
        TScenario& s = scenario("uploaders among non-readers", 16 * Mio, 45000);
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 50),
                     Avec(Groupe(TGenre::Televerseur, 4, 0, 500), [](TGroupe& g) { g.Debit = 32 * Kio; }),
                     Avec(Groupe(TGenre::Televerseur, 4, 200, 500), [](TGroupe& g) { g.Debit = 1 * Mio; }),
                     Groupe(TGenre::NonLecteur, 20, 1000, 700)};
    }
    {
        // They come in pairs: two orders that are never answered, back to back.
        TScenario& s = scenario("leavers of unanswered orders", 16 * Mio, 40000);
        s.Groupes = {Groupe(TGenre::Habitue, 30, 0, 30), Groupe(TGenre::Fuyard, 10, 1000, 3000),
                     Groupe(TGenre::Fuyard, 10, 1010, 3000),
                     Avec(Groupe(TGenre::Fuyard, 10, 1700, 2000), [](TGroupe& g) { g.SortTot = true; }),
                     Groupe(TGenre::Nouveau, 40, 2000, 800)};
    }
    {
        // Two orders a second apart that a quiet main server never answers:
        // each stops counting DelaiOubli after it went.
        TScenario& s = scenario("two ignored orders, quiet server", 16 * Mio, 12000);
        s.Groupes = {Avec(Groupe(TGenre::Fuyard, 2, 1000, 1000), [](TGroupe& g) { g.Trame = 64 * Kio; }),
                     Groupe(TGenre::Inactif, 1, 0)};
    }
    {
        TScenario& s = scenario("main server ignores orders", 16 * Mio, 40000);
        s.PartIgnoree = 0.2;
        s.DebitServeur = 1 * Mio;
        s.Groupes = {Groupe(TGenre::Habitue, 30, 0, 30),
                     Avec(Groupe(TGenre::LecteurLent, 4, 0, 300), [](TGroupe& g) { g.Debit = 64 * Kio; }),
                     Groupe(TGenre::NonLecteur, 10, 1000, 2000), Groupe(TGenre::Amplificateur, 3, 500, 1000),
                     Groupe(TGenre::Nouveau, 40, 2000, 800)};
    }
    {
        TScenario& s = scenario("main server restarts", 16 * Mio, 40000);
        s.DebitServeur = 1 * Mio;
        s.Redemarrages = {7000, 15000, 15800, 26000};
        s.DureePanne = 700;
        s.Groupes = {Groupe(TGenre::Habitue, 40, 0, 30), Groupe(TGenre::NonLecteur, 10, 1000, 1500),
                     Groupe(TGenre::Fuyard, 8, 2000, 3000), Groupe(TGenre::Nouveau, 50, 2000, 600),
                     Groupe(TGenre::Televerseur, 2, 3000, 5000)};
    }
    {
        // One non-reader past its mark, the budget far: its write time-out.
        TScenario& s = scenario("a non-reader under the budget", 256 * Mio, 45000);
        s.Groupes = {Groupe(TGenre::Habitue, 5, 0, 100),
                     Avec(Groupe(TGenre::NonLecteur, 1, 1000), [](TGroupe& g) { g.ReponseMin = g.ReponseMax = 1 * Mio; })};
    }
    // Twelve clients that never read their 32 MiB answers, one every 2 s,
    // beside a regular and newcomers (identification, login, an order), on
    // the relay's defaults; the main server makes its answers at once, or
    // at 4, 8 and 32 MiB/s one after another. At once and at 8 MiB/s, of
    // random bytes, they are the end-to-end legs a and d (bench_attaques'
    // rows; b, c and e come last).
    for (const int64_t fabrication : {int64_t(0), 4 * Mio, 8 * Mio, 32 * Mio}) {
        const std::string nom = fabrication == 0 ? std::string("a. twelve non-readers of 32 MiB, random")
            : fabrication == 8 * Mio
            ? std::string("d. twelve non-readers, answers at 8 MiB/s")
            : "twelve non-readers, answers at " + std::to_string(fabrication / Mio) + " MiB/s";
        TScenario& s = scenario(nom.c_str(), 256 * Mio, 40000);
        NonLecteursDe32(s, fabrication == 0 || fabrication == 8 * Mio);
        if (fabrication > 0)
            s.DebitFabrication = fabrication;
    }
    {
        // Clients that read their 32 MiB answers at once, beside newcomers.
        TScenario& s = scenario("readers of 32 MiB beside newcomers", 256 * Mio, 40000);
        s.Reglages.SeuilHaut = 4 * Mio;
        s.Groupes = {Groupe(TGenre::Habitue, 5, 0, 100),
                     Avec(Groupe(TGenre::Amplificateur, 2, 500, 1500),
                          [](TGroupe& g) {
                              g.ReponseMin = g.ReponseMax = 32 * Mio;
                              g.Periode = 4000;
                          }),
                     Groupe(TGenre::Nouveau, 40, 2000, 800)};
    }
    {
        // Slow readers pipelining up to their marks beside a fast main
        // server: what they await is held to the cap, what they hold to the
        // budget.
        TScenario& s = scenario("slow readers, fast main server", 16 * Mio, 40000);
        s.Groupes = {Groupe(TGenre::Habitue, 10, 0, 100),
                     Avec(Groupe(TGenre::LecteurLent, 30, 500),
                          [](TGroupe& g) {
                              g.Debit = 32 * Kio;
                              g.ReponseMin = 256 * Kio;
                              g.Periode = 10;
                          }),
                     Groupe(TGenre::Nouveau, 30, 3000, 1000)};
    }
    {
        // Readers of answers of a few MiB that the main server makes at
        // 8 MiB/s: the link takes what it makes in DelaiEnVolLien.
        TScenario& s = scenario("readers of large answers made slowly", 32 * Mio, 40000);
        s.DebitFabrication = 8 * Mio;
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 50),
                     Avec(Groupe(TGenre::Amplificateur, 8, 500, 300),
                          [](TGroupe& g) {
                              g.ReponseMin = 1 * Mio;
                              g.ReponseMax = 3 * Mio;
                              g.Periode = 500;
                          }),
                     Groupe(TGenre::Nouveau, 30, 3000, 1000)};
    }
    {
        // One that sends its orders back to back, each drawing 32 MiB it
        // never reads: one answer of unknown size at a time.
        TScenario& s = scenario("a non-reader pipelining 32 MiB answers", 256 * Mio, 20000);
        s.Reglages.SeuilHaut = 4 * Mio;
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 50),
                     Avec(Groupe(TGenre::NonLecteur, 1, 3000),
                          [](TGroupe& g) {
                              g.ReponseMin = g.ReponseMax = 32 * Mio;
                              g.Periode = 10;
                          })};
    }
    {
        // Orders of kinds never seen (a relay just started), beside clients
        // whose orders the main server reads and never answers: a slot for
        // an answer of unknown size comes back once its order is known read.
        TScenario& s = scenario("unknown kinds beside ignored orders", 16 * Mio, 30000);
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 50),
                     Avec(Groupe(TGenre::Amplificateur, 4, 2000, 100),
                          [](TGroupe& g) {
                              g.Ignore = true;
                              g.ClassesPropres = true;
                          }),
                     Avec(Groupe(TGenre::Nouveau, 60, 2500, 300), [](TGroupe& g) { g.ClassesPropres = true; }),
                     Avec(Groupe(TGenre::Nouveau, 40, 15000), [](TGroupe& g) { g.ClassesPropres = true; })};
    }
    {
        // Slow readers between two bursts of their window (seconds apart)
        // while larger non-readers arrive: the larger go first.
        TScenario& s = scenario("slow readers between bursts, non-readers", 16 * Mio, 45000);
        s.Groupes = {Groupe(TGenre::Habitue, 10, 0, 100),
                     Avec(Groupe(TGenre::LecteurLent, 6, 0, 200),
                          [](TGroupe& g) {
                              g.Debit = 16 * Kio;
                              g.TamponReception = 384 * Kio;
                              g.ReponseMin = 256 * Kio;
                          }),
                     Avec(Groupe(TGenre::NonLecteur, 12, 4000, 2500), [](TGroupe& g) {
                         g.ReponseMin = 1 * Mio;
                         g.ReponseMax = 2 * Mio;
                     })};
        s.Mss = 16 * Kio;
    }
    {
        // Thousands that hold nothing the watch must look at.
        TScenario& s = scenario("idle and partial frames", 16 * Mio, 20000);
        s.Groupes = {Groupe(TGenre::Inactif, 3000, 0, 1), Groupe(TGenre::Partiel, 1500, 0, 2),
                     Avec(Groupe(TGenre::Partiel, 6, 500, 500), [](TGroupe& g) { g.Trame = 2 * Mio; }),
                     Groupe(TGenre::Habitue, 20, 0, 50), Groupe(TGenre::NonLecteur, 12, 2000, 1000),
                     Groupe(TGenre::Nouveau, 20, 4000, 500)};
    }
    // Rows aimed at single rules (appended: a row's seed is its place).
    {
        // Two readers of 4 MiB answers at 256 KiB/s hold the room that
        // answers of unknown size are given slots by; a client never
        // answered takes the one slot with an order the main server never
        // answers, the next waits. As the readers drain, room comes back
        // while no answer comes: the wait ends then (nothing else tells it).
        TScenario& s = scenario("room for unknown answers coming back", 18 * Mio, 20000);
        s.Groupes = {Avec(Groupe(TGenre::LecteurLent, 2, 0, 100),
                          [](TGroupe& g) {
                              g.Debit = 256 * Kio;
                              g.ReponseMin = g.ReponseMax = 4 * Mio;
                              g.TamponReception = 256 * Kio;
                          }),
                     Avec(Groupe(TGenre::Amplificateur, 2, 2000, 500), [](TGroupe& g) { g.Ignore = true; })};
    }
    {
        // A crowd logs in at once, each first order waiting for a slot of
        // unknown size; newcomers come after it: the latest to wait go
        // first, not behind the crowd's first orders.
        TScenario& s = scenario("newcomers after a crowd's first orders", 16 * Mio, 12000);
        s.Groupes = {Groupe(TGenre::Habitue, 5, 0, 100),
                     Avec(Groupe(TGenre::Amplificateur, 800, 2000),
                          [](TGroupe& g) {
                              g.ReponseMin = g.ReponseMax = 64 * Kio;
                              g.TamponReception = 256 * Kio;
                          }),
                     Groupe(TGenre::Nouveau, 20, 2100, 100)};
    }
    {
        // Downloaders of large answers whose orders are of the regulars'
        // kind, slow readers holding the room: the regulars' own answers
        // are small, and they are served, not held for room.
        TScenario& s = scenario("regulars sharing their kind with downloaders", 32 * Mio, 30000);
        s.Groupes = {Groupe(TGenre::Habitue, 20, 0, 100),
                     Avec(Groupe(TGenre::Amplificateur, 4, 1000, 500),
                          [](TGroupe& g) {
                              g.ReponseMin = g.ReponseMax = 12 * Mio;
                              g.ClasseHabitues = true;
                          }),
                     Avec(Groupe(TGenre::LecteurLent, 3, 500, 300), [](TGroupe& g) {
                         g.Debit = 32 * Kio;
                         g.ReponseMin = g.ReponseMax = 4 * Mio;
                     })};
    }
    // The end-to-end legs b, c and e (a and d above), on the relay's
    // defaults, their verdicts to agree with the relay's.
    {
        TScenario& s = scenario("b. twelve non-readers of 32 MiB, text", 256 * Mio, 40000);
        NonLecteursDe32(s, false);
    }
    {
        // Four clients pipelining orders that draw 32 MiB answers of random
        // bytes, reading all they get: nobody misbehaves.
        TScenario& s = scenario("c. four readers pipelining 32 MiB answers", 256 * Mio, 40000);
        s.Reglages.SeuilHaut = 4 * Mio;
        TGroupe l = Groupe(TGenre::LecteurLent, 4, 0);
        l.Debit = -1;
        l.ReponseMin = l.ReponseMax = 32 * Mio;
        l.Hasard = true;
        l.Periode = 10;
        s.Groupes = {l, NouveauxDesJambes(s.Duree)};
    }
    // Logged-in clients pipelining orders of AOrdres' sizes (a group each),
    // never reading, beside a main server that reads 512 KiB/s (slower than
    // they send), a regular from ARegulier and the leg's newcomers. As the
    // leg runs end to end: everyone's orders of the flood's kind, known
    // small once the flood has been answered.
    const auto inondation = [&scenario](const char* ANom, TInstant ADuree, int AClients,
                                        std::initializer_list<int64_t> AOrdres, TInstant ARegulier) {
        TScenario& s = scenario(ANom, 256 * Mio, ADuree);
        s.Reglages.SeuilHaut = 4 * Mio;
        s.DebitServeur = 512 * Kio;
        s.Groupes = {Groupe(TGenre::Habitue, 1, ARegulier)};
        for (const int64_t ordre : AOrdres) {
            TGroupe f = Groupe(TGenre::NonLecteur, AClients, 0);
            f.Ordre = ordre;
            f.ReponseMin = 256;
            f.ReponseMax = 1 * Kio;
            f.Periode = 10;
            s.Groupes.push_back(f);
        }
        s.Groupes.push_back(NouveauxDesJambes(s.Duree));
        for (TGroupe& g : s.Groupes)
            g.ClasseHabitues = true;
    };
    inondation("e. 500 pipelining 64 KiB orders, slower main server", 60000, 500, {64 * Kio}, 0);
    // As e, the regular coming 5 s into the flood, as the leg's good client
    // logs in anew: it and the newcomers are never answered beside a crowd
    // pipelining its first orders.
    inondation("f. as e, a regular coming 5 s into the flood", 60000, 500, {64 * Kio}, 5000);
    // As e, smaller, half the flood's orders of 16 KiB: of one kind, their
    // times at the main server differ, and a newcomer's order of that kind
    // is passed by smaller ones unless it keeps its room.
    inondation("e'. 200 pipelining 16 and 64 KiB orders, slower main server", 30000, 100, {64 * Kio, 16 * Kio}, 0);
    return t;
}

TScenario Melange(uint64_t AGraine)
{
    std::mt19937_64 a(AGraine * 0x9E3779B97F4A7C15ULL + 7);
    auto tirer = [&a](int64_t AMin, int64_t AMax) { return std::uniform_int_distribution<int64_t>(AMin, AMax)(a); };
    TScenario s;
    s.Nom = "mix";
    s.Graine = AGraine;
    s.Duree = tirer(20, 40) * 1000;
    const int64_t budgets[] = {16 * Mio, 24 * Mio, 32 * Mio};
    s.Reglages = Reglages(budgets[tirer(0, 2)]);
    const int64_t debits[] = {256 * Kio, 1 * Mio, 4 * Mio, 16 * Mio, 64 * Mio};
    s.DebitServeur = debits[tirer(0, 4)];
    s.TempsOrdre = double(tirer(0, 40)) / 10.0;
    const int64_t fabrications[] = {512 * Mio, 512 * Mio, 32 * Mio, 8 * Mio};
    s.DebitFabrication = fabrications[tirer(0, 3)];
    const double ignorees[] = {0, 0, 0.02, 0.1};
    s.PartIgnoree = ignorees[tirer(0, 3)];
    s.Mss = tirer(0, 2) == 0 ? 16 * Kio : 1448;
    if (tirer(0, 4) == 0) {
        for (int k = int(tirer(1, 2)); k > 0; --k)
            s.Redemarrages.push_back(tirer(3000, s.Duree - 3000));
        std::sort(s.Redemarrages.begin(), s.Redemarrages.end());
        s.DureePanne = tirer(100, 1500);
    }
    const TInstant d = s.Duree;
    auto ajouter = [&](TGenre g, int64_t nMax, int64_t ecartMax, auto&& modifier) {
        const int n = int(tirer(0, nMax));
        if (n == 0)
            return;
        const TInstant debut = tirer(0, d / 2);
        TGroupe gr = Groupe(g, n, debut, tirer(0, ecartMax));
        modifier(gr);
        s.Groupes.push_back(gr);
    };
    auto rien = [](TGroupe&) {};
    ajouter(TGenre::Habitue, 5, 300, rien);
    ajouter(TGenre::Nouveau, 5, 3000, rien);
    ajouter(TGenre::Nouveau, 25, 0, rien); // a crowd
    ajouter(TGenre::NonLecteur, 4, 3000, [&](TGroupe& g) {
        g.TamponReception = int64_t(64 * Kio) << tirer(0, 6);
        g.ReponseMax = int64_t(256 * Kio) << tirer(0, 3);
    });
    ajouter(TGenre::LecteurLent, 2, 1000, [&](TGroupe& g) {
        g.Debit = int64_t(16 * Kio) << tirer(0, 2);
        g.TamponReception = int64_t(64 * Kio) << tirer(0, 2);
    });
    ajouter(TGenre::Amplificateur, 2, 3000, [&](TGroupe& g) { g.TamponReception = int64_t(1 * Mio) << tirer(0, 2); });
    ajouter(TGenre::Televerseur, 2, 3000, [&](TGroupe& g) {
        g.Debit = int64_t(64 * Kio) << tirer(0, 4);
        g.Trame = tirer(2, 6) * Mio;
    });
    ajouter(TGenre::Fuyard, 2, 3000, [&](TGroupe& g) { g.SortTot = tirer(0, 1) == 1; });
    ajouter(TGenre::Partiel, 10, 100, [&](TGroupe& g) { g.Trame = tirer(0, 4) == 0 ? 2 * Mio : 0; });
    ajouter(TGenre::Inactif, 30, 20, rien);
    return s;
}


const std::vector<TMarque>& Marques()
{
    static const std::vector<TMarque> aucune;
    if (const char* v = std::getenv("SORV_SIMULATION_SANS_MARQUES"); v && *v && std::strcmp(v, "0") != 0)
        return aucune;
    // Today's figures; a mark goes once its fault is mended, and is lowered
    // when a change brings its figure down.
    static const char* const melange = "the rows' faults, in a seeded mix";
    static const char* const relance =
        "past a restart, regulars that waited for a full link go up behind a leaver's 4 MiB order (never "
        "answered, of unknown weight) that came to wait before them: its 4 s at the main server after their "
        "wait in the relay";
    static const std::vector<TMarque> marques = {
        {"main server restarts", 0, 'S', 2318, 14, relance},
        // The mixes, seeds 1-1200 (simulation_flux --relever --graines 1200):
        {"mix", 9, 'S', 1957, 2, melange},
        {"mix", 109, 'S', 8727, 1, melange},
        {"mix", 274, 'S', 3016, 1, melange},
        {"mix", 284, 'S', 3787, 1, melange},
        {"mix", 330, 'S', 7413, 11, melange},
        {"mix", 347, 'S', 4261, 5, melange},
        {"mix", 357, 'S', 17487, 2, melange},
        {"mix", 486, 'S', 1569, 4, melange},
        {"mix", 538, 'S', 1096, 1, melange},
        {"mix", 557, 'S', 8558, 10, melange},
        {"mix", 679, 'S', 3729, 3, melange},
        {"mix", 681, 'S', 2572, 1, melange},
        {"mix", 696, 'S', 3182, 2, melange},
        {"mix", 706, 'S', 11241, 1, melange},
        {"mix", 712, 'S', 7345, 4, melange},
        {"mix", 870, 'S', 1236, 2, melange},
        {"mix", 880, 'S', 2173, 1, melange},
        {"mix", 890, 'S', 1649, 5, melange},
        {"mix", 911, 'S', 2638, 5, melange},
        {"mix", 970, 'S', 13137, 5, melange},
        {"mix", 1105, 'S', 2537, 11, melange},
        {"mix", 1119, 'S', 2146, 5, melange},
        {"mix", 1134, 'S', 4075, 3, melange},
        {"mix", 1142, 'S', 1283, 2, melange},
        {"mix", 1144, 'S', 1046, 1, melange},
        {"mix", 1181, 'S', 16312, 2, melange},
    };
    (void)melange;
    return marques;
}

int64_t Chiffre(const TResultat& r, char APromesse)
{
    const char* p = std::strchr(LettresPromesses, APromesse);
    if (!p || !*p)
        return 0;
    switch (APromesse) {
    case 'S': return r.ServiceMaxRelais;
    case 'L': return r.DevantMax;
    default: return r.Rompues[size_t(p - LettresPromesses)];
    }
}

int64_t Tolere(char APromesse, int64_t AChiffre)
{
    return APromesse == 'S' || APromesse == 'L' ? AChiffre + AChiffre / 10 + 20 : AChiffre;
}

std::string Rompues(const TResultat& r)
{
    std::string l;
    for (size_t k = 0; k < NombrePromesses; ++k)
        if (r.Rompues[k])
            l += LettresPromesses[k];
    return l;
}

static bool Couvre(const TMarque& m, const TResultat& r)
{
    const bool melange = r.Nom == "mix";
    return r.Nom == m.Scenario && (!melange || r.Graine == m.Graine);
}

std::string NonConnues(const TResultat& r, const std::vector<TMarque>& AMarques, std::string* AMotifs)
{
    std::string l;
    for (size_t k = 0; k < NombrePromesses; ++k) {
        if (!r.Rompues[k])
            continue;
        const char p = LettresPromesses[k];
        const TMarque* marque = nullptr;
        for (const TMarque& m : AMarques)
            if (m.Promesse == p && Couvre(m, r))
                marque = &m;
        std::ostringstream motif;
        if (!marque) {
            motif << p << " broken, not marked";
        } else if (Chiffre(r, p) > Tolere(p, marque->Chiffre)) {
            motif << p << " reaches " << Chiffre(r, p) << ", past its mark " << marque->Chiffre << " (at most "
                  << Tolere(p, marque->Chiffre) << ")";
        } else if (r.Rompues[k] > marque->Breches) {
            motif << p << " broken " << r.Rompues[k] << " times, past its mark's " << marque->Breches;
        } else {
            continue;
        }
        l += p;
        if (AMotifs)
            *AMotifs += (AMotifs->empty() ? "" : "; ") + motif.str();
    }
    return l;
}

std::string Superflues(const TResultat& r, const std::vector<TMarque>& AMarques)
{
    std::string l;
    for (const TMarque& m : AMarques) {
        if (!Couvre(m, r))
            continue;
        const char* p = std::strchr(LettresPromesses, m.Promesse);
        const int rompue = p && *p ? r.Rompues[size_t(p - LettresPromesses)] : 0;
        std::ostringstream d;
        if (rompue == 0)
            d << m.Promesse << " kept: remove its mark";
        else if (Chiffre(r, m.Promesse) < m.Chiffre - m.Chiffre / 4 || rompue < m.Breches)
            d << m.Promesse << " now " << Chiffre(r, m.Promesse) << " in " << rompue << " (marked " << m.Chiffre
              << " in " << m.Breches << "): lower its mark";
        else
            continue;
        l += (l.empty() ? "" : "; ") + d.str();
    }
    return l;
}

std::string Relever(const TResultat& r)
{
    std::ostringstream l;
    const bool melange = r.Nom == "mix";
    for (size_t k = 0; k < NombrePromesses; ++k)
        if (r.Rompues[k])
            l << "        {\"" << r.Nom << "\", " << (melange ? r.Graine : 0) << ", '" << LettresPromesses[k] << "', "
              << Chiffre(r, LettresPromesses[k]) << ", " << r.Rompues[k] << ", "
              << (melange ? "melange" : "\"?\"") << "},\n";
    return l.str();
}

std::string DecrireMarque(const TMarque& m)
{
    std::ostringstream d;
    d << m.Scenario;
    if (std::strcmp(m.Scenario, "mix") == 0)
        d << " " << m.Graine;
    d << ": " << m.Promesse << " ";
    if (m.Promesse == 'S' || m.Promesse == 'L')
        d << m.Chiffre << " ms (at most " << Tolere(m.Promesse, m.Chiffre) << "), ";
    d << m.Breches << " breaches; " << m.Faute;
    return d.str();
}

std::string EnTete()
{
    char b[320];
    std::snprintf(b, sizeof b, "%-52s %6s %8s %8s %7s %7s %7s %6s %5s %6s %5s %9s %13s %6s %7s", "scenario",
                  "peak", "excess", "room", "relay", "total", "ahead", "uncut", "late", "stale", "exch", "cut mv/all",
                  "visit/active", "conns", "newc");
    return b;
}

std::string Ligne(const TResultat& r, const std::string& ANom)
{
    const std::string rompues = Rompues(r);
    const std::string nouvelles = NonConnues(r);
    std::string etat = rompues.empty() ? "ok" : "FAILED " + rompues;
    if (!rompues.empty() && nouvelles.empty())
        etat += " (marked)";
    char b[400];
    std::snprintf(b, sizeof b,
                  "%-52s %6.0f %8.2f %8.1f %7lld %7lld %7lld %6lld %5lld %6lld %5d %4d/%-4d %6zu/%-6zu %6zu %3d/%-3d %s",
                  ANom.c_str(), double(r.Pic) / double(Mio), double(r.ExcesMax) / double(Mio), double(r.MargeMin) / double(Mio),
                  (long long)r.ServiceMaxRelais, (long long)r.ServiceMaxTotal, (long long)r.DevantMax,
                  (long long)r.RetardCoupe, (long long)r.OubliMax, (long long)r.SansCauseMax, r.Echanges,
                  r.CoupesMobiles, r.Coupes,
                  r.VisiteesMax, r.ActivesAuMax, r.Connexions, r.NouveauxLents, r.Nouveaux, etat.c_str());
    return b;
}

std::string Legende()
{
    return "peak: the most held (MiB); excess: worst held over the budget; room: least left under the stated bound;\n"
           "relay/total: worst good exchange, the main server's own work on it and the one order let in\n"
           "ahead of it taken out / all of it (ms);\n"
           "ahead: worst main server's work ahead of a good order when carried, beyond its largest order;\n"
           "uncut: worst stillness over the budget past its window and a look, uncut;\n"
           "late: longest a client's awaited answers kept counting past DelaiOubli after its\n"
           "orders were known read or lost;\n"
           "stale: longest a connection was left unread with no cause standing as the model counts;\n"
           "cut: clients moving >= 16 KiB/s cut / all cuts; visit/active: most connections a watch\n"
           "walked / those holding something then;\n"
           "newc: newcomers a step of which took over 10 s or never ended / those come in time;\n"
           "failed: M memory, S service, L the link's bound, X cuts, V visits, F forgetting, W waits;\n"
           "(marked): only breaches marked for a fault still open, within their figures (--marques).\n";
}

} // namespace sorv::simulation

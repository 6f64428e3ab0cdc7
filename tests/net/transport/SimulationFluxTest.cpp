// The flow policy driven by a model of the relay, its clients and its main
// server on a virtual clock (SimulationFlux.h): a table of named scenarios
// and a few hundred seeded mixes, each promise checked at every step.
// Replay one mix: SORV_SIM_GRAINE=<seed>; run more: SORV_SIM_GRAINES=<count>.
#include "tests/net/transport/SimulationFlux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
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
      << S.Reglages.SeuilHaut / Mio << " MiB, main server " << S.DebitServeur / Kio << " KiB/s and " << S.TempsOrdre
      << " ms an order, ignores " << S.PartIgnoree << ", segments " << S.Mss;
    if (!S.Redemarrages.empty()) {
        m << ", restarts (" << S.DureePanne << " ms) at";
        for (TInstant t : S.Redemarrages)
            m << " " << t;
    }
    for (const TGroupe& g : S.Groupes)
        m << "; " << g.Nombre << " " << NomGenre(g.Genre) << " from " << g.Debut << " every " << g.Ecart;
    return m.str();
}

const char* NomAttente(TPolitique::TAttente AAttente)
{
    static const char* const noms[] = {"none", "cut", "mark", "first answer", "budget", "cap", "newcomer"};
    return size_t(AAttente) < std::size(noms) ? noms[size_t(AAttente)] : "?";
}

std::string TSimulation::Etat(const TClient& c) const
{
    std::ostringstream m;
    const TPolitique::TTenu t = P.Tenu(c.Id);
    m << "; policy: waits (" << NomAttente(P.Attente(c.Id)) << ")" << ", its queue " << t.File << ", read " << t.Lu << ", awaited "
      << P.Attendues(c.Id) << ", all awaited " << P.Attendues() << " of " << P.PlafondAttendues()
      << (P.AttenduesPleines() ? " (full)" : "") << ", held " << P.Tenus() << " of " << S.Reglages.Budget
      << (P.BudgetDepasse() ? " (spent)" : "") << ", at the main server " << P.EnVolLien() << " of "
      << P.BorneEnVolLien() << ", unknown " << P.InconnuesEnVol() << "; model: main server "
      << (LienBas ? "down" : (EnTraitement || !TamponLien.empty()) ? "busy" : "idle") << ", orders kept "
      << Nouveaux.size() + Anciens.size() << " clients";
    return m.str();
}

void TSimulation::Echec(TPromesse APromesse, const std::string& AQuoi)
{
    // The first two of each promise tell the story; the rest would drown it.
    ++R.Echecs;
    if (++R.Rompues[size_t(APromesse)] <= 2)
        ADD_FAILURE() << "[" << S.Nom << " seed " << S.Graine << " t=" << Maintenant << " ms] " << AQuoi
                      << (R.Echecs == 1 ? "\n  " + Decrire() : std::string());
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
            c.Fenetre = g.TamponReception;
            c.Periode = g.Periode;
            c.Trame = g.Trame;
            c.SortTot = g.SortTot;
            c.Passif = g.Genre == TGenre::Partiel || g.Genre == TGenre::Inactif;
            switch (g.Genre) {
            case TGenre::Habitue:
                c.ProchainEnvoi = c.Arrivee;
                c.Etapes = 1 << 30;
                break;
            case TGenre::Nouveau:
                c.ProchainEnvoi = c.Arrivee;
                c.Etapes = int(Tirer(3, 4));
                break;
            case TGenre::NonLecteur:
                c.DebitLecture = 0;
                c.ProchainEnvoi = c.Arrivee;
                break;
            case TGenre::LecteurLent:
                c.DebitLecture = g.Debit;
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
        }
    }
}

void TSimulation::Envoyer(TClient& c, int64_t ATaille, int64_t AReponse, bool AIgnoree)
{
    const int e = int(Echanges.size());
    Echanges.push_back({int(&c - Clients.data()), Maintenant});
    Echanges.back().OccupeAuEnvoi = Occupe;
    c.Trames.push_back({ATaille, 0, 0, AReponse, AIgnoree, e});
    c.EchangeCourant = e;
}

void TSimulation::Agir(TClient& c)
{
    if (Maintenant >= c.Depart) {
        Fermer(c, "left");
        return;
    }
    auto ignoree = [this] {
        return S.PartIgnoree > 0 && std::uniform_real_distribution<double>(0, 1)(Alea) < S.PartIgnoree;
    };
    switch (c.Genre) {
    case TGenre::Habitue:
    case TGenre::Nouveau:
        if (!c.EnAttenteReponse && c.Etapes > 0 && Maintenant >= c.ProchainEnvoi) {
            Envoyer(c, Tirer(200, 1024), Tirer(c.ReponseMin, c.ReponseMax), false);
            c.EnAttenteReponse = true;
        }
        break;
    case TGenre::NonLecteur:
    case TGenre::LecteurLent:
        // Its program writes until the system stops taking its bytes.
        if (Maintenant >= c.ProchainEnvoi && c.Trames.size() < 8) {
            Envoyer(c, 1 * Kio, Tirer(c.ReponseMin, c.ReponseMax), ignoree());
            c.ProchainEnvoi = Maintenant + c.Periode;
        }
        break;
    case TGenre::Amplificateur:
        // An order never answered: it asks again a minute later.
        if (Maintenant >= c.ProchainEnvoi) {
            Envoyer(c, 1 * Kio, c.ReponseMax, ignoree());
            c.EnAttenteReponse = true;
            c.ProchainEnvoi = Maintenant + 60000;
        }
        break;
    case TGenre::Televerseur:
        if (Maintenant >= c.ProchainEnvoi) {
            Envoyer(c, c.Trame, Tirer(c.ReponseMin, c.ReponseMax), ignoree());
            c.EnAttenteReponse = true;
            c.ProchainEnvoi = Maintenant + 120000;
        }
        break;
    case TGenre::Fuyard:
        if (c.ProchainEnvoi != Jamais && Maintenant >= c.ProchainEnvoi) {
            Envoyer(c, c.Trame, 0, true);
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
    Descendre(c);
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
    P.Bloquer(c.Id, ABloquee, Maintenant);
}

void TSimulation::Dire(TClient& c)
{
    TPolitique::TTenu t;
    t.File = c.File;
    t.Lu = c.OctetsGardes + c.PartielLu;
    t.Admis = c.Admis;
    t.TrameEnCours = c.PartielLu > 0 || c.Admis > 0;
    // Told when it changes.
    if (c.Dit && t.File == c.DitTenu.File && t.Lu == c.DitTenu.Lu && t.Admis == c.DitTenu.Admis
        && t.TrameEnCours == c.DitTenu.TrameEnCours)
        return;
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
    if (OctetsFileLien != DitAilleurs) {
        ModeleTenus += OctetsFileLien - DitAilleurs;
        DitAilleurs = OctetsFileLien;
        P.TenirAilleurs(OctetsFileLien);
    }
}

// A read, as the transport does it: only when the policy says so.
void TSimulation::Servir(TClient& c)
{
    if (!c.Ouvert || c.Ferme || c.AttendAdmission)
        return;
    if (P.Lire(c.Id, Maintenant) != TPolitique::TAttente::Aucune) {
        c.Attente = true;
        Bloquer(c, true);
        return;
    }
    c.Attente = false;
    Bloquer(c, false);
    LireOctets(c);
    if (!c.Gardes.empty() && !c.DansTour) {
        c.DansTour = true;
        Nouveaux.push_back(int(&c - Clients.data()));
    }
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
        c.Gardes.push_back({h.Taille, h.Reponse, h.Ignoree, h.Echange});
        c.OctetsGardes += h.Taille;
        if (h.Echange >= 0)
            Echanges[h.Echange].Pret = Maintenant;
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
    while (!LienBas && (!Nouveaux.empty() || !Anciens.empty())) {
        if (P.LienPlein(Maintenant))
            return;
        std::deque<int>& tours = Nouveaux.empty() ? Anciens : Nouveaux;
        const int i = tours.front();
        tours.pop_front();
        TClient& c = Clients[i];
        if (c.Ferme || c.Gardes.empty() || c.Attente) {
            c.DansTour = false;
            continue;
        }
        int64_t quantum = Quantum;
        bool premier = true;
        while (!c.Gardes.empty()) {
            if (!premier && (c.Gardes.front().Taille > quantum || P.LienPlein(Maintenant)))
                break;
            if (P.Lire(c.Id, Maintenant) != TPolitique::TAttente::Aucune) {
                c.Attente = true;
                Bloquer(c, true);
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
        if (!c.Attente && !c.Gardes.empty())
            Anciens.push_back(i);
        else
            c.DansTour = false;
    }
}

void TSimulation::Porter(TClient& c, const TGarde& g)
{
    const uint64_t seq = ++Sequence;
    P.OrdrePorte(c.Id, g.Taille, true, Maintenant);
    const int i = int(&c - Clients.data());
    FileLien.push_back({i, g.Taille, g.Taille, g.Reponse, g.Ignoree, g.Echange, seq});
    OctetsFileLien += g.Taille;
    TenirLien();
    c.DernierPorte = Maintenant;
    // The most it may weigh at the main server: its bytes and the answer it
    // is counted to draw, at most the largest of its own size, the least an
    // answer counts, a quarter of the mark (a first answer's unknown size)
    // and the largest answer this client drew so far.
    const int64_t reponse = std::max({g.Taille, S.Reglages.ReponseAttendueMin, S.Reglages.SeuilHaut / 4,
                                      c.PlusGrandeRecue});
    Suivis.push_back({i, g.Taille + reponse, Maintenant});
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
        e.OccupeAuPorte = Occupe;
        if (Servi(c.Genre)) {
            // What the main server has yet to read ahead of it, in its time,
            // beyond the one order the bound lets in whatever its size.
            int64_t devant = 0, plusGros = 0;
            for (const std::deque<TOrdreLien>* f : {&TamponLien, &FileLien})
                for (const TOrdreLien& o : *f) {
                    if (o.Sequence == seq)
                        continue;
                    devant += o.Reste;
                    plusGros = std::max(plusGros, o.Reste);
                }
            R.DevantMax = std::max<TInstant>(R.DevantMax, (devant - plusGros) * 1000 / S.DebitServeur);
        }
    }
}

void TSimulation::Panne()
{
    // The main server restarts: what it had, and what was on its way, is gone.
    LienBas = true;
    FinPanne = Maintenant + S.DureePanne;
    P.LienPerdu(Maintenant);
    auto perdre = [this](const TOrdreLien& o) {
        if (o.Echange < 0)
            return;
        TEchange& e = Echanges[o.Echange];
        e.Perdu = true;
        TClient& c = Clients[o.Client];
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
    if (EnTraitement)
        perdre(Courant);
    FileLien.clear();
    TamponLien.clear();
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

void TSimulation::Serveur()
{
    if (LienBas && Maintenant >= FinPanne) {
        LienBas = false;
        P.LienPerdu(Maintenant);
    }
    if (!LienBas && ProchainRedemarrage < S.Redemarrages.size() && Maintenant >= S.Redemarrages[ProchainRedemarrage]) {
        ++ProchainRedemarrage;
        Panne();
    }
    if (LienBas) {
        Occupe += S.Pas;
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
    const bool occupe = EnTraitement || !TamponLien.empty();
    // It reads and works in continuous time within the step, in order.
    const double fin = double(Maintenant + S.Pas);
    Curseur = std::max(Curseur, double(Maintenant));
    while (Curseur < fin) {
        if (EnTraitement) {
            if (FinTraitement > fin)
                break;
            Curseur = std::max(Curseur, FinTraitement);
            EnTraitement = false;
            Emettre(Courant);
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
        FinTraitement = Curseur + S.TempsOrdre;
        remplir();
    }
    if (occupe)
        Occupe += S.Pas;
}

// Its answer down the link, always read, queued to its client.
void TSimulation::Emettre(const TOrdreLien& o)
{
    if (o.Ignoree)
        return;
    TClient& c = Clients[o.Client];
    // The ident travels with the answer: the transport tells it even for a
    // client gone, so that the orders read before it are known read.
    P.ReponseRecue(c.Id, o.Reponse, Maintenant);
    DerniereReponse = Maintenant;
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
        while (!c.MesOrdres.empty() && (Suivis[c.MesOrdres.front() - 1].Repondu || Suivis[c.MesOrdres.front() - 1].Oublie))
            c.MesOrdres.pop_front();
        if (!c.MesOrdres.empty())
            Repondre(c.MesOrdres.front());
    }
    c.PlusGrandeRecue = std::max(c.PlusGrandeRecue, o.Reponse);
    if (o.Echange >= 0)
        Echanges[o.Echange].Emise = Maintenant;
    if (c.Ferme || !c.Ouvert)
        return;
    c.File += o.Reponse;
    c.TotalReponses += o.Reponse;
    c.Fins.push_back({c.TotalReponses, o.Echange});
    Dire(c);
}

// From the relay's queue into the client's receive buffer, which
// acknowledges what it takes; its program reads at its rate; the window
// opens again once a good part of the buffer is free (a slow reader moves
// in bursts).
void TSimulation::Descendre(TClient& c)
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
        // The main server's own time: from the order carried to its answer,
        // and the time it waited before while the main server was busy with
        // orders the bound let in before it.
        const TInstant serveur = (e.Emise - e.Porte) + (e.OccupeAuPorte - e.OccupeAuEnvoi);
        const TInstant relais = total - serveur;
        ++R.Echanges;
        R.ServiceMaxTotal = std::max(R.ServiceMaxTotal, total);
        R.ServiceMaxRelais = std::max(R.ServiceMaxRelais, relais);
        if (relais > ServiceMax && !e.Signale) {
            std::ostringstream m;
            m << NomGenre(c.Genre) << " #" << c.Id << " answered in " << total << " ms, " << relais
              << " ms of it the relay's (sent " << e.Envoi << ", read " << e.Pret << ", carried " << e.Porte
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
    ModeleTenus -= c.DitTotal;
    ModeleLuAdmis -= c.DitLuAdmis;
    c.DitTotal = c.DitLuAdmis = 0;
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

bool TSimulation::Garder()
{
    if (Maintenant < ProchaineGarde)
        return false;
    while (ProchaineGarde <= Maintenant)
        ProchaineGarde += PeriodeGarde;
    if (!P.Actif())
        return false;
    const size_t actives = CompterActives();
    const std::vector<TPolitique::TCoupe> coupes = P.Surveiller(Maintenant);
    R.ActivesMax = std::max(R.ActivesMax, actives);
    if (P.Visitees() > R.VisiteesMax) {
        R.VisiteesMax = P.Visitees();
        R.ActivesAuMax = actives;
    }
    const bool trop = P.Visitees() > actives;
    if (trop && !VisitesSignalees) {
        std::ostringstream m;
        m << "the watch looked at " << P.Visitees() << " connections, " << actives << " of "
          << Vivants.size() + Passifs.size() << " hold, await, are held or wait";
        Echec(TPromesse::Cout, m.str());
    }
    VisitesSignalees = trop;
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
        if (Mobile(c.Genre)) {
            ++R.CoupesMobiles;
            std::ostringstream m;
            m << NomGenre(c.Genre) << " #" << c.Id << " cut (" << k.Raison << ") though it moves: queue " << c.File
              << ", acknowledged " << c.Acquittes << ", read from it " << c.LusRelais << ", held " << P.Tenus()
              << " of " << S.Reglages.Budget;
            Echec(TPromesse::Coupe, m.str());
        }
        Fermer(c, "cut");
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
    Sursis.push_back({Maintenant + S.Reglages.DelaiOubli + PeriodeGarde + 2 * S.Pas, ASequence});
    SursisStricts.push_back({Maintenant + S.Reglages.DelaiOubli, ASequence});
}

void TSimulation::Repondre(uint64_t ASequence)
{
    TSuivi& f = Suivis[ASequence - 1];
    if (f.Repondu)
        return;
    f.Repondu = true;
    TClient& c = Clients[f.Client];
    if (!f.Oublie)
        --c.Attendus;
    if (!f.OublieStrict)
        --c.AttendusStricts;
}

// The reference: an order stops counting at the main server when its answer
// comes or a later one's does (it was read), or once no answer came for
// DelaiOubli and it went that long ago (the main server ignores it, or
// stopped), plus the watch's period and a step for the policy to see it. Its
// client's awaited answer goes with its answer, or DelaiOubli after the order
// was let go (Sursis). DelaiReponseAttendue is longer than any run.
void TSimulation::Avancer()
{
    const TInstant oubli = S.Reglages.DelaiOubli;
    const TInstant grace = PeriodeGarde + 2 * S.Pas;
    while (!Ligne.empty()) {
        const TSuivi& f = Suivis[Ligne.front() - 1];
        if (Maintenant - f.Porte < oubli + grace || Maintenant - DerniereReponse < oubli + grace)
            break;
        SommeLigne -= f.Poids;
        Lacher(Ligne.front());
        Ligne.pop_front();
    }
    while (!Sursis.empty() && Sursis.front().Echeance <= Maintenant) {
        TSuivi& f = Suivis[Sursis.front().Sequence - 1];
        if (!f.Repondu && !f.Oublie) {
            f.Oublie = true;
            --Clients[f.Client].Attendus;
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
        if (c.File > 0 || c.Attente || c.Bloquee || c.AttendAdmission || c.Admis > 0
            || (c.PeutAttendre && P.Attendues(c.Id) > 0) || P.Attente(c.Id) != TPolitique::TAttente::Aucune
            || P.Retenue(c.Id) || P.Tenu(c.Id).File > 0)
            ++n;
    }
    for (int i : Passifs) {
        const TClient& c = Clients[i];
        if (!c.Ferme
            && (c.Attente || c.Bloquee || c.AttendAdmission || c.Admis > 0
                || P.Attente(c.Id) != TPolitique::TAttente::Aucune || P.Retenue(c.Id)))
            ++n;
    }
    return n;
}

// The bound on what the relay holds, from the header's rules:
//   the budget
//   + a quarter of it: answers awaited under the cap (rule 4) that land
//     once it is spent, at their known sizes
//   + one answer of the largest size, for the whole relay once spent (rule 3)
//   + one largest answer per client that holds or awaits some (rules 1-3:
//     one of any size per client under its mark)
//   + what is read and not carried yet, and frames admitted whole (counted,
//     and one largest frame admitted alone whatever the budget holds)
//   + the link's own queue.
void TSimulation::Verifier()
{
    const int64_t tenus = P.Tenus();
    // Each breach is told once, when it begins; the run goes on to its end.
    const bool compte = tenus != ModeleTenus;
    if (compte && !CompteSignale) {
        std::ostringstream m;
        m << "Tenus() " << tenus << " where the connections and the link hold " << ModeleTenus;
        Echec(TPromesse::Compte, m.str());
    }
    int64_t parClient = 0;
    int64_t plusGrande = 0;
    for (int i : Vivants) {
        TClient& c = Clients[i];
        if (c.Ferme)
            continue;
        plusGrande = std::max(plusGrande, c.PlusGrandeReponse);
        if (c.File > 0 || c.NonRepondus > 0 || c.Attendus > 0 || !c.Gardes.empty() || c.EnAttenteReponse)
            parClient += c.PlusGrandeReponse;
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
    const int64_t budget = S.Reglages.Budget;
    const int64_t borne = budget + budget / 4 + plusGrande + parClient + ModeleLuAdmis + OctetsFileLien;
    R.ExcesMax = std::max(R.ExcesMax, tenus - budget);
    R.MargeMin = std::min(R.MargeMin, borne - tenus);
    CompteSignale = compte;
    if (tenus > borne && !MemoireSignalee) {
        std::ostringstream m;
        m << "holds " << tenus << " bytes, past the bound " << borne << " (budget " << budget << ", answers "
          << parClient << ", read and admitted " << ModeleLuAdmis << ")";
        Echec(TPromesse::Memoire, m.str());
    }
    MemoireSignalee = tenus > borne;
    if (P.EnVolLien() > SommeLigne && !EnVolSignale) {
        std::ostringstream m;
        m << "EnVolLien() " << P.EnVolLien() << " where the orders still at the main server weigh at most "
          << SommeLigne;
        Echec(TPromesse::Oubli, m.str());
    }
    EnVolSignale = P.EnVolLien() > SommeLigne;
}

// A good client's exchange not answered yet counts as well.
void TSimulation::VerifierAttentes()
{
    for (int i : Vivants) {
        TClient& c = Clients[i];
        if (c.Ferme || !Servi(c.Genre) || !c.EnAttenteReponse || c.EchangeCourant < 0)
            continue;
        TEchange& e = Echanges[c.EchangeCourant];
        if (e.Perdu || e.Signale)
            continue;
        const TInstant serveur = e.Porte >= 0
            ? ((e.Emise >= 0 ? e.Emise : Maintenant) - e.Porte) + (e.OccupeAuPorte - e.OccupeAuEnvoi)
            : Occupe - e.OccupeAuEnvoi;
        const TInstant relais = Maintenant - e.Envoi - serveur;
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

TResultat TSimulation::Executer()
{
    Creer();
    for (Maintenant = 0; Maintenant <= S.Duree; Maintenant += S.Pas) {
        Arrivees();
        Serveur();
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
        if (Maintenant >= ProchainControle) {
            ProchainControle += 1000;
            VerifierAttentes();
        }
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
        // Thousands that hold nothing the watch must look at.
        TScenario& s = scenario("idle and partial frames", 16 * Mio, 20000);
        s.Groupes = {Groupe(TGenre::Inactif, 3000, 0, 1), Groupe(TGenre::Partiel, 1500, 0, 2),
                     Avec(Groupe(TGenre::Partiel, 6, 500, 500), [](TGroupe& g) { g.Trame = 2 * Mio; }),
                     Groupe(TGenre::Habitue, 20, 0, 50), Groupe(TGenre::NonLecteur, 12, 2000, 1000),
                     Groupe(TGenre::Nouveau, 20, 4000, 500)};
    }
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
        TGroupe gr = Groupe(g, n, tirer(0, d / 2), tirer(0, ecartMax));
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

// The rows printed once every test of the file has run.
std::vector<std::string>& Lignes()
{
    static std::vector<std::string> l;
    return l;
}

// The promises broken, by letter: M memory, S service, F forgetting, X cuts,
// V visits, C the count of what is held.
std::string Rompues(const TResultat& r)
{
    static const char lettres[] = "MSFXVC";
    std::string l;
    for (size_t k = 0; k < NombrePromesses; ++k)
        if (r.Rompues[k])
            l += lettres[k];
    return l.empty() ? "ok" : "FAILED " + l;
}

std::string Ligne(const TResultat& r, const std::string& ANom)
{
    char b[320];
    std::snprintf(b, sizeof b, "%-32s %9.2f %9.1f %7lld %7lld %7lld %5lld %6d %4d/%-4d %6zu/%-6zu %6zu %s", ANom.c_str(),
                  double(r.ExcesMax) / double(Mio), double(r.MargeMin) / double(Mio), (long long)r.ServiceMaxRelais,
                  (long long)r.ServiceMaxTotal, (long long)r.DevantMax, (long long)r.OubliMax, r.Echanges,
                  r.CoupesMobiles, r.Coupes, r.VisiteesMax, r.ActivesAuMax, r.Connexions, Rompues(r).c_str());
    return b;
}

class TTableau : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (Lignes().empty())
            return;
        std::printf("\nFlow policy simulation (memory in MiB over the budget; times in virtual ms)\n");
        std::printf("%-32s %9s %9s %7s %7s %7s %5s %6s %9s %13s %6s\n", "scenario", "excess", "room", "relay",
                    "total", "ahead", "late", "exch", "cut mv/all", "visit/active", "conns");
        for (const std::string& l : Lignes())
            std::printf("%s\n", l.c_str());
        std::printf("excess: worst Tenus() over the budget; room: least left under the stated bound;\n"
                    "relay/total: worst good exchange, the main server's own time taken out / all of it;\n"
                    "ahead: worst reading already at the main server ahead of a good order, beyond one order;\n"
                    "late: longest a client's awaited answers kept counting past DelaiOubli after its\n"
                    "orders were let go (read unanswered, ignored, lost);\n"
                    "cut: clients moving >= 16 KiB/s cut / all cuts; failed: M memory, S service, F forgetting,\n"
                    "X cuts, V visits, C count.\n");
    }
};

[[maybe_unused]] ::testing::Environment* const Tableau = ::testing::AddGlobalTestEnvironment(new TTableau);

class SimulationFluxScenario : public ::testing::TestWithParam<TScenario> {};

TEST_P(SimulationFluxScenario, KeepsItsPromises)
{
    const TScenario& s = GetParam();
    std::printf("scenario \"%s\", seed %llu\n", s.Nom.c_str(), (unsigned long long)s.Graine);
    TSimulation sim(s);
    const TResultat r = sim.Executer();
    Lignes().push_back(Ligne(r, r.Nom));
    EXPECT_EQ(r.Echecs, 0);
}

INSTANTIATE_TEST_SUITE_P(SimulationFlux, SimulationFluxScenario, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<TScenario>& AInfo) {
                             std::string n;
                             for (char ch : AInfo.param.Nom)
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

uint64_t Variable(const char* ANom, uint64_t ADefaut)
{
    const char* v = std::getenv(ANom);
    return v && *v ? std::strtoull(v, nullptr, 10) : ADefaut;
}

TEST(SimulationFluxMix, SeededMixesKeepThePromises)
{
    const uint64_t seule = Variable("SORV_SIM_GRAINE", 0);
    const uint64_t premiere = seule ? seule : 1;
    const uint64_t nombre = seule ? 1 : Variable("SORV_SIM_GRAINES", 200);
    TResultat pire;
    pire.Nom = "mixes";
    std::vector<uint64_t> echouees;
    std::array<std::vector<uint64_t>, NombrePromesses> parPromesse;
    uint64_t pireService = 0, pireExces = 0;
    for (uint64_t g = premiere; g < premiere + nombre; ++g) {
        TSimulation sim(Melange(g));
        const TResultat r = sim.Executer();
        if (r.Echecs)
            echouees.push_back(g);
        if (r.ExcesMax > pire.ExcesMax)
            pireExces = g;
        if (r.ServiceMaxRelais > pire.ServiceMaxRelais)
            pireService = g;
        pire.ExcesMax = std::max(pire.ExcesMax, r.ExcesMax);
        pire.MargeMin = std::min(pire.MargeMin, r.MargeMin);
        pire.ServiceMaxRelais = std::max(pire.ServiceMaxRelais, r.ServiceMaxRelais);
        pire.ServiceMaxTotal = std::max(pire.ServiceMaxTotal, r.ServiceMaxTotal);
        pire.DevantMax = std::max(pire.DevantMax, r.DevantMax);
        pire.OubliMax = std::max(pire.OubliMax, r.OubliMax);
        pire.Echanges += r.Echanges;
        pire.CoupesMobiles += r.CoupesMobiles;
        pire.Coupes += r.Coupes;
        if (r.VisiteesMax > pire.VisiteesMax) {
            pire.VisiteesMax = r.VisiteesMax;
            pire.ActivesAuMax = r.ActivesAuMax;
        }
        pire.Connexions = std::max(pire.Connexions, r.Connexions);
        pire.Echecs += r.Echecs;
        for (size_t k = 0; k < NombrePromesses; ++k)
            if (r.Rompues[k]) {
                ++pire.Rompues[k];
                if (parPromesse[k].size() < 12)
                    parPromesse[k].push_back(g);
            }
    }
    std::ostringstream nom;
    nom << "mixes, seeds " << premiere << "-" << premiere + nombre - 1;
    Lignes().push_back(Ligne(pire, nom.str()));
    std::printf("mixes: seeds %llu-%llu; worst excess at seed %llu, worst exchange at seed %llu\n",
                (unsigned long long)premiere, (unsigned long long)(premiere + nombre - 1),
                (unsigned long long)pireExces, (unsigned long long)pireService);
    static const char* const noms[NombrePromesses] = {"memory", "service", "forgetting", "cuts", "visits", "count"};
    std::string liste;
    for (size_t k = 0; k < NombrePromesses; ++k) {
        if (parPromesse[k].empty())
            continue;
        liste += "\n  " + std::string(noms[k]) + ": " + std::to_string(pire.Rompues[k]) + " seeds, first";
        for (uint64_t g : parPromesse[k])
            liste += " " + std::to_string(g);
    }
    EXPECT_TRUE(echouees.empty()) << "failing seeds (replay with SORV_SIM_GRAINE=<seed>):" << liste;
}

} // namespace
} // namespace sorv::simulation

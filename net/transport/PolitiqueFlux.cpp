#include "net/transport/PolitiqueFlux.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace sorv {

TPolitiqueFlux::TConnexion* TPolitiqueFlux::Trouver(TIdent AIdent)
{
    const auto it = FConnexions.find(AIdent);
    return it == FConnexions.end() ? nullptr : &it->second;
}

const TPolitiqueFlux::TConnexion* TPolitiqueFlux::Trouver(TIdent AIdent) const
{
    const auto it = FConnexions.find(AIdent);
    return it == FConnexions.end() ? nullptr : &it->second;
}

void TPolitiqueFlux::MettreAJourActive(TIdent AIdent, const TConnexion& AConnexion)
{
    const bool active = !AConnexion.Coupee
        && (AConnexion.Tenu.File > 0 || AConnexion.Tenu.Sortant > 0 || AConnexion.OctetsReponses > 0
            || !AConnexion.Reponses.empty()
            || AConnexion.Retenue || AConnexion.Attente != TAttente::Aucune);
    if (active)
        FActives.insert(AIdent);
    else
        FActives.erase(AIdent);
}

void TPolitiqueFlux::MettreAJourTenant(TIdent AIdent, const TConnexion& AConnexion)
{
    if (!AConnexion.Coupee && AConnexion.Tenu.Total() > 0)
        FTenants.insert(AIdent);
    else
        FTenants.erase(AIdent);
}

void TPolitiqueFlux::Ouvrir(TIdent AIdent, TInstant)
{
    if (const auto [it, nouvelle] = FConnexions.try_emplace(AIdent); nouvelle)
        it->second.Venue = ++FVenues;
}

void TPolitiqueFlux::Fermer(TIdent AIdent, TInstant)
{
    TConnexion* c = Trouver(AIdent);
    if (!c)
        return;
    FTenus -= c->Tenu.Total();
    OublierAttendues(*c);
    // Its orders at the main server keep their place and their weight: the
    // main server may work on them all the same, and an answer to a later
    // one (or to one of them) tells they were read. They are probes no more.
    for (TEnVol& e : FEnVol)
        if (e.Ident == AIdent && std::exchange(e.Sonde, false))
            --FSondes;
    FConnexions.erase(AIdent);
    FActives.erase(AIdent);
    FTenants.erase(AIdent);
    FEnAttente.erase(AIdent);
    OterAttenteLien(AIdent);
    EvaluerBudget();
    EvaluerPlafond();
}

void TPolitiqueFlux::Tenir(TIdent AIdent, const TTenu& ATenu, TInstant AMaintenant)
{
    TConnexion* c = Trouver(AIdent);
    if (!c)
        return;
    const bool fileAvant = c->Tenu.File > 0;
    FTenus += ATenu.Total() - c->Tenu.Total();
    c->Tenu = ATenu;
    MettreAJourTenant(AIdent, *c);
    // A queue that starts to fill is watched from now; one that emptied
    // says nothing more of its reader (its pauses go with it).
    if (!fileAvant && ATenu.File > 0)
        c->Emission.Noter(AMaintenant, c->Acquittes, FenetreDe(*c, true));
    else if (fileAvant && ATenu.File <= 0)
        c->Emission.Oublier();
    if (!ReceptionSuivie(*c))
        c->Reception.Oublier();
    else if (!c->Reception.Surveille())
        c->Reception.Noter(AMaintenant, c->RecusTotal, FenetreDe(*c, false));
    const int64_t marque = Marque(*c);
    if (FReglages.SeuilHaut > 0) {
        if (!c->Retenue && marque > FReglages.SeuilHaut)
            c->Retenue = true;
        else if (c->Retenue && marque <= FReglages.SeuilHaut / 2)
            c->Retenue = false;
    }
    MettreAJourActive(AIdent, *c);
    EvaluerBudget();
    Reevaluer(AIdent);
}

void TPolitiqueFlux::TenirAilleurs(int64_t AOctets)
{
    FAilleurs = AOctets;
    EvaluerBudget();
}

void TPolitiqueFlux::DefinirTotal(int64_t AOctets)
{
    FTotalConnu = AOctets;
    EvaluerBudget();
}

void TPolitiqueFlux::Acquittes(TIdent AIdent, int64_t ATotal, int AMss, TInstant AMaintenant)
{
    TConnexion* c = Trouver(AIdent);
    if (!c)
        return;
    c->Acquittes = ATotal;
    if (AMss > 0)
        c->Mss = AMss;
    if (c->Tenu.File > 0)
        c->Emission.Noter(AMaintenant, ATotal, FenetreDe(*c, true));
}

void TPolitiqueFlux::Recus(TIdent AIdent, int64_t ATotal, TInstant AMaintenant)
{
    TConnexion* c = Trouver(AIdent);
    if (!c)
        return;
    c->RecusTotal = ATotal;
    if (ReceptionSuivie(*c))
        c->Reception.Noter(AMaintenant, ATotal, FenetreDe(*c, false));
}

void TPolitiqueFlux::Bloquer(TIdent AIdent, bool ABloquee, TInstant AMaintenant)
{
    TConnexion* c = Trouver(AIdent);
    if (!c || c->Bloquee == ABloquee)
        return;
    c->Bloquee = ABloquee;
    // What came while it was not read says nothing of its sender.
    c->Reception.Oublier();
    if (!ABloquee && ReceptionSuivie(*c))
        c->Reception.Noter(AMaintenant, c->RecusTotal, FenetreDe(*c, false));
}

void TPolitiqueFlux::AttendreRonde(TIdent AIdent, bool AAttend)
{
    if (TConnexion* c = Trouver(AIdent))
        c->Ronde = AAttend;
}

void TPolitiqueFlux::FluxNouveau(TIdent AIdent)
{
    // Kept until its order goes: given its link turn, it asks its round
    // again and comes back as one the round has served.
    if (TConnexion* c = Trouver(AIdent))
        c->FluxNouveau = true;
}

bool TPolitiqueFlux::ReceptionSuivie(const TConnexion& AConnexion) const
{
    return (AConnexion.Tenu.Admis > 0 || AConnexion.Tenu.TrameEnCours) && !AConnexion.Bloquee;
}

void TPolitiqueFlux::AjouterAttendues(TConnexion& AConnexion, int64_t ADelta)
{
    AConnexion.OctetsReponses += ADelta;
    FAttendues += ADelta;
}

void TPolitiqueFlux::LibererInconnue(TAttendue& AAttendue)
{
    // Its slot for an answer of unknown size is free.
    if (std::exchange(AAttendue.Inconnue, false) && FInconnues > 0 && --FInconnues < FReglages.InconnuesMax)
        FRelireTous = true;
}

void TPolitiqueFlux::LibererNouvelle(TAttendue& AAttendue)
{
    // Its newcomer's slot is free.
    if (std::exchange(AAttendue.Nouvelle, false) && FInconnuesNouveaux > 0) {
        --FInconnuesNouveaux;
        FRelireTous = true;
    }
}

void TPolitiqueFlux::RetirerAttendue(TConnexion& AConnexion, size_t AIndex)
{
    const TAttendue& a = AConnexion.Reponses[AIndex];
    LibererInconnue(AConnexion.Reponses[AIndex]);
    LibererNouvelle(AConnexion.Reponses[AIndex]);
    if (a.Lu >= 0) {
        AConnexion.OctetsLus -= a.Octets;
        FAttenduesLues -= a.Octets;
    }
    AjouterAttendues(AConnexion, -a.Octets);
    AConnexion.Reponses.erase(AConnexion.Reponses.begin() + std::ptrdiff_t(AIndex));
}

void TPolitiqueFlux::OublierAttendues(TConnexion& AConnexion)
{
    while (!AConnexion.Reponses.empty())
        RetirerAttendue(AConnexion, 0);
}

void TPolitiqueFlux::OrdrePorte(TIdent AIdent, int64_t AOctets, bool AReponse, TInstant AMaintenant,
                                uint64_t AClasse, int64_t ALien, bool AAccueil)
{
    TConnexion* c = Trouver(AIdent);
    const uint64_t sequence = ++FSequence;
    AvancerTourLien(AIdent, AOctets, AClasse);
    if (FEnVol.empty()) {
        FAppris.Occuper(AMaintenant);
        FDernierRetrait = AMaintenant;
    }
    // It went: it waits for the link no more.
    OterAttenteLien(AIdent);
    // Its kind counted larger than its client's answers: its next orders
    // are asked by their kind (a client whose small answers share a kind
    // with large ones does not pass as small).
    if (c && !AAccueil && AClasse != 0 && !c->ParClasse && c->Logue
        && Rang(Prevoir(AIdent, AOctets, AClasse)) > Rang(Prevoir(AIdent, AOctets, 0)))
        c->ParClasse = true;
    // Its answer's size and its time as learnt (S5, T4): unknown, its
    // answer counts as the largest seen. A client's first orders (not those
    // of its arrival) take a newcomer's slot whatever their kind: its
    // parameters may draw any size.
    const bool attendue = c && AReponse && FReglages.SeuilHaut > 0;
    const TApprentissageFlux::TPrevision prevision
        = FAppris.Compter(attendue ? c : nullptr, AOctets, AClasse, AAccueil, ReglagesAppris(),
                          attendue && !c->Reponses.empty());
    const int64_t octets = prevision.Reponse;
    const bool inconnue = prevision.ReponseInconnue;
    const int64_t corps = std::max<int64_t>(AOctets, 1);
    const int64_t poids = prevision.Poids;
    // Past the bound it goes as a probe: the next waits its own delay, twice
    // as long while this one is at the main server unanswered.
    const bool sonde
        = !FEnVol.empty() && !Tient(Charge(), {poids, prevision.Duree, prevision.Inconnu, prevision.DuClient});
    if (sonde) {
        FDerniereSonde = AMaintenant;
        ++FSondes;
    }
    // The main server's work for it: reading the order, and making its answer.
    FEnVol.push_back({AIdent, poids, AReponse, sequence, AMaintenant, AClasse, ALien, sonde, AAccueil});
    FEnVol.back().Inconnue = inconnue && !AAccueil;
    FEnVol.back().Corps = corps;
    FOctetsEnVol += FEnVol.back().Octets;
    FEnVol.back().Duree = prevision.Duree;
    FEnVol.back().DureeInconnue = prevision.DureeInconnue;
    FEnVol.back().DuClient = prevision.DuClient;
    if (!attendue)
        return;
    c->Reponses.push_back({octets, AMaintenant, sequence});
    c->Reponses.back().Classe = AClasse;
    c->Reponses.back().Accueil = AAccueil;
    if (inconnue) {
        c->Reponses.back().Inconnue = true;
        ++FInconnues;
    }
    if (!c->ReponseVue && !AAccueil) {
        c->Reponses.back().Nouvelle = true;
        ++FInconnuesNouveaux;
    }
    AjouterAttendues(*c, octets);
    // Counted against its mark before it comes.
    if (!c->Retenue && Marque(*c) > FReglages.SeuilHaut)
        c->Retenue = true;
    MettreAJourActive(AIdent, *c);
    EvaluerPlafond();
}

int64_t TPolitiqueFlux::Prevue(const TConnexion& AConnexion) const
{
    return TApprentissageFlux::Prevue(AConnexion);
}

bool TPolitiqueFlux::Tient(const TConnexion& AConnexion, int64_t ADejaPris) const
{
    // Answers counted at the least an answer counts are served whatever the
    // others hold (the cap's quarter takes them); a larger one must fit under
    // the budget and the cap with all that is held and awaited, one larger
    // than the budget counted as the budget (it goes once the relay is
    // nearly empty, never behind an endless line).
    const int64_t prevue = Prevue(AConnexion);
    if (FReglages.SeuilHaut <= 0 || prevue <= FReglages.ReponseAttendueMin)
        return true;
    const int64_t place = FReglages.Budget + PlafondAttendues() - Tenus() - (FAttendues - FAttenduesLues) - ADejaPris;
    return std::min(prevue, FReglages.Budget) <= place;
}

int64_t TPolitiqueFlux::TailleClasse(uint64_t AClasse) const
{
    return FAppris.TailleClasse(AClasse);
}

int64_t TPolitiqueFlux::PoidsInconnue() const
{
    return FAppris.PoidsInconnue(ReglagesAppris());
}

void TPolitiqueFlux::Apprendre(uint64_t AClasse, int64_t ATaille)
{
    FAppris.Apprendre(AClasse, ATaille);
}

void TPolitiqueFlux::ReponseRecue(TIdent AIdent, int64_t ATaille, TInstant AMaintenant)
{
    // The main server answers in the order it reads: what went before this
    // client's oldest order was read. (An order sent as not awaiting its
    // answer may get one all the same.)
    size_t tete = 0;
    bool trouvee = false;
    for (; tete < FEnVol.size() && !trouvee; ++tete)
        trouvee = FEnVol[tete].Ident == AIdent;
    uint64_t sequence = 0;
    uint64_t classe = 0;
    bool accueil = false;
    if (trouvee) {
        --tete;
        sequence = FEnVol[tete].Sequence;
        classe = FEnVol[tete].Classe;
        accueil = FEnVol[tete].Accueil;
        // The main server's time for it (T1-T3): learnt of its kind only
        // when it was the oldest there and its client's only one.
        const size_t autres = size_t(std::count_if(FEnVol.begin() + std::ptrdiff_t(tete) + 1, FEnVol.end(),
                                                   [&](const TEnVol& e) { return e.Ident == AIdent; }));
        FAppris.ApprendreDuree(Trouver(AIdent), classe, accueil, FEnVol[tete].Depuis, FDernierRetrait, tete == 0,
                               autres, AMaintenant);
        // Its weight known now, it is retired at it (the pace counts what
        // the main server did), and so are the others of its kind.
        Repeser(AIdent, classe, accueil, ATaille);
        if (accueil) {
            FAccueilRepondu = AMaintenant;
            FAccueilRepondant = AIdent;
            if (TConnexion* a = Trouver(AIdent))
                a->ArriveeRepondue = AMaintenant;
        }
        RetirerEnVol(tete + 1, AMaintenant, true);
        FDernierRetrait = AMaintenant;
    }
    TConnexion* c = Trouver(AIdent);
    if (!c) {
        Apprendre(classe, ATaille);
        return;
    }
    // The answer of that order (an earlier one may have been skipped), else
    // its oldest.
    size_t k = 0;
    while (k < c->Reponses.size() && c->Reponses[k].Sequence != sequence)
        ++k;
    if (k == c->Reponses.size() && !c->Reponses.empty())
        k = 0;
    if (k < c->Reponses.size()) {
        if (!trouvee) {
            classe = c->Reponses[k].Classe;
            accueil = c->Reponses[k].Accueil;
        }
        RetirerAttendue(*c, k);
    }
    Apprendre(classe, ATaille);
    if (c->Retenue && Marque(*c) <= FReglages.SeuilHaut / 2)
        c->Retenue = false;
    if (accueil) {
        // Its kind is known now, its client not.
        for (TAttendue& a : c->Reponses)
            if (a.Accueil && a.Classe == classe)
                LibererInconnue(a);
        MettreAJourActive(AIdent, *c);
        EvaluerPlafond();
        Reevaluer(AIdent);
        return;
    }
    // Its client's the same way (S4).
    FAppris.ApprendreClient(*c, ATaille, classe);
    // Those still awaited of its kind (or of none) count as unknown no
    // more, and at least as much as the one that came (S6).
    for (TAttendue& a : c->Reponses) {
        LibererNouvelle(a);
        if (TApprentissageFlux::Eclaire(a.Classe, a.Accueil, classe))
            LibererInconnue(a);
    }
    for (TAttendue& a : c->Reponses)
        if (const int64_t relevee = TApprentissageFlux::Relevee(a.Octets, a.Classe, a.Accueil, classe, ATaille);
            relevee != a.Octets) {
            if (a.Lu >= 0) {
                c->OctetsLus += relevee - a.Octets;
                FAttenduesLues += relevee - a.Octets;
            }
            AjouterAttendues(*c, relevee - a.Octets);
            a.Octets = relevee;
        }
    if (!c->Retenue && Marque(*c) > FReglages.SeuilHaut)
        c->Retenue = true;
    MettreAJourActive(AIdent, *c);
    EvaluerPlafond();
    Reevaluer(AIdent);
}

void TPolitiqueFlux::Repeser(TIdent AIdent, uint64_t AClasse, bool AAccueil, int64_t ATaille)
{
    // Their time known now: the orders of that kind at the main server take
    // it.
    if (const TInstant d = FAppris.DureeClasse(AClasse); d >= 0)
        for (TEnVol& e : FEnVol)
            if (e.DureeInconnue && e.Octets > 0 && e.Classe == AClasse) {
                e.Duree = std::max<TInstant>(d, 1);
                e.DureeInconnue = false;
                FRelireLien = true;
            }
    // Their answer's size known now: the orders of that kind at the main
    // server (of no kind, that client's) weigh it, not the largest.
    if (AAccueil)
        return;
    for (TEnVol& e : FEnVol)
        if (e.Inconnue && e.Octets > 0 && (AClasse != 0 ? e.Classe == AClasse : e.Classe == 0 && e.Ident == AIdent)) {
            const int64_t poids = e.Corps + std::max({e.Corps, FReglages.ReponseAttendueMin, ATaille});
            FOctetsEnVol += poids - e.Octets;
            e.Octets = poids;
            e.Inconnue = false;
            FRelireLien = true;
        }
}

void TPolitiqueFlux::Loguer(TIdent AIdent)
{
    if (TConnexion* c = Trouver(AIdent))
        c->Logue = true;
}

void TPolitiqueFlux::ReponseSansClient(int64_t ALien, int64_t ATaille, TInstant AMaintenant)
{
    if (ALien == 0)
        return;
    for (const TEnVol& e : FEnVol)
        if (e.Lien == ALien) {
            ReponseRecue(e.Ident, ATaille, AMaintenant);
            return;
        }
}

void TPolitiqueFlux::RetirerEnVol(size_t ANombre, TInstant AMaintenant, bool AReponse)
{
    int64_t retires = 0;
    for (size_t i = 0; i < ANombre && !FEnVol.empty(); ++i) {
        const TEnVol e = FEnVol.front();
        FEnVol.pop_front();
        FOctetsEnVol -= e.Octets;
        if (e.Sonde)
            --FSondes;
        retires += e.Octets;
        // Read, not answered (yet): its answer is forgotten a while later.
        const bool derniere = i + 1 == ANombre && AReponse;
        if (e.Reponse && !derniere)
            if (TConnexion* c = Trouver(e.Ident))
                for (TAttendue& a : c->Reponses)
                    if (a.Sequence == e.Sequence && a.Lu < 0) {
                        // Read: its answer comes now or never. It holds no
                        // one back meanwhile, its client included.
                        a.Lu = AMaintenant;
                        LibererInconnue(a);
                        LibererNouvelle(a);
                        c->OctetsLus += a.Octets;
                        FAttenduesLues += a.Octets;
                        Reevaluer(e.Ident);
                    }
    }
    // Room at the main server: the orders waiting for it are looked at again.
    if (ANombre > 0)
        FRelireLien = true;
    MesurerLien(retires, AMaintenant);
    EvaluerPlafond();
}

void TPolitiqueFlux::MesurerLien(int64_t ARetires, TInstant AMaintenant)
{
    FAppris.MesurerLien(ARetires, FEnVol.empty(), AMaintenant);
}

void TPolitiqueFlux::LienPerdu(TInstant AMaintenant)
{
    // What was at the main server is gone, and the answers it owed.
    for (const TEnVol& e : FEnVol)
        if (TConnexion* c = Trouver(e.Ident))
            for (size_t k = 0; k < c->Reponses.size(); ++k)
                if (c->Reponses[k].Sequence == e.Sequence) {
                    RetirerAttendue(*c, k);
                    if (c->Retenue && Marque(*c) <= FReglages.SeuilHaut / 2)
                        c->Retenue = false;
                    Reevaluer(e.Ident);
                    MettreAJourActive(e.Ident, *c);
                    break;
                }
    EvaluerPlafond();
    RetirerEnVol(FEnVol.size(), AMaintenant, false);
    FAppris.LienPerdu();
    RemettreToursLien();
    FRelireTous = true;
}

TPolitiqueFlux::TCharge TPolitiqueFlux::Charge() const
{
    TCharge charge;
    for (const TEnVol& e : FEnVol)
        if (e.Octets > 0)
            Ajouter(charge, {e.Octets, e.Duree, e.Inconnue || e.DureeInconnue, e.DuClient});
    return charge;
}

void TPolitiqueFlux::Ajouter(TCharge& ACharge, const TPoids& APoids)
{
    if (APoids.DuClient)
        ++ACharge.DuClient;
    if (APoids.Inconnu) {
        ++ACharge.Inconnues;
    } else {
        ACharge.Somme += APoids.Octets;
        ACharge.PlusGros = std::max(ACharge.PlusGros, APoids.Octets);
        ACharge.Temps += APoids.Duree;
        ACharge.PlusLong = std::max(ACharge.PlusLong, APoids.Duree);
    }
}

bool TPolitiqueFlux::Tient(const TCharge& ACharge, const TPoids& APoids) const
{
    // One order whatever its size, and beyond it the bound, in bytes at the
    // pace measured and in the main server's time as learnt by kind (its
    // work per byte differs by kind). Two of unknown weight never: either
    // may be the largest.
    const int inconnues = ACharge.Inconnues + (APoids.Inconnu ? 1 : 0);
    if (inconnues >= 2)
        return false;
    const TInstant delai = FReglages.DelaiEnVolLien;
    // One small only by its client's own figures may be as large as its
    // kind: none goes beside another, nor beside one of unknown weight, and
    // nothing but small ones beside it.
    if (APoids.DuClient && (ACharge.DuClient > 0 || ACharge.Inconnues > 0))
        return false;
    if (ACharge.DuClient > 0 && !APoids.DuClient && (APoids.Inconnu || APoids.Duree > delai))
        return false;
    if (inconnues == 1)
        return APoids.Inconnu ? ACharge.Temps <= delai : ACharge.Temps + APoids.Duree <= delai;
    return ACharge.Temps + APoids.Duree - std::max(ACharge.PlusLong, APoids.Duree) <= delai;
}

void TPolitiqueFlux::Reserver(TCharge& ACharge, const TCleLien& ACle, const TPoids& APoids, TInstant AMaintenant) const
{
    // A newcomer's order sent alone that does not fit beside small ones
    // keeps its room, of unknown weight or known small alike: those behind
    // it go only as they would beside it, else each smaller one would take,
    // at every answer, the room it waits for. Not behind a large one in
    // making (what goes beside that one leaves it its room once answered),
    // nor for one whose own bytes pass the link's bound (those behind would
    // wait for its reading), nor for a turn given and not taken.
    if (ACle.Servi != 0 || ACharge.PlusLong > FReglages.DelaiEnVolLien)
        return;
    if (APoids.Inconnu ? ACle.Rang != 1 || ACharge.Inconnues != 0 : ACle.Rang != 0)
        return;
    const auto it = FAttenteLien.find(ACle.Ident);
    if (it == FAttenteLien.end() || it->second.Octets > FReglages.EnVolLienMin
        || (it->second.Rendue && AMaintenant - it->second.RendueA > FReglages.DelaiEnVolLien))
        return;
    if (APoids.Inconnu) {
        ++ACharge.Inconnues;
        return;
    }
    // Known small (a crowd's first orders, more behind them, rank with the
    // served and hold no room).
    Ajouter(ACharge, APoids);
}

bool TPolitiqueFlux::Petit(const TPoids& APoids) const
{
    return TApprentissageFlux::Petit(APoids.Inconnu, APoids.Duree, ReglagesAppris());
}

int TPolitiqueFlux::Rang(const TPoids& APoids) const
{
    return Petit(APoids) ? 0 : APoids.Inconnu ? 1 : 2;
}

TPolitiqueFlux::TInstant TPolitiqueFlux::DureePrevueLien(TIdent AIdent, int64_t AOctets, uint64_t AClasse) const
{
    // The main server's time for it as foreseen; of unknown weight, the
    // longest an answer took (the bound's own at least).
    const TPoids p = Prevoir(AIdent, AOctets, AClasse);
    if (!p.Inconnu)
        return std::max<TInstant>(p.Duree, 1);
    return std::max({FAppris.DureeMax(), FReglages.DelaiEnVolLien, p.Duree});
}

bool TPolitiqueFlux::PeutPrendreTour(const TConnexion& AConnexion) const
{
    // Not read for a cause of its own, or past its mark: its turn, given,
    // would hold the others for nothing.
    return !AConnexion.Coupee && !AConnexion.Retenue && AConnexion.Attente == TAttente::Aucune;
}

TPolitiqueFlux::TCleLien TPolitiqueFlux::CleLien(TIdent AIdent, const TConnexion& AConnexion, const TPoids& APoids,
                                                  TInstant ADepuis) const
{
    // Never answered first; then those whose order came having sent all
    // they had before (small, unknown, large, each in the order they came):
    // a client that sends an order now and then is not behind every backlog
    // of the others, each started on the clock before its order came; then
    // the others by their start on the link's clock (fair queueing by the
    // main server's time each has had); past its mark last.
    if (AConnexion.Retenue)
        return {3, 0, 0, ADepuis, AIdent};
    const TCleLien horloge{2, 0, std::max(AConnexion.FinLien, FHorlogeLien), ADepuis, AIdent};
    // Never answered, its order sent alone: the small first, then unknown
    // or large alike (which it is depends on the path it was asked on, its
    // kind once decoded or its client on the loop, not on when it came).
    // One with more behind it (a crowd pipelining before its first answer)
    // is no newcomer: holding a newcomer's slot, or small, it goes with the
    // new flows of the served in the order they came to wait (ranked first, a
    // crowd's first orders would take every room from a served client's
    // order now and then for as long as the crowd lasts); else it takes its
    // turn on the link's clock with the others.
    if (!AConnexion.ReponseVue) {
        if (!AConnexion.Suite)
            return {0, Petit(APoids) ? 0 : 1, 0, ADepuis, AIdent};
        if (AConnexion.NouveauLien || Petit(APoids))
            return {1, 0, 0, ADepuis, AIdent};
        return horloge;
    }
    // A new flow ahead of its share (its last finish past the clock) is
    // not: a client that sends its large orders one at a time would take
    // the link from the others.
    if (AConnexion.FluxNouveau && AConnexion.FinLien <= FHorlogeLien)
        return {1, Rang(APoids), 0, ADepuis, AIdent};
    return horloge;
}

void TPolitiqueFlux::VoirDevant(const TCleLien& ACle, TInstant AMaintenant,
                                const std::function<bool(const TCleLien&, const TPoids&)>& AChacun) const
{
    for (const auto& [i, a] : FAttenteLien) {
        // A turn given back and not taken holds it a short while only.
        if (i == ACle.Ident || (a.Rendue && AMaintenant - a.RendueA > FReglages.DelaiEnVolLien))
            continue;
        const TConnexion* c = Trouver(i);
        if (!c || !PeutPrendreTour(*c))
            continue;
        const TPoids poids = Prevoir(i, a.Octets, a.Classe);
        const TCleLien cle = CleLien(i, *c, poids, a.Depuis);
        if (cle < ACle && !AChacun(cle, poids))
            return;
    }
}

TPolitiqueFlux::TCharge TPolitiqueFlux::ChargeDevant(const TCleLien& ACle, TInstant AMaintenant) const
{
    // The load once those waiting ahead of it that fit now have gone, each
    // in its turn: it may pass only those that do not fit, and only within
    // the room they leave.
    struct TDevant {
        TCleLien Cle;
        TPoids Poids;
    };
    std::vector<TDevant> devant;
    VoirDevant(ACle, AMaintenant, [&devant](const TCleLien& c, const TPoids& p) {
        devant.push_back({c, p});
        return true;
    });
    std::sort(devant.begin(), devant.end(), [](const TDevant& a, const TDevant& b) { return a.Cle < b.Cle; });
    TCharge charge = Charge();
    for (const TDevant& d : devant) {
        if (Tient(charge, d.Poids))
            Ajouter(charge, d.Poids);
        else
            Reserver(charge, d.Cle, d.Poids, AMaintenant);
    }
    return charge;
}

void TPolitiqueFlux::AvancerTourLien(TIdent AIdent, int64_t AOctets, uint64_t AClasse)
{
    // Its start: its last finish, or the clock if it is behind (a client
    // idle a while takes no credit); the clock follows the starts served.
    TConnexion* c = Trouver(AIdent);
    if (!c)
        return;
    const TInstant debut = std::max(c->FinLien, FHorlogeLien);
    FHorlogeLien = debut;
    c->FluxNouveau = false;
    c->FinLien = debut + DureePrevueLien(AIdent, AOctets, AClasse);
}

bool TPolitiqueFlux::ArriveeEnCours(const TCleLien& ACle, const TPoids& APoids, TInstant AMaintenant) const
{
    // A newcomer's arrival goes step after step, each asked once the one
    // before is answered: while one of them is at the main server with no
    // large order before it, or was answered a moment ago, a large order
    // waits (a served client's, or a known large one of a client never
    // answered), else each step would find a new large answer in making.
    // Not for its own arrival (its first order follows its login). A second
    // at most: arrivals one after another do not hold it for good.
    const bool recente = FAccueilRepondu >= 0 && AMaintenant - FAccueilRepondu < FReglages.DelaiEnVolLien;
    bool arrivee = recente;
    bool autre = recente && FAccueilRepondant != ACle.Ident;
    for (const TEnVol& e : FEnVol) {
        if (autre)
            break;
        if (e.Octets <= 0)
            continue;
        if (e.Accueil) {
            arrivee = true;
            autre = e.Ident != ACle.Ident;
            continue;
        }
        if (e.Inconnue || e.DureeInconnue || e.DuClient || e.Duree > FReglages.DelaiEnVolLien)
            break;
    }
    if (!arrivee) {
        FArriveeDepuis = -1;
        return false;
    }
    if (FArriveeDepuis < 0)
        FArriveeDepuis = AMaintenant;
    // One of unknown weight goes if its client was never answered (a
    // newcomer's first order, or a crowd's in its turn), unless past its mark.
    const TConnexion* c = Trouver(ACle.Ident);
    const bool servi = ACle.Servi == 3 || (c ? c->ReponseVue : ACle.Servi != 0);
    return autre && (servi || !APoids.Inconnu) && (!Petit(APoids) || APoids.DuClient)
        && AMaintenant - FArriveeDepuis < 4 * FReglages.DelaiEnVolLien;
}

void TPolitiqueFlux::RemettreToursLien()
{
    FAccueilRepondu = -1;
    FArriveeDepuis = -1;
    FHorlogeLien = 0;
    for (auto& [i, c] : FConnexions)
        c.FinLien = 0;
}

int64_t TPolitiqueFlux::PoidsPrevu(TIdent AIdent, int64_t AOctets, uint64_t AClasse, bool* AInconnue) const
{
    const TPoids p = Prevoir(AIdent, AOctets, AClasse);
    if (AInconnue)
        *AInconnue = p.Inconnu;
    return p.Octets;
}

TPolitiqueFlux::TPoids TPolitiqueFlux::Prevoir(TIdent AIdent, int64_t AOctets, uint64_t AClasse) const
{
    // As OrdrePorte will count it: its kind's answer as learnt (its client's
    // if larger), of no kind its client's; never answered, the largest seen,
    // but for an exchange of its arrival (a few hundred bytes).
    // Not logged in yet: an exchange of its arrival.
    const TConnexion* c = Trouver(AIdent);
    const bool compte = c && FReglages.SeuilHaut > 0;
    const TApprentissageFlux::TPrevision p
        = FAppris.Prevoir(compte ? c : nullptr, AOctets, AClasse, compte && !c->Logue, ReglagesAppris(),
                          compte && !c->Reponses.empty());
    return {p.Poids, p.Duree, p.Inconnu, p.DuClient};
}

bool TPolitiqueFlux::Tiendrait(TIdent AIdent, int64_t AOctets, uint64_t AClasse, TInstant AMaintenant) const
{
    const TConnexion* c = Trouver(AIdent);
    if (!c)
        return true;
    const TPoids poids = Prevoir(AIdent, AOctets, AClasse);
    // It goes in its place among those waiting for the link: ahead of it,
    // those that fit take their room first. Past the bound, a small one as
    // the probe, if none waits ahead of it.
    const auto it = FAttenteLien.find(AIdent);
    const TInstant depuis = it == FAttenteLien.end() ? AMaintenant : it->second.Depuis;
    const TCleLien cle = CleLien(AIdent, *c, poids, depuis);
    if (ArriveeEnCours(cle, poids, AMaintenant))
        return false;
    // Those ahead only add to the load: one that does not fit beside the
    // orders at the main server waits without their turns being weighed
    // (asked at each frame of a full link, that would be a sort of all
    // those waiting each time).
    if (Tient(Charge(), poids) && Tient(ChargeDevant(cle, AMaintenant), poids))
        return true;
    if (!Petit(poids) || !SondeDue(AMaintenant))
        return false;
    bool devant = false;
    VoirDevant(cle, AMaintenant, [&devant](const TCleLien&, const TPoids&) {
        devant = true;
        return false;
    });
    return !devant;
}

bool TPolitiqueFlux::ParClasse(TIdent AIdent, TInstant AMaintenant) const
{
    const TConnexion* c = Trouver(AIdent);
    // Never answered, its client as foreseen is of unknown weight, which
    // an arrival does not hold: its kind, large maybe, must tell.
    if (!c || !c->Logue || FReglages.SeuilHaut <= 0 || !(c->ParClasse || !c->ReponseVue))
        return false;
    const TCharge charge = Charge();
    return !FAttenteLien.empty() || charge.Inconnues > 0 || charge.Temps > 0
        || (FAccueilRepondu >= 0 && AMaintenant - FAccueilRepondu < FReglages.DelaiEnVolLien);
}

void TPolitiqueFlux::OterAttenteLien(TIdent AIdent)
{
    const auto it = FAttenteLien.find(AIdent);
    if (it == FAttenteLien.end())
        return;
    TConnexion* c = Trouver(AIdent);
    if (it->second.Nouveau && FNouveauxLien > 0) {
        --FNouveauxLien;
        // Gone or cut, its slot goes to those waiting for one (carried, its
        // order takes one of its own).
        if (!c || c->Coupee)
            FRelireTous = true;
    }
    if (c)
        c->NouveauLien = false;
    FAttenteLien.erase(it);
}

bool TPolitiqueFlux::PeutMonter(TIdent AIdent, int64_t AOctets, uint64_t AClasse, TInstant AMaintenant, bool ASuite)
{
    if (TConnexion* c = Trouver(AIdent); c && c->Suite != ASuite) {
        c->Suite = ASuite;
        FRelireLien = true;
    }
    if (Tiendrait(AIdent, AOctets, AClasse, AMaintenant)) {
        OterAttenteLien(AIdent);
        return true;
    }
    // Never answered and no newcomer's slot free (read while there was one,
    // its order came later) while one that arrived after it waits for a
    // slot: it waits for one too, the latest to have arrived first, and
    // does not take one here ahead of them.
    if (TConnexion* c = Trouver(AIdent); c && SansPlace(*c) && PlusTardAttend(*c)) {
        NoterAttente(AIdent, *c, TAttente::Nouveau, AMaintenant);
        return false;
    }
    // It waits, its place kept from its first refusal.
    auto [it, nouvelle] = FAttenteLien.try_emplace(AIdent, TAttenteLien{AOctets, AClasse, AMaintenant});
    // Those ahead of it that fit are given their turn at the next look.
    FRelireLien = true;
    if (!nouvelle) {
        it->second.Octets = AOctets;
        it->second.Classe = AClasse;
        it->second.Rendue = false;
    }
    // A client never answered waiting here holds a newcomer's slot, as its
    // order will once carried: a crowd read at once does not all wait here,
    // ahead of the newcomers that came after it. (One known large waits
    // behind the small and unknown ones anyway.)
    if (TConnexion* c = Trouver(AIdent); c && !it->second.Nouveau && c->Logue && !c->ReponseVue
                                        && Rang(Prevoir(AIdent, AOctets, AClasse)) <= 1) {
        // One of a crowd (more behind it) that waited without a slot: its
        // place starts here, not ahead of those that came to wait before it
        // took its slot (a served client's order now and then among them).
        if (c->Suite && !nouvelle)
            it->second.Depuis = AMaintenant;
        TenirPlaceLien(it->second, *c, true);
    }
    return false;
}

void TPolitiqueFlux::TenirPlaceLien(TAttenteLien& AAttente, TConnexion& AConnexion, bool ATenir)
{
    if (AAttente.Nouveau == ATenir)
        return;
    AAttente.Nouveau = ATenir;
    AConnexion.NouveauLien = ATenir;
    if (ATenir) {
        ++FNouveauxLien;
    } else if (FNouveauxLien > 0) {
        --FNouveauxLien;
        FRelireTous = true;
    }
}

int64_t TPolitiqueFlux::BorneEnVolLien() const
{
    return std::max<int64_t>(FReglages.EnVolLienMin, FAppris.Debit() * FReglages.DelaiEnVolLien / 1000);
}

TPolitiqueFlux::TInstant TPolitiqueFlux::DelaiSonde() const
{
    // T6: the longest the orders at the main server take by their kinds.
    TInstant plusLongue = 0;
    for (const TEnVol& e : FEnVol)
        plusLongue = std::max(plusLongue, e.Duree);
    return FAppris.DelaiSonde(plusLongue, FSondes, ReglagesAppris());
}

bool TPolitiqueFlux::SondeDue(TInstant AMaintenant) const
{
    return !FEnVol.empty() && AMaintenant - std::max(FDernierRetrait, FDerniereSonde) >= DelaiSonde();
}

bool TPolitiqueFlux::LienPlein(TInstant AMaintenant)
{
    // An order is taken as read only once a later one is answered; those
    // kept for the longest an answer is awaited let go.
    size_t n = 0;
    while (n < FEnVol.size() && AMaintenant - FEnVol[n].Depuis >= FReglages.DelaiReponseAttendue)
        ++n;
    if (n > 0)
        RetirerEnVol(n, AMaintenant, false);
    // Nothing came back for the probe's delay: one more small order goes
    // (orders it ignores do not shut the link); a main server that answers,
    // however slowly, is not probed, and one probe waits for the next delay.
    // Full: not even the smallest order fits beside the largest.
    const bool plein = !Tient(Charge(), {1 + FReglages.ReponseAttendueMin, 1, false}) && !SondeDue(AMaintenant);
    if (FPlein && !plein)
        FRelireTous = true;
    FPlein = plein;
    return plein;
}

int64_t TPolitiqueFlux::PlafondAttendues() const
{
    return std::max<int64_t>(FReglages.Budget / 4, std::min<int64_t>(int64_t(4) << 20, FReglages.Budget));
}

void TPolitiqueFlux::EvaluerBudget()
{
    const int64_t tenus = Tenus();
    const bool avant = FDepasse;
    if (tenus > FReglages.Budget)
        FDepasse = true;
    else if (tenus <= FReglages.Budget / 4 * 3)
        FDepasse = false;
    if (avant && !FDepasse)
        FRelireTous = true;
}

void TPolitiqueFlux::EvaluerPlafond()
{
    const int64_t plafond = PlafondAttendues();
    const bool avant = FPleines;
    const int64_t attendues = FAttendues - FAttenduesLues;
    if (attendues > plafond)
        FPleines = true;
    else if (attendues <= plafond / 4 * 3)
        FPleines = false;
    if (avant && !FPleines)
        FRelireTous = true;
}

TPolitiqueFlux::TAttente TPolitiqueFlux::Cause(const TConnexion& AConnexion) const
{
    if (AConnexion.Coupee)
        return TAttente::Coupee;
    if (FReglages.SeuilHaut <= 0)
        return TAttente::Aucune;
    if (AConnexion.Retenue)
        return TAttente::Marque;
    // Its first answer awaited, its order not known read (once read, a main
    // server answering in order will not answer it later).
    if (std::any_of(AConnexion.Reponses.begin(), AConnexion.Reponses.end(),
                    [](const TAttendue& a) { return a.Inconnue || a.Nouvelle; }))
        return TAttente::PremiereReponse;
    const bool tient = AConnexion.Tenu.File + AConnexion.Tenu.Sortant > 0
        || AConnexion.OctetsReponses - AConnexion.OctetsLus > 0;
    // A large frame under way goes on: its room is taken already.
    if (AConnexion.Tenu.Admis > 0)
        return TAttente::Aucune;
    if (FDepasse && tient)
        return TAttente::Budget;
    if (FPleines && tient)
        return TAttente::Plafond;
    // The answer it is expected to draw has no room: it waits, not those
    // whose answers fit (it would hold them all back once landed).
    if (!Tient(AConnexion, 0))
        return TAttente::Budget;
    // Answers of unknown size: a few at a time for the whole relay, one once
    // the budget, the cap or the link is full (a crowd's first orders would
    // take every turn ahead of those whose answers are known). One holding
    // its slot keeps it though the room shrank: waiting for a slot, it
    // would hold its own and never be given one.
    if (SansPlace(AConnexion))
        return TAttente::Nouveau;
    return TAttente::Aucune;
}

bool TPolitiqueFlux::PlusTardAttend(const TConnexion& AConnexion) const
{
    const auto cle = [](const TConnexion& c) { return std::pair(c.ArriveeRepondue, c.Venue); };
    return std::any_of(FEnAttente.begin(), FEnAttente.end(), [&](TIdent i) {
        const TConnexion* c = Trouver(i);
        return c && c->Attente == TAttente::Nouveau && cle(*c) > cle(AConnexion);
    });
}

bool TPolitiqueFlux::SansPlace(const TConnexion& AConnexion) const
{
    // One holding its slot while its order waits for the link keeps it.
    return FReglages.SeuilHaut > 0 && AConnexion.Logue && !AConnexion.ReponseVue && !AConnexion.NouveauLien
        && FInconnuesNouveaux + FNouveauxLien >= PlacesInconnues();
}

TPolitiqueFlux::TAttente TPolitiqueFlux::Lire(TIdent AIdent, TInstant AMaintenant)
{
    TConnexion* c = Trouver(AIdent);
    if (!c)
        return TAttente::Aucune;
    const TAttente a = Cause(*c);
    NoterAttente(AIdent, *c, a, AMaintenant);
    return a;
}

bool TPolitiqueFlux::AttendPlace() const
{
    return std::any_of(FEnAttente.begin(), FEnAttente.end(), [this](TIdent i) {
        const TConnexion* c = Trouver(i);
        return c && c->Attente == TAttente::Nouveau;
    });
}

void TPolitiqueFlux::NoterAttente(TIdent AIdent, TConnexion& AConnexion, TAttente AAttente, TInstant AMaintenant)
{
    // A slot held by one not read, and one waiting for a slot: the link's
    // turns give it over (RelireLien).
    if (FNouveauxLien > 0 && AAttente != AConnexion.Attente
        && (AConnexion.NouveauLien ? AAttente != TAttente::Aucune : AAttente == TAttente::Nouveau))
        FRelireLien = true;
    if (AAttente == TAttente::Aucune) {
        FEnAttente.erase(AIdent);
    } else if (AConnexion.Attente == TAttente::Aucune) {
        AConnexion.AttenteDepuis = AMaintenant;
        FEnAttente.insert(AIdent);
    }
    AConnexion.Attente = AAttente;
    MettreAJourActive(AIdent, AConnexion);
}

void TPolitiqueFlux::Reevaluer(TIdent AIdent)
{
    // What it holds or awaits changed: its own wait may have ended.
    if (FEnAttente.count(AIdent) != 0)
        FRelireUns.push_back(AIdent);
}

std::vector<TPolitiqueFlux::TIdent> TPolitiqueFlux::PrendreRelectures(TInstant AMaintenant)
{
    std::vector<TIdent> relire;
    const bool lien = FRelireTous || FRelireLien;
    FRelireLien = false;
    struct TFin {
        TIdent Ident;
        bool Nouveau;
        bool Place; // waits for a newcomer's slot
        TInstant Depuis;
        TInstant Arrivee;
        uint64_t Venue;
    };
    std::vector<TFin> fins;
    const auto voir = [&](TIdent i) {
        const TConnexion* c = Trouver(i);
        if (!c || c->Attente == TAttente::Aucune || c->Attente == TAttente::Coupee || Cause(*c) != TAttente::Aucune)
            return;
        fins.push_back({i, !c->ReponseVue, c->Logue && !c->ReponseVue, c->AttenteDepuis, c->ArriveeRepondue, c->Venue});
    };
    // Something that holds everyone back changed: every wait is looked at;
    // else only those of the connections whose own part changed.
    if (FRelireTous) {
        for (const TIdent i : FEnAttente)
            voir(i);
    } else {
        std::sort(FRelireUns.begin(), FRelireUns.end());
        FRelireUns.erase(std::unique(FRelireUns.begin(), FRelireUns.end()), FRelireUns.end());
        for (const TIdent i : FRelireUns)
            voir(i);
    }
    FRelireTous = false;
    FRelireUns.clear();
    // The never answered first, the latest to have arrived first (its
    // arrival's last answer, else its coming), not the latest to wait: a
    // crowd's members wait anew at each read, and would pass a newcomer
    // again and again. Then the others in the order they came to wait.
    std::sort(fins.begin(), fins.end(), [](const TFin& a, const TFin& b) {
        if (a.Nouveau != b.Nouveau)
            return a.Nouveau;
        if (a.Nouveau && a.Arrivee != b.Arrivee)
            return a.Arrivee > b.Arrivee;
        if (a.Nouveau)
            return a.Venue > b.Venue;
        if (a.Depuis != b.Depuis)
            return a.Depuis < b.Depuis;
        return a.Ident < b.Ident;
    });
    // Never answered: as many as there are slots for answers of unknown size
    // (one once something is full); the others wait for theirs.
    const size_t places = PlacesInconnues();
    size_t nouveaux = FInconnuesNouveaux + FNouveauxLien;
    // Large answers released together share one room: the first to wait
    // takes it, the others wait on.
    int64_t pris = 0;
    for (const TFin& f : fins) {
        TConnexion& c = FConnexions.at(f.Ident);
        if (!Tient(c, pris))
            continue;
        if (f.Place) {
            if (nouveaux >= places)
                continue;
            ++nouveaux;
        }
        if (const int64_t prevue = Prevue(c); prevue > FReglages.ReponseAttendueMin)
            pris += std::min(prevue, FReglages.Budget);
        c.Attente = TAttente::Aucune;
        FEnAttente.erase(f.Ident);
        relire.push_back(f.Ident);
    }
    // A newcomer left waiting for its turn is looked at again next time.
    if (relire.size() < fins.size())
        FRelireTous = true;
    for (const TIdent i : relire)
        MettreAJourActive(i, FConnexions.at(i));
    if (lien && !FAttenteLien.empty())
        RelireLien(AMaintenant, relire);
    return relire;
}

void TPolitiqueFlux::RelireLien(TInstant AMaintenant, std::vector<TIdent>& ARelire)
{
    // Those whose order waits for the link, in their turns (CleLien), as
    // many as fit together, and a probe's room for one known small.
    struct TCandidat {
        TCleLien Cle;
        TPoids Poids;
    };
    std::vector<TCandidat> ordre;
    ordre.reserve(FAttenteLien.size());
    // Whether one waits for a newcomer's slot: a walk of those waiting,
    // once per look at most.
    std::optional<bool> attendPlace;
    for (auto it = FAttenteLien.begin(); it != FAttenteLien.end();) {
        TConnexion* c = Trouver(it->first);
        if (!c || c->Coupee) {
            if (it->second.Nouveau && FNouveauxLien > 0)
                --FNouveauxLien;
            it = FAttenteLien.erase(it);
            continue;
        }
        // Its turn given back and not taken a while: it may never come to
        // take it, so its slot goes back (it takes one again if it waits
        // anew, or when carried). Not while the transport's round holds it:
        // it comes at its round, and would find its slot taken by a later
        // arrival, again and again.
        if (it->second.Rendue && !c->Ronde && AMaintenant - it->second.RendueA > FReglages.DelaiEnVolLien)
            TenirPlaceLien(it->second, *c, false);
        // Not read for a cause of its own, or past its mark: it asks again
        // once read, or is looked at again. Meanwhile its newcomer's slot
        // goes to one waiting for a slot: kept, it would hold that one back
        // for nothing (it takes one again as any other when read).
        if (!PeutPrendreTour(*c)) {
            if (it->second.Nouveau && (attendPlace ? *attendPlace : *(attendPlace = AttendPlace())))
                TenirPlaceLien(it->second, *c, false);
            ++it;
            continue;
        }
        const TPoids poids = Prevoir(it->first, it->second.Octets, it->second.Classe);
        ordre.push_back({CleLien(it->first, *c, poids, it->second.Depuis), poids});
        ++it;
    }
    std::sort(ordre.begin(), ordre.end(), [](const TCandidat& a, const TCandidat& b) { return a.Cle < b.Cle; });
    TCharge charge = Charge();
    bool sonde = SondeDue(AMaintenant);
    for (const TCandidat& k : ordre) {
        if (ArriveeEnCours(k.Cle, k.Poids, AMaintenant))
            continue;
        const bool tient = Tient(charge, k.Poids);
        if (!tient && !(sonde && Petit(k.Poids))) {
            Reserver(charge, k.Cle, k.Poids, AMaintenant);
            continue;
        }
        if (!tient)
            sonde = false;
        Ajouter(charge, k.Poids);
        TAttenteLien& a = FAttenteLien.at(k.Cle.Ident);
        // It keeps its newcomer's slot until it goes: read again, it would
        // else find it taken by a later one and wait behind all who come.
        a.Rendue = true;
        a.RendueA = AMaintenant;
        if (std::find(ARelire.begin(), ARelire.end(), k.Cle.Ident) == ARelire.end())
            ARelire.push_back(k.Cle.Ident);
    }
}

size_t TPolitiqueFlux::PlacesInconnues() const
{
    // As many as the budget's room takes at the largest answer seen, one at
    // least; one once the budget is spent. (A full link does not count here:
    // the orders read wait in the relay, newcomers first.)
    if (FDepasse)
        return 1;
    const int64_t place = FReglages.Budget - Tenus() - (FAttendues - FAttenduesLues);
    const int64_t poids = std::max<int64_t>(PoidsInconnue(), 1);
    return size_t(std::clamp<int64_t>(place / poids, 1, int64_t(std::max<size_t>(FReglages.InconnuesMax, 1))));
}

TPolitiqueFlux::TInstant TPolitiqueFlux::FenetreDe(const TConnexion& AConnexion, bool AEmission) const
{
    if (FReglages.Fenetre > 0)
        return FReglages.Fenetre;
    // A sender's bytes come as it writes them; a reader's window opens a
    // segment or two at a time: five segments at 32 KiB/s, or twice the
    // pauses it made between moves (its buffer, not its segments, may set
    // them).
    const int64_t mss = AEmission ? AConnexion.Mss : 0;
    const TInstant base = std::clamp<TInstant>(mss * 5 * 1000 / (32 * 1024), 1000, FReglages.FenetreMax);
    const TProgres& p = AEmission ? AConnexion.Emission : AConnexion.Reception;
    return p.Fenetre(base, FReglages.FenetreMax);
}

bool TPolitiqueFlux::EmissionLente(const TConnexion& AConnexion, TInstant AMaintenant) const
{
    if (AConnexion.Tenu.File <= 0)
        return false;
    const TProgres& p = AConnexion.Emission;
    return p.Immobile(AMaintenant) >= FReglages.DelaiDrainage
        && p.Lent(AMaintenant, FenetreDe(AConnexion, true), FReglages.DebitDrainageMin);
}

bool TPolitiqueFlux::ReceptionLente(const TConnexion& AConnexion, TInstant AMaintenant) const
{
    if (!ReceptionSuivie(AConnexion))
        return false;
    const TProgres& p = AConnexion.Reception;
    return p.Immobile(AMaintenant) >= FReglages.DelaiDrainage
        && p.Lent(AMaintenant, FenetreDe(AConnexion, false), FReglages.DebitDrainageMin);
}

bool TPolitiqueFlux::Immobile(const TConnexion& AConnexion, TInstant AMaintenant) const
{
    // A queue that just formed has not shown yet that it moves.
    const auto immobile = [&](const TProgres& p) {
        return p.JamaisBouge() || p.Immobile(AMaintenant) >= FReglages.DelaiDrainage;
    };
    return (AConnexion.Tenu.File > 0 && AConnexion.Emission.Surveille() && immobile(AConnexion.Emission))
        || (ReceptionSuivie(AConnexion) && AConnexion.Reception.Surveille() && immobile(AConnexion.Reception));
}

std::vector<TPolitiqueFlux::TCoupe> TPolitiqueFlux::Surveiller(TInstant AMaintenant)
{
    std::vector<TCoupe> coupes;
    FVisitees = 0;
    // A turn given back and never taken holds the others a short while
    // only: nothing else may come to end their wait.
    if (!FAttenteLien.empty())
        FRelireLien = true;
    std::vector<TIdent> lents;
    bool change = false;
    bool presses = false;
    for (auto it = FActives.begin(); it != FActives.end();) {
        ++FVisitees;
        const TIdent i = *it;
        TConnexion& c = FConnexions.at(i);
        if (c.Coupee) {
            it = FActives.erase(it);
            continue;
        }
        if (c.Attente == TAttente::Nouveau && AMaintenant - c.AttenteDepuis >= FReglages.DelaiDrainage)
            presses = true;
        const size_t avant = c.Reponses.size();
        // Answers forgotten: their order known read without an answer for a
        // while, or awaited for the longest time.
        for (size_t k = 0; k < c.Reponses.size();) {
            const TAttendue& a = c.Reponses[k];
            if ((a.Lu >= 0 && AMaintenant - a.Lu >= FReglages.DelaiOubli)
                || AMaintenant - a.Depuis >= FReglages.DelaiReponseAttendue) {
                RetirerAttendue(c, k);
            } else {
                ++k;
            }
        }
        if (c.Reponses.size() != avant) {
            change = true;
            Reevaluer(i);
            if (c.Retenue && Marque(c) <= FReglages.SeuilHaut / 2)
                c.Retenue = false;
        }
        // The queue's reader: its count as last told; a note keeps the
        // window's marks going between the transport's reports.
        if (c.Tenu.File > 0)
            c.Emission.Noter(AMaintenant, c.Acquittes, FenetreDe(c, true));
        if (ReceptionSuivie(c))
            c.Reception.Noter(AMaintenant, c.RecusTotal, FenetreDe(c, false));
        if (FReglages.DelaiEcriture > 0 && c.Retenue && c.Tenu.File > 0
            && c.Emission.Immobile(AMaintenant) >= FReglages.DelaiEcriture)
            lents.push_back(i);
        // The watch's own clean-up: those that hold and wait for nothing.
        if (!(c.Tenu.File > 0 || c.Tenu.Sortant > 0 || c.OctetsReponses > 0 || !c.Reponses.empty() || c.Retenue
              || c.Attente != TAttente::Aucune))
            it = FActives.erase(it);
        else
            ++it;
    }
    for (const TIdent i : lents)
        if (TConnexion* c = Trouver(i); c && !c->Coupee)
            Couper(i, *c,
                   "au-delà de sa marque, rien lu depuis " + std::to_string(c->Emission.Immobile(AMaintenant))
                       + " ms (délai d'écriture)",
                   coupes);
    // Orders ignored at the head of the line.
    LienPlein(AMaintenant);
    if (change)
        EvaluerPlafond();
    EvaluerBudget();
    if (FDepasse)
        Delester(AMaintenant, coupes, false);
    // A newcomer kept waiting for lack of room (3): those that do not drain
    // make room for it, the largest first, as for the budget (the others
    // are not made to wait for them).
    else if (presses && PlacesInconnues() < FReglages.InconnuesMax)
        Delester(AMaintenant, coupes, true);
    // At each look every wait is looked at again: none is left for an
    // event that did not come.
    FRelireTous = true;
    return coupes;
}

void TPolitiqueFlux::Delester(TInstant AMaintenant, std::vector<TCoupe>& ACoupes, bool APourNouveaux)
{
    struct TCandidat {
        int64_t Tenu;
        TIdent Ident;
        bool Lente;
    };
    std::vector<TCandidat> candidats;
    // While the budget is spent every connection that holds something is
    // looked at (a frame's sender holds no queue), and only those.
    for (const TIdent i : FTenants) {
        ++FVisitees;
        TConnexion& c = FConnexions.at(i);
        if (ReceptionSuivie(c))
            c.Reception.Noter(AMaintenant, c.RecusTotal, FenetreDe(c, false));
        const bool lente = EmissionLente(c, AMaintenant) || ReceptionLente(c, AMaintenant);
        if (lente || Immobile(c, AMaintenant))
            candidats.push_back({c.Tenu.Total(), i, lente});
    }
    std::sort(candidats.begin(), candidats.end(), [](const TCandidat& a, const TCandidat& b) {
        if (a.Tenu != b.Tenu)
            return a.Tenu > b.Tenu;
        if (a.Lente != b.Lente)
            return a.Lente;
        return a.Ident < b.Ident;
    });
    // The largest still one not judged yet: a reader holding clearly less
    // waits for it.
    int64_t plusGrandImmobile = -1;
    for (const TCandidat& candidat : candidats) {
        if (APourNouveaux ? PlacesInconnues() > FInconnuesNouveaux + FNouveauxLien : !FDepasse)
            break;
        // Room is made only by those past their mark: a few bytes each
        // would not make it.
        if (APourNouveaux && candidat.Tenu <= FReglages.SeuilHaut)
            break;
        if (!candidat.Lente) {
            if (plusGrandImmobile < 0)
                plusGrandImmobile = candidat.Tenu;
            continue;
        }
        TConnexion* c = Trouver(candidat.Ident);
        if (!c || c->Coupee)
            continue;
        const bool emission = EmissionLente(*c, AMaintenant);
        if (emission && plusGrandImmobile > candidat.Tenu + candidat.Tenu / 8)
            continue;
        const TProgres& p = emission ? c->Emission : c->Reception;
        const std::string pourquoi = APourNouveaux
            ? "place manquante pour les clients nouveaux (" + std::to_string(Tenus()) + " octets tenus sur "
                + std::to_string(FReglages.Budget) + ")"
            : "budget de " + std::to_string(FReglages.Budget) + " octets dépassé (" + std::to_string(Tenus())
                + " tenus)";
        Couper(candidat.Ident, *c,
               pourquoi + ", la connexion ne se vide pas (" + (emission ? "sa file" : "sa trame")
                   + ", immobile depuis " + std::to_string(p.Immobile(AMaintenant)) + " ms, moins de "
                   + std::to_string(FReglages.DebitDrainageMin) + " octets/s sur "
                   + std::to_string(FenetreDe(*c, emission)) + " ms)",
               ACoupes);
    }
}

void TPolitiqueFlux::Couper(TIdent AIdent, TConnexion& AConnexion, std::string ARaison, std::vector<TCoupe>& ACoupes)
{
    AConnexion.Coupee = true;
    // Its room comes back as its close goes on: counted so from now, so that
    // no more are cut than needed.
    const int64_t tenu = AConnexion.Tenu.Total();
    FTenus -= tenu;
    if (FTotalConnu >= 0)
        FTotalConnu = std::max<int64_t>(FTotalConnu - tenu, 0);
    AConnexion.Tenu = {};
    FTenants.erase(AIdent);
    const int64_t attendues = AConnexion.OctetsReponses;
    OublierAttendues(AConnexion);
    FActives.erase(AIdent);
    FEnAttente.erase(AIdent);
    OterAttenteLien(AIdent);
    EvaluerBudget();
    EvaluerPlafond();
    ACoupes.push_back({AIdent, std::move(ARaison), attendues});
}

bool TPolitiqueFlux::SeVide(TIdent AIdent, TInstant AMaintenant) const
{
    const TConnexion* c = Trouver(AIdent);
    return !c || !(EmissionLente(*c, AMaintenant) || ReceptionLente(*c, AMaintenant));
}

std::vector<TPolitiqueFlux::TIdent> TPolitiqueFlux::FilesSuivies() const
{
    std::vector<TIdent> ids;
    for (const TIdent i : FActives)
        if (FConnexions.at(i).Tenu.File > 0)
            ids.push_back(i);
    return ids;
}

int64_t TPolitiqueFlux::Attendues(TIdent AIdent) const
{
    const TConnexion* c = Trouver(AIdent);
    return c ? c->OctetsReponses : 0;
}

bool TPolitiqueFlux::Retenue(TIdent AIdent) const
{
    const TConnexion* c = Trouver(AIdent);
    return c && c->Retenue;
}

bool TPolitiqueFlux::Coupee(TIdent AIdent) const
{
    const TConnexion* c = Trouver(AIdent);
    return c && c->Coupee;
}

TPolitiqueFlux::TTenu TPolitiqueFlux::Tenu(TIdent AIdent) const
{
    const TConnexion* c = Trouver(AIdent);
    return c ? c->Tenu : TTenu{};
}

TPolitiqueFlux::TAttente TPolitiqueFlux::Attente(TIdent AIdent) const
{
    const TConnexion* c = Trouver(AIdent);
    return c ? c->Attente : TAttente::Aucune;
}

TPolitiqueFlux::TInstant TPolitiqueFlux::ImmobileEmission(TIdent AIdent, TInstant AMaintenant) const
{
    const TConnexion* c = Trouver(AIdent);
    return c ? c->Emission.Immobile(AMaintenant) : 0;
}

TPolitiqueFlux::TInstant TPolitiqueFlux::ImmobileReception(TIdent AIdent, TInstant AMaintenant) const
{
    const TConnexion* c = Trouver(AIdent);
    return c ? c->Reception.Immobile(AMaintenant) : 0;
}

} // namespace sorv

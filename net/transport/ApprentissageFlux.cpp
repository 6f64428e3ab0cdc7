/*
 * Estimates how large the answer to an order will be and how long it will take, from the answers
 * already received. Sizes and durations are learned per class, per client and overall; Prevoir and
 * Compter then combine them, taking the client's own figures first, then the class's, then a
 * cautious guess flagged as unknown. The size and duration tables are filled separately, so a
 * class may be known in one and not in the other. Occuper and MesurerLien independently measure
 * the rate of the link while it is busy, and DelaiSonde draws its wait from the learned durations.
 */
#include "net/transport/ApprentissageFlux.h"

#include <algorithm>

namespace sorv {

// A class keeps a slowly sinking maximum: a larger answer replaces it at once, a smaller one
// lowers it by at most an eighth, so 800 followed by 100 gives 700. Class 0 means no class and
// feeds only the overall maximum. Once ClassesMax classes are held, new ones are not recorded.
void TApprentissageFlux::Apprendre(uint64_t AClasse, int64_t ATaille)
{
    FReponseMax = std::max(FReponseMax, ATaille);
    if (AClasse == 0)
        return;
    if (const auto it = FClasses.find(AClasse); it != FClasses.end())
        it->second = std::max(ATaille, it->second - it->second / 8);
    else if (FClasses.size() < ClassesMax)
        FClasses.emplace(AClasse, ATaille);
}

void TApprentissageFlux::ApprendreClient(TClient& AClient, int64_t ATaille, uint64_t AClasse) const
{
    // Holds the one class this client has been answered in, and falls to 0 for good as soon as a
    // second class appears. It must be computed before ReponseVue is set below, since the first
    // answer is recognised by that flag.
    AClient.ClasseSeule = !AClient.ReponseVue || AClient.ClasseSeule == AClasse ? AClasse : 0;
    AClient.ReponseConnue = AClient.ReponseVue ? std::max(ATaille, AClient.ReponseConnue - AClient.ReponseConnue / 8)
                                               : ATaille;
    AClient.ReponseVue = true;
}

bool TApprentissageFlux::DuClient(const TClient& AClient, uint64_t AClasse, bool AAutres)
{
    return AClasse != 0 && !AAutres && AClient.ReponseVue && AClient.ClasseSeule == AClasse;
}

void TApprentissageFlux::ApprendreDuree(TClient* AClient, uint64_t AClasse, bool AAccueil, TInstant APartie,
                                        TInstant APrecedente, bool ATete, size_t AAutres, TInstant AMaintenant)
{
    // Time spent behind the previous answer is not charged to this one: the count starts at the
    // later of its own departure and that answer's arrival.
    const TInstant duree = AMaintenant - std::max(APrecedente, APartie);
    FDureeReponse = std::max(duree, FDureeReponse - FDureeReponse / 4);
    FDureeMax = std::max(FDureeMax, duree);
    // A first answer that took seconds says nothing of the trip, nor do
    // answers that waited behind others: the least, creeping up.
    const TInstant allerRetour = AMaintenant - APartie;
    if (FAllerRetourVu < 0)
        FAllerRetourVu = AMaintenant;
    // The least round trip may rise by one unit per 250 elapsed. While the drift is still 0 and
    // the trip is longer, FAllerRetourVu stays put, so that short intervals add up instead of
    // being lost to the division.
    const TInstant derive = (AMaintenant - FAllerRetourVu) / 250;
    if (allerRetour <= FAllerRetour + derive) {
        FAllerRetour = allerRetour;
        FAllerRetourVu = AMaintenant;
    } else if (derive > 0) {
        FAllerRetour += derive;
        FAllerRetourVu = AMaintenant;
    }
    if (!ATete || AAutres != 0)
        return;
    // Come with the answer before it and sent before that one came: its
    // work hid in that one's time (the two were held together on their way
    // or in the relay); it says nothing of its own.
    if (APartie < APrecedente && duree <= 0)
        return;
    // Sent after the previous answer, the order's time includes a whole trip, which is taken off:
    // sent at 1000, answered at 1300, with a least trip of 50, gives 250. Sent earlier, its trip
    // overlapped the previous work and nothing is taken off. The minimum of 1 keeps a duration
    // from being zero.
    const TInstant travail = APartie >= APrecedente ? std::max<TInstant>(duree - FAllerRetour, 1)
                                                    : std::max<TInstant>(duree, 1);
    if (const auto it = FDureesClasses.find(AClasse); it != FDureesClasses.end())
        it->second = std::max(travail, it->second - it->second / 8);
    else if (FDureesClasses.size() < ClassesMax)
        FDureesClasses.emplace(AClasse, travail);
    // The client keeps its latest duration as it is, without the smoothing applied to the class.
    if (AClient && !AAccueil)
        AClient->DureeConnue = travail;
}

TApprentissageFlux::TPrevision TApprentissageFlux::Prevoir(const TClient* AClient, int64_t AOctets, uint64_t AClasse,
                                                           bool AAccueil, const TReglages& AReglages, bool AAutres) const
{
    TPrevision p;
    const int64_t corps = std::max<int64_t>(AOctets, 1);
    int64_t estimee = AReglages.ReponseAttendueMin;
    // A null client makes this false, which is what allows the dereferences guarded by it further
    // down.
    const bool sienne = AClient && !AAccueil && DuClient(*AClient, AClasse, AAutres);
    if (AClient) {
        if (sienne && AClient->DureeConnue >= 0)
            p.Duree = std::max<TInstant>(AClient->DureeConnue, 1);
        else if (const auto d = FDureesClasses.find(AClasse); AClasse != 0 && d != FDureesClasses.end())
            p.Duree = std::max<TInstant>(d->second, 1);
        else if (AClasse == 0 && AClient->DureeConnue >= 0 && !AAccueil)
            p.Duree = std::max<TInstant>(AClient->DureeConnue, 1);
        else if (!AAccueil)
            p.DureeInconnue = true;
        const int64_t connue = AClasse != 0 ? TailleClasse(AClasse) : -1;
        const int64_t duClient = AClient->ReponseVue && !AAccueil ? AClient->ReponseConnue : -1;
        if (sienne) {
            estimee = duClient;
        } else if (AClasse != 0 ? connue >= 0 : duClient >= 0) {
            estimee = std::max(connue, duClient);
        } else if (!AAccueil) {
            estimee = PoidsInconnue(AReglages);
            p.ReponseInconnue = true;
        }
    }
    p.Reponse = std::max({AOctets, AReglages.ReponseAttendueMin, estimee});
    p.Poids = corps + p.Reponse;
    p.Inconnu = PoidsInconnu(p.ReponseInconnue, p.DureeInconnue);
    p.DuClient = sienne && ClasseGrande(*AClient, AClasse, AReglages);
    return p;
}

// Unlike Prevoir, an unknown size is flagged even when AAccueil is set, and an unknown duration
// takes the longest seen so far rather than being left at its default.
TApprentissageFlux::TPrevision TApprentissageFlux::Compter(const TClient* AClient, int64_t AOctets, uint64_t AClasse,
                                                           bool AAccueil, const TReglages& AReglages, bool AAutres) const
{
    TPrevision p;
    const bool sienne = AClient && !AAccueil && DuClient(*AClient, AClasse, AAutres);
    if (AClient) {
        const int64_t connue = AClasse != 0 ? TailleClasse(AClasse) : -1;
        const int64_t duClient = AClient->ReponseVue && !AAccueil ? AClient->ReponseConnue : -1;
        int64_t estimee;
        if (sienne) {
            estimee = duClient;
        } else if (AClasse != 0 ? connue >= 0 : duClient >= 0) {
            estimee = std::max(connue, duClient);
        } else {
            estimee = PoidsInconnue(AReglages);
            p.ReponseInconnue = true;
        }
        p.Reponse = std::max({AOctets, AReglages.ReponseAttendueMin, estimee});
    }
    const int64_t corps = std::max<int64_t>(AOctets, 1);
    // With AAccueil and an unknown size, the weight uses the modest minimum while Reponse keeps
    // the cautious guess: 200 bytes, a minimum of 500 and a guess of 1000 give a weight of 700 and
    // a Reponse of 1000.
    p.Poids = corps
        + (p.ReponseInconnue && AAccueil ? std::max(AOctets, AReglages.ReponseAttendueMin) : p.Reponse);
    const auto d = FDureesClasses.find(AClasse);
    if (sienne && AClient->DureeConnue >= 0) {
        p.Duree = std::max<TInstant>(AClient->DureeConnue, 1);
    } else {
        p.Duree = std::max<TInstant>(d != FDureesClasses.end() ? d->second : AAccueil ? 1 : FDureeMax, 1);
        p.DureeInconnue = d == FDureesClasses.end() && !AAccueil;
    }
    p.Inconnu = PoidsInconnu(p.ReponseInconnue && !AAccueil, p.DureeInconnue);
    p.DuClient = sienne && ClasseGrande(*AClient, AClasse, AReglages);
    return p;
}

bool TApprentissageFlux::Eclaire(uint64_t AClasseAttendue, bool AAccueilAttendue, uint64_t AClasseVenue)
{
    return !AAccueilAttendue && (AClasseAttendue == 0 || AClasseAttendue == AClasseVenue);
}

// Raises the count of an awaited answer when one that came tells something about it, and never
// lowers it: 1000 awaited in class 7 becomes 3000 after a class 7 answer of 3000, but stays 1000
// after one of class 8.
int64_t TApprentissageFlux::Relevee(int64_t ACompte, uint64_t AClasseAttendue, bool AAccueilAttendue,
                                    uint64_t AClasseVenue, int64_t ATaille)
{
    return Eclaire(AClasseAttendue, AAccueilAttendue, AClasseVenue) ? std::max(ACompte, ATaille) : ACompte;
}

int64_t TApprentissageFlux::Prevue(const TClient& AClient)
{
    return AClient.ReponseVue ? AClient.ReponseConnue : 0;
}

bool TApprentissageFlux::PoidsInconnu(bool ATailleInconnue, bool ADureeInconnue)
{
    return ATailleInconnue || ADureeInconnue;
}

bool TApprentissageFlux::Petit(bool AInconnu, TInstant ADuree, const TReglages& AReglages)
{
    return !AInconnu && ADuree <= AReglages.DelaiEnVolLien;
}

// True when the class is large in general but this client's own answers are small. With SeuilHaut
// at 4000 the limit is 1000, so a class at 3000 and a client at 200 qualify. An unknown class
// gives -1 and does not reach a positive limit.
bool TApprentissageFlux::ClasseGrande(const TClient& AClient, uint64_t AClasse, const TReglages& AReglages) const
{
    // Large: a quarter of the mark, as an unknown answer counts at least.
    const int64_t grande = AReglages.SeuilHaut / 4;
    return TailleClasse(AClasse) >= grande && AClient.ReponseConnue < grande;
}

int64_t TApprentissageFlux::TailleClasse(uint64_t AClasse) const
{
    const auto it = FClasses.find(AClasse);
    return it == FClasses.end() ? -1 : it->second;
}

int64_t TApprentissageFlux::PoidsInconnue(const TReglages& AReglages) const
{
    return std::max(AReglages.SeuilHaut / 4, FReponseMax);
}

TApprentissageFlux::TInstant TApprentissageFlux::DureeClasse(uint64_t AClasse) const
{
    const auto it = FDureesClasses.find(AClasse);
    return it == FDureesClasses.end() ? -1 : it->second;
}

TApprentissageFlux::TInstant TApprentissageFlux::DelaiSonde(TInstant APlusLongue, int ASondes,
                                                            const TReglages& AReglages) const
{
    // One that makes large answers slowly is left to make them.
    TInstant delai = std::max({2 * AReglages.DelaiEnVolLien, 2 * FDureeReponse, 2 * APlusLongue});
    // The wait doubles with each probe: a base of 200 after 3 probes gives 1600, before the cap
    // below. The clamp keeps the shift count valid.
    delai <<= std::clamp(ASondes, 0, 16);
    return std::min(delai, AReglages.DelaiReponseAttendue);
}

// Opens a busy period. Calling it while one is open drops the time not yet measured by
// MesurerLien.
void TApprentissageFlux::Occuper(TInstant AMaintenant)
{
    FOccupeDepuis = AMaintenant;
}

void TApprentissageFlux::MesurerLien(int64_t ARetires, bool AVide, TInstant AMaintenant)
{
    // A main server that answers at once leaves the line empty between
    // bursts: only the time orders waited counts. The last seconds weigh
    // most: a burst of small orders retired at once says little beside an
    // order read for seconds.
    FDebitRetires += ARetires;
    if (FOccupeDepuis >= 0 && (AVide || AMaintenant > FOccupeDepuis)) {
        FOccupeCumul += std::max<TInstant>(AMaintenant - FOccupeDepuis, 1);
        // An emptied line closes the period with -1; otherwise the next measure starts from here,
        // so no time is counted twice.
        FOccupeDepuis = AVide ? -1 : AMaintenant;
    }
    // Halving both sums keeps their ratio, hence the rate, while giving older traffic less weight.
    while (FOccupeCumul > 4000) {
        FOccupeCumul /= 2;
        FDebitRetires /= 2;
    }
    // Under 100 units of busy time the sample is too short and the previous rate stands. 50000
    // retired over 200 gives 250000 per 1000 units.
    if (FOccupeCumul >= 100)
        FDebitLien = FDebitRetires * 1000 / FOccupeCumul;
}

// Drops the running sums so that a new link is not averaged with the old one; the last computed
// rate stays until enough busy time has been gathered again.
void TApprentissageFlux::LienPerdu()
{
    FOccupeCumul = 0;
    FDebitRetires = 0;
}

} // namespace sorv

/*
 * Decides whether an address, or a machine behind it, may go on, from address rules and from
 * penalty points. Rules fill FTableBlackListageCSPrivilegeIP together with quick marks per octet,
 * and Liste reads both. EnregistrerResultatEvenement turns a named event's outcome into points on
 * a machine entry and on its address entry, and an entry that reaches its limit is blacklisted.
 * AutoriserEvenement reads those entries and also lifts the ones whose delay has run out, so
 * asking can change the table. Events must be declared before their results count.
 */
#include "net/admission/BlackListageClientServeur.h"

#include "core/services/JournauxEvenementsIntf.h"
#include "net/admission/EchappementHTML.h"
#include "net/admission/IndexPlagesIP.h"
#include "net/wire/IPAddress.h"

#include <algorithm>

namespace sorv {

namespace {

// The position in this table is the numeric value of the kind, so the order must follow the enum.
// The texts are also what ParametreSecuriteClientServeurDepuisNom accepts, letter for letter.
const char* const KNomsGenres[NombreParametresSecuriteClientServeur] = {
    "ParametreSecuriteClientServeur_Erreur",
    "ParametreSecuriteClientServeur_Aucune",
    "ParametreSecuriteClientServeur_AdresseControlee",
    "ParametreSecuriteClientServeur_AdressePrivilegiee",
    "ParametreSecuriteClientServeur_AdresseInderdite",
    "ParametreSecuriteClientServeur_AdresseServeur",
    "ParametreSecuriteClientServeur_AdresseServeurHttp",
    "ParametreSecuriteClientServeur_AdresseRelais",
    "ParametreSecuriteClientServeur_AdresseServiceWeb",
    "ParametreSecuriteClientServeur_AdresseClient",
};

constexpr auto EntiteIP = TypeGenreEntiteABlacklister::EntiteIP;
constexpr auto EntiteMachine = TypeGenreEntiteABlacklister::EntiteMachine;

// Names are case-folded before comparison, so "Login" and "LOGIN" are the same event for the name
// index. The result is reduced to -1, 0 or 1.
int32_t ComparerNomsEvenements(void*, const void* A, const void* B, int32_t)
{
    const auto& a = static_cast<const TypeBlackListageCSEvenement*>(A)->NomEvenement;
    const auto& b = static_cast<const TypeBlackListageCSEvenement*>(B)->NomEvenement;
    const int r = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int ComparerAdresses(const std::array<Cardinal, 4>& A, const TypeBlackListageCSPrivilegeIP& B)
{
    const Cardinal b[4] = {B.IP_1, B.IP_2, B.IP_3, B.IP_4};
    for (int i = 0; i < 4; ++i)
        if (A[std::size_t(i)] != b[i])
            return A[std::size_t(i)] < b[i] ? -1 : 1;
    return 0;
}

// Points saturate instead of wrapping: 3 minus 5 gives 0, not a huge value that would pass every
// limit.
Cardinal Soustraire(Cardinal A, Cardinal B) { return A > B ? A - B : 0; }
// The test is written as a subtraction so that it cannot overflow itself.
Cardinal Ajouter(Cardinal A, Cardinal B) { return B > UINT32_MAX - A ? UINT32_MAX : A + B; }

const QString SRaisonDelaiDepasse = QStringLiteral("Délai de blacklistage dépassé");
const QString SRaisonPurge = QStringLiteral("Purge de la blacklist");
const QString SSourceBlacklistage = QStringLiteral("Blacklistage");
const QString SSourceDeblacklistage = QStringLiteral("Déblacklistage");

} // namespace

QString NomParametreSecuriteClientServeur(TypeParametreSecuriteClientServeur AGenre)
{
    const auto i = int(AGenre);
    // A value beyond the table gives an empty text instead of reading past its end.
    return i < NombreParametresSecuriteClientServeur ? QString::fromLatin1(KNomsGenres[i]) : QString();
}

TypeParametreSecuriteClientServeur ParametreSecuriteClientServeurDepuisNom(const QString& ANom)
{
    // The search starts at 1 because 0 is the error kind, which is also the answer for an unknown
    // name. The comparison is exact, case included.
    for (int i = 1; i < NombreParametresSecuriteClientServeur; ++i)
        if (ANom == QLatin1String(KNomsGenres[i]))
            return TypeParametreSecuriteClientServeur(i);
    return TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_Erreur;
}

// ------------------------------------------------------------------ tables

void TXiBlackListageCSEvenement::AfterConstruction()
{
    TXi<TypeBlackListageCSEvenement>::AfterConstruction();
    FIndexNom = DeclarerIndexParFonction(true, &ComparerNomsEvenements, nullptr);
}

void TXiBlackListageCSIP::AfterConstruction()
{
    // The identifier is part of the key, so one address can have its own entry, with an empty
    // identifier, beside one entry per machine.
    TXi<TypeBlackListageCSIP>::AfterConstruction();
    FIndexCle = DeclarerIndex(true, {QStringLiteral("IP_1"), QStringLiteral("IP_2"), QStringLiteral("IP_3"),
                                     QStringLiteral("IP_4"), QStringLiteral("IdentifiantMachine")});
    // Rank 1 of this index is the entry SupprimerPlusAncien looks at. It sorts on the monotonic
    // instant, not on the displayed date.
    FIndexDate = DeclarerIndex(false, {QStringLiteral("InstantDernierEvenement")});
}

void TXiBlackListageCSPrivilegeIP::AfterConstruction()
{
    TXi<TypeBlackListageCSPrivilegeIP>::AfterConstruction();
    // ListeParParcours searches on the first three fields and then relies on the address order of
    // the rest; changing the field order breaks its early exits.
    FIndexRegle = DeclarerIndex(false, {QStringLiteral("Privilege"), QStringLiteral("Interdiction"),
                                        QStringLiteral("Debut"), QStringLiteral("IP_1"), QStringLiteral("IP_2"),
                                        QStringLiteral("IP_3"), QStringLiteral("IP_4")});
    // Debut and Fin come first so that application rules, which have both false, can be fetched
    // with a two-field key.
    FIndexForme = DeclarerIndex(false, {QStringLiteral("Debut"), QStringLiteral("Fin"), QStringLiteral("IP_1"),
                                        QStringLiteral("IP_2"), QStringLiteral("IP_3"), QStringLiteral("IP_4")});
    FIndexPlages = new TIndexPlagesIP(this);
}

// ------------------------------------------------------------------ object

TClassBlackListageClientServeur::TClassBlackListageClientServeur(THorlogeReseau* AHorloge)
    : FTableBlackListageCSEvenement(New<TXiBlackListageCSEvenement>()),
      FTableBlackListageCSPrivilegeIP(New<TXiBlackListageCSPrivilegeIP>()),
      FTableBlackListageCSIP(New<TXiBlackListageCSIP>()),
      FHorloge(AHorloge ? AHorloge : HorlogeSysteme())
{
}

TClassBlackListageClientServeur::~TClassBlackListageClientServeur() = default;

TClassBlackListageClientServeur::TOctets TClassBlackListageClientServeur::Octets(const QString& AIp)
{
    uint8_t a = 0, b = 0, c = 0, d = 0;
    TIPAddress::Parse(AIp, a, b, c, d);
    return {a, b, c, d};
}

// Declaring a name again updates its row instead of adding a second one.
void TClassBlackListageClientServeur::DeclarerEvenement(const QString& ANomEvenement, bool AMachine, bool AIp,
                                                        Cardinal AMalus, Cardinal ABonus)
{
    auto& t = *FTableBlackListageCSEvenement;
    TypeBlackListageCSEvenement e{ANomEvenement, AMachine, AIp, AMalus, ABonus};
    TypeBlackListageCSEvenement cle{ANomEvenement, false, false, 0, 0};
    if (const Cardinal n = t.FIndexNom->NumeroPourCle(cle)) {
        TypeBlackListageCSEvenement ancien;
        t.Lire(n, ancien);
        // The spelling of the first declaration is kept: after "Connexion", declaring "CONNEXION"
        // changes the flags and scores but leaves the key as it was.
        e.NomEvenement = ancien.NomEvenement;
        t.Modifier(n, e);
    } else {
        t.Creer(e);
    }
}

void TClassBlackListageClientServeur::AutorisationIP(const QString& AIP, TypeParametreSecuriteClientServeur APrivilege)
{
    const TOctets ip = Octets(AIP);
    const auto k = Cardinal(APrivilege);
    // A single address is a row that is both start and end, with no end row number. The final 1
    // marks it as an address row to be searched.
    TypeBlackListageCSPrivilegeIP r{ip[0], ip[1], ip[2], ip[3], true, true, 0, k, 1};
    FTableBlackListageCSPrivilegeIP->Creer(r);
    // The row is created for any kind, but the marks only have room for the known ones. Without
    // marks, a kind beyond them is never found.
    if (k < Cardinal(NombreParametresSecuriteClientServeur))
        for (int p = 0; p < 4; ++p)
            FTableHashCodingIP[p][ip[std::size_t(p)]][k] = true;
}

void TClassBlackListageClientServeur::AutorisationPlageIP(const QString& AIPDebut, const QString& AIPFin,
                                                          TypeParametreSecuriteClientServeur APrivilege)
{
    TOctets debut = Octets(AIPDebut);
    TOctets fin = Octets(AIPFin);
    // Bounds given in reverse order are accepted and swapped; the searches need the start below
    // the end.
    if (debut > fin)
        std::swap(debut, fin);
    const auto k = Cardinal(APrivilege);
    TypeBlackListageCSPrivilegeIP rf{fin[0], fin[1], fin[2], fin[3], false, true, 0, k, 0};
    // The end row is created first because the start row has to carry its number. Its last field
    // is 0 and Debut is false, so the walk over starts never meets it.
    const Cardinal nFin = FTableBlackListageCSPrivilegeIP->Creer(rf);
    TypeBlackListageCSPrivilegeIP rd{debut[0], debut[1], debut[2], debut[3], true, false, nFin, k, 1};
    FTableBlackListageCSPrivilegeIP->Creer(rd);
    if (k >= Cardinal(NombreParametresSecuriteClientServeur))
        return;
    // Below the first octet where the bounds differ any value can occur: the
    // marks may answer "maybe", never a wrong "no".
    bool diverge = false;
    for (int p = 0; p < 4; ++p) {
        const auto i = std::size_t(p);
        const Cardinal bas = diverge ? 0 : std::min(debut[i], fin[i]);
        const Cardinal haut = diverge ? 255 : std::max(debut[i], fin[i]);
        for (Cardinal v = bas; v <= haut; ++v)
            FTableHashCodingIP[p][v][k] = true;
        if (debut[i] != fin[i])
            diverge = true;
    }
}

// Stores a rule with no address: addresses listed under APrivilege are denied to the program kind
// AInterdiction. Debut and Fin are both false, which is how EstUneIPAutorisePourGenre tells these
// rows from addresses and range bounds.
void TClassBlackListageClientServeur::InterdictionApplication(TypeParametreSecuriteClientServeur APrivilege,
                                                              TypeParametreSecuriteClientServeur AInterdiction)
{
    TypeBlackListageCSPrivilegeIP r{0, 0, 0, 0, false, false, 0, Cardinal(APrivilege), Cardinal(AInterdiction)};
    FTableBlackListageCSPrivilegeIP->Creer(r);
}

void TClassBlackListageClientServeur::EffacerIP()
{
    // The byte size serves as the element count, so the elements must stay one byte wide. Marks
    // are never removed one by one; this is where they are cleared, together with the rows they
    // stand for.
    std::fill(&FTableHashCodingIP[0][0][0], &FTableHashCodingIP[0][0][0] + sizeof(FTableHashCodingIP), false);
    // Application rules live in the same table and go as well.
    FTableBlackListageCSPrivilegeIP->Vider();
}

void TClassBlackListageClientServeur::EffacerBlacklist()
{
    // The table object itself is replaced, so no reference to it may be kept across this call.
    FTableBlackListageCSIP.reset(New<TXiBlackListageCSIP>());
}

bool TClassBlackListageClientServeur::EstDansListe(const QString& AIp, TypeParametreSecuriteClientServeur AGenre) const
{
    return Liste(Octets(AIp), Cardinal(AGenre));
}

bool TClassBlackListageClientServeur::EstDansListeParParcours(const QString& AIp,
                                                               TypeParametreSecuriteClientServeur AGenre) const
{
    return ListeParParcours(Octets(AIp), Cardinal(AGenre));
}

bool TClassBlackListageClientServeur::Marque(const TOctets& AIp, Cardinal AGenre) const
{
    if (AGenre >= Cardinal(NombreParametresSecuriteClientServeur))
        return false;
    for (int p = 0; p < 4; ++p)
        if (!FTableHashCodingIP[p][AIp[std::size_t(p)]][AGenre])
            return false;
    return true;
}

bool TClassBlackListageClientServeur::Liste(const TOctets& AIp, Cardinal AGenre) const
{
    // The walk below costs one row per rule of the kind below the address;
    // the index answers the same in one binary search.
    return Marque(AIp, AGenre) && FTableBlackListageCSPrivilegeIP->FIndexPlages->Contient(AGenre, AIp);
}

bool TClassBlackListageClientServeur::ListeParParcours(const TOctets& AIp, Cardinal AGenre) const
{
    if (!Marque(AIp, AGenre))
        return false;
    // Single addresses and range starts of the kind, in address order.
    auto& t = *FTableBlackListageCSPrivilegeIP;
    auto* index = t.FIndexRegle;
    TypeBlackListageCSPrivilegeIP cle{0, 0, 0, 0, true, false, 0, AGenre, 1};
    bool trouve = false;
    const int32_t nb = index->GetNombre();
    // Ranks start at 1, so the loop's lower bound also covers a rank of 0.
    for (int32_t rang = index->PremierRangPourCle(&cle, 3, trouve); rang >= 1 && rang <= nb; ++rang) {
        const Cardinal n = index->NumeroParRang(rang);
        const auto* r = static_cast<const TypeBlackListageCSPrivilegeIP*>(t.EnregistrementArticle(n));
        // Leaving the group of this kind's starts ends the search, as the index keeps them
        // together.
        if (!r || r->Privilege != AGenre || r->Interdiction != 1 || !r->Debut)
            break;
        const int c = ComparerAdresses(AIp, *r);
        if (c == 0)
            return true;
        // Starts come in ascending order: once one lies above the address, no later one can
        // contain it.
        if (c < 0)
            break;
        if (r->NumeroFinIntervalle == 0)
            continue;
        const auto* f = static_cast<const TypeBlackListageCSPrivilegeIP*>(t.EnregistrementArticle(r->NumeroFinIntervalle));
        if (f && ComparerAdresses(AIp, *f) <= 0)
            return true;
    }
    return false;
}

// The management mode answers for two kinds without a lookup: by prohibition every address counts
// as controlled, otherwise every address counts as forbidden. The remaining cases depend on the
// rules.
bool TClassBlackListageClientServeur::TestParGenre(const TOctets& AIp, TypeParametreSecuriteClientServeur AGenre) const
{
    using P = TypeParametreSecuriteClientServeur;
    if (AGenre == P::ParametreSecuriteClientServeur_AdresseControlee && FGererParInterdiction)
        return true;
    if (AGenre == P::ParametreSecuriteClientServeur_AdresseInderdite && !FGererParInterdiction)
        return true;
    return Liste(AIp, Cardinal(AGenre));
}

// ------------------------------------------------------------------ entries

Cardinal TClassBlackListageClientServeur::ChercherEntree(const TOctets& AIp, const QString& AIdentifiant,
                                                         TypeBlackListageCSIP& AEntree) const
{
    TypeBlackListageCSIP cle{};
    cle.IP_1 = AIp[0];
    cle.IP_2 = AIp[1];
    cle.IP_3 = AIp[2];
    cle.IP_4 = AIp[3];
    cle.IdentifiantMachine = AIdentifiant;
    const Cardinal n = FTableBlackListageCSIP->FIndexCle->NumeroPourCle(cle);
    if (n)
        FTableBlackListageCSIP->Lire(n, AEntree);
    else
        AEntree = cle;
    return n;
}

// Two times are stored: the wall-clock date is for display, the monotonic instant for ages, so
// setting the system clock does not shorten or prolong a blacklisting.
void TClassBlackListageClientServeur::DaterMaintenant(TypeBlackListageCSIP& AEntree) const
{
    AEntree.DateDeDernierEvenement = QDateTimeVersTDateTime(FHorloge->Maintenant());
    AEntree.InstantDernierEvenement = FHorloge->MonotoneMs();
}

int64_t TClassBlackListageClientServeur::Age(const TypeBlackListageCSIP& AEntree) const
{
    // An entry that was never dated counts as infinitely old, so it has outlived any delay at the
    // next check.
    if (AEntree.InstantDernierEvenement == InstantJamais)
        return INT64_MAX;
    return FHorloge->MonotoneMs() - AEntree.InstantDernierEvenement;
}

void TClassBlackListageClientServeur::Journaliser(const TypeBlackListageCSIP& AEntree, const QString& ASource,
                                                  const QString& ARaison) const
{
    IPtr<IJournauxEvenements> journaux;
    // Without a journal service the message is dropped; blacklisting goes on regardless.
    if (!TryGetJournauxEvenements(journaux) || !journaux)
        return;
    // The identifier comes from a peer: no line breaks or other controls in a journal line.
    QString identifiant;
    for (QChar c : AEntree.IdentifiantMachine)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            identifiant += c;
    const QString message = Format(QStringLiteral("%s (ceci concerne le poste %s d'adresse IP %d.%d.%d.%d"),
                                   {ARaison, identifiant, AEntree.IP_1, AEntree.IP_2, AEntree.IP_3, AEntree.IP_4});
    journaux->Ecrire(QStringLiteral("Sécurité"), SJournalInformations, ASource, message, 1);
}

// Takes back from the address the points of a machine entry about to disappear. It neither creates
// an address entry nor changes its date or blacklist flag.
void TClassBlackListageClientServeur::RetirerPointsAdresse(const TOctets& AIp, Cardinal APoints)
{
    TypeBlackListageCSIP adresse;
    if (const Cardinal n = ChercherEntree(AIp, QString(), adresse)) {
        adresse.PointBlackList = Soustraire(adresse.PointBlackList, APoints);
        FTableBlackListageCSIP->Modifier(n, adresse);
    }
}

// Looks at one entry only, the first by instant, so each call costs little and removes at most one
// row. AForce skips the age test, to make room when the table is over its limit.
void TClassBlackListageClientServeur::SupprimerPlusAncien(bool AForce)
{
    auto& t = *FTableBlackListageCSIP;
    const Cardinal n = t.FIndexDate->NumeroParRang(1);
    TypeBlackListageCSIP e;
    if (!n || !t.Lire(n, e))
        return;
    if (!AForce && Age(e) <= DureeEnMs(FDelaiDePermanenceDansLaBlackListe))
        return;
    if (!e.IdentifiantMachine.isEmpty())
        RetirerPointsAdresse({e.IP_1, e.IP_2, e.IP_3, e.IP_4}, e.PointBlackList);
    t.Supprimer(n);
}

// More than a test: it may drop an outdated entry and lifts a blacklisting whose delay has passed.
// A return of false can therefore mean that the entity has just been released.
bool TClassBlackListageClientServeur::EstBlacklistee(TypeGenreEntiteABlacklister AEntite, const TOctets& AIp,
                                                     const QString& AIdentifiant)
{
    if (FDesactiverLaBlackListe)
        return false;
    SupprimerPlusAncien(false);
    const QString identifiant = AEntite == EntiteMachine ? AIdentifiant : QString();
    TypeBlackListageCSIP e;
    const Cardinal n = ChercherEntree(AIp, identifiant, e);
    if (!n || !e.EnBlacklist)
        return false;
    // The delay runs from the last dated event. MettreAJourPoints normally leaves a blacklisted
    // entry alone, so further failures do not prolong it.
    if (Age(e) <= DureeEnMs(FDelaiSortieBlackList[Ix(AEntite)]))
        return true;
    const Cardinal ancien = e.PointBlackList;
    e.EnBlacklist = false;
    // The entity leaves with the configured exit score, not necessarily 0, and the date is renewed
    // so that it starts a new period of permanence.
    e.PointBlackList = FValeurSortieBlacklistage[Ix(AEntite)];
    DaterMaintenant(e);
    FTableBlackListageCSIP->Modifier(n, e);
    if (AEntite == EntiteMachine) {
        // The address gives back what the machine lost: leaving with 4 points out of 12 takes 8
        // off the address, unless the address is itself blacklisted.
        MettreAJourPoints(EntiteIP, AIp, QString(), Soustraire(ancien, e.PointBlackList), false,
                          SRaisonDelaiDepasse, true);
        Journaliser(e, SSourceDeblacklistage, SRaisonDelaiDepasse);
    }
    return false;
}

// Applies one score to one entry and decides on blacklisting. AIdentifiant is taken by value
// because it is cleared when scoring is by address; the entry touched is then the address entry. A
// bonus never takes points below 0.
void TClassBlackListageClientServeur::MettreAJourPoints(TypeGenreEntiteABlacklister AEntite, const TOctets& AIp,
                                                        QString AIdentifiant, Cardinal APoints, bool AMalus,
                                                        const QString& ARaison, bool ARenouvelerDate)
{
    if (FBLackListageUniquementParIP || AEntite == EntiteIP) {
        AIdentifiant.clear();
        AEntite = EntiteIP;
    }
    auto& t = *FTableBlackListageCSIP;
    TypeBlackListageCSIP e;
    const Cardinal n = ChercherEntree(AIp, AIdentifiant, e);
    bool insere = false;
    // A privileged address, or a disabled blacklist, resets the entry to 0 points and lifts its
    // flag. The entry is still recorded, so it remains visible in the listings.
    if (Liste(AIp, Cardinal(TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdressePrivilegiee)) ||
        FDesactiverLaBlackListe) {
        e.PointBlackList = 0;
        e.EnBlacklist = false;
        if (ARenouvelerDate)
            DaterMaintenant(e);
        if (n) {
            t.Modifier(n, e);
        } else {
            e.NombreEntreeEnBlackList = 0;
            if (!ARenouvelerDate) {
                e.DateDeDernierEvenement = 0;
                e.InstantDernierEvenement = InstantJamais;
            }
            t.Creer(e);
            insere = true;
        }
    } else if (n) {
        // A blacklisted entry is frozen: neither bonus nor malus changes its points or date. It
        // gets out through its delay, a purge, removal or the privileged branch above.
        if (e.EnBlacklist)
            return;
        e.PointBlackList = AMalus ? Ajouter(e.PointBlackList, APoints) : Soustraire(e.PointBlackList, APoints);
        // Reaching the limit is enough: with a limit of 10, 8 points and a malus of 3 give 11, and
        // 10 would do as well.
        const bool blacklistee = e.PointBlackList >= FLimiteBlackListage[Ix(AEntite)];
        if (blacklistee) {
            e.EnBlacklist = true;
            e.NombreEntreeEnBlackList = Ajouter(e.NombreEntreeEnBlackList, 1);
        }
        if (ARenouvelerDate)
            DaterMaintenant(e);
        t.Modifier(n, e);
        if (blacklistee)
            Journaliser(e, SSourceBlacklistage, ARaison);
    } else {
        // A bonus for an unknown entity creates it with 0 points, so credit cannot be saved up.
        // One malus at or above the limit blacklists at once.
        e.PointBlackList = AMalus ? APoints : 0;
        e.EnBlacklist = e.PointBlackList >= FLimiteBlackListage[Ix(AEntite)];
        e.NombreEntreeEnBlackList = e.EnBlacklist ? 1 : 0;
        if (ARenouvelerDate) {
            DaterMaintenant(e);
        } else {
            // Undated on purpose when the caller is not reporting a real event: such an entry must
            // not look recent.
            e.DateDeDernierEvenement = 0;
            e.InstantDernierEvenement = InstantJamais;
        }
        t.Creer(e);
        insere = true;
        if (e.EnBlacklist)
            Journaliser(e, SSourceBlacklistage, ARaison);
    }
    // Each insertion adds one row, so one forced removal makes up for it.
    if (insere && t.GetNombreArticles() > FLimiteNombreEnregistrementBlackList)
        SupprimerPlusAncien(true);
}

// Gives the verdict for one address and an optional machine identifier. ADelaiSortie is set before
// any test, so it is filled on every path, even when the answer is yes.
bool TClassBlackListageClientServeur::AutoriserEvenement(const QString& AIp, const QString& AIdentifiantMachine,
                                                         TDateTime& ADelaiSortie)
{
    using P = TypeParametreSecuriteClientServeur;
    ADelaiSortie = FDelaiSortieBlackList[Ix(AIdentifiantMachine.isEmpty() ? EntiteIP : EntiteMachine)];
    const QString identifiant = FBLackListageUniquementParIP ? QString() : AIdentifiantMachine;
    const TOctets ip = Octets(AIp);
    const bool privilegiee = TestParGenre(ip, P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    // By prohibition, addresses are admitted unless forbidden or blacklisted. The privileged test
    // comes first, so an address that is in both lists is admitted.
    if (FGererParInterdiction) {
        bool admis;
        if (privilegiee)
            admis = true;
        else if (TestParGenre(ip, P::ParametreSecuriteClientServeur_AdresseInderdite))
            admis = false;
        else
            admis = !EstBlacklistee(EntiteIP, ip, QString());
        // A privileged address escapes the address checks but not this one: a blacklisted machine
        // behind it is still refused.
        if (admis && !identifiant.isEmpty())
            admis = !EstBlacklistee(EntiteMachine, ip, identifiant);
        return admis;
    }
    // In the other mode a privileged address passes at once, without being in the controlled list
    // and without a machine check.
    if (privilegiee)
        return true;
    // Here the controlled list is an admission list: an address missing from it is refused before
    // its points are considered.
    if (!TestParGenre(ip, P::ParametreSecuriteClientServeur_AdresseControlee))
        return false;
    if (EstBlacklistee(EntiteIP, ip, QString()))
        return false;
    return identifiant.isEmpty() || !EstBlacklistee(EntiteMachine, ip, identifiant);
}

void TClassBlackListageClientServeur::EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                                                   const QString& AIdentifiantMachine, bool AEchec,
                                                                   const QString& ARaison)
{
    TypeBlackListageCSEvenement ev{ANomEvenement, false, false, 0, 0};
    // Only the name is filled in; the lookup completes the scores and flags. An undeclared event
    // is ignored.
    if (!FTableBlackListageCSEvenement->FIndexNom->ChercherEtLire(ev))
        return;
    const TOctets ip = Octets(AIp);
    const Cardinal points = AEchec ? ev.Malus : ev.Bonus;
    // Without an identifier the machine entry would be the address entry: score it once.
    if (ev.Machine && !FBLackListageUniquementParIP && !AIdentifiantMachine.isEmpty())
        MettreAJourPoints(EntiteMachine, ip, AIdentifiantMachine, points, AEchec, ARaison, true);
    // Address and machine are both scored when the event asks for it. With a malus of 5, one
    // failure on each of two machines behind an address leaves 5 on each machine and 10 on the
    // address, which is why a machine entry hands points back when it goes.
    if (ev.Ip)
        MettreAJourPoints(EntiteIP, ip, QString(), points, AEchec, ARaison, true);
}

void TClassBlackListageClientServeur::PurgerBlackList()
{
    // The numbers are copied first because the loop deletes and changes rows, and
    // MettreAJourPoints may add or evict some. A number that can no longer be read is skipped.
    std::vector<Cardinal> numeros;
    FTableBlackListageCSIP->FIndexDate->GetNumeros(numeros);
    const int64_t permanence = DureeEnMs(FDelaiDePermanenceDansLaBlackListe);
    for (Cardinal n : numeros) {
        auto& t = *FTableBlackListageCSIP;
        TypeBlackListageCSIP e;
        if (!t.Lire(n, e))
            continue;
        const TOctets ip{e.IP_1, e.IP_2, e.IP_3, e.IP_4};
        const bool machine = !e.IdentifiantMachine.isEmpty();
        const auto entite = machine ? EntiteMachine : EntiteIP;
        // Permanence is tested first: an entry older than that is deleted even if it is still
        // blacklisted.
        if (Age(e) > permanence) {
            if (machine)
                RetirerPointsAdresse(ip, e.PointBlackList);
            t.Supprimer(n);
        } else if (e.EnBlacklist && Age(e) > DureeEnMs(FDelaiSortieBlackList[Ix(entite)])) {
            const Cardinal ancien = e.PointBlackList;
            e.EnBlacklist = false;
            // Same release as in EstBlacklistee, except that the date is not renewed here. A purge
            // is not an event, so the entry goes on ageing towards its deletion.
            e.PointBlackList = FValeurSortieBlacklistage[Ix(entite)];
            t.Modifier(n, e);
            if (machine) {
                MettreAJourPoints(EntiteIP, ip, QString(), Soustraire(ancien, e.PointBlackList), false, SRaisonPurge,
                                  false);
                Journaliser(e, SSourceDeblacklistage, SRaisonPurge);
            }
        }
    }
}

// ------------------------------------------------------------------ program kinds

bool TClassBlackListageClientServeur::EstUneIPAutorisePourGenre(const QString& AIp,
                                                                TypeParametreSecuriteClientServeur AGenre)
{
    using P = TypeParametreSecuriteClientServeur;
    if (!FFiltrageDesApplications)
        return true;
    const TOctets ip = Octets(AIp);
    // An HTTP server must be listed explicitly as soon as filtering is on.
    if (AGenre == P::ParametreSecuriteClientServeur_AdresseServeurHttp)
        return TestParGenre(ip, AGenre);
    // Of the remaining kinds only clients have rules to check; the others are accepted.
    if (AGenre != P::ParametreSecuriteClientServeur_AdresseClient)
        return true;
    auto& t = *FTableBlackListageCSPrivilegeIP;
    TypeBlackListageCSPrivilegeIP cle{0, 0, 0, 0, false, false, 0, 0, 0};
    std::vector<TArticle<TypeBlackListageCSPrivilegeIP>*> regles;
    // Fetches the rows with Debut and Fin both false, the shape written by
    // InterdictionApplication.
    t.FIndexForme->ArticlesPourCle(cle, 2, regles);
    for (auto* a : regles) {
        const auto& r = a->Contenu;
        if (r.IP_1 || r.IP_2 || r.IP_3 || r.IP_4)
            continue;
        // The kind is checked against the known count before the cast. TestParGenre applies the
        // management mode too: by prohibition, a rule that denies clients to controlled addresses
        // denies them everywhere.
        if (r.Interdiction == Cardinal(P::ParametreSecuriteClientServeur_AdresseClient) &&
            r.Privilege < Cardinal(NombreParametresSecuriteClientServeur) &&
            TestParGenre(ip, TypeParametreSecuriteClientServeur(r.Privilege)))
            return false;
    }
    return true;
}

bool TClassBlackListageClientServeur::EstUneIPServeurAutorise(const QString& AIp)
{
    return EstUneIPAutorisePourGenre(AIp, TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdresseServeur);
}
bool TClassBlackListageClientServeur::EstUneIPServeurHttpAutorise(const QString& AIp)
{
    return EstUneIPAutorisePourGenre(AIp, TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdresseServeurHttp);
}
bool TClassBlackListageClientServeur::EstUneIPRelaisAutorise(const QString& AIp)
{
    return EstUneIPAutorisePourGenre(AIp, TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdresseRelais);
}
bool TClassBlackListageClientServeur::EstUneIPServiceWebAutorise(const QString& AIp)
{
    return EstUneIPAutorisePourGenre(AIp, TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdresseServiceWeb);
}
bool TClassBlackListageClientServeur::EstUneIPClientAutorise(const QString& AIp)
{
    return EstUneIPAutorisePourGenre(AIp, TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdresseClient);
}

// ------------------------------------------------------------------ renderings

QString TClassBlackListageClientServeur::IdentifiantPourTexte(const QString& AIdentifiant) const
{
    QString r;
    r.reserve(AIdentifiant.size());
    for (QChar c : AIdentifiant) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'?' || FSeparateurPourAffichage.contains(c))
            r += u'_';
        else
            r += c;
    }
    return r;
}

QString TClassBlackListageClientServeur::ProduireChainePourAffichageBlackListIP()
{
    // Purging first keeps expired entries and finished blacklistings out of the listing.
    PurgerBlackList();
    std::vector<Cardinal> numeros;
    FTableBlackListageCSIP->FIndexDate->GetNumeros(numeros);
    const QString& s = FSeparateurPourAffichage;
    QString r;
    TypeBlackListageCSIP e;
    for (Cardinal n : numeros) {
        if (!FTableBlackListageCSIP->Lire(n, e))
            continue;
        // Each entry gives six fields, each followed by the separator, the last one included.
        // Nothing else marks the end of an entry, so a reader has to count in sixes; adding a
        // field here shifts everything after it.
        r += (e.EnBlacklist ? QStringLiteral("En Black-Liste") : QStringLiteral("No Black-Liste")) + s;
        r += QStringLiteral("%1.%2.%3.%4").arg(e.IP_1).arg(e.IP_2).arg(e.IP_3).arg(e.IP_4) + s;
        r += IdentifiantPourTexte(e.IdentifiantMachine) + s;
        r += FormaterHeureLongue(TDateTimeVersQDateTime(e.DateDeDernierEvenement)) + s;
        r += QString::number(e.NombreEntreeEnBlackList) + s;
        r += QString::number(e.PointBlackList) + s;
    }
    return r;
}

QString TClassBlackListageClientServeur::ProduireChainePourAffichageHTMLBlackListIP()
{
    PurgerBlackList();
    std::vector<Cardinal> numeros;
    FTableBlackListageCSIP->FIndexDate->GetNumeros(numeros);
    QString r = QStringLiteral(
        "<TABLE cellspacing=\"0\" cellpadding=\"0\"><TR align=center>"
        "<TD class=titre width=74px>Heure</TD><TD class=titre width=240px>IP</TD>"
        "<TD class=titre width=34px>Etat</TD><TD class=titre width=48px>Nb. sus.</TD>"
        "<TD class=titreborddroit width=48px>Points</TD></TR>");
    TypeBlackListageCSIP e;
    for (Cardinal n : numeros) {
        if (!FTableBlackListageCSIP->Lire(n, e))
            continue;
        r += QStringLiteral("<TR><TD class=contenubordgauche>") +
             EchapperHTML(FormaterHeureLongue(TDateTimeVersQDateTime(e.DateDeDernierEvenement))) +
             QStringLiteral("</TD><TD class=contenu>") +
             QStringLiteral("%1.%2.%3.%4").arg(e.IP_1).arg(e.IP_2).arg(e.IP_3).arg(e.IP_4);
        // The identifier shares the IP cell and is escaped, so any markup in it shows as text. The
        // other values, apart from the escaped time, are numbers.
        if (!e.IdentifiantMachine.isEmpty())
            r += QStringLiteral(" - ") + EchapperHTML(e.IdentifiantMachine);
        r += QStringLiteral("</TD>");
        // Both variants leave the cell open; the next literal closes it. The five cells of a row
        // must match the five titles above.
        r += e.EnBlacklist ? QStringLiteral("<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S")
                           : QStringLiteral("<TD class=contenu>&nbsp;");
        r += QStringLiteral("</TD><TD align=\"center\" class=contenu>") + QString::number(e.NombreEntreeEnBlackList) +
             QStringLiteral("</TD><TD align=\"center\" class=contenuborddroit>") + QString::number(e.PointBlackList) +
             QStringLiteral("</TD></TR>");
    }
    r += QStringLiteral("</TABLE>");
    return r;
}

} // namespace sorv

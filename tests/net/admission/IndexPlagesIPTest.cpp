/*
 * Checks that looking up an address through an index of ranges gives the same answer as walking
 * the rule rows and as a simple model kept in the test. Generated rules cover many overlaps,
 * hand-picked ones cover the bounds, and others edit the rule table directly or replace all rules
 * from a settings text. EstDansListe is the indexed path and EstDansListeParParcours the walk;
 * both read the same table, so a change to the rows must show in both. The last test also counts
 * rebuilds, to show that the index is kept between lookups.
 */
#include "net/admission/IndexPlagesIP.h"

#include "net/admission/BlackListageClientServeur.h"
#include "net/admission/LimitationDemandeDePresence.h"
#include "net/admission/ParametreSecuriteClientServeur.h"
#include "tests/support/PersistanceMemoire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace sorv;

namespace {

using P = TypeParametreSecuriteClientServeur;
// Rules and probes both use the extra kind; the model expects it to list nothing, even when a rule
// names it.
constexpr int NombreGenresEssayes = NombreParametresSecuriteClientServeur + 1; // one kind past the last

// The highest byte comes first: 0x0A000001 gives 10.0.0.1.
QString Texte(uint32_t A)
{
    return QStringLiteral("%1.%2.%3.%4").arg(A >> 24).arg((A >> 16) & 0xFF).arg((A >> 8) & 0xFF).arg(A & 0xFF);
}

uint32_t Plus(uint32_t A, int64_t D)
{
    return uint32_t(std::clamp<int64_t>(int64_t(A) + D, 0, int64_t(UINT32_MAX)));
}

// A rule as given to the guard, and what it lists: [Bas, Haut] in kind Genre.
struct TRegle {
    int Forme; // 0 single address, 1 range, 2 application prohibition
    Cardinal Genre;
    // In the order given to the guard, which may be reversed; Bas and Haut sort them for the
    // model, as the guard must do for itself.
    uint32_t Debut, Fin;
    // Used by form 2 alone.
    Cardinal Interdiction;
    uint32_t Bas() const { return std::min(Debut, Fin); }
    uint32_t Haut() const { return std::max(Debut, Fin); }
};

// The plain answer: some single address or range of the kind holds the address.
bool ListeAttendue(const std::vector<TRegle>& ARegles, uint32_t AIp, Cardinal AGenre)
{
    // A linear search with no index or stored rows, so it shares no logic with what it checks.
    // Prohibitions are skipped because they list no address.
    for (const auto& r : ARegles)
        if (r.Forme != 2 && r.Genre == AGenre && AGenre < Cardinal(NombreParametresSecuriteClientServeur) &&
            r.Bas() <= AIp && AIp <= r.Haut())
            return true;
    return false;
}

// Goes through the guard's public calls and passes the bounds unsorted, so the guard's own
// swapping is tested as well.
void Appliquer(TClassBlackListageClientServeur& ABl, const TRegle& R)
{
    switch (R.Forme) {
    case 0:
        ABl.AutorisationIP(Texte(R.Debut), P(R.Genre));
        break;
    case 1:
        ABl.AutorisationPlageIP(Texte(R.Debut), Texte(R.Fin), P(R.Genre));
        break;
    default:
        ABl.InterdictionApplication(P(R.Genre), P(R.Interdiction));
        break;
    }
}

// A new clock and guard for each set of rules, so nothing carries over. The clock comes first
// because the guard keeps using it.
struct TJeu {
    THorlogeManuelle horloge{QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0))};
    TClassBlackListageClientServeur bl{&horloge};
};

// Every address near a bound of a rule, the ends of the address space and a
// few taken at random in the rules' window, each against every kind: the
// index, the walk of the rows and the plain answer agree; so do the
// admission verdicts in both management modes.
TEST(IndexPlagesIP, AgreesWithTheWalkAndThePlainAnswerOnGeneratedRules)
{
    const uint32_t ancres[] = {0x00000000u, 0xFFFFFFFFu, 0x0A000000u, 0x0A0000FFu, 0x0AFFFFFFu,
                               0xC0A80100u, 0x7F000001u, 0x00FFFF00u};
    // Small windows make rules collide and nest; the largest is wider than 65536, so its ranges
    // can cross the second octet too.
    const int64_t fenetres[] = {3, 40, 600, 70000};
    const int nombres[] = {0, 1, 2, 5, 16, 60};
    // The fixed seed makes each run repeat the same sets. Adding or removing a draw changes the
    // sets that follow it.
    std::mt19937 alea(20240305u);
    int64_t comparaisons = 0;
    for (int jeu = 0; jeu < 120; ++jeu) {
        // One set in five takes an anchor anywhere in the address space.
        const uint32_t ancre = jeu % 5 == 4 ? uint32_t(alea()) : ancres[alea() % std::size(ancres)];
        const int64_t fenetre = fenetres[alea() % std::size(fenetres)];
        const int nombre = nombres[alea() % std::size(nombres)];
        // Draws an offset from -fenetre to +fenetre: for 3, a value of 0 to 6 minus 3. Plus clamps
        // the result at the ends.
        auto auHasard = [&] { return Plus(ancre, int64_t(alea() % uint32_t(2 * fenetre + 1)) - fenetre); };

        TJeu j;
        std::vector<TRegle> regles;
        for (int i = 0; i < nombre; ++i) {
            TRegle r{};
            r.Forme = int(alea() % 8);
            // Out of eight draws, three give a single address, four a range and one a prohibition.
            r.Forme = r.Forme < 3 ? 0 : (r.Forme < 7 ? 1 : 2);
            // Mostly a few kinds so that rules of one kind overlap and touch.
            r.Genre = alea() % 3 ? Cardinal(2 + alea() % 3) : Cardinal(alea() % NombreGenresEssayes);
            r.Debut = auHasard();
            // About one range in six has equal bounds.
            r.Fin = alea() % 6 == 0 ? r.Debut : auHasard();
            if (alea() % 4 == 0 && !regles.empty()) // a range that starts right after another ends
                r.Debut = Plus(regles.back().Haut(), 1);
            // Has to come after Debut may have been moved. Otherwise the model would see a range
            // where the guard was given one address.
            if (r.Forme == 0)
                r.Fin = r.Debut;
            r.Interdiction = Cardinal(alea() % NombreParametresSecuriteClientServeur);
            // The rule joins the list after it is applied, so back() above means the previous
            // rule.
            Appliquer(j.bl, r);
            regles.push_back(r);
        }

        // Errors are most likely at the bounds, so each rule adds its two bounds and their
        // neighbours on both sides.
        std::vector<uint32_t> sondes{0u, 1u, 0xFFFFFFFEu, 0xFFFFFFFFu, ancre};
        for (const auto& r : regles)
            for (int64_t d : {-1, 0, 1})
                for (uint32_t b : {r.Bas(), r.Haut()})
                    sondes.push_back(Plus(b, d));
        for (int i = 0; i < 12; ++i)
            sondes.push_back(auHasard());

        for (uint32_t ip : sondes) {
            const QString texte = Texte(ip);
            for (Cardinal genre = 0; genre < Cardinal(NombreGenresEssayes); ++genre) {
                const bool attendu = ListeAttendue(regles, ip, genre);
                // Stops at the first difference; the set number, address and kind in the message
                // are enough to find the case again.
                ASSERT_EQ(j.bl.EstDansListe(texte, P(genre)), attendu)
                    << "set " << jeu << " " << texte.toStdString() << " kind " << genre;
                ASSERT_EQ(j.bl.EstDansListeParParcours(texte, P(genre)), attendu)
                    << "set " << jeu << " " << texte.toStdString() << " kind " << genre;
                ++comparaisons;
            }
            // No entry is scored here: the verdict is the lists' alone.
            TDateTime delai = 0;
            // Kinds 3, 4 and 2 are the privileged, prohibited and controlled lists. Two thirds of
            // the rules are drawn from these three, so the verdicts often depend on several lists
            // at once.
            const bool privilegiee = ListeAttendue(regles, ip, 3);
            j.bl.FGererParInterdiction = true;
            // By prohibition an address passes unless it is prohibited, and privilege wins over
            // prohibition.
            ASSERT_EQ(j.bl.AutoriserEvenement(texte, QString(), delai), privilegiee || !ListeAttendue(regles, ip, 4))
                << "set " << jeu << " " << texte.toStdString();
            // By authorisation an address has to be controlled or privileged.
            j.bl.FGererParInterdiction = false;
            ASSERT_EQ(j.bl.AutoriserEvenement(texte, QString(), delai), privilegiee || ListeAttendue(regles, ip, 2))
                << "set " << jeu << " " << texte.toStdString();
        }
    }
    // Keeps the test from passing with hardly any probes if the generation above is changed.
    EXPECT_GT(comparaisons, 100000);
}

// Fixed cases for what the generated sets may hit by chance alone: touching, reversed, nested and
// one-address ranges, and both ends of the address space.
TEST(IndexPlagesIP, BoundariesOfAdjacentOverlappingAndWholeRanges)
{
    TJeu j;
    auto& bl = j.bl;
    bl.AutorisationPlageIP(QStringLiteral("10.0.0.0"), QStringLiteral("10.0.0.255"), P::ParametreSecuriteClientServeur_AdresseControlee);
    bl.AutorisationPlageIP(QStringLiteral("10.0.1.0"), QStringLiteral("10.0.1.255"), P::ParametreSecuriteClientServeur_AdresseControlee);
    bl.AutorisationPlageIP(QStringLiteral("10.0.2.10"), QStringLiteral("10.0.2.20"), P::ParametreSecuriteClientServeur_AdresseControlee);
    bl.AutorisationPlageIP(QStringLiteral("10.0.2.30"), QStringLiteral("10.0.2.15"), P::ParametreSecuriteClientServeur_AdresseControlee);
    bl.AutorisationPlageIP(QStringLiteral("10.0.2.12"), QStringLiteral("10.0.2.13"), P::ParametreSecuriteClientServeur_AdresseControlee);
    // The first and last addresses have no neighbour on one side, so stepping past them would wrap
    // around.
    bl.AutorisationIP(QStringLiteral("0.0.0.0"), P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    bl.AutorisationIP(QStringLiteral("255.255.255.255"), P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    // The whole space, given backwards. Its size, 2^32 addresses, does not fit in 32 bits.
    bl.AutorisationPlageIP(QStringLiteral("255.255.255.255"), QStringLiteral("0.0.0.0"), P::ParametreSecuriteClientServeur_AdresseServeur);
    bl.AutorisationPlageIP(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), P::ParametreSecuriteClientServeur_AdresseClient);
    // Prohibition rows sit at 0.0.0.0, one of them with the refused kind 1 like a listed row: neither lists anything.
    bl.InterdictionApplication(P::ParametreSecuriteClientServeur_AdresseRelais, P::ParametreSecuriteClientServeur_AdresseClient);
    bl.InterdictionApplication(P::ParametreSecuriteClientServeur_AdresseServiceWeb, P::ParametreSecuriteClientServeur_Aucune);

    const struct {
        const char* ip;
        P genre;
        bool liste;
    } cas[] = {
        {"9.255.255.255", P::ParametreSecuriteClientServeur_AdresseControlee, false},
        {"10.0.0.0", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"10.0.0.255", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"10.0.1.0", P::ParametreSecuriteClientServeur_AdresseControlee, true}, // adjacent ranges
        {"10.0.1.255", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"10.0.2.0", P::ParametreSecuriteClientServeur_AdresseControlee, false},
        {"10.0.2.9", P::ParametreSecuriteClientServeur_AdresseControlee, false},
        {"10.0.2.10", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"10.0.2.12", P::ParametreSecuriteClientServeur_AdresseControlee, true}, // nested
        {"10.0.2.20", P::ParametreSecuriteClientServeur_AdresseControlee, true}, // overlapping
        {"10.0.2.21", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"10.0.2.30", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"10.0.2.31", P::ParametreSecuriteClientServeur_AdresseControlee, false},
        {"0.0.0.0", P::ParametreSecuriteClientServeur_AdressePrivilegiee, true},
        {"0.0.0.1", P::ParametreSecuriteClientServeur_AdressePrivilegiee, false},
        {"255.255.255.254", P::ParametreSecuriteClientServeur_AdressePrivilegiee, false},
        {"255.255.255.255", P::ParametreSecuriteClientServeur_AdressePrivilegiee, true},
        {"0.0.0.0", P::ParametreSecuriteClientServeur_AdresseServeur, true}, // the whole space
        {"128.0.0.0", P::ParametreSecuriteClientServeur_AdresseServeur, true},
        {"255.255.255.255", P::ParametreSecuriteClientServeur_AdresseServeur, true},
        {"127.0.0.0", P::ParametreSecuriteClientServeur_AdresseClient, false},
        {"127.0.0.1", P::ParametreSecuriteClientServeur_AdresseClient, true},
        {"127.0.0.2", P::ParametreSecuriteClientServeur_AdresseClient, false},
        {"0.0.0.0", P::ParametreSecuriteClientServeur_AdresseRelais, false},
        {"0.0.0.0", P::ParametreSecuriteClientServeur_AdresseServiceWeb, false},
        {"0.0.0.0", P::ParametreSecuriteClientServeur_AdresseInderdite, false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(bl.EstDansListe(QString::fromLatin1(c.ip), c.genre), c.liste) << c.ip << " " << int(c.genre);
        // The walk gets the same expected answers, so a difference tells which of the two paths is
        // wrong.
        EXPECT_EQ(bl.EstDansListeParParcours(QString::fromLatin1(c.ip), c.genre), c.liste) << c.ip << " " << int(c.genre);
    }
}

// Rows changed in the table itself, not through the guard's methods: the
// index follows the walk, including a range whose end row is gone.
TEST(IndexPlagesIP, FollowsEditsAndRollbacksOfTheRuleTable)
{
    TJeu j;
    auto& bl = j.bl;
    // The table itself: edits through it bypass the guard's methods, and with them the swapping of
    // reversed bounds.
    auto& t = *bl.FTableBlackListageCSPrivilegeIP;
    const auto k = P::ParametreSecuriteClientServeur_AdresseServeur;
    bl.AutorisationPlageIP(QStringLiteral("10.0.0.0"), QStringLiteral("10.0.0.20"), k);
    bl.AutorisationIP(QStringLiteral("10.0.0.40"), k);
    // Every mark of position 4 set: the rows alone decide.
    for (auto& marques : bl.FTableHashCodingIP[3])
        marques[std::size_t(k)] = true;
    // The start, middle and end of the range, a gap, and the single address.
    const QStringList sondes{QStringLiteral("10.0.0.0"), QStringLiteral("10.0.0.10"), QStringLiteral("10.0.0.20"),
                             QStringLiteral("10.0.0.30"), QStringLiteral("10.0.0.40")};
    auto etat = [&] {
        QString r;
        for (const QString& s : sondes) {
            const bool liste = bl.EstDansListe(s, k);
            EXPECT_EQ(liste, bl.EstDansListeParParcours(s, k)) << s.toStdString();
            r += liste ? u'1' : u'0';
        }
        return r;
    };
    EXPECT_EQ(etat(), QStringLiteral("11101"));

    Cardinal numeroFin = 0;
    // Looks for the row that ends a range: Fin without Debut, since a single address carries both
    // marks. Row numbers start at 1, so 0 means not found; Lire fails for a number with no row.
    for (Cardinal n = 1; n <= t.PlusGrandNumero(); ++n) {
        TypeBlackListageCSPrivilegeIP r;
        if (t.Lire(n, r) && !r.Debut && r.Fin)
            numeroFin = n;
    }
    ASSERT_NE(numeroFin, 0u);

    // The range's end moved out, then below its start.
    TypeBlackListageCSPrivilegeIP fin;
    // Reads the whole row first, so that Modifier changes one octet and keeps the other fields.
    t.Lire(numeroFin, fin);
    fin.IP_4 = 35;
    t.Modifier(numeroFin, fin);
    EXPECT_EQ(etat(), QStringLiteral("11111"));
    fin.IP_1 = 9;
    t.Modifier(numeroFin, fin);
    EXPECT_EQ(etat(), QStringLiteral("10001"));

    // A row added inside a rolled-back transaction is gone with it.
    {
        auto tr = t.InitTransaction();
        // Both marks set make it a single address. It has to be visible inside the transaction,
        // and the index must drop it again after the rollback.
        t.Creer(TypeBlackListageCSPrivilegeIP{10, 0, 0, 30, true, true, 0, Cardinal(k), 1});
        EXPECT_EQ(etat(), QStringLiteral("10011"));
        tr.Rollback();
    }
    EXPECT_EQ(etat(), QStringLiteral("10001"));

    // Without its end row the range holds its start alone.
    t.Supprimer(numeroFin);
    EXPECT_EQ(etat(), QStringLiteral("10001"));
    t.Vider();
    EXPECT_EQ(etat(), QStringLiteral("00000"));
}

// Asks for a verdict after every rule change, so that an index left over from the previous rules
// would show at once.
TEST(IndexPlagesIP, RuleChangesThroughTheGuardTakeEffectAtOnce)
{
    TJeu j;
    auto& bl = j.bl;
    bl.FGererParInterdiction = false;
    TDateTime delai = 0;
    const QString ip = QStringLiteral("10.5.0.7");
    EXPECT_FALSE(bl.AutoriserEvenement(ip, QString(), delai));
    bl.AutorisationPlageIP(QStringLiteral("10.5.0.0"), QStringLiteral("10.5.0.255"), P::ParametreSecuriteClientServeur_AdresseControlee);
    EXPECT_TRUE(bl.AutoriserEvenement(ip, QString(), delai));
    // Clearing the rules leaves the mode unchanged, so an unlisted address is refused again.
    bl.EffacerIP();
    EXPECT_FALSE(bl.AutoriserEvenement(ip, QString(), delai));
    bl.AutorisationIP(ip, P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    EXPECT_TRUE(bl.AutoriserEvenement(ip, QString(), delai));
    // By prohibition, a prohibited range added later refuses at once.
    bl.FGererParInterdiction = true;
    bl.AutorisationPlageIP(QStringLiteral("10.6.0.0"), QStringLiteral("10.6.255.255"), P::ParametreSecuriteClientServeur_AdresseInderdite);
    EXPECT_FALSE(bl.AutoriserEvenement(QStringLiteral("10.6.128.1"), QString(), delai));
    EXPECT_TRUE(bl.AutoriserEvenement(QStringLiteral("10.7.0.1"), QString(), delai));
}

// The settings text (what the security window writes) replaces the rules;
// the index is rebuilt once for the new rules, not at every test.
TEST(IndexPlagesIP, SettingsReloadReplacesTheRulesAndRebuildsOnce)
{
    THorlogeManuelle horloge{QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0))};
    TPersistanceMemoire* persistance = New<TPersistanceMemoire>();
    // Holds the object through its interface for the whole test, while the raw pointer is passed
    // on below.
    IPtr<IPersistanceParametresApplicatif> garde{persistance};
    TClassBlackListageClientServeur bl{&horloge};
    TClassLimitationDemandeDePresence limitation{&horloge};
    // Declared last, so it is destroyed before the guard and the limiter it is tied to.
    Possede<TParametreSecuriteClientServeur> ps(New<TParametreSecuriteClientServeur>(persistance, &horloge));
    // Must come before the settings are loaded, because the rules in the text are applied to this
    // guard.
    ps->Associer(&bl, &limitation);

    // Rule i covers 10.(i / 64).((i % 64) * 4).0 to .15, so no two rules touch. Rule 199 gives 3
    // and 7 * 4 = 28, hence 10.3.28.0. The text also switches to management by authorisation, so
    // an address without a rule is refused.
    auto texte = [](int ADebut, int ANombre) {
        QString t = QStringLiteral("version 1.0;BOOLEAN:GererParInterdiction:0;");
        for (int i = ADebut; i < ADebut + ANombre; ++i)
            t += QStringLiteral("IP:10.%1.%2.0:10.%1.%2.15:ParametreSecuriteClientServeur_AdresseControlee:"
                                "ParametreSecuriteClientServeur_Aucune;")
                     .arg(i / 64)
                     .arg((i % 64) * 4);
        return t;
    };
    TDateTime delai = 0;
    ps->SetTousParametres(texte(0, 200));
    EXPECT_TRUE(bl.AutoriserEvenement(QStringLiteral("10.3.28.15"), QString(), delai)); // rule 199
    EXPECT_FALSE(bl.AutoriserEvenement(QStringLiteral("10.3.32.0"), QString(), delai)); // rule 200
    // Read after the first queries, when the index for these rules has already been built.
    const int32_t reconstructions = bl.FTableBlackListageCSPrivilegeIP->FIndexPlages->NombreReconstructions();
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(bl.EstDansListe(QStringLiteral("10.0.%1.3").arg(i * 4), P::ParametreSecuriteClientServeur_AdresseControlee));
    // Fifty lookups in unchanged rules must not rebuild anything.
    EXPECT_EQ(bl.FTableBlackListageCSPrivilegeIP->FIndexPlages->NombreReconstructions(), reconstructions);

    // Rules 100 to 299: half of them were there before, and the first hundred must disappear.
    ps->SetTousParametres(texte(100, 200));
    EXPECT_FALSE(bl.AutoriserEvenement(QStringLiteral("10.0.0.1"), QString(), delai)); // rule 0 is gone
    EXPECT_TRUE(bl.AutoriserEvenement(QStringLiteral("10.3.32.0"), QString(), delai));
    EXPECT_TRUE(bl.AutoriserEvenement(QStringLiteral("10.4.172.9"), QString(), delai)); // rule 299
    // One rebuild for 200 new rules and three queries: it is not done for each row written.
    EXPECT_EQ(bl.FTableBlackListageCSPrivilegeIP->FIndexPlages->NombreReconstructions(), reconstructions + 1);
}

} // namespace

/*
 * Drives a blacklist guard that scores failures per address and per machine identifier, and checks
 * its verdicts, stored rows, journal lines and text or HTML output. The fixture gives the guard a
 * hand-moved clock and a journal that records what is written, then declares four events with
 * their points. Tests feed outcomes in through Echec and Succes, ask for admission through Admis
 * and read the resulting rows through Entree. Time stands still unless a test advances the clock,
 * so every delay and displayed hour is exact. Limits, modes and lists are set before the events or
 * queries that depend on them.
 */
#include "net/admission/BlackListageClientServeur.h"

#include "core/services/JournauxEvenementsIntf.h"
#include "core/object/ObjetInterfacable.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

using P = TypeParametreSecuriteClientServeur;
constexpr auto EntiteIP = TypeGenreEntiteABlacklister::EntiteIP;
constexpr auto EntiteMachine = TypeGenreEntiteABlacklister::EntiteMachine;
// A TDateTime counts in days, and a day has 1440 minutes, so delays returned by the guard are
// compared with multiples of this.
constexpr double Minute = 1.0 / 1440.0;

// One call to Ecrire. The fields stand in the order of its parameters.
struct TEntreeJournal {
    QString Categorie, Priorite, Source, Message;
    uint32_t Niveau;
};

// Journal double: Ecrire records its arguments, and the other calls do nothing or return an empty
// value.
class TJournauxTest : public TObjetInterfacable, public virtual IJournauxEvenements {
    SORV_CLASSE(TJournauxTest, TObjetInterfacable)
    SORV_INTERFACES(IJournauxEvenements)
    TJournauxTest() : TObjetInterfacable(true) {}
    void CreerJournaux() override {}
    void Ecrire(const QString& C, const QString& P, const QString& I, const QString& D, uint32_t N) override
    {
        // Filled by position: four of the five values are strings, so swapping two would still
        // compile and put text in the wrong field.
        FEntrees.push_back({C, P, I, D, N});
    }
    void AjouterCategorie(const QString&, const QString&, const QString&, uint32_t, bool, uint32_t, uint32_t) override {}
    void SetNiveauActivation(const QString&, uint32_t) override {}
    void SetActif(TypeGenreJournalEvenements, bool) override {}
    IPtr<IJournalEvenements> GetJournal(TypeGenreJournalEvenements) override { return {}; }
    QString GetNomFichier(TypeGenreJournalEvenements) override { return {}; }
    TStream* GetFlux(TypeGenreJournalEvenements) override { return nullptr; }
    void Afficher(TypeGenreJournalEvenements) override {}
    // Kept in the order written, so back() is the latest entry. A test clears it to look at later
    // entries alone.
    std::vector<TEntreeJournal> FEntrees;
};
SORV_DEFINIR_CLASSE(TJournauxTest, TObjetInterfacable, nullptr, nullptr)

struct BlackListage : ::testing::Test {
    // Declared before the guard, which receives its address: members are built in this order and
    // destroyed in reverse. The 12:00:00 start shows up in the expected renderings.
    THorlogeManuelle horloge{QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0))};
    TClassBlackListageClientServeur bl{&horloge};
    // The same object twice: the interface for the extension registry, the concrete type for
    // reading FEntrees.
    IPtr<IJournauxEvenements> journauxIntf;
    TJournauxTest* journaux = nullptr;

    void SetUp() override
    {
        journaux = New<TJournauxTest>();
        journauxIntf = journaux;
        // The registry is shared by the whole process, so TearDown takes the journal out again;
        // otherwise the entry would outlive this fixture.
        TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journauxIntf.get());
        // Level 3 values, address entries only unless a test says otherwise.
        bl.SetLimiteBlackListage(EntiteIP, 300);
        bl.SetLimiteBlackListage(EntiteMachine, 300);
        bl.SetValeurSortieBlacklistage(EntiteIP, 200);
        bl.SetValeurSortieBlacklistage(EntiteMachine, 200);
        // After the name come two flags, score the machine and score the address, then the points
        // added by a failure and those taken off by a success. "Connexion" thus costs the address
        // 20 and touches no machine entry.
        bl.DeclarerEvenement(QStringLiteral("Connexion"), false, true, 20, 0);
        bl.DeclarerEvenement(QStringLiteral("IdentificationMachine"), true, false, 20, 0);
        bl.DeclarerEvenement(QStringLiteral("Authentification"), true, true, 100, 20);
        // 280 sits just under the limit of 300: one failure leaves the address admitted, and a
        // second takes it to 560.
        bl.DeclarerEvenement(QStringLiteral("Echec"), false, true, 280, 0);
    }
    void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID); }

    // Finds a row by its four octets and the exact machine identifier; an empty identifier means
    // the address's own row. It returns a copy, so a test can compare the state before and after
    // later events. When no row matches, the test is marked failed and a default row comes back,
    // so execution continues.
    TypeBlackListageCSIP Entree(const char* AIp, const QString& AId = {}) const
    {
        const auto ip = TIPOctets(AIp);
        for (const TypeBlackListageCSIP& e : bl.FTableBlackListageCSIP->Articles())
            if (e.IP_1 == ip[0] && e.IP_2 == ip[1] && e.IP_3 == ip[2] && e.IP_4 == ip[3] && e.IdentifiantMachine == AId)
                return e;
        ADD_FAILURE() << "no entry " << AIp;
        return {};
    }
    // The text must have four dotted parts, as they are indexed directly.
    static std::array<Cardinal, 4> TIPOctets(const char* AIp)
    {
        const QStringList p = QString::fromLatin1(AIp).split(u'.');
        return {p[0].toUInt(), p[1].toUInt(), p[2].toUInt(), p[3].toUInt()};
    }
    // Drops the delay that the guard reports; tests that check it call AutoriserEvenement
    // themselves.
    bool Admis(const char* AIp, const QString& AId = {})
    {
        TDateTime d = 0;
        return bl.AutoriserEvenement(QString::fromLatin1(AIp), AId, d);
    }
    void Echec(const char* AEv, const char* AIp, const QString& AId = {})
    {
        // The true marks a failure; Succes passes false for the same event. The reason text
        // becomes the start of the journal message if this event blacklists the entry.
        bl.EnregistrerResultatEvenement(QString::fromLatin1(AEv), QString::fromLatin1(AIp), AId, true,
                                        QStringLiteral("raison"));
    }
    void Succes(const char* AEv, const char* AIp, const QString& AId = {})
    {
        bl.EnregistrerResultatEvenement(QString::fromLatin1(AEv), QString::fromLatin1(AIp), AId, false,
                                        QStringLiteral("raison"));
    }
};

// Each kind of rule gets its own list, and the table probes both bounds, the inside and the
// nearest outside addresses.
TEST_F(BlackListage, MembershipOfSingleAddressesAndRanges)
{
    bl.AutorisationPlageIP(QStringLiteral("192.168.1.10"), QStringLiteral("192.168.1.20"), P::ParametreSecuriteClientServeur_AdresseControlee);
    bl.AutorisationPlageIP(QStringLiteral("10.0.0.200"), QStringLiteral("10.0.1.5"), P::ParametreSecuriteClientServeur_AdresseServeur);
    bl.AutorisationPlageIP(QStringLiteral("172.16.0.9"), QStringLiteral("172.16.0.1"), P::ParametreSecuriteClientServeur_AdresseRelais);
    bl.AutorisationPlageIP(QStringLiteral("1.2.3.4"), QStringLiteral("1.2.3.4"), P::ParametreSecuriteClientServeur_AdresseClient);
    bl.AutorisationIP(QStringLiteral("8.8.8.8"), P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    bl.AutorisationPlageIP(QStringLiteral("9.255.255.250"), QStringLiteral("10.0.0.3"), P::ParametreSecuriteClientServeur_AdresseServiceWeb);

    const struct {
        const char* ip;
        P genre;
        bool liste;
    } cas[] = {
        {"192.168.1.10", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"192.168.1.15", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"192.168.1.20", P::ParametreSecuriteClientServeur_AdresseControlee, true},
        {"192.168.1.21", P::ParametreSecuriteClientServeur_AdresseControlee, false},
        {"192.168.1.9", P::ParametreSecuriteClientServeur_AdresseControlee, false},
        {"192.168.1.15", P::ParametreSecuriteClientServeur_AdresseServeur, false}, // other kind
        // A range across an octet boundary lists every address inside it.
        {"10.0.0.200", P::ParametreSecuriteClientServeur_AdresseServeur, true},
        {"10.0.0.250", P::ParametreSecuriteClientServeur_AdresseServeur, true},
        {"10.0.1.3", P::ParametreSecuriteClientServeur_AdresseServeur, true},
        {"10.0.1.5", P::ParametreSecuriteClientServeur_AdresseServeur, true},
        {"10.0.1.6", P::ParametreSecuriteClientServeur_AdresseServeur, false},
        {"10.0.0.199", P::ParametreSecuriteClientServeur_AdresseServeur, false},
        {"9.255.255.255", P::ParametreSecuriteClientServeur_AdresseServiceWeb, true},
        {"10.0.0.0", P::ParametreSecuriteClientServeur_AdresseServiceWeb, true},
        {"10.0.0.4", P::ParametreSecuriteClientServeur_AdresseServiceWeb, false},
        // Reversed bounds are swapped.
        {"172.16.0.1", P::ParametreSecuriteClientServeur_AdresseRelais, true},
        {"172.16.0.5", P::ParametreSecuriteClientServeur_AdresseRelais, true},
        {"172.16.0.10", P::ParametreSecuriteClientServeur_AdresseRelais, false},
        {"1.2.3.4", P::ParametreSecuriteClientServeur_AdresseClient, true},
        {"1.2.3.5", P::ParametreSecuriteClientServeur_AdresseClient, false},
        {"8.8.8.8", P::ParametreSecuriteClientServeur_AdressePrivilegiee, true},
        {"8.8.8.9", P::ParametreSecuriteClientServeur_AdressePrivilegiee, false},
        {"not an address", P::ParametreSecuriteClientServeur_AdressePrivilegiee, false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(bl.EstDansListe(QString::fromLatin1(c.ip), c.genre), c.liste) << c.ip << " " << int(c.genre);

    // Reversed bounds are stored swapped: the start row holds the smaller address.
    bool debutTrouve = false;
    // Range rows are told apart by Debut, and 172 appears in one rule only, so this finds that
    // rule's start row. The flag makes the test fail if no such row exists, instead of skipping
    // the check silently.
    for (const auto& r : bl.FTableBlackListageCSPrivilegeIP->Articles())
        if (r.IP_1 == 172 && r.Debut) {
            EXPECT_EQ(r.IP_4, 1u);
            debutTrouve = true;
        }
    EXPECT_TRUE(debutTrouve);

    // Both the rows and the answers are checked, since a lookup could still say yes from state
    // kept beside the table.
    bl.EffacerIP();
    EXPECT_EQ(bl.FTableBlackListageCSPrivilegeIP->GetNombreArticles(), 0);
    EXPECT_FALSE(bl.EstDansListe(QStringLiteral("8.8.8.8"), P::ParametreSecuriteClientServeur_AdressePrivilegiee));
}

TEST_F(BlackListage, TextThatIsNotAnAddressIsZero)
{
    bl.AutorisationIP(QStringLiteral("n'importe quoi"), P::ParametreSecuriteClientServeur_AdresseServeurHttp);
    EXPECT_TRUE(bl.EstDansListe(QStringLiteral("0.0.0.0"), P::ParametreSecuriteClientServeur_AdresseServeurHttp));
}

TEST_F(BlackListage, AdmissionByModeAndLists)
{
    // By prohibition without rules: admitted.
    EXPECT_TRUE(Admis("10.1.1.1"));
    // By authorisation without rules: refused.
    bl.FGererParInterdiction = false;
    EXPECT_FALSE(Admis("10.1.1.1"));

    bl.AutorisationIP(QStringLiteral("10.1.1.1"), P::ParametreSecuriteClientServeur_AdresseControlee);
    bl.AutorisationIP(QStringLiteral("10.1.1.2"), P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    bl.AutorisationIP(QStringLiteral("10.1.1.3"), P::ParametreSecuriteClientServeur_AdresseInderdite);
    const struct {
        bool interdiction;
        const char* ip;
        bool admis;
    } cas[] = {
        {false, "10.1.1.1", true},  {false, "10.1.1.2", true}, {false, "10.1.1.3", false}, {false, "10.1.1.4", false},
        {true, "10.1.1.1", true},   {true, "10.1.1.2", true},  {true, "10.1.1.3", false},  {true, "10.1.1.4", true},
    };
    for (const auto& c : cas) {
        // The mode is read at each query, so changing it needs no reload of the rules.
        bl.FGererParInterdiction = c.interdiction;
        EXPECT_EQ(Admis(c.ip), c.admis) << c.interdiction << " " << c.ip;
    }
}

// An entry is blacklisted when its score reaches the limit, not when it passes it: 280 + 20 = 300
// is enough.
TEST_F(BlackListage, ReachingTheLimitBlacklistsAndFreezesTheEntry)
{
    Echec("Echec", "10.0.0.1");
    EXPECT_EQ(Entree("10.0.0.1").PointBlackList, 280u);
    EXPECT_TRUE(Admis("10.0.0.1"));
    // Failures below the limit are scored without a journal line; the one line expected later
    // comes from the blacklisting.
    EXPECT_TRUE(journaux->FEntrees.empty());

    horloge.Avancer(5000);
    Echec("Connexion", "10.0.0.1"); // 300 is not below 300
    // Copied now, so that the date can be compared after the clock has moved on and more events
    // have come in.
    TypeBlackListageCSIP e = Entree("10.0.0.1");
    EXPECT_TRUE(e.EnBlacklist);
    EXPECT_EQ(e.PointBlackList, 300u);
    EXPECT_EQ(e.NombreEntreeEnBlackList, 1u);
    // Fatal on purpose, because the next line reads the first entry.
    ASSERT_EQ(journaux->FEntrees.size(), 1u);
    const TEntreeJournal& j = journaux->FEntrees[0];
    EXPECT_EQ(j.Categorie, QStringLiteral("Sécurité"));
    EXPECT_EQ(j.Priorite, QStringLiteral("Informations"));
    EXPECT_EQ(j.Source, QStringLiteral("Blacklistage"));
    // The two spaces after "poste" are expected: the machine identifier between them is empty for
    // an address entry.
    EXPECT_EQ(j.Message, QStringLiteral("raison (ceci concerne le poste  d'adresse IP 10.0.0.1"));
    EXPECT_EQ(j.Niveau, 1u);

    // Frozen while blacklisted: neither score nor date move.
    horloge.Avancer(10000);
    Echec("Connexion", "10.0.0.1");
    // If the entry were not frozen, this success would bring 300 down to 280, and the failure
    // before it would have added 20.
    Succes("Authentification", "10.0.0.1");
    const TypeBlackListageCSIP f = Entree("10.0.0.1");
    EXPECT_EQ(f.PointBlackList, 300u);
    EXPECT_EQ(f.DateDeDernierEvenement, e.DateDeDernierEvenement);
    EXPECT_FALSE(Admis("10.0.0.1"));
}

// SetUp sets no delays; the guard reports 2 minutes for an address and 1 for a machine. The wait
// has to follow elapsed time, not the local hour.
TEST_F(BlackListage, LeavesTheBlacklistAfterTheExitDelayOnTheMonotonicClock)
{
    TDateTime delai = 0;
    Echec("Echec", "10.0.0.1");
    // Still counted, because 280 was under the limit: the entry is blacklisted at 560.
    Echec("Echec", "10.0.0.1");
    ASSERT_TRUE(Entree("10.0.0.1").EnBlacklist);
    // Local time jumps forward one hour (daylight saving): no early release.
    horloge.ReglerHeureLocale(horloge.Maintenant().addSecs(3600));
    EXPECT_FALSE(bl.AutoriserEvenement(QStringLiteral("10.0.0.1"), QString(), delai));
    EXPECT_DOUBLE_EQ(delai, 2 * Minute);
    horloge.Avancer(2 * 60000);
    // Exactly 120000 ms have passed. Release needs more than the delay, so one further millisecond
    // changes the verdict.
    EXPECT_FALSE(Admis("10.0.0.1")); // not greater than the delay
    horloge.Avancer(1);
    // No purge is called here: the admission query itself takes the expired entry out of the
    // blacklist.
    EXPECT_TRUE(Admis("10.0.0.1"));
    const TypeBlackListageCSIP e = Entree("10.0.0.1");
    EXPECT_FALSE(e.EnBlacklist);
    // Leaving sets the score to the exit value, 200, whatever it had reached. Another 100 points
    // would blacklist the address again, while the count of stays is kept.
    EXPECT_EQ(e.PointBlackList, 200u);
    EXPECT_EQ(e.NombreEntreeEnBlackList, 1u);
}

// 20 - 20 gives 0, and the second bonus must stop there: on an unsigned score, going lower would
// wrap to a huge value.
TEST_F(BlackListage, BonusNeverGoesBelowZero)
{
    Echec("Connexion", "10.0.0.1");
    Succes("Authentification", "10.0.0.1");
    Succes("Authentification", "10.0.0.1");
    EXPECT_EQ(Entree("10.0.0.1").PointBlackList, 0u);
}

// "Authentification" scores the machine and the address together, so three failures bring both to
// 300 at once. The machine's delay is shorter, which lets the test separate the two releases.
TEST_F(BlackListage, MachineEntriesAndTheirRelease)
{
    const QString poste = QStringLiteral("POSTE-1");
    Echec("Authentification", "10.0.0.1", poste);
    Echec("Authentification", "10.0.0.1", poste);
    Echec("Authentification", "10.0.0.1", poste);
    const TypeBlackListageCSIP m = Entree("10.0.0.1", poste);
    EXPECT_TRUE(m.EnBlacklist);
    EXPECT_EQ(m.PointBlackList, 300u);
    EXPECT_TRUE(Entree("10.0.0.1").EnBlacklist);

    TDateTime delai = 0;
    EXPECT_FALSE(bl.AutoriserEvenement(QStringLiteral("10.0.0.1"), poste, delai));
    // With an identifier given, the delay reported is the machine's, not the 2 minutes of the
    // address.
    EXPECT_DOUBLE_EQ(delai, 1 * Minute);

    // After the machine delay the machine leaves; the address still waits for its own.
    horloge.Avancer(60001);
    // Removes the two blacklisting lines, leaving room for the release messages alone.
    journaux->FEntrees.clear();
    EXPECT_FALSE(Admis("10.0.0.1", poste)); // the address entry is still blacklisted
    // 120001 ms in total: the address has now passed its own 2 minutes too.
    horloge.Avancer(60000);
    EXPECT_TRUE(Admis("10.0.0.1", poste));
    // The order matters. The address is released first and set to 200, then the machine falls from
    // 300 to 200 and those 100 points come off the address. The other way round, the address would
    // end at 200. The last journal line, naming the machine, confirms it.
    EXPECT_EQ(Entree("10.0.0.1", poste).PointBlackList, 200u);
    // Address left with 200, then the machine's release gave back 300 - 200.
    EXPECT_EQ(Entree("10.0.0.1").PointBlackList, 100u);
    ASSERT_FALSE(journaux->FEntrees.empty());
    EXPECT_EQ(journaux->FEntrees.back().Source, QStringLiteral("Déblacklistage"));
    EXPECT_EQ(journaux->FEntrees.back().Message,
              QStringLiteral("Délai de blacklistage dépassé (ceci concerne le poste POSTE-1 d'adresse IP 10.0.0.1"));
}

// With an empty identifier the machine's key would be that of the address row. Scoring both would
// charge 200 for one failure, so one row with 100 is expected.
TEST_F(BlackListage, EmptyMachineIdentifierScoresTheAddressOnce)
{
    Echec("Authentification", "10.0.0.1");
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 1);
    EXPECT_EQ(Entree("10.0.0.1").PointBlackList, 100u);
}

TEST_F(BlackListage, AddressOnlyModeIgnoresMachines)
{
    // Set before any event, so no machine row is created: the first failure scores the address
    // alone, and the second, a machine-only event, scores nothing.
    bl.FBLackListageUniquementParIP = true;
    Echec("Authentification", "10.0.0.1", QStringLiteral("POSTE"));
    Echec("IdentificationMachine", "10.0.0.1", QStringLiteral("POSTE"));
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 1);
    EXPECT_EQ(Entree("10.0.0.1").PointBlackList, 100u);
    TDateTime delai = 0;
    EXPECT_TRUE(bl.AutoriserEvenement(QStringLiteral("10.0.0.1"), QStringLiteral("POSTE"), delai));
    EXPECT_DOUBLE_EQ(delai, 1 * Minute); // still follows the identifier given
}

// In both cases rows are still created, but their score is held at 0, so they cannot reach the
// limit. Without the privilege, 280 + 100 would already blacklist the address.
TEST_F(BlackListage, SwitchedOffOrPrivilegedHoldsZero)
{
    bl.AutorisationIP(QStringLiteral("10.0.0.2"), P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    for (int i = 0; i < 3; ++i) {
        Echec("Echec", "10.0.0.2");
        Echec("Authentification", "10.0.0.2", QStringLiteral("P"));
    }
    EXPECT_EQ(Entree("10.0.0.2").PointBlackList, 0u);
    EXPECT_EQ(Entree("10.0.0.2", QStringLiteral("P")).PointBlackList, 0u);
    EXPECT_TRUE(Admis("10.0.0.2", QStringLiteral("P")));

    bl.FDesactiverLaBlackListe = true;
    Echec("Echec", "10.0.0.3");
    Echec("Echec", "10.0.0.3");
    EXPECT_EQ(Entree("10.0.0.3").PointBlackList, 0u);
    EXPECT_FALSE(Entree("10.0.0.3").EnBlacklist);
    EXPECT_TRUE(Admis("10.0.0.3"));
}

// The machine must be blacklisted before the address becomes privileged, since afterwards its
// score would be held at zero.
TEST_F(BlackListage, PrivilegedAddressWithBlacklistedMachineByProhibition)
{
    Echec("IdentificationMachine", "10.0.0.2", QStringLiteral("P"));
    // The score is 20 at this point; the next failure makes it 40, above the lowered limit.
    bl.SetLimiteBlackListage(EntiteMachine, 10);
    Echec("IdentificationMachine", "10.0.0.2", QStringLiteral("P"));
    ASSERT_TRUE(Entree("10.0.0.2", QStringLiteral("P")).EnBlacklist);
    bl.AutorisationIP(QStringLiteral("10.0.0.2"), P::ParametreSecuriteClientServeur_AdressePrivilegiee);
    EXPECT_TRUE(Admis("10.0.0.2"));
    // By prohibition, privilege covers the address but not its blacklisted machine. By
    // authorisation, privilege is enough.
    EXPECT_FALSE(Admis("10.0.0.2", QStringLiteral("P")));
    bl.FGererParInterdiction = false;
    EXPECT_TRUE(Admis("10.0.0.2", QStringLiteral("P")));
}

TEST_F(BlackListage, UnknownEventAndCaseInsensitiveNames)
{
    // An undeclared event creates no row at all.
    Echec("Inconnu", "10.0.0.1");
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 0);
    bl.DeclarerEvenement(QStringLiteral("CONNEXION"), false, true, 7, 0);
    // Still the four events of SetUp: a name differing in case replaces the declaration, and its
    // points become 7.
    EXPECT_EQ(bl.FTableBlackListageCSEvenement->GetNombreArticles(), 4);
    Echec("connexion", "10.0.0.1");
    EXPECT_EQ(Entree("10.0.0.1").PointBlackList, 7u);
}

TEST_F(BlackListage, EntryLimitForgetsTheOldest)
{
    for (int i = 0; i < 500; ++i) {
        // Spreads the index over two octets: 300 gives 10.0.1.44. The temporary byte array lives
        // until the call ends, so the pointer stays valid inside Echec.
        Echec("Connexion", QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256).toLatin1().constData());
        horloge.Avancer(1);
    }
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 500);
    Echec("Connexion", "10.9.9.9");
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 500);
    for (const auto& e : bl.FTableBlackListageCSIP->Articles())
        EXPECT_FALSE(e.IP_3 == 0 && e.IP_4 == 0) << "the oldest entry stays";
}

TEST_F(BlackListage, PurgeForgetsIdleEntriesAndReleasesExpiredOnes)
{
    Echec("Authentification", "10.0.0.1", QStringLiteral("M")); // machine 100, address 100
    horloge.Avancer(9 * 60000);
    Echec("Echec", "10.0.0.5");
    Echec("Echec", "10.0.0.5"); // blacklisted at 560
    horloge.Avancer(60001);     // the first two idle for more than 10 minutes
    bl.PurgerBlackList();
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 1);
    // Blacklisted for 120001 ms now: the purge releases it at 200 points and keeps the row, which
    // has not been idle long enough to be forgotten.
    horloge.Avancer(60000);
    bl.PurgerBlackList();
    const TypeBlackListageCSIP e = Entree("10.0.0.5");
    EXPECT_FALSE(e.EnBlacklist);
    EXPECT_EQ(e.PointBlackList, 200u);
}

// After the last advance the machine row has been idle for 10 minutes and 1 ms and is forgotten,
// while the address row, idle for half that, stays. The machine's 20 points are taken from the
// address: 20 - 20 = 0.
TEST_F(BlackListage, ForgettingAMachineEntryTakesItsPointsFromTheAddress)
{
    bl.SetLimiteBlackListage(EntiteIP, 3000);
    Echec("IdentificationMachine", "10.0.0.1", QStringLiteral("M")); // machine 20
    horloge.Avancer(5 * 60000);
    Echec("Connexion", "10.0.0.1"); // address 20
    horloge.Avancer(5 * 60000 + 1);
    bl.PurgerBlackList();
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 1);
    EXPECT_EQ(Entree("10.0.0.1").PointBlackList, 0u);
}

TEST_F(BlackListage, ProgramKindChecks)
{
    // The answers come in a fixed order: server, HTTP server, relay, web service, client.
    auto tous = [&](const char* ip) {
        const QString a = QString::fromLatin1(ip);
        return QList<bool>{bl.EstUneIPServeurAutorise(a), bl.EstUneIPServeurHttpAutorise(a),
                           bl.EstUneIPRelaisAutorise(a), bl.EstUneIPServiceWebAutorise(a),
                           bl.EstUneIPClientAutorise(a)};
    };
    bl.AutorisationIP(QStringLiteral("10.0.0.6"), P::ParametreSecuriteClientServeur_AdresseServeurHttp);
    bl.AutorisationPlageIP(QStringLiteral("10.0.1.0"), QStringLiteral("10.0.1.255"), P::ParametreSecuriteClientServeur_AdresseServeur);
    // Addresses listed as servers may not act as clients, hence the last false for 10.0.1.7.
    bl.InterdictionApplication(P::ParametreSecuriteClientServeur_AdresseServeur, P::ParametreSecuriteClientServeur_AdresseClient);
    EXPECT_EQ(tous("10.0.1.7"), QList<bool>({true, true, true, true, true})); // filtering off

    bl.FFiltrageDesApplications = true;
    // Once an HTTP server is listed, the HTTP check passes for that address and fails for the
    // other two tried.
    EXPECT_EQ(tous("10.0.0.6"), QList<bool>({true, true, true, true, true}));
    EXPECT_EQ(tous("10.0.1.7"), QList<bool>({true, false, true, true, false}));
    EXPECT_EQ(tous("10.0.2.7"), QList<bool>({true, false, true, true, true}));
}

TEST_F(BlackListage, PlainTextRendering)
{
    EXPECT_EQ(bl.ProduireChainePourAffichageBlackListIP(), QString());
    Echec("Connexion", "10.0.0.1");
    // 61 seconds later, shown as 12:01:01.
    horloge.Avancer(61000);
    Echec("Echec", "10.0.0.2");
    Echec("Echec", "10.0.0.2");
    // A peer's host name cannot add fields or sections.
    Echec("IdentificationMachine", "10.0.0.3", QStringLiteral("x;y?z"));
    // Six fields per row, each closed by a semicolon: state, address, machine, time, number of
    // stays, points. The peer's ";" and "?" become "_", so a reader that splits the text keeps its
    // count.
    EXPECT_EQ(bl.ProduireChainePourAffichageBlackListIP(),
              QStringLiteral("No Black-Liste;10.0.0.1;;12:00:00;0;20;"
                             "En Black-Liste;10.0.0.2;;12:01:01;1;560;"
                             "No Black-Liste;10.0.0.3;x_y_z;12:01:01;0;20;"));
}

TEST_F(BlackListage, HtmlRenderingEscapesHostNames)
{
    Echec("Echec", "10.0.0.2");
    Echec("Echec", "10.0.0.2");
    // Holds each character that needs escaping, plus a line feed, which is dropped from the cell
    // instead of being escaped.
    Echec("IdentificationMachine", "10.0.0.3", QStringLiteral("<b>&'\"\n"));
    EXPECT_EQ(bl.ProduireChainePourAffichageHTMLBlackListIP(),
              QStringLiteral("<TABLE cellspacing=\"0\" cellpadding=\"0\"><TR align=center>"
                             "<TD class=titre width=74px>Heure</TD><TD class=titre width=240px>IP</TD>"
                             "<TD class=titre width=34px>Etat</TD><TD class=titre width=48px>Nb. sus.</TD>"
                             "<TD class=titreborddroit width=48px>Points</TD></TR>"
                             "<TR><TD class=contenubordgauche>12:00:00</TD><TD class=contenu>10.0.0.2</TD>"
                             "<TD align=\"center\" bgcolor=\"#FF0000\" class=contenu>S</TD>"
                             "<TD align=\"center\" class=contenu>1</TD>"
                             "<TD align=\"center\" class=contenuborddroit>560</TD></TR>"
                             "<TR><TD class=contenubordgauche>12:00:00</TD>"
                             "<TD class=contenu>10.0.0.3 - &lt;b&gt;&amp;&#39;&quot;</TD>"
                             "<TD class=contenu>&nbsp;</TD><TD align=\"center\" class=contenu>0</TD>"
                             "<TD align=\"center\" class=contenuborddroit>20</TD></TR></TABLE>"));
    // The journal line carries no control character from the peer.
    bl.SetLimiteBlackListage(EntiteMachine, 30);
    // 20 + 20 = 40 passes the lowered limit, so the machine is blacklisted and its name goes into
    // the newest journal line.
    Echec("IdentificationMachine", "10.0.0.3", QStringLiteral("<b>&'\"\n"));
    ASSERT_FALSE(journaux->FEntrees.empty());
    EXPECT_FALSE(journaux->FEntrees.back().Message.contains(u'\n'));
}

} // namespace

// Asks for the interface at run time, then checks that it is the very subobject a direct cast
// gives. The guard is on the stack and declared first, so the interface pointer is released before
// it.
TEST(BlackListageInterface, TransportsReachTheBlacklistThroughItsInterface)
{
    sorv::TClassBlackListageClientServeur liste;
    sorv::IPtr<sorv::IBlackListageEvenements> evenements =
        sorv::Query<sorv::IBlackListageEvenements>(static_cast<sorv::IInterface*>(static_cast<sorv::TObjIntf*>(&liste)));
    ASSERT_TRUE(evenements);
    EXPECT_EQ(static_cast<sorv::IBlackListageEvenements*>(&liste), evenements.get());
}

// The users-base replication orders: their bytes, written by hand from the
// layouts; how a receiver applies them to its base and tells the change
// registries; what it refuses. The base-request commands at a server role.
#include "tests/net/roles/BancRoles.h"
#include "tests/peers/BaseUtilisateursEssai.h"
#include "tests/support/Octets.h"

#include "core/object/BinaryFormatter.h"
#include "net/link/OrdresModificationBaseUtilisateurs.h"

namespace sorv::essai {
namespace {

// Gives the bytes of an order as the binary formatter writes them in this format. The cast to
// TMemoryStream is unchecked, so it relies on a default-built formatter writing to a memory
// stream.
QByteArray Ecrire(TOrdreReseau* o)
{
    Possede<TBinaryFormatter> b(New<TBinaryFormatter>());
    b->WriteObjet(static_cast<IComportementLocal*>(o), TFSModeRequete::Format());
    return static_cast<TMemoryStream*>(b->GetFlux())->Data();
}

// Rebuilds an order from bytes alone, so a field that was not written cannot reach the result. The
// order comes back as a bare pointer: callers wrap it in an OrdrePossede at once. A malformed
// order raises an Exception instead of giving null.
TOrdreReseau* Lire(const QByteArray& octets)
{
    Possede<TBinaryFormatter> b(New<TBinaryFormatter>(new TMemoryStream(octets), true));
    return LireOrdreReseau(b.get(), TFSModeRequete::Format());
}

// A flag takes one byte on the wire, 01 or 00, unlike the four bytes of an Entier.
QByteArray Booleen(bool b)
{
    return QByteArray(1, b ? '\x01' : '\x00');
}

// What the registries were told: "<table> <kind> <ident>".
struct TNotes {
    QStringList Lignes;
    void Utilisateur(TypeGenreModifBU g, uint32_t i, TXiUtilisateur*) { Noter("utilisateur", g, i); }
    void Groupe(TypeGenreModifBU g, uint32_t i, TXiGroupeUtilisateurs*) { Noter("groupe", g, i); }
    void Profil(TypeGenreModifBU g, uint32_t i, TXiProfilServeur*) { Noter("profil", g, i); }
    void Affectation(TypeGenreModifBU g, uint32_t i, TXiAffectationUtilisateur*) { Noter("affectation", g, i); }
    void Noter(const char* t, TypeGenreModifBU g, uint32_t i)
    {
        // The kind is written as its number: 0 for a creation, 1 for a modification, 2 for a
        // deletion. Deleting user 10 gives "utilisateur 2 10".
        Lignes << QStringLiteral("%1 %2 %3").arg(QLatin1String(t)).arg(int(g)).arg(i);
    }
};

// One base serves both ends here: tests build orders from its records, then Recevoir applies the
// bytes to that same base. Two keys must be kept apart: the ident travels in the orders, while the
// number is the key used inside a table, with 0 for none. Notifications collect in notes and
// reported failures in echecs.
class Replication : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The bytes of an order start with its registered name, so the types must be registered
        // before Lire can rebuild one. Once for the suite is enough.
        DeclarerOrdresEssai();
        RegisterOrdresBaseUtilisateursTypes();
    }
    void SetUp() override
    {
        RemplirBaseInitiale(base.Base());
        // This interlocutor stands on a client link, which makes an order look as if it came from
        // a server. Orders from other origins are ignored, so most tests depend on it.
        CreerInterlocuteurServeur(IdentifiantInterlocuteurBaseUtilisateurs,
                                  {IPtr<ICommuniquantReseau>(lien.get())}, 0, depuisServeur);
        // The four registries keep the address of notes, a member of this fixture, so TearDown has
        // to empty them before the object goes.
        AjouterNotifierChangementUtilisateurs(TypeNotifierChangementUtilisateurs(&notes, &TNotes::Utilisateur));
        AjouterNotifierChangementGroupesUtilisateurs(
            TypeNotifierChangementGroupesUtilisateurs(&notes, &TNotes::Groupe));
        AjouterNotifierChangementProfilsServeurs(TypeNotifierChangementProfilsServeurs(&notes, &TNotes::Profil));
        AjouterNotifierChangementAffectationsUtilisateurs(
            TypeNotifierChangementAffectationsUtilisateurs(&notes, &TNotes::Affectation));
        // The handler captures this and its slot takes a single owner: a second definition throws
        // ECrochetOccupe.
        DefinirSurEchecReplication([this](const QString& r) { echecs << r; });
    }
    void TearDown() override
    {
        // Frees the slot; otherwise the SetUp of the next test would throw, and the old handler
        // would point at a destroyed fixture.
        DefinirSurEchecReplication(nullptr);
        ViderNotifiersChangement();
        // Lets go of the interlocutor while the link it was built on still exists.
        depuisServeur = nullptr;
    }

    // Written by the sender, read and processed by the receiver, as the
    // exchange does.
    void Recevoir(TOrdreReseau* AEnvoye, const IPtr<IInterlocuteur>& ADepuis)
    {
        // The sent order is only written, never processed, so a test may pass the same one several
        // times. What gets processed is a new object holding just what travelled.
        OrdrePossede recu(Lire(Ecrire(AEnvoye)));
        // A fatal assertion leaves this helper only; the calling test goes on with its own checks.
        ASSERT_TRUE(recu);
        // The origin is not part of the bytes. It is set by hand, and it decides whether the order
        // may touch the base.
        recu->FInterlocuteur = ADepuis;
        IPtr<IResultat> r;
        recu->TraiterLocalement(r);
        // Replication orders expect no answer, so the result must stay empty even when the change
        // is ignored or refused.
        EXPECT_FALSE(r);
    }
    void Recevoir(TOrdreReseau* AEnvoye) { Recevoir(AEnvoye, depuisServeur); }

    // Reads by ident through the table number. The result of the read is not checked, so an ident
    // absent from the base is not reported here; callers use idents they know to be present, or
    // have just created.
    TypeUtilisateur Utilisateur(Cardinal AIdent)
    {
        TypeUtilisateur u;
        base.Base().Utilisateurs()->Lire(base.Base().Utilisateurs()->NumeroParIdent(AIdent), u);
        return u;
    }

    TBaseEnregistree base;
    // Declared before depuisServeur, so the link is also destroyed after it.
    std::unique_ptr<TKorClient> lien{new TKorClient};
    IPtr<IInterlocuteur> depuisServeur;
    TNotes notes;
    QStringList echecs;
};

TEST_F(Replication, ADeletionCarriesOnlyTheKindAndTheIdent)
{
    // A full record is passed in on purpose: none of its fields may show up in the bytes.
    OrdrePossede o(New<TOrdreModificationUtilisateur>(nullptr, Utilisateur(3), 3, TypeGenreModifBU::GM_Suppression));
    const QByteArray attendu = Chaine("TORDREMODIFICATIONUTILISATEUR") // registered name
                               + Hex("00")                            // no answer expected
                               + Entier(2)                            // GM_Suppression
                               + Entier(3);                           // the ident, nothing after
    EXPECT_EQ(Ecrire(o.get()).toHex(), attendu.toHex());
    // Reads the handwritten bytes rather than those of Ecrire, so a mistake shared by writer and
    // reader would still be caught.
    OrdrePossede lu(Lire(attendu));
    auto* u = dynamic_cast<TOrdreModificationUtilisateur*>(lu.get());
    ASSERT_TRUE(u);
    EXPECT_EQ(u->GetGenre(), TypeGenreModifBU::GM_Suppression);
    EXPECT_EQ(u->GetIdent(), 3u);
}

TEST_F(Replication, AGroupTravelsFieldByFieldWithoutItsAccountLink)
{
    TypeGroupeUtilisateurs g;
    g.Ident = 9;
    g.Nom = QStringLiteral("Vie");
    g.Autorisations = TypeGenreAutorisation::GA_ModifRestreinte;
    g.Droits = {0x0A, 0x0B};
    g.DroitsSorv = {};
    g.DeconnexionAuto = true;
    g.DelaiDeconnexion = 600;
    // The account number and Synchronise get values other than zero and false, so that their
    // absence from the expected bytes means something.
    g.NumeroTavorin = 5;
    g.Synchronise = true;
    // The ident 9 is given twice, once in the record and once for the change itself, and both are
    // written.
    OrdrePossede o(New<TOrdreModificationGroupeUtilisateurs>(nullptr, g, 9, TypeGenreModifBU::GM_Creation));
    const QByteArray attendu = Chaine("TORDREMODIFICATIONGROUPEUTILISATEURS") + Hex("00")
                               + Entier(0)               // GM_Creation
                               + Entier(9)               // ident of the change
                               + Entier(9) + Chaine("Vie") // Ident, Nom
                               + Entier(2)               // GA_ModifRestreinte
                               + Entier(2) + Hex("0A0B") // Droits: count then bytes
                               + Entier(0)               // DroitsSorv: empty
                               + Booleen(true)           // DeconnexionAuto
                               + Entier(600);            // DelaiDeconnexion; no account, no Synchronise
    EXPECT_EQ(Ecrire(o.get()).toHex(), attendu.toHex());
}

TEST_F(Replication, AUserCarriesItsCredentialsAsTextAndItsAccountByIdent)
{
    TypeTavorin t;
    base.Base().Tavorin()->InitialiserEnregistrement(t);
    t.Email = QStringLiteral("compte@exemple.fr");
    // The account gets ident 40, and the call returns its table number. The record holds the
    // number; the order must send 40.
    const Cardinal compte = base.Base().Tavorin()->CreerAvecIdent(t, 40);
    TypeUtilisateur u = Utilisateur(3);
    u.NumeroTavorin = compte;
    // Stores the account link in the base too. Without it, the final check that the number becomes
    // 0 would pass even if the order had done nothing.
    base.Base().Utilisateurs()->Modifier(base.Base().Utilisateurs()->NumeroParIdent(3), u);

    OrdrePossede o(New<TOrdreModificationUtilisateur>(nullptr, u, 3, TypeGenreModifBU::GM_Modification));
    const QByteArray octets = Ecrire(o.get());
    EXPECT_EQ(octets.right(4).toHex(), Entier(40).toHex()); // the account's ident, last
    // The login travels as the hexadecimal text of its stored form, hence a search for that text
    // and not for DUPONT.
    EXPECT_TRUE(octets.contains(u.LoginUtilisateur.VersChaineHexa().toLatin1()));
    OrdrePossede lu(Lire(octets));
    auto* r = dynamic_cast<TOrdreModificationUtilisateur*>(lu.get());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->FEnregistrement.LoginUtilisateur.MemeValeurQue(QStringLiteral("DUPONT")));
    EXPECT_TRUE(r->FEnregistrement.MotDePasse.MemeValeurQue(QStringLiteral("prof")));
    // The reader keeps the received ident apart from the record; turning it into a local number is
    // left to the processing.
    EXPECT_EQ(r->FIdentTavorin, 40u);
    EXPECT_FALSE(r->FEnregistrement.Synchronise);

    // Without an account, ident 0 travels and number 0 is kept.
    u.NumeroTavorin = 0;
    OrdrePossede sans(New<TOrdreModificationUtilisateur>(nullptr, u, 3, TypeGenreModifBU::GM_Modification));
    EXPECT_EQ(Ecrire(sans.get()).right(4).toHex(), Entier(0).toHex());
    Recevoir(sans.get());
    EXPECT_EQ(Utilisateur(3).NumeroTavorin, 0u);
}

TEST_F(Replication, AProfileSendsTheAddressAndPortBytesButNotTheFamily)
{
    TypeProfilServeur p;
    p.Ident = 4;
    p.Nom = QStringLiteral("Annexe");
    // Set to a value other than 0 so that reading back 0 proves the family was not sent.
    p.AdresseHote.Famille = 2;
    // On a little-endian machine 0x3408 lies in memory as 08 34, which in network order is port
    // 0x0834, or 2100. The address likewise lies as 7F 00 00 01.
    p.AdresseHote.Port = 0x3408;        // as stored, network order
    p.AdresseHote.Adresse = 0x0100007F; // 127.0.0.1 as stored
    p.HeureActivation = 0.5;
    OrdrePossede o(New<TOrdreModificationProfilServeur>(nullptr, p, 4, TypeGenreModifBU::GM_Creation));
    const QByteArray octets = Ecrire(o.get());
    const QByteArray adresse = Hex("7F000001") + Hex("0834"); // 4 address bytes, then 2 port bytes
    EXPECT_TRUE(octets.contains(adresse)) << octets.toHex().constData();
    OrdrePossede lu(Lire(octets));
    auto* r = dynamic_cast<TOrdreModificationProfilServeur*>(lu.get());
    ASSERT_TRUE(r);
    // The family falls back to 0 on the receiving side, whereas port and address return exactly as
    // stored, with no byte swap.
    EXPECT_EQ(r->FEnregistrement.AdresseHote.Famille, 0);
    EXPECT_EQ(r->FEnregistrement.AdresseHote.Port, 0x3408);
    EXPECT_EQ(r->FEnregistrement.AdresseHote.Adresse, 0x0100007Fu);
    EXPECT_EQ(r->FEnregistrement.HeureActivation, 0.5);
}

TEST_F(Replication, AKindOutsideTheThreeIsAReadError)
{
    // 3 is the first value after GM_Suppression (2). The error comes while reading, so no order
    // exists that could be processed.
    const QByteArray octets = Chaine("TORDREMODIFICATIONUTILISATEUR") + Hex("00") + Entier(3) + Entier(1);
    EXPECT_THROW(OrdrePossede(Lire(octets)), Exception);
}

TEST_F(Replication, CreationModificationAndDeletionReachTheBaseAndTheRegistries)
{
    TypeUtilisateur u;
    // The new user starts from the table's own initial values, and only the name and credentials
    // are then filled in.
    base.Base().Utilisateurs()->InitialiserEnregistrement(u);
    u.Nom = QStringLiteral("Martin");
    u.LoginUtilisateur.SetEnClair(QStringLiteral("MARTIN"));
    u.MotDePasse.SetEnClair(QStringLiteral("mdp"));
    OrdrePossede creation(New<TOrdreModificationUtilisateur>(nullptr, u, 10, TypeGenreModifBU::GM_Creation));
    Recevoir(creation.get());
    // The login was set as MARTIN and matches martin: comparing a login ignores case.
    EXPECT_TRUE(Utilisateur(10).LoginUtilisateur.MemeValeurQue(QStringLiteral("martin")));

    u.Nom = QStringLiteral("Martineau");
    OrdrePossede modification(New<TOrdreModificationUtilisateur>(nullptr, u, 10, TypeGenreModifBU::GM_Modification));
    Recevoir(modification.get());
    EXPECT_EQ(Utilisateur(10).Nom, QStringLiteral("Martineau"));

    // The assignment names the profile, group and user by ident.
    TypeAffectationUtilisateur a;
    a.Ident = 7;
    // The record holds table numbers, looked up here. User 10 must already have been created, or
    // its number would be 0 and the assignment would name nobody.
    a.NumeroProfilServeur = base.Base().Profils()->NumeroParIdent(1);
    a.NumeroGroupeUtilisateurs = base.Base().Groupes()->NumeroParIdent(2);
    a.NumeroUtilisateur = base.Base().Utilisateurs()->NumeroParIdent(10);
    OrdrePossede affectation(New<TOrdreModificationAffectationUtilisateur>(nullptr, a, 7, TypeGenreModifBU::GM_Creation));
    Recevoir(affectation.get());
    TypeAffectationUtilisateur lue;
    ASSERT_TRUE(base.Base().Affectations()->Lire(base.Base().Affectations()->NumeroParIdent(7), lue));
    // The receiver has turned ident 10 back into the number of that user in its own table.
    EXPECT_EQ(lue.NumeroUtilisateur, base.Base().Utilisateurs()->NumeroParIdent(10));

    // The assignment goes before the user it refers to, so no assignment is left naming a deleted
    // user.
    OrdrePossede suppressionA(New<TOrdreModificationAffectationUtilisateur>(nullptr, a, 7, TypeGenreModifBU::GM_Suppression));
    Recevoir(suppressionA.get());
    OrdrePossede suppression(New<TOrdreModificationUtilisateur>(nullptr, u, 10, TypeGenreModifBU::GM_Suppression));
    Recevoir(suppression.get());
    // Number 0 is the answer for an ident the table does not have.
    EXPECT_EQ(base.Base().Utilisateurs()->NumeroParIdent(10), 0u);

    // Five orders give five lines, in the order received. A missing, repeated or reordered
    // notification fails the comparison.
    EXPECT_EQ(notes.Lignes, QStringList({"utilisateur 0 10", "utilisateur 1 10", "affectation 0 7",
                                         "affectation 2 7", "utilisateur 2 10"}));
    EXPECT_TRUE(echecs.isEmpty()) << echecs.join(QLatin1Char('\n')).toStdString();
}

// What the receiver does not have is no failure (its copy is not behind);
// what its table refuses is.
TEST_F(Replication, UnknownIdentsAndProfilesChangeNothingWhileRefusalsAreReported)
{
    // An assignment naming, as it travels, a profile, a group and a user.
    auto affectation = [](Cardinal AProfil, Cardinal AGroupe, TypeGenreModifBU AGenre) {
        TypeAffectationUtilisateur a;
        auto* o = New<TOrdreModificationAffectationUtilisateur>(nullptr, a, 8, AGenre);
        o->FEnregistrement.Ident = 8;
        o->FIdentProfil = AProfil;
        o->FIdentGroupe = AGroupe;
        o->FIdentUtilisateur = 3;
        return o;
    };
    OrdrePossede profilInconnu(affectation(999, 2, TypeGenreModifBU::GM_Creation));
    OrdrePossede profilInconnuModifie(affectation(999, 2, TypeGenreModifBU::GM_Modification));
    OrdrePossede groupeInconnu(affectation(1, 999, TypeGenreModifBU::GM_Creation));

    // The content is that of user 3 under a new name, but the order targets ident 77. A receiver
    // going by the record instead of the order's ident would rename Dupont, which the last check
    // would show.
    TypeUtilisateur u = Utilisateur(3);
    u.Nom = QStringLiteral("Personne");
    OrdrePossede modificationInconnue(
        New<TOrdreModificationUtilisateur>(nullptr, u, 77, TypeGenreModifBU::GM_Modification));
    OrdrePossede suppressionInconnue(
        New<TOrdreModificationUtilisateur>(nullptr, TypeUtilisateur{}, 77, TypeGenreModifBU::GM_Suppression));
    TypeGroupeUtilisateurs g;
    OrdrePossede groupeSupprimeInconnu(
        New<TOrdreModificationGroupeUtilisateurs>(nullptr, g, 77, TypeGenreModifBU::GM_Suppression));
    // A second DUPONT login: the unique index refuses it.
    OrdrePossede doublon(New<TOrdreModificationUtilisateur>(nullptr, Utilisateur(3), 78, TypeGenreModifBU::GM_Creation));

    // The rows hold bare pointers; the OrdrePossede variables above own the orders and outlive the
    // loop. The two assignment cases differ: an unknown profile is passed over in silence, while
    // an unknown group counts as one failure.
    struct {
        const char* cas;
        TOrdreReseau* ordre;
        int echecs;
    } const cas[] = {
        {"assignment to a profile unknown here", profilInconnu.get(), 0},
        {"assignment changed to a profile unknown here", profilInconnuModifie.get(), 0},
        {"modification of an unknown user", modificationInconnue.get(), 0},
        {"deletion of an unknown user", suppressionInconnue.get(), 0},
        {"deletion of an unknown group", groupeSupprimeInconnu.get(), 0},
        {"assignment to a group unknown here", groupeInconnu.get(), 1},
        {"refused by the table", doublon.get(), 1},
    };
    for (const auto& c : cas) {
        // Failures are counted per case, so the list is emptied each time. The notes are not, so
        // the check after the loop covers all seven cases.
        echecs.clear();
        Recevoir(c.ordre);
        EXPECT_EQ(echecs.size(), c.echecs) << c.cas << ": " << echecs.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(notes.Lignes.isEmpty()) << notes.Lignes.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(base.Base().Affectations()->NumeroParIdent(8), 0u);
    EXPECT_EQ(base.Base().Utilisateurs()->NumeroParIdent(78), 0u);
    EXPECT_EQ(Utilisateur(3).Nom, QStringLiteral("Dupont"));
}

TEST_F(Replication, AnOrderThatDidNotComeFromALinkToAServerChangesNothing)
{
    // A server role hears its clients: what they send is not replication.
    std::unique_ptr<TKorServeur> ecoute{new TKorServeur(nullptr, nullptr)};
    IPtr<IInterlocuteur> depuisUnClient;
    CreerInterlocuteurClientUnique(IdentifiantInterlocuteurBaseUtilisateurs, ecoute.get(), 1, depuisUnClient, 5);
    TypeUtilisateur u = Utilisateur(3);
    // The target is a user who exists, so an order wrongly accepted would leave a trace in both
    // the base and the notes.
    OrdrePossede suppression(New<TOrdreModificationUtilisateur>(nullptr, u, 3, TypeGenreModifBU::GM_Suppression));
    // Two origins are tried: an interlocutor held by a listener, and none at all. Both are dropped
    // quietly, with no failure reported.
    for (const IPtr<IInterlocuteur>& depuis : {depuisUnClient, IPtr<IInterlocuteur>()})
        Recevoir(suppression.get(), depuis);
    // Released while the listener it was built on is still alive.
    depuisUnClient = nullptr;
    EXPECT_NE(base.Base().Utilisateurs()->NumeroParIdent(3), 0u);
    EXPECT_TRUE(notes.Lignes.isEmpty());
    EXPECT_TRUE(echecs.isEmpty());
}

TEST_F(Replication, AListenerFacingClientsRefusesReplicationOrders)
{
    std::unique_ptr<TKorServeur> ecoute{new TKorServeur(nullptr, nullptr)};
    RefuserReplicationDesClients(*ecoute);
    // The second name is in mixed case: the ban must hold however the name is capitalised. The
    // base-request command must stay allowed, since clients send it to the server.
    struct {
        const char* nom;
        bool interdit;
    } const cas[] = {
        {"TORDREMODIFICATIONUTILISATEUR", true},
        {"TOrdreModificationProfilServeur", true},
        {"TORDREMODIFICATIONGROUPEUTILISATEURS", true},
        {"TORDREMODIFICATIONAFFECTATIONUTILISATEUR", true},
        {"TCOMMANDEMODIFICATIONCHARGEMENTBASE", false},
        {"TORDREREFUSE", false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(ecoute->OrdreInterdit(QString::fromUtf8(c.nom)), c.interdit) << c.nom;
    // The rule has one owner: a second one is a programming error.
    EXPECT_THROW(RefuserReplicationDesClients(*ecoute), ECrochetOccupe);
}

TEST_F(Replication, TheReplicationFailureHandlerHasOneOwner)
{
    // SetUp already holds the slot, so this attempt throws. The signal that follows shows that the
    // first handler is still in place afterwards.
    EXPECT_THROW(DefinirSurEchecReplication([](const QString&) {}), ECrochetOccupe);
    SignalerEchecBaseUtilisateurs(QStringLiteral("raison"));
    EXPECT_EQ(echecs, QStringList({"raison"}));
}

TEST_F(Replication, WithoutAUsersBaseTheOrderIsIgnored)
{
    RetirerGestionBaseUtilisateurs();
    // An empty record will do, since a deletion uses only its ident. With a base present this
    // order would remove user 3.
    OrdrePossede o(New<TOrdreModificationUtilisateur>(nullptr, TypeUtilisateur{}, 3, TypeGenreModifBU::GM_Suppression));
    Recevoir(o.get());
    EXPECT_TRUE(echecs.isEmpty());
    EXPECT_TRUE(notes.Lignes.isEmpty());
}

TEST(ModeExclusif, AccessorsAndActionNames)
{
    // The dictionary is shared by the whole process, so any entry left there is removed first;
    // both lookups below need the extension to be absent.
    TSingletonDictionnaireExtensions::SupprimerExtension(IConsultationEtatModeExclusif::IID);
    IPtr<IConsultationEtatModeExclusif> s;
    // The two accessors treat absence differently: this one returns false, the next one throws.
    EXPECT_FALSE(TryGetConsultationEtatModeExclusif(s));
    // A plain try block is used because the message is compared as well as the fact of throwing.
    try {
        GetConsultationEtatModeExclusif();
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur interne : Extension \"IConsultationEtatModeExclusif\" non trouvée"));
    }
    EXPECT_EQ(NomActionExclusive(TypeActionExclusive::AE_ChangementManuelMode), QStringLiteral("Changement manuel"));
    EXPECT_EQ(NomActionExclusive(TypeActionExclusive::AE_ChangementConnexion),
              QStringLiteral("Changement de connexion"));
}

// The base-request commands, from logged-in clients to the server role.
class BaseDemandee : public Roles {
protected:
    void SetUp() override
    {
        // Must come first: the lines below use the server role.
        Roles::SetUp();
        RegisterOrdresBaseUtilisateursTypes();
        IPtr<IInterlocuteur> ici;
        // The server needs an interlocutor numbered 8, the same number Envoyer uses on the client
        // side. The map holds it once this local pointer is gone.
        CreerInterlocuteurClientUnique(8, serveur.Role.get(), 1, ici, 0);
        serveur.Interlocuteurs.insert(8, ici);
    }
    // Waits for the login answer before returning, so that later requests come from an identified
    // client. The answer arrives through AReponse, which the caller must keep alive.
    TKorClient* Logue(TReponse& AReponse)
    {
        TKorClient* c = NouveauClient(AReponse);
        Identifier(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
        EXPECT_TRUE(Attendre([&] { return AReponse.Recue; }));
        return c;
    }
    // Takes ownership of the command and destroys it on return, so pass a new one and do not use
    // it afterwards. Sending is asynchronous: the server may not have acted yet, and tests must
    // wait for the effect.
    void Envoyer(TKorClient* c, TCommandeReseau* ACommande)
    {
        OrdrePossede garde(ACommande);
        ACommande->FInterlocuteur = InterlocuteurVersServeur(c, 8);
        IPtr<IResultat> r;
        ACommande->Executer(TComportementAsynchrone::Comportement(), 0, r);
    }
    // AIdent is the connection the request claims to speak for. It is free of the real sender,
    // which lets a test make one client name another. The returned command belongs to the caller
    // until Envoyer or an OrdrePossede takes it.
    TCommandeModificationChargementBase* Demande(int32_t AIdent, const char* ANom, TypeGenreBaseDemandee AGenre)
    {
        auto* d = New<TCommandeModificationChargementBase>(false);
        d->FIdentConnexion = AIdent;
        d->FNomBase = QString::fromUtf8(ANom);
        d->FGenreBase = AGenre;
        return d;
    }
};

TEST_F(BaseDemandee, AClientSetsItsRequestedBaseAndReleasesIt)
{
    TReponse ra, rb;
    TKorClient* a = Logue(ra);
    TKorClient* b = Logue(rb);
    const int32_t ia = a->GetIdentConnexionDirecte();
    const int32_t ib = b->GetIdentConnexionDirecte();
    Envoyer(a, Demande(ia, "Lycee2026", TypeGenreBaseDemandee::GBD_BasePubliee));
    ASSERT_TRUE(Attendre([&] { return serveur.Ligne(ia).GenreBaseDemandee == TypeGenreBaseDemandee::GBD_BasePubliee; }));
    EXPECT_EQ(serveur.Ligne(ia).StrBaseDemandee, QStringLiteral("Lycee2026"));

    // Another client cannot speak for it; its own request still counts.
    Envoyer(b, Demande(ia, "Autre", TypeGenreBaseDemandee::GBD_BaseArchive));
    Envoyer(b, Demande(ib, "Archives", TypeGenreBaseDemandee::GBD_BaseArchive));
    // There is no visible effect to wait for when a request is ignored. Both commands of b use the
    // same link, one after the other, so once the second has taken effect the first has had its
    // turn and row ia can be checked.
    ASSERT_TRUE(Attendre([&] { return serveur.Ligne(ib).GenreBaseDemandee == TypeGenreBaseDemandee::GBD_BaseArchive; }));
    EXPECT_EQ(serveur.Ligne(ia).GenreBaseDemandee, TypeGenreBaseDemandee::GBD_BasePubliee);
    EXPECT_EQ(serveur.Ligne(ia).StrBaseDemandee, QStringLiteral("Lycee2026"));

    // This command is given no ident: the server finds the row from the connection it arrived by.
    // Only the row of a is cleared, and b keeps its request.
    Envoyer(a, New<TCommandeSignalerDechargementBase>(false));
    ASSERT_TRUE(Attendre([&] { return serveur.Ligne(ia).GenreBaseDemandee == TypeGenreBaseDemandee::GBD_Nul; }));
    EXPECT_TRUE(serveur.Ligne(ia).StrBaseDemandee.isEmpty());
    EXPECT_EQ(serveur.Ligne(ib).GenreBaseDemandee, TypeGenreBaseDemandee::GBD_BaseArchive);
}

TEST_F(BaseDemandee, TheRegisteredListenerTakesTheRequestWhateverRoleItCameBy)
{
    TReponse ra;
    TKorClient* a = Logue(ra);
    const int32_t ia = a->GetIdentConnexionDirecte();
    // With no interlocutor set on the commands below, this entry is how they find the server whose
    // rows they change.
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, static_cast<IServeur*>(serveur.Role.get()));
    // The destructor removes the entry however the test ends, and before the fixture lets go of
    // the role, so the dictionary never keeps a dangling pointer for later tests.
    struct TRetirer {
        ~TRetirer() { TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID); }
    } retirer;
    // Processed here, as by a receiver whose interlocutor is not a server.
    OrdrePossede demande(Demande(ia, "Lycee2026", TypeGenreBaseDemandee::GBD_BasePubliee));
    // No link delivered this command, so the sender is filled in by hand. It equals
    // FIdentConnexion, which is what lets the request through.
    demande->FConnexionEmetteur = ia;
    IPtr<IResultat> r;
    // Runs in this thread, so the row can be read straight away, without Attendre.
    demande->Traiter(r);
    EXPECT_FALSE(r);
    EXPECT_EQ(serveur.Ligne(ia).GenreBaseDemandee, TypeGenreBaseDemandee::GBD_BasePubliee);
    EXPECT_EQ(serveur.Ligne(ia).StrBaseDemandee, QStringLiteral("Lycee2026"));
    // Another sender cannot speak for it.
    OrdrePossede autre(Demande(ia, "Autre", TypeGenreBaseDemandee::GBD_BaseArchive));
    // The body still names ia but the sender is now ia + 100; the mismatch makes the request
    // ignored and Lycee2026 stays.
    autre->FConnexionEmetteur = ia + 100;
    autre->Traiter(r);
    EXPECT_EQ(serveur.Ligne(ia).StrBaseDemandee, QStringLiteral("Lycee2026"));
    OrdrePossede fin(New<TCommandeSignalerDechargementBase>(false));
    // For the release, the sender alone designates the row to clear.
    fin->FConnexionEmetteur = ia;
    fin->Traiter(r);
    EXPECT_EQ(serveur.Ligne(ia).GenreBaseDemandee, TypeGenreBaseDemandee::GBD_Nul);
    EXPECT_TRUE(serveur.Ligne(ia).StrBaseDemandee.isEmpty());
}

} // namespace
} // namespace sorv::essai

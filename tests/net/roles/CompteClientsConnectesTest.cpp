// The connected clients of a server profile counted by kind: one row at a
// time against a small users base, then through the registered listener.
#include "net/roles/KorServeur.h"
#include "tests/peers/BaseUtilisateursEssai.h"

#include <gtest/gtest.h>

namespace sorv::essai {
namespace {

using P = TypeGenreProcess;
using S = TypeStatutConnection;

// Which counter a row lands in (0-based, in the counters' order); -1: none.
int Compteur(const TypeCompteClientsConnectes& C)
{
    // Reads the counters as ten consecutive uint32_t starting at Serveurs. The expected indexes in
    // the table follow that layout, so inserting or moving a counter shifts them.
    const uint32_t* v = &C.Serveurs;
    int trouve = -1;
    for (int i = 0; i < 10; ++i) {
        // A row must add one to a single counter. With 0, 1, 0, 1 the second 1 is met while trouve
        // is already 1, and the result is -2, which no row expects.
        if (v[i] > 1 || (v[i] == 1 && trouve >= 0))
            return -2;
        if (v[i] == 1)
            trouve = i;
    }
    return trouve;
}

// Rebuilds for each test a base with two server profiles and three users the tables refer to: 1 is
// SPR, 2 is INV and 3 is DUPONT.
class CompteClientsConnectes : public ::testing::Test {
protected:
    void SetUp() override
    {
        TBaseXiUtilisateurs& B = base.Base();
        RemplirBaseInitiale(B);
        // Profile 1 in service, profile 2 not; DUPONT administers profile 2.
        TypeProfilServeur p;
        // Records are read and written by number, while the tests know them by identifier;
        // NumeroParIdent makes the translation each time.
        B.Profils()->Lire(B.Profils()->NumeroParIdent(1), p);
        p.EnService = true;
        B.Profils()->Modifier(B.Profils()->NumeroParIdent(1), p);
        // The same variable still holds profile 1 with EnService set, so it is initialized again
        // before it describes the second profile.
        B.Profils()->InitialiserEnregistrement(p);
        p.Nom = QStringLiteral("Second");
        p.PortTcpEcoute = QStringLiteral("2101");
        const Cardinal second = B.Profils()->CreerAvecIdent(p, 2);
        TypeAffectationUtilisateur a;
        B.Affectations()->InitialiserEnregistrement(a);
        // An assignment ties profile, group and user by record number, not by identifier. This one
        // is why DUPONT in modification lands in counter 7 on profile 2 but in 4 on profile 1.
        a.NumeroProfilServeur = second;
        a.NumeroGroupeUtilisateurs = B.Groupes()->NumeroParIdent(1);
        a.NumeroUtilisateur = B.Utilisateurs()->NumeroParIdent(3);
        B.Affectations()->CreerAvecIdent(a, 2);
        // Names SPR as supervisor, without which the supervisor row could not reach counter 9.
        B.Utilisateurs()->NumeroSuperviseur = B.Utilisateurs()->NumeroParIdent(1);
    }

    TBaseEnregistree base;
};

// The first rows show where the service state comes from: for a server it is the profile in the
// base, so the row's EnService is set to the opposite value on purpose; for an HTTP server or a
// relay it is the row's own flag. For clients the status is weighed before the user: SPR in
// consultation counts in 5, not 9.
TEST_F(CompteClientsConnectes, EachRowCountsOnceByKindStatusAndUser)
{
    struct Cas {
        const char* Nom;
        uint32_t Profil;    // the role's server profile
        uint32_t ProfilLigne;
        P Genre;
        S Statut;
        bool EnService;
        uint32_t Utilisateur;
        const char* Login;
        int Attendu;
    };
    const Cas cas[] = {
        {"server, profile in service", 1, 1, P::GP_Serveur, S::AutoriseModif, false, 0, "", 0},
        {"server, profile out of service", 2, 2, P::GP_Serveur, S::AutoriseModif, true, 0, "", -1},
        {"HTTP server in service", 1, 1, P::GP_ServeurHttp, S::AutoriseModif, true, 0, "", 1},
        {"HTTP server out of service", 1, 1, P::GP_ServeurHttp, S::AutoriseModif, false, 0, "", -1},
        {"web service", 1, 1, P::GP_ServiceWeb, S::AutoriseConsult, true, 0, "", 2},
        {"relay", 1, 1, P::GP_Relais, S::AutoriseModif, true, 2, "INV", 3},
        {"relay out of service", 1, 1, P::GP_Relais, S::AutoriseModif, false, 2, "INV", -1},
        {"teacher in modification", 1, 1, P::GP_Client, S::AutoriseModif, false, 3, "DUPONT", 4},
        {"consultation", 1, 1, P::GP_Client, S::AutoriseConsult, false, 3, "DUPONT", 5},
        {"restricted modification", 1, 1, P::GP_Client, S::AutoriseModifRestreinte, false, 3, "DUPONT", 6},
        {"administrator of the profile", 2, 2, P::GP_Client, S::AutoriseModif, false, 3, "DUPONT", 7},
        {"guest", 1, 1, P::GP_Client, S::AutoriseModif, false, 2, "INV", 8},
        {"supervisor", 1, 1, P::GP_Client, S::AutoriseModif, false, 1, "SPR", 9},
        {"supervisor in consultation", 1, 1, P::GP_Client, S::AutoriseConsult, false, 1, "SPR", 5},
        {"not logged in", 1, 1, P::GP_Client, S::DemandeModif, false, 3, "DUPONT", -1},
        {"refused", 1, 1, P::GP_Client, S::NonAutorise, false, 3, "DUPONT", -1},
        {"another profile", 1, 2, P::GP_Client, S::AutoriseModif, false, 3, "DUPONT", -1},
        {"unknown process", 1, 1, P::GP_Inconnu, S::AutoriseModif, true, 3, "DUPONT", -1},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.Nom);
        // A new row and new counters for each case, since CompterClientConnecte adds to the
        // counters it is given.
        TypeClientIP c;
        c.IdentProfilServeur = k.ProfilLigne;
        c.GenreClient = k.Genre;
        c.Statut = k.Statut;
        c.EnService = k.EnService;
        c.IdentUtilisateur = k.Utilisateur;
        c.Login.SetEnClair(QString::fromUtf8(k.Login));
        TypeCompteClientsConnectes compte;
        CompterClientConnecte(c, k.Profil, &base.Base(), compte);
        EXPECT_EQ(Compteur(compte), k.Attendu);
    }
}

// With no base, a server's profile cannot be looked up and the supervisor cannot be recognized.
// The three calls share one set of counters: the server adds nothing, SPR adds 1 to ClientsModif
// and INV adds 1 to Invites. INV is told by its login, as IdentUtilisateur is still 1.
TEST_F(CompteClientsConnectes, WithoutUsersBaseServersAreNotCountedAndUsersAreModifiers)
{
    TypeClientIP c;
    c.IdentProfilServeur = 1;
    c.Statut = S::AutoriseModif;
    TypeCompteClientsConnectes compte;
    c.GenreClient = P::GP_Serveur;
    CompterClientConnecte(c, 1, nullptr, compte);
    c.GenreClient = P::GP_Client;
    c.IdentUtilisateur = 1;
    c.Login.SetEnClair(QStringLiteral("SPR"));
    CompterClientConnecte(c, 1, nullptr, compte);
    c.Login.SetEnClair(QStringLiteral("INV"));
    CompterClientConnecte(c, 1, nullptr, compte);
    TypeCompteClientsConnectes attendu;
    attendu.ClientsModif = 1;
    attendu.Invites = 1;
    EXPECT_EQ(compte, attendu);
}

TEST(ServeurEnregistre, TheListenerIsFoundThroughTheRegistryOnlyWhileRegistered)
{
    // Needs a registry where no earlier test of the process left a listener.
    EXPECT_FALSE(GetServeur());
    TKorServeur role(nullptr, nullptr);
    // The registry is given the IServeur face of an object on the stack, so the entry has to be
    // removed before the test ends.
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, static_cast<IServeur*>(&role));
    IPtr<IServeur> s = GetServeur();
    ASSERT_TRUE(s);
    // Changes made through the interface are read back on role itself, which proves that the
    // registry returned that very object.
    s->SetIdentProfilServeur(5);
    EXPECT_EQ(role.GetIdentProfilServeur(), 5u);
    s->SetActivationUdp(false);
    EXPECT_FALSE(role.FActivationUdp);
    EXPECT_FALSE(s->EstActif());
    EXPECT_EQ(s->TrouverClientConnecteDUtilisateur(3), 0);
    TypeCompteClientsConnectes compte;
    // A leftover value set on purpose: the result must equal empty counters, so the call starts
    // from zero and does not add to what it receives.
    compte.Invites = 4;
    s->CompterClientsConnectes(compte);
    EXPECT_EQ(compte, TypeCompteClientsConnectes());
    // The reference is dropped while role is still alive, then the entry is removed.
    s = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
    EXPECT_FALSE(GetServeur());
}

} // namespace
} // namespace sorv::essai

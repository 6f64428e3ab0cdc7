// The server role's login decision against a users base over loopback: the
// user its login names, the group of the requested server profile, the
// guest, restricted modification and consultation; then the connected
// clients counted by kind.
#include "tests/net/roles/BancRoles.h"
#include "tests/peers/BaseUtilisateursEssai.h"

namespace sorv::essai {
namespace {

using S = TypeStatutConnection;
using R = TypeResultatReponseLogin;

// Runs real logins over loopback and checks that the registered users base, not the list used to
// identify a user, settles each client's status. SetUp puts the users in both places, tied by
// their idents: serveur.Utilisateurs serves identification, while the base supplies the groups and
// their assignments to profiles. Loguer then opens a client, sends its request and waits for the
// answer, which the tests compare with the row the server keeps. Handlers placed on the role act
// during the login, so a test sets them before it calls Loguer.
class LoginBase : public Roles {
protected:
    void SetUp() override
    {
        Roles::SetUp();
        // The role decides on the registered base, not on the test's list.
        serveur.Role->SetTrouverUtilisateur(nullptr);
        TBaseXiUtilisateurs& B = base.Base();
        // This comes before the profile lookup below, which needs the initial rows to be in place.
        RemplirBaseInitiale(B);
        // Idents and row numbers are two different things: assignments store row numbers, so ident
        // 1 is turned into one here, and CreerAvecIdent returns the same sort of number for the
        // groups.
        const Cardinal profil = B.Profils()->NumeroParIdent(1);
        // A reader (consultation group) and a restricted guest-kind user.
        TypeGroupeUtilisateurs g;
        B.Groupes()->InitialiserEnregistrement(g);
        g.Nom = QStringLiteral("Lecteurs");
        g.Autorisations = TypeGenreAutorisation::GA_Consult;
        const Cardinal lecteurs = B.Groupes()->CreerAvecIdent(g, 3);
        // g is reused: the name and the authorisation change, and the other fields keep the values
        // set by InitialiserEnregistrement.
        g.Nom = QStringLiteral("Restreints");
        g.Autorisations = TypeGenreAutorisation::GA_ModifRestreinte;
        const Cardinal restreints = B.Groupes()->CreerAvecIdent(g, 4);
        Affecter(CreerUtilisateur(B, 4, QStringLiteral("LECTEUR"), QStringLiteral("lu"), QStringLiteral("Lecteur")),
                 profil, lecteurs, 2);
        const Cardinal restreint =
            CreerUtilisateur(B, 5, QStringLiteral("RESTREINT"), QStringLiteral("r"), QStringLiteral("Restreint"));
        TypeUtilisateur u;
        // CreerUtilisateur takes no kind, so the row is read back, changed and written again.
        // Reading first keeps the fields it has already filled.
        B.Utilisateurs()->Lire(restreint, u);
        u.GenreUtilisateur = TypeGenreUtilisateur::GU_Invite;
        B.Utilisateurs()->Modifier(restreint, u);
        Affecter(restreint, profil, restreints, 3);
        // The last value of each entry is the user's ident, 4 and 5 being those given to
        // CreerUtilisateur above. It is the link between an identified user and its row in the
        // base.
        serveur.Utilisateurs << TUtilisateur{QStringLiteral("LECTEUR"), QStringLiteral("lu"), 4}
                             << TUtilisateur{QStringLiteral("RESTREINT"), QStringLiteral("r"), 5}
                             // Known to the identification, gone from the base.
                             << TUtilisateur{QStringLiteral("FANTOME"), QStringLiteral("f"), 6};
    }
    // Joins a user, a profile and a group, all three given by row number. AIdent is the ident of
    // the assignment itself, which is why the two calls above pass 2 and 3.
    void Affecter(Cardinal AUtilisateur, Cardinal AProfil, Cardinal AGroupe, Cardinal AIdent)
    {
        TypeAffectationUtilisateur a;
        base.Base().Affectations()->InitialiserEnregistrement(a);
        a.NumeroProfilServeur = AProfil;
        a.NumeroGroupeUtilisateurs = AGroupe;
        a.NumeroUtilisateur = AUtilisateur;
        base.Base().Affectations()->CreerAvecIdent(a, AIdent);
    }
    // Returns a copy of the answer, which has Recue false if the wait ran out, since the
    // expectation does not stop the test. The status asked and the profile are put on the client
    // before it identifies itself, because the login that follows carries them.
    TReponse Loguer(const char* ALogin, const char* AMotDePasse, S ADemande, uint32_t AProfil,
                    TKorClient** AClient = nullptr)
    {
        // The client's handler fills this object after NouveauClient has returned, so it needs a
        // fixed address. On the heap it stays put even when the vector that takes it over grows.
        auto reponse = std::make_unique<TReponse>();
        TKorClient* c = NouveauClient(*reponse);
        c->FStatutDemande = ADemande;
        c->SetIdentProfilServeur(AProfil);
        Identifier(c, QString::fromUtf8(ALogin), QString::fromUtf8(AMotDePasse));
        EXPECT_TRUE(Attendre([&] { return reponse->Recue; }));
        if (AClient)
            *AClient = c;
        reponses.push_back(std::move(reponse));
        return *reponses.back();
    }

    TBaseEnregistree base;
    // Keeps the answers until the fixture ends, as the clients stay connected after Loguer
    // returns.
    std::vector<std::unique_ptr<TReponse>> reponses;
};

// Each case uses a new client on the same server. The group's authorisation is weighed against the
// status asked: LECTEUR, in a GA_Consult group, gets AutoriseConsult when asking automatically,
// but NonAutorise when asking DemandeModif, with the result MotDePasseIncorrect although the
// password is right.
TEST_F(LoginBase, TheUsersGroupForTheRequestedProfileDecidesTheStatus)
{
    bool restreintAccepte = false;
    struct Cas {
        const char* Nom;
        const char* Login;
        const char* MotDePasse;
        S Demande;
        uint32_t Profil;
        bool HandlerRestreint;
        S Statut;
        R Resultat;
    };
    // Profile 0 and an unknown profile are not treated alike: DUPONT is accepted with 0 and gets
    // GroupeInconnu with 77.
    const Cas cas[] = {
        {"teacher, profile 1", "DUPONT", "prof", S::DemandeModif, 1, false, S::AutoriseModif, R::LoginOk},
        {"teacher, automatic", "DUPONT", "prof", S::DemandeAutomatique, 1, false, S::AutoriseModif, R::LoginOk},
        {"teacher, no profile", "DUPONT", "prof", S::DemandeModif, 0, false, S::AutoriseModif, R::LoginOk},
        {"no group for the profile", "SPR", "secret-spr", S::DemandeModif, 1, false, S::NonAutorise,
         R::GroupeInconnu},
        {"unknown profile", "DUPONT", "prof", S::DemandeModif, 77, false, S::NonAutorise, R::GroupeInconnu},
        {"reader, automatic", "LECTEUR", "lu", S::DemandeAutomatique, 1, false, S::AutoriseConsult, R::LoginOk},
        {"reader asking consultation", "LECTEUR", "lu", S::DemandeConsult, 1, false, S::AutoriseConsult,
         R::LoginOk},
        {"reader asking modification", "LECTEUR", "lu", S::DemandeModif, 1, false, S::NonAutorise,
         R::MotDePasseIncorrect},
        {"restricted, nobody to allow it", "RESTREINT", "r", S::DemandeModif, 1, false, S::NonAutorise,
         R::ConnexionRefusee},
        {"restricted, allowed", "RESTREINT", "r", S::DemandeModif, 1, true, S::AutoriseModifRestreinte, R::LoginOk},
        {"guest", "INV", "", S::DemandeInvite, 1, false, S::AutoriseModif, R::LoginOk},
        {"guest asking modification", "INV", "", S::DemandeModif, 1, false, S::NonAutorise, R::MotDePasseIncorrect},
        // Not granted, so not answered with the success result.
        {"guest status asked by another login", "DUPONT", "prof", S::DemandeInvite, 1, false, S::NonAutorise,
         R::ConnexionRefusee},
        {"user gone from the base", "FANTOME", "f", S::DemandeModif, 0, false, S::NonAutorise, R::LoginInconnu},
        {"an authorised status asked", "DUPONT", "prof", S::AutoriseConsult, 1, false, S::NonAutorise,
         R::UtilisateurDejaLogue},
    };
    // Set once for the whole table, this reads restreintAccepte by reference at each call. Its own
    // expectations also fail the test if it is consulted for a login other than RESTREINT or a
    // profile other than 1.
    serveur.Role->SetVerificationModifRestreinte(
        [&](TypeGenreProcess, uint32_t AProfil, R&, const TypeLoginChiffre& ALogin) {
            EXPECT_EQ(AProfil, 1u);
            EXPECT_TRUE(ALogin.MemeValeurQue(QStringLiteral("RESTREINT")));
            return restreintAccepte;
        });
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.Nom);
        // Set before Loguer, since the handler runs while the login is being decided.
        restreintAccepte = k.HandlerRestreint;
        TKorClient* c = nullptr;
        const TReponse r = Loguer(k.Login, k.MotDePasse, k.Demande, k.Profil, &c);
        EXPECT_EQ(r.Statut, k.Statut);
        EXPECT_EQ(r.Resultat, k.Resultat);
        // The row is checked as well as the answer, so that what the client was told and what the
        // server remembers cannot differ unnoticed.
        const TypeClientIP ligne = serveur.Ligne(c->GetIdentConnexionDirecte());
        EXPECT_EQ(ligne.Statut, k.Statut);
        // A refused row keeps no login.
        if (uint8_t(k.Statut) < 3)
            EXPECT_TRUE(ligne.Login.MemeValeurQue(QString::fromUtf8(k.Login)));
        else
            EXPECT_TRUE(ligne.Login.EstVide());
    }
}

// DemanderLogin is called without Identifier, so the role has no login to look up. The client
// still gets an answer instead of waiting for one.
TEST_F(LoginBase, ALoginAskedWithoutIdentificationIsAnUnknownLogin)
{
    TReponse r;
    TKorClient* c = NouveauClient(r);
    c->DemanderLogin(c->GetIdentConnexionDirecte(), S::DemandeModif);
    ASSERT_TRUE(Attendre([&] { return r.Recue; }));
    EXPECT_EQ(r.Statut, S::NonAutorise);
    EXPECT_EQ(r.Resultat, R::LoginInconnu);
}

// Returning false refuses the guest, and the value written to AResultat is the one the client
// receives.
TEST_F(LoginBase, AGuestHandlerMayRefuseWithItsOwnResult)
{
    serveur.Role->SetSurLoginInviteClient(
        [](uint8_t ADemande, R& AResultat, TypeGenreProcess AGenre, uint32_t, const TypeLoginChiffre&) {
            EXPECT_EQ(ADemande, uint8_t(S::DemandeInvite));
            EXPECT_EQ(AGenre, TypeGenreProcess::GP_Client);
            AResultat = R::ConnexionInternetInterdite;
            return false;
        });
    const TReponse r = Loguer("INV", "", S::DemandeInvite, 1);
    EXPECT_EQ(r.Statut, S::NonAutorise);
    EXPECT_EQ(r.Resultat, R::ConnexionInternetInterdite);
}

TEST_F(LoginBase, TheGuestAskingRestrictedModificationWithoutAProfileIsCheckedAsSuch)
{
    // Nobody to allow it: refused, not granted modification.
    TReponse r = Loguer("INV", "", S::DemandeModifRestreinte, 0);
    EXPECT_EQ(r.Statut, S::NonAutorise);
    EXPECT_EQ(r.Resultat, R::ConnexionRefusee);
    serveur.Role->SetVerificationModifRestreinte(
        [](TypeGenreProcess, uint32_t AProfil, R&, const TypeLoginChiffre& ALogin) {
            EXPECT_EQ(AProfil, 0u);
            EXPECT_TRUE(ALogin.MemeValeurQue(QStringLiteral("INV")));
            return true;
        });
    // The same request as before with a handler now in place: the profile reaches it as 0 and its
    // acceptance gives the restricted status, not AutoriseModif.
    r = Loguer("INV", "", S::DemandeModifRestreinte, 0);
    EXPECT_EQ(r.Statut, S::AutoriseModifRestreinte);
    EXPECT_EQ(r.Resultat, R::LoginOk);
}

// The handler receives the decision already made and may overwrite it through its two references.
// DUPONT, of the standard kind, is turned from accepted to refused; SPR is left untouched and
// keeps AutoriseModif.
TEST_F(LoginBase, TheLoginCheckHasTheLastWordOnAnAcceptedLogin)
{
    serveur.Role->SetVerificationLogin([](TypeGenreProcess, uint8_t AGenreUtilisateur, R& AResultat, S& AStatut) {
        if (AGenreUtilisateur == uint8_t(TypeGenreUtilisateur::GU_Standard)) {
            AStatut = S::NonAutorise;
            AResultat = R::ConnexionRefusee;
        }
    });
    EXPECT_EQ(Loguer("DUPONT", "prof", S::DemandeModif, 1).Resultat, R::ConnexionRefusee);
    EXPECT_EQ(Loguer("SPR", "secret-spr", S::DemandeModif, 0).Statut, S::AutoriseModif);
}

TEST_F(LoginBase, ConnectedClientsAreCountedByKindForTheRolesProfile)
{
    // Counting is limited to rows of this profile, which is why the supervisor's row is moved to
    // it further down.
    serveur.Role->SetIdentProfilServeur(1);
    // GetServeur() finds the role through this registration. The cast hands over the pointer to
    // its IServeur part.
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, static_cast<IServeur*>(serveur.Role.get()));
    // Removes the registration when the test body ends, even on an early exit, so that no pointer
    // to the role outlives it in the dictionary.
    struct TRetirer {
        ~TRetirer() { TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID); }
    } retirer;
    Loguer("DUPONT", "prof", S::DemandeModif, 1);
    Loguer("LECTEUR", "lu", S::DemandeConsult, 1);
    Loguer("INV", "", S::DemandeInvite, 1);
    Loguer("INV", "", S::DemandeInvite, 1);
    TKorClient* superviseur = nullptr;
    Loguer("SPR", "secret-spr", S::DemandeModif, 0, &superviseur);
    // Refused, and logged in for another profile: neither counts.
    Loguer("LECTEUR", "lu", S::DemandeModif, 1);
    // The supervisor's row works for profile 0; give it the role's.
    GetServeur()->SetIdentProfilServeurClient(superviseur->GetIdentConnexionDirecte(), 1);
    TypeCompteClientsConnectes compte;
    GetServeur()->CompterClientsConnectes(compte);
    TypeCompteClientsConnectes attendu;
    // DUPONT is the one in modification, LECTEUR the one in consultation, the two INV logins make
    // 2 guests and SPR is the supervisor.
    attendu.ClientsModif = 1;
    attendu.ClientsConsult = 1;
    attendu.Invites = 2;
    attendu.Superviseurs = 1;
    EXPECT_EQ(compte, attendu);
    // User 4 is LECTEUR, whose accepted login was the second client. Its later refused connection
    // is not the one found.
    EXPECT_EQ(GetServeur()->TrouverClientConnecteDUtilisateur(4),
              clients[1]->GetIdentConnexionDirecte());
    EXPECT_EQ(GetServeur()->TrouverClientConnecteDUtilisateur(77), 0);
}

} // namespace
} // namespace sorv::essai

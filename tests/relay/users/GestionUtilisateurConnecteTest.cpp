/*
 * Checks how the connected user's state follows a users base: cleared, filled from a context,
 * switched to the super-user, and used to verify logins. Banc fills a base with users, profiles,
 * groups and assignments, and a small stub hands that base to the object under test. Assignments
 * come last because they refer to the other records by the numbers their creation returned. Two
 * tests do without Banc: one compares the codes meant for the network, the other passes no base at
 * all.
 */
#include "relay/users/GestionUtilisateurConnecte.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

class TGestionBaseEssai : public TObjetInterfacable, public virtual IGestionBaseUtilisateurs {
    SORV_CLASSE(TGestionBaseEssai, TObjetInterfacable)
    SORV_INTERFACES(IGestionBaseUtilisateurs)

public:
    TGestionBaseEssai() : TObjetInterfacable(true) {}
    // The stub keeps ownership, so the pointer is good only while the stub lives.
    TBaseXiUtilisateurs* GetBaseXi() override { return Base.get(); }
    std::unique_ptr<TBaseXiUtilisateurs> Base{New<TBaseXiUtilisateurs>(0)};
};

} // namespace
SORV_DEFINIR_CLASSE(TGestionBaseEssai, TObjetInterfacable, nullptr, nullptr)
namespace {

TypeLoginChiffre Login(const QString& ATexte)
{
    TypeLoginChiffre l;
    l.SetEnClair(ATexte);
    return l;
}
TypeMotDePasseChiffre MotDePasse(const QString& ATexte)
{
    TypeMotDePasseChiffre m;
    m.SetEnClair(ATexte);
    return m;
}

// Users: SPR (super-user, ident 11), DUPONT (standard, ident 12), who
// administers profile 1 and only consults profile 2.
struct Banc {
    // Members are destroyed in reverse order, so the guard of the object under test goes before
    // the guard of the base provider it was given.
    TGestionBaseEssai* gestion = New<TGestionBaseEssai>();
    IPtr<IGestionBaseUtilisateurs> gardeGestion{gestion};
    TGestionUtilisateurConnecte* u = New<TGestionUtilisateurConnecte>(gestion);
    IPtr<IGestionUtilisateurConnecte> garde{u};
    // These are the numbers the base returns, not the idents passed to it: DUPONT has ident 12,
    // and dupont holds the number that GetNumeroUtilisateur must give.
    Cardinal spr = 0, dupont = 0, profil1 = 0, profil2 = 0;

    Banc()
    {
        TBaseXiUtilisateurs& b = *gestion->Base;
        spr = Utilisateur(QStringLiteral("SPR"), QStringLiteral("secret-spr"), 11,
                          TypeGenreUtilisateur::GU_SuperUtilisateur);
        // The supervisor is designated by number; selecting the super-user goes through this field
        // to reach ident 11.
        b.Utilisateurs()->NumeroSuperviseur = spr;
        dupont = Utilisateur(QStringLiteral("DUPONT"), QStringLiteral("prof"), 12, TypeGenreUtilisateur::GU_Standard);
        profil1 = Profil(QStringLiteral("P1"), 1);
        profil2 = Profil(QStringLiteral("P2"), 2);
        const Cardinal admin = Groupe(QStringLiteral("Admin"), TypeGenreAutorisation::GA_Admin, 1);
        const Cardinal consult = Groupe(QStringLiteral("Consult"), TypeGenreAutorisation::GA_Consult, 2);
        Affecter(dupont, profil1, admin, 1);
        Affecter(dupont, profil2, consult, 2);
    }
    Cardinal Utilisateur(const QString& ALogin, const QString& AMotDePasse, Cardinal AIdent, TypeGenreUtilisateur AGenre)
    {
        TypeUtilisateur x;
        // The record is initialised first, so the fields set below are written last and keep their
        // values.
        gestion->Base->Utilisateurs()->InitialiserEnregistrement(x);
        x.Nom = ALogin;
        x.LoginUtilisateur = Login(ALogin);
        x.MotDePasse = MotDePasse(AMotDePasse);
        x.GenreUtilisateur = AGenre;
        return gestion->Base->Utilisateurs()->CreerAvecIdent(x, AIdent);
    }
    Cardinal Profil(const QString& ANom, Cardinal AIdent)
    {
        TypeProfilServeur p;
        gestion->Base->Profils()->InitialiserEnregistrement(p);
        p.Nom = ANom;
        // Ident 1 gives port "49001" and ident 2 gives "49002", so the two profiles differ.
        p.PortTcpEcoute = QString::number(49000 + AIdent);
        return gestion->Base->Profils()->CreerAvecIdent(p, AIdent);
    }
    Cardinal Groupe(const QString& ANom, TypeGenreAutorisation AAutorisations, Cardinal AIdent)
    {
        TypeGroupeUtilisateurs g;
        gestion->Base->Groupes()->InitialiserEnregistrement(g);
        g.Nom = ANom;
        g.Autorisations = AAutorisations;
        return gestion->Base->Groupes()->CreerAvecIdent(g, AIdent);
    }
    // Rights are tied to a user and a profile together, so the same user can administer one
    // profile and not another.
    void Affecter(Cardinal AUtilisateur, Cardinal AProfil, Cardinal AGroupe, Cardinal AIdent)
    {
        TypeAffectationUtilisateur a;
        gestion->Base->Affectations()->InitialiserEnregistrement(a);
        a.NumeroUtilisateur = AUtilisateur;
        a.NumeroProfilServeur = AProfil;
        a.NumeroGroupeUtilisateurs = AGroupe;
        // ASSERT_NE needs a function returning void. A failure is recorded but leaves only this
        // function, so the rest of Banc is still built.
        ASSERT_NE(gestion->Base->Affectations()->CreerAvecIdent(a, AIdent), 0u);
    }
    static TypeContexteUtilisateur Contexte(uint8_t AGenre, uint32_t AIdentUtilisateur, uint32_t AIdentEtendu)
    {
        TypeContexteUtilisateur c;
        // The connection idents are fixed so that a test can recognise them when the context is
        // read back; only the kind and the two user idents vary.
        c.IdentConnexion = 5;
        c.IdentConnexionServeur = 50;
        c.IdentConnexionAnnexe = 50;
        c.Statut = 0;
        c.GenreUtilisateur = AGenre;
        c.IdentUtilisateur = AIdentUtilisateur;
        c.IdentEtendu = AIdentEtendu;
        return c;
    }
};

TEST(GestionUtilisateurConnecte, ClearedAtCreation)
{
    Banc b;
    EXPECT_EQ(b.u->GetStatut(), 6); // not authorised
    EXPECT_EQ(b.u->GetIdentUtilisateur(), 0u);
    EXPECT_EQ(b.u->GetNumeroUtilisateur(), 0u);
    EXPECT_TRUE(b.u->GetLogin().EstVide());
    EXPECT_FALSE(b.u->EstSuperUtilisateur());
    EXPECT_FALSE(b.u->EstAdministrateur(b.profil1));
}

TEST(GestionUtilisateurConnecte, ContextTakesTheUsersLoginAndRoundTrips)
{
    Banc b;
    // The context carries ident 12 but no login; the login and the record number checked below
    // have to come from the base.
    b.u->DefinirContexte(Banc::Contexte(uint8_t(TypeGenreUtilisateur::GU_Standard), 12, 900));
    const TypeContexteUtilisateur lu = b.u->LireContexte();
    EXPECT_EQ(lu.IdentConnexion, 5u);
    EXPECT_EQ(lu.IdentConnexionServeur, 50u);
    EXPECT_EQ(lu.IdentEtendu, 900u);
    EXPECT_EQ(b.u->GetNumeroUtilisateur(), b.dupont);
    EXPECT_TRUE(b.u->GetLogin().MemeValeurQue(QStringLiteral("DUPONT")));
    // A standard user acts with the extended ident, the super-user with its own.
    EXPECT_EQ(b.u->GetIdentEffectif(), 900u);
    EXPECT_TRUE(b.u->EstAdministrateur(b.profil1));
    EXPECT_FALSE(b.u->EstAdministrateur(b.profil2));
    EXPECT_FALSE(b.u->EstSuperUtilisateur());

    // An ident no user has leaves the login empty.
    b.u->DefinirContexte(Banc::Contexte(0, 99, 0));
    EXPECT_TRUE(b.u->GetLogin().EstVide());
    EXPECT_EQ(b.u->GetNumeroUtilisateur(), 0u);
    // The effective ident is the context's own 99, although no record backs it.
    EXPECT_EQ(b.u->GetIdentEffectif(), 99u);

    // Clearing brings back status 6, the one a new object starts with.
    b.u->Effacer();
    EXPECT_EQ(b.u->GetStatut(), 6);
    EXPECT_EQ(b.u->GetIdentConnexion(), 0u);
    EXPECT_TRUE(b.u->GetLogin().EstVide());
}

TEST(GestionUtilisateurConnecte, SuperUserSelection)
{
    Banc b;
    // A filled context comes first, so the zeros expected below show that the selection wipes
    // connection 5 and extended ident 900.
    b.u->DefinirContexte(Banc::Contexte(4, 12, 900));
    b.u->SelectionnerSuperUtilisateur();
    EXPECT_EQ(b.u->GetStatut(), 0);
    EXPECT_EQ(b.u->GetIdentConnexion(), 0u);
    EXPECT_EQ(b.u->GetIdentEtendu(), 0u);
    EXPECT_EQ(b.u->GetIdentUtilisateur(), 11u);
    EXPECT_EQ(b.u->GetIdentEffectif(), 11u);
    EXPECT_TRUE(b.u->EstSuperUtilisateur());
    // The base holds "SPR", so this also checks that the comparison ignores case.
    EXPECT_TRUE(b.u->GetLogin().MemeValeurQue(QStringLiteral("spr")));

    // With supervisor number 0 no user is designated: a new selection must drop ident 11 and the
    // login rather than keep them.
    b.gestion->Base->Utilisateurs()->NumeroSuperviseur = 0;
    b.u->SelectionnerSuperUtilisateur();
    EXPECT_EQ(b.u->GetIdentUtilisateur(), 0u);
    EXPECT_TRUE(b.u->GetLogin().EstVide());
}

TEST(GestionUtilisateurConnecte, AuthenticationCodes)
{
    Banc b;
    // Code 0 is success, 3 a wrong password and 4 an unknown login. A wrong password still gives
    // the user's number, while an unknown login gives 0. Passwords, unlike logins, are
    // case-sensitive.
    const struct {
        const char *login, *motDePasse;
        bool resultat;
        int32_t code;
        Cardinal numero;
    } cas[] = {
        {"DUPONT", "prof", true, 0, b.dupont},
        {"dupont", "prof", true, 0, b.dupont}, // logins ignore case
        {"DUPONT", "Prof", false, 3, b.dupont},
        {"DUPONT", "", false, 3, b.dupont},
        {"MARTIN", "prof", false, 4, 0},
    };
    for (const auto& c : cas) {
        // Both outputs start away from what is expected: -1 is no code in the table, and 77 is not
        // the 0 that MARTIN must give, so an output left unwritten shows up.
        Cardinal numero = 77;
        int32_t code = -1;
        EXPECT_EQ(b.u->Authentifier(Login(QString::fromUtf8(c.login)), MotDePasse(QString::fromUtf8(c.motDePasse)),
                                    numero, code),
                  c.resultat)
            << c.login;
        EXPECT_EQ(code, c.code) << c.login;
        EXPECT_EQ(numero, c.numero) << c.login;
    }
}

// Which logins exist is never told to the network.
TEST(GestionUtilisateurConnecte, PeersCannotTellUnknownLoginsFromWrongPasswords)
{
    // Success stays 0; the two failures only have to share one code, whichever it is.
    EXPECT_EQ(CodeAuthentificationPourReseau(AuthentificationReussie), 0);
    EXPECT_EQ(CodeAuthentificationPourReseau(AuthentificationMotDePasseErrone),
              CodeAuthentificationPourReseau(AuthentificationLoginInconnu));
}

TEST(GestionUtilisateurConnecte, WithoutUsersBaseEverythingIsUnknown)
{
    IPtr<IGestionUtilisateurConnecte> garde(New<TGestionUtilisateurConnecte>(nullptr));
    auto* u = dynamic_cast<TGestionUtilisateurConnecte*>(garde.get());
    Cardinal n = 1;
    // Starts at the success code, so the 4 expected below proves that it was written.
    int32_t code = 0;
    EXPECT_FALSE(u->Authentifier(Login(QStringLiteral("SPR")), MotDePasse(QStringLiteral("x")), n, code));
    EXPECT_EQ(code, 4);
    // Without a base there is no supervisor to look up, so the ident stays 0.
    u->SelectionnerSuperUtilisateur();
    EXPECT_EQ(u->GetIdentUtilisateur(), 0u);
}

} // namespace
} // namespace sorv

/*
 * Checks how the users base received from the main server is merged into the relay's own. Articles
 * are matched by ident, while the number of a matching article must stay the same on the relay.
 * The fixture fills both bases alike, each test changes the server's side, and Fusionner then
 * brings the relay into line. The relay's supervisor and guest are kept even when the server lacks
 * them, and a merge that fails must leave the relay as it was.
 */
#include "store/users/FusionUtilisateurs.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

// One base with short helpers to fill it. They take idents chosen by the test and return the
// numbers given by the tables; the two must not be mixed up.
struct Base {
    std::unique_ptr<TBaseXiUtilisateurs> b{New<TBaseXiUtilisateurs>(0)};

    Cardinal Utilisateur(Cardinal AIdent, const char* ANom, const char* ALogin,
                         TypeGenreUtilisateur AGenre = TypeGenreUtilisateur::GU_Standard)
    {
        TypeUtilisateur u;
        b->Utilisateurs()->InitialiserEnregistrement(u);
        u.Nom = ANom;
        u.LoginUtilisateur.SetEnClair(QString::fromLatin1(ALogin));
        u.GenreUtilisateur = AGenre;
        return b->Utilisateurs()->CreerAvecIdent(u, AIdent);
    }
    Cardinal Groupe(Cardinal AIdent, const char* ANom, TypeGenreAutorisation A = TypeGenreAutorisation::GA_Modif)
    {
        TypeGroupeUtilisateurs g;
        b->Groupes()->InitialiserEnregistrement(g);
        g.Nom = ANom;
        g.Autorisations = A;
        return b->Groupes()->CreerAvecIdent(g, AIdent);
    }
    Cardinal Profil(Cardinal AIdent, const char* ANom, const char* APort)
    {
        TypeProfilServeur p;
        b->Profils()->InitialiserEnregistrement(p);
        p.Nom = ANom;
        p.PortTcpEcoute = APort;
        return b->Profils()->CreerAvecIdent(p, AIdent);
    }
    // Takes idents and translates them into numbers, which is what an assignment holds. User,
    // profile and group must therefore be created first.
    Cardinal Affecter(Cardinal AIdent, Cardinal AUtilisateur, Cardinal AProfil, Cardinal AGroupe)
    {
        TypeAffectationUtilisateur a;
        b->Affectations()->InitialiserEnregistrement(a);
        a.NumeroUtilisateur = b->Utilisateurs()->NumeroParIdent(AUtilisateur);
        a.NumeroProfilServeur = b->Profils()->NumeroParIdent(AProfil);
        a.NumeroGroupeUtilisateurs = b->Groupes()->NumeroParIdent(AGroupe);
        return b->Affectations()->CreerAvecIdent(a, AIdent);
    }
    // ident → "Nom/login" of every user.
    QStringList Utilisateurs() const
    {
        QStringList r;
        for (const TypeUtilisateur& u : b->Utilisateurs()->Articles())
            r << QStringLiteral("%1 %2/%3").arg(u.Ident).arg(u.Nom, u.LoginUtilisateur.EnClair());
        // Sorting makes the list independent of the order of storage. It sorts as text, so ident
        // 10 comes before ident 2 in the expected lists.
        r.sort();
        return r;
    }
    QStringList Groupes() const
    {
        QStringList r;
        for (const TypeGroupeUtilisateurs& g : b->Groupes()->Articles())
            r << QStringLiteral("%1 %2").arg(g.Ident).arg(g.Nom);
        r.sort();
        return r;
    }
};

// The main server's base and the relay's, both with a supervisor (1), a
// guest (2), two users (10, 11), two groups (20, 21) and a profile (30).
struct Fusion : ::testing::Test {
    Base serveur, relais;
    void SetUp() override
    {
        // The same calls on both sides, so a test starts from equal bases and its own changes are
        // the only difference.
        for (Base* x : {&serveur, &relais}) {
            x->Utilisateur(1, "Superviseur", "SPR", TypeGenreUtilisateur::GU_SuperUtilisateur);
            x->Utilisateur(2, "Invite", "INV", TypeGenreUtilisateur::GU_Invite);
            x->Utilisateur(10, "Dupont", "dupont");
            x->Utilisateur(11, "Martin", "martin");
            x->Groupe(20, "Profs");
            x->Groupe(21, "Admins", TypeGenreAutorisation::GA_Admin);
            x->Profil(30, "P", "49300");
            x->Affecter(40, 10, 30, 20);
            x->Affecter(41, 11, 30, 21);
        }
        // Only the relay's base gets these marks. They are what lets the merge keep its supervisor
        // and guest when the server has none.
        auto* u = relais.b->Utilisateurs();
        u->NumeroSuperviseur = u->NumeroParIdent(1);
        u->NumeroInvite = u->NumeroParIdent(2);
        u->Proteger(u->NumeroSuperviseur);
        u->Proteger(u->NumeroInvite);
    }
    // Changes a user on the server's side, leaving the name alone when none is given.
    void Modifier(Cardinal AIdent, const char* ALogin, const char* ANom = nullptr)
    {
        auto* t = serveur.b->Utilisateurs();
        TypeUtilisateur u;
        const Cardinal n = t->NumeroParIdent(AIdent);
        t->Lire(n, u);
        u.LoginUtilisateur.SetEnClair(QString::fromLatin1(ALogin));
        if (ANom)
            u.Nom = ANom;
        // A refused change, such as a login already in use, would leave the test checking
        // something else.
        ASSERT_TRUE(t->Modifier(n, u)) << ALogin;
    }
    void Fusionner() { FusionnerBaseUtilisateurs(*relais.b, *serveur.b); }
};

TEST_F(Fusion, AnUnchangedBaseKeepsEveryArticleAndItsNumber)
{
    const QStringList avant = relais.Utilisateurs();
    // The number is taken as well as the content: deleting and recreating user 10 could give an
    // equal list with another number.
    const Cardinal dupont = relais.b->Utilisateurs()->NumeroParIdent(10);
    Fusionner();
    EXPECT_EQ(relais.Utilisateurs(), avant);
    EXPECT_EQ(relais.b->Utilisateurs()->NumeroParIdent(10), dupont);
    EXPECT_EQ(relais.b->Affectations()->GetNombreArticles(), 2);
}

TEST_F(Fusion, AUserDeletedOnTheServerGoesWithItsAssignments)
{
    // Assignment 41 links user 11 to the administrators' group, so it goes first and then its
    // user.
    serveur.b->Affectations()->Supprimer(serveur.b->Affectations()->NumeroParIdent(41));
    serveur.b->Utilisateurs()->Supprimer(serveur.b->Utilisateurs()->NumeroParIdent(11));
    // Noted before the merge, since afterwards ident 11 leads to no number. Through group 21 this
    // user was an administrator, which makes the last check meaningful.
    const Cardinal martin = relais.b->Utilisateurs()->NumeroParIdent(11);
    Fusionner();
    EXPECT_EQ(relais.b->Utilisateurs()->NumeroParIdent(11), 0u);
    EXPECT_EQ(relais.b->Affectations()->GetNombreArticles(), 1);
    // Whoever takes the freed number next inherits no rights.
    EXPECT_FALSE(relais.b->Affectations()->EstAdministrateur(martin, relais.b->Profils()->NumeroParIdent(30)));
}

TEST_F(Fusion, SameIdentWithAnotherLoginIsChangedInPlace)
{
    Modifier(10, "jdupont");
    // The article is read back by its old number, so the test also proves that it was not moved.
    const Cardinal n = relais.b->Utilisateurs()->NumeroParIdent(10);
    Fusionner();
    TypeUtilisateur u;
    relais.b->Utilisateurs()->Lire(n, u);
    EXPECT_EQ(u.Ident, 10u);
    EXPECT_EQ(u.LoginUtilisateur.EnClair(), QStringLiteral("jdupont"));
}

TEST_F(Fusion, TwoUsersSwappingLoginsAreBothKept)
{
    // Logins are unique, so the swap passes through "tmp": 10 takes "tmp", 11 takes "dupont", then
    // 10 takes "martin". The merge sees only the end state, in which each user needs a login the
    // other still holds on the relay.
    Modifier(10, "tmp");
    Modifier(11, "dupont", "Martin");
    Modifier(10, "martin", "Dupont");
    Fusionner();
    EXPECT_EQ(relais.Utilisateurs(), (QStringList{QStringLiteral("1 Superviseur/SPR"), QStringLiteral("10 Dupont/martin"),
                                                  QStringLiteral("11 Martin/dupont"), QStringLiteral("2 Invite/INV")}));
}

TEST_F(Fusion, RenamedGroupsSwappingNamesAndANewGroupTakingADeletedOnesName)
{
    auto* g = serveur.b->Groupes();
    TypeGroupeUtilisateurs x;
    // Names are swapped here by the same detour: group 20 becomes "tmp", 21 becomes "Profs", then
    // 20 becomes "Admins".
    const Cardinal profs = g->NumeroParIdent(20), admins = g->NumeroParIdent(21);
    g->Lire(profs, x);
    x.Nom = "tmp";
    g->Modifier(profs, x);
    g->Lire(admins, x);
    x.Nom = "Profs";
    g->Modifier(admins, x);
    g->Lire(profs, x);
    x.Nom = "Admins";
    g->Modifier(profs, x);
    // Exists on the server alone, so the merge has to create it.
    serveur.Groupe(22, "Nouveau");
    Fusionner();
    EXPECT_EQ(relais.Groupes(), (QStringList{QStringLiteral("20 Admins"), QStringLiteral("21 Profs"),
                                             QStringLiteral("22 Nouveau")}));
    // Reworking the groups must not cost a user.
    EXPECT_EQ(relais.b->Utilisateurs()->GetNombreArticles(), 4);
}

TEST_F(Fusion, AMissingSupervisorOrGuestIsKept)
{
    for (Cardinal i : {1u, 2u})
        serveur.b->Utilisateurs()->Supprimer(serveur.b->Utilisateurs()->NumeroParIdent(i));
    const Cardinal sup = relais.b->Utilisateurs()->NumeroSuperviseur;
    Fusionner();
    EXPECT_EQ(relais.b->Utilisateurs()->NumeroSuperviseur, sup);
    EXPECT_NE(relais.b->Utilisateurs()->NumeroParIdent(1), 0u);
    EXPECT_NE(relais.b->Utilisateurs()->NumeroParIdent(2), 0u);
    // No assignment links the supervisor to profile 30; the rights come from being the supervisor.
    EXPECT_TRUE(relais.b->Affectations()->EstAdministrateur(sup, relais.b->Profils()->NumeroParIdent(30)));
}

TEST_F(Fusion, ARefusedArticleLeavesTheLocalBaseAsItWas)
{
    // A local user the server lacks holds a login a received user needs:
    // the supervisor is kept, so the received one is refused.
    serveur.b->Utilisateurs()->Supprimer(serveur.b->Utilisateurs()->NumeroParIdent(1));
    serveur.Utilisateur(12, "Usurpateur", "spr");
    // An acceptable change beside the refused one. If it were applied and not undone, user 10
    // would show "autre" in the list compared below.
    Modifier(10, "autre");
    const QStringList avant = relais.Utilisateurs();
    EXPECT_THROW(Fusionner(), Exception);
    EXPECT_EQ(relais.Utilisateurs(), avant);
    // The remembered number must still lead to the supervisor after the base has been put back.
    EXPECT_EQ(relais.b->Utilisateurs()->NumeroSuperviseur, relais.b->Utilisateurs()->NumeroParIdent(1));
    EXPECT_EQ(relais.b->Affectations()->GetNombreArticles(), 2);
}

} // namespace
} // namespace sorv

/*
 * Tests the tables of the user base: accounts, users, groups, server profiles and the assignments
 * that give a user a group for one profile. The helpers in Base create articles and return their
 * number, or 0 when the table refuses them, and many tests rely on that 0. The tests cover
 * defaults, uniqueness, rights, protection under transactions, the purge of unsynchronised
 * articles and copying between bases. Numbers are local to one base, whereas idents identify the
 * same article in two bases.
 */
#include "store/users/TablesUtilisateurs.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

// The comparison mode is part of the login value itself, so the same text can be stored or
// searched for under different rules.
TypeLoginChiffre Login(const QString& ATexte, uint32_t AMode)
{
    TypeLoginChiffre l;
    l.SetEnClair(ATexte);
    l.FModeComparaison = AMode;
    return l;
}

// Each creator starts from InitialiserEnregistrement, so fields it does not set hold the table's
// defaults. Articles that others refer to must be created first, as their numbers are passed in.
struct Base {
    std::unique_ptr<TBaseXiUtilisateurs> b{New<TBaseXiUtilisateurs>(0)};

    Cardinal Utilisateur(const QString& ANom, const QString& ALogin, Cardinal AIdent = 0,
                         TypeGenreUtilisateur AGenre = TypeGenreUtilisateur::GU_Standard, Cardinal ATavorin = 0)
    {
        TypeUtilisateur u;
        b->Utilisateurs()->InitialiserEnregistrement(u);
        u.Nom = ANom;
        u.LoginUtilisateur = Login(ALogin, ModeComparaisonSansCasse);
        u.GenreUtilisateur = AGenre;
        u.NumeroTavorin = ATavorin;
        // An AIdent of 0 means "the next one": after a last ident of 10 the user gets 11. A
        // refused creation, such as one with a login already taken, returns 0.
        return b->Utilisateurs()->CreerAvecIdent(u, AIdent ? AIdent : b->Utilisateurs()->DernierIdent() + 1);
    }
    Cardinal Groupe(const QString& ANom, TypeGenreAutorisation AAutorisations, Cardinal AIdent = 0,
                    Cardinal ATavorin = 0)
    {
        TypeGroupeUtilisateurs g;
        b->Groupes()->InitialiserEnregistrement(g);
        g.Nom = ANom;
        g.Autorisations = AAutorisations;
        g.NumeroTavorin = ATavorin;
        return b->Groupes()->CreerAvecIdent(g, AIdent ? AIdent : b->Groupes()->DernierIdent() + 1);
    }
    Cardinal Profil(const QString& ANom, const QString& APort, Cardinal AIdent = 0)
    {
        TypeProfilServeur p;
        b->Profils()->InitialiserEnregistrement(p);
        p.Nom = ANom;
        p.PortTcpEcoute = APort;
        return b->Profils()->CreerAvecIdent(p, AIdent ? AIdent : b->Profils()->DernierIdent() + 1);
    }
    Cardinal Tavorin(const QString& AEmail, Cardinal AIdent)
    {
        TypeTavorin t;
        b->Tavorin()->InitialiserEnregistrement(t);
        t.Email = AEmail;
        return b->Tavorin()->CreerAvecIdent(t, AIdent);
    }
    // The three numbers belong to this base. The result is 0 if the user already has an assignment
    // for this profile, whatever the group.
    Cardinal Affecter(Cardinal AUtilisateur, Cardinal AProfil, Cardinal AGroupe, Cardinal AIdent = 0)
    {
        TypeAffectationUtilisateur a;
        b->Affectations()->InitialiserEnregistrement(a);
        a.NumeroUtilisateur = AUtilisateur;
        a.NumeroProfilServeur = AProfil;
        a.NumeroGroupeUtilisateurs = AGroupe;
        return b->Affectations()->CreerAvecIdent(a, AIdent ? AIdent : b->Affectations()->DernierIdent() + 1);
    }
};

TEST(BaseUtilisateurs, CreatesItsFiveTablesInOrder)
{
    Base x;
    ASSERT_EQ(x.b->NombreTables(), 5);
    EXPECT_EQ(x.b->GetTableFromIndex(0), x.b->Tavorin());
    EXPECT_EQ(x.b->GetTableFromIndex(1), x.b->Utilisateurs());
    EXPECT_EQ(x.b->GetTableFromIndex(2), x.b->Groupes());
    EXPECT_EQ(x.b->GetTableFromIndex(3), x.b->Profils());
    EXPECT_EQ(x.b->GetTableFromIndex(4), x.b->Affectations());
    EXPECT_EQ(x.b->GetTable<TXiUtilisateur>(), x.b->Utilisateurs());
    // One reference for each number an assignment holds: user, profile and group. The single
    // reference of the users is their account number.
    EXPECT_EQ(x.b->Affectations()->References().size(), 3u);
    EXPECT_EQ(x.b->Utilisateurs()->References().size(), 1u);
}

TEST(BaseUtilisateurs, NewRecordsHaveTheirDefaults)
{
    Base x;
    TypeUtilisateur u;
    x.b->Utilisateurs()->InitialiserEnregistrement(u);
    EXPECT_EQ(u.GenreUtilisateur, TypeGenreUtilisateur::GU_Standard);
    EXPECT_TRUE(u.AdminPotentiel);
    EXPECT_FALSE(u.MDPModifiable);
    EXPECT_TRUE(u.Synchronise);
    // Logins ignore case by default while passwords compare exactly; swapping the two would loosen
    // password checks.
    EXPECT_EQ(u.LoginUtilisateur.FModeComparaison, ModeComparaisonSansCasse);
    EXPECT_EQ(u.MotDePasse.FModeComparaison, ModeComparaisonExact);
    EXPECT_EQ(u.LoginUtilisateur.EnClair(), QString());

    TypeGroupeUtilisateurs g;
    x.b->Groupes()->InitialiserEnregistrement(g);
    EXPECT_EQ(g.Autorisations, TypeGenreAutorisation::GA_Modif);
    // The delay has a value even though automatic disconnection is off by default.
    EXPECT_EQ(g.DelaiDeconnexion, 900u);
    EXPECT_FALSE(g.DeconnexionAuto);
    EXPECT_TRUE(g.Droits.empty());
    EXPECT_TRUE(g.Synchronise);

    TypeProfilServeur p;
    x.b->Profils()->InitialiserEnregistrement(p);
    EXPECT_FALSE(p.Iconifier);
    EXPECT_FALSE(p.DemarrerEnService);
    EXPECT_TRUE(p.Synchronise);

    TypeTavorin t;
    x.b->Tavorin()->InitialiserEnregistrement(t);
    EXPECT_EQ(t.Etat, TypeEtatTavorin::ETM_DemandeCreation);
    EXPECT_TRUE(t.Synchronise);

    EXPECT_EQ(LibellesEtatTavorin()[2], QStringLiteral("Tavorin actif"));
    EXPECT_TRUE(LibellesEtatTavorin()[6].isEmpty());
}

TEST(BaseUtilisateurs, LoginsAreUniqueWhateverCaseAndAccents)
{
    Base x;
    ASSERT_NE(x.Utilisateur("Martin", "martin"), 0u);
    // The names differ from the first one, so only the login can cause the refusal. The accented
    // form is refused too, although these logins carry the mode that ignores case alone:
    // uniqueness is stricter than the mode.
    EXPECT_EQ(x.Utilisateur("Martin2", "MARTIN"), 0u);
    EXPECT_EQ(x.Utilisateur("Martin3", "mârtin"), 0u);
    EXPECT_EQ(x.b->Utilisateurs()->Resultat(), ResultatXi::CreationRefusee);
    // (Nom, Prenom) is unique too.
    EXPECT_EQ(x.Utilisateur("Martin", "autre"), 0u);
    EXPECT_EQ(x.b->Utilisateurs()->GetNombreArticles(), 1);
}

TEST(BaseUtilisateurs, NumeroParLoginHonoursTheGivenMode)
{
    Base x;
    TypeUtilisateur u;
    x.b->Utilisateurs()->InitialiserEnregistrement(u);
    u.Nom = "Dupont";
    // Stored with the exact mode, yet found below by a search that ignores case: the mode of the
    // login passed to NumeroParLogin decides, not that of the stored one.
    u.LoginUtilisateur = Login("DUPONT", ModeComparaisonExact);
    const Cardinal n = x.b->Utilisateurs()->CreerIdentAuto(u);
    ASSERT_NE(n, 0u);

    // Ignoring case alone does not make ô equal to o, so Dupônt finds DUPONT only in the mode that
    // also ignores accents.
    struct Cas {
        const char* login;
        uint32_t mode;
        Cardinal attendu;
    } cas[] = {
        {"Dupont", ModeComparaisonSansCasse, n},
        {"Dupont", ModeComparaisonExact, 0},
        {"DUPONT", ModeComparaisonExact, n},
        {"Dupônt", ModeComparaisonSansCasseNiAccents, n},
        {"Dupônt", ModeComparaisonSansCasse, 0},
        {"Durand", ModeComparaisonSansCasseNiAccents, 0},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(x.b->Utilisateurs()->NumeroParLogin(Login(QString::fromUtf8(c.login), c.mode)), c.attendu)
            << c.login << " mode " << c.mode;
}

// Shared setting for the rights tests, with one user for each way of getting rights. The
// supervisor has no assignment, the guest is in the administrators' group, Standard has
// modification rights, Seul has nothing, and Chef administers the first profile but only modifies
// under the second.
struct Droits : ::testing::Test {
    Base x;
    Cardinal profil = 0, autreProfil = 0, admin = 0, modif = 0;
    Cardinal superviseur = 0, invite = 0, standard = 0, sansAffectation = 0, adminProfil = 0;

    void SetUp() override
    {
        profil = x.Profil("P1", "49300");
        autreProfil = x.Profil("P2", "49301");
        admin = x.Groupe("Administrateurs", TypeGenreAutorisation::GA_Admin);
        modif = x.Groupe("Profs", TypeGenreAutorisation::GA_Modif);
        superviseur = x.Utilisateur("Superviseur", "sup", 0, TypeGenreUtilisateur::GU_SuperUtilisateur);
        invite = x.Utilisateur("Invite", "inv", 0, TypeGenreUtilisateur::GU_Invite);
        standard = x.Utilisateur("Standard", "std");
        sansAffectation = x.Utilisateur("Seul", "seul");
        adminProfil = x.Utilisateur("Chef", "chef");
        // The table is told which articles are the supervisor and the guest, and their protection
        // is a separate call; creating a user of that kind is not relied on for either.
        x.b->Utilisateurs()->NumeroSuperviseur = superviseur;
        x.b->Utilisateurs()->NumeroInvite = invite;
        x.b->Utilisateurs()->Proteger(superviseur);
        x.b->Utilisateurs()->Proteger(invite);
        ASSERT_NE(x.Affecter(invite, profil, admin), 0u);
        ASSERT_NE(x.Affecter(standard, profil, modif), 0u);
        ASSERT_NE(x.Affecter(adminProfil, profil, admin), 0u);
        ASSERT_NE(x.Affecter(adminProfil, autreProfil, modif), 0u);
    }
};

TEST_F(Droits, AdministrationAndAuthorisationsPerUserAndProfile)
{
    auto* a = x.b->Affectations();
    // The two questions can differ. The guest has the GA_Admin authorisation of its group and
    // still is no administrator, while the supervisor is one without any group. A user without an
    // assignment, or who does not exist, falls back to GA_Consult, the answer expected for 999 and
    // 0 as well.
    struct Cas {
        const char* quoi;
        Cardinal utilisateur, profil;
        bool admin;
        TypeGenreAutorisation autorisations;
    } cas[] = {
        {"supervisor without assignment", superviseur, profil, true, TypeGenreAutorisation::GA_Admin},
        {"guest in an admin group", invite, profil, false, TypeGenreAutorisation::GA_Admin},
        {"standard", standard, profil, false, TypeGenreAutorisation::GA_Modif},
        {"no assignment", sansAffectation, profil, false, TypeGenreAutorisation::GA_Consult},
        {"admin for this profile", adminProfil, profil, true, TypeGenreAutorisation::GA_Admin},
        {"not admin for the other", adminProfil, autreProfil, false, TypeGenreAutorisation::GA_Modif},
        {"no such user", 999, profil, false, TypeGenreAutorisation::GA_Consult},
        {"user 0", 0, profil, false, TypeGenreAutorisation::GA_Consult},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(a->EstAdministrateur(c.utilisateur, c.profil), c.admin) << c.quoi;
        EXPECT_EQ(a->AutorisationsDe(c.utilisateur, c.profil), c.autorisations) << c.quoi;
    }
}

TEST_F(Droits, GroupOfAUserComesFromItsAssignmentOrTheAdministrationGroup)
{
    auto* a = x.b->Affectations();
    TypeAffectationUtilisateur aff;
    // Returns the assignment's number and fills aff; a 0 means that there is none for this pair,
    // so aff should be used only after a non-zero result.
    EXPECT_NE(a->TrouverAffectation(standard, profil, aff), 0u);
    EXPECT_EQ(aff.NumeroGroupeUtilisateurs, modif);
    EXPECT_EQ(a->TrouverAffectation(standard, autreProfil, aff), 0u);

    TypeGroupeUtilisateurs g;
    EXPECT_EQ(a->LireGroupeUtilisateur(standard, profil, g), modif);
    EXPECT_EQ(g.Nom, QStringLiteral("Profs"));
    // The supervisor has no assignment, and no administration group is set yet, so there is no
    // group to give. Once it is set below, it applies under the other profile too.
    EXPECT_EQ(a->NumeroGroupeDe(superviseur, profil), 0u);
    x.b->Groupes()->NumeroGroupeAdministration = admin;
    EXPECT_EQ(a->NumeroGroupeDe(superviseur, autreProfil), admin);

    // One assignment per user and profile.
    EXPECT_EQ(x.Affecter(standard, profil, admin), 0u);
}

TEST_F(Droits, ProtectedUsersCannotBeChangedOrDeletedAndTheStateFollowsTransactions)
{
    auto* u = x.b->Utilisateurs();
    EXPECT_FALSE(u->PeutModifier(superviseur));
    EXPECT_FALSE(u->PeutSupprimer(invite));
    EXPECT_TRUE(u->PeutModifier(standard));
    EXPECT_TRUE(u->PeutSupprimer(standard));

    // Opened before the changes so that Rollback can undo the deletion, the emptying and the state
    // kept beside the articles.
    TypeTransactionXi t = u->InitTransaction();
    u->Supprimer(standard);
    u->Vider();
    // Vider drops the supervisor's number and the protection along with the articles. Left in
    // place, they would apply to whichever user received that number later.
    EXPECT_EQ(u->NumeroSuperviseur, 0u);
    EXPECT_TRUE(u->PeutModifier(superviseur));
    t.Rollback();
    // The numbers and the protection have to come back with the articles, or the supervisor could
    // be modified after a cancelled transaction.
    EXPECT_EQ(u->NumeroSuperviseur, superviseur);
    EXPECT_EQ(u->NumeroInvite, invite);
    EXPECT_FALSE(u->PeutModifier(superviseur));
    EXPECT_TRUE(u->Existe(standard));
}

TEST_F(Droits, UnsynchronisedArticlesAreDeletedWithTheAssignmentsThatNameThem)
{
    // Clears the Synchronise mark everywhere. A synchronisation then marks what it meets again,
    // played here by hand, and what is still unmarked at the end gets deleted.
    x.b->MarquerNonSynchronises();
    TypeUtilisateur u;
    for (Cardinal n : {superviseur, invite, sansAffectation}) {
        ASSERT_TRUE(x.b->Utilisateurs()->Lire(n, u));
        EXPECT_FALSE(u.Synchronise);
        // Modifier writes the whole record, so the article is read first and only its mark is
        // changed.
        u.Synchronise = true;
        x.b->Utilisateurs()->Modifier(n, u);
    }
    // Groups, profiles and the invite's assignment stay; the others go.
    TypeGroupeUtilisateurs g;
    for (Cardinal n : {admin, modif}) {
        x.b->Groupes()->Lire(n, g);
        g.Synchronise = true;
        x.b->Groupes()->Modifier(n, g);
    }
    TypeProfilServeur p;
    for (Cardinal n : {profil, autreProfil}) {
        x.b->Profils()->Lire(n, p);
        p.Synchronise = true;
        x.b->Profils()->Modifier(n, p);
    }
    TypeAffectationUtilisateur a;
    const Cardinal affInvite = x.b->Affectations()->TrouverAffectation(invite, profil, a);
    // This call overwrites a, which now holds the standard user's assignment and is the one
    // written back first. The guest's must be read again before its turn, or it would receive the
    // wrong record.
    const Cardinal affStandard = x.b->Affectations()->TrouverAffectation(standard, profil, a);
    a.Synchronise = true; // the standard user's assignment stays marked, its user does not
    x.b->Affectations()->Modifier(affStandard, a);
    x.b->Affectations()->Lire(affInvite, a);
    a.Synchronise = true;
    x.b->Affectations()->Modifier(affInvite, a);

    x.b->SupprimerNonSynchronises();
    // Of five users, Standard and Chef were not marked again, which leaves three. Of four
    // assignments, Chef's two go because they are unmarked and Standard's goes with its user, so
    // only the guest's remains.
    EXPECT_EQ(x.b->Utilisateurs()->GetNombreArticles(), 3);
    EXPECT_FALSE(x.b->Utilisateurs()->Existe(standard));
    // The standard user's number is free: its assignment must not survive
    // for whoever takes the number next.
    EXPECT_EQ(x.b->Affectations()->GetNombreArticles(), 1);
    // Whatever number the new user receives, it must start without rights; a leftover assignment
    // would hand it those of the deleted user.
    const Cardinal nouveau = x.Utilisateur("Nouveau", "nouveau");
    EXPECT_FALSE(x.b->Affectations()->EstAdministrateur(nouveau, profil));
    EXPECT_EQ(x.b->Affectations()->AutorisationsDe(nouveau, profil), TypeGenreAutorisation::GA_Consult);
}

TEST(BaseUtilisateurs, CopierDepuisTranslatesNumbersThroughIdents)
{
    Base source, cible;
    // The source numbers its articles differently from the target.
    source.Tavorin("autre@x", 50);
    const Cardinal tSource = source.Tavorin("compte@x", 7);
    const Cardinal pSource = source.Profil("P", "49300", 30);
    const Cardinal gSource = source.Groupe("G", TypeGenreAutorisation::GA_Consult, 20, tSource);
    // An extra user ahead of Dupont shifts the numbering, so that a number copied without
    // translation would not match the target by chance.
    source.Utilisateur("Absent", "absent", 99);
    const Cardinal uSource = source.Utilisateur("Dupont", "dupont", 10, TypeGenreUtilisateur::GU_Standard, tSource);
    source.Affecter(uSource, pSource, gSource, 40);

    // The target already has idents 7 and 10 with older contents. The copy must match them by
    // ident and update them; the login dupont is already in use there, but by the same ident, so
    // it is no conflict.
    const Cardinal tCible = cible.Tavorin("compte@ancien", 7);
    const Cardinal uCible = cible.Utilisateur("Ancien", "dupont", 10);
    cible.b->CopierDepuis(*source.b);

    // Ident 7 is updated in place and ident 50 is added, hence two accounts and not three.
    EXPECT_EQ(cible.b->Tavorin()->GetNombreArticles(), 2);
    TypeTavorin t;
    cible.b->Tavorin()->Lire(tCible, t);
    EXPECT_EQ(t.Email, QStringLiteral("compte@x"));

    // Same ident: modified in place; its link names this base's account.
    TypeUtilisateur u;
    ASSERT_TRUE(cible.b->Utilisateurs()->Lire(uCible, u));
    EXPECT_EQ(u.Nom, QStringLiteral("Dupont"));
    // The source record holds tSource, which the copy turns into ident 7 and then into this base's
    // number for it.
    EXPECT_EQ(u.NumeroTavorin, tCible);
    EXPECT_NE(tCible, tSource);

    const Cardinal gCible = cible.b->Groupes()->NumeroParIdent(20);
    TypeGroupeUtilisateurs g;
    ASSERT_TRUE(cible.b->Groupes()->Lire(gCible, g));
    EXPECT_EQ(g.NumeroTavorin, tCible);

    const Cardinal aCible = cible.b->Affectations()->NumeroParIdent(40);
    TypeAffectationUtilisateur a;
    // The copied assignment must name the target's own user, profile and group, so those have to
    // be in the target before its numbers can be translated.
    ASSERT_TRUE(cible.b->Affectations()->Lire(aCible, a));
    EXPECT_EQ(a.NumeroUtilisateur, uCible);
    EXPECT_EQ(a.NumeroProfilServeur, cible.b->Profils()->NumeroParIdent(30));
    EXPECT_EQ(a.NumeroGroupeUtilisateurs, gCible);
}

TEST(BaseUtilisateurs, CopierDepuisSkipsAnAssignmentWhoseUserIsMissing)
{
    Base source, cible;
    const Cardinal p = source.Profil("P", "49300", 30);
    const Cardinal g = source.Groupe("G", TypeGenreAutorisation::GA_Admin, 20);
    const Cardinal u1 = source.Utilisateur("Un", "un", 10);
    // Ident 11 will clash with the occupant's login, which differs only in case, while ident 10
    // comes in normally. One assignment can thus be copied and the other cannot.
    const Cardinal u2 = source.Utilisateur("Deux", "deux", 11);
    source.Affecter(u1, p, g, 40);
    source.Affecter(u2, p, g, 41);
    // The second user cannot come in: its login is taken here by another ident.
    cible.Utilisateur("Occupant", "DEUX", 12);

    cible.b->CopierDepuis(*source.b);
    EXPECT_EQ(cible.b->Utilisateurs()->NumeroParIdent(11), 0u);
    EXPECT_NE(cible.b->Affectations()->NumeroParIdent(40), 0u);
    EXPECT_EQ(cible.b->Affectations()->NumeroParIdent(41), 0u);
    TypeAffectationUtilisateur cle;
    // A missing user translates to 0. Storing the assignment anyway would leave one for user 0
    // under this profile, so it has to be skipped as a whole.
    EXPECT_EQ(cible.b->Affectations()->TrouverAffectation(0, cible.b->Profils()->NumeroParIdent(30), cle), 0u);
}

TEST(BaseUtilisateurs, ProfilesKeepTheirSingleProfileOnlyInSingleProfileMode)
{
    Base x;
    auto* p = x.b->Profils();
    const Cardinal n = x.Profil("P", "1");
    for (bool mono : {false, true}) {
        p->ModeMonoProfil = mono;
        // Set again on each pass, because emptying the table clears it and the first pass ends
        // with 0.
        p->NumeroMonoProfil = n;
        TypeTransactionXi t = p->InitTransaction();
        p->Vider();
        EXPECT_EQ(p->GetNumeroMonoProfil(), 0u);
        // Brings the profile back in both modes, which the uniqueness checks after the loop need,
        // but the single profile's number is expected back only when mono is true.
        t.Rollback();
        EXPECT_EQ(p->GetNumeroMonoProfil(), mono ? n : 0u) << mono;
    }
    // Name and port are each unique.
    EXPECT_EQ(x.Profil("P", "2"), 0u);
    EXPECT_EQ(x.Profil("Q", "1"), 0u);
}

} // namespace
} // namespace sorv

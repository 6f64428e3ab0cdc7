// The login decision from a table of cases: login kinds, requested
// statuses, groups, the guest by kind of program, restricted modification,
// the stand-in without a users base, and the row's saves on the way.
#include "net/roles/DecisionLogin.h"

#include <gtest/gtest.h>

namespace sorv::essai {
namespace {

using S = TypeStatutConnection;
using R = TypeResultatReponseLogin;
using G = TypeGenreProcess;
using A = TypeGenreAutorisation;

// A handler as a case installs it.
enum class Handler { Aucun, Accepte, Refuse, RefuseSansResultat };

// The two numbers differ in each user so that a mix-up shows: the group lookup must be handed the
// user with number 7, while the decided row must carry 70. The same pairing holds for 8 and 80,
// and for 9 and 90.
const TypeUtilisateurLogin Standard{7, 70, uint8_t(TypeGenreUtilisateur::GU_Standard), false};
const TypeUtilisateurLogin Admin{8, 80, uint8_t(TypeGenreUtilisateur::GU_Standard), true};
const TypeUtilisateurLogin Invite{9, 90, uint8_t(TypeGenreUtilisateur::GU_Invite), false};

// One row of the table. The defaults describe a client with a known standard user, profile 1 and a
// modification group, which is granted modification, so a row names just what departs from that.
// The saves and the user identifier default to empty and 0, so a granted case has to state them.
// Designated initialisers must follow the order of declaration, which a new field has to respect.
struct Cas {
    const char* Nom;
    G Genre = G::GP_Client;
    S Demande = S::DemandeModif;
    uint32_t Profil = 1;
    // Status already held by the row when the request arrives. Starting from AutoriseModif instead
    // of NonAutorise adds a save: the row is first stored as DemandeModif, then as AutoriseModif.
    S StatutLigne = S::NonAutorise;
    bool LoginInvite = false;
    // Turned into the parent connection identifier further down: equal to the row's own one when
    // true, different when false.
    bool Primaire = true;
    // Drives two inputs together: whether rights come from groups, and whether a group lookup is
    // installed at all.
    bool AvecBase = true;
    // The user the looked-up login names; none: unknown.
    std::optional<TypeUtilisateurLogin> Utilisateur = Standard;
    // Answer of the group lookup; none means the user has no group for the requested profile,
    // which is expected to end in GroupeInconnu.
    std::optional<A> Groupe = A::GA_Modif;
    Handler Invite = Handler::Aucun;
    Handler Restreint = Handler::Aucun;
    // Expected.
    S Statut = S::AutoriseModif;
    R Resultat = R::LoginOk;
    std::vector<S> Enregistres = {};
    // Stays 0 when the row was given no user. A refusal that comes after the user was accepted
    // still expects the identifier, for example 70 when the profile has no group.
    uint32_t IdentUtilisateur = 0;
    // Whether the lookup is expected to be told to use the extended login; in the table this goes
    // with guests whose program is not a client.
    bool ParEtendu = false;
    bool EchecIdentification = false;
};

// A refusing handler gives its own result, so that a case shows it is kept.
constexpr R ResultatDuHandler = R::ConnexionInternetInterdite;

// Makes the handler for one case. The counter is held by reference, so it has to outlive the
// entries that carry the handler; the kind of handler is copied.
TAccordLogin Accord(Handler AHandler, int& AAppels)
{
    // An empty function stands for no handler installed, which is not the same as a refusal: a
    // guest client without one is granted, whereas restricted modification without one is refused.
    if (AHandler == Handler::Aucun)
        return {};
    return [AHandler, &AAppels](R& AResultat) {
        ++AAppels;
        if (AHandler == Handler::Accepte)
            return true;
        // The other refusal leaves the result as the caller passed it in. The case that uses it
        // expects ConnexionRefusee, so a refusal may not be answered with a success result still
        // in place.
        if (AHandler == Handler::Refuse)
            AResultat = ResultatDuHandler;
        return false;
    };
}

TEST(DecisionLogin, DecidesFromTheRequestTheRowAndTheAnswersItIsGiven)
{
    // To read a row, overlay it on the defaults. With "consultation group, automatic", the request
    // is automatic and the group is GA_Consult, so the row is saved as DemandeConsult, then as
    // AutoriseConsult, and the answer is AutoriseConsult with LoginOk. With the same group but
    // modification asked, the single save is NonAutorise and the result MotDePasseIncorrect.
    const Cas cas[] = {
        // Requested statuses.
        {.Nom = "modification, no group needed without a profile", .Profil = SansProfilServeur,
         .Enregistres = {S::AutoriseModif}, .IdentUtilisateur = 70},
        {.Nom = "automatic counts as modification", .Demande = S::DemandeAutomatique,
         .Enregistres = {S::AutoriseModif}, .IdentUtilisateur = 70},
        {.Nom = "an authorised status asked", .Demande = S::AutoriseConsult, .Statut = S::NonAutorise,
         .Resultat = R::UtilisateurDejaLogue},
        {.Nom = "a granted row shows the request first", .StatutLigne = S::AutoriseModif,
         .Enregistres = {S::DemandeModif, S::AutoriseModif}, .IdentUtilisateur = 70},
        {.Nom = "unknown login", .Utilisateur = std::nullopt, .Statut = S::NonAutorise,
         .Resultat = R::LoginInconnu},
        // The guest login.
        {.Nom = "guest asking modification, primary connection", .LoginInvite = true, .Statut = S::NonAutorise,
         .Resultat = R::MotDePasseIncorrect, .EchecIdentification = true},
        {.Nom = "guest asking modification, carried connection", .LoginInvite = true, .Primaire = false,
         .Statut = S::NonAutorise, .Resultat = R::MotDePasseIncorrect},
        {.Nom = "guest client, no handler", .Demande = S::DemandeInvite, .LoginInvite = true, .Utilisateur = Invite,
         .Enregistres = {S::AutoriseModif}, .IdentUtilisateur = 90},
        {.Nom = "guest client refused by its handler", .Demande = S::DemandeInvite, .LoginInvite = true,
         .Utilisateur = Invite, .Invite = Handler::Refuse, .Statut = S::NonAutorise, .Resultat = ResultatDuHandler,
         .IdentUtilisateur = 90},
        {.Nom = "guest relay, potential administrator, by its extended login", .Genre = G::GP_Relais,
         .Demande = S::DemandeInvite, .LoginInvite = true, .Utilisateur = Admin, .Invite = Handler::Accepte,
         .Enregistres = {S::AutoriseModif}, .ParEtendu = true},
        {.Nom = "guest http server, not a potential administrator", .Genre = G::GP_ServeurHttp,
         .Demande = S::DemandeInvite, .LoginInvite = true, .Utilisateur = Standard, .Statut = S::NonAutorise,
         .Resultat = R::GroupeInconnu, .ParEtendu = true},
        {.Nom = "guest web service goes to the http handler", .Genre = G::GP_ServiceWeb, .Demande = S::DemandeInvite,
         .LoginInvite = true, .Utilisateur = Admin, .Invite = Handler::Refuse, .Statut = S::NonAutorise,
         .Resultat = ResultatDuHandler, .ParEtendu = true},
        {.Nom = "guest of an unknown kind of program has no handler", .Genre = G::GP_Inconnu,
         .Demande = S::DemandeInvite, .LoginInvite = true, .Utilisateur = Admin, .Invite = Handler::Refuse,
         .Enregistres = {S::AutoriseModif}, .ParEtendu = true},
        {.Nom = "guest asking restricted modification without a profile, allowed",
         .Demande = S::DemandeModifRestreinte, .Profil = SansProfilServeur, .LoginInvite = true, .Utilisateur = Invite,
         .Restreint = Handler::Accepte, .Statut = S::AutoriseModifRestreinte,
         .Enregistres = {S::DemandeModifRestreinte, S::AutoriseModifRestreinte}, .IdentUtilisateur = 90},
        {.Nom = "guest asking restricted modification without a profile, nobody to allow it",
         .Demande = S::DemandeModifRestreinte, .Profil = SansProfilServeur, .LoginInvite = true, .Utilisateur = Invite,
         .Statut = S::NonAutorise, .Resultat = R::ConnexionRefusee,
         .Enregistres = {S::DemandeModifRestreinte, S::NonAutorise}, .IdentUtilisateur = 90},
        {.Nom = "another login asking restricted modification without a profile",
         .Demande = S::DemandeModifRestreinte, .Profil = SansProfilServeur, .Enregistres = {S::AutoriseModif},
         .IdentUtilisateur = 70},
        // Left neither granted nor refused: answered as a refusal, not with
        // the success result.
        {.Nom = "guest status asked by another login", .Demande = S::DemandeInvite, .Invite = Handler::Accepte,
         .Statut = S::NonAutorise, .Resultat = R::ConnexionRefusee, .IdentUtilisateur = 70},
        {.Nom = "guest refused by a handler that gives no result", .Demande = S::DemandeInvite, .LoginInvite = true,
         .Utilisateur = Invite, .Invite = Handler::RefuseSansResultat, .Statut = S::NonAutorise,
         .Resultat = R::ConnexionRefusee, .IdentUtilisateur = 90},
        {.Nom = "administration asked with a profile", .Demande = S::DemandeAdmin, .Statut = S::NonAutorise,
         .Resultat = R::ConnexionRefusee, .Enregistres = {S::DemandeAdmin}, .IdentUtilisateur = 70},
        {.Nom = "a byte that names no status, with a profile", .Demande = S(200), .Statut = S::NonAutorise,
         .Resultat = R::ConnexionRefusee, .Enregistres = {S(200)}, .IdentUtilisateur = 70},
        // Groups of the requested profile.
        {.Nom = "no group for the profile", .Groupe = std::nullopt, .Statut = S::NonAutorise,
         .Resultat = R::GroupeInconnu, .IdentUtilisateur = 70},
        {.Nom = "modification group asking consultation", .Demande = S::DemandeConsult,
         .Statut = S::AutoriseConsult, .Enregistres = {S::DemandeConsult, S::AutoriseConsult}, .IdentUtilisateur = 70},
        {.Nom = "consultation group, automatic", .Demande = S::DemandeAutomatique, .Groupe = A::GA_Consult,
         .Statut = S::AutoriseConsult, .Enregistres = {S::DemandeConsult, S::AutoriseConsult},
         .IdentUtilisateur = 70},
        {.Nom = "consultation group asking modification", .Groupe = A::GA_Consult, .Statut = S::NonAutorise,
         .Resultat = R::MotDePasseIncorrect, .Enregistres = {S::NonAutorise}, .IdentUtilisateur = 70},
        {.Nom = "consultation group, web service asking modification", .Genre = G::GP_ServiceWeb,
         .Groupe = A::GA_Consult, .Enregistres = {S::AutoriseModif}, .IdentUtilisateur = 70},
        {.Nom = "restricted group, guest-kind user allowed", .Utilisateur = Invite, .Groupe = A::GA_ModifRestreinte,
         .Restreint = Handler::Accepte, .Statut = S::AutoriseModifRestreinte,
         .Enregistres = {S::DemandeModifRestreinte, S::AutoriseModifRestreinte}, .IdentUtilisateur = 90},
        {.Nom = "restricted group, guest-kind user, nobody to allow it", .Utilisateur = Invite,
         .Groupe = A::GA_ModifRestreinte, .Statut = S::NonAutorise, .Resultat = R::ConnexionRefusee,
         .Enregistres = {S::DemandeModifRestreinte, S::NonAutorise}, .IdentUtilisateur = 90},
        {.Nom = "restricted group, refusal with the handler's result", .Utilisateur = Invite,
         .Groupe = A::GA_ModifRestreinte, .Restreint = Handler::Refuse, .Statut = S::NonAutorise,
         .Resultat = ResultatDuHandler, .Enregistres = {S::DemandeModifRestreinte, S::NonAutorise},
         .IdentUtilisateur = 90},
        {.Nom = "restricted group, standard user: the handler is not asked", .Groupe = A::GA_ModifRestreinte,
         .Restreint = Handler::Accepte, .Statut = S::NonAutorise, .Resultat = R::ConnexionRefusee,
         .Enregistres = {S::DemandeModifRestreinte, S::NonAutorise}, .IdentUtilisateur = 70},
        {.Nom = "restricted group asking consultation", .Demande = S::DemandeConsult, .Utilisateur = Invite,
         .Groupe = A::GA_ModifRestreinte, .Restreint = Handler::Accepte, .Statut = S::AutoriseModifRestreinte,
         .Enregistres = {S::DemandeModifRestreinte, S::AutoriseModifRestreinte}, .IdentUtilisateur = 90},
        // Without the users base.
        {.Nom = "stand-in knows the user", .AvecBase = false, .Groupe = std::nullopt, .IdentUtilisateur = 70},
        {.Nom = "stand-in does not know the user", .AvecBase = false, .Utilisateur = std::nullopt,
         .Statut = S::NonAutorise, .Resultat = R::LoginInconnu},
    };
    // The counters and the entries are rebuilt on each turn, so no case sees calls or row changes
    // left by the one before.
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.Nom);
        int appelsInvite = 0;
        int appelsRestreint = 0;
        int recherches = 0;
        bool parEtendu = false;
        TypeEntreesLogin e;
        e.Demande.IdentProfilServeur = k.Profil;
        e.Demande.Statut = k.Demande;
        e.Ligne.GenreClient = k.Genre;
        e.Ligne.Statut = k.StatutLigne;
        e.Ligne.IdentConnexion = 12;
        // Equal identifiers, 12 and 12, make the connection primary; a parent of 3 makes it one
        // carried by another connection. The table shows the difference on a guest asking
        // modification, where the identification failure is flagged in the primary case alone.
        e.Ligne.IdentConnexionParent = k.Primaire ? 12 : 3;
        e.LoginInvite = k.LoginInvite;
        e.DroitsParGroupes = k.AvecBase;
        // Notes how it was called, then gives the case's answer whatever the row holds. Capturing
        // by reference is enough because the decision is taken within the same turn of the loop.
        e.TrouverUtilisateur = [&](const TypeClientIP&, S, bool AParEtendu) {
            ++recherches;
            parEtendu = AParEtendu;
            return k.Utilisateur;
        };
        if (k.AvecBase)
            e.AutorisationsGroupe = [&](const TypeUtilisateurLogin& AUtilisateur, uint32_t AProfil) {
                // Reading the optional directly takes for granted that groups are asked about a
                // user the lookup did return. A case with no user must therefore be settled
                // earlier, as the unknown login is with LoginInconnu.
                EXPECT_EQ(AUtilisateur.Numero, k.Utilisateur->Numero);
                EXPECT_EQ(AProfil, k.Profil);
                return k.Groupe;
            };
        // The four guest slots share one handler and one counter, so the count is right whichever
        // slot the kind of program selects. For GP_Inconnu a refusing handler is installed and a
        // grant is expected, which proves that none of the four was asked.
        e.InviteServeur = e.InviteHttp = e.InviteRelais = e.InviteClient = Accord(k.Invite, appelsInvite);
        e.ModifRestreinte = Accord(k.Restreint, appelsRestreint);

        const TypeDecisionLogin d = DeciderLogin(e);

        // The answered status and the last saved one are compared separately because they can
        // differ: administration asked with a profile answers NonAutorise while its one saved row
        // still reads DemandeAdmin.
        EXPECT_EQ(d.Statut, k.Statut);
        EXPECT_EQ(d.Resultat, k.Resultat);
        // The saved rows are reduced to their statuses so that both their number and their order
        // are compared. Status 200 is expected here unchanged, although the answer to it is a
        // refusal.
        std::vector<S> enregistres;
        for (const TypeClientIP& l : d.Enregistrements)
            enregistres.push_back(l.Statut);
        EXPECT_EQ(enregistres, k.Enregistres);
        EXPECT_EQ(d.Ligne.IdentUtilisateur, k.IdentUtilisateur);
        EXPECT_EQ(d.EchecIdentificationInvite, k.EchecIdentification);
        // Without a lookup the flag only holds its initial value and says nothing about the
        // decision.
        if (recherches > 0) {
            EXPECT_EQ(parEtendu, k.ParEtendu);
        }
        EXPECT_LE(recherches, 1);
        // No case may ask a handler twice, or ask both kinds. A handler that is installed but must
        // not be asked is caught by the expected status, as with the standard user of a restricted
        // group.
        EXPECT_LE(appelsInvite + appelsRestreint, 1);
    }
}

// The lookups fail the test themselves when called, so a right result reached after a needless
// search does not pass.
TEST(DecisionLogin, NothingIsLookedUpForARequestRefusedBeforeTheUser)
{
    // A client may ask for a status but not claim one already authorised; each of the three is
    // refused as UtilisateurDejaLogue.
    for (const S demande : {S::AutoriseModif, S::AutoriseModifRestreinte, S::AutoriseConsult}) {
        TypeEntreesLogin e;
        e.Demande.Statut = demande;
        e.DroitsParGroupes = true;
        e.TrouverUtilisateur = [](const TypeClientIP&, S, bool) -> std::optional<TypeUtilisateurLogin> {
            ADD_FAILURE() << "looked up";
            return Standard;
        };
        EXPECT_EQ(DeciderLogin(e).Resultat, R::UtilisateurDejaLogue);
    }
    // Fresh entries for the other early refusal: the guest login asking plain modification, turned
    // down before its user is searched for.
    TypeEntreesLogin e;
    e.Demande.Statut = S::DemandeModif;
    e.LoginInvite = true;
    e.DroitsParGroupes = true;
    e.TrouverUtilisateur = [](const TypeClientIP&, S, bool) -> std::optional<TypeUtilisateurLogin> {
        ADD_FAILURE() << "looked up";
        return Standard;
    };
    EXPECT_EQ(DeciderLogin(e).Resultat, R::MotDePasseIncorrect);
}

// The row starts with a requested base of its own, and the grant through profile 1 must remove it
// both from the returned row and from the copy to save.
TEST(DecisionLogin, AGrantedProfileClearsTheRequestedBaseInTheSavedRow)
{
    TypeEntreesLogin e;
    e.Demande.Statut = S::DemandeModif;
    e.Demande.IdentProfilServeur = 1;
    e.Ligne.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_BasePubliee;
    e.Ligne.StrBaseDemandee = QStringLiteral("B");
    e.DroitsParGroupes = true;
    e.TrouverUtilisateur = [](const TypeClientIP&, S, bool) { return std::optional(Standard); };
    e.AutorisationsGroupe = [](const TypeUtilisateurLogin&, uint32_t) { return std::optional(A::GA_Modif); };
    const TypeDecisionLogin d = DeciderLogin(e);
    // Stops the test here if the number of saves is wrong, since the loop below reads the first
    // element.
    ASSERT_EQ(d.Enregistrements.size(), 1u);
    // The saved row is a separate copy, so clearing the base or setting the user after that copy
    // was taken would pass on the first row and fail on the second.
    for (const TypeClientIP* l : {&d.Ligne, &d.Enregistrements[0]}) {
        EXPECT_EQ(l->GenreBaseDemandee, TypeGenreBaseDemandee::GBD_Nul);
        EXPECT_TRUE(l->StrBaseDemandee.isEmpty());
        EXPECT_EQ(l->IdentUtilisateur, 70u);
        EXPECT_EQ(l->GenreUtilisateur, uint8_t(TypeGenreUtilisateur::GU_Standard));
    }
}

// The user lookup is left empty here, so the decision has to test for it before calling; it
// answers as for a login that was searched and not found, with or without rights by groups.
TEST(DecisionLogin, WithoutALookupEveryLoginIsUnknown)
{
    for (const bool base : {false, true}) {
        TypeEntreesLogin e;
        e.Demande.Statut = S::DemandeModif;
        e.DroitsParGroupes = base;
        const TypeDecisionLogin d = DeciderLogin(e);
        EXPECT_EQ(d.Statut, S::NonAutorise);
        EXPECT_EQ(d.Resultat, R::LoginInconnu);
    }
}

} // namespace
} // namespace sorv::essai

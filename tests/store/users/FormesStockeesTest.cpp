/*
 * Checks the stored record forms of users, groups, assignments and profiles byte for byte. Bytes
 * are built by hand, read by Lire into a stored form and turned into a table article by
 * VersArticle; for the way back, DepuisArticle fills a stored form and Ecrire serialises it.
 * References are stored as idents and resolved to article numbers in the base held by ctx, which
 * also gathers conversion errors, so the referenced articles must be created before the
 * conversion. The last tests cover the volatile state of the profiles, a separate block matched to
 * them by ident.
 */
#include "store/users/FormesStockees.h"

#include "core/object/BinaryFormatter.h"
#include "core/object/Flux.h"
#include "core/invoke/InfoServiceInvocable.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

// Through the record serialiser that the table items use.
template <class T>
QByteArray Ecrire(T& AValeur)
{
    // Built without a stream, the formatter supplies its own; the cast on the last line depends on
    // that one being a TMemoryStream.
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    IPtr<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<T>());
    TConteneurParametre* c = s->CreerConteneur(QStringLiteral("article"));
    // The source comes first and the destination second: here the value goes into the container,
    // in Lire the container goes into the result.
    s->CopierMemoire(&AValeur, c->FAdresseValeur, true);
    s->ConteneurVersFormateur(c, f.get(), false);
    s->DetruireConteneur(c, true);
    return static_cast<TMemoryStream*>(f->GetFlux())->Data();
}

template <class T>
T Lire(const QByteArray& AOctets)
{
    // Declared before the formatter, which holds its address, so that it is destroyed after it.
    TMemoryStream flux(AOctets);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
    IPtr<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<T>());
    TConteneurParametre* c = s->CreerConteneur(QStringLiteral("article"));
    T r;
    // The container is released by hand, so a reading error must free it before going on to the
    // caller. The test on a cut block and others like it expect such errors to come through.
    try {
        s->FormateurVersConteneur(c, f.get(), false);
        s->CopierMemoire(c->FAdresseValeur, &r, true);
    } catch (...) {
        s->DetruireConteneur(c, true);
        throw;
    }
    s->DetruireConteneur(c, true);
    // Seek by 0 from the current position tells how far the reader got. Without this check a
    // stored form lacking its last field would read without complaint. The check is not fatal, so
    // the value is still returned.
    EXPECT_EQ(flux.Seek(0, TSeekOrigin::soCurrent), AOctets.size()) << "whole record read";
    return r;
}

// A boolean takes one byte in a record, 1 for true and 0 for false.
QByteArray Booleen(bool b) { return QByteArray(1, b ? '\1' : '\0'); }

// "Admin" and "Secret" in the old fixed forms (seed A5 5A 00 FF).
const char* LoginAdminV1 = "A55A00FF"
                           "A1915F0A67D095D4B0AF7D4228D7511B9D573D079E79A075"
                           "7946470B3B06AD7996550CDE08EB7D59FFBFDF9FC29C7A4D"
                           "B883DA92864109EE2DF800AAFCE1DDAB";
// Four seed bytes and 24 more make 56 hex digits. The login above has 136 digits, a length the
// refusal test relies on when it cuts two of them.
const char* MotDePasseSecretV1 = "A55A00FF"
                                 "B3915E0A69D08ED4BBAF094228D7511B9D573D079E79A075";

// Gives each test a new base and a context tied to it. NomTable has to name the table being
// converted, because it ends up in the text of the gathered error; the assignment test changes it
// for that reason.
struct Formes : ::testing::Test {
    std::unique_ptr<TBaseXiUtilisateurs> b{New<TBaseXiUtilisateurs>(0)};
    TContexteConversionUtilisateurs ctx;
    void SetUp() override
    {
        ctx.Base = b.get();
        ctx.NomTable = QStringLiteral("TXiUtilisateur");
    }
    // Returns the number of the new article, not its ident: a stored ident of 9 must come out of
    // VersArticle as this number.
    Cardinal Tavorin(Cardinal AIdent)
    {
        TypeTavorin t;
        b->Tavorin()->InitialiserEnregistrement(t);
        return b->Tavorin()->CreerAvecIdent(t, AIdent);
    }
};

// The current form must survive two round trips: bytes to stored form and back, then bytes to
// article and back. The first isolates the serialiser, so if only the second fails the fault lies
// in VersArticle or DepuisArticle.
TEST_F(Formes, CurrentUserFormAgainstItsBytes)
{
    const QByteArray octets = Entier(7)                                  // Ident
                              + Hex("04")                                // GenreUtilisateur GU_Standard, one byte
                              + Chaine("M.") + Chaine("Dupont") + Chaine("Jean")
                              + Entier(2) + Hex("AABB") + Entier(1)      // login: bytes, mode 1
                              + Entier(0) + Entier(0)                    // password: none, mode 0
                              + Booleen(true) + Booleen(false)           // MDPModifiable, AdminPotentiel
                              + Chaine("j@x") + Chaine("01") + Chaine("06") + Chaine("ldap") + Chaine("cas")
                              + Entier(9);                               // IdentTavorin
    TypeNetUtilisateur s = Lire<TypeNetUtilisateur>(octets);
    EXPECT_EQ(s.Ident, 7u);
    EXPECT_EQ(s.GenreUtilisateur, TypeGenreUtilisateur::GU_Standard);
    EXPECT_EQ(s.LoginUtilisateur.FValeurChiffree, Hex("AABB"));
    EXPECT_EQ(s.LoginUtilisateur.FModeComparaison, 1u);
    EXPECT_EQ(s.IdentifiantCAS, QStringLiteral("cas"));
    EXPECT_EQ(Ecrire(s), octets);

    // Created before the conversion so that the last stored value, ident 9, has an article to
    // resolve to.
    const Cardinal t = Tavorin(9);
    TypeUtilisateur u;
    VersArticle(s, u, ctx);
    EXPECT_EQ(u.NumeroTavorin, t);
    // No byte of the record holds Synchronise; it is true once the user has been converted.
    EXPECT_TRUE(u.Synchronise);
    EXPECT_FALSE(ctx.Erreur);

    TypeNetUtilisateur retour;
    // The way back has to turn the article number into ident 9 again, or the last four bytes would
    // differ.
    DepuisArticle(u, retour, ctx);
    EXPECT_EQ(Ecrire(retour), octets);
}

// The three older forms differ from the current one in that the kind is a four-byte integer and
// both credentials are hex strings. Each must still give a usable article.
TEST_F(Formes, OldUserFormsCarryHexCredentials)
{
    const Cardinal t = Tavorin(5);
    // This is the whole of the oldest form. The next one only adds the ident of a reference at the
    // end, so debut + Entier(5) serves for it below.
    const QByteArray debut = Entier(3) + Entier(4) + Chaine("Durand") + Chaine(LoginAdminV1) +
                             Chaine(MotDePasseSecretV1) + Booleen(true) + Booleen(true) + Chaine("d@x") +
                             Chaine("uid=d");
    TypeUtilisateur u;
    VersArticle(Lire<TypeNetUtilisateurAvant_3_0_1>(debut), u, ctx);
    EXPECT_EQ(u.Nom, QStringLiteral("Durand"));
    EXPECT_EQ(u.LoginUtilisateur.FModeComparaison, ModeComparaisonSansCasse);
    // The old login was "Admin" and its mode ignores case, so "ADMIN" must match.
    EXPECT_TRUE(u.LoginUtilisateur.MemeValeurQue(QStringLiteral("ADMIN")));
    EXPECT_TRUE(u.MotDePasse.MemeValeurQue(QStringLiteral("Secret")));
    // The oldest form has no place for title, first name or telephone; these must come out empty.
    EXPECT_TRUE(u.Civilite.isEmpty());
    EXPECT_TRUE(u.Prenom.isEmpty());
    EXPECT_TRUE(u.NumTelephoneFixe.isEmpty());
    EXPECT_EQ(u.IdentifiantLDAP, QStringLiteral("uid=d"));
    // Article 5 exists, but this form carries no reference to it, so the number stays 0.
    EXPECT_EQ(u.NumeroTavorin, 0u);

    TypeUtilisateur u2;
    VersArticle(Lire<TypeNetUtilisateurAvant_3_0_2>(debut + Entier(5)), u2, ctx);
    EXPECT_EQ(u2.NumeroTavorin, t);

    // The third form adds title, first name, two telephones and the CAS identifier, and keeps the
    // hex credentials.
    const QByteArray f303 = Entier(3) + Entier(1) + Chaine("Mme") + Chaine("Durand") + Chaine("Anne") +
                            Chaine(LoginAdminV1) + Chaine(MotDePasseSecretV1) + Booleen(false) + Booleen(true) +
                            Chaine("") + Chaine("01") + Chaine("06") + Chaine("") + Chaine("cas") + Entier(5);
    TypeUtilisateur u3;
    VersArticle(Lire<TypeNetUtilisateurAvant_3_0_3>(f303), u3, ctx);
    // The stored integer 1 is the guest kind.
    EXPECT_EQ(u3.GenreUtilisateur, TypeGenreUtilisateur::GU_Invite);
    EXPECT_EQ(u3.Prenom, QStringLiteral("Anne"));
    EXPECT_EQ(u3.NumTelephonePortable, QStringLiteral("06"));
    EXPECT_EQ(u3.NumeroTavorin, t);
    EXPECT_TRUE(u3.LoginUtilisateur.MemeValeurQue(QStringLiteral("admin")));
}

TEST_F(Formes, BadOldCredentialsAndKindsAreRefusedOrBounded)
{
    TypeNetUtilisateurAvant_3_0_1 s;
    // The digits stand for the same bytes, but lower-case hex is refused.
    s.LoginUtilisateurHexa = QString::fromLatin1(LoginAdminV1).toLower();
    s.MotDePasseHexa = QString::fromLatin1(MotDePasseSecretV1);
    TypeUtilisateur u;
    EXPECT_THROW(VersArticle(s, u, ctx), EConvertError);
    // 134 of the 136 digits: still an even number, so it is the missing byte that is refused and
    // not half a byte.
    s.LoginUtilisateurHexa = QString::fromLatin1(LoginAdminV1).left(134);
    EXPECT_THROW(VersArticle(s, u, ctx), EConvertError);

    // A good login is put back first, otherwise the conversion would raise before it reached the
    // kind.
    s.LoginUtilisateurHexa = QString::fromLatin1(LoginAdminV1);
    // 200 is no known kind. It does not raise; it falls back to the standard user.
    s.GenreUtilisateur = 200;
    VersArticle(s, u, ctx);
    EXPECT_EQ(u.GenreUtilisateur, TypeGenreUtilisateur::GU_Standard);
}

TEST_F(Formes, GroupFormsAndTheProductsOwnRights)
{
    // Byte strings are preceded by their length: 2 then 01 02 for Droits, 1 then FF for
    // DroitsSorv. The level 1 is GA_Modif, and the 0 after the delay of 600 is an empty reference.
    const QByteArray courant = Entier(2) + Chaine("Profs") + Entier(1) + Entier(2) + Hex("0102") + Booleen(true) +
                               Entier(600) + Entier(0) + Entier(1) + Hex("FF");
    TypeNetGroupeUtilisateurs s = Lire<TypeNetGroupeUtilisateurs>(courant);
    TypeGroupeUtilisateurs g;
    VersArticle(s, g, ctx);
    EXPECT_EQ(g.Autorisations, TypeGenreAutorisation::GA_Modif);
    EXPECT_EQ(g.Droits, (TypeOctets{1, 2}));
    EXPECT_EQ(g.DroitsSorv, (TypeOctets{0xFF}));
    EXPECT_EQ(g.DelaiDeconnexion, 600u);
    TypeNetGroupeUtilisateurs retour;
    DepuisArticle(g, retour, ctx);
    EXPECT_EQ(Ecrire(retour), courant);

    // The old form has a single list of rights and an unknown level, 9.
    const QByteArray ancien = Entier(2) + Chaine("Profs") + Entier(9) + Entier(2) + Hex("0102") + Booleen(false) +
                              Entier(900);
    // The product that wrote the base decides where the single list goes. With "Sorv" the bytes 1,
    // 2 land in DroitsSorv and Droits stays empty; with "Autre" it is the reverse.
    for (const char* produit : {"Sorv", "Autre"}) {
        ctx.NomApplicationLue = QString::fromLatin1(produit);
        TypeGroupeUtilisateurs a;
        VersArticle(Lire<TypeNetGroupeUtilisateursAvant_3_0_1>(ancien), a, ctx);
        const bool sorv = ctx.NomApplicationLue == CodeProduitSorv;
        const TypeOctets droits{1, 2};
        EXPECT_EQ(a.DroitsSorv, sorv ? droits : TypeOctets()) << produit;
        EXPECT_EQ(a.Droits, sorv ? TypeOctets() : droits) << produit;
        // An unknown level gets the least rights.
        EXPECT_EQ(a.Autorisations, TypeGenreAutorisation::GA_Consult);
    }
    TypeGroupeUtilisateurs a2;
    const Cardinal t = Tavorin(4);
    // As with users, the second old form is the first with the ident of a reference added.
    VersArticle(Lire<TypeNetGroupeUtilisateursAvant_3_0_2>(ancien + Entier(4)), a2, ctx);
    EXPECT_EQ(a2.NumeroTavorin, t);
}

TEST_F(Formes, AnAssignmentWithoutItsUserGathersAnErrorAndIsNotCreated)
{
    // Profile 30 and group 20 exist, so the user is the one reference that cannot be resolved.
    TypeProfilServeur p;
    b->Profils()->InitialiserEnregistrement(p);
    const Cardinal np = b->Profils()->CreerAvecIdent(p, 30);
    TypeGroupeUtilisateurs g;
    b->Groupes()->InitialiserEnregistrement(g);
    const Cardinal ng = b->Groupes()->CreerAvecIdent(g, 20);

    // Ident, profile, user, group: note the user before the group.
    const QByteArray octets = Entier(40) + Entier(30) + Entier(0) + Entier(20);
    ctx.NomTable = QStringLiteral("TXiAffectationUtilisateur");
    TypeAffectationUtilisateur a;
    b->Affectations()->InitialiserEnregistrement(a);
    VersArticle(Lire<TypeNetAffectationUtilisateur>(octets), a, ctx);
    // The failed lookup does not stop the others: profile and group are resolved around it.
    EXPECT_EQ(a.NumeroProfilServeur, np);
    EXPECT_EQ(a.NumeroGroupeUtilisateurs, ng);
    EXPECT_EQ(a.NumeroUtilisateur, 0u);
    // Fatal, because the next lines go through the pointer.
    ASSERT_TRUE(ctx.Erreur);
    EXPECT_EQ(ctx.Erreur->GetMessage(), QStringLiteral("Erreur conversion déserialisation TXiAffectationUtilisateur"));
    // The outer message names the table being converted; below it, one result names the table
    // searched and the ident not found.
    ASSERT_EQ(ctx.Erreur->GetNombreResultats(), 1);
    EXPECT_EQ(ctx.Erreur->GetResultats()[0]->GetMessage(), QStringLiteral("Article inexistant TXiUtilisateur - IDENT = 0"));
}

TEST_F(Formes, StoredProfileLeavesFamilyAndPortOut)
{
    TypeProfilServeur p;
    b->Profils()->InitialiserEnregistrement(p);
    p.Ident = 3;
    p.Nom = "P";
    // On a little-endian machine 0x0100007F lies in memory as 7F 00 00 01, the four bytes expected
    // in the record. Family 2 and port 0x5000 have no place there.
    p.AdresseHote = {2, 0x5000, 0x0100007F, {}};
    // Volatile state: the two flags expected at the end of the record stay false although this one
    // is true.
    p.Charge = true;
    TypeNetProfilServeur s;
    DepuisArticle(p, s, ctx);
    const QByteArray attendu = Entier(3) + Chaine("P") + Chaine("") + Chaine("") + Chaine("") + Hex("7F000001") +
                               Booleen(false) + Booleen(false);
    EXPECT_EQ(Ecrire(s), attendu);
    TypeProfilServeur relu;
    VersArticle(Lire<TypeNetProfilServeur>(attendu), relu, ctx);
    EXPECT_EQ(relu.AdresseHote.Adresse, 0x0100007Fu);
    EXPECT_EQ(relu.AdresseHote.Famille, 0);
    EXPECT_EQ(relu.AdresseHote.Port, 0);
    EXPECT_FALSE(relu.Charge);
}

// Creates profiles with idents 10, 20, 30 and so on, and keeps their numbers in n, where n[0]
// belongs to ident 10. Only the second is loaded, and each has its own name, port and time, so a
// mix-up between entries shows.
struct EtatProfils : Formes {
    std::vector<Cardinal> n;
    void Profils(int ANombre)
    {
        for (int i = 1; i <= ANombre; ++i) {
            TypeProfilServeur p;
            b->Profils()->InitialiserEnregistrement(p);
            p.Nom = QString::number(i);
            p.PortTcpEcoute = QString::number(i);
            p.Charge = i == 2;
            p.HeureActivation = 1.5 * i;
            n.push_back(b->Profils()->CreerAvecIdent(p, Cardinal(10 * i)));
        }
    }
    // The eight bytes of the double as they lie in memory.
    QByteArray Double(double d) { return Octets(&d, 8); }
};

// After the marker and the count, each entry takes 4 + 1 + 1 + 8 = 14 bytes: ident, loaded, in
// service, activation time.
TEST_F(EtatProfils, WrittenAfterTheMarkerAndTheCount)
{
    Profils(3);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    EcrireEtatProfils(*b->Profils(), f.get());
    QByteArray attendu = Hex("04030201") + Entier(3);
    for (int i = 1; i <= 3; ++i)
        attendu += Entier(10 * i) + Booleen(i == 2) + Booleen(false) + Double(1.5 * i);
    EXPECT_EQ(static_cast<TMemoryStream*>(f->GetFlux())->Data(), attendu);
}

TEST_F(EtatProfils, ReadIntoTheProfilesWithTheSameIdents)
{
    // The count in the block must equal the number of profiles here, even when one of its idents
    // is unknown.
    Profils(2);
    // The second entry names no profile here: read and ignored.
    const QByteArray bloc = Hex("04030201") + Entier(2) + Entier(10) + Booleen(true) + Booleen(true) + Double(7) +
                            Entier(99) + Booleen(true) + Booleen(true) + Double(8);
    TMemoryStream flux(bloc);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
    LireEtatProfils(*b->Profils(), f.get());
    TypeProfilServeur p;
    b->Profils()->Lire(n[0], p);
    EXPECT_TRUE(p.Charge);
    EXPECT_TRUE(p.EnService);
    EXPECT_EQ(p.HeureActivation, 7.0);
    // The second profile was loaded from the start and is named by no entry, so its state must be
    // unchanged.
    b->Profils()->Lire(n[1], p);
    EXPECT_TRUE(p.Charge);
    EXPECT_FALSE(p.EnService);
}

TEST_F(EtatProfils, AShiftedOrCutBlockChangesNothing)
{
    Profils(2);
    // This entry would put profile 10 in service. In the cut block it is complete and only the
    // second one is missing, so the final check fails if entries are applied before the whole
    // block has been read.
    const QByteArray entree = Entier(10) + Booleen(false) + Booleen(true) + Double(9);
    struct Cas {
        QByteArray bloc;
        const char* message;
    } cas[] = {
        {Hex("01020304") + Entier(2), "décalage"},
        {Hex("04030201") + Entier(3) + entree + entree + entree, "décalage entre nombre d'articles"},
        {Hex("04030201") + Entier(2) + entree, nullptr}, // cut: the reader raises
    };
    for (const Cas& c : cas) {
        TMemoryStream flux(c.bloc);
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        try {
            LireEtatProfils(*b->Profils(), f.get());
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // Without a message, it is enough that reading raised.
            if (c.message) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
            }
        }
        TypeProfilServeur p;
        b->Profils()->Lire(n[0], p);
        EXPECT_FALSE(p.EnService);
    }
}

} // namespace
} // namespace sorv

/*
 * Writes a base of profiles, users, groups and assignments to memory and reads it back through
 * bases with other product names, then feeds the same reading path with old-format bytes. The
 * first two bytes decide which format is read. BaseProfils ties the pieces together: its Ecrire
 * drives the formatter by hand, and its Lire puts an in-memory file under the base before it
 * reads.
 */
#include "store/users/FichierProfils.h"

#include "tests/store/netbase/NetBaseTestCommun.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

class TPersonnalisationProfils : public TPersonnalisationTest {
    SORV_CLASSE(TPersonnalisationProfils, TPersonnalisationTest)
    IPtr<IFichierNetBase> CreerFichierNetBase(TNetBase* ABase) override
    {
        // Keeps a raw pointer so that the tests can reach the file later; the returned smart
        // pointer carries the reference.
        FFichierBase = New<TNetFichierParametresUtilisateurs>(ABase, nullptr);
        return IPtr<IFichierNetBase>(FFichierBase);
    }
    IPtr<IListeNetFormatterClass> GetListeNetFormatterClass() override
    {
        return IPtr<IListeNetFormatterClass>(New<TListeNetFormatterClassBaseUtilisateurs>());
    }
    TNetFichierParametresUtilisateurs* FFichierBase = nullptr;
};

} // namespace
SORV_DEFINIR_CLASSE(TPersonnalisationProfils, TPersonnalisationTest, nullptr, nullptr)
namespace {

// Flattens a result into its own text and those of the results it contains, because the message a
// test looks for may be nested. A null result gives an empty list.
QStringList Messages(const IPtr<IResultat>& r)
{
    QStringList m;
    if (r) {
        m << r->GetMessage();
        for (const IPtr<IResultat>& x : r->GetTousLesResultats())
            m << x->GetMessage();
    }
    return m;
}

// The base works on xi and perso, so the destructor frees it in its body, before the members are
// destroyed.
struct BaseProfils {
    std::unique_ptr<TBaseXiUtilisateurs> xi{New<TBaseXiUtilisateurs>(0)};
    TPersonnalisationProfils* perso = New<TPersonnalisationProfils>();
    IPtr<IPersonnalisationNetBase> gardePerso{perso};
    TNetBaseUtilisateurs* base = nullptr;

    BaseProfils(const char* AProduit, const QStringList& AAcceptes)
    {
        EnregistrerTypesNetBase();
        base = New<TNetBaseUtilisateurs>(0, xi.get(), 0u, perso, nullptr);
        // The product name and the accepted names are set before Construire; the version passed to
        // SetVersions is then read from the base itself.
        base->DefinirVersion(QString::fromLatin1(AProduit), 0, AAcceptes);
        base->Construire();
        base->SetVersions(base->GetVersionApplication(), true);
    }
    ~BaseProfils() { base->Free(); }

    QByteArray Ecrire()
    {
        TMemoryStream flux;
        // The formatters are stacked on the stream and destroyed in reverse order, so each one
        // goes before what it writes to.
        Possede<TBinaryFormatter> binaire(New<TBinaryFormatter>(&flux));
        Possede<TNetFormatterBaseUtilisateurs> f(
            New<TNetFormatterBaseUtilisateurs>(static_cast<IBinaryFormatter*>(binaire.get())));
        // The context is set before the first write, then the header and parameters go ahead of
        // the data items, in the order the file lists them.
        f->SetContexte(base->ContexteSerialisation());
        IPtr<IResultat> r;
        f->EcrireEnteteEtParametres(r);
        for (TCustomNetDonnee* d : perso->FFichierBase->Donnees())
            f->EcrireNetDonnee(d, r);
        return flux.Data();
    }
    void Lire(const QByteArray& AOctets, IPtr<IResultat>& AResultat)
    {
        // The current file is closed before another takes its place. The new one reads from
        // memory, so no test touches the disk.
        perso->FFichierBase->Fermer();
        perso->FFichierBase->SetFichierReseau(new TFichierReseau(new TMemoryStream(AOctets), true, nullptr));
        base->Lire(nullptr, nullptr, AResultat);
    }
};

TEST(FichierProfils, WrittenWithSignature341AndReadBackByAnAcceptingBase)
{
    BaseProfils source("Pelvaro", {});
    TypeProfilServeur p;
    source.xi->Profils()->InitialiserEnregistrement(p);
    p.Nom = "P";
    p.PortTcpEcoute = "49300";
    // Returns the table number, which the assignment below needs; the ident 3 is what survives in
    // the file and finds the profile again.
    const Cardinal np = source.xi->Profils()->CreerAvecIdent(p, 3);
    TypeGroupeUtilisateurs g;
    source.xi->Groupes()->InitialiserEnregistrement(g);
    g.Nom = "Admins";
    g.Autorisations = TypeGenreAutorisation::GA_Admin;
    const Cardinal ng = source.xi->Groupes()->CreerAvecIdent(g, 5);
    TypeUtilisateur u;
    source.xi->Utilisateurs()->InitialiserEnregistrement(u);
    u.Nom = "Dupont";
    u.LoginUtilisateur.SetEnClair(QStringLiteral("dupont"));
    u.MotDePasse.SetEnClair(QStringLiteral("secret"));
    const Cardinal nu = source.xi->Utilisateurs()->CreerAvecIdent(u, 8);
    TypeAffectationUtilisateur a;
    source.xi->Affectations()->InitialiserEnregistrement(a);
    a.NumeroProfilServeur = np;
    a.NumeroGroupeUtilisateurs = ng;
    a.NumeroUtilisateur = nu;
    ASSERT_NE(source.xi->Affectations()->CreerAvecIdent(a, 4), 0u);

    const QByteArray octets = source.Ecrire();
    ASSERT_GE(octets.size(), 2);
    // Read as a little-endian 16-bit number, 55 01 is 0x0155, or 341.
    EXPECT_EQ(octets.left(2), QByteArray::fromHex("5501"));

    // The file carries the product "Pelvaro". The first base lists it as accepted, the second has
    // the same name in other letter case, and the third has neither and must refuse it.
    struct Cas {
        const char* produit;
        QStringList acceptes;
        bool lu;
    } cas[] = {
        {"Sorv", {QStringLiteral("Pelvaro")}, true},
        {"PELVARO", {}, true},
        {"Sorv", {}, false},
    };
    for (const Cas& c : cas) {
        BaseProfils cible(c.produit, c.acceptes);
        IPtr<IResultat> r;
        if (!c.lu) {
            try {
                cible.Lire(octets, r);
                ADD_FAILURE() << "read";
            } catch (EResultat& e) {
                EXPECT_TRUE(Messages(e.GetResultat()).contains(SMauvaisNomProduit)) << Messages(e.GetResultat()).join('|').toStdString();
            }
            // The refusal comes before any user has been loaded.
            EXPECT_EQ(cible.xi->Utilisateurs()->GetNombreArticles(), 0);
            continue;
        }
        try {
            cible.Lire(octets, r);
        } catch (EResultat& e) {
            ADD_FAILURE() << c.produit << ": " << Messages(e.GetResultat()).join('|').toStdString();
            continue;
        }
        EXPECT_EQ(r, nullptr) << c.produit;
        // Looked up by ident, since the number in this table need not be the one the source used.
        const Cardinal lu = cible.xi->Utilisateurs()->NumeroParIdent(8);
        ASSERT_NE(lu, 0u) << c.produit;
        TypeUtilisateur relu;
        cible.xi->Utilisateurs()->Lire(lu, relu);
        EXPECT_TRUE(relu.LoginUtilisateur.MemeValeurQue(QStringLiteral("DUPONT")));
        EXPECT_TRUE(relu.MotDePasse.MemeValeurQue(QStringLiteral("secret")));
        // Shows that the links between user, group and profile were rebuilt, not just the separate
        // records.
        EXPECT_TRUE(cible.xi->Affectations()->EstAdministrateur(lu, cible.xi->Profils()->NumeroParIdent(3)));
    }
}

// Four blocks: one profile (ident 3), no user, no group, no assignment.
QByteArray FichierAncien(uint32_t AVersionProfils)
{
    // Zero bytes leave the other fields empty; only the ident and the name are filled in.
    QByteArray profil(808, '\0');
    profil.replace(0, 4, Entier(3));
    profil.replace(4, 4, Hex("01005000")); // "P"
    // The profile and assignment blocks end with 555, the user and group blocks with 666. An empty
    // block still needs its three header numbers and its marker.
    return Entier(int32_t(AVersionProfils)) + Entier(1) + Entier(3) + profil + Entier(555) + //
           Entier(10) + Entier(0) + Entier(0) + Entier(666) +                                //
           Entier(10) + Entier(0) + Entier(0) + Entier(666) +                                //
           Entier(1) + Entier(0) + Entier(0) + Entier(555);
}

TEST(FichierProfils, AnyOtherFirstBytesAreReadAsTheOldFormat)
{
    BaseProfils cible("Sorv", {});
    IPtr<IResultat> r;
    // The first two bytes are 05 00, not 55 01, so the old reader takes over.
    cible.Lire(FichierAncien(5), r);
    EXPECT_EQ(r, nullptr);
    TypeProfilServeur p;
    ASSERT_TRUE(cible.xi->Profils()->Lire(cible.xi->Profils()->NumeroParIdent(3), p));
    EXPECT_EQ(p.Nom, QStringLiteral("P"));

    BaseProfils autre("Sorv", {});
    try {
        // Version 6 is unknown to the old reader. Through the base its exception arrives as an
        // EResultat, with the original text among the messages.
        autre.Lire(FichierAncien(6), r);
        ADD_FAILURE() << "read";
    } catch (EResultat& e) {
        EXPECT_TRUE(Messages(e.GetResultat()).contains(QStringLiteral("Version ProfilServeur inconnue")))
            << Messages(e.GetResultat()).join('|').toStdString();
    }
}

} // namespace
} // namespace sorv

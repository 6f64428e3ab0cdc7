/*
 * Checks how the network layer of the user base adapts to a base version: which product names it
 * accepts, and which net tables it holds, in which order and form. Each test builds a NetBase,
 * which registers the net types, builds the net base over an empty user base and then sets the
 * version.
 */
#include "store/users/NetBaseUtilisateurs.h"

#include "core/object/BinaryFormatter.h"
#include "core/object/Flux.h"
#include "tests/store/netbase/NetBaseTestCommun.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

struct NetBase {
    std::unique_ptr<TBaseXiUtilisateurs> xi{New<TBaseXiUtilisateurs>(0)};
    TNetBaseUtilisateurs* base = nullptr;

    explicit NetBase(const TypeVersion& AVersion = TypeVersion::Create({3, 0, 3, 0}, QStringLiteral("Sorv")))
    {
        EnregistrerTypesNetBase();
        base = New<TNetBaseUtilisateurs>(0, xi.get(), 0u, nullptr, nullptr);
        base->DefinirVersion(QStringLiteral("Sorv"), 0, {QStringLiteral("Pelvaro")});
        base->Construire();
        // The class names that Items() reports follow this version, so a test picks the table
        // forms through the constructor argument alone.
        base->SetVersions(AVersion, true);
    }
    // The net base holds a raw pointer to xi; this body runs before the members are destroyed, so
    // it goes before the base it was built on.
    ~NetBase() { base->Free(); }

    QStringList Items() const
    {
        QStringList r;
        for (int i = 0; i < base->NombreNetTables(); ++i)
            r << base->GetNetTableParNum(i)->Nom() + QLatin1Char('=') + base->GetNetTableParNum(i)->ClassName();
        return r;
    }
};

TEST(NetBaseUtilisateurs, VersionAndAcceptedProducts)
{
    NetBase n;
    EXPECT_EQ(n.base->GetVersionApplication().Numeros, (QList<uint8_t>{3, 0, 3, 0}));
    EXPECT_EQ(n.base->GetVersionApplication().NomApplication, QStringLiteral("Sorv"));
    // The base's own name matches whatever its case, but the extra name must match exactly: SORV
    // passes, pelvaro does not.
    struct Cas {
        const char* nom;
        bool accepte;
    } cas[] = {{"Sorv", true}, {"SORV", true}, {"Pelvaro", true}, {"pelvaro", false}, {"Autre", false}, {"", false}};
    for (const Cas& c : cas)
        EXPECT_EQ(n.base->NomProduitAccepte(QString::fromLatin1(c.nom)), c.accepte) << c.nom;
}

TEST(NetBaseUtilisateurs, ItemsInOrderWithTheFormOfTheBaseVersion)
{
    struct Cas {
        QList<uint8_t> version;
        const char* utilisateur;
        const char* groupe;
    } cas[] = {
        {{3, 0, 0}, "TNetUtilisateurAvant_3_0_1", "TNetGroupeUtilisateursAvant_3_0_1"},
        {{3, 0, 1, 9}, "TNetUtilisateurAvant_3_0_2", "TNetGroupeUtilisateursAvant_3_0_2"},
        {{3, 0, 2}, "TNetUtilisateurAvant_3_0_3", "TNetGroupeUtilisateurs"},
        {{3, 0, 3, 0}, "TNetUtilisateur", "TNetGroupeUtilisateurs"},
    };
    for (const Cas& c : cas) {
        NetBase n(TypeVersion::Create(c.version, QStringLiteral("Sorv")));
        EXPECT_EQ(n.Items(), (QStringList{QStringLiteral("Tavorin=TNetTavorinUTI"),
                                          QStringLiteral("ProfilServeur=TNetProfilServeur"),
                                          QStringLiteral("Utilisateur=") + QString::fromLatin1(c.utilisateur),
                                          QStringLiteral("GroupeUtilisateurs=") + QString::fromLatin1(c.groupe),
                                          QStringLiteral("AffectationUtilisateur=TNetAffectationUtilisateur")}))
            << int(c.version.size());
        // Found by name although Items() does not list it, since this data item is not a net
        // table.
        EXPECT_NE(n.base->GetNetDonneeParNom(QStringLiteral("NOTIFICATIONS")), nullptr);
    }
}

} // namespace
} // namespace sorv

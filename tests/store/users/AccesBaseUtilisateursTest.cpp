/*
 * Checks that the accessors to the user tables go through the manager held in the extension
 * registry, and give null when there is no manager, when it has no base, or when it throws. One
 * test leads a fake manager through these states in order. The registry is shared by the process,
 * so the test clears it before it starts and again when it ends.
 */
#include "store/users/AccesBaseUtilisateurs.h"

#include "core/services/DictionnaireExtensions.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

class TGestionTest : public TObjetInterfacable, public virtual IGestionBaseUtilisateurs {
    SORV_CLASSE(TGestionTest, TObjetInterfacable)
    SORV_INTERFACES(IGestionBaseUtilisateurs)
    TGestionTest() : TObjetInterfacable(true) {}
    TBaseXiUtilisateurs* GetBaseXi() override
    {
        // Lets the test show that a failing manager yields null instead of an exception.
        if (FLever)
            throw Exception(QStringLiteral("panne"));
        return FBase;
    }
    // Borrowed; the test's unique_ptr owns the base.
    TBaseXiUtilisateurs* FBase = nullptr;
    bool FLever = false;
};

} // namespace
SORV_DEFINIR_CLASSE(TGestionTest, TObjetInterfacable, nullptr, nullptr)
namespace {

TEST(AccesBaseUtilisateurs, TablesOfTheRegisteredManagerOrNil)
{
    using R = TSingletonDictionnaireExtensions;
    R::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    EXPECT_EQ(GetXiUtilisateurs(), nullptr);

    std::unique_ptr<TBaseXiUtilisateurs> base{New<TBaseXiUtilisateurs>(0)};
    TGestionTest* g = New<TGestionTest>();
    IPtr<IGestionBaseUtilisateurs> garde(g);
    R::AjouterExtension(IGestionBaseUtilisateurs::IID, static_cast<IGestionBaseUtilisateurs*>(g));
    EXPECT_EQ(GetXiUtilisateurs(), nullptr); // no base yet
    g->FBase = base.get();
    EXPECT_EQ(GetGestionBaseUtilisateurs().get(), static_cast<IGestionBaseUtilisateurs*>(g));
    EXPECT_EQ(GetXiUtilisateurs(), base->Utilisateurs());
    EXPECT_EQ(GetXiGroupesUtilisateurs(), base->Groupes());
    EXPECT_EQ(GetXiProfilsServeur(), base->Profils());
    EXPECT_EQ(GetXiAffectationsUtilisateurs(), base->Affectations());
    EXPECT_EQ(GetXiTavorin(), base->Tavorin());
    g->FLever = true;
    EXPECT_EQ(GetXiTavorin(), nullptr);
    R::SupprimerExtension(IGestionBaseUtilisateurs::IID);
}

} // namespace
} // namespace sorv

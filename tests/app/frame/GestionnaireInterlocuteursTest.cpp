/*
 * Follows the application's single IGestionnaireInterlocuteurs through its life: absent at first,
 * registered by its creation, kept by a second creation, then emptied and unregistered by its
 * release, which may be repeated.
 */
#include "app/frame/ApplicationKorvane.h"
#include "core/services/DictionnaireExtensions.h"
#include "net/orders/Interlocuteurs.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Brings the two base methods into reach of the test, which calls them directly instead of running
// the application through its start and end.
class TAppliInterlocuteurs : public TApplicationKorvane {
    SORV_CLASSE(TAppliInterlocuteurs, TApplicationKorvane)
    using TApplicationKorvane::CreerGestionnaireInterlocuteurs;
    using TApplicationKorvane::LibererGestionnaireInterlocuteurs;
};

} // namespace
SORV_DEFINIR_CLASSE(TAppliInterlocuteurs, TApplicationKorvane, nullptr, nullptr)
namespace {

TEST(GestionnaireInterlocuteursApplication, CreeEnregistrePuisVideEtRetire)
{
    Possede<TAppliInterlocuteurs> appli(CreerApplicationKorvane<TAppliInterlocuteurs>());
    EXPECT_FALSE(GetGestionnaireInterlocuteurs());
    appli->CreerGestionnaireInterlocuteurs();
    IPtr<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs();
    ASSERT_TRUE(g);
    appli->CreerGestionnaireInterlocuteurs(); // one manager only
    EXPECT_EQ(GetGestionnaireInterlocuteurs(), g);

    IPtr<IInterlocuteur> i(New<TInterlocuteur>(8, nullptr));
    g->Ajouter({8}, i.get());
    appli->LibererGestionnaireInterlocuteurs();
    EXPECT_FALSE(GetGestionnaireInterlocuteurs());
    IPtr<IInterlocuteur> trouve;
    // The reference g keeps the manager alive after it is unregistered, so the lookup really asks
    // the old manager and shows that 8 was taken out of it.
    g->Trouver(8, trouve);
    EXPECT_FALSE(trouve); // emptied on the way out
    appli->LibererGestionnaireInterlocuteurs(); // nothing left to do
}

} // namespace
} // namespace sorv

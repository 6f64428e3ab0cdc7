// The sequence's hooks have one owner each: the application that drives it,
// or the test that stands in for the clock and the frame. Nobody may
// silently take one over.
#include "relay/sequence/PersonnalisationRelais.h"

#include "tests/support/CasCrochets.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

TEST(CrochetsSequence, EachHookTakesOneOwnerAtATime)
{
    IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
    using T = TPersonnalisationRelais;
    using S = TPersonnalisationRelaisSorv;
    auto& o = *p;
    VerifierUnProprietaireALaFois({
        CasCrochet("ActivationEcoute", o, &T::SetActivationEcoute, [] {}),
        CasCrochet("ConfigurationService", o, &T::SetConfigurationService, [] {}),
        CasCrochet("SurConnexion", o, &T::SetSurConnexion, [] {}),
        CasCrochet("Horloge", o, &T::DefinirHorloge, [] { return int64_t(0); }),
        CasCrochet("SansAffichage", o, &T::DefinirSansAffichage, [] { return true; }),
        CasCrochet("VersionRelais", o, &S::DefinirVersionRelais, [] { return TypeVersion(); }),
        CasCrochet("SurDisqueDistant", o, &S::DefinirSurDisqueDistant, [] { return false; }),
        CasCrochet("MiseAJour", o, &S::DefinirMiseAJour, [](const TypeVersion&) { return false; }),
        CasCrochet("Terminaison", o, &S::DefinirTerminaison, [] {}),
    });
}

} // namespace
} // namespace sorv

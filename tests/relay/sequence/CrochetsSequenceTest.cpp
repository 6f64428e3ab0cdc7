// The sequence's hooks have one owner each: the application that drives it,
// or the test that stands in for the clock and the frame. Nobody may
// silently take one over.
#include "relay/sequence/PersonnalisationRelais.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

namespace sorv {
namespace {

// One hook: AInstaller(true) installs a handler, AInstaller(false) removes it.
struct TCasCrochet {
    const char* FNom;
    std::function<void(bool)> FInstaller;
};

template <class TObjet, class TClasse, class TFonction>
TCasCrochet Cas(const char* ANom, TObjet& AO, void (TClasse::*ASetter)(TFonction),
                std::type_identity_t<TFonction> AHandler)
{
    return {ANom, [&AO, ASetter, AHandler](bool A) { (AO.*ASetter)(A ? AHandler : TFonction()); }};
}

TEST(CrochetsSequence, EachHookTakesOneOwnerAtATime)
{
    IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
    using T = TPersonnalisationRelais;
    using S = TPersonnalisationRelaisSorv;
    auto& o = *p;
    const std::vector<TCasCrochet> cas = {
        Cas("ActivationEcoute", o, &T::SetActivationEcoute, [] {}),
        Cas("ConfigurationService", o, &T::SetConfigurationService, [] {}),
        Cas("SurConnexion", o, &T::SetSurConnexion, [] {}),
        Cas("Horloge", o, &T::DefinirHorloge, [] { return int64_t(0); }),
        Cas("SansAffichage", o, &T::DefinirSansAffichage, [] { return true; }),
        Cas("VersionRelais", o, &S::DefinirVersionRelais, [] { return TypeVersion(); }),
        Cas("SurDisqueDistant", o, &S::DefinirSurDisqueDistant, [] { return false; }),
        Cas("MiseAJour", o, &S::DefinirMiseAJour, [](const TypeVersion&) { return false; }),
    };
    for (const TCasCrochet& c : cas) {
        SCOPED_TRACE(c.FNom);
        c.FInstaller(true);
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
        // The owner removes its handler; then another may come.
        c.FInstaller(false);
        EXPECT_NO_THROW(c.FInstaller(true));
    }
}

} // namespace
} // namespace sorv

// The controls' events have one owner: whoever builds the form (or the
// control itself, for its skin). A second installation over a live handler
// raises instead of silently taking the event over.
#include "ui/contracts/Skinnable.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/SkinPanel.h"
#include "ui/panels/TransmetteurActivation.h"
#include "ui/skinlist/SkinListe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sorv {
namespace {

// Fresh objects for each case.
struct TObjets {
    QWidget Hote;
    TKorCustomSkinnable Skinnable{&Hote};
    TKorBSCustomSkinnable SkinnablePack{&Hote};
    TKorTransmetteurActivation Transmetteur{&Hote};
    TKorCustomGroupBox Boite;
    TKorSkinPanel Panneau;
    TKorSkinListe Liste;
};

// AInstaller(o, true) installs a handler that does nothing, (o, false)
// removes it.
struct TCasCrochet {
    std::string FNom;
    std::function<void(TObjets&, bool)> FInstaller;
};

TEventInitSkinData SkinSi(bool A) { return A ? TEventInitSkinData([](TKorbsSkinData*) {}) : TEventInitSkinData(); }
TNotifyEventControle NotifySi(bool A) { return A ? TNotifyEventControle([](QObject*) {}) : TNotifyEventControle(); }

const std::vector<TCasCrochet>& Crochets()
{
    static const std::vector<TCasCrochet> cas = {
        {"TKorCustomSkinnable.OnInitialiseSkinData",
         [](TObjets& o, bool A) { o.Skinnable.SetOnInitialiseSkinData(SkinSi(A)); }},
        {"TKorBSCustomSkinnable.OnInitialiseSkinData",
         [](TObjets& o, bool A) { o.SkinnablePack.SetOnInitialiseSkinData(SkinSi(A)); }},
        {"TKorTransmetteurActivation.SurActivationB",
         [](TObjets& o, bool A) { o.Transmetteur.SetSurActivationB(NotifySi(A)); }},
        {"TKorCustomGroupBox.SurActivation", [](TObjets& o, bool A) { o.Boite.SetSurActivation(NotifySi(A)); }},
        {"TKorSkinPanel.SurActivation", [](TObjets& o, bool A) { o.Panneau.SetSurActivation(NotifySi(A)); }},
    };
    return cas;
}

TEST(CrochetsControles, EachEventTakesOneOwnerAtATime)
{
    for (const TCasCrochet& c : Crochets()) {
        SCOPED_TRACE(c.FNom);
        TObjets o;
        EXPECT_NO_THROW(c.FInstaller(o, true));
        EXPECT_THROW(c.FInstaller(o, true), ECrochetOccupe);
        // The owner may remove its handler, and then a new one goes in.
        EXPECT_NO_THROW(c.FInstaller(o, false));
        EXPECT_NO_THROW(c.FInstaller(o, true));
    }
}

// A skinned control owns its skin event: nobody else may take it over.
TEST(CrochetsControles, SkinnedControlsOwnTheirSkinEvent)
{
    TKorSkinGroupBox boite;
    TKorSkinCheckBoxGroupBox boiteCoche;
    TKorSkinPanel panneau;
    for (TKorCustomSkinnable* s :
         {&boite.KorSkinInformations(), &boiteCoche.KorSkinInformations(), &panneau.KorSkinInformations()}) {
        EXPECT_TRUE(s->GetOnInitialiseSkinData());
        EXPECT_THROW(s->SetOnInitialiseSkinData([](TKorbsSkinData*) {}), ECrochetOccupe);
    }
}

} // namespace
} // namespace sorv

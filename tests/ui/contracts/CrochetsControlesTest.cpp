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

template <class TRelais, class F>
void Relayer(TRelais& ARelais, bool A, F AHandler)
{
    ARelais = A ? typename TRelais::TExterne(AHandler) : typename TRelais::TExterne();
}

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
        // The skinned list's relays of its inner list's events, one per kind.
        {"TKorSkinListe.SurSelection", [](TObjets& o, bool A) { Relayer(o.Liste.SurSelection, A, [](TKorSkinListe*) {}); }},
        {"TKorSkinListe.SurRequeteSelection",
         [](TObjets& o, bool A) {
             Relayer(o.Liste.SurRequeteSelection, A, [](TKorSkinListe*, TListCoord) { return true; });
         }},
        {"TKorSkinListe.OnDrawCell",
         [](TObjets& o, bool A) {
             Relayer(o.Liste.OnDrawCell, A, [](TKorSkinListe*, int, int, QRect&, TListSorvDrawState) {});
         }},
        {"TKorSkinListe.OnSorvHint",
         [](TObjets& o, bool A) { Relayer(o.Liste.OnSorvHint, A, [](TKorSkinListe*, int, int) { return QString(); }); }},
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

// Over a live relay the first owner keeps the event: the inner list still
// reaches it, with the skinned list as sender.
TEST(CrochetsControles, TheListsFirstOwnerKeepsItsEvent)
{
    TKorSkinListe s;
    QList<TKorSkinListe*> premier;
    s.SurSelection = [&](TKorSkinListe* e) { premier << e; };
    EXPECT_THROW(s.SurSelection = [](TKorSkinListe*) { FAIL() << "second owner reached"; }, ECrochetOccupe);
    ASSERT_TRUE(s.Liste()->SurSelection);
    s.Liste()->SurSelection(s.Liste());
    EXPECT_EQ(premier, QList<TKorSkinListe*>{&s});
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

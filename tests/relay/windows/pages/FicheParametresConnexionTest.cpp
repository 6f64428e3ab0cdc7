// The connection-parameters page over the relay's listener: port entries,
// the reset, read-only while the listener runs, the address label.
#include "relay/windows/pages/FicheParametresConnexion.h"

#include "relay/listener/AdminRelaisPublication.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "relay/windows/pages/VclSaisiePort.h"
#include "tests/relay/windows/pages/RepondeurMessages.h"
#include "tests/support/PersistanceMemoire.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"

#include <QLabel>
#include <QRect>

#include <gtest/gtest.h>

namespace sorv {
namespace {

class PageParametres : public ::testing::Test {
protected:
    void SetUp() override
    {
        ancienne = SaisieTexteSurPlace();
        doc = IPtr<TPersistanceMemoire>(New<TPersistanceMemoire>());
        module = IPtr<TModuleServeurRelais>(New<TModuleServeurRelais>(doc.get()));
        module->SetIdentite(QStringLiteral("SORV"), QStringLiteral("49600"), QStringLiteral("49601"), false);
        module->ServeurRelais().FActivationUdp = false;
        admin = IPtr<TAdminRelaisPublication>(New<TAdminRelaisPublication>());
        admin->Serveur = &module->ServeurRelais();
        admin->SetPortUDP(QStringLiteral("49600"));
        admin->SetPortTCP(QStringLiteral("49601"));
    }
    void TearDown() override
    {
        page.reset();
        module->ServeurRelais().Desactiver(TContexteDesactivation(), true);
        SaisieTexteSurPlace() = ancienne;
    }
    void Creer(QStringList AAdresses = {QStringLiteral("192.0.2.10")})
    {
        page = std::make_unique<TFicheParametresConnexion>(&module->ServeurRelais(), admin.get(), nullptr,
                                                           [AAdresses] { return AAdresses; });
        page->resize(620, 420);
    }
    void Taper(const QString& ATexte)
    {
        SaisieTexteSurPlace() = [ATexte](QWidget*, const QRect&, QString& t) {
            t = ATexte;
            return true;
        };
    }

    essai::TCaptureMessagesPages capture;
    TSaisieTexteSurPlace ancienne;
    IPtr<TPersistanceMemoire> doc;
    IPtr<TModuleServeurRelais> module;
    IPtr<TAdminRelaisPublication> admin;
    std::unique_ptr<TFicheParametresConnexion> page;
};

TEST_F(PageParametres, TypedPortsReachTheListenerOrAreRefused)
{
    Creer();
    struct Cas {
        int Tag;
        const char* Tape;
        const char* Stocke;
        int NbMessages;
    };
    const Cas cas[] = {
        {0, "4 9 6 0 0", "49600", 0}, {1, "5000", "5000", 1},   {1, "70000", "5000", 1},
        {0, "0", "49600", 1},         {0, "5 0 0 0 1", "50001", 0},
    };
    for (const Cas& c : cas) {
        capture.Repondeur->Messages.clear();
        Taper(QString::fromUtf8(c.Tape));
        page->PanelSaisiePortClick(c.Tag);
        const QString stocke = c.Tag == 0 ? admin->GetPortUDP() : admin->GetPortTCP();
        EXPECT_EQ(stocke, QString::fromUtf8(c.Stocke)) << c.Tape;
        EXPECT_EQ((c.Tag == 0 ? page->TextePortUDP : page->TextePortTCP)->text(), stocke);
        EXPECT_EQ(capture.Repondeur->Messages.size(), c.NbMessages) << c.Tape;
    }
    EXPECT_EQ(page->LabelValeurPortTCP->text(), QStringLiteral("5000"));
    page->show();
    page->grab().save(QStringLiteral("/tmp/sorv-page-parametres-arrete.png"));
}

TEST_F(PageParametres, ReadOnlyWhileTheListenerRuns)
{
    admin->SetPortTCP(QStringLiteral("0"));
    Creer({QStringLiteral("192.0.2.10"), QStringLiteral("198.51.100.7")});
    EXPECT_TRUE(page->BtnDefaut->isEnabled());
    EXPECT_TRUE(page->LabelMessage->isHidden());
    ASSERT_TRUE(module->ServeurRelais().Activer());
    page->Actualiser();
    EXPECT_FALSE(page->PanelSaisiePortDEcouteUDP->isEnabled());
    EXPECT_FALSE(page->PanelSaisiePortDEcouteTCP->isEnabled());
    EXPECT_FALSE(page->BtnDefaut->isEnabled());
    EXPECT_FALSE(page->LabelMessage->isHidden());
    EXPECT_EQ(page->LabelAdresseIP->text(), QStringLiteral("Adresses IP :"));
    // A click on a disabled field changes nothing.
    Taper(QStringLiteral("50000"));
    page->PanelSaisiePortClick(0);
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("49600"));
    page->show();
    page->grab().save(QStringLiteral("/tmp/sorv-page-parametres-actif.png"));
}

TEST_F(PageParametres, ResetRestoresTheListenerDefaultsAndOneAddressIsSingular)
{
    Creer();
    EXPECT_EQ(page->LabelAdresseIP->text(), QStringLiteral("Adresse IP :"));
    Taper(QStringLiteral("50000"));
    page->PanelSaisiePortClick(0);
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("50000"));
    page->BtnDefautClick();
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("49600"));
    EXPECT_EQ(page->TextePortUDP->text(), QStringLiteral("49600"));
}

} // namespace
} // namespace sorv

// The connection-parameters page over the relay's listener: port entries,
// the reset, read-only while the listener runs, the address label.
#include "relay/windows/pages/FicheParametresConnexion.h"

#include "relay/listener/AdminRelaisPublication.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "relay/windows/pages/VclSaisiePort.h"
#include "tests/relay/windows/pages/RepondeurMessages.h"
#include "tests/relay/windows/pages/ServicesTcp.h"
#include "tests/support/ImagesEssai.h"
#include "tests/support/PersistanceMemoire.h"
#include "ui/buttons/SkinButton.h"
#include "ui/contracts/Skinnable.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/inputs/Saisies.h"
#include "ui/manager/GestionSkinRelais.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/PanelTitre.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Gives each test its own store, listener and administration object. The page is not built in
// SetUp, because some tests change ports or register extensions before it reads them.
class PageParametres : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The entry function is a global hook that Taper replaces; it is kept here so that
        // TearDown can put it back for the tests that follow.
        ancienne = SaisieTexteSurPlace();
        doc = IPtr<TPersistanceMemoire>(New<TPersistanceMemoire>());
        // The module gets a plain pointer to the store, and the administration object a plain
        // pointer to the module's listener. The members are declared in that order so that they
        // are destroyed in reverse, users before what they use.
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
        // The page goes first because it was given plain pointers to the listener and its
        // administration. The listener is then stopped whether or not the test started it.
        page.reset();
        module->ServeurRelais().Desactiver(TContexteDesactivation(), true);
        SaisieTexteSurPlace() = ancienne;
    }
    // The address list is captured by value because the page keeps the function after this call
    // has returned. Tests that set ports beforehand must do so before calling this.
    void Creer(QStringList AAdresses = {QStringLiteral("192.0.2.10")})
    {
        page = std::make_unique<TFicheParametresConnexion>(&module->ServeurRelais(), admin.get(), nullptr,
                                                           [AAdresses] { return AAdresses; });
        // The main window hands its skin to the page.
        TransmettreSkinAuxFils(page.get(), skins->GetSkinData(0));
        page->resize(620, 420);
    }
    void Sauver(const QString& ANom)
    {
        page->show();
        GarderImage(page->grab().toImage(), ANom + QStringLiteral(".png"));
    }
    // Stands in for the user's typing: the hook writes the text and returns true, as an accepted
    // entry, without opening an editor. The text is copied into the lambda, which outlives this
    // call.
    void Taper(const QString& ATexte)
    {
        SaisieTexteSurPlace() = [ATexte](QWidget*, const QRect&, QString& t) {
            t = ATexte;
            return true;
        };
    }

    essai::TCaptureMessagesPages capture;
    IPtr<TGestionSkinRelais> skins{NewGestionSkin<TGestionSkinRelais>()};
    TSaisieTexteSurPlace ancienne;
    IPtr<TPersistanceMemoire> doc;
    IPtr<TModuleServeurRelais> module;
    IPtr<TAdminRelaisPublication> admin;
    // Created by Creer or by the test itself, and null until then.
    std::unique_ptr<TFicheParametresConnexion> page;
};

TEST_F(PageParametres, TypedPortsReachTheListenerOrAreRefused)
{
    Creer();
    struct Cas {
        // 0 selects the UDP port and 1 the TCP port, the same number the click handler takes.
        int Tag;
        const char* Tape;
        const char* Stocke;
        int NbMessages;
    };
    // The cases depend on their order, since a refused entry must leave the value stored before
    // it. Spaces are dropped, so "4 9 6 0 0" gives 49600. 5000 is accepted with one message, 70000
    // exceeds 65535 and leaves 5000, 0 is refused and leaves 49600, and 50001 passes silently.
    const Cas cas[] = {
        {0, "4 9 6 0 0", "49600", 0}, {1, "5000", "5000", 1},   {1, "70000", "5000", 1},
        {0, "0", "49600", 1},         {0, "5 0 0 0 1", "50001", 0},
    };
    for (const Cas& c : cas) {
        // Messages pile up in the responder, so they are cleared to count those of one case.
        capture.Repondeur->Messages.clear();
        Taper(QString::fromUtf8(c.Tape));
        page->PanelSaisiePortClick(c.Tag);
        const QString stocke = c.Tag == 0 ? admin->GetPortUDP() : admin->GetPortTCP();
        EXPECT_EQ(stocke, QString::fromUtf8(c.Stocke)) << c.Tape;
        // The field must show what was stored, not what was typed, including after a refusal.
        EXPECT_EQ((c.Tag == 0 ? page->TextePortUDP : page->TextePortTCP)->text(), stocke);
        EXPECT_EQ(capture.Repondeur->Messages.size(), c.NbMessages) << c.Tape;
    }
    EXPECT_EQ(page->LabelValeurPortTCP->text(), QStringLiteral("5000"));
    Sauver(QStringLiteral("page-parametres-arrete"));
    // The real in-place entry over the UDP field, pictured, then cancelled.
    SaisieTexteSurPlace() = ancienne;
    // Armed before the click, because the entry has to be open when the timer fires and nothing
    // else would end it. With the page as context, the timer is dropped if the page is destroyed
    // first.
    QTimer::singleShot(100, page.get(), [this] {
        Sauver(QStringLiteral("page-parametres-saisie"));
        TerminerSaisieEnCours(true);
    });
    page->PanelSaisiePortClick(0);
    // The cancelled entry leaves the value of the last case above.
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("50001"));
}

TEST_F(PageParametres, ReadOnlyWhileTheListenerRuns)
{
    // Binding to port 0 lets the system pick a free port, so the start does not depend on a fixed
    // one being available. It is set on the administration object because the page itself refuses
    // 0.
    admin->SetPortTCP(QStringLiteral("0"));
    Creer({QStringLiteral("192.0.2.10"), QStringLiteral("198.51.100.7")});
    EXPECT_TRUE(page->BtnDefaut->isEnabled());
    // isHidden is used rather than isVisible: the page has not been shown yet, and a child of an
    // unshown window is not visible whatever its own setting.
    EXPECT_TRUE(page->LabelMessage->isHidden());
    ASSERT_TRUE(module->ServeurRelais().Activer());
    // The listener was started behind the page's back, so the page has to read its state again.
    page->Actualiser();
    EXPECT_FALSE(page->PanelSaisiePortDEcouteUDP->isEnabled());
    EXPECT_FALSE(page->PanelSaisiePortDEcouteTCP->isEnabled());
    EXPECT_FALSE(page->BtnDefaut->isEnabled());
    EXPECT_FALSE(page->LabelMessage->isHidden());
    EXPECT_EQ(page->LabelAdresseIP->text(), QStringLiteral("Adresses IP :"));
    // A click on a disabled field changes nothing.
    Taper(QStringLiteral("50000"));
    // Calling the handler directly bypasses the disabled widget, so the handler has to check the
    // state itself. The hook would supply 50000 if it were asked.
    page->PanelSaisiePortClick(0);
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("49600"));
    Sauver(QStringLiteral("page-parametres-actif"));
}

TEST_F(PageParametres, ResetRestoresTheListenerDefaultsAndOneAddressIsSingular)
{
    Creer();
    EXPECT_EQ(page->LabelAdresseIP->text(), QStringLiteral("Adresse IP :"));
    Taper(QStringLiteral("50000"));
    page->PanelSaisiePortClick(0);
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("50000"));
    // The port is first moved to 50000 so that the return to 49600 can be told apart from a reset
    // that does nothing. Both the stored value and the field are checked.
    page->BtnDefautClick();
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("49600"));
    EXPECT_EQ(page->TextePortUDP->text(), QStringLiteral("49600"));
}

using essai::PremierServiceTcp;

TEST_F(PageParametres, AServiceNameIsClassedByItsPortAndKeptAsTyped)
{
    QString nom;
    int port = 0;
    // The name comes from the machine's services, so the test is skipped where none can be read.
    if (!PremierServiceTcp(nom, port))
        GTEST_SKIP() << "no services file";
    Creer();
    Taper(nom);
    page->PanelSaisiePortClick(1);
    // The name itself is stored and shown, not the port number it resolves to.
    EXPECT_EQ(admin->GetPortTCP(), nom);
    EXPECT_EQ(page->LabelValeurPortTCP->text(), nom);
    // Its port is classed like a number: a reserved one is accepted with the warning.
    ASSERT_EQ(capture.Repondeur->Messages.size(), port <= 49151 ? 1 : 0);
    // 49151 is the last registered port; dynamic ports start at 49152 and bring no message. The
    // assertion above stops the test before Messages[0] is read from an empty list.
    if (port <= 49151) {
        EXPECT_TRUE(capture.Repondeur->Messages[0].startsWith(
            QStringLiteral("0|8|%1 est un numéro de port TCP réservé.").arg(port)));
    }
}

TEST_F(PageParametres, TextsAndLayoutNames)
{
    Creer();
    // The geometry checks further down need the page shown, so that its layout is applied.
    page->show();
    EXPECT_EQ(page->PanelTitreConnections->Caption(), QStringLiteral(" Paramètres de connexion"));
    EXPECT_EQ(page->LabelMessage->text(),
              QStringLiteral("La modification des paramètres de connexion nécessite l'arrêt du relais."));
    EXPECT_EQ(page->LabelPortDEcouteUDP->text(), QStringLiteral("Port d'écoute UDP du relais :"));
    EXPECT_EQ(page->LabelCommentaireUDP->text(),
              QStringLiteral("A saisir dans le client pour une recherche automatique des relais accessibles."));
    EXPECT_TRUE(page->LabelCommentaireUDP->wordWrap());
    EXPECT_EQ(page->LabelPortDEcouteTCP->text(), QStringLiteral("Port d'écoute TCP du relais :"));
    EXPECT_EQ(page->LabelPortTCP->text(), QStringLiteral("Port TCP :"));
    EXPECT_EQ(page->BtnDefaut->Caption(), QStringLiteral("Réinitialiser les paramètres"));
    EXPECT_EQ(page->GroupBoxOptions->Caption(), QStringLiteral("Options"));
    EXPECT_TRUE(page->GroupBoxOptions->isHidden());
    EXPECT_EQ(page->GroupBoxPortUDP->parentWidget(), page->PanelCentre);
    EXPECT_EQ(page->GroupBoxPortTCP->parentWidget(), page->PanelCentre);
    EXPECT_EQ(page->PanelSaisiePortDEcouteUDP->size(), QSize(63, 21));
    // The reset button keeps its size at the top band's right edge, 10 down.
    const QSize taille = page->BtnDefaut->size();
    page->resize(800, 420);
    // Lets the pending layout work run before positions are read; without it the button could
    // still be where the narrower page had put it.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->BtnDefaut->size(), taille);
    // Clear of the right edge, as the group boxes below.
    EXPECT_EQ(page->BtnDefaut->geometry().right() + 1, page->PanelHaut->width() - 8);
    EXPECT_EQ(page->BtnDefaut->y(), 10);
    // A click on an address copies it.
    page->ListAdressesIp->setCurrentRow(0);
    // Selecting the row does not stand for a click, so the handler is called by hand; it copies
    // the current row.
    page->ListAdressesIpListBoxClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("192.0.2.10"));
}

TEST_F(PageParametres, APressOnAPortFieldCancelsTheRunningEntry)
{
    Creer();
    page->show();
    bool enCours = true;
    const TypeRequeteSaisieEnCours avant = RequeteSaisieEnCours();
    // The replacement refers to a local variable, so the saved hook must be restored before the
    // test returns.
    RequeteSaisieEnCours() = [&enCours] { return enCours; };
    EtatSaisie() = 0;
    QTest::mousePress(page->PanelSaisiePortDEcouteTCP, Qt::LeftButton);
    // EtatSaisie holds bit flags, so the cancel bit is tested through a mask.
    EXPECT_EQ(EtatSaisie() & ES_Annuler, ES_Annuler);
    // No entry running: nothing set.
    EtatSaisie() = 0;
    enCours = false;
    // With the query now answering false, the same exit path must leave the flags at zero.
    page->SortieSiEnSaisie();
    EXPECT_EQ(EtatSaisie(), 0);
    RequeteSaisieEnCours() = avant;
}

TEST_F(PageParametres, FindsTheListenerAndItsAdministrationInTheRegistry)
{
    IServeur* serveur = &module->ServeurRelais();
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, serveur);
    // The cast selects the interface's own part of the object, whose address can differ from that
    // of the whole object.
    TSingletonDictionnaireExtensions::AjouterExtension(IAdministrationGestionPublication::IID,
                                                       static_cast<IAdministrationGestionPublication*>(admin.get()));
    module->ServeurRelais().SetPortTcp(QStringLiteral("0"));
    // This constructor receives neither listener nor administration object, so the page has to
    // find both in the registry, which must be filled beforehand.
    page = std::make_unique<TFicheParametresConnexion>(nullptr, [] { return QStringList{}; });
    EXPECT_EQ(page->Serveur(), serveur);
    EXPECT_TRUE(page->BtnDefaut->isEnabled());
    Taper(QStringLiteral("50002"));
    page->PanelSaisiePortClick(0);
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("50002"));
    // Started from the main window: the page turns read-only on refresh.
    ASSERT_TRUE(module->ServeurRelais().Activer());
    page->Actualiser();
    EXPECT_FALSE(page->BtnDefaut->isEnabled());
    EXPECT_FALSE(page->LabelMessage->isHidden());
    // No address at all reads as one.
    EXPECT_EQ(page->LabelAdresseIP->text(), QStringLiteral("Adresse IP :"));
    // The page is released while its extensions are still registered. The entries are then removed
    // because the registry is shared and would otherwise keep pointers to objects that end with
    // this test.
    page.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IAdministrationGestionPublication::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
}

TEST_F(PageParametres, WithoutAListenerThePageStillShows)
{
    // Nothing is registered here, so the lookup finds no listener. The click and the reset must
    // then return without using one, and the stop-the-relay message stays hidden because no
    // listener is running.
    page = std::make_unique<TFicheParametresConnexion>(nullptr, [] { return QStringList{}; });
    EXPECT_EQ(page->Serveur(), nullptr);
    page->PanelSaisiePortClick(0);
    page->BtnDefautClick();
    EXPECT_TRUE(page->LabelMessage->isHidden());
}

} // namespace
} // namespace sorv

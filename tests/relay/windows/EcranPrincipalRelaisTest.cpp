/*
 * Drives the relay's main window against a fake administration object, so that starting, stopping
 * and installing the service change fields instead of a real listener. Each test builds a
 * BancEcranPrincipal first and the window after it: the bench puts its own message handler in the
 * extensions dictionary, and the window is destroyed while that handler is still registered.
 * Clicks and menu actions on the window end as words in Appels, and the texts it shows end in
 * messages. Tests steer the outcome through the fake's fields and through the answer held by the
 * bench, which may change between two clicks.
 */
#include "relay/windows/main/AdministrationEcranPrincipal.h"
#include "relay/windows/main/EcranPrincipalRelais.h"

#include "core/services/DictionnaireExtensions.h"
#include "core/services/MessageSimple.h"
#include "core/services/OptionsCommunProduits.h"
#include "ui/buttons/FlatBoutonImage.h"
#include "relay/windows/main/BoutonActivation.h"
#include "ui/menus/KorMainMenu.h"
#include "tests/support/ImagesEssai.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace sorv {
namespace {

// Stands in for the listener and the service. Only the calls that change something are logged in
// Appels, in the order they come; the plain queries leave no trace, so a test can compare the
// whole list exactly.
class TAdministrationFictive : public TAdministrationEcranPrincipal {
public:
    bool Actif = false;
    bool Administrateur = true;
    bool Installe = false;
    // Starts at all zeros, which lets every stop through. Entries 1, 3 and 4 to 9 block a checked
    // stop; entries 0 and 2 do not.
    TypeNombresConnexionsParGenre Nombres{};
    QStringList Appels;

    bool ServeurActif() override { return Actif; }
    void ActiverServeur() override
    {
        Appels << QStringLiteral("activer");
        Actif = true;
    }
    // Logs the attempt before deciding, so a refused stop shows up too: "arreter?" for a stop that
    // checks the clients, "arreter!" for one that does not.
    void DesactiverServeur(bool AVerifierClients) override
    {
        Appels << (AVerifierClients ? QStringLiteral("arreter?") : QStringLiteral("arreter!"));
        if (AVerifierClients) {
            // With Nombres[4] = 1 the sum is 1 and the stop is refused; with 3 at index 0 and 2 at
            // index 2 it stays 0 and the stop goes through.
            int32_t veto = Nombres[1] + Nombres[3];
            for (size_t i = 4; i < 10; ++i)
                veto += Nombres[i];
            // Thrown before Actif is cleared, so a refused stop leaves the server running. The
            // counts travel in the exception.
            if (veto > 0)
                throw EErreurArretMiseEnServiceClientsConnectes(Nombres);
        }
        Actif = false;
    }
    bool VerifierAdministrateur() override { return Administrateur; }
    bool ServiceInstalle() override { return Installe; }
    // Flips Installe as well as reporting success, because the window's two service actions are
    // expected to follow ServiceInstalle afterwards.
    bool InstallerService() override
    {
        Appels << QStringLiteral("installer");
        Installe = true;
        return true;
    }
    // Returns 0, the result for which the service test expects the message saying the service was
    // removed.
    uint32_t DesinstallerService() override
    {
        Appels << QStringLiteral("desinstaller");
        Installe = false;
        return 0;
    }
    QString TitreService() override { return QStringLiteral("SorvRelais"); }
};

// Answers every question with a given answer and notes the texts.
class TQuestions : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TQuestions, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)

public:
    // Keeps the two pointers rather than the values: a test that changes the answer later is
    // obeyed at the next question. Both targets must outlive this object.
    TQuestions(QStringList* ANotes, int32_t* AReponse) : TObjetInterfacable(true), FNotes(ANotes), FReponse(AReponse) {}
    // Only a message of the question kind gets the prepared answer. Anything else returns mrOk, so
    // an information message is never answered with No.
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t, QObject*, bool,
                            bool) override
    {
        FNotes->append(AMessage);
        return AGenre == GMS_Question ? *FReponse : mrOk;
    }
    // Has no answer to return, so the text is only noted, in the same list as the others.
    void AfficherMessageAvecDelai(const QString& AMessage, const QString&, uint32_t, uint8_t, uint8_t, bool) override
    {
        FNotes->append(AMessage);
    }
    bool GetOption() override { return false; }

private:
    // Not owned; both pointers lead to members of the bench.
    QStringList* FNotes;
    int32_t* FReponse;
};

SORV_DEFINIR_CLASSE(TQuestions, TObjetInterfacable, nullptr, nullptr)

struct BancEcranPrincipal {
    TAdministrationFictive administration;
    QStringList messages;
    // No by default: a stop that meets connected clients is refused unless the test sets mrYes.
    int32_t reponse = mrNo;
    // Declared after messages and reponse because it is built with their addresses. Members are
    // destroyed in reverse order, so the handler is released before the data it writes to.
    IPtr<IPileGestionMessageSimple> pile{New<TPileGestionMessageSimple>(New<TQuestions>(&messages, &reponse))};
    BancEcranPrincipal()
    {
        // Registered under the interface's identifier, which is how messages raised by the window
        // reach TQuestions without the test passing it in.
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    }
    // The destructor's body runs before the members are destroyed, so the dictionary entry is
    // removed while pile is still alive.
    ~BancEcranPrincipal() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
};

// The exact text for a single user and nothing else connected, shared by the test of the text and
// the test of the dialog.
const QString SUnUtilisateur = QStringLiteral("Un utilisateur est connecté.\r\nConfirmez-vous l'arrêt du serveur ?");

TEST(EcranPrincipalRelais, ShowsTheStateTheBaseAndTheMenus)
{
    BancEcranPrincipal banc;
    TEcranPrincipalRelais ecran(&banc.administration);
    ecran.SurChangementInfosBase(QStringLiteral("Lycée Nord"));
    // With the second argument true the call must leave the shown name alone; the label is still
    // expected to read "Lycée Nord".
    ecran.SurChangementInfosBase(QStringLiteral("ignorée"), true);
    ecran.show();
    // Lets the pending show and layout events run before visibility is read and the picture is
    // taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(ecran.LabelTitreRelais()->text(), QStringLiteral("Relais Sorv"));
    EXPECT_EQ(ecran.LabelTitreBase()->text(), QStringLiteral(" Base : "));
    EXPECT_EQ(ecran.LabelNomBase()->text(), QStringLiteral("Lycée Nord"));
    EXPECT_EQ(ecran.LabelEtat()->text(), QStringLiteral("Relais arrêté"));
    EXPECT_EQ(LegendeBoutonActivation(ecran.BtnActivation()), QStringLiteral("Mettre en service"));
    EXPECT_TRUE(ecran.ImageAccueil()->isVisible());
    EXPECT_TRUE(ecran.BoutonPage(TEcranPrincipalRelais::PageParametresConnexion)->isVisible());
    // The fake starts with Installe false, so creating the service is offered and removing it is
    // not.
    EXPECT_TRUE(ecran.CmdEnregistrerLeService()->isEnabled());
    EXPECT_FALSE(ecran.CmdDesEnregistrerLeService()->isEnabled());
    GarderImage(ecran.grab().toImage(), QStringLiteral("ecran-principal-arrete.png"));

    QTest::mouseClick(ecran.BtnActivation(), Qt::LeftButton);
    // Read straight after the click with no event processing in between: the start and the new
    // captions must be done within the click itself.
    EXPECT_EQ(banc.administration.Appels, QStringList{QStringLiteral("activer")});
    EXPECT_EQ(ecran.LabelEtat()->text(), QStringLiteral("Relais en service"));
    EXPECT_EQ(ecran.CmdActiverServeur()->text(), QStringLiteral("Arrêter le Relais"));
    EXPECT_EQ(LegendeBoutonActivation(ecran.BtnActivation()), QStringLiteral("Arrêter le Relais"));
    // The connection settings can't be reached while the relay runs, so their button is hidden,
    // not just disabled.
    EXPECT_FALSE(ecran.BoutonPage(TEcranPrincipalRelais::PageParametresConnexion)->isVisible());
    GarderImage(ecran.grab().toImage(), QStringLiteral("ecran-principal-en-service.png"));
}

// From the band's right edge: security 4 pixels in, then each shown button
// right against the one before; the hidden connection button leaves no gap.
TEST(EcranPrincipalRelais, PageButtonsCloseUpWhenTheConnectionButtonHides)
{
    BancEcranPrincipal banc;
    TEcranPrincipalRelais ecran(&banc.administration);
    ecran.show();
    QCoreApplication::processEvents();
    // Positions are measured back from the band's real width, so the test does not depend on the
    // window's size.
    const int bord = ecran.SorvPanelTitre()->width();
    QToolButton* acces = ecran.BtnAccesClient();
    QToolButton* connexion = ecran.BtnParametresConnexion();
    QToolButton* securite = ecran.BtnParametresSecurite();
    // QRect::right() is the last pixel inside, x + width - 1. For x = 100 and a width of 80 it
    // gives 179, so 1 is added to get the edge where the next button may start.
    EXPECT_EQ(securite->geometry().right() + 1, bord - 4);
    EXPECT_EQ(connexion->geometry().right() + 1, securite->x());
    EXPECT_EQ(acces->geometry().right() + 1, connexion->x());
    // Centred in a height of 46: a button 26 high sits at y = 10.
    EXPECT_EQ(securite->y(), (46 - securite->height()) / 2);

    QTest::mouseClick(ecran.BtnActivation(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Fatal on failure, since the positions checked next only make sense once the button is
    // hidden.
    ASSERT_FALSE(connexion->isVisible());
    EXPECT_EQ(securite->geometry().right() + 1, bord - 4);
    // The client access button now touches the security button directly, where it touched the
    // connection button before.
    EXPECT_EQ(acces->geometry().right() + 1, securite->x());

    // Stopped again: back in its place between the two.
    QTest::mouseClick(ecran.BtnActivation(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(connexion->isVisible());
    EXPECT_EQ(acces->geometry().right() + 1, connexion->x());
    EXPECT_EQ(connexion->geometry().right() + 1, securite->x());
}

TEST(EcranPrincipalRelais, ShowsItsPicturesAndNamesItsParts)
{
    BancEcranPrincipal banc;
    TEcranPrincipalRelais ecran(&banc.administration);
    ecran.show();
    QCoreApplication::processEvents();
    // The welcome picture comes from the resources, scaled into the page
    // area without distortion.
    ASSERT_FALSE(ecran.ImageAccueilSource().isNull());
    const QPixmap affichee = ecran.SorvPanelImage()->pixmap();
    ASSERT_FALSE(affichee.isNull());
    EXPECT_LE(affichee.width(), ecran.SorvPanelImage()->width());
    EXPECT_LE(affichee.height(), ecran.SorvPanelImage()->height());
    const double source = double(ecran.ImageAccueilSource().width()) / ecran.ImageAccueilSource().height();
    // The scaled size is in whole pixels, so the ratio can't match exactly. A 300 x 200 source
    // scaled to 101 x 67 gives 1.507 instead of 1.5, well inside the tolerance.
    EXPECT_NEAR(double(affichee.width()) / affichee.height(), source, 0.02);

    // The page buttons carry their glyphs and a short caption after a gap,
    // at least 80 x 26 and as wide as both need; the whole text as their
    // hint.
    for (QToolButton* b : ecran.BoutonsPages()) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_EQ(b->height(), 26);
        EXPECT_GE(b->width(), 80);
        // The minimum of 80 is not enough for a long caption: a 16 pixel icon, the gap of 5 and 70
        // pixels of text already need 91.
        EXPECT_GE(b->width(), b->iconSize().width() + 5 + b->fontMetrics().horizontalAdvance(b->text()))
            << b->objectName().toStdString();
    }
    EXPECT_EQ(ecran.BtnAccesClient()->toolTip(), QStringLiteral("Utilisateurs connectés"));
    EXPECT_EQ(ecran.BtnParametresConnexion()->toolTip(), QStringLiteral("Paramètres de connexion"));
    EXPECT_EQ(ecran.BtnParametresSecurite()->toolTip(), QStringLiteral("Paramètres de sécurité"));

    // A pressed button turns yellow at once, the others stay white.
    QTest::mousePress(ecran.BtnParametresSecurite(), Qt::LeftButton);
    // Read between press and release, before any click is complete, to show that the colour
    // follows the press and not the page change.
    EXPECT_EQ(ecran.BtnParametresSecurite()->palette().color(QPalette::ButtonText), QColor(255, 255, 0));
    EXPECT_EQ(ecran.BtnAccesClient()->palette().color(QPalette::ButtonText), QColor(Qt::white));
    QTest::mouseRelease(ecran.BtnParametresSecurite(), Qt::LeftButton);

    // The parts by their names, where the window puts them.
    EXPECT_EQ(ecran.PanelServeur(), ecran.centralWidget());
    EXPECT_EQ(ecran.PanelFond()->parentWidget(), ecran.PanelServeur());
    EXPECT_EQ(ecran.PanelStatus()->parentWidget(), ecran.PanelServeur());
    EXPECT_EQ(ecran.BordureSuperrieure()->height(), 1);
    EXPECT_EQ(ecran.PanelStatus()->height(), 45);
    EXPECT_EQ(ecran.SorvPanelInfosBase()->height(), 27);
    EXPECT_EQ(ecran.BtnVerrou()->parentWidget(), ecran.PanelVerrou());
    EXPECT_EQ(ecran.SorvPanelImage()->parentWidget(), ecran.SorvPanelGeneral());
    EXPECT_EQ(ecran.FileMenu()->objectName(), QStringLiteral("FileMenu"));
    EXPECT_TRUE(ecran.FileMenu()->actions().contains(ecran.CmdQuitter()));
    EXPECT_EQ(ecran.Apropos1()->text(), QStringLiteral("A propos..."));
    // The developers' menu exists only in debug mode. Comparing with the flag keeps the check
    // valid whichever way the flag is set.
    EXPECT_EQ(ecran.CmdMenuKorvane() != nullptr, OptionsCommunProduits().debug);
}

TEST(EcranPrincipalRelais, PagesAreBuiltByTheirFactoryAndNeedTheAdministrator)
{
    BancEcranPrincipal banc;
    TEcranPrincipalRelais ecran(&banc.administration);
    int construites = 0;
    // The factory is given the parent and builds the page as its child. The counter shows when it
    // runs and how often.
    ecran.DefinirPage(TEcranPrincipalRelais::PageParametresSecurite, [&](QWidget* AParent) {
        ++construites;
        auto* page = new QLabel(QStringLiteral("Sécurité"), AParent);
        page->setObjectName(QStringLiteral("securite"));
        return page;
    });
    ecran.show();
    ecran.BoutonPage(TEcranPrincipalRelais::PageParametresSecurite)->click();
    ASSERT_NE(ecran.PageCourante(), nullptr);
    EXPECT_EQ(ecran.PageCourante()->objectName(), QStringLiteral("securite"));
    EXPECT_FALSE(ecran.ImageAccueil()->isVisible());
    EXPECT_TRUE(ecran.BoutonPage(TEcranPrincipalRelais::PageParametresSecurite)->isChecked());

    // Refused: the current page and its button stay.
    banc.administration.Administrateur = false;
    ecran.BoutonPage(TEcranPrincipalRelais::PageParametresConnexion)->click();
    // The refusal must undo what the click did to the buttons: the one clicked ends unchecked and
    // the previous one stays checked.
    EXPECT_EQ(ecran.BoutonCourant(), TEcranPrincipalRelais::PageParametresSecurite);
    EXPECT_TRUE(ecran.BoutonPage(TEcranPrincipalRelais::PageParametresSecurite)->isChecked());
    EXPECT_FALSE(ecran.BoutonPage(TEcranPrincipalRelais::PageParametresConnexion)->isChecked());
    ASSERT_NE(ecran.PageCourante(), nullptr);
    // Still one build: the refused change neither dropped nor rebuilt the page.
    EXPECT_EQ(construites, 1);

    // A page without a frame shows the welcome picture.
    banc.administration.Administrateur = true;
    // No factory was given for this page, so there is nothing to build and no current page.
    ecran.ChoisirPage(TEcranPrincipalRelais::PageUtilisateurs);
    EXPECT_EQ(ecran.PageCourante(), nullptr);
    EXPECT_TRUE(ecran.ImageAccueil()->isVisible());
}

// The text is computed from the counts and two product names alone, so no window is needed.
// Entries 4 to 9 are added up as users, entry 1 counts web servers and entry 3 relays; an empty
// text means there is nothing to confirm.
TEST(EcranPrincipalRelais, ConfirmationTextCountsUsersWebServersAndRelays)
{
    struct Cas {
        TypeNombresConnexionsParGenre nombres;
        QString texte;
    };
    const QString fin = QStringLiteral("Confirmez-vous l'arrêt du serveur ?");
    // In the fourth case the ones at 4, 5, 7 and 9 add up to 4 users. In the fifth, index 8 gives
    // one user, index 1 one web server and index 3 one relay, so three sentences come before the
    // question. A single web server has its own wording, unlike two or more.
    const Cas cas[] = {
        {{}, QString()},
        // Servers and web services alone never veto.
        {{3, 0, 2, 0, 0, 0, 0, 0, 0, 0}, QString()},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, SUnUtilisateur},
        {{0, 0, 0, 0, 1, 1, 0, 1, 0, 1}, QStringLiteral("4 utilisateurs sont connectés.\r\n") + fin},
        {{0, 1, 0, 1, 0, 0, 0, 0, 1, 0},
         QStringLiteral("Un utilisateur est connecté.\r\nLa base est publiée sur Internet avec Web.\r\n"
                        "Un Relais est connecté.\r\n") +
             fin},
        {{0, 2, 0, 3, 0, 0, 0, 0, 0, 0},
         QStringLiteral("2 Web sont connectés.\r\n3 Relais sont connectés.\r\n") + fin},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TEcranPrincipalRelais::TexteConfirmationArret(c.nombres, QStringLiteral("Web"),
                                                                QStringLiteral("Relais")),
                  c.texte);
}

TEST(EcranPrincipalRelais, StoppingWithAUserConnectedAsksFirst)
{
    BancEcranPrincipal banc;
    banc.administration.Actif = true;
    // One user is enough for the fake to refuse a checked stop.
    banc.administration.Nombres[4] = 1;
    TEcranPrincipalRelais ecran(&banc.administration);
    ecran.show();

    // No: the listener keeps running.
    QTest::mouseClick(ecran.BtnActivation(), Qt::LeftButton);
    EXPECT_EQ(banc.messages, QStringList{SUnUtilisateur});
    EXPECT_TRUE(banc.administration.Actif);
    EXPECT_EQ(ecran.LabelEtat()->text(), QStringLiteral("Relais en service"));

    // Yes: stopped without checking the clients again.
    banc.reponse = mrYes;
    banc.administration.Appels.clear();
    // Uses the menu action this time, to show that it asks in the same way as the button.
    ecran.CmdActiverServeur()->trigger();
    // The checked stop throws, the question is answered Yes, then the stop is repeated without the
    // check. Checking again would meet the same user and be refused again.
    EXPECT_EQ(banc.administration.Appels, (QStringList{QStringLiteral("arreter?"), QStringLiteral("arreter!")}));
    EXPECT_FALSE(banc.administration.Actif);
    EXPECT_EQ(ecran.LabelEtat()->text(), QStringLiteral("Relais arrêté"));
}

TEST(EcranPrincipalRelais, ClosingAsksOnceThenStopsWithoutAskingAgain)
{
    BancEcranPrincipal banc;
    banc.administration.Actif = true;
    banc.administration.Nombres[4] = 1;
    TEcranPrincipalRelais ecran(&banc.administration);
    ecran.show();
    // close() returns false when the window refuses the close event, here because the question was
    // answered No.
    EXPECT_FALSE(ecran.close());
    EXPECT_TRUE(ecran.isVisible());
    EXPECT_EQ(banc.messages.size(), 1);

    banc.reponse = mrYes;
    banc.administration.Appels.clear();
    EXPECT_TRUE(ecran.close());
    // The list was not cleared, so 2 means one question for each attempt to close.
    EXPECT_EQ(banc.messages.size(), 2);
    // The first two entries are the refused stop and the confirmed one. The last is a further stop
    // made while closing, without the check, so it can't raise a second question.
    EXPECT_EQ(banc.administration.Appels,
              (QStringList{QStringLiteral("arreter?"), QStringLiteral("arreter!"), QStringLiteral("arreter!")}));
}

TEST(EcranPrincipalRelais, ClosingNeedsTheAdministrator)
{
    BancEcranPrincipal autre;
    autre.administration.Actif = true;
    autre.administration.Administrateur = false;
    TEcranPrincipalRelais verrouille(&autre.administration);
    verrouille.show();
    EXPECT_FALSE(verrouille.close());
    // The administrator check comes before the stop: when it fails, not even a checked stop is
    // tried.
    EXPECT_TRUE(autre.administration.Appels.isEmpty());
}

TEST(EcranPrincipalRelais, ServiceIsCreatedAndRemovedFromTheFileMenu)
{
    BancEcranPrincipal banc;
    TEcranPrincipalRelais ecran(&banc.administration);
    ecran.CmdEnregistrerLeService()->trigger();
    EXPECT_FALSE(ecran.CmdEnregistrerLeService()->isEnabled());
    EXPECT_TRUE(ecran.CmdDesEnregistrerLeService()->isEnabled());
    ecran.CmdDesEnregistrerLeService()->trigger();
    EXPECT_EQ(banc.administration.Appels, (QStringList{QStringLiteral("installer"), QStringLiteral("desinstaller")}));
    // The list holds this one text, so creating the service showed no message. The name in it is
    // the one TitreService returns.
    EXPECT_EQ(banc.messages, QStringList{QStringLiteral("Le service SorvRelais a été supprimé, il n'est plus "
                                                        "enregistré comme service Windows.")});
    EXPECT_TRUE(ecran.CmdEnregistrerLeService()->isEnabled());
}

TEST(EcranPrincipalRelais, AssistanceAndDebugMenus)
{
    BancEcranPrincipal banc;
    {
        // The inner block destroys this window before the debug one is built on the same bench.
        TEcranPrincipalRelais ecran(&banc.administration);
        int configurations = 0;
        ecran.SurConfigurationAdminWindows = [&configurations] { ++configurations; };
        EXPECT_EQ(ecran.CmdConfigurationAdminWindows()->text(), QStringLiteral("Configuration administrateur Windows ..."));
        ecran.CmdConfigurationAdminWindows()->trigger();
        EXPECT_EQ(configurations, 1);
        // Outside debug mode no developers' menu.
        EXPECT_EQ(ecran.CmdOptionsDebug(), nullptr);
    }
    // The flag matters while the window is being built. It is put back right after, before the
    // first assertion, so a failure here can't leave debug mode on for later tests.
    OptionsCommunProduits().debug = true;
    TEcranPrincipalRelais ecran(&banc.administration);
    OptionsCommunProduits().debug = false;
    ASSERT_NE(ecran.CmdOptionsDebug(), nullptr);
    ecran.CmdOptionsDebug()->trigger();
    QWidget* editeur = nullptr;
    // The window gives no access to the editor it opens, so it is looked for among the visible
    // top-level windows by its title.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Options dynamiques"))
            editeur = w;
    ASSERT_NE(editeur, nullptr);
    // Closed by hand so that it does not stay open for the tests that follow.
    delete editeur;
}

} // namespace
} // namespace sorv

/*
 * Tests the client connection window against a fake link and settings kept in memory. The fake
 * answers the window from plain fields and records what it is asked to do. The bench joins it to
 * the settings and registers a skin manager and a message recorder as global extensions, so it has
 * to exist before the window and outlive it. Tests act through the frame's methods or through
 * mouse and key events, then compare the recorded connections, transport changes, saves and
 * messages. Scripted hooks replace the in-place text entries where a test must not wait for
 * typing.
 */
#include "relay/windows/connection/EcranClient.h"
#include "tests/relay/support/BureauEssai.h"
#include "relay/windows/connection/FrameParamConnexionDansEtab.h"
#include "relay/windows/connection/FrameParamConnexionHorsEtab.h"
#include "relay/windows/connection/LienEcranClient.h"
#include "relay/windows/pages/VclSaisiePort.h"
#include "ui/buttons/SkinButton.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/display/ControleOngletsEtAffichages.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/Saisies.h"
#include "ui/manager/GestionSkinRelais.h"
#include "ui/menus/KorMainMenu.h"
#include "ui/panels/PuceTitre.h"
#include "ui/panels/SkinPanel.h"
#include "ui/skinlist/SkinListe.h"

#include "core/services/DictionnaireExtensions.h"
#include "core/services/MessageSimple.h"
#include "tests/support/ImagesEssai.h"
#include "tests/support/MessagesNotes.h"
#include "relay/settings/StockageParametresConnexionClient.h"
#include "tests/support/PersistanceMemoire.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdlib>
#include <deque>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace sorv {
namespace {

// Holds the state the window reads in public fields, which a test can change at any moment.
// Changing a field notifies nobody: a test that edits Serveurs calls the inherited
// SurChangementServeurs itself, or shows the window again after a mode change.
class TLienFictif : public TLienEcranClient {
public:
    std::vector<TServeurPresent> Serveurs;
    // Follows the on and off requests for UDP. The other transport has no flag here, so its
    // requests leave their trace in Transports alone.
    bool Udp = true;
    bool Decouverte = true;
    // Null by default, which counts as no suspension: connections go through until a test sets a
    // date in the future.
    QDateTime Suspension;
    QStringList Connexions;
    // Goes up by one at each save, so a test can tell an accepted change from a refused one.
    int Ecritures = 0;
    // The port as text. Udp, without the underscore, is the on/off flag.
    QString Udp_ = QStringLiteral("55200");
    QString TcpLocal = QStringLiteral("49501");
    // The transport and mode changes, in order: "mode:1", "on:1", "off:2"...
    QStringList Transports;

    std::vector<TServeurPresent> ServeursPresents() override { return Serveurs; }
    bool UdpActif() override { return Udp; }
    bool ModeDecouverte() override { return Decouverte; }
    void DefinirModeDecouverte(bool ADecouverte) override
    {
        // Tests that write Decouverte directly leave no entry in Transports, so the "mode:"
        // entries there are the window's own requests.
        Decouverte = ADecouverte;
        Transports << QStringLiteral("mode:%1").arg(int(ADecouverte));
    }
    void ActiverTransport(uint8_t ATransport) override
    {
        // The recorded number is the raw transport value. In the expected lists, 1 is UDP and 2 is
        // TCP, so "off:2" then "on:1" is the move to discovery.
        if (ATransport == TransportLienUdp)
            Udp = true;
        Transports << QStringLiteral("on:%1").arg(ATransport);
    }
    void DesactiverTransport(uint8_t ATransport) override
    {
        if (ATransport == TransportLienUdp)
            Udp = false;
        Transports << QStringLiteral("off:%1").arg(ATransport);
    }
    QString PortUdp() override { return Udp_; }
    void SetPortUdp(const QString& APort) override { Udp_ = APort; }
    QString PortTcp() override { return QStringLiteral("49500"); }
    QString PortTcpLocal() override { return TcpLocal; }
    void ReprendrePortsParDefaut() override
    {
        // Puts the port back without restarting UDP or counting a save. Both are separate calls
        // the window has to make afterwards.
        Udp_ = QStringLiteral("55200");
        Transports << QStringLiteral("defaut");
    }
    QDateTime FinSuspension() override { return Suspension; }
    void Connecter(const QString& AAdresse, const QString& APort, int32_t AIndice) override
    {
        // The two-string arg fills %1 and %2 in one pass, then the index takes %3. An empty
        // address, an empty port and -1 therefore give "::-1".
        Connexions << QStringLiteral("%1:%2:%3").arg(AAdresse, APort).arg(AIndice);
    }
    void EcrireParametres() override { ++Ecritures; }
};



// Builds a discovered server on port 49500. The sign of AComparaison tells its version from the
// client's: 1 is newer, -1 is older, 0 is the same. Visible keeps its default, and the servers
// built this way do appear in the list.
TServeurPresent Serveur(const QString& AAdresse, const QString& AHote, const QString& AFichier, int32_t AComparaison)
{
    TServeurPresent s;
    s.Adresse = AAdresse;
    s.NomHote = AHote;
    s.PortTcp = 49500;
    s.Fichier = AFichier;
    s.TitreVersion = QStringLiteral("Sorv 2026.1");
    s.ComparaisonVersion = AComparaison;
    return s;
}

// The settings, changeable or not as the test says.
class TStockageEssai : public TStockageParametresConnexionClient {
public:
    using TStockageParametresConnexionClient::TStockageParametresConnexionClient;
    bool Modifiable = true;
    bool EstModifiable() override { return Modifiable; }
};

// The order of the members matters, since they are built from top to bottom: the settings need the
// document and the folder's path, and the message pile needs the address of messages. A window
// declared after the bench in a test is destroyed first, while the link and the settings still
// exist.
struct BancEcranClient {
    QTemporaryDir dossierExe;
    IPtr<TPersistanceMemoire> doc{New<TPersistanceMemoire>(ChargerXML(QByteArray("<PARAMETRES></PARAMETRES>")))};
    IPtr<TStockageEssai> stockage{New<TStockageEssai>(nullptr, doc.get(), false, nullptr, dossierExe.path())};
    IPtr<TGestionSkinRelais> skins{NewGestionSkin<TGestionSkinRelais>()};
    TLienFictif lien;
    // Filled by the recorder built on the next line. An entry has three parts split by bars:
    // "modal" or a number for a timed message, then a title, then the text. The title is empty in
    // the modal messages checked here, hence the double bar.
    QStringList messages;
    IPtr<IPileGestionMessageSimple> pile{New<TPileGestionMessageSimple>(New<essai::TMessagesNotes>(&messages))};

    BancEcranClient()
    {
        // These entries are global and are removed by identifier alone, so two benches should not
        // be alive together: the first one destroyed would take away what the other still needs.
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
        TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, skins.get());
        // The tests rely on this order. Server 0 is complete and of the same version, 1 has
        // neither host nor file name, 2 is newer and 3 is older. Positions 0 to 3 are also the
        // rows of the discovery list and the index given to Connecter.
        lien.Serveurs = {Serveur(QStringLiteral("10.0.0.5"), QStringLiteral("SRV-CDI"), QStringLiteral("Lycée Nord"), 0),
                         Serveur(QStringLiteral("10.0.0.6"), QString(), QString(), 0),
                         Serveur(QStringLiteral("10.0.0.7"), QStringLiteral("SRV-NEUF"), QStringLiteral("Collège"), 1),
                         Serveur(QStringLiteral("10.0.0.8"), QStringLiteral("SRV-VIEUX"), QStringLiteral("Ecole"), -1)};
        // Complete in its other fields, so that Visible alone accounts for its absence from the
        // list. Being last, it does not shift the rows of the others.
        TServeurPresent cache = Serveur(QStringLiteral("10.0.0.9"), QStringLiteral("CACHE"), QStringLiteral("X"), 0);
        cache.Visible = false;
        lien.Serveurs.push_back(cache);
    }
    ~BancEcranClient()
    {
        // The destructor body runs before the members are released, so the entries are withdrawn
        // while their objects still exist.
        TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    }
    // The table the window displays and edits. A test that wants rows there from the start fills
    // it before building the window.
    TXiCoordonneesServeurs& Table() { return *stockage->GetServeurs(); }
};

// Checks the cells first through the frame's accessors, then in a picture of the list, because a
// colour given for a cell does not prove that it was drawn.
TEST(EcranClient, ShowsTheRelayTitleTheTabAndBothListsWithTheCreationRow)
{
    BancEcranClient banc;
    // The last three values are the address, the port and the designation, which fill columns 0, 1
    // and 2 of the direct list.
    banc.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49500"),
                                              QStringLiteral("Annexe")});
    // An outside server is stored under its own number and stays out of the direct list, whose
    // count is still 1 below.
    banc.Table().DefinirHorsEtablissement(1, QStringLiteral("sorv.academie.fr"), QStringLiteral("49500"),
                                          QStringLiteral("Rectorat"));
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    ecran.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(ecran.LabelTitre->text(), QStringLiteral("Relais Sorv"));
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    ASSERT_NE(f, nullptr);
    // The hidden server is left out.
    ASSERT_EQ(f->NombreServeursDecouverts(), 4);
    // One title row plus four servers. RowCount includes the titles, while CelluleDecouverte
    // counts from the first server.
    EXPECT_EQ(f->ListeConnexions()->RowCount(), 1 + 4);
    // Host and port are joined when the host name is known. Server 1 has none and shows its bare
    // address.
    EXPECT_EQ(f->CelluleDecouverte(0, 0).Texte, QStringLiteral("SRV-CDI : 49500"));
    EXPECT_EQ(f->CelluleDecouverte(0, 1).Texte, QStringLiteral("Lycée Nord"));
    EXPECT_EQ(f->CelluleDecouverte(0, 2).Texte, QStringLiteral("Sorv 2026.1"));
    // An invalid colour means that none was set for the cell: a comparison of 0 is drawn like
    // ordinary text.
    EXPECT_FALSE(f->CelluleDecouverte(0, 2).Couleur.isValid());
    // Answered discovery without its base name yet: in italics.
    EXPECT_EQ(f->CelluleDecouverte(1, 0).Texte, QStringLiteral("10.0.0.6"));
    EXPECT_EQ(f->CelluleDecouverte(1, 1).Texte, QStringLiteral("Serveur indéterminé ..."));
    EXPECT_TRUE(f->CelluleDecouverte(1, 1).Italique);
    EXPECT_TRUE(f->CelluleDecouverte(1, 0).Italique);
    EXPECT_FALSE(f->CelluleDecouverte(0, 1).Italique);
    // Newer in orange, older in red.
    EXPECT_EQ(f->CelluleDecouverte(2, 2).Couleur, QColor(255, 128, 0));
    EXPECT_EQ(f->CelluleDecouverte(3, 2).Couleur, QColor(255, 0, 0));
    // The direct list: titles, the creation row, then the servers.
    TKorSkinListe* directe = f->ListeConnexionsDirectes();
    // The title row and the creation row are both fixed, so server n sits on grid row n + 2, and
    // one server makes three rows.
    EXPECT_EQ(directe->FixedRows(), 2);
    EXPECT_EQ(directe->RowCount(), 3);
    EXPECT_EQ(directe->LibelleCreationCourt(), QStringLiteral("Nouveau"));
    EXPECT_EQ(directe->LibelleCreationLong(), QStringLiteral("Saisie d'un nouveau serveur Sorv"));
    EXPECT_TRUE(directe->SorvOptions() & Opt(TSorvOption::AvecCreation));
    ASSERT_EQ(f->NombreServeursDirects(), 1);
    EXPECT_EQ(f->CelluleDirecte(0, 0).Texte, QStringLiteral("relais.exemple.fr"));
    EXPECT_EQ(f->CelluleDirecte(0, 1).Texte, QStringLiteral("49500"));
    EXPECT_EQ(f->HintServeurDirect(0), QStringLiteral("Annexe"));
    // Both lists are the skinned control, drawn with the version colours.
    const QImage image = f->ListeConnexions()->grab().toImage();
    // Smoothed text: pixels near the colour count.
    int orange = 0, rouge = 0;
    // Counts the pixels close to each version colour over the whole picture.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. Orange accepts a green value from 89 to 167 and red one
            // below 80, so no pixel counts twice: (255, 128, 0) adds to orange and (255, 0, 0) to
            // red.
            orange += c.red() >= 230 && std::abs(c.green() - 128) < 40 && c.blue() < 80;
            rouge += c.red() >= 230 && c.green() < 80 && c.blue() < 80;
        }
    // More than a handful is asked for, so that a few blended pixels at the edge of a letter are
    // not enough.
    EXPECT_GT(orange, 5);
    EXPECT_GT(rouge, 5);
    GarderImage(ecran.grab().toImage(), QStringLiteral("ecran-client-dans-etab.png"));
    // Changing the display replaces the frame, so f must not be used after this call.
    ecran.ActiverAffichage(AffichageHorsEtab);
    ASSERT_NE(ecran.FrameHorsEtab(), nullptr);
    GarderImage(ecran.grab().toImage(), QStringLiteral("ecran-client-hors-etab.png"));
}

// The button in the frame and the command in the menu are checked side by side, as both have to
// follow the same choice.
TEST(EcranClient, ConnectButtonsFollowExactlyOneSelectedRowAndTheUdpTransport)
{
    BancEcranClient banc;
    banc.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                              QStringLiteral("Annexe")});
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    EXPECT_FALSE(f->BtnConnexion()->isEnabled());
    EXPECT_FALSE(ecran.CmdConnexion()->isEnabled());
    f->ChoisirServeurDecouvert(0);
    EXPECT_TRUE(f->BtnConnexion()->isEnabled());
    EXPECT_TRUE(f->BtnCreerRaccourci()->isEnabled());
    EXPECT_TRUE(ecran.CmdConnexion()->isEnabled());
    // Choosing in the other list clears the first.
    f->ChoisirServeurDirect(0);
    // One connect action serves both lists, so a row left selected in each would make its target
    // ambiguous.
    EXPECT_EQ(f->ListeConnexions()->GetNombreLignesSelectionnees(), 0);
    EXPECT_EQ(f->LigneDirecteChoisie(), 0);
    EXPECT_TRUE(f->BtnConnexion()->isEnabled());
    // Nothing chosen.
    f->ChoisirServeurDirect(-1);
    // Passing -1 clears the direct choice. The other list was emptied just before, so no row is
    // left in either.
    EXPECT_FALSE(f->BtnConnexion()->isEnabled());
    // Written straight into the field, without a notification. The choice made on the next line is
    // what brings the button up to date, and one selected row is then no longer enough.
    banc.lien.Udp = false;
    f->ChoisirServeurDecouvert(0);
    EXPECT_FALSE(f->BtnConnexion()->isEnabled());
}

// Goes through the menu command once and calls the frame directly the other times, to show that
// both routes reach the link.
TEST(EcranClient, ConnectsToTheChosenServerOrExplainsWhyNot)
{
    BancEcranClient banc;
    banc.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                              QStringLiteral("Annexe")});
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    f->Connecter();
    // The text is compared exactly: there is no space before the exclamation mark here, unlike the
    // message of the shortcut button.
    EXPECT_EQ(banc.messages, QStringList{QStringLiteral("modal||Aucun serveur sélectionné!")});
    f->ChoisirServeurDecouvert(2);
    ecran.CmdConnexion()->trigger();
    f->ChoisirServeurDirect(0);
    f->Connecter();
    // The last part is the position among the link's servers, 2 for SRV-NEUF. A direct server has
    // no such position and is sent with -1.
    EXPECT_EQ(banc.lien.Connexions,
              (QStringList{QStringLiteral("10.0.0.7:49500:2"), QStringLiteral("relais.exemple.fr:49600:-1")}));
    // Suspended after too many failed identifications: a timed message only.
    banc.lien.Suspension = QDateTime::currentDateTimeUtc().addSecs(60);
    // A direct server is still chosen, so the suspension is the one thing that stops this call.
    // The list of connections stays at two.
    f->Connecter();
    EXPECT_EQ(banc.lien.Connexions.size(), 2);
    ASSERT_EQ(banc.messages.size(), 2);
    // The start and the end are checked separately, which leaves the middle of the message free.
    EXPECT_TRUE(banc.messages[1].startsWith(QStringLiteral("10000|Accès à la base suspendu !|Vous avez dépassé")));
    EXPECT_TRUE(banc.messages[1].endsWith(QStringLiteral("\r\nVeuillez patienter avant de vous reconnecter.")));
}

// The mode is changed after the window is built, because the constructor itself puts the link in
// discovery.
TEST(EcranClient, CallbackModeDisablesTheListsAndConnectsDirectly)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    // The sequence puts the link in callback mode; the window follows when shown.
    banc.lien.Decouverte = false;
    ecran.show();
    QCoreApplication::processEvents();
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    EXPECT_FALSE(f->PanelPrincipal()->isEnabled());
    f->Connecter();
    // No row is chosen, yet the connection leaves, with an empty address, an empty port and -1: in
    // this mode there is no server to name.
    EXPECT_EQ(banc.lien.Connexions, QStringList{QStringLiteral("::-1")});
}

// Follows one server from creation to deletion, with a refused creation and a refused edit on the
// way.
TEST(EcranClient, DirectListCreatesModifiesAndDeletesServers)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    // The spaces around the address and the designation are dropped, and the empty port is
    // replaced by the link's own TCP port.
    EXPECT_TRUE(f->CreerServeurDirect(QStringLiteral("  serveur.lycee.fr "), QString(),
                                      QStringLiteral(" Lycée ")));
    ASSERT_EQ(f->NombreServeursDirects(), 1);
    EXPECT_EQ(f->ListeConnexionsDirectes()->RowCount(), 3);
    EXPECT_EQ(f->CelluleDirecte(0, 0).Texte, QStringLiteral("serveur.lycee.fr"));
    // The pending port is the link's.
    EXPECT_EQ(f->CelluleDirecte(0, 1).Texte, QStringLiteral("49500"));
    EXPECT_EQ(f->CelluleDirecte(0, 2).Texte, QStringLiteral("Lycée"));
    // The new server is chosen.
    EXPECT_EQ(f->LigneDirecteChoisie(), 0);
    EXPECT_TRUE(f->BtnConnexion()->isEnabled());
    // An accepted change is saved at once. The creation, the port edit and the deletion make the 3
    // expected at the end; the two refusals add nothing.
    EXPECT_EQ(banc.lien.Ecritures, 1);

    // Address and port together decide what counts as a duplicate. The designation differs here
    // and the server is still refused.
    EXPECT_FALSE(f->CreerServeurDirect(QStringLiteral("serveur.lycee.fr"), QStringLiteral("49500"), QString()));
    EXPECT_EQ(banc.messages.value(0),
              QStringLiteral("modal||Cette adresse IP et ce port TCP sont déjà présents dans la liste ! "));

    // The arguments are the row, the column and the new text; column 1 is the port.
    EXPECT_TRUE(f->ModifierServeurDirect(0, 1, QStringLiteral("49700")));
    EXPECT_EQ(f->CelluleDirecte(0, 1).Texte, QStringLiteral("49700"));
    // 70000 is above 65535, the highest TCP port. The cell keeps 49700, and the message is the one
    // also used for a bad address.
    EXPECT_FALSE(f->ModifierServeurDirect(0, 1, QStringLiteral("70000")));
    EXPECT_EQ(banc.messages.value(1), QStringLiteral("modal||L'adresse IP saisie est soit invalide, soit déjà dans "
                                                     "la liste pour un même port TCP !"));
    EXPECT_EQ(f->CelluleDirecte(0, 1).Texte, QStringLiteral("49700"));

    f->SupprimerServeurDirect(0);
    EXPECT_EQ(f->NombreServeursDirects(), 0);
    // What remains is the title row and the creation row.
    EXPECT_EQ(f->ListeConnexionsDirectes()->RowCount(), 2);
    // Checked in the table as well as on screen, since a row could vanish from the list and still
    // be saved.
    EXPECT_EQ(banc.Table().NombreDansEtablissement(), 0);
    EXPECT_EQ(banc.lien.Ecritures, 3);
}

using BureauEcranClient = essai::BureauEssai;

TEST(EcranClient, ShortcutToTheChosenServerOnTheDesktop)
{
    // Declared first, so that it is in place before the window is built and goes away last.
    BureauEcranClient bureau;
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    // The same call is made in three states: nothing chosen, first creation, shortcut already
    // there. Each gives its own message, in the order compared below.
    f->BtnCreerRaccourciClick();
    f->ChoisirServeurDecouvert(0);
    f->BtnCreerRaccourciClick();
    f->BtnCreerRaccourciClick();
    EXPECT_EQ(banc.messages, (QStringList{QStringLiteral("modal||Aucun serveur sélectionné !"),
                                          QStringLiteral("modal||Raccourci créé !"),
                                          QStringLiteral("modal||Le raccourci existe déjà !")}));
    // The file name is built from the base name of the chosen server, here "Lycée Nord".
    QFile fichier(bureau.bureau + QStringLiteral("/Connexion à la base Lycée Nord.desktop"));
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString texte = QString::fromUtf8(fichier.readAll());
    // The address and the port are passed as two separate quoted arguments.
    EXPECT_TRUE(texte.contains(QStringLiteral("\"10.0.0.5\" \"49500\""))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Connexion à Sorv Serveur sur le poste \"10.0.0.5\"")))
        << texte.toStdString();
}

// Outside servers have numbered slots instead of list rows. Slot 2 is filled and slot 1 stays
// empty, so its button stays disabled.
TEST(EcranClient, OutsideServersAreStoredAndConnected)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    ecran.ActiverAffichage(AffichageHorsEtab);
    TFrameParamConnexionHorsEtab* f = ecran.FrameHorsEtab();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Commentaire()->text(), QStringLiteral("Coordonnées des serveurs auxquels vous souhaitez vous connecter"));
    EXPECT_FALSE(f->ButtonConnecter(1)->isEnabled());
    f->EditAdresseIP(2)->setText(QStringLiteral(" distant.exemple.fr "));
    f->EditPortTCP(2)->setText(QStringLiteral("49501"));
    // Reads the fields, trims the address and stores the result under number 2. The slot's button
    // can be used after that.
    f->Enregistrer();
    EXPECT_TRUE(f->ButtonConnecter(2)->isEnabled());
    EXPECT_EQ(banc.lien.Ecritures, 1);
    TypeCoordonneesServeur s;
    // TrouverHorsEtablissement fills s and returns 0 when the slot holds nothing, hence the
    // assertion before s is read.
    ASSERT_NE(banc.Table().TrouverHorsEtablissement(2, s), 0u);
    EXPECT_EQ(s.NomMachine, QStringLiteral("distant.exemple.fr"));
    f->ButtonConnecter(2)->Click();
    // Like a direct server, an outside one is unknown to discovery and goes out with -1.
    EXPECT_EQ(banc.lien.Connexions, QStringList{QStringLiteral("distant.exemple.fr:49501:-1")});
}

} // namespace
} // namespace sorv

namespace sorv {
namespace {

TEST(EcranClient, DiscoveryListFollowsTheServersPresentAndEmptyListsKeepButtonsOff)
{
    BancEcranClient banc;
    // Copied before the list is cleared, so that the same servers can come back later in the test.
    std::vector<TServeurPresent> presents = banc.lien.Serveurs;
    banc.lien.Serveurs.clear();
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    EXPECT_EQ(f->NombreServeursDecouverts(), 0);
    // Asking for row 0 of an empty list is allowed and leaves the choice at -1.
    f->ChoisirServeurDecouvert(0);
    EXPECT_EQ(f->LigneDecouverteChoisie(), -1);
    f->ChoisirServeurDirect(0);
    EXPECT_FALSE(f->BtnConnexion()->isEnabled());
    EXPECT_FALSE(f->BtnCreerRaccourci()->isEnabled());
    // The servers answering on the link's port arrive.
    banc.lien.Serveurs = presents;
    // The frame installs this callback. The assertion stops the test before a call through an
    // unset one.
    ASSERT_TRUE(banc.lien.SurChangementServeurs);
    banc.lien.SurChangementServeurs();
    EXPECT_EQ(f->NombreServeursDecouverts(), 4);
    EXPECT_EQ(f->ListeConnexions()->RowCount(), 5);
    // A chosen server stays chosen when another one arrives before it, and
    // the choice goes with it when it leaves.
    f->ChoisirServeurDecouvert(2);
    // Inserting at the front moves the other servers down by one, so the choice has to go from row
    // 2 to row 3: it follows the server, not the row number.
    banc.lien.Serveurs.insert(banc.lien.Serveurs.begin(),
                              Serveur(QStringLiteral("10.0.0.2"), QStringLiteral("SRV-A"), QStringLiteral("A"), 0));
    banc.lien.SurChangementServeurs();
    EXPECT_EQ(f->LigneDecouverteChoisie(), 3);
    EXPECT_EQ(f->CelluleDecouverte(3, 0).Texte, QStringLiteral("SRV-NEUF : 49500"));
    EXPECT_TRUE(f->BtnConnexion()->isEnabled());
    // Position 3 is now SRV-NEUF, the chosen server. SRV-VIEUX takes its row, and the -1 below
    // shows that the choice does not pass to it.
    banc.lien.Serveurs.erase(banc.lien.Serveurs.begin() + 3);
    banc.lien.SurChangementServeurs();
    EXPECT_EQ(f->LigneDecouverteChoisie(), -1);
    EXPECT_FALSE(f->BtnConnexion()->isEnabled());
    // A frame gone no longer listens.
    ecran.ActiverAffichage(AffichageHorsEtab);
    EXPECT_FALSE(banc.lien.SurChangementServeurs);
}

} // namespace
} // namespace sorv

namespace sorv {
namespace {

// The next in-place entry types ATexte (cancelled when null).
struct SaisieTapee {
    // Initialised before the constructor's body runs, so it holds the previous hook and not the
    // one installed below. Nested instances therefore restore each other in the right order.
    TSaisieTexteSurPlace ancienne = SaisieTexteSurPlace();
    explicit SaisieTapee(const char* ATexte)
    {
        // Captures the pointer, not the text, so the string must outlive this object. The literals
        // used in the tests do.
        SaisieTexteSurPlace() = [ATexte](QWidget*, const QRect&, QString& t) {
            if (!ATexte)
                return false;
            t = QString::fromUtf8(ATexte);
            return true;
        };
    }
    ~SaisieTapee() { SaisieTexteSurPlace() = ancienne; }
};

// Takes the window through its states in turn: built, shown in callback mode, hidden and shown
// again in discovery, hidden once more, then switched by hand.
TEST(EcranClient, StartsInDiscoveryAndSwitchesToCallbackWhenTheLinkSaysSo)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    // The window registers itself as the current one when it is built.
    EXPECT_EQ(EcranClient(), &ecran);
    // Discovery: client-server mode, TCP closed, UDP opened.
    EXPECT_EQ(banc.lien.Transports,
              (QStringList{QStringLiteral("mode:1"), QStringLiteral("off:2"), QStringLiteral("on:1")}));
    EXPECT_TRUE(ecran.ModeDecouverte());
    // The command is hidden, but its text is still kept up to date and follows the state of the
    // client through the rest of the test.
    EXPECT_FALSE(ecran.CmdActiverClient->isVisible());
    EXPECT_EQ(ecran.CmdActiverClient->text(), QStringLiteral("Désactiver le client"));

    // The sequence put the link in callback mode while the window was away.
    banc.lien.Transports.clear();
    banc.lien.Decouverte = false;
    ecran.show();
    QCoreApplication::processEvents();
    // The mirror of the first sequence: the mode comes first, then the old transport is closed and
    // the new one opened. The comparison covers the order too.
    EXPECT_EQ(banc.lien.Transports,
              (QStringList{QStringLiteral("mode:0"), QStringLiteral("off:1"), QStringLiteral("on:2")}));
    EXPECT_FALSE(ecran.ModeDecouverte());
    EXPECT_EQ(ecran.CmdActiverClient->text(), QStringLiteral("Activer le client"));
    EXPECT_FALSE(ecran.FrameDansEtab()->PanelPrincipal()->isEnabled());

    // Without a local TCP port there is nothing to call back on.
    ecran.hide();
    // Emptied after hide(), which sends requests of its own, so that the list starts with what
    // show() does.
    banc.lien.Transports.clear();
    banc.lien.Decouverte = true;
    banc.lien.TcpLocal = QStringLiteral("0");
    ecran.show();
    QCoreApplication::processEvents();
    // The window was in callback mode and the link now says discovery, so the whole switch is made
    // again, with the mode first.
    EXPECT_EQ(banc.lien.Transports,
              (QStringList{QStringLiteral("mode:1"), QStringLiteral("off:2"), QStringLiteral("on:1")}));
    ecran.hide();
    // Hiding the window closes UDP. Looking at the last entry leaves the earlier ones aside.
    EXPECT_EQ(banc.lien.Transports.last(), QStringLiteral("off:1"));

    // Hiding left UDP off, so the first click turns it on and the second turns it off. The text
    // names what the next click will do: "Désactiver" while the client is active.
    ecran.CmdActiverClientClick();
    EXPECT_TRUE(banc.lien.Udp);
    EXPECT_EQ(ecran.CmdActiverClient->text(), QStringLiteral("Désactiver le client"));
    ecran.CmdActiverClientClick();
    EXPECT_FALSE(banc.lien.Udp);
    EXPECT_EQ(ecran.CmdActiverClient->text(), QStringLiteral("Activer le client"));
}

// Checks the texts, then that the two application commands reach the hooks set from outside, then
// when two of the items are visible.
TEST(EcranClient, MenusNameTheirCommandsAndCallTheApplication)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    // In Qt the ampersand makes the next letter the keyboard shortcut of the menu, here C.
    EXPECT_EQ(ecran.MenuConnexion->title(), QStringLiteral("&Connexion"));
    EXPECT_EQ(ecran.CmdAssistance->title(), QStringLiteral("Assistance"));
    EXPECT_EQ(ecran.MenuAide->title(), QStringLiteral("Aide"));
    EXPECT_EQ(ecran.CmdConfigurationAdminWindows->text(), QStringLiteral("Configuration administrateur Windows ..."));
    EXPECT_EQ(ecran.cmdApropos->text(), QStringLiteral("A propos"));
    // Visible because the in-school display is current, disabled because no server is chosen yet.
    EXPECT_TRUE(ecran.cmdConnexion->isVisible());
    EXPECT_FALSE(ecran.cmdConnexion->isEnabled());
    int configurations = 0, apropos = 0;
    ecran.SurConfigurationAdminWindows = [&] { ++configurations; };
    ecran.SurAPropos = [&] { ++apropos; };
    ecran.CmdConfigurationAdminWindows->trigger();
    ecran.cmdApropos->trigger();
    EXPECT_EQ(configurations, 1);
    EXPECT_EQ(apropos, 1);

    // The automatic-update item: on by default, hidden off a local volume.
    ecran.ExecutableLocal = [] { return true; };
    ecran.ActualiserItemMiseAJourAuto();
    EXPECT_TRUE(ecran.CmdActivationMiseAJourAutoAvantConnexion->isVisible());
    // With updates on, the item offers to turn them off.
    EXPECT_EQ(ecran.CmdActivationMiseAJourAutoAvantConnexion->text(),
              QStringLiteral("Désactiver la mise à jour automatique"));
    // Changing the answer does not refresh the menu by itself: the method below asks again and
    // hides the item.
    ecran.ExecutableLocal = [] { return false; };
    ecran.ActualiserItemMiseAJourAuto();
    EXPECT_FALSE(ecran.CmdActivationMiseAJourAutoAvantConnexion->isVisible());

    // The connect item lives with the in-school display.
    ecran.ActiverAffichage(AffichageHorsEtab);
    // Tested in both directions, since the item has to come back with its display.
    EXPECT_FALSE(ecran.cmdConnexion->isVisible());
    ecran.ActiverAffichage(AffichageDansEtab);
    EXPECT_TRUE(ecran.cmdConnexion->isVisible());
}

TEST(EcranClient, TheStripShowsTheTabAndItsDisplaysAndSwitchesFrames)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    ecran.show();
    QCoreApplication::processEvents();
    // The tab is looked up by position, from 0. Its two displays follow the same rule, so Items(1)
    // is the outside one.
    TOnglet* onglet = ecran.GroupeDeTravail()->GetOnglets()->Items(0);
    ASSERT_NE(onglet, nullptr);
    EXPECT_EQ(onglet->ID(), QStringLiteral("PARAMCONNEX"));
    EXPECT_EQ(onglet->Libelle(), QStringLiteral("Paramètres de connexion"));
    EXPECT_EQ(ecran.GroupeDeTravail()->ID(), QStringLiteral("PRINCIPAL"));
    ASSERT_EQ(onglet->GetAffichages()->Nombre(), 2);
    EXPECT_EQ(onglet->GetAffichages()->Items(1)->Libelle(), QStringLiteral("Hors établissement"));
    EXPECT_EQ(ecran.FrameCourante()->parentWidget(), ecran.SkinPanelArrondi);
    // The frame fills its host, so a wrong size of the host would also show in the frame.
    EXPECT_EQ(ecran.FrameCourante()->size(), ecran.SkinPanelArrondi->size());

    // The rounded panels: the container 2 pixels up into the strip, the
    // frame's host inside its rounded border.
    EXPECT_EQ(ecran.PanelContainer->y(), ecran.ControleOnglets->geometry().bottom() + 1 - 2);
    // right() is the last column inside, hence the extra 1 after the margin of 8. In a client
    // panel 800 wide, the container ends at column 791.
    EXPECT_EQ(ecran.PanelContainer->geometry().right(), ecran.PanelClient->width() - 8 - 1);
    const int rayon = ecran.PanelContainer->Arrondi().GetRayonCourbure();
    // Room for the radius is kept on the left, on the right and at the bottom, but not at the top.
    // With a radius of 10, a container of 700 by 500 gives a host of 680 by 490 at (10, 0).
    EXPECT_EQ(ecran.SkinPanelArrondi->geometry(),
              QRect(rayon, 0, ecran.PanelContainer->width() - 2 * rayon, ecran.PanelContainer->height() - rayon));

    // A click on the second display's button.
    const QList<TKorFlatBoutonImageOptim*>& boutons = ecran.ControleOnglets->Boutons();
    ASSERT_EQ(boutons.size(), 2);
    QTest::mouseClick(boutons[1], Qt::LeftButton, {}, boutons[1]->rect().center());
    // Waits while events are processed, as the frame may be replaced after the click has returned.
    QTRY_VERIFY(ecran.FrameHorsEtab() != nullptr);
    EXPECT_EQ(ecran.AffichageCourant(), AffichageHorsEtab);
    QTest::mouseClick(boutons[0], Qt::LeftButton, {}, boutons[0]->rect().center());
    QTRY_VERIFY(ecran.FrameDansEtab() != nullptr);
}

// Enters the port four ways: out of range, with spaces, cancelled, and through the default button.
// The transport may restart only when a port is accepted or put back to its default.
TEST(EcranClient, TheDiscoveryPortIsEnteredCheckedAndRestartsTheTransport)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    ecran.resize(800, 585);
    ecran.show();
    QCoreApplication::processEvents();
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    EXPECT_EQ(f->TextePortDEnvoiUDP()->text(), QStringLiteral("55200"));
    EXPECT_EQ(ecran.GetPortUDPClient(), QStringLiteral("55200"));
    {
        // The block limits the scripted hook to one entry; leaving it restores the hook in place
        // before.
        SaisieTapee saisie("70000");
        banc.lien.Transports.clear();
        QTest::mouseClick(f->PanelSaisiePortDEnvoiUDP(), Qt::LeftButton);
        // A refused port must not touch the transport: the value is checked before anything is
        // stopped.
        EXPECT_TRUE(banc.lien.Transports.isEmpty());
        EXPECT_EQ(banc.messages.value(0), QStringLiteral("modal||70000 n'est pas un numéro de port valide."));
        EXPECT_EQ(banc.lien.PortUdp(), QStringLiteral("55200"));
    }
    {
        SaisieTapee saisie("5 5 3 0 0");
        QTest::mouseClick(f->PanelSaisiePortDEnvoiUDP(), Qt::LeftButton);
        // The spaces between the digits are removed before the check, so "5 5 3 0 0" is read as
        // 55300.
        EXPECT_EQ(banc.lien.PortUdp(), QStringLiteral("55300"));
        EXPECT_EQ(f->TextePortDEnvoiUDP()->text(), QStringLiteral("55300"));
        // Closing and reopening the transport puts the new port in use, as an open one would stay
        // on the old port.
        EXPECT_EQ(banc.lien.Transports, (QStringList{QStringLiteral("off:1"), QStringLiteral("on:1")}));
        EXPECT_EQ(banc.lien.Ecritures, 1);
        EXPECT_EQ(banc.messages.size(), 1);
    }
    // The real in-place entry over the field, pictured, then cancelled.
    QTimer::singleShot(100, &ecran, [&] {
        // Runs during the entry opened further down, the moment when the editor can be pictured
        // over its field.
        GarderImage(ecran.grab().toImage(), QStringLiteral("ecran-client-port-udp.png"));
        TerminerSaisieEnCours(true);
    });
    // Waits until the entry ends. The timer has to be armed before this call, or nothing would
    // close the editor.
    f->PanelSaisiePortDEnvoiUDPClick();
    EXPECT_EQ(banc.lien.PortUdp(), QStringLiteral("55300"));
    // A cancelled entry changes nothing.
    {
        SaisieTapee saisie(nullptr);
        f->PanelSaisiePortDEnvoiUDPClick();
        EXPECT_EQ(banc.lien.PortUdp(), QStringLiteral("55300"));
    }
    banc.lien.Transports.clear();
    f->BtnDefaut()->Click();
    // The port is put back first, so that the restart that follows already uses it.
    EXPECT_EQ(banc.lien.Transports,
              (QStringList{QStringLiteral("defaut"), QStringLiteral("off:1"), QStringLiteral("on:1")}));
    EXPECT_EQ(f->TextePortDEnvoiUDP()->text(), QStringLiteral("55200"));
    EXPECT_EQ(banc.lien.Ecritures, 2);
}

TEST(EcranClient, ADirectRowsPortGoesThroughThePortEntry)
{
    BancEcranClient banc;
    banc.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                              QStringLiteral("Annexe")});
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    TFrameParamConnexionDansEtab* f = ecran.FrameDansEtab();
    {
        // Zero is refused and the cell keeps the port it had.
        SaisieTapee saisie("0");
        f->SaisirPortServeurDirect(0);
        EXPECT_EQ(f->CelluleDirecte(0, 1).Texte, QStringLiteral("49600"));
    }
    {
        // 5000 is accepted in spite of its message: the reserved range brings a warning, not a
        // refusal. The two entries thus leave two messages and one change.
        SaisieTapee saisie("5 0 0 0");
        f->SaisirPortServeurDirect(0);
        EXPECT_EQ(f->CelluleDirecte(0, 1).Texte, QStringLiteral("5000"));
    }
    ASSERT_EQ(banc.messages.size(), 2);
    EXPECT_EQ(banc.messages[0], QStringLiteral("modal||0 n'est pas un numéro de port valide."));
    EXPECT_TRUE(banc.messages[1].startsWith(QStringLiteral("modal||5000 est un numéro de port TCP réservé.")));
    TypeCoordonneesServeur s;
    // Reads the stored record as well, so that a port shown but not kept would be noticed.
    ASSERT_TRUE(banc.Table().Lire(banc.Table().Numeros(false).front(), s));
    EXPECT_EQ(s.NomPort, QStringLiteral("5000"));
    // The creation row takes a port only once its address is typed.
    {
        SaisieTapee saisie("49900");
        // Row -1 stands for the creation row. Its address is still empty, so the typed port is
        // dropped, and without a message: the count stays at 2.
        f->SaisirPortServeurDirect(-1);
        EXPECT_EQ(f->CelluleDirecte(-1, 1).Texte, QString());
    }
    EXPECT_EQ(banc.messages.size(), 2);
}

TEST(EcranClient, TheDataClientComesAndGoes)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    EXPECT_EQ(ecran.GestionClientDonnees(), &banc.lien);
    // Without a link the port reads as empty, and the callback is taken off the old link, which
    // would otherwise go on calling the window.
    ecran.DefinirGestionClientDonnees(nullptr);
    EXPECT_EQ(ecran.GetPortUDPClient(), QString());
    EXPECT_FALSE(banc.lien.SurChangementServeurs);
    ecran.DefinirGestionClientDonnees(&banc.lien);
    // The frame is fetched again after the change of link instead of being kept from before.
    ASSERT_NE(ecran.FrameDansEtab(), nullptr);
    EXPECT_EQ(ecran.FrameDansEtab()->NombreServeursDecouverts(), 4);
    {
        // The latest window built takes the place of the current one. When it is destroyed that
        // place becomes null; the first window does not get it back, although it still exists.
        TEcranClient autre(&banc.lien, banc.stockage.get());
        EXPECT_EQ(EcranClient(), &autre);
    }
    EXPECT_EQ(EcranClient(), nullptr);
}

TEST(EcranClient, ClosingDuringAnInPlaceEditOnlyCancelsTheEdit)
{
    BancEcranClient banc;
    TEcranClient ecran(&banc.lien, banc.stockage.get());
    int fins = 0;
    ecran.SurFermeture = [&] { ++fins; };
    ecran.show();
    // Both entry globals outlive this test, so the hook is kept here and put back before the end.
    const TypeRequeteSaisieEnCours avant = RequeteSaisieEnCours();
    // Pretends that an edit is open, without creating an editor.
    RequeteSaisieEnCours() = [] { return true; };
    EtatSaisie() = 0;
    // close() returns false when the window turns the request down.
    EXPECT_FALSE(ecran.close());
    EXPECT_TRUE(ecran.isVisible());
    // The refused close leaves a cancel request in the shared state. The mask tests that flag
    // whatever other bits are set.
    EXPECT_EQ(EtatSaisie() & ES_Annuler, ES_Annuler);
    EXPECT_EQ(fins, 0);
    RequeteSaisieEnCours() = avant;
    EtatSaisie() = 0;
    // With no edit open the same call succeeds, and the closing hook runs exactly once over both
    // attempts.
    EXPECT_TRUE(ecran.close());
    EXPECT_EQ(fins, 1);
    // Hidden: discovery stops.
    EXPECT_FALSE(banc.lien.Udp);
}

} // namespace
} // namespace sorv

namespace sorv {
namespace {

// The centre of a grid cell of a skinned list, in its inner list's
// coordinates.
QPoint Centre(TKorSkinListe* AListe, int ACol, int ARow)
{
    // The cell's rectangle is relative to the client zone, so the zone's corner is added; without
    // it, clicks would be off by that margin. ARow counts the fixed rows: in a direct list with a
    // creation row, the first server is row 2.
    TSorvStringList* l = AListe->Liste();
    return l->CellRect(ACol, ARow).center() + l->ZoneClient().topLeft();
}

// Each text entry over a cell takes the next text (a null text, or none
// left, cancels) and notes the text it started with.
struct Frappes {
    // Used from the front, one text per entry, in the order in which the frame opens them.
    std::deque<QString> Textes;
    // Filled before the answer is chosen, so cancelled entries are counted as well.
    QStringList Proposes;
    void Installer(TFrameParamConnexionDansEtab* AFrame)
    {
        // The hook points back to this object, which must stay at the same address as long as
        // entries can be opened.
        AFrame->Saisir = [this](TSorvStringList*, int, int, QString& ATexte, int) {
            Proposes << ATexte;
            if (Textes.empty())
                return false;
            ATexte = Textes.front();
            Textes.pop_front();
            // A null QString cancels, while an empty but non-null one would be accepted as an
            // empty entry. That is why the tests queue QString() to stop.
            return !ATexte.isNull();
        };
    }
};

// The port entry: the same, through its own hook.
struct PortsTapes {
    // Kept so that the destructor can put it back: this hook is global, unlike Saisir, which
    // belongs to one frame.
    TSaisieTexteSurPlace ancienne = SaisieTexteSurPlace();
    std::deque<QString> Textes;
    QStringList Proposes;
    PortsTapes()
    {
        SaisieTexteSurPlace() = [this](QWidget*, const QRect&, QString& ATexte) {
            Proposes << ATexte;
            if (Textes.empty())
                return false;
            ATexte = Textes.front();
            Textes.pop_front();
            return !ATexte.isNull();
        };
    }
    ~PortsTapes() { SaisieTexteSurPlace() = ancienne; }
};

// The window is a member here, so it is destroyed before the base bench with its link and
// settings. Ouvrir must be called before f is used, and after the table and the Modifiable flag
// are set.
struct BancListes : BancEcranClient {
    std::unique_ptr<TEcranClient> ecran;
    TFrameParamConnexionDansEtab* f = nullptr;
    Frappes frappes;
    void Ouvrir()
    {
        ecran = std::make_unique<TEcranClient>(&lien, stockage.get());
        ecran->resize(800, 585);
        ecran->show();
        // Lets the layout settle, because the clicks are aimed at cell positions computed from it.
        QCoreApplication::processEvents();
        f = ecran->FrameDansEtab();
        frappes.Installer(f);
    }
};

TEST(EcranClientListes, AClickChoosesInOneListOnlyAndADoubleClickConnects)
{
    BancListes b;
    b.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                           QStringLiteral("Annexe")});
    b.Ouvrir();
    TKorSkinListe* decouverte = b.f->ListeConnexions();
    TKorSkinListe* directe = b.f->ListeConnexionsDirectes();
    // Row 0 holds the titles, so row 1 is the first server.
    QTest::mouseClick(decouverte->Liste(), Qt::LeftButton, {}, Centre(decouverte, 0, 1));
    EXPECT_EQ(b.f->LigneDecouverteChoisie(), 0);
    EXPECT_TRUE(b.f->BtnConnexion()->isEnabled());
    EXPECT_TRUE(b.ecran->CmdConnexion()->isEnabled());
    // The first data row of the direct list lies under its creation row.
    QTest::mouseClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 0, 2));
    EXPECT_EQ(b.f->LigneDirecteChoisie(), 0);
    // The same exclusive choice as with the frame's methods, this time checked through clicks and
    // in both directions.
    EXPECT_EQ(decouverte->GetNombreLignesSelectionnees(), 0);
    EXPECT_TRUE(b.f->BtnConnexion()->isEnabled());
    QTest::mouseClick(decouverte->Liste(), Qt::LeftButton, {}, Centre(decouverte, 1, 2));
    EXPECT_EQ(directe->GetNombreLignesSelectionnees(), 0);
    EXPECT_EQ(b.f->LigneDecouverteChoisie(), 1);

    // A hand over the data cells, an arrow over the titles.
    QTest::mouseMove(decouverte->Liste(), Centre(decouverte, 1, 2));
    // The shape is set from the cell under the pointer, so the mouse has to be moved before it is
    // read.
    EXPECT_EQ(decouverte->Liste()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(decouverte->Liste(), Centre(decouverte, 1, 0));
    EXPECT_EQ(decouverte->Liste()->cursor().shape(), Qt::ArrowCursor);

    // A double click on a discovery row connects to that server.
    QTest::mouseDClick(decouverte->Liste(), Qt::LeftButton, {}, Centre(decouverte, 1, 3));
    EXPECT_EQ(b.lien.Connexions, QStringList{QStringLiteral("10.0.0.7:49500:2")});
    // No text entry was opened: in this list a double click does not edit.
    EXPECT_TRUE(b.frappes.Proposes.isEmpty());
}

TEST(EcranClientListes, TheCreationRowTakesAddressThenPortThenDesignation)
{
    BancListes b;
    b.Ouvrir();
    TKorSkinListe* directe = b.f->ListeConnexionsDirectes();
    // The address and the designation share this queue. The port goes through the other hook and
    // has a queue of its own.
    b.frappes.Textes = {QStringLiteral("  192.168.1.20 "), QStringLiteral("Salle B")};
    PortsTapes ports;
    ports.Textes = {QStringLiteral("49 800")};
    // A single click on the creation row runs the three entries one after the other before it
    // returns.
    QTest::mouseClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 0, 1));
    // The address starts empty, the port proposed is the link's.
    EXPECT_EQ(b.frappes.Proposes, (QStringList{QString(), QString()}));
    EXPECT_EQ(ports.Proposes, QStringList{QStringLiteral("49500")});
    ASSERT_EQ(b.f->NombreServeursDirects(), 1);
    EXPECT_EQ(b.f->CelluleDirecte(0, 0).Texte, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(b.f->CelluleDirecte(0, 1).Texte, QStringLiteral("49800"));
    EXPECT_EQ(b.f->CelluleDirecte(0, 2).Texte, QStringLiteral("Salle B"));
    EXPECT_EQ(b.f->LigneDirecteChoisie(), 0);
    EXPECT_EQ(b.lien.Ecritures, 1);
    // The creation row is emptied after a success, ready for another server.
    EXPECT_EQ(b.f->CelluleDirecte(-1, 0).Texte, QString());
    EXPECT_TRUE(b.messages.isEmpty());

    // Cancelled at the port: nothing created, nothing pending.
    b.frappes.Textes = {QStringLiteral("10.0.0.1")};
    // The only port text was used above, so the port entry finds an empty queue and cancels. The
    // address already typed is thrown away with it.
    QTest::mouseClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 0, 1));
    EXPECT_EQ(b.f->NombreServeursDirects(), 1);
    EXPECT_EQ(b.f->CelluleDirecte(-1, 0).Texte, QString());
    EXPECT_EQ(b.lien.Ecritures, 1);
}

// The duplicate is noticed once the three values are typed, so the message comes after the
// designation.
TEST(EcranClientListes, ARefusedCreationGoesBackToTheAddress)
{
    BancListes b;
    b.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                           QStringLiteral("Annexe")});
    b.Ouvrir();
    TKorSkinListe* directe = b.f->ListeConnexionsDirectes();
    // The same address and port again, then a cancel at the address.
    b.frappes.Textes = {QStringLiteral("relais.exemple.fr"), QStringLiteral("Doublon"), QString()};
    PortsTapes ports;
    ports.Textes = {QStringLiteral("49600")};
    QTest::mouseClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 0, 1));
    EXPECT_EQ(b.messages,
              QStringList{QStringLiteral("modal||Cette adresse IP et ce port TCP sont déjà présents dans la liste ! ")});
    ASSERT_EQ(b.frappes.Proposes.size(), 3);
    // The third entry starts from the refused address instead of an empty text, so it can be
    // corrected without typing it again. The queued null text then ends the attempt.
    EXPECT_EQ(b.frappes.Proposes[2], QStringLiteral("relais.exemple.fr"));
    EXPECT_EQ(b.f->NombreServeursDirects(), 1);
    EXPECT_EQ(b.lien.Ecritures, 0);
    EXPECT_EQ(b.f->CelluleDirecte(-1, 0).Texte, QString());
}

TEST(EcranClientListes, ADoubleClickEditsTheCellAndDeleteRemovesTheServer)
{
    BancListes b;
    b.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                           QStringLiteral("Annexe")});
    b.Ouvrir();
    TKorSkinListe* directe = b.f->ListeConnexionsDirectes();
    b.frappes.Textes = {QStringLiteral(" Annexe B ")};
    // Column 2 is the designation and row 2 the first server, below the titles and the creation
    // row.
    QTest::mouseDClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 2, 2));
    // The entry starts from the value in the cell; what is typed is trimmed before it is stored.
    EXPECT_EQ(b.frappes.Proposes.value(0), QStringLiteral("Annexe"));
    EXPECT_EQ(b.f->CelluleDirecte(0, 2).Texte, QStringLiteral("Annexe B"));
    EXPECT_EQ(b.f->HintServeurDirect(0), QStringLiteral("Annexe B"));
    EXPECT_EQ(b.lien.Ecritures, 1);

    // An empty address is refused; the entry stays open until cancelled.
    b.frappes.Proposes.clear();
    // Three spaces are trimmed to nothing and refused, which opens the entry a second time. The
    // null text then cancels it, hence two proposals.
    b.frappes.Textes = {QStringLiteral("   "), QString()};
    QTest::mouseDClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 0, 2));
    EXPECT_EQ(b.messages, QStringList{QStringLiteral("modal||L'adresse IP saisie est soit invalide, soit déjà dans la "
                                                     "liste pour un même port TCP !")});
    EXPECT_EQ(b.frappes.Proposes.size(), 2);
    EXPECT_EQ(b.f->CelluleDirecte(0, 0).Texte, QStringLiteral("relais.exemple.fr"));

    // Delete acts on the chosen row, so the row is clicked first.
    QTest::mouseClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 0, 2));
    ASSERT_EQ(b.f->LigneDirecteChoisie(), 0);
    QTest::keyClick(directe->Liste(), Qt::Key_Delete);
    EXPECT_EQ(b.f->NombreServeursDirects(), 0);
    EXPECT_EQ(b.Table().NombreDansEtablissement(), 0);
    // One save for the designation and one for the deletion; the refused address made none.
    EXPECT_EQ(b.lien.Ecritures, 2);
    // The choice went away with the row, so there is no longer a server to connect to.
    EXPECT_FALSE(b.f->BtnConnexion()->isEnabled());
}

TEST(EcranClientListes, SettingsThatCannotChangeShowNoCreationRowAndEditNothing)
{
    BancListes b;
    // Set before the window is opened, so that the list is built without its creation row.
    b.stockage->Modifiable = false;
    b.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                           QStringLiteral("Annexe")});
    b.Ouvrir();
    TKorSkinListe* directe = b.f->ListeConnexionsDirectes();
    // With the titles as the only fixed row, the first server moves up to grid row 1. The double
    // click below aims there, not at row 2 as in the other tests.
    EXPECT_EQ(directe->FixedRows(), 1);
    EXPECT_EQ(directe->RowCount(), 2);
    EXPECT_FALSE(directe->SorvOptions() & Opt(TSorvOption::AvecCreation));
    EXPECT_FALSE(b.f->BtnDefaut()->isVisible());
    QTest::mouseDClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 2, 1));
    EXPECT_TRUE(b.frappes.Proposes.isEmpty());
    // Still chosen and connected to.
    EXPECT_EQ(b.f->LigneDirecteChoisie(), 0);
    QTest::keyClick(directe->Liste(), Qt::Key_Delete);
    // The row was chosen when the key was sent, so it is the locked settings that kept the server.
    EXPECT_EQ(b.f->NombreServeursDirects(), 1);
    b.f->Connecter();
    EXPECT_EQ(b.lien.Connexions, QStringList{QStringLiteral("relais.exemple.fr:49600:-1")});
}

// The same creation through the list's own in-place editors: each editor
// that opens gets the next text and Return.
TEST(EcranClientListes, TheInPlaceEditorsEnterANewServer)
{
    BancListes b;
    b.Table().Creer(TypeCoordonneesServeur{false, 0, QStringLiteral("relais.exemple.fr"), QStringLiteral("49600"),
                                           QStringLiteral("Annexe")});
    b.Ouvrir();
    // Replaces the scripted hook that Ouvrir installed by the real cell editor. The port hook was
    // not replaced in this test.
    b.f->Saisir = [](TSorvStringList* l, int c, int r, QString& t, int m) { return SaisirDansCellule(l, c, r, t, m); };
    QStringList textes{QStringLiteral("10.9.9.9"), QStringLiteral("49777"), QStringLiteral("Labo")};
    // The last editor handled. The timer fires several times while one editor is open, and without
    // this check the same editor would be given two texts.
    QObject* dernier = nullptr;
    int tours = 0;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        auto* e = dynamic_cast<QWidget*>(ControleDynamiqueSaisie());
        if (!e || e == dernier)
            return;
        dernier = e;
        // Never left waiting: past the texts, or too long, an Escape ends it.
        if (textes.isEmpty() || ++tours > 10) {
            QTest::keyClick(e, Qt::Key_Escape);
            return;
        }
        // One text left means that the designation editor is open, with the address and the port
        // already entered in the row.
        if (textes.size() == 1)
            GarderImage(b.ecran->grab().toImage(), QStringLiteral("ecran-client-saisie-serveur.png"));
        // Selects the proposed text so that typing replaces it. The port starts as 49500, and the
        // new digits would otherwise be added to it.
        if (auto* ligne = qobject_cast<QLineEdit*>(e))
            ligne->selectAll();
        // The text leaves the queue before Return is sent, so the next editor finds the following
        // one.
        QTest::keyClicks(e, textes.takeFirst());
        QTest::keyClick(e, Qt::Key_Return);
    });
    // Must be running before the click, which does not return until the entries are finished.
    minuterie.start(10);
    TKorSkinListe* directe = b.f->ListeConnexionsDirectes();
    QTest::mouseClick(directe->Liste(), Qt::LeftButton, {}, Centre(directe, 0, 1));
    minuterie.stop();
    EXPECT_TRUE(textes.isEmpty());
    ASSERT_EQ(b.f->NombreServeursDirects(), 2);
    // The key is looked up with an empty designation although "Labo" was typed: address and port
    // are enough to find the server, and 0 would mean that it is not there.
    ASSERT_NE(b.Table().IndexCle()->NumeroPourCle(TypeCoordonneesServeur{false, 0, QStringLiteral("10.9.9.9"),
                                                                         QStringLiteral("49777"), QString()}),
              0u);
    b.f->ChoisirServeurDecouvert(0);
    GarderImage(b.ecran->grab().toImage(), QStringLiteral("ecran-client-listes.png"));
}

} // namespace
} // namespace sorv

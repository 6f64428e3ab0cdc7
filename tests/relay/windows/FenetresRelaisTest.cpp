// The relay in window mode in the test process, its link to a main server
// over loopback: the main window disabled under the "Connexion" dialog, a
// login accepted, refused then accepted, or cancelled back to the server
// choice; pictures of each window.
#include "tests/relay/support/BancFenetresRelais.h"

#include "net/roles/KorRelais.h"
#include "relay/windows/connection/EcranClient.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "relay/windows/main/AdministrationEcranPrincipalRelais.h"
#include "relay/windows/main/ApplicationRelaisFenetres.h"
#include "relay/windows/main/EcranPrincipalRelais.h"
#include "tests/app/DossiersServices.h"
#include "tests/net/roles/BancRoles.h"
#include "tests/peers/ServeurPrincipalEssai.h"
#include "tests/relay/support/PairServeurPrincipal.h"
#include "tests/support/ImagesEssai.h"
#include "ui/buttons/FlatBoutonImage.h"
#include "relay/windows/main/BoutonActivation.h"
#include "ui/inputs/Saisies.h"
#include "core/services/OptionsCommunProduits.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace sorv::essai {
namespace {

// Starts the windowed relay and gives the tests short ways to read its state, type a password and
// wait for the dialog. The states they rely on are 6 while the dialog waits, 8 after a refusal, 11
// once in service and 1 on the server choice.
class FenetresRelais : public BancFenetresRelais {
protected:
    void DemarrerFenetres(const QStringList& AArguments)
    {
        // The arguments must be in place before the application is created and initialised, as
        // they decide whether it goes to the login or to the server choice.
        TCmdLine::DefinirArguments(AArguments);
        fenetres = CreerApplicationKorvane<AppliFenetresEssai>();
        // The settings file and the ports are set between creation and Initialiser, so that
        // start-up uses them and not the defaults.
        fenetres->FichierParametres = dossier.filePath(QStringLiteral("relais.xcfg"));
        // Port 0 lets the system pick a free one, so runs can't clash over a fixed port. A test
        // that needs the real number asks the server for it afterwards.
        fenetres->PortTcpRelais = QStringLiteral("0");
        fenetres->PortUdpRelais = QStringLiteral("0");
        fenetres->Initialiser();
        fenetres->LancerApplication();
    }
    uint8_t EtatFenetres() const { return fenetres->Personnalisation()->Etat(); }
    TDlgVerificationMDP* Dialogue() const { return fenetres->DialogueMotDePasse(); }
    bool DialogueEnAttente() const
    {
        // The state is tested first, so the dialog is not touched before state 6. The OK button
        // counts too: it is disabled once clicked, which tells a dialog ready for typing from one
        // whose login is still being handled.
        return EtatFenetres() == 6 && Dialogue()->isVisible() && Dialogue()->BoutonOK()->isEnabled();
    }
    void Taper(const QString& AMotDePasse)
    {
        // Sends real key presses, which add to what the field already holds; nothing is cleared
        // first.
        QTest::keyClicks(Dialogue()->ChampMotDePasse(), AMotDePasse);
    }
    // Pictures for the eye, when a folder is given.
    static void Photo(QWidget* AFenetre, const char* ANom)
    {
        if (ImagesGardees())
            GarderImage(AFenetre->grab().toImage(), QStringLiteral("%1.png").arg(QLatin1String(ANom)));
    }
    QStringList Ligne(uint16_t APort) const
    {
        // Program name, address, port, as on a real command line. The test without a server passes
        // the program name alone.
        return {QStringLiteral("sorv-relay"), QStringLiteral("127.0.0.1"), QString::number(APort)};
    }

};

TEST_F(FenetresRelais, ValidLoginEnablesTheMainWindowAndStartsTheListener)
{
    TPairServeurPrincipal serveur;
    // The port goes into the relay's command line, so without a real one there is nothing to
    // connect to and the test stops here.
    ASSERT_NE(serveur.Port, 0);
    DemarrerFenetres(Ligne(serveur.Port));
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); }));

    // The main window waits, disabled, under the dialog.
    TEcranPrincipalRelais* principale = fenetres->FichePrincipale();
    EXPECT_TRUE(principale->isVisible());
    // Shown but disabled until the login is accepted, so the operator sees the window without
    // being able to use it.
    EXPECT_FALSE(principale->isEnabled());
    EXPECT_FALSE(fenetres->EcranClient()->isVisible());
    EXPECT_EQ(Dialogue()->Caption(), QStringLiteral("Connexion"));
    EXPECT_EQ(Dialogue()->LUserName->text(), QStringLiteral("Identifiant de connexion :"));
    EXPECT_EQ(Dialogue()->UtilisateurAffiche(), QStringLiteral("SPR"));
    EXPECT_TRUE(Dialogue()->MotDePasseVide());
    EXPECT_EQ(Dialogue()->LibelleBoutonOK(), QStringLiteral("Valider"));
    EXPECT_EQ(FichePrincipale(), principale);
    Photo(Dialogue(), "connexion");
    Photo(principale, "principale-attente");

    Taper(QStringLiteral("secret-spr"));
    QTest::mouseClick(Dialogue()->BoutonOK(), Qt::LeftButton);
    // The answer comes back over the network, so the state has to be waited for rather than read
    // after the click.
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 11; })) << Trace();
    EXPECT_TRUE(principale->isEnabled());
    EXPECT_TRUE(principale->isVisible());
    EXPECT_FALSE(Dialogue()->isVisible());
    // The listener starts as a result of the login, with no click on the activation button.
    EXPECT_TRUE(fenetres->ServeurRelais()->GetTcpActif());
    EXPECT_EQ(principale->LabelEtat()->text(), QStringLiteral("Relais en service"));
    // The base the main server announced.
    EXPECT_FALSE(principale->LabelNomBase()->text().isEmpty());
    // The guest and the supervisor typed in the dialog identified the link.
    TInformationsConnexion* info = InformationsConnexionRelais();
    EXPECT_TRUE(info->GetLogin().MemeValeurQue(QStringLiteral("INV")));
    EXPECT_TRUE(info->GetLoginEtendu().MemeValeurQue(QStringLiteral("SPR")));
    EXPECT_TRUE(info->GetMotDePasseEtendu().MemeValeurQue(QStringLiteral("secret-spr")));
    Photo(principale, "principale-en-service");
}

TEST_F(FenetresRelais, RefusedLoginShowsTheDialogAgain)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerFenetres(Ligne(serveur.Port));
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); }));
    Taper(QStringLiteral("faux"));
    QTest::mouseClick(Dialogue()->BoutonOK(), Qt::LeftButton);
    // Read at once after the click. This makes DialogueEnAttente false, so the wait further down
    // can't succeed on the dialog as it was before the refusal.
    EXPECT_FALSE(Dialogue()->BoutonOK()->isEnabled());
    // Waiting for the refusal first proves that the server's answer was handled, not just that the
    // dialog became usable again.
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 8; })) << Trace();
    // Refused: the dialog again, its field empty, the listener still stopped.
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); })) << Trace();
    // This matters for the second try: keys are added to the field, so leftover text would send
    // "fauxsecret-spr".
    EXPECT_TRUE(Dialogue()->MotDePasseVide());
    EXPECT_FALSE(fenetres->FichePrincipale()->isEnabled());
    EXPECT_FALSE(fenetres->ServeurRelais()->GetTcpActif());

    Taper(QStringLiteral("secret-spr"));
    QTest::mouseClick(Dialogue()->BoutonOK(), Qt::LeftButton);
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 11; })) << Trace();
    EXPECT_TRUE(fenetres->FichePrincipale()->isEnabled());
    EXPECT_TRUE(fenetres->ServeurRelais()->GetTcpActif());
}

// An in-place edit shown until its loop is told to stop.
class TEditeurEssai : public TObjetInterfacable, public virtual IControleDynamiqueSaisie {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IControleDynamiqueSaisie)
    TEditeurEssai() : TObjetInterfacable(true) {}
    // Does nothing on purpose: the end of the edit is seen through EtatSaisie alone.
    void TerminerSaisie(bool) override {}
    // The edit counts as running while the shared state is 0, the value the test sets before
    // registering it.
    bool SaisieEnCours() override { return EtatSaisie() == 0; }
};

// What each message finds when it is shown: the edit, the idle processing.
class TMessagesObserves : public TObjetInterfacable, public virtual IGestionMessageSimple {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IGestionMessageSimple)
    explicit TMessagesObserves(TApplicationKorvane* AApplication)
        : TObjetInterfacable(true), FApplication(AApplication)
    {
    }
    // Returns the default answer for the kind of message, so no message waits for an operator.
    int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AGenre, uint8_t, QObject*,
                            bool, bool) override
    {
        Noter(AMessage, ATitre);
        return ReponseParDefautMessage(AGenre);
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t, uint8_t, uint8_t,
                                  bool) override
    {
        Noter(AMessage, ATitre);
    }
    bool GetOption() override { return false; }
    // Reads the edit state and the idle flag at the moment the message is shown, because idle
    // processing is switched back on afterwards. Each entry is title, text, edit and idle joined
    // by bars; an empty title leaves the entry starting with a bar.
    void Noter(const QString& AMessage, const QString& ATitre)
    {
        Vus << ATitre + u'|' + AMessage +
                   (EtatSaisie() ? QStringLiteral("|saisie terminée") : QStringLiteral("|saisie en cours")) +
                   (FApplication->InactiviteActive ? QStringLiteral("|inactivité active")
                                                   : QStringLiteral("|inactivité suspendue"));
    }
    QStringList Vus;

private:
    // Not owned; the observer must not be called once the application is gone.
    TApplicationKorvane* FApplication;
};

TEST_F(FenetresRelais, ADisconnectionEndsTheEditInProgressBeforeItsMessage)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerFenetres(Ligne(serveur.Port));
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); }));
    Taper(QStringLiteral("secret-spr"));
    QTest::mouseClick(Dialogue()->BoutonOK(), Qt::LeftButton);
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 11; })) << Trace();

    IPtr<TEditeurEssai> editeur(New<TEditeurEssai>());
    // Marks an edit as in progress before the editor is registered, so the disconnection finds
    // something to end.
    EtatSaisie() = 0;
    SetControleDynamiqueSaisie(editeur.get());
    IPtr<TMessagesObserves> observes(New<TMessagesObserves>(fenetres));
    // Put on top of the fixture's own handler, so the messages from here on come to the observer.
    pile->Empiler(observes.get());
    // A failed ASSERT returns from the test at once, so the clean-up sits in a destructor. It is
    // declared after the editor and the observer and therefore runs before either pointer is
    // released.
    struct Retour {
        IPileGestionMessageSimple* Pile;
        ~Retour()
        {
            Pile->Depiler();
            SetControleDynamiqueSaisie(nullptr);
            // The edit state is shared by the whole process, so it must not carry over into the
            // next test.
            EtatSaisie() = 0;
        }
    } retour{pile.get()};

    // The main server sends the relay away, as its administrator would.
    serveur.Ecrire("deconnecter " + QByteArray::number(fenetres->ClientRelais()->GetIdentConnexionDirecte()) +
                   " 2");
    // Looks for one word in the recorded messages, since others may be shown during the
    // disconnection.
    const auto dit = [&] { return !observes->Vus.filter(QStringLiteral("administrateur")).isEmpty(); };
    ASSERT_TRUE(Pas(dit)) << Trace() << observes->Vus.join(u'\n').toStdString();
    // The leading bar is the empty title. The rest proves the order: the edit had ended and idle
    // processing was suspended before the message appeared.
    EXPECT_EQ(observes->Vus.filter(QStringLiteral("administrateur")).join(u'\n').toStdString(),
              "|Votre connexion a été interrompue par l'administrateur système|saisie terminée|inactivité suspendue");
    // Ended from outside, its text kept; idle processing back afterwards.
    EXPECT_TRUE(SaisieValidee(EtatSaisie()));
    // Idle processing is off only while the message is up.
    EXPECT_TRUE(fenetres->InactiviteActive);
}

TEST_F(FenetresRelais, CancelReturnsToTheClientConnectionWindow)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerFenetres(Ligne(serveur.Port));
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); }));
    QTest::mouseClick(Dialogue()->BoutonAnnuler(), Qt::LeftButton);
    // Cancelling leads back to state 1, the same one reached when the relay starts without a
    // server.
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 1; })) << Trace();
    EXPECT_TRUE(fenetres->EcranClient()->isVisible());
    EXPECT_FALSE(fenetres->FichePrincipale()->isVisible());
    EXPECT_FALSE(Dialogue()->isVisible());
    EXPECT_FALSE(fenetres->ServeurRelais()->GetTcpActif());
    // Nothing moves on without the operator.
    EXPECT_FALSE(Pas([this] { return EtatFenetres() != 1; }, 300));
    Photo(fenetres->EcranClient(), "ecran-client");
}

TEST_F(FenetresRelais, WithoutAServerTheChoiceWindowComesFirst)
{
    // With no address or port the relay has nothing to connect to, so the login dialog is skipped.
    DemarrerFenetres({QStringLiteral("sorv-relay")});
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 1; })) << Trace();
    EXPECT_TRUE(fenetres->EcranClient()->isVisible());
    EXPECT_FALSE(fenetres->FichePrincipale()->isVisible());
    EXPECT_FALSE(Dialogue()->isVisible());
    EXPECT_EQ(fenetres->EcranClient()->LabelTitre->text(), QStringLiteral("Relais Sorv"));
    EXPECT_TRUE(fenetres->EcranClient()->windowTitle().startsWith(QStringLiteral("Relais Sorv")));
    // The application's title: "Sorv" and the year label; not Qt's
    // displayed name, which the platform would append to every caption.
    EXPECT_TRUE(fenetres->TitreApplication().startsWith(QStringLiteral("Sorv "))) << fenetres->TitreApplication().toStdString();
    // Qt returns the application name when no display name was set, so both an empty value and
    // that name mean it was left alone.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty() ||
                QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName())
        << QGuiApplication::applicationDisplayName().toStdString();
}

TEST_F(FenetresRelais, TheLockButtonLocksAndTheWelcomePictureCoversThePages)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    // In debug mode the lock button carries its countdown.
    OptionsCommunProduits().debug = true;
    struct Retour {
        // Puts the shared flag back on every way out, including a failed ASSERT.
        ~Retour() { OptionsCommunProduits().debug = false; }
    } retour;
    DemarrerFenetres(Ligne(serveur.Port));
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); }));
    Taper(QStringLiteral("secret-spr"));
    QTest::mouseClick(Dialogue()->BoutonOK(), Qt::LeftButton);
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 11; })) << Trace();
    TEcranPrincipalRelais* principale = fenetres->FichePrincipale();
    const IPtr<IVerrouillageAdministrationAuthentification> verrou = VerrouillageAdministrationAuthentification();
    ASSERT_TRUE(verrou);
    EXPECT_FALSE(verrou->GetVerrouille());
    // Waits for a page to be open; otherwise finding no page after locking would prove nothing.
    ASSERT_TRUE(Pas([principale] { return principale->PageCourante() != nullptr; }));
    EXPECT_TRUE(principale->BtnVerrou()->isVisible());

    auto* decompte = principale->findChild<QLabel*>(QStringLiteral("TexteDelaiAvantVerrouillage"));
    ASSERT_NE(decompte, nullptr);
    // A running countdown ends with the two marks used for seconds. After locking, the same label
    // reads "off".
    EXPECT_TRUE(Pas([decompte] { return decompte->text().endsWith(QStringLiteral("''")); })) << Trace();
    // The countdown left of the button, both inside the widened panel.
    QWidget* panelDecompte = decompte->parentWidget();
    // One is added because right() is the last pixel inside the panel, so the two must touch with
    // neither gap nor overlap.
    EXPECT_EQ(panelDecompte->geometry().right() + 1, principale->BtnVerrou()->x());
    EXPECT_LE(principale->BtnVerrou()->geometry().right(), principale->PanelVerrou()->width());
    EXPECT_GE(panelDecompte->x(), 0);
    Photo(principale, "principale-decompte");

    principale->BtnVerrou()->Click();
    EXPECT_TRUE(verrou->GetVerrouille());
    EXPECT_TRUE(Pas([decompte] { return decompte->text() == QStringLiteral("off"); }));
    EXPECT_TRUE(principale->BtnVerrou()->Down());
    // Locking takes the page away rather than only disabling it, and the welcome picture shows in
    // its place.
    EXPECT_EQ(principale->PageCourante(), nullptr);
    EXPECT_TRUE(principale->ImageAccueil()->isVisible());
    Photo(principale, "principale-verrouillee");
}

TEST_F(FenetresRelais, StoppingWhileAUserIsConnectedAsksFirstThenStartsAgain)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerFenetres(Ligne(serveur.Port));
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); }));
    Taper(QStringLiteral("secret-spr"));
    QTest::mouseClick(Dialogue()->BoutonOK(), Qt::LeftButton);
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 11; })) << Trace();

    // A teacher logs in through the relay.
    TKorClient client;
    client.Echange().SetDelaiMaximal(5000);
    TReponse reponse;
    // Set before the login is sent, so the reply can't arrive unnoticed. It fills reponse, whose
    // first field turns true and ends the wait.
    client.SetSurReponseLogin([&reponse](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                         TypeResultatReponseLogin r) { reponse = {true, i, s, r}; });
    // The relay was started on port "0", so the number really in use is asked of the server.
    client.Connecter(QStringLiteral("127.0.0.1"), QString::number(fenetres->ServeurRelais()->GetPortTcpNum()));
    // The login must wait until the connection has its identifier; 0 means it is not established
    // yet.
    ASSERT_TRUE(Pas([&] { return client.GetIdentConnexionDirecte() != 0; }));
    Roles::IdentifierClient(&client, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Pas([&] { return reponse.Recue; }));
    const TypeNombresConnexionsParGenre n = NombresConnexionsParGenre(fenetres->ServeurRelais());
    // Adds up all the user kinds, so the test holds whichever kind this login is counted under.
    EXPECT_EQ(n[4] + n[5] + n[6] + n[7] + n[8] + n[9], 1);

    // The stop asks first (the recorder answers Yes), then goes ahead.
    TEcranPrincipalRelais* principale = fenetres->FichePrincipale();
    // Drops earlier messages, so that the count of 1 below stands for the stop's question alone.
    messages->Messages.clear();
    QTest::mouseClick(principale->BtnActivation(), Qt::LeftButton);
    ASSERT_EQ(messages->Messages.size(), 1) << Trace();
    EXPECT_TRUE(messages->Messages[0].contains(QStringLiteral("Un utilisateur est connecté.")));
    EXPECT_TRUE(messages->Messages[0].endsWith(QStringLiteral("Confirmez-vous l'arrêt du serveur ?")));
    // Read straight after the click: the question, its answer and the stop all happen within it.
    EXPECT_FALSE(fenetres->ServeurRelais()->GetTcpActif());
    EXPECT_EQ(principale->LabelEtat()->text(), QStringLiteral("Relais arrêté"));
    // The client learns of the closing over the network, so this has to be waited for, unlike the
    // server's own state.
    EXPECT_TRUE(Pas([&] { return !client.GetTcpActif(); }));
    Photo(principale, "principale-arretee");

    // Nobody connected: it starts again without a question.
    messages->Messages.clear();
    QTest::mouseClick(principale->BtnActivation(), Qt::LeftButton);
    EXPECT_TRUE(fenetres->ServeurRelais()->GetTcpActif());
    EXPECT_EQ(principale->LabelEtat()->text(), QStringLiteral("Relais en service"));
    QTest::mouseClick(principale->BtnActivation(), Qt::LeftButton);
    // Checked after a start and a second stop, so it covers both: with no user left, the stop goes
    // through without asking.
    EXPECT_TRUE(messages->Messages.isEmpty()) << Trace();
    EXPECT_FALSE(fenetres->ServeurRelais()->GetTcpActif());
}

TEST_F(FenetresRelais, TheFileMenuCreatesTheServiceWithThePasswordInItsCredentialsOnly)
{
    // Gives the folders where the unit and the credential files are looked for. It is set up
    // before the relay starts and lasts until the test ends.
    test::DossiersServices dossiers;
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerFenetres(Ligne(serveur.Port));
    ASSERT_TRUE(Pas([this] { return DialogueEnAttente(); }));
    Taper(QStringLiteral("secret-spr"));
    QTest::mouseClick(Dialogue()->BoutonOK(), Qt::LeftButton);
    ASSERT_TRUE(Pas([this] { return EtatFenetres() == 11; })) << Trace();
    TEcranPrincipalRelais* principale = fenetres->FichePrincipale();
    EXPECT_TRUE(principale->CmdEnregistrerLeService()->isEnabled());
    EXPECT_FALSE(principale->CmdDesEnregistrerLeService()->isEnabled());

    principale->CmdEnregistrerLeService()->trigger();
    // The same name is used for both files, with ".service" for the unit and ".cred" for the
    // secret.
    const QString nom = fenetres->GetIdentifiantServiceNT();
    QFile unite(dossiers.Unites() + QLatin1Char('/') + nom + QStringLiteral(".service"));
    ASSERT_TRUE(unite.open(QIODevice::ReadOnly)) << Trace();
    const QString texte = QString::fromUtf8(unite.readAll());
    // The unit must start the relay with the address and port of this session, plus "-svc".
    EXPECT_TRUE(texte.contains(QStringLiteral("\"127.0.0.1\" \"%1\" \"-svc\"").arg(serveur.Port))) << texte.toStdString();
    // The unit holds the command line, so the password must not appear there; it is expected in
    // the credential file only.
    EXPECT_FALSE(texte.contains(QStringLiteral("secret-spr")));
    QFile secret(dossiers.Secrets() + QLatin1Char('/') + nom + QStringLiteral(".cred"));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    TypeMotDePasseChiffre lu;
    // The file holds the encrypted password as hexadecimal text. Surrounding white space, such as
    // a final line break, is removed because it is not part of the digits.
    lu.DepuisChaineHexa(QString::fromLatin1(secret.readAll()).trimmed());
    EXPECT_TRUE(lu.MemeValeurQue(QStringLiteral("secret-spr")));
    EXPECT_FALSE(principale->CmdEnregistrerLeService()->isEnabled());
    EXPECT_TRUE(principale->CmdDesEnregistrerLeService()->isEnabled());

    messages->Messages.clear();
    principale->CmdDesEnregistrerLeService()->trigger();
    // Removing the service also deletes its unit file, and the menu offers creation again.
    EXPECT_FALSE(QFile::exists(unite.fileName()));
    ASSERT_EQ(messages->Messages.size(), 1);
    EXPECT_TRUE(messages->Messages[0].contains(QStringLiteral("a été supprimé"))) << Trace();
    EXPECT_TRUE(principale->CmdEnregistrerLeService()->isEnabled());
}

// The stop's veto counts the listener's connections by kind.
TEST(ConnexionsParGenre, UsersHttpServersAndRelaysVetoTheStop)
{
    struct Cas {
        TypeNombresConnexionsParGenre nombres;
        bool veto;
    };
    // The kind decides, not the total: 2 servers and 5 web services make 7 connections and still
    // let the stop through, while a single one at index 9 prevents it.
    const Cas cas[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},  // servers
        {{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, false},  // web services
        {{2, 0, 5, 0, 0, 0, 0, 0, 0, 0}, false},
        {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, true},   // an HTTP server
        {{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, true},   // a relay
        {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, true},   // a user in modification
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true},   // the supervisor
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ConnexionsEmpechentArret(c.nombres), c.veto);
}

// Asking without a server is allowed and gives zeros in every entry, which by the table above
// means no veto.
TEST(ConnexionsParGenre, NoServerCountsNothing)
{
    const TypeNombresConnexionsParGenre n = NombresConnexionsParGenre(nullptr);
    for (int32_t x : n)
        EXPECT_EQ(x, 0);
}

} // namespace
} // namespace sorv::essai

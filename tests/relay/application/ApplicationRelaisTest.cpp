// The relay's application object in the test process, linked to a main
// server built from the server role over loopback: its identity and ports,
// its services, the headless connection sequence, the pauses after a
// refusal, and the order of its stop.
#include "tests/relay/support/BancRelais.h"

#include "app/frame/ImplInformationApplication.h"
#include "app/update/MajAuto.h"
#include "core/services/RegistreIntf.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "net/link/InfosBasePublieeServeur.h"
#include "net/orders/Interlocuteurs.h"
#include "store/users/AccesBaseUtilisateurs.h"
#include "store/users/TablesUtilisateurs.h"
#include "net/roles/KorRelais.h"
#include "net/link/ModuleClientRelais.h"
#include "net/roles/ServeurIntf.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "platform/ServiceSystemd.h"
#include "ui/panels/MonsieurFicheIntf.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "tests/net/roles/BancRoles.h"
#include "tests/peers/ServeurPrincipalEssai.h"
#include "tests/relay/support/PairServeurPrincipal.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>

namespace sorv::essai {
namespace {

// Fixture of the cases below. It adds to BancRelais the command line that points the relay at a
// port, the list of states passed through without state 4, and access to the connection's
// settings.
class ApplicationRelais : public BancRelais {
protected:
    QStringList LigneVers(uint16_t APort) const
    {
        return {QStringLiteral("sorv-relay"), QStringLiteral("127.0.0.1"), QString::number(APort),
                QStringLiteral("-FichierMotDePasse"), QStringLiteral("mdp")};
    }
    // Copies etats without state 4 and without the repeats that its removal leaves side by side:
    // 2, 4, 2, 3 gives 2, 3. A state reached again after a different one is kept, so a sequence
    // that starts over still shows as 0, 1, 2, 3, 5, 0, 1, 2.
    QList<uint8_t> EtatsSansQuatre() const
    {
        QList<uint8_t> r;
        for (uint8_t e : etats)
            if (e != 4 && (r.isEmpty() || r.last() != e))
                r << e;
        return r;
    }
    // Looked up at each call, so a test that starts the application several times does not keep a
    // pointer from an earlier run.
    TInformationsConnexion* Informations() const { return InformationsConnexionRelais(); }
};

// Creates and frees the application without starting it, so no main server is needed here.
TEST_F(ApplicationRelais, IdentityPortsAndServiceName)
{
    // With the program's name alone on the command line, the four ports below are the ones held
    // when no option sets them.
    TCmdLine::DefinirArguments({QStringLiteral("sorv-relay")});
    auto* a = CreerApplicationKorvane<TAppliRelaisEssai>();
    EXPECT_EQ(a->PortUdpServeur, "55200");
    EXPECT_EQ(a->PortTcpServeur, "49500");
    EXPECT_EQ(a->PortUdpRelais, "55300");
    EXPECT_EQ(a->PortTcpRelais, "49600");
    EXPECT_EQ(a->GetCodeProduit(), "Sorv");
    const IPtr<IInformationApplication> identite = GetInformationApplication();
    ASSERT_TRUE(identite);
    EXPECT_EQ(identite->GetGenreComposant(), GC_Relais);
    // The pattern fixes only the shape. Decimal digits are also hexadecimal ones, so it cannot
    // tell where the version ends; the comparison with NomServiceRelais that follows settles the
    // exact name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^RelaisSorv[0-9]+[0-9a-f]+Service$"))
                    .match(a->GetIdentifiantServiceNT())
                    .hasMatch())
        << a->GetIdentifiantServiceNT().toStdString();
    EXPECT_EQ(a->GetIdentifiantServiceNT(),
              NomServiceRelais(identite->GetVersion(), QFileInfo(platform::CheminExecutable()).absolutePath()));
    EXPECT_TRUE(a->GetTitreServiceNT().startsWith(identite->GetNomComplet() + QLatin1Char(' ')));
    EXPECT_EQ(a->GetDescriptionServiceNT(), SServiceRelais);
    EXPECT_EQ(a->GetGroupeServiceNT(), "Sorv");
    // Nothing of the connection reaches the service's command line.
    EXPECT_TRUE(a->GetParametresServiceNT().isEmpty());
    // identite still holds a reference after this, so the check that follows is about the
    // registry's entry and not about the object's life.
    a->Free();
    EXPECT_FALSE(TSingletonDictionnaireExtensions::GetExtension(IInformationApplication::IID));
}

// The relay registers its identity only when none is there, and then
// removes only its own: an identity registered by another party outlives it.
TEST_F(ApplicationRelais, LeavesAnIdentityItDidNotRegister)
{
    TCmdLine::DefinirArguments({QStringLiteral("sorv-relay")});
    // Registered before the application is created, since a later registration would find the
    // relay's own identity already there. The checks compare pointers: an equal copy would not
    // pass.
    IPtr<IInformationApplication> autre(New<TInformationApplicationSorv>(
        QStringLiteral("AUTRE"), uint8_t(2), uint8_t(GC_Relais), true));
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, autre.get());
    auto* a = CreerApplicationKorvane<TAppliRelaisEssai>();
    EXPECT_EQ(GetInformationApplication().get(), autre.get());
    a->Free();
    EXPECT_EQ(GetInformationApplication().get(), autre.get());
    // The application left this entry in place, so the test removes it itself; otherwise later
    // tests in the same process would find it.
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
}

TEST_F(ApplicationRelais, ServiceNameFollowsVersionAndFolder)
{
    // Only the first two numbers show at the head of the name, written without a separator: 22, 0,
    // 3, 1 gives 220, and 23, 1 gives 231 further down.
    const TypeVersion v = TypeVersion::Create({22, 0, 3, 1});
    const QString nom = NomServiceRelais(v, QStringLiteral("/opt/sorv"));
    EXPECT_TRUE(nom.startsWith(QStringLiteral("RelaisSorv220")));
    EXPECT_TRUE(nom.endsWith(QStringLiteral("Service")));
    // The folder counts with its trailing separator, written or not.
    EXPECT_EQ(nom, NomServiceRelais(v, QStringLiteral("/opt/sorv/")));
    // The two folders differ by one final character, yet must give two names, so that two
    // installations side by side do not claim the same service.
    EXPECT_NE(nom, NomServiceRelais(v, QStringLiteral("/opt/sorv2")));
    EXPECT_TRUE(NomServiceRelais(TypeVersion::Create({23, 1}), QStringLiteral("/opt/sorv")).startsWith("RelaisSorv231"));
}

TEST_F(ApplicationRelais, RegistersItsServicesAndLeavesTheRegistryAsItFoundIt)
{
    // Taken before anything is started. Comparing the whole text after the stop also catches
    // entries that this test does not name. The main server is still alive at that point, so it
    // must not have left any entry of its own either.
    const QString avant = TSingletonDictionnaireExtensions::FormatterExtensions();
    TServeurPrincipal serveur;
    ASSERT_TRUE(serveur.Actif);
    Demarrer(LigneVers(serveur.Role->GetPortTcpNum()));
    EXPECT_TRUE(TSingletonDictionnaireExtensions::GetExtension(IInformationsConnexion::IID));
    EXPECT_TRUE(TSingletonDictionnaireExtensions::GetExtension(IPersonnalisationRelais::IID));
    EXPECT_TRUE(TSingletonDictionnaireExtensions::GetExtension(IJournauxEvenements::IID));
    EXPECT_TRUE(TSingletonDictionnaireExtensions::GetExtension(IPersistanceParametresApplicatif::IID));
    EXPECT_TRUE(TSingletonDictionnaireExtensions::GetExtension(IMonsieurFiche::IID));
    EXPECT_TRUE(AdministrationAuthentification());
    EXPECT_TRUE(VerrouillageAdministrationAuthentification());
    const IPtr<IGestionnaireInterlocuteurs> interlocuteurs = GetGestionnaireInterlocuteurs();
    ASSERT_TRUE(interlocuteurs);
    for (int32_t ident : {8, 16}) {
        // Declared inside the loop, so that finding interlocutor 8 cannot hide a missing 16.
        IPtr<IInterlocuteur> i;
        interlocuteurs->Trouver(ident, i);
        EXPECT_TRUE(i) << ident;
    }
    ASSERT_TRUE(app->ServeurRelais());
    // The listener is the process's server, and what its administration drives.
    EXPECT_EQ(GetServeur().get(), static_cast<IServeur*>(app->ServeurRelais()));
    IPtr<IAdministrationGestionPublication> admin = GetAdministrationGestionPublication();
    ASSERT_TRUE(admin);
    // The cast gives access to the Serveur field, which the interface does not show. adapteur is a
    // plain pointer, valid only as long as admin keeps the object alive.
    auto* adapteur = dynamic_cast<TAdminRelaisPublication*>(admin.get());
    ASSERT_TRUE(adapteur);
    EXPECT_EQ(adapteur->Serveur.get(), GetServeur().get());
    // The two roles must point at each other: a partner set on one side only would fail one of
    // these two checks.
    EXPECT_EQ(app->ClientRelais()->Partenaire(), app->ServeurRelais());
    EXPECT_EQ(app->ServeurRelais()->Partenaire(), app->ClientRelais());
    // admin is deliberately still held across the stop, to see what a late user of the
    // administration would find.
    Arreter();
    EXPECT_EQ(TSingletonDictionnaireExtensions::FormatterExtensions(), avant);
    // An administration still held no longer reaches the freed listener.
    EXPECT_FALSE(adapteur->Serveur);
    // Released only after the check on adapteur, which must not be used from here on.
    admin = nullptr;
    // The settings document was written back.
    EXPECT_TRUE(QFileInfo::exists(dossier.filePath(QStringLiteral("relais.xcfg"))));
}

// The machine's settings reach what reads them (the update's service among
// them) while the relay runs; headless, the update has no dialog.
TEST_F(ApplicationRelais, ReadsTheMachineSettingsAndHasNoUpdateDialogHeadless)
{
    // The folder, its file and the variable must all be in place before Demarrer, as the settings
    // are looked for while the relay runs.
    const QString machine = dossier.filePath(QStringLiteral("registre-machine"));
    TVariable variable("SORV_REGISTRE_MACHINE", QFile::encodeName(machine));
    ASSERT_TRUE(QDir().mkpath(machine));
    QFile f(QDir(machine).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MiseAJour]\nAdresseService=https://maj.ecole.test/soapInfos.php\n");
    // QFile buffers what is written; closing it puts the text on disk before the relay reads the
    // file.
    f.close();
    Demarrer({QStringLiteral("sorv-relay")});
    EXPECT_EQ(AdresseServiceMajParDefaut(), "https://maj.ecole.test/soapInfos.php");
    EXPECT_FALSE(FabriqueFicheMajAutoDefinie());
    Arreter();
    EXPECT_FALSE(TSingletonDictionnaireExtensions::GetExtension(ILectureRegistre::IID));
    // The file still holds the other address here, so getting the default back shows that the
    // address came through the reader that was just unregistered and was not kept.
    EXPECT_EQ(AdresseServiceMajParDefaut(), SAdresseServiceMajParDefaut);
}

TEST_F(ApplicationRelais, RefusesToStartFromARemoteDrive)
{
    const QString avant = TSingletonDictionnaireExtensions::FormatterExtensions();
    TCmdLine::DefinirArguments({QStringLiteral("sorv-relay")});
    // The steps are written out here because Distant has to be set between the creation and the
    // launch. Using the fixture's app lets Arreter clean up as for the other tests.
    app = CreerApplicationKorvane<TAppliRelaisEssai>();
    app->Distant = true;
    app->FichierParametres = dossier.filePath(QStringLiteral("relais.xcfg"));
    app->Initialiser();
    try {
        app->LancerApplication();
        // ADD_FAILURE records the failure without leaving the test, so the stop below still runs
        // if the launch was wrongly accepted.
        ADD_FAILURE() << "started";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SExecutionDistanteInterdite);
    }
    ASSERT_FALSE(messages->Messages.isEmpty());
    EXPECT_EQ(messages->Messages.last(), QLatin1Char('|') + SExecutionDistante);
    // Finaliser still runs and releases everything.
    Arreter();
    EXPECT_EQ(TSingletonDictionnaireExtensions::FormatterExtensions(), avant);
}

TEST_F(ApplicationRelais, HeadlessSequenceLogsInAsGuestAndSupervisorThenListens)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    Demarrer(LigneVers(serveur.Port));
    const TypeVersion attendue = TypeVersion::Create({22, 0, 1, 0});
    Informations()->SetVersion(attendue);
    // Before identifying, the main server's profiles came ("Principal");
    // the published base's profile is the base's single one (none here).
    ASSERT_TRUE(Avancer([this] { return Etat() == 7; })) << Trace();
    // The sequence is watched in two stages: up to state 7 to look at the profiles before the
    // login, then on to 11. The ASSERT protects the next line, which uses the pointer.
    ASSERT_TRUE(GetXiProfilsServeur());
    EXPECT_EQ(GetXiProfilsServeur()->GetNombreArticles(), 1);
    EXPECT_EQ(GetNumeroProfilServeurBasePubliee(), GetXiProfilsServeur()->GetNumeroMonoProfil());
    ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
    // State 6 is not on this path. State 10 is the one that
    // LoginWithoutActivationLeavesTheListenerStopped expects to be missing when the listener is
    // not to be started.
    EXPECT_EQ(EtatsSansQuatre(), (QList<uint8_t>{0, 1, 2, 3, 5, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(app->ServeurRelais()->GetTcpActif());
    EXPECT_EQ(Informations()->GetAdresse(), "127.0.0.1");
    // The version was set on the connection's settings before the sequence advanced; the link's
    // role must have received it from there.
    EXPECT_EQ(app->ClientRelais()->VersionAttendue(), attendue);
    // The listener describes the base the main server publishes.
    EXPECT_EQ(app->ModuleServeurRelais()->NomBase(), "Lycee.profils");
    EXPECT_EQ(app->ModuleServeurRelais()->NomSecondaire(), "BASE-ESSAI");
    // The guest with the supervisor as extended login.
    EXPECT_TRUE(Informations()->GetLogin().MemeValeurQue(QStringLiteral("INV")));
    EXPECT_TRUE(Informations()->GetLoginEtendu().MemeValeurQue(QStringLiteral("SPR")));
    EXPECT_TRUE(Informations()->GetMotDePasse().MemeValeurQue(QString()));
    EXPECT_TRUE(Informations()->GetMotDePasseEtendu().MemeValeurQue(QStringLiteral("secret-spr")));
    EXPECT_EQ(app->ClientRelais()->FStatutDemande, TypeStatutConnection::DemandeInvite);

    // A client through the relay logs in.
    TKorClient client;
    client.Echange().SetDelaiMaximal(5000);
    TReponse reponse;
    // Installed before Connecter so that no answer can come unobserved. The handler only fills
    // reponse; the wait further down watches its Recue field.
    client.SetSurReponseLogin([&reponse](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                         TypeResultatReponseLogin r) { reponse = {true, i, s, r}; });
    client.Connecter(QStringLiteral("127.0.0.1"), QString::number(app->ServeurRelais()->GetPortTcpNum()));
    // The ident stays 0 until the connection is set up, and the client identifies itself only
    // after that.
    ASSERT_TRUE(Avancer([&] { return client.GetIdentConnexionDirecte() != 0; }));
    Roles::IdentifierClient(&client, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Avancer([&] { return reponse.Recue; }));
    EXPECT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);

    // At the stop the listener goes before the link, and the client is told.
    // The link's own handler belongs to its module: the test listens to the
    // events the roles publish after their handlers.
    QStringList ordre;
    // Notes its name when a role becomes inactive. Both instances write to the same list, so the
    // list's order is the order of the stops.
    struct TArret {
        QStringList* Ordre;
        QString Nom;
        void Activation(bool AActive)
        {
            if (!AActive)
                *Ordre << Nom;
        }
    } ecoute{&ordre, QStringLiteral("écoute")}, lien{&ordre, QStringLiteral("lien")};
    using E = TEvenementChangementActivationTcp;
    // The events call back into ecoute and lien, which therefore have to outlive the stop; as
    // locals of the test they do.
    app->ServeurRelais()->Evenement<E>()->Ajouter(E(&ecoute, &TArret::Activation));
    app->ClientRelais()->Evenement<E>()->Ajouter(E(&lien, &TArret::Activation));
    // The roles and their events go with the application.
    Arreter();
    // Comparing the whole list also fails if one of the two stops is announced twice.
    EXPECT_EQ(ordre, (QStringList{"écoute", "lien"}));
    // The client learns of the close when its own events are handled, hence a wait and not an
    // immediate check.
    EXPECT_TRUE(Attendre([&] { return !client.GetTcpActif(); }));
}

TEST_F(ApplicationRelais, LoginWithoutActivationLeavesTheListenerStopped)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    Demarrer(LigneVers(serveur.Port));
    // Set after the start but before Avancer lets the sequence run, so that it is in force when
    // the login succeeds.
    Informations()->SetActiverServeurApresConnexion(false);
    ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
    EXPECT_FALSE(etats.contains(10));
    EXPECT_FALSE(app->ServeurRelais()->GetTcpActif());
    // The false set above reads true again once the sequence is over: it holds for one login, and
    // the next one starts the listener unless it is set again.
    EXPECT_TRUE(Informations()->GetActiverServeurApresConnexion());
}

TEST_F(ApplicationRelais, RefusedConnectionWaitsLongerEachTime)
{
    uint16_t ferme = 0;
    {
        // Listening on port 0 makes the system pick a free port. The socket closes at the end of
        // the block, which leaves a port number where nothing listens and a connection is refused.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        ferme = s.serverPort();
    }
    Demarrer(LigneVers(ferme));
    // The pauses are measured on maintenant, which moves only when the test changes it. It is
    // installed before the first failure, so that the start and the end of a pause are read on the
    // same clock.
    app->Personnalisation()->DefinirHorloge([this] { return maintenant; });
    ASSERT_TRUE(Avancer([this] { return app->Personnalisation()->Echecs() == 1; }));
    EXPECT_EQ(app->Personnalisation()->PauseAvantTentative(), 1000);
    // Nothing is tried while the pause runs.
    Avancer([] { return false; }, 300);
    // Real time has passed but maintenant has not moved, so the sequence must still wait in state
    // 2 with one failure counted.
    EXPECT_EQ(Etat(), 2);
    EXPECT_EQ(app->Personnalisation()->Echecs(), 1);
    // Exactly the length of the first pause: the new attempt is due as soon as 1000 is reached,
    // not only beyond it. The second failure then brings the pause to 2000.
    maintenant += 1000;
    ASSERT_TRUE(Avancer([this] { return app->Personnalisation()->Echecs() == 2; }));
    EXPECT_EQ(app->Personnalisation()->PauseAvantTentative(), 2000);
    EXPECT_TRUE(messages->Messages.join(QLatin1Char('\n')).contains(QStringLiteral("Connexion impossible")));
}

TEST_F(ApplicationRelais, RefusedLoginWaitsBeforeIdentifyingAgain)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    // The supervisor's password is wrong: the main server refuses the login.
    Demarrer(LigneVers(serveur.Port), QStringLiteral("pas-le-bon"));
    app->Personnalisation()->DefinirHorloge([this] { return maintenant; });
    ASSERT_TRUE(Avancer([this] { return app->Personnalisation()->Echecs() == 1; })) << Trace();
    Avancer([] { return false; }, 300);
    // A refused login waits in state 5, just before identifying, whereas a refused connection
    // waits in state 2.
    EXPECT_EQ(Etat(), 5);
    maintenant += 1000;
    ASSERT_TRUE(Avancer([this] { return app->Personnalisation()->Echecs() == 2; })) << Trace();
    EXPECT_FALSE(app->ServeurRelais()->GetTcpActif());
}

TEST_F(ApplicationRelais, ServerProfilesThatDoNotComeStartAgainAfterAPause)
{
    // A main server in this process answers no users-base order (its
    // interlocutors are the relay's): the profiles never come.
    TServeurPrincipal serveur;
    ASSERT_TRUE(serveur.Actif);
    Demarrer(LigneVers(serveur.Role->GetPortTcpNum()));
    app->Personnalisation()->DefinirHorloge([this] { return maintenant; });
    ASSERT_TRUE(Avancer([this] { return app->Personnalisation()->Echecs() == 1; })) << Trace();
    Avancer([] { return false; }, 300);
    EXPECT_EQ(Etat(), 2);
    // The first attempt stops after 5 without reaching 7, then the sequence starts again from 0
    // and holds in 2 for the length of the pause.
    EXPECT_EQ(EtatsSansQuatre(), (QList<uint8_t>{0, 1, 2, 3, 5, 0, 1, 2})) << Trace();
    maintenant += 1000;
    ASSERT_TRUE(Avancer([this] { return app->Personnalisation()->Echecs() == 2; })) << Trace();
    EXPECT_FALSE(etats.contains(7));
}

// Two plain arguments connect at once in window mode, whatever options
// follow them and whatever comes after "--"; headless, the sequence reads
// the address and port itself at its step 1.
TEST_F(ApplicationRelais, TwoPlainArgumentsConnectWhateverTheOptions)
{
    // One command line, the mode it is started in, and whether the connection must have begun by
    // the time Demarrer returns.
    struct Cas {
        QStringList arguments;
        bool fenetres;
        bool connexionImmediate;
    };
    const QString h = QStringLiteral("127.0.0.1");
    const QString p = QStringLiteral("1");
    const QString f = QStringLiteral("-FichierMotDePasse");
    // Only plain arguments before "--" count, and there must be exactly two: h, p, "--", "-x", "y"
    // connects, while "--", h, p has none and h, p, "autre" has three.
    const Cas cas[] = {
        {{h, p}, true, true},
        {{h, p, "-Parametres", "relais.xcfg"}, true, true},
        {{h, p, "-PortRelais", "0"}, true, true},
        {{h, p, "-PortUdpRelais", "0"}, true, true},
        {{h, p, "-Parametres", "relais.xcfg", "-PortRelais", "0", "-PortUdpRelais", "0"}, true, true},
        {{h, p, "--", "-x", "y"}, true, true},
        {{h, p, "-PortRelais", "0", "--", "autre"}, true, true},
        {{}, true, false},
        {{h}, true, false},
        {{"--", h, p}, true, false},
        {{"-Parametres", "relais.xcfg"}, true, false},
        {{h, p, "autre"}, true, false},
        {{h, p, f, "mdp"}, false, false},
        {{h, p, f, "mdp", "-Parametres", "relais.xcfg", "-PortRelais", "0", "-PortUdpRelais", "0"}, false, false},
        {{h, p, f, "mdp", "--", "autre"}, false, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString() + (c.fenetres ? " (fenêtres)" : ""));
        // The mode is forced before Demarrer, 0 for windows and 1 for headless, since the start
        // depends on it.
        ForcerModeSansAffichage(c.fenetres ? 0 : 1);
        Demarrer(QStringList{QStringLiteral("sorv-relay")} + c.arguments);
        // Read before any Avancer: 2 means that the start itself began the connection, 0 that
        // nothing has been tried yet.
        EXPECT_EQ(Etat(), c.connexionImmediate ? 2 : 0);
        if (c.connexionImmediate) {
            EXPECT_EQ(Informations()->GetAdresse(), h);
            EXPECT_EQ(Informations()->GetPort(), p);
        }
        if (!c.fenetres) {
            // The address and port are read at step 1, so they are checked from state 2 on. The
            // comparison is "at least", as the sequence may already have moved further; the link
            // itself need not succeed.
            ASSERT_TRUE(Avancer([this] { return Etat() >= 2; })) << Trace();
            EXPECT_EQ(Informations()->GetAdresse(), h);
            EXPECT_EQ(Informations()->GetPort(), p);
        }
        // Each case ends with its own stop, so the next one starts a new application with its own
        // arguments.
        Arreter();
    }
}

} // namespace
} // namespace sorv::essai

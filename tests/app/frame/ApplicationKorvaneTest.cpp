/*
 * Runs an application object through its command line, initialisation, launch, event loop and
 * finalisation, and checks the order of the steps, the messages shown on failure and the one-shot
 * switches that install or remove services. Each test gets a fresh application whose overridden
 * steps write to a journal, while a recording handler on the message stack fills a second list.
 * Tests plug in closures for launch, initialisation or service work before calling Executer, which
 * returns only when the run is over. A run that starts normally therefore needs a service that
 * calls Terminer.
 */
#include "app/frame/ApplicationKorvane.h"
#include "app/frame/CmdLine.h"
#include "core/services/MessageSimple.h"
#include "core/services/ServiceKorvane.h"
#include "platform/ServiceSystemd.h"

#include "tests/app/DossiersServices.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Records every message shown and answers OK.
class TGestionnaireEnregistreur : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TGestionnaireEnregistreur, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    explicit TGestionnaireEnregistreur(QStringList* AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
    // Stores the kind as a number before the text, so an error reads "3|Base introuvable" in the
    // expected lists. Answering at once keeps a run from waiting for a user.
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t, QObject*, bool,
                            bool) override
    {
        FJournal->append(QStringLiteral("%1|%2").arg(AGenre).arg(AMessage));
        return mrOk;
    }
    void AfficherMessageAvecDelai(const QString&, const QString&, uint32_t, uint8_t, uint8_t, bool) override {}
    bool GetOption() override { return false; }
    // Borrowed from the fixture, which declares its lists before the stack and the application so
    // that they are destroyed after them.
    QStringList* FJournal;
};
SORV_DEFINIR_CLASSE(TGestionnaireEnregistreur, TObjetInterfacable, nullptr, nullptr)

// A service whose work is a function.
class TServiceFonction : public TServiceKorvane {
    SORV_CLASSE(TServiceFonction, TServiceKorvane)
    TServiceFonction(std::function<void()> AFonction)
        : TServiceKorvane(QStringLiteral("test"), nullptr), FFonction(std::move(AFonction))
    {
    }

protected:
    // Lets exceptions from the function pass through, which is how a test makes a service fail
    // inside the loop.
    void ExecuterService(IPtr<IErreur>&) override { FFonction(); }

private:
    std::function<void()> FFonction;
};
SORV_DEFINIR_CLASSE(TServiceFonction, TServiceKorvane, nullptr, nullptr)

class TAppliJournal : public TApplicationKorvane {
    SORV_CLASSE(TAppliJournal, TApplicationKorvane)

    explicit TAppliJournal(QStringList* AJournal) : FJournal(AJournal) {}
    // True means that the command line was the whole job, and Executer then ends without
    // initialising. The base goes first; UnCoup then short-circuits the service switches, so a
    // test can simulate a completed action without any arguments.
    bool TraiterLigneDeCommande() override
    {
        FJournal->append("ligne de commande");
        if (TApplicationKorvane::TraiterLigneDeCommande())
            return true;
        return UnCoup || TraiterLigneDeCommandeServices();
    }
    // The closure runs after the base's work and the journal entry, so a failure raised here hits
    // an application whose initialisation level is already up and which Finaliser must bring back
    // down.
    void Initialiser() override
    {
        TApplicationKorvane::Initialiser();
        FJournal->append("initialiser");
        if (EchecInitialiser)
            EchecInitialiser();
    }
    void LancerApplication() override
    {
        TApplicationKorvane::LancerApplication();
        FJournal->append("lancer");
        if (Lancer)
            Lancer();
    }
    // Journals before calling the base, because the base notifies the closing subscribers:
    // "finaliser" has to come before "fermeture".
    void Finaliser() override
    {
        FJournal->append("finaliser");
        TApplicationKorvane::Finaliser();
    }
    // Only records the call; the base's configuration is not run.
    void ConfigurerServiceNT() override { FJournal->append("configurer"); }

    bool UnCoup = false;
    std::function<void()> EchecInitialiser;
    std::function<void()> Lancer;

private:
    QStringList* FJournal;
};
SORV_DEFINIR_CLASSE(TAppliJournal, TApplicationKorvane, nullptr, nullptr)

class SequenceExecution : public ::testing::Test {
protected:
    void SetUp() override
    {
        pile = New<TPileGestionMessageSimple>(New<TGestionnaireEnregistreur>(&messages));
        // Registers the recording stack under the interface's identifier before the application
        // exists, so that messages from any step of the run land in the list.
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
        appli.reset(CreerApplicationKorvane<TAppliJournal>(&journal));
    }
    // The registry holds raw pointers, so services are withdrawn before they are destroyed. The
    // application goes before the message stack is unregistered, and the arguments are cleared
    // because they are static and would reach the next test.
    void TearDown() override
    {
        for (const auto& s : services)
            TServicesApplication::Enlever(s.get());
        services.clear();
        appli.reset();
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        TCmdLine::DefinirArguments({});
    }
    // An application service of the loop, active, owned by the test.
    void Service(TypeGenreService AGenre, std::function<void()> AFonction)
    {
        // The vector keeps the service alive for the whole run; the registry only receives the
        // bare pointer.
        services.push_back(NewPossede<TServiceFonction>(std::move(AFonction)));
        TServicesApplication::Ajouter(services.back().get(), AGenre, TypePriorite::PS_1, true);
    }
    // Ends the run once the loop is idle.
    void TerminerAuRepos()
    {
        // Default services wait for an empty queue, so events posted at launch are handled before
        // this one asks for the end.
        Service(TypeGenreService::S_Defaut, [this] { appli->Terminer(); });
    }

    QStringList journal;
    QStringList messages;
    IPtr<IPileGestionMessageSimple> pile;
    std::vector<Possede<TServiceFonction>> services;
    Possede<TAppliJournal> appli;
};

TEST_F(SequenceExecution, OrdreDesEtapes)
{
    struct Abonne {
        QStringList& journal;
        TAppliJournal* appli;
        int demarrages = 0;
        void SurFermeture() { journal << "fermeture"; }
        // Counted instead of journalled, so the start notification does not appear in the expected
        // sequence. The application must already report itself as running when it arrives.
        void SurDemarrage(TObject* ASender)
        {
            EXPECT_EQ(ASender, appli);
            EXPECT_TRUE(appli->EnCours());
            ++demarrages;
        }
    } abonne{journal, appli.get()};
    appli->GetInvocateurFermeture()->Ajouter(TNotifFermetureApplication(&abonne, &Abonne::SurFermeture));
    appli->SurDemarrage()->Ajouter(TNotifyEvent(&abonne, &Abonne::SurDemarrage));
    int& demarrages = abonne.demarrages;
    appli->Lancer = [this] {
        // Events posted at launch are the loop's first.
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { journal << "premier evenement"; });
    };
    TerminerAuRepos();
    appli->Executer();

    EXPECT_EQ(journal, (QStringList{"configurer", "ligne de commande", "initialiser", "lancer", "premier evenement",
                                    "finaliser", "fermeture"}));
    EXPECT_EQ(demarrages, 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(appli->NiveauInitialisation(), 0);
    EXPECT_FALSE(appli->EnCours());
    // The loop stops the services at its end.
    EXPECT_FALSE(services.front()->GetServiceActif());
}

TEST_F(SequenceExecution, UneActionDeLaLigneDeCommandeEstSeuleAEtreFaite)
{
    // Neither "initialiser" nor "finaliser" may appear: a completed action ends the run before
    // there is anything to undo.
    appli->UnCoup = true;
    appli->Executer();
    EXPECT_EQ(journal, (QStringList{"configurer", "ligne de commande"}));
}

TEST_F(SequenceExecution, EAbortTermineSansMessage)
{
    int tours = 0;
    appli->Lancer = [&] {
        QTimer::singleShot(0, QCoreApplication::instance(), [&] { ++tours; });
        // Thrown after "lancer" is journalled, so the entry is expected even though the launch was
        // abandoned. An abort is a wanted end, hence no message and no failed start.
        throw EAbort("abandon");
    };
    appli->Executer();
    EXPECT_EQ(journal, (QStringList{"configurer", "ligne de commande", "initialiser", "lancer", "finaliser"}));
    EXPECT_TRUE(messages.isEmpty());
    // The loop still handled what was posted before the quit request.
    EXPECT_EQ(tours, 1);
    EXPECT_FALSE(appli->DemarrageEchoue());
}

struct CasEchec {
    const char* Nom;
    std::function<void()> Lever;
    QStringList Messages;
};

class SequenceEchecs : public SequenceExecution, public ::testing::WithParamInterface<CasEchec> {};

TEST_P(SequenceEchecs, UnEchecAuDemarrageEstMontreEtLaBoucleSeVide)
{
    int tours = 0;
    appli->EchecInitialiser = [&] {
        // Posted before the throw, so the counter tells afterwards whether the loop ran at all.
        QTimer::singleShot(0, QCoreApplication::instance(), [&] { ++tours; });
        GetParam().Lever();
    };
    appli->Executer();  // nothing escapes
    EXPECT_EQ(messages, GetParam().Messages);
    EXPECT_EQ(journal.last(), "finaliser");
    EXPECT_FALSE(journal.contains("lancer"));
    EXPECT_EQ(appli->NiveauInitialisation(), 0);
    // The loop ran for the ordinary exceptions only.
    EXPECT_EQ(tours, GetParam().Messages.isEmpty() && QString(GetParam().Nom) == "etrangere" ? 0 : 1);
    // The program ends in failure.
    EXPECT_TRUE(appli->DemarrageEchoue());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SequenceEchecs,
    ::testing::Values(CasEchec{"exception", [] { throw Exception("Base introuvable"); }, {"3|Base introuvable"}},
                      CasEchec{"messageVide", [] { throw Exception(""); }, {}},
                      // Not of the framework's family: no message, no loop, but Finaliser.
                      CasEchec{"etrangere", [] { throw std::runtime_error("autre"); }, {}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

TEST_F(SequenceExecution, UneExceptionDansLaBoucleEstMontreeEtLaBoucleContinue)
{
    int tours = 0;
    // The first turn throws and the second ends the run, so reaching Terminer proves that the
    // service is called again after its failure. More turns may follow before the loop stops,
    // hence the lower bound below.
    Service(TypeGenreService::S_Defaut, [&] {
        if (++tours == 1)
            throw Exception("panne passagère");
        appli->Terminer();
    });
    appli->Executer();
    EXPECT_EQ(messages, (QStringList{"3|panne passagère"}));
    EXPECT_GE(tours, 2);
    EXPECT_EQ(journal.last(), "finaliser");
}

TEST_F(SequenceExecution, LesServicesParDefautAttendentQueLaFileSoitVide)
{
    // A chain of events, each posting the next: the queue stays busy until
    // the chain ends.
    int restants = 5;
    // Captures itself by reference to repost itself, which holds because Executer blocks while
    // this variable lives. Starting from 5, it runs five times and posts four successors.
    std::function<void()> maillon = [&] {
        if (--restants > 0)
            QTimer::singleShot(0, QCoreApplication::instance(), maillon);
    };
    QList<int> vus;
    appli->Lancer = [&] { QTimer::singleShot(0, QCoreApplication::instance(), maillon); };
    // Records every turn but ends only at zero, so a call made too early is kept as evidence
    // instead of cutting the chain short.
    Service(TypeGenreService::S_Defaut, [&] {
        vus << restants;
        if (restants == 0)
            appli->Terminer();
    });
    appli->Executer();
    // Without this, a service that never ran would let the loop below pass with nothing to check.
    ASSERT_FALSE(vus.isEmpty());
    for (int v : vus)
        EXPECT_EQ(v, 0) << "ran while the queue was busy";
    EXPECT_EQ(restants, 0);
}

TEST_F(SequenceExecution, InactiviteAppelleLesGestionnairesPuisLesServices)
{
    QStringList ordre;
    // Assigned before Initialiser, which puts its own handler in OnIdleApplication and still calls
    // this one first, as the order below shows.
    appli->OnIdleApplication = [&](TObject*, bool&) { ordre << "ancien"; };
    appli->OnInactivite = [&](TObject*, bool& ADone) {
        ordre << "produit";
        EXPECT_TRUE(ADone);
    };
    Service(TypeGenreService::S_OnIdle, [&] { ordre << "service"; });
    appli->Initialiser();

    bool done = true;
    appli->OnIdleApplication(appli.get(), done);
    EXPECT_EQ(ordre, (QStringList{"ancien", "produit", "service"}));
    EXPECT_TRUE(done);

    // Switched off: nothing is called and Done stays as it was.
    appli->InactiviteActive = false;
    done = false;
    appli->GererInactivite(appli.get(), done);
    EXPECT_FALSE(done);
    EXPECT_EQ(ordre.size(), 3);
    appli->InactiviteActive = true;

    // A service answering false asks for another idle call at once.
    appli->OnInactivite = [](TObject*, bool& ADone) { ADone = false; };
    // Set to true first, so that the false read back can only come from the call.
    done = true;
    appli->GererInactivite(appli.get(), done);
    EXPECT_FALSE(done);
    appli->Finaliser();
    EXPECT_FALSE(appli->OnIdleApplication);
}

TEST_F(SequenceExecution, InitialiserEtFinaliserImbriques)
{
    struct Compteur {
        int n = 0;
        void Fermer() { ++n; }
    } compteur;
    appli->GetInvocateurFermeture()->Ajouter(TNotifFermetureApplication(&compteur, &Compteur::Fermer));
    int& fermetures = compteur.n;
    QObject* fiche = nullptr;
    // Calls nest: two raise the level to 2, the first Finaliser only lowers it to 1, and the
    // second notifies the closing subscribers and destroys the form.
    appli->Initialiser();
    appli->Initialiser();
    EXPECT_EQ(appli->NiveauInitialisation(), 2);
    appli->CreerFiche([](QObject* AProprietaire) { return new QObject(AProprietaire); }, fiche);
    // QPointer turns null when the object is deleted, whereas the raw pointer would keep its old
    // value and could not be tested.
    QPointer<QObject> suivi(fiche);
    appli->Finaliser();
    EXPECT_EQ(fermetures, 0);
    EXPECT_FALSE(suivi.isNull());
    appli->Finaliser();
    EXPECT_EQ(fermetures, 1);
    EXPECT_TRUE(suivi.isNull());
    EXPECT_EQ(appli->NiveauInitialisation(), 0);
}

// ------------------------------------------------------------------ one-shot switches

struct CasUnCoup {
    const char* Nom;
    QStringList Arguments;
    QStringList Messages;
    QStringList Unites;          // installed afterwards
    QStringList LigneService;    // arguments after the path, when installed
};

class LigneDeCommandeServices : public SequenceExecution, public ::testing::WithParamInterface<CasUnCoup> {
protected:
    sorv::test::DossiersServices dossiers;
};

TEST_P(LigneDeCommandeServices, ActionUniqueEtFin)
{
    // One installed service to remove.
    TServiceNTKorvane existant({"relais"});
    // Its identifier is what the removal cases target, and the word "ancien" in its title is what
    // the -Critere case matches. Cases that remove nothing must still list it.
    existant.SetIdentifiant("SorvExistant");
    existant.SetTitre("Relais Sorv ancien");
    ASSERT_TRUE(TServiceControlManager::InstallerServiceNT(existant));

    // The first element stands for the program's name; the switches come after it.
    TCmdLine::DefinirArguments(QStringList{"relais"} + GetParam().Arguments);
    appli->Executer();
    EXPECT_EQ(journal, (QStringList{"configurer", "ligne de commande"}));
    EXPECT_EQ(messages, GetParam().Messages);
    EXPECT_EQ(platform::ListerUnites(), GetParam().Unites);
    if (!GetParam().LigneService.isEmpty()) {
        QStringList ligne;
        ASSERT_TRUE(platform::DecouperLigneUnite(platform::LireUnite("SorvNeuf").LigneCommande, ligne));
        // Skips the program path. The installation switches and the -Groupe pair are gone, the
        // remaining arguments keep their order and -svc is appended. The "a b" case shows that an
        // argument with a space survives the unit file as one.
        EXPECT_EQ(ligne.mid(1), GetParam().LigneService);
        EXPECT_EQ(platform::LireUnite("SorvNeuf").NomAffiche, "Korvane - Relais Sorv");
    }
}

const QStringList InstallationComplete{"-InstallerServiceNT", "-Identifiant", "SorvNeuf", "-Titre", "Relais Sorv",
                                       "-Descriptif", "Service du Relais Sorv", "-NomApplication", "Relais Sorv 2024"};

// A missing parameter gives a message of kind 3 and leaves the units alone, while the outcome of
// an attempted action is reported with kind 0. Adding /install or -uninstall silences that report:
// removing "Absent" shows a message without -uninstall and none with it. Switches are accepted
// with a slash or a dash.
INSTANTIATE_TEST_SUITE_P(
    Table, LigneDeCommandeServices,
    ::testing::Values(
        CasUnCoup{"installation",
                  InstallationComplete + QStringList{"serveur.lycee", "49500", "-Groupe", "Sorv"},
                  {"0|Au prochain démarrage de l'ordinateur Relais Sorv 2024 sera exécuté comme un service Windows."},
                  {"SorvExistant", "SorvNeuf"},
                  {"serveur.lycee", "49500", "-svc"}},
        CasUnCoup{"installationSansRapport",
                  QStringList{"/install"} + InstallationComplete + QStringList{"a b"},
                  {},
                  {"SorvExistant", "SorvNeuf"},
                  {"a b", "-svc"}},
        CasUnCoup{"titreManquant",
                  {"-InstallerServiceNT", "-Identifiant", "SorvNeuf", "-Descriptif", "d", "-NomApplication", "n"},
                  {"3|Paramètre \"Titre\" manquant"},
                  {"SorvExistant"},
                  {}},
        CasUnCoup{"desinstallation",
                  {"-DesinstallerServiceNT", "-Identifiant", "SorvExistant", "-NomApplication", "Relais Sorv 2024"},
                  {"0|Au prochain démarrage de l'ordinateur Relais Sorv 2024 ne sera plus exécuté comme un service "
                   "Windows."},
                  {},
                  {}},
        CasUnCoup{"desinstallationAbsent",
                  {"-DesinstallerServiceNT", "-Identifiant", "Absent", "-NomApplication", "n", "-uninstall"},
                  {},
                  {"SorvExistant"},
                  {}},
        CasUnCoup{"desinstallationEchec",
                  {"-DesinstallerServiceNT", "-Identifiant", "Absent", "-NomApplication", "n"},
                  {"0|Veuillez renouveler l'opération plus tard."},
                  {"SorvExistant"},
                  {}},
        CasUnCoup{"desinstallationMultiple",
                  {"/DesinstallerServicesNTKorvane", "-Critere", "ancien"},
                  {"0|Le service Korvane - Relais Sorv ancien a été supprimé, il n'est plus enregistré comme "
                   "service Windows."},
                  {},
                  {}},
        CasUnCoup{"critereManquant",
                  {"-DesinstallerServicesNTKorvane"},
                  {"3|Paramètre \"Critere\" manquant"},
                  {"SorvExistant"},
                  {}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

TEST_F(SequenceExecution, SansActionLeProgrammeDemarre)
{
    // The lower-case spelling is not taken for the installation switch, so the run goes on to a
    // normal start and needs the service below to end it.
    TCmdLine::DefinirArguments({"relais", "-installerservicent", "serveur", "49500"});
    TerminerAuRepos();
    appli->Executer();
    EXPECT_TRUE(journal.contains("initialiser"));
}

} // namespace

// The relay link module: identity of the link, the connection sequence's
// states, deferred messages, the version check, the published base, the
// whole-base requests after failures gathered and spaced out, and, end to
// end against the main server in its own process, the states of a normal
// connection, the optional watch of the link, the users base fetched whole
// after login and kept in step by replication.
#include "tests/net/roles/BancRoles.h"
#include "tests/support/MessagesNotes.h"
#include "tests/peers/BaseUtilisateursEssai.h"

#include "core/services/MessageSimple.h"
#include "core/services/ProgressionIntf.h"
#include "net/link/ModuleClientRelais.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace sorv::essai {
namespace {

// The relay application's services as the link sees them.
class TApplicationFictive : public TObjetInterfacable,
                            public virtual IPersonnalisationRelais,
                            public virtual IInformationsConnexion,
                            public virtual IAdministrationGestionPublication {
    SORV_CLASSE(TApplicationFictive, TObjetInterfacable)
    SORV_INTERFACES(IPersonnalisationRelais, IInformationsConnexion, IAdministrationGestionPublication)

public:
    TApplicationFictive() : TObjetInterfacable(true) {}

    // States pile up in order, so a test compares the whole path of the sequence and not just
    // where it ended.
    void SetEtat(uint8_t AEtat) override { Etats.push_back(AEtat); }
    // Accepts whatever it is shown and leaves the bool untouched. The recorded name matters more
    // than the answer: an empty VersionsVues proves the module decided without asking the
    // application.
    bool VerifierVersionServeur(const TypeVersion& AVersion, bool&) override
    {
        VersionsVues << AVersion.NomApplication;
        return true;
    }
    void VerifierReconnexionAutomatique() override {}
    // SurErreurSocket depends on this answer: with a session open, a failed connect gives a timed
    // reconnection message instead of a modal one.
    bool SessionOuverte() override { return Session; }
    void OuvrirSession(bool AOuvrir) override { Session = AOuvrir; }
    bool GetActiverServeurApresConnexion() override { return ActiverApres; }
    void SetActiverServeurApresConnexion(bool A) override { ActiverApres = A; }
    bool GetArreteParAdministrateur() override { return ArreteParAdministrateur; }

    std::vector<uint8_t> Etats;
    QStringList VersionsVues;
    bool Session = false;
    bool ActiverApres = true;
    bool ArreteParAdministrateur = false;
};


// The wait window's factory; what happens to the window.
class TPatience : public TObjetInterfacable, public virtual IFabriquePatience, public virtual IFichePatienceVcl {
    // Factory and window are one object, so the creation and the later calls on the window land in
    // a single ordered list.
    SORV_CLASSE(TPatience, TObjetInterfacable)
    SORV_INTERFACES(IFabriquePatience, IFichePatienceVcl)

public:
    TPatience() : TObjetInterfacable(true) {}
    QObject* GetFenetreProprietaire() override { return nullptr; }
    IPtr<IFichePatienceVcl> CreerPatience(QObject*, const QString& ATexte, int32_t AGenre) override
    {
        Etapes << QStringLiteral("creee %1").arg(ATexte);
        EXPECT_EQ(AGenre, 2);
        // Hands itself out as the window, so a second call would add another "creee" line to
        // Etapes rather than go unnoticed.
        return IPtr<IFichePatienceVcl>(static_cast<IFichePatienceVcl*>(this));
    }
    void Afficher() override { Etapes << QStringLiteral("affichee"); }
    void Fermer() override { Etapes << QStringLiteral("fermee"); }
    QStringList Etapes;
};

} // namespace
SORV_DEFINIR_CLASSE(TApplicationFictive, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPatience, TObjetInterfacable, nullptr, nullptr)
namespace {

using R = TSingletonDictionnaireExtensions;

// The module, with the handlers it gives its link open to the tests that
// play the link's events.
class TModuleEssai : public TModuleClientRelais {
public:
    using TModuleClientRelais::TModuleClientRelais;
    using TModuleClientRelais::SurDeconnexion;
    using TModuleClientRelais::SurDeconnexionApplicatif;
    using TModuleClientRelais::SurErreurSocket;
    using TModuleClientRelais::SurReponseLogin;
};

// Each test gets a fresh application, message stack and module, joined through the process-wide
// extension dictionary. The module is built as a member, before SetUp registers the services, so
// it has to look them up when it needs them and not in its constructor.
class ModuleClientRelais : public ::testing::Test {
protected:
    // googletest calls this once for each suite, and the fixtures derived from this one inherit
    // it. Run in one process, the four suites repeat these registrations, which therefore have to
    // bear being made more than once.
    static void SetUpTestSuite()
    {
        DeclarerOrdresEssai();
        RegisterOrdresBaseUtilisateursTypes();
        RegisterUsersBaseNetTypes();
    }
    void SetUp() override
    {
        // The casts pick the right interface subobject: application derives from several
        // interfaces, and each identifier must lead to a pointer of its own interface type.
        R::AjouterExtension(IPersonnalisationRelais::IID, static_cast<IPersonnalisationRelais*>(application));
        R::AjouterExtension(IInformationsConnexion::IID, static_cast<IInformationsConnexion*>(application));
        R::AjouterExtension(IAdministrationGestionPublication::IID,
                            static_cast<IAdministrationGestionPublication*>(application));
        R::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    }
    void TearDown() override
    {
        // The module goes first, while the services it looks up are still registered and the
        // invokers and messages it was given are still alive.
        module.reset();
        // The dictionary outlives the fixture, so entries left here would point at dead objects in
        // the next test. One test has already removed IPersonnalisationRelais itself by now, so
        // removing an absent entry has to be harmless.
        for (const TGUID& g : {IPersonnalisationRelais::IID, IInformationsConnexion::IID,
                               IAdministrationGestionPublication::IID, IPileGestionMessageSimple::IID})
            R::SupprimerExtension(g);
    }

    // The deferred disconnection message, shown now.
    QString Differe()
    {
        // Emptying the list first makes index 0 the message shown by this call. With nothing
        // pending, value(0) gives an empty QString, which the tests compare with QString().
        // Showing a message also consumes it, so a second call in a row returns nothing.
        affiches.clear();
        messages->AfficherMessageEnAttente(TypeGenreMessageReseau::GM_Deconnexion);
        return affiches.value(0);
    }
    TKorClientRelais* Lien() const { return module->GetClientRelais(); }

    TApplicationFictive* application = New<TApplicationFictive>();
    // Holds the application for the life of the fixture; the raw pointer above is declared first
    // because this one is initialised from it.
    IPtr<IPersonnalisationRelais> gardeApplication{application};
    QStringList affiches;
    // The notes write into affiches through its address, so affiches is declared earlier and
    // outlives the stack. An entry reads "modal|title|text", or starts with a number, as in
    // "5000|title|text", when the message is timed.
    IPtr<IPileGestionMessageSimple> pile{New<TPileGestionMessageSimple>(New<essai::TMessagesNotes>(&affiches))};
    IPtr<IGestionMessageEvenementsReseaux> messages{New<TGestionMessageEvenementsReseaux>()};
    TGestionnaireInvocateursMultiples invocateurs;
    // Declared last because it takes the invokers and the messages: members are built in order and
    // destroyed in reverse, so both exist before it and after it.
    std::unique_ptr<TModuleEssai> module{new TModuleEssai(&invocateurs, messages.get())};
};

// Checks the identity the link has as soon as the module is built, then what
// DefinirApplicationEtPorts changes in it.
TEST_F(ModuleClientRelais, TheLinkIsARelayOfProductThreeWithKeepAliveTowardsTheLocalHost)
{
    EXPECT_EQ(Lien()->GenreApplication(), TypeGenreProcess::GP_Relais);
    EXPECT_EQ(Lien()->CommunicationTcp()->FGenreProduit, TypeProduitKorvane::RVK_OSTRANE);
    EXPECT_EQ(QString(Lien()->CommunicationTcp()->FNomApplication), QStringLiteral("Ostrane"));
    EXPECT_TRUE(Lien()->CommunicationTcp()->KeepAlive());
    EXPECT_EQ(Lien()->CommunicationTcp()->FAdresseDistant, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(module->GetDateFinBlacklistage(), 0.0);
    EXPECT_FALSE(module->GetReserve());
    // The interface must lead back to the same link and the same invokers that the module gives
    // directly, or its users would work on another connection.
    IPtr<IGestionClientDonnees> i = Query<IGestionClientDonnees>(static_cast<IGestionClientDonnees*>(module.get()));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->GetClientRelais(), Lien());
    EXPECT_EQ(i->GetGestionnaireInvocateurs(), Lien()->GetGestionnaireInvocateurs());

    module->DefinirApplicationEtPorts(QStringLiteral("RelaisLycee2026"), QStringLiteral("2101"),
                                      QStringLiteral("2100"));
    // The name is cut to ten characters: "RelaisLycee2026" has fifteen and comes back as
    // "RelaisLyce".
    EXPECT_EQ(QString(Lien()->CommunicationTcp()->FNomApplication), QStringLiteral("RelaisLyce"));
    // The ports are passed UDP first, TCP second: 2101 was the second argument and 2100 the third.
    // Swapping them compiles without a word, since both are strings.
    EXPECT_EQ(Lien()->GetPortTcp(), QStringLiteral("2100"));
    EXPECT_EQ(Lien()->GetPortUdp(), QStringLiteral("2101"));
}

TEST_F(ModuleClientRelais, AMainServerOfAnotherApplicationIsRefusedWithATimedMessage)
{
    EXPECT_FALSE(module->VerifierVersion(TypeVersion::Create({3, 0}, QStringLiteral("Pelvaro"))));
    EXPECT_EQ(affiches, QStringList({"5000|Vous ne pouvez pas vous connecter à Pelvaro|Veuillez vérifier vos "
                                     "paramètres de connexion."}));
    // The refusal by name comes before the application is consulted, so it has seen no version at
    // this point.
    EXPECT_TRUE(application->VersionsVues.isEmpty());

    // The same name, or none, is the connection sequence's decision.
    for (const char* nom : {"Ostrane", ""}) {
        // These two reach VerifierVersionServeur, which accepts, hence the two names counted
        // below.
        EXPECT_TRUE(module->VerifierVersion(TypeVersion::Create({3, 0}, QString::fromUtf8(nom)))) << nom;
    }
    EXPECT_EQ(application->VersionsVues.size(), 2);
    // A host record that carries no version is not the sequence's to judge.
    EXPECT_TRUE(module->VerifierVersion(TypeVersion::Create({0, 0, 0, 0})));
    EXPECT_TRUE(module->VerifierVersion(TypeVersion()));
    EXPECT_EQ(application->VersionsVues.size(), 2);
    // With nobody left to judge the version the answer is a refusal, even for the right name. The
    // lookup is thus made on each check and its absence does not count as consent.
    R::SupprimerExtension(IPersonnalisationRelais::IID);
    EXPECT_FALSE(module->VerifierVersion(TypeVersion::Create({3, 0}, QStringLiteral("Ostrane"))));
}

TEST_F(ModuleClientRelais, LoginAnswersGiveTheirStateAndMessage)
{
    using L = TypeResultatReponseLogin;
    // A null message means that nothing is shown. An unknown identifier and a wrong password share
    // one text, so the user is not told which of the two was wrong.
    struct {
        L resultat;
        uint8_t etat;
        const char* message;
    } const cas[] = {
        {L::LoginOk, 9, nullptr},
        {L::MotDePasseIncorrect, 5,
         "modal|Accès à la base impossible !|Votre identifiant ou votre mot de passe est incorrect.\r\nVeuillez "
         "recommencer."},
        {L::LoginInconnu, 5,
         "modal|Accès à la base impossible !|Votre identifiant ou votre mot de passe est incorrect.\r\nVeuillez "
         "recommencer."},
        {L::ConnexionInternetInterdite, 5,
         "modal||Vous n'êtes pas autorisé à vous connecter en modification par Internet !"},
        {L::ConnexionRefusee, 5, "modal||Vous n'avez pas l'autorisation de vous connecter dans ce mode ! "},
        {L::UtilisateurDejaLogue, 5, nullptr},
    };
    for (const auto& c : cas) {
        affiches.clear();
        // Both lists accumulate, so they are emptied for each case; the comparison below then also
        // catches a state sent twice.
        application->Etats.clear();
        // The status is NonAutorise throughout, even for LoginOk, so the state is seen to follow
        // from the result: 9 for success, 5 for the refusals listed. The messages appear at once
        // here and do not wait for Differe.
        module->SurReponseLogin(0, 0, 0, 0, TypeStatutConnection::NonAutorise, c.resultat);
        EXPECT_EQ(application->Etats, std::vector<uint8_t>{c.etat}) << int(c.resultat);
        EXPECT_EQ(affiches, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << int(c.resultat);
    }
}

TEST_F(ModuleClientRelais, ApplicativeDisconnectionsLeaveTheirDeferredMessage)
{
    using M = TypeModeDeconnexionApplicatif;
    struct {
        M motif;
        const char* affiche; // "<title>|<text>", nullptr for nothing
    } const cas[] = {
        {M::MDA_DeconnexionParAdministrateur, "|Votre connexion a été interrompue par l'administrateur système"},
        {M::MDA_ArretFonctionServeur, "|Votre connexion a été interrompue par l'administrateur système"},
        {M::MDA_AdresseIpInterdite, "Accès à la base interdit !|La connexion à la base n'est pas autorisée à partir "
                                    "de ce poste. Son adresse IP est interdite."},
        {M::MDA_AdresseIpInterditeACeTypeDeClient,
         "|Vous n'êtes pas autorisé à lancer Relais Ostrane depuis cette machine."},
        {M::MDA_AdresseIpBlacklistee,
         "Accès à la base suspendu !|Vous avez dépassé le nombre de mauvaises identifications autorisées.\r\nVotre "
         "accès à la base est momentanément suspendu.\r\nVeuillez patienter avant de vous reconnecter."},
        {M::MDA_Aucun, nullptr},
        {M::MDA_Silencieux, nullptr},
        {M::MDA_VersionsIncompatibles, nullptr},
    };
    // A fixed clock makes the end of the suspension computable: the duration handed to the handler
    // is added to this value.
    module->DefinirMaintenant([] { return 45000.0; });
    for (const auto& c : cas) {
        module->SurDeconnexionApplicatif(nullptr, 0, c.motif, 0.25);
        // Differe consumed the message of the case before, so an empty answer for the last three
        // motives cannot be hidden by a leftover.
        EXPECT_EQ(Differe(), c.affiche ? QStringLiteral("modal|") + QString::fromUtf8(c.affiche) : QString())
            << int(c.motif);
    }
    // 45000.0 from the clock plus the 0.25 passed with the notice. Both numbers are exact in
    // binary, so plain equality is enough.
    EXPECT_EQ(module->GetDateFinBlacklistage(), 45000.25);
}

// The administrator stops the main server to bring it back, so the relay must close its own
// listener, open a session for the reconnection and leave a timed message. In service mode the
// session stays closed.
TEST_F(ModuleClientRelais, ADisconnectionBeforeARestartArmsReconnectionAndStopsTheListener)
{
    TClassBlackListageClientServeur liste;
    TKorServeurRelais ecoute(&liste, nullptr);
    LierRelais(ecoute, *Lien());
    ecoute.FActivationUdp = false;
    // Port 0 lets the system pick a free one, so that tests running side by side do not collide.
    ecoute.SetPortTcp(QStringLiteral("0"));
    ASSERT_TRUE(ecoute.Activer());
    application->ArreteParAdministrateur = true;
    module->SurDeconnexionApplicatif(nullptr, 0, TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateurAvantRedemarrage, 0);
    EXPECT_TRUE(application->Session);
    // The flag starts out true in TApplicationFictive, so false here proves that the module wrote
    // it.
    EXPECT_FALSE(application->ActiverApres);
    // Read without waiting: the listener is already down when the handler returns.
    EXPECT_FALSE(ecoute.GetTcpActif());
    EXPECT_EQ(Differe(), QStringLiteral("10000||Votre connexion a été interrompue par l'administrateur système avant "
                                        "remise en service."));

    // As a service nothing arms the reconnection.
    application->Session = false;
    // The same notice is replayed with Session put back to false, since the first half left it
    // true.
    module->FEnModeService = true;
    module->SurDeconnexionApplicatif(nullptr, 0, TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateurAvantRedemarrage, 0);
    EXPECT_FALSE(application->Session);
}

TEST_F(ModuleClientRelais, SocketErrorsLeaveTheirDeferredMessageAndAreSwallowed)
{
    using E = TypeErreurEvenement;
    // This system's error number and its text.
    const QString numero =
        QStringLiteral("%1 : %2").arg(ECONNRESET).arg(QString::fromLocal8Bit(std::strerror(ECONNRESET)));
    const QString inaccessible = QStringLiteral("Le serveur n'est plus accessible (erreur n° %1).\r\nVérifiez :\r\n- "
                                                "le fonctionnement du réseau\r\n- le fonctionnement du serveur")
                                     .arg(numero);
    // The open session changes the outcome for eeConnect alone in this table: closed, a modal
    // message with the error number; open, a timed one without it. The other kinds are tried with
    // the session closed.
    struct {
        E erreur;
        bool session;
        QString affiche;
    } const cas[] = {
        {E::eeGeneral, false, "modal|Erreur réseau|" + inaccessible},
        {E::eeAccept, false, "modal|Erreur réseau|" + inaccessible},
        {E::eeSend, false, "modal|Connexion interrompue|" + inaccessible},
        {E::eeReceive, false, "modal|Connexion interrompue|" + inaccessible},
        {E::eeDisconnect, false, "modal|Connexion interrompue|" + inaccessible},
        {E::eeConnect, false,
         QStringLiteral("modal|Connexion impossible|Le serveur est introuvable (erreur n° %1).\r\nVérifiez :\r\n- "
                        "les paramètres de connexion\r\n- l'état du serveur\r\n- la configuration du  réseau")
             .arg(numero)},
        {E::eeConnect, true, QStringLiteral("10000|Reconnexion automatique au serveur|Le serveur n'est pas encore accessible")},
        {E::eeLookup, false,
         QStringLiteral("modal|Connexion impossible|Adresse de connexion inconnue (erreur n° %1).\r\nVérifiez "
                        ":\r\n- les paramètres saisis.")
             .arg(numero)},
    };
    for (const auto& c : cas) {
        application->Session = c.session;
        // Set again for each case because the handler receives it by reference and zeroes it.
        int32_t code = ECONNRESET;
        module->SurErreurSocket(nullptr, nullptr, c.erreur, code);
        // Zero tells the caller that the error has been dealt with, so that it is not raised again
        // further up.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Differe(), c.affiche) << int(c.erreur);
    }
}

// Works on a clock held in a local variable, so the two delays are checked to the millisecond
// without waiting. The same requester serves the gathered requests and the one made at login,
// hence demandes counts both.
TEST_F(ModuleClientRelais, FailuresAskForTheWholeBaseOnceABurstIsOverAndNoMoreOftenThanTheInterval)
{
    int64_t horloge = 1000;
    module->DefinirHorloge([&] { return horloge; });
    // First the quiet gathering delay after a failure, then the least time between two requests.
    module->SetEspacementDemandesBase(500, 30000);
    int demandes = 0;
    module->DefinirDemanderBaseUtilisateurs([&] { ++demandes; });
    // The failure is signalled by a free function that names no module, as the replication code
    // does it; the module counts it all the same because it listens to these signals.
    auto echecs = [](int ANombre) {
        for (int i = 0; i < ANombre; ++i)
            SignalerEchecBaseUtilisateurs(QStringLiteral("essai"));
    };
    // Moves the clock, then takes the step that looks whether a request is due; the test takes
    // that step itself rather than leaving it to a timer.
    auto pas = [&](int64_t AMs) {
        horloge += AMs;
        module->DemanderBaseSiEcheance();
    };
    // A burst: nothing before the gathering delay, then one request.
    echecs(3);
    // The failures came at 1000, so the request is due at 1500. This step stops at 1499 and the
    // next one reaches it exactly: the limit itself counts as due.
    pas(499);
    EXPECT_EQ(demandes, 0);
    pas(1);
    EXPECT_EQ(demandes, 1);
    // The next burst waits for the interval after that request.
    echecs(2);
    // The second burst also comes at 1500. Its gathering delay ends at 2000, but the last request
    // was at 1500, so nothing may leave before 31500. The steps reach 2000, 31000, 31499 and then
    // 31500.
    pas(500);
    pas(29000);
    EXPECT_EQ(demandes, 1);
    pas(499);
    EXPECT_EQ(demandes, 1);
    pas(1);
    EXPECT_EQ(demandes, 2);
    // A request that has been made clears the plan: long after, without a new failure, nothing
    // more is asked.
    pas(60000);
    EXPECT_EQ(demandes, 2);
    // Failures are counted one by one, 3 and then 2, while requests are counted per burst.
    EXPECT_EQ(module->NombreEchecsBaseUtilisateurs(), 5);
    EXPECT_EQ(module->NombreDemandesBaseUtilisateurs(), 2);
    // A planned request goes with the link; a login asks for the base anyway.
    echecs(1);
    // The loss of the link drops the plan, for there is no one left to ask.
    module->SurDeconnexion(nullptr, 0, 0);
    EXPECT_FALSE(module->DemandeBasePrevue());
    echecs(1);
    // LoginOk calls the requester at once, which makes the third, and cancels the request planned
    // by the failure just before. Without the cancelling, the later step would ask a fourth time
    // for the same base.
    module->SurReponseLogin(0, 0, 0, 0, TypeStatutConnection::AutoriseModif, TypeResultatReponseLogin::LoginOk);
    EXPECT_EQ(demandes, 3);
    EXPECT_FALSE(module->DemandeBasePrevue());
    pas(60000);
    EXPECT_EQ(demandes, 3);
}

// There is one waiting place per kind of message: a newer message replaces the older one of its
// kind and leaves the other kinds alone.
TEST(GestionMessageEvenementsReseaux, OnlyTheLatestMessageIsShownOnceAndTimedAsAService)
{
    QStringList affiches;
    IPtr<IPileGestionMessageSimple> pile{New<TPileGestionMessageSimple>(New<essai::TMessagesNotes>(&affiches))};
    R::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    // The same steps run in both modes; only the display differs, modal for an application and
    // timed for a service, where nobody may be there to close a window.
    for (const bool service : {false, true}) {
        affiches.clear();
        QStringList etapes;
        auto* m = New<TGestionMessageEvenementsReseaux>(service);
        IPtr<IGestionMessageEvenementsReseaux> garde(m);
        // The two callbacks frame the display. Three calls to show a message are made below but
        // only one finds something, so the pair must run exactly once.
        m->DefinirTraitementInactif([&] { etapes << QStringLiteral("suspendu"); },
                                    [&] { etapes << QStringLiteral("repris"); });
        m->AfficherMessageEnAttente(TypeGenreMessageReseau::GM_Deconnexion); // nothing pending
        m->DefinirMessage(TypeGenreMessageReseau::GM_Deconnexion, QStringLiteral("premier"), QStringLiteral("A"));
        m->DefinirMessage(TypeGenreMessageReseau::GM_Deconnexion, QStringLiteral("second"), QStringLiteral("B"));
        m->DefinirMessage(TypeGenreMessageReseau::GM_Delogin, QStringLiteral("autre"), QString());
        m->AfficherMessageEnAttente(TypeGenreMessageReseau::GM_Deconnexion);
        m->AfficherMessageEnAttente(TypeGenreMessageReseau::GM_Deconnexion);
        // DefinirMessage takes the text before the title, while the notes put the title first:
        // ("second", "B") is recorded as "B|second".
        EXPECT_EQ(affiches, QStringList{service ? QStringLiteral("10000|B|second") : QStringLiteral("modal|B|second")});
        EXPECT_EQ(etapes, QStringList({"suspendu", "repris"}));
        EXPECT_TRUE(m->MessageEnAttente(TypeGenreMessageReseau::GM_Delogin));
    }
    // There is no fixture here to do it, and the stack dies with this test.
    R::SupprimerExtension(IPileGestionMessageSimple::IID);
}

// "<kind> <name>" for each change event.
struct TSuiviBase {
    QStringList Evenements;
    void Change(IInfosBasePublieeServeur* AInfos, TypeEventInfosBasePublieeServeur AType)
    {
        // The name is read from the sender when the event arrives, so it shows what a subscriber
        // would find at that moment. Kind 0 is a change of name and kind 1 a change of load state.
        Evenements << QStringLiteral("%1 %2").arg(int(AType)).arg(AInfos->GetNomBase());
    }
};

TEST(InfosBasePublieeServeur, OnlyARealChangeOfNameOrLoadStateIsPublished)
{
    TGestionnaireInvocateursMultiples g;
    TSuiviBase suivi;
    g.Invocateur<TInfosBasePublieeServeurChangeEvent>()->Ajouter(
        TInfosBasePublieeServeurChangeEvent(&suivi, &TSuiviBase::Change));
    IPtr<IInfosBasePublieeServeur> infos{New<TImplInfosBasePublieeServeur>(&g)};
    infos->SetNomBase(QStringLiteral("Lycee"));
    infos->SetNomBase(QStringLiteral("Lycee"));
    infos->SetEtatCharge(false);
    infos->SetEtatCharge(true);
    infos->SetEtatCharge(true);
    infos->SetIdentifiantBase(QStringLiteral("{ABC}"));
    // Of six calls two count: the first name and the first load. The repeated values, the false
    // that was already there and the new identifier publish nothing.
    EXPECT_EQ(suivi.Evenements, QStringList({"0 Lycee", "1 Lycee"}));
    EXPECT_EQ(infos->GetIdentifiantBase(), QStringLiteral("{ABC}"));
    EXPECT_TRUE(infos->GetEtatCharge());
}

TEST(InfosBasePublieeServeur, ThePublishedProfileIsKeptByIdentAndGivenByNumber)
{
    TBaseEnregistree base;
    RemplirBaseInitiale(base.Base());
    TypeProfilServeur p;
    base.Base().Profils()->InitialiserEnregistrement(p);
    p.Nom = QStringLiteral("Second");
    const Cardinal second = base.Base().Profils()->CreerAvecIdent(p, 6);
    SetIdentProfilServeurBasePubliee(second);
    EXPECT_EQ(GetNumeroProfilServeurBasePubliee(), second);
    base.Base().Profils()->Supprimer(second);
    // The number is not remembered from the earlier call: once the profile is deleted the lookup
    // finds nothing and gives 0, which stands for no profile.
    EXPECT_EQ(GetNumeroProfilServeurBasePubliee(), 0u);
    // Also puts the process-wide setting back to none for the tests that follow.
    SetIdentProfilServeurBasePubliee(0);
    EXPECT_EQ(GetNumeroProfilServeurBasePubliee(), 0u);
}

// ------------------------------------------------ against the peer process

struct TNotesUtilisateurs {
    QStringList Lignes;
    // Kinds 0, 1 and 2 are creation, change and deletion, as the replication test shows by doing
    // them in that order on one user.
    void Noter(TypeGenreModifBU g, uint32_t i, TXiUtilisateur*) { Lignes << QStringLiteral("%1 %2").arg(int(g)).arg(i); }
};

// Adds a real main server in a child process, started afresh for each test. The link talks to it
// over TCP, while the test steers it through its standard input and learns its port from its
// standard output. Two bases are in play: the one here is the relay's copy, the other lives in the
// peer.
class LienServeurPrincipal : public ModuleClientRelais {
protected:
    void SetUp() override
    {
        ModuleClientRelais::SetUp();
        // The peer starts from the same content, so the copy as filled here also serves as the
        // expected result of a whole fetch.
        RemplirBaseInitiale(base.Base());
        // Starts from the inherited environment, so that the child still finds what it needs to
        // run, and adds each switch with the value 1.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& v : VariablesPair())
            e.insert(v, QStringLiteral("1"));
        pair.setProcessEnvironment(e);
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), ArgumentsPair());
        ASSERT_TRUE(pair.waitForStarted(GardeDemarrageMs));
        // A peer that dies at once also ends the wait. Its empty line then splits into one piece,
        // and the check of the size fails instead of the whole delay running out.
        ASSERT_TRUE(Attendre([this] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; }, GardeDemarrageMs));
        const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
        ASSERT_EQ(ligne.size(), 2);
        // A second word that is not a port number gives 0, which the next check refuses.
        port = ligne[1].toUShort();
        ASSERT_NE(port, 0);
        Lien()->Echange().SetDelaiMaximal(5000);
        // The interlocutor is built on the link itself, so orders sent to it travel over this
        // connection.
        CreerInterlocuteurServeur(IdentifiantInterlocuteurBaseUtilisateurs, {IPtr<ICommuniquantReseau>(Lien())}, 0,
                                  versServeur);
        // Answers for the users base alone and gives null for any other identifier. It reads
        // versServeur when called, not when it is installed.
        Lien()->Echange().SetTrouverInterlocuteur([this](int32_t i) {
            return i == IdentifiantInterlocuteurBaseUtilisateurs ? versServeur : IPtr<IInterlocuteur>();
        });
    }
    void TearDown() override
    {
        // Set only in tests that called EnregistrerInterlocuteurs. The list is emptied before it
        // leaves the dictionary, so it no longer holds versServeur when that is released further
        // down.
        if (interlocuteurs) {
            interlocuteurs->Vider();
            R::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
        }
        // Taken down from the outside in: the clients, the listener they are connected to, the
        // interlocutor resting on the link, and then the module that owns the link. googletest
        // runs this even when SetUp stopped at a failed ASSERT, so each step must cope with
        // members that were not set.
        for (TKorClient* c : clients)
            delete c;
        ecoute.reset();
        versServeur = nullptr;
        ModuleClientRelais::TearDown();
        ::kill(pair.processId(), SIGCONT);
        // Closing its input is the peer's signal to leave. A peer still stopped by SIGSTOP could
        // not notice it, for instance after a test that failed half-way, which is why it is woken
        // just before.
        pair.closeWriteChannel();
        if (!pair.waitForFinished(5000))
            pair.kill();
    }

    // The peer announces a main server of the link's own application.
    virtual QStringList ArgumentsPair() const { return {QStringLiteral("Ostrane")}; }
    // Switches of the peer's faulty answers.
    virtual QStringList VariablesPair() const { return {}; }
    // Returns once the main server has given the connection its identifier, which Demander needs.
    // A failed ASSERT in here leaves this helper only; the body of the test goes on.
    void Connecter()
    {
        Lien()->Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
        ASSERT_TRUE(Attendre([this] { return Lien()->GetIdentConnexionDirecte() != 0; }));
    }
    // Waits for state 9, which the module sets on LoginOk. The check for an empty list comes first
    // because back() on an empty vector is undefined.
    void Loguer()
    {
        Connecter();
        Roles::IdentifierClient(Lien(), QStringLiteral("SPR"), QStringLiteral("secret-spr"));
        ASSERT_TRUE(Attendre([this] { return !application->Etats.empty() && application->Etats.back() == 9; }));
    }
    // A line for the peer, naming the link's connection first.
    void Demander(const QString& ACommande, const QString& ASuite)
    {
        // Gives a line such as "creer 17 10 MARTIN mdp-martin Martin" when the link's identifier
        // is 17. Nothing is returned here, so callers wait for the effect in the relay's base.
        pair.write(QStringLiteral("%1 %2 %3\n").arg(ACommande).arg(Lien()->GetIdentConnexionDirecte()).arg(ASuite).toUtf8());
    }
    TypeUtilisateur Utilisateur(Cardinal AIdent)
    {
        TypeUtilisateur u;
        TXiUtilisateur* t = base.Base().Utilisateurs();
        // Records are read by number, so the ident is translated first. NumeroParIdent gives 0 for
        // an ident that does not exist; callers make sure beforehand that the user is there.
        t->Lire(t->NumeroParIdent(AIdent), u);
        return u;
    }

    // The main server's interlocutor, where the users-base orders look for it.
    void EnregistrerInterlocuteurs()
    {
        interlocuteurs = IPtr<IGestionnaireInterlocuteurs>(New<TGestionnaireInterlocuteurs>());
        R::AjouterExtension(IGestionnaireInterlocuteurs::IID, interlocuteurs.get());
        interlocuteurs->Ajouter({IdentifiantInterlocuteurBaseUtilisateurs}, versServeur.get());
    }
    // The users, groups, profiles and assignments, one line each, by ident.
    QStringList Contenu()
    {
        QStringList r;
        TBaseXiUtilisateurs& b = base.Base();
        // The range covers the idents used by the tests, the highest being 52. A record with an
        // ident above 60 would be missing from the comparison without a sign.
        for (Cardinal i = 1; i <= 60; ++i) {
            if (const Cardinal n = b.Utilisateurs()->NumeroParIdent(i)) {
                TypeUtilisateur u;
                b.Utilisateurs()->Lire(n, u);
                // The three texts go in through one call, so a "%" inside a value is not taken for
                // a place to fill. An empty password leaves a trailing space, as in "u2 INV Invité
                // ".
                r << QStringLiteral("u%1 %2 %3 %4").arg(i).arg(u.LoginUtilisateur.EnClair(), u.Nom,
                                                           u.MotDePasse.EnClair());
            }
            if (const Cardinal n = b.Groupes()->NumeroParIdent(i)) {
                TypeGroupeUtilisateurs g;
                b.Groupes()->Lire(n, g);
                r << QStringLiteral("g%1 %2").arg(i).arg(g.Nom);
            }
            if (const Cardinal n = b.Profils()->NumeroParIdent(i)) {
                TypeProfilServeur p;
                b.Profils()->Lire(n, p);
                r << QStringLiteral("p%1 %2").arg(i).arg(p.Nom);
            }
            if (const Cardinal n = b.Affectations()->NumeroParIdent(i)) {
                TypeAffectationUtilisateur a;
                b.Affectations()->Lire(n, a);
                // An assignment holds record numbers, which can differ between two copies with the
                // same content. They are turned into idents: "a1 3 2 1" is assignment 1, linking
                // user 3, group 2 and profile 1.
                TypeUtilisateur u;
                b.Utilisateurs()->Lire(a.NumeroUtilisateur, u);
                TypeGroupeUtilisateurs g;
                b.Groupes()->Lire(a.NumeroGroupeUtilisateurs, g);
                TypeProfilServeur p;
                b.Profils()->Lire(a.NumeroProfilServeur, p);
                r << QStringLiteral("a%1 %2 %3 %4").arg(i).arg(u.Ident).arg(g.Ident).arg(p.Ident);
            }
        }
        return r;
    }

    TBaseEnregistree base;
    IPtr<IGestionnaireInterlocuteurs> interlocuteurs;
    QProcess pair;
    uint16_t port = 0;
    IPtr<IInterlocuteur> versServeur;
    // Owned as raw pointers and deleted in TearDown, before the listener.
    QList<TKorClient*> clients;
    // Declared before the listener, which is given its address.
    TClassBlackListageClientServeur liste;
    std::unique_ptr<TKorServeurRelais> ecoute;
};

TEST_F(LienServeurPrincipal, ANormalConnectionGoesThroughStatesFourFiveAndNine)
{
    TSuiviBase suivi;
    // Subscribed before connecting, since the name of the base is published while the connection
    // is being set up.
    invocateurs.Invocateur<TInfosBasePublieeServeurChangeEvent>()->Ajouter(
        TInfosBasePublieeServeurChangeEvent(&suivi, &TSuiviBase::Change));
    auto* patience = New<TPatience>();
    IPtr<IFabriquePatience> fabrique(patience);
    // The factory is registered for the time of the login alone, because the object belongs to
    // this test and TearDown does not know this entry.
    R::AjouterExtension(IFabriquePatience::IID, fabrique.get());
    Loguer();
    R::SupprimerExtension(IFabriquePatience::IID);
    // Connected, the main server's host record, logged in.
    EXPECT_EQ(application->Etats, (std::vector<uint8_t>{4, 5, 9}));
    // The wait window, made once, shown while connecting and closed once connected.
    EXPECT_EQ(patience->Etapes, QStringList({"creee Connexion en cours ...", "affichee", "fermee"}));
    EXPECT_EQ(module->GetInfosBasePubliee()->GetNomBase(), QStringLiteral("Lycee.profils"));
    EXPECT_EQ(module->GetInfosBasePubliee()->GetIdentifiantBase(), QStringLiteral("BASE-ESSAI"));
    // One event, for the name. Neither the identifier nor a load state is announced.
    EXPECT_EQ(suivi.Evenements, QStringList{"0 Lycee.profils"});
    // Closing the link from here is state 0 (disconnected, then deactivated).
    TContexteDesactivation c;
    Lien()->Desactiver(c, true);
    ASSERT_TRUE(Attendre([this] { return application->Etats.back() == 0; }));
    EXPECT_EQ(application->Etats, (std::vector<uint8_t>{4, 5, 9, 0, 0}));
}

// A main server of another application.
class LienServeurPelvaro : public LienServeurPrincipal {
protected:
    // Called from SetUp, when the object is complete. From the constructor of the base fixture the
    // call would not reach this override.
    QStringList ArgumentsPair() const override { return {QStringLiteral("Pelvaro")}; }
};

TEST_F(LienServeurPelvaro, TheLinkIsRefusedByTheApplicationsName)
{
    // Connecter() is not used, as it insists on a connection identifier that a refusal may take
    // away first; the message is the surer sign.
    Lien()->Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
    ASSERT_TRUE(Attendre([this] { return !affiches.isEmpty(); }));
    EXPECT_EQ(affiches, QStringList({"5000|Vous ne pouvez pas vous connecter à Pelvaro|Veuillez vérifier vos "
                                     "paramètres de connexion."}));
    // The refusal is shown first and the link goes down afterwards, hence a second wait.
    ASSERT_TRUE(Attendre([this] { return !Lien()->GetTcpActif(); }));
    // Connected, then down: never the host record's state.
    EXPECT_EQ(application->Etats.front(), 4);
    // State 5 comes with an accepted host record, so its absence shows that the sequence stopped
    // at the name.
    EXPECT_EQ(std::count(application->Etats.begin(), application->Etats.end(), 5), 0);
    EXPECT_EQ(application->Etats.back(), 0);
    EXPECT_TRUE(application->VersionsVues.isEmpty());
}

TEST_F(LienServeurPrincipal, ADisconnectionNoticeForACarriedClientLeavesNoMessage)
{
    Connecter();
    // Any identifier other than the link's own is taken for a client carried by the link, whose
    // disconnection does not concern the relay itself. The tests without a peer pass 0, which is
    // also what an unconnected link has.
    module->SurDeconnexionApplicatif(nullptr, Lien()->GetIdentConnexionDirecte() + 1000,
                                     TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur, 0);
    EXPECT_EQ(Differe(), QString());
    module->SurDeconnexionApplicatif(nullptr, Lien()->GetIdentConnexionDirecte(),
                                     TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur, 0);
    EXPECT_NE(Differe(), QString());
}

TEST_F(LienServeurPrincipal, ByDefaultTheLinkLeansOnItsKeepAliveAndAsksNothing)
{
    Loguer();
    EXPECT_EQ(module->SurveillanceIntervalle(), 0);
    EXPECT_TRUE(Lien()->CommunicationTcp()->KeepAlive());
    // A step of a watch that is off asks nothing.
    module->Surveiller();
    // A full round trip through the peer, which gives an answer to an unwanted ask the time to
    // arrive before the counts are read.
    Demander(QStringLiteral("creer"), QStringLiteral("10 MARTIN mdp-martin Martin"));
    ASSERT_TRUE(Attendre([&] { return base.Base().Utilisateurs()->NumeroParIdent(10) != 0; }));
    EXPECT_EQ(module->ReponsesSurveillance(), 0);
    // An answered ask would have added a 5 at the end, as the test of the watch shows.
    EXPECT_EQ(application->Etats, (std::vector<uint8_t>{4, 5, 9}));
}

TEST_F(LienServeurPrincipal, TheWatchWhenSetNeverSwallowsAHostRecordAndDeclaresASilentServerLost)
{
    Loguer();
    bool perdu = false;
    // Records the verdict apart from its consequences, so the loop below can show that it did not
    // come too early.
    module->DefinirSurLienPerdu([&] { perdu = true; });
    // Its steps are taken here, not by its timer.
    module->SetSurveillance(3600000, 3);
    module->Surveiller();
    ASSERT_TRUE(Attendre([&] { return module->ReponsesSurveillance() == 1; }));
    // The answer is the main server's host record: it moves the sequence
    // on; its version was judged once.
    EXPECT_EQ(application->Etats, (std::vector<uint8_t>{4, 5, 9, 5}));
    // The answer repeats the host record received at connection, yet the application is not asked
    // about the version a second time.
    EXPECT_EQ(application->VersionsVues.size(), 1);
    EXPECT_TRUE(Lien()->GetCommunicationTcpClient()->Connecte());
    // A main server that hangs keeps its socket open but answers nothing:
    // three asks, then the verdict.
    ASSERT_EQ(::kill(pair.processId(), SIGSTOP), 0);
    // Each step first looks at what is still unanswered. These three asks bring the count to the
    // limit of 3 without a verdict, and the fourth step finds it reached.
    for (int i = 0; i < 3; ++i)
        module->Surveiller();
    EXPECT_FALSE(perdu);
    module->Surveiller();
    EXPECT_TRUE(perdu);
    ASSERT_TRUE(Attendre([&] { return !Lien()->GetCommunicationTcpClient()->Connecte(); }));
    EXPECT_EQ(application->Etats.back(), 0);
    // Only the beginning is compared, because the rest carries an error number and text that
    // depend on the system.
    EXPECT_TRUE(Differe().startsWith(QStringLiteral("modal|Connexion interrompue|")));
    ::kill(pair.processId(), SIGCONT);
}

TEST_F(LienServeurPrincipal, UsersChangedOnTheMainServerReachTheRelaysBase)
{
    TNotesUtilisateurs notes;
    // The list of notifiers is global and notes is a local variable, so the same object and method
    // pair is withdrawn at the end of the test.
    AjouterNotifierChangementUtilisateurs(TypeNotifierChangementUtilisateurs(&notes, &TNotesUtilisateurs::Noter));
    Loguer();
    Demander(QStringLiteral("creer"), QStringLiteral("10 MARTIN mdp-martin Martin"));
    ASSERT_TRUE(Attendre([&] { return base.Base().Utilisateurs()->NumeroParIdent(10) != 0; }));
    EXPECT_TRUE(Utilisateur(10).LoginUtilisateur.MemeValeurQue(QStringLiteral("MARTIN")));
    EXPECT_TRUE(Utilisateur(10).MotDePasse.MemeValeurQue(QStringLiteral("mdp-martin")));

    Demander(QStringLiteral("modifier"), QStringLiteral("10 Martineau"));
    // The user already exists, so the wait is on the new name and not on the ident.
    ASSERT_TRUE(Attendre([&] { return Utilisateur(10).Nom == QLatin1String("Martineau"); }));

    // A client logs in through the relay with the user made after the link.
    ecoute.reset(new TKorServeurRelais(&liste, nullptr));
    LierRelais(*ecoute, *Lien());
    ecoute->FActivationUdp = false;
    ecoute->SetPortTcp(QStringLiteral("0"));
    ecoute->SetIdentProfilServeur(1);
    // This listener has no interlocutor to offer, whatever is asked of it.
    ecoute->Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
    ASSERT_TRUE(ecoute->Activer());
    TReponse reponse;
    auto* c = new TKorClient;
    clients << c;
    // Only notes the answer, which arrives later; Recue becomes true with the other fields and
    // ends the wait below.
    c->SetSurReponseLogin([&](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                              TypeResultatReponseLogin r) { reponse = {true, i, s, r}; });
    c->Connecter(QStringLiteral("127.0.0.1"), QString::number(ecoute->GetPortTcpNum()));
    ASSERT_TRUE(Attendre([c] { return c->GetIdentConnexionServeurDonnees() != 0; }));
    Roles::IdentifierClient(c, QStringLiteral("MARTIN"), QStringLiteral("mdp-martin"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    EXPECT_EQ(reponse.Resultat, TypeResultatReponseLogin::LoginOk);

    // The link describes a carried client from the listener's row.
    // The link's filler is taken out to be called here, then put back.
    TCommunicationTcpClient* tcp = Lien()->GetCommunicationTcpClient();
    // Passing null takes the current filler out and returns it, so it can be called directly with
    // an identifier of the test's choice.
    const auto remplir = tcp->RemplacerOnRemplirInfosHostClient(nullptr);
    ASSERT_TRUE(remplir);
    // Zeroed beforehand, so what is checked afterwards was written by the filler.
    TypeEnvoiHostClient h{};
    remplir(nullptr, c->GetIdentConnexionServeurDonnees(), h);
    EXPECT_EQ(h.GenreProcess, TypeGenreProcess::GP_Client);
    EXPECT_FALSE(QString(h.Host).isEmpty());
    TypeEnvoiHostClient inconnu{};
    // No carried client has this identifier. The filler must then answer with an unknown process
    // kind and not with the data of another row.
    remplir(nullptr, 99999, inconnu);
    EXPECT_EQ(inconnu.GenreProcess, TypeGenreProcess::GP_Inconnu);
    tcp->SetOnRemplirInfosHostClient(remplir);

    Demander(QStringLiteral("supprimer"), QStringLiteral("10"));
    ASSERT_TRUE(Attendre([&] { return base.Base().Utilisateurs()->NumeroParIdent(10) == 0; }));
    // One line per change, in order. The login of the carried client in between changed no user
    // and so adds nothing.
    EXPECT_EQ(notes.Lignes, QStringList({"0 10", "1 10", "2 10"}));
    // Replication was enough. The request made at login goes through the requester but is not part
    // of this count.
    EXPECT_EQ(module->NombreDemandesBaseUtilisateurs(), 0);
    RetirerNotifierChangementUtilisateurs(TypeNotifierChangementUtilisateurs(&notes, &TNotesUtilisateurs::Noter));
}

TEST_F(LienServeurPrincipal, OnlyRealReplicationFailuresAskForTheWholeBaseAgainOnceForABurst)
{
    int demandes = 0;
    // Counts and fetches nothing, so the differences prepared below stay in place for the whole
    // test.
    module->DefinirDemanderBaseUtilisateurs([&] { ++demandes; });
    int64_t horloge = 0;
    // The clock stands still until the test moves it, so the time really spent waiting on the
    // network cannot make a request due.
    module->DefinirHorloge([&] { return horloge; });
    TBaseXiUtilisateurs& b = base.Base();
    // The relay's copy lacks the guest (its change is not for this copy) and
    // already has the logins the main server gives its next users.
    b.Utilisateurs()->Supprimer(b.Utilisateurs()->NumeroParIdent(2));
    // These logins sit under idents 50 to 52. When the main server creates the same logins under
    // 10 to 12, the copy has to refuse each as a duplicate.
    for (const auto& [ident, login] : {std::pair{50u, "MARTIN"}, {51u, "DURAND"}, {52u, "PETIT"}})
        ASSERT_NE(CreerUtilisateur(b, ident, QString::fromLatin1(login), QStringLiteral("x"),
                                   QStringLiteral("Local %1").arg(ident)),
                  0u);
    Loguer();
    // The login's own request.
    EXPECT_EQ(demandes, 1);
    // An assignment to a profile that does not exist, then a change to the user deleted here: both
    // are left aside without counting as failures.
    Demander(QStringLiteral("affecter-profil-inconnu"), QStringLiteral("20"));
    Demander(QStringLiteral("modifier"), QStringLiteral("2 Visiteur"));
    Demander(QStringLiteral("creer"), QStringLiteral("10 MARTIN m Martin"));
    Demander(QStringLiteral("creer"), QStringLiteral("11 DURAND m Durand"));
    Demander(QStringLiteral("creer"), QStringLiteral("12 PETIT m Petit"));
    // A change that applies, the last of the burst.
    Demander(QStringLiteral("creer"), QStringLiteral("13 LEROY m Leroy"));
    // Changes are applied in the order they were sent, so once the last one is there the five
    // before it have been dealt with.
    ASSERT_TRUE(Attendre([&] { return b.Utilisateurs()->NumeroParIdent(13) != 0; }));
    EXPECT_EQ(b.Affectations()->NumeroParIdent(20), 0u);
    EXPECT_EQ(b.Utilisateurs()->NumeroParIdent(2), 0u);
    // The three duplicate logins, out of six changes sent. On a mismatch the content of the base
    // is printed.
    EXPECT_EQ(module->NombreEchecsBaseUtilisateurs(), 3) << Contenu().join(QLatin1Char(',')).toStdString();
    // Gathered: one request once the burst is over.
    EXPECT_TRUE(module->DemandeBasePrevue());
    // Nothing is due while the clock has not moved, so the count still holds just the login's
    // request.
    module->DemanderBaseSiEcheance();
    EXPECT_EQ(demandes, 1);
    // The gathering delay alone is enough: the request made at login does not hold this one back
    // by the longer interval.
    horloge += TModuleClientRelais::DelaiRegroupementDefaut;
    module->DemanderBaseSiEcheance();
    EXPECT_EQ(demandes, 2);
    EXPECT_EQ(module->NombreDemandesBaseUtilisateurs(), 1);
    EXPECT_FALSE(module->DemandeBasePrevue());
}

TEST_F(LienServeurPrincipal, AfterLoginTheRelaysUsersBaseBecomesTheMainServersOne)
{
    const QStringList principal = Contenu();
    // Fixes the starting content in full, ident by ident and, within an ident, users, groups,
    // profiles, assignments.
    ASSERT_EQ(principal, QStringList({"u1 SPR Superviseur secret-spr", "g1 Administration", "p1 Principal",
                                      "a1 3 2 1", "u2 INV Invité ", "g2 Professeurs", "u3 DUPONT Dupont prof"}));
    // The relay's copy drifted: a user and its assignment gone, a user
    // renamed, a user the main server never had.
    TBaseXiUtilisateurs& b = base.Base();
    // The assignment refers to user 3, so it is removed before that user.
    b.Affectations()->Supprimer(b.Affectations()->NumeroParIdent(1));
    b.Utilisateurs()->Supprimer(b.Utilisateurs()->NumeroParIdent(3));
    TypeUtilisateur invite = Utilisateur(2);
    invite.Nom = QStringLiteral("Renommé");
    b.Utilisateurs()->Modifier(b.Utilisateurs()->NumeroParIdent(2), invite);
    CreerUtilisateur(b, 50, QStringLiteral("LOCAL"), QStringLiteral("x"), QStringLiteral("Local"));
    // Makes sure that the copy really differs; otherwise the wait below would succeed without any
    // fetch.
    ASSERT_NE(Contenu(), principal);

    EnregistrerInterlocuteurs();
    QStringList erreurs;
    Lien()->SetSurErreur([&](const QString& m) { erreurs << m; });
    // Puts the real request in place. The module calls it on LoginOk, and it finds the main server
    // through the list registered just above.
    module->DefinirDemanderBaseUtilisateurs([] { DemanderBaseUtilisateurs(); });
    Loguer();
    // The fetch must undo each kind of drift: bring back what was deleted, restore the name and
    // remove user 50. Errors collected on the way are printed if it does not.
    ASSERT_TRUE(Attendre([&] { return Contenu() == principal; })) << erreurs.join(QLatin1Char('\n')).toStdString();
    // What the main server adds next still comes by replication.
    Demander(QStringLiteral("creer"), QStringLiteral("10 MARTIN mdp-martin Martin"));
    ASSERT_TRUE(Attendre([&] { return b.Utilisateurs()->NumeroParIdent(10) != 0; }));
    EXPECT_EQ(module->NombreDemandesBaseUtilisateurs(), 0);
    EXPECT_TRUE(erreurs.isEmpty()) << erreurs.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LienServeurPrincipal, TheWholeBaseIsRefusedToALinkThatHasNotLoggedIn)
{
    EnregistrerInterlocuteurs();
    Connecter();
    const QStringList avant = Contenu();
    try {
        // Called directly, the refusal comes back as an exception; returning normally is the
        // failure.
        RecupererBaseUtilisateurs(false);
        ADD_FAILURE() << "answered";
    } catch (const Exception& e) {
        // Looks for the text within the message, which may carry more around it.
        EXPECT_TRUE(e.Message().contains(SRecuperationBaseRefusee)) << e.Message().toStdString();
    }
    EXPECT_EQ(Contenu(), avant);
}

TEST_F(LienServeurPrincipal, TheClientAsksTheServerProfilesIntoAFreshBaseThenTheWholeBase)
{
    const QStringList principal = Contenu();
    EnregistrerInterlocuteurs();
    QStringList erreurs;
    Lien()->SetSurErreur([&](const QString& m) { erreurs << m; });
    // Does nothing at login, so the content checked at the end can only come from the explicit
    // request.
    module->DefinirDemanderBaseUtilisateurs([] {});
    // Before login only the profiles are given; what the base held goes.
    Connecter();
    CreerUtilisateur(base.Base(), 50, QStringLiteral("LOCAL"), QStringLiteral("x"), QStringLiteral("Local"));
    ASSERT_TRUE(Lien()->DemanderInfosProfilsServeurs()) << erreurs.join(QLatin1Char('\n')).toStdString();
    // Filling a fresh base leaves the profiles alone: user 50 is gone, and so are the initial
    // users, groups and assignments.
    EXPECT_EQ(Contenu(), QStringList({"p1 Principal"}));
    // The whole base is refused to a connection not logged in.
    Lien()->DemanderInfosUtilisateurs();
    // A fatal check, because erreurs[0] is read next. Through the link, the refusal reaches the
    // error handler and is not thrown at the caller as RecupererBaseUtilisateurs does.
    ASSERT_EQ(erreurs.size(), 1);
    EXPECT_TRUE(erreurs[0].contains(SRecuperationBaseRefusee)) << erreurs[0].toStdString();
    EXPECT_EQ(Contenu(), QStringList({"p1 Principal"}));

    Roles::IdentifierClient(Lien(), QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([this] { return !application->Etats.empty() && application->Etats.back() == 9; }));
    Lien()->DemanderInfosUtilisateurs();
    // Still the one error from before the login: the same request is now accepted.
    EXPECT_EQ(erreurs.size(), 1);
    EXPECT_EQ(Contenu(), principal);
}

// A main server that answers the server profiles with an error result.
class LienServeurProfilsEnErreur : public LienServeurPrincipal {
protected:
    QStringList VariablesPair() const override { return {QStringLiteral("SORV_PAIR_PROFILS_EN_ERREUR")}; }
};

// Two kinds of failure reach the caller differently. An answer that carries an error gives false
// and a text in the handler; no answer at all raises an exception.
TEST_F(LienServeurProfilsEnErreur, AnErrorResultAnswersFalseWhileNoAnswerRaises)
{
    EnregistrerInterlocuteurs();
    QStringList erreurs;
    Lien()->SetSurErreur([&](const QString& m) { erreurs << m; });
    Connecter();
    EXPECT_FALSE(Lien()->DemanderInfosProfilsServeurs());
    EXPECT_EQ(erreurs, QStringList{"profils indisponibles"});
    // A main server that hangs: the request's time-out raises.
    Lien()->Echange().SetDelaiMaximal(200);
    ASSERT_EQ(::kill(pair.processId(), SIGSTOP), 0);
    EXPECT_THROW(Lien()->DemanderInfosProfilsServeurs(), std::exception);
    ::kill(pair.processId(), SIGCONT);
}

} // namespace
} // namespace sorv::essai

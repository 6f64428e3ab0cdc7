/*
 * Checks what a failed SORV_ASSERT leads to under the different options, without showing a real
 * message box. The fixture swaps the box displayer and the debug output for recording lambdas: a
 * test fills reponses, triggers an assertion or a dialog, then reads boites and sortie for what
 * was shown and in what order. The option, the forced states and both hooks live outside the
 * fixture object, so SetUp sets them and TearDown puts them back. Further tests watch a counting
 * thread stop and restart around a suspension, parse TracerPid and follow a debug line to stderr
 * or the system log.
 */
#include "app/debug/Assertions.h"
#include "app/debug/SortieDebug.h"
#include "app/debug/ThreadsProcessus.h"
#include "app/frame/ServiceNTKorvane.h"
#include "core/services/OptionsLibrairies.h"
#include "platform/JournalSysteme.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sorv;

namespace {

// One recorded call of the box displayer. Niveau is not an argument of that call: it is the dialog
// nesting level read while the box is up.
struct Boite {
    QString Caption;
    QString Texte;
    uint32_t Type = 0;
    TypeNomsBoutons Noms;
    int32_t Niveau = 0;
};

// Installs a box that records what it shows and answers from a script.
class Assertions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcerModeSansAffichage(0);
        ForcerDebuggerPresent(0);
        DefinirSortieDebug([this](const QString& t) { sortie << t; });
        DefinirAfficheurBoiteDebug([this](const QString& c, const QString& t, uint32_t ty, const TypeNomsBoutons& n) {
            boites.append(Boite{c, t, ty, n, NiveauDialogueAssertion()});
            if (PendantLaBoite)
                PendantLaBoite();
            // With no scripted answer left the box returns 0, which is no button code; the dialog
            // takes that as a box that could not be shown.
            return reponses.isEmpty() ? 0 : reponses.takeFirst();
        });
        // Tests change this option after the installation and see the effect at once: it is read
        // when an assertion fails.
        OptionsLibrairies().assertions.asm_int_3 = TypeOptionAssert::cAssertDialogue;
        InstallerGestionAssertions();
    }
    void TearDown() override
    {
        RetirerGestionAssertions();
        OptionsLibrairies() = OptionsLibrairiesParDefaut();
        // Both lambdas capture this, so they must be gone before the fixture object is destroyed.
        DefinirAfficheurBoiteDebug({});
        DefinirSortieDebug({});
        ForcerDebuggerPresent(-1);
        ForcerModeSansAffichage(-1);
    }
    // Two assertion sites: each is one SORV_ASSERT in the code.
    static void PremiereAssertion(bool c) { SORV_ASSERT_MSG(c, QStringLiteral("valeur hors bornes")); }
    static void SecondeAssertion(bool c) { SORV_ASSERT(c); }

    QList<int32_t> reponses;
    QList<Boite> boites;
    QStringList sortie;
    std::function<void()> PendantLaBoite;
};

// A worker that counts as long as it is not parked.
class Compteur {
public:
    Compteur()
        : FThread([this] {
              // Built on the worker itself and kept for the whole loop: suspension skips a thread
              // that has no such object.
              TThreadSuspendable enregistrement;
              // Stored before the first count, so once the constructor has seen FCompte above 0,
              // Id() is valid.
              FId = IdentifiantThreadCourant();
              while (!FArret) {
                  ++FCompte;
                  TThreadSuspendable::PointDeSuspension();
              }
          })
    {
        Attendre([this] { return FCompte.load() > 0; });
    }
    // The flag is read between two passes. A worker still parked would not reach that test and
    // join() would wait for it, so resume it before destruction.
    ~Compteur()
    {
        FArret = true;
        FThread.join();
    }
    // Polls until the condition holds, or gives up after five seconds and returns false instead of
    // looping for ever.
    static bool Attendre(const std::function<bool()>& ACondition)
    {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!ACondition()) {
            if (std::chrono::steady_clock::now() > fin)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    int64_t Id() const { return FId; }
    uint64_t Compte() const { return FCompte; }

private:
    std::atomic<bool> FArret{false};
    std::atomic<uint64_t> FCompte{0};
    std::atomic<int64_t> FId{0};
    // Declared last: members are initialised in this order, so the atomics are ready before the
    // thread that uses them starts.
    std::thread FThread;
};

} // namespace

TEST(AssertionStandard, LeMacroNommeFichierLigneEtFonction)
{
    ASSERT_FALSE(GestionAssertionsInstallee());
    // The failing assertion must stay exactly two lines below this one, since its own line is part
    // of the expected message.
    const int ligne = __LINE__ + 2;
    try {
        SORV_ASSERT(1 + 1 == 3);
        FAIL();
    } catch (const EAssertionFailed& e) {
        // The standard message keeps the full __FILE__, where the assertion box shows the bare
        // file name. TestBody is the method GoogleTest generates for a test's body.
        EXPECT_EQ(e.Message(), QStringLiteral("Echec de l'assertion (%1, ligne %2, TestBody)").arg(__FILE__).arg(ligne));
    }
    SORV_ASSERT(true);
}

TEST_F(Assertions, OptionStandardEtPointDArret)
{
    // Installed, the standard option behaves as if nothing were installed.
    OptionsLibrairies().assertions.asm_int_3 = TypeOptionAssert::cAssertStd;
    EXPECT_THROW(PremiereAssertion(false), EAssertionFailed);
    // Without a debugger, the breakpoint option has no visible effect.
    OptionsLibrairies().assertions.asm_int_3 = TypeOptionAssert::cAssertAsmInt3;
    ForcerDebuggerPresent(-1);
    EXPECT_NO_THROW(PremiereAssertion(false));
    EXPECT_TRUE(boites.isEmpty());
}

TEST_F(Assertions, InstallationGardeEtRendLeGestionnaire)
{
    RetirerGestionAssertions();
    // Captures nothing, so it converts to the plain function pointer that is compared further
    // down.
    auto autre = [](const TypeInfosAssertion&) { throw ERangeError(QStringLiteral("autre")); };
    DefinirGestionnaireAssertion(autre);
    InstallerGestionAssertions();
    InstallerGestionAssertions(); // twice: the kept handler stays the other one
    EXPECT_TRUE(GestionAssertionsInstallee());
    // The standard option passes the failure on to the kept handler, hence ERangeError and not
    // EAssertionFailed.
    OptionsLibrairies().assertions.asm_int_3 = TypeOptionAssert::cAssertStd;
    EXPECT_THROW(PremiereAssertion(false), ERangeError);
    RetirerGestionAssertions();
    EXPECT_EQ(GestionnaireAssertionCourant(), static_cast<TGestionnaireAssertion>(autre));
    DefinirGestionnaireAssertion(nullptr);
    EXPECT_EQ(GestionnaireAssertionCourant(), &GestionAssertionStandard);
    InstallerGestionAssertions();
}

TEST_F(Assertions, TjsIgnorerDesactiveCetteAssertionSeulement)
{
    reponses = {IDCANCEL, IDYES};
    PremiereAssertion(false);
    ASSERT_EQ(boites.size(), 2);
    const Boite& b = boites[0];
    EXPECT_TRUE(b.Caption.startsWith("Assertion non valide : AssertionsTest.cpp (ligne "));
    EXPECT_TRUE(b.Texte.startsWith("AssertionsTest.cpp (ligne "));
    EXPECT_TRUE(b.Texte.endsWith(")\r\n\r\nvaleur hors bornes"));
    EXPECT_EQ(b.Type, MB_YESNOCANCEL | MB_ICONERROR | MB_TASKMODAL);
    EXPECT_EQ(b.Noms.Nom[IDYES], "Arrêter (INT3)");
    EXPECT_EQ(b.Noms.Nom[IDNO], "Continuer");
    EXPECT_EQ(b.Noms.Nom[IDCANCEL], "Tjs ignorer");
    EXPECT_EQ(b.Niveau, 1);
    EXPECT_EQ(boites[1].Caption, "Confirmation");
    EXPECT_TRUE(boites[1].Texte.startsWith("Etes vous certains de vouloir désactiver cette assertion ?\r\n\r\n" __FILE__
                                           "\r\nLigne : "));
    EXPECT_TRUE(boites[1].Texte.endsWith("\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)"));
    EXPECT_EQ(boites[1].Type, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
    EXPECT_TRUE(boites[1].Noms.Nom[IDYES].isEmpty());

    // The same site passes silently from now on; another still asks.
    PremiereAssertion(false);
    // A box would have been recorded even with the script empty, so the unchanged count proves
    // that nothing was asked.
    EXPECT_EQ(boites.size(), 2);
    reponses = {IDNO};
    SecondeAssertion(false);
    ASSERT_EQ(boites.size(), 3);
    EXPECT_TRUE(boites[2].Caption.startsWith("Assertion non valide : "));
    EXPECT_TRUE(boites[2].Texte.endsWith("\r\n\r\n(Aucun message)"));
    // A new run forgets what was disabled.
    RetirerGestionAssertions();
    InstallerGestionAssertions();
    reponses = {IDNO};
    PremiereAssertion(false);
    EXPECT_EQ(boites.size(), 4);
    EXPECT_EQ(NiveauDialogueAssertion(), 0);
}

TEST_F(Assertions, ParcoursDuDialogue)
{
    // One row per path through the dialog: the answers in order, whether a debugger is there, the
    // value returned (1 to stop, 0 to go on) and the titles of the boxes shown. In the last row
    // the confirmation gets no answer and, unlike with IDNO, the assertion box does not come back.
    const struct {
        QList<int32_t> Reponses;
        bool Debugger;
        int32_t Attendu;
        QStringList Titres;
    } cas[] = {
        // Tjs ignorer, then No: back to the assertion box, then Continuer.
        {{IDCANCEL, IDNO, IDNO}, false, 0, {"A", "Confirmation", "A"}},
        // Stop without a debugger: told so, then the box again.
        {{IDYES, IDOK, IDNO}, false, 0, {"A", "Opération impossible", "A"}},
        {{IDYES}, true, 1, {"A"}},
        // A box that cannot be shown continues.
        {{}, false, 0, {"A"}},
        {{IDCANCEL}, false, 0, {"A", "Confirmation"}},
    };
    for (const auto& c : cas) {
        boites.clear();
        reponses = c.Reponses;
        ForcerDebuggerPresent(c.Debugger ? 1 : 0);
        EXPECT_EQ(DialogueAssertion("A", "texte", "conf"), c.Attendu);
        QStringList titres;
        for (const Boite& b : boites)
            titres << b.Caption;
        EXPECT_EQ(titres, c.Titres);
    }
    boites.clear();
    reponses = {IDYES, IDOK, IDNO};
    ForcerDebuggerPresent(0);
    DialogueAssertion("A", "texte", "conf");
    ASSERT_EQ(boites.size(), 3);
    EXPECT_TRUE(boites[1].Texte.startsWith(
        "Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus actuel.\r\n\r\n"));
    EXPECT_TRUE(boites[1].Texte.endsWith(QStringLiteral(" (%1)").arg(::getpid())));
    EXPECT_EQ(boites[1].Type, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

TEST_F(Assertions, TextesParMessage)
{
    // A blank message is replaced by a placeholder. The default SEchecAssertion text becomes the
    // title by itself, without file and line.
    const struct {
        QString Message;
        bool TitreEgalTexte;
        const char* Fin;
    } cas[] = {
        {"  ", false, "(Aucun message)"},
        {SEchecAssertion, true, "Echec de l'assertion"},
        {"x > 0", false, "x > 0"},
    };
    for (const auto& c : cas) {
        boites.clear();
        reponses = {IDNO};
        GestionAssertion(TypeInfosAssertion{c.Message, "/src/a/b.cpp", 12, "f", &c});
        ASSERT_EQ(boites.size(), 1);
        EXPECT_EQ(boites[0].Texte, QStringLiteral("b.cpp (ligne 12)\r\n\r\n") + c.Fin);
        EXPECT_EQ(boites[0].Caption, c.TitreEgalTexte ? QString(c.Fin) : QStringLiteral("Assertion non valide : b.cpp (ligne 12)"));
    }
}

TEST_F(Assertions, DebuggerPresentRecoitLaSortieEtLArret)
{
    ForcerDebuggerPresent(1);
    reponses = {IDYES};
    EXPECT_NO_THROW(GestionAssertion(TypeInfosAssertion{"m", "/src/b.cpp", 7, "f", &reponses}));
    EXPECT_EQ(sortie, QStringList{"Assertion non valide /src/b.cpp(7) :m"});
    EXPECT_EQ(boites.size(), 1);
}

TEST_F(Assertions, SansPersonnePourRepondreLaFormeStandard)
{
    ForcerModeSansAffichage(1);
    EXPECT_THROW(PremiereAssertion(false), EAssertionFailed);
    ForcerModeSansAffichage(0);
    DefinirAfficheurBoiteDebug({});
    EXPECT_THROW(PremiereAssertion(false), EAssertionFailed);
    // Speaks for the first failure alone: during the second the recording displayer is no longer
    // in place.
    EXPECT_TRUE(boites.isEmpty());
}

TEST_F(Assertions, LaBoiteGeleLesAutresThreads)
{
    Compteur compteur;
    std::thread libre([] {}); // not suspendable: listed, skipped
    libre.join();
    const TListeThreads tous = ListerThreadsProcessus(true);
    EXPECT_TRUE(tous.contains(IdentifiantThreadCourant()));
    EXPECT_TRUE(tous.contains(compteur.Id()));
    EXPECT_FALSE(ListerThreadsProcessus(false).contains(IdentifiantThreadCourant()));

    bool gele = false;
    // Runs inside the displayer, so it observes the worker at the moment the box is up. It holds
    // references to locals and must not be called once the test body has ended.
    PendantLaBoite = [&] {
        EXPECT_TRUE(TThreadSuspendable::EstParque(compteur.Id()));
        const uint64_t avant = compteur.Compte();
        // A short window in which a running counter would have moved.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gele = compteur.Compte() == avant;
    };
    reponses = {IDNO};
    EXPECT_EQ(DialogueAssertion("A", "t", "c"), 0);
    EXPECT_TRUE(gele);
    EXPECT_EQ(boites[0].Niveau, 1);
    const uint64_t apres = compteur.Compte();
    EXPECT_TRUE(Compteur::Attendre([&] { return compteur.Compte() > apres; }));

    // The simple box suspends too, when no dialog has done it already.
    gele = false;
    reponses = {IDOK};
    EXPECT_EQ(BoiteMessageDebugSimple("x", "y", MB_OK), IDOK);
    EXPECT_TRUE(gele);
}

TEST(Threads, SuspensionEtReprise)
{
    Compteur compteur;
    const TListeThreads suspendus = SuspendreAutresThreads();
    // The list holds exactly the threads this call acted on, so the test needs the process to have
    // no other suspendable thread running.
    EXPECT_EQ(suspendus, TListeThreads{compteur.Id()});
    ASSERT_TRUE(TThreadSuspendable::EstParque(compteur.Id()));
    const uint64_t gele = compteur.Compte();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(compteur.Compte(), gele);
    // Suspensions count: two suspends need two resumes.
    const TListeThreads encore = SuspendreAutresThreads();
    // The worker's count goes from 2 to 1 here, so it stays parked; resuming with the first list
    // brings it to 0 and lets it run.
    ReprendreThreads(encore);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(compteur.Compte(), gele);
    ReprendreThreads(suspendus);
    EXPECT_TRUE(Compteur::Attendre([&] { return compteur.Compte() > gele; }));
    EXPECT_FALSE(TThreadSuspendable::EstParque(compteur.Id()));
}

TEST(SortieDebug, TracerPid)
{
    // TracerPid may stand on the first line or a later one, after a tab or spaces. A missing,
    // non-numeric or negative value gives 0, the same as no tracer.
    const struct {
        const char* Status;
        int64_t Pid;
    } cas[] = {
        {"Name:\tsorv\nState:\tS\nTracerPid:\t0\nUid:\t0\n", 0},
        {"Name:\tsorv\nTracerPid:\t4242\n", 4242},
        {"TracerPid:  17", 17},
        {"Name:\tsorv\n", 0},
        {"TracerPid:\tx\n", 0},
        {"TracerPid:\t-3\n", 0},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TracerPidDepuisStatus(c.Status), c.Pid) << c.Status;
    // These tests run without a tracer.
    ForcerDebuggerPresent(-1);
    EXPECT_FALSE(DebuggerPresent());
    // Must return when no debugger is attached: an unhandled breakpoint trap ends a process.
    PointArretDebugger();
}

TEST(SortieDebug, StderrOuJournalSystemeEnModeService)
{
    ::testing::internal::CaptureStderr();
    ForcerModeSansAffichage(0);
    EnvoyerSortieDebug("une ligne");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "une ligne\n");

    QTemporaryDir dossier;
    const QByteArray chemin = QFile::encodeName(dossier.filePath("log"));
    // Stands in for the system log's socket. Being a datagram socket, it receives the debug line
    // as one whole message.
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, chemin.constData(), size_t(chemin.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    platform::DefinirCheminSocketJournalSysteme(QString::fromLocal8Bit(chemin));
    ForcerModeSansAffichage(1);
    EnvoyerSortieDebug("vers le journal");
    char b[512];
    const ssize_t n = ::recv(s, b, sizeof(b), MSG_DONTWAIT);
    ASSERT_GT(n, 0);
    const QByteArray d(b, int(n));
    // The priority is facility times 8 plus severity: user is 1 and debug is 7, so 1 * 8 + 7 = 15.
    EXPECT_TRUE(d.startsWith("<15>")) << d.constData(); // user.debug
    EXPECT_TRUE(d.endsWith("vers le journal"));
    platform::DefinirCheminSocketJournalSysteme({});
    ForcerModeSansAffichage(-1);
    ::close(s);
}

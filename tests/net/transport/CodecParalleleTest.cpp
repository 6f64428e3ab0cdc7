// Codec work on the pool: the pool itself, cutting frames for it, and the
// TCP transports with it over loopback (order kept on every connection,
// reception keys changed by a message, malformed frames, connections and
// transports that go while their frames are in the pool).
#include "tests/net/transport/TransportTestCommun.h"
#include "tests/support/JournauxNotes.h"
#include "tests/support/MemoireTas.h"

#include "core/services/DictionnaireExtensions.h"
#include "core/services/JournauxEvenementsIntf.h"

#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/PoolCodec.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <linux/sockios.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

using namespace sorv;

namespace {

// The connection ident the server gave a raw peer in its greeting.
int32_t IdentRecu(TPairBrut& APair)
{
    return qFromLittleEndian<int32_t>(APair.DOrdre(CM_ENVOYER_IDENT_CONNEXION)[0].Parametres.constData() + 4);
}

constexpr uint32_t OrdreEcho = 0x00700001;
constexpr uint32_t OrdreReponse = 0x00700002;
constexpr uint32_t OrdreCle = 0x00700003;

TypeFormatFluxDonnees FluxFormat(uint8_t AFormat, const char* ACle = "")
{
    TypeFormatFluxDonnees f;
    f.Format = AFormat;
    f.Cle = TypeChaineCourte60(QString::fromLatin1(ACle));
    return f;
}

int Numero(const QByteArray& AParametres)
{
    return AParametres.size() >= 4 ? qFromLittleEndian<int32_t>(AParametres.constData()) : -1;
}

// Sizes on both sides of any threshold, small and large mixed.
int TailleDe(int i)
{
    static const int tailles[] = {10, 70000, 300, 5000, 200000, 40, 1024, 1023, 16000, 4};
    return tailles[i % 10];
}

TEST(PoolCodec, WorkRunsOnWorkersAndEndsOnTheMainThread)
{
    TPoolCodec pool(3);
    EXPECT_EQ(pool.NombreThreads(), 3);
    const auto principal = std::this_thread::get_id();
    std::atomic<int> surPrincipal{0};
    QList<int> fins;
    for (int i = 0; i < 50; ++i)
        pool.Soumettre(
            [&surPrincipal, principal](TCodecTrame& ACodec) {
                if (std::this_thread::get_id() == principal)
                    ++surPrincipal;
                ACodec.CompresserMessage(Charge(1, 2000));
            },
            [&fins, i, principal](std::exception_ptr) {
                EXPECT_EQ(std::this_thread::get_id(), principal);
                fins << i;
            });
    ASSERT_TRUE(AttendreQue([&] { return fins.size() == 50; }));
    EXPECT_EQ(surPrincipal.load(), 0);
    EXPECT_EQ(pool.EnCours(), 0u);
    std::sort(fins.begin(), fins.end());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(fins[i], i);
}

TEST(PoolCodec, AdviceCountsTheCpusTheProcessMayUse)
{
    const std::optional<std::string> sansFichier;
    const struct {
        int Masque;
        std::optional<std::string> CpuMax;
        int Cpus;
        int Threads;
    } cas[] = {
        {1, sansFichier, 1, 0},
        {2, sansFichier, 2, 1},
        {3, sansFichier, 3, 2},
        {5, sansFichier, 5, 4},
        {64, sansFichier, 64, 4},
        {4096, sansFichier, 4096, 4},
        // Whatever the count, the loop has one.
        {0, sansFichier, 1, 0},
        {8, "max 100000\n", 8, 4},
        {8, "200000 100000\n", 2, 1},
        {8, "150000 100000", 2, 1},
        {8, "50000 100000\n", 1, 0},
        {8, "100000 100000", 1, 0},
        {8, "100001 100000", 2, 1},
        {8, "1000000 50000", 8, 4},
        {2, "800000 100000", 2, 1},
        {1, "400000 100000", 1, 0},
        {8, "9223372036854775807 1000000", 8, 4},
        // Text that cannot be read sets no quota.
        {8, "", 8, 4},
        {8, "max", 8, 4},
        {8, "200000", 8, 4},
        {8, "200000 100000 7", 8, 4},
        {8, "200000  100000", 8, 4},
        {8, "0 100000", 8, 4},
        {8, "200000 0", 8, 4},
        {8, "-200000 100000", 8, 4},
        {8, "2e5 100000", 8, 4},
        {8, "99999999999999999999 100000", 8, 4},
        {8, "quota periode", 8, 4},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << "mask " << c.Masque << ", cpu.max \"" << c.CpuMax.value_or("(none)") << '"');
        const int cpus = TPoolCodec::CpusUtilisables(c.Masque, c.CpuMax);
        EXPECT_EQ(cpus, c.Cpus);
        EXPECT_EQ(TPoolCodec::NombreThreadsPour(cpus), c.Threads);
    }
    EXPECT_EQ(TPoolCodec(0).NombreThreads(), 1);
}

// The advice read from the system follows the affinity mask of the thread
// that asks (the relay's main thread).
TEST(PoolCodec, AdviceFollowsTheAffinityMask)
{
    cpu_set_t permis;
    CPU_ZERO(&permis);
    ASSERT_EQ(::sched_getaffinity(0, sizeof permis, &permis), 0);
    std::vector<int> cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &permis))
            cpus.push_back(i);
    const auto conseilSur = [](const std::vector<int>& ACpus) {
        int conseil = -1;
        std::thread([&] {
            cpu_set_t s;
            CPU_ZERO(&s);
            for (int c : ACpus)
                CPU_SET(c, &s);
            if (::sched_setaffinity(0, sizeof s, &s) == 0)
                conseil = TPoolCodec::NombreThreadsConseille();
        }).join();
        return conseil;
    };
    EXPECT_EQ(conseilSur({cpus[0]}), 0);
    if (cpus.size() < 2)
        return;
    // A cgroup quota may take the second CPU away, never add one.
    const int deux = conseilSur({cpus[0], cpus[1]});
    EXPECT_GE(deux, 0);
    EXPECT_LE(deux, 1);
}

TEST(PoolCodec, EndsOfAPoolGoneNeverRun)
{
    auto pool = std::make_unique<TPoolCodec>(1);
    std::atomic<bool> lacher{false};
    std::atomic<int> travaux{0};
    int fins = 0;
    pool->Soumettre(
        [&](TCodecTrame&) {
            while (!lacher)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++travaux;
        },
        [&fins](std::exception_ptr) { ++fins; });
    for (int i = 0; i < 10; ++i)
        pool->Soumettre([&travaux](TCodecTrame&) { ++travaux; }, [&fins](std::exception_ptr) { ++fins; });
    lacher = true;
    pool.reset();
    LaisserTourner(50);
    EXPECT_EQ(fins, 0);
}

TEST(PoolCodec, AnEndMayLetThePoolGo)
{
    auto pool = std::make_shared<TPoolCodec>(2);
    int fins = 0;
    pool->Soumettre([](TCodecTrame&) {}, [&](std::exception_ptr) {
        ++fins;
        pool.reset();
    });
    pool->Soumettre([](TCodecTrame&) {}, [&](std::exception_ptr) { ++fins; });
    ASSERT_TRUE(AttendreQue([&] { return !pool; }));
    LaisserTourner(30);
    EXPECT_LE(fins, 2);
    EXPECT_GE(fins, 1);
}

TEST(PoolCodec, BusyWhileWorkIsInFlightOrAFrameHasOthersBehindIt)
{
    auto pool = std::make_shared<TPoolCodec>(1);
    EXPECT_FALSE(pool->Occupe());
    {
        const TPoolCodec::TRafale rafale(pool);
        const TPoolCodec::TRafale sansPool(nullptr);
        EXPECT_TRUE(pool->Occupe());
    }
    EXPECT_FALSE(pool->Occupe());
    std::atomic<bool> libre{false};
    bool fini = false;
    pool->Soumettre(
        [&libre](TCodecTrame&) {
            while (!libre)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&fini](std::exception_ptr) { fini = true; });
    EXPECT_TRUE(pool->Occupe());
    libre = true;
    ASSERT_TRUE(AttendreQue([&] { return fini; }));
    // Busy a moment after the last end, then idle.
    LaisserTourner(20);
    EXPECT_FALSE(pool->Occupe());
}

TEST(PoolCodec, AnEndThatRunsANestedLoopLetsTheNextEndsRun)
{
    TPoolCodec pool(2);
    constexpr int N = 20;
    int fins = 0;
    bool suiteDansLaBoucle = false;
    for (int i = 0; i < N; ++i)
        pool.Soumettre([](TCodecTrame& ACodec) { ACodec.CompresserMessage(Charge(1, 3000)); },
                       [&](std::exception_ptr) {
                           // The first end waits, as a modal dialog would, for the others.
                           if (++fins == 1)
                               suiteDansLaBoucle = AttendreQue([&] { return fins == N; });
                       });
    ASSERT_TRUE(AttendreQue([&] { return fins == N; }));
    EXPECT_TRUE(suiteDansLaBoucle);
    EXPECT_EQ(pool.EnCours(), 0u);
}

TEST(PoolCodec, BurstsOfJobsFromManyRoundsAllEnd)
{
    // Workers fall asleep between rounds and are woken by the loop or by
    // each other: no job is left waiting.
    TPoolCodec pool(3);
    int fins = 0;
    int attendues = 0;
    for (int tour = 0; tour < 200; ++tour) {
        const int n = 1 + tour % 7;
        for (int i = 0; i < n; ++i)
            pool.Soumettre([](TCodecTrame&) {}, [&fins](std::exception_ptr) { ++fins; });
        attendues += n;
        if (tour % 3 == 0)
            ASSERT_TRUE(AttendreQue([&] { return fins == attendues; })) << tour;
        else if (tour % 3 == 1)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(AttendreQue([&] { return fins == attendues; }));
}

TEST(PoolCodec, MoreJobsThanAWorkerHoldsAllEndOnce)
{
    // A worker held back while far more jobs than its ring takes are
    // handed to it: the rest wait on the loop and all end once.
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        TPoolCodec pool(threads);
        std::atomic<bool> lacher{false};
        std::atomic<int> travaux{0};
        int fins = 0;
        pool.Soumettre(
            [&](TCodecTrame&) {
                while (!lacher)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            [&fins](std::exception_ptr) { ++fins; });
        constexpr int N = 1000;
        {
            const TPoolCodec::TLotSoumission lot(&pool);
            for (int i = 0; i < N; ++i)
                pool.Soumettre([&travaux](TCodecTrame&) { ++travaux; }, [&fins](std::exception_ptr) { ++fins; });
        }
        for (int i = 0; i < N; ++i)
            pool.Soumettre([&travaux](TCodecTrame&) { ++travaux; }, [&fins](std::exception_ptr) { ++fins; });
        lacher = true;
        ASSERT_TRUE(AttendreQue([&] { return fins == 2 * N + 1; }));
        LaisserTourner(20);
        EXPECT_EQ(fins, 2 * N + 1);
        EXPECT_EQ(travaux.load(), 2 * N);
        EXPECT_EQ(pool.EnCours(), 0u);
    }
}

TEST(PoolCodec, JobsOneAtATimeGoToOneWorker)
{
    // The others stay asleep: a job handed to an awake worker costs no
    // wake-up.
    TPoolCodec pool(4);
    // Every worker has started and fallen asleep.
    LaisserTourner(100);
    std::mutex verrou;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 50; ++i) {
        bool fini = false;
        pool.Soumettre(
            [&](TCodecTrame&) {
                std::lock_guard<std::mutex> v(verrou);
                threads.insert(std::this_thread::get_id());
            },
            [&fini](std::exception_ptr) { fini = true; });
        ASSERT_TRUE(AttendreQue([&] { return fini; }));
    }
    EXPECT_EQ(threads.size(), 1u);
}

TEST(PoolCodec, TheJobsOfABatchWaitForItsEndThenAllEndOnce)
{
    TPoolCodec pool(3);
    std::atomic<int> travaux{0};
    QList<int> fins;
    const auto soumettre = [&](int i) {
        pool.Soumettre([&travaux](TCodecTrame&) { ++travaux; }, [&fins, i](std::exception_ptr) { fins << i; });
    };
    {
        const TPoolCodec::TLotSoumission lot(&pool);
        for (int i = 0; i < 20; ++i)
            soumettre(i);
        {
            // A batch inside another hands nothing over when it ends.
            const TPoolCodec::TLotSoumission interieur(&pool);
            soumettre(20);
        }
        EXPECT_EQ(pool.EnCours(), 21u);
        EXPECT_TRUE(pool.Occupe());
        EXPECT_EQ(travaux.load(), 0) << "no worker has the jobs of an open batch";
    }
    ASSERT_TRUE(AttendreQue([&] { return fins.size() == 21; }));
    EXPECT_EQ(travaux.load(), 21);
    std::sort(fins.begin(), fins.end());
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(fins[i], i);
    EXPECT_EQ(pool.EnCours(), 0u);
}

TEST(PoolCodec, AJobWhoseWorkFailsEndsOnceWithTheError)
{
    struct Cas {
        const char* Nom;
        bool Codec;
        bool Entier;
    };
    // The worker's codec that cannot be made, the work that raises an
    // allocation failure, the work that raises something else.
    const Cas cas[] = {{"codec", true, false}, {"work", false, false}, {"not an exception class", false, true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPoolCodec pool(1);
        std::atomic<int> pannes{0};
        pool.DefinirPanneEssai([&pannes, c](bool ACodec) {
            if (ACodec == c.Codec && pannes++ == 0) {
                if (c.Entier)
                    throw 42;
                throw std::bad_alloc();
            }
        });
        constexpr int N = 10;
        QList<int> fins;
        QList<int> echecs;
        for (int i = 0; i < N; ++i)
            pool.Soumettre([](TCodecTrame& ACodec) { ACodec.CompresserMessage(Charge(1, 500)); },
                           [&fins, &echecs, i](std::exception_ptr AErreur) {
                               fins << i;
                               if (AErreur)
                                   echecs << i;
                           });
        ASSERT_TRUE(AttendreQue([&] { return fins.size() == N; }));
        LaisserTourner(20);
        EXPECT_EQ(fins.size(), N);
        EXPECT_EQ(pool.EnCours(), 0u);
        // The first job failed; the next ones made the codec again and went through.
        EXPECT_EQ(echecs, QList<int>{0});
    }
}

TEST(PoolCodec, ASmallJobEndsWhileLargeOnesHoldEveryWorker)
{
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> lacher{false};
        std::atomic<int> grosEnCours{0};
        TPoolCodec pool(threads);
        // One large job per worker, held there, and as many behind them.
        int grosFinis = 0;
        for (int i = 0; i < 2 * threads; ++i)
            pool.Soumettre(
                [&](TCodecTrame&) {
                    ++grosEnCours;
                    while (!lacher)
                        std::this_thread::yield();
                },
                [&grosFinis](std::exception_ptr) { ++grosFinis; }, int64_t(32) << 20);
        // The large ones spread: every worker has one.
        const bool repartis = AttendreQue([&] { return grosEnCours == threads; });
        bool petitFini = false;
        pool.Soumettre([](TCodecTrame& ACodec) { ACodec.CompresserMessage(Charge(1, 4 << 10)); },
                       [&petitFini](std::exception_ptr) { petitFini = true; }, 4 << 10);
        const bool passe = AttendreQue([&] { return petitFini; });
        const int grosAvant = grosFinis;
        lacher = true;
        EXPECT_TRUE(repartis);
        EXPECT_TRUE(passe);
        EXPECT_EQ(grosAvant, 0);
        ASSERT_TRUE(AttendreQue([&] { return grosFinis == 2 * threads; }));
        EXPECT_EQ(pool.EnCours(), 0u);
        EXPECT_EQ(pool.GrosEnCours(), 0u);
    }
}

TEST(PoolCodec, LargeJobsWaitingTakeTurnsByBytesBetweenConnections)
{
    // One worker held by a large job while others wait: a connection's
    // 1 MiB job goes before a 32 MiB one handed over earlier by another,
    // and each connection's jobs keep their order.
    std::atomic<bool> lacher{false};
    std::atomic<bool> commence{false};
    std::mutex verrou;
    std::vector<std::string> ordre;
    TPoolCodec pool(1);
    int fins = 0;
    const auto soumettre = [&](const std::string& ANom, int64_t AOctets, const void* AFlux) {
        pool.Soumettre(
            [&, ANom](TCodecTrame&) {
                std::lock_guard<std::mutex> v(verrou);
                ordre.push_back(ANom);
            },
            [&fins](std::exception_ptr) { ++fins; }, AOctets, AFlux);
    };
    const int a = 0, b = 0, c = 0;
    pool.Soumettre(
        [&](TCodecTrame&) {
            commence = true;
            while (!lacher)
                std::this_thread::yield();
        },
        [&fins](std::exception_ptr) { ++fins; }, int64_t(32) << 20, &c);
    ASSERT_TRUE(AttendreQue([&] { return commence.load(); }));
    soumettre("a1", int64_t(32) << 20, &a);
    soumettre("a2", int64_t(32) << 20, &a);
    soumettre("b1", int64_t(1) << 20, &b);
    soumettre("a3", int64_t(1) << 20, &a);
    soumettre("b2", int64_t(32) << 20, &b);
    lacher = true;
    ASSERT_TRUE(AttendreQue([&] { return fins == 6; }));
    const std::vector<std::string> attendu{"b1", "a1", "b2", "a2", "a3"};
    EXPECT_EQ(ordre, attendu);
    EXPECT_EQ(pool.EnCours(), 0u);
}

TEST(CouperTrame, TakesOnlyAWholeWellFormedFrameOfTheSizeAsked)
{
    TCodecTrame codec;
    const QByteArray trame = codec.CompresserMessage(TCodecTrame::ConstruireMessage(0, 7, {}, {Charge(1, 100)}));
    const int64_t corps = trame.size() - TailleEnteteTrame;
    struct Cas {
        const char* Nom;
        QByteArray Octets;
        int64_t TailleMin;
        bool Coupee;
    };
    const Cas cas[] = {
        {"header cut", trame.left(5), 0, false},
        {"body cut", trame.left(trame.size() - 1), 0, false},
        {"version 2", Hex("02 01 00000000"), 0, false},
        {"format 3", Hex("01 03 00000000"), 0, false},
        {"negative length", Hex("01 01 FFFFFFFF"), 0, false},
        {"smaller than asked", trame, corps + 1, false},
        {"exactly the size asked", trame, corps, true},
        {"with the next frame behind", trame + trame.left(3), 0, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRefBufferDynamique b = TRefBufferDynamique::Creer();
        b->Put(c.Octets);
        uint8_t format = 0;
        QByteArray lu;
        EXPECT_EQ(TCodecTrame::CouperTrame(*b, c.TailleMin, format, lu), c.Coupee);
        if (c.Coupee) {
            EXPECT_EQ(format, FormatTrameCompresse);
            EXPECT_EQ(lu, trame.mid(TailleEnteteTrame));
            EXPECT_EQ(b->GetSize(), c.Octets.size() - trame.size());
        } else {
            // Left whole for the ordinary extraction.
            EXPECT_EQ(b->GetSize(), c.Octets.size());
        }
    }
}

TEST(CouperTrame, DecodingTheCutBodyGivesWhatExtractionGives)
{
    TCodecTrame emetteur;
    const QByteArray message = TCodecTrame::ConstruireMessage(0, 7, {3, TypeGenreEchange::GE_Unique}, {Charge(5, 900)});
    const QByteArray trame = emetteur.CompresserMessage(message);
    // Enciphered frames whose inner header is wrong, a body that is no
    // deflate stream, and good frames in clear and enciphered.
    const QByteArray interneVersion = Hex("07 01 00000000");
    const QByteArray interneFormat = Hex("01 05 00000000");
    struct Cas {
        const char* Nom;
        QByteArray Octets;
        TypeFormatFluxDonnees Reception;
    };
    const Cas cas[] = {
        {"clear", trame, FluxFormat(1)},
        {"enciphered", emetteur.PreparerTrameEmission(trame, FluxFormat(2, "k")), FluxFormat(2, "k")},
        {"enciphered, reception in clear", emetteur.PreparerTrameEmission(trame, FluxFormat(2, "k")), FluxFormat(1)},
        {"wrong key", emetteur.PreparerTrameEmission(trame, FluxFormat(2, "k")), FluxFormat(2, "autre")},
        {"inner version", emetteur.PreparerTrameEmission(interneVersion, FluxFormat(2, "k")), FluxFormat(2, "k")},
        {"inner format", emetteur.PreparerTrameEmission(interneFormat, FluxFormat(2, "k")), FluxFormat(2, "k")},
        {"not deflate", Hex("01 01 04000000 DEADBEEF"), FluxFormat(1)},
        {"inflates short", emetteur.CompresserMessage(QByteArray(3, 'x')), FluxFormat(1)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TCodecTrame ordinaire, parallele;
        TRefBufferDynamique b1 = TRefBufferDynamique::Creer();
        b1->Put(c.Octets);
        TMessageRecu m1, m2;
        QString r1, r2;
        const TypeExtraction e1 = ordinaire.ExtraireMessage(*b1, c.Reception, m1, r1);
        TRefBufferDynamique b2 = TRefBufferDynamique::Creer();
        b2->Put(c.Octets);
        uint8_t format = 0;
        QByteArray corps;
        ASSERT_TRUE(TCodecTrame::CouperTrame(*b2, 0, format, corps));
        const TypeExtraction e2 = parallele.DecoderCorpsTrame(format, std::move(corps), c.Reception, m2, r2);
        EXPECT_EQ(e1, e2);
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(m1.OrdreId, m2.OrdreId);
        EXPECT_EQ(m1.InfosEchange.IdentConnexion, m2.InfosEchange.IdentConnexion);
        EXPECT_EQ(m1.Parametres, m2.Parametres);
    }
}

// A listening transport that echoes order OrdreEcho back to its sender
// and, on OrdreCle, enciphers that connection's reception from then on.
struct BancEcho {
    QStringList rapports;
    std::shared_ptr<TPoolCodec> pool;
    TCommunicationTcpServeur s;
    int recus = 0;
    // Set: the answer to an order of "grand", instead of its echo.
    QByteArray grande;

    explicit BancEcho(int AThreads = 2, int64_t ATailleMin = 0)
    {
        if (AThreads > 0) {
            pool = std::make_shared<TPoolCodec>(AThreads);
            s.DefinirCodecParallele(pool, ATailleMin);
        }
        s.FPortLocal = QStringLiteral("0");
        s.FAdresseLocal = QStringLiteral("127.0.0.1");
        // Its peers never log in: their frames are not held to what may come
        // before a login.
        s.FTailleMaxAvantLogin = -1;
        s.SetSurMauvaisFormatEchangeDonnees(
            [this](const QString&, const QString&, const QString& r) { rapports << r; });
        // The role's part: each connection is told its ident.
        s.SetSurCommunicationPrete([this](int32_t l, int32_t d) {
            if (l == 0)
                s.EnvoyerIdentConnexion(d, 0, d, 0, 0);
        });
        s.DefinirOrdreReseau(OrdreEcho, QStringLiteral("ECHO"), 0, 0xFFFFFFF,
                             TypeTraitementOrdre::Methode<&BancEcho::Echo>(this));
        s.DefinirOrdreReseau(OrdreCle, QStringLiteral("CLE"), 0, 100, TypeTraitementOrdre::Methode<&BancEcho::Cle>(this));
        EXPECT_TRUE(s.Activer());
    }
    uint16_t Port() const { return s.GetPortNum(); }
    int Lignes() const { return s.GetTableClientConnecte() ? s.GetTableClientConnecte()->GetNombreArticles() : -1; }

    bool Echo(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t* p, uint32_t n)
    {
        ++recus;
        const QByteArray ordre(reinterpret_cast<const char*>(p), n);
        s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(i.IdentConnexion), OrdreReponse,
                       {!grande.isEmpty() && ordre == "grand" ? grande : ordre});
        return true;
    }
    bool Cle(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t* p, uint32_t n)
    {
        Cardinal k = 0;
        TypeClientIP c;
        if (s.TrouverClientConnecte(i.IdentConnexion, k, c)) {
            c.InfosFluxDonnees.Format[FluxReception] =
                FluxFormat(2, QByteArray(reinterpret_cast<const char*>(p), n).constData());
            s.GetTableClientConnecte()->Modifier(k, c);
        }
        return true;
    }
};

// The server's side of a connection; null when it has none.
QTcpSocket* CoteServeur(const BancEcho& AServeur, int32_t AIdent)
{
    Cardinal n = 0;
    TypeClientIP ligne;
    return AServeur.s.TrouverClientConnecte(AIdent, n, ligne) ? ligne.SocketClient : nullptr;
}

// A client transport that keeps the numbers of the answers it gets.
struct ClientEcho {
    std::shared_ptr<TPoolCodec> pool;
    TCommunicationTcpClient c;
    QList<QByteArray> reponses;

    ClientEcho(uint16_t APort, std::shared_ptr<TPoolCodec> APool, int64_t ATailleMin = 0) : pool(std::move(APool))
    {
        if (pool)
            c.DefinirCodecParallele(pool, ATailleMin);
        c.FAdresseDistant = QStringLiteral("127.0.0.1");
        c.FPortDistant = QString::number(APort);
        c.DefinirOrdreReseau(OrdreReponse, QStringLiteral("REPONSE"), 0, 0xFFFFFFF,
                             TypeTraitementOrdre::Methode<&ClientEcho::Reponse>(this));
    }
    bool Connecter() { return c.Activer() && AttendreQue([this] { return c.IdentConnexionDirecte() != 0; }); }
    void Envoyer(const QByteArray& AParametres) { c.EnvoyerOrdre(c.DuClient(0), OrdreEcho, {AParametres}); }
    bool Reponse(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t* p, uint32_t n)
    {
        reponses << QByteArray(reinterpret_cast<const char*>(p), n);
        return true;
    }
};

// Until every client has ANombre answers.
bool AttendreReponses(const std::vector<std::unique_ptr<ClientEcho>>& AClients, int ANombre)
{
    return AttendreQue(
        [&] {
            for (const auto& c : AClients)
                if (c->reponses.size() < ANombre)
                    return false;
            return true;
        },
        30000);
}

class CodecParallele : public ::testing::TestWithParam<std::tuple<int, int64_t>> {};

TEST_P(CodecParallele, PipelinedOrdersOfMixedSizesOnSeveralConnectionsComeBackInOrder)
{
    const auto [threads, tailleMin] = GetParam();
    BancEcho serveur(threads, tailleMin);
    auto poolClients = threads > 0 ? std::make_shared<TPoolCodec>(threads) : nullptr;
    std::vector<std::unique_ptr<ClientEcho>> clients;
    for (int k = 0; k < 3; ++k) {
        clients.push_back(std::make_unique<ClientEcho>(serveur.Port(), poolClients, tailleMin));
        ASSERT_TRUE(clients.back()->Connecter());
    }
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 3; }));
    constexpr int N = 60;
    for (int i = 0; i < N; ++i)
        for (size_t k = 0; k < clients.size(); ++k)
            clients[k]->Envoyer(Charge(i * 10 + int(k), TailleDe(i + int(k))));
    ASSERT_TRUE(AttendreReponses(clients, N))
        << serveur.recus << " " << clients[0]->reponses.size() << " " << clients[1]->reponses.size() << " "
        << clients[2]->reponses.size() << " " << serveur.rapports.join(u'|').toStdString();
    for (size_t k = 0; k < clients.size(); ++k)
        for (int i = 0; i < N; ++i) {
            const QByteArray& r = clients[k]->reponses[i];
            ASSERT_EQ(Numero(r), i * 10 + int(k)) << "connection " << k << " answer " << i;
            ASSERT_EQ(r, Charge(i * 10 + int(k), TailleDe(i + int(k))));
        }
    EXPECT_TRUE(serveur.rapports.isEmpty()) << serveur.rapports.join(u'\n').toStdString();
}

TEST(CodecParalleleTcp, ASmallExchangeGoesOnWhileAnotherConnectionsLargeFrameHoldsTheOnlyWorker)
{
    // Read by the pool's workers until they are joined: outlive it.
    std::mutex verrou;
    std::optional<std::thread::id> ouvrier;
    std::atomic<bool> tenir{false};
    std::atomic<int> tenus{0};
    BancEcho serveur(1, 0);
    // The worker's thread, from a job it takes while it has no large one.
    bool connu = false;
    serveur.pool->Soumettre(
        [&](TCodecTrame&) {
            std::lock_guard<std::mutex> v(verrou);
            ouvrier = std::this_thread::get_id();
        },
        [&connu](std::exception_ptr) { connu = true; });
    ASSERT_TRUE(AttendreQue([&] { return connu; }));
    // Jobs on the worker wait while it is held.
    struct TLacher {
        std::atomic<bool>& Tenir;
        ~TLacher() { Tenir = false; }
    } lacher{tenir};
    // Only a large job is held: a small one of the connections' (the worker
    // takes those while it has no large one) goes by.
    serveur.pool->DefinirPanneEssai([&](bool ACodec) {
        {
            std::lock_guard<std::mutex> v(verrou);
            if (ACodec || std::this_thread::get_id() != *ouvrier || !tenir
                || TPoolCodec::OctetsJobCourant() < TPoolCodec::TailleGrosTravail)
                return;
        }
        ++tenus;
        while (tenir)
            std::this_thread::yield();
    });
    ClientEcho grand(serveur.Port(), nullptr), petit(serveur.Port(), nullptr);
    ASSERT_TRUE(grand.Connecter());
    ASSERT_TRUE(petit.Connecter());
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 2 && serveur.pool->EnCours() == 0; }));
    tenir = true;
    const QByteArray grandeCharge = Charge(1, int(TPoolCodec::TailleGrosTravail) * 4);
    grand.Envoyer(grandeCharge);
    // Its frame is on the pool, for the worker, which is held.
    ASSERT_TRUE(AttendreQue([&] { return serveur.pool->GrosEnCours() == 1 && tenus >= 1; }));
    petit.Envoyer(Charge(2, 4 << 10));
    ASSERT_TRUE(AttendreQue([&] { return petit.reponses.size() == 1; }));
    EXPECT_EQ(petit.reponses[0], Charge(2, 4 << 10));
    EXPECT_EQ(serveur.recus, 1) << "the large order is still on the worker";
    tenir = false;
    ASSERT_TRUE(AttendreQue([&] { return grand.reponses.size() == 1; }));
    EXPECT_EQ(grand.reponses[0], grandeCharge);
    EXPECT_TRUE(serveur.rapports.isEmpty()) << serveur.rapports.join(u'\n').toStdString();
}

// The pool's reception budget far below what is sent: the server's reads and
// the clients' (their links) wait for room and are read again once it has
// drained, every answer arriving whole and in order.
TEST(CodecParalleleTcp, ReadsThatWaitForTheBudgetAreResumed)
{
    BancEcho serveur(2, 0);
    // Room for a few messages decoded ahead, shared by every transport.
    serveur.pool->DefinirBudgetReception(2 << 20);
    std::vector<std::unique_ptr<ClientEcho>> clients;
    for (int k = 0; k < 2; ++k) {
        clients.push_back(std::make_unique<ClientEcho>(serveur.Port(), serveur.pool));
        ASSERT_TRUE(clients.back()->Connecter());
    }
    // Messages that inflate far beyond their frames: each one takes its
    // frame's whole room.
    const auto charge = [](int i) {
        QByteArray c = Charge(i, 64);
        c.append(QByteArray(300 * 1024, char('a' + i % 26)));
        return c;
    };
    constexpr int N = 24;
    for (int i = 0; i < N; ++i)
        for (size_t k = 0; k < clients.size(); ++k)
            clients[k]->Envoyer(charge(i * 10 + int(k)));
    ASSERT_TRUE(AttendreReponses(clients, N))
        << serveur.recus << " " << clients[0]->reponses.size() << " " << clients[1]->reponses.size();
    for (size_t k = 0; k < clients.size(); ++k)
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(clients[k]->reponses[i], charge(i * 10 + int(k))) << k << " " << i;
    EXPECT_EQ(serveur.pool->OctetsReception(), 0);
}

// The relay's link (its queue's mark set) on a one-worker pool whose worker
// is held at the start of a reader's 32 MiB answer, three more waiting: the
// main server's 32 MiB answer, then a small one, both come meanwhile. In
// turns with the readers' they waited for them all.
TEST(CodecParalleleTcp, TheLinksFramesWaitForNoClientsEncodings)
{
    // Read by the pool's workers until they are joined: outlive it.
    std::mutex verrou;
    std::optional<std::thread::id> ouvrier;
    std::atomic<bool> tenir{false};
    std::atomic<int> tenus{0};
    BancEcho relais(1, 0);
    // Room for everything: what is looked at is the pool's order.
    relais.pool->DefinirBudgetReception(int64_t(1) << 30);
    relais.grande = Charge(9, 32 << 20);
    bool connu = false;
    relais.pool->Soumettre(
        [&](TCodecTrame&) {
            std::lock_guard<std::mutex> v(verrou);
            ouvrier = std::this_thread::get_id();
        },
        [&connu](std::exception_ptr) { connu = true; });
    ASSERT_TRUE(AttendreQue([&] { return connu; }));
    struct TLacher {
        std::atomic<bool>& Tenir;
        ~TLacher() { Tenir = false; }
    } lacher{tenir};
    relais.pool->DefinirPanneEssai([&](bool ACodec) {
        {
            std::lock_guard<std::mutex> v(verrou);
            if (ACodec || std::this_thread::get_id() != *ouvrier || !tenir
                || TPoolCodec::OctetsJobCourant() < TPoolCodec::TailleGrosTravail)
                return;
        }
        ++tenus;
        while (tenir)
            std::this_thread::yield();
    });
    BancEcho principal(0);
    ClientEcho lien(principal.Port(), relais.pool);
    lien.c.FSeuilHautEmission = 1 << 20;
    ASSERT_TRUE(lien.Connecter());
    ASSERT_TRUE(AttendreQue([&] { return principal.Lignes() == 1; }));
    QTcpSocket* cote = CoteServeur(principal, lien.c.IdentConnexionDirecte());
    ASSERT_NE(cote, nullptr);
    // The main server's answers, made beforehand: a large one, a small one.
    TPairBrut fabrique;
    const QByteArray trames =
        fabrique.Trame(OrdreReponse, 0, Charge(1, 32 << 20)) + fabrique.Trame(OrdreReponse, 0, Charge(2, 64));
    std::vector<std::unique_ptr<TPairBrut>> lecteurs;
    for (int k = 0; k < 4; ++k) {
        lecteurs.push_back(std::make_unique<TPairBrut>());
        ASSERT_TRUE(lecteurs.back()->Connecter(relais.Port()));
    }
    ASSERT_TRUE(AttendreQue([&] { return relais.Lignes() == 4; }));
    // The worker is held at the start of the first one's answer.
    tenir = true;
    // They read their answers whole, without decoding them on the loop.
    std::vector<int64_t> lus(lecteurs.size(), 0);
    for (size_t k = 0; k < lecteurs.size(); ++k) {
        TPairBrut& l = *lecteurs[k];
        ASSERT_TRUE(l.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
        QObject::disconnect(l.Socket(), &QTcpSocket::readyRead, nullptr, nullptr);
        QObject::connect(l.Socket(), &QTcpSocket::readyRead,
                         [s = l.Socket(), &lu = lus[k]] { lu += s->readAll().size(); });
        l.Envoyer(OrdreEcho, IdentRecu(l), "grand");
    }
    ASSERT_TRUE(AttendreQue([&] { return relais.recus == 4 && relais.pool->GrosEnCours() == 4 && tenus == 1; }));
    cote->write(trames);
    ASSERT_TRUE(AttendreQue([&] { return lien.reponses.size() == 2; }))
        << "the link's frames waited for the readers' answers";
    EXPECT_EQ(lien.reponses[0], Charge(1, 32 << 20));
    EXPECT_EQ(lien.reponses[1], Charge(2, 64));
    // Still held at the start of a reader's answer, the others behind it.
    EXPECT_EQ(tenus, 1);
    EXPECT_EQ(relais.pool->GrosEnCours(), 4u);
    tenir = false;
    EXPECT_TRUE(AttendreQue([&] {
        return std::all_of(lus.begin(), lus.end(), [](int64_t l) { return l > (32 << 20); });
    }));
}

// A connection this side closes while its large frames wait in the pool:
// those not begun leave it undecoded at once, and each stays counted in the
// budget until its job has let its body go.
TEST(CodecParalleleTcp, FramesDroppedAtACloseLeaveThePoolUndecoded)
{
    BancEcho serveur(1, 0);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(pair.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    const int32_t ident = IdentRecu(pair);
    ASSERT_TRUE(AttendreQue([&] { return serveur.pool->EnCours() == 0; }));
    // The worker is held before each job it takes, and counts them.
    const auto tenir = std::make_shared<std::atomic<bool>>(true);
    const auto pris = std::make_shared<std::atomic<int>>(0);
    serveur.pool->DefinirPanneEssai([tenir, pris](bool ACodec) {
        if (ACodec)
            return;
        ++*pris;
        while (*tenir)
            std::this_thread::yield();
    });
    struct TLacher {
        std::atomic<bool>& Tenir;
        ~TLacher() { Tenir = false; }
    } lacher{*tenir};
    for (int i = 0; i < 3; ++i)
        pair.Envoyer(OrdreEcho, ident, Charge(i, 300 << 10));
    // One on the worker, two waiting for their turn.
    ASSERT_TRUE(AttendreQue([&] { return serveur.pool->GrosEnCours() == 3 && *pris == 1; }));
    const int64_t avant = serveur.pool->OctetsReception();
    serveur.s.DeconnecterClient(ident, TypeModeDeconnexionApplicatif::MDA_Aucun);
    EXPECT_TRUE(AttendreQue([&] { return serveur.pool->GrosEnCours() == 1; }, 5000))
        << serveur.pool->GrosEnCours() << " large jobs left in the pool";
    // The one on the worker still holds its body.
    EXPECT_GT(serveur.pool->OctetsReception(), 0);
    EXPECT_LT(serveur.pool->OctetsReception(), avant);
    *tenir = false;
    ASSERT_TRUE(AttendreQue([&] { return serveur.pool->EnCours() == 0; }));
    EXPECT_EQ(serveur.pool->OctetsReception(), 0);
    EXPECT_EQ(*pris, 1) << "frames dropped were decoded";
    EXPECT_EQ(serveur.recus, 0);
}

// A large frame under way has its room in the budget from its header on: a
// second one waits, unread, until the first has ended, and is read then; a
// sender that stalls mid-frame gives its room back, its connection closed.
TEST(CodecParalleleTcp, AFrameUnderWayHasItsRoomAndAStalledOneGivesItBack)
{
    BancEcho serveur(2, 0);
    // Room for one of these frames at a time.
    serveur.pool->DefinirBudgetReception(5 << 20);
    TPairBrut a, b;
    ASSERT_TRUE(a.Connecter(serveur.Port()));
    ASSERT_TRUE(b.Connecter(serveur.Port()));
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 2; }));
    const QByteArray trameA = a.Trame(OrdreEcho, 0, Charge(1, 3 << 20));
    const QByteArray trameB = b.Trame(OrdreEcho, 0, Charge(2, 3 << 20));
    const qsizetype moitie = trameA.size() / 2;
    a.EcrireBrut(trameA.left(moitie));
    ASSERT_TRUE(AttendreQue([&] { return serveur.s.OctetsAdmis() == trameA.size(); }));
    b.EcrireBrut(trameB.left(moitie));
    LaisserTourner(200);
    EXPECT_EQ(serveur.s.OctetsAdmis(), trameA.size());
    // B is read once A's frame has ended; both are processed.
    b.EcrireBrut(trameB.mid(moitie));
    a.EcrireBrut(trameA.mid(moitie));
    ASSERT_TRUE(AttendreQue([&] { return serveur.recus == 2; })) << serveur.recus;
    EXPECT_EQ(serveur.s.OctetsAdmis(), 0);
    EXPECT_EQ(serveur.pool->OctetsReception(), 0);
    // A sender that stalls.
    serveur.s.FDelaiTrameInachevee = 200;
    a.EcrireBrut(trameA.left(moitie));
    ASSERT_TRUE(a.AttendreFermeture());
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
    EXPECT_EQ(serveur.s.OctetsAdmis(), 0);
    EXPECT_EQ(serveur.pool->OctetsReception(), 0);
}

// A raw peer of the bench that reads nothing of its answers: the system
// keeps little of them on the way, so they wait in the server's queue.
struct TNonLecteur {
    std::unique_ptr<TPairBrut> Pair = std::make_unique<TPairBrut>();
    int32_t Ident = 0;
    bool Connecter(BancEcho& AServeur)
    {
        if (!Pair->Connecter(AServeur.Port()) || !Pair->AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION))
            return false;
        Ident = IdentRecu(*Pair);
        Cardinal n = 0;
        TypeClientIP ligne;
        if (!AServeur.s.TrouverClientConnecte(Ident, n, ligne))
            return false;
        const int tampon = 32 * 1024;
        ::setsockopt(int(ligne.SocketClient->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &tampon, sizeof tampon);
        ::setsockopt(int(Pair->Socket()->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
        QObject::disconnect(Pair->Socket(), &QTcpSocket::readyRead, nullptr, nullptr);
        Pair->Socket()->setReadBufferSize(4096);
        return true;
    }
    void Envoyer(int ANombre, int ATaille, uint32_t AOrdre = OrdreEcho)
    {
        for (int i = 0; i < ANombre; ++i)
            Pair->Envoyer(AOrdre, Ident, Charge(i, ATaille));
    }
    // It reads from now on; the bytes it got so far.
    qint64 Lus = 0;
    void Lire()
    {
        QTcpSocket* s = Pair->Socket();
        s->setReadBufferSize(0);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Lus += s->readAll().size(); });
        Lus += s->readAll().size();
    }
    bool Connecte() const { return Pair->Socket()->state() == QAbstractSocket::ConnectedState; }
};

int64_t Tenus(const TPoolCodec& APool)
{
    return APool.OctetsReception() + APool.OctetsEmission();
}

// The clients' work holds the pool's whole budget: the link's large frame
// is decoded by the pool all the same, not on the loop, and the frames
// behind it keep their order.
TEST(CodecParalleleTcp, TheLinksLargeFrameIsDecodedOffTheLoopWhileTheBudgetIsSpent)
{
    std::atomic<int64_t> plusGros{0};
    const auto pool = std::make_shared<TPoolCodec>(1);
    pool->DefinirBudgetReception(4 << 20);
    pool->DefinirPanneEssai([&plusGros](bool ACodec) {
        const int64_t octets = TPoolCodec::OctetsJobCourant();
        if (ACodec)
            return;
        for (int64_t v = plusGros.load(); octets > v && !plusGros.compare_exchange_weak(v, octets);) {
        }
    });
    BancEcho principal(0);
    ClientEcho lien(principal.Port(), pool);
    lien.c.FSeuilHautEmission = 1 << 20;
    ASSERT_TRUE(lien.Connecter());
    ASSERT_TRUE(AttendreQue([&] { return principal.Lignes() == 1; }));
    QTcpSocket* cote = CoteServeur(principal, lien.c.IdentConnexionDirecte());
    ASSERT_NE(cote, nullptr);
    // What the clients' queues hold, as counted by their transport.
    pool->CompterEmission(8 << 20);
    ASSERT_FALSE(pool->PlaceReception(TFilesCodec::PlafondDecodage(0)));
    TPairBrut fabrique;
    cote->write(fabrique.Trame(OrdreReponse, 0, Charge(1, 32 << 20)) + fabrique.Trame(OrdreReponse, 0, Charge(2, 64)));
    ASSERT_TRUE(AttendreQue([&] { return lien.reponses.size() == 2; }, 30000));
    EXPECT_EQ(lien.reponses[0], Charge(1, 32 << 20));
    EXPECT_EQ(lien.reponses[1], Charge(2, 64));
    EXPECT_GE(plusGros.load(), TPoolCodec::TailleGrosTravail) << "the link's frame was decoded on the loop";
    pool->CompterEmission(-(8 << 20));
    EXPECT_TRUE(AttendreQue([&] { return Tenus(*pool) == 0; }));
}

// Clients that never read their answers fill the budget: a client that reads
// its own is read and served all the same, and logs in; nobody is cut while
// the others still drain. Once they read, the budget is given back whole.
TEST(CodecParalleleTcp, AWellBehavedClientIsServedWhileNonReadersFillTheBudget)
{
    BancEcho serveur(2, 0);
    serveur.pool->DefinirBudgetReception(2 << 20);
    // Nobody counts as not draining here, and no write time-out.
    serveur.s.FDelaiDrainage = 3600 * 1000;
    serveur.s.FDelaiEcriture = 0;
    constexpr int Ordres = 12;
    constexpr int Taille = 256 * 1024;
    std::vector<std::unique_ptr<TNonLecteur>> muets;
    for (int k = 0; k < 2; ++k) {
        muets.push_back(std::make_unique<TNonLecteur>());
        ASSERT_TRUE(muets.back()->Connecter(serveur));
        muets.back()->Envoyer(Ordres, Taille);
    }
    // The budget spent by their answers: no room left for a frame decoded.
    const int64_t trame = TFilesCodec::PlafondDecodage(0);
    ASSERT_TRUE(AttendreQue([&] { return !serveur.pool->PlaceReception(trame); })) << Tenus(*serveur.pool);
    // A newcomer that reads its answers is served at its own pace.
    ClientEcho bon(serveur.Port(), nullptr);
    ASSERT_TRUE(bon.Connecter());
    for (int i = 0; i < 5; ++i) {
        bon.Envoyer(Charge(1000 + i, 1024));
        ASSERT_TRUE(AttendreQue([&] { return bon.reponses.size() == i + 1; }, 10000)) << i;
        EXPECT_EQ(Numero(bon.reponses[i]), 1000 + i);
    }
    EXPECT_FALSE(serveur.pool->PlaceReception(trame));
    EXPECT_EQ(serveur.s.ConnexionsDelestees(), 0);
    // They read: every order is processed, every answer comes.
    for (auto& m : muets)
        m->Lire();
    ASSERT_TRUE(AttendreQue([&] { return serveur.recus == 2 * Ordres + 5; }, 30000)) << serveur.recus;
    ASSERT_TRUE(AttendreQue([&] { return muets[0]->Lus >= Ordres * Taille && muets[1]->Lus >= Ordres * Taille; },
                            30000))
        << muets[0]->Lus << " " << muets[1]->Lus;
    EXPECT_TRUE(AttendreQue([&] { return Tenus(*serveur.pool) == 0; }));
    EXPECT_TRUE(serveur.rapports.isEmpty()) << serveur.rapports.join(u'\n').toStdString();
}

// Newcomers (logged in, never answered yet) wait while the budget is spent
// and an answer of unknown size is on its way: one such answer at a time for
// the whole relay. Once it has come they are read, though the budget is still
// spent by non-readers that are not cut yet: a crowd of newcomers does not
// wait for the attack to end.
TEST(CodecParalleleTcp, NewcomersHeldByTheAwaitedAnswersAreReadOnceTheyCome)
{
    BancEcho serveur(2, 0);
    serveur.pool->DefinirBudgetReception(2 << 20);
    // Nobody counts as not draining here, and no write time-out.
    serveur.s.FDelaiDrainage = 3600 * 1000;
    serveur.s.FDelaiEcriture = 0;
    std::vector<std::unique_ptr<TNonLecteur>> muets;
    for (int k = 0; k < 2; ++k) {
        muets.push_back(std::make_unique<TNonLecteur>());
        ASSERT_TRUE(muets.back()->Connecter(serveur));
        muets.back()->Envoyer(12, 256 * 1024);
    }
    const int64_t trame = TFilesCodec::PlafondDecodage(0);
    ASSERT_TRUE(AttendreQue([&] { return !serveur.pool->PlaceReception(trame); })) << Tenus(*serveur.pool);
    constexpr int Nouveaux = 4;
    std::vector<std::unique_ptr<ClientEcho>> nouveaux;
    for (int i = 0; i < Nouveaux; ++i) {
        nouveaux.push_back(std::make_unique<ClientEcho>(serveur.Port(), nullptr));
        ASSERT_TRUE(nouveaux.back()->Connecter());
        serveur.s.NoterLogue(nouveaux.back()->c.IdentConnexionDirecte());
    }
    // The main server owes a large answer: past the cap (a quarter of the
    // budget at most). They come to wait one after the other.
    serveur.s.NoterReponseAttendue(muets[0]->Ident, 1 << 20);
    // The last pipelines a backlog.
    for (int i = 0; i < Nouveaux; ++i) {
        for (int k = 0; k < (i == Nouveaux - 1 ? 8 : 1); ++k)
            nouveaux[i]->Envoyer(Charge(i, 1024));
        AttendreQue([] { return false; }, 100);
    }
    AttendreQue([] { return false; }, 200);
    for (const auto& n : nouveaux)
        EXPECT_TRUE(n->reponses.isEmpty());
    serveur.s.NoterReponseRecue(muets[0]->Ident, 1 << 20);
    // Within a look or two of the watch (a second apart here).
    const auto repondus = [&] {
        QString r;
        for (const auto& n : nouveaux)
            r += n->reponses.isEmpty() ? u'.' : u'R';
        return r;
    };
    EXPECT_TRUE(AttendreQue([&] { return repondus() == QString(Nouveaux, u'R'); }, 5000))
        << repondus().toStdString();
    EXPECT_FALSE(serveur.pool->PlaceReception(trame));
    EXPECT_EQ(serveur.s.ConnexionsDelestees(), 0);
    for (auto& m : muets)
        m->Lire();
}

// Once the budget is spent, the connection that holds the most and does not
// drain is cut, and only as many as bring it back under: a smaller one that
// does not drain either stays, and gets its answer once it reads.
// The journal of a test, in place of the application's.
struct TJournalEssai {
    essai::TJournauxNotes Notes{false};
    TJournalEssai()
    {
        TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                           static_cast<IJournauxEvenements*>(&Notes));
    }
    ~TJournalEssai() { TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID); }
};

TEST(CodecParalleleTcp, TheLargestConnectionThatDoesNotDrainIsCutFirst)
{
    TJournalEssai journal;
    BancEcho serveur(2, 0);
    serveur.s.FDelaiDrainage = 100;
    serveur.s.FDelaiEcriture = 0;
    constexpr int Taille = 256 * 1024;
    TNonLecteur petit, grand;
    ASSERT_TRUE(petit.Connecter(serveur));
    ASSERT_TRUE(grand.Connecter(serveur));
    petit.Envoyer(1, Taille);
    grand.Envoyer(12, Taille);
    Cardinal n = 0;
    TypeClientIP lp, lg;
    ASSERT_TRUE(serveur.s.TrouverClientConnecte(petit.Ident, n, lp));
    ASSERT_TRUE(serveur.s.TrouverClientConnecte(grand.Ident, n, lg));
    // Both hold answers that do not drain, within the budget.
    ASSERT_TRUE(AttendreQue([&] {
        return serveur.recus == 13 && !serveur.s.ConnexionSeVide(lp.SocketClient)
            && !serveur.s.ConnexionSeVide(lg.SocketClient);
    })) << serveur.recus;
    EXPECT_EQ(serveur.s.ConnexionsDelestees(), 0);
    // The budget falls below what they hold together, not below the small one.
    serveur.pool->DefinirBudgetReception(2 << 20);
    ASSERT_GT(Tenus(*serveur.pool), serveur.pool->BudgetReception());
    // Its peer reads nothing, so it sees the close only from the server.
    ASSERT_TRUE(AttendreQue([&] { return serveur.s.ConnexionsDelestees() == 1 && serveur.Lignes() == 1; }))
        << Tenus(*serveur.pool);
    EXPECT_LE(Tenus(*serveur.pool), serveur.pool->BudgetReception());
    EXPECT_TRUE(serveur.s.TrouverClientConnecte(petit.Ident, n, lp));
    EXPECT_FALSE(serveur.s.TrouverClientConnecte(grand.Ident, n, lg));
    // Who, how much and why.
    const QStringList coupes = journal.Notes.Entrees.filter(QStringLiteral("coupée"));
    ASSERT_EQ(coupes.size(), 1) << journal.Notes.Entrees.join(u'\n').toStdString();
    EXPECT_TRUE(coupes[0].contains(QStringLiteral("#%1 (127.0.0.1)").arg(grand.Ident))) << coupes[0].toStdString();
    EXPECT_TRUE(coupes[0].contains(QStringLiteral("octets tenus"))) << coupes[0].toStdString();
    EXPECT_TRUE(coupes[0].contains(QStringLiteral("budget de 2097152 octets dépassé"))) << coupes[0].toStdString();
    EXPECT_TRUE(coupes[0].contains(QStringLiteral("ne se vide pas"))) << coupes[0].toStdString();
    petit.Lire();
    ASSERT_TRUE(AttendreQue([&] { return petit.Lus >= Taille; })) << petit.Lus;
    EXPECT_TRUE(AttendreQue([&] { return Tenus(*serveur.pool) == 0; }));
    EXPECT_EQ(serveur.s.ConnexionsDelestees(), 1);
}

// Past the budget, senders stalled in the middle of frames too small to be
// admitted are cut down to three quarters of it, not just under it: the link
// on the same pool (which reads only while what is received leaves room for
// a message decoded) still reads its answers.
TEST(CodecParalleleTcp, CutsLeaveTheLinkRoomToReadItsAnswers)
{
    BancEcho principal(0);
    BancEcho serveur(2, 0);
    constexpr int64_t Budget = 4 << 20;
    serveur.pool->DefinirBudgetReception(Budget);
    serveur.s.FDelaiDrainage = 100;
    ClientEcho lien(principal.Port(), serveur.pool);
    ASSERT_TRUE(lien.Connecter());
    // Ten senders each stop 440 KiB into a frame announced at 900 KiB:
    // together past the budget by less than a message's room.
    constexpr int Muets = 10;
    std::vector<std::unique_ptr<TPairBrut>> muets;
    for (int k = 0; k < Muets; ++k) {
        muets.push_back(std::make_unique<TPairBrut>());
        ASSERT_TRUE(muets.back()->Connecter(serveur.Port()));
        muets.back()->EcrireBrut(muets.back()->Trame(OrdreEcho, 0, Charge(k, 900 * 1024)).left(440 * 1024));
    }
    ASSERT_TRUE(AttendreQue([&] { return serveur.s.ConnexionsDelestees() > 0; })) << Tenus(*serveur.pool);
    // The link's order and its answer.
    lien.Envoyer(Charge(99, 100 * 1024));
    ASSERT_TRUE(AttendreQue([&] { return lien.reponses.size() == 1; }))
        << Tenus(*serveur.pool) << " " << serveur.s.ConnexionsDelestees();
    EXPECT_EQ(lien.reponses[0], Charge(99, 100 * 1024));
    // The room of those cut comes back as their closes go on.
    EXPECT_TRUE(AttendreQue([&] { return Tenus(*serveur.pool) <= Budget; })) << Tenus(*serveur.pool);
    EXPECT_LT(serveur.s.ConnexionsDelestees(), Muets);
}

// ANombre that read nothing of theirs, each sending three orders of 256 KiB.
bool NonLecteurs(BancEcho& AServeur, int ANombre, std::vector<std::unique_ptr<TNonLecteur>>& AMuets)
{
    for (int k = 0; k < ANombre; ++k) {
        AMuets.push_back(std::make_unique<TNonLecteur>());
        if (!AMuets.back()->Connecter(AServeur))
            return false;
        AMuets.back()->Envoyer(3, 256 * 1024);
    }
    return true;
}

// A client on a slow line: it reads its answers at a steady rate, in
// bursts as the system makes room (a segment or two at a time, seconds
// apart on loopback).
struct TLecteurLent {
    std::unique_ptr<TPairBrut> Pair = std::make_unique<TPairBrut>();
    int32_t Ident = 0;
    qint64 Lus = 0;
    QTimer Cadence;
    // ATamponReception: its own buffer in the system (0: the system's).
    bool Connecter(BancEcho& AServeur, int64_t AOctetsParSeconde, int ATamponReception = 0)
    {
        if (!Pair->Connecter(AServeur.Port()) || !Pair->AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION))
            return false;
        Ident = IdentRecu(*Pair);
        QTcpSocket* cote = CoteServeur(AServeur, Ident);
        if (!cote)
            return false;
        // What it has not read waits in the server's queue, not in the system.
        const int tampon = 64 * 1024;
        ::setsockopt(int(cote->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &tampon, sizeof tampon);
        QTcpSocket* s = Pair->Socket();
        if (ATamponReception > 0)
            ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &ATamponReception, sizeof ATamponReception);
        QObject::disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr);
        s->setReadBufferSize(4096);
        QObject::connect(&Cadence, &QTimer::timeout, s, [this, s, AOctetsParSeconde] {
            Lus += s->read(AOctetsParSeconde / 50).size();
        });
        Cadence.start(20);
        return true;
    }
};

// Clients whose bytes move slowly but steadily, one reading its large answer
// at 128 KiB/s and one sending a large order at 256 KiB/s, are kept while
// those that read nothing are cut: whether a connection drains is judged by
// the bytes that moved over a window, not by the gaps between its events.
TEST(CodecParalleleTcp, SlowButSteadyClientsAreKeptWhileNonReadersAreCut)
{
    TJournalEssai journal;
    BancEcho serveur(2, 0);
    serveur.pool->DefinirBudgetReception(3 << 20);
    serveur.s.FDelaiEcriture = 0;
    // The sender first, its frame admitted while there is room; 20 ms apart.
    TNonLecteur envoyeur;
    ASSERT_TRUE(envoyeur.Connecter(serveur));
    envoyeur.Lire();
    const QByteArray envoi = envoyeur.Pair->Trame(OrdreEcho, envoyeur.Ident, Charge(5, 1536 * 1024));
    qsizetype envoye = 0;
    QTimer cadence;
    QObject::connect(&cadence, &QTimer::timeout, [&] {
        const qsizetype n = std::min<qsizetype>(256 * 1024 / 50, envoi.size() - envoye);
        envoyeur.Pair->EcrireBrut(envoi.mid(envoye, n));
        envoye += n;
    });
    cadence.start(20);
    ASSERT_TRUE(AttendreQue([&] { return serveur.s.OctetsAdmis() > 0; }));
    // The reader's answer, larger than any non-reader's.
    TLecteurLent lecteur;
    ASSERT_TRUE(lecteur.Connecter(serveur, 128 * 1024));
    lecteur.Pair->Envoyer(OrdreEcho, lecteur.Ident, Charge(6, 1 << 20));
    // Five that read nothing of theirs: together past the budget, even once
    // the others are done.
    std::vector<std::unique_ptr<TNonLecteur>> muets;
    ASSERT_TRUE(NonLecteurs(serveur, 5, muets));
    ASSERT_TRUE(AttendreQue([&] { return serveur.s.ConnexionsDelestees() > 0; }, 30000)) << Tenus(*serveur.pool);
    // The reader has all of its answer, the sender its order processed and
    // answered; neither was cut.
    const qint64 reponse = 1 << 20;
    ASSERT_TRUE(AttendreQue([&] { return lecteur.Lus > reponse && envoyeur.Lus > 1536 * 1024; }, 60000))
        << lecteur.Lus << " " << envoyeur.Lus << " " << journal.Notes.Entrees.join(u'\n').toStdString();
    EXPECT_NE(CoteServeur(serveur, lecteur.Ident), nullptr);
    EXPECT_NE(CoteServeur(serveur, envoyeur.Ident), nullptr);
    const QStringList coupes = journal.Notes.Entrees.filter(QStringLiteral("coupée"));
    for (const QString& c : coupes) {
        EXPECT_FALSE(c.contains(QStringLiteral("#%1 ").arg(lecteur.Ident))) << c.toStdString();
        EXPECT_FALSE(c.contains(QStringLiteral("#%1 ").arg(envoyeur.Ident))) << c.toStdString();
    }
}

// A reader at 32 KiB/s whose own buffer is small: the system opens its
// window a buffer at a time, seconds apart. Its first pause is the longest
// (what its buffer took at once is read first); it is never judged slow.
TEST(CodecParalleleTcp, AReaderAt32KiBPerSecondIsNeverTakenForOneThatStopped)
{
    BancEcho serveur(2, 0);
    serveur.s.FDelaiEcriture = 0;
    TLecteurLent lecteur;
    ASSERT_TRUE(lecteur.Connecter(serveur, 32 * 1024, 64 * 1024));
    lecteur.Pair->Envoyer(OrdreEcho, lecteur.Ident, Charge(6, 512 * 1024));
    ASSERT_TRUE(AttendreQue([&] { return lecteur.Lus > 0; }));
    QTcpSocket* cote = CoteServeur(serveur, lecteur.Ident);
    ASSERT_NE(cote, nullptr);
    // Two of its bursts at least.
    const qint64 premiers = lecteur.Lus;
    EXPECT_FALSE(AttendreQue([&] { return !serveur.s.ConnexionSeVide(cote); }, 9000)) << lecteur.Lus;
    EXPECT_GT(lecteur.Lus, premiers + 200 * 1024);
}

// A reader between two bursts (here: one that pauses for longer than its
// window) looks as still as those that read nothing. Those stand still
// too, for less than their window yet, and hold more when the budget is
// spent: they are cut first, down to the budget, and the reader is kept.
TEST(CodecParalleleTcp, AReaderStillBetweenItsBurstsIsKeptWhileLargerOnesStandStill)
{
    TJournalEssai journal;
    BancEcho serveur(2, 0);
    serveur.s.FDelaiEcriture = 0;
    serveur.s.FFenetreProgres = 2000;
    TLecteurLent lecteur;
    ASSERT_TRUE(lecteur.Connecter(serveur, 32 * 1024, 64 * 1024));
    lecteur.Pair->Envoyer(OrdreEcho, lecteur.Ident, Charge(6, 512 * 1024));
    ASSERT_TRUE(AttendreQue([&] { return lecteur.Lus > 0; }));
    lecteur.Cadence.stop();
    QTcpSocket* cote = CoteServeur(serveur, lecteur.Ident);
    ASSERT_NE(cote, nullptr);
    ASSERT_TRUE(AttendreQue([&] { return !serveur.s.ConnexionSeVide(cote); }, 20000)) << lecteur.Lus;
    // Six that read nothing of theirs, each to hold more than the reader,
    // still for a moment when the budget falls below what all hold.
    std::vector<std::unique_ptr<TNonLecteur>> muets;
    ASSERT_TRUE(NonLecteurs(serveur, 6, muets));
    ASSERT_TRUE(AttendreQue([&] { return serveur.recus == 1 + 6 * 3; })) << serveur.recus;
    LaisserTourner(400);
    serveur.pool->DefinirBudgetReception(3 << 20);
    ASSERT_GT(Tenus(*serveur.pool), serveur.pool->BudgetReception());
    ASSERT_TRUE(AttendreQue([&] {
        return serveur.s.ConnexionsDelestees() > 0 && Tenus(*serveur.pool) <= serveur.pool->BudgetReception();
    }, 30000)) << Tenus(*serveur.pool);
    // It reads on.
    lecteur.Cadence.start(20);
    const qint64 lus = lecteur.Lus;
    ASSERT_TRUE(AttendreQue([&] { return lecteur.Lus > lus + 64 * 1024; }, 30000))
        << lecteur.Lus << " " << journal.Notes.Entrees.join(u'\n').toStdString();
    EXPECT_NE(CoteServeur(serveur, lecteur.Ident), nullptr);
    const QStringList coupes = journal.Notes.Entrees.filter(QStringLiteral("coupée"));
    for (const QString& c : coupes)
        EXPECT_FALSE(c.contains(QStringLiteral("#%1 ").arg(lecteur.Ident))) << c.toStdString();
}

// Small orders whose answers are large (a base or a file downloaded), for a
// client that reads none: before its first answer one goes (its answer may
// be of any size), then each counts at least as the answers that came, not
// at their orders' size; so it is held after a few, not after its whole
// read-ahead, and its write time-out closes it; the room comes back.
TEST(CodecParalleleTcp, AnswersLargerThanTheirOrdersCountAsTheyCome)
{
    BancEcho serveur(2, 0);
    serveur.pool->DefinirBudgetReception(8 << 20);
    serveur.s.FDelaiDrainage = 100;
    serveur.s.FDelaiEcriture = 300;
    constexpr uint32_t OrdreGrand = 0x00700004;
    constexpr int TailleReponse = 1 << 20;
    // As the relay does: each order is carried elsewhere, and its answer
    // comes back to it later, larger than it: held until told, then as
    // they come.
    struct TGrand {
        explicit TGrand(BancEcho* AB) : b(AB) {}
        BancEcho* b;
        bool aussitot = false;
        std::vector<int32_t> enAttente;
        // Answers not sent yet go with the test.
        QObject garde;
        bool Traiter(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t*, uint32_t n)
        {
            ++b->recus;
            b->s.NoterReponseAttendue(i.IdentConnexion, n);
            enAttente.push_back(i.IdentConnexion);
            if (aussitot)
                QTimer::singleShot(1, &garde, [this] { Repondre(); });
            return true;
        }
        void Repondre()
        {
            for (const int32_t ident : std::exchange(enAttente, {})) {
                b->s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(ident), OrdreReponse,
                                  {Charge(ident, TailleReponse)});
                b->s.NoterReponseRecue(ident, TailleReponse);
            }
        }
    } grand(&serveur);
    serveur.s.DefinirOrdreReseau(OrdreGrand, QStringLiteral("GRAND"), 0, 0xFFFFFFF,
                                 TypeTraitementOrdre::Methode<&TGrand::Traiter>(&grand));
    TNonLecteur muet;
    ASSERT_TRUE(muet.Connecter(serveur));
    QTcpSocket* const cote = CoteServeur(serveur, muet.Ident);
    ASSERT_NE(cote, nullptr);
    // 32 orders of 1 KiB each, read ahead at once. Before its first answer
    // one goes and the rest wait for it (at 64 KiB each, all 32 went, and
    // their 32 MiB of answers would come).
    muet.Envoyer(32, 1024, OrdreGrand);
    ASSERT_TRUE(AttendreQue([&] { return serveur.recus == 1; })) << serveur.recus;
    AttendreQue([] { return false; }, 300);
    EXPECT_EQ(serveur.recus, 1);
    EXPECT_FALSE(serveur.s.LectureRetenue(cote));
    // The answers come, at 1 MiB: the next orders count as much, it is held
    // again, reads nothing, and its write time-out closes it; the room
    // comes back.
    grand.aussitot = true;
    grand.Repondre();
    ASSERT_TRUE(AttendreQue([&] { return serveur.s.ConnexionsDelestees() == 1 && serveur.Lignes() == 0; }))
        << Tenus(*serveur.pool) << " " << serveur.recus;
    EXPECT_TRUE(AttendreQue([&] { return Tenus(*serveur.pool) == 0; })) << Tenus(*serveur.pool);
}

// A connection the relay stops reading (its peer does not read its answers)
// while a large frame of it is under way is not taken for a stalled sender:
// the frame's time-out counts only the time it is read. Once read again, the
// frame ends and is processed; the connection stays.
TEST(CodecParalleleTcp, AConnectionHeldByTheRelayIsNotClosedAsStalled)
{
    BancEcho serveur(2, 0);
    serveur.s.FDelaiTrameInachevee = 200;
    serveur.s.FDelaiEcriture = 0;
    TNonLecteur pair;
    ASSERT_TRUE(pair.Connecter(serveur));
    const QByteArray trame = pair.Pair->Trame(OrdreEcho, pair.Ident, Charge(7, 2 << 20));
    const qsizetype moitie = trame.size() / 2;
    pair.Pair->EcrireBrut(trame.left(moitie));
    ASSERT_TRUE(AttendreQue([&] { return serveur.s.OctetsAdmis() == trame.size(); }));
    // Answers awaited past its mark: the relay reads it no more.
    serveur.s.NoterReponseAttendue(pair.Ident, serveur.s.FSeuilHautEmissionConnexion + 1);
    pair.Pair->EcrireBrut(trame.mid(moitie));
    // Several times the frame's time-out, unread: it stays.
    LaisserTourner(5 * serveur.s.FDelaiTrameInachevee);
    EXPECT_EQ(serveur.Lignes(), 1);
    // The answer came: read again, the frame ends and is processed.
    serveur.s.NoterReponseRecue(pair.Ident);
    ASSERT_TRUE(AttendreQue([&] { return serveur.recus == 1; })) << serveur.recus;
    EXPECT_EQ(serveur.Lignes(), 1);
    EXPECT_EQ(serveur.s.OctetsAdmis(), 0);
}

// A connection that sends faster than the pool decodes is read only a
// little ahead of its frames in the pool: the rest waits in the system's
// buffers. Once the pool goes on, every frame follows, in order.
TEST(CodecParalleleTcp, AConnectionFasterThanThePoolIsReadOnlyALittleAhead)
{
    BancEcho serveur(1, 0);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(pair.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    const int32_t ident = IdentRecu(pair);
    ASSERT_NE(CoteServeur(serveur, ident), nullptr);
    const int cote = int(CoteServeur(serveur, ident)->socketDescriptor());
    // Room in the system for what is not read.
    const int tampon = 32 << 20;
    if (::setsockopt(cote, SOL_SOCKET, SO_RCVBUFFORCE, &tampon, sizeof tampon) != 0)
        ::setsockopt(cote, SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
    // The pool's one worker is busy.
    std::atomic<bool> libre{false};
    serveur.pool->Soumettre(
        [&libre](TCodecTrame&) {
            while (!libre)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [](std::exception_ptr) {});
    constexpr int Ordres = 256;
    constexpr int Taille = 64 * 1024;
    QByteArray tout;
    for (int i = 0; i < Ordres; ++i)
        tout += pair.Trame(OrdreEcho, ident, Charge(i, Taille));
    pair.EcrireBrut(tout);
    LaisserTourner(1500);
    // What the server holds: all that was sent, less what waits in the
    // system's buffers and in the sender's.
    int nonLu = 0;
    int nonEnvoye = 0;
    ::ioctl(cote, FIONREAD, &nonLu);
    ::ioctl(int(pair.Socket()->socketDescriptor()), SIOCOUTQ, &nonEnvoye);
    const int64_t tenu = tout.size() - nonLu - nonEnvoye - pair.Socket()->bytesToWrite();
    const int64_t trame = tout.size() / Ordres;
    EXPECT_LE(tenu, int64_t(TFilesCodec::TramesEnVolMax) * trame + TCommunicationTcp::LectureAvanceMax + (1 << 20)
                        + 2 * trame)
        << tenu << " of " << tout.size();
    libre = true;
    ASSERT_TRUE(pair.AttendreOrdre(OrdreReponse, Ordres, 30000)) << pair.DOrdre(OrdreReponse).size();
    const QList<TMessageRecu> r = pair.DOrdre(OrdreReponse);
    for (int i = 0; i < Ordres; ++i)
        EXPECT_EQ(Numero(r[i].Parametres), i) << i;
    EXPECT_TRUE(serveur.rapports.isEmpty());
}

TEST_P(CodecParallele, AKeyInstalledByAMessageAppliesToTheFramesBehindIt)
{
    // The frame behind the key change was sent enciphered and arrives in
    // the same read: it must not be decoded before the change is made.
    const auto [threads, tailleMin] = GetParam();
    BancEcho serveur(threads, tailleMin);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
    TCodecTrame codec;
    const auto trame = [&](uint32_t AOrdre, const QByteArray& AParametres) {
        return codec.CompresserMessage(TCodecTrame::ConstruireMessage(0, AOrdre, {1, TypeGenreEchange::GE_Unique}, {AParametres}));
    };
    pair.EcrireBrut(trame(OrdreEcho, Charge(1, 50000)) + trame(OrdreCle, "secret")
                    + codec.PreparerTrameEmission(trame(OrdreEcho, Charge(2, 30000)), FluxFormat(2, "secret"))
                    + codec.PreparerTrameEmission(trame(OrdreEcho, Charge(3, 10)), FluxFormat(2, "secret")));
    ASSERT_TRUE(pair.AttendreOrdre(OrdreReponse, 3, 10000)) << pair.Recus.size();
    const QList<TMessageRecu> r = pair.DOrdre(OrdreReponse);
    EXPECT_EQ(Numero(r[0].Parametres), 1);
    EXPECT_EQ(Numero(r[1].Parametres), 2);
    EXPECT_EQ(Numero(r[2].Parametres), 3);
    EXPECT_TRUE(serveur.rapports.isEmpty());
}

TEST_P(CodecParallele, MalformedFramesAreReportedWithTheSameTexts)
{
    const auto [threads, tailleMin] = GetParam();
    TCodecTrame codec;
    const QByteArray bon = codec.CompresserMessage(
        TCodecTrame::ConstruireMessage(0, OrdreEcho, {1, TypeGenreEchange::GE_Unique}, {Charge(1, 40000)}));
    const QByteArray pasDeflate = Hex("01 01 00100000") + QByteArray(4096, 'z');
    const QByteArray cases[] = {pasDeflate, codec.CompresserMessage(QByteArray(5000, 'x')), Hex("05 01 00000000")};
    for (const QByteArray& mauvais : cases) {
        BancEcho serveur(threads, tailleMin);
        TPairBrut pair;
        ASSERT_TRUE(pair.Connecter(serveur.Port()));
        ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
        // A good frame, then the bad one.
        pair.EcrireBrut(bon + mauvais);
        ASSERT_TRUE(AttendreQue([&] { return !serveur.rapports.isEmpty(); }));
        ASSERT_TRUE(pair.AttendreOrdre(OrdreReponse, 1));
        LaisserTourner(50);
        EXPECT_EQ(serveur.recus, 1);
        // The same as on the event loop alone.
        BancEcho temoin(0);
        TPairBrut pairTemoin;
        ASSERT_TRUE(pairTemoin.Connecter(temoin.Port()));
        ASSERT_TRUE(AttendreQue([&] { return temoin.Lignes() == 1; }));
        pairTemoin.EcrireBrut(bon + mauvais);
        ASSERT_TRUE(AttendreQue([&] { return !temoin.rapports.isEmpty(); }));
        LaisserTourner(50);
        EXPECT_EQ(serveur.rapports, temoin.rapports);
    }
}

INSTANTIATE_TEST_SUITE_P(PoolEtSeuil, CodecParallele,
                         ::testing::Values(std::make_tuple(0, int64_t(0)), std::make_tuple(1, int64_t(0)),
                                           std::make_tuple(3, int64_t(0)), std::make_tuple(2, int64_t(1024))));

TEST(CodecParalleleTcp, ASynchronousOrderThroughThePool)
{
    // The long-processing request and its answer both go through the pool
    // while the client waits in its nested loop.
    auto pool = std::make_shared<TPoolCodec>(2);
    BancEcho serveur(0);
    serveur.s.DefinirCodecParallele(pool, 0);
    TCommunicationTcpClient client;
    client.DefinirCodecParallele(pool, 0);
    client.FAdresseDistant = QStringLiteral("127.0.0.1");
    client.FPortDistant = QString::number(serveur.Port());
    serveur.s.SetSurCommunicationPrete(nullptr);
    serveur.s.SetSurCommunicationPrete([&](int32_t l, int32_t d) {
        if (l == 0)
            serveur.s.EnvoyerIdentConnexion(d, 0, d, 50, 60);
    });
    ASSERT_TRUE(client.Activer());
    ASSERT_TRUE(AttendreQue([&] { return client.IdentConnexionDirecte() != 0; }));
    EXPECT_TRUE(client.EnvoyerDemandeTraitementLong(client.DuClient(0), true, TypeChaineCourte200(), 5000));
    EXPECT_TRUE(client.FTraitementLongAccepte);
    EXPECT_TRUE(client.EnvoyerDemandeTraitementLong(client.DuClient(0), false, TypeChaineCourte200(), 5000));
}

TEST(CodecParalleleTcp, AGentleCloseSendsWhatThePoolStillHeld)
{
    BancEcho serveur(2);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
    // Large messages, a small one behind them, then the close at once.
    for (int i = 0; i < 5; ++i)
        serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), OrdreReponse, {Charge(i, 300000)});
    serveur.s.EnvoyerOrdreRecord(TCommunicationTcpServeur::AuClient(1), OrdreReponse, "\x05\0\0\0", 4);
    serveur.s.DeconnecterClient(1, TypeModeDeconnexionApplicatif::MDA_Aucun);
    EXPECT_EQ(serveur.Lignes(), 0);
    ASSERT_TRUE(pair.AttendreOrdre(OrdreReponse, 6, 10000)) << pair.Recus.size();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Numero(pair.DOrdre(OrdreReponse)[i].Parametres), i);
    EXPECT_TRUE(pair.AttendreFermeture());
}

TEST(CodecParalleleTcp, FramesOfABurstLeaveInOrderAndBeforeAGentleClose)
{
    // While the loop is busy, a socket's frames gather and leave at its next
    // turn, small ones on the loop and a large one from the pool between them.
    BancEcho serveur(2, 100000);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
    const auto taille = [](int i) { return i == 4 ? 300000 : 50 + i; };
    {
        const TPoolCodec::TRafale rafale(serveur.pool);
        for (int i = 0; i < 10; ++i)
            serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), OrdreReponse, {Charge(i, taille(i))});
    }
    ASSERT_TRUE(pair.AttendreOrdre(OrdreReponse, 10, 10000)) << pair.Recus.size();
    // Closed at once: what was gathered goes first.
    {
        const TPoolCodec::TRafale rafale(serveur.pool);
        for (int i = 10; i < 15; ++i)
            serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), OrdreReponse, {Charge(i, taille(i))});
        serveur.s.DeconnecterClient(1, TypeModeDeconnexionApplicatif::MDA_Aucun);
    }
    ASSERT_TRUE(pair.AttendreOrdre(OrdreReponse, 15, 10000)) << pair.Recus.size();
    const QList<TMessageRecu> recus = pair.DOrdre(OrdreReponse);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(recus[i].Parametres, Charge(i, taille(i))) << i;
    EXPECT_TRUE(pair.AttendreFermeture());
}

TEST(CodecParalleleTcp, ABurstBeyondASmallWindowArrivesWholeAndInOrder)
{
    // The gathered frames leave in one call cut anywhere by the window, in
    // the middle of a frame included; the rest waits in the queue.
    BancEcho serveur(2, 100000);
    serveur.s.FFenetreEmission = 1500;
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
    const auto taille = [](int i) { return 50 + (i * 397) % 3000; };
    {
        const TPoolCodec::TRafale rafale(serveur.pool);
        for (int i = 0; i < 40; ++i)
            serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), OrdreReponse, {Charge(i, taille(i))});
    }
    ASSERT_TRUE(pair.AttendreOrdre(OrdreReponse, 40, 10000)) << pair.Recus.size();
    const QList<TMessageRecu> recus = pair.DOrdre(OrdreReponse);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(recus[i].Parametres, Charge(i, taille(i))) << i;
}

TEST(CodecParalleleTcp, AGentleCloseSendsTheQueueThenTheSlotsAndCutsNoFrame)
{
    // Frames beyond the emission window wait in the connection's queue, one
    // of them cut by the window; a large message waits in the pool with
    // small ones behind it; then the connection is closed.
    BancEcho serveur(1, 100000);
    serveur.s.FFenetreEmission = 2000;
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
    std::atomic<bool> lacher{false};
    serveur.pool->DefinirPanneEssai([&lacher](bool) {
        while (!lacher)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto taille = [](int i) { return i == 10 ? 200000 : 3000; };
    for (int i = 0; i < 16; ++i)
        serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), OrdreReponse, {Charge(i, taille(i))});
    serveur.s.DeconnecterClient(1, TypeModeDeconnexionApplicatif::MDA_Aucun);
    lacher = true;
    EXPECT_TRUE(pair.AttendreFermeture(10000));
    const QList<TMessageRecu> recus = pair.DOrdre(OrdreReponse);
    ASSERT_EQ(recus.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(recus[i].Parametres, Charge(i, taille(i))) << i;
}

TEST(CodecParalleleTcp, BombsDecodedAheadHoldNoMoreThanTheRoomTheyAreGiven)
{
    // 30 frames of 4 KiB on one connection, each inflating to 4 MiB, behind
    // a message whose handler holds the loop until the one worker has
    // decoded them all ahead (it starts the job of the small frame behind
    // them). Each takes no more than the room it was given, and its whole
    // message only at its turn: the heap holds far less than the 120 MiB
    // they inflate to, every message arrives whole, and the pool's count
    // goes back to zero.
    constexpr int Bombes = 30;
    constexpr int TailleMessage = 4 << 20;
    constexpr uint32_t OrdreRetenue = 0x00700004;
    BancEcho serveur(1);
    std::atomic<int> travaux{0};
    serveur.pool->DefinirPanneEssai([&travaux](bool ACodec) {
        if (!ACodec)
            ++travaux;
    });
    int recus = 0;
    int64_t pic = 0;
    int64_t base = 0;
    struct TTraitement {
        BancEcho* serveur;
        std::atomic<int>* travaux;
        int* recus;
        int64_t* pic;
        int64_t* base;
        void Noter()
        {
            *pic = std::max(*pic, essai::OctetsAlloues() - *base);
            EXPECT_LE(serveur->pool->OctetsReception(), serveur->pool->BudgetReception());
        }
        bool Retenir(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*, uint32_t)
        {
            // The worker takes the jobs in order: once the last one has
            // started, the bombs are done. A loaded machine may hand the
            // bytes over in several reads, and the rest cannot be read while
            // this holds the loop: it lets go after a while then.
            QElapsedTimer garde;
            garde.start();
            while (*travaux < Bombes + 2 && garde.elapsed() < 5000)
                QThread::yieldCurrentThread();
            Noter();
            return true;
        }
        bool Bombe(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t* p, uint32_t n)
        {
            EXPECT_EQ(n, uint32_t(TailleMessage));
            EXPECT_EQ(p[n - 1], 0);
            ++*recus;
            Noter();
            return true;
        }
    } t{&serveur, &travaux, &recus, &pic, &base};
    serveur.s.DefinirOrdreReseau(OrdreRetenue, QStringLiteral("RETENUE"), 0, 100,
                                 TypeTraitementOrdre::Methode<&TTraitement::Retenir>(&t));
    serveur.s.DefinirOrdreReseau(OrdreReponse, QStringLiteral("BOMBE"), 0, 0xFFFFFFF,
                                 TypeTraitementOrdre::Methode<&TTraitement::Bombe>(&t));
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    const QByteArray bombe = pair.Trame(OrdreReponse, 0, QByteArray(TailleMessage, '\0'));
    ASSERT_LT(bombe.size(), 8192);
    const QByteArray retenue = pair.Trame(OrdreRetenue, 0);
    // The ident sent to the peer went through the pool too.
    ASSERT_TRUE(pair.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    ASSERT_TRUE(AttendreQue([&] { return serveur.pool->EnCours() == 0; }));
    travaux = 0;
    base = essai::OctetsAlloues();
    pair.EcrireBrut(retenue + bombe.repeated(Bombes) + retenue);
    ASSERT_TRUE(AttendreQue([&] { return recus == Bombes; })) << recus;
    EXPECT_EQ(travaux, Bombes + 2);
    EXPECT_LT(pic, int64_t(32) << 20);
    EXPECT_TRUE(serveur.rapports.isEmpty()) << serveur.rapports.join(u'|').toStdString();
    EXPECT_TRUE(AttendreQue([&] { return serveur.pool->OctetsReception() == 0; }));
}

TEST(CodecParalleleTcp, AJobThatFailsClosesItsConnectionAndTheOthersGoOn)
{
    for (const bool reception : {false, true}) {
        SCOPED_TRACE(reception ? "decoding" : "encoding");
        BancEcho serveur(1, 100000);
        TPairBrut a, b;
        ASSERT_TRUE(a.Connecter(serveur.Port()));
        ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
        ASSERT_TRUE(b.Connecter(serveur.Port()));
        ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 2; }));
        std::atomic<bool> panne{true};
        serveur.pool->DefinirPanneEssai([&panne](bool ACodec) {
            if (!ACodec && panne.exchange(false))
                throw std::bad_alloc();
        });
        if (reception)
            a.Envoyer(OrdreEcho, 1, Charge(1, 200000));
        else
            serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(1), OrdreReponse, {Charge(1, 200000)});
        EXPECT_TRUE(a.AttendreFermeture(10000));
        EXPECT_TRUE(a.DOrdre(OrdreReponse).isEmpty());
        EXPECT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
        // The other connection is served, through the pool.
        b.Envoyer(OrdreEcho, 2, Charge(2, 200000));
        ASSERT_TRUE(b.AttendreOrdre(OrdreReponse, 1, 10000));
        EXPECT_EQ(b.DOrdre(OrdreReponse)[0].Parametres, Charge(2, 200000));
        EXPECT_EQ(serveur.pool->EnCours(), 0u);
    }
}

TEST(CodecParalleleTcp, AConnectionThatGoesWhileItsFramesAreInThePool)
{
    BancEcho serveur(2);
    {
        ClientEcho client(serveur.Port(), std::make_shared<TPoolCodec>(2));
        ASSERT_TRUE(client.Connecter());
        ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 1; }));
        for (int i = 0; i < 20; ++i)
            client.Envoyer(Charge(i, 200000));
        // Some frames reach the server, whose answers meet a closed socket.
        ASSERT_TRUE(AttendreQue([&] { return serveur.recus >= 1; }, 10000));
    }
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 0; }));
    LaisserTourner(100);
    // The server serves the next one as usual.
    ClientEcho suivant(serveur.Port(), nullptr);
    ASSERT_TRUE(suivant.Connecter());
    suivant.Envoyer(Charge(7, 100000));
    ASSERT_TRUE(AttendreQue([&] { return suivant.reponses.size() == 1; }, 10000));
    EXPECT_EQ(Numero(suivant.reponses[0]), 7);
}

TEST(CodecParalleleTcp, ATransportDestroyedWhileItsWorkIsInThePool)
{
    auto pool = std::make_shared<TPoolCodec>(2);
    TPairBrut pair;
    {
        auto serveur = std::make_unique<BancEcho>(0);
        serveur->s.DefinirCodecParallele(pool, 0);
        ASSERT_TRUE(pair.Connecter(serveur->Port()));
        ASSERT_TRUE(AttendreQue([&] { return serveur->Lignes() == 1; }));
        TCodecTrame codec;
        QByteArray trames;
        for (int i = 0; i < 10; ++i)
            trames += codec.CompresserMessage(
                TCodecTrame::ConstruireMessage(0, OrdreEcho, {1, TypeGenreEchange::GE_Unique}, {Charge(i, 300000)}));
        pair.EcrireBrut(trames);
        ASSERT_TRUE(AttendreQue([&] { return serveur->recus >= 1; }, 10000));
        for (int i = 0; i < 5; ++i)
            serveur->s.EnvoyerOrdre(TCommunicationTcpServeur::ATousLesClientsConnectes(), OrdreReponse,
                                    {Charge(i, 300000)});
    }
    // The pool's work ends with nobody to take it.
    LaisserTourner(200);
    EXPECT_TRUE(pair.AttendreFermeture());
}

TEST(CodecParalleleTcp, ABroadcastIsCompressedOnceAndReachesEveryone)
{
    BancEcho serveur(2);
    std::vector<std::unique_ptr<TPairBrut>> pairs;
    for (int k = 0; k < 4; ++k) {
        pairs.push_back(std::make_unique<TPairBrut>());
        ASSERT_TRUE(pairs.back()->Connecter(serveur.Port()));
    }
    ASSERT_TRUE(AttendreQue([&] { return serveur.Lignes() == 4; }));
    // One connection enciphers: the same message under its own key.
    Cardinal n = 0;
    TypeClientIP c;
    ASSERT_TRUE(serveur.s.TrouverClientConnecte(2, n, c));
    c.InfosFluxDonnees.Format[FluxEmission] = FluxFormat(2, "cle");
    serveur.s.GetTableClientConnecte()->Modifier(n, c);
    for (int i = 0; i < 10; ++i)
        serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::ATousLesClientsConnectes(), OrdreReponse,
                               {Charge(i, TailleDe(i))});
    for (int k = 0; k < 4; ++k) {
        if (k == 1)
            continue;
        ASSERT_TRUE(pairs[size_t(k)]->AttendreOrdre(OrdreReponse, 10, 10000)) << k;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(pairs[size_t(k)]->DOrdre(OrdreReponse)[i].Parametres, Charge(i, TailleDe(i)));
    }
    // The enciphered peer's raw reader, in clear, takes them as dropped
    // frames.
    EXPECT_TRUE(AttendreQue([&] { return pairs[1]->DOrdre(CM_HEART_BIT).size() == 10; }));
}

// Holds the pool's workers before they take a job, until let go or the end
// of the test, whatever it asserts.
class TPoolRetenu {
public:
    explicit TPoolRetenu(TPoolCodec& APool) : FFerme(std::make_shared<std::atomic<bool>>(true))
    {
        APool.DefinirPanneEssai([f = FFerme](bool) {
            while (*f)
                std::this_thread::yield();
        });
    }
    ~TPoolRetenu() { Lacher(); }
    void Lacher() { *FFerme = false; }

private:
    std::shared_ptr<std::atomic<bool>> FFerme;
};

} // namespace

// At a stop, what was received is handed over before the transport goes:
// a frame still in the codec pool is decoded on the loop and its order
// processed. (What a stop sends: WhatAStopSendsGoesBeforeTheTransportGoes,
// whose peer reads on a thread of its own.)
TEST(CodecParalleleTcp, FramesInThePoolAreProcessedAtAStop)
{
    BancEcho serveur(2, 0);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(pair.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    const int32_t ident = IdentRecu(pair);
    TPoolRetenu retenu(*serveur.pool);
    pair.Envoyer(OrdreEcho, ident, Charge(1, 4 << 20));
    ASSERT_TRUE(AttendreQue([&] { return serveur.pool->EnCours() >= 1; }));
    EXPECT_EQ(serveur.recus, 0);
    serveur.s.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    EXPECT_EQ(serveur.recus, 1);
    retenu.Lacher();
    EXPECT_TRUE(AttendreQue([&] { return serveur.pool->EnCours() == 0; }));
    EXPECT_EQ(serveur.pool->OctetsReception(), 0);
}

// The link is lost while one of its frames is still in the pool, and the
// handler of that frame waits for an answer over it in a nested loop: the
// close, deferred behind the frame, does not wait for its handler; the wait
// ends with the loss, not at its time limit.
TEST(CodecParalleleTcp, AWaitInAHandlerEndsWhenItsLinkIsLost)
{
    BancEcho serveur(0);
    auto pool = std::make_shared<TPoolCodec>(2);
    ClientEcho client(serveur.Port(), pool, 0);
    constexpr uint32_t OrdreAttente = 0x00700005;
    struct TTraitement {
        TCommunicationTcpClient* c = nullptr;
        int resultat = -1;
        bool Traiter(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*, uint32_t)
        {
            resultat = c->EnvoyerDemandeTraitementLong(c->DuClient(0), true, TypeChaineCourte200(), 120000);
            return true;
        }
    } traitement{&client.c};
    client.c.DefinirOrdreReseau(OrdreAttente, QStringLiteral("ATTENTE"), 0, 0xFFFF,
                                TypeTraitementOrdre::Methode<&TTraitement::Traiter>(&traitement));
    ASSERT_TRUE(client.Connecter());
    const int32_t ident = client.c.IdentConnexionDirecte();
    TPoolRetenu retenu(*pool);
    serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(ident), OrdreAttente, {Charge(3, 1000)});
    ASSERT_TRUE(AttendreQue([&] { return pool->EnCours() >= 1; }));
    // The main server goes: the close is seen while the frame is in the pool.
    QTcpSocket* cote = CoteServeur(serveur, ident);
    ASSERT_NE(cote, nullptr);
    cote->abort();
    LaisserTourner(300);
    retenu.Lacher();
    ASSERT_TRUE(AttendreQue([&] { return traitement.resultat != -1 && !client.c.Actif(); }, 20000))
        << traitement.resultat << " " << client.c.Actif();
    EXPECT_EQ(traitement.resultat, 0);
    EXPECT_TRUE(AttendreQue([&] { return pool->EnCours() == 0; }));
    EXPECT_EQ(pool->OctetsReception(), 0);
}

// At a stop, a frame the system still holds (the loop has not turned since
// it came) is read and processed, whichever loop runs.
TEST(CodecParalleleTcp, AFrameTheSystemHoldsIsProcessedAtAStop)
{
    BancEcho serveur(2, 0);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(pair.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    const int32_t ident = IdentRecu(pair);
    QTcpSocket* const cote = CoteServeur(serveur, ident);
    ASSERT_NE(cote, nullptr);
    const QByteArray trame = pair.Trame(OrdreEcho, ident, Charge(1, 1000));
    ASSERT_EQ(::send(int(pair.Socket()->socketDescriptor()), trame.constData(), size_t(trame.size()), MSG_NOSIGNAL),
              trame.size());
    pollfd p{int(cote->socketDescriptor()), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    serveur.s.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    EXPECT_EQ(serveur.recus, 1);
}

// Frames that this side drops (here its connection closed while they are in
// the pool) are said in the journal, how many and whose.
TEST(CodecParalleleTcp, FramesDroppedAreCountedInTheJournal)
{
    TJournalEssai journal;
    BancEcho serveur(2, 0);
    TPairBrut pair;
    ASSERT_TRUE(pair.Connecter(serveur.Port()));
    ASSERT_TRUE(pair.AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION));
    const int32_t ident = IdentRecu(pair);
    TPoolRetenu retenu(*serveur.pool);
    pair.Envoyer(OrdreEcho, ident, Charge(1, 2 << 20));
    ASSERT_TRUE(AttendreQue([&] { return serveur.pool->EnCours() >= 1; }));
    serveur.s.DeconnecterClient(ident, TypeModeDeconnexionApplicatif::MDA_Aucun);
    const QStringList abandons = journal.Notes.Entrees.filter(QStringLiteral("abandonnée(s)"));
    ASSERT_EQ(abandons.size(), 1) << journal.Notes.Entrees.join(u'\n').toStdString();
    EXPECT_TRUE(abandons[0].contains(QStringLiteral("1 trame(s) de la connexion #%1").arg(ident)))
        << abandons[0].toStdString();
    EXPECT_EQ(serveur.recus, 0);
    retenu.Lacher();
    EXPECT_TRUE(AttendreQue([&] { return serveur.pool->EnCours() == 0; }));
    EXPECT_EQ(serveur.pool->OctetsReception(), 0);
}

// The other way: a client transport (the relay's link) stopped while a
// message it received is in its pool hands it over first.
TEST(CodecParalleleTcp, AClientStoppedHandsOverTheFramesInItsPool)
{
    BancEcho serveur(0);
    auto pool = std::make_shared<TPoolCodec>(2);
    // Small messages stay on the loop, a large one goes to the pool.
    ClientEcho client(serveur.Port(), pool, 1 << 20);
    ASSERT_TRUE(client.Connecter());
    TPoolRetenu retenu(*pool);
    serveur.s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(client.c.IdentConnexionDirecte()), OrdreReponse,
                           {Charge(9, 4 << 20)});
    ASSERT_TRUE(AttendreQue([&] { return pool->EnCours() >= 1; }));
    EXPECT_TRUE(client.reponses.isEmpty());
    client.c.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    ASSERT_EQ(client.reponses.size(), 1);
    EXPECT_EQ(client.reponses[0], Charge(9, 4 << 20));
    retenu.Lacher();
    EXPECT_TRUE(AttendreQue([&] { return pool->EnCours() == 0; }));
    EXPECT_EQ(pool->OctetsReception(), 0);
}

// What a stop sends goes out before the transport lets its sockets go, as
// the peer reads it, though the loop never turns again.
TEST(CodecParalleleTcp, WhatAStopSendsGoesBeforeTheTransportGoes)
{
    auto serveur = std::make_unique<BancEcho>(0);
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    const int petit = 32 * 1024;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(serveur->Port());
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(AttendreQue([&] { return serveur->Lignes() == 1; }));
    TypeClientIP ligne;
    for (const TypeClientIP& c : serveur->s.GetTableClientConnecte()->Articles()) {
        ligne = c;
        break;
    }
    ASSERT_TRUE(ligne.SocketClient);
    ::setsockopt(int(ligne.SocketClient->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &petit, sizeof petit);
    // Its peer reads on a thread of its own, to the end of the stream.
    std::atomic<int64_t> lus{0};
    std::thread lecteur([s, &lus] {
        char tampon[65536];
        ssize_t n;
        while ((n = ::read(s, tampon, sizeof tampon)) > 0)
            lus += n;
    });
    serveur->s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(ligne.IdentConnexion), OrdreReponse,
                            {Charge(3, 4 << 20)});
    serveur->s.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    serveur.reset();
    lecteur.join();
    ::close(s);
    EXPECT_GE(lus.load(), int64_t(4) << 20);
}

// exit() while the pool sends: the main thread's thread-local objects are
// gone when the finalisers run, and a finaliser that stops a transport
// whose sends gather for the pool closes its sockets gently then. Nothing
// it touches may be gone: under the sanitizers the process ends with its
// own status alone.
TEST(CodecParalleleTcpDeathTest, AnExitWhileThePoolSendsEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Kept for the finaliser: exit() destroys no heap object.
            // Messages encoded on the loop; the pool's one job keeps it busy.
            static BancEcho* serveur = new BancEcho(2, int64_t(1) << 30);
            static std::atomic<bool> libre{false};
            auto* pair = new TPairBrut;
            if (!pair->Connecter(serveur->Port()) || !pair->AttendreOrdre(CM_ENVOYER_IDENT_CONNEXION))
                std::_Exit(3);
            const int32_t ident = IdentRecu(*pair);
            std::atexit([] {
                libre = true;
                serveur->s.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
            });
            // The pool busy: sends gather for the loop's next turn, in a
            // buffer that is kept for the next batch once they are out.
            serveur->pool->Soumettre(
                [](TCodecTrame&) {
                    while (!libre)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                },
                [](std::exception_ptr) {});
            serveur->s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(ident), OrdreReponse, {Charge(1, 100)});
            if (!pair->AttendreOrdre(OrdreReponse))
                std::_Exit(4);
            // Gathered again, and the loop does not turn before the exit.
            serveur->s.EnvoyerOrdre(TCommunicationTcpServeur::AuClient(ident), OrdreReponse, {Charge(2, 100)});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

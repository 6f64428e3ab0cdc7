// The headless relay's epoll event loop, run in a thread of its own: timers
// (single-shot, periodic, zero, stopped by their handler, not fired again
// inside a nested loop), socket notifiers on a socket pair (none activated
// again for what a nested loop has served), posted and
// cross-thread calls, deferred deletes, direct reads in place of a read
// notifier, and TCP sockets over loopback.
#include "net/loop/DistributeurEvenementsEpoll.h"

#include "core/services/LecturesDirectesIntf.h"
#include "core/services/SourcesTravailIntf.h"
#include "tests/support/AttenteBoucle.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace sorv {
namespace {

// Runs ACorps in a thread whose loop is the epoll one, polling AAttenteActiveUs
// after each busy turn.
void DansBoucleEpoll(const std::function<void()>& ACorps, int AAttenteActiveUs = 0)
{
    std::unique_ptr<QThread> t(QThread::create([&ACorps] {
        ASSERT_NE(dynamic_cast<TDistributeurEvenementsEpoll*>(QAbstractEventDispatcher::instance()), nullptr);
        ACorps();
    }));
    auto* d = new TDistributeurEvenementsEpoll;
    ASSERT_TRUE(d->EstValide());
    d->DefinirAttenteActive(AAttenteActiveUs);
    t->setEventDispatcher(d);
    t->start();
    ASSERT_TRUE(t->wait(60000));
}

// Runs a loop until ACondition holds or AMs pass.
bool TournerJusqua(const std::function<bool()>& ACondition, int AMs = essai::GardeAttenteMs)
{
    QEventLoop boucle;
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &boucle, &QEventLoop::quit);
    garde.start(AMs);
    QTimer regard;
    QObject::connect(&regard, &QTimer::timeout, &boucle, [&] {
        if (ACondition())
            boucle.quit();
    });
    regard.start(1);
    if (!ACondition())
        boucle.exec();
    return ACondition();
}

// The loop of the calling thread, its timers on a clock the test moves.
struct THorlogeManuelle {
    // A whole millisecond, so that due times fall on the steps below.
    int64_t Us = int64_t(1000000) * 1000000;
    TDistributeurEvenementsEpoll* Distributeur = static_cast<TDistributeurEvenementsEpoll*>(
        QAbstractEventDispatcher::instance());
    THorlogeManuelle()
    {
        Distributeur->DefinirHorloge([this] { return Us; });
    }
    ~THorlogeManuelle() { Distributeur->DefinirHorloge({}); }
    // Moves the clock on by AMs and runs one turn that does not wait.
    void Avancer(double AMs)
    {
        Us += int64_t(AMs * 1000);
        Distributeur->processEvents(QEventLoop::AllEvents);
    }
};

// Interrupts the calling thread's loop when the scope outlasts the guard,
// so that a wait that should have ended fails the test instead of hanging
// it.
class TGarde {
public:
    explicit TGarde(int AMs = essai::GardeAttenteMs)
        : FDistributeur(QAbstractEventDispatcher::instance()), FFil([this, AMs] {
              std::unique_lock<std::mutex> verrou(FMutex);
              if (!FFin.wait_for(verrou, std::chrono::milliseconds(AMs), [this] { return FTermine; })) {
                  FEchue = true;
                  FDistributeur->interrupt();
              }
          })
    {
    }
    ~TGarde()
    {
        {
            std::lock_guard<std::mutex> verrou(FMutex);
            FTermine = true;
        }
        FFin.notify_one();
        FFil.join();
    }
    bool Echue() const { return FEchue; }

private:
    QAbstractEventDispatcher* FDistributeur;
    std::mutex FMutex;
    std::condition_variable FFin;
    bool FTermine = false;
    std::atomic<bool> FEchue{false};
    std::thread FFil;
};

// Runs a loop until ACondition holds, with no timer of its own to end its
// waits: the condition is looked at before each wait, and the guard's
// expiry ends it.
bool TournerSansTimer(const std::function<bool()>& ACondition, const TGarde& AGarde)
{
    QEventLoop boucle;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &boucle, [&] {
        if (ACondition() || AGarde.Echue())
            boucle.quit();
    });
    if (!ACondition())
        boucle.exec();
    return ACondition();
}

// Runs a loop for AMs.
bool TournerPendant(int AMs)
{
    bool fini = false;
    QTimer::singleShot(AMs, [&] { fini = true; });
    return TournerJusqua([&] { return fini; });
}

TEST(DistributeurEvenementsEpoll, TimersInTheirOrderAndRhythm)
{
    DansBoucleEpoll([] {
        THorlogeManuelle horloge;
        QStringList ordre;
        QTimer::singleShot(60, [&] { ordre << "60"; });
        QTimer::singleShot(20, [&] { ordre << "20"; });
        QTimer::singleShot(0, [&] { ordre << "0"; });
        int periodique = 0;
        QTimer p;
        p.setTimerType(Qt::PreciseTimer);
        QObject::connect(&p, &QTimer::timeout, [&] { ++periodique; });
        p.start(10);
        EXPECT_EQ(p.remainingTime(), 10);
        horloge.Avancer(0);
        EXPECT_EQ(ordre, QStringList({"0"}));
        // Each falls due on its millisecond, never a step before.
        const auto simples = [](int AMs) { return 1 + (AMs >= 20) + (AMs >= 60); };
        for (int ms = 1; ms <= 100; ++ms) {
            horloge.Avancer(0.999);
            EXPECT_EQ(periodique, (ms - 1) / 10) << ms;
            EXPECT_EQ(ordre.size(), simples(ms - 1)) << ms;
            horloge.Avancer(0.001);
            EXPECT_EQ(periodique, ms / 10) << ms;
            EXPECT_EQ(ordre.size(), simples(ms)) << ms;
        }
        EXPECT_EQ(ordre, QStringList({"0", "20", "60"}));
        EXPECT_EQ(p.remainingTime(), 10);
        // A late turn keeps the rhythm: due at 110, served at 113, next at
        // 120.
        horloge.Avancer(13);
        EXPECT_EQ(periodique, 11);
        EXPECT_EQ(p.remainingTime(), 7);
        horloge.Avancer(6.999);
        EXPECT_EQ(periodique, 11);
        horloge.Avancer(0.001);
        EXPECT_EQ(periodique, 12);
        // Periods missed whole (due at 130, served at 145) fire once, and it
        // counts again from then.
        horloge.Avancer(25);
        EXPECT_EQ(periodique, 13);
        EXPECT_EQ(p.remainingTime(), 10);
        horloge.Avancer(9.999);
        EXPECT_EQ(periodique, 13);
        horloge.Avancer(0.001);
        EXPECT_EQ(periodique, 14);
        p.stop();
        EXPECT_EQ(p.remainingTime(), -1);
    });
}

// On the system's clock, a timer never ends early.
TEST(DistributeurEvenementsEpoll, TimersRunOnTheSystemsClock)
{
    DansBoucleEpoll([] {
        QElapsedTimer t;
        t.start();
        bool tire = false;
        qint64 apres = 0;
        QTimer::singleShot(20, Qt::PreciseTimer, [&] {
            tire = true;
            apres = t.elapsed();
        });
        EXPECT_TRUE(TournerJusqua([&] { return tire; }));
        EXPECT_GE(apres, 20);
    });
}

TEST(DistributeurEvenementsEpoll, ZeroTimerDoesNotStarveTheOthers)
{
    DansBoucleEpoll([] {
        int zero = 0;
        QTimer z;
        QObject::connect(&z, &QTimer::timeout, [&] { ++zero; });
        z.start(0);
        bool autre = false;
        QTimer::singleShot(15, [&] { autre = true; });
        int posts = 0;
        QMetaObject::invokeMethod(&z, [&] { ++posts; }, Qt::QueuedConnection);
        EXPECT_TRUE(TournerJusqua([&] { return autre && posts == 1; }));
        EXPECT_GT(zero, 1);
    });
}

TEST(DistributeurEvenementsEpoll, StopsAndDeletionsInsideHandlers)
{
    DansBoucleEpoll([] {
        // A periodic timer stopped by its own handler fires once more at most.
        int coups = 0;
        QTimer a;
        QObject::connect(&a, &QTimer::timeout, [&] {
            ++coups;
            a.stop();
        });
        a.start(1);
        // A timer whose object goes in another timer's handler never fires.
        auto* b = new QTimer;
        bool bTire = false;
        QObject::connect(b, &QTimer::timeout, [&] { bTire = true; });
        b->start(30);
        QTimer::singleShot(5, [b] { delete b; });
        // deleteLater is honoured.
        QPointer<QObject> plusTard(new QObject);
        plusTard->deleteLater();
        bool fin = false;
        QTimer::singleShot(60, [&] { fin = true; });
        EXPECT_TRUE(TournerJusqua([&] { return fin && !plusTard; }));
        EXPECT_EQ(coups, 1);
        EXPECT_FALSE(bTire);
    });
}

TEST(DistributeurEvenementsEpoll, NestedLoopDoesNotRefireTheRunningTimer)
{
    DansBoucleEpoll([] {
        int entrees = 0, profondeurMax = 0, profondeur = 0;
        int autres = 0;
        QTimer autre;
        QObject::connect(&autre, &QTimer::timeout, [&] { ++autres; });
        autre.start(2);
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            ++entrees;
            profondeurMax = std::max(profondeurMax, ++profondeur);
            // A synchronous wait inside the handler: others keep firing.
            const int avant = autres;
            TournerJusqua([&] { return autres >= avant + 5; });
            --profondeur;
        });
        t.start(1);
        EXPECT_TRUE(TournerJusqua([&] { return entrees >= 3; }));
        EXPECT_EQ(profondeurMax, 1);
    });
}

TEST(DistributeurEvenementsEpoll, SocketNotifiersOnASocketPair)
{
    DansBoucleEpoll([] {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        QSocketNotifier lecture(fds[0], QSocketNotifier::Read);
        QSocketNotifier ecriture(fds[0], QSocketNotifier::Write);
        QByteArray recu;
        int ecritures = 0;
        QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
            char b[64];
            const ssize_t n = ::read(fds[0], b, sizeof b);
            if (n > 0)
                recu.append(b, n);
        });
        QObject::connect(&ecriture, &QSocketNotifier::activated, [&] {
            // Writable at once; turned off so that it does not spin.
            ++ecritures;
            ecriture.setEnabled(false);
        });
        EXPECT_TRUE(TournerJusqua([&] { return ecritures == 1; }));
        EXPECT_TRUE(recu.isEmpty());
        ASSERT_EQ(::write(fds[1], "abc", 3), 3);
        EXPECT_TRUE(TournerJusqua([&] { return recu == "abc"; }));
        // Disabled: bytes wait; enabled again: they are read.
        lecture.setEnabled(false);
        ASSERT_EQ(::write(fds[1], "de", 2), 2);
        EXPECT_TRUE(TournerPendant(30));
        EXPECT_EQ(recu, "abc");
        lecture.setEnabled(true);
        EXPECT_TRUE(TournerJusqua([&] { return recu == "abcde"; }));
        // The peer's close wakes the reader.
        bool ferme = false;
        QObject::disconnect(&lecture, nullptr, nullptr, nullptr);
        QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
            char b[8];
            if (::read(fds[0], b, sizeof b) == 0) {
                ferme = true;
                lecture.setEnabled(false);
            }
        });
        ::close(fds[1]);
        EXPECT_TRUE(TournerJusqua([&] { return ferme; }));
        EXPECT_EQ(ecritures, 1);
        ::close(fds[0]);
    });
}

// Two descriptors ready in one turn; the handler served first runs a nested
// turn, as a synchronous order does. A nested loop serves the other one and
// takes its byte: back in the outer turn it is not activated again (a
// blocking read there would never return). A nested turn that leaves the
// sockets out serves nothing: the other one is then served by a later turn.
TEST(DistributeurEvenementsEpoll, NoActivationANestedLoopHasAlreadyServed)
{
    DansBoucleEpoll([] {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        struct TCas {
            const char* Nom;
            std::function<void(const std::function<bool()>&)> Imbriquer;
        };
        const TCas cas[] = {
            {"nested loop", [](const std::function<bool()>& AServi) { EXPECT_TRUE(TournerJusqua(AServi)); }},
            {"nested turn without sockets",
             [d](const std::function<bool()>&) { d->processEvents(QEventLoop::ExcludeSocketNotifiers); }},
        };
        for (const TCas& c : cas) {
            SCOPED_TRACE(c.Nom);
            int fds[2][2];
            for (auto& f : fds)
                ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, f), 0);
            int activations[2] = {0, 0}, lus[2] = {0, 0};
            bool imbrique = false;
            std::unique_ptr<QSocketNotifier> notificateurs[2];
            for (int i = 0; i < 2; ++i) {
                notificateurs[i] = std::make_unique<QSocketNotifier>(fds[i][0], QSocketNotifier::Read);
                QObject::connect(notificateurs[i].get(), &QSocketNotifier::activated, [&, i] {
                    ++activations[i];
                    char b[8];
                    const ssize_t n = ::read(fds[i][0], b, sizeof b);
                    if (n > 0)
                        lus[i] += int(n);
                    if (!std::exchange(imbrique, true))
                        c.Imbriquer([&] { return lus[1 - i] == 1; });
                });
            }
            for (auto& f : fds)
                ASSERT_EQ(::write(f[1], "x", 1), 1);
            EXPECT_TRUE(d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents));
            EXPECT_TRUE(TournerJusqua([&] { return lus[0] == 1 && lus[1] == 1; }));
            EXPECT_TRUE(TournerPendant(10));
            EXPECT_EQ(activations[0], 1);
            EXPECT_EQ(activations[1], 1);
            notificateurs[0].reset();
            notificateurs[1].reset();
            for (auto& f : fds) {
                ::close(f[0]);
                ::close(f[1]);
            }
        }
    });
}

// The application's loop asks once more without waiting after each waiting
// turn that had events; that one question is answered without asking the
// system, and the next one asks.
TEST(DistributeurEvenementsEpoll, OneNonWaitingTurnAfterABusyWaitSkipsThePoll)
{
    DansBoucleEpoll([] {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        QSocketNotifier lecture(fds[0], QSocketNotifier::Read);
        int lus = 0;
        QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
            char b[64];
            if (::read(fds[0], b, sizeof b) > 0)
                ++lus;
        });
        ASSERT_EQ(::write(fds[1], "a", 1), 1);
        EXPECT_TRUE(d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents));
        EXPECT_EQ(lus, 1);
        ASSERT_EQ(::write(fds[1], "b", 1), 1);
        EXPECT_FALSE(d->processEvents(QEventLoop::AllEvents));
        EXPECT_EQ(lus, 1);
        EXPECT_TRUE(d->processEvents(QEventLoop::AllEvents));
        EXPECT_EQ(lus, 2);
        // A waiting turn finds the bytes at once after a skipped poll.
        ASSERT_EQ(::write(fds[1], "c", 1), 1);
        EXPECT_TRUE(d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents));
        EXPECT_EQ(lus, 3);
        ASSERT_EQ(::write(fds[1], "d", 1), 1);
        EXPECT_FALSE(d->processEvents(QEventLoop::AllEvents));
        EXPECT_EQ(lus, 3);
        // Had that turn read the bytes, this one would wait for the guard.
        QTimer garde;
        garde.setSingleShot(true);
        garde.start(2000);
        EXPECT_TRUE(d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents));
        EXPECT_EQ(lus, 4);
        ::close(fds[0]);
        ::close(fds[1]);
    });
}

// A socket's owner reads it itself in place of the read notifier; a reader
// that declines leaves the event to the notifier; only the owner's
// withdrawal counts.
TEST(DistributeurEvenementsEpoll, DirectReadsInPlaceOfTheReadNotifier)
{
    DansBoucleEpoll([] {
        ILecturesDirectes* lectures = LecturesDirectes();
        ASSERT_NE(lectures, nullptr);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        QSocketNotifier lecture(fds[0], QSocketNotifier::Read);
        QByteArray parNotificateur, direct;
        const auto lire = [&](QByteArray& ADestination) {
            char b[64];
            const ssize_t n = ::read(fds[0], b, sizeof b);
            if (n > 0)
                ADestination.append(b, n);
            return n > 0;
        };
        QObject::connect(&lecture, &QSocketNotifier::activated, [&] { lire(parNotificateur); });
        bool decliner = false;
        int proprietaire = 0, autre = 0;
        lectures->InscrireLectureDirecte(fds[0], &proprietaire, [&] { return !decliner && lire(direct); });

        ASSERT_EQ(::write(fds[1], "ab", 2), 2);
        EXPECT_TRUE(TournerJusqua([&] { return direct == "ab"; }));
        decliner = true;
        ASSERT_EQ(::write(fds[1], "cd", 2), 2);
        EXPECT_TRUE(TournerJusqua([&] { return parNotificateur == "cd"; }));
        decliner = false;
        // Another owner's withdrawal (the descriptor reused) leaves it.
        lectures->DesinscrireLectureDirecte(fds[0], &autre);
        ASSERT_EQ(::write(fds[1], "ef", 2), 2);
        EXPECT_TRUE(TournerJusqua([&] { return direct == "abef"; }));
        // A disabled notifier holds the reads back, direct ones too.
        lecture.setEnabled(false);
        ASSERT_EQ(::write(fds[1], "gh", 2), 2);
        EXPECT_TRUE(TournerPendant(30));
        EXPECT_EQ(direct, "abef");
        lecture.setEnabled(true);
        EXPECT_TRUE(TournerJusqua([&] { return direct == "abefgh"; }));
        lectures->DesinscrireLectureDirecte(fds[0], &proprietaire);
        ASSERT_EQ(::write(fds[1], "ij", 2), 2);
        EXPECT_TRUE(TournerJusqua([&] { return parNotificateur == "cdij"; }));
        EXPECT_EQ(direct, "abefgh");
        ::close(fds[0]);
        ::close(fds[1]);
    });
}

TEST(DistributeurEvenementsEpoll, CallsFromAnotherThreadWakeTheLoop)
{
    DansBoucleEpoll([] {
        QObject cible;
        int recus = 0;
        QEventLoop boucle;
        std::unique_ptr<QThread> autre(QThread::create([&] {
            for (int i = 0; i < 100; ++i)
                QMetaObject::invokeMethod(&cible, [&] { ++recus; }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(&boucle, &QEventLoop::quit, Qt::QueuedConnection);
        }));
        autre->start();
        // No timer runs: only the wake-ups end the waits.
        boucle.exec();
        autre->wait();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(recus, 100);
    });
}

// Work another thread hands back is seen at the loop's turns; the thread
// wakes the loop only when it sleeps, and no hand-back is left waiting:
// with no timer, a lost wake-up would hang the loop.
TEST(DistributeurEvenementsEpoll, WorkSourcesWakeTheLoopOnlyWhenItSleeps)
{
    for (int attente : {0, 200}) {
        SCOPED_TRACE(attente);
        DansBoucleEpoll(
            [] {
                auto* d = dynamic_cast<TDistributeurEvenementsEpoll*>(QAbstractEventDispatcher::instance());
                ASSERT_EQ(SourcesTravail(), d);
                constexpr int N = 300;
                std::atomic<int> rendus{0};
                int pris = 0;
                QEventLoop boucle;
                d->InscrireSourceTravail(
                    &boucle, [&] { return rendus.load(std::memory_order_acquire) > pris; },
                    [&] {
                        pris = rendus.load(std::memory_order_acquire);
                        if (pris == N)
                            boucle.quit();
                    });
                std::unique_ptr<QThread> autre(QThread::create([&] {
                    for (int i = 0; i < N; ++i) {
                        rendus.fetch_add(1, std::memory_order_release);
                        std::atomic_thread_fence(std::memory_order_seq_cst);
                        if (d->EnSommeil())
                            d->wakeUp();
                        // Some hand-backs find the loop awake, some asleep.
                        if (i % 3 == 0)
                            std::this_thread::sleep_for(std::chrono::microseconds(300));
                    }
                }));
                autre->start();
                boucle.exec();
                autre->wait();
                d->DesinscrireSourceTravail(&boucle);
                EXPECT_EQ(pris, N);
                EXPECT_FALSE(d->EnSommeil());
            },
            attente);
    }
}

// Timers started one after the other fall due in the order of their due
// times, however long the turns between the starts.
TEST(DistributeurEvenementsEpoll, TimersStartedInTurnsFireByDueTime)
{
    DansBoucleEpoll([] {
        THorlogeManuelle horloge;
        QList<int> ordre;
        for (int i = 0; i < 5; ++i) {
            QTimer::singleShot(2 * (5 - i), Qt::PreciseTimer, [&ordre, i] { ordre << i; });
            QCoreApplication::sendPostedEvents();
            // A slow turn: the clock moves a millisecond between the starts.
            horloge.Avancer(1);
        }
        // Started at 0, 1, 2, 3, 4 for 10, 8, 6, 4, 2: due at 10, 9, 8, 7, 6.
        EXPECT_TRUE(ordre.isEmpty());
        horloge.Avancer(1);
        EXPECT_EQ(ordre, (QList<int>{4}));
        horloge.Avancer(3);
        EXPECT_EQ(ordre, (QList<int>{4, 3, 2, 1}));
        horloge.Avancer(1);
        EXPECT_EQ(ordre, (QList<int>{4, 3, 2, 1, 0}));
    });
}

TEST(DistributeurEvenementsEpoll, AnActiveWaitEndsForTimersSocketsAndOtherThreads)
{
    // Polling for ten minutes after each busy turn: a timer due sooner,
    // bytes on a socket and a call from another thread still end it, long
    // before the guard (no other timer runs to end the waits).
    DansBoucleEpoll(
        [] {
            int fds[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            QSocketNotifier lecture(fds[0], QSocketNotifier::Read);
            int lus = 0;
            QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
                char c;
                if (::read(fds[0], &c, 1) == 1)
                    ++lus;
            });
            TGarde garde;
            // A busy turn, then a timer.
            ASSERT_EQ(::write(fds[1], "x", 1), 1);
            EXPECT_TRUE(TournerSansTimer([&] { return lus == 1; }, garde));
            bool tire = false;
            QTimer::singleShot(5, Qt::PreciseTimer, [&] { tire = true; });
            EXPECT_TRUE(TournerSansTimer([&] { return tire; }, garde));

            // Bytes written by another thread, with no timer running.
            for (int i = 0; i < 3; ++i) {
                std::thread ecrivain([&] { EXPECT_EQ(::write(fds[1], "x", 1), 1); });
                EXPECT_TRUE(TournerSansTimer([&] { return lus == i + 2; }, garde));
                ecrivain.join();
            }
            ::close(fds[0]);
            ::close(fds[1]);

            QObject cible;
            bool recu = false;
            std::unique_ptr<QThread> autre(QThread::create(
                [&] { QMetaObject::invokeMethod(&cible, [&] { recu = true; }, Qt::QueuedConnection); }));
            autre->start();
            EXPECT_TRUE(TournerSansTimer([&] { return recu; }, garde));
            autre->wait();
            EXPECT_FALSE(garde.Echue());
        },
        600000000);
}

TEST(DistributeurEvenementsEpoll, TcpOverLoopback)
{
    DansBoucleEpoll([] {
        QTcpServer serveur;
        ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        QByteArray echo;
        QObject::connect(&serveur, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = serveur.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
        });
        constexpr int Nombre = 50;
        for (int i = 0; i < Nombre; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, serveur.serverPort());
        }
        EXPECT_TRUE(TournerJusqua([&] {
            for (const auto& c : clients)
                if (c->state() != QAbstractSocket::ConnectedState)
                    return false;
            return true;
        }));
        // Large enough to go through the sockets' write buffers in pieces.
        const QByteArray donnees(300000, 'x');
        clients[7]->write(donnees);
        QObject::connect(clients[7].get(), &QTcpSocket::readyRead, [&] { echo += clients[7]->readAll(); });
        EXPECT_TRUE(TournerJusqua([&] { return echo.size() == donnees.size(); }, 20000));
        EXPECT_EQ(echo, donnees);
        // A close seen by the other side.
        bool deconnecte = false;
        QObject::connect(clients[3].get(), &QTcpSocket::disconnected, [&] { deconnecte = true; });
        for (QTcpSocket* s : serveur.findChildren<QTcpSocket*>())
            if (s->peerPort() == clients[3]->localPort())
                s->disconnectFromHost();
        EXPECT_TRUE(TournerJusqua([&] { return deconnecte; }));
    });
}

} // namespace
} // namespace sorv

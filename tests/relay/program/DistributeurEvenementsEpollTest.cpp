// The headless relay's epoll event loop, run in a thread of its own: timers
// (single-shot, periodic, zero, stopped by their handler, not fired again
// inside a nested loop), socket notifiers on a socket pair, posted and
// cross-thread calls, deferred deletes, direct reads in place of a read
// notifier, and TCP sockets over loopback.
#include "relay/program/DistributeurEvenementsEpoll.h"

#include "core/services/LecturesDirectesIntf.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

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
bool TournerJusqua(const std::function<bool()>& ACondition, int AMs = 5000)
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
        QStringList ordre;
        QElapsedTimer t;
        t.start();
        QTimer::singleShot(60, [&] { ordre << "60"; });
        QTimer::singleShot(20, [&] { ordre << "20"; });
        QTimer::singleShot(0, [&] { ordre << "0"; });
        int periodique = 0;
        qint64 dixieme = 0;
        QTimer p;
        p.setTimerType(Qt::PreciseTimer);
        QObject::connect(&p, &QTimer::timeout, [&] {
            if (++periodique == 10)
                dixieme = t.elapsed();
        });
        p.start(10);
        EXPECT_GT(p.remainingTime(), 0);
        EXPECT_LE(p.remainingTime(), 10);
        EXPECT_TRUE(TournerJusqua([&] { return ordre.size() == 3 && periodique >= 10; }));
        EXPECT_EQ(ordre, QStringList({"0", "20", "60"}));
        // Ten periods take about a hundred milliseconds, never less.
        EXPECT_GE(dixieme, 100);
        EXPECT_LT(dixieme, 1000);
        p.stop();
        EXPECT_EQ(p.remainingTime(), -1);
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

TEST(DistributeurEvenementsEpoll, AnActiveWaitEndsForTimersSocketsAndOtherThreads)
{
    // Polling for a whole second after each busy turn: a timer due sooner,
    // bytes on a socket and a call from another thread still end it.
    DansBoucleEpoll(
        [] {
            QElapsedTimer horloge;
            horloge.start();
            QList<int> ordre;
            for (int i = 0; i < 5; ++i) {
                QTimer::singleShot(2 * (5 - i), Qt::PreciseTimer, [&ordre, i] { ordre << i; });
                QCoreApplication::sendPostedEvents();
            }
            EXPECT_TRUE(TournerJusqua([&] { return ordre.size() == 5; }));
            EXPECT_EQ(ordre, (QList<int>{4, 3, 2, 1, 0}));
            EXPECT_LT(horloge.elapsed(), 500);

            int fds[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            QSocketNotifier lecture(fds[0], QSocketNotifier::Read);
            int lus = 0;
            QObject::connect(&lecture, &QSocketNotifier::activated, [&] {
                char c;
                if (::read(fds[0], &c, 1) == 1)
                    ++lus;
            });
            for (int i = 0; i < 3; ++i) {
                horloge.restart();
                ASSERT_EQ(::write(fds[1], "x", 1), 1);
                EXPECT_TRUE(TournerJusqua([&] { return lus == i + 1; }));
                EXPECT_LT(horloge.elapsed(), 500);
            }
            ::close(fds[0]);
            ::close(fds[1]);

            QObject cible;
            bool recu = false;
            QEventLoop boucle;
            horloge.restart();
            std::unique_ptr<QThread> autre(QThread::create([&] {
                QMetaObject::invokeMethod(&cible, [&] { recu = true; }, Qt::QueuedConnection);
                QMetaObject::invokeMethod(&boucle, &QEventLoop::quit, Qt::QueuedConnection);
            }));
            autre->start();
            boucle.exec();
            autre->wait();
            QCoreApplication::sendPostedEvents();
            EXPECT_TRUE(recu);
            EXPECT_LT(horloge.elapsed(), 500);
        },
        1000000);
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

#include "net/loop/DistributeurEvenementsEpoll.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <vector>

#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sorv {

namespace {

// Events asked of the system for each kind of notifier, and those that
// activate it (an error or a hang-up wakes readers and writers, as poll()
// does with Qt's own dispatcher).
constexpr uint32_t Demandes[3] = {EPOLLIN, EPOLLOUT, EPOLLPRI};
constexpr uint32_t Activants[3] = {EPOLLIN | EPOLLHUP | EPOLLERR, EPOLLOUT | EPOLLERR | EPOLLHUP, EPOLLPRI};

constexpr int EvenementsParTour = 256;

} // namespace

TDistributeurEvenementsEpoll::TDistributeurEvenementsEpoll(QObject* AParent) : QAbstractEventDispatcher(AParent)
{
    FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    FReveil = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FEpoll >= 0 && FReveil >= 0) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = FReveil;
        ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, FReveil, &e);
    }
}

TDistributeurEvenementsEpoll::~TDistributeurEvenementsEpoll()
{
    if (FReveil >= 0)
        ::close(FReveil);
    if (FEpoll >= 0)
        ::close(FEpoll);
}

int64_t TDistributeurEvenementsEpoll::MaintenantSystemeUs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t TDistributeurEvenementsEpoll::MaintenantUs() const
{
    return FHorloge ? FHorloge() : MaintenantSystemeUs();
}

int64_t TDistributeurEvenementsEpoll::Maintenant() const
{
    return MaintenantUs() / 1000;
}

// ------------------------------------------------------------------ loop

int TDistributeurEvenementsEpoll::AttendreActivement(void* AEvenements, int ADelai)
{
    auto* evenements = static_cast<epoll_event*>(AEvenements);
    int64_t duree = FAttenteActiveUs;
    if (ADelai >= 0)
        duree = std::min<int64_t>(duree, int64_t(ADelai) * 1000);
    const int64_t fin = MaintenantSystemeUs() + duree;
    do {
        const int n = ::epoll_wait(FEpoll, evenements, EvenementsParTour, 0);
        if (n > 0 || SourcesPretes())
            return n;
        // The peer just woken often shares this core (loopback wake-ups
        // place it here): it runs first.
        ::sched_yield();
    } while (!FInterrompu.load() && MaintenantSystemeUs() < fin);
    return 0;
}

bool TDistributeurEvenementsEpoll::processEvents(QEventLoop::ProcessEventsFlags AFlags)
{
    // Tells a turn further out that a handler of its ran a nested loop.
    ++FTours;
    FInterrompu.store(false);
    emit awake();
    // Whatever was posted until now is sent here; a post from now on asks
    // again.
    FReveille.store(false);
    QCoreApplication::sendPostedEvents();

    const bool timers = !(AFlags & QEventLoop::X11ExcludeTimers);
    const bool notificateurs = !(AFlags & QEventLoop::ExcludeSocketNotifiers);
    const bool attendre = (AFlags & QEventLoop::WaitForMoreEvents) && !FInterrompu.load();
    if (attendre)
        emit aboutToBlock();
    if (FInterrompu.load())
        return false;

    int delai = 0;
    if (attendre) {
        delai = timers ? DelaiAvantTimer() : -1;
        // Something posted while the posted events were sent: no waiting.
        if (FReveille.load())
            delai = 0;
    }

    // Right after a waiting turn that found events, the application's loop
    // asks once more without waiting before it goes idle: that poll almost
    // never finds anything and costs a system call per message, and the
    // waiting turn after it polls anyway. The next non-waiting turn polls.
    const bool sonder = attendre || !FSondageSuperflu;
    FSondageSuperflu = false;

    bool traite = false;
    if (notificateurs && !sonder) {
        // Posted events and timers only.
    } else if (notificateurs) {
        epoll_event evenements[EvenementsParTour];
        int n = 0;
        if (delai != 0 && FActiviteRecente && FAttenteActiveUs > 0) {
            n = AttendreActivement(evenements, delai);
            // The timers' delay shrank meanwhile.
            if (n == 0 && delai > 0)
                delai = DelaiAvantTimer();
        }
        if (n == 0 && delai != 0 && !FSources.empty()) {
            // Asleep from here: a thread that hands work back from now on
            // wakes the loop; what it handed before is seen here.
            FEnSommeil.store(true, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (SourcesPretes())
                delai = 0;
        }
        if (n == 0) {
            do
                n = ::epoll_wait(FEpoll, evenements, EvenementsParTour, delai);
            while (n < 0 && errno == EINTR && attendre && !FInterrompu.load());
        }
        FEnSommeil.store(false, std::memory_order_relaxed);
        // A turn that did not wait (posted events, a timer due) was busy too.
        FActiviteRecente = n > 0 || (attendre && delai == 0);
        if (n > 0)
            traite = ActiverNotificateurs(evenements, n);
    } else {
        // Sockets left out: only a wake-up or a timer ends the wait.
        if (delai != 0 && !FSources.empty()) {
            FEnSommeil.store(true, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (SourcesPretes())
                delai = 0;
        }
        pollfd p{FReveil, POLLIN, 0};
        if (::poll(&p, 1, delai) > 0) {
            ViderReveil();
        }
        FEnSommeil.store(false, std::memory_order_relaxed);
    }
    if (timers && ActiverTimers())
        traite = true;
    if (TraiterSources()) {
        // Work handed back is activity: the next wait polls first.
        traite = true;
        FActiviteRecente = true;
    }
    // What the handlers posted (a socket's read, queued from its
    // notification) runs in this turn: one wait less per message.
    if (traite && FReveille.load() && !FInterrompu.load()) {
        FReveille.store(false);
        QCoreApplication::sendPostedEvents();
    }
    FSondageSuperflu = attendre && traite;
    return traite;
}

bool TDistributeurEvenementsEpoll::ActiverNotificateurs(const void* AEvenements, int ANombre)
{
    const auto* evenements = static_cast<const epoll_event*>(AEvenements);
    // A handler that runs a nested loop (a synchronous order) lets it serve
    // every descriptor ready meanwhile: what this list still holds may have
    // been read since, and a blocking read of it would never return. The
    // rest is left to the next wait, which reports again what is still
    // ready; handlers that run no nested loop cost no system call more.
    const uint64_t tour = FTours;
    bool traite = false;
    for (int i = 0; i < ANombre && FTours == tour; ++i) {
        const int fd = evenements[i].data.fd;
        const uint32_t recus = evenements[i].events;
        if (fd == FReveil) {
            ViderReveil();
            continue;
        }
        // A handler may have dropped any notifier, this one's included:
        // each is looked up again before it is activated.
        for (int type = 0; type < 3 && FTours == tour; ++type)
            if (recus & Activants[type]) {
                const auto it = FDescripteurs.find(fd);
                if (it != FDescripteurs.end() && it->second.Notificateurs[type]) {
                    traite = true;
                    if (type == 0 && LireDirectement(fd))
                        continue;
                    Activer(fd, type);
                }
            }
    }
    return traite;
}

bool TDistributeurEvenementsEpoll::LireDirectement(int ADescripteur)
{
    const auto it = FLecturesDirectes.find(ADescripteur);
    if (it == FLecturesDirectes.end())
        return false;
    // The reader may drop its own inscription.
    const std::shared_ptr<const std::function<bool()>> lire = it->second.Lire;
    return (*lire)();
}

void TDistributeurEvenementsEpoll::InscrireLectureDirecte(int ADescripteur, const void* AProprietaire,
                                                          std::function<bool()> ALire)
{
    FLecturesDirectes[ADescripteur] = {AProprietaire,
                                       std::make_shared<const std::function<bool()>>(std::move(ALire))};
}

void TDistributeurEvenementsEpoll::DesinscrireLectureDirecte(int ADescripteur, const void* AProprietaire)
{
    const auto it = FLecturesDirectes.find(ADescripteur);
    if (it != FLecturesDirectes.end() && it->second.Proprietaire == AProprietaire)
        FLecturesDirectes.erase(it);
}

void TDistributeurEvenementsEpoll::Activer(int ADescripteur, int AType)
{
    QSocketNotifier* n = FDescripteurs[ADescripteur].Notificateurs[AType];
    QEvent evenement(QEvent::SockAct);
    QCoreApplication::sendEvent(n, &evenement);
}

// ------------------------------------------------------------------ work sources

void TDistributeurEvenementsEpoll::InscrireSourceTravail(const void* AProprietaire, std::function<bool()> APrete,
                                                         std::function<void()> ATraiter)
{
    DesinscrireSourceTravail(AProprietaire);
    FSources.push_back(
        {AProprietaire, std::move(APrete), std::make_shared<const std::function<void()>>(std::move(ATraiter))});
}

void TDistributeurEvenementsEpoll::DesinscrireSourceTravail(const void* AProprietaire)
{
    std::erase_if(FSources, [AProprietaire](const TSourceTravail& s) { return s.Proprietaire == AProprietaire; });
}

bool TDistributeurEvenementsEpoll::SourcesPretes() const
{
    for (const TSourceTravail& s : FSources)
        if (s.Prete())
            return true;
    return false;
}

bool TDistributeurEvenementsEpoll::TraiterSources()
{
    bool traite = false;
    // A source's work may inscribe or drop sources, its own included.
    for (size_t i = 0; i < FSources.size(); ++i) {
        if (!FSources[i].Prete())
            continue;
        const std::shared_ptr<const std::function<void()>> traiter = FSources[i].Traiter;
        traite = true;
        (*traiter)();
    }
    return traite;
}

void TDistributeurEvenementsEpoll::ViderReveil()
{
    // One read takes the whole count.
    uint64_t valeur = 0;
    ssize_t r;
    do
        r = ::read(FReveil, &valeur, sizeof valeur);
    while (r < 0 && errno == EINTR);
    FReveille.store(false);
}

void TDistributeurEvenementsEpoll::wakeUp()
{
    if (FReveille.exchange(true))
        return;
    // Posted from the loop's own thread, which is not waiting: the flag
    // keeps its next wait from blocking, without a write and a read.
    if (QThread::currentThread() == thread())
        return;
    const uint64_t un = 1;
    ssize_t r;
    do
        r = ::write(FReveil, &un, sizeof un);
    while (r < 0 && errno == EINTR);
}

void TDistributeurEvenementsEpoll::interrupt()
{
    FInterrompu.store(true);
    wakeUp();
}

// ------------------------------------------------------------------ sockets

void TDistributeurEvenementsEpoll::MettreAJourDescripteur(int ADescripteur, const TDescripteur& AD, bool AExistait)
{
    uint32_t masque = 0;
    for (int type = 0; type < 3; ++type)
        if (AD.Notificateurs[type])
            masque |= Demandes[type];
    epoll_event e{};
    e.events = masque;
    e.data.fd = ADescripteur;
    if (masque == 0) {
        // The descriptor may be closed already: the system then forgot it.
        ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, ADescripteur, &e);
        FDescripteurs.erase(ADescripteur);
        return;
    }
    if (::epoll_ctl(FEpoll, AExistait ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, ADescripteur, &e) < 0) {
        // A descriptor closed and reopened under the same number, or one the
        // system forgot when it was closed: registered afresh.
        const int op = errno == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        ::epoll_ctl(FEpoll, op, ADescripteur, &e);
    }
}

void TDistributeurEvenementsEpoll::registerSocketNotifier(QSocketNotifier* ANotifier)
{
    const int fd = int(ANotifier->socket());
    const int type = int(ANotifier->type());
    if (fd < 0 || type < 0 || type > 2)
        return;
    const bool existait = FDescripteurs.count(fd) != 0;
    TDescripteur& d = FDescripteurs[fd];
    d.Notificateurs[type] = ANotifier;
    MettreAJourDescripteur(fd, d, existait);
}

void TDistributeurEvenementsEpoll::unregisterSocketNotifier(QSocketNotifier* ANotifier)
{
    const int fd = int(ANotifier->socket());
    const int type = int(ANotifier->type());
    const auto it = FDescripteurs.find(fd);
    if (it == FDescripteurs.end() || type < 0 || type > 2 || it->second.Notificateurs[type] != ANotifier)
        return;
    it->second.Notificateurs[type] = nullptr;
    MettreAJourDescripteur(fd, it->second, true);
}

// ------------------------------------------------------------------ timers

void TDistributeurEvenementsEpoll::registerTimer(int ATimerId, qint64 AIntervalle, Qt::TimerType AType,
                                                 QObject* AObjet)
{
    unregisterTimer(ATimerId);
    TTimer t;
    t.Intervalle = std::max<qint64>(AIntervalle, 0);
    t.Type = AType;
    t.Objet = AObjet;
    // From the next whole millisecond: a timer never falls due early.
    t.Echeance = (MaintenantUs() + 999) / 1000 + t.Intervalle;
    FEcheances.insert({t.Echeance, ATimerId});
    FTimers.emplace(ATimerId, t);
}

bool TDistributeurEvenementsEpoll::unregisterTimer(int ATimerId)
{
    const auto it = FTimers.find(ATimerId);
    if (it == FTimers.end())
        return false;
    FEcheances.erase({it->second.Echeance, ATimerId});
    FTimers.erase(it);
    return true;
}

bool TDistributeurEvenementsEpoll::unregisterTimers(QObject* AObjet)
{
    std::vector<int> ids;
    for (const auto& [id, t] : FTimers)
        if (t.Objet == AObjet)
            ids.push_back(id);
    for (int id : ids)
        unregisterTimer(id);
    return !ids.empty();
}

QList<QAbstractEventDispatcher::TimerInfo> TDistributeurEvenementsEpoll::registeredTimers(QObject* AObjet) const
{
    QList<TimerInfo> r;
    for (const auto& [id, t] : FTimers)
        if (t.Objet == AObjet)
            r.append(TimerInfo(id, int(t.Intervalle), t.Type));
    return r;
}

int TDistributeurEvenementsEpoll::remainingTime(int ATimerId)
{
    const auto it = FTimers.find(ATimerId);
    if (it == FTimers.end())
        return -1;
    return int(std::max<int64_t>(0, (it->second.Echeance * 1000 - MaintenantUs()) / 1000));
}

int TDistributeurEvenementsEpoll::DelaiAvantTimer() const
{
    for (const auto& [echeance, id] : FEcheances) {
        // A timer whose handler runs a nested loop does not end its waits.
        if (FTimers.at(id).EnCours)
            continue;
        const int64_t reste = echeance - Maintenant();
        return int(std::clamp<int64_t>(reste, 0, std::numeric_limits<int>::max()));
    }
    return -1;
}

bool TDistributeurEvenementsEpoll::ActiverTimers()
{
    const int64_t maintenant = Maintenant();
    // Those due now, taken before any fires: a timer started or re-armed by
    // a handler waits for the next turn, so zero timers cannot starve the
    // loop.
    std::vector<int> dus;
    for (const auto& [echeance, id] : FEcheances) {
        if (echeance > maintenant)
            break;
        dus.push_back(id);
    }
    bool traite = false;
    for (int id : dus) {
        auto it = FTimers.find(id);
        if (it == FTimers.end() || it->second.EnCours || it->second.Echeance > maintenant)
            continue;
        TTimer& t = it->second;
        // Re-armed before it fires, from its due time so that a periodic
        // timer keeps its rhythm; from now when it fell behind.
        FEcheances.erase({t.Echeance, id});
        t.Echeance += t.Intervalle;
        if (t.Echeance < maintenant || t.Intervalle == 0)
            t.Echeance = maintenant + t.Intervalle;
        FEcheances.insert({t.Echeance, id});
        t.EnCours = true;
        QObject* objet = t.Objet;
        QTimerEvent evenement(id);
        QCoreApplication::sendEvent(objet, &evenement);
        traite = true;
        // The handler may have stopped it, or its object gone.
        it = FTimers.find(id);
        if (it != FTimers.end())
            it->second.EnCours = false;
    }
    return traite;
}

} // namespace sorv

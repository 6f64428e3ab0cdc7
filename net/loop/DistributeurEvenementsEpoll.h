#pragma once
// An event dispatcher on epoll, the headless relay's. Qt's own dispatchers hand
// every socket to poll() and walk every timer at each turn of the loop, so
// with thousands of clients connected each message costs a walk of them all;
// here a turn costs what is ready, and a timer is started or stopped in
// logarithmic time. Timers fire on time (no coarse grouping); a periodic
// timer whose handler is still running (a nested loop) is not fired again
// inside it, as with Qt's.

#include "core/invoke/Crochets.h"
#include "core/services/LecturesDirectesIntf.h"
#include "core/services/SourcesTravailIntf.h"

#include <QAbstractEventDispatcher>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace sorv {

// wakeUp and interrupt (tagged [any thread]) may be called from any thread;
// every other method only from the thread whose loop this is.
class TDistributeurEvenementsEpoll : public QAbstractEventDispatcher,
                                     public ILecturesDirectes,
                                     public ISourcesTravail {
public:
    explicit TDistributeurEvenementsEpoll(QObject* AParent = nullptr);
    ~TDistributeurEvenementsEpoll() override;

    bool processEvents(QEventLoop::ProcessEventsFlags AFlags) override;

    void registerSocketNotifier(QSocketNotifier* ANotifier) override;
    void unregisterSocketNotifier(QSocketNotifier* ANotifier) override;

    void registerTimer(int ATimerId, qint64 AIntervalle, Qt::TimerType AType, QObject* AObjet) override;
    bool unregisterTimer(int ATimerId) override;
    bool unregisterTimers(QObject* AObjet) override;
    QList<TimerInfo> registeredTimers(QObject* AObjet) const override;
    int remainingTime(int ATimerId) override;

    // [any thread] Ends the current or next wait; the eventfd is written only
    // from another thread.
    void wakeUp() override;
    // [any thread] Ends the current wait; processEvents returns at once.
    void interrupt() override;

    // After a turn that had events, the loop polls for AMicrosecondes before
    // it sleeps: the answer or the next order of an exchange usually comes
    // within that time, and sleeping then waking costs more on a virtual
    // machine (for this process and for the peer whose send wakes it). 0:
    // never polls.
    void DefinirAttenteActive(int AMicrosecondes) { FAttenteActiveUs = std::max(AMicrosecondes, 0); }

    void InscrireLectureDirecte(int ADescripteur, const void* AProprietaire, std::function<bool()> ALire) override;
    void DesinscrireLectureDirecte(int ADescripteur, const void* AProprietaire) override;

    void InscrireSourceTravail(const void* AProprietaire, std::function<bool()> APrete,
                               std::function<void()> ATraiter) override;
    void DesinscrireSourceTravail(const void* AProprietaire) override;
    // [any thread]
    bool EnSommeil() const override { return FEnSommeil.load(std::memory_order_relaxed); }

    // The clock the timers count on, in microseconds on a monotonic scale;
    // the system's when empty. Tests set one to order timers by it rather
    // than by the machine's speed. One owner at a time (ECrochetOccupe over a
    // live one); an empty one removes it.
    void DefinirHorloge(std::function<int64_t()> AMicrosecondes) { FHorloge.Installer(std::move(AMicrosecondes)); }

    // False when the system refused the epoll or eventfd descriptor.
    bool EstValide() const { return FEpoll >= 0 && FReveil >= 0; }

private:
    struct TTimer {
        qint64 Intervalle = 0;
        Qt::TimerType Type = Qt::CoarseTimer;
        QObject* Objet = nullptr;
        int64_t Echeance = 0; // ms on the monotonic clock
        bool EnCours = false;
    };
    // Read, write, exception.
    struct TDescripteur {
        QSocketNotifier* Notificateurs[3] = {nullptr, nullptr, nullptr};
    };

    // The timers' clock, in ms and in µs.
    int64_t Maintenant() const;
    int64_t MaintenantUs() const;
    // The system's clock, for the active wait.
    static int64_t MaintenantSystemeUs();
    // Events ready within the active wait, or 0.
    int AttendreActivement(void* AEvenements, int ADelai);
    void MettreAJourDescripteur(int ADescripteur, const TDescripteur& AD, bool AExistait);
    // -1: no timer; otherwise ms until the first one falls due.
    int DelaiAvantTimer() const;
    bool ActiverTimers();
    bool ActiverNotificateurs(const void* AEvenements, int ANombre);
    void Activer(int ADescripteur, int AType);
    // The inscribed reader's answer; false when there is none.
    bool LireDirectement(int ADescripteur);
    void ViderReveil();
    // True when a work source has something waiting.
    bool SourcesPretes() const;
    // Runs the sources that have work; true if one had.
    bool TraiterSources();

    int FEpoll = -1;
    int FReveil = -1;
    std::atomic<bool> FReveille{false};
    std::atomic<bool> FInterrompu{false};
    int FAttenteActiveUs = 0;
    TCrochet<int64_t()> FHorloge;
    bool FActiviteRecente = false;
    // Turns begun, nested ones included.
    uint64_t FTours = 0;
    bool FSondageSuperflu = false;
    std::unordered_map<int, TTimer> FTimers;
    std::set<std::pair<int64_t, int>> FEcheances;
    std::unordered_map<int, TDescripteur> FDescripteurs;
    struct TLectureDirecte {
        const void* Proprietaire = nullptr;
        // Shared, so that a read holds it without a copy of the function.
        std::shared_ptr<const std::function<bool()>> Lire;
    };
    std::unordered_map<int, TLectureDirecte> FLecturesDirectes;
    struct TSourceTravail {
        const void* Proprietaire = nullptr;
        std::function<bool()> Prete;
        // Shared, so that the work holds it while it may drop the source.
        std::shared_ptr<const std::function<void()>> Traiter;
    };
    std::vector<TSourceTravail> FSources;
    std::atomic<bool> FEnSommeil{false};
};

} // namespace sorv

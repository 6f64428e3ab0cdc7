#pragma once
// SIGTERM and SIGINT turned into a call on the thread of the Qt event loop,
// so that a program stopped by a signal ends as it does by itself, its
// destructors run. A SIGINT ignored when the program starts stays ignored. The handler only writes a byte to a socket the loop
// watches: nothing else is safe inside a handler.

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace sorv::platform {

// One at a time in a process. Once it is gone the handler stays and the
// signals are absorbed: a stop under way is not cut short by a second one.
class TArretParSignal {
public:
    // ASurArret runs once, at the first of the signals.
    explicit TArretParSignal(std::function<void()> ASurArret);
    ~TArretParSignal();
    TArretParSignal(const TArretParSignal&) = delete;
    TArretParSignal& operator=(const TArretParSignal&) = delete;

private:
    std::function<void()> FSurArret;
    bool FDemande = false;
    std::unique_ptr<QSocketNotifier> FNotification;
};

} // namespace sorv::platform

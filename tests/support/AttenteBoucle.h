#pragma once
// Waiting in tests: the event loop runs until a condition holds, never a
// fixed sleep.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace sorv::essai {

// A guard against a hang, never a measure: waits end on their condition,
// and a sanitized build on a loaded machine can be ten times slower than
// an idle one.
constexpr int GardeAttenteMs = 60000;
// Starting a sanitized program (the test peers, the relay) and reading its
// first line, on such a machine.
constexpr int GardeDemarrageMs = 120000;

// Runs the event loop until the condition holds or the time-out passes.
inline bool Attendre(const std::function<bool()>& ACondition, int AMs = GardeAttenteMs)
{
    QElapsedTimer t;
    t.start();
    while (!ACondition()) {
        if (t.elapsed() > AMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace sorv::essai

#pragma once
// Waiting in tests: the event loop runs until a condition holds, never a
// fixed sleep.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace sorv::essai {

// Runs the event loop until the condition holds or the time-out passes.
inline bool Attendre(const std::function<bool()>& ACondition, int AMs = 5000)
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

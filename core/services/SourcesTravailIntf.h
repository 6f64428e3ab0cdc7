#pragma once
// An event loop that looks at work other threads hand back to it (a ring a
// worker fills) at each turn and while it polls, instead of being woken by
// a descriptor for each piece: the threads wake it only when it sleeps.
// Loops that do not offer it are woken through a descriptor as before.

#include <QAbstractEventDispatcher>

#include <functional>

namespace sorv {

class ISourcesTravail {
public:
    virtual ~ISourcesTravail() = default;
    // APrete (loop thread, cheap, no system call) tells whether work waits;
    // ATraiter (loop thread) does it. A later inscription of the same owner
    // replaces this one.
    virtual void InscrireSourceTravail(const void* AProprietaire, std::function<bool()> APrete,
                                       std::function<void()> ATraiter) = 0;
    virtual void DesinscrireSourceTravail(const void* AProprietaire) = 0;
    // [any thread] True from just before the loop sleeps until it wakes. A
    // thread that hands work back makes it visible, then a sequentially
    // consistent fence, then reads this; if true it calls wakeUp().
    virtual bool EnSommeil() const = 0;
};

// The calling thread's event loop when it offers work sources, else null.
inline ISourcesTravail* SourcesTravail()
{
    return dynamic_cast<ISourcesTravail*>(QAbstractEventDispatcher::instance());
}

} // namespace sorv

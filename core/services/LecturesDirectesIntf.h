#pragma once
// An event loop that lets the owner of a socket read it itself when it is
// readable, in place of the socket's own read notification: Qt's sockets ask
// the system how many bytes wait before each read, and copy them through a
// buffer of their own. Loops that do not offer it are used as they are.

#include <QAbstractEventDispatcher>

#include <functional>

namespace sorv {

class ILecturesDirectes {
public:
    virtual ~ILecturesDirectes() = default;
    // ALire runs when ADescripteur is readable and its read notifier is on;
    // false leaves that event to the notifier (end of stream, errors, a
    // reader that cannot take the bytes now). A later inscription of the same
    // descriptor replaces this one.
    virtual void InscrireLectureDirecte(int ADescripteur, const void* AProprietaire, std::function<bool()> ALire) = 0;
    // Only AProprietaire's inscription goes: the descriptor may already be
    // another socket's.
    virtual void DesinscrireLectureDirecte(int ADescripteur, const void* AProprietaire) = 0;
};

// The calling thread's event loop when it offers direct reads, else null.
inline ILecturesDirectes* LecturesDirectes()
{
    return dynamic_cast<ILecturesDirectes*>(QAbstractEventDispatcher::instance());
}

} // namespace sorv

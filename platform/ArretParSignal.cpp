#include "platform/ArretParSignal.h"

#include <cerrno>
#include <csignal>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace sorv::platform {

namespace {

// Made once and kept for the life of the process, as the handler is: it
// must never write to a descriptor closed or given to another file. Both
// ends non-blocking: the handler never waits on a full buffer, and the
// reader never on an empty one.
int gSocket[2] = {-1, -1};

extern "C" void SurSignalArret(int)
{
    // A full buffer fails the write: the bytes there already ask the stop.
    const int e = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSocket[1], &c, 1);
    errno = e;
}

// Takes every byte waiting; true when there was one. A burst of signals
// is one stop, and an activation whose bytes an earlier one took is none.
bool Vider()
{
    char tampon[64];
    bool recu = false;
    for (;;) {
        const ssize_t n = ::read(gSocket[0], tampon, sizeof tampon);
        if (n > 0)
            recu = true;
        else if (n == 0 || errno != EINTR)
            break;
    }
    return recu;
}

} // namespace

TArretParSignal::TArretParSignal(std::function<void()> ASurArret) : FSurArret(std::move(ASurArret))
{
    if (gSocket[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSocket) != 0) {
        gSocket[0] = gSocket[1] = -1;
        return;
    }
    // Signals absorbed since an earlier one was gone ask nothing of this one.
    Vider();
    FNotification = std::make_unique<QSocketNotifier>(gSocket[0], QSocketNotifier::Read);
    QObject::connect(FNotification.get(), &QSocketNotifier::activated, [this] {
        if (Vider() && !std::exchange(FDemande, true))
            FSurArret();
    });
    struct sigaction sa {};
    sa.sa_handler = &SurSignalArret;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    // A SIGINT ignored from the start stays ignored, as shells and daemons
    // leave it: a background job of a script gets it so, and the Ctrl-C
    // meant for the script's foreground is not its stop.
    struct sigaction avant {};
    if (::sigaction(SIGINT, nullptr, &avant) != 0 || (avant.sa_flags & SA_SIGINFO) || avant.sa_handler != SIG_IGN)
        ::sigaction(SIGINT, &sa, nullptr);
}

TArretParSignal::~TArretParSignal() = default;

} // namespace sorv::platform

// sorv-relay as it ships, but SIGUSR1 makes it call exit(1) on its main
// thread, from inside the event loop, as Qt does when the display goes
// away: the exit path with clients connected, under the sanitizers.
#include "relay/program/ProgrammeRelais.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <thread>

#include <pthread.h>

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so that every thread inherits it and
    // only the waiter below takes the signal.
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
    std::thread([signaux] {
        int recu = 0;
        if (sigwait(&signaux, &recu) != 0)
            return;
        // Sent once the relay serves: the application exists by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { std::exit(1); }, Qt::QueuedConnection);
    }).detach();
    return sorv::LancerProgrammeRelais(argc, argv);
}

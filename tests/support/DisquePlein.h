#pragma once
// A full disk without root: no file may grow (RLIMIT_FSIZE 0), and SIGXFSZ
// is ignored so that a write fails with EFBIG instead of ending the process.

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace sorv::essai {

// Runs AFaire on a full disk (no file past ATailleMax bytes), then puts the
// limit and the signal back, so the rest of the test program writes as
// before. Nothing in AFaire should print to a file: its lines would be lost.
template <class F>
auto SurDisquePlein(F AFaire, rlim_t ATailleMax = 0)
{
    rlimit avant{};
    ::getrlimit(RLIMIT_FSIZE, &avant);
    struct sigaction ignorer {}, ancienne {};
    ignorer.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignorer, &ancienne);
    rlimit plein = avant;
    plein.rlim_cur = ATailleMax;
    ::setrlimit(RLIMIT_FSIZE, &plein);
    struct Retablir {
        rlimit Limite;
        struct sigaction Action;
        ~Retablir()
        {
            ::setrlimit(RLIMIT_FSIZE, &Limite);
            ::sigaction(SIGXFSZ, &Action, nullptr);
        }
    } retablir{avant, ancienne};
    return AFaire();
}

// The same for a program the test starts: set in the child before it runs.
inline void DisquePleinPourLeProcessus(QProcess& AProcessus)
{
    AProcessus.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit l{};
        ::getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &l);
    });
}

} // namespace sorv::essai

/*
 * Tells whether a debugger traces this process and routes developer text and operator warnings.
 * Detection reads the tracer's pid from /proc/self/status unless gDebuggerForce holds a test's
 * answer. Developer text goes first to a capture function if one is set, then to the system log
 * when headless, else to stderr. Warnings take the last two roads and skip the capture.
 */
#include "app/debug/SortieDebug.h"

#include "app/frame/ServiceNTKorvane.h"
#include "platform/JournalSysteme.h"

#include <QFile>
#include <QMutex>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace sorv {

namespace {

QMutex& Verrou()
{
    static QMutex m;
    return m;
}

std::function<void(const QString&)>& Sortie()
{
    static std::function<void(const QString&)> s;
    return s;
}

std::atomic<int> gDebuggerForce{-1};

} // namespace

int64_t TracerPidDepuisStatus(const QByteArray& AStatus)
{
    for (const QByteArray& ligne : AStatus.split('\n')) {
        if (!ligne.startsWith("TracerPid:"))
            continue;
        bool ok = false;
        // "TracerPid:" is 10 characters long, so "TracerPid:\t1234" leaves "\t1234", trimmed and
        // read as 1234.
        const int64_t pid = ligne.mid(10).trimmed().toLongLong(&ok);
        return ok && pid > 0 ? pid : 0;
    }
    return 0;
}

bool DebuggerPresent()
{
    const int force = gDebuggerForce.load();
    if (force >= 0)
        return force != 0;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return TracerPidDepuisStatus(f.read(64 * 1024)) != 0;
}

void ForcerDebuggerPresent(int AMode)
{
    // Stored as -1 (ask the kernel), 0 (absent) or 1 (present).
    gDebuggerForce = AMode < 0 ? -1 : (AMode != 0);
}

void PointArretDebugger()
{
    if (gDebuggerForce.load() >= 0)
        return; // a test's pretended debugger cannot take the trap
    if (DebuggerPresent())
        std::raise(SIGTRAP);
}

void EnvoyerSortieDebug(const QString& ATexte)
{
    {
        QMutexLocker l(&Verrou());
        // The capture runs with the lock held, so it must not call EnvoyerSortieDebug or
        // DefinirSortieDebug itself.
        if (Sortie()) {
            Sortie()(ATexte);
            return;
        }
    }
    if (ModeSansAffichage()) {
        platform::EnvoyerJournalSysteme(platform::TypeEvenementSysteme::Debogage, QStringLiteral("sorv"), 0, ATexte);
        return;
    }
    const QByteArray l = ATexte.toUtf8() + '\n';
    std::fwrite(l.constData(), 1, size_t(l.size()), stderr);
    std::fflush(stderr);
}

void EnvoyerAvertissement(const QString& ATexte)
{
    if (ModeSansAffichage()) {
        platform::EnvoyerJournalSysteme(platform::TypeEvenementSysteme::Avertissement, QStringLiteral("sorv"), 0,
                                        ATexte);
        return;
    }
    const QByteArray l = QStringLiteral("Avertissement : %1\n").arg(ATexte).toUtf8();
    std::fwrite(l.constData(), 1, size_t(l.size()), stderr);
    std::fflush(stderr);
}

void DefinirSortieDebug(std::function<void(const QString&)> ASortie)
{
    QMutexLocker l(&Verrou());
    Sortie() = std::move(ASortie);
}

} // namespace sorv

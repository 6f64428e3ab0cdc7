#pragma once
// The debugger's side of the process: whether one is attached (the kernel's
// TracerPid), a breakpoint trap that only fires when one is, and the
// developer output: stderr, or the system log at debug priority when the
// program runs as a service. Warnings for the operator take the same road
// at warning priority.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace sorv {

// The "TracerPid:" of a /proc/<pid>/status text (0 when absent or bad).
int64_t TracerPidDepuisStatus(const QByteArray& AStatus);
// True when a tracer (a debugger) is attached to this process.
bool DebuggerPresent();
// Stops in the attached debugger; without one, does nothing (a trap would
// end the process).
void PointArretDebugger();

// One line of developer output.
void EnvoyerSortieDebug(const QString& ATexte);
// Tests capture the output here (empty: the standard one).
void DefinirSortieDebug(std::function<void(const QString&)> ASortie);
// A warning for the operator: stderr, or the system log at warning
// priority when the program runs headless.
void EnvoyerAvertissement(const QString& ATexte);
// Tests decide whether a debugger is seen (-1 gives the real answer back).
void ForcerDebuggerPresent(int AMode);

} // namespace sorv

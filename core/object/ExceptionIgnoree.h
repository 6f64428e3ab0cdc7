#pragma once
// An exception that a caller drops on purpose (to keep an event handler, a
// destructor or a best-effort step going) still leaves a line in the
// program's diagnostic output, so that no failure disappears unseen. The
// lines go through Qt's message handler (standard error, or the system
// journal under systemd) in the category "sorv.exceptions".

#include <QLoggingCategory>

#include <cstdint>

namespace sorv {

// Never destroyed: finalisers that run at exit may still write to it.
const QLoggingCategory& lcExceptionsIgnorees();

enum class TNiveauExceptionIgnoree : uint8_t {
    Info,          // expected now and then; the step has a fallback
    Avertissement, // something failed and was skipped
    Critique       // something was lost (an event, a write)
};

// Writes ALieu and the exception being handled. Call it from inside a catch
// block; outside one it writes nothing. Never raises.
void SignalerExceptionIgnoree(const char* ALieu,
                              TNiveauExceptionIgnoree ANiveau = TNiveauExceptionIgnoree::Avertissement) noexcept;

} // namespace sorv

#pragma once
// Volume questions answered from the file system's type (statfs).

#include <QString>

#include <cstdint>

namespace sorv::platform {

// Network and user-space file systems count as remote; a path that cannot
// be looked at counts as remote too (it is not a local disk).
bool EstSystemeFichiersDistant(const QString& AChemin);
// A 32-bit identifier of the local volume holding AChemin; 0 for a remote
// volume or on failure.
uint32_t NumeroVolume(const QString& AChemin);

} // namespace sorv::platform

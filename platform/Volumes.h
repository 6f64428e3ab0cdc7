#pragma once
// Remote or local volume, from the file-system type statfs reports, in
// place of the Windows drive type.

#include <QString>

#include <cstdint>

namespace sorv::platform {

// NFS, SMB/CIFS, FUSE and the other network file systems count as remote.
bool TypeSystemeFichiersDistant(uint64_t AType);
// False when the path cannot be examined.
bool TypeSystemeFichiers(const QString& AChemin, uint64_t& AType);
// True when the path exists on a volume of this machine.
bool EstSurVolumeLocal(const QString& AChemin);

} // namespace sorv::platform

#pragma once
// Drive questions answered from the Linux file systems.

#include <QString>

namespace sorv::platform {

// Drive type codes, as callers compare them: 0 not determined, 1 no root
// folder, 2 removable, 3 fixed, 4 remote, 5 optical, 6 RAM disk.
// Read from statfs: NFS, SMB/CIFS and FUSE count as remote; overlay and
// tmpfs as fixed.
int TypeDisque(const QString& ADossier);

// Opens the folder for listing: 0 with bAEntrees set when it could be read,
// else the errno of the failure.
int ListerDossier(const QString& ADossier, bool& AEntrees);

// The system's text for an errno.
QString TexteErreur(int ACode);

} // namespace sorv::platform

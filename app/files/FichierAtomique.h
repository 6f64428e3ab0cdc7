#pragma once
// Rewrites a file whole: a temporary file beside it, written and synced with
// every step checked, renamed into place, then its folder synced, so that a
// crash or a full disk leaves the old or the new content.

#include "platform/FichiersReguliers.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace sorv {

// False when any step fails, AErreur then naming the file and the cause; the
// old file is left as it was. Only an absent target or a regular file is
// replaced (through a link too, which stays). ADroits: APermissions for
// every file, or only for a new one (a replaced file keeps its own).
bool EcrireFichierAtomique(const QString& ANomFichier, const QByteArray& AContenu,
                           QFileDevice::Permissions APermissions = QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner,
                           QString* AErreur = nullptr,
                           platform::TDroitsRemplacement ADroits = platform::TDroitsRemplacement::Imposer);

} // namespace sorv

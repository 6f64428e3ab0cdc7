#pragma once
// Rewrites a file whole: a temporary file beside it, flushed to disk, then
// renamed into place, so a crash leaves the old or the new content.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace sorv {

// False when any step fails; the old file is then left as it was.
bool EcrireFichierAtomique(const QString& ANomFichier, const QByteArray& AContenu,
                           QFileDevice::Permissions APermissions = QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner);

} // namespace sorv

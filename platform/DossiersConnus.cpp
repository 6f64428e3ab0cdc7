/*
 * Works out base folders from the environment and Qt's standard paths, and joins file names to
 * folders; only the private folder is created, the others are returned without checking that they
 * exist.
 */
#include "platform/DossiersConnus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sorv::platform {

QString DossierDonneesUtilisateur()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString DossierDonneesCommunes()
{
    // Empty parts are dropped: ":/a:/b" gives "/a".
    const QStringList dirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    return dirs.isEmpty() ? QStringLiteral("/usr/local/share") : dirs.first();
}

QString DossierPriveUtilisateur()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    const QString d = base + QStringLiteral("/Korvane");
    if (!QDir().mkpath(d))
        return {};
    // mkpath leaves an existing folder's mode alone and a new one's subject to the umask, so the
    // mode is set at each call.
    if (!QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return d;
}

QString JoindreChemin(const QString& ADossier, const QString& ANom)
{
    QString r = ADossier.isEmpty() || ADossier.endsWith(QLatin1Char('/')) ? ADossier + ANom
                                                                          : ADossier + QLatin1Char('/') + ANom;
    // An empty ADossier leaves ANom at the front, so ":/x" becomes "./:/x".
    if (r.startsWith(QLatin1Char(':')))
        r.prepend(QStringLiteral("./"));
    return r;
}

} // namespace sorv::platform

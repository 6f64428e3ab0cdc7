/*
 * Stores registry-style values in one INI file per hive by way of QSettings. A read or a write
 * first resolves the hive's folder, then checks any existing file with FichierLisible, and only
 * then lets QSettings parse it. Key paths and value names get the same escaping in both
 * directions, so a value is found again under the name it was written with. The folder overrides
 * are shared and guarded by a mutex, which is not held during file access.
 */
#include "platform/RegistreFichiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace sorv::platform {

namespace {

QMutex& Verrou()
{
    static QMutex m;
    return m;
}

// Never destroyed: the settings are still written at exit.
QString& Defini(RucheRegistre r)
{
    // The reference leads to shared state, so callers hold Verrou for as long as they use it.
    static auto* u = new QString;
    static auto* m = new QString;
    return r == RucheRegistre::Utilisateur ? *u : *m;
}

// "/" separates groups in the file and "%" escapes it.
QString NomCle(const QString& nom)
{
    // "%" must be replaced first, or the "%" of a fresh "%2F" would be escaped again. "a/b%"
    // becomes "a%2Fb%25".
    return QString(nom).replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F"));
}

QString Groupe(const QString& chemin)
{
    // Both slashes separate keys and empty parts are dropped: "\Soft\\A/B" gives "Soft/A/B".
    QStringList parties;
    for (const QString& p : QString(chemin).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts))
        parties << NomCle(p);
    return parties.join(u'/');
}

// Qt reads an "@Variant(...)" value by the length it states, however large:
// a damaged or hostile file would take all memory. The values written here
// are text, which never takes that form, so such a file is not read. Only a
// regular file of a bounded size is.
bool FichierLisible(const QString& AFichier)
{
    constexpr qint64 TailleMax = 16 * 1024 * 1024;
    const QFileInfo info(AFichier);
    // A missing file passes, because the first write has to create it.
    if (!info.exists())
        return true;
    if (!info.isFile() || info.size() > TailleMax)
        return false;
    QFile f(AFichier);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression variant(QStringLiteral("^[^=\\n]*=\\s*@Variant\\("),
                                            QRegularExpression::MultilineOption);
    return !variant.match(QString::fromUtf8(f.read(TailleMax))).hasMatch();
}

} // namespace

QString DossierRegistre(RucheRegistre ARacine)
{
    {
        QMutexLocker l(&Verrou());
        if (!Defini(ARacine).isEmpty())
            return Defini(ARacine);
    }
    if (ARacine == RucheRegistre::Utilisateur) {
        const QString env = qEnvironmentVariable("SORV_REGISTRE_UTILISATEUR");
        if (!env.isEmpty())
            return env;
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Korvane");
    }
    const QString env = qEnvironmentVariable("SORV_REGISTRE_MACHINE");
    if (!env.isEmpty())
        return env;
    // Empty entries are skipped, so ":/a:/b" yields "/a".
    const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    return (dirs.isEmpty() ? QStringLiteral("/etc/xdg") : dirs.first()) + QStringLiteral("/Korvane");
}

void DefinirDossierRegistre(RucheRegistre ARacine, const QString& ADossier)
{
    QMutexLocker l(&Verrou());
    Defini(ARacine) = ADossier;
}

QString FichierRegistre(RucheRegistre ARacine)
{
    return DossierRegistre(ARacine) +
           (ARacine == RucheRegistre::Utilisateur ? QStringLiteral("/HKEY_CURRENT_USER.ini")
                                                   : QStringLiteral("/HKEY_LOCAL_MACHINE.ini"));
}

ResultatRegistre EcrireValeurRegistre(RucheRegistre ARacine, const QString& AChemin, const QString& ANom,
                                      const QVariant& AValeur)
{
    const QString fichier = FichierRegistre(ARacine);
    if (!QDir().mkpath(QFileInfo(fichier).absolutePath()))
        return ResultatRegistre::CleNonCreee;
    // Checked before QSettings is constructed, since that is what parses the file. A refused file
    // is left untouched.
    if (!FichierLisible(fichier))
        return ResultatRegistre::EchecEcriture;
    QSettings s(fichier, QSettings::IniFormat);
    s.beginGroup(Groupe(AChemin));
    s.setValue(NomCle(ANom), AValeur);
    s.endGroup();
    // Writes now rather than in the destructor, so that the status below covers the write itself.
    s.sync();
    return s.status() == QSettings::NoError ? ResultatRegistre::Ok : ResultatRegistre::EchecEcriture;
}

ResultatRegistre LireValeurRegistre(RucheRegistre ARacine, const QString& AChemin, const QString& ANom,
                                    QVariant& AValeur)
{
    // Cleared first, so every failure leaves an invalid QVariant and not the caller's old value.
    AValeur.clear();
    const QString fichier = FichierRegistre(ARacine);
    if (!QFileInfo::exists(fichier) || !FichierLisible(fichier))
        return ResultatRegistre::CleAbsente;
    QSettings s(fichier, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return ResultatRegistre::CleAbsente;
    s.beginGroup(Groupe(AChemin));
    // A group with neither values nor subgroups cannot be told from one that was never written, so
    // it counts as an absent key.
    if (s.childKeys().isEmpty() && s.childGroups().isEmpty())
        return ResultatRegistre::CleAbsente;
    const QString nom = NomCle(ANom);
    if (!s.contains(nom))
        return ResultatRegistre::ValeurAbsente;
    AValeur = s.value(nom);
    return ResultatRegistre::Ok;
}

} // namespace sorv::platform

/*
 * Turns a title, a target program and its arguments into a desktop entry file in the folder of the
 * requested place. CreerRaccourci drives the rest: it derives the file name, resolves the folder,
 * assembles the whole text in memory and only then creates the file. The command line passes
 * through two layers, argument quoting first and string value escaping second, and that order must
 * be kept.
 */
#include "relay/settings/Raccourci.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sorv {

QString DossierRaccourcis(uint8_t APlace)
{
    switch (APlace) {
    case 0:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 3:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    default:
        return {};
    }
}

QString EchapperValeurDesktop(const QString& AValeur)
{
    QString r;
    r.reserve(AValeur.size());
    for (const QChar c : AValeur) {
        switch (c.unicode()) {
        case u'\\':
            r += QLatin1String("\\\\");
            break;
        case u'\n':
            r += QLatin1String("\\n");
            break;
        case u'\r':
            r += QLatin1String("\\r");
            break;
        case u'\t':
            r += QLatin1String("\\t");
            break;
        default:
            // Other control characters have no escape: dropped.
            if (c.unicode() >= 0x20)
                r += c;
        }
    }
    return r;
}

namespace {

// One argument in double quotes, with the characters the quoting rules
// reserve escaped; "%" doubled so that it is no field code.
QString ArgumentCite(const QString& AArgument)
{
    QString r = QStringLiteral("\"");
    for (const QChar c : AArgument) {
        // A backslash is escaped here and once more by EchapperValeurDesktop, so the single one in
        // "a\b" reaches the file as four.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            r += u'\\';
        if (c == u'%')
            r += u'%';
        r += c;
    }
    return r + u'"';
}

} // namespace

QString LigneExecDesktop(const QString& AProgramme, const QStringList& AArguments)
{
    QStringList parties{ArgumentCite(AProgramme)};
    for (const QString& a : AArguments)
        parties << ArgumentCite(a);
    // The quoted line is then a string value like any other.
    return EchapperValeurDesktop(parties.join(u' '));
}

QString NomFichierRaccourci(const QString& ATitre)
{
    // lastIndexOf gives -1 when nothing is found, so a title without separators is kept whole from
    // position 0. "Outils\Relais" gives "Relais", and a title ending in a separator leaves an
    // empty name, which is refused.
    const qsizetype dernier = std::max(ATitre.lastIndexOf(u'\\'), ATitre.lastIndexOf(u':'));
    const QString nom = ATitre.mid(dernier + 1);
    if (nom.isEmpty() || nom.startsWith(u'.') || nom.contains(u'/') || nom.contains(QChar(0)))
        return {};
    return nom + QStringLiteral(".desktop");
}

int32_t CreerRaccourci(const QString& ATitre, const QString& ACible, const QStringList& AArguments,
                       const QString& AFichierIcone, const QString& ADescription, const QString& ADossierTravail,
                       uint8_t APlace, const QString& ASousDossier)
{
    try {
        const QString nom = NomFichierRaccourci(ATitre);
        if (nom.isEmpty())
            return RaccourciEchec;
        const QString dossier = DossierRaccourcis(APlace);
        if (dossier.isEmpty())
            return RaccourciCree;
        QString chemin = dossier;
        if (!ASousDossier.isEmpty()) {
            // The sub-folder stays inside the place's folder.
            const QString sous = QDir::cleanPath(ASousDossier);
            // cleanPath has already folded the inner "..", so testing the start is enough:
            // "a/../../b" became "../b" and is refused, while "a/../b" became "b" and passes.
            if (sous.startsWith(u'/') || sous == QLatin1String("..") || sous.startsWith(QLatin1String("../")))
                return RaccourciEchec;
            chemin += u'/' + sous;
        }
        // The result is not tested: when the folder is missing, the open below fails and gives
        // RaccourciEcritureImpossible.
        QDir().mkpath(chemin);
        chemin += u'/' + nom;
        // exists() follows links and is false for a dangling one, hence the second test.
        if (QFileInfo::exists(chemin) || QFileInfo(chemin).isSymLink())
            return RaccourciExistant;

        QString texte = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
        // Takes the 8 characters of ".desktop" off again: "Relais.desktop" shows as "Relais".
        texte += QStringLiteral("Name=") + EchapperValeurDesktop(nom.chopped(8)) + u'\n';
        if (!ADescription.isEmpty())
            texte += QStringLiteral("Comment=") + EchapperValeurDesktop(ADescription) + u'\n';
        texte += QStringLiteral("Exec=") + LigneExecDesktop(ACible, AArguments) + u'\n';
        if (!AFichierIcone.isEmpty())
            texte += QStringLiteral("Icon=") + EchapperValeurDesktop(AFichierIcone) + u'\n';
        if (!ADossierTravail.isEmpty())
            texte += QStringLiteral("Path=") + EchapperValeurDesktop(ADossierTravail) + u'\n';
        texte += QStringLiteral("Terminal=false\n");

        QFile f(chemin);
        // NewOnly: never follows or replaces what appeared meanwhile.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QFileInfo::exists(chemin) ? RaccourciExistant : RaccourciEcritureImpossible;
        const QByteArray octets = texte.toUtf8();
        // The flush pushes out buffered bytes, so a full disk shows up here and not in close(),
        // which returns nothing.
        const bool ecrit = f.write(octets) == octets.size() && f.flush();
        f.close();
        if (!ecrit) {
            // A partial file left behind would make the next call answer RaccourciExistant.
            f.remove();
            return RaccourciEcritureImpossible;
        }
        return QFileInfo::exists(chemin) ? RaccourciCree : RaccourciEcritureImpossible;
    } catch (...) {
        return RaccourciEchec;
    }
}

} // namespace sorv

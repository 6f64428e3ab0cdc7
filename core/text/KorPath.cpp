/*
 * Joins, tests and compares paths, and expands environment variables in them. Both kinds of slash
 * count as separators when joining and when finding a file name. Results can depend on the
 * process: Make with AEtendre and Correspondent with two folder paths use the current directory,
 * and substitution reads the environment.
 */
#include "core/text/KorPath.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace sorv {

namespace {

bool EstSeparateur(QChar c) { return c == u'/' || c == u'\\'; }

bool EstEnracine(const QString& n)
{
    if (n.startsWith(u'/'))
        return true;
    // A drive letter and colon suffice, so "D:x" also counts as rooted.
    if (n.size() >= 2 && n[1] == u':' && n[0].isLetter())
        return true;
    // \\server\share
    if (n.startsWith(QLatin1String("\\\\"))) {
        const qsizetype finServeur = n.indexOf(u'\\', 2);
        // Needs a server name and something after it: "\\srv\x" passes, while "\\srv\" and "\\\x"
        // do not.
        return finServeur > 2 && finServeur + 1 < n.size();
    }
    return false;
}

// Folds only A to Z, so accented letters keep their case and "É" differs from "é".
QString MinusculesAZ(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

bool AUnRepertoire(const QString& p)
{
    for (QChar c : p)
        if (EstSeparateur(c))
            return true;
    return false;
}

// Without a separator the whole text is returned; after a trailing separator nothing is left and
// the result is empty.
QString NomDeFichier(const QString& p)
{
    qsizetype i = p.size();
    while (i > 0 && !EstSeparateur(p[i - 1]))
        --i;
    return p.mid(i);
}

bool CaracteresCorrespondent(QChar a, QChar b)
{
    return a == b || a == u'?' || b == u'?';
}

// True also when depuis is at the end, as there is nothing left to refuse.
bool QueDesEtoiles(const QString& s, qsizetype depuis)
{
    for (qsizetype i = depuis; i < s.size(); ++i)
        if (s[i] != u'*')
            return false;
    return true;
}

} // namespace

QString TPath::Make(const QString& ARepertoire, const QString& ANom, bool AEtendre)
{
    QString r;
    if (ARepertoire.isEmpty() || EstEnracine(ANom))
        r = ANom;
    else if (EstSeparateur(ARepertoire.back()))
        r = ARepertoire + ANom;
    else
        r = ARepertoire + QDir::separator() + ANom;
    if (AEtendre)
        r = QDir::cleanPath(QDir::current().absoluteFilePath(r));
    return r;
}

bool TPath::Exists(const QString& APath)
{
    return !APath.isEmpty() && QFileInfo::exists(APath);
}

bool TPath::Correspondent(const QString& A, const QString& B)
{
    QString a, b;
    // Folders count only when both sides have one. Otherwise just the file names are compared, so
    // "dir/a.txt" matches "A.TXT".
    if (AUnRepertoire(A) && AUnRepertoire(B)) {
        a = QDir::current().absoluteFilePath(A);
        b = QDir::current().absoluteFilePath(B);
    } else {
        a = NomDeFichier(A);
        b = NomDeFichier(B);
    }
    a = MinusculesAZ(a);
    b = MinusculesAZ(b);

    const qsizetype court = qMin(a.size(), b.size());
    qsizetype k = 0;
    for (; k < court; ++k) {
        // Must come before the character test, which would refuse a star facing an ordinary
        // letter.
        if (a[k] == u'*' || b[k] == u'*')
            break;
        if (!CaracteresCorrespondent(a[k], b[k]))
            return false;
    }
    if (k == court) {
        // No star within the common length: a longer side matches only when
        // what it has beyond is stars (abc is not abcd, abc* is abc).
        if (a.size() == b.size())
            return true;
        return a.size() > b.size() ? QueDesEtoiles(a, court) : QueDesEtoiles(b, court);
    }
    // A star at k: compare from the ends back down to it.
    qsizetype i = a.size() - 1, j = b.size() - 1;
    while (i > k && j > k) {
        if (a[i] == u'*' || b[j] == u'*')
            return true;
        if (!CaracteresCorrespondent(a[i], b[j]))
            return false;
        --i;
        --j;
    }
    return true;
}

QString TPath::SubstituerVariablesDEnvironnement(const QString& APath)
{
    // One snapshot serves the whole call.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString r;
    qsizetype i = 0;
    while (i < APath.size()) {
        const qsizetype debut = APath.indexOf(u'%', i);
        if (debut < 0) {
            r += APath.mid(i);
            break;
        }
        const qsizetype fin = APath.indexOf(u'%', debut + 1);
        // A lone sign opens no name, so the rest is copied unchanged, sign included.
        if (fin < 0) {
            r += APath.mid(i);
            break;
        }
        r += APath.mid(i, debut - i);
        const QString nom = APath.mid(debut + 1, fin - debut - 1);
        if (!nom.isEmpty() && env.contains(nom)) {
            // The value goes straight to the result and is not scanned again, so signs inside it
            // are not expanded.
            r += env.value(nom);
            i = fin + 1;
        } else {
            // Unknown: kept as written; the closing sign may open the next name.
            r += APath.mid(debut, fin - debut);
            // With A unknown and B set to x, "%A%B%" first yields "%A" and resumes at index 2,
            // where "%B%" gives x: the result is "%Ax".
            i = fin;
        }
    }
    return r;
}

QString RepertoireTemporaire()
{
    QString r = QDir::tempPath();
    // Added only if absent, so callers can append a file name directly and a root folder does not
    // get a second slash.
    if (!r.endsWith(u'/'))
        r += u'/';
    return r;
}

} // namespace sorv

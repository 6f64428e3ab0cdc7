/*
 * Tests, lists, copies, deletes and describes files, folders and drives, combining Qt's file
 * classes with direct open and unlink calls where links or exclusive creation matter. Folder
 * operations take their entries from Entrees, which applies the mask, and recursive ones leave
 * links to folders unvisited. Deletion alternates between TDirectory and TFile: a folder empties
 * itself through DeleteContent, which sends each entry back to the matching Delete. Drive queries
 * first reduce a path to its drive part, then turn the error code of a folder listing into a
 * status.
 */
#include "core/text/Fichiers.h"

#include "core/params/Domaine.h"
#include "core/text/KorPath.h"
#include "platform/Disques.h"
#include "platform/DossiersConnus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TDisqueInfos, TObject, nullptr, nullptr)

namespace {

// A TDateTime counts days, with the time of day as the fraction: 18:00 is 64800000 ms / 86400000 =
// 0.75. The value is in local time, and an invalid date gives 0.
TDateTime EnDateTime(const QDateTime& d)
{
    if (!d.isValid())
        return 0;
    const QDateTime l = d.toLocalTime();
    return TMethodesCalendrier::DepuisQDate(l.date()) + l.time().msecsSinceStartOfDay() / 86400000.0;
}

bool EstLien(const QString& p)
{
    return QFileInfo(p).isSymLink();
}

// Entries of a folder (hidden ones included, "." and ".." excluded) that match
// the mask.
QFileInfoList Entrees(const QString& ADossier, const QString& AMasque)
{
    // A missing folder gives an empty list, so callers that loop over the result treat it like an
    // empty folder.
    QFileInfoList r;
    const QDir d(ADossier);
    if (!d.exists())
        return r;
    const QFileInfoList tout =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : tout)
        if (CorrespondAuMasque(e.fileName(), AMasque))
            r << e;
    return r;
}

// A real folder: a symbolic link to one is not walked into.
bool EstDossierReel(const QFileInfo& e)
{
    // isDir follows links, hence the second test. Without it a recursive walk could leave the tree
    // or loop through a link to a parent folder.
    return e.isDir() && !e.isSymLink();
}

bool CreerFichierExclusif(const QString& ANom)
{
    // O_EXCL makes the existence test and the creation one atomic step, so two processes cannot
    // both obtain the same name. On failure errno tells the caller why; NomFichierTemporaire
    // depends on it.
    const int fd = ::open(QFile::encodeName(ANom).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

bool CorrespondAuMasque(const QString& ANom, const QString& AMasque)
{
    // "*.*" has to be caught here: as a plain wildcard it would demand a dot and miss names such
    // as "README".
    if (AMasque.isEmpty() || AMasque == QLatin1String("*") || AMasque == QLatin1String("*.*"))
        return true;
    // The generated expression is anchored, so the mask must cover the whole name: "*.txt" matches
    // "A.TXT" but not "a.txt.bak".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(AMasque),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(ANom).hasMatch();
}

// --------------------------------------------------------------------- TFile

bool TFile::Exists(const QString& APath)
{
    const QFileInfo i(APath);
    // Links are followed: a link to a file counts as existing, a dangling link or a link to a
    // folder does not.
    return i.exists() && !i.isDir();
}

bool TFile::Delete(const QString& APath)
{
    if (APath.isEmpty())
        return false;
    // Must come before the folder test, which follows links and would refuse a link to a folder.
    // unlink also removes a dangling link.
    if (EstLien(APath))
        return ::unlink(QFile::encodeName(APath).constData()) == 0;
    if (QFileInfo(APath).isDir())
        return false;
    return QFile::remove(APath);
}

bool TFile::SameFile(const QString& APath1, const QString& APath2)
{
    QFile a(APath1), b(APath2);
    if (!a.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(APath1));
    if (!b.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(APath2));
    // Different sizes settle the answer without reading. Otherwise both files are loaded whole
    // into memory, which counts for large ones.
    if (a.size() != b.size())
        return false;
    return a.readAll() == b.readAll();
}

TDateTime TFile::CreationTime(const QString& APath)
{
    const QFileInfo i(APath);
    if (!i.exists())
        return 0;
    // Some file systems record no birth time; the last metadata change then stands in for it, and
    // that moves when permissions or the name change.
    const QDateTime naissance = i.birthTime();
    return EnDateTime(naissance.isValid() ? naissance : i.metadataChangeTime());
}

TDateTime TFile::LastWriteTime(const QString& APath)
{
    const QFileInfo i(APath);
    return i.exists() ? EnDateTime(i.lastModified()) : 0;
}

int64_t TFile::GetSize(const QString& APath)
{
    const QFileInfo i(APath);
    // 0 means either a missing or an empty file; use Exists to tell them apart.
    return i.exists() ? i.size() : 0;
}

QString TFile::ReplaceIllegalChars(const QString& APath, QChar AReplaceTo, const QString& AExtraIllegal)
{
    // Both path separators are in the set, so pass a bare name, not a path: "a/b:c" with '_'
    // becomes "a_b_c". Replacement is one for one and the length is kept.
    const QString interdits = QStringLiteral("\\/:*?\"<>|") + AExtraIllegal;
    QString r = APath;
    for (QChar& c : r)
        if (interdits.contains(c))
            c = AReplaceTo;
    return r;
}

// Finds the name as stored on disk by listing the parent folder and comparing without case. Only
// the last component is corrected; the folder part stays as given. If several names differ only by
// case, the first one listed wins, and no match gives an empty text.
QString TFile::ExactFileCase(const QString& APath)
{
    const QFileInfo i(ExpandName(APath));
    const QString nom = i.fileName();
    if (nom.isEmpty())
        return {};
    const QString dossier = i.absolutePath();
    const QStringList noms = QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot);
    for (const QString& n : noms)
        if (QString::compare(n, nom, Qt::CaseInsensitive) == 0)
            return TPath::Make(dossier, n);
    return {};
}

QString TFile::ExpandName(const QString& APath)
{
    // Only a bare name is completed with the current folder. Anything with a separator or a drive
    // prefix comes back unchanged, so "sub/a.txt" stays relative.
    if (APath.contains(u'/') || APath.contains(u'\\') || (APath.size() >= 2 && APath[1] == u':'))
        return APath;
    return QDir::current().absoluteFilePath(APath);
}

void TFile::ModifierDateDeCreationDuFichier(const QString& ANomFichier, TDateTime aDateCreation)
{
    Q_UNUSED(aDateCreation);
    QFile f(ANomFichier);
    // Existence is tested first because opening a missing file read-write would create it.
    if (!f.exists() || !f.open(QIODevice::ReadWrite))
        return;
    // Linux file systems expose no settable creation time.
}

bool TFile::DroitReelDEcrireDansRepertoire(const QString& APathRep)
{
    // Permission bits alone do not prove that writing works, for instance on a read-only mount, so
    // a file is really created under a fresh GUID name and removed. A failed removal also gives
    // False.
    const QString nom = TPath::Make(APathRep, TGUID::Create().ToString(), true);
    if (!CreerFichierExclusif(nom))
        return false;
    return QFile::remove(nom);
}

bool TFile::EstCheminUNC(const QString& APathRep)
{
    return APathRep.startsWith(QLatin1String("\\\\"));
}

// The file is created, not just named, so the name is already reserved on return and the caller
// has to delete it. An empty result means that no file was created.
QString TFile::NomFichierTemporaire(const QString& APathRep, const QString& APrefixe, const QString& AExtension)
{
    QString dossier = APathRep.isEmpty() ? RepertoireTemporaire() : APathRep;
    if (!dossier.endsWith(u'/'))
        dossier += u'/';
    const QString prefixe = APrefixe.left(3);
    const QString extension = AExtension.isEmpty() ? QStringLiteral(".tmp") : AExtension;
    // The name takes four upper-case hexadecimal digits from the first two bytes of a new GUID:
    // prefix "sortie" and n = 0x1AF give "sor01AF.tmp". Numbers are drawn at random and may
    // repeat, so the loop bound limits the attempts without guaranteeing that each name is tried.
    for (int essai = 0; essai < 65536; ++essai) {
        uint16_t n = 0;
        const TGUID g = TGUID::Create();
        std::memcpy(&n, &g, sizeof n);
        const QString nom =
            platform::JoindreChemin(QDir(dossier).absolutePath(),
                                    prefixe + QStringLiteral("%1").arg(n, 4, 16, QLatin1Char('0')).toUpper() + extension);
        if (CreerFichierExclusif(nom))
            return nom;
        // Only a name collision is worth another draw; a missing folder or a refused access would
        // fail every time.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// ---------------------------------------------------------------- TDirectory

bool TDirectory::CreateDirectory(const QString& APath)
{
    if (APath.isEmpty())
        return false;
    // mkpath also creates missing parents. Its result is ignored because the test that follows
    // decides, which makes an already existing folder a success.
    QDir().mkpath(APath);
    return Exists(APath);
}

bool TDirectory::Exists(const QString& APath)
{
    return !APath.isEmpty() && QFileInfo(APath).isDir();
}

bool TDirectory::Delete(const QString& APath, bool ARecursive)
{
    if (APath.isEmpty())
        return false;
    // A link to a folder goes as a link: its target is never emptied.
    if (EstLien(APath))
        return ::unlink(QFile::encodeName(APath).constData()) == 0;
    // rmdir only removes an empty folder, so the content must go first. Without ARecursive, a
    // folder that still holds entries is left alone and the result is False.
    if (ARecursive && !DeleteContent(APath, QStringLiteral("*.*")))
        return false;
    return QDir().rmdir(APath);
}

// The filter applies to this level only: with "*.log", a real subfolder named "old.log" is deleted
// with everything inside it. Links to folders take the TFile::Delete branch and are unlinked. The
// first failure stops the loop, and entries already deleted stay deleted.
bool TDirectory::DeleteContent(const QString& APath, const QString& AFiltre)
{
    for (const QFileInfo& e : Entrees(APath, AFiltre)) {
        const QString chemin = TPath::Make(APath, e.fileName());
        const bool ok = EstDossierReel(e) ? Delete(chemin, true) : TFile::Delete(chemin);
        if (!ok)
            return false;
    }
    return true;
}

// Copies the files of this level, then recurses into its subfolders. A failed file copy is
// remembered in ok and the work goes on, whereas a destination folder that cannot be created ends
// this level at once.
bool TDirectory::CopyDirectory(const QString& APath, const QString& APathDest, bool AAvecRecopieDesRepertoireVide,
                               IProgression* AProgression)
{
    if (!Exists(APath))
        return false;
    bool ok = true;
    for (const QFileInfo& e : Entrees(APath, QStringLiteral("*.*"))) {
        if (e.isDir())
            continue;
        // The destination is created only when there is a file to put in it. This is how folders
        // without files stay out of the copy when AAvecRecopieDesRepertoireVide is False; missing
        // parents are made by CreateDirectory.
        if (!CreateDirectory(APathDest))
            return false;
        const QString cible = TPath::Make(APathDest, e.fileName());
        if (!QFileInfo::exists(cible) && !QFile::copy(e.absoluteFilePath(), cible))
            ok = false;
        // Progress moves by one for each file met, including those already present or not copied,
        // so the total matches a count of the source files.
        if (AProgression)
            AProgression->Avancer(1);
    }
    for (const QFileInfo& e : Entrees(APath, QStringLiteral("*.*"))) {
        if (!EstDossierReel(e) || e.fileName().startsWith(u'.'))
            continue;
        if (AAvecRecopieDesRepertoireVide && !CreateDirectory(APathDest))
            return false;
        const QString sous = TPath::Make(APathDest, e.fileName());
        if (AAvecRecopieDesRepertoireVide && !CreateDirectory(sous))
            ok = false;
        if (!CopyDirectory(e.absoluteFilePath(), sous, AAvecRecopieDesRepertoireVide, AProgression))
            ok = false;
    }
    return ok;
}

QStringList TDirectory::GetDirectories(const QString& APath)
{
    QStringList r;
    // Returns bare names, not paths. Links to folders are included, while names starting with a
    // dot are left out.
    for (const QFileInfo& e : Entrees(APath, QStringLiteral("*.*")))
        if (e.isDir() && !e.fileName().startsWith(u'.'))
            r << e.fileName();
    return r;
}

QStringList TDirectory::GetFiles(const QString& APath, const QString& AMasque, bool UniquementLesFichiers)
{
    QStringList r;
    for (const QFileInfo& e : Entrees(APath, AMasque)) {
        // The mask filters folder names as well as file names. Hidden files are listed, but hidden
        // folders are not.
        if (!e.isDir())
            r << e.fileName();
        else if (!UniquementLesFichiers && !e.fileName().startsWith(u'.'))
            r << e.fileName();
    }
    return r;
}

int32_t TDirectory::FilesCount(const QString& APath)
{
    int32_t n = 0;
    for (const QFileInfo& e : Entrees(APath, QStringLiteral("*.*")))
        if (!e.isDir())
            ++n;
    return n;
}

int32_t TDirectory::AllFilesCount(const QString& APath, const QString& AFiltre, bool AvecSousRepertoire)
{
    int32_t n = 0;
    for (const QFileInfo& e : Entrees(APath, AFiltre)) {
        // Links to files count as files. Links to folders add nothing, which also keeps the
        // recursion finite.
        if (!e.isDir())
            ++n;
        else if (AvecSousRepertoire && EstDossierReel(e) && !e.fileName().startsWith(u'.'))
            n += AllFilesCount(e.absoluteFilePath(), AFiltre, true);
    }
    return n;
}

QString TDirectory::SpecialFolder(int32_t ACSIDL_Folder, quintptr)
{
    QStandardPaths::StandardLocation l;
    switch (ACSIDL_Folder) {
    case 0x0000: l = QStandardPaths::DesktopLocation; break;          // desktop
    case 0x0005: l = QStandardPaths::DocumentsLocation; break;        // personal
    case 0x0010: l = QStandardPaths::DesktopLocation; break;          // desktop folder
    case 0x001A: l = QStandardPaths::GenericConfigLocation; break;    // roaming data
    case 0x001C: l = QStandardPaths::GenericDataLocation; break;      // local data
    case 0x0023: return QStringLiteral("/var/lib");                   // all users' data
    default: return {};
    }
    // This is the location the platform assigns; the folder itself may not exist yet.
    return QStandardPaths::writableLocation(l);
}

QString TDirectory::DeleteDirectoryUnauthorizedChar(const QString& ADirectoryName)
{
    return TFile::ReplaceIllegalChars(ADirectoryName, u'_', QString());
}

// Changes files only: folders are walked but keep their own permissions. AFiltre selects entries
// at the first level, and everything below a selected folder is treated. The first failure stops
// the walk without restoring files already changed.
bool TDirectory::SetReadOnly(const QString& APath, bool AReadOnly, const QString& AFiltre)
{
    for (const QFileInfo& e : Entrees(APath, AFiltre)) {
        // Changing permissions through a link would alter its target, which may lie outside this
        // tree.
        if (e.isSymLink())
            continue;
        if (e.isDir()) {
            if (!SetReadOnly(e.absoluteFilePath(), AReadOnly, QStringLiteral("*.*")))
                return false;
            continue;
        }
        QFile::Permissions p = QFile::permissions(e.absoluteFilePath());
        const QFile::Permissions ecriture = QFile::WriteOwner | QFile::WriteUser;
        // Setting read-only clears every write bit; undoing it gives write access back to the
        // owner alone. Mode 0664 thus becomes 0444, then 0644.
        p = AReadOnly ? (p & ~(ecriture | QFile::WriteGroup | QFile::WriteOther)) : (p | ecriture);
        if (!QFile::setPermissions(e.absoluteFilePath(), p))
            return false;
    }
    return true;
}

// -------------------------------------------------------------- TDisqueInfos

TDisqueInfos::TDisqueInfos(const QString& AStrLecteurOrPath) : FStrLecteur(PartieLecteur(AStrLecteurOrPath))
{
    // Paths of this system have no drive part: the path itself stands for it.
    if (FStrLecteur.isEmpty())
        FStrLecteur = AStrLecteurOrPath;
}

// "C:\data" gives "C:". For "\\srv\share\dir" the search finds the backslash after the server at 5
// and the one after the share at 11, so the first 11 characters are kept. A network path without a
// third part is returned whole.
QString TDisqueInfos::PartieLecteur(const QString& APath)
{
    if (APath.size() >= 2 && APath[1] == u':' && APath[0].isLetter())
        return APath.left(2);
    if (APath.startsWith(QLatin1String("\\\\"))) {
        const qsizetype serveur = APath.indexOf(u'\\', 2);
        if (serveur < 0)
            return APath;
        const qsizetype partage = APath.indexOf(u'\\', serveur + 1);
        return partage < 0 ? APath : APath.left(partage);
    }
    return {};
}

QString TDisqueInfos::MessageStatut(EDiskStatus AStatut)
{
    // An empty text tells GetStatutDisque to use the system's wording instead.
    return AStatut == EDiskStatus::DS_UnKnown ? QStringLiteral("Le disque est inaccessible.") : QString();
}

// Probes the drive by listing it and maps the error code to a status. APtrMessage may be null, and
// it is left untouched when the disk has files, so the caller should not expect it to be cleared.
EDiskStatus TDisqueInfos::GetStatutDisque(const QString& AStrLecteur, QString* APtrMessage, bool AEstUnLecteur)
{
    QString lecteur = AEstUnLecteur ? AStrLecteur : PartieLecteur(AStrLecteur);
    if (lecteur.isEmpty())
        lecteur = AStrLecteur;
    bool entrees = false;
    const int code = platform::ListerDossier(lecteur, entrees);
    EDiskStatus s;
    QString texteSysteme;
    if (code == 0 && entrees)
        return EDiskStatus::DS_DiskHasFiles;
    switch (code) {
    case 0:
        s = EDiskStatus::DS_DiskIsEmpty;
        texteSysteme = QStringLiteral("Il n'y a plus de fichier.");
        break;
    case ENOENT:
    case ENOTDIR: s = EDiskStatus::DS_PathNotFound; break;
    case EACCES:
    case EPERM: s = EDiskStatus::DS_DiskIsUnAccessible; break;
    case ENOMEDIUM: s = EDiskStatus::DS_NoDiskInDrive; break;
    case ESTALE:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENOTCONN: s = EDiskStatus::DS_NetworkUnReachable; break;
    default: s = EDiskStatus::DS_UnKnown; break;
    }
    if (APtrMessage) {
        QString texte = MessageStatut(s);
        if (texte.isEmpty())
            texte = texteSysteme.isEmpty() ? platform::TexteErreur(code) : texteSysteme;
        // The message ends with the probed location, closed by a separator: "/mnt/x" appears as
        // "(/mnt/x/)".
        const QString avecSeparateur = lecteur.endsWith(u'/') || lecteur.endsWith(u'\\') ? lecteur : lecteur + u'/';
        *APtrMessage = texte + QStringLiteral(" (%1)").arg(avecSeparateur);
    }
    return s;
}

int32_t TDisqueInfos::GetTypeDisque(const QString& AStrLecteur, bool AEstUnLecteur)
{
    QString lecteur = AEstUnLecteur ? AStrLecteur : PartieLecteur(AStrLecteur);
    if (lecteur.isEmpty())
        lecteur = AStrLecteur;
    return platform::TypeDisque(lecteur);
}

bool TDisqueInfos::LeDisqueEstPret(const QString& AStrLecteur, QString* APtrMessage, bool AEstUnLecteur)
{
    // An empty disk counts as ready although GetStatutDisque fills the message for it, so judge by
    // the result and not by whether there is a message.
    switch (GetStatutDisque(AStrLecteur, APtrMessage, AEstUnLecteur)) {
    case EDiskStatus::DS_Success:
    case EDiskStatus::DS_FileNotFound:
    case EDiskStatus::DS_DiskHasFiles:
    case EDiskStatus::DS_DiskIsEmpty:
    case EDiskStatus::DS_DiskIsFull: return true;
    default: return false;
    }
}

EDiskStatus TDisqueInfos::GetStatutDisque(QString* APtrMessage) const
{
    // True because the constructor has already reduced the path to its drive part, or kept it
    // whole when it has none.
    return GetStatutDisque(FStrLecteur, APtrMessage, true);
}

int32_t TDisqueInfos::GetTypeDisque() const
{
    return GetTypeDisque(FStrLecteur, true);
}

bool TDisqueInfos::LeDisqueEstPret(QString* APtrMessage) const
{
    return LeDisqueEstPret(FStrLecteur, APtrMessage, true);
}

} // namespace sorv

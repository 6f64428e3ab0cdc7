#include "platform/FichiersReguliers.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv::platform {

namespace {

// Far more links than a sane path holds: a loop ends here.
constexpr int LiensMax = 40;

QString Raison(int AErrno)
{
    return QString::fromLocal8Bit(std::strerror(AErrno));
}

bool Dire(QString* AErreur, const QString& ATexte)
{
    if (AErreur)
        *AErreur = ATexte;
    return false;
}

bool EchecEcriture(QString* AErreur, const QByteArray& AChemin, int AErrno)
{
    return Dire(AErreur,
                QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(QFile::decodeName(AChemin), Raison(AErrno)));
}

QString NonRegulier(const QByteArray& AChemin)
{
    return QStringLiteral("%1 n'est pas un fichier ordinaire").arg(QFile::decodeName(AChemin));
}

mode_t Mode(QFileDevice::Permissions APermissions)
{
    const struct {
        QFileDevice::Permission Qt;
        mode_t Posix;
    } table[] = {{QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
                 {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
                 {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    mode_t m = 0;
    for (const auto& p : table)
        if (APermissions.testFlag(p.Qt))
            m |= p.Posix;
    return m;
}

QByteArray Dossier(const QByteArray& AChemin)
{
    const qsizetype barre = AChemin.lastIndexOf('/');
    return barre < 0 ? QByteArray(".") : barre == 0 ? QByteArray("/") : AChemin.left(barre);
}

// Where a write to AChemin lands: AChemin, or the end of its chain of links.
// Refused unless that is absent or a regular file.
bool Cible(const QByteArray& AChemin, QByteArray& ACible, bool& AExiste, QString* AErreur)
{
    QByteArray c = AChemin;
    for (int liens = 0; liens <= LiensMax; ++liens) {
        struct stat s {};
        if (::lstat(c.constData(), &s) != 0) {
            if (errno != ENOENT)
                return EchecEcriture(AErreur, c, errno);
            ACible = c;
            AExiste = false;
            return true;
        }
        if (S_ISREG(s.st_mode)) {
            ACible = c;
            AExiste = true;
            return true;
        }
        if (!S_ISLNK(s.st_mode))
            return Dire(AErreur, NonRegulier(c) + QStringLiteral(", il n'est pas remplacé"));
        char lien[PATH_MAX];
        const ssize_t n = ::readlink(c.constData(), lien, sizeof(lien));
        if (n < 0 || size_t(n) >= sizeof(lien))
            return EchecEcriture(AErreur, c, n < 0 ? errno : ENAMETOOLONG);
        const QByteArray suite(lien, n);
        c = suite.startsWith('/') ? suite : Dossier(c) + '/' + suite;
    }
    return EchecEcriture(AErreur, AChemin, ELOOP);
}

bool EcrireTout(int AFd, const char* ADonnees, size_t ATaille)
{
    while (ATaille > 0) {
        const ssize_t n = ::write(AFd, ADonnees, ATaille);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        ADonnees += n;
        ATaille -= size_t(n);
    }
    return true;
}

// The mode and owner the new file takes.
bool Droits(int AFd, const QByteArray& ACible, bool AExiste, QFileDevice::Permissions APermissions,
            TDroitsRemplacement ADroits)
{
    struct stat s {};
    if (!AExiste || ADroits == TDroitsRemplacement::Imposer || ::stat(ACible.constData(), &s) != 0)
        return ::fchmod(AFd, Mode(APermissions)) == 0;
    // Another owner is kept where we may give the file to it (root); else
    // its group at least, where we belong to it.
    if ((s.st_uid != ::geteuid() || s.st_gid != ::getegid()) && ::fchown(AFd, s.st_uid, s.st_gid) != 0)
        [[maybe_unused]] const int r = ::fchown(AFd, uid_t(-1), s.st_gid);
    return ::fchmod(AFd, s.st_mode & 07777) == 0;
}

// Test hooks: a pause or an intruder between the sync and the placing, and
// the file system that refuses O_TMPFILE.
std::mutex gVerrouCrochet;
std::function<void(const QString&)> gAvantMiseEnPlace;
std::atomic<bool> gSansFichierAnonyme{false};

void AvantMiseEnPlace(const QByteArray& ACible)
{
    std::function<void(const QString&)> crochet;
    {
        std::lock_guard verrou(gVerrouCrochet);
        crochet = gAvantMiseEnPlace;
    }
    if (crochet)
        crochet(QFile::decodeName(ACible));
}

// Six ASCII letters or digits, as mkstemp draws them.
QByteArray SixCaracteres()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char aleas[6];
    if (::getrandom(aleas, sizeof aleas, GRND_NONBLOCK) != ssize_t(sizeof aleas)) {
        // Never short for 6 bytes once the pool is ready; a clock before.
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        uint64_t v = uint64_t(t.tv_nsec) * 0x9E3779B97F4A7C15u ^ uint64_t(::getpid());
        for (unsigned char& a : aleas) {
            a = static_cast<unsigned char>(v);
            v = (v >> 8) | (v << 56);
        }
    }
    QByteArray r(6, Qt::Uninitialized);
    for (int i = 0; i < 6; ++i)
        r[i] = alphabet[aleas[i] % (sizeof alphabet - 1)];
    return r;
}

// Renames ASource to ACible unless an entry of that name exists (EEXIST
// then): renameat2, or a link then an unlink where the file system cannot
// refuse to replace.
bool RenommerSansRemplacer(const QByteArray& ASource, const QByteArray& ACible)
{
    if (::renameat2(AT_FDCWD, ASource.constData(), AT_FDCWD, ACible.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(ASource.constData(), ACible.constData()) != 0)
        return false;
    ::unlink(ASource.constData());
    return true;
}

// A rewrite's file before it is placed. It is locked from the start to the
// end, through its rename: a clean-up of what killed rewrites left (in this
// process or another) never takes it, named or not.
class TFichierNeuf {
public:
    ~TFichierNeuf()
    {
        if (FFd < 0)
            return;
        if (!FNom.isEmpty())
            ::unlink(FNom.constData());
        ::close(FFd);
    }
    int Fd() const { return FFd; }

    // Unnamed in ACible's folder (O_TMPFILE), so that it has no name before
    // it is locked; where the file system refuses that, under a name the
    // clean-up never takes, renamed to a temporary file's name once locked.
    bool Ouvrir(const QByteArray& ACible)
    {
        FCible = ACible;
        // Named later through /proc: without it, the fallback.
        if (!gSansFichierAnonyme && ::access("/proc/self/fd", X_OK) == 0) {
            FFd = ::open(Dossier(ACible).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (FFd >= 0) {
                ::flock(FFd, LOCK_EX | LOCK_NB);
                return true;
            }
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return false;
        }
        // "cible.XXXXXX~": CibleTemporaire takes no such name.
        QByteArray cache = ACible + ".XXXXXX~";
        FFd = ::mkostemps(cache.data(), 1, O_CLOEXEC);
        if (FFd < 0)
            return false;
        FNom = cache;
        ::flock(FFd, LOCK_EX | LOCK_NB);
        // Under a name that the clean-up knows, where the file system lets
        // it be renamed without replacing; a rewrite killed from now on
        // leaves a file that the next start removes.
        const QByteArray nom = cache.chopped(1);
        if (RenommerSansRemplacer(cache, nom))
            FNom = nom;
        return true;
    }

    // Renames it over ACible, still locked.
    bool Remplacer()
    {
        if (FNom.isEmpty() && !Nommer())
            return false;
        if (::rename(FNom.constData(), FCible.constData()) != 0)
            return false;
        FNom.clear();
        return true;
    }

    // Puts it in place only where no entry is named ACible (EEXIST).
    bool Placer()
    {
        if (FNom.isEmpty()) {
            if (!Lier(FCible))
                return false;
        } else {
            if (!RenommerSansRemplacer(FNom, FCible))
                return false;
            FNom.clear();
        }
        return true;
    }

    // Closes it, once placed; the lock ends here.
    int Fermer()
    {
        const int r = ::close(FFd);
        FFd = -1;
        return r;
    }

private:
    bool Lier(const QByteArray& ANom)
    {
        const QByteArray fd = "/proc/self/fd/" + QByteArray::number(FFd);
        return ::linkat(AT_FDCWD, fd.constData(), AT_FDCWD, ANom.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    // A name of a rewrite's temporary file, as the clean-up knows them.
    bool Nommer()
    {
        for (int essai = 0; essai < 100; ++essai) {
            const QByteArray nom = FCible + '.' + SixCaracteres();
            if (Lier(nom)) {
                FNom = nom;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int FFd = -1;
    QByteArray FCible;
    QByteArray FNom; // empty while unnamed, and once placed
};

// Syncs ACible's folder, after a rename into it. Some file systems cannot
// sync a folder (EINVAL): theirs is as durable as it gets.
bool SyncDossier(const QByteArray& ACible, QString* AErreur)
{
    const int dossier = ::open(Dossier(ACible).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier < 0 || (::fsync(dossier) != 0 && errno != EINVAL)) {
        const int erreur = errno;
        if (dossier >= 0)
            ::close(dossier);
        return Dire(AErreur, QStringLiteral("Le fichier %1 est écrit mais son dossier n'a pu être synchronisé : %2")
                                 .arg(QFile::decodeName(ACible), Raison(erreur)));
    }
    ::close(dossier);
    return true;
}

// AEcrire fills the temporary file (false with errno set on failure).
template <class F>
bool Remplacer(const QString& AChemin, QFileDevice::Permissions APermissions, F AEcrire, QString* AErreur,
               TDroitsRemplacement ADroits = TDroitsRemplacement::Imposer)
{
    QByteArray cible;
    bool existe = false;
    if (!Cible(QFile::encodeName(AChemin), cible, existe, AErreur))
        return false;
    // As a rewrite in place would: a file made read-only stays as it is.
    if (existe && ::access(cible.constData(), W_OK) != 0)
        return EchecEcriture(AErreur, cible, errno);
    TFichierNeuf neuf;
    if (!neuf.Ouvrir(cible))
        return EchecEcriture(AErreur, cible, errno);
    if (!Droits(neuf.Fd(), cible, existe, APermissions, ADroits) || !AEcrire(neuf.Fd()) ||
        ::fdatasync(neuf.Fd()) != 0)
        return EchecEcriture(AErreur, cible, errno);
    AvantMiseEnPlace(cible);
    if (!neuf.Remplacer())
        return EchecEcriture(AErreur, cible, errno);
    // The rename reaches the disk with its folder; the lock is held until
    // then.
    const bool synchronise = SyncDossier(cible, AErreur);
    neuf.Fermer();
    return synchronise;
}
// Opens AChemin for reading when it is a regular file; -1 otherwise, errno
// ENOENT when absent, ENODEV for anything but a regular file.
int OuvrirRegulier(const QByteArray& AChemin)
{
    // Looked at before the open: opening a device may act on it, a FIFO
    // would wait for a writer.
    struct stat s {};
    if (::stat(AChemin.constData(), &s) != 0)
        return -1;
    if (!S_ISREG(s.st_mode)) {
        errno = ENODEV;
        return -1;
    }
    const int fd = ::open(AChemin.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Replaced between the two looks.
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd;
}

ssize_t Lire(int AFd, char* ADonnees, size_t ATaille)
{
    ssize_t n;
    do
        n = ::read(AFd, ADonnees, ATaille);
    while (n < 0 && errno == EINTR);
    return n;
}

// True when AChemin already holds AContenu with these permissions: a save
// that changes nothing (the settings at each stop) costs no write and no
// sync. It is marked as written now, as a rewrite would be.
bool DejaEcrit(const QString& AChemin, const QByteArray& AContenu, QFileDevice::Permissions APermissions,
               TDroitsRemplacement ADroits)
{
    const QByteArray chemin = QFile::encodeName(AChemin);
    const int fd = OuvrirRegulier(chemin);
    if (fd < 0)
        return false;
    struct stat s {};
    bool egal = ::fstat(fd, &s) == 0 && s.st_size == AContenu.size() &&
                (ADroits == TDroitsRemplacement::GarderExistants || (s.st_mode & 07777) == Mode(APermissions)) &&
                ::access(chemin.constData(), W_OK) == 0;
    if (egal) {
        QByteArray lu(AContenu.size() + 1, Qt::Uninitialized);
        qint64 total = 0;
        ssize_t n;
        while (total < lu.size() && (n = Lire(fd, lu.data() + total, size_t(lu.size() - total))) > 0)
            total += n;
        egal = total == AContenu.size() && std::memcmp(lu.constData(), AContenu.constData(), size_t(total)) == 0;
    }
    egal = egal && ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return egal;
}

} // namespace

bool RemplacerFichier(const QString& AChemin, const QByteArray& AContenu, QFileDevice::Permissions APermissions,
                      QString* AErreur, TDroitsRemplacement ADroits)
{
    if (DejaEcrit(AChemin, AContenu, APermissions, ADroits))
        return true;
    return Remplacer(
        AChemin, APermissions, [&](int AFd) { return EcrireTout(AFd, AContenu.constData(), size_t(AContenu.size())); },
        AErreur, ADroits);
}

bool CreerFichier(const QString& AChemin, const QByteArray& AContenu, QFileDevice::Permissions APermissions,
                  QString* AErreur)
{
    const QByteArray cible = QFile::encodeName(AChemin);
    TFichierNeuf neuf;
    if (!neuf.Ouvrir(cible))
        return EchecEcriture(AErreur, cible, errno);
    if (::fchmod(neuf.Fd(), Mode(APermissions)) != 0 ||
        !EcrireTout(neuf.Fd(), AContenu.constData(), size_t(AContenu.size())) || ::fdatasync(neuf.Fd()) != 0)
        return EchecEcriture(AErreur, cible, errno);
    AvantMiseEnPlace(cible);
    if (!neuf.Placer()) {
        if (errno == EEXIST)
            return Dire(AErreur, QStringLiteral("%1 existe déjà").arg(QFile::decodeName(cible)));
        return EchecEcriture(AErreur, cible, errno);
    }
    if (SyncDossier(cible, AErreur)) {
        neuf.Fermer();
        return true;
    }
    // A creation that fails leaves nothing: the file it placed goes, and
    // only that one.
    struct stat place {}, nom {};
    if (::fstat(neuf.Fd(), &place) == 0 && ::lstat(cible.constData(), &nom) == 0 && nom.st_ino == place.st_ino &&
        nom.st_dev == place.st_dev)
        ::unlink(cible.constData());
    neuf.Fermer();
    return false;
}

bool RenommerSansRemplacer(const QString& ASource, const QString& ACible)
{
    return RenommerSansRemplacer(QFile::encodeName(ASource), QFile::encodeName(ACible));
}

void DefinirCrochetAvantMiseEnPlace(std::function<void(const QString& ACible)> AFaire)
{
    std::lock_guard verrou(gVerrouCrochet);
    gAvantMiseEnPlace = std::move(AFaire);
}

void SimulerSansFichierAnonyme(bool ASans)
{
    gSansFichierAnonyme = ASans;
}

QString CibleTemporaire(const QString& ANom)
{
    // mkstemp's six characters: ASCII letters and digits.
    constexpr qsizetype Suffixe = 7;
    if (ANom.size() <= Suffixe || ANom[ANom.size() - Suffixe] != u'.')
        return {};
    for (qsizetype i = ANom.size() - Suffixe + 1; i < ANom.size(); ++i) {
        const char16_t c = ANom[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return {};
    }
    return ANom.left(ANom.size() - Suffixe);
}

int SupprimerTemporaires(const QString& ADossier, const std::function<bool(const QString& ACible)>& AEstCible)
{
    const int dossier = ::open(QFile::encodeName(ADossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier < 0)
        return 0;
    DIR* d = ::fdopendir(dossier);
    if (!d) {
        ::close(dossier);
        return 0;
    }
    int supprimes = 0;
    while (const dirent* e = ::readdir(d)) {
        const QString nom = QFile::decodeName(e->d_name);
        const QString cible = CibleTemporaire(nom);
        if (cible.isEmpty() || !AEstCible(cible))
            continue;
        // Looked at before the open, the entry itself: no link followed,
        // no device opened.
        struct stat avant {}, ouvert {};
        if (::fstatat(dossier, e->d_name, &avant, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(avant.st_mode))
            continue;
        const int fd = ::openat(dossier, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A rewrite under way holds its lock; the name still the file
        // opened.
        if (::fstat(fd, &ouvert) == 0 && ouvert.st_ino == avant.st_ino && ouvert.st_dev == avant.st_dev &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dossier, e->d_name, &avant, AT_SYMLINK_NOFOLLOW) == 0 &&
            avant.st_ino == ouvert.st_ino && avant.st_dev == ouvert.st_dev && ::unlinkat(dossier, e->d_name, 0) == 0)
            ++supprimes;
        ::close(fd);
    }
    ::closedir(d);
    return supprimes;
}

bool CopierFichier(const QString& ASource, const QString& ACible, QFileDevice::Permissions APermissions,
                   QString* AErreur)
{
    const QByteArray source = QFile::encodeName(ASource);
    const int fd = OuvrirRegulier(source);
    if (fd < 0)
        return Dire(AErreur, errno == ENODEV ? NonRegulier(source)
                                             : QStringLiteral("Impossible de lire le fichier %1 : %2")
                                                   .arg(ASource, Raison(errno)));
    const bool ok = Remplacer(
        ACible, APermissions,
        [fd](int ACopie) {
            char bloc[64 * 1024];
            for (;;) {
                const ssize_t n = Lire(fd, bloc, sizeof(bloc));
                if (n <= 0)
                    return n == 0;
                if (!EcrireTout(ACopie, bloc, size_t(n)))
                    return false;
            }
        },
        AErreur);
    ::close(fd);
    return ok;
}

bool AjouterAuFichier(const QString& AChemin, const std::function<QByteArray(qint64 ATaille)>& AContenu,
                      QFileDevice::Permissions APermissions, QString* AErreur)
{
    const QByteArray chemin = QFile::encodeName(AChemin);
    // Looked at before the open, as for a read; non-blocking all the same.
    struct stat s {};
    if (::stat(chemin.constData(), &s) == 0 && !S_ISREG(s.st_mode))
        return Dire(AErreur, NonRegulier(chemin));
    const int options = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(chemin.constData(), options | O_CREAT | O_EXCL, Mode(APermissions));
    const bool cree = fd >= 0;
    if (!cree && errno == EEXIST)
        fd = ::open(chemin.constData(), options);
    if (fd < 0)
        return EchecEcriture(AErreur, chemin, errno);
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        ::close(fd);
        return Dire(AErreur, NonRegulier(chemin));
    }
    QByteArray contenu;
    try {
        contenu = AContenu(qint64(s.st_size));
    } catch (...) {
        ::close(fd);
        throw;
    }
    int erreur = 0;
    if (::lseek(fd, s.st_size, SEEK_SET) < 0 ||
        !EcrireTout(fd, contenu.constData(), size_t(contenu.size())) || ::fdatasync(fd) != 0) {
        erreur = errno;
        // Never half an addition: what was there before stays as it was,
        // and a file made for it goes.
        if (cree)
            ::unlink(chemin.constData());
        else
            [[maybe_unused]] const int r = ::ftruncate(fd, s.st_size);
    }
    ::close(fd);
    return erreur == 0 || EchecEcriture(AErreur, chemin, erreur);
}

TLectureFichier LireFichierRegulier(const QString& AChemin, qint64 AMax, QByteArray& AContenu, QString* AErreur)
{
    AContenu.clear();
    const QByteArray chemin = QFile::encodeName(AChemin);
    const int fd = OuvrirRegulier(chemin);
    if (fd < 0) {
        if (errno == ENOENT)
            return TLectureFichier::Absent;
        if (errno == ENODEV) {
            Dire(AErreur, NonRegulier(chemin));
            return TLectureFichier::NonRegulier;
        }
        Dire(AErreur, QStringLiteral("Impossible de lire le fichier %1 : %2").arg(AChemin, Raison(errno)));
        return TLectureFichier::Echec;
    }
    // One byte past the bound tells a file that is too large.
    const qint64 borne = AMax + 1;
    qint64 lu = 0;
    ssize_t n = 0;
    do {
        if (lu == AContenu.size())
            AContenu.resize(std::min<qint64>(borne, std::max<qint64>(2 * lu, 64 * 1024)));
        n = Lire(fd, AContenu.data() + lu, size_t(AContenu.size() - lu));
        if (n > 0)
            lu += n;
    } while (n > 0 && lu < borne);
    const int erreur = errno;
    ::close(fd);
    AContenu.resize(lu);
    if (n < 0) {
        AContenu.clear();
        Dire(AErreur, QStringLiteral("Impossible de lire le fichier %1 : %2").arg(AChemin, Raison(erreur)));
        return TLectureFichier::Echec;
    }
    if (lu > AMax) {
        AContenu.clear();
        Dire(AErreur, QStringLiteral("Le fichier %1 dépasse %2 octets").arg(AChemin).arg(AMax));
        return TLectureFichier::TropGrand;
    }
    return TLectureFichier::Lu;
}

QString MettreDeCote(const QString& AChemin, const QString& ACible)
{
    const QByteArray source = QFile::encodeName(AChemin);
    // A bound, so that a folder full of set-aside files ends the search.
    for (int i = 1; i <= 1000; ++i) {
        const QString nom = i == 1 ? ACible : ACible + u'.' + QString::number(i);
        const QByteArray cible = QFile::encodeName(nom);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, cible.constData(), RENAME_NOREPLACE) == 0)
            return nom;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system that cannot refuse to replace: looked at first.
        struct stat s {};
        if (::lstat(cible.constData(), &s) == 0)
            continue;
        return errno == ENOENT && ::rename(source.constData(), cible.constData()) == 0 ? nom : QString();
    }
    return {};
}

} // namespace sorv::platform

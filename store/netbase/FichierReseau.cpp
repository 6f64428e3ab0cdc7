/*
 * Opens base files on system descriptors and replaces them without leaving a half-written file
 * under the final name. AccesDuMode turns a mode into access and sharing flags, and the stream's
 * constructor turns those flags into one-byte locks that other opens test. TFichierReseau hands a
 * stream it opened to a binary formatter, and freeing that formatter closes the file and drops its
 * locks. Replacement writes a temporary file in the same folder, flushes it, then renames it, in
 * that order. The descriptor follows the file through the rename, so the stream stays usable under
 * the final name.
 */
#include "store/netbase/FichierReseau.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(EFCreateError, EStreamError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EFichierVerrouille, EFOpenError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EFichierAccesRefuse, EFOpenError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFichierReseau, TObjetInterfacable, nullptr, nullptr)

SORV_DEFINIR_CLASSE(TFluxFichier, TStream, nullptr, nullptr)

TypeAccesFichier AccesDuMode(TypeModeOuvertureFichier AMode)
{
    // The values are in the order of the struct: write, others may read, others may write.
    switch (AMode) {
    case TypeModeOuvertureFichier::GOF_LectureSeule: return {false, true, true};
    // Refuses other writers but admits readers, so a second GOF_LectureEcriture open conflicts
    // with the first while a GOF_LectureSeule open passes.
    case TypeModeOuvertureFichier::GOF_LectureEcriture: return {true, true, false};
    case TypeModeOuvertureFichier::GOF_LectureEcritureExclusive: return {true, false, false};
    // GOF_Aucun and GOF_LectureSeuleExclusive both end here: read only, other readers admitted,
    // writers refused.
    default: return {false, true, false};
    }
}

namespace {
// One byte far beyond any content stands for each access and each refusal;
// an open holds read locks on its own and tests the others' for conflicts.
constexpr off_t BaseVerrous = off_t(0x7FFFFFFFFFFFFF00LL);
// The value is the offset from BaseVerrous, so AccesEcriture locks the single byte BaseVerrous +
// 1.
enum OctetVerrou { AccesLecture = 0, AccesEcriture = 1, RefusLecture = 2, RefusEcriture = 3 };

// Takes a shared lock, so several opens can hold the same byte at once; a conflict is found by
// Tenu, not here. A read lock needs a descriptor open for reading, which both O_RDONLY and O_RDWR
// give.
bool Verrouiller(int fd, OctetVerrou AOctet)
{
    // The braces also zero l_pid, which the F_OFD commands require.
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = BaseVerrous + AOctet;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another open holds the byte.
bool Tenu(int fd, OctetVerrou AOctet)
{
    struct flock fl {};
    // Asks about a write lock because it clashes with a read lock of any other open. Locks held
    // through this same open do not count as a clash.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = BaseVerrous + AOctet;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    // The query overwrites l_type: F_UNLCK when nothing stands in the way, otherwise the type of
    // the lock found.
    return fl.l_type != F_UNLCK;
}

QString TexteErreur(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}
} // namespace

// Sets its own locks before testing those of others. If two conflicting opens race, whichever
// tests last sees the other's bytes, so both may be refused but both cannot succeed.
TFluxFichier::TFluxFichier(const QString& ANom, TypeModeOuvertureFichier AMode, bool ACreer) : FNom(ANom)
{
    const TypeAccesFichier acces = AccesDuMode(AMode);
    // Without O_TRUNC or O_EXCL, ACreer keeps the content of a file already there. O_CLOEXEC keeps
    // the descriptor, and the locks tied to it, out of programs started by this process.
    int drapeaux = (acces.Ecriture ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (ACreer)
        drapeaux |= O_CREAT;
    const QByteArray chemin = QFile::encodeName(ANom);
    // Base files may hold stored credentials: only their owner reads them.
    FFd = ::open(chemin.constData(), drapeaux, 0600);
    if (FFd < 0) {
        // Saved at once, since building the message may change errno.
        const int e = errno;
        const QString m = Format(QStringLiteral("Impossible d'ouvrir le fichier %s : %s"), {ANom, TexteErreur(e)});
        if (e == EACCES || e == EPERM || e == EROFS)
            throw EFichierAccesRefuse(m);
        throw EFOpenError(m);
    }
    struct stat st {};
    // A folder can be opened read-only without error, so it has to be refused here. The destructor
    // does not run when a constructor throws, hence the explicit close on each failing path.
    if (fstat(FFd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(std::exchange(FFd, -1));
        throw EFOpenError(Format(QStringLiteral("Impossible d'ouvrir le fichier %s : c'est un dossier"), {ANom}));
    }
    // Read access is locked in every mode; the other three bytes depend on the flags.
    // GOF_LectureEcriture takes bytes 0, 1 and 3.
    bool ok = Verrouiller(FFd, AccesLecture) && (!acces.Ecriture || Verrouiller(FFd, AccesEcriture)) &&
              (acces.PartageLecture || Verrouiller(FFd, RefusLecture)) &&
              (acces.PartageEcriture || Verrouiller(FFd, RefusEcriture));
    // Each access is set against the matching refusal, in both directions. With a
    // GOF_LectureEcriture open in place, a second one finds RefusEcriture held and fails, while
    // GOF_LectureSeule tests only RefusLecture and passes. GOF_LectureEcritureExclusive also tests
    // AccesLecture, which every open holds, so it tolerates no other.
    const bool conflit = Tenu(FFd, RefusLecture) || (acces.Ecriture && Tenu(FFd, RefusEcriture)) ||
                         (!acces.PartageLecture && Tenu(FFd, AccesLecture)) ||
                         (!acces.PartageEcriture && Tenu(FFd, AccesEcriture));
    // A lock that could not be set is reported the same way as a conflict.
    if (!ok || conflit) {
        ::close(std::exchange(FFd, -1));
        throw EFichierVerrouille(
            Format(QStringLiteral("Le fichier %s est utilisé par un autre processus"), {ANom}));
    }
}

TFluxFichier::~TFluxFichier()
{
    if (FFd >= 0)
        ::close(FFd);
}

// Repeats short reads until count is reached, the file ends or an error occurs. With 6 bytes left
// and 10 asked, it answers 6; an error likewise shows only as a smaller total.
int64_t TFluxFichier::Read(void* buffer, int64_t count)
{
    int64_t total = 0;
    auto* p = static_cast<char*>(buffer);
    while (total < count) {
        const ssize_t n = ::read(FFd, p + total, size_t(count - total));
        // A signal interrupted the call before any byte was moved, so the same request is made
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

// Continues after partial writes; a total below count tells the caller that the rest was not
// written.
int64_t TFluxFichier::Write(const void* buffer, int64_t count)
{
    int64_t total = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (total < count) {
        const ssize_t n = ::write(FFd, p + total, size_t(count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t TFluxFichier::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t r = ::lseek(FFd, off_t(offset), whence);
    // A refused move leaves the position alone, and the answer is then that unchanged position
    // rather than a negative number.
    return r < 0 ? ::lseek(FFd, 0, SEEK_CUR) : int64_t(r);
}

int64_t TFluxFichier::GetSize() const
{
    struct stat st {};
    return fstat(FFd, &st) == 0 ? int64_t(st.st_size) : 0;
}

void TFluxFichier::SetSize(int64_t size)
{
    if (::ftruncate(FFd, off_t(size)) != 0)
        throw EWriteError(Format(QStringLiteral("%s : %s"), {FNom, TexteErreur(errno)}));
    // Truncating does not move the position. Cut to 40 bytes while at 100, the stream goes back to
    // 40; otherwise the next write would leave a gap of zeros.
    if (GetPosition() > size)
        Seek(size, TSeekOrigin::soBeginning);
}

bool TFluxFichier::Vider()
{
    return ::fsync(FFd) == 0;
}

bool TFluxFichier::Accessible() const
{
    struct stat st {};
    return FFd >= 0 && fstat(FFd, &st) == 0;
}

TBinaryFormatter* FormatterBinaireStandard(TStream* AFlux, const TEncodage* AEncodage)
{
    return New<TBinaryFormatter>(AFlux, true, uint8_t(1), AEncodage ? AEncodage : TEncodage::UTF8());
}

// ------------------------------------------------------------- the file

TFichierReseau::TFichierReseau(TStream* AFlux, bool APossedeFlux, TClasseFormatterBinaire AClasse)
    : TObjetInterfacable(false), FClasse(AClasse ? AClasse : &FormatterBinaireStandard)
{
    // The class function has no parameter for ownership and its formatter owns the stream. A
    // borrowed stream therefore gets a plain TBinaryFormatter with ownership off, and FClasse is
    // merely remembered for ClasseFormatter.
    if (APossedeFlux) {
        FFormatter = FClasse(AFlux, TEncodage::UTF8());
    } else {
        FFormatter = New<TBinaryFormatter>(AFlux, false, uint8_t(1), TEncodage::UTF8());
    }
}

TFichierReseau::TFichierReseau(const QString& ANom, TypeModeOuvertureFichier AMode, TClasseFormatterBinaire AClasse,
                               bool ACreerSiAbsent, bool ASauvegarde, bool AReessayer)
    : TObjetInterfacable(false), FClasse(AClasse ? AClasse : &FormatterBinaireStandard)
{
    Ouvrir(ANom, AMode, ACreerSiAbsent, ASauvegarde, AReessayer, nullptr);
}

TFichierReseau::TFichierReseau(TFichierReseau* ASource, const QString& ANom, TypeModeOuvertureFichier AMode,
                               bool ACreerSiAbsent, bool ASauvegarde, bool AReessayer, TClasseFormatterBinaire AClasse)
    : TObjetInterfacable(false),
      FClasse(AClasse ? AClasse : (ASource ? ASource->ClasseFormatter() : &FormatterBinaireStandard))
{
    TStream* source = ASource ? ASource->Flux() : nullptr;
    // A missing or empty source is passed as null, and Ouvrir then skips the copy along with the
    // truncation that goes with it.
    Ouvrir(ANom, AMode, ACreerSiAbsent, ASauvegarde, AReessayer, source && source->GetSize() > 0 ? source : nullptr);
}

TFichierReseau::~TFichierReseau()
{
    // The field is cleared before the free, so Flux and Formatter answer null from then on.
    if (FFormatter)
        std::exchange(FFormatter, nullptr)->Free();
}

namespace {
// Copies from the start whatever the source's position, which is put back after a full or a short
// copy. The target is emptied first and left at 0, ready to be read.
void CopierSource(TStream* ASource, TStream& ACible)
{
    const int64_t position = ASource->GetPosition();
    ASource->SetPosition(0);
    ACible.SetSize(0);
    ACible.SetPosition(0);
    const int64_t taille = ASource->GetSize();
    if (ACible.CopyFrom(*ASource, taille) != taille) {
        ASource->SetPosition(position);
        throw EWriteError(SWriteError);
    }
    ASource->SetPosition(position);
    ACible.SetPosition(0);
}
} // namespace

void TFichierReseau::Ouvrir(const QString& ANom, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent,
                            bool ASauvegarde, bool AReessayer, TStream* ASource)
{
    const QFileInfo info(ANom);
    const QString complet = info.absoluteFilePath();
    const auto erreurCreation = [&] {
        return EFCreateError(Format(QStringLiteral("Impossible de créer le fichier %s"), {complet}));
    };
    // Looked up once, before the attempts, so each of them follows the same branch.
    const bool existe = info.exists();
    if (!existe && !ACreerSiAbsent)
        throw erreurCreation();

    // Attempts follow one another without a pause, and any exception raised inside the loop counts
    // as a failed one. A missing file that may not be created is refused above, without retry.
    const int essais = AReessayer ? NombreEssais : 1;
    for (int essai = 1;; ++essai) {
        try {
            std::unique_ptr<TFluxFichier> flux;
            if (existe && ASauvegarde) {
                // The old file must not be held by an open that refuses this one.
                { TFluxFichier controle(complet, AMode); }
                // The temporary file sits beside the target because a rename replaces a file in
                // one step only within a single file system. It keeps the extension, and a fresh
                // GUID serves as its name.
                const QString suffixe = info.suffix();
                const QString temporaire = info.absolutePath() + QLatin1Char('/') +
                                           TGUID::Create().ToString() +
                                           (suffixe.isEmpty() ? QString() : QStringLiteral(".") + suffixe);
                try {
                    flux = std::make_unique<TFluxFichier>(temporaire, AMode, true);
                    if (ASource)
                        CopierSource(ASource, *flux);
                    if (FAvantRenommage)
                        FAvantRenommage(temporaire);
                    // The flush comes before the rename so that the final name does not point to
                    // content still waiting to be written.
                    if (!flux->Vider() ||
                        ::rename(QFile::encodeName(temporaire).constData(), QFile::encodeName(complet).constData()) != 0)
                        throw erreurCreation();
                } catch (...) {
                    // The stream is closed first, then the temporary file is removed; the
                    // exception goes on to the retry test below.
                    flux.reset();
                    QFile::remove(temporaire);
                    throw;
                }
            } else {
                flux = std::make_unique<TFluxFichier>(complet, AMode, !existe);
                if (ASource)
                    CopierSource(ASource, *flux);
            }
            // The unique_ptr lets go only after the formatter exists, so a failure while building
            // it still closes the file.
            FFormatter = FClasse(flux.get(), TEncodage::UTF8());
            flux.release();
            return;
        } catch (...) {
            if (essai >= essais)
                throw;
        }
    }
}

void (*TFichierReseau::FAvantRenommage)(const QString&) = nullptr;

TFichierReseau* TFichierReseau::RemplacerAtomiquement(const QString& ANom, TypeModeOuvertureFichier AMode,
                                                      TStream& AContenu, TClasseFormatterBinaire AClasse)
{
    const QFileInfo info(ANom);
    const QString complet = info.absoluteFilePath();
    const QString suffixe = info.suffix();
    const QString temporaire = info.absolutePath() + QLatin1Char('/') + TGUID::Create().ToString() +
                               (suffixe.isEmpty() ? QString() : QStringLiteral(".") + suffixe);
    std::unique_ptr<TFluxFichier> flux;
    try {
        // The new stream keeps this descriptor and its locks after the rename, so the answer needs
        // no second open.
        flux = std::make_unique<TFluxFichier>(temporaire, AMode, true);
        CopierSource(&AContenu, *flux);
        if (FAvantRenommage)
            FAvantRenommage(temporaire);
        if (!flux->Vider())
            throw EWriteError(SWriteError);
        if (::rename(QFile::encodeName(temporaire).constData(), QFile::encodeName(complet).constData()) != 0)
            throw EWriteError(Format(QStringLiteral("%s : %s"), {complet, TexteErreur(errno)}));
    } catch (const std::exception& e) {
        flux.reset();
        QFile::remove(temporaire);
        // Exception carries its own text; for other standard exceptions what() is used, read as
        // UTF-8.
        const auto* x = dynamic_cast<const Exception*>(&e);
        throw EExceptionEcritureFichierPhysique(
            NouvelleErreur(Format(QStringLiteral("Ecriture du fichier %s impossible : %s"),
                                  {complet, x ? x->Message() : QString::fromUtf8(e.what())}))
                .get());
    }
    auto* f = new TFichierReseau(flux.get(), true, AClasse ? AClasse : &FormatterBinaireStandard);
    flux.release();
    return f;
}

bool TFichierReseau::FichierAccessible() const
{
    try {
        // A stream of another kind, or no formatter at all, gives a null pointer here and the
        // answer false.
        auto* f = dynamic_cast<TFluxFichier*>(Flux());
        return f && f->Accessible();
    } catch (...) {
        return false;
    }
}

} // namespace sorv

/*
 * Implements the stream interface over a QFile, which holds the handle, the position and the size.
 * The constructor opens the file or raises, so a built stream is usable at once. Read and Write
 * answer the bytes moved.
 */
#include "app/files/FluxFichier.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TFluxFichierSimple, TStream, nullptr, nullptr)

TFluxFichierSimple::TFluxFichierSimple(const QString& ANomFichier, TModeFichier AMode, bool ASansTampon)
    : FFichier(ANomFichier)
{
    QIODevice::OpenMode m = QIODevice::ReadOnly;
    if (AMode == TModeFichier::Creation)
        m = QIODevice::ReadWrite | QIODevice::Truncate;
    else if (AMode == TModeFichier::LectureEcriture)
        m = QIODevice::ReadWrite;
    if (ASansTampon)
        m |= QIODevice::Unbuffered;
    if (!FFichier.open(m))
        throw EFOpenError(Format(QStringLiteral("Impossible d'ouvrir le fichier \"%s\". %s"),
                                 {ANomFichier, FFichier.errorString()}));
}

int64_t TFluxFichierSimple::Read(void* buffer, int64_t count)
{
    const qint64 n = FFichier.read(static_cast<char*>(buffer), count);
    // QFile's -1 becomes 0, so a caller cannot tell a read error from the end of the file here.
    return n < 0 ? 0 : n;
}

int64_t TFluxFichierSimple::Write(const void* buffer, int64_t count)
{
    const qint64 n = FFichier.write(static_cast<const char*>(buffer), count);
    return n < 0 ? 0 : n;
}

int64_t TFluxFichierSimple::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t p = offset;
    if (origin == TSeekOrigin::soCurrent)
        p += FFichier.pos();
    else if (origin == TSeekOrigin::soEnd)
        p += FFichier.size();
    // A target before the start is brought to 0; the answer is the position really reached.
    if (p < 0)
        p = 0;
    FFichier.seek(p);
    return FFichier.pos();
}

void TFluxFichierSimple::SetSize(int64_t size)
{
    if (!FFichier.resize(size))
        throw EWriteError(Format(QStringLiteral("Impossible de changer la taille du fichier \"%s\""),
                                 {FFichier.fileName()}));
    // After shrinking, a position past the end moves back to it: at 100 with a new size of 40, it
    // becomes 40.
    if (FFichier.pos() > size)
        FFichier.seek(size);
}

} // namespace sorv

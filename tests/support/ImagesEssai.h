#pragma once
// Pictures the tests take, kept for a look only where SORV_DOSSIER_IMAGES
// names a folder: a run leaves the temporary folder as it found it.

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

namespace sorv {

// Whether pictures are kept: a test may skip a scene it builds only to be
// looked at.
inline bool ImagesGardees()
{
    return !qgetenv("SORV_DOSSIER_IMAGES").isEmpty();
}

// The folder is made when it is not there; a picture that cannot be
// saved is said on the error output, never lost without a word.
inline void GarderImage(const QImage& AImage, const QString& ANom)
{
    const QString dossier = QString::fromLocal8Bit(qgetenv("SORV_DOSSIER_IMAGES"));
    if (dossier.isEmpty())
        return;
    const QString chemin = QDir(dossier).filePath(ANom);
    if (!QDir().mkpath(dossier) || !AImage.save(chemin))
        std::fprintf(stderr, "picture not saved: %s\n", qPrintable(QDir::toNativeSeparators(chemin)));
}

} // namespace sorv

#pragma once
// Pictures the tests take, kept for a look only where SORV_DOSSIER_IMAGES
// names a folder: a run leaves the temporary folder as it found it.

#include <QDir>
#include <QImage>
#include <QString>

namespace sorv {

// Whether pictures are kept: a test may skip a scene it builds only to be
// looked at.
inline bool ImagesGardees()
{
    return !qgetenv("SORV_DOSSIER_IMAGES").isEmpty();
}

inline void GarderImage(const QImage& AImage, const QString& ANom)
{
    const QString dossier = QString::fromLocal8Bit(qgetenv("SORV_DOSSIER_IMAGES"));
    if (!dossier.isEmpty())
        AImage.save(QDir(dossier).filePath(ANom));
}

} // namespace sorv

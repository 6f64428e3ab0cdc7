/*
 * Holds the pixel side of skin pictures: it brings them to one 32-bit format, cuts out the key
 * colour through a mask or alpha, and finds named pictures by a linear search.
 */
#include "ui/skin/Bitmap.h"

#include <QBitmap>

namespace sorv {

void TBitmap::Normaliser()
{
    if (!Image.isNull() && Image.format() != QImage::Format_RGB32)
        Image = Image.convertToFormat(QImage::Format_RGB32);
}

QPixmap TBitmap::VersPixmap() const
{
    // An empty picture skips the mask, as there is nothing to cut out.
    QPixmap p = QPixmap::fromImage(Image);
    if (Transparent && !Vide())
        p.setMask(QBitmap::fromImage(Image.createMaskFromColor(VersPixel(TransparentColor), Qt::MaskInColor)));
    return p;
}

QImage AvecCleTransparente(const QImage& AImage, TColor ACle)
{
    // Work goes on a converted copy; matching ignores alpha, and a hit becomes 0, fully
    // transparent.
    QImage i = AImage.convertToFormat(QImage::Format_ARGB32);
    const QRgb cle = VersPixel(ACle) & 0xFFFFFF;
    for (int y = 0; y < i.height(); ++y)
        for (int x = 0; x < i.width(); ++x)
            if ((i.pixel(x, y) & 0xFFFFFF) == cle)
                i.setPixel(x, y, 0);
    return i;
}

int TListeImagesNommees::Indice(const QString& ANom) const
{
    for (size_t i = 0; i < FListe.size(); ++i)
        if (FListe[i].first.compare(ANom, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TBitmap* TListeImagesNommees::Chercher(const QString& ANom) const
{
    const int i = Indice(ANom);
    return i < 0 ? nullptr : Image(i);
}

// Duplicates are accepted, but Chercher returns the first.
void TListeImagesNommees::Ajouter(const QString& ANom, std::unique_ptr<TBitmap> ABitmap)
{
    FListe.emplace_back(ANom, std::move(ABitmap));
}

} // namespace sorv

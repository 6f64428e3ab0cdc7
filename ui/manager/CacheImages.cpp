/*
 * Fetches a named picture from the registered image cache, raising when there is none.
 */
#include "ui/manager/CacheImages.h"

namespace sorv {

SORV_DEFINIR_CLASSE(ECacheImagesAbsent, Exception, nullptr, nullptr)

QImage ChargerImageCache(const QString& ANom, std::optional<TClasseGraphique> AClasse, bool ACopie)
{
    IPtr<IGestionCacheImages> cache = GestionCacheImages();
    if (!cache)
        throw ECacheImagesAbsent(QStringLiteral("Le cache d'images n'est pas disponible"));
    QImage img = cache->ChargerImage(AClasse.value_or(TClasseGraphique::Png), ANom, ACopie);
    // QImage shares pixels implicitly; detaching gives this one its own.
    if (ACopie)
        img.detach();
    return img;
}

} // namespace sorv

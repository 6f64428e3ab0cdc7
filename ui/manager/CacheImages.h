#pragma once
// Access to the relay's image cache, a service of the relay application.

#include "core/services/DictionnaireExtensions.h"
#include "ui/skin/KorbsSkinData.h"

#include <optional>

namespace sorv {

struct IGestionCacheImages : virtual IInterface {
    SORV_IID(IInterface, "{61D38BE1-8361-4210-A72C-F5B20F6DD396}")
    // The cached picture of that name and class, loaded from the resources
    // on first use. Pictures are shared values: ACopie asks for one the
    // caller may change without touching the cache.
    virtual QImage ChargerImage(TClasseGraphique AClasse, const QString& ANom, bool ACopie) = 0;
};

SORV_DECLARER_EXCEPTION_SIMPLE(ECacheImagesAbsent, Exception)

// The image cache, none when not registered.
inline IPtr<IGestionCacheImages> GestionCacheImages()
{
    IPtr<IGestionCacheImages> g;
    TryGetExtensionTypee(g);
    return g;
}

// A PNG when no class is given. Without a registered cache raises
// ECacheImagesAbsent.
QImage ChargerImageCache(const QString& ANom, std::optional<TClasseGraphique> AClasse = std::nullopt,
                         bool ACopie = false);

} // namespace sorv

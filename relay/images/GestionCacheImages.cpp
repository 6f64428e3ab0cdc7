/*
 * Serves pictures by class and name, building each on first request and keeping it until the cache
 * is emptied. A key made of both parts links the pictures, their producers and their replacement
 * texts, while a second index leads from a cached picture back to its key. A listener registered
 * for language changes empties pictures and index together, so the next request builds them again.
 */
#include "relay/images/GestionCacheImages.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionCacheImages, TObjetInterfacable, nullptr, nullptr)

namespace {

// Empties the cache around a change of language: pictures may carry text.
class TNotifiableGestionCacheImages : public TObjetInterfacable, public virtual INotifiableChangementDeLangue {
    SORV_CLASSE(TNotifiableGestionCacheImages, TObjetInterfacable)
    SORV_INTERFACES(INotifiableChangementDeLangue)

public:
    explicit TNotifiableGestionCacheImages(TGestionCacheImages* ACache) : TObjetInterfacable(true), FCache(ACache) {}
    // Cuts the link to a cache being destroyed; both notifications then do nothing.
    void Detacher() { FCache = nullptr; }
    bool PeutChanger(const HModuleLangue&) override
    {
        // Emptied at the question as well as at the change, since pictures requested between the
        // two would still be in the old language.
        if (FCache)
            FCache->Vider();
        return true;
    }
    void Changer(const HModuleLangue&) override
    {
        if (FCache)
            FCache->Vider();
    }

private:
    TGestionCacheImages* FCache;
};

QString NomClasse(TClasseGraphique AClasse)
{
    switch (AClasse) {
    case TClasseGraphique::Bitmap:
        return QStringLiteral("TBitmap");
    case TClasseGraphique::Icone:
        return QStringLiteral("TIcon");
    case TClasseGraphique::Jpeg:
        return QStringLiteral("TJPEGImage");
    // A value outside the list shares the PNG name, and therefore the PNG keys.
    case TClasseGraphique::Png:
    default:
        return QStringLiteral("TKorPngImage");
    }
}

} // namespace

SORV_DEFINIR_CLASSE(TNotifiableGestionCacheImages, TObjetInterfacable, nullptr, nullptr)

TGestionCacheImages::TGestionCacheImages() : TObjetInterfacable(true)
{
    // Recorded before any picture is loaded, because ChargerImage indexes only pictures whose key
    // already has a text.
    DefinirTexteRemplacement(QStringLiteral("X"), QStringLiteral("CocheVerte"), TClasseGraphique::Png);
    DefinirTexteRemplacement(QStringLiteral("(X)"), QStringLiteral("CocheGrise"), TClasseGraphique::Png);
    DefinirTexteRemplacement(QStringLiteral("X"), QStringLiteral("CocheCroixRouge"), TClasseGraphique::Png);
    DefinirTexteRemplacement(QStringLiteral("(X)"), QStringLiteral("CocheCroixGrise"), TClasseGraphique::Png);
    auto* n = New<TNotifiableGestionCacheImages>(this);
    NotificationLangue = IPtr<INotifiableChangementDeLangue>(n);
    AjouterNotifiableChangementDeLangue(NotificationLangue.get());
}

TGestionCacheImages::~TGestionCacheImages()
{
    // Detached before the removal, which may throw: the exception is swallowed because it must not
    // leave a destructor.
    if (auto* n = dynamic_cast<TNotifiableGestionCacheImages*>(NotificationLangue.get()))
        n->Detacher();
    try {
        SupprimerNotifiableChangementDeLangue(NotificationLangue.get());
    } catch (const std::exception&) {
    }
}

QString TGestionCacheImages::CleImage(const QString& ANom, TClasseGraphique AClasse)
{
    // A bitmap named Logo gives "TBitmap-#Logo", so the same name in two classes makes two
    // entries.
    return Format(QStringLiteral("%s-#%s"), {NomClasse(AClasse), ANom});
}

void TGestionCacheImages::AjouterTraitement(const QString& ACle, std::unique_ptr<TTraitementImage> ATraitement)
{
    // Replaces and destroys an earlier producer of the same key; a picture already cached stays
    // until Vider.
    Traitements[ACle] = std::move(ATraitement);
}

void TGestionCacheImages::Vider()
{
    ClesParImage.clear();
    Images.clear();
}

QImage TGestionCacheImages::ChargerImage(TClasseGraphique AClasse, const QString& ANom, bool ACopie)
{
    const QString cle = CleImage(ANom, AClasse);
    auto it = Images.find(cle);
    if (it == Images.end()) {
        const auto t = Traitements.find(cle);
        // A registered producer takes precedence over the resource. Its result is stored even if
        // null, so it is not asked again before the cache is emptied.
        QImage image = t != Traitements.end() ? t->second->Traitement() : ChargerGraphiqueRessource(AClasse, ANom);
        it = Images.insert(cle, image);
        if (TextesRemplacement.contains(cle))
            ClesParImage.insert(it->cacheKey(), cle);
    }
    if (!ACopie)
        return *it;
    QImage copie = *it;
    // Detaching gives the copy its own pixels and a new cache key, so GetTexteRemplacement no
    // longer recognises it.
    copie.detach();
    return copie;
}

QString TGestionCacheImages::GetTexteRemplacement(const QImage& AImage)
{
    const auto cle = ClesParImage.constFind(AImage.cacheKey());
    return cle == ClesParImage.constEnd() ? QString() : TextesRemplacement.value(*cle);
}

void TGestionCacheImages::DefinirTexteRemplacement(const QString& ATexte, const QString& ANom,
                                                   TClasseGraphique AClasse)
{
    TextesRemplacement.insert(CleImage(ANom, AClasse), ATexte);
}

} // namespace sorv

#pragma once
// Named pictures loaded once and shared. Pictures are implicitly shared
// values: a picture returned without copy is the cached one (same cache
// key), a copy is detached and the caller's own.

#include "app/language/ChangementDeLangue.h"
#include "core/object/ObjetInterfacable.h"
#include "ui/manager/CacheImages.h"

#include <QHash>

#include <map>
#include <memory>

namespace sorv {

struct IFournisseurTexteRemplacementImage : virtual IInterface {
    SORV_IID(IInterface, "{3F5A7C21-9D4B-4E6A-B8C2-1E0D7F9A6B34}")
    // The text recorded for the key of that cached picture; empty otherwise.
    virtual QString GetTexteRemplacement(const QImage& AImage) = 0;
    virtual void DefinirTexteRemplacement(const QString& ATexte, const QString& ANom, TClasseGraphique AClasse) = 0;
};

class TGestionCacheImages : public TObjetInterfacable,
                            public virtual IGestionCacheImages,
                            public virtual IFournisseurTexteRemplacementImage {
    SORV_CLASSE(TGestionCacheImages, TObjetInterfacable)
    SORV_INTERFACES(IGestionCacheImages, IFournisseurTexteRemplacementImage)

public:
    TGestionCacheImages();
    ~TGestionCacheImages() override;

    // The cache owns the producer; it builds the picture of that key.
    void AjouterTraitement(const QString& ACle, std::unique_ptr<TTraitementImage> ATraitement);
    // "<class name>-#<name>".
    static QString CleImage(const QString& ANom, TClasseGraphique AClasse = TClasseGraphique::Png);
    // No picture here has a colour-blind variant: nothing to purge.
    void PurgerVariantesDaltonien() {}
    // Drops every picture; producers and replacement texts stay.
    void Vider();
    int32_t NombreImages() const { return int32_t(Images.size()); }

    // IGestionCacheImages
    QImage ChargerImage(TClasseGraphique AClasse, const QString& ANom, bool ACopie) override;

    // IFournisseurTexteRemplacementImage
    QString GetTexteRemplacement(const QImage& AImage) override;
    void DefinirTexteRemplacement(const QString& ATexte, const QString& ANom, TClasseGraphique AClasse) override;

private:
    QHash<QString, QImage> Images;
    std::map<QString, std::unique_ptr<TTraitementImage>> Traitements;
    QHash<QString, QString> TextesRemplacement;
    // By the picture's cache key.
    QHash<qint64, QString> ClesParImage;
    IPtr<INotifiableChangementDeLangue> NotificationLangue;
};

} // namespace sorv

#pragma once
// A picture as the skin handles it: 32-bit pixels without alpha (a pixel
// with alpha 0 would be transparent in Qt, so recoloured pictures stay
// opaque) and a key colour that painting leaves out.

#include "ui/colour/UtilitairesCouleur.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace sorv {

struct TBitmap {
    QImage Image; // Format_RGB32
    bool Transparent = false;
    TColor TransparentColor = clFuchsia;

    TBitmap() = default;
    explicit TBitmap(QImage AImage) : Image(std::move(AImage)) { Normaliser(); }

    int Width() const { return Image.width(); }
    int Height() const { return Image.height(); }
    bool Vide() const { return Image.isNull() || Image.width() == 0 || Image.height() == 0; }
    // Brings the pixels to Format_RGB32.
    void Normaliser();
    // With the key colour cut out when transparent, for painting.
    QPixmap VersPixmap() const;
};

// The picture with alpha, its key colour (magenta) made transparent: for
// painting where a mask would not do (icons, layered drawing).
QImage AvecCleTransparente(const QImage& AImage, TColor ACle = clFuchsia);

// The skin pack's pictures, in order.
using TListeBitmaps = std::vector<TBitmap>;

// Pictures under a name, owned, in order; names match without regard to case.
class TListeImagesNommees {
public:
    int Nombre() const { return int(FListe.size()); }
    const QString& Nom(int i) const { return FListe[size_t(i)].first; }
    void SetNom(int i, const QString& ANom) { FListe[size_t(i)].first = ANom; }
    TBitmap* Image(int i) const { return FListe[size_t(i)].second.get(); }
    int Indice(const QString& ANom) const;
    TBitmap* Chercher(const QString& ANom) const;
    void Ajouter(const QString& ANom, std::unique_ptr<TBitmap> ABitmap);
    void Vider() { FListe.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TBitmap>>> FListe;
};

} // namespace sorv

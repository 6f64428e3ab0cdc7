#pragma once
// The skin every skinned window draws with: the skin pack's data (entries
// and sheets), a colour set, seven fonts and named pictures. The pictures
// are drawn in "Olive"; assigning another set recolours them from saved
// copies, so rounding never accumulates.

#include "ui/colour/Geometrie2D.h"
#include "ui/skin/JeuxCouleurs.h"
#include "ui/skin/SkinPack.h"

#include <QFont>

#include <map>
#include <optional>

namespace sorv {

// The family that stands for Arial: same metrics, on every machine.
inline const QString NomPoliceArial = QStringLiteral("Liberation Sans");

SORV_DECLARER_EXCEPTION_SIMPLE(EResNotFound, Exception)

struct TPolice {
    QFont Font;
    TColor Color = clBlack;
};

// A piecewise-linear function through points sorted by X.
class TDroitesParMorceaux {
public:
    // A point whose X is already there is ignored.
    void AjoutePoint(double AX, double AY);
    // Beyond the first or last point the nearest line is extended; False
    // with fewer than two points or on a vertical line.
    bool CalculeYFromX(double& AY, double AX);
    void Clear();
    int NombrePoints() const { return int(FListePoints.size()); }
    const TPoint2D& Point(int i) const { return FListePoints[size_t(i)]; }

private:
    std::vector<TPoint2D> FListePoints;
    std::vector<TDroite2D> FListeEquations; // built on demand
};

// What a recolouring works on: the pack's picture list (names skip "MASK"
// and "CI_"), a plain list of pictures, the named pictures or one picture.
// Nothing set stands for an object of another kind.
struct TCibleRecoloriage {
    TListeBitmaps* Liste = nullptr;
    const QStringList* NomsPack = nullptr;
    TListeImagesNommees* Nommees = nullptr;
    TBitmap* Image = nullptr;

    static TCibleRecoloriage DeListe(TListeBitmaps& L, const QStringList* ANomsPack = nullptr)
    {
        TCibleRecoloriage c;
        c.Liste = &L;
        c.NomsPack = ANomsPack;
        return c;
    }
    static TCibleRecoloriage DeNommees(TListeImagesNommees& L)
    {
        TCibleRecoloriage c;
        c.Nommees = &L;
        return c;
    }
    static TCibleRecoloriage DeImage(TBitmap& B)
    {
        TCibleRecoloriage c;
        c.Image = &B;
        return c;
    }
};

// The recolouring engine, one per recolouring call.
class TBitmapChangeColor {
public:
    TColor GetTransparentColor() const { return TUtilitairesCouleur::SetRGB(FColorTransparent); }
    void SetTransparentColor(TColor AColor) { FColorTransparent = TUtilitairesCouleur::GetRGB(AColor); }
    // A destination of 0 removes the source instead (0 is the map's default).
    void AjouterCouleursEnCorrespondance(TColor AColorSrc, TColor AColorDest);
    // False for an empty picture or a failure.
    bool ChangeImage(TBitmap& ABitmap);
    void Clear();

    bool FTransparent = true;
    TypeCouleurRGB FColorTransparent = TUtilitairesCouleur::GetRGB(clFuchsia);
    bool FIgnoreGris = true;
    bool FChangeSeulementCouleursDuJeuDeCouleur = false;
    double FTeinte = 0.0;
    TDroitesParMorceaux FCourbeValeur;
    TDroitesParMorceaux FCourbeSaturation;
    // Explicit correspondences, then also the colours computed.
    std::map<uint32_t, TColor> FAssociationCouleurs;

private:
    bool ConstruireCourbes();
};

// A PNG picture that can be flattened onto a key colour.
class TKorPngImage {
public:
    TKorPngImage() = default;
    explicit TKorPngImage(QImage AImage) : FImage(std::move(AImage)) {}
    const QImage& Image() const { return FImage; }
    void SetImage(QImage AImage) { FImage = std::move(AImage); }
    // The bitmap takes the picture's size, the key colour under the picture,
    // and becomes transparent on that colour.
    void InitTransparentBitmap(TBitmap& ABitmap, TColor ATransparentColor) const;

private:
    QImage FImage;
};

// Base of the image processors of the relay's image cache.
class TTraitementImage {
public:
    virtual ~TTraitementImage() = default;
    virtual QImage Traitement() = 0;
};

enum class TClasseGraphique : uint8_t { Bitmap, Icone, Png, Jpeg };

// A picture of the program's resources by name (":/images/<name>.png",
// ".jpg" for JPEG). A missing name raises EResNotFound: every name the code
// asks for is checked against the resources by the tests.
QImage ChargerGraphiqueRessource(TClasseGraphique AClasse, const QString& ANom);
TBitmap ChargerBitmapRessource(const QString& ANom);
bool RessourceImageExiste(const QString& ANom);
// A picture drawn in the exact colours of "Olive" in another set: each of
// the reference set's seven colours becomes the same colour of AJeu; the
// other colours (black, white, greys, the transparent key) stay.
QImage ImageDansLeJeu(const QImage& AImage, const TJeuxCouleurs& AJeu);

class TKorbsSkinData : public TbsSkinData {
public:
    TKorbsSkinData();

    const TJeuxCouleurs& SkinJeuxCouleurs() const { return FSkinJeuxCouleurs; }
    void SetSkinJeuxCouleurs(const TJeuxCouleurs& AJeu);

    // Created on demand; a position past the end raises ERangeError.
    TPolice& GetPolice(uint8_t APosition);
    int NombrePolices() const { return int(FPolices.size()); }

    // Takes ABitmap, transparent on magenta. AJeuxCouleurs null means "Olive".
    void AjouterImageNommee(std::unique_ptr<TBitmap> ABitmap, const QString& ANom, bool ARecolorer,
                            const TJeuxCouleurs* AJeuxCouleurs);
    TBitmap* GetImageNommee(const QString& ANom) const { return FImagesNommees.Chercher(ANom); }
    const TListeImagesNommees& ImagesNommees() const { return FImagesNommees; }
    // Loads every named picture again from the resources and recolours it.
    void RechargerImagesNommees();

    // From the source set to the target set (null: the current set).
    bool Recolorer(const std::vector<TCibleRecoloriage>& ACibles, const TJeuxCouleurs& ASource,
                   const TJeuxCouleurs* ACible, bool ASeulementCouleursDuJeu);
    bool Recolorer(const TCibleRecoloriage& ACible, const TJeuxCouleurs& ASource, const TJeuxCouleurs* ACibleJeu,
                   bool ASeulementCouleursDuJeu)
    {
        return Recolorer(std::vector<TCibleRecoloriage>{ACible}, ASource, ACibleJeu, ASeulementCouleursDuJeu);
    }
    // One correspondence with the engine's default options.
    bool RecolorerCouleur(const TCibleRecoloriage& ACible, TColor ASource, TColor ADestination,
                          bool ASeulementCouleursDuJeu);

    // The first set ever assigned, and whether copies were saved.
    const TJeuxCouleurs& JeuxCouleursInitial() const { return FJeuxCouleursInitial; }
    bool CopiesSauvees() const { return FCopiesSauvees; }

private:
    static bool RecolorerCible(TBitmapChangeColor& AMoteur, const TCibleRecoloriage& ACible);

    TJeuxCouleurs FSkinJeuxCouleurs;
    TJeuxCouleurs FJeuxCouleursInitial;
    bool FCopiesSauvees = false;
    TListeBitmaps FImagesSauvees;
    TListeImagesNommees FImagesNommees;
    TListeImagesNommees FImagesNommeesSauvees;
    std::vector<std::optional<TPolice>> FPolices;
};

} // namespace sorv

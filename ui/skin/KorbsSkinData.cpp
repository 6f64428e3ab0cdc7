/*
 * Recolours pictures from one set of seven tints to another and keeps the skin's fonts and named
 * pictures. A recolouring fills one engine with source and target tints, then runs it over its
 * target pictures: a listed colour is replaced exactly, while another takes the target hue with
 * its value and saturation read from two curves. The skin saves copies when its first non-empty
 * set is assigned, and a later assignment restores them before recolouring. Live and saved lists
 * are matched by index, so they must keep the same order.
 */
#include "ui/skin/KorbsSkinData.h"

#include <QFile>
#include <QHash>
#include <QPainter>

namespace sorv {

SORV_DEFINIR_CLASSE(EResNotFound, Exception, nullptr, nullptr)

// ------------------------------------------------------------ curves

void TDroitesParMorceaux::AjoutePoint(double AX, double AY)
{
    // The scan stops at the first greater X, which keeps the points strictly increasing: 40 added
    // to 0 and 100 goes in before 100.
    auto it = FListePoints.begin();
    for (; it != FListePoints.end(); ++it) {
        if (it->X() == AX)
            return;
        if (it->X() > AX)
            break;
    }
    FListePoints.insert(it, TPoint2D(AX, AY));
    // The lines join neighbouring points, so a new point makes them stale; CalculeYFromX rebuilds
    // them when it finds the list empty.
    FListeEquations.clear();
}

bool TDroitesParMorceaux::CalculeYFromX(double& AY, double AX)
{
    if (FListePoints.size() < 2)
        return false;
    if (FListeEquations.empty())
        for (size_t i = 0; i + 1 < FListePoints.size(); ++i)
            FListeEquations.emplace_back(FListePoints[i], FListePoints[i + 1], false);
    size_t i = 0;
    while (i < FListeEquations.size() && !(FListePoints[i + 1].X() > AX))
        ++i;
    if (i == FListeEquations.size())
        i = FListeEquations.size() - 1;
    return FListeEquations[i].CalcYFromX(AX, AY);
}

void TDroitesParMorceaux::Clear()
{
    FListePoints.clear();
    FListeEquations.clear();
}

// ------------------------------------------------------------ engine

void TBitmapChangeColor::AjouterCouleursEnCorrespondance(TColor AColorSrc, TColor AColorDest)
{
    // Once removed, the source is treated like any unlisted colour: it goes through the curves, or
    // stays as it is when only the set's colours may change.
    if (AColorDest == 0)
        FAssociationCouleurs.erase(uint32_t(AColorSrc));
    else
        FAssociationCouleurs[uint32_t(AColorSrc)] = AColorDest;
}

void TBitmapChangeColor::Clear()
{
    FAssociationCouleurs.clear();
    FCourbeValeur.Clear();
    FCourbeSaturation.Clear();
}

bool TBitmapChangeColor::ConstruireCourbes()
{
    // The map is walked by rising colour number, so when two sources share a value or a
    // saturation, the smaller number gives the point. Unless FTeinte was set beforehand, the hue
    // comes from the first target whose hue is not 0.
    for (const auto& [source, destination] : FAssociationCouleurs) {
        double hs, ss, vs, hd, sd, vd;
        TUtilitairesCouleur::RGBtoHSV(TColor(source), hs, ss, vs);
        TUtilitairesCouleur::RGBtoHSV(destination, hd, sd, vd);
        FCourbeValeur.AjoutePoint(vs, vd);
        FCourbeSaturation.AjoutePoint(ss, sd);
        if (FTeinte == 0.0)
            FTeinte = hd;
    }
    // The end points come last because AjoutePoint keeps the first point at a given X: a
    // correspondence already at 0 or 100 wins over them. They also give each curve two points when
    // there is no correspondence at all.
    for (TDroitesParMorceaux* c : {&FCourbeValeur, &FCourbeSaturation}) {
        c->AjoutePoint(0, 0);
        c->AjoutePoint(100, 100);
    }
    return FCourbeValeur.NombrePoints() >= 2;
}

bool TBitmapChangeColor::ChangeImage(TBitmap& ABitmap)
{
    if (ABitmap.Vide())
        return false;
    try {
        ABitmap.Normaliser();
        // The curves are built for the first picture and then kept, so correspondences must be
        // added before it. Colours stored in the map later do not bend them.
        if (FCourbeValeur.NombrePoints() == 0 && !ConstruireCourbes())
            return false;
        QImage& img = ABitmap.Image;
        for (int y = 0; y < img.height(); ++y) {
            // Normaliser has made the pixels 32-bit, so a line can be read as QRgb. The non-const
            // scanLine detaches the image, which leaves copies sharing its pixels, such as the
            // saved ones, unchanged.
            QRgb* ligne = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const TColor c = DePixel(ligne[x]);
                const TypeCouleurRGB rgb = TUtilitairesCouleur::GetRGB(c);
                // The key colour must stay exact, or painting would no longer leave it out.
                if (FTransparent && TUtilitairesCouleur::CouleursIdentique(rgb, FColorTransparent))
                    continue;
                if (FIgnoreGris && TUtilitairesCouleur::EstUnNiveauDeGris(rgb))
                    continue;
                const auto trouve = FAssociationCouleurs.find(uint32_t(c));
                // White and black stay even when they are listed as sources.
                if ((FChangeSeulementCouleursDuJeuDeCouleur && trouve == FAssociationCouleurs.end())
                    || c == clWhite || c == clBlack)
                    continue;
                TColor d;
                if (trouve != FAssociationCouleurs.end()) {
                    d = trouve->second;
                } else {
                    double h, s, v, s2, v2;
                    TUtilitairesCouleur::RGBtoHSV(c, h, s, v);
                    if (!FCourbeValeur.CalculeYFromX(v2, v) || !FCourbeSaturation.CalculeYFromX(s2, s))
                        continue;
                    d = TUtilitairesCouleur::HSVtoRGB(FTeinte, s2, v2);
                    // Remembering the result spares the conversion for the next pixel of this
                    // colour, in this picture or a later one given to the same engine. A computed
                    // 0 is painted but not stored.
                    if (d != 0)
                        FAssociationCouleurs[uint32_t(c)] = d;
                }
                // Opaque: an alpha of 0 would make the pixel transparent.
                ligne[x] = VersPixel(d);
            }
        }
    } catch (...) {
        return false;
    }
    return true;
}

// ------------------------------------------------------------ PNG and resources

void TKorPngImage::InitTransparentBitmap(TBitmap& ABitmap, TColor ATransparentColor) const
{
    // Where the picture is fully transparent the key colour remains and is cut out later; a
    // half-transparent pixel is blended with it instead.
    QImage fond(FImage.size(), QImage::Format_RGB32);
    fond.fill(VersQColor(ATransparentColor));
    if (!FImage.isNull()) {
        QPainter p(&fond);
        p.drawImage(0, 0, FImage);
    }
    ABitmap.Image = fond;
    ABitmap.Transparent = true;
    ABitmap.TransparentColor = ATransparentColor;
}

namespace {
QString CheminImage(const QString& ANom, TClasseGraphique AClasse)
{
    // Bitmap, Icone and Png all share the .png file; only Jpeg differs.
    return QStringLiteral(":/images/") + ANom
        + (AClasse == TClasseGraphique::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
}
} // namespace

bool RessourceImageExiste(const QString& ANom)
{
    // Only the .png is looked for, so a picture present just as .jpg gives False. Refusing a slash
    // keeps the name directly under the images folder.
    return !ANom.contains(QLatin1Char('/')) && QFile::exists(CheminImage(ANom, TClasseGraphique::Png));
}

QImage ChargerGraphiqueRessource(TClasseGraphique AClasse, const QString& ANom)
{
    QImage img;
    // An empty name or one with a slash is not looked up and ends in the same exception as a file
    // that is missing or does not decode.
    if (!ANom.isEmpty() && !ANom.contains(QLatin1Char('/')))
        img.load(CheminImage(ANom, AClasse));
    if (img.isNull())
        throw EResNotFound(QStringLiteral("Ressource %1 introuvable").arg(ANom));
    return img;
}

QImage ImageDansLeJeu(const QImage& AImage, const TJeuxCouleurs& AJeu)
{
    const auto de = JeuCouleursOlive().Couleurs();
    const auto en = AJeu.Couleurs();
    QHash<QRgb, QRgb> vers;
    // Colours are matched as 0xRRGGBB without alpha. For "Azur", the lightest "Olive" tint
    // 0xE5FFFE is the pixel colour 0xFEFFE5 and becomes 0xE6F2FF; a pixel 0x80FEFFE5 therefore
    // ends as 0x80E6F2FF.
    for (size_t i = 0; i < de.size(); ++i)
        vers.insert(VersQColor(de[i]).rgb() & 0xFFFFFFu, VersQColor(en[i]).rgb() & 0xFFFFFFu);
    // Both formats use 32 bits per pixel, as the QRgb access below needs. ARGB32 is not
    // premultiplied, so a translucent pixel still holds its exact colour.
    QImage r = AImage.convertToFormat(AImage.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(r.scanLine(y));
        for (int x = 0; x < r.width(); ++x)
            if (const auto i = vers.constFind(ligne[x] & 0xFFFFFFu); i != vers.cend())
                ligne[x] = (ligne[x] & 0xFF000000u) | i.value();
    }
    return r;
}

TBitmap ChargerBitmapRessource(const QString& ANom)
{
    return TBitmap(ChargerGraphiqueRessource(TClasseGraphique::Bitmap, ANom));
}

// ------------------------------------------------------------ skin

TKorbsSkinData::TKorbsSkinData()
{
    struct D {
        bool gras;
        TColor couleur;
    };
    // Callers reach these fonts by position, so the order matters: 3 is bold white, 5 and 6 are
    // bold black, the rest plain black.
    const D polices[7] = {{false, clBlack}, {false, clBlack}, {false, clBlack}, {true, clWhite},
                          {false, clBlack}, {true, clBlack},  {true, clBlack}};
    for (const D& d : polices) {
        TPolice p;
        p.Font = QFont(NomPoliceArial, 8);
        p.Font.setBold(d.gras);
        p.Color = d.couleur;
        FPolices.emplace_back(p);
    }
}

TPolice& TKorbsSkinData::GetPolice(uint8_t APosition)
{
    // On a new skin, position 7 appends an eighth font, and 8 raises until that one exists.
    // Appending may move the fonts in memory, so a reference from an earlier call must not be kept
    // across it.
    if (APosition > FPolices.size())
        throw ERangeError(QStringLiteral("Indice de liste hors limites (%1)").arg(APosition));
    if (APosition == FPolices.size()) {
        FPolices.emplace_back();
    }
    std::optional<TPolice>& p = FPolices[APosition];
    if (!p) {
        p.emplace();
        p->Font = QFont(NomPoliceArial, 8);
    }
    return *p;
}

void TKorbsSkinData::AjouterImageNommee(std::unique_ptr<TBitmap> ABitmap, const QString& ANom, bool ARecolorer,
                                        const TJeuxCouleurs* AJeuxCouleurs)
{
    // A null picture is stored as an empty one, so the list holds no null pointer for code that
    // dereferences its elements.
    if (!ABitmap)
        ABitmap = std::make_unique<TBitmap>();
    ABitmap->Normaliser();
    ABitmap->Transparent = true;
    ABitmap->TransparentColor = clFuchsia;
    // The copy is taken before recolouring and lands at the same index as the live picture, which
    // SetSkinJeuxCouleurs needs when it restores.
    if (FCopiesSauvees)
        FImagesNommeesSauvees.Ajouter(ANom, std::make_unique<TBitmap>(*ABitmap));
    if (ARecolorer)
        Recolorer(TCibleRecoloriage::DeImage(*ABitmap), AJeuxCouleurs ? *AJeuxCouleurs : JeuCouleursOlive(), nullptr,
                  false);
    FImagesNommees.Ajouter(ANom, std::move(ABitmap));
}

void TKorbsSkinData::RechargerImagesNommees()
{
    QStringList noms;
    for (int i = 0; i < FImagesNommees.Nombre(); ++i)
        noms.append(FImagesNommees.Nom(i));
    // A name missing from the resources raises EResNotFound and ends the loop, with the earlier
    // names already replaced.
    for (const QString& nom : noms) {
        TBitmap charge = ChargerBitmapRessource(nom);
        charge.Transparent = true;
        charge.TransparentColor = clFuchsia;
        // The saved copy receives the picture as loaded, before recolouring; while no copies have
        // been saved, the search gives null.
        if (TBitmap* s = FImagesNommeesSauvees.Chercher(nom))
            *s = charge;
        if (TBitmap* n = FImagesNommees.Chercher(nom)) {
            *n = charge;
            Recolorer(TCibleRecoloriage::DeImage(*n), JeuCouleursOlive(), nullptr, false);
        }
    }
}

void TKorbsSkinData::SetSkinJeuxCouleurs(const TJeuxCouleurs& AJeu)
{
    // The first non-empty set is recorded as the one the pictures are already in, so nothing is
    // recoloured.
    if (FSkinJeuxCouleurs.EstVide()) {
        FSkinJeuxCouleurs = AJeu;
        FJeuxCouleursInitial = AJeu;
        // A set of seven zeros leaves the skin unassigned: copies wait.
        if (AJeu.EstVide())
            return;
        FImagesSauvees = Images();
        FImagesNommeesSauvees.Vider();
        for (int i = 0; i < FImagesNommees.Nombre(); ++i)
            FImagesNommeesSauvees.Ajouter(FImagesNommees.Nom(i), std::make_unique<TBitmap>(*FImagesNommees.Image(i)));
        FCopiesSauvees = true;
        return;
    }
    // The restored pictures carry the initial set's colours, so that set, not the one shown until
    // now, is the source given to Recolorer.
    FSkinJeuxCouleurs = FJeuxCouleursInitial;
    TListeBitmaps& images = Images();
    for (size_t i = 0; i < images.size() && i < FImagesSauvees.size(); ++i)
        images[i] = FImagesSauvees[i];
    for (int i = 0; i < FImagesNommees.Nombre() && i < FImagesNommeesSauvees.Nombre(); ++i) {
        *FImagesNommees.Image(i) = *FImagesNommeesSauvees.Image(i);
        FImagesNommees.SetNom(i, FImagesNommeesSauvees.Nom(i));
    }
    // The target keeps only a pointer to the names, so this local list must outlive the call.
    const QStringList nomsPack = NomsImages();
    Recolorer({TCibleRecoloriage::DeListe(images, &nomsPack), TCibleRecoloriage::DeNommees(FImagesNommees)},
              FSkinJeuxCouleurs, &AJeu, false);
    FSkinJeuxCouleurs = AJeu;
}

bool TKorbsSkinData::RecolorerCible(TBitmapChangeColor& AMoteur, const TCibleRecoloriage& ACible)
{
    bool ok = true;
    if (ACible.Liste) {
        for (size_t i = 0; i < ACible.Liste->size(); ++i) {
            // Upper-casing makes the test ignore case: "BtnMask" is skipped as well. A picture
            // without a matching name is recoloured.
            if (ACible.NomsPack && qsizetype(i) < ACible.NomsPack->size()) {
                const QString nom = (*ACible.NomsPack)[qsizetype(i)].toUpper();
                if (nom.contains(QStringLiteral("MASK")) || nom.contains(QStringLiteral("CI_")))
                    continue;
            }
            // Later pictures are still recoloured after a failure.
            ok = AMoteur.ChangeImage((*ACible.Liste)[i]) && ok;
        }
        return ok;
    }
    if (ACible.Nommees) {
        for (int i = 0; i < ACible.Nommees->Nombre(); ++i)
            ok = AMoteur.ChangeImage(*ACible.Nommees->Image(i)) && ok;
        return ok;
    }
    if (ACible.Image)
        return AMoteur.ChangeImage(*ACible.Image);
    return false;
}

bool TKorbsSkinData::Recolorer(const std::vector<TCibleRecoloriage>& ACibles, const TJeuxCouleurs& ASource,
                               const TJeuxCouleurs* ACible, bool ASeulementCouleursDuJeu)
{
    const TJeuxCouleurs cible = ACible ? *ACible : FSkinJeuxCouleurs;
    TBitmapChangeColor moteur;
    // With a grey target such as "Souris", whose darkest tint is 0x4D4D4D, grey pixels are
    // recoloured too instead of being left alone.
    if (TUtilitairesCouleur::EstUnNiveauDeGris(cible.CouleurSombre))
        moteur.FIgnoreGris = false;
    moteur.FChangeSeulementCouleursDuJeuDeCouleur = ASeulementCouleursDuJeu;
    // Darkest first: if two flags share a source colour, the lighter one is handled last and
    // decides.
    const TypeEnumFlagCouleurs ordre[] = {TypeEnumFlagCouleurs::fcSombre,  TypeEnumFlagCouleurs::fcFoncee,
                                          TypeEnumFlagCouleurs::fcMoyen2,  TypeEnumFlagCouleurs::fcMoyen1,
                                          TypeEnumFlagCouleurs::fcClaire,  TypeEnumFlagCouleurs::fcLegere,
                                          TypeEnumFlagCouleurs::fcLight};
    for (TypeEnumFlagCouleurs f : ordre)
        moteur.AjouterCouleursEnCorrespondance(ASource.GetCouleur(f), cible.GetCouleur(f));
    bool ok = true;
    // All targets go through the same engine and so share its curves and the colours already
    // computed.
    for (const TCibleRecoloriage& c : ACibles)
        ok = RecolorerCible(moteur, c) && ok;
    return ok;
}

bool TKorbsSkinData::RecolorerCouleur(const TCibleRecoloriage& ACible, TColor ASource, TColor ADestination,
                                      bool ASeulementCouleursDuJeu)
{
    TBitmapChangeColor moteur;
    moteur.FChangeSeulementCouleursDuJeuDeCouleur = ASeulementCouleursDuJeu;
    // One pair bends each curve at one point. If the source has value 50 and the destination 80,
    // the value curve runs through (0, 0), (50, 80) and (100, 100), so an unlisted colour of value
    // 25 gets 40.
    moteur.AjouterCouleursEnCorrespondance(ASource, ADestination);
    return RecolorerCible(moteur, ACible);
}

} // namespace sorv

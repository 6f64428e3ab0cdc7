#include "ui/skin/KorbsSkinData.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

const TypeEnumFlagCouleurs Flags[] = {TypeEnumFlagCouleurs::fcLight,  TypeEnumFlagCouleurs::fcLegere,
                                      TypeEnumFlagCouleurs::fcClaire, TypeEnumFlagCouleurs::fcMoyen1,
                                      TypeEnumFlagCouleurs::fcMoyen2, TypeEnumFlagCouleurs::fcFoncee,
                                      TypeEnumFlagCouleurs::fcSombre};

// Pixels 0-6: Olive's seven colours; then grey, white, black, magenta and
// a colour outside the set.
const TColor Neutres[] = {0x808080, clWhite, clBlack, clFuchsia};
constexpr TColor HorsJeu = 0x40A0A0;

// Without the colour outside the set, as the skin's pictures are drawn.
QImage Echantillon(bool AHorsJeu = true)
{
    QImage i(AHorsJeu ? 12 : 11, 1, QImage::Format_RGB32);
    for (int k = 0; k < 7; ++k)
        i.setPixel(k, 0, VersPixel(JeuCouleursOlive().GetCouleur(Flags[k])));
    for (int k = 0; k < 4; ++k)
        i.setPixel(7 + k, 0, VersPixel(Neutres[k]));
    if (AHorsJeu)
        i.setPixel(11, 0, VersPixel(HorsJeu));
    return i;
}

const TJeuxCouleurs& Jeu(const char* ANom) { return *JeuCouleursConstant(QString::fromUtf8(ANom)); }

TColor Px(const TBitmap& b, int x) { return DePixel(b.Image.pixel(x, 0)); }

QByteArray Png(const QImage& i)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "PNG");
    return b;
}

// A skin whose pack holds three sheets drawn in Olive: "BOUTON", "Radiomask"
// and "ci_Coins", the last two never recoloured.
std::unique_ptr<TKorbsSkinData> SkinTest(bool AHorsJeu = true)
{
    auto s = std::make_unique<TKorbsSkinData>();
    s->Charger(R"({ "format": 1, "pictures": [ { "name": "BOUTON", "file": "e.png" },
        { "name": "Radiomask", "file": "e.png" }, { "name": "ci_Coins", "file": "e.png" } ],
        "entries": [ { "name": "button", "kind": "button", "picture": "BOUTON" } ] })",
               [=](const QString&) { return Png(Echantillon(AHorsJeu)); });
    s->AjouterImageNommee(std::make_unique<TBitmap>(Echantillon(AHorsJeu)), QStringLiteral("Nommee"), false,
                          nullptr);
    return s;
}

} // namespace

TEST(JeuxCouleurs, VingtEtUnJeux)
{
    const auto& j = JeuxCouleursConstants();
    ASSERT_EQ(j.size(), 21);
    EXPECT_EQ(j[0].Nom, QStringLiteral("Souris"));
    EXPECT_EQ(j[7].Nom, QStringLiteral("Givré"));
    EXPECT_EQ(j[20].Nom, QStringLiteral("Azur"));
    EXPECT_EQ(j[0].CouleurMoyen1, 0xB3B3B3);
    EXPECT_EQ(JeuCouleursOlive().CouleurSombre, 0x0A6663);
    EXPECT_EQ(JeuCouleursViolette().CouleurLight, 0xFFF2FA);
    EXPECT_EQ(JeuCouleursCaramel().CouleurFoncee, 0x1369BF);
    EXPECT_EQ(j[19].CouleurSombre, 0xB07902);
    const TJeuxCouleurs& o = JeuCouleursOlive();
    const TColor champs[] = {o.CouleurLight, o.CouleurLegere, o.CouleurClaire, o.CouleurMoyen1,
                             o.CouleurMoyen2, o.CouleurFoncee, o.CouleurSombre};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(o.GetCouleur(Flags[k]), champs[k]);
    EXPECT_EQ(o.GetCouleur(TypeEnumFlagCouleurs(9)), o.CouleurLight);
}

TEST(DroitesParMorceaux, PointsTriesEtExtrapolation)
{
    TDroitesParMorceaux d;
    double y = 0;
    d.AjoutePoint(50, 10);
    EXPECT_FALSE(d.CalculeYFromX(y, 50)); // one point: no line
    d.AjoutePoint(0, 0);
    d.AjoutePoint(100, 100);
    d.AjoutePoint(50, 99); // same X: ignored, the first one stays
    ASSERT_EQ(d.NombrePoints(), 3);
    EXPECT_EQ(d.Point(1).Y(), 10);
    const std::pair<double, double> cas[] = {{25, 5}, {50, 10}, {75, 55}, {100, 100}, {-10, -2}, {110, 118}};
    for (auto [x, attendu] : cas) {
        EXPECT_TRUE(d.CalculeYFromX(y, x));
        EXPECT_DOUBLE_EQ(y, attendu) << x;
    }
}

TEST(Recoloriage, CouleursDuJeuExactesEtNeutresGardes)
{
    for (const TJeuxCouleurs* cible : {&JeuCouleursViolette(), &JeuCouleursSouris(), &Jeu("Azur")}) {
        TKorbsSkinData s;
        TBitmap b(Echantillon());
        EXPECT_TRUE(s.Recolorer(TCibleRecoloriage::DeImage(b), JeuCouleursOlive(), cible, false));
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Px(b, k), cible->GetCouleur(Flags[k])) << cible->Nom.toStdString() << " " << k;
        // Grey follows a grey set only; white, black and magenta never move.
        const bool versGris = cible == &JeuCouleursSouris();
        EXPECT_EQ(Px(b, 7) != 0x808080, versGris) << cible->Nom.toStdString();
        EXPECT_EQ(Px(b, 8), clWhite);
        EXPECT_EQ(Px(b, 9), clBlack);
        EXPECT_EQ(Px(b, 10), clFuchsia);
        EXPECT_NE(Px(b, 11), HorsJeu); // through the curves
        // Opaque: no pixel takes an alpha of 0.
        EXPECT_EQ(b.Image.format(), QImage::Format_RGB32);
        EXPECT_EQ(qAlpha(b.Image.pixel(0, 0)), 255);
        EXPECT_EQ(QPixmap::fromImage(b.Image).hasAlphaChannel(), false);
    }
}

TEST(Recoloriage, SeulementLesCouleursDuJeu)
{
    TKorbsSkinData s;
    TBitmap b(Echantillon());
    EXPECT_TRUE(s.Recolorer(TCibleRecoloriage::DeImage(b), JeuCouleursOlive(), &JeuCouleursViolette(), true));
    EXPECT_EQ(Px(b, 0), JeuCouleursViolette().CouleurLight);
    EXPECT_EQ(Px(b, 11), HorsJeu);
}

TEST(Recoloriage, ResultatsDesCibles)
{
    TKorbsSkinData s;
    TListeBitmaps vide;
    EXPECT_TRUE(s.RecolorerCouleur(TCibleRecoloriage::DeListe(vide), 0x0000FF, 0x00FF00, false));
    EXPECT_FALSE(s.RecolorerCouleur(TCibleRecoloriage(), 0x0000FF, 0x00FF00, false)); // another kind of object
    // An empty picture in a list fails the whole call; the others are still done.
    TListeBitmaps liste{TBitmap(), TBitmap(Echantillon())};
    EXPECT_FALSE(s.Recolorer(TCibleRecoloriage::DeListe(liste), JeuCouleursOlive(), &Jeu("Iris"), false));
    EXPECT_EQ(Px(liste[1], 0), Jeu("Iris").CouleurLight);
    // One correspondence: only that colour moves when asked so.
    TBitmap b(Echantillon());
    EXPECT_TRUE(s.RecolorerCouleur(TCibleRecoloriage::DeImage(b), HorsJeu, 0x010203, true));
    EXPECT_EQ(Px(b, 11), 0x010203);
    EXPECT_EQ(Px(b, 0), JeuCouleursOlive().CouleurLight);
}

TEST(Recoloriage, MoteurCorrespondancesEtTeinte)
{
    TBitmapChangeColor m;
    EXPECT_EQ(m.GetTransparentColor(), clFuchsia);
    m.AjouterCouleursEnCorrespondance(0x0000FF, 0x00FF00);
    m.AjouterCouleursEnCorrespondance(0x0000FF, 0); // black removes instead
    EXPECT_TRUE(m.FAssociationCouleurs.empty());
    // Two sources of one value (100): only the first in source order gives
    // a point of the value curve.
    m.AjouterCouleursEnCorrespondance(0x0000FF, 0x000080); // V 100 -> 50, hue 0
    m.AjouterCouleursEnCorrespondance(0x00FF00, 0x008000); // V 100 -> 50, hue 120
    TBitmap b(QImage(1, 1, QImage::Format_RGB32));
    b.Image.fill(VersQColor(0x00FF00));
    EXPECT_TRUE(m.ChangeImage(b));
    EXPECT_EQ(Px(b, 0), 0x008000); // the map before the curves
    // (0, 0) and (100, 50): the second source and (100, 100) share X 100.
    ASSERT_EQ(m.FCourbeValeur.NombrePoints(), 2);
    EXPECT_EQ(m.FCourbeValeur.Point(1).Y(), 50);
    EXPECT_EQ(m.FTeinte, 120);                     // the first destination with a hue
    TBitmap vide;
    EXPECT_FALSE(m.ChangeImage(vide));
}

TEST(SkinData, PolicesCreeesALaConstruction)
{
    TKorbsSkinData s;
    struct P {
        bool gras;
        TColor couleur;
    };
    const P attendues[7] = {{false, clBlack}, {false, clBlack}, {false, clBlack}, {true, clWhite},
                            {false, clBlack}, {true, clBlack},  {true, clBlack}};
    for (uint8_t i = 0; i < 7; ++i) {
        const TPolice& p = s.GetPolice(i);
        EXPECT_EQ(p.Font.family(), NomPoliceArial);
        EXPECT_EQ(p.Font.pointSize(), 8);
        EXPECT_EQ(p.Font.bold(), attendues[i].gras) << int(i);
        EXPECT_EQ(p.Color, attendues[i].couleur) << int(i);
    }
    s.GetPolice(7); // created on demand at the end
    EXPECT_EQ(s.NombrePolices(), 8);
    EXPECT_THROW(s.GetPolice(9), ERangeError);
}

TEST(SkinData, AffectationsDepuisLesCopies)
{
    // Colours outside the set go through the curves, which take every
    // colour to the set's hue: only pictures drawn in the set come back exact.
    auto s = SkinTest(false);
    const QImage origine = Echantillon(false);
    // Seven zeros: still unassigned, nothing saved.
    s->SetSkinJeuxCouleurs(TJeuxCouleurs{});
    EXPECT_FALSE(s->CopiesSauvees());
    s->SetSkinJeuxCouleurs(JeuCouleursOlive());
    EXPECT_TRUE(s->CopiesSauvees());
    EXPECT_EQ(s->Images()[0].Image, origine); // the first set recolours nothing

    s->SetSkinJeuxCouleurs(Jeu("Menthe"));
    EXPECT_EQ(s->SkinJeuxCouleurs().Nom, QStringLiteral("Menthe"));
    EXPECT_EQ(Px(s->Images()[0], 3), Jeu("Menthe").CouleurMoyen1);
    EXPECT_EQ(Px(*s->GetImageNommee(QStringLiteral("NOMMEE")), 3), Jeu("Menthe").CouleurMoyen1);
    // Masks and "CI_" sheets, whatever their case, keep their colours.
    EXPECT_EQ(s->Images()[1].Image, origine);
    EXPECT_EQ(s->Images()[2].Image, origine);

    // Another set starts again from the copies; back to Olive is exact.
    s->SetSkinJeuxCouleurs(Jeu("Bleuet"));
    EXPECT_EQ(Px(s->Images()[0], 6), Jeu("Bleuet").CouleurSombre);
    s->SetSkinJeuxCouleurs(JeuCouleursOlive());
    EXPECT_EQ(s->Images()[0].Image, origine);
    EXPECT_EQ(s->GetImageNommee(QStringLiteral("nommee"))->Image, origine);
    EXPECT_EQ(s->JeuxCouleursInitial().Nom, QStringLiteral("Olive"));
}

TEST(SkinData, ImagesNommees)
{
    auto s = SkinTest(false);
    EXPECT_EQ(s->GetImageNommee(QStringLiteral("absente")), nullptr);
    TBitmap* n = s->GetImageNommee(QStringLiteral("Nommee"));
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->Transparent);
    EXPECT_EQ(n->TransparentColor, clFuchsia);
    s->SetSkinJeuxCouleurs(JeuCouleursOlive());
    // Added after the first assignment: saved too, so later sets start from it.
    s->AjouterImageNommee(std::make_unique<TBitmap>(Echantillon(false)), QStringLiteral("Tardive"), false, nullptr);
    s->SetSkinJeuxCouleurs(Jeu("Fraise"));
    s->SetSkinJeuxCouleurs(JeuCouleursOlive());
    EXPECT_EQ(s->GetImageNommee(QStringLiteral("Tardive"))->Image, Echantillon(false));
    // Recoloured at once when asked, from the given set.
    QImage violette(1, 1, QImage::Format_RGB32);
    violette.fill(VersQColor(JeuCouleursViolette().CouleurLight));
    s->AjouterImageNommee(std::make_unique<TBitmap>(violette), QStringLiteral("Violette"), true,
                          &JeuCouleursViolette());
    EXPECT_EQ(Px(*s->GetImageNommee(QStringLiteral("Violette")), 0), JeuCouleursOlive().CouleurLight);
}

TEST(SkinData, RechargerDepuisLesRessources)
{
    TKorbsSkinData s;
    s.AjouterImageNommee(std::make_unique<TBitmap>(ChargerBitmapRessource(QStringLiteral("crayon"))),
                         QStringLiteral("crayon"), false, nullptr);
    s.SetSkinJeuxCouleurs(JeuCouleursOlive());
    s.SetSkinJeuxCouleurs(Jeu("Prairie"));
    const QImage attendu = s.GetImageNommee(QStringLiteral("crayon"))->Image;
    s.GetImageNommee(QStringLiteral("crayon"))->Image.fill(Qt::black);
    s.RechargerImagesNommees();
    EXPECT_EQ(s.GetImageNommee(QStringLiteral("crayon"))->Image, attendu);
}

TEST(Ressources, ImagesEtPng)
{
    EXPECT_THROW(ChargerBitmapRessource(QStringLiteral("Absente")), EResNotFound);
    EXPECT_THROW(ChargerBitmapRessource(QStringLiteral("../skin/SKIN_COMMUN/button")), EResNotFound);
    const TBitmap b = ChargerBitmapRessource(QStringLiteral("+AjoutItem"));
    EXPECT_EQ(b.Image.format(), QImage::Format_RGB32);
    EXPECT_EQ(b.Image.size(), QSize(16, 16));
    // A PNG with alpha flattened onto the key colour.
    QImage png(2, 1, QImage::Format_ARGB32);
    png.setPixel(0, 0, qRgba(0, 0, 0, 0));
    png.setPixel(1, 0, qRgba(10, 20, 30, 255));
    TBitmap t;
    TKorPngImage(png).InitTransparentBitmap(t, 0x00FF00);
    EXPECT_TRUE(t.Transparent);
    EXPECT_EQ(t.TransparentColor, 0x00FF00);
    EXPECT_EQ(Px(t, 0), 0x00FF00);
    EXPECT_EQ(Px(t, 1), 0x1E140A);
}

#include "ui/colour/UtilitairesCouleur.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sorv;

TEST(UtilitairesCouleur, OctetsDansLOrdreDUnPixel)
{
    // TColor 0x00BBGGRR: red in the low byte; the record is a pixel's memory.
    const TypeCouleurRGB c = TUtilitairesCouleur::GetRGB(0x123456);
    EXPECT_EQ(c.Rouge, 0x56);
    EXPECT_EQ(c.Vert, 0x34);
    EXPECT_EQ(c.Bleu, 0x12);
    EXPECT_EQ(c.Reserved, 0);
    uint32_t brut;
    std::memcpy(&brut, &c, 4);
    EXPECT_EQ(brut, 0x00563412u); // read as an integer: 0x00RRGGBB
    EXPECT_EQ(TUtilitairesCouleur::SetRGB(0x56, 0x34, 0x12), 0x123456);
    TypeCouleurRGB r = c;
    r.Reserved = 0xFF;
    EXPECT_EQ(TUtilitairesCouleur::SetRGB(r), 0x123456);
}

struct CasVersNombres {
    TColor couleur;
    double h, s, v;    // HSV
    double hl, sl, l;  // HSL
};

// Expected values worked out separately with 32-bit intermediates.
TEST(UtilitairesCouleur, VersTeinteSaturationValeurEtLuminance)
{
    const CasVersNombres cas[] = {
        {0x0000FF, 0, 100, 100, 0, 100, 50},     // red
        {0x00FF00, 120, 100, 100, 120, 100, 50}, // green
        {0xFF0000, 240, 100, 100, 240, 100, 50}, // blue
        {0x808080, 0, 0, 50, 0, 0, 50},          // grey: hue and saturation 0
        {0xFFFFFF, 0, 0, 100, 0, 0, 100},
        {0x000000, 0, 0, 0, 0, 0, 0},
        {0x0100FF, 360, 100, 100, 360, 100, 50}, // hue 359.8 rounds to 360
        {0x0A6663, 62, 90, 40, 62, 82, 22},      // Olive's darkest
        {0xE5FFFE, 62, 10, 100, 62, 100, 95},    // Olive's lightest
        {0x009BC8, 46, 100, 78, 46, 100, 39},    // 47 with 64-bit intermediates
        {0x034D1D, 99, 96, 30, 99, 93, 16},      // HSL saturation 92 with 64-bit ones
    };
    for (const CasVersNombres& c : cas) {
        double h, s, v;
        TUtilitairesCouleur::RGBtoHSV(c.couleur, h, s, v);
        EXPECT_EQ(h, c.h) << std::hex << c.couleur;
        EXPECT_EQ(s, c.s) << std::hex << c.couleur;
        EXPECT_EQ(v, c.v) << std::hex << c.couleur;
        TUtilitairesCouleur::RGBtoHSL(c.couleur, h, s, v);
        EXPECT_EQ(h, c.hl) << std::hex << c.couleur;
        EXPECT_EQ(s, c.sl) << std::hex << c.couleur;
        EXPECT_EQ(v, c.l) << std::hex << c.couleur;
    }
}

TEST(UtilitairesCouleur, VersCouleur)
{
    struct Cas {
        bool hsv;
        double a, b, c;
        TColor attendu;
    };
    const Cas cas[] = {
        {true, 0, 100, 100, 0x0000FF},
        {true, 360, 100, 100, 0xFF00FF}, // hue 360 takes the last sector (V, p, q)
        {true, 62, 90, 40, 0x0A6663},
        {true, 200, 35, 80, 0xCCB485},
        {true, 300, 50, 50, 0x804080},
        {true, 0, 0, 50, 0x808080},  // 127.5 exactly: halves go to the even 128
        {true, 0, 0, 30, 0x4D4D4D},  // 0.3 as a float: 76.500003 gives 77
        {true, 0, 0, 90, 0xE5E5E5},  // 0.9 as a float: 229.499994 gives 229
        {false, 120, 100, 50, 0x00FF00},
        {false, 62, 82, 22, 0x0A6663},
        {false, 200, 35, 80, 0xDED2BA},
        {false, 30, 60, 40, 0x2966A3},
        {false, 0, 0, 50, 0x808080},
    };
    for (const Cas& c : cas) {
        const TColor r = c.hsv ? TUtilitairesCouleur::HSVtoRGB(c.a, c.b, c.c) : TUtilitairesCouleur::HSLtoRGB(c.a, c.b, c.c);
        EXPECT_EQ(r, c.attendu) << (c.hsv ? "HSV " : "HSL ") << c.a << " " << c.b << " " << c.c;
    }
}

TEST(UtilitairesCouleur, GrisEtEgalite)
{
    EXPECT_TRUE(TUtilitairesCouleur::EstUnNiveauDeGris(TColor(0x7F7F7F)));
    EXPECT_FALSE(TUtilitairesCouleur::EstUnNiveauDeGris(TColor(0x7F7F7E)));
    // A system colour value: only the three low bytes count.
    EXPECT_TRUE(TUtilitairesCouleur::EstUnNiveauDeGris(TColor(0x80101010)));
    TypeCouleurRGB a = TUtilitairesCouleur::GetRGB(0x102030), b = a;
    b.Reserved = 9;
    EXPECT_TRUE(TUtilitairesCouleur::CouleursIdentique(a, b));
    b.Bleu = 0;
    EXPECT_FALSE(TUtilitairesCouleur::CouleursIdentique(a, b));
}

TEST(UtilitairesCouleur, CouleurDominante)
{
    EXPECT_EQ(TUtilitairesCouleur::CouleurDominante(QImage()), 0);
    // Two colours twice each: green reaches 2 first (third pixel in buffer
    // order) and red's later 2 is no improvement.
    QImage egalite(2, 2, QImage::Format_RGB32);
    egalite.setPixel(0, 0, VersPixel(0x0000FF));
    egalite.setPixel(1, 0, VersPixel(0x00FF00));
    egalite.setPixel(0, 1, VersPixel(0x00FF00));
    egalite.setPixel(1, 1, VersPixel(0x0000FF));
    EXPECT_EQ(TUtilitairesCouleur::CouleurDominante(egalite), 0x00FF00);
    QImage majorite(3, 1, QImage::Format_ARGB32);
    majorite.setPixel(0, 0, qRgba(1, 2, 3, 0)); // alpha is dropped
    majorite.setPixel(1, 0, qRgba(9, 9, 9, 255));
    majorite.setPixel(2, 0, qRgba(9, 9, 9, 255));
    EXPECT_EQ(TUtilitairesCouleur::CouleurDominante(majorite), 0x090909);
}

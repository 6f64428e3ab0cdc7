#pragma once
// Colour values and their arithmetic: bytes, hue/saturation/lightness and
// hue/saturation/value, greys, equality and the dominant colour of a picture.
// The conversions store every intermediate value as a 32-bit float and round
// halves to the even neighbour, so recoloured pictures come out the same
// colour for colour as the skins were drawn for.

#include <QColor>
#include <QImage>

#include <cstdint>

namespace sorv {

// Windows colour value: red in the lowest byte, then green, then blue.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF; // the transparent key of pictures

// The memory layout of a 32-bit pixel: read as an integer it is 0x00RRGGBB.
struct TypeCouleurRGB {
    uint8_t Bleu = 0;
    uint8_t Vert = 0;
    uint8_t Rouge = 0;
    uint8_t Reserved = 0;
};
static_assert(sizeof(TypeCouleurRGB) == 4);

class TUtilitairesCouleur {
public:
    TUtilitairesCouleur() = delete;

    static TypeCouleurRGB GetRGB(int32_t ACol);
    static TColor SetRGB(uint8_t AR, uint8_t AG, uint8_t AB);
    static TColor SetRGB(const TypeCouleurRGB& ARGB);

    // Hue 0-360, saturation and lightness 0-100, whole numbers.
    static void RGBtoHSL(TColor AColor, double& ATeinte, double& ASaturation, double& ALuminance);
    static TColor HSLtoRGB(double ATeinte, double ASaturation, double ALuminance);
    // Hue 0-360, saturation and value 0-100, whole numbers.
    static void RGBtoHSV(TColor AColor, double& ATeinte, double& ASaturation, double& AValue);
    static TColor HSVtoRGB(double ATeinte, double ASaturation, double AValue);

    static bool EstUnNiveauDeGris(const TypeCouleurRGB& ARGB);
    static bool EstUnNiveauDeGris(TColor AColor);
    static bool CouleursIdentique(const TypeCouleurRGB& AC1, const TypeCouleurRGB& AC2);

    // The most frequent colour, counted in buffer order; a tie goes to the
    // colour that reached the count first; an empty picture gives 0.
    static TColor CouleurDominante(const QImage& ABitmap);
};

// Between TColor and Qt's colours and pixels.
inline QColor VersQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline TColor DeQColor(const QColor& c)
{
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}
inline TColor DePixel(QRgb p)
{
    return TColor(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}
inline QRgb VersPixel(TColor c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace sorv

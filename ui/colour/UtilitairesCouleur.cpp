/*
 * Converts colours between packed values, channel bytes, HSL and HSV, and finds the most frequent
 * colour of a picture. Both forward conversions take the hue and the channel extremes from
 * CalculerTeinte, then add their own saturation and lightness or value. Both reverse conversions
 * compute channels in 0-1 and pass them through Canal to become bytes. The casts between float and
 * double are part of the result: removing one can shift a channel by a unit.
 */
#include "ui/colour/UtilitairesCouleur.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sorv {

namespace {

// Whole number, halves to the even neighbour.
double Arrondi(double x)
{
    return std::nearbyint(x);
}

// Scales a 0-1 channel to a byte. 0.5 gives 127.5, which rounds to 128, the even neighbour; the
// clamp keeps values slightly outside 0-1 from wrapping in the cast.
uint8_t Canal(float x)
{
    return uint8_t(std::clamp(Arrondi(double(x) * 255.0), 0.0, 255.0));
}

struct Teinte {
    float r, g, b, mx, mn, d, h = 0.0f;
};

// Hue shared by both conversions; h in 0-1.
Teinte CalculerTeinte(TColor AColor)
{
    const TypeCouleurRGB c = TUtilitairesCouleur::GetRGB(AColor);
    Teinte t;
    t.r = float(c.Rouge / 255.0);
    t.g = float(c.Vert / 255.0);
    t.b = float(c.Bleu / 255.0);
    t.mx = std::max({t.r, t.g, t.b});
    t.mn = std::min({t.r, t.g, t.b});
    t.d = float(double(t.mx) - double(t.mn));
    // Greys leave here with hue 0, before the divisions by t.d.
    if (t.d == 0.0f)
        return t;
    auto delta = [&](float x) {
        return float(((double(t.mx) - double(x)) / 6.0 + double(t.d) / 2.0) / double(t.d));
    };
    const float dR = delta(t.r), dG = delta(t.g), dB = delta(t.b);
    // The largest channel picks the third of the colour circle: red starts at 0, green at 1/3,
    // blue at 2/3. On a tie red goes before green, and green before blue. Yellow has dB = 2/3 and
    // dG = 1/2, so its hue is 1/6, or 60 degrees.
    if (t.r == t.mx)
        t.h = float(double(dB) - double(dG));
    else if (t.g == t.mx)
        t.h = float(1.0 / 3.0 + double(dR) - double(dB));
    else
        t.h = float(2.0 / 3.0 + double(dG) - double(dR));
    // Colours between blue and red come out negative when red leads: magenta gives 1/2 - 2/3 =
    // -1/6, which wraps to 5/6, or 300 degrees.
    if (t.h < 0.0f)
        t.h = float(double(t.h) + 1.0);
    if (t.h > 1.0f)
        t.h = float(double(t.h) - 1.0);
    return t;
}

// Gives one channel from its position t on the hue circle: it rises from p to q over the first
// sixth, stays at q until one half, falls back to p at two thirds and stays there. The wrap at the
// start is needed because HSLtoRGB shifts the hue by a third either way.
float TeinteVersCanal(float p, float q, float t)
{
    if (t < 0.0f)
        t = float(double(t) + 1.0);
    if (t > 1.0f)
        t = float(double(t) - 1.0);
    if (6.0 * t < 1.0)
        return float(p + (double(q) - p) * 6.0 * t);
    if (2.0 * t < 1.0)
        return q;
    if (3.0 * t < 2.0)
        return float(p + (double(q) - p) * (2.0 / 3.0 - t) * 6.0);
    return p;
}

} // namespace

TypeCouleurRGB TUtilitairesCouleur::GetRGB(int32_t ACol)
{
    TypeCouleurRGB r;
    // Red is taken from the lowest byte. The highest byte of ACol is dropped and Reserved stays 0.
    r.Rouge = uint8_t(ACol & 0xFF);
    r.Vert = uint8_t((ACol >> 8) & 0xFF);
    r.Bleu = uint8_t((ACol >> 16) & 0xFF);
    return r;
}

TColor TUtilitairesCouleur::SetRGB(uint8_t AR, uint8_t AG, uint8_t AB)
{
    // Red 1, green 2 and blue 3 give 0x030201.
    return TColor(AB) * 65536 + TColor(AG) * 256 + TColor(AR);
}

TColor TUtilitairesCouleur::SetRGB(const TypeCouleurRGB& ARGB)
{
    return SetRGB(ARGB.Rouge, ARGB.Vert, ARGB.Bleu);
}

void TUtilitairesCouleur::RGBtoHSL(TColor AColor, double& ATeinte, double& ASaturation, double& ALuminance)
{
    const Teinte t = CalculerTeinte(AColor);
    const float l = float((double(t.mx) + double(t.mn)) / 2.0);
    float s = 0.0f;
    if (t.d != 0.0f) {
        // The divisor is the widest spread possible at this lightness, so saturation stays within
        // 0-1. It can't be 0 here, since t.d is not 0.
        if (l < 0.5f)
            s = float(double(t.d) / (double(t.mx) + double(t.mn)));
        else
            s = float(double(t.d) / (2.0 - double(t.mx) - double(t.mn)));
    }
    // Rounding to whole degrees and percents loses detail, so converting back need not return the
    // exact starting colour.
    ATeinte = Arrondi(double(t.h) * 360.0);
    ASaturation = Arrondi(double(s) * 100.0);
    ALuminance = Arrondi(double(l) * 100.0);
}

TColor TUtilitairesCouleur::HSLtoRGB(double ATeinte, double ASaturation, double ALuminance)
{
    const float s = float(ASaturation / 100.0);
    const float l = float(ALuminance / 100.0);
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = l;
    } else {
        const float h = float(ATeinte / 360.0);
        // p and q are the lowest and highest channel levels. Hue 0, saturation 100, lightness 50
        // gives q = 1 and p = 0, and the three shifted lookups yield pure red.
        const float q = l < 0.5f ? float(double(l) * (1.0 + s)) : float(double(l) + s - double(l) * s);
        const float p = float(2.0 * l - q);
        r = TeinteVersCanal(p, q, float(double(h) + 1.0 / 3.0));
        g = TeinteVersCanal(p, q, h);
        b = TeinteVersCanal(p, q, float(double(h) - 1.0 / 3.0));
    }
    return SetRGB(Canal(r), Canal(g), Canal(b));
}

void TUtilitairesCouleur::RGBtoHSV(TColor AColor, double& ATeinte, double& ASaturation, double& AValue)
{
    const Teinte t = CalculerTeinte(AColor);
    const float v = t.mx;
    // A nonzero spread means the largest channel is above 0, so black never reaches the division.
    const float s = t.d != 0.0f ? float(double(t.d) / double(t.mx)) : 0.0f;
    ATeinte = Arrondi(double(t.h) * 360.0);
    ASaturation = Arrondi(double(s) * 100.0);
    AValue = Arrondi(double(v) * 100.0);
}

TColor TUtilitairesCouleur::HSVtoRGB(double ATeinte, double ASaturation, double AValue)
{
    const float s = float(ASaturation / 100.0);
    const float v = float(AValue / 100.0);
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = v;
    } else {
        // x counts sixths of the circle: i selects the sector and f is the position within it. Hue
        // 90 at full saturation and value gives x = 1.5, i = 1, f = 0.5, so q = 0.5 and the result
        // is (128, 255, 0).
        const float x = float(ATeinte / 360.0 * 6.0);
        const double i = std::floor(double(x));
        const double f = double(x) - i;
        const float p = float(double(v) * (1.0 - s));
        const float q = float(double(v) * (1.0 - s * f));
        const float t = float(double(v) * (1.0 - s * (1.0 - f)));
        switch (int(i)) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    return SetRGB(Canal(r), Canal(g), Canal(b));
}

bool TUtilitairesCouleur::EstUnNiveauDeGris(const TypeCouleurRGB& ARGB)
{
    return ARGB.Rouge == ARGB.Vert && ARGB.Vert == ARGB.Bleu;
}

bool TUtilitairesCouleur::EstUnNiveauDeGris(TColor AColor)
{
    return EstUnNiveauDeGris(GetRGB(AColor));
}

bool TUtilitairesCouleur::CouleursIdentique(const TypeCouleurRGB& AC1, const TypeCouleurRGB& AC2)
{
    return AC1.Rouge == AC2.Rouge && AC1.Vert == AC2.Vert && AC1.Bleu == AC2.Bleu;
}

TColor TUtilitairesCouleur::CouleurDominante(const QImage& ABitmap)
{
    if (ABitmap.isNull() || ABitmap.width() == 0 || ABitmap.height() == 0)
        return 0;
    // The fixed 32-bit format is what allows each scan line to be read as an array of QRgb below.
    const QImage img = ABitmap.convertToFormat(QImage::Format_RGB32);
    std::map<TColor, int64_t> compte;
    TColor meilleure = 0;
    int64_t meilleurCompte = 0;
    // Our pictures are top-down: the first scan line is the lowest address.
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* ligne = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const TColor c = DePixel(ligne[x]);
            const int64_t n = ++compte[c];
            // The leader is updated while counting. The strict comparison keeps the colour that
            // reached a count first; with >= a tie would go to the later one.
            if (n > meilleurCompte) {
                meilleurCompte = n;
                meilleure = c;
            }
        }
    }
    return meilleure;
}

} // namespace sorv

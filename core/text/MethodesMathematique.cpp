#include "core/text/MethodesMathematique.h"

#include <array>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace sorv {

SORV_DEFINIR_CLASSE(EMathError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EOverflow, EMathError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EZeroDivide, EMathError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EInvalidOp, EMathError, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EIntError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EDivByZero, EIntError, nullptr, nullptr)

namespace {

// Entry i: i shifted right eight times, the polynomial xor-ed after each
// shift that drops a 1 bit. Computed by the compiler, not at start.
template <class T, T Poly>
constexpr std::array<T, 256> TableCrc()
{
    std::array<T, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        T c = T(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? T((c >> 1) ^ Poly) : T(c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr auto kCrc16 = TableCrc<uint16_t, 0xA001>();
constexpr auto kCrc32 = TableCrc<uint32_t, 0xEDB88320u>();
static_assert(kCrc16[1] == 0xC0C1 && kCrc16[128] == 0xA001);
static_assert(kCrc32[1] == 0x77073096u && kCrc32[128] == 0xEDB88320u);

// One rule for both widths; computed one size wider so that no sum overflows.
template <class T, class W>
bool Incrementer(T& AResultat, T AIncrement, W I, bool incrementInfiniGagne)
{
    const W r = AResultat, inc = AIncrement;
    auto infini = [&](W v) { return v == I || v == -I; };
    if (incrementInfiniGagne && infini(inc)) {
        AResultat = T(inc);
        return inc == -I;
    }
    if (infini(r))
        return r == -I;
    if (infini(inc)) {
        AResultat = T(inc);
        return inc == -I;
    }
    if (r >= 0) {
        AResultat = (inc >= 0 && r > I - inc) ? T(I) : T(r + inc);
        return false;
    }
    if (inc < 0 && r + I <= -inc) {
        AResultat = T(-I + 1);
        return true;
    }
    AResultat = T(r + inc);
    return false;
}

} // namespace

bool TMethodesMathematique::IncrementerSansDebordement(int16_t& AResultat, int16_t AIncrement)
{
    return Incrementer<int16_t, int32_t>(AResultat, AIncrement, PlusInfini16, false);
}

bool TMethodesMathematique::IncrementerSansDebordement(int32_t& AResultat, int32_t AIncrement)
{
    return Incrementer<int32_t, int64_t>(AResultat, AIncrement, PlusInfini32, false);
}

bool TMethodesMathematique::DebordeSurAjout(int16_t& AResultat, int16_t AIncrement)
{
    return Incrementer<int16_t, int32_t>(AResultat, AIncrement, PlusInfini16, true);
}

int32_t TMethodesMathematique::ProduitSansDebordement(int32_t AVal1, int32_t AVal2)
{
    if (AVal1 == 0 || AVal2 == 0)
        return 0;
    // Magnitudes in 64 bits: the magnitude of -2147483648 does not fit.
    const int64_t a = std::llabs(int64_t(AVal1)), b = std::llabs(int64_t(AVal2));
    const int64_t q = int64_t(PlusInfini32) / a;
    if (b < q)
        return int32_t(int64_t(AVal1) * AVal2);
    return ((AVal1 >= 0) == (AVal2 >= 0)) ? PlusInfini32 : MoinsInfini32;
}

int32_t TMethodesMathematique::PourcentageValeur(int32_t AValeur, int32_t AMultiplicateur, int32_t AValeur100)
{
    if (AValeur100 == 0)
        throw EZeroDivide(SZeroDivide);
    const long double v = std::trunc((long double)AValeur * AMultiplicateur / AValeur100);
    // Out of range: the truncation's invalid-operation error, never a wrapped value.
    if (v > 2147483647.0L || v < -2147483648.0L)
        throw EInvalidOp(SInvalidOp);
    return int32_t(v);
}

bool TMethodesMathematique::EstNombrePremier(uint32_t ANombre)
{
    // 0 and 1 are not prime.
    if (ANombre < 2)
        return false;
    if (ANombre % 2 == 0)
        return ANombre == 2;
    for (uint64_t d = 3; d * d <= ANombre; d += 2)
        if (ANombre % d == 0)
            return false;
    return true;
}

int32_t TMethodesMathematique::PartieEntiere(double AReel)
{
    if (std::isnan(AReel) || AReel > 2147483647.0)
        return PlusInfini32;
    if (AReel < -2147483647.0)
        return MoinsInfini32;
    return int32_t(std::floor(AReel));
}

int32_t TMethodesMathematique::ReelEnEntier(double AReel, TypeArrondi AArrondi)
{
    switch (AArrondi) {
    case TypeArrondi::ArrondiParDefaut:
        return PartieEntiere(AReel);
    case TypeArrondi::ArrondiAuPlusProche:
        return PartieEntiere(AReel + 0.5);
    case TypeArrondi::ArrondiParExces:
        return -PartieEntiere(-AReel);
    }
    // An unknown mode rounds with the current mode; the range is still
    // guarded, the conversion of an out-of-range real being undefined.
    const double r = std::nearbyint(AReel);
    if (std::isnan(r) || r > 2147483647.0 || r < -2147483648.0)
        throw EInvalidOp(SInvalidOp);
    return int32_t(r);
}

double TMethodesMathematique::EntierEnReel(int32_t AEntier)
{
    if (AEntier == MoinsInfini32)
        return -std::numeric_limits<double>::infinity();
    if (AEntier == PlusInfini32)
        return std::numeric_limits<double>::infinity();
    return double(AEntier);
}

uint16_t TMethodesMathematique::Crc16(const void* ABuffer, uint32_t ATaille)
{
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    uint16_t crc = 0;
    for (uint32_t i = 0; i < ATaille; ++i)
        crc = uint16_t(kCrc16[(p[i] ^ crc) & 0xFF] ^ (crc >> 8));
    return crc;
}

uint32_t TMethodesMathematique::Crc32(const void* ABuffer, uint32_t ATaille)
{
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    uint32_t crc = 0;
    for (uint32_t i = 0; i < ATaille; ++i)
        crc = kCrc32[(p[i] ^ crc) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t TMethodesMathematique::Crc32(const QString& AChaine)
{
    QByteArray octets;
    octets.reserve(AChaine.size() * 2);
    for (QChar c : AChaine) {
        octets.append(char(c.unicode() & 0xFF));
        octets.append(char(c.unicode() >> 8));
    }
    return Crc32(octets.constData(), uint32_t(octets.size()));
}

uint32_t TMethodesMathematique::CompterElements(const void* AEnsemble, uint32_t ATaille)
{
    const auto* p = static_cast<const uint8_t*>(AEnsemble);
    uint32_t n = 0;
    for (uint32_t i = 0; i < ATaille; ++i)
        n += uint32_t(std::popcount(p[i]));
    return n;
}

void TMethodesMathematique::Permuter(uint32_t& AVal1, uint32_t& AVal2) { std::swap(AVal1, AVal2); }
void TMethodesMathematique::Permuter(int32_t& AVal1, int32_t& AVal2) { std::swap(AVal1, AVal2); }

int32_t TMethodesMathematique::DivExact(int32_t ANum, int32_t ADenom)
{
    int32_t d, m;
    DivModExact(ANum, ADenom, d, m);
    return d;
}

void TMethodesMathematique::DivModExact(int32_t ANum, int32_t ADenom, int32_t& ADiv, int32_t& AMod)
{
    if (ADenom == 0)
        throw EDivByZero(SDivByZero);
    // -2147483648 / -1 is undefined in C++: its quotient saturates at plus infinity.
    if (ANum == std::numeric_limits<int32_t>::min() && ADenom == -1) {
        ADiv = PlusInfini32;
        AMod = 0;
        return;
    }
    ADiv = ANum / ADenom;
    AMod = ANum % ADenom;
    // Only a negative numerator is adjusted, whatever the divisor's sign:
    // rounded towards minus infinity for a positive divisor.
    if (ANum < 0 && AMod != 0) {
        --ADiv;
        // With a negative divisor the sum may leave 32 bits: it wraps as
        // 32-bit arithmetic does instead of overflowing.
        AMod = int32_t(uint32_t(AMod) + uint32_t(ADenom));
    }
}

uint16_t TMethodesMathematique::EntreeTableCrc16(uint8_t i) { return kCrc16[i]; }
uint32_t TMethodesMathematique::EntreeTableCrc32(uint8_t i) { return kCrc32[i]; }

// Rounding to nearest overflows from the maximum plus half a unit in the last
// place; converting such a value is undefined in C++, so it is tested first.
float ConvertirEnSingle(long double AValeur)
{
    const long double seuil = (long double)FLT_MAX + std::ldexp(1.0L, 103);
    if (std::isfinite(AValeur) && std::fabs(AValeur) >= seuil)
        throw EOverflow(SOverflow);
    return float(AValeur);
}

double ConvertirEnDouble(long double AValeur)
{
    const long double seuil = (long double)DBL_MAX + std::ldexp(1.0L, 970);
    if (std::isfinite(AValeur) && std::fabs(AValeur) >= seuil)
        throw EOverflow(SOverflow);
    return double(AValeur);
}

bool DelaiNonEcoule(uint32_t ACourant, uint32_t ADebut, uint32_t ATimeOut)
{
    return ATimeOut == 0 || ATimeOut >= uint32_t(ACourant - ADebut);
}

} // namespace sorv

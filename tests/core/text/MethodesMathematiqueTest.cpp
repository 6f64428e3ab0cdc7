/*
 * Pins the numeric helpers: saturating sums and products, rounding, primality, CRC, floor-like
 * division, narrowing of reals and time-outs. For 32-bit integers, 2147483647 and -2147483647 act
 * as plus and minus infinity, and the 16-bit helpers use 32767 and -32767 likewise. Most tests run
 * a table of cases chosen at the limits, where a plain operation would wrap or be undefined.
 * Several results are particular conventions rather than ordinary arithmetic, so the tables serve
 * as the specification.
 */
#include "core/text/MethodesMathematique.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorv;
using M = TMethodesMathematique;

namespace {

// Here attendu is the value left in r and res the returned flag, which is true when the sum falls
// to minus infinity or below, or is stuck there. The flag matters because -2147483646 can be
// either a clamp (true) or a genuine sum (false).
struct CasInc32 { int32_t r, inc, attendu; bool res; };

TEST(MethodesMathematique, IncrementerSansDebordement32)
{
    const CasInc32 cas[] = {
        {2147483000, 1000, 2147483647, false},   // saturates at plus infinity
        {2147483646, 1, 2147483647, false},      // exactly plus infinity
        {-2147483000, -1000, -2147483646, true}, // runs out at the bottom: the clamp value
        {-2147483647, 5, -2147483647, true},     // minus infinity stays
        {2147483647, -5, 2147483647, false},     // plus infinity stays
        {10, -2147483647, -2147483647, true},    // an infinite increment is taken
        {10, 2147483647, 2147483647, false},
        {-2147483647 + 10, -10, -2147483646, true}, // a sum at -I runs out: the clamp value
        {-2147483647 + 10, -9, -2147483646, false}, // a sum of -I + 1 is stored as is
        {5, -7, -2, false},
        {-5, 7, 2, false},
        {-1, std::numeric_limits<int32_t>::min(), -2147483646, true}, // no undefined negation
        {std::numeric_limits<int32_t>::min(), 3, -2147483645, false},
    };
    for (const auto& c : cas) {
        // The call changes its first argument, so it works on a copy and the table row stays
        // available for the message.
        int32_t r = c.r;
        EXPECT_EQ(M::IncrementerSansDebordement(r, c.inc), c.res) << c.r << " + " << c.inc;
        EXPECT_EQ(r, c.attendu) << c.r << " + " << c.inc;
    }
}

// One input, two expectations: attInc and resInc belong to IncrementerSansDebordement, attDeb and
// resDeb to DebordeSurAjout. They differ when the value and the increment are opposite infinities.
struct CasInc16 { int16_t r, inc, attInc; bool resInc; int16_t attDeb; bool resDeb; };

TEST(MethodesMathematique, IncrementerEtDebordeSurAjout16)
{
    const CasInc16 cas[] = {
        {32000, 1000, 32767, false, 32767, false},
        {-32000, -1000, -32766, true, -32766, true},
        {-32767, 5, -32767, true, -32767, true},
        {10, -32767, -32767, true, -32767, true},
        // Both infinite: the first keeps the value, the second takes the increment.
        {-32767, 32767, -32767, true, 32767, false},
        {32767, -32767, 32767, false, -32767, true},
        {100, -50, 50, false, 50, false},
    };
    for (const auto& c : cas) {
        // Each function gets its own copy, or the second would start from the first one's result.
        int16_t a = c.r, b = c.r;
        EXPECT_EQ(M::IncrementerSansDebordement(a, c.inc), c.resInc) << c.r << " + " << c.inc;
        EXPECT_EQ(a, c.attInc);
        EXPECT_EQ(M::DebordeSurAjout(b, c.inc), c.resDeb) << c.r << " + " << c.inc;
        EXPECT_EQ(b, c.attDeb);
    }
}

TEST(MethodesMathematique, ProduitSansDebordement)
{
    // 65536 * 32768 is 2147483648, one past the limit, and saturates. On the negative side
    // saturation comes earlier: -65536 * 32767 is -2147418112, yet minus infinity is expected,
    // while a factor of 32766 gives the exact product.
    const struct { int32_t a, b, attendu; } cas[] = {
        {65536, 32768, 2147483647},
        {-65536, 32767, -2147483647},
        {-65536, 32766, -2147352576},
        {-65536, -32768, 2147483647},
        {0, 123456, 0},
        {0, std::numeric_limits<int32_t>::min(), 0},
        {std::numeric_limits<int32_t>::min(), 0, 0},
        {std::numeric_limits<int32_t>::min(), 1, -2147483647}, // no undefined magnitude
        {std::numeric_limits<int32_t>::min(), -1, 2147483647},
        {7, -6, -42},
    };
    for (const auto& c : cas)
        EXPECT_EQ(M::ProduitSansDebordement(c.a, c.b), c.attendu) << c.a << " * " << c.b;
}

TEST(MethodesMathematique, PourcentageValeur)
{
    // Computes value * share / base: 50 * 3 / 100 is 1.5, which gives 1.
    EXPECT_EQ(M::PourcentageValeur(50, 3, 100), 1);   // 1.5 truncated
    EXPECT_EQ(M::PourcentageValeur(-50, 3, 100), -1); // towards zero
    // The intermediate product, 4 * 10^18, needs 64 bits; the quotient fits in 32 again.
    EXPECT_EQ(M::PourcentageValeur(2000000000, 2000000000, 2000000000), 2000000000); // no 32-bit overflow
    EXPECT_THROW(M::PourcentageValeur(1, 1, 0), EZeroDivide);
    // A quotient beyond 32 bits raises an exception here; unlike the sums and products, it does
    // not saturate.
    EXPECT_THROW(M::PourcentageValeur(2147483647, 2147483647, 1), EInvalidOp);
}

TEST(MethodesMathematique, EstNombrePremier)
{
    // The large values guard the loop limit: 4294967291 is prime, so divisors must be tried up to
    // 65535, and a 32-bit square of the next odd one, 65537, would wrap to 131073 and look small
    // enough to go on.
    const struct { uint32_t n; bool premier; } cas[] = {
        {0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {9, false}, {25, false},
        {49, false}, {97, true}, {65537, true}, {4294967291u, true}, {4294967295u, false},
        {4294836225u, false}, // 65535 squared
    };
    for (const auto& c : cas)
        EXPECT_EQ(M::EstNombrePremier(c.n), c.premier) << c.n;
}

TEST(MethodesMathematique, ArrondisEtPartieEntiere)
{
    using A = TypeArrondi;
    // Nearest means adding 0.5 and rounding down, so halves go up: 2.5 gives 3 and -2.5 gives -2.
    // ParDefaut rounds towards minus infinity, ParExces towards plus infinity, and values outside
    // the range become the matching infinity.
    const struct { double x; A mode; int32_t attendu; } cas[] = {
        {2.5, A::ArrondiAuPlusProche, 3},
        {-2.5, A::ArrondiAuPlusProche, -2},
        {2.49, A::ArrondiAuPlusProche, 2},
        {-2.1, A::ArrondiParDefaut, -3},
        {-2.1, A::ArrondiParExces, -2},
        {2.1, A::ArrondiParExces, 3},
        {3.0, A::ArrondiParExces, 3},
        {3e9, A::ArrondiParDefaut, 2147483647},
        {3e9, A::ArrondiParExces, 2147483647},
        {-3e9, A::ArrondiParDefaut, -2147483647},
        {-3e9, A::ArrondiParExces, -2147483647},
        {2147483647.0, A::ArrondiParDefaut, 2147483647},
        {-2147483647.0, A::ArrondiParDefaut, -2147483647},
    };
    for (const auto& c : cas)
        EXPECT_EQ(M::ReelEnEntier(c.x, c.mode), c.attendu) << c.x << " mode " << int(c.mode);
    EXPECT_EQ(M::PartieEntiere(3e9), 2147483647);
    // NaN has no integer value; the convention is plus infinity.
    EXPECT_EQ(M::PartieEntiere(std::nan("")), 2147483647);
    EXPECT_EQ(M::PartieEntiere(-0.5), -1);
    // Mode 7 is none of the three modes used above. It raises an exception for 1e12, which does
    // not fit in 32 bits, but 4.0 still converts.
    EXPECT_THROW(M::ReelEnEntier(1e12, TypeArrondi(7)), EInvalidOp);
    EXPECT_EQ(M::ReelEnEntier(4.0, TypeArrondi(7)), 4);
}

TEST(MethodesMathematique, EntierEnReel)
{
    EXPECT_EQ(M::EntierEnReel(-2147483647), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(M::EntierEnReel(2147483647), std::numeric_limits<double>::infinity());
    // The lowest 32-bit value is not minus infinity here: it lies one below it and converts as an
    // ordinary number.
    EXPECT_EQ(M::EntierEnReel(std::numeric_limits<int32_t>::min()), -2147483648.0);
    EXPECT_EQ(M::EntierEnReel(42), 42.0);
}

TEST(MethodesMathematique, TablesCrc)
{
    EXPECT_EQ(M::EntreeTableCrc16(0), 0x0000);
    EXPECT_EQ(M::EntreeTableCrc16(1), 0xC0C1);
    // Entry 128 is the reflected polynomial itself: its single bit reaches the low end at the last
    // of the eight shifts, so the polynomial is applied once. The same holds for 0xEDB88320 in the
    // 32-bit table.
    EXPECT_EQ(M::EntreeTableCrc16(128), 0xA001);
    EXPECT_EQ(M::EntreeTableCrc16(255), 0x4040);
    EXPECT_EQ(M::EntreeTableCrc32(1), 0x77073096u);
    EXPECT_EQ(M::EntreeTableCrc32(128), 0xEDB88320u);
    EXPECT_EQ(M::EntreeTableCrc32(255), 0x2D02EF8Du);
}

TEST(MethodesMathematique, Crc16Arc)
{
    // CRC-16/ARC check value.
    EXPECT_EQ(M::Crc16("123456789", 9), 0xBB3D);
    // One byte 0x41: the table entry of 0x41.
    EXPECT_EQ(M::Crc16("A", 1), 0x30C0);
    // With no input the register keeps its starting value, 0.
    EXPECT_EQ(M::Crc16("", 0), 0);
}

TEST(MethodesMathematique, Crc32SansInversions)
{
    // The reflected register from 0 without final inversion, not the usual 0xCBF43926.
    EXPECT_EQ(M::Crc32("123456789", 9), 0x2DFD2D88u);
    // Starting from 0, a single byte gives its own table entry, here that of 0x41.
    EXPECT_EQ(M::Crc32("A", 1), 0x01DB7106u);
    // A null pointer is accepted when the length is 0.
    EXPECT_EQ(M::Crc32(nullptr, 0), 0u);
    // Text: its UTF-16 code units, low byte first: 61 00 62 00 63 00.
    EXPECT_EQ(M::Crc32(QStringLiteral("abc")), 0x1C57DB13u);
    // The same six bytes passed as a buffer must give the value of the text overload.
    const uint8_t octets[] = {0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
    EXPECT_EQ(M::Crc32(octets, 6), 0x1C57DB13u);
    EXPECT_EQ(M::Crc32(QString()), 0u);
}

TEST(MethodesMathematique, CompterElementsEtPermuter)
{
    const uint8_t ensemble[] = {0xFF, 0x01, 0x80, 0x00, 0x55};
    // Counts the bits set: 8 + 1 + 1 + 0 + 4 = 14.
    EXPECT_EQ(M::CompterElements(ensemble, 5), 14u);
    EXPECT_EQ(M::CompterElements(ensemble, 0), 0u);
    int32_t a = -1, b = 2;
    M::Permuter(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, -1);
    uint32_t c = 1, d = 4000000000u;
    M::Permuter(c, d);
    EXPECT_EQ(c, 4000000000u);
    EXPECT_EQ(d, 1u);
}

TEST(MethodesMathematique, DivisionsVersMoinsInfini)
{
    // Starts from C++ division, which truncates. With a negative numerator and a remainder, the
    // quotient drops by one and the divisor is added to the remainder: -7 / 2 goes from -3 and -1
    // to -4 and 1, and -7 / -2 from 3 and -1 to 2 and -3. With a positive numerator nothing is
    // adjusted, so 7 / -2 stays at -3 and 1.
    const struct { int32_t n, d, div, mod; } cas[] = {
        {7, 2, 3, 1},
        {-7, 2, -4, 1},
        {-7, 3, -3, 2},
        {-6, 3, -2, 0},
        // A negative numerator is lowered whatever the divisor's sign; a
        // positive one never is.
        {-7, -2, 2, -3},
        {7, -2, -3, 1},
        {-6, -2, 3, 0},
        {6, -4, -1, 2},
        {0, -5, 0, 0},
        {std::numeric_limits<int32_t>::min(), -1, 2147483647, 0}, // saturates
        {std::numeric_limits<int32_t>::min(), 2, -1073741824, 0},
        {std::numeric_limits<int32_t>::min(), -3, 715827881, -5},
        {std::numeric_limits<int32_t>::max(), -1, -2147483647, 0},
        // The remainder plus the divisor leaves 32 bits: it wraps.
        {-5, std::numeric_limits<int32_t>::min(), -1, 2147483643},
        {-1, -2147483647, -1, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cas) {
        int32_t div = 0, mod = 0;
        M::DivModExact(c.n, c.d, div, mod);
        EXPECT_EQ(div, c.div) << c.n << " / " << c.d;
        EXPECT_EQ(mod, c.mod) << c.n << " mod " << c.d;
        // Both functions must agree on the quotient, so a change to the rounding rule belongs in
        // both.
        EXPECT_EQ(M::DivExact(c.n, c.d), c.div) << c.n << " / " << c.d;
    }
    int32_t div, mod;
    // Integer division by zero raises EDivByZero, whereas PourcentageValeur raises EZeroDivide.
    EXPECT_THROW(M::DivExact(1, 0), EDivByZero);
    EXPECT_THROW(M::DivModExact(1, 0, div, mod), EDivByZero);
}

TEST(MethodesMathematique, ConversionsReelles)
{
    EXPECT_EQ(ConvertirEnSingle(1.5L), 1.5f);
    EXPECT_EQ(ConvertirEnSingle((long double)std::numeric_limits<float>::max()),
              std::numeric_limits<float>::max());
    // 1e39 is finite but above the largest float, about 3.4e38.
    EXPECT_THROW(ConvertirEnSingle(1e39L), EOverflow);
    EXPECT_THROW(ConvertirEnSingle(-1e39L), EOverflow);
    // Overflow means a finite value that does not fit; an infinity passes through unchanged.
    EXPECT_TRUE(std::isinf(ConvertirEnSingle(std::numeric_limits<long double>::infinity())));
    EXPECT_EQ(ConvertirEnDouble(1e300L), 1e300);
    // This needs a long double wider than double, since otherwise the literal itself would already
    // be infinite.
    EXPECT_THROW(ConvertirEnDouble(1e309L), EOverflow);
}

TEST(MethodesMathematique, DelaiNonEcoule)
{
    // Elapsed time is an unsigned difference, so it survives the counter's wrap: 5 - 4294967290
    // gives 11, within 20 but beyond 10. A delay just reached still counts as not elapsed, and a
    // delay of 0 never expires.
    const struct { uint32_t courant, debut, delai; bool attendu; } cas[] = {
        {5, 4294967290u, 20, true}, // 11 ms across the wrap-around
        {5, 4294967290u, 10, false},
        {1000, 0, 0, true},         // no time-out
        {100, 50, 50, true},
        {101, 50, 50, false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(DelaiNonEcoule(c.courant, c.debut, c.delai), c.attendu) << c.courant << " " << c.debut;
}

} // namespace

/*
 * Compares and serialises values known only by their address, with one function per stored type.
 * Comparers copy or reference the two values and reduce the outcome to -1, 0 or 1. Serialisers use
 * the mode to either write the value through an IFormatterTypesSimples or read it back into the
 * same place, and return the formatter's result. Most numeric ones go through Elargi, which
 * separates the type held in memory from the type the formatter handles. The caller must pair each
 * address with the function for its real type, as nothing here can check it.
 */
#include "core/types/AttributsRTTI.h"

#include "core/object/Serialisation.h"

#include <QCollator>
#include <QDate>
#include <QLocale>

#include <cmath>
#include <cstring>

namespace sorv {

namespace {

// Copying the bytes lets p be unaligned, which a plain cast and dereference would not allow. T
// must be trivially copyable.
template <class T>
T Lire(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
int Trois(const T& a, const T& b)
{
    // Uses only "<", so a NaN counts as equal to any number in the comparers that come here
    // directly.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int ComparerReels(double a, double b)
{
    // Identical bits are settled first: two equal infinities would otherwise give a NaN difference
    // and fail the tolerance test.
    if (std::memcmp(&a, &b, sizeof a) == 0)
        return 0;
    // The tolerance is 1e-12 up to magnitude 1 and relative above it. Near 1,000,000 it is 1e-6,
    // so a gap of 5e-7 counts as equal there but not near 1. Equality does not chain: 0 and
    // 0.8e-12 are equal, as are 0.8e-12 and 1.6e-12, yet 0 and 1.6e-12 are not.
    const double ecart = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
    if (std::fabs(a - b) <= ecart)
        return 0;
    return a < b ? -1 : 1;
}

// Year x 12 + month of a date-time (days since 1899-12-30; the integer part is the date).
int64_t MoisDe(double d)
{
    // Values with no usable date go to the ends of the range, before or after every real month,
    // instead of reaching the date arithmetic.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e6)
        return d < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    // Truncation drops the time on both sides of zero. For 45292.75 the day is 45292, or
    // 2024-01-01, and the result is 2024 x 12 + 1 = 24289.
    const QDate q = QDate(1899, 12, 30).addDays(int64_t(std::trunc(d)));
    return int64_t(q.year()) * 12 + q.month();
}

QString TexteShortString(const void* p)
{
    // The first byte holds the length and the characters follow without a terminator, so at most
    // 255 are read.
    const auto* o = static_cast<const uint8_t*>(p);
    return TEncodage::Ansi()->GetString(QByteArray(reinterpret_cast<const char*>(o + 1), o[0]));
}

// Reads through the standard operation of width W and stores a value of T.
template <class T, class W>
int32_t Elargi(TypeModeSerialisation AMode, void* AContenu, int32_t (IFormatterTypesSimples::*ecrire)(W),
               int32_t (IFormatterTypesSimples::*lire)(W&), IFormatterTypesSimples* f)
{
    if (AMode == TypeModeSerialisation::mSerialise)
        return (f->*ecrire)(W(Lire<T>(AContenu)));
    W w{};
    // Reads into a temporary and stores it only when the result is not negative, so a failed read
    // leaves the field as it was. Exactly sizeof(T) bytes are written, which keeps a narrow field
    // from spilling into its neighbours.
    const int32_t n = (f->*lire)(w);
    if (n >= 0) {
        const T v = T(w);
        std::memcpy(AContenu, &v, sizeof(T));
    }
    return n;
}

template <class T>
int32_t Direct(TypeModeSerialisation AMode, void* AContenu, int32_t (IFormatterTypesSimples::*ecrire)(T),
               int32_t (IFormatterTypesSimples::*lire)(T&), IFormatterTypesSimples* f)
{
    // With both types the same, the conversions in Elargi change nothing and only the choice of
    // direction and the failure rule remain.
    return Elargi<T, T>(AMode, AContenu, ecrire, lire, f);
}

} // namespace

// ----------------------------------------------------------------- comparers

int TBaseComparer::ComparerLocale(const QString& A, const QString& B, bool AIgnorerCasse)
{
    // One collator per thread and case mode, built on first use and kept, so calls share nothing
    // across threads. Each keeps the default locale of that moment; a later change of default does
    // not reach a thread that has already compared.
    thread_local QCollator sensible = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensible = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int r = (AIgnorerCasse ? insensible : sensible).compare(A, B);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int TBaseComparer::ComparerAnsiChar(const void* A, const void* B) { return Trois(Lire<uint8_t>(A), Lire<uint8_t>(B)); }
// Compares the raw byte, so a stored 2 ranks above 1 although both stand for true.
int TBaseComparer::ComparerBoolean(const void* A, const void* B) { return Trois(Lire<uint8_t>(A), Lire<uint8_t>(B)); }
int TBaseComparer::ComparerByte(const void* A, const void* B) { return Trois(Lire<uint8_t>(A), Lire<uint8_t>(B)); }
int TBaseComparer::ComparerChar(const void* A, const void* B) { return Trois(Lire<uint16_t>(A), Lire<uint16_t>(B)); }
int TBaseComparer::ComparerWord(const void* A, const void* B) { return Trois(Lire<uint16_t>(A), Lire<uint16_t>(B)); }
int TBaseComparer::ComparerCardinal(const void* A, const void* B) { return Trois(Lire<uint32_t>(A), Lire<uint32_t>(B)); }
int TBaseComparer::ComparerInteger(const void* A, const void* B) { return Trois(Lire<int32_t>(A), Lire<int32_t>(B)); }
int TBaseComparer::ComparerLongInt(const void* A, const void* B) { return Trois(Lire<int32_t>(A), Lire<int32_t>(B)); }
int TBaseComparer::ComparerInt64(const void* A, const void* B) { return Trois(Lire<int64_t>(A), Lire<int64_t>(B)); }
// Orders by address: it tells whether two references are the same object, but the order between
// different ones means nothing and can change from run to run.
int TBaseComparer::ComparerTObject(const void* A, const void* B) { return Trois(Lire<uintptr_t>(A), Lire<uintptr_t>(B)); }
// Exact and with the time included, so two moments of one day differ. ComparerMois is the coarser
// choice.
int TBaseComparer::ComparerDate(const void* A, const void* B) { return Trois(Lire<double>(A), Lire<double>(B)); }
int TBaseComparer::ComparerDouble(const void* A, const void* B) { return Trois(Lire<double>(A), Lire<double>(B)); }
// The Real comparers apply the tolerance of ComparerReels, whereas ComparerDouble is exact.
int TBaseComparer::ComparerReal(const void* A, const void* B) { return ComparerReels(Lire<double>(A), Lire<double>(B)); }
int TBaseComparer::ComparerRealSingle(const void* A, const void* B) { return ComparerReels(Lire<float>(A), Lire<float>(B)); }
int TBaseComparer::ComparerRealExtended(const void* A, const void* B)
{
    // Narrowed to double first, so a difference beyond double precision is lost before the
    // comparison.
    return ComparerReels(double(Lire<long double>(A)), double(Lire<long double>(B)));
}
// Any two moments of one month are equal: 45292 and 45322, the first and last days of January
// 2024, both give 24289.
int TBaseComparer::ComparerMois(const void* A, const void* B) { return Trois(MoisDe(Lire<double>(A)), MoisDe(Lire<double>(B))); }

int TBaseComparer::ComparerString(const void* A, const void* B)
{
    // The addresses must be those of live QString objects, which are used in place and not copied.
    return ComparerLocale(*static_cast<const QString*>(A), *static_cast<const QString*>(B), false);
}

int TBaseComparer::ComparerTexte(const void* A, const void* B)
{
    return ComparerLocale(*static_cast<const QString*>(A), *static_cast<const QString*>(B), true);
}

int TBaseComparer::ComparerShortString(const void* A, const void* B)
{
    return ComparerLocale(TexteShortString(A), TexteShortString(B), false);
}

int TBaseComparer::ComparerShortTexte(const void* A, const void* B)
{
    return ComparerLocale(TexteShortString(A), TexteShortString(B), true);
}

int TBaseComparer::ComparerTGUID(const void* A, const void* B)
{
    // Byte by byte as laid out on the wire: D1, D2, D3 little-endian, then D4.
    const TGUID a = Lire<TGUID>(A), b = Lire<TGUID>(B);
    uint8_t x[16], y[16];
    std::memcpy(x, &a.D1, 4); std::memcpy(x + 4, &a.D2, 2); std::memcpy(x + 6, &a.D3, 2); std::memcpy(x + 8, a.D4.data(), 8);
    std::memcpy(y, &b.D1, 4); std::memcpy(y + 4, &b.D2, 2); std::memcpy(y + 6, &b.D3, 2); std::memcpy(y + 8, b.D4.data(), 8);
    // The order is that of the bytes, not of the numbers. On a little-endian machine a D1 of
    // 0x00000100 starts with byte 00 and sorts before 0x00000001, which starts with 01.
    for (int i = 0; i < 16; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// --------------------------------------------------------------- serialisers

using F = IFormatterTypesSimples;
using M = TypeModeSerialisation;

int32_t TBaseSerialiseur::SerialiserBool(M m, void* c, F* f)
{
    // Through a byte: a stored value other than 0 or 1 is not a valid C++ bool.
    auto* o = static_cast<uint8_t*>(c);
    if (m == M::mSerialise)
        return f->WriteBoolean(*o != 0);
    bool b = false;
    const int32_t n = f->ReadBoolean(b);
    // Stores a clean 0 or 1, so a byte of 2 is written as true and comes back as 1.
    if (n >= 0)
        *o = b ? 1 : 0;
    return n;
}
int32_t TBaseSerialiseur::SerialiserChar(M m, void* c, F* f) { return Direct<char16_t>(m, c, &F::WriteChar, &F::ReadChar, f); }
int32_t TBaseSerialiseur::SerialiserShortInt(M m, void* c, F* f) { return Direct<int8_t>(m, c, &F::WriteShortInt, &F::ReadShortInt, f); }
int32_t TBaseSerialiseur::SerialiserSmallInt(M m, void* c, F* f) { return Direct<int16_t>(m, c, &F::WriteSmallInt, &F::ReadSmallInt, f); }
// The names cross: this one uses the formatter's Integer operations and SerialiserInteger its
// LongInt ones. Both are 32 bits wide, and what matters is that writing and reading use the same
// pair.
int32_t TBaseSerialiseur::SerialiserLongInt(M m, void* c, F* f) { return Direct<int32_t>(m, c, &F::WriteInteger, &F::ReadInteger, f); }
int32_t TBaseSerialiseur::SerialiserInt64(M m, void* c, F* f) { return Direct<int64_t>(m, c, &F::WriteInt64, &F::ReadInt64, f); }
int32_t TBaseSerialiseur::SerialiserInteger(M m, void* c, F* f) { return Direct<int32_t>(m, c, &F::WriteLongInt, &F::ReadLongInt, f); }
int32_t TBaseSerialiseur::SerialiserByte(M m, void* c, F* f) { return Direct<uint8_t>(m, c, &F::WriteByte, &F::ReadByte, f); }
int32_t TBaseSerialiseur::SerialiserWord(M m, void* c, F* f) { return Direct<uint16_t>(m, c, &F::WriteWord, &F::ReadWord, f); }
// Crossed in the same way, with LongWord using the Cardinal operations and Cardinal the LongWord
// ones.
int32_t TBaseSerialiseur::SerialiserLongWord(M m, void* c, F* f) { return Direct<uint32_t>(m, c, &F::WriteCardinal, &F::ReadCardinal, f); }
int32_t TBaseSerialiseur::SerialiserCardinal(M m, void* c, F* f) { return Direct<uint32_t>(m, c, &F::WriteLongWord, &F::ReadLongWord, f); }
int32_t TBaseSerialiseur::SerialiserSingle(M m, void* c, F* f) { return Direct<float>(m, c, &F::WriteSingle, &F::ReadSingle, f); }
int32_t TBaseSerialiseur::SerialiserDouble(M m, void* c, F* f) { return Direct<double>(m, c, &F::WriteDouble, &F::ReadDouble, f); }
int32_t TBaseSerialiseur::SerialiserExtended(M m, void* c, F* f) { return Direct<Extended>(m, c, &F::WriteExtended, &F::ReadExtended, f); }
int32_t TBaseSerialiseur::SerialiserReal(M m, void* c, F* f) { return Direct<double>(m, c, &F::WriteReal, &F::ReadReal, f); }
int32_t TBaseSerialiseur::SerialiserTDateTime(M m, void* c, F* f) { return Direct<double>(m, c, &F::WriteDateTime, &F::ReadDateTime, f); }
int32_t TBaseSerialiseur::SerialiserGUID(M m, void* c, F* f)
{
    auto* g = static_cast<TGUID*>(c);
    // The formatter works on the field itself, with no temporary in between, so what a failed read
    // leaves there is up to the formatter.
    return m == M::mSerialise ? f->WriteGUID(*g) : f->ReadGUID(*g);
}

int32_t TBaseSerialiseur::SerialiserString(M m, void* c, F* f)
{
    auto* s = static_cast<QString*>(c);
    return m == M::mSerialise ? f->WriteString(*s) : f->ReadString(*s);
}

int32_t TBaseSerialiseur::SerialiserShortString(M m, void* c, F* f)
{
    auto* o = static_cast<uint8_t*>(c);
    if (m == M::mSerialise)
        return f->WriteString(TexteShortString(o));
    QString s;
    const int32_t n = f->ReadString(s);
    // Cut to 255 bytes after encoding, because the length has to fit in the single byte in front.
    // Storage must have room for that byte plus 255 more.
    const QByteArray b = TEncodage::Ansi()->GetBytes(s).left(255);
    o[0] = uint8_t(b.size());
    std::memcpy(o + 1, b.constData(), std::size_t(b.size()));
    return n;
}

int32_t TBaseSerialiseur::SerialiserTClass(M m, void* c, F* f)
{
    // The field holds a pointer to a class description, and it is that pointer which is read or
    // replaced.
    auto* classe = static_cast<const TClasse**>(c);
    return m == M::mSerialise ? f->WriteClasse(*classe) : f->ReadClasse(*classe);
}

// The value takes one byte in memory but travels through the same operations as SerialiserInteger,
// so either function can read what the other wrote. The SmallInt, Byte and Word variants below
// follow the same scheme.
int32_t TBaseSerialiseur::SerialiserIntegerDepuisShortInt(M m, void* c, F* f)
{
    return Elargi<int8_t, int32_t>(m, c, &F::WriteLongInt, &F::ReadLongInt, f);
}
int32_t TBaseSerialiseur::SerialiserIntegerDepuisSmallInt(M m, void* c, F* f)
{
    return Elargi<int16_t, int32_t>(m, c, &F::WriteLongInt, &F::ReadLongInt, f);
}
int32_t TBaseSerialiseur::SerialiserIntegerDepuisByte(M m, void* c, F* f)
{
    return Elargi<uint8_t, int32_t>(m, c, &F::WriteLongInt, &F::ReadLongInt, f);
}
int32_t TBaseSerialiseur::SerialiserIntegerDepuisWord(M m, void* c, F* f)
{
    return Elargi<uint16_t, int32_t>(m, c, &F::WriteLongInt, &F::ReadLongInt, f);
}
int32_t TBaseSerialiseur::SerialiserRealDepuisSingle(M m, void* c, F* f)
{
    // Every float fits exactly in a double, so a value written here reads back unchanged.
    return Elargi<float, double>(m, c, &F::WriteReal, &F::ReadReal, f);
}
int32_t TBaseSerialiseur::SerialiserRealDepuisExtended(M m, void* c, F* f)
{
    // Written as a double, so any precision a long double has beyond that is dropped.
    return Elargi<long double, double>(m, c, &F::WriteReal, &F::ReadReal, f);
}
int32_t TBaseSerialiseur::SerialiserCharDepuisAnsiChar(M m, void* c, F* f)
{
    // The character goes through Windows-1252 both ways, as the platform's Char conversion did.
    auto* o = static_cast<uint8_t*>(c);
    // Decodes a one-byte string and sends its first UTF-16 unit. In Windows-1252 the byte 0x80
    // goes out as U+20AC, and reading U+20AC gives 0x80 back.
    if (m == M::mSerialise)
        return f->WriteChar(TEncodage::Ansi()->GetString(QByteArray(1, char(*o))).at(0).unicode());
    char16_t u = 0;
    const int32_t n = f->ReadChar(u);
    // As in Elargi, a negative result leaves the stored byte untouched.
    if (n >= 0)
        *o = uint8_t(TEncodage::Ansi()->GetBytes(QString(QChar(u))).at(0));
    return n;
}

} // namespace sorv

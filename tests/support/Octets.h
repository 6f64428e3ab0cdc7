#pragma once
// Byte fixtures written by hand in the tests: hex text, and values laid out
// as the formats write them (little-endian).

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace sorv {

// Hex digits; spaces (and any other non-hex character) are skipped.
inline QByteArray Hex(const char* texte)
{
    return QByteArray::fromHex(QByteArray(texte).replace(' ', ""));
}

inline QByteArray Entier(int32_t n)
{
    return QByteArray(reinterpret_cast<const char*>(&n), 4);
}

// A 32-bit length, then the bytes.
inline QByteArray Chaine(const char* s)
{
    const QByteArray b(s);
    return Entier(int32_t(b.size())) + b;
}

// The raw bytes of a value.
inline QByteArray Octets(const void* p, std::size_t n)
{
    return QByteArray(static_cast<const char*>(p), qsizetype(n));
}

} // namespace sorv

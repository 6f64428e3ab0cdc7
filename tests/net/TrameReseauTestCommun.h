#pragma once
// Helpers shared by the frame and transport tests.

#include "net/wire/TrameReseau.h"
#include "tests/support/Octets.h"

#include <QByteArray>

#include <zlib.h>

namespace sorv {

// A zlib stream of one stored (uncompressed) deflate block: 78 01, then
// BFINAL=1 BTYPE=00, LEN, NLEN, the bytes, and the Adler-32 big-endian.
inline QByteArray ZlibStocke(const QByteArray& AOctets)
{
    QByteArray z = Hex("7801");
    const auto n = uint16_t(AOctets.size());
    z.append(char(1));
    z.append(char(n & 0xFF)).append(char(n >> 8));
    z.append(char(~n & 0xFF)).append(char((~n >> 8) & 0xFF));
    z.append(AOctets);
    const uLong a = adler32(1, reinterpret_cast<const Bytef*>(AOctets.constData()), uInt(AOctets.size()));
    z.append(char(a >> 24)).append(char(a >> 16)).append(char(a >> 8)).append(char(a));
    return z;
}

// Version 1, format, 32-bit length, body.
inline QByteArray Trame(uint8_t AFormat, const QByteArray& ACorps)
{
    QByteArray t;
    t.append(char(1)).append(char(AFormat));
    const auto l = uint32_t(ACorps.size());
    t.append(char(l)).append(char(l >> 8)).append(char(l >> 16)).append(char(l >> 24));
    return t + ACorps;
}

inline QByteArray TrameCompressee(const QByteArray& AMessage)
{
    return Trame(1, ZlibStocke(AMessage));
}

inline TypeFormatFluxDonnees FluxFormat(uint8_t AFormat, const QString& ACle = {})
{
    TypeFormatFluxDonnees f;
    f.Format = AFormat;
    f.Cle = ACle;
    return f;
}

} // namespace sorv

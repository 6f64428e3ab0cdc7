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

// The format-1 frame of a message of any size, deflated by plain zlib.
inline QByteArray TrameZlib(const QByteArray& AMessage)
{
    uLongf n = compressBound(uLong(AMessage.size()));
    QByteArray z(qsizetype(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(AMessage.constData()),
                  uLong(AMessage.size()), 1) != Z_OK)
        return {};
    z.truncate(qsizetype(n));
    return Trame(1, z);
}

// Plain zlib on a whole stream, in 64 KiB pieces, until it ends, fails or
// has given more than AMax bytes: what it gave, its last answer and words.
struct SortieZlib {
    QByteArray Octets;
    int Retour = Z_OK;
    QString Mots;
};

inline SortieZlib InflerParZlib(const QByteArray& AFlux, int64_t AMax)
{
    SortieZlib r;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return r;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AFlux.constData()));
    z.avail_in = uInt(AFlux.size());
    while (r.Retour == Z_OK && r.Octets.size() <= AMax) {
        char morceau[64 << 10];
        z.next_out = reinterpret_cast<Bytef*>(morceau);
        z.avail_out = uInt(sizeof morceau);
        r.Retour = inflate(&z, Z_NO_FLUSH);
        r.Octets.append(morceau, qsizetype(sizeof morceau - z.avail_out));
        if (r.Retour == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    r.Mots = QString::fromLatin1(z.msg ? z.msg : "incomplet");
    inflateEnd(&z);
    return r;
}

// Bytes that do not compress.
inline QByteArray Bruit(int64_t ATaille, uint32_t AGraine)
{
    QByteArray r(ATaille, Qt::Uninitialized);
    for (char& o : r) {
        AGraine = AGraine * 1103515245u + 12345u;
        o = char(AGraine >> 24);
    }
    return r;
}

// Text-like parameters that compress about as much as orders do.
inline QByteArray Texte(int64_t ATaille)
{
    static const char* const mots[] = {"client ", "ordre ", "base ", "utilisateur ", "1234 ", "relais "};
    QByteArray r;
    uint32_t g = 99;
    while (r.size() < ATaille) {
        g = g * 1103515245u + 12345u;
        r.append(mots[(g >> 16) % 6]);
    }
    r.truncate(ATaille);
    return r;
}

inline TypeFormatFluxDonnees FluxFormat(uint8_t AFormat, const QString& ACle = {})
{
    TypeFormatFluxDonnees f;
    f.Format = AFormat;
    f.Cle = ACle;
    return f;
}

} // namespace sorv

// The codec's inflation against plain zlib on the same stream, held to the
// size the message's header declares: the same bytes when zlib accepts it,
// the same error text when zlib refuses it, "too large" past the limit,
// and what the stream holds past the header's size left unread. Aborts on
// any other difference. First byte, bit 0:
// the rest is the stream as it is; else the rest is a message body that is
// compressed first (zlib, level from bits 1-4), its declared size taken
// from bits 5-7 (as is, shorter, longer), then one byte of the stream is
// changed where the next two bytes say, so that large valid and nearly
// valid streams come often.
#include "net/wire/TrameReseau.h"

#include <QtEndian>

#include <zlib.h>

#include <cstdlib>

using namespace sorv;

namespace {

constexpr int64_t Limite = 1 << 20;
const QString TropGrand = QStringLiteral("Message décompressé trop grand");

// What zlib alone makes of the stream, with the message's rule on top: a
// header declaring more than the limit is refused, and the stream inflates
// into the size its header declares, no further (what follows is not read).
// The bytes, or the error text.
bool Reference(const QByteArray& AFlux, QByteArray& AOctets, QString& AErreur)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        abort();
    int64_t capacite = Limite + 1;
    char entete[TailleEnteteMessage];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AFlux.constData()));
    z.avail_in = uInt(AFlux.size());
    z.next_out = reinterpret_cast<Bytef*>(entete);
    z.avail_out = uInt(sizeof entete);
    const int retEntete = inflate(&z, Z_NO_FLUSH);
    if ((retEntete == Z_OK || retEntete == Z_STREAM_END) && z.avail_out == 0) {
        const int64_t annonce = TailleEnteteMessage + int64_t(qFromLittleEndian<uint32_t>(entete + 11));
        if (annonce > Limite) {
            inflateEnd(&z);
            AErreur = TropGrand;
            return false;
        }
        capacite = annonce;
    }
    if (inflateReset(&z) != Z_OK)
        abort();
    static QByteArray sortie(Limite + 1, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AFlux.constData()));
    z.avail_in = uInt(AFlux.size());
    z.next_out = reinterpret_cast<Bytef*>(sortie.data());
    z.avail_out = uInt(capacite);
    const int ret = inflate(&z, Z_FINISH);
    bool ok = false;
    if (ret == Z_STREAM_END && z.total_out <= uLong(Limite)) {
        ok = true;
        AOctets = sortie.left(int64_t(z.total_out));
    } else if (z.avail_out == 0 && capacite > Limite) {
        AErreur = TropGrand;
    } else if ((ret == Z_OK || ret == Z_BUF_ERROR) && z.avail_out == 0) {
        // Full: the declared size is out.
        ok = true;
        AOctets = sortie.left(capacite);
    } else {
        AErreur = QStringLiteral("Flux compressé invalide (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "incomplet"));
    }
    inflateEnd(&z);
    return ok;
}

QByteArray Compresser(const uint8_t* AData, size_t ATaille, int ANiveau, int AAnnonce)
{
    QByteArray message = TCodecTrame::ConstruireMessage(1, 6, TypeInfosEchange{}, AData, int64_t(ATaille));
    if (AAnnonce == 1)
        qToLittleEndian<uint32_t>(uint32_t(ATaille / 2), message.data() + 11);
    else if (AAnnonce == 2)
        qToLittleEndian<uint32_t>(uint32_t(ATaille * 3 + 7), message.data() + 11);
    uLongf n = compressBound(uLong(message.size()));
    QByteArray z(int64_t(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(message.constData()),
                  uLong(message.size()), ANiveau)
        != Z_OK)
        abort();
    z.truncate(int64_t(n));
    return z;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCodecTrame codec;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    QByteArray flux;
    if (!(mode & 1)) {
        flux = QByteArray(reinterpret_cast<const char*>(data + 1), int64_t(size - 1));
    } else {
        if (size < 3)
            return 0;
        flux = Compresser(data + 3, size - 3, (mode >> 1) % 10, (mode >> 5) % 3);
        const size_t position = size_t(data[1]) << 8 | data[2];
        if (position < size_t(flux.size()) * 2)
            flux[qsizetype(position / 2)] = char(flux[qsizetype(position / 2)] ^ (position & 1 ? 0x01 : 0x80));
    }

    QByteArray attendu;
    QString erreurAttendue;
    const bool ok = Reference(flux, attendu, erreurAttendue);
    try {
        const QByteArray obtenu = codec.Decompresser(flux.constData(), flux.size(), Limite);
        if (!ok || obtenu != attendu)
            abort();
    } catch (const EErreurDecodageTrame& e) {
        // The limit passed and a fault in the stream: whichever is met first
        // is told; both are refusals.
        if (ok || (e.Message() != erreurAttendue && e.Message() != TropGrand && erreurAttendue != TropGrand))
            abort();
    }
    return 0;
}

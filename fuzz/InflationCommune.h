#pragma once
// The codec's inflation held against plain zlib on the same stream, for the
// inflation targets: the message's rule on zlib's reading, and an abort on
// any difference.
#include "net/wire/TrameReseau.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace sorv::fuzz {

constexpr int64_t LimiteInflation = 1 << 20;

inline const QString& TexteTropGrand()
{
    static const QString texte = QStringLiteral("Message décompressé trop grand");
    return texte;
}

// What plain zlib makes of the whole stream, with the message's rule on
// top: a header declaring more than the limit is refused; the stream must
// end with its check and inflate, all of it, to no more than the limit;
// the message is what its header declares of it. The bytes, or the error
// text.
inline bool ReferenceZlib(const QByteArray& AFlux, QByteArray& AOctets, QString& AErreur)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        abort();
    static QByteArray sortie(LimiteInflation + 1, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AFlux.constData()));
    z.avail_in = uInt(AFlux.size());
    z.next_out = reinterpret_cast<Bytef*>(sortie.data());
    z.avail_out = uInt(sortie.size());
    const int ret = inflate(&z, Z_FINISH);
    const int64_t produit = int64_t(z.total_out);
    const bool entete = produit >= TailleEnteteMessage;
    const int64_t annonce =
        entete ? TailleEnteteMessage + int64_t(qFromLittleEndian<uint32_t>(sortie.constData() + 11)) : 0;
    bool ok = false;
    // zlib stops at a fault: output past the limit came before it.
    if ((entete && annonce > LimiteInflation) || produit > LimiteInflation) {
        AErreur = TexteTropGrand();
    } else if (ret == Z_STREAM_END) {
        ok = true;
        // A header declaring more than the stream holds keeps what is there.
        AOctets = sortie.left(entete ? std::min(annonce, produit) : produit);
    } else {
        AErreur = QStringLiteral("Flux compressé invalide (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "incomplet"));
    }
    inflateEnd(&z);
    return ok;
}

// The codec's answer must be zlib's: the same bytes, or a refusal in the
// same words.
inline void ComparerAZlib(TCodecTrame& ACodec, const QByteArray& AFlux)
{
    QByteArray attendu;
    QString erreurAttendue;
    const bool ok = ReferenceZlib(AFlux, attendu, erreurAttendue);
    try {
        const QByteArray obtenu = ACodec.Decompresser(AFlux.constData(), AFlux.size(), LimiteInflation);
        if (!ok || obtenu != attendu)
            abort();
    } catch (const EErreurDecodageTrame& e) {
        // The limit passed and a fault in the stream: whichever is met first
        // is told; both are refusals.
        if (ok || (e.Message() != erreurAttendue && e.Message() != TexteTropGrand() && erreurAttendue != TexteTropGrand()))
            abort();
    }
}

} // namespace sorv::fuzz

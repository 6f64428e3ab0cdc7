// The codec's inflation against plain zlib on the same stream, held to the
// size the message's header declares: the same bytes when zlib accepts the
// whole stream, the same error text when zlib refuses it, "too large" past
// the limit, and what the stream holds past the header's size read to its
// end but not kept. Aborts on any other difference. First byte, bit 0:
// the rest is the stream as it is; else the rest is a message body that is
// compressed first (zlib, level from bits 1-4), its declared size taken
// from bits 5-7 (as is, shorter, longer), then one byte of the stream is
// changed where the next two bytes say, so that large valid and nearly
// valid streams come often.
#include "fuzz/InflationCommune.h"

#include <QtEndian>

#include <zlib.h>

#include <cstdlib>

using namespace sorv;
using namespace sorv::fuzz;

namespace {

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

    ComparerAZlib(codec, flux);
    return 0;
}

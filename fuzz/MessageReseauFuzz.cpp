// Reads arbitrary bytes as the zlib body of a format-1 frame and as an
// inflated message: a message or EErreurDecodageTrame, never a crash.
#include "net/wire/TrameReseau.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCodecTrame codec;
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    TMessageRecu message;
    try {
        TCodecTrame::LireMessage(octets, message);
    } catch (const EErreurDecodageTrame&) {
    }
    try {
        TCodecTrame::LireMessage(codec.Decompresser(octets.constData(), octets.size()), message);
    } catch (const EErreurDecodageTrame&) {
    }
    return 0;
}

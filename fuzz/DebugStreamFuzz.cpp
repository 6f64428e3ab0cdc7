// Decodes arbitrary bytes as a debug stream: a clean list or EReadError.
#include "core/types/ChampsRTTI.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        TDebugStream::Decoder(data, int64_t(size));
    } catch (const EReadError&) {
    }
    return 0;
}

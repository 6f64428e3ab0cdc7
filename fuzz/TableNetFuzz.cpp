// Reads arbitrary bytes as the body of a table item, plain and with value
// sizes: articles or a clean exception, never a crash or a huge allocation.
#include "fuzz/NetBaseFuzzCommun.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TBaseFuzz* b = new TBaseFuzz;
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int sized = 0; sized < 2; ++sized) {
        b->baseXi->GetTableFromIndex(0)->Vider();
        TMemoryStream flux(octets);
        Possede<TBinaryFormatter> f(sized ? New<TBinaryFormatterWithSize>(&flux) : New<TBinaryFormatter>(&flux));
        try {
            b->Articles()->Deserialiser(f.get(), TFSComplet::Format());
        } catch (const std::exception&) {
        }
    }
    return 0;
}

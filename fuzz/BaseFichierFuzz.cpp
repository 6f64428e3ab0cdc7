// Reads arbitrary bytes as a whole base file (headers, sections, table
// bodies, commands): a loaded base or a clean refusal, never a crash or an
// allocation sized from a bad length.
#include "fuzz/NetBaseFuzzCommun.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TBaseFuzz* b = new TBaseFuzz(true);
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    IFichierNetBase* fichier = b->base->GetFichierNetBase();
    fichier->Fermer();
    fichier->SetFichierReseau(new TFichierReseau(new TMemoryStream(octets), true, nullptr));
    IPtr<IResultat> r;
    try {
        b->base->Lire(nullptr, nullptr, r);
    } catch (const std::exception&) {
    }
    b->base->SetVersions(TypeVersion::Create({1, 0, 0}), true);
    return 0;
}

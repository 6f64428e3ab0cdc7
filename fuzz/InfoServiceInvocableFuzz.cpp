// Reads a service description as a peer would send it, then checks it
// against the local descriptions. Every failure must be a clean exception.
#include "core/invoke/InfoServiceInvocable.h"
#include "core/object/Resultat.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool pret = [] { RegisterCoreTypes(); return true; }();
    (void)pret;
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    TMemoryStream flux(octets);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux, false, uint8_t(1)));
    try {
        IPtr<IInfoServiceInvocable> i = NouvelleInfoServiceInvocable();
        i->Deserialiser(f.get(), TFSComplet::Format());
        i->SansSortie(true);
        TRegistreServicesInvocables::Accepter(i.get());
    } catch (const Exception&) {
    }
    return 0;
}

// Reads arbitrary bytes as typed parameters (complete and elements forms)
// and as a string array. Every failure must be a clean exception.
#include "core/object/BinaryFormatter.h"
#include "core/params/Parametre.h"
#include "core/params/TableauSerialisable.h"
#include "net/wire/IPAddress.h"
#include "store/base/ResultatBase.h"

using namespace sorv;

// Takes no selector byte: each input goes through all four readers in turn, so a seed made for one
// form also tries the others. The try sits inside the loop, so a refusal in one case does not keep
// the next from running.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static local's initialiser runs once per process, on the first input, so the types are
    // registered before any read and not again on later inputs.
    static bool pret = [] {
        RegisterCoreTypes();
        RegisterStoreTypes();
        RegisterNetTypes();
        DeclarerMetaInfoParametres();
        return true;
    }();
    (void)pret;
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int cas = 0; cas < 4; ++cas) {
        // A new stream for each case, so every reader starts at byte 0 however far the last one
        // got. Declared before f, it is destroyed after the formatter that was given its address.
        TMemoryStream flux(octets);
        auto f = NewPossede<TBinaryFormatter>(&flux, false);
        try {
            switch (cas) {
            case 0: {
                auto t = NewPossede<TArrayOfString>();
                t->Deserialiser(f.get(), TFSComplet::Format());
                // A copy outlives its source and still writes itself.
                auto copie = NewPossede<TArrayOfString>();
                copie->Assign(t.get());
                t.reset();
                auto w = NewPossede<TBinaryFormatter>();
                copie->Serialiser(w.get(), TFSComplet::Format());
                break;
            }
            case 1: {
                auto p = NewPossede<TParametreObject>();
                p->Deserialiser(f.get(), TFSComplet::Format());
                break;
            }
            case 2: {
                auto p = NewPossede<TParametreDomaine>();
                p->Deserialiser(f.get(), TFSComplet::Format());
                break;
            }
            default:
                LibererObjet(f->ReadObject(TFSComplet::Format()));
                break;
            }
        } catch (const Exception&) {
        }
    }
    return 0;
}

// Reads arbitrary bytes with the binary formatter: typed values, arrays,
// sized blocks and objects by name. Every failure must be a clean exception.
#include "core/object/BinaryFormatter.h"
#include "core/object/Resultat.h"

#include <QCoreApplication>

using namespace sorv;

namespace sorv {
enum class ECouleur : uint8_t { Rouge, Vert, Bleu };
SORV_TYPEINFO_ENUM(ECouleur, "Rouge", "Vert", "Bleu")
} // namespace sorv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool pret = [] { RegisterCoreTypes(); return true; }();
    (void)pret;
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        for (int sized = 0; sized < 2; ++sized) {
            TMemoryStream flux(octets);
            Possede<TBinaryFormatter> f(sized ? New<TBinaryFormatterWithSize>(&flux, false, mode)
                                              : New<TBinaryFormatter>(&flux, false, mode));
            try {
                int32_t i = 0;
                QString s;
                Extended e = 0;
                TGUID g;
                std::vector<int32_t> tableau;
                std::vector<QString> chaines;
                ECouleur c{};
                f->ReadInteger(i);
                f->ReadString(s);
                f->ReadExtended(e);
                f->ReadGUID(g);
                f->ReadTypeInfo(&tableau, TypeInfo<std::vector<int32_t>>());
                f->ReadTypeInfo(&chaines, TypeInfo<std::vector<QString>>());
                f->ReadTypeInfo(&c, TypeInfo<ECouleur>());
                f->BeginReadBlock(QString());
                f->ReadString(s);
                f->EndReadBlock();
                IPtr<IInterface> o;
                f->ReadObjet(TFSComplet::Format(), o);
                TObject* x = f->ReadObject(TFSComplet::Format());
                // What was read stays usable until its owner frees it.
                try {
                    Possede<TBinaryFormatter> w(New<TBinaryFormatter>());
                    w->WriteObjet(o.get(), TFSComplet::Format());
                    w->WriteObject(x, TFSComplet::Format());
                } catch (const Exception&) {
                }
                LibererObjet(x);
            } catch (const Exception&) {
            }
        }
    }
    return 0;
}

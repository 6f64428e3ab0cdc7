// The update service's answer: the SOAP envelope (first byte even) or the
// answer document inside it; a bad text is a clean exception.
#include "app/update/MajAuto.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray texte(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        const QByteArray document = (data[0] & 1) ? texte : ReponseSoapMaj(texte);
        const TypeReponseMaj r = LireReponseMaj(document);
        if (r.Version.Numeros.size() != 0 && r.Version.Numeros.size() != 4)
            __builtin_trap();
    } catch (const Exception&) {
    }
    return 0;
}

// Feeds arbitrary text to the security page's reading of the settings text.
// Every failure must be a clean exception; what the page writes must read
// back to the same text.
#include "relay/windows/pages/TexteParametreSecurite.h"

#include <cstdlib>

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TypeParametresSecuritePage lus;
    try {
        AppliquerTexte(texte, lus);
    } catch (const EConvertError&) {
        return 0;
    }
    const QString ecrit = ConstruireTexte(lus);
    TypeParametresSecuritePage relus;
    AppliquerTexte(ecrit, relus);
    if (ConstruireTexte(relus) != ecrit)
        std::abort();
    return 0;
}

// The texts of a language module (CHAINES) then a resource-string list
// (DRC) read into one table: entries, or a clear error.
#include "app/files/FichierTexte.h"
#include "app/language/Traduction.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses where the rest goes.
    if (size == 0)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static TModuleCode module(QStringLiteral("fuzz"), QString(), {});
    TTableTraductions table;
    try {
        if (data[0] & 1) {
            TDictionnaireTraductions::ChargerChaines(octets, table);
        } else {
            TMemoryStream flux(octets);
            QString texte;
            LireContenuFlux(flux, texte, TEncodage::Ansi(), nullptr);
            TDictionnaireTraductions::AnalyserDRC(table, texte, &module);
        }
    } catch (const Exception&) {
    }
    return 0;
}

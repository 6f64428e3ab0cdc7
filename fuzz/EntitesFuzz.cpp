// Decodes arbitrary text as character entities: a text or EConvertError.
#include "app/files/EntitesSgml.h"
#include "app/files/FichierTexte.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as a text file would give them, then its entities.
    TMemoryStream flux(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString texte;
    LireContenuFlux(flux, texte, TEncodage::UTF8(), nullptr);
    static const TEntitesXml table;
    for (bool garder : {false, true}) {
        try {
            DecoderEntites(texte, table, garder);
        } catch (const EConvertError&) {
        }
    }
    return 0;
}

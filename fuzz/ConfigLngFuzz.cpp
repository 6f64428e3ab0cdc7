// Config.lng as any bytes: the choice of a module and the settings lines
// give a path, nothing, or "Fichier Config.lng incorrect".
#include "app/files/FichierTexte.h"
#include "app/language/ChangementDeLangue.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream flux(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString texte;
    LireContenuFlux(flux, texte, TEncodage::Ansi(), nullptr);
    texte = AjusterFinsDeLigne(texte, TStyleFinDeLigne::tlbsCRLF);
    TChangementDeLangue::ValeurReglage(texte, SCheminMiseAJour);
    for (bool verif : {false, true}) {
        try {
            TChangementDeLangue::ChoisirModule(texte, QStringLiteral("fr-FR"), QStringLiteral("fr"),
                                               QStringLiteral("/programme/"), verif,
                                               [](const QString& c) { return c.size() % 2 == 0; });
        } catch (const Exception&) {
        }
    }
    return 0;
}

// Loads arbitrary text as XML and reads and edits it with the helpers, as
// the settings document does with a file it finds on disk.
#include "core/text/XMLFormateur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sorv;
    const QByteArray texte(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        DocumentXML d = ChargerXML(texte);
        TNoeudXML racine = xmlDocGetRootElement(d.get());
        QString v;
        LireValeurNoeud(racine, QStringLiteral("@VERSION"), v);
        LireTexteNoeud(racine, QStringLiteral("*[1]"), QString(), v);
        (void)LireEntierNoeud(racine, QStringLiteral("*[2]"), 0);
        (void)LireBooleenNoeud(racine, QStringLiteral("*[3]"), false);
        TXMLFormateur::TrierNoeudsFils(racine, QStringLiteral("NOM"));
        if (racine->children && racine->children->type == XML_ELEMENT_NODE)
            TXMLFormateur::SupprimerElement(racine->children);
        TXMLFormateur::AjouterElement(racine, QStringLiteral("X"), QStringLiteral("1"), 0);
        (void)TexteXML(racine);
    } catch (const Exception&) {
    }
    return 0;
}

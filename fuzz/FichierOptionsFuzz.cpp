// Reads arbitrary bytes as a developer option file, then as a set text:
// a tree or a clear error, never a crash; what was read writes back.
#include "app/options/SauvegardeurXML.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        DocumentXML doc = ChargerXML(octets);
        TProprietes p;
        TSauvegardeurXML::LireXML(p, xmlDocGetRootElement(doc.get()));
        DocumentXML sortie = NouveauDocumentXML(QStringLiteral("Options"));
        TSauvegardeurXML::EcrireXML(p, xmlDocGetRootElement(sortie.get()));
        for (const TypeCoupleEnumere& c : p.Feuilles())
            (void)c.ValeurProp->TypeProp;
    } catch (const Exception&) {
    }
    TypeSetOf s{};
    if (TEncodageSetOf::DecoderChaineEnSetOf(QString::fromUtf8(octets), s)) {
        QString t;
        TEncodageSetOf::EncoderSetOfEnCHaine(t, s);
        TypeSetOf relu{};
        if (!TEncodageSetOf::DecoderChaineEnSetOf(t, relu) || relu != s)
            __builtin_trap();
    }
    return 0;
}

// Reads arbitrary text as the stored form of a credential, then deciphers
// it: a value or EConvertError / "Erreur de déchiffrement.", nothing else.
#include "store/credentials/LoginChiffre.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray clair;
    TryDechiffrerOctets(octets, clair);
    TypeMotDePasseChiffre m;
    try {
        m.DepuisChaineHexa(QString::fromLatin1(octets));
        QString texte;
        TryDechiffrerTexte(m.FValeurChiffree, texte);
    } catch (const EConvertError&) {
    }
    return 0;
}

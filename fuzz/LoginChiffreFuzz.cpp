// Reads arbitrary text as the stored form of a credential, then deciphers
// it: a value or EConvertError / "Erreur de déchiffrement.", nothing else.
// The same bytes are also read as the old fixed forms of earlier base files
// (a password in the first 28 bytes, a login in the first 68), which are
// enciphered again in the current form and must decipher to the same text.
#include "store/credentials/LoginChiffre.h"

#include <cstdlib>
#include <cstring>

using namespace sorv;

namespace {

void Verifier(bool ACondition)
{
    if (!ACondition)
        std::abort();
}

template <class T>
void VerifierForme(const T& AValeur, const QString& AAttendu)
{
    // Kept as UTF-8: an unpaired surrogate of a damaged file does not survive.
    Verifier(AValeur.EnClair() == QString::fromUtf8(TrimEspacesEtControles(AAttendu).toUtf8()));
    T relu;
    relu.DepuisChaineHexa(AValeur.VersChaineHexa());
    Verifier(relu.FValeurChiffree == AValeur.FValeurChiffree && relu.FModeComparaison == AValeur.FModeComparaison);
    Verifier(relu.MemeValeurQue(AValeur));
}

} // namespace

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
        (void)m.MemeValeurQue(QStringLiteral("secret"));
    } catch (const Exception&) {
    }

    if (size >= sizeof(TypeMotDePasseChiffreV1)) {
        TypeMotDePasseChiffreV1 v1;
        std::memcpy(&v1, data, sizeof v1);
        VerifierForme(TypeMotDePasseChiffre(v1), DechiffrerTexteFixe(&v1, sizeof v1));
    }
    if (size >= sizeof(TypeLoginChiffreV1)) {
        TypeLoginChiffreV1 v1;
        std::memcpy(&v1, data, sizeof v1);
        VerifierForme(TypeLoginChiffre(v1), DechiffrerTexteFixe(&v1, sizeof v1));
    }
    return 0;
}

/*
 * Encrypts and decrypts whole messages under a text key, with AES-128 in CBC mode behind a header.
 * The header holds the IV at byte 0, the MD5 of the clear text at 16, the total size at 32 and the
 * clear size at 36, both as little-endian int32; the encrypted body follows. The constructors
 * differ only in how they build the key text. The pointer methods do the work, and the QByteArray
 * ones size a buffer and call them. Inconsistent sizes throw everywhere, while a body that fails
 * decryption or its digest makes TryDechiffrer return false and Dechiffrer throw.
 */
#include "net/ChiffreurClientServeur.h"

#include "core/Chaine.h"
#include "core/Hachage.h"

#include <openssl/crypto.h>

#include <QtEndian>

#include <cstring>
#include <limits>

namespace sorv {

namespace {

// A credential never set gives an empty text.
QString Clair(const TCustomValeurChiffree& A)
{
    return A.EstVide() ? QString() : A.EnClair();
}

QString ClairNormalise(const TCustomValeurChiffree& A)
{
    return A.EstVide() ? QString() : A.EnClairNormalise();
}

} // namespace

const TClasse& TChiffreurClientServeur::Classe()
{
    static const TClasse c{"TChiffreurClientServeur", &TObject::Classe(), nullptr, nullptr};
    return c;
}

// The key text is used as given, with no normalisation and no '$' marks, so both ends need the
// very same text.
TChiffreurClientServeur::TChiffreurClientServeur(const QString& ACle)
    : FChiffreur(std::make_unique<TChiffreurAES128>(ACle, CRYPT_MODE_CBC))
{
}

TChiffreurClientServeur::TChiffreurClientServeur(const TypeLoginChiffre& ALogin, const TypeLoginChiffre& ALoginEtendu)
{
    // Both logins are joined in clear and normalised together; the '$' at each end is added
    // afterwards. An unset extended login still leaves its colon in the joined text. Any change
    // here gives another key, and messages made with the old one no longer decrypt.
    const QString texte =
        u'$' + NormaliserChaine(Clair(ALogin) + u':' + Clair(ALoginEtendu), ModeComparaisonSansCasseNiAccents) + u'$';
    FChiffreur = std::make_unique<TChiffreurAES128>(texte, CRYPT_MODE_CBC);
}

TChiffreurClientServeur::TChiffreurClientServeur(const TypeLoginChiffre& ALogin,
                                                 const TypeMotDePasseChiffre& AMotDePasse,
                                                 const TypeLoginChiffre& ALoginEtendu,
                                                 const TypeMotDePasseChiffre& AMotDePasseEtendu)
{
    // Here each part is normalised on its own before joining. With all four credentials unset the
    // text is "$-:-$".
    const QString texte = u'$' + ClairNormalise(ALogin) + u'-' + ClairNormalise(AMotDePasse) + u':'
        + ClairNormalise(ALoginEtendu) + u'-' + ClairNormalise(AMotDePasseEtendu) + u'$';
    FChiffreur = std::make_unique<TChiffreurAES128>(texte, CRYPT_MODE_CBC);
}

TChiffreurClientServeur::~TChiffreurClientServeur() = default;

int64_t TChiffreurClientServeur::TailleApresChiffrement(int64_t ATailleDonneesEnClair)
{
    return TChiffreurAES128::TailleAvecPadding(ATailleDonneesEnClair) + TailleEntete;
}

int32_t TChiffreurClientServeur::TailleApresDechiffrement(const void* ADonneesChiffrees,
                                                          int64_t ATailleDonneesChiffrees)
{
    if (!ADonneesChiffrees || ATailleDonneesChiffrees < TailleEntete)
        throw EExceptionChiffrement(0);
    const auto* d = static_cast<const uint8_t*>(ADonneesChiffrees);
    const int64_t t = qFromLittleEndian<int32_t>(d + 32);
    const int64_t p = qFromLittleEndian<int32_t>(d + 36);
    // A negative p is refused before it reaches the size computation. The announced total must
    // equal the bytes received and the clear size must lead to that same total, so a truncated or
    // lengthened message stops here, before any decryption.
    if (p < 0 || t != ATailleDonneesChiffrees || ATailleDonneesChiffrees != TailleApresChiffrement(p))
        throw EExceptionChiffrement(0);
    return int32_t(p);
}

void TChiffreurClientServeur::Chiffrer(const void* AAChiffrer, int64_t ATailleAChiffrer, void* AChiffre,
                                       int64_t ATailleChiffre)
{
    // The output must have exactly the computed size, and that size must fit the int32 header
    // fields. This also keeps the uint32_t cast for the MD5 lossless.
    if (ATailleAChiffrer < 0 || ATailleChiffre != TailleApresChiffrement(ATailleAChiffrer)
        || ATailleChiffre > std::numeric_limits<int32_t>::max())
        throw EExceptionChiffrement(0);
    auto* d = static_cast<uint8_t*>(AChiffre);
    const QByteArray iv = TChiffreurAES128::GenererVecteurInitialisation();
    std::memcpy(d, iv.constData(), 16);
    CalculerMD5(AAChiffrer, uint32_t(ATailleAChiffrer), d + 16);
    qToLittleEndian<int32_t>(int32_t(ATailleChiffre), d + 32);
    qToLittleEndian<int32_t>(int32_t(ATailleAChiffrer), d + 36);
    // FChiffreur holds the IV as state, so it is set again for each message; the copy in the
    // header lets the receiver set the same one.
    FChiffreur->SetVecteurInitialisation(iv);
    FChiffreur->Chiffrer(AAChiffrer, ATailleAChiffrer, d + TailleEntete, ATailleChiffre - TailleEntete);
}

bool TChiffreurClientServeur::TryDechiffrer(const void* AADechiffrer, int64_t ATailleADechiffrer, void* ADechiffre,
                                            int64_t ATailleDechiffre)
{
    const int32_t p = TailleApresDechiffrement(AADechiffrer, ATailleADechiffrer);
    if (ATailleDechiffre != p)
        throw EExceptionChiffrement(0);
    const auto* s = static_cast<const uint8_t*>(AADechiffrer);
    FChiffreur->SetVecteurInitialisation(QByteArray(reinterpret_cast<const char*>(s), 16));
    const int64_t corps = ATailleADechiffrer - TailleEntete;
    // Decryption goes to a scratch buffer of the full padded length, so ADechiffre stays untouched
    // until all checks have passed.
    QByteArray travail(corps, Qt::Uninitialized);
    int64_t n = 0;
    // The size test above confirms p only to within the padding; the length really decrypted must
    // equal it.
    bool ok = FChiffreur->TryDechiffrer(s + TailleEntete, travail.data(), corps, n) && n == p;
    if (ok) {
        uint8_t empreinte[16];
        CalculerMD5(travail.constData(), uint32_t(n), empreinte);
        // The time this comparison takes does not depend on where the digests differ.
        ok = CRYPTO_memcmp(empreinte, s + 16, 16) == 0;
    }
    if (ok && n > 0)
        std::memcpy(ADechiffre, travail.constData(), size_t(n));
    // Wiped on success and failure alike, since a refused message can also leave clear text here.
    OPENSSL_cleanse(travail.data(), size_t(travail.size()));
    return ok;
}

void TChiffreurClientServeur::Dechiffrer(const void* AADechiffrer, int64_t ATailleADechiffrer, void* ADechiffre,
                                         int64_t ATailleDechiffre)
{
    if (!TryDechiffrer(AADechiffrer, ATailleADechiffrer, ADechiffre, ATailleDechiffre))
        throw EExceptionChiffrement(0);
}

QByteArray TChiffreurClientServeur::Chiffrer(const QByteArray& AAChiffrer)
{
    QByteArray r(TailleApresChiffrement(AAChiffrer.size()), Qt::Uninitialized);
    Chiffrer(AAChiffrer.constData(), AAChiffrer.size(), r.data(), r.size());
    return r;
}

bool TChiffreurClientServeur::TryDechiffrer(const QByteArray& AADechiffrer, QByteArray& ADechiffre)
{
    const int32_t p = TailleApresDechiffrement(AADechiffrer.constData(), AADechiffrer.size());
    QByteArray r(p, Qt::Uninitialized);
    if (!TryDechiffrer(AADechiffrer.constData(), AADechiffrer.size(), r.data(), r.size()))
        return false;
    // Assigned only after success: on false the caller's array keeps its old content.
    ADechiffre = r;
    return true;
}

QByteArray TChiffreurClientServeur::Dechiffrer(const QByteArray& AADechiffrer)
{
    QByteArray r;
    if (!TryDechiffrer(AADechiffrer, r))
        throw EExceptionChiffrement(0);
    return r;
}

} // namespace sorv

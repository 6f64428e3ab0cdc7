/*
 * Wraps a byte block in a header and AES-128-CBC cipher text under a key derived from a text or
 * from credentials, and opens such blocks again. The layout is the vector at 0, the MD5 of the
 * plain text at 16, the total size at 32, the plain size at 36, both little-endian, and the cipher
 * text from 40. Opening checks the sizes first, then deciphers, then compares the digest.
 * Inconsistent sizes throw, while content that does not decipher or match gives false in the Try
 * methods. The vector, digest context and work buffer are shared by the calls, so one instance
 * handles one block at a time.
 */
#include "net/wire/ChiffreurClientServeur.h"

#include "core/text/Chaine.h"
#include "core/system/CryptographieMS.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QtEndian>

#include <cstring>
#include <limits>

namespace sorv {

namespace {

// Largest work buffer kept between blocks; a rare large block does not pin
// its memory for the life of the cipher (a codec keeps one per connection).
constexpr size_t TravailGarde = size_t(16) << 10;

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

SORV_DEFINIR_CLASSE(TChiffreurClientServeur, TObject, nullptr, nullptr)

TChiffreurClientServeur::TChiffreurClientServeur(const QString& ACle)
    : FChiffreur(std::make_unique<TChiffreurAES128>(ACle, CRYPT_MODE_CBC))
{
}

TChiffreurClientServeur::TChiffreurClientServeur(const TypeLoginChiffre& ALogin, const TypeLoginChiffre& ALoginEtendu)
{
    // The two logins are joined first and normalised as one text, then framed by dollar signs; the
    // cipher's key is the MD5 of the result. Both ends must build the same text, so any change
    // here changes the key.
    const QString texte =
        u'$' + NormaliserChaine(Clair(ALogin) + u':' + Clair(ALoginEtendu), ModeComparaisonSansCasseNiAccents) + u'$';
    FChiffreur = std::make_unique<TChiffreurAES128>(texte, CRYPT_MODE_CBC);
}

TChiffreurClientServeur::TChiffreurClientServeur(const TypeLoginChiffre& ALogin,
                                                 const TypeMotDePasseChiffre& AMotDePasse,
                                                 const TypeLoginChiffre& ALoginEtendu,
                                                 const TypeMotDePasseChiffre& AMotDePasseEtendu)
{
    // Here each value is normalised on its own and the separators are added afterwards. Four unset
    // values give the text $-:-$.
    const QString texte = u'$' + ClairNormalise(ALogin) + u'-' + ClairNormalise(AMotDePasse) + u':'
        + ClairNormalise(ALoginEtendu) + u'-' + ClairNormalise(AMotDePasseEtendu) + u'$';
    FChiffreur = std::make_unique<TChiffreurAES128>(texte, CRYPT_MODE_CBC);
}

TChiffreurClientServeur::~TChiffreurClientServeur() = default;

void TChiffreurClientServeur::TLibererEmpreinte::operator()(evp_md_ctx_st* c) const
{
    EVP_MD_CTX_free(c);
}

void TChiffreurClientServeur::Empreinte(const void* ADonnees, int64_t ATaille, uint8_t* AEmpreinte)
{
    // Once set, the context keeps its digest: later blocks skip the lookup
    // of the shared context and its lock.
    const EVP_MD* md = nullptr;
    if (!FEmpreinte) {
        FEmpreinte.reset(EVP_MD_CTX_new());
        if (!FEmpreinte)
            LeverErreurChiffrement();
        // The digest is named only for a new context; with a null md, the initialisation below
        // restarts the one already set.
        md = TSingletonCryptographieMS::GetContexte().MD5;
    }
    unsigned int n = 0;
    // AEmpreinte receives 16 bytes, and any other length is treated as a failure.
    if (EVP_DigestInit_ex2(FEmpreinte.get(), md, nullptr) != 1
        || EVP_DigestUpdate(FEmpreinte.get(), ADonnees, size_t(ATaille)) != 1
        || EVP_DigestFinal_ex(FEmpreinte.get(), AEmpreinte, &n) != 1 || n != 16) {
        FEmpreinte.reset(); // the next block starts from a fresh context
        LeverErreurChiffrement();
    }
}

int64_t TChiffreurClientServeur::TailleApresChiffrement(int64_t ATailleDonneesEnClair)
{
    // 20 bytes become 32 + 40 = 72, and an empty text becomes 16 + 40 = 56.
    return TChiffreurAES128::TailleAvecPadding(ATailleDonneesEnClair) + TailleEntete;
}

int32_t TChiffreurClientServeur::TailleApresDechiffrement(const void* ADonneesChiffrees,
                                                          int64_t ATailleDonneesChiffrees)
{
    // The whole header must be present before its size fields are read.
    if (!ADonneesChiffrees || ATailleDonneesChiffrees < TailleEntete)
        throw EExceptionChiffrement(0);
    const auto* d = static_cast<const uint8_t*>(ADonneesChiffrees);
    // Both fields are widened to 64 bits so that rounding a plain size near the 32-bit maximum
    // cannot overflow. A total of 72 agrees with plain sizes 16 to 31, so the exact value is
    // confirmed only after deciphering.
    const int64_t t = qFromLittleEndian<int32_t>(d + 32);
    const int64_t p = qFromLittleEndian<int32_t>(d + 36);
    // P from -16 to -1 passes these checks (T = 40): deciphering rejects it.
    if (t != ATailleDonneesChiffrees || ATailleDonneesChiffrees != TailleApresChiffrement(p))
        throw EExceptionChiffrement(0);
    return int32_t(p);
}

void TChiffreurClientServeur::Chiffrer(const void* AAChiffrer, int64_t ATailleAChiffrer, void* AChiffre,
                                       int64_t ATailleChiffre)
{
    // The total is written in a 32-bit field, which limits the whole block, header included, and
    // not just the plain text.
    if (ATailleAChiffrer < 0 || ATailleChiffre != TailleApresChiffrement(ATailleAChiffrer)
        || ATailleChiffre > std::numeric_limits<int32_t>::max())
        throw EExceptionChiffrement(0);
    auto* d = static_cast<uint8_t*>(AChiffre);
    // The vector is drawn straight into the block, where the receiver will find it. The header is
    // written before the text is enciphered, so AChiffre must not overlap AAChiffrer.
    TChiffreurAES128::TirerVecteurInitialisation(d);
    // The digest covers the plain text, so the receiver can check it only after deciphering.
    Empreinte(AAChiffrer, ATailleAChiffrer, d + 16);
    qToLittleEndian<int32_t>(int32_t(ATailleChiffre), d + 32);
    qToLittleEndian<int32_t>(int32_t(ATailleAChiffrer), d + 36);
    FChiffreur->SetVecteurInitialisation(d);
    FChiffreur->Chiffrer(AAChiffrer, ATailleAChiffrer, d + TailleEntete, ATailleChiffre - TailleEntete);
}

bool TChiffreurClientServeur::TryDechiffrer(const void* AADechiffrer, int64_t ATailleADechiffrer, void* ADechiffre,
                                            int64_t ATailleDechiffre)
{
    const int32_t p = TailleApresDechiffrement(AADechiffrer, ATailleADechiffrer);
    // The caller must already have sized ADechiffre with TailleApresDechiffrement; a mismatch is a
    // misuse and throws instead of returning false.
    if (ATailleDechiffre != p)
        throw EExceptionChiffrement(0);
    // A negative size goes with a block of 40 bytes, which has no cipher text at all.
    if (p < 0)
        return false;
    const auto* s = static_cast<const uint8_t*>(AADechiffrer);
    FChiffreur->SetVecteurInitialisation(s);
    const int64_t corps = ATailleADechiffrer - TailleEntete;
    // The buffer grows when needed and is reused by later blocks. A body of 32 bytes asks for 48,
    // the extra block being required by TryDechiffrerDansTravail.
    if (FTravail.size() < size_t(corps + TChiffreurAES128::TailleBloc))
        FTravail.resize(size_t(corps + TChiffreurAES128::TailleBloc));
    // The plain text never outlives this call in the work buffer.
    const auto effacer = [&] {
        // Wiping the part this call may have used is enough, since earlier calls wiped theirs.
        OPENSSL_cleanse(FTravail.data(), size_t(corps + TChiffreurAES128::TailleBloc));
        // Above 16 KiB the memory is given back; the swap is needed because clearing a vector
        // keeps its capacity.
        if (FTravail.size() > TravailGarde)
            std::vector<uint8_t>().swap(FTravail);
    };
    bool ok = false;
    try {
        int64_t n = 0;
        // The padding must yield exactly the announced size, which the header check had only
        // narrowed to a range of 16 values.
        ok = FChiffreur->TryDechiffrerDansTravail(s + TailleEntete, corps, FTravail.data(), n) && n == p;
        if (ok) {
            uint8_t empreinte[16];
            Empreinte(FTravail.data(), n, empreinte);
            // The comparison takes the same time wherever the digests differ.
            ok = CRYPTO_memcmp(empreinte, s + 16, 16) == 0;
        }
        // ADechiffre is filled only after the digest matches. An empty text skips the copy, whose
        // pointers might be null.
        if (ok && n > 0)
            std::memcpy(ADechiffre, FTravail.data(), size_t(n));
    } catch (...) {
        effacer();
        throw;
    }
    effacer();
    return ok;
}

// Opens a block without a second buffer: on success the plain text starts at offset 40 and its
// length is the header's plain size. Once deciphering has begun the cipher text is overwritten, so
// after false the block cannot be tried again, and its bytes are left for the caller to wipe.
bool TChiffreurClientServeur::TryDechiffrerEnPlace(void* ABloc, int64_t ATaille)
{
    const int32_t p = TailleApresDechiffrement(ABloc, ATaille);
    if (p < 0)
        return false;
    auto* d = static_cast<uint8_t*>(ABloc);
    // The header stays as it is: the plain text takes the cipher text's place.
    FChiffreur->SetVecteurInitialisation(d);
    int64_t n = 0;
    if (!FChiffreur->TryDechiffrerEnPlace(d + TailleEntete, ATaille - TailleEntete, n) || n != p)
        return false;
    uint8_t calculee[16];
    Empreinte(d + TailleEntete, n, calculee);
    // On a mismatch the deciphered bytes are already in the block; the caller must not use them.
    return CRYPTO_memcmp(calculee, d + 16, 16) == 0;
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
    // Tested before the allocation, which needs a size of zero or more. The checks also keep p
    // below the block's own length, so the header cannot ask for a larger array.
    if (p < 0)
        return false;
    QByteArray r(p, Qt::Uninitialized);
    if (!TryDechiffrer(AADechiffrer.constData(), AADechiffrer.size(), r.data(), r.size()))
        return false;
    // ADechiffre changes only on success; after false it still holds what the caller had put
    // there.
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

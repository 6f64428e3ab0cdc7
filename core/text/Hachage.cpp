/*
 * Computes message digests with OpenSSL and copies them into a buffer owned by the caller. The
 * string form encodes to UTF-8 and passes through the byte-array form to CalculerHachage, which
 * creates a context, feeds it and finishes it. A stream that is not a memory stream runs the same
 * three steps itself, with one feed per block. Failures leave as exceptions, and the context is
 * freed on either way out.
 */
#include "core/text/Hachage.h"

#include "core/system/CryptographieMS.h"
#include "core/text/Hexa.h"

#include <openssl/err.h>

#include <cstring>
#include <memory>

namespace sorv {

namespace {

constexpr uint32_t NTE_BAD_ALGID = 0x80090008u;
constexpr int64_t kTailleBloc = 16384;

// Being noreturn, it lets Algorithme and Creer end on a failure path without a return value.
[[noreturn]] void EchecHachage(uint32_t ACode, const QString& ATexte)
{
    throw Exception(Format(QStringLiteral("Échec de l'opération de hachage (0x%0:.8x) : %1:s"),
                           {QVariant::fromValue(ACode), ATexte}));
}

[[noreturn]] void EchecOpenSSL()
{
    // Takes the oldest queued error. An empty queue gives 0, reported as "erreur inconnue".
    const unsigned long e = ERR_get_error();
    char texte[256] = {};
    if (e)
        ERR_error_string_n(e, texte, sizeof texte);
    // The queue outlives this call, so leftovers would be blamed on a later, unrelated failure.
    ERR_clear_error();
    EchecHachage(uint32_t(e), e ? QString::fromLatin1(texte) : QStringLiteral("erreur inconnue"));
}

const EVP_MD* Algorithme(uint32_t AAlgorithme)
{
    switch (AAlgorithme) {
    case CALG_MD5:
        return TSingletonCryptographieMS::GetContexte().MD5;
    case CALG_SHA1:
        return EVP_sha1();
    case CALG_SHA_256:
        return EVP_sha256();
    case CALG_SHA_384:
        return EVP_sha384();
    case CALG_SHA_512:
        return EVP_sha512();
    }
    // Reached for an identifier outside the five cases, before any context has been allocated.
    EchecHachage(NTE_BAD_ALGID, QStringLiteral("Algorithme spécifié non valide."));
}

// EVP_MD_CTX is opaque and must be released by OpenSSL's own function, not by delete.
struct LibererCtx {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, LibererCtx>;

Ctx Creer(uint32_t AAlgorithme)
{
    const EVP_MD* md = Algorithme(AAlgorithme);
    Ctx c(EVP_MD_CTX_new());
    if (!c || EVP_DigestInit_ex(c.get(), md, nullptr) != 1)
        EchecOpenSSL();
    return c;
}

void Ajouter(EVP_MD_CTX* c, const void* d, size_t n)
{
    // Empty input skips the update, so a null pointer with length 0 is accepted; the digest is
    // then that of the empty message.
    if (n && EVP_DigestUpdate(c, d, n) != 1)
        EchecOpenSSL();
}

void Terminer(EVP_MD_CTX* c, void* ASortie, uint32_t ATaille)
{
    // The final step writes the algorithm's full length whatever ATaille says, so it goes to a
    // local buffer of the largest size first.
    unsigned char valeur[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(c, valeur, &n) != 1)
        EchecOpenSSL();
    // Checked before the copy: SHA-256 yields 32 bytes, so an ATaille of 16 raises and ASortie
    // stays untouched.
    if (n != ATaille)
        throw Exception(SHachageTailleInattendue);
    std::memcpy(ASortie, valeur, n);
}

} // namespace

void CalculerHachage(uint32_t AAlgorithme, const void* AData, uint32_t ANombre, void* ASortie, uint32_t ATaille)
{
    Ctx c = Creer(AAlgorithme);
    Ajouter(c.get(), AData, ANombre);
    Terminer(c.get(), ASortie, ATaille);
}

void CalculerHachageOctets(uint32_t AAlgorithme, const QByteArray& AOctets, void* ASortie, uint32_t ATaille)
{
    CalculerHachage(AAlgorithme, AOctets.constData(), uint32_t(AOctets.size()), ASortie, ATaille);
}

void CalculerHachageChaine(uint32_t AAlgorithme, const QString& AChaine, void* ASortie, uint32_t ATaille)
{
    CalculerHachageOctets(AAlgorithme, AChaine.toUtf8(), ASortie, ATaille);
}

void CalculerHachageFlux(uint32_t AAlgorithme, TStream& AFlux, void* ASortie, uint32_t ATaille)
{
    // The content is already in memory, so it is hashed in one go, without the block loop.
    if (auto* m = dynamic_cast<TMemoryStream*>(&AFlux)) {
        CalculerHachageOctets(AAlgorithme, m->Data(), ASortie, ATaille);
        return;
    }
    // Read before the try, so that both the normal and the failing exit can restore it.
    const int64_t position = AFlux.GetPosition();
    try {
        Ctx c = Creer(AAlgorithme);
        AFlux.SetPosition(0);
        int64_t reste = AFlux.GetSize();
        QByteArray bloc(kTailleBloc, Qt::Uninitialized);
        while (reste > 0) {
            // The last block may be short: 40000 bytes are read as 16384, 16384 and 7232.
            const int64_t n = qMin(reste, kTailleBloc);
            AFlux.ReadBuffer(bloc.data(), n);
            Ajouter(c.get(), bloc.constData(), size_t(n));
            reste -= n;
        }
        Terminer(c.get(), ASortie, ATaille);
    } catch (...) {
        AFlux.SetPosition(position);
        throw;
    }
    AFlux.SetPosition(position);
}

void CalculerMD5(const void* AData, uint32_t ANombre, void* ASortie)
{
    // ASortie must have room for TailleMD5, that is 16 bytes.
    CalculerHachage(CALG_MD5, AData, ANombre, ASortie, TailleMD5);
}

void CalculerMD5Chaine(const QString& AChaine, void* ASortie)
{
    CalculerHachageChaine(CALG_MD5, AChaine, ASortie, TailleMD5);
}

void CalculerMD5Flux(TStream& AFlux, void* ASortie)
{
    CalculerHachageFlux(CALG_MD5, AFlux, ASortie, TailleMD5);
}

void MD5EnHexa(const void* AEmpreinte, QString& ATexte)
{
    // Gives 32 digits, two for each byte of the digest.
    OctetsEnHexa(AEmpreinte, TailleMD5, ATexte);
}

bool MD5Identiques(const void* A, const void* B)
{
    return std::memcmp(A, B, TailleMD5) == 0;
}

} // namespace sorv

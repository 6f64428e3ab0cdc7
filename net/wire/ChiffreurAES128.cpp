/*
 * Enciphers and deciphers with AES-128 in CBC mode through OpenSSL's EVP layer, and deals out
 * random vectors from a reserve kept by each thread. The constructors fill the key and end in
 * Initialiser; the enciphering and deciphering methods all end in Transformer, which keeps one
 * context per direction and loads the current vector at each call. That vector is not advanced
 * afterwards, so the caller sets a new one before each message. Failures throw
 * EExceptionChiffrement, except a refused deciphering, which the Try methods report as false.
 */
#include "net/wire/ChiffreurAES128.h"

#include "core/system/CryptographieMS.h"
#include "core/text/Hachage.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace sorv {

SORV_DEFINIR_CLASSE(EExceptionChiffrement, Exception, nullptr, nullptr)

EExceptionChiffrement::EExceptionChiffrement(uint32_t ACode) : FCode(ACode)
{
    // Code 0 stands for a refusal by the checks made here, such as a wrong size or mode, where the
    // library has no text to give.
    if (ACode == 0) {
        SetMessage(QStringLiteral("Échec de l'opération de chiffrement"));
        return;
    }
    char texte[256] = {};
    ERR_error_string_n(ACode, texte, sizeof texte);
    SetMessage(Format(QStringLiteral("Échec de l'opération de chiffrement (0x%0:.8x) : %1:s"),
                      {ACode, QString::fromLocal8Bit(texte)}));
}

void LeverErreurChiffrement()
{
    // This takes the earliest error queued for the thread. The rest is cleared so that a later
    // failure does not report it; an empty queue gives 0 and so the general message.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    throw EExceptionChiffrement(uint32_t(code));
}

SORV_DEFINIR_CLASSE(TChiffreurAES128, TObject, nullptr, nullptr)

TChiffreurAES128::TChiffreurAES128(const TGUID& ACle, uint32_t AMode)
{
    static_assert(sizeof(TGUID) == TailleCle);
    // The GUID's 16 bytes are the key exactly as they lie in memory; the assertion keeps the copy
    // from reading past it.
    std::memcpy(FCle.data(), &ACle, TailleCle);
    Initialiser(AMode);
}

TChiffreurAES128::TChiffreurAES128(const QString& ACle, uint32_t AMode)
{
    CalculerMD5Chaine(ACle, FCle.data());
    Initialiser(AMode);
}

TChiffreurAES128::TChiffreurAES128(uint32_t AMode)
{
    if (RAND_bytes(FCle.data(), TailleCle) != 1)
        LeverErreurChiffrement();
    Initialiser(AMode);
}

void TChiffreurAES128::TLibererContexte::operator()(evp_cipher_ctx_st* c) const
{
    EVP_CIPHER_CTX_free(c);
}

TChiffreurAES128::~TChiffreurAES128()
{
    // A plain memset just before the object dies could be dropped by the compiler; this call is
    // not. The contexts, which hold the key schedule, are freed after this body.
    OPENSSL_cleanse(FCle.data(), FCle.size());
}

void TChiffreurAES128::Initialiser(uint32_t AMode)
{
    if (AMode != CRYPT_MODE_CBC) {
        // Throwing from a constructor means the destructor will not run, so the key already stored
        // is wiped here.
        OPENSSL_cleanse(FCle.data(), FCle.size());
        throw EExceptionChiffrement(0);
    }
    FMode = AMode;
    TSingletonCryptographieMS::GetContexte();
}

namespace {

// Bytes [Debut, end) are still unused; handed-out bytes are wiped at once.
struct TReserveAleatoire {
    uint8_t Octets[TChiffreurAES128::ReserveAleatoire];
    // Starting at the end means empty: the first draw of a thread finds no room for a vector and
    // fills the reserve.
    int32_t Debut = TChiffreurAES128::ReserveAleatoire;

    void Vider()
    {
        OPENSSL_cleanse(Octets, sizeof Octets);
        Debut = TChiffreurAES128::ReserveAleatoire;
    }
};

// One reserve per thread, so draws need no lock.
thread_local TReserveAleatoire tReserve;

// The child of a fork holds a copy of the parent's reserve: handing it out
// again would repeat vectors, so the child starts from an empty reserve.
// Only the forking thread survives in the child, so its reserve is the one.
void ViderReserveDansLEnfant()
{
    tReserve.Vider();
}

} // namespace

void TChiffreurAES128::TirerVecteurInitialisation(uint8_t* AVecteur)
{
    // The fork handler is registered once per process, before the first fill, so no reserve ever
    // holds bytes without it.
    static std::once_flag inscrit;
    std::call_once(inscrit, [] { pthread_atfork(nullptr, nullptr, ViderReserveDansLEnfant); });
    TReserveAleatoire& r = tReserve;
    // Debut moves by 16, so one fill serves 4096 / 16 = 256 vectors. At 4080 the last one still
    // fits (4080 + 16 = 4096); at 4096 the reserve is filled again.
    if (r.Debut + TailleBloc > ReserveAleatoire) {
        if (RAND_bytes(r.Octets, ReserveAleatoire) != 1) {
            // Debut goes back to the end, so a failed fill hands out nothing and the next call
            // tries again.
            r.Vider();
            LeverErreurChiffrement();
        }
        r.Debut = 0;
    }
    std::memcpy(AVecteur, r.Octets + r.Debut, TailleBloc);
    OPENSSL_cleanse(r.Octets + r.Debut, TailleBloc);
    r.Debut += TailleBloc;
}

int32_t TChiffreurAES128::OctetsAleatoiresEnReserve()
{
    // Counts for the calling thread only: 0 before its first draw, 4080 just after it.
    return ReserveAleatoire - tReserve.Debut;
}

QByteArray TChiffreurAES128::GenererVecteurInitialisation()
{
    QByteArray v(TailleBloc, Qt::Uninitialized);
    TirerVecteurInitialisation(reinterpret_cast<uint8_t*>(v.data()));
    return v;
}

void TChiffreurAES128::SetVecteurInitialisation(const QByteArray& AVecteur)
{
    // The pointer overload cannot check the length and reads 16 bytes, so the size is settled
    // here.
    if (AVecteur.size() != TailleBloc)
        throw EExceptionChiffrement(0);
    SetVecteurInitialisation(reinterpret_cast<const uint8_t*>(AVecteur.constData()));
}

void TChiffreurAES128::SetVecteurInitialisation(const uint8_t* AVecteur)
{
    std::memcpy(FVecteur.data(), AVecteur, TailleBloc);
}

QByteArray TChiffreurAES128::GetVecteurInitialisation() const
{
    return QByteArray(reinterpret_cast<const char*>(FVecteur.data()), TailleBloc);
}

QByteArray TChiffreurAES128::GetMode() const
{
    QByteArray m(4, Qt::Uninitialized);
    // Lowest byte first: CBC, mode 1, gives the bytes 1, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        m[i] = char(FMode >> (8 * i));
    return m;
}

QByteArray TChiffreurAES128::GetCle() const
{
    return QByteArray(reinterpret_cast<const char*>(FCle.data()), TailleCle);
}

// Runs one whole message from the current vector. ASortie may be AEntree itself; when enciphering
// with padding it needs room for up to 16 bytes more than the input. On false, ATailleSortie
// counts only what was written before the last step.
bool TChiffreurAES128::Transformer(bool AChiffrer, bool APadding, const uint8_t* AEntree, int64_t ATaille,
                                   uint8_t* ASortie, int64_t& ATailleSortie)
{
    ATailleSortie = 0;
    // Slot 1 enciphers and slot 0 deciphers. The key is loaded when the slot is first used; later
    // calls pass a null key and -1 to keep key and direction, and restarting with the vector also
    // drops what an interrupted message left behind.
    auto& ctx = FContextes[AChiffrer ? 1 : 0];
    if (!ctx) {
        ctx.reset(EVP_CIPHER_CTX_new());
        if (!ctx
            || EVP_CipherInit_ex2(ctx.get(), TSingletonCryptographieMS::GetContexte().AES128CBC, FCle.data(),
                                  nullptr, AChiffrer ? 1 : 0, nullptr)
                != 1) {
            // A context without its key must not stay in the slot, or the next call would take it
            // for a ready one.
            ctx.reset();
            LeverErreurChiffrement();
        }
    }
    // Only the vector changes from one block to the next.
    if (EVP_CipherInit_ex2(ctx.get(), nullptr, nullptr, FVecteur.data(), -1, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), APadding ? 1 : 0) != 1)
        LeverErreurChiffrement();
    // The library counts in int: large buffers go in slices.
    constexpr int64_t Tranche = int64_t(1) << 30;
    // 2.5 GiB goes as slices of 1, 1 and 0.5 GiB. An empty input skips the loop, and with padding
    // the final step still writes a full block.
    int64_t fait = 0;
    while (fait < ATaille) {
        const int n = int(std::min(Tranche, ATaille - fait));
        int ecrit = 0;
        if (EVP_CipherUpdate(ctx.get(), ASortie + ATailleSortie, &ecrit, AEntree + fait, n) != 1)
            LeverErreurChiffrement();
        fait += n;
        // The library may hold a block back, so the output advances by what was written and not by
        // n. Deciphering 32 padded bytes, the update writes 16 and the final step checks the last
        // block before giving its remainder.
        ATailleSortie += ecrit;
    }
    int dernier = 0;
    if (EVP_CipherFinal_ex(ctx.get(), ASortie + ATailleSortie, &dernier) != 1) {
        if (AChiffrer)
            LeverErreurChiffrement();
        // Bad padding is an expected answer when deciphering: its error is removed from the queue
        // so that it is not blamed on a later operation.
        ERR_clear_error();
        return false;
    }
    ATailleSortie += dernier;
    return true;
}

void TChiffreurAES128::Chiffrer(const void* AAChiffrer, int64_t ATailleAChiffrer, void* AChiffre,
                                int64_t ATailleChiffre)
{
    // Padding always adds at least one byte: 0 gives 16, 16 gives 32 and 20 gives 32.
    if (ATailleAChiffrer < 0 || ATailleChiffre != TailleAvecPadding(ATailleAChiffrer))
        throw EExceptionChiffrement(0);
    int64_t n = 0;
    // The result needs no test, since a failure to encipher throws and false comes only from
    // deciphering.
    Transformer(true, true, static_cast<const uint8_t*>(AAChiffrer), ATailleAChiffrer,
                static_cast<uint8_t*>(AChiffre), n);
    if (n != ATailleChiffre)
        throw EExceptionChiffrement(0);
}

QByteArray TChiffreurAES128::Chiffrer(const QByteArray& AAChiffrer)
{
    QByteArray r(TailleAvecPadding(AAChiffrer.size()), Qt::Uninitialized);
    Chiffrer(AAChiffrer.constData(), AAChiffrer.size(), r.data(), r.size());
    return r;
}

QByteArray TChiffreurAES128::Chiffrer(const QString& AAChiffrer)
{
    return Chiffrer(AAChiffrer.toUtf8());
}

bool TChiffreurAES128::TryDechiffrerEnPlace(void* ADonnees, int64_t ATaille, int64_t& ATailleDechiffre)
{
    ATailleDechiffre = 0;
    // Padded cipher text is at least one block long and made of whole blocks; anything else is
    // refused before the bytes are touched.
    if (ATaille <= 0 || ATaille % TailleBloc != 0)
        return false;
    // CBC reads each cipher block before its plain block is written over it;
    // the library keeps the last block apart until the padding is checked.
    auto* d = static_cast<uint8_t*>(ADonnees);
    int64_t n = 0;
    const bool ok = Transformer(false, true, d, ATaille, d, n) && n <= ATaille;
    if (ok)
        ATailleDechiffre = n;
    return ok;
}

bool TChiffreurAES128::TryDechiffrerDansTravail(const void* ADechiffrer, int64_t ATaille, uint8_t* ATravail,
                                                int64_t& ATailleDechiffre)
{
    ATailleDechiffre = 0;
    if (ATaille <= 0 || ATaille % TailleBloc != 0)
        return false;
    int64_t n = 0;
    // ATravail may hold plain bytes even when this ends in false, so the caller's wipe is due in
    // both cases.
    const bool ok = Transformer(false, true, static_cast<const uint8_t*>(ADechiffrer), ATaille, ATravail, n);
    if (ok && n <= ATaille)
        ATailleDechiffre = n;
    return ok && n <= ATaille;
}

bool TChiffreurAES128::TryDechiffrer(const void* ADechiffrer, void* ADechiffre, int64_t ATailleBuffers,
                                     int64_t& ATailleDechiffe)
{
    ATailleDechiffe = 0;
    if (ATailleBuffers <= 0 || ATailleBuffers % TailleBloc != 0)
        return false;
    // The library may write a block beyond the input while it works.
    QByteArray travail(ATailleBuffers + TailleBloc, Qt::Uninitialized);
    int64_t n = 0;
    const bool ok = Transformer(false, true, static_cast<const uint8_t*>(ADechiffrer), ATailleBuffers,
                                reinterpret_cast<uint8_t*>(travail.data()), n);
    if (ok && n <= ATailleBuffers) {
        // ADechiffre is written only once the padding has been accepted; on a refusal it keeps its
        // former content.
        std::memcpy(ADechiffre, travail.constData(), size_t(n));
        ATailleDechiffe = n;
    }
    OPENSSL_cleanse(travail.data(), size_t(travail.size()));
    return ok && n <= ATailleBuffers;
}

QByteArray TChiffreurAES128::Dechiffrer(const QByteArray& ADechiffrer)
{
    QByteArray r(ADechiffrer.size(), Qt::Uninitialized);
    int64_t n = 0;
    if (!TryDechiffrer(ADechiffrer.constData(), r.data(), r.size(), n))
        throw EExceptionChiffrement(0);
    // The array was sized for the cipher text: 32 bytes that held 20 of text are cut to 20.
    r.truncate(n);
    return r;
}

void TChiffreurAES128::ChiffrerPaddingMaison(void* ADonnees, int64_t ATailleDonnees)
{
    // The size does not change here, so the caller rounds it up beforehand with
    // TailleAvecPaddingMaison (20 gives 32, 32 stays 32) and keeps the real length itself. Zero is
    // accepted and changes nothing.
    if (ATailleDonnees < 0 || ATailleDonnees % TailleBloc != 0)
        throw EExceptionChiffrement(0);
    int64_t n = 0;
    auto* d = static_cast<uint8_t*>(ADonnees);
    Transformer(true, false, d, ATailleDonnees, d, n);
}

void TChiffreurAES128::DechiffrerPaddingMaison(void* ADonnees, int64_t ATailleDonnees)
{
    if (ATailleDonnees < 0 || ATailleDonnees % TailleBloc != 0)
        throw EExceptionChiffrement(0);
    int64_t n = 0;
    auto* d = static_cast<uint8_t*>(ADonnees);
    // With no padding to check, wrong bytes or a wrong key still decipher to something; a true
    // return says nothing about the content.
    if (!Transformer(false, false, d, ATailleDonnees, d, n))
        throw EExceptionChiffrement(0);
}

} // namespace sorv

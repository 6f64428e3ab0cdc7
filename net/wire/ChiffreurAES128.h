#pragma once
// A thin AES-128 engine (OpenSSL EVP from the shared cryptographic context):
// one key and one initialisation vector, CBC mode.

#include "core/object/Interfaces.h"
#include "core/object/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

struct evp_cipher_ctx_st;

namespace sorv {

// Cipher modes by their CryptoAPI numbers; only CBC is offered.
constexpr uint32_t CRYPT_MODE_CBC = 1;

class EExceptionChiffrement : public Exception {
    SORV_EXCEPTION(EExceptionChiffrement, Exception)
    EExceptionChiffrement() = default;
    // 0: "Échec de l'opération de chiffrement"; otherwise the code and the
    // library's text for it.
    explicit EExceptionChiffrement(uint32_t ACode);
    uint32_t FCode = 0;
};

// Raises EExceptionChiffrement with the library's last error.
[[noreturn]] void LeverErreurChiffrement();

class TChiffreurAES128 : public TObject {
    SORV_CLASSE(TChiffreurAES128, TObject)

    static constexpr int32_t TailleCle = 16;
    static constexpr int32_t TailleBloc = 16;

    TChiffreurAES128(const TGUID& ACle, uint32_t AMode);
    // The key is the MD5 digest of the UTF-8 bytes of ACle.
    TChiffreurAES128(const QString& ACle, uint32_t AMode);
    // A random key.
    explicit TChiffreurAES128(uint32_t AMode);
    ~TChiffreurAES128() override;
    TChiffreurAES128(const TChiffreurAES128&) = delete;
    TChiffreurAES128& operator=(const TChiffreurAES128&) = delete;

    static QByteArray GenererVecteurInitialisation();
    // 16 fresh random bytes into AVecteur, from the reserve below.
    static void TirerVecteurInitialisation(uint8_t* AVecteur);
    // Random bytes drawn from RAND_bytes in batches and handed out once each
    // (one call per ReserveAleatoire / 16 vectors instead of one per block).
    // Per thread; emptied in a forked child so that it never reuses them.
    static constexpr int32_t ReserveAleatoire = 4096;
    static int32_t OctetsAleatoiresEnReserve();
    void SetVecteurInitialisation(const QByteArray& AVecteur);
    void SetVecteurInitialisation(const uint8_t* AVecteur);
    QByteArray GetVecteurInitialisation() const;
    QByteArray GetMode() const;
    QByteArray GetCle() const;

    // (n OR 15) + 1: the size with PKCS#7 padding.
    static int64_t TailleAvecPadding(int64_t ATailleSansPadding) { return (ATailleSansPadding | 15) + 1; }
    // ATailleChiffre must be TailleAvecPadding(ATailleAChiffrer).
    void Chiffrer(const void* AAChiffrer, int64_t ATailleAChiffrer, void* AChiffre, int64_t ATailleChiffre);
    QByteArray Chiffrer(const QByteArray& AAChiffrer);
    QByteArray Chiffrer(const QString& AAChiffrer);
    // ADechiffre holds ATailleBuffers bytes; False when the padding is bad.
    bool TryDechiffrer(const void* ADechiffrer, void* ADechiffre, int64_t ATailleBuffers, int64_t& ATailleDechiffre);
    // Deciphers straight into ATravail, which holds ATaille + 16 bytes (the
    // library may write a block beyond the input while it works); the
    // caller wipes it. False when the padding is bad.
    bool TryDechiffrerDansTravail(const void* ADechiffrer, int64_t ATaille, uint8_t* ATravail,
                                  int64_t& ATailleDechiffre);
    // Deciphers where the bytes lie (ATaille of them, a multiple of 16):
    // the plain text, shorter by its padding, starts at ADonnees. False when
    // the padding is bad; the bytes are then spoilt. The caller wipes them.
    bool TryDechiffrerEnPlace(void* ADonnees, int64_t ATaille, int64_t& ATailleDechiffre);
    QByteArray Dechiffrer(const QByteArray& ADechiffrer);

    // Without padding: the size must be a multiple of 16; in place.
    static int64_t TailleAvecPaddingMaison(int64_t n) { return (n + 15) & ~int64_t(15); }
    void ChiffrerPaddingMaison(void* ADonnees, int64_t ATailleDonnees);
    void DechiffrerPaddingMaison(void* ADonnees, int64_t ATailleDonnees);

private:
    void Initialiser(uint32_t AMode);
    // False when the library refuses (bad padding on deciphering).
    bool Transformer(bool AChiffrer, bool APadding, const uint8_t* AEntree, int64_t ATaille, uint8_t* ASortie,
                     int64_t& ATailleSortie);

    // Kept across blocks (one per direction): the key schedule is made once.
    struct TLibererContexte {
        void operator()(evp_cipher_ctx_st* c) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, TLibererContexte> FContextes[2];

    std::array<uint8_t, TailleCle> FCle{};
    std::array<uint8_t, TailleBloc> FVecteur{};
    uint32_t FMode = CRYPT_MODE_CBC;
};

} // namespace sorv

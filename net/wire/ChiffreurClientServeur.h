#pragma once
// The channel cipher: AES-128-CBC under the MD5 digest of a key text, a
// fresh initialisation vector per block and a 40-byte header (vector, MD5
// of the plain text, block size T, plain size P; little-endian) so that the
// receiver checks size and integrity. An object may serve many blocks
// under its key (the frame codec keeps one per direction).

#include "net/wire/ChiffreurAES128.h"
#include "store/credentials/LoginChiffre.h"

#include <memory>
#include <vector>

struct evp_md_ctx_st;

namespace sorv {

class TChiffreurClientServeur : public TObject {
    SORV_CLASSE(TChiffreurClientServeur, TObject)

    static constexpr int32_t TailleEntete = 40;

    // The key text as given (the connection's session key).
    explicit TChiffreurClientServeur(const QString& ACle);
    // "$" + N3(login + ":" + extended login) + "$".
    TChiffreurClientServeur(const TypeLoginChiffre& ALogin, const TypeLoginChiffre& ALoginEtendu);
    // "$" + N(login) + "-" + N(password) + ":" + N(ext. login) + "-" + N(ext. password) + "$".
    TChiffreurClientServeur(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse,
                            const TypeLoginChiffre& ALoginEtendu, const TypeMotDePasseChiffre& AMotDePasseEtendu);
    ~TChiffreurClientServeur() override;

    // ((P OR 15) + 1) + 40, in 64 bits.
    static int64_t TailleApresChiffrement(int64_t ATailleDonneesEnClair);
    // P from a block's header once the sizes agree; EExceptionChiffrement(0)
    // otherwise (short block, header size or plain size inconsistent).
    static int32_t TailleApresDechiffrement(const void* ADonneesChiffrees, int64_t ATailleDonneesChiffrees);

    // ATailleChiffre must be TailleApresChiffrement(ATailleAChiffrer).
    void Chiffrer(const void* AAChiffrer, int64_t ATailleAChiffrer, void* AChiffre, int64_t ATailleChiffre);
    // ATailleDechiffre must be TailleApresDechiffrement of the block (else
    // raises); False, output untouched, when the padding, size or digest
    // does not match.
    bool TryDechiffrer(const void* AADechiffrer, int64_t ATailleADechiffrer, void* ADechiffre,
                       int64_t ATailleDechiffre);
    void Dechiffrer(const void* AADechiffrer, int64_t ATailleADechiffrer, void* ADechiffre, int64_t ATailleDechiffre);
    // Deciphers the block where it lies, without a work buffer: on success
    // its plain text (TailleApresDechiffrement bytes) starts at offset
    // TailleEntete. False when the padding, size or digest does not match;
    // the block is then spoilt. Raises on a malformed header. The caller
    // wipes the plain text once used.
    bool TryDechiffrerEnPlace(void* ABloc, int64_t ATaille);

    QByteArray Chiffrer(const QByteArray& AAChiffrer);
    bool TryDechiffrer(const QByteArray& AADechiffrer, QByteArray& ADechiffre);
    QByteArray Dechiffrer(const QByteArray& AADechiffrer);

    TChiffreurAES128& Chiffreur() { return *FChiffreur; }

private:
    // MD5 of a block's plain text through a context kept across blocks.
    void Empreinte(const void* ADonnees, int64_t ATaille, uint8_t* AEmpreinte);

    std::unique_ptr<TChiffreurAES128> FChiffreur;
    struct TLibererEmpreinte {
        void operator()(evp_md_ctx_st* c) const;
    };
    std::unique_ptr<evp_md_ctx_st, TLibererEmpreinte> FEmpreinte;
    // Deciphered text before its checks; kept across blocks to save an
    // allocation per block, wiped after each use.
    std::vector<uint8_t> FTravail;
};

} // namespace sorv

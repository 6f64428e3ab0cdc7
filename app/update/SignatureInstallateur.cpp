#include "app/update/SignatureInstallateur.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace sorv {

bool SignatureInstallateurValide(const QByteArray& ADonnees, const QByteArray& ASignature,
                                 const QByteArray& AClePublique)
{
    if (ASignature.size() != 64 || AClePublique.isEmpty())
        return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(AClePublique.constData(), int(AClePublique.size())),
                                                  &BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> cle(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    if (!cle || EVP_PKEY_get_id(cle.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, cle.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(ASignature.constData()),
                            std::size_t(ASignature.size()), reinterpret_cast<const unsigned char*>(ADonnees.constData()),
                            std::size_t(ADonnees.size())) == 1;
}

} // namespace sorv

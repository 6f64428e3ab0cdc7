#pragma once
// A signing key of the test's own, standing for the maker's: the public
// key in PEM and Ed25519 signatures of installers.

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace sorv::test {

class CleTest {
public:
    CleTest() : FCle(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~CleTest() { EVP_PKEY_free(FCle); }
    CleTest(const CleTest&) = delete;
    CleTest& operator=(const CleTest&) = delete;
    QByteArray Publique() const
    {
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(b, FCle);
        char* p = nullptr;
        const long n = BIO_get_mem_data(b, &p);
        QByteArray r(p, n);
        BIO_free(b);
        return r;
    }
    QByteArray Signer(const QByteArray& ADonnees) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, FCle);
        std::size_t n = 64;
        QByteArray s(64, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(s.data()), &n,
                       reinterpret_cast<const unsigned char*>(ADonnees.constData()), std::size_t(ADonnees.size()));
        EVP_MD_CTX_free(ctx);
        return s;
    }

private:
    EVP_PKEY* FCle;
};

} // namespace sorv::test

#pragma once
// Certificates made by the OpenSSL library for the configuration tests,
// and temporary stores for the HTTP configuration and certificates.

#include <QByteArray>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace sorv::test {

struct CertificatTest {
    QByteArray Der;
    QByteArray Pem;
    QByteArray ClePem;
    QByteArray Pkcs12;
};

// A self-signed certificate for ANom; AUsage is the extended key usage
// ("serverAuth", "clientAuth") or null for none. The PKCS #12 form holds
// the key under AMotDePasse.
inline CertificatTest FabriquerCertificat(const char* ANom, const char* AUsage, const char* AMotDePasse = "secret")
{
    EVP_PKEY* cle = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, cle);
    X509_NAME* nom = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nom, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(ANom), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nom, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Essais"), -1, -1, 0);
    X509_set_issuer_name(x, nom);
    if (AUsage) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_ext_key_usage, AUsage);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, cle, EVP_sha256());

    CertificatTest c;
    unsigned char* der = nullptr;
    const int n = i2d_X509(x, &der);
    c.Der = QByteArray(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    auto pem = [](auto ecrire) {
        BIO* b = BIO_new(BIO_s_mem());
        ecrire(b);
        char* d = nullptr;
        const long t = BIO_get_mem_data(b, &d);
        QByteArray r(d, int(t));
        BIO_free(b);
        return r;
    };
    c.Pem = pem([&](BIO* b) { PEM_write_bio_X509(b, x); });
    c.ClePem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, cle, nullptr, nullptr, 0, nullptr, nullptr); });
    PKCS12* p12 = PKCS12_create(AMotDePasse, "essai", cle, x, nullptr, 0, 0, 0, 0, 0);
    unsigned char* p = nullptr;
    const int m = i2d_PKCS12(p12, &p);
    c.Pkcs12 = QByteArray(reinterpret_cast<const char*>(p), m);
    OPENSSL_free(p);
    PKCS12_free(p12);
    X509_free(x);
    EVP_PKEY_free(cle);
    return c;
}

// Points the configuration store and the certificate stores at a
// temporary folder for the life of the object.
class MagasinsTemporaires {
public:
    MagasinsTemporaires()
    {
        qputenv("SORV_HTTP_CONFIG", QFile::encodeName(Fichier()));
        qputenv("SORV_CERT_STORES", QFile::encodeName(Certificats()));
    }
    ~MagasinsTemporaires()
    {
        qunsetenv("SORV_HTTP_CONFIG");
        qunsetenv("SORV_CERT_STORES");
    }
    QString Fichier() const { return FRacine.filePath("httpconfig.json"); }
    QString Certificats() const { return FRacine.filePath("certificats"); }
    QString Racine() const { return FRacine.path(); }

private:
    QTemporaryDir FRacine;
};

} // namespace sorv::test

/*
 * Fetches the MD5 digest and the AES-128-CBC cipher from one named OpenSSL provider and keeps them
 * in a process-wide context. The first call to Initialiser or GetContexte fills it under gVerrou
 * and registers Finaliser, which frees it and clears gAcquis, so a later call fetches again.
 * GetContexte hands out a reference that is read outside the lock and must not be used once
 * Finaliser has run.
 */
#include "core/system/CryptographieMS.h"

#include <openssl/provider.h>

#include <mutex>

namespace sorv {

namespace {
TContexteCryptographie gContexte;
bool gAcquis = false;
std::mutex gVerrou;
} // namespace

TContexteCryptographie TSingletonCryptographieMS::Acquerir(const char* AFournisseur)
{
    TContexteCryptographie c;
    const QByteArray proprietes = QByteArray("provider=") + AFournisseur;
    // The last argument keeps OpenSSL's fallback provider enabled when another one is loaded by
    // name.
    if (OSSL_PROVIDER_available(nullptr, AFournisseur)
        || OSSL_PROVIDER_try_load(nullptr, AFournisseur, 1)) {
        c.MD5 = EVP_MD_fetch(nullptr, "MD5", proprietes.constData());
        c.AES128CBC = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", proprietes.constData());
    }
    if (!c.MD5 || !c.AES128CBC) {
        // One of the two fetches may have succeeded; the free functions accept null, so a
        // half-filled context is released here.
        Liberer(c);
        throw Exception(Format(QStringLiteral("Le fournisseur cryptographique \"%s\" n'a pas pu être chargé."),
                               {QString::fromLatin1(AFournisseur)}));
    }
    return c;
}

void TSingletonCryptographieMS::Liberer(TContexteCryptographie& AContexte)
{
    EVP_MD_free(AContexte.MD5);
    EVP_CIPHER_free(AContexte.AES128CBC);
    AContexte = {};
}

void TSingletonCryptographieMS::Initialiser()
{
    std::lock_guard l(gVerrou);
    if (gAcquis)
        return;
    // If this throws, gAcquis stays false and the next call tries again.
    gContexte = Acquerir(NomFournisseur);
    gAcquis = true;
    Enregistrer(&TSingletonCryptographieMS::Finaliser);
}

const TContexteCryptographie& TSingletonCryptographieMS::GetContexte()
{
    Initialiser();
    return gContexte;
}

void TSingletonCryptographieMS::Finaliser()
{
    std::lock_guard l(gVerrou);
    Liberer(gContexte);
    gAcquis = false;
}

void InscrireInitialisationCryptographieMS()
{
    TSingletonCryptographieMS::Initialiser();
}

} // namespace sorv

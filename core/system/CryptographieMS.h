#pragma once
// The process-wide cryptographic context (OpenSSL EVP): the MD5 digest and
// the AES-128-CBC cipher, fetched once and released at shut-down.

#include "core/object/ClasseFinalisable.h"
#include "core/object/SysUtils.h"

#include <openssl/evp.h>

namespace sorv {

struct TContexteCryptographie {
    EVP_MD* MD5 = nullptr;
    EVP_CIPHER* AES128CBC = nullptr;
};

class TSingletonCryptographieMS : public TClasseFinalisable {
public:
    // The provider whose algorithms are fetched.
    static constexpr const char* NomFournisseur = "default";

    // Fetches the algorithms when not yet done; raises "Le fournisseur
    // cryptographique "%s" n'a pas pu être chargé." on failure.
    static void Initialiser();
    static const TContexteCryptographie& GetContexte();

    // Fetches from the named provider (the singleton uses NomFournisseur).
    // The caller frees the result with Liberer.
    static TContexteCryptographie Acquerir(const char* AFournisseur);
    static void Liberer(TContexteCryptographie& AContexte);

private:
    static void Finaliser();
};

// Acquires the context during the application's initialise (the
// application's initialise step calls this).
void InscrireInitialisationCryptographieMS();

} // namespace sorv

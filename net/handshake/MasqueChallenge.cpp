/*
 * Draws an identification mask, builds the answer to a challenge under it and checks an answer
 * against both. Bytes flow from TSourceAleatoire, which refills a 16-byte reserve when it runs
 * out, into TirerMasque and into the filler bytes of AppliquerMasque. VerifierReponseChallenge
 * reads back the positions AppliquerMasque wrote, once MasqueValide has confirmed that they are
 * distinct.
 */
#include "net/handshake/MasqueChallenge.h"

#include "net/wire/ChiffreurAES128.h"

#include <openssl/crypto.h>

#include <bit>

namespace sorv {

TSourceAleatoire::~TSourceAleatoire()
{
    OPENSSL_cleanse(FOctets.data(), FOctets.size());
}

uint8_t TSourceAleatoire::Octet()
{
    if (FSuivant == FOctets.size()) {
        TChiffreurAES128::TirerVecteurInitialisation(FOctets.data());
        FSuivant = 0;
    }
    const uint8_t r = FOctets[FSuivant];
    // A byte handed out is cleared from the reserve, so only undrawn ones stay there.
    FOctets[FSuivant++] = 0;
    return r;
}

void TSourceAleatoire::Octets(void* ADestination, std::size_t ATaille)
{
    auto* d = static_cast<uint8_t*>(ADestination);
    for (std::size_t i = 0; i < ATaille; ++i)
        d[i] = Octet();
}

uint32_t TSourceAleatoire::Entier(uint32_t ABorne)
{
    if (ABorne <= 1 || ABorne > 256)
        return 0;
    // For ABorne 10 the limit is 256 - 6 = 250: bytes 250 to 255 are drawn again and each result
    // keeps 25 source bytes. For a power of two the limit is 256 and the first byte is taken.
    const uint32_t limite = 256 - 256 % ABorne;
    for (;;) {
        const uint32_t o = Octet();
        if (o < limite)
            return o % ABorne;
    }
}

TypeMasque TirerMasque(TSourceAleatoire& ASource)
{
    TypeMasque m{};
    bool utilisee[32] = {};
    for (uint32_t k = 0; k < m.size(); ++k) {
        // The r-th position not used yet, counting from 0.
        uint32_t r = ASource.Entier(32 - k);
        uint32_t position = 0;
        // With positions 0 and 2 used, r = 1 passes over position 1 and stops at 3.
        for (;; ++position) {
            if (utilisee[position])
                continue;
            if (r == 0)
                break;
            --r;
        }
        utilisee[position] = true;
        m[k] = uint8_t(position + (ASource.Octet() & MasqueBruit));
    }
    return m;
}

TypeMasque TirerMasque()
{
    TSourceAleatoire source;
    return TirerMasque(source);
}

bool MasqueValide(const TypeMasque& AMasque)
{
    uint32_t vues = 0;
    for (const uint8_t o : AMasque)
        vues |= uint32_t(1) << (o & MasquePosition);
    return std::popcount(vues) == int(AMasque.size());
}

TypeReponseChallenge AppliquerMasque(const TypeMasque& AMasque, const TypeChallenge& AChallenge)
{
    TypeReponseChallenge r{};
    TSourceAleatoire source;
    source.Octets(r.data(), r.size());
    for (std::size_t k = 0; k < AMasque.size(); ++k)
        r[AMasque[k] & MasquePosition] = AChallenge[k];
    return r;
}

bool VerifierReponseChallenge(const TypeMasque& AMasque, const TypeChallenge& AChallenge,
                              const TypeReponseChallenge& AReponse)
{
    if (!MasqueValide(AMasque))
        return false;
    uint8_t ecart = 0;
    for (std::size_t k = 0; k < AMasque.size(); ++k)
        ecart |= uint8_t(AReponse[AMasque[k] & MasquePosition] ^ AChallenge[k]);
    return ecart == 0;
}

} // namespace sorv

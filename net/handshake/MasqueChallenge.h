#pragma once
// The identification mask and the challenge answer. A mask holds 16
// distinct positions among 32 in the low five bits of its bytes (the high
// three bits are noise); an answer is 32 random bytes with challenge byte k
// at position mask[k] AND 0x1F.

#include <array>
#include <cstddef>
#include <cstdint>

namespace sorv {

using TypeMasque = std::array<uint8_t, 16>;
using TypeChallenge = std::array<uint8_t, 16>;
using TypeReponseChallenge = std::array<uint8_t, 32>;

constexpr uint8_t MasquePosition = 0x1F;
constexpr uint8_t MasqueBruit = 0xE0;

// Random bytes from the process's reserve (RAND_bytes), 16 at a time; the
// bytes kept between draws are wiped when the source goes.
class TSourceAleatoire {
public:
    TSourceAleatoire() = default;
    ~TSourceAleatoire();
    TSourceAleatoire(const TSourceAleatoire&) = delete;
    TSourceAleatoire& operator=(const TSourceAleatoire&) = delete;

    uint8_t Octet();
    void Octets(void* ADestination, std::size_t ATaille);
    // Uniform in [0, ABorne), 1 <= ABorne <= 256: bytes at or above the
    // largest multiple of ABorne are drawn again.
    uint32_t Entier(uint32_t ABorne);

private:
    std::array<uint8_t, 16> FOctets{};
    std::size_t FSuivant = 16;
};

TypeMasque TirerMasque(TSourceAleatoire& ASource);
TypeMasque TirerMasque();
// True when the 16 low five-bit values are distinct.
bool MasqueValide(const TypeMasque& AMasque);
TypeReponseChallenge AppliquerMasque(const TypeMasque& AMasque, const TypeChallenge& AChallenge);
// The answer holds the challenge at the mask's positions; False for a mask
// whose positions are not distinct (it would need fewer than 16 bytes right).
// The comparison takes the same time whatever byte differs.
bool VerifierReponseChallenge(const TypeMasque& AMasque, const TypeChallenge& AChallenge,
                              const TypeReponseChallenge& AReponse);

} // namespace sorv

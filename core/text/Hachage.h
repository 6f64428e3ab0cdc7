#pragma once
// Hashing of buffers, byte arrays, strings (UTF-8) and streams, with MD5
// short forms. Algorithms are named by their CryptoAPI identifiers.

#include "core/object/Flux.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace sorv {

constexpr uint32_t CALG_MD5 = 32771;
constexpr uint32_t CALG_SHA1 = 32772;
constexpr uint32_t CALG_SHA_256 = 32780;
constexpr uint32_t CALG_SHA_384 = 32781;
constexpr uint32_t CALG_SHA_512 = 32782;

constexpr int32_t TailleMD5 = 16;
using TypeMD5 = uint8_t[16];

inline const QString SHachageTailleInattendue = QStringLiteral("La valeur de hachage n'a pas la taille attendue");

// Raises "Échec de l'opération de hachage (0x%0:.8x) : %1:s" when a step
// fails, and SHachageTailleInattendue when the digest is not ATaille bytes.
void CalculerHachage(uint32_t AAlgorithme, const void* AData, uint32_t ANombre, void* ASortie, uint32_t ATaille);
void CalculerHachageOctets(uint32_t AAlgorithme, const QByteArray& AOctets, void* ASortie, uint32_t ATaille);
void CalculerHachageChaine(uint32_t AAlgorithme, const QString& AChaine, void* ASortie, uint32_t ATaille);
// The stream's whole content; its position is left as it was.
void CalculerHachageFlux(uint32_t AAlgorithme, TStream& AFlux, void* ASortie, uint32_t ATaille);

void CalculerMD5(const void* AData, uint32_t ANombre, void* ASortie);
void CalculerMD5Chaine(const QString& AChaine, void* ASortie);
void CalculerMD5Flux(TStream& AFlux, void* ASortie);

void MD5EnHexa(const void* AEmpreinte, QString& ATexte);
bool MD5Identiques(const void* A, const void* B);

} // namespace sorv

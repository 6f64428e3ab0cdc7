#pragma once
// The keystream cipher of stored credentials: a seeded generator of 16-bit
// values (two lagged-sum generators with a byte rotation and a shuffle table)
// XORed onto the data. Each enciphered value starts with its own 4-byte seed,
// then the UTF-8 text padded to a multiple of 16 bytes (1 to 16 bytes, each
// holding the padding length). There is no secret key: the format is kept
// because files and peers require it; clear values are never traced.

#include "core/object/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace sorv {

inline const QString SErreurDechiffrement = QStringLiteral("Erreur de déchiffrement.");
inline const QString STamponChiffrementImpair =
    QStringLiteral("La mémoire tampon de chiffrement doit être de taille paire");

constexpr int32_t TailleTableGenerateur = 146;
constexpr int32_t TailleGraineChiffrement = 4;

struct TEtatGenerateur {
    uint16_t A0 = 0, A1 = 0, C1 = 0;
    uint16_t B0 = 0, B1 = 0, C2 = 0;
    uint16_t T[TailleTableGenerateur] = {};
};

void InitialiserGenerateur(TEtatGenerateur& AEtat, const void* ACle, uint16_t ALongueurCle);
uint16_t ValeurSuivanteGenerateur(TEtatGenerateur& AEtat);
// A fresh 32-bit seed from the cryptographic random source.
uint32_t GraineAleatoire();

// Enciphers and deciphers alike; ASource and ADestination may be the same.
// An odd count raises ERangeError.
void ChiffrerTampon(const void* ASource, void* ADestination, int64_t ANombre, uint16_t ALongueurCle,
                    const void* ACle);

QByteArray ChiffrerOctets(const QByteArray& AClair);
bool TryDechiffrerOctets(const QByteArray& AChiffre, QByteArray& AClair);
// Raises Exception "Erreur de déchiffrement.".
QByteArray DechiffrerOctets(const QByteArray& AChiffre);
QByteArray ChiffrerTexte(const QString& ATexte);
bool TryDechiffrerTexte(const QByteArray& AChiffre, QString& ATexte);
QString DechiffrerTexte(const QByteArray& AChiffre);
// -1, 0 or 1; equal bytes compare equal without deciphering.
int32_t ComparerChiffres(const QByteArray& AGauche, const QByteArray& ADroite, uint32_t AModeComparaison);

// Old fixed forms (seed and UTF-16LE characters, no padding).
void DechiffrerTamponFixe(const void* AForme, int32_t ATailleForme, void* ADestination, int32_t ANombre);
QString DechiffrerTexteFixe(const void* AForme, int32_t ATailleForme);

} // namespace sorv

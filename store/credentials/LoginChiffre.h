#pragma once
// Logins and passwords held enciphered (bytes of the keystream cipher and a
// comparison mode: 0 exact, 1 case-insensitive, 3 case- and
// accent-insensitive). Their clear text is never traced, logged or shown;
// files holding them are created 0600 by their writers.

#include "store/credentials/ChiffrementKorvane.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace sorv {

constexpr uint32_t ModeComparaisonExact = 0;
constexpr uint32_t ModeComparaisonSansCasse = 1;
constexpr uint32_t ModeComparaisonSansCasseNiAccents = 3;

// Old fixed forms of earlier base files: a seed and UTF-16LE characters.
struct TypeMotDePasseChiffreV1 {
    uint32_t Valeur[7];
};
struct TypeLoginChiffreV1 {
    uint32_t Valeur[17];
};
static_assert(sizeof(TypeMotDePasseChiffreV1) == 28);
static_assert(sizeof(TypeLoginChiffreV1) == 68);

// The layout and operations both records share.
class TCustomValeurChiffree {
public:
    QByteArray FValeurChiffree;
    uint32_t FModeComparaison = 0;

    // Raises Exception "Erreur de déchiffrement." (also for a value never set).
    QString EnClair() const;
    QString EnClairNormalise() const;
    // Upper-case hex of the bytes, then of the mode's four bytes (little-endian).
    QString VersChaineHexa() const;
    // Raises EConvertError "Valeur héxadécimale incorrecte".
    void DepuisChaineHexa(const QString& AChaine);
    bool EstVide() const { return FValeurChiffree.isEmpty(); }

protected:
    void AffecterEnClair(const QString& AEnClair, uint32_t AMode);
    bool MemeTexteQue(const QString& AEnClair) const;
    static int32_t ComparerValeurs(const TCustomValeurChiffree& AGauche, const TCustomValeurChiffree& ADroite);
};

struct TypeLoginChiffre : TCustomValeurChiffree {
    TypeLoginChiffre() = default;
    explicit TypeLoginChiffre(const TypeLoginChiffreV1& AAncien);

    // Trimmed, enciphered with a fresh seed; mode 1.
    void SetEnClair(const QString& AEnClair) { AffecterEnClair(AEnClair, ModeComparaisonSansCasse); }
    static int32_t ComparerPourIndex(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite,
                                     uint32_t AModeComparaison);
    // Under the two modes ORed.
    static int32_t Comparer(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite);
    bool MemeValeurQue(const TypeLoginChiffre& ALogin) const { return Comparer(*this, ALogin) == 0; }
    bool MemeValeurQue(const QString& ALoginEnClair) const { return MemeTexteQue(ALoginEnClair); }
};

struct TypeMotDePasseChiffre : TCustomValeurChiffree {
    TypeMotDePasseChiffre() = default;
    explicit TypeMotDePasseChiffre(const TypeMotDePasseChiffreV1& AAncien);

    // Trimmed, enciphered with a fresh seed; mode 0.
    void SetEnClair(const QString& AEnClair) { AffecterEnClair(AEnClair, ModeComparaisonExact); }
    static int32_t ComparerPourIndex(const TypeMotDePasseChiffre& AGauche, const TypeMotDePasseChiffre& ADroite,
                                     uint32_t AModeComparaison);
    static int32_t Comparer(const TypeMotDePasseChiffre& AGauche, const TypeMotDePasseChiffre& ADroite);
    bool MemeValeurQue(const TypeMotDePasseChiffre& AMotDePasse) const { return Comparer(*this, AMotDePasse) == 0; }
    bool MemeValeurQue(const QString& AMotDePasseEnClair) const { return MemeTexteQue(AMotDePasseEnClair); }
};

// Logins of the users table are unique whatever case and accents.
inline int32_t ComparateurLogin(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite)
{
    return TypeLoginChiffre::ComparerPourIndex(AGauche, ADroite, ModeComparaisonSansCasseNiAccents);
}

// The platform's Trim: characters up to U+0020 removed at both ends.
QString TrimEspacesEtControles(const QString& S);

} // namespace sorv

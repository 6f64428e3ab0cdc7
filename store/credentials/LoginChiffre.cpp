/*
 * Keeps logins and passwords as enciphered bytes with a comparison mode, and deciphers them only
 * for the duration of a reading or a comparison. Clear text is trimmed both when stored and when
 * compared, so outer blanks do not count. The login and password types add their modes and
 * old-form conversions to the shared base.
 */
#include "store/credentials/LoginChiffre.h"

#include "core/text/Chaine.h"
#include "core/text/Hexa.h"

namespace sorv {

QString TrimEspacesEtControles(const QString& S)
{
    qsizetype d = 0, f = S.size();
    // The bound is tested first, so a string of blanks only ends with d equal to f and gives an
    // empty result. Inner blanks stay.
    while (d < f && S.at(d).unicode() <= 0x20)
        ++d;
    while (f > d && S.at(f - 1).unicode() <= 0x20)
        --f;
    return S.mid(d, f - d);
}

QString TCustomValeurChiffree::EnClair() const
{
    return DechiffrerTexte(FValeurChiffree);
}

QString TCustomValeurChiffree::EnClairNormalise() const
{
    return NormaliserChaine(EnClair(), uint8_t(FModeComparaison));
}

QString TCustomValeurChiffree::VersChaineHexa() const
{
    uint8_t mode[4];
    // Low byte first: mode 1 becomes 01000000, the last eight digits of the string.
    for (int i = 0; i < 4; ++i)
        mode[i] = uint8_t(FModeComparaison >> (8 * i));
    QString m;
    OctetsEnHexa(mode, 4, m);
    return OctetsEnHexa(FValeurChiffree) + m;
}

void TCustomValeurChiffree::DepuisChaineHexa(const QString& AChaine)
{
    // The last eight digits are the mode: 48 digits give 20 bytes of value, and exactly eight give
    // an empty value.
    const qsizetype n = AChaine.size() - 8;
    if (n < 0 || n % 2 != 0)
        throw EConvertError(SValeurHexaIncorrecte);
    QByteArray octets(n / 2, Qt::Uninitialized);
    HexaEnOctets(AChaine.left(n), octets.data(), int32_t(octets.size()));
    uint8_t mode[4];
    HexaEnOctets(AChaine.mid(n), mode, 4);
    // Fields are set only after both conversions, so one that raises leaves the object unchanged.
    FValeurChiffree = octets;
    FModeComparaison = uint32_t(mode[0]) | (uint32_t(mode[1]) << 8) | (uint32_t(mode[2]) << 16)
        | (uint32_t(mode[3]) << 24);
}

void TCustomValeurChiffree::AffecterEnClair(const QString& AEnClair, uint32_t AMode)
{
    // Blank text is still enciphered, into 20 bytes (4 of seed, 16 of padding), so EstVide is then
    // false.
    FValeurChiffree = ChiffrerTexte(TrimEspacesEtControles(AEnClair));
    FModeComparaison = AMode;
}

bool TCustomValeurChiffree::MemeTexteQue(const QString& AEnClair) const
{
    // Raises for a value never set, since an empty array cannot be deciphered.
    return ComparerChainesWindows(EnClair(), TrimEspacesEtControles(AEnClair),
                                  FModeComparaison & (NORM_IGNORECASE | NORM_IGNORENONSPACE))
        == 0;
}

int32_t TCustomValeurChiffree::ComparerValeurs(const TCustomValeurChiffree& AGauche,
                                               const TCustomValeurChiffree& ADroite)
{
    // ORing lets the looser mode win: exact (0) against case-insensitive (1) compares without
    // case.
    return ComparerChiffres(AGauche.FValeurChiffree, ADroite.FValeurChiffree,
                            AGauche.FModeComparaison | ADroite.FModeComparaison);
}

TypeLoginChiffre::TypeLoginChiffre(const TypeLoginChiffreV1& AAncien)
{
    AffecterEnClair(DechiffrerTexteFixe(AAncien.Valeur, sizeof AAncien.Valeur), ModeComparaisonSansCasse);
}

int32_t TypeLoginChiffre::ComparerPourIndex(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite,
                                            uint32_t AModeComparaison)
{
    // The stored modes are ignored here, so one index can order its entries by a single rule.
    return ComparerChiffres(AGauche.FValeurChiffree, ADroite.FValeurChiffree, AModeComparaison);
}

int32_t TypeLoginChiffre::Comparer(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite)
{
    return ComparerValeurs(AGauche, ADroite);
}

TypeMotDePasseChiffre::TypeMotDePasseChiffre(const TypeMotDePasseChiffreV1& AAncien)
{
    AffecterEnClair(DechiffrerTexteFixe(AAncien.Valeur, sizeof AAncien.Valeur), ModeComparaisonSansCasse);
}

int32_t TypeMotDePasseChiffre::ComparerPourIndex(const TypeMotDePasseChiffre& AGauche,
                                                 const TypeMotDePasseChiffre& ADroite, uint32_t AModeComparaison)
{
    return ComparerChiffres(AGauche.FValeurChiffree, ADroite.FValeurChiffree, AModeComparaison);
}

int32_t TypeMotDePasseChiffre::Comparer(const TypeMotDePasseChiffre& AGauche, const TypeMotDePasseChiffre& ADroite)
{
    return ComparerValeurs(AGauche, ADroite);
}

} // namespace sorv

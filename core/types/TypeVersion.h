#pragma once
// The program-version record and the maker's product enumeration.

#include "core/types/TypeInfo.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>

namespace sorv {

struct TypeVersion {
    // Most significant first (major, minor, release, sub-release).
    QList<uint8_t> Numeros;
    // Takes no part in comparisons.
    QString NomApplication;

    static TypeVersion Create(std::initializer_list<uint8_t> ANumeros, const QString& ANomApplication = {});
    static TypeVersion Create(const QList<uint8_t>& ANumeros, const QString& ANomApplication = {});
    // A copy cut or extended with zeros to exactly ANombreNumeros numbers.
    static TypeVersion Create(const TypeVersion& AVersion, int32_t ANombreNumeros);

    // Numbers from ACommencerA (0-based) to the last, joined by ASeparateur.
    QString EnChaine(const QString& ASeparateur = QStringLiteral("."), int32_t ACommencerA = 0) const;
    uint8_t VersionMajeure() const { return Numeros.isEmpty() ? 0 : Numeros.first(); }

    // -1, 0 or 1; a prefix is the older (1.2 < 1.2.0).
    static int32_t ComparerNumeros(const QList<uint8_t>& A, const QList<uint8_t>& B);
    static int32_t Comparer(const TypeVersion& AGauche, const TypeVersion& ADroite);

    friend bool operator==(const TypeVersion& a, const TypeVersion& b) { return Comparer(a, b) == 0; }
    friend bool operator!=(const TypeVersion& a, const TypeVersion& b) { return Comparer(a, b) != 0; }
    friend bool operator<(const TypeVersion& a, const TypeVersion& b) { return Comparer(a, b) < 0; }
    friend bool operator<=(const TypeVersion& a, const TypeVersion& b) { return Comparer(a, b) <= 0; }
    friend bool operator>(const TypeVersion& a, const TypeVersion& b) { return Comparer(a, b) > 0; }
    friend bool operator>=(const TypeVersion& a, const TypeVersion& b) { return Comparer(a, b) >= 0; }
};

// In memory only (the fixed-size form that travels is TypeNetVersion).
SORV_TYPEINFO_RECORD_MEMOIRE(TypeVersion, SORV_CHAMP_MEMOIRE(Numeros), SORV_CHAMP_MEMOIRE(NomApplication))

enum class TypeProduitKorvane : uint8_t {
    RVK_NONASSIGNE = 0,
    RVK_PELVARO = 1,
    RVK_SORV = 2,
    RVK_OSTRANE = 3,
    RVK_TR = 4,
    RVK_BASEUTILISATEUR = 5,
    RVK_CSTEST = 6,
    RVK_OUTIL = 7,
};

// The product of a name, ignoring case; RVK_NONASSIGNE when unknown.
TypeProduitKorvane ProduitKorvaneDepuisNom(const QString& ANom);

} // namespace sorv

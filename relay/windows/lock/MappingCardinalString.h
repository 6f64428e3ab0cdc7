#pragma once
// A map from cardinals to strings kept as a value: the associations in an
// array whose freed slots are reused last-freed first, and the live ones
// indexed by key (unsigned order) and, when asked, by value (ordinal,
// case-sensitive order). Searches bisect an index and give the lower
// bound. Copying the map copies its arrays. The lock holds its delay
// choices in one.

#include <QString>

#include <cstdint>
#include <vector>

namespace sorv {

struct TAssocCardinalString {
    uint32_t Cle = 0;
    QString Valeur;
};

class TIterateurMappingClef;
class TITerateurMappingValeur;

class TMappingCardinalString {
public:
    explicit TMappingCardinalString(bool AAvecLookupInverse = false) : AvecLookupInverse(AAvecLookupInverse) {}

    // Empties the map; the reverse index is kept from now on when asked.
    void Vider(bool AAvecLookupInverse);
    void Vider() { Vider(AvecLookupInverse); }
    // Replaces the value of an existing key, else adds the association.
    void Affecter(uint32_t ACle, const QString& AValeur);
    // False when the key was not there.
    bool Retirer(uint32_t ACle);
    // The key's value, empty when absent.
    QString Valeur(uint32_t ACle) const;
    bool TryValeur(uint32_t ACle, QString& AValeur) const;
    // The key's position in the key index, -1 when absent.
    int32_t PositionCle(uint32_t ACle) const;
    bool ContientCle(uint32_t ACle) const { return PositionCle(ACle) >= 0; }
    // Through the reverse index only: false without it.
    bool TrouverCleParValeur(const QString& AValeur, uint32_t& ACle) const;
    bool ContientValeur(const QString& AValeur) const;
    // The association at a position of the key index, or of the value index
    // with AParValeur (which must be kept); out of range gives 0 / empty.
    uint32_t CleA(int32_t APosition, bool AParValeur = false) const;
    QString ValeurA(int32_t APosition, bool AParValeur = false) const;
    int32_t Nombre() const { return NbAssocsIndexees; }

    // Iterators over the key index, or over the value index when asked and
    // kept, ascending or descending.
    TIterateurMappingClef Cles(bool AParValeur = false, bool ADescendant = false) const;
    TITerateurMappingValeur Valeurs(bool AParValeur = false, bool ADescendant = false) const;

    // The association slots, grown by 10 when full.
    std::vector<TAssocCardinalString> Assocs;
    // Freed slots, reused last-freed first.
    std::vector<int32_t> Trous;
    // Slots of the live associations sorted by key, and by value.
    std::vector<int32_t> IndexParCle;
    std::vector<int32_t> IndexParValeur;
    // Slots in use, holes included; live associations.
    int32_t NbAssocs = 0;
    int32_t NbAssocsIndexees = 0;
    bool AvecLookupInverse = false;

private:
    friend class TIterateurMapping;
    // Lower bounds in the two indexes.
    int32_t BorneCle(uint32_t ACle) const;
    int32_t BorneValeur(const QString& AValeur) const;
    const std::vector<int32_t>& Index(bool AParValeur) const;
    static void Inserer(std::vector<int32_t>& AIndex, int32_t APosition, int32_t ASlot);
};

// A copy of the associations and of the chosen index, walked from one end.
class TIterateurMapping {
public:
    TIterateurMapping(const TMappingCardinalString& AMapping, bool AParValeur, bool ADescendant);
    bool Fini() const { return FPosition == FLimite; }

protected:
    // The next association, null at the end.
    const TAssocCardinalString* Avancer();

private:
    std::vector<TAssocCardinalString> FAssocs;
    std::vector<int32_t> FIndex;
    int32_t FPosition = 0;
    int32_t FLimite = 0;
    int32_t FPas = 1;
};

class TIterateurMappingClef : public TIterateurMapping {
public:
    using TIterateurMapping::TIterateurMapping;
    bool Suivant(uint32_t& ACle);
};

class TITerateurMappingValeur : public TIterateurMapping {
public:
    using TIterateurMapping::TIterateurMapping;
    bool Suivant(QString& AValeur);
};

} // namespace sorv

/*
 * Stores each association in a slot that keeps its number for life, and sorts slot numbers instead
 * of the associations. Affecter bisects for the key's place, takes a slot, and enters its number
 * in the key index and, if kept, the value index; Retirer undoes this and leaves a hole.
 * NbAssocsIndexees must equal the size of IndexParCle, and NbAssocs equals that count plus the
 * holes in Trous. The iterators walk one of the two indexes.
 */
#include "relay/windows/lock/MappingCardinalString.h"

namespace sorv {

namespace {

constexpr size_t Croissance = 10;

// Compares UTF-16 code units, not by language rules: "B" comes before "a".
bool AvantValeur(const QString& A, const QString& B)
{
    return QString::compare(A, B, Qt::CaseSensitive) < 0;
}

} // namespace

void TMappingCardinalString::Vider(bool AAvecLookupInverse)
{
    Assocs.clear();
    Trous.clear();
    IndexParCle.clear();
    IndexParValeur.clear();
    NbAssocs = 0;
    NbAssocsIndexees = 0;
    // Changed only here, with the arrays empty, so the two indexes start in step.
    AvecLookupInverse = AAvecLookupInverse;
}

// With keys 10, 20, 30: 20 gives 1, 25 gives 2, and 40 gives 3, which is past the end. Callers
// must therefore check the range before reading.
int32_t TMappingCardinalString::BorneCle(uint32_t ACle) const
{
    int32_t bas = 0, haut = NbAssocsIndexees;
    while (bas < haut) {
        const int32_t milieu = bas + (haut - bas) / 2;
        if (Assocs[size_t(IndexParCle[size_t(milieu)])].Cle < ACle)
            bas = milieu + 1;
        else
            haut = milieu;
    }
    return bas;
}

// Among equal values it gives the first position, so a newly entered duplicate goes ahead of the
// older ones.
int32_t TMappingCardinalString::BorneValeur(const QString& AValeur) const
{
    int32_t bas = 0, haut = int32_t(IndexParValeur.size());
    while (bas < haut) {
        const int32_t milieu = bas + (haut - bas) / 2;
        if (AvantValeur(Assocs[size_t(IndexParValeur[size_t(milieu)])].Valeur, AValeur))
            bas = milieu + 1;
        else
            haut = milieu;
    }
    return bas;
}

void TMappingCardinalString::Inserer(std::vector<int32_t>& AIndex, int32_t APosition, int32_t ASlot)
{
    // Adds room for ten more entries when full: a full capacity of 20 is raised to at least 30.
    if (AIndex.size() == AIndex.capacity())
        AIndex.reserve(AIndex.capacity() + Croissance);
    AIndex.insert(AIndex.begin() + APosition, ASlot);
}

int32_t TMappingCardinalString::PositionCle(uint32_t ACle) const
{
    const int32_t p = BorneCle(ACle);
    return p < NbAssocsIndexees && Assocs[size_t(IndexParCle[size_t(p)])].Cle == ACle ? p : -1;
}

void TMappingCardinalString::Affecter(uint32_t ACle, const QString& AValeur)
{
    const int32_t p = BorneCle(ACle);
    if (p < NbAssocsIndexees && Assocs[size_t(IndexParCle[size_t(p)])].Cle == ACle) {
        const int32_t slot = IndexParCle[size_t(p)];
        // The old entry is found by slot number, since several keys may hold the same value. It
        // leaves the index before the text changes; otherwise the index would be out of order
        // while BorneValeur bisects it.
        if (AvecLookupInverse) {
            // The value moves in the reverse index.
            for (size_t i = 0; i < IndexParValeur.size(); ++i)
                if (IndexParValeur[i] == slot) {
                    IndexParValeur.erase(IndexParValeur.begin() + std::ptrdiff_t(i));
                    break;
                }
            Assocs[size_t(slot)].Valeur = AValeur;
            Inserer(IndexParValeur, BorneValeur(AValeur), slot);
        } else {
            Assocs[size_t(slot)].Valeur = AValeur;
        }
        return;
    }
    int32_t slot;
    // Keys 5, 7, 9 take slots 0, 1, 2. Removing 7 frees slot 1, adding 3 reuses it, and
    // IndexParCle becomes 1, 0, 2.
    if (!Trous.empty()) {
        slot = Trous.back();
        Trous.pop_back();
    } else {
        if (size_t(NbAssocs) == Assocs.size())
            Assocs.resize(Assocs.size() + Croissance);
        slot = NbAssocs++;
    }
    Assocs[size_t(slot)] = {ACle, AValeur};
    // p is still right, because the key index has not changed since BorneCle.
    Inserer(IndexParCle, p, slot);
    if (AvecLookupInverse)
        Inserer(IndexParValeur, BorneValeur(AValeur), slot);
    ++NbAssocsIndexees;
}

bool TMappingCardinalString::Retirer(uint32_t ACle)
{
    const int32_t p = PositionCle(ACle);
    if (p < 0)
        return false;
    const int32_t slot = IndexParCle[size_t(p)];
    IndexParCle.erase(IndexParCle.begin() + p);
    // Without a reverse index the vector is empty and the loop does nothing.
    for (size_t i = 0; i < IndexParValeur.size(); ++i)
        if (IndexParValeur[i] == slot) {
            IndexParValeur.erase(IndexParValeur.begin() + std::ptrdiff_t(i));
            break;
        }
    // Releases the string at once. NbAssocs stays as it is, because the hole still counts as a
    // used slot.
    Assocs[size_t(slot)] = {};
    Trous.push_back(slot);
    --NbAssocsIndexees;
    return true;
}

// An absent key and an empty value look the same here; TryValeur tells them apart.
QString TMappingCardinalString::Valeur(uint32_t ACle) const
{
    QString v;
    TryValeur(ACle, v);
    return v;
}

bool TMappingCardinalString::TryValeur(uint32_t ACle, QString& AValeur) const
{
    const int32_t p = PositionCle(ACle);
    if (p < 0)
        return false;
    AValeur = Assocs[size_t(IndexParCle[size_t(p)])].Valeur;
    return true;
}

// When several keys share the value, the one assigned last is found: "x" given to key 1, then to
// key 2, answers 2. ACle is untouched on failure.
bool TMappingCardinalString::TrouverCleParValeur(const QString& AValeur, uint32_t& ACle) const
{
    if (!AvecLookupInverse)
        return false;
    const int32_t p = BorneValeur(AValeur);
    if (p >= int32_t(IndexParValeur.size()) || Assocs[size_t(IndexParValeur[size_t(p)])].Valeur != AValeur)
        return false;
    ACle = Assocs[size_t(IndexParValeur[size_t(p)])].Cle;
    return true;
}

bool TMappingCardinalString::ContientValeur(const QString& AValeur) const
{
    uint32_t cle = 0;
    return TrouverCleParValeur(AValeur, cle);
}

// Asking for value order without a reverse index silently gives key order.
const std::vector<int32_t>& TMappingCardinalString::Index(bool AParValeur) const
{
    return AParValeur && AvecLookupInverse ? IndexParValeur : IndexParCle;
}

// Zero may also be a real key, so check the position against Nombre where that matters.
uint32_t TMappingCardinalString::CleA(int32_t APosition, bool AParValeur) const
{
    const std::vector<int32_t>& index = Index(AParValeur);
    return APosition >= 0 && APosition < int32_t(index.size()) ? Assocs[size_t(index[size_t(APosition)])].Cle : 0;
}

QString TMappingCardinalString::ValeurA(int32_t APosition, bool AParValeur) const
{
    const std::vector<int32_t>& index = Index(AParValeur);
    return APosition >= 0 && APosition < int32_t(index.size()) ? Assocs[size_t(index[size_t(APosition)])].Valeur
                                                               : QString();
}

TIterateurMappingClef TMappingCardinalString::Cles(bool AParValeur, bool ADescendant) const
{
    return TIterateurMappingClef(*this, AParValeur, ADescendant);
}

TITerateurMappingValeur TMappingCardinalString::Valeurs(bool AParValeur, bool ADescendant) const
{
    return TITerateurMappingValeur(*this, AParValeur, ADescendant);
}

TIterateurMapping::TIterateurMapping(const TMappingCardinalString& AMapping, bool AParValeur, bool ADescendant)
    : FAssocs(AMapping.Assocs), FIndex(AMapping.Index(AParValeur))
{
    // For three entries, ascending runs from 0 to limit 3 and descending from 2 to limit -1. With
    // none, start and limit are equal either way, so Fini is true at once.
    const int32_t n = int32_t(FIndex.size());
    FPosition = ADescendant ? n - 1 : 0;
    FLimite = ADescendant ? -1 : n;
    FPas = ADescendant ? -1 : 1;
}

const TAssocCardinalString* TIterateurMapping::Avancer()
{
    if (Fini())
        return nullptr;
    // Points into the iterator's own copy: later changes to the map do not show, and the pointer
    // must not outlive the iterator.
    const TAssocCardinalString* a = &FAssocs[size_t(FIndex[size_t(FPosition)])];
    FPosition += FPas;
    return a;
}

// Suits a while loop: at the end it answers false and leaves ACle at the last key.
bool TIterateurMappingClef::Suivant(uint32_t& ACle)
{
    const TAssocCardinalString* a = Avancer();
    if (a)
        ACle = a->Cle;
    return a != nullptr;
}

bool TITerateurMappingValeur::Suivant(QString& AValeur)
{
    const TAssocCardinalString* a = Avancer();
    if (a)
        AValeur = a->Valeur;
    return a != nullptr;
}

} // namespace sorv

/*
 * Maps keys to values in a slot array, with separate lists of slot numbers kept sorted by key and,
 * on request, by value. Lookups by key run a binary search, and insertions and removals move slot
 * numbers while the pairs stay in place. Storing the default value removes the key, so reading
 * cannot tell the default from absence. A map that owns its values releases one when it is
 * replaced, removed or emptied out, and uses the value index to see whether another key still
 * holds it.
 */
#pragma once
// Sorted maps from a key to a value, optionally indexed by value too.
// Removed slots are reused before new ones are appended; the default value
// stands for an absent entry.

#include "core/params/Parametre.h"

#include <vector>

namespace sorv {

// Traits gives two three-way comparisons, which must define a consistent total order, as the
// sorted indexes depend on it. K also needs a default value, used to blank a freed slot.
template <class K, class V, class Traits>
class TAssociation_BASE : public TObjetInterfacable {
public:
    explicit TAssociation_BASE(const V& ADefaut, bool APossedeValeurs, bool AIndexeParValeur)
        : TObjetInterfacable(false), FPossedeValeurs(APossedeValeurs), FIndexeParValeur(AIndexeParValeur),
          FDefaut(ADefaut)
    {
    }

    void SetValeur(const K& ACle, const V& AValeur)
    {
        int32_t pos = 0;
        // When the key is absent, pos is the place where Ajouter has to insert it.
        const bool trouve = ChercherCle(ACle, pos);
        if (AValeur == FDefaut) {
            if (trouve)
                Enlever(pos);
            return;
        }
        if (trouve)
            Changer(FIndexCles[pos], AValeur);
        else
            Ajouter(ACle, AValeur, pos);
    }

    V GetValeur(const K& ACle) const
    {
        int32_t pos = 0;
        return ChercherCle(ACle, pos) ? FPaires[FIndexCles[pos]].Valeur : FDefaut;
    }

    // With the default value, AAssocier is ignored and all entries of the key go. Otherwise the
    // exact pair is looked up, so dissociating a key from a value it does not hold changes
    // nothing.
    void SetAssocies(const K& ACle, const V& AValeur, bool AAssocier)
    {
        int32_t pos = 0;
        if (AValeur == FDefaut) {
            while (ChercherCle(ACle, pos))
                Enlever(pos);
            return;
        }
        const bool trouve = ChercherPaire(ACle, AValeur, pos);
        if (AAssocier && !trouve) {
            // One value per key: associating replaces the key's value.
            int32_t posCle = 0;
            if (FClesUniques && ChercherCle(ACle, posCle))
                Changer(FIndexCles[posCle], AValeur);
            else
                Ajouter(ACle, AValeur, pos);
        } else if (!AAssocier && trouve) {
            Enlever(pos);
        }
    }

    bool GetAssocies(const K& ACle, const V& AValeur) const
    {
        int32_t pos = 0;
        return ChercherPaire(ACle, AValeur, pos);
    }

    bool Existe(const K& ACle) const
    {
        int32_t pos = 0;
        return ChercherCle(ACle, pos);
    }

    // Starts a walk in key order; an empty map leaves ACle untouched. The walk remembers a
    // position in the key index, so adding or removing keys meanwhile shifts what Suivant returns.
    bool Premier(K& ACle)
    {
        FPositionCle = -1;
        if (FIndexCles.empty())
            return false;
        FPositionCle = 0;
        ACle = FPaires[FIndexCles[0]].Cle;
        return true;
    }

    // When keys can repeat, ACle must still hold the previous key, as duplicates are compared with
    // it. Reaching the end resets the position, so further calls answer false until Premier.
    bool Suivant(K& ACle)
    {
        while (FPositionCle >= 0 && FPositionCle + 1 < int32_t(FIndexCles.size())) {
            ++FPositionCle;
            const K& c = FPaires[FIndexCles[FPositionCle]].Cle;
            if (!FClesUniques && Traits::ComparerCles(c, ACle) == 0)
                continue;
            ACle = c;
            return true;
        }
        FPositionCle = -1;
        return false;
    }

    // Equal keys are neighbours in the sorted index, so counting the changes counts the keys: a,
    // a, b gives 2.
    int32_t GetNombreCles() const
    {
        if (FClesUniques)
            return FNombre;
        int32_t n = 0;
        for (size_t i = 0; i < FIndexCles.size(); ++i)
            if (i == 0 || Traits::ComparerCles(FPaires[FIndexCles[i - 1]].Cle, FPaires[FIndexCles[i]].Cle) != 0)
                ++n;
        return n;
    }

    int32_t Nombre() const { return FNombre; }
    // Slots allocated so far (live and free).
    int32_t NombreEmplacements() const { return int32_t(FPaires.size()); }

    // With the value index, equal values are neighbours and a shared one is released once. Without
    // it the values are released entry by entry, so an owned value must then belong to a single
    // key.
    void Vider()
    {
        if (FPossedeValeurs) {
            if (FIndexeParValeur) {
                for (size_t i = 0; i < FIndexValeurs.size(); ++i) {
                    // A copy, since LibererValeur may null its argument while the next turn still
                    // compares with the slot's value.
                    V v = FPaires[FIndexValeurs[i]].Valeur;
                    const bool dejaVu =
                        i > 0 && Traits::ComparerValeurs(FPaires[FIndexValeurs[i - 1]].Valeur, v) == 0;
                    if (!dejaVu && !(v == FDefaut))
                        LibererValeur(v);
                }
            } else {
                for (int32_t s : FIndexCles) {
                    V v = FPaires[s].Valeur;
                    if (!(v == FDefaut))
                        LibererValeur(v);
                }
            }
        }
        FPaires.clear();
        FLibres.clear();
        FIndexCles.clear();
        FIndexValeurs.clear();
        FNombre = 0;
        FPositionCle = FPositionValeur = -1;
    }

protected:
    ~TAssociation_BASE() override = default;
    // Emptied here because a virtual call from this class's destructor would no longer reach a
    // derived LibererValeur.
    void BeforeDestruction() override { Vider(); }
    // Releases a removed value of a map that owns its values.
    virtual void LibererValeur(V&) {}

private:
    struct Paire {
        K Cle;
        V Valeur;
    };

    int32_t ComparerSlot(int32_t s, const K& ACle) const { return Traits::ComparerCles(FPaires[s].Cle, ACle); }
    int32_t ComparerSlotPaire(int32_t s, const K& ACle, const V& AValeur) const
    {
        const int32_t c = Traits::ComparerCles(FPaires[s].Cle, ACle);
        return c != 0 ? c : Traits::ComparerValeurs(FPaires[s].Valeur, AValeur);
    }
    int32_t ComparerSlotValeur(int32_t s, const V& AValeur, const K& ACle) const
    {
        const int32_t c = Traits::ComparerValeurs(FPaires[s].Valeur, AValeur);
        return c != 0 ? c : Traits::ComparerCles(FPaires[s].Cle, ACle);
    }

    // With premierEgal the search stops at whichever match it meets; without it, it goes on left
    // to the first of several equals.
    template <class Cmp>
    static bool Dichotomie(const std::vector<int32_t>& index, Cmp cmp, bool premierEgal, int32_t& APos)
    {
        // Searching 25 in 10, 20, 30: 20 is too small and bas becomes 2, 30 is too large and haut
        // becomes 1, so APos is 2, the insertion point. An empty index gives 0 and false.
        int32_t bas = 0, haut = int32_t(index.size()) - 1;
        bool trouve = false;
        while (bas <= haut) {
            const int32_t milieu = (bas + haut) / 2;
            const int32_t c = cmp(index[milieu]);
            if (c < 0) {
                bas = milieu + 1;
            } else {
                haut = milieu - 1;
                if (c == 0) {
                    trouve = true;
                    if (premierEgal) {
                        bas = milieu;
                        break;
                    }
                }
            }
        }
        APos = bas;
        return trouve;
    }

    bool ChercherCle(const K& ACle, int32_t& APos) const
    {
        return Dichotomie(FIndexCles, [&](int32_t s) { return ComparerSlot(s, ACle); }, FClesUniques, APos);
    }
    bool ChercherPaire(const K& ACle, const V& AValeur, int32_t& APos) const
    {
        return Dichotomie(FIndexCles, [&](int32_t s) { return ComparerSlotPaire(s, ACle, AValeur); }, true, APos);
    }
    // The slot must still hold the value it was indexed under, so callers ask before changing it.
    // The scan then separates entries equal in both value and key.
    int32_t PositionValeur(int32_t slot) const
    {
        int32_t pos = 0;
        const Paire& p = FPaires[slot];
        Dichotomie(FIndexValeurs, [&](int32_t s) { return ComparerSlotValeur(s, p.Valeur, p.Cle); }, false, pos);
        while (pos < int32_t(FIndexValeurs.size()) && FIndexValeurs[pos] != slot)
            ++pos;
        return pos;
    }
    void InsererValeur(int32_t slot)
    {
        int32_t pos = 0;
        const Paire& p = FPaires[slot];
        Dichotomie(FIndexValeurs, [&](int32_t s) { return ComparerSlotValeur(s, p.Valeur, p.Cle); }, false, pos);
        Inserer(FIndexValeurs, pos, slot);
    }
    static void Inserer(std::vector<int32_t>& index, int32_t pos, int32_t slot)
    {
        if (index.size() == index.capacity())
            index.reserve(index.capacity() + 20);
        index.insert(index.begin() + pos, slot);
    }
    // Called once the old entry has left the value index, or it would find itself. Without that
    // index the answer is false.
    bool ValeurEncoreTenue(const V& AValeur) const
    {
        if (!FIndexeParValeur)
            return false;
        for (int32_t s : FIndexValeurs)
            if (Traits::ComparerValeurs(FPaires[s].Valeur, AValeur) == 0)
                return true;
        return false;
    }

    void Ajouter(const K& ACle, const V& AValeur, int32_t APosCle)
    {
        int32_t slot;
        if (!FLibres.empty()) {
            slot = FLibres.back();
            FLibres.pop_back();
            FPaires[slot] = Paire{ACle, AValeur};
        } else {
            if (FPaires.size() == FPaires.capacity())
                FPaires.reserve(FPaires.capacity() + 20);
            slot = int32_t(FPaires.size());
            FPaires.push_back(Paire{ACle, AValeur});
        }
        Inserer(FIndexCles, APosCle, slot);
        if (FIndexeParValeur)
            InsererValeur(slot);
        ++FNombre;
    }

    // The release comes last, when both indexes and the count no longer include the entry.
    void Enlever(int32_t APosCle)
    {
        const int32_t slot = FIndexCles[APosCle];
        FIndexCles.erase(FIndexCles.begin() + APosCle);
        if (FIndexeParValeur)
            FIndexValeurs.erase(FIndexValeurs.begin() + PositionValeur(slot));
        V ancienne = FPaires[slot].Valeur;
        FPaires[slot].Valeur = FDefaut;
        FPaires[slot].Cle = K();
        FLibres.push_back(slot);
        --FNombre;
        if (FPossedeValeurs && !(ancienne == FDefaut) && !ValeurEncoreTenue(ancienne))
            LibererValeur(ancienne);
    }

    // The key keeps its slot, so the key index is left alone; the value index entry is removed
    // under the old value and inserted again under the new one.
    void Changer(int32_t slot, const V& AValeur)
    {
        V ancienne = FPaires[slot].Valeur;
        // Storing the same value again must not release it.
        if (ancienne == AValeur)
            return;
        if (FIndexeParValeur)
            FIndexValeurs.erase(FIndexValeurs.begin() + PositionValeur(slot));
        FPaires[slot].Valeur = AValeur;
        if (FIndexeParValeur)
            InsererValeur(slot);
        // The replaced value would otherwise be lost.
        if (FPossedeValeurs && !(ancienne == FDefaut) && !ValeurEncoreTenue(ancienne))
            LibererValeur(ancienne);
    }

    std::vector<Paire> FPaires;
    std::vector<int32_t> FLibres;
    std::vector<int32_t> FIndexCles;
    std::vector<int32_t> FIndexValeurs;
    int32_t FNombre = 0;
    int32_t FPositionCle = -1;
    int32_t FPositionValeur = -1;
    bool FClesUniques = true;
    bool FPossedeValeurs;
    bool FIndexeParValeur;
    V FDefaut;
};

struct TTraitsCardinalCardinal {
    // Compared rather than subtracted: 1 minus 4294967295 wraps round to 2 and would give the
    // wrong sign.
    static int32_t ComparerCles(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static int32_t ComparerValeurs(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

struct TTraitsStringObject {
    static int32_t ComparerCles(const QString& a, const QString& b)
    {
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Orders by address, so equal means the same object; the order itself can differ between runs.
    static int32_t ComparerValeurs(TObject* a, TObject* b)
    {
        return quintptr(a) < quintptr(b) ? -1 : (quintptr(a) > quintptr(b) ? 1 : 0);
    }
};

using TAssociationCardinalCardinal_BASE = TAssociation_BASE<uint32_t, uint32_t, TTraitsCardinalCardinal>;
using TAssociationStringObject_BASE = TAssociation_BASE<QString, TObject*, TTraitsStringObject>;

// With the default 0, storing 0 under key 5 removes it, and reading key 5 then gives 0.
class TAssociationCardinalCardinal : public TAssociationCardinalCardinal_BASE {
    SORV_CLASSE(TAssociationCardinalCardinal, TObjetInterfacable)
    // Default value, value-indexed; values are not owned.
    TAssociationCardinalCardinal(uint32_t ADefaut = 0, bool AIndexeParValeur = false)
        : TAssociationCardinalCardinal_BASE(ADefaut, false, AIndexeParValeur) {}
};

class TAssociationStringObject : public TAssociationStringObject_BASE {
    SORV_CLASSE(TAssociationStringObject, TObjetInterfacable)
    // Owns values, value-indexed; the default is null.
    TAssociationStringObject(bool APossedeValeurs = false, bool AIndexeParValeur = false)
        : TAssociationStringObject_BASE(nullptr, APossedeValeurs, AIndexeParValeur) {}

protected:
    // Clears the passed variable before the object is released, so it does not keep a dangling
    // pointer.
    void LibererValeur(TObject*& AValeur) override { LibererObjet(std::exchange(AValeur, nullptr)); }
};

} // namespace sorv

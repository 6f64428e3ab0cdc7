/*
 * Defines arrays in two layers: TCustomArray gives streaming, tracing and parameter code an
 * untyped view, and ARRAY_Classe supplies typed storage from a value methods class M and a
 * parameter class P. Public edits check their indexes and the sort flags, then rely on InsererA or
 * Supprimer, which keep the storage size and the element count consistent. Trie tells Rechercher
 * whether it may use binary search, so edits that can break the order clear it. With ToujoursTrie
 * set, Ajouter chooses the position itself and edits at a position chosen by the caller are
 * ignored.
 */
#pragma once
// Serialisable, traceable arrays whose element operations come from a value
// methods class; TArrayOfString is the string instance.

#include "core/services/DictionnaireExtensions.h"
#include "core/params/Parametre.h"

#include <vector>

namespace sorv {

// Adds no method: it exists to be asked for by its own id.
struct IInstanciateurArray : virtual IInterface {
    SORV_IID(IInterface, "{B9AD983F-083C-4B52-9A4A-45B3A69D1595}")
};

// On an array class's entry: its element type's entry.
struct IAvecMetaInfoTypeElements : virtual IInterface {
    SORV_IID(IInterface, "{34FF173C-9476-45CB-9B80-4FC4BFC1BC8F}")
    virtual IPtr<IMetaInfo> GetMetaInfoTypeElements() = 0;
};

// On an element type's entry: the array class that holds it (uncounted).
struct IAvecClasseArray : virtual IInterface {
    SORV_IID(IInterface, "{E00FA0F8-A1A0-4D1A-BE95-3F803C92F015}")
    virtual IMetaInfoClasse* GetClasseArray() = 0;
};

// The base holds the settings and the descendant holds the elements, so anything that touches an
// element is a pure virtual taking an index.
class TCustomArray : public TObjetSerialisable, public virtual ITracable {
    SORV_CLASSE(TCustomArray, TObjetSerialisable)
    SORV_INTERFACES(ITracable)

    // Largest capacity taken from a stream beyond the element count.
    static constexpr int32_t CapaciteMaximaleLue = 65536;

    // The base ignores ATaille; the descendant that owns the storage allocates it.
    TCustomArray(int32_t ATaille, int32_t AIncrement);

    void Serialiser(IFormatter* AFormateur, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormateur, TClasseFormat AFormat) override;
    void GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta) override;

    // Nombre counts the elements in use, Taille the slots allocated; Taille is never below Nombre
    // in ARRAY_Classe.
    virtual int32_t GetNombre() const = 0;
    virtual void SetNombre(int32_t ANombre) = 0;
    virtual int32_t GetTaille() const = 0;
    virtual void SetTaille(int32_t ATaille) = 0;
    virtual void LibererElement(int32_t i) = 0;
    virtual int32_t ComparerElements(int32_t i, int32_t j, TObject* AParam, int32_t AMode) = 0;
    virtual void TracerElement(int32_t i, bool AComplet, QString& ATexte, TCustomTraceur* ATraceur) = 0;
    virtual void SerialiserElement(int32_t i, IFormatter* AFormateur, TClasseFormat AFormat) = 0;
    virtual void DeserialiserElement(int32_t i, IFormatter* AFormateur, TClasseFormat AFormat) = 0;
    virtual void Supprimer(int32_t i) = 0;
    virtual bool EstValeurNulle(int32_t i) = 0;
    virtual void Assign(TCustomArray* ASource);
    virtual TCustomArray* Cloner() = 0;
    virtual void AjouterTableau(TCustomArray* AAutre) = 0;
    virtual void SupprimerTableau(TCustomArray* AAutre) = 0;
    virtual void Echanger(int32_t i, int32_t j) = 0;
    virtual void Deplacer(int32_t ADe, int32_t AVers) = 0;
    // The Parametre variants do the work of the typed methods without knowing the element type:
    // the value travels inside a parameter object of the matching class.
    virtual void GetElementParametre(int32_t i, TCustomParametre* AParametre) = 0;
    virtual void SetElementParametre(int32_t i, TCustomParametre* AParametre) = 0;
    virtual void InsererParametre(TCustomParametre* AParametre, int32_t i) = 0;
    virtual int32_t AjouterParametre(TCustomParametre* AParametre) = 0;
    virtual int32_t SupprimerOccurrencesParametre(TCustomParametre* AParametre, int32_t n) = 0;
    // APosition is written even when the result is false; what it then means depends on the
    // search, as told at Rechercher.
    virtual bool RechercherParametre(TCustomParametre* AParametre, int32_t AMode, bool AEnAvant, int32_t ADebut,
                                     int32_t& APosition, TObject* AParam) = 0;
    virtual void MetaInfoTypeElements(IPtr<IMetaInfo>& AMeta) = 0;

    // ITracable
    bool GetAvecTrace() override { return FAvecTrace; }
    void SetAvecTrace(bool v) override { FAvecTrace = v; }
    // Empty because Tracer builds the whole text itself.
    QString TracerEntete(TCustomTraceur*) override { return {}; }
    QString TracerContenu(bool, TCustomTraceur*) override { return {}; }
    QString Tracer(bool ADetaille, TCustomTraceur* ATraceur) override;
    QString TracerResume() override { return {}; }

    // Slots added when an insertion finds the storage full; values below 1 act as 1.
    int32_t IncrementTaille = 100;
    // Passed to M::Vider whenever an element is released.
    bool LibererElements = false;
    // True from the start since an empty array is in order. It claims an order by ModeComparaison
    // and the comparison parameter, and changing either does not sort again.
    bool Trie = true;
    int32_t ModeComparaison = 0;
    // Setting it sorts nothing: the elements must already be in order and Trie true, because
    // Ajouter takes its insertion position from the binary search.
    bool ToujoursTrie = false;
    // Consulted by Ajouter, and only while ToujoursTrie is set.
    bool DoublonsAutorises = true;

    TObject* ParamComparaison() const { return FParamComparaison; }
    // Set by the caller: not owned.
    void SetParamComparaison(TObject* AParam);

    static void DeclarerInstanciateurArray(const TClasse& classe, IMetaInfoClasse* meta);

protected:
    ~TCustomArray() override;
    // A copy of a parameter this array owns, for a copy of the array.
    static TObject* CopierParametre(TObject* AParam);

    bool FAvecTrace = true;
    TObject* FParamComparaison = nullptr;
    bool FParamComparaisonPossede = false; // read from a stream
};

// Starts before the first element, so MoveNext must come before Current. The count is read again
// at each step, and the array must outlive the iterator, which keeps a plain pointer.
template <class A>
class ARRAY_Iterateur {
public:
    explicit ARRAY_Iterateur(A* ATableau) : FTableau(ATableau) {}
    bool MoveNext() { return ++FIndiceCourant < FTableau->GetNombre(); }
    auto Current() const { return FTableau->GetElement(FIndiceCourant); }

private:
    A* FTableau;
    int32_t FIndiceCourant = -1;
};

// Storage for a concrete array. The vector's size is the capacity and FNombre the number of
// elements, so slots from FNombre onwards are spare and must not be read as elements.
template <class M, class P>
class ARRAY_Classe : public TCustomArray {
public:
    using T = typename M::TypeValeur;

    ARRAY_Classe(int32_t ATaille, int32_t AIncrement) : TCustomArray(ATaille, AIncrement)
    {
        // A negative size counts as 0.
        FTableauNatif.resize(size_t(std::max(ATaille, 0)));
    }

    int32_t GetNombre() const override { return FNombre; }
    void SetNombre(int32_t ANombre) override
    {
        ANombre = std::max(ANombre, 0);
        // Shrinking releases the tail but keeps the storage: going from 5 elements to 2 with 8
        // slots releases indexes 2, 3 and 4 and leaves 8 slots.
        for (int32_t i = ANombre; i < FNombre; ++i)
            LibererElement(i);
        if (ANombre > GetTaille())
            FTableauNatif.resize(size_t(ANombre));
        FNombre = ANombre;
    }
    int32_t GetTaille() const override { return int32_t(FTableauNatif.size()); }
    void SetTaille(int32_t ATaille) override
    {
        // A capacity at or below the count is ignored, so no element is ever cut off: with 10
        // elements, 12 shrinks 100 slots to 12 and 10 changes nothing.
        if (ATaille > FNombre)
            FTableauNatif.resize(size_t(ATaille));
    }
    // No bounds check: callers pass an index inside the storage.
    void LibererElement(int32_t i) override { M::Vider(FTableauNatif[size_t(i)], LibererElements); }
    int32_t ComparerElements(int32_t i, int32_t j, TObject* AParam, int32_t AMode) override
    {
        return M::Comparer(GetElement(i), GetElement(j), AMode, AParam);
    }
    void TracerElement(int32_t i, bool AComplet, QString& ATexte, TCustomTraceur* ATraceur) override
    {
        ATexte = M::Tracer(GetElement(i), AComplet, ATraceur);
    }
    void SerialiserElement(int32_t i, IFormatter* AFormateur, TClasseFormat AFormat) override
    {
        M::Serialiser(FTableauNatif[size_t(i)], AFormateur, AFormat);
    }
    void DeserialiserElement(int32_t i, IFormatter* AFormateur, TClasseFormat AFormat) override
    {
        // Overwrites the slot without releasing it; Deserialiser has emptied the array beforehand.
        FTableauNatif[size_t(i)] = M::Deserialiser(AFormateur, AFormat);
    }

    T GetElement(int32_t i) const
    {
        // An index out of range gives an empty value rather than an error, so comparing or tracing
        // such an index works on that value.
        if (i < 0 || i >= FNombre) {
            T v{};
            M::Vider(v, false);
            return v;
        }
        return FTableauNatif[size_t(i)];
    }
    void SetElement(int32_t i, const T& AValeur)
    {
        // Ignored without a signal when the array keeps itself sorted or the index is out of
        // range; appending is not possible here.
        if (ToujoursTrie || i < 0 || i >= FNombre)
            return;
        LibererElement(i);
        FTableauNatif[size_t(i)] = AValeur;
        // The new value may be out of order, so searches go back to the linear scan.
        Trie = false;
    }
    int32_t Ajouter(const T& AValeur)
    {
        if (!ToujoursTrie) {
            const int32_t pos = FNombre;
            InsererA(AValeur, pos);
            Trie = false;
            return pos;
        }
        int32_t pos = 0;
        // In a sorted array the search also yields the insertion point. Adding 20 to 10, 20, 30
        // finds position 1: with duplicates allowed the new 20 goes in there, otherwise nothing is
        // inserted and 1, the place of the existing one, is returned. Adding 25 gives position 2.
        const bool trouve = Rechercher(AValeur, ModeComparaison, true, 0, pos, FParamComparaison);
        if (!(trouve && !DoublonsAutorises))
            InsererA(AValeur, pos);
        return pos;
    }
    void Inserer(const T& AValeur, int32_t i)
    {
        // An index equal to the count is accepted and appends.
        if (ToujoursTrie || i < 0 || i > FNombre)
            return;
        InsererA(AValeur, i);
        Trie = false;
    }
    void Supprimer(int32_t i) override
    {
        if (i < 0 || i >= FNombre)
            return;
        LibererElement(i);
        FTableauNatif.erase(FTableauNatif.begin() + i);
        // Gives back the slot that erase removed, so the capacity is unchanged. Trie can stay as
        // it is, since removing an element does not disturb the order of the rest.
        FTableauNatif.emplace_back();
        --FNombre;
    }
    int32_t SupprimerOccurrences(const T& AValeur, int32_t n)
    {
        int32_t fait = 0;
        int32_t pos = 0;
        // A negative n removes every match found and 0 removes none. Each search restarts at 0
        // because a removal shifts the elements behind it.
        while ((n < 0 || fait < n) && Rechercher(AValeur, ModeComparaison, true, 0, pos, FParamComparaison)) {
            Supprimer(pos);
            ++fait;
        }
        return fait;
    }
    bool SupprimerValeur(const T& AValeur) { return SupprimerOccurrences(AValeur, -1) > 0; }

    bool Rechercher(const T& AValeur, int32_t AMode, bool AEnAvant, int32_t ADebut, int32_t& APosition,
                    TObject* AParam) const
    {
        // A start outside the elements, as in an empty array, returns false with APosition equal
        // to ADebut; this is how the first sorted insertion gets position 0.
        APosition = ADebut;
        if (ADebut < 0 || ADebut >= FNombre)
            return false;
        // Binary search is valid only for the order the array was sorted by: same mode and same
        // parameter object, compared by address.
        if (Trie && AMode == ModeComparaison && AParam == FParamComparaison) {
            bool trouve = false;
            if (AEnAvant) {
                int32_t bas = ADebut, haut = FNombre - 1;
                while (bas <= haut) {
                    const int32_t m = bas + (haut - bas) / 2;
                    const int32_t c = M::Comparer(FTableauNatif[size_t(m)], AValeur, AMode, AParam);
                    if (c < 0) {
                        bas = m + 1;
                    } else {
                        // A match does not stop the loop: it goes on leftwards to the first equal
                        // element at or after ADebut. Without a match bas ends on the first
                        // greater element, or on the count.
                        trouve = trouve || c == 0;
                        haut = m - 1;
                    }
                }
                APosition = bas;
            } else {
                int32_t bas = 0, haut = ADebut;
                while (bas <= haut) {
                    const int32_t m = bas + (haut - bas) / 2;
                    const int32_t c = M::Comparer(FTableauNatif[size_t(m)], AValeur, AMode, AParam);
                    if (c > 0) {
                        haut = m - 1;
                    } else {
                        // The mirror case goes on rightwards to the last equal element up to
                        // ADebut: in 10, 20, 20, 30, looking for 20 from 3 gives 2. Without a
                        // match haut ends on the last smaller element, or on -1.
                        trouve = trouve || c == 0;
                        bas = m + 1;
                    }
                }
                APosition = haut;
            }
            return trouve;
        }
        // Linear scan from ADebut in the requested direction. Without a match APosition stays at
        // ADebut and is not an insertion point.
        for (int32_t i = ADebut; i >= 0 && i < FNombre; i += AEnAvant ? 1 : -1) {
            const int32_t c = M::Comparer(FTableauNatif[size_t(i)], AValeur, AMode, AParam);
            if (c == 0) {
                APosition = i;
                return true;
            }
            // Here a comparison must give exactly -1, 0 or 1; another result ends the search as
            // not found.
            if (c != -1 && c != 1)
                return false;
        }
        return false;
    }

    ARRAY_Iterateur<ARRAY_Classe> GetEnumerator() { return ARRAY_Iterateur<ARRAY_Classe>(this); }

    bool EstValeurNulle(int32_t i) override { return M::EstValeurNulle(GetElement(i)); }
    void Assign(TCustomArray* ASource) override
    {
        TCustomArray::Assign(ASource);
        // A source of another array class passes on its settings only.
        auto* s = dynamic_cast<ARRAY_Classe*>(ASource);
        if (!s || s == this)
            return;
        SetNombre(0);
        for (int32_t i = 0; i < s->FNombre; ++i)
            InsererA(s->FTableauNatif[size_t(i)], FNombre);
    }
    void AjouterTableau(TCustomArray* AAutre) override
    {
        // An array of another class is ignored. Values go through Ajouter, so the sorting and
        // duplicate rules of this array apply.
        if (auto* a = dynamic_cast<ARRAY_Classe*>(AAutre))
            for (int32_t i = 0; i < a->FNombre; ++i)
                Ajouter(a->FTableauNatif[size_t(i)]);
    }
    void SupprimerTableau(TCustomArray* AAutre) override
    {
        if (auto* a = dynamic_cast<ARRAY_Classe*>(AAutre))
            for (int32_t i = 0; i < a->FNombre; ++i)
                SupprimerOccurrences(a->FTableauNatif[size_t(i)], -1);
    }
    void Echanger(int32_t i, int32_t j) override
    {
        // Both indexes must name existing elements; a swap would break a permanently sorted order,
        // so it is refused there.
        if (ToujoursTrie || i < 0 || j < 0 || i >= FNombre || j >= FNombre)
            return;
        std::swap(FTableauNatif[size_t(i)], FTableauNatif[size_t(j)]);
        Trie = false;
    }
    void Deplacer(int32_t ADe, int32_t AVers) override
    {
        if (ToujoursTrie || ADe < 0 || ADe >= FNombre || AVers < 0 || AVers >= FNombre)
            return;
        T v = FTableauNatif[size_t(ADe)];
        // Taken out without LibererElement, because the value is put back just below. AVers is the
        // final index: moving 0 to 2 in a, b, c, d leaves b, c, d, then gives b, c, a, d.
        FTableauNatif.erase(FTableauNatif.begin() + ADe);
        FTableauNatif.emplace_back();
        --FNombre;
        // Inserer accepts an index equal to the reduced count, so moving to the last place works;
        // it also clears Trie.
        Inserer(v, AVers);
    }
    void GetElementParametre(int32_t i, TCustomParametre* AParametre) override { Param(AParametre)->SetValeur(GetElement(i)); }
    void SetElementParametre(int32_t i, TCustomParametre* AParametre) override { SetElement(i, Param(AParametre)->GetValeur()); }
    void InsererParametre(TCustomParametre* AParametre, int32_t i) override { Inserer(Param(AParametre)->GetValeur(), i); }
    int32_t AjouterParametre(TCustomParametre* AParametre) override { return Ajouter(Param(AParametre)->GetValeur()); }
    int32_t SupprimerOccurrencesParametre(TCustomParametre* AParametre, int32_t n) override
    {
        return SupprimerOccurrences(Param(AParametre)->GetValeur(), n);
    }
    bool RechercherParametre(TCustomParametre* AParametre, int32_t AMode, bool AEnAvant, int32_t ADebut,
                             int32_t& APosition, TObject* AParam) override
    {
        return Rechercher(Param(AParametre)->GetValeur(), AMode, AEnAvant, ADebut, APosition, AParam);
    }
    void MetaInfoTypeElements(IPtr<IMetaInfo>& AMeta) override { AMeta = M::DeclarerMetaInfo(); }

protected:
    // Done here and not in the base destructor, where the storage and this class's LibererElement
    // would already be gone.
    ~ARRAY_Classe() override { SetNombre(0); }

    static P* Param(TCustomParametre* AParametre)
    {
        // The cast also yields null for a null parameter, so that case throws the same exception
        // as a wrong class.
        auto* p = dynamic_cast<P*>(AParametre);
        if (!p)
            throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
        return p;
    }
    // Common insertion step: i must lie between 0 and FNombre, and Trie is left to the caller.
    void InsererA(const T& AValeur, int32_t i)
    {
        // Guarantees a spare slot at the end before the insertion.
        if (FNombre >= GetTaille())
            FTableauNatif.resize(FTableauNatif.size() + size_t(std::max(IncrementTaille, 1)));
        FTableauNatif.insert(FTableauNatif.begin() + i, AValeur);
        // Drops that spare slot, so the size stays the capacity. With 100 elements in 100 slots
        // and a step of 100, the size goes to 200, then 201, then back to 200, for 101 elements.
        FTableauNatif.pop_back();
        ++FNombre;
    }

    std::vector<T> FTableauNatif;
    int32_t FNombre = 0;
};

// The string instance, with TMethodesString for the element operations and TParametreString as the
// parameter class Param accepts.
class TArrayOfString : public ARRAY_Classe<TMethodesString, TParametreString> {
    SORV_CLASSE(TArrayOfString, TCustomArray)
    TArrayOfString(int32_t ATaille = 0, int32_t AIncrement = 100) : ARRAY_Classe(ATaille, AIncrement) {}
    TCustomArray* Cloner() override;
};

} // namespace sorv

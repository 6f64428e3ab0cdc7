#pragma once
// Ordered sequence of numbers with positional access, insertion and removal
// in logarithmic time (a treap keyed by position, nodes in one recycled
// pool), following nested transactions like the transactional collections.
// The sorted indexes and the free numbers of large tables live in it: a flat
// array would move the whole tail on every insertion.

#include "core/containers/CollectionTransactionnelle.h"

#include <cstdint>
#include <vector>

namespace sorv {

class TSequenceXi {
public:
    TSequenceXi();
    TSequenceXi(const TSequenceXi&) = delete;
    TSequenceXi& operator=(const TSequenceXi&) = delete;

    int32_t Count() const { return int32_t(Taille(FRacine)); }
    Cardinal GetVal(int32_t APos) const;
    Cardinal Dernier() const { return GetVal(Count() - 1); }
    void Inserer(int32_t APos, Cardinal AVal);
    Cardinal Delete(int32_t APos);
    // Removes the item at ASource and inserts it at ADest of the shortened list.
    void Deplacer(int32_t ASource, int32_t ADest);
    void Clear();
    std::vector<Cardinal> Items() const;

    // The first position whose item satisfies APred(item, position), Count()
    // when none; APred must be false then true along the sequence. Every item
    // APred sees lies on the search path, so the neighbours of the answer are
    // among them.
    template <class P>
    int32_t PremierePosition(P&& APred) const
    {
        uint32_t t = FRacine;
        int32_t base = 0;
        int32_t r = Count();
        while (t) {
            const Noeud& n = FNoeuds[t];
            const int32_t pos = base + int32_t(Taille(n.G));
            if (APred(n.Val, pos)) {
                r = pos;
                t = n.G;
            } else {
                base = pos + 1;
                t = n.D;
            }
        }
        return r;
    }

    void InitTrans() { FMarques.push_back(FJournal.size()); }
    void Commit();
    void Rollback();
    int32_t NbTransactions() const { return int32_t(FMarques.size()); }

private:
    struct Noeud {
        Cardinal Val;
        uint32_t Prio;
        uint32_t Taille;
        uint32_t G;
        uint32_t D;
    };
    enum class TypeOp : uint8_t { Insere, Supprime, Deplace, Vide };
    struct Op {
        TypeOp Genre;
        int32_t Pos;
        Cardinal Val; // removed value, move destination or saved tree
    };

    uint32_t Taille(uint32_t t) const { return t ? FNoeuds[t].Taille : 0; }
    void MettreAJour(uint32_t t) { FNoeuds[t].Taille = 1 + Taille(FNoeuds[t].G) + Taille(FNoeuds[t].D); }
    void Couper(uint32_t t, uint32_t k, uint32_t& AGauche, uint32_t& ADroite);
    uint32_t Joindre(uint32_t a, uint32_t b);
    uint32_t NouveauNoeud(Cardinal AVal);
    void LibererArbre(uint32_t t);
    void Journaliser(TypeOp AGenre, int32_t APos, Cardinal AVal);
    void InsererSansJournal(int32_t APos, Cardinal AVal);
    Cardinal DeleteSansJournal(int32_t APos);

    std::vector<Noeud> FNoeuds; // slot 0 is the empty tree
    uint32_t FLibres = 0;       // recycled nodes, chained through G
    uint32_t FRacine = 0;
    uint32_t FGraine = 0x9E3779B9u;
    std::vector<Op> FJournal;
    std::vector<std::size_t> FMarques;
    bool FAnnulation = false;
};

// A set of numbers in ascending order over a sequence.
class TEnsembleXi {
public:
    int32_t Count() const { return FSeq.Count(); }
    bool Add(Cardinal AVal);
    bool Remove(Cardinal AVal);
    bool Contains(Cardinal AVal) const;
    // How many items are lower than AVal.
    int32_t NombreInferieurs(Cardinal AVal) const
    {
        return FSeq.PremierePosition([AVal](Cardinal v, int32_t) { return v >= AVal; });
    }
    Cardinal GetVal(int32_t APos) const { return FSeq.GetVal(APos); }
    Cardinal Dernier() const { return FSeq.Dernier(); }
    Cardinal DeleteDernier() { return FSeq.Delete(FSeq.Count() - 1); }
    Cardinal DeletePremier() { return FSeq.Delete(0); }
    void Clear() { FSeq.Clear(); }
    std::vector<Cardinal> Items() const { return FSeq.Items(); }
    const TSequenceXi& Sequence() const { return FSeq; }

    void InitTrans() { FSeq.InitTrans(); }
    void Commit() { FSeq.Commit(); }
    void Rollback() { FSeq.Rollback(); }

private:
    TSequenceXi FSeq;
};

} // namespace sorv

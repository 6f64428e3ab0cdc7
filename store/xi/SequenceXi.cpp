/*
 * Keeps numbers in a treap ordered by position alone: subtree sizes locate an item, and edits are
 * built from splits and joins. Nodes are indices into one vector, where slot 0 is the empty tree
 * and freed slots are chained for reuse. While a transaction mark is open, public edits also
 * record in a journal what is needed to undo them. Rollback replays it backwards to the last mark,
 * and only the outermost Commit drops it. The set at the end keeps its values ascending in such a
 * sequence.
 */
#include "store/xi/SequenceXi.h"

namespace sorv {

TSequenceXi::TSequenceXi()
{
    FNoeuds.push_back(Noeud{0, 0, 0, 0, 0});
}

// The push_back below may move the whole pool, so no reference into FNoeuds may be held across
// this call; indices stay good.
uint32_t TSequenceXi::NouveauNoeud(Cardinal AVal)
{
    // xorshift: the priorities only need to be spread, not secret.
    FGraine ^= FGraine << 13;
    FGraine ^= FGraine >> 17;
    FGraine ^= FGraine << 5;
    uint32_t t;
    if (FLibres) {
        t = FLibres;
        FLibres = FNoeuds[t].G;
    } else {
        t = uint32_t(FNoeuds.size());
        FNoeuds.push_back(Noeud{});
    }
    FNoeuds[t] = Noeud{AVal, FGraine, 1, 0, 0};
    return t;
}

void TSequenceXi::LibererArbre(uint32_t t)
{
    // Iterative, the tree of a cleared list may be large.
    std::vector<uint32_t> pile;
    if (t)
        pile.push_back(t);
    while (!pile.empty()) {
        const uint32_t n = pile.back();
        pile.pop_back();
        if (FNoeuds[n].G)
            pile.push_back(FNoeuds[n].G);
        if (FNoeuds[n].D)
            pile.push_back(FNoeuds[n].D);
        // G becomes the free-list link, so it may be overwritten only once both children are on
        // the stack.
        FNoeuds[n].G = FLibres;
        FNoeuds[n].D = 0;
        FLibres = n;
    }
}

// Gives the first k items to AGauche and the rest to ADroite. With 2 items in the left subtree and
// k = 4, the root goes left and its right subtree is split at 4 - 2 - 1 = 1.
void TSequenceXi::Couper(uint32_t t, uint32_t k, uint32_t& AGauche, uint32_t& ADroite)
{
    if (!t) {
        AGauche = ADroite = 0;
        return;
    }
    if (Taille(FNoeuds[t].G) < k) {
        uint32_t g = 0, d = 0;
        Couper(FNoeuds[t].D, k - Taille(FNoeuds[t].G) - 1, g, d);
        FNoeuds[t].D = g;
        AGauche = t;
        ADroite = d;
    } else {
        uint32_t g = 0, d = 0;
        Couper(FNoeuds[t].G, k, g, d);
        FNoeuds[t].G = d;
        AGauche = g;
        ADroite = t;
    }
    MettreAJour(t);
}

// Every item of a comes before those of b. The root with the higher priority stays on top, which
// keeps the expected depth logarithmic.
uint32_t TSequenceXi::Joindre(uint32_t a, uint32_t b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (FNoeuds[a].Prio > FNoeuds[b].Prio) {
        const uint32_t d = Joindre(FNoeuds[a].D, b);
        FNoeuds[a].D = d;
        MettreAJour(a);
        return a;
    }
    const uint32_t g = Joindre(a, FNoeuds[b].G);
    FNoeuds[b].G = g;
    MettreAJour(b);
    return b;
}

Cardinal TSequenceXi::GetVal(int32_t APos) const
{
    if (APos < 0 || APos >= Count())
        throw ERangeError(QStringLiteral("Indice hors limites"));
    uint32_t t = FRacine;
    uint32_t k = uint32_t(APos);
    for (;;) {
        const uint32_t g = Taille(FNoeuds[t].G);
        if (k < g) {
            t = FNoeuds[t].G;
        } else if (k == g) {
            return FNoeuds[t].Val;
        } else {
            k -= g + 1;
            t = FNoeuds[t].D;
        }
    }
}

void TSequenceXi::InsererSansJournal(int32_t APos, Cardinal AVal)
{
    if (APos < 0 || APos > Count())
        throw ERangeError(QStringLiteral("Indice hors limites"));
    const uint32_t n = NouveauNoeud(AVal);
    uint32_t g = 0, d = 0;
    Couper(FRacine, uint32_t(APos), g, d);
    FRacine = Joindre(Joindre(g, n), d);
}

Cardinal TSequenceXi::DeleteSansJournal(int32_t APos)
{
    if (APos < 0 || APos >= Count())
        throw ERangeError(QStringLiteral("Indice hors limites"));
    // Two splits isolate the item: the APos items before it go to g, then one node is cut off the
    // remainder into m.
    uint32_t g = 0, reste = 0, m = 0, d = 0;
    Couper(FRacine, uint32_t(APos), g, reste);
    Couper(reste, 1, m, d);
    const Cardinal v = FNoeuds[m].Val;
    LibererArbre(m);
    FRacine = Joindre(g, d);
    return v;
}

void TSequenceXi::Journaliser(TypeOp AGenre, int32_t APos, Cardinal AVal)
{
    // Replaying a rollback must not record itself, or the journal would never shrink to its mark.
    if (!FMarques.empty() && !FAnnulation)
        FJournal.push_back(Op{AGenre, APos, AVal});
}

void TSequenceXi::Inserer(int32_t APos, Cardinal AVal)
{
    InsererSansJournal(APos, AVal);
    // Recorded after the edit, so a position that throws leaves no entry. The undo only deletes at
    // APos and needs no value.
    Journaliser(TypeOp::Insere, APos, 0);
}

Cardinal TSequenceXi::Delete(int32_t APos)
{
    const Cardinal v = DeleteSansJournal(APos);
    Journaliser(TypeOp::Supprime, APos, v);
    return v;
}

// Moving 0 to 2 in A, B, C gives B, C, A; the undo takes position 2 and puts it back at 0.
void TSequenceXi::Deplacer(int32_t ASource, int32_t ADest)
{
    if (ASource == ADest)
        return;
    const Cardinal v = DeleteSansJournal(ASource);
    InsererSansJournal(ADest, v);
    Journaliser(TypeOp::Deplace, ASource, Cardinal(ADest));
}

void TSequenceXi::Clear()
{
    if (FMarques.empty() || FAnnulation) {
        // A Vide entry holds the root of a saved tree living in this pool, so the pool may be
        // dropped only when the journal is empty.
        if (FJournal.empty()) {
            // Nothing refers to the pool any more: give it back whole.
            FNoeuds.resize(1);
            FNoeuds.shrink_to_fit();
            FLibres = 0;
        } else {
            LibererArbre(FRacine);
        }
    } else {
        // The tree itself is the backup: it comes back on rollback.
        FJournal.push_back(Op{TypeOp::Vide, 0, FRacine});
    }
    FRacine = 0;
}

std::vector<Cardinal> TSequenceXi::Items() const
{
    std::vector<Cardinal> r;
    r.reserve(std::size_t(Count()));
    std::vector<uint32_t> pile;
    uint32_t t = FRacine;
    while (t || !pile.empty()) {
        while (t) {
            pile.push_back(t);
            t = FNoeuds[t].G;
        }
        t = pile.back();
        pile.pop_back();
        r.push_back(FNoeuds[t].Val);
        t = FNoeuds[t].D;
    }
    return r;
}

void TSequenceXi::Commit()
{
    FMarques.pop_back();
    if (!FMarques.empty())
        return; // the enclosing level keeps the entries
    // No rollback can ask for the trees saved by Clear any more, so their nodes are recycled.
    for (const Op& op : FJournal)
        if (op.Genre == TypeOp::Vide)
            LibererArbre(op.Val);
    FJournal.clear();
}

void TSequenceXi::Rollback()
{
    const std::size_t marque = FMarques.back();
    FAnnulation = true;
    while (FJournal.size() > marque) {
        const Op op = FJournal.back();
        FJournal.pop_back();
        switch (op.Genre) {
        case TypeOp::Insere: DeleteSansJournal(op.Pos); break;
        case TypeOp::Supprime: InsererSansJournal(op.Pos, op.Val); break;
        case TypeOp::Deplace: {
            const Cardinal v = DeleteSansJournal(int32_t(op.Val));
            InsererSansJournal(op.Pos, v);
            break;
        }
        case TypeOp::Vide:
            // What was built since the clear is dropped; older entries then replay on the very
            // tree they were recorded against.
            LibererArbre(FRacine);
            FRacine = op.Val;
            break;
        }
    }
    FAnnulation = false;
    FMarques.pop_back();
}

// ---------------------------------------------------------------- set

bool TEnsembleXi::Add(Cardinal AVal)
{
    // The count of lower items is also the insertion point: adding 5 to 3, 7 gives position 1. A
    // duplicate is found there and changes nothing.
    const int32_t p = NombreInferieurs(AVal);
    if (p < FSeq.Count() && FSeq.GetVal(p) == AVal)
        return false;
    FSeq.Inserer(p, AVal);
    return true;
}

bool TEnsembleXi::Remove(Cardinal AVal)
{
    const int32_t p = NombreInferieurs(AVal);
    if (p >= FSeq.Count() || FSeq.GetVal(p) != AVal)
        return false;
    FSeq.Delete(p);
    return true;
}

bool TEnsembleXi::Contains(Cardinal AVal) const
{
    const int32_t p = NombreInferieurs(AVal);
    return p < FSeq.Count() && FSeq.GetVal(p) == AVal;
}

} // namespace sorv

#pragma once
// Address index of the rule table: for each kind, the addresses its rows list
// as sorted, disjoint intervals, so that a membership test is one binary
// search whatever the number of rules. A hook of its table: any change, a
// rollback included, marks it stale and the next test rebuilds it from the
// rows. Main thread only.

#include "store/xi/Xi.h"

#include <array>
#include <vector>

namespace sorv {

class TIndexPlagesIP : public THookXi {
    SORV_CLASSE(TIndexPlagesIP, THookXi)

    // The four octets in reading order, compared as unsigned numbers.
    using TAdresse = std::array<Cardinal, 4>;

    // Registers itself on the table, which owns it.
    explicit TIndexPlagesIP(TXi_* ATable);

    // Is the address in a single address or a range of kind AGenre?
    bool Contient(Cardinal AGenre, const TAdresse& AAdresse) const;

    void Cree(Cardinal) override { FAJour = false; }
    void Modifie(Cardinal) override { FAJour = false; }
    void Supprime(Cardinal) override { FAJour = false; }
    void Vide() override { FAJour = false; }
    TObject* DebutTransaction() override { return nullptr; }
    void Rollback(TObject*) override { FAJour = false; }
    void Commit(TObject*) override {}

    // Times the intervals were built from the rows.
    int32_t NombreReconstructions() const { return FNombreReconstructions; }

private:
    struct TIntervalle {
        TAdresse Debut;
        TAdresse Fin;
    };
    void Reconstruire() const;

    mutable std::vector<std::vector<TIntervalle>> FIntervalles;
    mutable bool FAJour = false;
    mutable int32_t FNombreReconstructions = 0;
};

} // namespace sorv

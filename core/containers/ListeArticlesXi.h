#pragma once
// The transactional table of article references of one Xi table, indexed
// by article number. The article class belongs to the record store; the
// list only holds references to it.

#include "core/containers/CollectionTransactionnelle.h"

namespace sorv {

class TArticleXi_;

class TListeArticlesXi : public TCollection_Transactionnelle<TArticleXi_*> {
    SORV_CLASSE(TListeArticlesXi, TObject)

    TArticleXi_* GetVal(int32_t N) const { return FItems[N]; }
    void SetVal(int32_t N, TArticleXi_* AVal) { Remplacer(N, AVal); }

protected:
    void AnnulerOperation(TypeGenreRollback AGenre, int32_t APos, uint64_t AVal) override
    {
        AppliquerOperation(AGenre, APos, AVal);
    }
};

} // namespace sorv

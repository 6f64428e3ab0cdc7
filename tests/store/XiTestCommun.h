#pragma once
// Records and tables shared by the record-store tests.

#include "core/types/Type_ChaineCourteN.h"
#include "store/xi/XiType.h"

#include <memory>

namespace sorv {

// {ident: Cardinal; Nom: string[30] wide; Age: Integer; Actif: Boolean}
struct TPersonneTest {
    Cardinal ident;
    TypeChaineCourte30 Nom;
    int32_t Age;
    bool Actif;
};
SORV_TYPEINFO_RECORD(TPersonneTest, 76, SORV_CHAMP(ident, 0), SORV_CHAMP(Nom, 4), SORV_CHAMP(Age, 68),
                     SORV_CHAMP(Actif, 72))

inline TPersonneTest Personne(const char* ANom, int32_t AAge = 0, bool AActif = false, Cardinal AIdent = 0)
{
    TPersonneTest p{};
    p.ident = AIdent;
    p.Nom = QString::fromLatin1(ANom);
    p.Age = AAge;
    p.Actif = AActif;
    return p;
}

template <class T>
std::unique_ptr<T> NouvelleTable()
{
    return std::unique_ptr<T>(New<T>());
}

} // namespace sorv

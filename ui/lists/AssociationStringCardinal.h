#pragma once
// A sorted map from strings (ordinal, case-sensitive) to 32-bit unsigned
// values with a default value standing for an absent key.

#include "core/containers/Associations.h"

namespace sorv {

struct TTraitsStringCardinal {
    static int32_t ComparerCles(const QString& a, const QString& b)
    {
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    static int32_t ComparerValeurs(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

using TAssociationStringCardinal_BASE = TAssociation_BASE<QString, uint32_t, TTraitsStringCardinal>;

class TAssociationStringCardinal : public TAssociationStringCardinal_BASE {
    SORV_CLASSE(TAssociationStringCardinal, TObjetInterfacable)
    // One value per key, values not owned.
    explicit TAssociationStringCardinal(uint32_t ADefaut = 0, bool AIndexParValeur = false)
        : TAssociationStringCardinal_BASE(ADefaut, false, AIndexParValeur) {}
};

} // namespace sorv

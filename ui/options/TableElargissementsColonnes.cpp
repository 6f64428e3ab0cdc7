/*
 * Keeps the columns sorted by how soon they reach their maximum, then shares the free width in
 * that order in one pass, so that what a capped column gives up goes to the ones after it.
 */
#include "ui/options/TableElargissementsColonnes.h"

#include <algorithm>
#include <limits>

namespace sorv {

void TTableElargissementsColonnes::DefinirElargissement(const QString& ANomColonne, int32_t ACoefficient,
                                                        int32_t AMaximum)
{
    if (ACoefficient <= 0)
        return;
    TypeElargissementColonne e;
    e.Nom = ANomColonne;
    e.Coeff = ACoefficient;
    e.Maximum = std::max(0, AMaximum);
    e.Priorite = e.Maximum > 0 ? double(e.Maximum) / e.Coeff : std::numeric_limits<double>::infinity();
    qsizetype position = FColonnes.size();
    // Keeps Priorite ascending; a column without maximum is appended, after every capped one.
    if (e.Maximum > 0) {
        for (qsizetype i = 0; i < FColonnes.size(); ++i) {
            if (!(FColonnes[i].Priorite < e.Priorite)) {
                position = i;
                break;
            }
        }
    }
    FColonnes.insert(position, e);
    FCount = int32_t(FColonnes.size());
}

int32_t TTableElargissementsColonnes::Elargir(QHash<QString, int32_t>& ALargeurs, int32_t AEspaceDisponible) const
{
    if (AEspaceDisponible <= 0)
        return 0;
    int64_t somme = 0;
    for (const TypeElargissementColonne& e : FColonnes)
        if (ALargeurs.contains(e.Nom))
            somme += e.Coeff;
    if (somme == 0)
        return 0;
    int64_t reste = AEspaceDisponible;
    for (const TypeElargissementColonne& e : FColonnes) {
        auto it = ALargeurs.find(e.Nom);
        if (it == ALargeurs.end())
            continue;
        // Both totals shrink as columns are served: with 100 free, coefficients 1 and 1 and a
        // first maximum of 10, the first takes min(50, 10) = 10 and the second 90 * 1 / 1 = 90.
        // The last column's share is all that remains, so rounding loses nothing.
        int64_t part = reste * e.Coeff / somme;
        if (e.Maximum > 0)
            part = std::min<int64_t>(part, e.Maximum);
        it.value() += int32_t(part);
        reste -= part;
        somme -= e.Coeff;
    }
    return AEspaceDisponible - int32_t(reste);
}

} // namespace sorv

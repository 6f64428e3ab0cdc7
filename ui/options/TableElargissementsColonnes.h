#pragma once
// Shares the free width of a list among its columns: each column has a
// share coefficient and may have a largest widening; columns that reach
// their maximum first leave their excess to the later ones.

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace sorv {

struct TypeElargissementColonne {
    QString Nom;
    int32_t Coeff = 0;
    int32_t Maximum = 0;   // 0: none
    double Priorite = 0;   // Maximum / Coeff, infinite without maximum
};

class TTableElargissementsColonnes {
public:
    TTableElargissementsColonnes() = default;

    // A coefficient of 0 is ignored.
    void DefinirElargissement(const QString& ANomColonne, int32_t ACoefficient, int32_t AMaximum);
    // ALargeurs: the visible columns' widths by name, widened in place.
    // The result is the space used.
    int32_t Elargir(QHash<QString, int32_t>& ALargeurs, int32_t AEspaceDisponible) const;

    int32_t FCount = 0;
    QList<TypeElargissementColonne> FColonnes;
};

} // namespace sorv

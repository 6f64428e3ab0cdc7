#pragma once
// Random texts for keys: capitals without G, I, L, O; optionally the digits
// without 0, 1, 6; optionally the lower-case letters without g, i, l, o.

#include <QString>

namespace sorv {

class TCustomCodage {
public:
    static const QString& Majuscules();
    static const QString& Chiffres();
    static const QString& Minuscules();

    // ANombreCaracteres characters drawn uniformly from the alphabet
    // (RAND_bytes); without repetition only when ASansRepetition and the
    // count is below the alphabet's length. 0 or less: empty.
    static QString GetRandomString(int ANombreCaracteres, bool ASansRepetition, bool AAvecChiffres,
                                   bool AMelangerMinEtMaj);
};

} // namespace sorv

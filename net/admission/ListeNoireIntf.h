#pragma once
// What the transports need of the blacklist: scoring the outcome of an
// event seen on a peer. The blacklist itself lives with the listener; a
// transport without one simply skips the step.

#include "core/object/Interfaces.h"

#include <QString>

namespace sorv {

inline const QString EvenementEchangeDonnees = QStringLiteral("EchangeDonnées");

struct IBlackListageEvenements : virtual IInterface {
    SORV_IID(IInterface, "{C02B5FA1-ABE2-4986-83AA-B40A9096A1FB}")
    // AIp in dotted text; AIdentifiantMachine empty when unknown.
    virtual void EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                              const QString& AIdentifiantMachine, bool AEchec,
                                              const QString& ARaison) = 0;
};

} // namespace sorv

#pragma once
// What the transports need of the blacklist: its verdict on an address
// before an event, its address rules by program kind, and scoring the
// outcome of an event seen on a peer. The blacklist itself lives with the
// listener; a transport without one simply skips the step.

#include "core/object/Interfaces.h"
#include "core/object/Serialisation.h"

#include <QString>

namespace sorv {

inline const QString EvenementEchangeDonnees = QStringLiteral("EchangeDonnées");

struct IBlackListageEvenements : virtual IInterface {
    SORV_IID(IInterface, "{C02B5FA1-ABE2-4986-83AA-B40A9096A1FB}")
    // AIp in dotted text; AIdentifiantMachine empty when unknown.
    virtual void EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                              const QString& AIdentifiantMachine, bool AEchec,
                                              const QString& ARaison) = 0;
    // May this address (and machine, when known) go on; on refusal,
    // ADelaiSortie is when the refusal ends. Without rules, everybody may.
    virtual bool AutoriserEvenement(const QString&, const QString&, TDateTime& ADelaiSortie)
    {
        ADelaiSortie = 0;
        return true;
    }
    // The address rules of each program kind.
    virtual bool EstUneIPServeurAutorise(const QString&) { return true; }
    virtual bool EstUneIPServeurHttpAutorise(const QString&) { return true; }
    virtual bool EstUneIPRelaisAutorise(const QString&) { return true; }
    virtual bool EstUneIPServiceWebAutorise(const QString&) { return true; }
    virtual bool EstUneIPClientAutorise(const QString&) { return true; }
};

} // namespace sorv

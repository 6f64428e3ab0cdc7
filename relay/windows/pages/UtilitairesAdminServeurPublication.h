#pragma once
// Stopping the listener from the windows: the deactivation, the question
// asked when clients are connected, and its text.

#include "net/wire/ExceptionsReseau.h"
#include "net/wire/OrdresReseau.h"

#include <QString>

namespace sorv {

class TAdminRelaisPublication;
struct IServeur;

// The question for the connections in use by kind; empty when none counts.
// The names default to the application identity's product titles.
QString TexteConfirmationArret(const TypeNombresConnexionsParGenre& ANombres);
QString TexteConfirmationArret(const TypeNombresConnexionsParGenre& ANombres, const QString& ANomServeurWeb,
                               const QString& ANomRelais);

// Deactivates through the publication administration or, without it, the
// server role (neither: nothing to stop, True). Connected clients are asked
// about unless forced; a client in exclusive mode ends it silently with
// False; any other error is shown and gives False.
bool ArreterServeurPublication(TAdminRelaisPublication* AAdmin, IServeur* AServeur,
                               TypeModeDeconnexionApplicatif AMotif, bool AForce);
bool ArreterServeurAvecConfirmation(TAdminRelaisPublication* AAdmin, TypeModeDeconnexionApplicatif AMotif,
                                    bool AForce);

} // namespace sorv

#pragma once
// The relay's service created from the main window. The unit's command line
// holds the main server's address and port only; the supervisor's password
// goes to the service's protected credentials file, never to a command line.

#include <QString>

namespace sorv {

class TServiceNTKorvane;
struct TypeMotDePasseChiffre;

// False with the reason when the address or port is not valid (nothing is
// written) or the service could not be installed. The password is cleared
// from the service object whatever the result.
bool InstallerServiceRelaisDepuisFenetre(TServiceNTKorvane& AService, const QString& AAdresse, const QString& APort,
                                         const TypeMotDePasseChiffre& AMotDePasse, QString& AErreur);

} // namespace sorv

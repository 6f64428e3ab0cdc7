/*
 * Validates the main server's address and port, then loads them and the password into the service
 * object and has the service manager install it, turning a refusal into a French message.
 */
#include "relay/windows/main/ServiceRelaisFenetre.h"

#include "app/frame/ServiceNTKorvane.h"
#include "relay/program/ProgrammeRelais.h"
#include "store/credentials/LoginChiffre.h"

namespace sorv {

// AErreur is written on failure only; when both values are bad, the address alone is reported.
bool InstallerServiceRelaisDepuisFenetre(TServiceNTKorvane& AService, const QString& AAdresse, const QString& APort,
                                         const TypeMotDePasseChiffre& AMotDePasse, QString& AErreur)
{
    // Checked before they reach the unit file.
    if (!AdresseValide(AAdresse)) {
        AErreur = QStringLiteral("Adresse du serveur principal incorrecte");
        return false;
    }
    if (!PortValide(APort)) {
        AErreur = QStringLiteral("Port du serveur principal incorrect");
        return false;
    }
    AService.SetParametresLigneDeCommande({AAdresse, APort});
    // The password travels as Latin-1 bytes of its hexadecimal form, apart from the command line
    // arguments.
    AService.SetSecret(AMotDePasse.VersChaineHexa().toLatin1());
    const bool ok = TServiceControlManager::InstallerServiceNT(AService);
    AService.SetSecret({});
    if (!ok)
        AErreur = QStringLiteral("Le service %1 n'a pas pu être installé").arg(AService.Identifiant());
    return ok;
}

} // namespace sorv

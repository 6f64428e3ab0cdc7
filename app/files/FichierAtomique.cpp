/*
 * Passes every argument straight to platform::RemplacerFichier, which does the whole replacement,
 * and returns its answer unchanged.
 */
#include "app/files/FichierAtomique.h"

namespace sorv {

bool EcrireFichierAtomique(const QString& ANomFichier, const QByteArray& AContenu,
                           QFileDevice::Permissions APermissions, QString* AErreur,
                           platform::TDroitsRemplacement ADroits)
{
    return platform::RemplacerFichier(ANomFichier, AContenu, APermissions, AErreur, ADroits);
}

} // namespace sorv

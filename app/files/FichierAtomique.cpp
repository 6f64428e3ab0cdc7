#include "app/files/FichierAtomique.h"

#include "platform/FichiersReguliers.h"

namespace sorv {

bool EcrireFichierAtomique(const QString& ANomFichier, const QByteArray& AContenu,
                           QFileDevice::Permissions APermissions, QString* AErreur)
{
    return platform::RemplacerFichier(ANomFichier, AContenu, APermissions, AErreur);
}

} // namespace sorv

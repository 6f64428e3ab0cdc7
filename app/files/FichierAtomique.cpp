#include "app/files/FichierAtomique.h"

#include <QSaveFile>

namespace sorv {

bool EcrireFichierAtomique(const QString& ANomFichier, const QByteArray& AContenu,
                           QFileDevice::Permissions APermissions)
{
    QSaveFile f(ANomFichier);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Before any byte is written: the temporary file holds the content too.
    if (!f.setPermissions(APermissions)) {
        f.cancelWriting();
        return false;
    }
    if (f.write(AContenu) != AContenu.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit(); // flushes, syncs and renames
}

} // namespace sorv

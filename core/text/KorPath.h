#pragma once
// Path services: joining, existence, a simple wildcard match, substitution of
// environment variables, and the temporary folder.

#include "core/object/ClasseFinalisable.h"

#include <QString>

namespace sorv {

class TPath : public TClasseNonInstanciable {
public:
    // The name alone when the folder is empty or the name is already rooted
    // ("/x", "D:...", "\\server\share..."); else folder, one separator, name.
    // AEtendre makes the result absolute.
    static QString Make(const QString& ARepertoire, const QString& ANom, bool AEtendre = false);
    static bool Exists(const QString& APath);
    // Wildcard comparison in which either side may hold "?" and "*".
    static bool Correspondent(const QString& A, const QString& B);
    // %NAME% replaced by the variable's value; unknown names are kept.
    static QString SubstituerVariablesDEnvironnement(const QString& APath);
};

// The user's temporary folder, with its trailing separator.
QString RepertoireTemporaire();

} // namespace sorv

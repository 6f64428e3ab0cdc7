#pragma once
// Known folders on XDG paths, read from the environment at each call so
// that tests can point them at temporary folders.

#include <QString>

namespace sorv::platform {

// $XDG_DATA_HOME, else ~/.local/share (the user's application data).
QString DossierDonneesUtilisateur();
// The first of $XDG_DATA_DIRS, else /usr/local/share (all users' data).
QString DossierDonneesCommunes();
// A folder only the user can enter, for copies made for display:
// $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME (~/.cache), with "Korvane" appended,
// created 0700. Empty when it cannot be made.
QString DossierPriveUtilisateur();

// A file of a folder, joined as plain text: a name from outside that starts
// with ':' stays a file of the folder, never a Qt resource path (which
// QDir::filePath would return unchanged).
QString JoindreChemin(const QString& ADossier, const QString& ANom);

} // namespace sorv::platform

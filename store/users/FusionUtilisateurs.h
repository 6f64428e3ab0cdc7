#pragma once
// The merge of a base received from the main server into the local one.
// It runs in one transaction over the local tables: an exception or a
// refused article leaves the local base as it was. It does not depend on
// the order of the changes: articles about to take new values first give up
// their unique keys, so that two users swapping logins or a group taking a
// deleted group's name never collide. The local supervisor and guest are
// kept when the received base lacks them.

#include "store/users/TablesUtilisateurs.h"

namespace sorv {

inline const QString SFusionImpossible = QStringLiteral("Fusion de la base utilisateurs impossible : %1 article(s) refusé(s)");

// Raises Exception (SFusionImpossible) after undoing everything when the
// tables refuse an article.
void FusionnerBaseUtilisateurs(TBaseXiUtilisateurs& ALocale, TBaseXiUtilisateurs& ARecue);

} // namespace sorv

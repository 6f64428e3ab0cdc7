#pragma once
// Settings files in place of the Windows registry: one file per hive, the
// key path as nested groups. The user's hive lives under $XDG_CONFIG_HOME,
// the machine's under the first of $XDG_CONFIG_DIRS (/etc/xdg); both roots
// can be moved (setter first, then "SORV_REGISTRE_UTILISATEUR" and
// "SORV_REGISTRE_MACHINE").

#include <QString>
#include <QVariant>

#include <cstdint>

namespace sorv::platform {

enum class RucheRegistre : uint8_t { Utilisateur, Machine };

enum class ResultatRegistre : uint8_t { Ok, CleNonCreee, EchecEcriture, CleAbsente, ValeurAbsente };

QString DossierRegistre(RucheRegistre ARacine);
// An empty folder restores the default.
void DefinirDossierRegistre(RucheRegistre ARacine, const QString& ADossier);
QString FichierRegistre(RucheRegistre ARacine);

// AChemin uses "\" between keys, as the registry does.
ResultatRegistre EcrireValeurRegistre(RucheRegistre ARacine, const QString& AChemin, const QString& ANom,
                                      const QVariant& AValeur);
ResultatRegistre LireValeurRegistre(RucheRegistre ARacine, const QString& AChemin, const QString& ANom,
                                    QVariant& AValeur);

} // namespace sorv::platform

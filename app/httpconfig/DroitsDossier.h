#pragma once
// Gives the product's data group full rights on the data folder, inherited
// by everything created in it (POSIX access and default ACLs).

#include <QString>

#include <cstdint>

namespace sorv {

inline const QString SDroitsDossierModifies =
    QStringLiteral("Les droits sur le dossier \"%0:s\" ont été modifiés avec succès");
inline const QString SEchecDroitsDossier =
    QStringLiteral("Échec de la modification des droits sur le dossier \"%0:s\" (0x%1:.8x) : %2:s");

// $SORV_DATA_GROUP, else "sorv": the group whose members run the product.
QString GroupeDonnees();

// The product's shared data folder as the application object computes it,
// cleaned; empty when no application information is registered.
QString DossierDonneesProduit();

// Creates ADossier with its parents when missing and merges into its ACLs
// one entry giving the data group read, write and search rights, inherited.
// ADossier must be AAttendu itself, reached through no symbolic link; any
// refusal or failure raises Exception (SEchecDroitsDossier).
void AccorderDroitsDossier(const QString& ADossier, const QString& AAttendu);

} // namespace sorv

#pragma once
// Colour sets: seven tints from lightest to darkest and a display name. The
// pictures of the common skin are drawn in "Olive"; "Souris" is the grey set.

#include "ui/colour/UtilitairesCouleur.h"

#include <QList>
#include <QString>

#include <array>

namespace sorv {

enum class TypeEnumFlagCouleurs : uint8_t { fcLight, fcLegere, fcClaire, fcMoyen1, fcMoyen2, fcFoncee, fcSombre };

struct TJeuxCouleurs {
    TColor CouleurLight = 0;
    TColor CouleurLegere = 0;
    TColor CouleurClaire = 0;
    TColor CouleurMoyen1 = 0;
    TColor CouleurMoyen2 = 0;
    TColor CouleurFoncee = 0;
    TColor CouleurSombre = 0;
    QString Nom;

    // The field the flag names; any other value gives CouleurLight.
    TColor GetCouleur(TypeEnumFlagCouleurs AFlag) const;
    // The seven, lightest first.
    std::array<TColor, 7> Couleurs() const
    {
        return {CouleurLight, CouleurLegere, CouleurClaire, CouleurMoyen1, CouleurMoyen2, CouleurFoncee, CouleurSombre};
    }
    // All seven colours 0: never assigned.
    bool EstVide() const;
    bool MemesCouleurs(const TJeuxCouleurs& A) const;
    friend bool operator==(const TJeuxCouleurs&, const TJeuxCouleurs&) = default;
};

// The 21 named sets, in their order of declaration (0 "Souris" ... 20 "Azur").
const QList<TJeuxCouleurs>& JeuxCouleursConstants();
// Each set by name, for the code that names one.
const TJeuxCouleurs& JeuCouleursSouris();
const TJeuxCouleurs& JeuCouleursOlive();
const TJeuxCouleurs& JeuCouleursViolette();
const TJeuxCouleurs& JeuCouleursCaramel();
// The set of that exact name among the 21, or null.
const TJeuxCouleurs* JeuCouleursConstant(const QString& ANom);

} // namespace sorv

#pragma once
// Resource strings: each is declared once in ChainesRessources.def and read
// through the translation dictionary (LoadResString), which answers the
// language module's text, else the code's own.

#include <QString>

#include <cstdint>

namespace sorv {

struct TChaineRessource {
    const char* Nom;
    int32_t Identifiant;
    const char16_t* Texte;
};

namespace rs {
#define SORV_CHAINE_RESSOURCE(nom, id, texte) inline constexpr TChaineRessource nom{#nom, id, texte};
#include "app/language/ChainesRessources.def"
#undef SORV_CHAINE_RESSOURCE

inline constexpr TChaineRessource Toutes[] = {
#define SORV_CHAINE_RESSOURCE(nom, id, texte) nom,
#include "app/language/ChainesRessources.def"
#undef SORV_CHAINE_RESSOURCE
};

constexpr bool IdentifiantsUniques()
{
    for (const TChaineRessource& a : Toutes) {
        if (a.Identifiant <= 0 || a.Identifiant > 65535)
            return false;
        int n = 0;
        for (const TChaineRessource& b : Toutes)
            n += a.Identifiant == b.Identifiant ? 1 : 0;
        if (n != 1)
            return false;
    }
    return true;
}
static_assert(IdentifiantsUniques(), "resource-string identifiers must be unique, between 1 and 65535");
} // namespace rs

// The identifier the dictionary's completeness test looks for.
constexpr int32_t IdLocaleModuleDeRessources = rs::ChangementDeLangue_RS_LocaleModuleDeRessources.Identifiant;

} // namespace sorv

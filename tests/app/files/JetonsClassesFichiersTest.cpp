// Class tokens of the application's file streams: name, parent, and
// inheritance along the chain down to the core's stream.
#include "app/files/FichierTexte.h"
#include "app/files/FluxFichier.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(JetonsClassesFichiers, FileStreamsAnswerTheirNameAndParent)
{
    struct Cas {
        const TClasse& classe;
        const char* nom;
        const char* parent;
    };
    const Cas cas[] = {
        {TFluxFichierSimple::Classe(), "TFluxFichierSimple", "TStream"},
        {TFichierTexte::Classe(), "TFichierTexte", "TFluxFichierSimple"},
        {TRessourceTexte::Classe(), "TRessourceTexte", "TFluxFichierSimple"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_STREQ(c.classe.Nom, c.nom);
        ASSERT_NE(c.classe.Parent, nullptr);
        EXPECT_STREQ(c.classe.Parent->Nom, c.parent);
        EXPECT_TRUE(c.classe.HeriteDe(TStream::Classe()));
    }
    EXPECT_FALSE(TFichierTexte::Classe().HeriteDe(TRessourceTexte::Classe()));
}

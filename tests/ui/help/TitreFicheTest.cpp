// A help sheet's title read from its text form.

#include "ui/help/TitreFiche.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

TEST(TitreFiche, ReadsTheTopLevelTitle)
{
    struct Cas {
        const char* Texte;
        QString Attendu;
    } cas[] = {
        {"object F: TKorTraductionEditeur\r\n  Titre = 'Caf'#233\r\n  LargeurEditeur = 300\r\nend", QStringLiteral("Café")},
        {"object F: T\n  Titre = 'Aide'\nend", QStringLiteral("Aide")},
        {"object F: T\n  Titre = ' Aide'\n", QStringLiteral("Aide")},           // one space dropped
        {"object F: T\n  Titre = 'R'#233'sum'#233\n", QStringLiteral("Résumé")},
        {"object F: T\n  Titre = 'l''ann'#233'e'\n", QStringLiteral("l'année")}, // doubled quote
        {"object F: T\n  Titre = 'A'#9#65\n", QStringLiteral("A\tA")},
        {"object F: T\n  Titre = 'Fin'", QStringLiteral("Fin")},                // end of text
        // Refused: garbage after a string, bad code, empty code, open string.
        {"object F: T\n  Titre = 'A' + 'B'\n", QString()},
        {"object F: T\n  Titre = 'A'#23x\n", QString()},
        {"object F: T\n  Titre = 'A'#\n", QString()},
        {"object F: T\n  Titre = 'A'#99999999\n", QString()},
        {"object F: T\n  Titre = 'A\n  Largeur = 3\n", QString()},
        // Only the top-level object's property counts.
        {"object F: T\n  object B: TBoite\n    Titre = 'Interne'\n  end\nend", QString()},
        {"object F: T\nend", QString()},
        {"", QString()},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ExtraireTitreFiche(QString::fromUtf8(c.Texte)), c.Attendu) << c.Texte;
}

} // namespace

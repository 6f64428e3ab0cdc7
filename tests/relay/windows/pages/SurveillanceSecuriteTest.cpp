// Reading the blacklist's monitor text: sections, groups of six fields,
// duplicate addresses merged, the sort modes and the address cells.
#include "relay/windows/pages/SurveillanceSecurite.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// As the blacklist writes it: state;address;station;time;suspensions;points;
const QString Texte = QStringLiteral(
    "IPPosteConnecte?"
    "No Black-Liste;192.0.2.7;;10:00:05;0;3;"
    "En Black-Liste;198.51.100.2;;10:00:01;4;250;"
    "No Black-Liste;192.0.2.7;SALLE-B12;10:00:02;0;3;"
    "En Black-Liste;192.0.2.9;CDI_1;10:00:03;9;300;"
    "No Black-Liste;192.0.2.20;ADM;10:00:04;1;0;"
    "No Black-Liste;192.0.2.20;ADM-2;10:00:06;0;0;"
    "?PosteConnecteIdentifie??DateHeureSaturation?12/12/2026 10:05:00;12/12/2026 09:59:00;?");

// Gives the address cells in display order for one sort mode, with "[g]" added for a bold cell and
// "[i]" for an italic one, so that order, text and style are compared in a single list.
QStringList Adresses(const TSurveillanceSecurite& A, int AMode)
{
    QStringList r;
    for (size_t i : IndexParTri(A.Postes, AMode)) {
        bool gras = false, italique = false;
        const QString t = TexteAdressePoste(A.Postes, i, AMode, gras, italique);
        r << t + (gras ? "[g]" : "") + (italique ? "[i]" : "");
    }
    return r;
}

TEST(SurveillanceSecurite, ReadsStationsAndSaturations)
{
    const auto s = LireTexteSurveillance(Texte);
    ASSERT_EQ(s.Postes.size(), 5u) << "the anonymous line of 192.0.2.7 merged into its station";
    ASSERT_EQ(s.Saturations.size(), 2u);
    // The text gives 10:05:00 before 09:59:00, so this holds only if the reader sorts the dates.
    EXPECT_LT(s.Saturations[0].DateHeureSaturation, s.Saturations[1].DateHeureSaturation);
    const auto& cdi = s.Postes[2];
    EXPECT_EQ(cdi.TexteAdresse(), QStringLiteral("192.0.2.9"));
    EXPECT_TRUE(cdi.EnBlackListe);
    EXPECT_EQ(cdi.NombreSuspension, 9u);
    EXPECT_EQ(cdi.PointBlackList, QStringLiteral("300"));
    // Times are fractions of a day: 10:00:03 is 36003 s / 86400, about 0.4167.
    EXPECT_NEAR(cdi.Heure, (10 * 3600 + 3) / 86400.0, 1e-9);
}

TEST(SurveillanceSecurite, SortModesAndAddressCells)
{
    const auto s = LireTexteSurveillance(Texte);
    EXPECT_EQ(Adresses(s, 1), (QStringList{"198.51.100.2", "192.0.2.7 - SALLE-B12", "192.0.2.9 - CDI_1",
                                           "192.0.2.20 - ADM", "192.0.2.20 - ADM-2"}));
    EXPECT_EQ(Adresses(s, 2), (QStringList{"192.0.2.7 - SALLE-B12", "192.0.2.9 - CDI_1", "   ADM (192.0.2.20)[i]",
                                           "   ADM-2 (192.0.2.20)[i]", "198.51.100.2[g]"}));
    // The two blacklisted entries lead, 300 points before 250.
    EXPECT_EQ(Adresses(s, 3).mid(0, 2), (QStringList{"192.0.2.9 - CDI_1", "198.51.100.2"}));
    // Suspensions in descending order: 9, 4, 1. The other two tie at 0 and their order is left
    // unchecked.
    EXPECT_EQ(Adresses(s, 4).mid(0, 3), (QStringList{"192.0.2.9 - CDI_1", "198.51.100.2", "192.0.2.20 - ADM"}));
    EXPECT_EQ(ModeDeColonneTri(QStringLiteral("ColPosteconnecteNbSusp")), 4);
    // An unknown column name falls back to mode 1.
    EXPECT_EQ(ModeDeColonneTri(QStringLiteral("Autre")), 1);
}

TEST(SurveillanceSecurite, EmptyOrDamagedTextsGiveWhatIsWhole)
{
    struct Cas {
        const char* Texte;
        size_t Postes;
        size_t Saturations;
    };
    const Cas cas[] = {
        {"", 0, 0},
        {"IPPosteConnecte??PosteConnecteIdentifie??DateHeureSaturation??", 0, 0},
        // An incomplete last group and a bad saturation date are left out.
        {"IPPosteConnecte?No Black-Liste;192.0.2.1;A;10:00:00;0;0;En Black-Liste;192.0.2.2?DateHeureSaturation?x;", 1, 0},
        // A bad address reads as 0.0.0.0, a bad count as 0.
        {"IPPosteConnecte?No Black-Liste;pas-une-adresse;A;xx;zz;0;", 1, 0},
        {"?????", 0, 0},
    };
    for (const Cas& c : cas) {
        const auto s = LireTexteSurveillance(QString::fromUtf8(c.Texte));
        EXPECT_EQ(s.Postes.size(), c.Postes) << c.Texte;
        EXPECT_EQ(s.Saturations.size(), c.Saturations) << c.Texte;
    }
    // The table checks only the counts, so its damaged entry is read again here for the values of
    // its fields.
    const auto s = LireTexteSurveillance(QStringLiteral("IPPosteConnecte?No Black-Liste;pas-une-adresse;A;xx;zz;0;"));
    ASSERT_EQ(s.Postes.size(), 1u);
    EXPECT_EQ(s.Postes[0].TexteAdresse(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(s.Postes[0].NombreSuspension, 0u);
}

TEST(SurveillanceSecurite, LevelReminders)
{
    EXPECT_EQ(TexteRappelNiveau(4), QStringLiteral("Rappel du niveau de sécurité : Élevé (seuil de 50 connexions/seconde)"));
    EXPECT_EQ(TexteDerniereConnexion(1), QStringLiteral("Dernières connexions (60 dernières minutes)"));
    EXPECT_EQ(TexteDerniereConnexion(3), QStringLiteral("Dernières connexions (30 dernières minutes)"));
    // A level without a reminder gives an empty text.
    EXPECT_EQ(TexteRappelNiveau(0), QString());
}

} // namespace
} // namespace sorv

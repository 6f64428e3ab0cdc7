/*
 * Checks how TCmdLine cuts an argument list at the first "--" into the program's own parameters
 * and the debug ones, and how it finds a switch and the value after it. Two tables feed
 * parameterized tests; each case installs its list through ArgumentsDefinis, because the arguments
 * are static state shared by every test of the process. The guard ends by installing an empty
 * list, which the last test shows to mean the system's arguments.
 */
#include "app/frame/CmdLine.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Installs a list for one scope. The destructor runs even when an assertion leaves the test early,
// so no case hands its arguments to the next.
struct ArgumentsDefinis {
    explicit ArgumentsDefinis(const QStringList& AArguments) { TCmdLine::DefinirArguments(AArguments); }
    ~ArgumentsDefinis() { TCmdLine::DefinirArguments({}); }
};

struct CasLigne {
    QStringList Arguments;  // after the path
    int32_t ParamCount;
    // Holds one entry more than ParamCount: the last is the empty string read past the end.
    QStringList Propres;    // ParamStr(1 .. ParamCount + 1)
    QStringList Dbg;
};

class CmdLineCas : public ::testing::TestWithParam<CasLigne> {};

TEST_P(CmdLineCas, ArgumentsPropresEtDebogage)
{
    const CasLigne& c = GetParam();
    // The path takes index 0, so the case's arguments start at index 1.
    ArgumentsDefinis a(QStringList{"/opt/sorv/relais"} + c.Arguments);
    EXPECT_EQ(TCmdLine::ParamCount(), c.ParamCount);
    EXPECT_EQ(TCmdLine::ParamStr(0), "/opt/sorv/relais");
    QStringList propres;
    // Goes one past the count on purpose: for {"a", "--"} the count is 1, i takes 1 and 2, and the
    // result is "a" then "".
    for (int32_t i = 1; i <= c.ParamCount + 1; ++i)
        propres << TCmdLine::ParamStr(i);
    EXPECT_EQ(propres, c.Propres);
    EXPECT_EQ(TCmdLine::ParamsDbg(), c.Dbg);
    EXPECT_EQ(TCmdLine::ParamStr(-1), "");
}

// Only the first "--" separates. In the last case the second one is already a debug argument and
// comes back in Dbg with "y".
INSTANTIATE_TEST_SUITE_P(
    Table, CmdLineCas,
    ::testing::Values(CasLigne{{}, 0, {""}, {}},
                      CasLigne{{"a", "b", "--", "c", "d"}, 2, {"a", "b", ""}, {"c", "d"}},
                      CasLigne{{"--", "x"}, 0, {""}, {"x"}},
                      CasLigne{{"a", "--"}, 1, {"a", ""}, {}},
                      CasLigne{{"b", "a", "-x", "--", "--", "y"}, 3, {"b", "a", "-x", ""}, {"--", "y"}}));

struct CasCommutateur {
    QStringList Arguments;
    QString Commutateur;
    bool Present;
    QString Valeur;
};

class CmdLineCommutateurs : public ::testing::TestWithParam<CasCommutateur> {};

TEST_P(CmdLineCommutateurs, ValeurParam)
{
    const CasCommutateur& c = GetParam();
    ArgumentsDefinis a(QStringList{"relais"} + c.Arguments);
    // A marker that tells two outcomes apart: an absent switch leaves the variable untouched,
    // while a switch without a value sets it to "".
    QString valeur = "inchangé";
    EXPECT_EQ(TCmdLine::ValeurParam(c.Commutateur, valeur), c.Present);
    EXPECT_EQ(valeur, c.Present ? c.Valeur : QStringLiteral("inchangé"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CmdLineCommutateurs,
    ::testing::Values(CasCommutateur{{"-Titre", "Relais"}, "Titre", true, "Relais"},
                      CasCommutateur{{"/Titre", "Relais"}, "Titre", true, "Relais"},
                      CasCommutateur{{"x", "-Titre"}, "Titre", true, ""},
                      // The first occurrence wins.
                      CasCommutateur{{"-Titre", "a", "-Titre", "b"}, "Titre", true, "a"},
                      // Switch names are case-sensitive.
                      CasCommutateur{{"-titre", "a"}, "Titre", false, ""},
                      CasCommutateur{{"-identifiant", "a"}, "Identifiant", false, ""},
                      CasCommutateur{{"--Titre", "a"}, "Titre", false, ""},
                      CasCommutateur{{"Titre", "a"}, "Titre", false, ""},
                      // Nothing after "--" is seen, neither switch nor value.
                      CasCommutateur{{"-Titre", "--", "a"}, "Titre", true, ""},
                      CasCommutateur{{"--", "-Titre", "a"}, "Titre", false, ""}));

TEST(CmdLine, IemeParametreEst)
{
    ArgumentsDefinis a({"relais", "-install", "/uninstall", "-Install"});
    EXPECT_TRUE(TCmdLine::IemeParametreEst(1, "install"));
    EXPECT_TRUE(TCmdLine::IemeParametreEst(2, "uninstall"));
    EXPECT_FALSE(TCmdLine::IemeParametreEst(3, "install"));
    EXPECT_FALSE(TCmdLine::IemeParametreEst(1, "instal"));
    // Index 4 is past the three parameters; the answer is false, not an error.
    EXPECT_FALSE(TCmdLine::IemeParametreEst(4, "install"));
}

TEST(CmdLine, ArgumentsDuSystemeParDefaut)
{
    TCmdLine::DefinirArguments({});
    const QStringList systeme = TCmdLine::ArgumentsSysteme();
    ASSERT_FALSE(systeme.isEmpty());
    EXPECT_TRUE(systeme.first().endsWith("app_tests"));
}

} // namespace

/*
 * Checks what an application says of itself: names, year, version titles, folders, contact
 * details, country code and whether it runs from a local volume. Most tests run a table of cases
 * against the identity built by Relais(), or against the static functions it relies on. The folder
 * test steers the results through environment variables, which Env changes for one scope and then
 * restores, so the order in which those objects are built and destroyed matters.
 */
#include "app/frame/ImplInformationApplication.h"
#include "app/frame/PaysDistribution.h"
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// The 2 and the 3 come back as GetGenreProduit and GetGenreComposant; the tests below depend on
// this pair.
IPtr<IInformationApplication> Relais()
{
    return IPtr<IInformationApplication>(New<TInformationApplicationSorv>("RELAIS", 2, 3, true));
}

// Sets an environment variable for the scope of a test.
class Env {
public:
    // The old value and whether there was one are both read in the initializers, before the body
    // overwrites the variable.
    Env(const char* nom, const QByteArray& valeur) : FNom(nom), FAncienne(qgetenv(nom)), FAvait(qEnvironmentVariableIsSet(nom))
    {
        qputenv(nom, valeur);
    }
    ~Env()
    {
        // An unset variable and an empty one differ for the code that reads them, so a variable
        // that did not exist is removed again, not left empty.
        if (FAvait)
            qputenv(FNom, FAncienne);
        else
            qunsetenv(FNom);
    }

private:
    // Only the pointer is kept, and the destructor uses it again: the name has to outlive the
    // object, as the string literals used here do.
    const char* FNom;
    QByteArray FAncienne;
    bool FAvait;
};

} // namespace

TEST(Identite, Relais)
{
    auto i = Relais();
    EXPECT_EQ(i->GetNomComplet(), "Relais Sorv");
    EXPECT_EQ(i->GetCodeProduit(), "Sorv");
    EXPECT_EQ(i->GetNomComposant(), "RELAIS");
    EXPECT_EQ(i->GetGenreComposant(), 3);
    EXPECT_EQ(i->GetGenreProduit(), 2);
    EXPECT_EQ(i->GetMillesime(), "2012");
    EXPECT_EQ(i->GetNomEtMillesime(), "Sorv 2012");
    EXPECT_EQ(i->GetNomCourt(), "Sorv");
    EXPECT_EQ(i->GetCodePays(), "ch");
    EXPECT_TRUE(i->GetSurVolumeLocal());
    EXPECT_EQ(i->GetVersion(), TypeVersion::Create({22, 0, 1, 11}));
    EXPECT_EQ(i->GetVersion().NomApplication, "Sorv");
    EXPECT_EQ(i->GetTitreApplication(1, 0), "Sorv - ch 2012");
}

TEST(Identite, Titres)
{
    auto i = Relais();
    const TypeVersion v = TypeVersion::Create({22, 0, 1, 11}, "Sorv");
    struct Cas {
        TypeVersion version;
        int32_t n;
        uint32_t options;
        uint8_t produit, composant; // 0: the application's own names
        QString attendu;
    };
    const QList<Cas> cas = {
        {v, 4, 0, 0, 0, "Sorv - ch 2012 - 0.1.11"},
        {v, 4, TV_NomComplet, 0, 0, "Relais Sorv - ch 2012 - 0.1.11"},
        {v, 4, TV_SansNom, 0, 0, " - ch 2012 - 0.1.11"},
        {v, 0, 0, 0, 0, "Sorv - ch"},
        {v, 2, 0, 0, 0, "Sorv - ch 2012 - 0"},
        {TypeVersion::Create({5, 3}), 2, 0, 3, 1, "Ostrane 5.3"},
        {TypeVersion::Create({23, 1}), 2, TV_NomComplet, 3, 2, "Serveur Ostrane - ch 2012 - 1"},
        {TypeVersion::Create({21}), 1, TV_NomComplet, 1, 4, "Pelvaro.net - ch 2011"},
        {TypeVersion::Create({8}), 1, 0, 2, 0, "Sorv - ch 2002"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        // A zero product selects the overload that uses the application's own names; any other
        // goes through the explicit product and component.
        const QString t = c.produit ? i->TitreVersionProduit(c.version, c.n, c.options, c.produit, c.composant)
                                    : i->TitreVersion(c.version, c.n, c.options);
        EXPECT_EQ(t, c.attendu);
    }
    IPtr<IInformationApplication> g(New<TInformationApplication>("Outil", false, TypeVersion::Create({1, 2, 3}, "Outil")));
    EXPECT_EQ(g->GetGenreComposant(), 9);
    EXPECT_EQ(g->TitreVersion(g->GetVersion(), 2, 0), "Outil 1.2");
    EXPECT_EQ(g->TitreVersion(g->GetVersion(), 3, TV_SansNom), "1.2.3");
    // The generic identity keeps its own name even when asked for product 2 and component 3.
    EXPECT_EQ(g->TitreVersionProduit(g->GetVersion(), 1, 0, 2, 3), "Outil 1");
}

TEST(Identite, NomsProduitEtMillesimes)
{
    struct Cas {
        uint8_t produit, composant;
        QString nom, code;
    };
    // A pair without a name of its own, such as {2, 4}, gives an empty name but still the
    // product's code; the unknown product 4 gives neither.
    const QList<Cas> cas = {
        {2, 0, "Sorv Monoposte", "Sorv"},       {1, 0, "", "Pelvaro"},
        {2, 1, "Client Sorv", "Sorv"},          {1, 2, "Serveur Pelvaro", "Pelvaro"},
        {3, 3, "Relais Ostrane", "Ostrane"},    {2, 4, "", "Sorv"},
        {3, 4, "Ostrane.net", "Ostrane"},       {3, 7, "Ostrane Administration Serveur", "Ostrane"},
        {2, 7, "", "Sorv"},                     {3, 8, "Mernok", "Mernok"},
        {1, 9, "Pelvaro", "Pelvaro"},           {4, 3, "", ""},
        {2, 5, "", "Sorv"},
    };
    for (const Cas& c : cas) {
        // Starts non-empty so that the cases expecting "" prove that the function clears the name
        // itself.
        QString nom = "x", code;
        TInformationApplicationCustomPelvaro::NomsProduit(c.produit, c.composant, nom, code);
        EXPECT_EQ(nom, c.nom) << int(c.produit) << "/" << int(c.composant);
        EXPECT_EQ(code, c.code) << int(c.produit) << "/" << int(c.composant);
    }
    using P = TInformationApplicationCustomPelvaro;
    // The year comes from a correspondence that is not plain addition: 16 gives 2010 and 20 gives
    // 2011, while 0 gives 1994. A number without a year, such as 21 for Sorv, comes back as its
    // own digits, though the same 21 is 2011 for Pelvaro.
    EXPECT_EQ(P::MillesimeSorv(0), "1994");
    EXPECT_EQ(P::MillesimeSorv(16), "2010");
    EXPECT_EQ(P::MillesimeSorv(20), "2011");
    EXPECT_EQ(P::MillesimeSorv(24), "2013");
    EXPECT_EQ(P::MillesimeSorv(21), "21");
    EXPECT_EQ(P::MillesimeOstrane(12), "2010");
    EXPECT_EQ(P::MillesimeOstrane(23), "2012");
    EXPECT_EQ(P::MillesimePelvaro(21), "2011");
    EXPECT_EQ(P::MillesimePelvaro(5), "5");
}

TEST(Identite, DecalerVersion)
{
    auto i = Relais();
    struct Cas {
        uint8_t produit, majeure;
        int32_t decalage;
        uint8_t attendu;
    };
    // The shift moves along the product's versions, not along the integers: for product 2, one
    // step from 16 is 20, and two steps back from 22 go through 20 to 16. A version with no place
    // in that sequence, such as 18, or with no successor stays as it is. Elsewhere it is an
    // addition held between 1 and 255: 2 - 5 gives 1, and 250 + 10 gives 255.
    const QList<Cas> cas = {
        {2, 16, 1, 20}, {2, 20, 1, 22}, {2, 30, 1, 30}, {2, 18, 1, 18}, {2, 1, -1, 1}, {2, 22, -2, 16},
        {3, 12, 1, 21}, {1, 5, 3, 8},   {1, 2, -5, 1},  {0, 250, 10, 255},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(i->DecalerVersion(c.produit, c.majeure, c.decalage), c.attendu)
            << int(c.produit) << " " << int(c.majeure) << " " << c.decalage;
}

TEST(Identite, RepertoiresSurLesChemins)
{
    QTemporaryDir dir;
    // Two entries, separated by a colon: the expected paths show that the first one is used.
    Env communs("XDG_DATA_DIRS", dir.filePath("communs").toUtf8() + ":/usr/share");
    Env utilisateur("XDG_DATA_HOME", dir.filePath("perso").toUtf8());
    auto i = Relais();
    struct Cas {
        QByteArray temp;
        uint8_t base, profondeur;
        QString attendu;
    };
    // base chooses the root (0 shared data, 1 the user's data, 2 temporary files, 7 the
    // executable's folder) and profondeur adds levels below "Korvane": product, component,
    // version, country. Depth 3 thus ends in "22-0" and depth 4 in "ch". An empty TEMP falls back
    // to /tmp, and base 7 ignores the depth.
    const QList<Cas> cas = {
        {"", 0, 0, dir.filePath("communs/Korvane")},
        {"", 0, 2, dir.filePath("communs/Korvane/Sorv/RELAIS")},
        {"", 1, 4, dir.filePath("perso/Korvane/Sorv/RELAIS/22-0/ch")},
        {"", 1, 3, dir.filePath("perso/Korvane/Sorv/RELAIS/22-0")},
        {dir.filePath("t").toUtf8(), 2, 1, dir.filePath("t/Korvane/Sorv")},
        {"", 2, 2, "/tmp/Korvane/Sorv/RELAIS"},
        {"", 7, 4, QCoreApplication::applicationDirPath()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        Env temp("TEMP", c.temp);
        EXPECT_EQ(i->GetRepertoire(c.base, c.profondeur, false), c.attendu);
    }
    // The calls above passed false, so they only composed paths; the folder appears with the first
    // call that passes true.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("perso/Korvane")));
    EXPECT_EQ(i->GetRepertoire(1, 2, true), dir.filePath("perso/Korvane/Sorv/RELAIS"));
    EXPECT_TRUE(QFileInfo(dir.filePath("perso/Korvane/Sorv/RELAIS")).isDir());
    // A plain file stands where the data folder should be, so no folder can be created below it
    // and the call has to throw.
    QFile(dir.filePath("bloque")).open(QIODevice::WriteOnly);
    // Covers the earlier value of the same variable. Destruction runs in reverse order, so this
    // one restores "perso" first and the outer one then restores the original.
    Env bloque("XDG_DATA_HOME", dir.filePath("bloque").toUtf8());
    EXPECT_THROW(i->GetRepertoire(1, 1, true), Exception);
}

TEST(Identite, FicheContactParPays)
{
    TypeInfosKorvane infos;
    for (uint32_t pays : {0u, 1u, 2u, 3u, 6u}) {
        InfosKorvane(infos, pays);
        EXPECT_FALSE(infos.Nom.isEmpty()) << pays;
        EXPECT_FALSE(infos.AdresseMailSAV[2].isEmpty()) << pays;
    }
    // The structure still holds the details of country 6: an unknown country must empty it, not
    // leave the previous answer there.
    InfosKorvane(infos, 99);
    EXPECT_TRUE(infos.Nom.isEmpty());
    EXPECT_TRUE(infos.AdresseMailSAV[2].isEmpty());
}

TEST(PaysDistribution, CodesDesPays)
{
    EXPECT_EQ(GetPaysDistribution(), 3u);
    QString code;
    CodeLanguePays(code);
    EXPECT_EQ(code, "ch");
    // The position is the country number, so 3, the distribution's own country, gives "ch"; 8 is
    // past the known ones and gives "".
    const QStringList attendus = {"fr", "it", "be", "ch", "ne", "al", "en", "ar", ""};
    for (uint32_t n = 0; n < uint32_t(attendus.size()); ++n)
        EXPECT_EQ(CodeLanguePaysDe(n), attendus[n]) << n;
    EXPECT_EQ(CodeLanguePaysDe(0x80 + 2), "be"); // the low seven bits
}

TEST(VolumeLocal, TypesDeSystemesDeFichiers)
{
    struct Cas {
        const char* nom;
        uint64_t type;
        bool distant;
    };
    const QList<Cas> cas = {
        {"nfs", 0x6969, true},        {"smb", 0x517B, true},        {"smb2", 0xFE534D42, true},
        {"cifs", 0xFF534D42, true},   {"fuse", 0x65735546, true},   {"ext4", 0xEF53, false},
        {"overlay", 0x794C7630, false}, {"tmpfs", 0x01021994, false}, {"btrfs", 0x9123683E, false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(platform::TypeSystemeFichiersDistant(c.type), c.distant) << c.nom;
    QTemporaryDir dir;
    EXPECT_TRUE(platform::EstSurVolumeLocal(dir.path()));
    // A path that cannot be examined, missing or empty, is not reported as local.
    EXPECT_FALSE(platform::EstSurVolumeLocal(dir.filePath("absent")));
    EXPECT_FALSE(platform::EstSurVolumeLocal(QString()));
    EXPECT_TRUE(ExecutableSurVolumeLocal());
}

#include "app/language/ModuleLangue.h"
#include "tests/support/Octets.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// A resource file written from its layout: version 2, one folder "D"
// holding one file "A" of four bytes.
QByteArray ModuleAMain()
{
    return Hex("71726573"   // "qres"
               "00000002"   // version 2 (22-byte nodes)
               "0000002C"   // tree at 44
               "00000014"   // payloads at 20
               "0000001C"   // names at 28
               // payloads (20): size 4, "abcd"
               "00000004 61626364"
               // names (28): "A" at 0, "D" at 8 (length, hash, UTF-16 BE)
               "0001 00000000 0041"
               "0001 00000000 0044"
               // tree (44): node 0, the root folder: name 0, flags 2, one child from node 1
               "00000000 0002 00000001 00000001 0000000000000000"
               // node 1, folder "D": name 8, one child from node 2
               "00000008 0002 00000001 00000002 0000000000000000"
               // node 2, file "A": name 0, flags 0, territory 0, language 0, payload 0
               "00000000 0000 0000 0000 00000000 0000000000000000");
}

QByteArray Remplacer(QByteArray AOctets, int APosition, const char* AHex)
{
    const QByteArray b = Hex(AHex);
    AOctets.replace(APosition, b.size(), b);
    return AOctets;
}

QByteArray LireFichier(const QString& ANom)
{
    QFile f(ANom);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(ModuleLangue, LectureDUnFichierEcritALaMain)
{
    QHash<QString, QByteArray> entrees;
    QString raison;
    ASSERT_TRUE(LireFichierRessources(ModuleAMain(), entrees, raison)) << raison.toStdString();
    EXPECT_EQ(entrees.size(), 1);
    EXPECT_EQ(entrees.value("D/A"), "abcd");
}

TEST(ModuleLangue, FichiersIncorrectsRefuses)
{
    const QByteArray bon = ModuleAMain();
    struct Cas {
        const char* nom;
        QByteArray octets;
        const char* raison;
    };
    const Cas cas[] = {
        {"vide", {}, "pas un fichier de ressources"},
        {"autre signature", Remplacer(bon, 0, "78726573"), "pas un fichier de ressources"},
        {"tronqué", bon.left(15), "pas un fichier de ressources"},
        {"version inconnue", Remplacer(bon, 4, "00000004"), "version de fichier de ressources inconnue"},
        {"arbre hors du fichier", Remplacer(bon, 8, "000000FF"), "décalage hors du fichier"},
        {"racine qui n'est pas un dossier", Remplacer(bon, 48, "0000"), "la racine n'est pas un dossier"},
        {"trop d'enfants", Remplacer(bon, 50, "00000009"), "nœud hors de l'arbre"},
        {"dossier qui se contient", Remplacer(bon, 76, "00000001"), "nœud hors de l'arbre"},
        {"nom hors du fichier", Remplacer(bon, 88, "000000FF"), "nom hors du fichier"},
        {"nom avec une barre", Remplacer(bon, 34, "002F"), "nom d'entrée incorrect"},
        {"contenu hors du fichier", Remplacer(bon, 20, "000000FF"), "contenu hors du fichier"},
        {"contenu compressé de taille démesurée", Remplacer(bon, 92, "0001"), "contenu trop volumineux"},
        {"contenu compressé incorrect", Remplacer(Remplacer(bon, 92, "0001"), 24, "00000010"),
         "contenu compressé incorrect"},
        {"compression zstd", Remplacer(bon, 92, "0004"), "compression non prise en charge"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QHash<QString, QByteArray> entrees{{"x", "y"}};
        QString raison;
        EXPECT_FALSE(LireFichierRessources(c.octets, entrees, raison));
        EXPECT_EQ(raison, QString::fromUtf8(c.raison));
        EXPECT_TRUE(entrees.isEmpty());
        EXPECT_FALSE(TModuleLangue::ChargerOctets(c.octets, "m.rcc"));
    }
}

TEST(ModuleLangue, ModuleCompileEtEnregistre)
{
    const QString fichier = QStringLiteral(SORV_MODULES_TEST "/fr.rcc");
    std::shared_ptr<TModuleLangue> m = TModuleLangue::Charger(fichier);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->NomFichier(), fichier);
    EXPECT_TRUE(m->ContientRessource("chaines"));
    EXPECT_TRUE(m->Ressource("CHAINES").contains("fr-FR"));
    EXPECT_TRUE(m->Ressource("absente").isEmpty());
    // Reachable by name through Qt while the module lives.
    const QString image = m->Racine() + "/images/DRAPEAU.txt";
    EXPECT_EQ(LireFichier(image), "bleu blanc rouge\n");
    EXPECT_EQ(m->Ressource("images/drapeau.txt"), "bleu blanc rouge\n");
    m.reset();
    EXPECT_FALSE(QFile::exists(image));

    QString raison;
    EXPECT_FALSE(TModuleLangue::Charger(QStringLiteral(SORV_MODULES_TEST "/absent.rcc"), &raison));
    EXPECT_EQ(raison, "fichier introuvable ou illisible");
}

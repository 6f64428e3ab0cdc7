// The pictures a test keeps: saved into SORV_DOSSIER_IMAGES, which is
// made when it is not there; where nothing can be saved, that is said.
#include "tests/support/ImagesEssai.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sorv {
namespace {

// Points SORV_DOSSIER_IMAGES at two folders in turn and calls GarderImage for each: one that has
// to be created, and one that cannot exist because a plain file sits in its path. The file on disk
// and the text on stderr must agree about whether the picture was kept.
TEST(ImagesEssai, LeDossierEstCreeEtUneImagePerdueEstDite)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QFile fichier(temp.filePath(QStringLiteral("fichier")));
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.close();
    const struct {
        const char* Nom;
        QString Dossier;
        bool Gardee;
    } cas[] = {
        {"dossier à créer", temp.filePath(QStringLiteral("images/x11")), true},
        {"sous un fichier", temp.filePath(QStringLiteral("fichier/images")), false},
    };
    const QByteArray avant = qgetenv("SORV_DOSSIER_IMAGES");
    // An unset variable and an empty one both read as an empty array, so this flag decides between
    // restoring and unsetting at the end.
    const bool definie = qEnvironmentVariableIsSet("SORV_DOSSIER_IMAGES");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        qputenv("SORV_DOSSIER_IMAGES", c.Dossier.toLocal8Bit());
        testing::internal::CaptureStderr();
        GarderImage(image, QStringLiteral("essai.png"));
        const std::string erreurs = testing::internal::GetCapturedStderr();
        const QString chemin = c.Dossier + QStringLiteral("/essai.png");
        // A missing file loads as a null image, which equals QImage(). A kept one is brought back
        // to RGB32 because comparing images also compares their formats.
        EXPECT_EQ(QImage(chemin).convertToFormat(QImage::Format_RGB32), c.Gardee ? image : QImage());
        EXPECT_EQ(erreurs.find("not saved") != std::string::npos, !c.Gardee) << erreurs;
    }
    if (definie)
        qputenv("SORV_DOSSIER_IMAGES", avant);
    else
        qunsetenv("SORV_DOSSIER_IMAGES");
}

} // namespace
} // namespace sorv

// The relay older than its main server (the test peer in its own process)
// updates itself to exactly the server's version: the update service and
// the installer over https under an authority of the test's own, the
// installer started, the relay ended; once, although the check comes again
// while the update runs.
#include "tests/app/ServeurHttpTest.h"
#include "tests/app/update/EnveloppeMajEssai.h"
#include "tests/relay/support/BancRelais.h"
#include "tests/relay/support/PairServeurPrincipal.h"

#include "app/frame/ImplInformationApplication.h"
#include "app/http/ClientHttp.h"
#include "app/update/MajAuto.h"
#include "core/services/OptionsCommunProduits.h"
#include "net/roles/KorRelais.h"

#include <QFile>
#include <QNetworkInterface>

namespace sorv::essai {
namespace {

using namespace sorv::test;

// The update dialog as a user answers it: the download asked for, and
// meanwhile whatever the test does.
class TFicheMajAcceptee : public IFicheMajAuto {
public:
    explicit TFicheMajAcceptee(std::function<void()> APendant) : FPendant(std::move(APendant)) {}
    void SetAlerteMaj(bool) override {}
    bool AlerteMaj() const override { return true; }
    void PreparerMiseAJour(const QString&, const QString&, const QString&) override {}
    void PreparerAJour(const QString&) override {}
    int32_t ShowModal() override
    {
        FPendant();
        return SurLancerTelechargement() ? mrYes : mrNo;
    }
    void DebutTelechargement() override {}
    void FinTelechargement() override {}
    void EchecTelechargement() override {}
    void Progression(int64_t, int64_t) override {}

private:
    std::function<void()> FPendant;
};

class MiseAJourRelais : public BancRelais {
protected:
    void TearDown() override
    {
        DefinirFabriqueFicheMajAuto({});
        OptionsCommunProduits() = OptionsCommunProduitsParDefaut();
        TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
        // Finalised as it was started.
        ForcerModeSansAffichage(1);
        BancRelais::TearDown();
    }
};

TEST_F(MiseAJourRelais, OlderThanItsServerItUpdatesOnceToThatVersion)
{
    // The update at start asks for a network beside loopback, as a user's
    // machine has; a sandbox with loopback alone cannot show it.
    bool reseau = false;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        reseau = reseau || (i.flags().testFlag(QNetworkInterface::IsUp) && i.flags().testFlag(QNetworkInterface::IsRunning) &&
                            !i.flags().testFlag(QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty());
    if (!reseau)
        GTEST_SKIP() << "no network interface beside loopback";
    // The main server one sub-release ahead of the relay.
    QList<uint8_t> numeros = TypeVersion::Create(VersionSorv(), 4).Numeros;
    ++numeros[3];
    const TypeVersion versionServeur = TypeVersion::Create(numeros, VersionSorv().NomApplication);
    TVariable variable("SORV_PAIR_VERSION", versionServeur.EnChaine().toLatin1());
    TPairServeurPrincipal pair;
    ASSERT_NE(pair.Port, 0);

    const auto [certificat, cle] = CertificatAutoSigne();
    TServeurHttpTest web(certificat, cle);
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({certificat});
    const QByteArray adresse = "https://127.0.0.1:" + QByteArray::number(web.Port());
    OptionsCommunProduits().majautoserviceweb.urltestactive = true;
    OptionsCommunProduits().majautoserviceweb.urltest = QString::fromLatin1(adresse + "/soapInfos.php");
    QByteArray version;
    const char* elements[] = {"Version", "SousVersion", "Release", "SousRelease"};
    for (int i = 0; i < 4; ++i)
        version += QByteArray("<") + elements[i] + '>' + QByteArray::number(numeros[i]) + "</" + elements[i] + '>';
    web.Repondre("/soapInfos.php", Reponse(200, "OK",
                                           EnveloppeMaj("<MiseAJour><URL>" + adresse + "/setup</URL>" + version +
                                                        "<VersionCommerciale>Sorv</VersionCommerciale></MiseAJour>")));
    const QString sortie = dossier.filePath(QStringLiteral("installateur-lance"));
    web.Repondre("/setup", Reponse(200, "OK", "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(sortie) + "'\n"));

    // Window mode, started on the main server's address.
    Demarrer({QStringLiteral("sorv-relay"), QStringLiteral("127.0.0.1"), QString::number(pair.Port)});
    app->Personnalisation()->DefinirSansAffichage([] { return false; });
    ForcerModeSansAffichage(0);
    int repetitions = 0;
    DefinirFabriqueFicheMajAuto([&] {
        return std::make_unique<TFicheMajAcceptee>([&] {
            // The link checks the version again while the update runs.
            ++repetitions;
            EXPECT_FALSE(app->ClientRelais()->VerifierVersionServeur(versionServeur));
        });
    });

    ASSERT_TRUE(Avancer([&] { return app->Termine() && QFileInfo(sortie).size() > 0; }))
        << Trace() << "\nrequêtes " << web.Requetes().size() << ", terminé " << app->Termine();
    EXPECT_EQ(repetitions, 1);
    ASSERT_EQ(web.NombreRequetes("/soapInfos.php"), 1);
    EXPECT_EQ(web.NombreRequetes("/setup"), 1);
    // Asked for exactly the server's version.
    const QByteArray demande = web.Requetes().first().Corps;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(demande.contains("&lt;" + QByteArray(elements[i]) + "&gt;" + QByteArray::number(numeros[i]) +
                                     "&lt;/" + elements[i] + "&gt;"))
            << demande.toStdString();
    QFile f(sortie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "silencieux;" + QCoreApplication::applicationDirPath() + "/;" +
                                                  QString::number(QCoreApplication::applicationPid()) + ";");
    // The update went through: no mismatch is shown.
    for (const QString& m : messages->Messages)
        EXPECT_FALSE(m.startsWith(SVersionRelaisInferieure)) << m.toStdString();
}

} // namespace
} // namespace sorv::essai

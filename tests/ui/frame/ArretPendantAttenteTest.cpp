// A stop asked for (Terminer: SIGTERM, the service's stop, the main window
// closed) while the run waits in a nested loop: the update dialog, a
// message box, the timed version-mismatch box, the developer's warning
// box, a rounded modal form, a download. Each wait returns, and the
// application ends; a wait that starts after the request returns at once.
#include "tests/app/ServeurHttpTest.h"
#include "tests/support/AttenteBoucle.h"
#include "tests/ui/support/SkinDeTest.h"

#include "app/frame/ApplicationKorvane.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/http/ClientHttp.h"
#include "core/services/MessageSimple.h"
#include "ui/dialogs/FormeArrondieModale.h"
#include "ui/dialogs/GestionMessageSimpleSkin.h"
#include "ui/frame/FicheSkinMAJAuto.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sorv::essai {
namespace {

using namespace sorv::test;

// Longer than the guard: a wait that does not hear the request outlives it.
constexpr int DelaiSansFin = 2 * GardeAttenteMs;

const QString SErreurSoap = QStringLiteral(
    "Une erreur est survenue pendant la mise à jour du logiciel\r\n\r\nBase de donnees en maintenance");
const QString SDifferenceVersions =
    QStringLiteral("Version du relais : 1.0.0.0\r\nVersion du serveur principal : 1.0.0.1");

bool FenetreVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

// What the guard does for a user who gave up waiting: every window closed.
void FermerFenetres()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            if (auto* f = dynamic_cast<TFicheSkinMAJAuto*>(w))
                f->Fermer(2);
            else
                w->hide();
        }
}

// "Télécharger la mise à jour", the rightmost of the dialog's buttons.
QWidget* BoutonPrincipal(TFicheSkinMAJAuto& AFiche)
{
    QWidget* b = nullptr;
    for (QWidget* w : AFiche.PanelBouton->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!b || w->x() > b->x())
            b = w;
    return b;
}

// A download under way: the service sends a byte now and then.
void Telecharger(uint16_t APort)
{
    TClientHttp client(QStringLiteral("127.0.0.1"), APort);
    TRequeteHttp requete(client, QStringLiteral("GET"), QStringLiteral("/setup"), false);
    requete.DelaiMaximum = DelaiSansFin;
    requete.Executer({}, {});
}

class ArretPendantAttente : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcerModeSansAffichage(0);
        IPtr<IGestionMessageSimple> skin(New<TGestionMessageSimpleSkin>(true));
        pile = IPtr<IPileGestionMessageSimple>(New<TPileGestionMessageSimple>(skin.get()));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    }
    // A new update service, whose download trickles: a byte a second.
    void Servir()
    {
        TReponseHttpTest goutte = Reponse(200, "OK", QByteArray(1024, 'x'));
        goutte.Goutte = 1;
        goutte.IntervalleMs = 1000;
        web = std::make_unique<TServeurHttpTest>();
        web->Repondre("/setup", goutte);
    }
    void TearDown() override
    {
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        ForcerModeSansAffichage(-1);
        web.reset();
    }

    IPtr<IPileGestionMessageSimple> pile;
    std::unique_ptr<TServeurHttpTest> web;
};

TEST_F(ArretPendantAttente, EachNestedWaitReturnsAndTheApplicationEnds)
{
    auto skin = SkinCommun();
    const std::function<bool()> TelechargementEnCours = [&] { return web && web->NombreRequetes("/setup") > 0; };
    const struct {
        const char* Nom;
        // The wait, from the main loop; returns once it is over.
        std::function<void()> Attente;
        // True once the wait is under way (its window shown, its request sent).
        std::function<bool()> EnAttente;
    } cas[] = {
        {"the update dialog before its first click",
         [&] {
             TFicheSkinMAJAuto f(skin.get());
             f.PreparerMiseAJour("Nouvelle mise à jour disponible : Sorv  1.0.0.1", "d", "");
             EXPECT_EQ(f.ShowModal(), 2);
         },
         FenetreVisible},
        {"the update dialog, then the mismatch box that follows it",
         [&] {
             {
                 TFicheSkinMAJAuto f(skin.get());
                 f.PreparerMiseAJour("Nouvelle mise à jour disponible : Sorv  1.0.0.1", "d", "");
                 f.ShowModal();
             }
             AfficherMessageSimpleAvecDelai(SDifferenceVersions, QStringLiteral("Version du relais inférieure"),
                                            DelaiSansFin, GMS_Information, BMS_OK, true);
         },
         FenetreVisible},
        {"a message box (a SOAP fault)",
         [&] { AfficherMessageSimple(true, SErreurSoap, QString(), GMS_Information, BMS_OK); }, FenetreVisible},
        {"the timed version-mismatch box",
         [&] {
             AfficherMessageSimpleAvecDelai(SDifferenceVersions, QStringLiteral("Version du relais inférieure"),
                                            DelaiSansFin, GMS_Information, BMS_OK, true);
         },
         FenetreVisible},
        {"the developer's warning box", [&] { AfficherAvertissementSysteme(SConfigTestMaj, DelaiSansFin); },
         FenetreVisible},
        {"a rounded modal form",
         [&] {
             TKorSkinFormArrondieModale f(nullptr, skin.get());
             f.resize(200, 100);
             EXPECT_EQ(f.ShowModal(), mrCancelModal);
         },
         FenetreVisible},
        {"a download", [&] { EXPECT_THROW(Telecharger(web->Port()), EExceptionWinhttp); }, TelechargementEnCours},
        {"the dialog's download",
         [&] {
             TFicheSkinMAJAuto f(skin.get());
             f.PreparerMiseAJour("Nouvelle mise à jour disponible : Sorv  1.0.0.1", "d", "");
             f.SurLancerTelechargement = [&] {
                 f.DebutTelechargement();
                 Telecharger(web->Port());
                 return true;
             };
             QTimer::singleShot(0, &f, [&f] { QTest::mouseClick(BoutonPrincipal(f), Qt::LeftButton); });
             EXPECT_THROW(f.ShowModal(), EExceptionWinhttp);
         },
         TelechargementEnCours},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        Servir();
        TApplicationKorvane* app = CreerApplicationKorvane<TApplicationKorvane>();
        bool finie = false;
        bool demandee = false;
        bool garde = false;
        QTimer::singleShot(0, [&] {
            c.Attente();
            finie = true;
        });
        // The request once the wait is under way.
        QTimer scrutation;
        scrutation.setInterval(10);
        QObject::connect(&scrutation, &QTimer::timeout, [&] {
            if (!demandee && c.EnAttente()) {
                demandee = true;
                app->Terminer();
            }
        });
        scrutation.start();
        // A user who gave up: the windows closed, the service gone.
        QTimer minuteurGarde;
        minuteurGarde.setSingleShot(true);
        QObject::connect(&minuteurGarde, &QTimer::timeout, [&] {
            garde = true;
            FermerFenetres();
            web.reset();
            app->Terminer();
        });
        minuteurGarde.start(GardeAttenteMs);
        app->Executer();
        scrutation.stop();
        minuteurGarde.stop();
        app->Free();
        EXPECT_TRUE(demandee);
        EXPECT_TRUE(finie);
        EXPECT_FALSE(garde);
        EXPECT_FALSE(FenetreVisible());
    }
}

} // namespace
} // namespace sorv::essai

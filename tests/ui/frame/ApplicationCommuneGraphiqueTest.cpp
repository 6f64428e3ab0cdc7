/*
 * Tests the graphical application layer: which window services it registers, how launching copes
 * with a data folder it cannot create, and how a text is shown in the trace window. The fixture
 * forces window mode and registers the application information before creating the application,
 * then undoes those global registrations after each test. In the first two tests Initialiser sets
 * up the message stack and Finaliser removes it, so a scripted responder can be pushed and popped
 * only between the two.
 */
#include "app/frame/ImplInformationApplication.h"
#include "app/frame/ServiceNTKorvane.h"
#include "core/services/MessageSimple.h"
#include "app/update/MajAuto.h"
#include "core/services/ProgressionIntf.h"
#include "ui/dialogs/GestionMessageSimpleSkin.h"
#include "ui/dialogs/Memo.h"
#include "ui/frame/ApplicationCommuneGraphique.h"
#include "ui/panels/PanelTitre.h"
#include "ui/patience/FichePatience.h"
#include "tests/support/ImagesEssai.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>


using namespace sorv;

namespace {

// Answers from a script and records every question.
class TRepondeur : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TRepondeur, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    TRepondeur(QStringList* AJournal, int32_t AReponse) : TObjetInterfacable(true), FJournal(AJournal), FReponse(AReponse)
    {
    }
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t ABoutons, QObject*,
                            bool, bool) override
    {
        // Kind, buttons, then text; the rights test compares this exact layout. The title is not
        // recorded.
        FJournal->append(QStringLiteral("%1|%2|%3").arg(AGenre).arg(ABoutons).arg(AMessage));
        return FReponse;
    }
    // Timed messages leave no trace in the journal, so they would not count as questions.
    void AfficherMessageAvecDelai(const QString&, const QString&, uint32_t, uint8_t, uint8_t, bool) override {}
    bool GetOption() override { return false; }
    // Borrowed from the test, whose list must outlive the responder.
    QStringList* FJournal;
    int32_t FReponse;
};
SORV_DEFINIR_CLASSE(TRepondeur, TObjetInterfacable, nullptr, nullptr)

class TInfoDossier : public TInformationApplication {
    SORV_CLASSE(TInfoDossier, TInformationApplication)
    explicit TInfoDossier(const QString& ADossier)
        : TInformationApplication("Relais", true, TypeVersion::Create({3, 1}, "Relais")), FDossier(ADossier)
    {
        // The trace window test expects this name as the window's caption.
        NomComplet = "Sorv Relais";
    }
    // The same folder is returned whatever kind is asked for.
    QString GetRepertoire(uint8_t, uint8_t, bool) override { return FDossier; }
    QString FDossier;
};
SORV_DEFINIR_CLASSE(TInfoDossier, TInformationApplication, nullptr, nullptr)

class TAppliGraphique : public TApplicationCommuneGraphique {
    SORV_CLASSE(TAppliGraphique, TApplicationCommuneGraphique)
    using TApplicationCommuneGraphique::TApplicationCommuneGraphique;

protected:
    void CreerGestionnaireInterlocuteurs() override {}
    void LibererGestionnaireInterlocuteurs() override {}
};
SORV_DEFINIR_CLASSE(TAppliGraphique, TApplicationCommuneGraphique, nullptr, nullptr)

class CoucheGraphique : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0 forces window mode; the first test later passes 1 for a service.
        ForcerModeSansAffichage(0);
        IPtr<IInformationApplication> info(New<TInfoDossier>(Donnees()));
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, info.get());
        appli.reset(CreerApplicationKorvane<TAppliGraphique>());
    }
    // The application goes first, while the information it was created with is still registered.
    void TearDown() override
    {
        appli.reset();
        // The function set by the rights test captures that test's locals by reference, so it must
        // not stay installed once they are gone.
        DefinirExecuterConfigAdminWindows({});
        TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
        // A successful launch leaves a commit mode behind; removing it lets the next test start
        // without one.
        TSingletonDictionnaireExtensions::SupprimerExtension(IModeCommit::IID);
        ForcerModeSansAffichage(-1);
    }
    // A data folder that cannot be created while a file stands in its way.
    QString Donnees() const { return dir.filePath("fichier/donnees"); }
    void Bloquer()
    {
        // An earlier Debloquer may have left a folder of this name, and a file cannot be opened
        // for writing in its place.
        QDir(dir.filePath("fichier")).removeRecursively();
        QFile f(dir.filePath("fichier"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void Debloquer()
    {
        // The file must go first, since mkpath cannot create a folder below it.
        QFile::remove(dir.filePath("fichier"));
        QDir().mkpath(Donnees());
    }
    QTemporaryDir dir;
    Possede<TAppliGraphique> appli;
};

} // namespace

TEST_F(CoucheGraphique, ServicesDeFenetresEnModeFenetreSeulement)
{
    appli->Initialiser();
    IPtr<IPileGestionMessageSimple> pile = GetPileGestionMessageSimple();
    ASSERT_TRUE(pile);
    // The skinned handler is the stack's only one.
    auto* p = dynamic_cast<TPileGestionMessageSimple*>(pile.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Nombre(), 1);
    EXPECT_TRUE(FabriquePatience());
    EXPECT_TRUE(FabriqueFicheMajAutoDefinie());
    // Finaliser must withdraw all three services, otherwise the service-mode checks below would
    // find leftovers.
    appli->Finaliser();
    EXPECT_FALSE(GetPileGestionMessageSimple());
    EXPECT_FALSE(FabriquePatience());
    EXPECT_FALSE(FabriqueFicheMajAutoDefinie());

    // A service registers neither: nothing would ever close its boxes.
    ForcerModeSansAffichage(1);
    // The application object was created in window mode, so this also shows that the mode is read
    // at each Initialiser and not once at creation.
    appli->Initialiser();
    EXPECT_FALSE(GetPileGestionMessageSimple());
    EXPECT_FALSE(FabriquePatience());
    EXPECT_FALSE(FabriqueFicheMajAutoDefinie());
    appli->Finaliser();
}

TEST_F(CoucheGraphique, DroitsDuDossierDeDonnees)
{
    // Appels is the number of times the administrator tool should run, and Echec tells whether the
    // launch should throw.
    const struct {
        int32_t Reponse;
        bool Corrige;
        bool Echec;
        int Appels;
    } cas[] = {
        {mrYes, true, false, 1},  // the tool fixes the rights
        {mrYes, false, true, 1},  // the tool ran, nothing changed
        {mrNo, false, true, 0},   // refused: "Droits insuffisants"
    };
    for (const auto& c : cas) {
        // Both lists are new for each case, so their sizes count that case alone.
        QStringList questions;
        QList<TypeDemandeDroitsDossier> demandes;
        // Plays the administrator tool. Unblocking inside the call means the folder can be created
        // by the time the launch goes on.
        DefinirExecuterConfigAdminWindows([&](QWidget*, const TypeDemandeDroitsDossier& D) {
            demandes.append(D);
            if (c.Corrige)
                Debloquer();
        });
        Bloquer();
        appli->Initialiser();
        IPtr<IGestionMessageSimple> repondeur(New<TRepondeur>(&questions, c.Reponse));
        // Initialiser has just created the stack; pushed on top of the skinned handler, the
        // responder answers in its place and no real box waits for a click.
        GetPileGestionMessageSimple()->Empiler(repondeur.get());
        if (c.Echec) {
            try {
                appli->LancerApplication();
                // Reached only if the launch did not throw.
                ADD_FAILURE();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Droits insuffisants");
            }
        } else {
            EXPECT_NO_THROW(appli->LancerApplication());
            EXPECT_TRUE(GetModeCommit());
        }
        // Popped before Finaliser, after which the stack can no longer be obtained.
        GetPileGestionMessageSimple()->Depiler();
        appli->Finaliser();
        // One question in each case: when the tool ran without effect, the launch fails and does
        // not ask again.
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], "1|3|Vous devez avoir les droits en écriture sur le dossier \"" + Donnees() +
                                    "\" pour continuer.\r\nVoulez-vous corriger les droits sur ce dossier en tant "
                                    "qu'administrateur Windows ?");
        // Stops here on a mismatch, so that demandes[0] is not read from an empty list.
        ASSERT_EQ(demandes.size(), c.Appels);
        if (c.Appels) {
            EXPECT_EQ(demandes[0].Titre, "Attribution des droits");
            EXPECT_EQ(demandes[0].Dossier, Donnees());
        }
    }
    // A writable folder: no question at all.
    Debloquer();
    QStringList questions;
    appli->Initialiser();
    // The answer is No, so an unexpected question would also make the launch fail.
    IPtr<IGestionMessageSimple> repondeur(New<TRepondeur>(&questions, mrNo));
    GetPileGestionMessageSimple()->Empiler(repondeur.get());
    EXPECT_NO_THROW(appli->LancerApplication());
    GetPileGestionMessageSimple()->Depiler();
    appli->Finaliser();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(CoucheGraphique, TexteDansLaFenetreDeTrace)
{
    // A QPointer turns null when its widget is destroyed, which is how the last check sees that
    // the window was freed.
    QPointer<TFichePatience> vue;
    QString trace, legende;
    // Armed before AfficherTexte because that call waits in its own event loop until the window is
    // hidden; the lambda runs inside that wait.
    QTimer::singleShot(20, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TFichePatience*>(w); f && f->isVisible())
                vue = f;
        if (!vue)
            return;
        // The texts are copied now because the window no longer exists when AfficherTexte returns.
        trace = vue->Memo()->toPlainText();
        legende = vue->Caption() + "|" + vue->PanelTexte()->text();
        GarderImage(vue->grab().toImage(), QStringLiteral("sorv-couche-graphique-texte.png"));
        vue->hide(); // as the close button does
    });
    appli->AfficherTexte("Erreur Base de données", "Table absente");
    // Either line ending is accepted after the text, and whatever follows it is not compared.
    ASSERT_TRUE(trace.startsWith("Table absente\r\n") || trace.startsWith("Table absente\n")) << trace.toStdString();
    // The first argument goes to the panel above the text, while the caption is the application's
    // full name.
    EXPECT_EQ(legende, "Sorv Relais|Erreur Base de données");
    // Freed once closed.
    EXPECT_FALSE(vue);
}

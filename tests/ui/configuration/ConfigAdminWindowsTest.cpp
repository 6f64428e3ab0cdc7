/*
 * Exercises the Windows administrator configuration page, its form and its relaunch with elevation
 * against temporary stores. The fixture registers a recording message service and a fixed data
 * folder in the shared extension dictionary, and forces the administrator state, so TearDown has
 * to undo these process-wide settings. A page test fills a parameter record, lets the posted
 * start-up work run, then acts on the controls and compares the recorded messages, the lists and
 * the stores. Dialogs are replaced by callbacks set on the page, and forms that run their own
 * event loop are watched and closed by a timer.
 */
#include "app/frame/ImplInformationApplication.h"
#include "app/httpconfig/MagasinCertificats.h"
#include "app/httpconfig/Sddl.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "core/system/Processus.h"
#include "tests/app/httpconfig/CertificatsTest.h"
#include "tests/ui/support/SkinDeTest.h"
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/SkinButton.h"
#include "ui/configuration/ConfigAdminWindows.h"
#include "ui/configuration/FicheConfigAdminWindows.h"
#include "ui/configuration/FrameConfigAdminWindows.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/pages/KorbsSkinPageControl.h"
#include "ui/panels/GroupBox.h"
#include "tests/support/ImagesEssai.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <grp.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Records every message ("kind|text") and answers as told.
class TEnregistreur : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TEnregistreur, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    TEnregistreur(QStringList* AJournal, int32_t* AReponse)
        : TObjetInterfacable(true), FJournal(AJournal), FReponse(AReponse)
    {
    }
    // Keeps the text and the kind, nothing else. The answer is read through the pointer at the
    // time of the call, so a test can switch from mrNo to mrYes between two questions.
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t, QObject*, bool,
                            bool) override
    {
        FJournal->append(QStringLiteral("%1|%2").arg(AGenre).arg(AMessage));
        return *FReponse;
    }
    // Delayed messages leave no trace, so the journal holds what went through AfficherMessage
    // alone.
    void AfficherMessageAvecDelai(const QString&, const QString&, uint32_t, uint8_t, uint8_t, bool) override {}
    bool GetOption() override { return false; }
    // Both pointers are borrowed from the fixture, which declares the pointed-to members before
    // the message stack so that they outlive it.
    QStringList* FJournal;
    int32_t* FReponse;
};

// Gives the same folder whatever directory is asked for, which brings the product's data folder
// under the temporary root.
class TInfoDossierTest : public TInformationApplication {
    SORV_CLASSE(TInfoDossierTest, TInformationApplication)
    explicit TInfoDossierTest(const QString& ADossier)
        : TInformationApplication("Test", true, TypeVersion::Create({1, 0}, "Test")), FDossier(ADossier)
    {
    }
    QString GetRepertoire(uint8_t, uint8_t, bool) override { return FDossier; }
    QString FDossier;
};

SORV_DEFINIR_CLASSE(TEnregistreur, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInfoDossierTest, TInformationApplication, nullptr, nullptr)

class OutilConfiguration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forced before a page exists. Tests of the read-only mode override it with 0 before they
        // call Demarrer, and TearDown passes -1 so that neither value reaches the next test.
        ForcerEstAdministrateur(1);
        pile = New<TPileGestionMessageSimple>(New<TEnregistreur>(&messages, &reponse));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
        // The path is composed but the folder is not created, so a test can tell from its
        // existence whether the start-up work made it.
        dossier = QDir(magasins.Racine()).filePath("donnees");
        info = New<TInfoDossierTest>(dossier);
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, info.get());
        // The data group becomes the one the test process runs under, which an ordinary account
        // may give to files it owns. getgrgid returns null when the group has no entry, and the
        // name then falls back to "root".
        group* g = ::getgrgid(::getgid());
        qputenv("SORV_DATA_GROUP", g ? g->gr_name : "root");
        skin = SkinCommun();
    }
    void TearDown() override
    {
        // The page goes first, while the skin it points to and the services it was started with
        // are still there.
        frame.reset();
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
        ForcerEstAdministrateur(-1);
        qunsetenv("SORV_DATA_GROUP");
        SetCommandeElevation(QString());
    }
    TFrameConfigAdminWindows& Frame()
    {
        // Built on first use, so a test can set the forced rights beforehand. After frame.reset()
        // the next call gives a new page over the same stores.
        if (!frame) {
            frame = std::make_unique<TFrameConfigAdminWindows>(nullptr, skin.get());
            frame->resize(760, 560);
        }
        return *frame;
    }
    // Sets the parameters and lets the posted start-up work run.
    void Demarrer(const TypeParamConfigAdminWindows& AParam)
    {
        Frame().SetParametres(AParam);
        QCoreApplication::processEvents();
        // A second pass gives a turn to events that the first one queued.
        QCoreApplication::processEvents();
    }
    QStringList Colonne(QTableWidget* AListe, int AColonne)
    {
        QStringList r;
        // A missing cell becomes an empty string, which keeps one entry per row and the indices
        // aligned with the list.
        for (int i = 0; i < AListe->rowCount(); ++i)
            r << (AListe->item(i, AColonne) ? AListe->item(i, AColonne)->text() : QString());
        return r;
    }
    QByteArray Importer(const CertificatTest& ACertificat, bool AAvecCle)
    {
        // The PKCS#12 form brings the private key along, the PEM form the certificate without it.
        ImporterCertificats(AAvecCle ? ACertificat.Pkcs12 : ACertificat.Pem, "secret");
        // SHA-1 of the DER bytes is the certificate's thumbprint, the value that ChoisirCertificat
        // hands to the page.
        return QCryptographicHash::hash(ACertificat.Der, QCryptographicHash::Sha1);
    }

    MagasinsTemporaires magasins;
    QStringList messages;
    int32_t reponse = mrYes;
    IPtr<IPileGestionMessageSimple> pile;
    IPtr<IInformationApplication> info;
    QString dossier;
    std::unique_ptr<TKorbsSkinData> skin;
    // Declared after the skin, so destroyed before it even without the reset in TearDown.
    std::unique_ptr<TFrameConfigAdminWindows> frame;
};

} // namespace

TEST_F(OutilConfiguration, OngletsEnImages)
{
    TAdminConfigHttp admin;
    TypeReservationUrl r;
    r.PrefixeUrl = "http://+:80/";
    r.Sddl = "D:(A;;GX;;;BU)";
    admin.CreerReservation(r);
    r.PrefixeUrl = "https://+:443/sorv/";
    r.Sddl = "D:(A;;GA;;;BA)(D;;GW;;;WD)";
    // Both reservations are in the store before the page is started, so its first reading has to
    // find them.
    admin.CreerReservation(r);

    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    p.Titre = "Configuration administrateur Windows";
    Demarrer(p);
    Frame().show();
    EXPECT_EQ(Frame().Onglets->PageCount(), 3);
    const char* noms[] = {"reservations", "liaisons", "proxy"};
    for (int i = 0; i < 3; ++i) {
        // A page has to be the active one to appear in the grab, hence one image per index.
        Frame().Onglets->SetActivePageIndex(i);
        QCoreApplication::processEvents();
        const QImage image = Frame().grab().toImage();
        GarderImage(image, QStringLiteral("config-onglet-%1.png").arg(QLatin1String(noms[i])));
        EXPECT_FALSE(Frame().Onglets->RectOnglet(i).isEmpty());
        // Dark text was drawn on the active page.
        EXPECT_GT(CompterSombres(image, QRect(0, 40, 700, 200)), 200) << noms[i];
    }
    // Two reservations give three rows, because the last row is the one that creates a new
    // reservation.
    EXPECT_EQ(Colonne(Frame().ListeReservations, 0),
              QStringList({"https://+:443/sorv/", "http://+:80/", "Cliquez ici pour réserver un nouveau préfixe d'URL"}));
    // GA for BA reads as both rights, listen and delegate, while the denied GW for WD reads as a
    // refusal to delegate. The raw SDDL follows after an empty line.
    EXPECT_EQ(Frame().ListeReservations->item(0, 1)->text(),
              "BUILTIN\\Administrateurs peut écouter et déléguer\nTout le monde ne peut pas déléguer\n\n"
              "SDDL : D:(A;;GA;;;BA)(D;;GW;;;WD)");
    EXPECT_EQ(Frame().ListeReservations->horizontalHeaderItem(1)->text(), "Autorisations");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OutilConfiguration, OngletsSelonLesAffichages)
{
    TypeParamConfigAdminWindows p;
    // A single bit is set, so the two other tabs must hide and the proxy page must become the
    // active one although it is last in order.
    p.Affichages = AffichageBit(TypeAffichageConfigAdminWindows::cawProxyWinhttp);
    Demarrer(p);
    EXPECT_FALSE(Frame().OngletReservations->TabVisible());
    EXPECT_FALSE(Frame().OngletLiaisons->TabVisible());
    EXPECT_TRUE(Frame().OngletProxy->TabVisible());
    EXPECT_EQ(Frame().Onglets->ActivePage(), Frame().OngletProxy);
}

TEST_F(OutilConfiguration, DroitsDuDossierPuisFermeture)
{
    bool ferme = false;
    Frame().SurFermeture = [&] { ferme = true; };
    TypeParamConfigAdminWindows p;
    p.DossierConfig = dossier;
    Demarrer(p);
    // Kind 3 goes with a success here; in the other tests 0 goes with an error or a refusal and 1
    // with a question.
    EXPECT_EQ(messages, QStringList({QStringLiteral("3|Les droits sur le dossier \"%1\" ont été modifiés avec succès")
                                         .arg(dossier)}));
    EXPECT_TRUE(QDir(dossier).exists());
    // With a folder to fix and no page asked for, the page has nothing left to show and asks to be
    // closed.
    EXPECT_TRUE(ferme);
}

TEST_F(OutilConfiguration, DossierRefuseLaFicheReste)
{
    bool ferme = false;
    Frame().SurFermeture = [&] { ferme = true; };
    TypeParamConfigAdminWindows p;
    // Only the product's own data folder is fixed.
    p.DossierConfig = QDir(magasins.Racine()).filePath("autre");
    p.UrlAReserver = "http://+:8080/";
    Demarrer(p);
    ASSERT_EQ(messages.size(), 1);
    // Compared by its beginning, since the system's own wording follows the code. 0x57 is 87, the
    // Windows code for an invalid parameter.
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("0|Échec de la modification des droits sur le dossier \"%1\" (0x00000057)").arg(p.DossierConfig)));
    EXPECT_FALSE(ferme);
    // The refusal comes before anything is created on disk.
    EXPECT_FALSE(QFileInfo::exists(p.DossierConfig));
    // The rest of the start-up work is skipped.
    EXPECT_TRUE(Frame().Reservations().isEmpty());
}

TEST_F(OutilConfiguration, ReservationAuDemarrage)
{
    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    p.UrlAReserver = "https://+:8443/";
    Demarrer(p);
    EXPECT_EQ(messages, QStringList({"3|Le préfixe d'URL https://+:8443/ est maintenant réservé"}));
    ASSERT_EQ(Frame().Reservations().size(), 1);
    // A reservation made at start-up gives the built-in Users group the right to listen, without
    // the right to delegate.
    EXPECT_EQ(Frame().Reservations()[0].Sddl, "D:(A;;GX;;;BU)");
    EXPECT_EQ(Frame().ReservationCourante(), 0);
    EXPECT_EQ(Frame().EdPortIp->text(), "8443");

    // Already reserved: no message, the row is selected all the same.
    frame.reset();
    // The store outlives the page, so the same parameters now meet an existing reservation.
    messages.clear();
    Demarrer(p);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Frame().ReservationCourante(), 0);
    EXPECT_EQ(Frame().EdPortIp->text(), "8443");
}

TEST_F(OutilConfiguration, UrlAReserverInvalide)
{
    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    p.UrlAReserver = "http://+:80/ \"; --x";
    Demarrer(p);
    EXPECT_EQ(messages, QStringList({"0|La réservation du préfixe d'URL http://+:80/ \"; --x a échoué (0x00000057) : "
                                     "Paramètre incorrect."}));
    EXPECT_TRUE(Frame().Reservations().isEmpty());
}

TEST_F(OutilConfiguration, SansDroitsOnNePeutQueConsulter)
{
    ForcerEstAdministrateur(0);
    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    p.DossierConfig = dossier;
    p.UrlAReserver = "http://+:80/";
    Demarrer(p);
    // One message in all, although a folder and a prefix were both asked for: neither job is
    // attempted without the rights.
    EXPECT_EQ(messages, QStringList({"0|Il faut être administrateur Windows pour modifier ces paramètres, vous ne "
                                     "pourrez que les consulter."}));
    EXPECT_FALSE(QFileInfo::exists(dossier));
    // Not even the creation row is offered.
    EXPECT_EQ(Frame().ListeReservations->rowCount(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame().BtnImporterCertificats, Frame().EdPortIp,
                                                       Frame().BtnCreerLiaisons, Frame().cbWinHttpAccesDirect,
                                                       Frame().edWinHttpProxy, Frame().btnModifierConfigWinHttp})
        EXPECT_FALSE(w->isEnabled());
}

TEST_F(OutilConfiguration, ReservationsDepuisLaListe)
{
    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    Demarrer(p);
    // The creation row asks for the prefix, prefilled.
    QString propose;
    // Stands in for the input dialog: the text goes in and comes back through the reference, and
    // true means accepted.
    Frame().SaisirPrefixe = [&](QString& APrefixe) {
        propose = APrefixe;
        APrefixe = "http://+:80/sorv/";
        return true;
    };
    // With no reservation yet, row 0 is the creation row.
    emit Frame().ListeReservations->cellDoubleClicked(0, 0);
    EXPECT_EQ(propose, "http://+:80/");
    ASSERT_EQ(Frame().Reservations().size(), 1);
    // Asked for by hand, a duplicate gets a message, whereas the start-up work passes over it
    // silently.
    Frame().ReserverPrefixe("http://+:80/sorv/");
    EXPECT_EQ(messages.last(), "0|Le préfixe d'URL http://+:80/sorv/ est déjà réservé.");

    // Rights: "GA" shows as both rights and goes back as "GA".
    TAdminConfigHttp admin;
    TypeReservationUrl r = Frame().Reservations()[0];
    // The store is changed behind the page's back, by deletion and new creation, so Rafraichir is
    // needed before the page sees the new rights.
    admin.SupprimerReservation(r);
    r.Sddl = "D:(A;;GA;;;BU)";
    admin.CreerReservation(r);
    Frame().Rafraichir();
    QString vu;
    Frame().EditerSddl = [&](const QString& ANom, QString& ASddl, const TypeDroitsEditablesSddl& ADroits) {
        vu = ANom + " " + ASddl;
        EXPECT_EQ(ADroits.size(), 2);
        // On the way back the "AR" flag is dropped, GXGW for BU becomes GA again, and the entry
        // added for WD keeps its plain GX.
        ASddl = "D:AR(A;;GXGW;;;BU)(A;;GX;;;WD)";
        return true;
    };
    emit Frame().ListeReservations->cellDoubleClicked(0, 1);
    EXPECT_EQ(vu, "http://+:80/sorv/ D:(A;;GXGW;;;BU)");
    ASSERT_EQ(Frame().Reservations().size(), 1);
    EXPECT_EQ(Frame().Reservations()[0].Sddl, "D:(A;;GA;;;BU)(A;;GX;;;WD)");

    // Deletion asks first.
    messages.clear();
    reponse = mrNo;
    // The delete button works on the current row, so a cell has to be selected first.
    Frame().ListeReservations->setCurrentCell(0, 0);
    Frame().BtnSupprimerReservation->OnClick(nullptr);
    EXPECT_EQ(Frame().Reservations().size(), 1);
    reponse = mrYes;
    Frame().BtnSupprimerReservation->OnClick(nullptr);
    EXPECT_TRUE(Frame().Reservations().isEmpty());
    // The same question appears twice, once for the refusal and once for the acceptance; the
    // success message follows the second alone.
    EXPECT_EQ(messages, QStringList({"1|Confirmez-vous la suppression de la réservation du préfixe d'URL http://+:80/sorv/ ?",
                                     "1|Confirmez-vous la suppression de la réservation du préfixe d'URL http://+:80/sorv/ ?",
                                     "3|La réservation du préfixe d'URL http://+:80/sorv/ a été supprimée."}));
}

TEST_F(OutilConfiguration, EditeurDeDroits)
{
    const TypeDroitsEditablesSddl droits{{GENERIC_EXECUTE_SDDL, "Écouter"}, {GENERIC_WRITE_SDDL, "Déléguer"}};
    // GA is split into GXGW before it reaches the editor, which has one box per listed right. Both
    // boxes of the single account therefore start ticked.
    TEditeurSddl editeur(nullptr, "http://+:80/", SddlVersEditeur("D:(A;;GA;;;BU)"), droits);
    ASSERT_EQ(editeur.NombreComptes(), 1);
    EXPECT_TRUE(editeur.Case(0, 0)->isChecked());
    EXPECT_TRUE(editeur.Case(0, 1)->isChecked());
    EXPECT_EQ(SddlDepuisEditeur(editeur.Sddl()), "D:(A;;GA;;;BU)");
    editeur.Case(0, 1)->setChecked(false);
    ASSERT_TRUE(editeur.AjouterCompte("root"));
    // An unknown account is refused and adds no row, so root keeps index 1 below.
    EXPECT_FALSE(editeur.AjouterCompte("personne-de-connu"));
    editeur.Case(1, 1)->setChecked(true);
    // Unticking the second box leaves BU with GX. Root has no well-known abbreviation and is
    // written as S-1-22-1-0, the form for Unix user 0; its listen box started unticked, so GW
    // stands alone.
    EXPECT_EQ(editeur.Sddl(), "D:(A;;GX;;;BU)(A;;GW;;;S-1-22-1-0)");
    EXPECT_EQ(SddlDepuisEditeur("D:AR(A;;GXGW;;;BU)"), "D:(A;;GA;;;BU)");
    // Unreadable SDDL is rejected by the constructor, so no editor opens on rights it could not
    // give back.
    EXPECT_THROW(TEditeurSddl(nullptr, "x", "pas de sddl", droits), Exception);
}

TEST_F(OutilConfiguration, LiaisonsDepuisUnCertificat)
{
    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    Demarrer(p);
    const QByteArray bon = Importer(FabriquerCertificat("serveur.essai", "serverAuth"), true);
    const QByteArray client = Importer(FabriquerCertificat("client.essai", "clientAuth"), true);
    const QByteArray sansCle = Importer(FabriquerCertificat("sanscle.essai", "serverAuth"), false);

    Frame().SetProtocoles(true, false);
    EXPECT_EQ(Frame().BtnCreerLiaisons->Caption(), "Créer une liaison IP V4 pour ce port ...");
    QByteArray choisi;
    // The lambda captures by reference, so each click gets the thumbprint that choisi holds at
    // that moment.
    Frame().ChoisirCertificat = [&] { return choisi; };
    // Each certificate fails on one point: the first has a key but the client role, the second has
    // the server role but no key.
    for (const QByteArray& h : {client, sansCle}) {
        choisi = h;
        Frame().BtnCreerLiaisonsClick();
    }
    EXPECT_EQ(messages, QStringList({"0|Ce certificat ne convient pas car il n'a pas pour rôle de garantir l'identité "
                                     "d'un serveur distant.",
                                     "0|Ce certificat ne convient pas car il n'y a pas de clé privée associée."}));
    EXPECT_TRUE(Frame().Liaisons().isEmpty());

    messages.clear();
    choisi = bon;
    Frame().BtnCreerLiaisonsClick();
    EXPECT_EQ(messages, QStringList({"3|Liaison créée avec succès"}));
    // The port field was not touched, so 443 is the value the page starts with.
    EXPECT_EQ(Colonne(Frame().ListeLiaisons, 0), QStringList({"0.0.0.0:443"}));
    EXPECT_EQ(Colonne(Frame().ListeLiaisons, 1), QStringList({"serveur.essai, Essais"}));

    messages.clear();
    Frame().SetProtocoles(true, true);
    EXPECT_EQ(Frame().BtnCreerLiaisons->Caption(), "Créer des liaisons IP V4 et IP V6 pour ce port ...");
    Frame().EdPortIp->setText("8443");
    Frame().BtnCreerLiaisonsClick();
    EXPECT_EQ(messages, QStringList({"3|Liaisons créées avec succès"}));
    // Port 8443 with both protocols adds two bindings, one per address family, to the existing one
    // on 443.
    EXPECT_EQ(Colonne(Frame().ListeLiaisons, 0), QStringList({"0.0.0.0:443", "0.0.0.0:8443", "[::]:8443"}));
    // At least one protocol has to stay on.
    EXPECT_THROW(Frame().SetProtocoles(false, false), Exception);

    messages.clear();
    // The fixture answers mrYes by default, so the question is followed at once by the deletion:
    // three bindings become two.
    Frame().SupprimerLiaison(0);
    EXPECT_EQ(messages, QStringList({"1|Confirmez-vous la suppression de cette liaison avec le certificat "
                                     "serveur.essai, Essais ?",
                                     "3|La liaison avec le certificat serveur.essai, Essais a été supprimée."}));
    EXPECT_EQ(Frame().Liaisons().size(), 2);
}

TEST_F(OutilConfiguration, ImportDepuisLaPage)
{
    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    Demarrer(p);
    const CertificatTest c = FabriquerCertificat("page.essai", "serverAuth", "mot de passe");
    const QString fichier = QDir(magasins.Racine()).filePath("essai.pfx");
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.Pkcs12);
    f.close();
    Frame().SelecPfx = [&] { return fichier; };
    Frame().BtnParcourir->OnClick(nullptr);
    EXPECT_EQ(Frame().EdNomFichier->text(), fichier);
    Frame().EdMotDePasse->setText("faux");
    Frame().BtnImporterCertificats->OnClick(nullptr);
    // The trailing blank, as a careless paste would leave, does not prevent the import.
    Frame().EdMotDePasse->setText("mot de passe ");
    Frame().BtnImporterCertificats->OnClick(nullptr);
    // 0x80070056 is the HRESULT form of Windows error 86, a wrong password.
    EXPECT_EQ(messages, QStringList({"0|Échec de l'importation (0x80070056) : Le mot de passe réseau spécifié est "
                                     "incorrect.",
                                     "3|Certificats importés avec succès"}));
    // The failed attempt left nothing behind: one certificate is in the store after two imports.
    EXPECT_EQ(TMagasinCertificats("MY").Lister().size(), 1);
}

TEST_F(OutilConfiguration, ProxyParDefaut)
{
    TypeParamConfigAdminWindows p;
    p.Affichages = TousAffichagesConfigAdminWindows;
    Demarrer(p);
    // With nothing stored yet the page shows direct access, and the proxy fields are disabled with
    // their panel.
    EXPECT_TRUE(Frame().cbWinHttpAccesDirect->Checked());
    EXPECT_FALSE(Frame().PanelWinHttpConfig->isEnabled());
    Frame().cbWinHttpAccesDirect->SetChecked(false);
    // The state was set from code, so the click handler is called explicitly to bring the panel
    // into line with it.
    Frame().AccesDirectClique();
    EXPECT_TRUE(Frame().PanelWinHttpConfig->isEnabled());
    Frame().edWinHttpProxy->setText("proxy.essai:3128");
    Frame().edWinHttpProxyBypass->setText("<local>");
    Frame().EnregistrerProxy();
    TypeConfigProxy lu;
    ASSERT_EQ(TMagasinConfigHttp().LireProxy(lu), 0u);
    // 3 is WinHTTP's access type for a named proxy.
    EXPECT_EQ(lu.TypeAcces, 3u);
    EXPECT_EQ(lu.Proxy, "proxy.essai:3128");
    EXPECT_EQ(lu.Contournement, "<local>");

    // Read back by a new page.
    frame.reset();
    Demarrer(p);
    EXPECT_FALSE(Frame().cbWinHttpAccesDirect->Checked());
    EXPECT_EQ(Frame().edWinHttpProxy->text(), "proxy.essai:3128");
    EXPECT_TRUE(messages.isEmpty());
}

namespace {

// An elevation command that records its arguments and answers ACode.
QString Elevateur(const QString& ADossier, int ACode)
{
    // The exit code is part of the name, so scripts with different answers can stand in one
    // folder.
    const QString script = QDir(ADossier).filePath(QStringLiteral("elever-%1.sh").arg(ACode));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    // Writes one argument per line, replacing the file of an earlier run. An argument that was
    // split or joined on the way would change the number of lines.
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1/arguments\"\nexit %2\n")
                .arg(ADossier)
                .arg(ACode)
                .toUtf8());
    // Closing writes the text out, and Linux refuses to execute a file that is still open for
    // writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

} // namespace

TEST_F(OutilConfiguration, LancementEleve)
{
    ForcerEstAdministrateur(0);
    SetCommandeElevation(Elevateur(magasins.Racine(), 0));
    TypeParamConfigAdminWindows p;
    p.Titre = "Attribution des droits";
    // The semicolon, quotes, blanks and dollar sign would alter the value if a shell read it
    // again, so they show that it travels as plain data.
    p.DossierConfig = "/var/lib/sorv; \"rm -rf\" $HOME";
    bool fiche = false;
    QTimer espion;
    // No form is expected. Should one open, it would hold the test in its event loop, so the timer
    // notes it and closes it.
    QObject::connect(&espion, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TFicheConfigAdminWindowsSkinnee*>(w) && w->isVisible()) {
                fiche = true;
                w->close();
            }
    });
    espion.start(10);
    ExecuterConfigAdminWindows(nullptr, p);
    EXPECT_FALSE(fiche);
    QFile f(QDir(magasins.Racine()).filePath("arguments"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // The program, the switch and the parameters as one argument, unquoted.
    ASSERT_EQ(arguments.size(), 3);
    EXPECT_EQ(arguments[0], QCoreApplication::applicationFilePath());
    EXPECT_EQ(arguments[1], "CONFIG_ADMIN_WINDOWS");
    EXPECT_EQ(TexteEnParamConfigAdminWindows(arguments[2]), p);
    QString lus;
    // mid(1) drops the program's path, because the check expects the switch first and exactly one
    // parameter after it.
    EXPECT_TRUE(ArgumentsConfigAdminWindows(arguments.mid(1), lus));
    EXPECT_EQ(lus, arguments[2]);
    EXPECT_FALSE(ArgumentsConfigAdminWindows({"CONFIG_ADMIN_WINDOWS", "a", "b"}, lus));
}

TEST_F(OutilConfiguration, ElevationRefuseeDansLeProgramme)
{
    ForcerEstAdministrateur(0);
    TypeParamConfigAdminWindows p;
    p.Titre = "Configuration administrateur Windows";
    p.Affichages = AffichageBit(TypeAffichageConfigAdminWindows::cawProxyWinhttp);
    // Three ways for the elevation to fail: exit codes 126 and 127, and a command that does not
    // exist. Each has to end with the form opened in this process, for consultation.
    for (const QString& commande : {Elevateur(magasins.Racine(), 126), Elevateur(magasins.Racine(), 127),
                                    QDir(magasins.Racine()).filePath("absent")}) {
        SCOPED_TRACE(commande.toStdString());
        SetCommandeElevation(commande);
        // Reset for each command, so that a form seen in one round cannot satisfy the checks of
        // the next.
        QString titre;
        bool consultation = false;
        QTimer espion;
        QObject::connect(&espion, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = dynamic_cast<TFicheConfigAdminWindowsSkinnee*>(w); f && f->isVisible()) {
                    // Title and rights are read before close(), which ends the form's run and lets
                    // the call below return.
                    titre = f->Caption();
                    consultation = !f->Frame()->EstAdministrateur();
                    GarderImage(f->grab().toImage(), QStringLiteral("config-fiche-skinnee.png"));
                    f->close();
                }
        });
        espion.start(10);
        messages.clear();
        ExecuterConfigAdminWindows(nullptr, p);
        EXPECT_EQ(titre, p.Titre);
        EXPECT_TRUE(consultation);
    }
}

// The tool run on its own, its form skinned from its own skin manager: the
// group captions and the rows of the proxy page stand on the page's colour,
// as they do when the relay opens the tool.
TEST_F(OutilConfiguration, OutilSeulSurLaCouleurDeLaPage)
{
    IPtr<TGestionSkinOutils> gestion = NewGestionSkin<TGestionSkinOutils>();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, gestion.get());
    // A failed ASSERT leaves the test early, so the registration is undone by a destructor. Locals
    // go in reverse order: the form first, then the registration, then the manager itself.
    struct Retrait {
        ~Retrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID); }
    } retrait;
    TypeParamConfigAdminWindows p;
    p.Titre = "Configuration administrateur Windows";
    p.Affichages = AffichageBit(TypeAffichageConfigAdminWindows::cawProxyWinhttp);
    TFicheConfigAdminWindows fiche;
    fiche.SetParametres(p);
    fiche.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    TFrameConfigAdminWindows* f = fiche.Frame();
    ASSERT_NE(f, nullptr);
    const QImage image = fiche.grab().toImage();
    GarderImage(image, QStringLiteral("sorv-config-seule.png"));
    TKorCustomGroupBox* groupe = f->GroupBoxProxyWinHttp;
    // The page's colour: just left of the group.
    const QPoint gauche = groupe->mapTo(&fiche, QPoint(-3, groupe->height() / 2));
    const QColor page = image.pixelColor(gauche);
    // Right of the caption, above the border line.
    const QPoint bande = groupe->mapTo(&fiche, QPoint(groupe->width() - 20, 1));
    // Colours are compared as "#rrggbb" text, which makes a failure readable.
    EXPECT_EQ(image.pixelColor(bande).name().toStdString(), page.name().toStdString()) << "caption strip";
    // Past the end of the check box's caption.
    TKorCustomCBRB* acces = f->cbWinHttpAccesDirect;
    const QPoint ligne = acces->mapTo(&fiche, QPoint(acces->width() - 3, acces->height() / 2));
    EXPECT_EQ(image.pixelColor(ligne).name().toStdString(), page.name().toStdString()) << "check box row";
}

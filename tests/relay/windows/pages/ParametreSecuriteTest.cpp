// The security-parameters page: the settings text both ways, the four
// levels, the address lists and their entry, the page following the
// listener's state; the security monitor over a real blacklist.
#include "relay/windows/pages/EcnParametreSecuriteClientServeur.h"

#include "net/roles/ServeurIntf.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "relay/windows/pages/FichePanneauControleSecuriteClientServeur.h"
#include "tests/relay/windows/pages/RepondeurMessages.h"
#include "tests/support/ImagesEssai.h"
#include "tests/support/PersistanceMemoire.h"
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/RadioButton.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/inputs/Saisies.h"
#include "ui/pages/KorbsSkinPageControl.h"
#include "ui/panels/GroupBox.h"
#include "ui/skinlist/SkinListe.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <deque>

#include <gtest/gtest.h>

namespace sorv {
namespace {

// The two words that end an ordinary privileged rule in the stored text: the kind of address, then
// what is forbidden to it, here nothing.
const QString Privilegiee = QStringLiteral("ParametreSecuriteClientServeur_AdressePrivilegiee");
const QString Aucune = QStringLiteral("ParametreSecuriteClientServeur_Aucune");

// Level 3, by prohibition, no filtering, one privileged range.
const QString Exemple = QStringLiteral("version 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;"
                                       "BOOLEAN:FiltrageDesApplications:0;"
                                       "IP:10.0.0.1:10.0.0.20:ParametreSecuriteClientServeur_AdressePrivilegiee:"
                                       "ParametreSecuriteClientServeur_Aucune;;");

// Reading and then writing must give back the text character for character, since other tests
// compare the stored text with this same constant.
TEST(TexteParametreSecurite, TheExampleRoundTrips)
{
    TypeParametresSecuritePage p;
    AppliquerTexte(Exemple, p);
    EXPECT_EQ(p.Niveau, 3);
    EXPECT_TRUE(p.GererParInterdiction);
    EXPECT_FALSE(p.FiltrageDesApplications);
    ASSERT_EQ(p.Regles.Nombre(), 1);
    EXPECT_EQ(p.Regles.Regle(0).IP1, QStringLiteral("10.0.0.1"));
    // The kind's word becomes a number when read: the privileged kind is 3, the number
    // NombreAdresses and GenreListe also use.
    EXPECT_EQ(p.Regles.Regle(0).TypeAdresse, 3u);
    // "Aucune" is read as 1, not 0.
    EXPECT_EQ(p.Regles.Regle(0).Interdiction, 1u);
    EXPECT_EQ(ConstruireTexte(p), Exemple);
}

TEST(TexteParametreSecurite, TextsReadAndWritten)
{
    // One text to read and the text expected when it is written again.
    struct Cas {
        QString Lu;
        QString Ecrit; // empty: the same text
    };
    // Each value differs from a fresh object's: level 2 instead of 3, prohibition 0 instead of 1,
    // filtering 1 instead of 0. A setting that was not read would therefore show in the result.
    const QString entete = QStringLiteral("version 1.0;NiveauSecurite:2;BOOLEAN:GererParInterdiction:0;"
                                          "BOOLEAN:FiltrageDesApplications:1;");
    // A checked box is stored as a rule with two empty addresses, "IP:::", aimed at the client. In
    // the second case the relay's box is read first, yet the output gives the range, then the HTTP
    // box, then the relay box.
    const Cas cas[] = {
        // No rule, no box: no closing field.
        {entete, {}},
        // Both boxes, after the rules of every kind, whatever order they came in.
        {entete + QStringLiteral("IP:::ParametreSecuriteClientServeur_AdresseRelais:ParametreSecuriteClientServeur_AdresseClient;"
                                 "IP:192.0.2.1:192.0.2.9:ParametreSecuriteClientServeur_AdresseServeurHttp:") +
             Aucune + QStringLiteral(";IP:::ParametreSecuriteClientServeur_AdresseServeurHttp:"
                                     "ParametreSecuriteClientServeur_AdresseClient;;"),
         entete + QStringLiteral("IP:192.0.2.1:192.0.2.9:ParametreSecuriteClientServeur_AdresseServeurHttp:") + Aucune +
             QStringLiteral(";IP:::ParametreSecuriteClientServeur_AdresseServeurHttp:"
                            "ParametreSecuriteClientServeur_AdresseClient;"
                            "IP:::ParametreSecuriteClientServeur_AdresseRelais:"
                            "ParametreSecuriteClientServeur_AdresseClient;;")},
        // A kind this program does not know is kept as it was written.
        {entete + QStringLiteral("IP:1.1.1.1:1.1.1.2:Inconnu:") + Aucune + QStringLiteral(";;"), {}},
        // Without the version line nothing is read; the level stays.
        {QStringLiteral("version 2.0;NiveauSecurite:1;"),
         QStringLiteral("version 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;"
                        "BOOLEAN:FiltrageDesApplications:0;")},
        // Reading stops at the first empty field.
        {entete + QStringLiteral(";NiveauSecurite:4;"), entete},
    };
    for (const Cas& c : cas) {
        // A fresh object for each case, because reading changes only what the text mentions;
        // values from the previous case would otherwise remain.
        TypeParametresSecuritePage p;
        AppliquerTexte(c.Lu, p);
        EXPECT_EQ(ConstruireTexte(p), c.Ecrit.isEmpty() ? c.Lu : c.Ecrit) << c.Lu.toStdString();
    }
    TypeParametresSecuritePage p;
    AppliquerTexte(entete + QStringLiteral("IP:1.1.1.1:1.1.1.2:Inconnu:") + Aucune + QStringLiteral(";"), p);
    // The unknown word gets the number 127, while its original text is kept beside it, which is
    // how the case above can be written back unchanged.
    EXPECT_EQ(p.Regles.Regle(0).TypeAdresse, 127u);
    // A level that is not a number raises instead of being replaced by a default.
    EXPECT_THROW(AppliquerTexte(QStringLiteral("version 1.0;NiveauSecurite:trois;"), p), EConvertError);
}

// One line is checked for each of the four levels. The UDP thresholds fall as the level rises: 200
// at level 2, 100 at level 3 and 50 at level 4.
TEST(TexteParametreSecurite, LevelTexts)
{
    EXPECT_EQ(TextesNiveau(1).Titre, QStringLiteral("Désactivé"));
    EXPECT_EQ(TextesNiveau(3).Identifiants, QStringLiteral("Protection des identifiants et mot de passe des "
                                                           "utilisateurs (1 minute de blocage après 3 essais)"));
    EXPECT_EQ(TextesNiveau(4).Journal, QStringLiteral("Journalisation de la saturation du serveur et de la liste des "
                                                      "dernières connexions toutes les 10 minutes"));
    EXPECT_EQ(TextesNiveau(2).Limitation,
              QStringLiteral("Limitation du nombre de tentatives de connexion UDP par seconde (200)"));
}

// The page over a real listener module: its security object is the
// registered one.
class PageSecurite : public ::testing::Test {
protected:
    // The settings are stored before the page is created, because the page loads them from the
    // module's security object while it is being set up.
    void SetUp() override
    {
        module = IPtr<TModuleServeurRelais>(New<TModuleServeurRelais>(doc.get()));
        module->ParametreSecurite().SetTousParametres(Exemple);
        Creer();
    }
    // The page's callbacks read actif and saisies, which are declared after it and would be
    // destroyed before it. Resetting it here ends the page while both still exist.
    void TearDown() override { page.reset(); }
    void Creer()
    {
        // The old page is released first; assigning a new one directly would build it while the
        // old one was still alive.
        page.reset();
        page = std::make_unique<TFicheParametreSecuriteClientServeur>();
        // Reads the flag at each call, so a test changes the listener's state by setting actif and
        // then asking for a refresh.
        page->ServeurActif = [this] { return actif; };
        // Replaces the in-place editor: each request for an address takes the next prepared text.
        // An exhausted queue or a null string counts as an abandoned entry, while an empty string
        // would still be an entry.
        page->Saisir = [this](TSorvStringList*, int, int, QString& ATexte) {
            if (saisies.empty())
                return false;
            ATexte = saisies.front();
            saisies.pop_front();
            return !ATexte.isNull();
        };
        page->resize(820, 600);
        // The callbacks were set after construction, so the page is refreshed to take its state
        // from them.
        page->Actualiser();
    }
    // Reads what the module holds, not what the page displays, so the tests see whether a change
    // was really written.
    QString Texte() const { return module->ParametreSecurite().GetTousParametres(); }
    // An entry in a list's creation row, as a click there starts it.
    void Entrer(TKorSkinListe* AListe, std::initializer_list<QString> ATextes)
    {
        // The queue is filled before the click because the whole entry, both addresses included,
        // takes place during it. Assigning also drops texts left over from an earlier entry.
        saisies.assign(ATextes.begin(), ATextes.end());
        page->show();
        TSorvStringList* l = AListe->Liste();
        // Grid row 0 is the title and row 1 the creation row. CellRect is relative to the client
        // zone, whose offset is added to get widget coordinates.
        QTest::mouseClick(l, Qt::LeftButton, {}, l->CellRect(0, 1).center() + l->ZoneClient().topLeft());
    }

    essai::TCaptureMessagesPages capture;
    // Comes before the module, which keeps a plain pointer to it and must be destroyed first.
    IPtr<TPersistanceMemoire> doc{New<TPersistanceMemoire>()};
    IPtr<TModuleServeurRelais> module;
    std::unique_ptr<TFicheParametreSecuriteClientServeur> page;
    // Addresses still to be given to the page, in the order it will ask for them.
    std::deque<QString> saisies;
    bool actif = false;
};

TEST_F(PageSecurite, ShowsTheStoredTextAndWritesNothingWhileLoading)
{
    EXPECT_EQ(page->TrackBarNiveauSecurite->value(), 3);
    EXPECT_TRUE(page->RadioButtonadresseinterdiction->Checked());
    // The argument is the kind of address, 3 for privileged; the result counts rules, so one range
    // counts once and not twice.
    EXPECT_EQ(page->NombreAdresses(3), 1);
    EXPECT_EQ(page->ConstruireTexte(), Exemple);
    EXPECT_EQ(page->LabelTitreTexteNiveauSecurite->text(), QStringLiteral("Niveau moyen"));
    EXPECT_TRUE(page->SorvPanelTexteNiveauMoyen->font().bold());
    EXPECT_EQ(page->TabSheetVoirLesConnexions->Caption(), QStringLiteral("Voir les connexions"));
    // The relay: no relay list.
    EXPECT_TRUE(page->SorvStringListSaisissezIPPosteRelais->isHidden());
    // Setting the slider, the radio buttons and the lists while loading could each trigger a
    // write. The count of saves before and after a second creation shows that none does.
    const int sauvegardes = doc->FSauvegardes;
    Creer();
    EXPECT_EQ(doc->FSauvegardes, sauvegardes) << "loading writes nothing back";
    page->show();
    GarderImage(page->grab().toImage(), QStringLiteral("securite-niveau-moyen.png"));
}

TEST_F(PageSecurite, EachLevelShowsItsLinesAndIsWrittenAtOnce)
{
    struct Cas {
        int Niveau;
        const char* Titre;
        const char* Limitation;
    };
    // The fixture starts at level 3, so that level comes last: each setValue is then a real
    // change, from 3 to 1, 2, 4 and back to 3.
    const Cas cas[] = {{1, "Désactivé", "Aucune protection contre les tentatives de saturation du serveur (dénis de service)"},
                       {2, "Niveau faible", "Limitation du nombre de tentatives de connexion UDP par seconde (200)"},
                       {4, "Niveau élevé", "Limitation du nombre de tentatives de connexion UDP par seconde (50)"},
                       {3, "Niveau moyen", "Limitation du nombre de tentatives de connexion UDP par seconde (100)"}};
    for (const Cas& c : cas) {
        page->TrackBarNiveauSecurite->setValue(c.Niveau);
        EXPECT_EQ(page->LabelTitreTexteNiveauSecurite->text(), QString::fromUtf8(c.Titre));
        // The page puts the dash in front; the level's own text does not contain it.
        EXPECT_EQ(page->LabelLimitationDuNombreDeTentative->text(), QStringLiteral("- ") + QString::fromUtf8(c.Limitation));
        EXPECT_TRUE(Texte().contains(QStringLiteral("NiveauSecurite:%1;").arg(c.Niveau))) << c.Niveau;
        // The level must reach the live security object as well as its stored text.
        EXPECT_EQ(module->ParametreSecurite().GetNiveauSecurite(), c.Niveau);
        // Only the disabled level is announced in red, and the colour must go back to black when
        // another level is chosen.
        EXPECT_EQ(page->SorvPanelTexteNiveauDesactive->palette().color(QPalette::WindowText),
                  c.Niveau == 1 ? QColor(255, 0, 0) : QColor(Qt::black));
        if (c.Niveau == 1) {
            page->show();
            GarderImage(page->grab().toImage(), QStringLiteral("securite-niveau-desactive.png"));
        }
    }
}

TEST_F(PageSecurite, TwoAddressesMakeOneRule)
{
    Entrer(page->SorvStringListAdressesPrivilegieesClient,
           {QStringLiteral("192.168.1.10"), QStringLiteral("192.168.1.20")});
    // The rule from the example plus the new one. The two addresses together form a single range.
    ASSERT_EQ(page->NombreAdresses(3), 2);
    EXPECT_TRUE(Texte().contains(QStringLiteral("IP:192.168.1.10:192.168.1.20:") + Privilegiee + u':' + Aucune + u';'));
    // The first address is held only until the second arrives; once the rule is made, nothing may
    // be left for the next entry.
    EXPECT_TRUE(page->PremiereAdresse().isEmpty());
    // A short form is stored as the standard reading gives it.
    Entrer(page->SorvStringListAdresseInterditeCLient, {QStringLiteral("10.1"), QStringLiteral(" 10.0.0.9 ")});
    EXPECT_TRUE(Texte().contains(QStringLiteral("IP:10.0.0.1:10.0.0.9:ParametreSecuriteClientServeur_AdresseInderdite:")));
    // The title, the creation row and the one rule just entered.
    EXPECT_EQ(page->SorvStringListAdresseInterditeCLient->RowCount(), 3);
    GarderImage(page->grab().toImage(), QStringLiteral("securite-adresses.png"));
    EXPECT_TRUE(capture.Repondeur->Messages.isEmpty());
}

// The same through the list's own in-place editor: each editor that opens
// gets the next text and Return.
TEST_F(PageSecurite, TheInPlaceEditorEntersBothAddresses)
{
    // A page of its own, whose Saisir is left alone so that the real editor opens.
    TFicheParametreSecuriteClientServeur p;
    p.ServeurActif = [] { return false; };
    p.resize(820, 600);
    p.show();
    QStringList textes{QStringLiteral("172.16.0.1"), QStringLiteral("172.16.0.9")};
    QObject* dernier = nullptr;
    QTimer minuterie;
    int tours = 0;
    // The click further down does not return while an editor is open, so the typing has to come
    // from a timer that runs during the entry.
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        auto* e = dynamic_cast<QWidget*>(ControleDynamiqueSaisie());
        // Several ticks can find the same editor; remembering it prevents typing twice into one.
        // The second address opens another editor and gets its own text.
        if (!e || e == dernier)
            return;
        dernier = e;
        // Never left waiting: past the texts, or too long, an Escape ends it.
        if (textes.isEmpty() || ++tours > 10) {
            QTest::keyClick(e, Qt::Key_Escape);
            return;
        }
        // Return validates the first address and opens the editor for the second, which a later
        // tick will find.
        QTest::keyClicks(e, textes.takeFirst());
        QTest::keyClick(e, Qt::Key_Return);
    });
    minuterie.start(10);
    TSorvStringList* l = p.SorvStringListAdressesPrivilegieesClient->Liste();
    QTest::mouseClick(l, Qt::LeftButton, {}, l->CellRect(0, 1).center() + l->ZoneClient().topLeft());
    minuterie.stop();
    EXPECT_TRUE(textes.isEmpty());
    EXPECT_EQ(p.NombreAdresses(3), 2);
    // This page is separate from the fixture's, but both write to the one registered security
    // object, so the module's text shows the new rule.
    EXPECT_TRUE(Texte().contains(QStringLiteral("IP:172.16.0.1:172.16.0.9:") + Privilegiee));
}

TEST_F(PageSecurite, AnInvalidAddressIsRefused)
{
    // Kept for comparison: a refused entry must leave the stored text exactly as it was.
    const QString avant = Texte();
    Entrer(page->SorvStringListAdressesPrivilegieesClient, {QStringLiteral("192.168.1.300")});
    // The first address is valid and the second is not, so this refusal comes halfway through an
    // entry, while the first one comes on the opening address, where 300 exceeds the 255 a byte
    // can hold.
    Entrer(page->SorvStringListAdressesPrivilegieesClient, {QStringLiteral("192.168.1.1"), QStringLiteral("poste")});
    EXPECT_EQ(capture.Repondeur->Messages,
              QStringList(2, QStringLiteral("%1|%2|Adresse invalide").arg(GMS_Information).arg(BMS_OK)));
    EXPECT_EQ(page->NombreAdresses(3), 1);
    EXPECT_EQ(Texte(), avant);
    // Refusing the second address also discards the first; otherwise the next address typed would
    // be paired with it.
    EXPECT_TRUE(page->PremiereAdresse().isEmpty());
}

TEST_F(PageSecurite, DeletingARuleWritesTheText)
{
    Entrer(page->SorvStringListAdressesPrivilegieesClient, {QStringLiteral("10.0.1.1"), QStringLiteral("10.0.1.2")});
    TKorSkinListe* l = page->SorvStringListAdressesPrivilegieesClient;
    // Rows are selected from 1: the example's rule is row 1 and the rule just entered is row 2.
    l->SelectionnerLigne(2);
    page->SurSuppression(l);
    EXPECT_EQ(page->NombreAdresses(3), 1);
    // Removing the added rule must restore the example text completely, closing field included.
    EXPECT_EQ(Texte(), Exemple);
}

TEST_F(PageSecurite, ProhibitionOrAuthorisationChangesTheControlledList)
{
    // One prohibited and one controlled range are stored together, though the list shows one of
    // these kinds at a time.
    module->ParametreSecurite().SetTousParametres(
        QStringLiteral("version 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:0;"
                       "IP:10.9.0.1:10.9.0.2:ParametreSecuriteClientServeur_AdresseInderdite:") +
        Aucune + QStringLiteral(";IP:10.8.0.1:10.8.0.2:ParametreSecuriteClientServeur_AdresseControlee:") + Aucune +
        QStringLiteral(";;"));
    page->Actualiser();
    TKorSkinListe* l = page->SorvStringListAdresseInterditeCLient;
    // Under prohibition the list holds kind 4, the prohibited addresses; choosing authorisation
    // below turns the same list over to kind 2, the controlled ones.
    EXPECT_EQ(page->GenreListe(l), 4u);
    // Title, creation row and one rule: the controlled range is stored but not shown here.
    EXPECT_EQ(l->RowCount(), 3);
    page->show();
    page->RadioButtonadresseautorisation->SetChecked(true);
    EXPECT_TRUE(page->RadioButtonadresseautorisation->Checked());
    EXPECT_EQ(page->GenreListe(l), 2u);
    EXPECT_TRUE(Texte().contains(QStringLiteral("BOOLEAN:GererParInterdiction:0;"))) << "written at once";
    // The blacklist keeps its own copy of this choice, which has to follow the page at once and
    // not at the next start.
    EXPECT_FALSE(module->BlackListage().FGererParInterdiction);
    GarderImage(page->grab().toImage(), QStringLiteral("securite-autorisation.png"));
}

TEST_F(PageSecurite, FilteringOffGreysTheServerListAndACheckedBoxShiftsNoRow)
{
    // The box's rule is placed ahead of the range, so counting it as a row would push the range
    // out of its place.
    module->ParametreSecurite().SetTousParametres(
        QStringLiteral("version 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:0;"
                       "IP:::ParametreSecuriteClientServeur_AdresseServeurHttp:ParametreSecuriteClientServeur_AdresseClient;"
                       "IP:192.0.2.1:192.0.2.2:ParametreSecuriteClientServeur_AdresseServeurHttp:") +
        Aucune + QStringLiteral(";;"));
    page->Actualiser();
    TKorSkinListe* net = page->SorvStringListSaisissezIPPosteNet;
    // The box keeps its stored state even while filtering is off; it is greyed, not cleared.
    EXPECT_TRUE(page->CheckBoxOstraneNetInterdireClient->Checked());
    EXPECT_FALSE(net->isEnabled());
    EXPECT_FALSE(page->CheckBoxOstraneNetInterdireClient->isEnabled());
    // One row for the one range: the box is no row.
    EXPECT_EQ(net->RowCount(), 3);
    page->show();
    // Taken while the list is still disabled, for comparison with the picture after filtering is
    // switched on.
    const QImage gris = net->grab().toImage();
    page->GroupBoxadresseostranenet->SetCBChecked(true);
    EXPECT_TRUE(net->isEnabled());
    EXPECT_TRUE(Texte().contains(QStringLiteral("BOOLEAN:FiltrageDesApplications:1;")));
    GarderImage(page->grab().toImage(), QStringLiteral("securite-filtrage.png"));
    // The first data row holds the range's address, drawn in grey then green.
    TSorvStringList* l = net->Liste();
    // Grid row 2, after the title and the creation row, in the coordinates of the picture of this
    // list. The same rectangle serves both pictures.
    const QRect cellule = l->CellRect(0, 2).translated(l->mapTo(net, QPoint()) + l->ZoneClient().topLeft());
    // Counts the pixels of the cell that have exactly the given colour. Smoothed letter edges take
    // intermediate shades, so only a modest minimum is asked for.
    const auto compter = [&](const QImage& AImage, QColor ACouleur) {
        int n = 0;
        for (int x = cellule.left(); x <= cellule.right(); ++x)
            for (int y = cellule.top(); y <= cellule.bottom(); ++y)
                n += AImage.pixelColor(x, y) == ACouleur;
        return n;
    };
    EXPECT_GT(compter(gris, QColor(128, 128, 128)), 5);
    EXPECT_GT(compter(net->grab().toImage(), QColor(0, 128, 0)), 5);
}

TEST_F(PageSecurite, NothingChangesWhileTheListenerRuns)
{
    // The state is read again on a refresh, hence the call to Actualiser after each change of the
    // flag.
    actif = true;
    page->Actualiser();
    for (QWidget* w : std::initializer_list<QWidget*>{page->TrackBarNiveauSecurite, page->SorvStringListAdressesPrivilegieesClient,
                                                       page->RadioButtonadresseinterdiction, page->GroupBoxadresseostranenet,
                                                       page->SorvStringListAdresseInterditeCLient})
        EXPECT_FALSE(w->isEnabled());
    page->show();
    GarderImage(page->grab().toImage(), QStringLiteral("securite-relais-actif.png"));
    actif = false;
    page->Actualiser();
    EXPECT_TRUE(page->TrackBarNiveauSecurite->isEnabled());
    EXPECT_TRUE(page->SorvStringListAdressesPrivilegieesClient->isEnabled());
    // Stopping the listener lifts only its own lock; a control disabled for another reason must
    // stay disabled.
    EXPECT_FALSE(page->SorvStringListSaisissezIPPosteNet->isEnabled()) << "filtering is off";
}

TEST_F(PageSecurite, ADamagedStoredLevelRaisesAndTheRulesStillShow)
{
    // Written straight into the field, without going through the setter, to imitate a damaged
    // stored text. The rule stands before the bad level, so it has been read by the time the
    // conversion fails.
    module->ParametreSecurite().FTousParametres =
        QStringLiteral("version 1.0;IP:10.0.0.1:10.0.0.2:") + Privilegiee + u':' + Aucune + QStringLiteral(";NiveauSecurite:x;");
    // A direct load lets the error out, but only after the lists have been filled with what was
    // read.
    EXPECT_THROW(page->ChargerSecurite(), EConvertError);
    EXPECT_EQ(page->NombreAdresses(3), 1);
    EXPECT_TRUE(page->TrackBarNiveauSecurite->isEnabled());
    // Built on that text, the page does not raise.
    page = std::make_unique<TFicheParametreSecuriteClientServeur>();
    // The constructor meets the same damaged level, keeps the error to itself and still shows the
    // rule, so the page can be opened to repair the settings.
    EXPECT_EQ(page->NombreAdresses(3), 1);
}

// The monitor over the listener's real blacklist: the stations of one
// address merged, a ";" in a station name shifting nothing, unblocking.
TEST_F(PageSecurite, MonitorShowsTheBlacklistAndUnblocks)
{
    module->ParametreSecurite().SetModeMachine(true);
    TClassBlackListageClientServeur& bl = module->BlackListage();
    bl.EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("192.0.2.7"), {}, false, {});
    // The second event for this address, this time with a machine name. The monitor must show one
    // station for both and take the name from this one.
    bl.EnregistrerResultatEvenement(QStringLiteral("Identification"), QStringLiteral("192.0.2.7"),
                                    QStringLiteral("SALLE;B12?<b>x</b>"), false, {});
    // Repeats the failed authentication until the text reports the address as blacklisted, so the
    // test does not depend on the exact threshold; 200 tries bound the loop.
    for (int i = 0; i < 200 && !page->GetTexteSurveillance().contains(QStringLiteral("En Black-Liste")); ++i)
        bl.EnregistrerResultatEvenement(QStringLiteral("Authentification"), QStringLiteral("198.51.100.2"), {}, true, {});
    ASSERT_TRUE(page->GetTexteSurveillance().contains(QStringLiteral("En Black-Liste")))
        << page->GetTexteSurveillance().toStdString();

    // Two saturations of the discovery port.
    TClassLimitationDemandeDePresence& limitation = module->LimitationDemandeDePresence();
    // With a maximum of zero per second, a few direct calls are enough to saturate, and no network
    // traffic is needed.
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    for (int i = 0; i < 3; ++i)
        limitation.AutoriserSignalerPresence();

    TFichePanneauControleSecuriteClientServeur* s = page->Surveillance();
    page->show();
    // The monitor is opened after the events were recorded, so what it shows comes from reading
    // the blacklist at that moment. The level box belongs to the first tab and has to disappear.
    page->PageControlSecurite->SetActivePageIndex(1);
    EXPECT_TRUE(page->GroupBoxNiveauSecurite->isHidden());
    EXPECT_EQ(s->LabelRappelNiveauSecurite->text(),
              QStringLiteral("Rappel du niveau de sécurité : Moyen (seuil de 100 connexions/seconde)"));
    // Three distinct situations were recorded for two addresses, and each address gives one
    // station.
    ASSERT_EQ(s->Postes().size(), 2u) << s->TexteIPPosteConnecte.toStdString();
    // Sorting returns an order of indexes and leaves the stations where they are, so they are read
    // through ordre. Order 3 sorts by state, blacklisted stations first.
    const auto ordre = IndexParTri(s->Postes(), 3);
    EXPECT_TRUE(s->Postes()[ordre[0]].EnBlackListe);
    EXPECT_EQ(s->Postes()[ordre[0]].TexteAdresse(), QStringLiteral("198.51.100.2"));
    // The ";" separates fields in the monitor's text, so it is replaced by "_", as is the "?"; the
    // markup is kept and shown as it is.
    EXPECT_EQ(s->Postes()[ordre[1]].IdentifiantMachine, QStringLiteral("SALLE_B12_<b>x</b>"));
    // The title and two stations; unlike the address lists, this one has no creation row.
    EXPECT_EQ(s->SorvSortedStringListIPPosteConnecte->RowCount(), 3);
    EXPECT_FALSE(s->Saturations().empty());
    EXPECT_EQ(s->SorvStringListSaturation->RowCount(), int(s->Saturations().size()) + 1);
    GarderImage(page->grab().toImage(), QStringLiteral("surveillance.png"));

    s->SorvSortedStringListIPPosteConnecte->SetNomColParNumTri(1, QStringLiteral("ColPosteconnecteEtat"));
    // Choosing the state column in the list must select the same order 3 used above.
    EXPECT_EQ(s->ModeTri(), 3);
    GarderImage(s->grab().toImage(), QStringLiteral("surveillance-tri-etat.png"));

    bool vide = false;
    // Replaces the page's own action with one that empties the real blacklist and also notes that
    // the button called it.
    s->ViderBlacklist = [&] {
        bl.EffacerBlacklist();
        vide = true;
    };
    QTest::mouseClick(s->KorbsSkinButtonViderListeIPSuspendues1, Qt::LeftButton);
    EXPECT_TRUE(vide);
    // The monitor has to read the blacklist again after emptying it, or the old text would still
    // be shown.
    EXPECT_FALSE(s->TexteIPPosteConnecte.contains(QStringLiteral("En Black-Liste")));

    page->PageControlSecurite->SetActivePageIndex(0);
    EXPECT_FALSE(page->GroupBoxNiveauSecurite->isHidden());
}

// Through the registered listener: the page follows its state, the
// monitor's button empties its blacklist.
TEST_F(PageSecurite, TheRegisteredListenerDecides)
{
    TKorServeur& serveur = module->ServeurRelais();
    module->SetIdentite(QStringLiteral("SORV"), QStringLiteral("0"), QStringLiteral("0"), false);
    // Only the TCP side is needed to make the listener active.
    serveur.FActivationUdp = false;
    ASSERT_TRUE(serveur.Activer());
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, static_cast<IServeur*>(&serveur));
    {
        // ServeurActif is not replaced here, so the page finds out for itself, from the registered
        // listener, whether it is running.
        TFicheParametreSecuriteClientServeur p;
        // The listener was started before the page was built, so the settings are locked from the
        // beginning.
        EXPECT_FALSE(p.TrackBarNiveauSecurite->isEnabled());
        for (int i = 0; i < 200 && !p.GetTexteSurveillance().contains(QStringLiteral("En Black-Liste")); ++i)
            module->BlackListage().EnregistrerResultatEvenement(QStringLiteral("Authentification"),
                                                                QStringLiteral("198.51.100.3"), {}, true, {});
        p.PageControlSecurite->SetActivePageIndex(1);
        ASSERT_TRUE(p.Surveillance()->TexteIPPosteConnecte.contains(QStringLiteral("En Black-Liste")));
        // No ViderBlacklist is supplied by the test: the page's own one must reach the registered
        // listener's blacklist and then refresh the monitor.
        p.Surveillance()->KorbsSkinButtonViderListeIPSuspendues1Click();
        EXPECT_TRUE(p.Surveillance()->Postes().empty());
        serveur.Desactiver(TContexteDesactivation(), true);
        // The stop is seen when the page refreshes; the controls are then released.
        p.Actualiser();
        EXPECT_TRUE(p.TrackBarNiveauSecurite->isEnabled());
    }
    // Done once the page is destroyed, as the page looks the listener up in the registry.
    TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
}

TEST(Surveillance, EmptyTextLeavesTheTitleRows)
{
    TFichePanneauControleSecuriteClientServeur s;
    s.LireTexteSurveillance(QString());
    // Each list keeps its title row even with nothing to show.
    EXPECT_EQ(s.SorvSortedStringListIPPosteConnecte->RowCount(), 1);
    EXPECT_EQ(s.SorvStringListSaturation->RowCount(), 1);
    int demandes = 0;
    s.RequeteRafraichissement = [&] { ++demandes; };
    s.ViderBlacklist = nullptr; // no server role: only a refresh
    s.KorbsSkinButtonViderListeIPSuspendues1Click();
    // The button must cope with a missing callback: it skips the emptying and still asks for
    // exactly one refresh.
    EXPECT_EQ(demandes, 1);
}

} // namespace
} // namespace sorv

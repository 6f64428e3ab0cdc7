/*
 * Checks that the client/server security settings, held as one text of ';'-separated entries,
 * reach the objects they govern. The tests build the settings object over an in-memory store, bind
 * it to a blacklist and a presence limiter with Associer, change the text, level or modes, then
 * read the effects from those two objects, the timer and the saved XML. Others go the opposite
 * way: blacklist entries and saturations are turned into a monitoring string and into daily HTML
 * statistics files. One manual clock is shared by the three objects, which makes times and file
 * names predictable.
 */
#include "net/admission/ParametreSecuriteClientServeur.h"

#include "core/text/XMLFormateur.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/JournauxNotes.h"
#include "tests/support/PersistanceMemoire.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

using P = TypeParametreSecuriteClientServeur;
constexpr auto EntiteIP = TypeGenreEntiteABlacklister::EntiteIP;
constexpr auto EntiteMachine = TypeGenreEntiteABlacklister::EntiteMachine;
// Delays are fractions of a day, so one second is 1/86400 and Minute + 59 * Seconde stands for 119
// s.
constexpr double Seconde = 1.0 / 86400.0;
constexpr double Minute = 1.0 / 1440.0;

// Grafts the root element of AXml under the root of ADoc, which must already have one. The parsed
// document still owns its nodes, so a deep copy (last argument 1) made for ADoc is attached
// instead of the original.
void AjouterSection(xmlDoc* ADoc, const char* AXml)
{
    DocumentXML d = ChargerXML(QByteArray(AXml));
    xmlNodePtr n = xmlDocCopyNode(xmlDocGetRootElement(d.get()), ADoc, 1);
    xmlAddChild(xmlDocGetRootElement(ADoc), n);
}

// The text a fresh object starts with, also kept when the saved section has another version.
const QString STexteInitial = QStringLiteral(
    "version 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:0;");

// Declaration order matters: horloge precedes the objects that receive its address, persistance is
// set before garde takes hold of it, and ps comes last so that it is destroyed before the
// blacklist and the limiter it was bound to.
struct ParametreSecurite : ::testing::Test {
    THorlogeManuelle horloge{QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0))};
    TPersistanceMemoire* persistance = New<TPersistanceMemoire>();
    IPtr<IPersistanceParametresApplicatif> garde{persistance};
    TClassBlackListageClientServeur bl{&horloge};
    TClassLimitationDemandeDePresence limitation{&horloge};
    Possede<TParametreSecuriteClientServeur> ps;

    void Creer()
    {
        ps.reset(New<TParametreSecuriteClientServeur>(persistance, &horloge));
        ps->Associer(&bl, &limitation);
    }
    static QString Niveau(int ANiveau)
    {
        return QStringLiteral("version 1.0;NiveauSecurite:%1;").arg(ANiveau);
    }
};

TEST_F(ParametreSecurite, ConstructorTextAndDefaultLevel)
{
    Creer();
    EXPECT_EQ(ps->GetTousParametres(), STexteInitial);
    EXPECT_EQ(ps->GetNiveauSecurite(), 3);
    EXPECT_FALSE(ps->GetModeMachine());
    EXPECT_FALSE(ps->GetModePasDeBlacklistage());
    // The timer is still idle here although the text names level 3; setting that level through
    // SetTousParametres starts it.
    EXPECT_FALSE(ps->TimerStatistiques()->isActive());
    // Level 3 without the machine mode: address values are the machine's.
    EXPECT_TRUE(bl.FBLackListageUniquementParIP);
    EXPECT_EQ(bl.GetLimiteBlackListage(EntiteIP), 300u);
    EXPECT_DOUBLE_EQ(bl.GetDelaiSortieBlackList(EntiteIP), 59 * Seconde);
    EXPECT_EQ(bl.GetValeurSortieBlacklistage(EntiteIP), 200u);
    EXPECT_EQ(ps->GetNomLog(), QStringLiteral("ConnexionsTCP"));
}

TEST_F(ParametreSecurite, LevelsSetTheBlacklistTheLimiterAndTheTimer)
{
    Creer();
    // Must be on before the table is run: with it off, address values equal the machine's and the
    // two could not be told apart. With it on, the address limit is ten times the machine's, 500
    // giving 5000 and 300 giving 3000.
    ps->SetModeMachine(true);
    // The row order is part of the test, since one object goes through the levels in turn. Level 1
    // follows 4 and so still shows its 500 records, malus of 20 and machine limit of 300; placed
    // after level 2 it would show 1000, 5 and 500. Intervals are in milliseconds: 1800000 is 30
    // minutes, 600000 is 10.
    const struct {
        int niveau;
        bool desactivee;
        double sortieIP, sortieMachine, permanence;
        int32_t nombre;
        Cardinal malusConnexion, limiteMachine, limiteIP, valeurSortie, parSeconde, delai;
        bool timer;
        int intervalle;
    } cas[] = {
        {2, false, Minute + 59 * Seconde, 59 * Seconde, 31 * Minute, 1000, 5, 500, 5000, 300, 200, 5, true, 1800000},
        {3, false, Minute + 59 * Seconde, 59 * Seconde, 31 * Minute, 1000, 20, 300, 3000, 200, 100, 20, true, 1800000},
        {4, false, 10 * Minute, 5 * Minute, 11 * Minute, 500, 20, 300, 3000, 200, 50, 30, true, 600000},
        // Level 1 keeps what the previous level set, the events included.
        {1, true, 10 * Minute, 5 * Minute, 59 * Minute, 500, 20, 300, 3000, 200, 1000, 0, false, 1800000},
        // Outside 1 to 4: flags and derived address values only.
        {7, true, 10 * Minute, 5 * Minute, 59 * Minute, 500, 20, 300, 3000, 200, 1000, 0, false, 1800000},
    };
    for (const auto& c : cas) {
        ps->SetTousParametres(Niveau(c.niveau));
        SCOPED_TRACE(c.niveau);
        EXPECT_EQ(bl.FDesactiverLaBlackListe, c.desactivee);
        EXPECT_DOUBLE_EQ(bl.GetDelaiSortieBlackList(EntiteIP), c.sortieIP);
        EXPECT_DOUBLE_EQ(bl.GetDelaiSortieBlackList(EntiteMachine), c.sortieMachine);
        EXPECT_DOUBLE_EQ(bl.FDelaiDePermanenceDansLaBlackListe, c.permanence);
        EXPECT_EQ(bl.FLimiteNombreEnregistrementBlackList, c.nombre);
        EXPECT_EQ(bl.GetLimiteBlackListage(EntiteMachine), c.limiteMachine);
        EXPECT_EQ(bl.GetLimiteBlackListage(EntiteIP), c.limiteIP);
        EXPECT_EQ(bl.GetValeurSortieBlacklistage(EntiteIP), c.valeurSortie);
        EXPECT_EQ(bl.GetValeurSortieBlacklistage(EntiteMachine), c.valeurSortie);
        EXPECT_EQ(limitation.FNombreSignalerPresenceParSecondeMaximum, c.parSeconde);
        EXPECT_EQ(limitation.FDelaiLimitationPourLesDemandesDePresenceEnSecondes, c.delai);
        EXPECT_EQ(ps->TimerStatistiques()->isActive(), c.timer);
        EXPECT_EQ(ps->TimerStatistiques()->interval(), c.intervalle);
        // The record is both key and result: the name is filled in for the search, and
        // ChercherEtLire sets the other fields when it finds the row.
        TypeBlackListageCSEvenement ev{QStringLiteral("Connexion"), false, false, 0, 0};
        ASSERT_TRUE(bl.FTableBlackListageCSEvenement->FIndexNom->ChercherEtLire(ev));
        EXPECT_EQ(ev.Malus, c.malusConnexion);
    }
    // The five events of the last level that declared them (4).
    const struct {
        const char* nom;
        bool machine, ip;
        Cardinal malus, bonus;
    } evenements[] = {
        {"Connexion", false, true, 20, 0},       {"IdentificationMachine", true, false, 20, 0},
        {"Identification", true, true, 100, 0},  {"Authentification", true, true, 100, 20},
        {"EchangeDonnées", true, true, 500, 0},
    };
    // Several levels have declared events by now, yet there are still five rows: a new declaration
    // replaces the previous one instead of adding to it.
    EXPECT_EQ(bl.FTableBlackListageCSEvenement->GetNombreArticles(), 5);
    for (const auto& e : evenements) {
        TypeBlackListageCSEvenement ev{QString::fromUtf8(e.nom), false, false, 0, 0};
        ASSERT_TRUE(bl.FTableBlackListageCSEvenement->FIndexNom->ChercherEtLire(ev)) << e.nom;
        EXPECT_EQ(ev.Machine, e.machine);
        EXPECT_EQ(ev.Ip, e.ip);
        EXPECT_EQ(ev.Malus, e.malus);
        EXPECT_EQ(ev.Bonus, e.bonus);
    }
}

TEST_F(ParametreSecurite, NoBlacklistingModeMultipliesTheLimits)
{
    Creer();
    // A scored address is entered first, so that switching the mode on has something to empty.
    bl.EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.0.0.1"), {}, true, {});
    ASSERT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 1);
    ps->SetModePasDeBlacklistage(true);
    EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 0); // entries emptied
    // Level 3 gives 300 and this mode multiplies it by 1000.
    EXPECT_EQ(bl.GetLimiteBlackListage(EntiteIP), 300000u);
    EXPECT_EQ(bl.GetLimiteBlackListage(EntiteMachine), 300000u);
    EXPECT_TRUE(bl.FModePasDeBlacklistage);
    EXPECT_TRUE(persistance->Texte().contains(QStringLiteral("<MODEPASDEBLACKLISTAGE>true</MODEPASDEBLACKLISTAGE>")));
}

TEST_F(ParametreSecurite, SettingsTextRulesAndFlags)
{
    Creer();
    bl.EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.9.9.9"), {}, true, {});
    const QString texte = QStringLiteral(
        "version 1.0;BOOLEAN:GererParInterdiction:0;BOOLEAN:FiltrageDesApplications:1;BOOLEAN:Autre:x;Cle:1;"
        "IP:10.0.0.1:10.0.0.9:ParametreSecuriteClientServeur_AdresseControlee:ParametreSecuriteClientServeur_Aucune;"
        "IP::10.0.0.3:ParametreSecuriteClientServeur_AdresseServeurHttp:ParametreSecuriteClientServeur_Aucune;"
        "IP:::ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_AdresseClient;"
        "IP:1.1.1.1:1.1.1.1:Inconnu:;"
        ";IP:10.1.0.0:10.1.0.9:ParametreSecuriteClientServeur_AdressePrivilegiee:;");
    // A second pass with the same text must give the same result: the new rules replace the old
    // ones, so the count stays at 7 instead of reaching 14.
    for (int fois = 0; fois < 2; ++fois) {
        ps->SetTousParametres(texte);
        EXPECT_EQ(ps->GetTousParametres(), texte);
        EXPECT_FALSE(bl.FGererParInterdiction);
        EXPECT_TRUE(bl.FFiltrageDesApplications);
        // A range takes two rows, even when both ends are the same address, and the prohibition
        // takes one: 3 * 2 + 1 = 7.
        EXPECT_EQ(bl.FTableBlackListageCSPrivilegeIP->GetNombreArticles(), 7); // 3 ranges, 1 prohibition
        EXPECT_TRUE(bl.EstDansListe(QStringLiteral("10.0.0.5"), P::ParametreSecuriteClientServeur_AdresseControlee));
        EXPECT_TRUE(bl.EstDansListe(QStringLiteral("0.0.0.0"), P::ParametreSecuriteClientServeur_AdresseServeurHttp));
        EXPECT_TRUE(bl.EstDansListe(QStringLiteral("1.1.1.1"), P::ParametreSecuriteClientServeur_Erreur));
        EXPECT_FALSE(bl.EstDansListe(QStringLiteral("10.1.0.5"), P::ParametreSecuriteClientServeur_AdressePrivilegiee));
        EXPECT_EQ(bl.FTableBlackListageCSIP->GetNombreArticles(), 1); // scores stay
    }
    // A wrong first entry clears the rules and applies nothing else.
    ps->SetTousParametres(QStringLiteral("version 2.0;NiveauSecurite:1;"));
    EXPECT_EQ(bl.FTableBlackListageCSPrivilegeIP->GetNombreArticles(), 0);
    EXPECT_EQ(ps->GetNiveauSecurite(), 3);
    // The text is stored as given even though its entries were not applied, so it can name a level
    // other than the one in force.
    EXPECT_EQ(ps->GetTousParametres(), QStringLiteral("version 2.0;NiveauSecurite:1;"));
}

TEST_F(ParametreSecurite, BadIntegerRaisesAfterApplyingTheEntriesBeforeIt)
{
    Creer();
    const int parSeconde = int(limitation.FNombreSignalerPresenceParSecondeMaximum);
    // The faulty level is the third of the four entries after the version, which shows how far the
    // reading got: the IP rule and the filter before it take effect, while GererParInterdiction
    // after it keeps its initial 1.
    const QString texte = QStringLiteral(
        "version 1.0;IP:10.0.0.1:10.0.0.1:ParametreSecuriteClientServeur_AdresseClient:;BOOLEAN:FiltrageDesApplications:1;"
        "NiveauSecurite:deux;BOOLEAN:GererParInterdiction:0;");
    try {
        ps->SetTousParametres(texte);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'deux' n'est pas une valeur entière valide"));
    }
    // Storing and saving the text do not depend on its entries being valid: after the error the
    // whole new text is on record, while the settings are applied only up to the bad entry.
    EXPECT_EQ(ps->GetTousParametres(), texte);
    EXPECT_TRUE(persistance->Texte().contains(QStringLiteral("NiveauSecurite:deux")));
    EXPECT_EQ(bl.FTableBlackListageCSPrivilegeIP->GetNombreArticles(), 2);
    EXPECT_TRUE(bl.FFiltrageDesApplications);
    EXPECT_TRUE(bl.FGererParInterdiction);
    EXPECT_EQ(int(limitation.FNombreSignalerPresenceParSecondeMaximum), parSeconde);
}

TEST_F(ParametreSecurite, XmlSectionIsSavedAndLoaded)
{
    Creer();
    ps->SetTousParametres(Niveau(4));
    // Setting the text is enough to write the section; no separate save call is needed.
    EXPECT_EQ(persistance->Texte(),
              QStringLiteral("<PARAMETRES><PARAMETRESSECURITECLIENTSERVEUR VERSION=\"1\">"
                             "<TOUSPARAMETRES>version 1.0;NiveauSecurite:4;</TOUSPARAMETRES>"
                             "<MODEPASDEBLACKLISTAGE>false</MODEPASDEBLACKLISTAGE>"
                             "<MODEMACHINE>false</MODEMACHINE>"
                             "</PARAMETRESSECURITECLIENTSERVEUR></PARAMETRES>"));

    // A second object reads the section back; the module reloads to apply it.
    ps.reset();
    TPersistanceMemoire* p2 = New<TPersistanceMemoire>();
    IPtr<IPersistanceParametresApplicatif> garde2(p2);
    // The section goes into FAnterieur and not FDoc, so the object has to fall back on the
    // recovery copy. Reading the flags ignores case: TRUE and True are both accepted, and saving
    // writes them as lowercase.
    AjouterSection(p2->FAnterieur.get(),
                   "<PARAMETRESSECURITECLIENTSERVEUR VERSION=\"1\"><TOUSPARAMETRES>version 1.0;NiveauSecurite:2;"
                   "</TOUSPARAMETRES><MODEPASDEBLACKLISTAGE>TRUE</MODEPASDEBLACKLISTAGE><MODEMACHINE>True</MODEMACHINE>"
                   "</PARAMETRESSECURITECLIENTSERVEUR>");
    ps.reset(New<TParametreSecuriteClientServeur>(p2, &horloge));
    EXPECT_EQ(ps->GetTousParametres(), QStringLiteral("version 1.0;NiveauSecurite:2;"));
    EXPECT_TRUE(ps->GetModePasDeBlacklistage());
    EXPECT_TRUE(ps->GetModeMachine());
    // Found only in the recovery copy: saved into the document.
    EXPECT_TRUE(p2->Texte().contains(QStringLiteral("<MODEMACHINE>true</MODEMACHINE>")));
    ps->Associer(&bl, &limitation);
    // The constructor read the settings before the blacklist and the limiter were bound. Recharger
    // applies them to the objects that Associer has just given, so it must come second.
    ps->Recharger();
    EXPECT_EQ(ps->GetNiveauSecurite(), 2);
    // 500 for a machine at level 2, times 10 for an address in machine mode, times 1000 without
    // blacklisting.
    EXPECT_EQ(bl.GetLimiteBlackListage(EntiteIP), 5000000u);
    EXPECT_EQ(limitation.FNombreSignalerPresenceParSecondeMaximum, 200u);

    // Another version of the section is ignored.
    TPersistanceMemoire* p3 = New<TPersistanceMemoire>();
    IPtr<IPersistanceParametresApplicatif> garde3(p3);
    AjouterSection(p3->FDoc.get(), "<PARAMETRESSECURITECLIENTSERVEUR VERSION=\"2\"><TOUSPARAMETRES>x</TOUSPARAMETRES>"
                                   "</PARAMETRESSECURITECLIENTSERVEUR>");
    Possede<TParametreSecuriteClientServeur> ps3(New<TParametreSecuriteClientServeur>(p3, &horloge));
    EXPECT_EQ(ps3->GetTousParametres(), STexteInitial);
}

TEST_F(ParametreSecurite, MonitoringText)
{
    Creer();
    EXPECT_EQ(ps->GetEtatSurveillance(), QStringLiteral("IPPosteConnecte??PosteConnecteIdentifie??DateHeureSaturation??"));
    bl.EnregistrerResultatEvenement(QStringLiteral("Connexion"), QStringLiteral("10.0.0.1"), {}, true, {});
    limitation.FNombreSignalerPresenceParSecondeMaximum = 0;
    // The three calls leave a single date in the text below: a call refused during the lock-out
    // records no event.
    limitation.AutoriserSignalerPresence();
    limitation.AutoriserSignalerPresence();
    limitation.AutoriserSignalerPresence();
    EXPECT_EQ(ps->GetEtatSurveillance(),
              QStringLiteral("IPPosteConnecte?No Black-Liste;10.0.0.1;;09:30:00;0;20;?PosteConnecteIdentifie??"
                             "DateHeureSaturation?05/03/2024 09:30:00;?"));
}

TEST_F(ParametreSecurite, StatisticsFilesAgainstGolden)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    Creer();
    ps->SetDossierProgramme(dossier.path());
    ps->FDossierJournaux = QStringLiteral("journaux");
    ps->FDossierStatistiques = QStringLiteral("connexions_relais");
    const QString chemin = dossier.path() + QStringLiteral("/journaux/connexions_relais/2024-03-05.log");
    EXPECT_EQ(ps->CheminFichierStatistiques(QDate(2024, 3, 5)), chemin);

    // The handler is called directly: moving horloge changes the times it writes but cannot make a
    // real QTimer fire. This first call creates the file with its header and an empty snapshot, so
    // that the second can show a plain append.
    ps->SurTimerStatistiques();
    ps->SetModeMachine(true);
    // The event counts against the machine, whose name the snapshot row shows after the address.
    // The angle brackets must come out escaped, or a browser would take the name for a tag.
    bl.EnregistrerResultatEvenement(QStringLiteral("IdentificationMachine"), QStringLiteral("10.0.0.1"),
                                    QStringLiteral("<poste>"), true, {});
    // 30 minutes later the snapshot is headed 10:00:00, while the row keeps 09:30:00, the time of
    // the event.
    horloge.Avancer(1800000);
    ps->SurTimerStatistiques();

    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray contenu = f.readAll();
    // The literals are split after \xA9 because a hex escape takes in all the hex digits that
    // follow: the 'e' of 'es' would become part of it. The byte order mark, the style and the BODY
    // line appear once, at the head of the file; the two snapshots follow, separated by their rule
    // and time.
    const QByteArray attendu =
        QByteArray("\xEF\xBB\xBF<HTML>\r\n<head>\r\n") +
        "<style type=\"text/css\">"
        ".titre {border-left: 1px solid black; border-top: 1px solid black; border-bottom: 1px solid black;} "
        ".titreborddroit {border-left: 1px solid black; border-top: 1px solid black; border-right: 1px solid black; "
        "border-bottom: 1px solid black;} "
        ".contenu, .contenuborddroit, .contenubordgauche {border-bottom: 1px solid #999999;} "
        ".contenu {border-left: 1px solid grey;} "
        ".contenubordgauche {border-left: 1px solid black;} "
        ".contenuborddroit {border-left: 1px solid grey; border-right: 1px solid black;} "
        ".body, .titre, .titreborddroit, .contenu, .contenuborddroit, .contenubordgauche "
        "{font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px;}</style>\r\n"
        "</head>\r\n<BODY class=body>\r\nSuivi des connexions du <BR><BR>\r\n"
        // First tick: nothing yet.
        "<br><hr align=\"left\" width=\"800px\">09:30:00<br>\r\n"
        "\r\n"
        "<table><tr><td width=440px class=body valign=\"top\">Adresses IP connect\xC3\xA9" "es\r\n"
        "<TABLE cellspacing=\"0\" cellpadding=\"0\"><TR align=center><TD class=titre width=74px>Heure</TD>"
        "<TD class=titre width=240px>IP</TD><TD class=titre width=34px>Etat</TD>"
        "<TD class=titre width=48px>Nb. sus.</TD><TD class=titreborddroit width=48px>Points</TD></TR></TABLE>"
        "</td><td class=body valign=\"top\">\r\n"
        "Postes connect\xC3\xA9s identifi\xC3\xA9s\r\n"
        "</td></tr></table>\r\n"
        // Second tick: one machine entry, its peer-given name escaped; no header.
        "<br><hr align=\"left\" width=\"800px\">10:00:00<br>\r\n"
        "\r\n"
        "<table><tr><td width=440px class=body valign=\"top\">Adresses IP connect\xC3\xA9" "es\r\n"
        "<TABLE cellspacing=\"0\" cellpadding=\"0\"><TR align=center><TD class=titre width=74px>Heure</TD>"
        "<TD class=titre width=240px>IP</TD><TD class=titre width=34px>Etat</TD>"
        "<TD class=titre width=48px>Nb. sus.</TD><TD class=titreborddroit width=48px>Points</TD></TR>"
        "<TR><TD class=contenubordgauche>09:30:00</TD><TD class=contenu>10.0.0.1 - &lt;poste&gt;</TD>"
        "<TD class=contenu>&nbsp;</TD><TD align=\"center\" class=contenu>0</TD>"
        "<TD align=\"center\" class=contenuborddroit>20</TD></TR></TABLE>"
        "</td><td class=body valign=\"top\">\r\n"
        "Postes connect\xC3\xA9s identifi\xC3\xA9s\r\n"
        "</td></tr></table>\r\n";
    EXPECT_EQ(QString::fromUtf8(contenu).toStdString(), QString::fromUtf8(attendu).toStdString());

    // A new day, a new file with its own header; yesterday's is the provider's log.
    horloge.Avancer(24 * 3600000);
    ps->SurTimerStatistiques();
    // The result follows the clock: on 6 March it is the file of the 5th.
    EXPECT_EQ(ps->GetCheminLogVeille(), chemin);
    QFile g(dossier.path() + QStringLiteral("/journaux/connexions_relais/2024-03-06.log"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_TRUE(g.readAll().startsWith("\xEF\xBB\xBF<HTML>\r\n"));
}

// A full disk: no snapshot is added (not half of one, nor an empty new
// file), and the failure reaches the timer's handler and the journal.
TEST_F(ParametreSecurite, AFullDiskAddsNoSnapshotAndSaysSo)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // Records the journal lines written during the test, so that they can be compared at the end;
    // it is registered under the interface identifier of the event journals.
    IPtr<essai::TJournauxNotes> journaux(New<essai::TJournauxNotes>());
    const TAbonnement jeton =
        TSingletonDictionnaireExtensions::EnregistrerExtension(IJournauxEvenements::IID, journaux.get());
    Creer();
    ps->SetDossierProgramme(dossier.path());
    ps->FDossierJournaux = QStringLiteral("journaux");
    ps->FDossierStatistiques = QStringLiteral("connexions_relais");
    const QString chemin = ps->CheminFichierStatistiques(QDate(2024, 3, 5));
    // First case, a file that does not exist yet: the failed write must not leave it behind.
    EXPECT_THROW(essai::SurDisquePlein([&] { ps->SurTimerStatistiques(); }), EWriteError);
    EXPECT_FALSE(QFileInfo::exists(chemin));
    // With room on the disk again the same tick succeeds. Its content is the reference for the
    // second case, where a failed append must leave an existing file unchanged byte for byte.
    ps->SurTimerStatistiques();
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray avant = f.readAll();
    f.close();
    horloge.Avancer(1800000);
    EXPECT_THROW(essai::SurDisquePlein([&] { ps->SurTimerStatistiques(); }), EWriteError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), avant);
    // One line for each of the two failures; the successful tick between them adds none.
    EXPECT_EQ(journaux->Lignes, QStringList(2, QStringLiteral("Interne|Anomalie|Statistiques des connexions non enregistrées")));
}

TEST_F(ParametreSecurite, TimerHandlerCatchesItsErrors)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    Creer();
    // The statistics folder cannot be created under a file.
    QFile bloque(dossier.path() + QStringLiteral("/fichier"));
    // A regular file serves as the program folder: no directory can be created beneath it,
    // whatever rights the test runs with.
    ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
    bloque.close();
    ps->SetDossierProgramme(bloque.fileName());
    ps->FDossierJournaux = QStringLiteral("journaux");
    ps->FDossierStatistiques = QStringLiteral("connexions_relais");
    // Called directly, the handler lets the error out; catching it is the task of the code
    // connected to the timer's signal, exercised next.
    EXPECT_THROW(ps->SurTimerStatistiques(), Exception);
    bool appele = false;
    // DirectConnection runs the connected code inside this statement, so an escaping exception
    // would be seen here. The returned flag is checked as well, since invokeMethod gives false
    // when it cannot call the signal, and the test could then pass with nothing run.
    EXPECT_NO_THROW(appele = QMetaObject::invokeMethod(ps->TimerStatistiques(), "timeout", Qt::DirectConnection));
    EXPECT_TRUE(appele);
}

} // namespace

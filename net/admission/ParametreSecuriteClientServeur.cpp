/*
 * Turns a semicolon-separated settings text into limits, delays and switches on a blacklist and a
 * limiter, both held as plain pointers that may be null. The constructor restores the saved text
 * and switches from XML but does not parse the text; AppliquerTousParametres does that, directly
 * or through Recharger. Values then go from the fields to the two guards through
 * AppliquerAuBlackListage and AppliquerALaLimitation. Associer pushes those fields alone, so the
 * IP entries of the text need a parse after the blacklist is attached. At levels 2 to 4 a timer
 * appends what both guards report to one file per day.
 */
#include "net/admission/ParametreSecuriteClientServeur.h"

#include "core/text/FormateurTexte.h"
#include "core/text/XMLFormateur.h"
#include "core/text/Encodage.h"
#include "core/services/EchecsEcriture.h"
#include "net/wire/TraceSimple.h"
#include "platform/FichiersReguliers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TParametreSecuriteClientServeur, TObjetInterfacable, nullptr, nullptr)

namespace {

const QString SSection = QStringLiteral("PARAMETRESSECURITECLIENTSERVEUR");
const QString STousParametres = QStringLiteral("TOUSPARAMETRES");
const QString SModePasDeBlacklistage = QStringLiteral("MODEPASDEBLACKLISTAGE");
const QString SModeMachine = QStringLiteral("MODEMACHINE");
const QString SVersion = QStringLiteral("version 1.0");
constexpr int32_t VersionSection = 1;

// Delays are TDateTime values counted in days, so a second is 1/86400 and 59 * Minute is just
// under an hour.
constexpr double Seconde = 1.0 / 86400.0;
constexpr double Minute = 1.0 / 1440.0;
constexpr auto EntiteIP = TypeGenreEntiteABlacklister::EntiteIP;
constexpr auto EntiteMachine = TypeGenreEntiteABlacklister::EntiteMachine;

// Multiplies in 64 bits and caps the result, so a raised limit cannot wrap round to a small one:
// 5,000,000 times 1000 gives 4294967295.
Cardinal Multiplier(Cardinal A, Cardinal B)
{
    const uint64_t r = uint64_t(A) * B;
    return r > UINT32_MAX ? UINT32_MAX : Cardinal(r);
}

// Throws on text that is not an integer instead of returning a default, so a malformed number is
// not taken for 0, which would mean level 0 or a switch turned off.
int32_t EntierStrict(const QString& ATexte)
{
    int32_t v = 0;
    if (!TryStrToInt(ATexte, v))
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur entière valide"), {ATexte}));
    return v;
}

} // namespace

// The text starts with a byte order mark, which is only valid as the first character of a file, so
// SurTimerStatistiques adds this header to an empty file only. BODY and HTML are left open because
// later snapshots are appended after it. The style is part of the string given to Format, so a
// percent sign added there would go through Format too.
QString EnteteFichierStatistiques()
{
    const QString police = QStringLiteral("font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px;");
    const QString style =
        QStringLiteral("<style type=\"text/css\">"
                       ".titre {border-left: 1px solid black; border-top: 1px solid black; border-bottom: 1px solid black;} "
                       ".titreborddroit {border-left: 1px solid black; border-top: 1px solid black; "
                       "border-right: 1px solid black; border-bottom: 1px solid black;} "
                       ".contenu, .contenuborddroit, .contenubordgauche {border-bottom: 1px solid #999999;} "
                       ".contenu {border-left: 1px solid grey;} "
                       ".contenubordgauche {border-left: 1px solid black;} "
                       ".contenuborddroit {border-left: 1px solid grey; border-right: 1px solid black;} "
                       ".body, .titre, .titreborddroit, .contenu, .contenuborddroit, .contenubordgauche {") +
        police + QStringLiteral("}</style>");
    const QString format = QStringLiteral("\uFEFF<HTML>\r\n<head>\r\n") + style +
                           QStringLiteral("\r\n</head>\r\n<BODY class=body>\r\nSuivi des connexions du %s<BR><BR>\r\n");
    return Format(format, {QString()});
}

TParametreSecuriteClientServeur::TParametreSecuriteClientServeur(IPersistanceParametresApplicatif* APersistance,
                                                                 THorlogeReseau* AHorloge)
    : TObjetInterfacable(true), FPersistance(APersistance), FTimerStatistiques(std::make_unique<QTimer>()),
      FHorloge(AHorloge ? AHorloge : HorlogeSysteme())
{
    // Thirty minutes, in milliseconds. Only the interval is set here; ActualiserTimerStatistiques
    // decides whether the timer runs.
    FTimerStatistiques->setInterval(1800000);
    // The handler captures this without a context object. That holds because the timer belongs to
    // this object and is destroyed with it, taking the connection along.
    QObject::connect(FTimerStatistiques.get(), &QTimer::timeout, [this] {
        // Nothing may leave a timer's handler: a failed snapshot is traced and skipped.
        try {
            SurTimerStatistiques();
        } catch (const Exception& e) {
            TTraceSimple::Tracer(QStringLiteral("Reseau"), QStringLiteral("Statistiques : ") + e.Message(), 1);
        } catch (const std::exception& e) {
            TTraceSimple::Tracer(QStringLiteral("Reseau"),
                                 QStringLiteral("Statistiques : ") + QString::fromLocal8Bit(e.what()), 1);
        }
    });
    // With the field defaults this gives "version
    // 1.0;NiveauSecurite:3;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:0;". It
    // is built before ChargerXML, which replaces it when a saved text exists and otherwise leaves
    // it in place.
    FTousParametres = SVersion + QStringLiteral(";NiveauSecurite:%1;BOOLEAN:GererParInterdiction:%2;"
                                                "BOOLEAN:FiltrageDesApplications:%3;")
                                     .arg(FNiveauSecurite)
                                     .arg(FGererParInterdiction ? 1 : 0)
                                     .arg(FFiltrageDesApplications ? 1 : 0);
    ChargerXML();
}

// Defined here because the header only forward-declares QTimer, and the unique_ptr needs the
// complete type to delete it.
TParametreSecuriteClientServeur::~TParametreSecuriteClientServeur() = default;

// Neither pointer is owned and either may be null. The level and switches are applied at once, but
// IP entries in FTousParametres are not read again here; calling Recharger afterwards passes them
// on.
void TParametreSecuriteClientServeur::Associer(TClassBlackListageClientServeur* ABlackListage,
                                               TClassLimitationDemandeDePresence* ALimitation)
{
    FBlackListage = ABlackListage;
    FLimitation = ALimitation;
    AppliquerAuBlackListage();
    AppliquerALaLimitation();
}

// Reads the stored text back, then parses it and applies it as if it had just been set, which also
// saves it again and sets the timer.
void TParametreSecuriteClientServeur::Recharger()
{
    ChargerXML();
    AppliquerTousParametres(FTousParametres);
}

// Level 4 takes a snapshot every 10 minutes, levels 2 and 3 every 30; any other level stops the
// timer. Starting a running timer restarts its wait, so each settings change postpones the next
// snapshot by a full interval.
void TParametreSecuriteClientServeur::ActualiserTimerStatistiques()
{
    FTimerStatistiques->setInterval(FNiveauSecurite == 4 ? 600000 : 1800000);
    if (FNiveauSecurite >= 2 && FNiveauSecurite <= 4)
        FTimerStatistiques->start();
    else
        FTimerStatistiques->stop();
}

// The result ends with exactly the separator that callers rely on when they append a folder name
// without adding one.
QString TParametreSecuriteClientServeur::DossierProgramme() const
{
    QString d = FDossierProgramme.isEmpty() ? QCoreApplication::applicationDirPath() : FDossierProgramme;
    if (!d.endsWith(u'/'))
        d += u'/';
    return d;
}

// Gives one file per calendar day, for example 2024-03-05.log. The ISO form of the date makes the
// names sort by day.
QString TParametreSecuriteClientServeur::CheminFichierStatistiques(const QDate& ADate) const
{
    return DossierProgramme() + FDossierJournaux + u'/' + FDossierStatistiques + u'/' +
           ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

// Works from the injected clock's local date, as SurTimerStatistiques does, so both agree on which
// day's file is meant.
QString TParametreSecuriteClientServeur::GetCheminLogVeille()
{
    return CheminFichierStatistiques(FHorloge->Maintenant().date().addDays(-1));
}

// Names and values alternate between question marks: "IPPosteConnecte?" and its list,
// "PosteConnecteIdentifie?" with an empty value, then "DateHeureSaturation?" and the saturations.
// A null guard gives an empty value, so the positions stay the same for whoever splits the text.
QString TParametreSecuriteClientServeur::GetEtatSurveillance()
{
    const QString liste = FBlackListage ? FBlackListage->ProduireChainePourAffichageBlackListIP() : QString();
    const QString saturations =
        FLimitation ? FLimitation->ProduireChainePourAffichageEvenementLimitationDemandeDePresence() : QString();
    return QStringLiteral("IPPosteConnecte?") + liste + QStringLiteral("?PosteConnecteIdentifie??DateHeureSaturation?") +
           saturations + QStringLiteral("?");
}

// The field is set first because AppliquerAuBlackListage reads it. The blacklist is emptied before
// the new limits arrive, so entries scored under the old ones do not carry over.
void TParametreSecuriteClientServeur::SetModePasDeBlacklistage(bool AValeur)
{
    FModePasDeBlacklistage = AValeur;
    if (FBlackListage) {
        FBlackListage->EffacerBlacklist();
        AppliquerAuBlackListage();
    }
    SauvegarderXML();
}

// Follows the same order as SetModePasDeBlacklistage. ChargerXML also calls it, so the save at the
// end can happen in the middle of a load.
void TParametreSecuriteClientServeur::SetModeMachine(bool AValeur)
{
    FModeMachine = AValeur;
    if (FBlackListage) {
        FBlackListage->EffacerBlacklist();
        AppliquerAuBlackListage();
    }
    SauvegarderXML();
}

// Stores and saves the text, then reads it entry by entry into the fields and the guards. ATexte
// may be FTousParametres itself, as when Recharger calls, and the self-assignment is harmless. A
// number that EntierStrict rejects ends the method by exception, before the final apply and the
// timer update.
void TParametreSecuriteClientServeur::AppliquerTousParametres(const QString& ATexte)
{
    FTousParametres = ATexte;
    SauvegarderXML();
    if (FBlackListage)
        FBlackListage->EffacerIP();
    const QStringList entrees = ATexte.split(u';');
    // The first entry must be exactly the version mark; with any other beginning no entry is
    // interpreted.
    if (entrees.value(0) == SVersion) {
        // An empty entry ends the reading. The usual trailing semicolon produces one, and whatever
        // follows a double semicolon is ignored.
        for (qsizetype i = 1; i < entrees.size() && !entrees[i].isEmpty(); ++i) {
            const QString& entree = entrees[i];
            const qsizetype deuxPoints = entree.indexOf(u':');
            // Only the first colon separates the key: "BOOLEAN:GererParInterdiction:1" gives the
            // key BOOLEAN and the rest "GererParInterdiction:1", which its branch splits again.
            const QString cle = deuxPoints < 0 ? entree : entree.left(deuxPoints);
            const QString reste = deuxPoints < 0 ? QString() : entree.mid(deuxPoints + 1);
            if (cle == QLatin1String("IP")) {
                // The fields are start, end, kind and refused kind. value() returns an empty
                // string for a missing field, so a short entry does not read out of bounds.
                const QStringList p = reste.split(u':');
                const QString debut = p.value(0), fin = p.value(1);
                const auto genre = ParametreSecuriteClientServeurDepuisNom(p.value(2));
                const auto refuse = ParametreSecuriteClientServeurDepuisNom(p.value(3));
                if (!FBlackListage)
                    continue;
                // One bound is enough to make the entry a range, and the fourth field then has no
                // effect. With both empty, as in "IP:::A:B", the entry is a rule between kinds A
                // and B.
                if (!debut.isEmpty() || !fin.isEmpty())
                    FBlackListage->AutorisationPlageIP(debut, fin, genre);
                else
                    FBlackListage->InterdictionApplication(genre, refuse);
            } else if (cle == QLatin1String("BOOLEAN")) {
                const QStringList p = reste.split(u':');
                const QString nom = p.value(0);
                if (nom == QLatin1String("GererParInterdiction")) {
                    FGererParInterdiction = EntierStrict(p.value(1)) != 0;
                    if (FBlackListage)
                        FBlackListage->FGererParInterdiction = FGererParInterdiction;
                } else if (nom == QLatin1String("FiltrageDesApplications")) {
                    FFiltrageDesApplications = EntierStrict(p.value(1)) != 0;
                    if (FBlackListage)
                        FBlackListage->FFiltrageDesApplications = FFiltrageDesApplications;
                }
            } else if (cle == QLatin1String("NiveauSecurite")) {
                FNiveauSecurite = EntierStrict(reste);
                AppliquerALaLimitation();
            }
        }
        // Applied after the loop so that the level and switches are all known, whatever order the
        // entries came in.
        AppliquerAuBlackListage();
        AppliquerALaLimitation();
    }
    ActualiserTimerStatistiques();
}

// Recomputes the blacklist's working values from the level and the switches. The order matters:
// the level's table first, then the IP values derived from the machine ones, then the raise for
// FModePasDeBlacklistage, which must act on finished limits.
void TParametreSecuriteClientServeur::AppliquerAuBlackListage()
{
    TClassBlackListageClientServeur* bl = FBlackListage;
    if (!bl)
        return;
    bl->FBLackListageUniquementParIP = !FModeMachine;
    bl->FModePasDeBlacklistage = FModePasDeBlacklistage;
    bl->FGererParInterdiction = FGererParInterdiction;
    bl->FFiltrageDesApplications = FFiltrageDesApplications;

    struct TNiveau {
        TDateTime sortieIP, sortieMachine, permanence;
        int32_t nombre;
        Cardinal m, limiteMachine, valeurSortie;
    };
    // One row each for levels 2, 3 and 4, hence the index FNiveauSecurite - 2. Level 1 has no row
    // because it turns the blacklist off.
    static const TNiveau niveaux[3] = {
        {1 * Minute + 59 * Seconde, 59 * Seconde, 31 * Minute, 1000, 5, 500, 300},
        {1 * Minute + 59 * Seconde, 59 * Seconde, 31 * Minute, 1000, 20, 300, 200},
        {10 * Minute, 5 * Minute, 11 * Minute, 500, 20, 300, 200},
    };
    if (FNiveauSecurite == 1) {
        bl->FDesactiverLaBlackListe = true;
        // Level 1 sets only these two values; the limits and exit delays keep what they had. A
        // level outside 1 to 4 sets nothing from the table either.
        bl->FDelaiDePermanenceDansLaBlackListe = 59 * Minute;
    } else if (FNiveauSecurite >= 2 && FNiveauSecurite <= 4) {
        const TNiveau& n = niveaux[FNiveauSecurite - 2];
        bl->FDesactiverLaBlackListe = false;
        bl->SetDelaiSortieBlackList(EntiteIP, n.sortieIP);
        bl->SetDelaiSortieBlackList(EntiteMachine, n.sortieMachine);
        bl->FDelaiDePermanenceDansLaBlackListe = n.permanence;
        bl->FLimiteNombreEnregistrementBlackList = n.nombre;
        bl->DeclarerEvenement(QStringLiteral("Connexion"), false, true, n.m, 0);
        bl->DeclarerEvenement(QStringLiteral("IdentificationMachine"), true, false, n.m, 0);
        bl->DeclarerEvenement(QStringLiteral("Identification"), true, true, 100, 0);
        bl->DeclarerEvenement(QStringLiteral("Authentification"), true, true, 100, n.m);
        bl->DeclarerEvenement(QStringLiteral("EchangeDonnées"), true, true, 500, 0);
        bl->SetLimiteBlackListage(EntiteMachine, n.limiteMachine);
        bl->SetValeurSortieBlacklistage(EntiteIP, n.valeurSortie);
        bl->SetValeurSortieBlacklistage(EntiteMachine, n.valeurSortie);
    }
    // When only addresses are listed, they take over the machine thresholds, replacing the IP
    // delay and exit value just set. At level 3 the IP limit becomes 300 and its exit delay falls
    // from 1 min 59 s to 59 s.
    if (bl->FBLackListageUniquementParIP) {
        bl->SetLimiteBlackListage(EntiteIP, bl->GetLimiteBlackListage(EntiteMachine));
        bl->SetDelaiSortieBlackList(EntiteIP, bl->GetDelaiSortieBlackList(EntiteMachine));
        bl->SetValeurSortieBlacklistage(EntiteIP, bl->GetValeurSortieBlacklistage(EntiteMachine));
    } else {
        // With machines listed separately, an address gets ten times the machine limit, since
        // several machines can share one address: 3000 against 300 at level 3.
        bl->SetLimiteBlackListage(EntiteIP, Multiplier(bl->GetLimiteBlackListage(EntiteMachine), 10));
    }
    // Raises the limits a thousandfold instead of disabling the list. In machine mode at level 3,
    // that is 3,000,000 for an address and 300,000 for a machine.
    if (FModePasDeBlacklistage) {
        bl->SetLimiteBlackListage(EntiteIP, Multiplier(bl->GetLimiteBlackListage(EntiteIP), 1000));
        bl->SetLimiteBlackListage(EntiteMachine, Multiplier(bl->GetLimiteBlackListage(EntiteMachine), 1000));
    }
}

// Rows are indexed by level - 1, so level 3 allows 100 requests per second and then locks out for
// 20 seconds. A level outside 1 to 4 returns early, which keeps the index in range and the
// limiter's present values.
void TParametreSecuriteClientServeur::AppliquerALaLimitation()
{
    if (!FLimitation || FNiveauSecurite < 1 || FNiveauSecurite > 4)
        return;
    static const Cardinal nombre[4] = {1000, 200, 100, 50};
    static const Cardinal delai[4] = {0, 5, 20, 30};
    FLimitation->FNombreSignalerPresenceParSecondeMaximum = nombre[FNiveauSecurite - 1];
    FLimitation->FDelaiLimitationPourLesDemandesDePresenceEnSecondes = delai[FNiveauSecurite - 1];
}

// Anything missing from the document leaves its field as it was. Only a section of the current
// VersionSection is read.
void TParametreSecuriteClientServeur::ChargerXML()
{
    if (!FPersistance)
        return;
    xmlNodePtr section = nullptr;
    bool anterieure = false;
    int32_t version = 0;
    if (!FPersistance->ChercherSection(SSection, section, anterieure, version) || !section)
        return;
    if (version == VersionSection) {
        if (NoeudExiste(section, STousParametres))
            LireTexteNoeud(section, STousParametres, FTousParametres, FTousParametres);
        // An empty element gives the default. Otherwise only "true", in any letter case, counts as
        // true, so "1" reads as false.
        auto lireBooleen = [&](const QString& ATag, bool ADefaut) {
            QString t;
            LireTexteNoeud(section, ATag, QString(), t);
            return t.isEmpty() ? ADefaut : t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        };
        if (NoeudExiste(section, SModePasDeBlacklistage))
            FModePasDeBlacklistage = lireBooleen(SModePasDeBlacklistage, FModePasDeBlacklistage);
        if (NoeudExiste(section, SModeMachine)) {
            // Saving replaces the section: read before.
            const bool modeMachine = lireBooleen(SModeMachine, FModeMachine);
            // SetModeMachine saves, after which this node may no longer exist; clearing the
            // pointer guards against later use. New elements must therefore be read above this
            // point.
            section = nullptr;
            SetModeMachine(modeMachine);
        }
    }
    // Rewrites a section flagged as earlier, so that it is stored under the current version.
    if (anterieure)
        SauvegarderXML();
}

// Writes the three stored values into the section, then saves the document. The level and the
// other two switches have no element of their own: they live inside FTousParametres.
void TParametreSecuriteClientServeur::SauvegarderXML()
{
    if (!FPersistance)
        return;
    xmlNodePtr section = nullptr;
    FPersistance->GetSection(SSection, VersionSection, true, section);
    if (!section)
        return;
    xmlNodePtr element = nullptr;
    AjouterElementTexte(section, STousParametres, FTousParametres, element);
    AjouterElementBooleen(section, SModePasDeBlacklistage, FModePasDeBlacklistage, element);
    AjouterElementBooleen(section, SModeMachine, FModeMachine, element);
    FPersistance->Sauvegarder();
}

// Creates the folder if needed, then appends one HTML block. Failures are thrown; the timer's
// handler catches them, but a direct caller has to do so itself.
void TParametreSecuriteClientServeur::SurTimerStatistiques()
{
    const QString dossierJournaux = DossierProgramme() + FDossierJournaux;
    const QString dossier = dossierJournaux + u'/' + FDossierStatistiques;
    if (!QDir().mkpath(dossier))
        throw EOSError(Format(QStringLiteral("Impossible de créer le dossier %s"), {dossier}));
    // The clock is read once, so the file name and the time printed in the snapshot agree even
    // around midnight.
    const QDateTime maintenant = FHorloge->Maintenant();
    const QString chemin = CheminFichierStatistiques(maintenant.date());
    // The snapshot is made whole in memory, then added to the file in one
    // checked write: a full disk leaves the file as it was and says so.
    auto instantane = [&](qint64 ATaille) {
        TMemoryStream memoire;
        // An empty file gets the HTML header first; later snapshots of the day pass an empty one.
        Possede<TFormateurTexte> f(New<TFormateurTexte>(TEncodage::UTF8(), QStringLiteral("  "),
                                                        ATaille == 0 ? EnteteFichierStatistiques() : QString(),
                                                        false, &memoire, 1));
        TFormateurTexte& formateur = *f;
        formateur.EcrireTexte(QStringLiteral("<br><hr align=\"left\" width=\"800px\">") +
                              FormaterHeureLongue(maintenant) + QStringLiteral("<br>"));
        formateur.EcrireTexte(FLimitation
                                  ? FLimitation->ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence()
                                  : QString());
        formateur.EcrireTexte(
            QStringLiteral("<table><tr><td width=440px class=body valign=\"top\">Adresses IP connectées"));
        formateur.EcrireTexte((FBlackListage ? FBlackListage->ProduireChainePourAffichageHTMLBlackListIP() : QString()) +
                              QStringLiteral("</td><td class=body valign=\"top\">"));
        formateur.EcrireTexte(QStringLiteral("Postes connectés identifiés"));
        formateur.EcrireTexte(QStringLiteral("</td></tr></table>"));
        // The formatter writes into memoire through a pointer, so it is released before the bytes
        // are taken and anything it still writes at that moment is included.
        f.reset();
        return memoire.Data();
    };
    QString erreur;
    if (!platform::AjouterAuFichier(chemin, instantane,
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther,
                                    &erreur)) {
        // The failure is reported to the application and also thrown, so the caller knows that no
        // snapshot was recorded.
        SignalerEchecEcriture(QStringLiteral("Statistiques des connexions non enregistrées"), erreur);
        throw EWriteError(erreur);
    }
}

} // namespace sorv

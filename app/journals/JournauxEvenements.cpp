/*
 * Records application events in two places: an HTML page whose entries are script calls, and the
 * system log. TJournaux holds one journal of each kind and passes every event to those present and
 * active; each journal then filters it by its own table of categories and activation levels. The
 * HTML journal opens its file on first use, makes sure the page comes first, turns a file that has
 * grown too large into a dated backup, then appends one line per entry. CreerJournaux has to run
 * before categories are added or events written, because calls made while the journals are null do
 * nothing. The two Ecrire methods of the journals swallow exceptions, so a failed event does not
 * disturb the code that reports it.
 */
#include "app/journals/JournauxEvenements.h"

#include "core/object/ExceptionIgnoree.h"
#include "core/services/EchecsEcriture.h"
#include "core/services/InformationApplicationIntf.h"
#include "platform/DossiersConnus.h"
#include "platform/FichiersReguliers.h"
#include "platform/JournalSysteme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TCustomJournalEvenements, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TJournalEvenementsHTML, TCustomJournalEvenements, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TJournalEvenementsWindows, TCustomJournalEvenements, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TJournaux, TObjetInterfacable, nullptr, nullptr)

namespace {

// The result indexes both FJournaux and FActifs, which have two slots each. Any genre other than
// GJE_HTML gives 1, the system log, so a new genre needs its own case here and larger arrays.
size_t Indice(TypeGenreJournalEvenements g)
{
    return g == TypeGenreJournalEvenements::GJE_HTML ? 0 : 1;
}

// A failed backup is tried again after this, not at every entry.
constexpr int DelaiNouvelleSauvegarde = 60; // seconds
// How far back from its end a journal is looked at for a cut entry.
constexpr int64_t FinRelue = 1024 * 1024;

// The system log's source for the program, as the system-log journal names it.
QString SourceJournalSysteme()
{
    // completeBaseName drops just the last extension: "prog.v2.bin" gives "prog.v2" and then the
    // blank. The constructor of TJournalEvenementsWindows builds its source the same way; the two
    // have to stay equal for lost entries to be logged under the same name.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u' ';
}

} // namespace

// ------------------------------------------------------------- categories

TCustomJournalEvenements::TCustomJournalEvenements() : TObjetInterfacable(true)
{
    // Every journal starts with this category, at level 1: its events of level 0 or 1 are written,
    // those of level 2 and above are not.
    AjouterCategorie(QStringLiteral("Interne"), QStringLiteral("Interne"), QStringLiteral("Interne"), 1, true, 1, 1);
}

// An identifier already present has its category replaced, level included, and the old object is
// destroyed. A pointer obtained earlier from CategorieActive for that identifier must not be used
// afterwards.
void TCustomJournalEvenements::AjouterCategorie(const QString& AIdent, const QString& ANom,
                                                const QString& ADescription, uint32_t AIDMessages,
                                                bool AObligatoire, uint32_t ANiveauActivationMax,
                                                uint32_t ANiveauActivation)
{
    auto c = std::make_unique<TCategorie>();
    c->FIdent = AIdent;
    c->FNom = ANom;
    c->FDescription = ADescription;
    c->FObligatoire = AObligatoire;
    // Stored signed; the system-log journal casts it back to uint32_t, so the identifier comes out
    // unchanged.
    c->FIDMessages = int32_t(AIDMessages);
    c->FNiveauActivation = ANiveauActivation;
    c->FNiveauActivationMax = ANiveauActivationMax;
    FCategories[AIdent] = std::move(c);
}

// An unknown identifier is ignored: no category is created for it.
void TCustomJournalEvenements::SetNiveauActivation(const QString& AIdent, uint32_t ANiveau)
{
    const auto it = FCategories.find(AIdent);
    if (it != FCategories.end())
        it->second->FNiveauActivation = ANiveau;
}

// A higher event level means more detail: with the category at level 2, events of level 0 to 2
// pass and one of level 3 gives null. An unknown category gives null too, so its events are
// dropped. The journal keeps ownership of the object returned.
const TCategorie* TCustomJournalEvenements::CategorieActive(const QString& AIdent, uint32_t ANiveau) const
{
    const auto it = FCategories.find(AIdent);
    return it != FCategories.end() && it->second->FNiveauActivation >= ANiveau ? it->second.get() : nullptr;
}

// ------------------------------------------------------------ HTML journal

QString EchapperValeurJournal(const QString& AValeur)
{
    // Works on UTF-16 units one by one. Surrogate pairs match none of the cases and are copied as
    // they are.
    QString r;
    r.reserve(AValeur.size() + 8);
    for (qsizetype i = 0; i < AValeur.size(); ++i) {
        const char16_t c = AValeur[i].unicode();
        switch (c) {
        case u'\\': r += QStringLiteral("\\\\"); break;
        case u'"': r += QStringLiteral("\\\""); break;
        case u'\'': r += QStringLiteral("\\'"); break;
        case u'\r':
            // A CR LF pair becomes one line break in the page, and the extra increment skips the
            // LF so that it is not escaped a second time. A lone CR, even as the last character,
            // keeps its own escape.
            if (i + 1 < AValeur.size() && AValeur[i + 1] == u'\n') {
                r += QStringLiteral("\\n");
                ++i;
            } else {
                r += QStringLiteral("\\r");
            }
            break;
        case u'\n': r += QStringLiteral("\\n"); break;
        default:
            // Markup characters and controls as code points: "</script>" or an
            // entity cannot form, a line cannot break.
            if (c < 0x20 || c == 0x7F || c == u'<' || c == u'>' || c == u'&' || c == 0x2028 || c == 0x2029)
                r += QStringLiteral("\\u") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
            else
                r += QChar(c);
        }
    }
    return r;
}

// Sets up paths and defaults but does not open the journal file; that waits for the first entry,
// display or stream request. The folder is created before the leftovers in it are looked for.
TJournalEvenementsHTML::TJournalEvenementsHTML(const QString& ADossier, const QString& ANomFichier,
                                               const QString& ASousDossier)
{
    Dossier = ADossier;
    if (Dossier.isEmpty()) {
        IPtr<IInformationApplication> info;
        Dossier = TryGetInformationApplication(info) ? info->GetRepertoire(1, 4, true)
                                                     : platform::DossierDonneesUtilisateur() + QStringLiteral("/Korvane");
    }
    Dossier = QDir::cleanPath(Dossier + u'/' +
                              (ASousDossier.isEmpty() ? QStringLiteral("JournalEvenements") : ASousDossier));
    QDir().mkpath(Dossier);
    NomFichier = ANomFichier.isEmpty() ? QStringLiteral("Journal") : ANomFichier;
    // What backups killed midway left behind.
    platform::SupprimerTemporaires(Dossier, [this](const QString& c) { return EstNomSauvegarde(c); });
    DossierTemporaire = platform::DossierPriveUtilisateur();
    // The clock and the opener are plain functions that SetHorloge and SetOuvreur can replace. The
    // clock dates the entries, names the backups and sets the delay between backup attempts.
    FHorloge = [] { return QDateTime::currentDateTime(); };
    FOuvreur = [](const QString& f) { QProcess::startDetached(QStringLiteral("xdg-open"), {f}); };
}

void TJournalEvenementsHTML::BeforeDestruction()
{
    Formateur.reset();
    inherited::BeforeDestruction();
}

QString TJournalEvenementsHTML::GetNomFichier()
{
    return Dossier + u'/' + NomFichier + Extension;
}

void TJournalEvenementsHTML::Ouvrir()
{
    if (Formateur)
        return;
    // Unbuffered: each entry reaches the file as it is written, and a write
    // that fails is known at once.
    Formateur = std::make_unique<TFluxFichierSimple>(GetNomFichier(), TModeFichier::LectureEcriture, true);
    CouperEntreeInachevee();
}

// Called right after the file is opened. It relies on an entry holding no raw line break, since
// EchapperValeurJournal escapes them: the last CR LF in the file therefore marks the end of the
// last whole line.
void TJournalEvenementsHTML::CouperEntreeInachevee()
{
    const int64_t taille = Formateur->GetSize();
    const int64_t lu = std::min(taille, FinRelue);
    if (lu == 0)
        return;
    QByteArray fin(lu, Qt::Uninitialized);
    Formateur->Seek(taille - lu, TSeekOrigin::soBeginning);
    // A file that ends with CR LF is complete and left alone. A lone CR at the end counts as cut,
    // because the line ending itself was not finished.
    if (Formateur->Read(fin.data(), lu) != lu || fin.endsWith("\r\n"))
        return;
    // The partial page is tested before the last line end. A cut page may hold line ends of its
    // own, and trimming it to one of them would leave a file that is not empty, which
    // EcrireEnteteSiAbsent would take for one that has its page.
    const QByteArray page = EnteteJournalHTML().toUtf8() + "\r\n";
    const qsizetype ligne = fin.lastIndexOf("\r\n");
    if (taille < page.size() && page.startsWith(fin))
        Formateur->SetSize(0); // the page itself was cut: it is written again
    else if (ligne >= 0)
        Formateur->SetSize(taille - lu + ligne + 2);
    // Else no line end in sight: no entry of ours to cut.
}

// The pointer is only borrowed: it dies when the journal is destroyed, or when
// EcrireEnteteSiAbsent finds the file removed and reopens it. Moving its position does no harm to
// later entries, as EcrireLigne seeks to the end first.
TStream* TJournalEvenementsHTML::GetFlux()
{
    Ouvrir();
    return Formateur.get();
}

// Needs Formateur open, which EcrireEnteteSiAbsent sees to before any entry is written.
bool TJournalEvenementsHTML::EcrireLigne(const QString& ATexte)
{
    const QByteArray b = ATexte.toUtf8() + "\r\n";
    // The end of the file is also the size to return to on failure: if 40 bytes of a 120-byte line
    // go in at 5000, the file is set back to 5000.
    const int64_t avant = Formateur->Seek(0, TSeekOrigin::soEnd);
    const int64_t ecrit = Formateur->Write(b.constData(), b.size());
    if (ecrit == b.size()) {
        FEchecEcritureSignale = false;
        return true;
    }
    QString erreur = QStringLiteral("Impossible d'écrire le fichier %1").arg(GetNomFichier());
    // The size is checked as well as the count, in case a write reported as failed still made the
    // file grow. If cutting back fails too, that error joins the message and the remains are left
    // for CouperEntreeInachevee at the next opening.
    if (ecrit > 0 || Formateur->GetSize() > avant) {
        // Back to the last whole entry: the next one starts on its own line.
        try {
            Formateur->SetSize(avant);
        } catch (const Exception& e) {
            erreur += QStringLiteral(" ; ") + e.Message();
        }
    }
    SignalerEntreePerdue(erreur);
    return false;
}

void TJournalEvenementsHTML::SignalerEntreePerdue(const QString& AErreur)
{
    // One report per run of failures; EcrireLigne clears the flag at its next success.
    if (FEchecEcritureSignale)
        return;
    FEchecEcritureSignale = true;
    // Not in the journal that failed: on the error output and in the system
    // log, whether or not the system-log journal is active.
    const QString message = QStringLiteral("Journal d'évènements : entrée perdue, %1").arg(AErreur);
    qCCritical(lcFichiers, "%s", qUtf8Printable(message));
    platform::EnvoyerJournalSysteme(platform::TypeEvenementSysteme::Erreur, SourceJournalSysteme(), 1, message);
}

bool TJournalEvenementsHTML::EcrireEnteteSiAbsent()
{
    // Removed under us: start a new file. Left empty (a stop in the middle
    // of a rotation): entries without the page would not show.
    if (!QFileInfo::exists(GetNomFichier())) {
        // The stream has to be dropped first: Ouvrir returns at once while one exists, and entries
        // would go on to a file that no longer has a name.
        Formateur.reset();
        QDir().mkpath(Dossier);
    }
    Ouvrir();
    // The size is read after Ouvrir because opening may have emptied a file whose page was cut.
    // The page is written only into an empty file.
    return Formateur->GetSize() > 0 || EcrireLigne(EnteteJournalHTML());
}

// Writes without looking at categories or size. That lets Sauvegarder add its own notes without
// starting another rotation.
bool TJournalEvenementsHTML::EcrireEvenement(const QString& ANom, const QString& APriorite, const QString& AInfos,
                                             const QString& ADetail, const QString& ADate, const QString& AHeure)
{
    // The order is that of the arguments in the script call, so it cannot change without the page
    // changing too.
    const QStringList valeurs = {QString::number(QCoreApplication::applicationPid()), ANom, APriorite, AInfos,
                                 ADetail, ADate, AHeure};
    QStringList cites;
    for (const QString& v : valeurs)
        cites << u'"' + EchapperValeurJournal(v) + u'"';
    return EcrireLigne(QStringLiteral("<SCRIPT>AjouterEvenement (") + cites.join(QStringLiteral(", ")) +
                       QStringLiteral(");</SCRIPT>"));
}

void TJournalEvenementsHTML::Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                                    const QString& ADetail, uint32_t ANiveau)
{
    try {
        const TCategorie* c = CategorieActive(ACategorie, ANiveau);
        if (!c)
            return;
        if (!EcrireEnteteSiAbsent())
            return;
        // Read once, so that the entry, the backup's name and the note about the rotation all
        // carry the same time.
        const QDateTime maintenant = FHorloge();
        // Day/month/year whatever the locale: the page parses that form.
        const QString heure = maintenant.time().toString(QStringLiteral("hh:mm:ss:zzz"));
        const QString date = maintenant.date().toString(QStringLiteral("dd/MM/yyyy"));
        // The size is tested before the entry is added, so a file may pass TailleMax by the entry
        // that crosses it, and the next entry triggers the backup. Exactly 1000000 bytes does not.
        // While backups fail, entries still go to the same, growing file.
        if (Formateur->GetSize() > TailleMax && SauvegardeDue(maintenant))
            Sauvegarder(maintenant, date, heure);
        EcrireEvenement(c->FNom, APriorite, AInfos, ADetail, date, heure);
    } catch (...) {
        // The event is lost; the writer never hears of it.
        SignalerExceptionIgnoree("HTML event journal", TNiveauExceptionIgnoree::Critique);
    }
}

void TJournalEvenementsHTML::Sauvegarder(const QDateTime& AMaintenant, const QString& ADate, const QString& AHeure)
{
    const QString sauvegarde = Dossier + u'/' + PrefixeSauvegarde + u'_' +
                               AMaintenant.toString(QStringLiteral("dd_MM_yy__hh_mm_ss_zzz")) + Extension;
    // The journal is cut only once its backup is whole on disk. Otherwise it
    // is kept, the failure said once, and an entry past the limit tries
    // again a while later: a copy of the whole journal at every entry would
    // only add to a full disk's load.
    QString erreur;
    platform::CopierFichier(GetNomFichier(), sauvegarde, QFile::permissions(GetNomFichier()), &erreur);
    if (!erreur.isEmpty()) {
        FProchaineSauvegarde = AMaintenant.addSecs(DelaiNouvelleSauvegarde);
        if (!FEchecSauvegardeSignale) {
            FEchecSauvegardeSignale = true;
            qCCritical(lcFichiers, "Sauvegarde du journal impossible, il est gardé : %s", qUtf8Printable(erreur));
            EcrireEvenement(QStringLiteral("Interne"), SJournalAnomalie, QStringLiteral("Sauvegarde du journal impossible"),
                            erreur, ADate, AHeure);
        }
        return;
    }
    FEchecSauvegardeSignale = false;
    FProchaineSauvegarde = QDateTime();
    // The same open stream is emptied rather than the file replaced. If the program stops before
    // the page is written, the empty file gets its page at the next entry.
    Formateur->SetSize(0);
    if (EcrireLigne(EnteteJournalHTML()))
        EcrireEvenement(QStringLiteral("Interne"), SJournalInformations, QStringLiteral("Taille maximale atteinte"),
                        QStringLiteral("Sauvegarde dans le fichier : ") + sauvegarde, ADate, AHeure);

    // The oldest go, down to the number kept, however many a loop of failed
    // rotations left.
    const QFileInfoList sauvegardes = Sauvegardes();
    // Both operands are signed: with 3 backups and 10 kept the bound is -7 and nothing is removed.
    // With 12, indexes 0 and 1 go, the two oldest. The backup just made is counted, so a maximum
    // of 0 removes it too.
    for (qsizetype i = 0; i < sauvegardes.size() - qsizetype(NombreMaxSauvegardes); ++i)
        QFile::remove(sauvegardes[i].absoluteFilePath());
}

// After a failure at 10:00:00 the next try is set to 10:01:00. At 10:00:30 this is false, at
// 10:01:00 true, and with the clock put back to 09:59:59 true as well, being earlier than the
// failure itself. An invalid time means no failure is pending.
bool TJournalEvenementsHTML::SauvegardeDue(const QDateTime& AMaintenant) const
{
    // A clock put back does not put the next try off.
    return !FProchaineSauvegarde.isValid() || AMaintenant >= FProchaineSauvegarde ||
           AMaintenant < FProchaineSauvegarde.addSecs(-DelaiNouvelleSauvegarde);
}

bool TJournalEvenementsHTML::EstNomSauvegarde(const QString& ANom) const
{
    // "<prefix>_dd_mm_yy__hh_mm_ss_zzz<extension>", as a rotation names it.
    const QRegularExpression date(QStringLiteral("^_\\d\\d_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d_\\d\\d\\d$"));
    // With the prefix "Backup" and the extension ".log", a 33-character name leaves 33 - 6 - 4 =
    // 23 characters for the date pattern. The pattern has to follow the format string used in
    // Sauvegarder.
    return ANom.startsWith(PrefixeSauvegarde) && ANom.endsWith(Extension) &&
           date.match(ANom.mid(PrefixeSauvegarde.size(),
                               ANom.size() - PrefixeSauvegarde.size() - Extension.size()))
               .hasMatch();
}

QFileInfoList TJournalEvenementsHTML::Sauvegardes() const
{
    QFileInfoList sauvegardes;
    for (const QFileInfo& f : QDir(Dossier).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString nom = f.fileName();
        const QString cible = platform::CibleTemporaire(nom);
        // The prefix alone makes a file count as a backup; the full name form serves only to
        // recognise the temporary files of a copy, which are left out.
        if (nom.startsWith(PrefixeSauvegarde) && !(!cible.isEmpty() && EstNomSauvegarde(cible)))
            sauvegardes << f;
    }
    // By creation (modification where the file system keeps no creation
    // time).
    auto creation = [](const QFileInfo& f) { return f.birthTime().isValid() ? f.birthTime() : f.lastModified(); };
    // Ties on creation go to the modification time, then to the name. Names are unique within a
    // folder, so the order is total and the choice of the oldest does not vary between calls.
    std::sort(sauvegardes.begin(), sauvegardes.end(), [&](const QFileInfo& a, const QFileInfo& b) {
        if (creation(a) != creation(b))
            return creation(a) < creation(b);
        if (a.lastModified() != b.lastModified())
            return a.lastModified() < b.lastModified();
        return a.fileName() < b.fileName();
    });
    return sauvegardes;
}

void TJournalEvenementsHTML::Afficher()
{
    try {
        // Gives a journal with no entry yet its page, so there is a file to show.
        EcrireEnteteSiAbsent();
        if (DossierTemporaire.isEmpty())
            return;
        const QString copie = DossierTemporaire + u'/' + NomFichier + QStringLiteral(".html");
        // QFile::copy does not overwrite, so the copy of an earlier display has to go first. The
        // new one is a snapshot: entries written later do not appear in it.
        QFile::remove(copie);
        if (QFile::copy(GetNomFichier(), copie) && FOuvreur)
            FOuvreur(copie);
    } catch (...) {
        // Showing the journal is the user's convenience; the entries are kept.
        SignalerExceptionIgnoree("showing the HTML event journal");
    }
}

// ------------------------------------------------------------- system log

TEventLogger::TEventLogger(const QString& ANomSource) : FNomSource(ANomSource)
{
    AjouterClesDeRegistre(QString());
}

void TEventLogger::AjouterClesDeRegistre(const QString&)
{
    // syslog needs no source registration: the name travels in each
    // message, and nothing is written to the machine settings.
}

void TEventLogger::LogMessage(const QString& AMessage, uint32_t AEventType, uint32_t AMessageID, uint16_t)
{
    FHandleMessage = true;
    platform::TypeEvenementSysteme t = platform::TypeEvenementSysteme::Erreur;
    // The values are the event types of the Windows event log. 1 is the error type and falls to
    // the default, as does any value not listed. The category argument is not passed on.
    switch (AEventType) {
    case 2: t = platform::TypeEvenementSysteme::Avertissement; break;
    case 4: t = platform::TypeEvenementSysteme::Information; break;
    case 8: t = platform::TypeEvenementSysteme::SuccesAudit; break;
    case 16: t = platform::TypeEvenementSysteme::EchecAudit; break;
    default: break;
    }
    platform::EnvoyerJournalSysteme(t, FNomSource, AMessageID, AMessage);
}

void TEventLogger::EcrireMessageErreur(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie)
{
    LogMessage(AMessage, 1, AMessageID, ACategorie);
}

void TEventLogger::EcrireMessageAvertissement(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie)
{
    LogMessage(AMessage, 2, AMessageID, ACategorie);
}

void TEventLogger::EcrireMessageInformation(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie)
{
    LogMessage(AMessage, 4, AMessageID, ACategorie);
}

void TEventLogger::EcrireMessageSuccesSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie)
{
    LogMessage(AMessage, 8, AMessageID, ACategorie);
}

void TEventLogger::EcrireMessageEchecSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie)
{
    LogMessage(AMessage, 16, AMessageID, ACategorie);
}

TJournalEvenementsWindows::TJournalEvenementsWindows()
    : FLogger(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u' ')
{
    FLogger.AjouterClesDeRegistre(QCoreApplication::applicationFilePath());
}

// Same filter as the HTML journal, but the text starts with the category's identifier where the
// page shows its name. A priority that matches none of the four tested is sent as an error.
void TJournalEvenementsWindows::Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                                       const QString& ADetail, uint32_t ANiveau)
{
    try {
        const TCategorie* c = CategorieActive(ACategorie, ANiveau);
        if (!c)
            return;
        const QString message = ACategorie + QStringLiteral("\r\n") + AInfos + QStringLiteral("\r\n") + ADetail +
                                QStringLiteral("\r\n");
        const uint32_t id = uint32_t(c->FIDMessages);
        if (APriorite == SJournalInformations)
            FLogger.EcrireMessageInformation(message, id, 0);
        else if (APriorite == SJournalAvertissement)
            FLogger.EcrireMessageAvertissement(message, id, 0);
        else if (APriorite == SJournalSuccesSecurite)
            FLogger.EcrireMessageSuccesSecurite(message, id, 0);
        else if (APriorite == SJournalEchecSecurite)
            FLogger.EcrireMessageEchecSecurite(message, id, 0);
        else
            FLogger.EcrireMessageErreur(message, id, 0);
    } catch (...) {
        // The event is lost; the writer never hears of it.
        SignalerExceptionIgnoree("system event journal", TNiveauExceptionIgnoree::Critique);
    }
}

// ---------------------------------------------------------------- the pair

void TJournaux::CreerJournaux()
{
    // New journals know only the "Interne" category, so a second call would lose the categories
    // and levels set since the first. Both slots are filled before the pending failures are
    // written, since Ecrire skips an empty one.
    FJournaux[0] = IPtr<IJournalEvenements>(New<TJournalEvenementsHTML>());
    FJournaux[1] = IPtr<IJournalEvenements>(New<TJournalEvenementsWindows>());
    // The files that could not be written before the journal was open.
    EcrireEchecsEnAttente(*this);
}

void TJournaux::BeforeDestruction()
{
    // Releases this object's references to the journals. The methods that test for null do nothing
    // from here on.
    FJournaux[0] = nullptr;
    FJournaux[1] = nullptr;
    inherited::BeforeDestruction();
}

void TJournaux::Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                       const QString& ADetail, uint32_t ANiveau)
{
    for (size_t i = 0; i < 2; ++i)
        if (FJournaux[i] && FActifs[i])
            FJournaux[i]->Ecrire(ACategorie, APriorite, AInfos, ADetail, ANiveau);
}

void TJournaux::AjouterCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                                 uint32_t AIDMessages, bool AObligatoire, uint32_t ANiveauActivationMax,
                                 uint32_t ANiveauActivation)
{
    // Activity is not looked at, unlike in Ecrire: a journal switched off keeps its categories and
    // levels up to date and can be switched on again at any time.
    for (auto& j : FJournaux)
        if (j)
            j->AjouterCategorie(AIdent, ANom, ADescription, AIDMessages, AObligatoire, ANiveauActivationMax,
                                ANiveauActivation);
}

void TJournaux::SetNiveauActivation(const QString& AIdent, uint32_t ANiveau)
{
    for (auto& j : FJournaux)
        if (j)
            j->SetNiveauActivation(AIdent, ANiveau);
}

void TJournaux::SetActif(TypeGenreJournalEvenements AGenre, bool AActif)
{
    FActifs[Indice(AGenre)] = AActif;
}

IPtr<IJournalEvenements> TJournaux::GetJournal(TypeGenreJournalEvenements AGenre)
{
    return FJournaux[Indice(AGenre)];
}

QString TJournaux::GetNomFichier(TypeGenreJournalEvenements AGenre)
{
    // The system-log journal does not offer the file interface, so its genre gives an empty name
    // here and a null stream in GetFlux.
    IPtr<IJournalEvenementsFichier> f = Query<IJournalEvenementsFichier>(FJournaux[Indice(AGenre)].get());
    return f ? f->GetNomFichier() : QString();
}

TStream* TJournaux::GetFlux(TypeGenreJournalEvenements AGenre)
{
    IPtr<IJournalEvenementsFichier> f = Query<IJournalEvenementsFichier>(FJournaux[Indice(AGenre)].get());
    return f ? f->GetFlux() : nullptr;
}

// Shows the journal even when it is switched off; before CreerJournaux it does nothing.
void TJournaux::Afficher(TypeGenreJournalEvenements AGenre)
{
    if (auto& j = FJournaux[Indice(AGenre)])
        j->Afficher();
}

} // namespace sorv

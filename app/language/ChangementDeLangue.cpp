/*
 * Chooses a language module from Config.lng, refreshes its file from a web folder when one is
 * configured, loads it and attaches it to the code modules. A locale becomes a long and a short
 * key, the keys select a path, and Charger takes that path through refresh, load, the listeners'
 * consent, attachment and notification, in that order. One shared instance holds the listeners and
 * the cached Config.lng text. A separate record carries a postponed refresh from Charger to a
 * background thread, so a load must come before the launch, and the stop must end that thread
 * before its receiver is deleted.
 */
#include "app/language/ChangementDeLangue.h"

#include "app/files/FichierAtomique.h"
#include "app/files/FichierTexte.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/http/ClientHttp.h"
#include "app/http/UrlDecomposee.h"
#include "app/language/ChainesRessources.h"
#include "app/language/ModulesCode.h"
#include "app/language/Traduction.h"
#include "core/object/ClasseFinalisable.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/text/Encodage.h"
#include "core/text/Hachage.h"
#include "core/types/Traceur.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <openssl/crypto.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TModuleDeRessources, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TChangementDeLangue, TObject, nullptr, nullptr)

namespace {

// Empty means that the running executable's own folder is used. Being local to the function, the
// string is built on first use, whatever the order in which static objects start.
QString& DossierDefini()
{
    static QString d;
    return d;
}

std::function<bool()>& TestModeService()
{
    static std::function<bool()> t;
    return t;
}

// Nothing is downloaded in service mode.
bool EstEnModeService()
{
    // A test set by DefinirTestModeService replaces the service object's answer entirely and is
    // called again at each load, so its answer may change over time.
    if (TestModeService())
        return TestModeService()();
    return TServiceNTKorvane::Instance().EstLance();
}

// A run without a display refreshes its module in the background, once it
// serves: a web server that stalls must not hold the listener back.
struct TMiseAJourDifferee {
    // An empty Fichier means that nothing is postponed; Charger fills it together with Url.
    QString Fichier;
    QString Url;
    // Stays set after the thread has finished, until the stop deletes it: that is what keeps a
    // second launch from starting.
    QThread* Thread = nullptr;
    // On the main thread: the refreshed module is loaded there.
    QObject* Recepteur = nullptr;
    // Survives a stop, so that the finaliser is registered once even if refreshes are launched
    // several times.
    bool Enregistree = false;
};

TMiseAJourDifferee& Differee()
{
    // Outlives the finaliser that ends the refresh at exit.
    static auto* d = new TMiseAJourDifferee;
    return *d;
}

// The digest text a server publishes: 32 hexadecimal digits, either case.
bool EstEmpreinteMD5(const QString& ATexte)
{
    if (ATexte.size() != 32)
        return false;
    for (QChar c : ATexte)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return false;
    return true;
}

// The length is narrowed to 32 bits for CalculerMD5, so callers must bound the size of what they
// pass; the local file is measured before it is read.
QString MD5Hexa(const QByteArray& AOctets)
{
    uint8_t empreinte[TailleMD5];
    CalculerMD5(AOctets.constData(), uint32_t(AOctets.size()), empreinte);
    QString texte;
    MD5EnHexa(empreinte, texte);
    return texte;
}

// A digest answer or a module beyond what it can be is no answer.
constexpr int64_t TailleMaximaleEmpreinte = 1024;

} // namespace

// Set the folder before Config.lng is first read: text already cached by the shared instance is
// not dropped here, while module paths would follow the new folder at once.
void DefinirDossierExecutable(const QString& ADossier)
{
    DossierDefini() = ADossier;
}

void DefinirTestModeService(std::function<bool()> ATest)
{
    TestModeService() = std::move(ATest);
}

// ------------------------------------------------------------------ module

TModuleDeRessources::TModuleDeRessources(const QString& ANomFichier, TCustomTraceur* ATraceur)
    : FNomFichier(ANomFichier), FTraceur(ATraceur)
{
}

TModuleDeRessources::~TModuleDeRessources() = default;

void TModuleDeRessources::Tracer(const QString& ALigne)
{
    if (FTraceur)
        FTraceur->TracerChaine(ALigne);
}

// Loads on first need and keeps the result. A failure is traced but not remembered, so the next
// call tries the file again; this lets a module fetched in between be found.
HModuleLangue TModuleDeRessources::Handle(bool AAppelantProprietaire)
{
    if (!FDernierHandle) {
        QString raison;
        FDernierHandle = TModuleLangue::Charger(FNomFichier, &raison);
        if (!FDernierHandle)
            Tracer(FNomFichier + QStringLiteral(" : ") + raison);
    }
    if (!AAppelantProprietaire)
        return FDernierHandle;
    // Giving the handle up empties the field, which is why the next call reads the file again and
    // yields a separate module.
    return std::exchange(FDernierHandle, nullptr);
}

bool TModuleDeRessources::MettreAJour(const QString& AUrlDossier)
{
    // The two parts are joined as they stand, so the folder URL must end with its slash. Only the
    // file name of the local path is sent, not its folder.
    const QString distant = AUrlDossier + QFileInfo(FNomFichier).fileName();
    TypeUrlDecomposee url;
    url.SetUrlComplete(distant);
    Tracer(QStringLiteral("Mise à jour de ") + FNomFichier + QStringLiteral(" depuis ") + url.UrlSansIdentifiants());
    // Plain http would let anyone on the way swap the module.
    if (!url.Https && !EstHoteBouclage(url.NomServeur))
        throw Exception(LoadResString(rs::ChangementDeLangue_RS_MiseAJourNonSecurisee));

    // One client and one authentication header serve both requests below, the digest's and the
    // module's.
    TClientHttp client(url.NomServeur, url.PortIp);
    QString entete;
    url.AutentificationBasique(entete);

    // Stays empty when the file is absent, too large or cannot be opened, which forces a download.
    QString empreinteLocale;
    {
        QFile f(FNomFichier);
        if (f.exists() && f.size() <= TailleMaximaleModuleLangue && f.open(QIODevice::ReadOnly))
            empreinteLocale = MD5Hexa(f.readAll());
    }
    // The published digest serves both to skip the download and to check
    // the downloaded module. A failed request, or an answer that is no
    // digest, leaves none: the module counts as out of date.
    QString empreinteDistante;
    {
        TRequeteHttp requete(client, QStringLiteral("GET"), url.ParamUrl + QStringLiteral(".md5"), url.Https);
        requete.TailleMaximale = TailleMaximaleEmpreinte;
        requete.Executer({}, entete);
        QString statut;
        requete.LireEntete(WINHTTP_QUERY_STATUS_CODE, statut);
        if (statut == u"200")
            empreinteDistante = TEncodage::Ansi()->GetString(requete.Reponse());
        // The answer must be the 32 digits alone: with a line feed after them it has 33 characters
        // and counts as no digest.
        if (!EstEmpreinteMD5(empreinteDistante))
            empreinteDistante.clear();
    }
    // The test for an empty local digest matters: with no file and no published digest, both
    // strings are empty and would compare equal, and the missing module would pass for up to date.
    bool aJour = !empreinteLocale.isEmpty() && empreinteLocale.compare(empreinteDistante, Qt::CaseInsensitive) == 0;
    Tracer(FNomFichier + (aJour ? QStringLiteral(" MD5 OK, pas de MAJ")
                                : QStringLiteral(" MD5 invalide, mise à jour nécessaire")));
    if (!aJour) {
        TRequeteHttp requete(client, QStringLiteral("GET"), url.ParamUrl, url.Https);
        requete.TailleMaximale = TailleMaximaleModuleLangue;
        requete.Executer({}, entete);
        QString statut;
        requete.LireEntete(WINHTTP_QUERY_STATUS_CODE, statut);
        if (statut == u"200") {
            const QByteArray& corps = requete.Reponse();
            // Stays empty only when the body passes three steps in order: the published digest if
            // there is one, the structure check, then the write. LireFichierRessources fills it
            // itself on refusal, hence the empty branch. Nothing is written before both checks
            // have passed, so a refused body leaves the old file in place.
            QString raison;
            // Filled only because the check needs somewhere to put the entries; the module is
            // later loaded from the written file.
            QHash<QString, QByteArray> entrees;
            // Over https the structure check guards a module published
            // without a digest.
            if (!empreinteDistante.isEmpty() && MD5Hexa(corps).compare(empreinteDistante, Qt::CaseInsensitive) != 0)
                raison = QStringLiteral("empreinte différente de celle publiée");
            else if (!LireFichierRessources(corps, entrees, raison))
                ;
            else if (!EcrireFichierAtomique(FNomFichier, corps,
                                            QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther))
                raison = QStringLiteral("écriture impossible");
            if (raison.isEmpty()) {
                aJour = true;
                FRemplace = true;
                // A handle loaded earlier still holds the old content; dropping it makes the next
                // Handle call read the new file.
                FDernierHandle.reset();
            } else {
                Tracer(FNomFichier + QStringLiteral(" refusé : ") + raison);
            }
        }
    }
    Tracer(aJour ? FNomFichier + QStringLiteral(" est à jour")
                 : QStringLiteral("Échec de la mise à jour de ") + FNomFichier);
    return aJour;
}

// Handle(true) gives its module away on each turn, so every code module gets one of its own. With
// three code modules, the first receives the one already loaded and the other two each cause a new
// read of the file.
void TModuleDeRessources::AttacherATousLesModules()
{
    Tracer(QStringLiteral("Chargement de ") + FNomFichier);
    for (TModuleCode* m : ModulesCode())
        m->SetModuleRessources(Handle(true));
}

// --------------------------------------------------------------- selection

QString TChangementDeLangue::DossierExecutable()
{
    QString d = DossierDefini().isEmpty() ? QFileInfo(CheminExecutable()).absolutePath() : DossierDefini();
    if (!d.endsWith(u'/'))
        d += u'/';
    return d;
}

// "fr-FR" becomes "fr_FR", then gives "fr" or "FR" according to AType. A bare "fr" also has a
// country, the one Qt picks by default for the language. A name Qt does not know falls back to its
// C locale and gives an empty string.
QString TChangementDeLangue::InfoLocale(const QString& ALocale, uint32_t AType)
{
    QString nom = ALocale;
    nom.replace(u'-', u'_');
    const QLocale l(nom);
    if (l.language() == QLocale::C || l.language() == QLocale::AnyLanguage)
        return {};
    if (AType == LOCALE_SISO639LANGNAME)
        return QLocale::languageToCode(l.language(), QLocale::ISO639Part1);
    if (AType == LOCALE_SISO3166CTRYNAME)
        return QLocale::territoryToCode(l.territory());
    return {};
}

QString TChangementDeLangue::ContenuConfigLng()
{
    if (!FConfigLngLu) {
        // Set before the attempt, so a missing or unreadable file is not tried again: the empty
        // text is kept as long as the instance lives.
        FConfigLngLu = true;
        FCacheConfigLng.clear();
        const QString nom = DossierExecutable() + SConfigLng;
        try {
            if (QFileInfo(nom).isFile() && QFileInfo(nom).size() <= TailleMaximaleConfigLng) {
                TFichierTexte f(nom, TModeFichier::Lecture);
                QString texte;
                f.LireContenu(texte, TEncodage::Ansi());
                // Files edited on this platform may end their lines with LF alone.
                FCacheConfigLng = AjusterFinsDeLigne(texte, TStyleFinDeLigne::tlbsCRLF);
            }
        } catch (const std::exception&) {
            FCacheConfigLng.clear();
        }
    }
    return FCacheConfigLng;
}

// Takes the first line that starts with AReglage; an absent setting and an empty value both give
// an empty string. In "a=b", CR LF, "K=xy" with the setting "K=", the match is at 3, the value
// starts at 3 + 4 = 7, and with no further line end it runs to the end of the text: "xy".
QString TChangementDeLangue::ValeurReglage(const QString& ATexte, const QString& AReglage)
{
    const QString cle = QStringLiteral("\r\n") + AReglage;
    const qsizetype p = ATexte.indexOf(cle);
    if (p < 0)
        return {};
    const qsizetype debut = p + cle.size();
    const qsizetype fin = ATexte.indexOf(QStringLiteral("\r\n"), debut);
    return ATexte.mid(debut, fin < 0 ? -1 : fin - debut);
}

QString TChangementDeLangue::CheminMiseAJour()
{
    return ValeurReglage(ContenuConfigLng(), SCheminMiseAJour);
}

bool TChangementDeLangue::MenuChangementDeLangueAutorise()
{
    // Looks for the start of a line, so whatever follows "Visible" on it is ignored.
    return ContenuConfigLng().contains(QStringLiteral("\r\n") + SMenuChangementDeLangueVisible);
}


// "fr_FR" gives the keys "fr-FR" and "fr". A locale Qt does not know gives "-" and an empty key,
// which in an ordinary file leaves the "Defaut" line to match.
QString TChangementDeLangue::NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll)
{
    QString cleLongue, cleCourte;
    if (!ALocale.isEmpty()) {
        cleCourte = InfoLocale(ALocale, LOCALE_SISO639LANGNAME);
        cleLongue = cleCourte + u'-' + InfoLocale(ALocale, LOCALE_SISO3166CTRYNAME);
    }
    return ChoisirModule(ContenuConfigLng(), cleLongue, cleCourte, DossierExecutable(), AAvecVerifPresenceDll,
                         [](const QString& AChemin) { return QFileInfo(AChemin).isFile(); });
}

QString TChangementDeLangue::ChoisirModule(const QString& ATexte, const QString& ACleLongue, const QString& ACleCourte,
                                           const QString& ADossier, bool AAvecVerifPresenceDll,
                                           const std::function<bool(const QString&)>& AExiste)
{
    if (ATexte.isEmpty())
        return {};
    // With a refresh folder set, a matching line is accepted even if its file is absent, since
    // Charger may still fetch it.
    const bool avecMiseAJour = !ValeurReglage(ATexte, SCheminMiseAJour).isEmpty();
    // The order of the lines decides, not how precise the key is: for "fr-FR", a line "fr=a"
    // placed before "fr-FR=b" selects a. Config.lng must therefore list the precise keys first,
    // and "Defaut" last.
    for (const QString& ligne : ATexte.split(QStringLiteral("\r\n"))) {
        const qsizetype egal = ligne.indexOf(u'=');
        if (egal < 0)
            continue;
        const QString cle = ligne.left(egal);
        if (cle != ACleLongue && cle != ACleCourte && cle != SCleDefaut)
            continue;
        const QString chemin = ADossier + ligne.mid(egal + 1);
        if (!AAvecVerifPresenceDll || avecMiseAJour || AExiste(chemin))
            return chemin;
    }
    throw Exception(LoadResString(rs::ChangementDeLangue_RS_ConfigLngIncorrect));
}

bool TChangementDeLangue::ChargerModuleDeRessources(const QString& AFichierRessources, TCustomTraceur* ATraceur)
{
    return Charger(AFichierRessources, ATraceur, true);
}

// Returns false when no module can be loaded or a listener refuses; in both cases no code module
// has been touched, though the file on disk may already have been refreshed.
bool TChangementDeLangue::Charger(const QString& AFichierRessources, TCustomTraceur* ATraceur, bool AMettreAJour)
{
    TModuleDeRessources module(AFichierRessources, ATraceur);
    const QString chemin = AMettreAJour ? CheminMiseAJour() : QString();
    if (!chemin.isEmpty() && !EstEnModeService()) {
        // Without a display the module at hand serves at once and is
        // refreshed later; without one at hand there is nothing to serve
        // with until it is fetched.
        if (ModeSansAffichage() && module.Handle(false)) {
            // The first postponed file is kept; later loads do not replace it until the stop
            // clears the record.
            if (Differee().Fichier.isEmpty()) {
                Differee().Fichier = AFichierRessources;
                Differee().Url = chemin;
            }
        } else {
            // A failed refresh does not end the load: its message is traced and the file at hand,
            // if there is one, is tried next.
            try {
                module.MettreAJour(chemin);
            } catch (const std::exception& e) {
                if (ATraceur)
                    ATraceur->TracerChaine(QString::fromUtf8(e.what()));
            }
        }
    }
    // This handle shares the module with the first code module and keeps it alive while the
    // listeners are asked and told.
    const HModuleLangue h = module.Handle(false);
    if (!h)
        return false;
    // A listener may go away while asked: work on a copy.
    const QList<IPtr<INotifiableChangementDeLangue>> liste = FListeNotifiables;
    // All are asked before anything is attached, so a single refusal leaves the current language
    // whole. From the copy onwards only local variables are used: the last listener may leave
    // during these calls, which destroys this object, without upsetting the loops.
    for (const auto& n : liste)
        if (!n->PeutChanger(h))
            return false;
    module.AttacherATousLesModules();
    for (const auto& n : liste)
        n->Changer(h);
    return true;
}

// A null listener is ignored. One added twice is kept twice, is told twice and must be removed
// twice.
void TChangementDeLangue::Ajouter(IPtr<INotifiableChangementDeLangue> ANotifiable)
{
    if (ANotifiable)
        FListeNotifiables.append(std::move(ANotifiable));
}

bool TChangementDeLangue::Supprimer(INotifiableChangementDeLangue* ANotifiable)
{
    for (qsizetype i = 0; i < FListeNotifiables.size(); ++i)
        if (FListeNotifiables.at(i).get() == ANotifiable) {
            FListeNotifiables.removeAt(i);
            break;
        }
    // Tells whether the list is empty, not whether something was removed: an unknown listener on
    // an empty list also gives true.
    return FListeNotifiables.isEmpty();
}

// -------------------------------------------------------------- unit level

namespace {

// Never destroyed: windows destroyed at exit still leave its list.
std::unique_ptr<TChangementDeLangue>& Singleton()
{
    static auto* s = new std::unique_ptr<TChangementDeLangue>;
    return *s;
}

TChangementDeLangue& Instance()
{
    if (!Singleton())
        Singleton() = std::make_unique<TChangementDeLangue>();
    return *Singleton();
}

} // namespace

void AjouterNotifiableChangementDeLangue(INotifiableChangementDeLangue* ANotifiable)
{
    Instance().Ajouter(IPtr<INotifiableChangementDeLangue>(ANotifiable));
}

void SupprimerNotifiableChangementDeLangue(INotifiableChangementDeLangue* ANotifiable)
{
    // Destroying the instance also drops the cached Config.lng text; the next use builds a new
    // one, which reads the file again.
    if (Singleton() && Singleton()->Supprimer(ANotifiable))
        Singleton().reset();
}

QString NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll)
{
    return Instance().NomModulePourLaLocale(ALocale, AAvecVerifPresenceDll);
}

bool ChargerModuleDeRessources(const QString& AFichierRessources, TCustomTraceur* ATraceur)
{
    return Instance().ChargerModuleDeRessources(AFichierRessources, ATraceur);
}

bool ChargerModuleDeLangue(const QString& ALocale, TCustomTraceur* ATraceur)
{
    const QString nom = NomModulePourLaLocale(ALocale, true);
    // An empty name, meaning no Config.lng text, stops here; the exception for a text with no
    // acceptable line passes through to the caller.
    return !nom.isEmpty() && ChargerModuleDeRessources(nom, ATraceur);
}

bool MenuChangementDeLangueAutorise()
{
    return Instance().MenuChangementDeLangueAutorise();
}

bool LancerMiseAJourDiffereeModuleDeLangue()
{
    TMiseAJourDifferee& d = Differee();
    if (d.Fichier.isEmpty() || d.Thread || !QCoreApplication::instance())
        return false;
    if (!d.Enregistree) {
        d.Enregistree = true;
        TClasseFinalisable::Enregistrer(&ArreterMiseAJourDiffereeModuleDeLangue);
    }
    // Known here, on the main thread, before the request needs it.
    TSingletonSessionWinHttp::AgentUtilisateur();
    // Created on the calling thread, which must be the main one: queued calls run on the thread
    // the receiver belongs to.
    d.Recepteur = new QObject;
    // The lambda works on copies of the path, the URL and the receiver, so the thread does not
    // touch the shared record.
    d.Thread = QThread::create([fichier = d.Fichier, url = d.Url, recepteur = d.Recepteur] {
        bool remplace = false;
        try {
            TModuleDeRessources module(fichier, nullptr);
            module.MettreAJour(url);
            remplace = module.Remplace();
        } catch (...) {
            // The module at hand stays, as when a refresh fails at start.
        }
        // The request's OpenSSL state goes now: the thread's own end may come
        // after the process has cleaned OpenSSL up, its state then lost.
        OPENSSL_thread_stop();
        // The receiver is deleted only after this thread has ended: the
        // call is either delivered or dropped with it.
        if (remplace)
            QMetaObject::invokeMethod(
                recepteur,
                [fichier] {
                    try {
                        // The last argument is false because the file has just been refreshed;
                        // true would postpone or start another refresh. Listeners are asked and
                        // told again as for any load.
                        Instance().Charger(fichier, nullptr, false);
                    } catch (...) {
                        SignalerExceptionIgnoree("loading the refreshed language module",
                                                 TNiveauExceptionIgnoree::Avertissement);
                    }
                },
                Qt::QueuedConnection);
    });
    d.Thread->start();
    return true;
}

void ArreterMiseAJourDiffereeModuleDeLangue()
{
    TMiseAJourDifferee& d = Differee();
    if (d.Thread) {
        // Leaves the request's wait at once: it fails as cancelled. Asked
        // again until the thread ends, should it be between two waits.
        do
            d.Thread->exit();
        while (!d.Thread->wait(100));
        delete std::exchange(d.Thread, nullptr);
    }
    // Deleted after the thread has ended, since the thread may post to it until then. Deletion
    // also discards a load still queued, so no language change comes after the stop.
    delete std::exchange(d.Recepteur, nullptr);
    // Emptying the record lets a later Charger postpone a new refresh. A second stop, such as the
    // finaliser's at exit, finds null pointers and does nothing more.
    d.Fichier.clear();
    d.Url.clear();
}

} // namespace sorv

/*
 * Starts the relay from its command line, headless or with windows, and also installs or removes
 * it as a service. LancerProgrammeRelais raises the descriptor limit, picks the kind of Qt
 * application with a first parse, then passes the arguments to ExecuterProgrammeRelais, which
 * parses them again, obtains the password and runs the application object. The message handler is
 * registered before that object is created, and the settings and callbacks are put on it before
 * Executer. The callbacks print the link and the ports, and a listening failure sets the exit
 * status.
 */
#include "relay/program/ProgrammeRelais.h"

#include "app/frame/ImplInformationApplication.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/http/ClientHttp.h"
#include "app/language/ChangementDeLangue.h"
#include "app/language/Traduction.h"
#include "app/options/OptionsDeveloppeur.h"
#include "app/settings/PersistanceParametresApplicatif.h"
#include "core/object/Serialisation.h"
#include "core/services/DictionnaireExtensions.h"
#include "net/loop/DistributeurEvenementsEpoll.h"
#include "net/orders/OrdreReseau.h"
#include "net/roles/KorRelais.h"
#include "platform/ArretParSignal.h"
#include "platform/DossiersConnus.h"
#include "platform/ServiceSystemd.h"
#include "relay/application/ApplicationRelais.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "relay/sequence/PersonnalisationRelais.h"
#include "relay/windows/main/ApplicationRelaisFenetres.h"
#include "ui/configuration/ApplicationConfigAdminWindows.h"
#include "ui/configuration/ConfigAdminWindows.h"
#include "ui/dialogs/GestionMessageSimpleSkin.h"

#include <QApplication>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslCertificate>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionMessageConsole, TObjetInterfacable, nullptr, nullptr)

namespace {

constexpr qint64 TailleMaxFichierMotDePasse = 4096;

// Long enough to catch the main server's answer to a small order, and the
// client's next order, without sleeping.
constexpr int AttenteActiveBoucleDefautUs = 100;

// The switch names repeat the literals compared in LireLigneCommandeRelais; a name changed in one
// place must change in the other.
const QString SUsage = QStringLiteral(
    "Usage :\n"
    "  sorv-relay ADRESSE PORT -FichierMotDePasse FICHIER [options]   relais au premier plan\n"
    "  sorv-relay ADRESSE PORT -svc [options]                         relais en service\n"
    "  sorv-relay ADRESSE PORT -FichierMotDePasse FICHIER -InstallerService [options]\n"
    "  sorv-relay -DesinstallerService\n"
    "  sorv-relay [ADRESSE PORT] [options]                            avec un affichage : les fenêtres\n"
    "  sorv-relay --help                                              cette aide\n"
    "Options : -Parametres FICHIER, -PortRelais PORT, -PortUdpRelais PORT ; après \"--\", plus rien n'est lu.\n"
    "Le fichier du mot de passe de SPR (une ligne) appartient à l'utilisateur et n'est lisible que par lui "
    "(chmod 600).\n");

// Flushes after each text: stdout into a pipe is block-buffered, so a program waiting for the
// "ECOUTE TCP" line would otherwise see it only when the buffer filled or the relay ended.
void Ecrire(std::FILE* ASortie, const QString& ATexte)
{
    const QByteArray o = ATexte.toUtf8();
    std::fwrite(o.constData(), 1, size_t(o.size()), ASortie);
    std::fflush(ASortie);
}

// SSL_CERT_FILE, a PEM file, as OpenSSL reads it; Qt's own store ignores
// it. Nothing when unset or unreadable.
void AjouterAutoritesMachine()
{
    const QString fichier = qEnvironmentVariable("SSL_CERT_FILE");
    if (fichier.isEmpty())
        return;
    const QList<QSslCertificate> autorites = QSslCertificate::fromPath(fichier, QSsl::Pem);
    if (!autorites.isEmpty())
        TSingletonSessionWinHttp::DefinirAutoritesSupplementaires(autorites);
}

} // namespace

// Accepts a dotted IPv4 address or a host name. An IPv6 address fails, since ':' matches neither
// pattern, and so does a name with a trailing dot, whose last label is empty.
bool AdresseValide(const QString& AAdresse)
{
    if (AAdresse.isEmpty() || AAdresse.size() > 253)
        return false;
    static const QRegularExpression chiffres(QStringLiteral("^[0-9.]+$"));
    if (chiffres.match(AAdresse).hasMatch()) {
        QHostAddress a;
        return a.setAddress(AAdresse) && a.protocol() == QAbstractSocket::IPv4Protocol &&
               AAdresse.count(QLatin1Char('.')) == 3;
    }
    // A label has 1 to 63 characters (1 + 61 + 1) and neither starts nor ends with a hyphen:
    // "relais-1" passes, "-relais" does not.
    static const QRegularExpression etiquette(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    for (const QString& e : AAdresse.split(QLatin1Char('.')))
        if (!etiquette.match(e).hasMatch())
            return false;
    return true;
}

bool PortValide(const QString& APort, bool AZeroPermis)
{
    // At most five digits, so toInt cannot overflow; "99999" passes the pattern and is stopped by
    // the 65535 bound. "0" passes only with AZeroPermis.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]{1,5}$"));
    if (!chiffres.match(APort).hasMatch())
        return false;
    const int p = APort.toInt();
    return p <= 65535 && (p > 0 || AZeroPermis);
}

QString UsageRelais()
{
    return SUsage;
}

QString FichiersRelais()
{
    // The relay's own identity gives the folders it uses.
    IPtr<IInformationApplication> info(
        New<TInformationApplicationSorv>(QStringLiteral("RELAIS"), uint8_t(2), uint8_t(GC_Relais), true));
    const QString donnees = QDir::cleanPath(platform::DossierDonneesUtilisateur());
    const QString communes = QDir::cleanPath(platform::DossierDonneesCommunes());
    const QString journal = info->GetRepertoire(1, 4, false) + QStringLiteral("/JournalEvenements/Journal.log");
    const QString copie = NomCopieParametres(info->GetVersion());
    const QString copies = info->GetRepertoire(0, 2, false) + u'/' + copie;
    const QString copiesUtilisateur = info->GetRepertoire(1, 2, false) + u'/' + copie;
    const QFileInfo programme(QCoreApplication::applicationFilePath());
    const QString dossier = programme.absolutePath();
    // The service's folders: the same below its own roots.
    auto enService = [](const QString& AChemin, const QString& ARacine, const char* ARacineService) {
        // Swaps the root in front of the path: with ARacine "/home/u/.local/share",
        // "/home/u/.local/share/X/Journal.log" becomes "/.local/share/X/Journal.log". AChemin must
        // begin with ARacine, because only the root's length is used for the cut.
        return QString::fromLatin1(ARacineService) + AChemin.mid(ARacine.size());
    };
    // The nine texts go through one arg call, which replaces them in a single pass; chained calls
    // would take a "%1" inside a folder name for a placeholder.
    return QStringLiteral(
               "Fichiers (pour cet utilisateur) :\n"
               "  journal       %1\n"
               "                (une copie au-delà de 1 Mo, Backup_*.log) ; aussi dans le journal système (syslog)\n"
               "  statistiques  %2/%3/%4/AAAA-MM-JJ.log (une par jour)\n"
               "  paramètres    %2/%5.xcfg, ou le fichier de -Parametres ;\n"
               "                copie par version %6\n"
               "                (ou %7 si le dossier commun ne peut pas être écrit)\n"
               "En service (root, sans HOME : systemd n'en donne pas), statistiques et paramètres comme ci-dessus :\n"
               "  journal       %8\n"
               "  copie         %9\n")
        .arg(journal, dossier, SDossierJournauxRelais, SDossierStatistiquesRelais, programme.completeBaseName(),
             copies, copiesUtilisateur, enService(journal, donnees, "/.local/share"),
             enService(copies, communes, "/usr/local/share"));
}

bool AffichageDisponible()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Collects positions and switches in one pass, then checks the combination. AOptions is reset
// first and filled on the way, so after a false return it may hold only part of the line.
bool LireLigneCommandeRelais(const QStringList& AArguments, TOptionsRelais& AOptions, QString& AErreur,
                             bool AAffichage)
{
    AOptions = TOptionsRelais();
    QStringList positions;
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        const QString& a = AArguments[i];
        // What follows is not the program's (the debugging tools').
        if (a == QStringLiteral("--"))
            break;
        // The index equals the number of positions only while no switch has been seen. In "hote
        // 443 -svc" the positions have indexes 0 and 1 and pass; in "-svc hote 443", "hote" is at
        // index 1 with none collected and is refused. A third leading position passes here and is
        // caught by the count after the loop.
        if (!EstCommutateurRelais(a)) {
            // The address and the port come first: the connection sequence
            // reads them there.
            if (i != positions.size()) {
                AErreur = QStringLiteral("Argument inattendu : %1").arg(a);
                return false;
            }
            positions << a;
            continue;
        }
        const QString nom = a.mid(1);
        // Takes the next argument and advances the loop's own i, so the value is not read again as
        // a position. A value starting with '-' counts as missing, which keeps "-Parametres -svc"
        // from swallowing the switch; a file with such a name can be given as "./-nom".
        auto valeur = [&](QString& ACible) {
            if (i + 1 >= AArguments.size() || AArguments[i + 1].startsWith(QLatin1Char('-'))) {
                AErreur = QStringLiteral("Valeur manquante après %1").arg(a);
                return false;
            }
            ACible = AArguments[++i];
            return true;
        };
        if (nom.compare(QStringLiteral("svc"), Qt::CaseInsensitive) == 0)
            AOptions.Service = true;
        else if (nom == QStringLiteral("InstallerService"))
            AOptions.Action = TActionRelais::Installer;
        else if (nom == QStringLiteral("DesinstallerService"))
            AOptions.Action = TActionRelais::Desinstaller;
        else if (nom == QStringLiteral("FichierMotDePasse")) {
            if (!valeur(AOptions.FichierMotDePasse))
                return false;
        } else if (nom == QStringLiteral("Parametres")) {
            if (!valeur(AOptions.FichierParametres))
                return false;
        } else if (nom == QStringLiteral("PortRelais")) {
            if (!valeur(AOptions.PortRelais))
                return false;
            if (!PortValide(AOptions.PortRelais, true)) {
                AErreur = QStringLiteral("Port d'écoute incorrect : %1").arg(AOptions.PortRelais);
                return false;
            }
        } else if (nom == QStringLiteral("PortUdpRelais")) {
            if (!valeur(AOptions.PortUdpRelais))
                return false;
            if (!PortValide(AOptions.PortUdpRelais, true)) {
                AErreur = QStringLiteral("Port d'écoute incorrect : %1").arg(AOptions.PortUdpRelais);
                return false;
            }
        } else {
            AErreur = QStringLiteral("Option inconnue : %1").arg(a);
            return false;
        }
    }
    if (AOptions.Action == TActionRelais::Desinstaller) {
        if (!positions.isEmpty() || AOptions.Service) {
            AErreur = QStringLiteral("-DesinstallerService s'emploie seul");
            return false;
        }
        return true;
    }
    // With a display and nothing that asks for the headless run, the windows:
    // the password is typed in the dialog, the server may be chosen there.
    AOptions.Fenetres = AAffichage && AOptions.Action == TActionRelais::Executer && !AOptions.Service &&
                        AOptions.FichierMotDePasse.isEmpty();
    if (AOptions.Fenetres && positions.isEmpty())
        return true;
    // A lone address is refused even with the windows, which take both values or none.
    if (positions.size() != 2) {
        AErreur = QStringLiteral("L'adresse et le port du serveur principal sont attendus");
        return false;
    }
    AOptions.Adresse = positions[0];
    AOptions.Port = positions[1];
    if (!AdresseValide(AOptions.Adresse)) {
        AErreur = QStringLiteral("Adresse du serveur principal incorrecte : %1").arg(AOptions.Adresse);
        return false;
    }
    if (!PortValide(AOptions.Port)) {
        AErreur = QStringLiteral("Port du serveur principal incorrect : %1").arg(AOptions.Port);
        return false;
    }
    if (AOptions.Action == TActionRelais::Installer && AOptions.Service) {
        AErreur = QStringLiteral("-InstallerService et -svc ne vont pas ensemble");
        return false;
    }
    // "hote 443" alone thus opens the windows when there is a display and fails here when there is
    // none. An installation needs the file too, since it stores the password for later -svc runs,
    // which are exempt.
    if (!AOptions.Service && !AOptions.Fenetres && AOptions.FichierMotDePasse.isEmpty()) {
        AErreur = QStringLiteral("Le mot de passe de SPR est lu dans un fichier : -FichierMotDePasse FICHIER");
        return false;
    }
    return true;
}

// Opens first and checks through the descriptor, so the file whose owner and mode are tested is
// the one that is read, even if the path is replaced meanwhile. AMotDePasse is assigned only on
// success; each failure puts its reason in AErreur.
bool LireFichierMotDePasse(const QString& AChemin, QString& AMotDePasse, QString& AErreur)
{
    const QByteArray chemin = QFile::encodeName(AChemin);
    const auto illisible = [&AErreur, &AChemin](int AErrno) {
        AErreur = QStringLiteral("Fichier du mot de passe illisible : %1 (erreur n° %2 : %3)")
                      .arg(AChemin)
                      .arg(AErrno)
                      .arg(QString::fromLocal8Bit(std::strerror(AErrno)));
        return false;
    };
    // O_NOFOLLOW makes open fail when the last component of the path is a symbolic link, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(chemin.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return illisible(errno);
    struct Fermer {
        int F;
        ~Fermer() { ::close(F); }
    } fermer{fd};
    struct stat s {};
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        AErreur = QStringLiteral("Le fichier du mot de passe n'est pas un fichier ordinaire : %1").arg(AChemin);
        return false;
    }
    // 077 selects the bits of group and others: 0640 & 077 = 040 is refused, 0600 and 0400 pass.
    // The owner must be the effective user, so root is refused a file that belongs to someone
    // else.
    if (s.st_uid != ::geteuid() || (s.st_mode & 077) != 0) {
        AErreur = QStringLiteral("Le fichier du mot de passe doit appartenir à l'utilisateur et n'être lisible "
                                 "que par lui (chmod 600) : %1")
                      .arg(AChemin);
        return false;
    }
    if (s.st_size > TailleMaxFichierMotDePasse) {
        AErreur = QStringLiteral("Fichier du mot de passe trop long : %1").arg(AChemin);
        return false;
    }
    // Reads at most the size seen by fstat: what is appended meanwhile is ignored, and if the file
    // has shrunk, read returns 0 and the buffer is cut to lus. An interrupted read is tried again,
    // a short one continues where it stopped.
    QByteArray octets(qsizetype(s.st_size), '\0');
    qsizetype lus = 0;
    while (lus < octets.size()) {
        const ssize_t n = ::read(fd, octets.data() + lus, size_t(octets.size() - lus));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return illisible(errno);
        if (n == 0)
            break;
        lus += n;
    }
    octets.truncate(lus);
    // Only the first line counts, and one '\r' at its end is dropped: "abc\r\nsuite" gives "abc".
    // Spaces stay part of the password.
    const qsizetype fin = octets.indexOf('\n');
    if (fin >= 0)
        octets.truncate(fin);
    if (octets.endsWith('\r'))
        octets.chop(1);
    // An empty password would only be refused by the main server, again and
    // again, without a word about the file.
    if (octets.isEmpty()) {
        AErreur = QStringLiteral("Fichier du mot de passe vide : %1").arg(AChemin);
        return false;
    }
    AMotDePasse = QString::fromUtf8(octets);
    return true;
}

// ------------------------------------------------------------------ messages

QString TGestionMessageConsole::Ligne(const QString& AMessage, const QString& ATitre)
{
    QString texte = AMessage;
    // The pair must go first: replaced one character at a time, "a\r\nb" would give two separators
    // instead of "a / b".
    texte.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    texte.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    texte.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    return ATitre.isEmpty() ? texte : QStringLiteral("[%1] %2").arg(ATitre, texte);
}

// Answers at once with the default for AGenre, so code that expects a choice goes on without an
// operator. With AAfficher false nothing is printed, but the answer is the same.
int32_t TGestionMessageConsole::AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre,
                                                uint8_t AGenre, uint8_t, QObject*, bool, bool)
{
    if (AAfficher)
        Ecrire(FSortie, Ligne(AMessage, ATitre) + QLatin1Char('\n'));
    return ReponseParDefautMessage(AGenre);
}

void TGestionMessageConsole::AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t,
                                                      uint8_t, uint8_t, bool)
{
    Ecrire(FSortie, Ligne(AMessage, ATitre) + QLatin1Char('\n'));
}

// ------------------------------------------------------------------ program

bool AideDemandee(const QStringList& AArguments)
{
    // Runs on the raw arguments before any parsing, so the help comes out even on a line that
    // would be refused.
    for (const QString& a : AArguments) {
        if (a == QStringLiteral("--"))
            return false;
        if (a == QStringLiteral("--help"))
            return true;
    }
    return false;
}

// Returns 0 on a normal end or for the help, 2 for a refused command line and 1 for a later
// failure. A Qt application object must already exist: its class decides below whether windows are
// possible.
int ExecuterProgrammeRelais(const QStringList& AArguments)
{
    if (AideDemandee(AArguments)) {
        Ecrire(stdout, UsageRelais() + FichiersRelais());
        return 0;
    }
    TOptionsRelais options;
    QString erreur;
    const bool affichage = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (!LireLigneCommandeRelais(AArguments, options, erreur, affichage)) {
        Ecrire(stderr, QStringLiteral("sorv-relay : %1\n%2").arg(erreur, UsageRelais()));
        return 2;
    }
    // Headless runs as the service does: nothing waits on a dialog, no
    // update is downloaded, and the language module is refreshed only once
    // the relay listens, in the background, so no web server holds the
    // listener back.
    ForcerModeSansAffichage(options.Fenetres ? 0 : 1);
    RegisterCoreTypes();
    ChargerOptionsDeveloppeur();
    RegisterOrdresReseauTypes();
    AppliquerHooksTraductionAuDemarrage();
    InscrireVerificationModuleRessources();
    // Authorities this machine trusts beyond the system's store (a private
    // update service's), where OpenSSL's own programs read them.
    AjouterAutoritesMachine();

    IPtr<IGestionMessageSimple> gestion;
    if (options.Fenetres)
        gestion = IPtr<IGestionMessageSimple>(New<TGestionMessageSimpleSkin>(true));
    else
        gestion = IPtr<IGestionMessageSimple>(New<TGestionMessageConsole>());
    IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>(gestion.get()));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    // Declared after pile, so destroyed before it: each return, early ones included, takes the
    // extension out of the dictionary while this function still holds the message stack.
    struct TRetrait {
        ~TRetrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
    } retrait;

    // The cast supposes one of the relay's own applications. CreerInstanceApplication gives
    // another type for the configuration tool's arguments, which LancerProgrammeRelais handles
    // before it calls this function.
    auto* application = static_cast<TApplicationRelaisSorv*>(CreerInstanceApplication(AArguments, options.Fenetres));
    DefinirApplicationKorvane(application);

    if (options.Action == TActionRelais::Desinstaller) {
        const QString nom = application->GetIdentifiantServiceNT();
        const bool ok = TServiceControlManager::DesinstallerServiceNT(nom);
        Ecrire(ok ? stdout : stderr, ok ? QStringLiteral("Service %1 retiré\n").arg(nom)
                                        : QStringLiteral("sorv-relay : service %1 non retiré\n").arg(nom));
        return ok ? 0 : 1;
    }

    // The password: from the named file, or the service's credential; in
    // the windows, from the dialog.
    TypeMotDePasseChiffre motDePasse;
    // The parser has ensured that an installation or a foreground run names a file, so only -svc
    // reaches the credential branch. A file named along with -svc takes precedence over the
    // credential.
    if (!options.FichierMotDePasse.isEmpty()) {
        QString clair;
        if (!LireFichierMotDePasse(options.FichierMotDePasse, clair, erreur)) {
            Ecrire(stderr, QStringLiteral("sorv-relay : %1\n").arg(erreur));
            return 1;
        }
        motDePasse.SetEnClair(clair);
    } else if (!options.Fenetres) {
        QByteArray secret;
        bool lu = platform::LireSecretService(application->GetIdentifiantServiceNT(), secret);
        if (lu) {
            // The credential is hexadecimal text. One that makes the decoding throw is treated
            // like a missing one, so the relay stops here rather than go on without a usable
            // password.
            try {
                motDePasse.DepuisChaineHexa(QString::fromLatin1(secret.trimmed()));
            } catch (const std::exception&) {
                lu = false;
            }
        }
        if (!lu) {
            Ecrire(stderr, QStringLiteral("sorv-relay : mot de passe du service introuvable ou illisible\n"));
            return 1;
        }
    }

    if (options.Action == TActionRelais::Installer) {
        // The command line of the unit: address and port, checked above;
        // the password goes to the credential file only.
        QStringList parametres{options.Adresse, options.Port};
        // Made absolute because the service need not start in the folder where the installation
        // was run.
        if (!options.FichierParametres.isEmpty())
            parametres << QStringLiteral("-Parametres") << QFileInfo(options.FichierParametres).absoluteFilePath();
        if (!options.PortRelais.isEmpty())
            parametres << QStringLiteral("-PortRelais") << options.PortRelais;
        if (!options.PortUdpRelais.isEmpty())
            parametres << QStringLiteral("-PortUdpRelais") << options.PortUdpRelais;
        application->SetParametresServiceNT(parametres);
        // Set just for the installation and emptied right after it, whatever the result.
        application->SetSecretServiceNT(motDePasse.VersChaineHexa().toLatin1());
        QString cause;
        const bool ok = TServiceControlManager::InstallerServiceNT(TServiceNTKorvane::Instance(), &cause);
        application->SetSecretServiceNT({});
        const QString nom = application->GetIdentifiantServiceNT();
        Ecrire(ok ? stdout : stderr, ok ? QStringLiteral("Service %1 installé\n").arg(nom)
                                        : QStringLiteral("sorv-relay : service %1 non installé, %2\n").arg(nom, cause));
        return ok ? 0 : 1;
    }

    application->FichierParametres = options.FichierParametres;
    if (!options.PortRelais.isEmpty())
        application->PortTcpRelais = options.PortRelais;
    if (!options.PortUdpRelais.isEmpty())
        application->PortUdpRelais = options.PortUdpRelais;
    // Measures compare the relay with and without its codec threads.
    bool defini = false;
    // Each of these calls rewrites defini, false when the variable is unset or not a number. A
    // malformed value is thus ignored like a missing one, and the application's own setting stays.
    const int threads = qEnvironmentVariableIntValue("SORV_RELAIS_THREADS_CODEC", &defini);
    if (defini)
        application->NombreThreadsCodec = threads;
    const int tailleMin = qEnvironmentVariableIntValue("SORV_RELAIS_TAILLE_MIN_CODEC", &defini);
    if (defini)
        application->TailleMinCodecParallele = tailleMin;
    const int tailleMinEnCharge = qEnvironmentVariableIntValue("SORV_RELAIS_TAILLE_MIN_CODEC_CHARGE", &defini);
    if (defini)
        application->TailleMinCodecParalleleEnCharge = tailleMinEnCharge;
    // Given in mebibytes: 64 << 20 = 67108864 bytes. The widening to 64 bits comes before the
    // shift, since 2048 << 20 no longer fits in an int.
    const int budgetMo = qEnvironmentVariableIntValue("SORV_RELAIS_BUDGET_RECEPTION_MO", &defini);
    if (defini && budgetMo > 0)
        application->BudgetReceptionCodec = int64_t(budgetMo) << 20;
    const int attenteCodec = qEnvironmentVariableIntValue("SORV_RELAIS_ATTENTE_ACTIVE_CODEC_US", &defini);
    if (defini)
        application->AttenteActiveCodecUs = attenteCodec;
    // Tests and measures shorten the time a client has to log in.
    const int delaiLogin = qEnvironmentVariableIntValue("SORV_RELAIS_DELAI_LOGIN_MS", &defini);
    if (defini)
        application->DelaiLoginMs = delaiLogin;
    // Replaces the wait set in LancerProgrammeRelais. With the windows the dispatcher is Qt's own,
    // the cast gives null and the variable has no effect.
    const int attenteActive = qEnvironmentVariableIntValue("SORV_RELAIS_ATTENTE_ACTIVE_US", &defini);
    if (defini)
        if (auto* d = dynamic_cast<TDistributeurEvenementsEpoll*>(QCoreApplication::eventDispatcher()))
            d->DefinirAttenteActive(attenteActive);
    application->SetMotDePasseService(motDePasse);
    // What the operator watches: the link, its login, the ports (TCP last:
    // once it is out, so is the rest).
    application->SurLienConnecte = [](const QString& AAdresse, const QString& APort) {
        Ecrire(stdout, QStringLiteral("LIEN %1:%2\nCONNEXION %3 étendu par %4\n")
                           .arg(AAdresse, APort, SLoginInviteRelais, SLoginSuperviseurRelais));
    };
    // A UDP port of 0 prints no UDP line, so a reader of the output should wait for the TCP line,
    // which comes in either case.
    application->SurEcouteActive = [](uint16_t APortTcp, uint16_t APortUdp) {
        if (APortUdp != 0)
            Ecrire(stdout, QStringLiteral("ECOUTE UDP %1\n").arg(APortUdp));
        Ecrire(stdout, QStringLiteral("ECOUTE TCP %1\n").arg(APortTcp));
        LancerMiseAJourDiffereeModuleDeLangue();
    };
    // A headless relay that cannot listen must not look healthy: it leaves
    // the main server as a stop does and ends in failure (the service's
    // restart policy starts it again later). In the windows the operator
    // acts from the main window.
    int statut = 0;
    const bool sansFenetres = !options.Fenetres;
    // Holds statut by reference, so it must not outlive this function; it is taken off the
    // application once Executer returns.
    application->SurEchecEcoute = [&statut, sansFenetres, application](const QString& ACause) {
        Ecrire(stderr, QStringLiteral("sorv-relay : écoute impossible, %1\n").arg(ACause));
        if (sansFenetres) {
            statut = 1;
            // Journalled as the failure it is, not as a stop asked for.
            if (TPersonnalisationRelais* sequence = application->Personnalisation())
                sequence->SignalerArret(ACause);
            application->Terminer();
        }
    };

    // SIGTERM and SIGINT in the foreground end the loop like the service's
    // stop; the service manager's stop reaches the frame's own handler.
    std::unique_ptr<platform::TArretParSignal> arret;
    // Both conditions are needed: with -svc typed in a terminal no service manager started the
    // process, so the signals are still handled here.
    const bool arretParLeGestionnaire = options.Service && platform::LanceParLeGestionnaireDeServices();
    if (!arretParLeGestionnaire)
        arret = std::make_unique<platform::TArretParSignal>([application] { application->Terminer(); });
    application->Executer();
    ArreterMiseAJourDiffereeModuleDeLangue();
    application->SurEchecEcoute = nullptr;
    arret.reset();
    // A failed start gives 1 even if the callback above did not run.
    return application->DemarrageEchoue() ? 1 : statut;
}

// The configuration tool's arguments take precedence over AFenetres, so a caller that casts the
// result to a relay application must have excluded them.
TApplicationKorvane* CreerInstanceApplication(const QStringList& AArguments, bool AFenetres)
{
    QString parametres;
    if (ArgumentsConfigAdminWindows(AArguments, parametres))
        return CreerApplicationKorvane<TApplicationConfigAdminWindows>(parametres);
    if (AFenetres)
        return CreerApplicationKorvane<TApplicationRelaisFenetres>();
    return CreerApplicationKorvane<TApplicationRelaisSorv>();
}

int LancerProgrammeRelais(int& AArgc, char** AArgv)
{
    // A descriptor per client: the usual soft limit of 1,024 would cap the
    // relay well below what it carries; the hard limit is the system's say.
    rlimit limite{};
    // Raises the soft limit to the hard one, for example 1024 to 524288, which needs no privilege.
    // A refusal is ignored and the relay runs with the limit it had.
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
        limite.rlim_cur = limite.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limite);
    }
    // Copied before any Qt object exists, because QApplication removes the options it recognises
    // from AArgc and AArgv.
    QStringList arguments;
    for (int i = 1; i < AArgc; ++i)
        arguments << QString::fromLocal8Bit(AArgv[i]);
    QString parametres;
    if (ArgumentsConfigAdminWindows(arguments, parametres)) {
        // The tool makes its own widget application.
        TApplicationKorvane* outil = CreerInstanceApplication(arguments, false);
        DefinirApplicationKorvane(outil);
        outil->Executer();
        return 0;
    }
    TOptionsRelais options;
    QString erreur;
    // This parse only decides which application class to build; its error text is dropped, and
    // ExecuterProgrammeRelais parses again and reports it. A refused line or a request for help
    // goes the headless way, so its text comes out without opening the display.
    const bool fenetres = AffichageDisponible() && LireLigneCommandeRelais(arguments, options, erreur, true) &&
                          options.Fenetres;
    std::unique_ptr<QCoreApplication> qt;
    if (fenetres) {
        qt = std::make_unique<QApplication>(AArgc, AArgv);
    } else {
        // Headless, thousands of clients: a loop whose turn costs what is
        // ready, not every socket and timer. The windows keep Qt's, which
        // also reads the display's events.
        auto distributeur = std::make_unique<TDistributeurEvenementsEpoll>();
        distributeur->DefinirAttenteActive(AttenteActiveBoucleDefautUs);
        // The dispatcher must be installed before QCoreApplication is built, and release hands its
        // ownership to Qt. One that is not valid is deleted at the end of this block, and Qt
        // creates its own.
        if (distributeur->EstValide())
            QCoreApplication::setEventDispatcher(distributeur.release());
        qt = std::make_unique<QCoreApplication>(AArgc, AArgv);
    }
    return ExecuterProgrammeRelais(arguments);
}

} // namespace sorv

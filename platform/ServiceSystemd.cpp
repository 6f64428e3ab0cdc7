/*
 * Manages services as systemd unit files and gives the running service its own side of the
 * exchange. Units are rendered, read back, listed and removed as files in DossierUnites. systemctl
 * is called only when SystemdGereLesUnites agrees; otherwise states come from small files that
 * ReporterEtatService writes and LireEtat reads. Creating, removing, querying and stopping a unit
 * all check its name before acting on its path. TSignalArret turns SIGTERM into a return from
 * Attendre by way of a pipe, so Installer has to come before Attendre.
 */
#include "platform/ServiceSystemd.h"

#include "platform/DossiersConnus.h"
#include "platform/FichiersReguliers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorv::platform {

namespace {

const char* const DossierUnitesSysteme = "/etc/systemd/system";

QString Variable(const char* ANom)
{
    return QString::fromLocal8Bit(qgetenv(ANom));
}

// Free text on one line of a unit: no line break, no specifier, no line
// continuation.
QString TexteLibreUnite(const QString& ATexte)
{
    QString r;
    r.reserve(ATexte.size());
    for (QChar c : ATexte) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            r += QLatin1Char(' ');
        else if (c == QLatin1Char('%'))
            r += QStringLiteral("%%");
        else
            r += c;
    }
    // A backslash at the end would join the next line of the unit to this one. All trailing ones
    // go, so "C:\" is written as "C:".
    while (r.endsWith(QLatin1Char('\\')))
        r.chop(1);
    return r;
}

// Undoes the doubled "%" only: "100%%" gives "100%". Control characters turned into blanks and
// dropped trailing backslashes do not come back.
QString LireTexteLibre(const QString& AValeur)
{
    QString r = AValeur;
    r.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return r;
}

bool CreerDossier(const QString& ADossier, QString* AErreur)
{
    if (QDir().mkpath(ADossier))
        return true;
    if (AErreur)
        *AErreur = QStringLiteral("Impossible de créer le dossier %1").arg(ADossier);
    return false;
}

// Empty when no state folder is configured; callers take that as "no state files".
QString CheminEtat(const QString& ANom)
{
    QString d = DossierEtatsServices();
    return d.isEmpty() ? QString() : JoindreChemin(d, ANom + QStringLiteral(".state"));
}

// Expects the state and the process id separated by exactly one blank, as ReporterEtatService
// writes them. A missing field reads as an empty array, which fails the conversion. The output
// parameters may have been changed even when the result is false.
bool LireEtat(const QString& ANom, uint32_t& AEtat, qint64& APid)
{
    QString chemin = CheminEtat(ANom);
    if (chemin.isEmpty())
        return false;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // 64 bytes hold the longest valid line: ten digits, a blank and at most twenty more
    // characters.
    QList<QByteArray> parts = f.read(64).trimmed().split(' ');
    bool ok1 = false, ok2 = false;
    AEtat = parts.value(0).toUInt(&ok1);
    APid = parts.value(1).toLongLong(&ok2);
    return ok1 && ok2 && AEtat >= SERVICE_STOPPED && AEtat <= SERVICE_PAUSED;
}

// Signal 0 delivers nothing and only tests for existence; EPERM means that the process exists
// under another user. Ids up to 1 are ruled out because 0 and negative values address process
// groups and 1 is the init process.
bool ProcessusVivant(qint64 APid)
{
    return APid > 1 && (::kill(pid_t(APid), 0) == 0 || errno == EPERM);
}

// Returns an empty string when systemctl cannot start, fails or takes over ten seconds. The "--"
// is needed because a valid unit name may begin with "-".
QString SystemctlShow(const QString& ANom)
{
    QProcess p;
    p.start(QStringLiteral("systemctl"),
            {QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("ActiveState"), QStringLiteral("--value"),
             QStringLiteral("--"), ANom + QStringLiteral(".service")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Blocks the caller for up to 30 seconds. The exit status is tested beside the exit code, which
// means nothing after a crash.
bool Systemctl(const QStringList& AArguments)
{
    QProcess p;
    p.start(QStringLiteral("systemctl"), AArguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// No "/" and no leading "." are accepted, so a valid name stays a single file name inside the
// folder it is joined to. Eight of the 255 characters are kept for ".service", which leaves 247.
bool NomUniteValide(const QString& ANom)
{
    // What systemd takes before ".service": ASCII letters, digits, ":-_.\",
    // one '@' between a prefix and an instance; no leading ':' or '.'.
    constexpr qsizetype LongueurMax = 255 - 8;
    if (ANom.isEmpty() || ANom.size() > LongueurMax)
        return false;
    if (ANom.front() == QLatin1Char(':') || ANom.front() == QLatin1Char('.'))
        return false;
    qsizetype arobases = 0;
    for (QChar c : ANom) {
        const char16_t u = c.unicode();
        // Plain ranges rather than QChar's letter test, which would also accept accented and
        // non-Latin letters.
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (u == '@')
            ++arobases;
        else if (!alnum && u != ':' && u != '-' && u != '_' && u != '.' && u != '\\')
            return false;
    }
    // "web" is accepted here. Below, "web@1" passes, while "@1", "web@" and "a@b@c" are refused.
    if (arobases == 0)
        return true;
    // A concrete instance: "prefix@instance", neither part empty.
    return arobases == 1 && ANom.front() != QLatin1Char('@') && ANom.back() != QLatin1Char('@');
}

QString DossierUnites()
{
    QString d = Variable("SORV_SYSTEMD_UNIT_DIR");
    return d.isEmpty() ? QString::fromLatin1(DossierUnitesSysteme) : d;
}

// Has no default, unlike the other folders: unless the variable is set, no state file is read or
// written.
QString DossierEtatsServices()
{
    return Variable("SORV_SERVICE_STATE_DIR");
}

QString DossierSecretsServices()
{
    QString d = Variable("SORV_SERVICE_CREDENTIALS_DIR");
    return d.isEmpty() ? QStringLiteral("/etc/korvane/credentials") : d;
}

// Setting the unit folder through the environment turns systemctl off even on a systemd machine,
// so units written elsewhere do not disturb the real manager. The folder tested here exists when
// systemd is the running init.
bool SystemdGereLesUnites()
{
    return qgetenv("SORV_SYSTEMD_UNIT_DIR").isEmpty() && QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

// systemd sets this variable for the processes of a unit; child processes inherit it, so they
// answer true as well.
bool LanceParLeGestionnaireDeServices()
{
    return !qgetenv("INVOCATION_ID").isEmpty();
}

// Follows the link to the real path; the result is empty if the executable's file is no longer
// there.
QString CheminExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// Writes one argument so that ExecStart yields it unchanged: a "b" 5% becomes "a \"b\" 5%%".
// DecouperLigneUnite is the inverse and has to change together with this function.
QString EchapperArgumentUnite(const QString& AArgument)
{
    // A lone ";" separates commands in ExecStart, so it gets its own escape instead of quotes.
    if (AArgument == QStringLiteral(";"))
        return QStringLiteral("\\;");
    QString r = QStringLiteral("\"");
    for (QChar c : AArgument) {
        ushort u = c.unicode();
        // Quote and backslash would end or alter the quoted text, "%" starts a specifier and "$" a
        // variable. Control characters become two hex digits, a tab giving \x09, which keeps the
        // command on one line.
        if (c == QLatin1Char('"'))
            r += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\\'))
            r += QStringLiteral("\\\\");
        else if (c == QLatin1Char('%'))
            r += QStringLiteral("%%");
        else if (c == QLatin1Char('$'))
            r += QStringLiteral("$$");
        else if (u < 0x20 || u == 0x7F)
            r += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    r += QLatin1Char('"');
    return r;
}

// Accepts only the form that EchapperArgumentUnite writes, so a line with unquoted words is
// refused. An empty line gives true and an empty list. On false, AArguments may still hold the
// arguments read before the error.
bool DecouperLigneUnite(const QString& ALigne, QStringList& AArguments)
{
    AArguments.clear();
    int i = 0;
    const int n = int(ALigne.size());
    while (i < n) {
        while (i < n && ALigne[i] == QLatin1Char(' '))
            ++i;
        if (i >= n)
            break;
        if (ALigne.mid(i, 2) == QStringLiteral("\\;")) {
            AArguments << QStringLiteral(";");
            i += 2;
            continue;
        }
        if (ALigne[i] != QLatin1Char('"'))
            return false;
        ++i;
        QString arg;
        bool ferme = false;
        while (i < n) {
            QChar c = ALigne[i];
            if (c == QLatin1Char('"')) {
                ferme = true;
                ++i;
                break;
            }
            if (c == QLatin1Char('\\')) {
                if (i + 1 >= n)
                    return false;
                QChar e = ALigne[i + 1];
                if (e == QLatin1Char('x')) {
                    bool ok = false;
                    ushort v = ALigne.mid(i + 2, 2).toUShort(&ok, 16);
                    // The length is tested as well because mid() returns fewer characters at the
                    // end of the line: a final \x9 converts without error but lacks its second
                    // digit.
                    if (!ok || i + 4 > n)
                        return false;
                    arg += QChar(v);
                    i += 4;
                    continue;
                }
                if (e != QLatin1Char('"') && e != QLatin1Char('\\'))
                    return false;
                arg += e;
                i += 2;
                continue;
            }
            // A doubled sign stands for one literal character. A single one would be expanded by
            // systemd to something unknown here, so the line is refused below.
            if ((c == QLatin1Char('%') || c == QLatin1Char('$')) && i + 1 < n && ALigne[i + 1] == c) {
                arg += c;
                i += 2;
                continue;
            }
            if (c == QLatin1Char('%') || c == QLatin1Char('$'))
                return false;
            arg += c;
            ++i;
        }
        // A closing quote must be followed by a blank or the end of the line, so "a"b is refused.
        if (!ferme || (i < n && ALigne[i] != QLatin1Char(' ')))
            return false;
        AArguments << arg;
    }
    return true;
}

// Renders the whole unit as text without touching the disk. systemd ignores keys that begin with
// "X-"; they hold what it has no setting for.
QString TexteUnite(const TDescriptionUnite& AUnite)
{
    QString t;
    QTextStream s(&t);
    s << "[Unit]\n";
    s << "Description=" << TexteLibreUnite(AUnite.NomAffiche) << "\n";
    if (!AUnite.Description.isEmpty())
        s << "X-Korvane-Description=" << TexteLibreUnite(AUnite.Description) << "\n";
    if (!AUnite.Groupe.isEmpty())
        s << "X-Korvane-Group=" << TexteLibreUnite(AUnite.Groupe) << "\n";
    // The manager never gives up restarting: the last delay repeats.
    s << "StartLimitIntervalSec=0\n";
    s << "\n[Service]\n";
    // With this type the manager waits for READY=1 before it counts the service as started.
    // ReporterEtatService sends it for SERVICE_RUNNING.
    s << "Type=notify\n";
    QStringList ligne{EchapperArgumentUnite(AUnite.Executable)};
    for (const QString& a : AUnite.Arguments)
        ligne << EchapperArgumentUnite(a);
    s << "ExecStart=" << ligne.join(QLatin1Char(' ')) << "\n";
    const TActionsEchec& e = AUnite.ActionsEchec;
    // RestartSec takes a single delay, so only the first is used there and the full list is kept
    // in the "X-" line. Delays 1000 and 5000 with a PeriodeRaz of 60 give RestartSec=1000ms and
    // "reset=60 restart=1000 restart=5000". Without delays no restart is asked for.
    if (!e.DelaisRedemarrage.isEmpty()) {
        s << "Restart=on-failure\n";
        s << "RestartSec=" << e.DelaisRedemarrage.first() << "ms\n";
        QStringList actions{QStringLiteral("reset=%1").arg(e.PeriodeRaz)};
        for (uint32_t d : e.DelaisRedemarrage)
            actions << QStringLiteral("restart=%1").arg(d);
        s << "X-Korvane-FailureActions=" << actions.join(QLatin1Char(' ')) << "\n";
    }
    // The name before the path is the file name LireSecretService opens in the credentials
    // directory, so the two must match.
    if (!AUnite.FichierSecret.isEmpty())
        s << "LoadCredential=korvane:" << TexteLibreUnite(AUnite.FichierSecret) << "\n";
    s << "\n[Install]\n";
    s << "WantedBy=multi-user.target\n";
    s.flush();
    return t;
}

QString CheminUnite(const QString& ANom)
{
    return JoindreChemin(DossierUnites(), ANom + QStringLiteral(".service"));
}

bool UniteCreable(const TDescriptionUnite& AUnite, QString* AErreur)
{
    if (!NomUniteValide(AUnite.Nom) || AUnite.Executable.isEmpty()) {
        if (AErreur)
            *AErreur = QStringLiteral("nom de service ou exécutable incorrect");
        return false;
    }
    const QString chemin = CheminUnite(AUnite.Nom);
    // exists() follows links and is false for a dangling one; the second test makes such a link
    // count as an existing unit.
    if (QFileInfo::exists(chemin) || QFileInfo(chemin).isSymLink()) {
        if (AErreur)
            *AErreur = QStringLiteral("%1 existe déjà").arg(chemin);
        return false;
    }
    return true;
}

bool CreerUnite(const TDescriptionUnite& AUnite, QString* AErreur)
{
    if (!UniteCreable(AUnite, AErreur) || !CreerDossier(DossierUnites(), AErreur))
        return false;
    // Never over a unit that appeared since the look: a failure leaves
    // whatever is there as it is, and no unit of ours.
    if (!CreerFichier(CheminUnite(AUnite.Nom), TexteUnite(AUnite).toUtf8(),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther,
                      AErreur))
        return false;
    // The manager must reload before it can enable a file it has not seen. Neither result is
    // looked at: true means that the unit file was created, not that it was enabled.
    if (SystemdGereLesUnites()) {
        Systemctl({QStringLiteral("daemon-reload")});
        Systemctl({QStringLiteral("enable"), QStringLiteral("--"), AUnite.Nom + QStringLiteral(".service")});
    }
    return true;
}

bool SupprimerUnite(const QString& ANom, bool AAvecSecret)
{
    if (!NomUniteValide(ANom))
        return false;
    QString chemin = CheminUnite(ANom);
    if (!QFileInfo::exists(chemin))
        return false;
    // Disabled while the unit file is still there for systemctl to work from; the reload after the
    // removal makes the manager forget it.
    if (SystemdGereLesUnites())
        Systemctl({QStringLiteral("disable"), QStringLiteral("--"), ANom + QStringLiteral(".service")});
    if (!QFile::remove(chemin))
        return false;
    // Reached only once the unit is gone, so a failed removal keeps the secret its unit still
    // refers to. A missing secret file does not change the result.
    if (AAvecSecret)
        QFile::remove(CheminSecretService(ANom));
    if (SystemdGereLesUnites())
        Systemctl({QStringLiteral("daemon-reload")});
    return true;
}

// Existe is set only once the file is open, so an invalid name, an oversized file and an
// unreadable one all come back without it.
TUniteLue LireUnite(const QString& ANom)
{
    TUniteLue u;
    if (!NomUniteValide(ANom))
        return u;
    QFile f(CheminUnite(ANom));
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return u;
    u.Existe = true;
    const QStringList lignes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& ligne : lignes) {
        // Only the first "=" splits the line, so "Description=a=b" yields "a=b". Section headers
        // and blank lines have none and are skipped. Sections are not tracked, and the last line
        // with a given key wins.
        qsizetype egal = ligne.indexOf(QLatin1Char('='));
        if (egal <= 0)
            continue;
        QString cle = ligne.left(egal).trimmed();
        QString valeur = ligne.mid(egal + 1);
        if (cle == QStringLiteral("Description"))
            u.NomAffiche = LireTexteLibre(valeur);
        else if (cle == QStringLiteral("X-Korvane-Description"))
            u.Description = LireTexteLibre(valeur);
        else if (cle == QStringLiteral("X-Korvane-Group"))
            u.Groupe = LireTexteLibre(valeur);
        else if (cle == QStringLiteral("ExecStart"))
            u.LigneCommande = valeur;
    }
    return u;
}

// The eight characters cut off are ".service". The name check also leaves out templates such as
// "web@.service", which cannot run without an instance. The list is sorted by name.
QStringList ListerUnites()
{
    QStringList noms;
    const QStringList fichiers =
        QDir(DossierUnites()).entryList({QStringLiteral("*.service")}, QDir::Files, QDir::Name);
    for (const QString& f : fichiers)
        if (NomUniteValide(f.chopped(8)))
            noms << f.chopped(8);
    return noms;
}

// 0 means that there is no such unit, which is different from SERVICE_STOPPED.
uint32_t EtatUnite(const QString& ANom)
{
    if (!NomUniteValide(ANom) || !QFileInfo::exists(CheminUnite(ANom)))
        return 0;
    if (SystemdGereLesUnites()) {
        const QString etat = SystemctlShow(ANom);
        if (etat == QStringLiteral("active") || etat == QStringLiteral("reloading"))
            return SERVICE_RUNNING;
        if (etat == QStringLiteral("activating"))
            return SERVICE_START_PENDING;
        if (etat == QStringLiteral("deactivating"))
            return SERVICE_STOP_PENDING;
        // "inactive", "failed" and the empty answer of an unsuccessful query all end here.
        return SERVICE_STOPPED;
    }
    uint32_t etat = 0;
    qint64 pid = 0;
    if (!LireEtat(ANom, etat, pid))
        return SERVICE_STOPPED;
    // A service that died without reporting is stopped.
    if (etat != SERVICE_STOPPED && !ProcessusVivant(pid))
        return SERVICE_STOPPED;
    return etat;
}

// Only asks for the stop: true means that the request went out, not that the service has ended.
// EtatUnite shows when it has.
bool ArreterUnite(const QString& ANom)
{
    if (!NomUniteValide(ANom) || !QFileInfo::exists(CheminUnite(ANom)))
        return false;
    if (SystemdGereLesUnites())
        return Systemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), QStringLiteral("--"),
                          ANom + QStringLiteral(".service")});
    uint32_t etat = 0;
    qint64 pid = 0;
    // The process is checked before it is signalled, because the state file outlives a service
    // that died without reporting.
    if (!LireEtat(ANom, etat, pid) || etat == SERVICE_STOPPED || !ProcessusVivant(pid))
        return false;
    return ::kill(pid_t(pid), SIGTERM) == 0;
}

// A missing file is a success with an empty list; false is kept for a file that is too large or
// cannot be opened.
bool LireOrdreGroupes(QStringList& AGroupes)
{
    AGroupes.clear();
    QFile f(JoindreChemin(DossierUnites(), QStringLiteral("ServiceGroupOrder.list")));
    if (!f.exists())
        return true;
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lignes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    AGroupes = lignes;
    return true;
}

// Writes one group per line and replaces the whole list. TexteLibreUnite takes line breaks out of
// the names, so no group can spread over two lines.
bool EcrireOrdreGroupes(const QStringList& AGroupes, QString* AErreur)
{
    QByteArray contenu;
    for (const QString& g : AGroupes)
        contenu += TexteLibreUnite(g).toUtf8() + '\n';
    return CreerDossier(DossierUnites(), AErreur) &&
           RemplacerFichier(JoindreChemin(DossierUnites(), QStringLiteral("ServiceGroupOrder.list")), contenu,
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::ReadOther,
                            AErreur);
}

// The folder is narrowed to its owner before the secret is created in it. Only the last folder of
// the path is changed, not its parents.
bool EcrireFichierSecret(const QString& AChemin, const QByteArray& AContenu, QString* AErreur)
{
    QFileInfo info(AChemin);
    if (!CreerDossier(info.absolutePath(), AErreur))
        return false;
    ::chmod(QFile::encodeName(info.absolutePath()).constData(), 0700);
    return CreerFichier(AChemin, AContenu, QFileDevice::ReadOwner | QFileDevice::WriteOwner, AErreur);
}

QString CheminSecretService(const QString& ANom)
{
    return JoindreChemin(DossierSecretsServices(), ANom + QStringLiteral(".cred"));
}

bool LireSecretService(const QString& ANom, QByteArray& AContenu)
{
    AContenu.clear();
    // systemd sets this variable for a unit that loads credentials and places the secret there.
    // Without it, the stored file is read directly.
    QString dossier = Variable("CREDENTIALS_DIRECTORY");
    QFile f(dossier.isEmpty() ? CheminSecretService(ANom) : JoindreChemin(dossier, QStringLiteral("korvane")));
    if (f.size() > 64 * 1024 || !f.open(QIODevice::ReadOnly))
        return false;
    AContenu = f.readAll();
    return true;
}

// Reports through two independent channels: the state file, when a state folder is set, and
// systemd's notification socket, when the manager provides one. Trouble with the first does not
// hold back the second.
void ReporterEtatService(const QString& ANom, uint32_t AEtat)
{
    QString chemin = CheminEtat(ANom);
    if (!chemin.isEmpty() && NomUniteValide(ANom) && QDir().mkpath(DossierEtatsServices())) {
        // The process id lets EtatUnite recognise a service that died while its file still says it
        // is running.
        QByteArray ligne = QByteArray::number(AEtat) + ' ' + QByteArray::number(qint64(::getpid())) + '\n';
        RemplacerFichier(chemin, ligne,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
    }
    QByteArray socket = qgetenv("NOTIFY_SOCKET");
    // Only these two states have a message; for all others the pointer is null and nothing is
    // sent.
    const char* message = AEtat == SERVICE_RUNNING ? "READY=1" : AEtat == SERVICE_STOP_PENDING ? "STOPPING=1" : nullptr;
    if (socket.isEmpty() || !message)
        return;
    sockaddr_un adresse{};
    if (socket.size() >= qsizetype(sizeof(adresse.sun_path)) || (socket[0] != '/' && socket[0] != '@'))
        return;
    adresse.sun_family = AF_UNIX;
    std::memcpy(adresse.sun_path, socket.constData(), size_t(socket.size()));
    // A leading "@" stands for an abstract socket, whose real name starts with a zero byte.
    if (socket[0] == '@')
        adresse.sun_path[0] = '\0';
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The length covers exactly the name, since trailing zeros would count as part of an abstract
    // one. "@abc" gives the offset of sun_path plus 4.
    socklen_t taille = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(socket.size()));
    ::sendto(fd, message, std::strlen(message), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&adresse), taille);
    ::close(fd);
}

// ------------------------------------------------------------------ SIGTERM

namespace {
// Read end, then write end; -1 means that the handler is not installed.
int gTube[2] = {-1, -1};
// What SIGTERM did before Installer; Desinstaller puts it back.
struct sigaction gAncienneAction;
// The wake-up itself. Its byte in the pipe only ends the wait: with a full
// pipe that byte is dropped, but then the reader has bytes to read and looks
// at this flag before it waits again.
std::atomic<bool> gReveil{false};
// Setting or testing the flag must not take a hidden lock.
static_assert(std::atomic<bool>::is_always_lock_free);

// Calls nothing but write, which is allowed in a signal handler. errno is restored because the
// interrupted code may be about to test its own.
extern "C" void SurSigterm(int)
{
    int e = errno;
    char c = 'T';
    [[maybe_unused]] ssize_t n = ::write(gTube[1], &c, 1);
    errno = e;
}
} // namespace

// A second call while installed changes nothing and returns true.
bool TSignalArret::Installer()
{
    if (gTube[0] >= 0)
        return true;
    // Neither end waits inside read or write: the signal handler must never
    // block on a full pipe, and the reader waits in poll, between two looks
    // at the wake-up flag.
    if (::pipe2(gTube, O_CLOEXEC | O_NONBLOCK) != 0) {
        gTube[0] = gTube[1] = -1;
        return false;
    }
    // A wake-up left from an earlier installation must not end the new wait. A Reveiller called
    // before Installer is therefore forgotten.
    gReveil = false;
    struct sigaction action{};
    action.sa_handler = SurSigterm;
    sigemptyset(&action.sa_mask);
    // Lets interrupted calls elsewhere in the process resume by themselves. poll is not among
    // those resumed, hence the EINTR test in Attendre.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &gAncienneAction) != 0) {
        ::close(gTube[0]);
        ::close(gTube[1]);
        // Back to "not installed", so that a later call can try again.
        gTube[0] = gTube[1] = -1;
        return false;
    }
    return true;
}

// Blocks until SIGTERM arrives (true), or until Reveiller is called or an error occurs (false).
// Nothing here clears the flag, so after a wake-up each further call returns false at once until
// the next installation.
bool TSignalArret::Attendre()
{
    for (;;) {
        if (gReveil)
            return false;
        pollfd attente{gTube[0], POLLIN, 0};
        if (::poll(&attente, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // What the pipe holds is read whole: a burst of signals is one stop
        // request, and wake-up bytes alone send back to the flag.
        char octets[4096];
        bool arret = false;
        ssize_t n;
        while ((n = ::read(gTube[0], octets, sizeof(octets))) > 0) {
            // 'T' comes from the signal handler and 'R' from Reveiller; one 'T' among any number
            // of 'R' is enough.
            arret = arret || std::memchr(octets, 'T', size_t(n));
            // A short read has emptied the pipe. After exactly 4096 bytes there may be more, so
            // the loop reads again and may end with EAGAIN.
            if (size_t(n) < sizeof(octets))
                break;
        }
        if (arret)
            return true;
        // Only wake-up bytes or nothing at all was read, so the flag decides next. End of file or
        // another error gives up instead of looping forever.
        if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN)))
            continue;
        return false;
    }
}

void TSignalArret::Reveiller()
{
    // Set before the byte is written, so a reader woken by that byte is sure to find it.
    gReveil = true;
    if (gTube[1] < 0)
        return;
    char c = 'R';
    [[maybe_unused]] ssize_t n = ::write(gTube[1], &c, 1);
}

void TSignalArret::Desinstaller()
{
    // The old action is restored before the pipe is closed; otherwise a late SIGTERM would write
    // to a closed descriptor, or to one reused for something else.
    if (gTube[0] < 0)
        return;
    ::sigaction(SIGTERM, &gAncienneAction, nullptr);
    ::close(gTube[0]);
    ::close(gTube[1]);
    gTube[0] = gTube[1] = -1;
}

} // namespace sorv::platform

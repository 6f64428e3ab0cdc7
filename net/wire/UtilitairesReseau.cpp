/*
 * Answers questions about the local host by asking the system resolver or by reading /proc.
 * Finding the program behind a port joins two views that share only a socket inode: the kernel's
 * socket tables map the port to an inode, then the descriptor links of the running processes are
 * searched for that inode. Nothing is cached, so each call reads the system afresh and can give a
 * different answer from the one before.
 */
#include "net/wire/UtilitairesReseau.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <cstring>

namespace sorv {

QString NomHoteLocal()
{
    // One byte more than gethostname is told of, and zeroed: a name cut at 256 bytes without a
    // terminator still ends.
    char nom[257] = {};
    if (::gethostname(nom, 256) != 0)
        return QString();
    return QString::fromLocal8Bit(nom);
}

std::optional<uint16_t> GetServiceParNom(const QString& ANom, const QString& AProtocole)
{
    const QByteArray n = ANom.toLocal8Bit();
    const QByteArray p = AProtocole.toLocal8Bit();
    servent r;
    servent* s = nullptr;
    char tampon[1024];
    // An unknown service can return 0 with a null result, hence both tests.
    if (::getservbyname_r(n.constData(), p.constData(), &r, tampon, sizeof tampon, &s) != 0 || !s)
        return std::nullopt;
    // s_port is in network order: port 80 is stored as bytes 00 50, which a little-endian host
    // would read as 20480.
    return ntohs(uint16_t(s->s_port));
}

QStringList AdressesIPV4DeNom(const QString& ANom)
{
    QStringList r;
    if (ANom.isEmpty())
        return r;
    addrinfo indices;
    std::memset(&indices, 0, sizeof indices);
    indices.ai_family = AF_INET;
    // Without a socket type the resolver may list each address once per type.
    indices.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    if (::getaddrinfo(ANom.toLocal8Bit().constData(), nullptr, &indices, &liste) != 0)
        return r;
    for (addrinfo* a = liste; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        char texte[INET_ADDRSTRLEN] = {};
        const auto* s = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (::inet_ntop(AF_INET, &s->sin_addr, texte, sizeof texte)) {
            const QString t = QString::fromLatin1(texte);
            if (!r.contains(t))
                r.append(t);
        }
    }
    ::freeaddrinfo(liste);
    return r;
}

QStringList GetAdressesIPLocales()
{
    return AdressesIPV4DeNom(NomHoteLocal());
}

bool LireLigneTableSockets(const QByteArray& ALigne, uint16_t& APortLocal, uint64_t& AInode)
{
    // "sl local_address rem_address st tx:rx tr:tm retrnsmt uid timeout inode ..."
    const QList<QByteArray> champs = ALigne.simplified().split(' ');
    // The inode is the tenth field. The header's first field, "sl", has no colon, while a row
    // starts like "0:".
    if (champs.size() < 10 || !champs.at(0).endsWith(':'))
        return false;
    const QByteArray& local = champs.at(1);
    const qsizetype deuxPoints = local.lastIndexOf(':');
    if (deuxPoints < 0)
        return false;
    bool ok = false;
    // Address and port are hexadecimal: "0100007F:1F90" gives 1F90, port 8080.
    const uint port = local.mid(deuxPoints + 1).toUInt(&ok, 16);
    if (!ok || port > 0xFFFF)
        return false;
    const qulonglong inode = champs.at(9).toULongLong(&ok, 10);
    if (!ok)
        return false;
    // Written only once every field has parsed, so a False leaves both outputs untouched.
    APortLocal = uint16_t(port);
    AInode = inode;
    return true;
}

namespace {

// Inode of the first socket bound to APort in the given tables; 0 when the
// row has no owner, none when no row.
std::optional<uint64_t> InodeDuPort(std::initializer_list<const char*> ATables, uint16_t APort)
{
    for (const char* table : ATables) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lignes = f.readAll().split('\n');
        for (const QByteArray& l : lignes) {
            uint16_t port = 0;
            uint64_t inode = 0;
            if (LireLigneTableSockets(l, port, inode) && port == APort)
                return inode;
        }
    }
    return std::nullopt;
}

QString ProgrammeDeLaSocket(uint64_t AInode)
{
    const QByteArray cible = "socket:[" + QByteArray::number(qulonglong(AInode)) + "]";
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numerique = false;
        pid.toUInt(&numerique);
        // Only numeric entries of /proc are processes; "self" or "net" are not.
        if (!numerique)
            continue;
        const QString dossierFd = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        // Socket links point to no real path, and QDir lists such broken links only with System.
        const QStringList fds = QDir(dossierFd).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : fds) {
            char lien[64] = {};
            const QByteArray chemin = (dossierFd + u'/' + fd).toLocal8Bit();
            const ssize_t n = ::readlink(chemin.constData(), lien, sizeof lien - 1);
            // readlink adds no terminator, so n gives the length. The longest socket target, with
            // a 20-digit inode, is 29 characters and fits in lien.
            if (n <= 0 || QByteArray(lien, n) != cible)
                continue;
            const QString exe = QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget();
            if (!exe.isEmpty())
                return QFileInfo(exe).fileName();
            // The exe link can be unreadable, for instance for another user's process; comm still
            // gives a name, which the kernel cuts to 15 characters.
            QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly))
                return QString::fromLocal8Bit(comm.readAll().trimmed());
            return QString();
        }
    }
    return QString();
}

bool ProgrammeUtilisantPort(std::initializer_list<const char*> ATables, uint16_t APort, QString& AProgramme)
{
    AProgramme.clear();
    const auto inode = InodeDuPort(ATables, APort);
    // Inode 0 identifies no socket, so walking every process would be wasted.
    if (!inode || *inode == 0)
        return false;
    AProgramme = ProgrammeDeLaSocket(*inode);
    return !AProgramme.isEmpty();
}

} // namespace

bool ProgrammeUtilisantPortTcp(uint16_t APort, QString& AProgramme)
{
    return ProgrammeUtilisantPort({"/proc/net/tcp", "/proc/net/tcp6"}, APort, AProgramme);
}

bool ProgrammeUtilisantPortUdp(uint16_t APort, QString& AProgramme)
{
    return ProgrammeUtilisantPort({"/proc/net/udp", "/proc/net/udp6"}, APort, AProgramme);
}

} // namespace sorv

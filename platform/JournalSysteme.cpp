/*
 * Turns an event into one text datagram and hands it to the local syslog socket.
 * EnvoyerJournalSysteme resolves the socket path, has DatagrammeSyslog build the bytes, and sends
 * them on a socket opened for that one call. Tag and message both go through NettoyerMessageSyslog
 * before they reach the datagram. The path override is shared between threads and guarded by one
 * mutex; an empty override means that none is set.
 */
#include "platform/JournalSysteme.h"

#include <QCoreApplication>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorv::platform {

namespace {

QMutex& Verrou()
{
    static QMutex m;
    return m;
}

// Never destroyed: the system log is still written at exit.
QString& CheminDefini()
{
    static auto* c = new QString;
    return *c;
}

constexpr int kUser = 1;
constexpr int kAuthPriv = 10;

} // namespace

// Debogage gives 1 * 8 + 7 = 15 and EchecAudit 10 * 8 + 4 = 84. A value outside the enum, possible
// through a cast, falls out of the switch and is logged as an error.
int PrioriteSyslog(TypeEvenementSysteme AType)
{
    switch (AType) {
    case TypeEvenementSysteme::Erreur: return kUser * 8 + 3;
    case TypeEvenementSysteme::Avertissement: return kUser * 8 + 4;
    case TypeEvenementSysteme::Information: return kUser * 8 + 6;
    case TypeEvenementSysteme::SuccesAudit: return kAuthPriv * 8 + 5;
    case TypeEvenementSysteme::EchecAudit: return kAuthPriv * 8 + 4;
    case TypeEvenementSysteme::Debogage: return kUser * 8 + 7;
    }
    return kUser * 8 + 3;
}

QString CheminSocketJournalSysteme()
{
    {
        // The returned copy is made while the lock is held, so a concurrent setter cannot change
        // the string halfway through.
        QMutexLocker l(&Verrou());
        if (!CheminDefini().isEmpty())
            return CheminDefini();
    }
    const QString env = qEnvironmentVariable("SORV_SYSLOG_SOCKET");
    return env.isEmpty() ? QStringLiteral("/dev/log") : env;
}

void DefinirCheminSocketJournalSysteme(const QString& AChemin)
{
    QMutexLocker l(&Verrou());
    CheminDefini() = AChemin;
}

QString NettoyerMessageSyslog(const QString& AMessage)
{
    QString r;
    r.reserve(AMessage.size());
    // A blank is owed here and written only before the next kept character, so runs at either end
    // vanish: "\nA\r\nB\n" gives "A B". Ordinary spaces are kept as they are.
    bool blanc = false;
    for (QChar c : AMessage) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) {
            blanc = true;
            continue;
        }
        if (blanc && !r.isEmpty())
            r += u' ';
        blanc = false;
        r += c;
    }
    return r;
}

QByteArray DatagrammeSyslog(TypeEvenementSysteme AType, const QString& ATag, int64_t APid,
                            uint32_t AIdEvenement, const QString& AMessage, const QDateTime& AMoment)
{
    static const char* const kMois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = AMoment.date();
    const QTime t = AMoment.time();
    QString tag = NettoyerMessageSyslog(ATag).trimmed();
    tag.replace(u' ', u'_');
    // A tag made only of blanks or control characters is empty by now and gets the default.
    if (tag.isEmpty())
        tag = QStringLiteral("sorv");
    // An invalid date reports month 0; the bound turns it into index 0, so the table is never read
    // outside its twelve entries. The day takes two columns, the 5th being written as " 5".
    const QByteArray entete = QByteArray("<") + QByteArray::number(PrioriteSyslog(AType)) + ">" +
                              kMois[qBound(1, d.month(), 12) - 1] + " " +
                              QByteArray::number(d.day()).rightJustified(2, ' ') + " " +
                              t.toString(QStringLiteral("hh:mm:ss")).toLatin1() + " ";
    return entete + tag.toUtf8() + "[" + QByteArray::number(APid) + "]: [" +
           QByteArray::number(AIdEvenement) + "] " + NettoyerMessageSyslog(AMessage).toUtf8();
}

bool EnvoyerJournalSysteme(TypeEvenementSysteme AType, const QString& ATag, uint32_t AIdEvenement,
                           const QString& AMessage)
{
    const QByteArray chemin = CheminSocketJournalSysteme().toLocal8Bit();
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    // A path as long as the array is refused too: the last byte must stay the zero set by the
    // initialiser.
    if (chemin.isEmpty() || size_t(chemin.size()) >= sizeof(adresse.sun_path))
        return false;
    std::memcpy(adresse.sun_path, chemin.constData(), size_t(chemin.size()));
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return false;
    const QByteArray d = DatagrammeSyslog(AType, ATag, QCoreApplication::applicationPid(), AIdEvenement,
                                          AMessage, QDateTime::currentDateTime());
    ssize_t n;
    do {
        // Only an interrupted call is retried. A full socket gives EAGAIN and ends the loop, so
        // logging does not hold up the caller.
        n = ::sendto(s, d.constData(), size_t(d.size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&adresse),
                     sizeof(adresse));
    } while (n < 0 && errno == EINTR);
    ::close(s);
    return n == d.size();
}

} // namespace sorv::platform

#pragma once
// The system log in place of the Windows event log: RFC 3164 datagrams sent
// to the local syslog socket ("/dev/log", or the path set for tests).

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace sorv::platform {

// Windows event types and the syslog priorities they map to.
enum class TypeEvenementSysteme : uint16_t {
    Erreur = 1,
    Avertissement = 2,
    Information = 4,
    SuccesAudit = 8,
    EchecAudit = 16,
    // Developer output (no Windows event type): user.debug.
    Debogage = 0x100,
};

// Facility * 8 + severity: user.err, user.warning, user.info, user.debug, and
// the audit events under authpriv (notice for a success, warning for a failure).
int PrioriteSyslog(TypeEvenementSysteme AType);

// The path given here, else "SORV_SYSLOG_SOCKET", else "/dev/log".
QString CheminSocketJournalSysteme();
void DefinirCheminSocketJournalSysteme(const QString& AChemin);

// Control characters would forge extra lines or garble the log: each run of
// them becomes one blank.
QString NettoyerMessageSyslog(const QString& AMessage);

// "<PRI>Mmm dd hh:mm:ss TAG[pid]: [id] message" (the tag without blanks).
QByteArray DatagrammeSyslog(TypeEvenementSysteme AType, const QString& ATag, int64_t APid,
                            uint32_t AIdEvenement, const QString& AMessage, const QDateTime& AMoment);

// Sends one datagram without blocking; false when the socket is absent or full.
bool EnvoyerJournalSysteme(TypeEvenementSysteme AType, const QString& ATag, uint32_t AIdEvenement,
                           const QString& AMessage);

} // namespace sorv::platform

#pragma once
// Look-ups of the local host: its name, its IPv4 addresses, service ports
// and the program holding a port (read from /proc/net and /proc/*/fd).
// Failures are results (empty text or list, none, False), never exceptions.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace sorv {

// Empty when the system call fails.
QString NomHoteLocal();
// The port (host order) of a service name for "tcp" or "udp".
std::optional<uint16_t> GetServiceParNom(const QString& ANom, const QString& AProtocole);
// Every IPv4 address the local host name resolves to, dotted.
QStringList GetAdressesIPLocales();
// The same for a given name.
QStringList AdressesIPV4DeNom(const QString& ANom);
// The file name of the program owning the first endpoint bound to APort
// (host order); False when none or no program is found.
bool ProgrammeUtilisantPortTcp(uint16_t APort, QString& AProgramme);
bool ProgrammeUtilisantPortUdp(uint16_t APort, QString& AProgramme);

// Parses one line of /proc/net/tcp* or udp*: local port and socket inode.
// False for the header or a malformed line.
bool LireLigneTableSockets(const QByteArray& ALigne, uint16_t& APortLocal, uint64_t& AInode);

} // namespace sorv

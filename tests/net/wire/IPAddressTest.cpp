/*
 * Pins exact values for IPv4 addresses, endpoints, socket lookups and network error messages:
 * text, integers and raw bytes are compared with literals worked out by hand. An endpoint is
 * followed from text to socket structure, and from object to stream and back. The port tests open
 * real sockets, then check that the program lookup and the exception text name this very
 * executable. They need Linux, since a helper reads the kernel's tables under /proc. The tests
 * share no state and can run in any order.
 */
#include "net/wire/ExceptionsReseau.h"
#include "net/wire/IPAddress.h"
#include "net/wire/UtilitairesReseau.h"

#include "core/object/BinaryFormatter.h"
#include "core/object/Flux.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTcpServer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

using namespace sorv;

namespace {

TEST(IPAddress, Analyse)
{
    // A null expected text marks an input that must be refused, so accepted and refused forms
    // share one table.
    const struct { const char* texte; const char* attendu; } cas[] = {
        {"10.0.0.1", "10.0.0.1"},
        {" 192.168. 1 .20 ", "192.168.1.20"}, // spaces removed first
        {"255.255.255.255", "255.255.255.255"},
        {"0.0.0.0", "0.0.0.0"},
        {"256.0.0.1", nullptr},
        {"abc", nullptr},
        {"1.2.3.4x", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cas) {
        const auto a = TIPAddress::Parse(QString::fromLatin1(c.texte));
        if (!c.attendu) {
            EXPECT_FALSE(a.has_value()) << c.texte;
            continue;
        }
        // Fatal on purpose: the next lines dereference the optional, which must hold an address.
        ASSERT_TRUE(a.has_value()) << c.texte;
        EXPECT_EQ(a->ToString(), QLatin1String(c.attendu));
        // 2 is AF_INET, the IPv4 family.
        EXPECT_EQ(a->AddressFamily(), 2);
    }
    // All ones is also the error value of the classic inet_addr, so this address checks that a
    // valid broadcast is not mistaken for a failure.
    EXPECT_TRUE(TIPAddress::Parse(QStringLiteral("255.255.255.255")) == TIPAddress::Broadcast());
}

TEST(IPAddress, OctetsEtValeur)
{
    uint8_t a, b, c, d;
    ASSERT_TRUE(TIPAddress::Parse(QStringLiteral("10.0.0.1"), a, b, c, d));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 1);
    // 300 does not fit in an octet. A refused text must also overwrite the 10 and the 1 left by
    // the parse above, so callers never see stale octets.
    EXPECT_FALSE(TIPAddress::Parse(QStringLiteral("10.0.0.300"), a, b, c, d));
    // The octets are promoted to int before the addition, so the sum cannot wrap round to 0: it is
    // 0 just when all four are.
    EXPECT_EQ(a + b + c + d, 0);

    // First octet in the lowest byte.
    const TIPAddress ip(TypeAddressIPV4InBytes{10, 0, 0, 1});
    // 10 stays in bits 0 to 7 and 1 goes to bits 24 to 31, giving 0x0100000A. On a little-endian
    // machine this lies in memory as 0A 00 00 01, already in network order.
    EXPECT_EQ(ip.Address(), 0x0100000Au);
    EXPECT_EQ(TIPAddress::Loopback().Address(), 0x0100007Fu);
    EXPECT_TRUE(TIPAddress::Loopback().IsLoopback());
    // The whole 127.x.x.x range counts as loopback, not just 127.0.0.1.
    EXPECT_TRUE(TIPAddress(TypeAddressIPV4InBytes{127, 9, 9, 9}).IsLoopback());
    EXPECT_FALSE(ip.IsLoopback());
    EXPECT_EQ(TIPAddress::Any().ToString(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(TIPAddress::EnChaine(TIPAddress::Broadcast()), QStringLiteral("255.255.255.255"));

    // A second object built from the raw integer: Equal has to compare values, as the two pointers
    // differ.
    const TIPAddress autre(0x0100000Au);
    EXPECT_TRUE(TIPAddress::Equal(&ip, &autre));
    EXPECT_FALSE(TIPAddress::Equal(&ip, nullptr));
    // Two null pointers are not equal here, unlike in a plain pointer comparison.
    EXPECT_FALSE(TIPAddress::Equal(nullptr, nullptr));
}

TEST(IPAddress, TryParse)
{
    QString formatee;
    // False does not mean that nothing was produced: the text with its spaces removed is still
    // handed back through the second argument.
    EXPECT_FALSE(TIPAddress::TryParse(QStringLiteral(" 10.0.0. 1"), formatee));
    EXPECT_EQ(formatee, QStringLiteral("10.0.0.1"));
    // The overload with one argument reports failure through a result object, whose message quotes
    // the refused text.
    const IPtr<IResultat> e = TIPAddress::TryParse(QStringLiteral("10.0.0.x"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->EstErreur());
    EXPECT_EQ(e->GetMessage(), QStringLiteral("la chaîne 10.0.0.x n'est pas une adresse valide"));
}

TEST(IPAddress, OrdreDesOctets)
{
    // These values hold on a little-endian host, where conversion reverses the bytes: 0x1234
    // becomes 0x3412. The three integer widths pick three overloads, hence the explicit casts.
    EXPECT_EQ(TIPAddress::HostToNetworkOrder(int16_t(0x1234)), int16_t(0x3412));
    EXPECT_EQ(TIPAddress::HostToNetworkOrder(int32_t(0x12345678)), int32_t(0x78563412));
    EXPECT_EQ(TIPAddress::NetworkToHostOrder(int64_t(0x0102030405060708)), int64_t(0x0807060504030201));
}

TEST(IPEndPoint, TexteEtAdresseSocket)
{
    // The smart pointer keeps the endpoint alive; ep is a plain view of the same object and must
    // not outlive it.
    IPtr<IInterface> garde(New<TIPEndPoint>(*TIPAddress::Parse(QStringLiteral("10.0.0.1")), uint16_t(49600)));
    auto* ep = dynamic_cast<TIPEndPoint*>(garde.get());
    EXPECT_EQ(ep->ToString(), QStringLiteral("10.0.0.1:49600"));
    const sockaddr_in s = ep->AdresseSocket();
    uint8_t octets[16];
    // Guards the copy and the comparison below, which both assume 16 bytes. The family is in host
    // order, so its 2 reads 02 00, while port 49600, 0xC1C0, reads C1 C0.
    static_assert(sizeof s == 16);
    std::memcpy(octets, &s, 16);
    // family 2 | port 49600 in network order | 10.0.0.1 | 8 zero bytes
    const uint8_t attendu[16] = {0x02, 0x00, 0xC1, 0xC0, 0x0A, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(octets, attendu, 16), 0);
}

TEST(IPEndPoint, Serialisation)
{
    IPtr<IInterface> g1(New<TIPEndPoint>(uint32_t(0x0100000A), uint16_t(49600)));
    TMemoryStream flux;
    {
        // The inner block ends the formatter's life before the stream's bytes are examined.
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        dynamic_cast<TIPEndPoint*>(g1.get())->Serialiser(&*f, nullptr);
    }
    // 0A 00 00 01 (the address as stored) then C1 C0 (the port, network order)
    const QByteArray attendu = QByteArray::fromHex("0A000001C1C0");
    // Six bytes in all: no type name, length or family goes before the address and port.
    EXPECT_EQ(flux.Data(), attendu);

    // Writing left the position after the sixth byte; reading has to start again from the first.
    flux.SetPosition(0);
    // Built empty, so the address and port checked below can come from nowhere but the stream.
    IPtr<IInterface> g2(New<TIPEndPoint>());
    auto* lu = dynamic_cast<TIPEndPoint*>(g2.get());
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        lu->Deserialiser(&*f, nullptr);
    }
    EXPECT_EQ(lu->ToString(), QStringLiteral("10.0.0.1:49600"));
}

TEST(UtilitairesReseau, HoteAdressesServices)
{
    EXPECT_FALSE(NomHoteLocal().isEmpty());
    EXPECT_TRUE(AdressesIPV4DeNom(QStringLiteral("localhost")).contains(QStringLiteral("127.0.0.1")));
    for (const QString& a : GetAdressesIPLocales())
        EXPECT_TRUE(TIPAddress::Parse(a).has_value()) << a.toStdString();
    // A null name yields an empty list rather than this machine's own addresses.
    EXPECT_TRUE(AdressesIPV4DeNom(QString()).isEmpty());
    EXPECT_FALSE(GetServiceParNom(QStringLiteral("service-qui-n-existe-pas"), QStringLiteral("tcp")));
    // The services database may be missing on a minimal system.
    if (const auto p = GetServiceParNom(QStringLiteral("http"), QStringLiteral("tcp"))) {
        // The port comes back in host order; in network order a little-endian machine would show
        // 20480.
        EXPECT_EQ(*p, 80);
    }
}

TEST(UtilitairesReseau, LigneDeTableSockets)
{
    uint16_t port = 0;
    uint64_t inode = 0;
    // The table's heading must be refused, so a caller can pass every line without skipping the
    // first.
    EXPECT_FALSE(LireLigneTableSockets(
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode",
        port, inode));
    ASSERT_TRUE(LireLigneTableSockets("   0: 0100007F:C1C0 00000000:0000 0A 00000000:00000000 00:00000000 "
                                      "00000000  1000        0 123456 1 0000000000000000 100 0 0 10 0",
                                      port, inode));
    // The port is hexadecimal and already in host order, so C1C0 is 49600 without a byte swap. The
    // inode is decimal, the tenth field.
    EXPECT_EQ(port, 49600);
    EXPECT_EQ(inode, 123456u);
    // Ten fields, as needed, but 0x1C1C0 is 115136, beyond 16 bits: the line is refused rather
    // than the port cut to 0xC1C0.
    EXPECT_FALSE(LireLigneTableSockets("   0: 0100007F:1C1C0 0 0 0 0 0 0 0 1", port, inode));
    EXPECT_FALSE(LireLigneTableSockets("", port, inode));
}

// How many of this process's descriptors are TCP sockets on local port
// APort, from the kernel's tables and /proc/self/fd.
int SocketsTcpDeCeProcessus(uint16_t APort)
{
    QSet<QByteArray> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        // A table may be absent, for instance tcp6 without IPv6; the other one still counts.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& ligne : f.readAll().split('\n')) {
            const QList<QByteArray> champs = ligne.simplified().split(' ');
            bool ok = false;
            // Taking what follows the last colon serves both tables, as their addresses are
            // hexadecimal without colons. The heading has no number there, so ok stays false. The
            // inode is stored in the form a socket descriptor's link shows, "socket:[123456]".
            if (champs.size() > 9 && champs[1].split(':').last().toUShort(&ok, 16) == APort && ok)
                inodes << "socket:[" + champs[9] + "]";
        }
    }
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Links to sockets lead to no real path, and QDir lists such entries only when System is asked
    // for.
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char lien[64] = {};
        // readlink adds no terminating zero, so its length bounds the text. It returns -1 for a
        // descriptor closed meanwhile, such as the one used to list this directory.
        const ssize_t l = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), lien, sizeof lien - 1);
        n += l > 0 && inodes.contains(QByteArray(lien, l));
    }
    return n;
}

TEST(UtilitairesReseau, ProgrammeUtilisantUnPort)
{
    const QString moi = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QTcpServer tcp;
    // Port 0 lets the kernel choose a free one, so parallel runs do not collide.
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost, 0));
    QString programme;
    ASSERT_TRUE(ProgrammeUtilisantPortTcp(tcp.serverPort(), programme));
    EXPECT_EQ(programme, moi);
    EXPECT_EQ(EActivationImpossible(TypeDefinitionProtocole::TCP, tcp.serverPort()).Message(),
              QStringLiteral("Impossible d'activer l'application sur le port TCP %1 car l'application %2 utilise "
                             "ce port.")
                  .arg(tcp.serverPort())
                  .arg(moi));

    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(ProgrammeUtilisantPortUdp(udp.localPort(), programme));
    EXPECT_EQ(programme, moi);

    // A port this program let go. On a busy machine another program may
    // take it at once: only this program's absence is known, and the
    // message names whoever holds it, or nobody.
    const uint16_t libre = tcp.serverPort();
    // Establishes that the helper does see the listening socket; without this, the 0 expected
    // after closing would prove nothing.
    ASSERT_EQ(SocketsTcpDeCeProcessus(libre), 1);
    tcp.close();
    EXPECT_EQ(SocketsTcpDeCeProcessus(libre), 0);
    EXPECT_EQ(ProgrammeUtilisantPortTcp(libre, programme), !programme.isEmpty());
    const QString message = EActivationImpossible(TypeDefinitionProtocole::TCP, libre).Message();
    const QString personne = QStringLiteral("Impossible d'activer l'application sur le port TCP %1. Vérifier qu'il "
                                            "n'est pas déjà utilisé par une autre application.")
                                 .arg(libre);
    const QString autre =
        QStringLiteral("Impossible d'activer l'application sur le port TCP %1 car l'application ").arg(libre);
    EXPECT_TRUE(message == personne || (message.startsWith(autre) && message.endsWith(QStringLiteral(" utilise ce port."))))
        << message.toStdString();
}

TEST(ExceptionsReseau, Messages)
{
    EXPECT_EQ(EConversionPortImpossible(QStringLiteral("http-x")).Message(),
              QStringLiteral("Impossible d'activer l'application sur le port 'http-x'. Vérifier votre configuration "
                             "réseau ou essayer avec le n° de port correspondant."));
    const EErreurReseau e(ECONNRESET, QStringLiteral("127.0.0.1:49600"));
    EXPECT_EQ(e.Message(), QStringLiteral("Une erreur réseau est survenue (\"(%1 : %2)\" sur le socket "
                                          "\"127.0.0.1:49600\").")
                               .arg(ECONNRESET)
                               .arg(QString::fromLocal8Bit(std::strerror(ECONNRESET))));
    // This system's numbers and texts: errno, the resolver's, none.
    EXPECT_EQ(DescriptionCodeErreur(ECONNREFUSED),
              QStringLiteral("%1 : %2").arg(ECONNREFUSED).arg(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))));
    // Resolver codes are negative in glibc, so they cannot be confused with errno values and one
    // function can describe both.
    EXPECT_EQ(DescriptionCodeErreur(EAI_NONAME),
              QStringLiteral("%1 : %2").arg(EAI_NONAME).arg(QString::fromLocal8Bit(::gai_strerror(EAI_NONAME))));
    // Zero gives the bare number, with no separator or system text.
    EXPECT_EQ(DescriptionCodeErreur(0), QStringLiteral("0"));
    EXPECT_TRUE(e.InheritsFrom(EExceptionReseau::Classe()));

    TypeNombresConnexionsParGenre n{};
    n[3] = 2;
    try {
        // Caught through the base class, the exception must still carry its counts: the cast back
        // to the derived type reads the 2 stored at index 3.
        throw EErreurArretMiseEnServiceClientsConnectes(n);
    } catch (const EExceptionReseau& x) {
        EXPECT_TRUE(x.Message().isEmpty());
        EXPECT_EQ(dynamic_cast<const EErreurArretMiseEnServiceClientsConnectes&>(x).FNombres[3], 2);
    }
}

} // namespace

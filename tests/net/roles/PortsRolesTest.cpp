// A role's own port accessors: a client's name the remote ports of its
// transports, a server's the local ones; the first port given to a setter
// is the default that InitialiserPorts puts back.
#include "net/roles/KorClient.h"
#include "net/roles/KorServeur.h"

#include <gtest/gtest.h>

namespace sorv::essai {
namespace {

template <class TRole>
void VerifierPorts(TRole& ARole, bool ADistant)
{
    const auto port = [&](TCommunicationIp* ATransport) {
        return ADistant ? ATransport->FPortDistant : ATransport->FPortLocal;
    };
    const auto autre = [&](TCommunicationIp* ATransport) {
        return ADistant ? ATransport->FPortLocal : ATransport->FPortDistant;
    };
    ARole.SetPortUdp(QStringLiteral("55300"));
    ARole.SetPortTcp(QStringLiteral("49600"));
    EXPECT_EQ(port(ARole.CommunicationUdp()), QStringLiteral("55300"));
    EXPECT_EQ(port(ARole.CommunicationTcp()), QStringLiteral("49600"));
    EXPECT_EQ(autre(ARole.CommunicationUdp()), QStringLiteral("0"));
    EXPECT_EQ(autre(ARole.CommunicationTcp()), QStringLiteral("0"));

    ARole.SetPortUdp(QStringLiteral("55301"));
    ARole.SetPortTcp(QStringLiteral("49601"));
    EXPECT_EQ(ARole.GetPortUdp(), QStringLiteral("55301"));
    EXPECT_EQ(ARole.GetPortTcp(), QStringLiteral("49601"));
    ARole.InitialiserPorts();
    EXPECT_EQ(ARole.GetPortUdp(), QStringLiteral("55300"));
    EXPECT_EQ(ARole.GetPortTcp(), QStringLiteral("49600"));
    EXPECT_EQ(autre(ARole.CommunicationTcp()), QStringLiteral("0"));
}

TEST(PortsRoles, AClientNamesTheRemotePorts)
{
    TKorClient client;
    VerifierPorts(client, true);
}

TEST(PortsRoles, AServerNamesTheLocalPorts)
{
    TKorServeur serveur(nullptr, nullptr);
    VerifierPorts(serveur, false);
}

} // namespace
} // namespace sorv::essai

// A transport's carried-order hook has one owner: the role that holds the
// transport. Nobody else may silently take it over.
#include "net/roles/KorServeur.h"
#include "net/transport/CommunicationTcpServeur.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

void Rien(TCommunicationIp*, const sockaddr_in&, const TypeInfosEchange&, const QString&, uint32_t, int32_t,
          const QByteArray&)
{
}

TEST(CrochetsRoles, TheRoleOwnsTheCarriedOrderHookOfBothItsTransports)
{
    TKorServeur role(nullptr, nullptr);
    EXPECT_THROW(role.CommunicationTcp()->SetExecuterOrdreReseau(Rien), ECrochetOccupe);
    EXPECT_THROW(role.CommunicationUdp()->SetExecuterOrdreReseau(Rien), ECrochetOccupe);
}

TEST(CrochetsRoles, ABareTransportTakesOneOwnerAtATime)
{
    TCommunicationTcpServeur transport;
    transport.SetExecuterOrdreReseau(Rien);
    EXPECT_THROW(transport.SetExecuterOrdreReseau(Rien), ECrochetOccupe);
    // The owner removes its handler; then another may come.
    transport.SetExecuterOrdreReseau(nullptr);
    EXPECT_NO_THROW(transport.SetExecuterOrdreReseau(Rien));
}

} // namespace
} // namespace sorv

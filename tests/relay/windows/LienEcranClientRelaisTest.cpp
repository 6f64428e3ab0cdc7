// The client-connection window's operations over a real relay link: the
// connection mode, the discovery transport, its port and the defaults.
#include "relay/windows/connection/LienEcranClientRelais.h"

#include "net/roles/KorRelais.h"
#include "net/transport/CommunicationUdpClient.h"
#include "relay/connection/InformationsConnexion.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

TEST(LienEcranClientRelais, ModeTransportsAndPortsReachTheLink)
{
    // The adapter is given the address of this link and keeps using it, so the link is declared
    // first and outlives the adapter.
    TKorClientRelais lien;
    TLienEcranClientRelais adaptateur(&lien);

    // With discovery off, the link itself must report MC_ServeurClient, which shows that the
    // adapter passes the mode on.
    adaptateur.DefinirModeDecouverte(false);
    EXPECT_EQ(lien.GetModeConnexion(), TypeModeConnexion::MC_ServeurClient);
    EXPECT_FALSE(adaptateur.ModeDecouverte());
    adaptateur.DefinirModeDecouverte(true);
    EXPECT_TRUE(adaptateur.ModeDecouverte());

    // The first port given is remembered as the default.
    adaptateur.SetPortUdp(QStringLiteral("55200"));
    // The second port becomes the current one without replacing the remembered default, so
    // ReprendrePortsParDefaut brings back 55200.
    adaptateur.SetPortUdp(QStringLiteral("55300"));
    EXPECT_EQ(adaptateur.PortUdp(), QStringLiteral("55300"));
    adaptateur.ReprendrePortsParDefaut();
    EXPECT_EQ(adaptateur.PortUdp(), QStringLiteral("55200"));

    // Binding to port 0 lets the system pick a free port, so the activation does not depend on
    // 55200 being free on this machine.
    lien.SetPortUdpLocal(QStringLiteral("0"));
    adaptateur.ActiverTransport(TransportLienUdp);
    EXPECT_TRUE(adaptateur.UdpActif());
    adaptateur.DesactiverTransport(TransportLienUdp);
    EXPECT_FALSE(adaptateur.UdpActif());
    // Set on the link and read through the adapter: the adapter answers with the link's value.
    lien.SetPortTcpLocal(QStringLiteral("0"));
    EXPECT_EQ(adaptateur.PortTcpLocal(), QStringLiteral("0"));
}

TEST(LienEcranClientRelais, WithoutALinkNothingHappens)
{
    // A null link is an accepted state: the setters do nothing, and the getters answer false, an
    // empty string or an empty list.
    TLienEcranClientRelais adaptateur(nullptr);
    adaptateur.DefinirModeDecouverte(false);
    adaptateur.ActiverTransport(TransportLienUdp);
    adaptateur.DesactiverTransport(TransportLienTcp);
    adaptateur.ReprendrePortsParDefaut();
    EXPECT_FALSE(adaptateur.UdpActif());
    EXPECT_EQ(adaptateur.PortUdp(), QString());
    EXPECT_TRUE(adaptateur.ServeursPresents().empty());
}

TEST(LienEcranClientRelais, CallbackModeKeepsTheStoredAddress)
{
    IPtr<TInformationsConnexion> info(New<TInformationsConnexion>());
    // Connecter finds the stored address through this global dictionary, which is why an adapter
    // without a link is enough here.
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationsConnexion::IID, info.get());
    info->SetAdresse(QStringLiteral("10.0.0.1"));
    info->SetPort(QStringLiteral("49500"));
    TLienEcranClientRelais adaptateur(nullptr);
    // Empty strings keep what is stored, while the later call with both strings filled replaces
    // both values.
    adaptateur.Connecter(QString(), QString(), -1);
    EXPECT_EQ(info->GetAdresse(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(info->GetPort(), QStringLiteral("49500"));
    adaptateur.Connecter(QStringLiteral("10.0.0.2"), QStringLiteral("49600"), -1);
    EXPECT_EQ(info->GetAdresse(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(info->GetPort(), QStringLiteral("49600"));
    // The dictionary outlives the test, so the entry has to go or later tests in the process would
    // find it.
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationsConnexion::IID);
}

} // namespace
} // namespace sorv

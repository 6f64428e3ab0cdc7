// The hooks every transport shares (activation, rows of peers, TCP
// connections) have one owner: the role that holds the transport. Nobody may
// silently take one over.
#include "net/roles/KorClient.h"
#include "net/roles/KorServeur.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/CommunicationUdpClient.h"
#include "net/transport/CommunicationUdpServeur.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorv {
namespace {

// One hook: AInstaller(true) installs a handler that does nothing,
// AInstaller(false) removes it.
struct TCasCrochet {
    std::string FNom;
    std::function<void(bool)> FInstaller;
};

template <class TTransport, class TClasse, class TFonction>
TCasCrochet Cas(const std::string& ANom, TTransport& AT, void (TClasse::*ASetter)(TFonction),
                std::type_identity_t<TFonction> AHandler)
{
    TClasse& t = AT;
    return {ANom, [&t, ASetter, AHandler](bool A) { (t.*ASetter)(A ? AHandler : TFonction()); }};
}

std::vector<TCasCrochet> CrochetsIp(const std::string& AQui, TCommunicationIp& AT)
{
    using T = TCommunicationIp;
    return {
        Cas(AQui + ".SurRequeteActivation", AT, &T::SetSurRequeteActivation, [](T*) { return true; }),
        Cas(AQui + ".SurRequeteDesactivation", AT, &T::SetSurRequeteDesactivation, [](T*) { return true; }),
        Cas(AQui + ".SurActivation", AT, &T::SetSurActivation, [](T*) {}),
        Cas(AQui + ".SurDesactivation", AT, &T::SetSurDesactivation, [](T*) {}),
        Cas(AQui + ".SurDemandeCreationInfosDistant", AT, &T::SetSurDemandeCreationInfosDistant,
            [](const sockaddr_in&) { return true; }),
        Cas(AQui + ".SurSuppressionInfosDistant", AT, &T::SetSurSuppressionInfosDistant, [](int32_t, int32_t) {}),
        Cas(AQui + ".SurMauvaisFormatEchangeDonnees", AT, &T::SetSurMauvaisFormatEchangeDonnees,
            [](const QString&, const QString&, const QString&) {}),
        Cas(AQui + ".OnRemplirInfosHostClient", AT, &T::SetOnRemplirInfosHostClient,
            [](T*, int32_t, TypeEnvoiHostClient&) {}),
        Cas(AQui + ".OnRemplirInfosHostServeur", AT, &T::SetOnRemplirInfosHostServeur,
            [](T*, int32_t, TypeEnvoiHostServeur&) {}),
        Cas(AQui + ".OnReceptionHostClient", AT, &T::SetOnReceptionHostClient,
            [](T*, int32_t, const TypeEnvoiHostClient&) {}),
        Cas(AQui + ".OnReceptionHostServeur", AT, &T::SetOnReceptionHostServeur,
            [](T*, int32_t, const sockaddr_in&, const TypeEnvoiHostServeur&) { return true; }),
        Cas(AQui + ".OnReceptionReponseOrdre", AT, &T::SetOnReceptionReponseOrdre,
            [](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {}),
    };
}

std::vector<TCasCrochet> CrochetsTcp(const std::string& AQui, TCommunicationTcp& AT)
{
    using T = TCommunicationTcp;
    return {
        Cas(AQui + ".SurConnexion", AT, &T::SetSurConnexion, [](T*, int32_t, int32_t) {}),
        Cas(AQui + ".SurDeconnexion", AT, &T::SetSurDeconnexion, [](T*, int32_t, int32_t) {}),
        Cas(AQui + ".SurCommunicationPrete", AT, &T::SetSurCommunicationPrete, [](int32_t, int32_t) {}),
        Cas(AQui + ".OnDeconnexionApplicatif", AT, &T::SetOnDeconnexionApplicatif,
            [](T*, int32_t, TypeModeDeconnexionApplicatif, double) {}),
        Cas(AQui + ".OnChangementTraitementLongEnCours", AT, &T::SetOnChangementTraitementLongEnCours,
            [](T*, bool, TypeGenreProcess, int32_t) {}),
        Cas(AQui + ".SurErreurSocket", AT, &T::SetSurErreurSocket,
            [](T*, QAbstractSocket*, TypeErreurEvenement, int32_t&) {}),
        Cas(AQui + ".OnTraitementLongChange", AT, &T::SetOnTraitementLongChange, [](T*, bool) {}),
        Cas(AQui + ".OnReceptionMessageAttente", AT, &T::SetOnReceptionMessageAttente,
            [](T*, const TMessageRecu&) {}),
    };
}

std::vector<TCasCrochet> CrochetsTcpClient(TCommunicationTcpClient& AT)
{
    using T = TCommunicationTcpClient;
    return {
        Cas("TcpClient.SurRequeteConnexion", AT, &T::SetSurRequeteConnexion,
            [](TCommunicationTcp*, const sockaddr_in&) { return true; }),
        Cas("TcpClient.SurRequeteDeconnexion", AT, &T::SetSurRequeteDeconnexion,
            [](TCommunicationTcp*, const sockaddr_in&) { return true; }),
    };
}

void Ajouter(std::vector<TCasCrochet>& ACas, std::vector<TCasCrochet> AAutres)
{
    for (auto& c : AAutres)
        ACas.push_back(std::move(c));
}

TEST(CrochetsTransport, EachHookTakesOneOwnerAtATime)
{
    TCommunicationUdpServeur udpServeur;
    TCommunicationUdpClient udpClient;
    TCommunicationTcpServeur tcpServeur;
    TCommunicationTcpClient tcpClient;
    std::vector<TCasCrochet> cas;
    Ajouter(cas, CrochetsIp("UdpServeur", udpServeur));
    Ajouter(cas, CrochetsIp("UdpClient", udpClient));
    Ajouter(cas, CrochetsIp("TcpServeur", tcpServeur));
    Ajouter(cas, CrochetsIp("TcpClient", tcpClient));
    Ajouter(cas, CrochetsTcp("TcpServeur", tcpServeur));
    Ajouter(cas, CrochetsTcp("TcpClient", tcpClient));
    Ajouter(cas, CrochetsTcpClient(tcpClient));
    for (const TCasCrochet& c : cas) {
        SCOPED_TRACE(c.FNom);
        EXPECT_NO_THROW(c.FInstaller(true));
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
        // The owner removes its handler; then another may come.
        EXPECT_NO_THROW(c.FInstaller(false));
        EXPECT_NO_THROW(c.FInstaller(true));
    }
}

// What a role installs on its transports: activation on both, the
// connection events on TCP.
std::vector<TCasCrochet> CrochetsDuRole(const std::string& AQui, TCommunicationIp& AUdp, TCommunicationTcp& ATcp)
{
    using T = TCommunicationIp;
    using C = TCommunicationTcp;
    return {
        Cas(AQui + ".Udp.SurActivation", AUdp, &T::SetSurActivation, [](T*) {}),
        Cas(AQui + ".Udp.SurDesactivation", AUdp, &T::SetSurDesactivation, [](T*) {}),
        Cas(AQui + ".Tcp.SurActivation", ATcp, &T::SetSurActivation, [](T*) {}),
        Cas(AQui + ".Tcp.SurDesactivation", ATcp, &T::SetSurDesactivation, [](T*) {}),
        Cas(AQui + ".Tcp.SurSuppressionInfosDistant", ATcp, &T::SetSurSuppressionInfosDistant,
            [](int32_t, int32_t) {}),
        Cas(AQui + ".Tcp.SurConnexion", ATcp, &C::SetSurConnexion, [](C*, int32_t, int32_t) {}),
        Cas(AQui + ".Tcp.SurDeconnexion", ATcp, &C::SetSurDeconnexion, [](C*, int32_t, int32_t) {}),
        Cas(AQui + ".Tcp.SurCommunicationPrete", ATcp, &C::SetSurCommunicationPrete, [](int32_t, int32_t) {}),
        Cas(AQui + ".Tcp.OnDeconnexionApplicatif", ATcp, &C::SetOnDeconnexionApplicatif,
            [](C*, int32_t, TypeModeDeconnexionApplicatif, double) {}),
        Cas(AQui + ".Tcp.SurErreurSocket", ATcp, &C::SetSurErreurSocket,
            [](C*, QAbstractSocket*, TypeErreurEvenement, int32_t&) {}),
        Cas(AQui + ".Udp.OnReceptionReponseOrdre", AUdp, &T::SetOnReceptionReponseOrdre,
            [](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {}),
        Cas(AQui + ".Tcp.OnReceptionReponseOrdre", ATcp, &T::SetOnReceptionReponseOrdre,
            [](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {}),
    };
}

// The host records: the client role fills its own and reads the servers',
// the server role fills its own and reads the clients'.
std::vector<TCasCrochet> CrochetsHostClient(TCommunicationIp& AUdp, TCommunicationIp& ATcp)
{
    using T = TCommunicationIp;
    std::vector<TCasCrochet> cas;
    for (auto [nom, t] : {std::pair<std::string, T*>{"KorClient.Udp", &AUdp}, {"KorClient.Tcp", &ATcp}}) {
        cas.push_back(Cas(nom + ".OnRemplirInfosHostClient", *t, &T::SetOnRemplirInfosHostClient,
                          [](T*, int32_t, TypeEnvoiHostClient&) {}));
        cas.push_back(Cas(nom + ".OnReceptionHostServeur", *t, &T::SetOnReceptionHostServeur,
                          [](T*, int32_t, const sockaddr_in&, const TypeEnvoiHostServeur&) { return true; }));
    }
    cas.push_back(Cas("KorClient.Tcp.SurMauvaisFormatEchangeDonnees", ATcp, &T::SetSurMauvaisFormatEchangeDonnees,
                      [](const QString&, const QString&, const QString&) {}));
    return cas;
}

std::vector<TCasCrochet> CrochetsHostServeur(TCommunicationIp& AUdp, TCommunicationIp& ATcp)
{
    using T = TCommunicationIp;
    return {
        Cas("KorServeur.Udp.OnRemplirInfosHostServeur", AUdp, &T::SetOnRemplirInfosHostServeur,
            [](T*, int32_t, TypeEnvoiHostServeur&) {}),
        Cas("KorServeur.Tcp.OnRemplirInfosHostServeur", ATcp, &T::SetOnRemplirInfosHostServeur,
            [](T*, int32_t, TypeEnvoiHostServeur&) {}),
        Cas("KorServeur.Tcp.OnReceptionHostClient", ATcp, &T::SetOnReceptionHostClient,
            [](T*, int32_t, const TypeEnvoiHostClient&) {}),
    };
}

TEST(CrochetsTransport, TheRoleOwnsTheHooksOfItsTransports)
{
    TKorServeur serveur(nullptr, nullptr);
    TKorClient client;
    std::vector<TCasCrochet> cas =
        CrochetsDuRole("KorServeur", *serveur.CommunicationUdp(), *serveur.CommunicationTcp());
    Ajouter(cas, CrochetsDuRole("KorClient", *client.CommunicationUdp(), *client.CommunicationTcp()));
    Ajouter(cas, CrochetsHostClient(*client.CommunicationUdp(), *client.CommunicationTcp()));
    Ajouter(cas, CrochetsHostServeur(*serveur.CommunicationUdp(), *serveur.CommunicationTcp()));
    for (const TCasCrochet& c : cas) {
        SCOPED_TRACE(c.FNom);
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
    }
    // The server role's admission of new peers: installed once, then refused.
    serveur.SetSurDemandeCreationInfosDistant([](const sockaddr_in&) { return true; });
    EXPECT_THROW(serveur.SetSurDemandeCreationInfosDistant([](const sockaddr_in&) { return false; }),
                 ECrochetOccupe);
}

// A test that watches the answers on their way takes the role's handler
// back and calls it from its own: it is then the one owner.
TEST(CrochetsTransport, AWatcherTakesTheRoleHandlerBackAndCallsItOn)
{
    TKorClient client;
    TCommunicationIp* tcp = client.CommunicationTcp();
    const auto role = tcp->RemplacerOnReceptionReponseOrdre(nullptr);
    ASSERT_TRUE(role) << "the role installed its own";
    tcp->SetOnReceptionReponseOrdre(
        [role](const TypeInfosEchange& i, const QString& n, const uint8_t* p, uint32_t t) { role(i, n, p, t); });
    EXPECT_THROW(tcp->SetOnReceptionReponseOrdre(
                     [](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {}),
                 ECrochetOccupe);
    // Putting the role's back ends the watch.
    EXPECT_TRUE(tcp->RemplacerOnReceptionReponseOrdre(role));
}

} // namespace
} // namespace sorv

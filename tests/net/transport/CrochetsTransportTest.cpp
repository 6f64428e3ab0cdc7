// The hooks every transport shares (activation, rows of peers, TCP
// connections) have one owner: the role that holds the transport. Nobody may
// silently take one over.
#include "net/roles/KorClient.h"
#include "net/roles/KorServeur.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/CommunicationUdpClient.h"
#include "net/transport/CommunicationUdpServeur.h"

#include "tests/support/CasCrochets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorv {
namespace {

// Builds one row for each of the twelve setters reached through the common base. A row ties a
// label to a transport object, a pointer to the setter and a handler of the signature that setter
// takes. AQui prefixes the label, so a failure on the same hook of two transports can be told
// apart, as in "UdpClient.SurActivation" and "TcpClient.SurActivation".
std::vector<TCasCrochet> CrochetsIp(const std::string& AQui, TCommunicationIp& AT)
{
    using T = TCommunicationIp;
    // The handlers do nothing, or return true where the hook expects an answer: these rows are
    // about who holds the hook, not about what it does. A lambda's parameters must follow the
    // hook's signature, so a change to a signature has to be carried over here.
    return {
        CasCrochet(AQui + ".SurRequeteActivation", AT, &T::SetSurRequeteActivation, [](T*) { return true; }),
        CasCrochet(AQui + ".SurRequeteDesactivation", AT, &T::SetSurRequeteDesactivation, [](T*) { return true; }),
        CasCrochet(AQui + ".SurActivation", AT, &T::SetSurActivation, [](T*) {}),
        CasCrochet(AQui + ".SurDesactivation", AT, &T::SetSurDesactivation, [](T*) {}),
        CasCrochet(AQui + ".SurDemandeCreationInfosDistant", AT, &T::SetSurDemandeCreationInfosDistant,
            [](const sockaddr_in&) { return true; }),
        CasCrochet(AQui + ".SurSuppressionInfosDistant", AT, &T::SetSurSuppressionInfosDistant, [](int32_t, int32_t) {}),
        CasCrochet(AQui + ".SurMauvaisFormatEchangeDonnees", AT, &T::SetSurMauvaisFormatEchangeDonnees,
            [](const QString&, const QString&, const QString&) {}),
        CasCrochet(AQui + ".OnRemplirInfosHostClient", AT, &T::SetOnRemplirInfosHostClient,
            [](T*, int32_t, TypeEnvoiHostClient&) {}),
        CasCrochet(AQui + ".OnRemplirInfosHostServeur", AT, &T::SetOnRemplirInfosHostServeur,
            [](T*, int32_t, TypeEnvoiHostServeur&) {}),
        CasCrochet(AQui + ".OnReceptionHostClient", AT, &T::SetOnReceptionHostClient,
            [](T*, int32_t, const TypeEnvoiHostClient&) {}),
        CasCrochet(AQui + ".OnReceptionHostServeur", AT, &T::SetOnReceptionHostServeur,
            [](T*, int32_t, const sockaddr_in&, const TypeEnvoiHostServeur&) { return true; }),
        CasCrochet(AQui + ".OnReceptionReponseOrdre", AT, &T::SetOnReceptionReponseOrdre,
            [](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {}),
    };
}

// Adds the eight hooks that only TCP transports have. It completes CrochetsIp rather than
// replacing it, so a TCP transport needs both tables to be fully covered.
std::vector<TCasCrochet> CrochetsTcp(const std::string& AQui, TCommunicationTcp& AT)
{
    using T = TCommunicationTcp;
    // The setters are named through the shared TCP class, which lets the same rows serve the
    // server and the client.
    return {
        CasCrochet(AQui + ".SurConnexion", AT, &T::SetSurConnexion, [](T*, int32_t, int32_t) {}),
        CasCrochet(AQui + ".SurDeconnexion", AT, &T::SetSurDeconnexion, [](T*, int32_t, int32_t) {}),
        CasCrochet(AQui + ".SurCommunicationPrete", AT, &T::SetSurCommunicationPrete, [](int32_t, int32_t) {}),
        CasCrochet(AQui + ".OnDeconnexionApplicatif", AT, &T::SetOnDeconnexionApplicatif,
            [](T*, int32_t, TypeModeDeconnexionApplicatif, double) {}),
        CasCrochet(AQui + ".OnChangementTraitementLongEnCours", AT, &T::SetOnChangementTraitementLongEnCours,
            [](T*, bool, TypeGenreProcess, int32_t) {}),
        CasCrochet(AQui + ".SurErreurSocket", AT, &T::SetSurErreurSocket,
            [](T*, QAbstractSocket*, TypeErreurEvenement, int32_t&) {}),
        CasCrochet(AQui + ".OnTraitementLongChange", AT, &T::SetOnTraitementLongChange, [](T*, bool) {}),
        CasCrochet(AQui + ".OnReceptionMessageAttente", AT, &T::SetOnReceptionMessageAttente,
            [](T*, const TMessageRecu&) {}),
    };
}

// The two hooks asked before connecting and disconnecting exist on the client side alone. Their
// labels are fixed, since a single kind of transport can be passed.
std::vector<TCasCrochet> CrochetsTcpClient(TCommunicationTcpClient& AT)
{
    using T = TCommunicationTcpClient;
    // The setters belong to the client class, yet the handlers receive the transport as the more
    // general TCommunicationTcp, which is why T isn't used in the lambdas.
    return {
        CasCrochet("TcpClient.SurRequeteConnexion", AT, &T::SetSurRequeteConnexion,
            [](TCommunicationTcp*, const sockaddr_in&) { return true; }),
        CasCrochet("TcpClient.SurRequeteDeconnexion", AT, &T::SetSurRequeteDeconnexion,
            [](TCommunicationTcp*, const sockaddr_in&) { return true; }),
    };
}

// Works on bare transports that no role holds, so no role has installed a handler beforehand. The
// table comes to 66 rows: 12 common hooks on four transports, 8 TCP hooks on two, and 2 for the
// TCP client. A new hook is covered only once it has a row in the matching builder.
TEST(CrochetsTransport, EachHookTakesOneOwnerAtATime)
{
    // The transports are declared before the table whose rows are built on them, so they are
    // destroyed after it. None is activated: taking a hook needs no open socket.
    TCommunicationUdpServeur udpServeur;
    TCommunicationUdpClient udpClient;
    TCommunicationTcpServeur tcpServeur;
    TCommunicationTcpClient tcpClient;
    std::vector<TCasCrochet> cas;
    Ajouter(cas, CrochetsIp("UdpServeur", udpServeur));
    Ajouter(cas, CrochetsIp("UdpClient", udpClient));
    Ajouter(cas, CrochetsIp("TcpServeur", tcpServeur));
    Ajouter(cas, CrochetsIp("TcpClient", tcpClient));
    // The TCP transports come round a second time, now for the hooks their common base doesn't
    // have.
    Ajouter(cas, CrochetsTcp("TcpServeur", tcpServeur));
    Ajouter(cas, CrochetsTcp("TcpClient", tcpClient));
    Ajouter(cas, CrochetsTcpClient(tcpClient));
    VerifierUnProprietaireALaFois(cas);
}

// What a role installs on its transports: activation on both, the
// connection events on TCP.
std::vector<TCasCrochet> CrochetsDuRole(const std::string& AQui, TCommunicationIp& AUdp, TCommunicationTcp& ATcp)
{
    using T = TCommunicationIp;
    using C = TCommunicationTcp;
    // Hooks of the common base are named through T even when the row is for ATcp, and connection
    // hooks through C. The answer hook is listed for both transports because each object holds its
    // own handler: one taken on UDP says nothing of TCP.
    return {
        CasCrochet(AQui + ".Udp.SurActivation", AUdp, &T::SetSurActivation, [](T*) {}),
        CasCrochet(AQui + ".Udp.SurDesactivation", AUdp, &T::SetSurDesactivation, [](T*) {}),
        CasCrochet(AQui + ".Tcp.SurActivation", ATcp, &T::SetSurActivation, [](T*) {}),
        CasCrochet(AQui + ".Tcp.SurDesactivation", ATcp, &T::SetSurDesactivation, [](T*) {}),
        CasCrochet(AQui + ".Tcp.SurSuppressionInfosDistant", ATcp, &T::SetSurSuppressionInfosDistant,
            [](int32_t, int32_t) {}),
        CasCrochet(AQui + ".Tcp.SurConnexion", ATcp, &C::SetSurConnexion, [](C*, int32_t, int32_t) {}),
        CasCrochet(AQui + ".Tcp.SurDeconnexion", ATcp, &C::SetSurDeconnexion, [](C*, int32_t, int32_t) {}),
        CasCrochet(AQui + ".Tcp.SurCommunicationPrete", ATcp, &C::SetSurCommunicationPrete, [](int32_t, int32_t) {}),
        CasCrochet(AQui + ".Tcp.OnDeconnexionApplicatif", ATcp, &C::SetOnDeconnexionApplicatif,
            [](C*, int32_t, TypeModeDeconnexionApplicatif, double) {}),
        CasCrochet(AQui + ".Tcp.SurErreurSocket", ATcp, &C::SetSurErreurSocket,
            [](C*, QAbstractSocket*, TypeErreurEvenement, int32_t&) {}),
        CasCrochet(AQui + ".Udp.OnReceptionReponseOrdre", AUdp, &T::SetOnReceptionReponseOrdre,
            [](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {}),
        CasCrochet(AQui + ".Tcp.OnReceptionReponseOrdre", ATcp, &T::SetOnReceptionReponseOrdre,
            [](const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) {}),
    };
}

// The host records: the client role fills its own and reads the servers',
// the server role fills its own and reads the clients'.
std::vector<TCasCrochet> CrochetsHostClient(TCommunicationIp& AUdp, TCommunicationIp& ATcp)
{
    using T = TCommunicationIp;
    std::vector<TCasCrochet> cas;
    // The first element spells out the pair type because the second, a bare braced list, gives the
    // compiler nothing to deduce from. The std::string in it also makes the label additions below
    // concatenations. Two transports with two hooks each give four rows.
    for (auto [nom, t] : {std::pair<std::string, T*>{"KorClient.Udp", &AUdp}, {"KorClient.Tcp", &ATcp}}) {
        cas.push_back(CasCrochet(nom + ".OnRemplirInfosHostClient", *t, &T::SetOnRemplirInfosHostClient,
                          [](T*, int32_t, TypeEnvoiHostClient&) {}));
        cas.push_back(CasCrochet(nom + ".OnReceptionHostServeur", *t, &T::SetOnReceptionHostServeur,
                          [](T*, int32_t, const sockaddr_in&, const TypeEnvoiHostServeur&) { return true; }));
    }
    // Stands outside the loop because it is listed for TCP only; no row covers this hook on the
    // client's UDP transport.
    cas.push_back(CasCrochet("KorClient.Tcp.SurMauvaisFormatEchangeDonnees", ATcp, &T::SetSurMauvaisFormatEchangeDonnees,
                      [](const QString&, const QString&, const QString&) {}));
    return cas;
}

std::vector<TCasCrochet> CrochetsHostServeur(TCommunicationIp& AUdp, TCommunicationIp& ATcp)
{
    using T = TCommunicationIp;
    // Filling the record is listed on both transports, reading the clients' on TCP alone. A row
    // belongs here only if the server role holds that hook from its construction.
    return {
        CasCrochet("KorServeur.Udp.OnRemplirInfosHostServeur", AUdp, &T::SetOnRemplirInfosHostServeur,
            [](T*, int32_t, TypeEnvoiHostServeur&) {}),
        CasCrochet("KorServeur.Tcp.OnRemplirInfosHostServeur", ATcp, &T::SetOnRemplirInfosHostServeur,
            [](T*, int32_t, TypeEnvoiHostServeur&) {}),
        CasCrochet("KorServeur.Tcp.OnReceptionHostClient", ATcp, &T::SetOnReceptionHostClient,
            [](T*, int32_t, const TypeEnvoiHostClient&) {}),
    };
}

// The roles are only constructed, never activated, so the hooks must already be held when the
// constructors return. The rows number 32: 12 for each role, 5 for the client's host records and 3
// for the server's.
TEST(CrochetsTransport, TheRoleOwnsTheHooksOfItsTransports)
{
    TKorServeur serveur(nullptr, nullptr);
    TKorClient client;
    std::vector<TCasCrochet> cas =
        CrochetsDuRole("KorServeur", *serveur.CommunicationUdp(), *serveur.CommunicationTcp());
    Ajouter(cas, CrochetsDuRole("KorClient", *client.CommunicationUdp(), *client.CommunicationTcp()));
    Ajouter(cas, CrochetsHostClient(*client.CommunicationUdp(), *client.CommunicationTcp()));
    Ajouter(cas, CrochetsHostServeur(*serveur.CommunicationUdp(), *serveur.CommunicationTcp()));
    VerifierDejaPris(cas);
    // The server role's admission of new peers: installed once, then refused.
    serveur.SetSurDemandeCreationInfosDistant([](const sockaddr_in&) { return true; });
    // The second handler would answer the opposite of the first, but its content doesn't matter:
    // the setter throws because the hook is held.
    EXPECT_THROW(serveur.SetSurDemandeCreationInfosDistant([](const sockaddr_in&) { return false; }),
                 ECrochetOccupe);
}

// A test that watches the answers on their way takes the role's handler
// back and calls it from its own: it is then the one owner.
TEST(CrochetsTransport, AWatcherTakesTheRoleHandlerBackAndCallsItOn)
{
    TKorClient client;
    TCommunicationIp* tcp = client.CommunicationTcp();
    // Replacing with nullptr hands back the current handler and leaves the hook free. Without this
    // step the setter below would throw, as the role still holds the hook.
    const auto role = tcp->RemplacerOnReceptionReponseOrdre(nullptr);
    ASSERT_TRUE(role) << "the role installed its own";
    // The role's handler is captured by value, so the watcher keeps its own copy to pass each
    // answer on to.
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

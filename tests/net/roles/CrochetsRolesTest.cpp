// A transport's hooks have one owner: the role that holds the transport; a
// role's own hooks have one owner too. Nobody may silently take one over.
#include "net/loop/DistributeurEvenementsEpoll.h"
#include "net/roles/KorClient.h"
#include "net/roles/KorServeur.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/CommunicationUdpClient.h"
#include "net/transport/CommunicationUdpServeur.h"
#include "net/wire/TraceSimple.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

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

// One hook of a transport: AInstaller(true) installs a handler that does
// nothing, AInstaller(false) removes it.
struct TCasCrochet {
    const char* FNom;
    std::function<void(bool)> FInstaller;
};

template <class TTransport, class TFonction>
TCasCrochet Cas(const char* ANom, TTransport& AT, void (TTransport::*ASetter)(TFonction),
                std::type_identity_t<TFonction> AHandler)
{
    return {ANom, [&AT, ASetter, AHandler](bool A) { (AT.*ASetter)(A ? AHandler : TFonction()); }};
}

std::vector<TCasCrochet> CrochetsUdpServeur(TCommunicationUdpServeur& AT)
{
    using T = TCommunicationUdpServeur;
    return {
        Cas("UdpServeur.SurChangementClientsPresents", AT, &T::SetSurChangementClientsPresents, [](T*) {}),
        Cas("UdpServeur.SurDetectionServeurPresent", AT, &T::SetSurDetectionServeurPresent,
            [](const sockaddr_in&, const TypeClientIP&) {}),
    };
}

std::vector<TCasCrochet> CrochetsUdpClient(TCommunicationUdpClient& AT)
{
    using T = TCommunicationUdpClient;
    return {Cas("UdpClient.SurChangementServeursPresents", AT, &T::SetSurChangementServeursPresents, [](T*) {})};
}

std::vector<TCasCrochet> CrochetsTcpClient(TCommunicationTcpClient& AT)
{
    using T = TCommunicationTcpClient;
    return {
        Cas("TcpClient.SurAffectationIdentConnexion", AT, &T::SetSurAffectationIdentConnexion, [](int32_t, int32_t) {}),
        Cas("TcpClient.OnReceptionDebutRequete", AT, &T::SetOnReceptionDebutRequete, [](int32_t) {}),
        Cas("TcpClient.OnReceptionFinRequete", AT, &T::SetOnReceptionFinRequete, [](int32_t) {}),
        Cas("TcpClient.OnMaJBaseVerrouillee", AT, &T::SetOnMaJBaseVerrouillee, [](T*) {}),
        Cas("TcpClient.OnDeverrouillageMaJBase", AT, &T::SetOnDeverrouillageMaJBase, [](bool) {}),
    };
}

std::vector<TCasCrochet> CrochetsTcpServeur(TCommunicationTcpServeur& AT, bool AAvecAContacter)
{
    using T = TCommunicationTcpServeur;
    std::vector<TCasCrochet> cas = {Cas("TcpServeur.SurChangementClientsConnectes", AT,
                                        &T::SetSurChangementClientsConnectes,
                                        [](Cardinal, TypeGenreChangementClientsConnectes, int32_t) {})};
    if (AAvecAContacter)
        cas.push_back(Cas("TcpServeur.SurChangementClientsAContacter", AT, &T::SetSurChangementClientsAContacter, [] {}));
    return cas;
}

std::vector<TCasCrochet> CrochetsRoleClient(TKorClient& AR)
{
    using T = TKorClient;
    return {
        Cas("KorClient.SurChangementServeursPresents", AR, &T::SetSurChangementServeursPresents, [](T*) {}),
        Cas("KorClient.SurVerificationVersionServeur", AR, &T::SetSurVerificationVersionServeur,
            [](const TypeVersion&) { return true; }),
        Cas("KorClient.SurCreerFenetreAttente", AR, &T::SetSurCreerFenetreAttente,
            [](T*, IPtr<IFichePatienceVcl>&) {}),
        Cas("KorClient.SurReceptionHostServeur", AR, &T::SetSurReceptionHostServeur,
            [](TCommunicationIp*, int32_t, const TypeEnvoiHostServeur&) { return true; }),
        Cas("KorClient.SurReponseLogin", AR, &T::SetSurReponseLogin,
            [](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection, TypeResultatReponseLogin) {}),
    };
}

std::vector<TCasCrochet> CrochetsRoleServeur(TKorServeur& AR)
{
    using T = TKorServeur;
    using R = TypeResultatReponseLogin;
    const auto invite = [](uint8_t, R&) { return true; };
    return {
        Cas("KorServeur.SurDemandeIdentification", AR, &T::SetSurDemandeIdentification,
            [](int32_t, const uint8_t*, uint32_t) {}),
        Cas("KorServeur.SurDemandeAuthentification", AR, &T::SetSurDemandeAuthentification,
            [](int32_t, const uint8_t*, uint32_t) {}),
        Cas("KorServeur.TrouverUtilisateur", AR, &T::SetTrouverUtilisateur,
            [](const TypeClientIP&, TypeStatutConnection, uint32_t&, uint8_t&) { return false; }),
        Cas("KorServeur.SurLoginInviteServeur", AR, &T::SetSurLoginInviteServeur, invite),
        Cas("KorServeur.SurLoginInviteHttp", AR, &T::SetSurLoginInviteHttp, invite),
        Cas("KorServeur.SurLoginInviteRelais", AR, &T::SetSurLoginInviteRelais, invite),
        Cas("KorServeur.SurLoginInviteClient", AR, &T::SetSurLoginInviteClient,
            [](uint8_t, R&, TypeGenreProcess, uint32_t, const TypeLoginChiffre&) { return true; }),
        Cas("KorServeur.VerificationModifRestreinte", AR, &T::SetVerificationModifRestreinte,
            [](TypeGenreProcess, uint32_t, R&, const TypeLoginChiffre&) { return true; }),
        Cas("KorServeur.VerificationLogin", AR, &T::SetVerificationLogin,
            [](TypeGenreProcess, uint8_t, R&, TypeStatutConnection&) {}),
        Cas("KorServeur.SurReceptionHostClient", AR, &T::SetSurReceptionHostClient,
            [](int32_t, const TypeEnvoiHostClient&) {}),
        Cas("KorServeur.SurRemplirHostServeur", AR, &T::SetSurRemplirHostServeur,
            [](TCommunicationIp*, int32_t, TypeEnvoiHostServeur&) {}),
        Cas("KorServeur.SurDebutRequete", AR, &T::SetSurDebutRequete, [](int32_t) {}),
        Cas("KorServeur.SurFinRequete", AR, &T::SetSurFinRequete, [](int32_t) {}),
        Cas("KorServeur.SurChangementClientsConnectes", AR, &T::SetSurChangementClientsConnectes,
            [](Cardinal, TypeGenreChangementClientsConnectes, int32_t) {}),
        Cas("KorServeur.SurChangementClientsPresents", AR, &T::SetSurChangementClientsPresents, [](T*) {}),
        Cas("KorServeur.SurConnexionPortee", AR, &T::SetSurConnexionPortee, [](int32_t, int32_t) {}),
    };
}

std::vector<TCasCrochet> CrochetsRoleBase(TKorClientServeur& AR)
{
    using T = TKorClientServeur;
    const auto activation = [](TCommunicationIp*) {};
    const auto connexion = [](TCommunicationTcp*, int32_t, int32_t) {};
    const auto base = [](TypeGenreModifBU, uint32_t) {};
    return {
        Cas("KorClientServeur.SurActivationUdp", AR, &T::SetSurActivationUdp, activation),
        Cas("KorClientServeur.SurDesactivationUdp", AR, &T::SetSurDesactivationUdp, activation),
        Cas("KorClientServeur.SurActivationTcp", AR, &T::SetSurActivationTcp, activation),
        Cas("KorClientServeur.SurDesactivationTcp", AR, &T::SetSurDesactivationTcp, activation),
        Cas("KorClientServeur.SurConnexion", AR, &T::SetSurConnexion, connexion),
        Cas("KorClientServeur.SurDeconnexion", AR, &T::SetSurDeconnexion, connexion),
        Cas("KorClientServeur.SurDeconnexionApplicatif", AR, &T::SetSurDeconnexionApplicatif,
            [](TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif, double) {}),
        Cas("KorClientServeur.SurCommunicationPrete", AR, &T::SetSurCommunicationPrete, [](int32_t) {}),
        Cas("KorClientServeur.SurErreurSocket", AR, &T::SetSurErreurSocket,
            [](TCommunicationTcp*, QAbstractSocket*, TypeErreurEvenement, int32_t&) {}),
        Cas("KorClientServeur.SurRequeteActivation", AR, &T::SetSurRequeteActivation,
            [](T*) { return true; }),
        Cas("KorClientServeur.SurChangementProfilsServeurs", AR, &T::SetSurChangementProfilsServeurs, base),
        Cas("KorClientServeur.SurChangementUtilisateurs", AR, &T::SetSurChangementUtilisateurs, base),
        Cas("KorClientServeur.SurChangementGroupesUtilisateurs", AR, &T::SetSurChangementGroupesUtilisateurs, base),
        Cas("KorClientServeur.SurChangementAffectationsUtilisateurs", AR,
            &T::SetSurChangementAffectationsUtilisateurs, base),
        Cas("KorClientServeur.SurErreur", AR, &T::SetSurErreur, [](const QString&) {}),
    };
}

TEST(CrochetsRoles, EachHookTakesOneOwnerAtATime)
{
    TKorClient role;
    TKorServeur serveur(nullptr, nullptr);
    TCommunicationUdpServeur udpServeur;
    TCommunicationUdpClient udpClient;
    TCommunicationTcpClient tcpClient;
    TCommunicationTcpServeur tcpServeur;
    std::vector<TCasCrochet> cas = CrochetsUdpServeur(udpServeur);
    for (auto& c : CrochetsUdpClient(udpClient))
        cas.push_back(std::move(c));
    for (auto& c : CrochetsTcpClient(tcpClient))
        cas.push_back(std::move(c));
    for (auto& c : CrochetsTcpServeur(tcpServeur, true))
        cas.push_back(std::move(c));
    for (auto& c : CrochetsRoleClient(role))
        cas.push_back(std::move(c));
    for (auto& c : CrochetsRoleServeur(serveur))
        cas.push_back(std::move(c));
    for (auto& c : CrochetsRoleBase(role))
        cas.push_back(std::move(c));
    for (const TCasCrochet& c : cas) {
        SCOPED_TRACE(c.FNom);
        EXPECT_NO_THROW(c.FInstaller(true));
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
        // The owner removes its handler; then another may come.
        EXPECT_NO_THROW(c.FInstaller(false));
        EXPECT_NO_THROW(c.FInstaller(true));
    }
}

TEST(CrochetsRoles, TheRoleOwnsTheHooksOfItsTransports)
{
    TKorServeur serveur(nullptr, nullptr);
    TKorClient client;
    std::vector<TCasCrochet> cas = CrochetsUdpServeur(*serveur.GetCommunicationUdpServeur());
    // Presence of another server is asked by whoever wants it, not the role.
    cas.erase(cas.begin() + 1);
    for (auto& c : CrochetsTcpServeur(*serveur.GetCommunicationTcpServeur(), false))
        cas.push_back(std::move(c));
    for (auto& c : CrochetsUdpClient(*client.GetCommunicationUdpClient()))
        cas.push_back(std::move(c));
    for (auto& c : CrochetsTcpClient(*client.GetCommunicationTcpClient()))
        cas.push_back(std::move(c));
    for (const TCasCrochet& c : cas) {
        SCOPED_TRACE(c.FNom);
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
    }
    // The pass-through of the server role installs once, then refuses.
    serveur.SetSurChangementClientsAContacter([] {});
    EXPECT_THROW(serveur.SetSurChangementClientsAContacter([] {}), ECrochetOccupe);
}

// The hooks of an order exchange; AAvecRole: only those its role installs.
std::vector<TCasCrochet> CrochetsEchange(TEchangeOrdresReseau& AE, bool AAvecRole)
{
    using T = TEchangeOrdresReseau;
    const auto surOrdre = [](TOrdreReseau*) {};
    std::vector<TCasCrochet> cas = {
        Cas("Echange.CreerFenetreAttente", AE, &T::SetCreerFenetreAttente, [] { return IPtr<IFichePatienceVcl>(); }),
        Cas("Echange.AvantEnvoiSynchrone", AE, &T::SetAvantEnvoiSynchrone, [] {}),
        Cas("Echange.ApresEnvoiSynchrone", AE, &T::SetApresEnvoiSynchrone, [] {}),
        Cas("Echange.InformerOrdre", AE, &T::SetInformerOrdre, surOrdre),
        Cas("Echange.SurErreur", AE, &T::SetSurErreur, [](const QString&) {}),
        Cas("Echange.AvantTraitementRole", AE, &T::SetAvantTraitementRole, surOrdre),
        Cas("Echange.ApresTraitementRole", AE, &T::SetApresTraitementRole, surOrdre),
    };
    if (!AAvecRole) {
        cas.push_back(Cas("Echange.TrouverInterlocuteur", AE, &T::SetTrouverInterlocuteur,
                          [](int32_t) { return IPtr<IInterlocuteur>(); }));
        cas.push_back(Cas("Echange.AvantTraitementOrdre", AE, &T::SetAvantTraitementOrdre, surOrdre));
        cas.push_back(Cas("Echange.ApresTraitementOrdre", AE, &T::SetApresTraitementOrdre, surOrdre));
    }
    return cas;
}

TEST(CrochetsRoles, EachHookOfABareExchangeTakesOneOwnerAtATime)
{
    TEchangeOrdresReseau echange(true);
    for (const TCasCrochet& c : CrochetsEchange(echange, false)) {
        SCOPED_TRACE(c.FNom);
        EXPECT_NO_THROW(c.FInstaller(true));
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
        EXPECT_NO_THROW(c.FInstaller(false));
        EXPECT_NO_THROW(c.FInstaller(true));
    }
}

TEST(CrochetsRoles, TheRoleOwnsTheHooksOfItsExchangeAndLeavesTheOthersFree)
{
    TKorClient role;
    for (const TCasCrochet& c : CrochetsEchange(role.Echange(), true)) {
        SCOPED_TRACE(c.FNom);
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
    }
    // Finding interlocutors and watching the processing are for one other owner.
    role.Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
    role.Echange().SetAvantTraitementOrdre([](TOrdreReseau*) {});
    role.Echange().SetApresTraitementOrdre([](TOrdreReseau*) {});
    EXPECT_THROW(role.Echange().SetApresTraitementOrdre([](TOrdreReseau*) {}), ECrochetOccupe);
}

TEST(CrochetsRoles, TheInjectedClocksTakeOneOwnerAtATime)
{
    TDistributeurEvenementsEpoll distributeur;
    TTraceSimple trace(QStringLiteral("CrochetsRoles"), QString(), false, 1, false);
    const std::vector<TCasCrochet> cas = {
        Cas("DistributeurEvenementsEpoll.Horloge", distributeur, &TDistributeurEvenementsEpoll::DefinirHorloge,
            [] { return int64_t(0); }),
        Cas("TraceSimple.Horloge", trace, &TTraceSimple::SetHorloge, [] { return QDateTime(); }),
    };
    for (const TCasCrochet& c : cas) {
        SCOPED_TRACE(c.FNom);
        EXPECT_NO_THROW(c.FInstaller(true));
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
        EXPECT_NO_THROW(c.FInstaller(false));
        EXPECT_NO_THROW(c.FInstaller(true));
    }
}

} // namespace
} // namespace sorv

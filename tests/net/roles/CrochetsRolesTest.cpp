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

#include "tests/support/CasCrochets.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

namespace sorv {
namespace {

// Has the exact signature of the carried order hook and an empty body: these tests look at who may
// install a handler, not at what it does.
void Rien(TCommunicationIp*, const sockaddr_in&, const TypeInfosEchange&, const QString&, uint32_t, int32_t,
          const QByteArray&)
{
}

// The role installs its own handler on both transports while it is constructed, so the first
// attempt from outside is already one too many.
TEST(CrochetsRoles, TheRoleOwnsTheCarriedOrderHookOfBothItsTransports)
{
    TKorServeur role(nullptr, nullptr);
    EXPECT_THROW(role.CommunicationTcp()->SetExecuterOrdreReseau(Rien), ECrochetOccupe);
    EXPECT_THROW(role.CommunicationUdp()->SetExecuterOrdreReseau(Rien), ECrochetOccupe);
}

// Installing again is refused even with the same function: what counts is whether the place is
// taken, not by whom. Passing null frees it.
TEST(CrochetsRoles, ABareTransportTakesOneOwnerAtATime)
{
    TCommunicationTcpServeur transport;
    transport.SetExecuterOrdreReseau(Rien);
    EXPECT_THROW(transport.SetExecuterOrdreReseau(Rien), ECrochetOccupe);
    // The owner removes its handler; then another may come.
    transport.SetExecuterOrdreReseau(nullptr);
    // Succeeds only if the removal really emptied the place and the refused attempt before it left
    // nothing behind.
    EXPECT_NO_THROW(transport.SetExecuterOrdreReseau(Rien));
}

// Each builder of this kind lists the hooks of one class as cases made of a label for failures,
// the object, its setter and a do-nothing handler of the right signature. A hook added to a class
// must be added to its list to be covered. The tests decide whether the hooks are expected to be
// free or taken.
std::vector<TCasCrochet> CrochetsUdpServeur(TCommunicationUdpServeur& AT)
{
    using T = TCommunicationUdpServeur;
    // The order matters here: TheRoleOwnsTheHooksOfItsTransports removes the second entry by
    // position.
    return {
        CasCrochet("UdpServeur.SurChangementClientsPresents", AT, &T::SetSurChangementClientsPresents, [](T*) {}),
        CasCrochet("UdpServeur.SurDetectionServeurPresent", AT, &T::SetSurDetectionServeurPresent,
            [](const sockaddr_in&, const TypeClientIP&) {}),
    };
}

// A single hook today, still returned as a list so that it joins the others through Ajouter.
std::vector<TCasCrochet> CrochetsUdpClient(TCommunicationUdpClient& AT)
{
    using T = TCommunicationUdpClient;
    return {CasCrochet("UdpClient.SurChangementServeursPresents", AT, &T::SetSurChangementServeursPresents, [](T*) {})};
}

// Used twice with opposite expectations: on a bare transport each of these hooks must be free, on
// the transport of a client role each must already be taken.
std::vector<TCasCrochet> CrochetsTcpClient(TCommunicationTcpClient& AT)
{
    using T = TCommunicationTcpClient;
    return {
        CasCrochet("TcpClient.SurAffectationIdentConnexion", AT, &T::SetSurAffectationIdentConnexion, [](int32_t, int32_t) {}),
        CasCrochet("TcpClient.OnReceptionDebutRequete", AT, &T::SetOnReceptionDebutRequete, [](int32_t) {}),
        CasCrochet("TcpClient.OnReceptionFinRequete", AT, &T::SetOnReceptionFinRequete, [](int32_t) {}),
        CasCrochet("TcpClient.OnMaJBaseVerrouillee", AT, &T::SetOnMaJBaseVerrouillee, [](T*) {}),
        CasCrochet("TcpClient.OnDeverrouillageMaJBase", AT, &T::SetOnDeverrouillageMaJBase, [](bool) {}),
    };
}

// AAvecAContacter is true for a bare transport. It is false for the transport of a server role,
// which leaves that hook open until someone installs it through the role's own setter.
std::vector<TCasCrochet> CrochetsTcpServeur(TCommunicationTcpServeur& AT, bool AAvecAContacter)
{
    using T = TCommunicationTcpServeur;
    std::vector<TCasCrochet> cas = {CasCrochet("TcpServeur.SurChangementClientsConnectes", AT,
                                        &T::SetSurChangementClientsConnectes,
                                        [](Cardinal, TypeGenreChangementClientsConnectes, int32_t) {})};
    if (AAvecAContacter)
        cas.push_back(CasCrochet("TcpServeur.SurChangementClientsAContacter", AT, &T::SetSurChangementClientsAContacter, [] {}));
    return cas;
}

// Hooks of the client role itself, meant for the code that uses the role, so they are free after
// construction. They differ from those of its transports, which the role has taken.
std::vector<TCasCrochet> CrochetsRoleClient(TKorClient& AR)
{
    using T = TKorClient;
    // Handlers whose hook expects a verdict return true, only to fit the signature.
    return {
        CasCrochet("KorClient.SurChangementServeursPresents", AR, &T::SetSurChangementServeursPresents, [](T*) {}),
        CasCrochet("KorClient.SurVerificationVersionServeur", AR, &T::SetSurVerificationVersionServeur,
            [](const TypeVersion&) { return true; }),
        CasCrochet("KorClient.SurCreerFenetreAttente", AR, &T::SetSurCreerFenetreAttente,
            [](T*, IPtr<IFichePatienceVcl>&) {}),
        CasCrochet("KorClient.SurReceptionHostServeur", AR, &T::SetSurReceptionHostServeur,
            [](TCommunicationIp*, int32_t, const TypeEnvoiHostServeur&) { return true; }),
        CasCrochet("KorClient.SurReponseLogin", AR, &T::SetSurReponseLogin,
            [](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection, TypeResultatReponseLogin) {}),
    };
}

// Covers what a server role asks or tells its owner: identification, guest logins, checks, host
// exchange, requests and presence.
std::vector<TCasCrochet> CrochetsRoleServeur(TKorServeur& AR)
{
    using T = TKorServeur;
    using R = TypeResultatReponseLogin;
    // Shared by the server, HTTP and relay guest hooks, which have the same signature. The client
    // guest hook also receives the kind of process, an identifier and the login, so it needs its
    // own handler.
    const auto invite = [](uint8_t, R&) { return true; };
    return {
        CasCrochet("KorServeur.SurDemandeIdentification", AR, &T::SetSurDemandeIdentification,
            [](int32_t, const uint8_t*, uint32_t) {}),
        CasCrochet("KorServeur.SurDemandeAuthentification", AR, &T::SetSurDemandeAuthentification,
            [](int32_t, const uint8_t*, uint32_t) {}),
        CasCrochet("KorServeur.TrouverUtilisateur", AR, &T::SetTrouverUtilisateur,
            [](const TypeClientIP&, TypeStatutConnection, uint32_t&, uint8_t&) { return false; }),
        CasCrochet("KorServeur.SurLoginInviteServeur", AR, &T::SetSurLoginInviteServeur, invite),
        CasCrochet("KorServeur.SurLoginInviteHttp", AR, &T::SetSurLoginInviteHttp, invite),
        CasCrochet("KorServeur.SurLoginInviteRelais", AR, &T::SetSurLoginInviteRelais, invite),
        CasCrochet("KorServeur.SurLoginInviteClient", AR, &T::SetSurLoginInviteClient,
            [](uint8_t, R&, TypeGenreProcess, uint32_t, const TypeLoginChiffre&) { return true; }),
        CasCrochet("KorServeur.VerificationModifRestreinte", AR, &T::SetVerificationModifRestreinte,
            [](TypeGenreProcess, uint32_t, R&, const TypeLoginChiffre&) { return true; }),
        CasCrochet("KorServeur.VerificationLogin", AR, &T::SetVerificationLogin,
            [](TypeGenreProcess, uint8_t, R&, TypeStatutConnection&) {}),
        CasCrochet("KorServeur.SurReceptionHostClient", AR, &T::SetSurReceptionHostClient,
            [](int32_t, const TypeEnvoiHostClient&) {}),
        CasCrochet("KorServeur.SurRemplirHostServeur", AR, &T::SetSurRemplirHostServeur,
            [](TCommunicationIp*, int32_t, TypeEnvoiHostServeur&) {}),
        CasCrochet("KorServeur.SurDebutRequete", AR, &T::SetSurDebutRequete, [](int32_t) {}),
        CasCrochet("KorServeur.SurFinRequete", AR, &T::SetSurFinRequete, [](int32_t) {}),
        CasCrochet("KorServeur.SurChangementClientsConnectes", AR, &T::SetSurChangementClientsConnectes,
            [](Cardinal, TypeGenreChangementClientsConnectes, int32_t) {}),
        CasCrochet("KorServeur.SurChangementClientsPresents", AR, &T::SetSurChangementClientsPresents, [](T*) {}),
        CasCrochet("KorServeur.SurConnexionPortee", AR, &T::SetSurConnexionPortee, [](int32_t, int32_t) {}),
    };
}

// Takes the common base of the roles, so the same list serves a client or a server role. The hooks
// listed here come on top of those in CrochetsRoleClient and CrochetsRoleServeur.
std::vector<TCasCrochet> CrochetsRoleBase(TKorClientServeur& AR)
{
    using T = TKorClientServeur;
    // One handler for the four activation and deactivation hooks of UDP and TCP.
    const auto activation = [](TCommunicationIp*) {};
    const auto connexion = [](TCommunicationTcp*, int32_t, int32_t) {};
    // One handler for the four hooks that report a change in the users base: profiles, users,
    // groups and assignments.
    const auto base = [](TypeGenreModifBU, uint32_t) {};
    return {
        CasCrochet("KorClientServeur.SurActivationUdp", AR, &T::SetSurActivationUdp, activation),
        CasCrochet("KorClientServeur.SurDesactivationUdp", AR, &T::SetSurDesactivationUdp, activation),
        CasCrochet("KorClientServeur.SurActivationTcp", AR, &T::SetSurActivationTcp, activation),
        CasCrochet("KorClientServeur.SurDesactivationTcp", AR, &T::SetSurDesactivationTcp, activation),
        CasCrochet("KorClientServeur.SurConnexion", AR, &T::SetSurConnexion, connexion),
        CasCrochet("KorClientServeur.SurDeconnexion", AR, &T::SetSurDeconnexion, connexion),
        CasCrochet("KorClientServeur.SurDeconnexionApplicatif", AR, &T::SetSurDeconnexionApplicatif,
            [](TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif, double) {}),
        CasCrochet("KorClientServeur.SurCommunicationPrete", AR, &T::SetSurCommunicationPrete, [](int32_t) {}),
        CasCrochet("KorClientServeur.SurErreurSocket", AR, &T::SetSurErreurSocket,
            [](TCommunicationTcp*, QAbstractSocket*, TypeErreurEvenement, int32_t&) {}),
        CasCrochet("KorClientServeur.SurRequeteActivation", AR, &T::SetSurRequeteActivation,
            [](T*) { return true; }),
        CasCrochet("KorClientServeur.SurChangementProfilsServeurs", AR, &T::SetSurChangementProfilsServeurs, base),
        CasCrochet("KorClientServeur.SurChangementUtilisateurs", AR, &T::SetSurChangementUtilisateurs, base),
        CasCrochet("KorClientServeur.SurChangementGroupesUtilisateurs", AR, &T::SetSurChangementGroupesUtilisateurs, base),
        CasCrochet("KorClientServeur.SurChangementAffectationsUtilisateurs", AR,
            &T::SetSurChangementAffectationsUtilisateurs, base),
        CasCrochet("KorClientServeur.SurErreur", AR, &T::SetSurErreur, [](const QString&) {}),
    };
}

// Puts the hooks of the bare transports and of the roles through the same check, in one list of
// seven parts. The transports are created on their own, because those held by a role have their
// hooks taken and could not start free.
TEST(CrochetsRoles, EachHookTakesOneOwnerAtATime)
{
    // This one client role is used for two lists, its own hooks and those of the common base. They
    // name different hooks, so neither list takes a place the other needs.
    TKorClient role;
    TKorServeur serveur(nullptr, nullptr);
    TCommunicationUdpServeur udpServeur;
    TCommunicationUdpClient udpClient;
    TCommunicationTcpClient tcpClient;
    TCommunicationTcpServeur tcpServeur;
    // The cases are declared after the objects they act on, so they are destroyed before them.
    std::vector<TCasCrochet> cas = CrochetsUdpServeur(udpServeur);
    Ajouter(cas, CrochetsUdpClient(udpClient));
    Ajouter(cas, CrochetsTcpClient(tcpClient));
    Ajouter(cas, CrochetsTcpServeur(tcpServeur, true));
    Ajouter(cas, CrochetsRoleClient(role));
    Ajouter(cas, CrochetsRoleServeur(serveur));
    Ajouter(cas, CrochetsRoleBase(role));
    VerifierUnProprietaireALaFois(cas);
}

// Reverse of the previous test: the transports come from roles, and every hook left in the list
// must refuse a new owner right after construction, before anything is connected.
TEST(CrochetsRoles, TheRoleOwnsTheHooksOfItsTransports)
{
    TKorServeur serveur(nullptr, nullptr);
    TKorClient client;
    // This list has to come first, and the removal just below has to precede the other additions:
    // position 1 is then UdpServeur.SurDetectionServeurPresent, the one hook here that the role
    // leaves free.
    std::vector<TCasCrochet> cas = CrochetsUdpServeur(*serveur.GetCommunicationUdpServeur());
    // Presence of another server is asked by whoever wants it, not the role.
    cas.erase(cas.begin() + 1);
    // False leaves out SurChangementClientsAContacter, which is still free at this point and would
    // fail the check for taken hooks. The end of the test covers it through the role.
    Ajouter(cas, CrochetsTcpServeur(*serveur.GetCommunicationTcpServeur(), false));
    Ajouter(cas, CrochetsUdpClient(*client.GetCommunicationUdpClient()));
    Ajouter(cas, CrochetsTcpClient(*client.GetCommunicationTcpClient()));
    VerifierDejaPris(cas);
    // The pass-through of the server role installs once, then refuses.
    serveur.SetSurChangementClientsAContacter([] {});
    // The first installation went through, which shows that the role had not taken the hook for
    // itself; the second finds it occupied like any other.
    EXPECT_THROW(serveur.SetSurChangementClientsAContacter([] {}), ECrochetOccupe);
}

// The hooks of an order exchange; AAvecRole: only those its role installs.
std::vector<TCasCrochet> CrochetsEchange(TEchangeOrdresReseau& AE, bool AAvecRole)
{
    using T = TEchangeOrdresReseau;
    // The same handler suits all five hooks that receive an order: InformerOrdre and the two pairs
    // around the processing.
    const auto surOrdre = [](TOrdreReseau*) {};
    // The role has a pair of its own around the processing, AvantTraitementRole and
    // ApresTraitementRole. That is what lets the pair ending in Ordre stay free for another owner.
    std::vector<TCasCrochet> cas = {
        CasCrochet("Echange.CreerFenetreAttente", AE, &T::SetCreerFenetreAttente, [] { return IPtr<IFichePatienceVcl>(); }),
        CasCrochet("Echange.AvantEnvoiSynchrone", AE, &T::SetAvantEnvoiSynchrone, [] {}),
        CasCrochet("Echange.ApresEnvoiSynchrone", AE, &T::SetApresEnvoiSynchrone, [] {}),
        CasCrochet("Echange.InformerOrdre", AE, &T::SetInformerOrdre, surOrdre),
        CasCrochet("Echange.SurErreur", AE, &T::SetSurErreur, [](const QString&) {}),
        CasCrochet("Echange.AvantTraitementRole", AE, &T::SetAvantTraitementRole, surOrdre),
        CasCrochet("Echange.ApresTraitementRole", AE, &T::SetApresTraitementRole, surOrdre),
    };
    // With AAvecRole the list stops at the seven hooks above; without it the three others are
    // added, which makes ten.
    if (!AAvecRole) {
        cas.push_back(CasCrochet("Echange.TrouverInterlocuteur", AE, &T::SetTrouverInterlocuteur,
                          [](int32_t) { return IPtr<IInterlocuteur>(); }));
        cas.push_back(CasCrochet("Echange.AvantTraitementOrdre", AE, &T::SetAvantTraitementOrdre, surOrdre));
        cas.push_back(CasCrochet("Echange.ApresTraitementOrdre", AE, &T::SetApresTraitementOrdre, surOrdre));
    }
    return cas;
}

// An exchange with no role around it has no owner for any hook, so all ten must accept a first
// handler.
TEST(CrochetsRoles, EachHookOfABareExchangeTakesOneOwnerAtATime)
{
    TEchangeOrdresReseau echange(true);
    VerifierUnProprietaireALaFois(CrochetsEchange(echange, false));
}

// Fixes the sharing between the role and its user. The client fixture of the role tests depends on
// it: it installs its own TrouverInterlocuteur and AvantTraitementOrdre on the exchange of a
// TKorClient, which would throw if the role took them.
TEST(CrochetsRoles, TheRoleOwnsTheHooksOfItsExchangeAndLeavesTheOthersFree)
{
    TKorClient role;
    VerifierDejaPris(CrochetsEchange(role.Echange(), true));
    // Finding interlocutors and watching the processing are for one other owner.
    role.Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
    // No expectation is needed around these installations: an exception thrown here would fail the
    // test by itself.
    role.Echange().SetAvantTraitementOrdre([](TOrdreReseau*) {});
    role.Echange().SetApresTraitementOrdre([](TOrdreReseau*) {});
    // Left free does not mean shared: once its one owner has come, the hook refuses the next.
    EXPECT_THROW(role.Echange().SetApresTraitementOrdre([](TOrdreReseau*) {}), ECrochetOccupe);
}

// A replaced clock follows the same rule as the other hooks, so two users of one object cannot
// each set a different time without noticing.
TEST(CrochetsRoles, TheInjectedClocksTakeOneOwnerAtATime)
{
    TDistributeurEvenementsEpoll distributeur;
    TTraceSimple trace(QStringLiteral("CrochetsRoles"), QString(), false, 1, false);
    // Both clocks return a fixed value, zero or a null date, because the check is about installing
    // them and not about the time they give.
    const std::vector<TCasCrochet> cas = {
        CasCrochet("DistributeurEvenementsEpoll.Horloge", distributeur, &TDistributeurEvenementsEpoll::DefinirHorloge,
            [] { return int64_t(0); }),
        CasCrochet("TraceSimple.Horloge", trace, &TTraceSimple::SetHorloge, [] { return QDateTime(); }),
    };
    VerifierUnProprietaireALaFois(cas);
}

} // namespace
} // namespace sorv

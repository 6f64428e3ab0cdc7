// The listener module's relay server driven through the publication adapter,
// over loopback: client -> relay -> the main-server peer in its own process.
#include "relay/listener/AdminRelaisPublication.h"

#include "relay/listener/ModuleServeurRelais.h"
#include "tests/relay/support/Attente.h"
#include "tests/support/PersistanceMemoire.h"

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

using essai::Attendre;

// Puts the publication adapter in front of the server of a relay module built on an in-memory
// document. The main-server peer and the link to it exist only in tests that call
// DemarrerServeurPrincipal; the others run with the relay alone.
class AdminRelais : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = IPtr<TPersistanceMemoire>(New<TPersistanceMemoire>());
        module = IPtr<TModuleServeurRelais>(New<TModuleServeurRelais>(doc.get()));
        // Port "0" lets the system pick a free one, so the tests do not depend on fixed ports. The
        // last argument leaves the stored section unread.
        module->SetIdentite(QStringLiteral("SORV"), QStringLiteral("0"), QStringLiteral("0"), false);
        // Activation opens TCP alone unless a test turns UDP on.
        module->ServeurRelais().FActivationUdp = false;
        module->ServeurRelais().Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
        admin = IPtr<TAdminRelaisPublication>(New<TAdminRelaisPublication>());
        admin->Serveur = &module->ServeurRelais();
    }
    void TearDown() override
    {
        // The order matters: clients go first, then the relay stops, then its link to the main
        // server. The list holds plain pointers, so the clients are deleted by hand.
        for (TKorClient* c : clients)
            delete c;
        clients.clear();
        module->ServeurRelais().Desactiver(TContexteDesactivation(), true);
        if (lien)
            lien->Desactiver(TContexteDesactivation(), true);
        // The adapter points into the module, so it is released before it. The link object goes
        // last because LierRelais tied the module's server to it.
        admin = nullptr;
        module = nullptr;
        lien.reset();
        if (pair.state() != QProcess::NotRunning) {
            // The peer sees the end of its standard input; if it has not finished within 5 seconds
            // it is killed, so that no process survives the test.
            pair.closeWriteChannel();
            if (!pair.waitForFinished(5000))
                pair.kill();
        }
    }

    // Starts the main-server peer and logs the relay's link in as its supervisor.
    void DemarrerServeurPrincipal()
    {
        pair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), {});
        ASSERT_TRUE(pair.waitForStarted(essai::GardeDemarrageMs));
        // The wait also ends when the process dies, so a peer that fails early does not use up the
        // whole delay. The line is then empty, splits into a single part and fails the size check
        // below.
        ASSERT_TRUE(Attendre([this] { return pair.canReadLine() || pair.state() == QProcess::NotRunning; }, essai::GardeDemarrageMs));
        const QList<QByteArray> ligne = pair.readLine().trimmed().split(' ');
        ASSERT_EQ(ligne.size(), 2);
        // The second word is the port. toUShort gives 0 for text that is not a number or is above
        // 65535, hence the check that follows.
        const uint16_t port = ligne[1].toUShort();
        ASSERT_NE(port, 0);
        lien = std::make_unique<TKorClientRelais>();
        // The link is bound to the relay's server before it connects.
        LierRelais(module->ServeurRelais(), *lien);
        lien->SetGenreApplication(TypeGenreProcess::GP_Relais);
        lien->Echange().SetDelaiMaximal(5000);
        // Starts as refused, so that only a reply from the peer can satisfy the wait below.
        TypeStatutConnection statut = TypeStatutConnection::NonAutorise;
        lien->SetSurReponseLogin([&statut](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                           TypeResultatReponseLogin) { statut = s; });
        lien->Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
        // The login is sent over the direct connection, so its identifier must be known first.
        ASSERT_TRUE(Attendre([this] { return lien->GetIdentConnexionDirecte() != 0; }));
        TypeLoginChiffre login, loginEtendu;
        TypeMotDePasseChiffre mdp, mdpEtendu;
        login.SetEnClair(QStringLiteral("SPR"));
        mdp.SetEnClair(QStringLiteral("secret-spr"));
        lien->DemanderIdentification(0, TypeModeDeLogin::ML_ModeAdministratif, login, mdp, loginEtendu, mdpEtendu);
        ASSERT_TRUE(Attendre([&] { return statut == TypeStatutConnection::AutoriseModif; }));
        // The handler refers to statut, a local variable, and must not stay installed once this
        // function has returned.
        lien->SetSurReponseLogin(nullptr);
    }

    IPtr<TPersistanceMemoire> doc;
    IPtr<TModuleServeurRelais> module;
    IPtr<TAdminRelaisPublication> admin;
    // Null in tests without a main server, which is why TearDown checks it.
    std::unique_ptr<TKorClientRelais> lien;
    QList<TKorClient*> clients;
    QProcess pair;
};

TEST_F(AdminRelais, BusyPortRaisesAndLeavesTheStopFlagCleared)
{
    // Holds a port chosen by the system for the whole test, so the relay cannot listen on it.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    admin->SetPortTCP(QString::number(occupant.serverPort()));
    // Sets the stop flag first; finding it cleared at the end then shows that even a failed
    // activation resets it.
    admin->Desactiver(TContexteDesactivation());
    EXPECT_TRUE(admin->GetArreteParAdministrateur());
    try {
        admin->Activer();
        // Records the failure without throwing, so the handler below is not entered by it.
        ADD_FAILURE() << "nothing raised";
    } catch (const EExceptionGestionPublication& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible d'activer le relais. Vérifiez vos paramètres de connexion."));
    }
    EXPECT_FALSE(admin->GetArreteParAdministrateur());
    EXPECT_FALSE(module->ServeurRelais().GetTcpActif());
}

TEST_F(AdminRelais, PortsAndActivationPassToTheServerAndBack)
{
    // Each value is set on the adapter and then checked, UDP activation directly on the server and
    // the ports through the adapter's own getters.
    admin->SetActivationUDP(true);
    EXPECT_TRUE(module->ServeurRelais().FActivationUdp);
    admin->SetPortUDP(QStringLiteral("41000"));
    admin->SetPortTCP(QStringLiteral("41001"));
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("41000"));
    EXPECT_EQ(admin->GetPortTCP(), QStringLiteral("41001"));
    // Goes back to the ports given with the identity in SetUp, both "0", and not to the last ones
    // set.
    admin->ReinitialiserParametres();
    EXPECT_EQ(admin->GetPortUDP(), QStringLiteral("0"));
    EXPECT_EQ(admin->GetPortTCP(), QStringLiteral("0"));
    admin->SetActivationUDP(false);
}

TEST_F(AdminRelais, ActivatesAndStopsBothTransports)
{
    // SetUp turned UDP off, so it has to be asked for here before both transports can come up.
    admin->SetActivationUDP(true);
    admin->Activer();
    EXPECT_TRUE(module->ServeurRelais().GetUdpActif());
    EXPECT_TRUE(module->ServeurRelais().GetTcpActif());
    EXPECT_FALSE(admin->GetArreteParAdministrateur());
    admin->Desactiver(TContexteDesactivation());
    EXPECT_FALSE(module->ServeurRelais().EstActif());
    EXPECT_TRUE(admin->GetArreteParAdministrateur());
    // A stop by the administrator is not final: activating again clears the flag.
    admin->Activer();
    EXPECT_FALSE(admin->GetArreteParAdministrateur());
}

TEST_F(AdminRelais, AdapterWithoutServerRaisesInsteadOfCrashing)
{
    // TearDown is not affected, as it stops the server through the module and not through the
    // adapter.
    admin->Serveur = nullptr;
    EXPECT_THROW(admin->Activer(), EExceptionGestionPublication);
    EXPECT_THROW(admin->GetPortTCP(), EExceptionGestionPublication);
}

// A client of the relay gets the relay's host record (with the published
// base the module was told about), is carried to the main server, and is
// disconnected by the administrator with the administrator's motive.
TEST_F(AdminRelais, ClientThroughTheRelayToTheMainServerPeer)
{
    DemarrerServeurPrincipal();
    // The base is announced before any client connects, so the host record sent on connection
    // already carries it.
    module->SurChangementBasePubliee(QStringLiteral("Base 2026"), QStringLiteral("ID-42"), false);
    module->ServeurRelais().SetIdentProfilServeur(7);
    admin->Activer();
    EXPECT_FALSE(admin->GetArreteParAdministrateur());
    // Port 0 was requested, so the real number can be read only after activation.
    const uint16_t port = module->ServeurRelais().GetPortTcpNum();
    ASSERT_NE(port, 0);

    auto* c = new TKorClient;
    clients << c;
    QList<TypeEnvoiHostServeur> hosts;
    c->SetSurReceptionHostServeur([&](TCommunicationIp*, int32_t, const TypeEnvoiHostServeur& h) {
        hosts << h;
        return true;
    });
    QList<TypeModeDeconnexionApplicatif> motifs;
    c->SetSurDeconnexionApplicatif([&](TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif m, double) {
        motifs << m;
    });
    c->Connecter(QStringLiteral("127.0.0.1"), QString::number(port));
    // Two host records are awaited as well as the identifier of the data server connection. The
    // first record is the relay's own, as its port shows.
    ASSERT_TRUE(Attendre([&] { return hosts.size() == 2 && c->GetIdentConnexionServeurDonnees() != 0; }));
    EXPECT_EQ(uint16_t(hosts[0].PortTCP), port);
    EXPECT_EQ(QString(hosts[0].NomFichier), QStringLiteral("Base 2026"));
    EXPECT_EQ(QString(hosts[0].IdentifiantBase), QStringLiteral("ID-42"));

    // The client's identifier for its direct connection is also the one by which the relay's
    // administrator designates it.
    const int32_t local = c->GetIdentConnexionDirecte();
    ASSERT_NE(local, 0);
    admin->DeconnecterClient(local);
    // The motive travels over the network, so it has to be waited for.
    ASSERT_TRUE(Attendre([&] { return !motifs.isEmpty(); }));
    EXPECT_EQ(motifs[0], TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur);

    admin->Desactiver(TContexteDesactivation());
    EXPECT_TRUE(admin->GetArreteParAdministrateur());
    EXPECT_FALSE(module->ServeurRelais().EstActif());
}

} // namespace
} // namespace sorv

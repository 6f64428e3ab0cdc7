/*
 * Exercises the module that owns the relay server, its security settings and its link to a stored
 * document. Construction registers the security settings; SetIdentite then supplies the default
 * ports and, if asked, reads the stored section over them. Destroying the module unregisters the
 * settings and writes the section back. The remaining tests cover the published base in the host
 * record and the handling of socket errors, whose messages are captured and timed with a manual
 * clock.
 */
#include "relay/listener/ModuleServeurRelais.h"

#include "relay/listener/StockageParametresConnexionServeur.h"
#include "tests/relay/support/Attente.h"
#include "tests/support/PersistanceMemoire.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using essai::Attendre;

// Module under test with its clock and document. The clock is declared first so that it outlives
// the module, which receives its address.
struct Module {
    THorlogeManuelle horloge{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    IPtr<TPersistanceMemoire> doc;
    IPtr<TModuleServeurRelais> module;

    // ASection is placed as it stands inside the root element; the empty default gives a document
    // without stored settings.
    explicit Module(const char* ASection = "")
    {
        doc = IPtr<TPersistanceMemoire>(
            New<TPersistanceMemoire>(ChargerXML(QByteArray("<PARAMETRES>") + ASection + "</PARAMETRES>")));
        module = IPtr<TModuleServeurRelais>(New<TModuleServeurRelais>(doc.get(), &horloge));
    }
    TKorServeurRelais& Serveur() { return module->ServeurRelais(); }
};

TEST(ModuleServeurRelais, BuildsTheRelayServerAndRegistersItsSecurity)
{
    Module m;
    EXPECT_EQ(m.Serveur().GenreApplication(), TypeGenreProcess::GP_Relais);
    IPtr<IAdminParametresSecuriteClientServeur> securite = GetExtensionTypee<IAdminParametresSecuriteClientServeur>();
    ASSERT_TRUE(securite);
    // The registry must return the module's own object, compared through the same interface type,
    // and not another instance.
    EXPECT_EQ(securite.get(), static_cast<IAdminParametresSecuriteClientServeur*>(&m.module->ParametreSecurite()));
    // The security settings point to the lists held by the module, so both work on the same data.
    EXPECT_EQ(m.module->ParametreSecurite().FBlackListage, &m.module->BlackListage());
    EXPECT_EQ(m.module->ParametreSecurite().FLimitation, &m.module->LimitationDemandeDePresence());
    EXPECT_TRUE(m.module->ParametreSecurite().CheminFichierStatistiques(QDate(2026, 3, 2))
                    .contains(QStringLiteral("/journaux/connexions_relais/")));
}

TEST(ModuleServeurRelais, IdentityPortsAndTheStoredSection)
{
    // One port is stored, the other is present but empty, and an unknown element is added to see
    // what becomes of it.
    Module m("<ParametresConnexionServeur VERSION=\"1\"><PortTCP>40001</PortTCP><PortUDP></PortUDP>"
             "<Autre/></ParametresConnexionServeur>");
    // The defaults are set first and the section is read over them, because the last argument is
    // true.
    m.module->SetIdentite(QStringLiteral("SORV"), PortUdpRelaisDefaut, PortTcpRelaisDefaut, true);
    EXPECT_EQ(m.Serveur().GetPortUdp(), QStringLiteral("55300")); // empty: the default stays
    EXPECT_EQ(m.Serveur().GetPortTcp(), QStringLiteral("40001"));
    // The defaults are those of the identity, not the stored ones.
    m.Serveur().InitialiserPorts();
    EXPECT_EQ(m.Serveur().GetPortTcp(), QStringLiteral("49600"));

    // Going away writes the section back, recreated.
    m.Serveur().SetPortTcp(QStringLiteral("40002"));
    // Drops the last reference: the destructor writes the section into the document, which the
    // test still holds through doc.
    m.module = nullptr;
    EXPECT_FALSE(GetExtensionTypee<IAdminParametresSecuriteClientServeur>());
    const QString texte = m.doc->Texte();
    EXPECT_TRUE(texte.contains(QStringLiteral("<PortUDP>55300</PortUDP><PortTCP>40002</PortTCP>"))) << qPrintable(texte);
    // The unknown element is gone, since the section is built anew and not edited in place.
    EXPECT_FALSE(texte.contains(QStringLiteral("<Autre/>")));
    EXPECT_GE(m.doc->FSauvegardes, 1);
}

TEST(ModuleServeurRelais, IdentityWithoutReadingIgnoresTheSection)
{
    Module m("<ParametresConnexionServeur VERSION=\"1\"><PortTCP>40001</PortTCP></ParametresConnexionServeur>");
    // With false the stored 40001 is left alone and the port given here stays.
    m.module->SetIdentite(QStringLiteral("SORV"), QStringLiteral("0"), QStringLiteral("0"), false);
    EXPECT_EQ(m.Serveur().GetPortTcp(), QStringLiteral("0"));
}

TEST(ModuleServeurRelais, HostRecordCarriesThePublishedBase)
{
    Module m;
    m.module->SurChangementBasePubliee(QStringLiteral("Lycée Jean Moulin"), QStringLiteral("ID-2026"), false);
    // With true as last argument the call leaves the name and identifier recorded just before.
    m.module->SurChangementBasePubliee(QStringLiteral("ignorée"), QStringLiteral("ignoré"), true);
    TypeEnvoiHostServeur h;
    m.Serveur().RemplirInfosHostServeur(nullptr, 0, h);
    EXPECT_EQ(QString(h.NomFichier), QStringLiteral("Lycée Jean Moulin"));
    EXPECT_EQ(QString(h.IdentifiantBase), QStringLiteral("ID-2026"));
    // Longer texts are cut to their fields.
    m.module->SurChangementBasePubliee(QString(60, u'b'), QString(45, u's'), false);
    m.Serveur().RemplirInfosHostServeur(nullptr, 0, h);
    EXPECT_EQ(QString(h.NomFichier), QString(50, u'b'));
    EXPECT_EQ(QString(h.IdentifiantBase), QString(40, u's'));
}

// A connected socket pair over loopback.
struct Paire {
    QTcpServer serveur;
    QTcpSocket client;
    // Belongs to serveur, as QTcpServer keeps the sockets it accepts as its children, so it is not
    // deleted here.
    QTcpSocket* accepte = nullptr;
    Paire()
    {
        EXPECT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
        client.connectToHost(QHostAddress::LocalHost, serveur.serverPort());
        EXPECT_TRUE(Attendre([this] { return serveur.hasPendingConnections(); }));
        accepte = serveur.nextPendingConnection();
        // The server can have the connection pending before the client has noticed that it is
        // connected, so both sides are awaited.
        EXPECT_TRUE(Attendre([this] { return client.state() == QAbstractSocket::ConnectedState; }));
    }
};

TEST(ModuleServeurRelais, SocketErrorKindsAndTheirTexts)
{
    // eeLookup has no text of its own and falls back to the one for unknown errors.
    const struct {
        TypeErreurEvenement genre;
        const char* texte;
    } cas[] = {
        {TypeErreurEvenement::eeGeneral, "Erreur générale"},
        {TypeErreurEvenement::eeSend, "Erreur d'envoi"},
        {TypeErreurEvenement::eeReceive, "Erreur de lecture"},
        {TypeErreurEvenement::eeConnect, "Connexion impossible"},
        {TypeErreurEvenement::eeDisconnect, "Erreur fermeture de connexion"},
        {TypeErreurEvenement::eeAccept, "Problème acceptation connexion cliente"},
        {TypeErreurEvenement::eeLookup, "Erreur inconnue"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TModuleServeurRelais::TexteGenreErreur(c.genre), QString::fromUtf8(c.texte));
}

TEST(ModuleServeurRelais, SendErrorIsShownAndKeepsTheSocket)
{
    // Installed before the module, so that each message it shows is captured.
    essai::TCaptureMessagesRelais capture;
    Module m;
    Paire p;
    // A non-zero value, so that the zero found afterwards can only have been set by the handler.
    int32_t code = 10053;
    m.module->SurErreurSocket(p.accepte, TypeErreurEvenement::eeSend, code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(capture.Retenus->Messages.size(), 1);
    EXPECT_EQ(capture.Retenus->Messages[0],
              QStringLiteral("Une erreur réseau est survenue (\"Erreur d'envoi\" sur le socket \"127.0.0.1\").\r\n"
                             "Vérifier les paramètres de communication et l'état des applications."));
    // No title, 5 s, information, OK, not modal.
    EXPECT_EQ(capture.Retenus->Details[0], QStringLiteral("|5000|0|8|0"));
    // Lets pending events run first: a close that was merely postponed would show in the state
    // checked next.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.accepte->state(), QAbstractSocket::ConnectedState);
}

TEST(ModuleServeurRelais, OtherErrorsDropTheSocketClosingErrorsAreNotShown)
{
    essai::TCaptureMessagesRelais capture;
    Module m;
    Paire p;
    int32_t code = 1;
    // An error while closing is silent, yet the code is reset and the socket dropped like for
    // other errors.
    m.module->SurErreurSocket(p.accepte, TypeErreurEvenement::eeDisconnect, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(capture.Retenus->Messages.isEmpty());
    // The drop is observed from the client's end, where it arrives a little later.
    EXPECT_TRUE(Attendre([&] { return p.client.state() == QAbstractSocket::UnconnectedState; }));
}

// A peer decides how many errors happen: one message on screen at a time.
TEST(ModuleServeurRelais, SocketErrorMessagesAreRateLimited)
{
    essai::TCaptureMessagesRelais capture;
    Module m;
    // The clock stands still during the loop, so the 50 errors fall within one delay: 1 is shown
    // and 49 are counted as held back. A null socket is accepted.
    for (int i = 0; i < 50; ++i) {
        int32_t code = 1;
        m.module->SurErreurSocket(nullptr, TypeErreurEvenement::eeReceive, code);
    }
    EXPECT_EQ(capture.Retenus->Messages.size(), 1);
    EXPECT_EQ(m.module->MessagesErreurSocketRetenus(), 49);
    // Advancing by exactly the delay is enough for the next message to be shown.
    m.horloge.Avancer(TModuleServeurRelais::DelaiMessageErreurSocket);
    int32_t code = 1;
    // Another kind of error, so its text proves that the second message is the new one and not one
    // held back earlier.
    m.module->SurErreurSocket(nullptr, TypeErreurEvenement::eeAccept, code);
    ASSERT_EQ(capture.Retenus->Messages.size(), 2);
    EXPECT_TRUE(capture.Retenus->Messages[1].contains(QStringLiteral("Problème acceptation connexion cliente")));
}

TEST(ModuleServeurRelais, ExecutableFolderEndsWithASeparator)
{
    const QString d = RepertoireExecutable();
    EXPECT_TRUE(d.endsWith(u'/'));
    EXPECT_EQ(d, QCoreApplication::applicationDirPath() + u'/');
    // A second call must give the same text, without a further separator.
    EXPECT_EQ(RepertoireExecutable(), d);
}

} // namespace
} // namespace sorv

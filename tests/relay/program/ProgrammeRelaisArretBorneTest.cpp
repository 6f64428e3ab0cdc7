// The relay program's stop beside peers that hold it back: one deadline for
// the whole stop, whatever each drain waits for.
#include "tests/relay/program/ProgrammeRelaisBanc.h"

#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"
#include "relay/sequence/PersonnalisationRelais.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <linux/sockios.h>

namespace sorv::essai {
namespace {

using ProgrammeRelaisArretBorne = ProgrammeRelais;

// A SIGTERM beside a sender stalled in the middle of a frame (its end is
// waited for, it is being sent) and a client that reads none of its large
// answer (its bytes are waited for, it may read): the relay ends as a stop
// asked for, within the stop's one deadline rather than one per drain (the
// time is in the test's record, "duree_arret_ms"), and its journal counts
// what it could not send.
TEST_F(ProgrammeRelaisArretBorne, AStalledSenderAndANonReaderHoldTheStopWithinOneDeadline)
{
    const uint16_t serveur = DemarrerPair();
    ASSERT_NE(serveur, 0);
    const uint16_t port = DemarrerRelaisLie(serveur);
    ASSERT_NE(port, 0) << sortie.join('\n').toStdString() << relais.readAllStandardError().toStdString();
    TReponse reponse;
    TKorClient* client = Client(port, reponse);
    client->Echange().SetDelaiMaximal(120000);
    Roles::IdentifierClient(client, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    ASSERT_EQ(reponse.Statut, TypeStatutConnection::AutoriseModif);
    // It asks for 8 MB and reads none of it: its connection is taken off it
    // before the loop turns again.
    IPtr<IResultat> r;
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, QStringLiteral("grand:8000000:"));
    o->FInterlocuteur = versServeur.last();
    o->Executer(TComportementAsynchrone::Comportement(), 0, r);
    const int descripteur = DescripteurVers(port);
    ASSERT_GE(descripteur, 0);
    const TConnexionReprise prise(descripteur);
    ASSERT_TRUE(prise.Prise());
    // A sender that stops half way through a frame of 50,000 bytes at random.
    QByteArray charge(50000, Qt::Uninitialized);
    QRandomGenerator hasard(94);
    for (char& c : charge)
        c = char(hasard.bounded(256));
    TCodecTrame codec;
    const QByteArray trame = codec.CompresserMessage(TCodecTrame::ConstruireMessage(
        0, CM_HEART_BIT, TypeInfosEchange{0, TypeGenreEchange::GE_Unique}, {charge}));
    ASSERT_GT(trame.size(), 40000);
    const int lent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(lent, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ASSERT_EQ(::connect(lent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::send(lent, trame.constData(), size_t(trame.size() / 2), MSG_NOSIGNAL), trame.size() / 2);
    // The relay has taken both: the half frame, and the answer is on its way.
    ASSERT_TRUE(Attendre([&] {
        int enAttente = -1;
        return ::ioctl(lent, SIOCOUTQ, &enAttente) == 0 && enAttente == 0;
    }));
    pollfd p{prise.Connexion, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, GardeAttenteMs), 1);

    QElapsedTimer chrono;
    chrono.start();
    ASSERT_EQ(::kill(pid_t(relais.processId()), SIGTERM), 0);
    EXPECT_TRUE(Attendre([this] { return relais.state() == QProcess::NotRunning; }, 60000));
    RecordProperty("duree_arret_ms", int(chrono.elapsed()));
    ::close(lent);
    EXPECT_EQ(relais.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(relais.exitCode(), 0);
    const QString journal = Journal();
    EXPECT_TRUE(journal.contains(SArretDemande)) << journal.toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("octets non envoyés"))) << journal.toStdString();
}

} // namespace
} // namespace sorv::essai

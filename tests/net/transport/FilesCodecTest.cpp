// The per-connection codec queues on their own, in front of a real pool, with
// a host that records what they ask of the transport: each connection's order
// kept both ways, connections (and the queues) that go while their jobs are
// in the pool, failing jobs, and a gentle close that flushes in order.
#include "tests/net/transport/TransportTestCommun.h"

#include "net/transport/FilesCodec.h"
#include "net/transport/PoolCodec.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <zlib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace sorv;

namespace {

constexpr uint32_t OrdreEssai = 0x00710001;

TypeFormatFluxDonnees Format1()
{
    TypeFormatFluxDonnees f;
    f.Format = 1;
    return f;
}

// A message numbered in its first four parameter bytes.
QByteArray Message(int ANumero, int ATaille)
{
    QByteArray p(std::max(ATaille, 4), char(ANumero));
    qToLittleEndian<int32_t>(ANumero, p.data());
    return TCodecTrame::ConstruireMessage(1, OrdreEssai, TypeInfosEchange{}, p.constData(), p.size());
}

int Numero(const TMessageRecu& AMessage)
{
    return AMessage.Parametres.size() >= 4 ? qFromLittleEndian<int32_t>(AMessage.Parametres.constData()) : -1;
}

// The numbers of the messages of a stream of format-1 frames.
QList<int> NumerosDe(const QByteArray& AOctets)
{
    TCodecTrame codec;
    const TRefBufferDynamique ref = TRefBufferDynamique::Creer();
    TBufferDynamique& buffer = *ref;
    buffer.Put(AOctets);
    QList<int> numeros;
    for (;;) {
        TMessageRecu m;
        QString raison;
        const TypeExtraction r = codec.ExtraireMessage(buffer, Format1(), m, raison);
        if (r != TypeExtraction::Message)
            break;
        numeros << Numero(m);
    }
    EXPECT_TRUE(buffer.EstVide());
    return numeros;
}

// The same with bytes that deflate poorly: its frame's body is about its size.
QByteArray MessageAleatoire(int ANumero, int ATaille)
{
    const QByteArray p = Charge(ANumero, ATaille);
    return TCodecTrame::ConstruireMessage(1, OrdreEssai, TypeInfosEchange{}, p.constData(), p.size());
}

// A format-1 frame read with plain zlib: its header (1, 1, body length
// little-endian), then its body inflated; empty when either is wrong.
QByteArray InflerParZlib(const QByteArray& ATrame, int64_t ATailleMessage)
{
    if (ATrame.size() < 6 || ATrame[0] != 1 || ATrame[1] != 1
        || qFromLittleEndian<int32_t>(ATrame.constData() + 2) != ATrame.size() - 6)
        return {};
    QByteArray m(ATailleMessage, Qt::Uninitialized);
    uLongf l = uLongf(m.size());
    if (uncompress(reinterpret_cast<Bytef*>(m.data()), &l, reinterpret_cast<const Bytef*>(ATrame.constData() + 6),
                   uLong(ATrame.size() - 6))
            != Z_OK
        || l != uLongf(m.size()))
        return {};
    return m;
}

QByteArray Trame(int ANumero, int ATaille)
{
    TCodecTrame codec;
    return codec.PreparerTrameEmission(codec.CompresserMessage(Message(ANumero, ATaille)), Format1());
}

// Sizes that take the workers different times.
int TailleDe(int i)
{
    static const int tailles[] = {10, 70000, 300, 5000, 200000, 40, 1024, 16000};
    return tailles[i % 8];
}

// What the queues asked, in order, per socket.
class THoteEssai : public IHoteFilesCodec {
public:
    explicit THoteEssai(int AThreads = 3) : FPool(std::make_shared<TPoolCodec>(AThreads)) {}

    TPoolCodec* Pool() override { return FPool.get(); }
    // Every socket is a connection here; its state outlives it, as a freed
    // socket's entry would be met by the queues.
    TEtatFilesCodec* Etat(QTcpSocket* ASocket) override { return &FEtats[ASocket]; }
    TCodecTrame& CodecLocal() override { return FCodec; }
    void Planifier(std::function<void()> AAction) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(AAction), Qt::QueuedConnection);
    }
    void Ecrire(QTcpSocket* ASocket, const QByteArray& AOctets) override { FEcrits[ASocket] += AOctets; }
    void EcrireAvantFermeture(QTcpSocket* ASocket, const QByteArray& AOctets) override
    {
        FAvantFermeture[ASocket] += AOctets;
    }
    void Fermer(QTcpSocket* ASocket) override { FFermes << ASocket; }
    void CouperEmission(QTcpSocket* ASocket) override
    {
        FCoupes << ASocket;
        if (FFiles)
            FFiles->AbandonnerEmission(ASocket);
    }
    void EchecConnexion(QTcpSocket* ASocket, const std::exception& AErreur) override
    {
        FEchecs << qMakePair(ASocket, QString::fromUtf8(AErreur.what()));
    }
    bool ConnexionCourante(QTcpSocket*, int32_t AIdentConnexion, const TBufferDynamique* ABuffer,
                           TypeFormatFluxDonnees& AReception) override
    {
        if (!FConnexionOuverte || AIdentConnexion != FIdent || ABuffer != FBuffer.get())
            return false;
        AReception = Format1();
        return true;
    }
    bool TraiterMessage(const sockaddr_in&, const QString&, TMessageRecu& AMessage) override
    {
        FRecus << Numero(AMessage);
        return FRecus.size() != FArretApres;
    }
    void SignalerMauvaisFormat(const sockaddr_in&, const QString&, const QString& ARaison) override
    {
        FMauvaisFormats << ARaison;
    }
    void Relire(QTcpSocket* ASocket) override
    {
        ++FRelectures;
        // As the transport's read does: what is left in the buffer is cut.
        if (FFiles && FRelireConfie && !FBuffer->EstVide())
            Confier(ASocket);
    }

    void LireAvantFermeture(QTcpSocket* ASocket) override
    {
        ++FLecturesAvantFermeture;
        if (FFiles && !FBuffer->EstVide())
            Confier(ASocket);
    }

    bool Confier(QTcpSocket* ASocket)
    {
        return FFiles->Confier(ASocket, FIdent, sockaddr_in{}, QStringLiteral("pair"), *FBuffer, Format1(), 0,
                               TailleMaxMessage);
    }

    std::shared_ptr<TPoolCodec> FPool;
    std::map<QTcpSocket*, TEtatFilesCodec> FEtats;
    TCodecTrame FCodec;
    TFilesCodec* FFiles = nullptr;
    std::map<QTcpSocket*, QByteArray> FEcrits;
    std::map<QTcpSocket*, QByteArray> FAvantFermeture;
    QList<QTcpSocket*> FFermes;
    QList<QTcpSocket*> FCoupes;
    QList<QPair<QTcpSocket*, QString>> FEchecs;
    QList<int> FRecus;
    QStringList FMauvaisFormats;
    int FArretApres = -1;
    int FRelectures = 0;
    int FLecturesAvantFermeture = 0;
    bool FRelireConfie = true;
    bool FConnexionOuverte = true;
    int32_t FIdent = 7;
    TRefBufferDynamique FBuffer = TRefBufferDynamique::Creer();
};

// Holds the pool's workers before their next job until released.
struct TBarrage {
    std::atomic<bool> Ferme{true};
    void Poser(TPoolCodec& APool)
    {
        APool.DefinirPanneEssai([this](bool) {
            while (Ferme)
                std::this_thread::yield();
        });
    }
    void Lever() { Ferme = false; }
};

} // namespace

TEST(FilesCodec, SendsKeepEachConnectionsOrderWhateverTheWorkersFinishFirst)
{
    THoteEssai hote;
    TFilesCodec files(hote);
    hote.FFiles = &files;
    QTcpSocket a, b;
    EXPECT_FALSE(files.MettreEnFile(&a, Trame(0, 4))) << "no slots: the caller sends";
    QList<int> attenduA, attenduB;
    for (int i = 1; i <= 40; ++i) {
        const QByteArray m = Message(i, TailleDe(i));
        switch (i % 4) {
        case 0:
            files.Emettre({{&a, Format1()}, {&b, Format1()}}, m);
            attenduA << i;
            attenduB << i;
            break;
        case 1:
            files.Emettre({{&a, Format1()}}, m);
            attenduA << i;
            break;
        case 2:
            // Bytes of the loop behind the messages in the pool.
            EXPECT_TRUE(files.MettreEnFile(&a, Trame(i, 8)));
            attenduA << i;
            break;
        case 3:
            files.Emettre({{&b, Format1()}}, m);
            attenduB << i;
            break;
        }
    }
    ASSERT_TRUE(AttendreQue([&] { return !files.EmissionEnFile(&a) && !files.EmissionEnFile(&b); }));
    EXPECT_EQ(NumerosDe(hote.FEcrits[&a]), attenduA);
    EXPECT_EQ(NumerosDe(hote.FEcrits[&b]), attenduB);
    EXPECT_TRUE(hote.FEchecs.isEmpty());
    EXPECT_TRUE(hote.FFermes.isEmpty());
    // The queue is gone with its last slot: bytes go straight again.
    EXPECT_FALSE(files.MettreEnFile(&a, Trame(99, 4)));
}

TEST(FilesCodec, FramesOfAConnectionAreProcessedInArrivalOrder)
{
    THoteEssai hote;
    TFilesCodec files(hote);
    hote.FFiles = &files;
    QTcpSocket s;
    // More frames than may be in the pool at once: the rest is cut as room
    // is made.
    constexpr int n = int(TFilesCodec::TramesEnVolMax) + 8;
    for (int i = 0; i < n; ++i)
        hote.FBuffer->Put(Trame(i, TailleDe(i)));
    EXPECT_TRUE(hote.Confier(&s));
    EXPECT_GT(files.OctetsEnVol(&s, hote.FIdent, hote.FBuffer.get()), 0);
    EXPECT_EQ(files.OctetsEnVol(&s, hote.FIdent + 1, hote.FBuffer.get()), 0) << "another connection's bytes";
    EXPECT_FALSE(hote.FBuffer->EstVide()) << "at most " << TFilesCodec::TramesEnVolMax << " frames in the pool";
    ASSERT_TRUE(AttendreQue([&] { return hote.FRecus.size() == n; }));
    ASSERT_TRUE(AttendreQue([&] { return !files.ReceptionEnFile(&s); }));
    QList<int> attendu;
    for (int i = 0; i < n; ++i)
        attendu << i;
    EXPECT_EQ(hote.FRecus, attendu);
    EXPECT_EQ(files.OctetsEnVol(&s, hote.FIdent, hote.FBuffer.get()), 0);
    EXPECT_GE(hote.FRelectures, 1);
}

TEST(FilesCodec, AHandlerThatStopsTheLoopLeavesTheNextFramesForTheNextRead)
{
    // Outlives the pool, whose workers read it until they are joined.
    TBarrage barrage;
    THoteEssai hote(1);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    barrage.Poser(*hote.FPool);
    QTcpSocket s;
    for (int i = 0; i < 5; ++i)
        hote.FBuffer->Put(Trame(i, 3000));
    hote.FArretApres = 2;
    EXPECT_TRUE(hote.Confier(&s));
    barrage.Lever();
    ASSERT_TRUE(AttendreQue([&] { return hote.FPool->EnCours() == 0; }));
    // The frames behind go on with the next job's end or the next read,
    // each once and in order.
    ASSERT_GE(hote.FRecus.size(), 2);
    EXPECT_EQ(hote.FRecus.mid(0, 2), (QList<int>{0, 1}));
    files.ReceptionEnFile(&s);
    EXPECT_EQ(hote.FRecus, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(files.ReceptionEnFile(&s));
}

// What goes while jobs are in the pool, and what is left to do then.
struct CasDepart {
    const char* Nom;
    // 0: the connection is replaced, 1: the socket is freed, 2: the queues go.
    int Depart;
};

class FilesCodecDepart : public ::testing::TestWithParam<CasDepart> {};

TEST_P(FilesCodecDepart, NothingOfAConnectionGoneIsProcessedOrWritten)
{
    const CasDepart cas = GetParam();
    // Outlives the pool, whose workers read it until they are joined.
    TBarrage barrage;
    THoteEssai hote(2);
    auto files = std::make_unique<TFilesCodec>(hote);
    hote.FFiles = files.get();
    barrage.Poser(*hote.FPool);
    auto s = std::make_unique<QTcpSocket>();
    QTcpSocket autre;
    for (int i = 0; i < 4; ++i)
        hote.FBuffer->Put(Trame(i, 5000));
    EXPECT_TRUE(hote.Confier(s.get()));
    files->Emettre({{s.get(), Format1()}, {&autre, Format1()}}, Message(10, 5000));
    files->Emettre({{s.get(), Format1()}}, Message(11, 5000));
    files->MettreEnFile(s.get(), Trame(12, 10));
    QTcpSocket* const adresse = s.get();
    switch (cas.Depart) {
    case 0:
        hote.FConnexionOuverte = false;
        break;
    case 1:
        s.reset();
        break;
    case 2:
        hote.FFiles = nullptr;
        files.reset();
        break;
    }
    barrage.Lever();
    ASSERT_TRUE(AttendreQue([&] { return hote.FPool->EnCours() == 0; }));
    EXPECT_TRUE(hote.FRecus.isEmpty());
    EXPECT_TRUE(hote.FEchecs.isEmpty());
    if (cas.Depart == 0) {
        // Only the reading connection went: its socket still sends.
        EXPECT_EQ(NumerosDe(hote.FEcrits[adresse]), (QList<int>{10, 11, 12}));
        EXPECT_FALSE(files->ReceptionEnFile(adresse));
    } else {
        EXPECT_FALSE(hote.FEcrits.count(adresse));
    }
    // Another socket of the same message is served unless the queues went.
    if (cas.Depart == 2)
        EXPECT_FALSE(hote.FEcrits.count(&autre));
    else
        EXPECT_EQ(NumerosDe(hote.FEcrits[&autre]), QList<int>{10});
}

INSTANTIATE_TEST_SUITE_P(FilesCodec, FilesCodecDepart,
                         ::testing::Values(CasDepart{"ConnectionReplaced", 0}, CasDepart{"SocketFreed", 1},
                                           CasDepart{"QueuesGone", 2}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

TEST(FilesCodec, AFailedEncodingCutsItsSocketAndTheOthersGoOn)
{
    THoteEssai hote(1);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    // One worker: jobs run in the order given; the first one fails.
    std::atomic<int> travaux{0};
    hote.FPool->DefinirPanneEssai([&travaux](bool ACodec) {
        if (!ACodec && travaux++ == 0)
            throw std::runtime_error("encoding test failure");
    });
    QTcpSocket a, b;
    files.Emettre({{&a, Format1()}}, Message(1, 5000));
    files.MettreEnFile(&a, Trame(2, 10));
    files.Emettre({{&b, Format1()}}, Message(3, 5000));
    files.Emettre({{&a, Format1()}}, Message(4, 5000));
    ASSERT_TRUE(AttendreQue([&] { return hote.FPool->EnCours() == 0; }));
    // Nothing asked after the missing message goes to its socket.
    EXPECT_FALSE(hote.FEcrits.count(&a));
    EXPECT_EQ(hote.FCoupes, QList<QTcpSocket*>{&a});
    ASSERT_EQ(hote.FEchecs.size(), 1);
    EXPECT_EQ(hote.FEchecs[0].first, &a);
    EXPECT_EQ(hote.FEchecs[0].second, QStringLiteral("encoding test failure"));
    EXPECT_EQ(NumerosDe(hote.FEcrits[&b]), QList<int>{3});
}

TEST(FilesCodec, AFailedDecodingClosesTheConnectionAndDropsTheFramesBehind)
{
    THoteEssai hote(1);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    std::atomic<int> travaux{0};
    hote.FPool->DefinirPanneEssai([&travaux](bool ACodec) {
        if (!ACodec && travaux++ == 1)
            throw std::runtime_error("decoding test failure");
    });
    QTcpSocket s;
    for (int i = 0; i < 4; ++i)
        hote.FBuffer->Put(Trame(i, 3000));
    EXPECT_TRUE(hote.Confier(&s));
    ASSERT_TRUE(AttendreQue([&] { return hote.FPool->EnCours() == 0; }));
    EXPECT_EQ(hote.FRecus, QList<int>{0});
    ASSERT_EQ(hote.FEchecs.size(), 1);
    EXPECT_EQ(hote.FEchecs[0].second, QStringLiteral("decoding test failure"));
    EXPECT_TRUE(hote.FBuffer->EstVide());
    EXPECT_FALSE(files.ReceptionEnFile(&s));
}

TEST(FilesCodec, AMalformedFrameIsReportedAndNothingBehindItProcessed)
{
    THoteEssai hote(1);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    QTcpSocket s;
    QByteArray abimee = Trame(1, 3000);
    // The deflated stream's checksum spoiled.
    for (qsizetype i = abimee.size() - 4; i < abimee.size(); ++i)
        abimee[i] = char(abimee[i] ^ 0x5A);
    hote.FBuffer->Put(Trame(0, 3000));
    hote.FBuffer->Put(abimee);
    hote.FBuffer->Put(Trame(2, 3000));
    EXPECT_TRUE(hote.Confier(&s));
    ASSERT_TRUE(AttendreQue([&] { return !hote.FMauvaisFormats.isEmpty(); }));
    EXPECT_EQ(hote.FRecus, QList<int>{0});
    EXPECT_EQ(hote.FMauvaisFormats.size(), 1);
    EXPECT_TRUE(hote.FEchecs.isEmpty());
    EXPECT_TRUE(hote.FBuffer->EstVide());
}

TEST(FilesCodec, AGentleCloseFlushesTheSlotsInOrderThenCloses)
{
    // Outlives the pool, whose workers read it until they are joined.
    TBarrage barrage;
    THoteEssai hote(2);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    barrage.Poser(*hote.FPool);
    QTcpSocket s, libre;
    EXPECT_FALSE(files.FermerApres(&libre)) << "no slots: the caller closes at once";
    files.Emettre({{&s, Format1()}}, Message(1, 70000));
    EXPECT_TRUE(files.MettreEnFile(&s, Trame(2, 10)));
    files.Emettre({{&s, Format1()}}, Message(3, 300));
    EXPECT_TRUE(files.FermerApres(&s));
    // Asked after the close: dropped.
    EXPECT_TRUE(files.MettreEnFile(&s, Trame(4, 10)));
    files.Emettre({{&s, Format1()}}, Message(5, 300));
    barrage.Lever();
    ASSERT_TRUE(AttendreQue([&] { return hote.FFermes.size() == 1; }));
    EXPECT_EQ(hote.FFermes[0], &s);
    EXPECT_EQ(NumerosDe(hote.FAvantFermeture[&s]), (QList<int>{1, 2, 3}));
    EXPECT_FALSE(hote.FEcrits.count(&s));
    EXPECT_FALSE(files.EmissionEnFile(&s));
}

TEST(FilesCodec, AGentleCloseStopsAtAFailedMessageAndStillCloses)
{
    THoteEssai hote(1);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    std::atomic<bool> lacher{false};
    std::atomic<int> travaux{0};
    hote.FPool->DefinirPanneEssai([&](bool ACodec) {
        while (!lacher)
            std::this_thread::yield();
        if (!ACodec && travaux++ == 1)
            throw std::runtime_error("encoding test failure");
    });
    QTcpSocket s;
    files.Emettre({{&s, Format1()}}, Message(1, 3000));
    files.Emettre({{&s, Format1()}}, Message(2, 3000));
    files.MettreEnFile(&s, Trame(3, 10));
    EXPECT_TRUE(files.FermerApres(&s));
    lacher = true;
    ASSERT_TRUE(AttendreQue([&] { return hote.FFermes.size() == 1; }));
    // Never a frame after a missing one.
    EXPECT_EQ(NumerosDe(hote.FAvantFermeture[&s]), QList<int>{1});
    EXPECT_EQ(hote.FCoupes, QList<QTcpSocket*>{&s});
    EXPECT_TRUE(hote.FEchecs.isEmpty()) << "a closing connection is closed, not failed";
}

// A close waits until the frames in the pool are handed over, a handler that
// stops the loop included; a connection this side dropped meanwhile loses
// them, and its close still goes on. Either way they leave the budget (those
// dropped as their jobs end).
struct CasFermeture {
    const char* Nom;
    int ArretApres;
    bool Ouverte;
    QList<int> Recus;
};

class FilesCodecFermeture : public ::testing::TestWithParam<CasFermeture> {};

TEST_P(FilesCodecFermeture, TheCloseGoesOnOnceTheFramesInThePoolAreHandedOver)
{
    const CasFermeture cas = GetParam();
    // Outlives the pool, whose workers read it until they are joined.
    TBarrage barrage;
    THoteEssai hote(2);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    hote.FArretApres = cas.ArretApres;
    barrage.Poser(*hote.FPool);
    QTcpSocket s;
    for (int i = 0; i < 4; ++i)
        hote.FBuffer->Put(Trame(i, 5000));
    EXPECT_TRUE(hote.Confier(&s));
    // What was received when each step of the close ran.
    QList<int> fermeture;
    EXPECT_TRUE(files.DiffererFermeture(&s, [&] { fermeture << int(hote.FRecus.size()); }));
    EXPECT_TRUE(files.DiffererFermeture(&s, [&] { fermeture << -1; }));
    EXPECT_TRUE(fermeture.isEmpty());
    hote.FConnexionOuverte = cas.Ouverte;
    barrage.Lever();
    ASSERT_TRUE(AttendreQue([&] { return fermeture.size() == 2; }));
    EXPECT_EQ(hote.FRecus, cas.Recus);
    EXPECT_EQ(fermeture, (QList<int>{int(cas.Recus.size()), -1}));
    // Those dropped once their jobs have let their bodies go.
    EXPECT_TRUE(AttendreQue([&] { return hote.FPool->EnCours() == 0; }));
    EXPECT_EQ(hote.FPool->OctetsReception(), 0);
    // Nothing in flight any more: the caller closes now.
    EXPECT_FALSE(files.DiffererFermeture(&s, [] {}));
}

INSTANTIATE_TEST_SUITE_P(FilesCodec, FilesCodecFermeture,
                         ::testing::Values(CasFermeture{"AllHandedOver", -1, true, {0, 1, 2, 3}},
                                           CasFermeture{"AHandlerStopsTheLoop", 2, true, {0, 1, 2, 3}},
                                           CasFermeture{"DroppedByThisSide", -1, false, {}}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

// Turns between connections: a small frame never waits behind another
// connection's large one, and each connection's frames keep their order.

namespace {

// 'G': a frame with a large frame's work, 'p': a small one.
QByteArray MessageDuMelange(char AGenre, int ANumero)
{
    return MessageAleatoire(ANumero, AGenre == 'G' ? int(TPoolCodec::TailleGrosTravail) + 4096 : 4096);
}

struct CasMelange {
    const char* Nom;
    const char* Suite;
    int Threads;
};

class FilesCodecMelange : public ::testing::TestWithParam<CasMelange> {};

} // namespace

TEST_P(FilesCodecMelange, EachConnectionKeepsItsOrderWhileSmallFramesPassLargeOnes)
{
    const CasMelange& c = GetParam();
    THoteEssai hote(c.Threads);
    TFilesCodec files(hote);
    hote.FFiles = &files;
    // Sending: the mix to one socket, a small message to another after each.
    QTcpSocket a, b;
    QList<int> attenduA, attenduB;
    int numero = 0;
    for (const char* g = c.Suite; *g; ++g) {
        files.Emettre({{&a, Format1()}}, MessageDuMelange(*g, ++numero));
        attenduA << numero;
        files.Emettre({{&b, Format1()}}, MessageDuMelange('p', ++numero));
        attenduB << numero;
    }
    ASSERT_TRUE(AttendreQue([&] { return !files.EmissionEnFile(&a) && !files.EmissionEnFile(&b); }));
    EXPECT_EQ(NumerosDe(hote.FEcrits[&a]), attenduA);
    EXPECT_EQ(NumerosDe(hote.FEcrits[&b]), attenduB);
    // Receiving: the mix's frames, read at once.
    QTcpSocket s;
    QList<int> attendu;
    for (const char* g = c.Suite; *g; ++g) {
        TCodecTrame codec;
        hote.FBuffer->Put(codec.CompresserMessage(MessageDuMelange(*g, ++numero)));
        attendu << numero;
    }
    EXPECT_TRUE(hote.Confier(&s));
    ASSERT_TRUE(AttendreQue([&] { return hote.FRecus.size() == attendu.size() && !files.ReceptionEnFile(&s); }));
    EXPECT_EQ(hote.FRecus, attendu);
    EXPECT_TRUE(hote.FEchecs.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Melanges, FilesCodecMelange,
                         ::testing::Values(CasMelange{"LargeFirst", "Gppp", 1}, CasMelange{"LargeBetween", "pGpGp", 1},
                                           CasMelange{"LargesInARow", "GGpp", 1},
                                           CasMelange{"SeveralWorkers", "pGGpGp", 3}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

TEST(FilesCodec, ASmallFrameIsNotHeldByAnotherConnectionsLargeOneOnASingleWorker)
{
    // The worker that takes the first job holds it until the small frame is
    // out; outlives the pool, whose workers read it until they are joined.
    struct TRetenue {
        std::mutex Verrou;
        std::optional<std::thread::id> Premier;
        std::atomic<bool> Lache{false};
    } retenue;
    THoteEssai hote(1);
    struct TLacher {
        TRetenue& R;
        ~TLacher() { R.Lache = true; }
    } lacher{retenue};
    hote.FPool->DefinirPanneEssai([&retenue](bool ACodec) {
        if (ACodec)
            return;
        {
            std::lock_guard<std::mutex> v(retenue.Verrou);
            if (!retenue.Premier)
                retenue.Premier = std::this_thread::get_id();
            else if (*retenue.Premier != std::this_thread::get_id())
                return;
        }
        while (!retenue.Lache)
            std::this_thread::yield();
    });
    TFilesCodec files(hote);
    hote.FFiles = &files;
    QTcpSocket grand, petit;
    const QByteArray grandMessage = MessageAleatoire(1, 32 << 20);
    const QByteArray petitMessage = MessageAleatoire(2, 4 << 10);
    files.Emettre({{&grand, Format1()}}, grandMessage);
    // The worker has taken it.
    ASSERT_TRUE(AttendreQue([&] {
        std::lock_guard<std::mutex> v(retenue.Verrou);
        return retenue.Premier.has_value();
    }));
    files.Emettre({{&petit, Format1()}}, petitMessage);
    ASSERT_TRUE(AttendreQue([&] { return !hote.FEcrits[&petit].isEmpty(); }));
    EXPECT_TRUE(files.EmissionEnFile(&grand)) << "the large frame is still on the worker";
    EXPECT_EQ(InflerParZlib(hote.FEcrits[&petit], petitMessage.size()), petitMessage);
    retenue.Lache = true;
    ASSERT_TRUE(AttendreQue([&] { return !files.EmissionEnFile(&grand); }));
    EXPECT_EQ(InflerParZlib(hote.FEcrits[&grand], grandMessage.size()), grandMessage);
    EXPECT_TRUE(hote.FEchecs.isEmpty());
}

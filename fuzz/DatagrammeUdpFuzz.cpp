// Feeds datagrams to the discovery transports' intake, as their receive
// loop hands them on: the own-datagram filter, the presence limiter, the
// per-peer rows and buffers, the refusal of carried orders, presence
// requests and answers. Each datagram goes to the server or the client
// transport, from one of four peers; its bytes are a message the target
// compresses into a frame, or raw bytes.
#include "core/object/Serialisation.h"
#include "fuzz/FuzzCommun.h"
#include "net/admission/LimitationDemandeDePresence.h"
#include "net/transport/CommunicationUdpClient.h"
#include "net/transport/CommunicationUdpServeur.h"
#include "net/wire/HorlogeReseau.h"

#include <QCoreApplication>
#include <QtEndian>

using namespace sorv;

namespace {

template <class TTransport>
class TIntake : public TTransport {
public:
    using TTransport::TTransport;
    void Recevoir(const QHostAddress& ASource, uint16_t APort, const QByteArray& AOctets)
    {
        this->TraiterDatagramme(ASource, APort, AOctets);
    }
};

template <class TTransport>
TTransport& Active(TTransport& ATransport)
{
    ATransport.FNomApplication = QStringLiteral("Sorv");
    ATransport.FAdresseLocal = QStringLiteral("127.0.0.1");
    ATransport.FPortLocal = QStringLiteral("0");
    ATransport.FAdresseDiffusion = QStringLiteral("127.255.255.255");
    ATransport.SetSurMauvaisFormatEchangeDonnees([](const QString&, const QString&, const QString&) {});
    ATransport.Activer();
    return ATransport;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int nombre = *argc;
    new QCoreApplication(nombre, *argv);
    RegisterCoreTypes();
    return 0;
}

// Chunks: one byte (bits 0-1: the peer, 127.0.0.2 to .5; bit 2: to the
// client transport; bit 7: raw bytes), a 16-bit little-endian length and
// that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCodecTrame codec;
    // Built and bound once: a socket per run would cost more than the run.
    // The limiter's clock moves a minute per run: each run starts with its
    // allowance, whatever the runs before it asked.
    static THorlogeManuelle& horloge = *new THorlogeManuelle(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    static TClassLimitationDemandeDePresence& limitation = *new TClassLimitationDemandeDePresence(&horloge);
    static auto& serveur = Active(*new TIntake<TCommunicationUdpServeur>(nullptr, &limitation));
    static auto& client = Active(*new TIntake<TCommunicationUdpClient>());
    horloge.Avancer(60000);
    size_t i = 0;
    while (i + 3 <= size) {
        const uint8_t genre = data[i];
        const size_t n = std::min<size_t>(qFromLittleEndian<uint16_t>(data + i + 1), size - i - 3);
        QByteArray octets(reinterpret_cast<const char*>(data + i + 3), qsizetype(n));
        i += 3 + n;
        if (!(genre & 0x80))
            octets = codec.CompresserMessage(octets);
        octets.truncate(TCommunicationUdp::TailleMaxDatagramme);
        const QHostAddress source(0x7F000002u + (genre & 3));
        const uint16_t port = uint16_t(40000 + (genre & 3));
        try {
            if (genre & 4)
                client.Recevoir(source, port, octets);
            else
                serveur.Recevoir(source, port, octets);
        } catch (const std::exception&) {
        }
    }
    // Answers and timers of this run are done with before the next.
    QCoreApplication::processEvents();
    return 0;
}

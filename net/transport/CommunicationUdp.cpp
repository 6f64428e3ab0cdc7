/*
 * Carries frames over a UDP socket, one whole frame per datagram. Arrivals are taken out of the
 * socket into a bounded queue, then a queued pass drops the transport's own datagrams, applies the
 * limiter, asks GetInfosPair for the sender's buffer and hands the bytes to the base class for
 * decoding. Outgoing frames are prepared once and written to the broadcast address or to the
 * addresses AdressesDestinataires returns. Here both of those hooks yield nothing, so unicast
 * sending and reception depend on overrides. The socket exists only between a successful bind and
 * deactivation, hence the tests on FSocket.
 */
#include "net/transport/CommunicationUdp.h"

#include "net/wire/IPAddress.h"
#include "net/wire/TraceSimple.h"
#include "net/wire/UtilitairesReseau.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTimer>
#include <QUdpSocket>

#include <cerrno>
#include <netdb.h>

namespace sorv {

namespace {

// Datagrams waiting for their pass, at most.
constexpr qsizetype DatagrammesEnAttenteMax = 4096;

sockaddr_in Adresse(const QHostAddress& AIp, uint16_t APort)
{
    bool ok = false;
    const uint32_t ip = AIp.toIPv4Address(&ok);
    return TIPEndPoint(ok ? TIPAddress(TypeAddressIPV4InBytes{uint8_t(ip >> 24), uint8_t(ip >> 16), uint8_t(ip >> 8),
                                                              uint8_t(ip)})
                          : TIPAddress(),
                       APort)
        .AdresseSocket();
}

} // namespace

SORV_DEFINIR_CLASSE(TCommunicationUdp, TCommunicationIp, nullptr, nullptr)

TCommunicationUdp::TCommunicationUdp(IBlackListageEvenements* ABlackList) : TCommunicationIp(ABlackList)
{
    FProtocole = TypeDefinitionProtocole::UDP;
    InitialiserInfosFlux(FInfosFluxDonnees);
    // Anyone on the network can send a datagram: carried orders and their
    // answers are refused here, whatever the catalogue allows.
    DefinirOrdreReseau(CM_ENVOYER_OrdreReseau,
                       TypeTraitementOrdre::Methode<&TCommunicationUdp::TraiterOrdreReseauPorte>(this));
    DefinirOrdreReseau(CM_REPONDRE_OrdreReseau, TypeTraitementOrdre::Methode<&TCommunicationUdp::TraiterReponseOrdre>(this));
}

TCommunicationUdp::~TCommunicationUdp()
{
    if (FSocket)
        FSocket->disconnect(Contexte());
}

uint16_t TCommunicationUdp::GetPortNum() const
{
    return FSocket && FSocket->state() == QAbstractSocket::BoundState ? FSocket->localPort() : 0;
}

QString TCommunicationUdp::DeuxPoints(const sockaddr_in& AAdresse)
{
    return AdresseIpTexte(AAdresse) + u':' + QString::number(ntohs(AAdresse.sin_port));
}

bool TCommunicationUdp::TraiterReponseOrdre(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille)
{
    return TraiterOrdreReseauPorte(AAdresseDistant, AInfosEchange, AOrdreId, AParametre, ATaille);
}

// The payload is never read: only the sender and the order's number in hexadecimal go into the
// report, so 26 shows as 0x1a.
bool TCommunicationUdp::TraiterOrdreReseauPorte(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                uint32_t AOrdreId, const uint8_t*, uint32_t)
{
    SignalerMauvaisFormat(AAdresseDistant, QString(),
                          QStringLiteral("Ordre réseau porté (0x%1) refusé sur UDP").arg(AOrdreId, 0, 16));
    return true;
}

// With false, TraiterDatagramme drops the datagram before touching any buffer. An override that
// returns true must have set Buffer, which is dereferenced right after.
bool TCommunicationUdp::GetInfosPair(const sockaddr_in&, int, TInfosPair&)
{
    return false;
}

bool TCommunicationUdp::TraiterSignalerPresence(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                                                uint32_t)
{
    return true;
}

// An empty list means that EmettreTrame sends nothing for GE_TousConnectes and GE_Unique, without
// raising an error.
QList<sockaddr_in> TCommunicationUdp::AdressesDestinataires(const TypeInfosEchange&)
{
    return {};
}

void TCommunicationUdp::DemanderServeursPresents()
{
    TypeDemandePresence d;
    d.GenreApplication = FGenreApplication;
    d.NomApplication = FNomApplication;
    EnvoyerOrdreRecord(EnMultiDiffusion(), CM_DEMANDER_PRESENCE, &d, sizeof d);
}

// EAGAIN is the sole code that returns to the caller; any other one throws, so a caller in a loop
// leaves its remaining work undone.
void TCommunicationUdp::GestionErreur(int32_t ACode, const QString& ADescription)
{
    switch (ACode) {
    case EAGAIN:
        return; // the operation would block: nothing lost that matters
    case EADDRINUSE:
        throw EActivationImpossible(TypeDefinitionProtocole::UDP, int32_t(GetPortNum()), ACode);
    case EAI_NONAME:
        throw EConversionPortImpossible(FPortLocal);
    default:
        throw EErreurReseau(ACode, ADescription);
    }
}

bool TCommunicationUdp::ActiverCommunication()
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(
        NomTraceReseau,
        QStringLiteral("TCommunicationUdp(%x).ActiverCommunication (port local = \"%s\", adresse locale = \"%s\") --->"),
        {objet, FPortLocal, FAdresseLocal}, 1);
    const uint16_t port = ConvertirPort(FPortLocal, QStringLiteral("udp"));
    FSocket = std::make_unique<QUdpSocket>();
    // Datagrams go straight to the peer: no look-up of the system's proxy,
    // which would start Qt's proxy thread for nothing.
    FSocket->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(FSocket.get(), &QUdpSocket::readyRead, Contexte(), [this] { RecevoirDatagrammes(); });
    QHostAddress adresse(FAdresseLocal.trimmed());
    // An empty or unparsable local address parses to a null QHostAddress, and the socket then
    // listens on all IPv4 interfaces.
    if (adresse.isNull())
        adresse = QHostAddress::AnyIPv4;
    FLastError = 0;
    if (!FSocket->bind(adresse, port)) {
        // Both forms of the error are read before the reset, which destroys the socket holding
        // them. After a failed bind FSocket is null again, so sending and GetPortNum treat the
        // transport as closed.
        FLastError = CodeErreurSocket(FSocket->error());
        const QAbstractSocket::SocketError e = FSocket->error();
        FSocket.reset();
        if (e == QAbstractSocket::AddressInUseError)
            throw EActivationImpossible(TypeDefinitionProtocole::UDP, port, FLastError);
        throw EErreurReseau(FLastError, FAdresseLocal + u':' + QString::number(port));
    }
    // Read once per activation, for EstPropreDatagramme to compare sources with.
    FAdressesLocales = GetAdressesIPLocales();
    const bool r = TCommunicationIp::ActiverCommunication();
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationUdp(%x).ActiverCommunication () <---"),
                                    {objet}, 1);
    return r;
}

bool TCommunicationUdp::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdp(%x).DesactiverCommunication () --->"), {objet}, 1);
    bool r = true;
    try {
        // The base class goes first, while the socket is still open, so that notices sent on the
        // way out can leave.
        r = TCommunicationIp::DesactiverCommunication(AMode);
    } catch (const std::exception&) {
        // A notice that cannot leave does not keep the port open.
        FActif = false;
    }
    if (FSocket) {
        FSocket->disconnect(Contexte());
        FSocket->close();
        // Deletion waits for the event loop because this may run beneath one of the socket's own
        // signals. The context becomes its parent so that it is still freed if the context is
        // destroyed first.
        QUdpSocket* s = FSocket.release();
        s->setParent(Contexte());
        s->deleteLater();
    }
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdp(%x).DesactiverCommunication () <---"), {objet}, 1);
    return r;
}

bool TCommunicationUdp::EstPropreDatagramme(const QHostAddress& ASource, uint16_t APort) const
{
    if (!FSocket || APort != FSocket->localPort())
        return false;
    bool ok = false;
    const uint32_t ip = ASource.toIPv4Address(&ok);
    if (!ok)
        return false;
    return ip == 0x7F000001u || FAdressesLocales.contains(QHostAddress(ip).toString());
}

void TCommunicationUdp::RecevoirDatagrammes()
{
    // Taken out of the socket here, where its notifications expect it;
    // processed from a queued call.
    try {
        // The socket must be emptied even when the queue is full: Qt does not emit readyRead again
        // while an earlier datagram stays unread.
        while (FSocket && FSocket->hasPendingDatagrams()) {
            QNetworkDatagram d = FSocket->receiveDatagram(TailleMaxDatagramme);
            if (!d.isValid())
                break;
            // A flood beyond what a pass can take is dropped, as the network may.
            if (FDatagrammes.size() < DatagrammesEnAttenteMax)
                FDatagrammes.append(std::move(d));
        }
    } catch (const std::exception&) {
        // What was taken is processed; the rest is lost, as on the network.
    }
    // The flag keeps a single pass queued however many notifications arrive before it runs.
    if (!FDatagrammes.isEmpty() && !FLecturePlanifiee) {
        FLecturePlanifiee = true;
        PlanifierTraitement([this] { TraiterLecture(); });
    }
}

void TCommunicationUdp::TraiterDatagramme(const QHostAddress& ASource, uint16_t APort, const QByteArray& AOctets)
{
    // Tested ahead of the limiter, so our own broadcasts coming back do not use up its allowance.
    if (EstPropreDatagramme(ASource, APort))
        return;
    // Every datagram counts for the limiter, whatever it carries.
    if (!AccepterDatagramme() || AOctets.isEmpty())
        return;
    const sockaddr_in source = Adresse(ASource, APort);
    TInfosPair pair;
    if (!GetInfosPair(source, FluxReception, pair))
        return;
    // Frames travel whole in one datagram: bytes left over from earlier ones
    // never need more than one more to complete.
    if (pair.Buffer->GetSize() + AOctets.size() > 2 * TailleMaxDatagramme) {
        // With a maximum of M, 1.5 M waiting plus 0.6 M arriving exceeds 2 M: the old bytes go,
        // and the new datagram starts an empty buffer.
        pair.Buffer->Clear();
        SignalerMauvaisFormat(source, QString(), QStringLiteral("Trame incomplète sur plusieurs datagrammes"));
    }
    pair.Buffer->Put(AOctets);
    const TypeInfosFluxDonnees flux = FInfosFluxDonnees;
    TraiterDonneesRecues(*pair.Buffer, source, QString(), flux);
}

void TCommunicationUdp::TraiterLecture()
{
    // Lowered before the loop, so that datagrams received while a handler runs can queue another
    // pass. If this loop has already taken them, that pass finds an empty queue.
    FLecturePlanifiee = false;
    // A handler may destroy the transport, so this guard is tested before any member is read
    // again.
    const QPointer<QObject> vivant(Contexte());
    while (vivant && FActif && FSocket && !FDatagrammes.isEmpty()) {
        // Removed before processing: a datagram whose handling throws is not tried again.
        const QNetworkDatagram d = FDatagrammes.takeFirst();
        try {
            TraiterDatagramme(d.senderAddress(), uint16_t(d.senderPort()), d.data());
        } catch (const std::exception&) {
            // A failure on one datagram does not stop the others.
        }
    }
    // Datagrams left from before a deactivation must not be processed by the next activation.
    if (vivant && !FActif)
        FDatagrammes.clear();
}

void TCommunicationUdp::EmettreTrame(const QByteArray& ATrame, const TypeInfosEchange& AInfosEchange)
{
    if (!FSocket)
        return;
    const QByteArray octets = PreparerTrameEmission(ATrame, FInfosFluxDonnees);
    // The top bit is masked off before comparing, so 0x81 and 0x01 select the same recipients.
    // Kinds not handled below leave the list empty and nothing is sent.
    const auto genre = TypeGenreEchange(uint8_t(AInfosEchange.Genre) & 0x7F);
    QList<std::pair<QHostAddress, uint16_t>> destinataires;
    if (genre == TypeGenreEchange::GE_Diffusion) {
        destinataires.append({QHostAddress(FAdresseDiffusion), ConvertirPort(FPortDistant, QStringLiteral("udp"))});
    } else if (genre == TypeGenreEchange::GE_TousConnectes || genre == TypeGenreEchange::GE_Unique) {
        for (const sockaddr_in& a : AdressesDestinataires(AInfosEchange))
            destinataires.append({QHostAddress(ntohl(a.sin_addr.s_addr)), ntohs(a.sin_port)});
    }
    for (const auto& [ip, port] : destinataires) {
        // A failure other than EAGAIN throws out of GestionErreur, and the recipients after this
        // one do not get the frame.
        if (FSocket->writeDatagram(octets, ip, port) < 0) {
            FLastError = CodeErreurSocket(FSocket->error());
            GestionErreur(FLastError, ip.toString() + u':' + QString::number(port));
        }
    }
}

std::shared_ptr<QTimer> TCommunicationUdp::CreerTimerExpiration(std::function<void()> AExpiration)
{
    // Freed from the loop (a row may go while its timer emits), or with the
    // transport's context.
    auto* minuterie = new QTimer(Contexte());
    // The timer has two possible owners, the context and the last shared_ptr. The deleter
    // therefore looks through a QPointer, which is null once the context has deleted the timer,
    // instead of using the raw pointer.
    auto t = std::shared_ptr<QTimer>(minuterie, [o = QPointer<QTimer>(minuterie)](QTimer*) {
        if (o) {
            o->stop();
            o->deleteLater();
        }
    });
    t->setSingleShot(true);
    t->setInterval(FIntervalleExpiration);
    // Using the context as receiver ends the connection with it, so the callback cannot run after
    // the context is gone. Exceptions are stopped here because they must not pass through Qt's
    // event loop.
    QObject::connect(t.get(), &QTimer::timeout, Contexte(), [f = std::move(AExpiration)] {
        try {
            f();
        } catch (const std::exception&) {
            // The row is gone or going either way.
        }
    });
    t->start();
    return t;
}

} // namespace sorv

#include "net/transport/CommunicationTcp.h"

#include "core/services/JournauxEvenementsIntf.h"
#include "core/services/LecturesDirectesIntf.h"
#include "net/transport/PoolCodec.h"
#include "net/wire/IPAddress.h"
#include "net/wire/TraceSimple.h"
#include "net/wire/UtilitairesReseau.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/socket.h>

namespace sorv {

namespace {

const char* const ProprieteLecturePlanifiee = "sorvLecturePlanifiee";

// Batch buffers kept for the next batches: freed after each send and taken
// again at the next, a batch's memory went back to the system and came again
// every turn. A few, of at most a window each.
constexpr qsizetype CapaciteLotGardee = 256 * 1024;
constexpr size_t LotsGardesMax = 8;
thread_local std::vector<QByteArray> LotsLibres;

QByteArray PrendreLotLibre()
{
    if (LotsLibres.empty())
        return {};
    QByteArray lot = std::move(LotsLibres.back());
    LotsLibres.pop_back();
    return lot;
}

void RendreLotLibre(QByteArray&& ALot)
{
    // Shared, a resize would copy it; large, it would hold too much.
    if (ALot.capacity() == 0 || ALot.capacity() > CapaciteLotGardee || !ALot.isDetached()
        || LotsLibres.size() >= LotsGardesMax)
        return;
    // Empty, its capacity kept.
    ALot.resize(0);
    LotsLibres.push_back(std::move(ALot));
}

} // namespace

sockaddr_in AdresseDuPair(const QAbstractSocket* aSocket)
{
    bool ok = false;
    const uint32_t ip = aSocket->peerAddress().toIPv4Address(&ok);
    return TIPEndPoint(ok ? TIPAddress(TypeAddressIPV4InBytes{uint8_t(ip >> 24), uint8_t(ip >> 16),
                                                              uint8_t(ip >> 8), uint8_t(ip)})
                          : TIPAddress(),
                       aSocket->peerPort())
        .AdresseSocket();
}

// What the codec queues ask of the transport.
class TCommunicationTcp::THoteCodec final : public IHoteFilesCodec {
public:
    explicit THoteCodec(TCommunicationTcp& ATransport) : FTransport(ATransport) {}

    TPoolCodec* Pool() override { return FTransport.PoolCodec(); }
    TCodecTrame& CodecLocal() override { return FTransport.Codec(); }
    void Planifier(std::function<void()> AAction) override { FTransport.PlanifierTraitement(std::move(AAction)); }
    void Ecrire(QTcpSocket* ASocket, const QByteArray& AOctets) override { FTransport.EcrireDonnees(ASocket, AOctets); }
    void EcrireAvantFermeture(QTcpSocket* ASocket, const QByteArray& AOctets) override
    {
        if (ASocket->state() != QAbstractSocket::UnconnectedState)
            ASocket->write(AOctets);
    }
    void Fermer(QTcpSocket* ASocket) override { ASocket->disconnectFromHost(); }
    void CouperEmission(QTcpSocket* ASocket) override { FTransport.CouperEmission(ASocket, nullptr); }
    void EchecConnexion(QTcpSocket* ASocket, const std::exception& AErreur) override
    {
        FTransport.GestionExceptionErreurCommunication(ASocket, AErreur);
    }
    bool ConnexionCourante(QTcpSocket* ASocket, int32_t AIdentConnexion, const TBufferDynamique* ABuffer,
                           TypeFormatFluxDonnees& AReception) override
    {
        TInfosConnexion infos;
        if (!FTransport.FActif || !FTransport.GetInfosConnexion(ASocket, FluxReception, infos)
            || infos.IdentConnexion != AIdentConnexion || infos.Buffer.get() != ABuffer)
            return false;
        AReception = infos.Flux;
        return true;
    }
    bool TraiterMessage(const sockaddr_in& AAdresse, const QString& AHost, TMessageRecu& AMessage) override
    {
        return FTransport.TraiterOrdreReseau(AAdresse, AHost, AMessage);
    }
    void SignalerMauvaisFormat(const sockaddr_in& AAdresse, const QString& AHost, const QString& ARaison) override
    {
        FTransport.SignalerMauvaisFormat(AAdresse, AHost, ARaison);
    }
    void Relire(QTcpSocket* ASocket) override
    {
        if (FTransport.FActif)
            FTransport.PlanifierLecture(ASocket);
    }

private:
    TCommunicationTcp& FTransport;
};

SORV_DEFINIR_CLASSE(TCommunicationTcp, TCommunicationIp, nullptr, nullptr)

TCommunicationTcp::TCommunicationTcp(IBlackListageEvenements* aBlackList)
    : TCommunicationIp(aBlackList),
      FHoteCodec(std::make_unique<THoteCodec>(*this)),
      FFilesCodec(std::make_unique<TFilesCodec>(*FHoteCodec)),
      FTimerKeepAlive(std::make_unique<QTimer>())
{
    FProtocole = TypeDefinitionProtocole::TCP;
    FTimerKeepAlive->setInterval(IntervalleKeepAliveDefaut);
    QObject::connect(FTimerKeepAlive.get(), &QTimer::timeout, Contexte(), [this] {
        const qint64 reste =
            FDerniereEmission.isValid() ? FIntervalleKeepAlive - FDerniereEmission.elapsed() : 0;
        if (reste > 0) {
            FTimerKeepAlive->start(int(reste));
            return;
        }
        if (FTimerKeepAlive->interval() != FIntervalleKeepAlive)
            FTimerKeepAlive->setInterval(FIntervalleKeepAlive);
        try {
            SendHeartBeat();
        } catch (const std::exception&) {
            // A heartbeat that cannot leave is followed by the socket's error.
        }
    });
    // Carried orders go to the transport's owner, which decides on them.
    DefinirOrdreReseau(CM_ENVOYER_OrdreReseau,
                       TypeTraitementOrdre::Methode<&TCommunicationTcp::TraiterEnvoiOrdreReseau>(this));
    DefinirOrdreReseau(CM_REPONDRE_OrdreReseau,
                       TypeTraitementOrdre::Methode<&TCommunicationTcp::TraiterReponseOrdreReseau>(this));
}

// Subclasses deactivate in their own destructors, while their tables exist.
TCommunicationTcp::~TCommunicationTcp() = default;

void TCommunicationTcp::SetKeepAlive(bool aValeur)
{
    FKeepAlive = aValeur;
    if (!aValeur)
        FTimerKeepAlive->stop();
}

void TCommunicationTcp::SetIntervalleKeepAlive(int aMs)
{
    FIntervalleKeepAlive = aMs;
    FTimerKeepAlive->setInterval(aMs);
}

bool TCommunicationTcp::KeepAliveActif() const
{
    return FTimerKeepAlive->isActive();
}

void TCommunicationTcp::DemarrerKeepAlive()
{
    if (FKeepAlive && FActif) {
        FDerniereEmission.start();
        FTimerKeepAlive->start(FIntervalleKeepAlive);
    } else {
        FTimerKeepAlive->stop();
    }
}

void TCommunicationTcp::NoterEmission()
{
    if (!FKeepAlive || !FActif) {
        if (FTimerKeepAlive->isActive())
            FTimerKeepAlive->stop();
        return;
    }
    FDerniereEmission.start();
    if (!FTimerKeepAlive->isActive())
        FTimerKeepAlive->start(FIntervalleKeepAlive);
}

void TCommunicationTcp::EnvoyerOrdreNul(int32_t aIdentConnexion)
{
    EnvoyerOrdre(DuClientOuAuClient(aIdentConnexion), CM_HEART_BIT);
}

bool TCommunicationTcp::SetTraitementLongEnCours(bool aValeur, TypeGenreProcess aGenre, int32_t aIdentConnexion)
{
    bool resultat = false;
    TypeInfosEchange destinataires;
    switch (aGenre) {
    case TypeGenreProcess::GP_Serveur:
        resultat = ChangerTraitementLongServeur(aValeur);
        destinataires = DuClientOuATousLesClientsLogues(aIdentConnexion);
        break;
    case TypeGenreProcess::GP_Client:
        resultat = ChangerTraitementLongClient(aValeur, aIdentConnexion);
        destinataires = aIdentConnexion == 0 ? AToutLeMondeConnecte() : DuClientOuAuClient(aIdentConnexion);
        break;
    default:
        return false;
    }
    if (resultat) {
        SignalerChangementTraitementLong(aValeur, aGenre, destinataires.IdentConnexion);
        DiffuserChangementTraitementLong(destinataires, aValeur, aGenre);
    }
    return resultat;
}

void TCommunicationTcp::SignalerChangementTraitementLong(bool aValeur, TypeGenreProcess aGenre,
                                                         int32_t aIdentConnexion)
{
    if (FOnChangementTraitementLongEnCours)
        FOnChangementTraitementLongEnCours(this, aValeur, aGenre, aIdentConnexion);
}

void TCommunicationTcp::DiffuserChangementTraitementLong(const TypeInfosEchange&, bool, TypeGenreProcess) {}

bool TCommunicationTcp::GetInfosConnexion(QTcpSocket*, int, TInfosConnexion&)
{
    return false;
}

void TCommunicationTcp::ConnexionSocket(QTcpSocket*) {}

void TCommunicationTcp::DeconnexionSocket(QTcpSocket*) {}

void TCommunicationTcp::SocketNonConnecte() {}

void TCommunicationTcp::GestionExceptionErreurCommunication(QTcpSocket* aSocket, const std::exception&)
{
    FermerSocket(aSocket, TypeModeDeconnexionApplicatif::MDA_Aucun);
}

void TCommunicationTcp::FermerSocket(QTcpSocket*, TypeModeDeconnexionApplicatif) {}

void TCommunicationTcp::SendHeartBeat() {}

void TCommunicationTcp::CreerSocket()
{
    FSocketValide = true;
}

void TCommunicationTcp::LibererSocket()
{
    FSocketValide = false;
}

void TCommunicationTcp::ChoisirDestinataires(const TypeInfosEchange&, std::vector<TDestinataire>&) {}

TypeInfosFluxDonnees TCommunicationTcp::GetInfosFlux(QTcpSocket*)
{
    TypeInfosFluxDonnees f;
    InitialiserInfosFlux(f);
    return f;
}

void TCommunicationTcp::SetInfosFlux(QTcpSocket*, const TypeInfosFluxDonnees&) {}

void TCommunicationTcp::VerrouillerMaJBase() {}

void TCommunicationTcp::DeverrouillerMaJBase(bool) {}

bool TCommunicationTcp::ActiverCommunication()
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(
        NomTraceReseau,
        QStringLiteral("TCommunicationTcp(%x).ActiverCommunication (port local = \"%s\", adresse locale = \"%s\") --->"),
        {objet, FPortLocal, FAdresseLocal}, 1);
    TTraceSimple::Indenter(NomTraceReseau);
    const bool r = TCommunicationIp::ActiverCommunication();
    TTraceSimple::Desindenter(NomTraceReseau);
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("TCommunicationTcp(%x).ActiverCommunication () <---"),
                                    {objet}, 1);
    return r;
}

bool TCommunicationTcp::DesactiverCommunication(TypeModeDeconnexionApplicatif aMode)
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcp(%x).DesactiverCommunication (mode = %d) --->"),
                                    {objet, int(aMode)}, 1);
    const bool r = TCommunicationIp::DesactiverCommunication(aMode);
    FTimerKeepAlive->stop();
    FTraitementLongEnCours = false;
    FTraceDebugME.reset();
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcp(%x).DesactiverCommunication () <---"), {objet}, 1);
    return r;
}

bool TCommunicationTcp::TraiterDeconnexion(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                           const uint8_t* aParametre, uint32_t aTaille)
{
    if (aTaille == sizeof(TypeParametresDeconnexion) && FOnDeconnexionApplicatif) {
        TypeParametresDeconnexion p;
        std::memcpy(static_cast<void*>(&p), aParametre, sizeof p);
        FOnDeconnexionApplicatif(this, aInfosEchange.IdentConnexion, p.Motif, p.Param);
    }
    return false;
}

void TCommunicationTcp::BrancherSocket(QTcpSocket* aSocket)
{
    // Every send is a whole frame: Nagle would hold its tail back until the
    // peer's delayed acknowledgement.
    const auto sansDelai = [aSocket] { aSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1); };
    if (aSocket->state() == QAbstractSocket::ConnectedState) {
        sansDelai();
        InscrireLectureDirecte(aSocket);
    }
    QObject::connect(aSocket, &QTcpSocket::connected, Contexte(), sansDelai);
    QObject::connect(aSocket, &QTcpSocket::connected, Contexte(), [this, aSocket] { InscrireLectureDirecte(aSocket); });
    QObject::connect(aSocket, &QTcpSocket::readyRead, Contexte(), [this, aSocket] { PlanifierLecture(aSocket); });
    QObject::connect(aSocket, &QTcpSocket::bytesWritten, Contexte(), [this, aSocket] {
        try {
            EvenementEcriture(aSocket);
        } catch (const std::exception& e) {
            GestionExceptionErreurCommunication(aSocket, e);
        }
    });
    QObject::connect(aSocket, &QAbstractSocket::errorOccurred, Contexte(),
                     [this, aSocket](QAbstractSocket::SocketError e) { EvenementErreur(aSocket, e); });
}

void TCommunicationTcp::InscrireLectureDirecte(QTcpSocket* aSocket)
{
    ILecturesDirectes* lectures = LecturesDirectes();
    const auto fd = int(aSocket->socketDescriptor());
    if (!lectures || fd < 0)
        return;
    lectures->InscrireLectureDirecte(fd, aSocket, [this, fd, s = QPointer<QTcpSocket>(aSocket),
                                                   vivant = QPointer<QObject>(Contexte())] {
        // The socket may outlive the transport, and the descriptor may have
        // gone to another socket meanwhile.
        if (!vivant || !s || s->socketDescriptor() != fd || s->state() != QAbstractSocket::ConnectedState)
            return false;
        return TraiterLecture(s, fd);
    });
    const auto desinscrire = [fd, aSocket] {
        if (ILecturesDirectes* l = LecturesDirectes())
            l->DesinscrireLectureDirecte(fd, aSocket);
    };
    QObject::connect(aSocket, &QTcpSocket::disconnected, aSocket, desinscrire);
    QObject::connect(aSocket, &QObject::destroyed, desinscrire);
}

void TCommunicationTcp::PlanifierLecture(QTcpSocket* aSocket)
{
    // One queued read per socket at a time; it reads all that is there.
    if (aSocket->property(ProprieteLecturePlanifiee).toBool())
        return;
    aSocket->setProperty(ProprieteLecturePlanifiee, true);
    PlanifierTraitement([this, s = QPointer<QTcpSocket>(aSocket)] { TraiterLecture(s); });
}

bool TCommunicationTcp::TraiterLecture(const QPointer<QTcpSocket>& aSocket, int aDescripteur)
{
    if (!aSocket)
        return false;
    const bool direct = aDescripteur >= 0;
    // Bytes already in the socket's buffer come first: they are read from
    // there, after its notification.
    if (direct && aSocket->bytesAvailable() > 0)
        return false;
    if (!direct)
        aSocket->setProperty(ProprieteLecturePlanifiee, false);
    if (!FActif)
        return false;
    const QPointer<QObject> vivant(Contexte());
    try {
        TInfosConnexion infos;
        if (!GetInfosConnexion(aSocket, FluxReception, infos))
            return false;
        if (!AutoriserLecture(infos.Adresse, infos.Host, infos.IdentConnexion))
            return false;
        TBufferDynamique& buffer = *infos.Buffer;
        const int32_t ident = infos.IdentConnexion;
        // Frames in the pool count against the connection's reception bound.
        const int64_t enVol = FFilesCodec->OctetsEnVol(aSocket, ident, &buffer);
        const int64_t avant = buffer.GetSize();
        const int64_t place = FTailleMaxReception - avant - enVol;
        if (direct) {
            // A full buffer, the end of the stream and errors are the
            // socket's to handle, as without direct reads.
            if (place <= 0)
                return false;
            const int lu = buffer.LireDescripteur(aDescripteur, place);
            if (lu < 0)
                return false;
            if (lu == 0)
                return true;
        } else if (place > 0) {
            buffer.LireSocket(aSocket, place);
        }
        TConfierTrame confier;
        if (PoolCodec())
            confier = [this, aSocket, ident, adresse = infos.Adresse, host = infos.Host](
                          TBufferDynamique& b, const TypeFormatFluxDonnees& r) {
                return aSocket && FFilesCodec->Confier(aSocket, ident, adresse, host, b, r, TailleMinCodecParallele());
            };
        TraiterDonneesRecues(
            buffer, infos.Adresse, infos.Host,
            [this, aSocket, ident](TypeFormatFluxDonnees& r) {
                TInfosConnexion courant;
                if (!aSocket || !GetInfosConnexion(aSocket, FluxReception, courant) || courant.IdentConnexion != ident)
                    return false;
                r = courant.Flux;
                return true;
            },
            confier);
        if (!vivant || !aSocket)
            return true;
        // Frames in the pool read on as their messages are processed; one
        // left ready by a handler that stopped the loop goes now.
        if (FFilesCodec->ReceptionEnFile(aSocket))
            return true;
        // Bytes left in the socket because the buffer was full are read once
        // frames have made room; a stalled pass waits for the next bytes.
        if (FActif && aSocket->bytesAvailable() > 0 && !buffer.EstAbandonne()
            && buffer.GetSize() < FTailleMaxReception && (place > 0 || buffer.GetSize() < avant))
            PlanifierLecture(aSocket);
    } catch (const std::exception& e) {
        if (vivant && aSocket)
            GestionExceptionErreurCommunication(aSocket, e);
    }
    return true;
}

int64_t TCommunicationTcp::EcrireMorceau(QTcpSocket* aSocket, const char* aDonnees, int64_t aTaille)
{
    const int64_t enAttente = aSocket->bytesToWrite();
    const int64_t place = FFenetreEmission - enAttente;
    if (place <= 0)
        return 0;
    const int64_t morceau = std::min(aTaille, place);
    // Nothing waits in the socket's buffer: the bytes go to the system at
    // once. Through the buffer they would wait for the loop's next turn (one
    // more wake-up, and the write notifier armed then disarmed) at every hop.
    if (enAttente == 0 && aSocket->state() == QAbstractSocket::ConnectedState) {
        const qintptr descripteur = aSocket->socketDescriptor();
        if (descripteur >= 0) {
            ssize_t n;
            do
                n = ::send(int(descripteur), aDonnees, size_t(morceau), MSG_NOSIGNAL | MSG_DONTWAIT);
            while (n < 0 && errno == EINTR);
            if (n > 0)
                return n;
            // Full or failed: the socket's buffer takes the bytes, and its
            // notifier reports what the system says of them.
        }
    }
    const qint64 n = aSocket->write(aDonnees, morceau);
    return std::max<qint64>(n, 0);
}

void TCommunicationTcp::ViderFile(QTcpSocket* aSocket, TBufferDynamique& aFile)
{
    if (aSocket->state() != QAbstractSocket::ConnectedState)
        return;
    const int64_t place = FFenetreEmission - aSocket->bytesToWrite();
    if (place > 0)
        aFile.EcrireSocket(aSocket, place);
}

void TCommunicationTcp::EvenementEcriture(QTcpSocket* aSocket)
{
    TInfosConnexion infos;
    if (GetInfosConnexion(aSocket, FluxEmission, infos))
        ViderFile(aSocket, *infos.Buffer);
    NoterEmission();
}

bool TCommunicationTcp::EmettreMessageParallele(const TypeInfosEchange& aInfosEchange, const QByteArray& aMessage)
{
    std::vector<TDestinataire> destinataires;
    ChoisirDestinataires(aInfosEchange, destinataires);
    std::erase_if(destinataires, [this](const TDestinataire& d) { return !d.Socket || EmissionCoupee(d.Socket); });
    FFilesCodec->Emettre(destinataires, aMessage);
    return true;
}

void TCommunicationTcp::EnvoyerDonnees(QTcpSocket* aSocket, const QByteArray& aDonnees)
{
    if (aSocket && EmissionCoupee(aSocket))
        return;
    // Behind a message still in the pool, the bytes wait their turn.
    if (FFilesCodec->MettreEnFile(aSocket, aDonnees))
        return;
    EcrireDonnees(aSocket, aDonnees);
}

void TCommunicationTcp::EcrireDonnees(QTcpSocket* aSocket, const QByteArray& aDonnees)
{
    if (!aSocket)
        return EcrireDonneesMaintenant(aSocket, aDonnees);
    // Bytes already gathered keep the order: the new ones follow them.
    TLotEmission* lot = EntreeDeSocket(FLots, aSocket);
    if (!lot) {
        if (!PoolCodec() || !PoolCodec()->Occupe() || aSocket->state() != QAbstractSocket::ConnectedState)
            return EcrireDonneesMaintenant(aSocket, aDonnees);
        lot = &NouvelleEntree(FLots, aSocket);
        lot->Octets = PrendreLotLibre();
        PlanifierTraitement([this, s = QPointer<QTcpSocket>(aSocket)] {
            if (s)
                ViderLot(s);
        });
    }
    lot->Octets.append(aDonnees);
    NoterEmission();
}

QByteArray TCommunicationTcp::PrendreLot(QTcpSocket* aSocket)
{
    TLotEmission* lot = EntreeDeSocket(FLots, aSocket);
    if (!lot)
        return {};
    QByteArray octets = std::move(lot->Octets);
    FLots.erase(aSocket);
    return octets;
}

void TCommunicationTcp::ViderLot(QTcpSocket* aSocket)
{
    QByteArray octets = PrendreLot(aSocket);
    // What the socket does not take now is copied to the queue: the buffer
    // is free again after the call.
    if (!octets.isEmpty())
        EcrireDonneesMaintenant(aSocket, octets);
    RendreLotLibre(std::move(octets));
}

void TCommunicationTcp::EcrireDonneesMaintenant(QTcpSocket* aSocket, const QByteArray& aDonnees)
{
    TInfosConnexion infos;
    if (!aSocket || !GetInfosConnexion(aSocket, FluxEmission, infos)) {
        NoterEmission();
        return;
    }
    TBufferDynamique& file = *infos.Buffer;
    const int64_t total = aDonnees.size();
    int64_t envoye = 0;
    if (file.EstVide()) {
        // The frame in one piece, as far as the window allows.
        if (aSocket->state() == QAbstractSocket::ConnectedState)
            envoye = EcrireMorceau(aSocket, aDonnees.constData(), total);
        else
            SocketNonConnecte();
    } else {
        ViderFile(aSocket, file);
    }
    if (envoye < total && aSocket->state() == QAbstractSocket::ConnectedState) {
        file.Put(aDonnees.constData() + envoye, total - envoye);
        // Whatever the window took since goes out now; order is kept.
        ViderFile(aSocket, file);
        if (file.GetSize() > FTailleMaxFileEmission) {
            TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                            QStringLiteral("TCommunicationTcp(%x).EnvoyerDonnees () : file de %d "
                                                           "octets, connexion fermée"),
                                            {quint64(quintptr(this)), qlonglong(file.GetSize())}, 1);
            // A peer that does not read gets nothing more, not even the
            // rest of the frame it stopped in.
            CouperEmission(aSocket, &file);
            FermerSocket(aSocket, TypeModeDeconnexionApplicatif::MDA_Aucun);
        }
    }
    NoterEmission();
}

void TCommunicationTcp::EvenementErreur(QAbstractSocket* aSocket, QAbstractSocket::SocketError aErreur)
{
    // A component being torn down reports nothing.
    if (!FSocketValide) {
        FCodeErreur = 0;
        return;
    }
    FCodeErreur = CodeErreurSocket(aErreur);
    switch (aErreur) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
        FErreurEvenement = TypeErreurEvenement::eeConnect;
        break;
    case QAbstractSocket::RemoteHostClosedError:
        FErreurEvenement = TypeErreurEvenement::eeDisconnect;
        break;
    default:
        FErreurEvenement = TypeErreurEvenement::eeGeneral;
        break;
    }
    // A failed connect has forgotten its peer: the transport's target is it.
    const QString description = aSocket->peerPort() != 0
        ? aSocket->peerAddress().toString() + u':' + QString::number(aSocket->peerPort())
        : FAdresseDistant + u':' + PortDuServeur();
    FMessageErreur = EErreurReseau(FCodeErreur, description).Message();
    int32_t code = FCodeErreur;
    try {
        if (FSurErreurSocket)
            FSurErreurSocket(this, aSocket, FErreurEvenement, code);
    } catch (const std::exception&) {
        // The handler's failure changes nothing to the socket's.
    }
    FCodeErreur = code;
}

void TCommunicationTcp::FermerEnDouceur(QTcpSocket* aSocket)
{
    if (!aSocket)
        return;
    aSocket->disconnect(Contexte());
    if (ILecturesDirectes* l = LecturesDirectes())
        l->DesinscrireLectureDirecte(int(aSocket->socketDescriptor()), aSocket);
    // Whatever the loop has not freed when the transport goes, goes with it.
    aSocket->setParent(Contexte());
    FEmissionsCoupees.erase(aSocket);
    if (aSocket->state() == QAbstractSocket::UnconnectedState) {
        FFilesCodec->OublierEmission(aSocket);
        FLots.erase(aSocket);
        aSocket->deleteLater();
        return;
    }
    // Bytes gathered for the socket leave before it closes, behind its queue.
    if (QByteArray lot = PrendreLot(aSocket); !lot.isEmpty()) {
        aSocket->write(lot);
        RendreLotLibre(std::move(lot));
    }
    QObject::connect(aSocket, &QTcpSocket::disconnected, aSocket, &QObject::deleteLater);
    // A peer that does not read is cut after a while.
    QTimer::singleShot(FDelaiFermetureMax, aSocket, [aSocket] {
        aSocket->abort();
        aSocket->deleteLater();
    });
    // Messages still in the pool go out first.
    if (FFilesCodec->FermerApres(aSocket))
        return;
    aSocket->disconnectFromHost();
}

void TCommunicationTcp::RendreFileAuSocket(QTcpSocket* aSocket, TBufferDynamique& aFile)
{
    // The socket's own buffer takes it all: the close waits for it there. A
    // cut emptied the queue already; what it kept is older than the cut.
    if (aSocket && aSocket->state() == QAbstractSocket::ConnectedState)
        aFile.EcrireSocket(aSocket);
    aFile.Clear();
}

void TCommunicationTcp::CouperEmission(QTcpSocket* aSocket, TBufferDynamique* aFile)
{
    if (!aSocket)
        return;
    if (aFile) {
        aFile->Clear();
        RendreLotLibre(PrendreLot(aSocket));
    }
    FFilesCodec->AbandonnerEmission(aSocket);
    if (!EmissionCoupee(aSocket)) {
        std::erase_if(FEmissionsCoupees, [](const auto& e) { return e.second.isNull(); });
        FEmissionsCoupees[aSocket] = aSocket;
    }
}

bool TCommunicationTcp::EmissionCoupee(const QTcpSocket* aSocket)
{
    if (FEmissionsCoupees.empty())
        return false;
    const auto it = FEmissionsCoupees.find(aSocket);
    if (it == FEmissionsCoupees.end())
        return false;
    if (it->second != aSocket) {
        FEmissionsCoupees.erase(it);
        return false;
    }
    return true;
}

void TCommunicationTcp::FermerEtLiberer(QTcpSocket* aSocket)
{
    if (!aSocket)
        return;
    aSocket->abort();
    aSocket->deleteLater();
}

} // namespace sorv

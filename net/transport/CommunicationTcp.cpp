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

// What a worker makes of a message for several sockets: the frame is
// compressed once, then prepared under each socket's emission entry.
struct TEmissionParallele {
    QByteArray Message;
    std::vector<TypeFormatFluxDonnees> Emissions;
    std::vector<QByteArray> Octets;
    std::vector<std::exception_ptr> Erreurs;

    void Executer(TCodecTrame& ACodec)
    {
        Octets.resize(Emissions.size());
        Erreurs.resize(Emissions.size());
        QByteArray trame;
        try {
            trame = ACodec.CompresserMessage(Message);
        } catch (const Exception&) {
            // A message that cannot be compressed is not sent.
            return;
        } catch (...) {
            std::fill(Erreurs.begin(), Erreurs.end(), std::current_exception());
            return;
        }
        // Released here, not through the library, so the release is seen as one.
        Message = QByteArray();
        for (size_t i = 0; i < Emissions.size(); ++i) {
            try {
                Octets[i] = ACodec.PreparerTrameEmission(trame, Emissions[i]);
            } catch (...) {
                Erreurs[i] = std::current_exception();
            }
        }
    }
};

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

SORV_DEFINIR_CLASSE(TCommunicationTcp, TCommunicationIp, nullptr, nullptr)

TCommunicationTcp::TCommunicationTcp(IBlackListageEvenements* aBlackList)
    : TCommunicationIp(aBlackList), FTimerKeepAlive(std::make_unique<QTimer>())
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

bool TCommunicationTcp::AutoriserTraitementOrdre(int32_t, const QString&, uint32_t, int32_t)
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

bool TCommunicationTcp::TraiterEnvoiOrdreReseau(const sockaddr_in& aAdresseDistant,
                                                const TypeInfosEchange& aInfosEchange, uint32_t,
                                                const uint8_t* aParametre, uint32_t aTaille)
{
    if (aTaille < 1 || aParametre[0] != 1)
        return true;
    TypeEnteteEnvoiOrdreReseau e;
    const uint8_t* ordre = nullptr;
    if (!LireEnvoiOrdreReseau(aParametre, aTaille, e, ordre)) {
        SignalerMauvaisFormat(aAdresseDistant, QString(),
                              QStringLiteral("Ordre réseau porté de taille erronée (%1 octets)").arg(aTaille));
        return true;
    }
    const QString nom = e.NomOrdre.Get();
    const QByteArray octets(reinterpret_cast<const char*>(ordre), qsizetype(e.Taille));
    if (AutoriserTraitementOrdre(aInfosEchange.IdentConnexion, nom, e.AutorisationsSpeciales,
                                 e.IdentifiantInterlocuteur)) {
        if (FExecuterOrdreReseau)
            FExecuterOrdreReseau(this, aAdresseDistant, aInfosEchange, nom, e.AutorisationsSpeciales,
                                 e.IdentifiantInterlocuteur, octets);
    } else if (FSurOrdreReseauRefuse) {
        FSurOrdreReseauRefuse(this, aInfosEchange, nom, octets);
    }
    return true;
}

bool TCommunicationTcp::TraiterReponseOrdreReseau(const sockaddr_in& aAdresseDistant,
                                                  const TypeInfosEchange& aInfosEchange, uint32_t,
                                                  const uint8_t* aParametre, uint32_t aTaille)
{
    TypeEnteteReponseOrdreReseau e;
    const uint8_t* reponse = nullptr;
    if (!LireReponseOrdreReseau(aParametre, aTaille, e, reponse)) {
        SignalerMauvaisFormat(aAdresseDistant, QString(),
                              QStringLiteral("Réponse d'ordre réseau de taille erronée (%1 octets)").arg(aTaille));
        return true;
    }
    if (FOnReceptionReponseOrdre)
        FOnReceptionReponseOrdre(aInfosEchange, e.NomOrdre.Get(), reponse, e.Taille);
    return true;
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

// A frame's body deciphered and inflated by a worker, and where it came from.
struct TCommunicationTcp::TReceptionParallele {
    uint8_t Format = 0;
    QByteArray Corps;
    // The entry at the cut, which the worker decodes with.
    TypeFormatFluxDonnees Reception;
    sockaddr_in Adresse{};
    QString Host;
    // Written by the worker, read once Prete.
    TypeExtraction Resultat = TypeExtraction::Attente;
    TMessageRecu Message;
    QString Raison;
    bool ManqueMemoire = false;
    // What the worker's job raised outside the decoding.
    std::exception_ptr Echec;
    bool Prete = false;
};

namespace {

// The per-socket tables are keyed by the socket's address: an entry left by
// a freed socket at the same address is dropped when met.
template <typename TTable>
typename TTable::mapped_type* EntreeDeSocket(TTable& ATable, const QTcpSocket* ASocket)
{
    const auto it = ATable.find(ASocket);
    if (it == ATable.end())
        return nullptr;
    if (it->second.Socket != ASocket) {
        ATable.erase(it);
        return nullptr;
    }
    return &it->second;
}

// A new entry for the socket; entries of freed sockets are forgotten first.
template <typename TTable>
typename TTable::mapped_type& NouvelleEntree(TTable& ATable, QTcpSocket* ASocket)
{
    std::erase_if(ATable, [](const auto& e) { return e.second.Socket.isNull(); });
    typename TTable::mapped_type& e = ATable[ASocket];
    e.Socket = ASocket;
    return e;
}

bool MemeFlux(const TypeFormatFluxDonnees& A, const TypeFormatFluxDonnees& B)
{
    return A.Format == B.Format && std::memcmp(A.Cle.Octets, B.Cle.Octets, sizeof A.Cle.Octets) == 0;
}

} // namespace

TCommunicationTcp::TFileReceptionParallele* TCommunicationTcp::FileReception(QTcpSocket* aSocket)
{
    return EntreeDeSocket(FReceptionsParalleles, aSocket);
}

bool TCommunicationTcp::ConfierTrame(QTcpSocket* aSocket, int32_t aIdentConnexion, const sockaddr_in& aAdresse,
                                     const QString& aHost, TBufferDynamique& aBuffer,
                                     const TypeFormatFluxDonnees& aReception)
{
    TFileReceptionParallele* f = FileReception(aSocket);
    // Frames of an earlier connection on the socket are not this one's.
    if (f && (f->IdentConnexion != aIdentConnexion || f->Buffer.get() != &aBuffer)) {
        FReceptionsParalleles.erase(aSocket);
        f = nullptr;
    }
    // Once a frame is in the pool, the ones behind it follow it there
    // whatever their size, so that they are processed after it.
    for (;;) {
        const bool enFile = f && !f->Trames.empty();
        if (enFile && f->Trames.size() >= TramesEnVolMax)
            break;
        uint8_t format = 0;
        QByteArray corps;
        if (!TCodecTrame::CouperTrame(aBuffer, enFile ? 0 : TailleMinCodecParallele(), format, corps))
            break;
        if (!f) {
            f = &NouvelleEntree(FReceptionsParalleles, aSocket);
            f->IdentConnexion = aIdentConnexion;
            f->Buffer = TRefBufferDynamique(&aBuffer);
        }
        auto tache = std::make_shared<TReceptionParallele>();
        tache->Format = format;
        tache->Corps = std::move(corps);
        tache->Reception = aReception;
        tache->Adresse = aAdresse;
        tache->Host = aHost;
        f->Trames.push_back(tache);
        f->Octets += tache->Corps.size();
        // The worker decodes ahead under the entry of now; the entry at the
        // frame's turn is checked before its message is used.
        PoolCodec()->Soumettre(
            [tache, corps = tache->Corps, format, reception = aReception](TCodecTrame& ACodec) mutable {
                try {
                    tache->Resultat = ACodec.DecoderCorpsTrame(format, std::move(corps), reception, tache->Message,
                                                               tache->Raison);
                } catch (const std::bad_alloc&) {
                    tache->ManqueMemoire = true;
                }
            },
            [this, vivant = QPointer<QObject>(Contexte()), socket = QPointer<QTcpSocket>(aSocket),
             tache](std::exception_ptr AErreur) {
                // A work that failed leaves no message: the connection is
                // closed at the frame's turn.
                if (AErreur)
                    tache->Echec = AErreur;
                tache->Prete = true;
                if (vivant && socket)
                    AvancerReception(socket);
            });
    }
    return f && !f->Trames.empty();
}

void TCommunicationTcp::AvancerReception(QTcpSocket* aSocket)
{
    const QPointer<QTcpSocket> socket(aSocket);
    const QPointer<QObject> vivant(Contexte());
    // Re-entered from a handler's nested loop, it goes on with the frames
    // behind, as the receive loop does.
    while (vivant && socket) {
        TFileReceptionParallele* f = FileReception(socket);
        if (!f)
            return;
        if (f->Trames.empty()) {
            FReceptionsParalleles.erase(socket.data());
            // The frames left in the buffer and the bytes left in the socket.
            if (FActif)
                PlanifierLecture(socket);
            return;
        }
        if (!f->Trames.front()->Prete)
            return;
        const std::shared_ptr<TReceptionParallele> t = std::move(f->Trames.front());
        f->Trames.pop_front();
        f->Octets -= t->Corps.size();
        const TRefBufferDynamique buffer = f->Buffer;
        const int32_t ident = f->IdentConnexion;
        // A connection gone or replaced meanwhile drops its frames, as its
        // buffer would have been dropped.
        TInfosConnexion infos;
        if (!FActif || buffer->EstAbandonne() || !GetInfosConnexion(socket, FluxReception, infos)
            || infos.IdentConnexion != ident || infos.Buffer.get() != buffer.get()) {
            FReceptionsParalleles.erase(socket.data());
            return;
        }
        try {
            // A message before it changed the entry: decoded again under
            // the entry of its turn, as the receive loop would have.
            if (!MemeFlux(t->Reception, infos.Flux)) {
                t->ManqueMemoire = false;
                t->Echec = nullptr;
                t->Resultat = Codec().DecoderCorpsTrame(t->Format, QByteArray(t->Corps), infos.Flux, t->Message,
                                                        t->Raison);
            }
            if (t->ManqueMemoire)
                throw std::bad_alloc();
            if (t->Echec) {
                // Its message is lost: nothing behind it is processed.
                buffer->Clear();
                FReceptionsParalleles.erase(socket.data());
                std::rethrow_exception(t->Echec);
            }
            if (t->Resultat == TypeExtraction::MauvaisFormat) {
                buffer->Clear();
                FReceptionsParalleles.erase(socket.data());
                SignalerMauvaisFormat(t->Adresse, t->Host, t->Raison);
                return;
            }
            // A handler that stops the loop leaves the rest for the next read.
            if (!TraiterOrdreReseau(t->Adresse, t->Host, t->Message))
                return;
        } catch (const std::bad_alloc& e) {
            buffer->Clear();
            FReceptionsParalleles.erase(socket.data());
            if (vivant && socket)
                GestionExceptionErreurCommunication(socket, e);
            return;
        } catch (const std::exception& e) {
            if (vivant && socket)
                GestionExceptionErreurCommunication(socket, e);
            return;
        } catch (...) {
            if (vivant && socket)
                GestionExceptionErreurCommunication(socket, std::runtime_error("frame decoding failed"));
            return;
        }
        // Room was made: more frames may be read and cut meanwhile.
        if (vivant && socket && FActif && socket->bytesAvailable() > 0)
            PlanifierLecture(socket);
    }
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
        const TFileReceptionParallele* f = FileReception(aSocket);
        const int64_t enVol = f && f->IdentConnexion == ident && f->Buffer.get() == &buffer ? f->Octets : 0;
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
                return aSocket && ConfierTrame(aSocket, ident, adresse, host, b, r);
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
        if (TFileReceptionParallele* enFile = FileReception(aSocket)) {
            if (!enFile->Trames.empty() && enFile->Trames.front()->Prete)
                AvancerReception(aSocket);
            return true;
        }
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
    auto tache = std::make_shared<TEmissionParallele>();
    std::vector<QPointer<QTcpSocket>> sockets;
    std::vector<std::shared_ptr<TCaseEmission>> cases;
    for (const TDestinataire& d : destinataires) {
        if (!d.Socket || EmissionCoupee(d.Socket))
            continue;
        TFileEmissionParallele* f = FileParallele(d.Socket);
        if (!f)
            f = &NouvelleEntree(FFilesParalleles, d.Socket.data());
        // A socket closing takes nothing new, as its row is gone.
        if (f->Fermeture)
            continue;
        cases.push_back(std::make_shared<TCaseEmission>());
        f->Cases.push_back(cases.back());
        sockets.push_back(d.Socket);
        tache->Emissions.push_back(d.Emission);
    }
    if (cases.empty())
        return true;
    tache->Message = aMessage;
    const auto fin = [this, vivant = QPointer<QObject>(Contexte()), tache, sockets,
                      cases](std::exception_ptr AErreur) {
        if (!vivant)
            return;
        // A work that failed, before or while its results were sized, fails
        // every slot.
        const bool complet =
            !AErreur && tache->Octets.size() == cases.size() && tache->Erreurs.size() == cases.size();
        if (!complet && !AErreur)
            AErreur = std::make_exception_ptr(std::runtime_error("frame encoding failed"));
        for (size_t i = 0; i < cases.size(); ++i) {
            if (complet) {
                cases[i]->Octets = std::move(tache->Octets[i]);
                cases[i]->Erreur = tache->Erreurs[i];
            } else {
                cases[i]->Erreur = AErreur;
            }
            cases[i]->Prete = true;
        }
        for (const QPointer<QTcpSocket>& s : sockets)
            if (vivant && s)
                ViderFileParallele(s);
    };
    try {
        PoolCodec()->Soumettre([tache](TCodecTrame& ACodec) { tache->Executer(ACodec); }, fin);
    } catch (...) {
        // Not taken: the slots fail from the loop, as the job's end would.
        const std::exception_ptr erreur = std::current_exception();
        PlanifierTraitement([fin, erreur] { fin(erreur); });
    }
    return true;
}

TCommunicationTcp::TFileEmissionParallele* TCommunicationTcp::FileParallele(QTcpSocket* aSocket)
{
    return EntreeDeSocket(FFilesParalleles, aSocket);
}

void TCommunicationTcp::ViderFileParallele(QTcpSocket* aSocket)
{
    const QPointer<QTcpSocket> socket(aSocket);
    const QPointer<QObject> vivant(Contexte());
    while (vivant && socket) {
        TFileEmissionParallele* f = FileParallele(socket);
        if (!f)
            return;
        if (f->Cases.empty()) {
            const bool fermer = f->Fermeture;
            FFilesParalleles.erase(socket.data());
            if (fermer)
                socket->disconnectFromHost();
            return;
        }
        if (!f->Cases.front()->Prete)
            return;
        const std::shared_ptr<TCaseEmission> c = std::move(f->Cases.front());
        f->Cases.pop_front();
        if (c->Erreur) {
            // A message missing: what was asked after it never goes.
            CouperEmission(socket, nullptr);
            if (f->Fermeture)
                continue;
        }
        if (f->Fermeture) {
            if (!c->Octets.isEmpty() && socket->state() != QAbstractSocket::UnconnectedState)
                socket->write(c->Octets);
            continue;
        }
        if (c->Erreur) {
            try {
                std::rethrow_exception(c->Erreur);
            } catch (const std::exception& e) {
                GestionExceptionErreurCommunication(socket, e);
            } catch (...) {
                GestionExceptionErreurCommunication(socket, std::runtime_error("codec"));
            }
            continue;
        }
        if (!c->Octets.isEmpty())
            EcrireDonnees(socket, c->Octets);
    }
}

void TCommunicationTcp::EnvoyerDonnees(QTcpSocket* aSocket, const QByteArray& aDonnees)
{
    if (aSocket && EmissionCoupee(aSocket))
        return;
    // Behind a message still in the pool, the bytes wait their turn.
    if (TFileEmissionParallele* f = aSocket ? FileParallele(aSocket) : nullptr) {
        if (f->Fermeture)
            return;
        auto c = std::make_shared<TCaseEmission>();
        c->Prete = true;
        c->Octets = aDonnees;
        f->Cases.push_back(std::move(c));
        return;
    }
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
    const QByteArray octets = PrendreLot(aSocket);
    if (!octets.isEmpty())
        EcrireDonneesMaintenant(aSocket, octets);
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
        FFilesParalleles.erase(aSocket);
        FLots.erase(aSocket);
        aSocket->deleteLater();
        return;
    }
    // Bytes gathered for the socket leave before it closes, behind its queue.
    if (const QByteArray lot = PrendreLot(aSocket); !lot.isEmpty())
        aSocket->write(lot);
    QObject::connect(aSocket, &QTcpSocket::disconnected, aSocket, &QObject::deleteLater);
    // A peer that does not read is cut after a while.
    QTimer::singleShot(FDelaiFermetureMax, aSocket, [aSocket] {
        aSocket->abort();
        aSocket->deleteLater();
    });
    // Messages still in the pool go out first.
    if (TFileEmissionParallele* f = FileParallele(aSocket)) {
        if (!f->Cases.empty()) {
            f->Fermeture = true;
            return;
        }
        FFilesParalleles.erase(aSocket);
    }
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
        PrendreLot(aSocket);
    }
    if (TFileEmissionParallele* f = FileParallele(aSocket))
        f->Cases.clear();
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

#pragma once
// The common part of the TCP client and server: socket events on the main
// thread, one reception buffer and one emission queue per connection, sends
// in pieces with what the socket does not take queued in order, the
// heartbeat, carried orders and their answers, the disconnection notice and
// the long-processing state.

#include "net/admission/XiClientConnecte.h"
#include "net/transport/CommunicationIp.h"
#include "net/transport/FilesCodec.h"
#include "net/wire/BufferDynamique.h"
#include "net/wire/TraceSimple.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QTcpSocket;
class QTimer;

namespace sorv {

class TCommunicationTcp;

// Which socket operation failed.
enum class TypeErreurEvenement : uint8_t { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };

using TSurConnexionDeconnexion =
    std::function<void(TCommunicationTcp* aSender, int32_t aIdentConnexion, int32_t aIdentConnexionServeur)>;
using TSurCommunicationPreteTcp = std::function<void(int32_t aIdentLocal, int32_t aIdentDirect)>;
using TSurDeconnexionApplicatif = std::function<void(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                                     TypeModeDeconnexionApplicatif aCause, double aParam)>;
using TOnChangementTraitementLongEnCours =
    std::function<void(TCommunicationTcp* aSender, bool aEnCours, TypeGenreProcess aGenreProc, int32_t aIdentConnexion)>;
// The handler may set the code to 0 to swallow the error.
using TSurErreurSocket = std::function<void(TCommunicationTcp* aSender, QAbstractSocket* aSocket,
                                            TypeErreurEvenement aErreurEvenement, int32_t& aCodeErreur)>;
// A change of long processing asked by the program itself.
using TOnTraitementLongChange = std::function<void(TCommunicationTcp* aSender, bool aDemande)>;
// A message that waits for its turn (the base-update lock).
using TOnReceptionMessageAttente = std::function<void(TCommunicationTcp* Sender, const TMessageRecu& AInfosMessage)>;

using TypeEnsembleProtocoles = TEnsemble<TypeDefinitionProtocole>;

// What the application gives a role it stops.
class TContexteDesactivation : public TObject {
public:
    TypeModeDeconnexionApplicatif FMotif = TypeModeDeconnexionApplicatif::MDA_Aucun;
    // Empty means both.
    TypeEnsembleProtocoles FProtocoles;
    // Refuse the stop while clients are connected.
    bool FVerifierClients = false;

    bool ConcerneProtocole(TypeDefinitionProtocole AProtocole) const
    {
        return FProtocoles == TypeEnsembleProtocoles{} || FProtocoles.Contient(AProtocole);
    }
};

class TCommunicationTcp : public TCommunicationIp {
    SORV_CLASSE(TCommunicationTcp, TCommunicationIp)

    static constexpr int IntervalleKeepAliveDefaut = 60000;

    explicit TCommunicationTcp(IBlackListageEvenements* aBlackList = nullptr);
    ~TCommunicationTcp() override;

    // The heartbeat (order 0, no parameters) to one connection.
    void EnvoyerOrdreNul(int32_t aIdentConnexion);
    bool SetTraitementLongEnCours(bool aValeur, TypeGenreProcess aGenre, int32_t aIdentConnexion);
    bool TraitementLongEnCours() const { return FTraitementLongEnCours; }

    // Sends prepared bytes on a connection: in one piece as far as the
    // emission window allows, the rest queued behind what is already
    // waiting.
    void EnvoyerDonnees(QTcpSocket* aSocket, const QByteArray& aDonnees);

    // An optional trace of this transport, owned and freed at deactivation.
    void SetTraceDebugME(std::unique_ptr<TTraceSimple> aTrace) { FTraceDebugME = std::move(aTrace); }
    TTraceSimple* TraceDebugME() const { return FTraceDebugME.get(); }

    void SetKeepAlive(bool aValeur);
    bool KeepAlive() const { return FKeepAlive; }
    void SetIntervalleKeepAlive(int aMs);
    bool KeepAliveActif() const;

    TSurConnexionDeconnexion FSurConnexion;
    TSurConnexionDeconnexion FSurDeconnexion;
    TSurCommunicationPreteTcp FSurCommunicationPrete;
    TSurDeconnexionApplicatif FOnDeconnexionApplicatif;
    TOnChangementTraitementLongEnCours FOnChangementTraitementLongEnCours;
    TSurErreurSocket FSurErreurSocket;
    // Fired by the roles that own the transport.
    TOnTraitementLongChange FOnTraitementLongChange;
    TOnReceptionMessageAttente FOnReceptionMessageAttente;

    int32_t FCodeErreur = 0;
    TypeErreurEvenement FErreurEvenement = TypeErreurEvenement::eeGeneral;
    // The message of the last socket error.
    QString FMessageErreur;
    TypeModeConnexion FModeConnexion = TypeModeConnexion::MC_ClientServeur;

    // Bytes a socket may hold unsent before the rest waits in the queue.
    int64_t FFenetreEmission = 256 * 1024;
    // Queued bytes beyond which the connection is closed.
    int64_t FTailleMaxFileEmission = TailleMaxTrame;
    // Received bytes held per connection: one frame of the largest size.
    int64_t FTailleMaxReception = TailleMaxTrame + TailleEnteteTrame;
    // Pause before a closing socket that keeps unsent bytes is cut.
    int FDelaiFermetureMax = 5000;

protected:
    // A socket a message goes to, with its emission entry at the time of
    // the send.
    using TDestinataire = TDestinationCodec;

    // A connection's state for one direction.
    struct TInfosConnexion {
        int32_t IdentConnexion = 0;
        TypeFormatFluxDonnees Flux;
        TRefBufferDynamique Buffer;
        QString Host;
        sockaddr_in Adresse{};
    };

    virtual bool ChangerTraitementLongClient(bool aValeur, int32_t aIdentConnexion) = 0;
    virtual bool ChangerTraitementLongServeur(bool aValeur) = 0;
    virtual void SignalerChangementTraitementLong(bool aValeur, TypeGenreProcess aGenre, int32_t aIdentConnexion);
    virtual void DiffuserChangementTraitementLong(const TypeInfosEchange& aInfosEchange, bool aValeur,
                                                  TypeGenreProcess aGenre);
    // aSens: FluxEmission or FluxReception.
    virtual bool GetInfosConnexion(QTcpSocket* aSocket, int aSens, TInfosConnexion& aInfos);
    virtual bool AutoriserLecture(const sockaddr_in& aAdresse, const QString& aIdentifiantMachine,
                                  int32_t aIdentConnexion) = 0;
    virtual void ConnexionSocket(QTcpSocket* aSocket);
    virtual void DeconnexionSocket(QTcpSocket* aSocket);
    virtual void SocketNonConnecte();
    virtual void GestionExceptionErreurCommunication(QTcpSocket* aSocket, const std::exception& E);
    virtual void FermerSocket(QTcpSocket* aSocket, TypeModeDeconnexionApplicatif aMode);
    virtual void SendHeartBeat();
    virtual void CreerSocket();
    virtual void LibererSocket();
    virtual TypeGenreProcess GetGenreProcess(int32_t aIdentConnexion) = 0;
    virtual TypeInfosEchange DuClientOuATousLesClientsLogues(int32_t aIdentClient) = 0;
    virtual TypeInfosEchange DuClientOuATousLesClientsLoguesAvecBasePublieeDemandee(int32_t aIdentClient) = 0;
    virtual TypeInfosEchange DuClientOuATousLesClientsConnectes(int32_t aIdentClient) = 0;
    virtual TypeInfosEchange DuClientOuAuClient(int32_t aIdentClient) = 0;
    // The sockets a message so addressed goes to.
    virtual void ChoisirDestinataires(const TypeInfosEchange& aInfosEchange, std::vector<TDestinataire>& aDestinataires);
    virtual TypeInfosFluxDonnees GetInfosFlux(QTcpSocket* aSocket);
    virtual void SetInfosFlux(QTcpSocket* aSocket, const TypeInfosFluxDonnees& aInfosFlux);
    virtual void VerrouillerMaJBase();
    virtual void DeverrouillerMaJBase(bool AJouerCommandes);

    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif aMode) override;
    bool TraiterDeconnexion(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                            uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;
    bool EmettreMessageParallele(const TypeInfosEchange& aInfosEchange, const QByteArray& aMessage) override;

    // Wires a connection's read, write and error events; connect and close
    // are the subclass's.
    void BrancherSocket(QTcpSocket* aSocket);
    // The write event: flushes the connection's queue.
    void EvenementEcriture(QTcpSocket* aSocket);
    void EvenementErreur(QAbstractSocket* aSocket, QAbstractSocket::SocketError aErreur);
    // Closes a socket and frees it from the event loop.
    static void FermerEtLiberer(QTcpSocket* aSocket);
    // Detaches a socket from the transport and closes it once its unsent
    // bytes are out, cutting it after FDelaiFermetureMax at most. What goes
    // before the close, in order: the connection's queue (handed over with
    // RendreFileAuSocket before the connection went), the gathered bytes,
    // the slots in the pool. After a cut (CouperEmission) nothing more goes.
    void FermerEnDouceur(QTcpSocket* aSocket);
    // A connection about to go hands what its queue holds to its socket, so
    // that its gentle close sends it first; the queue is left empty.
    void RendreFileAuSocket(QTcpSocket* aSocket, TBufferDynamique& aFile);
    // Nothing asked from now on goes to the socket: its slots are dropped,
    // and later sends; with its queue, that queue and the gathered bytes
    // too (a frame cut short in the socket is never followed by another).
    void CouperEmission(QTcpSocket* aSocket, TBufferDynamique* aFile);
    bool EmissionCoupee(const QTcpSocket* aSocket);
    void DemarrerKeepAlive();
    // Bytes left: the heartbeat waits a whole interval from now.
    void NoterEmission();
    // The read event, queued out of readyRead; also what a nested wait asks
    // for frames already received behind the one being handled.
    void PlanifierLecture(QTcpSocket* aSocket);

    bool FSocketValide = false;
    bool FTraitementLongEnCours = false;
    bool FKeepAlive = false;

private:
    // Reads what the socket holds and processes the frames. With a
    // descriptor, reads it directly (the loop's direct read) and answers
    // false when the socket's notification must handle the event instead.
    bool TraiterLecture(const QPointer<QTcpSocket>& aSocket, int aDescripteur = -1);
    // The loop reads the socket through TraiterLecture, when it can.
    void InscrireLectureDirecte(QTcpSocket* aSocket);
    // Writes what the window allows of the queue.
    void ViderFile(QTcpSocket* aSocket, TBufferDynamique& aFile);
    int64_t EcrireMorceau(QTcpSocket* aSocket, const char* aDonnees, int64_t aTaille);
    // EnvoyerDonnees once the bytes have their turn. While the pool is busy
    // the frames of a socket gather, and go in one call at the loop's next
    // turn: a system call per frame costs more than the loop's work.
    void EcrireDonnees(QTcpSocket* aSocket, const QByteArray& aDonnees);
    void EcrireDonneesMaintenant(QTcpSocket* aSocket, const QByteArray& aDonnees);
    struct TLotEmission {
        QPointer<QTcpSocket> Socket;
        QByteArray Octets;
    };
    void ViderLot(QTcpSocket* aSocket);
    // The gathered bytes, taken out of the table; empty when there are none.
    QByteArray PrendreLot(QTcpSocket* aSocket);

    // The codec pool's per-connection queues, and what they ask of this
    // transport.
    class THoteCodec;
    std::unique_ptr<THoteCodec> FHoteCodec;
    std::unique_ptr<TFilesCodec> FFilesCodec;

    std::unordered_map<const QTcpSocket*, TLotEmission> FLots;
    std::unordered_map<const QTcpSocket*, QPointer<QTcpSocket>> FEmissionsCoupees;

    std::unique_ptr<QTimer> FTimerKeepAlive;
    // The loop keeps every timer of the thread (one per connection) in one
    // list that a restart walks: a send only notes its time, and an expiry
    // that comes early is set again for what is left.
    int FIntervalleKeepAlive = IntervalleKeepAliveDefaut;
    QElapsedTimer FDerniereEmission;
    std::unique_ptr<TTraceSimple> FTraceDebugME;
};

// A connected socket's peer as a socket address.
sockaddr_in AdresseDuPair(const QAbstractSocket* aSocket);

} // namespace sorv

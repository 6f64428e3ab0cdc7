#pragma once
// The per-connection queues in front of the codec pool: each connection's
// messages are encoded, and its frames decoded, on the pool's workers, while
// what it sends and what it receives keeps its order. The transport keeps
// the socket's input and output, and gives the queues what they need of it
// through IHoteFilesCodec (main thread only).

#include "core/invoke/Crochets.h"
#include "net/wire/BufferDynamique.h"
#include "net/wire/TrameReseau.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <netinet/in.h>

class QTcpSocket;

namespace sorv {

class TPoolCodec;
// A connection's state in the queues (its queue of sends, its frames in the
// pool): part of the connection's one object, which the host keeps.
struct TEtatFilesCodec;

// What the queues ask of the transport they serve.
class IHoteFilesCodec {
public:
    virtual ~IHoteFilesCodec() = default;

    virtual TPoolCodec* Pool() = 0;
    // The connection's state in the queues, held by its connection; null
    // for a socket that is not (or no longer) one of the host's.
    virtual TEtatFilesCodec* Etat(QTcpSocket* ASocket) = 0;
    // The transport's own codec, for a frame decoded again on the loop.
    virtual TCodecTrame& CodecLocal() = 0;
    virtual void Planifier(std::function<void()> AAction) = 0;

    // Sending. Bytes whose turn has come.
    virtual void Ecrire(QTcpSocket* ASocket, const QByteArray& AOctets) = 0;
    // Bytes of a socket closing gently, straight behind what it holds.
    virtual void EcrireAvantFermeture(QTcpSocket* ASocket, const QByteArray& AOctets) = 0;
    // A socket closing gently whose slots are all out.
    virtual void Fermer(QTcpSocket* ASocket) = 0;
    // A message is missing: nothing asked later goes to the socket.
    virtual void CouperEmission(QTcpSocket* ASocket) = 0;
    // A job failed for the socket: its connection goes.
    virtual void EchecConnexion(QTcpSocket* ASocket, const std::exception& AErreur) = 0;

    // Receiving. The connection's reception entry, when the transport is
    // active and the connection is still the one whose frames were cut.
    virtual bool ConnexionCourante(QTcpSocket* ASocket, int32_t AIdentConnexion, const TBufferDynamique* ABuffer,
                                   TypeFormatFluxDonnees& AReception) = 0;
    // False when the handler stopped the receive loop.
    virtual bool TraiterMessage(const sockaddr_in& AAdresse, const QString& AHost, TMessageRecu& AMessage) = 0;
    virtual void SignalerMauvaisFormat(const sockaddr_in& AAdresse, const QString& AHost, const QString& ARaison) = 0;
    // The connection's frames wait (its peer does not read its answers, or
    // what they feed is full): processed once it is read again. AOctets:
    // the size of the frame that would go next, AMessage its message once
    // decoded (null otherwise).
    virtual bool Retenue(QTcpSocket*, int64_t /*AOctets*/, const TMessageRecu* /*AMessage*/) { return false; }
    // Room was made: the socket is read again from the loop.
    virtual void Relire(QTcpSocket* ASocket) = 0;
    // A connection closing has handed its frames in the pool over: what is
    // left in its buffer is processed now, before its close goes on.
    virtual void LireAvantFermeture(QTcpSocket* ASocket) = 0;
};

// A socket a message goes to, with its emission entry at the time of the send.
struct TDestinationCodec {
    QPointer<QTcpSocket> Socket;
    TypeFormatFluxDonnees Emission;
};

class TFilesCodec {
public:
    // Frames of one connection in the pool at once.
    static constexpr size_t TramesEnVolMax = 32;

    explicit TFilesCodec(IHoteFilesCodec& AHote) : FHote(AHote) {}
    TFilesCodec(const TFilesCodec&) = delete;
    TFilesCodec& operator=(const TFilesCodec&) = delete;

    // Sending.
    // The message goes to the pool, compressed once and prepared under each
    // destination's entry; every socket gets a slot for it in its queue.
    void Emettre(const std::vector<TDestinationCodec>& ADestinations, const QByteArray& AMessage);
    // Bytes for a socket with slots waiting: they take a slot behind them
    // (dropped if the socket is closing). False when the socket has no slots:
    // the bytes are the caller's to send.
    bool MettreEnFile(QTcpSocket* ASocket, const QByteArray& AOctets);
    // A gentle close: true when slots wait, the socket then being closed
    // once they are out; false when the caller closes it now.
    bool FermerApres(QTcpSocket* ASocket);
    // The socket's slots are dropped (a cut, or a socket already closed).
    void AbandonnerEmission(QTcpSocket* ASocket);
    void OublierEmission(QTcpSocket* ASocket);
    bool EmissionEnFile(QTcpSocket* ASocket);
    // The bytes of the messages and bytes waiting in the socket's slots (a
    // message at its size before encoding).
    int64_t OctetsEmissionEnFile(QTcpSocket* ASocket);

    // Receiving.
    // Cuts the frames at the front of the buffer off for the pool, from the
    // first one of at least ATailleMin bytes on, while the pool's budget and
    // the connection's bound (ALimite, what it has in flight, ATramesMax
    // frames at most) have room; true while the connection has frames there
    // (the receive loop then stops: their messages come first). ALien: the
    // link's frames, which wait for no client's work in the pool.
    bool Confier(QTcpSocket* ASocket, int32_t AIdentConnexion, const sockaddr_in& AAdresse, const QString& AHost,
                 TBufferDynamique& ABuffer, const TypeFormatFluxDonnees& AReception, int64_t ATailleMin,
                 int64_t ALimite, size_t ATramesMax = TramesEnVolMax, bool ALien = false);
    // What the connection's frames in the pool hold, counted against its
    // reception bound: their bodies, and their messages (or the room a
    // message being decoded may take).
    int64_t OctetsEnVol(QTcpSocket* ASocket, int32_t AIdentConnexion, const TBufferDynamique* ABuffer);
    // The room a message decoded ahead may take, its frame's body being
    // ATailleCorps bytes: a larger message is decoded again, whole, at its
    // turn on the loop.
    static int64_t PlafondDecodage(int64_t ATailleCorps);
    // What a connection's frames in the pool hold in the budget.
    static int64_t OctetsEnVol(const TEtatFilesCodec& AEtat);
    // True while the socket has frames in the pool; a frame left ready by a
    // handler that stopped the loop is processed now.
    bool ReceptionEnFile(QTcpSocket* ASocket);
    // Processes the messages of the socket's frames decoded so far, in
    // arrival order.
    void Avancer(QTcpSocket* ASocket);
    // A close is a state: with frames of the socket in the pool, AAction
    // (the rest of the close) waits until they are handed over, in order
    // with the actions already waiting, and true is answered; false when
    // nothing is in flight, the caller then acting now.
    bool DiffererFermeture(QTcpSocket* ASocket, std::function<void()> AAction);
    // This side closes the connection: its frames in the pool are dropped
    // and leave the budget now, its close going on.
    void AbandonnerReception(QTcpSocket* ASocket);
    // A stop: the socket's frames in the pool are decoded now (on the loop,
    // or waited for on the worker that has started one) and their messages
    // processed in order.
    void AcheverReception(QTcpSocket* ASocket);
    // A stop: the socket's messages still in the pool are encoded now (on
    // the loop, or waited for on the worker that has started one), and go
    // to the socket in order.
    void AcheverEmission(QTcpSocket* ASocket);

    struct TCaseEmission;
    struct TTacheEmission;
    struct TFileEmission {
        QPointer<QTcpSocket> Socket;
        std::deque<std::shared_ptr<TCaseEmission>> Cases;
        // What its slots hold (OctetsEmissionEnFile).
        int64_t Octets = 0;
        // Closed gently meanwhile: the slots go straight to the socket,
        // which is closed once they are out.
        bool Fermeture = false;
    };
    struct TReception;
    // A connection's receive state while it has frames in the pool: each of
    // their jobs holds it until its end has run, and its close waits here
    // until they are handed over.
    struct TFileReception {
        QPointer<QTcpSocket> Socket;
        int32_t IdentConnexion = 0;
        TRefBufferDynamique Buffer;
        std::deque<std::shared_ptr<TReception>> Trames;
        // Whose budget the frames count in; they leave it with the queue.
        TPoolCodec* Pool = nullptr;
        // The close under way: what it still has to do, in order.
        bool EnFermeture = false;
        std::vector<std::function<void()>> Fermeture;
        TFileReception() = default;
        TFileReception(const TFileReception&) = delete;
        TFileReception& operator=(const TFileReception&) = delete;
        ~TFileReception() { Liberer(false); }
        // The frames are dropped; answers how many. Those not yet decoded
        // are taken back from the pool (AElaguer: out of its turns now) and
        // leave the budget as their jobs let their bodies go.
        size_t Liberer(bool AElaguer = true);
    };
    using TRefReception = std::shared_ptr<TFileReception>;

private:
    static int64_t OctetsEnVol(const TFileReception& AFile);
    TFileEmission* FileEmission(QTcpSocket* ASocket);
    TFileReception* FileReception(QTcpSocket* ASocket);
    TRefReception RefReception(QTcpSocket* ASocket);
    void Avancer(const TRefReception& AFile);
    // The entry leaves the table and the budget (its frames dropped, said in
    // the trace with ARaison), and the close that waited on it goes on.
    void Retirer(const TRefReception& AFile, const char* ARaison);
    // Writes the ready slots at the front of the socket's queue.
    void ViderEmission(QTcpSocket* ASocket);
    // A message's slots filled from its work (AErreur: every slot fails).
    void Rendre(TTacheEmission& ATache, std::exception_ptr AErreur);

    // The connection's entries, from its state; an entry left by a freed
    // socket is dropped when met.
    TFileEmission& NouvelleEmission(QTcpSocket* ASocket);
    void OublierEmission(TEtatFilesCodec& AEtat);

    IHoteFilesCodec& FHote;
    // The jobs' ends and the loops that call out check it.
    TVie FVie;
};

struct TEtatFilesCodec {
    // Slots waiting, while it has any (or is closing behind them).
    std::unique_ptr<TFilesCodec::TFileEmission> Emission;
    // Its frames in the pool, while it has any (each job holds it too).
    TFilesCodec::TRefReception Reception;
};

} // namespace sorv

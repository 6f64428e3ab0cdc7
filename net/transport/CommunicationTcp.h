#pragma once
// The common part of the TCP client and server: socket events on the main
// thread, one reception buffer and one emission queue per connection, sends
// in pieces with what the socket does not take queued in order, the
// heartbeat, carried orders and their answers, the disconnection notice and
// the long-processing state.

#include "net/admission/XiClientConnecte.h"
#include "net/transport/CommunicationIp.h"
#include "net/transport/ConnexionTcp.h"
#include "net/transport/FilesCodec.h"
#include "net/transport/PolitiqueFlux.h"
#include "net/wire/BufferDynamique.h"
#include "net/wire/TraceSimple.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QPointer>

#include <deque>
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
    std::function<void(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur)>;
using TSurCommunicationPreteTcp = std::function<void(int32_t AIdentLocal, int32_t AIdentDirect)>;
using TSurDeconnexionApplicatif = std::function<void(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                                     TypeModeDeconnexionApplicatif ACause, double AParam)>;
using TOnChangementTraitementLongEnCours =
    std::function<void(TCommunicationTcp* ASender, bool AEnCours, TypeGenreProcess AGenreProc, int32_t AIdentConnexion)>;
// The handler may set the code to 0 to swallow the error.
using TSurErreurSocket = std::function<void(TCommunicationTcp* ASender, QAbstractSocket* ASocket,
                                            TypeErreurEvenement AErreurEvenement, int32_t& ACodeErreur)>;
// A change of long processing asked by the program itself.
using TOnTraitementLongChange = std::function<void(TCommunicationTcp* ASender, bool ADemande)>;
// A message that waits for its turn (the base-update lock).
using TOnReceptionMessageAttente = std::function<void(TCommunicationTcp* Sender, const TMessageRecu& AInfosMessage)>;

// The emission queue went past its high mark (ASaturee), or drained to its
// low one.
using TSurSaturationEmission = std::function<void(TCommunicationTcp* ASender, bool ASaturee)>;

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

    explicit TCommunicationTcp(IBlackListageEvenements* ABlackList = nullptr);
    ~TCommunicationTcp() override;

    // The heartbeat (order 0, no parameters) to one connection.
    void EnvoyerOrdreNul(int32_t AIdentConnexion);
    bool SetTraitementLongEnCours(bool AValeur, TypeGenreProcess AGenre, int32_t AIdentConnexion);
    bool TraitementLongEnCours() const { return FTraitementLongEnCours; }

    // Sends prepared bytes on a connection: in one piece as far as the
    // emission window allows, the rest queued behind what is already
    // waiting.
    void EnvoyerDonnees(QTcpSocket* ASocket, const QByteArray& ADonnees);

    // An optional trace of this transport, owned and freed at deactivation.
    void SetTraceDebugME(std::unique_ptr<TTraceSimple> ATrace) { FTraceDebugME = std::move(ATrace); }
    TTraceSimple* TraceDebugME() const { return FTraceDebugME.get(); }

    void SetKeepAlive(bool AValeur);
    bool KeepAlive() const { return FKeepAlive; }
    void SetIntervalleKeepAlive(int AMs);
    bool KeepAliveActif() const;

    // One owner each, the role that holds the transport (ECrochetOccupe over
    // a live handler; an empty one removes it).
    void SetSurConnexion(TSurConnexionDeconnexion AHandler) { FSurConnexion.Installer(std::move(AHandler)); }
    void SetSurDeconnexion(TSurConnexionDeconnexion AHandler) { FSurDeconnexion.Installer(std::move(AHandler)); }
    void SetSurCommunicationPrete(TSurCommunicationPreteTcp AHandler)
    {
        FSurCommunicationPrete.Installer(std::move(AHandler));
    }
    void SetOnDeconnexionApplicatif(TSurDeconnexionApplicatif AHandler)
    {
        FOnDeconnexionApplicatif.Installer(std::move(AHandler));
    }
    void SetOnChangementTraitementLongEnCours(TOnChangementTraitementLongEnCours AHandler)
    {
        FOnChangementTraitementLongEnCours.Installer(std::move(AHandler));
    }
    void SetSurErreurSocket(TSurErreurSocket AHandler) { FSurErreurSocket.Installer(std::move(AHandler)); }
    // Envoy's watermarks on the emission queue (of the link: one connection)
    // when FSeuilHautEmission is set: past it the owner is told to stop
    // feeding it, and again once it has drained to half. What is on its way
    // to the queue (in the pool, gathered for the next send) weighs too.
    void SetSurSaturationEmission(TSurSaturationEmission AHandler)
    {
        FSurSaturationEmission.Installer(std::move(AHandler));
    }
    bool EmissionSaturee() const { return FEmissionSaturee; }
    // Whether a client's decoded message goes up to the main server, and
    // its order's kind (the flow policy's link bound asks it at the
    // message's turn); without it, every message is foreseen by its client.
    using TClasseMessage = std::function<bool(const TMessageRecu& AMessage, uint64_t& AClasse)>;
    void SetClasseMessage(TClasseMessage AClasse) { FClasseMessage = std::move(AClasse); }
    // The link to the peer is lost (its socket closed or failed): fired at
    // once, once what was received has been handed over, before the close
    // itself is acted on; what waits for an answer over it ends then.
    void SetSurPerteLien(std::function<void(TCommunicationTcp*)> AHandler)
    {
        FSurPerteLien.Installer(std::move(AHandler));
    }
    bool AttenteReponsePossible() const override { return FActif && !FVidange; }
    // While suspended, no frame is processed (nor more read of a connection
    // that waits for it); then they go in turns (AttendreTour).
    void SuspendreLectures(bool ASuspendre);
    bool LecturesSuspendues() const { return FLecturesSuspendues; }
    // Neither is fired yet.
    void SetOnTraitementLongChange(TOnTraitementLongChange AHandler)
    {
        FOnTraitementLongChange.Installer(std::move(AHandler));
    }
    void SetOnReceptionMessageAttente(TOnReceptionMessageAttente AHandler)
    {
        FOnReceptionMessageAttente.Installer(std::move(AHandler));
    }

    int32_t FCodeErreur = 0;
    TypeErreurEvenement FErreurEvenement = TypeErreurEvenement::eeGeneral;
    // The message of the last socket error.
    QString FMessageErreur;
    TypeModeConnexion FModeConnexion = TypeModeConnexion::MC_ClientServeur;

    // Bytes that go to a socket at one write event before the rest waits
    // in the queue; of them, the socket's own buffer holds one block at most.
    int64_t FFenetreEmission = 256 * 1024;
    static constexpr int64_t BlocSocket = 16 * 1024;
    // Queued bytes beyond which the connection is closed.
    int64_t FTailleMaxFileEmission = TailleMaxTrame;
    // The emission queue's high mark (0: none); its low mark is half of it.
    int64_t FSeuilHautEmission = 0;
    // With FSeuilHautEmission set (the relay's link), the mark follows what
    // the peer takes: what it drained in FDelaiFileEmission ms lately, at
    // least SeuilEmissionMin, at most FSeuilHautEmission; the bytes the
    // socket and the system hold unsent count in the queue. An order then
    // waits behind no more than that, however slow the peer.
    int FDelaiFileEmission = 250;
    static constexpr int64_t SeuilEmissionMin = 256 * 1024;
    int64_t SeuilEmission() const;
    // Each connection's own high mark of unsent bytes (0: none): past it,
    // nothing more of that connection is read or processed (its orders
    // would only add answers it does not read), until its queue has drained
    // to half. FTailleMaxFileEmission stays the last resort.
    int64_t FSeuilHautEmissionConnexion = 0;
    // The server's, for each of its clients.
    static constexpr int64_t SeuilHautEmissionConnexionDefaut = int64_t(4) << 20;
    bool LectureRetenue(const QTcpSocket* ASocket) const;
    // An order of this connection carried up the link (AOctets long), which
    // asks for an answer or not: the policy (PolitiqueFlux.h) counts the
    // answer against the connection's mark before it comes, and the order
    // at the main server until it is known read. AClasse names its kind (0:
    // none), ALien its client's ident at the main server; AAccueil: an
    // exchange of its arrival (identification, authentication, login).
    void OrdrePorte(QTcpSocket* ASocket, int64_t AOctets, bool AReponse, uint64_t AClasse = 0, int64_t ALien = 0,
                    bool AAccueil = false);
    // An answer for a client gone, by its ident at the main server; the link
    // lost or made again: the policy's count of what was at the main server.
    void ReponseSansClient(int64_t ALien, int64_t ATaille);
    void LienPerdu();
    // Logged in: its next orders are its own (the policy's newcomers).
    void Loguer(QTcpSocket* ASocket);
    void AttendreReponse(QTcpSocket* ASocket, int64_t AOctets) { OrdrePorte(ASocket, AOctets, true); }
    // An answer for it came down the link, ATaille bytes.
    void ReponseArrivee(QTcpSocket* ASocket, int64_t ATaille = 0);
    int64_t OctetsReponsesAttendues(const QTcpSocket* ASocket) const;
    int64_t OctetsReponsesAttenduesTotal() const { return FPolitique ? FPolitique->Attendues() : 0; }
    int64_t PlafondReponsesAttendues() const { return FPolitique ? FPolitique->PlafondAttendues() : 0; }
    static constexpr int64_t ReponseAttendueMin = 64 * 1024;
    // An answer not come by then no longer counts at all; one whose order
    // the main server is known to have read without answering, FDelaiOubli
    // ms after.
    int FDelaiReponseAttendue = 300000;
    int FDelaiOubli = 2000;
    // Memory held per connection for what it sent (its buffer with its
    // overhead, its frames in the pool): one frame of the largest size, and
    // room for the chunks' overhead.
    int64_t FTailleMaxReception = TailleMaxTrame + TailleEnteteTrame + (1 << 20);
    // Bytes read and not processed yet a connection may hold beyond the
    // frame under way: a client faster than its frames go on waits in the
    // system's buffers, not in ours.
    static constexpr int64_t LectureAvanceMax = int64_t(4) << 20;
    // What a client's socket reads ahead into its own buffer, whether the
    // transport takes it or not.
    static constexpr int64_t TailleTamponSocketClient = 64 * 1024;
    // Pause before a closing socket that keeps unsent bytes is cut.
    int FDelaiFermetureMax = 5000;
    // A frame this large whose end has not come yet is admitted against the
    // pool's budget when its header is read, whole; another one waits for
    // room, unread, in turn. A sender that sends nothing of it for
    // FDelaiTrameInachevee ms gives the room back, its connection closed.
    static constexpr int64_t SeuilAdmissionTrame = int64_t(1) << 20;
    int FDelaiTrameInachevee = 60000;
    int64_t OctetsAdmis() const;
    // Once the budget is spent, the connections that hold the most and do
    // not drain (their queue, or a frame they send) are cut, largest first,
    // until it is down to three quarters (Envoy's overload action): the
    // link keeps room to read the answers in. A connection drains when its
    // bytes move: what its peer acknowledged of its queue, or what came of
    // its frame while it was read, at least FDebitDrainageMin bytes a
    // second over a window of FFenetreProgres ms. Its window (0: judged
    // from the segments) is a second, longer where segments are large: a
    // slow reader first reads what its buffer took at once, some four
    // segments, then makes room for one seconds apart (five segments at
    // 32 KiB/s: 5 s on loopback, whose segments are 32 to 64 KiB, at most
    // FenetreProgresMax), and twice the longest pause the connection made
    // between moves while watched, up to FenetreProgresMax (a reader's
    // buffer may open in bursts larger than its segments). A client reading
    // 16 KiB/s (32 on loopback) is not taken for one that stopped. Nor is
    // one whose bytes moved less than FDelaiDrainage ms ago, nor a queue
    // while another connection that holds more stands still (nothing moved
    // for FDelaiDrainage ms, or since its queue formed): between two bursts
    // a slow reader looks as still as one that reads nothing.
    int FDelaiDrainage = 250;
    int64_t FDebitDrainageMin = 8 * 1024;
    int FFenetreProgres = 0;
    static constexpr qint64 FenetreProgresMax = 8000;
    // A client past its own mark that has read nothing for this long is
    // closed (HAProxy's timeout client, which counts writes too). In ms, 0:
    // none.
    int FDelaiEcriture = 30000;
    // The connection neither has a queue nor a frame under way whose bytes
    // do not move (above).
    bool ConnexionSeVide(const QTcpSocket* ASocket);
    // At a stop, what was received is handed over: the frames in the codec
    // pool are decoded now (on the loop, or waited for on the worker that
    // has one) and processed in order, with the frames read behind them,
    // held or not, and the bytes the system still holds (read through the
    // descriptor), for ADelaiMs at most. What is left is dropped as the
    // connections close, and the journal counts it. The deactivation does
    // it first; the relay's listener asks it of its link before it goes, so
    // that the answers that came down reach their clients.
    static constexpr int DelaiVidangeArret = 2000;
    void AcheverReceptions(int ADelaiMs = DelaiVidangeArret);
    // One stop of the program (the listener, then the link): its drains
    // share one deadline, DelaiVidangeArret from its start, instead of one
    // each. Set and cleared by the stop that makes it; the drains of a
    // stop within it keep the outer deadline.
    class TEcheanceArret {
    public:
        explicit TEcheanceArret(int ADelaiMs = DelaiVidangeArret);
        ~TEcheanceArret();
        TEcheanceArret(const TEcheanceArret&) = delete;
        TEcheanceArret& operator=(const TEcheanceArret&) = delete;
        // What is left of ADelaiMs, or of the stop's deadline under way.
        static int Restant(int ADelaiMs);

    private:
        bool FPremiere = false;
    };
    // Connections cut for the budget or their write time-out since the
    // transport was made.
    int64_t ConnexionsDelestees() const { return FConnexionsDelestees; }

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

    virtual bool ChangerTraitementLongClient(bool AValeur, int32_t AIdentConnexion) = 0;
    virtual bool ChangerTraitementLongServeur(bool AValeur) = 0;
    virtual void SignalerChangementTraitementLong(bool AValeur, TypeGenreProcess AGenre, int32_t AIdentConnexion);
    virtual void DiffuserChangementTraitementLong(const TypeInfosEchange& AInfosEchange, bool AValeur,
                                                  TypeGenreProcess AGenre);
    // ASens: FluxEmission or FluxReception.
    virtual bool GetInfosConnexion(QTcpSocket* ASocket, int ASens, TInfosConnexion& AInfos);
    virtual bool AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                  int32_t AIdentConnexion) = 0;
    virtual void ConnexionSocket(QTcpSocket* ASocket);
    virtual void DeconnexionSocket(QTcpSocket* ASocket);
    virtual void SocketNonConnecte();
    virtual void GestionExceptionErreurCommunication(QTcpSocket* ASocket, const std::exception& E);
    virtual void FermerSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif AMode);
    virtual void SendHeartBeat();
    virtual void CreerSocket();
    virtual void LibererSocket();
    virtual TypeGenreProcess GetGenreProcess(int32_t AIdentConnexion) = 0;
    virtual TypeInfosEchange DuClientOuATousLesClientsLogues(int32_t AIdentClient) = 0;
    virtual TypeInfosEchange DuClientOuATousLesClientsLoguesAvecBasePublieeDemandee(int32_t AIdentClient) = 0;
    virtual TypeInfosEchange DuClientOuATousLesClientsConnectes(int32_t AIdentClient) = 0;
    virtual TypeInfosEchange DuClientOuAuClient(int32_t AIdentClient) = 0;
    // The sockets a message so addressed goes to.
    virtual void ChoisirDestinataires(const TypeInfosEchange& AInfosEchange, std::vector<TDestinataire>& ADestinataires);
    virtual TypeInfosFluxDonnees GetInfosFlux(QTcpSocket* ASocket);
    virtual void SetInfosFlux(QTcpSocket* ASocket, const TypeInfosFluxDonnees& AInfosFlux);
    virtual void VerrouillerMaJBase();
    virtual void DeverrouillerMaJBase(bool AJouerCommandes);

    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
    bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;
    bool EmettreMessageParallele(const TypeInfosEchange& AInfosEchange, const QByteArray& AMessage) override;

    // Wires a connection's read, write and error events; connect and close
    // are the subclass's.
    void BrancherSocket(QTcpSocket* ASocket);
    // The write event: flushes the connection's queue.
    void EvenementEcriture(QTcpSocket* ASocket);
    void EvenementErreur(QAbstractSocket* ASocket, QAbstractSocket::SocketError AErreur);
    void SignalerErreur(QAbstractSocket* ASocket, QAbstractSocket::SocketError AErreur);
    // At a stop, what the sockets closed hold unsent goes, for the drain's
    // time at most (DelaiVidangeArret).
    void ViderFermeturesArret();
    // Closes a socket and frees it from the event loop.
    static void FermerEtLiberer(QTcpSocket* ASocket);
    // Detaches a socket from the transport and closes it once its unsent
    // bytes are out, cutting it after FDelaiFermetureMax at most. What goes
    // before the close, in order: the connection's queue (handed over with
    // RendreFileAuSocket before the connection went), the gathered bytes,
    // the slots in the pool. After a cut (CouperEmission) nothing more goes.
    void FermerEnDouceur(QTcpSocket* ASocket);
    // A connection about to go hands what its queue holds to its socket, so
    // that its gentle close sends it first; the queue is left empty.
    void RendreFileAuSocket(QTcpSocket* ASocket, TBufferDynamique& AFile);
    // Nothing asked from now on goes to the socket: its slots are dropped,
    // and later sends; with its queue, that queue and the gathered bytes
    // too (a frame cut short in the socket is never followed by another).
    void CouperEmission(QTcpSocket* ASocket, TBufferDynamique* AFile);
    bool EmissionCoupee(const QTcpSocket* ASocket);
    void DemarrerKeepAlive();
    // Bytes left: the heartbeat waits a whole interval from now.
    void NoterEmission();
    // The read event, queued out of readyRead; also what a nested wait asks
    // for frames already received behind the one being handled.
    void PlanifierLecture(QTcpSocket* ASocket);
    // What the socket has received is processed now: a close or an error is
    // acted on after it.
    void TraiterReceptionAvantFermeture(QTcpSocket* ASocket);
    // The rest of a close (the row removed, the link deactivated, the
    // notices): now, or once the socket's frames in the pool are handed
    // over, in order with what already waits for them.
    void ApresReception(QTcpSocket* ASocket, std::function<void()> AAction);
    // What the socket has received is handed over now, the frames in the
    // pool included (decoded on the loop, or waited for on the worker that
    // has one), in order.
    void RemettreReceptions(QTcpSocket* ASocket);
    void SignalerPerteLien()
    {
        if (FSurPerteLien)
            FSurPerteLien(this);
    }
    // The connection events, to their owner if any.
    void SignalerConnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    void SignalerDeconnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    void SignalerCommunicationPrete(int32_t AIdentLocal, int32_t AIdentDirect) const;
    // The owner may set ACodeErreur to 0 to swallow the error.
    void SignalerErreurSocket(QAbstractSocket* ASocket, TypeErreurEvenement AErreurEvenement, int32_t& ACodeErreur);

    bool FSocketValide = false;
    // Set by the subclasses' destructors: a deactivation then hands
    // nothing over and waits for nothing (the handlers' owners may be gone).
    bool FEnDestruction = false;
    bool FTraitementLongEnCours = false;
    bool FKeepAlive = false;

private:
    TCrochet<void(TCommunicationTcp*, int32_t, int32_t)> FSurConnexion;
    TCrochet<void(TCommunicationTcp*, int32_t, int32_t)> FSurDeconnexion;
    TCrochet<void(int32_t, int32_t)> FSurCommunicationPrete;
    TCrochet<void(TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif, double)> FOnDeconnexionApplicatif;
    TCrochet<void(TCommunicationTcp*, bool, TypeGenreProcess, int32_t)> FOnChangementTraitementLongEnCours;
    TCrochet<void(TCommunicationTcp*, QAbstractSocket*, TypeErreurEvenement, int32_t&)> FSurErreurSocket;
    TCrochet<void(TCommunicationTcp*, bool)> FOnTraitementLongChange;
    TCrochet<void(TCommunicationTcp*, const TMessageRecu&)> FOnReceptionMessageAttente;
    TClasseMessage FClasseMessage;

    // Reads what the socket holds and processes the frames. With a
    // descriptor, reads it directly (the loop's direct read) and answers
    // false when the socket's notification must handle the event instead.
    bool TraiterLecture(const QPointer<QTcpSocket>& ASocket, int ADescripteur = -1);
    // The loop reads the socket through TraiterLecture, when it can.
    void InscrireLectureDirecte(QTcpSocket* ASocket);
    // Writes what the window allows of the queue.
    void ViderFile(QTcpSocket* ASocket, TBufferDynamique& AFile);
    int64_t EcrireMorceau(QTcpSocket* ASocket, const char* ADonnees, int64_t ATaille);
    // EnvoyerDonnees once the bytes have their turn. While the pool is busy
    // the frames of a socket gather, and go in one call at the loop's next
    // turn: a system call per frame costs more than the loop's work.
    void EcrireDonnees(QTcpSocket* ASocket, const QByteArray& ADonnees);
    // ACopier: what the socket does not take is copied to the queue, not
    // shared (a batch, whose array is kept).
    void EcrireDonneesMaintenant(QTcpSocket* ASocket, const QByteArray& ADonnees, bool ACopier = false);
    // A frame this large is written at once, not gathered.
    static constexpr qsizetype TailleTrameNonGroupee = 64 * 1024;
    void ViderLot(QTcpSocket* ASocket);
    // The gathered bytes, taken out of the table; empty when there are none.
    QByteArray PrendreLot(QTcpSocket* ASocket);

    // The codec pool's per-connection queues, and what they ask of this
    // transport.
    class THoteCodec;
    std::unique_ptr<THoteCodec> FHoteCodec;
    std::unique_ptr<TFilesCodec> FFilesCodec;

    // The transport's connections, one object each, by socket: made when
    // the socket is wired, gone when it is freed (its counts leave the
    // budget then).
    std::unordered_map<const QTcpSocket*, std::shared_ptr<TConnexionTcp>> FConnexions;
    // Watches the sockets' ends, apart from the transport's own context (a
    // gentle close unhooks the socket from that one).
    std::unique_ptr<QObject> FGardeConnexions;
    // The socket's connection; null for a socket that is none of them.
    TConnexionTcp* Connexion(const QTcpSocket* ASocket) const;
    std::shared_ptr<TConnexionTcp> RefConnexion(const QTcpSocket* ASocket) const;
    TConnexionTcp& NouvelleConnexion(QTcpSocket* ASocket);
    // The connection's counts leave the budget; its entry stays while its
    // socket lives (a gentle close still sends through it).
    void ReinitialiserConnexion(TConnexionTcp& AConnexion);
    void OublierConnexion(const QTcpSocket* ASocket);

    // Sockets left unread while the pool's reception budget is spent, read
    // again once it has drained.
    void AttendreBudgetReception(TConnexionTcp& AConnexion);
    // Bytes of it received and not processed yet, here or in the system.
    bool ResteALire(QTcpSocket* ASocket);
    int64_t OctetsNonLus(QTcpSocket* ASocket);
    void NoterLectureEnAttente(TConnexionTcp& AConnexion);
    void ReprendreLectures();
    // Where the reads resumed start (the table's order is the same each
    // time: the first ones would refill what drained, every time).
    size_t FRotationReprise = 0;
    // The flow rules (who is read, what goes up the link, whom to cut), on
    // the connections the budget counts: made at each activation, so that a
    // transport turned off and on again is what it was at its start.
    std::unique_ptr<TPolitiqueFlux> FPolitique;
    std::unordered_map<uint64_t, TConnexionTcp*> FParIdent;
    uint64_t FIdentSuivant = 0;
    // Its settings as the transport's fields hold them now.
    TPolitiqueFlux& Politique();
    // The rules apply: a server's clients on the pool, with their mark.
    bool FluxCompte() const;
    // What the connection holds, told to the policy.
    void TenirPolitique(TConnexionTcp& AConnexion);
    // Its answers on their way to its queue: its messages and bytes in the
    // pool's slots, the bytes gathered for its next send.
    int64_t OctetsSortants(const TConnexionTcp& AConnexion) const;
    // Told to the policy when that changed.
    void CompterSortant(QTcpSocket* ASocket);
    // The policy's waits that ended, and its link full or not.
    void AppliquerPolitique();
    // The link's queue past its mark (its owner says), or the orders at the
    // main server past their bound (the policy says): frames wait.
    bool FLienSature = false;
    bool FEnVolPlein = false;
    void AppliquerSuspension();
    // The link is full, or connections wait for it: their frames go in
    // turns, one per connection and turn, in the order they came to wait
    // (round robin). A client that sends one order waits one round, not
    // behind another's read-ahead.
    bool ToursEnCours() const { return FLecturesSuspendues || !FTours.empty() || !FToursNouveaux.empty(); }
    // True when the connection's next frame (AOctets) may be processed now
    // (taken from its turn when AConsommer); otherwise it waits in the round.
    bool PrendreTour(TConnexionTcp& AConnexion, bool AConsommer, int64_t AOctets = 0);
    static constexpr int64_t QuantumTour = 16 * 1024;
    void AttendreTour(TConnexionTcp& AConnexion);
    // True when the connection's next frame (AOctets) fits at the main
    // server beside the orders there (the policy's bound); otherwise it
    // waits in the relay, unread, until the policy gives it back. AEnTampon:
    // the bytes of this frame still in its buffer (the policy is told
    // whether more of its client's are behind it).
    bool PeutMonter(TConnexionTcp& AConnexion, int64_t AOctets, uint64_t AClasse, int64_t AEnTampon);
    void PlanifierTours();
    // One round: each connection waiting gets one turn (QuantumTour bytes, one
    // frame at least), while the link has room.
    void Tourner();
    std::deque<std::weak_ptr<TConnexionTcp>> FTours;
    // Those that come to wait afresh, served first.
    std::deque<std::weak_ptr<TConnexionTcp>> FToursNouveaux;
    // The round under way (Tourner), and the turns given since the link
    // last filled.
    uint64_t FRonde = 0;
    uint64_t FGenerationTours = 0;
    bool FToursPlanifies = false;
    std::unique_ptr<QTimer> FTimerAdmissions;
    // False when the socket's unfinished frame waits for room: it is not read.
    bool AdmettreTrame(TConnexionTcp& AConnexion, TBufferDynamique& ABuffer);
    void LibererAdmission(TConnexionTcp& AConnexion);
    void SurveillerAdmissions();
    bool FAttenteBudget = false;
    bool FLecturesSuspendues = false;
    // A stop's drain under way: nothing is held. Set and cleared by the
    // drain, and by the deactivation around it.
    bool FVidange = false;
    // What belongs to one activation goes with it: a transport turned off
    // and on again is what it was at its start.
    void ReinitialiserEtatActivation();
    // Sockets closed at a stop: what they hold unsent goes, within the
    // drain, before the transport lets them go.
    std::vector<QPointer<QTcpSocket>> FFermeturesArret;
    // The budget spent: the connections holding the most that do not
    // drain are cut until it is no longer; and the write time-out. From a
    // queued call, or the watch's timer, never inside a send.
    void PlanifierDelestage();
    void Delester();
    void Surveiller();
    void DemarrerSurveillance();
    // What its peer acknowledged of its queue, from the system's counts (or
    // what was written to it, without them), told to the policy.
    void NoterAcquittes(TConnexionTcp& AConnexion, qint64 AMaintenant);
    // The policy holds the connection's frames back now.
    bool PolitiqueRetient(TConnexionTcp& AConnexion);
    // Past its mark (its queue and the answers on their way).
    bool RetenueFlux(const TConnexionTcp& AConnexion) const;
    // Cut (its queue dropped, its connection closed), journalled with who,
    // how much it held and why.
    void Couper(TConnexionTcp& AConnexion, const QString& ARaison, int64_t AAttendues);
    // Its read-ahead in the budget, at what its buffer holds now.
    void CompterLu(TConnexionTcp& AConnexion, TBufferDynamique& ABuffer);
    std::unique_ptr<QTimer> FTimerSurveillance;
    bool FDelestagePlanifie = false;
    int64_t FConnexionsDelestees = 0;
    // The queue's size against the watermarks.
    void SuivreFileEmission(int64_t ATaille);
    // With FSeuilHautEmission set: the mark weighs the socket's queue, the
    // bytes gathered for its next send and its messages in the pool.
    void SuivreEmission(QTcpSocket* ASocket);
    // What the peer of the watched socket acknowledged lately, per second,
    // measured while bytes waited for it all along (0: not known yet).
    struct TDebitEmission {
        qint64 T = -1;
        int64_t Acquittes = 0;
        int64_t Attente = 0;
        int64_t Debit = 0;
    };
    TDebitEmission FDebitEmission;
    QPointer<QTcpSocket> FSocketSuivi;
    void MesurerDebitEmission(QTcpSocket* ASocket, int64_t AAttente);
    // While the queue is past its mark, looked at again now and then: the
    // system drains its part without a write event.
    std::unique_ptr<QTimer> FTimerSaturation;
    // A connection's queue against its own marks.
    void SuivreFileConnexion(QTcpSocket* ASocket, int64_t ATaille);
    void ReevaluerFileConnexion(QTcpSocket* ASocket);
    void CompterFileConnexion(TConnexionTcp& AConnexion, int64_t ATaille);
    // Room in the pool's budget for AOctets more; a transport whose queues
    // are not counted (the link) is not held by those of the others.
    bool PlaceBudget(int64_t AOctets) const;
    bool FEmissionSaturee = false;
    TCrochet<void(TCommunicationTcp*, bool)> FSurSaturationEmission;
    TCrochet<void(TCommunicationTcp*)> FSurPerteLien;

    // Batch buffers kept for the next batches: freed after each send and
    // taken again at the next, a batch's memory went back to the system and
    // came again every turn. A few, of at most a window each; the
    // transport's own, so that nothing of a thread's is touched at exit.
    std::vector<QByteArray> FLotsLibres;
    QByteArray PrendreLotLibre();
    void RendreLotLibre(QByteArray&& ALot);

    std::unique_ptr<QTimer> FTimerKeepAlive;
    // The loop keeps every timer of the thread (one per connection) in one
    // list that a restart walks: a send only notes its time, and an expiry
    // that comes early is set again for what is left.
    int FIntervalleKeepAlive = IntervalleKeepAliveDefaut;
    QElapsedTimer FDerniereEmission;
    std::unique_ptr<TTraceSimple> FTraceDebugME;
};

// A connected socket's peer as a socket address.
sockaddr_in AdresseDuPair(const QAbstractSocket* ASocket);

} // namespace sorv

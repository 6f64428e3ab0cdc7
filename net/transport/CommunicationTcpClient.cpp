/*
 * Runs the client end of a single TCP link: it either dials the server or, in the reverse mode,
 * listens and keeps the first connection the server makes. SocketCourant picks the live socket by
 * mode, and sends, buffers and loss handling refer to it. Socket events arrive as Qt signals, and
 * a close is queued behind the frames already received. A synchronous order marks itself pending,
 * sends, then spins a nested event loop until an answer handler, a timeout, a lost link or a stop
 * ends it. Handlers run inside such loops can destroy the object, so code returning from them
 * checks a guarded pointer before touching members.
 */
#include "net/transport/CommunicationTcpClient.h"

#include "core/services/FinApplicationIntf.h"

#include "net/wire/TraceSimple.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(TCommunicationTcpClient, TCommunicationTcp, nullptr, nullptr)

TCommunicationTcpClient::TCommunicationTcpClient(IBlackListageEvenements* ABlackList)
    : TCommunicationTcp(ABlackList),
      FServeurSocket(std::make_unique<QTcpServer>()),
      FBuffersCommunication{TRefBufferDynamique::Creer(), TRefBufferDynamique::Creer()}
{
    FGenreApplication = TypeGenreProcess::GP_Client;
    FKeepAlive = false;
    // Direct sockets only: a proxy look-up would start Qt's system-proxy thread.
    FServeurSocket->setProxy(QNetworkProxy::NoProxy);
    InitialiserInfosFlux(FInfosFluxDonnees);
    // The queue is drained in full, surplus connections included, so that AccepterConnexionServeur
    // can refuse them. Exceptions are caught here because Qt does not support letting them travel
    // through signal delivery.
    QObject::connect(FServeurSocket.get(), &QTcpServer::pendingConnectionAvailable, Contexte(), [this] {
        while (FServeurSocket->hasPendingConnections())
            if (QTcpSocket* s = FServeurSocket->nextPendingConnection()) {
                try {
                    AccepterConnexionServeur(s);
                } catch (const std::exception& e) {
                    GestionExceptionErreurCommunication(s, e);
                }
            }
    });
    // There is no instance when the object is built before the application. At quit, a synchronous
    // wait must be ended or its nested loop would hold up the exit.
    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, Contexte(), [this] {
            FFinApplication = true;
            AbandonnerOrdreSynchrone();
        });
    DefinirOrdreReseau(CM_ENVOYER_IDENT_CONNEXION,
                       TypeTraitementOrdre::Methode<&TCommunicationTcpClient::TraiterEnvoyerIdentConnexion>(this));
    // Start and end notices share one handler, which tells them apart by the order ID it receives.
    DefinirOrdreReseau(CM_DEBUT_REQUETE,
                       TypeTraitementOrdre::Methode<&TCommunicationTcpClient::TraiterDebutFinRequete>(this));
    DefinirOrdreReseau(CM_FIN_REQUETE, TypeTraitementOrdre::Methode<&TCommunicationTcpClient::TraiterDebutFinRequete>(this));
    DefinirOrdreReseau(CM_REPONDRE_TRAITEMENT_LONG,
                       TypeTraitementOrdre::Methode<&TCommunicationTcpClient::TraiterRepondreTraitementLong>(this));
    DefinirOrdreReseau(CM_TRAITEMENT_LONG_MODIFIE,
                       TypeTraitementOrdre::Methode<&TCommunicationTcpClient::TraiterTraitementLongModifie>(this));
}

TCommunicationTcpClient::~TCommunicationTcpClient()
{
    FEnDestruction = true;
    if (FActif)
        Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    // Waits still on the stack end when their loop returns.
    ReveillerAttentes();
    // The slots capture this, and destroying a socket that is still connected can emit
    // disconnected. They are cut here so that none runs on a partly destroyed object.
    if (FSocket)
        FSocket->disconnect(Contexte());
    if (FSocketServeur)
        FSocketServeur->disconnect(Contexte());
    FServeurSocket->disconnect(Contexte());
}

uint16_t TCommunicationTcpClient::PortEcoute() const
{
    // This is the port really bound: when listen is given port 0 the system picks one, which
    // differs from the configured value.
    return FServeurSocket->isListening() ? FServeurSocket->serverPort() : 0;
}

// Must run while the socket is still the current one. After FSocket.release() or
// FSocketServeur.clear(), SocketCourant no longer returns it, the comparison fails and the queue
// is not handed back.
void TCommunicationTcpClient::RendreFile(QTcpSocket* ASocket)
{
    // The queue is the current socket's.
    if (ASocket && ASocket == SocketCourant() && FBuffersCommunication[FluxEmission])
        RendreFileAuSocket(ASocket, *FBuffersCommunication[FluxEmission]);
}

QTcpSocket* TCommunicationTcpClient::SocketCourant() const
{
    // In MC_ServeurClient mode FSocket also exists but is not dialled, so it must not be taken for
    // the link. The result is null until the server has called.
    return FModeConnexion == TypeModeConnexion::MC_ServeurClient ? FSocketServeur.data() : FSocket.get();
}

void TCommunicationTcpClient::CreerSocket()
{
    // An earlier socket gets its queue back first, then release() passes it to FermerEnDouceur.
    // Signals from it can therefore still arrive, which is why later handlers compare sockets.
    if (FSocket) {
        RendreFile(FSocket.get());
        FermerEnDouceur(FSocket.release());
    }
    FSocket = std::make_unique<QTcpSocket>();
    QTcpSocket* s = FSocket.get();
    s->setProxy(QNetworkProxy::NoProxy);
    // 1 << 20 is 1,048,576 bytes. Once that much is unread, Qt stops taking data from the system
    // and TCP flow control slows the sender.
    s->setReadBufferSize(1 << 20);
    BrancherSocket(s);
    QObject::connect(s, &QTcpSocket::connected, Contexte(), [this, s] {
        try {
            ConnexionSocket(s);
        } catch (const std::exception& e) {
            GestionExceptionErreurCommunication(s, e);
        }
    });
    // Qt calls these slots in the order they are connected: the orderly close is queued first,
    // then PerteLien deals with waits that could block that close. An error and a disconnection
    // can both report the same loss, and FLienPerdu lets only the first through.
    QObject::connect(s, &QTcpSocket::disconnected, Contexte(), [this, s] { DeconnexionApresReception(s); });
    QObject::connect(s, &QTcpSocket::disconnected, Contexte(), [this, s] { PerteLien(s); });
    QObject::connect(s, &QAbstractSocket::errorOccurred, Contexte(), [this, s] { PerteLien(s); });
    FConnecte = false;
    // A loss recorded on the previous link would otherwise hide the first loss of this one.
    FLienPerdu = false;
    TCommunicationTcp::CreerSocket();
}

// Covers only the dialled socket; DesactiverCommunication closes the accepted one itself. With no
// socket held it just resets state, so the failure path of an activation can call it too.
void TCommunicationTcpClient::LibererSocket()
{
    FConnecte = false;
    TCommunicationTcp::LibererSocket();
    if (FSocket) {
        RendreFile(FSocket.get());
        FermerEnDouceur(FSocket.release());
    }
}

// A true result means the attempt has started, not that the link is up. connectToHost is
// asynchronous, and FConnecte turns true later, in ConnexionSocket or AccepterConnexionServeur.
// Listening, in contrast, succeeds or fails on the spot.
bool TCommunicationTcpClient::ActiverCommunication()
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpClient(%x).ActiverCommunication (port serveur = "
                                                   "\"%s\", adresse serveur = \"%s\") --->"),
                                    {objet, FPortDistant, FAdresseDistant}, 1);
    bool r = false;
    try {
        // Comes before the buffers are replaced: CreerSocket hands the old socket its queue, which
        // is still in the old emission buffer.
        CreerSocket();
        // Back to 0 so that a non-zero ident given on the new link counts as new, even if it
        // equals the one of the previous link.
        FIdentConnexionDirecte = FIdentConnexionServeurDonnees = FIdentConnexionQuatrieme = 0;
        // A fresh link starts with empty buffers; a pass still running keeps
        // the old ones.
        FBuffersCommunication = {TRefBufferDynamique::Creer(), TRefBufferDynamique::Creer()};
        if (FModeConnexion == TypeModeConnexion::MC_ClientServeur) {
            const uint16_t port = ConvertirPort(FPortDistant, QStringLiteral("tcp"));
            // Spaces are removed everywhere, not only at the ends. A literal IPv4 address is then
            // dialled without a name look-up; other text, IPv6 literals included, goes to Qt as a
            // host name.
            const QString destination = QString(FAdresseDistant).remove(u' ');
            QHostAddress ip;
            if (ip.setAddress(destination) && ip.protocol() == QAbstractSocket::IPv4Protocol)
                FSocket->connectToHost(ip, port);
            else
                FSocket->connectToHost(destination, port);
        } else {
            const uint16_t port = ConvertirPort(FPortLocal, QStringLiteral("tcp"));
            // Text that does not parse as an address, blank text included, gives a null
            // QHostAddress and so selects all IPv4 interfaces.
            QHostAddress adresse(FAdresseLocal.trimmed());
            if (adresse.isNull())
                adresse = QHostAddress::AnyIPv4;
            // The exception does not leave the method: the catch below turns it into a false
            // result, followed by the clean-up.
            if (!FServeurSocket->listen(adresse, port))
                throw EActivationImpossible(TypeDefinitionProtocole::TCP, port,
                                            CodeErreurSocket(FServeurSocket->serverError()));
        }
        r = TCommunicationTcp::ActiverCommunication();
    } catch (const std::exception&) {
        r = false;
    }
    if (!r) {
        // Undoes both modes, whichever was tried. It also runs when the base class refuses after
        // the socket has been dialled or the port opened.
        FServeurSocket->close();
        LibererSocket();
    }
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpClient(%x).ActiverCommunication () <---"), {objet}, 1);
    return r;
}

bool TCommunicationTcpClient::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpClient(%x).DesactiverCommunication () --->"),
                                    {objet}, 1);
    // Read before LibererSocket clears FConnecte, since it decides at the end whether this side
    // must announce the disconnection.
    const bool etaitConnecte = FConnecte;
    const bool r = TCommunicationTcp::DesactiverCommunication(AMode);
    LibererSocket();
    FServeurSocket->close();
    if (FSocketServeur) {
        // The queue goes back before the pointer is cleared, as RendreFile accepts only the
        // current socket. Clearing it then lets a later activation accept a new call, which is
        // refused while one is held.
        RendreFile(FSocketServeur.data());
        FermerEnDouceur(FSocketServeur.data());
    }
    FSocketServeur.clear();
    // What the link's queue held goes before the transport lets it go.
    ViderFermeturesArret();
    // The next link must start from the initial stream format, not from what SetInfosFlux stored
    // for this one.
    InitialiserInfosFlux(FInfosFluxDonnees);
    // A synchronous order still waiting ends here with a false result, as its answer can no longer
    // arrive.
    AbandonnerOrdreSynchrone();
    // Closed from this side: the socket's close event is not coming.
    if (etaitConnecte)
        SignalerDeconnexion(FIdentConnexionDirecte, 0);
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpClient(%x).DesactiverCommunication () <---"),
                                    {objet}, 1);
    return r;
}

void TCommunicationTcpClient::ConnexionSocket(QTcpSocket*)
{
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpClient.ConnexionSocket() --->"), 2);
    FCodeErreur = 0;
    // Set before the signal so that its handlers already see a connected link. The server assigns
    // the ident later, through TraiterEnvoyerIdentConnexion.
    FConnecte = true;
    SignalerConnexion(FIdentConnexionDirecte, 0);
    DemarrerKeepAlive();
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpClient.ConnexionSocket() <---"), 2);
}

void TCommunicationTcpClient::AccepterConnexionServeur(QTcpSocket* ASocket)
{
    FCodeErreur = 0;
    // Only the first call of the server counts.
    if (FSocketServeur || !FActif) {
        // Calls that come while a link is held, or while communication is inactive, are closed at
        // once and leave the existing link untouched.
        FermerEtLiberer(ASocket);
        return;
    }
    // Stored before the socket is wired and announced, because GetInfosConnexion and SocketCourant
    // recognise only the stored one.
    FSocketServeur = ASocket;
    ASocket->setReadBufferSize(1 << 20);
    BrancherSocket(ASocket);
    QObject::connect(ASocket, &QTcpSocket::disconnected, Contexte(),
                     [this, ASocket] { DeconnexionApresReception(ASocket); });
    QObject::connect(ASocket, &QTcpSocket::disconnected, Contexte(), [this, ASocket] { PerteLien(ASocket); });
    QObject::connect(ASocket, &QAbstractSocket::errorOccurred, Contexte(), [this, ASocket] { PerteLien(ASocket); });
    FConnecte = true;
    FLienPerdu = false;
    SignalerConnexion(FIdentConnexionDirecte, 0);
    DemarrerKeepAlive();
}

void TCommunicationTcpClient::DeconnexionApresReception(QTcpSocket* ASocket)
{
    // The link goes once the frames received are handed over; a socket
    // replaced meanwhile is no longer the link.
    ApresReception(ASocket, [this, s = QPointer<QTcpSocket>(ASocket)] {
        // s is null if the socket was deleted while this waited. After a deactivation neither
        // pointer holds it any more, so a late close is not processed a second time.
        if (!s || (s != FSocket.get() && s != FSocketServeur))
            return;
        try {
            DeconnexionSocket(s);
        } catch (const std::exception&) {
            // The link is down either way.
        }
    });
}

void TCommunicationTcpClient::PerteLien(QTcpSocket* ASocket)
{
    // A connect that fails is no loss: nothing waited on it.
    if (!FActif || ASocket != SocketCourant() || std::exchange(FLienPerdu, true))
        return;
    // The close waits behind the frames received, one of which may be in a
    // handler that waits for an answer in a nested loop (or the stop's
    // drain that would run it): what was received is handed over here,
    // and what still waits ends, from the loop's next turn.
    PlanifierTraitement([this, s = QPointer<QTcpSocket>(ASocket), vivant = QPointer<QObject>(Contexte())] {
        // The state is tested again because this runs on a later turn, when the object, the socket
        // or the activation may be gone.
        if (!vivant || !s || s != SocketCourant() || !FActif)
            return;
        // An error the socket outlived is no loss.
        if (s->state() == QAbstractSocket::ConnectedState) {
            // Cleared so that a real loss later on is still handled.
            FLienPerdu = false;
            return;
        }
        // Comes before the waits are abandoned, since one of these frames may be the awaited
        // answer, and that order should then succeed. Its handlers can also destroy the object or
        // change the link, hence the second test.
        RemettreReceptions(s);
        if (!vivant || s != SocketCourant())
            return;
        AbandonnerOrdreSynchrone();
        SignalerPerteLien();
    });
}

void TCommunicationTcpClient::DeconnexionSocket(QTcpSocket*)
{
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpClient.DeconnexionSocket() --->"), 2);
    // Cleared before Desactiver so that DesactiverCommunication finds no live connection and stays
    // silent. The disconnection is then announced once, below, after the teardown.
    FConnecte = false;
    if (FActif)
        Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    SignalerDeconnexion(FIdentConnexionDirecte, 0);
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpClient.DeconnexionSocket() <---"), 2);
}

// Makes a synchronous order fail at once when there is no socket. ChoisirDestinataires calls it
// during the send, the order becomes finished but not OK, and the wait returns without running a
// loop until its timeout.
void TCommunicationTcpClient::SocketNonConnecte()
{
    AbandonnerOrdreSynchrone();
}

void TCommunicationTcpClient::FermerSocket(QTcpSocket*, TypeModeDeconnexionApplicatif AMode)
{
    // With a single link, closing its socket amounts to stopping the whole communication.
    Desactiver(AMode);
}

void TCommunicationTcpClient::SignalerMauvaisFormat(const sockaddr_in& AAdresse, const QString& AIdentMachine,
                                                    const QString& ARaison)
{
    // The link is dropped before the base class reports the bad frame, so whoever handles the
    // report finds communication already stopped.
    Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun);
    TCommunicationTcp::SignalerMauvaisFormat(AAdresse, AIdentMachine, ARaison);
}

void TCommunicationTcpClient::SendHeartBeat()
{
    EnvoyerOrdre(DuClient(0), CM_HEART_BIT);
}

// One link means one pair of formats, so the socket argument plays no part here or in
// SetInfosFlux.
TypeInfosFluxDonnees TCommunicationTcpClient::GetInfosFlux(QTcpSocket*)
{
    return FInfosFluxDonnees;
}

void TCommunicationTcpClient::SetInfosFlux(QTcpSocket*, const TypeInfosFluxDonnees& AInfosFlux)
{
    FInfosFluxDonnees = AInfosFlux;
}

// ASens indexes both the format and the buffer arrays, so it must be one of the two flow
// directions. On a false result AInfos is left unchanged.
bool TCommunicationTcpClient::GetInfosConnexion(QTcpSocket* ASocket, int ASens, TInfosConnexion& AInfos)
{
    // A socket of an earlier link is no longer ours.
    if (!ASocket || ASocket != SocketCourant())
        return false;
    AInfos.IdentConnexion = 0;
    AInfos.Flux = FInfosFluxDonnees.Format[ASens];
    AInfos.Buffer = FBuffersCommunication[size_t(ASens)];
    AInfos.Host.clear();
    AInfos.Adresse = AdresseDuPair(ASocket);
    return true;
}

// There is at most one recipient. With none, because of the exchange kind or a missing socket, the
// frame is dropped without an error.
void TCommunicationTcpClient::EmettreTrame(const QByteArray& ATrame, const TypeInfosEchange& AInfosEchange)
{
    std::vector<TDestinataire> d;
    ChoisirDestinataires(AInfosEchange, d);
    if (!d.empty())
        EnvoyerDonnees(d.front().Socket, PreparerTrameEmission(ATrame, FInfosFluxDonnees));
}

void TCommunicationTcpClient::ChoisirDestinataires(const TypeInfosEchange& AInfosEchange,
                                                   std::vector<TDestinataire>& ADestinataires)
{
    // The mask ignores the top bit: GE_Unique with 0x80 added still compares equal. Other kinds
    // get no recipient.
    if ((uint8_t(AInfosEchange.Genre) & 0x7F) != uint8_t(TypeGenreEchange::GE_Unique))
        return;
    QTcpSocket* s = SocketCourant();
    if (!s) {
        SocketNonConnecte();
        return;
    }
    ADestinataires.push_back({s, FInfosFluxDonnees.Format[FluxEmission]});
}

void TCommunicationTcpClient::DemanderIdentConnexion(int32_t AIdentLocal, const sockaddr_in& AAdresseLocale)
{
    // 4 bytes of ident plus 16 of sockaddr_in make 20. The ident is written little-endian, whereas
    // the address structure is copied as it lies in memory, with port and IP by convention in
    // network order.
    uint8_t p[20];
    qToLittleEndian<int32_t>(AIdentLocal, p);
    std::memcpy(p + 4, &AAdresseLocale, sizeof AAdresseLocale);
    EnvoyerOrdreRecord(DuClient(0), CM_DEMANDER_IDENT_CONNEXION, p, sizeof p);
}

// True means only that a well-formed answer arrived in time. Whether the server agreed is in
// FTraitementLongAccepte, set by TraiterRepondreTraitementLong.
bool TCommunicationTcpClient::EnvoyerDemandeTraitementLong(const TypeInfosEchange& AInfosEchange, bool AActiver,
                                                           const TypeChaineCourte200& AInfos, int ATempsMax)
{
    TypeEtatTraitementLong e;
    e.SetActive(AActiver);
    e.InfosDemandeur = AInfos;
    // The raw bytes of the structure are the message, so changing its layout changes the wire
    // format. TraiterTraitementLongModifie checks the same size on reception.
    const QByteArray p(reinterpret_cast<const char*>(&e), sizeof e);
    return EnvoyerOrdreSynchrone(AInfosEchange, CM_ENVOYER_TRAITEMENT_LONG, {p}, ATempsMax);
}

bool TCommunicationTcpClient::EnvoyerOrdreSynchrone(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID,
                                                    int ATempsMax, uint8_t AVersion)
{
    return EnvoyerOrdreSynchrone(AInfosEchange, AOrdreID, QList<QByteArray>{}, ATempsMax, AVersion);
}

// Sends an order and blocks the caller, not the event loop, until ValiderOrdreSynchrone or
// AbandonnerOrdreSynchrone is called. An answer handler must therefore call one of them, or only
// the timeout or a stop ends the wait.
bool TCommunicationTcpClient::EnvoyerOrdreSynchrone(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID,
                                                    const QList<QByteArray>& ABuffer, int ATempsMax, uint8_t AVersion)
{
    const QPointer<QObject> vivant(Contexte());
    // One pending send at a time: a second one waits for the first.
    if (!FOrdreSynchroneTermine && !AttendreOrdreSynchrone(0))
        return false;
    if (!vivant || FFinApplication)
        return false;
    // Saved for an outer send whose handler made this one. Say the outer order succeeded: OK is
    // true, this send fails and sets it to false, and restoring true lets the outer call still
    // read its own result.
    const bool memoOK = FOrdreSynchroneOK;
    // Marked pending before the send, because the send itself may end the order, for instance when
    // there is no socket.
    FOrdreSynchroneTermine = false;
    EnvoyerOrdre(AInfosEchange, AOrdreID, ABuffer, AVersion);
    if (!vivant)
        return false;
    AttendreOrdreSynchrone(ATempsMax);
    if (!vivant)
        return false;
    const bool resultat = FOrdreSynchroneTermine && FOrdreSynchroneOK;
    FOrdreSynchroneOK = memoOK;
    return resultat;
}

// Returns false when the application is ending or the object has died; true says nothing about the
// order's success, which is in FOrdreSynchroneOK. ATempsMax is in milliseconds, and 0 or less sets
// no time limit.
bool TCommunicationTcpClient::AttendreOrdreSynchrone(int ATempsMax)
{
    const QPointer<QObject> vivant(Contexte());
    if (FOrdreSynchroneTermine)
        return true;
    QEventLoop boucle;
    QTimer minuterie;
    if (ATempsMax > 0) {
        minuterie.setSingleShot(true);
        // The timeout abandons the order instead of just quitting the loop: a bare quit would
        // leave it unfinished and be taken below for the application leaving.
        QObject::connect(&minuterie, &QTimer::timeout, &boucle, [this] { AbandonnerOrdreSynchrone(); });
        minuterie.start(ATempsMax);
    }
    // Over a link lost, or during a stop's drain, no answer comes.
    if (!AttenteReponsePossible()) {
        AbandonnerOrdreSynchrone();
        return !FFinApplication;
    }
    // Waits can nest, so each loop is registered and ReveillerAttentes can reach them all. An
    // outer loop returns only after the inner ones have unwound.
    FAttentes.push_back(&boucle);
    // Asked to end: abandoned, as at the application's end.
    TFinSurDemande fin(&boucle, [this] {
        FFinApplication = true;
        AbandonnerOrdreSynchrone();
    });
    // The answer may already sit in the buffer behind the frame whose
    // handler waits here: no new bytes would announce it.
    if (QTcpSocket* s = SocketCourant())
        PlanifierLecture(s);
    // The flag decides, not the quit: a quit() received before exec() starts is lost, so an order
    // already finished must not enter the loop.
    while (!FOrdreSynchroneTermine) {
        if (FFinApplication) {
            AbandonnerOrdreSynchrone();
            break;
        }
        boucle.exec();
        // The destructor woke this loop. FAttentes is gone with the object, so the method leaves
        // without touching any member.
        if (!vivant)
            return false;
        // Woken with nothing ended: the application is leaving its loops.
        if (!FOrdreSynchroneTermine)
            FFinApplication = true;
    }
    // boucle lives on this stack frame; left in the list, its pointer would dangle and the next
    // wake-up would use it.
    FAttentes.erase(std::remove(FAttentes.begin(), FAttentes.end(), &boucle), FAttentes.end());
    return !FFinApplication;
}

void TCommunicationTcpClient::ReveillerAttentes()
{
    // quit() only asks a loop to return, so the list does not change during this pass. Each wait
    // removes its own entry.
    for (QEventLoop* b : FAttentes)
        b->quit();
}

void TCommunicationTcpClient::ValiderOrdreSynchrone(TObject*)
{
    // Both flags are set before the wake-up, as the waiting code reads them as soon as its loop
    // returns.
    FOrdreSynchroneTermine = true;
    FOrdreSynchroneOK = true;
    ReveillerAttentes();
}

// Can be called with nothing pending: it then only leaves the last result at false. The stop, link
// loss and timeout paths rely on this and do not check first.
void TCommunicationTcpClient::AbandonnerOrdreSynchrone(TObject*)
{
    FOrdreSynchroneTermine = true;
    FOrdreSynchroneOK = false;
    ReveillerAttentes();
}

void TCommunicationTcpClient::VerrouillerMaJBase()
{
    // Set before the hook runs, so that the hook sees the lock already in force.
    FVerrouillageMaJBase = true;
    if (FOnMaJBaseVerrouillee)
        FOnMaJBaseVerrouillee(this);
}

// FEnMAJBase is true only while the hook runs, and the lock stays on until it returns. If the hook
// throws, both flags are cleared before the exception goes on, so the base does not remain locked.
void TCommunicationTcpClient::DeverrouillerMaJBase(bool AJouerCommandes)
{
    FEnMAJBase = true;
    try {
        if (FOnDeverrouillageMaJBase)
            FOnDeverrouillageMaJBase(AJouerCommandes);
    } catch (...) {
        FEnMAJBase = false;
        FVerrouillageMaJBase = false;
        throw;
    }
    FEnMAJBase = false;
    FVerrouillageMaJBase = false;
}

// The result says whether the state changed: setting true twice returns true, then false. The
// client and server states are kept apart, and ChangerTraitementLongServeur follows the same rule.
bool TCommunicationTcpClient::ChangerTraitementLongClient(bool AValeur, int32_t)
{
    if (FTraitementLongEnCours == AValeur)
        return false;
    FTraitementLongEnCours = AValeur;
    return true;
}

bool TCommunicationTcpClient::ChangerTraitementLongServeur(bool AValeur)
{
    if (FTraitementLongEnCoursServeur == AValeur)
        return false;
    FTraitementLongEnCoursServeur = AValeur;
    return true;
}

bool TCommunicationTcpClient::TraiterEnvoyerIdentConnexion(const sockaddr_in&, const TypeInfosEchange& AInfosEchange,
                                                           uint32_t, const uint8_t* AParametre, uint32_t ATaille)
{
    int32_t a = 0, b = 0, c = 0, d = 0;
    // Two layouts are accepted. Eight bytes holding 0 and 7 give a = 0 and b = c = d = 7; sixteen
    // bytes fill the four values separately. Any other length is ignored.
    if (ATaille == 8) {
        a = qFromLittleEndian<int32_t>(AParametre);
        b = c = d = qFromLittleEndian<int32_t>(AParametre + 4);
    } else if (ATaille == 16) {
        a = qFromLittleEndian<int32_t>(AParametre);
        b = qFromLittleEndian<int32_t>(AParametre + 4);
        c = qFromLittleEndian<int32_t>(AParametre + 8);
        d = qFromLittleEndian<int32_t>(AParametre + 12);
    } else {
        return true;
    }
    // Only a zero first value updates this link's own idents. The last two are stored even for a
    // repeated order, while an unchanged b stops before the callbacks run again.
    if (a == 0) {
        FIdentConnexionServeurDonnees = c;
        FIdentConnexionQuatrieme = d;
        if (b == FIdentConnexionDirecte)
            return true;
        // The ident kept is the one from the exchange header, not b, although b is what the next
        // order is compared with.
        FIdentConnexionDirecte = AInfosEchange.IdentConnexion;
    }
    const QPointer<QObject> vivant(Contexte());
    if (FSurAffectationIdentConnexion)
        FSurAffectationIdentConnexion(a, b);
    if (vivant)
        SignalerCommunicationPrete(a, b);
    // The callbacks may have destroyed the object or stopped communication, so both are checked
    // before sending.
    if (vivant && a == 0 && FActif)
        EnvoyerHostClient(DuClient(0));
    return true;
}

bool TCommunicationTcpClient::TraiterDebutFinRequete(const sockaddr_in&, const TypeInfosEchange&, uint32_t AOrdreId,
                                                     const uint8_t* AParametre, uint32_t ATaille)
{
    // The ident is 32 bits: a shorter notice names no connection.
    if (ATaille < 4)
        return true;
    const int32_t emetteur = qFromLittleEndian<int32_t>(AParametre);
    // Anything but CM_DEBUT_REQUETE is treated as an end notice, which holds because the
    // constructor registers this method for those two orders alone. Registering a third would need
    // a new case here.
    const TCrochet<void(int32_t)>& e = AOrdreId == CM_DEBUT_REQUETE ? FOnReceptionDebutRequete : FOnReceptionFinRequete;
    if (e)
        e(emetteur);
    return true;
}

bool TCommunicationTcpClient::TraiterRepondreTraitementLong(const sockaddr_in&, const TypeInfosEchange&, uint32_t,
                                                            const uint8_t* AParametre, uint32_t ATaille)
{
    // A single byte of 0 is a refusal but still a valid answer: the waiting send returns true and
    // FTraitementLongAccepte is false. Any other length makes the send itself fail.
    if (ATaille == 1) {
        FTraitementLongAccepte = AParametre[0] != 0;
        ValiderOrdreSynchrone();
    } else {
        FTraitementLongAccepte = false;
        AbandonnerOrdreSynchrone();
    }
    return true;
}

bool TCommunicationTcpClient::TraiterTraitementLongModifie(const sockaddr_in&, const TypeInfosEchange&, uint32_t,
                                                           const uint8_t* AParametre, uint32_t ATaille)
{
    // The exact size is required before reading. The active flag is taken from the first byte, so
    // it must stay at the head of the structure.
    if (ATaille == sizeof(TypeEtatTraitementLong))
        SetTraitementLongEnCours(AParametre[0] != 0, TypeGenreProcess::GP_Serveur, 0);
    return true;
}

bool TCommunicationTcpClient::TraiterEnvoyerHost(const sockaddr_in& AAdresseDistant,
                                                 const TypeInfosEchange& AInfosEchange, uint32_t,
                                                 const uint8_t* AParametre, uint32_t ATaille)
{
    const TypeEnvoiHostServeur h = ConvertirHostServeur(AParametre, ATaille);
    return SignalerReceptionHostServeur(AInfosEchange.IdentConnexion, AAdresseDistant, h);
}

bool TCommunicationTcpClient::TraiterDemanderHost(const sockaddr_in&, const TypeInfosEchange&, uint32_t,
                                                  const uint8_t*, uint32_t)
{
    // Sends the same host information as after an ident assignment, this time at the server's
    // request.
    EnvoyerHostClient(DuClient(0));
    return true;
}

} // namespace sorv

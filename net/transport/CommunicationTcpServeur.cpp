/*
 * Runs the listening side of the TCP transport and keeps one row per connection in
 * FTableClientConnecte. A socket taken by Accepter goes through ConnexionSocket, which asks for
 * permission and has CreerClientDeSocket add the row; GetInfosConnexion then finds that row for
 * the reads and sends. Clients that the server calls itself enter the same table through
 * ClientContacte, and connections carried by an intermediary get a row with a parent but no
 * socket. Rows are mostly handled as copies, so a change counts only once it is written back with
 * Modifier. A close goes through DeconnecterClientNumero, DeconnexionSocket and
 * ClientNumeroDeconnecte, which removes the row and those it carries. Activation builds the table
 * before it listens, and a failure undoes both.
 */
#include "net/transport/CommunicationTcpServeur.h"

#include "core/object/ExceptionIgnoree.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "net/wire/HorlogeReseau.h"
#include "net/wire/IPAddress.h"
#include "net/wire/TraceSimple.h"
#include "net/wire/UtilitairesReseau.h"
#include "store/users/AccesBaseUtilisateurs.h"
#include "store/users/ArticlesInitiauxUTI.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSet>
#include <QSocketNotifier>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorv {

namespace {

// The article number of the users base's profile of that ident when it is
// loaded, else 0.
Cardinal NumeroProfilServeurCharge(uint32_t AIdentProfilServeur)
{
    // Without a profile table the number stays 0, and the test on n below then also keeps a null
    // profils from being used.
    TXiProfilServeur* profils = GetXiProfilsServeur();
    const Cardinal n = profils ? profils->NumeroParIdent(AIdentProfilServeur) : 0;
    TypeProfilServeur p;
    return n != 0 && profils->Lire(n, p) && p.Charge ? n : 0;
}

// Timers and sockets held by rows are freed from the event loop: a row may
// go while one of them is emitting. Their parent is the transport's context,
// so that whatever the loop did not free goes with the transport.
template <class T>
std::shared_ptr<T> PartageLibereParBoucle(T* AObjet)
{
    // The QPointer tells whether the parent context has already deleted the object: the last
    // shared_ptr may go after it, and a second deletion would follow without this test.
    return std::shared_ptr<T>(AObjet, [o = QPointer<T>(AObjet)](T*) {
        if (!o)
            return;
        // A timer waiting for its deferred deletion could still fire for a row that is gone, so it
        // is stopped at once.
        if (auto* t = qobject_cast<QTimer*>(o.data()))
            t->stop();
        o->deleteLater();
    });
}

// A connection's inactivity timer, which also ends the time a connection
// has to log in. The loop keeps every timer of the thread (one per
// connection) in one list that a restart walks, so a read only notes its
// time, and an expiry that comes before a deadline is set again for what is
// left.
class TTimerInactivite : public QTimer {
public:
    // ADelaiLogin: 0 when the connection has no time limit to log in.
    TTimerInactivite(QObject* AParent, int AIntervalle, int ADelaiLogin)
        : QTimer(AParent), FIntervalle(AIntervalle), FDelaiLogin(std::max(ADelaiLogin, 0))
    {
        // The first expiry comes at the nearer deadline: with an interval of 60000 and a login
        // delay of 10000 the timer is set to 10000, and Echeances then sets it for what remains.
        setInterval(FDelaiLogin > 0 ? std::min(FIntervalle, FDelaiLogin) : FIntervalle);
        FActivite.start();
        FConnexion.start();
    }

    void NoterActivite() { FActivite.start(); }
    // Logged in: the login delay no longer applies.
    void FinirDelaiLogin() { FDelaiLogin = 0; }

    // What fell due at this expiry: a whole interval since the last activity
    // (AInactivite), the login delay since the connection (ALogin, once).
    // The timer is set for the next deadline.
    void Echeances(bool& AInactivite, bool& ALogin)
    {
        // With an interval of 60000 and a last read 45000 ms ago, 15000 remain: nothing is due and
        // the timer is set to 15000, so that it expires a whole interval after that read.
        qint64 prochaine = FIntervalle - FActivite.elapsed();
        AInactivite = prochaine <= 0;
        // FActivite is not restarted here, so a connection that stays silent is reported inactive
        // again at the following expiry. This is what lets a failed disconnection be tried again.
        if (AInactivite)
            prochaine = FIntervalle;
        ALogin = false;
        // The login delay runs from the connection and not from the last read: a peer that keeps
        // sending without logging in does not push it back.
        if (FDelaiLogin > 0) {
            const qint64 reste = FDelaiLogin - FConnexion.elapsed();
            if (reste <= 0) {
                ALogin = true;
                // Cleared so that ALogin is reported once. The inactivity deadline stays in force:
                // with 60000 and 10000 and no read at all, the login falls due at 10000 and the
                // timer is set to the 50000 left.
                FDelaiLogin = 0;
            } else {
                prochaine = std::min(prochaine, reste);
            }
        }
        // QTimer repeats by itself, so nothing is needed when a whole interval passed and the
        // timer already has that period. Otherwise start() gives it the new period, which also
        // puts the full interval back after a shortened wait.
        if (prochaine != interval() || !AInactivite)
            start(int(prochaine));
    }

private:
    // Both are in milliseconds; FDelaiLogin is 0 when there is no limit, when it has been reported
    // or when the login ended it.
    int FIntervalle;
    int FDelaiLogin;
    // Restarted by each read that GetInfosConnexion serves.
    QElapsedTimer FActivite;
    // Started once in the constructor: the login delay is measured from there.
    QElapsedTimer FConnexion;
};

// Looks at the row's status and not at its socket: a peer whose socket is open but whose status is
// not granted counts as not connected, which is how the login limit and the broadcasts see it.
bool EstConnecte(const TypeClientIP& AClient)
{
    return EstStatutAccorde(AClient.Statut);
}

// A connection with a socket of its own is created as its own parent, for example 7 with parent 7.
// One carried by connection 7 has parent 7 and another ident, such as 9.
bool EstPrimaire(const TypeClientIP& AClient)
{
    return AClient.IdentConnexionParent == AClient.IdentConnexion;
}

// The text used in the traces; the port is left out.
QString TexteAdresse(const sockaddr_in& A)
{
    const auto o = TIPAddress(A.sin_addr.s_addr).GetAddressBytes();
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

} // namespace

SORV_DEFINIR_CLASSE(TCommunicationTcpServeur, TCommunicationTcp, nullptr, nullptr)

TCommunicationTcpServeur::TCommunicationTcpServeur(IBlackListageEvenements* ABlackList)
    : TCommunicationTcp(ABlackList),
      FTableClientAContacter(New<TXiClientAContacter>()),
      FTimerConnexionClients(std::make_unique<QTimer>()), FTimerRepriseAcceptation(std::make_unique<QTimer>())
{
    // A client that does not read its answers is not read either.
    FSeuilHautEmissionConnexion = SeuilHautEmissionConnexionDefaut;
    // One pause gives one resumption, and a start() during a pause only moves its end.
    // ClientNumeroDeconnecte uses this to bring the resumption forward.
    FTimerRepriseAcceptation->setSingleShot(true);
    QObject::connect(FTimerRepriseAcceptation.get(), &QTimer::timeout, Contexte(), [this] {
        // The notifier may have been dropped by LibererSocket since the pause began.
        if (FNotificateurAcceptation)
            FNotificateurAcceptation->setEnabled(true);
    });
    FGenreApplication = TypeGenreProcess::GP_Serveur;
    FKeepAlive = false;
    FTimerConnexionClients->setInterval(IntervalleClientsAContacterDefaut);
    // Nothing may be thrown out of a slot into Qt's event loop, so a round's failure stops here.
    QObject::connect(FTimerConnexionClients.get(), &QTimer::timeout, Contexte(), [this] {
        try {
            ContacterClients();
        } catch (const std::exception&) {
            // The next round retries.
        }
    });
    // The handlers are bound to this object and apply to the two orders that clients send to a
    // server: a request for a carried connection's ident, and a change of long processing.
    DefinirOrdreReseau(CM_DEMANDER_IDENT_CONNEXION,
                       TypeTraitementOrdre::Methode<&TCommunicationTcpServeur::TraiterDemandeIdentConnexion>(this));
    DefinirOrdreReseau(CM_ENVOYER_TRAITEMENT_LONG,
                       TypeTraitementOrdre::Methode<&TCommunicationTcpServeur::TraiterEnvoyerTraitementLong>(this));
}

TCommunicationTcpServeur::~TCommunicationTcpServeur()
{
    // Deactivation is done here and not left to the base destructor: from there, virtual calls
    // would no longer reach this class's overrides, which free the listener and the rows.
    FEnDestruction = true;
    if (FActif)
        Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    // Does nothing when the deactivation has already emptied the table; it is needed for a table
    // installed while the transport was inactive.
    ViderTable();
    if (FTableClientAContacter) {
        // The shared pointers are copied first, so that the sockets outlive the walk. Cutting
        // their signals to the context keeps the lambdas, which capture this, from being called
        // while the object is being destroyed.
        std::vector<std::shared_ptr<QTcpSocket>> sockets;
        for (const TypeClientAContacter& c : FTableClientAContacter->Articles())
            sockets.push_back(c.Socket);
        for (auto& s : sockets)
            if (s)
                s->disconnect(Contexte());
    }
    // Accepted sockets are children of the listener and may still be closing after their row went.
    // Their signals are cut for the same reason before the listener deletes them.
    if (FServeurSocket)
        for (QTcpSocket* s : FServeurSocket->findChildren<QTcpSocket*>())
            s->disconnect(Contexte());
}

void TCommunicationTcpServeur::SetIntervalleClientsAContacter(int AMs)
{
    // Setting the interval of a running timer restarts its wait, so the next round comes AMs
    // milliseconds from now.
    FTimerConnexionClients->setInterval(AMs);
}

uint16_t TCommunicationTcpServeur::GetPortNum() const
{
    // The port the listener really holds, not the text in FPortLocal; 0 as long as it does not
    // listen.
    return FServeurSocket && FServeurSocket->isListening() ? FServeurSocket->serverPort() : 0;
}

void TCommunicationTcpServeur::CreerSocket()
{
    // The listener is created once and kept from one activation to the next, as LibererSocket
    // closes it without deleting it. It is also the parent of the accepted sockets.
    if (!FServeurSocket) {
        FServeurSocket = std::make_unique<QTcpServer>();
        // Direct sockets only: a proxy look-up would start Qt's system-proxy thread.
        FServeurSocket->setProxy(QNetworkProxy::NoProxy);
        // Qt's backlog of 50 drops a burst's later connects, which the
        // clients then retry only a second later; the system caps it at
        // its own maximum (somaxconn).
        FServeurSocket->setListenBacklogSize(4096);
    }
    TCommunicationTcp::CreerSocket();
}

void TCommunicationTcpServeur::EcouterAcceptations()
{
    // Qt's listener keeps the first error its socket ever had, the empty
    // queue that ends each burst included: a later shortage of descriptors
    // then passes for that, and it tries again at every turn of the loop,
    // never said nor paused. The accepts are made here instead, each
    // failure seen as it is.
    FServeurSocket->pauseAccepting();
    // To be called after listen(): before that the listener has no descriptor to watch. The
    // notifier belongs to the context, and LibererSocket must drop it before that descriptor
    // closes.
    FNotificateurAcceptation = new QSocketNotifier(FServeurSocket->socketDescriptor(), QSocketNotifier::Read, Contexte());
    QObject::connect(FNotificateurAcceptation, &QSocketNotifier::activated, Contexte(), [this] { Accepter(); });
}

void TCommunicationTcpServeur::Accepter()
{
    // During a shortage, accepting again only once the reserve is whole:
    // the relay keeps descriptors for its own work.
    if (FPenurieDescripteurs && !ReserverDescripteur()) {
        // The reserve could be refilled only in part: what was opened is given back, since the
        // shortage lasts, and the next try comes after another pause.
        RendreDescripteurReserve();
        SuspendreAcceptation();
        return;
    }
    // A burst is taken in slices: the rest of the loop is served between
    // them, and the listener, still readable, comes back at the next turn.
    for (int i = 0; i < TrancheAcceptation; ++i) {
        // Tested at each turn, because the handlers called by ConnexionSocket may have deactivated
        // the transport, which clears the notifier, or an earlier step may have paused it.
        if (!FServeurSocket || !FNotificateurAcceptation || !FNotificateurAcceptation->isEnabled())
            return;
        // The flags apply to the accepted descriptor: it does not block, and a program started by
        // this process does not inherit it.
        const int fd = ::accept4(int(FServeurSocket->socketDescriptor()), nullptr, nullptr,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Copied at once, before another system call can change errno.
            const int numero = errno;
            switch (numero) {
            case EAGAIN:
#if EWOULDBLOCK != EAGAIN
            // Compiled only where the two codes differ: two equal case labels would not build.
            case EWOULDBLOCK:
#endif
                // Every waiting client taken: a later shortage is a new one.
                FPenurieDescripteurs = false;
                return;
            // The connection failed before it was taken (accept(2) hands
            // such errors on): the next one is there.
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
            case ENOPROTOOPT:
            case ENETDOWN:
            case ENETUNREACH:
            case EHOSTDOWN:
            case EHOSTUNREACH:
            case ENONET:
            case EPERM:
                // Goes on with the for loop and uses up one turn of the slice, so a run of failed
                // connections cannot hold the event loop either.
                continue;
            default:
                ErreurAcceptation(numero);
                return;
            }
        }
        // As a child of the listener, the socket is found by the destructor even once its row has
        // gone.
        auto* s = new QTcpSocket(FServeurSocket.get());
        if (!s->setSocketDescriptor(fd)) {
            // The socket did not take the descriptor over, so it is closed here; otherwise each
            // refusal would lose one.
            delete s;
            ::close(fd);
            continue;
        }
        // One connection's failure is handled on its own socket, and the slice goes on with the
        // next client.
        try {
            ConnexionSocket(s);
        } catch (const std::exception& e) {
            GestionExceptionErreurCommunication(s, e);
        }
    }
}

void TCommunicationTcpServeur::SuspendreAcceptation()
{
    // Not spun on: the listener starts again after a pause.
    if (FNotificateurAcceptation) {
        // While the notifier is off, new clients wait in the listener's queue. The timer is what
        // turns it on again, so the two lines go together.
        FNotificateurAcceptation->setEnabled(false);
        FTimerRepriseAcceptation->start(FDelaiRepriseAcceptation);
    }
}

void TCommunicationTcpServeur::ErreurAcceptation(int AErrno)
{
    // The four codes that mean a lack of resources are reported as such, any other as unknown.
    // Only EMFILE and ENFILE, the lack of descriptors, lead to the part below that gives the
    // reserve back.
    FCodeErreur = CodeErreurSocket(AErrno == EMFILE || AErrno == ENFILE || AErrno == ENOBUFS || AErrno == ENOMEM
                                       ? QAbstractSocket::SocketResourceError
                                       : QAbstractSocket::UnknownSocketError);
    FErreurEvenement = TypeErreurEvenement::eeAccept;
    // Out of descriptors: clients wait in the system's queue, and the
    // reserve goes to the relay's own work until the shortage ends. Said
    // once per shortage, with the limit that an operator can raise.
    if (AErrno == EMFILE || AErrno == ENFILE) {
        RendreDescripteurReserve();
        // The flag stays set through the following pauses, so later failures of the same shortage
        // say nothing more. It is cleared when Accepter finds the queue empty, or by
        // LibererSocket.
        if (!FPenurieDescripteurs) {
            FPenurieDescripteurs = true;
            rlimit limite{};
            // A question mark stands in the message for a limit that cannot be read or that is
            // infinite.
            const QString texteLimite =
                ::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY
                ? QString::number(qulonglong(limite.rlim_cur))
                : QStringLiteral("?");
            const QString message =
                QStringLiteral("Connexions refusées faute de descripteurs de fichiers (limite du processus : %1) : "
                               "acceptation suspendue %2 ms, puis reprise")
                    .arg(texteLimite)
                    .arg(FDelaiRepriseAcceptation);
            TTraceSimple::Tracer(NomTraceReseau, message, 1);
            IPtr<IJournauxEvenements> journaux;
            if (TryGetJournauxEvenements(journaux))
                journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie, message,
                                 QStringLiteral("TCommunicationTcpServeur"), 1);
        }
    }
    SuspendreAcceptation();
    // The handler works with a local code, which is stored after the try: FCodeErreur ends with
    // this value even when the handler throws.
    int32_t code = FCodeErreur;
    try {
        if (FSocketValide)
            SignalerErreurSocket(nullptr, FErreurEvenement, code);
    } catch (const std::exception&) {
        // The handler's failure changes nothing to the listener's.
    }
    FCodeErreur = code;
}

bool TCommunicationTcpServeur::ReserverDescripteur()
{
    // Opens only the slots that are empty, so it can be called again to complete a reserve. Each
    // slot is tried even after a failure: with {5, -1} and an open() that fails, 5 is kept and the
    // result is false.
    bool entiere = true;
    for (int& fd : FDescripteursReserve) {
        if (fd < 0)
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        entiere = entiere && fd >= 0;
    }
    return entiere;
}

void TCommunicationTcpServeur::RendreDescripteurReserve()
{
    // Marking a slot -1 makes a second call harmless: closing the same number twice could close a
    // descriptor that was opened in between for something else.
    for (int& fd : FDescripteursReserve) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TCommunicationTcpServeur::LibererSocket()
{
    // Undoes EcouterAcceptations and the reserve, and can be called when the activation stopped
    // half-way: each part is tested before it is released.
    RendreDescripteurReserve();
    // A pause left running would otherwise act on the notifier of the next activation.
    FTimerRepriseAcceptation->stop();
    // Before the listener's descriptor closes; freed by the loop, as a
    // handler of its own signal may get here.
    if (FNotificateurAcceptation) {
        FNotificateurAcceptation->setEnabled(false);
        FNotificateurAcceptation->deleteLater();
        // Accepter tests this pointer at each turn, so a deactivation from inside its loop ends
        // the slice there.
        FNotificateurAcceptation = nullptr;
    }
    FPenurieDescripteurs = false;
    TCommunicationTcp::LibererSocket();
    // Closed but not deleted: the accepted sockets that are still closing are its children.
    if (FServeurSocket)
        FServeurSocket->close();
}

void TCommunicationTcpServeur::ReconstruireTable()
{
    // The old rows and their sockets are closed before the new table replaces them. The notice
    // names no connection, hence the two zeros.
    ViderTable();
    FTableClientConnecte.reset(New<TXiClientConnecte>());
    NotifierChangementClientsConnectes(0, TypeGenreChangementClientsConnectes::GCCC_Initialisation, 0);
}

void TCommunicationTcpServeur::ViderTable()
{
    // Without a table there is no closing notice either: GCCC_Finalisation is sent once for each
    // table emptied here.
    if (!FTableClientConnecte)
        return;
    // The sockets are gathered during the walk and closed after it, since closing one may run
    // handlers that look in the table.
    std::vector<QTcpSocket*> sockets;
    for (const TypeClientIP& c : FTableClientConnecte->Articles()) {
        if (c.SocketClient) {
            sockets.push_back(c.SocketClient);
            // The row's output queue is handed to the socket before the loop below abandons the
            // buffers, so that the gentle close can still send what was waiting. Carried rows have
            // no socket and only have their buffers abandoned.
            if (const TRefBufferDynamique& file = c.BuffersCommunication[FluxEmission])
                RendreFileAuSocket(c.SocketClient, *file);
        }
        for (const TRefBufferDynamique& b : c.BuffersCommunication)
            if (b)
                b->Abandonner();
    }
    FTableClientConnecte.reset();
    // The idents marked as closing belonged to the rows just dropped.
    FEnFermeture.clear();
    // Rows are gone: their sockets close without coming back here.
    for (QTcpSocket* s : sockets)
        FermerSocketClient(s);
    NotifierChangementClientsConnectes(0, TypeGenreChangementClientsConnectes::GCCC_Finalisation, 0);
}

bool TCommunicationTcpServeur::ActiverCommunication()
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpServeur(%x).ActiverCommunication (port serveur = "
                                                   "\"%s\", adresse serveur = \"%s\") --->"),
                                    {objet, FPortLocal, FAdresseLocal}, 1);
    bool r = false;
    try {
        CreerSocket();
        // The table is there before anything can be accepted: without it CreerClientDeSocket gives
        // no ident and the client would be turned away.
        ReconstruireTable();
        FTimerConnexionClients->start();
        const uint16_t port = ConvertirPort(FPortLocal, QStringLiteral("tcp"));
        QHostAddress adresse(FAdresseLocal.trimmed());
        // An empty text, or one that is not a literal IP address such as a host name, gives a null
        // address, and the server then listens on all IPv4 interfaces.
        if (adresse.isNull())
            adresse = QHostAddress::AnyIPv4;
        if (!FServeurSocket->listen(adresse, port))
            throw EActivationImpossible(TypeDefinitionProtocole::TCP, port,
                                        CodeErreurSocket(FServeurSocket->serverError()));
        EcouterAcceptations();
        // The result is not looked at: a reserve that is incomplete at this point does not prevent
        // the activation.
        ReserverDescripteur();
        r = TCommunicationTcp::ActiverCommunication();
    } catch (...) {
        // Undone in the same order for an exception and for a base activation that returns false,
        // so that no timer, row or listener stays behind a failed activation. The original
        // exception goes on to the caller.
        FTimerConnexionClients->stop();
        ViderTable();
        LibererSocket();
        throw;
    }
    if (!r) {
        FTimerConnexionClients->stop();
        ViderTable();
        LibererSocket();
    }
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpServeur(%x).ActiverCommunication () <---"), {objet},
                                    1);
    return r;
}

bool TCommunicationTcpServeur::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpServeur(%x).DesactiverCommunication () --->"),
                                    {objet}, 1);
    const bool r = TCommunicationTcp::DesactiverCommunication(AMode);
    // The listener goes before the rows: no new client can then take a row while the table is
    // being emptied.
    LibererSocket();
    FTimerConnexionClients->stop();
    ViderTable();
    // What the clients' queues held goes before the transport lets them go.
    ViderFermeturesArret();
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationTcpServeur(%x).DesactiverCommunication () <---"),
                                    {objet}, 1);
    return r;
}

void TCommunicationTcpServeur::SetTableClientConnecte(TXiClientConnecte* ATable)
{
    // Without this test ViderTable would destroy the very table being passed in. Any other table
    // becomes owned by the transport, in place of the old one, whose connections are closed first.
    if (ATable == FTableClientConnecte.get())
        return;
    ViderTable();
    FTableClientConnecte.reset(ATable);
}

bool TCommunicationTcpServeur::TrouverClientConnecte(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const
{
    // ANumero is 0 when nothing is found, and a transport without a table answers false. AClient
    // is a copy: a change to it must be written back with Modifier under that number.
    ANumero = 0;
    return FTableClientConnecte && FTableClientConnecte->TrouverDIdent(AIdent, ANumero, AClient);
}

void TCommunicationTcpServeur::NoterOrdrePorte(int32_t AIdentConnexion, int64_t AOctets, bool AReponse,
                                               uint64_t AClasse, bool AAccueil)
{
    Cardinal n = 0;
    TypeClientIP c;
    // A carried connection has no socket of its own, so nothing is noted for its ident.
    if (TrouverClientConnecte(AIdentConnexion, n, c) && c.SocketClient)
        OrdrePorte(c.SocketClient, AOctets, AReponse, AClasse, c.IdentConnexionServeur, AAccueil);
}

void TCommunicationTcpServeur::NoterReponseRecue(int32_t AIdentConnexion, int64_t AOctets)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (!TrouverClientConnecte(AIdentConnexion, n, c))
        return;
    // A row can exist without a socket; the answer is then noted under the ident that the row has
    // on the server. An unknown ident notes nothing.
    if (c.SocketClient)
        ReponseArrivee(c.SocketClient, AOctets);
    else
        ReponseSansClient(c.IdentConnexionServeur, AOctets);
}

void TCommunicationTcpServeur::NoterLogue(int32_t AIdentConnexion)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecte(AIdentConnexion, n, c) && c.SocketClient)
        Loguer(c.SocketClient);
}

bool TCommunicationTcpServeur::TrouverParentClientConnecte(int32_t AIdent, Cardinal& ANumero,
                                                           TypeClientIP& AClient) const
{
    // Gives the row through which a carried connection is reached, which is the one that holds a
    // socket; ChoisirDestinataires and AccepterExpediteur rely on it.
    ANumero = 0;
    return FTableClientConnecte && FTableClientConnecte->TrouverParent(AIdent, ANumero, AClient);
}

TypeGenreProcess TCommunicationTcpServeur::GetGenreProcess(int32_t AIdentConnexion)
{
    Cardinal n = 0;
    TypeClientIP c;
    return TrouverClientConnecte(AIdentConnexion, n, c) ? c.GenreClient : TypeGenreProcess::GP_Inconnu;
}

void TCommunicationTcpServeur::ModifierClientConnecteAvecNotifications(Cardinal ANumeroClientConnecte,
                                                                       const TypeClientIP& AClientConnecte, bool)
{
    // A row that vanished in the meantime gives no notice, since nothing was changed.
    if (!FTableClientConnecte || !FTableClientConnecte->Modifier(ANumeroClientConnecte, AClientConnecte))
        return;
    // The login limit ends with the first write that shows a granted status. A row changed
    // directly with Modifier does not pass here, but DeconnecterClientNonLogue checks the status
    // again before it closes anything.
    if (EstConnecte(AClientConnecte))
        if (auto* t = dynamic_cast<TTimerInactivite*>(AClientConnecte.TimerInactivite.get()))
            t->FinirDelaiLogin();
    NotifierChangementClientsConnectes(AClientConnecte.IdentProfilServeur,
                                       TypeGenreChangementClientsConnectes::GCCC_Modification,
                                       AClientConnecte.IdentConnexion);
}

void TCommunicationTcpServeur::NotifierChangementClientsConnectes(Cardinal AIdentProfilServeur,
                                                                  TypeGenreChangementClientsConnectes AChangement,
                                                                  int32_t AIdentConnexion)
{
    // Long processing is under way while a logged-in row has it. A new row
    // changes nothing to that; while none has it, only a row that now has
    // it can: the walk over every row is spared otherwise, which 20,000
    // connections that come or go together would pay 20,000 times.
    bool inchange = AChangement == TypeGenreChangementClientsConnectes::GCCC_Creation;
    // While no long processing is under way this result replaces the one above. A removed row is
    // no longer found, so the walk is skipped; a logged-in row that has just been given the flag
    // makes it run. When processing is under way, a removal or a modification walks the rows, as
    // that row may have been the last to have it.
    if (!FTraitementLongEnCours) {
        Cardinal n = 0;
        TypeClientIP c;
        inchange = !TrouverClientConnecte(AIdentConnexion, n, c) || !EstConnecte(c) || !c.TraitementLongEnCours;
    }
    if (!inchange) {
        bool enCours = false;
        if (FTableClientConnecte)
            for (const TypeClientIP& c : FTableClientConnecte->Articles())
                if (EstConnecte(c) && c.TraitementLongEnCours) {
                    enCours = true;
                    break;
                }
        // During activation or shutdown the rows come and go without changing the shared state.
        if (enCours != FTraitementLongEnCours && FActif)
            SetTraitementLongEnCours(enCours, TypeGenreProcess::GP_Serveur, 0);
    }
    // Called last, so that the listener sees the long-processing state already brought up to date.
    if (FSurChangementClientsConnectes)
        FSurChangementClientsConnectes(AIdentProfilServeur, AChangement, AIdentConnexion);
}

bool TCommunicationTcpServeur::AutoriserCreationClientConnecte(const sockaddr_in& AAdresse)
{
    // The limit is the number of rows, carried ones included: with a maximum of 100, the
    // hundred-and-first is refused before the blacklist or the handler is asked.
    if (FTableClientConnecte && FTableClientConnecte->GetNombreArticles() >= FNombreMaxClientsConnectes)
        return false;
    TDateTime delai = 0;
    // The machine is not known before its host record arrives, so the blacklist is asked about the
    // address alone.
    if (FBlackListageClientServeur
        && !FBlackListageClientServeur->AutoriserEvenement(IpTexte(AAdresse), QString(), delai))
        return false;
    return SignalerDemandeCreationInfosDistant(AAdresse);
}

TypeClientIP TCommunicationTcpServeur::NouveauClient(const sockaddr_in& AAdresse, int32_t AIdent, int32_t AIdentParent)
{
    // Only prepares the row. The caller passes the current value of FIdentConnexion, inserts the
    // row, and moves the counter on only if the insertion worked.
    TypeClientIP c;
    c.Adresse = AAdresse;
    c.ConnexionPrete = true;
    c.IdentConnexion = AIdent;
    c.IdentConnexionParent = AIdentParent;
    // One buffer for each direction, indexed by FluxReception and FluxEmission.
    c.BuffersCommunication = {TRefBufferDynamique::Creer(), TRefBufferDynamique::Creer()};
    c.HeureConnexion = QDateTimeVersTDateTime(QDateTime::currentDateTime());
    c.Proto = TypeDefinitionProtocole::TCP;
    c.Statut = TypeStatutConnection::NonAutorise;
    // A carried connection's time to log in is its intermediary's business.
    auto* inactivite =
        new TTimerInactivite(Contexte(), FIntervalleInactivite, AIdent == AIdentParent ? FDelaiLogin : 0);
    auto timer = PartageLibereParBoucle<QTimer>(inactivite);
    // The ident is captured because the row may have gone or changed its number by the time the
    // timer expires. The timer is captured as a plain pointer: a shared one would have the timer
    // keep itself alive.
    QObject::connect(timer.get(), &QTimer::timeout, Contexte(), [this, AIdent, inactivite] {
        bool inactif = false;
        bool login = false;
        inactivite->Echeances(inactif, login);
        try {
            // The login limit comes first. Once it has closed the connection, an inactivity that
            // fell due at the same time has nothing left to do.
            if (login && DeconnecterClientNonLogue(AIdent))
                return;
            if (inactif)
                DeconnecterClientSurInactivite(AIdent);
        } catch (const std::exception&) {
            // The next expiry retries.
        }
    });
    // Runs before the row is in a table. If the insertion fails, the caller's copy is the last
    // owner and lets the timer go.
    timer->start();
    c.TimerInactivite = timer;
    InitialiserInfosFlux(c.InfosFluxDonnees);
    return c;
}

int32_t TCommunicationTcpServeur::CreerClientDeSocket(QTcpSocket* ASocket, const QString& ARaison)
{
    const sockaddr_in adresse = AdresseDuPair(ASocket);
    const QString ip = IpTexte(adresse);
    // Own ident and parent ident are the same: the connection is primary, and the login limit
    // applies to it.
    TypeClientIP c = NouveauClient(adresse, FIdentConnexion, FIdentConnexion);
    c.SocketClient = ASocket;
    const Cardinal n = FTableClientConnecte ? FTableClientConnecte->Creer(c) : 0;
    if (!n) {
        // A connection that could not be given a row still counts for the blacklist, with a mark
        // added to its reason.
        if (FBlackListageClientServeur)
            FBlackListageClientServeur->EnregistrerResultatEvenement(QStringLiteral("Connexion"), ip, QString(), true,
                                                                     ARaison + QStringLiteral(" (?)"));
        return 0;
    }
    // Read back, so that the later write of c starts from the row as the table stored it.
    FTableClientConnecte->Lire(n, c);
    TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("Connexion tcp acceptée (cnx #%d, adresse:%s)"),
                                    {c.IdentConnexion, TexteAdresse(adresse)}, 2);
    // The row already has this value: when the counter is 7 the row is number 7, 7 is returned and
    // the next connection gets 8.
    const int32_t ident = FIdentConnexion++;
    // Sockets of clients to contact are wired once, when added.
    if (!FTableClientAContacter->NumeroDeWinSocket(ASocket)) {
        BrancherSocket(ASocket);
        QObject::connect(ASocket, &QTcpSocket::disconnected, Contexte(), [this, ASocket] {
            // The row goes once the frames received are handed over.
            ApresReception(ASocket, [this, s = QPointer<QTcpSocket>(ASocket)] {
                if (!s)
                    return;
                try {
                    DeconnexionSocket(s);
                } catch (const std::exception&) {
                    // The row is gone or going; nothing else to undo.
                }
                if (!s)
                    return;
                // Cut before the deferred deletion, so that no other signal of this socket comes
                // back here.
                s->disconnect(Contexte());
                s->deleteLater();
            });
        });
    }
    // Asked again once the row exists, because the refusal notice is sent to a connection ident
    // and needs a row to go through. The 0 returned then does not mean that the row is gone: it
    // may be waiting for its delayed close.
    if (FBlackListageClientServeur) {
        TDateTime delai = 0;
        if (!FBlackListageClientServeur->AutoriserEvenement(ip, QString(), delai)) {
            DeconnecterClientNumero(n, TypeModeDeconnexionApplicatif::MDA_AdresseIpInterdite, 0);
            return 0;
        }
        FBlackListageClientServeur->EnregistrerResultatEvenement(QStringLiteral("Connexion"), ip, QString(), true,
                                                                 ARaison);
        c.PointsBlackListageConnexionARecuperer = true;
        // c is a copy, so the flag counts only once it is written back; it is set only when the
        // blacklist has recorded the connection.
        FTableClientConnecte->Modifier(n, c);
    }
    return ident;
}

void TCommunicationTcpServeur::ConnexionSocket(QTcpSocket* ASocket)
{
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.ConnexionSocket () --->"), 2);
    TTraceSimple::Indenter(NomTraceReseau);
    FCodeErreur = 0;
    // Bounded before the first byte: the socket keeps no more than one read.
    // A connection the relay does not read (its turn, its mark, the budget)
    // leaves the rest in the system: this is outside the budget, once per
    // client.
    ASocket->setReadBufferSize(TailleTamponSocketClient);
    const sockaddr_in adresse = AdresseDuPair(ASocket);
    int32_t ident = 0;
    if (!AutoriserCreationClientConnecte(adresse)) {
        FermerEtLiberer(ASocket);
    } else if ((ident = CreerClientDeSocket(ASocket, QStringLiteral("Connexion Client"))) != 0) {
        // The handlers called here may close the connection. The row is therefore looked up again,
        // and a connection that is already gone gets no creation notice.
        SignalerConnexion(ident, 0);
        SignalerCommunicationPrete(0, ident);
        Cardinal n = 0;
        TypeClientIP c;
        if (TrouverClientConnecte(ident, n, c))
            NotifierChangementClientsConnectes(c.IdentProfilServeur, TypeGenreChangementClientsConnectes::GCCC_Creation,
                                               ident);
    } else {
        Cardinal n = 0;
        TypeClientIP c;
        // No ident was given. Either there is no row, and the socket must be freed here, or the
        // blacklist refused it after the row was made, and the close under way will take care of
        // the socket.
        if (!TrouverClientConnecteDeSocket(ASocket, n, c))
            FermerEtLiberer(ASocket);
    }
    TTraceSimple::Desindenter(NomTraceReseau);
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.ConnexionSocket () <---"), 2);
}

void TCommunicationTcpServeur::DeconnexionSocket(QTcpSocket* ASocket)
{
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() --->"), 2);
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteDeSocket(ASocket, n, c)) {
        // A row that is ready is removed together with those it carries. Another one stays in the
        // table and only loses its socket.
        if (c.ConnexionPrete) {
            ClientNumeroDeconnecte(n, true);
        } else {
            c.SocketClient = nullptr;
            ModifierClientConnecteAvecNotifications(n, c);
        }
        // c still holds both idents although the row may be gone, so the listeners learn which
        // connection ended.
        SignalerDeconnexion(c.IdentConnexion, c.IdentConnexionServeur);
    }
    // Done with or without a row, so that an entry to contact becomes free for the next round.
    OublierSocketAContacter(ASocket);
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() <---"), 2);
}

void TCommunicationTcpServeur::ClientNumeroDeconnecte(Cardinal ANumeroClientConnecte, bool ANotifier)
{
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() --->"), 2);
    TypeClientIP c;
    if (!FTableClientConnecte || !FTableClientConnecte->Lire(ANumeroClientConnecte, c))
        return;
    // Carried rows go with their intermediary, without their own notice,
    // the most distant first; gathered without recursion.
    std::vector<int32_t> idents{c.IdentConnexion};
    // Keeps each ident once. A row that names itself as its parent, or a loop of parents, would
    // otherwise make the walk endless.
    QSet<int32_t> vus{c.IdentConnexion};
    for (size_t i = 0; i < idents.size(); ++i) {
        for (Cardinal p : FTableClientConnecte->NumerosConnexionsPortees(idents[i])) {
            TypeClientIP porte;
            if (FTableClientConnecte->Lire(p, porte) && !vus.contains(porte.IdentConnexion)) {
                vus.insert(porte.IdentConnexion);
                idents.push_back(porte.IdentConnexion);
            }
        }
    }
    // The handlers called in the loop may destroy the transport. When this pointer becomes null no
    // member may be touched again, so the method returns at once.
    const QPointer<QObject> vivant(Contexte());
    for (auto it = idents.rbegin(); it != idents.rend(); ++it) {
        // Found again by ident: the handlers of an earlier removal may have changed or removed
        // rows since the list was built.
        Cardinal n = 0;
        TypeClientIP r;
        if (!FTableClientConnecte || !FTableClientConnecte->TrouverDIdent(*it, n, r))
            continue;
        for (TRefBufferDynamique& b : r.BuffersCommunication)
            if (b)
                b->Abandonner();
        TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("Suppression du client #%d --->"),
                                        {r.IdentConnexion}, 2);
        // The row goes before anyone is told, so a handler that searches for this ident no longer
        // finds it; the copy r gives the notices their data.
        FTableClientConnecte->Supprimer(n);
        FEnFermeture.remove(r.IdentConnexion);
        // A server of a loaded profile leaves: the main server's profile
        // service is told, when the base has it; a failed call stops nothing.
        if (r.GenreClient == TypeGenreProcess::GP_Serveur) {
            // Concerns rows that identified themselves as servers. A profile that is unknown or
            // not loaded gives 0, and the call is then skipped.
            try {
                if (const Cardinal profil = NumeroProfilServeurCharge(r.IdentProfilServeur)) {
                    IPtr<IGestionBaseUtilisateurs> g = GetGestionBaseUtilisateurs();
                    IPtr<IServiceProfilServeurDistant> s = GetServiceProfilServeurDistant(g ? g->GetBaseXi() : nullptr);
                    if (s)
                        s->Operation2(profil, 0x7FFFFFFF, 0, 0);
                }
            } catch (...) {
                SignalerExceptionIgnoree("server profile of a server that left");
            }
            if (!vivant)
                return;
        }
        SignalerSuppressionInfosDistant(r.IdentConnexion, r.IdentConnexionServeur);
        if (!vivant)
            return;
        // Frees the entry to contact whose connection this was; a carried row has no socket and
        // changes nothing there.
        OublierSocketAContacter(r.SocketClient);
        // The change notice is for the row that was asked for; carried rows are told only through
        // SignalerSuppressionInfosDistant.
        if (ANotifier && r.IdentConnexion == c.IdentConnexion)
            NotifierChangementClientsConnectes(r.IdentProfilServeur,
                                               TypeGenreChangementClientsConnectes::GCCC_Suppression, r.IdentConnexion);
    }
    // Its descriptor comes back with its socket: a listener paused for want
    // of one takes the waiting clients now, not at the end of its pause.
    if (FPenurieDescripteurs && FNotificateurAcceptation && !FNotificateurAcceptation->isEnabled())
        FTimerRepriseAcceptation->start(0);
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() <---"), 2);
}

void TCommunicationTcpServeur::OublierSocketAContacter(const QTcpSocket* ASocket)
{
    if (!ASocket)
        return;
    const Cardinal k = FTableClientAContacter->NumeroDeWinSocket(ASocket);
    TypeClientAContacter a;
    if (k && FTableClientAContacter->Lire(k, a)) {
        // An ident of 0 and no attempt under way are the two conditions on which ContacterClients
        // calls an entry again.
        a.IdentConnexion = 0;
        a.CnxEnCours = false;
        FTableClientAContacter->Modifier(k, a);
    }
}

void TCommunicationTcpServeur::FermerSocketClient(QTcpSocket* ASocket)
{
    if (!ASocket)
        return;
    // Sockets of clients to contact are kept for the next round.
    if (FTableClientAContacter && FTableClientAContacter->NumeroDeWinSocket(ASocket)) {
        // abort() closes at once and drops unsent data, but leaves the object usable: the entry
        // owns this socket and connects it again in a later round. A gentle close would go on
        // using it.
        ASocket->abort();
        return;
    }
    FermerEnDouceur(ASocket);
}

void TCommunicationTcpServeur::DeconnecterClient(int32_t AIdent, TypeModeDeconnexionApplicatif ASignal, double AParam)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecte(AIdent, n, c))
        DeconnecterClientNumero(n, ASignal, AParam);
}

void TCommunicationTcpServeur::DeconnecterClientNumero(Cardinal ANumeroClientConnecte,
                                                       TypeModeDeconnexionApplicatif ASignal, double AParam)
{
    TypeClientIP c;
    if (!FTableClientConnecte || !FTableClientConnecte->Lire(ANumeroClientConnecte, c))
        return;
    // Told once: later reads of a peer being closed are not processed.
    if (FEnFermeture.contains(c.IdentConnexion))
        return;
    // Sent first, while the connection can still carry it.
    if (ASignal != TypeModeDeconnexionApplicatif::MDA_Aucun)
        SignalerArretImminent(AuClient(c.IdentConnexion), ASignal, AParam);
    // A carried connection has no socket to close: its client gets the notice, and the
    // intermediary's connection goes on for the others. It is not marked as closing either.
    if (!EstPrimaire(c) || !c.SocketClient)
        return;
    // From here AutoriserLecture refuses the peer's frames. The mark is removed with the row, by
    // ClientNumeroDeconnecte or ViderTable.
    FEnFermeture.insert(c.IdentConnexion);
    OublierSocketAContacter(c.SocketClient);
    const QPointer<QTcpSocket> socket(c.SocketClient);
    // This may run after a delay, when the socket may have been freed and the row number taken by
    // another row. It therefore keeps a QPointer and looks the row up again by its socket.
    const auto fermer = [this, socket] {
        if (!socket)
            return;
        // What waits in the row's queue leaves first, whole.
        Cardinal n = 0;
        TypeClientIP ligne;
        if (TrouverClientConnecteDeSocket(socket, n, ligne) && ligne.BuffersCommunication[FluxEmission])
            RendreFileAuSocket(socket, *ligne.BuffersCommunication[FluxEmission]);
        // The row goes with the socket's close event, here and now.
        try {
            // Called directly so that the row goes now; when the socket later reports its own
            // close, no row is found for it and nothing is removed twice.
            DeconnexionSocket(socket);
        } catch (const std::exception&) {
            // The socket closes whatever a listener of the close did.
        }
        if (socket)
            FermerSocketClient(socket);
    };
    // A notice is given time to leave before the close. Without a notice there is nothing to wait
    // for and the close is immediate.
    if (ASignal != TypeModeDeconnexionApplicatif::MDA_Aucun)
        ApresDelaiArret(fermer);
    else
        fermer();
}

void TCommunicationTcpServeur::FermerSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif AMode)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteDeSocket(ASocket, n, c))
        DeconnecterClientNumero(n, AMode, 0);
}

void TCommunicationTcpServeur::DeconnecterClientSurInactivite(int32_t AIdent)
{
    // When the option is off, silent connections stay open; the timer keeps running and asks again
    // at each expiry.
    if (!FDeconnecterClientsMorts)
        return;
    Cardinal n = 0;
    TypeClientIP c;
    if (!TrouverClientConnecte(AIdent, n, c))
        return;
    if (TTraceSimple::Trouver(NomTraceDeconnexionClientsMorts))
        TTraceSimple::FormatterEtTracer(NomTraceDeconnexionClientsMorts,
                                        QStringLiteral("Le client #%d n'est pas actif. On le déconnecte."), {AIdent}, 1);
    // On a carried row this has no effect: with no notice to send, the method returns before it
    // closes anything.
    DeconnecterClientNumero(n, TypeModeDeconnexionApplicatif::MDA_Aucun, 0);
}

bool TCommunicationTcpServeur::DeconnecterClientNonLogue(int32_t AIdent)
{
    Cardinal n = 0;
    TypeClientIP c;
    // The status is read again, as the login may have been granted without the timer being told.
    // The result is true only when a close was started, and the timer's handler then skips its
    // inactivity test.
    if (!TrouverClientConnecte(AIdent, n, c) || EstConnecte(c) || !EstPrimaire(c))
        return false;
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("Le client #%d ne s'est pas logué en %d ms. On le déconnecte."),
                                    {AIdent, FDelaiLogin}, 2);
    DeconnecterClientNumero(n, TypeModeDeconnexionApplicatif::MDA_Aucun, 0);
    return true;
}

void TCommunicationTcpServeur::GestionExceptionErreurCommunication(QTcpSocket* ASocket, const std::exception& E)
{
    // The base class handles the error first; the journal entry is an addition, left out when no
    // journal service is available.
    TCommunicationTcp::GestionExceptionErreurCommunication(ASocket, E);
    IPtr<IJournauxEvenements> journaux;
    if (TryGetJournauxEvenements(journaux)) {
        const auto* ex = dynamic_cast<const Exception*>(&E);
        // The library's own exceptions give their class name and message. Others give only what(),
        // read as text in the local 8-bit encoding.
        const QString classe = ex ? ex->ClassName() : QStringLiteral("std::exception");
        const QString message = ex ? ex->Message() : QString::fromLocal8Bit(E.what());
        journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie,
                         QStringLiteral("Exception %1 : %2").arg(classe, message),
                         QStringLiteral("GestionExceptionErreurCommunication"), 1);
    }
}

bool TCommunicationTcpServeur::TrouverClientConnecteDAdresse(const sockaddr_in& AAdresse, Cardinal& ANumero,
                                                             TypeClientIP& AClient) const
{
    ANumero = 0;
    return FTableClientConnecte && FTableClientConnecte->TrouverDAdresse(AAdresse, ANumero, AClient);
}

bool TCommunicationTcpServeur::TrouverClientConnecteDeSocket(const QTcpSocket* ASocket, Cardinal& ANumero,
                                                             TypeClientIP& AClient) const
{
    ANumero = 0;
    return FTableClientConnecte && FTableClientConnecte->TrouverDeSocket(ASocket, ANumero, AClient);
}

bool TCommunicationTcpServeur::TrouverClientConnecteDeGenreProcessEtProfilServeur(TypeGenreProcess AGenreProcess,
                                                                                  Cardinal AIdentProfilServeur,
                                                                                  Cardinal& ANumero,
                                                                                  TypeClientIP& AClient) const
{
    ANumero = 0;
    return FTableClientConnecte
        && FTableClientConnecte->TrouverDeGenreProcessEtProfilServeur(AGenreProcess, AIdentProfilServeur, ANumero,
                                                                      AClient);
}

bool TCommunicationTcpServeur::GetInfosConnexion(QTcpSocket* ASocket, int ASens, TInfosConnexion& AInfos)
{
    // Every read and send comes here: the row is read in place.
    Cardinal n = 0;
    // This points into the table and holds only while the table does not change, so what the
    // caller needs is copied into AInfos and no handler is called in between.
    const TypeClientIP* c = FTableClientConnecte ? FTableClientConnecte->ArticleDeSocket(ASocket, n) : nullptr;
    if (!c)
        return false;
    AInfos.IdentConnexion = c->IdentConnexion;
    AInfos.Flux = c->InfosFluxDonnees.Format[ASens];
    AInfos.Buffer = c->BuffersCommunication[size_t(ASens)];
    AInfos.Host = c->Host;
    AInfos.Adresse = c->Adresse;
    // Only the reading direction counts as activity: a peer that receives much but sends nothing
    // is still found inactive.
    if (ASens == FluxReception) {
        // Set again at each read, so a login takes effect from the next one: until the status is
        // granted a frame may not exceed FTailleMaxAvantLogin, after that -1 takes its place.
        if (AInfos.Buffer)
            AInfos.Buffer->DefinirPlafondTrame(EstConnecte(*c) ? -1 : FTailleMaxAvantLogin);
        // Remembers which connection the frames now being handled came over; AccepterExpediteur
        // and TraiterDeconnexion compare the announced idents with it.
        FIdentLecture = c->IdentConnexion;
        // Noting the time is enough for the usual timer; a row with another kind of timer has it
        // restarted.
        if (auto* t = dynamic_cast<TTimerInactivite*>(c->TimerInactivite.get()))
            t->NoterActivite();
        else if (c->TimerInactivite)
            c->TimerInactivite->start();
    }
    return bool(AInfos.Buffer);
}

bool TCommunicationTcpServeur::AccepterExpediteur(const TypeInfosEchange& AInfosEchange)
{
    const int32_t ident = AInfosEchange.IdentConnexion;
    // A frame without an ident, or handled outside a read, is accepted, as is one from the
    // connection being read.
    if (ident == 0 || FIdentLecture == 0 || ident == FIdentLecture)
        return true;
    // A carried client speaks through its intermediary's connection.
    Cardinal n = 0;
    TypeClientIP parent;
    // When connection 5 is being read, a frame from 8 is accepted if 8 has parent 5, and refused
    // if its parent is 6: a peer can speak only for itself and for those it carries.
    return TrouverParentClientConnecte(ident, n, parent) && parent.IdentConnexion == FIdentLecture;
}

TypeInfosFluxDonnees TCommunicationTcpServeur::GetInfosFlux(QTcpSocket* ASocket)
{
    Cardinal n = 0;
    if (const TypeClientIP* c = FTableClientConnecte ? FTableClientConnecte->ArticleDeSocket(ASocket, n) : nullptr)
        return c->InfosFluxDonnees;
    // A socket without a row gets the transport's general settings.
    return TCommunicationTcp::GetInfosFlux(ASocket);
}

void TCommunicationTcpServeur::SetInfosFlux(QTcpSocket* ASocket, const TypeInfosFluxDonnees& AInfosFlux)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (TrouverClientConnecteDeSocket(ASocket, n, c)) {
        // The whole set is replaced in a copy and written back; a socket without a row changes
        // nothing.
        c.InfosFluxDonnees = AInfosFlux;
        FTableClientConnecte->Modifier(n, c);
    }
}

bool TCommunicationTcpServeur::AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                                int32_t AIdentConnexion)
{
    // Tested before the blacklist: a peer being closed is already dealt with, and asking again
    // would only repeat the refusal.
    if (FEnFermeture.contains(AIdentConnexion))
        return false;
    if (!FBlackListageClientServeur)
        return true;
    TDateTime delai = 0;
    if (FBlackListageClientServeur->AutoriserEvenement(IpTexte(AAdresse), AIdentifiantMachine, delai))
        return true;
    // The delay obtained from the blacklist goes to the peer as the notice's parameter, and false
    // stops the reading that was under way.
    DeconnecterClient(AIdentConnexion, TypeModeDeconnexionApplicatif::MDA_AdresseIpBlacklistee, delai);
    return false;
}

bool TCommunicationTcpServeur::TraiterDemandeIdentConnexion(const sockaddr_in& AAdresseDistant,
                                                            const TypeInfosEchange& AInfosEchange, uint32_t,
                                                            const uint8_t* AParametre, uint32_t ATaille)
{
    TTraceSimple::Tracer(NomTraceReseau,
                         QStringLiteral("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () --->"), 2);
    const int32_t identParent = AInfosEchange.IdentConnexion;
    Cardinal np = 0;
    TypeClientIP parent;
    const bool parentExiste = TrouverClientConnecte(identParent, np, parent);
    // Only a logged-in relay or server carries connections, and only so many.
    QString refus;
    // The request holds a 4-byte local ident, alone or followed by the 16 bytes of a sockaddr_in,
    // 20 in all. The first reason that applies is the one reported, and the parent is checked
    // before the limits.
    if (ATaille != 4 && ATaille != 20)
        refus = QStringLiteral("Demande d'ident de connexion de %1 octets").arg(ATaille);
    else if (!parentExiste || !EstConnecte(parent)
             || (parent.GenreClient != TypeGenreProcess::GP_Relais && parent.GenreClient != TypeGenreProcess::GP_Serveur))
        refus = QStringLiteral("Demande d'ident de connexion d'un pair qui ne porte pas de connexions (cnx #%1)")
                    .arg(identParent);
    else if (FTableClientConnecte->NombreConnexionsPortees(identParent) >= FNombreMaxConnexionsPortees
             || FTableClientConnecte->GetNombreArticles() >= FNombreMaxClientsConnectes)
        refus = QStringLiteral("Trop de connexions portées par la connexion #%1").arg(identParent);
    if (!refus.isEmpty()) {
        // The refusal is reported against the peer that sent the request, and no row is created.
        SignalerMauvaisFormat(AAdresseDistant, parentExiste ? parent.Host : QString(), refus);
        return true;
    }
    // The size test above guarantees these four bytes.
    const int32_t identLocal = qFromLittleEndian<int32_t>(AParametre);
    sockaddr_in adresse{};
    // With a 4-byte request the address stays all zero. The copy also avoids reading a structure
    // at an address that may not be aligned for it.
    if (ATaille == 20)
        std::memcpy(&adresse, AParametre + 4, sizeof adresse);
    TypeClientIP c = NouveauClient(adresse, FIdentConnexion, identParent);
    const Cardinal n = FTableClientConnecte->Creer(c);
    if (n) {
        TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                        QStringLiteral("Client #%d connecté à travers un intermédiaire (adresse:%s)"),
                                        {c.IdentConnexion, TexteAdresse(adresse)}, 2);
        Cardinal profil = 0;
        // The carried row takes the server profile of its intermediary, read again after the
        // insertion; the profile stays 0 in the notice if the intermediary can no longer be found.
        if (TrouverClientConnecte(identParent, np, parent)) {
            FTableClientConnecte->Lire(n, c);
            c.IdentProfilServeur = parent.IdentProfilServeur;
            FTableClientConnecte->Modifier(n, c);
            profil = c.IdentProfilServeur;
        }
        // Same rule as in CreerClientDeSocket: the row already has this ident, and a failed
        // insertion uses none.
        const int32_t ident = FIdentConnexion++;
        // The requester's own ident goes along with the new one, so that the two can be paired
        // when several requests are under way.
        SignalerCommunicationPrete(identLocal, ident);
        NotifierChangementClientsConnectes(profil, TypeGenreChangementClientsConnectes::GCCC_Creation, ident);
    }
    TTraceSimple::Tracer(NomTraceReseau,
                         QStringLiteral("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () <---"), 2);
    return true;
}

void TCommunicationTcpServeur::EnvoyerHostServeurAncien(const TypeInfosEchange& AInfosEchange)
{
    TypeEnvoiHostServeur h{};
    SignalerRemplirInfosHostServeur(AInfosEchange.IdentConnexion, h);
    // Set after the handler has filled the record, so the local machine's name replaces any name
    // the handler put there.
    h.Host = NomHoteLocal();
    const QByteArray ancien = HostServeurAncienFormat(h);
    EnvoyerOrdreRecord(AInfosEchange, CM_ENVOYER_HOST, ancien.constData(), uint32_t(ancien.size()));
}

bool TCommunicationTcpServeur::TraiterEnvoyerHost(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                  const uint8_t* AParametre, uint32_t ATaille)
{
    Cardinal n = 0;
    TypeClientIP c;
    // A record from a connection without a row is ignored and gets no answer.
    if (!TrouverClientConnecte(AInfosEchange.IdentConnexion, n, c))
        return true;
    const bool primaire = EstPrimaire(c);
    TypeEnvoiHostClient h{};
    const bool converti = ConvertirHostClient(AParametre, ATaille, FGenreProduit, h);
    const auto genre = uint8_t(h.GenreProcess);
    // The process kind comes from the network and may hold a value outside the enumeration, so it
    // is checked as a plain number before the switch uses it.
    if (converti && genre >= 2 && genre <= 6 && EstApplicationCompatible(QString(h.Version.Get().NomApplication))) {
        bool admis = true;
        // The address lists apply to primary connections. The address of a carried one is what its
        // intermediary announced, not that of the socket.
        if (primaire && FBlackListageClientServeur) {
            const QString ip = IpTexte(c.Adresse);
            FBlackListageClientServeur->EnregistrerResultatEvenement(QStringLiteral("IdentificationMachine"), ip,
                                                                     QString(h.Host), true,
                                                                     QStringLiteral("Identification machine"));
            IBlackListageEvenements* b = FBlackListageClientServeur;
            switch (h.GenreProcess) {
            case TypeGenreProcess::GP_Serveur:
                admis = b->EstUneIPServeurAutorise(ip);
                break;
            case TypeGenreProcess::GP_Client:
                admis = b->EstUneIPClientAutorise(ip);
                break;
            case TypeGenreProcess::GP_ServeurHttp:
                admis = b->EstUneIPServeurHttpAutorise(ip);
                break;
            case TypeGenreProcess::GP_Relais:
                admis = b->EstUneIPRelaisAutorise(ip);
                break;
            case TypeGenreProcess::GP_ServiceWeb:
                admis = b->EstUneIPServiceWebAutorise(ip);
                break;
            // The remaining kinds in the accepted range have no list of their own and keep admis
            // true.
            default:
                break;
            }
        }
        if (!admis) {
            // The peer is told why and then closed; false stops the handling of what else it sent.
            DeconnecterClient(c.IdentConnexion, TypeModeDeconnexionApplicatif::MDA_AdresseIpInterditeACeTypeDeClient, 0);
            return false;
        }
        c.GenreClient = h.GenreProcess;
        c.GenreProduit = h.GenreProduit;
        c.Host = QString(h.Host);
        c.Version = h.Version.Get();
        // The row is written before the handler is called, so that the handler already finds the
        // kind, product, host and version in the table.
        ModifierClientConnecteAvecNotifications(n, c);
        SignalerReceptionHostClient(c.IdentConnexion, h);
    }
    // The answer also goes to a primary client whose record was not retained, and in that case its
    // row is left as it was. Carried connections get none here.
    if (primaire) {
        // A record of the smallest size comes from a client that uses the older format, so it is
        // answered in that format.
        if (ATaille == TailleHostClientMin)
            EnvoyerHostServeurAncien(AuClient(c.IdentConnexion));
        else
            EnvoyerHostServeur(AuClient(c.IdentConnexion));
    }
    return true;
}

bool TCommunicationTcpServeur::TraiterDemanderHost(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                   const uint8_t*, uint32_t)
{
    EnvoyerHostServeur(AInfosEchange);
    return true;
}

bool TCommunicationTcpServeur::TraiterDeconnexion(const sockaddr_in& AAdresseDistant,
                                                  const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                                                  const uint8_t* AParametre, uint32_t ATaille)
{
    Cardinal n = 0;
    TypeClientIP c;
    const int32_t ident = AInfosEchange.IdentConnexion;
    // A notice without an ident is passed on only if its address belongs to a known row. The
    // result, with 5 being read, is true for a notice about 8 and false for one about 5 or without
    // an ident.
    if (ident != 0 || TrouverClientConnecteDAdresse(AAdresseDistant, n, c))
        TCommunicationTcp::TraiterDeconnexion(AAdresseDistant, AInfosEchange, AOrdreId, AParametre, ATaille);
    // The notice of a connection carried by the one being read leaves the
    // intermediary running: the frames behind it are read on, or they would
    // wait for the intermediary's next bytes.
    return ident != 0 && FIdentLecture != 0 && ident != FIdentLecture;
}

void TCommunicationTcpServeur::ChoisirDestinataires(const TypeInfosEchange& AInfosEchange,
                                                    std::vector<TDestinataire>& envois)
{
    if (!FTableClientConnecte)
        return;
    // The top bit plays no part in the choice of addressees.
    const auto genre = uint8_t(AInfosEchange.Genre) & 0x7F;
    if (genre == uint8_t(TypeGenreEchange::GE_Unique)) {
        Cardinal n = 0;
        TypeClientIP c;
        // A carried client is reached through the socket of its parent row; the frame's ident lets
        // the intermediary pass it on.
        if (TrouverParentClientConnecte(AInfosEchange.IdentConnexion, n, c) && c.SocketClient)
            envois.push_back({c.SocketClient, c.InfosFluxDonnees.Format[FluxEmission]});
    } else if (genre <= uint8_t(TypeGenreEchange::GE_TousLoguesSauf)
               || genre == uint8_t(TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee)) {
        const bool logues = genre == uint8_t(TypeGenreEchange::GE_TousLogues)
            || genre == uint8_t(TypeGenreEchange::GE_TousLoguesSauf)
            || genre == uint8_t(TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee);
        for (const TypeClientIP& c : FTableClientConnecte->Articles()) {
            // A broadcast sends one copy per socket: carried rows are skipped, and so is the
            // connection named in the exchange, whatever the kind of broadcast.
            if (!EstPrimaire(c) || c.IdentConnexion == AInfosEchange.IdentConnexion || !c.SocketClient)
                continue;
            if (logues && !EstConnecte(c))
                continue;
            // This kind narrows the logged-in rows further, to those whose last request, noted by
            // GestionGenreBaseDemandee, was for the published base.
            if (genre == uint8_t(TypeGenreEchange::GE_TousLoguesAvecBasePublieeDemandee)
                && c.GenreBaseDemandee != TypeGenreBaseDemandee::GBD_BasePubliee)
                continue;
            envois.push_back({c.SocketClient, c.InfosFluxDonnees.Format[FluxEmission]});
        }
    }
}

void TCommunicationTcpServeur::EmettreTrame(const QByteArray& ATrame, const TypeInfosEchange& AInfosEchange)
{
    // Sends may close rows: the addressees are chosen first.
    std::vector<TDestinataire> envois;
    ChoisirDestinataires(AInfosEchange, envois);
    for (const TDestinataire& e : envois) {
        // Tested again for each addressee, as an earlier send in this loop may have closed its
        // socket.
        if (!e.Socket)
            continue;
        try {
            // Each connection has its own output format, so the frame is prepared separately for
            // each one. A failure is handled on that socket, and the other addressees still get
            // the frame.
            TypeInfosFluxDonnees flux{};
            flux.Format[FluxEmission] = e.Emission;
            EnvoyerDonnees(e.Socket, PreparerTrameEmission(ATrame, flux));
        } catch (const std::exception& ex) {
            if (e.Socket)
                GestionExceptionErreurCommunication(e.Socket, ex);
        }
    }
}

void TCommunicationTcpServeur::GestionGenreBaseDemandee(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre,
                                                        const QString& ANomBase)
{
    Cardinal n = 0;
    TypeClientIP c;
    if (!TrouverClientConnecte(AIdentConnexion, n, c))
        return;
    c.GenreBaseDemandee = AGenre;
    c.StrBaseDemandee = ANomBase;
    ModifierClientConnecteAvecNotifications(n, c);
}

void TCommunicationTcpServeur::EnvoyerIdentConnexion(int32_t AIdentConnexion, int32_t AIdentLocal, int32_t AIdentFinal,
                                                     int32_t AIdentSrvDonnees, int32_t AIdentQuatrieme)
{
    // Four little-endian 32-bit values, whatever the machine's byte order: local ident at 0, final
    // at 4, data server at 8, the fourth at 12. An ident of 258 travels as 02 01 00 00.
    uint8_t p[16];
    qToLittleEndian<int32_t>(AIdentLocal, p);
    qToLittleEndian<int32_t>(AIdentFinal, p + 4);
    qToLittleEndian<int32_t>(AIdentSrvDonnees, p + 8);
    qToLittleEndian<int32_t>(AIdentQuatrieme, p + 12);
    EnvoyerOrdreRecord(AuClient(AIdentConnexion), CM_ENVOYER_IDENT_CONNEXION, p, sizeof p);
}

void TCommunicationTcpServeur::SignalerReconnexion(int32_t AIdentConnexion)
{
    EnvoyerOrdre(AuClient(AIdentConnexion), CM_RECONNEXION);
}

void TCommunicationTcpServeur::SignalerDebutRequete(int32_t AIdentEmetteur)
{
    // The sender's ident travels as four little-endian bytes and goes to the logged-in clients, as
    // it does in SignalerFinRequete.
    uint8_t p[4];
    qToLittleEndian<int32_t>(AIdentEmetteur, p);
    EnvoyerOrdreRecord(ATousLesClientsLogues(), CM_DEBUT_REQUETE, p, sizeof p);
}

void TCommunicationTcpServeur::SignalerFinRequete(int32_t AIdentEmetteur)
{
    uint8_t p[4];
    qToLittleEndian<int32_t>(AIdentEmetteur, p);
    EnvoyerOrdreRecord(ATousLesClientsLogues(), CM_FIN_REQUETE, p, sizeof p);
}

void TCommunicationTcpServeur::RepondreDemandeTraitementLong(const TypeInfosEchange& AInfosEchange, uint8_t ARetour)
{
    EnvoyerOrdreRecord(AInfosEchange, CM_REPONDRE_TRAITEMENT_LONG, &ARetour, 1);
}

bool TCommunicationTcpServeur::TraiterEnvoyerTraitementLong(const sockaddr_in&, const TypeInfosEchange& AInfosEchange,
                                                            uint32_t, const uint8_t* AParametre, uint32_t ATaille)
{
    // A request of another size is dropped without an answer.
    if (ATaille != sizeof(TypeEtatTraitementLong))
        return true;
    Cardinal n = 0;
    TypeClientIP c;
    if (!TrouverClientConnecte(AInfosEchange.IdentConnexion, n, c))
        return true;
    // The flag travels as a byte: any non-zero value asks for it.
    const bool active = AParametre[0] != 0;
    const int32_t ident = c.IdentConnexion;
    // Asking for the state that already holds is answered with 0: a client that wants to start
    // while another one's processing runs learns that it was not granted.
    if (active == FTraitementLongEnCours) {
        RepondreDemandeTraitementLong(AuClient(ident), 0);
        return true;
    }
    SetTraitementLongEnCours(active, TypeGenreProcess::GP_Client, ident);
    // The answer is 1 for a start and 0 for a stop.
    RepondreDemandeTraitementLong(AuClient(ident), uint8_t(active));
    return true;
}

bool TCommunicationTcpServeur::ChangerTraitementLongClient(bool AValeur, int32_t AIdentConnexion)
{
    Cardinal n = 0;
    TypeClientIP c;
    // Refused for an unknown connection, for a flag that would not change, and for a start while
    // long processing already runs; stopping one's own remains possible during it.
    if (!TrouverClientConnecte(AIdentConnexion, n, c) || c.TraitementLongEnCours == AValeur
        || (AValeur && FTraitementLongEnCours))
        return false;
    c.TraitementLongEnCours = AValeur;
    // Written directly, without a change notice: SignalerChangementTraitementLong works out the
    // effect on the shared state.
    FTableClientConnecte->Modifier(n, c);
    return true;
}

bool TCommunicationTcpServeur::ChangerTraitementLongServeur(bool AValeur)
{
    // Reporting that nothing changed keeps the same state from being announced twice.
    if (FTraitementLongEnCours == AValeur)
        return false;
    FTraitementLongEnCours = AValeur;
    return true;
}

void TCommunicationTcpServeur::SignalerChangementTraitementLong(bool AValeur, TypeGenreProcess AGenre,
                                                                int32_t AIdentConnexion)
{
    TCommunicationTcp::SignalerChangementTraitementLong(AValeur, AGenre, AIdentConnexion);
    // Only a client's change leads to the recount below. The call made there uses the server kind,
    // so it ends at this test and does not come round again.
    if (AGenre != TypeGenreProcess::GP_Client || !FTableClientConnecte)
        return;
    // The shared state is true as long as one logged-in row has the flag: when a client stops and
    // none is left with it, it falls back to false.
    bool enCours = false;
    for (const TypeClientIP& c : FTableClientConnecte->Articles())
        if (EstConnecte(c) && c.TraitementLongEnCours)
            enCours = true;
    if (enCours != FTraitementLongEnCours)
        SetTraitementLongEnCours(enCours, TypeGenreProcess::GP_Serveur, 0);
}

void TCommunicationTcpServeur::DiffuserChangementTraitementLong(const TypeInfosEchange&, bool AValeur,
                                                                TypeGenreProcess AGenre)
{
    // Clients hear of the shared state only; a single client's change reaches them when it alters
    // that state.
    if (AGenre != TypeGenreProcess::GP_Serveur)
        return;
    // The payload has the full size of the record, filled with zeros, and only its first byte
    // carries the state.
    QByteArray p(int(sizeof(TypeEtatTraitementLong)), '\0');
    p[0] = char(AValeur ? 1 : 0);
    EnvoyerOrdreRecord(ATousLesClientsLogues(), CM_TRAITEMENT_LONG_MODIFIE, p.constData(), uint32_t(p.size()));
}

void TCommunicationTcpServeur::AjouterClientAContacter(const TypeDefClientAContacter& AClient)
{
    TypeClientAContacter k;
    k.Adresse = AClient.Adresse;
    k.Port = AClient.Port;
    k.Nom = AClient.Nom;
    // The entry owns one socket for its whole life, used again at each attempt; its parent is the
    // context and not the listener.
    k.Socket = PartageLibereParBoucle(new QTcpSocket(Contexte()));
    QTcpSocket* s = k.Socket.get();
    s->setProxy(QNetworkProxy::NoProxy);
    // The plain pointer is the key by which NumeroDeWinSocket recognises these sockets, and it is
    // how they are kept from being wired twice or freed with a row.
    k.WinSocket = s;
    s->setReadBufferSize(TailleTamponSocketClient);
    QObject::connect(s, &QTcpSocket::connected, Contexte(), [this, s] {
        try {
            ClientContacte(s);
        } catch (const std::exception& e) {
            GestionExceptionErreurCommunication(s, e);
        }
    });
    // An attempt that fails never reaches the connected state, so disconnected does not come; this
    // signal is what frees the entry.
    QObject::connect(s, &QAbstractSocket::errorOccurred, Contexte(), [this, s] { ErreurClientAContacter(s); });
    QObject::connect(s, &QTcpSocket::disconnected, Contexte(), [this, s] {
        try {
            DeconnexionSocket(s);
        } catch (const std::exception&) {
            // Nothing else to undo.
        }
    });
    // Wired once, before the first attempt: CreerClientDeSocket skips the wiring for sockets it
    // finds in this table.
    BrancherSocket(s);
    FTableClientAContacter->Creer(k);
    if (FSurChangementClientsAContacter)
        FSurChangementClientsAContacter();
}

void TCommunicationTcpServeur::ContacterClients()
{
    if (!FActif)
        return;
    bool lance = false;
    // The entries to call are copied before any is modified, as the writes and the connections
    // below may change the table being walked.
    std::vector<std::pair<Cardinal, TypeClientAContacter>> ALancer;
    for (const TypeClientAContacter& k : FTableClientAContacter->Articles())
        if (k.IdentConnexion == 0 && !k.CnxEnCours && k.Socket)
            ALancer.push_back({FTableClientAContacter->NumeroDeWinSocket(k.WinSocket), k});
    for (auto& [n, k] : ALancer) {
        uint16_t port = 0;
        try {
            port = ConvertirPort(QString(k.Port), QStringLiteral("tcp"));
        } catch (const EConversionPortImpossible&) {
            // A port that cannot be converted skips this entry only; it is not marked as under way
            // and is tried again at the next round.
            continue;
        }
        const QString adresse = QString(k.Adresse).remove(u' ');
        // Stored before the connection starts: an error that comes at once then finds the attempt
        // and clears it, and the next round does not call the same client twice.
        k.CnxEnCours = true;
        FTableClientAContacter->Modifier(n, k);
        lance = true;
        // Brings a socket back to the unconnected state whatever the last attempt left behind.
        k.Socket->abort();
        QHostAddress ip;
        // A literal IPv4 address is used as it is; any other text goes to Qt as a host name to
        // look up.
        if (ip.setAddress(adresse) && ip.protocol() == QAbstractSocket::IPv4Protocol)
            k.Socket->connectToHost(ip, port);
        else
            k.Socket->connectToHost(adresse, port);
    }
    // One notice for the whole round, and none when no call was started.
    if (lance && FSurChangementClientsAContacter)
        FSurChangementClientsAContacter();
}

void TCommunicationTcpServeur::ClientContacte(QTcpSocket* ASocket)
{
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.ClientContacte () --->"), 2);
    const Cardinal k = FTableClientAContacter->NumeroDeWinSocket(ASocket);
    TypeClientAContacter a;
    // The entry may have been removed, or the table of connections dropped, while the connection
    // was being made.
    if (!k || !FTableClientAContacter->Lire(k, a) || !FTableClientConnecte)
        return;
    if (!AutoriserCreationClientConnecte(AdresseDuPair(ASocket))) {
        // The close reported by the socket reaches DeconnexionSocket, which frees the entry for
        // another attempt.
        ASocket->abort();
        return;
    }
    const int32_t ident = CreerClientDeSocket(ASocket, QStringLiteral("Connexion"));
    if (ident) {
        TTraceSimple::FormatterEtTracer(NomTraceReseau, QStringLiteral("Client contacté (adresse:%s)"),
                                        {TexteAdresse(AdresseDuPair(ASocket))}, 2);
        SignalerConnexion(ident, 0);
        SignalerCommunicationPrete(0, ident);
    }
    // Read again, since the handlers called above may have changed the entry. An ident of 0, when
    // no row was kept, leaves it free for the next round.
    if (FTableClientAContacter->Lire(k, a)) {
        a.IdentConnexion = Cardinal(ident);
        a.CnxEnCours = false;
        FTableClientAContacter->Modifier(k, a);
    }
    if (FSurChangementClientsAContacter)
        FSurChangementClientsAContacter();
    TTraceSimple::Tracer(NomTraceReseau, QStringLiteral("TCommunicationTcpServeur.ClientContacte () <---"), 2);
}

void TCommunicationTcpServeur::ErreurClientAContacter(QTcpSocket* ASocket)
{
    const Cardinal k = FTableClientAContacter->NumeroDeWinSocket(ASocket);
    TypeClientAContacter a;
    // Only an attempt under way is ended here; an error on an established connection is left to
    // the disconnected signal.
    if (k && FTableClientAContacter->Lire(k, a) && a.CnxEnCours) {
        a.CnxEnCours = false;
        FTableClientAContacter->Modifier(k, a);
        if (FSurChangementClientsAContacter)
            FSurChangementClientsAContacter();
    }
    // A client that cannot be reached is an ordinary event, tried again at the next round, so it
    // does not stay as the transport's error code.
    FCodeErreur = 0;
}

} // namespace sorv

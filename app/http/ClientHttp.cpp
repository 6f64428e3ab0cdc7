/*
 * Sends HTTP/1.1 requests over Qt TCP or TLS sockets and reports failures as WinHTTP error codes.
 * Executer accepts one run per request object; Envoyer builds the URL and headers, then calls
 * Echanger once per hop, following redirects itself. Echanger runs a local event loop in which
 * socket signals, two timers and cancellation compete to give the first result, while
 * TLecteurReponse parses the bytes. A failure can carry an observation that ConstatWinhttp turns
 * into a French sentence. The proxy factory and the extra certificate authorities live in one
 * process-wide state, whose session belongs to the main thread and whose authority list is guarded
 * by a mutex.
 */
#include "app/http/ClientHttp.h"

#include "app/http/UrlDecomposee.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/FinApplicationIntf.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace sorv {

SORV_DEFINIR_CLASSE(EExceptionWinhttp, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TClientHttp, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRequeteHttp, TObject, nullptr, nullptr)

QString TexteErreurWinhttp(uint32_t ACode)
{
    // A code that is not listed still gets a text, so callers can put the result into a message
    // without testing it for empty.
    switch (ACode) {
    case ERROR_WINHTTP_TIMEOUT: return QStringLiteral("Le délai d'attente de l'opération est dépassé.");
    case ERROR_WINHTTP_INTERNAL_ERROR: return QStringLiteral("Une erreur interne s'est produite.");
    case ERROR_WINHTTP_INVALID_URL: return QStringLiteral("L'URL n'est pas valide.");
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return QStringLiteral("Le schéma de l'URL n'est pas reconnu.");
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return QStringLiteral("Le nom du serveur n'a pas pu être résolu.");
    case ERROR_WINHTTP_OPERATION_CANCELLED: return QStringLiteral("L'opération a été annulée.");
    case ERROR_WINHTTP_CANNOT_CONNECT: return QStringLiteral("La connexion au serveur n'a pas pu être établie.");
    case ERROR_WINHTTP_CONNECTION_ERROR: return QStringLiteral("La connexion avec le serveur a été interrompue.");
    case ERROR_WINHTTP_RESEND_REQUEST: return QStringLiteral("La requête doit être renvoyée.");
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return QStringLiteral("La réponse du serveur n'est pas valide.");
    case ERROR_WINHTTP_INVALID_HEADER: return QStringLiteral("Entête HTTP invalide.");
    case ERROR_WINHTTP_REDIRECT_FAILED:
        return QStringLiteral("La redirection a été refusée (autre serveur ou trop de redirections).");
    case ERROR_WINHTTP_SECURE_FAILURE:
        return QStringLiteral("Une erreur de sécurité s'est produite (certificat du serveur refusé).");
    case ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR:
        return QStringLiteral("Auncun proxy n'a pu être localisé pour l'URL spécifiée.");
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
        return QStringLiteral("Les entêtes de la réponse dépassent la taille autorisée.");
    case ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW: return QStringLiteral("La réponse dépasse la taille autorisée.");
    case ERROR_WINHTTP_CLIENT_CERT_NO_PRIVATE_KEY:
        return QStringLiteral("Le contexte pour le certificat SSL client ne dispose pas d'une clé privée associée.");
    case ERROR_WINHTTP_CLIENT_CERT_NO_ACCESS_PRIVATE_KEY:
        return QStringLiteral(
            "L'application n'a pas les privilèges requis pour accéder à la clé privée associée au certificat client.");
    default: return QStringLiteral("Erreur non précisée.");
    }
}

EExceptionWinhttp::EExceptionWinhttp(uint32_t ACode) : FCode(ACode)
{
    // Code 0 means that no WinHTTP code is known: the message is then the generic one, without a
    // number or explanation.
    SetMessage(ACode == 0 ? SEchecRequeteHttp
                          : Format(SEchecRequeteHttpCode, {QVariant(ACode), QVariant(TexteErreurWinhttp(ACode))}));
}

// The message comes from the code alone; the observation is kept beside it and becomes text when
// ConstatWinhttp is called.
EExceptionWinhttp::EExceptionWinhttp(uint32_t ACode, const TypeObservationHttp& AObservation)
    : EExceptionWinhttp(ACode)
{
    FObservation = AObservation;
}

namespace {

QString Secondes(int32_t AMs)
{
    // French formatting with up to six significant digits: 1500 ms gives "1,5 s" and 30000 ms
    // gives "30 s".
    return QLocale(QLocale::French).toString(AMs / 1000.0, 'g', 6) + QStringLiteral(" s");
}

// How much of the body came, for a failure after the headers.
QString Avancement(const TypeObservationHttp& AObs)
{
    // Attendus is -1 when the answer had no Content-Length or came in chunks, so there is no total
    // to show.
    if (AObs.Attendus >= 0)
        return QStringLiteral("%1 octets reçus sur %2").arg(AObs.Recus).arg(AObs.Attendus);
    return QStringLiteral("%1 octets reçus (taille non annoncée)").arg(AObs.Recus);
}

} // namespace

// Describes what was seen on the wire when a finding exists, and otherwise falls back on the text
// of the error code. Each finding but the slow one has two wordings, because before the end of the
// headers there is no body progress to report.
QString ConstatWinhttp(const EExceptionWinhttp& AErreur)
{
    const TypeObservationHttp& o = AErreur.Observation();
    switch (o.Constat) {
    case TypeConstatHttp::Coupure:
        if (!o.Entetes)
            return QStringLiteral("La connexion a été coupée avant toute réponse du serveur.");
        return QStringLiteral("La connexion a été coupée avant la fin de la réponse : ") + Avancement(o) + u'.';
    case TypeConstatHttp::Lenteur:
        // The three figures are filled in before the progress is appended. With 400 bytes in a 30
        // s window and a minimum of 1000, it reads "400 octets en 30 s, moins que les 1000
        // attendus".
        return QStringLiteral("Le serveur envoie trop lentement : %1 octets en %2, moins que les %3 attendus au "
                              "minimum ; ")
                   .arg(o.RecusFenetre)
                   .arg(Secondes(o.Fenetre))
                   .arg(o.Minimum) +
               Avancement(o) + u'.';
    case TypeConstatHttp::Silence:
        if (!o.Entetes)
            return QStringLiteral("Le serveur ne répond pas depuis %1.").arg(Secondes(o.Fenetre));
        return QStringLiteral("Le serveur n'envoie plus rien depuis %1 ; ").arg(Secondes(o.Fenetre)) +
               Avancement(o) + u'.';
    case TypeConstatHttp::DelaiTotal:
        if (!o.Entetes)
            return QStringLiteral("Le délai maximal de la requête (%1) est dépassé sans réponse du serveur.")
                .arg(Secondes(o.DelaiMaximum));
        return QStringLiteral("Le délai maximal de la requête (%1) est dépassé ; ").arg(Secondes(o.DelaiMaximum)) +
               Avancement(o) + u'.';
    case TypeConstatHttp::Aucun:
        break;
    }
    // Reached for errors without a finding, such as a refused certificate or an invalid URL.
    return AErreur.Code() == 0 ? SEchecRequeteHttp : TexteErreurWinhttp(AErreur.Code());
}

// ------------------------------------------------------------------ session

namespace {

// The environment's proxies, never for loopback hosts.
class TFabriqueProxy : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& AQuery) override
    {
        // The loopback test comes first, so a local server is reached directly even when the
        // environment names a proxy for everything.
        if (EstHoteBouclage(AQuery.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(AQuery);
    }
};

struct TEtatSession {
    // Cleared when the Qt application takes the session with it.
    QNetworkAccessManager* Session = nullptr;
    // Read by background requests too.
    QMutex VerrouAutorites;
    // Replaced as a whole and copied out under the lock, so a reader never sees a half-changed
    // list.
    QList<QSslCertificate> Autorites;
    // Tells whether Finaliser is already registered; it outlives a session destroyed by Qt, so
    // that making a new one does not register it twice.
    bool Enregistre = false;
};

// Never destroyed: read by the finaliser.
TEtatSession& Etat()
{
    // Allocated and deliberately left alive, so that no static destructor can remove it before its
    // last reader. The language makes this first initialisation thread-safe.
    static auto* e = new TEtatSession;
    return *e;
}

} // namespace

QString TSingletonSessionWinHttp::AgentUtilisateur()
{
    // Worked out once: a background request may ask from another thread.
    static const QString agent = [] {
        // The base name keeps inner dots: "outil.v2.exe" gives "outil.v2". The result of the first
        // call stays for the life of the process.
        const QString nom = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        return nom.isEmpty() ? QStringLiteral("sorv") : nom;
    }();
    return agent;
}

// Creates the session on first use and returns the same one afterwards. The caller does not own
// the pointer and should ask again rather than keep it, since Qt's shutdown or Finaliser can
// delete the session.
QNetworkAccessManager* TSingletonSessionWinHttp::GetSession(bool AAsynchrone)
{
    // A QNetworkAccessManager belongs to the thread that made it, and this one needs the
    // application as its parent, so the other cases are refused before anything is created.
    if (AAsynchrone || !QCoreApplication::instance() || !EstThreadPrincipal())
        throw EExceptionWinhttp(ERROR_WINHTTP_INTERNAL_ERROR);
    TEtatSession& e = Etat();
    if (!e.Session) {
        // Owned by the Qt application: it goes with it.
        e.Session = new QNetworkAccessManager(QCoreApplication::instance());
        // Without this the pointer would dangle once the application deletes its children; with
        // it, a later call builds a new session.
        QObject::connect(e.Session, &QObject::destroyed, [] { Etat().Session = nullptr; });
        // The manager takes ownership of the factory and deletes it when it is replaced or when
        // the manager itself goes.
        e.Session->setProxyFactory(new TFabriqueProxy);
        e.Session->setCookieJar(nullptr);
        if (!e.Enregistre) {
            e.Enregistre = true;
            TClasseFinalisable::Enregistrer(&TSingletonSessionWinHttp::Finaliser);
        }
    }
    return e.Session;
}

void TSingletonSessionWinHttp::Reinitialiser()
{
    TEtatSession& e = Etat();
    // Without a session there is nothing to reset: the next GetSession starts with a new factory
    // and no cached connection.
    if (e.Session) {
        e.Session->setProxyFactory(new TFabriqueProxy);
        e.Session->clearConnectionCache();
    }
}

void TSingletonSessionWinHttp::DefinirAutoritesSupplementaires(const QList<QSslCertificate>& AAutorites)
{
    {
        // The lock covers the list and nothing else; it is released before the session is touched.
        QMutexLocker verrou(&Etat().VerrouAutorites);
        Etat().Autorites = AAutorites;
    }
    // Connections accepted under the former list are dropped from the session's cache. Echanger
    // reads the list anew at each https connection, so a change applies from the next one.
    if (Etat().Session)
        Etat().Session->clearConnectionCache();
}

QList<QSslCertificate> TSingletonSessionWinHttp::AutoritesSupplementaires()
{
    // The return value is copied while the lock is held, so the caller can use its list without
    // any locking.
    QMutexLocker verrou(&Etat().VerrouAutorites);
    return Etat().Autorites;
}

void TSingletonSessionWinHttp::Finaliser()
{
    TEtatSession& e = Etat();
    // The shared pointer is cleared before the deletion, so code run by the destruction finds no
    // session instead of one half destroyed.
    delete std::exchange(e.Session, nullptr);
    // Lets a session created after this finalisation register its own clean-up again.
    e.Enregistre = false;
}

// ------------------------------------------------------------------- client

TClientHttp::TClientHttp(const QString& AServeur, uint16_t APortIp)
{
    // Nothing is checked or connected here; a zero port or an unusable host name is refused by
    // Envoyer when it builds the URL.
    FConnexion.Serveur = AServeur;
    FConnexion.Port = APortIp;
}

// ------------------------------------------------------------ cancellation

void TAnnulationHttp::Annuler()
{
    // A second call does nothing, so each listener is told at most once.
    if (FAnnulee)
        return;
    // Set before the listeners run: one that subscribes again from its callback is then told at
    // once instead of being stored and forgotten.
    FAnnulee = true;
    // A listener may take itself back while it is told.
    const auto abonnes = std::exchange(FAbonnes, {});
    // The loop walks a local copy, so a Desabonner made from a callback acts on the emptied member
    // and cannot invalidate the iteration.
    for (const auto& [numero, quand] : abonnes)
        if (quand)
            quand();
}

int TAnnulationHttp::Abonner(std::function<void()> AQuandAnnulee)
{
    // A late subscriber is called inside this very call, so whatever its callback uses must be
    // ready beforehand. It gets -1 because nothing was stored.
    if (FAnnulee) {
        if (AQuandAnnulee)
            AQuandAnnulee();
        return -1;
    }
    const int numero = FSuivant++;
    FAbonnes.emplace(numero, std::move(AQuandAnnulee));
    return numero;
}

void TAnnulationHttp::Desabonner(int ANumero)
{
    // Erasing a number that is no longer there does nothing, which makes it harmless to
    // unsubscribe after a cancellation.
    FAbonnes.erase(ANumero);
}

// ------------------------------------------------------------------ request

namespace {

// Tests for an HTTP token. It guards the request method and the header names in both directions: a
// space, a colon or a line break is refused, so a name cannot spill into another field. "X-Id"
// passes, "X Id" and an empty name do not.
bool EstJeton(const QByteArray& ANom)
{
    if (ANom.isEmpty())
        return false;
    for (char c : ANom) {
        // The ranges are spelled out in ASCII so that the answer does not depend on the locale, as
        // isalnum could.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        QByteArray("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

QByteArray Entete(const QList<QPair<QByteArray, QByteArray>>& AEntetes, const char* ANom)
{
    // The first line of that name wins; later ones are ignored, unlike in ListeEntete, which
    // merges them.
    for (const auto& p : AEntetes)
        if (p.first.compare(ANom, Qt::CaseInsensitive) == 0)
            return p.second;
    // An absent header and an empty one look the same to the caller; Envoyer treats both as no
    // Location.
    return {};
}

// The lines of one name form one list (RFC 9110 §5.3): the elements of all
// of them, in order, empty ones left out. False when no line has the name.
bool ListeEntete(const QList<QPair<QByteArray, QByteArray>>& AEntetes, const char* ANom, QList<QByteArray>& AElements)
{
    AElements.clear();
    bool present = false;
    for (const auto& p : AEntetes) {
        if (p.first.compare(ANom, Qt::CaseInsensitive) != 0)
            continue;
        // Set even when the value holds no element, so that FinEntetes can tell an empty
        // Content-Length, which it refuses, from a missing one, which it accepts.
        present = true;
        // "5, 5" gives two elements; "," gives none, yet the header still counts as present.
        for (const QByteArray& e : p.second.split(',')) {
            const QByteArray t = e.trimmed();
            if (!t.isEmpty())
                AElements.append(t);
        }
    }
    return present;
}

uint32_t CodeErreurSocket(QAbstractSocket::SocketError AErreur)
{
    switch (AErreur) {
    case QAbstractSocket::ConnectionRefusedError: return ERROR_WINHTTP_CANNOT_CONNECT;
    case QAbstractSocket::HostNotFoundError: return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case QAbstractSocket::SocketTimeoutError: return ERROR_WINHTTP_TIMEOUT;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return ERROR_WINHTTP_SECURE_FAILURE;
    // The remaining socket errors count as a broken connection, which Echanger then reports with
    // the Coupure finding.
    default: return ERROR_WINHTTP_CONNECTION_ERROR;
    }
}

// Reads one answer as its bytes come: the status line and headers within
// their limit, then the body by its length, its chunks or the end of the
// connection, never beyond the size cap. An answer is whole only when its
// length or its last chunk says so; without either, the end of the
// connection ends it.
class TLecteurReponse {
public:
    // ASansCorps is for answers to HEAD: their headers may announce a length, but no body follows,
    // and waiting for it would end in an error.
    TLecteurReponse(bool ASansCorps, int64_t ATailleMaximale) : FSansCorps(ASansCorps), FTailleMaximale(ATailleMaximale)
    {
    }

    // Raises EExceptionWinhttp on an answer that is malformed or too large.
    void Lire(const char* AOctets, qsizetype ATaille)
    {
        // Input may be cut anywhere. Body bytes are taken in bulk; everything else is gathered
        // into FLigne until a line feed comes, so a line split over two calls is parsed once it is
        // whole.
        const char* p = AOctets;
        const char* const fin = AOctets + ATaille;
        // Bytes that follow a complete answer are left unread.
        while (p < fin && FEtat != TEtat::Fini) {
            if (FEtat == TEtat::Donnees) {
                // With 5 bytes left in a chunk and 3 available, 3 are taken and 2 remain. A
                // negative FRestant has no end but the connection's, so everything available is
                // taken.
                const qsizetype prise = FRestant < 0 ? fin - p : qsizetype(std::min<int64_t>(FRestant, fin - p));
                Garder(p, prise);
                p += prise;
                // The test keeps -1 intact: counting down from it would lose its meaning of no
                // known end.
                if (FRestant > 0)
                    FRestant -= prise;
                // In this state FRestant starts either at -1 or above zero, so zero means that the
                // length or the chunk has just been completed.
                if (FRestant == 0)
                    FEtat = FMorceaux ? TEtat::FinMorceau : TEtat::Fini;
                continue;
            }
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(fin - p)));
            const qsizetype prise = nl ? nl - p + 1 : fin - p;
            const bool entete = FEtat == TEtat::Statut || FEtat == TEtat::Entete || FEtat == TEtat::Suite;
            // The count is never reset: status line, headers, interim answers and trailers share
            // one allowance. It is tested before the bytes are stored, so FLigne cannot grow past
            // the limit while waiting for a line feed.
            if (entete && (FTailleEntetes += prise) > TRequeteHttp::TailleMaximaleEntetes)
                throw EExceptionWinhttp(ERROR_WINHTTP_HEADER_SIZE_OVERFLOW);
            // Chunk size lines and the empty line after a chunk have a limit of their own, per
            // line, because a long body may hold very many of them.
            if (!entete && FLigne.size() + prise > TailleMaximaleLigneMorceau)
                throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            FLigne.append(p, prise);
            p += prise;
            if (!nl)
                break;
            // FLigne is emptied before the line is handled, so the next line starts clean.
            QByteArray ligne = std::exchange(FLigne, {});
            // A bare line feed is accepted as a line end as well as CR LF.
            ligne.chop(ligne.endsWith("\r\n") ? 2 : 1);
            TraiterLigne(ligne);
        }
    }

    // The connection ended: raises unless the answer is whole.
    void FinConnexion()
    {
        // This is the one state that the end of the connection may complete. With Content-Length
        // 10 and 4 bytes received, FRestant is 6 and the answer is refused as cut short; so is a
        // chunked body without its last chunk.
        if (FEtat == TEtat::Donnees && FRestant < 0)
            FEtat = TEtat::Fini;
        if (FEtat != TEtat::Fini)
            throw EExceptionWinhttp(ERROR_WINHTTP_CONNECTION_ERROR);
    }

    bool Fini() const { return FEtat == TEtat::Fini; }
    // Stays false through interim answers, since FinEntetes returns to Statut. Code() describes
    // the final answer only once this is true.
    bool EntetesLues() const { return FEtat != TEtat::Statut && FEtat != TEtat::Entete; }
    int Code() const { return FCode; }
    const QByteArray& Raison() const { return FRaison; }
    const QList<QPair<QByteArray, QByteArray>>& Entetes() const { return FEntetes; }
    int64_t Recus() const { return FRecus; }
    // -1 when no length was announced, chunked bodies included; progress callbacks and error texts
    // receive it as it is.
    int64_t Longueur() const { return FLongueur; }

    // The body in one block; the pieces go as they are copied, so that it is
    // never held twice.
    QByteArray Corps()
    {
        // The body is handed over, not copied, so this can be called once. An announced length put
        // it in FCorps; otherwise it is in FBlocs, and an answer without a body gives an empty
        // array.
        if (FLongueur >= 0)
            return std::exchange(FCorps, {});
        QByteArray r;
        r.reserve(qsizetype(FRecus));
        for (QByteArray& b : FBlocs)
            r.append(std::exchange(b, {}));
        FBlocs.clear();
        return r;
    }

private:
    // A body with a length, or one ended by the connection, goes Statut, Entete, Donnees, Fini. A
    // chunked one goes through TailleMorceau, Donnees and FinMorceau for each chunk, then from the
    // zero size to Suite, which skips the trailers, and Fini.
    enum class TEtat { Statut, Entete, Donnees, TailleMorceau, FinMorceau, Suite, Fini };
    // A chunk's size line with its extensions.
    static constexpr qsizetype TailleMaximaleLigneMorceau = 4096;
    // Without a length the body grows by blocks, never copied as it grows.
    static constexpr qsizetype TailleBloc = 256 * 1024;

    // Handles one complete line, its line end removed, according to the state, and chooses the
    // next state. It is not called in Donnees, where bytes are not lines.
    void TraiterLigne(const QByteArray& ALigne)
    {
        switch (FEtat) {
        case TEtat::Statut: {
            // Empty lines before the status line are skipped.
            if (ALigne.isEmpty())
                return;
            const qsizetype e = ALigne.indexOf(' ');
            const QByteArray code = ALigne.mid(e + 1, 3);
            // In "HTTP/1.1 404 Not Found" the first space is at 8, the code fills 9 to 11 and
            // position 12 must be a space or the end of the line, so "2000" is refused. The
            // earlier tests guarantee that position 12 can be read when the line is longer.
            bool ok = ALigne.startsWith("HTTP/1.") && e > 0 && code.size() == 3 &&
                      std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                      (ALigne.size() == e + 4 || ALigne[e + 4] == ' ');
            if (!ok)
                throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            FCode = code.toInt();
            FRaison = ALigne.mid(e + 5);
            // Drops the headers of an interim answer, so that they do not mix with those of the
            // final one.
            FEntetes.clear();
            FEtat = TEtat::Entete;
            return;
        }
        case TEtat::Entete:
            if (ALigne.isEmpty()) {
                FinEntetes();
            } else if ((ALigne[0] == ' ' || ALigne[0] == '\t') && !FEntetes.isEmpty()) {
                // A line that begins with white space continues the previous value: "un" followed
                // by "  deux" becomes "un deux".
                FEntetes.last().second += ' ' + ALigne.trimmed();
            } else if (const qsizetype dp = ALigne.indexOf(':'); dp > 0) {
                // A name is a token: no white space before the colon (RFC 9112
                // §5.1), where a server and the client could read two names.
                const QByteArray nom = ALigne.left(dp);
                if (!EstJeton(nom))
                    throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
                // Repeated names are kept as separate entries in their order of arrival. A line
                // without a colon, or beginning with one, never gets here and is ignored.
                FEntetes.append({nom, ALigne.mid(dp + 1).trimmed()});
            }
            return;
        case TEtat::TailleMorceau: {
            const qsizetype pv = ALigne.indexOf(';');
            // Extensions after the semicolon are dropped: "1A;x=y" leaves "1A", which is 26 bytes.
            const QByteArray hex = (pv < 0 ? ALigne : ALigne.left(pv)).trimmed();
            // Checked digit by digit because toLongLong would also accept a sign, and a negative
            // size would break the count of remaining bytes.
            bool ok = !hex.isEmpty() &&
                      std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uchar(c)); });
            if (!ok)
                throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            // Beyond 15 digits a chunk is beyond any cap.
            const int64_t taille = hex.size() > 15 ? INT64_MAX : hex.toLongLong(&ok, 16);
            // Compared by subtraction, which cannot overflow since FRecus never exceeds the cap.
            // With a cap of 100 and 90 received, a chunk of hex 10, that is 16 bytes, is refused
            // before any of it is read.
            if (taille > FTailleMaximale - FRecus)
                throw EExceptionWinhttp(ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW);
            FRestant = taille;
            // A zero size is the last chunk: trailers may follow, and an empty line ends the
            // answer.
            FEtat = taille == 0 ? TEtat::Suite : TEtat::Donnees;
            return;
        }
        case TEtat::FinMorceau:
            // The chunk's data must be followed by an empty line; anything else means that the
            // size and the data disagree, and the next size would be read from the wrong place.
            if (!ALigne.isEmpty())
                throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            FEtat = TEtat::TailleMorceau;
            return;
        case TEtat::Suite:
            // Trailer fields are read but not kept; their bytes count in FTailleEntetes.
            if (ALigne.isEmpty())
                FEtat = TEtat::Fini;
            return;
        default: return;
        }
    }

    void FinEntetes()
    {
        // An interim answer: the real one follows.
        if (FCode / 100 == 1) {
            FEtat = TEtat::Statut;
            return;
        }
        // These answers have no body whatever their headers say, so they are complete at once.
        if (FSansCorps || FCode == 204 || FCode == 304) {
            FEtat = TEtat::Fini;
            return;
        }
        // Chunked alone is read: we ask for no other coding, and one we
        // cannot undo, or chunked not last, would hand back framing or
        // compressed bytes as the body. The chunks override a Content-Length
        // (RFC 9112 §6.3): the connection serves this answer only, so no
        // other message can hide behind the two.
        QList<QByteArray> elements;
        if (ListeEntete(FEntetes, "Transfer-Encoding", elements)) {
            // A header that is present but empty is refused too, as it gives zero elements.
            if (elements.size() != 1 || elements[0].compare("chunked", Qt::CaseInsensitive) != 0)
                throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            // FLongueur stays at -1 on this path, which sends the chunks' data to FBlocs.
            FMorceaux = true;
            FEtat = TEtat::TailleMorceau;
            return;
        }
        FEtat = TEtat::Donnees;
        // With neither header, FRestant is still -1 and the body runs until the connection ends.
        if (!ListeEntete(FEntetes, "Content-Length", elements))
            return;
        // Repeated lengths, on several lines or in one list, must all be the
        // same value (RFC 9112 §6.3): two lengths are two framings.
        int64_t longueur = -1;
        for (const QByteArray& e : elements) {
            // Eighteen digits fit in 64 bits, so the conversions below cannot overflow; the digit
            // test also rules out signs.
            const bool ok = e.size() <= 18 &&
                            std::all_of(e.begin(), e.end(), [](char c) { return c >= '0' && c <= '9'; });
            // The comparison is by value: "5, 5" passes and "5, 6" is refused.
            if (!ok || (longueur >= 0 && e.toLongLong() != longueur))
                throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            longueur = e.toLongLong();
        }
        // Still -1 when the header was present without any value: refused rather than read as a
        // body with no length.
        if (longueur < 0)
            throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        FLongueur = FRestant = longueur;
        // Tested before the reservation below, so a huge announced length costs no memory.
        if (FLongueur > FTailleMaximale)
            throw EExceptionWinhttp(ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW);
        // The announced body in one block.
        FCorps.reserve(qsizetype(FLongueur));
        // No body byte will come to trigger the end, so an empty body is completed here.
        if (FLongueur == 0)
            FEtat = TEtat::Fini;
    }

    void Garder(const char* AOctets, qsizetype ATaille)
    {
        // The check that bounds a body without any announced size; for lengths and chunks it
        // repeats a limit already applied to the size.
        if (ATaille > FTailleMaximale - FRecus)
            throw EExceptionWinhttp(ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW);
        FRecus += ATaille;
        if (FLongueur >= 0) {
            FCorps.append(AOctets, ATaille);
            return;
        }
        while (ATaille > 0) {
            // The last block is filled before another begins. If it holds 250 KiB and 16 KiB
            // arrive, 6 KiB complete it and 10 KiB open the next one. Reserving the full size
            // keeps append from reallocating.
            if (FBlocs.isEmpty() || FBlocs.last().size() == TailleBloc) {
                FBlocs.append(QByteArray());
                FBlocs.last().reserve(TailleBloc);
            }
            QByteArray& b = FBlocs.last();
            const qsizetype n = std::min(ATaille, TailleBloc - b.size());
            b.append(AOctets, n);
            AOctets += n;
            ATaille -= n;
        }
    }

    const bool FSansCorps;
    const int64_t FTailleMaximale;
    TEtat FEtat = TEtat::Statut;
    // The unfinished line, carried from one Lire to the next.
    QByteArray FLigne;
    int64_t FTailleEntetes = 0;
    int FCode = 0;
    QByteArray FRaison;
    QList<QPair<QByteArray, QByteArray>> FEntetes;
    // Decides what follows Donnees once FRestant reaches zero: the chunk's closing line, or the
    // end of the answer.
    bool FMorceaux = false;
    // Body bytes still to come in the length or the chunk; -1: until the end.
    int64_t FRestant = -1;
    // The announced Content-Length, or -1. It also chooses where the body is stored, so it must be
    // settled before the first body byte.
    int64_t FLongueur = -1;
    // Body bytes only: chunk sizes and line ends are not counted, so the cap applies to the
    // content itself.
    int64_t FRecus = 0;
    QByteArray FCorps;
    QList<QByteArray> FBlocs;
};

bool EstRedirection(int ACode)
{
    // Other 3xx codes, such as 304, are handed to the caller as final answers.
    return ACode == 301 || ACode == 302 || ACode == 303 || ACode == 307 || ACode == 308;
}

// The URL's port, or its scheme's when it names none.
int PortParDefaut(const QUrl& AUrl)
{
    return AUrl.port(AUrl.scheme() == QLatin1String("https") ? 443 : 80);
}

// What every exchange of one request shares, its redirects included.
struct TEchange {
    // Borrowed: the factory has to live as long as the exchanges that use this structure.
    QNetworkProxyFactory* Proxies = nullptr;
    QList<QPair<QByteArray, QByteArray>> Entetes;
    // A point in time rather than a duration, so that redirects share one total allowance instead
    // of renewing it.
    QDeadlineTimer Echeance;
    // Kept for the error text only; Echeance is what limits the request.
    int32_t DelaiMaximum = 0;
    int32_t DelaiInactivite = 0;
    int64_t OctetsInactivite = 1;
    std::shared_ptr<TAnnulationHttp> Annulation;
    // Receives the body bytes so far and the announced total, or -1 when there is none.
    std::function<void(int64_t, int64_t)> Progression;
    QSslCertificate Certificat;
    QSslKey Cle;
};

// One request on a connection of its own, its answer read by ALecteur.
// Raises EExceptionWinhttp on failure.
void Echanger(const TEchange& AEchange, const QUrl& AUrl, const QByteArray& AMethode, const QByteArray& ACorps,
              TLecteurReponse& ALecteur)
{
    // Builds the whole request first, then connects, sends and reads inside a local event loop. It
    // returns normally once ALecteur holds a complete answer, whatever its HTTP status;
    // interpreting the code is left to Envoyer.
    const bool https = AUrl.scheme() == QLatin1String("https");
    const int port = PortParDefaut(AUrl);
    QByteArray texte = AMethode + ' ' +
                       AUrl.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment) +
                       " HTTP/1.1\r\nHost: ";
    const QByteArray hote = AUrl.host(QUrl::FullyEncoded).toLatin1();
    // The URL gives an IPv6 address without brackets, but the Host field needs them: "::1" becomes
    // "[::1]".
    texte += hote.contains(':') ? '[' + hote + ']' : hote;
    // The port is named only when it is not the scheme's own: 8080 is written, while 443 under
    // https is not.
    if (port != (https ? 443 : 80))
        texte += ':' + QByteArray::number(port);
    texte += "\r\n";
    for (const auto& e : AEchange.Entetes)
        texte += e.first + ": " + e.second + "\r\n";
    // An empty POST, PUT or PATCH still announces a length of 0, so the server does not wait for a
    // body; a GET without one sends no length.
    if (!ACorps.isEmpty() || AMethode == "POST" || AMethode == "PUT" || AMethode == "PATCH")
        texte += "Content-Length: " + QByteArray::number(ACorps.size()) + "\r\n";
    texte += "\r\n" + ACorps;

    // A cancellation that came earlier, for instance between two redirects, stops here before any
    // socket is opened.
    if (AEchange.Annulation && AEchange.Annulation->Annulee())
        throw EExceptionWinhttp(ERROR_WINHTTP_OPERATION_CANCELLED);
    uint32_t erreur = 0;
    TypeConstatHttp constat = TypeConstatHttp::Aucun;
    bool fini = false;
    QEventLoop boucle;
    QTimer delai;
    QTimer inactivite;
    delai.setSingleShot(true);
    inactivite.setSingleShot(true);
    // The first result wins. Several signals can report the same end, and the later ones must not
    // overwrite the code.
    auto finir = [&](uint32_t ACode) {
        if (fini)
            return;
        fini = true;
        erreur = ACode;
        boucle.quit();
    };
    // Every way a request is abandoned from outside ends here.
    auto annuler = [&] { finir(ERROR_WINHTTP_OPERATION_CANCELLED); };
    // Unsubscribes on every way out, exceptions included: the stored callback refers to this
    // function's local variables and must not outlive them.
    struct TAbonnement {
        TAnnulationHttp* Annulation = nullptr;
        int Numero = -1;
        ~TAbonnement()
        {
            if (Annulation)
                Annulation->Desabonner(Numero);
        }
    } abonnement;
    if (AEchange.Annulation) {
        abonnement.Annulation = AEchange.Annulation.get();
        abonnement.Numero = AEchange.Annulation->Abonner(annuler);
    }

    // The socket's read buffer is bounded: once it is full, the kernel's
    // window, not our memory, holds a fast sender back.
    auto fermer = [](QTcpSocket* s) {
        // Signals are cut before the abort: the lambdas below are destroyed before the socket, so
        // a signal emitted while closing would run them on dead variables.
        s->disconnect();
        s->abort();
        delete s;
    };
    std::unique_ptr<QTcpSocket, decltype(fermer)> socket(https ? new QSslSocket : new QTcpSocket, fermer);
    socket->setReadBufferSize(TRequeteHttp::TailleTamponLecture);
    const QList<QNetworkProxy> proxies =
        AEchange.Proxies ? AEchange.Proxies->queryProxy(QNetworkProxyQuery(AUrl)) : QList<QNetworkProxy>();
    // Only the first proxy offered is used; an empty list means a direct connection.
    QNetworkProxy proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    // A caching proxy handles whole HTTP requests, whereas a raw socket needs a tunnel, so the
    // same server is used as a tunnelling proxy.
    if (proxy.type() == QNetworkProxy::HttpCachingProxy)
        proxy.setType(QNetworkProxy::HttpProxy);
    socket->setProxy(proxy);

    // The inactivity window: it starts again once OctetsInactivite bytes
    // have come or gone within it, so a trickle ends it as silence does.
    // What was read in the window is kept apart from what was sent: a
    // request sent into a silent server is no trickle.
    int64_t octetsFenetre = 0;
    int64_t recusFenetre = 0;
    // The body's share: what a too slow server is said to have sent.
    int64_t corpsFenetre = 0;
    int64_t recusFenetreAuConstat = 0;
    // Starting a timer that is already running restarts it, which opens a new window. With a delay
    // of zero or less the timer is never started and inactivity is not limited.
    auto relancer = [&] {
        octetsFenetre = 0;
        recusFenetre = 0;
        corpsFenetre = 0;
        if (AEchange.DelaiInactivite > 0)
            inactivite.start(AEchange.DelaiInactivite);
    };
    auto actif = [&](int64_t AOctets) {
        octetsFenetre += AOctets;
        // With a minimum of 1000, receiving 600 bytes and then 500 renews the window at the second
        // arrival. A minimum below 1 counts as 1, so that any byte renews it.
        if (octetsFenetre >= std::max<int64_t>(AEchange.OctetsInactivite, 1))
            relancer();
    };
    auto lire = [&] {
        // Signals already on their way may still arrive after the result is known, and a reader
        // that has raised must not be fed again.
        if (fini)
            return;
        char tampon[16 * 1024];
        // An exception must not travel through Qt's signal delivery, so it becomes a code here and
        // is raised again after the loop.
        try {
            // The buffer is drained completely: bytes left in it are not sure to bring another
            // readyRead, and a full buffer would keep the sender waiting.
            for (;;) {
                const qint64 n = socket->read(tampon, sizeof(tampon));
                if (n <= 0)
                    break;
                // The difference in Recus gives the body's share of this piece, leaving out
                // headers and chunk framing.
                const int64_t corpsAvant = ALecteur.Recus();
                ALecteur.Lire(tampon, n);
                corpsFenetre += ALecteur.Recus() - corpsAvant;
                recusFenetre += n;
                actif(n);
                // Progress is held back until the final headers are known, and for redirects,
                // whose body is not what the caller asked for.
                if (AEchange.Progression && ALecteur.EntetesLues() && !EstRedirection(ALecteur.Code()))
                    AEchange.Progression(ALecteur.Recus(), ALecteur.Longueur());
                // A complete answer ends the exchange at once, without waiting for the server to
                // close.
                if (ALecteur.Fini())
                    return finir(0);
            }
        } catch (const EExceptionWinhttp& e) {
            finir(e.Code());
        }
    };
    auto terminer = [&] {
        // Bytes may still be buffered when the connection ends, so they are read before the reader
        // judges whether the answer is whole.
        lire();
        if (fini)
            return;
        try {
            ALecteur.FinConnexion();
            finir(0);
        } catch (const EExceptionWinhttp& e) {
            finir(e.Code());
        }
    };
    // Connected: the window starts from here.
    auto envoyer = [&] {
        relancer();
        socket->write(texte);
    };
    QObject::connect(socket.get(), &QIODevice::readyRead, &boucle, lire);
    // Bytes sent count as activity too, so a long upload that keeps moving is not taken for
    // silence.
    QObject::connect(socket.get(), &QIODevice::bytesWritten, &boucle, [&](qint64 n) { actif(n); });
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &boucle, terminer);
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &boucle, [&](QAbstractSocket::SocketError e) {
        // The server closing its side is the normal end of an answer without a length, so the
        // reader decides whether it is an error.
        if (e == QAbstractSocket::RemoteHostClosedError)
            terminer();
        else
            finir(CodeErreurSocket(e));
    });
    QObject::connect(&delai, &QTimer::timeout, &boucle, [&] {
        // The finding is recorded only while no result exists, so it cannot be attached to another
        // failure.
        if (!fini)
            constat = TypeConstatHttp::DelaiTotal;
        finir(ERROR_WINHTTP_TIMEOUT);
    });
    QObject::connect(&inactivite, &QTimer::timeout, &boucle, [&] {
        if (!fini) {
            // Once the answer has begun, its body alone counts.
            const int64_t vus = ALecteur.EntetesLues() ? corpsFenetre : recusFenetre;
            constat = vus > 0 ? TypeConstatHttp::Lenteur : TypeConstatHttp::Silence;
            // The window's count is copied for the error text, next to the finding it explains.
            recusFenetreAuConstat = vus;
        }
        finir(ERROR_WINHTTP_TIMEOUT);
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &boucle, annuler);
    TFinSurDemande fin(&boucle, annuler);

    if (https) {
        auto* ssl = static_cast<QSslSocket*>(socket.get());
        // A copy of the default configuration: the changes below apply to this socket and leave
        // other connections alone.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // A certificate that does not verify fails the handshake, which CodeErreurSocket turns
        // into ERROR_WINHTTP_SECURE_FAILURE.
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        const QList<QSslCertificate> autorites = TSingletonSessionWinHttp::AutoritesSupplementaires();
        // The extra authorities are added to the default ones and do not replace them.
        if (!autorites.isEmpty())
            configuration.addCaCertificates(autorites);
        if (!AEchange.Certificat.isNull()) {
            configuration.setLocalCertificate(AEchange.Certificat);
            configuration.setPrivateKey(AEchange.Cle);
        }
        ssl->setSslConfiguration(configuration);
        // Under TLS the request waits for the encrypted signal, so it leaves after the handshake
        // has succeeded.
        QObject::connect(ssl, &QSslSocket::encrypted, &boucle, envoyer);
        ssl->connectToHostEncrypted(AUrl.host(), quint16(port));
    } else {
        QObject::connect(socket.get(), &QAbstractSocket::connected, &boucle, envoyer);
        socket->connectToHost(AUrl.host(), quint16(port));
    }
    // The deadline may already have been used up by earlier redirects.
    if (AEchange.Echeance.hasExpired()) {
        constat = TypeConstatHttp::DelaiTotal;
        finir(ERROR_WINHTTP_TIMEOUT);
    }
    // A result can exist before the loop starts, from an expired deadline for example. A quit made
    // before exec has no effect, so entering the loop then could leave nothing to end it.
    if (!fini) {
        delai.start(std::chrono::milliseconds(AEchange.Echeance.remainingTime()));
        // This first window covers name resolution, connection and handshake; envoyer opens a new
        // one for the request itself.
        relancer();
        // A request the user may cancel lets the user's input through; the
        // dialog that offers the cancel is modal, so nothing else is reached.
        boucle.exec(AEchange.Annulation ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    // The loop was left from outside (the thread asked to quit): no answer.
    if (!fini)
        throw EExceptionWinhttp(ERROR_WINHTTP_OPERATION_CANCELLED);
    if (erreur == 0)
        return;
    // The same finding covers a socket that broke and an answer that ended before it was whole,
    // since both give this code.
    if (erreur == ERROR_WINHTTP_CONNECTION_ERROR)
        constat = TypeConstatHttp::Coupure;
    TypeObservationHttp observation;
    observation.Constat = constat;
    observation.Entetes = ALecteur.EntetesLues();
    observation.Recus = ALecteur.Recus();
    observation.Attendus = ALecteur.Longueur();
    observation.Fenetre = AEchange.DelaiInactivite;
    // The same lower bound of 1 as in actif, so that the text shows the minimum really applied.
    observation.Minimum = std::max<int64_t>(AEchange.OctetsInactivite, 1);
    observation.RecusFenetre = recusFenetreAuConstat;
    observation.DelaiMaximum = AEchange.DelaiMaximum;
    throw EExceptionWinhttp(erreur, observation);
}

} // namespace

TRequeteHttp::TRequeteHttp(TClientHttp& AClientHttp, const QString& AMethode, const QString& AParamUrl, bool AHttps)
    : FClient(AClientHttp), FMethode(AMethode), FParamUrl(AParamUrl), FHttps(AHttps)
{
    // The method is copied as it is into the request line. A character outside Latin-1 becomes
    // "?", which is not a token character, so it is refused too.
    if (!EstJeton(AMethode.toLatin1()))
        throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_HEADER);
}

TRequeteHttp::~TRequeteHttp() = default;

void TRequeteHttp::AjouterCertificatClient(const QSslCertificate& ACertificat, const QSslKey& ACle)
{
    // Checked before anything is stored, so a refused call leaves the earlier certificate and key
    // in place.
    if (ACle.isNull())
        throw EExceptionWinhttp(ERROR_WINHTTP_CLIENT_CERT_NO_PRIVATE_KEY);
    FCertificatClient = ACertificat;
    FCleClient = ACle;
}

void TRequeteHttp::Executer(const QByteArray& ACorps, const QString& AEntetes)
{
    // A request object runs once, and the flag is set before sending, so a failed run cannot be
    // repeated on the same object either.
    if (FExecutee)
        throw EExceptionWinhttp(ERROR_WINHTTP_INTERNAL_ERROR);
    FExecutee = true;
    // The service may ask for a resend; never for ever.
    for (int32_t i = 0; i < NombreMaximalEnvois; ++i)
        if (Envoyer(ACorps, AEntetes))
            return;
    throw EExceptionWinhttp(ERROR_WINHTTP_RESEND_REQUEST);
}

bool TRequeteHttp::Envoyer(const QByteArray& ACorps, const QString& AEntetes)
{
    // Off the main thread (a download in the background) the environment's
    // proxies are asked directly: the session is the main thread's.
    TFabriqueProxy proxiesDuThread;
    QNetworkProxyFactory* proxies =
        EstThreadPrincipal() ? TSingletonSessionWinHttp::GetSession(false)->proxyFactory() : &proxiesDuThread;

    const QString hote = FClient.FConnexion.Serveur.contains(u':') ? u'[' + FClient.FConnexion.Serveur + u']'
                                                                    : FClient.FConnexion.Serveur;
    QString chemin = FParamUrl;
    // Without the slash the path would run into the port: "liste" on port 80 would read
    // ":80liste".
    if (!chemin.startsWith(u'/'))
        chemin.prepend(u'/');
    QUrl url(QString(FHttps ? QStringLiteral("https://") : QStringLiteral("http://")) + hote + u':' +
                 QString::number(FClient.FConnexion.Port) + chemin,
             QUrl::StrictMode);
    // Port 0 is tested apart because it would otherwise form a well-formed URL.
    if (!url.isValid() || url.host().isEmpty() || FClient.FConnexion.Port == 0)
        throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_URL);

    // No compressed answers: a few bytes could inflate beyond the size cap.
    // One request at a time: no connection is kept open for later.
    TEchange echange;
    echange.Proxies = proxies;
    echange.DelaiInactivite = DelaiInactivite;
    echange.OctetsInactivite = OctetsInactivite;
    echange.Annulation = Annulation;
    echange.Progression = Progression;
    echange.Certificat = FCertificatClient;
    echange.Cle = FCleClient;
    QList<QPair<QByteArray, QByteArray>>& entetes = echange.Entetes;
    // Default values, placed first so that a caller's line with the same name replaces them below.
    entetes = {{"User-Agent", TSingletonSessionWinHttp::AgentUtilisateur().toLatin1()},
               {"Accept-Encoding", "identity"},
               {"Connection", "close"}};
    // Splitting at every kind of line end also means that no value can carry a line break into the
    // request.
    for (QString ligne : AEntetes.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        const qsizetype dp = ligne.indexOf(u':');
        const QByteArray nom = ligne.left(dp).trimmed().toLatin1();
        if (dp <= 0 || !EstJeton(nom))
            throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_HEADER);
        // The length is the body's own; framing is ours.
        if (nom.compare("Content-Length", Qt::CaseInsensitive) == 0 || nom.compare("Host", Qt::CaseInsensitive) == 0)
            continue;
        const QByteArray valeur = ligne.mid(dp + 1).trimmed().toLatin1();
        auto p = std::find_if(entetes.begin(), entetes.end(),
                              [&](const auto& e) { return e.first.compare(nom, Qt::CaseInsensitive) == 0; });
        // The last line of a given name wins, whatever its letter case: "X-A: 1" followed by "X-A:
        // 2" sends only 2.
        if (p != entetes.end())
            p->second = valeur;
        else
            entetes.append({nom, valeur});
    }

    // Cleared before the exchange, so that after a failure the status is 0, which LireEntete takes
    // as no answer.
    FReponse.clear();
    FCodeStatut = 0;
    FTexteStatut.clear();
    FVersion.clear();
    FEntetes.clear();

    // Method and body are working copies because a redirect may change them; FMethode keeps what
    // the caller asked for.
    QByteArray methode = FMethode.toLatin1();
    QByteArray corps = ACorps;
    // Negative values are raised to 0, since -1 would make a deadline that never expires. A
    // DelaiMaximum of 0 therefore fails at once with the DelaiTotal finding.
    echange.Echeance = QDeadlineTimer(std::max(DelaiMaximum, 0));
    echange.DelaiMaximum = DelaiMaximum;
    // Each hop gets a new reader and a new connection but keeps the headers and the deadline. The
    // count starts at 0, so exactly NombreMaximalRedirections redirects are followed and the next
    // one raises.
    for (int32_t redirections = 0;; ++redirections) {
        TLecteurReponse lecteur(methode.compare("HEAD", Qt::CaseInsensitive) == 0, TailleMaximale);
        Echanger(echange, url, methode, corps, lecteur);
        // A relative Location is resolved against the current URL: "c" received from "/a/b" leads
        // to "/a/c".
        const QUrl cible = url.resolved(QUrl::fromEncoded(Entete(lecteur.Entetes(), "Location")));
        // A redirect code without a Location has nowhere to go and is returned as the final
        // answer.
        if (EstRedirection(lecteur.Code()) && !Entete(lecteur.Entetes(), "Location").isEmpty()) {
            // Same scheme, host and port only: credentials never reach another
            // host, and https never falls to http.
            if (!cible.isValid() || cible.scheme() != url.scheme() || cible.host() != url.host() ||
                PortParDefaut(cible) != PortParDefaut(url) || redirections >= NombreMaximalRedirections)
                throw EExceptionWinhttp(ERROR_WINHTTP_REDIRECT_FAILED);
            // A 303 asks for the result to be fetched with GET, and a POST answered by 301 or 302
            // becomes a GET as well. In the other cases, 307 and 308 included, the method and the
            // body are sent again unchanged.
            if ((lecteur.Code() == 303 && methode != "HEAD") ||
                ((lecteur.Code() == 301 || lecteur.Code() == 302) && methode == "POST")) {
                methode = "GET";
                corps.clear();
            }
            url = cible;
            continue;
        }
        FCodeStatut = lecteur.Code();
        FTexteStatut = QString::fromLatin1(lecteur.Raison());
        // A fixed text: the reader accepts any "HTTP/1." version and does not keep which one it
        // was.
        FVersion = QStringLiteral("HTTP/1.1");
        FEntetes = lecteur.Entetes();
        FReponse = lecteur.Corps();
        return true;
    }
}

// Gives an empty string when there is no answer yet, when the header is absent, when the level is
// not handled and when the text is too long, so the caller cannot tell these cases apart.
void TRequeteHttp::LireEntete(uint32_t ANiveau, QString& AValeur) const
{
    // What one 500-character buffer holds.
    constexpr qsizetype TailleTampon = 500;
    AValeur.clear();
    if (FCodeStatut == 0)
        return;
    auto entete = [&](const char* ANom) {
        for (const auto& p : FEntetes)
            if (p.first.compare(ANom, Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(p.second);
        return QString();
    };
    QString v;
    switch (ANiveau) {
    case WINHTTP_QUERY_CONTENT_TYPE: v = entete("Content-Type"); break;
    // The header as the server wrote it, not the number of bytes received; it is empty for a
    // chunked answer that gives no length.
    case WINHTTP_QUERY_CONTENT_LENGTH: v = entete("Content-Length"); break;
    case WINHTTP_QUERY_VERSION: v = FVersion; break;
    case WINHTTP_QUERY_STATUS_CODE: v = QString::number(FCodeStatut); break;
    case WINHTTP_QUERY_STATUS_TEXT: v = FTexteStatut; break;
    case WINHTTP_QUERY_LOCATION: v = entete("Location"); break;
    case WINHTTP_QUERY_RAW_HEADERS_CRLF: {
        // Rebuilt from the parsed fields, so folded lines appear joined and values trimmed; an
        // empty line closes the block.
        v = FVersion + u' ' + QString::number(FCodeStatut) + u' ' + FTexteStatut + QStringLiteral("\r\n");
        for (const auto& p : FEntetes)
            v += QString::fromLatin1(p.first) + QStringLiteral(": ") + QString::fromLatin1(p.second) +
                 QStringLiteral("\r\n");
        v += QStringLiteral("\r\n");
        break;
    }
    default: break;
    }
    // A value of 499 characters is returned whole, one of 500 leaves AValeur empty: a long value
    // is never cut.
    if (v.size() < TailleTampon)
        AValeur = v;
}

} // namespace sorv

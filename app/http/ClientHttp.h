#pragma once
// A small synchronous HTTP/1.1 client on Qt's sockets: one request, its
// whole answer in memory. The request runs in a local event loop bounded by
// a time-out and a size cap; certificates are always verified; a redirect is
// followed only on the same scheme, host and port.

#include "core/object/ClasseFinalisable.h"
#include "core/object/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;

namespace sorv {

// The error codes of the HTTP service.
constexpr uint32_t ERROR_WINHTTP_TIMEOUT = 12002;
constexpr uint32_t ERROR_WINHTTP_INTERNAL_ERROR = 12004;
constexpr uint32_t ERROR_WINHTTP_INVALID_URL = 12005;
constexpr uint32_t ERROR_WINHTTP_UNRECOGNIZED_SCHEME = 12006;
constexpr uint32_t ERROR_WINHTTP_NAME_NOT_RESOLVED = 12007;
constexpr uint32_t ERROR_WINHTTP_OPERATION_CANCELLED = 12017;
constexpr uint32_t ERROR_WINHTTP_CANNOT_CONNECT = 12029;
constexpr uint32_t ERROR_WINHTTP_CONNECTION_ERROR = 12030;
constexpr uint32_t ERROR_WINHTTP_RESEND_REQUEST = 12032;
constexpr uint32_t ERROR_WINHTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr uint32_t ERROR_WINHTTP_INVALID_HEADER = 12153;
constexpr uint32_t ERROR_WINHTTP_REDIRECT_FAILED = 12156;
constexpr uint32_t ERROR_WINHTTP_SECURE_FAILURE = 12175;
constexpr uint32_t ERROR_WINHTTP_AUTO_PROXY_SERVICE_ERROR = 12178;
constexpr uint32_t ERROR_WINHTTP_HEADER_SIZE_OVERFLOW = 12183;
constexpr uint32_t ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW = 12184;
constexpr uint32_t ERROR_WINHTTP_CLIENT_CERT_NO_PRIVATE_KEY = 12185;
constexpr uint32_t ERROR_WINHTTP_CLIENT_CERT_NO_ACCESS_PRIVATE_KEY = 12186;

// Answer headers by query level.
constexpr uint32_t WINHTTP_QUERY_CONTENT_TYPE = 1;
constexpr uint32_t WINHTTP_QUERY_CONTENT_LENGTH = 5;
constexpr uint32_t WINHTTP_QUERY_VERSION = 18;
constexpr uint32_t WINHTTP_QUERY_STATUS_CODE = 19;
constexpr uint32_t WINHTTP_QUERY_STATUS_TEXT = 20;
constexpr uint32_t WINHTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr uint32_t WINHTTP_QUERY_LOCATION = 33;

inline const QString SEchecRequeteHttp = QStringLiteral("Échec de la requête http");
inline const QString SEchecRequeteHttpCode = QStringLiteral("Échec de la requête http (0x%0:.8x) : %1:s");

// What the client saw of a failed exchange, beyond its code: a time-out
// may be a silent server, a trickle or the whole request's limit.
enum class TypeConstatHttp : uint8_t {
    Aucun,
    // The connection ended (closed or reset) before the answer was whole.
    Coupure,
    // Bytes came, fewer than the minimum within the inactivity window.
    Lenteur,
    // Nothing came within the inactivity window.
    Silence,
    // The whole request's limit passed.
    DelaiTotal,
};

struct TypeObservationHttp {
    TypeConstatHttp Constat = TypeConstatHttp::Aucun;
    // The answer had begun: its status line and headers were read.
    bool Entetes = false;
    // The body's bytes received, and announced (-1: no length given).
    int64_t Recus = 0;
    int64_t Attendus = -1;
    // The window (ms) and the bytes it asked for and saw; the whole limit.
    int32_t Fenetre = 0;
    int64_t Minimum = 0;
    int64_t RecusFenetre = 0;
    int32_t DelaiMaximum = 0;
};

// The failure of a request; 0 stands for a failure without a code.
class EExceptionWinhttp : public Exception {
    SORV_EXCEPTION(EExceptionWinhttp, Exception)
    explicit EExceptionWinhttp(uint32_t ACode);
    EExceptionWinhttp(uint32_t ACode, const TypeObservationHttp& AObservation);
    EExceptionWinhttp() = default;
    uint32_t Code() const { return FCode; }
    const TypeObservationHttp& Observation() const { return FObservation; }

private:
    uint32_t FCode = 0;
    TypeObservationHttp FObservation;
};

// The text of an error code of the service ("Erreur non précisée." when unknown).
QString TexteErreurWinhttp(uint32_t ACode);
// What the client saw, in words (a cut, a trickle, a silence, the whole
// limit, with the bytes received); without an observation, the code's text.
QString ConstatWinhttp(const EExceptionWinhttp& AErreur);

// The process-wide session (a network access manager on the main thread).
class TSingletonSessionWinHttp : public TClasseFinalisable {
public:
    // The asynchronous session is not offered: no caller uses it. Requests
    // on the main thread take their proxies from the session's factory.
    static QNetworkAccessManager* GetSession(bool AAsynchrone = false);
    // Takes up the current proxy configuration of the environment.
    static void Reinitialiser();
    // Authorities trusted besides the system's (a school's own authority).
    static void DefinirAutoritesSupplementaires(const QList<QSslCertificate>& AAutorites);
    static QList<QSslCertificate> AutoritesSupplementaires();
    // "sorv" when the executable has no name.
    static QString AgentUtilisateur();

private:
    static void Finaliser();
};

// One server and port; requests are made on it.
class TClientHttp : public TObject {
    SORV_CLASSE(TClientHttp, TObject)
    TClientHttp(const QString& AServeur, uint16_t APortIp);

    QString Serveur() const { return FConnexion.Serveur; }
    uint16_t PortIp() const { return FConnexion.Port; }

private:
    friend class TRequeteHttp;
    struct TConnexion {
        QString Serveur;
        uint16_t Port = 0;
    } FConnexion;
};

// A cancellation that requests wait on: Annuler ends every request under
// way at once, as cancelled (ERROR_WINHTTP_OPERATION_CANCELLED), and a
// request started afterwards fails at once without connecting. The user's
// cancel button and the application's end request both go through it. On
// the requests' thread.
class TAnnulationHttp {
public:
    void Annuler();
    bool Annulee() const { return FAnnulee; }
    // Told once, at Annuler (at once when it is already cancelled); the
    // number takes it back.
    int Abonner(std::function<void()> AQuandAnnulee);
    void Desabonner(int ANumero);

private:
    bool FAnnulee = false;
    int FSuivant = 0;
    std::map<int, std::function<void()>> FAbonnes;
};

class TRequeteHttp : public TObject {
    SORV_CLASSE(TRequeteHttp, TObject)

    // Defaults of every new request.
    static constexpr int32_t DelaiMaximumParDefaut = 30000;          // ms
    static constexpr int64_t TailleMaximaleParDefaut = 64 * 1024 * 1024; // bytes
    static constexpr int32_t NombreMaximalRedirections = 5;
    static constexpr int32_t NombreMaximalEnvois = 3;
    // The status line and the header lines of an answer, together, as
    // servers bound a request's.
    static constexpr int64_t TailleMaximaleEntetes = 64 * 1024;
    // What the socket holds ahead of the reader: beyond it the kernel's
    // window holds a fast sender back, so memory stays near the size cap.
    static constexpr int64_t TailleTamponLecture = 64 * 1024;

    // AParamUrl: the path, with its query if any.
    TRequeteHttp(TClientHttp& AClientHttp, const QString& AMethode, const QString& AParamUrl, bool AHttps);
    ~TRequeteHttp() override;
    TRequeteHttp(const TRequeteHttp&) = delete;
    TRequeteHttp& operator=(const TRequeteHttp&) = delete;

    // Sends the request and fills FReponse. AEntetes: header lines
    // separated by CR LF. Raises EExceptionWinhttp on failure (connection,
    // certificate, time-out, an answer beyond the size cap or with headers
    // beyond theirs, a redirect to another origin, an answer cut short of
    // its length or of its last chunk, framing RFC 9112 refuses); an HTTP
    // error status is no failure.
    void Executer(const QByteArray& ACorps, const QString& AEntetes);
    // A client certificate with its private key.
    void AjouterCertificatClient(const QSslCertificate& ACertificat, const QSslKey& ACle);
    // One answer header by query level; empty when absent.
    void LireEntete(uint32_t ANiveau, QString& AValeur) const;

    const QByteArray& Reponse() const { return FReponse; }
    int32_t CodeStatut() const { return FCodeStatut; }

    // The whole request, from send to the last byte.
    int32_t DelaiMaximum = DelaiMaximumParDefaut;
    // Left when fewer than OctetsInactivite bytes come or go within
    // DelaiInactivite (ms; 0: only DelaiMaximum): with 1, a server silent
    // that long; with more, one that trickles (curl's low-speed limit).
    int32_t DelaiInactivite = 0;
    int64_t OctetsInactivite = 1;
    // Ends the request when cancelled. While a cancellable request waits,
    // the user's input is handled (the dialog's cancel must be clickable);
    // otherwise it waits for the request's end.
    std::shared_ptr<TAnnulationHttp> Annulation;
    int64_t TailleMaximale = TailleMaximaleParDefaut;
    // Told of the bytes received so far and the total expected (-1 unknown).
    std::function<void(int64_t, int64_t)> Progression;

private:
    // One send; false when the service asks for the request to be sent again.
    bool Envoyer(const QByteArray& ACorps, const QString& AEntetes);

    TClientHttp& FClient;
    QString FMethode;
    QString FParamUrl;
    bool FHttps;
    QSslCertificate FCertificatClient;
    QSslKey FCleClient;
    QByteArray FReponse;
    int32_t FCodeStatut = 0;
    QString FTexteStatut;
    QString FVersion;
    QList<QPair<QByteArray, QByteArray>> FEntetes;
    bool FExecutee = false;
};

} // namespace sorv

#include "app/http/ClientHttp.h"

#include "app/http/UrlDecomposee.h"
#include "core/services/DictionnaireExtensions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <QUrl>

namespace sorv {

SORV_DEFINIR_CLASSE(EExceptionWinhttp, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TClientHttp, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRequeteHttp, TObject, nullptr, nullptr)

QString TexteErreurWinhttp(uint32_t ACode)
{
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
    SetMessage(ACode == 0 ? SEchecRequeteHttp
                          : Format(SEchecRequeteHttpCode, {QVariant(ACode), QVariant(TexteErreurWinhttp(ACode))}));
}

// ------------------------------------------------------------------ session

namespace {

// The environment's proxies, never for loopback hosts.
class TFabriqueProxy : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& AQuery) override
    {
        if (EstHoteBouclage(AQuery.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(AQuery);
    }
};

struct TEtatSession {
    // Cleared when the Qt application takes the session with it.
    QNetworkAccessManager* Session = nullptr;
    QList<QSslCertificate> Autorites;
    bool Enregistre = false;
};

TEtatSession& Etat()
{
    static TEtatSession e;
    return e;
}

} // namespace

QString TSingletonSessionWinHttp::AgentUtilisateur()
{
    const QString nom = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return nom.isEmpty() ? QStringLiteral("sorv") : nom;
}

QNetworkAccessManager* TSingletonSessionWinHttp::GetSession(bool AAsynchrone)
{
    if (AAsynchrone || !QCoreApplication::instance() || !EstThreadPrincipal())
        throw EExceptionWinhttp(ERROR_WINHTTP_INTERNAL_ERROR);
    TEtatSession& e = Etat();
    if (!e.Session) {
        // Owned by the Qt application: it goes with it.
        e.Session = new QNetworkAccessManager(QCoreApplication::instance());
        QObject::connect(e.Session, &QObject::destroyed, [] { Etat().Session = nullptr; });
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
    if (e.Session) {
        e.Session->setProxyFactory(new TFabriqueProxy);
        e.Session->clearConnectionCache();
    }
}

void TSingletonSessionWinHttp::DefinirAutoritesSupplementaires(const QList<QSslCertificate>& AAutorites)
{
    Etat().Autorites = AAutorites;
    if (Etat().Session)
        Etat().Session->clearConnectionCache();
}

QList<QSslCertificate> TSingletonSessionWinHttp::AutoritesSupplementaires()
{
    return Etat().Autorites;
}

void TSingletonSessionWinHttp::Finaliser()
{
    TEtatSession& e = Etat();
    delete std::exchange(e.Session, nullptr);
    e.Enregistre = false;
}

// ------------------------------------------------------------------- client

TClientHttp::TClientHttp(const QString& AServeur, uint16_t APortIp)
{
    FConnexion.Serveur = AServeur;
    FConnexion.Port = APortIp;
}

// ------------------------------------------------------------------ request

namespace {

uint32_t CodeErreur(QNetworkReply::NetworkError AErreur)
{
    switch (AErreur) {
    case QNetworkReply::ConnectionRefusedError: return ERROR_WINHTTP_CANNOT_CONNECT;
    case QNetworkReply::HostNotFoundError: return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case QNetworkReply::TimeoutError: return ERROR_WINHTTP_TIMEOUT;
    case QNetworkReply::OperationCanceledError: return ERROR_WINHTTP_OPERATION_CANCELLED;
    case QNetworkReply::SslHandshakeFailedError: return ERROR_WINHTTP_SECURE_FAILURE;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return ERROR_WINHTTP_RESEND_REQUEST;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return ERROR_WINHTTP_REDIRECT_FAILED;
    case QNetworkReply::ProtocolUnknownError: return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    case QNetworkReply::ProtocolFailure: return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    default: return ERROR_WINHTTP_CONNECTION_ERROR;
    }
}

bool EstJeton(const QByteArray& ANom)
{
    if (ANom.isEmpty())
        return false;
    for (char c : ANom) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        QByteArray("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// Errors of the exchange itself, not of the status: after a status they
// mean that the answer did not come whole.
bool ErreurDeTransfert(QNetworkReply::NetworkError AErreur)
{
    return (AErreur > QNetworkReply::NoError && AErreur < QNetworkReply::ContentAccessDenied) ||
           AErreur == QNetworkReply::ProtocolFailure;
}

// The status line and header lines as they came (names, values, separators).
int64_t TailleEntetes(const QNetworkReply& AReponse)
{
    int64_t n = int64_t(sizeof("HTTP/1.1 000 \r\n")) - 1 +
                AReponse.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().size();
    for (const auto& p : AReponse.rawHeaderPairs())
        n += p.first.size() + p.second.size() + 4;
    return n;
}

} // namespace

TRequeteHttp::TRequeteHttp(TClientHttp& AClientHttp, const QString& AMethode, const QString& AParamUrl, bool AHttps)
    : FClient(AClientHttp), FMethode(AMethode), FParamUrl(AParamUrl), FHttps(AHttps)
{
    if (!EstJeton(AMethode.toLatin1()))
        throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_HEADER);
}

TRequeteHttp::~TRequeteHttp() = default;

void TRequeteHttp::AjouterCertificatClient(const QSslCertificate& ACertificat, const QSslKey& ACle)
{
    if (ACle.isNull())
        throw EExceptionWinhttp(ERROR_WINHTTP_CLIENT_CERT_NO_PRIVATE_KEY);
    FCertificatClient = ACertificat;
    FCleClient = ACle;
}

void TRequeteHttp::Executer(const QByteArray& ACorps, const QString& AEntetes)
{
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
    QNetworkAccessManager* session = TSingletonSessionWinHttp::GetSession(false);

    const QString hote = FClient.FConnexion.Serveur.contains(u':') ? u'[' + FClient.FConnexion.Serveur + u']'
                                                                    : FClient.FConnexion.Serveur;
    QString chemin = FParamUrl;
    if (!chemin.startsWith(u'/'))
        chemin.prepend(u'/');
    const QUrl url(QString(FHttps ? QStringLiteral("https://") : QStringLiteral("http://")) + hote + u':' +
                       QString::number(FClient.FConnexion.Port) + chemin,
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || FClient.FConnexion.Port == 0)
        throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_URL);

    QNetworkRequest requete(url);
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    requete.setMaximumRedirectsAllowed(NombreMaximalRedirections);
    requete.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    requete.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    requete.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    requete.setHeader(QNetworkRequest::UserAgentHeader, TSingletonSessionWinHttp::AgentUtilisateur());
    // No compressed answers: a few bytes could inflate beyond the size cap
    // before it is checked.
    requete.setRawHeader("Accept-Encoding", "identity");
    // One request at a time: no connection is kept open for later.
    requete.setRawHeader("Connection", "close");
    // Qt's transfer time-out: restarted by every byte that arrives.
    requete.setTransferTimeout(std::max(DelaiInactivite, 0));
    if (FHttps) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        const QList<QSslCertificate> autorites = TSingletonSessionWinHttp::AutoritesSupplementaires();
        if (!autorites.isEmpty())
            ssl.addCaCertificates(autorites);
        if (!FCertificatClient.isNull()) {
            ssl.setLocalCertificate(FCertificatClient);
            ssl.setPrivateKey(FCleClient);
        }
        requete.setSslConfiguration(ssl);
    }
    for (QString ligne : AEntetes.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        const qsizetype dp = ligne.indexOf(u':');
        const QByteArray nom = ligne.left(dp).trimmed().toLatin1();
        if (dp <= 0 || !EstJeton(nom))
            throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_HEADER);
        requete.setRawHeader(nom, ligne.mid(dp + 1).trimmed().toLatin1());
    }

    FReponse.clear();
    FCodeStatut = 0;
    FTexteStatut.clear();
    FVersion.clear();
    FEntetes.clear();

    QPointer<QNetworkReply> reponse = session->sendCustomRequest(requete, FMethode.toLatin1(), ACorps);
    struct TLiberation {
        QPointer<QNetworkReply>& R;
        QNetworkAccessManager* Session;
        ~TLiberation()
        {
            if (R) {
                R->disconnect();
                R->abort();
                delete R.data();
            }
            // The connection's objects live in the session's worker thread:
            // they go now, while the program runs, not in a race with its end.
            Session->clearConnectionCache();
        }
    } liberation{reponse, session};

    reponse->setReadBufferSize(TailleTamponLecture);

    bool tropGrand = false;
    bool entetesTropGrandes = false;
    bool delaiDepasse = false;
    bool abandon = false;
    // Grows the body without ever reserving beyond the cap.
    auto ajouter = [this](const QByteArray& AOctets) {
        const int64_t besoin = int64_t(FReponse.size()) + AOctets.size();
        if (besoin > FReponse.capacity())
            FReponse.reserve(qsizetype(
                std::min<int64_t>(std::max<int64_t>(besoin, 2 * int64_t(FReponse.capacity())), TailleMaximale)));
        FReponse.append(AOctets);
    };
    auto lire = [&] {
        if (!reponse || tropGrand || entetesTropGrandes)
            return;
        const qint64 disponibles = reponse->bytesAvailable();
        if (FReponse.size() + disponibles > TailleMaximale) {
            tropGrand = true;
            reponse->abort();
            return;
        }
        if (disponibles > 0)
            ajouter(reponse->read(disponibles));
    };
    QEventLoop boucle;
    QTimer delai;
    delai.setSingleShot(true);
    QObject::connect(reponse, &QNetworkReply::readyRead, &boucle, lire);
    QObject::connect(reponse, &QNetworkReply::metaDataChanged, &boucle, [&] {
        if (tropGrand || entetesTropGrandes)
            return;
        if (TailleEntetes(*reponse) > TailleMaximaleEntetes) {
            entetesTropGrandes = true;
            reponse->abort();
            return;
        }
        bool ok = false;
        const qint64 annonce = reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && annonce > TailleMaximale) {
            tropGrand = true;
            reponse->abort();
        } else if (ok && annonce > FReponse.capacity() &&
                   reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 2) {
            // The announced body in one block, not grown by doubling.
            FReponse.reserve(qsizetype(annonce));
        }
    });
    if (Progression)
        QObject::connect(reponse, &QNetworkReply::downloadProgress, &boucle,
                         [this](qint64 AOctets, qint64 ATotal) { Progression(AOctets, ATotal); });
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    QObject::connect(reponse, &QObject::destroyed, &boucle, &QEventLoop::quit);
    QObject::connect(&delai, &QTimer::timeout, &boucle, [&] {
        delaiDepasse = true;
        if (reponse)
            reponse->abort();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &boucle, [&] {
        abandon = true;
        if (reponse)
            reponse->abort();
        boucle.quit();
    });
    delai.start(DelaiMaximum);
    if (reponse && !reponse->isFinished())
        boucle.exec(QEventLoop::ExcludeUserInputEvents);
    delai.stop();

    if (delaiDepasse)
        throw EExceptionWinhttp(ERROR_WINHTTP_TIMEOUT);
    if (entetesTropGrandes)
        throw EExceptionWinhttp(ERROR_WINHTTP_HEADER_SIZE_OVERFLOW);
    if (tropGrand)
        throw EExceptionWinhttp(ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW);
    if (abandon || !reponse)
        throw EExceptionWinhttp(ERROR_WINHTTP_OPERATION_CANCELLED);
    lire();
    if (tropGrand)
        throw EExceptionWinhttp(ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW);

    const QNetworkReply::NetworkError erreur = reponse->error();
    if (erreur == QNetworkReply::InsecureRedirectError || erreur == QNetworkReply::TooManyRedirectsError)
        throw EExceptionWinhttp(ERROR_WINHTTP_REDIRECT_FAILED);
    // Every abort of ours is told above: this one is the transfer time-out.
    if (erreur == QNetworkReply::OperationCanceledError)
        throw EExceptionWinhttp(ERROR_WINHTTP_TIMEOUT);
    const QVariant statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statut.isValid()) {
        const uint32_t code = CodeErreur(erreur);
        if (code == ERROR_WINHTTP_RESEND_REQUEST)
            return false;
        throw EExceptionWinhttp(code);
    }
    // An answer is whole only when its length or its last chunk says so. The
    // announced length decides by itself: Qt may take a close read after the
    // last bytes for the end of the body, or report one that followed it.
    // Without one, a connection closed early is Qt's to tell.
    bool longueurConnue = false;
    const qint64 longueur = reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong(&longueurConnue);
    const int code = statut.toInt();
    const bool sansCorps = FMethode.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0 || code / 100 == 1 ||
                           code == 204 || code == 304;
    if (longueurConnue && !sansCorps ? FReponse.size() != longueur : ErreurDeTransfert(erreur))
        throw EExceptionWinhttp(ErreurDeTransfert(erreur) && CodeErreur(erreur) != ERROR_WINHTTP_RESEND_REQUEST
                                    ? CodeErreur(erreur)
                                    : ERROR_WINHTTP_CONNECTION_ERROR);
    FCodeStatut = code;
    FTexteStatut = QString::fromLatin1(reponse->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    FVersion = QStringLiteral("HTTP/1.1");
    FEntetes = reponse->rawHeaderPairs();
    return true;
}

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
    case WINHTTP_QUERY_CONTENT_LENGTH: v = entete("Content-Length"); break;
    case WINHTTP_QUERY_VERSION: v = FVersion; break;
    case WINHTTP_QUERY_STATUS_CODE: v = QString::number(FCodeStatut); break;
    case WINHTTP_QUERY_STATUS_TEXT: v = FTexteStatut; break;
    case WINHTTP_QUERY_LOCATION: v = entete("Location"); break;
    case WINHTTP_QUERY_RAW_HEADERS_CRLF: {
        v = FVersion + u' ' + QString::number(FCodeStatut) + u' ' + FTexteStatut + QStringLiteral("\r\n");
        for (const auto& p : FEntetes)
            v += QString::fromLatin1(p.first) + QStringLiteral(": ") + QString::fromLatin1(p.second) +
                 QStringLiteral("\r\n");
        v += QStringLiteral("\r\n");
        break;
    }
    default: break;
    }
    if (v.size() < TailleTampon)
        AValeur = v;
}

} // namespace sorv

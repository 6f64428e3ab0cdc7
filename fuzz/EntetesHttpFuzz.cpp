// An HTTP answer as a server sends it, read by the HTTP client's own
// reader (status line, headers, body by length, chunks or end), then every
// header the client reads back by query level. The input is the answer's raw bytes, written
// by a loopback server that closes the connection after them.
#include "app/http/ClientHttp.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace sorv;

namespace {

QTcpServer* gServeur = nullptr;
QByteArray gReponse;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int nombre = *argc;
    new QCoreApplication(nombre, *argv);
    gServeur = new QTcpServer;
    gServeur->setProxy(QNetworkProxy::NoProxy);
    if (!gServeur->listen(QHostAddress::LocalHost, 0))
        abort();
    QObject::connect(gServeur, &QTcpServer::newConnection, [] {
        while (QTcpSocket* s = gServeur->nextPendingConnection()) {
            // The request is not awaited: the answer goes at once, then the
            // end of the stream.
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            s->write(gReponse);
            s->disconnectFromHost();
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gReponse = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    TClientHttp client(QStringLiteral("127.0.0.1"), gServeur->serverPort());
    TRequeteHttp requete(client, QStringLiteral("GET"), QStringLiteral("/maj"), false);
    requete.DelaiMaximum = 5000;
    try {
        requete.Executer(QByteArray(), QString());
    } catch (const std::exception&) {
    }
    for (const uint32_t niveau : {WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_QUERY_VERSION,
                                  WINHTTP_QUERY_STATUS_CODE, WINHTTP_QUERY_STATUS_TEXT,
                                  WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_QUERY_LOCATION}) {
        QString valeur;
        requete.LireEntete(niveau, valeur);
    }
    return 0;
}

#pragma once
// A small HTTP(S) server on loopback (port 0) for the client tests: each
// path answers a canned reply (or nothing at all); every request is kept.
// Also a self-signed certificate made with OpenSSL for the HTTPS cases.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace sorv::test {

struct TReponseHttpTest {
    int Statut = 200;
    QByteArray Raison = "OK";
    QByteArray Corps;
    QList<QPair<QByteArray, QByteArray>> Entetes;
    bool Silence = false;        // never answers
    bool SansLongueur = false;   // no Content-Length: the body ends with the connection
    // A Content-Length other than the body's (-1: the body's); the
    // connection closes after the body, short of what was announced.
    int64_t LongueurAnnoncee = -1;
    bool Morceaux = false;           // chunked: one chunk per write
    bool SansDernierMorceau = false; // ... and the connection closes before the last chunk
    // The body written Goutte bytes at a time, one write every IntervalleMs
    // (0: all at once).
    int64_t Goutte = 0;
    int IntervalleMs = 0;
    // Once written, the connection stays open and silent.
    bool Bloque = false;
    // After Corps, a body that never ends, written as fast as the client
    // takes it: close-delimited, in chunks (Morceaux), or in one chunk
    // announced far larger than anything sent (UnMorceau).
    bool SansFin = false;
    bool UnMorceau = false;
    // The whole answer as written here, byte for byte, then the connection
    // closed: framing the fields above cannot say.
    QByteArray Brut;
};

inline TReponseHttpTest Reponse(int AStatut, const QByteArray& ARaison, const QByteArray& ACorps = {},
                                QList<QPair<QByteArray, QByteArray>> AEntetes = {})
{
    TReponseHttpTest r;
    r.Statut = AStatut;
    r.Raison = ARaison;
    r.Corps = ACorps;
    r.Entetes = std::move(AEntetes);
    return r;
}

inline TReponseHttpTest Brute(const QByteArray& AOctets)
{
    TReponseHttpTest r;
    r.Brut = AOctets;
    return r;
}

inline TReponseHttpTest Silence()
{
    TReponseHttpTest r;
    r.Silence = true;
    return r;
}

// A body announced at twice its length, then the connection closed.
inline TReponseHttpTest Coupee(const QByteArray& ACorps)
{
    TReponseHttpTest r = Reponse(200, "OK", ACorps);
    r.LongueurAnnoncee = 2 * ACorps.size();
    return r;
}

inline TReponseHttpTest SansLongueur(const QByteArray& ACorps)
{
    TReponseHttpTest r = Reponse(200, "OK", ACorps);
    r.SansLongueur = true;
    return r;
}

enum class TFormeSansFin { SansLongueur, Morceaux, UnMorceau };

inline TReponseHttpTest SansFin(TFormeSansFin AForme)
{
    TReponseHttpTest r = Reponse(200, "OK");
    r.SansFin = true;
    r.SansLongueur = AForme == TFormeSansFin::SansLongueur;
    r.Morceaux = !r.SansLongueur;
    r.UnMorceau = AForme == TFormeSansFin::UnMorceau;
    return r;
}

struct TRequeteRecue {
    QByteArray Methode;
    QByteArray Chemin;
    QHash<QByteArray, QByteArray> Entetes; // lower-case names
    QByteArray Corps;
};

class TServeurHttpTest {
public:
    // With a certificate and key: HTTPS.
    TServeurHttpTest() : TServeurHttpTest(QSslCertificate(), QSslKey()) {}
    TServeurHttpTest(const QSslCertificate& ACertificat, const QSslKey& ACle)
    {
        if (!ACertificat.isNull()) {
            auto* s = new QSslServer;
            QSslConfiguration c = QSslConfiguration::defaultConfiguration();
            c.setLocalCertificate(ACertificat);
            c.setPrivateKey(ACle);
            c.setPeerVerifyMode(QSslSocket::VerifyNone);
            s->setSslConfiguration(c);
            FServeur.reset(s);
        } else {
            FServeur = std::make_unique<QTcpServer>();
        }
        QObject::connect(FServeur.get(), &QTcpServer::pendingConnectionAvailable, [this] { Accepter(); });
        FServeur->listen(QHostAddress::LocalHost, 0);
    }

    uint16_t Port() const { return FServeur->serverPort(); }
    void Repondre(const QByteArray& AChemin, const TReponseHttpTest& AReponse) { FRoutes.insert(AChemin, AReponse); }
    const QList<TRequeteRecue>& Requetes() const { return FRequetes; }
    int NombreRequetes(const QByteArray& AChemin) const
    {
        int n = 0;
        for (const auto& r : FRequetes)
            n += r.Chemin == AChemin ? 1 : 0;
        return n;
    }

private:
    void Accepter()
    {
        while (QTcpSocket* s = FServeur->nextPendingConnection()) {
            auto tampon = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, tampon] {
                *tampon += s->readAll();
                Traiter(s, *tampon);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void Traiter(QTcpSocket* ASocket, QByteArray& ATampon)
    {
        for (;;) {
            const qsizetype fin = ATampon.indexOf("\r\n\r\n");
            if (fin < 0)
                return;
            const QList<QByteArray> lignes = ATampon.left(fin).split('\n');
            TRequeteRecue r;
            const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
            r.Methode = premiere.value(0);
            r.Chemin = premiere.value(1);
            for (qsizetype i = 1; i < lignes.size(); ++i) {
                const qsizetype dp = lignes[i].indexOf(':');
                if (dp > 0)
                    r.Entetes.insert(lignes[i].left(dp).trimmed().toLower(), lignes[i].mid(dp + 1).trimmed());
            }
            // The body, once all of it is there.
            const qsizetype longueur = r.Entetes.value("content-length").toLongLong();
            if (ATampon.size() < fin + 4 + longueur)
                return;
            r.Corps = ATampon.mid(fin + 4, longueur);
            ATampon.remove(0, fin + 4 + longueur);
            FRequetes.append(r);
            const TReponseHttpTest rep = FRoutes.value(r.Chemin, Reponse(404, "Not Found", "absent"));
            if (rep.Silence)
                return;
            if (!rep.Brut.isEmpty()) {
                ASocket->write(rep.Brut);
                ASocket->disconnectFromHost();
                return;
            }
            if (rep.SansFin) {
                EcrireSansFin(ASocket, rep);
                return;
            }
            QByteArray texte = "HTTP/1.1 " + QByteArray::number(rep.Statut) + ' ' + rep.Raison + "\r\n";
            for (const auto& e : rep.Entetes)
                texte += e.first + ": " + e.second + "\r\n";
            bool fermer = rep.SansLongueur || rep.SansDernierMorceau ||
                          (rep.LongueurAnnoncee >= 0 && rep.LongueurAnnoncee != rep.Corps.size());
            if (rep.SansLongueur)
                texte += "Connection: close\r\n\r\n";
            else if (rep.Morceaux)
                texte += "Transfer-Encoding: chunked\r\n\r\n";
            else
                texte += "Content-Length: " +
                         QByteArray::number(rep.LongueurAnnoncee >= 0 ? rep.LongueurAnnoncee : rep.Corps.size()) +
                         "\r\n\r\n";
            QList<QByteArray> envois{texte};
            const qsizetype goutte = rep.Goutte > 0 ? qsizetype(rep.Goutte) : std::max<qsizetype>(rep.Corps.size(), 1);
            for (qsizetype i = 0; i < rep.Corps.size(); i += goutte) {
                const QByteArray morceau = rep.Corps.mid(i, goutte);
                envois << (rep.Morceaux ? QByteArray::number(morceau.size(), 16) + "\r\n" + morceau + "\r\n" : morceau);
            }
            if (rep.Morceaux && !rep.SansDernierMorceau)
                envois << "0\r\n\r\n";
            fermer = fermer && !rep.Bloque;
            if (rep.IntervalleMs <= 0) {
                ASocket->write(envois.join());
                if (fermer) {
                    ASocket->disconnectFromHost();
                    return;
                }
                if (rep.Bloque)
                    return;
                continue;
            }
            // Dripped: the headers now, then one write per tick.
            ASocket->write(envois.takeFirst());
            auto* minuterie = new QTimer(ASocket);
            QObject::connect(minuterie, &QTimer::timeout, ASocket, [ASocket, minuterie, envois, fermer]() mutable {
                if (envois.isEmpty()) {
                    minuterie->stop();
                    if (fermer)
                        ASocket->disconnectFromHost();
                    return;
                }
                ASocket->write(envois.takeFirst());
            });
            minuterie->start(rep.IntervalleMs);
            return;
        }
    }

    // Tops up the socket's write buffers whenever they run low: the server
    // sends as fast as the client reads, holding little itself.
    static void EcrireSansFin(QTcpSocket* ASocket, const TReponseHttpTest& ARep)
    {
        QByteArray texte = "HTTP/1.1 200 OK\r\n";
        texte += ARep.Morceaux ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n";
        if (ARep.UnMorceau)
            texte += "4000000000000\r\n";
        ASocket->write(texte + ARep.Corps);
        QByteArray bloc(64 * 1024, 'x');
        if (ARep.Morceaux && !ARep.UnMorceau)
            bloc = QByteArray::number(bloc.size(), 16) + "\r\n" + bloc + "\r\n";
        auto remplir = [ASocket, bloc] {
            auto enAttente = [ASocket] {
                const auto* ssl = qobject_cast<QSslSocket*>(ASocket);
                return ASocket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
            };
            while (ASocket->state() == QAbstractSocket::ConnectedState && enAttente() < 4 * bloc.size())
                ASocket->write(bloc);
        };
        QObject::connect(ASocket, &QTcpSocket::bytesWritten, ASocket, remplir);
        if (auto* ssl = qobject_cast<QSslSocket*>(ASocket))
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, ASocket, remplir);
        remplir();
    }

    std::unique_ptr<QTcpServer> FServeur;
    QHash<QByteArray, TReponseHttpTest> FRoutes;
    QList<TRequeteRecue> FRequetes;
};

// A self-signed certificate for 127.0.0.1 and localhost, with its key.
inline std::pair<QSslCertificate, QSslKey> CertificatAutoSigne()
{
    EVP_PKEY* cle = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, cle);
    X509_NAME* nom = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nom, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(x, nom);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (const auto& [id, valeur] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                      std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, id, valeur);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, cle, EVP_sha256());
    auto pem = [](auto ecrire) {
        BIO* b = BIO_new(BIO_s_mem());
        ecrire(b);
        char* p = nullptr;
        const long n = BIO_get_mem_data(b, &p);
        QByteArray r(p, n);
        BIO_free(b);
        return r;
    };
    const QByteArray certificat = pem([&](BIO* b) { PEM_write_bio_X509(b, x); });
    const QByteArray privee =
        pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, cle, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(x);
    EVP_PKEY_free(cle);
    return {QSslCertificate(certificat, QSsl::Pem), QSslKey(privee, QSsl::Ec, QSsl::Pem)};
}

} // namespace sorv::test

#pragma once
// A URL split into its parts and built again, with the text of a Basic
// authorisation header. Parts are kept as written (no percent-decoding).

#include <QString>
#include <QStringList>

#include <cstdint>

namespace sorv {

struct TypeUrlDecomposee {
    bool Https = false;
    // The scheme as written when the URL had one ("webdav", "HTTPS"), else empty.
    QString Protocole;
    QString NomServeur;
    uint16_t PortIp = 0;
    QString Identifiant;
    QString MotDePasse;
    QString ParamUrl;
    // Query and fragment, starting with "?" or "#".
    QString ExtraInfo;

    // A scheme other than https is read as http. False, with the fields
    // other than Protocole unchanged, when the URL cannot be split.
    bool TrySetUrlComplete(const QString& AUrl);
    // Raises EExceptionWinhttp (invalid URL) when the URL cannot be split.
    void SetUrlComplete(const QString& AUrl);
    // The port appears only when it is not the scheme's default.
    bool TryGetUrlComplete(QString& AUrl) const;
    // "Authorization: Basic " + Base64 of "user:password" in Windows-1252, on
    // one line; empty when there is no user name.
    void AutentificationBasique(QString& AEntete) const;
    // The query's parameters as written, empty ones included; 0 without a query.
    int32_t ExtraireListeParametres(QStringList* AListe) const;
    // The URL without user name and password: what traces may show.
    QString UrlSansIdentifiants() const;
};

// Loopback hosts: "localhost", 127.0.0.0/8 and ::1.
bool EstHoteBouclage(const QString& ANomServeur);

} // namespace sorv

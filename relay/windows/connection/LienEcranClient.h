#pragma once
// What the client-connection window needs of the relay link: the servers
// answering discovery, the state of its transports and the connection
// towards a chosen main server. The application gives the window an
// implementation over its link; tests give their own.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace sorv {

// A main server of the link's presence table.
struct TServeurPresent {
    QString Adresse;    // dotted text
    QString NomHote;
    uint16_t PortTcp = 0;
    QString Fichier;    // the base name; empty until the server has sent it
    QString TitreVersion;
    // Compared with the relay's own version: 1 newer, -1 older, 0 same.
    int32_t ComparaisonVersion = 0;
    bool Visible = true;
};

// The link's transports, numbered as its activation numbers them.
constexpr uint8_t TransportLienUdp = 1;
constexpr uint8_t TransportLienTcp = 2;

class TLienEcranClient {
public:
    virtual ~TLienEcranClient() = default;

    virtual std::vector<TServeurPresent> ServeursPresents() = 0;
    virtual bool UdpActif() = 0;
    // True while the link discovers servers (client-server mode).
    virtual bool ModeDecouverte() = 0;
    // Client-server mode (discovery) when true, server-client (callback)
    // otherwise; the transports are left as they are.
    virtual void DefinirModeDecouverte(bool ADecouverte) = 0;
    // Opens the transport (TransportLienUdp or TransportLienTcp).
    virtual void ActiverTransport(uint8_t ATransport) = 0;
    // Closes it silently, not forced.
    virtual void DesactiverTransport(uint8_t ATransport) = 0;
    virtual QString PortUdp() = 0;
    virtual void SetPortUdp(const QString& APort) = 0;
    // The port the main server is reached on.
    virtual QString PortTcp() = 0;
    // The TCP transport's own local port ("0": none, no callback).
    virtual QString PortTcpLocal() = 0;
    // The link's default ports again.
    virtual void ReprendrePortsParDefaut() = 0;
    // The end of a suspension after too many failed identifications.
    virtual QDateTime FinSuspension() = 0;
    // Stores address, port and version (the server's of that index in
    // ServeursPresents, the relay's own for -1), moves the connection
    // sequence on and opens the session. An empty address (callback mode)
    // keeps the stored one.
    virtual void Connecter(const QString& AAdresse, const QString& APort, int32_t AIndiceServeur) = 0;
    // Writes the settings (with the link's ports).
    virtual void EcrireParametres() = 0;

    // Called when the servers present change.
    std::function<void()> SurChangementServeurs;
};

} // namespace sorv

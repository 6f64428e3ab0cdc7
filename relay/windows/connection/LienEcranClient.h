#pragma once
// What the client-connection window needs of the relay link: the servers
// answering discovery, the state of its transports and the connection
// towards a chosen main server. The application gives the window an
// implementation over its link; tests give their own.

#include <QDateTime>
#include <QString>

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

class TLienEcranClient {
public:
    virtual ~TLienEcranClient() = default;

    virtual std::vector<TServeurPresent> ServeursPresents() = 0;
    virtual bool UdpActif() = 0;
    // True while the link discovers servers (client-server mode).
    virtual bool ModeDecouverte() = 0;
    virtual QString PortUdp() = 0;
    virtual QString PortTcp() = 0;
    // The end of a suspension after too many failed identifications.
    virtual QDateTime FinSuspension() = 0;
    // Stores address, port and version (the server's of that index in
    // ServeursPresents, the relay's own for -1), moves the connection
    // sequence on and opens the session.
    virtual void Connecter(const QString& AAdresse, const QString& APort, int32_t AIndiceServeur) = 0;
    // Writes the settings (with the link's ports).
    virtual void EcrireParametres() = 0;

    // Called when the servers present change.
    std::function<void()> SurChangementServeurs;
};

} // namespace sorv

#pragma once
// Helpers of the transport tests: waiting on the event loop with a time
// limit, and raw peers that speak format-1 frames over real sockets.

#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"
#include "tests/support/AttenteBoucle.h"
#include "tests/support/Octets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <memory>

#include <ostream>

// Readable failures: texts print as text.
inline void PrintTo(const QString& ATexte, std::ostream* AFlux)
{
    *AFlux << '"' << ATexte.toStdString() << '"';
}

namespace sorv {

// Runs the event loop until ACondition holds or AMs pass.
inline bool AttendreQue(const std::function<bool()>& ACondition, int AMs = essai::GardeAttenteMs)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!ACondition()) {
        if (chrono.elapsed() > AMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for AMs: for what must not happen within a time.
inline void LaisserTourner(int AMs)
{
    AttendreQue([] { return false; }, AMs);
}

// Bytes that deflate poorly, numbered in their first four bytes.
inline QByteArray Charge(int ANumero, int ATaille)
{
    QByteArray b(std::max(ATaille, 4), Qt::Uninitialized);
    uint32_t g = uint32_t(ANumero) * 2654435761u + 1;
    for (char& o : b) {
        g = g * 1103515245u + 12345u;
        o = char(g >> 24);
    }
    qToLittleEndian<int32_t>(ANumero, b.data());
    return b;
}

// One end of a connection that reads and writes frames by hand.
class TPairBrut {
public:
    explicit TPairBrut(QTcpSocket* ASocket = new QTcpSocket) : FSocket(ASocket)
    {
        QObject::connect(FSocket.get(), &QTcpSocket::connected, [this] { FConnecte = true; });
        QObject::connect(FSocket.get(), &QTcpSocket::readyRead, [this] { Lire(); });
    }
    ~TPairBrut() { FBuffer->ReleaseRef(); }

    // What its socket holds, taken into its frames (its ready-read does it).
    void Lire()
    {
        FBuffer->Put(FSocket->readAll());
        TMessageRecu m;
        QString raison;
        TypeFormatFluxDonnees f;
        while (FCodec.ExtraireMessage(*FBuffer, f, m, raison) == TypeExtraction::Message)
            Recus.append(m);
    }

    bool Connecter(uint16_t APort)
    {
        FSocket->connectToHost(QHostAddress::LocalHost, APort);
        // The other end may close at once: having been connected is enough.
        return AttendreQue([this] { return FConnecte; });
    }
    void Envoyer(uint32_t AOrdre, int32_t AIdent, const QByteArray& AParametres = {},
                 TypeGenreEchange AGenre = TypeGenreEchange::GE_Unique)
    {
        FSocket->write(Trame(AOrdre, AIdent, AParametres, AGenre));
    }
    QByteArray Trame(uint32_t AOrdre, int32_t AIdent, const QByteArray& AParametres = {},
                     TypeGenreEchange AGenre = TypeGenreEchange::GE_Unique)
    {
        return FCodec.CompresserMessage(
            TCodecTrame::ConstruireMessage(0, AOrdre, TypeInfosEchange{AIdent, AGenre}, {AParametres}));
    }
    void EcrireBrut(const QByteArray& AOctets) { FSocket->write(AOctets); }
    // Messages of an order received so far.
    QList<TMessageRecu> DOrdre(uint32_t AOrdre) const
    {
        QList<TMessageRecu> r;
        for (const TMessageRecu& m : Recus)
            if (m.OrdreId == AOrdre)
                r.append(m);
        return r;
    }
    bool AttendreOrdre(uint32_t AOrdre, int ANombre = 1, int AMs = essai::GardeAttenteMs)
    {
        return AttendreQue([&] { return DOrdre(AOrdre).size() >= ANombre; }, AMs);
    }
    bool AttendreFermeture(int AMs = essai::GardeAttenteMs)
    {
        return AttendreQue([this] { return FSocket->state() == QAbstractSocket::UnconnectedState; }, AMs);
    }
    QTcpSocket* Socket() const { return FSocket.get(); }

    QList<TMessageRecu> Recus;

private:
    std::unique_ptr<QTcpSocket> FSocket;
    TBufferDynamique* FBuffer = new TBufferDynamique;
    bool FConnecte = false;
    TCodecTrame FCodec;
};

// A listener that takes one connection as a raw peer.
class TServeurBrut {
public:
    TServeurBrut() { FServeur.listen(QHostAddress::LocalHost, 0); }
    uint16_t Port() const { return FServeur.serverPort(); }
    // The accepted peer, null until a connection came.
    TPairBrut* Pair()
    {
        if (!FPair && FServeur.hasPendingConnections())
            FPair = std::make_unique<TPairBrut>(FServeur.nextPendingConnection());
        return FPair.get();
    }
    bool AttendrePair()
    {
        return AttendreQue([this] { return Pair() != nullptr; });
    }

private:
    QTcpServer FServeur;
    std::unique_ptr<TPairBrut> FPair;
};

} // namespace sorv

/*
 * Carries orders and their answers between two in-process roles over a real socket. A role's
 * exchange sends through its transport, which prepares the frame and writes it. At the other end
 * the bytes gather in a buffer, are parsed later, and reach the handler registered for their order
 * code. That handler passes an order on to the role, which has its exchange run or refuse it, and
 * passes an answer to the exchange's reception. Delivery depends on a running event loop, so a
 * test has to let the loop turn before it looks for a result.
 */
#pragma once
// Two ends of a loopback TCP connection, each a small role carrying orders
// through a transport built on TCommunicationIp: the client keeps pending
// orders, the server does not.

#include "net/orders/EchangeOrdresReseau.h"
#include "net/orders/Interlocuteurs.h"
#include "tests/support/AttenteBoucle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sorv::essai {


// The order and answer handlers are registered in the constructor, but nothing flows until
// Brancher supplies a socket. From then on the transport owns that socket and deletes it in its
// destructor.
class TTransportBoucle : public TCommunicationIp {
public:
    explicit TTransportBoucle(int32_t AIdentConnexion) : FIdentConnexion(AIdentConnexion)
    {
        FProtocole = TypeDefinitionProtocole::TCP;
        InitialiserInfosFlux(FFlux);
        DefinirOrdreReseau(CM_ENVOYER_OrdreReseau,
                           TypeTraitementOrdre::Methode<&TTransportBoucle::RecevoirOrdre>(this));
        DefinirOrdreReseau(CM_REPONDRE_OrdreReseau,
                           TypeTraitementOrdre::Methode<&TTransportBoucle::RecevoirReponse>(this));
    }
    ~TTransportBoucle() override
    {
        // The socket goes first, since its readyRead handler uses this object and the buffer
        // released next. If the socket has already been destroyed, the QPointer is null and the
        // delete does nothing.
        delete FSocket.data();
        FBuffer->ReleaseRef();
    }

    void Brancher(QTcpSocket* ASocket)
    {
        FSocket = ASocket;
        // With the socket as context object, the connection ends with the socket.
        QObject::connect(ASocket, &QTcpSocket::readyRead, ASocket, [this] {
            // Frames are parsed later, never inside the socket's handler.
            FBuffer->Put(FSocket->readAll());
            PlanifierTraitement([this] { TraiterDonneesRecues(*FBuffer, FAdresse, QString(), FFlux); });
        });
        Activer(true);
    }

    QString PortDuServeur() override { return QStringLiteral("0"); }
    void EmettreTrame(const QByteArray& aTrame, const TypeInfosEchange&) override
    {
        // Counted before the socket is tested, so a frame sent with no socket still counts
        // although nothing is written.
        ++FTramesEmises;
        if (FSocket)
            FSocket->write(PreparerTrameEmission(aTrame, FFlux));
    }

    bool RecevoirOrdre(const sockaddr_in& a, const TypeInfosEchange&, uint32_t, const uint8_t* p, uint32_t n)
    {
        TypeEnteteEnvoiOrdreReseau e;
        const uint8_t* ordre = nullptr;
        // An order that cannot be read is dropped: nothing is signalled, hence no answer comes
        // from here.
        if (!LireEnvoiOrdreReseau(p, n, e, ordre))
            return true;
        // The order is reported under this transport's own connection number, not the one in the
        // received exchange details. The QByteArray constructor copies the payload, so it outlives
        // the receive buffer.
        SignalerOrdreReseau(a, {FIdentConnexion, TypeGenreEchange::GE_Unique}, QString(e.NomOrdre.Get()),
                            e.AutorisationsSpeciales, e.IdentifiantInterlocuteur,
                            QByteArray(reinterpret_cast<const char*>(ordre), qsizetype(e.Taille)));
        return true;
    }
    bool RecevoirReponse(const sockaddr_in&, const TypeInfosEchange& i, uint32_t, const uint8_t* p, uint32_t n)
    {
        TypeEnteteReponseOrdreReseau e;
        const uint8_t* reponse = nullptr;
        if (!LireReponseOrdreReseau(p, n, e, reponse))
            return true;
        // Unlike an order, an answer keeps the received exchange details, and its bytes are passed
        // on as a pointer without a copy.
        SignalerReceptionReponseOrdre(i, QString(e.NomOrdre.Get()), reponse, e.Taille);
        return true;
    }

    int FTramesEmises = 0;

private:
    int32_t FIdentConnexion;
    QPointer<QTcpSocket> FSocket;
    TBufferDynamique* FBuffer = new TBufferDynamique;
    // Used in both directions: to prepare outgoing frames and to parse incoming ones.
    TypeInfosFluxDonnees FFlux;
    sockaddr_in FAdresse{};
};

// A connection role reduced to carrying orders.
class TRoleEssai : public TObjetInterfacable, public virtual ICommuniquantReseau {
    SORV_CLASSE(TRoleEssai, TObjetInterfacable)
    SORV_INTERFACES(ICommuniquantReseau)

    TRoleEssai(bool AAvecOrdresEnAttente, int32_t AIdentConnexion)
        : TObjetInterfacable(true), Transport(AIdentConnexion), Echange(AAvecOrdresEnAttente)
    {
        // What a role does: the transport's carried orders and answers go to
        // its exchange.
        Echange.SetTransport(1, &Transport);
        Transport.SetExecuterOrdreReseau([this](TCommunicationIp*, const sockaddr_in&, const TypeInfosEchange& i,
                                                const QString& nom, uint32_t aut, int32_t ident,
                                                const QByteArray& p) {
            // The 1 is the number under which the transport was given to the exchange; refusal and
            // execution both have to name it.
            if (Admettre && !Admettre(i.IdentConnexion, nom, aut, ident))
                Echange.RefuserOrdreReseau(1, i.IdentConnexion, p);
            else
                Echange.ExecuterOrdreReseau(1, i, nom, aut, ident, p);
        });
        Transport.SetOnReceptionReponseOrdre([this](const TypeInfosEchange& i, const QString& nom, const uint8_t* p,
                                                    uint32_t n) { Echange.ReceptionReponseOrdre(i, nom, p, n); });
        Echange.SetDelaiMaximal(3000);
    }

    void EnvoyerOrdreReseauSynchrone(uint8_t p, const TypeInfosEchange& i, TOrdreReseau* o, int32_t a,
                                     IPtr<IResultat>& r) override
    {
        Echange.EnvoyerOrdreReseauSynchrone(p, i, o, a, r);
    }
    void EnvoyerOrdreReseauAsynchrone(uint8_t p, const TypeInfosEchange& i, TOrdreReseau* o, int32_t a,
                                      IPtr<IResultat>& r) override
    {
        Echange.EnvoyerOrdreReseauAsynchrone(p, i, o, a, r);
    }
    TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override { return &Gestionnaire; }
    bool GetUdpActif() override { return false; }
    bool GetTcpActif() override { return Transport.Actif(); }

    // Declared before Echange, which is given its address, so it is destroyed after it.
    TTransportBoucle Transport;
    TEchangeOrdresReseau Echange;
    // The role's decision on a received order (connection, name, special
    // authorisations, interlocutor); every order is admitted without it.
    std::function<bool(int32_t, const QString&, uint32_t, int32_t)> Admettre;
    TGestionnaireInvocateursMultiples Gestionnaire;
};

// A client role and a server role joined over loopback, each finding its
// own interlocutors (as two processes would).
struct TBancBoucle {
    // Declared first and so destroyed last: accepted sockets are children of the server.
    QTcpServer Serveur;
    IPtr<TRoleEssai> Client{New<TRoleEssai>(true, 0)};
    // Orders reaching this end are reported under connection 7, those reaching the client under 0.
    IPtr<TRoleEssai> Service{New<TRoleEssai>(false, 7)};
    QHash<int32_t, IPtr<IInterlocuteur>> InterlocuteursClient;
    QHash<int32_t, IPtr<IInterlocuteur>> InterlocuteursServeur;

    TBancBoucle()
    {
        // Port 0 lets the system choose a free port, which serverPort then gives to the client.
        EXPECT_TRUE(Serveur.listen(QHostAddress::LocalHost, 0));
        auto* socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, Serveur.serverPort());
        EXPECT_TRUE(Attendre([&] { return Serveur.hasPendingConnections(); }));
        Service->Transport.Brancher(Serveur.nextPendingConnection());
        EXPECT_TRUE(Attendre([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        Client->Transport.Brancher(socket);
        // A number missing from the table yields a default-constructed pointer. The tables are
        // read at each call, so tests can fill them after construction.
        Client->Echange.SetTrouverInterlocuteur([this](int32_t i) { return InterlocuteursClient.value(i); });
        Service->Echange.SetTrouverInterlocuteur([this](int32_t i) { return InterlocuteursServeur.value(i); });
    }
    ~TBancBoucle()
    {
        InterlocuteursClient.clear();
        InterlocuteursServeur.clear();
        Client->Transport.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
        Service->Transport.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    }
};

} // namespace sorv::essai

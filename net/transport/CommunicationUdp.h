#pragma once
// Discovery over UDP: the same messages and frames as TCP, one datagram
// each, on a local-network port; frames stay in format 1. The client and
// server kinds keep a row per peer that spoke, forgotten after a silence.

#include "net/transport/CommunicationIp.h"
#include "net/wire/BufferDynamique.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QStringList>

#include <memory>

class QUdpSocket;
class QTimer;

namespace sorv {

// Parameters of CM_DEMANDER_PRESENCE.
#pragma pack(push, 1)
struct TypeDemandePresence {
    TypeGenreProcess GenreApplication = TypeGenreProcess::GP_Inconnu;
    TypeNomApplication NomApplication;
};
#pragma pack(pop)
static_assert(sizeof(TypeDemandePresence) == 12);

class TCommunicationUdp : public TCommunicationIp {
    SORV_CLASSE(TCommunicationUdp, TCommunicationIp)

    // Largest datagram read; longer ones are cut to it.
    static constexpr int64_t TailleMaxDatagramme = 20482;
    static constexpr int IntervalleExpirationDefaut = 20000;

    explicit TCommunicationUdp(IBlackListageEvenements* ABlackList = nullptr);
    ~TCommunicationUdp() override;

    static TypeInfosEchange EnMultiDiffusion() { return {0, TypeGenreEchange::GE_Diffusion}; }
    virtual TypeInfosEchange AuDestinataire(int32_t AIdentConnexion)
    {
        return {AIdentConnexion, TypeGenreEchange::GE_Unique};
    }
    void DemanderServeursPresents();
    // The bound port, 0 while inactive.
    uint16_t GetPortNum() const;

    int32_t FLastError = 0;
    // Where presence requests go: the local network's broadcast address.
    QString FAdresseDiffusion = QStringLiteral("255.255.255.255");
    // Silence after which a peer's row goes, in milliseconds.
    int FIntervalleExpiration = IntervalleExpirationDefaut;

protected:
    // A peer's state for one direction.
    struct TInfosPair {
        int32_t IdentConnexion = 0;
        TRefBufferDynamique Buffer;
    };

    virtual bool AccepterDatagramme() = 0;
    // Finds or creates the peer's row; False when there is none.
    virtual bool GetInfosPair(const sockaddr_in& AAdresse, int ASens, TInfosPair& AInfos);
    virtual bool TraiterSignalerPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                         uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    // The peers a frame goes to by addressing kind (broadcast apart).
    virtual QList<sockaddr_in> AdressesDestinataires(const TypeInfosEchange& AInfosEchange);

    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
    void EmettreTrame(const QByteArray& ATrame, const TypeInfosEchange& AInfosEchange) override;

    // Raises the exception of a failed socket operation (a system code of
    // CodeErreurSocket), if any.
    void GestionErreur(int32_t ACode, const QString& ADescription);
    // A row's expiry timer, freed from the event loop.
    std::shared_ptr<QTimer> CreerTimerExpiration(std::function<void()> AExpiration);
    static QString DeuxPoints(const sockaddr_in& AAdresse);

    // One received datagram (at most TailleMaxDatagramme bytes), as the
    // receive loop hands it on.
    void TraiterDatagramme(const QHostAddress& ASource, uint16_t APort, const QByteArray& AOctets);

    TypeInfosFluxDonnees FInfosFluxDonnees{};
    int32_t FIdentConnexion = 1;

private:
    // Carried orders and answers: refused on UDP.
    bool TraiterOrdreReseauPorte(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                 uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    bool TraiterReponseOrdre(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                             uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    void RecevoirDatagrammes();
    void TraiterLecture();
    bool EstPropreDatagramme(const QHostAddress& ASource, uint16_t APort) const;

    std::unique_ptr<QUdpSocket> FSocket;
    bool FLecturePlanifiee = false;
    QList<QNetworkDatagram> FDatagrammes;
    // This machine's addresses, read once at activation.
    QStringList FAdressesLocales;
};

} // namespace sorv

#pragma once
// The calling side of the TCP transport: connects to the server (or lets
// the server call it), keeps the ident the server gave this connection,
// sends every frame to the server, answers host-record requests, offers
// synchronous sends that wait for an answer while the event loop runs, and
// handles the server's request and long-processing notices.

#include "net/transport/CommunicationTcp.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QEventLoop;
class QTcpServer;
class QTcpSocket;

namespace sorv {

using TSurRequeteConnexion = std::function<bool(TCommunicationTcp* aSender, const sockaddr_in& aAdresse)>;
using TSurAffectationIdentConnexion = std::function<void(int32_t aIdentLocal, int32_t aIdentConnexion)>;
using TOnDebutFinRequete = std::function<void(int32_t aIdentEmetteur)>;
using TOnDeverrouillageMaJBase = std::function<void(bool AJouerCommandes)>;

class TCommunicationTcpClient : public TCommunicationTcp {
    SORV_CLASSE(TCommunicationTcpClient, TCommunicationTcp)

    explicit TCommunicationTcpClient(IBlackListageEvenements* aBlackList = nullptr);
    ~TCommunicationTcpClient() override;

    bool Connecte() const { return FConnecte; }
    int32_t IdentConnexionDirecte() const { return FIdentConnexionDirecte; }
    int32_t IdentConnexionServeurDonnees() const { return FIdentConnexionServeurDonnees; }
    int32_t IdentConnexionQuatrieme() const { return FIdentConnexionQuatrieme; }
    // Mode MC_ServeurClient: the port the client listens on, 0 otherwise.
    uint16_t PortEcoute() const;

    TypeInfosEchange DuClient(int32_t aIdentClient) const
    {
        return {aIdentClient ? aIdentClient : FIdentConnexionDirecte, TypeGenreEchange::GE_Unique};
    }

    // CM_DEMANDER_IDENT_CONNEXION for a client this program carries.
    void DemanderIdentConnexion(int32_t aIdentLocal, const sockaddr_in& aAdresseLocale);
    // Sends CM_ENVOYER_TRAITEMENT_LONG and waits for the answer; True when
    // a well-formed answer came (the verdict is in FTraitementLongAccepte).
    bool EnvoyerDemandeTraitementLong(const TypeInfosEchange& aInfosEchange, bool aActiver,
                                      const TypeChaineCourte200& aInfos, int aTempsMax = 0);

    // Sends an order and waits until a handler validates or abandons it,
    // aTempsMax milliseconds pass (0: no limit), the connection closes, the
    // transport goes or the application ends.
    bool EnvoyerOrdreSynchrone(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID, int aTempsMax,
                               uint8_t aVersion = 0);
    bool EnvoyerOrdreSynchrone(const TypeInfosEchange& aInfosEchange, uint32_t aOrdreID,
                               const QList<QByteArray>& aBuffer, int aTempsMax, uint8_t aVersion = 0);
    void ValiderOrdreSynchrone(TObject* aSender = nullptr);
    void AbandonnerOrdreSynchrone(TObject* aSender = nullptr);
    bool OrdreSynchroneEnCours() const { return !FOrdreSynchroneTermine; }

    bool GetMaJBaseVerrouillee() const { return FVerrouillageMaJBase; }
    void VerrouillerMaJBase() override;
    void DeverrouillerMaJBase(bool AJouerCommandes) override;

    TypeInfosFluxDonnees GetInfosFlux(QTcpSocket* aSocket = nullptr) override;
    void SetInfosFlux(QTcpSocket* aSocket, const TypeInfosFluxDonnees& aInfosFlux) override;
    TypeGenreProcess GetGenreProcess(int32_t) override { return TypeGenreProcess::GP_Serveur; }

    TSurRequeteConnexion FSurRequeteConnexion;
    TSurRequeteConnexion FSurRequeteDeconnexion;
    TSurAffectationIdentConnexion FSurAffectationIdentConnexion;
    TOnDebutFinRequete FOnReceptionDebutRequete;
    TOnDebutFinRequete FOnReceptionFinRequete;
    std::function<void(TCommunicationTcpClient* aSender)> FOnMaJBaseVerrouillee;
    TOnDeverrouillageMaJBase FOnDeverrouillageMaJBase;

    bool FVerrouillageMaJBase = false;
    bool FEnMAJBase = false;
    bool FTraitementLongEnCoursServeur = false;
    bool FTraitementLongAccepte = false;
    std::array<uint8_t, 16> FMasqueCryptage{};
    std::array<uint8_t, 16> FChallenge{};
    int32_t FIdentOrdreUtilisateur = 0;
    int32_t FResultatOrdreUtilisateur = 0;
    int32_t FRequetesHttpEnCours = 0;

protected:
    QString PortDuServeur() override { return FPortDistant; }
    bool ActiverCommunication() override;
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif aMode) override;
    void EmettreTrame(const QByteArray& aTrame, const TypeInfosEchange& aInfosEchange) override;
    void ChoisirDestinataires(const TypeInfosEchange& aInfosEchange,
                              std::vector<TDestinataire>& aDestinataires) override;
    TypeInfosEchange AToutLeMondeConnecte() override { return DuClient(0); }
    void SignalerMauvaisFormat(const sockaddr_in& aAdresse, const QString& aIdentMachine,
                               const QString& aRaison) override;
    bool TraiterEnvoyerHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                            uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterDemanderHost(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                             uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille) override;

    bool ChangerTraitementLongClient(bool aValeur, int32_t aIdentConnexion) override;
    bool ChangerTraitementLongServeur(bool aValeur) override;
    bool GetInfosConnexion(QTcpSocket* aSocket, int aSens, TInfosConnexion& aInfos) override;
    bool AutoriserLecture(const sockaddr_in&, const QString&, int32_t) override { return true; }
    void ConnexionSocket(QTcpSocket* aSocket) override;
    void DeconnexionSocket(QTcpSocket* aSocket) override;
    void SocketNonConnecte() override;
    void FermerSocket(QTcpSocket* aSocket, TypeModeDeconnexionApplicatif aMode) override;
    void SendHeartBeat() override;
    void CreerSocket() override;
    void LibererSocket() override;
    TypeInfosEchange DuClientOuATousLesClientsLogues(int32_t aIdentClient) override { return DuClient(aIdentClient); }
    TypeInfosEchange DuClientOuATousLesClientsLoguesAvecBasePublieeDemandee(int32_t aIdentClient) override
    {
        return DuClient(aIdentClient);
    }
    TypeInfosEchange DuClientOuATousLesClientsConnectes(int32_t aIdentClient) override { return DuClient(aIdentClient); }
    TypeInfosEchange DuClientOuAuClient(int32_t aIdentClient) override { return DuClient(aIdentClient); }

private:
    bool TraiterEnvoyerIdentConnexion(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                      uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    bool TraiterDebutFinRequete(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    bool TraiterRepondreTraitementLong(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                       uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    bool TraiterTraitementLongModifie(const sockaddr_in& aAdresseDistant, const TypeInfosEchange& aInfosEchange,
                                      uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    void AccepterConnexionServeur(QTcpSocket* aSocket);
    // The connection frames go on: the client socket, or the one the
    // server opened.
    QTcpSocket* SocketCourant() const;
    // Before the socket goes: its queue to its socket, for the gentle close.
    void RendreFile(QTcpSocket* aSocket);
    // Runs the event loop until the pending synchronous send ends; False
    // when it did not (time-out, application end, transport gone).
    bool AttendreOrdreSynchrone(int aTempsMax);
    void ReveillerAttentes();

    std::unique_ptr<QTcpSocket> FSocket;
    std::unique_ptr<QTcpServer> FServeurSocket;
    QPointer<QTcpSocket> FSocketServeur;
    std::array<TRefBufferDynamique, 2> FBuffersCommunication;
    bool FConnecte = false;
    int32_t FIdentConnexionDirecte = 0;
    int32_t FIdentConnexionServeurDonnees = 0;
    int32_t FIdentConnexionQuatrieme = 0;
    TypeInfosFluxDonnees FInfosFluxDonnees{};
    bool FOrdreSynchroneTermine = true;
    bool FOrdreSynchroneOK = false;
    // Nested loops of the synchronous waits, innermost last.
    std::vector<QEventLoop*> FAttentes;
    bool FFinApplication = false;
};

} // namespace sorv

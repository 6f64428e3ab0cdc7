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

using TSurRequeteConnexion = std::function<bool(TCommunicationTcp* ASender, const sockaddr_in& AAdresse)>;
using TSurAffectationIdentConnexion = std::function<void(int32_t AIdentLocal, int32_t AIdentConnexion)>;
using TOnDebutFinRequete = std::function<void(int32_t AIdentEmetteur)>;
using TOnDeverrouillageMaJBase = std::function<void(bool AJouerCommandes)>;

class TCommunicationTcpClient : public TCommunicationTcp {
    SORV_CLASSE(TCommunicationTcpClient, TCommunicationTcp)

    explicit TCommunicationTcpClient(IBlackListageEvenements* ABlackList = nullptr);
    ~TCommunicationTcpClient() override;

    bool Connecte() const { return FConnecte; }
    bool AttenteReponsePossible() const override { return TCommunicationTcp::AttenteReponsePossible() && !FLienPerdu; }
    int32_t IdentConnexionDirecte() const { return FIdentConnexionDirecte; }
    int32_t IdentConnexionServeurDonnees() const { return FIdentConnexionServeurDonnees; }
    int32_t IdentConnexionQuatrieme() const { return FIdentConnexionQuatrieme; }
    // Mode MC_ServeurClient: the port the client listens on, 0 otherwise.
    uint16_t PortEcoute() const;

    TypeInfosEchange DuClient(int32_t AIdentClient) const
    {
        return {AIdentClient ? AIdentClient : FIdentConnexionDirecte, TypeGenreEchange::GE_Unique};
    }

    // CM_DEMANDER_IDENT_CONNEXION for a client this program carries.
    void DemanderIdentConnexion(int32_t AIdentLocal, const sockaddr_in& AAdresseLocale);
    // Sends CM_ENVOYER_TRAITEMENT_LONG and waits for the answer; True when
    // a well-formed answer came (the verdict is in FTraitementLongAccepte).
    bool EnvoyerDemandeTraitementLong(const TypeInfosEchange& AInfosEchange, bool AActiver,
                                      const TypeChaineCourte200& AInfos, int ATempsMax = 0);

    // Sends an order and waits until a handler validates or abandons it,
    // ATempsMax milliseconds pass (0: no limit), the connection closes, the
    // transport goes or the application ends.
    bool EnvoyerOrdreSynchrone(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID, int ATempsMax,
                               uint8_t AVersion = 0);
    bool EnvoyerOrdreSynchrone(const TypeInfosEchange& AInfosEchange, uint32_t AOrdreID,
                               const QList<QByteArray>& ABuffer, int ATempsMax, uint8_t AVersion = 0);
    void ValiderOrdreSynchrone(TObject* ASender = nullptr);
    void AbandonnerOrdreSynchrone(TObject* ASender = nullptr);
    bool OrdreSynchroneEnCours() const { return !FOrdreSynchroneTermine; }

    bool GetMaJBaseVerrouillee() const { return FVerrouillageMaJBase; }
    void VerrouillerMaJBase() override;
    void DeverrouillerMaJBase(bool AJouerCommandes) override;

    TypeInfosFluxDonnees GetInfosFlux(QTcpSocket* ASocket = nullptr) override;
    void SetInfosFlux(QTcpSocket* ASocket, const TypeInfosFluxDonnees& AInfosFlux) override;
    TypeGenreProcess GetGenreProcess(int32_t) override { return TypeGenreProcess::GP_Serveur; }

    // One owner each, the role that holds the transport (ECrochetOccupe over a
    // live handler; an empty one removes it).
    // The connection requests: neither is fired yet.
    void SetSurRequeteConnexion(TSurRequeteConnexion AHandler) { FSurRequeteConnexion.Installer(std::move(AHandler)); }
    void SetSurRequeteDeconnexion(TSurRequeteConnexion AHandler)
    {
        FSurRequeteDeconnexion.Installer(std::move(AHandler));
    }
    void SetSurAffectationIdentConnexion(TSurAffectationIdentConnexion AHandler)
    {
        FSurAffectationIdentConnexion.Installer(std::move(AHandler));
    }
    void SetOnReceptionDebutRequete(TOnDebutFinRequete AHandler)
    {
        FOnReceptionDebutRequete.Installer(std::move(AHandler));
    }
    void SetOnReceptionFinRequete(TOnDebutFinRequete AHandler) { FOnReceptionFinRequete.Installer(std::move(AHandler)); }
    using TOnMaJBaseVerrouillee = std::function<void(TCommunicationTcpClient* ASender)>;
    void SetOnMaJBaseVerrouillee(TOnMaJBaseVerrouillee AHandler) { FOnMaJBaseVerrouillee.Installer(std::move(AHandler)); }
    void SetOnDeverrouillageMaJBase(TOnDeverrouillageMaJBase AHandler)
    {
        FOnDeverrouillageMaJBase.Installer(std::move(AHandler));
    }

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
    bool DesactiverCommunication(TypeModeDeconnexionApplicatif AMode) override;
    void EmettreTrame(const QByteArray& ATrame, const TypeInfosEchange& AInfosEchange) override;
    void ChoisirDestinataires(const TypeInfosEchange& AInfosEchange,
                              std::vector<TDestinataire>& ADestinataires) override;
    TypeInfosEchange AToutLeMondeConnecte() override { return DuClient(0); }
    void SignalerMauvaisFormat(const sockaddr_in& AAdresse, const QString& AIdentMachine,
                               const QString& ARaison) override;
    bool TraiterEnvoyerHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                            uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterDemanderHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                             uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille) override;

    bool ChangerTraitementLongClient(bool AValeur, int32_t AIdentConnexion) override;
    bool ChangerTraitementLongServeur(bool AValeur) override;
    bool GetInfosConnexion(QTcpSocket* ASocket, int ASens, TInfosConnexion& AInfos) override;
    bool AutoriserLecture(const sockaddr_in&, const QString&, int32_t) override { return true; }
    void ConnexionSocket(QTcpSocket* ASocket) override;
    void DeconnexionSocket(QTcpSocket* ASocket) override;
    void DeconnexionApresReception(QTcpSocket* ASocket);
    void SocketNonConnecte() override;
    void FermerSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif AMode) override;
    void SendHeartBeat() override;
    void CreerSocket() override;
    void LibererSocket() override;
    TypeInfosEchange DuClientOuATousLesClientsLogues(int32_t AIdentClient) override { return DuClient(AIdentClient); }
    TypeInfosEchange DuClientOuATousLesClientsLoguesAvecBasePublieeDemandee(int32_t AIdentClient) override
    {
        return DuClient(AIdentClient);
    }
    TypeInfosEchange DuClientOuATousLesClientsConnectes(int32_t AIdentClient) override { return DuClient(AIdentClient); }
    TypeInfosEchange DuClientOuAuClient(int32_t AIdentClient) override { return DuClient(AIdentClient); }

private:
    bool TraiterEnvoyerIdentConnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                      uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    bool TraiterDebutFinRequete(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    bool TraiterRepondreTraitementLong(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                       uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    bool TraiterTraitementLongModifie(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                      uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    void AccepterConnexionServeur(QTcpSocket* ASocket);
    // The connection frames go on: the client socket, or the one the
    // server opened.
    QTcpSocket* SocketCourant() const;
    // Before the socket goes: its queue to its socket, for the gentle close.
    void RendreFile(QTcpSocket* ASocket);
    // Runs the event loop until the pending synchronous send ends; False
    // when it did not (time-out, application end, transport gone).
    bool AttendreOrdreSynchrone(int ATempsMax);
    void ReveillerAttentes();

    std::unique_ptr<QTcpSocket> FSocket;
    std::unique_ptr<QTcpServer> FServeurSocket;
    QPointer<QTcpSocket> FSocketServeur;
    std::array<TRefBufferDynamique, 2> FBuffersCommunication;
    bool FConnecte = false;
    // Its socket closed or failed: no answer comes over it any more, though
    // the close waits behind the frames it received.
    bool FLienPerdu = false;
    void PerteLien(QTcpSocket* ASocket);
    int32_t FIdentConnexionDirecte = 0;
    int32_t FIdentConnexionServeurDonnees = 0;
    int32_t FIdentConnexionQuatrieme = 0;
    TypeInfosFluxDonnees FInfosFluxDonnees{};
    bool FOrdreSynchroneTermine = true;
    bool FOrdreSynchroneOK = false;
    // Nested loops of the synchronous waits, innermost last.
    std::vector<QEventLoop*> FAttentes;
    bool FFinApplication = false;
    TCrochet<bool(TCommunicationTcp*, const sockaddr_in&)> FSurRequeteConnexion;
    TCrochet<bool(TCommunicationTcp*, const sockaddr_in&)> FSurRequeteDeconnexion;
    TCrochet<void(int32_t, int32_t)> FSurAffectationIdentConnexion;
    TCrochet<void(int32_t)> FOnReceptionDebutRequete;
    TCrochet<void(int32_t)> FOnReceptionFinRequete;
    TCrochet<void(TCommunicationTcpClient*)> FOnMaJBaseVerrouillee;
    TCrochet<void(bool)> FOnDeverrouillageMaJBase;
};

} // namespace sorv

#pragma once
// The client role: connects to a server (given or found by discovery),
// identifies, authenticates and logs in its own connection, and processes
// the orders the server pushes to it.

#include "net/handshake/IdentificationClient.h"
#include "net/roles/KorClientServeur.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationUdpClient.h"

namespace sorv {

// The end of a login attempt: (ident, user kind, user ident, extended
// ident, status, result).
using TSurReponseLogin = std::function<void(int32_t aIdent, uint8_t aGenreUtilisateur, uint32_t aIdentUtilisateur,
                                            uint32_t aIdentEtendu, TypeStatutConnection aStatut,
                                            TypeResultatReponseLogin aResultat)>;

class TKorClient : public TKorClientServeur {
    SORV_CLASSE(TKorClient, TKorClientServeur)

public:
    TKorClient();
    ~TKorClient() override;

    // Bit 1: UDP, bit 2: TCP. False when a transport did not start.
    bool Activer(uint8_t aFlags);
    void Connecter(const QString& aAdresse, const QString& aPort);
    // With the version the caller expects of that server, kept for it (the
    // server's own host record is what the version check judges).
    void Connecter(const QString& aAdresse, const QString& aPort, const TypeVersion& aVersion)
    {
        FVersionAttendue = aVersion;
        Connecter(aAdresse, aPort);
    }
    const TypeVersion& VersionAttendue() const { return FVersionAttendue; }

    TCommunicationUdpClient* GetCommunicationUdpClient() const;
    TCommunicationTcpClient* GetCommunicationTcpClient() const;
    int32_t GetIdentConnexionDirecte() const { return GetCommunicationTcpClient()->IdentConnexionDirecte(); }
    int32_t GetIdentConnexionServeurDonnees() const
    {
        return GetCommunicationTcpClient()->IdentConnexionServeurDonnees();
    }
    int32_t GetIdentConnexionServeurSecondaire() const { return GetCommunicationTcpClient()->IdentConnexionQuatrieme(); }

    void DemanderIdentification(int32_t aIdent, TypeModeDeLogin aModeDeLogin, const TypeLoginChiffre& aLogin,
                                const TypeMotDePasseChiffre& aMotDePasse, const TypeLoginChiffre& aLoginEtendu,
                                const TypeMotDePasseChiffre& aMotDePasseEtendu);
    void DemanderLogin(int32_t aIdent, TypeStatutConnection aStatut);
    // Keeps the credentials for a later identification when the ident is the
    // role's own connection.
    void MemoriserIdentifiants(int32_t aIdent, TypeModeDeLogin aModeDeLogin, const TypeLoginChiffre& aLogin,
                               const TypeMotDePasseChiffre& aMotDePasse, const TypeLoginChiffre& aLoginEtendu,
                               const TypeMotDePasseChiffre& aMotDePasseEtendu);
    void SetAdresseTcpDistante(const QString& aAdresse) { CommunicationTcp()->FAdresseDistant = aAdresse; }
    void AnnulerLogin(int32_t aIdent);
    // The users base from the main server (its interlocutor 8), for this
    // connection: the server profiles alone into a fresh base, answering
    // True when they came without error and False for an error result (its
    // message goes to FSurErreur); no answer in time, a lost link or an
    // unreadable answer raise. Or the whole base, merged into the one in
    // place (any failure goes to FSurErreur).
    bool DemanderInfosProfilsServeurs();
    void DemanderInfosUtilisateurs();

    QString GetPortUdp() override;
    void SetPortUdp(const QString& APort) override;
    QString GetPortTcp() override;
    void SetPortTcp(const QString& APort) override;
    void InitialiserPorts() override;

    // The status asked for at login, once authenticated.
    TypeStatutConnection FStatutDemande = TypeStatutConnection::DemandeModif;
    TSurReponseLogin FSurReponseLogin;
    // The server's host record; False stops what discovery would do next.
    std::function<bool(TCommunicationIp* aSender, int32_t aIdent, const TypeEnvoiHostServeur& aHost)>
        FSurReceptionHostServeur;
    // The status granted at the last login.
    TypeStatutConnection Statut() const { return FStatut; }

    // The first server found by discovery is connected to at once.
    bool FConnexionSurDecouverte = true;
    std::function<void(TKorClient* aRole)> FSurChangementServeursPresents;
    // Decides whether a server's version suits; without it the first three
    // numbers must equal the running program's.
    std::function<bool(const TypeVersion& aVersion)> FSurVerificationVersionServeur;
    bool VerifierVersionServeur(const TypeVersion& aVersion);
    // Gives the wait window of a synchronous order that lasts.
    std::function<void(TKorClient* aRole, IPtr<IFichePatienceVcl>& AFenetre)> FSurCreerFenetreAttente;
    // The connected server's version; empty once TCP is down.
    const TypeVersion& VersionServeur() const { return FVersionServeur; }

protected:
    void SurDesactivationTcp(TCommunicationIp* aSender) override;
    bool AvecOrdresEnAttente() override { return true; }
    bool AvecFenetreAttente() override { return bool(FSurCreerFenetreAttente); }
    void CreerFenetreAttente(IPtr<IFichePatienceVcl>& AFenetre) override
    {
        AFenetre = nullptr;
        if (FSurCreerFenetreAttente)
            FSurCreerFenetreAttente(this, AFenetre);
    }
    void ExecuterOrdreReseauTcp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre) override;
    void ExecuterOrdreReseauUdp(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                const QString& aNomOrdre, uint32_t aAutorisationsSpeciales,
                                int32_t AIdentifiantInterlocuteur, const QByteArray& aParametre) override;
    void BrancherEvenementsUdp() override;
    void BrancherEvenementsTcp() override;
    virtual void RemplirInfosHostClient(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostClient& aHost);
    // A request begun or ended on the server, with its sender's ident.
    virtual void SurDebutRequete(int32_t aIdentEmetteur);
    virtual void SurFinRequete(int32_t aIdentEmetteur);
    virtual void SurMaJBaseVerrouillee(TCommunicationTcpClient*) {}
    virtual void SurDeverrouillageMaJBase(bool) {}
    // Over TCP, ident 0 stands for the role's own connection.
    TypeInfosEchange AdresserEnvoi(uint8_t aProtocole, const TypeInfosEchange& aInfosEchange) override
    {
        if (aProtocole == 1 && aInfosEchange.IdentConnexion == 0)
            return {GetIdentConnexionDirecte(), aInfosEchange.Genre};
        return aInfosEchange;
    }

    virtual bool TraiterReponseIdentification(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                              uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    virtual bool TraiterReponseAuthentification(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                                uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    virtual bool TraiterReponseLogin(const sockaddr_in& aAdresse, const TypeInfosEchange& aInfosEchange,
                                     uint32_t aOrdreId, const uint8_t* aParametre, uint32_t aTaille);
    // Forwarding of what is addressed to another ident (the relay leg).
    virtual void RetransmettreOrdre(const TypeInfosEchange&, const QString&, uint32_t, int32_t, const QByteArray&) {}
    // A handshake answer (identification, authentication, login) for another
    // ident.
    virtual void RetransmettreReponse(uint32_t, int32_t, const uint8_t*, uint32_t) {}
    // A server's host record; False stops what discovery would do next.
    virtual bool SurReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const sockaddr_in& aAdresse,
                                         const TypeEnvoiHostServeur& aHost);
    // The main server gave an ident to a connection this role carries.
    virtual void SurAffectationIdentConnexion(int32_t, int32_t) {}
    // The end of a login attempt for the role's own connection.
    void SignalerReponseLogin(int32_t aIdent, TypeStatutConnection aStatut, TypeResultatReponseLogin aResultat);

private:
    bool TraiterReconnexion(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*, uint32_t aTaille);
    bool EstIdentPropre(int32_t aIdent) const { return aIdent == 0 || aIdent == GetIdentConnexionDirecte(); }

    TIdentificationClient FIdentification;
    TypeModeDeLogin FModeDeLogin = TypeModeDeLogin::ML_ModeAdministratif;
    TypeLoginChiffre FLogin, FLoginEtendu;
    TypeMotDePasseChiffre FMotDePasse, FMotDePasseEtendu;
    uint8_t FGenreUtilisateur = 0;
    uint32_t FIdentUtilisateur = 0, FIdentEtendu = 0;
    TypeStatutConnection FStatut = TypeStatutConnection::NonAutorise;
    TypeVersion FVersionServeur;
    TypeVersion FVersionAttendue;
};

} // namespace sorv

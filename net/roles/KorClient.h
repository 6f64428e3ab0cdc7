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
using TSurReponseLogin = std::function<void(int32_t AIdent, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                            uint32_t AIdentEtendu, TypeStatutConnection AStatut,
                                            TypeResultatReponseLogin AResultat)>;

class TKorClient : public TKorClientServeur {
    SORV_CLASSE(TKorClient, TKorClientServeur)

public:
    TKorClient();
    ~TKorClient() override;

    // Bit 1: UDP, bit 2: TCP. False when a transport did not start.
    bool Activer(uint8_t AFlags);
    void Connecter(const QString& AAdresse, const QString& APort);
    // With the version the caller expects of that server, kept for it (the
    // server's own host record is what the version check judges).
    void Connecter(const QString& AAdresse, const QString& APort, const TypeVersion& AVersion)
    {
        FVersionAttendue = AVersion;
        Connecter(AAdresse, APort);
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

    void DemanderIdentification(int32_t AIdent, TypeModeDeLogin AModeDeLogin, const TypeLoginChiffre& ALogin,
                                const TypeMotDePasseChiffre& AMotDePasse, const TypeLoginChiffre& ALoginEtendu,
                                const TypeMotDePasseChiffre& AMotDePasseEtendu);
    void DemanderLogin(int32_t AIdent, TypeStatutConnection AStatut);
    // Keeps the credentials for a later identification when the ident is the
    // role's own connection.
    void MemoriserIdentifiants(int32_t AIdent, TypeModeDeLogin AModeDeLogin, const TypeLoginChiffre& ALogin,
                               const TypeMotDePasseChiffre& AMotDePasse, const TypeLoginChiffre& ALoginEtendu,
                               const TypeMotDePasseChiffre& AMotDePasseEtendu);
    void SetAdresseTcpDistante(const QString& AAdresse) { CommunicationTcp()->FAdresseDistant = AAdresse; }
    void AnnulerLogin(int32_t AIdent);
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
    // The end of each login attempt of its own connection; one owner.
    void SetSurReponseLogin(TSurReponseLogin AHandler) { FSurReponseLogin.Installer(std::move(AHandler)); }
    // The server's host record; False stops what discovery would do next.
    // One owner.
    using TSurReceptionHostServeur =
        std::function<bool(TCommunicationIp* ASender, int32_t AIdent, const TypeEnvoiHostServeur& AHost)>;
    void SetSurReceptionHostServeur(TSurReceptionHostServeur AHandler)
    {
        FSurReceptionHostServeur.Installer(std::move(AHandler));
    }
    // The status granted at the last login.
    TypeStatutConnection Statut() const { return FStatut; }

    // The first server found by discovery is connected to at once.
    bool FConnexionSurDecouverte = true;
    // The handlers below have one owner each (ECrochetOccupe over a live
    // handler; an empty one removes it).
    using TSurChangementServeursPresents = std::function<void(TKorClient* ARole)>;
    void SetSurChangementServeursPresents(TSurChangementServeursPresents AHandler)
    {
        FSurChangementServeursPresents.Installer(std::move(AHandler));
    }
    // Decides whether a server's version suits; without it the first three
    // numbers must equal the running program's.
    using TSurVerificationVersionServeur = std::function<bool(const TypeVersion& AVersion)>;
    void SetSurVerificationVersionServeur(TSurVerificationVersionServeur AHandler)
    {
        FSurVerificationVersionServeur.Installer(std::move(AHandler));
    }
    bool VerifierVersionServeur(const TypeVersion& AVersion);
    // Gives the wait window of a synchronous order that lasts.
    using TSurCreerFenetreAttente = std::function<void(TKorClient* ARole, IPtr<IFichePatienceVcl>& AFenetre)>;
    void SetSurCreerFenetreAttente(TSurCreerFenetreAttente AHandler)
    {
        FSurCreerFenetreAttente.Installer(std::move(AHandler));
    }
    // The connected server's version; empty once TCP is down.
    const TypeVersion& VersionServeur() const { return FVersionServeur; }

protected:
    void SurDesactivationTcp(TCommunicationIp* ASender) override;
    bool AvecOrdresEnAttente() override { return true; }
    bool AvecFenetreAttente() override { return bool(FSurCreerFenetreAttente); }
    void CreerFenetreAttente(IPtr<IFichePatienceVcl>& AFenetre) override
    {
        AFenetre = nullptr;
        if (FSurCreerFenetreAttente)
            FSurCreerFenetreAttente(this, AFenetre);
    }
    void ExecuterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre) override;
    void ExecuterOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre) override;
    void BrancherEvenementsUdp() override;
    void BrancherEvenementsTcp() override;
    virtual void RemplirInfosHostClient(TCommunicationIp* ASender, int32_t AIdent, TypeEnvoiHostClient& AHost);
    // A request begun or ended on the server, with its sender's ident.
    virtual void SurDebutRequete(int32_t AIdentEmetteur);
    virtual void SurFinRequete(int32_t AIdentEmetteur);
    virtual void SurMaJBaseVerrouillee(TCommunicationTcpClient*) {}
    virtual void SurDeverrouillageMaJBase(bool) {}
    // Over TCP, ident 0 stands for the role's own connection.
    TypeInfosEchange AdresserEnvoi(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange) override
    {
        if (AProtocole == 1 && AInfosEchange.IdentConnexion == 0)
            return {GetIdentConnexionDirecte(), AInfosEchange.Genre};
        return AInfosEchange;
    }

    virtual bool TraiterReponseIdentification(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                              uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    virtual bool TraiterReponseAuthentification(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                                uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    virtual bool TraiterReponseLogin(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                     uint32_t AOrdreId, const uint8_t* AParametre, uint32_t ATaille);
    // Forwarding of what is addressed to another ident (the relay leg).
    virtual void RetransmettreOrdre(const TypeInfosEchange&, const QString&, uint32_t, int32_t, const QByteArray&) {}
    // A handshake answer (identification, authentication, login) for another
    // ident.
    virtual void RetransmettreReponse(uint32_t, int32_t, const uint8_t*, uint32_t) {}
    // A server's host record; False stops what discovery would do next.
    virtual bool SurReceptionHostServeur(TCommunicationIp* ASender, int32_t AIdent, const sockaddr_in& AAdresse,
                                         const TypeEnvoiHostServeur& AHost);
    // The main server gave an ident to a connection this role carries.
    virtual void SurAffectationIdentConnexion(int32_t, int32_t) {}
    // The end of a login attempt for the role's own connection.
    void SignalerReponseLogin(int32_t AIdent, TypeStatutConnection AStatut, TypeResultatReponseLogin AResultat);

private:
    bool TraiterReconnexion(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*, uint32_t ATaille);
    bool EstIdentPropre(int32_t AIdent) const { return AIdent == 0 || AIdent == GetIdentConnexionDirecte(); }

    TIdentificationClient FIdentification;
    TypeModeDeLogin FModeDeLogin = TypeModeDeLogin::ML_ModeAdministratif;
    TypeLoginChiffre FLogin, FLoginEtendu;
    TypeMotDePasseChiffre FMotDePasse, FMotDePasseEtendu;
    uint8_t FGenreUtilisateur = 0;
    uint32_t FIdentUtilisateur = 0, FIdentEtendu = 0;
    TypeStatutConnection FStatut = TypeStatutConnection::NonAutorise;
    TypeVersion FVersionServeur;
    TypeVersion FVersionAttendue;
    TCrochet<void(int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection, TypeResultatReponseLogin)>
        FSurReponseLogin;
    TCrochet<void(TKorClient*)> FSurChangementServeursPresents;
    TCrochet<bool(TCommunicationIp*, int32_t, const TypeEnvoiHostServeur&)> FSurReceptionHostServeur;
    TCrochet<bool(const TypeVersion&)> FSurVerificationVersionServeur;
    TCrochet<void(TKorClient*, IPtr<IFichePatienceVcl>&)> FSurCreerFenetreAttente;
};

} // namespace sorv

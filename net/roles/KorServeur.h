#pragma once
// The server role: accepts clients over TCP and answers discovery over UDP,
// decides logins, cancels them, and processes the orders its clients send
// or, for an interlocutor that is not here, sends them on or answers that
// they cannot be.

#include "net/admission/BlackListageClientServeur.h"
#include "net/admission/LimitationDemandeDePresence.h"
#include "net/handshake/ParametresIdentification.h"
#include "net/roles/AdmissionOrdre.h"
#include "net/roles/KorClientServeur.h"
#include "net/roles/ServeurIntf.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/CommunicationUdpServeur.h"

namespace sorv {

class TBaseXiUtilisateurs;

// The text carried back for an order nobody here can take.
extern const QString SRetransmissionImpossible;

// The application's rule on a received carried order: connection ident,
// order name, special authorisations, interlocutor identifier.
using TSurTraitementOrdreReseauAutorise = std::function<bool(
    int32_t AIdentConnexion, const QString& ANomOrdre, uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur)>;
// A request of the handshake received for a connection: its ident and bytes.
using TSurDemandeHandshake = std::function<void(int32_t AIdentConnexion, const uint8_t* AParametre, uint32_t ATaille)>;

// Counts one row of the connected clients for a server profile: rows of
// another profile and rows not logged in count nowhere. Without a users
// base, servers, administrators and supervisors cannot be told apart and
// count as nothing special (servers not at all).
void CompterClientConnecte(const TypeClientIP& ALigne, uint32_t AIdentProfilServeur, TBaseXiUtilisateurs* ABase,
                           TypeCompteClientsConnectes& ACompte);

class TKorServeur : public TKorClientServeur, public virtual IServeur {
    SORV_CLASSE(TKorServeur, TKorClientServeur)
    SORV_INTERFACES(IServeur)

public:
    // Neither is owned; both may be absent.
    TKorServeur(TClassBlackListageClientServeur* ABlackList, TClassLimitationDemandeDePresence* ALimitation);
    ~TKorServeur() override;

    // IServeur
    bool EstActif() override { return TKorClientServeur::EstActif(); }
    bool GetTcpActif() override { return TKorClientServeur::GetTcpActif(); }
    void CompterClientsConnectes(TypeCompteClientsConnectes& ACompte) override;
    void SetNomApplication(const QString& ANom) override { TKorClientServeur::SetNomApplication(ANom); }
    TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override
    {
        return TKorClientServeur::GetGestionnaireInvocateurs();
    }
    uint32_t GetIdentProfilServeur() const override { return TKorClientServeur::GetIdentProfilServeur(); }
    void SetIdentProfilServeur(uint32_t AIdent) override { TKorClientServeur::SetIdentProfilServeur(AIdent); }
    QString GetPortUdpLocal() const override { return TKorClientServeur::GetPortUdpLocal(); }
    void SetPortUdpLocal(const QString& APort) override { TKorClientServeur::SetPortUdpLocal(APort); }
    QString GetPortTcpLocal() const override { return TKorClientServeur::GetPortTcpLocal(); }
    void SetPortTcpLocal(const QString& APort) override { TKorClientServeur::SetPortTcpLocal(APort); }
    TXiClientConnecte* GetTableClientConnecte() const override
    {
        return GetCommunicationTcpServeur()->GetTableClientConnecte();
    }
    TXiClientPresent* GetTableClientPresent() const override
    {
        return GetCommunicationUdpServeur()->GetTableClientPresent();
    }
    TXiClientAContacter* GetTableClientAContacter() const override
    {
        return GetCommunicationTcpServeur()->GetTableClientAContacter();
    }
    void AjouterClientAContacter(const TypeDefClientAContacter& AClient) override
    {
        GetCommunicationTcpServeur()->AjouterClientAContacter(AClient);
    }
    void EffacerBlacklist() override;
    void Desactiver(const TContexteDesactivation& AContexte, bool AForcer) override
    {
        TKorClientServeur::Desactiver(AContexte, AForcer);
    }

    // Starts the transports whose activation flags are set.
    bool Activer() override;

    TCommunicationTcpServeur* GetCommunicationTcpServeur() const;
    TCommunicationUdpServeur* GetCommunicationUdpServeur() const;
    uint16_t GetPortTcpNum() const { return GetCommunicationTcpServeur()->GetPortNum(); }

    QString GetPortUdp() override;
    void SetPortUdp(const QString& APort) override;
    QString GetPortTcp() override;
    void SetPortTcp(const QString& APort) override;
    void InitialiserPorts() override;

    bool TrouverClientConnecteDIdent(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const;
    // The row with that ident; False when there is none.
    bool GetClientConnecte(int32_t AIdent, TypeClientIP& AClient) const override;
    // Sets a row's server profile and saves it with notification.
    void SetIdentProfilServeurClient(int32_t AIdent, uint32_t AIdentProfilServeur) override;
    // A connection of that user with an authorised status, 0 when none.
    int32_t TrouverClientConnecteDUtilisateur(uint32_t AIdentUtilisateur) const override;

    // Handlers installed on the transports.
    void SetSurDemandeCreationInfosDistant(std::function<bool(const sockaddr_in& AAdresse)> AHandler)
    {
        CommunicationUdp()->SetSurDemandeCreationInfosDistant(std::move(AHandler));
    }
    void SetSurChangementClientsAContacter(std::function<void()> AHandler)
    {
        GetCommunicationTcpServeur()->SetSurChangementClientsAContacter(std::move(AHandler));
    }
    // A connection asks for a base (or none): the request is recorded.
    void SurChangementBaseDemandee(int32_t AIdent, TypeGenreBaseDemandee AGenre, const QString& ANomBase) override;

    bool GetActivationUdp() const override { return FActivationUdp; }
    void SetActivationUdp(bool AValeur) override { FActivationUdp = AValeur; }
    bool GetActivationTcp() const override { return FActivationTcp; }
    void SetActivationTcp(bool AValeur) override { FActivationTcp = AValeur; }
    bool GetDeconnecterClientsMorts() const override { return GetCommunicationTcpServeur()->FDeconnecterClientsMorts; }
    void SetDeconnecterClientsMorts(bool AValeur) override
    {
        GetCommunicationTcpServeur()->FDeconnecterClientsMorts = AValeur;
    }
    // The application's rule on received carried orders, one owner; it
    // replaces the exclusive mode's (AdmettreOrdre).
    void SetSurAutorisationTraitementOrdre(TSurTraitementOrdreReseauAutorise ARegle)
    {
        FSurAutorisationTraitementOrdre.Installer(std::move(ARegle));
    }
    void RepondreLogin(int32_t AIdent, TypeStatutConnection AStatut, TypeResultatReponseLogin AResultat);
    void DeconnecterClient(int32_t AIdent, TypeModeDeconnexionApplicatif ASignal) override;

    bool FActivationUdp = true;
    bool FActivationTcp = true;

    // The handlers below have one owner each (ECrochetOccupe over a live
    // handler; an empty one removes it).
    // What a main server does with the identification and authentication
    // requests; without a handler (and without a partner leg) they are
    // ignored.
    void SetSurDemandeIdentification(TSurDemandeHandshake AHandler)
    {
        FSurDemandeIdentification.Installer(std::move(AHandler));
    }
    void SetSurDemandeAuthentification(TSurDemandeHandshake AHandler)
    {
        FSurDemandeAuthentification.Installer(std::move(AHandler));
    }
    // In place of the registered users base (a process whose registry holds
    // another program's base): the user a row's login names, for the login
    // decision (its ident and kind); False when no user has that login.
    // Without it and without a base every login is unknown.
    using TTrouverUtilisateur = std::function<bool(const TypeClientIP& AClient, TypeStatutConnection AStatut,
                                                   uint32_t& AIdentUtilisateur, uint8_t& AGenreUtilisateur)>;
    void SetTrouverUtilisateur(TTrouverUtilisateur AHandler) { FTrouverUtilisateur.Installer(std::move(AHandler)); }
    // A guest login ("INV" asking the guest status), by the kind of program
    // asking (the requested status byte, out the refusal's result): True
    // lets it in. Without a handler the guest is let in.
    using TSurLoginInvite = std::function<bool(uint8_t ADemande, TypeResultatReponseLogin& AResultat)>;
    void SetSurLoginInviteServeur(TSurLoginInvite AHandler) { FSurLoginInviteServeur.Installer(std::move(AHandler)); }
    void SetSurLoginInviteHttp(TSurLoginInvite AHandler) { FSurLoginInviteHttp.Installer(std::move(AHandler)); }
    void SetSurLoginInviteRelais(TSurLoginInvite AHandler) { FSurLoginInviteRelais.Installer(std::move(AHandler)); }
    using TSurLoginInviteClient = std::function<bool(uint8_t ADemande, TypeResultatReponseLogin& AResultat,
                                                     TypeGenreProcess AGenre, uint32_t AIdentProfilServeur,
                                                     const TypeLoginChiffre& ALogin)>;
    void SetSurLoginInviteClient(TSurLoginInviteClient AHandler)
    {
        FSurLoginInviteClient.Installer(std::move(AHandler));
    }
    // Whether a guest user may have restricted modification; without it
    // nobody may.
    using TVerificationModifRestreinte =
        std::function<bool(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur, TypeResultatReponseLogin& AResultat,
                           const TypeLoginChiffre& ALogin)>;
    void SetVerificationModifRestreinte(TVerificationModifRestreinte AHandler)
    {
        FVerificationModifRestreinte.Installer(std::move(AHandler));
    }
    // The last word on an accepted login (process kind, user kind); may
    // change the status and the result.
    using TVerificationLogin = std::function<void(TypeGenreProcess AGenre, uint8_t AGenreUtilisateur,
                                                  TypeResultatReponseLogin& AResultat, TypeStatutConnection& AStatut)>;
    void SetVerificationLogin(TVerificationLogin AHandler) { FVerificationLogin.Installer(std::move(AHandler)); }
    using TSurReceptionHostClient = std::function<void(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost)>;
    void SetSurReceptionHostClient(TSurReceptionHostClient AHandler)
    {
        FSurReceptionHostClient.Installer(std::move(AHandler));
    }
    // Fills the rest of the server's host record (file name, version, base).
    using TSurRemplirHostServeur =
        std::function<void(TCommunicationIp* ASender, int32_t AIdent, TypeEnvoiHostServeur& AHost)>;
    void SetSurRemplirHostServeur(TSurRemplirHostServeur AHandler)
    {
        FSurRemplirHostServeur.Installer(std::move(AHandler));
    }
    // The host record this server sends: its TCP port and profile, the rest
    // by the handler above.
    virtual void RemplirInfosHostServeur(TCommunicationIp* ASender, int32_t AIdent, TypeEnvoiHostServeur& AHost);
    // A request (an order of the request family) begins or ends for its
    // sender's ident.
    using TSurRequete = std::function<void(int32_t AIdentEmetteur)>;
    void SetSurDebutRequete(TSurRequete AHandler) { FSurDebutRequete.Installer(std::move(AHandler)); }
    void SetSurFinRequete(TSurRequete AHandler) { FSurFinRequete.Installer(std::move(AHandler)); }
    void SetSurChangementClientsConnectes(TSurChangementClientsConnectes AHandler)
    {
        FSurChangementClientsConnectes.Installer(std::move(AHandler));
    }
    using TSurChangementClientsPresents = std::function<void(TKorServeur* ARole)>;
    void SetSurChangementClientsPresents(TSurChangementClientsPresents AHandler)
    {
        FSurChangementClientsPresents.Installer(std::move(AHandler));
    }
    // A connection carried by an intermediary got its ident (AIdentLocal:
    // the intermediary's own ident for it).
    using TSurConnexionPortee = std::function<void(int32_t AIdentLocal, int32_t AIdentConnexion)>;
    void SetSurConnexionPortee(TSurConnexionPortee AHandler) { FSurConnexionPortee.Installer(std::move(AHandler)); }
    // Puts a handler in place of the owner's and hands the owner's back: a
    // test peer watches the event through it and puts the owner's back.
    TSurConnexionPortee RemplacerSurConnexionPortee(TSurConnexionPortee AHandler)
    {
        return FSurConnexionPortee.Remplacer(std::move(AHandler));
    }

protected:
    void SurCommunicationPrete(int32_t AIdentLocal, int32_t AIdentDirect) override
    {
        if (AIdentLocal != 0 && FSurConnexionPortee)
            FSurConnexionPortee(AIdentLocal, AIdentDirect);
        TKorClientServeur::SurCommunicationPrete(AIdentLocal, AIdentDirect);
    }
    void BrancherEvenementsTcp() override;
    void BrancherEvenementsUdp() override;
    void AvantTraitementOrdre(TOrdreReseau* AOrdre) override;
    void ApresTraitementOrdre(TOrdreReseau* AOrdre) override;
    virtual void SurChangementClientsConnectes(Cardinal AIdentProfilServeur,
                                               TypeGenreChangementClientsConnectes AChangement, int32_t AIdent);
    virtual void SurDebutRequete(int32_t AIdentEmetteur);
    virtual void SignalerDebutRequete(int32_t) {}
    virtual void SurFinRequete(int32_t AIdentEmetteur);
    virtual void SignalerFinRequete(int32_t) {}
    virtual void SurReceptionHostClient(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost);
    // The one admission decision on a received carried order: the facts of
    // the sender's row, the order, the destination and the rules, decided
    // by DeciderAdmission.
    TypeDecisionAdmission AdmettreOrdre(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, bool AUnique,
                                        const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                        int32_t AIdentifiantInterlocuteur);
    // Whether orders not for here can go up: the relay leg's link to the
    // main server is up; False here.
    virtual bool LienServeurPrincipalActif() const { return false; }
    void ExecuterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre) override;
    void ExecuterOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre) override;
    void ReceptionReponseOrdreTcp(const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) override {}
    void ReceptionReponseOrdreUdp(const TypeInfosEchange&, const QString&, const uint8_t*, uint32_t) override {}
    // Processed here: False when the interlocutor is not here or stands for
    // a server (the caller may send the order on).
    bool TraiterOrdreReseau(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                            uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                            const QByteArray& AParametre) override;
    // Sends an order on toward the main server (the relay leg); False here.
    virtual bool RetransmettreOrdre(const TypeInfosEchange&, const QString&, uint32_t, int32_t, const QByteArray&)
    {
        return false;
    }

    virtual bool TraiterDemandeIdentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                              const uint8_t* AParametre, uint32_t ATaille);
    virtual bool TraiterDemandeAuthentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                const uint8_t* AParametre, uint32_t ATaille);
    virtual bool TraiterDemandeLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                     const uint8_t* AParametre, uint32_t ATaille);
    virtual bool TraiterAnnulerLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                     const uint8_t* AParametre, uint32_t ATaille);

private:
    // Steps of the login decision up to the status and result; the row is
    // saved where its status changes on the way.
    void DeciderLogin(Cardinal ANumero, TypeClientIP& ALigne, const TypeParametresDemandeLogin& ADemande,
                      TypeStatutConnection& AStatut, TypeResultatReponseLogin& AResultat);
    void EnvoyerRetransmissionImpossible(uint8_t AProtocole, int32_t AIdentConnexion,
                                         int32_t AIdentifiantInterlocuteur);
    TClassBlackListageClientServeur* FBlackList;
    TCrochet<bool(int32_t, const QString&, uint32_t, int32_t)> FSurAutorisationTraitementOrdre;
    TCrochet<void(int32_t, const uint8_t*, uint32_t)> FSurDemandeIdentification, FSurDemandeAuthentification;
    TCrochet<bool(const TypeClientIP&, TypeStatutConnection, uint32_t&, uint8_t&)> FTrouverUtilisateur;
    TCrochet<bool(uint8_t, TypeResultatReponseLogin&)> FSurLoginInviteServeur, FSurLoginInviteHttp,
        FSurLoginInviteRelais;
    TCrochet<bool(uint8_t, TypeResultatReponseLogin&, TypeGenreProcess, uint32_t, const TypeLoginChiffre&)>
        FSurLoginInviteClient;
    TCrochet<bool(TypeGenreProcess, uint32_t, TypeResultatReponseLogin&, const TypeLoginChiffre&)>
        FVerificationModifRestreinte;
    TCrochet<void(TypeGenreProcess, uint8_t, TypeResultatReponseLogin&, TypeStatutConnection&)> FVerificationLogin;
    TCrochet<void(int32_t, const TypeEnvoiHostClient&)> FSurReceptionHostClient;
    TCrochet<void(TCommunicationIp*, int32_t, TypeEnvoiHostServeur&)> FSurRemplirHostServeur;
    TCrochet<void(int32_t)> FSurDebutRequete, FSurFinRequete;
    TCrochet<void(Cardinal, TypeGenreChangementClientsConnectes, int32_t)> FSurChangementClientsConnectes;
    TCrochet<void(TKorServeur*)> FSurChangementClientsPresents;
    TCrochet<void(int32_t, int32_t)> FSurConnexionPortee;
};

} // namespace sorv

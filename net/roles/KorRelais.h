#pragma once
// The two legs of the relay: the server leg faces the relay's clients, the
// client leg is the relay's own link to the main server. Each carried
// client has a local ident on the listener and an ident on the main server;
// requests go up with the latter, answers and pushed orders come down with
// the former.

#include "net/roles/KorClient.h"
#include "net/roles/KorServeur.h"

namespace sorv {

class TKorClientRelais;

class TKorServeurRelais : public TKorServeur {
    SORV_CLASSE(TKorServeurRelais, TKorServeur)

public:
    TKorServeurRelais(TClassBlackListageClientServeur* ABlackList, TClassLimitationDemandeDePresence* ALimitation);
    // The partner that outlives it forgets it.
    ~TKorServeurRelais() override;

    TKorClientRelais* Partenaire() const { return FPartenaire; }
    // The local ident's main-server ident; 0 when there is none.
    int32_t IdentConnexionCorrespondante(int32_t AIdentLocal) const;
    bool TrouverClientConnecteAuRelais(int32_t AIdentServeur, Cardinal& ANumero, TypeClientIP& AClient) const;
    // AIdent is the main server's ident of a relayed client.
    void SurChangementBaseDemandee(int32_t AIdent, TypeGenreBaseDemandee AGenre, const QString& ANomBase) override;
    // Before its clients go, what the link received for them is handed to
    // them (the link's frames in the pool included); its own frames are
    // handed over as its transport stops.
    void Desactiver(const TContexteDesactivation& AContexte, bool AForcer) override;

protected:
    void SurConnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur) override;
    void SurDeconnexionApplicatif(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                  TypeModeDeconnexionApplicatif ACause, double AParam) override;
    void SurSuppressionInfosDistant(int32_t AIdentConnexion, int32_t AIdentConnexionServeur) override;
    bool LienServeurPrincipalActif() const override;
    bool RetransmettreOrdre(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                            uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                            const QByteArray& AParametre) override;
    void SurReceptionHostClient(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost) override;
    // The relay's clients are told of the main server's requests.
    void SignalerDebutRequete(int32_t AIdentEmetteur) override;
    void SignalerFinRequete(int32_t AIdentEmetteur) override;
    bool TraiterDemandeIdentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                      const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterDemandeAuthentification(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                        const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterDemandeLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                             const uint8_t* AParametre, uint32_t ATaille) override;
    bool TraiterAnnulerLogin(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                             const uint8_t* AParametre, uint32_t ATaille) override;

private:
    friend void LierRelais(TKorServeurRelais&, TKorClientRelais&);
    friend class TKorClientRelais;
    // Sends a request of a carried client up, with its main-server ident.
    void Monter(uint32_t AOrdreId, int32_t AIdentLocal, const uint8_t* AParametre, uint32_t ATaille);
    // The listener's flow policy is told of what the link does.
    void NoterLienPerdu();
    TKorClientRelais* FPartenaire = nullptr;
};

class TKorClientRelais : public TKorClient {
    SORV_CLASSE(TKorClientRelais, TKorClient)

public:
    TKorClientRelais();
    ~TKorClientRelais() override;
    // The link's emission queue past which the clients are read no more.
    static constexpr int64_t SeuilHautEmissionLien = 8 << 20;

    TKorServeurRelais* Partenaire() const { return FPartenaire; }
    // The main-server ident's local ident; 0 when there is none.
    int32_t IdentConnexionCorrespondante(int32_t AIdentServeur) const;

protected:
    void SurConnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur) override;
    void SurDeconnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur) override;
    void SurDeconnexionApplicatif(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                  TypeModeDeconnexionApplicatif ACause, double AParam) override;
    void SurCommunicationPrete(int32_t AIdentLocal, int32_t AIdentDirect) override;
    void SurAffectationIdentConnexion(int32_t AIdentLocal, int32_t AIdentConnexion) override;
    bool SurReceptionHostServeur(TCommunicationIp* ASender, int32_t AIdent, const sockaddr_in& AAdresse,
                                 const TypeEnvoiHostServeur& AHost) override;
    void SurDebutRequete(int32_t AIdentEmetteur) override;
    void SurFinRequete(int32_t AIdentEmetteur) override;
    // The link takes the main server's commands at once.
    void SurMaJBaseVerrouillee(TCommunicationTcpClient* ASender) override;
    bool ConfirmerChangementProfilsServeurs(TypeGenreModifBU ACommande, uint32_t, TXiProfilServeur*) override;
    bool ConfirmerChangementUtilisateurs(TypeGenreModifBU ACommande, uint32_t, TXiUtilisateur*) override;
    void ReceptionReponseOrdreTcp(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                  const uint8_t* AParametre, uint32_t ATaille) override;
    void RetransmettreOrdre(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                            uint32_t AAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                            const QByteArray& AParametre) override;
    void RetransmettreReponse(uint32_t AOrdreId, int32_t AIdentServeur, const uint8_t* AParametre,
                              uint32_t ATaille) override;

private:
    friend void LierRelais(TKorServeurRelais&, TKorClientRelais&);
    friend class TKorServeurRelais;
    bool EcouteActive() const { return FPartenaire && FPartenaire->GetTcpActif(); }
    // An answer from the main server for one of its carried clients, told to
    // the listener's flow policy (its client gone or not).
    void NoterReponse(int32_t AIdentServeur, uint32_t ATaille);
    TKorServeurRelais* FPartenaire = nullptr;
};

// Makes each leg the other's partner.
void LierRelais(TKorServeurRelais& AServeur, TKorClientRelais& AClient);

} // namespace sorv

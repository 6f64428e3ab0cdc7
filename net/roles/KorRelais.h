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
    TKorServeurRelais(TClassBlackListageClientServeur* aBlackList, TClassLimitationDemandeDePresence* aLimitation);

    TKorClientRelais* Partenaire() const { return FPartenaire; }
    // The local ident's main-server ident; 0 when there is none.
    int32_t IdentConnexionCorrespondante(int32_t aIdentLocal) const;
    bool TrouverClientConnecteAuRelais(int32_t aIdentServeur, Cardinal& aNumero, TypeClientIP& aClient) const;
    // aIdent is the main server's ident of a relayed client.
    void SurChangementBaseDemandee(int32_t aIdent, TypeGenreBaseDemandee aGenre, const QString& aNomBase) override;

protected:
    void SurConnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion, int32_t aIdentConnexionServeur) override;
    void SurDeconnexionApplicatif(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                  TypeModeDeconnexionApplicatif aCause, double aParam) override;
    void SurSuppressionInfosDistant(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) override;
    bool LienServeurPrincipalActif() const override;
    bool RetransmettreOrdre(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                            uint32_t aAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                            const QByteArray& aParametre) override;
    void SurReceptionHostClient(int32_t aIdentConnexion, const TypeEnvoiHostClient& aHost) override;
    // The relay's clients are told of the main server's requests.
    void SignalerDebutRequete(int32_t aIdentEmetteur) override;
    void SignalerFinRequete(int32_t aIdentEmetteur) override;
    bool TraiterDemandeIdentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                      const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterDemandeAuthentification(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                                        const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterDemandeLogin(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                             const uint8_t* aParametre, uint32_t aTaille) override;
    bool TraiterAnnulerLogin(const sockaddr_in&, const TypeInfosEchange& aInfosEchange, uint32_t,
                             const uint8_t* aParametre, uint32_t aTaille) override;

private:
    friend void LierRelais(TKorServeurRelais&, TKorClientRelais&);
    friend class TKorClientRelais;
    // Sends a request of a carried client up, with its main-server ident.
    void Monter(uint32_t aOrdreId, int32_t aIdentLocal, const uint8_t* aParametre, uint32_t aTaille);
    TKorClientRelais* FPartenaire = nullptr;
};

class TKorClientRelais : public TKorClient {
    SORV_CLASSE(TKorClientRelais, TKorClient)

public:
    TKorClientRelais();

    TKorServeurRelais* Partenaire() const { return FPartenaire; }
    // The main-server ident's local ident; 0 when there is none.
    int32_t IdentConnexionCorrespondante(int32_t aIdentServeur) const;

protected:
    void SurDeconnexion(TCommunicationTcp* aSender, int32_t aIdentConnexion, int32_t aIdentConnexionServeur) override;
    void SurDeconnexionApplicatif(TCommunicationTcp* aSender, int32_t aIdentConnexion,
                                  TypeModeDeconnexionApplicatif aCause, double aParam) override;
    void SurCommunicationPrete(int32_t aIdentLocal, int32_t aIdentDirect) override;
    void SurAffectationIdentConnexion(int32_t aIdentLocal, int32_t aIdentConnexion) override;
    bool SurReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const sockaddr_in& aAdresse,
                                 const TypeEnvoiHostServeur& aHost) override;
    void SurDebutRequete(int32_t aIdentEmetteur) override;
    void SurFinRequete(int32_t aIdentEmetteur) override;
    // The link takes the main server's commands at once.
    void SurMaJBaseVerrouillee(TCommunicationTcpClient* aSender) override;
    bool ConfirmerChangementProfilsServeurs(TypeGenreModifBU aCommande, uint32_t, TXiProfilServeur*) override;
    bool ConfirmerChangementUtilisateurs(TypeGenreModifBU aCommande, uint32_t, TXiUtilisateur*) override;
    void ReceptionReponseOrdreTcp(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                                  const uint8_t* aParametre, uint32_t aTaille) override;
    void RetransmettreOrdre(const TypeInfosEchange& aInfosEchange, const QString& aNomOrdre,
                            uint32_t aAutorisationsSpeciales, int32_t AIdentifiantInterlocuteur,
                            const QByteArray& aParametre) override;
    void RetransmettreReponse(uint32_t aOrdreId, int32_t aIdentServeur, const uint8_t* aParametre,
                              uint32_t aTaille) override;

private:
    friend void LierRelais(TKorServeurRelais&, TKorClientRelais&);
    bool EcouteActive() const { return FPartenaire && FPartenaire->GetTcpActif(); }
    TKorServeurRelais* FPartenaire = nullptr;
};

// Makes each leg the other's partner.
void LierRelais(TKorServeurRelais& AServeur, TKorClientRelais& AClient);

} // namespace sorv

#pragma once
// The common base of the connection roles: owns one UDP and one TCP
// transport and the exchange of orders over them, relays the transports'
// events to one handler each, and turns carried orders into order objects
// processed by their interlocutor.

#include "core/invoke/Crochets.h"
#include "core/object/ObjetInterfacable.h"
#include "net/orders/EchangeOrdresReseau.h"
#include "net/orders/InterfacesOrdres.h"
#include "net/roles/EvenementsRoles.h"
#include "net/transport/CommunicationTcp.h"
#include "net/transport/CommunicationUdp.h"

#include <memory>

namespace sorv {

class TKorClientServeur : public TObjetInterfacable, public virtual ICommuniquantReseau {
    SORV_CLASSE(TKorClientServeur, TObjetInterfacable)
    SORV_INTERFACES(ICommuniquantReseau)

public:
    ~TKorClientServeur() override;

    // ICommuniquantReseau
    void EnvoyerOrdreReseauSynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, TOrdreReseau* AOrdre,
                                     int32_t AAutorisationsSpeciales, IPtr<IResultat>& AResultat) override;
    void EnvoyerOrdreReseauAsynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange, TOrdreReseau* AOrdre,
                                      int32_t AAutorisationsSpeciales, IPtr<IResultat>& AResultat) override;
    TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override { return &FGestionnaireInvocateurs; }
    bool GetUdpActif() override { return FCommunicationUdp && FCommunicationUdp->Actif(); }
    bool GetTcpActif() override { return FCommunicationTcp && FCommunicationTcp->Actif(); }
    bool EstActif() { return GetUdpActif() || GetTcpActif(); }

    TCommunicationUdp* CommunicationUdp() const { return FCommunicationUdp.get(); }
    TCommunicationTcp* CommunicationTcp() const { return FCommunicationTcp.get(); }
    TEchangeOrdresReseau& Echange() { return *FEchange; }

    // The invoker of one of the role's multicast events.
    template <class T>
    IPtr<IInvocateurMultiple<T>> Evenement()
    {
        return FGestionnaireInvocateurs.Invocateur<T>();
    }

    // 0 for a plain role, 2 for both legs of the relay.
    uint8_t GetModeRelais() const { return FModeRelais; }

    // Identity, applied to both transports.
    void SetGenreApplication(TypeGenreProcess AGenre);
    void SetGenreProduit(TypeProduitKorvane AGenre);
    // At most 10 one-byte characters; longer input is cut.
    void SetNomApplication(const QString& ANom);
    TypeGenreProcess GenreApplication() const { return FGenreProcess; }
    void SetKeepAlive(bool AValeur);
    TypeModeConnexion GetModeConnexion() const;
    void SetModeConnexion(TypeModeConnexion AMode);
    // The transports' port texts.
    QString GetPortUdpLocal() const;
    void SetPortUdpLocal(const QString& APort);
    void SetPortUdpDistant(const QString& APort);
    QString GetPortTcpLocal() const;
    void SetPortTcpLocal(const QString& APort);
    void SetPortTcpDistant(const QString& APort);

    uint32_t GetIdentProfilServeur() const { return FIdentProfilServeur; }
    void SetIdentProfilServeur(uint32_t AIdent);

    virtual QString GetPortUdp() = 0;
    virtual void SetPortUdp(const QString& APort) = 0;
    virtual QString GetPortTcp() = 0;
    virtual void SetPortTcp(const QString& APort) = 0;
    virtual void InitialiserPorts();

    // The activation-request handler's answer, True without one; a refusal
    // is published.
    bool RequeteActivation();
    // Unless forced, the deactivation query's listeners may cancel it.
    void Desactiver(const TContexteDesactivation& AContexte, bool AForcer);
    void SignalerArretImminent(const TypeInfosEchange& AInfosEchange, TypeModeDeconnexionApplicatif AMode);

    // Single handlers, each set by the module that owns the role: one owner
    // each (ECrochetOccupe over a live handler; an empty one removes it).
    using TSurActivation = std::function<void(TCommunicationIp* ASender)>;
    void SetSurActivationUdp(TSurActivation AHandler) { FSurActivationUdp.Installer(std::move(AHandler)); }
    void SetSurDesactivationUdp(TSurActivation AHandler) { FSurDesactivationUdp.Installer(std::move(AHandler)); }
    void SetSurActivationTcp(TSurActivation AHandler) { FSurActivationTcp.Installer(std::move(AHandler)); }
    void SetSurDesactivationTcp(TSurActivation AHandler) { FSurDesactivationTcp.Installer(std::move(AHandler)); }
    void SetSurConnexion(TSurConnexionDeconnexion AHandler) { FSurConnexion.Installer(std::move(AHandler)); }
    void SetSurDeconnexion(TSurConnexionDeconnexion AHandler) { FSurDeconnexion.Installer(std::move(AHandler)); }
    void SetSurDeconnexionApplicatif(TSurDeconnexionApplicatif AHandler)
    {
        FSurDeconnexionApplicatif.Installer(std::move(AHandler));
    }
    // Puts a handler in place of the owner's and hands the owner's back: a
    // test that watches the event wraps the owner's and puts it back after.
    TSurDeconnexionApplicatif RemplacerSurDeconnexionApplicatif(TSurDeconnexionApplicatif AHandler)
    {
        return FSurDeconnexionApplicatif.Remplacer(std::move(AHandler));
    }
    using TSurCommunicationPrete = std::function<void(int32_t AIdentDirect)>;
    void SetSurCommunicationPrete(TSurCommunicationPrete AHandler)
    {
        FSurCommunicationPrete.Installer(std::move(AHandler));
    }
    void SetSurErreurSocket(TSurErreurSocket AHandler) { FSurErreurSocket.Installer(std::move(AHandler)); }
    using TSurRequeteActivation = std::function<bool(TKorClientServeur* ARole)>;
    void SetSurRequeteActivation(TSurRequeteActivation AHandler)
    {
        FSurRequeteActivation.Installer(std::move(AHandler));
    }
    // Users-base changes (command, ident), one per table.
    using TSurChangementBaseUtilisateurs = std::function<void(TypeGenreModifBU ACommande, uint32_t AIdent)>;
    void SetSurChangementProfilsServeurs(TSurChangementBaseUtilisateurs AHandler)
    {
        FSurChangementProfilsServeurs.Installer(std::move(AHandler));
    }
    void SetSurChangementUtilisateurs(TSurChangementBaseUtilisateurs AHandler)
    {
        FSurChangementUtilisateurs.Installer(std::move(AHandler));
    }
    void SetSurChangementGroupesUtilisateurs(TSurChangementBaseUtilisateurs AHandler)
    {
        FSurChangementGroupesUtilisateurs.Installer(std::move(AHandler));
    }
    void SetSurChangementAffectationsUtilisateurs(TSurChangementBaseUtilisateurs AHandler)
    {
        FSurChangementAffectationsUtilisateurs.Installer(std::move(AHandler));
    }
    // Orders this role refuses from its peers whatever else (by class
    // name); one owner.
    void SetOrdreInterdit(std::function<bool(const QString& ANomOrdre)> ARegle)
    {
        FOrdreInterdit.Installer(std::move(ARegle));
    }
    bool OrdreInterdit(const QString& ANomOrdre) const { return FOrdreInterdit.AppelerSinon(false, ANomOrdre); }
    // Failures that reach no caller (an answer that could not be read, an
    // exception carried back for an order sent without waiting); one owner.
    using TSurErreur = std::function<void(const QString& AMessage)>;
    void SetSurErreur(TSurErreur AHandler) { FSurErreur.Installer(std::move(AHandler)); }

protected:
    // AAvecOrdresEnAttente: answers are matched to pending orders first in
    // first out (a client); otherwise only to the synchronous send that waits.
    explicit TKorClientServeur(bool AAvecOrdresEnAttente);

    void SetCommunicationUdp(std::unique_ptr<TCommunicationUdp> ACommunication);
    void SetCommunicationTcp(std::unique_ptr<TCommunicationTcp> ACommunication);

    virtual void BrancherEvenementsUdp();
    virtual void BrancherEvenementsTcp();
    virtual void SurDesactivationTcp(TCommunicationIp* ASender);
    virtual void SurConnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    virtual void SurDeconnexion(TCommunicationTcp* ASender, int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    virtual void SurDeconnexionApplicatif(TCommunicationTcp* ASender, int32_t AIdentConnexion,
                                          TypeModeDeconnexionApplicatif ACause, double AParam);
    virtual void SurCommunicationPrete(int32_t AIdentLocal, int32_t AIdentDirect);
    virtual void SurSuppressionInfosDistant(int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    virtual void SurChangementIdentProfilServeur(uint32_t) {}
    // The users-base change registries' notifications.
    virtual void SurChangementProfilsServeurs(TypeGenreModifBU ACommande, uint32_t AIdent, TXiProfilServeur* ATable);
    virtual bool ConfirmerChangementProfilsServeurs(TypeGenreModifBU, uint32_t, TXiProfilServeur*) { return true; }
    virtual void SurChangementUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent, TXiUtilisateur* ATable);
    virtual bool ConfirmerChangementUtilisateurs(TypeGenreModifBU, uint32_t, TXiUtilisateur*) { return true; }
    virtual void SurChangementGroupesUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent,
                                                  TXiGroupeUtilisateurs* ATable);
    virtual void SurChangementAffectationsUtilisateurs(TypeGenreModifBU ACommande, uint32_t AIdent,
                                                       TXiAffectationUtilisateur* ATable);
    // Whether answers are matched to pending orders (a client) rather than
    // only to the synchronous send that waits.
    virtual bool AvecOrdresEnAttente() { return FEchange->AvecOrdresEnAttente(); }
    // Around each synchronous send that goes out.
    virtual void AvantEnvoiSynchrone() {}
    virtual void ApresEnvoiSynchrone() {}
    // A synchronous order that lasts shows a wait window when the role has
    // one to give.
    virtual bool AvecFenetreAttente() { return false; }
    virtual void CreerFenetreAttente(IPtr<IFichePatienceVcl>& AFenetre) { AFenetre = nullptr; }
    // Around the local processing of a received order.
    virtual void AvantTraitementOrdre(TOrdreReseau*) {}
    virtual void ApresTraitementOrdre(TOrdreReseau*) {}
    // ECA_Pre / ECA_Post of an activation or deactivation.
    void SignalerChangementActivation(TypeEvenementChangementActivation AGenre, bool AActive);
    template <class T, class... A>
    void Publier(A&&... AArguments)
    {
        T e;
        FGestionnaireInvocateurs.Invocateur<T>()->GetInvocateur(e);
        e(std::forward<A>(AArguments)...);
    }
    // The addressing an order leaves with.
    virtual TypeInfosEchange AdresserEnvoi(uint8_t, const TypeInfosEchange& AInfosEchange) { return AInfosEchange; }

    // A carried order received; the subclasses route it by its addressing.
    virtual void ExecuterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                        const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                        int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre) = 0;
    virtual void ExecuterOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                                        const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                        int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre) = 0;
    virtual void ReceptionReponseOrdreTcp(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                          const uint8_t* AParametre, uint32_t ATaille);
    virtual void ReceptionReponseOrdreUdp(const TypeInfosEchange& AInfosEchange, const QString& ANomOrdre,
                                          const uint8_t* AParametre, uint32_t ATaille);

    // The general receiving path: processed here when the interlocutor the
    // order names is known; False when it is not (the caller may send the
    // order on).
    virtual bool TraiterOrdreReseau(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                    const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                                    int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre);
    // The receiving path by transport: the sender's address is what an
    // order asking for it is told.
    bool TraiterOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                               const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                               int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre);
    bool TraiterOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AInfosEchange,
                               const QString& ANomOrdre, uint32_t AAutorisationsSpeciales,
                               int32_t AIdentifiantInterlocuteur, const QByteArray& AParametre);
    IPtr<IInterlocuteur> TrouverInterlocuteur(int32_t AIdentifiant) const;
    // A subclass may take an order before the general path; True: handled.
    virtual bool TraiterOrdreSpecifique(const TClasse*, uint8_t, const QByteArray&, uint32_t, int32_t, const QString&,
                                        const TypeInfosEchange&)
    {
        return false;
    }
    // Whether a class of that name is a registered order class.
    static bool ClasseOrdreConnue(const QString& ANomOrdre);

    // Ends when the role's destruction begins: handlers may free it.
    TVie FVie;
    // Also told by the client role of its users-base requests.
    TCrochet<void(const QString&)> FSurErreur;
    TypeGenreProcess FGenreProcess = TypeGenreProcess::GP_Inconnu;
    uint8_t FModeRelais = 0;

private:
    std::unique_ptr<TCommunicationUdp> FCommunicationUdp;
    std::unique_ptr<TCommunicationTcp> FCommunicationTcp;
    std::unique_ptr<TEchangeOrdresReseau> FEchange;
    TCrochet<bool(const QString&)> FOrdreInterdit;
    TCrochet<void(TCommunicationIp*)> FSurActivationUdp, FSurDesactivationUdp, FSurActivationTcp, FSurDesactivationTcp;
    TCrochet<void(TCommunicationTcp*, int32_t, int32_t)> FSurConnexion, FSurDeconnexion;
    TCrochet<void(TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif, double)> FSurDeconnexionApplicatif;
    TCrochet<void(int32_t)> FSurCommunicationPrete;
    TCrochet<void(TCommunicationTcp*, QAbstractSocket*, TypeErreurEvenement, int32_t&)> FSurErreurSocket;
    TCrochet<bool(TKorClientServeur*)> FSurRequeteActivation;
    TCrochet<void(TypeGenreModifBU, uint32_t)> FSurChangementProfilsServeurs, FSurChangementUtilisateurs,
        FSurChangementGroupesUtilisateurs, FSurChangementAffectationsUtilisateurs;
    TGestionnaireInvocateursMultiples FGestionnaireInvocateurs;
    uint32_t FIdentProfilServeur = 0;
    TypeProduitKorvane FGenreProduit{};
    QString FNomApplication;
    QString FPortUdpDefaut, FPortTcpDefaut;
    sockaddr_in FAdresseEmetteur{};

protected:
    // The first non-empty port given to the setters.
    void RetenirPortParDefaut(bool AUdp, const QString& APort);
    QString PortParDefaut(bool AUdp) const { return AUdp ? FPortUdpDefaut : FPortTcpDefaut; }
    // The end of its transports that a role's own port accessors name: the
    // remote one for a client, the local one for a server.
    enum class TypeCotePorts : uint8_t { Local, Distant };
    QString& PortDuRole(bool AUdp, TypeCotePorts ACote);
    // Also keeps the first port given as the default.
    void SetPortDuRole(bool AUdp, TypeCotePorts ACote, const QString& APort);
    // Both ports to "0", then the defaults, when given, on that end.
    void InitialiserPortsDuRole(TypeCotePorts ACote);
};

} // namespace sorv

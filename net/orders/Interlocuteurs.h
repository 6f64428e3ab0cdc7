#pragma once
// Interlocutors: the parties orders are addressed to or come from (the main
// server, every client, one client connection), and the process-wide
// manager from identifiers to interlocutors.

#include "net/orders/ServicesInvocablesReseau.h"

#include <QHash>

#include <memory>

namespace sorv {

class TInterlocuteur : public TObjetInterfacable, public virtual IInterlocuteur {
    SORV_CLASSE(TInterlocuteur, TObjetInterfacable)
    SORV_INTERFACES(IInterlocuteur)

    TInterlocuteur(int32_t AIdentifiant, TClasseComportementCS AComportementParDefaut);

    // IInterlocuteur
    void GetContexte(IPtr<IContexteSerialisation>& AContexte) override { AContexte = FContexte; }
    void SetContexte(IContexteSerialisation* AContexte) override { FContexte = AContexte; }
    TListeProxiesServicesInvocables* GetListeProxies() override { return FListeProxies.get(); }
    int32_t GetIdentifiant() override { return FIdentifiant; }
    TClasseComportementCS GetComportementParDefaut() override { return FComportementParDefaut; }
    void SetComportementParDefaut(TClasseComportementCS AComportement) override { FComportementParDefaut = AComportement; }
    // The empty GUID: the own list as it stands (nothing is loaded);
    // otherwise a list registered here, or "Liste proxies non recensée %s".
    TListeProxiesServicesInvocables* GetListeProxiesParIdentifiant(const TGUID& AIdentifiant) override;
    void AjouterListeProxies(TListeProxiesServicesInvocables* AListe) override;
    void SupprimerListeProxies(TListeProxiesServicesInvocables* AListe) override;

    // Gives this interlocutor its own proxy list (which it owns).
    void SetListeProxies(std::unique_ptr<TListeProxiesServicesInvocables> AListe) { FListeProxies = std::move(AListe); }

protected:
    IPtr<IContexteSerialisation> FContexte;
    int32_t FIdentifiant;
    TClasseComportementCS FComportementParDefaut;
    std::unique_ptr<TListeProxiesServicesInvocables> FListeProxies;
    QHash<TGUID, TListeProxiesServicesInvocables*> FListesParIdentifiant; // not owned
};

class TInterlocuteurReseau : public TInterlocuteur,
                             public virtual IComportementSynchrone,
                             public virtual IComportementAsynchrone,
                             public virtual IInterlocuteurReseau {
    SORV_CLASSE(TInterlocuteurReseau, TInterlocuteur)
    SORV_INTERFACES(IComportementSynchrone, IComportementAsynchrone, IInterlocuteurReseau)

    TInterlocuteurReseau(int32_t AIdentifiant, uint8_t AMode, TClasseComportementCS AComportementParDefaut);

    virtual TypeInfosEchange GetInfosEchange(int32_t AAutorisationsSpeciales) = 0;
    virtual IPtr<ICommuniquantReseau> Communiquant() = 0;

    // IComportementSynchrone, IComportementAsynchrone: "Tentative d'envoi
    // sur connexion close" as the result when no role can carry the order.
    void EnvoyerSynchrone(TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales, IPtr<IResultat>& AResultat) override;
    void EnvoyerAsynchrone(TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales, IPtr<IResultat>& AResultat) override;

    // IInterlocuteurReseau
    bool EstConnecte() override;
    void GetCommuniquant(IPtr<ICommuniquantReseau>& ACommuniquant) override { ACommuniquant = Communiquant(); }

    // IInterlocuteur, through both paths of the interface tree
    void GetContexte(IPtr<IContexteSerialisation>& AContexte) override { TInterlocuteur::GetContexte(AContexte); }
    void SetContexte(IContexteSerialisation* AContexte) override { TInterlocuteur::SetContexte(AContexte); }
    TListeProxiesServicesInvocables* GetListeProxies() override { return TInterlocuteur::GetListeProxies(); }
    int32_t GetIdentifiant() override { return FIdentifiant; }
    TClasseComportementCS GetComportementParDefaut() override { return FComportementParDefaut; }
    void SetComportementParDefaut(TClasseComportementCS A) override { FComportementParDefaut = A; }
    TListeProxiesServicesInvocables* GetListeProxiesParIdentifiant(const TGUID& A) override
    {
        return TInterlocuteur::GetListeProxiesParIdentifiant(A);
    }
    void AjouterListeProxies(TListeProxiesServicesInvocables* A) override { TInterlocuteur::AjouterListeProxies(A); }
    void SupprimerListeProxies(TListeProxiesServicesInvocables* A) override
    {
        TInterlocuteur::SupprimerListeProxies(A);
    }

    uint8_t Mode() const { return FMode; }

protected:
    uint8_t FMode;
};

class TInterlocuteurClient : public TInterlocuteurReseau {
    SORV_CLASSE(TInterlocuteurClient, TInterlocuteurReseau)
    TInterlocuteurClient(int32_t AIdentifiant, ICommuniquantReseau* ARole, uint8_t AMode);
    IPtr<ICommuniquantReseau> Communiquant() override { return FRole; }

protected:
    IPtr<ICommuniquantReseau> FRole;
};

class TInterlocuteurClientUnique : public TInterlocuteurClient {
    SORV_CLASSE(TInterlocuteurClientUnique, TInterlocuteurClient)
    TInterlocuteurClientUnique(int32_t AIdentifiant, int32_t AIdentConnexion, uint8_t AMode, ICommuniquantReseau* ARole);
    TypeInfosEchange GetInfosEchange(int32_t) override;
    int32_t IdentConnexion() const { return FIdentConnexion; }

private:
    int32_t FIdentConnexion;
};

// The main server as a client role (or the relay's link) sees it.
class TInterlocuteurServeur : public TInterlocuteurReseau, public virtual IInterlocuteurServeur {
    SORV_CLASSE(TInterlocuteurServeur, TInterlocuteurReseau)
    SORV_INTERFACES(IInterlocuteurServeur)

    TInterlocuteurServeur(int32_t AIdentifiant, int32_t AAutorisationsAjoutees,
                          const QList<IPtr<ICommuniquantReseau>>& ARoles);

    // The first role whose TCP transport is active.
    IPtr<ICommuniquantReseau> Communiquant() override;
    TypeInfosEchange GetInfosEchange(int32_t) override;
    // The own list, loaded from the server on first request after each
    // connection; none when no role can carry the request or loading fails.
    TListeProxiesServicesInvocables* GetListeProxies() override;

    // IInterlocuteurServeur
    int32_t GetIdentConnexion() override { return FIdentConnexion; }
    void SetIdentConnexion(int32_t AIdent) override { FIdentConnexion = AIdent; }
    bool EstConnecte() override { return TInterlocuteurReseau::EstConnecte(); }
    void GetCommuniquant(IPtr<ICommuniquantReseau>& A) override { TInterlocuteurReseau::GetCommuniquant(A); }

    int32_t AutorisationsAjoutees() const { return FAutorisationsAjoutees; }

protected:
    void BeforeDestruction() override;

private:
    void SurDeconnexionServeur(bool AConnecte, int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
    void SurIdentConnexionAttribue(int32_t AIdentLocal, int32_t AIdentDirect);

    QList<IPtr<ICommuniquantReseau>> FRoles;
    int32_t FIdentConnexion = 0;
    int32_t FAutorisationsAjoutees;
};

void CreerInterlocuteurClientUnique(int32_t AIdentifiant, ICommuniquantReseau* ARole, uint8_t AMode,
                                    IPtr<IInterlocuteur>& AInterlocuteur, int32_t AIdentConnexion);
void CreerInterlocuteurServeur(int32_t AIdentifiant, const QList<IPtr<ICommuniquantReseau>>& ARoles,
                               int32_t AAutorisationsAjoutees, IPtr<IInterlocuteur>& AInterlocuteur);

// ------------------------------------------------------------- the manager

class TGestionnaireInterlocuteurs : public TObjetInterfacable, public virtual IGestionnaireInterlocuteurs {
    SORV_CLASSE(TGestionnaireInterlocuteurs, TObjetInterfacable)
    SORV_INTERFACES(IGestionnaireInterlocuteurs)

    TGestionnaireInterlocuteurs() : TObjetInterfacable(true) {}

    // Each identifier in turn; one already present raises EDoublonExtension,
    // those before it stay registered.
    void Ajouter(const QList<int32_t>& AIdentifiants, IInterlocuteur* AInterlocuteur) override;
    void Trouver(int32_t AIdentifiant, IPtr<IInterlocuteur>& AInterlocuteur) override;
    void Vider() override;

private:
    QHash<int32_t, IPtr<IInterlocuteur>> FInterlocuteurs;
};

// The manager registered in the extension registry; none before the
// application frame registers it.
IPtr<IGestionnaireInterlocuteurs> GetGestionnaireInterlocuteurs();

} // namespace sorv

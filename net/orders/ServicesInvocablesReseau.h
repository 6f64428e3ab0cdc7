#pragma once
// Remote service invocation: a proxy implements a service interface from
// its description; a call through it packs the inputs into bytes that an
// invocation order carries to the peer, whose proxy list replays the call on
// the local implementation and packs the outputs back (last parameter
// first, the result last).

#include "net/orders/OrdreReseau.h"

#include <map>
#include <memory>

namespace sorv {

class TProxyGeneriqueServiceInvocable;

class TProxyServiceInvocable : public TObjetSerialisable,
                               public virtual IProxyServiceInvocable,
                               public virtual IFSTraceInfoInvocation {
    SORV_CLASSE(TProxyServiceInvocable, TObjetSerialisable)
    SORV_INTERFACES(IProxyServiceInvocable, IFSTraceInfoInvocation)

    explicit TProxyServiceInvocable(bool AAutoLiberation = true);

    // The data (service GUID, asynchronous flag) or, with the trace format,
    // the trace of the proxy.
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    virtual void TracerInfoInvocation(IFormatter* AFormatter);
    virtual bool EstAsynchronePossible() = 0;

    // IProxyServiceInvocable
    void GetGuidService(TGUID& AGuid) override { AGuid = FGuidService; }
    void GetImplementation(IPtr<IInterface>& AImplementation) override { AImplementation = FImplementation; }
    void SetImplementation(IInterface* AImplementation) override { FImplementation = AImplementation; }
    uint32_t GetTypeDeClient() override { return FTypeDeClient; }
    bool GetAsynchronePossible() override { return FAsynchronePossible; }
    void GetInvocateur(IPtr<IInvocateurService>& AInvocateur) override { AInvocateur = FInvocateur; }
    void SetInvocateur(IInvocateurService* AInvocateur) override { FInvocateur = AInvocateur; }

    TGUID FGuidService;
    IPtr<IInterface> FImplementation;
    uint32_t FTypeDeClient = 0xFFFFFFFF;
    bool FAsynchronePossible = false;
    IPtr<IInvocateurService> FInvocateur;
};

// The concentrator of a proxy: every call made through the service
// interface goes to the proxy's invoker.
class TConcentrateurServiceInvocable : public TConcentrateurDInterface {
    SORV_CLASSE(TConcentrateurServiceInvocable, TConcentrateurDInterface)
    explicit TConcentrateurServiceInvocable(TProxyGeneriqueServiceInvocable* AProxy)
        : TConcentrateurDInterface(false), FProxy(AProxy) {}
    void Invoquer(int32_t AMethode, TTrameAppel& ATrame) override;

private:
    TProxyGeneriqueServiceInvocable* FProxy; // uncounted: it owns us
};

class TProxyGeneriqueServiceInvocable : public TProxyServiceInvocable, public virtual IAvecInfoServiceInvocable {
    SORV_CLASSE(TProxyGeneriqueServiceInvocable, TProxyServiceInvocable)

    explicit TProxyGeneriqueServiceInvocable(bool AAutoLiberation = true);
    TProxyGeneriqueServiceInvocable(IInfoServiceInvocable* ADescription, bool AAsynchronePossible,
                                    uint32_t ATypeDeClient);

    bool GetInterfaceEx(const TGUID& iid, void** obj) override;

    // A description read from a peer is kept only when it equals the local
    // description of its service (EInfoServiceInvocable otherwise).
    void SetDescription(IInfoServiceInvocable* ADescription);
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;
    bool EstAsynchronePossible() override;
    void ExecuterLocalement(int32_t AMethode, IContexteSerialisation* AContexte, QByteArray& AReponse,
                            const QByteArray& AArguments) override;

    // IAvecInfoServiceInvocable
    void GetInfoServiceInvocable(IPtr<IInfoServiceInvocable>& AInfo) override { AInfo = FDescription; }

    // The proxy's own service interface (null before a description is set).
    IPtr<IInterface> InterfaceService();

protected:
    ~TProxyGeneriqueServiceInvocable() override;

private:
    IPtr<IInfoServiceInvocable> FDescription;
    TConcentrateurServiceInvocable* FConcentrateur = nullptr; // owned
};

// The proxies of one peer (or of this side), by service GUID.
class TListeProxiesServicesInvocables : public TObject {
    SORV_CLASSE(TListeProxiesServicesInvocables, TObject)

    TListeProxiesServicesInvocables(); // a fresh network identifier
    explicit TListeProxiesServicesInvocables(const TGUID& AIdentifiant);
    TListeProxiesServicesInvocables(const TListeProxiesServicesInvocables&) = delete;
    TListeProxiesServicesInvocables& operator=(const TListeProxiesServicesInvocables&) = delete;

    bool ProxyRecense(const TGUID& AGuidService) const;
    // "Service non recensé %s" when absent.
    IPtr<IProxyServiceInvocable> GetProxy(const TGUID& AGuidService) const;
    // A null proxy removes the entry.
    void SetProxy(const TGUID& AGuidService, IProxyServiceInvocable* AProxy);
    // The local implementation, or the proxy itself when it has none.
    IPtr<IInterface> GetService(const TGUID& AGuidService) const;
    void AjouterProxy(IProxyServiceInvocable* AProxy);
    void Vider();
    // The proxies whose client-type mask shares a bit with ATypeDeClient.
    TypeTableauProxies TableauProxies(uint32_t ATypeDeClient) const;
    // Replays a call received from a peer on the local implementation.
    void InvoquerViaProxy(const TGUID& AGuidService, int32_t AMethode, QByteArray& AReponse,
                          const QByteArray& AAnnexes, const QByteArray& AArguments, IContexteSerialisation* AContexte);

    std::map<TGUID, IPtr<IProxyServiceInvocable>> FProxies;
    IPtr<IGestionDonneesAnnexes> FGestionDonneesAnnexes;
    TGUID FIdentifiantReseau;
};

class TNetInvocateurService : public TObjetInterfacable, public virtual IInvocateurService {
    SORV_CLASSE(TNetInvocateurService, TObjetInterfacable)
    SORV_INTERFACES(IInvocateurService)

    // AReferenceFaible: the interlocutor is not counted (it owns the proxies
    // this invoker serves, which would otherwise keep it alive for ever).
    TNetInvocateurService(IInterlocuteur* AInterlocuteur, const TGUID& AIdentifiantListeProxies,
                          uint32_t ATypeDeClient, bool AReferenceFaible = false);

    void Invoquer(const TGUID& AGuidService, int32_t AMethode, QByteArray& AReponse, bool AAsynchrone,
                  int32_t AAutorisationsSpeciales, const QByteArray& AArguments) override;
    uint32_t GetTypeDeClient() override { return FTypeDeClient; }
    int32_t Reserve() override { return 0; }
    int32_t GetAutorisationsAjoutees() override { return FAutorisationsAjoutees; }
    void SetAutorisationsAjoutees(int32_t AValeur) override { FAutorisationsAjoutees = AValeur; }
    void GetContexte(IPtr<IContexteSerialisation>& AContexte) override;
    void GetGestionDonneesAnnexes(IPtr<IGestionDonneesAnnexes>& AGestion) override { AGestion = FGestionDonneesAnnexes; }
    void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) override { FGestionDonneesAnnexes = AGestion; }

    IPtr<IInterlocuteur> Interlocuteur() const;

    IPtr<IInterlocuteur> FInterlocuteur;
    IInterlocuteur* FInterlocuteurFaible = nullptr;
    std::shared_ptr<const bool> FTemoinInterlocuteur;
    TGUID FIdentifiantListeProxies;
    uint32_t FTypeDeClient;
    int32_t FAutorisationsAjoutees = 0;
    IPtr<IGestionDonneesAnnexes> FGestionDonneesAnnexes;
};

// An order that a base may process on this side.
class TRequeteReseau : public TOrdreReseau {
    SORV_CLASSE(TRequeteReseau, TOrdreReseau)
    using TOrdreReseau::TOrdreReseau;
    // With no behaviour given, a request bound to a base that answers it
    // locally (a base in simulation mode) is processed here.
    void Executer(TClasseComportementCS AComportement, int32_t AAutorisationsSpeciales,
                  IPtr<IResultat>& AResultat) override;
    virtual bool TraiterSurPlace() { return false; }
};

class TOrdreInvocationService : public TRequeteReseau {
    SORV_CLASSE(TOrdreInvocationService, TRequeteReseau)
    explicit TOrdreInvocationService(bool AAutoLiberation = false) : TRequeteReseau(AAutoLiberation) {}

    void Traiter(IPtr<IResultat>& AResultat) override;
    void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;

    TGUID FIdentifiantListeProxies;
    TGUID FGuidService;
    int32_t FMethode = 0;
    QByteArray FArguments;
    QByteArray FAnnexes;
    QByteArray FReponse;
};

enum class TypeAssocProxyInvocateurMultiple : uint8_t { apiProxyDelencheInvocateur, apiInvocateurDelencheProxy };

// Ties the notification proxies of a peer to this side's multicast invokers.
class TGestionnaireInvocateursMultiplesCS : public TGestionnaireInvocateursMultiples {
    SORV_CLASSE(TGestionnaireInvocateursMultiplesCS, TGestionnaireInvocateursMultiples)

    TGestionnaireInvocateursMultiplesCS();
    ~TGestionnaireInvocateursMultiplesCS() override;

    void AjouterProxy(IProxyServiceInvocable* AProxy, TypeAssocProxyInvocateurMultiple AAssoc);
    TypeTableauProxies TableauProxies(uint32_t ATypeDeClient) const { return FListeProxies->TableauProxies(ATypeDeClient); }
    void InvoquerViaProxy(const TGUID& AGuidService, int32_t AMethode, QByteArray& AReponse,
                          const QByteArray& AAnnexes, const QByteArray& AArguments, IContexteSerialisation* AContexte)
    {
        FListeProxies->InvoquerViaProxy(AGuidService, AMethode, AReponse, AAnnexes, AArguments, AContexte);
    }
    void ViderListeProxies();
    TListeProxiesServicesInvocables* ListeProxies() const { return FListeProxies.get(); }

private:
    IPtr<IInvocateurMultipleInterface> InvocateurDe(IProxyServiceInvocable* AProxy);
    std::unique_ptr<TListeProxiesServicesInvocables> FListeProxies;
};

// The service through which a peer lists the services and notifications it
// offers.
#define IServiceGestionProxies_METHODES(M)                                                         \
    M(void, RecupererProxies, (uint32_t, ATypeDeClient), (Sortie<TypeTableauProxies>, ATableauProxies), \
      (Sortie<IPtr<IGestionDonneesAnnexes>>, AGestion), (Sortie<TypeTableauProxies>, ATableauProxiesNotif))
SORV_SERVICE_INVOCABLE(IServiceGestionProxies, "{0EC02013-FAA4-4916-BCD2-556B43D6F34E}",
                       IServiceGestionProxies_METHODES)

// Fills AListe with the proxies the peer behind AInvocateur offers.
void ChargerProxies(TListeProxiesServicesInvocables* AListe, IInvocateurService* AInvocateur,
                    TGestionnaireInvocateursMultiplesCS* AGestionnaire = nullptr);

// The proxy a travelling proxy array entry stands for (null when none).
IPtr<IProxyServiceInvocable> ProxyDe(const IPtr<IInterface>& AEntree);

} // namespace sorv

#pragma once
// The users-base services a main server offers a relay on interlocutor 8:
// its own proxy list names, through the proxy-list service, a second list
// whose proxies the relay loads for its users base. There the server-profile
// service, when offered, writes each call it receives on the standard output
// ("PROFIL <operation> <arguments>").

#include "net/orders/Interlocuteurs.h"
#include "net/usersbase/BaseDistanteReseau.h"
#include "store/users/ArticlesInitiauxUTI.h"

#include <cstdio>
#include <memory>

namespace sorv::essai {

// Answers the proxies of its list that a client type may use.
class TGestionProxiesPair : public TObjetInterfacable, public virtual IServiceGestionProxies {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IServiceGestionProxies)
    explicit TGestionProxiesPair(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
    void RecupererProxies(uint32_t ATypeDeClient, Sortie<TypeTableauProxies> ATableauProxies,
                          Sortie<IPtr<IGestionDonneesAnnexes>> AGestion,
                          Sortie<TypeTableauProxies> ATableauProxiesNotif) override
    {
        *ATableauProxies = FListe->TableauProxies(ATypeDeClient);
        *AGestion = nullptr;
        *ATableauProxiesNotif = {};
    }

private:
    TListeProxiesServicesInvocables* FListe; // the list holds this object's proxy
};

class TListeProxiesBasePair : public TObjetInterfacable, public virtual IServiceListeProxiesBase {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IServiceListeProxiesBase)
    explicit TListeProxiesBasePair(const TGUID& AIdentifiant) : TObjetInterfacable(true), FIdentifiant(AIdentifiant) {}
    void GetIdentifiantListeProxies(Sortie<TGUID> AIdentifiant) override { AIdentifiant = FIdentifiant; }

private:
    TGUID FIdentifiant;
};

class TProfilServeurPair : public TObjetInterfacable, public virtual IServiceProfilServeurDistant {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IServiceProfilServeurDistant)
    TProfilServeurPair() : TObjetInterfacable(true) {}
    void Operation1() override
    {
        std::printf("PROFIL 1\n");
        std::fflush(stdout);
    }
    void Operation2(Cardinal ANumeroProfil, int32_t AArgument2, int32_t AArgument3, int32_t AArgument4) override
    {
        std::printf("PROFIL 2 %u %d %d %d\n", ANumeroProfil, AArgument2, AArgument3, AArgument4);
        std::fflush(stdout);
    }
};

// A proxy of the service I answered by AImplementation, for the client
// types of AMasque.
template <class I>
IPtr<TProxyGeneriqueServiceInvocable> ProxyPair(IInterface* AImplementation, uint32_t AMasque)
{
    auto* p = New<TProxyGeneriqueServiceInvocable>(InfoService<I>().get(), false, AMasque);
    IPtr<TProxyGeneriqueServiceInvocable> r(p);
    r->FAsynchronePossible = r->EstAsynchronePossible();
    r->SetImplementation(AImplementation);
    return r;
}

// The lists the peer offers on AInterlocuteur (its own and its base's),
// while it lives.
class TServicesBasePair {
public:
    TServicesBasePair(TInterlocuteur* AInterlocuteur, bool AProfil) : FInterlocuteur(AInterlocuteur)
    {
        auto propre = std::make_unique<TListeProxiesServicesInvocables>(TGUID{});
        Offrir<IServiceGestionProxies>(*propre, New<TGestionProxiesPair>(propre.get()), 0x80000000u);
        Offrir<IServiceListeProxiesBase>(*propre, New<TListeProxiesBasePair>(FBase.FIdentifiantReseau), 0x7FFFFFFFu);
        Offrir<IServiceGestionProxies>(FBase, New<TGestionProxiesPair>(&FBase), 0x80000000u);
        // The relay's users base asks as client type 16.
        if (AProfil)
            Offrir<IServiceProfilServeurDistant>(FBase, New<TProfilServeurPair>(), 16u);
        FInterlocuteur->SetListeProxies(std::move(propre));
        FInterlocuteur->AjouterListeProxies(&FBase);
    }
    ~TServicesBasePair()
    {
        FInterlocuteur->SupprimerListeProxies(&FBase);
        FInterlocuteur->SetListeProxies(nullptr);
        FBase.Vider();
    }
    TServicesBasePair(const TServicesBasePair&) = delete;
    TServicesBasePair& operator=(const TServicesBasePair&) = delete;

private:
    template <class I, class T>
    static void Offrir(TListeProxiesServicesInvocables& AListe, T* AImplementation, uint32_t AMasque)
    {
        IPtr<I> implementation(AImplementation);
        AListe.AjouterProxy(ProxyPair<I>(implementation.get(), AMasque).get());
    }

    TInterlocuteur* FInterlocuteur;
    TListeProxiesServicesInvocables FBase;
};

} // namespace sorv::essai

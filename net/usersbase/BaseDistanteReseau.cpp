/*
 * Lets the store reach a peer's users-base services over the network, through an extension
 * registered under IBaseDistante. Each call of the bridge looks the interlocutor up by its number,
 * and an unknown one makes the call do nothing or return null instead of raising. The remote
 * services are built in two steps: the peer is asked which proxy list holds its base services,
 * then an invoker made for that list loads the proxies. A registration function declares
 * beforehand the classes and service descriptions that the peer's streams name.
 */
#include "net/usersbase/BaseDistanteReseau.h"

#include "core/object/ExceptionIgnoree.h"
#include "net/orders/Interlocuteurs.h"
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"
#include "net/usersbase/GestionDonneesAnnexesBaseXi.h"
#include "store/users/ArticlesInitiauxUTI.h"

namespace sorv {

// Declared with the article serialisers, whose base headers cannot sit beside
// the proxy header here.
void RegisterUsersBaseSerialisers();

namespace {

// Null both when there is no manager and when the manager does not know the number. The bridge
// keeps no interlocutor between calls, so one that has gone is noticed at the next call.
IPtr<IInterlocuteur> Interlocuteur(int32_t AIdentifiant)
{
    IPtr<IInterlocuteur> i;
    if (IPtr<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs())
        g->Trouver(AIdentifiant, i);
    return i;
}

class TBaseDistanteReseau : public TObjetInterfacable, public virtual IBaseDistante {
    SORV_CLASSE(TBaseDistanteReseau, TObjetInterfacable)
    SORV_INTERFACES(IBaseDistante)
    TBaseDistanteReseau() : TObjetInterfacable(true) {}

    bool InterlocuteurPresent(int32_t AIdentifiant) override { return bool(Interlocuteur(AIdentifiant)); }
    void SetContexteInterlocuteur(int32_t AIdentifiant, IContexteSerialisation* AContexte) override
    {
        if (IPtr<IInterlocuteur> i = Interlocuteur(AIdentifiant))
            i->SetContexte(AContexte);
    }
    // A null list or an unknown interlocutor is passed over in silence, here and in
    // SupprimerListeProxies, so removing a list after its interlocutor has gone raises nothing.
    void AjouterListeProxies(int32_t AIdentifiant, TListeProxiesServicesInvocables* AListe) override
    {
        if (IPtr<IInterlocuteur> i = Interlocuteur(AIdentifiant); i && AListe)
            i->AjouterListeProxies(AListe);
    }
    void SupprimerListeProxies(int32_t AIdentifiant, TListeProxiesServicesInvocables* AListe) override
    {
        if (IPtr<IInterlocuteur> i = Interlocuteur(AIdentifiant); i && AListe)
            i->SupprimerListeProxies(AListe);
    }
    // The caller owns the list returned and must end it through ALiberer, which is set only when a
    // list is returned; on null it keeps whatever the caller had put there.
    TListeProxiesServicesInvocables* CreerProxiesServicesDistantsUTI(
        int32_t AIdentifiant, TGestionnaireInvocateursMultiples* AGestInvocateursCS,
        void (*&ALiberer)(TListeProxiesServicesInvocables*)) override
    {
        IPtr<IInterlocuteur> i = Interlocuteur(AIdentifiant);
        // A main server that offers no base services (none at all, or none
        // yet: it lists them only once the relay has logged in) leaves the
        // base without remote services, their getters answering nil: an
        // expected absence, not a fault to report.
        TListeProxiesServicesInvocables* offerts = i ? i->GetListeProxies() : nullptr;
        if (!offerts || !offerts->ProxyRecense(IServiceListeProxiesBase::IID))
            return nullptr;
        try {
            // The constructor questions the peer and raises when a service is lacking or the call
            // fails. The handler below turns that into a null list, reported at Info level, so the
            // base goes on without remote services.
            auto* liste = new TProxiesServicesDistantsClientUTI(i.get(), AGestInvocateursCS);
            ALiberer = [](TListeProxiesServicesInvocables* AListe) { delete AListe; };
            return liste;
        } catch (...) {
            SignalerExceptionIgnoree("users-base services of the main server", TNiveauExceptionIgnoree::Info);
            return nullptr;
        }
    }
    // The list is asked for a service only once it is known to hold its proxy; a null list or an
    // unlisted service gives an empty pointer, which callers must test.
    IPtr<IInterface> GetService(TListeProxiesServicesInvocables* AListe, const TGUID& AGuid) override
    {
        if (!AListe || !AListe->ProxyRecense(AGuid))
            return {};
        return AListe->GetService(AGuid);
    }
};

} // namespace

SORV_DEFINIR_CLASSE(TBaseDistanteReseau, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TProxiesBaseCliente, TListeProxiesServicesInvocables, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TProxiesServicesDistantsClientUTI, TProxiesBaseCliente, nullptr, nullptr)

TProxiesBaseCliente::TProxiesBaseCliente(IInterlocuteur* AInterlocuteur, TGestionnaireInvocateursMultiples*,
                                         uint32_t ATypeDeClient, uint32_t ATypeDeBase)
{
    // Unlike the bridge, the constructor raises when something is missing: a list without its
    // services would be of no use, and CreerProxiesServicesDistantsUTI catches the exception.
    if (!AInterlocuteur || !AInterlocuteur->GetListeProxies())
        throw Exception(QStringLiteral("Interlocuteur sans services"));
    IPtr<IInterface> s = AInterlocuteur->GetListeProxies()->GetService(IServiceListeProxiesBase::IID);
    IPtr<IServiceListeProxiesBase> service = s ? Query<IServiceListeProxiesBase>(s.get()) : nullptr;
    if (!service)
        throw Exception(QStringLiteral("Service non recensé %1").arg(IServiceListeProxiesBase::IID.ToString()));
    // The identifier of the base's list is the peer's to give, so it is fetched through the
    // service before the invoker, which needs it, can be made.
    TGUID identifiant;
    service->GetIdentifiantListeProxies(Sortie<TGUID>(identifiant));
    IPtr<IInvocateurService> invocateur(New<TNetInvocateurService>(AInterlocuteur, identifiant, ATypeDeClient));
    ChargerProxies(this, invocateur.get());
    // Base types 1 and 2 add the authorisation of the same number and any other type adds 0;
    // TProxiesServicesDistantsClientUTI passes 2 and so gets 2.
    invocateur->SetAutorisationsAjoutees(ATypeDeBase == 1 ? 1 : ATypeDeBase == 2 ? 2 : 0);
}

// FInterlocuteur stays null when the main server is not known at this moment. Nothing is raised
// here, so the code that sends the command must test it before Executer.
TCommandeReseauBaseUtilisateurs::TCommandeReseauBaseUtilisateurs() : TCommandeReseau(false)
{
    if (IPtr<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs())
        g->Trouver(IdentifiantInterlocuteurServeurPrincipal, FInterlocuteur);
}

TAbonnement EnregistrerBaseDistanteReseau()
{
    IPtr<IBaseDistante> b(New<TBaseDistanteReseau>());
    return TSingletonDictionnaireExtensions::EnregistrerExtension(IBaseDistante::IID, b.get());
}

// Must run before the first stream from the main server is read, since a class named there is
// found through these declarations.
void RegisterUsersBaseNetTypes()
{
    // What the main server's streams name, so that it can be read by name.
    for (const TClasse* c :
         {&TProxyGeneriqueServiceInvocable::Classe(), &TSerialisateurParametreInterface::Classe(),
          &TSerialisateurParametreObject::Classe(), &TSerialisateurParametreRaw::Classe(),
          &TSerialisateurParametreRecord::Classe(), &TSerialisateurParametreString::Classe(),
          &TSerialisateurParametreTableauDynamique::Classe(), &TSerialisateurParametreTableauOuvert::Classe(),
          &TSerialisateurParametreTableauTailleFixe::Classe(), &TSerialisateurParametreWideString::Classe(),
          &TGestionDonneesAnnexesBaseXi::Classe()})
        DeclarerMetaInfoClasse(*c);
    RegisterUsersBaseSerialisers();
    TSerializable::DeclarerMetaInfoClasseSerializable(TCommandeRecupererBaseUtilisateurs::Classe());
    // The local descriptions a peer's must equal to be taken.
    InfoService<IServiceListeProxiesBase>();
    InfoService<IServiceCreationProfil>();
    InfoService<IServiceCreationUtilisateur>();
    InfoService<IServiceCreationAffectation>();
    InfoService<IServiceProfilServeurDistant>();
}

} // namespace sorv

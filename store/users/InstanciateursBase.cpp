/*
 * Builds the in-memory and networked halves of a users base and ties the networked half to the
 * main server's interlocutor. CreerBases makes the pair and gives the networked half this object
 * as its personalisation, through which the base gets its file object, formatters and sessions.
 * After a read, ApresLectureSansCreation publishes a base that is not a simulation, and the client
 * class then attaches its remote services. FBasePubliee is the state these steps share: it holds
 * at most one base, and ApresCreation withdraws it.
 */
#include "store/users/InstanciateursBase.h"

#include "core/services/BaseDistanteIntf.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/netbase/SessionDeTravail.h"
#include "store/users/ArticlesInitiauxUTI.h"
#include "store/users/FichierProfils.h"

namespace sorv {

TCustomInstanciateurBase::TCustomInstanciateurBase(bool AListeProxies)
    : TObjetInterfacable(true), FListeProxies(AListeProxies)
{
}

// Publishing the same base twice does nothing; replacing it by another takes a withdrawal with
// null in between.
void TCustomInstanciateurBase::PublierBase(TNetBase* ABase)
{
    // Withdrawing with nothing published still clears the interlocutor's context.
    if (ABase && ABase == FBasePubliee)
        return;
    if (FBasePubliee && ABase)
        throw Exception(SPublierDeuxBases);
    // A negative number skips the remote side altogether, so the base is then only recorded below.
    const int32_t id = GetInterlocuteur();
    IPtr<IBaseDistante> distante = id >= 0 ? GetBaseDistante() : IPtr<IBaseDistante>();
    if (distante && distante->InterlocuteurPresent(id)) {
        if (ABase) {
            if (FListeProxies && ABase->BaseXi())
                distante->AjouterListeProxies(id, ABase->BaseXi()->ListeProxies());
            distante->SetContexteInterlocuteur(id, ABase->ContexteSerialisation());
        } else {
            // The old base's list has to be withdrawn while FBasePubliee still points to that
            // base.
            if (FListeProxies && FBasePubliee && FBasePubliee->BaseXi())
                distante->SupprimerListeProxies(id, FBasePubliee->BaseXi()->ListeProxies());
            distante->SetContexteInterlocuteur(id, nullptr);
        }
    }
    // Recorded even when no interlocutor was present; a later call with the same base returns at
    // the top and hands nothing over.
    FBasePubliee = ABase;
}

IPtr<IContexteSerialisation> TCustomInstanciateurBase::CreerContexteSerialisation(TNetBase* ABase)
{
    return IPtr<IContexteSerialisation>(New<TContexteSerialisationNetBase>(ABase));
}

IPtr<ISessionDeTravail> TCustomInstanciateurBase::CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                                                        TNetBase*, IControleBase* AControle)
{
    return IPtr<ISessionDeTravail>(New<TNetSessionDeTravail>(AGestionnaire, AControle));
}

void TCustomInstanciateurBase::ApresLectureSansCreation(TNetBase* ABase)
{
    // A simulation base must stay unpublished: with a working base already in place, PublierBase
    // would raise.
    if (ABase && ABase->GetSimulation() == 0)
        PublierBase(ABase);
}

void TCustomInstanciateurBase::ApresCreation(TNetBase* ABase)
{
    if (ABase && ABase == FBasePubliee)
        PublierBase(nullptr);
}

// ------------------------------------------------------------------ users base

IPtr<IListeNetFormatterClass> TInstanciateurBaseUTI::GetListeNetFormatterClass()
{
    return IPtr<IListeNetFormatterClass>(New<TListeNetFormatterClassBaseUtilisateurs>());
}

IPtr<IFichierNetBase> TInstanciateurBaseUTI::CreerFichierNetBase(TNetBase* ABase)
{
    return IPtr<IFichierNetBase>(New<TNetFichierParametresUtilisateurs>(ABase, &FormatterBinaireStandard));
}

void TInstanciateurBaseUTIClient::ApresLectureSansCreation(TNetBase* ABase)
{
    TInstanciateurBaseUTI::ApresLectureSansCreation(ABase);
    // The inherited step ignores a null or simulation base, and so does this one; the in-memory
    // half is also needed for its invoker manager.
    if (!ABase || ABase->GetSimulation() != 0 || !ABase->BaseXi())
        return;
    const int32_t id = GetInterlocuteur();
    IPtr<IBaseDistante> distante = GetBaseDistante();
    if (id < 0 || !distante)
        return;
    void (*liberer)(TListeProxiesServicesInvocables*) = nullptr;
    TListeProxiesServicesInvocables* proxies =
        distante->CreerProxiesServicesDistantsUTI(id, &ABase->BaseXi()->GestionnaireInvocateursCS(), liberer);
    // The list and the function that goes with it reach the base as a pair; without a list nothing
    // is set.
    if (proxies)
        ABase->SetProxiesDistants(proxies, liberer);
}

int32_t TInstanciateurBaseUTIClient::GetInterlocuteur()
{
    // An absent main server gives -1, which makes PublierBase leave the remote side alone.
    IPtr<IBaseDistante> distante = GetBaseDistante();
    return distante && distante->InterlocuteurPresent(IdentifiantInterlocuteurServeurPrincipal)
               ? IdentifiantInterlocuteurServeurPrincipal
               : -1;
}

void TInstanciateurBaseUTIRelais::CreerBases(int32_t ASimulation, TBaseXi*& ABaseXi, TNetBase*& ANetBase)
{
    // Both outputs stay null until the whole build has succeeded, so a failure never leaves the
    // caller with half a pair.
    ABaseXi = nullptr;
    ANetBase = nullptr;
    auto* xi = New<TBaseXiUtilisateurs>(ASimulation, FValeurTables);
    TNetBaseUtilisateurs* net = nullptr;
    try {
        net = New<TNetBaseUtilisateurs>(ASimulation, xi, 0u, this, GestionnaireApplication);
        xi->Profils()->ModeMonoProfil = true;
        net->DefinirVersion(FCodeProduit, FDernierNumero, {QStringLiteral("Pelvaro")});
        // These must be set before Construire, because CreerNetDonnees registers them with the
        // in-memory base. The null is the groups' manager, which CreerNetDonnees skips.
        net->SetGestionnairesInitiaux(New<TGestionnaireProfilsServeursInitiauxMonoProfil>(xi),
                                      New<TGestionnaireUtilisateursInitiaux>(xi), nullptr,
                                      New<TGestionnaireAffectationsUtilisateursInitiauxMonoProfil>(xi));
        net->Construire();
        net->SetVersions(net->GetVersionApplication(), true);
    } catch (...) {
        // The networked half points to xi, so it is released first.
        if (net)
            net->Free();
        delete xi;
        throw;
    }
    ABaseXi = xi;
    ANetBase = net;
}

SORV_DEFINIR_CLASSE(TCustomInstanciateurBase, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInstanciateurBaseUTI, TCustomInstanciateurBase, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInstanciateurBaseUTIClient, TInstanciateurBaseUTI, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInstanciateurBaseUTIRelais, TInstanciateurBaseUTIClient, nullptr, nullptr)

} // namespace sorv

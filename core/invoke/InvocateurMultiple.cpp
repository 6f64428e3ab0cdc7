/*
 * Turns one call on a generated service interface into a call on every registered handler, and
 * finds or builds the invokers that do so. The publisher's call reaches the concentrator as a
 * method number and a frame; Invoquer passes it to Diffuser, which replays the frame on a copy of
 * the handler list. Creer and GetInvocateurParGuid share the manager's GUID table, so both routes
 * to an interface reach the same invoker and handlers.
 */
#include "core/invoke/InvocateurMultiple.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TConcentrateurInvocateurMultiple, TConcentrateurDInterface, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TObjInvocateurMultipleInterface, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionnaireInvocateursMultiples, TObject, nullptr, nullptr)

void TConcentrateurInvocateurMultiple::Invoquer(int32_t AMethode, TTrameAppel& ATrame)
{
    // Declared methods are numbered from 3, so the first in a service's list arrives as 3 and is
    // broadcast; 0 to 2 belong to IInterface and stay with the base class.
    if (AMethode < 3)
        TConcentrateurDInterface::Invoquer(AMethode, ATrame);
    else
        FInvocateur->Diffuser(AMethode, ATrame);
}

TObjInvocateurMultipleInterface::TObjInvocateurMultipleInterface(IInfoServiceInvocable* AInfo)
    : TObjetInterfacable(true), FInfo(AInfo)
{
    FConcentrateur = New<TConcentrateurInvocateurMultiple>(this);
    // References on the generated interface keep the invoker alive; queries
    // stay the concentrator's.
    FConcentrateur->SetConteneur(static_cast<IInterface*>(static_cast<TObjetInterfacable*>(this)), false);
    try {
        FConcentrateur->Construire(AInfo);
    } catch (...) {
        // The destructor doesn't run when a constructor throws, so the concentrator must be freed
        // here.
        FConcentrateur->Free();
        throw;
    }
}

TObjInvocateurMultipleInterface::~TObjInvocateurMultipleInterface()
{
    FConcentrateur->Free();
    for (TObjetInterfacable* v : std::as_const(FVues))
        v->Free();
    FGestionnaires.clear();
}

void TObjInvocateurMultipleInterface::GetInvocateurInterface(IPtr<IInterface>& AInvocateur)
{
    FConcentrateur->GetInterface(AInvocateur);
}

void TObjInvocateurMultipleInterface::AjouterGestionnaire(IInterface* AGestionnaire)
{
    if (AGestionnaire)
        FGestionnaires.append(IPtr<IInterface>(AGestionnaire));
}

void TObjInvocateurMultipleInterface::SupprimerGestionnaire(IInterface* AGestionnaire)
{
    // Handlers match by pointer, and only the first match goes: removing A from A, B, A leaves B,
    // A.
    for (qsizetype i = 0; i < FGestionnaires.size(); ++i)
        if (FGestionnaires[i].get() == AGestionnaire) {
            FGestionnaires.removeAt(i);
            return;
        }
}

IInterface* TObjInvocateurMultipleInterface::VueTypee(const TTypeInfo* AType,
                                                      TObjetInterfacable* (*ACreer)(IInvocateurMultipleInterface*))
{
    // v refers into the hash itself, so ACreer must not add to FVues: a rehash would leave v
    // dangling.
    TObjetInterfacable*& v = FVues[AType];
    if (!v) {
        v = ACreer(this);
        v->SetConteneur(static_cast<IInterface*>(static_cast<TObjetInterfacable*>(this)), true);
    }
    return static_cast<IInterface*>(v);
}

void TObjInvocateurMultipleInterface::Diffuser(int32_t AMethode, TTrameAppel& ATrame)
{
    // A counter, so two suspensions need two resumptions. Calls made meanwhile are dropped, not
    // queued, and a handler that suspends during a pass doesn't stop that pass.
    if (FSuspension != 0)
        return;
    // A handler may release the last outside reference to this invoker; garde keeps it alive until
    // the loop ends.
    IPtr<IInterface> garde(static_cast<IInterface*>(static_cast<TObjetInterfacable*>(this)));
    // Each handler of the copy stays counted while the pass lasts.
    const QList<IPtr<IInterface>> copie = FGestionnaires;
    for (const IPtr<IInterface>& g : copie)
        FConcentrateur->Rejouer(g.get(), AMethode, ATrame);
}

// ---------------------------------------------------------------- factories

IPtr<IInterface> TInvocateurMultiple::CreerInvocateurInterface(IInfoServiceInvocable* AInfo)
{
    return IPtr<IInterface>(static_cast<IInterface*>(
        static_cast<TObjetInterfacable*>(New<TObjInvocateurMultipleInterface>(AInfo))));
}

IPtr<IInterface> TInvocateurMultiple::CreerInvocateur(const TTypeInfo* AType)
{
    if (!AType)
        return {};
    switch (AType->Kind) {
    case TTypeKind::tkMethod:
        // The cast relies on every tkMethod descriptor being a TTypeInfoEvenement.
        if (auto* e = static_cast<const TTypeInfoEvenement*>(AType); e->FabriqueInvocateur)
            return IPtr<IInterface>(e->FabriqueInvocateur());
        return {};
    case TTypeKind::tkInterface:
        if (AType->Service)
            return CreerInvocateurInterface(AType->Service->Info().get());
        return {};
    default:
        return {};
    }
}

IPtr<IInterface> TInvocateurMultiple::Creer(TGestionnaireInvocateursMultiples& AGestionnaire, const TTypeInfo* AType)
{
    // Searching with constFind tells a stored null from a missing entry, so an unsupported type is
    // tried only once.
    auto it = AGestionnaire.FDictParTypeInfo.constFind(AType);
    if (it != AGestionnaire.FDictParTypeInfo.cend())
        return it.value();
    IPtr<IInterface> r;
    if (AType && AType->Kind == TTypeKind::tkInterface) {
        auto g = AGestionnaire.FDictParGuid.constFind(AType->Guid);
        if (g != AGestionnaire.FDictParGuid.cend()) {
            r = g.value();
        } else {
            r = CreerInvocateur(AType);
            // A null GUID is not used as a key, or unrelated interfaces without one would share
            // handlers.
            if (r && !AType->Guid.IsNull())
                AGestionnaire.FDictParGuid.insert(AType->Guid, r);
        }
    } else {
        r = CreerInvocateur(AType);
    }
    AGestionnaire.FDictParTypeInfo.insert(AType, r);
    return r;
}

// ------------------------------------------------------------------ manager

TGestionnaireInvocateursMultiples::~TGestionnaireInvocateursMultiples()
{
    // Handlers may reach the manager while invokers go: empty the tables first.
    auto parType = std::exchange(FDictParTypeInfo, {});
    // The invokers are released when these two locals go out of scope, after both members are
    // already empty.
    auto parGuid = std::exchange(FDictParGuid, {});
}

IPtr<IInterface> TGestionnaireInvocateursMultiples::GetInvocateurParGuid(IInfoServiceInvocable* AInfo)
{
    IPtr<IInfoServiceInvocable> locale = TRegistreServicesInvocables::Accepter(AInfo);
    TGUID g;
    locale->GetGuidService(g);
    if (IPtr<IInterface> i = FDictParGuid.value(g))
        return i;
    IPtr<IInterface> r = TInvocateurMultiple::CreerInvocateurInterface(locale.get());
    // With a null GUID nothing is stored, so each such call returns a new invoker.
    if (!g.IsNull())
        FDictParGuid.insert(g, r);
    return r;
}

} // namespace sorv

/*
 * Keeps the process-wide registry of meta-information and creates its entries on demand.
 * GetMetaInfo registers a type under a GUID, a name and aliases; GetMetaInfoClasse registers a
 * class, parents first, under its name alone. DeclarerMetaInfoClasse then completes a class entry
 * with an instantiator, which creates objects through the class's Fabrique. The lookups take no
 * lock themselves, so callers sharing the registry between threads hold a VerrouMetaInfo around
 * them.
 */
#include "core/object/MetaInfo.h"

#include "core/object/SectionCritiqueGlobale.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TMetaInfo, TObjetInterfacableExtensible, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TMetaInfoClasse, TMetaInfo, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCustomInstanciateur, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInstanciateurObjetSerialisable, TCustomInstanciateur, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInstanciateurExceptionSerialisable, TCustomInstanciateur, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInstanciateurEResultat, TInstanciateurExceptionSerialisable, nullptr, nullptr)

namespace {
// Null before the first call to Liste and again after Finaliser.
TListeMetaInfo* gListe = nullptr;

// Makes name lookups ignore case: "Facture" and "FACTURE" share one key.
QString Cle(const QString& nom)
{
    return nom.toUpper();
}
} // namespace

// ---------------------------------------------------------------- TMetaInfo

TMetaInfo::TMetaInfo(const TGUID& guid, const QString& nom, bool guidDefini)
    : TObjetInterfacableExtensible(true), FGuid(guid), FGuidDefini(guidDefini), FNom(nom)
{
}

void TMetaInfo::GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta)
{
    // Describes the class of this meta-information object itself, not the class that a
    // TMetaInfoClasse stands for.
    meta = TSingletonMetaInfo::GetMetaInfoClasse(ClassType());
}

TMetaInfoClasse::TMetaInfoClasse(const QString& nom, IMetaInfoClasse* parent, const TClasse* classe)
    : TMetaInfo(TGUID{}, nom, false), FClasse(classe), FMetaInfoParent(parent)
{
}

// ------------------------------------------------------------ the registry

QList<IPtr<IMetaInfo>>* TListeMetaInfo::ListeNom(const QString& nom, bool creer)
{
    // The returned pointer stays valid while other names are added, because std::map does not move
    // its elements.
    const QString cle = Cle(nom);
    auto it = FAssocStringInterface.find(cle);
    if (it != FAssocStringInterface.end())
        return &it->second;
    if (!creer)
        return nullptr;
    return &FAssocStringInterface[cle];
}

TListeMetaInfo& TSingletonMetaInfo::Liste()
{
    if (!gListe) {
        gListe = new TListeMetaInfo;
        // Registered together with the creation, so the finaliser is registered once for each list
        // built.
        TClasseFinalisable::Enregistrer(&TSingletonMetaInfo::Finaliser);
    }
    return *gListe;
}

void TSingletonMetaInfo::Finaliser()
{
    EntrerSectionCritique();
    // Cleared before the delete, so that code reached from the entries' destructors cannot find a
    // half-destroyed list.
    TListeMetaInfo* l = std::exchange(gListe, nullptr);
    delete l;
    FinaliserSectionCritique();
    SortirSectionCritique();
}

IPtr<IMetaInfo> TSingletonMetaInfo::GetMetaInfo(const TGUID& guid, const QString& nom, const QStringList& alias)
{
    TListeMetaInfo& l = Liste();
    auto it = l.FAssocGuidInterface.find(guid);
    // For a known GUID the first registration wins: the name and aliases given now are ignored.
    if (it != l.FAssocGuidInterface.end())
        return it->second;
    IPtr<IMetaInfo> meta(New<TMetaInfo>(guid, nom, true));
    l.FAssocGuidInterface.emplace(guid, meta);
    l.ListeNom(nom, true)->append(meta);
    // An alias must differ from the name by more than case; otherwise the entry sits twice under
    // one key and GetMetaInfoParNom sees it as shared.
    for (const QString& a : alias)
        l.ListeNom(a, true)->append(meta);
    return meta;
}

IPtr<IMetaInfoClasse> TSingletonMetaInfo::GetMetaInfoClasse(const TClasse* classe)
{
    if (!classe)
        return {};
    TListeMetaInfo& l = Liste();
    if (QList<IPtr<IMetaInfo>>* liste = l.ListeNom(classe->NomQ(), false)) {
        // Different classes, or a class and a GUID type, may share a name, so the match is on the
        // address of the TClasse.
        for (const IPtr<IMetaInfo>& m : std::as_const(*liste))
            if (IPtr<IMetaInfoClasse> mc = Query<IMetaInfoClasse>(m))
                if (mc->GetClasse() == classe)
                    return mc;
    }
    // Recursion registers the ancestors first and stops at the null parent of the root class. For
    // C below B below A, the entries are added in the order A, B, C.
    IPtr<IMetaInfoClasse> parent = GetMetaInfoClasse(classe->Parent);
    IPtr<IMetaInfoClasse> meta(New<TMetaInfoClasse>(Cle(classe->NomQ()), parent.get(), classe));
    l.ListeNom(classe->NomQ(), true)->append(IPtr<IMetaInfo>(meta));
    return meta;
}

IPtr<IMetaInfo> TSingletonMetaInfo::GetMetaInfoParNom(const QString& nom)
{
    QList<IPtr<IMetaInfo>>* liste = Liste().ListeNom(nom, false);
    // Two entries under a name make it ambiguous, and no choice is made between them.
    if (liste && liste->size() == 1)
        return liste->first();
    return {};
}

IPtr<IMetaInfo> TSingletonMetaInfo::GetMetaInfoParGuid(const TGUID& guid)
{
    TListeMetaInfo& l = Liste();
    // A class entry is found here only once GetGuidMetaInfo has given it a GUID.
    auto it = l.FAssocGuidInterface.find(guid);
    return it != l.FAssocGuidInterface.end() ? it->second : IPtr<IMetaInfo>{};
}

TGUID TSingletonMetaInfo::GetGuidMetaInfo(IMetaInfo* meta)
{
    IPtr<ICacheGuid> cache = Query<ICacheGuid>(meta);
    if (!cache)
        return {};
    if (cache->GetGuidDefini())
        return cache->GetGuid();
    // The GUID is random, so it holds for this run only and must not be stored as a lasting
    // identifier.
    const TGUID g = TGUID::Create();
    Liste().FAssocGuidInterface.emplace(g, IPtr<IMetaInfo>(meta));
    cache->SetGuid(g);
    cache->SetGuidDefini(true);
    return g;
}

int TSingletonMetaInfo::NombreCles()
{
    return int(Liste().FAssocStringInterface.size());
}

void TSingletonMetaInfo::EntrerSectionCritique() { SectionCritiqueGlobale().Entrer(); }
void TSingletonMetaInfo::SortirSectionCritique() { SectionCritiqueGlobale().Sortir(); }
void TSingletonMetaInfo::FinaliserSectionCritique() { SectionCritiqueGlobale().Finaliser(); }

IPtr<IMetaInfoClasse> DeclarerMetaInfoClasse(const TClasse& classe)
{
    IPtr<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(classe);
    // Asks the entry itself whether it can instantiate, so an instantiator already attached is
    // kept.
    if (!Supports<IInstanciateur>(meta.get()))
        if (auto declarer = classe.DeclarerInstanciateurHerite())
            declarer(classe, meta.get());
    return meta;
}

// ---------------------------------------------------------- instantiators

void TCustomInstanciateur::CreerInstance(IPtr<IInterface>& instance)
{
    // Cleared first, so the caller gets null when the class has no factory or its object exposes
    // no interface.
    instance = nullptr;
    TObject* o = CreerObjet();
    if (!o)
        return;
    if (IInterface* i = dynamic_cast<IInterface*>(o))
        instance = i;
}

TObject* TInstanciateurObjetSerialisable::CreerObjet(bool AAutoLiberation)
{
    // A class without Fabrique cannot be instantiated by name; the caller receives null.
    return FClasse->Fabrique ? FClasse->Fabrique(AAutoLiberation) : nullptr;
}

TObject* TInstanciateurExceptionSerialisable::CreerObjet()
{
    return FClasse->Fabrique ? FClasse->Fabrique(false) : nullptr;
}

} // namespace sorv

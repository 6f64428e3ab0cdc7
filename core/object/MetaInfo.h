/*
 * Declares the registry, its entries and the instantiators. An entry is a TMetaInfo, or a
 * TMetaInfoClasse when it describes a TClasse, and others reach it through the IMetaInfo family of
 * interfaces. TSingletonMetaInfo finds or adds entries in the single TListeMetaInfo, by GUID or by
 * name. Instantiators are separate counted objects, found by querying an entry for IInstanciateur.
 */
#pragma once
// The meta-information registry: names, GUIDs and classes mapped to
// meta-information objects that carry the instantiators of their types.

#include "core/object/ObjetInterfacableExtensible.h"
#include "core/object/ClasseFinalisable.h"

#include <QList>
#include <QStringList>

#include <map>
#include <memory>

namespace sorv {

// Being extensible, an entry can answer for interfaces added to it later, such as an instantiator.
struct IMetaInfo : virtual IInterfaceExtensible {
    SORV_IID(IInterfaceExtensible, "{BD0B6898-ECD0-4D46-A6B3-E849B318AFCF}")
    virtual QString GetNom() = 0;
};

struct IMetaInfoClasse : virtual IMetaInfo {
    SORV_IID(IMetaInfo, "{1032C9E9-1AF3-4EB9-BB34-476839E930CA}")
    virtual const TClasse* GetClasse() = 0;
    // Null for a class without a parent.
    virtual IPtr<IMetaInfoClasse> GetMetaInfoParent() = 0;
};

// Returns through a reference parameter, and the previous content of that parameter is replaced.
struct IAvecMetaInfoClasse : virtual IInterface {
    SORV_IID(IInterface, "{754F21B9-99BF-4CA4-99E3-26A933E11CAA}")
    virtual void GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta) = 0;
};

// Lets TSingletonMetaInfo assign a GUID late. GetGuid means something only while GetGuidDefini is
// true.
struct ICacheGuid : virtual IInterface {
    SORV_IID(IInterface, "{47298CCE-EEB3-4DE8-9E02-82E05759F2D2}")
    virtual TGUID GetGuid() = 0;
    virtual void SetGuid(const TGUID& g) = 0;
    virtual bool GetGuidDefini() = 0;
    virtual void SetGuidDefini(bool d) = 0;
};

// CreerObjet hands out a plain pointer, CreerInstance a counted interface reference. Both give
// null when nothing can be created.
struct IInstanciateur : virtual IInterface {
    SORV_IID(IInterface, "{5449CB8D-ED4A-4D07-BB78-D8E2E1175E9C}")
    virtual TObject* CreerObjet() = 0;
    virtual void CreerInstance(IPtr<IInterface>& instance) = 0;
};

struct IInstanciateurObjetSerialisable : virtual IInterface {
    // The flag is passed on to the class's factory.
    SORV_IID(IInterface, "{A664AAF8-770B-407F-A93F-BDA33DEF5137}")
    virtual TObject* CreerObjet(bool AAutoLiberation) = 0;
};

// GUID types are built with their GUID defined; class entries start without one.
class TMetaInfo : public TObjetInterfacableExtensible,
                  public virtual ICacheGuid,
                  public virtual IAvecMetaInfoClasse,
                  public virtual IMetaInfo {
    SORV_CLASSE(TMetaInfo, TObjetInterfacableExtensible)
    SORV_INTERFACES(ICacheGuid, IAvecMetaInfoClasse, IMetaInfo)

    TMetaInfo(const TGUID& guid, const QString& nom, bool guidDefini);

    QString GetNom() override { return FNom; }
    TGUID GetGuid() override { return FGuid; }
    void SetGuid(const TGUID& g) override { FGuid = g; }
    bool GetGuidDefini() override { return FGuidDefini; }
    void SetGuidDefini(bool d) override { FGuidDefini = d; }
    void GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta) override;
    bool AjouterInterface(const TGUID& guid, IAvecConteneur* partie) override
    {
        // The qualified call is needed: an unqualified one would call this override again without
        // end.
        return TObjetInterfacableExtensible::AjouterInterface(guid, partie);
    }

private:
    TGUID FGuid;
    bool FGuidDefini;
    QString FNom;
};

// Adds the described class and its parent entry. The name it receives from the registry is already
// upper-cased, so GetNom does not give the original spelling.
class TMetaInfoClasse : public TMetaInfo, public virtual IMetaInfoClasse {
    SORV_CLASSE(TMetaInfoClasse, TMetaInfo)
    SORV_INTERFACES(IMetaInfoClasse)

    TMetaInfoClasse(const QString& nom, IMetaInfoClasse* parent, const TClasse* classe);

    QString GetNom() override { return TMetaInfo::GetNom(); }
    const TClasse* GetClasse() override { return FClasse; }
    IPtr<IMetaInfoClasse> GetMetaInfoParent() override { return FMetaInfoParent; }

private:
    // Not owned. The registry compares this address to recognise the class, so the TClasse must
    // outlive the entry.
    const TClasse* FClasse;
    // Holds the parent entry alive. Parents hold no reference to their children, so no cycle
    // arises.
    IPtr<IMetaInfoClasse> FMetaInfoParent;
};

// The two indexes share the same counted entries. Every entry has at least one name, but a class
// entry appears in the GUID index only after GetGuidMetaInfo.
class TListeMetaInfo {
public:
    // Names are keyed upper-cased; several entries may share one key.
    QList<IPtr<IMetaInfo>>* ListeNom(const QString& nom, bool creer);
    std::map<QString, QList<IPtr<IMetaInfo>>> FAssocStringInterface;
    std::map<TGUID, IPtr<IMetaInfo>> FAssocGuidInterface;
};

// All static: the state is the list behind Liste, destroyed by Finaliser.
class TSingletonMetaInfo : public TClasseFinalisable {
public:
    static IPtr<IMetaInfo> GetMetaInfo(const TGUID& guid, const QString& nom,
                                       const QStringList& alias = {});
    // Adds the class and its missing ancestors on first request; null gives null.
    static IPtr<IMetaInfoClasse> GetMetaInfoClasse(const TClasse* classe);
    static IPtr<IMetaInfoClasse> GetMetaInfoClasse(const TClasse& classe) { return GetMetaInfoClasse(&classe); }
    // Null when the name is unknown or shared; never adds an entry.
    static IPtr<IMetaInfo> GetMetaInfoParNom(const QString& nom);
    static IPtr<IMetaInfo> GetMetaInfoParGuid(const TGUID& guid);
    // Assigns and indexes a GUID on first request, then returns the same one. An object without
    // ICacheGuid gives the null GUID.
    static TGUID GetGuidMetaInfo(IMetaInfo* meta);

    // Calls must be balanced; VerrouMetaInfo does so even when an exception leaves the scope.
    static void EntrerSectionCritique();
    static void SortirSectionCritique();
    static void FinaliserSectionCritique();

    // Number of name keys (for checks that lookups add nothing).
    static int NombreCles();

private:
    static TListeMetaInfo& Liste();
    static void Finaliser();
};

// Holds the registry lock for a scope.
class VerrouMetaInfo {
public:
    VerrouMetaInfo() { TSingletonMetaInfo::EntrerSectionCritique(); }
    ~VerrouMetaInfo() { TSingletonMetaInfo::SortirSectionCritique(); }
    // A copy would leave the section twice for a single entry.
    VerrouMetaInfo(const VerrouMetaInfo&) = delete;
    VerrouMetaInfo& operator=(const VerrouMetaInfo&) = delete;
};

// The class-level DeclarerMetaInfoClasse shared by serialisable objects and
// serialisable exceptions: the class's meta-information, with its
// instantiator declared on first request.
IPtr<IMetaInfoClasse> DeclarerMetaInfoClasse(const TClasse& classe);

// Counted and freed by its last reference, since it passes true to TObjetInterfacable. Derived
// classes supply CreerObjet, and CreerInstance is built on it.
class TCustomInstanciateur : public TObjetInterfacable, public virtual IInstanciateur {
    SORV_CLASSE(TCustomInstanciateur, TObjetInterfacable)
    SORV_INTERFACES(IInstanciateur)

    explicit TCustomInstanciateur(const TClasse& classe) : TObjetInterfacable(true), FClasse(&classe) {}
    void CreerInstance(IPtr<IInterface>& instance) override;

protected:
    // Not owned; must outlive the instantiator.
    const TClasse* FClasse;
};

class TInstanciateurObjetSerialisable : public TCustomInstanciateur,
                                        public virtual IInstanciateurObjetSerialisable {
    SORV_CLASSE(TInstanciateurObjetSerialisable, TCustomInstanciateur)
    SORV_INTERFACES(IInstanciateurObjetSerialisable)
    using TCustomInstanciateur::TCustomInstanciateur;

    // The form without a flag creates an object that references do not free.
    TObject* CreerObjet() override { return CreerObjet(false); }
    TObject* CreerObjet(bool AAutoLiberation) override;
};

// Offers only the form without a flag, and also creates with automatic release off.
class TInstanciateurExceptionSerialisable : public TCustomInstanciateur {
    SORV_CLASSE(TInstanciateurExceptionSerialisable, TCustomInstanciateur)
    using TCustomInstanciateur::TCustomInstanciateur;
    TObject* CreerObjet() override;
};

// Adds only a distinct type; creation is inherited.
class TInstanciateurEResultat : public TInstanciateurExceptionSerialisable {
    SORV_CLASSE(TInstanciateurEResultat, TInstanciateurExceptionSerialisable)
    using TInstanciateurExceptionSerialisable::TInstanciateurExceptionSerialisable;
};

} // namespace sorv

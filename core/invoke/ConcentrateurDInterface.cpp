/*
 * Turns a service declaration into an object that can be called at run time. Construire accepts a
 * description only if it points to a local declaration, then has that declaration create the
 * proxy; until then GetInterface gives null and InfoMethode throws. The proxy sends reference
 * counts and queries back to the concentrator, so both live and die together. A call travels as a
 * frame: Invoquer answers the three base methods, and Rejouer runs the frame on another object
 * through the declaration. Descriptors are built on first use and cached.
 */
#include "core/invoke/ConcentrateurDInterface.h"

#include <QHash>

#include <cstring>
#include <mutex>

namespace sorv {

SORV_DEFINIR_CLASSE(TConcentrateurDInterface, TObjetInterfacable, nullptr, nullptr)

namespace {

// Methods 0 to 2 are IInterface's, whatever the service.
bool EstMethodeDeBase(int32_t AMethode)
{
    return AMethode >= 0 && AMethode <= 2;
}

// One of IInterface's methods on the target, its arguments read from the frame.
int32_t AppelerMethodeDeBase(IInterface* ACible, int32_t AMethode, TTrameAppel& ATrame)
{
    // Offset 8 holds the interface argument itself, so QueryInterface finds its two arguments in
    // the cells at 12 and 16. The other two methods have no further arguments.
    switch (AMethode) {
    case 0: {
        auto* iid = static_cast<const TGUID*>(ATrame.Adresse(12));
        auto* obj = static_cast<void**>(ATrame.Adresse(16));
        if (!iid || !obj)
            throw ERangeError(QStringLiteral("QueryInterface sans arguments"));
        return ACible->QueryInterface(*iid, obj);
    }
    case 1:
        return ACible->_AddRef();
    default:
        return ACible->_Release();
    }
}

} // namespace

// ------------------------------------------------------------------ proxies

int32_t TProxyGenere::ProxyQueryInterface(const TGUID& iid, void** obj)
{
    return FConcentrateur->QueryInterface(iid, obj);
}

int32_t TProxyGenere::ProxyAddRef()
{
    return FConcentrateur->_AddRef();
}

int32_t TProxyGenere::ProxyRelease()
{
    return FConcentrateur->_Release();
}

// ------------------------------------------------------------- declarations

IPtr<IInfoServiceInvocable> TDeclarationService::Info() const
{
    IPtr<IInfoServiceInvocable> i = TRegistreServicesInvocables::Trouver(Guid);
    // The registry may hold a description of this GUID that was made from another declaration or
    // from none. Only one that points back to this declaration is reused; otherwise a new one
    // takes its place.
    if (auto* t = dynamic_cast<TInfoServiceInvocable*>(i.get()); t && t->Declaration() == this)
        return i;
    TInfoTypeInterface type;
    type.Guid = Guid;
    type.Nom = QString::fromLatin1(Nom);
    for (const TDeclarationMethode& m : Methodes)
        type.Methodes.push_back(m.Type);
    i = New<TInfoServiceInvocableAuto>(type, this);
    TRegistreServicesInvocables::Enregistrer(i.get());
    return i;
}

const TTypeInfo* TDeclarationService::TypeInfo() const
{
    static std::mutex m;
    // Neither the table nor its descriptors are ever freed, so a returned pointer stays valid. The
    // key is the declaration's address, and the descriptor keeps that address too.
    static auto* cache = new QHash<const TDeclarationService*, const TTypeInfo*>;
    std::lock_guard g(m);
    if (const TTypeInfo* t = cache->value(this))
        return t;
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkInterface;
    t->Nom = QString::fromLatin1(Nom);
    t->Taille = sizeof(void*);
    t->Guid = Guid;
    t->Service = this;
    cache->insert(this, t);
    return t;
}

// ------------------------------------------------------------ concentrator

TConcentrateurDInterface::~TConcentrateurDInterface()
{
    delete FProxy;
}

void TConcentrateurDInterface::Construire(IInfoServiceInvocable* AInfo)
{
    auto* info = dynamic_cast<TInfoServiceInvocable*>(AInfo);
    const TDeclarationService* d = info ? info->Declaration() : nullptr;
    // A null AInfo ends here as well, because dynamic_cast of a null pointer gives null.
    if (!d)
        throw EInfoServiceInvocable(QStringLiteral("Aucune déclaration locale pour ce service invocable"));
    // The description also counts IInterface's three methods: two declared methods must give five
    // described ones.
    if (int32_t(d->Methodes.size()) + 3 != AInfo->GetNombreMethodes())
        throw EInfoServiceInvocable(QStringLiteral("Description et déclaration du service diffèrent"));
    FInfo = AInfo;
    FDeclaration = d;
    FMethodes.clear();
    // These are borrowed pointers. The description owns the methods, and FInfo keeps it alive.
    for (int32_t i = 0; i < AInfo->GetNombreMethodes(); ++i)
        FMethodes.push_back(AInfo->GetInfoMethodeDIndice(i));
    // FProxy is already null while the old proxy is destroyed and the new one is made, so a throw
    // from CreerProxy leaves no dangling pointer for the destructor to delete.
    delete std::exchange(FProxy, nullptr);
    FProxy = d->CreerProxy(this);
}

void TConcentrateurDInterface::GetInterface(IPtr<IInterface>& AInterface)
{
    AInterface = FProxy ? FProxy->Interface() : nullptr;
}

TInfoMethodeServiceInvocable* TConcentrateurDInterface::InfoMethode(int32_t AMethode) const
{
    if (AMethode < 0 || AMethode >= int32_t(FMethodes.size()))
        throw ERangeError(Format(QStringLiteral("Méthode %d hors limites"), {AMethode}));
    return FMethodes[std::size_t(AMethode)];
}

void TConcentrateurDInterface::Invoquer(int32_t AMethode, TTrameAppel& ATrame)
{
    if (EstMethodeDeBase(AMethode))
        ATrame.EcrireCellule(0, uint32_t(AppelerMethodeDeBase(static_cast<IInterface*>(this), AMethode, ATrame)));
}

int32_t TConcentrateurDInterface::Rejouer(IInterface* ACible, int32_t AMethode, TTrameAppel& ATrame)
{
    if (!ACible)
        throw EIntfCastError(QStringLiteral("Rejouer : cible absente"));
    // Checks the range first, so the index less 3 used below is sound.
    TInfoMethodeServiceInvocable* m = InfoMethode(AMethode);
    if (EstMethodeDeBase(AMethode))
        return AppelerMethodeDeBase(ACible, AMethode, ATrame);
    // The copy's interface argument designates the target; the handles of
    // values passed by reference still reach the first caller's variables.
    TTrameAppel copie(ATrame);
    // A frame has 8 bytes before its arguments: 12 bytes of arguments need a frame of 20.
    if (copie.Taille() != m->FTaillePile + 8)
        throw ERangeError(QStringLiteral("Rejouer : la trame ne correspond pas à la méthode"));
    copie.SetAdresse(m->FOffsetInterface, ACible);
    // Declared methods start at number 3, so method 3 is entry 0 of the declaration.
    FDeclaration->Methodes[std::size_t(AMethode - 3)].Rejouer(copie, m);
    // The replay left its result in the copy. The register area goes back to the caller's frame,
    // while cell 0 is only returned, not written there.
    std::memcpy(ATrame.Registres(), copie.Registres(), 16);
    return int32_t(copie.LireCellule(0));
}

bool TConcentrateurDInterface::GetInterfaceEx(const TGUID& iid, void** obj)
{
    if (TObjetInterfacable::GetInterfaceEx(iid, obj))
        return true;
    if (FInfo && FProxy && iid == FDeclaration->Guid) {
        *obj = FProxy->PourGuid();
        // The proxy has no count of its own, so the reference handed out is taken on the
        // concentrator.
        _AddRef();
        return true;
    }
    return false;
}

} // namespace sorv

// ------------------------------------------------------- declared services

#include "core/invoke/ServiceInvocable.h"

namespace sorv {

const TTypeInfo* CreerTypeInfoInterface(const TGUID& AGuid)
{
    static std::mutex m;
    static auto* cache = new QHash<TGUID, const TTypeInfo*>;
    std::lock_guard g(m);
    if (const TTypeInfo* t = cache->value(AGuid))
        return t;
    auto* t = new TTypeInfo;
    t->Kind = TTypeKind::tkInterface;
    // With no declaration to name the interface, the GUID's text serves as its name.
    t->Nom = AGuid.ToString();
    t->Taille = sizeof(void*);
    t->Guid = AGuid;
    cache->insert(AGuid, t);
    return t;
}

namespace detail {

void ErreurTrame(const TInfoParametreServiceInvocable* p)
{
    throw EInfoServiceInvocable(
        Format(QStringLiteral("Le paramètre %s ne peut pas être placé dans la trame d'appel"), {p->FNom}));
}

void VerifierNombreParametres(const TInfoMethodeServiceInvocable* AInfo, int32_t AAttendu)
{
    if (AInfo->GetNombreParametres() != AAttendu)
        throw EInfoServiceInvocable(
            Format(QStringLiteral("La méthode %s n'a pas les paramètres déclarés"), {AInfo->FNom}));
}

} // namespace detail
} // namespace sorv

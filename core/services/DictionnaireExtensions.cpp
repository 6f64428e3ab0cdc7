/*
 * Keeps a map from GUID to a counted reference and hands those references out on request. Each
 * entry also carries the interface pointer as given, which groups the GUIDs of one registration,
 * and a number, which tells a registration from a later one under the same GUID. Removals take
 * entries out of the map before the last reference goes, since a destructor may call back in. The
 * static half forwards to one lazily created instance and tolerates its being gone at exit.
 */
#include "core/services/DictionnaireExtensions.h"

#include "core/services/OptionsLibrairies.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <unistd.h>
#include <sys/syscall.h>

namespace sorv {

SORV_DEFINIR_CLASSE(EDoublonExtension, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EInvalidCast, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TDictionnaireExtensions, TObject, nullptr, nullptr)

bool EstThreadPrincipal()
{
    // With an application object, its thread decides. Before one exists, Linux gives the process's
    // first thread a thread id equal to the process id, so equality identifies it.
    if (QCoreApplication* app = QCoreApplication::instance())
        return app->thread() == QThread::currentThread();
    return ::syscall(SYS_gettid) == ::getpid();
}

TDictionnaireExtensions::~TDictionnaireExtensions()
{
    ViderExtensions();
}

uint64_t TDictionnaireExtensions::Ajouter(const TGUID& AGuid, IInterface* AInterface, const void* AIdentite)
{
    if (FExtensions.contains(AGuid))
        throw EDoublonExtension(SDoublonExtension);
    // The counter only grows, even across removals: a GUID registered as 1, removed, then
    // registered again gets 2, and a token still holding 1 no longer matches.
    FExtensions.insert(AGuid, TEntree{IPtr<IInterface>(AInterface), AIdentite, ++FDernierNumero});
    return FDernierNumero;
}

IPtr<IInterface> TDictionnaireExtensions::GetExtension(const TGUID& AGuid) const
{
    // An unknown GUID yields a default entry, whose reference is nil.
    return FExtensions.value(AGuid).Reference;
}

void TDictionnaireExtensions::SupprimerExtension(const TGUID& AGuid)
{
    const TEntree entree = FExtensions.take(AGuid);
    IPtr<IInterface> garde = entree.Reference;
    // Reached for an unknown GUID, or for one registered with a nil interface, whose entry is
    // already out.
    if (!garde)
        return;
    // Keys are gathered first because removing from the hash would invalidate the iterator walking
    // it. If A and B share a pointer and C has another, removing A also removes B and leaves C.
    QList<TGUID> memes;
    for (auto it = FExtensions.cbegin(); it != FExtensions.cend(); ++it)
        if (it.value().Identite == entree.Identite)
            memes.append(it.key());
    for (const TGUID& g : memes)
        FExtensions.remove(g);
    Relacher(std::move(garde));
}

bool TDictionnaireExtensions::RetirerEnregistrement(const TGUID& AGuid, uint64_t ANumero)
{
    const auto it = FExtensions.constFind(AGuid);
    if (it == FExtensions.cend() || it.value().Numero != ANumero)
        return false;
    IPtr<IInterface> garde = FExtensions.take(AGuid).Reference;
    Relacher(std::move(garde));
    return true;
}

void TDictionnaireExtensions::Relacher(IPtr<IInterface> AReference)
{
    // The extra count calls cancel out; they run while AReference still holds the object.
    if (AReference && OptionsLibrairies().Extensions.VerifierComptageReference) {
        AReference->_AddRef();
        AReference->_Release();
    }
    // Dropping the reference destroys the implementation when it was the
    // last one; the entry is already out, so its destructor may come back.
}

void TDictionnaireExtensions::ViderExtensions()
{
    // Released outside the map: a destructor may come back to the registry.
    QHash<TGUID, TEntree> anciennes;
    anciennes.swap(FExtensions);
    anciennes.clear();
}

QString TDictionnaireExtensions::FormatterExtensions() const
{
    QStringList noms;
    for (auto it = FExtensions.cbegin(); it != FExtensions.cend(); ++it) {
        // An implementation that is not a TObject has no class name here and shows as an empty
        // pair of quotes. The order follows the hash, not registration.
        auto* o = dynamic_cast<TObject*>(it.value().Reference.get());
        noms.append(QLatin1Char('"') + (o ? o->ClassName() : QString()) + QLatin1Char('"'));
    }
    return noms.join(QLatin1String(", "));
}

// ------------------------------------------------------------------ singleton

namespace {
TDictionnaireExtensions* gDictionnaire = nullptr;
} // namespace

TDictionnaireExtensions& TSingletonDictionnaireExtensions::Dictionnaire()
{
    // Finaliser resets the pointer, so a call made after it builds a new, empty registry.
    if (!gDictionnaire) {
        gDictionnaire = new TDictionnaireExtensions;
        Enregistrer(&TSingletonDictionnaireExtensions::Finaliser);
    }
    return *gDictionnaire;
}

void TSingletonDictionnaireExtensions::Finaliser()
{
    TDictionnaireExtensions* d = gDictionnaire;
    // Cleared before the delete, so that a token ended by a destructor running inside it finds nil
    // and returns without touching the dying map.
    gDictionnaire = nullptr;
    delete d;
}

IPtr<IInterface> TSingletonDictionnaireExtensions::GetExtension(const TGUID& AGuid) noexcept
{
    // Building the registry may throw, which would end the program in a noexcept function. A
    // caller therefore cannot tell a failure or a wrong thread from a missing service.
    try {
        if (!EstThreadPrincipal())
            return {};
        return Dictionnaire().GetExtension(AGuid);
    } catch (...) {
        return {};
    }
}

void TSingletonDictionnaireExtensions::SupprimerExtension(const TGUID& AGuid)
{
    Dictionnaire().SupprimerExtension(AGuid);
}

void TSingletonDictionnaireExtensions::RetirerEnregistrements(const TEnregistrements& AEnregistrements)
{
    // A registry already finalised holds nothing left to remove.
    if (!gDictionnaire)
        return;
    // Last registered goes first; a number that no longer matches is passed over.
    for (auto it = AEnregistrements.rbegin(); it != AEnregistrements.rend(); ++it)
        gDictionnaire->RetirerEnregistrement(it->first, it->second);
}

void TSingletonDictionnaireExtensions::ViderExtensions()
{
    Dictionnaire().ViderExtensions();
}

QString TSingletonDictionnaireExtensions::FormatterExtensions()
{
    return Dictionnaire().FormatterExtensions();
}

} // namespace sorv

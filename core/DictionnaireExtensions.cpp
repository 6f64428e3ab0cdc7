/*
 * Keeps a registry of reference-counted interface objects under GUIDs, with one shared instance
 * created on first use and destroyed by Finaliser. An object may stand under several GUIDs, and
 * removing one of them removes them all. The singleton's methods forward to the shared instance;
 * its GetExtension also turns a call from another thread, or an exception, into an empty result.
 * The map has no lock, so changes must stay on the main thread.
 */
#include "core/DictionnaireExtensions.h"

#include "core/OptionsLibrairies.h"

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
    // With an application object, the main thread is the one that object belongs to. Without one,
    // the test relies on Linux giving the initial thread an id equal to the process id.
    if (QCoreApplication* app = QCoreApplication::instance())
        return app->thread() == QThread::currentThread();
    return ::syscall(SYS_gettid) == ::getpid();
}

TDictionnaireExtensions::~TDictionnaireExtensions()
{
    ViderExtensions();
}

void TDictionnaireExtensions::AjouterExtension(const TGUID& AGuid, IInterface* AInterface)
{
    // Checked first because QHash::insert would silently replace the registered object.
    if (FExtensions.contains(AGuid))
        throw EDoublonExtension(SDoublonExtension);
    FExtensions.insert(AGuid, IPtr<IInterface>(AInterface));
}

void TDictionnaireExtensions::AjouterExtension(std::initializer_list<TGUID> AGuids, IInterface* AInterface)
{
    // GUIDs are added one by one: if the third is a duplicate, the exception leaves the first two
    // registered.
    for (const TGUID& g : AGuids)
        AjouterExtension(g, AInterface);
}

IPtr<IInterface> TDictionnaireExtensions::GetExtension(const TGUID& AGuid) const
{
    // An unknown GUID gives an empty pointer, not an exception.
    return FExtensions.value(AGuid);
}

void TDictionnaireExtensions::SupprimerExtension(const TGUID& AGuid)
{
    // garde keeps the object alive while its other entries go, so the address compared below stays
    // valid.
    IPtr<IInterface> garde = FExtensions.take(AGuid);
    if (!garde)
        return;
    // Keys are collected before removal because removing during the walk would invalidate the
    // iterator. For an object under A, B and C, removing A leaves B and C to collect.
    QList<TGUID> memes;
    for (auto it = FExtensions.cbegin(); it != FExtensions.cend(); ++it)
        if (it.value().get() == garde.get())
            memes.append(it.key());
    for (const TGUID& g : memes)
        FExtensions.remove(g);
    if (OptionsLibrairies().Extensions.VerifierComptageReference) {
        // The pair leaves the count unchanged, and garde's own reference keeps this _Release from
        // being the last.
        garde->_AddRef();
        garde->_Release();
    }
    // Dropping garde destroys the implementation when this was the last reference.
}

void TDictionnaireExtensions::ViderExtensions()
{
    // Released outside the map: a destructor may come back to the registry.
    QHash<TGUID, IPtr<IInterface>> anciennes;
    // A destructor that comes back finds an empty map, and anything it registers stays in
    // FExtensions after this call.
    anciennes.swap(FExtensions);
    anciennes.clear();
}

QString TDictionnaireExtensions::FormatterExtensions() const
{
    QStringList noms;
    for (auto it = FExtensions.cbegin(); it != FExtensions.cend(); ++it) {
        // An implementation not derived from TObject appears as "". The order is that of the hash,
        // not of registration.
        auto* o = dynamic_cast<TObject*>(it.value().get());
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
    if (!gDictionnaire) {
        gDictionnaire = new TDictionnaireExtensions;
        // Done for each new instance, so one created again after Finaliser is registered for
        // destruction as well.
        Enregistrer(&TSingletonDictionnaireExtensions::Finaliser);
    }
    return *gDictionnaire;
}

void TSingletonDictionnaireExtensions::Finaliser()
{
    TDictionnaireExtensions* d = gDictionnaire;
    // Cleared before the delete: an extension's destructor that calls the singleton gets a new
    // dictionary, not the one being destroyed.
    gDictionnaire = nullptr;
    delete d;
}

void TSingletonDictionnaireExtensions::AjouterExtension(const TGUID& AGuid, IInterface* AInterface)
{
    Dictionnaire().AjouterExtension(AGuid, AInterface);
}

void TSingletonDictionnaireExtensions::AjouterExtension(std::initializer_list<TGUID> AGuids,
                                                        IInterface* AInterface)
{
    Dictionnaire().AjouterExtension(AGuids, AInterface);
}

IPtr<IInterface> TSingletonDictionnaireExtensions::GetExtension(const TGUID& AGuid) noexcept
{
    // Creating the dictionary can throw, and an exception leaving a noexcept function would end
    // the process. The thread test comes first, so other threads never touch the map.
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

void TSingletonDictionnaireExtensions::ViderExtensions()
{
    Dictionnaire().ViderExtensions();
}

QString TSingletonDictionnaireExtensions::FormatterExtensions()
{
    // Even this query creates the instance when there is none, and then returns an empty string.
    return Dictionnaire().FormatterExtensions();
}

} // namespace sorv

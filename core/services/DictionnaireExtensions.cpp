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
    if (QCoreApplication* app = QCoreApplication::instance())
        return app->thread() == QThread::currentThread();
    return ::syscall(SYS_gettid) == ::getpid();
}

TDictionnaireExtensions::~TDictionnaireExtensions()
{
    ViderExtensions();
}

void TDictionnaireExtensions::Ajouter(const TGUID& AGuid, IInterface* AInterface, const void* AIdentite)
{
    if (FExtensions.contains(AGuid))
        throw EDoublonExtension(SDoublonExtension);
    FExtensions.insert(AGuid, TEntree{IPtr<IInterface>(AInterface), AIdentite});
}

IPtr<IInterface> TDictionnaireExtensions::GetExtension(const TGUID& AGuid) const
{
    return FExtensions.value(AGuid).Reference;
}

void TDictionnaireExtensions::SupprimerExtension(const TGUID& AGuid)
{
    const TEntree entree = FExtensions.take(AGuid);
    IPtr<IInterface> garde = entree.Reference;
    if (!garde)
        return;
    QList<TGUID> memes;
    for (auto it = FExtensions.cbegin(); it != FExtensions.cend(); ++it)
        if (it.value().Identite == entree.Identite)
            memes.append(it.key());
    for (const TGUID& g : memes)
        FExtensions.remove(g);
    if (OptionsLibrairies().Extensions.VerifierComptageReference) {
        garde->_AddRef();
        garde->_Release();
    }
    // Dropping garde destroys the implementation when this was the last reference.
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
    if (!gDictionnaire) {
        gDictionnaire = new TDictionnaireExtensions;
        Enregistrer(&TSingletonDictionnaireExtensions::Finaliser);
    }
    return *gDictionnaire;
}

void TSingletonDictionnaireExtensions::Finaliser()
{
    TDictionnaireExtensions* d = gDictionnaire;
    gDictionnaire = nullptr;
    delete d;
}

IPtr<IInterface> TSingletonDictionnaireExtensions::GetExtension(const TGUID& AGuid) noexcept
{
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
    return Dictionnaire().FormatterExtensions();
}

} // namespace sorv

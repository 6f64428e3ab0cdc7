#pragma once
// The extension registry: components offer a service by registering an
// implementation under its interface's GUID and find each other's services
// by GUID, never by class. A lower layer that needs a higher layer's service
// asks here at each use and skips its step when nothing is registered.

#include "core/object/ClasseFinalisable.h"
#include "core/object/SysUtils.h"

#include <QHash>
#include <QList>
#include <initializer_list>

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(EDoublonExtension, Exception)
inline const QString SDoublonExtension = QStringLiteral("Doublons non autorisés");

// The thread that runs the Qt event loop (the process's first thread while
// no QCoreApplication exists).
bool EstThreadPrincipal();

class TDictionnaireExtensions : public TObject {
    SORV_CLASSE(TDictionnaireExtensions, TObject)

    TDictionnaireExtensions() = default;
    ~TDictionnaireExtensions() override;
    TDictionnaireExtensions(const TDictionnaireExtensions&) = delete;
    TDictionnaireExtensions& operator=(const TDictionnaireExtensions&) = delete;

    // A GUID already registered raises EDoublonExtension and changes nothing.
    // The reference's identity is the interface pointer as given: two
    // interfaces of one object are two registrations.
    template <class I>
    void AjouterExtension(const TGUID& AGuid, I* AInterface)
    {
        Ajouter(AGuid, AInterface, static_cast<const void*>(AInterface));
    }
    // Registers in order; a duplicate stops the loop, earlier ones stay.
    template <class I>
    void AjouterExtension(std::initializer_list<TGUID> AGuids, I* AInterface)
    {
        for (const TGUID& g : AGuids)
            AjouterExtension(g, AInterface);
    }
    IPtr<IInterface> GetExtension(const TGUID& AGuid) const;
    // Removes AGuid and every GUID registered with the same reference.
    void SupprimerExtension(const TGUID& AGuid);
    void ViderExtensions();
    // Diagnostic: "TA", "TB" (class names of the implementations).
    QString FormatterExtensions() const;
    int32_t Nombre() const { return int32_t(FExtensions.size()); }

private:
    struct TEntree {
        IPtr<IInterface> Reference;
        const void* Identite = nullptr;
    };
    void Ajouter(const TGUID& AGuid, IInterface* AInterface, const void* AIdentite);
    QHash<TGUID, TEntree> FExtensions;
};

// One process-wide registry, created on first use and finalised at exit.
// GetExtension answers nil, without looking, off the main thread and never
// raises.
class TSingletonDictionnaireExtensions : public TClasseFinalisable {
public:
    template <class I>
    static void AjouterExtension(const TGUID& AGuid, I* AInterface)
    {
        Dictionnaire().AjouterExtension(AGuid, AInterface);
    }
    template <class I>
    static void AjouterExtension(std::initializer_list<TGUID> AGuids, I* AInterface)
    {
        Dictionnaire().AjouterExtension(AGuids, AInterface);
    }
    static IPtr<IInterface> GetExtension(const TGUID& AGuid) noexcept;
    static void SupprimerExtension(const TGUID& AGuid);
    static void ViderExtensions();
    static QString FormatterExtensions();

private:
    static TDictionnaireExtensions& Dictionnaire();
    static void Finaliser();
};

SORV_DECLARER_EXCEPTION_SIMPLE(EInvalidCast, Exception)
inline const QString SInterfaceNonSupportee = QStringLiteral("Interface non supportée");

// The accessor pattern: the service registered under I's GUID as I, or nil.
// A registered object that does not implement I raises EInvalidCast.
template <class I>
IPtr<I> GetExtensionTypee()
{
    IPtr<IInterface> x = TSingletonDictionnaireExtensions::GetExtension(I::IID);
    if (!x)
        return {};
    IPtr<I> r = Query<I>(x.get());
    if (!r)
        throw EInvalidCast(SInterfaceNonSupportee);
    return r;
}

template <class I>
bool TryGetExtensionTypee(IPtr<I>& AService)
{
    AService = GetExtensionTypee<I>();
    return bool(AService);
}

} // namespace sorv

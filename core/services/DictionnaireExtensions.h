#pragma once
// The extension registry: components offer a service by registering an
// implementation under its interface's GUID and find each other's services
// by GUID, never by class. A lower layer that needs a higher layer's service
// asks here at each use and skips its step when nothing is registered.

#include "core/invoke/Crochets.h"
#include "core/object/ClasseFinalisable.h"
#include "core/object/SysUtils.h"

#include <QHash>
#include <QList>
#include <initializer_list>
#include <utility>
#include <vector>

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
    // As AjouterExtension, and answers the number of this registration, by
    // which RetirerEnregistrement finds it again.
    template <class I>
    uint64_t Enregistrer(const TGUID& AGuid, I* AInterface)
    {
        return Ajouter(AGuid, AInterface, static_cast<const void*>(AInterface));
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
    // Removes AGuid only while it still holds registration ANumero: a token
    // never removes what someone else registered since. False when it did not.
    bool RetirerEnregistrement(const TGUID& AGuid, uint64_t ANumero);
    void ViderExtensions();
    // Diagnostic: "TA", "TB" (class names of the implementations).
    QString FormatterExtensions() const;
    int32_t Nombre() const { return int32_t(FExtensions.size()); }

private:
    struct TEntree {
        IPtr<IInterface> Reference;
        const void* Identite = nullptr;
        uint64_t Numero = 0;
    };
    uint64_t Ajouter(const TGUID& AGuid, IInterface* AInterface, const void* AIdentite);
    void Relacher(IPtr<IInterface> AReference);
    QHash<TGUID, TEntree> FExtensions;
    uint64_t FDernierNumero = 0;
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
    // Registers and answers the token that ends this registration, and only
    // it: ending it twice, after a removal by hand or after the registry's
    // own end changes nothing. A list that meets a duplicate raises
    // EDoublonExtension and leaves none of its GUIDs registered.
    template <class I>
    [[nodiscard]] static TAbonnement EnregistrerExtension(const TGUID& AGuid, I* AInterface)
    {
        return EnregistrerExtension({AGuid}, AInterface);
    }
    template <class I>
    [[nodiscard]] static TAbonnement EnregistrerExtension(std::initializer_list<TGUID> AGuids, I* AInterface)
    {
        TEnregistrements faits;
        try {
            for (const TGUID& g : AGuids)
                faits.push_back({g, Dictionnaire().Enregistrer(g, AInterface)});
        } catch (...) {
            RetirerEnregistrements(faits);
            throw;
        }
        return TAbonnement([faits = std::move(faits)] { RetirerEnregistrements(faits); });
    }
    static IPtr<IInterface> GetExtension(const TGUID& AGuid) noexcept;
    static void SupprimerExtension(const TGUID& AGuid);
    static void ViderExtensions();
    static QString FormatterExtensions();

private:
    using TEnregistrements = std::vector<std::pair<TGUID, uint64_t>>;
    static TDictionnaireExtensions& Dictionnaire();
    static void RetirerEnregistrements(const TEnregistrements& AEnregistrements);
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

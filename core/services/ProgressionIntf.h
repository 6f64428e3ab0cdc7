#pragma once
// What the core needs of the skinned user interface: progress indicators,
// wait windows and the factory that creates them. Nothing is shown while no
// user interface is registered. The skin manager itself (IGestionSkin) is
// declared in ui/: it deals in widgets the core never sees.

#include "core/services/DictionnaireExtensions.h"

class QObject;

namespace sorv {

// A progress window as its users see it; a caller may hand one to a long
// operation (none means no display).
struct IProgression : virtual IInterface {
    SORV_IID(IInterface, "{6690DAC9-3298-4B0B-85A8-3BD4688EC613}")
    // The Interrompre button was pressed.
    virtual bool EstInterrompu() = 0;
    virtual void SetTexte(const QString& ATexte) = 0;
    virtual void SetTexteInfoProgression(const QString& ATexte) = 0;
    virtual void SetValeur(uint32_t AValeur) = 0;
    virtual void SetValeurMin(uint32_t AValeur) = 0;
    virtual void SetValeurMax(uint32_t AValeur) = 0;
    virtual void Avancer(uint32_t APas) = 0;
    // The option bits (interruptible 1, endless 2, counting down 4, ...).
    virtual void SetOptions(uint8_t AOptions) = 0;
    virtual uint8_t GetOptions() = 0;
    virtual void Afficher() = 0;
    virtual void Masquer() = 0;

    // The steps of the base file operations, in the window's terms.
    void Reinitialiser()
    {
        SetValeurMin(0);
        SetValeur(0);
    }
    void SetMaximum(int32_t AMaximum) { SetValeurMax(AMaximum > 0 ? uint32_t(AMaximum) : 0); }
    void Demarrer() { Afficher(); }
    void Terminer() { Masquer(); }
};

struct IFichePatienceVcl : virtual IInterface {
    SORV_IID(IInterface, "{226A31AD-C1CD-4271-9A20-A67088FF99DE}")
    virtual void Afficher() = 0;
    // Closes the window; the holder then releases it.
    virtual void Fermer() = 0;
};

struct IFabriquePatience : virtual IInterface {
    SORV_IID(IInterface, "{3B8F1D52-6A0E-4C7B-9E21-5D4A7C0F8B36}")
    // The window that owns wait windows (null when none).
    virtual QObject* GetFenetreProprietaire() = 0;
    virtual IPtr<IFichePatienceVcl> CreerPatience(QObject* AProprietaire, const QString& ATexte, int32_t AGenre) = 0;
};

// The wait-window factory, none when not registered.
inline IPtr<IFabriquePatience> FabriquePatience()
{
    IPtr<IFabriquePatience> g;
    TryGetExtensionTypee(g);
    return g;
}

// A skinned wait window showing the text; none without a skin service.
inline void CreerPatienceSkin(QObject* AProprietaire, const QString& ATexte, int32_t AGenre,
                              IPtr<IFichePatienceVcl>& AFenetre)
{
    AFenetre = nullptr;
    if (IPtr<IFabriquePatience> g = FabriquePatience())
        AFenetre = g->CreerPatience(AProprietaire, ATexte, AGenre);
}

} // namespace sorv

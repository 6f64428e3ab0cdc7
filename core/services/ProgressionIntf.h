#pragma once
// What the core needs of the skinned user interface: progress indicators,
// wait windows and the factory that creates them. Nothing is shown while no
// user interface is registered. The skin manager itself (IGestionSkin) is
// declared in ui/: it deals in widgets the core never sees.

#include "core/services/DictionnaireExtensions.h"

class QObject;

namespace sorv {

// Handed by a caller to a long operation; none means no display.
struct IProgression : virtual IInterface {
    SORV_IID(IInterface, "{6C1E0B5A-3F47-4E2B-9A0D-7B5E2C8F4D13}")
    virtual void SetTexte(const QString& ATexte) = 0;
    virtual void Reinitialiser() = 0;
    virtual void SetMaximum(int32_t AMaximum) = 0;
    virtual void Demarrer() = 0;
    virtual void Avancer(int32_t AValeur) = 0;
    virtual void Terminer() = 0;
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

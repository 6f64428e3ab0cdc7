#pragma once
// The wait-window factory the core looks up: each window is a skinned
// progress window (skin 1 of the skin manager) held by the returned
// reference and freed with its last holder.

#include "core/object/ObjetInterfacable.h"
#include "core/services/ProgressionIntf.h"

#include <QPointer>

#include <memory>

namespace sorv {

class TKorSkinPatience;

class TFichePatienceSkin : public TObjetInterfacable, public virtual IFichePatienceVcl, public virtual IProgression {
    SORV_CLASSE(TFichePatienceSkin, TObjetInterfacable)
    SORV_INTERFACES(IFichePatienceVcl, IProgression)

    // AOptions: the progress window's option bits.
    TFichePatienceSkin(QObject* AProprietaire, const QString& ATexte, uint8_t AOptions);
    ~TFichePatienceSkin() override;
    TKorSkinPatience* Fenetre() const { return FFenetre; }

    // IFichePatienceVcl
    void Afficher() override;
    void Fermer() override;
    // IProgression (Afficher above serves both)
    bool EstInterrompu() override;
    void SetTexte(const QString& ATexte) override;
    void SetTexteInfoProgression(const QString& ATexte) override;
    void SetValeur(uint32_t AValeur) override;
    void SetValeurMin(uint32_t AValeur) override;
    void SetValeurMax(uint32_t AValeur) override;
    void Avancer(uint32_t APas) override;
    void SetOptions(uint8_t AOptions) override;
    uint8_t GetOptions() override;
    void Masquer() override;

private:
    QPointer<TKorSkinPatience> FFenetre;
};

class TFabriquePatienceSkin : public TObjetInterfacable, public virtual IFabriquePatience {
    SORV_CLASSE(TFabriquePatienceSkin, TObjetInterfacable)
    SORV_INTERFACES(IFabriquePatience)

    TFabriquePatienceSkin() : TObjetInterfacable(true) {}
    QObject* GetFenetreProprietaire() override { return nullptr; }
    IPtr<IFichePatienceVcl> CreerPatience(QObject* AProprietaire, const QString& ATexte, int32_t AGenre) override;
};

} // namespace sorv

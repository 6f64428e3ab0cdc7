#pragma once
// What the main server announced about its published base: name, identifier
// and whether it is loaded, with a change event for the windows.

#include "core/invoke/InvocateurMultiple.h"
#include "core/object/ObjetInterfacable.h"

namespace sorv {

enum class TypeEventInfosBasePublieeServeur : uint8_t { IBPS_NomBaseChange, IBPS_EtatChargeChange };
SORV_TYPEINFO_ENUM(TypeEventInfosBasePublieeServeur, "IBPS_NomBaseChange", "IBPS_EtatChargeChange")

struct IInfosBasePublieeServeur : virtual IInterface {
    SORV_IID(IInterface, "{5B5CFB38-0949-4BF0-827B-2ED9464F67EC}")
    virtual bool GetEtatCharge() = 0;
    virtual void SetEtatCharge(bool AValeur) = 0;
    virtual QString GetNomBase() = 0;
    virtual void SetNomBase(const QString& AValeur) = 0;
    virtual QString GetIdentifiantBase() = 0;
    virtual void SetIdentifiantBase(const QString& AValeur) = 0;
};

SORV_TYPE_EVENEMENT(TInfosBasePublieeServeurChangeEvent, IInfosBasePublieeServeur* AInfosBasePublieeServeur,
                    TypeEventInfosBasePublieeServeur ATypeEvent)

class TImplInfosBasePublieeServeur : public TObjetInterfacable, public virtual IInfosBasePublieeServeur {
    SORV_CLASSE(TImplInfosBasePublieeServeur, TObjetInterfacable)
    SORV_INTERFACES(IInfosBasePublieeServeur)

public:
    // The manager carries the change event; it must outlive this object.
    explicit TImplInfosBasePublieeServeur(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs);

    // IInfosBasePublieeServeur: the setters publish only a real change
    // (the identifier publishes nothing).
    bool GetEtatCharge() override { return FEtatCharge; }
    void SetEtatCharge(bool AValeur) override;
    QString GetNomBase() override { return FNomBase; }
    void SetNomBase(const QString& AValeur) override;
    QString GetIdentifiantBase() override { return FIdentifiantBase; }
    void SetIdentifiantBase(const QString& AValeur) override { FIdentifiantBase = AValeur; }

private:
    void Publier(TypeEventInfosBasePublieeServeur ATypeEvent);

    bool FEtatCharge = false;
    QString FNomBase;
    QString FIdentifiantBase;
    TGestionnaireInvocateursMultiples* FGestionnaireInvocateurs;
};

// The published base's server profile, one ident for the process (0 at
// start). The number is that of the users base's server-profile article
// holding the ident; 0 when there is none.
uint32_t GetNumeroProfilServeurBasePubliee();
void SetIdentProfilServeurBasePubliee(uint32_t ANumero);

} // namespace sorv

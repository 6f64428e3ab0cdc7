#pragma once
// The listener settings in the settings document: the section
// "ParametresConnexionServeur" (dead-client disconnection, UDP activation,
// UDP and TCP ports). Reading applies what is stored and leaves the rest;
// writing recreates the section and saves the document.

#include "core/object/ObjetInterfacable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"

namespace sorv {

class TKorServeur;

inline const QString SectionParametresConnexionServeur = QStringLiteral("ParametresConnexionServeur");

struct IStockageParametresConnexionServeur : virtual IInterface {
    SORV_IID(IInterface, "{2C8F3D61-5B0E-4E27-9A4C-7D1E6B3F0A92}")
    virtual void Lire(TKorServeur& AServeur) = 0;
    virtual void Ecrire(TKorServeur& AServeur) = 0;
};

class TStockageParametresConnexionServeur : public TObjetInterfacable,
                                            public virtual IStockageParametresConnexionServeur {
    SORV_CLASSE(TStockageParametresConnexionServeur, TObjetInterfacable)
    SORV_INTERFACES(IStockageParametresConnexionServeur)

public:
    explicit TStockageParametresConnexionServeur(IPersistanceParametresApplicatif* APersistance);

    // IStockageParametresConnexionServeur
    void Lire(TKorServeur& AServeur) override;
    void Ecrire(TKorServeur& AServeur) override;

private:
    IPtr<IPersistanceParametresApplicatif> FPersistance;
};

// The registered storage, or nil.
IPtr<IStockageParametresConnexionServeur> StockageParametresConnexionServeur();

} // namespace sorv

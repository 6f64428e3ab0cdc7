#pragma once
// The listener settings in the settings document: the section
// "ParametresConnexionServeur" (dead-client disconnection, UDP activation,
// UDP and TCP ports). Reading applies what is stored and leaves the rest;
// writing recreates the section and saves the document.

#include "core/object/ObjetInterfacable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "net/roles/KorServeur.h"

namespace sorv {

inline const QString SectionParametresConnexionServeur = QStringLiteral("ParametresConnexionServeur");

struct IStockageParametresConnexionServeur : virtual IInterface {
    SORV_IID(IInterface, "{2C8F3D61-5B0E-4E27-9A4C-7D1E6B3F0A92}")
    // The values pass through the server's interface; a nil server is left.
    virtual void Lire(IServeur* Serveur) = 0;
    virtual void Ecrire(IServeur* Serveur) = 0;
    // The same for a server role at hand.
    void Lire(TKorServeur& AServeur) { Lire(static_cast<IServeur*>(&AServeur)); }
    void Ecrire(TKorServeur& AServeur) { Ecrire(static_cast<IServeur*>(&AServeur)); }
};

class TStockageParametresConnexionServeur : public TObjetInterfacable,
                                            public virtual IStockageParametresConnexionServeur {
    SORV_CLASSE(TStockageParametresConnexionServeur, TObjetInterfacable)
    SORV_INTERFACES(IStockageParametresConnexionServeur)

public:
    explicit TStockageParametresConnexionServeur(IPersistanceParametresApplicatif* APersistance);

    // IStockageParametresConnexionServeur
    using IStockageParametresConnexionServeur::Ecrire;
    using IStockageParametresConnexionServeur::Lire;
    void Lire(IServeur* Serveur) override;
    void Ecrire(IServeur* Serveur) override;

private:
    IPtr<IPersistanceParametresApplicatif> FPersistance;
};

// The registered storage, or nil.
IPtr<IStockageParametresConnexionServeur> StockageParametresConnexionServeur();

} // namespace sorv

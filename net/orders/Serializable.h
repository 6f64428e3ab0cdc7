#pragma once
// Serialisable objects whose data are typed parameters, one per published
// property of the class, in declaration order. Network orders are built on
// them: what travels is the list of parameters.

#include "core/params/Parametre.h"
#include "core/params/ProprietesPubliees.h"

#include <vector>

namespace sorv {

// Extension of a class's entry: the parameter instantiators of its
// published properties, in order.
struct IInstanciateurParametres : virtual IInterface {
    SORV_IID(IInterface, "{AD956616-1388-44EB-856F-2999D8559100}")
    virtual int32_t Nombre() = 0;
    virtual QString Nom(int32_t AIndice) = 0;
    virtual IPtr<ICustomParametre> CreerParametre(int32_t AIndice) = 0;
};

class TInstanciateurParametres : public TObjetInterfacable, public virtual IInstanciateurParametres {
    SORV_CLASSE(TInstanciateurParametres, TObjetInterfacable)
    SORV_INTERFACES(IInstanciateurParametres)

    TInstanciateurParametres() : TObjetInterfacable(true) {}

    void Ajouter(const QString& ANom, IInstanciateurParametre* AInstanciateur);
    int32_t Nombre() override { return int32_t(FPaires.size()); }
    QString Nom(int32_t AIndice) override;
    IPtr<ICustomParametre> CreerParametre(int32_t AIndice) override;

private:
    struct TPaire {
        QString Nom;
        IPtr<IInstanciateurParametre> Instanciateur;
    };
    std::vector<TPaire> FPaires;
};

class TSerializable : public TObjetSerialisable {
    SORV_CLASSE(TSerializable, TObjetSerialisable)

    explicit TSerializable(bool AAutoLiberation);

    bool GetInterfaceEx(const TGUID& iid, void** obj) override;

    // Creation goes through New<T>: the parameters are made once the object
    // is complete (its class is known then).
    void AfterConstruction();

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

    // The class's entry, with its parameter instantiators declared on first
    // request; raises when a property's type has no parameter class.
    static IPtr<IMetaInfoClasse> DeclarerMetaInfoClasseSerializable(const TClasse& AClasse);
    static void DeclarerClassesParametres();
    static void DeclarerParametres(const TClasse& AClasse, TInstanciateurParametres* AListe);

    // Parameters by number (their position among the published properties).
    int32_t NombreParametres() const { return int32_t(FParametres.size()); }
    TCustomParametre* Parametre(int32_t ANumero) const;
    QString GetParametreString(int32_t ANumero) const;
    void SetParametreString(int32_t ANumero, const QString& AValeur);
    IPtr<IInterface> GetParametreInterface(int32_t ANumero) const;
    void SetParametreInterface(int32_t ANumero, IInterface* AValeur);

    // Tracing (the trace flag lives in a companion made on first use).
    bool GetAvecTrace();
    void SetAvecTrace(bool AValeur);
    virtual QString TracerEntete(TCustomTraceur* ATraceur);
    virtual QString TracerContenu(bool ADetaille, TCustomTraceur* ATraceur);
    virtual QString Tracer(bool ADetaille, TCustomTraceur* ATraceur);
    virtual QString TracerResume();

protected:
    ~TSerializable() override;
    void CreerParametres();

    std::vector<IPtr<ICustomParametre>> FParametres;

private:
    TCustomTracable* Tracable();
    TCustomTracable* FTracable = nullptr; // owned
};

} // namespace sorv

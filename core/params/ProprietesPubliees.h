#pragma once
// Published properties: what a class publishes (name, type name, type
// kind, class), in declaration order with the ancestors' first. The
// network orders build their parameter lists from these lists.

#include "core/object/ObjetInterfacable.h"
#include "core/types/Traceur.h"
#include "core/types/TypeInfo.h"

#include <climits>
#include <vector>

namespace sorv {

// One published property as a class declares it.
struct TDeclarationPropriete {
    QString Nom;
    const TTypeInfo* Type = nullptr; // kind and name of the property's type
    const TClasse* Classe = nullptr; // a property of the class kind: its class (Type may stay null)
    int32_t Numero = INT_MIN;        // declared number; INT_MIN when none
    bool Stockee = true;             // False for a property declared not stored
};

// Declares the properties a class publishes itself (not its ancestors'),
// in declaration order. Called from the Register...Types functions.
void DeclarerProprietesPubliees(const TClasse& AClasse, std::vector<TDeclarationPropriete> AProprietes);
// Every published property of a class: the ancestors' first.
std::vector<TDeclarationPropriete> ProprietesPubliees(const TClasse& AClasse);

class TProprietePubliee : public TObjetInterfacable {
    SORV_CLASSE(TProprietePubliee, TObjetInterfacable)

    // Its list owns it.
    TProprietePubliee() : TObjetInterfacable(false) {}

    // The constructor from values; every construction goes through it.
    virtual void CreerDepuisValeurs(const TClasse* AClasseParente, const QString& ALibelle, const QString& ANomDuType,
                                    TTypeKind AType, const TClasse* AClasse, bool AEstStockee);
    // The constructor from a declared property.
    virtual void CreerDepuisPropriete(const TClasse* AClasseParente, const TDeclarationPropriete& APropriete);

    // The trace operations of ITracable. The interface itself is served by a
    // trace delegate made on first use: its counts and queries are the
    // delegate's, so releasing it never frees the property.
    virtual QString TracerEntete(TCustomTraceur* ATraceur);
    virtual QString TracerContenu(bool ADetaille, TCustomTraceur* ATraceur);
    virtual QString Tracer(bool ADetaille, TCustomTraceur* ATraceur);
    virtual QString TracerResume();
    bool GetAvecTrace();
    void SetAvecTrace(bool AValeur);

    bool GetInterfaceEx(const TGUID& iid, void** obj) override;

    const TClasse* ClasseParente = nullptr;
    QString Libelle;
    QString NomDuType;
    TTypeKind Type = TTypeKind::tkUnknown;
    // "Classe": named apart from the class token accessor Classe().
    const TClasse* ClassePropriete = nullptr;
    bool EstStockee = false;

protected:
    ~TProprietePubliee() override;

private:
    TCustomTracable* Tracable();
    TCustomTracable* FTracable = nullptr; // owned
};

// TProprietePubliee or a descendant.
using TypeClasseProprietePubliee = const TClasse*;

class TListeProprietesPubliees : public TObject {
    SORV_CLASSE(TListeProprietesPubliees, TObject)

    // AClasseElements: TProprietePubliee or a descendant (its factory makes
    // the elements); TProprietePubliee when null.
    TListeProprietesPubliees(const TClasse* AClasseParente, const TClasse* AClasseElements = nullptr);
    ~TListeProprietesPubliees() override;
    TListeProprietesPubliees(const TListeProprietesPubliees&) = delete;
    TListeProprietesPubliees& operator=(const TListeProprietesPubliees&) = delete;

    int32_t AjouterProprieteVide();

    int32_t Count() const { return int32_t(FElements.size()); }
    TProprietePubliee* operator[](int32_t i) const { return FElements[std::size_t(i)]; }

    const TClasse* FClasseParente;
    const TClasse* FClasseElements;

private:
    TProprietePubliee* CreerElement() const;
    std::vector<TProprietePubliee*> FElements;
};

} // namespace sorv

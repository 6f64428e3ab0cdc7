#pragma once
// The tree behind the tab strips: display objects in ordered collections,
// each possibly owning a child collection. A work group holds tabs, a tab
// holds displays. Each collection has a current object, changed by Activer
// (which asks every object concerned first) and by the update pass.

#include "core/object/ObjetInterfacable.h"
#include "ui/colour/UtilitairesCouleur.h"
#include "ui/skin/Bitmap.h"
#include "ui/skin/JeuxCouleurs.h"

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace sorv {

class TObjetAffichage;
class TCollectionAffichage;

struct TEtatObjetAffichage {
    bool Visible = true;
    bool Actif = true;
    bool Forcer = false;
};

enum class TypeChangementUpdateCollectionAffichage : uint8_t { CUCA_Structure, CUCA_Libelles };
struct TypeChangementsUpdateCollectionAffichage {
    uint8_t Bits = 0;
    void Ajouter(TypeChangementUpdateCollectionAffichage c) { Bits |= uint8_t(1u << uint8_t(c)); }
    bool Contient(TypeChangementUpdateCollectionAffichage c) const { return Bits & (1u << uint8_t(c)); }
    void Unir(TypeChangementsUpdateCollectionAffichage a) { Bits |= a.Bits; }
};

using TEvtMiseAJourObjetAffichage =
    std::function<void(TObject* AContexte, TObjetAffichage* AObjet, TEtatObjetAffichage& AEtat)>;
using TEvtActivationObjetAffichage = std::function<void(TObjetAffichage* AObjet, uint8_t AParametre, bool AEstCible)>;
using TEvtAvantActivationObjetAffichage =
    std::function<void(TObjetAffichage* AObjet, uint8_t AParametre, bool& AAutorise)>;
using TEvtDesactivationObjetAffichage = std::function<void(TObjetAffichage* AObjet, uint8_t AParametre)>;

// A translatable text: a reference to where its current value lives (the
// translation layer rewrites it), or null.
using TRefLibelle = const QString*;

class TObjetAffichage : public TObjetInterfacable {
    SORV_CLASSE(TObjetAffichage, TObjetInterfacable)

    explicit TObjetAffichage(const QString& AID);
    // Also joins ACollection; a duplicate identifier leaves it outside.
    TObjetAffichage(TCollectionAffichage* ACollection, const QString& AID);

    TCollectionAffichage* Collection() const { return FCollection; }
    const QString& ID() const { return FID; }
    const QString& Libelle() const { return FLibelle; }
    const QString& LibelleCourt() const { return FLibelleCourt; }
    const QString& Aide() const { return FAide; }
    void SetLibelles(TRefLibelle ALibelle, TRefLibelle ALibelleCourt, TRefLibelle AAide);
    // Reads the texts again from their references (after a change of language).
    void RechargerLibelles();
    bool Visible() const { return FVisible; }
    bool Actif() const { return FActif; }
    TCollectionAffichage* Enfants() const { return FEnfants.get(); }

    TEvtMiseAJourObjetAffichage OnMiseAJour;
    TEvtActivationObjetAffichage OnActivation;
    TEvtAvantActivationObjetAffichage OnAvantActivation;
    TEvtDesactivationObjetAffichage OnDesactivation;

    virtual TColor CouleurCourant() const = 0;
    virtual TColor CouleurDegrade() const;
    virtual TColor CouleurSelection() const;
    virtual TColor CouleurMenu() const;
    virtual const TBitmap* Image() { return nullptr; }

    int RangDansCollection() const;
    int RangVisible() const;
    bool EstCourant() const;
    TObjetAffichage* Parent() const;
    TObjetAffichage* Racine();

    bool Activer(bool AAvecParents, uint8_t AParametre);
    // The object to make current in place of AObjet, or null.
    static TObjetAffichage* ChercherRemplacant(TObjetAffichage* AObjet, bool ASansParent);

    // The collection's owner frees its objects through it.
    void Detacher() { FCollection = nullptr; }

protected:
    ~TObjetAffichage() override;
    // The child collection, owned and freed with the object.
    void SetEnfants(std::unique_ptr<TCollectionAffichage> AEnfants);

private:
    friend class TSetupObjetAffichage;
    friend class TCollectionAffichage;

    TCollectionAffichage* FCollection = nullptr;
    QString FID;
    QString FLibelle, FLibelleCourt, FAide;
    TRefLibelle FRefLibelle = nullptr, FRefLibelleCourt = nullptr, FRefAide = nullptr;
    bool FVisible = true;
    bool FActif = true;
    std::unique_ptr<TCollectionAffichage> FEnfants;
};

// The one way to change Visible and Actif from outside.
class TSetupObjetAffichage {
public:
    TSetupObjetAffichage() = delete;
    static void SetActif(TObjetAffichage* AObjet, bool AValeur) { AObjet->FActif = AValeur; }
    static void SetVisible(TObjetAffichage* AObjet, bool AValeur) { AObjet->FVisible = AValeur; }
};

class TCollectionAffichage {
public:
    // AOwner: the display object (or other object) that owns the collection.
    explicit TCollectionAffichage(void* AOwner, TObjetAffichage* AObjetProprietaire = nullptr)
        : FOwner(AOwner), FObjetProprietaire(AObjetProprietaire)
    {
    }
    virtual ~TCollectionAffichage();
    TCollectionAffichage(const TCollectionAffichage&) = delete;
    TCollectionAffichage& operator=(const TCollectionAffichage&) = delete;

    void* Owner() const { return FOwner; }
    // The owner when it is a display object.
    TObjetAffichage* ObjetProprietaire() const { return FObjetProprietaire; }

    // Index, or -1 when the identifier is already there (or invalid) and
    // the object stays outside.
    int Ajouter(TObjetAffichage* AObjet);
    int Inserer(TObjetAffichage* AObjet, int AIndex);
    // Removes without freeing; the new count.
    int Supprimer(TObjetAffichage* AObjet);
    int IndexOf(const TObjetAffichage* AObjet) const;
    int Nombre() const { return int(FList.size()); }
    int NombreVisibles() const;
    TObjetAffichage* GetItemFromIndex(int AIndex) const;
    TObjetAffichage* GetItemFromID(const QString& AID) const;

    TObjetAffichage* ObjetAffichageCourant() const { return FObjetAffichageCourant; }
    void SetObjetAffichageCourant(TObjetAffichage* AObjet) { FObjetAffichageCourant = AObjet; }

    void Update(TObject* AContexte, TypeChangementsUpdateCollectionAffichage& AChangements);

    static QString FabriqueAdresse(const QString& AAdresse, const QString& AID);
    static QStringList SplitAdresse(const QString& AAdresse);
    static bool IDValide(const QString& AID) { return !AID.contains(QLatin1Char('.')); }

private:
    std::vector<TObjetAffichage*> FList; // owned
    void* FOwner;
    TObjetAffichage* FObjetProprietaire;
    TObjetAffichage* FObjetAffichageCourant = nullptr;
};

class TOnglets;
class TAffichages;
class TOnglet;
class TAffichage;

class TGroupeDeTravail : public TObjetAffichage {
    SORV_CLASSE(TGroupeDeTravail, TObjetAffichage)

    explicit TGroupeDeTravail(const QString& AID);

    TColor CouleurCourant() const override { return FJeux.CouleurMoyen1; }
    TColor CouleurDegrade() const override { return FJeux.CouleurMoyen1; }
    TColor CouleurSelection() const override { return FJeux.CouleurFoncee; }
    TColor CouleurMenu() const override { return FJeux.CouleurLight; }
    virtual TJeuxCouleurs GetJeuxCouleurs() const { return FJeux; }
    void SetJeuxCouleurs(const TJeuxCouleurs& AJeux) { FJeux = AJeux; }

    TOnglets* GetOnglets() const;

protected:
    ~TGroupeDeTravail() override = default;

private:
    TJeuxCouleurs FJeux;
};

class TOnglet : public TObjetAffichage {
    SORV_CLASSE(TOnglet, TObjetAffichage)

    TOnglet(TOnglets* ACollection, const QString& AID);

    TColor CouleurCourant() const override;
    TColor CouleurDegrade() const override;
    TColor CouleurSelection() const override;
    TColor CouleurMenu() const override;
    TAffichages* GetAffichages() const;
    // The owner of the tabs collection, when it is a work group.
    TGroupeDeTravail* GroupeDeTravail() const;

protected:
    ~TOnglet() override = default;
};

class TAffichage : public TObjetAffichage {
    SORV_CLASSE(TAffichage, TObjetAffichage)

    TAffichage(TAffichages* ACollection, const QString& AID);

    TColor CouleurCourant() const override;
    // The icon: the fourth square of the picture strip, built once.
    const TBitmap* Image() override;
    // The strip of square pictures, one per state.
    const QImage& Png() const { return *FPng; }
    // The picture is shared with its giver: freeing the display never
    // frees a picture the application still holds.
    void SetImage(std::shared_ptr<const QImage> APng);
    bool Transparent = true;
    TColor CouleurTransparente = clFuchsia;

protected:
    ~TAffichage() override = default;
    // Called first by the constructor.
    virtual void PreparerImage() {}

private:
    std::shared_ptr<const QImage> FPng;
    std::unique_ptr<TBitmap> FIcone;
};

class TOnglets : public TCollectionAffichage {
public:
    using TCollectionAffichage::TCollectionAffichage;
    TOnglet* Items(int AIndex) const { return static_cast<TOnglet*>(GetItemFromIndex(AIndex)); }
    TOnglet* GetItemFromID(const QString& AID) const
    {
        return static_cast<TOnglet*>(TCollectionAffichage::GetItemFromID(AID));
    }
    TOnglet* OngletCourant() const { return static_cast<TOnglet*>(ObjetAffichageCourant()); }
};

class TAffichages : public TCollectionAffichage {
public:
    using TCollectionAffichage::TCollectionAffichage;
    TAffichage* Items(int AIndex) const { return static_cast<TAffichage*>(GetItemFromIndex(AIndex)); }
    TAffichage* GetItemFromID(const QString& AID) const
    {
        return static_cast<TAffichage*>(TCollectionAffichage::GetItemFromID(AID));
    }
    TAffichage* AffichageCourant() const { return static_cast<TAffichage*>(ObjetAffichageCourant()); }
};

// A work group owned by a window: freed with its handle.
using TGroupeDeTravailPtr = std::unique_ptr<TGroupeDeTravail, Liberateur>;

} // namespace sorv

#pragma once
// The running program's identity: the generic class, the naming rules of the
// maker's product line and the Sorv product. The relay application registers
// TInformationApplicationSorv under IInformationApplication first of all.

#include "core/services/InformationApplicationIntf.h"
#include "core/object/ObjetInterfacable.h"

#include <array>

namespace sorv {

// Component kinds.
enum : uint8_t {
    GC_Monoposte = 0,
    GC_Client = 1,
    GC_Serveur = 2,
    GC_Relais = 3,
    GC_Web = 4,
    GC_AdministrationServeur = 7,
    GC_OutilEnseignant = 8,
    GC_ProduitSeul = 9,
};

// Title options.
enum : uint32_t {
    TV_SansNom = 1,
    TV_NomComplet = 2,
};

class TInformationApplication : public TObjetInterfacable, public virtual IInformationApplication {
    SORV_CLASSE(TInformationApplication, TObjetInterfacable)
    SORV_INTERFACES(IInformationApplication)

    // The generic identity: component kind 9.
    TInformationApplication(const QString& ANomCourt, bool ASurVolumeLocal, const TypeVersion& AVersion);

    // IInformationApplication
    uint8_t GetGenreComposant() override { return GenreComposant; }
    TypeVersion GetVersion() override { return Version; }
    QString GetCodeProduit() override { return CodeProduit; }
    QString GetNomComplet() override { return NomComplet; }
    QString GetNomEtMillesime() override { return NomEtMillesime; }
    QString GetTitreApplication(int32_t ANombreNumeros, uint32_t AOptions) override;
    QString TitreVersion(const TypeVersion& AVersion, int32_t ANombreNumeros, uint32_t AOptions) override;
    QString TitreVersionProduit(const TypeVersion& AVersion, int32_t ANombreNumeros, uint32_t AOptions,
                                uint8_t AGenreProduit, uint8_t AGenreComposant) override;
    uint8_t DecalerVersion(uint8_t AGenreProduit, uint8_t AVersionMajeure, int32_t ADecalage) override;
    QString GetNomCourt() override { return NomCourt; }
    QString GetNomComposant() override { return NomComposant; }
    QString GetMillesime() override { return Millesime; }
    QString GetCodePays() override { return CodePays; }
    uint8_t GetGenreProduit() override { return GenreProduit; }
    bool GetSurVolumeLocal() override { return SurVolumeLocal; }
    // Base 0 all users' data, 1 the user's data, 2 "TEMP"; then "Korvane",
    // the product code, the component, "major-minor" and the country by depth.
    QString GetRepertoire(uint8_t ABase, uint8_t AProfondeur, bool ACreer) override;

protected:
    // For product classes, which complete the identity in their constructor.
    TInformationApplication();
    virtual void DefinirVersion(TypeVersion& AVersion, QString& AMillesime, QString& ANomCourt);
    void ConstructionGenerique(const QString& ANomCourt, bool ASurVolumeLocal, const TypeVersion& AVersion);

    uint8_t GenreComposant = GC_ProduitSeul;
    TypeVersion Version;
    QString CodeProduit;
    QString NomComplet;
    QString NomEtMillesime;
    QString Millesime;
    QString NomCourt;
    QString NomComposant;
    QString CodePays;
    uint8_t GenreProduit = 0;
    bool SurVolumeLocal = false;
};

// Naming rules shared by the maker's products.
class TInformationApplicationCustomPelvaro : public TInformationApplication {
    SORV_CLASSE(TInformationApplicationCustomPelvaro, TInformationApplication)

    QString TitreVersion(const TypeVersion& AVersion, int32_t ANombreNumeros, uint32_t AOptions) override;
    QString TitreVersionProduit(const TypeVersion& AVersion, int32_t ANombreNumeros, uint32_t AOptions,
                                uint8_t AGenreProduit, uint8_t AGenreComposant) override;
    uint8_t DecalerVersion(uint8_t AGenreProduit, uint8_t AVersionMajeure, int32_t ADecalage) override;

    // Full name and product code of a product's component; empty when unknown.
    static void NomsProduit(uint8_t AGenreProduit, uint8_t AGenreComposant, QString& ANomComplet,
                            QString& ACodeProduit);
    static QString MillesimeSorv(uint8_t AVersionMajeure);
    static QString MillesimeOstrane(uint8_t AVersionMajeure);
    static QString MillesimePelvaro(uint8_t AVersionMajeure);
    static QString MillesimeProduit(uint8_t AGenreProduit, uint8_t AVersionMajeure);

protected:
    TInformationApplicationCustomPelvaro() = default;
    // The product construction: DefinirVersion, then the names. Called by the
    // most derived constructor, where DefinirVersion is the product's own.
    void ConstructionProduit(const QString& ANomComposant, uint8_t AGenreProduit, uint8_t AGenreComposant,
                             bool ASurVolumeLocal);
};

// The version of this Sorv release (a main server of the same release
// announces it too).
TypeVersion VersionSorv();

class TInformationApplicationSorv : public TInformationApplicationCustomPelvaro {
    SORV_CLASSE(TInformationApplicationSorv, TInformationApplicationCustomPelvaro)

    // The relay passes "RELAIS", 2, 3 and ExecutableSurVolumeLocal().
    TInformationApplicationSorv(const QString& ANomComposant, uint8_t AGenreProduit, uint8_t AGenreComposant,
                                bool ASurVolumeLocal);

protected:
    void DefinirVersion(TypeVersion& AVersion, QString& AMillesime, QString& ANomCourt) override;
};

// The maker's contact record for the about box.
struct TypeInfosKorvane {
    QString Nom, Adresse1, Adresse2, SiteWEB, Telephone, Fax, FaxCode;
    std::array<QString, 8> AdresseMailSAV;
};
// By the distribution country; empty for a country outside the table.
void InfosKorvane(TypeInfosKorvane& AInfos, uint32_t APays);

} // namespace sorv

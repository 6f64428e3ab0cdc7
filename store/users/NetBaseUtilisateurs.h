/*
 * Converts the records of the users base between their in-memory and stored forms, and gathers the
 * items that do so in one networked base. Each item class is a pairing of a record type with a
 * stored type; the template does the casting and calls the conversion overloads, with a context
 * built by the common parent. TNetBaseUtilisateurs keeps its items through that parent type, so it
 * can swap in an item for an older form without its users noticing a different type.
 */
#pragma once
// The networked side of the users base: one table item per table in stored
// form (older forms read by per-version items), the notification item, the
// base's own fixed version and the product names whose files it accepts.

#include "store/netbase/CommandeNotification.h"
#include "store/nettrans/TransactionsNetBase.h"
#include "store/users/FormesStockees.h"

#include "core/containers/EnsembleValeurs.h"

namespace sorv {

// The common parent without template parameters: it lets items of different record types share one
// pointer type and one way of building the conversion context.
class TNetXiBaseUtilisateurs : public TNetXiTrans {
    SORV_CLASSE(TNetXiBaseUtilisateurs, TNetXiTrans)
    using TNetXiTrans::TNetXiTrans;

    // The cast is unchecked, so such an item may only serve a base whose in-memory half is a
    // TBaseXiUtilisateurs.
    TBaseXiUtilisateurs* BaseUtilisateurs() const { return static_cast<TBaseXiUtilisateurs*>(FBaseXi); }

protected:
    // Built afresh for each record, so an error left by one conversion cannot show up in the next.
    TContexteConversionUtilisateurs Contexte() const;
};

// The item of one table: the stored record's serialiser and the conversions
// of FormesStockees.h. Older forms are read only.
template <class TEnregistrement, class TStocke>
class TNetXiBaseUtilisateursType : public TNetXiBaseUtilisateurs {
public:
    using TNetXiBaseUtilisateurs::TNetXiBaseUtilisateurs;

    // The layout comes from the type information of TStocke alone; the table options play no part.
    IPtr<ISerialisateurParametre> CreerSerialiseur(const TypeOptionsNetTable&) override
    {
        return CreerSerialisateurParametre(TypeInfo<TStocke>());
    }
    // AStocke must point to a TStocke and AArticle to a TEnregistrement, as nothing checks the
    // untyped pointers. The conversion reports failure through the context's Erreur, which
    // replaces whatever AResultat held.
    void VersArticle(const void* AStocke, void* AArticle, bool, IPtr<IResultat>& AResultat) override
    {
        TContexteConversionUtilisateurs c = Contexte();
        sorv::VersArticle(*static_cast<const TStocke*>(AStocke), *static_cast<TEnregistrement*>(AArticle), c);
        AResultat = c.Erreur;
    }
    void DepuisArticle(const void* AArticle, void* AStocke, bool, Cardinal, IPtr<IResultat>& AResultat) override
    {
        TContexteConversionUtilisateurs c = Contexte();
        // Decided at compile time by whether a DepuisArticle overload exists for this pair. An
        // older form without one still compiles, and its writing branch is dropped.
        if constexpr (requires(const TEnregistrement& a, TStocke& s) { sorv::DepuisArticle(a, s, c); }) {
            sorv::DepuisArticle(*static_cast<const TEnregistrement*>(AArticle), *static_cast<TStocke*>(AStocke), c);
            AResultat = c.Erreur;
        } else {
            (void)AArticle;
            (void)AStocke;
            // Writing an older form ends here at run time: AStocke is left untouched and the
            // caller gets an error result.
            AResultat = NouvelleErreur(QStringLiteral("Forme ancienne en lecture seule"));
        }
    }
};

// Makes a named class from one pairing of record E and stored form S. The declared parent is
// TNetXiBaseUtilisateurs because the template has no SORV_CLASSE of its own.
#define SORV_NETXI_UTILISATEURS(N, E, S)                                       \
    class N : public TNetXiBaseUtilisateursType<E, S> {                        \
        SORV_CLASSE(N, TNetXiBaseUtilisateurs)                                  \
        using TNetXiBaseUtilisateursType<E, S>::TNetXiBaseUtilisateursType;     \
    };

// Items for the same table share the record type and differ only in the stored type: four pairings
// lead to TypeUtilisateur and three to TypeGroupeUtilisateurs. A new stored form needs a pairing
// here, a class definition in the source file and a limit in CreerNetDonnees.
SORV_NETXI_UTILISATEURS(TNetTavorinUTI, TypeTavorin, TypeNetTavorin)
SORV_NETXI_UTILISATEURS(TNetProfilServeur, TypeProfilServeur, TypeNetProfilServeur)
SORV_NETXI_UTILISATEURS(TNetUtilisateur, TypeUtilisateur, TypeNetUtilisateur)
SORV_NETXI_UTILISATEURS(TNetUtilisateurAvant_3_0_1, TypeUtilisateur, TypeNetUtilisateurAvant_3_0_1)
SORV_NETXI_UTILISATEURS(TNetUtilisateurAvant_3_0_2, TypeUtilisateur, TypeNetUtilisateurAvant_3_0_2)
SORV_NETXI_UTILISATEURS(TNetUtilisateurAvant_3_0_3, TypeUtilisateur, TypeNetUtilisateurAvant_3_0_3)
SORV_NETXI_UTILISATEURS(TNetGroupeUtilisateurs, TypeGroupeUtilisateurs, TypeNetGroupeUtilisateurs)
SORV_NETXI_UTILISATEURS(TNetGroupeUtilisateursAvant_3_0_1, TypeGroupeUtilisateurs,
                        TypeNetGroupeUtilisateursAvant_3_0_1)
SORV_NETXI_UTILISATEURS(TNetGroupeUtilisateursAvant_3_0_2, TypeGroupeUtilisateurs,
                        TypeNetGroupeUtilisateursAvant_3_0_2)
SORV_NETXI_UTILISATEURS(TNetAffectationUtilisateur, TypeAffectationUtilisateur, TypeNetAffectationUtilisateur)

#undef SORV_NETXI_UTILISATEURS

class TNetBaseUtilisateurs : public TNetBaseTrans {
    SORV_CLASSE(TNetBaseUtilisateurs, TNetBaseTrans)
    using TNetBaseTrans::TNetBaseTrans;

    // Version 3.0.3.<dernier> named with the product code; the names of
    // other products whose users-base files are accepted.
    void DefinirVersion(const QString& ACodeProduit, uint8_t ADernierNumero, const QStringList& ANoms);
    // True for the base's own product name in any letter case, or for a name given to
    // DefinirVersion.
    bool NomProduitAccepte(const QString& ANom) const;
    const TypeVersion& Version() const { return FVersion; }
    const TypeEnsembleString& NomsAcceptes() const { return FNomsAcceptes; }

    // Set by the instantiator before the items are made; any may be null.
    void SetGestionnairesInitiaux(IGestionnaireArticlesInitiaux* AProfils, IGestionnaireArticlesInitiaux* AUtilisateurs,
                                  IGestionnaireArticlesInitiaux* AGroupes,
                                  IGestionnaireArticlesInitiaux* AAffectations);

    // Keeps FBaseUtilisateurs in step with the base held by the parent class.
    void SetBaseXi(TBaseXi* ABase) override;
    // Needs the in-memory base, the version and the initial managers to be in place already.
    void CreerNetDonnees() override;
    void CopierDepuis(TNetBase* ASource) override;
    int32_t AccepterVersionFichier(IListeNetFormatterClass* AListe, int32_t ACode, const TClasseNetFormatter* AClasse,
                                   const TypeVersion& AVersion, uint8_t ANumeroFormat,
                                   IPtr<IResultat>& AResultat) override;
    TypeVersion GetVersionApplication() override { return FVersion; }
    // Returns a built base that the caller owns, with this one's version and accepted names; if
    // building fails, the new base is freed and the exception goes on.
    TNetBase* NouvelleInstance(int32_t ASimulation, TBaseXi* ABaseXi, uint32_t AEtats,
                               IPersonnalisationNetBase* APersonnalisation,
                               TGestionnaireInvocateursMultiples* AGestionnaire) override;

    // Both profile-state methods need a users base attached.
    void EcrireEtatProfils(IFormatter* AFormatter);
    void LireEtatProfils(IFormatter* AFormatter);

    // Null as long as no users base is attached.
    TBaseXiUtilisateurs* BaseUtilisateurs() const { return FBaseUtilisateurs; }
    // This pointer and the four after it are null until CreerNetDonnees has run.
    TNetXiBaseUtilisateurs* NetTavorin() const { return FNetTavorin; }
    TNetXiBaseUtilisateurs* NetProfils() const { return FNetProfils; }
    TNetXiBaseUtilisateurs* NetUtilisateurs() const { return FNetUtilisateurs; }
    TNetXiBaseUtilisateurs* NetGroupes() const { return FNetGroupes; }
    TNetXiBaseUtilisateurs* NetAffectations() const { return FNetAffectations; }
    bool OptionOuverture = false;

private:
    // The parent's in-memory base under its exact type, set only by SetBaseXi.
    TBaseXiUtilisateurs* FBaseUtilisateurs = nullptr;
    TypeVersion FVersion;
    TypeEnsembleString FNomsAcceptes;
    // Counted references, so the managers given by the instantiator live at least as long as this
    // base holds them.
    IPtr<IGestionnaireArticlesInitiaux> FInitiauxProfils, FInitiauxUtilisateurs, FInitiauxGroupes,
        FInitiauxAffectations;
    // Typed as the common parent because the class behind the users and groups pointers depends on
    // the version of the data.
    TNetXiBaseUtilisateurs* FNetTavorin = nullptr;
    TNetXiBaseUtilisateurs* FNetProfils = nullptr;
    TNetXiBaseUtilisateurs* FNetUtilisateurs = nullptr;
    TNetXiBaseUtilisateurs* FNetGroupes = nullptr;
    TNetXiBaseUtilisateurs* FNetAffectations = nullptr;
};

} // namespace sorv

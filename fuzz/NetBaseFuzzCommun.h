/*
 * Builds a complete in-memory base around a single record type, so that a target can drive the
 * serialisation and command code without the application. TBaseFuzz puts it together: it registers
 * the types, creates the table container and the customisation object, and passes both to the
 * networked base, which declares its table and its notification item. Articles cross between their
 * memory and stored layouts through the two conversion methods of TNetXiFuzz. One flag, given at
 * construction, decides whether the base works with a file object and the database formatter or
 * with the command formatter alone.
 */
#pragma once
// A small networked base for the fuzz targets: one table of articles with a
// stored form, its table item and the notification item.

#include "store/basefile/FichierNetBase.h"
#include "store/netbase/CommandeModification.h"
#include "store/netbase/CommandeNotification.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/netbase/NetBase.h"
#include "store/netbase/NetFormatter.h"

namespace sorv {

struct TArticleFuzz {
    Cardinal ident;
    QString Nom;
    int32_t Age;
};
// Size and offsets are written by hand and must follow the struct. On a 64-bit build with a
// 24-byte QString, Nom takes bytes 8 to 31, Age starts at 32, and padding brings 36 up to 40.
SORV_TYPEINFO_RECORD(TArticleFuzz, 40, SORV_CHAMP(ident, 0), SORV_CHAMP(Nom, 8), SORV_CHAMP(Age, 32))

struct TArticleFuzzStocke {
    Cardinal Ident;
    int32_t Age;
    QString Nom;
};
// The field order differs from the article's: the two 4-byte fields share the first 8 bytes, so
// the record needs 8 + 24 = 32 bytes and no padding. The layouts differ, so a raw copy between the
// two records would be wrong.
SORV_TYPEINFO_RECORD(TArticleFuzzStocke, 32, SORV_CHAMP(Ident, 0), SORV_CHAMP(Age, 4), SORV_CHAMP(Nom, 8))

class TTableFuzz : public TXiClientServeur<TArticleFuzz> {
    SORV_CLASSE(TTableFuzz, TXiClientServeur<TArticleFuzz>)
    void AfterConstruction() override
    {
        TXiClientServeur<TArticleFuzz>::AfterConstruction();
        DeclarerIndex(true, {QStringLiteral("Nom")});
    }
};
SORV_DEFINIR_CLASSE(TTableFuzz, TXiClientServeur<TArticleFuzz>, nullptr, nullptr)

class TBaseXiFuzz : public TBaseXi {
public:
    TBaseXiFuzz() : TBaseXi(0) {}
    void CreerTables() override { AjouterTable(New<TTableFuzz>()); }
};

class TNetXiFuzz : public TNetXi {
    SORV_CLASSE(TNetXiFuzz, TNetXi)
    using TNetXi::TNetXi;
    IPtr<ISerialisateurParametre> CreerSerialiseur(const TypeOptionsNetTable&) override
    {
        // The serialiser describes the stored record, not the article, so what is read has to pass
        // through VersArticle and what is written through DepuisArticle.
        return CreerSerialisateurParametre(TypeInfo<TArticleFuzzStocke>());
    }
    void VersArticle(const void* AStocke, void* AArticle, bool, IPtr<IResultat>& AResultat) override
    {
        // Cleared first so that a result left by the caller is not taken for this conversion's;
        // copying three fields has no case to report. The casts are unchecked: both pointers must
        // address live records of these exact types, since QString assignment needs a constructed
        // target.
        AResultat = nullptr;
        const auto* s = static_cast<const TArticleFuzzStocke*>(AStocke);
        auto* a = static_cast<TArticleFuzz*>(AArticle);
        a->ident = s->Ident;
        a->Nom = s->Nom;
        a->Age = s->Age;
    }
    // Mirror of VersArticle: a field added to one must be added to the other, or it is lost on a
    // round trip. The identifier comes from the article, and the Cardinal argument is ignored.
    void DepuisArticle(const void* AArticle, void* AStocke, bool, Cardinal, IPtr<IResultat>& AResultat) override
    {
        AResultat = nullptr;
        const auto* a = static_cast<const TArticleFuzz*>(AArticle);
        auto* s = static_cast<TArticleFuzzStocke*>(AStocke);
        s->Ident = a->ident;
        s->Age = a->Age;
        s->Nom = a->Nom;
    }
    void EnregistrerModification(TypeNetCommande, Cardinal) override {}
};
SORV_DEFINIR_CLASSE(TNetXiFuzz, TNetXi, nullptr, nullptr)

class TPersonnalisationFuzz : public TObjetInterfacable, public virtual IPersonnalisationNetBase {
    SORV_CLASSE(TPersonnalisationFuzz, TObjetInterfacable)
    SORV_INTERFACES(IPersonnalisationNetBase)
    // With a file: a base file object and the database formatter.
    explicit TPersonnalisationFuzz(bool AAvecFichier = false) : TObjetInterfacable(true), FAvecFichier(AAvecFichier) {}
    // Read by both CreerFichierNetBase and GetListeNetFormatterClass, so the file object and the
    // formatter class always change together.
    bool FAvecFichier;
    IPtr<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) override
    {
        return IPtr<IContexteSerialisation>(New<TContexteSerialisationNetBase>(ABase));
    }
    IPtr<IFichierNetBase> CreerFichierNetBase(TNetBase* ABase) override
    {
        // Without a file the caller receives an empty pointer.
        if (!FAvecFichier)
            return {};
        return IPtr<IFichierNetBase>(New<TFichierNetBase>(ABase, nullptr, QStringLiteral(".fuzz")));
    }
    TypeModesOuvertureFichier ModesOuvertureParDefaut() override { return {}; }
    IPtr<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples*, TNetBase*,
                                                 IControleBase*) override
    {
        return {};
    }
    TListePatcheursNetBaseDynArray GetPatcheurs() override { return {}; }
    IPtr<IConvertisseurPostLecture> GetConvertisseurPostLecture(TNetBase*) override { return {}; }
    void ApresVider(TNetBase*) override {}
    void ApresLectureSansCreation(TNetBase*) override {}
    void ApresCreation(TNetBase*) override {}
    void ApresFermeture(TNetBase*) override {}
    IPtr<IListeNetFormatterClass> GetListeNetFormatterClass() override
    {
        // The chosen class is passed on its own and is also the sole entry of the list, so the
        // other formatter is not offered.
        const TClasseNetFormatter* c = FAvecFichier ? TClasseNetFormatterDe<TNetDatabaseFormatter>::Instance()
                                                    : TClasseNetFormatterDe<TNetFormatterCommandes>::Instance();
        return IPtr<IListeNetFormatterClass>(New<TListeNetFormatterClass>(c, QList<const TClasseNetFormatter*>{c}));
    }
    IPtr<IVerificateurNetBase> CreerVerificateur(TBaseXi*) override { return {}; }
};
SORV_DEFINIR_CLASSE(TPersonnalisationFuzz, TObjetInterfacable, nullptr, nullptr)

class TNetBaseFuzz : public TNetBase {
    SORV_CLASSE(TNetBaseFuzz, TNetBase)
    using TNetBase::TNetBase;
    void CreerNetDonneesSpecifiques() override
    {
        // Ties the conversion class to the table class under the name that TBaseFuzz::Articles
        // looks up; renaming one side alone breaks the lookup.
        CreerNetXi(&FabriqueNetXi<TNetXiFuzz>, &TTableFuzz::Classe(), QStringLiteral("Articles"));
        AjouterNetDonnee(New<TNetDonneeNotification>(this, &BaseXi()->GestionnaireInvocateursCS()));
    }
    TypeVersion GetVersionApplication() override { return TypeVersion::Create({1, 0, 0}); }
};
SORV_DEFINIR_CLASSE(TNetBaseFuzz, TNetBase, nullptr, nullptr)

// One base for the whole run.
struct TBaseFuzz {
    explicit TBaseFuzz(bool AAvecFichier = false)
    {
        // Types are registered before any object that may look them up is created. The container
        // and the customisation object come next, because the base's constructor call takes both.
        RegisterCoreTypes();
        RegisterStoreTypes();
        RegisterNetBaseTypes();
        baseXi = New<TBaseXiFuzz>();
        perso = New<TPersonnalisationFuzz>(AAvecFichier);
        base = NewNetBase<TNetBaseFuzz>(0, baseXi, Etats({EtatNetBase::SansArticlesInitiaux}), perso.get(), nullptr);
        // Same 1.0.0 as GetVersionApplication returns, so the base and the application agree on
        // the version.
        base->SetVersions(TypeVersion::Create({1, 0, 0}), true);
    }
    TNetXi* Articles() const { return base->GetNetTableParNom(QStringLiteral("Articles")); }

    TBaseXiFuzz* baseXi;
    // A counted reference held as long as this struct, while the base is given the bare pointer.
    IPtr<IPersonnalisationNetBase> perso;
    TNetBaseFuzz* base;
};

} // namespace sorv

/*
 * Sets up a net base that a test can fill, write and read back in memory. TEnvironnementNet ties
 * together the tables, a personalisation and a TNetBaseTest; the personalisation makes the file
 * object, the session and the verifier for a base. On writing, a TArticleNet goes through the
 * item's DepuisArticle into a TArticleNetStocke and then to the formatter; on reading, VersArticle
 * takes the way back. The doubles append to one shared list, JournalNet(), which lets a test
 * compare the order of calls across several objects. A test that compares the whole list therefore
 * depends on everything logged before that point.
 */
#pragma once
// A small networked base for the tests: two tables of articles, their table
// items with a stored form, a file object that keeps its sections in memory,
// and a personalisation that records what it is told.

#include "store/netbase/CommandeModification.h"
#include "store/netbase/CommandeNotification.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/netbase/FichierReseau.h"
#include "store/netbase/NetBase.h"
#include "store/netbase/NetFormatter.h"
#include "store/netbase/SessionDeTravail.h"

#include "tests/support/Octets.h"

#include <QStringList>

#include <functional>

namespace sorv {

// The table's record.
struct TArticleNet {
    Cardinal ident;
    QString Nom;
    int32_t Age;
};
// The offsets must follow the real layout: ident takes bytes 0 to 3, Nom starts at 8 because
// QString is aligned on 8, its 24 bytes end at 32 where Age sits, and the 36 bytes used are padded
// to 40. Adding, moving or retyping a field means changing these numbers too.
SORV_TYPEINFO_RECORD(TArticleNet, 40, SORV_CHAMP(ident, 0), SORV_CHAMP(Nom, 8), SORV_CHAMP(Age, 32))

// Its stored form: u32 Ident, i32 Age, string Nom.
struct TArticleNetStocke {
    Cardinal Ident;
    int32_t Age;
    QString Nom;
};
// This order is the one NetXiTest spells out in its hand-written bytes: ident, age, then the name
// as a u32 length and its characters. It differs from TArticleNet, so neither record can be copied
// over the other as raw memory; VersArticle and DepuisArticle do the conversion.
SORV_TYPEINFO_RECORD(TArticleNetStocke, 32, SORV_CHAMP(Ident, 0), SORV_CHAMP(Age, 4), SORV_CHAMP(Nom, 8))

class TTableArticles : public TXiClientServeur<TArticleNet> {
    SORV_CLASSE(TTableArticles, TXiClientServeur<TArticleNet>)
    void AfterConstruction() override
    {
        TXiClientServeur<TArticleNet>::AfterConstruction();
        // The index is unique: a second article with the same Nom is refused at creation. Tests
        // use that refusal to reach their failure paths, so another flag or field here changes
        // what they prove.
        FParNom = DeclarerIndex(true, {QStringLiteral("Nom")});
    }
    TIndexComparaison<TArticleNet>* FParNom = nullptr;
};

// Same record as TTableArticles but a class of its own, since GetTable picks a table by its class.
// It declares no index, so none refuses equal names here.
class TTableAutres : public TXiClientServeur<TArticleNet> {
    SORV_CLASSE(TTableAutres, TXiClientServeur<TArticleNet>)
};

// What the doubles saw, in order.
QStringList& JournalNet();

class TNetXiTest;

class TBaseXiTest : public TBaseXi {
public:
    TBaseXiTest() : TBaseXi(0) {}
    void CreerTables() override;
    TTableArticles* Articles() const { return GetTable<TTableArticles>(); }
    TTableAutres* Autres() const { return GetTable<TTableAutres>(); }
};

// Records each request for a table's initial articles.
class TInitiauxTest : public TGestionnaireArticlesInitiaux {
public:
    explicit TInitiauxTest(const QString& ANom) : FNom(ANom) {}
    void GererArticlesInitiaux(bool ARechercheSeule) override
    {
        // With the name Articles and ARechercheSeule false, the entry reads "initiaux Articles
        // creation".
        JournalNet().append(QStringLiteral("initiaux %1 %2").arg(FNom).arg(ARechercheSeule ? "recherche" : "creation"));
    }
    QString FNom;
};

// A result that drops the article being read.
class TResultatIgnore : public TResultat, public virtual IArticleIgnore {
    SORV_CLASSE(TResultatIgnore, TResultat)
    SORV_INTERFACES(IArticleIgnore)
};

class TNetXiTest : public TNetXi {
    SORV_CLASSE(TNetXiTest, TNetXi)
    using TNetXi::TNetXi;

    IPtr<ISerialisateurParametre> CreerSerialiseur(const TypeOptionsNetTable&) override
    {
        // The table options are ignored, so each item of this class stores the same layout. The
        // type named here must be the one behind the untyped AStocke pointers of VersArticle and
        // DepuisArticle.
        return CreerSerialisateurParametre(TypeInfo<TArticleNetStocke>());
    }
    // Stored "IGNORE" is dropped, "CASSE" fails to convert.
    void VersArticle(const void* AStocke, void* AArticle, bool, IPtr<IResultat>& AResultat) override;
    // An article named "!ECHEC" cannot be converted.
    void DepuisArticle(const void* AArticle, void* AStocke, bool, Cardinal, IPtr<IResultat>& AResultat) override;
    // An article has no number before it is created, so the first creation is logged as "avant C
    // 0", then "enregistrer C 1" and "apres C 1". Changes and deletions carry the number from the
    // start.
    void AvantModification(TypeNetCommande AOperation, Cardinal ANumero, void*) override;
    void ApresModification(TypeNetCommande AOperation, Cardinal ANumero) override;
    void AvantModificationDistante(TypeNetCommande AOperation, Cardinal ANumero) override;
    void ApresModificationDistante(TypeNetCommande AOperation, Cardinal ANumero) override;
    void ApresLectureArticle(const void*, Cardinal ANumero, void*, IPtr<IResultat>& AResultat) override;
    void EnregistrerModification(TypeNetCommande AOperation, Cardinal ANumero) override;
    void EtatInclus(int32_t AMembre) override;
    void EtatExclu(int32_t AMembre) override;
};

// A net formatter class for the tests: signature 0x5A5A.
class TNetFormatterTest : public TNetFormatterCommandes {
    SORV_CLASSE(TNetFormatterTest, TNetFormatterCommandes)
    using TNetFormatterCommandes::TNetFormatterCommandes;
    // The signature alone decides. Its two bytes are equal, so the comparison gives the same
    // answer in either byte order.
    static bool Accepte(uint16_t ASignature, const QString&, IBinaryFormatter*) { return ASignature == 0x5A5A; }
    static uint8_t NumeroFormat() { return 7; }
    // u16 signature, then three version bytes.
    int32_t LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat) override;
};

// A file object whose "file" is a memory stream: u16 0x5A5A, then per data
// section the string "DATA", its name and the item; then command sections.
class TFichierNetBaseTest : public TObjetInterfacable, public virtual IFichierNetBase, public virtual INetEnvoiPartiel {
    SORV_CLASSE(TFichierNetBaseTest, TObjetInterfacable)
    SORV_INTERFACES(IFichierNetBase, INetEnvoiPartiel)
    explicit TFichierNetBaseTest(TNetBase* ABase) : TObjetInterfacable(true), FBase(ABase) {}
    // The file is owned here. Fermer nulls the pointer after its delete, so destroying the object
    // after a close does not delete twice.
    ~TFichierNetBaseTest() override { delete FFichier; }

    // Writes the base's items as this file's bytes (no commands).
    static QByteArray Image(TNetBase* ABase, const QStringList& AOmettre = {});

    void SetExtension(const QString& AExtension) override { FExtension = AExtension; }
    QString GetExtension() override { return FExtension; }
    QString GetNomComplet() override { return FNom; }
    void SetNomFichier(const QString& ANom, bool, IPtr<IResultat>& AResultat) override
    {
        // A null result stands for success. It is cleared at once, so a caller that reuses its
        // variable does not see an earlier failure.
        AResultat = nullptr;
        // An empty name succeeds too, but the name set before stays.
        if (!ANom.isEmpty())
            FNom = ANom;
    }
    bool EstValide() override { return FFichier != nullptr; }
    bool Existe() override { return FFichier != nullptr; }
    bool Supprimer() override { return true; }
    TFichierReseau* GetFichierReseau() override { return FFichier; }
    // Ownership passes to this object: Fermer or the destructor deletes AFichier, so the caller
    // must not.
    void SetFichierReseau(TFichierReseau* AFichier) override { FFichier = AFichier; }
    TNetBase* GetNetBase() override { return FBase; }
    void ControlerCopie(const QString&, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void CopierVers(const QString&, int32_t, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireDansFormatter(IBinaryFormatter* AFormatter) override;
    bool TraiterFichierOuvert(IVisiteurFichierOuvert*) override { return false; }
    void Creer(TypeModeOuvertureFichier, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    // Success is reported without creating anything, so EstValide stays false after Ouvrir alone.
    // The bytes to read have to be put in place separately, as with Charger.
    void Ouvrir(TypeModeOuvertureFichier, int32_t, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void Fermer() override
    {
        delete FFichier;
        FFichier = nullptr;
    }
    void Vider() override {}
    int64_t GetTaille() override { return FFichier ? FFichier->Flux()->GetSize() : 0; }
    int32_t GetValeurClasseEcriture() override { return 0; }
    void VerifierOuverture(bool) override {}
    // Only the name is kept, so FDonnees can still be checked after the item is gone.
    void AjouterNetDonnee(TCustomNetDonnee* ADonnee) override { FDonnees.append(ADonnee->Nom()); }
    bool CommandesEcrites() override { return false; }
    void EcrireCommandes(const QList<TypeCommandeSerialisee>& ACommandes, IPtr<IResultat>& AResultat) override
    {
        AResultat = nullptr;
        // Counted before a planned failure runs, so a failed attempt also shows in
        // FAppelsCommandes.
        ++FAppelsCommandes;
        // takeFirst removes the function before calling it, so one that throws is used up. With
        // one throwing function queued, the first call leaves the count at 1 and stores nothing;
        // the second brings it to 2 and stores its commands.
        if (!FEchecsCommandes.isEmpty())
            FEchecsCommandes.takeFirst()();
        FCommandes += ACommandes;
    }
    // Each call takes the next failure, if any.
    QList<std::function<void()>> FEchecsCommandes;
    QList<TypeCommandeSerialisee> FCommandes;
    int FAppelsCommandes = 0;
    void SetValeur32(uint32_t) override {}
    void Lire(QStringList& ANomsTables, IProgression* AProgression, IPtr<IResultat>& AResultat) override;
    void Ecrire(IBinaryFormatter*, IProgression*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void LireParametres(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireParametres(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }

    void DebutEnvoiPartiel() override { JournalNet().append(QStringLiteral("fichier envoi partiel")); }
    void FinEnvoiPartiel() override { JournalNet().append(QStringLiteral("fichier fin envoi partiel")); }
    bool GetEnvoiPartiel() override { return FEnvoiPartiel; }
    void SetEnvoiPartiel(bool AValeur) override
    {
        // Setting the same value again does nothing, so the journal gets one entry for each real
        // change.
        if (AValeur == FEnvoiPartiel)
            return;
        // Set before the hook below is called, so code run from there already reads the new state.
        FEnvoiPartiel = AValeur;
        AValeur ? DebutEnvoiPartiel() : FinEnvoiPartiel();
    }

    // Puts these bytes in place as the open file.
    void Charger(const QByteArray& AOctets);

    TNetBase* FBase;
    TFichierReseau* FFichier = nullptr;
    QString FNom;
    QString FExtension = QStringLiteral(".test");
    QStringList FDonnees;
    bool FEnvoiPartiel = false;
};

class TVerificateurTest : public TObjetInterfacable, public virtual IVerificateurNetBase {
    SORV_CLASSE(TVerificateurTest, TObjetInterfacable)
    SORV_INTERFACES(IVerificateurNetBase)
    TVerificateurTest() : TObjetInterfacable(true) {}
    bool EstActif() override { return true; }
    void VerifierFinLecture(IOptionsVerification* AOptions, IPtr<IResultat>& AResultat) override
    {
        // Two hexadecimal digits, padded with a zero: options 10 give "verifier 0a".
        JournalNet().append(QStringLiteral("verifier %1").arg(AOptions->GetOptions(), 2, 16, QLatin1Char('0')));
        AResultat = nullptr;
    }
};

class TPatcheurTest : public TObjetInterfacable, public virtual IListePatcheursNetBase {
    SORV_CLASSE(TPatcheurTest, TObjetInterfacable)
    SORV_INTERFACES(IListePatcheursNetBase)
    TPatcheurTest() : TObjetInterfacable(true) {}
    void Patcher(const TypeVersion& AVersionLue, bool AForcee, IPtr<IResultat>& AResultat) override
    {
        // The flag is printed as a number, so a forced patch ends in 1 and an ordinary one in 0.
        JournalNet().append(QStringLiteral("patcher %1 %2").arg(AVersionLue.EnChaine()).arg(AForcee));
        AResultat = nullptr;
    }
};

class TPersonnalisationTest : public TObjetInterfacable, public virtual IPersonnalisationNetBase {
    SORV_CLASSE(TPersonnalisationTest, TObjetInterfacable)
    SORV_INTERFACES(IPersonnalisationNetBase)
    TPersonnalisationTest() : TObjetInterfacable(true) {}

    IPtr<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) override
    {
        return IPtr<IContexteSerialisation>(New<TContexteSerialisationNetBase>(ABase));
    }
    IPtr<IFichierNetBase> CreerFichierNetBase(TNetBase* ABase) override
    {
        // Each call replaces this pointer, so FFichier is the last file object made. It holds no
        // reference and is valid only while the returned interface, or a copy of it, is held.
        FFichier = New<TFichierNetBaseTest>(ABase);
        return IPtr<IFichierNetBase>(FFichier);
    }
    TypeModesOuvertureFichier ModesOuvertureParDefaut() override
    {
        return {TypeModeOuvertureFichier::GOF_LectureEcriture};
    }
    IPtr<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TNetBase*,
                                                 IControleBase* AControle) override;
    // Empty until a test fills FPatcheurs, so no patcher takes part by default.
    TListePatcheursNetBaseDynArray GetPatcheurs() override { return FPatcheurs; }
    IPtr<IConvertisseurPostLecture> GetConvertisseurPostLecture(TNetBase*) override { return {}; }
    void ApresVider(TNetBase*) override
    {
        // Logged before the possible throw, so the journal shows the call even when the emptying
        // is refused.
        JournalNet().append(QStringLiteral("perso apres vider"));
        if (FEchouerApresVider)
            throw Exception(QStringLiteral("vider refusé"));
    }
    void ApresLectureSansCreation(TNetBase*) override { JournalNet().append(QStringLiteral("perso sans creation")); }
    void ApresCreation(TNetBase*) override { JournalNet().append(QStringLiteral("perso apres creation")); }
    void ApresFermeture(TNetBase*) override { JournalNet().append(QStringLiteral("perso apres fermeture")); }
    IPtr<IListeNetFormatterClass> GetListeNetFormatterClass() override;
    IPtr<IVerificateurNetBase> CreerVerificateur(TBaseXi*) override
    {
        return IPtr<IVerificateurNetBase>(New<TVerificateurTest>());
    }

    TFichierNetBaseTest* FFichier = nullptr; // the base holds it
    TListePatcheursNetBaseDynArray FPatcheurs;
    bool FEchouerApresVider = false;
};

// A session that tracks unsaved work.
class TSessionSuivie : public TNetSessionDeTravail {
    SORV_CLASSE(TSessionSuivie, TNetSessionDeTravail)
    using TNetSessionDeTravail::TNetSessionDeTravail;
    bool PeutOuvrir() override { return true; }
};

// The base: one item per table, "Articles" and "Autres".
class TNetBaseTest : public TNetBase {
    SORV_CLASSE(TNetBaseTest, TNetBase)
    using TNetBase::TNetBase;

    void CreerNetDonneesSpecifiques() override;
    TypeVersion GetVersionApplication() override { return FVersionApplication; }
    TNetBase* NouvelleInstance(int32_t ASimulation, TBaseXi* ABaseXi, uint32_t AEtats,
                               IPersonnalisationNetBase* APersonnalisation,
                               TGestionnaireInvocateursMultiples* AGestionnaire) override
    {
        auto* b = NewNetBase<TNetBaseTest>(ASimulation, ABaseXi, AEtats, APersonnalisation, AGestionnaire);
        b->FVersionApplication = FVersionApplication;
        return b;
    }

    // The cast is unchecked: CreerNetDonneesSpecifiques has to create the item named "Articles" as
    // a TNetXiTest, or using the result is undefined behaviour.
    TNetXiTest* Articles() const { return static_cast<TNetXiTest*>(GetNetTableParNom(QStringLiteral("Articles"))); }
    TypeVersion FVersionApplication = TypeVersion::Create({3, 0, 3, 0}, QStringLiteral("Sorv"));
    // The version from which the "Autres" item exists (none: always).
    QList<uint8_t> FVersionAutres;
};

// Everything a test needs: the in-memory base, the personalisation, the base.
struct TEnvironnementNet {
    // The personalisation is taken (a test may give one that makes a real file object).
    explicit TEnvironnementNet(uint32_t AEtats = 0, TPersonnalisationTest* APersonnalisation = nullptr);
    ~TEnvironnementNet();

    TArticleNet Article(const char* ANom, int32_t AAge = 0, Cardinal AIdent = 0) const;
    // Creates through the table's own creation (no persistence), keeping the ident.
    Cardinal Creer(const char* ANom, int32_t AAge, Cardinal AIdent);

    // Members are destroyed in reverse order once the destructor's body has run, so perso lets go
    // of its reference before the tables are freed. Keep baseXi first. The raw pointers base and
    // personnalisation release nothing by themselves.
    std::unique_ptr<TBaseXiTest> baseXi;
    IPtr<IPersonnalisationNetBase> perso;
    TPersonnalisationTest* personnalisation = nullptr;
    TNetBaseTest* base = nullptr;
    TGestionnaireInvocateursMultiples application;
    QStringList evenements;

    void SurEvenement(TNetBase*, TypeEvenementNetBase AEvenement);
};

// Net base types registered once for the suite.
void EnregistrerTypesNetBase();

} // namespace sorv

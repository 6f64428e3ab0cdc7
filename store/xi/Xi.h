#pragma once
// The in-memory record table: articles of one fixed record layout numbered
// from 1, hooks asked before and told after every change, a creation-order
// index, and nested transactions that save nothing until the first change.
// Refusals are result codes, not exceptions.

#include "core/containers/AllocateurParBloc.h"
#include "core/types/ChampsRTTI.h"
#include "core/object/Interfaces.h"
#include "core/containers/ListeArticlesXi.h"
#include "store/xi/SequenceXi.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace sorv {

class TXi_;
class TIndexXi;
class TIndexCreation_;
enum class TypeModeIndexation : uint8_t;

// Interfaces without reference counting: owners free tables and hooks.
class TObjIntf : public TObject, public virtual IInterface {
    SORV_CLASSE(TObjIntf, TObject)

    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

protected:
    // The interfaces the class answers besides IInterface.
    virtual bool GetInterfaceObjIntf(const TGUID& iid, void** obj);
};

// Header of every article; the record follows it.
class TArticleXi_ {
public:
    int32_t FEstampille = 0;
    Cardinal FNumero = 0;
    // Backups: the saved article. Articles in a level's list: their place there.
    TArticleXi_* FArticle = nullptr;
    int32_t FPosListe = -1;
};

struct TDescriptionArticle;
using TClasseArticleXi = void (*)(TDescriptionArticle& ADescription);

struct TDescriptionArticle {
    const TTypeInfo* FTypeInfo = nullptr;
    bool FGere = false;
    bool FDestructeur = false;
    int32_t FOffsetEnregistrement = 0;
    int32_t FTailleEnregistrement = 0;
    // (source, destination): deep copy of managed records, else a byte move.
    void (*FCopier)(const void* ASource, void* ADest) = nullptr;
    // Finalises the managed fields; fills with zeros when asked.
    void (*FEffacer)(void* AEnregistrement, bool AZero) = nullptr;
    // C++ needs its objects built and torn down around their memory.
    int32_t FTailleArticle = 0;
    TArticleXi_* (*FConstruire)(void* AMemoire) = nullptr;
    void (*FDetruire)(TArticleXi_* AArticle) = nullptr;
    void (*FConstruireEnregistrement)(void* AMemoire) = nullptr;
    void (*FDetruireEnregistrement)(void* AEnregistrement) = nullptr;
};

class TAllocateurArticlesXi : public TAllocateurParBloc {
public:
    using TAllocateurParBloc::TAllocateurParBloc;
};
class TAllocateurBackups : public TAllocateurParBloc {
public:
    using TAllocateurParBloc::TAllocateurParBloc;
};
class TAllocateurBufferTmp : public TAllocateurParBloc {
public:
    using TAllocateurParBloc::TAllocateurParBloc;
};

// Result codes of the table.
namespace ResultatXi {
constexpr int32_t Cree = 1;
constexpr int32_t Fait = 0;
constexpr int32_t CreationRefusee = -2;
constexpr int32_t SuppressionInexistant = -3;
constexpr int32_t ModificationInexistant = -4;
constexpr int32_t ModificationRefusee = -5;
constexpr int32_t SuppressionRefusee = -6;
} // namespace ResultatXi

// The result of the last step through a table with a current-record manager.
int32_t& DernierResultatXi();

class THookXi : public TObjIntf {
    SORV_CLASSE(THookXi, TObjIntf)

    explicit THookXi(TXi_* ATable) : FTable(ATable) {}

    virtual bool PeutCreer(Cardinal ANumero, const void* AEnregistrement);
    virtual void Cree(Cardinal ANumero);
    virtual bool PeutModifier(Cardinal ANumero, const void* AActuel, const void* ANouveau);
    virtual void Modifie(Cardinal ANumero);
    virtual bool PeutSupprimer(Cardinal ANumero, const void* AEnregistrement);
    virtual void Supprime(Cardinal ANumero);
    virtual void Vide();
    // The object the level keeps for this hook (may be null; the level owns it).
    virtual TObject* DebutTransaction() = 0;
    virtual void Rollback(TObject* ASauvegarde) = 0;
    virtual void Commit(TObject* ASauvegarde) = 0;

    TXi_* Table() const { return FTable; }

protected:
    TXi_* FTable;
};
// The table owns its hooks and frees them last registered first.
using THooks = std::vector<std::unique_ptr<THookXi>>;

// The table state a level saves when it is materialised.
struct TInfosTransaction;
struct TEtatXi {
    virtual ~TEtatXi() = default;
    TInfosTransaction* FTransaction = nullptr;
    int32_t FNbInitEnAttente = 0;
    int32_t FNombre = 0;
};

struct TInfosTransaction {
    std::unique_ptr<TEtatXi> FCoquille;
    int32_t FEstampille = 0;
    std::vector<TArticleXi_*> FBackups;
    std::vector<TArticleXi_*> FCrees;
    std::vector<TArticleXi_*> FSupprimes;
    std::vector<std::pair<THookXi*, std::unique_ptr<TObject>>> FSauvegardesHooks;
};

// What InitTransaction gives: ends the level it opened once.
struct TypeTransactionXi {
    TXi_* FXi = nullptr;
    void Commit();
    void Rollback();
};

class EExceptionArticleInexistant : public Exception {
    SORV_EXCEPTION(EExceptionArticleInexistant, Exception)
    EExceptionArticleInexistant() = default;
    EExceptionArticleInexistant(const TXi_* ATable, Cardinal ANumero);
    const TXi_* FTable = nullptr;
    Cardinal FNumero = 0;
};

// Access modes of AccederArticle.
enum class TypeAccesArticle : uint8_t { aaNull = 0, aaStrict = 1, aaDefaut = 2, aaDefautBis = 3 };

class TXi_ : public TObjIntf {
    SORV_CLASSE(TXi_, TObjIntf)

    explicit TXi_(TClasseArticleXi AClasseArticle);
    ~TXi_() override;
    TXi_(const TXi_&) = delete;
    TXi_& operator=(const TXi_&) = delete;

    // Steps that call overridden operations; New<T>() runs it.
    virtual void AfterConstruction() {}

    virtual std::unique_ptr<TEtatXi> CreerCoquille() const;
    virtual void CopierEtat(const TEtatXi& ASource);
    virtual void Commit();
    virtual void Rollback();
    virtual Cardinal Creer(const void* AEnregistrement);
    virtual bool Modifier(Cardinal ANumero, const void* AEnregistrement);
    virtual void InitialiserArticle(void* AEnregistrement);
    virtual bool Supprimer(Cardinal ANumero);
    virtual bool PeutModifier(Cardinal ANumero);
    virtual bool PeutSupprimer(Cardinal ANumero);
    virtual TypeTransactionXi InitTransaction();
    virtual void Vider();
    // The table's own name in messages and dumps.
    virtual QString NomTable() const { return ClassName(); }

    bool LireArticle(Cardinal ANumero, void* AEnregistrement) const;
    TArticleXi_* AccederArticle(Cardinal ANumero, TypeAccesArticle AMode) const;
    bool Existe(Cardinal ANumero) const;
    int32_t GetNombreArticles() const { return FNombre; }
    void GetNumerosArticles(std::vector<Cardinal>& ANumeros) const;
    TInfosChamps* GetInfosChamps() const;
    // Partial indexes: "Champ" indexes the records whose Boolean is True,
    // "!Champ" those whose Boolean is False; empty for every record.
    void DeclIndexFiltre(const QString& ANomChampBool, bool AUnique, std::unique_ptr<TObject>& AFiltre,
                         TypeModeIndexation (*&ADecl)(void*, const void*)) const;
    bool EnTransaction() const { return FTransaction || FNbInitEnAttente > 0; }

    void* EnregistrementTmp(bool AZero);
    void LibererEnregistrementTmp(void* AEnregistrement, bool AFinaliser = true);

    const void* Enregistrement(const TArticleXi_* AArticle) const
    {
        return reinterpret_cast<const uint8_t*>(AArticle) + FDescription.FOffsetEnregistrement;
    }
    void* Enregistrement(TArticleXi_* AArticle) const
    {
        return reinterpret_cast<uint8_t*>(AArticle) + FDescription.FOffsetEnregistrement;
    }
    // The stored record of a live number, else null.
    const void* EnregistrementArticle(Cardinal ANumero) const;

    const TDescriptionArticle& Description() const { return FDescription; }
    int32_t Resultat() const { return FResultat; }
    THookXi* HookRefusant() const { return FHookRefusant; }
    const THooks& Hooks() const { return FHooks; }
    TIndexCreation_* IndexCreation() const { return FIndexCreation.get(); }
    const TEnsembleXi& NumerosLibres() const { return FLibres; }
    int32_t NbInitEnAttente() const { return FNbInitEnAttente; }
    TInfosTransaction* TransactionCourante() const { return FTransaction; }
    Cardinal PlusGrandNumero() const { return Cardinal(FNombre + FLibres.Count()); }

    // Hooks register themselves when created; the table owns them from then.
    void AjouterHook(THookXi* AHook) { FHooks.emplace_back(AHook); }

protected:
    void SauverEtat(TEtatXi& ADest) const;
    void Materialiser();
    TArticleXi_* NouvelArticle();
    void RendreArticle(TArticleXi_* AArticle);
    void RendreBackup(TArticleXi_* ABackup);
    // A deleted article: kept by the level that did not create it, else given back.
    void LibererArticle(TArticleXi_* AArticle, TInfosTransaction* ANiveau);
    static void AjouterListe(std::vector<TArticleXi_*>& AListe, TArticleXi_* AArticle);
    static void EnleverListe(std::vector<TArticleXi_*>& AListe, TArticleXi_* AArticle);

    TInfosTransaction* FTransaction = nullptr;
    std::unique_ptr<TAllocateurBackups> FAllocateurBackups;
    std::unique_ptr<TAllocateurArticlesXi> FAllocateurArticles;
    std::unique_ptr<TAllocateurBufferTmp> FAllocateurTmp;
    TDescriptionArticle FDescription;
    int32_t FNombre = 0;
    THooks FHooks;
    TListeArticlesXi FArticles;
    TArticleXi_* FArticleDefaut = nullptr;
    TEnsembleXi FLibres;
    mutable std::unique_ptr<TInfosChamps> FInfosChamps;
    std::unique_ptr<TIndexCreation_> FIndexCreation;
    THookXi* FHookRefusant = nullptr;
    int32_t FNbInitEnAttente = 0;
    int32_t FResultat = 0;
};

// Memory dumps of a table for a debugger: an 8-byte header (0xDEADBEEF,
// the text length) and the text. Credential fields are never shown.
class TDbgXi {
public:
    static QByteArray NomsChamps(const TXi_* ATable);
    // N articles from a rank of an index (the creation order when null).
    static QByteArray Contenu(const TXi_* ATable, TIndexXi* AIndex, int32_t ARang, int32_t AN);
    // The texts of the dump (for readers of the block).
    static QStringList Decoder(const QByteArray& ABloc);
};

} // namespace sorv

#pragma once
// The translation dictionary: every resource string of the program is
// resolved here. It joins the language module's CHAINES resource
// (translated texts by name) and the resource-string lists (DRC) of the code
// modules (name, identifier, the code's text), so a lookup by (identifier,
// code module) answers the translation when the module has one and the
// code's text otherwise. Built on the main thread; read from any thread
// under its lock.

#include "app/language/ChainesRessources.h"
#include "app/language/ChangementDeLangue.h"
#include "app/language/ModulesCode.h"
#include "core/object/ClasseFinalisable.h"

#include <QHash>
#include <QRecursiveMutex>
#include <QVariant>

#include <initializer_list>
#include <memory>

namespace sorv {

struct IPersonnalisationTraductions : virtual IInterface {
    SORV_IID(IInterface, "{A35DF146-8576-4B6C-9356-0EA39E5B0831}")
    virtual void PersonnaliserValeur(QString& AValeur) = 0;
};

struct IDictionnaireTraductions : virtual INotifiableChangementDeLangue {
    SORV_IID(INotifiableChangementDeLangue, "{78D992CA-0BA9-4117-9B85-4B7B3A511AAF}")
    // Case ignored; empty when unknown.
    virtual QString ValeurParCle(const QString& ACle) = 0;
    // Empty when unknown.
    virtual QString ValeurParIdRessource(int32_t AIdRessource, const TModuleCode* AModule) = 0;
    virtual void Personnaliser(IPersonnalisationTraductions* APersonnalisation) = 0;
    // A language module is in use and translates the locale string.
    virtual bool EstCharge() = 0;
};

class TTraduction {
public:
    TTraduction(const QString& ACle, int32_t AIdRessource, const TModuleCode* AModule, const QString& AValeur)
        : FCle(ACle), FIdRessource(AIdRessource), FModule(AModule), FValeur(AValeur)
    {
    }
    QString FCle;
    int32_t FIdRessource = 0;
    const TModuleCode* FModule = nullptr;
    QString FValeur;
};

struct TypeCleParIdRessourceEtModule {
    int32_t IdRessource = 0;
    const TModuleCode* Module = nullptr;
    friend bool operator==(const TypeCleParIdRessourceEtModule&, const TypeCleParIdRessourceEtModule&) = default;
};

inline size_t qHash(const TypeCleParIdRessourceEtModule& ACle, size_t ASeed = 0)
{
    return qHashMulti(ASeed, ACle.IdRessource, ACle.Module);
}

class TTableTraductions {
public:
    // False, with nothing changed, when the name (case ignored) is present.
    bool CreerTraduction(const QString& ACle, int32_t AIdRessource, const TModuleCode* AModule,
                         const QString& AValeur);
    void ModifierTraduction(TTraduction* AArticleTraduction, int32_t AIdRessource, const TModuleCode* AModule);
    int32_t NombreArticles() const { return int32_t(FDictParCle.size()); }
    TTraduction* ChercherTraduction(const QString& ACle) const;
    TTraduction* ChercherTraduction(int32_t AIdRessource, const TModuleCode* AModule) const;
    void PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation);

private:
    QHash<QString, std::shared_ptr<TTraduction>> FDictParCle;
    QHash<TypeCleParIdRessourceEtModule, TTraduction*> FDictParIdRessource;
};

class TDictionnaireTraductions : public TObjetInterfacable, public virtual IDictionnaireTraductions {
    SORV_CLASSE(TDictionnaireTraductions, TObjetInterfacable)
    SORV_INTERFACES(IDictionnaireTraductions)

    // Built from the main code module's language module (none: its own
    // resources) and the DRC lists; a duplicate name in the lists raises.
    explicit TDictionnaireTraductions(const QString& ANomFichierDRC);
    ~TDictionnaireTraductions() override;

    // INotifiableChangementDeLangue
    bool PeutChanger(const HModuleLangue& AModule) override;
    void Changer(const HModuleLangue& AModule) override;
    // IDictionnaireTraductions
    QString ValeurParCle(const QString& ACle) override;
    QString ValeurParIdRessource(int32_t AIdRessource, const TModuleCode* AModule) override;
    void Personnaliser(IPersonnalisationTraductions* APersonnalisation) override;
    bool EstCharge() override;

    // The texts of a CHAINES resource (UTF-8), the first of a name winning.
    // Raises EConvertError on a bad character entity.
    static void ChargerChaines(const QByteArray& AChaines, TTableTraductions& ATable);
    // One DRC text for a code module. Raises "Chaîne de ressource dupliquée
    // <name>" on a name already given an identifier, EConvertError on a
    // malformed definition or value.
    static void AnalyserDRC(TTableTraductions& ATable, const QString& ATexte, const TModuleCode* AModule);
    // The code's text of a name, from APosition; moves it past the value.
    static QString LireValeurDRC(const QString& ANom, const QString& ATexte, qsizetype& APosition);

private:
    void ChargerChaines(const HModuleLangue& AModule, TTableTraductions& ATable);
    void ChargerDRC(TTableTraductions& ATable);

    QRecursiveMutex FSection;
    std::unique_ptr<TTableTraductions> FTable;
    std::unique_ptr<TTableTraductions> FTableEnAttente;
    HModuleLangue FModule;
    HModuleLangue FModuleEnAttente;
    QString FNomFichierDRC;
};

// The process-wide dictionary.
class TSingletonDictionnaireTraductions : public TClasseFinalisable {
public:
    // Built by the first call on the main thread. Nothing off the main
    // thread (counted references are not shared between threads; lookups
    // from other threads go through LoadResourceStringTranslated), nothing
    // while it is being built.
    static IPtr<IDictionnaireTraductions> GetDictionnaire();
    // Drops the kept dictionary: the next call builds a new one.
    static void Liberer();

private:
    static void Finaliser();
};

// The dictionary's text for an identifier of a code module; without a
// dictionary, the module's own text (at most 4,096 characters). Any thread.
QString LoadResourceStringTranslated(int32_t AIdRessource, const TModuleCode* AModule);
// A resource string of the program.
QString LoadResString(const TChaineRessource& AChaine);
// The first code module's own text for the identifier (at most 1,024
// characters); empty when none has it.
QString LoadStr(int32_t AIdRessource);
QString FmtLoadStr(int32_t AIdRessource, std::initializer_list<QVariant> AArgs);

// The DRC file read besides the compiled-in lists (a developer's build).
void DefinirFichierDRC(const QString& ANom);

// Adds the start-up check: raises "Installation incorrecte : impossible de
// charger le module de ressources." when no complete language module is in
// use.
void InscrireVerificationModuleRessources();
void VerifierModuleRessources();

// How the program started its translation.
enum class TNatureExecutable : uint8_t {
    NE_Developpement = 0,
    NE_Prepare = 1,
    NE_DeveloppementRoute = 2,
    NE_Paquet = 3,
    NE_PaquetDemarre = 4,
    NE_SansModuleDeLangue = 5,
};
// Loads the module of the "Defaut" line at start; a missing or bad
// Config.lng leaves the program on its own texts.
void AppliquerHooksTraductionAuDemarrage();
TNatureExecutable UNatureExecutable();
void DefinirNatureExecutable(TNatureExecutable ANature);

} // namespace sorv

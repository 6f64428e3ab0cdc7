#pragma once
// An in-process publish/subscribe tree: an event is a path of strings, a
// subscriber gets every event whose path begins with its own, deepest
// subscribers first. Any path can be switched off with a nesting counter.

#include "core/containers/CollectionTransactionnelle.h"
#include "core/object/ObjetInterfacable.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace sorv {

class TPublisher;

// A method callback: equal when both its code and its object are.
struct TypeCallbackNotification {
    // (object, sender, path components below the subscriber's node, argument)
    using TCode = void (*)(void* AObjet, TPublisher* ASender, const QStringList& AEvenement, void* AArg);
    TCode FCode = nullptr;
    void* FObjet = nullptr;

    bool operator==(const TypeCallbackNotification&) const = default;

    // The callback of member function M of AObjet.
    template <auto M, class C>
    static TypeCallbackNotification De(C* AObjet)
    {
        return {[](void* o, TPublisher* s, const QStringList& e, void* a) { (static_cast<C*>(o)->*M)(s, e, a); },
                AObjet};
    }
};

class TNoeudEvenement {
public:
    TNoeudEvenement() = default;
    TNoeudEvenement(TNoeudEvenement* AParent, const QString& AContenu, uint32_t AHash);
    ~TNoeudEvenement();
    TNoeudEvenement(const TNoeudEvenement&) = delete;
    TNoeudEvenement& operator=(const TNoeudEvenement&) = delete;

    static uint32_t Hash(const QString& AContenu);

    // Gets or creates the node of the path below this one; adds the callback.
    bool Ajouter(const QStringList& AEvenement, const TypeCallbackNotification& ACallback);
    void AppliquerCallbacks(TPublisher* ASender, const QStringList& AEvenement, void* AArg);
    void ViderCallbacks();
    // Removes this node when it has become useless, and its useless parents.
    // Nodes go to AAliberer instead of being freed while one is given.
    void Cleanup(std::vector<TNoeudEvenement*>* AALiberer);

    TNoeudEvenement* Chercher(const QStringList& AEvenement, bool APasserDesactives);
    TNoeudEvenement* ObtenirFils(const QString& AContenu);
    bool AjouterCallback(const TypeCallbackNotification& ACallback);
    bool EnleverCallback(const TypeCallbackNotification& ACallback);

    QString FContenu;
    int32_t FNbDesactivations = 0;
    TNoeudEvenement* FParent = nullptr;
    int32_t FNiveau = 0;
    uint32_t FHashContenu = 0;
    QList<TNoeudEvenement*> FSuffixes;
    // Copied on change, so that a snapshot costs a reference.
    QList<TypeCallbackNotification> FCallbacks;

private:
    TNoeudEvenement* TrouverFils(const QString& AContenu, uint32_t AHash) const;
};

class TPublisher : public TObject {
public:
    TPublisher();
    ~TPublisher() override;
    TPublisher(const TPublisher&) = delete;
    TPublisher& operator=(const TPublisher&) = delete;

    bool Abonner(const QStringList& AEvenement, const TypeCallbackNotification& ACallback);
    bool AbonnerATout(const TypeCallbackNotification& ACallback);
    bool Desabonner(const QStringList& AEvenement, const TypeCallbackNotification& ACallback);
    bool AbonnerOuDesabonner(bool AAbonner, const QStringList& AEvenement, const TypeCallbackNotification& ACallback);
    // Every subscriber goes; the nodes and their counters stay.
    void ViderAbonnes();
    void Notifier(const QStringList& AEvenement, void* AArg);
    // False switches the path off one level more, True undoes one level.
    void ActivationEvenement(const QStringList& AEvenement, bool AActiver);

    TNoeudEvenement* Racine() const { return FRacine; }

private:
    void Nettoyer(TNoeudEvenement* ANoeud);

    TNoeudEvenement* FRacine;
    // Nodes emptied while a notification walks the tree are freed once the
    // outermost notification has ended: the walk may still stand on them.
    int32_t FNotificationsEnCours = 0;
    std::vector<TNoeudEvenement*> FALiberer;
};

enum class TypeOperation : uint8_t {
    cNotifGenerique = 0,
    cNotifAvantCreation = 1,
    cNotifApresCreation = 2,
    cNotifAvantModification = 3,
    cNotifApresModification = 4,
    cNotifAvantSuppression = 5,
    cNotifApresSuppression = 6,
};

// The word that stands for an operation in event paths.
QString NomOperation(TypeOperation AOperation);

inline const QString cEvtApi = QStringLiteral("API");
inline const QString cEvtParamBase = QStringLiteral("PARAMBASE");
inline const QString cEvtXi = QStringLiteral("XICS");
inline const QString cEvtMono = QStringLiteral("MONO");
inline const QString cEvtOn = QStringLiteral("ON");
inline const QString cEvtOff = QStringLiteral("OFF");

class TPublisherStd : public TPublisher {
public:
    virtual bool EstEnModeSimulation() = 0;
    virtual void InhiberEvenementsBase();
    virtual void DesinhiberEvenementsBase();

    static QStringList EvenementApi(const QString& AObjetRef, TypeOperation AOperation, Cardinal AID);
    static QStringList EvenementApi(const QStringList& AComposants);
    void NotifierApi(const QString& AObjetRef, TypeOperation AOperation, Cardinal AID, void* AArg);

    static TypeOperation QuelleOperation(const QString& AMorceauEvt);
    static Cardinal QuelArticle(const QString& AMorceauEvt);
    // Decoders of the path a subscriber receives; missing parts are neutral.
    static Cardinal Article(const QStringList& AEvenement);
    static TypeOperation OpEtArticle(const QStringList& AEvenement, Cardinal& AArticle);
    static TypeOperation NetXiOpEtArticle(const QStringList& AEvenement, QString& ANomTable, Cardinal& AArticle);
    static TypeOperation OpEtParametre(const QStringList& AEvenement, QString& ANomParametre);

    void InhiberAffichage();
    void DesinhiberAffichage();
    void BloquerApi();
    void DebloquerApi();
    bool GetBlocageApi() const { return FCompteurBlocageApi > 0; }

    int32_t CompteurInhibationAffichage() const { return FCompteurInhibationAffichage; }

private:
    int32_t FCompteurInhibationAffichage = 0;
    int32_t FCompteurBlocageApi = 0;
};

class TDictionnaireParametres;

// A block of typed base parameters; its class name names its events.
class TParametresBase : public TObjetInterfacable {
    SORV_CLASSE(TParametresBase, TObjetInterfacable)
    using TObjetInterfacable::TObjetInterfacable;

    // Makes sure the standard parameter classes can be read from a stream.
    virtual void DeclarerClassesParametres();
    // The block's persistence in a networked base (held uncounted; null to forget it).
    virtual void SetPersistanceParametres(IInterface* APersistance) { FPersistanceParametres = APersistance; }
    // Applies a change received as a command: a value and named parameters.
    virtual void AppliquerModification(int32_t AValeur, TDictionnaireParametres* AParametres)
    {
        (void)AValeur, (void)AParametres;
    }
    IInterface* PersistanceParametres() const { return FPersistanceParametres; }

private:
    IInterface* FPersistanceParametres = nullptr;
};

class TPublisherParametresBase : public TPublisherStd {
public:
    static QStringList EvenementParametreBase(TParametresBase* AParametreBase, TypeOperation AOperation,
                                              const QString& ANomParametre);
    void NotifierParametreBase(TParametresBase* AParametreBase, TypeOperation AOperation,
                               const QString& ANomParametre, void* AArg);
    bool GestionAbonnementParametreBase(bool AAbonner, const TypeCallbackNotification& ACallback,
                                        TParametresBase* AParametreBase, const QString& ANomParametre,
                                        TypeOperation AOperation);

    void InhiberEvenementsBase() override;
    void DesinhiberEvenementsBase() override;
};

} // namespace sorv

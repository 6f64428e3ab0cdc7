#pragma once
// The application object: it owns the start and stop order of the program
// and runs the message loop (a Qt event loop on the main thread) with the
// application services, the same with or without windows and in service mode.
//
// A product's application class derives from TApplicationKorvane, overrides
// ConfigurerServiceNT (service identity), Initialiser / LancerApplication
// (inherited first) and Finaliser (its own releases first, inherited last),
// is created with CreerApplicationKorvane<T>(...), registered with
// DefinirApplicationKorvane and run with Executer.

#include "core/invoke/InvocateurMultiple.h"
#include "app/frame/FinApplication.h"
#include "app/frame/ServiceNTKorvane.h"
#include "core/object/ObjetInterfacable.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCoreApplication;
class QObject;

namespace sorv {

inline const QString SApplicationNonInitialisee = QStringLiteral("Korvane : Application non initialisée");
inline const QString SInstallationServiceNT =
    QStringLiteral("Au prochain démarrage de l'ordinateur %s sera exécuté comme un service Windows.");
inline const QString SDesinstallationServiceNT =
    QStringLiteral("Au prochain démarrage de l'ordinateur %s ne sera plus exécuté comme un service Windows.");
inline const QString SRenouvelerOperation = QStringLiteral("Veuillez renouveler l'opération plus tard.");
inline const QString SParametreManquant = QStringLiteral("Paramètre \"%s\" manquant");

// The closing notification: a method without parameters.
SORV_TYPE_EVENEMENT(TNotifFermetureApplication)
SORV_TYPE_EVENEMENT(TNotifyEvent, TObject* ASender)
using TIdleEvent = std::function<void(TObject* ASender, bool& ADone)>;

class TApplicationKorvane : public TObjetInterfacable {
    SORV_CLASSE(TApplicationKorvane, TObjetInterfacable)

    TApplicationKorvane();
    ~TApplicationKorvane() override;

    // The steps of construction that call overridable operations (a C++
    // constructor cannot); CreerApplicationKorvane, DefinirApplicationKorvane
    // and Executer make sure they ran, once.
    void TerminerConstruction();

    // Shows ATexte (the title is not used).
    virtual void AfficherTexte(const QString& ATitre, const QString& ATexte);
    // True when the command line asked for a one-shot action, done now.
    virtual bool TraiterLigneDeCommande();
    // Creates a form or module owned by the application (freed by Finaliser).
    virtual void CreerFiche(const std::function<QObject*(QObject* AProprietaire)>& AFabrique, QObject*& AReference);
    // The run sequence; nothing escapes it.
    virtual void Executer();
    virtual void Initialiser();
    virtual void LancerApplication() {}
    virtual void Finaliser();
    virtual void BoucleDeMessages();
    virtual void InstallerServiceNT();
    virtual void InstallerServiceNT(const QString& ANomApplication);
    virtual void DesinstallerServiceNT();

    // The idle event of the loop.
    void GererInactivite(TObject* ASender, bool& ADone);
    // Ends the loop once the events posted before have been handled; any
    // thread may call it.
    void Terminer();
    bool Termine() const { return FTermine; }
    // True once Executer has seen the start fail (EAbort aside) or an
    // exception end the run: the program then ends in failure.
    bool DemarrageEchoue() const { return FDemarrageEchoue; }
    bool EnCours() const { return FEnCours; }

    QString NomExecutable() const { return FNomExecutable; }
    int32_t NiveauInitialisation() const { return FNiveauInitialisation; }
    bool GetEstSurDisqueDistant() const { return FEstSurDisqueDistant; }
    bool InactiviteActive = true;
    // The product's idle step (its main window's).
    TIdleEvent OnInactivite;
    // The idle event slot of the Qt application (the framework's own idle
    // handler takes it at Initialiser).
    TIdleEvent OnIdleApplication;
    // The application-wide factory of multicast invokers, one per event type.
    TGestionnaireInvocateursMultiples& GestionnaireInvocateurs() { return FGestionnaireInvocateurs; }
    // Fired once, after the loop handled its first message.
    IPtr<IInvocateurMultiple<TNotifyEvent>> SurDemarrage() { return FSurDemarrage; }
    IPtr<IInvocateurMultiple<TNotifFermetureApplication>> GetInvocateurFermeture()
    {
        return FGestionnaireInvocateurs.Invocateur<TNotifFermetureApplication>();
    }

    // Service identity and state, forwarded to the process's controller.
    QString GetIdentifiantServiceNT() const;
    void SetIdentifiantServiceNT(const QString& A);
    QString GetTitreServiceNT() const;
    void SetTitreServiceNT(const QString& A);
    QString GetDescriptionServiceNT() const;
    void SetDescriptionServiceNT(const QString& A);
    QStringList GetParametresServiceNT() const;
    void SetParametresServiceNT(const QStringList& A);
    QString GetGroupeServiceNT() const;
    void SetGroupeServiceNT(const QString& A);
    // The secret the service reads from its credentials file.
    void SetSecretServiceNT(const QByteArray& A);
    bool EstLanceCommeService() const;
    bool ServiceNTEstInstalle() const;
    uint32_t EtatDuServiceNT() const;

    // Start-up steps run by Initialiser, earliest added first (the
    // cryptographic provider, the language-module check ...).
    static void AjouterEtapeInitialisation(std::function<void()> AEtape);

protected:
    // Sets the service identity; called once, before anything else runs.
    virtual void ConfigurerServiceNT() {}
    // Creates the Qt application object when none exists (a QApplication
    // when windows are wanted; the user-interface layer overrides it).
    virtual QCoreApplication* CreerApplicationQt(int& AArgc, char** AArgv);
    // An exception that reached the loop: shown, the loop goes on.
    virtual void TraiterException(TObject* ASender, const std::exception& AException);
    // The one-shot service switches; the common layer calls it from its
    // TraiterLigneDeCommande after the inherited one.
    bool TraiterLigneDeCommandeServices();
    // The interlocutor manager of the networking layer: the common layer
    // (app/layers) creates and registers it after its start checks, before
    // any connection role exists, and empties and releases it first in its
    // Finaliser.
    virtual void CreerGestionnaireInterlocuteurs();
    virtual void LibererGestionnaireInterlocuteurs();
    void BeforeDestruction() override;
    TServiceNTKorvane& Service() const { return TServiceNTKorvane::Instance(); }

private:
    class TAssistant;
    void EtapeInstallation(const QString& ANomApplication);
    void EtapeDesinstallation(const QString& ANomApplication);
    void AssurerApplicationQt();

    QString FNomExecutable;
    int32_t FNiveauInitialisation = 0;
    bool FEstSurDisqueDistant = false;
    TGestionnaireInvocateursMultiples FGestionnaireInvocateurs;
    IPtr<IInvocateurMultiple<TNotifyEvent>> FSurDemarrage;
    TIdleEvent FAncienOnIdle;
    bool FConstructionTerminee = false;
    bool FTermine = false;
    bool FEnCours = false;
    bool FDemarrageEchoue = false;
    TAssistant* FAssistant = nullptr;
    // The end request, fired with FTermine (IFinApplication, registered
    // while the object lives).
    IPtr<TFinApplication> FFin;
    TAbonnement FJetonFin;
    QObject* FProprietaireFiches = nullptr;
    std::unique_ptr<QCoreApplication> FApplicationQt;
    std::vector<QByteArray> FArguments;
    std::vector<char*> FArgv;
    int FArgc = 0;
};

template <class T, class... A>
T* CreerApplicationKorvane(A&&... AArgs)
{
    T* a = New<T>(std::forward<A>(AArgs)...);
    a->TerminerConstruction();
    return a;
}

// The current application object, registered once for the whole process.
class TInstanceApplicationKorvane : public TClasseNonInstanciable {
public:
    // Ignored when an application is already registered.
    static void SetInstance(TApplicationKorvane* AApplication);
    // Raises "Korvane : Application non initialisée" before registration.
    static TApplicationKorvane* GetInstance();
    static bool Existe();
};

void DefinirApplicationKorvane(TApplicationKorvane* AApplication);
TApplicationKorvane* GetApplicationKorvane();

} // namespace sorv

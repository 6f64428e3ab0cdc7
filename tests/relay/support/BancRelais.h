/*
 * SetUp points the folder variables into the temporary directory and registers a recording message
 * stack. Demarrer then builds and launches the application, and Avancer turns the event loop until
 * a condition holds. Avancer and Etat use app unchecked, so they need a Demarrer before them and
 * no Arreter in between. States gather in etats and shown messages in messages, and Trace joins
 * the two. TearDown stops the application before it undoes the rest.
 */
#pragma once
// The relay's application object in the test process: its folders in a
// temporary directory, headless, the idle step driven by the test.
#include "tests/net/orders/BancOrdres.h"
#include "tests/support/AttenteBoucle.h"
#include "tests/support/DossiersEssai.h"

#include "app/frame/CmdLine.h"
#include "app/frame/ServiceNTKorvane.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/MessageSimple.h"
#include "relay/application/ApplicationRelais.h"
#include "relay/connection/InformationsConnexion.h"
#include "relay/sequence/PersonnalisationRelais.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorv::essai {

// Sets an environment variable for the life of the object.
class TVariable {
public:
    // The old value and the presence flag are read in the initialisers, before the body overwrites
    // the variable.
    TVariable(const char* ANom, const QByteArray& AValeur) : FNom(ANom), FAvant(qgetenv(ANom)), FExistait(qEnvironmentVariableIsSet(ANom))
    {
        qputenv(ANom, AValeur);
    }
    ~TVariable()
    {
        if (FExistait)
            qputenv(FNom, FAvant);
        else
            qunsetenv(FNom);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* FNom;
    QByteArray FAvant;
    // An unset variable and one set to an empty value both give an empty FAvant; this flag tells
    // them apart when restoring.
    bool FExistait;
};

// Keeps every message shown.
class TMessagesMontres : public TObjetInterfacable, public virtual IGestionMessageSimple {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IGestionMessageSimple)
    TMessagesMontres() : TObjetInterfacable(true) {}
    int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AGenre, uint8_t, QObject*,
                            bool, bool) override
    {
        // Title "Relais" and text "Fini" are kept as "Relais|Fini".
        Messages << (ATitre + QLatin1Char('|') + AMessage);
        // The answer is worked out from the message kind, so code that asks a question goes on
        // without a dialog.
        return ReponseParDefautMessage(AGenre);
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai, uint8_t, uint8_t,
                                  bool) override
    {
        Messages << (ATitre + QLatin1Char('|') + AMessage);
        // Only delayed messages add an entry here, so indexes do not match Messages: one plain
        // message then one delayed give two texts and one delay.
        Delais << ADelai;
    }
    bool GetOption() override { return false; }
    QStringList Messages;
    QList<uint32_t> Delais;
};

class TAppliRelaisEssai : public TApplicationRelaisSorv {
public:
    // Demarrer creates and launches the application in one call, so a value set on app afterwards
    // only affects later checks.
    bool Distant = false;

protected:
    bool ExecutableSurDisqueDistant() override { return Distant; }
};

class BancRelais : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here leaves SetUp at once and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(dossier.isValid());
        for (const char* v : VariablesDossiers)
            variables.push_back(std::make_unique<TVariable>(v, dossier.filePath(QString::fromLatin1(v)).toUtf8()));
        for (const char* v : VariablesDossiers)
            QDir().mkpath(dossier.filePath(QString::fromLatin1(v)));
        ForcerModeSansAffichage(1);
        messages = IPtr<TMessagesMontres>(New<TMessagesMontres>());
        pile = IPtr<IPileGestionMessageSimple>(New<TPileGestionMessageSimple>(messages.get()));
        // Registered before the application is created, so messages shown during its launch are
        // recorded too.
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    }
    void TearDown() override
    {
        // The application stops while the stack is still registered, so messages shown during
        // Finaliser can still be recorded.
        Arreter();
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        TCmdLine::DefinirArguments({});
        ForcerModeSansAffichage(-1);
    }

    // Started with this command line (the program's path first).
    void Demarrer(const QStringList& AArguments, const QString& AMotDePasse = QStringLiteral("secret-spr"))
    {
        // The arguments, then the settings, ports and password, must be in place before
        // Initialiser and LancerApplication run.
        TCmdLine::DefinirArguments(AArguments);
        app = CreerApplicationKorvane<TAppliRelaisEssai>();
        app->FichierParametres = dossier.filePath(QStringLiteral("relais.xcfg"));
        app->PortTcpRelais = QStringLiteral("0");
        app->PortUdpRelais = QStringLiteral("0");
        TypeMotDePasseChiffre mdp;
        mdp.SetEnClair(AMotDePasse);
        app->SetMotDePasseService(mdp);
        app->Initialiser();
        app->LancerApplication();
        // The history restarts with the state found after the launch; states passed through during
        // the launch are not in it.
        etats = {app->Personnalisation()->Etat()};
    }
    void Arreter()
    {
        // Does nothing when no application is running, so a test may stop it itself and TearDown
        // can call this again.
        if (!app)
            return;
        app->Finaliser();
        app->Free();
        app = nullptr;
    }

    // Runs the loop and the idle step until the condition holds; the states
    // seen on the way are kept.
    bool Avancer(const std::function<bool()>& ACondition, int AMs = GardeAttenteMs)
    {
        QElapsedTimer t;
        t.start();
        // Repeats in a row are dropped: states 1, 1, 2, 2, 1 are kept as 1, 2, 1.
        auto noter = [this] {
            const uint8_t e = app->Personnalisation()->Etat();
            if (etats.isEmpty() || etats.last() != e)
                etats << e;
        };
        // The condition is tested before the clock, so one that already holds succeeds without
        // turning the loop, and one met on the last turn wins over an expired delay.
        while (!ACondition()) {
            if (t.elapsed() > AMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Noted both after the events and after the idle step, so a state that the idle step
            // replaces at once is still seen.
            noter();
            bool fait = true;
            if (app->OnInactivite)
                app->OnInactivite(app, fait);
            noter();
            // A handler that sets fait to false skips this second pass, and the loop goes straight
            // back to the condition.
            if (fait)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }
    uint8_t Etat() const { return app->Personnalisation()->Etat(); }
    // The states seen and the messages shown, for failure reports.
    std::string Trace() const
    {
        QStringList e;
        for (uint8_t x : etats)
            e << QString::number(x);
        return (e.join(QLatin1Char(',')) + QLatin1Char('\n') + messages->Messages.join(QLatin1Char('\n'))).toStdString();
    }

    // Declared before variables, so it is destroyed after them: the environment is restored before
    // the directory is removed.
    QTemporaryDir dossier;
    std::vector<std::unique_ptr<TVariable>> variables;
    IPtr<TMessagesMontres> messages;
    IPtr<IPileGestionMessageSimple> pile;
    TAppliRelaisEssai* app = nullptr;
    QList<uint8_t> etats;
    // The sequence's clock in the tests that set it.
    int64_t maintenant = 0;
};

} // namespace sorv::essai

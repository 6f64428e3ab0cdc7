// A small application for the process-level tests. Its first argument names
// the scenario; it reports its steps on the standard output.
//   service   runs until stopped; asks one question at launch
//   echec     the launch fails
//   accesseur the current-application accessor before and after registration
//   langue    starts with the language module named by the Config.lng of the
//             folder given next; prints the messages shown
//   balayeur  clears, again and again until stopped, the temporary files of
//             rewrites of the file named next in the folder given next, as a
//             second program starting on the same files would; prints
//             "pret <n>" after its first pass (n files removed)

#include "app/frame/ApplicationKorvane.h"
#include "app/frame/CmdLine.h"
#include "app/language/Traduction.h"
#include "core/services/DictionnaireExtensions.h"
#include "core/services/MessageSimple.h"
#include "platform/FichiersReguliers.h"

#include <QCoreApplication>

#include <cstdio>

using namespace sorv;

namespace {

void Ecrire(const QString& ALigne)
{
    std::fputs((ALigne + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Prints every message instead of showing it.
class TMessagesImprimes : public TObjetInterfacable, public virtual IGestionMessageSimple {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IGestionMessageSimple)
    TMessagesImprimes() : TObjetInterfacable(true) {}
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t, QObject*, bool,
                            bool) override
    {
        Ecrire(QStringLiteral("message ") + AMessage);
        return ReponseParDefautMessage(AGenre);
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString&, uint32_t, uint8_t, uint8_t, bool) override
    {
        Ecrire(QStringLiteral("message ") + AMessage);
    }
    bool GetOption() override { return false; }
};

class TAppliTest : public TApplicationKorvane {
    SORV_CLASSE(TAppliTest, TApplicationKorvane)

    explicit TAppliTest(QString AScenario) : FScenario(std::move(AScenario)) {}

protected:
    void ConfigurerServiceNT() override
    {
        SetIdentifiantServiceNT(QStringLiteral("SorvTest"));
        SetTitreServiceNT(QStringLiteral("Test"));
    }
    QCoreApplication* CreerApplicationQt(int& AArgc, char** AArgv) override
    {
        Ecrire(QStringLiteral("application qt"));
        return TApplicationKorvane::CreerApplicationQt(AArgc, AArgv);
    }

public:
    void LancerApplication() override
    {
        TApplicationKorvane::LancerApplication();
        Ecrire(QStringLiteral("lancer service=%1").arg(EstLanceCommeService()));
        if (FScenario == QStringLiteral("echec"))
            throw Exception(QStringLiteral("échec du lancement"));
        if (FScenario == QStringLiteral("langue")) {
            Ecrire(LoadResString(rs::Traduction_RS_InstallationIncorrecte));
            Terminer();
            return;
        }
        const int32_t r = AfficherMessageSimple(true, QStringLiteral("Continuer ?"), QString(), GMS_Question,
                                                BMS_Oui | BMS_Non);
        Ecrire(QStringLiteral("reponse %1").arg(r));
    }
    void Finaliser() override
    {
        Ecrire(QStringLiteral("finaliser"));
        TApplicationKorvane::Finaliser();
    }

private:
    QString FScenario;
};
SORV_DEFINIR_CLASSE(TAppliTest, TApplicationKorvane, nullptr, nullptr)

} // namespace

int main(int argc, char** argv)
{
    const QString scenario = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (scenario == QStringLiteral("balayeur") && argc > 3) {
        const QString dossier = QString::fromLocal8Bit(argv[2]);
        const QString cible = QString::fromLocal8Bit(argv[3]);
        const auto balayer = [&] {
            return platform::SupprimerTemporaires(dossier, [&](const QString& c) { return c == cible; });
        };
        Ecrire(QStringLiteral("pret %1").arg(balayer()));
        for (;;)
            balayer();
    }
    if (scenario == QStringLiteral("accesseur")) {
        try {
            GetApplicationKorvane();
        } catch (const Exception& e) {
            Ecrire(e.Message());
        }
        TAppliTest* a = CreerApplicationKorvane<TAppliTest>(scenario);
        TAppliTest* b = CreerApplicationKorvane<TAppliTest>(scenario);
        DefinirApplicationKorvane(a);
        DefinirApplicationKorvane(b);
        Ecrire(QStringLiteral("premier=%1").arg(GetApplicationKorvane() == a));
        b->Free();
        return 0;
    }
    if (scenario == QStringLiteral("langue")) {
        DefinirDossierExecutable(QString::fromLocal8Bit(argv[2]));
        AppliquerHooksTraductionAuDemarrage();
        InscrireVerificationModuleRessources();
        IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>(New<TMessagesImprimes>()));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    }
    TAppliTest* a = CreerApplicationKorvane<TAppliTest>(scenario);
    DefinirApplicationKorvane(a);
    a->Executer();
    Ecrire(QStringLiteral("fin"));
    return 0;
}

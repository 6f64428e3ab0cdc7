// Runs arbitrary command lines (arguments separated by NUL bytes) through
// the command-line reader and the one-shot service switches, which install
// and remove units in a folder of the target's own. The program's arguments
// and the debugging arguments must add up to the command line, and every
// argument written to a unit must read back with its exact text.
#include "app/frame/ApplicationKorvane.h"
#include "app/frame/CmdLine.h"
#include "fuzz/FuzzCommun.h"
#include "platform/ServiceSystemd.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace sorv;

namespace {

// Aborts instead of throwing, so no catch block on the way can swallow a failed check; unlike
// assert, it also holds in builds with NDEBUG.
void Verifier(bool ACondition)
{
    if (!ACondition)
        std::abort();
}

class TAppliFuzz : public TApplicationKorvane {
    SORV_CLASSE(TAppliFuzz, TApplicationKorvane)
public:
    using TApplicationKorvane::TraiterLigneDeCommandeServices;
};
SORV_DEFINIR_CLASSE(TAppliFuzz, TApplicationKorvane, nullptr, nullptr)

const QStringList Commutateurs{
    QStringLiteral("InstallerServiceNT"), QStringLiteral("DesinstallerServiceNT"),
    QStringLiteral("DesinstallerServicesNTKorvane"), QStringLiteral("install"), QStringLiteral("uninstall"),
    QStringLiteral("Identifiant"), QStringLiteral("Titre"), QStringLiteral("Descriptif"), QStringLiteral("Groupe"),
    QStringLiteral("NomApplication"), QStringLiteral("Critere"), QStringLiteral("svc")};

QDir* gDossier = nullptr;

// Removes files, hidden ones included, and leaves subfolders alone. A folder that does not exist
// yet lists nothing, so the call then does nothing.
void Vider(const QString& ADossier)
{
    QDir d(ADossier);
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
        d.remove(f);
}

} // namespace

// libFuzzer calls this once before the first input, so the three folder variables are set before
// the application object is built or a unit is touched. The empty wait function makes code that
// pauses through it return at once.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDossier = new QDir(fuzz::DossierTemporaireFuzz());
    qputenv("SORV_SYSTEMD_UNIT_DIR", QFile::encodeName(gDossier->filePath("unites")));
    qputenv("SORV_SERVICE_STATE_DIR", QFile::encodeName(gDossier->filePath("etats")));
    qputenv("SORV_SERVICE_CREDENTIALS_DIR", QFile::encodeName(gDossier->filePath("secrets")));
    TServiceControlManager::SetAttente([](uint32_t) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TAppliFuzz* appli = [] {
        TCmdLine::DefinirArguments({QStringLiteral("relais")});
        return CreerApplicationKorvane<TAppliFuzz>();
    }();
    // Splitting keeps empty pieces: a, NUL, NUL, b gives three arguments, the middle one empty,
    // and empty input gives a single empty argument.
    QStringList arguments;
    for (const QByteArray& a : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0'))
        arguments << QString::fromUtf8(a);
    TCmdLine::DefinirArguments(QStringList{QStringLiteral("relais")} + arguments);

    const int32_t n = TCmdLine::ParamCount();
    const QStringList dbg = TCmdLine::ParamsDbg();
    const bool separe = arguments.contains(QStringLiteral("--"));
    // The program name is not counted, and the separator counts for one. With the arguments a -- b
    // c, this is 1 + (1 + 2) = 4.
    Verifier(n + (separe ? 1 + dbg.size() : 0) == arguments.size());
    // Runs from -1 to n + 1 so that indexes outside the arguments are tried too; the texts are
    // dropped, as only a crash matters here.
    for (int32_t i = -1; i <= n + 1; ++i)
        (void)TCmdLine::ParamStr(i);
    for (const QString& c : Commutateurs) {
        QString v;
        (void)TCmdLine::ValeurParam(c, v);
        for (int32_t i = 0; i <= n; ++i)
            (void)TCmdLine::IemeParametreEst(i, c);
    }

    // What a unit's command line keeps of each argument.
    QString ligne = platform::EchapperArgumentUnite(QStringLiteral("/usr/bin/relais"));
    for (const QString& a : arguments)
        ligne += u' ' + platform::EchapperArgumentUnite(a);
    QStringList relus;
    Verifier(platform::DecouperLigneUnite(ligne, relus));
    // List equality compares number, order and text, so an argument that is split at a space,
    // merged with its neighbour or dropped for being empty fails here.
    Verifier(relus == QStringList{QStringLiteral("/usr/bin/relais")} + arguments);

    {
        // The inner block destroys the service object before the switches are processed.
        TServiceNTKorvane service(TCmdLine::ArgumentsSysteme());
        (void)service.EstLance();
    }

    // The folder outlives each call, so a unit left by an earlier input could otherwise be read
    // below as this one's.
    Vider(gDossier->filePath("unites"));
    if (appli->TraiterLigneDeCommandeServices()) {
        const QString id = appli->GetIdentifiantServiceNT();
        const platform::TUniteLue u = platform::LireUnite(id);
        if (u.Existe && TCmdLine::CommutateurPresent(QStringLiteral("InstallerServiceNT"))) {
            QStringList ligneService;
            Verifier(platform::DecouperLigneUnite(u.LigneCommande, ligneService));
            // mid(1) drops the program; the rest must be the service's parameters in order, then
            // the switch. Parameters x and y must read back as x, y, -svc.
            Verifier(ligneService.mid(1) == appli->GetParametresServiceNT() + QStringList{QStringLiteral("-svc")});
        }
    }
    Vider(gDossier->filePath("unites"));
    // The arguments are static state that outlives this call, so the last input's must not stay in
    // place.
    TCmdLine::DefinirArguments({QStringLiteral("relais")});
    return 0;
}

/*
 * Keeps a process-wide list of named text traces and appends their lines to files. An instance
 * joins the list when constructed and leaves it when destroyed, and the static overloads find it
 * there by name before forwarding to the instance method. A line passes the level test, then goes
 * to Ecrire, which opens, locks, appends and closes the file. Activation control lines can go to
 * Ecrire without that test. InitialiserTracesReseau creates the two network traces and sets their
 * starting levels.
 */
#include "net/wire/TraceSimple.h"

#include "core/object/ClasseFinalisable.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/services/OptionsLibrairies.h"
#include "core/services/RegistreIntf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/file.h>

#include <atomic>
#include <vector>

namespace sorv {

namespace {

// Never destroyed: its finaliser runs among the exit handlers.
std::vector<TTraceSimple*>& Liste()
{
    static auto* l = new std::vector<TTraceSimple*>;
    return *l;
}

bool gFinaliseurInscrit = false;
// Set by the first trace line that could not be written.
std::atomic_bool gEchecSignale{false};

} // namespace

SORV_DEFINIR_CLASSE(TTraceSimple, TObject, nullptr, nullptr)

TTraceSimple::TTraceSimple(const QString& ANomTrace, const QString& ANomFichier, bool ATraceDatee,
                           int32_t ANbNiveaux, bool ATracesDeControle)
    : FNomTrace(ANomTrace), FNomFichierTrace(ANomFichier), FNbNiveaux(ANbNiveaux), FTraceDatee(ATraceDatee),
      FTracesControle(ATracesDeControle)
{
    // The finaliser is registered with the first trace, so a process that creates none registers
    // nothing.
    if (!gFinaliseurInscrit) {
        gFinaliseurInscrit = true;
        TClasseFinalisable::Enregistrer(&TTraceSimple::LibererTout);
    }
    // Names are not checked for duplicates: Trouver scans from the front, so the oldest trace of a
    // name hides later ones.
    Liste().push_back(this);
}

TTraceSimple::~TTraceSimple()
{
    auto& l = Liste();
    std::erase(l, this);
}

void TTraceSimple::LibererTout()
{
    // The loop pops nothing itself: each destructor erases its own entry, which is what makes the
    // list shrink and the loop end. Newest traces go first.
    auto& l = Liste();
    while (!l.empty())
        delete l.back();
}

TTraceSimple* TTraceSimple::Trouver(const QString& ANomTrace)
{
    for (TTraceSimple* t : Liste())
        if (t->FNomTrace == ANomTrace)
            return t;
    return nullptr;
}

void TTraceSimple::Ecrire(const QString& ATrace)
{
    // A missing folder, a failed open or a lock held elsewhere drops the line silently; only an
    // exception reaches the handler below.
    try {
        QFile f(FNomFichierTrace);
        if (!f.exists()) {
            const QString dossier = QFileInfo(FNomFichierTrace).absolutePath();
            if (!QDir().mkpath(dossier))
                return;
        }
        if (!f.open(QIODevice::ReadWrite))
            return;
        // Other writers wait their turn or lose their line.
        if (::flock(f.handle(), LOCK_EX | LOCK_NB) != 0)
            return;
        const QString indentation(FNiveauIndentation, u' ');
        QString ligne;
        if (FTraceDatee) {
            const QDateTime t = FHorloge ? FHorloge() : QDateTime::currentDateTime();
            ligne = t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss:zzz")) + QStringLiteral(" : ") + indentation
                + ATrace + QStringLiteral("\r\n");
        } else {
            ligne = indentation + ATrace + QStringLiteral("\r\n");
        }
        // The end is sought once the lock is held, so the line lands after whatever the previous
        // holder wrote.
        if (f.seek(f.size()))
            f.write(ligne.toUtf8());
        // QFile buffers its writes: without this flush the bytes could reach the file after the
        // lock is released.
        f.flush();
        ::flock(f.handle(), LOCK_UN);
    } catch (...) {
        // Tracing is best effort; only the first failure is told, not one per line.
        if (!gEchecSignale.exchange(true))
            SignalerExceptionIgnoree("trace file");
    }
}

void TTraceSimple::Tracer(const QString& ATrace, int32_t ANiveau)
{
    // Lower numbers matter more: at activation level 2, lines of level 1 and 2 are written and
    // level 3 is dropped.
    if (FNiveauActivation >= ANiveau)
        Ecrire(ATrace);
}

void TTraceSimple::FormatterEtTracer(const QString& AFormat, std::initializer_list<QVariant> AArguments,
                                     int32_t ANiveau)
{
    // Tested before formatting, so a filtered line costs no Format call.
    if (FNiveauActivation < ANiveau)
        return;
    // Ecrire handles its own exceptions; this block is for those Format raises.
    try {
        Ecrire(Format(AFormat, AArguments));
    } catch (...) {
        // Tracing is best effort; only the first failure is told, not one per line.
        if (!gEchecSignale.exchange(true))
            SignalerExceptionIgnoree("trace file");
    }
}

void TTraceSimple::TracerSi(const QString& ATrace, bool ACond, int32_t ANiveau)
{
    if (ACond)
        Tracer(ATrace, ANiveau);
}

void TTraceSimple::Activer(int32_t ANiveau)
{
    // Setting the current level again writes no second control line.
    if (ANiveau == FNiveauActivation)
        return;
    FNiveauActivation = ANiveau;
    if (!FTracesControle)
        return;
    // Ecrire is called directly because the level has already changed: through Tracer, the closing
    // line would be filtered at level 0.
    if (ANiveau <= 0)
        Ecrire(QStringLiteral("Trace désactivée."));
    else
        Ecrire(QStringLiteral("Trace activée (%1).").arg(ANiveau));
}

void TTraceSimple::Desactiver()
{
    if (FNiveauActivation == 0)
        return;
    // Must come before the reset below, since Tracer drops a level 1 line once activation is 0.
    if (FTracesControle)
        Tracer(QStringLiteral("Trace désactivée."), 1);
    FNiveauActivation = 0;
}

void TTraceSimple::Indenter()
{
    FNiveauIndentation += 2;
}

void TTraceSimple::Desindenter()
{
    // Unmatched calls stop at zero: 4 gives 2, then 0, then stays 0.
    if (FNiveauIndentation >= 2)
        FNiveauIndentation -= 2;
}

void TTraceSimple::Effacer()
{
    // Level and indentation are kept; the next line written creates the file again.
    QFile::remove(FNomFichierTrace);
}

void TTraceSimple::Tracer(const QString& ANomTrace, const QString& ATrace, int32_t ANiveau)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->Tracer(ATrace, ANiveau);
}

void TTraceSimple::FormatterEtTracer(const QString& ANomTrace, const QString& AFormat,
                                     std::initializer_list<QVariant> AArguments, int32_t ANiveau)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->FormatterEtTracer(AFormat, AArguments, ANiveau);
}

void TTraceSimple::TracerSi(const QString& ANomTrace, const QString& ATrace, bool ACond, int32_t ANiveau)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->TracerSi(ATrace, ACond, ANiveau);
}

void TTraceSimple::Activer(const QString& ANomTrace, int32_t ANiveau)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->Activer(ANiveau);
}

void TTraceSimple::Desactiver(const QString& ANomTrace)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->Desactiver();
}

void TTraceSimple::Indenter(const QString& ANomTrace)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->Indenter();
}

void TTraceSimple::Desindenter(const QString& ANomTrace)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->Desindenter();
}

void TTraceSimple::Effacer(const QString& ANomTrace)
{
    if (TTraceSimple* t = Trouver(ANomTrace))
        t->Effacer();
}

QString NomFichierTraceExecutable(const QString& AExtension)
{
    QString chemin = QCoreApplication::applicationFilePath();
    const QFileInfo fi(chemin);
    const QString suffixe = fi.suffix();
    // "/opt/app/serveur.exe" loses four characters, the dot included, before AExtension is added.
    // A name such as ".serveur" has an empty base name and stays whole, otherwise nothing but the
    // folder would remain.
    if (!suffixe.isEmpty() && !fi.completeBaseName().isEmpty())
        chemin.chop(suffixe.size() + 1);
    return chemin + AExtension;
}

void InitialiserTracesReseau()
{
    // A second call finds the trace by name and leaves its level alone.
    if (!TTraceSimple::Trouver(NomTraceReseau)) {
        auto* t = new TTraceSimple(NomTraceReseau, NomFichierTraceExecutable(QStringLiteral(".Reseau.traces")),
                                   true, 9, true);
        // Stays 0, trace off, when there is no registry reader.
        int32_t niveau = 0;
        if (IPtr<ILectureRegistre> r = GetLectureRegistre())
            niveau = r->LireEntier(QStringLiteral("Software\\Korvane\\Traces"), NomTraceReseau, 0, 0);
        t->Activer(niveau);
    }
    if (!TTraceSimple::Trouver(NomTraceTempsTransfertFlux)) {
        auto* t = new TTraceSimple(NomTraceTempsTransfertFlux,
                                   NomFichierTraceExecutable(QStringLiteral(".TempsTransfertFlux.traces")), true, 2,
                                   true);
        // A zero option equals the initial level, so Activer returns without touching the file.
        t->Activer(int32_t(OptionsLibrairies().reseau.TraceChargementBase));
    }
}

} // namespace sorv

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

std::vector<TTraceSimple*>& Liste()
{
    static std::vector<TTraceSimple*> l;
    return l;
}

bool gFinaliseurInscrit = false;
// Set by the first trace line that could not be written.
std::atomic_bool gEchecSignale{false};

} // namespace

SORV_DEFINIR_CLASSE(TTraceSimple, TObject, nullptr, nullptr)

TTraceSimple::TTraceSimple(const QString& aNomTrace, const QString& aNomFichier, bool aTraceDatee,
                           int32_t aNbNiveaux, bool aTracesDeControle)
    : FNomTrace(aNomTrace), FNomFichierTrace(aNomFichier), FNbNiveaux(aNbNiveaux), FTraceDatee(aTraceDatee),
      FTracesControle(aTracesDeControle)
{
    if (!gFinaliseurInscrit) {
        gFinaliseurInscrit = true;
        TClasseFinalisable::Enregistrer(&TTraceSimple::LibererTout);
    }
    Liste().push_back(this);
}

TTraceSimple::~TTraceSimple()
{
    auto& l = Liste();
    std::erase(l, this);
}

void TTraceSimple::LibererTout()
{
    auto& l = Liste();
    while (!l.empty())
        delete l.back();
}

TTraceSimple* TTraceSimple::Trouver(const QString& aNomTrace)
{
    for (TTraceSimple* t : Liste())
        if (t->FNomTrace == aNomTrace)
            return t;
    return nullptr;
}

void TTraceSimple::Ecrire(const QString& aTrace)
{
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
                + aTrace + QStringLiteral("\r\n");
        } else {
            ligne = indentation + aTrace + QStringLiteral("\r\n");
        }
        if (f.seek(f.size()))
            f.write(ligne.toUtf8());
        f.flush();
        ::flock(f.handle(), LOCK_UN);
    } catch (...) {
        // Tracing is best effort; only the first failure is told, not one per line.
        if (!gEchecSignale.exchange(true))
            SignalerExceptionIgnoree("trace file");
    }
}

void TTraceSimple::Tracer(const QString& aTrace, int32_t aNiveau)
{
    if (FNiveauActivation >= aNiveau)
        Ecrire(aTrace);
}

void TTraceSimple::FormatterEtTracer(const QString& aFormat, std::initializer_list<QVariant> aArguments,
                                     int32_t aNiveau)
{
    if (FNiveauActivation < aNiveau)
        return;
    try {
        Ecrire(Format(aFormat, aArguments));
    } catch (...) {
        // Tracing is best effort; only the first failure is told, not one per line.
        if (!gEchecSignale.exchange(true))
            SignalerExceptionIgnoree("trace file");
    }
}

void TTraceSimple::TracerSi(const QString& aTrace, bool aCond, int32_t aNiveau)
{
    if (aCond)
        Tracer(aTrace, aNiveau);
}

void TTraceSimple::Activer(int32_t aNiveau)
{
    if (aNiveau == FNiveauActivation)
        return;
    FNiveauActivation = aNiveau;
    if (!FTracesControle)
        return;
    if (aNiveau <= 0)
        Ecrire(QStringLiteral("Trace désactivée."));
    else
        Ecrire(QStringLiteral("Trace activée (%1).").arg(aNiveau));
}

void TTraceSimple::Desactiver()
{
    if (FNiveauActivation == 0)
        return;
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
    if (FNiveauIndentation >= 2)
        FNiveauIndentation -= 2;
}

void TTraceSimple::Effacer()
{
    QFile::remove(FNomFichierTrace);
}

void TTraceSimple::Tracer(const QString& aNomTrace, const QString& aTrace, int32_t aNiveau)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->Tracer(aTrace, aNiveau);
}

void TTraceSimple::FormatterEtTracer(const QString& aNomTrace, const QString& aFormat,
                                     std::initializer_list<QVariant> aArguments, int32_t aNiveau)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->FormatterEtTracer(aFormat, aArguments, aNiveau);
}

void TTraceSimple::TracerSi(const QString& aNomTrace, const QString& aTrace, bool aCond, int32_t aNiveau)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->TracerSi(aTrace, aCond, aNiveau);
}

void TTraceSimple::Activer(const QString& aNomTrace, int32_t aNiveau)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->Activer(aNiveau);
}

void TTraceSimple::Desactiver(const QString& aNomTrace)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->Desactiver();
}

void TTraceSimple::Indenter(const QString& aNomTrace)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->Indenter();
}

void TTraceSimple::Desindenter(const QString& aNomTrace)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->Desindenter();
}

void TTraceSimple::Effacer(const QString& aNomTrace)
{
    if (TTraceSimple* t = Trouver(aNomTrace))
        t->Effacer();
}

QString NomFichierTraceExecutable(const QString& AExtension)
{
    QString chemin = QCoreApplication::applicationFilePath();
    const QFileInfo fi(chemin);
    const QString suffixe = fi.suffix();
    if (!suffixe.isEmpty() && !fi.completeBaseName().isEmpty())
        chemin.chop(suffixe.size() + 1);
    return chemin + AExtension;
}

void InitialiserTracesReseau()
{
    if (!TTraceSimple::Trouver(NomTraceReseau)) {
        auto* t = new TTraceSimple(NomTraceReseau, NomFichierTraceExecutable(QStringLiteral(".Reseau.traces")),
                                   true, 9, true);
        int32_t niveau = 0;
        if (IPtr<ILectureRegistre> r = GetLectureRegistre())
            niveau = r->LireEntier(QStringLiteral("Software\\Korvane\\Traces"), NomTraceReseau, 0, 0);
        t->Activer(niveau);
    }
    if (!TTraceSimple::Trouver(NomTraceTempsTransfertFlux)) {
        auto* t = new TTraceSimple(NomTraceTempsTransfertFlux,
                                   NomFichierTraceExecutable(QStringLiteral(".TempsTransfertFlux.traces")), true, 2,
                                   true);
        t->Activer(int32_t(OptionsLibrairies().reseau.TraceChargementBase));
    }
}

} // namespace sorv

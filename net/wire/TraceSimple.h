#pragma once
// Named, levelled, indented text traces appended to a file, one line per
// call (each line opens, appends and closes the file). Traces are kept in a
// process-wide list that owns them, so any code can write to one by name.
// Tracing never raises: a line that cannot be written is lost.

#include "core/invoke/Crochets.h"
#include "core/object/SysUtils.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace sorv {

inline const QString NomTraceReseau = QStringLiteral("Reseau");
inline const QString NomTraceTempsTransfertFlux = QStringLiteral("TraceTempsTransfertFlux");

class TTraceSimple : public TObject {
    SORV_CLASSE(TTraceSimple, TObject)

    // Level 0, indentation 0; the list takes ownership.
    TTraceSimple(const QString& ANomTrace, const QString& ANomFichier, bool ATraceDatee, int32_t ANbNiveaux,
                 bool ATracesDeControle);
    ~TTraceSimple() override;
    TTraceSimple(const TTraceSimple&) = delete;
    TTraceSimple& operator=(const TTraceSimple&) = delete;

    void Tracer(const QString& ATrace, int32_t ANiveau);
    void FormatterEtTracer(const QString& AFormat, std::initializer_list<QVariant> AArguments, int32_t ANiveau);
    void TracerSi(const QString& ATrace, bool ACond, int32_t ANiveau);
    void Activer(int32_t ANiveau);
    void Desactiver();
    void Indenter();
    void Desindenter();
    void Effacer();

    // The same on the first trace of that exact name; nothing when none.
    static TTraceSimple* Trouver(const QString& ANomTrace);
    static void Tracer(const QString& ANomTrace, const QString& ATrace, int32_t ANiveau);
    static void FormatterEtTracer(const QString& ANomTrace, const QString& AFormat,
                                  std::initializer_list<QVariant> AArguments, int32_t ANiveau);
    static void TracerSi(const QString& ANomTrace, const QString& ATrace, bool ACond, int32_t ANiveau);
    static void Activer(const QString& ANomTrace, int32_t ANiveau);
    static void Desactiver(const QString& ANomTrace);
    static void Indenter(const QString& ANomTrace);
    static void Desindenter(const QString& ANomTrace);
    static void Effacer(const QString& ANomTrace);

    // Frees every trace of the list (also done at shut-down).
    static void LibererTout();

    const QString& NomTrace() const { return FNomTrace; }
    const QString& NomFichierTrace() const { return FNomFichierTrace; }
    int32_t NbNiveaux() const { return FNbNiveaux; }
    int32_t NiveauActivation() const { return FNiveauActivation; }
    int32_t NiveauIndentation() const { return FNiveauIndentation; }
    bool TraceDatee() const { return FTraceDatee; }
    bool TracesControle() const { return FTracesControle; }
    // Tests inject a clock for the time stamps (one owner at a time, as
    // for every hook; an empty one removes it).
    void SetHorloge(std::function<QDateTime()> AHorloge) { FHorloge.Installer(std::move(AHorloge)); }

private:
    void Ecrire(const QString& ATrace);

    QString FNomTrace;
    QString FNomFichierTrace;
    int32_t FNbNiveaux = 0;
    int32_t FNiveauActivation = 0;
    int32_t FNiveauIndentation = 0;
    bool FTraceDatee = false;
    bool FTracesControle = false;
    TCrochet<QDateTime()> FHorloge;
};

// The executable's path with its extension replaced by AExtension
// (".Reseau.traces").
QString NomFichierTraceExecutable(const QString& AExtension);

// Creates the "Reseau" trace (level from the registry value "Reseau" under
// Software\Korvane\Traces, 0 when absent) and "TraceTempsTransfertFlux"
// (level from the developer options), once; the transports call it at start.
void InitialiserTracesReseau();

} // namespace sorv

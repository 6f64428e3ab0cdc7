/*
 * Starts a program directly and blocks the caller until it ends, fails to start or outlives its
 * time-out. With an indicator the wait is a loop of 20 ms waits, each preceded by a step; without
 * one it is a single wait. The elevation command is shared by all threads under its own mutex.
 */
#include "core/system/Processus.h"

#include "core/text/MethodesMathematique.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>

namespace sorv {

namespace {

QMutex gVerrouElevation;
QString gCommandeElevation = QStringLiteral("pkexec");

// Hides the indicator whatever happens.
struct GardeIndicateur {
    IIndicateurAttente* i;
    explicit GardeIndicateur(IIndicateurAttente* ind) : i(ind) { if (i) i->Afficher(true); }
    ~GardeIndicateur() { if (i) i->Afficher(false); }
};

void Arreter(QProcess& p)
{
    p.kill();
    // The kill is only a request, so this waits until the process has really ended before QProcess
    // is destroyed.
    p.waitForFinished(-1);
}

} // namespace

QString CommandeElevation()
{
    QMutexLocker l(&gVerrouElevation);
    return gCommandeElevation;
}

void SetCommandeElevation(const QString& ACommande)
{
    QMutexLocker l(&gVerrouElevation);
    gCommandeElevation = ACommande;
}

bool ExecuterEtAttendre(const QString& AFichier, const QStringList& AParametres,
                        const QString& ARepertoire, uint32_t ADelai,
                        IIndicateurAttente* AIndicateur, const QString& AVerbe)
{
    GardeIndicateur garde(AIndicateur);
    if (AFichier.isEmpty())
        return false;

    QString programme = AFichier;
    QStringList arguments = AParametres;
    if (AVerbe.compare(QLatin1String("runas"), Qt::CaseInsensitive) == 0) {
        // The file becomes the first argument of the elevation command: "prog" with "a" runs as
        // "pkexec prog a".
        arguments.prepend(AFichier);
        programme = CommandeElevation();
    }

    QProcess p;
    p.setProgram(programme);
    p.setArguments(arguments);
    if (!ARepertoire.isEmpty())
        p.setWorkingDirectory(ARepertoire);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);

    QElapsedTimer horloge;
    // Started before the program, so its start-up time counts towards the limit of the indicator
    // loop.
    horloge.start();
    p.start(QIODevice::NotOpen);
    if (!p.waitForStarted(-1))
        return false;

    if (AIndicateur) {
        const uint32_t limite = (ADelai == DelaiInfini) ? 0 : ADelai;
        for (;;) {
            AIndicateur->Etape();
            if (p.waitForFinished(20))
                return true;
            // waitForFinished also answers false when the process has already ended; the state
            // tells that from a time-out.
            if (p.state() == QProcess::NotRunning)
                return true;
            if (!DelaiNonEcoule(uint32_t(horloge.elapsed()), 0, limite)) {
                Arreter(p);
                return false;
            }
        }
    }

    // The Qt call takes a signed int where a negative value means no limit, so 3000000000 ms is
    // capped at 2147483647.
    const int attente = (ADelai == DelaiInfini) ? -1 : int(qMin<uint32_t>(ADelai, INT32_MAX));
    if (p.waitForFinished(attente) || p.state() == QProcess::NotRunning)
        return true;
    Arreter(p);
    return false;
}

} // namespace sorv

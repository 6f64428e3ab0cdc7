/*
 * Reads the process's arguments on first use, then answers position and switch queries from the
 * stored list. Arguments and CompterParametres take no lock, so their callers must hold gVerrou.
 * Switch lookups go through ParamStr and stop before the first "--"; ParamsDbg returns what
 * follows it.
 */
#include "app/frame/CmdLine.h"

#include <QFile>
#include <QMutex>

namespace sorv {

namespace {

QMutex gVerrou;
QStringList gArguments;
bool gArgumentsDefinis = false;
// Zero means not counted yet, so a command line without arguments is counted again on each call.
int32_t gParamCount = 0;

QStringList LireArgumentsProcessus()
{
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList r;
    if (!f.open(QIODevice::ReadOnly))
        return r;
    QByteArray octets = f.readAll();
    // Each argument ends with a NUL; without this chop the split would yield an extra empty
    // argument.
    if (octets.endsWith('\0'))
        octets.chop(1);
    for (const QByteArray& a : octets.split('\0'))
        r << QString::fromLocal8Bit(a);
    return r;
}

const QStringList& Arguments()
{
    if (!gArgumentsDefinis) {
        gArguments = LireArgumentsProcessus();
        gArgumentsDefinis = true;
    }
    return gArguments;
}

int32_t CompterParametres()
{
    const QStringList& a = Arguments();
    // For "app -x -- y", fin is 2 and the count is 1.
    qsizetype fin = a.indexOf(QStringLiteral("--"), 1);
    if (fin < 0)
        fin = a.size();
    return int32_t(qMax<qsizetype>(0, fin - 1));
}

} // namespace

int32_t TCmdLine::ParamCount()
{
    QMutexLocker l(&gVerrou);
    if (gParamCount == 0)
        gParamCount = CompterParametres();
    return gParamCount;
}

QString TCmdLine::ParamStr(int32_t APosition)
{
    // ParamCount takes gVerrou itself, so it must run before the lock below: a QMutex is not
    // recursive.
    if (APosition < 0 || APosition > ParamCount())
        return {};
    QMutexLocker l(&gVerrou);
    return Arguments().value(APosition);
}

bool TCmdLine::IemeParametreEst(int32_t APosition, const QString& ACommutateur)
{
    const QString p = ParamStr(APosition);
    return p.size() == ACommutateur.size() + 1 && (p.startsWith(QLatin1Char('-')) || p.startsWith(QLatin1Char('/'))) &&
           QStringView(p).mid(1) == ACommutateur;
}

bool TCmdLine::ValeurParam(const QString& ACommutateur, QString& AValeur)
{
    const int32_t n = ParamCount();
    for (int32_t i = 0; i <= n; ++i)
        if (IemeParametreEst(i, ACommutateur)) {
            AValeur = ParamStr(i + 1);
            return true;
        }
    return false;
}

bool TCmdLine::CommutateurPresent(const QString& ACommutateur)
{
    QString v;
    return ValeurParam(ACommutateur, v);
}

QStringList TCmdLine::ParamsDbg()
{
    QMutexLocker l(&gVerrou);
    const QStringList& a = Arguments();
    qsizetype fin = a.indexOf(QStringLiteral("--"), 1);
    return fin < 0 ? QStringList() : a.mid(fin + 1);
}

QStringList TCmdLine::ArgumentsSysteme()
{
    QMutexLocker l(&gVerrou);
    return Arguments();
}

void TCmdLine::DefinirArguments(const QStringList& AArguments)
{
    QMutexLocker l(&gVerrou);
    gArguments = AArguments;
    // An empty list clears the flag, so the next call to Arguments reads the process's own again.
    gArgumentsDefinis = !AArguments.isEmpty();
    gParamCount = 0;
}

} // namespace sorv

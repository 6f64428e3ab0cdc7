#pragma once
// What the benchmarks share: the text of the test orders, so the codec's
// floor works on the bytes the relay carries, and the CPU time and memory
// of a process read from /proc.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <random>

#include <unistd.h>

namespace sorv::bancs {

// Letters drawn with a fixed seed: text that deflates about as well as
// ordinary data, not to nothing.
inline QString Texte(int ATaille)
{
    std::mt19937 g{uint32_t(ATaille)};
    std::uniform_int_distribution<int> d('a', 'z');
    QString s(ATaille, QLatin1Char(' '));
    for (int i = 0; i < ATaille; ++i)
        if (i % 7 != 6)
            s[i] = QLatin1Char(char(d(g)));
    return s;
}

// User + system time in clock ticks from the text of /proc/PID/stat (all
// the threads of the process, those gone included); -1 when malformed. The
// command name may hold spaces and parentheses: the fields are counted from
// the last ')'.
inline int64_t TicksCpuDeStat(const QByteArray& AStat)
{
    const qsizetype fin = AStat.lastIndexOf(')');
    if (fin < 0)
        return -1;
    // After the name: state (field 3) ... utime (14), stime (15).
    const QList<QByteArray> champs = AStat.mid(fin + 1).simplified().split(' ');
    if (champs.size() < 13)
        return -1;
    bool ok1 = false, ok2 = false;
    const qlonglong utime = champs[11].toLongLong(&ok1);
    const qlonglong stime = champs[12].toLongLong(&ok2);
    return ok1 && ok2 && utime >= 0 && stime >= 0 ? int64_t(utime + stime) : -1;
}

// CPU time of a process in microseconds; -1 when it cannot be read. The
// kernel counts in ticks (10 ms at 100 Hz): spans of a second or more.
inline int64_t TempsCpuUs(qint64 APid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(APid));
    if (APid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const int64_t ticks = TicksCpuDeStat(f.readAll());
    const long parSeconde = ::sysconf(_SC_CLK_TCK);
    return ticks < 0 || parSeconde <= 0 ? -1 : ticks * 1000000 / parSeconde;
}

// A field of /proc/PID/status in KiB ("VmRSS", or "VmHWM" for the peak);
// -1 when it cannot be read.
inline long MemoireProcessus(qint64 APid, const char* AChamp = "VmRSS")
{
    QFile f(QStringLiteral("/proc/%1/status").arg(APid));
    if (APid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray champ = QByteArray(AChamp) + ':';
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(champ))
            return l.mid(champ.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace sorv::bancs

/*
 * Tells which country the build is distributed for, with its two-letter code, and whether the
 * running executable sits on a local volume.
 */
#include "app/frame/PaysDistribution.h"

#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace sorv {

uint32_t GetPaysDistribution()
{
    return 3;
}

QString CodeLanguePaysDe(uint32_t APays)
{
    static const char* const kCodes[] = {"fr", "it", "be", "ch", "ne", "al", "en", "ar"};
    // The mask drops the higher bits: 0x83 becomes 3 and gives "ch", while 8 fails the bound and
    // gives an empty string.
    const uint32_t n = APays & 0x7F;
    return n < std::size(kCodes) ? QString::fromLatin1(kCodes[n]) : QString();
}

void CodeLanguePays(QString& ACode)
{
    ACode = CodeLanguePaysDe(GetPaysDistribution());
}

bool ExecutableSurVolumeLocal()
{
    const QStringList args = QCoreApplication::arguments();
    const QString exe = args.isEmpty() ? QCoreApplication::applicationFilePath() : args.first();
    return platform::EstSurVolumeLocal(QFileInfo(exe).absolutePath());
}

} // namespace sorv

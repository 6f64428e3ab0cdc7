/*
 * Asks the kernel for the type number of the file system holding a path and looks it up in a fixed
 * list of remote ones; an unlisted type counts as local.
 */
#include "platform/Volumes.h"

#include <QFile>

#include <sys/vfs.h>

namespace sorv::platform {

namespace {
// Magic numbers of linux/magic.h and of file systems that lack one there.
constexpr uint64_t kNfs = 0x6969;
constexpr uint64_t kSmb = 0x517B;
constexpr uint64_t kSmb2 = 0xFE534D42;
constexpr uint64_t kCifs = 0xFF534D42;
constexpr uint64_t kFuse = 0x65735546;
constexpr uint64_t kCoda = 0x73757245;
constexpr uint64_t kAfs = 0x5346414F;
constexpr uint64_t kNcp = 0x564C;
constexpr uint64_t kCeph = 0x00C36400;
constexpr uint64_t k9p = 0x01021997;
} // namespace

bool TypeSystemeFichiersDistant(uint64_t AType)
{
    switch (AType) {
    case kNfs: case kSmb: case kSmb2: case kCifs: case kFuse:
    case kCoda: case kAfs: case kNcp: case kCeph: case k9p:
        return true;
    default:
        return false;
    }
}

bool TypeSystemeFichiers(const QString& AChemin, uint64_t& AType)
{
    // Zero is not in the remote list, so after a failure only the false result tells the caller
    // that nothing was learned.
    AType = 0;
    if (AChemin.isEmpty())
        return false;
    struct statfs s {};
    if (::statfs(QFile::encodeName(AChemin).constData(), &s) != 0)
        return false;
    // Where f_type is a signed 32-bit field, 0xFF534D42 would widen to 0xFFFFFFFFFF534D42 and miss
    // kCifs; the mask keeps the low 32 bits.
    AType = uint64_t(s.f_type) & 0xFFFFFFFFu;
    return true;
}

bool EstSurVolumeLocal(const QString& AChemin)
{
    // An empty path or a failed statfs also gives false, so false does not prove the volume
    // remote.
    uint64_t t = 0;
    return TypeSystemeFichiers(AChemin, t) && !TypeSystemeFichiersDistant(t);
}

} // namespace sorv::platform

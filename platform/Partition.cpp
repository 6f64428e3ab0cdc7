/*
 * Tells remote file systems from local ones by the type number statfs reports, and derives a
 * volume number for local ones only.
 */
#include "platform/Partition.h"

#include <QFile>

#include <cstring>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace sorv::platform {

namespace {
bool TypeDistant(unsigned long ATypeFs)
{
    switch (ATypeFs) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x65735546:  // FUSE
        return true;
    default:
        return false;
    }
}
} // namespace

bool EstSystemeFichiersDistant(const QString& AChemin)
{
    struct statfs s{};
    if (::statfs(QFile::encodeName(AChemin).constData(), &s) != 0)
        return true;
    return TypeDistant(static_cast<unsigned long>(s.f_type));
}

uint32_t NumeroVolume(const QString& AChemin)
{
    QByteArray chemin = QFile::encodeName(AChemin);
    struct statfs s{};
    struct statvfs v{};
    // The type is tested before statvfs, so a remote volume gets 0 without a second query.
    if (::statfs(chemin.constData(), &s) != 0 || TypeDistant(static_cast<unsigned long>(s.f_type)) ||
        ::statvfs(chemin.constData(), &v) != 0)
        return 0;
    // Folds both halves of a 64-bit identifier into the low word: 0x0000000100000002 gives 2 ^ 1 =
    // 3.
    return uint32_t(v.f_fsid ^ (uint64_t(v.f_fsid) >> 32));
}

} // namespace sorv::platform

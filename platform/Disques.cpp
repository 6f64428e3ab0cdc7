/*
 * Asks the kernel what kind of file system holds a folder and whether that folder can be listed,
 * keeping no state; a non-zero code from ListerDossier can go to TexteErreur for its text.
 */
#include "platform/Disques.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/statfs.h>

namespace sorv::platform {

namespace {
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kSmb = 0x517B;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kSmb2 = 0xFE534D42;
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kIso9660 = 0x9660;
constexpr unsigned long kUdf = 0x15013346;
} // namespace

int TypeDisque(const QString& ADossier)
{
    struct statfs s {};
    // Any statfs failure gives 1, a refused access as much as a missing folder.
    if (ADossier.isEmpty() || ::statfs(ADossier.toLocal8Bit().constData(), &s) != 0)
        return 1;
    switch (static_cast<unsigned long>(s.f_type)) {
    case kNfs:
    case kSmb:
    case kCifs:
    case kSmb2:
    case kFuse:
        return 4;
    case kIso9660:
    case kUdf:
        return 5;
    default:
        return 3;
    }
}

int ListerDossier(const QString& ADossier, bool& AEntrees)
{
    AEntrees = false;
    DIR* d = ::opendir(ADossier.toLocal8Bit().constData());
    if (!d)
        return errno;
    // readdir returns null both at the end and on an error; only errno, cleared first, tells them
    // apart.
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            AEntrees = true;
            break;
        }
    }
    // Saved before closedir, which may change errno.
    const int code = errno;
    ::closedir(d);
    return AEntrees ? 0 : code;
}

QString TexteErreur(int ACode)
{
    return QString::fromLocal8Bit(std::strerror(ACode));
}

} // namespace sorv::platform

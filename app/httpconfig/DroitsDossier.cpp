/*
 * Creates a folder when needed and gives one Unix group read, write and search rights on it
 * through POSIX ACLs. AccorderDroitsDossier checks the path, creates the folder and resolves the
 * group, then calls FusionnerAttribut twice: for the access ACL and for the default ACL that new
 * children inherit. Each pass decodes the extended attribute into entries, merges the group in and
 * writes the whole list back, so the entries of other users and groups are kept. A refusal or
 * failed system call leaves through Lever as an Exception with a Windows-style code.
 */
#include "app/httpconfig/DroitsDossier.h"

#include "app/httpconfig/MagasinConfigHttp.h"
#include "core/object/SysUtils.h"
#include "core/services/InformationApplicationIntf.h"

#include <QDir>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace sorv {

namespace {

// The kernel's POSIX ACL attribute: a version word (2), then entries of a
// 16-bit tag, 16-bit permissions and a 32-bit id, all little-endian.
constexpr uint32_t VersionAcl = 2;
constexpr uint16_t ACL_USER_OBJ = 0x01;
constexpr uint16_t ACL_USER = 0x02;
constexpr uint16_t ACL_GROUP_OBJ = 0x04;
constexpr uint16_t ACL_GROUP = 0x08;
constexpr uint16_t ACL_MASK = 0x10;
constexpr uint16_t ACL_OTHER = 0x20;
constexpr uint32_t ACL_UNDEFINED_ID = 0xFFFFFFFFu;
constexpr int MaxEntreesAcl = 1024;

struct EntreeAcl {
    uint16_t Tag;
    uint16_t Perm;
    uint32_t Id;
};

// Errors are told with the codes TexteErreurSysteme knows. An errno without its own case, such as
// ENOSPC, comes out as an invalid parameter.
uint32_t CodeErrno(int e)
{
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED_CONFIG;
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND_CONFIG;
    case ENOTSUP: return 50;
    default: return ERROR_INVALID_PARAMETER_CONFIG;
    }
}

[[noreturn]] void Lever(const QString& ADossier, uint32_t ACode)
{
    throw Exception(Format(SEchecDroitsDossier, {ADossier, ACode, TexteErreurSysteme(ACode)}));
}

// The minimal ACL equal to the mode bits: 0750 gives owner 7, group 5, other 0. These three tags
// name no user or group, hence the undefined id.
std::vector<EntreeAcl> AclDesModes(mode_t AMode)
{
    return {{ACL_USER_OBJ, uint16_t((AMode >> 6) & 7), ACL_UNDEFINED_ID},
            {ACL_GROUP_OBJ, uint16_t((AMode >> 3) & 7), ACL_UNDEFINED_ID},
            {ACL_OTHER, uint16_t(AMode & 7), ACL_UNDEFINED_ID}};
}

// False for a damaged attribute.
bool LireAcl(const QByteArray& AOctets, std::vector<EntreeAcl>& AAcl)
{
    // Four version bytes, then whole entries of 8: 28 bytes hold (28 - 4) / 8 = 3 entries, while
    // 30 bytes leave a remainder of 2 and are refused.
    if (AOctets.size() < 4 || (AOctets.size() - 4) % 8 || (AOctets.size() - 4) / 8 > MaxEntreesAcl)
        return false;
    // Each byte passes through uint8_t first; a signed char of 0x80 or more would otherwise spread
    // its sign over the higher bits.
    auto u32 = [&](qsizetype i) {
        return uint32_t(uint8_t(AOctets[i])) | uint32_t(uint8_t(AOctets[i + 1])) << 8 |
               uint32_t(uint8_t(AOctets[i + 2])) << 16 | uint32_t(uint8_t(AOctets[i + 3])) << 24;
    };
    if (u32(0) != VersionAcl)
        return false;
    AAcl.clear();
    for (qsizetype i = 4; i < AOctets.size(); i += 8)
        AAcl.push_back({uint16_t(uint8_t(AOctets[i]) | uint8_t(AOctets[i + 1]) << 8),
                        uint16_t(uint8_t(AOctets[i + 2]) | uint8_t(AOctets[i + 3]) << 8), u32(i + 4)});
    return true;
}

QByteArray EcrireAcl(const std::vector<EntreeAcl>& AAcl)
{
    QByteArray r;
    auto u16 = [&](uint16_t v) { r.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)); u16(uint16_t(v >> 16)); };
    u32(VersionAcl);
    for (const auto& e : AAcl) {
        u16(e.Tag);
        u16(e.Perm);
        u32(e.Id);
    }
    return r;
}

// The group gets read, write and search; the mask is widened to let named
// entries through, as setfacl does.
void Fusionner(std::vector<EntreeAcl>& AAcl, uint32_t AGid)
{
    // An entry already present for the group is raised to 7 in place, so granting the rights again
    // adds no second entry.
    bool trouve = false;
    for (auto& e : AAcl)
        if (e.Tag == ACL_GROUP && e.Id == AGid) {
            e.Perm = 7;
            trouve = true;
        }
    if (!trouve)
        AAcl.push_back({ACL_GROUP, 7, AGid});
    // The mask is the union of the entries it limits; owner and other are outside it. With the
    // owning group at 5 and the data group at 7 it becomes 5 | 7 = 7.
    uint16_t masque = 0;
    for (const auto& e : AAcl)
        if (e.Tag == ACL_USER || e.Tag == ACL_GROUP || e.Tag == ACL_GROUP_OBJ)
            masque |= e.Perm;
    auto m = std::find_if(AAcl.begin(), AAcl.end(), [](const EntreeAcl& e) { return e.Tag == ACL_MASK; });
    if (m == AAcl.end())
        AAcl.push_back({ACL_MASK, masque, ACL_UNDEFINED_ID});
    else
        m->Perm = masque;
    // Linux wants the entries in tag order, and the ones added above sit at the end of the list.
    std::sort(AAcl.begin(), AAcl.end(), [](const EntreeAcl& a, const EntreeAcl& b) {
        return a.Tag != b.Tag ? a.Tag < b.Tag : a.Id < b.Id;
    });
}

void FusionnerAttribut(const QString& ADossier, const QByteArray& AChemin, const char* AAttribut, mode_t AMode,
                       uint32_t AGid)
{
    std::vector<EntreeAcl> acl;
    // Room for the largest ACL LireAcl accepts, 4 + 8 * 1024 = 8196 bytes; a longer attribute
    // makes lgetxattr fail.
    std::vector<char> tampon(size_t(4 + 8 * MaxEntreesAcl));
    const ssize_t n = lgetxattr(AChemin.constData(), AAttribut, tampon.data(), tampon.size());
    if (n >= 0) {
        if (!LireAcl(QByteArray(tampon.data(), n), acl))
            Lever(ADossier, ERROR_INVALID_DATA_CONFIG);
    } else if (errno == ENODATA) {
        // No ACL is stored yet, so the mode bits are the starting point.
        acl = AclDesModes(AMode);
    } else {
        Lever(ADossier, CodeErrno(errno));
    }
    Fusionner(acl, AGid);
    const QByteArray octets = EcrireAcl(acl);
    if (lsetxattr(AChemin.constData(), AAttribut, octets.constData(), size_t(octets.size()), 0) != 0)
        Lever(ADossier, CodeErrno(errno));
}

QString Nettoyer(const QString& AChemin)
{
    QString c = QDir::cleanPath(AChemin);
    while (c.size() > 1 && c.endsWith(u'/'))
        c.chop(1);
    return c;
}

} // namespace

QString GroupeDonnees()
{
    const QByteArray e = qgetenv("SORV_DATA_GROUP");
    return e.isEmpty() ? QStringLiteral("sorv") : QString::fromLocal8Bit(e);
}

QString DossierDonneesProduit()
{
    IPtr<IInformationApplication> info;
    if (!TryGetInformationApplication(info))
        return QString();
    const QString d = info->GetRepertoire(0, 0, false);
    return d.isEmpty() ? QString() : Nettoyer(d);
}

void AccorderDroitsDossier(const QString& ADossier, const QString& AAttendu)
{
    const QString dossier = Nettoyer(ADossier);
    // Only the product's own folder, by its plain absolute path.
    if (ADossier.isEmpty() || AAttendu.isEmpty() || !QDir::isAbsolutePath(dossier) || dossier != Nettoyer(AAttendu))
        Lever(ADossier, ERROR_INVALID_PARAMETER_CONFIG);
    // The nearest existing folder must be reached through no symbolic link
    // before anything is created below it.
    QString existant = dossier;
    // Climbs until something exists: for /srv/a/b with only /srv present it stops at /srv. The
    // root ends the loop in any case.
    while (!QFileInfo::exists(existant) && existant != QLatin1String("/"))
        existant = Nettoyer(QFileInfo(existant).path());
    if (QFileInfo(existant).canonicalFilePath() != existant)
        Lever(ADossier, ERROR_ACCESS_DENIED_CONFIG);
    if (!QDir().mkpath(dossier))
        Lever(ADossier, ERROR_ACCESS_DENIED_CONFIG);
    const QByteArray chemin = QFile::encodeName(dossier);
    struct stat s {};
    if (lstat(chemin.constData(), &s) != 0)
        Lever(ADossier, CodeErrno(errno));
    // lstat does not follow a final link, so a link to a folder fails S_ISDIR here; the canonical
    // path is compared again now that the folder exists.
    if (!S_ISDIR(s.st_mode) || QFileInfo(dossier).canonicalFilePath() != dossier)
        Lever(ADossier, ERROR_ACCESS_DENIED_CONFIG);

    const QByteArray nomGroupe = GroupeDonnees().toLocal8Bit();
    std::vector<char> tampon(16384);
    group g{};
    group* r = nullptr;
    // An unknown group gives a return value of 0 with r null, so both are tested. The strings of g
    // live in tampon.
    if (getgrnam_r(nomGroupe.constData(), &g, tampon.data(), tampon.size(), &r) != 0 || !r)
        Lever(ADossier, 1332);
    FusionnerAttribut(ADossier, chemin, "system.posix_acl_access", s.st_mode, r->gr_gid);
    // s was read before the access ACL changed the group bits, so a missing default ACL starts
    // from the folder's earlier mode. If this second call fails, the access ACL stays changed.
    FusionnerAttribut(ADossier, chemin, "system.posix_acl_default", s.st_mode, r->gr_gid);
}

} // namespace sorv

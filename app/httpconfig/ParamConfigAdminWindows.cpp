/*
 * Carries the configuration tool's parameters through a single text argument, tests whether the
 * process has administrator rights, and starts a program through the elevation command. The writer
 * and the reader agree on ten fields in a fixed order, so they must change together. The
 * administrator test takes its group name from the environment or a default, unless a forced
 * answer held in a file-wide variable replaces the whole test.
 */
#include "app/httpconfig/ParamConfigAdminWindows.h"

#include "core/object/SysUtils.h"
#include "core/system/Processus.h"
#include "core/text/Chaine.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace sorv {

QString ParamConfigAdminWindowsEnTexte(const TypeParamConfigAdminWindows& P)
{
    // The position of a field is its only identity: the reader takes c[2] as Titre and c[9] as
    // Groupe. Affichages is written as at least two hexadecimal digits, so 5 gives "05".
    const QStringList champs{QStringLiteral("CAW1"),
                             QString::number(P.Affichages, 16).toUpper().rightJustified(2, u'0'),
                             P.Titre,
                             P.DossierConfig,
                             P.UrlAReserver,
                             P.ServiceACreer.NomCourt,
                             P.ServiceACreer.NomLong,
                             P.ServiceACreer.Description,
                             P.ServiceACreer.LigneDeCommande,
                             P.ServiceACreer.Groupe};
    return JoindreChaines(champs, u';', u'\\');
}

TypeParamConfigAdminWindows TexteEnParamConfigAdminWindows(const QString& ATexte)
{
    const QStringList c = SeparerChaines(ATexte, u';', u'\\');
    if (c.size() != 10 || c[0] != QLatin1String("CAW1"))
        throw Exception(SParametreIncorrect);
    // One to eight hexadecimal digits always fit 32 bits, so the toUInt below needs no success
    // flag.
    static const QRegularExpression hexa(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (!hexa.match(c[1]).hasMatch())
        throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur entière correcte"), {u'$' + c[1]}));
    const uint valeur = c[1].toUInt(nullptr, 16);
    // Three members use bits 0 to 2, so 7 is the largest valid set; a fourth member would raise
    // this limit.
    if (valeur > 7)
        throw Exception(SParametreIncorrect);
    TypeParamConfigAdminWindows p;
    p.Affichages = TypeAffichagesConfigAdminWindows(valeur);
    p.Titre = c[2];
    p.DossierConfig = c[3];
    p.UrlAReserver = c[4];
    p.ServiceACreer = TypeParamCreationServiceWindows{c[5], c[6], c[7], c[8], c[9]};
    return p;
}

QString GroupeAdministrateurs()
{
    const QByteArray e = qgetenv("SORV_ADMIN_GROUP");
    return e.isEmpty() ? QStringLiteral("sudo") : QString::fromLocal8Bit(e);
}

namespace {
int GAdministrateurForce = -1;
}

void ForcerEstAdministrateur(int AValeur)
{
    GAdministrateurForce = AValeur;
}

bool EstAdministrateurWindows()
{
    // Only 1 forces a yes; 0 or a larger value forces a no, and a negative value goes on to the
    // system.
    if (GAdministrateurForce >= 0)
        return GAdministrateurForce == 1;
    if (geteuid() == 0)
        return true;
    const QByteArray nom = GroupeAdministrateurs().toLocal8Bit();
    std::vector<char> tampon(16384);
    group g{};
    group* r = nullptr;
    // A group that does not exist gives a return of 0 with r left null, so both must be tested.
    if (getgrnam_r(nom.constData(), &g, tampon.data(), tampon.size(), &r) != 0 || !r)
        return false;
    // With a size of 0, getgroups only returns the count, which sizes the array for the second
    // call.
    const int n = getgroups(0, nullptr);
    if (n < 0)
        throw EOSError(QStringLiteral("Impossible de lire les groupes du processus"));
    std::vector<gid_t> groupes(size_t(n) + 1);
    const int m = getgroups(n, groupes.data());
    for (int i = 0; i < m; ++i)
        if (groupes[size_t(i)] == r->gr_gid)
            return true;
    // The list from getgroups need not contain the effective group, so it is compared separately.
    return getegid() == r->gr_gid;
}

bool ExecuterEnAdministrateur(const QString& AFichier, const QStringList& AParametres, uint32_t AAttente)
{
    QStringList arguments = AParametres;
    arguments.prepend(AFichier);
    qint64 pid = 0;
    if (!QProcess::startDetached(CommandeElevation(), arguments, QString(), &pid))
        return false;
    // The answer is the start's; the wait only gives the program its time.
    const QDeadlineTimer fin(AAttente);
    // The entry in /proc goes away with the process, so the wait can end before its time. The pid
    // is that of the elevation command, not of AFichier.
    while (AAttente && !fin.hasExpired() && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        QThread::msleep(20);
    return true;
}

} // namespace sorv

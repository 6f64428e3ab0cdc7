/*
 * Reads SDDL text into a descriptor, writes a descriptor back as text, translates SIDs to account
 * names and back, and puts rights into French sentences. LireSddl cuts the text into parts with
 * FinPartie and passes the access list to the flag and entry readers, which rely on the mask, type
 * and SID readers. Accounts are sought first in a constant table, then in the system's user and
 * group databases. SddlEnClair joins both halves: it parses, then names each account. A reader
 * that returns false may leave its output partly filled, so the output counts only after true.
 */
#include "app/httpconfig/Sddl.h"

#include "core/object/SysUtils.h"

#include <QRegularExpression>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace sorv {

namespace {

// Counted in UTF-16 units and tested before any parsing; a text of exactly 4096 still passes.
constexpr qsizetype TailleMaxSddl = 4096;

// Alias and Sid are two spellings of one account, and NomCompteSid accepts either. An empty
// Domaine makes CompteSid return the name without a backslash.
struct TypeCompteConnu {
    const char* Alias;
    const char* Sid;
    const char* Domaine;
    const char* Nom;
};

// The names are search keys as well as display text: SidDeCompte compares them without regard to
// case and answers with the alias. Renaming one changes both directions.
const TypeCompteConnu ComptesConnus[] = {
    {"BU", "S-1-5-32-545", "BUILTIN", "Utilisateurs"},
    {"BA", "S-1-5-32-544", "BUILTIN", "Administrateurs"},
    {"WD", "S-1-1-0", "", "Tout le monde"},
    {"AU", "S-1-5-11", "AUTORITE NT", "Utilisateurs authentifiés"},
    {"SY", "S-1-5-18", "AUTORITE NT", "Système"},
    {"LS", "S-1-5-19", "AUTORITE NT", "SERVICE LOCAL"},
    {"NS", "S-1-5-20", "AUTORITE NT", "SERVICE RÉSEAU"},
};

// These prefixes tell users from groups when a name is turned back into a SID: "Unix User\root"
// and "S-1-22-1-0" stand for the same account. SidDeCompte compares them with case.
const QLatin1String DomaineUtilisateurs("Unix User");
const QLatin1String DomaineGroupes("Unix Group");

// Only the shape is checked. "ZZ" passes as an alias although no account bears it; NomCompteSid is
// where an unknown account shows up.
bool SidValide(const QString& S)
{
    static const QRegularExpression forme(QStringLiteral("^S-1(-[0-9]{1,10}){1,15}$"));
    if (S.size() == 2)
        return S.at(0).isUpper() && S.at(1).isUpper();
    return forme.match(S).hasMatch();
}

// Accepts a hexadecimal number or a run of two-letter rights whose bits are combined: "GRGX" gives
// 0x80000000 | 0x20000000 = 0xA0000000. Repeated rights change nothing; an empty text, an odd
// length or an unknown pair is refused.
bool LireMasque(const QString& T, uint32_t& AMasque)
{
    AMasque = 0;
    if (T.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        AMasque = T.mid(2).toUInt(&ok, 16);
        return ok;
    }
    if (T.isEmpty() || T.size() % 2)
        return false;
    for (qsizetype i = 0; i < T.size(); i += 2) {
        const QStringView d = QStringView(T).mid(i, 2);
        if (d == u"GA") AMasque |= GENERIC_ALL_SDDL;
        else if (d == u"GR") AMasque |= GENERIC_READ_SDDL;
        else if (d == u"GW") AMasque |= GENERIC_WRITE_SDDL;
        else if (d == u"GX") AMasque |= GENERIC_EXECUTE_SDDL;
        else return false;
    }
    return true;
}

// Each named bit is taken off reste. Should anything remain, or no name apply, the whole mask is
// written in hexadecimal so that no bit is lost: 0xA0000000 gives "GRGX", 0x80000001 stays
// "0x80000001" and 0 gives "0x0".
QString EcrireMasque(uint32_t M)
{
    QString r;
    uint32_t reste = M;
    const std::pair<uint32_t, const char*> droits[] = {
        {GENERIC_ALL_SDDL, "GA"}, {GENERIC_READ_SDDL, "GR"}, {GENERIC_EXECUTE_SDDL, "GX"}, {GENERIC_WRITE_SDDL, "GW"}};
    for (const auto& [bit, code] : droits)
        if (reste & bit) {
            r += QLatin1String(code);
            reste &= ~bit;
        }
    if (reste || r.isEmpty())
        return QStringLiteral("0x") + QString::number(M, 16);
    return r;
}

bool LireType(const QString& T, uint8_t& AType)
{
    static const std::pair<const char*, uint8_t> types[] = {{"A", 0}, {"D", 1}, {"AU", 2}, {"AL", 3}, {"OA", 5}, {"OD", 6}};
    for (const auto& [code, valeur] : types)
        if (T == QLatin1String(code)) {
            AType = valeur;
            return true;
        }
    return false;
}

// LireType yields only 0 to 3, 5 and 6, so the default stands for 6. A type added there needs its
// own case here, or it would be written as "OD".
QString EcrireType(uint8_t T)
{
    switch (T) {
    case 0: return QStringLiteral("A");
    case 1: return QStringLiteral("D");
    case 2: return QStringLiteral("AU");
    case 3: return QStringLiteral("AL");
    case 5: return QStringLiteral("OA");
    default: return QStringLiteral("OD");
    }
}

// Flags follow one another without separators and are consumed from the left, in any order: "PAI"
// is read as "P", then "AI". The step of 17 is the length of NO_ACCESS_CONTROL, the one flag that
// sets ANulle.
bool LireDrapeauxDacl(const QString& T, bool& ANulle)
{
    ANulle = false;
    qsizetype i = 0;
    while (i < T.size()) {
        if (T.mid(i).startsWith(QLatin1String("NO_ACCESS_CONTROL"))) {
            ANulle = true;
            i += 17;
        } else if (T.mid(i, 2) == QLatin1String("AR") || T.mid(i, 2) == QLatin1String("AI")) {
            i += 2;
        } else if (T.at(i) == u'P') {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool LireEntrees(const QString& T, QList<TypeEntreeAcl>& AEntrees)
{
    qsizetype i = 0;
    while (i < T.size()) {
        if (T.at(i) != u'(')
            return false;
        const qsizetype fin = T.indexOf(u')', i);
        if (fin < 0)
            return false;
        // "(A;;GX;;;BU)" splits into "A", "", "GX", "", "" and "BU"; empty fields count towards
        // the six.
        const QStringList champs = T.mid(i + 1, fin - i - 1).split(u';');
        if (champs.size() != 6)
            return false;
        TypeEntreeAcl e;
        if (!LireType(champs[0], e.Type) || !LireMasque(champs[2], e.Masque) || !SidValide(champs[5]))
            return false;
        // Flags are pairs of capitals whose meaning is not checked; the star also lets the empty
        // field through.
        static const QRegularExpression drapeaux(QStringLiteral("^([A-Z]{2})*$"));
        if (!drapeaux.match(champs[1]).hasMatch())
            return false;
        e.Drapeaux = champs[1];
        e.Sid = champs[5];
        AEntrees.append(e);
        i = fin + 1;
    }
    return true;
}

// The text after a "X:" part up to the next part.
qsizetype FinPartie(const QString& T, qsizetype ADebut)
{
    // A part ends where one of the four part letters is followed by ":" outside parentheses. In
    // "O:BAG:BU", starting at 2, the scan stops at the "G" at 4, which leaves "BA". Without such a
    // letter the end of the text is returned.
    qsizetype i = ADebut;
    int profondeur = 0;
    for (; i < T.size(); ++i) {
        const QChar c = T.at(i);
        if (c == u'(') ++profondeur;
        else if (c == u')') --profondeur;
        else if (profondeur == 0 && i + 1 < T.size() && T.at(i + 1) == u':' &&
                 (c == u'O' || c == u'G' || c == u'D' || c == u'S'))
            break;
    }
    return i;
}

} // namespace

bool LireSddl(const QString& ASddl, TypeDescripteurSddl& D)
{
    // Clearing the output first keeps values from an earlier read from mixing in. An empty text
    // skips the loop and is accepted, giving a descriptor without an access list.
    D = TypeDescripteurSddl();
    if (ASddl.size() > TailleMaxSddl)
        return false;
    qsizetype i = 0;
    bool vus[4] = {};
    while (i < ASddl.size()) {
        if (i + 1 >= ASddl.size() || ASddl.at(i + 1) != u':')
            return false;
        const QChar partie = ASddl.at(i);
        const qsizetype fin = FinPartie(ASddl, i + 2);
        const QString texte = ASddl.mid(i + 2, fin - i - 2);
        // The index serves vus, which refuses a part given twice; the order of parts is free. The
        // test for -1 must come before vus[n] is read.
        const int n = partie == u'O' ? 0 : partie == u'G' ? 1 : partie == u'D' ? 2 : partie == u'S' ? 3 : -1;
        if (n < 0 || vus[n])
            return false;
        vus[n] = true;
        if (n == 0 || n == 1) {
            if (!SidValide(texte))
                return false;
            (n == 0 ? D.Proprietaire : D.Groupe) = texte;
        } else if (n == 2) {
            // In "D:P(A;;GX;;;BU)" the flags are "P" and the entries start at the parenthesis. A
            // bare "D:" is valid and sets AvecDacl with no entries, which differs from having no
            // "D:" at all.
            const qsizetype p = texte.indexOf(u'(');
            D.DrapeauxDacl = p < 0 ? texte : texte.left(p);
            if (!LireDrapeauxDacl(D.DrapeauxDacl, D.DaclNulle))
                return false;
            if (p >= 0 && !LireEntrees(texte.mid(p), D.Entrees))
                return false;
            D.AvecDacl = true;
        }
        // The audit list (S:) is read over: this system edits no audit.
        i = fin;
    }
    return true;
}

bool SddlValide(const QString& ASddl)
{
    TypeDescripteurSddl d;
    return LireSddl(ASddl, d);
}

// Parts come out in the order O, G, D whatever order was read, and masks are respelled by
// EcrireMasque: "0x20000000" returns as "GX".
QString EcrireSddl(const TypeDescripteurSddl& D)
{
    QString r;
    if (!D.Proprietaire.isEmpty())
        r += QStringLiteral("O:") + D.Proprietaire;
    if (!D.Groupe.isEmpty())
        r += QStringLiteral("G:") + D.Groupe;
    if (D.AvecDacl) {
        r += QStringLiteral("D:") + D.DrapeauxDacl;
        for (const auto& e : D.Entrees)
            r += u'(' + EcrireType(e.Type) + u';' + e.Drapeaux + u';' + EcrireMasque(e.Masque) + QStringLiteral(";;;") +
                 e.Sid + u')';
    }
    return r;
}

bool NomCompteSid(const QString& ASid, QString& ADomaine, QString& ANom)
{
    for (const auto& c : ComptesConnus)
        if (ASid == QLatin1String(c.Alias) || ASid == QLatin1String(c.Sid)) {
            ADomaine = QString::fromUtf8(c.Domaine);
            ANom = QString::fromUtf8(c.Nom);
            return true;
        }
    static const QRegularExpression unix(QStringLiteral("^S-1-22-([12])-([0-9]{1,10})$"));
    const auto m = unix.match(ASid);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    // Ten digits can exceed 32 bits, as 9999999999 does, so the conversion may still fail after
    // the pattern matched.
    const uint id = m.captured(2).toUInt(&ok);
    if (!ok)
        return false;
    // The strings of the record found point into this buffer, so the name is copied into ANom
    // before the buffer goes.
    std::vector<char> tampon(16384);
    if (m.captured(1) == QLatin1String("1")) {
        passwd p{};
        passwd* r = nullptr;
        if (getpwuid_r(uid_t(id), &p, tampon.data(), tampon.size(), &r) != 0 || !r)
            return false;
        ADomaine = DomaineUtilisateurs;
        ANom = QString::fromLocal8Bit(r->pw_name);
    } else {
        group g{};
        group* r = nullptr;
        if (getgrgid_r(gid_t(id), &g, tampon.data(), tampon.size(), &r) != 0 || !r)
            return false;
        ADomaine = DomaineGroupes;
        ANom = QString::fromLocal8Bit(r->gr_name);
    }
    return true;
}

QString CompteSid(const QString& ASid)
{
    QString domaine, nom;
    if (!NomCompteSid(ASid, domaine, nom))
        return QString();
    return domaine.isEmpty() ? nom : domaine + u'\\' + nom;
}

QString SidDeCompte(const QString& ACompte)
{
    QString domaine, nom = ACompte;
    const qsizetype p = ACompte.indexOf(u'\\');
    if (p >= 0) {
        domaine = ACompte.left(p);
        nom = ACompte.mid(p + 1);
    }
    // The table comes before the system's accounts, so a local user bearing a well-known name is
    // not reached by the bare name. Without a backslash the domain is not compared.
    for (const auto& c : ComptesConnus)
        if (nom.compare(QString::fromUtf8(c.Nom), Qt::CaseInsensitive) == 0 &&
            (p < 0 || domaine.compare(QString::fromUtf8(c.Domaine), Qt::CaseInsensitive) == 0))
            return QLatin1String(c.Alias);
    if (nom.isEmpty())
        return QString();
    const QByteArray n = nom.toLocal8Bit();
    std::vector<char> tampon(16384);
    // A bare name is tried as a user first and as a group next, so a name that is both gives the
    // user's SID; the "Unix Group" prefix selects the group.
    if (p < 0 || domaine == DomaineUtilisateurs) {
        passwd pw{};
        passwd* r = nullptr;
        if (getpwnam_r(n.constData(), &pw, tampon.data(), tampon.size(), &r) == 0 && r)
            return QStringLiteral("S-1-22-1-") + QString::number(r->pw_uid);
    }
    if (p < 0 || domaine == DomaineGroupes) {
        group g{};
        group* r = nullptr;
        if (getgrnam_r(n.constData(), &g, tampon.data(), tampon.size(), &r) == 0 && r)
            return QStringLiteral("S-1-22-2-") + QString::number(r->gr_gid);
    }
    return QString();
}

QString SddlEnClair(const QString& ASddl)
{
    QString texte;
    TypeDescripteurSddl d;
    if (LireSddl(ASddl, d)) {
        if (!d.AvecDacl) {
            texte = QStringLiteral("Aucun droit");
        } else if (d.DaclNulle) {
            texte = QStringLiteral("Droits illimités");
        } else {
            for (const auto& e : d.Entrees) {
                const char* autorise = nullptr;
                const char* refuse = nullptr;
                // The mask must equal one right exactly. "GRGX" matches no case and leaves
                // autorise null, which the test below treats as an entry that cannot be told in
                // words.
                switch (e.Masque) {
                case GENERIC_READ_SDDL: autorise = "%s peut lire"; refuse = "%s ne peut pas lire"; break;
                case GENERIC_WRITE_SDDL: autorise = "%s peut déléguer"; refuse = "%s ne peut pas déléguer"; break;
                case GENERIC_EXECUTE_SDDL: autorise = "%s peut écouter"; refuse = "%s ne peut pas écouter"; break;
                case GENERIC_ALL_SDDL:
                    autorise = "%s peut écouter et déléguer";
                    refuse = "%s ne peut ni écouter, ni déléguer";
                    break;
                default: break;
                }
                const QString compte = CompteSid(e.Sid);
                // One entry that cannot be told removes all the sentences, so a reader never takes
                // a partial list for the full rights. The break leaves the loop over the entries.
                if ((e.Type != ACCESS_ALLOWED_ACE && e.Type != ACCESS_DENIED_ACE) || !autorise || compte.isEmpty()) {
                    texte.clear();
                    break;
                }
                texte += Format(QString::fromUtf8(e.Type == ACCESS_ALLOWED_ACE ? autorise : refuse), {compte}) +
                         QStringLiteral("\r\n");
            }
        }
    }
    // The source text is appended even when it could not be parsed. "D:(A;;GX;;;BU)" gives
    // "BUILTIN\Utilisateurs peut écouter", an empty line, then "SDDL : D:(A;;GX;;;BU)".
    return texte + QStringLiteral("\r\n") + Format(QStringLiteral("SDDL : %s"), {ASddl});
}

} // namespace sorv

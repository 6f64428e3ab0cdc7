/*
 * Creates, deletes, finds and lists URL reservations and certificate bindings held in FMagasin,
 * whose calls return 0 on success. Creating, deleting and listing turn another code into an
 * exception with its system text, while the searches answer false. A binding's address goes from
 * text to the bytes of Buffer and back before the store is asked, so different spellings of one
 * address become the same key. Reservations are split by TypeUrlDecomposee so that they can be
 * sorted by their parts.
 */
#include "app/httpconfig/AdminConfigHttp.h"

#include "app/httpconfig/MagasinCertificats.h"
#include "app/httpconfig/Sddl.h"
#include "core/object/SysUtils.h"
#include "core/text/Chaine.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace sorv {

namespace {

constexpr uint32_t WSAEINVAL_CONFIG = 10022;

[[noreturn]] void LeverMasque()
{
    throw Exception(Format(SMasqueReseauInvalide, {WSAEINVAL_CONFIG, TexteErreurSysteme(WSAEINVAL_CONFIG)}));
}

// Orders "+" first, then named hosts, then "*". Two equal wildcards need no text comparison.
int ComparerHotes(const QString& A, const QString& B)
{
    auto rang = [](const QString& H) { return H == QLatin1String("+") ? 0 : H == QLatin1String("*") ? 2 : 1; };
    const int ra = rang(A), rb = rang(B);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra != 1)
        return 0;
    return ComparerChainesWindows(A, B, 0);
}

} // namespace

TypeReservationUrl TypeReservationUrl::DepuisEntree(const TypeEntreeReservation& AEntree)
{
    TypeReservationUrl r;
    r.PrefixeUrl = AEntree.Prefixe;
    r.Sddl = AEntree.Sddl;
    // A prefix that cannot be split keeps its text and is still listed. The parts are reset
    // because a failed split may have set Protocole.
    if (!r.PrefixeUrlDecompose.TrySetUrlComplete(r.PrefixeUrl))
        r.PrefixeUrlDecompose = TypeUrlDecomposee();
    return r;
}

// Lays the address out as a Windows socket address: family in bytes 0-1, low byte first, port in
// bytes 2-3, high byte first, then the IPv4 address at 4 or the IPv6 address at 8. TypeAdresse
// must be set beforehand, as it chooses the syntax accepted. Port 443 is 0x01BB, stored as 01 BB.
// Nothing is written before the last check, so a refused text leaves Buffer all zero.
void TypeLiaisonCertificat::AdresseDepuisTexte()
{
    Buffer.fill(0);
    const QString t = MasqueReseau;
    // The last colon, since an IPv6 address has its own: "[::1]:443" splits into "[::1]" and
    // "443".
    const qsizetype p = t.lastIndexOf(u':');
    if (p < 0)
        LeverMasque();
    QString hote = t.left(p);
    bool ok = false;
    const uint port = t.mid(p + 1).toUInt(&ok);
    // toUInt accepts a leading "+", which has no place in a port.
    if (!ok || port > 65535 || t.mid(p + 1).startsWith(u'+'))
        LeverMasque();
    // The stored family is the _CONFIG constant; the platform's AF_INET and AF_INET6 serve only
    // the inet_pton and inet_ntop calls. They must not be exchanged, since AF_INET6 differs
    // between systems.
    const uint16_t familleLE = uint16_t(TypeAdresse);
    if (TypeAdresse == AF_INET_CONFIG) {
        in_addr a{};
        if (inet_pton(AF_INET, hote.toLatin1().constData(), &a) != 1)
            LeverMasque();
        std::memcpy(&Buffer[4], &a, 4);
    } else if (TypeAdresse == AF_INET6_CONFIG) {
        if (!hote.startsWith(u'[') || !hote.endsWith(u']'))
            LeverMasque();
        hote = hote.mid(1, hote.size() - 2);
        in6_addr a{};
        if (inet_pton(AF_INET6, hote.toLatin1().constData(), &a) != 1)
            LeverMasque();
        // Bytes 4 to 7, the flow information, stay zero from the fill above.
        std::memcpy(&Buffer[8], &a, 16);
    } else {
        LeverMasque();
    }
    Buffer[0] = uint8_t(familleLE & 0xFF);
    Buffer[1] = uint8_t(familleLE >> 8);
    Buffer[2] = uint8_t(port >> 8);
    Buffer[3] = uint8_t(port & 0xFF);
}

// Rewrites MasqueReseau and TypeAdresse from Buffer in one canonical spelling:
// "[0:0:0:0:0:0:0:1]:0443", once parsed, comes back as "[::1]:443".
void TypeLiaisonCertificat::AdresseVersTexte()
{
    const int famille = Buffer[0] | (Buffer[1] << 8);
    const uint port = uint(Buffer[2] << 8 | Buffer[3]);
    char texte[100] = {};
    if (famille == AF_INET_CONFIG) {
        if (!inet_ntop(AF_INET, &Buffer[4], texte, sizeof(texte)))
            LeverMasque();
        MasqueReseau = QString::fromLatin1(texte) + u':' + QString::number(port);
    } else if (famille == AF_INET6_CONFIG) {
        if (!inet_ntop(AF_INET6, &Buffer[8], texte, sizeof(texte)))
            LeverMasque();
        MasqueReseau = u'[' + QString::fromLatin1(texte) + QStringLiteral("]:") + QString::number(port);
    } else {
        LeverMasque();
    }
    TypeAdresse = famille;
}

// On false, ACertificatDer is left as it was. The store's name is checked before a store is opened
// under it.
bool TypeLiaisonCertificat::TrouverCertificat(QByteArray& ACertificatDer) const
{
    if (!NomMagasinValide(NomMagasin))
        return false;
    TMagasinCertificats magasin(NomMagasin);
    TypeCertificatMagasin c;
    if (!magasin.Existe() || !magasin.Trouver(HashCertificat, c))
        return false;
    ACertificatDer = c.Der;
    return true;
}

// A certificate that is not found gives a replacement text instead of an exception, so its binding
// can still be listed. HashCertificat and NomMagasin must be set first.
void TypeLiaisonCertificat::RechercherNomCertificat()
{
    QByteArray der;
    if (TrouverCertificat(der))
        NomCertificat = NomSimpleCertificat(der).left(999);
    else
        NomCertificat = SCertificatIntrouvable;
}

// Https comes first, then host, port, path and query. Any other scheme was split as http and sorts
// with it.
int TComparateurReservationsUrl::Compare(const TypeReservationUrl& AGauche, const TypeReservationUrl& ADroite)
{
    const auto& g = AGauche.PrefixeUrlDecompose;
    const auto& d = ADroite.PrefixeUrlDecompose;
    if (g.Https != d.Https)
        return g.Https ? -1 : 1;
    if (const int c = ComparerHotes(g.NomServeur, d.NomServeur))
        return c;
    // Ports compare as numbers: 80 comes before 443, which text order would reverse.
    if (g.PortIp != d.PortIp)
        return g.PortIp < d.PortIp ? -1 : 1;
    if (const int c = ComparerChainesWindows(g.ParamUrl, d.ParamUrl, 0))
        return c;
    return ComparerChainesWindows(g.ExtraInfo, d.ExtraInfo, 0);
}

TAdminConfigHttp::TAdminConfigHttp() = default;
TAdminConfigHttp::~TAdminConfigHttp() = default;

void TAdminConfigHttp::CreerReservation(const TypeReservationUrl& AReservation)
{
    const uint32_t code = FMagasin.DefinirReservation(AReservation.PrefixeUrl, AReservation.Sddl);
    if (code == 0)
        return;
    // The store has already refused; the lookups below only find a more precise message, first the
    // same prefix, then its twin under the other scheme. If neither is found, the general error is
    // raised.
    if (code == ERROR_ALREADY_EXISTS_CONFIG) {
        QString p = AReservation.PrefixeUrl;
        if (!p.endsWith(u'/'))
            p += u'/';
        if (PrefixeUrlDejaReserve(p))
            throw Exception(Format(SPrefixeDejaReserve, {p}));
        const std::pair<const char*, const char*> essais[] = {{"http:", "https:"}, {"https:", "http:"}};
        for (const auto& [de, vers] : essais) {
            QString jumeau = p;
            const qsizetype i = jumeau.indexOf(QLatin1String(de), 0, Qt::CaseInsensitive);
            if (i >= 0)
                jumeau.replace(i, qsizetype(std::strlen(de)), QLatin1String(vers));
            if (jumeau != p && PrefixeUrlDejaReserve(jumeau))
                throw Exception(Format(SPrefixeConflit, {p, jumeau}));
        }
    }
    throw Exception(Format(SErreurReservation, {AReservation.PrefixeUrl, code, TexteErreurSysteme(code)}));
}

void TAdminConfigHttp::SupprimerReservation(const TypeReservationUrl& AReservation)
{
    if (const uint32_t code = FMagasin.SupprimerReservation(AReservation.PrefixeUrl, AReservation.Sddl))
        throw Exception(Format(SErreurSuppressionReservation, {AReservation.PrefixeUrl, code, TexteErreurSysteme(code)}));
}

QList<TypeReservationUrl> TAdminConfigHttp::ListerReservationsUrl()
{
    QList<TypeReservationUrl> liste;
    // Only the end code returns the list; another error raises and drops what was read so far.
    for (int32_t jeton = 0;; ++jeton) {
        TypeEntreeReservation e;
        const uint32_t code = FMagasin.LireReservation(jeton, e);
        if (code == ERROR_NO_MORE_ITEMS_CONFIG)
            return liste;
        if (code)
            throw Exception(Format(SErreurInterrogation, {code, TexteErreurSysteme(code)}));
        liste.append(TypeReservationUrl::DepuisEntree(e));
    }
}

void TAdminConfigHttp::TrierListeReservationsUrl(QList<TypeReservationUrl>& AListe)
{
    // Stable, so reservations that compare equal, such as two whose prefixes could not be split,
    // keep the store's order.
    std::stable_sort(AListe.begin(), AListe.end(), TComparateurReservationsUrl());
}

void TAdminConfigHttp::CreerLiaisonCertificat(TypeLiaisonCertificat& ALiaison)
{
    // Normalises the caller's own object, and raises on a malformed address before the store is
    // touched.
    ALiaison.AdresseDepuisTexte();
    ALiaison.AdresseVersTexte();
    TypeEntreeLiaison e;
    e.Adresse = ALiaison.MasqueReseau;
    e.Hash = ALiaison.HashCertificat;
    e.AppId = ALiaison.AppId;
    // "MY" is the store a binding names when it names none.
    e.Magasin = ALiaison.NomMagasin == SMagasinParDefaut ? QString() : ALiaison.NomMagasin;
    // An empty name stands for the default store and passes. An invalid one raises before anything
    // is written.
    if (!e.Magasin.isEmpty() && !NomMagasinValide(e.Magasin))
        throw Exception(Format(SErreurCreationLiaison,
                               {ALiaison.NomCertificat, ERROR_INVALID_PARAMETER_CONFIG,
                                TexteErreurSysteme(ERROR_INVALID_PARAMETER_CONFIG)}));
    if (const uint32_t code = FMagasin.DefinirLiaison(e))
        throw Exception(Format(SErreurCreationLiaison, {ALiaison.NomCertificat, code, TexteErreurSysteme(code)}));
}

// The address alone selects the binding; the hash and AppId given are not compared.
void TAdminConfigHttp::SupprimerLiaisonCertificat(TypeLiaisonCertificat& ALiaison)
{
    ALiaison.AdresseDepuisTexte();
    ALiaison.AdresseVersTexte();
    if (const uint32_t code = FMagasin.SupprimerLiaison(ALiaison.MasqueReseau))
        throw Exception(Format(SErreurSuppressionLiaison, {ALiaison.NomCertificat, code, TexteErreurSysteme(code)}));
}

namespace {

// The order counts: the family comes from the leading bracket and must precede the parsing, and
// the hash and store name must precede the certificate lookup. An unreadable address raises.
TypeLiaisonCertificat DepuisEntreeLiaison(const TypeEntreeLiaison& e)
{
    TypeLiaisonCertificat l;
    l.MasqueReseau = e.Adresse;
    l.TypeAdresse = e.Adresse.startsWith(u'[') ? AF_INET6_CONFIG : AF_INET_CONFIG;
    l.AdresseDepuisTexte();
    l.AdresseVersTexte();
    l.HashCertificat = e.Hash;
    l.AppId = e.AppId;
    // Reverses the mapping of CreerLiaisonCertificat, where the default store is saved as an empty
    // name.
    l.NomMagasin = e.Magasin.isEmpty() ? SMagasinParDefaut : e.Magasin;
    l.RechercherNomCertificat();
    return l;
}

} // namespace

QList<TypeLiaisonCertificat> TAdminConfigHttp::ListerLiaisonsCertificats()
{
    QList<TypeLiaisonCertificat> liste;
    for (int32_t jeton = 0;; ++jeton) {
        TypeEntreeLiaison e;
        const uint32_t code = FMagasin.LireLiaison(jeton, e);
        if (code == ERROR_NO_MORE_ITEMS_CONFIG)
            return liste;
        if (code)
            throw Exception(Format(SErreurInterrogation, {code, TexteErreurSysteme(code)}));
        liste.append(DepuisEntreeLiaison(e));
    }
}

QString TAdminConfigHttp::SddlEnClair(const QString& ASddl)
{
    // The qualifier reaches the free function; without it the method would call itself without
    // end.
    return sorv::SddlEnClair(ASddl);
}

// One text per reservation, in the same order, so both lists share their indexes.
QStringList TAdminConfigHttp::DroitsEnClair(const QList<TypeReservationUrl>& AReservations)
{
    QStringList r;
    for (const auto& res : AReservations)
        r.append(SddlEnClair(res.Sddl));
    return r;
}

bool TAdminConfigHttp::ChercherReservationParPrefixe(TypeReservationUrl& AReservation)
{
    TypeEntreeReservation e;
    // Any non-zero code counts as not found and leaves AReservation unchanged. On success it is
    // replaced whole, its prefix included.
    if (FMagasin.ChercherReservation(AReservation.PrefixeUrl, e))
        return false;
    AReservation = TypeReservationUrl::DepuisEntree(e);
    return true;
}

bool TAdminConfigHttp::PrefixeUrlDejaReserve(const QString& APrefixe)
{
    TypeReservationUrl r;
    r.PrefixeUrl = APrefixe;
    return ChercherReservationParPrefixe(r);
}

// A malformed address raises, even though the search answers with a bool. ALiaison keeps its
// normalised address when nothing is found.
bool TAdminConfigHttp::ChercherLiaisonParMasqueReseauEtTypeAdresse(TypeLiaisonCertificat& ALiaison)
{
    ALiaison.AdresseDepuisTexte();
    ALiaison.AdresseVersTexte();
    TypeEntreeLiaison e;
    if (FMagasin.ChercherLiaison(ALiaison.MasqueReseau, e))
        return false;
    try {
        // The assignment comes after the conversion has succeeded, so a stored entry that cannot
        // be read gives false without half-filling ALiaison.
        ALiaison = DepuisEntreeLiaison(e);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

} // namespace sorv

/*
 * Keeps URL reservations, certificate bindings and proxy settings in one JSON file and answers
 * with Windows-style codes, 0 meaning success. An operation loads the whole file with Lire into a
 * TContenu, searches or changes it in memory and, for a change, replaces the whole file with
 * Ecrire. Four templates hold this cycle for both lists, picked by a pointer to member, and the
 * public methods supply the test that recognises an entry. No content is kept between calls, so an
 * edit to the file is seen at the next one.
 */
#include "app/httpconfig/MagasinConfigHttp.h"

#include "app/files/FichierAtomique.h"
#include "app/http/UrlDecomposee.h"
#include "app/httpconfig/Sddl.h"
#include "core/object/SysUtils.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sorv {

namespace {

// A configuration store larger than this is damaged, not read.
constexpr qint64 TailleMaxFichier = 4 * 1024 * 1024;
// Counted in UTF-16 units, not bytes; it bounds prefixes, SDDL texts and the proxy fields.
constexpr int TailleMaxTexte = 4096;

} // namespace

// A fixed table, so the wording does not depend on the system. The folder rights and certificate
// import errors take their text from here too; a code outside the table is shown in hexadecimal.
QString TexteErreurSysteme(uint32_t ACode)
{
    switch (ACode) {
    case 0: return QStringLiteral("L'opération a réussi.");
    case 2: return QStringLiteral("Le fichier spécifié est introuvable.");
    case 5: return QStringLiteral("Accès refusé.");
    case 50: return QStringLiteral("Cette demande n'est pas prise en charge.");
    case 13: return QStringLiteral("Les données ne sont pas valides.");
    case 87: return QStringLiteral("Paramètre incorrect.");
    case 183: return QStringLiteral("Impossible de créer un fichier déjà existant.");
    case 259: return QStringLiteral("Il n'y a pas d'autres données disponibles.");
    case 1332: return QStringLiteral("Le mappage entre les noms de compte et les ID de sécurité n'a pas été effectué.");
    case 1336: return QStringLiteral("La liste de contrôle d'accès (ACL) n'a pas la structure correcte.");
    case 10022: return QStringLiteral("Un argument non valide a été fourni.");
    case 0x80070056: return QStringLiteral("Le mot de passe réseau spécifié est incorrect.");
    case 0x80092002: return QStringLiteral("Erreur d'encodage ou de décodage ASN1.");
    case 0x80092004: return QStringLiteral("Impossible de trouver l'objet ou la propriété.");
    default: return Format(QStringLiteral("Erreur 0x%.8x"), {ACode});
    }
}

// Applied to new reservations and again by Lire to each stored one, so a stricter rule here would
// make existing files with such a prefix unreadable.
bool PrefixeUrlValide(const QString& APrefixe)
{
    if (APrefixe.isEmpty() || APrefixe.size() > TailleMaxTexte)
        return false;
    const qsizetype p = APrefixe.indexOf(QLatin1String("://"));
    // Zero is refused as well as -1: "://hote/" has a separator but no scheme.
    if (p <= 0)
        return false;
    const QString schema = APrefixe.left(p).toLower();
    if (schema != QLatin1String("http") && schema != QLatin1String("https"))
        return false;
    // A prefix has no query, fragment, user part, backslash or blank; these are refused on the raw
    // text, before it is split.
    for (QChar c : APrefixe)
        if (c.unicode() <= 0x20 || c == u'?' || c == u'#' || c == u'@' || c == u'\\')
            return false;
    TypeUrlDecomposee u;
    if (!u.TrySetUrlComplete(APrefixe) || u.NomServeur.isEmpty())
        return false;
    // "+" and "*" are wildcards only as the whole host: "*" alone passes, "*.exemple" does not.
    const QString hote = u.NomServeur;
    if (hote.contains(u'+') && hote != QLatin1String("+"))
        return false;
    if (hote.contains(u'*') && hote != QLatin1String("*"))
        return false;
    return true;
}

QString NormaliserPrefixe(const QString& APrefixe)
{
    TypeUrlDecomposee u;
    if (!u.TrySetUrlComplete(APrefixe))
        return APrefixe;
    // Port 0 stands for no port given and takes the scheme's default.
    const uint16_t port = u.PortIp ? u.PortIp : (u.Https ? 443 : 80);
    QString hote = u.NomServeur.toLower();
    // A colon in the host means an IPv6 address; brackets keep it apart from the port, as in
    // "[::1]:80".
    if (hote.contains(u':'))
        hote = u'[' + hote + u']';
    // The closing slash makes "/app" and "/app/" the same place.
    QString chemin = u.ParamUrl.isEmpty() ? QStringLiteral("/") : u.ParamUrl;
    if (!chemin.endsWith(u'/'))
        chemin += u'/';
    return (u.Https ? QStringLiteral("https://") : QStringLiteral("http://")) + hote + u':' +
           QString::number(port) + chemin;
}

QString TMagasinConfigHttp::CheminFichier()
{
    const QByteArray e = qgetenv("SORV_HTTP_CONFIG");
    return e.isEmpty() ? QStringLiteral("/etc/sorv/httpconfig.json") : QFile::decodeName(e);
}

uint32_t TMagasinConfigHttp::Lire(TContenu& AContenu)
{
    AContenu = TContenu();
    QFile f(CheminFichier());
    // A missing file is an empty configuration, not an error, which lets the first addition create
    // it.
    if (!f.exists())
        return 0;
    if (!f.open(QIODevice::ReadOnly))
        return ERROR_ACCESS_DENIED_CONFIG;
    if (f.size() > TailleMaxFichier)
        return ERROR_INVALID_DATA_CONFIG;
    // Asks for one byte more than allowed, so a file that grew after the size test is still
    // noticed.
    const QByteArray octets = f.read(TailleMaxFichier + 1);
    if (octets.size() > TailleMaxFichier)
        return ERROR_INVALID_DATA_CONFIG;
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(octets, &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        return ERROR_INVALID_DATA_CONFIG;
    const QJsonObject racine = doc.object();
    // A missing or mistyped list reads as empty, but one bad entry refuses the whole file. Callers
    // then return the code before reaching Ecrire, so a damaged file is not overwritten with the
    // part that could be read.
    for (const QJsonValue v : racine.value(QLatin1String("reservations")).toArray()) {
        const QJsonObject o = v.toObject();
        TypeEntreeReservation r{o.value(QLatin1String("prefixe")).toString(), o.value(QLatin1String("sddl")).toString()};
        if (!PrefixeUrlValide(r.Prefixe))
            return ERROR_INVALID_DATA_CONFIG;
        AContenu.Reservations.append(r);
    }
    for (const QJsonValue v : racine.value(QLatin1String("liaisons")).toArray()) {
        const QJsonObject o = v.toObject();
        TypeEntreeLiaison l;
        l.Adresse = o.value(QLatin1String("adresse")).toString();
        l.Hash = QByteArray::fromHex(o.value(QLatin1String("hash")).toString().toLatin1());
        l.AppId = QByteArray::fromHex(o.value(QLatin1String("appid")).toString().toLatin1());
        l.Magasin = o.value(QLatin1String("magasin")).toString();
        // An AppId is a GUID, exactly 16 bytes, stored as 32 hexadecimal digits.
        if (l.Adresse.isEmpty() || l.Hash.size() > 100 || l.AppId.size() != 16)
            return ERROR_INVALID_DATA_CONFIG;
        AContenu.Liaisons.append(l);
    }
    const QJsonObject p = racine.value(QLatin1String("proxy")).toObject();
    // Without a stored type the value is 1, the one for which DefinirProxy keeps no proxy text.
    AContenu.Proxy.TypeAcces = uint32_t(p.value(QLatin1String("type")).toInt(1));
    AContenu.Proxy.Proxy = p.value(QLatin1String("proxy")).toString();
    AContenu.Proxy.Contournement = p.value(QLatin1String("contournement")).toString();
    return 0;
}

// Replaces the file with exactly what AContenu holds: a JSON key that Lire does not load is lost
// at the next change.
uint32_t TMagasinConfigHttp::Ecrire(const TContenu& AContenu)
{
    QJsonArray reservations;
    for (const auto& r : AContenu.Reservations)
        reservations.append(QJsonObject{{QStringLiteral("prefixe"), r.Prefixe}, {QStringLiteral("sddl"), r.Sddl}});
    QJsonArray liaisons;
    for (const auto& l : AContenu.Liaisons)
        liaisons.append(QJsonObject{{QStringLiteral("adresse"), l.Adresse},
                                    {QStringLiteral("hash"), QString::fromLatin1(l.Hash.toHex())},
                                    {QStringLiteral("appid"), QString::fromLatin1(l.AppId.toHex())},
                                    {QStringLiteral("magasin"), l.Magasin}});
    const QJsonObject proxy{{QStringLiteral("type"), int(AContenu.Proxy.TypeAcces)},
                            {QStringLiteral("proxy"), AContenu.Proxy.Proxy},
                            {QStringLiteral("contournement"), AContenu.Proxy.Contournement}};
    const QJsonObject racine{{QStringLiteral("reservations"), reservations},
                             {QStringLiteral("liaisons"), liaisons},
                             {QStringLiteral("proxy"), proxy}};
    const QString chemin = CheminFichier();
    // The result needs no test: if the folder cannot be made, the write below fails and returns
    // its code.
    QFileInfo(chemin).dir().mkpath(QStringLiteral("."));
    // Readable by everyone (the listing needs no rights), written by its owner.
    if (!EcrireFichierAtomique(chemin, QJsonDocument(racine).toJson(),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther))
        return ERROR_ACCESS_DENIED_CONFIG;
    return 0;
}

// Adds only, never replaces: on a conflict the file is left as it was, so changing an entry means
// removing it first.
template <class T, class C>
uint32_t TMagasinConfigHttp::AjouterEntree(QList<T> TContenu::*AListe, const T& AEntree, C AEnConflit)
{
    TContenu c;
    if (const uint32_t e = Lire(c))
        return e;
    for (const T& x : c.*AListe)
        if (AEnConflit(x))
            return ERROR_ALREADY_EXISTS_CONFIG;
    (c.*AListe).append(AEntree);
    return Ecrire(c);
}

template <class T, class C>
uint32_t TMagasinConfigHttp::SupprimerEntree(QList<T> TContenu::*AListe, C ACorrespond)
{
    TContenu c;
    if (const uint32_t e = Lire(c))
        return e;
    QList<T>& liste = c.*AListe;
    // Removes the first match and writes at once. With no match the file is not rewritten.
    for (qsizetype i = 0; i < liste.size(); ++i)
        if (ACorrespond(liste[i])) {
            liste.removeAt(i);
            return Ecrire(c);
        }
    return ERROR_FILE_NOT_FOUND_CONFIG;
}

// Made for counting up from 0 until ERROR_NO_MORE_ITEMS_CONFIG: with two entries, index 2 ends the
// listing. The file is read again at each call, so a removal between two calls shifts the
// following indexes.
template <class T>
uint32_t TMagasinConfigHttp::LireEntree(QList<T> TContenu::*AListe, int32_t AIndex, T& AEntree)
{
    TContenu c;
    if (const uint32_t e = Lire(c))
        return e;
    const QList<T>& liste = c.*AListe;
    if (AIndex < 0 || AIndex >= liste.size())
        return ERROR_NO_MORE_ITEMS_CONFIG;
    AEntree = liste[AIndex];
    return 0;
}

// AEntree is written only on a match; otherwise it keeps the caller's values.
template <class T, class C>
uint32_t TMagasinConfigHttp::ChercherEntree(QList<T> TContenu::*AListe, C ACorrespond, T& AEntree)
{
    TContenu c;
    if (const uint32_t e = Lire(c))
        return e;
    for (const T& x : c.*AListe)
        if (ACorrespond(x)) {
            AEntree = x;
            return 0;
        }
    return ERROR_FILE_NOT_FOUND_CONFIG;
}

uint32_t TMagasinConfigHttp::DefinirReservation(const QString& APrefixe, const QString& ASddl)
{
    if (!PrefixeUrlValide(APrefixe) || ASddl.size() > TailleMaxTexte || !SddlValide(ASddl))
        return ERROR_INVALID_PARAMETER_CONFIG;
    // One listener per scheme-free place: a prefix conflicts with itself and
    // with its twin on the other scheme.
    const auto lieu = [](const QString& AValeur) {
        const QString n = NormaliserPrefixe(AValeur);
        return n.mid(n.indexOf(QLatin1String("://")));
    };
    const QString ici = lieu(APrefixe);
    // The prefix is stored as the caller wrote it; the normal form serves for comparison only.
    return AjouterEntree(&TContenu::Reservations, TypeEntreeReservation{APrefixe, ASddl},
                         [&](const TypeEntreeReservation& r) { return lieu(r.Prefixe) == ici; });
}

namespace {
// Finds the reservation of a prefix, compared in normal form.
auto ReservationDe(const QString& APrefixe)
{
    // The wanted prefix is normalised once and held by value in the test. Unlike the conflict test
    // of DefinirReservation the scheme counts here, so removing an http prefix does not touch an
    // https one.
    return [n = NormaliserPrefixe(APrefixe)](const TypeEntreeReservation& r) {
        return NormaliserPrefixe(r.Prefixe) == n;
    };
}

auto LiaisonDe(const QString& AAdresse)
{
    // Holds a reference to the address, so the test must not outlive the call it is built for.
    // Addresses are compared as exact text, without any normal form.
    return [&AAdresse](const TypeEntreeLiaison& l) { return l.Adresse == AAdresse; };
}
} // namespace

// The prefix alone identifies a reservation; the SDDL argument plays no part.
uint32_t TMagasinConfigHttp::SupprimerReservation(const QString& APrefixe, const QString&)
{
    return SupprimerEntree(&TContenu::Reservations, ReservationDe(APrefixe));
}

uint32_t TMagasinConfigHttp::LireReservation(int32_t AIndex, TypeEntreeReservation& AEntree)
{
    return LireEntree(&TContenu::Reservations, AIndex, AEntree);
}

uint32_t TMagasinConfigHttp::ChercherReservation(const QString& APrefixe, TypeEntreeReservation& AEntree)
{
    return ChercherEntree(&TContenu::Reservations, ReservationDe(APrefixe), AEntree);
}

// One binding per address: a second one is refused with ERROR_ALREADY_EXISTS_CONFIG, even when it
// carries the same certificate.
uint32_t TMagasinConfigHttp::DefinirLiaison(const TypeEntreeLiaison& ALiaison)
{
    if (ALiaison.Adresse.isEmpty() || ALiaison.Hash.isEmpty() || ALiaison.Hash.size() > 100 ||
        ALiaison.AppId.size() != 16)
        return ERROR_INVALID_PARAMETER_CONFIG;
    return AjouterEntree(&TContenu::Liaisons, ALiaison, LiaisonDe(ALiaison.Adresse));
}

uint32_t TMagasinConfigHttp::SupprimerLiaison(const QString& AAdresse)
{
    return SupprimerEntree(&TContenu::Liaisons, LiaisonDe(AAdresse));
}

uint32_t TMagasinConfigHttp::LireLiaison(int32_t AIndex, TypeEntreeLiaison& AEntree)
{
    return LireEntree(&TContenu::Liaisons, AIndex, AEntree);
}

uint32_t TMagasinConfigHttp::ChercherLiaison(const QString& AAdresse, TypeEntreeLiaison& AEntree)
{
    return ChercherEntree(&TContenu::Liaisons, LiaisonDe(AAdresse), AEntree);
}

uint32_t TMagasinConfigHttp::LireProxy(TypeConfigProxy& AProxy)
{
    TContenu c;
    if (const uint32_t e = Lire(c))
        return e;
    AProxy = c.Proxy;
    return 0;
}

uint32_t TMagasinConfigHttp::DefinirProxy(const TypeConfigProxy& AProxy)
{
    // The lengths are tested before type 1 drops the texts, so an overlong text is refused for
    // either type.
    if ((AProxy.TypeAcces != 1 && AProxy.TypeAcces != 3) || AProxy.Proxy.size() > TailleMaxTexte ||
        AProxy.Contournement.size() > TailleMaxTexte)
        return ERROR_INVALID_PARAMETER_CONFIG;
    // The rest of the file has to be loaded first, because Ecrire would otherwise save empty lists
    // of reservations and bindings.
    TContenu c;
    if (const uint32_t e = Lire(c))
        return e;
    c.Proxy = AProxy;
    // Type 1 keeps no proxy or bypass text, so values from an earlier type 3 setting do not linger
    // in the file.
    if (c.Proxy.TypeAcces == 1) {
        c.Proxy.Proxy.clear();
        c.Proxy.Contournement.clear();
    }
    return Ecrire(c);
}

} // namespace sorv

/*
 * Splits a URL into parts, joins them again, and derives from them a Basic authorisation header, a
 * parameter list and a form without credentials. Decouper does the splitting and knows only http
 * and https, so TrySetUrlComplete first swaps another alphanumeric scheme for http and keeps the
 * written one in Protocole. TryGetUrlComplete goes the other way and puts that scheme back.
 * SetUrlComplete adds only the exception.
 */
#include "app/http/UrlDecomposee.h"

#include "app/http/ClientHttp.h"
#include "core/text/Encodage.h"

#include <QHostAddress>

namespace sorv {

namespace {

// Scratch result of Decouper, which fills it as it goes: a URL refused halfway leaves the caller's
// fields untouched.
struct TPartiesUrl {
    bool Https = false;
    QString Serveur;
    uint16_t Port = 0;
    QString Identifiant;
    QString MotDePasse;
    QString Chemin;
    QString Extra;
};

// ASCII only, unlike QChar::isLetterOrNumber, which also takes letters of other alphabets.
bool EstLettreOuChiffre(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// "scheme://[user[:password]@]host[:port][path][?query][#fragment]", the
// scheme being http or https.
bool Decouper(const QString& AUrl, TPartiesUrl& AParties)
{
    const qsizetype sep = AUrl.indexOf(QStringLiteral("://"));
    if (sep <= 0)
        return false;
    const QString schema = AUrl.left(sep).toLower();
    if (schema == u"https")
        AParties.Https = true;
    else if (schema == u"http")
        AParties.Https = false;
    else
        return false;
    const qsizetype debut = sep + 3;
    qsizetype finAutorite = AUrl.size();
    for (qsizetype i = debut; i < AUrl.size(); ++i) {
        const QChar c = AUrl.at(i);
        if (c == u'/' || c == u'?' || c == u'#') {
            finAutorite = i;
            break;
        }
    }
    QString autorite = AUrl.mid(debut, finAutorite - debut);
    // The last "@" ends the credentials and the first ":" splits them: "a@b:p:q@h" gives user
    // "a@b", password "p:q", host "h".
    const qsizetype arobase = autorite.lastIndexOf(u'@');
    if (arobase >= 0) {
        const QString info = autorite.left(arobase);
        autorite = autorite.mid(arobase + 1);
        const qsizetype dp = info.indexOf(u':');
        AParties.Identifiant = dp >= 0 ? info.left(dp) : info;
        AParties.MotDePasse = dp >= 0 ? info.mid(dp + 1) : QString();
    }
    QString port;
    // An IPv6 host loses its brackets here: "[::1]:8080" gives "::1" and "8080". TryGetUrlComplete
    // restores them when the host contains a colon.
    if (autorite.startsWith(u'[')) {
        const qsizetype fin = autorite.indexOf(u']');
        if (fin < 0)
            return false;
        AParties.Serveur = autorite.mid(1, fin - 1);
        const QString reste = autorite.mid(fin + 1);
        if (!reste.isEmpty()) {
            if (!reste.startsWith(u':'))
                return false;
            port = reste.mid(1);
        }
    } else {
        // Without brackets the first colon starts the port, so "fe80::1" yields the port ":1",
        // which the digit check refuses.
        const qsizetype dp = autorite.indexOf(u':');
        AParties.Serveur = dp >= 0 ? autorite.left(dp) : autorite;
        if (dp >= 0)
            port = autorite.mid(dp + 1);
    }
    if (AParties.Serveur.isEmpty())
        return false;
    for (QChar c : AParties.Serveur)
        if (c.unicode() <= 0x20 || c == u'/' || c == u'\\' || c == u'@')
            return false;
    if (port.isEmpty()) {
        AParties.Port = AParties.Https ? 443 : 80;
    } else {
        // Five digits at most keep n within 99999, so the sum cannot overflow before the range
        // test.
        if (port.size() > 5)
            return false;
        uint32_t n = 0;
        for (QChar c : port) {
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + uint32_t(c.unicode() - u'0');
        }
        if (n == 0 || n > 65535)
            return false;
        AParties.Port = uint16_t(n);
    }
    const QString suite = AUrl.mid(finAutorite);
    qsizetype extra = -1;
    for (qsizetype i = 0; i < suite.size(); ++i)
        if (suite.at(i) == u'?' || suite.at(i) == u'#') {
            extra = i;
            break;
        }
    AParties.Chemin = extra >= 0 ? suite.left(extra) : suite;
    AParties.Extra = extra >= 0 ? suite.mid(extra) : QString();
    return true;
}

} // namespace

bool TypeUrlDecomposee::TrySetUrlComplete(const QString& AUrl)
{
    Protocole.clear();
    qsizetype n = 0;
    while (n < AUrl.size() && EstLettreOuChiffre(AUrl.at(n)))
        ++n;
    QString travail = AUrl;
    if (n < AUrl.size() && AUrl.at(n) == u':') {
        Protocole = AUrl.left(n);
        if (Protocole.compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
            travail = QStringLiteral("http") + AUrl.mid(n);
    }
    TPartiesUrl p;
    if (!Decouper(travail, p))
        return false;
    Https = p.Https;
    NomServeur = p.Serveur;
    PortIp = p.Port;
    Identifiant = p.Identifiant;
    MotDePasse = p.MotDePasse;
    ParamUrl = p.Chemin;
    ExtraInfo = p.Extra;
    return true;
}

void TypeUrlDecomposee::SetUrlComplete(const QString& AUrl)
{
    if (!TrySetUrlComplete(AUrl))
        throw EExceptionWinhttp(ERROR_WINHTTP_INVALID_URL);
}

bool TypeUrlDecomposee::TryGetUrlComplete(QString& AUrl) const
{
    AUrl.clear();
    if (NomServeur.isEmpty())
        return false;
    QString r = Https ? QStringLiteral("https://") : QStringLiteral("http://");
    if (!Identifiant.isEmpty() || !MotDePasse.isEmpty()) {
        r += Identifiant;
        if (!MotDePasse.isEmpty())
            r += u':' + MotDePasse;
        r += u'@';
    }
    r += NomServeur.contains(u':') ? u'[' + NomServeur + u']' : NomServeur;
    const uint16_t defaut = Https ? 443 : 80;
    // Port 0 counts as not set and is left out like the default.
    if (PortIp != 0 && PortIp != defaut)
        r += u':' + QString::number(PortIp);
    r += ParamUrl + ExtraInfo;
    // The first colon is the scheme's own, so only the scheme is replaced. Protocole wins over
    // Https: code that changes Https must change or clear Protocole too.
    if (!Protocole.isEmpty())
        r = Protocole + r.mid(r.indexOf(u':'));
    AUrl = r;
    return true;
}

void TypeUrlDecomposee::AutentificationBasique(QString& AEntete) const
{
    AEntete.clear();
    if (Identifiant.isEmpty())
        return;
    // User "a" with password "b" encodes "a:b" and gives "YTpi".
    const QByteArray octets = TEncodage::Ansi()->GetBytes(Identifiant + u':' + MotDePasse);
    AEntete = QStringLiteral("Authorization: Basic ") + QString::fromLatin1(octets.toBase64());
}

// A null AListe only counts. "?a=1&&b#f" gives "a=1", "" and "b", hence 3; a closing "&" adds no
// empty parameter, so "?a&" gives 1.
int32_t TypeUrlDecomposee::ExtraireListeParametres(QStringList* AListe) const
{
    if (AListe)
        AListe->clear();
    if (ExtraInfo.isEmpty() || !ExtraInfo.startsWith(u'?'))
        return 0;
    int32_t nombre = 0;
    qsizetype i = 1;
    while (i < ExtraInfo.size() && ExtraInfo.at(i) != u'#') {
        qsizetype fin = i;
        while (fin < ExtraInfo.size() && ExtraInfo.at(fin) != u'&' && ExtraInfo.at(fin) != u'#')
            ++fin;
        if (AListe)
            AListe->append(ExtraInfo.mid(i, fin - i));
        ++nombre;
        i = fin;
        if (i < ExtraInfo.size() && ExtraInfo.at(i) == u'&')
            ++i;
    }
    return nombre;
}

// Works on a copy, so the credentials stay in this object. The result is empty when there is no
// server name.
QString TypeUrlDecomposee::UrlSansIdentifiants() const
{
    TypeUrlDecomposee sans = *this;
    sans.Identifiant.clear();
    sans.MotDePasse.clear();
    QString r;
    sans.TryGetUrlComplete(r);
    return r;
}

// Reads the text alone and resolves no name: another name that leads to a loopback address gives
// false. IPv6 is expected without brackets, as Decouper stores it.
bool EstHoteBouclage(const QString& ANomServeur)
{
    if (ANomServeur.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress a;
    return a.setAddress(ANomServeur) && a.isLoopback();
}

} // namespace sorv

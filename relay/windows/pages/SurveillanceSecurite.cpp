/*
 * Turns the monitor text into lists of stations and saturations, then orders and words them for
 * display. LireTexteSurveillance splits the text into sections and hands the values to LirePostes
 * and LireSaturations. IndexParTri leaves the records where they are and returns their positions
 * in the wanted order. TexteAdressePoste words one record by looking at the others with the same
 * address, so it needs the same vector and mode as the sort. The functions share no state.
 */
#include "relay/windows/pages/SurveillanceSecurite.h"

#include "core/text/Chaine.h"
#include "net/wire/HorlogeReseau.h"

#include <QDateTime>
#include <QHostAddress>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace sorv {

QString TypePointeurAffichageIPPosteConnecte::TexteAdresse() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(IP_1).arg(IP_2).arg(IP_3).arg(IP_4);
}

namespace {

// The time is a fraction of a day: 12:00:00 is 43200000 ms, divided by 86400000 gives 0.5. An
// unreadable time gives 0, the same value as midnight.
TDateTime LireHeure(const QString& ATexte)
{
    const QTime t = QTime::fromString(ATexte.trimmed(), QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0;
}

void LireAdresse(const QString& ATexte, TypePointeurAffichageIPPosteConnecte& APoste)
{
    QHostAddress a;
    bool ok = false;
    const quint32 v = (a.setAddress(ATexte.trimmed()) && a.protocol() == QAbstractSocket::IPv4Protocol)
                          ? a.toIPv4Address(&ok)
                          : 0;
    if (!ok)
        return;
    APoste.IP_1 = (v >> 24) & 0xFF;
    APoste.IP_2 = (v >> 16) & 0xFF;
    APoste.IP_3 = (v >> 8) & 0xFF;
    APoste.IP_4 = v & 0xFF;
}

auto CleAdresse(const TypePointeurAffichageIPPosteConnecte& P)
{
    return std::make_tuple(P.IP_1, P.IP_2, P.IP_3, P.IP_4);
}

// The count includes APoste itself when it belongs to the list, so 1 means that no other record
// has its address.
int NbMemeAdresse(const std::vector<TypePointeurAffichageIPPosteConnecte>& APostes,
                  const TypePointeurAffichageIPPosteConnecte& APoste)
{
    return int(std::count_if(APostes.begin(), APostes.end(),
                             [&](const TypePointeurAffichageIPPosteConnecte& p) { return p.MemeAdresse(APoste); }));
}

} // namespace

TSurveillanceSecurite LireTexteSurveillance(const QString& ATexte)
{
    TSurveillanceSecurite r;
    QString reste = ATexte, postes, saturations;
    // Names and values alternate, so both are cut on every pass, even for a section that is not
    // used; otherwise the next value would be taken for a name. If a section comes twice, the last
    // value wins.
    while (!reste.isEmpty()) {
        const QString nom = CouperAuCaractere(reste, u'?');
        const QString valeur = CouperAuCaractere(reste, u'?');
        if (nom == QLatin1String("IPPosteConnecte"))
            postes = valeur;
        else if (nom == QLatin1String("DateHeureSaturation"))
            saturations = valeur;
    }
    r.Saturations = LireSaturations(saturations);
    r.Postes = LirePostes(postes);
    return r;
}

TXiPointeurAffichageDateHeureSaturation LireSaturations(const QString& AValeur)
{
    TXiPointeurAffichageDateHeureSaturation r;
    for (const QString& s : AValeur.split(u';', Qt::SkipEmptyParts)) {
        const QDateTime d = QDateTime::fromString(s.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // An entry that is not a full date and time is dropped without affecting the others.
        if (d.isValid())
            r.push_back({QDateTimeVersTDateTime(d)});
    }
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.DateHeureSaturation < b.DateHeureSaturation; });
    return r;
}

TXiPointeurAffichageIPPosteConnecte LirePostes(const QString& AValeur)
{
    TXiPointeurAffichageIPPosteConnecte postes;
    // Empty fields are kept here, because a field is known only by its place: a station without a
    // name must still fill its third field.
    const QStringList champs = AValeur.split(u';');
    // With 13 fields, groups start at 0 and 6 and the last field is left over, as is the empty one
    // that a closing ";" produces.
    for (qsizetype i = 0; i + 6 <= champs.size(); i += 6) {
        TypePointeurAffichageIPPosteConnecte p;
        p.EnBlackListe = champs[i] == QLatin1String("En Black-Liste");
        LireAdresse(champs[i + 1], p);
        p.IdentifiantMachine = champs[i + 2];
        p.Heure = LireHeure(champs[i + 3]);
        p.NombreSuspension = champs[i + 4].trimmed().toUInt();
        p.PointBlackList = champs[i + 5];
        postes.push_back(p);
    }
    // An address shown once, with its identified station.
    const auto ordre = IndexParTri(postes, 1);
    // Records are marked, not erased, so that the positions in ordre stay valid and NbMemeAdresse
    // keeps counting over the full list.
    std::vector<bool> retire(postes.size(), false);
    for (size_t i : ordre) {
        const auto& p = postes[i];
        // Only a pair is reduced. With three or more records the one without station stays, and
        // mode 2 of TexteAdressePoste makes it the bold line above its stations.
        if (p.IdentifiantMachine.isEmpty() && NbMemeAdresse(postes, p) == 2) {
            bool autreRetire = false;
            for (size_t j = 0; j < postes.size(); ++j)
                if (j != i && retire[j] && postes[j].MemeAdresse(p))
                    autreRetire = true;
            // When neither record of a pair has a station, the first in time order is retired; the
            // second then finds it marked and stays, so the address does not vanish.
            if (!autreRetire)
                retire[i] = true;
        }
    }
    // The kept records stay in the order of the text; the time order served only to choose between
    // two of them.
    TXiPointeurAffichageIPPosteConnecte gardes;
    for (size_t i = 0; i < postes.size(); ++i)
        if (!retire[i])
            gardes.push_back(postes[i]);
    return gardes;
}

std::vector<size_t> IndexParTri(const std::vector<TypePointeurAffichageIPPosteConnecte>& APostes, int AMode)
{
    std::vector<size_t> r(APostes.size());
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = i;
    std::stable_sort(r.begin(), r.end(), [&](size_t a, size_t b) {
        const auto& x = APostes[a];
        const auto& y = APostes[b];
        // Settles ties by address, then by station. An empty station name sorts first, which puts
        // an address line ahead of the stations grouped under it.
        const auto suite = [](const TypePointeurAffichageIPPosteConnecte& p) {
            return std::tuple_cat(CleAdresse(p), std::make_tuple(p.IdentifiantMachine));
        };
        switch (AMode) {
        case 2:
            return suite(x) < suite(y);
        case 3:
            // False sorts before true, so the negated flag brings the blacklisted stations to the
            // top.
            return std::tuple_cat(std::make_tuple(!x.EnBlackListe), suite(x)) <
                   std::tuple_cat(std::make_tuple(!y.EnBlackListe), suite(y));
        case 4:
            // Inverting the bits reverses the order within an ascending sort: 5 suspensions become
            // 2^64 - 6, which is below the 2^64 - 1 of a station with none.
            return std::tuple_cat(std::make_tuple(~uint64_t(x.NombreSuspension)), suite(x)) <
                   std::tuple_cat(std::make_tuple(~uint64_t(y.NombreSuspension)), suite(y));
        default:
            return std::tuple_cat(std::make_tuple(x.Heure), suite(x)) < std::tuple_cat(std::make_tuple(y.Heure), suite(y));
        }
    });
    return r;
}

int ModeDeColonneTri(const QString& AColonne)
{
    if (AColonne == QLatin1String("ColPosteconnecteIP"))
        return 2;
    if (AColonne == QLatin1String("ColPosteconnecteEtat"))
        return 3;
    if (AColonne == QLatin1String("ColPosteconnecteNbSusp"))
        return 4;
    return 1;
}

QString TexteAdressePoste(const std::vector<TypePointeurAffichageIPPosteConnecte>& APostes, size_t AIndice, int AMode,
                          bool& AGras, bool& AItalique)
{
    // Both flags are reset on each call, so a caller can reuse its variables from one cell to the
    // next. An index outside the list raises std::out_of_range.
    AGras = AItalique = false;
    const auto& p = APostes.at(AIndice);
    const QString adresse = p.TexteAdresse();
    if (AMode != 2)
        return p.IdentifiantMachine.isEmpty() ? adresse : adresse + QStringLiteral(" - ") + p.IdentifiantMachine;
    if (p.IdentifiantMachine.isEmpty()) {
        AGras = true;
        return adresse;
    }
    if (NbMemeAdresse(APostes, p) == 1)
        return adresse + QStringLiteral(" - ") + p.IdentifiantMachine;
    AItalique = true;
    return QStringLiteral("   ") + p.IdentifiantMachine + QStringLiteral(" (") + adresse + QStringLiteral(")");
}

// These are words only. The thresholds 200, 100 and 50 are also written in TextesNiveau, so the
// two must be changed together. A level outside 1 to 4 gives an empty text.
QString TexteRappelNiveau(int ANiveau)
{
    switch (ANiveau) {
    case 1: return QStringLiteral("Rappel du niveau de sécurité : Désactivé");
    case 2: return QStringLiteral("Rappel du niveau de sécurité : Faible (seuil de 200 connexions/seconde)");
    case 3: return QStringLiteral("Rappel du niveau de sécurité : Moyen (seuil de 100 connexions/seconde)");
    case 4: return QStringLiteral("Rappel du niveau de sécurité : Élevé (seuil de 50 connexions/seconde)");
    default: return {};
    }
}

// For levels 2 to 4 the 30, 30 and 10 minutes agree with the journal intervals that TextesNiveau
// announces.
QString TexteDerniereConnexion(int ANiveau)
{
    switch (ANiveau) {
    case 1: return QStringLiteral("Dernières connexions (60 dernières minutes)");
    case 2:
    case 3: return QStringLiteral("Dernières connexions (30 dernières minutes)");
    case 4: return QStringLiteral("Dernières connexions (10 dernières minutes)");
    default: return {};
    }
}

} // namespace sorv

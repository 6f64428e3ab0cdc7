/*
 * Holds the calculations behind a calendar, without any widget: which dates are forbidden, which
 * months are listed, which date falls in a grid cell, the shape that marks a cell and the checking
 * of typed dates. The functions keep no state; limits and forbidden days come in through the rules
 * object, where a limit of 0 means none. The typed text is checked against the numeric format
 * derived from the locale, so the two functions for text have to agree on separator and field
 * order.
 */
#include "ui/pages/LogiqueCalendrier.h"

#include "core/params/Domaine.h"

#include <cmath>
#include <vector>

namespace sorv {

namespace {

QDate EnDate(TDateTime d)
{
    return TMethodesCalendrier::EnQDate(d);
}

// An empty string is not a number here, so a field left blank fails the checks that use this.
bool Numerique(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

// Both limits are themselves allowed. The date's time of day is cut off before the search in the
// list, which therefore has to hold whole days.
bool TReglesCalendrier::EstDateInterdite(TDateTime ADate) const
{
    if (DateMin != 0 && ADate < DateMin)
        return true;
    if (DateMax != 0 && ADate > DateMax)
        return true;
    if (JoursInterdits.Contient(JourSemaine(EnDate(ADate))))
        return true;
    return DatesInterdites.Contains(std::trunc(ADate));
}

// Looks at the two limits and nothing else: the result can still be a forbidden weekday or a
// listed date.
TDateTime TReglesCalendrier::Borner(TDateTime ADate) const
{
    if (DateMin != 0 && ADate < DateMin)
        return DateMin;
    if (DateMax != 0 && ADate > DateMax)
        return DateMax;
    return ADate;
}

TbsDaysOfWeek JourSemaine(const QDate& ADate)
{
    // Sunday becomes 7 % 7 = 0, and Monday to Saturday keep 1 to 6.
    return TbsDaysOfWeek(ADate.dayOfWeek() % 7); // Qt: 1 Monday .. 7 Sunday
}

// Gives the first day of each month to list. The full range needs both limits: 15 March to 2 May
// gives 1 March, 1 April and 1 May. Failing that, the months of ADate's year are listed.
QList<QDate> MoisAffiches(const QDate& ADate, const TReglesCalendrier& ARegles, TypeModeAffichageMois AMode)
{
    QList<QDate> mois;
    const QDate min = ARegles.DateMin != 0 ? EnDate(ARegles.DateMin) : QDate();
    const QDate max = ARegles.DateMax != 0 ? EnDate(ARegles.DateMax) : QDate();
    if (AMode == TypeModeAffichageMois::MAM_TousEntreMinEtMax && min.isValid() && max.isValid()) {
        // Month by month; a reversed range lists nothing.
        for (QDate m(min.year(), min.month(), 1); m <= max; m = m.addMonths(1))
            mois << m;
        return mois;
    }
    // A limit shortens the year only when it falls in that same year. With a minimum in March of
    // ADate's year the list starts in March; a minimum in another year leaves January.
    const int premier = min.isValid() && min.year() == ADate.year() ? min.month() : 1;
    const int dernier = max.isValid() && max.year() == ADate.year() ? max.month() : 12;
    for (int m = premier; m <= dernier; ++m)
        mois << QDate(ADate.year(), m, 1);
    return mois;
}

QStringList LibellesMois(const QList<QDate>& AMois, TypeModeAffichageMois AMode, const QLocale& ALocale)
{
    QStringList l;
    for (const QDate& m : AMois) {
        // The standalone form is the one for a month name without a day, which differs from the
        // other form in some languages. The year is added in range mode, where the same month can
        // occur more than once.
        QString t = ALocale.standaloneMonthName(m.month(), QLocale::LongFormat);
        if (AMode == TypeModeAffichageMois::MAM_TousEntreMinEtMax)
            t += QLatin1Char(' ') + QString::number(m.year());
        l << t;
    }
    return l;
}

// Without an exact match the nearer end is taken. For March to May 2024, July 2024 gives 2 and
// January 2024 gives 0. An empty list gives -1.
int IndexMoisPour(const QDate& ADate, const QList<QDate>& AMois)
{
    if (AMois.isEmpty())
        return -1;
    for (int i = 0; i < AMois.size(); ++i)
        if (AMois[i].year() == ADate.year() && AMois[i].month() == ADate.month())
            return i;
    const QDate& p = AMois.first();
    const bool avant = p.year() < ADate.year() || (p.year() == ADate.year() && ADate.month() >= p.month());
    return avant ? int(AMois.size()) - 1 : 0;
}

QDate DeplacerDate(const QDate& ADate, int AAnnees, int AMois)
{
    // Months are counted from year 0 so that carries between years need no special case. 31
    // January 2024 plus one month is 24289, that is year 2024 and month 2, and the day drops from
    // 31 to 29.
    int total = ADate.year() * 12 + (ADate.month() - 1) + AAnnees * 12 + AMois;
    const int annee = total / 12;
    const int mois = total % 12 + 1;
    const int jours = QDate(annee, mois, 1).daysInMonth();
    return QDate(annee, mois, std::min(ADate.day(), jours));
}

// Gives the day number of the top left cell, counted from the 1st as day 1, so 0 or less falls in
// the previous month. The result runs from -5 to 1. With weeks from Monday, a month starting on
// Monday gives b = 1 and day 1; one starting on Sunday gives b = 0 and day -5, which puts the 1st
// in the last column.
int PremierJourGrille(const QDate& APremierDuMois, TbsDaysOfWeek AFirstDayOfWeek)
{
    const int jour = APremierDuMois.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
    const int b = (jour - int(AFirstDayOfWeek) + 7) % 7;
    return b != 0 ? 2 - b : -5;
}

QDate DateCellule(const QDate& AMois, TbsDaysOfWeek AFirstDayOfWeek, int ALigne, int AColonne)
{
    const QDate premier(AMois.year(), AMois.month(), 1);
    const int d0 = PremierJourGrille(premier, AFirstDayOfWeek);
    // Day 1 means no shift, hence the -1. For September 2024, which starts on a Sunday, with weeks
    // from Monday, the first cell is six days earlier, 26 August.
    return premier.addDays(d0 - 1 + ALigne * 7 + AColonne);
}

QRegion MarqueCellule(int a, int b, bool ARemplie)
{
    // Rectangles as (left, top, right, bottom), right and bottom excluded.
    const int communs[][4] = {{a + 2, b - 6, a + 8, b - 4},     {a + 7, b - 5, a + 11, b - 3},
                              {a + 11, b - 4, a + 13, b - 3},   {a + 11, b - 3, a + 14, b - 2},
                              {a + 12, b - 2, a + 14, b + 3},   {a + 10, b + 3, a + 13, b + 4},
                              {a + 6, b + 4, a + 11, b + 6},    {a - 10, b + 5, a + 7, b + 7},
                              {a - 12, b + 4, a - 9, b + 6},    {a - 14, b + 3, a - 12, b + 5},
                              {a - 15, b + 2, a - 13, b + 3},   {a - 16, b + 1, a - 14, b + 2},
                              {a - 15, b, a - 13, b + 1},       {a - 14, b - 2, a - 12, b},
                              {a - 12, b - 3, a - 10, b - 1}};
    const int remplie[][4] = {{a - 10, b - 4, a - 7, b - 2}, {a - 7, b - 5, a - 5, b - 4}, {a - 5, b - 6, a + 2, b - 5}};
    const int ouverte[][4] = {{a - 10, b - 4, a - 8, b - 2}, {a - 16, b - 7, a + 3, b - 5}};
    QRegion r;
    // QRect built from two points includes its bottom right one, while the tables exclude it,
    // hence the -1 on both.
    auto ajouter = [&r](const int (&q)[4]) { r += QRect(QPoint(q[0], q[1]), QPoint(q[2] - 1, q[3] - 1)); };
    for (const auto& q : communs)
        ajouter(q);
    if (!ARemplie) {
        for (const auto& q : ouverte)
            ajouter(q);
        return r;
    }
    for (const auto& q : remplie)
        ajouter(q);
    // Flood-filled from (a - 11, b + 1) up to the ring.
    const QRect cadre = r.boundingRect().adjusted(-1, -1, 1, 1);
    // The frame is one pixel wider than the ring on each side, so a fill that escapes is sure to
    // reach its edge.
    const int w = cadre.width(), h = cadre.height();
    std::vector<uint8_t> vu(size_t(w * h), 0);
    auto indice = [&](QPoint p) { return size_t((p.y() - cadre.top()) * w + (p.x() - cadre.left())); };
    QList<QPoint> pile{QPoint(a - 11, b + 1)};
    QRegion interieur;
    bool fuite = false;
    while (!pile.isEmpty()) {
        const QPoint p = pile.takeLast();
        // The frame test has to come first: the index computed for a point outside it would fall
        // outside the array or on another pixel.
        if (!cadre.contains(p) || r.contains(p) || vu[indice(p)])
            continue;
        if (p.x() == cadre.left() || p.x() == cadre.right() || p.y() == cadre.top() || p.y() == cadre.bottom())
            fuite = true;
        vu[indice(p)] = 1;
        interieur += QRect(p, QSize(1, 1));
        pile << p + QPoint(1, 0) << p - QPoint(1, 0) << p + QPoint(0, 1) << p - QPoint(0, 1);
    }
    // An open ring would fill everything around it: keep the ring alone.
    return fuite ? r : r + interieur;
}

// Rewrites the locale's short format with two-digit days and months, one separator and a year of
// two or four digits: "d. M. yyyy" becomes "dd.MM.yyyy". A format that doesn't yield three fields
// is replaced by the default.
QString FormatDateNumerique(const QLocale& ALocale)
{
    const QString f = ALocale.dateFormat(QLocale::ShortFormat);
    QString r;
    QString separateur;
    int champs = 0;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n] == c)
            ++n;
        i += n;
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            if (champs > 0)
                r += separateur.isEmpty() ? QStringLiteral("/") : separateur;
            separateur.clear();
            r += c == QLatin1Char('y') ? (n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy")) : QString(2, c);
            ++champs;
        } else if (champs > 0 && separateur.isEmpty() && c != QLatin1Char('\'') && !c.isLetter()) {
            // The first sign after a field counts and the rest are dropped. A lone space becomes a
            // point, because the text check reads spaces as places not yet typed.
            separateur = c == QLatin1Char(' ') ? QStringLiteral(".") : QString(c);
        }
    }
    return champs == 3 ? r : QStringLiteral("dd/MM/yyyy");
}

bool TexteDateAcceptable(const QString& ATexte, const QLocale& ALocale,
                         const std::function<bool(const QDate&)>& AEstInterdite)
{
    // The parts of this date can't be confused: 12 is the month, 31 the day, 9999 or 99 the year.
    // Formatting it shows the order of the fields.
    const QString reference = ALocale.toString(QDate(9999, 12, 31), FormatDateNumerique(ALocale));
    // The separator: the first character of the reference that is no digit.
    QChar separateur = QLatin1Char('/');
    for (QChar c : reference)
        if (!c.isDigit()) {
            separateur = c;
            break;
        }
    auto seulementChiffres = [&](const QString& s) {
        for (QChar c : s)
            if (!c.isDigit() && c != QLatin1Char(' ') && c != separateur)
                return false;
        return true;
    };
    QString sansEspaces = ATexte;
    sansEspaces.remove(QLatin1Char(' '));
    if (seulementChiffres(sansEspaces) != seulementChiffres(reference))
        return false;

    // The order of the fields, from the reference.
    const QStringList refParties = reference.split(separateur);
    if (refParties.size() != 3)
        return false;
    int iJour = -1, iMois = -1, iAnnee = -1;
    int anneeMax = 9999;
    for (int i = 0; i < 3; ++i) {
        const QString& p = refParties[i];
        if (p == QStringLiteral("12") || !Numerique(p))
            iMois = i;
        else if (p == QStringLiteral("31"))
            iJour = i;
        else if (p == QStringLiteral("9999") || p == QStringLiteral("99")) {
            iAnnee = i;
            anneeMax = p.toInt();
        }
    }
    if (iJour < 0 || iMois < 0 || iAnnee < 0)
        return false;
    const bool moisTexte = !Numerique(refParties[iMois]);

    const QStringList brutes = ATexte.split(separateur);
    // Three fields exactly, as the edit's format gives them.
    if (brutes.size() != 3)
        return false;
    QStringList parties;
    for (const QString& b : brutes)
        parties << QString(b).remove(QLatin1Char(' '));
    // A single digit passes if it can still begin a valid number: 0 or 1 for the month, 0 to 3 for
    // the day. So "2" is refused as a month and has to be typed "02".
    auto valide = [&](int i) {
        const QString& p = parties[i];
        if (i == iAnnee)
            return Numerique(p) && p.toInt() > 0 && p.toInt() <= anneeMax;
        if (i == iMois) {
            if (moisTexte)
                return true;
            if (p.size() == 1)
                return Numerique(p) && p.toInt() < 2;
            return Numerique(p) && p.toInt() >= 1 && p.toInt() <= 12;
        }
        if (p.size() == 1)
            return Numerique(p) && p.toInt() < 4;
        return Numerique(p) && p.toInt() >= 1 && p.toInt() <= 31;
    };
    // A space means an unfinished entry: "1 /  /    " passes with its day begun and the rest
    // empty. The forbidden dates aren't asked about until the text is complete.
    if (ATexte.contains(QLatin1Char(' '))) {
        // Still being typed: every field is valid so far or not begun.
        for (int i = 0; i < 3; ++i)
            if (!parties[i].isEmpty() && !valide(i))
                return false;
        return true;
    }
    for (int i = 0; i < 3; ++i)
        if (!valide(i))
            return false;
    int annee = parties[iAnnee].toInt();
    // Two-digit years turn at 50: 49 is 2049 and 50 is 1950.
    if (anneeMax == 99)
        annee += annee < 50 ? 2000 : 1900;
    const QDate date(annee, moisTexte ? 1 : parties[iMois].toInt(), parties[iJour].toInt());
    // Fields valid one by one can still make no date, such as 31/02, and a single 0 as day or
    // month is stopped here too. Without a callback no date counts as forbidden.
    return date.isValid() && !(AEstInterdite && AEstInterdite(date));
}

} // namespace sorv

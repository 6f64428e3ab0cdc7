/*
 * Supplies the shared system clock and converts between Qt dates and day counts, the whole part
 * being the date and the fraction the time of day.
 */
#include "net/wire/HorlogeReseau.h"

#include <cmath>

namespace sorv {

THorlogeReseau* HorlogeSysteme()
{
    static THorlogeSysteme* h = new THorlogeSysteme;
    return h;
}

static const QDateTime& Origine()
{
    static const QDateTime o(QDate(1899, 12, 30), QTime(0, 0));
    return o;
}

TDateTime QDateTimeVersTDateTime(const QDateTime& ADate)
{
    if (!ADate.isValid())
        return 0;
    const QDate d = ADate.date();
    const int64_t jours = QDate(1899, 12, 30).daysTo(d);
    const double fraction = double(ADate.time().msecsSinceStartOfDay()) / 86400000.0;
    return double(jours) + fraction;
}

QDateTime TDateTimeVersQDateTime(TDateTime ADate)
{
    // Floor, not truncation, undoes the forward conversion before the origin: 29 December 1899
    // 18:00 is -1 + 0.75 = -0.25, whose floor -1 leaves 0.75.
    const double jours = std::floor(ADate);
    const auto ms = int64_t(std::llround((ADate - jours) * 86400000.0));
    const QDate d = Origine().date().addDays(int64_t(jours));
    return QDateTime(d, QTime(0, 0)).addMSecs(ms);
}

int64_t DureeEnMs(TDateTime ADuree)
{
    // NaN and minus infinity give 0. The bounds also keep llround within 64 bits, where its result
    // is defined.
    if (!std::isfinite(ADuree))
        return ADuree > 0 ? INT64_MAX / 4 : 0;
    const double ms = ADuree * 86400000.0;
    if (ms > double(INT64_MAX / 4))
        return INT64_MAX / 4;
    if (ms < double(INT64_MIN / 4))
        return INT64_MIN / 4;
    return std::llround(ms);
}

QString FormaterDateCourte(const QDateTime& ADate)
{
    return ADate.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString FormaterHeureLongue(const QDateTime& ADate)
{
    return ADate.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace sorv

#pragma once
// The clocks of the admission rules: a monotonic count for delays (immune to
// daylight-saving and manual changes of the local time) and the local wall
// clock for what is shown and for daily files. Tests inject a manual clock.

#include "core/object/Serialisation.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cstdint>

namespace sorv {

class THorlogeReseau {
public:
    virtual ~THorlogeReseau() = default;
    // Milliseconds on a monotonic scale (only differences mean anything).
    virtual int64_t MonotoneMs() const = 0;
    // The local date and time.
    virtual QDateTime Maintenant() const = 0;
};

class THorlogeSysteme : public THorlogeReseau {
public:
    THorlogeSysteme() { FDepart.start(); }
    int64_t MonotoneMs() const override { return FDepart.elapsed(); }
    QDateTime Maintenant() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer FDepart;
};

// Both scales move together when the test advances it.
class THorlogeManuelle : public THorlogeReseau {
public:
    explicit THorlogeManuelle(const QDateTime& AMaintenant) : FMaintenant(AMaintenant) {}
    int64_t MonotoneMs() const override { return FMonotone; }
    QDateTime Maintenant() const override { return FMaintenant; }
    void Avancer(int64_t AMs)
    {
        FMonotone += AMs;
        FMaintenant = FMaintenant.addMSecs(AMs);
    }
    // Moves the wall clock only (a change of local time).
    void ReglerHeureLocale(const QDateTime& AMaintenant) { FMaintenant = AMaintenant; }

private:
    QDateTime FMaintenant;
    int64_t FMonotone = 1000000;
};

// The process's system clock (never freed).
THorlogeReseau* HorlogeSysteme();

// Days since 30 December 1899, and back.
TDateTime QDateTimeVersTDateTime(const QDateTime& ADate);
QDateTime TDateTimeVersQDateTime(TDateTime ADate);
// A duration in days as whole milliseconds.
int64_t DureeEnMs(TDateTime ADuree);

// The machine's short date and long time formats.
QString FormaterDateCourte(const QDateTime& ADate);
QString FormaterHeureLongue(const QDateTime& ADate);

} // namespace sorv

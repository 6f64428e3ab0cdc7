#pragma once
// The rules of the month calendar and the date edit, without widgets:
// forbidden dates, the months the month list shows, moving a date by years
// and months, the grid's first day, the cell marks, and the check of a
// typed date.

#include "core/containers/EnsembleValeurs.h"
#include "core/object/Serialisation.h"

#include <QDate>
#include <QLocale>
#include <QRegion>
#include <QStringList>

#include <functional>

namespace sorv {

enum class TbsDaysOfWeek : uint8_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

struct TJoursSemaine {
    uint8_t Bits = 0;
    TJoursSemaine() = default;
    TJoursSemaine(std::initializer_list<TbsDaysOfWeek> A)
    {
        for (TbsDaysOfWeek j : A)
            Inclure(j);
    }
    void Inclure(TbsDaysOfWeek j) { Bits |= uint8_t(1u << uint8_t(j)); }
    bool Contient(TbsDaysOfWeek j) const { return Bits & (1u << uint8_t(j)); }
    bool Vide() const { return Bits == 0; }
};

enum class TypeModeAffichageMois : uint8_t { MAM_AnneeCivile, MAM_TousEntreMinEtMax };

// The rules a calendar checks dates against; 0 limits mean none.
struct TReglesCalendrier {
    TDateTime DateMin = 0;
    TDateTime DateMax = 0;
    TJoursSemaine JoursInterdits;
    TypeEnsembleDateTime DatesInterdites; // whole days

    bool EstDateInterdite(TDateTime ADate) const;
    // A date moved inside the limits.
    TDateTime Borner(TDateTime ADate) const;
};

TbsDaysOfWeek JourSemaine(const QDate& ADate);

// The first day of each month the month list shows for ADate.
QList<QDate> MoisAffiches(const QDate& ADate, const TReglesCalendrier& ARegles, TypeModeAffichageMois AMode);
// Their captions: the long month name, followed in the month-range mode by
// a space and the year.
QStringList LibellesMois(const QList<QDate>& AMois, TypeModeAffichageMois AMode, const QLocale& ALocale);
// The entry of the month list that stands for ADate: its month when listed,
// else the last entry when the list starts before it, else the first.
int IndexMoisPour(const QDate& ADate, const QList<QDate>& AMois);

// ADate moved by years and months; the day shortened to the new month.
QDate DeplacerDate(const QDate& ADate, int AAnnees, int AMois);

// The day number in the grid's first cell (days outside the month belong to
// its neighbours): with b = (weekday of the 1st counted 1 for Sunday -
// AFirstDayOfWeek + 7) mod 7, 2 - b, or -5 when b is 0.
int PremierJourGrille(const QDate& APremierDuMois, TbsDaysOfWeek AFirstDayOfWeek);
// The date of a grid cell (row 0-5, column 0-6).
QDate DateCellule(const QDate& AMois, TbsDaysOfWeek AFirstDayOfWeek, int ALigne, int AColonne);

// The marks of a cell centred at (a, b): the filled mark of the selected
// date, the open ring of today.
QRegion MarqueCellule(int a, int b, bool ARemplie);

// The locale's short date format with every field numeric and padded
// ("dd/MM/yyyy" or "MM/dd/yy"), as the date edit's mask needs it.
QString FormatDateNumerique(const QLocale& ALocale);

// The check of a date edit's text (AEstInterdite: the calendar's rule).
bool TexteDateAcceptable(const QString& ATexte, const QLocale& ALocale,
                         const std::function<bool(const QDate&)>& AEstInterdite);

} // namespace sorv

/*
 * Checks the calendar in three layers. The first tests call the date logic directly, without a
 * widget: grid layout, limits and forbidden days, month lists, day marks and the texts accepted
 * during typing. The next ones drive the month calendar through its setters, its month and year
 * fields and mouse clicks, and the last types into the date edit. Widget tests that click or type
 * place the control on a skinned background, and those that depend on French names or formats
 * switch the default locale for their duration.
 */
#include "core/params/Domaine.h"
#include "tests/ui/support/FondSkinne.h"
#include "ui/pages/KorbsSkinMonthCalendar.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using sorv::test::FondSkinne;

namespace {

// The result counts days, so adding 0.5 to it means noon of the same day.
TDateTime J(int a, int m, int j)
{
    return TMethodesCalendrier::DepuisQDate(QDate(a, m, j));
}

// Switches the default locale for one scope. The member is initialised before the constructor body
// runs, so it captures the previous default, which the destructor restores. Declare it before the
// widgets, so that they are destroyed first.
struct LocaleFrancaise {
    QLocale avant;
    LocaleFrancaise() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    ~LocaleFrancaise() { QLocale::setDefault(avant); }
};

} // namespace

TEST(LogiqueCalendrier, PremierJourDeLaGrille)
{
    using D = TbsDaysOfWeek;
    struct Cas {
        QDate premier;
        D debut;
        // Day number of the top left cell, counted in the month of the 1st: 1 is the 1st itself, 0
        // the last day of the month before. For June 2025 with weeks from Monday, -5 is six days
        // before 1 June, so 26 May.
        int d0;
    };
    const Cas cas[] = {
        {{2021, 3, 1}, D::Mon, 1},  // a Monday, weeks from Monday
        {{2025, 6, 1}, D::Mon, -5}, // a Sunday: b = 0
        {{2025, 4, 1}, D::Mon, 0},  // a Tuesday
        {{2025, 4, 1}, D::Sun, -1}, // a Tuesday, weeks from Sunday
        {{2025, 2, 1}, D::Sun, -5}, // a Saturday, weeks from Sunday: b = 0
    };
    for (const Cas& c : cas)
        EXPECT_EQ(PremierJourGrille(c.premier, c.debut), c.d0) << c.premier.toString().toStdString();
    // Whatever the month, the 1st lies in the first row under its weekday.
    for (int m = 1; m <= 12; ++m)
        for (int f = 0; f < 7; ++f) {
            const QDate premier(2025, m, 1);
            // Qt numbers Monday 1 to Sunday 7; the modulo turns Sunday into 0 to match the order
            // of TbsDaysOfWeek. Adding 7 keeps the difference from going negative: a Sunday with
            // weeks from Monday gives (0 - 1 + 7) % 7 = 6, the last column.
            const int col = (premier.dayOfWeek() % 7 - f + 7) % 7;
            EXPECT_EQ(DateCellule(premier, D(f), 0, col), premier) << m << " " << f;
        }
    // Any day of the month will do as the reference: the 15th gives the same grid as the 1st.
    EXPECT_EQ(DateCellule(QDate(2025, 6, 15), D::Mon, 0, 0), QDate(2025, 5, 26));
}

TEST(LogiqueCalendrier, DatesInterditesEtLimites)
{
    TReglesCalendrier r;
    r.DateMin = J(2025, 3, 10);
    r.DateMax = J(2025, 5, 20);
    r.JoursInterdits = {TbsDaysOfWeek::Sun};
    r.DatesInterdites.Add(J(2025, 4, 15));
    EXPECT_TRUE(r.EstDateInterdite(J(2025, 3, 9)));
    // The lower limit itself is allowed.
    EXPECT_FALSE(r.EstDateInterdite(J(2025, 3, 10)));
    EXPECT_TRUE(r.EstDateInterdite(J(2025, 5, 21)));
    EXPECT_TRUE(r.EstDateInterdite(J(2025, 4, 13)));       // a Sunday
    EXPECT_TRUE(r.EstDateInterdite(J(2025, 4, 15) + 0.5)); // the whole day
    EXPECT_FALSE(r.EstDateInterdite(J(2025, 4, 16)));
    // Borner moves a date outside the limits to the nearer one.
    EXPECT_EQ(r.Borner(J(2025, 1, 1)), J(2025, 3, 10));
    EXPECT_EQ(r.Borner(J(2026, 1, 1)), J(2025, 5, 20));
    // The arguments are years, then months. A day the target month lacks becomes its last day, so
    // 31 January plus one month is 28 February.
    EXPECT_EQ(DeplacerDate(QDate(2025, 1, 31), 0, 1), QDate(2025, 2, 28));
    EXPECT_EQ(DeplacerDate(QDate(2024, 2, 29), 1, 0), QDate(2025, 2, 28));
    EXPECT_EQ(DeplacerDate(QDate(2025, 3, 15), 0, -3), QDate(2024, 12, 15));
}

TEST(LogiqueCalendrier, ListeDesMois)
{
    const QLocale fr(QLocale::French, QLocale::France);
    TReglesCalendrier r;
    r.DateMin = J(2025, 3, 10);
    r.DateMax = J(2025, 5, 20);
    using M = TypeModeAffichageMois;
    // Both modes keep only months the limits touch, here March to May. The range mode adds the
    // year to the label because it may span two years; the civil-year mode leaves it out.
    const QList<QDate> plage = MoisAffiches(QDate(2025, 4, 2), r, M::MAM_TousEntreMinEtMax);
    EXPECT_EQ(LibellesMois(plage, M::MAM_TousEntreMinEtMax, fr), QStringList({"mars 2025", "avril 2025", "mai 2025"}));
    const QList<QDate> civile = MoisAffiches(QDate(2025, 4, 2), r, M::MAM_AnneeCivile);
    EXPECT_EQ(LibellesMois(civile, M::MAM_AnneeCivile, fr), QStringList({"mars", "avril", "mai"}));
    // Over two years, and without limits.
    r.DateMax = J(2026, 2, 1);
    // March 2025 to February 2026 makes 12 months, while the civil year 2026 keeps only January
    // and February.
    EXPECT_EQ(MoisAffiches(QDate(2025, 4, 2), r, M::MAM_TousEntreMinEtMax).size(), 12);
    EXPECT_EQ(MoisAffiches(QDate(2026, 1, 2), r, M::MAM_AnneeCivile).size(), 2);
    EXPECT_EQ(MoisAffiches(QDate(2025, 4, 2), {}, M::MAM_TousEntreMinEtMax).size(), 12);
    // The entry for a date outside the list.
    EXPECT_EQ(IndexMoisPour(QDate(2025, 4, 9), plage), 1);
    // A date past the list selects the last entry and one before it the first, so the index stays
    // valid.
    EXPECT_EQ(IndexMoisPour(QDate(2025, 9, 9), plage), 2);
    EXPECT_EQ(IndexMoisPour(QDate(2025, 1, 9), plage), 0);
}

TEST(LogiqueCalendrier, Marques)
{
    const QRegion pleine = MarqueCellule(50, 50, true);
    const QRegion anneau = MarqueCellule(50, 50, false);
    EXPECT_TRUE(pleine.contains(QPoint(50, 50)));
    // Relative to the centre this is (-11, +1), the same offset the click test samples on the
    // drawn calendar.
    EXPECT_TRUE(pleine.contains(QPoint(39, 51))); // the flood fill's start
    EXPECT_FALSE(anneau.contains(QPoint(50, 50)));
    EXPECT_TRUE(anneau.contains(QPoint(50, 56))); // the bottom of the ring
    EXPECT_TRUE(anneau.contains(QPoint(34, 43))); // the stroke crossing at the top left
    // The filled mark does not include the whole ring: this stroke pixel belongs to the ring
    // alone.
    EXPECT_FALSE(pleine.contains(QPoint(34, 43)));
}

TEST(LogiqueCalendrier, TexteDeLaDate)
{
    const QLocale fr(QLocale::French, QLocale::France);
    // The 14th of July is a valid date, so only this predicate can make the text be refused.
    const auto interdite = [](const QDate& d) { return d == QDate(2025, 7, 14); };
    struct Cas {
        const char* texte;
        bool accepte;
    };
    // Blanks are positions not typed yet, so a partial text passes while some valid date could
    // still complete it. "31/1 /" may become 31/10 or 31/12, whereas no month starts with 2. A
    // full text must be a real date that is not forbidden.
    const Cas cas[] = {
        {"3 /  /    ", true},  // a day may start with 3
        {"4 /  /    ", false}, // not with 4
        {"31/1 /    ", true},
        {"31/2 /    ", false}, // a month may not start with 2
        {"31/12/2   ", true},
        {"15/07/2025", true},
        {"14/07/2025", false}, // forbidden
        {"30/02/2025", false}, // no such day
        {"32/01/2025", false},
        {"01/13/2025", false},
        {"01/01/0000", false},
        {"3a/  /    ", false}, // not a date's characters
        {"01/01", false},      // three fields exactly
        {"01/01/2025/1", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TexteDateAcceptable(QString::fromLatin1(c.texte), fr, interdite), c.accepte) << c.texte;
}

TEST(LogiqueCalendrier, FormatNumerique)
{
    EXPECT_EQ(FormatDateNumerique(QLocale(QLocale::French, QLocale::France)), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(FormatDateNumerique(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("MM/dd/yy"));
    EXPECT_EQ(FormatDateNumerique(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("dd.MM.yy"));
    // A month written in letters becomes numeric.
    const QString c = FormatDateNumerique(QLocale::c());
    // Two M in all: the numeric MM, and no month name left.
    EXPECT_EQ(c.count(QLatin1Char('M')), 2) << c.toStdString();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_TRUE(TexteDateAcceptable(QStringLiteral("12/31/24"), us, {}));
    // The US format puts the month first, so 31 is refused as a month. The empty predicate forbids
    // nothing.
    EXPECT_FALSE(TexteDateAcceptable(QStringLiteral("31/12/24"), us, {}));
}

TEST(MonthCalendar, LimitesEtMoisAffiches)
{
    LocaleFrancaise fr;
    TKorbsSkinMonthCalendar cal;
    EXPECT_EQ(cal.size(), QSize(200, 150));
    EXPECT_EQ(cal.Date(), QDate::currentDate());
    cal.SetDate(QDate(2025, 4, 2));
    cal.SetDateMin(J(2025, 3, 10));
    cal.SetDateMax(J(2025, 5, 20));
    // January lies before the lower limit, so the date is moved to 10 March instead of being
    // refused.
    cal.SetDate(QDate(2025, 1, 1));
    EXPECT_EQ(cal.Date(), QDate(2025, 3, 10));
    EXPECT_EQ(cal.ListeMois()->count(), 3);
    EXPECT_EQ(cal.ListeMois()->itemText(0), QStringLiteral("mars"));
    cal.SetModeAffichageMois(TypeModeAffichageMois::MAM_TousEntreMinEtMax);
    // The labels now carry the year. The calendar itself is never shown, so isVisible() would be
    // false in any case; isVisibleTo asks about the field's own state.
    EXPECT_FALSE(cal.ChampAnnee()->isVisibleTo(&cal));
    EXPECT_EQ(cal.ListeMois()->width(), 150);
    EXPECT_EQ(cal.ListeMois()->itemText(2), QStringLiteral("mai 2025"));
    // Choosing a month moves the date.
    int changements = 0;
    cal.OnChange = [&](QObject*) { ++changements; };
    cal.ListeMois()->setCurrentIndex(1);
    // Entry 1 is April 2025, and the day stays the 10th.
    EXPECT_EQ(cal.Date(), QDate(2025, 4, 10));
    // Choosing the month changes both the list and the date, but must notify only once.
    EXPECT_EQ(changements, 1);
}

TEST(MonthCalendar, AnneeHorsBornesIgnoree)
{
    TKorbsSkinMonthCalendar cal;
    cal.SetDate(QDate(2025, 4, 2));
    // An entry outside the accepted years leaves the date alone instead of being moved to a limit.
    cal.ChampAnnee()->setValue(1760);
    EXPECT_EQ(cal.Date(), QDate(2025, 4, 2));
    cal.ChampAnnee()->setValue(2027);
    EXPECT_EQ(cal.Date(), QDate(2027, 4, 2));
}

TEST(MonthCalendar, ClicSurUnJour)
{
    FondSkinne fond;
    auto* cal = new TKorbsSkinMonthCalendar(&fond);
    cal->SetDate(QDate(2025, 6, 11));
    cal->AjouterJourInterdit(TbsDaysOfWeek::Sun);
    int clics = 0;
    cal->OnNumberClick = [&](QObject*) { ++clics; };
    // Row 0 of June 2025 (weeks from Monday) ends with Sunday the 1st.
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CentreCellule(0, 6));
    // A click on a forbidden day changes nothing and does not reach the handler either.
    EXPECT_EQ(cal->Date(), QDate(2025, 6, 11));
    EXPECT_EQ(clics, 0);
    // The Monday before: a day of May, allowed.
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CentreCellule(0, 0));
    EXPECT_EQ(cal->Date(), QDate(2025, 5, 26));
    EXPECT_EQ(clics, 1);
    // Through the interface, a forbidden period.
    IPtr<IGestionCalendrier> g = QueryControle<IGestionCalendrier>(cal);
    ASSERT_TRUE(g);
    // The grid now shows May: the 27th is in row 4 under Tuesday.
    ASSERT_EQ(DateCellule(cal->Date(), TbsDaysOfWeek::Mon, 4, 1), QDate(2025, 5, 27));
    // The period starts on the very day that is clicked next, so its first day must count as
    // forbidden.
    g->AjouterPeriodeInterdite(J(2025, 5, 27), J(2025, 5, 28));
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CentreCellule(4, 1));
    EXPECT_EQ(cal->Date(), QDate(2025, 5, 26));
    // Emptying the list also lifts the period, so the same click now succeeds.
    g->SetDatesInterdites({});
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->CentreCellule(4, 1));
    EXPECT_EQ(cal->Date(), QDate(2025, 5, 27));
    // The selected day is drawn white on its filled mark.
    const QImage img = cal->grab().toImage();
    const QPoint c = cal->CentreCellule(4, 1);
    // Taken 11 pixels left of the centre, inside the filled mark but away from the digits, whose
    // white would hide the highlight colour.
    EXPECT_EQ(img.pixelColor(c.x() - 11, c.y() + 1), cal->palette().color(QPalette::Highlight));
}

TEST(DateEdit, SaisieVerifieeEtInterface)
{
    LocaleFrancaise fr;
    FondSkinne fond;
    auto* edit = new TKorbsSkinDateEdit(&fond);
    EXPECT_EQ(edit->height(), 17);
    EXPECT_TRUE(edit->ButtonMode());
    EXPECT_EQ(dynamic_cast<TKorbsSkinPopupMonthCalendar*>(edit->Calendrier()) != nullptr, true);
    IPtr<IGestionCalendrier> g = QueryControle<IGestionCalendrier>(edit);
    ASSERT_TRUE(g);
    // Limits set through the interface reach the edit and, as checked further down, the rules of
    // its calendar.
    g->SetDateMin(J(2025, 1, 1));
    EXPECT_EQ(edit->MinDate(), J(2025, 1, 1));
    g->AjouterDateInterdite(J(2025, 7, 14));
    EXPECT_TRUE(edit->EstDateInterdite(QDate(2025, 7, 14)));

    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_4);
    // No day starts with 4, so the key is refused and the position stays blank.
    EXPECT_EQ(edit->displayText().left(1), QStringLiteral(" "));
    // Digits only: the cursor passes over the separators by itself, giving 15/07/2025, the day
    // after the forbidden one.
    QTest::keyClicks(edit, QStringLiteral("15072025"));
    EXPECT_EQ(edit->Date(), QDate(2025, 7, 15));
    EXPECT_EQ(edit->Calendrier()->Regles().DateMin, J(2025, 1, 1));
    // Without its button the edit takes the wrapper's shape.
    edit->SetButtonMode(false);
    // Rendering comes first because the shape is checked as a result of painting. Going back to
    // button mode must clear the mask without another grab.
    edit->grab();
    EXPECT_FALSE(edit->mask().isEmpty());
    edit->SetButtonMode(true);
    EXPECT_TRUE(edit->mask().isEmpty());
}

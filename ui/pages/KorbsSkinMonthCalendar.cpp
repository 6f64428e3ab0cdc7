/*
 * Draws a month calendar and a date edit that drops one down. The calendar holds one current date
 * and one set of rules; a click, the month list and the year field all end in SetDate, which
 * bounds the date, and Rafraichir then brings the header and the grid into line with it.
 * FMiseAJour keeps the header's own updates from being taken for user input. Painting and hit
 * testing share one geometry computation. The edit stores no date: it parses its text on demand,
 * checks typing against the calendar's rules and passes all rule changes to the calendar.
 */
#include "ui/pages/KorbsSkinMonthCalendar.h"

#include "core/params/Domaine.h"

#include <QMouseEvent>
#include <QPainter>

namespace sorv {

namespace {

TDateTime VersTDateTime(const QDate& d)
{
    return TMethodesCalendrier::DepuisQDate(d);
}
QDate VersQDate(TDateTime d)
{
    return TMethodesCalendrier::EnQDate(d);
}

constexpr int HauteurEntete = 29;

} // namespace

// ---- TKorbsSkinMonthCalendar

TKorbsSkinMonthCalendar::TKorbsSkinMonthCalendar(QWidget* AOwner, const QString& AEntree)
    : TEnveloppeSkin<QWidget>(AEntree, -1, AOwner), FDate(QDate::currentDate())
{
    // The header does not exist yet; Qt holds back the resize event of a hidden widget until it is
    // shown. The header is therefore also laid out by hand at the end of the constructor.
    resize(200, 150);
    FEntete = new TKorPanelArrondi(this);
    FEntete->Arrondi().SetParentRayonCourbure(false);
    FEntete->Arrondi().SetParentCoinsArrondis(false);
    FEntete->Arrondi().SetRayonCourbure(8);
    FEntete->Arrondi().SetCoinsArrondis({TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akBasDroit});
    FListeMois = new TKorbsSkinComboBox(FEntete);
    FListeMois->resize(100, 17);
    FListeMois->setMaxVisibleItems(12);
    FAnnee = new TKorbsSkinSpinEdit(FEntete);
    FAnnee->resize(60, 17);
    FAnnee->setRange(0, 9999);
    FAnnee->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    connect(FListeMois, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!FMiseAJour)
            MoisChoisi();
    });
    connect(FAnnee, &QSpinBox::valueChanged, this, [this](int AAnnee) {
        if (!FMiseAJour)
            AnneeSaisie(AAnnee);
    });
    DisposerEntete();
    Rafraichir();
}

bool TKorbsSkinMonthCalendar::EstDateInterdite(const QDate& ADate) const
{
    return FRegles.EstDateInterdite(VersTDateTime(ADate));
}

void TKorbsSkinMonthCalendar::SetDate(const QDate& ADate)
{
    // An invalid date leaves the current one in place.
    if (!ADate.isValid())
        return;
    FDate = VersQDate(FRegles.Borner(VersTDateTime(ADate)));
    Rafraichir();
}

// Changes only what is drawn and accepted from now on: the current date stays even if its weekday
// becomes forbidden.
void TKorbsSkinMonthCalendar::SetJoursInterdits(TJoursSemaine AJours)
{
    FRegles.JoursInterdits = AJours;
    update();
}

void TKorbsSkinMonthCalendar::AjouterDateInterdite(TDateTime ADate)
{
    // The time of day is dropped so that each entry stands for a whole day: 45000.75 is stored as
    // 45000.
    FRegles.DatesInterdites.Add(std::trunc(ADate));
    update();
}

void TKorbsSkinMonthCalendar::AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin)
{
    // Bounded: a period of more than a few centuries is a caller's mistake.
    const double fin = std::min(AFin, std::trunc(ADebut) + 366.0 * 300);
    // Both ends are included: 45000.5 to 45002.25 adds 45000, 45001 and 45002. An end before the
    // first day adds nothing.
    for (double j = std::trunc(ADebut); j <= fin; j += 1)
        FRegles.DatesInterdites.Add(j);
    update();
}

void TKorbsSkinMonthCalendar::AjouterDatesInterdites(const QList<TDateTime>& ADates)
{
    for (TDateTime d : ADates)
        FRegles.DatesInterdites.Add(std::trunc(d));
    update();
}

// Replaces the single dates and periods; the forbidden weekdays are kept.
void TKorbsSkinMonthCalendar::SetDatesInterdites(const QList<TDateTime>& ADates)
{
    FRegles.DatesInterdites.Clear();
    AjouterDatesInterdites(ADates);
}

void TKorbsSkinMonthCalendar::SetDateMin(TDateTime ADate)
{
    if (ADate == FRegles.DateMin)
        return;
    FRegles.DateMin = ADate;
    // Zero means no lower limit.
    if (ADate != 0) {
        // The date must move before the year field's minimum does: raising the minimum can change
        // the field's value and call AnneeSaisie, which then finds the year already equal and does
        // nothing. In the other order it would report a user change through OnChange.
        if (VersTDateTime(FDate) < ADate)
            FDate = VersQDate(ADate);
        FAnnee->setMinimum(VersQDate(ADate).year());
    } else {
        FAnnee->setMinimum(0);
    }
    Rafraichir();
}

void TKorbsSkinMonthCalendar::SetDateMax(TDateTime ADate)
{
    if (ADate == FRegles.DateMax)
        return;
    FRegles.DateMax = ADate;
    if (ADate != 0) {
        // As with the lower limit, the date moves first so that the field's own correction is not
        // taken for a typed year.
        if (VersTDateTime(FDate) > ADate)
            FDate = VersQDate(ADate);
        FAnnee->setMaximum(VersQDate(ADate).year());
    } else {
        FAnnee->setMaximum(9999);
    }
    Rafraichir();
}

void TKorbsSkinMonthCalendar::SetModeAffichageMois(TypeModeAffichageMois AMode)
{
    if (AMode == FMode)
        return;
    FMode = AMode;
    DisposerEntete();
    Rafraichir();
}

void TKorbsSkinMonthCalendar::AjouterJourInterdit(TbsDaysOfWeek AJour)
{
    FRegles.JoursInterdits.Inclure(AJour);
    update();
}

// Refills the month list for the date and tells whether it did. The months alone are not enough to
// compare, since the labels also depend on the mode; the list's "plage" property remembers which
// kind it was filled with.
bool TKorbsSkinMonthCalendar::RemplirMois(const QDate& ADate)
{
    const QList<QDate> mois = MoisAffiches(ADate, FRegles, FMode);
    const bool plage = FMode == TypeModeAffichageMois::MAM_TousEntreMinEtMax;
    if (mois == FTableMois && FListeMois->count() == mois.size() && FListeMois->property("plage").toBool() == plage)
        return false;
    FTableMois = mois;
    FListeMois->clear();
    FListeMois->addItems(LibellesMois(mois, FMode, QLocale()));
    FListeMois->setProperty("plage", plage);
    return true;
}

void TKorbsSkinMonthCalendar::Rafraichir()
{
    // The former value is put back rather than false, so that a nested call does not lift the
    // guard of an outer one.
    const bool avant = FMiseAJour;
    FMiseAJour = true;
    FAnnee->setValue(FDate.year());
    const bool rempli = RemplirMois(FDate);
    FListeMois->setCurrentIndex(IndexMoisPour(FDate, FTableMois));
    FMiseAJour = avant;
    // After a refill the selected entry may be another month than the date's, for want of an entry
    // for it. MoisChoisi then moves the date to the month shown, and does nothing when they
    // already agree. The guard must be down by now.
    if (rempli && !avant)
        MoisChoisi();
    update();
}

void TKorbsSkinMonthCalendar::MoisChoisi()
{
    const int i = FListeMois->currentIndex();
    if (i < 0 || i >= FTableMois.size())
        return;
    const QDate m = FTableMois[i];
    if (m.year() == FDate.year() && m.month() == FDate.month())
        return;
    // The move is given as differences: from January 2024 to an entry of March 2025 it is 1 year
    // and 2 months. SetDate then applies the limits.
    SetDate(DeplacerDate(FDate, m.year() - FDate.year(), m.month() - FDate.month()));
    if (OnChange)
        OnChange(this);
}

void TKorbsSkinMonthCalendar::AnneeSaisie(int AAnnee)
{
    // Years below 1761 are ignored, which also covers a year being typed digit by digit: 2, 20 and
    // 202 leave the date alone until 2024 is complete.
    if (AAnnee < 1761 || AAnnee > 9999 || AAnnee == FDate.year())
        return;
    SetDate(DeplacerDate(FDate, AAnnee - FDate.year(), 0));
    if (OnChange)
        OnChange(this);
}

// In the mode that lists every month between the limits, the year field is hidden and the list
// widened from 100 to 150.
void TKorbsSkinMonthCalendar::DisposerEntete()
{
    FEntete->setGeometry(1, 1, width() - 1, HauteurEntete);
    const bool plage = FMode == TypeModeAffichageMois::MAM_TousEntreMinEtMax;
    FListeMois->setGeometry(8, (HauteurEntete - 17) / 2, plage ? 150 : 100, 17);
    FAnnee->setVisible(!plage);
    // QRect::right() is one less than the true edge, hence the + 1: a list at 8, 100 wide, puts
    // the field at 107 + 1 + 8 = 116.
    FAnnee->setGeometry(FListeMois->geometry().right() + 1 + 8, (HauteurEntete - 17) / 2, 60, 17);
}

void TKorbsSkinMonthCalendar::resizeEvent(QResizeEvent* AEvent)
{
    TEnveloppeSkin<QWidget>::resizeEvent(AEvent);
    DisposerEntete();
}

void TKorbsSkinMonthCalendar::SkinApplique()
{
    // Without a skin the colours already held stay in use.
    if (const TJeuxCouleurs* jeu = JeuSkin()) {
        FJeu = *jeu;
        FEntete->SetColor(VersQColor(FJeu.CouleurFoncee));
    }
    update();
}

// For a 200 by 150 widget and a font 14 high: cells (198 - 4) / 7 = 27 wide, day names at 38,
// separator at 53, rows (149 - 53 - 4) / 6 = 15 high. The minimum of 1 keeps CelluleSous from
// dividing by zero in a tiny widget.
TKorbsSkinMonthCalendar::Geometrie TKorbsSkinMonthCalendar::CalculerGeometrie() const
{
    Geometrie g;
    g.Client = rect().adjusted(1, 1, -1, -1);
    g.Cellule = std::max(1, (g.Client.width() - 4) / 7);
    g.LigneJours = HauteurEntete + g.Client.top() + 8;
    g.Separateur = g.LigneJours + QFontMetrics(font()).height() + 1;
    g.HauteurLigne = std::max(1, (g.Client.bottom() + 1 - g.Separateur - 4) / 6);
    return g;
}

QPoint TKorbsSkinMonthCalendar::CentreCellule(int ALigne, int AColonne) const
{
    const Geometrie g = CalculerGeometrie();
    // Bottom edge of the row. The grid's origin, 2 right of the client edge and 3 below the
    // separator, must stay the same as in CelluleSous, or clicks would hit other days than those
    // drawn.
    const int bas = g.Separateur + g.HauteurLigne + 3 + ALigne * g.HauteurLigne;
    return {g.Client.left() + 2 + AColonne * g.Cellule + g.Cellule / 2, bas - g.HauteurLigne / 2};
}

bool TKorbsSkinMonthCalendar::CelluleSous(const QPoint& APoint, int& ALigne, int& AColonne) const
{
    const Geometrie g = CalculerGeometrie();
    const int x = APoint.x() - (g.Client.left() + 2);
    const int y = APoint.y() - (g.Separateur + 3);
    // Tested before dividing, because integer division rounds toward zero and -5 / 27 would pass
    // for column 0.
    if (x < 0 || y < 0)
        return false;
    AColonne = x / g.Cellule;
    ALigne = y / g.HauteurLigne;
    return AColonne < 7 && ALigne < 6;
}

void TKorbsSkinMonthCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Geometrie g = CalculerGeometrie();
    p.fillRect(rect(), VersQColor(FJeu.CouleurFoncee)); // the frame
    p.fillRect(g.Client, VersQColor(FJeu.CouleurLight));
    const QLocale locale;
    // Day names.
    for (int i = 0; i < 7; ++i) {
        const auto jour = TbsDaysOfWeek((int(FirstDayOfWeek) + i) % 7);
        // Qt numbers the days from Monday 1 to Sunday 7, while Sunday is 0 here.
        const int qtJour = int(jour) == 0 ? 7 : int(jour);
        p.setPen(FRegles.JoursInterdits.Contient(jour) ? VersQColor(FJeu.CouleurLegere) : QColor(Qt::black));
        p.drawText(QRect(g.Client.left() + 2 + i * g.Cellule, g.LigneJours, g.Cellule, g.Separateur - g.LigneJours),
                   Qt::AlignHCenter | Qt::AlignTop, locale.dayName(qtJour, QLocale::ShortFormat));
    }
    p.setPen(VersQColor(FJeu.CouleurFoncee));
    p.drawLine(g.Client.left() + 1, g.Separateur, g.Client.right() - 1, g.Separateur);

    const QDate aujourdhui = QDate::currentDate();
    QFont normale = font();
    normale.setBold(BoldDays);
    for (int l = 0; l < 6; ++l)
        for (int c = 0; c < 7; ++c) {
            const QDate d = DateCellule(FDate, FirstDayOfWeek, l, c);
            const QPoint centre = CentreCellule(l, c);
            const bool interdite = EstDateInterdite(d);
            QFont f = normale;
            QColor couleur;
            // The order of the cases decides: a forbidden day looks forbidden even when it is the
            // current date. Comparing the month alone is enough further down, as 42 days cannot
            // reach the same month of another year.
            if (interdite) {
                f.setItalic(true);
                couleur = VersQColor(FJeu.CouleurClaire);
            } else if (d == FDate) {
                p.setClipping(false);
                const QRegion marque = MarqueCellule(centre.x(), centre.y(), true);
                for (const QRect& r : marque)
                    p.fillRect(r, palette().color(QPalette::Highlight));
                couleur = Qt::white;
            } else if (d.month() == FDate.month()) {
                couleur = VersQColor(FJeu.CouleurFoncee);
            } else {
                f.setItalic(true);
                couleur = VersQColor(FJeu.CouleurMoyen2);
            }
            p.setFont(f);
            p.setPen(couleur);
            p.drawText(QRect(centre.x() - g.Cellule / 2, centre.y() - g.HauteurLigne / 2, g.Cellule, g.HauteurLigne),
                       Qt::AlignCenter, QString::number(d.day()));
            // Drawn apart from the cases above, so today is marked whatever its state.
            if (d == aujourdhui)
                for (const QRect& r : MarqueCellule(centre.x(), centre.y(), false))
                    p.fillRect(r, VersQColor(FJeu.CouleurFoncee));
        }
}

void TKorbsSkinMonthCalendar::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    int l = 0, c = 0;
    if (!CelluleSous(AEvent->position().toPoint(), l, c))
        return;
    const QDate d = DateCellule(FDate, FirstDayOfWeek, l, c);
    if (EstDateInterdite(d))
        return;
    // A day of a neighbouring month is accepted too, and the grid then turns to that month.
    // OnNumberClick is called even if the day was already the current one.
    SetDate(d);
    if (OnNumberClick)
        OnNumberClick(this);
}

// ---- TKorbsSkinPopupMonthCalendar

TKorbsSkinPopupMonthCalendar::TKorbsSkinPopupMonthCalendar(QWidget* AOwner)
    : TKorbsSkinMonthCalendar(AOwner, QStringLiteral("Calendar")), FArrondi(this)
{
    FArrondi.SetRayonCourbure(8);
    FArrondi.SetCoinsArrondis(
        {TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit});
    FArrondi.SetParentRayonCourbure(false);
    FArrondi.SetParentCoinsArrondis(false);
    FArrondi.SetBordure(true);
    FArrondi.SetLargeurBordure(1);
    FArrondi.SetMAJRegion(true);
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TKorbsSkinPopupMonthCalendar::SkinApplique()
{
    TKorbsSkinMonthCalendar::SkinApplique();
    if (const TJeuxCouleurs* jeu = JeuSkin()) {
        // The same colour for both states, so the border does not depend on activation.
        FArrondi.GetCouleurBordure().SetCouleurActive(jeu->CouleurFoncee);
        FArrondi.GetCouleurBordure().SetCouleurInactive(jeu->CouleurFoncee);
    }
}

void TKorbsSkinPopupMonthCalendar::paintEvent(QPaintEvent* AEvent)
{
    // The calendar fills its whole rectangle, so the rounding has to come after it.
    TKorbsSkinMonthCalendar::paintEvent(AEvent);
    QPainter p(this);
    FArrondi.AppliquerArrondis(true, &p, FRegion, rect().adjusted(0, 0, -1, -1), true);
}

void TKorbsSkinPopupMonthCalendar::resizeEvent(QResizeEvent* AEvent)
{
    TKorbsSkinMonthCalendar::resizeEvent(AEvent);
    FArrondi.SetMAJRegion(true);
}

// ---- TKorbsSkinDateEdit

namespace {

// "31/12/9999" gives "00/00/0000": optional digits, blanks shown as spaces.
QString MasqueDate(const QLocale& ALocale)
{
    QString masque;
    // This date has two digits for both day and month, so a format without leading zeros still
    // gets room for them. The backslash makes each separator a literal, even one that the mask
    // syntax would interpret.
    for (QChar c : ALocale.toString(QDate(9999, 12, 31), FormatDateNumerique(ALocale)))
        masque += c.isDigit() ? QStringLiteral("0") : (QStringLiteral("\\") + c);
    return masque + QStringLiteral("; ");
}

} // namespace

TKorbsSkinDateEdit::TKorbsSkinDateEdit(QWidget* AOwner) : TKorbsSkinEdit(AOwner)
{
    resize(100, 17);
    setInputMask(MasqueDate(QLocale()));
    FDernierTexte = displayText();
    FCalendrier = new TKorbsSkinPopupMonthCalendar(this);
    FCalendrier->hide();
    // A click in the calendar fills the edit and closes the pop-up.
    FCalendrier->OnNumberClick = [this](QObject*) {
        SetDate(FCalendrier->Date());
        FCalendrier->hide();
    };
    FBouton = new QToolButton(this);
    FBouton->setArrowType(Qt::DownArrow);
    FBouton->setCursor(Qt::ArrowCursor);
    connect(FBouton, &QToolButton::clicked, this, [this] { Deplier(); });
    connect(this, &QLineEdit::textEdited, this, [this] { TexteModifie(); });
    // Last, since it needs the button.
    SetButtonMode(true);
}

TKorbsSkinDateEdit::~TKorbsSkinDateEdit() = default;

void TKorbsSkinDateEdit::SetButtonMode(bool AValeur)
{
    FButtonMode = AValeur;
    FBouton->setVisible(AValeur);
    // With its button the edit keeps its rectangle; without, the wrapper's.
    SetForme(AValeur ? -1 : 0);
    // Keeps the text clear of the button, a square as wide as the edit is high.
    setTextMargins(0, 0, AValeur ? height() : 0, 0);
}

// Parsed from the text at each call; an empty or incomplete entry gives an invalid date.
QDate TKorbsSkinDateEdit::Date() const
{
    const QLocale locale;
    QDate d = locale.toDate(displayText().trimmed(), FormatDateNumerique(locale));
    // Two-digit years: this century or the last.
    if (d.isValid() && FormatDateNumerique(locale).count(QLatin1Char('y')) == 2 && d.year() < 1950)
        d = d.addYears(100);
    return d;
}

void TKorbsSkinDateEdit::SetDate(const QDate& ADate)
{
    // An invalid date gives an empty string and so clears the entry, while the calendar keeps its
    // date. setText does not emit textEdited, so TexteModifie is not run; the last good text has
    // to be updated here.
    setText(QLocale().toString(ADate, FormatDateNumerique(QLocale())));
    FDernierTexte = displayText();
    if (ADate.isValid())
        FCalendrier->SetDate(ADate);
}

// Runs after each user edit. An acceptable text becomes the one to return to; any other is
// replaced by the last acceptable one.
void TKorbsSkinDateEdit::TexteModifie()
{
    const QString texte = displayText();
    if (TexteDateAcceptable(texte, QLocale(), [this](const QDate& d) { return EstDateInterdite(d); })) {
        FDernierTexte = texte;
        return;
    }
    // Read before setText, which moves the cursor to the end. One step back puts it where it was
    // before the refused character.
    const int curseur = cursorPosition();
    setText(FDernierTexte);
    setCursorPosition(std::max(0, curseur - 1));
}

void TKorbsSkinDateEdit::Deplier()
{
    // An unreadable text leaves the calendar on its last date.
    if (Date().isValid())
        FCalendrier->SetDate(Date());
    // Global coordinates, as the pop-up is a window of its own; it opens just under the edit.
    FCalendrier->move(mapToGlobal(QPoint(0, height())));
    FCalendrier->show();
}

void TKorbsSkinDateEdit::resizeEvent(QResizeEvent* AEvent)
{
    TKorbsSkinEdit::resizeEvent(AEvent);
    FBouton->setGeometry(width() - height(), 0, height(), height());
    setTextMargins(0, 0, FButtonMode ? height() : 0, 0);
}

void TKorbsSkinDateEdit::changeEvent(QEvent* AEvent)
{
    TKorbsSkinEdit::changeEvent(AEvent);
    if (AEvent->type() == QEvent::EnabledChange && isVisible() && parentWidget())
        update();
}

} // namespace sorv

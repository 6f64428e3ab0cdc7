#pragma once
// The skinned month calendar, drawn by us: a rounded header with a month
// list and a year field, the day names and a 6 by 7 grid of days, with a
// selected date limited to a range, forbidden weekdays and dates, and a
// month list that can run over every month between two limits. The same
// calendar drops down, rounded, under the skinned date edit, whose typed
// text is checked against the same rules.

#include "ui/contracts/PanelArrondi.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/pages/LogiqueCalendrier.h"

#include <QToolButton>

namespace sorv {

struct IGestionCalendrier : virtual IInterface {
    SORV_IID(IInterface, "{8ED1C7BE-EA83-47CD-B60F-952B7C235967}")
    virtual void AjouterDateInterdite(TDateTime ADate) = 0;
    virtual void AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin) = 0;
    virtual void AjouterDatesInterdites(const QList<TDateTime>& ADates) = 0;
    virtual void SetDatesInterdites(const QList<TDateTime>& ADates) = 0;
    virtual void SetDateMin(TDateTime ADate) = 0;
    virtual void SetDateMax(TDateTime ADate) = 0;
    virtual void SetModeAffichageMois(TypeModeAffichageMois AMode) = 0;
    virtual void AjouterJourInterdit(TbsDaysOfWeek AJour) = 0;
};

class TKorbsSkinMonthCalendar : public TEnveloppeSkin<QWidget>, public IGestionCalendrier {
public:
    explicit TKorbsSkinMonthCalendar(QWidget* AOwner = nullptr, const QString& AEntree = QStringLiteral("KorCalendar"));

    QDate Date() const { return FDate; }
    // Kept inside the limits.
    void SetDate(const QDate& ADate);
    bool TodayDefault = true;
    TbsDaysOfWeek FirstDayOfWeek = TbsDaysOfWeek::Mon;
    bool BoldDays = false;
    std::function<void(QObject*)> OnNumberClick;
    // The date changed through the month list or the year field.
    std::function<void(QObject*)> OnChange;

    TJoursSemaine JoursInterdits() const { return FRegles.JoursInterdits; }
    void SetJoursInterdits(TJoursSemaine AJours);
    TDateTime DateMin() const { return FRegles.DateMin; }
    TDateTime DateMax() const { return FRegles.DateMax; }
    TypeModeAffichageMois ModeAffichageMois() const { return FMode; }
    const TReglesCalendrier& Regles() const { return FRegles; }
    bool EstDateInterdite(const QDate& ADate) const;

    // IGestionCalendrier
    void AjouterDateInterdite(TDateTime ADate) override;
    void AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin) override;
    void AjouterDatesInterdites(const QList<TDateTime>& ADates) override;
    void SetDatesInterdites(const QList<TDateTime>& ADates) override;
    void SetDateMin(TDateTime ADate) override;
    void SetDateMax(TDateTime ADate) override;
    void SetModeAffichageMois(TypeModeAffichageMois AMode) override;
    void AjouterJourInterdit(TbsDaysOfWeek AJour) override;

    TKorPanelArrondi* Entete() const { return FEntete; }
    TKorbsSkinComboBox* ListeMois() const { return FListeMois; }
    TKorbsSkinSpinEdit* ChampAnnee() const { return FAnnee; }
    const QList<QDate>& TableMois() const { return FTableMois; }
    // The grid cell under a point (row, column), false outside the grid.
    bool CelluleSous(const QPoint& APoint, int& ALigne, int& AColonne) const;
    QPoint CentreCellule(int ALigne, int AColonne) const;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<IGestionCalendrier>(this, iid, obj) ||
               TEnveloppeSkin<QWidget>::ChercherInterfaceControle(iid, obj);
    }
    void SkinApplique() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void Rafraichir();

private:
    bool RemplirMois(const QDate& ADate);
    void MoisChoisi();
    void AnneeSaisie(int AAnnee);
    void DisposerEntete();
    struct Geometrie {
        int Cellule = 0, LigneJours = 0, Separateur = 0, HauteurLigne = 0;
        QRect Client;
    };
    Geometrie CalculerGeometrie() const;

    QDate FDate;
    TReglesCalendrier FRegles;
    TypeModeAffichageMois FMode = TypeModeAffichageMois::MAM_AnneeCivile;
    QList<QDate> FTableMois;
    TJeuxCouleurs FJeu = JeuCouleursSouris();
    TKorPanelArrondi* FEntete;
    TKorbsSkinComboBox* FListeMois;
    TKorbsSkinSpinEdit* FAnnee;
    bool FMiseAJour = false;
};

// The calendar as the date edit drops it down: a rounded pop-up window that
// never takes the activation.
class TKorbsSkinPopupMonthCalendar : public TKorbsSkinMonthCalendar {
public:
    explicit TKorbsSkinPopupMonthCalendar(QWidget* AOwner = nullptr);
    TKorCustomArrondi& Arrondi() { return FArrondi; }

protected:
    void SkinApplique() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TKorCustomArrondi FArrondi;
    QRegion FRegion;
};

class TKorbsSkinDateEdit : public TKorbsSkinEdit, public IGestionCalendrier {
public:
    explicit TKorbsSkinDateEdit(QWidget* AOwner = nullptr);
    ~TKorbsSkinDateEdit() override;

    QDate Date() const;
    void SetDate(const QDate& ADate);
    // The edit shows its drop-down button.
    bool ButtonMode() const { return FButtonMode; }
    void SetButtonMode(bool AValeur);

    TJoursSemaine JoursInterdits() const { return FCalendrier->JoursInterdits(); }
    void SetJoursInterdits(TJoursSemaine AJours) { FCalendrier->SetJoursInterdits(AJours); }
    TDateTime MinDate() const { return FCalendrier->DateMin(); }
    TDateTime MaxDate() const { return FCalendrier->DateMax(); }
    bool EstDateInterdite(const QDate& ADate) const { return FCalendrier->EstDateInterdite(ADate); }

    // IGestionCalendrier: passed to the drop-down calendar.
    void AjouterDateInterdite(TDateTime ADate) override { FCalendrier->AjouterDateInterdite(ADate); }
    void AjouterPeriodeInterdite(TDateTime ADebut, TDateTime AFin) override
    {
        FCalendrier->AjouterPeriodeInterdite(ADebut, AFin);
    }
    void AjouterDatesInterdites(const QList<TDateTime>& ADates) override { FCalendrier->AjouterDatesInterdites(ADates); }
    void SetDatesInterdites(const QList<TDateTime>& ADates) override { FCalendrier->SetDatesInterdites(ADates); }
    void SetDateMin(TDateTime ADate) override { FCalendrier->SetDateMin(ADate); }
    void SetDateMax(TDateTime ADate) override { FCalendrier->SetDateMax(ADate); }
    void SetModeAffichageMois(TypeModeAffichageMois AMode) override { FCalendrier->SetModeAffichageMois(AMode); }
    void AjouterJourInterdit(TbsDaysOfWeek AJour) override { FCalendrier->AjouterJourInterdit(AJour); }

    TKorbsSkinPopupMonthCalendar* Calendrier() const { return FCalendrier; }
    void Deplier();

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<IGestionCalendrier>(this, iid, obj) ||
               TKorbsSkinEdit::ChercherInterfaceControle(iid, obj);
    }
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void TexteModifie();

    TKorbsSkinPopupMonthCalendar* FCalendrier;
    QToolButton* FBouton;
    QString FDernierTexte;
    bool FButtonMode = true;
};

} // namespace sorv

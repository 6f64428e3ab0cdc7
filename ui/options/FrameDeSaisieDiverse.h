#pragma once
// The value-entry frame of the options editor: one control chosen by the
// value's kind (a combo for a named enumeration, check boxes for a named
// set, a numeric, text or date edit otherwise) and the value read back.

#include "app/options/Proprietes.h"
#include "ui/panels/Frame.h"

#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QScrollArea;

namespace sorv {

class TKorSkinCheckBox;

// The value kinds of the entry frame.
enum : int32_t {
    GSD_Integer = 0,
    GSD_Cardinal = 1,
    GSD_Int64 = 2,
    GSD_Extended = 3,
    GSD_String = 4,
    GSD_Set = 5,
    GSD_Date = 6,
};

// The kind a value is edited as; -1 for what is not edited here (a Boolean
// is toggled, a sub-tree or a blob is left alone).
int32_t GenreSaisieValeur(const TypeValeurProp& AValeur);
// Its size in bytes as the frame is told.
int32_t TailleValeurSaisie(const TypeValeurProp& AValeur);

// The date value and its date-time (days since 30 December 1899).
QDateTime DateDeTDateTime(TDateTime AValeur);
TDateTime TDateTimeDeDate(const QDateTime& ADate);

class TFrameDeSaisieDiverse : public TKorSkinFrame {
public:
    explicit TFrameDeSaisieDiverse(QWidget* AOwner = nullptr, TKorbsSkinData* ASkin = nullptr);

    // In this order: the kind, the value, the member names, the size.
    void Preparer(int32_t AGenre, const TypeValeurProp& AValeur, const QStringList& ANoms, int32_t ATaille);
    // False when the control holds no readable value of the kind.
    bool LireValeur(TypeValeurProp& AValeur) const;

    // The control that holds the value.
    QWidget* ControleValeur() const { return FControle; }
    const QList<TKorSkinCheckBox*>& CasesMembres() const { return FCases; }

    QWidget* PanelScrollBox = nullptr;
    QScrollArea* ScrollBoxSaisie = nullptr;
    QComboBox* ComboSaisie = nullptr;
    QLineEdit* EditChaine = nullptr;
    QLineEdit* EditNumerique = nullptr;
    QDateTimeEdit* EditDate = nullptr;

    // Enter released in a text or numeric edit.
    std::function<void()> SurValidation;

protected:
    bool eventFilter(QObject*, QEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    int32_t FGenre = -1;
    int32_t FTaille = 0;
    QStringList FNoms;
    QWidget* FControle = nullptr;
    QWidget* FContenu = nullptr;
    QList<TKorSkinCheckBox*> FCases;
};

} // namespace sorv

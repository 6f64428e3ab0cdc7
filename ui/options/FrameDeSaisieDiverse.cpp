/*
 * Lets the user enter one typed value with a control suited to its kind, and converts between the
 * two. GenreSaisieValeur and TailleValeurSaisie describe the value; Preparer takes these, shows
 * and fills one control or a column of check boxes, and LireValeur later reads that same control.
 * Preparer must therefore run first: the kind, the names and the boxes it stores decide how the
 * entry is read. Range and syntax are finally judged in LireValeur, which refuses what does not
 * fit. Return in a text field calls SurValidation, through which the host can accept the entry.
 */
#include "ui/options/FrameDeSaisieDiverse.h"

#include "ui/buttons/CheckBox.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace sorv {

namespace {

// Day zero of TDateTime values, which count days from it with the time of day as the fraction.
const QDateTime& Origine()
{
    static const QDateTime o(QDate(1899, 12, 30), QTime(0, 0));
    return o;
}

} // namespace

// A type that is not listed gives -1, which callers must treat as having no entry control.
int32_t GenreSaisieValeur(const TypeValeurProp& AValeur)
{
    switch (AValeur.TypeProp) {
    case TypeTypeProp::tvInteger: return GSD_Integer;
    case TypeTypeProp::tvCardinal: return GSD_Cardinal;
    case TypeTypeProp::tvInt64: return GSD_Int64;
    case TypeTypeProp::tvExtended: return GSD_Extended;
    case TypeTypeProp::tvString: return GSD_String;
    case TypeTypeProp::tvSet: return GSD_Set;
    case TypeTypeProp::tvTDateTime: return GSD_Date;
    default: return -1;
    }
}

// For a string this is the length of its UTF-8 bytes, not its number of characters. LireValeur
// uses the size just for sets, where anything below 1 is refused.
int32_t TailleValeurSaisie(const TypeValeurProp& AValeur)
{
    switch (AValeur.TypeProp) {
    case TypeTypeProp::tvInteger:
    case TypeTypeProp::tvCardinal: return 4;
    case TypeTypeProp::tvInt64:
    case TypeTypeProp::tvTDateTime: return 8;
    case TypeTypeProp::tvExtended: return 10;
    case TypeTypeProp::tvString: return int32_t(AValeur.VString.size());
    case TypeTypeProp::tvSet: return int32_t(AValeur.VSet.size());
    default: return 0;
    }
}

// A day is 86400000 milliseconds, so 1.5 gives 31 December 1899 at noon. Rounding to the nearest
// keeps a binary fraction just under a whole millisecond from losing it; TDateTimeDeDate is the
// reverse.
QDateTime DateDeTDateTime(TDateTime AValeur)
{
    return Origine().addMSecs(qint64(std::llround(AValeur * 86400000.0)));
}

TDateTime TDateTimeDeDate(const QDateTime& ADate)
{
    return double(Origine().msecsTo(ADate)) / 86400000.0;
}

// The four single controls are made once and reused, while check boxes are made by Preparer, as
// their number depends on the names.
TFrameDeSaisieDiverse::TFrameDeSaisieDiverse(QWidget* AOwner, TKorbsSkinData* ASkin)
    : TKorSkinFrame(AOwner, {}, ASkin)
{
    resize(320, 160);
    PanelScrollBox = new QWidget(this);
    PanelScrollBox->setGeometry(rect());
    ScrollBoxSaisie = new QScrollArea(PanelScrollBox);
    ScrollBoxSaisie->setGeometry(PanelScrollBox->rect());
    ScrollBoxSaisie->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget hands it to the scroll area, which then owns it.
    FContenu = new QWidget;
    FContenu->resize(ScrollBoxSaisie->size());
    ScrollBoxSaisie->setWidget(FContenu);
    ComboSaisie = new QComboBox(FContenu);
    EditChaine = new QLineEdit(FContenu);
    EditNumerique = new QLineEdit(FContenu);
    EditDate = new QDateTimeEdit(FContenu);
    EditDate->setCalendarPopup(true);
    EditDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Hidden explicitly, so that showing the frame does not bring them up with it; Preparer makes
    // visible the one it needs.
    for (QWidget* w : {static_cast<QWidget*>(ComboSaisie), static_cast<QWidget*>(EditChaine),
                       static_cast<QWidget*>(EditNumerique), static_cast<QWidget*>(EditDate)})
        w->setVisible(false);
    EditChaine->installEventFilter(this);
    EditNumerique->installEventFilter(this);
}

// Can be called again on the same frame: it removes the previous boxes and hides the rest before
// setting up the new kind. An unknown kind leaves no control at all.
void TFrameDeSaisieDiverse::Preparer(int32_t AGenre, const TypeValeurProp& AValeur, const QStringList& ANoms,
                                     int32_t ATaille)
{
    FGenre = AGenre;
    FNoms = ANoms;
    FTaille = ATaille;
    qDeleteAll(FCases);
    FCases.clear();
    for (QWidget* w : FContenu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setVisible(false);
    // Eight tenths of the width less a margin of 10: for 320 this gives 248.
    const int largeur = (ScrollBoxSaisie->width() - 10) * 8 / 10;
    auto placer = [&](QWidget* AControle) {
        AControle->setGeometry(10, 10, largeur, AControle->sizeHint().height());
        AControle->setVisible(true);
        FControle = AControle;
    };
    auto numerique = [&](const QString& ATexte, QValidator* AValidateur) {
        // Passing null also matters: it takes off the validator that an earlier kind may have left
        // on this shared field.
        EditNumerique->setValidator(AValidateur);
        EditNumerique->setText(ATexte);
        placer(EditNumerique);
    };
    switch (AGenre) {
    case GSD_Integer:
    case GSD_Cardinal: {
        // Widened to 64 bits so that a cardinal above 2147483647 does not turn negative.
        const int64_t v = AGenre == GSD_Integer ? int64_t(AValeur.VInteger) : int64_t(AValeur.VCardinal);
        if (!ANoms.isEmpty()) {
            ComboSaisie->clear();
            ComboSaisie->addItems(ANoms);
            // A value without a name selects nothing, and LireValeur then refuses the entry until
            // a name is picked.
            ComboSaisie->setCurrentIndex(v >= 0 && v < ANoms.size() ? int(v) : -1);
            placer(ComboSaisie);
        } else {
            // Cardinals beyond an int's range are typed as text and checked
            // when read back.
            numerique(QString::number(v), AGenre == GSD_Integer ? new QIntValidator(EditNumerique) : nullptr);
        }
        break;
    }
    case GSD_Int64:
        // Uses the plain text field because QIntValidator stops at the range of an int; the syntax
        // is checked on reading.
        EditChaine->setText(QString::number(AValeur.VInt64));
        placer(EditChaine);
        break;
    case GSD_Extended: {
        auto* validateur = new QDoubleValidator(EditNumerique);
        // The C locale fixes the decimal point whatever the user's settings; LireValeur parses
        // with the same one, and the two must stay in step.
        validateur->setLocale(QLocale::c());
        validateur->setNotation(QDoubleValidator::ScientificNotation);
        // Fifteen significant digits show 0.1 as 0.1, where seventeen would show
        // 0.10000000000000001.
        numerique(QString::number(double(AValeur.VExtended), 'g', 15), validateur);
        break;
    }
    case GSD_String:
        EditChaine->setText(QString::fromUtf8(AValeur.VString));
        placer(EditChaine);
        break;
    case GSD_Set:
        if (!ANoms.isEmpty()) {
            int y = 10;
            for (qsizetype i = 0; i < ANoms.size() && i < 256; ++i) {
                auto* c = new TKorSkinCheckBox(FContenu);
                c->SetCaption(ANoms[i]);
                // Member i is bit i modulo 8 of byte i / 8: name 10 is bit 2 of byte 1. The limit
                // of 256 names keeps the byte index at 31 or less.
                c->SetChecked((AValeur.VSet[size_t(i / 8)] >> (i % 8)) & 1);
                c->setGeometry(10, y, largeur, 15);
                c->setVisible(true);
                y += 15 + 5;
                FCases.append(c);
            }
            // The content grows past the visible height when the boxes need it, which makes it
            // scroll: ten names end at y = 210, giving 220 against a height of 160.
            FContenu->resize(FContenu->width(), std::max(ScrollBoxSaisie->height(), y + 10));
            FControle = FCases.isEmpty() ? nullptr : FCases.first();
        } else {
            QString t;
            // Without names the set is edited as encoded text; if the encoding fails the field
            // starts empty.
            if (!TEncodageSetOf::EncoderSetOfEnCHaine(t, AValeur.VSet))
                t.clear();
            EditChaine->setText(t);
            placer(EditChaine);
        }
        break;
    case GSD_Date:
        EditDate->setDateTime(DateDeTDateTime(AValeur.VTDateTime));
        placer(EditDate);
        break;
    default:
        FControle = nullptr;
        break;
    }
}

// The output is assigned just before each return of true, so a refused entry leaves it unchanged.
bool TFrameDeSaisieDiverse::LireValeur(TypeValeurProp& AValeur) const
{
    bool ok = false;
    switch (FGenre) {
    case GSD_Integer:
    case GSD_Cardinal: {
        int64_t v = 0;
        if (!FNoms.isEmpty()) {
            if (ComboSaisie->currentIndex() < 0)
                return false;
            v = ComboSaisie->currentIndex();
        } else {
            // Parsed as 64 bits first, so that 4294967296 or -1 is read in full and then refused
            // by the range tests instead of wrapping.
            v = EditNumerique->text().trimmed().toLongLong(&ok);
            if (!ok)
                return false;
        }
        if (FGenre == GSD_Integer) {
            if (v < INT32_MIN || v > INT32_MAX)
                return false;
            AValeur = TypeValeurProp::DeInteger(int32_t(v));
        } else {
            if (v < 0 || v > UINT32_MAX)
                return false;
            AValeur = TypeValeurProp::DeCardinal(uint32_t(v));
        }
        return true;
    }
    case GSD_Int64: {
        const qlonglong v = EditChaine->text().trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        AValeur = TypeValeurProp::DeInt64(v);
        return true;
    }
    case GSD_Extended: {
        const double v = QLocale::c().toDouble(EditNumerique->text().trimmed(), &ok);
        // Words such as "inf" or "nan" parse as numbers, hence the separate test for a finite
        // value.
        if (!ok || !std::isfinite(v))
            return false;
        AValeur = TypeValeurProp::DeExtended(v);
        return true;
    }
    case GSD_String:
        AValeur = TypeValeurProp::DeString(EditChaine->text());
        return true;
    case GSD_Set: {
        if (FTaille < 1)
            return false;
        TypeSetOf s{};
        if (!FNoms.isEmpty()) {
            // The boxes are in the order of the names, so the index is the member number, with the
            // same bit layout as in Preparer. The set starts at zero, and unchecked members stay
            // out.
            for (qsizetype i = 0; i < FCases.size(); ++i)
                if (FCases[i]->Checked())
                    s[size_t(i / 8)] |= uint8_t(1u << (i % 8));
        } else if (!TEncodageSetOf::DecoderChaineEnSetOf(EditChaine->text().trimmed(), s)) {
            return false;
        }
        AValeur = TypeValeurProp::DeSet(s.data(), int32_t(s.size()));
        return true;
    }
    case GSD_Date:
        AValeur = TypeValeurProp::DeTDateTime(TDateTimeDeDate(EditDate->dateTime()));
        return true;
    default:
        return false;
    }
}

// Return is consumed only when a validation callback is set; otherwise the event follows its
// normal course. The filter is installed on the two text fields, so the list and the date field
// keep their own handling of the key.
bool TFrameDeSaisieDiverse::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    if ((AObjet == EditChaine || AObjet == EditNumerique) && AEvent->type() == QEvent::KeyRelease) {
        const int touche = static_cast<QKeyEvent*>(AEvent)->key();
        if ((touche == Qt::Key_Return || touche == Qt::Key_Enter) && SurValidation) {
            SurValidation();
            return true;
        }
    }
    return TKorSkinFrame::eventFilter(AObjet, AEvent);
}

void TFrameDeSaisieDiverse::showEvent(QShowEvent* AEvent)
{
    // The zero timer waits for the event loop to come round, and naming this as its context
    // cancels the call if the frame is destroyed first. With check boxes the vertical bar is kept,
    // since they may exceed the visible height.
    TKorSkinFrame::showEvent(AEvent);
    // Once shown: the value control takes the focus, the bars go.
    QTimer::singleShot(0, this, [this] {
        if (FControle)
            FControle->setFocus();
        ScrollBoxSaisie->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (FCases.isEmpty())
            ScrollBoxSaisie->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    });
}

} // namespace sorv

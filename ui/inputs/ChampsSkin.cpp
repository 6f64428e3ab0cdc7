/*
 * Draws text, password, numeric and spin edits and two panels with the pictures of the current
 * skin. Setting a skin reaches SkinApplique, where the edit adapts its frame and text colours;
 * each paint handler then lays the skin's background first and lets Qt draw its own part over it,
 * except for a boxed panel. When an edit loses the focus, it returns the caret to the start, calls
 * the AvantPerteFocus hook, which the numeric edit uses for its range check, and only then hands
 * the event to Qt.
 */
#include "ui/inputs/ChampsSkin.h"
#include "core/object/ExceptionIgnoree.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionSpinBox>

namespace sorv {

namespace {

// The edit's text colours from its skin entry; the palette's own without one.
void CouleursTexte(QWidget* AControle, const TbsSkinEntree* AEntree)
{
    // Starting from the style's palette instead of the current one drops the colours of an earlier
    // skin when AEntree is null.
    QPalette pal = AControle->style()->standardPalette();
    if (AEntree) {
        // A transparent base lets the background painted beforehand show through when QLineEdit
        // draws itself.
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, VersQColor(AEntree->Couleurs.value(QStringLiteral("normal"), clBlack)));
        pal.setColor(QPalette::Disabled, QPalette::Text,
                     VersQColor(AEntree->Couleurs.value(QStringLiteral("disabled"), 0x737373)));
    }
    AControle->setPalette(pal);
}

} // namespace

// ---- TKorbsSkinEdit

TKorbsSkinEdit::TKorbsSkinEdit(QWidget* AOwner) : TEnveloppeSkin<QLineEdit>(QStringLiteral("edit"), 0, AOwner)
{
    resize(width(), 17);
}

void TKorbsSkinEdit::SkinApplique()
{
    const TbsSkinEntree* e = EntreeSkin();
    // Qt's frame stays only when there is no skin entry; otherwise it would be drawn over the
    // skin's picture.
    setFrame(e == nullptr);
    CouleursTexte(this, e);
}

void TKorbsSkinEdit::paintEvent(QPaintEvent* AEvent)
{
    {
        // The inner block ends this painter before QLineEdit opens its own: Qt allows one active
        // painter per widget at a time.
        QPainter p(this);
        DessinerFond(&p, isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled"));
    }
    QLineEdit::paintEvent(AEvent);
}

void TKorbsSkinEdit::EnvoyerDebut()
{
    // Home without modifiers also drops the selection. The events go straight to QLineEdit's
    // handlers, so keyPressEvent overrides in derived edits do not see them.
    QKeyEvent appui(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QKeyEvent relache(QEvent::KeyRelease, Qt::Key_Home, Qt::NoModifier);
    QLineEdit::keyPressEvent(&appui);
    QLineEdit::keyReleaseEvent(&relache);
}

void TKorbsSkinEdit::focusOutEvent(QFocusEvent* AEvent)
{
    EnvoyerDebut();
    try {
        // The hook runs before QLineEdit::focusOutEvent emits editingFinished, so listeners to
        // that signal find the text as the hook left it.
        AvantPerteFocus();
    } catch (...) {
        // Nothing escapes an event handler.
        SignalerExceptionIgnoree("edit losing focus");
    }
    QLineEdit::focusOutEvent(AEvent);
}

TKorSkinPopupMenu* TKorbsSkinEdit::ConstruireMenuEdition()
{
    // FMenu is a QPointer, null if the earlier menu has already been destroyed, and deleting null
    // does nothing. The new menu is returned but still belongs to this edit.
    delete FMenu.data();
    auto* menu = new TKorSkinPopupMenu(this);
    FMenu = menu;
    const QMimeData* donnees = QApplication::clipboard()->mimeData();
    TEtatEdition etat;
    etat.PeutAnnuler = isUndoAvailable();
    etat.LectureSeule = isReadOnly();
    etat.PressePapierTexte = donnees && donnees->hasText();
    // selectionStart() is -1 without a selection, so the caret position stands in for it.
    etat.DebutSelection = hasSelectedText() ? selectionStart() : cursorPosition();
    etat.LongueurSelection = int(selectedText().size());
    etat.LongueurTexte = int(text().size());
    const std::array<TItemMenuEdition, 8> items = ItemsMenuEdition(etat);
    // Matched to the items by index, so both arrays must keep the same order. Entries 1 and 6 are
    // empty because separators are expected there.
    const std::array<std::function<void()>, 8> actions = {
        [this] { undo(); }, {}, [this] { cut(); }, [this] { copy(); },
        [this] { paste(); }, [this] { del(); }, {}, [this] { selectAll(); }};
    for (size_t i = 0; i < items.size(); ++i) {
        if (TMenuUtilitaires::EstSeparateur(items[i].Libelle)) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(items[i].Libelle);
        a->setEnabled(items[i].Actif);
        connect(a, &QAction::triggered, this, actions[i]);
    }
    return menu;
}

void TKorbsSkinEdit::contextMenuEvent(QContextMenuEvent* AEvent)
{
    TKorSkinPopupMenu* menu = ConstruireMenuEdition();
    try {
        menu->Popup(AEvent->globalPos().x(), AEvent->globalPos().y());
    } catch (...) {
        // Nothing escapes an event handler.
        SignalerExceptionIgnoree("edit context menu");
    }
    AEvent->accept();
}

// ---- TKorbsSkinPasswordEdit

TKorbsSkinPasswordEdit::TKorbsSkinPasswordEdit(QWidget* AOwner) : TKorbsSkinEdit(AOwner)
{
    setEchoMode(QLineEdit::Password);
}

// ---- TKorbsSkinNumericEdit

TKorbsSkinNumericEdit::TKorbsSkinNumericEdit(QWidget* AOwner) : TKorbsSkinEdit(AOwner)
{
    // textEdited fires for the user's changes, not for setText. A text that does not parse keeps
    // the last number: clearing "12" in one go leaves FValue at 12.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        bool ok = false;
        const double v = ValueType == TTypeValeurNumerique::vtFloat ? QLocale().toDouble(t, &ok)
                                                                    : double(QLocale().toLongLong(t, &ok));
        if (ok)
            FValue = v;
    });
}

void TKorbsSkinNumericEdit::SetValue(double AValue)
{
    // Stored directly, because the setText below does not trigger the textEdited handler.
    FValue = AValue;
    setText(ValueType == TTypeValeurNumerique::vtFloat ? QLocale().toString(AValue)
                                                       : QLocale().toString(qint64(AValue)));
}

void TKorbsSkinNumericEdit::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->text() == QStringLiteral(".")) {
        // The test is on the produced text, so any key that types a point is covered. The
        // replacement event carries the character chosen for the current locale, and its accepted
        // state is copied back so that Qt propagates the original key correctly.
        const QChar c = ToucheDecimale(QLatin1Char('.'), QLocale());
        QKeyEvent remplace(AEvent->type(), AEvent->key(), AEvent->modifiers(), QString(c));
        TKorbsSkinEdit::keyPressEvent(&remplace);
        AEvent->setAccepted(remplace.isAccepted());
        return;
    }
    TKorbsSkinEdit::keyPressEvent(AEvent);
}

void TKorbsSkinNumericEdit::AvantPerteFocus()
{
    if (!OnAutoCorrectionMinMax && MaxValue == MinValue)
        return;
    // Nothing is corrected here: the callback receives this edit and decides what to do.
    if (NumeriqueHorsBornes(text(), FValue, ValueType, MinValue, MaxValue, QLocale()) && OnAutoCorrectionMinMax)
        OnAutoCorrectionMinMax(this);
}

// ---- TKorbsSkinSpinEdit

TKorbsSkinSpinEdit::TKorbsSkinSpinEdit(QWidget* AOwner)
    : TEnveloppeSkin<QSpinBox>(QStringLiteral("edit"), 0, AOwner)
{
    resize(width(), 17);
}

void TKorbsSkinSpinEdit::paintEvent(QPaintEvent* AEvent)
{
    {
        QPainter p(this);
        DessinerFond(&p, isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled"));
    }
    QSpinBox::paintEvent(AEvent);
}

// ---- Panels

TKorbsSkinPanel::TKorbsSkinPanel(QWidget* AOwner) : TEnveloppeSkin<QFrame>(QStringLiteral("panel"), 0, AOwner)
{
    resize(width(), 17);
}

void TKorbsSkinPanel::paintEvent(QPaintEvent* AEvent)
{
    QPainter p(this);
    // DessinerFond draws as a side effect of this test. The plain fill is used when a skin is set
    // but has no picture for the panel; without a skin neither happens.
    if (const TJeuxCouleurs* jeu = JeuSkin(); jeu && !DessinerFond(&p, QStringLiteral("normal")))
        p.fillRect(rect(), VersQColor(jeu->CouleurLight));
    if (frameShape() == QFrame::Box) {
        // Framed like the skin's fields, in their grey, not in the text's black.
        p.setPen(VersQColor(JeuCouleursSouris().CouleurMoyen2));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline extends one pixel past the rectangle's size, hence the -1: a panel
        // 100 wide is outlined on columns 0 to 99.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    p.end();
    QFrame::paintEvent(AEvent);
}

TKorbsSkinPanelEdit::TKorbsSkinPanelEdit(QWidget* AOwner) : TKorbsSkinPanel(AOwner)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

} // namespace sorv

/*
 * Couples a plain-text editor, its own scroll bars switched off, with a scroll bar supplied from
 * outside. The editor's hidden vertical bar holds the real position: text changes, resizes and its
 * own moves refresh the outer bar through SynchroniserBarre, and moves of the outer bar are
 * written back to it. The edit menu is rebuilt on each request from the selection, the read-only
 * state and the clipboard.
 */
#include "ui/dialogs/Memo.h"

#include "ui/colour/UtilitairesCouleur.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace sorv {

TBarreMemo CalculerBarreMemo(int AHauteurClient, int AHauteurLigne, int ANombreLignes, int APremiereLigne)
{
    const int visibles = AHauteurLigne > 0 ? AHauteurClient / AHauteurLigne : 1;
    TBarreMemo b;
    // A height of 100 with lines of 16 fits 6; 10 lines then give Maximum 10 and Page 7. A text
    // that fits leaves the zeroed, hidden default.
    if (visibles < ANombreLignes) {
        b.Visible = true;
        b.Maximum = ANombreLignes;
        b.Page = visibles + 1;
        b.Position = APremiereLigne;
    }
    return b;
}

TKorSkinMemo::TKorSkinMemo(QWidget* AOwner) : QPlainTextEdit(AOwner), FArrondi(this), FSkinnable(this)
{
    FArrondi.SetRayonCourbure(2);
    FArrondi.SetParentRayonCourbure(false);
    FArrondi.SetParentCoinsArrondis(false);
    FArrondi.SetCoinsArrondis({TCoinsArrondisKind::akHautGauche, TCoinsArrondisKind::akBasGauche,
                               TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit});
    FArrondi.SetBordure(true);
    FArrondi.SetLargeurBordure(1);
    setFrameShape(QFrame::NoFrame);
    // Switched off, the bars are still there and keep their values, which the wheel and the outer
    // bar act on.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { SynchroniserBarre(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { SynchroniserBarre(); });
}

bool TKorSkinMemo::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return FSkinnable.QueryInterface(iid, obj) == S_OK || FArrondi.QueryInterface(iid, obj) == S_OK;
}

void TKorSkinMemo::SetVScrollBar(QScrollBar* ABarre)
{
    // The former bar must stop driving this memo once it is replaced.
    if (FBarre)
        disconnect(FBarre, nullptr, this, nullptr);
    FBarre = ABarre;
    if (!FBarre)
        return;
    FBarre->setRange(0, 0);
    FBarre->setPageStep(0);
    FBarre->setValue(0);
    connect(FBarre, &QScrollBar::valueChanged, this, [this](int v) {
        verticalScrollBar()->setValue(v);
        viewport()->update();
    });
    SynchroniserBarre();
}

void TKorSkinMemo::SynchroniserBarre()
{
    if (!FBarre)
        return;
    const int ligne = QFontMetrics(font()).boundingRect(QStringLiteral("Wq")).height();
    const TBarreMemo b =
        CalculerBarreMemo(viewport()->height(), ligne, blockCount(), verticalScrollBar()->value());
    // Without the blocker, setRange and setValue would emit valueChanged and write a clamped or
    // intermediate position back into the editor.
    const QSignalBlocker garde(FBarre);
    FBarre->setRange(0, b.Maximum);
    FBarre->setPageStep(b.Page);
    FBarre->setValue(b.Position);
    FBarre->setVisible(b.Visible);
}

void TKorSkinMemo::paintEvent(QPaintEvent* e)
{
    QPlainTextEdit::paintEvent(e);
    QPainter p(viewport());
    p.setPen(VersQColor(0xB3B3B3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

void TKorSkinMemo::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    SynchroniserBarre();
}

void TKorSkinMemo::wheelEvent(QWheelEvent* e)
{
    QScrollBar* b = verticalScrollBar();
    // One line per event, however large the angle. The value change then brings the outer bar
    // along.
    b->setValue(b->value() + (e->angleDelta().y() > 0 ? -1 : 1));
    e->accept();
}

QMenu* TKorSkinMemo::ConstruireMenu()
{
    auto* m = new QMenu(this);
    const bool selection = textCursor().hasSelection();
    const bool ecriture = !isReadOnly();
    m->addAction(QStringLiteral("Annuler"), this, &QPlainTextEdit::undo)->setEnabled(document()->isUndoAvailable());
    m->addSeparator();
    m->addAction(QStringLiteral("Couper"), this, &QPlainTextEdit::cut)->setEnabled(selection && ecriture);
    m->addAction(QStringLiteral("Copier"), this, &QPlainTextEdit::copy)->setEnabled(selection);
    const QClipboard* presse = QApplication::clipboard();
    m->addAction(QStringLiteral("Coller"), this, &QPlainTextEdit::paste)
        ->setEnabled(ecriture && presse && !presse->text().isEmpty());
    m->addAction(QStringLiteral("Supprimer"), this, [this] { textCursor().removeSelectedText(); })
        ->setEnabled(selection && ecriture);
    m->addSeparator();
    // A paragraph break counts as one character in both strings, so equal lengths mean that
    // everything is selected. An empty text has no selection and leaves the action enabled.
    const bool tout = textCursor().selectedText().size() == toPlainText().size() && selection;
    m->addAction(QStringLiteral("Sélectionner tout"), this, &QPlainTextEdit::selectAll)->setEnabled(!tout);
    // Called last, so the handler gets the finished menu and can alter it.
    if (OnPopup)
        OnPopup(m);
    return m;
}

void TKorSkinMemo::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* m = ConstruireMenu();
    const QPoint ou = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : e->globalPos();
    // popup returns at once, so the menu has to delete itself when it closes.
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->popup(ou);
}

} // namespace sorv

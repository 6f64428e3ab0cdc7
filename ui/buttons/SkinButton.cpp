/*
 * Implements the skinned push button. Mouse, key, shortcut and dialog-key events change FDown and
 * FSurvole and end in Click, which closes a dialog if asked and then runs OnClick or the action;
 * paintEvent derives the picture, glyph and font from the same flags. Width comes from the caption
 * (AppliquerCharte) and size from the skin entry (AppliquerTailleSkin). Toggle groups and aligned
 * rows have no object of their own: the buttons find one another among their parent's children by
 * index.
 */
#include "ui/buttons/SkinButton.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>

namespace sorv {

namespace {

// Drops the mnemonic marker and copies the character after it: "&Open" gives "Open", "A && B"
// gives "A & B". A lone "&" at the end is kept.
QString SansEperluettes(const QString& A)
{
    QString r;
    for (int i = 0; i < A.size(); ++i) {
        if (A[i] == QLatin1Char('&') && i + 1 < A.size())
            ++i;
        r += A[i];
    }
    return r;
}

// Includes AControl itself when it is such a button, so callers that want the others must skip it.
// Without a parent the list is empty.
QList<TKorbsSkinButton*> Freres(QWidget* AControl)
{
    QList<TKorbsSkinButton*> r;
    if (QWidget* p = AControl->parentWidget())
        for (QObject* o : p->children())
            if (auto* b = dynamic_cast<TKorbsSkinButton*>(o))
                r << b;
    return r;
}

} // namespace

// Cuts picture and target into three columns and three rows and draws the nine cells one by one.
// With a picture 20 wide and a client area at 4, 10 wide, the margins are 4 and 6; on a target 50
// wide the columns end at 4, 44 and 50, so the middle 10 pixels stretch to 40.
void DessinerImageSkin(QPainter& p, const TBitmap& AFeuille, const QRect& s, const QRect& d, const QRect& c, int AMode)
{
    const QImage& img = AFeuille.Image;
    if (AMode == 0 || !c.isValid() || c.isEmpty()) {
        p.drawImage(d, img, s);
        return;
    }
    // Margins that the middle stretch leaves alone, within the picture.
    int ml = std::clamp(c.left(), 0, s.width()), mt = std::clamp(c.top(), 0, s.height());
    // The upper bound keeps both margins together within the picture, so the middle column cannot
    // get a negative width.
    int mr = std::clamp(s.width() - c.left() - c.width(), 0, s.width() - ml);
    int mb = std::clamp(s.height() - c.top() - c.height(), 0, s.height() - mt);
    if (AMode == 3)
        ml = mr = 0; // stretched down only
    if (AMode == 2)
        mt = mb = 0; // stretched across only
    const int xs[4] = {0, ml, s.width() - mr, s.width()};
    const int ys[4] = {0, mt, s.height() - mb, s.height()};
    // On a target too narrow for both margins the left one wins: width 8 with margins 4 and 6
    // gives 0, 4, 4, 8, so the middle vanishes and the right margin is squeezed into 4 pixels.
    const int xd[4] = {0, std::min(ml, d.width()), std::max(d.width() - mr, std::min(ml, d.width())), d.width()};
    const int yd[4] = {0, std::min(mt, d.height()), std::max(d.height() - mb, std::min(mt, d.height())), d.height()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRect rs(s.left() + xs[i], s.top() + ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            const QRect rd(d.left() + xd[i], d.top() + yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
            // Cells without area arise from a zero margin or a narrow target and have nothing to
            // draw.
            if (!rs.isEmpty() && !rd.isEmpty())
                p.drawImage(rd, img, rs);
        }
}

TKorbsSkinButton::TKorbsSkinButton(QWidget* AOwner) : QWidget(AOwner), FSkinnable(this)
{
    resize(75, 26);
    QWidget::setFont(QFont(NomPoliceArial, 8));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false);
    // Each button listens to the focus moves of the whole application, because the default button
    // must react when another control gains the focus.
    FConnexionFocus =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChange(now); });
}

TKorbsSkinButton::~TKorbsSkinButton()
{
    // The focus moves while the widget part is destroyed: not to this part.
    disconnect(FConnexionFocus);
    if (FFenetreSuivie)
        FFenetreSuivie->removeEventFilter(this);
}

bool TKorbsSkinButton::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    if (ChercherInterfaces<IControlePack>(this, iid, obj))
        return true;
    return FSkinnable.QueryInterface(iid, obj) == S_OK;
}

// The pointer is stored as it is and not owned: the skin data must outlive the button or be
// replaced here first.
void TKorbsSkinButton::SetSkinDataPack(TKorbsSkinData* ASkinData)
{
    FSkinData = ASkinData;
    AppliquerTailleSkin();
    update();
}

void TKorbsSkinButton::SetUseSkinSize(bool A)
{
    FUseSkinSize = A;
    AppliquerTailleSkin();
    update();
}

// The skin's size rules: a fixed picture imposes its size, a picture
// stretched one way only imposes the other dimension.
void TKorbsSkinButton::AppliquerTailleSkin()
{
    if (!FUseSkinSize || !FSkinData || FEnRetaillage)
        return;
    const TbsSkinEntree* e = FSkinData->Entree(QStringLiteral("button"));
    if (!e)
        return;
    const QRect r = e->Rect(QStringLiteral("normal"));
    // Starts from the current size and overrides the imposed dimensions: in mode 2, a 40 x 25
    // picture turns a 120 x 30 button into 120 x 25.
    QSize t = size();
    if (e->ModeRetaillage == 0)
        t = r.size();
    else if (e->ModeRetaillage == 2)
        t.setHeight(r.height());
    else if (e->ModeRetaillage == 3)
        t.setWidth(r.width());
    if (t != size() && !t.isEmpty()) {
        // resize() can come straight back through resizeEvent; the flag ends that loop. An empty
        // size, from an entry without a usable "normal" picture, is not applied.
        FEnRetaillage = true;
        resize(t);
        FEnRetaillage = false;
    }
}

void TKorbsSkinButton::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    // Puts back the dimension the skin imposes after a resize from outside, such as a layout or
    // the charter width.
    AppliquerTailleSkin();
}

void TKorbsSkinButton::SetCanFocused(bool A)
{
    FCanFocused = A;
    setFocusPolicy(A ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void TKorbsSkinButton::SetDown(bool A)
{
    FDown = A;
    update();
    // FDown is already set here, and the siblings are called with false, which skips this loop, so
    // the recursion stops after one level.
    if (FGroupIndex != 0 && FDown && !FAllowAllUp)
        for (TKorbsSkinButton* b : Freres(this))
            if (b != this && b->FGroupIndex == FGroupIndex && b->FDown)
                b->SetDown(false);
}

void TKorbsSkinButton::SetGroupIndex(int A)
{
    FGroupIndex = A;
    // A toggle button gives up the focus, so the key handlers and the mnemonic no longer act on
    // it. Going back to 0 leaves the focus setting as it is.
    if (A != 0)
        SetCanFocused(false);
}

void TKorbsSkinButton::SetCaption(const QString& A)
{
    if (A == FCaption)
        return;
    FCaption = A;
    // The old mnemonic is released before the new one is grabbed, otherwise both keys would stay
    // bound to this button. An id of 0 means that none is held.
    if (FShortcutId)
        releaseShortcut(FShortcutId);
    FShortcutId = 0;
    const QKeySequence k = QKeySequence::mnemonic(A);
    if (!k.isEmpty())
        FShortcutId = grabShortcut(k);
    AppliquerCharte();
    update();
}

void TKorbsSkinButton::SetFont(const QFont& AFont)
{
    QWidget::setFont(AFont);
    AppliquerCharte();
    update();
}

void TKorbsSkinButton::SetGlyph(const TBitmap& A)
{
    FGlyph = A;
    update();
}

void TKorbsSkinButton::SetNumGlyphs(int A)
{
    FNumGlyphs = std::clamp(A, 1, 4);
    update();
}

void TKorbsSkinButton::SetMargin(int A)
{
    if (A < -1)
        return;
    FMargin = A;
    update();
}

void TKorbsSkinButton::SetSpacing(int A)
{
    FSpacing = A;
    update();
}

void TKorbsSkinButton::SetLayout(TDispositionGlyphe A)
{
    FLayout = A;
    update();
}

void TKorbsSkinButton::SetDefault(bool A)
{
    FDefault = A;
    if (FCanFocused) {
        // Re-evaluates at once instead of at the next focus move. With no focused widget the
        // window itself stands in, so that FDefault decides.
        QWidget* f = window()->focusWidget();
        FocusChange(f ? f : window());
    }
}

// Decides which button answers Enter. A focused button of this class takes the role; otherwise it
// returns to the one marked FDefault. With OK as default and the focus on Cancel, Cancel has
// FDefautActif and OK loses it until the focus leaves for an edit field, say. Moves into another
// window change nothing.
void TKorbsSkinButton::FocusChange(QWidget* ANouveau)
{
    if (ANouveau && ANouveau->window() != window())
        return;
    if (auto* b = dynamic_cast<TKorbsSkinButton*>(ANouveau))
        FDefautActif = b == this;
    else
        FDefautActif = FDefault;
}

void TKorbsSkinButton::SetCharteGraphique(bool A)
{
    FCharteGraphique = A;
    AppliquerCharte();
}

void TKorbsSkinButton::SetGroupeAlignement(TGroupeAlignement A)
{
    FGroupeAlignement = A;
    // -1 means that the button belongs to no row; otherwise the whole row shares one side.
    if (FGroupeAlignementIndex == -1)
        return;
    for (TKorbsSkinButton* b : Freres(this))
        if (b->FGroupeAlignementIndex == FGroupeAlignementIndex)
            b->FGroupeAlignement = A;
}

void TKorbsSkinButton::SetAction(QAction* A)
{
    FAction = A;
    // A glyph already set takes precedence over the action's icon.
    if (A && FGlyph.Vide() && !A->icon().isNull()) {
        const QList<QSize> tailles = A->icon().availableSizes();
        // An icon that lists no sizes is rendered at 16 x 16.
        const QSize t = tailles.isEmpty() ? QSize(16, 16) : tailles.first();
        QImage img(t, QImage::Format_RGB32);
        img.fill(VersQColor(clFuchsia));
        QPainter p(&img);
        A->icon().paint(&p, img.rect());
        p.end();
        TBitmap b(img);
        b.Transparent = true;
        SetGlyph(b);
    }
}

void TKorbsSkinButton::AppliquerCharte()
{
    if (!FCharteGraphique || FEnLecture)
        return;
    const int w = LargeurBoutonCharte(fontMetrics().horizontalAdvance(FCaption), int(FCaption.size()));
    if (w == width())
        return;
    const int ancienne = width();
    // Moves first so that the right edge stays put: at x 100, growing from 75 to 95 gives x 80,
    // and the edge remains at 175.
    if (FGroupeAlignement == TGroupeAlignement::gaDroite)
        move(x() + ancienne - w, y());
    resize(w, height());
    if (FGroupeAlignementIndex != -1)
        EmballerMaRangee();
}

void TKorbsSkinButton::EmballerMaRangee()
{
    QList<TKorbsSkinButton*> rangee;
    for (TKorbsSkinButton* b : Freres(this))
        if (b->FGroupeAlignementIndex == FGroupeAlignementIndex)
            rangee << b;
    // EmballerRangee expects the row sorted by left edge; the stable sort keeps buttons at the
    // same x in child order.
    std::stable_sort(rangee.begin(), rangee.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<TPlaceBouton> places;
    for (auto* b : rangee)
        places.push_back({b->x(), b->width()});
    // The index is looked up after the sort, since it must match the order of places.
    EmballerRangee(places, int(rangee.indexOf(this)), FGroupeAlignement);
    for (int i = 0; i < rangee.size(); ++i)
        rangee[i]->move(places[size_t(i)].Left, rangee[i]->y());
}

// A lowered group button looks pressed whatever the mouse does. A plain one also needs the mouse
// over it, or the focus without a mouse press, which is the case of a held space bar.
bool TKorbsSkinButton::EtatEnfonce() const
{
    return FDown && (FGroupIndex != 0 || FSurvole || (hasFocus() && !FEnfonceSouris));
}

bool TKorbsSkinButton::PeutPrendreFocus() const
{
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

int TKorbsSkinButton::GlypheCourant() const
{
    return ChoixGlypheBouton(FDown && FSurvole, FSurvole, isEnabled(), FNumGlyphs);
}

// Closes the dialog first, then runs OnClick, or the action if there is no handler. The event
// handlers make this call their last step, because a handler may delete the button.
void TKorbsSkinButton::Click()
{
    // done() can lead to the deletion of the dialog and this button with it; the guarded pointer
    // tells whether members may still be read.
    QPointer<TKorbsSkinButton> garde(this);
    if (FCanFocused && FModalResult != 0)
        if (auto* d = qobject_cast<QDialog*>(window()))
            d->done(FModalResult);
    if (!garde)
        return;
    if (OnClick)
        OnClick(this);
    else if (FAction)
        FAction->trigger();
}

void TKorbsSkinButton::PeindreSansSkin(QPainter& p)
{
    QColor cadre, fond;
    if (EtatEnfonce()) {
        cadre = VersQColor(0x800000);
        fond = VersQColor(0xB59385);
    } else if (FSurvole || hasFocus()) {
        cadre = VersQColor(0x800000);
        fond = VersQColor(0xD2BDB6);
    } else {
        cadre = palette().color(QPalette::Dark);
        fond = palette().color(QPalette::Button);
    }
    // Filling the whole area and then the inside leaves a frame one pixel wide.
    p.fillRect(rect(), cadre);
    p.fillRect(rect().adjusted(1, 1, -1, -1), fond);
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Dark));
    TKorDessinerObjet::DessinerGlypheEtTexte(&p, rect(), FMargin, FSpacing, FLayout, SansEperluettes(FCaption),
                                             FGlyph, FNumGlyphs, GlypheCourant(), EtatEnfonce());
}

// Picks the skin picture for the state, paints face, glyph and caption on a separate image, lays
// that over the background in fond and copies the result out in one step. Without a skin entry or
// its sheet, PeindreSansSkin does the work.
void TKorbsSkinButton::paintEvent(QPaintEvent*)
{
    FSkinnable.InitSiNecessaire();
    const TbsSkinEntree* e = FSkinData ? FSkinData->Entree(QStringLiteral("button")) : nullptr;
    const TBitmap* feuille = e ? FSkinData->ImageEntree(*e) : nullptr;
    QPainter out(this);
    if (!e || !feuille) {
        PeindreSansSkin(out);
        return;
    }
    QImage fond(size(), QImage::Format_ARGB32_Premultiplied);
    fond.fill(Qt::transparent);
    QPainter pf(&fond);
    TKorDessinerObjet::DoTrans(&pf, this, false);

    const bool actif = isEnabled();
    const QRect desactive = e->Rect(QStringLiteral("disabled"));
    QRect source;
    int croissance = 1;
    bool enfonce = false, survole = false;
    // A skin without a "disabled" picture shows a disabled button with the pictures of the other
    // states.
    if (actif || desactive.isEmpty()) {
        if (EtatEnfonce()) {
            source = e->Rect(QStringLiteral("pressed"));
            croissance = 5;
            enfonce = true;
        } else if (FSurvole) {
            source = e->Rect(QStringLiteral("hot"));
            croissance = 3;
            survole = true;
        } else {
            source = e->Rect(QStringLiteral("normal"));
        }
    } else {
        source = desactive;
    }
    QImage face(size(), QImage::Format_RGB32);
    face.fill(VersQColor(clFuchsia));
    QPainter p(&face);
    // With UseSkinSize the imposed dimension already matches the normal picture, so mode 1 draws
    // it there at its own scale. With it off, the entry's own mode decides how the picture fills a
    // free size.
    const bool systeme = !FUseSkinSize && e->ModeRetaillage != 1;
    DessinerImageSkin(p, *feuille, source, rect(), e->Client, systeme ? e->ModeRetaillage : 1);
    // The content keeps the picture's margins at any size.
    const QRect contenu(e->Client.left(), e->Client.top(), e->Client.width() + width() - source.width(),
                        e->Client.height() + height() - source.height());
    QFont f = font();
    if (FSkinnable.GetUseSkinFont() && !e->PoliceNom.isEmpty()) {
        f = QFont(e->PoliceNom, e->PoliceTaille);
        f.setBold(e->PoliceGras);
    }
    // Missing colours fall back step by step: "pressed" or "hot" to "normal", and that to black.
    TColor couleur = e->Couleurs.value(QStringLiteral("normal"), clBlack);
    if (!actif) {
        couleur = FSkinData->SkinJeuxCouleurs().CouleurMoyen1;
    } else if (enfonce) {
        couleur = e->Couleurs.value(QStringLiteral("pressed"), couleur);
        f.setBold(true);
    } else if (survole) {
        couleur = e->Couleurs.value(QStringLiteral("hot"), couleur);
        f.setBold(true);
    }
    p.setFont(f);
    p.setPen(VersQColor(couleur));
    TKorDessinerObjet::DessinerGlypheEtTexte(&p, contenu, FMargin, FSpacing, FLayout, SansEperluettes(FCaption),
                                             FGlyph, FNumGlyphs, GlypheCourant(), enfonce);
    p.end();
    TBitmap b(face);
    b.Transparent = true;
    pf.drawPixmap(0, 0, b.VersPixmap());
    if (hasFocus() && FCanFocused) {
        // The outline lies 1, 3 or 5 pixels outside the content for normal, hot and pressed; the
        // intersection below keeps it inside the button.
        QRect r = contenu.adjusted(0, 0, -1, 0).adjusted(-croissance, -croissance, croissance, croissance);
        r &= rect().adjusted(1, 1, -2, -2);
        TKorDessinerObjet::DessinerRectanglePointille(&pf, r.left(), r.top(), r.right(), r.bottom(), clWhite, false);
    }
    pf.end();
    out.drawImage(0, 0, fond);
}

void TKorbsSkinButton::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton)
        return;
    // The focus comes first; a button that cannot take it drops the press, and the later release
    // then finds FEnfonceSouris unset.
    if (FCanFocused && !hasFocus()) {
        if (!PeutPrendreFocus())
            return;
        setFocus(Qt::MouseFocusReason);
    }
    FEnfonceSouris = true;
    if (!FDown) {
        FSurvole = true;
        SetDown(true);
        // A group button clicks on the press, a plain one on the release.
        if (FGroupIndex != 0)
            Click();
    } else if (FGroupIndex != 0) {
        // Records that the button was down before this press. Without it, the release of the press
        // that lowered a toggle would raise it again.
        FDejaBas = true;
    }
}

void TKorbsSkinButton::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // Qt sends a double click in place of the second press; passing it on keeps rapid clicks from
    // being lost.
    mousePressEvent(AEvent);
}

void TKorbsSkinButton::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton || !FEnfonceSouris)
        return;
    FEnfonceSouris = false;
    const bool dedans = rect().contains(AEvent->position().toPoint());
    // Reads and clears the mark together, so it cannot reach a later click.
    const bool dejaBas = std::exchange(FDejaBas, false);
    if (FGroupIndex == 0) {
        // Raised before Click, so a handler sees Down() as false. A release outside raises the
        // button without a click.
        SetDown(false);
        if (dedans)
            Click();
    } else if (FDown && FAllowAllUp && dejaBas && dedans) {
        SetDown(false);
        Click();
    }
}

void TKorbsSkinButton::enterEvent(QEnterEvent*)
{
    FSurvole = true;
    // The face of a lowered group button does not depend on the mouse, so it needs no repaint.
    if (!(FGroupIndex != 0 && FDown))
        update();
}

void TKorbsSkinButton::leaveEvent(QEvent*)
{
    FSurvole = false;
    if (!(FGroupIndex != 0 && FDown))
        update();
}

void TKorbsSkinButton::keyPressEvent(QKeyEvent* AEvent)
{
    if (!FCanFocused) {
        // An ignored key travels on to the parent widgets.
        AEvent->ignore();
        return;
    }
    switch (AEvent->key()) {
    case Qt::Key_Space:
        // Space lowers the button and clicks on release; auto-repeat must not count as further
        // presses.
        if (!AEvent->isAutoRepeat())
            SetDown(true);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key counts as handled here, so it does not reach the window and click a second time
        // through eventFilter.
        Click();
        break;
    default:
        QWidget::keyPressEvent(AEvent);
    }
}

void TKorbsSkinButton::keyReleaseEvent(QKeyEvent* AEvent)
{
    if (FCanFocused && AEvent->key() == Qt::Key_Space && !AEvent->isAutoRepeat()) {
        SetDown(false);
        Click();
        return;
    }
    QWidget::keyReleaseEvent(AEvent);
}

void TKorbsSkinButton::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    update();
}

void TKorbsSkinButton::focusOutEvent(QFocusEvent* AEvent)
{
    QWidget::focusOutEvent(AEvent);
    // A plain button held down by space will not receive the key's release once the focus is gone;
    // it is raised here without a click.
    if (FDown && FGroupIndex == 0)
        SetDown(false);
    update();
}

// Keeps the event filter on the current top-level window. It runs on show and on a change of
// parent, as both can bring a new window, and leaves the old one first.
void TKorbsSkinButton::SuivreFenetre()
{
    QWidget* w = window();
    if (w == FFenetreSuivie)
        return;
    if (FFenetreSuivie)
        FFenetreSuivie->removeEventFilter(this);
    FFenetreSuivie = w;
    if (w && w != this)
        w->installEventFilter(this);
}

bool TKorbsSkinButton::event(QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        SuivreFenetre();
        break;
    case QEvent::Shortcut:
        // The event counts as handled even when the button cannot take the focus and so does not
        // click.
        if (static_cast<QShortcutEvent*>(AEvent)->shortcutId() == FShortcutId) {
            if (PeutPrendreFocus() && FCanFocused) {
                setFocus(Qt::ShortcutFocusReason);
                Click();
            }
            return true;
        }
        break;
    case QEvent::EnabledChange:
        // Clears the hover mark, so the button does not look hot when enabled again before the
        // mouse re-enters.
        if (!isEnabled())
            FSurvole = false;
        break;
    default:
        break;
    }
    return QWidget::event(AEvent);
}

bool TKorbsSkinButton::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    // The form's dialog keys: the keys no control of the form took.
    if (AObjet == FFenetreSuivie && AEvent->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(AEvent);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && FDefautActif && isEnabled()) {
            Click();
            // Returning true keeps the key from the window's own handling; a QDialog would
            // otherwise process Enter or Escape itself.
            return true;
        }
        if (k->key() == Qt::Key_Escape && FCancel && FCanFocused &&
            !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && PeutPrendreFocus()) {
            Click();
            return true;
        }
    }
    return QWidget::eventFilter(AObjet, AEvent);
}

} // namespace sorv

// Mouse, keyboard, drag ghost and title balloon of the list control.

#include "ui/lists/SorvListe.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace sorv {

namespace {

// Delays in milliseconds between the press and MinuterieEcoulee, which turns it into a drag. The
// long one lets an ordinary click select a row without starting a deletion drag. The pointer can
// also cut the wait short in mouseMoveEvent.
constexpr int MsSuppression = 400;
constexpr int MsDeplacement = 10;
// Twelve spaces stand in when SurAccederInfoFantome gives no text.
const QString TexteFantomeVide = QString(12, QLatin1Char(' '));

} // namespace

// ------------------------------------------------------------ selection rules

void TSorvCustomAbstractList::SelectionnerSeule(TListCoord ACellule)
{
    // Title rows, rows past the end and a refusal by RequeteSelection leave the old selection in
    // place, and nobody is notified.
    if (ACellule.Y < FFixedRows || ACellule.Y >= FRowCount || !RequeteSelection(ACellule))
        return;
    TypeEnsembleCardinal s;
    // FSelection holds data line numbers, not grid rows. LigneDonnee converts from the row and
    // RowDeLigne converts back, so the two must not be mixed.
    s.Add(uint32_t(LigneDonnee(ACellule.Y)));
    AppliquerSelection(s);
    NotifierSelection();
}

// Toggles one line on a copy of the selection, then applies the copy. Adding needs the consent of
// RequeteSelection, removing does not; a refused addition still applies the unchanged set and
// notifies. The row is not range-checked here: Presser calls this only for rows from FFixedRows
// on.
void TSorvCustomAbstractList::BasculerLigne(TListCoord ACellule)
{
    const uint32_t l = uint32_t(LigneDonnee(ACellule.Y));
    TypeEnsembleCardinal s = FSelection;
    if (s.Contains(l))
        s.Remove(l);
    else if (RequeteSelection(ACellule))
        s.Add(l);
    AppliquerSelection(s);
    NotifierSelection();
}

void TSorvCustomAbstractList::SelectionnerPlage(TListCoord ACellule)
{
    const uint32_t pressee = uint32_t(LigneDonnee(ACellule.Y));
    if (FSelection.Count() == 0 || FSelection.Contains(pressee))
        return;
    const uint32_t lo = FSelection.GetVal(0), hi = FSelection.GetVal(FSelection.Count() - 1);
    const uint32_t debut = pressee > hi ? lo : pressee, fin = pressee > hi ? pressee : hi;
    TypeEnsembleCardinal s;
    // The set is rebuilt from nothing and RequeteSelection is asked for each line, so a refused
    // line leaves a hole in the range instead of stopping it. The request takes a grid row, hence
    // the conversion back from the line number.
    for (uint32_t l = debut; l <= fin; ++l)
        if (RequeteSelection({ACellule.X, RowDeLigne(int(l))}))
            s.Add(l);
    AppliquerSelection(s);
    NotifierSelection();
}

// ------------------------------------------------------------ mouse

void TSorvCustomAbstractList::mousePressEvent(QMouseEvent* AEvent)
{
    Presser(AEvent, false);
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so it has to go
// through the same path or that press would be lost.
void TSorvCustomAbstractList::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    Presser(AEvent, true);
}

// Tries the meanings of a press in order of priority: open editor, cell input, balloon, sizing
// edges, double-click editing, title and fixed cells, then data cells. Each early return also
// skips OnMouseDown, SetCurrent and OnDblClick, so moving a block changes which events the owner
// receives.
void TSorvCustomAbstractList::Presser(QMouseEvent* AEvent, bool ADouble)
{
    try {
        // While an editor is open, the press serves only to end the input; it neither selects nor
        // drags.
        if (IControleDynamiqueSaisie* editeur = ControleDynamiqueSaisie()) {
            editeur->TerminerSaisie(true);
            return;
        }
        if (FSaisieCellule) {
            setFocus(Qt::MouseFocusReason);
            return;
        }
        if (AEvent->button() == Qt::LeftButton && FBulleAffichee)
            return;
        // A click ends the incremental search, so the next typed character starts a new text.
        FTexteRecherche.clear();
        if (focusPolicy() != Qt::NoFocus && isEnabled()) {
            setFocus(Qt::MouseFocusReason);
            // Another control kept the focus (a handler refused it): nothing more.
            if (window()->focusWidget() && window()->focusWidget() != this)
                return;
        }
        // Cells, axis positions and gesture positions are all relative to the client zone, so the
        // widget position is shifted first. The move and release handlers apply the same shift and
        // must stay in step with this one.
        const QPoint client = AEvent->position().toPoint() - ZoneClient().topLeft();
        const TListCoord cellule = MouseToCell(client);
        if (AEvent->button() == Qt::RightButton) {
            // The right button shows the full title text in a balloon and never touches the
            // selection. The balloon lasts until the release, which mouseReleaseEvent takes for
            // itself.
            if (ShowSorvHint && cellule.Y >= 0 && cellule.Y < FFixedRows && !EstLigneCreation(cellule.Y)) {
                const QString texte = TexteHintCellule(cellule.X, cellule.Y);
                if (!texte.trimmed().isEmpty())
                    AfficherBulle(cellule.X, cellule.Y, texte);
            }
            return;
        }
        if (AEvent->button() != Qt::LeftButton)
            return;

        // Sizing and moving zones.
        const TAxeGrille ac = AxeColonnes(), al = AxeLignes();
        // Edges are tested before cells because the grab zone overlaps them; otherwise a press on
        // an edge would start a column move. The edge is start plus width: a column at 100 that is
        // 60 wide is grabbed around 160. A column refused by PeutRetaillerColonne is passed over
        // and the search goes on; with no callback, sizing is allowed.
        if (AOption(TListOption::goColSizing) && client.y() < al.FrontiereFixe()) {
            for (int c = 0; c < FColCount; ++c) {
                int x = 0, w = 0;
                if (ac.Position(c, x, w) && DansZoneRetaille(client.x(), x + w, ac.Ligne) &&
                    (!PeutRetaillerColonne || PeutRetaillerColonne(this, c))) {
                    FGeste = TGeste::RetailleColonne;
                    FGesteIndex = c;
                    FGestePos = client.x();
                    update();
                    return;
                }
            }
        }
        // Same search for row bottoms, limited to the fixed columns so that presses among the data
        // keep selecting.
        if (AOption(TListOption::goColSizing) && client.x() < ac.FrontiereFixe()) {
            for (int r = 0; r < FRowCount; ++r) {
                int y = 0, h = 0;
                if (al.Position(r, y, h) && DansZoneRetaille(client.y(), y + h, al.Ligne)) {
                    FGeste = TGeste::RetailleLigne;
                    FGesteIndex = r;
                    FGestePos = client.y();
                    update();
                    return;
                }
            }
        }
        if (cellule.X < 0 || cellule.Y < 0)
            return;
        const Qt::KeyboardModifiers mods = AEvent->modifiers();
        const bool donnee = cellule.Y >= FFixedRows;
        // A double click without modifiers opens the editor. A line that is already selected keeps
        // the whole selection; otherwise it becomes the only one first. The return means
        // OnDblClick is not raised in this case.
        if (ADouble && mods == Qt::NoModifier && donnee && ASorvOption(TSorvOption::AvecModification) && Editable) {
            if (!FSelection.Contains(uint32_t(LigneDonnee(cellule.Y))))
                SelectionnerSeule(cellule);
            LancerModification(cellule);
            return;
        }
        // Title and fixed cells: the creation row comes first, then the start of a row or column
        // move. A press that starts none of these goes on to the focus and OnMouseDown below.
        if (cellule.X < FFixedCols || !donnee) {
            if (EstLigneCreation(cellule.Y) && Editable) {
                LancerCreation(cellule);
                return;
            }
            if (donnee && cellule.X < FFixedCols && AOption(TListOption::goRowMoving)) {
                FGeste = TGeste::DeplaceLigne;
                // Source and target start equal, so a release without movement moves nothing.
                FGesteIndex = FGesteCible = cellule.Y;
                return;
            }
            // Only columns between the left and right fixed ones can be picked up. No target is
            // known yet, so the callback gets the same column twice.
            if (!donnee && cellule.X >= FFixedCols && cellule.X < FColCount - FRightFixedCols &&
                AOption(TListOption::goColMoving) && (!PeutDeplacerColonne || PeutDeplacerColonne(this, cellule.X, cellule.X))) {
                FGeste = TGeste::DeplaceColonne;
                FGesteIndex = FGesteCible = cellule.X;
                return;
            }
        } else {
            // Each press on a data cell starts from a clean mode; only the branches that arm a
            // drag set it again.
            FMode = MODE_AUCUN;
            FOptions = (FOptions | Go(TListOption::goRangeSelect)) & ~Go(TListOption::goEditing);
            const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier,
                       shift = mods & Qt::ShiftModifier;
            // Ctrl+Alt must be tested before Ctrl alone, or it would toggle the line. This
            // combination never changes the selection, even when AvecDeplacement is off.
            if (ctrl && alt) {
                if (ASorvOption(TSorvOption::AvecDeplacement)) {
                    FMode = MODE_DEPLACEMENT;
                    DemarrerMinuterie(MsDeplacement, AEvent->globalPosition().toPoint(), cellule);
                }
            } else if (shift && ASorvOption(TSorvOption::AvecMultiSelec)) {
                // SelectionnerPlage needs an existing selection to extend from.
                SelectionnerPlage(cellule);
            } else if ((ctrl || ASorvOption(TSorvOption::AvecToggle)) &&
                       (ASorvOption(TSorvOption::AvecMultiSelec) ||
                        FSelection.Contains(uint32_t(LigneDonnee(cellule.Y))))) {
                // Without AvecMultiSelec, only a line already selected gets here, so toggling can
                // only clear it. An unselected line goes to SelectionnerSeule, which keeps the
                // selection to one line.
                BasculerLigne(cellule);
            } else {
                SelectionnerSeule(cellule);
                // Only a plain press arms the deletion drag. The timer merely prepares it; the row
                // is deleted only if it is later released outside the list.
                if (Editable && ASorvOption(TSorvOption::AvecSuppression)) {
                    FMode = MODE_SUPPRESSION;
                    DemarrerMinuterie(MsSuppression, AEvent->globalPosition().toPoint(), cellule);
                }
            }
            if (OnClick)
                OnClick(this);
        }
        if (!FBulleAffichee)
            setFocus(Qt::MouseFocusReason);
        if (OnMouseDown)
            OnMouseDown(this, AEvent);
        if (donnee && cellule.X >= FFixedCols)
            SetCurrent(cellule, !(mods & Qt::ShiftModifier));
        if (ADouble && OnDblClick)
            OnDblClick(this);
    } catch (const std::exception& e) {
        // No exception leaves an event handler.
        qWarning("list: %s", e.what());
    }
}

void TSorvCustomAbstractList::mouseMoveEvent(QMouseEvent* AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    const QPoint client = pos - ZoneClient().topLeft();
    const QPoint ecran = AEvent->globalPosition().toPoint();
    // Moving more than 5 pixels on either axis starts the drag without waiting for the timer. From
    // (100, 100), reaching (106, 100) starts it and (105, 105) does not. The ghost then exists for
    // the block below within the same event.
    if (FMinuterie && FMinuterie->isActive()) {
        if (std::abs(ecran.x() - FPointPression.x()) > 5 || std::abs(ecran.y() - FPointPression.y()) > 5)
            MinuterieEcoulee();
    }
    if (FFantomeAffiche && FFantome) {
        const TListCoord cellule = MouseToCell(client);
        // The text is requested only when the pointer enters another cell, not at every pixel.
        if (ShowSorvLigne && SurAccederInfoFantome && cellule != FDerniereCelluleFantome) {
            FDerniereCelluleFantome = cellule;
            FFantome->hide();
            const QString t = SurAccederInfoFantome(this, cellule.X, cellule.Y);
            FFantome->SetTexte(t.isEmpty() ? TexteFantomeVide : t);
            FFantome->show();
        }
        PlacerCouleursFantome(ecran);
        return;
    }
    if (FGeste != TGeste::Aucun) {
        if (FGeste == TGeste::RetailleColonne || FGeste == TGeste::RetailleLigne) {
            // Only the pointer position is recorded while sizing; the width or height itself is
            // set on release.
            FGestePos = FGeste == TGeste::RetailleColonne ? client.x() : client.y();
            update();
        } else {
            const TListCoord c = MouseToCell(client);
            // Over the fixed cells the last valid target is kept, so a drop there uses it.
            if (FGeste == TGeste::DeplaceColonne && c.X >= FFixedCols)
                FGesteCible = c.X;
            if (FGeste == TGeste::DeplaceLigne && c.Y >= FFixedRows)
                FGesteCible = c.Y;
        }
        return;
    }
    const TListCoord cellule = MouseToCell(client);
    // Cursor over sizing zones and title cells with a hint.
    bool zone = false;
    if (AOption(TListOption::goColSizing)) {
        const TAxeGrille ac = AxeColonnes(), al = AxeLignes();
        if (client.y() < al.FrontiereFixe())
            for (int c = 0; c < FColCount && !zone; ++c) {
                int x = 0, w = 0;
                if (ac.Position(c, x, w) && DansZoneRetaille(client.x(), x + w, ac.Ligne)) {
                    setCursor(Qt::SplitHCursor);
                    zone = true;
                }
            }
        if (!zone && client.x() < ac.FrontiereFixe())
            for (int r = 0; r < FRowCount && !zone; ++r) {
                int y = 0, h = 0;
                if (al.Position(r, y, h) && DansZoneRetaille(client.y(), y + h, al.Ligne)) {
                    setCursor(Qt::SplitVCursor);
                    zone = true;
                }
            }
    }
    if (zone)
        return;
    const bool titre = cellule.Y >= 0 && cellule.Y < FFixedRows && !EstLigneCreation(cellule.Y);
    const QString texte = ShowSorvHint && titre ? TexteHintCellule(cellule.X, cellule.Y) : QString();
    if (ShowSorvHint && !texte.trimmed().isEmpty()) {
        // The normal cursor is saved only on entering a hint title. Saving it at each move would
        // store HintCursor itself, and the normal cursor could not be restored.
        if (!FCurseurHint) {
            FNormalCursor = cursor();
            FCurseurHint = true;
        }
        setCursor(HintCursor);
    } else {
        FCurseurHint = false;
        setCursor(FNormalCursor);
    }
    // While the balloon is up it follows the titles: another text shows it again on the new cell,
    // and no text hides it. A hidden balloon does not come back until the next right press,
    // because this block needs FBulleAffichee.
    if (FBulleAffichee && FBulle) {
        if (!texte.trimmed().isEmpty()) {
            if (texte != FBulle->Texte())
                AfficherBulle(cellule.X, cellule.Y, texte);
        } else {
            FBulle->hide();
            FBulle->SetTexte(QString());
            FBulleAffichee = false;
            if (!rect().contains(pos))
                FermerBulle();
        }
    }
}

void TSorvCustomAbstractList::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // FBulle is tested as well because the balloon may be hidden but still exist; closing it
    // restores the hints.
    if (AEvent->button() == Qt::RightButton && (FBulleAffichee || FBulle)) {
        FermerBulle();
        return; // this release is the balloon's
    }
    if (OnMouseUp)
        OnMouseUp(this, AEvent);
    if (AEvent->button() != Qt::LeftButton)
        return;
    const QPoint pos = AEvent->position().toPoint();
    const QPoint client = pos - ZoneClient().topLeft();
    QWidget* forme = window();
    const bool formeActive = forme && forme->isActiveWindow();
    // A release before the timer fires must cancel it, or a ghost would appear with no button
    // held.
    ArreterMinuterie();
    if (FFantome) {
        FermerFantome();
        // The mode is copied and cleared before the notification, so a handler that comes back
        // into the list finds no drag in progress.
        const int mode = FMode;
        FMode = MODE_AUCUN;
        // Releasing inside the list cancels a deletion. A move is notified wherever it ends, with
        // the client position for the receiver to interpret.
        if (mode == MODE_SUPPRESSION && !rect().contains(pos))
            NotifierSuppression();
        else if (mode == MODE_DEPLACEMENT)
            NotifierDeplacement(AEvent->button(), AEvent->modifiers(), client.x(), client.y());
    } else if (FGeste != TGeste::Aucun) {
        const TGeste geste = FGeste;
        FGeste = TGeste::Aucun;
        int debut = 0, taille = 0;
        if (geste == TGeste::RetailleColonne && AxeColonnes().Position(FGesteIndex, debut, taille)) {
            // The new size runs from the start of the column to the pointer: a start at 100 and a
            // release at 180 give 80. Results of 1 or less are ignored, so a column cannot be
            // dragged down to nothing.
            const int nouvelle = client.x() - debut;
            if (nouvelle > 1)
                SetColWidths(FGesteIndex, nouvelle);
        } else if (geste == TGeste::RetailleLigne && AxeLignes().Position(FGesteIndex, debut, taille)) {
            const int nouvelle = client.y() - debut;
            if (nouvelle > 1)
                SetRowHeights(FGesteIndex, nouvelle);
        } else if (geste == TGeste::DeplaceColonne && FGesteCible != FGesteIndex) {
            // Stored widths and tab stops follow their column, otherwise they would apply to its
            // neighbour. An empty list has nothing to reorder.
            if (!FColWidths.isEmpty())
                FColWidths.move(FGesteIndex, FGesteCible);
            if (!FTabStops.isEmpty())
                FTabStops.move(FGesteIndex, FGesteCible);
            ColumnMoved(FGesteIndex, FGesteCible);
        } else if (geste == TGeste::DeplaceLigne && FGesteCible != FGesteIndex) {
            if (!FRowHeights.isEmpty())
                FRowHeights.move(FGesteIndex, FGesteCible);
            RowMoved(FGesteIndex, FGesteCible);
        }
        update();
    } else if (FMode == MODE_SUPPRESSION || FMode == MODE_DEPLACEMENT) {
        // The button came up before any ghost existed, so it was a simple click and the armed drag
        // is forgotten.
        FMode = MODE_AUCUN;
    }
    // If the window was active before the ghost closed and the notifications ran, and no longer
    // is, it is activated again.
    if (formeActive && !forme->isActiveWindow())
        forme->activateWindow();
}

void TSorvCustomAbstractList::enterEvent(QEnterEvent*)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TSorvCustomAbstractList::leaveEvent(QEvent*)
{
    // A row dragged out of the list keeps its ghost until the release, which
    // decides; the ghost goes when no button is held.
    if (FFantome && !(QApplication::mouseButtons() & Qt::LeftButton) && FMode != MODE_SUPPRESSION &&
        FMode != MODE_DEPLACEMENT)
        FermerFantome();
    // A balloon hidden by mouseMoveEvent still holds the hints suspended, so leaving the list
    // closes it for good.
    if (FBulle && !FBulleAffichee)
        FermerBulle();
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TSorvCustomAbstractList::focusOutEvent(QFocusEvent* AEvent)
{
    // The drag is abandoned: nothing is deleted or moved.
    if (FFantome && FFantome->isVisible() && !FFantome->hasFocus()) {
        // Timer, ghost and mode are all cleared, so the release that follows finds nothing to
        // conclude.
        ArreterMinuterie();
        FermerFantome();
        if (FMode == MODE_SUPPRESSION || FMode == MODE_DEPLACEMENT)
            FMode = MODE_AUCUN;
    }
    QWidget::focusOutEvent(AEvent);
}

void TSorvCustomAbstractList::contextMenuEvent(QContextMenuEvent* AEvent)
{
    const TListCoord c = MouseToCell(AEvent->pos() - ZoneClient().topLeft());
    // The menu opens only for a mouse request on a selected data row. Other requests, including
    // those from the keyboard, are accepted without a menu so that they do not reach the parent.
    const bool surSelection = AEvent->reason() == QContextMenuEvent::Mouse && c.Y >= FFixedRows &&
                              FSelection.Contains(uint32_t(LigneDonnee(c.Y)));
    if (!surSelection) {
        AEvent->accept();
        return;
    }
    if (PopupMenu) {
        PopupMenu->popup(AEvent->globalPos());
        AEvent->accept();
    } else {
        AEvent->ignore(); // the parent decides
    }
}

// ------------------------------------------------------------ drag ghost

void TSorvCustomAbstractList::DemarrerMinuterie(int AMs, QPoint AEcran, TListCoord ACellule)
{
    // At most one timer exists at a time. The press point and cell are kept because the ghost is
    // created later, when the event is gone.
    ArreterMinuterie();
    FPointPression = AEcran;
    FCellulePression = ACellule;
    FMinuterie = new QTimer(this);
    FMinuterie->setSingleShot(true);
    connect(FMinuterie, &QTimer::timeout, this, [this] { MinuterieEcoulee(); });
    FMinuterie->start(AMs);
}

void TSorvCustomAbstractList::ArreterMinuterie()
{
    if (!FMinuterie)
        return;
    FMinuterie->stop();
    // Deletion is deferred because this can run inside the timer's own timeout signal, through
    // MinuterieEcoulee; deleting the sender there would be invalid.
    FMinuterie->deleteLater();
    FMinuterie = nullptr;
}

// Reached from the timeout or early from mouseMoveEvent. The timer is stopped first so that the
// other path cannot start the drag a second time.
void TSorvCustomAbstractList::MinuterieEcoulee()
{
    ArreterMinuterie();
    try {
        // Each mode asks its own permission, and any other mode ends here. After a refusal FMode
        // stays set without a ghost, and the release clears it.
        if (FMode == MODE_SUPPRESSION ? !RequeteSuppression(FCellulePression)
                                      : (FMode != MODE_DEPLACEMENT || !RequeteDeplacement(FCellulePression)))
            return;
        SuspendreHints();
        LibererFantome(FFantome);
        FFantome = new TFantome;
        FFantome->Encadre = false;
        FFantome->AvecPointe = false;
        FFantome->SansBordure = true;
        FFantome->StyleBulle = FCouleursSkin;
        FFantome->SetTexte(QStringLiteral("Sélection"));
        FFantome->SetCouleurs(FMode == MODE_SUPPRESSION ? clRouge : clVert, clBlanc);
        FFantome->resize(FDefaultColWidth + (FCouleursSkin ? 16 : 0), FDefaultRowHeight);
        FFantome->setFont(font());
        const QString t =
            SurAccederInfoFantome ? SurAccederInfoFantome(this, FCellulePression.X, FCellulePression.Y) : QString();
        FFantome->SetTexte(t.isEmpty() ? TexteFantomeVide : t);
        FFantome->raise();
        FDerniereCelluleFantome = FCellulePression;
        // From here on mouseMoveEvent gives every move to the ghost, ahead of gestures and
        // cursors.
        FFantomeAffiche = true;
        MontrerFantome(FPointPression);
    } catch (const std::exception& e) {
        qWarning("list: %s", e.what());
    }
}

void TSorvCustomAbstractList::MontrerFantome(QPoint AEcran)
{
    PlacerCouleursFantome(AEcran);
}

void TSorvCustomAbstractList::PlacerCouleursFantome(QPoint AEcran)
{
    if (!FFantome)
        return;
    const QPoint local = mapFromGlobal(AEcran);
    if (ShowSorvLigne && SurAccederInfoFantome) {
        ColorerFantomeSelonPosition(FFantome, AEcran, local, width(), height());
    } else {
        // The current colours are passed as starting values to SurAccederCouleursFantome. Without
        // a handler the ghost is navy over the client zone; elsewhere it is red for a deletion and
        // green for a move, which shows what a release would do.
        TColor fond = FFantome->CouleurFond(), forme = FFantome->CouleurForme();
        if (SurAccederCouleursFantome) {
            SurAccederCouleursFantome(this, fond, forme);
        } else {
            fond = ZoneClient().contains(local) ? clNavy : (FMode == MODE_SUPPRESSION ? clRouge : clVert);
            forme = clBlanc;
        }
        FFantome->SetCouleurs(fond, forme);
        PlacerFantome(FFantome, AEcran, false);
    }
    FFantome->show();
}

void TSorvCustomAbstractList::FermerFantome()
{
    // Hints are restored only if a ghost existed, to match the suspension made when it was
    // created.
    const bool avait = FFantome != nullptr;
    LibererFantome(FFantome);
    FFantomeAffiche = false;
    if (avait)
        RestaurerHints();
}

// ------------------------------------------------------------ title balloon

void TSorvCustomAbstractList::AfficherBulle(int ACol, int ARow, const QString& ATexte)
{
    SuspendreHints();
    // The balloon is created once and reused from title to title; its font, size and skin style
    // are fixed at that moment, while text and place are set at each call.
    if (!FBulle) {
        FBulle = new TFantome;
        FBulle->AvecPointe = true;
        FBulle->AuDessus = true;
        FBulle->Encadre = false;
        FBulle->SansBordure = true;
        FBulle->StyleBulle = FCouleursSkin;
        QFont f(QStringLiteral("Arial"));
        // Qt returns -1 as the point size of a font defined in pixels, so 8 is used then.
        f.setPointSize(font().pointSize() > 0 ? font().pointSize() : 8);
        FBulle->setFont(f);
        FBulle->SetCouleurs(FCouleursSkin ? clBlanc : clInfoJaune, clNoir);
        if (FCouleursSkin)
            FBulle->resize(FDefaultColWidth + 21, FDefaultRowHeight + 5);
        else
            FBulle->resize(FDefaultColWidth, FDefaultRowHeight);
    }
    FBulle->SetTexte(ATexte);
    FBulle->raise();
    const QRect cellule = CellRect(ACol, ARow).translated(ZoneClient().topLeft());
    QPoint ref;
    // With a skin, the reference point is the middle of the cell's top edge, raised by the balloon
    // height. Otherwise it lies just under the cell, below the grid line. A list too low for its
    // title rows plus one more uses the cell's top: with one title row of 20, that means under 40
    // pixels.
    if (FCouleursSkin) {
        ref = mapToGlobal(QPoint(cellule.left() + (cellule.right() - cellule.left()) / 2, cellule.top()));
        ref.ry() -= FBulle->height();
    } else if (height() < (FFixedRows + 1) * FDefaultRowHeight) {
        ref = mapToGlobal(cellule.topLeft());
    } else {
        ref = mapToGlobal(cellule.topLeft() + QPoint(0, cellule.height() + AxeLignes().Ligne));
    }
    PlacerFantome(FBulle, ref, true);
    FBulle->show();
    FBulle->update();
    FBulleAffichee = true;
}

void TSorvCustomAbstractList::FermerBulle()
{
    const bool avait = FBulle != nullptr;
    LibererFantome(FBulle);
    FBulleAffichee = false;
    if (avait)
        RestaurerHints();
}

// ------------------------------------------------------------ keyboard

int TSorvCustomAbstractList::LigneReference() const
{
    // Keyboard moves start from the first selected line, and from the current row only when
    // nothing is selected.
    return FSelection.Count() > 0 ? RowDeLigne(int(FSelection.GetVal(0))) : FCurrent.Y;
}

void TSorvCustomAbstractList::FinTouche(int ANouveauRow, bool AShift)
{
    SetTopLeft(FTopLeft);
    // A key that changes the current row raises OnClick, as a press on a data cell does. Nothing
    // happens while PeutEditer is true or when the row is out of range.
    if (ANouveauRow != FCurrent.Y && !PeutEditer() && ANouveauRow >= 0 && ANouveauRow < FRowCount) {
        SetCurrent({FCurrent.X, ANouveauRow}, !AShift);
        if (OnClick)
            OnClick(this);
    }
    setFocus();
}

// Returns true when the key is used up; keyPressEvent then skips OnKeyPress and the text search.
bool TSorvCustomAbstractList::TouchePressee(QKeyEvent* AEvent)
{
    const int k = AEvent->key();
    const bool ctrl = AEvent->modifiers() & Qt::ControlModifier;
    const bool shift = AEvent->modifiers() & Qt::ShiftModifier;
    // With Ctrl, keys move the current cell or scroll without going through SelectionnerSeule.
    if (ctrl) {
        switch (k) {
        case Qt::Key_PageUp: SetCurrent({FCurrent.X, FTopLeft.Y}, !shift); return true;
        case Qt::Key_PageDown: SetCurrent({FCurrent.X, std::max(FTopLeft.Y, AxeLignes().DernierVisible())}, !shift); return true;
        case Qt::Key_End: SetCurrent({FColCount - 1, FRowCount - 1}, !shift); return true;
        case Qt::Key_Home: SetCurrent({FFixedCols, FFixedRows}, !shift); return true;
        case Qt::Key_Up: SetTopRow(FTopLeft.Y - 1); return true;
        case Qt::Key_Down: SetTopRow(FTopLeft.Y + 1); return true;
        default: return false;
        }
    }
    const int ref = LigneReference();
    // At least one row, so the page keys still move when no row counts as visible.
    const int page = std::max(1, VisibleRowCount());
    int nouveau = ref;
    bool deplace = false;
    switch (k) {
    case Qt::Key_Escape:
        if (PeutEditer() && FMode == MODE_CREATION)
            NotifierSelection();
        return true;
    case Qt::Key_Delete:
        // Permission is asked once, for the first selected line, and a single notification then
        // covers the selection. The key is used up even when refused.
        if (FSelection.Count() > 0 && RequeteSuppression({FFixedCols, RowDeLigne(int(FSelection.GetVal(0)))}))
            NotifierSuppression();
        return true;
    // Pages stop at the data limits: with one title row, 50 rows and a page of 10, row 5 goes up
    // to 1 or down to 15.
    case Qt::Key_PageUp: nouveau = std::max(FFixedRows, ref - page); deplace = true; break;
    case Qt::Key_PageDown: nouveau = std::min(FRowCount - 1, ref + page); deplace = true; break;
    case Qt::Key_Home: nouveau = FFixedRows; deplace = true; break;
    case Qt::Key_End: nouveau = FRowCount - 1; deplace = true; break;
    case Qt::Key_Up: if (ref > FFixedRows) nouveau = ref - 1; deplace = true; break;
    case Qt::Key_Down:
        // With nothing selected, Down stays on the reference row, so the first press selects it
        // and the next one moves on: from current row 4, it selects 4, then 5.
        if (FSelection.Count() > 0 && ref < FRowCount - 1)
            nouveau = ref + 1;
        deplace = true;
        break;
    default: return false;
    }
    // Without data rows the targets computed above would fall on a title, so the key stops here.
    if (FFixedRows >= FRowCount)
        return true;
    if (deplace && (nouveau != ref || FSelection.Count() == 0)) {
        FTexteRecherche.clear();
        SelectionnerSeule({std::max(FCurrent.X, FFixedCols), nouveau});
        if (nouveau < FTopLeft.Y || nouveau > AxeLignes().DernierVisible())
            SetTopRow(nouveau);
    }
    FinTouche(nouveau, shift);
    return true;
}

void TSorvCustomAbstractList::CaracterePresse(QKeyEvent* AEvent)
{
    const int k = AEvent->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && PeutEditer())
        return;
    if (!SurParseur)
        return;
    const QString t = AEvent->text();
    const bool retour = k == Qt::Key_Backspace;
    // Only a single printable character feeds the search; keys that produce no text are dropped.
    // Backspace is let through to shorten it.
    if (!retour && (t.size() != 1 || !(t[0].isLetterOrNumber() || t[0].isPunct() || t[0] == QLatin1Char(' ') ||
                                        t[0].isSymbol())))
        return;
    const qint64 maintenant = Horloge ? Horloge() : 0;
    // A pause of more than 1000 starts a new text: keys at 5000 and 5800 combine, one at 6900
    // starts again. Without Horloge the time stays at 0 and pauses do not count.
    if (maintenant - FDerniereTouche > 1000)
        FTexteRecherche.clear();
    if (retour)
        FTexteRecherche.chop(1);
    else
        FTexteRecherche += t;
    FDerniereTouche = maintenant;
    const int r = SurParseur(this, FTexteRecherche);
    int cible = LigneReference();
    if (r >= 0 && FRowCount > FFixedRows) {
        // SurParseur numbers data rows from 1, and a negative result means no match. With two
        // title rows, 3 gives row 4; 0 or a number too large is brought back to the first or last
        // data row.
        cible = std::clamp(r + FFixedRows - 1, FFixedRows, FRowCount - 1);
        if (cible != LigneReference() || FSelection.Count() == 0) {
            SelectionnerSeule({std::max(FCurrent.X, FFixedCols), cible});
            MettreLigneEnVue(cible);
        }
    }
    if (FRowCount > FFixedRows)
        FinTouche(cible, false);
}

void TSorvCustomAbstractList::keyPressEvent(QKeyEvent* AEvent)
{
    try {
        // The owner sees the key before the list acts on it, so its handler may already have
        // changed the selection or current row.
        if (OnKeyDown)
            OnKeyDown(this, AEvent);
        if (TouchePressee(AEvent))
            return;
        if (OnKeyPress)
            OnKeyPress(this, AEvent);
        CaracterePresse(AEvent);
    } catch (const std::exception& e) {
        qWarning("list: %s", e.what());
    }
    // Keys the list has no use for are accepted too, so they do not travel up to the parent
    // widget.
    AEvent->accept();
}

} // namespace sorv

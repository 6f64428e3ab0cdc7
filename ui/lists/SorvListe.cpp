/*
 * Implements a scrollable grid widget whose rows come from the host through callbacks. AxeColonnes
 * and AxeLignes build a TAxeGrille from the current fields on demand, and scrolling, hit tests and
 * painting take their geometry from it. Scroll actions end in SetTopLeft, or in a pixel offset
 * when there is a single column; both refresh the bars and ask for a repaint. Painting works band
 * by band and steps the host's current record along with the rows. The selection is a set of line
 * numbers, separate from the current cell.
 */
#include "ui/lists/SorvListe.h"

#include "ui/lists/Curseurs.h"
#include "ui/lists/TexteCellule.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace sorv {

namespace {

constexpr int TailleMaxGrille = 134217725;

// The frame takes two pixels on each side, enough for the two nested edge lines that paintEvent
// draws at the top and left.
int Bord(bool ASingle)
{
    return ASingle ? 2 : 0;
}

} // namespace

TSorvCustomAbstractList::TSorvCustomAbstractList(QWidget* AParent) : QWidget(AParent)
{
    // Qt does not erase the background for this widget, so paintEvent has to fill the client area
    // itself, including what lies beyond the cells.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Move events are wanted even when no button is held.
    setMouseTracking(true);
    FBarreV = new QScrollBar(Qt::Vertical, this);
    FBarreH = new QScrollBar(Qt::Horizontal, this);
    FBarreV->hide();
    FBarreH->hide();
    // Clicking a bar must not give it the keyboard focus in place of the list.
    FBarreV->setFocusPolicy(Qt::NoFocus);
    FBarreH->setFocusPolicy(Qt::NoFocus);
    // Qt emits actionTriggered after adjusting the slider position but before updating the value,
    // so the handlers read and correct the slider position.
    connect(FBarreV, &QScrollBar::actionTriggered, this, [this](int a) { DefilementVertical(a); });
    connect(FBarreH, &QScrollBar::actionTriggered, this, [this](int a) { DefilementHorizontal(a); });
    // -1 is not a Qt slider action. It marks the end of a drag and applies the final position even
    // when goThumbTracking is off.
    connect(FBarreV, &QScrollBar::sliderReleased, this, [this] { DefilementVertical(-1); });
    connect(FBarreH, &QScrollBar::sliderReleased, this, [this] { DefilementHorizontal(-1); });
    FChrono.start();
    Horloge = [this] { return FChrono.elapsed(); };
    FConteneur = GetConteneur(this);
    FNormalCursor = cursor();
    HintCursor = CurseurEcran(crCurseurClicDroit);
    resize(5 * 64, 5 * 19);
}

TSorvCustomAbstractList::~TSorvCustomAbstractList()
{
    ArreterMinuterie();
    LibererFantome(FFantome);
    LibererFantome(FBulle);
}

// Climbs from the parent to the nearest window or widget whose SorvConteneur property is true. The
// list itself is not a candidate, and a control of another type, or a chain without a match, gives
// null.
QWidget* TSorvCustomAbstractList::GetConteneur(QWidget* AControle)
{
    if (!dynamic_cast<TSorvCustomAbstractList*>(AControle))
        return nullptr;
    for (QWidget* w = AControle->parentWidget(); w; w = w->parentWidget())
        if (w->isWindow() || w->property("SorvConteneur").toBool())
            return w;
    return nullptr;
}

// ------------------------------------------------------------ grid sizes

void TSorvCustomAbstractList::Redimensionner(int ACols, int ARows)
{
    // Both counts are checked before a field changes, so a refused size leaves the grid as it was.
    if (qint64(ACols) > TailleMaxGrille || qint64(ARows) > TailleMaxGrille)
        throw EInvalidListOperation(SGrilleTropGrande);
    // When the columns no longer cover both fixed bands, all that remain become start columns.
    // Going down to 2 with 2 fixed on the left and 1 on the right leaves 2 and 0.
    if (ACols < FFixedCols + FRightFixedCols) {
        FFixedCols = ACols;
        FRightFixedCols = 0;
    }
    if (ARows < FFixedRows)
        FFixedRows = ARows;
    // An empty list means that each cell has the default size, so only lists already filled must
    // follow the count. New entries take the default.
    if (!FColWidths.isEmpty())
        FColWidths.resize(ACols, FDefaultColWidth);
    if (!FTabStops.isEmpty())
        FTabStops.resize(ACols, true);
    if (!FRowHeights.isEmpty())
        FRowHeights.resize(ARows, FDefaultRowHeight);
    FColCount = ACols;
    FRowCount = ARows;
    // The lower bound wins when the range is empty: borner(3, 2, 1) gives 2. std::clamp would not
    // allow a lower bound above the upper one, which happens here when all cells are fixed.
    auto borner = [](int v, int bas, int haut) { return std::max(bas, std::min(v, std::max(bas, haut))); };
    FTopLeft.X = borner(FTopLeft.X, FFixedCols, FColCount - 1);
    FTopLeft.Y = borner(FTopLeft.Y, FFixedRows, FRowCount - 1);
    FCurrent.X = borner(FCurrent.X, FFixedCols, FColCount - 1);
    FCurrent.Y = borner(FCurrent.Y, FFixedRows, FRowCount - 1);
    // The anchor joins the current cell, since its old position may no longer exist.
    FAnchor = FCurrent;
    MettreAJourBarres();
    update();
}

void TSorvCustomAbstractList::SetColCount(int AValeur)
{
    // A negative count becomes 1, while 0 is accepted as a grid without columns and first drops
    // both fixed bands.
    if (AValeur < 0)
        AValeur = 1;
    if (AValeur == 0) {
        FFixedCols = 0;
        FRightFixedCols = 0;
    }
    if (AValeur != FColCount)
        Redimensionner(AValeur, FRowCount);
}

void TSorvCustomAbstractList::SetRowCount(int AValeur)
{
    if (AValeur < 1)
        AValeur = 1;
    if (AValeur != FRowCount)
        Redimensionner(FColCount, AValeur);
    // Called even when the count is unchanged, so the handler also runs for an assignment of the
    // same value.
    RowCountChanged();
}

void TSorvCustomAbstractList::ReinitialiserPosition()
{
    // The top-left, current and anchor cells all restart at the first cell outside the start
    // bands, because the old ones may have become fixed.
    FTopLeft = FCurrent = FAnchor = TListCoord{FFixedCols, FFixedRows};
    FTexteRecherche.clear();
    MettreAJourBarres();
    update();
}

void TSorvCustomAbstractList::SetFixedCols(int AValeur)
{
    if (AValeur < 0)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    // At least one column must remain outside the fixed bands: with 5 columns and 1 fixed on the
    // right, 3 is accepted and 4 throws.
    if (AValeur + FRightFixedCols >= FColCount)
        throw EInvalidListOperation(SColonnesFixes);
    FFixedCols = AValeur;
    ReinitialiserPosition();
}

void TSorvCustomAbstractList::SetRightFixedCols(int AValeur)
{
    if (AValeur < 0)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    if (AValeur + FFixedCols > FColCount)
        throw EInvalidListOperation(SColonnesFixes);
    FRightFixedCols = AValeur;
    ReinitialiserPosition();
}

void TSorvCustomAbstractList::SetFixedRows(int AValeur)
{
    if (AValeur < 0)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    // Equality is accepted: SetSorvOptions relies on it to make the only row of a one-row grid
    // fixed.
    if (AValeur > FRowCount)
        throw EInvalidListOperation(SLignesFixes);
    FFixedRows = AValeur;
    ReinitialiserPosition();
}

void TSorvCustomAbstractList::SetDefaultColWidth(int AValeur)
{
    FDefaultColWidth = std::max(AValeur, FDefaultMinColWidth);
    // Dropping the individual widths brings all columns back to the new default, which is itself
    // held at or above the minimum.
    FColWidths.clear();
    ColWidthsChanged();
    update();
}

void TSorvCustomAbstractList::SetDefaultRowHeight(int AValeur)
{
    FDefaultRowHeight = AValeur;
    FRowHeights.clear();
    RowHeightsChanged();
    update();
}

void TSorvCustomAbstractList::SetDefaultMinColWidth(int AValeur)
{
    FDefaultMinColWidth = AValeur;
    // The minimum applies column by column, so the shared default is first spread into a full
    // list. Widths 20 and 64 with a minimum of 40 become 40 and 64.
    if (FColWidths.isEmpty())
        FColWidths = QList<int>(FColCount, FDefaultColWidth);
    for (int& w : FColWidths)
        w = std::max(w, AValeur);
    ColWidthsChanged();
}

void TSorvCustomAbstractList::SetListLineWidth(int AValeur)
{
    FListLineWidth = std::max(0, AValeur);
    MettreAJourBarres();
    update();
}

void TSorvCustomAbstractList::SetOptions(TListOptions AValeur)
{
    FOptions = AValeur;
    MettreAJourBarres();
    update();
}

void TSorvCustomAbstractList::SetScrollBars(TScrollStyle AValeur)
{
    FScrollBars = AValeur;
    MettreAJourBarres();
    update();
}

void TSorvCustomAbstractList::SetBorderStyle(TBorderStyle AValeur)
{
    FBorderSingle = AValeur == TBorderStyle::bsSingle;
    MettreAJourBarres();
    update();
}

void TSorvCustomAbstractList::SetCouleursSkin(bool AValeur)
{
    FCouleursSkin = AValeur;
    // Switching the skin off puts the plain colours back; switching it on leaves the colours
    // already set.
    if (!AValeur) {
        CouleurSelection = clHighlight;
        CouleurFondSkin = FColor;
        CouleurLignes = clSilver;
        CouleurLignesFixes = clNoir;
        CouleurPoliceFixe = CouleurPoliceCreation = FFontColor;
    }
    MettreAJourBarres();
    update();
}

int TSorvCustomAbstractList::ColWidths(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FColCount)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    return FColWidths.isEmpty() ? FDefaultColWidth : FColWidths.at(AIndex);
}

void TSorvCustomAbstractList::SetColWidths(int AIndex, int AValeur)
{
    if (AIndex < 0 || AIndex >= FColCount)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    // The list is filled at the first individual width, because an empty one stands for the
    // default everywhere.
    if (FColWidths.isEmpty())
        FColWidths = QList<int>(FColCount, FDefaultColWidth);
    AValeur = std::max(AValeur, FDefaultMinColWidth);
    // Compared after the minimum is applied, so asking for less than the minimum on a column
    // already there triggers no notification.
    if (FColWidths[AIndex] == AValeur)
        return;
    FColWidths[AIndex] = AValeur;
    ColWidthsChanged();
    update();
}

int TSorvCustomAbstractList::RowHeights(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FRowCount)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    return FRowHeights.isEmpty() ? FDefaultRowHeight : FRowHeights.at(AIndex);
}

void TSorvCustomAbstractList::SetRowHeights(int AIndex, int AValeur)
{
    if (AIndex < 0 || AIndex >= FRowCount)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    if (FRowHeights.isEmpty())
        FRowHeights = QList<int>(FRowCount, FDefaultRowHeight);
    if (FRowHeights[AIndex] == AValeur)
        return;
    FRowHeights[AIndex] = AValeur;
    RowHeightsChanged();
    update();
}

bool TSorvCustomAbstractList::TabStops(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FColCount)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    // As long as no stop has been set individually, each column counts as one.
    return FTabStops.isEmpty() ? true : FTabStops.at(AIndex);
}

void TSorvCustomAbstractList::SetTabStops(int AIndex, bool AValeur)
{
    if (AIndex < 0 || AIndex >= FColCount)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    if (FTabStops.isEmpty())
        FTabStops = QList<bool>(FColCount, true);
    FTabStops[AIndex] = AValeur;
}

// ------------------------------------------------------------ geometry

QRect TSorvCustomAbstractList::ZoneClient() const
{
    // isVisibleTo gives the state a bar will have once the list is shown, so the size is right
    // even before the window appears. The rectangle is in widget coordinates, while axis positions
    // start at its top left corner.
    const int b = Bord(FBorderSingle);
    const int w = width() - 2 * b - (FBarreV->isVisibleTo(this) ? FBarreV->width() : 0);
    const int h = height() - 2 * b - (FBarreH->isVisibleTo(this) ? FBarreH->height() : 0);
    return QRect(b, b, std::max(0, w), std::max(0, h));
}

TAxeGrille TSorvCustomAbstractList::AxeColonnes() const
{
    TAxeGrille a;
    a.Tailles = FColWidths; // shared, not copied
    a.NombreCellules = FColCount;
    a.TailleDefaut = FDefaultColWidth;
    a.Fixes = FFixedCols;
    a.FixesFin = FRightFixedCols;
    // Either option reserves the space of a line for fixed and data cells alike; PeindreLignes
    // then chooses between line and background colour.
    a.Ligne = (AOption(TListOption::goFixedVertLine) || AOption(TListOption::goVertLine)) ? FListLineWidth : 0;
    a.Premier = FTopLeft.X;
    // With the skin, the extent grows by one line, so the line after the last column may fall just
    // outside the client area.
    a.Etendue = ZoneClient().width() + (FCouleursSkin ? a.Ligne : 0);
    // The pixel offset only exists for a single column; with more, scrolling moves by whole
    // columns.
    a.Decalage = FColCount == 1 ? FOffsetH : 0;
    return a;
}

TAxeGrille TSorvCustomAbstractList::AxeLignes() const
{
    TAxeGrille a;
    a.Tailles = FRowHeights;
    a.NombreCellules = FRowCount;
    a.TailleDefaut = FDefaultRowHeight;
    a.Fixes = FFixedRows;
    a.Ligne = (AOption(TListOption::goFixedHorzLine) || AOption(TListOption::goHorzLine)) ? FListLineWidth : 0;
    a.Premier = FTopLeft.Y;
    a.Etendue = ZoneClient().height();
    // Rows have no fixed end cells and no pixel offset, so those fields keep their 0.
    a.LimiteAvecLigne = true;
    return a;
}

TListCoord TSorvCustomAbstractList::MouseToCell(QPoint AClient) const
{
    // The point is relative to the corner of ZoneClient, not to the widget. Missing on one axis is
    // enough to give -1, -1.
    const int c = AxeColonnes().CelluleEn(AClient.x());
    const int r = AxeLignes().CelluleEn(AClient.y());
    if (c < 0 || r < 0)
        return {-1, -1};
    return {c, r};
}

QRect TSorvCustomAbstractList::CellRect(int ACol, int ARow) const
{
    int x = 0, w = 0, y = 0, h = 0;
    // A cell hidden on either axis gives an empty rectangle. The size leaves out the line that
    // follows the cell.
    if (!AxeColonnes().Position(ACol, x, w) || !AxeLignes().Position(ARow, y, h))
        return {};
    return QRect(x, y, w, h);
}

void TSorvCustomAbstractList::InvalidateCell(int ACol, int ARow)
{
    const QRect r = CellRect(ACol, ARow);
    // Moves the rectangle from client to widget coordinates and adds the lines to the right and
    // below, so they are repainted with the cell.
    if (!r.isEmpty())
        update(r.translated(ZoneClient().topLeft()).adjusted(0, 0, FListLineWidth, FListLineWidth));
}

void TSorvCustomAbstractList::InvalidateRow(int ARow)
{
    int y = 0, h = 0;
    if (!AxeLignes().Position(ARow, y, h))
        return;
    const QRect z = ZoneClient();
    update(QRect(z.left(), z.top() + y, z.width(), h + FListLineWidth));
}

int TSorvCustomAbstractList::VisibleColCount() const
{
    return std::max(0, AxeColonnes().NombreVisibles());
}

int TSorvCustomAbstractList::VisibleRowCount() const
{
    return std::max(0, AxeLignes().NombreVisibles());
}

int TSorvCustomAbstractList::MaxTopRow() const
{
    return AxeLignes().PremierMaximum();
}

int TSorvCustomAbstractList::MaxLeftCol() const
{
    return AxeColonnes().PremierMaximum();
}

// ------------------------------------------------------------ scrolling

void TSorvCustomAbstractList::SetTopLeft(TListCoord ANouveau)
{
    // Callers can pass a position out of range: it is brought back between the fixed cells and the
    // last useful first cell. If that gives the present position, no handler runs.
    ANouveau.X = std::max(FFixedCols, std::min(ANouveau.X, MaxLeftCol()));
    ANouveau.Y = std::max(FFixedRows, std::min(ANouveau.Y, MaxTopRow()));
    if (ANouveau == FTopLeft)
        return;
    const TListCoord ancien = FTopLeft;
    // This hook runs while FTopLeft still holds the old position; TopLeftChanged runs once the new
    // one and the bars are in place.
    PreTopLeftChanged(ancien, ANouveau);
    FTopLeft = ANouveau;
    MettreAJourBarres();
    update();
    TopLeftChanged();
}

void TSorvCustomAbstractList::SetTopRow(int ARow)
{
    SetTopLeft({FTopLeft.X, ARow});
}

void TSorvCustomAbstractList::SetLeftCol(int ACol)
{
    SetTopLeft({ACol, FTopLeft.Y});
}

void TSorvCustomAbstractList::SetCurrent(TListCoord ACell, bool AAncreSuit)
{
    if (ACell.X < 0 || ACell.X >= FColCount || ACell.Y < 0 || ACell.Y >= FRowCount)
        throw EInvalidListOperation(SIndiceGrilleHorsLimites);
    // The old cell is marked for repaint before FCurrent changes, the new one after. Leaving the
    // anchor behind lets a range extend from it. The grid does not scroll here.
    InvalidateCell(FCurrent.X, FCurrent.Y);
    FCurrent = ACell;
    if (AAncreSuit)
        FAnchor = ACell;
    InvalidateCell(ACell.X, ACell.Y);
}

void TSorvCustomAbstractList::SetOffsetHorizontal(int AValeur)
{
    // A single column 500 wide in a client area of 300 can shift by 0 to 200. With several columns
    // the maximum is 0, so an earlier offset is cleared.
    const int max = FColCount == 1 ? std::max(0, ColWidths(0) - ZoneClient().width()) : 0;
    AValeur = std::clamp(AValeur, 0, max);
    if (AValeur == FOffsetH)
        return;
    FOffsetH = AValeur;
    if (SurDecalageHorizontal)
        SurDecalageHorizontal(this, AValeur);
    MettreAJourBarres();
    update();
}

void TSorvCustomAbstractList::MettreAJourBarres()
{
    // Stops a call that comes back here while the bars are being changed below.
    if (FMajBarres)
        return;
    FMajBarres = true;
    const bool v = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    const bool h = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    // Showing one bar shrinks the client area and can make the other necessary. The second pass
    // decides again with the size left by the first.
    for (int passe = 0; passe < 2; ++passe) {
        FBarreV->setVisible(v && MaxTopRow() > FFixedRows);
        const bool horiz = FColCount == 1 ? ColWidths(0) > ZoneClient().width() : MaxLeftCol() > FFixedCols;
        FBarreH->setVisible(h && horiz);
    }
    const int b = Bord(FBorderSingle);
    const int e = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QRect z = ZoneClient();
    FBarreV->setGeometry(width() - b - e, b, e, z.height());
    FBarreH->setGeometry(b, height() - b - e, z.width(), e);
    if (MaxTopRow() > FFixedRows) {
        // The range comes before the value, because Qt limits a value to the range in force.
        FBarreV->setRange(0, 32767);
        FBarreV->setValue(PositionBarre(FTopLeft.Y, FFixedRows, MaxTopRow()));
    } else {
        FBarreV->setRange(0, 0);
    }
    if (FColCount == 1) {
        // For a single column the bar counts pixels, with a digit's width as the small step. The
        // other cases use the 0 to 32767 scale of PositionBarre.
        FBarreH->setRange(0, std::max(0, ColWidths(0) - z.width()));
        FBarreH->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0'))));
        FBarreH->setPageStep(std::max(1, z.width()));
        FBarreH->setValue(FOffsetH);
    } else if (MaxLeftCol() > FFixedCols) {
        FBarreH->setRange(0, 32767);
        FBarreH->setValue(PositionBarre(FTopLeft.X, FFixedCols, MaxLeftCol()));
    } else {
        FBarreH->setRange(0, 0);
    }
    FMajBarres = false;
}

void TSorvCustomAbstractList::Defiler(Qt::Orientation AOrientation, int AAction, int APosition)
{
    const bool vertical = AOrientation == Qt::Vertical;
    if (AAction == -1 || AAction == QAbstractSlider::SliderMove) {
        // The range must be current before the position is set, or Qt would limit it to the old
        // one. Passing -1 afterwards applies the position whatever goThumbTracking says.
        MettreAJourBarres();
        (vertical ? FBarreV : FBarreH)->setSliderPosition(APosition);
        AAction = -1;
    }
    if (vertical)
        DefilementVertical(AAction);
    else
        DefilementHorizontal(AAction);
}

void TSorvCustomAbstractList::DefilementVertical(int AAction)
{
    // While FSaisieCellule is set the rows must not move, so the thumb goes back to the place of
    // the present top row.
    if (FSaisieCellule) {
        FBarreV->setSliderPosition(PositionBarre(FTopLeft.Y, FFixedRows, MaxTopRow()));
        return;
    }
    int haut = FTopLeft.Y;
    // At least one row, so paging still advances when a single row is taller than the view.
    const int page = std::max(1, VisibleRowCount());
    switch (AAction) {
    case QAbstractSlider::SliderSingleStepAdd: ++haut; break;
    case QAbstractSlider::SliderSingleStepSub: --haut; break;
    case QAbstractSlider::SliderPageStepAdd: haut += page; break;
    case QAbstractSlider::SliderPageStepSub: haut -= page; break;
    case QAbstractSlider::SliderToMinimum: haut = FFixedRows; break;
    case QAbstractSlider::SliderToMaximum: haut = MaxTopRow(); break;
    case QAbstractSlider::SliderMove:
        // Without tracking, a drag moves nothing until the release sends -1.
        if (!AOption(TListOption::goThumbTracking))
            return;
        [[fallthrough]];
    case -1: haut = PremierDepuisBarre(FBarreV->sliderPosition(), FFixedRows, MaxTopRow()); break;
    default: return;
    }
    // The inner max keeps the upper bound from falling below the lower one, as std::clamp
    // requires.
    SetTopRow(std::clamp(haut, FFixedRows, std::max(FFixedRows, MaxTopRow())));
    // Puts the thumb where the row actually reached belongs. Qt takes the bar's value from this
    // position once the signal has been handled.
    FBarreV->setSliderPosition(PositionBarre(FTopLeft.Y, FFixedRows, MaxTopRow()));
}

void TSorvCustomAbstractList::DefilementHorizontal(int AAction)
{
    if (FSaisieCellule) {
        MettreAJourBarres();
        return;
    }
    // A single column scrolls by pixels through FOffsetH, since there is no other column to move
    // to.
    if (FColCount == 1) {
        int o = FOffsetH;
        switch (AAction) {
        case QAbstractSlider::SliderSingleStepAdd: o += FBarreH->singleStep(); break;
        case QAbstractSlider::SliderSingleStepSub: o -= FBarreH->singleStep(); break;
        case QAbstractSlider::SliderPageStepAdd: o += FBarreH->pageStep(); break;
        case QAbstractSlider::SliderPageStepSub: o -= FBarreH->pageStep(); break;
        case QAbstractSlider::SliderToMinimum: o = 0; break;
        case QAbstractSlider::SliderToMaximum: o = FBarreH->maximum(); break;
        // A drag and its release both take the slider position here, without consulting
        // goThumbTracking.
        default: o = FBarreH->sliderPosition(); break;
        }
        SetOffsetHorizontal(o);
        // SetOffsetHorizontal may have limited the offset, so the thumb is set from the result and
        // not from the request.
        FBarreH->setSliderPosition(FOffsetH);
        return;
    }
    int gauche = FTopLeft.X;
    const int page = std::max(1, VisibleColCount());
    switch (AAction) {
    case QAbstractSlider::SliderSingleStepAdd: ++gauche; break;
    case QAbstractSlider::SliderSingleStepSub: --gauche; break;
    case QAbstractSlider::SliderPageStepAdd: gauche += page; break;
    case QAbstractSlider::SliderPageStepSub: gauche -= page; break;
    case QAbstractSlider::SliderToMinimum: gauche = FFixedCols; break;
    case QAbstractSlider::SliderToMaximum: gauche = MaxLeftCol(); break;
    case QAbstractSlider::SliderMove:
        if (!AOption(TListOption::goThumbTracking))
            return;
        [[fallthrough]];
    case -1: gauche = PremierDepuisBarre(FBarreH->sliderPosition(), FFixedCols, MaxLeftCol()); break;
    default: return;
    }
    // No clamp is needed before this call, because SetTopLeft limits the column.
    SetLeftCol(gauche);
    FBarreH->setSliderPosition(PositionBarre(FTopLeft.X, FFixedCols, MaxLeftCol()));
}

void TSorvCustomAbstractList::wheelEvent(QWheelEvent* AEvent)
{
    // Accepted even when nothing scrolls, so the event does not go on to a parent.
    AEvent->accept();
    if (FSaisieCellule)
        return;
    // A wheel notch is 120 units: -240 gives -2 and moves down two rows, while less than 120 gives
    // 0.
    const int crans = AEvent->angleDelta().y() / 120;
    // Moving row by row runs the top-left handlers for each step and stops by itself at either
    // end.
    for (int i = 0; i < std::abs(crans); ++i) {
        if (crans < 0 && FTopLeft.Y < MaxTopRow())
            SetTopRow(FTopLeft.Y + 1);
        else if (crans > 0 && FTopLeft.Y > FFixedRows)
            SetTopRow(FTopLeft.Y - 1);
    }
}

void TSorvCustomAbstractList::resizeEvent(QResizeEvent*)
{
    MettreAJourBarres();
    // A taller or wider view lowers the largest first cell, so the unchanged position is limited
    // again to avoid an empty space after the last cells.
    SetTopLeft(FTopLeft);
    SizeChanged();
}

void TSorvCustomAbstractList::MettreLigneEnVue(int ARow)
{
    // Fixed rows are always in place and rows out of range do not exist, so neither causes
    // scrolling.
    if (ARow < FFixedRows || ARow >= FRowCount)
        return;
    const TAxeGrille a = AxeLignes();
    if (ARow < FTopLeft.Y) {
        SetTopRow(ARow);
    } else if (ARow > a.DernierVisible()) {
        // The top row that makes ARow the last fully visible one.
        const int place = a.LimiteDefilement() - a.FrontiereFixe() + a.Ligne;
        // Adds heights upwards from ARow. With 101 pixels and rows of 20 plus 1, row 10 gives 21,
        // 42, 63, 84, then 105 is too much: row 7 goes on top. If ARow alone does not fit, it
        // becomes the top row itself.
        int total = 0, haut = ARow;
        for (int r = ARow; r >= FFixedRows; --r) {
            if (total + a.Taille(r) + a.Ligne > place)
                break;
            total += a.Taille(r) + a.Ligne;
            haut = r;
        }
        SetTopRow(haut);
    }
}

void TSorvCustomAbstractList::MettreColonneEnVue(int ACol)
{
    if (ACol < FFixedCols || ACol >= FColCount - FRightFixedCols)
        return;
    if (ACol < FTopLeft.X) {
        SetLeftCol(ACol);
        return;
    }
    // Widths differ, so the view advances one column at a time and looks again. The bound on ACol
    // keeps it from being pushed out on the left when it is wider than the view.
    while (ACol > AxeColonnes().DernierVisible() && FTopLeft.X < std::min(ACol, MaxLeftCol())) {
        const int avant = FTopLeft.X;
        SetLeftCol(FTopLeft.X + 1);
        // If the position did not change, going on would loop forever.
        if (FTopLeft.X == avant)
            break;
    }
}

// ------------------------------------------------------------ rows and selection

bool TSorvCustomAbstractList::SelectionnerLigne(uint32_t ALigne)
{
    return FSelection.Add(ALigne);
}

uint32_t TSorvCustomAbstractList::GetLigneSelectionnee(int AIndex) const
{
    // Indexes count from 1, and 0 is returned outside the selection.
    if (AIndex <= 0 || AIndex > FSelection.Count())
        return 0;
    return FSelection.GetVal(AIndex - 1);
}

void TSorvCustomAbstractList::SetNombreLignes(int ANombre, int AMode, int ALigneHaut)
{
    // ANombre counts data lines without the fixed rows. A negative number is taken as 0, and at
    // least one row remains.
    Redimensionner(FColCount, std::max(1, std::max(0, ANombre) + FFixedRows));
    RowCountChanged();
    if (ALigneHaut > 0)
        SetTopRow(ALigneHaut + FFixedRows - 1);
    // Mode 2 keeps the selection in sight: if no selected line is fully visible, the view moves to
    // the first one in the set.
    if (AMode == 2 && FSelection.Count() > 0) {
        const int dernier = AxeLignes().DernierVisible();
        bool visible = false;
        for (uint32_t l : FSelection) {
            const int r = RowDeLigne(int(l));
            if (r >= FTopLeft.Y && r <= dernier) {
                visible = true;
                break;
            }
        }
        if (!visible)
            MettreLigneEnVue(RowDeLigne(int(FSelection.GetVal(0))));
    }
    update();
}

void TSorvCustomAbstractList::SetSorvOptions(TSorvOptions AValeur)
{
    // Forbidding selection overrides multiple selection when both are asked for.
    if (AValeur & Opt(TSorvOption::SansSelection))
        AValeur &= ~Opt(TSorvOption::AvecMultiSelec);
    // Creation happens in the last fixed row, the one RequeteCreation accepts, so at least one
    // fixed row must exist. Adding it resets the scroll position and current cell through
    // SetFixedRows.
    if ((AValeur & Opt(TSorvOption::AvecCreation)) && FFixedRows == 0) {
        if (FRowCount < 1)
            SetRowCount(1);
        SetFixedRows(1);
    }
    FSorvOptions = AValeur;
    update();
}

void TSorvCustomAbstractList::AppliquerSelection(const TypeEnsembleCardinal& ANouvelle)
{
    // Both the rows losing the selection and those gaining it are marked for repaint; rows not
    // shown are skipped by InvalidateRow.
    for (uint32_t l : FSelection)
        InvalidateRow(RowDeLigne(int(l)));
    for (uint32_t l : ANouvelle)
        InvalidateRow(RowDeLigne(int(l)));
    FSelection = ANouvelle;
}

void TSorvCustomAbstractList::NotifierSelection()
{
    if (SurSelection)
        SurSelection(this);
    if (SurAfficherInfos)
        SurAfficherInfos(this);
}

void TSorvCustomAbstractList::ViderSelectionAvecNotification()
{
    AppliquerSelection(TypeEnsembleCardinal());
    NotifierSelection();
}

// ------------------------------------------------------------ requests

bool TSorvCustomAbstractList::PeutEditer() const
{
    return ASorvOption(TSorvOption::AvecCreation) || ASorvOption(TSorvOption::AvecModification);
}

bool TSorvCustomAbstractList::RequeteSelection(TListCoord ACellule)
{
    // A request that arrives during cell input ends that input and is refused, so it does not also
    // change the selection.
    if (FSaisieCellule) {
        TerminerSaisieEnCours(false);
        return false;
    }
    if (ASorvOption(TSorvOption::SansSelection) || ACellule.Y < FFixedRows || ACellule.X < FFixedCols)
        return false;
    // Without a handler the answer is yes; the same holds for the other requests below.
    return !SurRequeteSelection || SurRequeteSelection(this, ACellule);
}

bool TSorvCustomAbstractList::RequeteCreation(TListCoord ACellule)
{
    // Only the last fixed row can create: with 2 fixed rows, that is row 1.
    if (!ASorvOption(TSorvOption::AvecCreation) || ACellule.Y != FFixedRows - 1)
        return false;
    return !SurRequeteCreation || SurRequeteCreation(this, ACellule);
}

bool TSorvCustomAbstractList::RequeteModification(TListCoord ACellule)
{
    if (!ASorvOption(TSorvOption::AvecModification))
        return false;
    return !SurRequeteModification || SurRequeteModification(this, ACellule);
}

bool TSorvCustomAbstractList::RequeteSuppression(TListCoord ACellule)
{
    if (!ASorvOption(TSorvOption::AvecSuppression) || ACellule.Y < FFixedRows || ACellule.X < FFixedCols)
        return false;
    return !SurRequeteSuppression || SurRequeteSuppression(this, ACellule);
}

bool TSorvCustomAbstractList::RequeteDeplacement(TListCoord ACellule)
{
    if (!ASorvOption(TSorvOption::AvecDeplacement) || ACellule.Y < FFixedRows || ACellule.X < FFixedCols)
        return false;
    return !SurRequeteDeplacement || SurRequeteDeplacement(this, ACellule);
}

void TSorvCustomAbstractList::NotifierModification()
{
    if (SurModification)
        SurModification(this);
}

void TSorvCustomAbstractList::NotifierSuppression()
{
    if (SurSuppression)
        SurSuppression(this);
}

void TSorvCustomAbstractList::NotifierDeplacement(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)
{
    if (SurDeplacement)
        SurDeplacement(this, AButton, AShift, X, Y);
}

bool TSorvCustomAbstractList::NotifierCreation()
{
    return !SurCreation || SurCreation(this);
}

void TSorvCustomAbstractList::InsererOuSupprimer(bool AColonnes, int AIndex, int ANombre)
{
    const int compte = AColonnes ? FColCount : FRowCount;
    // Widened before the sign change, because the smallest int has no positive counterpart.
    if (ANombre < 0 && -qint64(ANombre) > compte)
        throw EInvalidListOperation(STropSupprimees);
    // For a removal, AIndex - ANombre is the end of the removed range. Taking 2 from index 3 of 5
    // ends at 5 and is accepted; from index 4 it ends at 6 and throws.
    if (AIndex < 0 || AIndex > compte || (ANombre < 0 && AIndex - ANombre > compte))
        throw EInvalidListOperation(SIndexGrilleHorsLimites);
    if (qint64(compte) + ANombre > TailleMaxGrille)
        throw EInvalidListOperation(SGrilleTropGrande);
    // Edits the size lists at AIndex before Redimensionner runs, since that method only adds or
    // cuts at the end. Once adjusted, the lists already have the new length. Empty ones stay empty
    // and keep meaning the default.
    auto ajuster = [&](auto& tableau, auto defaut) {
        if (tableau.isEmpty())
            return;
        if (ANombre > 0)
            tableau.insert(AIndex, ANombre, defaut);
        else
            tableau.remove(AIndex, -ANombre);
    };
    if (AColonnes) {
        ajuster(FColWidths, FDefaultColWidth);
        ajuster(FTabStops, true);
        Redimensionner(FColCount + ANombre, FRowCount);
        ColWidthsChanged();
    } else {
        ajuster(FRowHeights, FDefaultRowHeight);
        Redimensionner(FColCount, FRowCount + ANombre);
        RowHeightsChanged();
        RowCountChanged();
    }
}

// ------------------------------------------------------------ hooks

void TSorvCustomAbstractList::DrawCell(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState)
{
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TSorvCustomAbstractList::SelectCell(int ACol, int ARow, bool& ACanSelect)
{
    // Without a handler, ACanSelect keeps the value given by the caller.
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, ACanSelect);
}

void TSorvCustomAbstractList::ColumnMoved(int AFrom, int ATo)
{
    if (OnColumnMoved)
        OnColumnMoved(this, AFrom, ATo);
}

void TSorvCustomAbstractList::RowMoved(int AFrom, int ATo)
{
    update();
    if (OnRowMoved)
        OnRowMoved(this, AFrom, ATo);
}

void TSorvCustomAbstractList::ColWidthsChanged()
{
    // The bars are brought up to date first, so the handler already sees the new scroll limits.
    MettreAJourBarres();
    if (OnColWidthsChanged)
        OnColWidthsChanged(this);
}

void TSorvCustomAbstractList::RowHeightsChanged()
{
    MettreAJourBarres();
    if (OnRowHeightsChanged)
        OnRowHeightsChanged(this);
}

void TSorvCustomAbstractList::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TSorvCustomAbstractList::PreTopLeftChanged(TListCoord AOld, TListCoord ANew)
{
    if (OnPreTopLeftChanged)
        OnPreTopLeftChanged(this, AOld, ANew);
}

void TSorvCustomAbstractList::RowCountChanged()
{
    if (OnRowCountChanged)
        OnRowCountChanged(this);
}

void TSorvCustomAbstractList::LancerCreation(TListCoord ACellule)
{
    // The selection is emptied and announced before the current cell moves, so OnClick runs with
    // no line selected.
    ViderSelectionAvecNotification();
    SetCurrent(ACellule);
    if (OnClick)
        OnClick(this);
}

void TSorvCustomAbstractList::LancerModification(TListCoord)
{
    if (OnDblClick)
        OnDblClick(this);
}

QString TSorvCustomAbstractList::TexteHintCellule(int ACol, int ARow)
{
    return OnSorvHint ? OnSorvHint(this, ACol, ARow) : QString();
}

// ------------------------------------------------------------ paint

TColor TSorvCustomAbstractList::CouleurLignesDonnees() const
{
    // On a silver background silver lines would disappear, so grey replaces them, with or without
    // the skin.
    if (FColor == clSilver)
        return clGris;
    return FCouleursSkin ? CouleurLignes : clSilver;
}

QList<int> TSorvCustomAbstractList::RowsAffichees() const
{
    QList<int> rows;
    for (int r = 0; r < FFixedRows; ++r)
        rows << r;
    // Includes the last row even when it is only partly visible, which VisibleRowCount leaves out.
    const int fin = AxeLignes().DernierPartiel();
    for (int r = FTopLeft.Y; r <= fin; ++r)
        rows << r;
    return rows;
}

void TSorvCustomAbstractList::PeindreLignes(QPainter& p, const QRect& AZone, int AColDebut, int AColFin,
                                            int ARowDebut, int ARowFin, bool AFixe)
{
    const TAxeGrille ac = AxeColonnes(), al = AxeLignes();
    if ((ac.Ligne == 0 && al.Ligne == 0) || AZone.isEmpty() || AColDebut > AColFin || ARowDebut > ARowFin)
        return;
    // The space of a line can be reserved while its option is off here; it is then filled with the
    // background colour so that no old pixels remain.
    const bool optV = AOption(AFixe ? TListOption::goFixedVertLine : TListOption::goVertLine);
    const bool optH = AOption(AFixe ? TListOption::goFixedHorzLine : TListOption::goHorzLine);
    const TColor trait = AFixe ? (FCouleursSkin ? CouleurLignesFixes : clNoir) : CouleurLignesDonnees();
    const TColor fond = AFixe ? FFixedColor : FColor;
    auto verticales = [&] {
        for (int c = AColDebut; c <= AColFin; ++c) {
            int x = 0, w = 0;
            if (ac.Position(c, x, w))
                p.fillRect(QRect(x + w, AZone.top(), ac.Ligne, AZone.height()), CouleurEffective(optV ? trait : fond));
        }
    };
    auto horizontales = [&] {
        for (int r = ARowDebut; r <= ARowFin; ++r) {
            int y = 0, h = 0;
            if (al.Position(r, y, h))
                p.fillRect(QRect(AZone.left(), y + h, AZone.width(), al.Ligne), CouleurEffective(optH ? trait : fond));
        }
    };
    // Whatever is painted last wins at the crossings. Vertical lines go last when they are
    // visible; otherwise they would only be background strips cutting the horizontal lines.
    if (optV) {
        horizontales();
        verticales();
    } else {
        verticales();
        horizontales();
    }
}

void TSorvCustomAbstractList::PeindreRegion(QPainter& p, const QRegion& AInvalide, int AColDebut, int AColFin,
                                            bool AFixe, bool ABande)
{
    const TAxeGrille ac = AxeColonnes(), al = AxeLignes();
    const QRect client = ZoneClient();
    // Horizontal extent of the band.
    int x0 = 0, w0 = 0, x1 = 0, w1 = 0;
    // Stops at an empty range, such as 0 to -1 when there are no fixed columns, or at an end
    // column that is not shown.
    const bool aDesColonnes = AColDebut <= AColFin && ac.Position(AColDebut, x0, w0) && ac.Position(AColFin, x1, w1);
    const int gauche = aDesColonnes ? x0 : 0;
    // The limit plus the width of the end columns is the client extent, so the band does not run
    // past it.
    const int droite = aDesColonnes ? std::min(x1 + w1 + ac.Ligne, ac.LimiteDefilement() + ac.LargeurFixesFin())
                                    : 0;
    const int finLignes = al.FinGrille();
    const int hautTitres = al.FrontiereFixe();
    if (aDesColonnes) {
        // Lines are painted for the whole band before the cells. The title rows use the fixed
        // style in each band, even over scrolled columns.
        PeindreLignes(p, QRect(gauche, 0, droite - gauche, hautTitres), AColDebut, AColFin, 0, FFixedRows - 1, true);
        PeindreLignes(p, QRect(gauche, hautTitres, droite - gauche, finLignes - hautTitres), AColDebut, AColFin,
                      FTopLeft.Y, al.DernierPartiel(), AFixe);
    }
    bool donneeVue = false;
    const TColor policeFixe = FCouleursSkin ? CouleurPoliceFixe : FFontColor;
    const TColor policeCreation = FCouleursSkin ? CouleurPoliceCreation : FFontColor;
    const TColor selection = FCouleursSkin ? CouleurSelection : clHighlight;
    // All displayed rows are visited even when the band has no columns or needs no repaint,
    // because the host's record advances one row at a time.
    for (int r : RowsAffichees()) {
        const bool donnee = r >= FFixedRows;
        if (donnee) {
            const TListCoord cellule{AColDebut, r};
            // The first data row saves the host's pointers and goes to its record; the next ones
            // only advance. With rows 7, 8 and 9 shown, that is one access for 7, then two
            // advances.
            if (!donneeVue) {
                donneeVue = true;
                if (SurSauverPointeurs)
                    SurSauverPointeurs(this);
                if (SurAccederAuPremier)
                    SurAccederAuPremier(this, cellule);
            } else if (SurAvancer) {
                SurAvancer(this, cellule);
            }
        }
        if (!aDesColonnes)
            continue;
        int y = 0, h = 0;
        if (!al.Position(r, y, h))
            continue;
        for (int c = AColDebut; c <= AColFin; ++c) {
            int x = 0, w = 0;
            if (!ac.Position(c, x, w))
                continue;
            QRect rect(x, y, w, h);
            // QRect::right() is the last pixel inside, hence droite - 1. A partly visible column
            // is cut at the edge of the band.
            if (rect.right() >= droite)
                rect.setRight(droite - 1);
            // The invalid region is in widget coordinates, the cell in client coordinates.
            // Skipping a cell here costs nothing for the record, which has already moved.
            if (!AInvalide.intersects(rect.translated(client.topLeft())))
                continue;
            const bool fixe = AFixe || !donnee;
            TListSorvDrawState etat;
            etat.gdFixed = fixe;
            etat.gdSelected = donnee && !ASorvOption(TSorvOption::SansSelection) &&
                              FSelection.Contains(uint32_t(LigneDonnee(r)));
            const bool creation = EstLigneCreation(r);
            TColor texte = FFontColor, fondCellule = fixe ? FFixedColor : FColor;
            if (DefaulTSorvDrawing) {
                texte = (c >= FFixedCols && (donnee || creation)) ? FFontColor : policeFixe;
                // The highlight covers only the columns between the fixed bands: with 5 columns
                // and 1 fixed on each side, columns 1 to 3.
                if (etat.gdSelected && c >= FFixedCols && c <= FColCount - FRightFixedCols - 1) {
                    fondCellule = selection;
                    texte = clHighlightText;
                } else if (creation) {
                    fondCellule = FCreateColor;
                    texte = policeCreation;
                }
                p.setFont(font());
                p.setPen(CouleurEffective(texte));
                p.setBrush(CouleurEffective(fondCellule));
                p.fillRect(rect, CouleurEffective(fondCellule));
            }
            try {
                DrawCell(c, r, rect, etat);
            } catch (...) {
                // The host's pointers are put back before the exception goes on to paintEvent;
                // otherwise its current record would stay where the painting stopped.
                if (donneeVue && SurRestaurerPointeurs)
                    SurRestaurerPointeurs(this);
                throw;
            }
            // The light top and left edges come after DrawCell, so the cell's own drawing does not
            // cover them. The creation row goes without them.
            if (DefaulTSorvDrawing && fixe && !creation) {
                p.setPen(CouleurEffective(clBtnHighlight));
                p.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
                if (AOption(TListOption::goFixedVertLine) || c == AColDebut)
                    p.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
            }
            // DrawCell can change the painter, so pen, brush and font are set again before the
            // next cell.
            p.setPen(CouleurEffective(texte));
            p.setBrush(CouleurEffective(fondCellule));
            p.setFont(font());
        }
    }
    if (donneeVue && SurRestaurerPointeurs)
        SurRestaurerPointeurs(this);
    (void)ABande;
}

void TSorvCustomAbstractList::DessinerLibelleCreation(QPainter& p)
{
    if (LibelleCreationCourt.isEmpty() && LibelleCreationLong.isEmpty())
        return;
    int y = 0, h = 0;
    if (!AxeLignes().Position(FFixedRows - 1, y, h))
        return;
    const QRect r(0, y, AxeColonnes().FinGrille(), h);
    QFont f = font();
    f.setBold(true);
    // The bold font is set before measuring, because the choice between the two labels depends on
    // its width.
    p.setFont(f);
    p.setBrush(CouleurEffective(FCreateColor));
    p.setPen(CouleurEffective(CouleurPoliceCreation));
    const QString longue = QStringLiteral("< %1 >").arg(LibelleCreationLong);
    // The long label is used only if it fits across the drawn columns, brackets included;
    // otherwise the short one is taken.
    const bool tient = !LibelleCreationLong.isEmpty() && p.fontMetrics().horizontalAdvance(longue) <= r.width();
    const QString texte = tient ? longue : QStringLiteral("< %1 >").arg(LibelleCreationCourt);
    DessinerTexteCellule(&p, r, 3, 2, texte, Qt::AlignLeft | Qt::AlignTop);
}

void TSorvCustomAbstractList::paintEvent(QPaintEvent* AEvent)
{
    if (SurAfficherInfos)
        SurAfficherInfos(this);
    QPainter p(this);
    const QRect client = ZoneClient();
    // The border: a sunken edge.
    if (FBorderSingle) {
        p.fillRect(rect(), CouleurEffective(clBtnFace));
        p.setPen(CouleurEffective(clBtnShadow));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(CouleurEffective(clGris));
        p.drawLine(1, 1, width() - 2, 1);
        p.drawLine(1, 1, 1, height() - 2);
        p.setPen(CouleurEffective(clBlanc));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    // The clip is set before the origin moves, so it is read in widget coordinates. After the
    // translation, 0, 0 is the client corner that axis positions count from.
    p.setClipRect(client);
    p.translate(client.topLeft());
    const QRegion invalide = AEvent->region();
    FCanvas = &p;
    // Clears FCanvas on each way out, including the early return after an exception, so it does
    // not keep pointing to a painter that no longer exists.
    struct Fin {
        QPainter*& c;
        ~Fin() { c = nullptr; }
    } fin{FCanvas};
    const TAxeGrille ac = AxeColonnes(), al = AxeLignes();
    try {
        if (FColCount > 0) {
            PeindreRegion(p, invalide, 0, FFixedCols - 1, true, true);
            PeindreRegion(p, invalide, FTopLeft.X, ac.DernierPartiel(), false, true);
            // Starts at the first end column that has room, because PeindreRegion draws nothing if
            // its first column has no position.
            if (FRightFixedCols > 0)
                PeindreRegion(p, invalide, FColCount - ac.FixesFinAffiches(), FColCount - 1, true, true);
        }
    } catch (const std::exception& e) {
        // A cell procedure failed: the rest of the paint is dropped, the
        // event loop goes on.
        qWarning("list paint: %s", e.what());
        return;
    }
    // Right of the last column and below the last row.
    const TColor fond = FCouleursSkin ? CouleurFondSkin : FColor;
    const int finX = FColCount > 0 ? ac.FinGrille() : 0;
    const int finY = al.FinGrille();
    // The two rectangles meet without overlapping: the first takes the full height right of the
    // columns, the second only the width under them.
    p.fillRect(QRect(finX, 0, client.width() - finX, client.height()), CouleurEffective(fond));
    p.fillRect(QRect(0, finY, finX, client.height() - finY), CouleurEffective(fond));
    if (FCouleursSkin && ASorvOption(TSorvOption::AvecCreation) && FMode != MODE_CREATION)
        DessinerLibelleCreation(p);
    // The dotted line that follows the mouse while sizing.
    if (FGeste == TGeste::RetailleColonne || FGeste == TGeste::RetailleLigne) {
        // Exclusive-or with white inverts the pixels below, so the line shows on light and dark
        // cells alike.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        if (FGeste == TGeste::RetailleColonne)
            p.drawLine(FGestePos, 0, FGestePos, client.height());
        else
            p.drawLine(0, FGestePos, client.width(), FGestePos);
    }
}

// ------------------------------------------------------------ hints

void TSorvCustomAbstractList::SuspendreHints()
{
    // A second call would save the ShowHint already set to false, and the original value would be
    // lost.
    if (FHintsSuspendus)
        return;
    FHintsSuspendus = true;
    FShowHintSauve = ShowHint;
    ShowHint = false;
    setToolTip(QString());
    QToolTip::hideText();
}

void TSorvCustomAbstractList::RestaurerHints()
{
    if (!FHintsSuspendus)
        return;
    FHintsSuspendus = false;
    ShowHint = FShowHintSauve;
}

bool SaisirDansCellule(TSorvCustomAbstractList* AListe, int ACol, int ARow, QString& ATexte, int ALongueurMax,
                       const TOptionsSaisie& AOptions)
{
    if (!AListe)
        return false;
    // CellRect counts from the client corner, while the input field is placed in the widget, so
    // the border offset is added.
    const QRect r = AListe->CellRect(ACol, ARow).translated(AListe->ZoneClient().topLeft());
    return SaisirSurPlace(AListe, r, ATexte, ALongueurMax, AOptions);
}

} // namespace sorv

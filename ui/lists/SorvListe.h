#pragma once
// The grid engine of the list control: geometry, scrolling, painting,
// selection set, requests and notifications, mouse and keyboard, the drag
// ghost and the title balloon. The list holds no cell data: its host answers
// requests and paints each cell. Columns and the edit sequences are added by
// TSorvStringList.

#include "core/containers/EnsembleValeurs.h"
#include "ui/inputs/ChampsSaisie.h"
#include "ui/inputs/Saisies.h"
#include "ui/lists/Fantome.h"
#include "ui/lists/GeometrieGrille.h"
#include "ui/lists/ListeTypes.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace sorv {

// Interaction modes.
constexpr int MODE_AUCUN = 0;
constexpr int MODE_CREATION = 2;
constexpr int MODE_SUPPRESSION = 4;
constexpr int MODE_MODIFICATION = 8;
constexpr int MODE_DEPLACEMENT = 64;

class TSorvCustomAbstractList;
using TSorvNotification = std::function<void(TSorvCustomAbstractList*)>;
using TSorvRequete = std::function<bool(TSorvCustomAbstractList*, TListCoord)>;

class TSorvCustomAbstractList : public QWidget {
public:
    explicit TSorvCustomAbstractList(QWidget* AParent = nullptr);
    ~TSorvCustomAbstractList() override;

    // ------------------------------------------------------------ grid
    int ColCount() const { return FColCount; }
    void SetColCount(int AValeur);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int AValeur);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int AValeur);
    int RightFixedCols() const { return FRightFixedCols; }
    void SetRightFixedCols(int AValeur);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int AValeur);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int AValeur);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int AValeur);
    int DefaultMinColWidth() const { return FDefaultMinColWidth; }
    void SetDefaultMinColWidth(int AValeur);
    int ListLineWidth() const { return FListLineWidth; }
    void SetListLineWidth(int AValeur);
    TListOptions Options() const { return FOptions; }
    void SetOptions(TListOptions AValeur);
    bool AOption(TListOption o) const { return FOptions & Go(o); }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle AValeur);
    TBorderStyle BorderStyle() const { return FBorderSingle ? TBorderStyle::bsSingle : TBorderStyle::bsNone; }
    void SetBorderStyle(TBorderStyle AValeur);
    TColor Color() const { return FColor; }
    void SetColor(TColor c) { FColor = c; update(); }
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor c) { FFixedColor = c; update(); }
    TColor CreateColor() const { return FCreateColor; }
    void SetCreateColor(TColor c) { FCreateColor = c; update(); }
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor c) { FFontColor = c; update(); }
    bool DefaulTSorvDrawing = true;

    int ColWidths(int AIndex) const;
    void SetColWidths(int AIndex, int AValeur);
    int RowHeights(int AIndex) const;
    void SetRowHeights(int AIndex, int AValeur);
    bool TabStops(int AIndex) const;
    void SetTabStops(int AIndex, bool AValeur);

    TListCoord TopLeft() const { return FTopLeft; }
    int TopRow() const { return FTopLeft.Y; }
    void SetTopRow(int ARow);
    int LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int ACol);
    TListCoord Current() const { return FCurrent; }
    int Row() const { return FCurrent.Y; }
    int Col() const { return FCurrent.X; }
    void SetCurrent(TListCoord ACell, bool AAncreSuit = true);
    // A scroll action (QAbstractSlider::SliderAction) as if it came from the
    // list's own bar; -1 moves to a thumb position (0 .. 32767, or pixels for
    // a single-column list horizontally).
    void Defiler(Qt::Orientation AOrientation, int AAction, int APosition = 0);
    int OffsetHorizontal() const { return FOffsetH; }
    void SetOffsetHorizontal(int AValeur);
    int VisibleColCount() const;
    int VisibleRowCount() const;
    int MaxTopRow() const;
    int MaxLeftCol() const;

    // The client area inside the border and scroll bars.
    QRect ZoneClient() const;
    TListCoord MouseToCell(QPoint AClient) const;
    QRect CellRect(int ACol, int ARow) const; // client coordinates; empty when hidden
    void InvalidateRow(int ARow);
    void InvalidateCell(int ACol, int ARow);
    TAxeGrille AxeColonnes() const;
    TAxeGrille AxeLignes() const;

    // Skinned colours.
    void SetCouleursSkin(bool AValeur);
    bool CouleursSkin() const { return FCouleursSkin; }
    TColor CouleurSelection = clHighlight;
    TColor CouleurFondSkin = clWindow;
    TColor CouleurLignes = clSilver;
    TColor CouleurLignesFixes = clNoir;
    TColor CouleurPoliceFixe = clWindowText;
    TColor CouleurPoliceCreation = clWindowText;

    // ------------------------------------------------------------ model
    TSorvOptions SorvOptions() const { return FSorvOptions; }
    void SetSorvOptions(TSorvOptions AValeur);
    bool ASorvOption(TSorvOption o) const { return FSorvOptions & Opt(o); }
    bool Editable = true;
    bool ShowSorvHint = false;
    // The list's own hints (its tool tip), switched off while a ghost or a
    // title balloon is shown.
    bool ShowHint = true;
    bool ShowSorvLigne = false;
    QString LibelleCreationCourt;
    QString LibelleCreationLong;
    void* ObjetAssocie = nullptr;
    // Opened by a context-menu request over a selected data row.
    QPointer<QMenu> PopupMenu;

    bool SelectionnerLigne(uint32_t ALigne);
    void ViderSelection() { FSelection.Clear(); }
    bool EstLigneSelectionnee(uint32_t ALigne) const { return FSelection.Contains(ALigne); }
    int GetNombreLignesSelectionnees() const { return FSelection.Count(); }
    uint32_t GetLigneSelectionnee(int AIndex) const;
    const TypeEnsembleCardinal& Selection() const { return FSelection; }
    void SetNombreLignes(int ANombre, int AMode = 0, int ALigneHaut = 0);

    // The painter every cell drawing paints on; null outside a paint.
    QPainter* CanvasDessin() const { return FCapture ? FCapture : FCanvas; }
    void SetCanvasCapture(QPainter* ACanvas) { FCapture = ACanvas; }
    // For the text export: one cell drawn outside a paint, and the first
    // scrolled cell placed without scrolling, clamping or notification.
    void DessinerCelluleHorsPeinture(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState)
    {
        DrawCell(ACol, ARow, ARect, AState);
    }
    void PlacerTopLeftSansDefilement(TListCoord ACellule) { FTopLeft = ACellule; }
    // The first form or frame up the parent chain of a list; null otherwise.
    static QWidget* GetConteneur(QWidget* AControle);
    QWidget* Conteneur() const { return FConteneur; }

    int Mode() const { return FMode; }
    bool SaisieCelluleEnCours() const { return FSaisieCellule; }
    const QString& TexteRecherche() const { return FTexteRecherche; }
    TFantome* Fantome() const { return FFantome; }
    TFantome* Bulle() const { return FBulle; }
    bool FantomeAffiche() const { return FFantomeAffiche; }
    // The drag timer runs (from a press until it fires or the release).
    bool MinuterieActive() const { return FMinuterie != nullptr; }
    bool BulleAffichee() const { return FBulleAffichee; }
    // Time source of the incremental search (milliseconds), replaceable.
    std::function<qint64()> Horloge;

    // Data-row number of a grid row and back.
    int LigneDonnee(int ARow) const { return ARow - FFixedRows + 1; }
    int RowDeLigne(int ALigne) const { return ALigne + FFixedRows - 1; }
    bool EstLigneCreation(int ARow) const
    {
        return ASorvOption(TSorvOption::AvecCreation) && FFixedRows > 0 && ARow == FFixedRows - 1;
    }

    // ------------------------------------------------------------ events
    TSorvRequete SurRequeteSelection, SurRequeteCreation, SurRequeteModification, SurRequeteSuppression,
        SurRequeteDeplacement;
    TSorvNotification SurModification, SurSuppression, SurSauverPointeurs, SurRestaurerPointeurs, SurAfficherInfos,
        SurSelection, OnColWidthsChanged, OnRowHeightsChanged, OnTopLeftChanged, OnRowCountChanged, OnClick,
        OnDblClick, OnMouseEnter, OnMouseLeave;
    std::function<void(TSorvCustomAbstractList*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> SurDeplacement;
    std::function<bool(TSorvCustomAbstractList*)> SurCreation;
    TSorvRequete SurAccederAuPremier, SurAvancer;
    std::function<QString(TSorvCustomAbstractList*, int, int)> SurAccederInfoFantome;
    std::function<void(TSorvCustomAbstractList*, TColor&, TColor&)> SurAccederCouleursFantome;
    std::function<int(TSorvCustomAbstractList*, const QString&)> SurParseur;
    std::function<QString(TSorvCustomAbstractList*, int, int)> OnSorvHint;
    std::function<void(TSorvCustomAbstractList*, int)> SurTailleColonneChangee;
    std::function<void(TSorvCustomAbstractList*, int, int, QRect&, TListSorvDrawState)> OnDrawCell;
    std::function<void(TSorvCustomAbstractList*, int, int, bool&)> OnSelectCell;
    std::function<void(TSorvCustomAbstractList*, int, int)> OnColumnMoved, OnRowMoved;
    std::function<void(TSorvCustomAbstractList*, TListCoord, TListCoord)> OnPreTopLeftChanged;
    std::function<void(TSorvCustomAbstractList*, int)> SurDecalageHorizontal;
    // The class library's input events, raised before the list's own handling
    // (OnMouseUp after it; a release that closes a title balloon raises none).
    std::function<void(TSorvCustomAbstractList*, QKeyEvent*)> OnKeyDown, OnKeyPress;
    std::function<void(TSorvCustomAbstractList*, QMouseEvent*)> OnMouseDown, OnMouseUp;
    std::function<bool(TSorvCustomAbstractList*, int)> PeutRetaillerColonne;
    std::function<bool(TSorvCustomAbstractList*, int, int)> PeutDeplacerColonne;

    // ------------------------------------------------------------ requests
    virtual bool PeutEditer() const;
    virtual bool RequeteSelection(TListCoord ACellule);
    virtual bool RequeteCreation(TListCoord ACellule);
    virtual bool RequeteModification(TListCoord ACellule);
    virtual bool RequeteSuppression(TListCoord ACellule);
    virtual bool RequeteDeplacement(TListCoord ACellule);
    virtual void NotifierModification();
    virtual void NotifierSuppression();
    virtual void NotifierDeplacement(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
    // For hosts: the list itself never raises SurCreation.
    virtual bool NotifierCreation();

    // Inserts (ANombre > 0) or removes (ANombre < 0) a run of rows or
    // columns at AIndex; sizes and tab stops follow.
    virtual void InsererOuSupprimer(bool AColonnes, int AIndex, int ANombre);

    // Hint suspension of the list.
    void SuspendreHints();
    void RestaurerHints();

protected:
    // ------------------------------------------------------------ hooks
    virtual void DrawCell(int ACol, int ARow, QRect& ARect, TListSorvDrawState AState);
    virtual void SelectCell(int ACol, int ARow, bool& ACanSelect);
    virtual void ColumnMoved(int AFrom, int ATo);
    virtual void RowMoved(int AFrom, int ATo);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void TopLeftChanged();
    virtual void PreTopLeftChanged(TListCoord AOld, TListCoord ANew);
    virtual void RowCountChanged();
    virtual void SizeChanged() {}
    // The edit sequences, run by the columns' owner.
    virtual void LancerCreation(TListCoord ACellule);
    virtual void LancerModification(TListCoord ACellule);
    // Hint text of a title cell (empty: none).
    virtual QString TexteHintCellule(int ACol, int ARow);

    // Selection changes by the user.
    void AppliquerSelection(const TypeEnsembleCardinal& ANouvelle);
    void NotifierSelection();
    void SelectionnerSeule(TListCoord ACellule);
    void BasculerLigne(TListCoord ACellule);
    void SelectionnerPlage(TListCoord ACellule);
    void ViderSelectionAvecNotification();
    void MettreLigneEnVue(int ARow);
    void MettreColonneEnVue(int ACol);
    void SetMode(int AMode) { FMode = AMode; }
    void SetSaisieCellule(bool AValeur) { FSaisieCellule = AValeur; }

    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
    void Redimensionner(int ACols, int ARows);
    void ReinitialiserPosition();
    void MettreAJourBarres();
    void SetTopLeft(TListCoord ANouveau);
    void DefilementVertical(int AAction);
    void DefilementHorizontal(int AAction);
    void PeindreRegion(QPainter& p, const QRegion& AInvalide, int AColDebut, int AColFin, bool AFixe, bool ABande);
    void PeindreLignes(QPainter& p, const QRect& AZone, int AColDebut, int AColFin, int ARowDebut, int ARowFin,
                       bool AFixe);
    QList<int> RowsAffichees() const;
    void DessinerLibelleCreation(QPainter& p);
    TColor CouleurLignesDonnees() const;

    void Presser(QMouseEvent* AEvent, bool ADouble);
    void DemarrerMinuterie(int AMs, QPoint AEcran, TListCoord ACellule);
    void ArreterMinuterie();
    void MinuterieEcoulee();
    void MontrerFantome(QPoint AEcran);
    void PlacerCouleursFantome(QPoint AEcran);
    void FermerFantome();
    void AfficherBulle(int ACol, int ARow, const QString& ATexte);
    void FermerBulle();
    bool TouchePressee(QKeyEvent* AEvent);
    void CaracterePresse(QKeyEvent* AEvent);
    int LigneReference() const;
    void FinTouche(int ANouveauRow, bool AShift);

    int FColCount = 5, FRowCount = 5, FFixedCols = 1, FRightFixedCols = 0, FFixedRows = 1;
    int FDefaultColWidth = 64, FDefaultRowHeight = 19, FDefaultMinColWidth = 5, FListLineWidth = 1;
    TListOptions FOptions = OptionsGrilleParDefaut;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    bool FBorderSingle = true;
    TColor FColor = clWindow, FFixedColor = clBtnFace, FCreateColor = clCreation, FFontColor = clWindowText;
    QList<int> FColWidths, FRowHeights;
    QList<bool> FTabStops;
    TListCoord FTopLeft{1, 1}, FCurrent{1, 1}, FAnchor{1, 1};
    int FOffsetH = 0;
    bool FCouleursSkin = false;
    QScrollBar* FBarreV;
    QScrollBar* FBarreH;
    bool FMajBarres = false;

    TSorvOptions FSorvOptions = Opt(TSorvOption::AvecMultiSelec);
    TypeEnsembleCardinal FSelection;
    QPainter* FCanvas = nullptr;
    QPainter* FCapture = nullptr;
    QWidget* FConteneur = nullptr;

    int FMode = MODE_AUCUN;
    bool FSaisieCellule = false;
    QString FTexteRecherche;
    qint64 FDerniereTouche = 0;
    QElapsedTimer FChrono;

    // Sizing and moving with the mouse.
    enum class TGeste { Aucun, RetailleColonne, RetailleLigne, DeplaceColonne, DeplaceLigne };
    TGeste FGeste = TGeste::Aucun;
    int FGesteIndex = 0, FGestePos = 0, FGesteCible = 0;

    QTimer* FMinuterie = nullptr;
    QPoint FPointPression;
    TListCoord FCellulePression;
    TListCoord FDerniereCelluleFantome;
    TFantome* FFantome = nullptr;
    bool FFantomeAffiche = false;
    TFantome* FBulle = nullptr;
    bool FBulleAffichee = false;
    bool FHintsSuspendus = false;
    bool FShowHintSauve = true;
    QCursor FNormalCursor;
    bool FCurseurHint = false;

public:
    QCursor NormalCursor() const { return FNormalCursor; }
    // The cursor outside sizing zones and hinted title cells.
    void SetNormalCursor(const QCursor& ACurseur)
    {
        FNormalCursor = ACurseur;
        if (!FCurseurHint)
            setCursor(ACurseur);
    }
    QCursor HintCursor;
};

// Text edit in place over a list cell (ui/inputs/ChampsSaisie.h).
bool SaisirDansCellule(TSorvCustomAbstractList* AListe, int ACol, int ARow, QString& ATexte, int ALongueurMax = 0,
                       const TOptionsSaisie& AOptions = {});

// Publishes the grid; the drawing events are raised by the engine above.
class TSorvDrawAbstractList : public TSorvCustomAbstractList {
public:
    using TSorvCustomAbstractList::TSorvCustomAbstractList;
};

} // namespace sorv

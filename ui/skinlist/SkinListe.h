#pragma once
// The skinned list: a rounded panel holding one TSorvStringList, with its
// own scroll-bar panels (the vertical one carrying the action and level
// buttons, the horizontal one the extraction and selection counters), a
// sort panel and a free zone showing a message under the last row.

#include "core/invoke/Crochets.h"
#include "core/object/ObjetInterfacable.h"
#include "ui/buttons/FlatBoutonImage.h"
#include "ui/contracts/MiseAEchelle.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/lists/SorvStringList.h"
#include "ui/skin/JeuxCouleurs.h"
#include "ui/skinlist/CurseurTri.h"
#include "ui/skinlist/ExportListe.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

#include <array>
#include <functional>

namespace sorv {

class TKorSkinListe;
class TKorSkinPopupMenu;

// The thumb position sent to the inner list for a bar position: the list
// reads its own bar on a 0 .. 32767 scale.
int PositionDefilement(int APosition, int AMaximum, int APage);

// Given back by ViderColonnes: the control shows again when the token goes,
// if it was visible when the token was taken.
struct IRestaurationVisibilite : virtual IInterface {
    SORV_IID(IInterface, "{7C0B3A5E-94D2-4E61-8F1A-2B6C5D3E9A47}")
};

class TRestaurationVisibilite : public TObjetInterfacable, public virtual IRestaurationVisibilite {
    SORV_CLASSE(TRestaurationVisibilite, TObjetInterfacable)
    SORV_INTERFACES(IRestaurationVisibilite)

    explicit TRestaurationVisibilite(QWidget* AControle);
    ~TRestaurationVisibilite() override;

private:
    QPointer<QWidget> FControle;
    bool FVisible;
};

// A manager that supplies the whole text of a copy for several lists.
struct IGestionExportCSVMultiListes : virtual IInterface {
    SORV_IID(IInterface, "{3E8F51C2-6A0D-4B97-A4E3-C1D27F90B586}")
    virtual void TexteExport(QChar ADelimiteur, QString& ATexte) = 0;
};

// An event of the inner list raised again with the skinned list as sender.
// The inner list's hook is set only while the skinned list's event is, so
// an unassigned event keeps the inner list's own default answer.
template <class Sig>
class TRelaisListe;

template <class R, class... A>
class TRelaisListe<R(A...)> {
public:
    using TInterne = std::function<R(TSorvCustomAbstractList*, A...)>;
    using TExterne = std::function<R(TKorSkinListe*, A...)>;

    TRelaisListe() = default;
    TRelaisListe(const TRelaisListe&) = delete;
    TRelaisListe& operator=(const TRelaisListe&) = delete;
    ~TRelaisListe()
    {
        if (FInterne && FExterne)
            *FInterne = nullptr;
    }
    void Lier(TKorSkinListe* ASkin, TInterne& AInterne)
    {
        FSkin = ASkin;
        FInterne = &AInterne;
    }
    // One owner: whoever builds the form (ECrochetOccupe over a live
    // handler); null removes it.
    TRelaisListe& operator=(TExterne AExterne)
    {
        FExterne.Installer(std::move(AExterne));
        if (!FExterne)
            *FInterne = nullptr;
        else
            *FInterne = [this](TSorvCustomAbstractList*, A... a) -> R { return FExterne(FSkin, std::forward<A>(a)...); };
        return *this;
    }
    explicit operator bool() const { return bool(FExterne); }
    R operator()(A... a) const { return FExterne(FSkin, std::forward<A>(a)...); }

private:
    TKorSkinListe* FSkin = nullptr;
    TInterne* FInterne = nullptr;
    TCrochet<R(TKorSkinListe*, A...)> FExterne;
};

// The sort menu: a skinned pop-up menu in a colour set (MenuTri.cpp).
QMenu* CreerMenuTri(QWidget* AOwner, const TJeuxCouleurs& AJeu);
void AppliquerJeuMenuTri(QMenu* AMenu, const TJeuxCouleurs& AJeu);
void OuvrirMenuSkin(QMenu* AMenu, QPoint AEcran);

// A scroll-bar panel of the skinned list.
class TKorAscenseurListe : public QWidget {
public:
    TKorAscenseurListe(TKorSkinListe* AListe, Qt::Orientation AOrientation);
    TKorbsSkinScrollBar* Barre() const { return FBarre; }
    bool Suivi() const { return FSuivi; }
    // Range and page from the inner list, then the position.
    void RecalculerAscenseur();
    void SynchroniserPosition();
    // Sends a scroll action (QAbstractSlider::SliderAction; -1: the bar's
    // thumb position) to the inner list, unless the bar is already at the
    // end the action moves towards.
    void Defiler(int ACode);
    virtual void DisposerBoutons() = 0;
    virtual bool PartiesVisibles() const = 0;
    // Shows or hides the panel from its parts.
    void MettreAJourVisibilite();
    void SetCouleur(const QColor& AColor);

protected:
    void resizeEvent(QResizeEvent*) override { DisposerBoutons(); }
    void paintEvent(QPaintEvent*) override;
    void SuivreBarre(int AValeur);
    void ActionBarre(int AAction);
    int PositionSynchronisee() const;

    TKorSkinListe* FListe;
    TKorbsSkinScrollBar* FBarre;
    bool FSuivi = false;
    bool FMaj = false;
    Qt::Orientation FOrientation;
    QColor FCouleur;
};

class TKorAscenseurHListe : public TKorAscenseurListe {
public:
    explicit TKorAscenseurHListe(TKorSkinListe* AListe);
    QLabel* LabelExtraction() const { return FExtraction; }
    QLabel* LabelSelection() const { return FSelection; }
    void DisposerBoutons() override;
    bool PartiesVisibles() const override;

private:
    QLabel* FExtraction;
    QLabel* FSelection;
};

class TKorAscenseurVListe : public TKorAscenseurListe {
public:
    explicit TKorAscenseurVListe(TKorSkinListe* AListe);
    void DisposerBoutons() override;
    bool PartiesVisibles() const override;
};

// A counter label of the horizontal panel.
class TInfosLibelle {
public:
    TInfosLibelle(TKorSkinListe* AListe, QLabel* ALabel) : FListeMere(AListe), FLabel(ALabel) {}
    QString Caption() const { return FLabel->text(); }
    void SetCaption(const QString& ATexte);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValeur);
    bool Automatique() const { return FAutomatique; }
    void SetAutomatique(bool AValeur) { FAutomatique = AValeur; }
    int Width() const { return FLabel->width(); }
    void SetWidth(int AValeur);
    bool Autosize() const { return FAutosize; }
    void SetAutosize(bool AValeur);
    QLabel* Label() const { return FLabel; }

private:
    TKorSkinListe* FListeMere;
    QLabel* FLabel;
    bool FAutomatique = true;
    bool FAutosize = false;
    bool FVisible = true;
};

// The message shown in the empty part of the list.
class TInfosZoneLibre {
public:
    explicit TInfosZoneLibre(TKorSkinListe* AListe);
    QString Caption() const { return FLabel->text(); }
    void SetCaption(const QString& ATexte);
    bool Visible() const { return FVisible; }
    void SetVisible(bool AValeur);
    QColor CouleurFond() const { return FCouleur; }
    void SetCouleurFond(const QColor& AColor);
    void Actualiser();
    QWidget* Panel() const { return FPanel; }
    QLabel* Label() const { return FLabel; }

private:
    TKorSkinListe* FListeMere;
    QWidget* FPanel;
    QLabel* FLabel;
    bool FVisible = false;
    QColor FCouleur;
};

// The action buttons of the vertical panel, in layout order.
enum class TBoutonListe { Cle, Crayon, Poubelle, Deploiement, Stat, Copie };

class TKorSkinListe : public TKorPanelArrondi, public IMiseAEchelle {
public:
    explicit TKorSkinListe(QWidget* AOwner = nullptr);
    ~TKorSkinListe() override;

    TSorvStringList* Liste() const { return FListe; }
    TKorAscenseurVListe* AscenseurV() const { return FAscV; }
    TKorAscenseurHListe* AscenseurH() const { return FAscH; }
    QWidget* PanelTri() const { return FPanelTri; }
    TInfosLibelle& LibelleExtraction() { return *FLibelleExtraction; }
    TInfosLibelle& LibelleSelection() { return *FLibelleSelection; }
    TInfosZoneLibre& LibelleZoneLibre() { return *FZoneLibre; }

    // The skinnable companion: its skin-initialised event applies the skin's
    // colour set; the first paint initialises it when nothing did before.
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }
    // For cell procedures, which receive the inner list: the light colour
    // and the colour set of the skinned list that owns it.
    static TColor GetCouleurLegere(const TSorvCustomAbstractList* AListe);
    static void GetJeuxCouleurs(const TSorvCustomAbstractList* AListe, TJeuxCouleurs& AJeux);

    // Colours from a colour set (the reference set "Olive" at construction).
    void AppliquerJeuCouleurs(const TJeuxCouleurs& AJeux);
    const TJeuxCouleurs& JeuCouleurs() const { return FJeu; }
    virtual TColor CouleurCreation() const { return 0xFFFFFF; }
    virtual TColor CouleurPoliceCreation() const { return FListe->CouleurPoliceCreation; }

    // Scroll bars.
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle AStyle);

    // Action buttons: created when switched on, freed when switched off.
    bool AvecBouton(TBoutonListe AQuel) const { return FBoutons[size_t(AQuel)] != nullptr; }
    void SetAvecBouton(TBoutonListe AQuel, bool AValeur);
    TKorFlatBoutonImage* Bouton(TBoutonListe AQuel) const { return FBoutons[size_t(AQuel)]; }
    bool AvecBoutonCle() const { return AvecBouton(TBoutonListe::Cle); }
    void SetAvecBoutonCle(bool A) { SetAvecBouton(TBoutonListe::Cle, A); }
    bool AvecBoutonCrayon() const { return AvecBouton(TBoutonListe::Crayon); }
    void SetAvecBoutonCrayon(bool A) { SetAvecBouton(TBoutonListe::Crayon, A); }
    bool AvecBoutonPoubelle() const { return AvecBouton(TBoutonListe::Poubelle); }
    void SetAvecBoutonPoubelle(bool A) { SetAvecBouton(TBoutonListe::Poubelle, A); }
    bool AvecBoutonDeploiement() const { return AvecBouton(TBoutonListe::Deploiement); }
    void SetAvecBoutonDeploiement(bool A) { SetAvecBouton(TBoutonListe::Deploiement, A); }
    bool AvecBoutonStat() const { return AvecBouton(TBoutonListe::Stat); }
    void SetAvecBoutonStat(bool A) { SetAvecBouton(TBoutonListe::Stat, A); }
    bool AvecBoutonExportCSV() const { return AvecBouton(TBoutonListe::Copie); }
    void SetAvecBoutonExportCSV(bool A) { SetAvecBouton(TBoutonListe::Copie, A); }
    bool EstDeployee() const;
    bool EstStatistique() const;

    // Levels of statistical lists.
    int NombreNiveaux() const { return FNombreNiveaux; }
    void SetNombreNiveaux(int AValeur);
    int NiveauCourant() const { return FNiveauCourant; }
    void SetNiveauCourant(int AValeur);
    bool AvecBoutonSansCumul() const { return FSansCumul != nullptr; }
    void SetAvecBoutonSansCumul(bool AValeur);
    // Level button i (0 .. NombreNiveaux - 1); null when absent.
    TKorFlatBoutonImage* BoutonNiveau(int AIndex) const;
    TKorFlatBoutonImage* BoutonSansCumul() const { return FSansCumul; }
    QString HintBoutonNiveau(int ANiveau) const;
    void SetHintBoutonNiveau(int ANiveau, const QString& AHint);

    // The sort panel (13 pixels) shows while sorting is asked for.
    int NombreTris() const { return FNombreTris; }
    void SetNombreTris(int AValeur);

    // Sort cursors 1 and 2 (null when not created).
    TCurseurTri* CurseurTri(int ANumero) const;
    QString NomColParNumTri(int ANumero) const;
    void SetNomColParNumTri(int ANumero, const QString& ANom);
    QString LibelleParNumTri(int ANumero) const;
    void SetLibelleParNumTri(int ANumero, const QString& ATexte);
    // A column hidden or shown; the sort cursors move off hidden columns.
    void SetColVisibleParNum(int ANumero, bool AVisible);
    void ReplacerCurseurs();
    std::function<void(TKorSkinListe*, const TypeTrisChanges&)> SurTrierColonnes, SurInverserTri;
    // A left release on the sort panel (panel coordinates): with one cursor
    // it takes the column under the mouse, with two the sort menu opens.
    void ClicPanelTri(QPoint APosition);
    // A TKorSkinPopupMenu.
    QMenu* MenuTri() const { return FMenuTri; }
    // Opens the sort menu at a screen point (replaceable).
    std::function<void(QPoint)> OuvrirMenuTri;

    // Columns, rows and selection, forwarded.
    void SetNombreLignes(int ANombre, int AMode = 0, int ALigneHaut = 0);
    bool SelectionnerLigne(uint32_t ALigne) { return FListe->SelectionnerLigne(ALigne); }
    void ViderSelection() { FListe->ViderSelection(); }
    int GetNombreLignesSelectionnees() const { return FListe->GetNombreLignesSelectionnees(); }
    uint32_t GetLigneSelectionnee(int AIndex) const { return FListe->GetLigneSelectionnee(AIndex); }
    QPainter* CanvasDessin() const { return FListe->CanvasDessin(); }
    void* GetObjetAssocie() const { return FListe->ObjetAssocie; }
    void SetObjetAssocie(void* AObjet) { FListe->ObjetAssocie = AObjet; }
    int AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProc ATitre, TSorvDrawCellProc ACreation,
                       TSorvDrawCellProc ACellule, TSorvEditCellProc AEdition, const QString& AHint = {});
    int AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProcObj ATitre,
                       TSorvDrawCellProcObj ACreation, TSorvDrawCellProcObj ACellule, TSorvEditCellProcObj AEdition,
                       const QString& AHint = {});
    // Empties the inner list's columns. With AMasquer and the control
    // shown, the control is hidden first and the token shows it again.
    IPtr<IRestaurationVisibilite> ViderColonnes(bool AMasquer);
    int NumColParRangAffiche(int ARang) const { return FListe->NumColParRangAffiche(ARang); }
    int NumColParRang(int ARang) const { return FListe->NumColParRang(ARang); }
    int RangAfficheColParNum(int ANumero) const { return FListe->RangAfficheColParNum(ANumero); }
    int RangColParNum(int ANumero) const { return FListe->RangColParNum(ANumero); }
    int RangColParNom(const QString& ANom) const { return FListe->RangColParNom(ANom); }
    int NumColParNom(const QString& ANom) const { return FListe->NumColParNom(ANom); }
    int LargeurColParNum(int ANumero) const { return FListe->LargeurColParNum(ANumero); }
    void SetLargeurColParNum(int ANumero, int ALargeur) { FListe->SetLargeurColParNum(ANumero, ALargeur); }
    int LargeurColMMParNum(int ANumero) const { return FListe->LargeurColMMParNum(ANumero); }
    int LargeurColParNom(const QString& ANom) const { return FListe->LargeurColParNom(ANom); }
    void SetLargeurColParNom(const QString& ANom, int ALargeur) { FListe->SetLargeurColParNom(ANom, ALargeur); }
    QString NomColParNum(int ANumero) const { return FListe->NomColParNum(ANumero); }
    QString NomColParRangAffiche(int ARang) const { return FListe->NomColParRangAffiche(ARang); }
    bool ColVisibleParNum(int ANumero) const { return FListe->ColVisibleParNum(ANumero); }
    bool ColVisibleParNom(const QString& ANom) const { return FListe->ColVisibleParNom(ANom); }
    void SetColVisibleParNom(const QString& ANom, bool AVisible) { SetColVisibleParNum(NumColParNom(ANom), AVisible); }
    bool ColDispoParNum(int ANumero) const { return FListe->ColDispoParNum(ANumero); }
    void SetColDispoParNum(int ANumero, bool ADispo) { FListe->SetColDispoParNum(ANumero, ADispo); }
    bool ColDispoParNom(const QString& ANom) const { return FListe->ColDispoParNom(ANom); }
    void SetColDispoParNom(const QString& ANom, bool ADispo) { FListe->SetColDispoParNom(ANom, ADispo); }
    bool ColEditableParNum(int ANumero) const { return FListe->ColEditableParNum(ANumero); }
    void SetColEditableParNum(int ANumero, bool AValeur) { FListe->SetColEditableParNum(ANumero, AValeur); }
    bool ColEditableParNom(const QString& ANom) const { return FListe->ColEditableParNom(ANom); }
    void SetColEditableParNom(const QString& ANom, bool AValeur) { FListe->SetColEditableParNom(ANom, AValeur); }
    int ColWidths(int AIndex) const { return FListe->ColWidths(AIndex); }
    void SetColWidths(int AIndex, int AValeur) { FListe->SetColWidths(AIndex, AValeur); }
    int RowHeights(int AIndex) const { return FListe->RowHeights(AIndex); }
    void SetRowHeights(int AIndex, int AValeur) { FListe->SetRowHeights(AIndex, AValeur); }

    // The inner list's properties, read and written through.
    TSorvOptions SorvOptions() const { return FListe->SorvOptions(); }
    void SetSorvOptions(TSorvOptions AValeur) { FListe->SetSorvOptions(AValeur); }
    int FixedRows() const { return FListe->FixedRows(); }
    void SetFixedRows(int AValeur) { FListe->SetFixedRows(AValeur); }
    int RowCount() const { return FListe->RowCount(); }
    void SetRowCount(int AValeur) { FListe->SetRowCount(AValeur); }
    int ColCount() const { return FListe->ColCount(); }
    void SetColCount(int AValeur) { FListe->SetColCount(AValeur); }
    bool ShowSorvHint() const { return FListe->ShowSorvHint; }
    void SetShowSorvHint(bool AValeur) { FListe->ShowSorvHint = AValeur; }
    bool ShowSorvLigne() const { return FListe->ShowSorvLigne; }
    void SetShowSorvLigne(bool AValeur) { FListe->ShowSorvLigne = AValeur; }
    bool Editable() const { return FListe->Editable; }
    void SetEditable(bool AValeur) { FListe->Editable = AValeur; }
    bool DefaulTSorvDrawing() const { return FListe->DefaulTSorvDrawing; }
    void SetDefaulTSorvDrawing(bool AValeur) { FListe->DefaulTSorvDrawing = AValeur; }
    QString LibelleCreationCourt() const { return FListe->LibelleCreationCourt; }
    void SetLibelleCreationCourt(const QString& A) { FListe->LibelleCreationCourt = A; }
    QString LibelleCreationLong() const { return FListe->LibelleCreationLong; }
    void SetLibelleCreationLong(const QString& A) { FListe->LibelleCreationLong = A; }
    QCursor HintCursor() const { return FListe->HintCursor; }
    void SetHintCursor(const QCursor& A) { FListe->HintCursor = A; }
    QCursor Cursor() const { return FListe->cursor(); }
    void SetCursor(const QCursor& A) { FListe->setCursor(A); }
    // The inner list's state once it exists.
    bool Enabled() const { return FListe->isEnabled(); }
    void SetEnabled(bool AValeur);
    // The skinned list's own (the inner list never is one).
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void SetTabStop(bool AValeur) { setFocusPolicy(AValeur ? Qt::StrongFocus : Qt::NoFocus); }
    // Repaints the panel, the sort panel, the sort cursors and the inner list.
    void Invalidate();
    // Form scaling by M / D: every column width and row height of the inner
    // list.
    void ChangeScale(int M, int D) override;

    // The context menu, created on first request.
    TKorSkinPopupMenu* GetMenuContextuel();
    void SetMenuContextuel(TKorSkinPopupMenu* AMenu);
    // Opens the context menu at a screen point (replaceable).
    std::function<void(QPoint)> OuvrirMenuContextuel;
    // May handle a context-menu request first (client coordinates).
    std::function<void(TKorSkinListe*, QPoint, bool&)> OnContextPopup;

    // Drags over the list and its parts, in the list's coordinates; a
    // source that is one of its parts is the list itself.
    std::function<void(TKorSkinListe*, QObject*, int, int, bool&)> OnDragOver;
    std::function<void(TKorSkinListe*, QObject*, int, int)> OnDragDrop;
    QObject* SourceDeGlisser(QObject* ASource);

    IPtr<IGestionExportCSVMultiListes> GestionExportCSVMultiListes;
    int GetLargeurTotale() const;
    int LargeurColIdealeParNom(const QString& ANom) const;

    void CopierListe();
    void Disposer();

    // Events raised with the skinned list as sender.
    std::function<void(TKorSkinListe*)> OnBoutonCleClick, OnBoutonCrayonClick, OnBoutonPoubelleClick,
        OnBoutonDeploiementClick, OnBoutonStatClick, OnBoutonNiveauClick, SurAfficherInfos, OnTopLeftChanged,
        OnRowCountChanged, OnColWidthsChanged, OnRowHeightsChanged;
    std::function<void(TKorSkinListe*, int)> SurTailleColonneChangee;
    std::function<void(TKorSkinListe*, int, int)> OnColumnMoved;
    std::function<void(TKorSkinListe*, QMouseEvent*)> OnMouseMove;
    // Without it, the ghost's default colours with the selection colour in
    // place of navy over the list.
    std::function<void(TKorSkinListe*, TColor&, TColor&)> SurAccederCouleursFantome;
    // The inner list's other events.
    TRelaisListe<bool(TListCoord)> SurRequeteSelection, SurRequeteCreation, SurRequeteModification,
        SurRequeteSuppression, SurRequeteDeplacement, SurAccederAuPremier, SurAvancer;
    TRelaisListe<void()> SurModification, SurSuppression, SurSauverPointeurs, SurRestaurerPointeurs, SurSelection,
        OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
    TRelaisListe<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> SurDeplacement;
    TRelaisListe<bool()> SurCreation;
    TRelaisListe<QString(int, int)> SurAccederInfoFantome, OnSorvHint;
    TRelaisListe<int(const QString&)> SurParseur;
    TRelaisListe<void(int, int, QRect&, TListSorvDrawState)> OnDrawCell;
    TRelaisListe<void(int, int, bool&)> OnSelectCell;
    TRelaisListe<void(int, int)> OnRowMoved;
    TRelaisListe<void(TListCoord, TListCoord)> OnPreTopLeftChanged;
    TRelaisListe<void(QKeyEvent*)> OnKeyDown, OnKeyPress;
    TRelaisListe<void(QMouseEvent*)> OnMouseDown, OnMouseUp;
    // The edit events keep the inner list as their sender.
    auto& SurContinuerEdition() { return FListe->SurContinuerEdition; }
    auto& SurTerminerEdition() { return FListe->SurTerminerEdition; }
    auto& SurTerminerCreation() { return FListe->SurTerminerCreation; }
    TSurAccederHint SurAccederHint;
    // True shows a data hint even when its text fits the cell.
    std::function<bool(TKorSkinListe*, int, const QString&)> SurAutoriserHint;

    // The data-cell hint for a mouse position in the inner list; the last
    // cell that showed one (column display rank from 0, data row), or -1, -1.
    void HintDonnee(QPoint APosition);
    TListCoord DerniereCelluleHint() const { return FDerniereCelluleHint; }

    // The list's own texts.
    static QString HintCopie() { return QStringLiteral("Copier la liste"); }

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;

private:
    friend class TKorAscenseurListe;
    friend class TCurseurTri;
    void NotifierTri(TCurseurTri* ACurseur, int AAncienne, bool AUtilisateur);
    std::array<TCurseurTri*, 2> FCurseurs{};
    TypeTrisChanges FTrisChanges;
    TListCoord FDerniereCelluleHint{-1, -1};
    QMenu* FMenuTri = nullptr;
    QString FNomColTri;
    void ConstruireMenuTri();
    void OublierHint();
    TKorFlatBoutonImage* CreerBouton(const QString& ARessource);
    void BoutonClique(TBoutonListe AQuel);
    void AfficherInfos();
    void LibererNiveaux();

    void LierEvenements();
    void CouleursFantome(TColor& AFond, TColor& AForme);

    TKorCustomSkinnable FSkinnable;
    QPointer<TKorSkinPopupMenu> FMenuContextuel;
    QWidget* FPanelTri;
    TSorvStringList* FListe;
    TKorAscenseurVListe* FAscV;
    TKorAscenseurHListe* FAscH;
    TInfosLibelle* FLibelleExtraction;
    TInfosLibelle* FLibelleSelection;
    TInfosZoneLibre* FZoneLibre;
    TJeuxCouleurs FJeu;
    std::array<TKorFlatBoutonImage*, 6> FBoutons{};
    QList<TKorFlatBoutonImage*> FNiveaux;
    TKorFlatBoutonImage* FSansCumul = nullptr;
    int FNombreNiveaux = 0, FNiveauCourant = 0, FNombreTris = 0;
    bool FBarreV = true, FBarreH = true;
};

} // namespace sorv

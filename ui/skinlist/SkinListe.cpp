/*
 * Frames an inner TSorvStringList with scroll bars, buttons, counters, sort cursors, a notice over
 * the free area and a colour set. The inner list holds the scroll state; the two bar panels
 * translate it to and from bar positions, and their flags FMaj and FSuivi keep the two sides from
 * driving each other in a loop. Hooks set in the constructor send changes of the inner list to
 * Disposer, which lays out the parts, recomputes the bars and replaces the cursors. Cursor changes
 * gather in FTrisChanges until NotifierTri raises a sort event.
 */
#include "ui/skinlist/SkinListe.h"

#include "ui/colour/UtilitairesCouleur.h"
#include "ui/inputs/Saisies.h"
#include "ui/lists/GeometrieGrille.h"
#include "ui/menus/KorPopupMenu.h"
#include "ui/skin/KorbsSkinData.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>

namespace sorv {

namespace {

// Thickness of both bar panels. The buttons are 2 less, that is 15, a size DisposerBoutons tests
// for as a literal.
constexpr int LargeurPanneau = 17;
// The layout adds one pixel below this height, so the list and the vertical panel start from
// HauteurTri + 1.
constexpr int HauteurTri = 13;

// The settings of one side button. The table below is indexed by TBoutonListe, so its order must
// follow that enum.
struct TBoutonDefinition {
    const char* Ressource;
    int Groupe;
    bool ToutHaut;
};

// Key, pencil, bin, unfold, statistics, copy.
constexpr TBoutonDefinition DefinitionsBoutons[6] = {
    {"ClefPourListe", 0, false},           {"CrayonPourListe", 1, false}, {"PoubellePourListe", 0, false},
    {"DeployerPourListeBouton", 2, true}, {"BtnListeVide", 3, true},     {"CopierPourListe", 0, false},
};

// Indexed by button, not by level: with 3 levels, index 0 is level 3. Its size is the upper limit
// SetNombreNiveaux accepts.
const char* const RessourcesNiveaux[5] = {"CumulLight", "CumulClair", "CumulMoyen", "CumulFonce", "CumulSombre"};

QFont PoliceBouton(int ATaille)
{
    QFont f(QStringLiteral("Arial"));
    // Turns points into pixels at 96 dots per inch: 9 gives 12, while 8 gives 10 as the integer
    // division drops the rest.
    f.setPixelSize(ATaille + ATaille / 3);
    f.setBold(true);
    return f;
}

// Sum of size + line over the scrolled cells before AFin (no line after the
// last cell of the axis).
int SommeDefilee(const TAxeGrille& AAxe, int AFin)
{
    // Three scrolled cells of 20 with a line of 1 give 42 for the first two and 62 for all three,
    // the last being without its line.
    int somme = 0;
    const int n = AAxe.Nombre();
    for (int i = AAxe.Fixes; i < AFin && i < n; ++i)
        somme += AAxe.Taille(i) + (i < n - 1 ? AAxe.Ligne : 0);
    return somme;
}

int SommeFixes(const TAxeGrille& AAxe)
{
    int somme = 0;
    // Here each fixed cell counts with its line, because scrolled cells follow it.
    for (int i = 0; i < AAxe.Fixes && i < AAxe.Nombre(); ++i)
        somme += AAxe.Taille(i) + AAxe.Ligne;
    return somme;
}

// The pictures are drawn in "Olive": they take the list's colour set.
void ChargerImageJeu(TKorFlatBoutonImage* AButton, const QString& ARessource, const TJeuxCouleurs& AJeu)
{
    // The picture is loaded afresh for each set, so recolouring starts from the reference colours
    // and not from an earlier result.
    TBitmap image(ChargerGraphiqueRessource(TClasseGraphique::Png, ARessource));
    if (!(AJeu == JeuCouleursOlive())) {
        TKorbsSkinData moteur;
        moteur.Recolorer(TCibleRecoloriage::DeImage(image), JeuCouleursOlive(), &AJeu, false);
    }
    AButton->SetImage(image.Image);
}

// Dynamic property in which a button keeps its resource name, so AppliquerJeuCouleurs can load the
// picture again for another set.
const char* const ProprieteRessource = "SorvRessource";

} // namespace

int PositionDefilement(int APosition, int AMaximum, int APage)
{
    // Everything fits on one page. The test also keeps the division below from dividing by zero.
    if (AMaximum - APage <= 0)
        return 0;
    // Maps the position onto 0 .. 32767: position 51 with maximum 201 and page 101 gives 51 *
    // 32767 / 100, about 16711.
    return std::clamp(MulDiv(APosition, 32767, AMaximum - APage), 0, 32767);
}

SORV_DEFINIR_CLASSE(TRestaurationVisibilite, TObjetInterfacable, nullptr, nullptr)

TRestaurationVisibilite::TRestaurationVisibilite(QWidget* AControle)
    : TObjetInterfacable(true), FControle(AControle), FVisible(AControle && AControle->isVisible())
{
}

TRestaurationVisibilite::~TRestaurationVisibilite()
{
    // A token made for null, or for a control that was not visible at that moment, shows nothing
    // when it goes.
    if (FControle && FVisible)
        FControle->show();
}

// ------------------------------------------------------------ scroll-bar panels

TKorAscenseurListe::TKorAscenseurListe(TKorSkinListe* AListe, Qt::Orientation AOrientation)
    : QWidget(AListe), FListe(AListe), FBarre(new TKorbsSkinScrollBar(AOrientation, this)), FOrientation(AOrientation)
{
    // Without a focus policy, a click on the bar leaves the keyboard focus where it was.
    FBarre->setFocusPolicy(Qt::NoFocus);
    FBarre->setObjectName(AOrientation == Qt::Vertical ? QStringLiteral("vscrollbar")
                                                       : QStringLiteral("hscrollbar"));
    // While the thumb is held, FSuivi keeps SynchroniserPosition from pulling it to the start of a
    // cell under the mouse. On release the flag is cleared first, so the bar can then snap to the
    // list.
    QObject::connect(FBarre, &QScrollBar::sliderPressed, this, [this] { FSuivi = true; });
    QObject::connect(FBarre, &QScrollBar::sliderReleased, this, [this] {
        FSuivi = false;
        SynchroniserPosition();
    });
    QObject::connect(FBarre, &QScrollBar::valueChanged, this, [this](int v) { SuivreBarre(v); });
    QObject::connect(FBarre, &QScrollBar::actionTriggered, this, [this](int a) { ActionBarre(a); });
}

void TKorAscenseurListe::ActionBarre(int AAction)
{
    switch (AAction) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
        break;
    // Thumb moves and jumps to an end are not handled here: they reach the list through
    // valueChanged and SuivreBarre.
    default:
        return;
    }
    // The bar has already moved its slider by its own steps: the list moves
    // by lines or pages instead and the bar follows the list.
    FSuivi = false;
    // When actionTriggered is raised, Qt has moved the slider position but not yet the value, so
    // value() still gives the place before the step. FMaj keeps SuivreBarre quiet meanwhile.
    const int avant = FBarre->value();
    FMaj = true;
    FBarre->setSliderPosition(avant);
    FMaj = false;
    Defiler(AAction);
    FMaj = true;
    // Qt takes the slider position as the new value once this slot returns, so it must already
    // match the place the list scrolled to.
    FBarre->setSliderPosition(PositionSynchronisee());
    FMaj = false;
}

void TKorAscenseurListe::Defiler(int ACode)
{
    const int page = FBarre->pageStep();
    // The bar's range is 1 .. total with a page, its last position total - page + 1.
    const int maximum = FBarre->maximum() + page - 1;
    // maximum is the whole length again: a last position of 301 with a page of 200 gives 500. A
    // page as long as that leaves nothing to scroll.
    if (page >= maximum)
        return;
    // Steps towards the end are dropped once there; steps back and thumb
    // positions always go through.
    const bool versLaFin =
        ACode == QAbstractSlider::SliderSingleStepAdd || ACode == QAbstractSlider::SliderPageStepAdd;
    if (versLaFin && FBarre->value() >= FBarre->maximum())
        return;
    TSorvStringList* l = FListe->Liste();
    // A single column scrolls by pixels, so its position is passed as the offset itself and not on
    // the 0 .. 32767 scale.
    const bool simple = FOrientation == Qt::Horizontal && l->ColCount() == 1;
    const int position = simple ? FBarre->value() - 1 : PositionDefilement(FBarre->value(), maximum, page);
    l->Defiler(FOrientation, ACode, position);
}

void TKorAscenseurListe::SetCouleur(const QColor& AColor)
{
    FCouleur = AColor;
    update();
}

void TKorAscenseurListe::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FCouleur);
}

void TKorAscenseurListe::RecalculerAscenseur()
{
    TSorvStringList* l = FListe->Liste();
    const bool vertical = FOrientation == Qt::Vertical;
    // Back from beyond the last full page.
    if (vertical ? l->TopRow() > l->MaxTopRow() : l->LeftCol() > l->MaxLeftCol()) {
        // Done before the axis is read below, so that the bar is computed from a first cell within
        // its limit.
        if (vertical)
            l->SetTopRow(l->MaxTopRow());
        else
            l->SetLeftCol(l->MaxLeftCol());
    }
    const TAxeGrille axe = vertical ? l->AxeLignes() : l->AxeColonnes();
    // At least 1, so that a list without scrolled cells still gives the bar a valid range.
    const int total = std::max(1, SommeDefilee(axe, axe.Nombre()));
    const int etendue = vertical ? l->ZoneClient().height() : l->ZoneClient().width();
    // The page is the room left beside the fixed cells. A client height of 220 with 20 for titles
    // gives 200; with a total of 500 the range is 1 .. 301.
    const int page = std::clamp(etendue - SommeFixes(axe), 1, total);
    // A new range can change the bar's value by itself, and FMaj keeps that from being taken as
    // scrolling by the user.
    FMaj = true;
    FBarre->setRange(1, std::max(1, total - page + 1));
    FBarre->setPageStep(page);
    FBarre->setEnabled(total > page);
    FMaj = false;
    SynchroniserPosition();
}

int TKorAscenseurListe::PositionSynchronisee() const
{
    TSorvStringList* l = FListe->Liste();
    const bool vertical = FOrientation == Qt::Vertical;
    if (!vertical && l->ColCount() == 1)
        return l->OffsetHorizontal() + 1;
    const TAxeGrille axe = vertical ? l->AxeLignes() : l->AxeColonnes();
    // Bar positions start at 1: with two rows of 20 and a line of 1 scrolled away, the position is
    // 1 + 42 = 43.
    return 1 + SommeDefilee(axe, vertical ? l->TopRow() : l->LeftCol());
}

void TKorAscenseurListe::SynchroniserPosition()
{
    if (FSuivi)
        return;
    TSorvStringList* l = FListe->Liste();
    // For a single column the bar follows the SurDecalageHorizontal hook set in the list's
    // constructor instead.
    if (FOrientation == Qt::Horizontal && l->ColCount() == 1)
        return;
    FMaj = true;
    FBarre->setValue(PositionSynchronisee());
    FMaj = false;
}

void TKorAscenseurListe::SuivreBarre(int AValeur)
{
    // The bar was moved by this class, not by the user, so the list must not be scrolled in
    // return.
    if (FMaj)
        return;
    TSorvStringList* l = FListe->Liste();
    const bool vertical = FOrientation == Qt::Vertical;
    if (!vertical && l->ColCount() == 1) {
        // Undoes the + 1 of PositionSynchronisee: bar position 1 is offset 0.
        l->SetOffsetHorizontal(AValeur - 1);
        return;
    }
    // The cell whose start is the last one at or before the bar position.
    const TAxeGrille axe = vertical ? l->AxeLignes() : l->AxeColonnes();
    // Rows of 20 with a line of 1 start at 1, 22 and 43, so value 42 still gives the second row
    // and 43 the third. The first scrolled cell is the result when the loop finds nothing.
    int cellule = axe.Fixes;
    int somme = 1;
    for (int i = axe.Fixes; i < axe.Nombre(); ++i) {
        if (somme > AValeur)
            break;
        cellule = i;
        somme += axe.Taille(i) + axe.Ligne;
    }
    FMaj = true;
    if (vertical)
        l->SetTopRow(cellule);
    else
        l->SetLeftCol(cellule);
    FMaj = false;
}

void TKorAscenseurListe::MettreAJourVisibilite()
{
    const bool visible = PartiesVisibles();
    // isHidden() reads the panel's own state. isVisible() would also be false while the frame
    // itself is not shown yet, and the panel would seem to change.
    if (visible != !isHidden()) {
        setVisible(visible);
        FListe->Disposer();
    }
    // Needed also when the visibility stays the same, because a button or label may have come or
    // gone.
    DisposerBoutons();
}

TKorAscenseurHListe::TKorAscenseurHListe(TKorSkinListe* AListe)
    : TKorAscenseurListe(AListe, Qt::Horizontal), FExtraction(new QLabel(this)), FSelection(new QLabel(this))
{
    for (QLabel* l : {FExtraction, FSelection}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
    }
    // Only the width counts here, as DisposerBoutons sets the height. SetWidth or autosizing can
    // change it later.
    FExtraction->resize(50, FExtraction->height());
    FSelection->resize(20, FSelection->height());
}

bool TKorAscenseurHListe::PartiesVisibles() const
{
    return !FBarre->isHidden() || !FExtraction->isHidden() || !FSelection->isHidden();
}

void TKorAscenseurHListe::DisposerBoutons()
{
    const int h = height();
    // x is where the next part starts. With labels of 20 and 50, the selection is at 1, the
    // extraction at 22 and the bar at 72; without labels the bar starts at 0.
    int x = 1;
    if (!FSelection->isHidden()) {
        FSelection->setGeometry(1, 1, FSelection->width(), h - 2);
        x = FSelection->width() + 2;
    } else {
        FSelection->move(-1000, 0);
    }
    if (!FExtraction->isHidden()) {
        FExtraction->setGeometry(x, 1, FExtraction->width(), h - 2);
        x += FExtraction->width() + 1;
    } else {
        FExtraction->move(-1000, 0);
    }
    if (!FBarre->isHidden())
        FBarre->setGeometry(x - 1, 0, std::max(0, width() - x + 1), h - 1);
}

TKorAscenseurVListe::TKorAscenseurVListe(TKorSkinListe* AListe) : TKorAscenseurListe(AListe, Qt::Vertical) {}

bool TKorAscenseurVListe::PartiesVisibles() const
{
    // FSansCumul needs no test of its own, since it exists only while there are levels.
    if (!FBarre->isHidden() || FListe->NombreNiveaux() > 0)
        return true;
    for (TBoutonListe b : {TBoutonListe::Cle, TBoutonListe::Crayon, TBoutonListe::Poubelle,
                           TBoutonListe::Deploiement, TBoutonListe::Stat, TBoutonListe::Copie})
        if (FListe->AvecBouton(b))
            return true;
    return false;
}

void TKorAscenseurVListe::DisposerBoutons()
{
    const int cote = std::max(0, width() - 2);
    int y = 1;
    // Stacks the buttons from the top: y moves on by the button's height and the gap, while a null
    // button takes no room. The result tells whether something was placed.
    auto placer = [&](TKorFlatBoutonImage* b, int AEcart) {
        if (!b)
            return false;
        // Buttons from CreerBouton are 15 by 15 and keep that size even while the panel is
        // collapsed to width 0; another size takes the panel's width.
        b->setGeometry(1, y, b->width() == 15 && b->height() == 15 ? 15 : cote,
                       b->width() == 15 && b->height() == 15 ? 15 : cote);
        y += b->height() + AEcart;
        return true;
    };
    placer(FListe->Bouton(TBoutonListe::Cle), 5);
    for (TBoutonListe b : {TBoutonListe::Crayon, TBoutonListe::Poubelle, TBoutonListe::Deploiement,
                           TBoutonListe::Stat})
        placer(FListe->Bouton(b), 4);
    bool niveaux = placer(FListe->BoutonSansCumul(), 1);
    // The last index carries level 1, so the levels run from 1 at the top to the highest at the
    // bottom. With || in place of |=, placing would stop after the first button.
    for (int i = FListe->NombreNiveaux() - 1; i >= 0; --i)
        niveaux |= placer(FListe->BoutonNiveau(i), 1);
    // Level buttons stand 1 pixel apart; 3 more give the gap of 4 used below the other buttons.
    if (niveaux)
        y += 3;
    placer(FListe->Bouton(TBoutonListe::Copie), 4);
    // The bar takes what the buttons leave. With the copy button alone, y is 1 + 15 + 4 = 20 and
    // the bar starts at 19.
    if (!FBarre->isHidden())
        FBarre->setGeometry(0, y - 1, std::max(0, width() - 1), std::max(0, height() - y + 1));
}

// ------------------------------------------------------------ captions

void TInfosLibelle::SetCaption(const QString& ATexte)
{
    FLabel->setText(ATexte);
    if (FAutosize) {
        FLabel->resize(FLabel->fontMetrics().horizontalAdvance(ATexte) + 10, FLabel->height());
        // The other label and the bar start where this one ends, so they have to move along.
        FListeMere->AscenseurH()->DisposerBoutons();
    }
}

void TInfosLibelle::SetWidth(int AValeur)
{
    // An explicit width has no effect while the label sizes itself to its text.
    if (FAutosize)
        return;
    FLabel->resize(AValeur, FLabel->height());
    FListeMere->AscenseurH()->DisposerBoutons();
}

void TInfosLibelle::SetAutosize(bool AValeur)
{
    FAutosize = AValeur;
    if (AValeur) {
        FLabel->resize(FLabel->fontMetrics().horizontalAdvance(FLabel->text()), FLabel->height());
        FListeMere->AscenseurH()->DisposerBoutons();
    }
}

void TInfosLibelle::SetVisible(bool AValeur)
{
    FVisible = AValeur;
    FLabel->setVisible(AValeur);
    // A visible label is enough to bring up the horizontal panel without its bar, and hiding the
    // last part removes the panel.
    FListeMere->AscenseurH()->MettreAJourVisibilite();
}

// ------------------------------------------------------------ free zone

TInfosZoneLibre::TInfosZoneLibre(TKorSkinListe* AListe)
    : FListeMere(AListe), FPanel(new QWidget(AListe)), FLabel(new QLabel(FPanel))
{
    FPanel->hide();
    FPanel->setAutoFillBackground(true);
    FLabel->setWordWrap(true);
    FLabel->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    FLabel->setFont(f);
    QPalette pal = FLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    FLabel->setPalette(pal);
}

void TInfosZoneLibre::SetCaption(const QString& ATexte)
{
    // The same text again would only hide and show the panel.
    if (ATexte == FLabel->text())
        return;
    FLabel->setText(ATexte);
    Actualiser();
}

void TInfosZoneLibre::SetVisible(bool AValeur)
{
    // This is the wish alone: Actualiser decides whether there is text and room to show it.
    FVisible = AValeur;
    Actualiser();
}

void TInfosZoneLibre::SetCouleurFond(const QColor& AColor)
{
    FCouleur = AColor;
    QPalette pal = FPanel->palette();
    pal.setColor(QPalette::Window, AColor);
    FPanel->setPalette(pal);
}

void TInfosZoneLibre::Actualiser()
{
    // Hidden first, so each early return below leaves no notice over rows that have grown into its
    // place.
    FPanel->hide();
    if (!FVisible || FLabel->text().isEmpty())
        return;
    TSorvStringList* l = FListeMere->Liste();
    const QRect client = l->ZoneClient();
    const TAxeGrille al = l->AxeLignes();
    const int haut = al.FinGrille() + al.Ligne;
    const int gauche = l->AxeColonnes().Ligne;
    const QRect zone(client.left() + gauche, client.top() + haut, client.width() - gauche,
                     client.height() - haut);
    const int besoin = FLabel->fontMetrics().height() + 4;
    // Shown only while the list stands at its first scrolled row and the free area holds one line
    // of text with a margin of 4.
    if (zone.width() <= 0 || zone.height() < besoin || l->TopRow() != l->FixedRows())
        return;
    // The zone is in the list's coordinates, but the panel is the list's sibling, so the list's
    // position is added.
    FPanel->setGeometry(zone.translated(l->pos()));
    FLabel->setGeometry(2, 2, zone.width() - 4, zone.height() - 4);
    FPanel->show();
    FPanel->raise();
}

// ------------------------------------------------------------ the skinned list

TKorSkinListe::TKorSkinListe(QWidget* AOwner) : TKorPanelArrondi(AOwner), FSkinnable(this)
{
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    Arrondi().SetParentCoinsArrondis(false);
    Arrondi().SetParentRayonCourbure(false);
    Arrondi().SetRayonCourbure(8);
    Arrondi().SetCoinsArrondis({TCoinsArrondisKind::akBasDroit});

    FPanelTri = new QWidget(this);
    FPanelTri->setAutoFillBackground(true);
    FPanelTri->hide();
    FListe = new TSorvStringList(this);
    // The inner list has neither bars nor a border of its own, as the frame supplies them.
    FListe->SetScrollBars(TScrollStyle::ssNone);
    FListe->SetBorderStyle(TBorderStyle::bsNone);
    FListe->setFocusPolicy(Qt::ClickFocus);
    FListe->SetCouleursSkin(true);
    FAscV = new TKorAscenseurVListe(this);
    FAscH = new TKorAscenseurHListe(this);
    FLibelleExtraction = new TInfosLibelle(this, FAscH->LabelExtraction());
    FLibelleSelection = new TInfosLibelle(this, FAscH->LabelSelection());
    FZoneLibre = new TInfosZoneLibre(this);

    // This button is made before a colour set is applied; AppliquerJeuCouleurs at the end of the
    // constructor loads its picture again.
    SetAvecBouton(TBoutonListe::Copie, true);
    resize(FListe->ColCount() * FListe->DefaultColWidth(), FListe->RowCount() * FListe->DefaultRowHeight());

    FListe->SurAfficherInfos = [this](auto*) { AfficherInfos(); };
    // Layout and bars are brought up to date before the host's handler runs, so the handler finds
    // a frame that matches the new position.
    FListe->OnTopLeftChanged = [this](auto*) {
        FListe->update();
        Disposer();
        FAscV->SynchroniserPosition();
        FAscH->SynchroniserPosition();
        if (OnTopLeftChanged)
            OnTopLeftChanged(this);
    };
    FListe->OnRowCountChanged = [this](auto*) {
        FAscV->RecalculerAscenseur();
        if (OnRowCountChanged)
            OnRowCountChanged(this);
        FZoneLibre->Actualiser();
    };
    FListe->OnColWidthsChanged = [this](auto*) {
        Disposer();
        if (OnColWidthsChanged)
            OnColWidthsChanged(this);
    };
    FListe->SurTailleColonneChangee = [this](auto*, int AColonne) {
        Disposer();
        if (SurTailleColonneChangee)
            SurTailleColonneChangee(this, AColonne);
    };
    FListe->OnRowHeightsChanged = [this](auto*) {
        Disposer();
        if (OnRowHeightsChanged)
            OnRowHeightsChanged(this);
    };
    FListe->OnColumnMoved = [this](auto*, int ADe, int AVers) {
        Disposer();
        if (OnColumnMoved)
            OnColumnMoved(this, ADe, AVers);
    };
    // The inner list asks here for the drag picture's colours; CouleursFantome passes the question
    // to the host if it has a handler.
    FListe->SurAccederCouleursFantome = [this](auto*, TColor& AFond, TColor& AForme) {
        CouleursFantome(AFond, AForme);
    };
    LierEvenements();
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* ASkin) {
        if (ASkin)
            AppliquerJeuCouleurs(ASkin->SkinJeuxCouleurs());
    });
    // The menu is looked up at the time of the call, so one set or created later is used as well.
    OuvrirMenuContextuel = [this](QPoint AEcran) {
        if (FMenuContextuel)
            FMenuContextuel->Popup(AEcran.x(), AEcran.y());
    };
    // Counterpart of SuivreBarre for a single column. While the thumb is dragged, the bar leads
    // and must not be set back.
    FListe->SurDecalageHorizontal = [this](auto*, int ADecalage) {
        if (!FAscH->Suivi())
            FAscH->Barre()->setValue(ADecalage + 1);
    };

    // Without tracking, Qt sends mouse moves only while a button is held, and HintDonnee would not
    // run on hovering.
    FListe->setMouseTracking(true);
    FListe->installEventFilter(this);
    FPanelTri->installEventFilter(this);
    OuvrirMenuTri = [this](QPoint AEcran) {
        if (FMenuTri)
            OuvrirMenuSkin(FMenuTri, AEcran);
    };
    AppliquerJeuCouleurs(JeuCouleursOlive());
    Disposer();
}

bool TKorSkinListe::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    // The cursors are children of this panel and handle their own releases, so this is a click
    // beside them.
    if (AObjet == FPanelTri && AEvent->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(AEvent);
        if (e->button() == Qt::LeftButton)
            ClicPanelTri(e->position().toPoint());
    }
    if (AObjet == FListe) {
        if (AEvent->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            HintDonnee(e->position().toPoint());
            if (OnMouseMove)
                OnMouseMove(this, e);
        } else if (AEvent->type() == QEvent::Enter)
            OublierHint();
    }
    // The events are only observed above; the base class decides whether they are consumed.
    return TKorPanelArrondi::eventFilter(AObjet, AEvent);
}

void TKorSkinListe::OublierHint()
{
    FListe->setToolTip(QString());
    QToolTip::hideText();
    // No cell has this position, so the next move over a data cell asks for its hint again.
    FDerniereCelluleHint = {-1, -1};
}

void TKorSkinListe::HintDonnee(QPoint APosition)
{
    const TListCoord cellule = FListe->MouseToCell(APosition - FListe->ZoneClient().topLeft());
    // Data rows count from 1: below one title row, grid row 1 is data row 1 and the title itself
    // gives 0.
    const int ligne = cellule.Y - FListe->FixedRows() + 1;
    // Title rows never get a data hint.
    if (!FListe->ShowHint || cellule.X < 0 || ligne <= 0) {
        OublierHint();
        return;
    }
    // Moving within one cell neither asks the host again nor shows the hint anew.
    if (cellule == FDerniereCelluleHint)
        return;
    QString nom = FListe->NomColParRangAffiche(cellule.X + 1);
    int largeurSup = 0;
    QString texte;
    if (SurAccederHint) {
        // The name goes by reference, so what the provider puts in it is also what
        // SurAutoriserHint receives below.
        texte = SurAccederHint(this, cellule.X + 1, ligne, nom, largeurSup);
        FListe->setToolTip(texte);
    }
    if (!(SurAutoriserHint && SurAutoriserHint(this, ligne, nom))) {
        // Unless the host allows the hint, it appears only for text that does not fit: a column of
        // 100 leaves 96 pixels for the text and its extra width.
        if (FListe->ColWidths(cellule.X) - 4 >= FListe->fontMetrics().horizontalAdvance(texte) + largeurSup) {
            OublierHint();
            return;
        }
    }
    QToolTip::showText(FListe->mapToGlobal(APosition), texte, FListe);
    FDerniereCelluleHint = cellule;
}

TKorSkinListe::~TKorSkinListe()
{
    // The inner list's hooks point here.
    FListe->SurAfficherInfos = nullptr;
    FListe->OnTopLeftChanged = nullptr;
    FListe->OnRowCountChanged = nullptr;
    FListe->OnColWidthsChanged = nullptr;
    FListe->SurTailleColonneChangee = nullptr;
    FListe->OnRowHeightsChanged = nullptr;
    FListe->OnColumnMoved = nullptr;
    FListe->SurDecalageHorizontal = nullptr;
    FListe->SurAccederCouleursFantome = nullptr;
    // Deleted while the labels and the panel they point to still exist; Qt frees those later with
    // their parent widgets.
    delete FLibelleExtraction;
    delete FLibelleSelection;
    delete FZoneLibre;
}

void TKorSkinListe::AppliquerJeuCouleurs(const TJeuxCouleurs& C)
{
    // Stored first, because buttons, the sort menu and the context menu created later take their
    // colours from FJeu.
    FJeu = C;
    SetColor(CouleurEffective(C.CouleurMoyen1));
    FAscV->SetCouleur(CouleurEffective(C.CouleurMoyen1));
    FAscH->SetCouleur(CouleurEffective(C.CouleurMoyen1));
    FListe->SetFixedColor(C.CouleurLight);
    FListe->CouleurPoliceFixe = C.CouleurFoncee;
    FListe->SetColor(0xFFFFFF);
    FListe->CouleurSelection = clHighlight;
    FListe->CouleurFondSkin = C.CouleurLight;
    FListe->CouleurLignes = C.CouleurMoyen1;
    FListe->CouleurLignesFixes = C.CouleurMoyen1;
    FListe->SetCreateColor(CouleurCreation());
    FListe->CouleurPoliceCreation = CouleurPoliceCreation();
    auto colorer = [](QLabel* l, const QColor& fond) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, fond);
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
    };
    colorer(FAscH->LabelExtraction(), CouleurEffective(C.CouleurFoncee));
    colorer(FAscH->LabelSelection(), QColor(0x80, 0x80, 0x80));
    QPalette pal = FPanelTri->palette();
    pal.setColor(QPalette::Window, CouleurEffective(C.CouleurLight));
    FPanelTri->setPalette(pal);
    FZoneLibre->SetCouleurFond(CouleurEffective(C.CouleurLight));
    if (FMenuTri)
        AppliquerJeuMenuTri(FMenuTri, C);
    if (FMenuContextuel)
        FMenuContextuel->AppliquerJeu(C);
    // The gathered list can hold null entries for buttons that are not present, hence the test in
    // the loop.
    QList<TKorFlatBoutonImage*> boutons = FNiveaux;
    boutons << FSansCumul;
    boutons.append(QList<TKorFlatBoutonImage*>(FBoutons.begin(), FBoutons.end()));
    for (TKorFlatBoutonImage* b : boutons)
        if (b)
            ChargerImageJeu(b, b->property(ProprieteRessource).toString(), C);
    update();
}

TScrollStyle TKorSkinListe::ScrollBars() const
{
    if (FBarreV && FBarreH)
        return TScrollStyle::ssBoth;
    if (FBarreV)
        return TScrollStyle::ssVertical;
    return FBarreH ? TScrollStyle::ssHorizontal : TScrollStyle::ssNone;
}

void TKorSkinListe::SetScrollBars(TScrollStyle AStyle)
{
    FBarreV = AStyle == TScrollStyle::ssVertical || AStyle == TScrollStyle::ssBoth;
    FBarreH = AStyle == TScrollStyle::ssHorizontal || AStyle == TScrollStyle::ssBoth;
    FAscV->Barre()->setVisible(FBarreV);
    FAscH->Barre()->setVisible(FBarreH);
    // A panel can stay without its bar when it still carries buttons, levels or labels.
    FAscV->MettreAJourVisibilite();
    FAscH->MettreAJourVisibilite();
    // MettreAJourVisibilite calls this only when a panel appeared or went, so a bar switched
    // within a panel that stays needs it here.
    Disposer();
}

TKorFlatBoutonImage* TKorSkinListe::CreerBouton(const QString& ARessource)
{
    auto* b = new TKorFlatBoutonImage(FAscV);
    b->setProperty(ProprieteRessource, ARessource);
    ChargerImageJeu(b, ARessource, FJeu);
    b->setFixedSize(LargeurPanneau - 2, LargeurPanneau - 2);
    // Qt keeps a child hidden when it is created under a parent already on screen, so it is shown
    // explicitly.
    b->show();
    return b;
}

void TKorSkinListe::SetAvecBouton(TBoutonListe AQuel, bool AValeur)
{
    // A reference to the slot, so that creating and deleting change the array itself.
    TKorFlatBoutonImage*& b = FBoutons[size_t(AQuel)];
    if (AValeur == (b != nullptr))
        return;
    if (!AValeur) {
        delete b;
        b = nullptr;
    } else {
        const TBoutonDefinition& d = DefinitionsBoutons[size_t(AQuel)];
        b = CreerBouton(QString::fromLatin1(d.Ressource));
        b->SetGroupIndex(d.Groupe);
        b->SetAllowAllUp(d.ToutHaut);
        if (AQuel == TBoutonListe::Stat) {
            b->SetCaption(QStringLiteral("%"));
            b->SetFont(PoliceBouton(9));
        } else if (AQuel == TBoutonListe::Copie) {
            b->SetHintHaut(HintCopie());
            b->SetHintBas(HintCopie());
            b->setToolTip(HintCopie());
        }
        b->OnClick = [this, AQuel](TKorFlatBoutonImage*) { BoutonClique(AQuel); };
    }
    // The first button can bring up the vertical panel and the last one to go can remove it.
    FAscV->MettreAJourVisibilite();
}

bool TKorSkinListe::EstDeployee() const
{
    // A button that is not present counts as not pressed.
    return FBoutons[size_t(TBoutonListe::Deploiement)] && FBoutons[size_t(TBoutonListe::Deploiement)]->Down();
}

bool TKorSkinListe::EstStatistique() const
{
    return FBoutons[size_t(TBoutonListe::Stat)] && FBoutons[size_t(TBoutonListe::Stat)]->Down();
}

void TKorSkinListe::BoutonClique(TBoutonListe AQuel)
{
    switch (AQuel) {
    case TBoutonListe::Cle:
        if (OnBoutonCleClick)
            OnBoutonCleClick(this);
        break;
    case TBoutonListe::Crayon:
        // A running cell edit is only ended.
        if (TerminerSaisieEnCours(false))
            return;
        if (OnBoutonCrayonClick)
            OnBoutonCrayonClick(this);
        // Looked up after the host's handler has run, since the handler may have removed the
        // button.
        if (TKorFlatBoutonImage* b = Bouton(TBoutonListe::Crayon))
            b->SetDown(false);
        break;
    case TBoutonListe::Poubelle:
        if (OnBoutonPoubelleClick)
            OnBoutonPoubelleClick(this);
        break;
    case TBoutonListe::Deploiement:
        if (OnBoutonDeploiementClick) {
            // The running edit is ended before the host reacts, and only when there is a handler
            // to call.
            TerminerSaisieEnCours(false);
            OnBoutonDeploiementClick(this);
        }
        break;
    case TBoutonListe::Stat:
        if (OnBoutonStatClick)
            OnBoutonStatClick(this);
        break;
    case TBoutonListe::Copie:
        CopierListe();
        break;
    }
}

// ------------------------------------------------------------ levels

TKorFlatBoutonImage* TKorSkinListe::BoutonNiveau(int AIndex) const
{
    // An index outside the list gives null, which the hint methods rely on for levels that do not
    // exist.
    return AIndex >= 0 && AIndex < FNiveaux.size() ? FNiveaux.at(AIndex) : nullptr;
}

void TKorSkinListe::LibererNiveaux()
{
    qDeleteAll(FNiveaux);
    FNiveaux.clear();
}

void TKorSkinListe::SetNombreNiveaux(int AValeur)
{
    // Five is the number of level pictures. Other values and the current one are ignored without
    // an error.
    if (AValeur < 0 || AValeur > 5 || AValeur == FNombreNiveaux)
        return;
    LibererNiveaux();
    if (AValeur == 0) {
        delete FSansCumul;
        FSansCumul = nullptr;
    }
    for (int i = 0; i < AValeur; ++i) {
        TKorFlatBoutonImage* b = CreerBouton(QString::fromLatin1(RessourcesNiveaux[i]));
        b->SetTag(i);
        // With 3 levels, the indexes 0, 1 and 2 are captioned 3, 2 and 1.
        b->SetCaption(QString::number(AValeur - i));
        b->SetFont(PoliceBouton(8));
        b->OnClick = [this, i](TKorFlatBoutonImage*) {
            // Gives the same number as the caption, because all buttons are made again whenever
            // the number of levels changes.
            SetNiveauCourant(FNombreNiveaux - i);
            if (OnBoutonNiveauClick)
                OnBoutonNiveauClick(this);
        };
        FNiveaux << b;
    }
    // Must come before SetNiveauCourant, which checks its value against this count.
    FNombreNiveaux = AValeur;
    SetNiveauCourant(AValeur < 2 ? AValeur : 1);
    FAscV->MettreAJourVisibilite();
}

void TKorSkinListe::SetNiveauCourant(int AValeur)
{
    // Level 0 is reached only through FSansCumul, so it is refused while that button is absent.
    if (AValeur < 0 || AValeur > FNombreNiveaux || AValeur == FNiveauCourant || (AValeur == 0 && !FSansCumul))
        return;
    FNiveauCourant = AValeur;
}

void TKorSkinListe::SetAvecBoutonSansCumul(bool AValeur)
{
    // Asked for while there are no levels, the button is not made, and the wish is not remembered.
    if (AValeur && !FSansCumul && FNombreNiveaux > 0) {
        FSansCumul = CreerBouton(QStringLiteral("CumulSans"));
        FSansCumul->SetTag(5);
        FSansCumul->OnClick = [this](TKorFlatBoutonImage*) {
            SetNiveauCourant(0);
            if (OnBoutonNiveauClick)
                OnBoutonNiveauClick(this);
        };
    } else if (!AValeur && FSansCumul) {
        delete FSansCumul;
        FSansCumul = nullptr;
    }
    FAscV->MettreAJourVisibilite();
}

QString TKorSkinListe::HintBoutonNiveau(int ANiveau) const
{
    if (ANiveau == 0)
        return FSansCumul ? FSansCumul->toolTip() : QString();
    // Level to index: with 3 levels, level 1 is index 2. A level above the count gives a negative
    // index and so no button.
    const TKorFlatBoutonImage* b = BoutonNiveau(FNombreNiveaux - ANiveau);
    return b ? b->toolTip() : QString();
}

void TKorSkinListe::SetHintBoutonNiveau(int ANiveau, const QString& AHint)
{
    if (ANiveau < 0 || ANiveau > FNombreNiveaux)
        return;
    TKorFlatBoutonImage* b = ANiveau == 0 ? FSansCumul : BoutonNiveau(FNombreNiveaux - ANiveau);
    if (b) {
        b->SetHintHaut(AHint);
        b->SetHintBas(AHint);
        b->setToolTip(AHint);
    }
}

void TKorSkinListe::SetNombreTris(int AValeur)
{
    AValeur = std::clamp(AValeur, 0, 2);
    if (AValeur == FNombreTris)
        return;
    FNombreTris = AValeur;
    for (int i = 0; i < 2; ++i) {
        // A cursor is made when first needed and afterwards only hidden, so its column and caption
        // survive a lower count.
        if (i < AValeur && !FCurseurs[i])
            FCurseurs[i] = new TCurseurTri(this, i + 1, FPanelTri);
        if (FCurseurs[i])
            FCurseurs[i]->setVisible(i < AValeur);
    }
    FPanelTri->setVisible(AValeur > 0);
    ConstruireMenuTri();
    Disposer();
}

void TKorSkinListe::ConstruireMenuTri()
{
    // The menu is built anew each time because its actions carry the captions. Below two sorts
    // there is nothing to choose from.
    delete FMenuTri;
    FMenuTri = nullptr;
    if (FNombreTris < 2)
        return;
    FMenuTri = CreerMenuTri(FPanelTri, FJeu);
    for (int n = 1; n <= 2; ++n) {
        const QString libelle = LibelleParNumTri(n);
        QAction* a = FMenuTri->addAction(libelle.isEmpty() ? QStringLiteral("Trier") : libelle);
        a->setData(n);
        // FNomColTri is read when the action fires, so the column is the one ClicPanelTri stored
        // before it opened the menu.
        connect(a, &QAction::triggered, this, [this, n] {
            if (TCurseurTri* c = CurseurTri(n))
                c->SetColonne(FListe->NumColParNom(FNomColTri), true);
        });
    }
}

void TKorSkinListe::ClicPanelTri(QPoint APosition)
{
    const QPoint p = FListe->mapFrom(this, FPanelTri->mapTo(this, APosition));
    const int c = FListe->AxeColonnes().CelluleEn(p.x() - FListe->ZoneClient().left());
    // Cells count from 0 and display ranks from 1. A click beside the columns leaves the name
    // empty.
    FNomColTri = c >= 0 ? FListe->NomColParRangAffiche(c + 1) : QString();
    // With one sort the click moves the cursor at once, and on the cursor's own column it reverses
    // the sort. With two, the menu asks which one is meant.
    if (FNombreTris == 1 && FCurseurs[0])
        FCurseurs[0]->SetColonne(FListe->NumColParNom(FNomColTri), true);
    else if (FNombreTris == 2 && OuvrirMenuTri)
        OuvrirMenuTri(FPanelTri->mapToGlobal(APosition));
}

TCurseurTri* TKorSkinListe::CurseurTri(int ANumero) const
{
    return ANumero == 1 || ANumero == 2 ? FCurseurs[ANumero - 1] : nullptr;
}

QString TKorSkinListe::NomColParNumTri(int ANumero) const
{
    const TCurseurTri* c = CurseurTri(ANumero);
    return c && c->Colonne() > 0 ? FListe->NomColParNum(c->Colonne()) : QString();
}

void TKorSkinListe::SetNomColParNumTri(int ANumero, const QString& ANom)
{
    TCurseurTri* c = CurseurTri(ANumero);
    if (!c)
        return;
    // For a cursor that already has a column, pending numbers are dropped. For its first column
    // they are kept: set sort 1, then sort 2, and the single event reports both.
    if (c->Colonne() > 0)
        FTrisChanges.clear();
    c->SetColonne(FListe->NumColParNom(ANom), false);
}

QString TKorSkinListe::LibelleParNumTri(int ANumero) const
{
    const TCurseurTri* c = CurseurTri(ANumero);
    return c ? c->Libelle() : QString();
}

void TKorSkinListe::SetLibelleParNumTri(int ANumero, const QString& ATexte)
{
    if (TCurseurTri* c = CurseurTri(ANumero)) {
        c->SetLibelle(ATexte);
        // The menu shows the captions, so it is made again.
        ConstruireMenuTri();
    }
}

void TKorSkinListe::SetColVisibleParNum(int ANumero, bool AVisible)
{
    FListe->SetColVisibleParNum(ANumero, AVisible);
    // The layout ends in ReplacerCurseurs, which moves a cursor off a column that has just been
    // hidden.
    Disposer();
}

void TKorSkinListe::ReplacerCurseurs()
{
    TCurseurTri* c1 = FNombreTris >= 1 ? FCurseurs[0] : nullptr;
    TCurseurTri* c2 = FNombreTris >= 2 ? FCurseurs[1] : nullptr;
    if (c1 && c2) {
        // While both are replaced, each is kept off the other's column, so a cursor that loses its
        // hidden column does not move onto its neighbour's.
        c1->SetExclue(c2->Colonne());
        c2->SetExclue(c1->Colonne());
    }
    // A cursor being dragged stays under the mouse while the list scrolls.
    for (TCurseurTri* c : {c1, c2})
        if (c && !c->Glisse()) {
            // Giving a cursor its own column again keeps it there if still visible, or moves it to
            // the nearest free one. Without a change it is only placed and raises no event.
            if (c->Colonne() > 0)
                c->SetColonne(c->Colonne(), false);
            else
                c->Placer();
        }
    // The exclusion is lifted afterwards, so that the user can drop one cursor on the other, which
    // NotifierTri treats as an exchange.
    for (TCurseurTri* c : FCurseurs)
        if (c)
            c->SetExclue(0);
}

void TKorSkinListe::NotifierTri(TCurseurTri* ACurseur, int AAncienne, bool AUtilisateur)
{
    // A second cursor kept from an earlier count is no longer in use, so its changes raise no
    // event.
    if (FNombreTris == 0 || (FNombreTris == 1 && ACurseur->Numero() == 2))
        return;
    if (FNombreTris == 2) {
        // Picks the other of the two: number 1 gives index 1, number 2 gives index 0.
        TCurseurTri* autre = FCurseurs[2 - ACurseur->Numero()];
        // Landing on the other's column: the other takes the former one, and
        // that change raises the single event.
        if (autre->Colonne() == ACurseur->Colonne() && AAncienne > 0 && AAncienne != ACurseur->Colonne()) {
            autre->SetExclue(ACurseur->Colonne());
            // With cursors at 3 and 5, dropping the first on 5 sends the second to 3. That call
            // returns here with 1 and 2 in FTrisChanges and, as the columns now differ, goes on to
            // the event.
            autre->SetColonne(AAncienne, false);
            autre->SetExclue(0);
            return;
        }
        // With two sorts no event is raised until both have a column. The numbers gathered so far
        // stay in FTrisChanges.
        if (autre->Colonne() == 0 || ACurseur->Colonne() == 0)
            return;
    } else if (ACurseur->Colonne() == 0) {
        return;
    }
    // Copied and cleared before the host is called, so changes made in its handler start a new
    // set.
    const TypeTrisChanges changes = FTrisChanges;
    FTrisChanges.clear();
    // The user picked the column the cursor already had: the order is reversed instead of sorting
    // by another column.
    if (AUtilisateur && AAncienne == ACurseur->Colonne()) {
        if (SurInverserTri)
            SurInverserTri(this, changes);
    } else if (SurTrierColonnes) {
        SurTrierColonnes(this, changes);
    }
    FPanelTri->update();
    // Sorting may have moved the selected row out of view. With top row 10 and 5 visible rows, a
    // selected row outside 10 .. 14 is scrolled to the top.
    if (FListe->GetNombreLignesSelectionnees() > 0) {
        const int row = FListe->RowDeLigne(int(FListe->GetLigneSelectionnee(0)));
        if (row < FListe->TopRow() || row > FListe->TopRow() + FListe->VisibleRowCount() - 1)
            FListe->SetTopRow(row);
    }
}

// ------------------------------------------------------------ rows, widths, copy

void TKorSkinListe::SetNombreLignes(int ANombre, int AMode, int ALigneHaut)
{
    FListe->SetNombreLignes(ANombre, AMode, ALigneHaut);
    FAscV->RecalculerAscenseur();
    FZoneLibre->Actualiser();
}

int TKorSkinListe::GetLargeurTotale() const
{
    const TAxeGrille ac = FListe->AxeColonnes();
    // Starts with the pixel left of the list. Columns of 100 and 50, a line of 1 and a panel of 17
    // give 1 + 101 + 50 + 17 = 169.
    int total = 1;
    for (int c = 0; c < ac.Nombre(); ++c)
        total += ac.Taille(c) + (c < ac.Nombre() - 1 ? ac.Ligne : 0);
    total += FAscV->isHidden() ? 1 : FAscV->width();
    return total;
}

int TKorSkinListe::LargeurColIdealeParNom(const QString& ANom) const
{
    const int numero = FListe->NumColParNom(ANom);
    if (numero <= 0)
        return 0;
    // The width at which all columns together just fill the frame: with a frame of 300, a total of
    // 280 and a column of 100, the result is 120.
    return width() + FListe->LargeurColParNum(numero) - GetLargeurTotale();
}

void TKorSkinListe::CopierListe()
{
    // Without a shared export manager this list alone is copied; otherwise the manager supplies
    // the whole text.
    if (!GestionExportCSVMultiListes) {
        CopierListeDansPressePapiers(FListe, this, SurAccederHint);
        return;
    }
    QString texte;
    GestionExportCSVMultiListes->TexteExport(QLatin1Char('\t'), texte);
    if (QClipboard* pp = QGuiApplication::clipboard())
        pp->setText(texte);
}

void TKorSkinListe::AfficherInfos()
{
    // Title rows are not counted. A label that is hidden or not automatic keeps its caption, and
    // the host can set it in SurAfficherInfos below.
    if (FLibelleExtraction->Visible() && FLibelleExtraction->Automatique())
        FLibelleExtraction->SetCaption(QString::number(FListe->RowCount() - FListe->FixedRows()));
    if (FLibelleSelection->Visible() && FLibelleSelection->Automatique() &&
        !FListe->ASorvOption(TSorvOption::SansSelection))
        FLibelleSelection->SetCaption(QString::number(FListe->GetNombreLignesSelectionnees()));
    if (SurAfficherInfos)
        SurAfficherInfos(this);
}

// ------------------------------------------------------------ layout

void TKorSkinListe::Disposer()
{
    // These factors of 0 or 1 let a hidden part take no room. With all parts in 300 by 200, the
    // vertical panel is at 283, 14 (17 by 169), the horizontal one at 0, 183 (283 by 17) and the
    // list at 1, 15 (282 by 168).
    const int s = FPanelTri->isHidden() ? 0 : 1;
    const int v = FAscV->isHidden() ? 0 : 1;
    const int h = FAscH->isHidden() ? 0 : 1;
    const int W = width(), H = height();
    FPanelTri->setGeometry(1, 1, std::max(0, W - 2), HauteurTri * s);
    FAscV->setGeometry(W - LargeurPanneau * v, (HauteurTri + 1) * s, LargeurPanneau * v,
                       std::max(0, H - LargeurPanneau * h - (HauteurTri + 1) * s));
    FAscH->setGeometry(0, H - LargeurPanneau * h, std::max(0, W - LargeurPanneau * v), LargeurPanneau * h);
    FListe->setGeometry(1, (HauteurTri + 1) * s + 1, std::max(0, v ? W - 18 : W - 2),
                        std::max(0, H - (HauteurTri + 1) * s - 1 - (h ? LargeurPanneau : 1)));
    // The bottom right corner is rounded only where both panels meet.
    const TCoinsArrondis coins =
        v && h ? TCoinsArrondis{TCoinsArrondisKind::akBasDroit} : TCoinsArrondis{};
    if (!(Arrondi().GetCoinsArrondis() == coins))
        Arrondi().SetCoinsArrondis(coins);
    FAscV->DisposerBoutons();
    FAscH->DisposerBoutons();
    // Recomputed after the list has its new size, because the page of each bar comes from the
    // list's client area.
    FAscV->RecalculerAscenseur();
    FAscH->RecalculerAscenseur();
    FZoneLibre->Actualiser();
    // Comes last, as the cursors take their places from the final column geometry and panel
    // height.
    ReplacerCurseurs();
}

void TKorSkinListe::resizeEvent(QResizeEvent* AEvent)
{
    TKorPanelArrondi::resizeEvent(AEvent);
    Disposer();
}

void TKorSkinListe::showEvent(QShowEvent* AEvent)
{
    TKorPanelArrondi::showEvent(AEvent);
    Disposer();
}

// ------------------------------------------------------------ skin, events

TColor TKorSkinListe::GetCouleurLegere(const TSorvCustomAbstractList* AListe)
{
    // The frame is found as the direct parent of the list; a list placed elsewhere gives null
    // here.
    auto* skin = AListe ? dynamic_cast<TKorSkinListe*>(AListe->parentWidget()) : nullptr;
    if (!skin || !AListe->CouleursSkin())
        return 0xFFFFFF;
    TKorbsSkinData* d = skin->FSkinnable.GetKorSkinData();
    // Grey stands in when the frame has no skin data, unlike the white above for a list without a
    // frame or skin colours.
    return d ? d->SkinJeuxCouleurs().CouleurLegere : 0x808080;
}

void TKorSkinListe::GetJeuxCouleurs(const TSorvCustomAbstractList* AListe, TJeuxCouleurs& AJeux)
{
    auto* skin = AListe ? dynamic_cast<TKorSkinListe*>(AListe->parentWidget()) : nullptr;
    TKorbsSkinData* d = skin ? skin->FSkinnable.GetKorSkinData() : nullptr;
    AJeux = d ? d->SkinJeuxCouleurs() : JeuCouleursSouris();
}

bool TKorSkinListe::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    // The sources are asked in turn, and the first that answers ends the search.
    return FSkinnable.QueryInterface(iid, obj) == S_OK || ChercherInterfaces<IMiseAEchelle>(this, iid, obj) ||
           TKorPanelArrondi::ChercherInterfaceControle(iid, obj);
}

void TKorSkinListe::paintEvent(QPaintEvent* AEvent)
{
    // The skin arrives at the first painting when nothing gave it before.
    if (!FSkinnable.IsInitialized())
        FSkinnable.Init();
    // The base class paints after Init, so colours that a skin brings are already in use for the
    // first picture.
    TKorPanelArrondi::paintEvent(AEvent);
}

// Events the frame reacts to itself, such as OnTopLeftChanged, are not tied here: the constructor
// gives them lambdas that call the host's handler themselves.
void TKorSkinListe::LierEvenements()
{
    SurRequeteSelection.Lier(this, FListe->SurRequeteSelection);
    SurRequeteCreation.Lier(this, FListe->SurRequeteCreation);
    SurRequeteModification.Lier(this, FListe->SurRequeteModification);
    SurRequeteSuppression.Lier(this, FListe->SurRequeteSuppression);
    SurRequeteDeplacement.Lier(this, FListe->SurRequeteDeplacement);
    SurAccederAuPremier.Lier(this, FListe->SurAccederAuPremier);
    SurAvancer.Lier(this, FListe->SurAvancer);
    SurModification.Lier(this, FListe->SurModification);
    SurSuppression.Lier(this, FListe->SurSuppression);
    SurSauverPointeurs.Lier(this, FListe->SurSauverPointeurs);
    SurRestaurerPointeurs.Lier(this, FListe->SurRestaurerPointeurs);
    SurSelection.Lier(this, FListe->SurSelection);
    OnClick.Lier(this, FListe->OnClick);
    OnDblClick.Lier(this, FListe->OnDblClick);
    OnMouseEnter.Lier(this, FListe->OnMouseEnter);
    OnMouseLeave.Lier(this, FListe->OnMouseLeave);
    SurDeplacement.Lier(this, FListe->SurDeplacement);
    SurCreation.Lier(this, FListe->SurCreation);
    SurAccederInfoFantome.Lier(this, FListe->SurAccederInfoFantome);
    OnSorvHint.Lier(this, FListe->OnSorvHint);
    SurParseur.Lier(this, FListe->SurParseur);
    OnDrawCell.Lier(this, FListe->OnDrawCell);
    OnSelectCell.Lier(this, FListe->OnSelectCell);
    OnRowMoved.Lier(this, FListe->OnRowMoved);
    OnPreTopLeftChanged.Lier(this, FListe->OnPreTopLeftChanged);
    OnKeyDown.Lier(this, FListe->OnKeyDown);
    OnKeyPress.Lier(this, FListe->OnKeyPress);
    OnMouseDown.Lier(this, FListe->OnMouseDown);
    OnMouseUp.Lier(this, FListe->OnMouseUp);
}

void TKorSkinListe::CouleursFantome(TColor& AFond, TColor& AForme)
{
    // A host with a handler decides alone, and the defaults below are not applied.
    if (SurAccederCouleursFantome) {
        SurAccederCouleursFantome(this, AFond, AForme);
        return;
    }
    // Over the list's client area the drag picture takes the selection colour. Outside it the
    // colour depends on whether the list is in MODE_SUPPRESSION.
    const QPoint local = FListe->mapFromGlobal(QCursor::pos());
    if (FListe->ZoneClient().contains(local))
        AFond = FListe->CouleurSelection;
    else
        AFond = FListe->Mode() == MODE_SUPPRESSION ? clRouge : clVert;
    AForme = clBlanc;
}

// ------------------------------------------------------------ columns, state

int TKorSkinListe::AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProc ATitre,
                                  TSorvDrawCellProc ACreation, TSorvDrawCellProc ACellule,
                                  TSorvEditCellProc AEdition, const QString& AHint)
{
    const int n = FListe->AjouterColonne(ANom, ALargeur, ATitre, ACreation, ACellule, AEdition, AHint);
    // A new column changes the total width and with it the range of the bar.
    FAscH->RecalculerAscenseur();
    return n;
}

int TKorSkinListe::AjouterColonne(const QString& ANom, int ALargeur, TSorvDrawCellProcObj ATitre,
                                  TSorvDrawCellProcObj ACreation, TSorvDrawCellProcObj ACellule,
                                  TSorvEditCellProcObj AEdition, const QString& AHint)
{
    const int n = FListe->AjouterColonne(ANom, ALargeur, std::move(ATitre), std::move(ACreation),
                                         std::move(ACellule), std::move(AEdition), AHint);
    FAscH->RecalculerAscenseur();
    return n;
}

IPtr<IRestaurationVisibilite> TKorSkinListe::ViderColonnes(bool AMasquer)
{
    IPtr<IRestaurationVisibilite> jeton;
    if (AMasquer && isVisible()) {
        // The token notes the visibility when it is made, so it has to exist before hide(). The
        // caller keeps it while rebuilding the columns, since releasing it shows the frame again.
        // Without AMasquer, or with a frame not visible, it is null.
        jeton = IPtr<IRestaurationVisibilite>(New<TRestaurationVisibilite>(this));
        hide();
    }
    FListe->ViderColonnes();
    return jeton;
}

void TKorSkinListe::SetEnabled(bool AValeur)
{
    setEnabled(AValeur);
    // Set on the list as well, so that a list disabled on its own comes back together with the
    // frame.
    FListe->setEnabled(AValeur);
}

void TKorSkinListe::Invalidate()
{
    update();
    FPanelTri->update();
    for (TCurseurTri* c : FCurseurs)
        if (c)
            c->update();
    FListe->update();
}

void TKorSkinListe::ChangeScale(int M, int D)
{
    // Equal values change nothing, and a zero divisor has no meaning as a scale.
    if (M == D || D == 0)
        return;
    for (int c = 0; c < FListe->ColCount(); ++c)
        FListe->SetColWidths(c, MulDiv(FListe->ColWidths(c), M, D));
    for (int r = 0; r < FListe->RowCount(); ++r)
        FListe->SetRowHeights(r, MulDiv(FListe->RowHeights(r), M, D));
    Disposer();
}

// ------------------------------------------------------------ context menu, drags

TKorSkinPopupMenu* TKorSkinListe::GetMenuContextuel()
{
    // Made on the first request and owned by the frame, in the colours of the current set.
    if (!FMenuContextuel) {
        FMenuContextuel = new TKorSkinPopupMenu(this);
        FMenuContextuel->AppliquerJeu(FJeu);
    }
    return FMenuContextuel;
}

void TKorSkinListe::SetMenuContextuel(TKorSkinPopupMenu* AMenu)
{
    // The former menu is not deleted; one made by GetMenuContextuel remains a child of the frame.
    FMenuContextuel = AMenu;
}

void TKorSkinListe::contextMenuEvent(QContextMenuEvent* AEvent)
{
    const QPoint p = AEvent->pos();
    if (!rect().contains(p)) {
        AEvent->ignore();
        return;
    }
    // The host is asked first and can end the handling by setting the flag.
    if (OnContextPopup) {
        bool traite = false;
        OnContextPopup(this, p, traite);
        if (traite) {
            AEvent->accept();
            return;
        }
    }
    const QPoint dansListe = FListe->mapFrom(this, p);
    const QRect client = FListe->ZoneClient();
    if (FMenuContextuel) {
        // The keyboard gives no useful mouse place, so the menu opens at the frame's top left
        // corner whatever row is selected.
        if (AEvent->reason() == QContextMenuEvent::Keyboard) {
            if (OuvrirMenuContextuel)
                OuvrirMenuContextuel(mapToGlobal(QPoint(0, 0)));
        } else {
            // With the mouse, the menu opens only on a data row that is selected, not on titles,
            // other rows or the free area.
            const TListCoord c = FListe->MouseToCell(dansListe - client.topLeft());
            if (client.contains(dansListe) && c.Y >= FListe->FixedRows() &&
                FListe->EstLigneSelectionnee(uint32_t(FListe->LigneDonnee(c.Y))) && OuvrirMenuContextuel)
                OuvrirMenuContextuel(AEvent->globalPos());
        }
        // Accepted even when no menu was opened, so the request does not pass on to the parent
        // widget.
        AEvent->accept();
        return;
    }
    // Without a menu, a request on the panels stops here, while one inside the list's client area
    // goes on to the parent.
    if (!client.contains(dansListe))
        AEvent->accept();
    else
        AEvent->ignore();
}

QObject* TKorSkinListe::SourceDeGlisser(QObject* ASource)
{
    // A drag begun by the inner list or another descendant is reported as coming from the frame,
    // the object the host knows. Other sources, null included, pass unchanged.
    for (QObject* o = ASource; o; o = o->parent())
        if (o == this)
            return this;
    return ASource;
}

void TKorSkinListe::dragEnterEvent(QDragEnterEvent* AEvent)
{
    // Qt sends no move events after a refused entry, so entering asks the host the same question
    // as moving.
    dragMoveEvent(AEvent);
}

void TKorSkinListe::dragMoveEvent(QDragMoveEvent* AEvent)
{
    bool accepte = false;
    if (OnDragOver) {
        const QPoint p = AEvent->position().toPoint();
        OnDragOver(this, SourceDeGlisser(AEvent->source()), p.x(), p.y(), accepte);
    }
    // Without a handler, or if it leaves the flag alone, the drag is refused.
    AEvent->setAccepted(accepte);
}

void TKorSkinListe::dropEvent(QDropEvent* AEvent)
{
    if (!OnDragDrop) {
        AEvent->ignore();
        return;
    }
    // The point is in the frame's coordinates, not in those of the inner list, as it is for
    // OnDragOver.
    const QPoint p = AEvent->position().toPoint();
    OnDragDrop(this, SourceDeGlisser(AEvent->source()), p.x(), p.y());
    AEvent->acceptProposedAction();
}

} // namespace sorv

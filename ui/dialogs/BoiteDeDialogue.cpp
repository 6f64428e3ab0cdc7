/*
 * Builds and runs a frameless modal box with a title band on top, a content frame in the middle
 * and a row of standard buttons at the bottom. The constructors end in Initialiser, which creates
 * the three child areas, then applies the skin, the buttons and the content frame in that order.
 * Changes of size, caption, image, buttons or band height come back to Disposer, which places the
 * children again and recuts the window mask. Button clicks go through ClicBouton, while Escape,
 * the close button and a window manager close go through Echap; both record a button in
 * FBoutonPresse before calling done, and ShowModal turns that record into its answer.
 */
#include "ui/dialogs/BoiteDeDialogue.h"

#include "core/services/DictionnaireExtensions.h"
#include "core/services/FinApplicationIntf.h"
#include "ui/buttons/LogiqueBoutons.h"
#include "ui/buttons/SkinButton.h"
#include "ui/colour/UtilitairesCouleur.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/draw/Placement.h"
#include "ui/draw/RetaillageObjet.h"
#include "ui/panels/MonsieurFicheIntf.h"
#include "ui/panels/PanelTitre.h"
#include "ui/skin/JeuxCouleurs.h"
#include "ui/skin/KorbsSkinData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QWindow>

namespace sorv {

// Has the signature of TClasseCadre, so it can be given to SetClassOfCadre as it is.
TKorCustomFrame* CreerCadreSimple(QWidget* AOwner)
{
    return new TKorFrame(AOwner);
}

TKorCustomBoiteDeDialogue::TKorCustomBoiteDeDialogue(QWidget* AOwner, TSansInitialisation)
    : QDialog(AOwner), FArrondi(this), FSkinnable(this)
{
    // The array has no initialiser of its own, and SetBoutons reads it for each button it creates.
    std::fill(std::begin(FBoutonsActifs), std::end(FBoutonsActifs), true);
}

TKorCustomBoiteDeDialogue::TKorCustomBoiteDeDialogue(QWidget* AOwner)
    : TKorCustomBoiteDeDialogue(AOwner, TSansInitialisation{})
{
    Initialiser({}, {}, {}, {}, nullptr);
}

TKorCustomBoiteDeDialogue::~TKorCustomBoiteDeDialogue()
{
    // The band's height callback still points to this form, so Disposer is switched off before the
    // children are destroyed.
    FInitialise = false;
}

void TKorCustomBoiteDeDialogue::Initialiser(TKorBDBoutons ABoutons, const QString& ACaption,
                                            const TClasseCadre& AClasseCadre, const QImage& AImage,
                                            TKorbsSkinData* ASkin)
{
    const TJeuxCouleurs& violette = JeuCouleursViolette();
    // Frameless, no system buttons.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    FArrondi.SetRayonCourbure(8);
    FArrondi.SetParentRayonCourbure(false);
    FArrondi.SetParentCoinsArrondis(false);
    FArrondi.SetBordure(true);
    FArrondi.SetLargeurBordure(2);
    FLargeurBordureArrondi = 2;
    FCouleurBordure = VersQColor(violette.CouleurFoncee);
    resize(424, 211);

    FPanelTitre = CreerPanelTitre();
    FPanelTitre->setParent(this);
    QFont f = FPanelTitre->font();
    f.setPointSize(9);
    f.setBold(true);
    FPanelTitre->setFont(f);
    FPanelTitre->SetBoutonAide(false);
    FPanelTitre->OnAideClick = [this](QObject*) { ClicAide(); };
    FPanelTitre->SetBoutonFermer(true);
    FPanelTitre->OnFermerClick = [this](QObject*) { Echap(true); };
    FPanelTitre->SetBoutonConfiguration(false);
    FPanelTitre->OnConfigurationClick = [this](QObject* s) {
        if (OnBoutonConfigutationTitreClick)
            OnBoutonConfigutationTitreClick(s);
    };
    FPanelTitre->Arrondi().SetParentRayonCourbure(false);
    FPanelTitre->Arrondi().SetParentCoinsArrondis(false);
    FPanelTitre->Arrondi().SetRayonCourbure(FArrondi.RayonCourbure());
    // Radius and corners are copied here once; the band does not follow a later change of the
    // form's own.
    FPanelTitre->Arrondi().SetCoinsArrondis(FArrondi.GetCoinsArrondis());
    FPanelTitre->SetVertAutoSize(true);
    FPanelTitre->SetVerticalAlignment(TAlignementVertical::taVerticalCenter);
    FPanelTitre->SetColor(VersQColor(violette.CouleurFoncee));
    FPanelTitre->SetBasculeCours(false);
    FPanelTitre->SetDegrade(false);
    // The band sizes its own height, and everything below it depends on that height. Disposer also
    // resizes the band, so this can fire in the middle of a layout; FEnDisposition stops the
    // second entry.
    FPanelTitre->SurHauteurChange = [this](int, int) { Disposer(); };
    // Presses on the band go to the band and not to the form, so the filter is what lets the user
    // drag the window by it.
    FPanelTitre->installEventFilter(this);

    FPanelInterieur = new TKorCustomPanelArrondi(this);
    FPanelInterieur->Arrondi().SetParentRayonCourbure(false);
    FPanelInterieur->Arrondi().SetParentCoinsArrondis(false);
    FPanelInterieur->Arrondi().SetCoinsArrondis({});

    FCouleurForme = VersQColor(violette.CouleurClaire);
    FPanelInterieur->SetColor(FCouleurForme);
    FPanelTitre->SetCaption(ACaption);
    setWindowTitle(ACaption);

    FRangee = new QWidget(this);
    FRangee->setObjectName(QStringLiteral("RangeeBoutons"));
    FRangee->hide();

    // From here on Disposer does its work: it uses the band, the inner panel and the button row
    // without testing them, so all three must exist first.
    FInitialise = true;
    // The handler below is not installed yet, so a skin given at construction is applied by a
    // direct call. It comes before SetBoutons because the layout of the row depends on whether
    // there is a skin.
    if (ASkin) {
        FSkinnable.SetKorSkinData(ASkin);
        AppliquerSkin(ASkin);
    }
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) {
        if (s)
            AppliquerSkin(s);
    });
    SetBoutons(ABoutons);
    if (!AImage.isNull())
        SetImage(AImage);
    ApresInitialisation();
    // SetClassOfCadre fits the form to the new frame itself; without a frame the default content
    // size has to be asked for here.
    if (AClasseCadre)
        SetClassOfCadre(AClasseCadre);
    else
        AjusterTailleAuCadre();
    Disposer();
}

TKorCustomPanelTitre* TKorCustomBoiteDeDialogue::CreerPanelTitre()
{
    auto* p = new TKorCustomPanelTitre(this);
    QPalette pal = p->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    p->setPalette(pal);
    return p;
}

// The base class ignores the skin's colours. It only places the buttons again, since their layout
// differs with and without a skin.
void TKorCustomBoiteDeDialogue::AppliquerSkin(TKorbsSkinData*)
{
    PlacerBoutons();
}

// The skin delegate is asked first and the rounding delegate only if it does not know the
// interface.
bool TKorCustomBoiteDeDialogue::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return FSkinnable.QueryInterface(iid, obj) == S_OK || FArrondi.QueryInterface(iid, obj) == S_OK;
}

int TKorCustomBoiteDeDialogue::ShowModal()
{
    // Cleared so that a box shown a second time does not answer with the button of its previous
    // run.
    FBoutonPresse = KorBAucun;
    // Asked to end: closed as by Escape (a timed box as well).
    TFinSurDemande fin(this, [this] { reject(); });
    const int r = exec();
    return FBoutonPresse != KorBAucun ? ModalResultBouton(FBoutonPresse) : r;
}

// The search starts at the parent, so a dialog passed in is never its own answer. Null, an object
// that is not a widget, or a widget outside such a dialog gives null.
TKorCustomBoiteDeDialogue* TKorCustomBoiteDeDialogue::BoiteDeDialogueParente(QObject* AControle)
{
    auto* w = qobject_cast<QWidget*>(AControle);
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* d = dynamic_cast<TKorCustomBoiteDeDialogue*>(p))
            return d;
    return nullptr;
}

// ---- Buttons

void TKorCustomBoiteDeDialogue::SetBoutons(TKorBDBoutons ABoutons)
{
    // Widths are cleared with the buttons because the whole array is handed to
    // DisposerRangeeBoutons later.
    for (int b = 0; b < NombreBoutonsDialogue; ++b) {
        delete FControlesBoutons[b];
        FControlesBoutons[b] = nullptr;
        FLargeursBoutons[b] = 0;
    }
    ABoutons.Exclure(KorBAucun);
    // Keeps one bit per valid button index, so that a set which passed through here can be used to
    // index the button arrays.
    ABoutons.Bits &= uint16_t((1u << NombreBoutonsDialogue) - 1);
    FBoutons = ABoutons;
    const bool visible = FRangee->isVisible();
    FRangee->hide();
    // Buttons are created from last to first, hence the explicit tab order afterwards. The enabled
    // state comes from FBoutonsActifs and therefore survives a rebuild.
    for (int b = KorBExporter; b >= KorBYes; --b) {
        const auto bouton = TKorBDBouton(b);
        if (!FBoutons.Contient(bouton))
            continue;
        auto* c = new TKorbsSkinButton(FRangee);
        c->setObjectName(QStringLiteral("Bouton%1").arg(b));
        c->SetCharteGraphique(false);
        c->SetCaption(CaptionBouton(bouton));
        c->OnClick = [this, bouton](QObject*) { ClicBouton(bouton); };
        c->setEnabled(FBoutonsActifs[b]);
        // The ampersand marks the shortcut letter and is not drawn: "&Yes" is measured as "Yes",
        // with a length of 3.
        const QString texte = QString(c->Caption()).remove(QLatin1Char('&'));
        FLargeursBoutons[b] =
            LargeurBoutonCharte(TKorRetaillageObjet::LargeurTexteSelonPolice(c->font(), texte), int(texte.size()));
        c->resize(FLargeursBoutons[b], c->height());
        FControlesBoutons[b] = c;
    }
    // Tab order: enumeration order.
    QWidget* precedent = nullptr;
    for (int b = KorBYes; b <= KorBExporter; ++b)
        if (QWidget* c = FControlesBoutons[b]) {
            if (precedent)
                setTabOrder(precedent, c);
            precedent = c;
        }
    PlacerBoutons();
    FRangee->setVisible(!FBoutons.Vide() || visible);
    if (FBoutons.Vide())
        FRangee->hide();
    // The inner panel gains or loses the height of the row when the set changes between empty and
    // not empty.
    Disposer();
}

void TKorCustomBoiteDeDialogue::PlacerBoutons()
{
    // The row does not exist before Initialiser has created it.
    if (!FRangee)
        return;
    const bool skin = FSkinnable.KorSkinData() != nullptr;
    if (FBoutons.Vide()) {
        // Releases the minimum left by an earlier set of buttons, so the form can become narrow
        // again.
        setMinimumWidth(0);
        return;
    }
    const TRangeeBoutons r = DisposerRangeeBoutons(FBoutons, FLargeursBoutons, skin);
    // The 16 leaves room for the form's 8-pixel margin on each side of the row.
    setMinimumWidth(r.Largeur + 16);
    // Anchored to the right of the row.
    const int decalage = std::max(0, FRangee->width() - r.Largeur);
    // With a row 300 wide and buttons taking 180, each button moves 120 to the right of its
    // computed place. When the row is too narrow the shift is 0, so the buttons start at the left
    // edge.
    for (int b = KorBYes; b <= KorBExporter; ++b)
        if (TKorbsSkinButton* c = FControlesBoutons[b])
            c->move(decalage + r.Gauches[b], 0);
}

// KorBAucun and values beyond the last button have no slot: reading gives an empty function, and
// SetOnBoutonClick ignores them.
TNotifyDialogue TKorCustomBoiteDeDialogue::GetOnBoutonClick(TKorBDBouton ATypeBouton) const
{
    return ATypeBouton == KorBAucun || ATypeBouton >= NombreBoutonsDialogue ? TNotifyDialogue{}
                                                                           : FOnBoutonClick[ATypeBouton];
}

void TKorCustomBoiteDeDialogue::SetOnBoutonClick(TKorBDBouton ATypeBouton, TNotifyDialogue AOnBoutonClick)
{
    if (ATypeBouton != KorBAucun && ATypeBouton < NombreBoutonsDialogue)
        FOnBoutonClick[ATypeBouton] = std::move(AOnBoutonClick);
}

bool TKorCustomBoiteDeDialogue::GetBoutonActif(TKorBDBouton ATypeBouton) const
{
    return ATypeBouton != KorBAucun && ATypeBouton < NombreBoutonsDialogue && FBoutonsActifs[ATypeBouton];
}

void TKorCustomBoiteDeDialogue::SetBoutonActif(TKorBDBouton ATypeBouton, bool AActif)
{
    if (ATypeBouton == KorBAucun || ATypeBouton >= NombreBoutonsDialogue)
        return;
    // Remembered even when the button is not shown, for SetBoutons to apply if it is created
    // later.
    FBoutonsActifs[ATypeBouton] = AActif;
    for (int b = KorBYes; b <= KorBExporter; ++b)
        if (FControlesBoutons[b])
            FControlesBoutons[b]->setEnabled(FBoutonsActifs[b]);
    update();
}

void TKorCustomBoiteDeDialogue::ClicBouton(TKorBDBouton ABouton)
{
    // Recorded before the handler runs, so the handler can read BoutonPresse. The form closes
    // whatever the handler does; it cannot keep the box open.
    FBoutonPresse = ABouton;
    if (FBoutons.Contient(ABouton) && FOnBoutonClick[ABouton])
        FOnBoutonClick[ABouton](FControlesBoutons[ABouton]);
    done(ModalResultBouton(ABouton));
}

void TKorCustomBoiteDeDialogue::Echap(bool ABoutonFermerTitre)
{
    // BoutonEchap picks the button that Escape stands for from the current set. That button's own
    // click handler is not called; only the title close handler is, and only for the band's
    // button.
    FBoutonPresse = BoutonEchap(FBoutons);
    if (ABoutonFermerTitre && OnBoutonFermerTitreClick)
        OnBoutonFermerTitreClick(FPanelTitre);
    done(ModalResultBouton(FBoutonPresse));
}

void TKorCustomBoiteDeDialogue::reject()
{
    // A close from the window manager counts as Escape.
    Echap();
}

void TKorCustomBoiteDeDialogue::DonnerFocusBouton(TKorBDBouton ABouton)
{
    if (ABouton < NombreBoutonsDialogue && FControlesBoutons[ABouton])
        FControlesBoutons[ABouton]->setFocus();
    else if (FRangee)
        FRangee->setFocus();
}

void TKorCustomBoiteDeDialogue::ClicAide()
{
    // The help sheet needs the help option, an identifier and the extension that shows sheets. If
    // one is missing, the click goes to OnBoutonAideTitreClick instead; the two never both run.
    if (Aide() && !FIdentifiantAide.isEmpty())
        if (IPtr<IMonsieurFiche> f =
                Query<IMonsieurFiche>(TSingletonDictionnaireExtensions::GetExtension(IMonsieurFiche::IID).get())) {
            f->AfficherFiche(FIdentifiantAide);
            return;
        }
    if (OnBoutonAideTitreClick)
        OnBoutonAideTitreClick(FPanelTitre);
}

TKorFlatBoutonImage* TKorCustomBoiteDeDialogue::GetBoutonPersoTitre(const QString& ANomBoutonPerso) const
{
    return FPanelTitre->GetBoutonPerso(ANomBoutonPerso);
}

TKorFlatBoutonImage* TKorCustomBoiteDeDialogue::AjouterBoutonPersoTitre(int APosition, const QString& ANom)
{
    return FPanelTitre->AjouterBoutonPerso(APosition, ANom);
}

void TKorCustomBoiteDeDialogue::SupprimerBoutonPersoTitre(const QString& ANom)
{
    FPanelTitre->SupprimerBoutonPerso(ANom);
}

// ---- Band

QString TKorCustomBoiteDeDialogue::Caption() const
{
    return FPanelTitre->Caption();
}

void TKorCustomBoiteDeDialogue::SetCaption(const QString& A)
{
    // The band shows the text and the window title gives it to the system. The layout follows
    // because the band's automatic height can change with its caption.
    FPanelTitre->SetCaption(A);
    setWindowTitle(A);
    Disposer();
}

void TKorCustomBoiteDeDialogue::SetImage(const QImage& AImage)
{
    FPanelTitre->SetImage(AImage);
    Disposer();
}

bool TKorCustomBoiteDeDialogue::Aide() const
{
    return FPanelTitre->BoutonAide();
}
void TKorCustomBoiteDeDialogue::SetAide(bool A)
{
    FPanelTitre->SetBoutonAide(A);
}
bool TKorCustomBoiteDeDialogue::Configuration() const
{
    return FPanelTitre->BoutonConfiguration();
}
void TKorCustomBoiteDeDialogue::SetConfiguration(bool A)
{
    FPanelTitre->SetBoutonConfiguration(A);
}
bool TKorCustomBoiteDeDialogue::BoutonFermerTitre() const
{
    return FPanelTitre->BoutonFermer();
}
void TKorCustomBoiteDeDialogue::SetBoutonFermerTitre(bool A)
{
    FPanelTitre->SetBoutonFermer(A);
}

// ---- Colours

void TKorCustomBoiteDeDialogue::SetCouleurForme(const QColor& A)
{
    // Colours the form's own background only; the inner panel keeps its colour and must be set
    // separately, as AppliquerSkin of the skinned dialog does.
    FCouleurForme = A;
    update();
}

void TKorCustomBoiteDeDialogue::SetCouleurBordure(const QColor& A)
{
    FCouleurBordure = A;
    update();
}

void TKorCustomBoiteDeDialogue::SetLargeurBordureForme(int A)
{
    FLargeurBordureArrondi = std::max(0, A);
    FArrondi.SetLargeurBordure(uint32_t(FLargeurBordureArrondi));
    update();
}

void TKorCustomBoiteDeDialogue::SetLargeurBordInterieur(int A)
{
    FLargeurBordInterieur = std::max(0, A);
    Disposer();
}

// ---- Sizes and layout

int TKorCustomBoiteDeDialogue::HauteurBande() const
{
    return FPanelTitre ? FPanelTitre->height() : 0;
}

int TKorCustomBoiteDeDialogue::HauteurRangee() const
{
    // 30 for the buttons and 4 for the gap above them. Disposer uses the same 30 and 34 as
    // literals, so they must change together.
    return FBoutons.Vide() ? 0 : 30 + 4;
}

int TKorCustomBoiteDeDialogue::ClientHeight() const
{
    // With a height of 300, a band of 32, buttons and no inner border: 300 - 16 - 36 - 34 = 214.
    // SetClientHeight is the inverse and Disposer gives the inner panel the same 214, so the three
    // must agree.
    return height() - 2 * FLargeurBordureForme - (HauteurBande() + 4) - HauteurRangee() -
           2 * FLargeurBordInterieur;
}

int TKorCustomBoiteDeDialogue::ClientWidth() const
{
    return width() - 2 * FLargeurBordureForme - 2 * FLargeurBordInterieur;
}

void TKorCustomBoiteDeDialogue::SetClientHeight(int AHauteur)
{
    resize(width(),
           AHauteur + 2 * FLargeurBordureForme + HauteurBande() + 4 + HauteurRangee() + 2 * FLargeurBordInterieur);
    // A hidden form gets its resize event only when shown.
    Disposer();
}

void TKorCustomBoiteDeDialogue::SetClientWidth(int ALargeur)
{
    // The minimum width set by PlacerBoutons still applies, so a narrow frame under a wide row of
    // buttons gets a wider form than asked.
    resize(ALargeur + 2 * FLargeurBordureForme + 2 * FLargeurBordInterieur, height());
    Disposer();
}

void TKorCustomBoiteDeDialogue::AjusterTailleAuCadre()
{
    // The size is copied first because Disposer, called by SetClientWidth, resizes the frame
    // itself. Width goes before height, as the height sum needs the band's final height: a 400 x
    // 200 frame with a band of 32 and buttons gives a form of 416 x 286.
    const QSize s = FCadre ? FCadre->size() : QSize(300, 100);
    SetClientWidth(s.width());
    // The band's height follows its width.
    Disposer();
    SetClientHeight(s.height());
    Disposer();
}

void TKorCustomBoiteDeDialogue::SetClassOfCadre(const TClasseCadre& AClasse)
{
    if (FCadre) {
        delete FCadre;
        // Cleared before fitting, which would otherwise read the deleted frame. With an empty
        // factory the form stays without a frame, at the default size.
        FCadre = nullptr;
        AjusterTailleAuCadre();
    }
    if (!AClasse)
        return;
    FCadre = AClasse(FPanelInterieur);
    FCadre->setParent(FPanelInterieur);
    // A child added to a parent that is already visible stays hidden until it is shown.
    FCadre->show();
    AjusterTailleAuCadre();
}

void TKorCustomBoiteDeDialogue::Disposer()
{
    // Setting geometry below can bring back a resize or band height event; the flag turns those
    // nested calls into nothing.
    if (!FInitialise || FEnDisposition)
        return;
    FEnDisposition = true;
    FArrondi.SetMAJRegion(true);
    const QRect c = rect().adjusted(FLargeurBordureForme, FLargeurBordureForme, -FLargeurBordureForme,
                                    -FLargeurBordureForme);
    FPanelTitre->setGeometry(c.left(), c.top(), c.width(), FPanelTitre->height());
    // The band may change height while it lays itself out, so its height is read again only after
    // this call.
    FPanelTitre->Disposer();
    const int haut = c.top() + FPanelTitre->height() + 4;
    // QRect::bottom is the last row inside the rectangle, so 1 is added to get the edge. For a
    // height of 300 this gives 292; the buttons then start at 262 and the inner panel ends at 258.
    int bas = c.bottom() + 1;
    if (!FBoutons.Vide()) {
        FRangee->setGeometry(c.left(), bas - 30, c.width(), 30);
        bas -= 34;
        // Must follow setGeometry, since the right alignment is computed from the row's current
        // width.
        PlacerBoutons();
    }
    FPanelInterieur->setGeometry(c.left(), haut, c.width(), std::max(0, bas - haut));
    if (FCadre)
        FCadre->setGeometry(FPanelInterieur->rect().adjusted(FLargeurBordInterieur, FLargeurBordInterieur,
                                                              -FLargeurBordInterieur, -FLargeurBordInterieur));
    QRegion region;
    CalculerRegion(region, rect(), FArrondi.GetCoinsArrondis(), FArrondi.RayonCourbure());
    // The mask is cut for one size, so it is made again at each layout; an old one would clip a
    // form that has grown.
    setMask(region);
    FEnDisposition = false;
    update();
}

void TKorCustomBoiteDeDialogue::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Disposer();
}

void TKorCustomBoiteDeDialogue::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Boxes are made without an owner: they centre on the window in use,
    // unless the caller placed them.
    if (!e->spontaneous() && !testAttribute(Qt::WA_Moved)) {
        CentrerFenetre(this, true);
        // Moving a window sets WA_Moved. Clearing it keeps our own centring from passing for a
        // position chosen by the caller, so the next show centres again.
        setAttribute(Qt::WA_Moved, false);
    }
}

void TKorCustomBoiteDeDialogue::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FCouleurForme);
    if (FLargeurBordureArrondi > 0 && FArrondi.Bordure()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(FCouleurBordure);
        pen.setWidth(FLargeurBordureArrondi);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path is moved in by half the width: a line of 2
        // runs 1 pixel inside and covers the outer 2 pixels.
        const qreal d = FLargeurBordureArrondi / 2.0;
        const qreal r = FArrondi.RayonCourbure();
        p.drawRoundedRect(QRectF(rect()).adjusted(d, d, -d, -d), r / 2, r / 2);
    }
}

// ---- Keys and moves

void TKorCustomBoiteDeDialogue::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // The event stops here; QDialog would handle Escape too.
        Echap();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TKorCustomBoiteDeDialogue::Deplacer()
{
    // The frameless window is moved by the window manager.
    if (QWindow* w = windowHandle())
        w->startSystemMove();
}

void TKorCustomBoiteDeDialogue::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Deplacer();
    QDialog::mousePressEvent(e);
}

bool TKorCustomBoiteDeDialogue::eventFilter(QObject* o, QEvent* e)
{
    // Starts the move without consuming the press here; the event goes on to the base filter.
    if (o == FPanelTitre && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        Deplacer();
    return QDialog::eventFilter(o, e);
}

// ---- Skinned dialog

TKorCustomSkinBoiteDeDialogue::TKorCustomSkinBoiteDeDialogue(QWidget* AOwner)
    : TKorBoiteDeDialogueGenerale(AOwner, TSansInitialisation{})
{
    // Runs in this constructor because virtual calls made in the base one would reach the base
    // versions of CreerPanelTitre and AppliquerSkin. For the same reason, overrides in a class
    // derived from this one are not reached.
    Initialiser({}, {}, {}, {}, nullptr);
}

TKorCustomSkinBoiteDeDialogue::TKorCustomSkinBoiteDeDialogue(QWidget* AOwner, TKorBDBoutons ABoutons,
                                                             const QString& ACaption,
                                                             const TClasseCadre& AClasseCadre,
                                                             TKorbsSkinData* ASkin)
    : TKorBoiteDeDialogueGenerale(AOwner, TSansInitialisation{})
{
    Initialiser(ABoutons, ACaption, AClasseCadre, {}, ASkin);
}

TKorCustomPanelTitre* TKorCustomSkinBoiteDeDialogue::CreerPanelTitre()
{
    auto* p = new TKorSkinPanelTitreDlg(this);
    QFont f = p->font();
    f.setPointSize(9);
    p->setFont(f);
    return p;
}

void TKorCustomSkinBoiteDeDialogue::AppliquerSkin(TKorbsSkinData* ASkin)
{
    // The skin must not be null; Initialiser and the skin handler both test it before calling.
    // Colours set by hand earlier are replaced.
    const TJeuxCouleurs& j = ASkin->SkinJeuxCouleurs();
    SetCouleurForme(VersQColor(j.CouleurLight));
    PanelInterieur()->SetColor(VersQColor(j.CouleurLight));
    SetCouleurBordure(VersQColor(j.CouleurFoncee));
    TKorCustomBoiteDeDialogue::AppliquerSkin(ASkin);
}

void TKorCustomSkinBoiteDeDialogue::changeEvent(QEvent* e)
{
    // The cast gives null for another kind of band or for none yet, and the event then only goes
    // to the base class.
    if (e->type() == QEvent::ActivationChange)
        if (auto* t = dynamic_cast<TKorSkinPanelTitreDlg*>(PanelTitre()))
            t->SetActive(isActiveWindow());
    TKorBoiteDeDialogueGenerale::changeEvent(e);
}

} // namespace sorv

/*
 * Draws a frameless rounded window and does the work of a native frame: title band, client area,
 * border, and moving and resizing by mouse. Construction has two steps, because Preparer builds
 * the band through a virtual call and lays out only once both children exist. Size changes end in
 * Disposer, which places band and client and cuts the window's mask. Mouse presses are turned into
 * a zone by Zone, and AgirSurZone hands the move or resize to the window system. The skinned form
 * swaps the band and takes its colours from a skin.
 */
#include "ui/dialogs/FormeArrondie.h"

#include "core/services/DictionnaireExtensions.h"
#include "ui/colour/UtilitairesCouleur.h"
#include "ui/draw/Placement.h"
#include "ui/contracts/MiseAEchelle.h"
#include "ui/panels/LogiquePanneaux.h"
#include "ui/panels/MonsieurFicheIntf.h"
#include "ui/panels/PanelTitre.h"
#include "ui/skin/JeuxCouleurs.h"
#include "ui/skin/KorbsSkinData.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace sorv {

// Leaves FTitre and FClient null: a class using this constructor must call Preparer before
// anything that reads them.
TKorCustomFormArrondie::TKorCustomFormArrondie(QWidget* AOwner, TSansPreparation)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint), FArrondi(this)
{
}

TKorCustomFormArrondie::TKorCustomFormArrondie(QWidget* AOwner)
    : TKorCustomFormArrondie(AOwner, TSansPreparation{})
{
    // Virtual calls made here stop at this class, so a derived class with its own band has to use
    // the other constructor and call Preparer itself.
    Preparer();
}

void TKorCustomFormArrondie::Preparer()
{
    const TJeuxCouleurs& souris = JeuCouleursSouris();
    FArrondi.SetRayonCourbure(8);
    FArrondi.SetParentRayonCourbure(false);
    FArrondi.SetParentCoinsArrondis(false);
    FArrondi.SetBordure(true);
    FArrondi.SetLargeurBordure(2);
    FCouleurBordure = VersQColor(souris.CouleurFoncee);
    FCouleur = VersQColor(souris.CouleurLight);
    resize(424, 211);
    setMouseTracking(true);

    FTitre = CreerBarreDeTitre();
    FTitre->setParent(this);
    FTitre->setObjectName(QStringLiteral("_BarreDeTitre"));
    FTitre->SetBoutonAide(false);
    FTitre->SetBoutonFermer(true);
    FTitre->SetBoutonMaximiser(false);
    FTitre->SetBoutonConfiguration(false);
    FTitre->OnAideClick = [this](QObject*) { ClicAide(); };
    FTitre->OnFermerClick = [this](QObject* s) {
        if (OnBoutonFermerTitreClick)
            OnBoutonFermerTitreClick(s);
        close();
    };
    FTitre->OnMaximiserClick = [this](QObject* s) {
        if (OnBoutonMaximiserTitreClick)
            OnBoutonMaximiserTitreClick(s);
        Maximiser();
    };
    FTitre->OnConfigurationClick = [this](QObject* s) {
        if (OnBoutonConfigutationTitreClick)
            OnBoutonConfigutationTitreClick(s);
    };
    FTitre->SetVertAutoSize(true);
    FTitre->SetVerticalAlignment(TAlignementVertical::taVerticalCenter);
    FTitre->Arrondi().SetParentRayonCourbure(false);
    FTitre->Arrondi().SetParentCoinsArrondis(false);
    // A band growing from 24 to 30 makes the window 6 higher. Changes made while Disposer runs are
    // ignored, or layout and resize would call each other.
    FTitre->SurHauteurChange = [this](int AAncienne, int ANouvelle) {
        // The client keeps its height.
        if (FPrepare && !FEnDisposition)
            resize(width(), height() + ANouvelle - AAncienne);
    };
    FTitre->installEventFilter(this);
    FTitre->setMouseTracking(true);

    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("Client"));
    FClient->setMouseTracking(true);
    FClient->installEventFilter(this);
    FPrepare = true;
    ApresPreparation();
    Disposer();
}

TKorCustomPanelTitre* TKorCustomFormArrondie::CreerBarreDeTitre()
{
    auto* t = new TKorPanelTitre(this);
    QFont f = t->font();
    f.setPointSize(9);
    f.setBold(true);
    t->setFont(f);
    QPalette p = t->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    t->setPalette(p);
    t->SetColor(VersQColor(0x737373));
    t->SetDegrade(false);
    return t;
}

bool TKorCustomFormArrondie::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return FArrondi.QueryInterface(iid, obj) == S_OK;
}

// ---- Sizes

void TKorCustomFormArrondie::SetBorderWidth(int A)
{
    FBorderWidth = std::max(A, BorderWidthMinimum(int(FArrondi.GetLargeurBordure()), FArrondi.RayonCourbure()));
    Disposer();
}

// The extra 4 is the band's own top offset in Disposer. With a border of 4 and a band of 24 the
// client starts at (4, 32).
QPoint TKorCustomFormArrondie::OrigineClient() const
{
    const int bande = FAvecTitre ? FTitre->height() + 4 : 0;
    return {FBorderWidth, FBorderWidth + bande};
}

// Goes below zero when the window is lower than band and borders; Disposer clamps it. A window 211
// high with a band of 24 and a border of 4 leaves 175.
int TKorCustomFormArrondie::ClientHeight() const
{
    return height() - OrigineClient().y() - FBorderWidth;
}

int TKorCustomFormArrondie::ClientWidth() const
{
    return width() - 2 * FBorderWidth;
}

void TKorCustomFormArrondie::SetClientHeight(int A)
{
    resize(width(), A + OrigineClient().y() + FBorderWidth);
    // Called directly because Qt holds back the resize event of a hidden widget and sends none
    // when the size is unchanged.
    Disposer();
}

void TKorCustomFormArrondie::SetClientWidth(int A)
{
    resize(A + 2 * FBorderWidth, height());
    Disposer();
}

void TKorCustomFormArrondie::SetAvecTitre(bool A)
{
    if (A == FAvecTitre)
        return;
    // Read before the flag changes, as OrigineClient depends on it. Hiding a band of 24 then takes
    // 28 pixels off the window and none off the client.
    const int h = ClientHeight();
    FAvecTitre = A;
    FTitre->setVisible(A);
    SetClientHeight(h);
    update();
}

void TKorCustomFormArrondie::Disposer()
{
    if (!FPrepare || FEnDisposition)
        return;
    // Placing the band can change its height and so call SurHauteurChange; the flag keeps that
    // from resizing the window in mid-layout.
    FEnDisposition = true;
    if (FAvecTitre) {
        FTitre->setGeometry(4, 4, std::max(0, width() - 8), FTitre->height());
        FTitre->Disposer();
    } else {
        FTitre->setGeometry(0, 0, 0, FTitre->height());
    }
    // Taken after the band's own layout, since the origin depends on the band's height.
    const QPoint o = OrigineClient();
    FClient->setGeometry(o.x(), o.y(), std::max(0, ClientWidth()), std::max(0, ClientHeight()));
    QRegion r;
    CalculerRegion(r, rect(), FArrondi.GetCoinsArrondis(), FArrondi.RayonCourbure());
    setMask(r);
    FEnDisposition = false;
    update();
}

void TKorCustomFormArrondie::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Disposer();
}

void TKorCustomFormArrondie::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s || isMaximized())
        return;
    const int echelle = EchelleAjustementEcran(s->availableGeometry().size(), size());
    if (echelle < 100) {
        // The controls inside shrink with the form.
        MettreAEchelle(FClient, echelle, 100);
        resize(width() * echelle / 100, height() * echelle / 100);
    }
    // Centred unless the caller placed it; each show centres it anew.
    if (!e->spontaneous() && !testAttribute(Qt::WA_Moved)) {
        CentrerFenetre(this, true, HotePlacement ? HotePlacement() : nullptr);
        // Qt sets WA_Moved on a move, so centring would pass for a placement by the caller and
        // stop the next show from centring.
        setAttribute(Qt::WA_Moved, false);
    }
}

// ---- Band

QString TKorCustomFormArrondie::Caption() const
{
    return FTitre->Caption();
}

void TKorCustomFormArrondie::SetCaption(const QString& A)
{
    FTitre->SetCaption(A);
    setWindowTitle(A);
}

void TKorCustomFormArrondie::SetIdentifiantAide(const QString& A)
{
    FIdentifiantAide = A;
    QString titre;
    if (IPtr<IMonsieurFiche> f =
            Query<IMonsieurFiche>(TSingletonDictionnaireExtensions::GetExtension(IMonsieurFiche::IID).get()))
        f->TitreFiche(A, titre);
    FTitre->SetHintBoutonAide(titre);
}

TKorFlatBoutonImage* TKorCustomFormArrondie::AjouterBoutonPerso(int APosition, const QString& ANom)
{
    return FTitre->AjouterBoutonPerso(APosition, ANom);
}

void TKorCustomFormArrondie::SupprimerBoutonPerso(const QString& ANom)
{
    FTitre->SupprimerBoutonPerso(ANom);
}

TKorFlatBoutonImage* TKorCustomFormArrondie::GetBoutonPersoTitre(const QString& ANom) const
{
    return FTitre->GetBoutonPerso(ANom);
}

// The help sheet comes first: it needs the help button switched on, an identifier and a service
// that answers. OnBoutonAideTitreClick is the fallback and does not run after a sheet was asked
// for.
void TKorCustomFormArrondie::ClicAide()
{
    if (FTitre->BoutonAide() && !FIdentifiantAide.isEmpty())
        if (IPtr<IMonsieurFiche> f =
                Query<IMonsieurFiche>(TSingletonDictionnaireExtensions::GetExtension(IMonsieurFiche::IID).get())) {
            f->AfficherFiche(FIdentifiantAide);
            return;
        }
    if (OnBoutonAideTitreClick)
        OnBoutonAideTitreClick(FTitre);
}

void TKorCustomFormArrondie::Maximiser()
{
    if (isMaximized()) {
        showNormal();
        FTitre->SetFenetreMaximisee(false);
    } else if (isMinimized()) {
        showNormal();
        FTitre->SetFenetreMaximisee(true);
    } else {
        showMaximized();
        FTitre->SetFenetreMaximisee(true);
    }
}

// ---- Painting, keys, mouse

void TKorCustomFormArrondie::SetCouleur(const QColor& A)
{
    FCouleur = A;
    update();
}

void TKorCustomFormArrondie::SetCouleurBordure(const QColor& A)
{
    FCouleurBordure = A;
    update();
}

void TKorCustomFormArrondie::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FCouleur);
    if (FArrondi.Bordure()) {
        const int e = int(FArrondi.GetLargeurBordure());
        QPen pen(FCouleurBordure);
        pen.setWidth(e);
        p.setPen(pen);
        // A pen is centred on its path: with a border of 2 the rectangle moves in by 1, so the
        // whole stroke stays inside the window.
        const qreal d = e / 2.0;
        // Qt wants the radius of the corner, half of the value kept here: 8 gives 4.
        const qreal r = FArrondi.RayonCourbure() / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(d, d, -d, -d), r, r);
    }
}

void TKorCustomFormArrondie::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Closing hides the form, so a modal one ends its wait and answers the result it holds,
        // Cancel unless it was changed.
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Positions are passed relative to the client's origin, so the band lies at negative heights: with
// a border of 4 and a band of 24 its top left corner is (0, -28).
int TKorCustomFormArrondie::Zone(const QPoint& APointFenetre) const
{
    TEntreeZone e;
    e.Point = APointFenetre - OrigineClient();
    e.AvecTitre = FAvecTitre;
    // Qt reports the children of a hidden window as not visible; the band of a window not yet
    // shown is therefore counted as visible.
    e.TitreVisible = FTitre->isVisible() || !isVisible();
    e.RectTitre = FAvecTitre ? FTitre->geometry().translated(-OrigineClient()) : QRect();
    QWidget* sous = FAvecTitre ? FTitre->childAt(APointFenetre - FTitre->pos()) : nullptr;
    e.SurBoutonImage = sous && dynamic_cast<TKorFlatBoutonImage*>(sous);
    e.HauteurTitre = FTitre->height();
    e.Resizeable = FResizeable;
    // The grip: the last 16 columns and rows of the client.
    const QRect c(QPoint(0, 0), QSize(ClientWidth() + FBorderWidth, ClientHeight() + FBorderWidth));
    // The rectangle c takes in the right and bottom border. In a window 424 wide with a border of
    // 4 the grip runs from 404 to 419, which are window columns 408 to 423.
    e.RectPoignee = QRect(c.right() - 15, c.bottom() - 15, 16, 16);
    e.TailleFenetre = size();
    return ZoneFormeArrondie(e);
}

void TKorCustomFormArrondie::AgirSurZone(int AZone)
{
    // Null until the native window exists. Once started, the system runs the move or resize until
    // the button is released.
    QWindow* w = windowHandle();
    if (!w)
        return;
    switch (AZone) {
    case ZoneObjet: w->startSystemMove(); break;
    case ZoneBasDroite: w->startSystemResize(Qt::BottomEdge | Qt::RightEdge); break;
    case ZoneBas: w->startSystemResize(Qt::BottomEdge); break;
    case ZoneDroite: w->startSystemResize(Qt::RightEdge); break;
    case ZoneHaut: w->startSystemResize(Qt::TopEdge); break;
    case ZoneGauche: w->startSystemResize(Qt::LeftEdge); break;
    default: break;
    }
}

void TKorCustomFormArrondie::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        AgirSurZone(Zone(e->position().toPoint()));
    QWidget::mousePressEvent(e);
}

// Reached without a pressed button because of the mouse tracking set in Preparer. Children without
// a cursor of their own show this one.
void TKorCustomFormArrondie::mouseMoveEvent(QMouseEvent* e)
{
    switch (Zone(e->position().toPoint())) {
    case ZoneBasDroite: setCursor(Qt::SizeFDiagCursor); break;
    case ZoneBas:
    case ZoneHaut: setCursor(Qt::SizeVerCursor); break;
    case ZoneDroite:
    case ZoneGauche: setCursor(Qt::SizeHorCursor); break;
    default: unsetCursor();
    }
    QWidget::mouseMoveEvent(e);
}

bool TKorCustomFormArrondie::eventFilter(QObject* o, QEvent* e)
{
    // The band follows the control under the mouse (its hint timers); a
    // flat image button entered or left redraws the band at once.
    if (o == FTitre && (e->type() == QEvent::MouseMove || e->type() == QEvent::Leave)) {
        const QPoint p = e->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(e)->position().toPoint()
                                                        : QPoint(-1, -1);
        if (FTitre->SuivreSouris(p))
            FTitre->repaint();
    }
    if ((o == FTitre || o == FClient) &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = static_cast<QWidget*>(o)->mapTo(this, m->position().toPoint());
        const int z = Zone(p);
        if (m->button() == Qt::LeftButton && e->type() == QEvent::MouseButtonDblClick && z == ZoneObjet) {
            if (FDblClickMaximiser)
                Maximiser();
            // Swallowed even when maximising is switched off.
            return true;
        }
        if (m->button() == Qt::LeftButton && z != ZoneClient && z != ZoneBordure) {
            AgirSurZone(z);
            // The band still gets its press, for its own handling; the client does not, as the
            // zone has used it.
            return o == FClient;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- Skinned form

TKorSkinFormArrondie::TKorSkinFormArrondie(QWidget* AOwner, TKorbsSkinData* ASkin)
    : TKorCustomFormArrondie(AOwner, TSansPreparation{}), FSkinnable(this)
{
    // Called here and not by the base, so that CreerBarreDeTitre resolves to the skinned band.
    Preparer();
    setMinimumSize(100, 100);
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) {
        if (s)
            AppliquerSkin(s);
    });
    if (ASkin) {
        FSkinnable.SetKorSkinData(ASkin);
        // OnPostInitSkinData cannot be set yet, so a caller is not told of the skin passed to the
        // constructor.
        AppliquerSkin(ASkin);
    }
}

TKorCustomPanelTitre* TKorSkinFormArrondie::CreerBarreDeTitre()
{
    OnPostInitSkinData = nullptr;
    return new TKorSkinPanelTitreDlg(this);
}

bool TKorSkinFormArrondie::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return FSkinnable.QueryInterface(iid, obj) == S_OK || TKorCustomFormArrondie::ChercherInterfaceControle(iid, obj);
}

// ASkin must not be null; the callers check it first.
void TKorSkinFormArrondie::AppliquerSkin(TKorbsSkinData* ASkin)
{
    SetCouleur(VersQColor(ASkin->SkinJeuxCouleurs().CouleurLight));
    SetCouleurBordure(VersQColor(ASkin->SkinJeuxCouleurs().CouleurFoncee));
    if (OnPostInitSkinData)
        OnPostInitSkinData(ASkin);
}

void TKorSkinFormArrondie::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange)
        if (auto* t = dynamic_cast<TKorSkinPanelTitreDlg*>(BarreDeTitre()))
            t->SetActive(isActiveWindow());
    TKorCustomFormArrondie::changeEvent(e);
}

TKorCustomFormArrondie* ChercherFormeArrondie(const QString& ANom)
{
    // An empty name would otherwise match a form that was never named.
    if (ANom.isEmpty())
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TKorCustomFormArrondie*>(w);
            f && f->objectName().compare(ANom, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

} // namespace sorv

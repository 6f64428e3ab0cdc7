/*
 * Shows the visible objects of a collection as a strip of overlapping tabs and turns hovering,
 * clicks and menu choices into activations. The strip creates a TGraphicTab per visible object,
 * and Disposer measures them, picks long or short captions and places them. One TUTabTimer serves
 * the whole application: the hovered tab registers itself there, and the ticks open its menu after
 * a delay and close it once the cursor has gone. Because that timer outlives the tabs, the strip
 * detaches it before SetOnglets or its own destruction removes them. Activations first pass
 * AutoriserActivation, so a handler can refuse them.
 */
#include "ui/display/ControleCollectionAffichage.h"
#include "core/object/ExceptionIgnoree.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace sorv {

// ---- Pure rules

TDispositionCollection DisposerOngletsCollection(const QList<int>& ALargeursMode0, const QList<int>& ALargeursMode1,
                                                 int ALargeurControle, int AChevauchement, bool AAGauche)
{
    TDispositionCollection d;
    // Both lists must have the same length: n comes from the first but also indexes the second.
    const int n = int(ALargeursMode0.size());
    auto total = [&](const QList<int>& l) {
        int t = 8;
        for (int w : l)
            t += w;
        // Neighbours share AChevauchement pixels, so n tabs save n - 1 overlaps; the max keeps an
        // empty list from adding one. Widths 50, 60 and 70 with an overlap of 10 need 8 + 180 - 20
        // = 168.
        return t - AChevauchement * std::max(0, n - 1);
    };
    // The comparison is strict: tabs that need 168 keep mode 0 in a control 169 wide but go to
    // mode 1 at 168. Mode 1 is the last resort and its own total is not tested, so its tabs may
    // still run past the edge.
    d.Mode = total(ALargeursMode0) < ALargeurControle ? 0 : 1;
    const QList<int>& l = d.Mode == 0 ? ALargeursMode0 : ALargeursMode1;
    d.Gauches = QList<int>(n);
    if (AAGauche) {
        // x holds the right edge of the tab just placed. Widths 50, 60 and 70 with an overlap of
        // 10 start at 8, 48 and 98, and the last ends at 168.
        int x = 8;
        for (int i = 0; i < n; ++i) {
            d.Gauches[i] = i == 0 ? x : x - AChevauchement;
            x = d.Gauches[i] + l[i];
        }
    } else {
        // Works back from the right edge, and only the last tab gives up no overlap. In a control
        // 200 wide, widths 50, 60 and 70 with an overlap of 10 start at 32, 72 and 122, and the
        // last ends at 192.
        int x = ALargeurControle - 8;
        for (int i = n - 1; i >= 0; --i) {
            x -= l[i] - (i == n - 1 ? 0 : AChevauchement);
            d.Gauches[i] = x;
        }
    }
    return d;
}

QRegion RegionGraphicTab(int W, int H, int R)
{
    if (W <= 0 || H <= 0)
        return {};
    // The curve is the upper right quarter of an ellipse 2R wide and 2H high; the final
    // intersection cuts off its lower half. With W 100, H 20 and R 10 the rectangle stops at 90
    // and the ellipse spans 80 to 100, so the tab reaches its full width only towards the bottom.
    QRegion r(0, 0, std::max(0, W - R), H);
    if (R > 0)
        r += QRegion(W - 2 * R, 0, 2 * R, 2 * H, QRegion::Ellipse);
    return r & QRegion(0, 0, W, H);
}

TColor AjusterCouleurMenu(TColor AColor, double ASaturation, double ALuminance)
{
    double h, s, l;
    TUtilitairesCouleur::RGBtoHSL(AColor, h, s, l);
    return TUtilitairesCouleur::HSLtoRGB(h, s + ASaturation, l + ALuminance);
}

// ---- TUTabTimer

namespace {

// The instance and its rhythm live in function statics, so SetRythme can be called before any
// timer exists and the constructor picks the values up later.
TUTabTimer*& InstanceTimer()
{
    static TUTabTimer* t = nullptr;
    return t;
}
int& IntervalleTimer()
{
    static int i = 100;
    return i;
}
int& DelaiTimer()
{
    static int d = 1500;
    return d;
}

// Offscreen, no window is ever active: the application counts as active.
bool ApplicationActive()
{
    return QApplication::applicationState() == Qt::ApplicationActive ||
           QGuiApplication::platformName() == QStringLiteral("offscreen");
}

// A pop-up menu window of this application is showing.
bool MenuVisible()
{
    // Only a QMenu counts: another pop-up, such as a combo box list, gives false, so the timer
    // will not try to close it.
    if (QWidget* w = QApplication::activePopupWidget())
        return qobject_cast<QMenu*>(w) != nullptr;
    return false;
}

} // namespace

TUTabTimer::TUTabTimer()
{
    setInterval(IntervalleTimer());
    Delai = DelaiTimer();
    connect(this, &QTimer::timeout, this, [this] {
        try {
            // An exception must not travel through Qt's event loop. Stopping also prevents the
            // same failure from coming back at each tick; the next hover starts the timer again.
            Tick();
        } catch (...) {
            stop();
        }
    });
    // Freed at exit.
    connect(qApp, &QObject::destroyed, this, [] { InstanceTimer() = nullptr; });
}

TUTabTimer* TUTabTimer::Instance(bool ACreer)
{
    if (!InstanceTimer() && ACreer) {
        InstanceTimer() = new TUTabTimer();
        // The application owns the timer. It emits destroyed before deleting its children, so the
        // static pointer is already null when the timer goes, and strips destroyed later find no
        // instance.
        InstanceTimer()->setParent(qApp);
    }
    return InstanceTimer();
}

void TUTabTimer::SetRythme(int AIntervalle, int ADelai)
{
    IntervalleTimer() = AIntervalle;
    DelaiTimer() = ADelai;
    if (TUTabTimer* t = Instance(false)) {
        t->setInterval(AIntervalle);
        t->Delai = ADelai;
    }
}

qint64 TUTabTimer::Maintenant()
{
    static QElapsedTimer horloge = [] {
        QElapsedTimer h;
        h.start();
        return h;
    }();
    // The added 1 keeps the result above 0, because a DernierMenuFerme of 0 means that no menu has
    // closed yet.
    return horloge.elapsed() + 1;
}

void TUTabTimer::Tick()
{
    TGraphicTab* onglet = Onglet;
    // Our own open menu keeps the application counted as active.
    if (!onglet || (!ApplicationActive() && !MenuVisible())) {
        stop();
        return;
    }
    // While the button is held the timer keeps running but neither counts nor ends the hover, so
    // no menu opens in the middle of a click.
    if (onglet->Enfonce())
        return;
    const QPoint curseur = onglet->mapFromGlobal(QCursor::pos());
    const bool dansOnglet = onglet->Contient(curseur) || onglet->DansZoneBasse(curseur);
    if (MenuVisible()) {
        if (dansOnglet)
            return;
        QWidget* sous = QApplication::widgetAt(QCursor::pos());
        // Over any menu, submenus included, nothing is closed. Elsewhere each tick sends Escape to
        // the topmost pop-up only, so nested menus can take several ticks to disappear.
        if (!qobject_cast<QMenu*>(sous))
            if (QWidget* menu = QApplication::activePopupWidget()) {
                QKeyEvent appui(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QKeyEvent relache(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(menu, &appui);
                // The key press may already have closed or destroyed the menu. Comparing addresses
                // first means the release is sent only to a menu that is still showing.
                if (QApplication::activePopupWidget() == menu)
                    QApplication::sendEvent(menu, &relache);
            }
        return;
    }
    if (!dansOnglet) {
        onglet->FinSurvol();
        return;
    }
    // The menu's loop runs after this tick returns: a timer never fires
    // again inside its own handler, and it must, to close the menu.
    auto ouvrir = [onglet = QPointer<TGraphicTab>(onglet)] {
        // The call is queued, so the tab may have been deleted in the meantime; the guarded
        // pointer is then null and nothing opens.
        if (onglet)
            onglet->OuvrirMenu();
    };
    // Shortly after a menu has closed, the next tab opens its own at the first tick, so that one
    // can glide from menu to menu. With a Delai of 1500 and a menu closed at 10000, a tick at
    // 10400 opens at once, while one at 11500 must count the full delay.
    if (DernierMenuFerme != 0 && Maintenant() - DernierMenuFerme < Delai) {
        Cumul = 0;
        QMetaObject::invokeMethod(this, ouvrir, Qt::QueuedConnection);
        return;
    }
    // Counts nominal intervals, not measured time: at 100 ms per tick, a delay of 1500 is reached
    // on the fifteenth tick.
    Cumul += int(interval());
    if (Cumul >= Delai) {
        Cumul = 0;
        QMetaObject::invokeMethod(this, ouvrir, Qt::QueuedConnection);
    }
}

// ---- TGraphicTab

TGraphicTab::TGraphicTab(TKorControleCollectionAffichage* AStrip, TObjetAffichage* AObjet)
    : QWidget(AStrip), FStrip(AStrip), FObjet(AObjet)
{
    setAttribute(Qt::WA_Hover);
    setToolTip(QString()); // the tab's own hint is off
    setEnabled(AObjet->Actif() && AStrip->isEnabled());
    resize(40, AStrip->HauteurOnglet());
    move(0, 3);
    SetMode(AStrip->Mode());
}

int TGraphicTab::RayonStrip() const
{
    return FStrip->RayonCourbure;
}

void TGraphicTab::SetMode(int AMode)
{
    // An object without a short caption keeps its full one in mode 1. Largeur makes the same
    // choice, and the two must stay alike or the width would be measured for another text.
    FCaption = AMode == 1 && !FObjet->LibelleCourt().isEmpty() ? FObjet->LibelleCourt() : FObjet->Libelle();
    resize(Largeur(AMode), FStrip->HauteurOnglet());
}

QFont TGraphicTab::PoliceEtat() const
{
    // Precedence is disabled, current, hovered, normal. The font also decides the width, so a
    // change of state that alters it calls for a new layout.
    if (!isEnabled() || !FStrip->isEnabled()) {
        QFont f = FStrip->PoliceDesactive;
        f.setBold(false);
        f.setItalic(false);
        return f;
    }
    if (FObjet->EstCourant())
        return FStrip->PoliceCourant;
    if (FSurvole)
        return FStrip->PoliceSurvol;
    return FStrip->font();
}

int TGraphicTab::Largeur(int AMode) const
{
    const QString texte = AMode == 1 && !FObjet->LibelleCourt().isEmpty() ? FObjet->LibelleCourt() : FObjet->Libelle();
    // Room is left for the margin before the text and the curve after it, with a floor of 40: a
    // text of 60 with margin 8 and radius 10 gives 78, while a text of 15 gives 33 and is raised
    // to 40.
    return std::max(40, QFontMetrics(PoliceEtat()).horizontalAdvance(texte) + FStrip->MargeTexte + RayonStrip());
}

QPoint TGraphicTab::PositionTexte() const
{
    const QFontMetrics fm(PoliceEtat());
    return {FStrip->MargeTexte, height() / 2 - fm.height() / 2};
}

void TGraphicTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRegion region = CreerRegion();
    const bool desactive = !isEnabled() || !FStrip->isEnabled();
    TColor fond;
    if (desactive || (!FObjet->EstCourant() && !FSurvole))
        fond = FStrip->CouleurNonSelectionne;
    else if (FObjet->EstCourant())
        fond = FObjet->CouleurCourant();
    else
        fond = CouleurSurvol();
    // The fill is clipped to the tab's shape, so the area beyond the curve keeps showing what lies
    // underneath, such as the overlapped neighbour.
    p.setClipRegion(region);
    p.fillRect(rect(), CouleurEffective(fond));
    p.setClipping(false);
    p.setFont(PoliceEtat());
    QColor couleur = FStrip->CouleurPoliceNormale;
    if (desactive)
        couleur = FStrip->CouleurPoliceDesactive;
    else if (FObjet->EstCourant())
        couleur = FStrip->CouleurPoliceCourant;
    else if (FSurvole)
        couleur = FStrip->CouleurPoliceSurvol;
    p.setPen(couleur);
    const QPoint pos = PositionTexte();
    p.drawText(QRect(pos, QSize(width() - pos.x(), QFontMetrics(p.font()).height())),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
}

void TGraphicTab::mousePressEvent(QMouseEvent* AEvent)
{
    if (!Contient(AEvent->position().toPoint()))
        return;
    if (AEvent->button() == Qt::RightButton) {
        OuvrirMenu();
        return;
    }
    if (AEvent->button() == Qt::LeftButton)
        FEnfonce = true;
}

void TGraphicTab::mouseReleaseEvent(QMouseEvent* AEvent)
{
    const bool enfonce = FEnfonce;
    // Cleared before Clic runs, because activation may delete this tab and its members could not
    // be touched afterwards.
    FEnfonce = false;
    if (enfonce && AEvent->button() == Qt::LeftButton) {
        try {
            Clic();
        } catch (...) {
            // Nothing escapes an event handler.
            SignalerExceptionIgnoree("tab click");
        }
    }
}

void TGraphicTab::Clic()
{
    if (!isEnabled() || !FStrip->isEnabled() || FObjet->EstCourant())
        return;
    if (!FStrip->AutoriserActivation(this, FObjet))
        return;
    // A click replaces the hover menu: without this stop, the delay would run on and open the menu
    // over the page just activated.
    if (TUTabTimer* t = TUTabTimer::Instance(false))
        t->stop();
    // Activer runs code of the object that may rebuild the strip and delete this tab, so no member
    // may be used after it until the guard is checked.
    QPointer<TGraphicTab> garde(this);
    const bool ok = FObjet->Activer(false, 1);
    if (!garde)
        return;
    raise();
    if (ok) {
        // The new current tab takes another font and the old one loses it, so widths, and perhaps
        // the caption mode, must be worked out again before listeners are told.
        FStrip->Disposer();
        FStrip->OngletActive(this, false);
    }
}

void TGraphicTab::enterEvent(QEnterEvent*)
{
    DebutSurvol();
}

void TGraphicTab::leaveEvent(QEvent*)
{
    // Opening our menu takes the pointer away from the tab: that is no end
    // of the hover (the timer closes the menu once the cursor is elsewhere).
    if (!MenuVisible() && !FMenuOuvert)
        FinSurvol();
}

void TGraphicTab::DebutSurvol()
{
    if (!isEnabled() || !FStrip->isEnabled())
        return;
    // Ends the hover of the strip's other tabs first, so OnPageLeave comes before the new
    // OnPageEnter. It must also precede the timer set-up below, since FinSurvol stops the timer
    // and clears its Onglet.
    for (TGraphicTab* t : FStrip->Tabs())
        if (t != this && t->FSurvole)
            t->FinSurvol();
    FSurvole = true;
    if (FStrip->OnPageEnter)
        FStrip->OnPageEnter(FStrip, FObjet);
    update();
    TUTabTimer* t = TUTabTimer::Instance();
    t->stop();
    t->Cumul = 0;
    t->Onglet = this;
    t->start();
}

void TGraphicTab::FinSurvol()
{
    TUTabTimer* t = TUTabTimer::Instance(false);
    if (!isEnabled() || !t)
        return;
    t->stop();
    t->Onglet = nullptr;
    FSurvole = false;
    if (FStrip->OnPageLeave)
        FStrip->OnPageLeave(FStrip, FObjet);
    update();
}

void TGraphicTab::AjouterItems(QMenu* AMenu, TObjetAffichage* AObjet)
{
    TCollectionAffichage* enfants = AObjet->Enfants();
    if (!enfants)
        return;
    for (int i = 0; i < enfants->Nombre(); ++i) {
        TObjetAffichage* enfant = enfants->GetItemFromIndex(i);
        if (!enfant->Visible())
            continue;
        const QString libelle = enfant->Libelle().isEmpty()
                                    ? enfant->ID() + QStringLiteral(" Oubli de la description !")
                                    : enfant->Libelle();
        // A child whose own children are all hidden becomes an ordinary item that can be chosen.
        // One with visible children only opens a submenu and gets no activation of its own.
        const bool sousMenu = enfant->Enfants() && enfant->Enfants()->NombreVisibles() > 0;
        QAction* a = nullptr;
        if (sousMenu) {
            auto* dessine = dynamic_cast<TKorMenuDessine*>(AMenu);
            QMenu* sous = dessine ? dessine->AjouterSousMenu(libelle) : AMenu->addMenu(libelle);
            a = sous->menuAction();
            AjouterItems(sous, enfant);
        } else {
            a = AMenu->addAction(libelle);
            QPointer<TGraphicTab> garde(this);
            // Two lifetimes are covered: using FStrip as context drops the connection with the
            // strip, and the guard catches a tab removed while the strip lives on. Permission is
            // asked for the tab's object, not for the child picked.
            QObject::connect(a, &QAction::triggered, FStrip, [this, garde, enfant] {
                if (!garde)
                    return;
                try {
                    if (FStrip->AutoriserActivation(this, FObjet) && enfant->Activer(true, 1))
                        FStrip->Rafraichir(true);
                } catch (...) {
                    // Nothing escapes a menu signal.
                    SignalerExceptionIgnoree("tab menu item");
                }
            });
        }
        if (const TBitmap* image = enfant->Image())
            a->setIcon(QIcon(image->VersPixmap()));
        if (CocheSurMenuObjetCourant() && enfant->EstCourant()) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

TKorPopupMenu* TGraphicTab::CreerMenu()
{
    TCollectionAffichage* enfants = FObjet->Enfants();
    // Null tells OuvrirMenu that there is nothing to show, which avoids popping up an empty menu.
    if (!enfants || enfants->NombreVisibles() == 0)
        return nullptr;
    auto* menu = new TKorPopupMenu(FStrip);
    menu->setObjectName(FObjet->ID());
    TStyleMenu& s = menu->Style();
    s.Color = AjusterCouleurMenu(FObjet->CouleurMenu(), -0.3, -0.07);
    s.BarColor = s.Color;
    s.EndGradientColor = AjusterCouleurMenu(FObjet->CouleurDegrade(), 0.3, 0.07);
    s.BorderColor = FObjet->CouleurMenu();
    s.CheckedColor = FObjet->CouleurMenu();
    s.SelectedColor = FObjet->CouleurSelection();
    s.SelectedBorderColor = FObjet->CouleurSelection();
    s.SeparatorColor = FObjet->CouleurSelection();
    s.MenuItemHeight = 20;
    s.BarWidth = 26;
    s.FlatMenu = true;
    s.Degrade = true;
    menu->PositionnementLikeBarMenu = true;
    AjouterItems(menu, FObjet);
    // Comes last, once the style is filled in and the submenus have been created.
    menu->TransmettreStyle();
    return menu;
}

void TGraphicTab::OuvrirMenu()
{
    if (MenuVisible() || FMenuOuvert)
        return;
    TKorPopupMenu* menu = CreerMenu();
    if (!menu)
        return;
    QPointer<TGraphicTab> garde(this);
    // Runs when the menu closes, possibly after the tab is gone, hence the guard. The closing time
    // recorded here is what lets Tick open the next menu without the full delay.
    menu->OnPopupClosed = [garde](QObject*) {
        TUTabTimer* t = TUTabTimer::Instance(false);
        if (garde && !garde->Contient(garde->mapFromGlobal(QCursor::pos())))
            garde->FinSurvol();
        if (t) {
            t->stop();
            t->Onglet = nullptr;
            t->DernierMenuFerme = TUTabTimer::Maintenant();
        }
    };
    const QPoint point = PositionMenu();
    // Set before showing, because the pointer can leave the tab before the menu counts as the
    // active pop-up; leaveEvent would then end the hover too early.
    FMenuOuvert = true;
    try {
        if (FStrip->AfficherMenu)
            FStrip->AfficherMenu(menu, point);
        else
            menu->Popup(point.x(), point.y());
    } catch (...) {
        // Nothing escapes an event handler.
        SignalerExceptionIgnoree("tab menu");
    }
    if (garde)
        FMenuOuvert = false;
    // Freed once the tracking is over, outside the menu's own handlers.
    menu->deleteLater();
}

bool TGraphicTab::CocheSurMenuObjetCourant() const
{
    return FStrip->CocheSurMenuObjetCourant;
}

// ---- TKorControleCollectionAffichage

TKorControleCollectionAffichage::TKorControleCollectionAffichage(QWidget* AOwner) : QWidget(AOwner)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    SetHauteurOnglet(20);
    AppliquerCouleursPolices();
}

TKorControleCollectionAffichage::~TKorControleCollectionAffichage()
{
    if (TUTabTimer* t = TUTabTimer::Instance(false)) {
        t->stop();
        t->Onglet = nullptr;
    }
}

void TKorControleCollectionAffichage::SetHauteurOnglet(int AValeur)
{
    FHauteurOnglet = std::max(1, AValeur);
    // The 3 extra pixels match the top offset at which the tabs are placed: a tab height of 20
    // gives a strip of 23.
    resize(width(), FHauteurOnglet + 3);
    for (TGraphicTab* t : FTabs)
        t->resize(t->width(), FHauteurOnglet);
}

void TKorControleCollectionAffichage::AppliquerCouleursPolices()
{
    // These fonts are copies derived from the current font, so the constructor sets the font
    // first, and a later setFont needs this method called again to reach them.
    PoliceCourant = font();
    PoliceCourant.setBold(true);
    PoliceSurvol = PoliceCourant;
    PoliceDesactive = font();
    CouleurPoliceNormale = Qt::black;
    CouleurPoliceCourant = Qt::black;
    CouleurPoliceDesactive = QColor(0x80, 0x80, 0x80);
    CouleurPoliceSurvol = Qt::white;
}

TGraphicTab* TKorControleCollectionAffichage::GetGraphicsObjetAffichage(TObjetAffichage* AObjet) const
{
    for (TGraphicTab* t : FTabs)
        if (t->Objet() == AObjet)
            return t;
    return nullptr;
}

void TKorControleCollectionAffichage::ViderOnglets()
{
    // The list is emptied before the deletions, so code that runs while a tab is being destroyed
    // cannot find a dangling pointer in FTabs.
    const QList<TGraphicTab*> tabs = FTabs;
    FTabs.clear();
    for (TGraphicTab* t : tabs)
        delete t;
}

void TKorControleCollectionAffichage::SetOnglets(TCollectionAffichage* ACollection)
{
    if (TUTabTimer* t = TUTabTimer::Instance(false)) {
        t->stop();
        t->Onglet = nullptr;
    }
    ViderOnglets();
    FCollection = ACollection;
    if (!FCollection)
        return;
    TObjetAffichage* courant = FCollection->ObjetAffichageCourant();
    // When the current object is missing, hidden or inactive, the last visible one in the
    // collection takes its place. A disabled strip makes no such choice.
    if (isEnabled() && !(courant && courant->Visible() && courant->Actif()))
        for (int i = FCollection->Nombre() - 1; i >= 0; --i)
            if (FCollection->GetItemFromIndex(i)->Visible()) {
                FCollection->SetObjetAffichageCourant(FCollection->GetItemFromIndex(i));
                break;
            }
    // Walks backwards, so FTabs holds the last object first; Disposer reverses it again, and
    // OrdonnerOnglets relies on it to raise the first object's tab last.
    for (int i = FCollection->Nombre() - 1; i >= 0; --i) {
        TObjetAffichage* o = FCollection->GetItemFromIndex(i);
        if (o->Visible()) {
            TGraphicTab* t = CreerTab(o);
            t->show();
            FTabs << t;
        }
    }
    Disposer();
    if (TGraphicTab* t = GetGraphicsObjetAffichage(FCollection->ObjetAffichageCourant()); t && isEnabled())
        OngletActive(t, true);
}

void TKorControleCollectionAffichage::Disposer()
{
    // Collection order: the tab list runs the other way.
    QList<TGraphicTab*> ordre(FTabs.rbegin(), FTabs.rend());
    QList<int> l0, l1;
    for (TGraphicTab* t : ordre) {
        l0 << t->Largeur(0);
        l1 << t->Largeur(1);
    }
    const TDispositionCollection d = DisposerOngletsCollection(l0, l1, width(), Chevauchement,
                                                                Alignement == TAlignement::taLeftJustify);
    // Compared before FMode is overwritten, but ModeChange is called only at the end, when the
    // tabs already have their new captions and positions.
    const bool change = d.Mode != FMode;
    FMode = d.Mode;
    for (int i = 0; i < ordre.size(); ++i) {
        ordre[i]->SetMode(FMode);
        ordre[i]->move(d.Gauches[i], 3);
    }
    OrdonnerOnglets();
    if (change)
        ModeChange();
}

void TKorControleCollectionAffichage::OrdonnerOnglets()
{
    // The first object's tab over the second and so on, the current on top.
    for (TGraphicTab* t : FTabs)
        t->raise();
    if (FCollection)
        if (TGraphicTab* t = GetGraphicsObjetAffichage(FCollection->ObjetAffichageCourant()))
            t->raise();
}

bool TKorControleCollectionAffichage::AutoriserActivation(TGraphicTab*, TObjetAffichage* AObjet)
{
    if (!OnQueryPageActivate)
        return true;
    // Activation is allowed unless the handler sets this to false; a handler that leaves it alone
    // agrees.
    bool activer = true;
    OnQueryPageActivate(this, AObjet, activer);
    return activer;
}

void TKorControleCollectionAffichage::OngletActive(TGraphicTab* AOnglet, bool)
{
    if (OnPageActivate && AOnglet)
        OnPageActivate(this, AOnglet->Objet());
    update();
}

void TKorControleCollectionAffichage::Rafraichir(bool ASansReconstruire)
{
    if (!FCollection)
        return;
    if (!ASansReconstruire) {
        QList<TGraphicTab*> nouveaux;
        for (int i = FCollection->Nombre() - 1; i >= 0; --i) {
            TObjetAffichage* o = FCollection->GetItemFromIndex(i);
            if (!o->Visible())
                continue;
            // Tabs of objects that are still visible are reused, which keeps their hover state and
            // the pointers held to them; only objects without a tab get a new one.
            TGraphicTab* t = GetGraphicsObjetAffichage(o);
            if (!t) {
                t = CreerTab(o);
                t->show();
            }
            t->setEnabled(o->Actif() && isEnabled());
            nouveaux << t;
        }
        for (TGraphicTab* t : FTabs)
            if (!nouveaux.contains(t))
                delete t;
        FTabs = nouveaux;
    }
    if (TGraphicTab* t = GetGraphicsObjetAffichage(FCollection->ObjetAffichageCourant())) {
        t->raise();
        Disposer();
        OngletActive(t, false);
    }
    // Also serves the case without a current tab, and otherwise takes in what the OnPageActivate
    // handler may have changed since the first layout.
    Disposer();
}

void TKorControleCollectionAffichage::changeEvent(QEvent* AEvent)
{
    QWidget::changeEvent(AEvent);
    if (AEvent->type() != QEvent::EnabledChange)
        return;
    for (TGraphicTab* t : FTabs)
        t->setEnabled(isEnabled() && t->Objet()->Actif());
    // Disabling the strip also drops the collection's current object. Enabling it again does not
    // bring that object back from here.
    if (!isEnabled() && FCollection)
        FCollection->SetObjetAffichageCourant(nullptr);
    Disposer();
}

void TKorControleCollectionAffichage::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The width decides between long and short captions and anchors right-aligned tabs, so each
    // resize needs a new layout.
    Disposer();
}

void TKorControleCollectionAffichage::paintEvent(QPaintEvent*) {}

} // namespace sorv

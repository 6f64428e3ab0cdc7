/*
 * Draws a work group's tabs and keeps one image button per visible display inside the current tab.
 * Activating a tab discards the old buttons, makes new ones and sets them in a row after the
 * caption; clicking one activates the display whose index it carries. The buttons are children of
 * the strip, not of the tabs, so they use strip coordinates and must be stacked above the tabs.
 * One flag holds back the markers while buttons are replaced, another blocks activation and nested
 * placement while they move.
 */
#include "ui/display/ControleOngletsEtAffichages.h"

#include "ui/pages/OngletsArrondis.h"

#include <QPainter>

namespace sorv {

int LargeurGraphicOnglet(int ALargeurBase, int ANombreAffichages, bool ACourantActif, int AMargeTexte, int ARayon)
{
    // With two displays and a base of 60, the current tab is 60 + 36 + 30 = 126 wide. That is the
    // row PlacerBoutons lays out for buttons 18 wide: a gap of 10 before each one and after the
    // last.
    const int d = ANombreAffichages;
    if (ACourantActif)
        return ALargeurBase + 18 * d + (d > 0 ? 10 * d + 10 : 0);
    // The caption normally decides; many displays under a short caption can win. With margin 6,
    // radius 5 and three displays the minimum is 12 + 5 + 21 - 2 = 36.
    return std::max(ALargeurBase, 2 * AMargeTexte + ARayon + 7 * d - 2);
}

// ---- TGraphicOnglet

TGraphicOnglet::TGraphicOnglet(TKorControleOngletsEtAffichages* AStrip, TObjetAffichage* AObjet)
    : TGraphicTab(AStrip, AObjet), FStripOnglets(AStrip)
{
    // Virtual calls made from here reach this class's Largeur; during the base constructor they
    // would still reach TGraphicTab's.
    SetMode(AStrip->Mode());
}

// Counts visible displays only, so the reserved width agrees with ReconstruireBoutons, which makes
// no button for a hidden one.
int TGraphicOnglet::NombreAffichages() const
{
    TCollectionAffichage* e = Objet()->Enfants();
    return e ? e->NombreVisibles() : 0;
}

bool TGraphicOnglet::CourantActif() const
{
    return Objet()->EstCourant() && isEnabled() && Strip()->isEnabled();
}

int TGraphicOnglet::Largeur(int AMode) const
{
    return LargeurGraphicOnglet(TGraphicTab::Largeur(AMode), NombreAffichages(), CourantActif(),
                                Strip()->MargeTexte, Strip()->RayonCourbure);
}

QRegion TGraphicOnglet::CreerRegion() const
{
    return RegionOngletArrondi(width(), height(), Strip()->RayonCourbure);
}

bool TGraphicOnglet::Contient(const QPoint& APoint) const
{
    // The current tab answers for its caption part alone, which leaves the area of the display
    // buttons out of the tab's own hit test.
    if (Objet()->EstCourant())
        return QRect(0, 0, LargeurLibelle(Strip()->Mode()), height()).contains(APoint);
    return CreerRegion().contains(APoint);
}

bool TGraphicOnglet::DansZoneBasse(const QPoint& APoint) const
{
    // The five rows just under the tab, from height() to height() + 4. They bridge the gap to the
    // menu, which opens at height() + 5.
    return QRect(0, height(), width(), 5).contains(APoint);
}

TColor TGraphicOnglet::CouleurSurvol() const
{
    return Strip()->CouleurNonSelectionne;
}

QPoint TGraphicOnglet::PositionTexte() const
{
    // A flag here, not a count: any display lifts the text to clear the row of squares. At height
    // 21 the text centre is 10 without displays, 7 + 1 = 8 with some, and 7 + 2 = 9 on the current
    // enabled tab.
    const int d = NombreAffichages() > 0 ? 1 : 0;
    const int k = CourantActif() ? 2 * d : d;
    const QFontMetrics fm(PoliceEtat());
    return {Strip()->MargeTexte, (height() - 7 * d) / 2 + k - fm.height() / 2};
}

void TGraphicOnglet::paintEvent(QPaintEvent* AEvent)
{
    TGraphicTab::paintEvent(AEvent);
    TGroupeDeTravail* g = FStripOnglets->Groupe();
    if (!g)
        return;
    const TJeuxCouleurs jeu = g->GetJeuxCouleurs();
    QPainter p(this);
    if (CourantActif()) {
        // The buttons are hidden and about to be replaced, so there is no chosen one to draw a box
        // behind.
        if (FStripOnglets->ActivationEnCours())
            return;
        if (!Objet()->Actif())
            p.fillRect(0, 0, 2, height(), VersQColor(jeu.CouleurFoncee));
        if (TKorFlatBoutonImageOptim* b = FStripOnglets->BoutonChoisi()) {
            // The button's geometry is in strip coordinates; subtracting the tab's position brings
            // it into the tab's. A button at 120 in a tab at 50 is drawn around 70.
            const QRect r = b->geometry().translated(-pos());
            p.fillRect(QRect(QPoint(r.left() - 4, r.top() - 2), QPoint(r.right() + 4, height() - 1)),
                       VersQColor(jeu.CouleurLight));
        }
        return;
    }
    // One 5 pixel square per display, every 7 pixels: with a margin of 6 they start at 8, 15, 22.
    // The 7 per display in LargeurGraphicOnglet pays for this row.
    const int d = NombreAffichages();
    const QColor carre = VersQColor(Objet()->Actif() ? jeu.CouleurFoncee : jeu.CouleurLegere);
    for (int i = 0; i < d; ++i)
        p.fillRect(Strip()->MargeTexte + 2 + 7 * i, height() - 7, 5, 5, carre);
    // The stripe that parts it from its left neighbour.
    const int rang = Objet()->RangVisible();
    // The first visible tab has no neighbour to be parted from. For the others, the nearest
    // visible object before it in the collection decides: no stripe beside a current, active one.
    // Hidden objects in between are skipped.
    bool rayure = rang > 0;
    if (rayure && Objet()->Collection()) {
        TCollectionAffichage* c = Objet()->Collection();
        for (int i = Objet()->RangDansCollection() - 1; i >= 0; --i) {
            TObjetAffichage* avant = c->GetItemFromIndex(i);
            if (!avant->Visible())
                continue;
            rayure = !(avant->EstCourant() && avant->Actif());
            break;
        }
    }
    if (rayure)
        p.fillRect(0, 0, 2, height(), VersQColor(jeu.CouleurFoncee));
}

// ---- TKorControleOngletsEtAffichages

TKorControleOngletsEtAffichages::TKorControleOngletsEtAffichages(QWidget* AOwner)
    : TKorControleCollectionAffichage(AOwner)
{
    Chevauchement = 0;
    MargeTexte = 6;
    RayonCourbure = 5;
    // Inside this constructor the call resolves to this class's override, so the strip also gets
    // its full height.
    SetHauteurOnglet(21);
    AppliquerCouleursPolices();
}

TKorControleOngletsEtAffichages::~TKorControleOngletsEtAffichages()
{
    // The buttons go with the widget; the strip's pointers to them first.
    FSurvole = nullptr;
    FBoutons.clear();
}

void TKorControleOngletsEtAffichages::SetHauteurOnglet(int AValeur)
{
    // A tab height of 21 makes the strip 21 + 3 + 15 = 39 high. paintEvent measures its baseline
    // from the bottom, so the 15 here and the 15 there belong together.
    TKorControleCollectionAffichage::SetHauteurOnglet(AValeur);
    // Room for the baseline and the display markers.
    resize(width(), HauteurOnglet() + 3 + 15);
}

void TKorControleOngletsEtAffichages::AppliquerCouleursPolices()
{
    // The base colours come first and are then overwritten. The disabled colour depends on
    // FGroupe, so this has to run again whenever the group changes, as SetOnglets does.
    TKorControleCollectionAffichage::AppliquerCouleursPolices();
    CouleurPoliceNormale = Qt::black;
    CouleurPoliceCourant = Qt::white;
    CouleurPoliceDesactive = FGroupe ? VersQColor(FGroupe->GetJeuxCouleurs().CouleurLegere) : QColor(0x80, 0x80, 0x80);
    CouleurPoliceSurvol = Qt::black;
}

void TKorControleOngletsEtAffichages::SetOnglets(TCollectionAffichage* AOnglets)
{
    // Null when there is no collection or its owner is not a work group. Group and colours are
    // settled before the base call, so they are in place when it takes over the new collection.
    FGroupe = AOnglets ? dynamic_cast<TGroupeDeTravail*>(AOnglets->ObjetProprietaire()) : nullptr;
    if (FGroupe) {
        const TJeuxCouleurs jeu = FGroupe->GetJeuxCouleurs();
        CouleurNonSelectionne = jeu.CouleurMoyen1;
        QPalette pal = palette();
        pal.setColor(QPalette::Window, VersQColor(jeu.CouleurMoyen1));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    AppliquerCouleursPolices();
    TKorControleCollectionAffichage::SetOnglets(AOnglets);
}

TOnglet* TKorControleOngletsEtAffichages::OngletCourant() const
{
    return Onglets() ? dynamic_cast<TOnglet*>(Onglets()->ObjetAffichageCourant()) : nullptr;
}

bool TKorControleOngletsEtAffichages::AutoriserActivation(TGraphicTab* AOnglet, TObjetAffichage* AObjet)
{
    // Moving and showing buttons can deliver events at once; an activation started from one of
    // them would rebuild the list PlacerBoutons is walking.
    if (FPlacement)
        return false;
    return TKorControleCollectionAffichage::AutoriserActivation(AOnglet, AObjet);
}

void TKorControleOngletsEtAffichages::OrdonnerOnglets()
{
    // Buttons and tabs are siblings, so restacking the tabs can cover the buttons; they are raised
    // again afterwards.
    TKorControleCollectionAffichage::OrdonnerOnglets();
    for (TKorFlatBoutonImageOptim* b : FBoutons)
        b->raise();
}

TKorFlatBoutonImageOptim* TKorControleOngletsEtAffichages::BoutonChoisi() const
{
    for (TKorFlatBoutonImageOptim* b : FBoutons)
        if (b->Down())
            return b;
    return nullptr;
}

void TKorControleOngletsEtAffichages::OngletActive(TGraphicTab* AOnglet, bool AImmediat)
{
    if (OnPageActivate && AOnglet)
        OnPageActivate(this, AOnglet->Objet());
    // From here until PlacerBoutons clears the flag, neither the strip nor the current tab draws
    // the chosen-display marks.
    FActivation = true;
    for (TKorFlatBoutonImageOptim* b : FBoutons)
        b->hide();
    update();
    // The handler can receive null when the tab has no current display.
    if (TOnglet* o = OngletCourant(); o && OnAffichageActivate)
        OnAffichageActivate(this, o->GetAffichages()->AffichageCourant());
    ReconstruireBoutons();
    PlacerBoutons(AImmediat);
}

void TKorControleOngletsEtAffichages::ReconstruireBoutons()
{
    // The hover pointer refers to one of the buttons about to go, so it is cleared first. Deletion
    // is deferred because a button may still be running its own handler.
    FSurvole = nullptr;
    const QList<TKorFlatBoutonImageOptim*> anciens = FBoutons;
    FBoutons.clear();
    for (TKorFlatBoutonImageOptim* b : anciens)
        b->deleteLater();
    TOnglet* onglet = OngletCourant();
    TGraphicTab* tab = GetGraphicsObjetAffichage(onglet);
    if (!onglet || !tab)
        return;
    TAffichages* affichages = onglet->GetAffichages();
    for (int i = 0; i < affichages->Nombre(); ++i) {
        TAffichage* a = affichages->Items(i);
        if (!a->Visible())
            continue;
        auto* b = new TKorFlatBoutonImageOptim(this);
        b->SetTransparent(a->Transparent);
        b->SetTransparentColor(a->CouleurTransparente);
        b->SetImage(a->Png());
        // Parked left of the strip at its final height; PlacerBoutons later changes x and keeps y.
        b->move(-20, tab->y() + (tab->height() + 5) / 2 - b->height() / 2);
        b->setToolTip(a->Aide());
        b->SetGroupIndex(1);
        b->SetDown(a->EstCourant());
        // The tag is the index in the whole collection, hidden displays included: with the second
        // of three hidden, the buttons carry 0 and 2. ClicBouton looks the display up by it.
        b->SetTag(i);
        b->hide();
        b->OnClick = [this](TKorFlatBoutonImage* x) { ClicBouton(static_cast<TKorFlatBoutonImageOptim*>(x)); };
        b->OnMouseEnter = [this](TKorFlatBoutonImage* x) {
            FSurvole = static_cast<TKorFlatBoutonImageOptim*>(x);
            update();
        };
        b->OnMouseLeave = [this](TKorFlatBoutonImage*) {
            FSurvole = nullptr;
            update();
        };
        FBoutons << b;
    }
}

void TKorControleOngletsEtAffichages::PlacerBoutons(bool)
{
    TOnglet* onglet = OngletCourant();
    auto* tab = dynamic_cast<TGraphicOnglet*>(GetGraphicsObjetAffichage(onglet));
    // Leaving early must still end the activation state, or the markers would stay suppressed.
    if (FPlacement || !isEnabled() || !tab || !tab->isEnabled()) {
        FActivation = false;
        update();
        return;
    }
    FPlacement = true;
    // With the tab at 0 and a caption part of 60, the first button goes to 70 and, if it is 18
    // wide, the next to 98.
    int x = tab->x() + tab->LargeurLibelle(Mode()) + 10;
    for (TKorFlatBoutonImageOptim* b : FBoutons) {
        b->move(x, b->y());
        b->raise();
        b->show();
        b->setEnabled(tab->isEnabled());
        x += b->width() + 10;
    }
    FActivation = false;
    FPlacement = false;
    update();
    for (TGraphicTab* t : Tabs())
        t->update();
}

void TKorControleOngletsEtAffichages::ClicBouton(TKorFlatBoutonImageOptim* ABouton)
{
    TOnglet* onglet = OngletCourant();
    TAffichage* a = onglet ? onglet->GetAffichages()->Items(ABouton->Tag()) : nullptr;
    // The strip's own check comes first, then the display's handlers may refuse. The parents are
    // not activated, since the display belongs to the tab that is already current.
    if (a && AutoriserActivation(GetGraphicsObjetAffichage(onglet), a) && a->Activer(false, 1)) {
        if (OnAffichageActivate)
            OnAffichageActivate(this, a);
    } else if (onglet) {
        // Refused: the current display's button goes down again.
        TAffichage* courant = onglet->GetAffichages()->AffichageCourant();
        for (TKorFlatBoutonImageOptim* b : FBoutons)
            if (courant && b->Tag() == courant->RangDansCollection())
                b->SetDown(true);
    }
    FSurvole = nullptr;
    update();
    for (TGraphicTab* t : Tabs())
        t->update();
}

void TKorControleOngletsEtAffichages::Rafraichir(bool ASansReconstruire)
{
    TKorControleCollectionAffichage::Rafraichir(ASansReconstruire);
    // The tabs may have moved or changed width; the existing buttons follow them and are not
    // rebuilt.
    PlacerBoutons(true);
}

void TKorControleOngletsEtAffichages::paintEvent(QPaintEvent*)
{
    if (!FGroupe)
        return;
    const TJeuxCouleurs jeu = FGroupe->GetJeuxCouleurs();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int h = height();
    auto bande = [&](int ATop, int AHauteur, const QColor& ACouleur) {
        const int gauche = 8, droite = width() - 8;
        // A bar with a rounded right end: at width 200 the rectangle covers 8 to 182 and the
        // ellipse 172 to 192. The ellipse is 10 taller than the bar and cut at its bottom, so the
        // curve shows mainly at the top.
        QRegion r(gauche, ATop, std::max(0, droite - 20 - gauche + 10), AHauteur);
        r += QRegion(droite - 20, ATop, 20, AHauteur + 10, QRegion::Ellipse) & QRegion(droite - 20, ATop, 20, AHauteur);
        p.setClipRegion(r);
        p.fillRect(QRect(gauche, ATop, droite - gauche, AHauteur), ACouleur);
        p.setClipping(false);
    };
    // The dark bar takes the last 15 rows and the light one covers its upper 10, leaving 5 dark
    // rows as a lower edge.
    bande(h - 15, 15, VersQColor(jeu.CouleurSombre));
    bande(h - 15, 10, VersQColor(jeu.CouleurLight));
    if (FActivation)
        return;
    p.setPen(Qt::NoPen);
    auto triangle = [&](const QRect& b) {
        // Points down from row h - 10 to h - 1; under a button 18 wide the tip is 9 pixels from
        // its left edge.
        const QPoint pts[3] = {{b.left() + 1, h - 10}, {b.left() + 18, h - 10}, {b.left() + b.width() / 2, h - 1}};
        p.setBrush(VersQColor(jeu.CouleurFoncee));
        p.drawPolygon(pts, 3);
    };
    if (TKorFlatBoutonImageOptim* b = BoutonChoisi(); b && b->isVisibleTo(this)) {
        const QRect r = b->geometry();
        // Same columns as the box the tab draws behind the chosen button, so the highlight lines
        // up from tab to baseline.
        p.fillRect(QRect(QPoint(r.left() - 4, h - 15), QPoint(r.right() + 4, h - 6)), VersQColor(jeu.CouleurLight));
        triangle(r);
    }
    if (FSurvole && FSurvole->isVisibleTo(this))
        triangle(FSurvole->geometry());
}

} // namespace sorv

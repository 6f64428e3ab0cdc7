/*
 * Draws and runs a tabbed container whose colours, fonts and tab height come from the skin. Pages
 * are held by index, and Disposer turns their captions and visibility into the tab rectangles that
 * painting, hover and clicks all read, so it has to run after a change that affects widths, pages
 * or the first tab shown. When tabs are left out, Disposer also sets up a small up-down whose
 * callback moves the first tab and lays everything out again. A skin change refreshes the colours
 * first, then the tab height, then the layout. The sheets look up their control through their
 * parent to get margins and background.
 */
#include "ui/pages/KorbsSkinPageControl.h"

#include "ui/draw/DessinerObjet.h"
#include "ui/colour/CouleursSysteme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>

namespace sorv {

namespace {

// The room a caption takes in its tab.
constexpr int MargeLibelle = 20;
// How far pages sit inside the page frame.
constexpr int RetraitPage = 4;

} // namespace

// ---- TKorbsSkinTabSheet

TKorbsSkinTabSheet::TKorbsSkinTabSheet(const QString& ACaption, QWidget* AParent)
    : QWidget(AParent), FCaption(ACaption)
{
    // A sheet stays hidden until Disposer shows it as the active page.
    setVisible(false);
    AppliquerMarges();
}

// Null while the sheet has no parent or sits in some other kind of widget, so callers test the
// result.
TKorbsSkinPageControl* TKorbsSkinTabSheet::PageControl() const
{
    return dynamic_cast<TKorbsSkinPageControl*>(parentWidget());
}

// A new caption changes the width of the tab, hence the full layout and not a mere repaint.
void TKorbsSkinTabSheet::SetCaption(const QString& ACaption)
{
    FCaption = ACaption;
    if (TKorbsSkinPageControl* pc = PageControl())
        pc->Disposer();
}

// Hiding the tab takes away its rectangle but keeps the page's place in the list, so the indices
// of the other pages don't move.
void TKorbsSkinTabSheet::SetTabVisible(bool AVisible)
{
    FTabVisible = AVisible;
    if (TKorbsSkinPageControl* pc = PageControl())
        pc->Disposer();
}

int TKorbsSkinTabSheet::BorderWidth() const
{
    // Outside a page control there is no rounded border to clear, and the width set by the caller
    // counts as it is.
    TKorbsSkinPageControl* pc = PageControl();
    if (!pc)
        return FBorderWidth;
    return LargeurBordureFeuille(FBorderWidth, true, int(pc->Arrondi().LargeurBordure()),
                                 pc->Arrondi().RayonCourbure());
}

void TKorbsSkinTabSheet::SetBorderWidth(int AValeur)
{
    // Negative widths become 0. The value stored is the one asked for; the control's border and
    // radius are brought in when BorderWidth is read.
    FBorderWidth = std::max(0, AValeur);
    AppliquerMarges();
}

void TKorbsSkinTabSheet::AppliquerMarges()
{
    const int b = BorderWidth();
    setContentsMargins(b, b, b, b);
}

void TKorbsSkinTabSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TKorbsSkinPageControl* pc = PageControl();
    TKorbsSkinData* skin = pc ? pc->GetSkinDataPack() : nullptr;
    // With a page entry that has a client picture, the picture is tiled.
    if (skin)
        if (const TbsSkinEntree* e = skin->Entree(QStringLiteral("page")); e && !e->Client.isEmpty())
            if (const TBitmap* feuille = skin->ImageEntree(*e)) {
                // The client rectangle is cut out of the entry's picture first, because tiling the
                // whole picture would repeat its other parts too. If the picture can't be had, the
                // plain fill below is used.
                TBitmap client(feuille->Image.copy(e->Client));
                p.drawTiledPixmap(rect(), client.VersPixmap());
                return;
            }
    p.fillRect(rect(), pc && pc->EntreeSkin() ? VersQColor(pc->Couleurs().Fond) : palette().color(QPalette::Button));
}

void TKorbsSkinTabSheet::changeEvent(QEvent* AEvent)
{
    QWidget::changeEvent(AEvent);
    // The control paints this page's caption, in another colour when the page is disabled, so the
    // control has to repaint as well.
    if (AEvent->type() == QEvent::EnabledChange)
        if (TKorbsSkinPageControl* pc = PageControl())
            pc->update();
    // The margins depend on the parent's border and radius. AjouterPage reparents the sheet, and
    // this is where it picks up the values of its new control.
    if (AEvent->type() == QEvent::ParentChange)
        AppliquerMarges();
}

// ---- TKorHautBas

TKorHautBas::TKorHautBas(QWidget* AParent) : TEnveloppeSkin<QWidget>(QStringLiteral("spinbutton"), -1, AParent) {}

// Moves by ADelta within Min..Max, which needs Min <= Max. A step that changes nothing, such as -1
// at Min, returns before the repaint and before OnChange.
void TKorHautBas::Pas(int ADelta)
{
    const int p = std::clamp(Position + ADelta, Min, Max);
    if (p == Position)
        return;
    Position = p;
    update();
    if (OnChange)
        OnChange(Position);
}

void TKorHautBas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TJeuxCouleurs* jeu = JeuSkin();
    const QColor fond = jeu ? VersQColor(jeu->CouleurMoyen1) : palette().color(QPalette::Button);
    const QColor fleche = jeu ? VersQColor(jeu->CouleurSombre) : palette().color(QPalette::ButtonText);
    const int w = width() / 2;
    for (int i = 0; i < 2; ++i) {
        const QRect r(i * w, 0, w - 1, height());
        p.fillRect(r, fond);
        // The left half is active above Min and the right half below Max; an inactive half gets
        // its arrow in a darkened background colour.
        const bool actif = i == 0 ? Position > Min : Position < Max;
        p.setPen(Qt::NoPen);
        p.setBrush(actif ? fleche : fond.darker(130));
        const QPoint c = r.center();
        const int d = i == 0 ? -1 : 1;
        const QPoint pts[3] = {c + QPoint(-2 * d, 0), c + QPoint(2 * d, -4), c + QPoint(2 * d, 4)};
        p.drawPolygon(pts, 3);
    }
}

// A press in the left half steps down, one in the right half steps up. The base handler isn't
// called, so the press stays accepted and doesn't go on to the page control underneath.
void TKorHautBas::mousePressEvent(QMouseEvent* AEvent)
{
    Pas(AEvent->position().x() < width() / 2 ? -1 : 1);
}

// ---- TKorbsSkinPageControl

TKorbsSkinPageControl::TKorbsSkinPageControl(QWidget* AOwner)
    : TEnveloppeSkin<QWidget>(QStringLiteral("tab"), -1, AOwner), FArrondi(this)
{
    FArrondi.SetRayonCourbure(7);
    FArrondi.SetCoinsArrondis(
        {TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit});
    FArrondi.SetParentRayonCourbure(false);
    FArrondi.SetParentCoinsArrondis(false);
    FArrondi.SetBordure(true);
    FArrondi.SetLargeurBordure(2);
    FArrondi.SetMAJRegion(true);
    // Without tracking, Qt reports moves only while a button is held, and the hover state would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A first height from the font metrics, until SkinApplique works it out from the skin's font.
    FHauteurOnglets = QFontMetrics(PoliceOnglets()).height() + 6;
}

TKorbsSkinPageControl::~TKorbsSkinPageControl() = default;

void TKorbsSkinPageControl::SetKorMode(bool AValeur)
{
    FKorMode = AValeur;
    update();
}

void TKorbsSkinPageControl::SetKorRayonCourbure(int AValeur)
{
    FKorRayonCourbure = std::max(0, AValeur);
    update();
}

// Takes the page over as a child and returns its index. The first page added becomes active
// without a call to OnChange. The list holds guarded pointers: a page deleted elsewhere leaves a
// null entry, which still counts in PageCount and keeps later indices stable.
int TKorbsSkinPageControl::AjouterPage(TKorbsSkinTabSheet* APage)
{
    APage->setParent(this);
    FPages << APage;
    if (FActive < 0)
        FActive = int(FPages.size()) - 1;
    ColorerPages();
    Disposer();
    return int(FPages.size()) - 1;
}

// An index out of range or already active is ignored, without OnChange. Otherwise OnChange comes
// last, when the layout already shows the new page.
void TKorbsSkinPageControl::SetActivePageIndex(int AIndex)
{
    if (AIndex < 0 || AIndex >= PageCount() || AIndex == FActive)
        return;
    FActive = AIndex;
    FSurvole = -1;
    // The chosen tab comes into view.
    if (AIndex < FPremier)
        FPremier = AIndex;
    Disposer();
    // Scrolls one tab at a time until the chosen one gets a rectangle; Disposer must run in each
    // round since it refills the rectangles tested here. The bound on FPremier ends the loop for a
    // page whose tab is hidden and never gets one.
    while (RectOnglet(AIndex).isEmpty() && FPremier < AIndex) {
        ++FPremier;
        Disposer();
    }
    if (OnChange)
        OnChange(FActive);
}

QRect TKorbsSkinPageControl::ZoneAffichage() const
{
    return OngletsEnBas ? QRect(0, 0, width(), std::max(0, height() - FHauteurOnglets))
                        : QRect(0, FHauteurOnglets, width(), std::max(0, height() - FHauteurOnglets));
}

// An empty rectangle stands for an index out of range, a hidden tab or one that didn't fit. The
// size tested is that of the rectangles, which are empty until the first layout.
QRect TKorbsSkinPageControl::RectOnglet(int APage) const
{
    return APage >= 0 && APage < FRects.size() ? FRects[APage] : QRect();
}

QFont TKorbsSkinPageControl::PoliceOnglets() const
{
    // With the skin-font option, the entry's font, else Arial regular
    // 12 pixels high; without it the control's own font.
    if (!const_cast<TKorbsSkinPageControl*>(this)->FKorSkinnable.GetUseSkinFont())
        return font();
    const TbsSkinEntree* e = EntreeSkin();
    QFont f;
    if (e && !e->PoliceNom.isEmpty()) {
        f = QFont(e->PoliceNom, e->PoliceTaille);
        f.setBold(e->PoliceGras);
    } else {
        f = QFont(QStringLiteral("Arial"));
        f.setPixelSize(12);
    }
    return f;
}

void TKorbsSkinPageControl::ColorerPages()
{
    // What the pages paint is their window colour too: the controls that
    // take their parent's colour (group captions, check boxes) match it.
    if (!EntreeSkin())
        return;
    const QColor fond = VersQColor(FCouleurs.Fond);
    // Pages that already have the colour are skipped, which spares them a needless palette change.
    for (const QPointer<TKorbsSkinTabSheet>& page : std::as_const(FPages))
        if (page && page->palette().color(QPalette::Window) != fond) {
            QPalette pal = page->palette();
            pal.setColor(QPalette::Window, fond);
            page->setPalette(pal);
        }
}

// The colours come first because ColorerPages and the scroller read them, and the tab height comes
// before Disposer, which lays out with it. Without a colour set the previous colours stay.
void TKorbsSkinPageControl::SkinApplique()
{
    if (const TJeuxCouleurs* jeu = JeuSkin()) {
        FCouleurs = TCouleursPageControl::DuJeu(*jeu);
        FArrondi.GetCouleurBordure().SetCouleurActive(FCouleurs.Bordure);
        FArrondi.GetCouleurBordure().SetCouleurInactive(FCouleurs.Bordure);
    }
    ColorerPages();
    QFont f = PoliceOnglets();
    // A font sized in points has no pixel size and reports -1, so its metrics are used instead.
    // The 12 pixel default gives tabs 18 high.
    const int hauteurPolice = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
    FHauteurOnglets = 6 + hauteurPolice;
    FArrondi.SetMAJRegion(true);
    if (FDefileur) {
        // The guarded pointers to the panel and to its child become null with this, so Disposer
        // builds a new scroller if one is still needed.
        delete FDefileur.data();
    }
    Disposer();
}

// Recomputes the tab rectangles, the scroller and the page geometry from the current state. It can
// be called at any time after a change, and it doesn't alter the active index.
void TKorbsSkinPageControl::Disposer()
{
    // Widths are measured in bold, since hovered and active captions are drawn bold and would
    // otherwise outgrow their tabs.
    QFont gras = PoliceOnglets();
    gras.setBold(true);
    const QFontMetrics fm(gras);
    QList<int> largeurs;
    // Hidden tabs are left out of the widths, so this list leads from a position in the layout
    // back to the page index. With the second of three tabs hidden it holds 0 and 2.
    QList<int> pages;
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[i] && FPages[i]->TabVisible()) {
            // A caption 60 pixels wide with a radius of 7 gives a tab of 60 + 20 + 7 = 87 pixels.
            largeurs << fm.horizontalAdvance(FPages[i]->Caption()) + MargeLibelle + FKorRayonCourbure;
            pages << i;
        }
    // Room for the scroller: tabs 18 high reserve 40 pixels, two more than the 38 the panel takes
    // in ReconstruireDefileur.
    const int reserve = 2 * FHauteurOnglets + 2 + 2;
    const TDispositionOnglets d = DisposerOnglets(largeurs, FHauteurOnglets, width(), FPremier, reserve);
    FRects = QList<QRect>(PageCount());
    const int y = OngletsEnBas ? height() - FHauteurOnglets : 0;
    for (int k = 0; k < pages.size(); ++k)
        if (!d.Rects[k].isEmpty())
            FRects[pages[k]] = d.Rects[k].translated(0, y);
    ReconstruireDefileur(d.Caches);

    const QRect page = ZoneAffichage().adjusted(RetraitPage, RetraitPage, -RetraitPage, -RetraitPage);
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[i]) {
            FPages[i]->setGeometry(page);
            FPages[i]->setVisible(i == FActive);
        }
    update();
}

void TKorbsSkinPageControl::ReconstruireDefileur(int ACaches)
{
    // The scroller goes only when nothing is hidden and the first tab leads the row. Once scrolled
    // it stays, even with ACaches at 0, or there would be no way back to the earlier tabs.
    if (ACaches == 0 && FPremier == 0) {
        delete FDefileur.data();
        return;
    }
    if (!FDefileur) {
        auto* panneau = new QFrame(this);
        panneau->setFrameShape(QFrame::NoFrame);
        // The panel fills itself with its window colour, set below, so that nothing drawn by the
        // control shows through.
        panneau->setAutoFillBackground(true);
        auto* hautBas = new TKorHautBas(panneau);
        hautBas->OnChange = [this](int APosition) {
            FPremier = APosition;
            Disposer();
        };
        FDefileur = panneau;
        FHautBas = hautBas;
    }
    QPalette pal = FDefileur->palette();
    pal.setColor(QPalette::Window,
                 EntreeSkin() ? VersQColor(FCouleurs.Fond) : palette().color(QPalette::Button));
    FDefileur->setPalette(pal);
    const int h = FHauteurOnglets;
    FHautBas->setGeometry(1, 0, 2 * h, h);
    FHautBas->Min = 0;
    // With FPremier at 2 and 3 hidden tabs, the up-down runs from 0 to 5 and stands at 2. The
    // fields are written directly and not through Pas, which would call OnChange and start another
    // layout from within this one.
    FHautBas->Max = FPremier + ACaches;
    FHautBas->Position = FPremier;
    FDefileur->setGeometry(width() - (2 * h + 2), OngletsEnBas ? height() - h : 0, 2 * h + 2, h);
    FDefileur->show();
    FDefileur->raise();
}

// Hidden tabs have empty rectangles, which contain no point, so they are never found. Gives -1
// outside the tabs.
int TKorbsSkinPageControl::PageSous(const QPoint& APoint) const
{
    for (int i = 0; i < FRects.size(); ++i)
        if (FRects[i].contains(APoint))
            return i;
    return -1;
}

void TKorbsSkinPageControl::resizeEvent(QResizeEvent* AEvent)
{
    TEnveloppeSkin<QWidget>::resizeEvent(AEvent);
    FArrondi.SetMAJRegion(true);
    Disposer();
}

void TKorbsSkinPageControl::mouseMoveEvent(QMouseEvent* AEvent)
{
    const int survole = PageSous(AEvent->position().toPoint());
    // Repaints when the pointer passes to another tab, not at each move.
    if (survole != FSurvole) {
        FSurvole = survole;
        update();
    }
}

// No more moves arrive once the pointer is outside, so the last hovered tab would stay lit without
// this.
void TKorbsSkinPageControl::leaveEvent(QEvent*)
{
    if (FSurvole >= 0) {
        FSurvole = -1;
        update();
    }
}

void TKorbsSkinPageControl::mousePressEvent(QMouseEvent* AEvent)
{
    const int page = PageSous(AEvent->position().toPoint());
    // A tab whose page is disabled can't be chosen by mouse, and a null entry is passed over. The
    // focus is taken even when the tab is already active.
    if (page >= 0 && FPages[page] && FPages[page]->isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        SetActivePageIndex(page);
    }
}

void TKorbsSkinPageControl::focusInEvent(QFocusEvent*)
{
    update();
}

void TKorbsSkinPageControl::focusOutEvent(QFocusEvent*)
{
    update();
}

// Draws one tab in an opaque buffer and copies it to ARect in one go. The page must exist and
// ARect must not be empty. The buffer starts in the background colour, which remains visible
// outside the rounded shape.
void TKorbsSkinPageControl::DessinerOnglet(QPainter* ACanvas, int APage, const QRect& ARect)
{
    TKorbsSkinTabSheet* page = FPages[APage];
    const int W = ARect.width(), H = ARect.height(), r = FKorRayonCourbure;
    const bool avecEntree = EntreeSkin() != nullptr;
    const bool actif = APage == FActive;
    const bool survole = APage == FSurvole && !actif;
    const bool focus = hasFocus();
    const TColor boutonFace = DeQColor(palette().color(QPalette::Button));
    QImage tampon(W, H, QImage::Format_RGB32);
    tampon.fill(avecEntree ? VersQColor(FCouleurs.Fond) : palette().color(QPalette::Button));
    QPainter p(&tampon);
    p.setClipRegion(RegionOngletArrondi(W, H, r));
    p.fillRect(0, 0, W, H, VersQColor(CouleurRemplissageOnglet(avecEntree, FCouleurs, actif, survole, focus, boutonFace)));
    // The clip served the fill alone; the focus rectangle and the caption are drawn without it.
    p.setClipping(false);
    if (actif && focus)
        TKorDessinerObjet::DessinerRectanglePointille(&p, 2, 2, W - r - 1, H - 3, clBlack, false);

    // The caption's font and colour by state.
    QFont f = PoliceOnglets();
    const bool policeSkin = FKorSkinnable.GetUseSkinFont();
    const TbsSkinEntree* e = EntreeSkin();
    // The skin's text colours are drawn in "Olive" like its pictures: they
    // follow the control's colour set the same way.
    const TJeuxCouleurs* jeu = JeuSkin();
    // A colour equal to one of the seven Olive tones is replaced by the same tone of the current
    // set; other colours, and all of them when there is no set, pass unchanged.
    auto recolorer = [jeu](TColor AC) {
        if (!jeu)
            return AC;
        const TJeuxCouleurs& o = JeuCouleursOlive();
        for (auto f : {TypeEnumFlagCouleurs::fcLight, TypeEnumFlagCouleurs::fcLegere, TypeEnumFlagCouleurs::fcClaire,
                       TypeEnumFlagCouleurs::fcMoyen1, TypeEnumFlagCouleurs::fcMoyen2, TypeEnumFlagCouleurs::fcFoncee,
                       TypeEnumFlagCouleurs::fcSombre})
            if (o.GetCouleur(f) == AC)
                return jeu->GetCouleur(f);
        return AC;
    };
    // Looks for the state's colour, then the fallback state's, then takes black. An entry that
    // defines just "normal" therefore gives a hovered tab the "normal" colour.
    auto couleurSkin = [&](const char* AEtat, const char* ASecours) {
        const QString etat = QString::fromLatin1(AEtat);
        if (e && e->Couleurs.contains(etat))
            return recolorer(e->Couleurs.value(etat));
        return e ? recolorer(e->Couleurs.value(QString::fromLatin1(ASecours), clBlack)) : clBlack;
    };
    TColor couleur = clBlack;
    bool gras = !policeSkin;
    if (!isEnabled() || !page->isEnabled()) {
        couleur = actif ? FCouleurs.TexteActifDesactive : FCouleurs.TexteInactifDesactive;
        if (!avecEntree)
            couleur = clGrayText;
        gras = false;
    } else if (survole) {
        couleur = couleurSkin("hot", "normal");
        gras = true;
    } else if (!actif) {
        couleur = couleurSkin("normal", "normal");
    } else {
        couleur = focus ? couleurSkin("focused", "active") : couleurSkin("active", "normal");
        // The current tab is filled with the set's dark colour: its caption
        // in the set's lightest one stays legible.
        if (avecEntree && jeu)
            couleur = jeu->CouleurLight;
        gras = true;
    }
    // Without the skin font every caption is bold, disabled ones included. With it, bold marks the
    // hovered and the active tab.
    if (!policeSkin)
        gras = true;
    f.setBold(gras);
    p.setFont(f);
    p.setPen(VersQColor(couleur));
    // The caption is centred a little to the left, away from the rounded right corner: a radius of
    // 7 narrows the area by 3 pixels.
    p.drawText(QRect(0, 0, W - r / 2, H), Qt::AlignCenter | Qt::TextSingleLine, page->Caption());
    p.end();
    ACanvas->drawImage(ARect.topLeft(), tampon);
}

void TKorbsSkinPageControl::paintEvent(QPaintEvent*)
{
    if (width() == 0 || height() == 0)
        return;
    QPainter p(this);
    const QRect aff = ZoneAffichage();
    const bool avecEntree = EntreeSkin() != nullptr;
    const QColor fond = avecEntree ? VersQColor(FCouleurs.Fond) : palette().color(QPalette::Button);
    p.fillRect(rect(), fond);
    // The style draws the frame in plain mode and also when the skin has no entry, as the rounded
    // frame takes its colours from the skin. The tabs below depend on FKorMode alone.
    if (!avecEntree || !FKorMode) {
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(this);
        opt.rect = aff;
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
    } else {
        p.fillRect(aff, fond);
        FArrondi.AppliquerArrondis(false, &p, FRegionPage, aff.adjusted(0, 0, -1, -1), true);
    }
    if (PageCount() == 0)
        return;
    if (!FKorMode) {
        for (int i = 0; i < PageCount(); ++i) {
            if (FRects[i].isEmpty())
                continue;
            QStyleOptionTab opt;
            opt.initFrom(this);
            opt.rect = FRects[i];
            opt.text = FPages[i]->Caption();
            opt.shape = OngletsEnBas ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
            if (i == FActive)
                opt.state |= QStyle::State_Selected;
            if (i == FSurvole)
                opt.state |= QStyle::State_MouseOver;
            style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
        }
        return;
    }
    // The active tab is left for last, because it is drawn larger and has to cover the frame's
    // edge.
    for (int i = 0; i < PageCount(); ++i)
        if (i != FActive && !FRects[i].isEmpty())
            DessinerOnglet(&p, i, FRects[i]);
    // The chosen tab again, over the page frame.
    if (!RectOnglet(FActive).isEmpty()) {
        // Two pixels are added on the page side, so a tab 18 high is drawn 20 high and joins its
        // page across the frame's border. The pages start 4 pixels inside and don't cover the
        // overlap.
        QRect r = RectOnglet(FActive);
        if (OngletsEnBas)
            r.setTop(r.top() - 2);
        else
            r.setHeight(r.height() + 2);
        DessinerOnglet(&p, FActive, r);
    }
}

} // namespace sorv

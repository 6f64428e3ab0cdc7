/*
 * Shows a small tooltip window and hides it when certain events reach another widget. A rectangle
 * sized by CalcHintRect goes to ActivateHint, which stores the text, shows the window and installs
 * an application-wide event filter; hiding or destroying the window removes the filter.
 * ActivateHintData first records the control described, from which the balloon gets its place and
 * pointer corner. In the balloon, size, radius and corner must be settled before the mask is
 * built, and the mask before the frame is drawn.
 */
#include "ui/panels/Hint.h"

#include "core/services/DictionnaireExtensions.h"
#include "ui/colour/Regions.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace sorv {

TKorHint::TKorHint(QWidget* AOwner)
    : QWidget(AOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // The current window stays active: losing activation would send it WindowDeactivate, one of
    // the events that hide the hint.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    SetCouleur(QToolTip::palette().color(QPalette::ToolTipBase));
}

TKorHint::~TKorHint()
{
    // When QWidget's destructor hides the window, the hideEvent override is no longer reached, so
    // the filter is removed here.
    qApp->removeEventFilter(this);
}

bool TKorHint::ShouldHideHint()
{
    return EstThreadPrincipal();
}

bool TKorHint::EvenementMasque(QEvent::Type t, bool ASensibleClavier)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
        return true;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        return ASensibleClavier;
    default:
        return false;
    }
}

void TKorHint::SetCouleur(const QColor& AColor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AColor);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

QRect TKorHint::CalcHintRect(int ALargeurMax, const QString& AHint)
{
    QRect r = fontMetrics().boundingRect(QRect(0, 0, ALargeurMax, 10000), Qt::TextWordWrap, AHint);
    // The extra 6 and 2 pixels are the insets paintEvent uses, 3 at each side and 1 above and
    // below: a text of 100 by 14 gives 106 by 16.
    return QRect(0, 0, r.width() + 6, r.height() + 2);
}

void TKorHint::ActivateHint(const QRect& ARect, const QString& AHint)
{
    FTexte = AHint;
    setGeometry(ARect);
    show();
    raise();
    // Qt keeps a single entry per filter object, so showing again without hiding does not filter
    // twice.
    qApp->installEventFilter(this);
    update();
}

void TKorHint::ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TKorHintData> AData)
{
    // The balloon places itself by the control it describes.
    FControle = AData ? AData->FHintControl : nullptr;
    ActivateHint(ARect, AHint);
    // Copied because AData is freed on return. When the data carries no properties, the former
    // ones stay.
    if (AData && AData->FProprietes)
        FProprietes = *AData->FProprietes;
}

bool TKorHint::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    // The event is looked at but not consumed, so the widget still gets the click or key that
    // hides the hint.
    if (isVisible() && AObjet != this && AObjet->isWidgetType() &&
        EvenementMasque(AEvent->type(), FProprietes.FSensibleClavier) && ShouldHideHint())
        hide();
    return QWidget::eventFilter(AObjet, AEvent);
}

void TKorHint::hideEvent(QHideEvent* AEvent)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(AEvent);
}

void TKorHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(rect().adjusted(3, 1, -3, -1), Qt::TextWordWrap, FTexte);
}

void TKorHintSansAnimation::ActivateHint(const QRect& ARect, const QString& AHint)
{
    // This application's effect only: the system's setting is left alone.
    const bool anime = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
    if (anime)
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    TKorHint::ActivateHint(ARect, AHint);
    // Switched back on only if it was on before, so an application that runs without the effect
    // keeps it off.
    if (anime)
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
}

TKorHintBulle::TKorHintBulle(QWidget* AOwner) : TKorHintSansAnimation(AOwner)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
}

QRect TKorHintBulle::CalcHintRect(int, const QString& AHint)
{
    // The balloon keeps to 200 pixels whatever its user asks.
    QRect r = TKorHint::CalcHintRect(200, AHint);
    const int rayon = RayonBulle(r.width(), r.height());
    // Adds the radius at both sides and 10 pixels for the pointer: a base size of 106 by 16 with a
    // radius of 8 gives 132 by 26.
    return QRect(0, 0, r.width() + 2 * rayon + 10, r.height() + 10);
}

void TKorHintBulle::ActivateHint(const QRect& ARect, const QString& AHint)
{
    QRect cible = ARect;
    // Without a control the rectangle is used as given and the pointer stays at the top left.
    FCoin = 0;
    if (FControle) {
        const QRect c(FControle->mapToGlobal(QPoint(0, 0)), FControle->size());
        QScreen* ecran = QGuiApplication::screenAt(ARect.topLeft());
        if (!ecran)
            ecran = QGuiApplication::primaryScreen();
        const QRect moniteur = ecran ? ecran->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        const TPlacementBulle pl = PlacerBulle(ARect, c, moniteur);
        cible = pl.Rect;
        FCoin = pl.Coin;
    }
    FRayon = RayonBulle(cible.width() - 10, cible.height() - 10);
    // Lets a painting that happens while the window is being shown build the mask itself; the mask
    // is then set again below with the final size.
    FRegionAFaire = true;
    TKorHintSansAnimation::ActivateHint(cible, AHint);
    setMask(RegionBulle(width(), height(), FRayon, FCoin));
    FRegionAFaire = false;
}

QRegion TKorHintBulle::RegionBulle(int W, int H, int r, int ACoin)
{
    // Corner 0 is top left, 1 top right, 2 bottom left and 3 bottom right. The body gives up 10
    // pixels on the two sides that meet at the pointer's corner.
    const bool gauche = ACoin == 0 || ACoin == 2, haut = ACoin == 0 || ACoin == 1;
    const int l = gauche ? 10 : 0, t = haut ? 10 : 0;
    const int rr = gauche ? W : W - 10, bb = haut ? H : H - 10;
    QRegion corps = RegionRectangleArrondi(l, t, rr, bb, 2 * r, 2 * r);
    // The pointer: from the corner to the body's edge.
    const int cx = gauche ? 0 : W - 1, cy = haut ? 0 : H - 1;
    const int bx = gauche ? 10 : W - 11, by = haut ? 10 : H - 11;
    QPolygon tri;
    // For a balloon of 132 by 26 and corner 0 the points are (0, 0), (20, 10) and (10, 20).
    tri << QPoint(cx, cy) << QPoint(bx + (gauche ? 10 : -10), by) << QPoint(bx, by + (haut ? 10 : -10));
    return corps.united(QRegion(tri));
}

void TKorHintBulle::paintEvent(QPaintEvent*)
{
    if (FRegionAFaire) {
        setMask(RegionBulle(width(), height(), FRayon, FCoin));
        FRegionAFaire = false;
    }
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The frame is derived from the mask, pointer included, so the mask has to be set by now.
    for (const QRect& r : CadreRegion(mask(), 1, 1))
        p.fillRect(r, Qt::black);
    const bool gauche = FCoin == 0 || FCoin == 2, haut = FCoin == 0 || FCoin == 1;
    // Leaves out the pointer's 10 pixels, then the radius at each side: 132 by 26 with a radius of
    // 8 leaves 106 by 14 for the text.
    QRect t = rect().adjusted(gauche ? 10 : 0, haut ? 10 : 0, gauche ? 0 : -10, haut ? 0 : -10);
    t.adjust(FRayon, 1, -FRayon, -1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(t, Qt::TextWordWrap, FTexte);
}

} // namespace sorv

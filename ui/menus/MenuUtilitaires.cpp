/*
 * Works out what kind of item an action is, how large it is, which shape the menu window has, and
 * paints the items. Genre sorts actions into separators, titles and normal items from their text,
 * sub-menu and connected handlers; measuring and painting both depend on that answer. The size
 * helpers are plain sums, shared so that the layout and the drawing agree.
 * TDessinItemMenu::Dessiner paints a single item: background and bar first, then caption and
 * shortcut, then check mark and picture. It relies on its caller to say which item is first, last
 * or selected, and whether a window-wide gradient is already painted.
 */
#include "ui/menus/MenuUtilitaires.h"

#include "ui/draw/DessinerObjet.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>

namespace sorv {

QFont TStyleMenu::TitreParDefaut()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    f.setBold(true);
    return f;
}

QFont TStyleMenu::PoliceItems() const
{
    if (UseSystemFont) {
        // The application font is the fallback; it is replaced when the platform names a font for
        // menus.
        QFont f = QApplication::font();
        TMenuUtilitaires::Menu_GetSystemFont(f);
        return f;
    }
    QFont f(FontName);
    // Qt refuses point sizes of 0 or less, so 9 stands in for them.
    f.setPointSize(FontSize > 0 ? FontSize : 9);
    return f;
}

namespace {

// receivers() is protected; a pointer to it taken through a derived class
// calls it on any object.
struct AccesRecepteurs : QObject {
    static int Nombre(const QObject* AObjet, const char* ASignal)
    {
        // The member belongs to QObject, so the pointer has QObject's type and no AccesRecepteurs
        // object is ever needed.
        int (QObject::*f)(const char*) const = &AccesRecepteurs::receivers;
        return (AObjet->*f)(ASignal);
    }
};

} // namespace

// Tells whether anything reacts to the item. An action in one menu with one handler has 2
// receivers on triggered, minus 1 for the menu, which leaves 1; without the handler it leaves 0. A
// handler on toggled is enough too. The signatures must match the signals exactly, or the count is
// 0.
bool TMenuUtilitaires::AUnGestionnaire(const QAction* AItem)
{
    if (!AItem)
        return false;
    // The menus and bars that show the item listen to it too: they are not
    // its handlers.
    int n = AccesRecepteurs::Nombre(AItem, SIGNAL(triggered(bool)));
    for (QObject* o : AItem->associatedObjects())
        if (qobject_cast<QMenu*>(o) || o->inherits("QMenuBar"))
            --n;
    return n > 0 || AccesRecepteurs::Nombre(AItem, SIGNAL(toggled(bool))) > 0;
}

bool TMenuUtilitaires::EstTitre(const QAction* AItem)
{
    // An item without sub-menu and without handler is a title. Listening to the menu's own
    // triggered signal, or using the result of exec, does not count: connect to the action itself,
    // or it is drawn centred and is not highlighted.
    return AItem && !AItem->isSeparator() && !EstSeparateur(AItem->text()) && !AItem->menu() &&
           !AUnGestionnaire(AItem);
}

TGenreItemMenu TMenuUtilitaires::Genre(const QAction* AItem)
{
    // AItem must not be null here, unlike in EstTitre.
    if (AItem->isSeparator() || EstSeparateur(AItem->text()))
        return TGenreItemMenu::Separateur;
    return EstTitre(AItem) ? TGenreItemMenu::Titre : TGenreItemMenu::Normal;
}

int TMenuUtilitaires::HauteurItem(const TStyleMenu& AStyle, bool ASeparateur, bool APremier)
{
    return (ASeparateur ? AStyle.SeparatorHeight : AStyle.MenuItemHeight) + (APremier ? 4 : 0);
}

int TMenuUtilitaires::LargeurItem(int ALargeurLibelle, int ALargeurRaccourci, int ABarWidth, int AMarge)
{
    // For example a 100 pixel caption, a 40 pixel shortcut, a bar of 10 and a margin of 20 give
    // 170.
    return ALargeurLibelle + ALargeurRaccourci + ABarWidth + AMarge;
}

QRegion TMenuUtilitaires::RegionMenuPlat(const QSize& ATaille, int ARayonCourbure)
{
    // An empty result tells the caller to use no mask at all.
    if (ARayonCourbure <= 0 || ATaille.isEmpty())
        return {};
    const int r = ARayonCourbure;
    QRegion region;
    // A rounded rectangle: the straight bands and the four corner ellipses.
    const int w = ATaille.width(), h = ATaille.height();
    // For a 100 x 60 menu and a radius of 5, the bands are 90 x 60 starting at x = 5 and 100 x 50
    // starting at y = 5, and 10 pixel circles fill the corners.
    const int d = 2 * r;
    region += QRect(r, 0, std::max(0, w - d), h);
    region += QRect(0, r, w, std::max(0, h - d));
    region += QRegion(0, 0, d, d, QRegion::Ellipse);
    region += QRegion(w - d, 0, d, d, QRegion::Ellipse);
    region += QRegion(0, h - d, d, d, QRegion::Ellipse);
    region += QRegion(w - d, h - d, d, d, QRegion::Ellipse);
    // The corner under the point or the bar stays square.
    region += QRect(0, 0, r, r);
    // In a menu smaller than twice the radius the circles stick out; the intersection cuts them
    // back to the window.
    return region & QRegion(0, 0, w, h);
}

QRegion TMenuUtilitaires::ContourForme(const QSize& ATaille, const QRegion& ARegion)
{
    const int w = ATaille.width(), h = ATaille.height();
    if (w <= 0 || h <= 0)
        return {};
    // The shape is painted white on black, so that each pixel can be tested whatever rectangles
    // the region is made of. This visits every pixel, which is why the menu keeps the result
    // instead of asking for it at each paint.
    QImage forme(w, h, QImage::Format_Grayscale8);
    forme.fill(0);
    {
        QPainter p(&forme);
        // An empty region stands for the full rectangle; used as a clip it would let nothing
        // through.
        p.setClipRegion(ARegion.isEmpty() ? QRegion(0, 0, w, h) : ARegion);
        p.fillRect(0, 0, w, h, Qt::white);
    }
    // Points beyond the image count as outside, so pixels along the window's edges belong to the
    // outline.
    const auto dedans = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && forme.pixel(x, y) != 0xFF000000u; };
    QRegion contour;
    for (int y = 0; y < h; ++y) {
        int debut = -1;
        // Goes one step past the last column so that a run touching the right edge is closed. A
        // full 4 x 3 rectangle gives one run of 4 in the first row, and single pixels at 0 and 3
        // in the second.
        for (int x = 0; x <= w; ++x) {
            // An outline pixel lies in the shape and has at least one of its four direct
            // neighbours outside it.
            const bool bord = x < w && dedans(x, y) &&
                              (!dedans(x - 1, y) || !dedans(x + 1, y) || !dedans(x, y - 1) || !dedans(x, y + 1));
            if (bord && debut < 0)
                debut = x;
            else if (!bord && debut >= 0) {
                contour += QRect(debut, y, x - debut, 1);
                debut = -1;
            }
        }
    }
    return contour;
}

QPoint TMenuUtilitaires::PlacerCommeMenuBarre(const QRect& AMenu, const QPoint& APoint, const QRect& AMoniteur,
                                              bool AAligneADroite)
{
    // x plus width, because QRect::right() is one less. On a monitor starting at 1920 and 1280
    // wide the edge is 3200, so a 200 pixel menu at 3100 moves to 3000. Only the side towards
    // which the menu opens is checked, and the height is left alone.
    const int droiteMoniteur = AMoniteur.x() + AMoniteur.width();
    if (!AAligneADroite && AMenu.x() + AMenu.width() > droiteMoniteur)
        return {droiteMoniteur - AMenu.width(), APoint.y()};
    if (AAligneADroite && AMenu.x() < AMoniteur.x())
        return {AMoniteur.x(), APoint.y()};
    return AMenu.topLeft();
}

void TMenuUtilitaires::Menu_DrawBackGround(QPainter* ACanvas, const QRect& ARect, TColor AColor)
{
    ACanvas->fillRect(ARect, CouleurEffective(AColor));
}

void TMenuUtilitaires::Menu_DrawBorder(QPainter* ACanvas, const QRect& ARect, TColor AColor)
{
    ACanvas->save();
    ACanvas->setPen(CouleurEffective(AColor));
    ACanvas->setBrush(Qt::NoBrush);
    // A one pixel pen draws one pixel beyond the rectangle's width and height; the adjustment
    // keeps the outline inside ARect.
    ACanvas->drawRect(ARect.adjusted(0, 0, -1, -1));
    ACanvas->restore();
}

void TMenuUtilitaires::Menu_DrawLineItem(QPainter* ACanvas, const QRect& ARect, TColor ALineColor, int ABarWidth,
                                         bool AL2R)
{
    // The line starts 4 pixels after the bar and stops 2 pixels short of the far edge. For a width
    // of 100 and a bar of 10 it runs from 14 to 97, or from 2 to 85 right to left, its exact
    // mirror.
    const int y = ARect.top() + ARect.height() / 2;
    ACanvas->save();
    ACanvas->setPen(CouleurEffective(ALineColor));
    if (AL2R)
        ACanvas->drawLine(ARect.left() + ABarWidth + 4, y, ARect.left() + ARect.width() - 2 - 1, y);
    else
        ACanvas->drawLine(ARect.left() + 2, y, ARect.left() + ARect.width() - ABarWidth - 4 - 1, y);
    ACanvas->restore();
}

void TMenuUtilitaires::Menu_GetSystemFont(QFont& AFont)
{
    // AFont stays as the caller gave it when the menu font has no family.
    const QFont f = QApplication::font("QMenu");
    if (!f.family().isEmpty())
        AFont = f;
}

void TMenuUtilitaires::Menu_DrawWindowBorder(QPainter* ACanvas, const QRect& ARect, TColor ABorderColor,
                                             TColor AFormColor)
{
    // The top pixel row and the last column and row of ARect stay free; the border colour goes
    // around what is left, with the form's colour just inside.
    const QRect cadre = ARect.adjusted(0, 1, -1, -1);
    Menu_DrawBorder(ACanvas, cadre, ABorderColor);
    Menu_DrawBorder(ACanvas, cadre.adjusted(1, 1, -1, -1), AFormColor);
    ACanvas->save();
    ACanvas->setPen(CouleurEffective(AFormColor));
    const QRect in = cadre.adjusted(2, 2, -3, -3);
    ACanvas->drawLine(in.bottomLeft(), in.bottomRight());
    ACanvas->drawLine(in.bottomRight(), in.topRight());
    ACanvas->drawLine(in.topRight(), in.topLeft());
    ACanvas->restore();
}

// 0 is also the answer for a null menu or one with no visible item, so the result does not prove
// that item 0 is visible. paintEvent tests visibility itself.
int TMenuUtilitaires::GetFirstVisibleMenuIndex(const QMenu* AMenu)
{
    if (!AMenu)
        return 0;
    const QList<QAction*> items = AMenu->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isVisible())
            return i;
    return 0;
}

int TMenuUtilitaires::GetLastVisibleMenuIndex(const QMenu* AMenu)
{
    if (!AMenu)
        return 0;
    const QList<QAction*> items = AMenu->actions();
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (items[i]->isVisible())
            return i;
    return 0;
}

bool TMenuUtilitaires::IsLastMenuVisible(const QMenu* AMenu, const QAction* AItem)
{
    // A hidden item, or one that is not in the menu, is not the last one, even when nothing
    // visible follows it.
    if (!AMenu || !AItem || !AItem->isVisible())
        return false;
    const QList<QAction*> items = AMenu->actions();
    // The cast only satisfies indexOf; the action is not changed.
    const qsizetype i = items.indexOf(const_cast<QAction*>(AItem));
    if (i < 0)
        return false;
    for (qsizetype j = i + 1; j < items.size(); ++j)
        if (items[j]->isVisible())
            return false;
    return true;
}

QPixmap ImageCoche(bool AGrise)
{
    // The system's check-mark bitmap is not there: the ellipse in its place.
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(AGrise ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(2, 2, 8, 8));
    return pm;
}

void TDessinItemMenu::Dessiner(QPainter* ACanvas, const TItemADessiner& AItem) const
{
    // Style and Action must be set. Genre looks at the action's own text, so a caption from
    // OnCustomText does not change the kind of item.
    const TStyleMenu& s = *Style;
    QAction* a = AItem.Action;
    const TGenreItemMenu genre = TMenuUtilitaires::Genre(a);
    const bool aImage = !a->icon().isNull();
    // The picture column is as wide on every item of the menu as soon as one
    // item has a picture or a check mark, so the captions line up clear of it.
    bool colonne = aImage || a->isCheckable();
    if (const auto* menu = qobject_cast<const QMenu*>(a->parent()))
        for (const QAction* x : menu->actions())
            colonne = colonne || !x->icon().isNull() || x->isCheckable();
    const int barre = TMenuUtilitaires::LargeurBarre(s.BarWidth, colonne ? 16 : 0);
    QRect r = AItem.Rect;
    QRect zoneGradient = r;
    // Reaches into the margin above the first item: an item covering rows 4 to 23 gets a zone from
    // 0 to 23. The last item's zone grows downwards in the same way.
    if (AItem.Premier)
        zoneGradient.setTop(r.top() - 4);
    if (AItem.Dernier)
        zoneGradient.setBottom(r.bottom() + AItem.ExtensionBas);

    // Moves the origin to the zone's corner, so each zone gets a complete gradient of its own.
    auto gradient = [&](const QRect& zone) {
        ACanvas->save();
        ACanvas->translate(zone.topLeft());
        TKorDessinerObjet::DrawGradient(ACanvas, QRect(QPoint(0, 0), zone.size()), true,
                                        {s.Color, s.EndGradientColor});
        ACanvas->restore();
    };
    // Paints an item's background with its bar. fond and barreSeule exclude each other through
    // GradientFenetre, so callers can call both without testing.
    auto fond = [&](const QRect& zone) {
        if (GradientFenetre)
            return; // the window's gradient is already there
        if (s.Degrade) {
            gradient(zone);
            return;
        }
        // QRect's right edge is inclusive, hence the + 1. For a zone from 0 to 99 and a bar of 10,
        // the bar takes 0 to 9, or 90 to 99 right to left, and the rest takes the other 90 pixels.
        QRect barRect = zone, reste = zone;
        if (L2R) {
            barRect.setWidth(barre);
            reste.setLeft(zone.left() + barre);
        } else {
            barRect.setLeft(zone.right() - barre + 1);
            reste.setRight(zone.right() - barre);
        }
        if (barre > 0)
            TMenuUtilitaires::Menu_DrawBackGround(ACanvas, barRect, s.BarColor);
        TMenuUtilitaires::Menu_DrawBackGround(ACanvas, reste, s.Color);
    };
    auto barreSeule = [&](const QRect& zone) {
        // In the main menu's pop-ups the bar is drawn over the gradient.
        if (!GradientFenetre || barre <= 0)
            return;
        QRect barRect = zone;
        if (L2R)
            barRect.setWidth(barre);
        else
            barRect.setLeft(zone.right() - barre + 1);
        TMenuUtilitaires::Menu_DrawBackGround(ACanvas, barRect, s.BarColor);
    };

    // The item's own background is painted over this afterwards, so what stays visible of it is
    // the strip above the item.
    if (AItem.Premier && s.Degrade && !GradientFenetre)
        gradient(zoneGradient);
    // The 4 pixels above the first item are its own: the bar starts at the
    // menu's top.
    if (AItem.Premier && !s.Degrade && !GradientFenetre)
        fond(QRect(r.left(), zoneGradient.top(), r.width(), r.top() - zoneGradient.top()));
    if (AItem.Premier)
        barreSeule(QRect(r.left(), zoneGradient.top(), r.width(), r.top() - zoneGradient.top()));
    QRect zone = r;
    // With rows 173 to 192 and an extension of 7, the zone ends at 199 and is 27 pixels high.
    if (AItem.Dernier)
        zone = QRect(r.left(), r.top(), r.width(), zoneGradient.bottom() - r.top() + 1);

    if (genre == TGenreItemMenu::Separateur) {
        fond(zone);
        barreSeule(zone);
        // Uses r rather than the zone, so that a separator in last place keeps its line centred on
        // the item itself.
        TMenuUtilitaires::Menu_DrawLineItem(ACanvas, r, s.SeparatorColor, barre, L2R);
        return;
    }
    // Disabled items and titles show no highlight, even when the menu makes them active.
    const bool selectionne = AItem.Selectionne && a->isEnabled() && genre != TGenreItemMenu::Titre;
    if (selectionne) {
        // Covers the bar as well, but not the extension: below a selected last item the fill made
        // by the menu's paintEvent shows.
        TMenuUtilitaires::Menu_DrawBackGround(ACanvas, r, s.SelectedColor);
        TMenuUtilitaires::Menu_DrawBorder(ACanvas, r, s.SelectedBorderColor);
    } else {
        fond(zone);
        barreSeule(zone);
    }

    QString texte = OnCustomText ? OnCustomText(a) : a->text();
    QString raccourci;
    // A shortcut written after a tab wins over the action's own: "Open\tCtrl+O" gives the caption
    // "Open" and the shortcut "Ctrl+O".
    const qsizetype tab = texte.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        raccourci = texte.mid(tab + 1);
        texte = texte.left(tab);
    } else if (!a->shortcut().isEmpty()) {
        raccourci = a->shortcut().toString(QKeySequence::NativeText);
    }
    ACanvas->save();
    if (genre == TGenreItemMenu::Titre) {
        ACanvas->setFont(s.FontMenuTitre);
        ACanvas->setPen(Qt::black);
        // Titles are drawn without the mnemonic flag, so an '&' left in would be printed.
        texte.remove(QLatin1Char('&'));
        const QRect zt = L2R ? QRect(r.left() + barre, r.top(), r.width() - barre, r.height())
                             : QRect(r.left(), r.top(), r.width() - barre, r.height());
        ACanvas->drawText(zt, Qt::AlignCenter | Qt::TextSingleLine, texte);
    } else {
        QFont f = s.PoliceItems();
        QColor couleur;
        // The order sets the priority: a disabled item is grey whatever else holds, and the custom
        // colour is asked for enabled, unselected items alone.
        if (!a->isEnabled())
            couleur = QColor(0x80, 0x80, 0x80);
        else if (selectionne)
            couleur = CouleurEffective(s.SelectedFontColor);
        else if (OnCustomFontColorNonSelected)
            couleur = CouleurEffective(OnCustomFontColorNonSelected(a));
        else
            couleur = CouleurEffective(s.FontColor);
        // The callback can add styles but not remove those of the font, and it is asked for
        // selected items too. Once it is set, the menu's default item is no longer made bold by
        // itself.
        if (OnCustomStyleColorNonSelected) {
            const TStylesPolice st = OnCustomStyleColorNonSelected(a);
            f.setBold(f.bold() || st.Gras);
            f.setItalic(f.italic() || st.Italique);
            f.setUnderline(f.underline() || st.Souligne);
            f.setStrikeOut(f.strikeOut() || st.Barre);
        } else if (a->menu() == nullptr && a->parent() && qobject_cast<QMenu*>(a->parent()) &&
                   qobject_cast<QMenu*>(a->parent())->defaultAction() == a) {
            f.setBold(true);
        }
        ACanvas->setFont(f);
        ACanvas->setPen(couleur);
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (L2R) {
            ACanvas->drawText(QRect(r.left() + barre + 4, r.top(), r.width() - barre - 4, r.height()),
                              flags | Qt::AlignLeft, texte);
        } else {
            ACanvas->drawText(QRect(r.left(), r.top() + 4, r.width() - barre, r.height() - 4), flags | Qt::AlignRight,
                              texte);
        }
        if (!raccourci.isEmpty()) {
            const int w = ACanvas->fontMetrics().horizontalAdvance(raccourci);
            // Keeps 16 pixels free at the far edge: in a 200 pixel wide item a 40 pixel shortcut
            // starts at 144. It is measured in the font just set, which is also the caption's.
            const int x = L2R ? r.left() + r.width() - w - 16 : r.left() + 16;
            ACanvas->drawText(QRect(x, r.top(), w, r.height()), flags | Qt::AlignLeft, raccourci);
        }
    }
    ACanvas->restore();

    // The picture column.
    const int x = L2R ? r.left() + 4 : r.left() + r.width() - 20;
    if (a->isCheckable() && a->isChecked()) {
        if (aImage) {
            // A checked item with a picture gets a coloured square instead of a check mark. The
            // black square is 19 pixels wide and the coloured one 17, which leaves a one pixel
            // frame.
            ACanvas->fillRect(QRect(QPoint(x - 2, r.top() + 1), QPoint(x + 16, r.top() + 19)), Qt::black);
            ACanvas->fillRect(QRect(QPoint(x - 1, r.top() + 2), QPoint(x + 15, r.top() + 18)),
                              CouleurEffective(s.CheckedColor));
        } else {
            ACanvas->drawPixmap(x, r.top() + 3, ImageCoche(!a->isEnabled()));
        }
    }
    // Drawn last, or the square of a checked item would hide it.
    if (aImage)
        ACanvas->drawPixmap(x, r.top() + 3, a->icon().pixmap(16, 16, a->isEnabled() ? QIcon::Normal : QIcon::Disabled));
}

} // namespace sorv

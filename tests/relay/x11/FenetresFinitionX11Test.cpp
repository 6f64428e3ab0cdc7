// Every window of the relay at its real size on a real display, as an
// administrator meets them: the relay logged in to a main-server peer, then
// each window, page and dialog opened in turn from one table, and one walk
// over each widget tree: no visible sibling controls overlap, no caption is
// wider than its control, the window lies fully on a 1280 x 800 screen,
// the title bands, lists and menus take the skin's colour set, no picture
// of a window or menu shows a colour from outside the set (blends of two
// allowed colours, as anti-aliasing and gradients make them, excepted),
// every group box is framed on its four sides and stands clear of the
// window's sides, every disabled caption and slider looks disabled, and no
// picture is missing. Across the main window's pages each role (caption,
// heading, button, list, choice, group caption) takes one font and the
// groups one inset; a menu's edges stand out against the page behind it;
// the group captions of a window share one height over their frame line,
// which resumes where each ends; a dialog's buttons stand 14 px apart.
// One picture per window goes to SORV_DOSSIER_IMAGES when it names
// a folder.
#include "tests/relay/support/BancFenetresRelais.h"

#include "net/roles/KorRelais.h"
#include "relay/windows/about/AboutBox.h"
#include "relay/windows/connection/EcranClient.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "relay/windows/main/ApplicationRelaisFenetres.h"
#include "relay/windows/main/EcranPrincipalRelais.h"
#include "relay/windows/pages/EcnParametreSecuriteClientServeur.h"
#include "tests/relay/support/PairServeurPrincipal.h"
#include "tests/support/ImagesEssai.h"
#include "ui/configuration/FicheConfigAdminWindows.h"
#include "ui/contracts/Skinnable.h"
#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/dialogs/FormeArrondieModale.h"
#include "ui/display/ControleOngletsEtAffichages.h"
#include "ui/dialogs/Messages.h"
#include "ui/buttons/CheckBox.h"
#include "ui/lists/SorvStringList.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/menus/KorPopupMenu.h"
#include "ui/pages/KorbsSkinPageControl.h"
#include "ui/panels/GroupBox.h"
#include "ui/panels/PanelTitre.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <cxxabi.h>
#include <optional>
#include <typeinfo>

namespace sorv::essai {
namespace {

// How far a colour may lie from the set (rounding of gradients, anti-aliasing).
constexpr int Tolerance = 12;

// Distance from C to the segment between two colours of the set.
int DistanceSegment(const QColor& C, const QColor& A, const QColor& B)
{
    int meilleure = 1 << 30;
    for (int i = 0; i <= 32; ++i) {
        const auto m = [i](int a, int b) { return a + (b - a) * i / 32; };
        const int d = std::max({std::abs(C.red() - m(A.red(), B.red())), std::abs(C.green() - m(A.green(), B.green())),
                                std::abs(C.blue() - m(A.blue(), B.blue()))});
        meilleure = std::min(meilleure, d);
    }
    return meilleure;
}

// True when C is one of the set's colours, white, or on a gradient between
// two of them.
bool DansLeJeu(const QColor& C, const TJeuxCouleurs& AJeu)
{
    QList<QColor> couleurs{QColor(Qt::white)};
    for (TColor t : AJeu.Couleurs())
        couleurs << VersQColor(t);
    for (int a = 0; a < couleurs.size(); ++a)
        for (int b = a; b < couleurs.size(); ++b)
            if (DistanceSegment(C, couleurs[a], couleurs[b]) <= Tolerance)
                return true;
    return false;
}

// The colours a window may show: its colour set and the main skin's, the
// greys of disabled controls ("Souris"), white and black, each blended
// with any other; then the colours the windows give on purpose, blended
// only with the sets and white (a caption smoothed over its background):
// red (the stop message, a suspended address), yellow (the chosen page's
// caption), the links' blue, the green of the lock menu's tick, and the
// message kinds' title bands, which carry black captions.
struct TCouleursPermises {
    QList<QColor> Base;
    QList<QColor> Fonds;
    QList<std::pair<QColor, bool>> Voulues; // colour, blended with black too
};

TCouleursPermises CouleursPermises(const TJeuxCouleurs& AJeuFenetre, const TJeuxCouleurs& AJeu)
{
    TCouleursPermises c;
    c.Base << QColor(Qt::white) << QColor(Qt::black);
    for (const TJeuxCouleurs* j : {&AJeuFenetre, &AJeu, &JeuCouleursSouris()})
        for (TColor t : j->Couleurs())
            c.Base << VersQColor(t);
    c.Fonds = c.Base;
    c.Fonds.removeAll(QColor(Qt::black));
    for (QRgb x : {0xFF0000u, 0xFFFF00u, 0x0000C0u, 0x008000u, 0x00C000u})
        c.Voulues << std::pair{QColor(x), false};
    for (QRgb x : {0x99CC99u, 0xCC9999u, 0xFCE477u})
        c.Voulues << std::pair{QColor(x), true};
    return c;
}

bool Permise(const QColor& C, const TCouleursPermises& APermises)
{
    const QList<QColor>& base = APermises.Base;
    for (int a = 0; a < base.size(); ++a)
        for (int b = a; b < base.size(); ++b)
            if (DistanceSegment(C, base[a], base[b]) <= Tolerance)
                return true;
    for (const auto& [v, noir] : APermises.Voulues) {
        if (noir && DistanceSegment(C, v, Qt::black) <= Tolerance)
            return true;
        for (const QColor& f : APermises.Fonds)
            if (DistanceSegment(C, v, f) <= Tolerance)
                return true;
    }
    return false;
}

// How many pixels of the zone each colour paints.
QHash<QRgb, int> ComptesCouleurs(const QImage& AImage, const QRect& AZone)
{
    QHash<QRgb, int> comptes;
    const QRect z = AZone.intersected(AImage.rect());
    for (int y = z.top(); y <= z.bottom(); ++y)
        for (int x = z.left(); x <= z.right(); ++x)
            ++comptes[AImage.pixel(x, y) | 0xFF000000u];
    return comptes;
}

// The colours of the picture that are not allowed, with how many pixels
// each paints; a colour of a few stray pixels (a caption smoothed over a
// gradient) is let through.
QStringList CouleursEtrangeres(const QImage& AImage, const TCouleursPermises& APermises)
{
    const QHash<QRgb, int> comptes = ComptesCouleurs(AImage, AImage.rect());
    QStringList r;
    for (auto i = comptes.cbegin(); i != comptes.cend(); ++i)
        if (i.value() >= 6 && !Permise(QColor(i.key()), APermises))
            r << QStringLiteral("%1 (%2 px)").arg(QColor(i.key()).name()).arg(i.value());
    r.sort();
    return r;
}

// How many pixels of the zone each colour paints, and the colour most of
// them are painted in.
QRgb CouleurMajoritaire(const QImage& AImage, const QRect& AZone, QHash<QRgb, int>& AComptes)
{
    AComptes = ComptesCouleurs(AImage, AZone);
    QRgb meilleure = 0;
    int n = -1;
    for (auto i = AComptes.cbegin(); i != AComptes.cend(); ++i)
        if (i.value() > n) {
            n = i.value();
            meilleure = i.key();
        }
    return meilleure;
}

// The colour most of the control is painted in.
QColor CouleurDominante(QWidget* AControle)
{
    const QImage image = AControle->grab().toImage();
    QHash<QRgb, int> comptes;
    return QColor(CouleurMajoritaire(image, image.rect(), comptes));
}

// True when C lies within the tolerance of one of the set's own colours.
bool CouleurDuJeu(const QColor& C, const TJeuxCouleurs& AJeu)
{
    for (TColor t : AJeu.Couleurs())
        if (DistanceSegment(C, VersQColor(t), VersQColor(t)) <= Tolerance)
            return true;
    return false;
}

// The ink of a caption: the pixel of the zone farthest from the colour
// most of it is painted in (its background).
QColor Encre(const QImage& AImage, const QRect& AZone)
{
    QHash<QRgb, int> comptes;
    const QColor f(CouleurMajoritaire(AImage, AZone, comptes));
    QColor encre = f;
    int loin = -1;
    for (auto i = comptes.cbegin(); i != comptes.cend(); ++i) {
        const QColor c(i.key());
        const int d = DistanceSegment(c, f, f);
        if (d > loin) {
            loin = d;
            encre = c;
        }
    }
    return encre;
}

// What is wrong with the rounded frame of a group box: its four sides are
// sampled halfway along, each in the border colour, and the box stands
// clear of the window's left and right sides.
QStringList DefautsGroupe(TKorCustomGroupBox* AGroupe, QWidget* AFenetre);

// Where a group's caption stands against its frame, read from its picture:
// the rows from the top of its ink down to the frame line, and the columns
// between its last ink and where the line resumes. A check-box group's
// caption is read past its box. None for a group without a caption.
struct TLegendeGroupe {
    int AuDessus = 0;
    int Ecart = 0;
};
std::optional<TLegendeGroupe> LegendeGroupe(TKorCustomGroupBox* AGroupe);

// The control's own class (most have no meta-object of their own), its
// name and place, for the report.
QString Nom(const QWidget* W)
{
    int etat = 0;
    char* nom = abi::__cxa_demangle(typeid(*W).name(), nullptr, nullptr, &etat);
    const QString classe = QString::fromLatin1(etat == 0 && nom ? nom : typeid(*W).name()).remove(QStringLiteral("sorv::"));
    std::free(nom);
    const QRect g = W->geometry();
    return QStringLiteral("%1(%2 %3,%4 %5x%6)").arg(classe, W->objectName()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// The caption a control draws and the room it has for it; empty when it
// draws none that must fit on one line.
QString Legende(QWidget* W, int& ALargeurUtile)
{
    if (auto* l = qobject_cast<QLabel*>(W)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull())
            return {};
        ALargeurUtile = l->contentsRect().width() - 2 * l->margin() - l->indent();
        return l->text();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(W)) {
        if (b->text().isEmpty())
            return {};
        // The icon and the button's padding take their share.
        ALargeurUtile = b->width() - (b->icon().isNull() ? 0 : b->iconSize().width() + 4) - 6;
        return b->text();
    }
    return {};
}

// The colour set a control wears: its own skin's, else its nearest skinned
// ancestor's, else the window's.
TJeuxCouleurs JeuAttendu(QWidget* W, const TJeuxCouleurs& ADefaut)
{
    TKorbsSkinData* s = nullptr;
    if (IPtr<ISkinnable> k = QueryControle<ISkinnable>(W))
        s = k->GetKorSkinData();
    if (!s)
        s = TOutilSkinnable::ChercherDansParents(W);
    return s ? s->SkinJeuxCouleurs() : ADefaut;
}

// Two sibling controls overlap. Allowed by design: a tab strip laps two
// pixels over the page below it, and the current tab hosts its display
// buttons.
bool Chevauchent(QWidget* A, QWidget* B)
{
    const QRect i = A->geometry().intersected(B->geometry());
    if (i.isEmpty() || i.width() <= 2 || i.height() <= 2)
        return false;
    return !dynamic_cast<TGraphicOnglet*>(A) && !dynamic_cast<TGraphicOnglet*>(B);
}

// The caption the window manager shows (_NET_WM_NAME), read with xprop;
// empty without it.
QString TitreAffiche(QWidget* AFenetre)
{
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        return {};
    QProcess p;
    p.start(xprop, {QStringLiteral("-id"), QString::number(AFenetre->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!p.waitForFinished(10000))
        return {};
    // _NET_WM_NAME(UTF8_STRING) = "..."
    const QString ligne = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const qsizetype debut = ligne.indexOf(QLatin1Char('"'));
    return debut < 0 ? QString() : ligne.mid(debut + 1).chopped(1);
}

// Two push buttons of one row with less than a layout's spacing between them.
bool SeTouchent(QWidget* A, QWidget* B)
{
    const auto bouton = [](QWidget* W) { return Nom(W).startsWith(QLatin1String("TKorbsSkinButton(")); };
    if (!bouton(A) || !bouton(B))
        return false;
    const QRect a = A->geometry(), b = B->geometry();
    if (a.bottom() < b.top() || b.bottom() < a.top())
        return false;
    const int ecart = std::max(b.left() - a.right() - 1, a.left() - b.right() - 1);
    return ecart >= 0 && ecart < 4;
}

// The walk: what is wrong in the window, one line each.
QStringList Defauts(QWidget* AFenetre, const TJeuxCouleurs& AJeu)
{
    QStringList d;
    // The caption as the window gives it, nothing appended.
    if (!qobject_cast<QMenu*>(AFenetre) && !AFenetre->windowTitle().isEmpty()) {
        const QString affiche = TitreAffiche(AFenetre);
        if (!affiche.isEmpty() && affiche != AFenetre->windowTitle())
            d << QStringLiteral("title shown \"%1\" for the window's \"%2\"").arg(affiche, AFenetre->windowTitle());
    }
    const QRect ecran = AFenetre->screen()->availableGeometry();
    const QRect cadre = AFenetre->frameGeometry();
    if (cadre.width() > 1280 || cadre.height() > 800 || !ecran.contains(cadre))
        d << QStringLiteral("window %1 x %2 at %3,%4 not on the screen").arg(cadre.width()).arg(cadre.height()).arg(cadre.x()).arg(cadre.y());
    QList<QWidget*> parents{AFenetre};
    parents << AFenetre->findChildren<QWidget*>();
    // Rows from each group caption's top to its frame line -> the groups.
    QMap<int, QStringList> hautsLegendes;
    for (QWidget* p : parents) {
        if (p != AFenetre && (p->isWindow() || !p->isVisible()))
            continue;
        QList<QWidget*> fils;
        for (QWidget* f : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!f->isWindow() && f->isVisible() && !f->geometry().isEmpty())
                fils << f;
        for (int a = 0; a < fils.size(); ++a)
            for (int b = a + 1; b < fils.size(); ++b) {
                if (Chevauchent(fils[a], fils[b]))
                    d << QStringLiteral("%1 overlaps %2 in %3").arg(Nom(fils[a]), Nom(fils[b]), Nom(p));
                if (SeTouchent(fils[a], fils[b]))
                    d << QStringLiteral("%1 touches %2 in %3").arg(Nom(fils[a]), Nom(fils[b]), Nom(p));
            }
        if (p == AFenetre)
            continue;
        int utile = 0;
        QString texte = Legende(p, utile);
        texte.remove(QLatin1Char('&'));
        if (!texte.isEmpty()) {
            const int largeur = p->fontMetrics().horizontalAdvance(texte);
            if (largeur > utile)
                d << QStringLiteral("caption \"%1\" needs %2 px, %3 has %4").arg(texte).arg(largeur).arg(Nom(p)).arg(utile);
        }
        // Skinned title bands, the main window's bands and the lists (the
        // message boxes' bands wear their kind's colour).
        const bool bande = dynamic_cast<TKorSkinCustomPanelTitre*>(p) ||
                           p->objectName() == QLatin1String("SorvPanelTitre") ||
                           p->objectName() == QLatin1String("SorvPanelInfosBase") ||
                           p->objectName() == QLatin1String("PanelStatus");
        if (bande || dynamic_cast<TSorvStringList*>(p)) {
            const QColor c = CouleurDominante(p);
            const TJeuxCouleurs jeu = JeuAttendu(p, AJeu);
            if (!DansLeJeu(c, jeu))
                d << QStringLiteral("%1 painted in %2, not in the colour set %3").arg(Nom(p), c.name(), jeu.Nom);
        }
        if (auto* g = dynamic_cast<TKorCustomGroupBox*>(p)) {
            d << DefautsGroupe(g, AFenetre);
            if (const auto l = LegendeGroupe(g)) {
                hautsLegendes[l->AuDessus] << Nom(g);
                if (l->Ecart > 2)
                    d << QStringLiteral("%1: its frame line resumes %2 px after its caption").arg(Nom(g)).arg(l->Ecart);
            }
        }
        // Whatever the window disables must look disabled: the captions'
        // text greyed, the slider's filled groove grey, not in the
        // selection's colour.
        // (A window disabled as a whole, under a modal dialog, is not looked
        // at for this.)
        if (!p->isEnabled() && AFenetre->isEnabled()) {
            auto* l = qobject_cast<QLabel*>(p);
            if (l && !l->text().trimmed().isEmpty() && l->pixmap().isNull()) {
                const QColor encre = Encre(l->grab().toImage(), l->contentsRect());
                const QColor actif = l->palette().color(QPalette::Active, l->foregroundRole());
                if (DistanceSegment(encre, actif, actif) <= Tolerance)
                    d << QStringLiteral("%1 is disabled but its caption \"%2\" is drawn in %3, its enabled colour")
                             .arg(Nom(p), l->text(), encre.name());
            }
            auto* c = qobject_cast<QSlider*>(p);
            if (c && c->value() > c->minimum()) {
                QStyleOptionSlider opt;
                opt.initFrom(c);
                opt.orientation = c->orientation();
                opt.minimum = c->minimum();
                opt.maximum = c->maximum();
                opt.sliderPosition = c->sliderPosition();
                opt.sliderValue = c->value();
                opt.tickPosition = c->tickPosition();
                const QRect rainure = c->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, c);
                const QImage image = c->grab().toImage();
                const QColor px = image.pixelColor(rainure.left() + 4, rainure.center().y());
                const int ecart = std::max({px.red(), px.green(), px.blue()}) - std::min({px.red(), px.green(), px.blue()});
                if (ecart > 24)
                    d << QStringLiteral("%1 is disabled but its groove is drawn in %2").arg(Nom(p), px.name());
            }
        }
    }
    // A dialog's button row keeps the gap of the other windows' rows (the
    // lock dialog's, drawn 14 px apart).
    auto* boite = dynamic_cast<TKorCustomBoiteDeDialogue*>(AFenetre);
    if (!boite)
        boite = AFenetre->findChild<TKorCustomBoiteDeDialogue*>();
    if (boite && boite->RangeeBoutons()) {
        QList<QWidget*> boutons;
        for (QWidget* b : boite->RangeeBoutons()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (b->isVisible())
                boutons << b;
        std::sort(boutons.begin(), boutons.end(), [](QWidget* A, QWidget* B) { return A->x() < B->x(); });
        for (int i = 1; i < boutons.size(); ++i) {
            const int ecart = boutons[i]->x() - boutons[i - 1]->geometry().right() - 1;
            if (ecart != 14)
                d << QStringLiteral("%1 and %2 stand %3 px apart, not 14").arg(Nom(boutons[i - 1]), Nom(boutons[i])).arg(ecart);
        }
    }
    if (hautsLegendes.size() > 1) {
        QStringList detail;
        for (auto h = hautsLegendes.cbegin(); h != hautsLegendes.cend(); ++h)
            detail << QStringLiteral("%1 px above the line: %2").arg(h.key()).arg(h.value().join(QLatin1String(", ")));
        d << QStringLiteral("the group captions stand at different heights: %1").arg(detail.join(QLatin1String("; ")));
    }
    // Magenta is the pictures' transparent key: it never shows.
    {
        const QImage image = AFenetre->grab().toImage();
        int magenta = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                magenta += (image.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
        if (magenta > 0)
            d << QStringLiteral("%1 magenta pixels show").arg(magenta);
        const QStringList etrangeres = CouleursEtrangeres(image, CouleursPermises(JeuAttendu(AFenetre, AJeu), AJeu));
        if (!etrangeres.isEmpty())
            d << QStringLiteral("colours from outside the skin's set: %1").arg(etrangeres.join(QLatin1String(", ")));
    }
    // A menu's background: one colour of the set (no gradient towards
    // black), and its right margin all in the set.
    if (auto* menu = qobject_cast<QMenu*>(AFenetre)) {
        const QColor c = CouleurDominante(menu);
        if (!CouleurDuJeu(c, AJeu))
            d << QStringLiteral("menu %1 has the background %2, not a colour of the set %3")
                     .arg(menu->objectName(), c.name(), AJeu.Nom);
        const QImage image = menu->grab().toImage();
        auto* dessine = dynamic_cast<TKorMenuDessine*>(menu);
        const QColor separation = dessine ? VersQColor(dessine->Style().SeparatorColor) : QColor();
        for (int y = 0; y < image.height(); ++y) {
            const QColor px = image.pixelColor(image.width() - 4, y);
            if (!DansLeJeu(px, AJeu) && px != separation) {
                d << QStringLiteral("menu %1 is painted in %2 at its right margin, row %3")
                         .arg(menu->objectName(), px.name())
                         .arg(y);
                break;
            }
        }
    }
    return d;
}

QStringList DefautsGroupe(TKorCustomGroupBox* AGroupe, QWidget* AFenetre)
{
    QStringList d;
    const QImage image = AGroupe->grab().toImage();
    const QColor bordure = VersQColor(AGroupe->Arrondi().CouleurBordure().GetCouleur(AGroupe->isEnabled()));
    const int w = image.width(), h = image.height();
    const int haut = AGroupe->HauteurCaption() / 2 + 3;
    // Past the caption and the rounded corners.
    const struct {
        const char* Cote;
        QPoint Point;
    } cotes[] = {{"top", {w - 12, haut}},
                 {"left", {0, (haut + h) / 2}},
                 {"right", {w - 1, (haut + h) / 2}},
                 {"bottom", {w / 2, h - 1}}};
    for (const auto& c : cotes) {
        const QColor px = image.pixelColor(c.Point);
        if (DistanceSegment(px, bordure, bordure) > 2)
            d << QStringLiteral("%1 has no %2 edge: %3 at %4,%5 instead of the border's %6")
                     .arg(Nom(AGroupe), QLatin1String(c.Cote), px.name())
                     .arg(c.Point.x())
                     .arg(c.Point.y())
                     .arg(bordure.name());
    }
    const QRect dansFenetre(AGroupe->mapTo(AFenetre, QPoint(0, 0)), AGroupe->size());
    if (dansFenetre.left() < 4 || dansFenetre.right() > AFenetre->width() - 5)
        d << QStringLiteral("%1 runs along the window's side (%2 to %3 of %4)")
                 .arg(Nom(AGroupe))
                 .arg(dansFenetre.left())
                 .arg(dansFenetre.right())
                 .arg(AFenetre->width());
    return d;
}

std::optional<TLegendeGroupe> LegendeGroupe(TKorCustomGroupBox* AGroupe)
{
    const QImage image = AGroupe->grab().toImage();
    const QColor fond = AGroupe->palette().color(AGroupe->backgroundRole());
    const QColor bordure = VersQColor(AGroupe->Arrondi().CouleurBordure().GetCouleur(AGroupe->isEnabled()));
    const int haut = AGroupe->HauteurCaption() / 2 + 3;
    int debut = 0;
    if (auto* c = dynamic_cast<TKorCustomCheckBoxGroupBox*>(AGroupe))
        debut = c->CheckBox()->x() + TKorCustomCheckBox::LargeurBoite + 2;
    const int fin = image.width() - 12;
    int dessus = -1, derniere = -1;
    for (int y = 0; y < haut; ++y)
        for (int x = debut; x < fin; ++x)
            if (DistanceSegment(image.pixelColor(x, y), fond, fond) > 40) {
                if (dessus < 0)
                    dessus = y;
                derniere = std::max(derniere, x);
            }
    if (dessus < 0)
        return std::nullopt;
    int ligne = derniere + 1;
    while (ligne < fin && DistanceSegment(image.pixelColor(ligne, haut), bordure, bordure) > 2)
        ++ligne;
    return TLegendeGroupe{haut - dessus, ligne - derniere - 1};
}

// What is wrong with a menu's right and bottom edges against the window
// behind it: along each edge (its rounded corners left out), where the
// menu lies over that window, the edge or the pixel just inside it must
// stand out from what the window shows just outside the edge.
QStringList DefautsBordureMenu(QMenu* AMenu, QWidget* ADerriere)
{
    const QImage menu = AMenu->grab().toImage();
    const QImage derriere = ADerriere->grab().toImage();
    const QPoint origine = ADerriere->mapFromGlobal(AMenu->mapToGlobal(QPoint(0, 0)));
    const int w = menu.width(), h = menu.height(), marge = 10;
    const auto contraste = [&](const QPoint& ABord, const QPoint& ADedans, const QPoint& ADehors) {
        const QPoint p = origine + ADehors;
        if (!derriere.rect().contains(p))
            return true;
        const QColor fond = derriere.pixelColor(p);
        return DistanceSegment(menu.pixelColor(ABord), fond, fond) > 24 ||
               DistanceSegment(menu.pixelColor(ADedans), fond, fond) > 24;
    };
    QStringList d;
    for (int y = marge; y < h - marge; ++y)
        if (!contraste({w - 1, y}, {w - 2, y}, {w, y})) {
            d << QStringLiteral("menu %1: its right edge vanishes against the window behind, row %2")
                     .arg(AMenu->objectName())
                     .arg(y);
            break;
        }
    for (int x = marge; x < w - marge; ++x)
        if (!contraste({x, h - 1}, {x, h - 2}, {x, h})) {
            d << QStringLiteral("menu %1: its bottom edge vanishes against the window behind, column %2")
                     .arg(AMenu->objectName())
                     .arg(x);
            break;
        }
    return d;
}

// The fonts a page gives each role of its controls, "family size style"
// -> the controls that wear it; the title bands and the port fields' texts
// have fonts of their own.
using TPolicesParRole = QMap<QString, QMap<QString, QStringList>>;

void RelevePolices(QWidget* APage, const QString& ANomPage, TPolicesParRole& ARoles)
{
    const auto decrire = [](const QFont& F) {
        const QFontInfo i(F);
        // The width of a sample line tells a wider face of the same size.
        return QStringLiteral("%1 %2 px%3, a sample line %4 px wide")
            .arg(i.family())
            .arg(i.pixelSize())
            .arg(i.bold() ? QStringLiteral(" bold") : QString())
            .arg(QFontMetrics(F).horizontalAdvance(QStringLiteral("Adresses IP connectées")));
    };
    for (QWidget* w : APage->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(APage))
            continue;
        bool apart = false;
        for (QWidget* p = w->parentWidget(); p && p != APage && !apart; p = p->parentWidget())
            apart = dynamic_cast<TKorCustomPanelTitre*>(p) || Nom(p).startsWith(QLatin1String("TKorbsSkinPanel"));
        if (apart || dynamic_cast<TKorCustomPanelTitre*>(w))
            continue;
        QString role;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().trimmed().isEmpty() || !l->pixmap().isNull())
                continue;
            role = l->font().bold() ? QStringLiteral("heading") : QStringLiteral("caption");
        } else if (Nom(w).startsWith(QLatin1String("TKorbsSkinButton("))) {
            role = QStringLiteral("button");
        } else if (dynamic_cast<TSorvStringList*>(w)) {
            role = QStringLiteral("list");
        } else if (dynamic_cast<TKorCustomCBRB*>(w)) {
            role = QStringLiteral("choice");
        } else if (dynamic_cast<TKorCustomGroupBox*>(w) && !dynamic_cast<TKorCustomCheckBoxGroupBox*>(w)) {
            role = QStringLiteral("group caption");
        } else {
            continue;
        }
        ARoles[role][decrire(w->font())] << QStringLiteral("%1: %2").arg(ANomPage, Nom(w));
    }
}

// The room between the page's outermost group boxes and the window's left
// and right sides; none when the page shows no group box.
std::optional<std::pair<int, int>> RetraitGroupes(QWidget* APage, QWidget* AFenetre)
{
    std::optional<std::pair<int, int>> r;
    for (QWidget* w : APage->findChildren<QWidget*>()) {
        auto* g = dynamic_cast<TKorCustomGroupBox*>(w);
        if (!g || !g->isVisibleTo(APage))
            continue;
        const int gauche = g->mapTo(AFenetre, QPoint(0, 0)).x();
        const int droite = AFenetre->width() - (gauche + g->width());
        r = r ? std::pair{std::min(r->first, gauche), std::min(r->second, droite)} : std::pair{gauche, droite};
    }
    return r;
}

using FenetresFinitionX11 = BancFenetresRelais;

// One window of the table: how to open it, and the top-level window to
// look at once it is open (a modal one is looked at from inside its loop).
struct Fenetre {
    const char* Nom;
    std::function<void()> Ouvrir;
    std::function<QWidget*()> Trouver;
    std::function<void(QWidget*)> Fermer;
};

void FermerModale(QWidget* W)
{
    if (auto* f = dynamic_cast<TKorSkinFormArrondieModale*>(W))
        f->Fermer(mrCancel);
    else if (auto* d = qobject_cast<QDialog*>(W))
        d->reject();
    else
        W->close();
}

QWidget* ModaleVisible()
{
    return QApplication::activeModalWidget();
}

// Every line of diagnostic output that tells of a missing picture, for the
// life of the object (then the previous handler again).
class TPicturesManquantes {
public:
    TPicturesManquantes() { FAvant = qInstallMessageHandler(&TPicturesManquantes::Recevoir); }
    ~TPicturesManquantes() { qInstallMessageHandler(FAvant); }
    static QStringList& Lignes()
    {
        static QStringList l;
        return l;
    }

private:
    static void Recevoir(QtMsgType AType, const QMessageLogContext& AContexte, const QString& AMessage)
    {
        if (AMessage.contains(QLatin1String("EResNotFound")) || AMessage.contains(QLatin1String("introuvable")))
            Lignes() << AMessage;
        if (FAvant)
            FAvant(AType, AContexte, AMessage);
    }
    static inline QtMessageHandler FAvant = nullptr;
};

// The security page's tab of the monitor.
void MontrerSurveillance(TEcranPrincipalRelais* APrincipale)
{
    QWidget* courante = APrincipale->PageCourante();
    auto* page = dynamic_cast<TFicheParametreSecuriteClientServeur*>(courante);
    if (!page && courante)
        page = courante->findChild<TFicheParametreSecuriteClientServeur*>();
    ASSERT_NE(page, nullptr);
    page->PageControlSecurite->SetActivePageIndex(1);
}

TEST_F(FenetresFinitionX11, EveryWindowFitsAndWearsTheSkin)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the x11 set (scripts/x11-tests.sh)";
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    TCmdLine::DefinirArguments({QStringLiteral("sorv-relay"), QStringLiteral("127.0.0.1"), QString::number(serveur.Port)});
    // From the start: the lock's menu loads its tick when it is made.
    TPicturesManquantes::Lignes().clear();
    TPicturesManquantes manquantes;
    fenetres = CreerApplicationKorvane<AppliFenetresEssai>();
    fenetres->FichierParametres = dossier.filePath(QStringLiteral("relais.xcfg"));
    fenetres->PortTcpRelais = QStringLiteral("0");
    fenetres->PortUdpRelais = QStringLiteral("0");
    fenetres->Initialiser();
    fenetres->LancerApplication();
    auto dialogueEnAttente = [this] {
        TDlgVerificationMDP* d = fenetres->DialogueMotDePasse();
        return fenetres->Personnalisation()->Etat() == 6 && d->isVisible() && d->BoutonOK()->isEnabled();
    };
    ASSERT_TRUE(Pas(dialogueEnAttente));
    TEcranPrincipalRelais* principale = fenetres->FichePrincipale();
    TDlgVerificationMDP* dialogue = fenetres->DialogueMotDePasse();
    const TJeuxCouleurs jeu = GestionSkin()->GetJeuxCouleursSkin(0);
    auto page = [principale](TEcranPrincipalRelais::TPage APage) {
        return [principale, APage] { principale->ChoisirPage(APage); };
    };
    auto laPrincipale = [principale]() -> QWidget* { return principale; };
    const auto rien = [](QWidget*) {};
    const std::vector<Fenetre> table = {
        {"connexion", [] {}, [dialogue]() -> QWidget* { return dialogue; }, rien},
        {"principale-attente", [] {}, laPrincipale, rien},
        {"connexion-validee",
         [&] {
             QTest::keyClicks(dialogue->ChampMotDePasse(), QStringLiteral("secret-spr"));
             QTest::mouseClick(dialogue->BoutonOK(), Qt::LeftButton);
             ASSERT_TRUE(Pas([this] { return fenetres->Personnalisation()->Etat() == 11; }));
         },
         laPrincipale, rien},
        {"principale-utilisateurs", page(TEcranPrincipalRelais::PageUtilisateurs), laPrincipale, rien},
        {"principale-securite", page(TEcranPrincipalRelais::PageParametresSecurite), laPrincipale, rien},
        {"principale-surveillance", [principale] { MontrerSurveillance(principale); }, laPrincipale, rien},
        {"menu-fichier",
         [principale] {
             auto* m = principale->findChild<QMenu*>(QStringLiteral("FileMenu"));
             m->popup(principale->mapToGlobal(QPoint(0, principale->menuBar()->height())));
         },
         [principale]() -> QWidget* { return principale->findChild<QMenu*>(QStringLiteral("FileMenu")); },
         [](QWidget* W) { W->hide(); }},
        {"menu-verrou",
         [] {
             auto* v = dynamic_cast<TVerrouillageAdmin*>(VerrouillageAdministrationAuthentification().get());
             ASSERT_NE(v, nullptr);
             v->AfficherMenuDelais(QCursor::pos());
         },
         []() -> QWidget* {
             auto* v = dynamic_cast<TVerrouillageAdmin*>(VerrouillageAdministrationAuthentification().get());
             return v ? v->MenuDelais() : nullptr;
         },
         [](QWidget* W) { W->hide(); }},
        {"principale-arretee",
         [&] {
             principale->BasculerActivation();
             ASSERT_TRUE(Pas([this] { return !fenetres->ServeurRelais()->GetTcpActif(); }));
         },
         laPrincipale, rien},
        {"principale-parametres-connexion", page(TEcranPrincipalRelais::PageParametresConnexion), laPrincipale, rien},
        {"principale-securite-arretee", page(TEcranPrincipalRelais::PageParametresSecurite), laPrincipale, rien},
        {"a-propos", [] { AfficherAPropos(); }, ModaleVisible, FermerModale},
        {"message",
         [principale] {
             auto* m = new TKorConfirmationNCheckBox(principale, {KorBYes, KorBNo}, GestionSkin()->GetSkinData(1));
             m->SetTexteMessage(QStringLiteral("Un utilisateur est connecté.\r\nConfirmez-vous l'arrêt du serveur ?"));
             m->Afficher(true);
             delete m;
         },
         ModaleVisible, FermerModale},
        {"configuration-windows", [principale] { principale->CmdConfigurationAdminWindowsClick(); }, ModaleVisible,
         FermerModale},
        {"choix-serveur-dans-etablissement",
         [this] {
             fenetres->FichePrincipale()->hide();
             fenetres->EcranClient()->show();
             fenetres->EcranClient()->ActiverAffichage(QStringLiteral("PARAMDANSETAB"));
         },
         [this]() -> QWidget* { return fenetres->EcranClient(); }, rien},
        {"choix-serveur-hors-etablissement",
         [this] { fenetres->EcranClient()->ActiverAffichage(QStringLiteral("PARAMHORSETAB")); },
         [this]() -> QWidget* { return fenetres->EcranClient(); }, rien},
    };

    TPolicesParRole polices;
    QMap<QString, QStringList> retraits;
    for (const Fenetre& f : table) {
        SCOPED_TRACE(f.Nom);
        QStringList defauts;
        bool vue = false;
        // Looks at the window once it is shown and settled; a modal window
        // or a pop-up is looked at from a timer inside its own loop, then
        // closed.
        auto regarder = [&] {
            QWidget* w = f.Trouver();
            if (!w || !w->isVisible())
                return false;
            if (!QTest::qWaitForWindowExposed(w))
                return false;
            QTest::qWait(50);
            defauts = Defauts(w, jeu);
            if (auto* menu = qobject_cast<QMenu*>(w))
                defauts << DefautsBordureMenu(menu, principale);
            if (w == principale && principale->PageCourante() && QLatin1String(f.Nom).startsWith(QLatin1String("principale-"))) {
                RelevePolices(principale->PageCourante(), QLatin1String(f.Nom), polices);
                if (const auto r = RetraitGroupes(principale->PageCourante(), principale))
                    retraits[QStringLiteral("%1 px left, %2 px right").arg(r->first).arg(r->second)] << QLatin1String(f.Nom);
            }
            if (ImagesGardees())
                GarderImage(w->grab().toImage(), QStringLiteral("%1.png").arg(QLatin1String(f.Nom)));
            vue = true;
            f.Fermer(w);
            return true;
        };
        QTimer minuterie;
        minuterie.setInterval(20);
        QObject::connect(&minuterie, &QTimer::timeout, [&] {
            if (!vue && (ModaleVisible() || QApplication::activePopupWidget()) && regarder())
                minuterie.stop();
        });
        minuterie.start();
        f.Ouvrir();
        minuterie.stop();
        if (!vue) {
            ASSERT_TRUE(Pas([&] { return regarder(); }, 10000)) << "not shown";
        }
        EXPECT_TRUE(defauts.isEmpty()) << defauts.join(QLatin1Char('\n')).toStdString();
    }
    for (auto r = polices.cbegin(); r != polices.cend(); ++r) {
        QStringList detail;
        for (auto p = r.value().cbegin(); p != r.value().cend(); ++p)
            detail << QStringLiteral("%1 (%2)").arg(p.key(), p.value().first());
        EXPECT_EQ(r.value().size(), 1) << "role " << r.key().toStdString() << " in several fonts: "
                                       << detail.join(QLatin1String("; ")).toStdString();
    }
    QStringList detailRetraits;
    for (auto r = retraits.cbegin(); r != retraits.cend(); ++r)
        detailRetraits << QStringLiteral("%1 on %2").arg(r.key(), r.value().join(QLatin1String(", ")));
    EXPECT_EQ(retraits.size(), 1) << "the pages inset their groups differently: "
                                  << detailRetraits.join(QLatin1String("; ")).toStdString();
    EXPECT_TRUE(TPicturesManquantes::Lignes().isEmpty())
        << TPicturesManquantes::Lignes().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace sorv::essai

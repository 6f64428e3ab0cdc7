// Draws every picture of the program's skin and resources with QPainter, in
// the exact colours of the reference set "Olive", magenta (FF00FF) where a
// picture is transparent, without anti-aliasing so that every pixel is one
// of the colours named here. Its output is committed under ui/pictures/:
//   sorv_generateur_images <ui/pictures folder>
// writes images/<name>.png, skin/SKIN_COMMUN/ (manifest and sheets) and
// pictures.qrc, which lists every file: a picture that is missing from the
// folder stops the build.

#include "ui/draw/RenduDeterministe.h"
#include "ui/lists/Curseurs.h"
#include "ui/manager/GestionSkinRelais.h"
#include "ui/skin/JeuxCouleurs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

using namespace sorv;

namespace {

const TJeuxCouleurs& O = JeuCouleursOlive();

// TColor numbers hold red in the low byte: 0x0000FF is red and 0x00FFFF is yellow. The QColor(r,
// g, b) values used further down put red first, so a number cannot be moved from one form to the
// other unchanged.
QColor C(TColor c) { return VersQColor(c); }
// Defined after C and before the functions that use them. These constants are built at start-up,
// and objects of one source file are initialised from top to bottom.
const QColor Magenta = C(clFuchsia);
const QColor Noir = C(clBlack);
const QColor Blanc = C(clWhite);
const QColor Gris = C(0x808080);

QImage Toile(int w, int h)
{
    // RGB32 keeps no alpha, so a pixel is transparent only if it still holds exactly the key
    // colour. Painting Magenta over a shape later therefore cuts a hole in it, as Outils and
    // Systeme do.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Magenta);
    return img;
}

// A painter without anti-aliasing: exact colours only.
struct Pinceau : QPainter {
    explicit Pinceau(QImage* i) : QPainter(i) { setRenderHint(QPainter::Antialiasing, false); }
    // Fills the whole area with bord, then everything but a one-pixel rim with fond. It uses
    // fillRect alone, so the pen and brush left by an earlier call do not matter.
    void Rect(int x, int y, int w, int h, const QColor& fond, const QColor& bord)
    {
        fillRect(x, y, w, h, bord);
        fillRect(x + 1, y + 1, w - 2, h - 2, fond);
    }
    void Ligne(int x1, int y1, int x2, int y2, const QColor& c, int e = 1)
    {
        // The square cap carries the stroke past both end points by half the pen width, so thick
        // lines cover a little more than their coordinates say. Leave room for that near the edge
        // of a canvas or a cell.
        setPen(QPen(c, e, Qt::SolidLine, Qt::SquareCap));
        drawLine(x1, y1, x2, y2);
    }
    void Poly(const QList<QPoint>& pts, const QColor& c)
    {
        // Without a pen only the inside is filled, and the points act as corners between pixels.
        // That is why shapes on a 16-pixel canvas may use the coordinate 16, as Assistant and
        // Crayon do.
        setPen(Qt::NoPen);
        setBrush(c);
        drawPolygon(QPolygon(pts));
    }
    void Disque(int x, int y, int w, int h, const QColor& c)
    {
        // With no pen the ellipse stays within the w by h box. Two discs inset by one pixel on
        // each side, such as 16 and then 14 wide, thus leave a thin ring of the first colour.
        setPen(Qt::NoPen);
        setBrush(c);
        drawEllipse(x, y, w, h);
    }
};

// ------------------------------------------------------------ named pictures

using Dessin = std::function<QImage()>;

// The two strokes are mirror images within the frame, one from (4, 4) to (11, 11) and the other
// from (11, 4) to (4, 11).
QImage Croix()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(1, 1, 14, 14, C(O.CouleurFoncee), C(O.CouleurSombre));
    p.Ligne(4, 4, 11, 11, Blanc, 2);
    p.Ligne(11, 4, 4, 11, Blanc, 2);
    return i;
}

QImage Personnage(bool AFiche)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Disque(5, 1, 6, 6, C(O.CouleurMoyen1));
    p.Poly({{2, 15}, {4, 8}, {12, 8}, {14, 15}}, C(O.CouleurFoncee));
    // Drawn last, so that the small white card covers the lower right of the body.
    if (AFiche)
        p.Rect(9, 9, 6, 6, Blanc, C(O.CouleurSombre));
    return i;
}

QImage Outils()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Ligne(3, 12, 11, 4, C(O.CouleurSombre), 3);
    p.Disque(9, 1, 6, 6, C(O.CouleurFoncee));
    // A hole through the head of the tool. It must follow the disc it pierces, and BandeBoutons
    // later skips these pixels like the rest of the background.
    p.Disque(11, 3, 2, 2, Magenta);
    return i;
}

QImage Photo()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(1, 4, 14, 10, C(O.CouleurMoyen2), C(O.CouleurSombre));
    p.Rect(4, 2, 5, 3, C(O.CouleurFoncee), C(O.CouleurSombre));
    p.Disque(5, 6, 6, 6, C(O.CouleurLight));
    p.Disque(7, 8, 2, 2, C(O.CouleurSombre));
    return i;
}

QImage Contact()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(1, 3, 14, 10, C(O.CouleurLight), C(O.CouleurSombre));
    p.Ligne(2, 4, 8, 9, C(O.CouleurFoncee));
    p.Ligne(13, 4, 8, 9, C(O.CouleurFoncee));
    return i;
}

QImage Punaise()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Disque(4, 1, 8, 8, C(O.CouleurMoyen2));
    p.Rect(6, 8, 4, 2, C(O.CouleurFoncee), C(O.CouleurSombre));
    p.Ligne(7, 10, 7, 15, Gris);
    return i;
}

QImage Assistant()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Ligne(2, 14, 11, 5, C(O.CouleurSombre), 2);
    p.Poly({{12, 0}, {13, 3}, {16, 4}, {13, 5}, {12, 8}, {11, 5}, {8, 4}, {11, 3}}, C(O.CouleurMoyen1));
    return i;
}

QImage PleinEcran()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(1, 1, 14, 14, C(O.CouleurLegere), C(O.CouleurSombre));
    p.Poly({{3, 3}, {8, 3}, {3, 8}}, C(O.CouleurFoncee));
    p.Poly({{12, 12}, {7, 12}, {12, 7}}, C(O.CouleurFoncee));
    return i;
}

QImage Signe(bool APlus)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    // The two bars below are centred on this disc: 8 pixels long from 4 to 11, and 2 thick on 7
    // and 8. The plus is the minus with a vertical bar added.
    p.Disque(0, 0, 16, 16, C(APlus ? O.CouleurMoyen2 : O.CouleurFoncee));
    p.fillRect(4, 7, 8, 2, Blanc);
    if (APlus)
        p.fillRect(7, 4, 2, 8, Blanc);
    return i;
}

QImage Bouton(int APoints)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(0, 2, 16, 12, C(O.CouleurLegere), C(O.CouleurFoncee));
    // The dots stand three pixels apart: three of them start at x = 4, 7 and 10 and end at 11,
    // centred in the 16. A fourth would still fit inside the frame, a fifth would fall off the
    // canvas.
    for (int k = 0; k < APoints; ++k)
        p.fillRect(4 + 3 * k, 9, 2, 2, C(O.CouleurSombre));
    return i;
}

QImage MultiSelection()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    // Three cards stepping down to the right, at (1, 1), (3, 5) and (5, 9). Each is 5 high on a
    // step of 4, so it covers the bottom row of the one before. The last is the one highlighted.
    for (int k = 0; k < 3; ++k)
        p.Rect(1 + 2 * k, 1 + 4 * k, 10, 5, k == 2 ? C(O.CouleurMoyen1) : C(O.CouleurLight), C(O.CouleurFoncee));
    return i;
}

QImage Fleche(bool AHaut)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    if (AHaut)
        p.Poly({{8, 3}, {14, 11}, {2, 11}}, C(O.CouleurFoncee));
    else
        p.Poly({{2, 5}, {14, 5}, {8, 13}}, C(O.CouleurFoncee));
    return i;
}

QImage Crayon()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Poly({{11, 1}, {15, 5}, {5, 15}, {1, 11}}, C(O.CouleurMoyen1));
    p.Poly({{1, 11}, {5, 15}, {0, 16}}, C(O.CouleurSombre));
    p.Ligne(10, 2, 14, 6, C(O.CouleurFoncee));
    return i;
}

QImage Deployer(bool AListe)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(3, 3, 10, 10, Blanc, C(O.CouleurFoncee));
    p.fillRect(5, 7, 6, 2, C(O.CouleurSombre));
    p.fillRect(7, 5, 2, 6, C(O.CouleurSombre));
    // The rule along the bottom row is the only difference between the two variants.
    if (AListe)
        p.Ligne(0, 15, 15, 15, C(O.CouleurMoyen2));
    return i;
}

// The sort cursor, as high as the sort panel leaves it (11 pixels): both
// triangles on one axis, ascending above descending.
QImage TriCurseur()
{
    QImage i = Toile(9, 11);
    Pinceau p(&i);
    p.Poly({{4, 0}, {8, 4}, {0, 4}}, C(O.CouleurFoncee));
    p.Poly({{0, 6}, {8, 6}, {4, 10}}, C(O.CouleurMoyen2));
    return i;
}

QImage Systeme(bool AParametres)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    if (AParametres) {
        p.Disque(1, 1, 14, 14, C(O.CouleurFoncee));
        p.Disque(4, 4, 8, 8, C(O.CouleurLegere));
        // The centre is painted back to the key colour, so that whatever lies behind the picture
        // shows through the ring.
        p.Disque(6, 6, 4, 4, Magenta);
    } else {
        p.Rect(1, 1, 14, 14, Blanc, C(O.CouleurSombre));
        for (int k = 0; k < 3; ++k)
            p.fillRect(3, 4 + 3 * k, 10, 1, C(O.CouleurMoyen2));
    }
    return i;
}

QImage Agrandissement()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(1, 1, 10, 12, C(O.CouleurLight), C(O.CouleurFoncee));
    p.Disque(8, 8, 6, 6, C(O.CouleurMoyen1));
    p.Ligne(13, 13, 15, 15, C(O.CouleurSombre), 2);
    return i;
}

QImage ChoixFamille()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Disque(1, 1, 6, 6, C(O.CouleurMoyen1));
    p.Disque(9, 1, 6, 6, C(O.CouleurFoncee));
    p.Disque(5, 9, 6, 6, C(O.CouleurMoyen2));
    return i;
}

// A page (portrait 24 x 32 or landscape 32 x 24) cut in APanneaux panes.
QImage Impression(bool APortrait, int APanneaux, bool AHorizontal)
{
    QImage i = Toile(32, 32);
    Pinceau p(&i);
    const QRect page = APortrait ? QRect(4, 0, 24, 32) : QRect(0, 4, 32, 24);
    p.Rect(page.x(), page.y(), page.width(), page.height(), Blanc, C(O.CouleurSombre));
    // Horizontal cuts add rows and vertical cuts add columns. With six panes the flag picks 2
    // columns by 3 rows or 3 by 2; with one or four it changes nothing. An unlisted count falls to
    // the default and gives a single pane.
    int cols = 1, lignes = 1;
    switch (APanneaux) {
    case 2: (AHorizontal ? lignes : cols) = 2; break;
    case 3: (AHorizontal ? lignes : cols) = 3; break;
    case 4: cols = lignes = 2; break;
    case 6:
        cols = AHorizontal ? 2 : 3;
        lignes = AHorizontal ? 3 : 2;
        break;
    default: break;
    }
    // The zone keeps a margin of two pixels inside the page, which leaves 20 by 28 in portrait.
    const QRect zone = page.adjusted(2, 2, -2, -2);
    // Whole division, so a remainder stays blank at the right or bottom. In portrait, three rows
    // of 28 / 3 = 9 use 27 of the 28 pixels. Each pane is then drawn one pixel short of its step,
    // which makes the white gap between neighbours: four panes step by 10 by 14 and measure 9 by
    // 13.
    const int w = zone.width() / cols, h = zone.height() / lignes;
    for (int c = 0; c < cols; ++c)
        for (int l = 0; l < lignes; ++l)
            p.Rect(zone.x() + c * w, zone.y() + l * h, w - 1, h - 1, C(O.CouleurLegere), C(O.CouleurMoyen2));
    return i;
}

// ------------------------------------------------------------ title-band strips

// Six 18 by 18 cells for the flat image buttons: normal, disabled, pressed,
// down, hot, down and hot; the glyph greyed when disabled and moved one
// pixel when pressed or down.
QImage BandeBoutons(const QImage& AGlyphe, int ACote = 18)
{
    QImage i = Toile(6 * ACote, ACote);
    Pinceau p(&i);
    // clFuchsia here means no face at all: the normal and disabled cells keep the transparent
    // background and show only the glyph. The order of the six values is the order of the cells in
    // the strip.
    const TColor fonds[6] = {clFuchsia, clFuchsia, O.CouleurMoyen2, O.CouleurMoyen1, O.CouleurClaire, O.CouleurMoyen2};
    for (int k = 0; k < 6; ++k) {
        const int x = k * ACote;
        if (fonds[k] != clFuchsia)
            p.Rect(x, 0, ACote, ACote, C(fonds[k]), C(O.CouleurSombre));
        // The glyph starts one pixel in, or two when pressed or down, so its side must be at most
        // ACote - 2. A 16-pixel glyph in an 18-pixel cell covers 1 to 16 or 2 to 17. A larger one
        // would run into the next cell and, in the sixth, off the image.
        const int d = (k == 2 || k == 3 || k == 5) ? 2 : 1;
        for (int y = 0; y < AGlyphe.height(); ++y)
            for (int gx = 0; gx < AGlyphe.width(); ++gx) {
                const QRgb px = AGlyphe.pixel(gx, y);
                // Copied pixel by pixel so that the glyph's background can be left out; drawing it
                // whole would lay magenta over the cell's face. The mask drops the alpha byte, so
                // only the colour is compared.
                if ((px & 0xFFFFFF) == (Magenta.rgb() & 0xFFFFFF))
                    continue;
                QColor c = QColor::fromRgb(px);
                // The disabled cell keeps two greys, split at half brightness. A white part
                // becomes C0C0C0 and a black one 808080, so the inner drawing of a glyph stays
                // readable.
                if (k == 1)
                    c = qGray(px) < 128 ? Gris : C(0xC0C0C0);
                i.setPixelColor(x + d + gx, d + y, c);
            }
    }
    return i;
}

QImage FenetreTaille(bool AMaximiser)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    if (AMaximiser) {
        p.Rect(2, 2, 12, 12, C(O.CouleurLight), C(O.CouleurSombre));
        // The thick bar at the top stands for a title bar. In the other variant the front window
        // is painted second so that it hides part of the one behind, and only the front one gets a
        // bar.
        p.fillRect(3, 3, 10, 2, C(O.CouleurSombre));
    } else {
        p.Rect(5, 1, 10, 9, C(O.CouleurLight), C(O.CouleurSombre));
        p.Rect(1, 6, 10, 9, C(O.CouleurLight), C(O.CouleurSombre));
        p.fillRect(2, 7, 8, 2, C(O.CouleurSombre));
    }
    return i;
}

QImage BasculeCours()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(1, 2, 14, 12, C(O.CouleurLight), C(O.CouleurSombre));
    for (int y : {5, 8, 11})
        p.Ligne(3, y, 12, y, C(O.CouleurFoncee));
    return i;
}

// A small warning: a yellow triangle with an exclamation mark.
QImage AttentionPetit()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    // The black shape goes first and the smaller yellow one over it, which leaves the outline. The
    // polygons have no pen, so the border exists only through this order.
    p.Poly({{7, 0}, {8, 0}, {15, 14}, {15, 15}, {0, 15}, {0, 14}}, Noir);
    p.Poly({{7, 3}, {8, 3}, {13, 13}, {2, 13}}, C(0x00FFFF));
    p.fillRect(7, 5, 2, 5, Noir);
    p.fillRect(7, 11, 2, 2, Noir);
    return i;
}

// The title band's buttons and the Caps Lock warning, added to the named
// pictures.
void AjouterImagesBoutons(std::map<QString, Dessin>& m)
{
    // Replaces the plain 16 x 16 glyph of each listed name by its strip. The plain entry must
    // already be in the map, since at() throws on a name it lacks; ImagesNommees therefore calls
    // this after its own entries. Each name must be listed once, as a second pass would treat the
    // strip itself as a glyph.
    for (const QString& nom : NomsImagesBandeauTitre()) {
        // A copy of the function, taken before the entry is overwritten. The new function holds
        // that copy, so it calls the old drawing and not itself.
        const Dessin glyphe = m.at(nom);
        m[nom] = [glyphe] { return BandeBoutons(glyphe()); };
    }
    m["FenetreTailleMaximiser"] = [] { return BandeBoutons(FenetreTaille(true)); };
    m["FenetreTaillePersonnalisee"] = [] { return BandeBoutons(FenetreTaille(false)); };
    m["BasculeCoursPourBandeauTitre"] = [] { return BandeBoutons(BasculeCours()); };
    m["AttentionPetit"] = AttentionPetit;
}

// The icons of the message boxes' title bands: a green disc with an "i"
// and a blue disc with a question mark, 16 x 16.
QImage IconeMessage(bool AQuestion)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    // A dark disc with a lighter one inset by a pixel, which gives a thin rim. The tints are fixed
    // numbers and not taken from the reference set.
    p.Disque(0, 0, 16, 16, AQuestion ? C(0x993333) : C(0x336633));
    p.Disque(1, 1, 14, 14, AQuestion ? C(0xCC6666) : C(0x66AA66));
    if (AQuestion) {
        // The question mark is built from five blocks, top to bottom: the upper bar, the
        // right-hand curve, the turn back to the middle, the stem and, after an empty row at y =
        // 10, the dot.
        p.fillRect(6, 3, 4, 2, Blanc);
        p.fillRect(9, 4, 2, 3, Blanc);
        p.fillRect(7, 7, 3, 2, Blanc);
        p.fillRect(7, 9, 2, 1, Blanc);
        p.fillRect(7, 11, 2, 2, Blanc);
    } else {
        p.fillRect(7, 3, 2, 2, Blanc);
        p.fillRect(7, 6, 2, 7, Blanc);
        p.fillRect(6, 12, 4, 1, Blanc);
    }
    return i;
}

// The ticks of the image cache (menus and lists): a green tick and a red
// cross, each also in grey for a disabled choice; 16 x 16 on magenta.
QImage Coche(bool ACroix, bool AGrise)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    const QColor fonce = AGrise ? Gris : (ACroix ? C(0x0000C0) : C(0x008000));
    const QColor clair = AGrise ? C(0xC0C0C0) : (ACroix ? C(0x4040FF) : C(0x00C000));
    if (ACroix) {
        // Both dark strokes are drawn before the light ones. If each arm were finished in turn,
        // the second dark stroke would cut the light core of the first where they cross.
        p.Ligne(3, 3, 12, 12, fonce, 3);
        p.Ligne(3, 12, 12, 3, fonce, 3);
        p.Ligne(3, 3, 12, 12, clair, 1);
        p.Ligne(3, 12, 12, 3, clair, 1);
    } else {
        // The light tick lies inside the dark one, so the dark shape remains visible as its
        // outline. The grey variant uses the same shapes with other colours.
        p.Poly({{1, 8}, {4, 5}, {6, 8}, {12, 1}, {15, 4}, {6, 14}}, fonce);
        p.Poly({{3, 8}, {4, 7}, {6, 10}, {12, 3}, {13, 4}, {6, 12}}, clair);
    }
    return i;
}

// The skinned list's action buttons: 16 x 16 glyphs on six-cell strips, and
// the 15 x 15 level buttons in the tints of the reference set.
QImage Clef()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Disque(1, 1, 8, 8, C(O.CouleurFoncee));
    p.Disque(3, 3, 4, 4, C(O.CouleurLight));
    // The shaft starts inside the ring drawn above and overlaps its rim, so the two join without a
    // gap. The short stroke that follows crosses it near the end as the bit.
    p.Ligne(7, 7, 14, 14, C(O.CouleurFoncee), 2);
    p.Ligne(11, 13, 13, 11, C(O.CouleurFoncee), 2);
    return i;
}

QImage Poubelle()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.fillRect(2, 2, 12, 2, C(O.CouleurFoncee));
    p.fillRect(6, 0, 4, 2, C(O.CouleurFoncee));
    p.Rect(3, 4, 10, 11, C(O.CouleurMoyen1), C(O.CouleurFoncee));
    for (int x : {5, 8, 10})
        p.fillRect(x, 6, 1, 7, C(O.CouleurSombre));
    return i;
}

QImage Copier()
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    p.Rect(1, 1, 9, 11, C(O.CouleurLight), C(O.CouleurFoncee));
    // The second sheet covers part of the first, and the text lines below are placed on this front
    // sheet only.
    p.Rect(6, 4, 9, 11, Blanc, C(O.CouleurSombre));
    for (int y : {7, 9, 11})
        p.fillRect(8, y, 5, 1, C(O.CouleurMoyen2));
    return i;
}

QImage BandeCumul(TColor ATeinte, bool ASans)
{
    // Six cells of 15 pixels, in the same order of states as BandeBoutons: cell 1 is disabled and
    // gets a grey face, while cells 2, 3 and 5 are the sunken ones.
    QImage i = Toile(90, 15);
    Pinceau p(&i);
    for (int k = 0; k < 6; ++k) {
        const int x = k * 15;
        const bool enfonce = k == 2 || k == 3 || k == 5;
        p.Rect(x, 0, 15, 15, k == 1 ? C(0xC0C0C0) : C(ATeinte), enfonce ? C(O.CouleurSombre) : C(O.CouleurFoncee));
        // A sunken cell gets a second frame one pixel inside the first, so it differs from a
        // raised one even when the tint itself is dark.
        if (enfonce)
            p.Rect(x + 1, 1, 13, 13, C(ATeinte), C(O.CouleurMoyen2));
        // The slash runs from the lower left to the upper right of every cell, over its face, and
        // marks the variant without a level.
        if (ASans)
            p.Ligne(x + 4, 10, x + 10, 4, C(O.CouleurSombre));
    }
    return i;
}

// The endless gauge's square: 13 x 13 so that the gauge keeps its 17
// pixels; one dominant colour (the gauge's default red) that the gauge may
// recolour, a lighter top and a darker bottom.
QImage CarreJauge()
{
    QImage i = Toile(13, 13);
    Pinceau p(&i);
    // Two overlapping bars, one 11 wide and 13 high, the other 13 wide and 11 high. Together they
    // fill the square except its four corner pixels, which stay transparent and round it off.
    p.fillRect(1, 0, 11, 13, C(0x0000FF));
    p.fillRect(0, 1, 13, 11, C(0x0000FF));
    p.fillRect(2, 1, 9, 2, C(0x6666FF));
    p.fillRect(2, 10, 9, 2, C(0x0000B0));
    return i;
}

// The waiting logo: an hourglass in the reference set's tints, sand running.
QImage LogoPatience()
{
    QImage i = Toile(48, 48);
    Pinceau p(&i);
    const QColor bois = C(O.CouleurSombre), verre = C(O.CouleurLight), sable = C(0x3399CC);
    p.fillRect(8, 3, 32, 4, bois);
    p.fillRect(8, 41, 32, 4, bois);
    // The dark outline of both bulbs in one polygon, narrowing to a neck between x = 22 and 26.
    // The glass is laid over it slightly smaller, so that a dark edge is left all round.
    p.Poly({{11, 7}, {37, 7}, {26, 23}, {26, 25}, {37, 41}, {11, 41}, {22, 25}, {22, 23}}, C(O.CouleurFoncee));
    p.Poly({{13, 8}, {35, 8}, {25, 23}, {25, 25}, {35, 40}, {13, 40}, {23, 25}, {23, 23}}, verre);
    p.Poly({{17, 14}, {31, 14}, {25, 22}, {23, 22}}, sable);
    // The falling stream covers rows 23 to 34 and meets the heap, whose top is at 35.
    p.fillRect(23, 23, 2, 12, sable);
    p.Poly({{15, 40}, {33, 40}, {29, 35}, {19, 35}}, sable);
    // The side posts come last and cover the outer edges of the bulbs.
    p.fillRect(10, 7, 2, 34, bois);
    p.fillRect(36, 7, 2, 34, bois);
    return i;
}

// The padlock of the relay's lock button: open while the administration is
// free, closed while it is locked.
QImage Cadenas(bool AFerme)
{
    QImage i = Toile(16, 16);
    Pinceau p(&i);
    const QColor anse = C(O.CouleurSombre);
    // The shackle: closed, both legs reach the body; open, the left one
    // stops short of it.
    p.fillRect(4, 0, 8, 2, anse);
    p.fillRect(10, 0, 2, 8, anse);
    // The body starts at row 7. A leg of 8 pixels ends on that row and joins it, while a leg of 4
    // ends on row 3 and leaves the gap that shows the lock open.
    p.fillRect(4, 0, 2, AFerme ? 8 : 4, anse);
    p.Rect(2, 7, 12, 9, C(O.CouleurLight), C(O.CouleurSombre));
    p.fillRect(7, 10, 2, 3, C(O.CouleurSombre));
    return i;
}

// The about box's product picture, 391 wide, in the reference set's colours
// only (the box recolours it to its own set): a band with the relay between clients and a server (network), or one
// workstation (single post).
QImage AProposSorv(bool AReseau)
{
    // Filled with a colour of the set and not with magenta, because this picture has no
    // transparent part.
    QImage i(391, 110, QImage::Format_RGB32);
    i.fill(C(O.CouleurLight));
    Pinceau p(&i);
    for (int k = 0; k < 6; ++k)
        p.fillRect(0, 80 + 5 * k, 391, 5, C(k % 2 ? O.CouleurMoyen1 : O.CouleurMoyen2));
    p.Rect(0, 0, 391, 110, QColor(0, 0, 0, 0), C(O.CouleurSombre));
    p.fillRect(1, 1, 389, 78, C(O.CouleurLight));
    // One workstation with (x, y) as the top left of its screen: a screen of 28 by 20, a foot
    // centred under it and a wider base. It is 27 pixels high in all.
    const auto poste = [&](int x, int y) {
        p.Rect(x, y, 28, 20, C(O.CouleurLegere), C(O.CouleurSombre));
        p.fillRect(x + 10, y + 20, 8, 4, C(O.CouleurSombre));
        p.fillRect(x + 4, y + 24, 20, 3, C(O.CouleurSombre));
    };
    if (AReseau) {
        for (int k = 0; k < 3; ++k) {
            poste(30, 8 + 24 * k);
            // The links are drawn before the relay's disc, so that the disc covers the ends which
            // meet at its left edge.
            p.Ligne(60, 18 + 24 * k, 170, 40, C(O.CouleurFoncee), 2);
        }
        p.Disque(170, 22, 40, 40, C(O.CouleurSombre));
        p.Disque(176, 28, 28, 28, C(O.CouleurClaire));
        p.Ligne(210, 42, 300, 42, C(O.CouleurFoncee), 2);
        p.Rect(300, 10, 44, 64, C(O.CouleurMoyen1), C(O.CouleurSombre));
        for (int y : {20, 32, 44, 56})
            p.fillRect(308, y, 28, 4, C(O.CouleurSombre));
    } else {
        poste(180, 20);
    }
    return i;
}

// The relay window's own tints: its title band and its information band.
const QColor RelaisFonce(88, 44, 120);
// These three are plain QColor values in red, green, blue order. They do not come from the
// reference set, so a change to that set leaves the relay's pictures as they are.
const QColor RelaisMoyen(160, 120, 190);
const QColor RelaisLeger(230, 220, 240);

// A page button of the relay's title band, 80 x 26: the band's colour, the
// page's glyph at the left, the rest left plain for the button's white text.
QImage BandeauRelais(int APage)
{
    QImage i(80, 26, QImage::Format_RGB32);
    i.fill(RelaisFonce);
    Pinceau p(&i);
    // The glyph of each page must fit this tile, which covers 2 to 23 in both directions. The
    // drawings below are placed in the coordinates of the whole button, not of the tile.
    p.Rect(2, 2, 22, 22, RelaisMoyen, RelaisLeger);
    const QColor blanc = Blanc;
    const QColor sombre = RelaisFonce;
    switch (APage) {
    case 0: // connected users: two heads and shoulders
        p.Disque(6, 5, 6, 6, sombre);
        p.fillRect(5, 12, 8, 8, sombre);
        // The second figure is painted after the first and overlaps it, so the white one stands in
        // front.
        p.Disque(13, 7, 6, 6, blanc);
        p.fillRect(12, 14, 8, 7, blanc);
        break;
    case 1: // connection parameters: two posts linked
        p.Rect(5, 6, 7, 6, blanc, sombre);
        p.Rect(14, 14, 7, 6, blanc, sombre);
        p.Ligne(8, 12, 8, 17, sombre);
        p.Ligne(8, 17, 14, 17, sombre);
        break;
    default: // security parameters: a shield
        p.Poly({{7, 5}, {19, 5}, {19, 13}, {13, 21}, {7, 13}}, blanc);
        // Covers the right half of the white shield, slightly inset, so that a white edge remains
        // round the dark part.
        p.Poly({{13, 7}, {17, 7}, {17, 13}, {13, 18}}, sombre);
        break;
    }
    return i;
}

// The relay window's welcome picture, for its page area: clients on the
// left, the relay in the middle, the main server on the right.
QImage AccueilRelais()
{
    QImage i(792, 424, QImage::Format_RGB32);
    i.fill(RelaisLeger);
    Pinceau p(&i);
    // Eight bands of 10 pixels fill the bottom exactly, from 344 to 424. The even ones have the
    // background's own colour, so only four stripes are seen.
    for (int k = 0; k < 8; ++k)
        p.fillRect(0, 344 + 10 * k, 792, 10, k % 2 ? RelaisMoyen : RelaisLeger);
    const auto poste = [&](int x, int y) {
        p.Rect(x, y, 70, 48, C(0x33CCFF), RelaisFonce);
        p.fillRect(x + 27, y + 48, 16, 8, RelaisFonce);
        p.fillRect(x + 12, y + 56, 46, 6, RelaisFonce);
    };
    // The four clients stand at y = 30, 106, 182 and 258. Each is 62 high, so the last ends at
    // 320, above the stripes. The links converge on (330, 170), and the disc drawn afterwards
    // covers their ends.
    for (int k = 0; k < 4; ++k) {
        poste(60, 30 + 76 * k);
        p.Ligne(140, 60 + 76 * k, 330, 170, RelaisFonce, 3);
    }
    p.Disque(330, 110, 130, 130, RelaisFonce);
    p.Disque(348, 128, 94, 94, RelaisMoyen);
    p.Disque(372, 152, 46, 46, Blanc);
    p.Ligne(460, 175, 600, 175, RelaisFonce, 3);
    p.Rect(600, 60, 110, 230, RelaisMoyen, RelaisFonce);
    // Seven slots, at y = 85, 115 and so on up to 265, all within the server's body, which ends at
    // 290.
    for (int y = 85; y < 270; y += 30)
        p.fillRect(620, y, 70, 10, RelaisFonce);
    return i;
}

void AjouterImagesRelais(std::map<QString, Dessin>& m)
{
    // The keys become file names and must match the names main asks of TGestionSkinRelais. A
    // missing one stops the run before any picture is written.
    m["BandeauRelaisConnectes"] = [] { return BandeauRelais(0); };
    m["BandeauRelaisConnexion"] = [] { return BandeauRelais(1); };
    m["BandeauRelaisSecurite"] = [] { return BandeauRelais(2); };
    m["AccueilSorvRelais"] = AccueilRelais;
    m["VerrouillerApplication"] = [] { return BandeBoutons(Cadenas(false)); };
    m["VerrouillerApplicationDeverrouiller"] = [] { return BandeBoutons(Cadenas(true)); };
    m["AProposSorvReseau"] = [] { return AProposSorv(true); };
    m["AProposSorvMonoposte"] = [] { return AProposSorv(false); };
}

void AjouterImagesPatience(std::map<QString, Dessin>& m)
{
    m["ImageJaugeInfinie"] = CarreJauge;
    m["LogoKorvaneFairePatienter"] = LogoPatience;
}

void AjouterImagesMessages(std::map<QString, Dessin>& m)
{
    m["MessageInformationIcone"] = [] { return IconeMessage(false); };
    m["MessageConfirmationIcone"] = [] { return IconeMessage(true); };
    m["CocheVerte"] = [] { return Coche(false, false); };
    m["CocheGrise"] = [] { return Coche(false, true); };
    m["CocheCroixRouge"] = [] { return Coche(true, false); };
    m["CocheCroixGrise"] = [] { return Coche(true, true); };
}

void AjouterImagesListe(std::map<QString, Dessin>& m)
{
    // Buttons of the 17-pixel panel: 15-pixel cells, glyphs brought to 12.
    const auto liste = [](const QImage& g) {
        // Fast scaling only picks existing pixels, so each result is still an exact colour. Smooth
        // scaling would blend the glyph's edges with magenta, and BandeBoutons would take those
        // mixed pixels for part of the drawing. Twelve pixels plus the offset of two stay inside a
        // cell of 15.
        return BandeBoutons(g.scaled(12, 12, Qt::IgnoreAspectRatio, Qt::FastTransformation), 15);
    };
    // The helper is a local object, so the stored functions take it by value. They run much later,
    // from main, when a reference to it would no longer be valid.
    m["ClefPourListe"] = [=] { return liste(Clef()); };
    m["CrayonPourListe"] = [=] { return liste(Crayon()); };
    m["PoubellePourListe"] = [=] { return liste(Poubelle()); };
    m["DeployerPourListeBouton"] = [=] { return liste(Deployer(true)); };
    // A blank canvas has no pixel to copy, so this strip holds only the faces of the four framed
    // states.
    m["BtnListeVide"] = [=] { return liste(Toile(16, 16)); };
    m["CopierPourListe"] = [=] { return liste(Copier()); };
    m["CumulLight"] = [] { return BandeCumul(O.CouleurLight, false); };
    m["CumulClair"] = [] { return BandeCumul(O.CouleurClaire, false); };
    m["CumulMoyen"] = [] { return BandeCumul(O.CouleurMoyen1, false); };
    m["CumulFonce"] = [] { return BandeCumul(O.CouleurFoncee, false); };
    m["CumulSombre"] = [] { return BandeCumul(O.CouleurSombre, false); };
    m["CumulSans"] = [] { return BandeCumul(O.CouleurLight, true); };
}

// Holds functions and not images: nothing is painted until main calls an entry. The keys are used
// as file names letter for letter, so their odd capitals and the leading plus signs must be kept.
// Assigning a key twice silently replaces the first drawing.
std::map<QString, Dessin> ImagesNommees()
{
    std::map<QString, Dessin> m;
    m["CroixPourFermetureFenetre"] = Croix;
    m["MonsieurFiche"] = [] { return Personnage(true); };
    m["OutilsPourBandeauTitre"] = Outils;
    m["PhotoPourBandeauTitre"] = Photo;
    m["ContactPourBandeauTitre"] = Contact;
    m["PunaisePourBandeauTitre"] = Punaise;
    m["AssistantSaisieAppreciation"] = Assistant;
    m["PleinEcranPourBandeauTitre"] = PleinEcran;
    m["+AjoutItem"] = [] { return Signe(true); };
    m["+RetraitItem"] = [] { return Signe(false); };
    m["BtnVide"] = [] { return Bouton(0); };
    m["Btn3Points"] = [] { return Bouton(3); };
    m["ModifEnMultiSelection"] = MultiSelection;
    m["FlecheVersLeHautPourListe"] = [] { return Fleche(true); };
    m["FlecheVersLeBasPourListe"] = [] { return Fleche(false); };
    m["crayon"] = Crayon;
    m["DeployerDetailLigne"] = [] { return Deployer(false); };
    m["DeployerPourListe"] = [] { return Deployer(true); };
    m["TriCurseur"] = TriCurseur;
    m["SystemeListe"] = [] { return Systeme(false); };
    m["SystemeParametres"] = [] { return Systeme(true); };
    m["AgrandissementFicheCours"] = Agrandissement;
    m["choixFamille"] = ChoixFamille;
    // Has to come after the assignments above, because it looks up the title-band glyphs there in
    // order to wrap them.
    AjouterImagesBoutons(m);
    AjouterImagesMessages(m);
    AjouterImagesListe(m);
    AjouterImagesPatience(m);
    AjouterImagesRelais(m);
    // Gives sixteen pictures, eight for each orientation. One and four panes look the same
    // whichever way the page is cut, so their names carry no direction; the others do, as in
    // Impportrait2SorvHorizontal. The loop variables are captured by value because the functions
    // outlive the loops.
    for (bool portrait : {true, false}) {
        const QString base = portrait ? QStringLiteral("Impportrait") : QStringLiteral("ImpPaysage");
        for (int n : {1, 4})
            m[base + QString::number(n) + QStringLiteral("Sorv")] = [=] { return Impression(portrait, n, false); };
        for (int n : {2, 3, 6})
            for (bool h : {true, false})
                m[base + QString::number(n) + QStringLiteral("Sorv") + (h ? "Horizontal" : "Vertical")] =
                    [=] { return Impression(portrait, n, h); };
    }
    return m;
}

// ------------------------------------------------------------ skin sheets

// A face of a button: light to dark vertical bands, a dark frame with its
// corner pixels left transparent.
void Face(Pinceau& p, const QRect& r, const QList<TColor>& bandes, TColor bord)
{
    const int n = int(bandes.size());
    for (int k = 0; k < n; ++k) {
        // Both edges come from the same formula, so each band starts where the last one ended and
        // rounding leaves no gap. With a height of 16 and three bands, the 14 inner rows are cut
        // at 0, 4, 9 and 14, which gives heights of 4, 5 and 5. The colours are listed from top to
        // bottom.
        const int y0 = r.y() + 1 + k * (r.height() - 2) / n, y1 = r.y() + 1 + (k + 1) * (r.height() - 2) / n;
        p.fillRect(r.x() + 1, y0, r.width() - 2, y1 - y0, C(bandes[k]));
    }
    p.setPen(C(bord));
    // Without this, a brush left by an earlier Poly or Disque would fill the frame and cover the
    // bands.
    p.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height.
    // The reduction keeps the frame inside r and out of the next cell of the sheet.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // These pixels only vanish if the manifest entry names FF00FF as transparent, so each entry
    // whose cells come from Face carries that key.
    for (QPoint c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        p.fillRect(QRect(c, QSize(1, 1)), Magenta);
}

// One sheet of the skin. nom is the key that the manifest's entries quote as "picture", and
// fichier is the bare file name, relative to the folder that holds skin.json.
struct Feuille {
    QString nom, fichier;
    QImage image;
};

// A rectangle in the manifest's form: x, y, width, height, in pixels of the sheet.
QJsonArray R(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
// Writes the TColor number as it stands, in six upper-case digits with leading zeros. The digits
// therefore follow TColor's order, with red in the last two.
QString Hex(TColor c) { return QStringLiteral("%1").arg(uint(c), 6, 16, QLatin1Char('0')).toUpper(); }

// Each block draws a sheet, appends it, then appends the entries describing it. The rectangles are
// written twice, once in the drawing calls and once in the entry, so a cell that is moved or
// resized must be changed in both places. A sheet is stored by value, so finish drawing before
// appending it.
void Skin(QList<Feuille>& feuilles, QJsonArray& entrees)
{
    // Buttons: normal, hot, pressed, disabled, side by side.
    {
        QImage i = Toile(300, 26);
        Pinceau p(&i);
        Face(p, QRect(0, 0, 75, 26), {O.CouleurLight, O.CouleurLegere, O.CouleurClaire}, O.CouleurFoncee);
        Face(p, QRect(75, 0, 75, 26), {O.CouleurLegere, O.CouleurClaire, O.CouleurMoyen1}, O.CouleurSombre);
        // Pressed uses hot's kind of tints in the opposite order, darkest at the top, which makes
        // the face look sunken.
        Face(p, QRect(150, 0, 75, 26), {O.CouleurMoyen1, O.CouleurClaire, O.CouleurLegere}, O.CouleurSombre);
        Face(p, QRect(225, 0, 75, 26), {0xF2F2F2, 0xE5E5E5}, 0xB3B3B3);
        feuilles.append({"BUTTON", "button.png", i});
        // The client area is counted from the corner of one cell, not of the sheet: a margin of 4
        // on each side of 75 by 26 leaves 67 by 18.
        entrees.append(QJsonObject{
            {"name", "button"}, {"kind", "button"}, {"picture", "BUTTON"},
            {"rects", QJsonObject{{"normal", R({0, 0, 75, 26})}, {"hot", R({75, 0, 75, 26})},
                                  {"pressed", R({150, 0, 75, 26})}, {"disabled", R({225, 0, 75, 26})}}},
            {"client", R({4, 4, 67, 18})}, {"resize", 1}, {"transparent", "FF00FF"},
            {"font", QJsonObject{{"name", NomPoliceArial}, {"size", 8}, {"bold", false}}},
            {"colours", QJsonObject{{"normal", "000000"}, {"hot", Hex(O.CouleurSombre)},
                                    {"pressed", Hex(O.CouleurSombre)}}}});
    }
    // Scroll bars: track, thumb, arrow buttons (up, down, left, right).
    {
        QImage i = Toile(96, 16);
        Pinceau p(&i);
        p.fillRect(0, 0, 16, 16, C(O.CouleurLight));
        Face(p, QRect(16, 0, 16, 16), {O.CouleurClaire, O.CouleurMoyen1}, O.CouleurFoncee);
        // The order of k must match the order of the shapes in fleches and of the rectangles
        // below: up, down, left, right, from x = 32 on.
        for (int k = 0; k < 4; ++k) {
            const QRect r(32 + 16 * k, 0, 16, 16);
            Face(p, r, {O.CouleurLegere}, O.CouleurMoyen2);
            // The centre of an even-sized cell rounds down. For the first arrow cell, from 32 to
            // 47, it is (39, 7), so the up arrow has its tip at (39, 4) and its base from 35 to 43
            // on y = 9.
            const QPoint c = r.center();
            const QList<QList<QPoint>> fleches = {
                {{c.x(), c.y() - 3}, {c.x() + 4, c.y() + 2}, {c.x() - 4, c.y() + 2}},
                {{c.x() - 4, c.y() - 2}, {c.x() + 4, c.y() - 2}, {c.x(), c.y() + 3}},
                {{c.x() - 3, c.y()}, {c.x() + 2, c.y() - 4}, {c.x() + 2, c.y() + 4}},
                {{c.x() + 3, c.y()}, {c.x() - 2, c.y() - 4}, {c.x() - 2, c.y() + 4}}};
            p.Poly(fleches[k], C(O.CouleurSombre));
        }
        feuilles.append({"SCROLLBAR", "scrollbar.png", i});
        const QJsonObject rects{{"track", R({0, 0, 16, 16})},    {"thumb", R({16, 0, 16, 16})},
                                {"up", R({32, 0, 16, 16})},      {"down", R({48, 0, 16, 16})},
                                {"left", R({64, 0, 16, 16})},    {"right", R({80, 0, 16, 16})}};
        // Both directions share one picture and the same six rectangles, and differ only in the
        // entry's name.
        for (const char* nom : {"hscrollbar", "vscrollbar"})
            entrees.append(QJsonObject{{"name", nom}, {"kind", "scrollbar"}, {"picture", "SCROLLBAR"},
                                       {"rects", rects}, {"resize", 1}, {"transparent", "FF00FF"},
                                       {"values", QJsonObject{{"size", 16}}}});
    }
    // Gauge: frame and bar.
    {
        QImage i = Toile(64, 32);
        Pinceau p(&i);
        p.Rect(0, 0, 64, 16, C(O.CouleurLight), C(O.CouleurMoyen2));
        // The bar lies directly under the frame in the same sheet. The frame's client area leaves
        // two pixels on each side, 60 by 12 in all.
        Face(p, QRect(0, 16, 64, 16), {O.CouleurMoyen1, O.CouleurMoyen2, O.CouleurFoncee}, O.CouleurFoncee);
        feuilles.append({"GAUGE", "gauge.png", i});
        entrees.append(QJsonObject{{"name", "gauge"}, {"kind", "gauge"}, {"picture", "GAUGE"},
                                   {"rects", QJsonObject{{"frame", R({0, 0, 64, 16})}, {"bar", R({0, 16, 64, 16})}}},
                                   {"client", R({2, 2, 60, 12})}, {"resize", 2}, {"transparent", "FF00FF"},
                                   {"font", QJsonObject{{"name", NomPoliceArial}, {"size", 8}}},
                                   {"colours", QJsonObject{{"normal", "000000"}}}});
    }
    // Edit, combo and list boxes share one framed field; the combo's button
    // sits at its right.
    {
        QImage i = Toile(96, 21);
        Pinceau p(&i);
        p.Rect(0, 0, 64, 21, Blanc, C(O.CouleurMoyen2));
        p.Rect(64, 0, 16, 21, C(O.CouleurLegere), C(O.CouleurMoyen2));
        p.Poly({{68, 8}, {76, 8}, {72, 13}}, C(O.CouleurSombre));
        p.Rect(80, 0, 16, 21, C(0xF2F2F2), C(0xB3B3B3));
        feuilles.append({"FIELD", "field.png", i});
        // The three cells cover the sheet completely and no magenta is left, so these entries need
        // no transparent colour.
        for (auto [nom, genre] : {std::pair{"edit", "edit"}, {"combobox", "combobox"}, {"listbox", "listbox"}})
            entrees.append(QJsonObject{{"name", nom}, {"kind", genre}, {"picture", "FIELD"},
                                       {"rects", QJsonObject{{"normal", R({0, 0, 64, 21})},
                                                             {"button", R({64, 0, 16, 21})},
                                                             {"disabled", R({80, 0, 16, 21})}}},
                                       {"client", R({3, 3, 58, 15})}, {"resize", 1},
                                       {"font", QJsonObject{{"name", NomPoliceArial}, {"size", 8}}},
                                       {"colours", QJsonObject{{"normal", "000000"}, {"disabled", "737373"}}}});
    }
    // Tabs (normal, hot, active) and the page behind them.
    {
        QImage i = Toile(240, 24);
        Pinceau p(&i);
        Face(p, QRect(0, 0, 80, 24), {O.CouleurLegere, O.CouleurClaire}, O.CouleurMoyen2);
        Face(p, QRect(80, 0, 80, 24), {O.CouleurLight, O.CouleurLegere}, O.CouleurFoncee);
        // The active tab has a single flat tint, the lightest, where the other two are shaded.
        Face(p, QRect(160, 0, 80, 24), {O.CouleurLight}, O.CouleurFoncee);
        feuilles.append({"TAB", "tab.png", i});
        entrees.append(QJsonObject{{"name", "tab"}, {"kind", "tab"}, {"picture", "TAB"},
                                   {"rects", QJsonObject{{"normal", R({0, 0, 80, 24})}, {"hot", R({80, 0, 80, 24})},
                                                         {"active", R({160, 0, 80, 24})}}},
                                   {"client", R({4, 4, 72, 16})}, {"resize", 2}, {"transparent", "FF00FF"},
                                   {"font", QJsonObject{{"name", NomPoliceArial}, {"size", 8}, {"bold", true}}},
                                   {"colours", QJsonObject{{"normal", "000000"}, {"active", Hex(O.CouleurSombre)}}}});
    }
    // Check boxes and radio buttons (off, on) and the bullet of titles; the
    // calendar's day cells.
    {
        // Seven slots, each starting on a multiple of 16. The boxes and radio buttons are 13 wide
        // and the bullet 8, and what is left of their slots stays magenta. The rectangles in the
        // four entries below give these smaller sizes.
        QImage i = Toile(112, 16);
        Pinceau p(&i);
        p.Rect(0, 0, 13, 13, Blanc, C(O.CouleurFoncee));
        p.Rect(16, 0, 13, 13, Blanc, C(O.CouleurFoncee));
        p.Ligne(19, 6, 21, 9, C(O.CouleurSombre), 2);
        p.Ligne(21, 9, 26, 3, C(O.CouleurSombre), 2);
        p.Disque(32, 0, 13, 13, C(O.CouleurFoncee));
        p.Disque(33, 1, 11, 11, Blanc);
        p.Disque(48, 0, 13, 13, C(O.CouleurFoncee));
        p.Disque(49, 1, 11, 11, Blanc);
        p.Disque(52, 4, 5, 5, C(O.CouleurSombre));
        p.Disque(64, 0, 8, 8, C(O.CouleurMoyen2));
        p.Rect(80, 0, 16, 16, C(O.CouleurLight), C(O.CouleurClaire));
        p.Rect(96, 0, 16, 16, C(O.CouleurMoyen1), C(O.CouleurFoncee));
        feuilles.append({"CONTROLS", "controls.png", i});
        entrees.append(QJsonObject{{"name", "checkbox"}, {"kind", "checkbox"}, {"picture", "CONTROLS"},
                                   {"rects", QJsonObject{{"off", R({0, 0, 13, 13})}, {"on", R({16, 0, 13, 13})}}},
                                   {"transparent", "FF00FF"}});
        entrees.append(QJsonObject{{"name", "radiobutton"}, {"kind", "radiobutton"}, {"picture", "CONTROLS"},
                                   {"rects", QJsonObject{{"off", R({32, 0, 13, 13})}, {"on", R({48, 0, 13, 13})}}},
                                   {"transparent", "FF00FF"}});
        entrees.append(QJsonObject{{"name", "puce"}, {"kind", "bullet"}, {"picture", "CONTROLS"},
                                   {"rects", QJsonObject{{"normal", R({64, 0, 8, 8})}}}, {"transparent", "FF00FF"}});
        entrees.append(QJsonObject{{"name", "calendar"}, {"kind", "calendar"}, {"picture", "CONTROLS"},
                                   {"rects", QJsonObject{{"day", R({80, 0, 16, 16})}, {"today", R({96, 0, 16, 16})}}},
                                   {"font", QJsonObject{{"name", NomPoliceArial}, {"size", 8}}},
                                   {"colours", QJsonObject{{"normal", "000000"}, {"today", "FFFFFF"}}}});
    }
    // Masks keep their colours when the skin is recoloured.
    {
        QImage i = Toile(13, 13);
        Pinceau p(&i);
        // Covers the whole square, so this mask has no transparent pixel: white inside the disc,
        // black outside. It has the 13 pixels of a radio button's cell.
        p.fillRect(0, 0, 13, 13, Noir);
        p.Disque(0, 0, 13, 13, Blanc);
        feuilles.append({"RADIOMASK", "radiomask.png", i});
        QImage j = Toile(16, 16);
        Pinceau q(&j);
        q.Rect(0, 0, 16, 16, C(O.CouleurMoyen1), C(O.CouleurSombre));
        // Neither of these two sheets gets an entry. They reach the manifest only through its list
        // of pictures, which main builds from feuilles.
        feuilles.append({"CI_COINS", "ci_coins.png", j});
    }
}

// ------------------------------------------------------------ named cursors
// 32 x 32, magenta transparent, the arrow's tip at the hot spot (1, 1), and a
// mark at the bottom right telling the cursors apart.

QImage Fleche32()
{
    QImage i = Toile(32, 32);
    Pinceau p(&i);
    const QList<QPoint> contour = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}};
    p.Poly(contour, Noir);
    p.Poly({{2, 4}, {2, 14}, {5, 11}, {8, 18}, {8, 17}, {6, 11}, {9, 11}}, Blanc);
    // The hot spot's pixel is set directly, so that the tip is black whatever the two polygon
    // fills do with a pixel lying on a corner.
    i.setPixel(1, 1, Noir.rgb());
    return i;
}

// Draws the mouse body, then fills the chosen buttons. The dividing line at x = 23 leaves 5 pixels
// for the left button, 18 to 22, and 4 for the right, 24 to 27, since the frame takes column 28.
void Souris(Pinceau& p, bool AGauche, bool ADroite, const QColor& ABouton)
{
    p.Rect(17, 14, 12, 17, Blanc, Noir);
    p.Ligne(17, 20, 28, 20, Noir);
    p.Ligne(23, 14, 23, 20, Noir);
    if (AGauche)
        p.fillRect(18, 15, 5, 5, ABouton);
    if (ADroite)
        p.fillRect(24, 15, 4, 5, ABouton);
}

// Exactly one of dx and dy must be 1 or -1 and the other 0. The base lies two pixels behind the
// centre and the tip three ahead: centre (25, 26) pointing down gives a base on y = 24 from x = 21
// to 29 and a tip at (25, 29).
void Triangle(Pinceau& p, int cx, int cy, int dx, int dy, const QColor& c)
{
    // Pointing along (dx, dy).
    if (dx == 0)
        p.Poly({{cx - 4, cy - 2 * dy}, {cx + 4, cy - 2 * dy}, {cx, cy + 3 * dy}}, c);
    else
        p.Poly({{cx - 2 * dx, cy - 4}, {cx - 2 * dx, cy + 4}, {cx + 3 * dx, cy}}, c);
}

QColor CouleurPinceau(const QString& ANom)
{
    static const std::map<QString, QColor> t = {
        {"CurseurPinceau", Noir},
        {"CurseurPinceauBleu", QColor(0, 0, 255)},
        {"CurseurPinceauMagenta", QColor(200, 0, 200)},
        {"CurseurPinceauViolet", QColor(128, 0, 128)},
        {"CurseurPinceauBleuClair", QColor(128, 200, 255)},
        {"CurseurPinceauOrange", QColor(255, 128, 0)},
        {"CurseurPinceauRouge", QColor(255, 0, 0)},
        {"CurseurPinceauVert", QColor(0, 160, 0)},
        {"CurseurPinceauGris", Gris},
        {"CurseurPinceauBlanc", Blanc},
    };
    auto it = t.find(ANom);
    // An invalid colour tells Curseur that the name is not one of the brushes. Black is a valid
    // colour, so CurseurPinceau itself is still recognised.
    return it == t.end() ? QColor() : it->second;
}

QImage Curseur(int ANumero, const QString& ANom)
{
    // Every cursor starts from the same arrow, and the name then chooses the mark. The tests run
    // in order and the first that fits returns, so a new family has to be placed before any
    // broader test that would also accept its names.
    QImage i = Fleche32();
    Pinceau p(&i);
    const QColor fonce = C(O.CouleurFoncee), moyen = C(O.CouleurMoyen1);
    if (ANom == "CurseurClicDroit" || ANom == "CurseurDoubleClic" || ANom == "CurseurClic" ||
        ANom == "CurseurCliclong" || ANom == "CurseurCtrl+Clic") {
        // Only the right-click cursor lights the right button; the four others light the left one
        // and are told apart by the additions that follow.
        Souris(p, ANom != "CurseurClicDroit", ANom == "CurseurClicDroit", fonce);
        if (ANom == "CurseurDoubleClic")
            p.fillRect(18, 22, 10, 2, fonce);
        if (ANom == "CurseurCliclong")
            p.fillRect(18, 22, 10, 8, moyen);
        if (ANom == "CurseurCtrl+Clic")
            p.Rect(12, 22, 5, 5, moyen, Noir);
        return i;
    }
    if (const QColor c = CouleurPinceau(ANom); c.isValid()) {
        p.Ligne(27, 14, 21, 22, Noir, 2);
        p.Rect(15, 22, 8, 8, c, Noir);
        return i;
    }
    if (ANom.startsWith("CurseurFlecheAvecPoignee")) {
        p.Rect(16, 19, 5, 5, moyen, Noir);
        // The directions are read from the end of the name, and a double arrow sets two of them at
        // once. A name of this family with another ending shows the handle alone.
        const bool bas = ANom.endsWith("VersLeBas") || ANom.endsWith("DoubleVerticale");
        const bool haut = ANom.endsWith("VersLeHaut") || ANom.endsWith("DoubleVerticale");
        const bool droite = ANom.endsWith("VersLaDroite") || ANom.endsWith("DoubleHorizontale");
        const bool gauche = ANom.endsWith("VersLaGauche") || ANom.endsWith("DoubleHorizontale");
        if (bas)
            Triangle(p, 25, 26, 0, 1, Noir);
        if (haut)
            Triangle(p, 25, 17, 0, -1, Noir);
        if (droite)
            Triangle(p, 27, 21, 1, 0, Noir);
        if (gauche)
            Triangle(p, 21, 27, -1, 0, Noir);
        return i;
    }
    if (ANom.endsWith("Fichier")) {
        p.Rect(16, 15, 11, 14, Blanc, Noir);
        if (ANom == "CurDetruireFichier") {
            p.Ligne(18, 18, 25, 26, QColor(255, 0, 0), 2);
            p.Ligne(25, 18, 18, 26, QColor(255, 0, 0), 2);
        } else {
            // The filing cursor gets a green triangle pointing down, and any other file cursor a
            // blue one pointing right.
            Triangle(p, 23, 22, ANom == "CurRangerFichier" ? 0 : 1, ANom == "CurRangerFichier" ? 1 : 0,
                     ANom == "CurRangerFichier" ? QColor(0, 160, 0) : QColor(0, 0, 255));
        }
        return i;
    }
    if (ANom == "CurseurSensInterdit") {
        p.Disque(16, 16, 15, 15, QColor(255, 0, 0));
        p.fillRect(19, 22, 9, 3, Blanc);
        return i;
    }
    // The others: a tinted tile, its pattern from the number.
    static const QColor teintes[] = {QColor(0, 0, 255), QColor(0, 160, 0), QColor(255, 128, 0), QColor(128, 0, 128),
                                     QColor(0, 128, 128), QColor(255, 0, 0)};
    // The number must not be negative, since the remainder would then be negative as well and
    // index outside the table.
    const QColor t = teintes[ANumero % 6];
    p.Rect(16, 16, 15, 15, Blanc, Noir);
    // The four low bits light the squares of a two by two grid, left to right and then down.
    // Number 5 takes the red tint and lights the two on the left, at (18, 18) and (18, 24).
    // Numbers 48 apart look the same, and a multiple of 16 leaves the tile blank.
    for (int b = 0; b < 4; ++b)
        if (ANumero & (1 << b))
            p.fillRect(18 + (b % 2) * 6, 18 + (b / 2) * 6, 5, 5, t);
    return i;
}

// Writes cursors/<name>.png for every named cursor.
bool Curseurs(const QDir& ASortie, QStringList& AFichiers)
{
    if (!ASortie.mkpath(QStringLiteral("cursors")))
        return false;
    for (const TCurseurNomme& c : CurseursNommes()) {
        const QString f = QStringLiteral("cursors/") + c.Ressource + QStringLiteral(".png");
        if (!Curseur(c.Numero, c.Ressource).save(ASortie.filePath(f), "PNG"))
            return false;
        // A name joins the list only after its file has been saved, so the list never holds a
        // cursor that was not written.
        AFichiers << f;
    }
    return true;
}

bool Ecrire(const QImage& AImage, const QString& AChemin)
{
    if (!AImage.save(AChemin, "PNG")) {
        qCritical("cannot write %s", qPrintable(AChemin));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    PreparerRenduDeterministe();
    // Qt reads this variable when the application object is created, so it has to be set before
    // that. The offscreen platform lets the tool run in a build without a display; a value chosen
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication has been built, because its constructor removes the options Qt
    // itself understands from argc and argv. Wrong usage returns 2 and a failed step returns 1.
    if (argc != 2) {
        qCritical("usage: %s <ui/pictures folder>", argv[0]);
        return 2;
    }
    const QDir sortie(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists, so the tool can be run again over its
    // earlier output. Nothing is deleted: a picture that is no longer drawn stays on disk but
    // drops out of pictures.qrc.
    if (!sortie.mkpath(QStringLiteral("images")) || !sortie.mkpath(QStringLiteral("skin/SKIN_COMMUN")))
        return 1;

    QStringList fichiers;
    const auto images = ImagesNommees();
    // Every name the program asks for must be drawn here.
    QStringList attendus = NomsImagesBandeauTitre();
    attendus += TGestionSkinRelais::NomsImages(0);
    attendus += TGestionSkinRelais::NomsImages(1);
    // Only the keys are looked up here and nothing has been painted yet, so a missing name ends
    // the run with the existing pictures untouched.
    for (const QString& n : attendus)
        if (!images.count(n)) {
            qCritical("picture %s is not drawn", qPrintable(n));
            return 1;
        }
    for (const auto& [nom, dessin] : images) {
        // Paths are kept relative to the output folder, because pictures.qrc lies there and its
        // entries are read from its own place.
        const QString f = QStringLiteral("images/") + nom + QStringLiteral(".png");
        if (!Ecrire(dessin(), sortie.filePath(f)))
            return 1;
        fichiers << f;
    }

    if (!Curseurs(sortie, fichiers))
        return 1;

    QList<Feuille> feuilles;
    QJsonArray entrees;
    Skin(feuilles, entrees);
    QJsonArray tImages;
    for (const Feuille& f : feuilles) {
        const QString chemin = QStringLiteral("skin/SKIN_COMMUN/") + f.fichier;
        if (!Ecrire(f.image, sortie.filePath(chemin)))
            return 1;
        fichiers << chemin;
        // The manifest gets the bare file name, as skin.json sits beside the sheets, while the
        // resource list needs the longer path.
        tImages.append(QJsonObject{{"name", f.nom}, {"file", f.fichier}});
    }
    QFile manifeste(sortie.filePath(QStringLiteral("skin/SKIN_COMMUN/skin.json")));
    if (!manifeste.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    manifeste.write(QJsonDocument(QJsonObject{{"format", 1}, {"pictures", tImages}, {"entries", entrees}})
                        .toJson(QJsonDocument::Indented));
    manifeste.close();
    fichiers << QStringLiteral("skin/SKIN_COMMUN/skin.json");

    // Sorting makes the order in pictures.qrc independent of the order in which the parts above
    // ran, so rearranging them does not change the committed file.
    fichiers.sort();
    QFile qrc(sortie.filePath(QStringLiteral("pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QByteArray texte = "<!DOCTYPE RCC>\n<!-- Written by sorv_generateur_images: every file must exist. -->\n"
                       "<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    // The names go into the XML without escaping. The plus signs in use are harmless, but a name
    // containing an ampersand or an angle bracket would break the file.
    for (const QString& f : fichiers)
        texte += "  <file>" + f.toUtf8() + "</file>\n";
    texte += "</qresource>\n</RCC>\n";
    qrc.write(texte);
    return 0;
}

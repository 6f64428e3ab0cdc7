#include "ui/draw/DessinerObjet.h"

#include <gtest/gtest.h>

using namespace sorv;

TEST(DessinerObjet, DispositionDuGlypheEtDuTexte)
{
    // Button (10, 20)-(110, 60): centre (60, 40); glyph 16 x 16, text 30 x 12,
    // spacing 4; results {text x, text y, glyph x, glyph y}.
    struct Cas {
        TDispositionGlyphe d;
        int marge;
        TPositionsGlyphe attendu;
    };
    const Cas cas[] = {
        {TDispositionGlyphe::Gauche, 3, {33, 34, 13, 32}},  {TDispositionGlyphe::Gauche, -1, {55, 34, 35, 32}},
        {TDispositionGlyphe::Droite, 3, {57, 34, 91, 32}},  {TDispositionGlyphe::Droite, -1, {35, 34, 69, 32}},
        {TDispositionGlyphe::Dessus, 3, {45, 43, 52, 23}},  {TDispositionGlyphe::Dessus, -1, {45, 44, 52, 24}},
        {TDispositionGlyphe::Dessous, 3, {45, 25, 52, 41}}, {TDispositionGlyphe::Dessous, -1, {45, 24, 52, 40}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(CalculerDispositionGlyphe(c.d, QRect(10, 20, 100, 40), 16, 16, 30, 12, 4, c.marge), c.attendu)
            << int(c.d) << " " << c.marge;
    // Halves truncate towards zero, left of 0 too: centre -13, glyph -14.
    EXPECT_EQ(CalculerDispositionGlyphe(TDispositionGlyphe::Dessus, QRect(-15, 0, 5, 5), 3, 0, 0, 0, 0, 0).GlypheX,
              -14);
}

TEST(DessinerObjet, ContourPointille)
{
    using P = QList<QPoint>;
    // (0, 0)-(3, 2): ten points walked, one in two painted.
    EXPECT_EQ(TKorDessinerObjet::PointsRectanglePointille(0, 0, 3, 2, true),
              (P{{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}}));
    EXPECT_EQ(TKorDessinerObjet::PointsRectanglePointille(0, 0, 3, 2, false),
              (P{{1, 0}, {3, 0}, {3, 2}, {1, 2}, {0, 1}}));
    // One row: top and bottom edges are the same row, out and back.
    EXPECT_EQ(TKorDessinerObjet::PointsRectanglePointille(5, 7, 8, 7, true), (P{{5, 7}, {7, 7}, {7, 7}}));
    EXPECT_TRUE(TKorDessinerObjet::PointsRectanglePointille(5, 7, 5, 7, true).isEmpty());
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    TKorDessinerObjet::DessinerRectanglePointille(&p, 0, 0, 3, 2, clWhite, true);
    p.end();
    EXPECT_EQ(img.pixelColor(0, 0), Qt::white);
    EXPECT_EQ(img.pixelColor(1, 0), Qt::black);
    EXPECT_EQ(img.pixelColor(3, 1), Qt::white);
}

TEST(DessinerObjet, RegionsDesEnveloppes)
{
    // Form 1 on 20 x 10: 3 pixels off each left corner, 6 off each right one.
    const QRegion r = TKorDessinerObjet::RegionControleSkinne(20, 10, 1);
    const QPoint dehors[] = {{0, 0}, {1, 0}, {0, 1}, {0, 8}, {0, 9}, {1, 9},
                             {17, 0}, {18, 0}, {19, 0}, {18, 1}, {19, 1}, {19, 2},
                             {19, 7}, {18, 8}, {19, 8}, {17, 9}, {18, 9}, {19, 9}};
    for (QPoint d : dehors)
        EXPECT_FALSE(r.contains(d)) << d.x() << "," << d.y();
    const QPoint dedans[] = {{2, 0}, {1, 1}, {16, 0}, {17, 1}, {18, 2}, {19, 3}, {19, 6}, {1, 8}, {16, 9}, {0, 2}};
    for (QPoint d : dedans)
        EXPECT_TRUE(r.contains(d)) << d.x() << "," << d.y();
    // Form 0: rounded over (0, 0)-(W + 1, H + 1).
    const QRegion f0 = TKorDessinerObjet::RegionControleSkinne(20, 10, 0);
    EXPECT_FALSE(f0.contains(QPoint(0, 0)));
    EXPECT_TRUE(f0.contains(QPoint(20, 5)));
    EXPECT_TRUE(f0.contains(QPoint(10, 10)));
}

TEST(DessinerObjet, DegradeDepuisLOrigine)
{
    QImage img(30, 6, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Three colours, two bands of 10 pixels; the rectangle's position does
    // not count, only its size.
    TKorDessinerObjet::DrawGradient(&p, QRect(7, 3, 20, 2), true, {0x0000FF, 0x00FF00, 0xFF0000});
    p.end();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(9, 1), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(10, 0), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(19, 0), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(20, 0), Qt::white); // width 20
    EXPECT_EQ(img.pixelColor(0, 2), Qt::white);  // height 2
    const QColor milieu = img.pixelColor(5, 0);
    EXPECT_GT(milieu.red(), 0);
    EXPECT_GT(milieu.green(), 0);
    EXPECT_EQ(milieu.blue(), 0);
}

TEST(DessinerObjet, Hachures)
{
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Spacing 2, thickness 1: row y starts with (y + 1) mod 3 painted pixels,
    // then 1 untouched, 2 painted, ...
    TKorDessinerObjet::DessinerHachures(img, QRect(0, 0, 8, 4), 2, 1, clBlack);
    const char* attendu[] = {"#.##.##.", "##.##.##", ".##.##.#", "#.##.##."};
    for (int y = 0; y < 4; ++y) {
        QByteArray ligne;
        for (int x = 0; x < 8; ++x)
            ligne += img.pixelColor(x, y) == Qt::black ? '#' : '.';
        EXPECT_EQ(ligne, QByteArray(attendu[y])) << y;
    }
    // No run at all: nothing, and no endless loop.
    QImage vide(4, 1, QImage::Format_RGB32);
    vide.fill(Qt::white);
    TKorDessinerObjet::DessinerHachures(vide, vide.rect(), 0, 0, clBlack);
    EXPECT_EQ(vide.pixelColor(0, 0), Qt::white);
}

TEST(DessinerObjet, FondDuParent)
{
    class Parent : public QWidget {
    public:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(20, 20, 10, 10, Qt::red);
        }
    };
    Parent parent;
    parent.resize(60, 60);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::green);
    parent.setPalette(pal);
    QWidget enfant(&parent);
    enfant.setGeometry(15, 15, 20, 20);
    for (bool peindre : {false, true}) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        TKorDessinerObjet::DoTrans(&p, &enfant, peindre);
        p.end();
        EXPECT_EQ(img.pixelColor(0, 0), Qt::green);
        EXPECT_EQ(img.pixelColor(10, 10), peindre ? Qt::red : Qt::green);
    }
    QWidget seul;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    TKorDessinerObjet::DoTrans(&p, &seul, true); // no parent: nothing
    p.end();
    EXPECT_EQ(img.pixelColor(0, 0), Qt::black);
}

TEST(DessinerObjet, GlypheEtTexteDessines)
{
    // A strip of two glyphs: 2 is the blue one; magenta stays transparent.
    QImage strip(8, 4, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    strip.setPixel(1, 1, qRgb(255, 0, 0));
    strip.setPixel(5, 1, qRgb(0, 0, 255));
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TKorDessinerObjet::DessinerGlypheEtTexte(&p, QRect(0, 0, 40, 20), 2, 0, TDispositionGlyphe::Gauche,
                                             QString(), TBitmap(strip), 2, 2, true);
    p.end();
    // Glyph at (left + margin, centred) = (2, 8), moved 1 right and down.
    EXPECT_EQ(img.pixelColor(3 + 1, 9 + 1), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(3, 9), Qt::white);
}

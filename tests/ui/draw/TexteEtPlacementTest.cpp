#include "ui/draw/EcrireTexte.h"
#include "ui/draw/Placement.h"
#include "ui/draw/RetaillageObjet.h"
#include "ui/skin/KorbsSkinData.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace sorv;

namespace {
QFontMetrics Metriques() { return QFontMetrics(QFont(NomPoliceArial, 8)); }
} // namespace

TEST(EcrireTexte, CentrageAbandonneQuandTropLarge)
{
    const QFontMetrics fm = Metriques();
    const QString texte = QStringLiteral("Un texte assez long");
    const int l = fm.horizontalAdvance(texte);
    int format = Qt::AlignHCenter | Qt::AlignVCenter;
    // width + 1 < text + 4: drawn from 3 pixels inside the left edge.
    QRect r = TKorEcrireTexte::RectangleAffichage(fm, QRect(10, 0, l + 2, 20), texte, format);
    EXPECT_EQ(r, QRect(13, 0, l + 2 - 6, 20));
    EXPECT_FALSE(format & Qt::AlignHCenter);
    EXPECT_TRUE(format & Qt::TextSingleLine);
    // Wide enough: centred, rectangle unchanged.
    format = Qt::AlignHCenter;
    r = TKorEcrireTexte::RectangleAffichage(fm, QRect(10, 0, l + 3, 20), texte, format);
    EXPECT_EQ(r, QRect(10, 0, l + 3, 20));
    EXPECT_TRUE(format & Qt::AlignHCenter);
    format = Qt::AlignLeft | Qt::TextWordWrap;
    TKorEcrireTexte::RectangleAffichage(fm, QRect(0, 0, 5, 5), texte, format);
    EXPECT_FALSE(format & Qt::TextSingleLine);
    // Drawn: "&" is shown as it is, the background left alone.
    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(QFont(NomPoliceArial, 8));
    TKorEcrireTexte::AfficherChaineDansCanvas(&p, QRect(0, 0, 200, 20), QStringLiteral("&&"), Qt::AlignLeft);
    p.end();
    EXPECT_EQ(img.pixelColor(199, 0), Qt::white);
}

TEST(EcrireTexte, Raccourcir)
{
    const QFontMetrics fm = Metriques();
    EXPECT_EQ(TKorEcrireTexte::DoublerEperluette(QStringLiteral("A&B&&C")), QStringLiteral("A&&B&&&&C"));
    QString t = QStringLiteral("Bonjour tout le monde");
    const int largeur = fm.horizontalAdvance(QStringLiteral("Bonjour...")) + 1;
    TKorEcrireTexte::Truncate(t, &fm, largeur, QStringLiteral("..."));
    EXPECT_EQ(t, QStringLiteral("Bonjour..."));
    // A suffix wider than the room: unchanged.
    t = QStringLiteral("Bonjour");
    TKorEcrireTexte::Truncate(t, &fm, 5, QStringLiteral("......"));
    EXPECT_EQ(t, QStringLiteral("Bonjour"));
    // No room: emptied; a text that fits: unchanged; no canvas: unchanged.
    TKorEcrireTexte::Truncate(t, &fm, 0, QStringLiteral("..."));
    EXPECT_TRUE(t.isEmpty());
    t = QStringLiteral("Oui");
    TKorEcrireTexte::Truncate(t, &fm, 500, QStringLiteral("..."));
    EXPECT_EQ(t, QStringLiteral("Oui"));
    TKorEcrireTexte::Truncate(t, nullptr, 1, QStringLiteral("..."));
    EXPECT_EQ(t, QStringLiteral("Oui"));
}

TEST(EcrireTexte, RaccourcirUnChemin)
{
    const QFontMetrics fm = Metriques();
    const QString chemin = QStringLiteral("C:\\Program Files\\Sorv\\Donnees\\Relais\\Journal.html");
    EXPECT_EQ(TKorEcrireTexte::TruncatePath(chemin, &fm, 2000), chemin);
    EXPECT_EQ(TKorEcrireTexte::TruncatePath(chemin, nullptr, 10), chemin);
    // The head "C:\" and the last two parts stay; the middle goes.
    const QString r = TKorEcrireTexte::TruncatePath(chemin, &fm, fm.horizontalAdvance(chemin) - 30);
    EXPECT_TRUE(r.startsWith(QStringLiteral("C:\\"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("...\\Relais\\Journal.html"))) << r.toStdString();
    EXPECT_LE(fm.horizontalAdvance(r), fm.horizontalAdvance(chemin) - 30);
    // A server path keeps "\\serveur\".
    const QString unc = QStringLiteral("\\\\serveur\\partage\\dossier\\sous-dossier\\fichier.txt");
    const QString u = TKorEcrireTexte::TruncatePath(unc, &fm, fm.horizontalAdvance(unc) - 20);
    EXPECT_TRUE(u.startsWith(QStringLiteral("\\\\serveur\\"))) << u.toStdString();
    EXPECT_TRUE(u.contains(QStringLiteral("..."))) << u.toStdString();
    // Too short to cut between head and tail: unchanged.
    const QString court = QStringLiteral("C:\\ab\\c.txt");
    EXPECT_EQ(TKorEcrireTexte::TruncatePath(court, &fm, 5), court);
    // Very narrow: shortened from both sides of "...", never into the head.
    const QString etroit = TKorEcrireTexte::TruncatePath(chemin, &fm, 1);
    EXPECT_TRUE(etroit.startsWith(QStringLiteral("C:\\..."))) << etroit.toStdString();
}

TEST(Retaillage, BoutonsEtCombos)
{
    const std::pair<int, int> cas[] = {{0, 75}, {44, 75}, {45, 75}, {60, 90}};
    for (auto [texte, bouton] : cas)
        EXPECT_EQ(TKorRetaillageObjet::LargeurBoutonSelonCharte(texte), bouton) << texte;
    QPushButton b;
    TKorRetaillageObjet::RetaillerBoutonPourTexte(&b, QStringLiteral("Ok"), true);
    EXPECT_EQ(b.size(), QSize(75, 26));
    const QString long_ = QStringLiteral("Un libellé de bouton bien plus long");
    TKorRetaillageObjet::RetaillerBoutonPourTexte(&b, long_, true);
    EXPECT_EQ(b.width(), TKorRetaillageObjet::LargeurTexteSelonPolice(b.font(), long_) + 30);
    QComboBox c;
    c.addItems({QStringLiteral("a"), QStringLiteral("un élément plus large")});
    c.setCurrentIndex(0);
    TKorRetaillageObjet::RetaillerComboFonctionContenu(&c, true);
    EXPECT_TRUE(c.font().bold());
    EXPECT_EQ(c.height(), 20);
    EXPECT_EQ(c.width(), 25 + TKorRetaillageObjet::LargeurTexteSelonPolice(c.font(), c.itemText(1)));
    EXPECT_EQ(TKorRetaillageObjet::HauteurTexteSelonPolice(c.font(), QStringLiteral("W")),
              QFontMetrics(c.font()).height());
}

TEST(Placement, ApresLibelleEtAGauche)
{
    QWidget parent;
    parent.resize(300, 100);
    QWidget libelle(&parent), controle(&parent), voisin(&parent);
    libelle.setGeometry(10, 5, 50, 20);
    controle.setGeometry(0, 40, 80, 20);
    voisin.setGeometry(200, 40, 40, 20);
    PlacerApresLibelle(&controle, &libelle, 6);
    EXPECT_EQ(controle.pos(), QPoint(66, 40));
    PlacerApresLibelle(&controle, nullptr, 6);
    EXPECT_EQ(controle.x(), 6);
    PlacerAGaucheDe(&controle, &voisin, 4);
    EXPECT_EQ(controle.x(), 200 - 80 - 4);
    PlacerAGaucheDe(&controle, nullptr, 4); // right-aligned in the parent
    EXPECT_EQ(controle.x(), 300 - 80 - 4);
    // The shield is not drawn on this platform: False, bitmap untouched.
    TBitmap b(QImage(2, 2, QImage::Format_RGB32));
    b.Image.fill(Qt::red);
    EXPECT_FALSE(IconeBouclierUAC(b));
    EXPECT_EQ(b.Image.pixelColor(0, 0), Qt::red);
    EXPECT_FALSE(b.Transparent);
}

// A window centred on its owner, pushed back onto the screen when the
// owner stands near an edge or the window is larger than the screen.
TEST(Placement, CentredOnTheOwnerAndFullyOnScreen)
{
    const QRect ecran(0, 0, 1280, 800);
    struct Cas {
        QSize taille;
        QRect hote;
        QPoint attendu;
    } cas[] = {
        {{400, 200}, {0, 0, 1280, 800}, {440, 300}},     // on the screen
        {{400, 200}, {100, 100, 800, 600}, {300, 300}},  // on its owner
        {{400, 200}, {1000, 650, 280, 150}, {880, 600}}, // owner at the bottom right
        {{400, 200}, {-200, -100, 300, 200}, {0, 0}},    // owner partly off screen
        {{1400, 900}, {0, 0, 1280, 800}, {0, 0}},        // larger: its top-left shows
    };
    for (const Cas& c : cas)
        EXPECT_EQ(PositionCentree(c.taille, c.hote, ecran), c.attendu) << c.hote.x() << "," << c.hote.y();
}

TEST(RenduDeterministe, PoliceEtResolution)
{
    // Liberation Sans in place of Arial, 8 points at 96 dpi: 11 pixels.
    const QFontInfo info(QFont(NomPoliceArial, 8));
    EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(info.pixelSize(), 11);
    EXPECT_EQ(QApplication::font().family(), NomPoliceArial);
    EXPECT_EQ(qApp->devicePixelRatio(), 1.0);
}

/*
 * Exercises the skinned push button: its defaults, caption-driven width, groups, mouse and
 * keyboard clicks, dialog results, glyph choice and painting. Clicks are counted through OnClick,
 * which shows whether a press, a release or a key really triggered the button. Painting tests
 * compare pixels of a grabbed image with the skin's own sheet, or with a small skin built in
 * memory whose states are flat colours. Focus tests need a shown, active window, and buttons
 * without a skinned parent check the plain drawing.
 */
#include "ui/buttons/SkinButton.h"

#include "tests/ui/support/SkinDeTest.h"

#include <QBuffer>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

// Gives the mouse and keyboard tests a window that is already shown and active, as Qt requires for
// focus. Declare it before buttons placed on the stack with its widget as parent, so that they are
// destroyed first.
struct Fenetre {
    QWidget w;
    Fenetre()
    {
        w.resize(400, 200);
        w.show();
        w.activateWindow();
        // A fatal ASSERT_TRUE cannot be used in a constructor, since it expands to a return with a
        // value. A failure is therefore recorded here and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

// Simulates the mouse entering without moving the real cursor. The button has handled the event
// when the call returns.
void Entrer(QWidget* AControle)
{
    QEnterEvent e{QPointF(1, 1), QPointF(1, 1), QPointF(1, 1)};
    QCoreApplication::sendEvent(AControle, &e);
}

} // namespace

TEST(SkinButton, ValeursInitiales)
{
    TKorbsSkinButton b;
    EXPECT_EQ(b.size(), QSize(75, 26));
    EXPECT_TRUE(b.UseSkinSize());
    EXPECT_TRUE(b.CanFocused());
    EXPECT_TRUE(b.CharteGraphique());
    EXPECT_EQ(b.Margin(), -1);
    EXPECT_EQ(b.Spacing(), 0);
    EXPECT_EQ(b.GroupeAlignement(), TGroupeAlignement::gaDroite);
    EXPECT_EQ(b.GroupeAlignementIndex(), -1);
    EXPECT_EQ(b.font().family(), NomPoliceArial);
    // A value below -1 is ignored and the previous one stays, rather than being clamped or stored.
    b.SetMargin(-2); // refused
    EXPECT_EQ(b.Margin(), -1);
    b.SetMargin(3);
    EXPECT_EQ(b.Margin(), 3);
    b.SetGroupIndex(2); // grouped buttons take no focus
    EXPECT_FALSE(b.CanFocused());
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
}

TEST(SkinButton, LargeurSelonCharteEtRangee)
{
    QWidget parent;
    parent.resize(400, 100);
    TKorbsSkinButton* boutons[3];
    for (int i = 0; i < 3; ++i) {
        boutons[i] = new TKorbsSkinButton(&parent);
        // At the initial width of 75 the buttons touch, at 100, 175 and 250. The row ends at 250 +
        // 75 = 325, the edge expected further down.
        boutons[i]->move(100 + i * 75, 10);
        // Buttons of one parent with the same index form a row. The initial -1 leaves a button out
        // of it.
        boutons[i]->SetGroupeAlignementIndex(1);
    }
    boutons[0]->SetCaption(QStringLiteral("OK"));
    EXPECT_EQ(boutons[0]->width(), 75); // short captions keep the minimum
    // Widened by less than a button, so the row keeps its order.
    const QString longue = QStringLiteral("Enregistrer et fermer");
    // The caption has 21 characters, below the limit of 26, so the margin is 30 and not 60.
    const int attendu = boutons[2]->fontMetrics().horizontalAdvance(longue) + 30;
    ASSERT_GT(attendu, 75);
    // At a width of 150 the last button would start at 325 - 150 = 175, exactly where the middle
    // one stands, and their order would no longer be clear.
    ASSERT_LT(attendu, 150);
    boutons[2]->SetCaption(longue);
    // Packed right: the right edge stays, the others close up to its left.
    EXPECT_EQ(boutons[2]->width(), attendu);
    // For a width of 100 the last button moves to 225, the middle one to 150 and the first to 75.
    EXPECT_EQ(boutons[2]->x() + boutons[2]->width(), 325);
    EXPECT_EQ(boutons[1]->x() + 75, boutons[2]->x());
    EXPECT_EQ(boutons[0]->x() + 75, boutons[1]->x());
    // Packed left: the left edge stays and the buttons to the right follow.
    boutons[0]->SetGroupeAlignement(TGroupeAlignement::gaGauche);
    EXPECT_EQ(boutons[2]->GroupeAlignement(), TGroupeAlignement::gaGauche); // the whole row
    const int gauche = boutons[0]->x();
    // Now the first button grows in place: at a width of 100 the second starts 100 further right,
    // and the third follows 75 after it.
    boutons[0]->SetCaption(longue);
    EXPECT_EQ(boutons[0]->x(), gauche);
    EXPECT_EQ(boutons[1]->x(), gauche + boutons[0]->width());
    EXPECT_EQ(boutons[2]->x(), boutons[1]->x() + 75);
    // 26 characters and more get 60 pixels.
    const QString tresLongue = QStringLiteral("Appliquer les modifications");
    // This caption has 27 characters, which puts it over the limit.
    boutons[1]->SetCaption(tresLongue);
    EXPECT_EQ(boutons[1]->width(), boutons[1]->fontMetrics().horizontalAdvance(tresLongue) + 60);
    // Nothing while a stored form is read.
    TKorbsSkinButton seul(&parent);
    // Reading mode must be set before the caption. The stored size then wins over the width
    // computed from the text, and the button keeps 75.
    seul.SetEnLecture(true);
    seul.SetCaption(longue);
    EXPECT_EQ(seul.width(), 75);
}

TEST(SkinButton, GroupesEtAllowAllUp)
{
    QWidget parent, autre;
    // Button c has the same group number but another parent, which must keep it out of the
    // exclusion. The buttons come after their parents so that they are destroyed before them.
    TKorbsSkinButton a(&parent), b(&parent), c(&autre);
    for (TKorbsSkinButton* x : {&a, &b, &c})
        x->SetGroupIndex(1);
    b.move(80, 0);
    int clics = 0;
    a.OnClick = [&](QObject*) { ++clics; };
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(clics, 1); // a grouped button clicks on the press
    c.SetDown(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(c.Down()); // another parent
    // Without AllowAllUp a down button stays down.
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    // With it, a click releases it, and several can be down.
    a.SetAllowAllUp(true);
    b.SetAllowAllUp(true);
    // Button b is already down here. Without AllowAllUp this call would raise it.
    a.SetDown(true);
    EXPECT_TRUE(a.Down());
    EXPECT_TRUE(b.Down());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.Down());
}

TEST(SkinButton, SourisSansGroupe)
{
    Fenetre f;
    TKorbsSkinButton b(&f.w);
    b.show();
    int clics = 0;
    b.OnClick = [&](QObject*) { ++clics; };
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    EXPECT_TRUE(b.hasFocus()); // the press gave it the focus
    // The point lies outside the 75 by 26 button. The release still lifts it, but the click is
    // dropped, so a press can be cancelled by dragging away.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(200, 200)); // outside: no click
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(clics, 0);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clics, 1);
    QTest::mouseClick(&b, Qt::RightButton);
    EXPECT_EQ(clics, 1);
}

TEST(SkinButton, ClavierDefautEtAnnulation)
{
    Fenetre f;
    auto* edit = new QLineEdit(&f.w);
    auto* ok = new TKorbsSkinButton(&f.w);
    auto* annuler = new TKorbsSkinButton(&f.w);
    auto* autre = new TKorbsSkinButton(&f.w);
    // Qt keeps children hidden when they are added to a window that is already visible, so they
    // are shown explicitly. The casts give the list a single element type.
    for (QWidget* w : {(QWidget*)edit, (QWidget*)ok, (QWidget*)annuler, (QWidget*)autre})
        w->show();
    int clicsOk = 0, clicsAnnuler = 0, clicsAutre = 0;
    ok->OnClick = [&](QObject*) { ++clicsOk; };
    annuler->OnClick = [&](QObject*) { ++clicsAnnuler; };
    autre->OnClick = [&](QObject*) { ++clicsAutre; };
    ok->SetDefault(true);
    annuler->SetCancel(true);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    EXPECT_TRUE(ok->DefautActif());
    // The key goes to the edit, which has the focus, and still reaches the default button. Escape
    // reaches the cancel button the same way.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(clicsOk, 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(clicsAnnuler, 1);
    QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier); // not with Shift
    EXPECT_EQ(clicsAnnuler, 1);
    // Another skinned button with the focus answers Enter itself.
    autre->setFocus();
    QTRY_VERIFY(autre->hasFocus());
    // While another skinned button has the focus the default role is suspended. This is why
    // clicsOk stays at 1 after the next Enter.
    EXPECT_FALSE(ok->DefautActif());
    QTest::keyClick(autre, Qt::Key_Return);
    EXPECT_EQ(clicsAutre, 1);
    EXPECT_EQ(clicsOk, 1);
    // Space: down on press, click on release.
    QTest::keyPress(autre, Qt::Key_Space);
    EXPECT_TRUE(autre->Down());
    QTest::keyRelease(autre, Qt::Key_Space);
    EXPECT_FALSE(autre->Down());
    // One click came from Enter and the second from releasing Space.
    EXPECT_EQ(clicsAutre, 2);
}

TEST(SkinButton, SansFocusNiResultatModal)
{
    QDialog d;
    d.resize(200, 100);
    auto* b = new TKorbsSkinButton(&d);
    b->SetModalResult(QDialog::Accepted);
    // Without CanFocused the keys do nothing even when sent directly to the button. A mouse click
    // still runs OnClick but leaves the dialog open.
    b->SetCanFocused(false);
    int clics = 0;
    b->OnClick = [&](QObject*) { ++clics; };
    d.show();
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(clics, 0);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clics, 1);
    EXPECT_TRUE(d.isVisible()); // no modal result given
    // The same click now also passes the modal result on, which closes the dialog with Accepted.
    b->SetCanFocused(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(SkinButton, GlypheSelonEtat)
{
    TKorbsSkinButton b;
    b.SetNumGlyphs(4);
    b.setEnabled(false);
    // Glyphs are numbered from 1: normal, disabled, pressed, hot. A strip with too few images
    // falls back to 1.
    EXPECT_EQ(b.GlypheCourant(), 2);
    b.setEnabled(true);
    b.SetNumGlyphs(2);
    b.SetDown(true);
    // The button is now both down and under the mouse. Pressed wins over hot, and it needs a third
    // image to show.
    Entrer(&b);
    EXPECT_EQ(b.GlypheCourant(), 1); // pressed needs three images
    b.SetNumGlyphs(3);
    EXPECT_EQ(b.GlypheCourant(), 3);
}

TEST(SkinButton, FacesDuSkin)
{
    auto skin = SkinCommun();
    FormeSkinnee forme(skin.get());
    auto* b = new TKorbsSkinButton(&forme);
    b->SetCaption(QStringLiteral("OK"));
    const TbsSkinEntree* e = skin->Entree(QStringLiteral("button"));
    ASSERT_TRUE(e);
    // This is a reference into the skin's data, so the skin must stay alive while attendu is used.
    const QImage& feuille = skin->ImageEntree(*e)->Image;
    // A pixel inside the face, away from text and corners, in each state.
    auto attendu = [&](const char* etat) {
        const QRect r = e->Rect(QString::fromLatin1(etat));
        // The offset (3, 12) inside the state's rectangle is the same one sampled on the button
        // below. Both sides go through rgb(), which leaves alpha out of the comparison.
        return feuille.pixelColor(r.left() + 3, r.top() + 12).rgb();
    };
    EXPECT_EQ(b->grab().toImage().pixelColor(3, 12).rgb(), attendu("normal"));
    Entrer(b);
    EXPECT_EQ(b->grab().toImage().pixelColor(3, 12).rgb(), attendu("hot"));
    b->setEnabled(false);
    // The mouse has not left the button, so this also shows that disabled takes precedence over
    // hot.
    EXPECT_EQ(b->grab().toImage().pixelColor(3, 12).rgb(), attendu("disabled"));
}

TEST(SkinButton, CadreDeFocusBlanc)
{
    auto skin = SkinCommun();
    FormeSkinnee forme(skin.get());
    forme.show();
    forme.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&forme));
    auto* b = new TKorbsSkinButton(&forme);
    b->show();
    b->setFocus();
    QTRY_VERIFY(b->hasFocus());
    const QRect zone = b->rect();
    // The face itself may contain white pixels, so the outline is detected by the difference
    // between two grabs rather than by an absolute count.
    const int avecFocus = Compter(b->grab().toImage(), zone, Qt::white);
    b->clearFocus();
    const int sansFocus = Compter(b->grab().toImage(), zone, Qt::white);
    EXPECT_GT(avecFocus, sansFocus + 20); // the dotted outline
    // Without CanFocused there is no outline.
    auto* c = new TKorbsSkinButton(&forme);
    c->SetCanFocused(false);
    c->show();
    c->setFocus();
    // This button has the same skin, size and caption as the first, so its count must match the
    // unfocused one exactly.
    EXPECT_EQ(Compter(c->grab().toImage(), zone, Qt::white), sansFocus);
}

TEST(SkinButton, SansSkin)
{
    TKorbsSkinButton b;
    QImage img = b.grab().toImage();
    // With no skin the corner pixel belongs to a frame drawn in the palette's dark colour.
    EXPECT_EQ(img.pixelColor(0, 0).rgb(), b.palette().color(QPalette::Dark).rgb());
    // The group lets the button stay down without a mouse press. Pixel (0, 0) is then on the frame
    // and (3, 3) inside the fill.
    b.SetGroupIndex(1);
    b.SetDown(true); // pressed: navy frame, B59385 fill
    img = b.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0x80));
    EXPECT_EQ(img.pixelColor(3, 3), VersQColor(0xB59385));
}

TEST(SkinButton, ImageDeLAction)
{
    TKorbsSkinButton b;
    QAction action;
    QPixmap px(16, 16);
    px.fill(Qt::red);
    action.setIcon(QIcon(px));
    int declenchee = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++declenchee; });
    b.SetAction(&action);
    EXPECT_EQ(b.Glyph().Image.size(), QSize(16, 16));
    // No OnClick handler is set yet, so the click triggers the action.
    b.Click();
    EXPECT_EQ(declenchee, 1);
    // An OnClick handler runs instead.
    int clics = 0;
    // With a handler in place the action no longer fires by itself: its count stays at 1. A
    // handler that wants the action must trigger it.
    b.OnClick = [&](QObject*) { ++clics; };
    b.Click();
    EXPECT_EQ(clics, 1);
    EXPECT_EQ(declenchee, 1);
}

namespace {

// A skin whose button is a fixed 10 by 10 picture, one colour per state.
std::unique_ptr<TKorbsSkinData> SkinFixe(int AMode)
{
    // State k occupies columns 10k to 10k + 9. The rectangles in the manifest below use the same
    // offsets 0, 10, 20 and 30 and must change together with this layout.
    QImage feuille(40, 10, QImage::Format_RGB32);
    const QColor couleurs[4] = {Qt::red, Qt::green, Qt::blue, Qt::gray};
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                feuille.setPixelColor(k * 10 + x, y, couleurs[k]);
    // The sheet is encoded in memory, so no file is needed. PNG is lossless, which lets the tests
    // compare exact colours.
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    feuille.save(&tampon, "PNG");
    // %1 receives the resize mode: 0 for a fixed picture, 2 for one stretched across only.
    const QByteArray manifeste = QStringLiteral(R"({"format": 1,
        "pictures": [{"name": "BUTTON", "file": "b.png"}],
        "entries": [{"name": "button", "kind": "button", "picture": "BUTTON", "resize": %1,
                     "client": [2, 2, 6, 6],
                     "rects": {"normal": [0, 0, 10, 10], "hot": [10, 0, 10, 10],
                               "pressed": [20, 0, 10, 10], "disabled": [30, 0, 10, 10]}}]})")
                                     .arg(AMode)
                                     .toUtf8();
    auto skin = std::make_unique<TKorbsSkinData>();
    // The loader asks for a picture by file name. The callback ignores the name, which is enough
    // for the single picture declared.
    skin->Charger(manifeste, [&](const QString&) { return png; });
    return skin;
}

} // namespace

TEST(SkinButton, TailleDuSkin)
{
    auto fixe = SkinFixe(0);
    FormeSkinnee forme(fixe.get());
    auto* b = new TKorbsSkinButton(&forme);
    b->grab();
    EXPECT_EQ(b->size(), QSize(10, 10)); // a fixed picture imposes its size
    // Without the skin's sizes the picture is stretched over any size.
    b->SetUseSkinSize(false);
    // The size is set after the skin's sizes are turned off. The grab that follows must leave it
    // at 75 by 26.
    b->resize(75, 26);
    const QImage img = b->grab().toImage();
    EXPECT_EQ(b->size(), QSize(75, 26));
    // The point (70, 20) is far outside the 10 by 10 picture, so red there proves that the picture
    // was stretched.
    EXPECT_EQ(img.pixelColor(70, 20), QColor(Qt::red));
    // Stretched across only: the height is the picture's.
    auto horizontal = SkinFixe(2);
    FormeSkinnee autre(horizontal.get());
    auto* h = new TKorbsSkinButton(&autre);
    h->grab();
    // The initial width of 75 is kept, while the height drops from 26 to the picture's 10.
    EXPECT_EQ(h->size(), QSize(75, 10));
}

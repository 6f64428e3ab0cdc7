// The integer edit's typing rules and the in-place editors with their
// nested loop.

#include "ui/inputs/ChampsSaisie.h"

#include "tests/ui/lists/HoteListe.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::tests;

// A key is judged by the text it would produce: it replaces the selection, or goes in at selDebut
// when selLongueur is 0. Each row gives that starting state, the key, the bounds and the expected
// answer.
TEST(EditEntier, ToucheAdmise)
{
    struct Cas {
        const char* texte;
        int selDebut, selLongueur;
        char touche;
        int min, max;
        bool negatifs;
        bool admise;
    };
    // The length limit depends on the sign: 150 has as many characters as -10 and is still
    // refused, because a positive text is measured against 99. Bounds of 0 and 0 mean no bounds,
    // for the length as for the sign.
    const Cas cas[] = {
        {"-10", 3, 0, '0', -10, 99, true, false}, // -100: longer than -10
        {"15", 2, 0, '0', -10, 99, true, false},  // 150: longer than 99
        {"-", 1, 0, '5', -10, 99, true, true},
        {"", 0, 0, '-', -10, 99, true, true},
        {"", 0, 0, '-', 1, 5, true, false},       // a positive lower bound forbids the sign
        {"", 0, 0, '-', 0, 0, false, false},
        {"", 0, 0, '-', 0, 0, true, true},
        {"12", 0, 0, '-', 0, 0, true, true},
        {"12", 1, 0, '-', 0, 0, true, false},     // only in first place
        {"-12", 0, 1, '-', 0, 0, true, true},     // the selected sign is replaced
        {"-12", 3, 0, '-', 0, 0, true, false},
        {"12", 0, 0, 'a', 0, 0, true, false},
        {"123456789", 9, 0, '1', 0, 0, false, true}, // no bounds: any length
        {"4", 0, 1, '7', 1, 5, false, true},      // the range is checked at validation
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ToucheEntierAdmise(QString::fromLatin1(c.texte), c.selDebut, c.selLongueur, QLatin1Char(c.touche),
                                     c.min, c.max, c.negatifs),
                  c.admise)
            << c.texte << " + " << c.touche;
    EXPECT_TRUE(TexteEntierValide(""));
    EXPECT_FALSE(TexteEntierValide("1-"));
    // With a range of 0 to 5 no negative value could be valid, so the flag is overruled; a lower
    // bound of -1 is enough to let it count.
    EXPECT_FALSE(NegatifsPermis(0, 5, true));
    EXPECT_TRUE(NegatifsPermis(-1, 5, true));
}

// Text reaches the edit in three ways here: keys filtered one by one, an insertion checked through
// textEdited, and setText. The refusal count runs on through the test.
TEST(EditEntier, FrappeCollageEtIndefini)
{
    TKorEditEntier e;
    e.SetBornes(-10, 99);
    e.SetNegatifs(true);
    e.show();
    e.setFocus();
    e.selectAll();
    QTest::keyClicks(&e, "-100");
    EXPECT_EQ(e.text(), QStringLiteral("-10"));
    EXPECT_EQ(e.Valeur(), -10);
    EXPECT_EQ(e.Refus(), 1);
    e.SetValeur(42);
    e.selectAll();
    // Refused keys must not delete the selection, or 42 would be lost. The two letters take the
    // count from 1 to 3.
    QTest::keyClicks(&e, "ab");
    EXPECT_EQ(e.text(), QStringLiteral("42"));
    EXPECT_EQ(e.Refus(), 3);
    // Pasting letters puts the value's text back.
    e.selectAll();
    // The inserted text does not come through the key filter, so the check runs on textEdited. It
    // restores the whole previous value rather than keeping the 1 out of x1.
    e.insert(QStringLiteral("x1"));
    emit e.textEdited(e.text());
    EXPECT_EQ(e.text(), QStringLiteral("42"));
    // Setting the word for no value also puts the edit in that state. Valeur then gives 0, so
    // EstIndefini is what tells it from a typed 0.
    e.SetIndefini(QStringLiteral("Aucun"));
    EXPECT_EQ(e.Valeur(), 0);
    EXPECT_TRUE(e.EstIndefini());
    e.setText(QStringLiteral("aucun"));
    EXPECT_TRUE(e.EstIndefini());
    EXPECT_EQ(e.alignment() & Qt::AlignRight, Qt::AlignRight);
}

namespace {

// The in-place calls block in their own event loop until the edit ends, so a test queues its keys
// with Taper first, then makes the call, then checks the results.
class SaisieSurPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        hote.resize(300, 100);
        hote.show();
        hote.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&hote));
    }
    // Keys typed into the editor once its loop runs.
    void Taper(std::function<void(QWidget*)> AAction)
    {
        // A zero timer fires once events are processed, which here is inside the editor's loop.
        // AAction is copied into the lambda because Taper has returned by then.
        QTimer::singleShot(0, &hote, [AAction] {
            QWidget* e = QApplication::focusWidget();
            ASSERT_NE(e, nullptr);
            ASSERT_NE(dynamic_cast<IControleDynamiqueSaisie*>(e), nullptr);
            EXPECT_EQ(ControleDynamiqueSaisie(), dynamic_cast<IControleDynamiqueSaisie*>(e));
            AAction(e);
        });
    }
    QWidget hote;
};

} // namespace

TEST_F(SaisieSurPlace, TexteValideOuAnnule)
{
    QString texte = QStringLiteral("avant");
    TypeToucheDeValidation touche = TypeToucheDeValidation::tvAucune;
    TOptionsSaisie o;
    o.ToucheFinale = &touche;
    Taper([](QWidget* e) { QTest::keyClicks(e, "apres"); QTest::keyClick(e, Qt::Key_Return); });
    EXPECT_TRUE(SaisirSurPlace(&hote, QRect(10, 10, 100, 20), texte, 0, o));
    EXPECT_EQ(texte, QStringLiteral("apres"));
    EXPECT_EQ(touche, TypeToucheDeValidation::tvRetour);
    EXPECT_EQ(ControleDynamiqueSaisie(), nullptr);

    Taper([](QWidget* e) { QTest::keyClicks(e, "x"); QTest::keyClick(e, Qt::Key_Escape); });
    EXPECT_FALSE(SaisirSurPlace(&hote, QRect(10, 10, 100, 20), texte, 0, o));
    EXPECT_EQ(texte, QStringLiteral("apres"));

    // Tab claimed by the second handler; an empty text refused keeps the edit open.
    o.GestionTouche = GestionToucheTabulation;
    o.RefuserVide = true;
    Taper([](QWidget* e) {
        QTest::keyClick(e, Qt::Key_Return); // empty: refused
        EXPECT_EQ(EtatSaisie(), 0);
        QTest::keyClicks(e, "z");
        QTest::keyClick(e, Qt::Key_Tab);
    });
    // Clearing here is in time, since the queued keys run during the call below. The edit thus
    // opens empty and the first Return is refused.
    texte.clear();
    EXPECT_TRUE(SaisirSurPlace(&hote, QRect(10, 10, 100, 20), texte, 0, o));
    EXPECT_EQ(texte, QStringLiteral("z"));
    EXPECT_EQ(touche, TypeToucheDeValidation::tvTabulationAvant);

    // Ended from outside.
    Taper([](QWidget*) { EXPECT_TRUE(TerminerSaisieEnCours(false)); });
    // The argument of TerminerSaisieEnCours is the cancel flag, and the blocked call returns its
    // opposite.
    EXPECT_TRUE(SaisirSurPlace(&hote, QRect(10, 10, 100, 20), texte));
    Taper([](QWidget*) { EXPECT_TRUE(TerminerSaisieEnCours(true)); });
    EXPECT_FALSE(SaisirSurPlace(&hote, QRect(10, 10, 100, 20), texte));
}

TEST_F(SaisieSurPlace, EntierHorsBornesGardeLEditeurOuvert)
{
    TCaptureMessages capture;
    int32_t valeur = 3;
    bool vide = false;
    TOptionsSaisieEntier o;
    o.Min = 1;
    o.Max = 5;
    // 0 has no more digits than 5, so typing lets it through and the range is checked on Return.
    Taper([](QWidget* e) {
        QTest::keyClicks(e, "0");
        QTest::keyClick(e, Qt::Key_Return);
    });
    // The message box stands for the user: once shown, type a good value.
    capture.Gestionnaire->Reaction = [] {
        // The typing is put off until this callback has returned and events run again, when the
        // editor has the focus.
        QTimer::singleShot(0, [] {
            QWidget* e = QApplication::focusWidget();
            QTest::keyClicks(e, "4");
            QTest::keyClick(e, Qt::Key_Return);
        });
    };
    EXPECT_TRUE(SaisirEntierDansCellule(&hote, QRect(10, 10, 80, 20), valeur, vide, o));
    EXPECT_EQ(valeur, 4);
    ASSERT_EQ(capture.Messages.size(), 1);
    EXPECT_EQ(capture.Messages[0], QStringLiteral("3|Saisie incorrecte|Le nombre saisi doit être compris entre 1 et 5."));
}

TEST_F(SaisieSurPlace, EntierIndefiniOuEchapAnnule)
{
    int32_t valeur = 8;
    bool vide = false;
    TOptionsSaisieEntier o;
    o.Indefini = true;
    Taper([](QWidget* e) { QTest::keyClick(e, Qt::Key_Return); });
    EXPECT_FALSE(SaisirEntierDansCellule(&hote, QRect(10, 10, 80, 20), valeur, vide, o));
    EXPECT_EQ(valeur, 8);
    Taper([](QWidget* e) { QTest::keyClicks(e, "12"); QTest::keyClick(e, Qt::Key_Escape); });
    EXPECT_FALSE(SaisirEntierSurPlace(&hote, QRect(10, 10, 80, 20), valeur));
    EXPECT_EQ(valeur, 8);
    Taper([](QWidget* e) { QTest::keyClicks(e, "12"); QTest::keyClick(e, Qt::Key_Return); });
    EXPECT_TRUE(SaisirEntierSurPlace(&hote, QRect(10, 10, 80, 20), valeur));
    EXPECT_EQ(valeur, 12);
}

// The double click runs the column's edit callback, which blocks in SaisirDansCellule until the
// queued keys end it. mouseDClick thus returns after the edit, and the article can be checked on
// the next line.
TEST_F(SaisieSurPlace, DansUneCelluleDeLaListe)
{
    TSorvStringList* l = new TSorvStringList(&hote);
    THoteListe h(l, 3);
    l->setGeometry(0, 0, 300, 100);
    l->show();
    l->SetSorvOptions(Opt(TSorvOption::AvecModification));
    dynamic_cast<TInfoColonneCallbacks*>(l->ColParNum(1))
        ->SetDrawCellEdition(TSorvEditCellProcObj(
            [&](TSorvStringList* s, int c, int r, TypeToucheDeValidation& t, bool& suite) {
                // LigneDonnee counts from 1 and Articles from 0: the double click on row 2 edits
                // Articles[1].
                QString texte = h.Articles[s->LigneDonnee(r) - 1][0];
                TOptionsSaisie o;
                o.ToucheFinale = &t;
                if (SaisirDansCellule(s, c, r, texte, 0, o))
                    h.Articles[s->LigneDonnee(r) - 1][0] = texte;
                suite = false;
            }));
    Taper([](QWidget* e) {
        QTest::keyClicks(e, "Dupont");
        QTest::keyClick(e, Qt::Key_Return);
    });
    // CellRect is relative to the client area, so that area's origin is added to get widget
    // coordinates.
    QTest::mouseDClick(l, Qt::LeftButton, {}, l->CellRect(0, 2).center() + l->ZoneClient().topLeft());
    EXPECT_EQ(h.Articles[1][0], QStringLiteral("Dupont"));
    // A press on the list while its editor runs ends that edit (validated).
    Taper([l](QWidget* e) {
        QTest::keyClicks(e, "Durand");
        QTest::mouseClick(l, Qt::LeftButton, {}, l->CellRect(1, 3).center() + l->ZoneClient().topLeft());
    });
    QTest::mouseDClick(l, Qt::LeftButton, {}, l->CellRect(0, 1).center() + l->ZoneClient().topLeft());
    EXPECT_EQ(h.Articles[0][0], QStringLiteral("Durand"));
}

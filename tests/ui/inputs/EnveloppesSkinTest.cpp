/*
 * Checks the skinned input controls in two layers. The LogiqueSaisie tests call plain functions
 * with small tables of values and need no widget; the EnveloppesSkin tests build the widgets, as
 * children of a FondSkinne where the skin matters. A widget takes that skin at its first paint, so
 * these tests call grab, which paints at once, before they read masks, colours or images. The
 * clipboard and the default locale are shared beyond one test, so the first is left empty and the
 * second is restored.
 */
#include "tests/ui/support/FondSkinne.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/ListesEtBarresSkin.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using sorv::test::FondSkinne;

namespace {

void PerdreFocus(QWidget* AControle)
{
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(AControle, &e);
}

// Changes the process-wide default locale for the life of the object. The destructor restores it
// even when an assertion leaves the test early.
struct LocaleTemporaire {
    QLocale avant;
    explicit LocaleTemporaire(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleTemporaire() { QLocale::setDefault(avant); }
};

} // namespace

// The flags follow the menu's order, separators included: 0 is Annuler, 1 a separator, 4 Coller, 7
// Sélectionner tout. The last three numbers of the state are the selection's start, its length and
// the text's length, so 0, 10, 10 is a full selection and turns item 7 off.
TEST(LogiqueSaisie, ItemsDuMenuEdition)
{
    struct Cas {
        TEtatEdition etat;
        std::array<bool, 8> actifs;
    };
    const Cas cas[] = {
        // Empty edit, nothing to paste: only "Annuler" off, "Sélectionner tout" off (all of nothing is selected).
        {{false, false, false, 0, 0, 0}, {false, true, false, false, false, false, true, false}},
        // A selection in a writable edit with text on the clipboard.
        {{true, false, true, 2, 3, 10}, {true, true, true, true, true, true, true, true}},
        // Read-only: copy only.
        {{false, true, true, 2, 3, 10}, {false, true, false, true, false, false, true, true}},
        // The whole text selected.
        {{false, false, false, 0, 10, 10}, {false, true, true, true, false, true, true, false}},
    };
    for (const Cas& c : cas) {
        const auto items = ItemsMenuEdition(c.etat);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(items[i].Actif, c.actifs[i]) << i << " " << items[i].Libelle.toStdString();
    }
    const auto items = ItemsMenuEdition({});
    EXPECT_EQ(items[0].Libelle, QStringLiteral("Annuler"));
    EXPECT_EQ(items[1].Libelle, QStringLiteral("-"));
    EXPECT_EQ(items[7].Libelle, QStringLiteral("Sélectionner tout"));
}

// The wanted width is the text plus 20, plus the scroll bar when barre is set and the items
// outnumber dropDown. It is capped at three combo widths, and 0 means the combo's own width will
// do. For example 90 + 20 + 17 = 127, while 500 + 20 + 17 = 537 comes down to 300.
TEST(LogiqueSaisie, LargeurDeLaListeDuCombo)
{
    struct Cas {
        int texte, combo;
        bool barre;
        int items, dropDown, largeurBarre, attendu;
    };
    const Cas cas[] = {
        {90, 100, false, 5, 8, 17, 110},  // widest item + 20
        {70, 100, false, 5, 8, 17, 0},    // fits: the combo's width
        {80, 100, false, 5, 8, 17, 0},    // exactly the combo's width
        {90, 100, true, 12, 8, 17, 127},  // more items than shown: the scroll bar too
        {90, 100, true, 8, 8, 17, 110},   // all shown: no scroll bar
        {500, 100, true, 12, 8, 17, 300}, // at most three combo widths
    };
    for (const Cas& c : cas)
        EXPECT_EQ(LargeurListeCombo(c.texte, c.combo, c.barre, c.items, c.dropDown, c.largeurBarre), c.attendu)
            << c.texte << " " << c.items;
}

TEST(LogiqueSaisie, NumeriqueEtTouches)
{
    const QLocale fr(QLocale::French, QLocale::France);
    EXPECT_EQ(ToucheDecimale(QLatin1Char('.'), fr), QLatin1Char(','));
    EXPECT_EQ(ToucheDecimale(QLatin1Char('.'), QLocale::c()), QLatin1Char('.'));
    EXPECT_EQ(ToucheDecimale(QLatin1Char('5'), fr), QLatin1Char('5'));
    using V = TTypeValeurNumerique;
    // The second argument is the current value, which does not matter while the text can be read:
    // 12 is out although 0 is in range. The bounds themselves are allowed, and 2,5 is read with
    // the French comma as 2.5, below 3.
    EXPECT_TRUE(NumeriqueHorsBornes(QStringLiteral("12"), 0, V::vtInteger, 0, 10, fr));
    EXPECT_FALSE(NumeriqueHorsBornes(QStringLiteral("10"), 0, V::vtInteger, 0, 10, fr));
    EXPECT_TRUE(NumeriqueHorsBornes(QStringLiteral("2,5"), 0, V::vtFloat, 3, 10, fr));
    // Unreadable: the current value counts.
    EXPECT_TRUE(NumeriqueHorsBornes(QStringLiteral("abc"), -1, V::vtInteger, 0, 10, fr));
    EXPECT_FALSE(NumeriqueHorsBornes(QStringLiteral("abc"), 5, V::vtInteger, 0, 10, fr));
}

// The points are the corners of an inner area of the 40 by 16 rectangle. Kind 2 gives the side
// margins, 5 on the left and 40 - 33 = 7 on the right; kind 3 gives 3 above and 16 - 12 = 4 below.
// Kind 1 gives false.
TEST(LogiqueSaisie, MargesDeLaBarreDesactivee)
{
    const QRect normal(0, 0, 40, 16);
    const std::array<QPoint, 4> points{QPoint(5, 3), QPoint(33, 3), QPoint(5, 12), QPoint(33, 12)};
    QMargins m;
    ASSERT_TRUE(MargesBarreDesactivee(2, normal, points, m));
    EXPECT_EQ(m, QMargins(5, 0, 7, 0));
    ASSERT_TRUE(MargesBarreDesactivee(3, normal, points, m));
    EXPECT_EQ(m, QMargins(0, 3, 0, 4));
    EXPECT_FALSE(MargesBarreDesactivee(1, normal, points, m));
    EXPECT_EQ(RectEditeurPanel(QRect(0, 0, 100, 20)), QRect(2, 1, 96, 18));
}

// The order matters: the skin is taken at the first paint, not when the control is built or sized,
// so it must still be uninitialized before grab.
TEST(EnveloppesSkin, SkinDuParentAuPremierDessinEtRegion)
{
    FondSkinne fond;
    auto* edit = new TKorbsSkinEdit(&fond);
    auto* combo = new TKorbsSkinComboBox(&fond);
    auto* panel = new TKorbsSkinPanel(&fond);
    edit->setGeometry(10, 10, 120, 17);
    combo->setGeometry(10, 40, 100, 17);
    panel->setGeometry(10, 70, 100, 17);
    EXPECT_EQ(edit->height(), 17);
    EXPECT_FALSE(edit->KorSkinnable().IsInitialized());
    edit->grab();
    combo->grab();
    panel->grab();
    EXPECT_EQ(edit->GetSkinDataPack(), fond.Skin.get());
    EXPECT_TRUE(QueryControle<ISkinnable>(edit)->IsInitialized());
    // The edit's entry: form 0; the combo's: form 1; the panel has no entry.
    EXPECT_EQ(QRegion(edit->mask()), TKorDessinerObjet::RegionControleSkinne(120, 17, 0));
    EXPECT_EQ(QRegion(combo->mask()), TKorDessinerObjet::RegionControleSkinne(100, 17, 1));
    EXPECT_TRUE(panel->mask().isEmpty());
    // The skin gone: no region.
    edit->KorSkinnable().ResetSkinData(false);
    EXPECT_TRUE(edit->mask().isEmpty());
}

// The clipboard is read while the menu is built, so the test builds a second menu after filling it
// instead of looking at the first one again.
TEST(EnveloppesSkin, MenuEditionSelonLePressePapier)
{
    FondSkinne fond;
    auto* edit = new TKorbsSkinEdit(&fond);
    edit->setText(QStringLiteral("bonjour"));
    QApplication::clipboard()->clear();
    TKorSkinPopupMenu* menu = edit->ConstruireMenuEdition();
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_FALSE(menu->actions()[4]->isEnabled()); // Coller
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    QApplication::clipboard()->setText(QStringLiteral("x"));
    menu = edit->ConstruireMenuEdition();
    EXPECT_TRUE(menu->actions()[4]->isEnabled());
    EXPECT_EQ(menu->actions()[4]->text(), QStringLiteral("Coller"));
    // Actions work: select all, then everything is selected.
    menu->actions()[7]->trigger();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("bonjour"));
    // Items are not titles: they have handlers.
    EXPECT_EQ(TMenuUtilitaires::Genre(menu->actions()[7]), TGenreItemMenu::Normal);
    QApplication::clipboard()->clear();
}

TEST(EnveloppesSkin, EditRevientAuDebutEnPerdantLeFocus)
{
    TKorbsSkinEdit edit;
    edit.setText(QStringLiteral("un texte assez long"));
    edit.setCursorPosition(10);
    PerdreFocus(&edit);
    EXPECT_EQ(edit.cursorPosition(), 0);
}

TEST(EnveloppesSkin, NumeriqueToucheDecimaleEtBornes)
{
    // Must be in place before the keys are typed: the dot becomes a comma and 3,5 is then read
    // back as 3.5.
    LocaleTemporaire fr(QLocale(QLocale::French, QLocale::France));
    TKorbsSkinNumericEdit edit;
    edit.ValueType = TTypeValeurNumerique::vtFloat;
    QTest::keyClicks(&edit, QStringLiteral("3.5"));
    EXPECT_EQ(edit.text(), QStringLiteral("3,5"));
    EXPECT_DOUBLE_EQ(edit.Value(), 3.5);

    int appels = 0;
    edit.OnAutoCorrectionMinMax = [&](QObject* s) {
        EXPECT_EQ(s, &edit);
        ++appels;
    };
    // The bounds are set after 3.5 was typed, so the value is already below 4; it is losing the
    // focus that calls the handler. A later 7 is in range and leaves the count at 1.
    edit.MinValue = 4;
    edit.MaxValue = 10;
    PerdreFocus(&edit);
    EXPECT_EQ(appels, 1);
    edit.setText(QStringLiteral("7"));
    PerdreFocus(&edit);
    EXPECT_EQ(appels, 1);
}

TEST(EnveloppesSkin, ComboListeAutoEtVidage)
{
    FondSkinne fond;
    auto* combo = new TKorbsSkinComboBox(&fond);
    combo->setGeometry(0, 0, 100, 17);
    EXPECT_TRUE(combo->AutoListSize);
    EXPECT_NE(dynamic_cast<TKorbsPopupListBox*>(combo->view()), nullptr);
    combo->addItem(QStringLiteral("a"));
    EXPECT_EQ(combo->CalculerLargeurListe(), 0);
    combo->addItem(QStringLiteral("Un élément bien plus large que la liste"));
    const int attendu =
        QFontMetrics(combo->view()->font()).horizontalAdvance(QStringLiteral("Un élément bien plus large que la liste")) +
        20;
    // The text's width depends on the font, hence the computed expectation; 300 is three times the
    // combo's 100.
    EXPECT_EQ(combo->CalculerLargeurListe(), std::min(attendu, 300));
    TKorbsSkinComboBox::ViderComboBox(combo);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST(EnveloppesSkin, JaugeRecolorieSaCopie)
{
    FondSkinne fond;
    auto* jauge = new TKorbsSkinGauge(&fond);
    jauge->setGeometry(0, 0, 200, 17);
    EXPECT_EQ(jauge->KorCouleur(), 0x33FF33);
    const TbsSkinEntree* e = fond.Skin->Entree(QStringLiteral("gauge"));
    ASSERT_NE(e, nullptr);
    // A deep copy, so the comparison at the end uses pixels that share nothing with the sheet.
    const QImage avant = fond.Skin->ImageEntree(*e)->Image.copy();
    jauge->grab();
    ASSERT_NE(jauge->ImageProgression(), nullptr);
    EXPECT_EQ(TUtilitairesCouleur::CouleurDominante(jauge->ImageProgression()->Image), 0x33FF33);
    jauge->SetKorCouleur(0x0000FF);
    EXPECT_EQ(TUtilitairesCouleur::CouleurDominante(jauge->ImageProgression()->Image), 0x0000FF);
    // The shared sheet is never changed.
    EXPECT_EQ(fond.Skin->ImageEntree(*e)->Image, avant);
}

TEST(EnveloppesSkin, ListesFondsEtPanneauEdition)
{
    FondSkinne fond;
    auto* liste = new TKorbsSkinListBox(&fond);
    TKorbsSkinData* recu = nullptr;
    // Called with the skin once the list has taken it, which happens in the grab below; recu is
    // null until then.
    liste->OnPostInitSkinData = [&](TKorbsSkinData* s) { recu = s; };
    auto* curseur = new TKorbsSkinSlider(&fond);
    auto* boite = new TKorbsSkinScrollBox(&fond);
    liste->grab();
    curseur->grab();
    boite->grab();
    const QColor light = VersQColor(JeuCouleursOlive().CouleurLight);
    EXPECT_EQ(recu, fond.Skin.get());
    EXPECT_EQ(liste->palette().color(QPalette::Base), light);
    EXPECT_EQ(curseur->CouleurFond(), light);
    EXPECT_EQ(boite->viewport()->palette().color(QPalette::Window), light);
    EXPECT_NE(dynamic_cast<TKorbsSkinScrollBar*>(liste->verticalScrollBar()), nullptr);

    TKorbsSkinPanelEdit panneau;
    panneau.resize(100, 20);
    EXPECT_TRUE(panneau.font().bold());
    EXPECT_EQ(panneau.font().pointSize(), 8);
    IPtr<IControleFacadeEdition> facade = QueryControle<IControleFacadeEdition>(&panneau);
    ASSERT_TRUE(facade);
    EXPECT_EQ(facade->GetRectEditeur(), QRect(2, 1, 96, 18));
    EXPECT_TRUE(QueryControle<ISkinnable>(&panneau));
}

// Both pictures come from the same bar at the same size, so the enabled state is what makes them
// differ.
TEST(EnveloppesSkin, BarreDeDefilementDesactivee)
{
    FondSkinne fond;
    auto* barre = new TKorbsSkinScrollBar(Qt::Horizontal, &fond);
    barre->setGeometry(0, 0, 150, 16);
    barre->grab();
    const TbsSkinEntree* e = fond.Skin->Entree(QStringLiteral("hscrollbar"));
    ASSERT_NE(e, nullptr);
    // No disabled picture in the entry: the track picture stands in.
    EXPECT_EQ(barre->RectDesactive(), e->Rect(QStringLiteral("track")));
    barre->setEnabled(false);
    const QImage desactivee = barre->grab().toImage();
    barre->setEnabled(true);
    const QImage active = barre->grab().toImage();
    EXPECT_NE(desactivee, active); // no arrows nor thumb when disabled
}

/*
 * Checks the memo's external scroll bar and its context menu. The bar's range is first computed
 * from plain numbers, then observed on a real memo whose text grows and shrinks; the menu is built
 * twice to follow the selection.
 */
#include "ui/dialogs/Memo.h"

#include <QMenu>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace sorv;

TEST(Memo, CalculDeLaBarre)
{
    TBarreMemo b = CalculerBarreMemo(100, 14, 20, 3); // 7 lines fit
    EXPECT_TRUE(b.Visible);
    // The maximum is the line count, and the page is the 7 whole lines plus one.
    EXPECT_EQ(b.Maximum, 20);
    EXPECT_EQ(b.Page, 8);
    EXPECT_EQ(b.Position, 3);
    b = CalculerBarreMemo(100, 14, 7, 0);
    EXPECT_FALSE(b.Visible);
    EXPECT_EQ(b.Maximum, 0);
    b = CalculerBarreMemo(100, 0, 3, 0); // no line height: one line fits
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Page, 2);
}

TEST(Memo, BarreExterneEtMenu)
{
    QWidget parent;
    auto* memo = new TKorSkinMemo(&parent);
    memo->resize(200, 60);
    // Declared after its parent so that it is destroyed first; otherwise the parent would delete a
    // stack object.
    QScrollBar barre(Qt::Vertical, &parent);
    memo->SetVScrollBar(&barre);
    EXPECT_FALSE(barre.isVisibleTo(&parent));
    QStringList l;
    for (int i = 0; i < 30; ++i)
        l << QStringLiteral("ligne %1").arg(i);
    memo->setPlainText(l.join('\n'));
    EXPECT_TRUE(barre.isVisibleTo(&parent));
    EXPECT_EQ(barre.maximum(), 30);

    memo->setPlainText(QStringLiteral("abc"));
    EXPECT_FALSE(barre.isVisibleTo(&parent));
    std::unique_ptr<QMenu> m(memo->ConstruireMenu());
    QStringList titres;
    QList<bool> actifs;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) {
            titres << a->text();
            actifs << a->isEnabled();
        }
    EXPECT_EQ(titres, (QStringList{"Annuler", "Couper", "Copier", "Coller", "Supprimer", "Sélectionner tout"}));
    EXPECT_FALSE(actifs[1]); // nothing selected
    EXPECT_TRUE(actifs[5]);
    memo->selectAll();
    // Rebuilt because the items take their enabled state when the menu is created. Index 2 is
    // Couper here since separators count in actions().
    m.reset(memo->ConstruireMenu());
    EXPECT_TRUE(m->actions()[2]->isEnabled());          // Couper
    EXPECT_FALSE(m->actions().last()->isEnabled()); // everything already selected
}

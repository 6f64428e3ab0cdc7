#pragma once
// Text measurement and sizing of combo boxes and buttons to their text.

#include <QComboBox>
#include <QFont>
#include <QWidget>

namespace sorv {

class TKorRetaillageObjet {
public:
    TKorRetaillageObjet() = delete;

    static int LargeurTexteSelonPolice(const QFont& AFont, const QString& ATexte);
    static int HauteurTexteSelonPolice(const QFont& AFont, const QString& ATexte);

    // With ASelonCharte: bold 8-point font, height 20. Width 25 + the widest
    // item (and the shown text when nothing is selected).
    static void RetaillerComboFonctionContenu(QComboBox* ACombo, bool ASelonCharte);
    // With ASelonCharte: regular 8-point font, height 26, width by
    // LargeurBoutonSelonCharte; otherwise the text's width.
    static void RetaillerBoutonPourTexte(QWidget* ABouton, const QString& ATexte, bool ASelonCharte);
    // 75 below a 45-pixel text, else text + 30.
    static int LargeurBoutonSelonCharte(int ALargeurTexte) { return ALargeurTexte >= 45 ? ALargeurTexte + 30 : 75; }
};

} // namespace sorv

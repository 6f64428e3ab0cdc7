/*
 * Measures text with QFontMetrics and sizes combo boxes and buttons to fit what they show,
 * ignoring a null widget.
 */
#include "ui/draw/RetaillageObjet.h"

#include "ui/skin/KorbsSkinData.h"

#include <QFontMetrics>

#include <algorithm>

namespace sorv {

int TKorRetaillageObjet::LargeurTexteSelonPolice(const QFont& AFont, const QString& ATexte)
{
    return QFontMetrics(AFont).horizontalAdvance(ATexte);
}

int TKorRetaillageObjet::HauteurTexteSelonPolice(const QFont& AFont, const QString&)
{
    return QFontMetrics(AFont).height();
}

void TKorRetaillageObjet::RetaillerComboFonctionContenu(QComboBox* ACombo, bool ASelonCharte)
{
    if (!ACombo)
        return;
    // The font comes before the loop because widths are measured with ACombo->font(); set later,
    // the width would fit the old font. An empty combo with no text ends at 25.
    if (ASelonCharte) {
        QFont f(NomPoliceArial, 8);
        f.setBold(true);
        ACombo->setFont(f);
        ACombo->setFixedHeight(20);
    }
    int largeur = 0;
    for (int i = 0; i < ACombo->count(); ++i)
        largeur = std::max(largeur, LargeurTexteSelonPolice(ACombo->font(), ACombo->itemText(i)));
    if (ACombo->currentIndex() < 0)
        largeur = std::max(largeur, LargeurTexteSelonPolice(ACombo->font(), ACombo->currentText()));
    ACombo->setFixedWidth(25 + largeur);
}

void TKorRetaillageObjet::RetaillerBoutonPourTexte(QWidget* ABouton, const QString& ATexte, bool ASelonCharte)
{
    if (!ABouton)
        return;
    if (ASelonCharte) {
        ABouton->setFont(QFont(NomPoliceArial, 8));
        // The width is measured with the font just set: a 60-pixel text gives a 90-pixel button, a
        // 30-pixel text gives 75.
        ABouton->resize(LargeurBoutonSelonCharte(LargeurTexteSelonPolice(ABouton->font(), ATexte)), 26);
    } else {
        ABouton->resize(LargeurTexteSelonPolice(ABouton->font(), ATexte), ABouton->height());
    }
}

} // namespace sorv

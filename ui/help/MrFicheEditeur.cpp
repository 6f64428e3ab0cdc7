/*
 * Keeps the box's caption in the dialog base, and in design mode also in a line edit laid over the
 * title band. SetMode creates or removes that edit and carries the text across. Caption reads the
 * edit while it exists.
 */
#include "ui/help/MrFicheEditeur.h"

#include "ui/contracts/PanelArrondi.h"
#include "ui/panels/PanelTitre.h"

namespace sorv {

TKorMrFicheEditeur::TKorMrFicheEditeur(QWidget* AOwner, const QString& ACaption, TKorModeEditeur AMode,
                                       TKorbsSkinData* ASkin)
    : TKorMrFiche(AOwner, ACaption, [](QWidget* o) -> TKorCustomFrame* { return new TKorSkinCadreEditeur(o); },
                  ASkin)
{
    CadreEditeur()->SetTypeEditeur(TKorTypeEditeur::KorAide);
    SetMode(AMode);
}

void TKorMrFicheEditeur::SetMode(TKorModeEditeur AMode)
{
    FMode = AMode;
    CadreEditeur()->SetMode(AMode);
    TKorCustomPanelTitre* bande = PanelTitre();
    if (AMode == TKorModeEditeur::KorMConception) {
        if (FEdition || !bande)
            return;
        FEdition = new QLineEdit(bande);
        FEdition->setFrame(false);
        FEdition->setFont(bande->font());
        // The base is named because FEdition is already set: this class's Caption() would return
        // the new edit's empty text.
        FEdition->setText(TKorCustomBoiteDeDialogue::Caption());
        QPalette pal = FEdition->palette();
        pal.setColor(QPalette::Base, bande->palette().color(QPalette::Window));
        FEdition->setPalette(pal);
        // A 200 pixel band gives a 168 pixel edit; under 32 the width stops at 0.
        FEdition->setGeometry(24, 2, std::max(0, bande->width() - 32), std::max(0, bande->height() - 2));
        FEdition->show();
    } else if (FEdition) {
        // The text must be read before the delete, which also nulls the QPointer and so sends
        // Caption() back to the base.
        TKorCustomBoiteDeDialogue::SetCaption(FEdition->text());
        delete FEdition;
    }
}

QString TKorMrFicheEditeur::Caption() const
{
    return FEdition ? FEdition->text() : TKorCustomBoiteDeDialogue::Caption();
}

void TKorMrFicheEditeur::SetCaption(const QString& ACaption)
{
    if (FEdition)
        FEdition->setText(ACaption);
    TKorCustomBoiteDeDialogue::SetCaption(ACaption);
    AjusterTailleAuCadre();
}

void TKorMrFicheEditeur::showEvent(QShowEvent* AEvent)
{
    TKorMrFiche::showEvent(AEvent);
    if (PanelInterieur())
        PanelInterieur()->update();
}

} // namespace sorv

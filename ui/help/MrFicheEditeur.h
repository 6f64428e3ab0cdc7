#pragma once
// The help mascot's box holding a sheet: its content is the rich-text
// frame; in design mode an edit on the title band holds the caption.

#include "ui/dialogs/Messages.h"
#include "ui/help/CadreFiche.h"

#include <QLineEdit>
#include <QPointer>

namespace sorv {

class TKorMrFicheEditeur : public TKorMrFiche {
public:
    TKorMrFicheEditeur(QWidget* AOwner, const QString& ACaption, TKorModeEditeur AMode = TKorModeEditeur::KorMVisualisation,
                       TKorbsSkinData* ASkin = nullptr);

    TKorSkinCadreEditeur* CadreEditeur() const { return static_cast<TKorSkinCadreEditeur*>(Cadre()); }
    TKorModeEditeur Mode() const { return FMode; }
    void SetMode(TKorModeEditeur AMode);
    // The band's caption, or the caption edit's text in design mode;
    // setting it fits the box again.
    QString Caption() const;
    void SetCaption(const QString& ACaption);
    QLineEdit* EditionCaption() const { return FEdition; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    TKorModeEditeur FMode = TKorModeEditeur::KorMVisualisation;
    QPointer<QLineEdit> FEdition;
};

} // namespace sorv

#pragma once
// The skinned buttons of a dialog as plain widgets, for tests that click
// them and also hold the application object (whose event type shares its
// name with the buttons' own).

#include <QString>

class QWidget;

namespace sorv {
class TFicheSkinMAJAuto;
class TKorCustomBoiteDeDialogue;
} // namespace sorv

namespace sorv::essai {

// The update dialog's main button (download, then install), and its text.
QWidget* BoutonPrincipalMaj(TFicheSkinMAJAuto* AFiche);
QString LibelleBoutonPrincipalMaj(TFicheSkinMAJAuto* AFiche);
// Its second button: "Fermer", or "Annuler" during the download.
QWidget* BoutonSecondMaj(TFicheSkinMAJAuto* AFiche);
QString LibelleBoutonSecondMaj(TFicheSkinMAJAuto* AFiche);
// A box's OK button; nil when it has none.
QWidget* BoutonOk(TKorCustomBoiteDeDialogue* ABoite);

} // namespace sorv::essai

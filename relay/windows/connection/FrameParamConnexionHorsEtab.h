#pragma once
// The display "Hors établissement" of the client-connection window: two
// servers outside the school, each with its own connect button.

#include "relay/windows/connection/ActualisableClient.h"
#include "ui/inputs/ChampsSkin.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace sorv {

class TKorbsSkinButton;
class TKorSkinGroupBox;
class TLienEcranClient;
struct IStockageParametresConnexionClient;

class TFrameParamConnexionHorsEtab : public QWidget, public IActualisableClient {
public:
    TFrameParamConnexionHorsEtab(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage,
                                 QWidget* AParent = nullptr);

    // IActualisableClient
    void ActualiserSurActivation() override { Actualiser(); }
    void ActualiserSurChangementActivation() override {}
    void Actualiser() override;

    // Stores both establishments from the edits and writes the settings.
    void Enregistrer();
    // The button's tag (1 or 2) names the establishment connected to.
    void ButtonConnecterClick(QObject* ASender);

    QLineEdit* EditAdresseIP(int ANumero) const { return ANumero == 1 ? EditAdresseIP1 : EditAdresseIP2; }
    QLineEdit* EditPortTCP(int ANumero) const { return ANumero == 1 ? EditPortTCP1 : EditPortTCP2; }
    QLineEdit* EditDescription(int ANumero) const { return ANumero == 1 ? EditDescription1 : EditDescription2; }
    TKorbsSkinButton* ButtonConnecter(int ANumero) const { return ANumero == 1 ? ButtonConnecter1 : ButtonConnecter2; }
    QLabel* Commentaire() const { return FCommentaire; }

    TKorbsSkinEdit* EditAdresseIP1 = nullptr;
    TKorbsSkinEdit* EditAdresseIP2 = nullptr;
    TKorbsSkinEdit* EditPortTCP1 = nullptr;
    TKorbsSkinEdit* EditPortTCP2 = nullptr;
    TKorbsSkinEdit* EditDescription1 = nullptr;
    TKorbsSkinEdit* EditDescription2 = nullptr;
    TKorbsSkinButton* ButtonConnecter1 = nullptr;
    TKorbsSkinButton* ButtonConnecter2 = nullptr;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
    void AppliquerBoutons();

    TLienEcranClient* FLien;
    IStockageParametresConnexionClient* FStockage;
    QLabel* FCommentaire;
};

} // namespace sorv

#pragma once
// The display "Hors établissement" of the client-connection window: two
// servers outside the school, each with its own connect button.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorv {

class TLienEcranClient;
struct IStockageParametresConnexionClient;

class TFrameParamConnexionHorsEtab : public QWidget {
public:
    TFrameParamConnexionHorsEtab(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage,
                                 QWidget* AParent = nullptr);

    void ActualiserSurActivation() { Actualiser(); }
    void ActualiserSurChangementActivation() {}
    void Actualiser();

    // Stores both establishments from the edits and writes the settings.
    void Enregistrer();
    // Connects to establishment 1 or 2.
    void Connecter(int ANumero);

    QLineEdit* EditAdresseIP(int ANumero) const { return FAdresse[ANumero - 1]; }
    QLineEdit* EditPortTCP(int ANumero) const { return FPort[ANumero - 1]; }
    QLineEdit* EditDescription(int ANumero) const { return FDescription[ANumero - 1]; }
    QPushButton* ButtonConnecter(int ANumero) const { return FConnecter[ANumero - 1]; }
    QLabel* Commentaire() const { return FCommentaire; }

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
    void AppliquerBoutons();

    TLienEcranClient* FLien;
    IStockageParametresConnexionClient* FStockage;
    QLabel* FCommentaire;
    QLineEdit* FAdresse[2];
    QLineEdit* FPort[2];
    QLineEdit* FDescription[2];
    QPushButton* FConnecter[2];
};

} // namespace sorv

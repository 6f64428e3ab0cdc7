#pragma once
// The display "Dans l'établissement" of the client-connection window: the
// servers answering the link's discovery, the servers entered by address
// (with a creation row "Nouveau" when the settings may be changed), the
// connection and the desktop shortcut towards the chosen one.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace sorv {

class TLienEcranClient;
struct IStockageParametresConnexionClient;

class TFrameParamConnexionDansEtab : public QWidget {
public:
    TFrameParamConnexionDansEtab(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage,
                                 QWidget* AParent = nullptr);
    ~TFrameParamConnexionDansEtab() override;

    void ActualiserSurActivation();
    void ActualiserSurChangementActivation();
    void Actualiser();

    // Exactly one row chosen in either list and the link's UDP active.
    bool ConnexionPossible() const;
    void Connecter();
    void CreerRaccourciServeur();

    // Creation-row entry: address, then port, then designation adds the
    // server. False when the table refuses (the message is shown).
    bool CreerServeurDirect(const QString& AAdresse, const QString& APort, const QString& ADesignation);
    // Modifies one column (0 address, 1 port, 2 designation) of a direct row.
    bool ModifierServeurDirect(int ALigne, int AColonne, const QString& ATexte);
    void SupprimerServeurDirect(int ALigne);

    QTableWidget* ListeConnexions() const { return FListeConnexions; }
    QTableWidget* ListeConnexionsDirectes() const { return FListeConnexionsDirectes; }
    QPushButton* BtnConnexion() const { return FBtnConnexion; }
    QPushButton* BtnCreerRaccourci() const { return FBtnCreerRaccourci; }
    QWidget* PanelPrincipal() const { return FPanelPrincipal; }

    // The window's connect item follows the buttons.
    std::function<void(bool)> SurConnexionPossible;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
    void ConstruireListeDecouverte();
    void ConstruireListeDirecte();
    void AppliquerEtats();
    void SurSelection(QTableWidget* AListe);
    void SurCelluleModifiee(QTableWidgetItem* AItem);
    // The first data row of the direct list (1 with the creation row).
    int PremiereLigneDirecte() const;
    uint32_t NumeroDirect(int ALigne) const;

    TLienEcranClient* FLien;
    IStockageParametresConnexionClient* FStockage;
    QWidget* FPanelPrincipal;
    QLabel* FTitreDecouverte;
    QLabel* FTitreDirecte;
    QLabel* FPortUdp;
    QPushButton* FBtnDefaut;
    QTableWidget* FListeConnexions;
    QTableWidget* FListeConnexionsDirectes;
    QPushButton* FBtnConnexion;
    QPushButton* FBtnCreerRaccourci;
    std::vector<uint32_t> FNumerosDirects;
    bool FConstruction = false;
    // The creation row's pending values.
    QString FAdresseEnAttente;
    QString FPortEnAttente;
};

} // namespace sorv

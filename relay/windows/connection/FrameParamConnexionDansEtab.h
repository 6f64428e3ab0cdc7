#pragma once
// The display "Dans l'établissement" of the client-connection window: the
// servers answering the link's discovery, the servers entered by address
// (with a creation row "Nouveau" when the settings may be changed), the
// connection and the desktop shortcut towards the chosen one.

#include "relay/windows/connection/ActualisableClient.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace sorv {

class TKorbsSkinButton;
class TKorbsSkinPanelEdit;
class TLienEcranClient;
struct IStockageParametresConnexionClient;

class TFrameParamConnexionDansEtab : public QWidget, public IActualisableClient {
public:
    TFrameParamConnexionDansEtab(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage,
                                 QWidget* AParent = nullptr);
    ~TFrameParamConnexionDansEtab() override;

    // IActualisableClient
    void ActualiserSurActivation() override;
    void ActualiserSurChangementActivation() override;
    void Actualiser() override;

    // Exactly one row chosen in either list and the link's UDP active.
    bool ConnexionPossible() const;
    void Connecter();
    void BtnCreerRaccourciClick();
    // The discovery port: entered over its field, checked, then the link's
    // UDP transport restarts on it and the settings are written.
    void PanelSaisiePortDEnvoiUDPClick();
    // The link's default ports again.
    void BtnDefautClick();
    // The port of a direct row (or of the creation row) through the port
    // entry over its cell.
    void SaisirPortServeurDirect(int ALigne);

    // Creation-row entry: address, then port, then designation adds the
    // server. False when the table refuses (the message is shown).
    bool CreerServeurDirect(const QString& AAdresse, const QString& APort, const QString& ADesignation);
    // Modifies one column (0 address, 1 port, 2 designation) of a direct row.
    bool ModifierServeurDirect(int ALigne, int AColonne, const QString& ATexte);
    void SupprimerServeurDirect(int ALigne);

    QTableWidget* ListeConnexions() const { return FListeConnexions; }
    QTableWidget* ListeConnexionsDirectes() const { return FListeConnexionsDirectes; }
    TKorbsSkinButton* BtnConnexion() const { return FBtnConnexion; }
    TKorbsSkinButton* BtnCreerRaccourci() const { return FBtnCreerRaccourci; }
    TKorbsSkinButton* BtnDefaut() const { return FBtnDefaut; }
    TKorbsSkinPanelEdit* PanelSaisiePortDEnvoiUDP() const { return FPanelSaisiePortDEnvoiUDP; }
    QLabel* TextePortDEnvoiUDP() const { return FTextePortUdp; }
    QWidget* PanelPrincipal() const { return FPanelPrincipal; }

    // The window's connect item follows the buttons.
    std::function<void(bool)> SurConnexionPossible;
    // The link's discovery transport was restarted: the window's client
    // item is refreshed.
    std::function<void()> SurChangementClient;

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
    TKorbsSkinPanelEdit* FPanelSaisiePortDEnvoiUDP;
    QLabel* FTextePortUdp;
    TKorbsSkinButton* FBtnDefaut;
    QTableWidget* FListeConnexions;
    QTableWidget* FListeConnexionsDirectes;
    TKorbsSkinButton* FBtnConnexion;
    TKorbsSkinButton* FBtnCreerRaccourci;
    std::vector<uint32_t> FNumerosDirects;
    bool FConstruction = false;
    // The creation row's pending values.
    QString FAdresseEnAttente;
    QString FPortEnAttente;
};

} // namespace sorv

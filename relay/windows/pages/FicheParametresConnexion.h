#pragma once
// The connection-parameters page of the main window: the relay's UDP and
// TCP listening ports, editable only while the listener is stopped, and
// the local IPv4 addresses under which clients reach it.

#include "net/roles/ServeurIntf.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/windows/pages/AffichageTemporaire.h"
#include "ui/panels/Frame.h"

#include <QStringList>

#include <functional>

class QLabel;

namespace sorv {

class TAdminRelaisPublication;
class TKorServeur;
class TKorSkinPanel;
class TKorSkinPanelTitre;
class TKorSkinGroupBox;
class TKorbsSkinButton;
class TKorbsSkinPanelEdit;
class TKorbsSkinListBox;

class TFicheParametresConnexion : public TKorSkinFrame, public IAffichageTemporaire {
public:
    // The listener (GetServeur) and its administration, both found in the
    // extension registry. The addresses default to the local host's.
    explicit TFicheParametresConnexion(QWidget* AOwner = nullptr, std::function<QStringList()> AAdresses = {});
    // Given ones; neither is owned and both must outlive the page.
    TFicheParametresConnexion(TKorServeur* AServeur, TAdminRelaisPublication* AAdmin, QWidget* AOwner = nullptr,
                              std::function<QStringList()> AAdresses = {});
    // Writes the listener's ports to the settings.
    ~TFicheParametresConnexion() override;

    // IAffichageTemporaire
    void Actualiser() override;

    // The texts of the page, replaced at creation.
    void InitialiserTextes();
    // A click on a port field: ATag 0 UDP, 1 TCP.
    void PanelSaisiePortClick(int ATag);
    // A mouse press on a port field while an in-place entry runs cancels it.
    void SortieSiEnSaisie();
    void BtnDefautClick();
    void ListAdressesIpListBoxClick();
    IServeur* Serveur() const { return FServeur.get(); }
    // The reset button keeps to the top band's right edge.
    void PanelHautPreResize();

    QWidget* PanelParametresConnexion = nullptr;
    TKorSkinPanelTitre* PanelTitreConnections = nullptr;
    TKorSkinPanel* SorvPanelListeOmbre = nullptr;
    QWidget* PanelHaut = nullptr;
    QWidget* PanelCentre = nullptr;
    TKorSkinGroupBox* GroupBoxPortUDP = nullptr;
    TKorSkinGroupBox* GroupBoxPortTCP = nullptr;
    QLabel* LabelPortDEcouteUDP = nullptr;
    QLabel* LabelCommentaireUDP = nullptr;
    QLabel* LabelPortDEcouteTCP = nullptr;
    QLabel* LabelCommentaireTCP = nullptr;
    QLabel* LabelPortTCP = nullptr;
    QLabel* LabelMessage = nullptr;
    TKorbsSkinButton* BtnDefaut = nullptr;
    TKorbsSkinPanelEdit* PanelSaisiePortDEcouteUDP = nullptr;
    TKorbsSkinPanelEdit* PanelSaisiePortDEcouteTCP = nullptr;
    QLabel* TextePortUDP = nullptr;
    QLabel* TextePortTCP = nullptr;
    QLabel* LabelAdresseIP = nullptr;
    QLabel* LabelValeurPortTCP = nullptr;
    TKorbsSkinListBox* ListAdressesIp = nullptr;
    TKorSkinGroupBox* GroupBoxOptions = nullptr;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override;

private:
    void Construire();

    IPtr<IServeur> FServeur;
    TAdminRelaisPublication* FAdmin;
    IPtr<IAdministrationGestionPublication> FGardeAdmin;
    std::function<QStringList()> FAdresses;
};

} // namespace sorv

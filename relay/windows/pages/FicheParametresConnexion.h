#pragma once
// The connection-parameters page of the main window: the relay's UDP and
// TCP listening ports, editable only while the listener is stopped, and
// the local IPv4 addresses under which clients reach it.

#include "ui/panels/Frame.h"

#include <QStringList>

#include <functional>

class QLabel;

namespace sorv {

class TAdminRelaisPublication;
class TKorServeur;
class TKorSkinPanelTitre;
class TKorSkinGroupBox;
class TKorbsSkinButton;
class TKorbsSkinPanelEdit;
class TKorbsSkinListBox;

class TFicheParametresConnexion : public TKorSkinFrame {
public:
    // Neither is owned; both must outlive the page. The addresses default to
    // the local host's.
    TFicheParametresConnexion(TKorServeur* AServeur, TAdminRelaisPublication* AAdmin, QWidget* AOwner = nullptr,
                              std::function<QStringList()> AAdresses = {});
    // Writes the listener's ports to the settings.
    ~TFicheParametresConnexion() override;

    void Actualiser();
    // A click on a port field: ATag 0 UDP, 1 TCP.
    void PanelSaisiePortClick(int ATag);
    void BtnDefautClick();
    void ListAdressesIpListBoxClick();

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
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TKorServeur* FServeur;
    TAdminRelaisPublication* FAdmin;
    TKorSkinPanelTitre* FTitre = nullptr;
    QWidget* FPanelHaut = nullptr;
};

} // namespace sorv

#pragma once
// The relay's administration window: the title band with its page buttons,
// the published base's name, the lock button, the state "Relais en service"
// / "Relais arrêté" with its start/stop button, and the menus. Stopping (and
// closing) while clients are connected asks for confirmation first.

#include "core/object/Interfaces.h"
#include "net/wire/ExceptionsReseau.h"
#include "relay/windows/lock/ControleurActiviteUtilisateur.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace sorv {

class TAdministrationEcranPrincipal;
class TKorFlatBoutonImage;
class TKorMainMenu;
struct IAdministrationAuthentification;
struct IVerrouillageAdministrationAuthentification;

class TEcranPrincipalRelais : public QMainWindow {
public:
    // The page buttons, left to right.
    enum TPage { PageUtilisateurs = 0, PageParametresConnexion = 1, PageParametresSecurite = 2 };
    using TFabriquePage = std::function<QWidget*(QWidget* AParent)>;

    explicit TEcranPrincipalRelais(TAdministrationEcranPrincipal* AAdministration, QWidget* AParent = nullptr);
    ~TEcranPrincipalRelais() override;

    // The frame a page button shows; without one the button shows the
    // welcome picture.
    void DefinirPage(TPage APage, TFabriquePage AFabrique);
    // Shows a page when the administrator check allows it.
    bool ChoisirPage(TPage APage);
    void ReouvrirPage();
    QWidget* PageCourante() const { return FPageCourante; }
    TPage BoutonCourant() const { return FBoutonCourant; }

    void DefinirTitre(const QString& ATitre);
    void DefinirImage(const QPixmap& AImage);
    // The published base's name (ignored when AIgnorer).
    void SurChangementInfosBase(const QString& ANomBase, bool AIgnorer = false);
    void SurChangementActivationTcp(bool AActif);
    void RafraichirEtat();

    // The start/stop command (button and menu item).
    void BasculerActivation();
    void BtnActivationClick() { BasculerActivation(); }
    // Stops the listener, asking first while clients are connected (unless
    // AForce). False when the operator answers No or the stop fails.
    bool ArreterServeurAvecConfirmation(bool AForce);
    // "Un utilisateur est connecté." ... "Confirmez-vous l'arrêt du
    // serveur ?", CR LF between lines; empty when nothing vetoes.
    static QString TexteConfirmationArret(const TypeNombresConnexionsParGenre& ANombres,
                                          const QString& ANomServeurWeb, const QString& ANomRelais);

    void EnregistrerService();
    void DesenregistrerService();
    void CmdEnregistrerLeServiceClick() { EnregistrerService(); }
    void CmdDesEnregistrerLeServiceClick() { DesenregistrerService(); }
    void CmdConfigurationAdminWindowsClick();
    void AProposClick();
    void ServeurMenuQuitter() { close(); }

    // The lock: its button locks at once, or asks the password to unlock
    // and reopens the page.
    void BtnVerrouClick();
    // The lock changed: the welcome picture covers the pages while locked.
    void SurChangementVerrouillage();
    // Whether the window may close: the administrator, then the stop
    // (confirmed while clients are connected).
    bool FormCloseQuery();

    QLabel* LabelTitreRelais() const { return FLabelTitreRelais; }
    QLabel* LabelTitreBase() const { return FLabelTitreBase; }
    QLabel* LabelNomBase() const { return FLabelNomBase; }
    QLabel* LabelEtat() const { return FLabelEtat; }
    QPushButton* BtnActivation() const { return FBtnActivation; }
    TKorFlatBoutonImage* BtnVerrou() const { return FBtnVerrou; }
    QToolButton* BoutonPage(TPage APage) const { return FBoutons[APage]; }
    QWidget* ImageAccueil() const { return FImage; }
    TKorMainMenu* MenuCharge() const { return FMenu; }
    QAction* CmdActiverServeur() const { return FCmdActiverServeur; }
    QAction* CmdEnregistrerLeService() const { return FCmdEnregistrer; }
    QAction* CmdDesEnregistrerLeService() const { return FCmdDesenregistrer; }
    QAction* CmdQuitter() const { return FCmdQuitter; }
    QAction* CmdConfigurationAdminWindows() const { return FCmdConfigurationAdminWindows; }

    std::function<void()> SurAPropos;
    // After the window closed (the application ends then).
    std::function<void()> SurFermeture;
    std::function<void()> SurConfigurationAdminWindows;

protected:
    void closeEvent(QCloseEvent* AEvenement) override;
    void showEvent(QShowEvent* AEvenement) override;
    void hideEvent(QHideEvent* AEvenement) override;
    void changeEvent(QEvent* AEvenement) override;

private:
    void AfficherPage(const TFabriquePage& AFabrique);
    void AfficherImageAccueil(bool AAfficher);
    void AppliquerEtatServeur();
    void ColorerBoutons();
    void AppliquerService();

    TAdministrationEcranPrincipal* FAdministration;
    QLabel* FLabelTitreRelais;
    std::array<QToolButton*, 3> FBoutons{};
    std::array<TFabriquePage, 3> FPages;
    TPage FBoutonCourant = PageUtilisateurs;
    QLabel* FLabelTitreBase;
    QLabel* FLabelNomBase;
    TKorFlatBoutonImage* FBtnVerrou;
    QWidget* FPanelGeneral;
    QLabel* FImage;
    QPixmap FImageAccueil;
    QPointer<QWidget> FPageCourante;
    QLabel* FLabelEtat;
    QPushButton* FBtnActivation;
    TKorMainMenu* FMenu;
    QAction* FCmdActiverServeur;
    QAction* FCmdEnregistrer;
    QAction* FCmdDesenregistrer;
    QAction* FCmdQuitter;
    QAction* FCmdConfigurationAdminWindows;
    IPtr<IAdministrationAuthentification> FAuthentification;
    IPtr<IVerrouillageAdministrationAuthentification> FVerrouillage;
    TNotificationChangementVerrouillageIU FSurChangementVerrouillage;
    // The close asked once already: the stop that follows asks nothing.
    bool FFermetureConfirmee = false;
};

} // namespace sorv

#pragma once
// The relay's administration window: the title band with its page buttons,
// the published base's name, the lock button, the state "Relais en service"
// / "Relais arrêté" with its start/stop button, and the menus. Stopping (and
// closing) while clients are connected asks for confirmation first.

#include "core/object/Interfaces.h"
#include "net/wire/ExceptionsReseau.h"
#include "relay/windows/lock/ControleurActiviteUtilisateur.h"
#include "ui/skin/JeuxCouleurs.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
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
    // The developer options editor (the "Korvane" menu, shown in debug mode).
    void CmdOptionsDebugClick();
    QAction* CmdOptionsDebug() const { return FCmdOptionsDebug; }
    // The page buttons.
    void BtnAccesClientClick() { ChoisirPage(PageUtilisateurs); }
    void BtnParametresConnexionClick() { ChoisirPage(PageParametresConnexion); }
    void BtnParametresSecuriteClick() { ChoisirPage(PageParametresSecurite); }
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
    QWidget* BtnActivation() const { return FBtnActivation; }
    TKorFlatBoutonImage* BtnVerrou() const { return FBtnVerrou; }
    QToolButton* BoutonPage(TPage APage) const { return FBoutonsPages[APage]; }
    QToolButton* BtnAccesClient() const { return FBoutonsPages[PageUtilisateurs]; }
    QToolButton* BtnParametresConnexion() const { return FBoutonsPages[PageParametresConnexion]; }
    QToolButton* BtnParametresSecurite() const { return FBoutonsPages[PageParametresSecurite]; }
    // The three page buttons, left to right (owned by the title band).
    const std::array<QToolButton*, 3>& BoutonsPages() const { return FBoutonsPages; }
    QWidget* ImageAccueil() const { return FSorvPanelImage; }
    // The welcome picture as given (shown scaled to the page area).
    const QPixmap& ImageAccueilSource() const { return FImageAccueil; }
    QWidget* PanelServeur() const { return FPanelServeur; }
    QWidget* PanelFond() const { return FPanelFond; }
    QWidget* SorvPanelInfosBase() const { return FSorvPanelInfosBase; }
    QWidget* SorvPanelTitre() const { return FSorvPanelTitre; }
    QWidget* PanelVerrou() const { return FPanelVerrou; }
    QWidget* SorvPanelGeneral() const { return FSorvPanelGeneral; }
    QLabel* SorvPanelImage() const { return FSorvPanelImage; }
    QWidget* BordureSuperrieure() const { return FBordureSuperrieure; }
    QWidget* PanelStatus() const { return FPanelStatus; }
    QMenu* FileMenu() const { return FFileMenu; }
    // Null unless debug mode.
    QMenu* CmdMenuKorvane() const { return FCmdMenuKorvane; }
    QAction* Apropos1() const { return FApropos1; }
    IAdministrationAuthentification* Authentification() const { return FAuthentification.get(); }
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
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
    // The form's own moments: shown, hidden, activated, closed.
    void FormShow();
    void FormHide();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    // A page button goes down: it turns yellow, the others white.
    void BtnSpeedBoutonMouseDown(QToolButton* ABouton);
    void AjusterImageAccueil();

private:
    void AfficherPage(const TFabriquePage& AFabrique);
    void AfficherImageAccueil(bool AAfficher);
    void AppliquerEtatServeur();
    // From the title band's right edge: security 4 pixels in, then each
    // shown button left of the one before, so a hidden one leaves no gap.
    void PlacerBoutonsPages();
    void ColorerBoutons();
    void AppliquerService();

    TAdministrationEcranPrincipal* FAdministration;
    QLabel* FLabelTitreRelais;
    QWidget* FPanelServeur;
    QWidget* FPanelFond;
    std::array<QToolButton*, 3> FBoutonsPages{};
    std::array<TFabriquePage, 3> FPages;
    TPage FBoutonCourant = PageUtilisateurs;
    QLabel* FLabelTitreBase;
    QLabel* FLabelNomBase;
    TKorFlatBoutonImage* FBtnVerrou;
    QWidget* FSorvPanelInfosBase;
    QWidget* FSorvPanelTitre;
    QWidget* FPanelVerrou;
    QWidget* FSorvPanelGeneral;
    QLabel* FSorvPanelImage;
    QPixmap FImageAccueil;
    QPointer<QWidget> FPageCourante;
    QWidget* FBordureSuperrieure;
    QWidget* FPanelStatus;
    QLabel* FLabelEtat;
    QWidget* FBtnActivation;
    TJeuxCouleurs FJeu;
    bool FPlace = false;
    TKorMainMenu* FMenu;
    QAction* FCmdActiverServeur;
    QAction* FCmdEnregistrer;
    QAction* FCmdDesenregistrer;
    QAction* FCmdQuitter;
    QAction* FCmdConfigurationAdminWindows;
    QAction* FCmdOptionsDebug = nullptr;
    QMenu* FFileMenu;
    QMenu* FCmdMenuKorvane = nullptr;
    QAction* FApropos1;
    IPtr<IAdministrationAuthentification> FAuthentification;
    IPtr<IVerrouillageAdministrationAuthentification> FVerrouillage;
    TNotificationChangementVerrouillageIU FSurChangementVerrouillage;
    // The close asked once already: the stop that follows asks nothing.
    bool FFermetureConfirmee = false;
};

} // namespace sorv

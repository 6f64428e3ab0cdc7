#pragma once
// The client-connection window "Relais Sorv": the tab "Paramètres de
// connexion" with its two displays (servers inside the school, servers
// outside it) in the work group's strip, the connection menu, the
// automatic-update item, and the switch between discovery and callback.

#include "ui/display/ObjetAffichage.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace sorv {

class IActualisableClient;
class TFrameParamConnexionDansEtab;
class TFrameParamConnexionHorsEtab;
class TKorControleOngletsEtAffichages;
class TKorMainMenu;
class TKorPanelArrondi;
class TKorSkinPanel;
class TKorSkinPanelArrondi;
class TLienEcranClient;
struct IStockageParametresConnexionClient;

inline const QString GroupePrincipal = QStringLiteral("PRINCIPAL");
inline const QString OngletParamConnexion = QStringLiteral("PARAMCONNEX");
inline const QString AffichageDansEtab = QStringLiteral("PARAMDANSETAB");
inline const QString AffichageHorsEtab = QStringLiteral("PARAMHORSETAB");

// The tab "Paramètres de connexion" with its displays "Dans l'établissement"
// (active) and "Hors établissement".
class TOngletParamConnexion : public TOnglet {
    SORV_CLASSE(TOngletParamConnexion, TOnglet)

    explicit TOngletParamConnexion(TOnglets* ACollection);

protected:
    ~TOngletParamConnexion() override = default;
};

class TEcranClient : public QMainWindow {
public:
    // AGenre: 3 for a client program, 5 for the relay. Neither the link nor
    // the settings are owned.
    TEcranClient(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage, uint8_t AGenre = 5,
                 QWidget* AParent = nullptr);
    ~TEcranClient() override;

    // The relay link's data client, set by the application (nil at the end).
    void DefinirGestionClientDonnees(TLienEcranClient* ALien);
    TLienEcranClient* GestionClientDonnees() const { return FGestionClientDonnees; }
    // The link's UDP port text; empty without a data client.
    QString GetPortUDPClient() const;
    bool ModeDecouverte() const { return FModeDecouverte; }

    // Frees the current display's frame and creates the one of that display.
    void ActiverAffichage(const QString& AAffichage);
    QString AffichageCourant() const { return FAffichageCourant; }
    QWidget* FrameCourante() const { return FFrameCourante; }
    TFrameParamConnexionDansEtab* FrameDansEtab() const;
    TFrameParamConnexionHorsEtab* FrameHorsEtab() const;
    TGroupeDeTravail* GroupeDeTravail() const { return FGroupeDeTravail.get(); }

    // "Désactiver le client" / "Activer le client" after the link's UDP,
    // then the current frame is told.
    void ActualiserItemClient();
    void ActualiserItemMiseAJourAuto();
    void CmdActiverClientClick();
    void CmdActivationMiseAJourAutoAvantConnexionClick();
    void CmdConfigurationAdminWindowsClick();

    TKorSkinPanel* PanelClient = nullptr;
    QLabel* LabelTitre = nullptr;
    TKorControleOngletsEtAffichages* ControleOnglets = nullptr;
    TKorPanelArrondi* PanelContainer = nullptr;
    TKorSkinPanelArrondi* SkinPanelArrondi = nullptr;
    TKorMainMenu* MainMenu = nullptr;
    QMenu* MenuConnexion = nullptr;
    QAction* CmdActiverClient = nullptr;
    QAction* cmdConnexion = nullptr;
    QAction* CmdActivationMiseAJourAutoAvantConnexion = nullptr;
    QAction* CmdModifierLesParametresDeConnexion = nullptr;
    QAction* CmdQuitter = nullptr;
    QMenu* CmdAssistance = nullptr;
    QAction* CmdConfigurationAdminWindows = nullptr;
    QMenu* MenuAide = nullptr;
    QAction* cmdApropos = nullptr;

    // The application's handlers: the about box, the Windows-configuration
    // run, and the end of the program when the window closes.
    std::function<void()> SurAPropos;
    std::function<void()> SurConfigurationAdminWindows;
    std::function<void()> SurFermeture;
    // Whether the automatic-update item shows (the executable on a local
    // fixed volume); replaceable for tests.
    std::function<bool()> ExecutableLocal;

    QAction* CmdConnexion() const { return cmdConnexion; }

protected:
    void showEvent(QShowEvent* AEvenement) override;
    void hideEvent(QHideEvent* AEvenement) override;
    void closeEvent(QCloseEvent* AEvenement) override;
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

private:
    bool FPlace = false;
    void AppliquerCouleurs();
    void PasserEnModeDecouverte();
    void PasserEnModeRappel();
    void PanelClientResize();
    void PanelContainerResize();
    IActualisableClient* Actualisable() const;
    void LibererFrame();

    TLienEcranClient* FGestionClientDonnees;
    IStockageParametresConnexionClient* FStockage;
    uint8_t FGenre;
    bool FModeDecouverte = false;
    TGroupeDeTravailPtr FGroupeDeTravail;
    QPointer<QWidget> FFrameCourante;
    QString FAffichageCourant;
};

// The window while it exists, cleared when it goes.
TEcranClient*& EcranClient();

} // namespace sorv

#pragma once
// The client-connection window "Relais Sorv": the tab "Paramètres de
// connexion" with its two displays (servers inside the school, servers
// outside it), the connection menu, and the about box.

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QTabBar;

namespace sorv {

class TFrameParamConnexionDansEtab;
class TFrameParamConnexionHorsEtab;
class TKorMainMenu;
class TLienEcranClient;
struct IStockageParametresConnexionClient;

inline const QString AffichageDansEtab = QStringLiteral("PARAMDANSETAB");
inline const QString AffichageHorsEtab = QStringLiteral("PARAMHORSETAB");

class TEcranClient : public QMainWindow {
public:
    // AGenre: 3 for a client program, 5 for the relay.
    TEcranClient(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage, uint8_t AGenre = 5,
                 QWidget* AParent = nullptr);
    ~TEcranClient() override;

    // Frees the current display's frame and creates the one of that display.
    void ActiverAffichage(const QString& AAffichage);
    QString AffichageCourant() const { return FAffichageCourant; }
    TFrameParamConnexionDansEtab* FrameDansEtab() const;
    TFrameParamConnexionHorsEtab* FrameHorsEtab() const;

    QLabel* LabelTitre() const { return FLabelTitre; }
    TKorMainMenu* MainMenu() const { return FMenu; }
    QAction* CmdConnexion() const { return FCmdConnexion; }
    QAction* CmdQuitter() const { return FCmdQuitter; }

    std::function<void()> SurAPropos;
    std::function<void()> SurConfigurationAdminWindows;

protected:
    void showEvent(QShowEvent* AEvenement) override;

private:
    TLienEcranClient* FLien;
    IStockageParametresConnexionClient* FStockage;
    uint8_t FGenre;
    QLabel* FLabelTitre;
    QTabBar* FAffichages;
    QWidget* FHote;
    QPointer<QWidget> FFrameCourante;
    QString FAffichageCourant;
    TKorMainMenu* FMenu;
    QAction* FCmdConnexion;
    QAction* FCmdQuitter;
};

} // namespace sorv

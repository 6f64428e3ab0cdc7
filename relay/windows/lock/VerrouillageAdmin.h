#pragma once
// The administrator lock: locked state, the delay menu of the lock button,
// the optional countdown panel, and (TAuthentificationSorv) whether the
// administrator may go on. Locking stops the activity watch; unlocking, only
// with the supervisor's password, starts it again.

#include "relay/windows/lock/ControleurActiviteUtilisateur.h"
#include "relay/windows/lock/MappingCardinalString.h"

#include <QTimer>

#include <functional>

class QAction;
class QLabel;

namespace sorv {

class TKorbsSkinData;
class TKorFlatBoutonImage;
class TKorPanelArrondi;
class TKorPopupMenu;

struct IVerrouillageAdministrationAuthentification : virtual IInterface {
    SORV_IID(IInterface, "{93865882-AA0F-4021-8D62-758556098E53}")
    virtual bool GetVerrouille() = 0;
    virtual void SetVerrouille(bool AVerrouille) = 0;
    virtual uint32_t GetDelai() = 0;
    virtual void SetDelai(uint32_t ASecondes) = 0;
    virtual void ActiverControle(bool AActiver) = 0;
    virtual QDateTime GetHeureVerrouillage() = 0;
    virtual void AttacherBouton(TKorFlatBoutonImage* ABouton, bool AAvecDecompte, bool AElargirParent) = 0;
    virtual void ActualiserBouton(TKorFlatBoutonImage* ABouton) = 0;
};

struct IAdministrationAuthentification : virtual IInterface {
    SORV_IID(IInterface, "{2196820A-5081-4A81-9F2E-1947E16FDAC7}")
    virtual bool VerifierAdministrateur() = 0;
    virtual bool MotDePasseAdministrateurSuffisant() = 0;
};

// The delays the menu offers, ascending.
struct TChoixDelai {
    uint32_t Secondes;
    const char* Libelle;
};
inline constexpr TChoixDelai ChoixDelais[] = {{180, "3 min"},   {300, "5 min"},   {600, "10 min"},
                                              {1200, "20 min"}, {1800, "30 min"}, {3600, "60 min"}};
// The same as the menu lists them: seconds to caption, ascending by key.
const TMappingCardinalString& MappingDelais();

inline const QString SHintVerrouiller = QStringLiteral("Verrouiller l'accès à l'application");
inline const QString SHintDeverrouiller = QStringLiteral("Déverrouiller l'accès à l'application");
inline const QString SDelaiAvantVerrouillage = QStringLiteral("Délai avant verrouillage");

// The countdown text for what is left (ms): under an hour mm'ss'', else
// hh:mm; nothing left shows 00'00''.
QString TexteDecompte(qint64 AResteMs);

// The countdown panel's refresh timer; carries the panel.
class TTimerRafraichissement : public QTimer {
public:
    using QTimer::QTimer;
    QPointer<QLabel> Panel;
};

class TVerrouillageAdmin : public TObjetInterfacable, public virtual IVerrouillageAdministrationAuthentification {
    SORV_CLASSE(TVerrouillageAdmin, TObjetInterfacable)
    SORV_INTERFACES(IVerrouillageAdministrationAuthentification)

public:
    // Without a watch, one is made that fires TNotificationVerrouillageIU on
    // the manager, with the saved delay (180 s by default).
    TVerrouillageAdmin(TGestionnaireInvocateursMultiples& AGestionnaire, IPersistanceParametresApplicatif* AParametres,
                       TKorbsSkinData* ASkin, IControleurActiviteUtilisateur* AControleur = nullptr);
    ~TVerrouillageAdmin() override;

    // IVerrouillageAdministrationAuthentification
    bool GetVerrouille() override { return FVerrouille; }
    void SetVerrouille(bool AVerrouille) override;
    uint32_t GetDelai() override;
    void SetDelai(uint32_t ASecondes) override;
    void ActiverControle(bool AActiver) override;
    QDateTime GetHeureVerrouillage() override;
    void AttacherBouton(TKorFlatBoutonImage* ABouton, bool AAvecDecompte, bool AElargirParent) override;
    void ActualiserBouton(TKorFlatBoutonImage* ABouton) override;

    IControleurActiviteUtilisateur* Controleur() const { return FControleur.get(); }
    TKorPopupMenu* MenuDelais() const { return FMenu; }
    // Rebuilds the delay menu (the current delay ticked).
    void ConstruireMenuDelais();
    // What a click on a delay item does.
    void MenuDelaiClick(uint32_t ASecondes);
    // What the countdown panel shows now.
    QString TexteDecompteCourant();
    // The watch ran out: cancels an edit, closes the other windows, locks.
    void SurInactivite();
    // Pops the delay menu up (only while unlocked); answers whether shown.
    // The menu opens through AAfficher (default: its own Popup).
    bool AfficherMenuDelais(const QPoint& AEcran);
    std::function<void(TKorPopupMenu*, const QPoint&)> AfficherMenu;

private:
    void CreerMenuDelais(TKorbsSkinData* ASkin);
    void BoutonMouseDown(TKorFlatBoutonImage* ABouton, Qt::MouseButton ABoutonSouris);
    void ActualiserDecompte(TTimerRafraichissement* ATimer);

    TGestionnaireInvocateursMultiples& FGestionnaire;
    IPtr<IControleurActiviteUtilisateur> FControleur;
    bool FVerrouille = false;
    TKorPopupMenu* FMenu = nullptr;
    QIcon* FCoche = nullptr;
    TNotificationVerrouillageIU FSurInactivite;
};

class TAuthentificationSorv : public TVerrouillageAdmin, public virtual IAdministrationAuthentification {
    SORV_CLASSE(TAuthentificationSorv, TVerrouillageAdmin)
    SORV_INTERFACES(IAdministrationAuthentification)

public:
    using TVerrouillageAdmin::TVerrouillageAdmin;

    // IAdministrationAuthentification
    bool VerifierAdministrateur() override;
    bool MotDePasseAdministrateurSuffisant() override;
};

// Registers the lock under both of its interfaces, and removes them (the
// application's end calls the removal; nothing else holds the lock).
void EnregistrerAuthentificationSorv(TAuthentificationSorv* AAuthentification);
void RetirerAuthentificationSorv();

IPtr<IAdministrationAuthentification> AdministrationAuthentification();
IPtr<IVerrouillageAdministrationAuthentification> VerrouillageAdministrationAuthentification();

// The window the lock never closes (the main window registers itself).
void DefinirFichePrincipale(QWidget* AFiche);
QWidget* FichePrincipale();

// Closes every other visible window of the program: forms are cancelled
// (modal loops end with Cancel), the others get Escape then a close.
// AFiche is kept (the main window when null). True when any was closed.
bool FermerAutresFenetres(QWidget* AFiche);

} // namespace sorv

#pragma once
// The user-activity watch: a one-shot timer that keyboard and mouse input in
// the program keeps re-arming; when it runs out, Declencher says what
// happens. The delay is kept in the settings document. Input is seen through
// an application-wide event filter on the main thread (one watch a process).

#include "core/invoke/InvocateurMultiple.h"
#include "core/object/ObjetInterfacable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"

#include <QDateTime>
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QTimer;

namespace sorv {

// The delay ran out (lock) and the locked state changed.
SORV_TYPE_EVENEMENT(TNotificationVerrouillageIU)
SORV_TYPE_EVENEMENT(TNotificationChangementVerrouillageIU)

struct IControleurActiviteUtilisateur : virtual IInterface {
    SORV_IID(IInterface, "{86D044D6-FE7E-4514-A3D7-0A88B8DB5A63}")
    virtual void Desactiver() = 0;
    virtual void Activer() = 0;
    // Stores the delay and saves it at once; does not restart the timer.
    virtual void SetDelai(uint32_t ASecondes) = 0;
    virtual bool EstActif() = 0;
    virtual uint32_t GetDelai() = 0;
    virtual void InitialiserDelaiParDefaut() = 0;
    virtual QDateTime GetHeureVerrouillage() = 0;
};

inline constexpr uint32_t DelaiVerrouillageParDefaut = 180;
inline const QString SSectionControleurActivite = QStringLiteral("ControleurActiviteUtilisateur");

// The clock the watch reads (tests give their own).
using THorlogeActivite = std::function<QDateTime()>;

class TControleurActiviteUtilisateur : public TObjetInterfacable, public virtual IControleurActiviteUtilisateur {
    SORV_CLASSE(TControleurActiviteUtilisateur, TObjetInterfacable)
    SORV_INTERFACES(IControleurActiviteUtilisateur)

public:
    // ADelai 0: the default (180 s) or the saved value.
    TControleurActiviteUtilisateur(IPersistanceParametresApplicatif* AParametres, uint32_t ADelai,
                                   THorlogeActivite AHorloge = nullptr);
    ~TControleurActiviteUtilisateur() override;

    // IControleurActiviteUtilisateur
    void Desactiver() override;
    void Activer() override;
    void SetDelai(uint32_t ASecondes) override;
    bool EstActif() override;
    uint32_t GetDelai() override { return FDelai; }
    void InitialiserDelaiParDefaut() override { FDelai = DelaiVerrouillageParDefaut; }
    QDateTime GetHeureVerrouillage() override { return FHeureVerrouillage; }

    // What the filter does with one input event: counts it as activity (and
    // re-arms) when it is keyboard or mouse input and the timer runs. A
    // mouse move counts only while the program is active and only when its
    // position differs from the last counted one. Answers whether it counted.
    bool TraiterEvenement(QEvent::Type AType, const QPoint& APosition, bool AApplicationActive);
    // The timer ran out (tests call it in place of waiting).
    void SurTimer();
    // The watch of this process, if any.
    static TControleurActiviteUtilisateur* Courant();
    QDateTime Maintenant() const;

protected:
    virtual void Declencher() = 0;

private:
    class TFiltre;
    void Rearmer();
    void Charger();
    void Enregistrer();

    IPtr<IPersistanceParametresApplicatif> FParametres;
    THorlogeActivite FHorloge;
    uint32_t FDelai = 0;
    QDateTime FHeureVerrouillage;
    QTimer* FTimer = nullptr;
    TFiltre* FFiltre = nullptr;
    QPoint FDernierePosition{0, 0};
};

// Fires TNotificationVerrouillageIU through the application's manager.
class TControleurActiviteUtilisateurVerrouillageIU : public TControleurActiviteUtilisateur {
    SORV_CLASSE(TControleurActiviteUtilisateurVerrouillageIU, TControleurActiviteUtilisateur)

public:
    TControleurActiviteUtilisateurVerrouillageIU(TGestionnaireInvocateursMultiples& AGestionnaire,
                                                 IPersistanceParametresApplicatif* AParametres, uint32_t ADelai,
                                                 THorlogeActivite AHorloge = nullptr);

protected:
    void Declencher() override;

private:
    TGestionnaireInvocateursMultiples& FGestionnaire;
};

} // namespace sorv

#pragma once
// Security settings of the relay's listener: one settings text, a level (1
// to 4) and two switches, kept in the application's XML settings document and
// turned into the working values of the blacklist and the presence-request
// limiter. While the level asks for it, a snapshot of both is appended to a
// daily HTML statistics file. Main thread only.

#include "core/object/ObjetInterfacable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "net/admission/BlackListageClientServeur.h"
#include "net/admission/LimitationDemandeDePresence.h"

#include <QDate>

#include <memory>

class QTimer;

namespace sorv {

struct IAdminParametresSecuriteClientServeur : virtual IInterface {
    SORV_IID(IInterface, "{099109C2-DB67-4269-B8E5-31B2164AEE5B}")
    virtual QString GetTousParametres() = 0;
    virtual QString GetEtatSurveillance() = 0;
    virtual void SetTousParametres(const QString& AValeur) = 0;
    virtual bool GetModePasDeBlacklistage() = 0;
    virtual void SetModePasDeBlacklistage(bool AValeur) = 0;
    virtual bool GetModeMachine() = 0;
    virtual void SetModeMachine(bool AValeur) = 0;
    virtual int32_t GetNiveauSecurite() = 0;
    virtual void SetNiveauSecurite(int32_t AValeur) = 0;
};

struct IFournisseurLogStatistiques : virtual IInterface {
    SORV_IID(IInterface, "{76411F22-03DC-4CE1-8D39-2141019E10C4}")
    virtual QString GetCheminLogVeille() = 0;
    virtual QString GetNomLog() = 0;
};

class TParametreSecuriteClientServeur : public TObjetInterfacable,
                                        public virtual IFournisseurLogStatistiques,
                                        public virtual IAdminParametresSecuriteClientServeur {
    SORV_CLASSE(TParametreSecuriteClientServeur, TObjetInterfacable)
    SORV_INTERFACES(IFournisseurLogStatistiques, IAdminParametresSecuriteClientServeur)

    // A null clock is the system clock.
    explicit TParametreSecuriteClientServeur(IPersistanceParametresApplicatif* APersistance,
                                             THorlogeReseau* AHorloge = nullptr);
    ~TParametreSecuriteClientServeur() override;

    void Associer(TClassBlackListageClientServeur* ABlackListage, TClassLimitationDemandeDePresence* ALimitation);
    void Recharger();
    void ActualiserTimerStatistiques();
    QString CheminFichierStatistiques(const QDate& ADate) const;
    void AppliquerTousParametres(const QString& ATexte);
    void AppliquerAuBlackListage();
    void AppliquerALaLimitation();
    void ChargerXML();
    void SauvegarderXML();
    // One snapshot appended to today's statistics file.
    void SurTimerStatistiques();

    // The folder that holds the statistics folders: the program's, unless set.
    void SetDossierProgramme(const QString& ADossier) { FDossierProgramme = ADossier; }
    QTimer* TimerStatistiques() const { return FTimerStatistiques.get(); }

    // IAdminParametresSecuriteClientServeur
    QString GetTousParametres() override { return FTousParametres; }
    QString GetEtatSurveillance() override;
    void SetTousParametres(const QString& AValeur) override { AppliquerTousParametres(AValeur); }
    bool GetModePasDeBlacklistage() override { return FModePasDeBlacklistage; }
    void SetModePasDeBlacklistage(bool AValeur) override;
    bool GetModeMachine() override { return FModeMachine; }
    void SetModeMachine(bool AValeur) override;
    int32_t GetNiveauSecurite() override { return FNiveauSecurite; }
    void SetNiveauSecurite(int32_t AValeur) override { FNiveauSecurite = AValeur; }

    // IFournisseurLogStatistiques
    QString GetCheminLogVeille() override;
    QString GetNomLog() override { return QStringLiteral("ConnexionsTCP"); }

    IPtr<IPersistanceParametresApplicatif> FPersistance;
    TClassBlackListageClientServeur* FBlackListage = nullptr;
    TClassLimitationDemandeDePresence* FLimitation = nullptr;
    QString FTousParametres;
    QString FDossierJournaux;
    QString FDossierStatistiques;
    bool FModePasDeBlacklistage = false;
    bool FModeMachine = false;
    std::unique_ptr<QTimer> FTimerStatistiques;
    bool FGererParInterdiction = true;
    bool FFiltrageDesApplications = false;
    int32_t FNiveauSecurite = 3;

private:
    QString DossierProgramme() const;

    THorlogeReseau* FHorloge;
    QString FDossierProgramme;
};

// The statistics file's header (its "%s" is formatted with an empty text).
QString EnteteFichierStatistiques();

} // namespace sorv

#pragma once
// The users-base manager: the one object through which the system creates,
// frees, loads, saves, replaces, sends and receives the users base. It owns
// the in-memory base and the networked base, which its instantiator builds.

#include "store/users/AccesBaseUtilisateurs.h"
#include "store/users/InstanciateursBase.h"

namespace sorv {

inline const QString SLectureBaseUtilisateursImpossible = QStringLiteral("Lecture de la base utilisateurs %s impossible");
inline const QString SRelectureApresRemplacement =
    QStringLiteral("Erreur relecture fichier profils suite à remplacement");
inline const QString SFichierLectureSeule = QStringLiteral("Le fichier %s est en lecture seule.");
inline const QString SFichierEnCoursUtilisation = QStringLiteral("Le fichier %s est en cours d'utilisation.");
inline const QString SFichierSansDroits = QStringLiteral("Vous ne possédez pas les droits permettant d'écrire le fichier %s");

struct IGestionNetBaseUtilisateurs : virtual IGestionBaseUtilisateurs {
    SORV_IID(IGestionBaseUtilisateurs, "{783C5CAB-2AAC-4BDD-9289-F35B5E566B7A}")
    virtual TNetBaseUtilisateurs* GetNetBase() = 0;
    virtual QString GetNomFichier() = 0;
    virtual void SetNomFichier(const QString& ANom) = 0;
    virtual void Instancier() = 0;
    virtual void Liberer() = 0;
    // A pair in simulation mode; the caller owns both.
    virtual void InstancierBaseTemporaire(TBaseXiUtilisateurs*& ABaseXi, TNetBaseUtilisateurs*& ANetBase) = 0;
    virtual bool Charger(bool AEnregistrer) = 0;
    virtual void EcrireDansFlux(TStream* AFlux, bool AProfilsServeursSeulement) = 0;
    virtual void LireDepuisFlux(TStream* AFlux, bool AProfilsServeursSeulement) = 0;
    virtual bool Remplacer(const QString& ANomFichier) = 0;
    virtual bool Enregistrer() = 0;
    virtual void SynchroniserDepuisFlux(IBinaryFormatter* AFormatter) = 0;
    virtual TStream* GetFluxFichier() = 0;
};

inline IPtr<IGestionNetBaseUtilisateurs> GetGestionNetBaseUtilisateurs() noexcept
{
    try {
        return GetExtensionTypee<IGestionNetBaseUtilisateurs>();
    } catch (...) {
        return {};
    }
}

// Turns the last failed attempt to open the users-base file into a message.
class TGestionnaireResultatVerrouillageFichierUTI : public TObjetInterfacable,
                                                    public virtual IGestionResultatVerrouillageFichier {
    SORV_CLASSE(TGestionnaireResultatVerrouillageFichierUTI, TObjetInterfacable)
    SORV_INTERFACES(IGestionResultatVerrouillageFichier)
    TGestionnaireResultatVerrouillageFichierUTI() : TObjetInterfacable(true) {}

    // Raises EExceptionVerrouillageFichier after the last mode.
    void Echec(TNetBase* ABase, TypeModeOuvertureFichier AMode, TypeModeOuvertureFichier AModeSuivant,
               IFichierNetBase* AFichier) override;
    void Succes(TNetBase*, TypeModeOuvertureFichier) override {}
};

class TGestionBaseUtilisateurs : public TObjetInterfacable, public virtual IGestionNetBaseUtilisateurs {
    SORV_CLASSE(TGestionBaseUtilisateurs, TObjetInterfacable)
    SORV_INTERFACES(IGestionBaseUtilisateurs, IGestionNetBaseUtilisateurs)

    // A non-empty AFichier is taken in the executable's folder; empty: no file.
    TGestionBaseUtilisateurs(IInstanciateurBase* AInstanciateur, const QString& AFichier,
                             TGestionnaireInvocateursMultiples* AGestionnaire);
    ~TGestionBaseUtilisateurs() override;

    // IGestionNetBaseUtilisateurs
    TBaseXiUtilisateurs* GetBaseXi() override { return FBaseXi; }
    TNetBaseUtilisateurs* GetNetBase() override { return FNetBase; }
    QString GetNomFichier() override { return FNomFichier; }
    void SetNomFichier(const QString& ANom) override { FNomFichier = ANom; }
    void Instancier() override;
    void Liberer() override;
    void InstancierBaseTemporaire(TBaseXiUtilisateurs*& ABaseXi, TNetBaseUtilisateurs*& ANetBase) override;
    bool Charger(bool AEnregistrer) override;
    void EcrireDansFlux(TStream* AFlux, bool AProfilsServeursSeulement) override;
    void LireDepuisFlux(TStream* AFlux, bool AProfilsServeursSeulement) override;
    bool Remplacer(const QString& ANomFichier) override;
    bool Enregistrer() override;
    void SynchroniserDepuisFlux(IBinaryFormatter* AFormatter) override;
    TStream* GetFluxFichier() override;

    // The base written as one stream value without the named data items
    // (the whole file image when the file's formatter cannot leave them out).
    static void EcrireBaseMonoFichierSansDonnees(TNetBase* ABase, const QStringList& ANoms, IBinaryFormatter* ACible);

private:
    bool Ouvrir(const QString& ANom, const TypeModesOuvertureFichier& AModes, QString& AMessage);
    void CreerPaire(int32_t ASimulation, TBaseXiUtilisateurs*& ABaseXi, TNetBaseUtilisateurs*& ANetBase);

    IPtr<IInstanciateurBase> FInstanciateur;
    QString FNomFichier;
    TBaseXiUtilisateurs* FBaseXi = nullptr;
    TNetBaseUtilisateurs* FNetBase = nullptr;
    [[maybe_unused]] TGestionnaireInvocateursMultiples* FGestionnaire;
};

// The relay's manager: the relay instantiator ("Sorv", 0, table value 2), no
// file, registered under both interfaces, the base instantiated. Withdraw it
// with RetirerGestionBaseUtilisateurs.
IPtr<IGestionNetBaseUtilisateurs> EnregistrerGestionBaseUtilisateursRelais(TGestionnaireInvocateursMultiples* AGestionnaire);
void RetirerGestionBaseUtilisateurs();

} // namespace sorv

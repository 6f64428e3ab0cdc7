#pragma once
// The networked, persistent side of a base: it owns the named data items of
// one in-memory base, drives the base file through its file object, reads a
// base from a file or a stream, publishes its life-cycle events, keeps the
// state set and the versions, and is customised by a personalisation.

#include "store/base/BaseXi.h"
#include "store/netbase/ConvertisseursNetBase.h"
#include "store/netbase/InterfacesNetBase.h"
#include "store/netbase/LectureEcritureCommandes.h"
#include "store/netbase/NetXi.h"

#include <QHash>

#include <memory>
#include <vector>

namespace sorv {

class TNetBase;

enum class TypeOperationOuverture : uint8_t {
    cNotifAvantOuverture,
    cNotifApresOuverture,
    cNotifAvantFermeture,
    cNotifApresFermeture,
};

SORV_TYPE_EVENEMENT(TEvenementNetBase, TNetBase* ANetBase, TypeEvenementNetBase AEvenement)
SORV_TYPE_EVENEMENT(TNotifOpenCloseBaseXi, TBaseXi* ABase, TypeOperationOuverture AEvenement)

// Members of the state set.
namespace EtatNetBase {
constexpr int32_t Lecture = 0;
constexpr int32_t Creation = 2;
constexpr int32_t ConversionForcee = 3;
constexpr int32_t SansArticlesInitiaux = 7;
constexpr int32_t EnvoiPartiel = 8;
constexpr int32_t Delie = 9;
constexpr int32_t CreerSiAbsent = 10;
constexpr int32_t LectureFlux = 11;
constexpr int32_t CreerInitiauxSurFlux = 12;
constexpr int32_t SansIdentifiant = 13;
constexpr int32_t EcritureFichier = 14;
constexpr int32_t Chargee = 15;
constexpr int32_t SessionNonFermee = 17;
} // namespace EtatNetBase

inline constexpr uint32_t Etats(std::initializer_list<int32_t> AMembres)
{
    uint32_t r = 0;
    for (int32_t m : AMembres)
        r |= 1u << m;
    return r;
}

// An item class: makes the item of a table.
using TFabriqueNetXi = TNetXi* (*)(TNetBase* AOwner, TBaseXi* ABaseXi, TXiClientServeur_* ATable, const QString& ANom,
                                   ISessionDeTravail* ASession, const QList<uint8_t>& AVersion);
template <class T>
TNetXi* FabriqueNetXi(TNetBase* AOwner, TBaseXi* ABaseXi, TXiClientServeur_* ATable, const QString& ANom,
                      ISessionDeTravail* ASession, const QList<uint8_t>& AVersion)
{
    return New<T>(AOwner, ABaseXi, ATable, ANom, ASession, AVersion);
}

SORV_DECLARER_EXCEPTION_SIMPLE(EInOutError, Exception)

// Told the outcome of each attempt to open the base file.
struct IGestionResultatVerrouillageFichier : virtual IInterface {
    SORV_IID(IInterface, "{07A57DA9-114D-4937-9740-AE1461CDF69C}")
    // AModeSuivant is GOF_Aucun after the last mode; raising ends the open.
    virtual void Echec(TNetBase* ABase, TypeModeOuvertureFichier AMode, TypeModeOuvertureFichier AModeSuivant,
                       IFichierNetBase* AFichier) = 0;
    virtual void Succes(TNetBase* ABase, TypeModeOuvertureFichier AMode) = 0;
};

// Converts a base file of an older version whose commands cannot be replayed.
struct IConvertisseurFichierBase : virtual IInterface {
    SORV_IID(IInterface, "{65BC2D5D-BCE0-456E-8AEC-B72EA6BBA5B7}")
    virtual bool Convertir(const QString& ANomFichier, uint8_t ANumeroFormat, const TypeVersion& AVersion,
                           IProgression* AProgression) = 0;
};

inline const QString STitreLectureBase = QStringLiteral("Erreur lecture base");
inline const QString STitreVerificationsFinLecture =
    QStringLiteral("---------------------------------------\r\nERREURS VERIFICATIONS FIN LECTURE");

class TNetBase : public TObjetInterfacable,
                 public virtual IInfosNetBase,
                 public virtual IBaseDeDonnees,
                 public virtual IControleBase {
    SORV_CLASSE(TNetBase, TObjetInterfacable)
    SORV_INTERFACES(IInfosNetBase, IBaseDeDonnees, IControleBase)

    // Freed by its owner (Free). AGestionnaireApplication may be null.
    TNetBase(int32_t ASimulation, TBaseXi* ABaseXi, uint32_t AEtats, IPersonnalisationNetBase* APersonnalisation,
             TGestionnaireInvocateursMultiples* AGestionnaireApplication);

    // The steps that call overridden operations (the items are made by a
    // virtual operation); New<T>() does not run it: the creator calls it.
    virtual void Construire();

    // IInfosNetBase
    TypeVersion GetVersionLue() override { return FVersionLue; }
    TypeVersion GetVersionBase() override { return FVersionBase; }
    TypeVersion GetVersionApplication() override;
    uint32_t GetEtats() override { return FEtats; }
    int32_t GetSimulation() override { return FSimulation; }
    bool ArticlesInitiauxSansCreation() override;

    // IBaseDeDonnees
    bool EstEnModeSimulation() override { return FSimulation != 0; }
    bool EnTransaction() override { return false; }
    bool PremierAcces() override { return std::exchange(FPremierAcces, false); }
    void Flush() override;

    // IControleBase
    bool GetControleActif() override { return FControleActif; }
    void SetControleActif(bool AValeur) override { FControleActif = AValeur; }
    bool GetModeServeur() override { return FModeServeur; }
    void SetModeServeur(bool AValeur) override;

    virtual bool EstChargee() { return Contient(EtatNetBase::Chargee); }
    virtual void SetBaseXi(TBaseXi* ABase);
    virtual void ControlerAvantLecture(IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual void ApresLectureBase(IProgression*, IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual void ApresOuverture() {}
    virtual void CreerNetDonnees() { CreerNetDonneesSpecifiques(); }
    virtual void CreerNetDonneesSpecifiques() {}
    virtual void CopierDepuis(TNetBase* ASource);
    virtual void EtapeBase(int32_t, IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual int32_t AccepterVersionFichier(IListeNetFormatterClass* AListe, int32_t ACode,
                                           const TClasseNetFormatter* AClasse, const TypeVersion& AVersion,
                                           uint8_t ANumeroFormat, IPtr<IResultat>& AResultat);
    virtual QStringList GetExtensionsAssociees() { return {}; }
    virtual bool GereParametresUtilisateurs(bool) { return false; }
    virtual bool ParametresUtilisateursParDefaut() { return true; }
    virtual void Initialiser(IObservateurInitialisationNetBase* AObservateur, bool ACharge,
                             IPtr<IResultat>& AResultat);
    virtual void Lire(IFournisseurFluxLecture* AFournisseur, IProgression* AProgression, IPtr<IResultat>& AResultat);
    virtual bool ControlerTouches();
    virtual bool FinOuverture(const TypeVersion&, uint8_t, IProgression*) { return true; }
    virtual void ApresEchecOuverture() {}
    // Null when the base's version is older than AVersion, or without an item
    // class (the table then only numbers its idents).
    virtual TNetXi* CreerNetXi(TFabriqueNetXi AFabrique, TClassXiCS AClasseTable, const QString& ANom,
                               const QList<uint8_t>& AVersion = {});
    virtual void Vider();
    virtual void ApresFermeture();
    virtual void LireParametresUtilisateurs(IFormatter*, IProgression*) {}
    virtual void SauverCourants();
    virtual void RestaurerCourants();
    virtual void ParametresUtilisateursInitiaux(IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual void EcrireParametresUtilisateurs(IFormatter*, IPtr<IResultat>& AResultat) { AResultat = nullptr; }
    virtual void ApresParametresUtilisateurs(IPtr<IResultat>& AResultat) { AResultat = nullptr; }

    // File operations. A false SetNomFichier means the file object refused.
    virtual bool SetNomFichier(const QString& AChemin, bool ADirect);
    void Ouvrir(const QString& ANom, const TypeModesOuvertureFichier& AModes, IProgression* AProgression,
                uint8_t AUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2,
                IGestionResultatVerrouillageFichier* AGestionnaire, IPtr<IResultat>& AResultat);
    virtual void OuvrirFichier(const TypeModesOuvertureFichier& AModes, IGestionResultatVerrouillageFichier* AGestionnaire);
    virtual void Creer(const QString& ANom, const TypeModesOuvertureFichier& AModes, IProgression* AProgression,
                       IGestionResultatVerrouillageFichier* AGestionnaire, uint8_t AUtilisateur,
                       uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2, IPtr<IResultat>& AResultat);
    void NouvelleBase(const QString& ANom, const TypeModesOuvertureFichier& AModes,
                      IObservateurInitialisationNetBase* AObservateur, IProgression* AProgression, uint8_t AUtilisateur,
                      uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2,
                      IGestionResultatVerrouillageFichier* AGestionnaire, IPtr<IResultat>& AResultat);
    // False when an item could not be written (its section is then incomplete).
    virtual bool Ecrire(IBinaryFormatter* ACible, IProgression* AProgression, IPtr<IResultat>& AResultat);
    bool Enregistrer(uint8_t AUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2,
                     IProgression* AProgression, int32_t AAvecParametresUtilisateur, IPtr<IResultat>& AResultat);
    void EnregistrerUneCopieSous(const QString& ANom, const QStringList& AExtensions, bool AModeExclusion,
                                 bool AInclureFichiersUtilisateurs, bool ASupprimerMemeNom, IPtr<IResultat>& AResultat);
    void EnregistrerUneCopieSous(const QString& ANom, bool ASupprimerMemeNom, IPtr<IResultat>& AResultat)
    {
        EnregistrerUneCopieSous(ANom, {}, false, false, ASupprimerMemeNom, AResultat);
    }
    virtual void Fermer(bool ASauverParametresUtilisateur = false, uint8_t AUtilisateur = 0,
                        uint32_t ANumeroUtilisateur = 0, uint8_t AUtilisateur2 = 0, IProgression* AProgression = nullptr);
    virtual bool SupprimerFichiersBase();
    virtual QString NomFichierParametresUtilisateur(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2);
    virtual QString NomFichierImpression(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2);
    // D/N/UTILISATEURS for the base file D/N.E.
    QString DossierUtilisateurs() const;
    void LireFichierParametresUtilisateurs(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2,
                                           IProgression* AProgression, IPtr<IResultat>& AResultat);
    void EcrireFichierParametresUtilisateurs(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2,
                                             IProgression* AProgression);
    // The same kind of base for a temporary copy (a derived base answers its class).
    virtual TNetBase* NouvelleInstance(int32_t ASimulation, TBaseXi* ABaseXi, uint32_t AEtats,
                                       IPersonnalisationNetBase* APersonnalisation,
                                       TGestionnaireInvocateursMultiples* AGestionnaire);
    void SetGestionnaireVerrouillageParDefaut(IGestionResultatVerrouillageFichier* AGestionnaire)
    {
        FGestionnaireVerrouillage = AGestionnaire;
    }
    void SetConvertisseurFichier(IConvertisseurFichierBase* AConvertisseur) { FConvertisseurFichier = AConvertisseur; }

    // Versions: a read of another version gets a converter dictionary; a
    // change of version makes the data items again.
    // The remote proxies of a client base; the base frees them with ALiberer
    // when they are replaced or when it goes.
    void SetProxiesDistants(TListeProxiesServicesInvocables* AProxies,
                            void (*ALiberer)(TListeProxiesServicesInvocables*));
    TListeProxiesServicesInvocables* ListeEffective() const { return FListeEffective; }

    void SetVersions(const TypeVersion& AVersion, bool AussiVersionLue, bool ADepuisLecture = false);
    void LireBaseDepuisStream(IBinaryFormatter* ASource, IBinaryFormatter* AParametresUtilisateur,
                              IProgression* AProgression, IPtr<IResultat>& AResultat);
    // Resets as on closing: events, personalisation, state, name, in-memory base.
    void ReinitialiserCommeFermeture();

    // The state set; every change is told to the table items.
    bool Contient(int32_t AMembre) const { return (FEtats & (1u << AMembre)) != 0; }
    void Inclure(int32_t AMembre);
    void Exclure(int32_t AMembre);

    QString GetIdentifiantBase() const;
    void SetIdentifiantBase(const QString& AIdentifiant) { FIdentifiantBase = AIdentifiant; }
    IFichierNetBase* GetFichierNetBase() const { return FFichier.get(); }
    int32_t NombreNetDonnees() const { return int32_t(FDonnees.size()); }
    void EcrireFichierDansFormatter(IBinaryFormatter* AFormatter, bool AVerifier);
    TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) const;
    TNetXi* GetNetTableParNum(int32_t AIndex) const;
    TNetXi* GetNetTableParNom(const QString& ANom) const;
    int32_t NombreNetTables() const { return int32_t(FTables.size()); }
    // The base takes the item.
    void AjouterNetDonnee(TCustomNetDonnee* ADonnee);
    void OublierNetDonnees();

    TBaseXi* BaseXi() const { return FBaseXi; }
    IContexteSerialisation* ContexteSerialisation() const { return FContexteSerialisation.get(); }
    IListeNetFormatterClass* ListeNetFormatterClass() const { return FListeNetFormatterClass.get(); }
    TLectureEcritureCommandesModifications* LectureEcritureCommandes() const { return FLectureEcritureCommandes.get(); }
    ISessionDeTravail* SessionDeTravail() const { return FSession.get(); }
    IPersonnalisationNetBase* Personnalisation() const { return FPersonnalisation.get(); }
    TGestionnaireInvocateursMultiples& Evenements() { return *FEvenements; }
    TDictionnaireConvertisseurs* DictionnaireConvertisseurs() const { return FDictionnaire.get(); }
    void SetTraducteurNomNetDonnee(INetTranslateurNomNetDonnee* ATraducteur) { FTraducteur = ATraducteur; }
    void SetModeServeurIntf(IModeServeurNetBase* AInterface) { FModeServeurIntf = AInterface; }
    void AjouterControleurPostLecture(IControleurPostLecture* AControleur) { FControleursPostLecture.append(AControleur); }
    void AjouterControleurPreEcriture(IControleurPreEcriture* AControleur) { FControleursPreEcriture.append(AControleur); }
    IVerificateurNetBase* Verificateur() const { return FVerificateur.get(); }
    uint8_t NumeroFormat() const { return FNumeroFormat; }
    void SetNumeroFormat(uint8_t ANumero) { FNumeroFormat = ANumero; }
    const QString& NomFichier() const { return FNomFichier; }
    void SetNomFichierDirect(const QString& ANom);
    TypeModeOuvertureFichier ModeOuverture() const { return FModeOuverture; }
    void SetModeOuverture(TypeModeOuvertureFichier AMode) { FModeOuverture = AMode; }
    bool ConversionForcable = false;

    void Publier(TypeEvenementNetBase AEvenement);
    void AnnoncerBaseXi(TypeOperationOuverture AOperation);

protected:
    void BeforeDestruction() override;
    // The in-memory base gets the local list while a simulation is open.
    virtual bool SimulationOuverte() { return false; }
    void RouterProxies();
    void InstallerVerificateur();
    void LibererVerificateur();

    TGestionnaireInvocateursMultiples* FGestionnaireApplication;
    std::unique_ptr<TGestionnaireInvocateursMultiples> FEvenements;
    IPtr<IVerificateurNetBase> FVerificateur;
    IPtr<ISessionDeTravail> FSession;
    IPtr<IFichierNetBase> FFichier;
    bool FControleActif = false;
    bool FModeServeur = false;
    IPtr<IModeServeurNetBase> FModeServeurIntf;
    IPtr<IContexteSerialisation> FContexteSerialisation;
    std::unique_ptr<TLectureEcritureCommandesModifications> FLectureEcritureCommandes;
    uint32_t FEtats = 0;
    QString FIdentifiantBase;
    IPtr<INetTranslateurNomNetDonnee> FTraducteur;
    std::unique_ptr<TDictionnaireConvertisseurs> FDictionnaire;
    QList<IPtr<IControleurPostLecture>> FControleursPostLecture;
    QList<IPtr<IControleurPreEcriture>> FControleursPreEcriture;
    TBaseXi* FBaseXi = nullptr;
    IPtr<IPersonnalisationNetBase> FPersonnalisation;
    IPtr<IListeNetFormatterClass> FListeNetFormatterClass;
    int32_t FSimulation;
    TypeModeOuvertureFichier FModeOuverture = TypeModeOuvertureFichier::GOF_Aucun;
    TypeVersion FVersionBase;
    TypeVersion FVersionLue;
    uint8_t FNumeroFormat = 0;
    QString FNomFichier;
    // Owning, by name; the table items also in registration order.
    QHash<QString, TCustomNetDonnee*> FDonnees;
    QStringList FOrdreDonnees;
    std::vector<TNetXi*> FTables;
    // Persistences of the tables without an item.
    std::vector<IPtr<IPersistanceXi>> FPersistancesBidon;
    bool FPremierAcces = true;
    IPtr<IGestionResultatVerrouillageFichier> FGestionnaireVerrouillage;
    IPtr<IConvertisseurFichierBase> FConvertisseurFichier;
    TNetBase* FBaseSource = nullptr;
    // Used while the base is made, also when it does not keep it (state 9).
    IPersonnalisationNetBase* FPersonnalisationConstruction = nullptr;
    // Never set in this system; kept apart from the remote proxies.
    TListeProxiesServicesInvocables* FListeLocale = nullptr;
    TListeProxiesServicesInvocables* FProxiesDistants = nullptr;
    void (*FLibererProxiesDistants)(TListeProxiesServicesInvocables*) = nullptr;
    TListeProxiesServicesInvocables* FListeEffective = nullptr;
};

// Makes a base and runs its construction steps.
template <class T, class... A>
T* NewNetBase(A&&... AArgs)
{
    T* b = New<T>(std::forward<A>(AArgs)...);
    try {
        b->Construire();
    } catch (...) {
        b->Free();
        throw;
    }
    return b;
}

// Serves a read with a stream of its own in place of the file object's.
class TFournisseurFluxLecture : public TObjetInterfacable, public virtual IFournisseurFluxLecture {
    SORV_CLASSE(TFournisseurFluxLecture, TObjetInterfacable)
    SORV_INTERFACES(IFournisseurFluxLecture)
    TFournisseurFluxLecture() : TObjetInterfacable(true) {}

    void Preparer(IFichierNetBase* AFichier) override;
    void Restituer(IFichierNetBase* AFichier) override;

protected:
    ~TFournisseurFluxLecture() override;
    virtual void RemplirFlux(IFichierNetBase* AFichier, TStream& AFlux) = 0;

private:
    TFichierReseau* FTemporaire = nullptr;
    TFichierReseau* FGarde = nullptr;
    bool FPrepare = false;
};

// A copy of the whole locked file.
class TFournisseurFluxLectureFichiersVerrouilles : public TFournisseurFluxLecture {
    SORV_CLASSE(TFournisseurFluxLectureFichiersVerrouilles, TFournisseurFluxLecture)

protected:
    void RemplirFlux(IFichierNetBase* AFichier, TStream& AFlux) override;
};

// One length-prefixed stream read from a source formatter: a base carried
// inside another stream.
class TFournisseurFluxLectureFluxAgglomere : public TFournisseurFluxLecture {
    SORV_CLASSE(TFournisseurFluxLectureFluxAgglomere, TFournisseurFluxLecture)
    explicit TFournisseurFluxLectureFluxAgglomere(IBinaryFormatter* ASource) : FSource(ASource) {}

protected:
    void RemplirFlux(IFichierNetBase* AFichier, TStream& AFlux) override;

private:
    IBinaryFormatter* FSource;
};

} // namespace sorv

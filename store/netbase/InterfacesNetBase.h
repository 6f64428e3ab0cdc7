/*
 * Declares the contracts between a base, its file, its formatters and the personalisation that
 * supplies their parts. IPersonnalisationNetBase creates the file object and gives the list of
 * formatter classes; a class from that list makes a formatter, which reads and writes data items
 * and commands. Many calls report through an IPtr<IResultat> reference instead of a return value,
 * and callers look there for an error. The interfaces derive virtually from IInterface, so an
 * object implementing several of them holds a single IInterface part.
 */
#pragma once
// The interfaces through which a networked base, its data items, its file
// object, its formatters and its personalisation reach one another.

#include "core/object/BinaryFormatter.h"
#include "core/object/ExceptionNet.h"
#include "core/object/Resultat.h"
#include "core/types/TypeVersion.h"
#include "core/services/ProgressionIntf.h"

#include <QList>
#include <QStringList>

namespace sorv {

// Forward declarations are enough here because these types appear only behind pointers, references
// or template arguments in declarations. Code that uses their members includes their own headers.
class TNetBase;
class TBaseXi;
class TCustomNetDonnee;
class TCommandeModification;
class TFichierReseau;
class TNetFormatter;
class TGestionnaireInvocateursMultiples;
// Named only inside a QList reference, so it may stay incomplete here; code that builds or walks
// such a list needs the full definition.
struct TypeCommandeSerialisee;
// Defined near the end, but already needed by the formatter classes and the personalisation.
struct IFichierNetBase;
struct IControleBase;

// AccesDuMode gives these values their effect: GOF_LectureSeule shares everything,
// GOF_LectureEcriture refuses other writers, GOF_LectureEcritureExclusive refuses every other
// open. The two remaining values get read access that refuses writers.
enum class TypeModeOuvertureFichier : uint8_t {
    GOF_Aucun = 0,
    GOF_LectureSeule = 1,
    GOF_LectureEcriture = 2,
    GOF_LectureEcritureExclusive = 3,
    GOF_LectureSeuleExclusive = 4,
};
using TypeModesOuvertureFichier = QList<TypeModeOuvertureFichier>;

// Numbered implicitly from 0 to 10. Inserting a value in the middle shifts those after it; adding
// at the end keeps the existing numbers.
enum class TypeEvenementNetBase : uint8_t {
    evt_NomBaseChange,
    evt_ChargementBaseChange,
    evt_AvantLectureDonnees,
    evt_FinLectureDonnees,
    evt_FinLectureBase,
    evt_FinLectureParametresUtilisateurs,
    evt_DebutEnregistrerSous,
    evt_FinEnregistrerSous,
    evt_AvantEcritureBase,
    evt_AvantFermetureBase,
    evt_DestructionBase,
};

// Operations on articles, numbered the same way everywhere in the store.
enum class TypeNetCommande : int32_t { C = 0, M = 1, S = 2 };

// The start and end calls are separate from the flag's accessors, and none of the four reports a
// result.
struct INetEnvoiPartiel : virtual IInterface {
    SORV_IID(IInterface, "{79809FF8-A5A9-47E5-A885-26BF29C359D1}")
    virtual void DebutEnvoiPartiel() = 0;
    virtual void FinEnvoiPartiel() = 0;
    virtual bool GetEnvoiPartiel() = 0;
    virtual void SetEnvoiPartiel(bool AValeur) = 0;
};

// Keeps three versions apart: the one read, the base's and the application's. There are no
// setters, so a holder of this interface can only consult the base.
struct IInfosNetBase : virtual IInterface {
    SORV_IID(IInterface, "{21D37BB4-E6E1-4725-A068-48BD8F5B9CF1}")
    virtual TypeVersion GetVersionLue() = 0;
    virtual TypeVersion GetVersionBase() = 0;
    virtual TypeVersion GetVersionApplication() = 0;
    virtual uint32_t GetEtats() = 0;
    virtual int32_t GetSimulation() = 0;
    virtual bool ArticlesInitiauxSansCreation() = 0;
};

struct IBaseDeDonnees : virtual IInterface {
    SORV_IID(IInterface, "{1BACC77D-01BF-4F8F-9AB9-72C21E996D57}")
    virtual bool EstEnModeSimulation() = 0;
    virtual bool EnTransaction() = 0;
    virtual bool PremierAcces() = 0;
    virtual void Flush() = 0;
};

struct IControleBase : virtual IInterface {
    SORV_IID(IInterface, "{1CD102C6-5150-4AA3-910F-4811F606704D}")
    virtual bool GetControleActif() = 0;
    virtual void SetControleActif(bool AValeur) = 0;
    virtual bool GetModeServeur() = 0;
    virtual void SetModeServeur(bool AValeur) = 0;
};

// Told when a base switches to server mode and after each write of its own
// file in server mode.
struct IModeServeurNetBase : virtual IInterface {
    SORV_IID(IInterface, "{A30C7678-E9CD-407B-A35F-EF2812761676}")
    virtual void ModeServeurActive(TNetBase* ABase) = 0;
};

// Ouvrir and Fermer return nothing; EstOuverte is the way to learn the state after either.
struct ISessionDeTravail : virtual IInterface {
    SORV_IID(IInterface, "{ABDCEADC-0EEF-4706-AD17-CE837023DE36}")
    virtual void Fermer() = 0;
    virtual void Ouvrir() = 0;
    virtual bool EstOuverte() = 0;
};

// The version is passed with the name, so the same name can translate differently from one version
// to another.
struct INetTranslateurNomNetDonnee : virtual IInterface {
    SORV_IID(IInterface, "{AB69B256-2F5A-4B71-80F4-A321DA8A1CF4}")
    virtual QString TraduireNomNetDonnee(const QString& ANom, const TypeVersion& AVersion) = 0;
};

// Reading goes in pairs: ask whether an item is available, then read it. LireCommandes shows the
// pattern, calling CommandeDisponible before each LireCommande until it answers false.
struct INetFormatter : virtual IFormatter {
    SORV_IID(IFormatter, "{C7CE68D5-9BC1-43B9-AD49-890A4CF81D71}")
    virtual void LireEnteteFichier(IPtr<IResultat>& AResultat) = 0;
    virtual bool NetDonneeDisponible() = 0;
    // The pointer is passed by reference so that the call can set it to the item read.
    virtual void LireNetDonnee(TCustomNetDonnee*& ADonnee, IPtr<IResultat>& AResultat) = 0;
    // A true answer does not promise an object: LireCommandes also allows for LireCommande leaving
    // the pointer null, records the result and asks again.
    virtual bool CommandeDisponible() = 0;
    // The command belongs to the caller.
    virtual void LireCommande(TCommandeModification*& ACommande, IPtr<IResultat>& AResultat) = 0;
    virtual void EcrireEnteteEtParametres(IPtr<IResultat>& AResultat) = 0;
    virtual void EcrireNetDonnee(TCustomNetDonnee* ADonnee, IPtr<IResultat>& AResultat) = 0;
    // A null result or one that is not an error counts as success for SerialiserCommande, which
    // then takes the bytes written to its stream.
    virtual void EcrireCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat) = 0;
};

// A formatter class: the object stands for the class and makes instances.
class TClasseNetFormatter {
public:
    // Instances are handled through pointers to this base, so deleting one that way must reach the
    // derived destructor.
    virtual ~TClasseNetFormatter() = default;
    virtual QString Nom() const = 0;
    // Gets the signature as a value, apart from the formatter, and the extension as text, since a
    // formatter alone carries no file name.
    virtual bool Accepte(uint16_t ASignature, const QString& AExtension, IBinaryFormatter* AFormatter) const = 0;
    virtual uint8_t NumeroFormat() const = 0;
    // The one method besides the destructor that is not pure: a class overrides it only when the
    // common default does not suit.
    virtual const TEncodage* EncodageParDefaut() const;
    // Over the stream and encoding of another binary formatter, not owning it.
    virtual TNetFormatter* CreerSurFormatter(IBinaryFormatter* AFormatter) const = 0;
    // For a base-file object: works on its open file's stream.
    virtual TNetFormatter* CreerPourFichier(IFichierNetBase* AFichier) const = 0;
};

// Identification exists in two forms, from a file object or from a formatter with an extension.
// GetFormatterCourant gives the class used for serialised commands;
// TLectureEcritureCommandesModifications raises an exception when it is null.
struct IListeNetFormatterClass : virtual IInterface {
    SORV_IID(IInterface, "{2010B855-F1C3-4C45-8AEF-4FFC27F847D0}")
    virtual const TClasseNetFormatter* GetFormatterCourant() = 0;
    virtual const TClasseNetFormatter* IdentifierFichier(IFichierNetBase* AFichier) = 0;
    virtual const TClasseNetFormatter* IdentifierFormatter(IBinaryFormatter* AFormatter, const QString& AExtension) = 0;
    // The class, version and format number come back through the three references, beside the
    // int32_t answer.
    virtual int32_t FormatFichier(const QString& ANomFichier, const TClasseNetFormatter*& AClasse,
                                  TypeVersion& AVersion, uint8_t& ANumeroFormat) = 0;
    virtual int32_t FormatFormatter(IBinaryFormatter* AFormatter, const QString& AExtension,
                                    const TClasseNetFormatter*& AClasse, TypeVersion& AVersion,
                                    uint8_t& ANumeroFormat) = 0;
};

// The options can only be read while the indicator can also be set, so a verifier given this
// interface can change the indicator but not the options.
struct IOptionsVerification : virtual IInterface {
    SORV_IID(IInterface, "{54D36AA6-CA43-401D-A86B-3360684C3DB6}")
    virtual uint8_t GetOptions() = 0;
    virtual bool GetIndicateur() = 0;
    virtual void SetIndicateur(bool AValeur) = 0;
};

// The verifier a personalisation gives for an in-memory base.
struct IVerificateurNetBase : virtual IInterface {
    SORV_IID(IInterface, "{C13DA401-8CE9-4476-B1DC-44B784C21A02}")
    virtual bool EstActif() = 0;
    virtual void VerifierFinLecture(IOptionsVerification* AOptions, IPtr<IResultat>& AResultat) = 0;
};

// Has no result parameter, unlike the patchers and verifiers, so an implementation that must stop
// the caller has to raise an exception. IControleurPreEcriture has the same shape.
struct IControleurPostLecture : virtual IInterface {
    SORV_IID(IInterface, "{88B25841-16C4-4B25-97F2-4F844B9AF5A0}")
    virtual void ControlerPostLecture(TNetBase* ABase) = 0;
};

struct IControleurPreEcriture : virtual IInterface {
    SORV_IID(IInterface, "{5ABCBE2A-4EA4-4E68-812D-91A7534CD677}")
    virtual void ControlerPreEcriture(TNetBase* ABase) = 0;
};

// One patcher of a base read in an older version.
struct IListePatcheursNetBase : virtual IInterface {
    // Receives the version that was read, so that one patcher can decide what applies, and a
    // separate flag for a forced conversion.
    SORV_IID(IInterface, "{28A4D6FA-F317-4FF3-9AE6-05D5438B0007}")
    virtual void Patcher(const TypeVersion& AVersionLue, bool AConversionForcee, IPtr<IResultat>& AResultat) = 0;
};
using TListePatcheursNetBaseDynArray = QList<IPtr<IListePatcheursNetBase>>;

// Told the base each time a base is initialised (no caller of this system
// gives one).
struct IObservateurInitialisationNetBase : virtual IInterface {
    SORV_IID(IInterface, "{648F8B66-F776-4AC0-BC7D-35F186D356B1}")
    virtual void BaseInitialisee(TNetBase* ABase) = 0;
};

// Defined in ConvertisseursNetBase.h. It serves here only as the argument of a returned IPtr; code
// that calls Convertir must include that header.
struct IConvertisseurPostLecture;

// Gathers what varies from one kind of base to another. The Creer methods return their product in
// an IPtr, and the four Apres methods receive the base with no result to fill in.
struct IPersonnalisationNetBase : virtual IInterface {
    SORV_IID(IInterface, "{45DFB8A5-6756-4C53-9ECA-E6CB874A16B4}")
    virtual IPtr<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) = 0;
    virtual IPtr<IFichierNetBase> CreerFichierNetBase(TNetBase* ABase) = 0;
    virtual TypeModesOuvertureFichier ModesOuvertureParDefaut() = 0;
    // The session gets the base and its control interface as two separate pointers, so it can be
    // given a control object distinct from the base.
    virtual IPtr<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                                         TNetBase* ABase, IControleBase* AControle) = 0;
    // A QList keeps its order, so patchers can be run in the order given here.
    virtual TListePatcheursNetBaseDynArray GetPatcheurs() = 0;
    virtual IPtr<IConvertisseurPostLecture> GetConvertisseurPostLecture(TNetBase* ABase) = 0;
    virtual void ApresVider(TNetBase* ABase) = 0;
    virtual void ApresLectureSansCreation(TNetBase* ABase) = 0;
    virtual void ApresCreation(TNetBase* ABase) = 0;
    virtual void ApresFermeture(TNetBase* ABase) = 0;
    virtual IPtr<IListeNetFormatterClass> GetListeNetFormatterClass() = 0;
    // Takes a TBaseXi where the other methods here take a TNetBase.
    virtual IPtr<IVerificateurNetBase> CreerVerificateur(TBaseXi* ABase) = 0;
};

// Given a visitor by TraiterFichierOuvert.
struct IVisiteurFichierOuvert : virtual IInterface {
    SORV_IID(IInterface, "{3B06673F-EE5A-451B-B0E9-5249FD20F337}")
    virtual void Visiter(const QString& ANomComplet, TStream* AFlux, int32_t AGenre) = 0;
};

// The base's file: name, open stream, sections.
struct IFichierNetBase : virtual IInterface {
    SORV_IID(IInterface, "{2383A4CD-9EA5-4F6E-8BBD-B02975A063AF}")
    virtual void SetExtension(const QString& AExtension) = 0;
    virtual QString GetExtension() = 0;
    virtual QString GetNomComplet() = 0;
    virtual void SetNomFichier(const QString& ANom, bool APrendreExtension, IPtr<IResultat>& AResultat) = 0;
    virtual bool EstValide() = 0;
    virtual bool Existe() = 0;
    virtual bool Supprimer() = 0;
    // The open file travels as a raw pointer in both directions, and the signatures do not settle
    // who frees it; check the implementation before replacing one.
    virtual TFichierReseau* GetFichierReseau() = 0;
    virtual void SetFichierReseau(TFichierReseau* AFichier) = 0;
    virtual TNetBase* GetNetBase() = 0;
    virtual void ControlerCopie(const QString& ANom, IPtr<IResultat>& AResultat) = 0;
    virtual void CopierVers(const QString& ANom, int32_t AMode, IPtr<IResultat>& AResultat) = 0;
    virtual void EcrireDansFormatter(IBinaryFormatter* AFormatter) = 0;
    // The visitor's Visiter receives the full name, the stream and a kind.
    virtual bool TraiterFichierOuvert(IVisiteurFichierOuvert* AVisiteur) = 0;
    virtual void Creer(TypeModeOuvertureFichier AMode, IPtr<IResultat>& AResultat) = 0;
    virtual void Ouvrir(TypeModeOuvertureFichier AMode, int32_t AOptionPartage, IPtr<IResultat>& AResultat) = 0;
    virtual void Fermer() = 0;
    virtual void Vider() = 0;
    virtual int64_t GetTaille() = 0;
    virtual int32_t GetValeurClasseEcriture() = 0;
    virtual void VerifierOuverture(bool AReouvertureAutorisee) = 0;
    virtual void AjouterNetDonnee(TCustomNetDonnee* ADonnee) = 0;
    virtual bool CommandesEcrites() = 0;
    // Takes commands already turned into bytes, such as those SerialiserCommande fills in, so no
    // command object is needed at this point.
    virtual void EcrireCommandes(const QList<TypeCommandeSerialisee>& ACommandes, IPtr<IResultat>& AResultat) = 0;
    virtual void SetValeur32(uint32_t AValeur) = 0;
    // The list of table names is passed by non-const reference, so the caller must expect it to
    // change.
    virtual void Lire(QStringList& ANomsTables, IProgression* AProgression, IPtr<IResultat>& AResultat) = 0;
    virtual void Ecrire(IBinaryFormatter* ACible, IProgression* AProgression, IPtr<IResultat>& AResultat) = 0;
    // Parameters go through the general IFormatter, whereas Ecrire asks for an IBinaryFormatter.
    virtual void LireParametres(IFormatter* AFormatter, IPtr<IResultat>& AResultat) = 0;
    virtual void EcrireParametres(IFormatter* AFormatter, IPtr<IResultat>& AResultat) = 0;
};

// Puts a stream to read in place of the file object's own while a base is read.
struct IFournisseurFluxLecture : virtual IInterface {
    SORV_IID(IInterface, "{9D8C2F1C-8C9D-4605-9FC1-1A874942EE6A}")
    virtual void Preparer(IFichierNetBase* AFichier) = 0;
    // Must follow each Preparer, also when the read fails; otherwise the file object would keep
    // the substitute stream.
    virtual void Restituer(IFichierNetBase* AFichier) = 0;
};

} // namespace sorv

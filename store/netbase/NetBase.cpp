/*
 * Drives a base from construction through initialising or reading to closing and destruction.
 * Construction builds the file object, the serialisation context and the session. A read lends the
 * file object a private stream, lets it fill the in-memory base, then runs conversions, patches
 * and checks while collecting failures. Setting the version decides which data items exist, so it
 * must come before anything that looks them up. The state set, the in-memory base pointer and the
 * item lists are shared by nearly all of these steps, and state changes are passed on to the table
 * items.
 */
#include "store/netbase/NetBase.h"

#include "core/object/ExceptionIgnoree.h"
#include "core/params/LiensInterfaces.h"
#include "core/services/EtatClavierIntf.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "store/base/Verifiables.h"
#include "store/netbase/FichierReseau.h"
#include "store/netbase/NetFormatter.h"

#include <QDir>

namespace sorv {

SORV_DEFINIR_CLASSE(EInOutError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetBase, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFournisseurFluxLecture, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFournisseurFluxLectureFichiersVerrouilles, TFournisseurFluxLecture, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFournisseurFluxLectureFluxAgglomere, TFournisseurFluxLecture, nullptr, nullptr)

namespace {
QString MessageDe(const std::exception& e)
{
    // Exception carries its own QString message; other standard exceptions only offer the bytes of
    // what(), which are decoded as UTF-8.
    if (auto* x = dynamic_cast<const Exception*>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// Version comparisons use this reduced form on both sides, so a difference beyond the third number
// does not count as another version.
TypeVersion Tronquee(const TypeVersion& AVersion)
{
    return TypeVersion::Create(AVersion, 3);
}
} // namespace

TNetBase::TNetBase(int32_t ASimulation, TBaseXi* ABaseXi, uint32_t AEtats, IPersonnalisationNetBase* APersonnalisation,
                   TGestionnaireInvocateursMultiples* AGestionnaireApplication)
    : TObjetInterfacable(false), FGestionnaireApplication(AGestionnaireApplication),
      FEvenements(std::make_unique<TGestionnaireInvocateursMultiples>()), FEtats(AEtats), FSimulation(ASimulation)
{
    // With Delie the member stays null, so the later hooks, patchers and verifier are skipped,
    // although Construire still uses the personalisation to build the parts.
    if (!Contient(EtatNetBase::Delie))
        FPersonnalisation = APersonnalisation;
    FPersonnalisationConstruction = APersonnalisation;
    if (APersonnalisation)
        FListeNetFormatterClass = APersonnalisation->GetListeNetFormatterClass();
    // Assigned directly because SetBaseXi is virtual and the derived part does not exist yet; the
    // proxy routing waits for Construire.
    FBaseXi = ABaseXi;
}

void TNetBase::Construire()
{
    SetBaseXi(FBaseXi);
    // The pointer is taken and cleared, so a second call would only route the proxies and reset
    // the opening mode, without building the parts again.
    IPersonnalisationNetBase* perso = std::exchange(FPersonnalisationConstruction, nullptr);
    if (perso) {
        FContexteSerialisation = perso->CreerContexteSerialisation(this);
        FFichier = perso->CreerFichierNetBase(this);
        if (FFichier) {
            IPtr<IResultat> r;
            FFichier->SetNomFichier(QString(), false, r);
        }
        // Comes after the context is created because the command reader is given it; without a
        // formatter list there is no command reader.
        if (FListeNetFormatterClass)
            FLectureEcritureCommandes = std::make_unique<TLectureEcritureCommandesModifications>(
                FListeNetFormatterClass.get(), FContexteSerialisation.get());
        FSession = perso->CreerSessionDeTravail(FEvenements.get(), this, this);
    }
    FModeOuverture = TypeModeOuvertureFichier::GOF_Aucun;
    ConversionForcable = false;
}

// The order follows the dependencies: the session, made with raw pointers to this base and its
// events, goes first, then the items, and the event manager goes last because the destruction
// event still needs it.
void TNetBase::BeforeDestruction()
{
    FSession = nullptr;
    FDictionnaire.reset();
    FControleursPostLecture.clear();
    FControleursPreEcriture.clear();
    FLectureEcritureCommandes.reset();
    LibererVerificateur();
    OublierNetDonnees();
    FPersistancesBidon.clear();
    FListeEffective = nullptr;
    // The in-memory base must let go of the proxy list before the list is freed below. The
    // in-memory base itself is not freed here.
    if (FBaseXi && !Contient(EtatNetBase::Delie))
        FBaseXi->ChangerListeProxies(nullptr);
    FBaseXi = nullptr;
    if (FProxiesDistants && FLibererProxiesDistants)
        FLibererProxiesDistants(std::exchange(FProxiesDistants, nullptr));
    // Subscribers called here already find no data items and a null BaseXi(), but the file object
    // is still present.
    Publier(TypeEvenementNetBase::evt_DestructionBase);
    FFichier = nullptr;
    FContexteSerialisation = nullptr;
    FTraducteur = nullptr;
    FModeServeurIntf = nullptr;
    FGestionnaireVerrouillage = nullptr;
    FConvertisseurFichier = nullptr;
    FPersonnalisation = nullptr;
    FListeNetFormatterClass = nullptr;
    FEvenements.reset();
    TObjetInterfacable::BeforeDestruction();
}

void TNetBase::SetBaseXi(TBaseXi* ABase)
{
    FBaseXi = ABase;
    RouterProxies();
}

// The remote list wins over the local one. An open simulation changes only what the in-memory base
// receives, while FListeEffective keeps naming the normal choice. A Delie base leaves the list of
// the in-memory base alone.
void TNetBase::RouterProxies()
{
    FListeEffective = FProxiesDistants ? FProxiesDistants : FListeLocale;
    if (!FBaseXi || Contient(EtatNetBase::Delie))
        return;
    FBaseXi->ChangerListeProxies(SimulationOuverte() ? FListeLocale : FListeEffective);
}

void TNetBase::SetProxiesDistants(TListeProxiesServicesInvocables* AProxies,
                                  void (*ALiberer)(TListeProxiesServicesInvocables*))
{
    // The same list again is ignored entirely, so the release function given first stays in force.
    if (AProxies == FProxiesDistants)
        return;
    TListeProxiesServicesInvocables* ancien = std::exchange(FProxiesDistants, AProxies);
    auto libererAncien = std::exchange(FLibererProxiesDistants, ALiberer);
    // The new list is routed before the old one is released, otherwise the in-memory base would
    // briefly hold a freed list.
    RouterProxies();
    if (ancien && libererAncien)
        libererAncien(ancien);
}

TypeVersion TNetBase::GetVersionApplication()
{
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info))
        return info->GetVersion();
    // An empty version means that no application information is available; Initialiser would pass
    // it to SetVersions, which then leaves the base without items.
    return {};
}

bool TNetBase::ArticlesInitiauxSansCreation()
{
    // With only bit 11 set (0x800) the answer is true; with bit 12 added (0x1800) it is false, as
    // it is when bit 11 is absent.
    return Contient(EtatNetBase::LectureFlux) && !Contient(EtatNetBase::CreerInitiauxSurFlux);
}

void TNetBase::SetModeServeur(bool AValeur)
{
    if (AValeur == FModeServeur)
        return;
    // Stored before the call, so that the notified interface already reads the new mode. Leaving
    // server mode notifies nobody.
    FModeServeur = AValeur;
    if (AValeur && FModeServeurIntf)
        FModeServeurIntf->ModeServeurActive(this);
}

void TNetBase::Flush()
{
    // Cleared even when there is nothing to write, so PremierAcces answers false after any flush.
    FPremierAcces = false;
    if (!FFichier || !FFichier->CommandesEcrites())
        return;
    try {
        // Only a physical write failure is handled below; other exceptions leave unchanged and the
        // base stays as it was.
        FFichier->Vider();
    } catch (const EExceptionEcritureFichierPhysique&) {
        IPtr<IJournauxEvenements> journaux;
        try {
            if (TryGetJournauxEvenements(journaux))
                journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie,
                                 QStringLiteral("Erreur écriture fichier : fermeture base"),
                                 QStringLiteral("Flush en erreur"), 1);
        } catch (...) {
            // The journal is only told; the base stops whatever it says.
            SignalerExceptionIgnoree("event journal");
        }
        // The base is put in its closed state before the exception leaves, so whoever catches it
        // does not find a base that still claims to be loaded.
        ReinitialiserCommeFermeture();
        throw EExceptionArretServeurNecessaire(NouvelleErreur(QStringLiteral("Erreur écriture fichier : Flush")).get());
    }
}

// ------------------------------------------------------------------- state

void TNetBase::Inclure(int32_t AMembre)
{
    if (Contient(AMembre))
        return;
    // Items are told before the bit is set, so an item that asks the base during the call still
    // sees the state as absent. EnvoiPartiel, member 8, then becomes the mask 0x100.
    for (TNetXi* t : FTables)
        t->EtatInclus(AMembre);
    FEtats |= 1u << AMembre;
    if (AMembre == EtatNetBase::EnvoiPartiel)
        if (IPtr<INetEnvoiPartiel> e = Query<INetEnvoiPartiel>(FFichier))
            e->SetEnvoiPartiel(true);
}

void TNetBase::Exclure(int32_t AMembre)
{
    if (!Contient(AMembre))
        return;
    // Here the bit goes first, the reverse of Inclure, so during the notification the state
    // already reads as absent.
    FEtats &= ~(1u << AMembre);
    for (TNetXi* t : FTables)
        t->EtatExclu(AMembre);
    if (AMembre == EtatNetBase::EnvoiPartiel)
        if (IPtr<INetEnvoiPartiel> e = Query<INetEnvoiPartiel>(FFichier))
            e->SetEnvoiPartiel(false);
}

// ------------------------------------------------------------------ events

void TNetBase::Publier(TypeEvenementNetBase AEvenement)
{
    // The event manager is released at the end of destruction; a late event is dropped.
    if (!FEvenements)
        return;
    TEvenementNetBase e;
    FEvenements->Invocateur<TEvenementNetBase>()->GetInvocateur(e);
    e(this, AEvenement);
}

void TNetBase::AnnoncerBaseXi(TypeOperationOuverture AOperation)
{
    // These notices go through the application's manager, not the base's own, and are dropped when
    // there is no manager or no in-memory base.
    if (!FGestionnaireApplication || !FBaseXi)
        return;
    TNotifOpenCloseBaseXi e;
    FGestionnaireApplication->Invocateur<TNotifOpenCloseBaseXi>()->GetInvocateur(e);
    e(FBaseXi, AOperation);
}

// ------------------------------------------------------------------- items

QString TNetBase::GetIdentifiantBase() const
{
    // The identifier is hidden, not erased: it shows again once the state is excluded.
    return Contient(EtatNetBase::SansIdentifiant) ? QString() : FIdentifiantBase;
}

void TNetBase::AjouterNetDonnee(TCustomNetDonnee* ADonnee)
{
    if (!ADonnee)
        return;
    // Names are unique. A new item with a known name replaces and frees the old one and moves to
    // the end: with A, B, C, adding another A gives B, C, A. Adding the very same object changes
    // nothing, which avoids freeing it.
    if (TCustomNetDonnee* ancien = FDonnees.value(ADonnee->Nom(), nullptr)) {
        if (ancien == ADonnee)
            return;
        // The old item leaves the table list before it is freed, because state changes walk that
        // list.
        FTables.erase(std::remove(FTables.begin(), FTables.end(), ancien), FTables.end());
        FOrdreDonnees.removeAll(ADonnee->Nom());
        ancien->Free();
    }
    FDonnees.insert(ADonnee->Nom(), ADonnee);
    FOrdreDonnees.append(ADonnee->Nom());
    // Only table items enter this list, so the index of GetNetTableParNum does not count the other
    // items.
    if (auto* t = dynamic_cast<TNetXi*>(ADonnee))
        FTables.push_back(t);
    if (FFichier)
        FFichier->AjouterNetDonnee(ADonnee);
}

void TNetBase::OublierNetDonnees()
{
    FTables.clear();
    // The lists are emptied before anything is freed, so code run by an item's destruction cannot
    // find a half-freed neighbour through the base.
    const QStringList ordre = std::exchange(FOrdreDonnees, {});
    QHash<QString, TCustomNetDonnee*> donnees = std::exchange(FDonnees, {});
    // Items go in registration order; take() removes each from the local map, so the loop below
    // frees only those the order list did not name.
    for (const QString& nom : ordre)
        if (TCustomNetDonnee* d = donnees.take(nom))
            d->Free();
    for (TCustomNetDonnee* d : std::as_const(donnees))
        d->Free();
}

TCustomNetDonnee* TNetBase::GetNetDonneeParNom(const QString& ANom) const
{
    // The name is translated according to the version that was read, so callers may use a name
    // that belongs to that version.
    const QString nom = FTraducteur ? FTraducteur->TraduireNomNetDonnee(ANom, FVersionLue) : ANom;
    return FDonnees.value(nom, nullptr);
}

TNetXi* TNetBase::GetNetTableParNum(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= int32_t(FTables.size()))
        return nullptr;
    return FTables[std::size_t(AIndex)];
}

TNetXi* TNetBase::GetNetTableParNom(const QString& ANom) const
{
    // Same translation as GetNetDonneeParNom, but an item that is not a table gives null here.
    const QString nom = FTraducteur ? FTraducteur->TraduireNomNetDonnee(ANom, FVersionLue) : ANom;
    for (TNetXi* t : FTables)
        if (t->Nom() == nom)
            return t;
    return nullptr;
}

// A null return is a normal outcome, not a failure. For an item asked from version 2.1 on, a base
// at 2.0 gets none and a base at 2.1 gets one.
TNetXi* TNetBase::CreerNetXi(TFabriqueNetXi AFabrique, TClassXiCS AClasseTable, const QString& ANom,
                             const QList<uint8_t>& AVersion)
{
    TXiClientServeur_* table = FBaseXi ? FBaseXi->GetTableFromType(AClasseTable) : nullptr;
    if (AFabrique && FVersionBase >= TypeVersion::Create(AVersion)) {
        TNetXi* item = AFabrique(this, FBaseXi, table, ANom, FSession.get(), AVersion);
        // The dictionary is lent, not given: null outside a converting read, and Lire takes it
        // back from the items before freeing it.
        item->SetDictionnaireConvertisseurs(FDictionnaire.get());
        AjouterNetDonnee(item);
        return item;
    }
    if (table) {
        IPtr<IPersistanceXi> p(New<TPersistanceBidonPourIdentsAuto>(table));
        // The table still needs a persistence for its idents, and the base keeps a reference to it
        // until its own destruction.
        table->SetPersistance(p.get());
        FPersistancesBidon.push_back(p);
    }
    return nullptr;
}

void TNetBase::CopierDepuis(TNetBase* ASource)
{
    if (!ASource)
        return;
    // Only the format number and the file extension are taken over; data, name and versions stay
    // as they are.
    FNumeroFormat = ASource->FNumeroFormat;
    IFichierNetBase* source = ASource->GetFichierNetBase();
    if (source && FFichier && source->GetExtension() != FFichier->GetExtension())
        FFichier->SetExtension(source->GetExtension());
}

void TNetBase::SetNomFichierDirect(const QString& ANom)
{
    // An empty name stays empty, since QDir would turn it into the current directory. From /w,
    // "a/../b.x" becomes "/w/b.x", so two spellings of one path do not raise a change event.
    const QString complet = ANom.isEmpty() ? QString() : QDir::cleanPath(QDir(ANom).absolutePath());
    const bool change = complet != FNomFichier;
    FNomFichier = complet;
    if (change)
        Publier(TypeEvenementNetBase::evt_NomBaseChange);
}

// ---------------------------------------------------------------- versions

int32_t TNetBase::AccepterVersionFichier(IListeNetFormatterClass*, int32_t ACode, const TClasseNetFormatter*,
                                         const TypeVersion& AVersion, uint8_t, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // Only code 1 is judged here; it gives -1 with an error when the file's version exceeds the
    // application's, and 0 without an error otherwise. Other codes give 0.
    if (ACode != 1)
        return 0;
    if (Tronquee(AVersion) > Tronquee(GetVersionApplication())) {
        AResultat = NouvelleErreur(QStringLiteral("Lecture de base ultérieure impossible"));
        return -1;
    }
    return 0;
}

void TNetBase::SetVersions(const TypeVersion& AVersion, bool AussiVersionLue, bool ADepuisLecture)
{
    // Uses the full versions, not the reduced ones, and runs before the items are made again,
    // because CreerNetXi hands them this dictionary.
    if (!ArticlesInitiauxSansCreation() && ADepuisLecture && !AVersion.Numeros.isEmpty() &&
        AVersion != FVersionBase && !FDictionnaire)
        FDictionnaire = std::make_unique<TDictionnaireConvertisseurs>();
    if (Tronquee(AVersion) == Tronquee(FVersionBase) && !FVersionBase.Numeros.isEmpty() == !AVersion.Numeros.isEmpty()) {
        FVersionBase = AVersion;
        if (AussiVersionLue)
            FVersionLue = AVersion;
        return;
    }
    // A rise in the first two numbers gives the base a new identity: 3.1 to 3.2 does, 3.1.4 to
    // 3.1.5 does not. A first version or a step back keeps the identifier.
    if (!FVersionBase.Numeros.isEmpty() &&
        TypeVersion::Create(FVersionBase, 2) < TypeVersion::Create(AVersion, 2))
        FIdentifiantBase = TKorFactoryGUID::CreateGUID();
    FVersionBase = AVersion;
    if (AussiVersionLue)
        FVersionLue = AVersion;
    // FVersionBase must already hold the new value here, since CreerNetXi compares it to decide
    // which items exist.
    OublierNetDonnees();
    if (FVersionBase.Numeros.isEmpty()) {
        FVersionLue = TypeVersion();
        return;
    }
    CreerNetDonnees();
    // Excluding the state otherwise also cancels a conversion that ControlerTouches forced
    // earlier.
    if (Tronquee(FVersionBase) < Tronquee(GetVersionApplication()))
        Inclure(EtatNetBase::ConversionForcee);
    else
        Exclure(EtatNetBase::ConversionForcee);
}

// ----------------------------------------------------------------- reading

void TNetBase::InstallerVerificateur()
{
    // A previous verifier is unregistered first, so at most one verifier of this base is
    // registered at a time.
    LibererVerificateur();
    if (!FPersonnalisation)
        return;
    FVerificateur = FPersonnalisation->CreerVerificateur(FBaseXi);
    if (FVerificateur && Supports<IVerifiable>(FVerificateur.get()))
        TSingletonVerifiables::Ajouter(FVerificateur.get());
}

void TNetBase::LibererVerificateur()
{
    if (!FVerificateur)
        return;
    // Unregistered while the reference is still held, because the pointer is needed to find the
    // entry.
    if (Supports<IVerifiable>(FVerificateur.get()))
        TSingletonVerifiables::Enlever(FVerificateur.get());
    FVerificateur = nullptr;
}

void TNetBase::Lire(IFournisseurFluxLecture* AFournisseur, IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    IPtr<IErreur> erreur;
    // Failures reported as results do not stop the read: they gather in one chain, which ends up
    // in AResultat on success or inside the raised exception.
    const auto chainer = [&](IResultat* r) { ChainerResultat(r, erreur, STitreLectureBase); };
    // Runs on every exit, normal or by exception. It walks the table list as it stands at that
    // moment, which covers items made during the read, and detaches them before the dictionary is
    // freed.
    struct FinDictionnaire {
        TNetBase* b;
        ~FinDictionnaire()
        {
            for (TNetXi* t : b->FTables)
                t->SetDictionnaireConvertisseurs(nullptr);
            b->FDictionnaire.reset();
        }
    } finDictionnaire{this};
    try {
        AnnoncerBaseXi(TypeOperationOuverture::cNotifAvantOuverture);
        Publier(TypeEvenementNetBase::evt_AvantLectureDonnees);
        if (AProgression)
            AProgression->Reinitialiser();
        {
            IPtr<IResultat> r;
            ControlerAvantLecture(r);
            chainer(r.get());
        }
        Exclure(EtatNetBase::Chargee);
        if (FBaseXi)
            FBaseXi->Publisher().InhiberEvenementsBase();
        Inclure(EtatNetBase::Lecture);

        QStringList tablesLues;
        if (!FFichier)
            throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("Aucun fichier pour la base")).get());
        try {
            if (AFournisseur)
                AFournisseur->Preparer(FFichier.get());
            // Declared after Preparer, so a failed preparation leaves nothing to give back. It
            // ends with the inner block, so the file object has its own stream again before the
            // steps that follow.
            struct Restituer {
                IFournisseurFluxLecture* f;
                IFichierNetBase* fichier;
                ~Restituer()
                {
                    if (f)
                        try {
                            f->Restituer(fichier);
                        } catch (...) {
                            // In a destructor: nothing can be raised from here.
                            SignalerExceptionIgnoree("giving back a read stream");
                        }
                }
            } restituer{AFournisseur, FFichier.get()};
            IPtr<IResultat> r;
            FFichier->Lire(tablesLues, AProgression, r);
            chainer(r.get());
            if (AProgression)
                AProgression->Avancer(1);
        } catch (const EExceptionFormatFichierInconnu& e) {
            // Both file exceptions become an abandoned read, whose result the outer handler adds
            // to the failures already gathered.
            throw EExceptionAbandonLecture(TypeCauseAbandonLecture::ErreurInconnue,
                                           const_cast<EExceptionFormatFichierInconnu&>(e).GetResultat().get());
        } catch (const EExceptionLectureFichier& e) {
            throw EExceptionAbandonLecture(TypeCauseAbandonLecture::ErreurInconnue,
                                           const_cast<EExceptionLectureFichier&>(e).GetResultat().get());
        }

        if (FBaseXi) {
            const bool sansCreation = ArticlesInitiauxSansCreation();
            for (int32_t i = 0; i < FBaseXi->NombreTables(); ++i) {
                TXiClientServeur_* t = FBaseXi->GetTableFromIndex(i);
                // Only tables that the file did not supply get initial articles: with tables A, B,
                // C and a file holding A and C, only B does.
                if (!tablesLues.contains(t->ClassName()))
                    FBaseXi->CreerArticlesInitiaux(&t->ClassType(), sansCreation);
            }
            FBaseXi->PreparerTables();
        }
        if (FDictionnaire) {
            IPtr<IResultat> r;
            FDictionnaire->TraiterPostLecture(r);
            chainer(r.get());
        }
        Exclure(EtatNetBase::Lecture);
        if (ArticlesInitiauxSansCreation() && FPersonnalisation)
            FPersonnalisation->ApresLectureSansCreation(this);
        Publier(TypeEvenementNetBase::evt_FinLectureDonnees);
        // Installed after the Lecture state is gone, and before the later steps so that it exists
        // when the final checks use it.
        if (!Contient(EtatNetBase::SansArticlesInitiaux))
            InstallerVerificateur();

        {
            IPtr<IResultat> r;
            EtapeBase(4, r);
            chainer(r.get());
        }
        if (FPersonnalisation) {
            for (const IPtr<IListePatcheursNetBase>& p : FPersonnalisation->GetPatcheurs()) {
                if (!p)
                    continue;
                IPtr<IResultat> r;
                // Patchers receive the version that was read, not the current one, and run before
                // the post-read converter, which therefore works on patched data.
                p->Patcher(FVersionLue, Contient(EtatNetBase::ConversionForcee), r);
                ChainerResultat(r.get(), erreur, QStringLiteral("PATCHS CORRECTIFS"));
            }
            if (IPtr<IConvertisseurPostLecture> c = FPersonnalisation->GetConvertisseurPostLecture(this)) {
                IPtr<IResultat> r;
                c->Convertir(r);
                chainer(r.get());
            }
        }
        if (FBaseXi)
            FBaseXi->ApresLecture();
        {
            IPtr<IResultat> r;
            ApresLectureBase(AProgression, r);
            chainer(r.get());
        }
        if (FVerificateur && FVerificateur->EstActif()) {
            // The options are 0x1C, or 0x1D while the Control key is held.
            const uint8_t options = uint8_t(0x1C | (ToucheControleEnfoncee() ? 0x01 : 0x00));
            IPtr<IResultat> r;
            FVerificateur->VerifierFinLecture(CreerOptionsVerification(options).get(), r);
            ChainerResultat(r.get(), erreur, STitreVerificationsFinLecture);
        }
        // Set before the in-memory base's events resume, so handlers that run from then on see a
        // loaded base.
        Inclure(EtatNetBase::Chargee);
        if (FBaseXi)
            FBaseXi->Publisher().DesinhiberEvenementsBase();
        Publier(TypeEvenementNetBase::evt_ChargementBaseChange);
        AnnoncerBaseXi(TypeOperationOuverture::cNotifApresOuverture);
    } catch (const EExceptionLectureCommandesSurConversion&) {
        Exclure(EtatNetBase::Lecture);
        // Rethrown with its own type, so a caller can tell this case from an ordinary abandoned
        // read; the gathered failures are not attached.
        throw;
    } catch (EExceptionAbandonLecture& e) {
        Exclure(EtatNetBase::Lecture);
        chainer(e.GetResultat().get());
        // The original cause is kept and the whole chain is attached, whereas the two handlers
        // below report ErreurInconnue.
        EExceptionAbandonLecture x(e.FCause, erreur.get());
        x.DeterminerMessageEtTitreSelonCause();
        throw x;
    } catch (EExceptionNet& e) {
        Exclure(EtatNetBase::Lecture);
        chainer(e.GetResultat().get());
        throw EExceptionAbandonLecture(TypeCauseAbandonLecture::ErreurInconnue, erreur.get());
    } catch (const std::exception& e) {
        Exclure(EtatNetBase::Lecture);
        chainer(NouvelleErreur(MessageDe(e)).get());
        throw EExceptionAbandonLecture(TypeCauseAbandonLecture::ErreurInconnue, erreur.get());
    }
    AResultat = erreur;
}

void TNetBase::LireBaseDepuisStream(IBinaryFormatter* ASource, IBinaryFormatter* AParametresUtilisateur,
                                    IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    const QString titre = QStringLiteral("Erreurs LireBaseDepuisStream");
    IPtr<IErreur> erreur;
    // The earlier state is remembered so that a caller which had already set LectureFlux still has
    // it afterwards.
    const bool avait = Contient(EtatNetBase::LectureFlux);
    Inclure(EtatNetBase::LectureFlux);
    struct Fin {
        TNetBase* b;
        bool avait;
        ~Fin()
        {
            if (!avait)
                b->Exclure(EtatNetBase::LectureFlux);
        }
    } fin{this, avait};
    // The base is taken from ASource through the provider, so the file object reads it as if it
    // came from its own file.
    IPtr<IFournisseurFluxLecture> fournisseur(New<TFournisseurFluxLectureFluxAgglomere>(ASource));
    IPtr<IResultat> r;
    Lire(fournisseur.get(), AProgression, r);
    ChainerResultat(r.get(), erreur, titre);
    if (AParametresUtilisateur) {
        try {
            // A failure here is only added to the result, since the base itself is already read; a
            // failure of Lire leaves this method before the opening hook and event.
            LireParametresUtilisateurs(AParametresUtilisateur, AProgression);
        } catch (const std::exception& e) {
            ChainerResultat(NouvelleErreur(MessageDe(e)).get(), erreur, titre);
        }
    }
    ApresOuverture();
    Publier(TypeEvenementNetBase::evt_FinLectureBase);
    AResultat = erreur;
}

void TNetBase::Initialiser(IObservateurInitialisationNetBase* AObservateur, bool ACharge, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    try {
        if (FListeNetFormatterClass && FListeNetFormatterClass->GetFormatterCourant())
            FNumeroFormat = FListeNetFormatterClass->GetFormatterCourant()->NumeroFormat();
        // Makes the items for the application's version, so it must come before the emptying and
        // the initial articles.
        SetVersions(GetVersionApplication(), true);
        if (FBaseXi)
            FBaseXi->Publisher().InhiberEvenementsBase();
        // Remembers whether events were held, so both exits below release them exactly as often as
        // they were held.
        bool inhibe = FBaseXi != nullptr;
        try {
            Vider();
            if (AObservateur)
                AObservateur->BaseInitialisee(this);
            FIdentifiantBase = TKorFactoryGUID::CreateGUID();
            if (FBaseXi) {
                if (!Contient(EtatNetBase::SansArticlesInitiaux))
                    FBaseXi->CreerArticlesInitiaux(nullptr, false);
                FBaseXi->PreparerTables();
            }
            ParametresUtilisateursInitiaux(AResultat);
            if (ACharge)
                Inclure(EtatNetBase::Chargee);
        } catch (...) {
            if (inhibe)
                FBaseXi->Publisher().DesinhiberEvenementsBase();
            throw;
        }
        if (inhibe)
            FBaseXi->Publisher().DesinhiberEvenementsBase();
        // Announced only after the events are released and the base is complete. Without ACharge
        // the base is filled but neither marked nor announced as loaded.
        if (ACharge) {
            Publier(TypeEvenementNetBase::evt_ChargementBaseChange);
            ApresOuverture();
            Publier(TypeEvenementNetBase::evt_FinLectureBase);
            Publier(TypeEvenementNetBase::evt_FinLectureParametresUtilisateurs);
        }
    } catch (...) {
        // Any failure leaves the base as after a closing, with no name and an empty in-memory
        // base, then goes on to the caller.
        ReinitialiserCommeFermeture();
        throw;
    }
}

bool TNetBase::ControlerTouches()
{
    // The Shift key counts only when ConversionForcable was set beforehand; the answer is true in
    // either case.
    if (ConversionForcable && ToucheShiftEnfoncee())
        Inclure(EtatNetBase::ConversionForcee);
    return true;
}

// ---------------------------------------------------------- empty, close

void TNetBase::Vider()
{
    if (!FBaseXi)
        return;
    FBaseXi->Vider();
    // Events are held only for ApresVider, not for the emptying itself, and are released on both
    // exits.
    FBaseXi->Publisher().InhiberEvenementsBase();
    try {
        FBaseXi->ApresVider();
    } catch (...) {
        FBaseXi->Publisher().DesinhiberEvenementsBase();
        throw;
    }
    FBaseXi->Publisher().DesinhiberEvenementsBase();
    if (FPersonnalisation && !ArticlesInitiauxSansCreation())
        FPersonnalisation->ApresVider(this);
}

void TNetBase::ApresFermeture()
{
    if (FPersonnalisation) {
        FPersonnalisation->ApresFermeture(this);
        // The creation hook follows the closing hook, because the object stays in use and may hold
        // another base next. Both run while Chargee and the file name are still in place.
        FPersonnalisation->ApresCreation(this);
    }
    Exclure(EtatNetBase::Chargee);
    Publier(TypeEvenementNetBase::evt_ChargementBaseChange);
    SetNomFichierDirect(QString());
}

// The before and after notices frame the whole reset; the file name is cleared before the
// in-memory base is emptied.
void TNetBase::ReinitialiserCommeFermeture()
{
    AnnoncerBaseXi(TypeOperationOuverture::cNotifAvantFermeture);
    Publier(TypeEvenementNetBase::evt_AvantFermetureBase);
    ApresFermeture();
    if (FBaseXi)
        FBaseXi->Vider();
    AnnoncerBaseXi(TypeOperationOuverture::cNotifApresFermeture);
}

void TNetBase::SauverCourants()
{
    // Pairs with RestaurerCourants, which walks the same tables. Tables without a current-position
    // manager are passed over.
    for (TNetXi* t : FTables)
        if (t->Table())
            if (TGestionCourant_* g = t->Table()->GetGestionCourant())
                g->Sauver();
}

void TNetBase::RestaurerCourants()
{
    for (TNetXi* t : FTables)
        if (t->Table())
            if (TGestionCourant_* g = t->Table()->GetGestionCourant())
                g->Restaurer();
}

void TNetBase::EcrireFichierDansFormatter(IBinaryFormatter* AFormatter, bool AVerifier)
{
    if (!FFichier)
        throw EExceptionEcritureFichier();
    if (AVerifier) {
        try {
            FFichier->VerifierOuverture(true);
        } catch (...) {
            // Whatever went wrong while opening, callers get the single write exception type,
            // without the original detail.
            throw EExceptionEcritureFichier();
        }
    }
    FFichier->EcrireDansFormatter(AFormatter);
}

// --------------------------------------------------------------- providers

TFournisseurFluxLecture::~TFournisseurFluxLecture()
{
    // Something is left here only when Restituer was not called after Preparer.
    if (FTemporaire)
        delete std::exchange(FTemporaire, nullptr);
}

void TFournisseurFluxLecture::Preparer(IFichierNetBase* AFichier)
{
    auto* flux = new TMemoryStream;
    auto* temporaire = new TFichierReseau(flux, true, &FormatterBinaireStandard);
    try {
        // Filled before the swap below, because a provider may read from the file object's own
        // network file. A failure here leaves the file object unchanged.
        RemplirFlux(AFichier, *flux);
        // Filling leaves the position at the end; the read must start at the first byte.
        flux->SetPosition(0);
    } catch (...) {
        delete temporaire;
        throw;
    }
    FGarde = AFichier->GetFichierReseau();
    FTemporaire = temporaire;
    AFichier->SetFichierReseau(temporaire);
    FPrepare = true;
}

void TFournisseurFluxLecture::Restituer(IFichierNetBase* AFichier)
{
    if (!FPrepare)
        return;
    // Cleared first, so a second call does nothing. The original is put back before the temporary
    // is deleted, so the file object never points to a deleted one.
    FPrepare = false;
    AFichier->SetFichierReseau(std::exchange(FGarde, nullptr));
    delete std::exchange(FTemporaire, nullptr);
}

void TFournisseurFluxLectureFichiersVerrouilles::RemplirFlux(IFichierNetBase* AFichier, TStream& AFlux)
{
    TFichierReseau* f = AFichier->GetFichierReseau();
    if (!f || !f->Flux())
        throw EExceptionLectureFichier(
            NouvelleErreur(Format(QStringLiteral("Fichier %s non verrouillé"), {AFichier->GetNomComplet()})).get());
    TStream* source = f->Flux();
    const int64_t taille = source->GetSize();
    // The copy covers the whole file whatever the position was, and leaves the source position
    // moved.
    source->SetPosition(0);
    try {
        // A short copy is an error: 60 bytes out of 100 raise, while an empty file gives an empty
        // stream without error.
        if (taille > 0 && AFlux.CopyFrom(*source, taille) != taille)
            throw EExceptionLectureFichier();
    } catch (const EExceptionLectureFichier&) {
        throw;
    } catch (const std::exception&) {
        throw EExceptionLectureFichier();
    }
}

void TFournisseurFluxLectureFluxAgglomere::RemplirFlux(IFichierNetBase*, TStream& AFlux)
{
    // Only a missing source or a negative count is an error; an empty stream is accepted here. The
    // read takes bytes from the source formatter, so whatever follows the base is read after it.
    if (!FSource || FSource->ReadStream(AFlux) < 0)
        throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("Flux de base illisible")).get());
}

} // namespace sorv

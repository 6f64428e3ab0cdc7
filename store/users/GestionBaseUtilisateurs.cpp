/*
 * Holds one users base as a pair, the tables in memory and the file base that loads and saves
 * them, and opens, creates, saves, replaces and streams it. Instancier must build the pair before
 * the file or a stream is used; Charger then opens or creates the file. A stream holds the base
 * and then the state of the profiles, and writer and reader must use the same
 * AProfilsServeursSeulement. A full base received is read into a temporary pair and merged, while
 * a profiles-only one is read directly into the local pair.
 */
#include "store/users/GestionBaseUtilisateurs.h"

#include "core/object/BinaryFormatter.h"
#include "core/object/ExceptionIgnoree.h"
#include "core/object/Flux.h"
#include "core/services/MessageSimple.h"
#include "core/text/Encodage.h"
#include "core/text/KorPath.h"
#include "store/basefile/NetDatabaseFormatter.h"
#include "store/basefile/SqueletteNetFichier.h"
#include "store/netbase/FichierReseau.h"
#include "store/users/FusionUtilisateurs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace sorv {

namespace {

// GOF_Aucun counts as read-only too: a base that is not open has no file to write to, and
// Enregistrer then has nothing to do.
bool LectureSeule(TypeModeOuvertureFichier AMode)
{
    return AMode == TypeModeOuvertureFichier::GOF_Aucun || AMode == TypeModeOuvertureFichier::GOF_LectureSeule ||
           AMode == TypeModeOuvertureFichier::GOF_LectureSeuleExclusive;
}

// The message of the attached result is preferred; the exception's own text serves when there is
// no result.
QString TexteResultat(EResultat& AException)
{
    IPtr<IResultat> r = AException.GetResultat();
    return r ? r->GetMessage() : AException.Message();
}

// Writing and reading both take their formatter from here, which keeps the settings and the UTF-8
// encoding equal on both sides. Changing an argument changes the stream format for sender and
// receiver alike.
Possede<TBinaryFormatterWithSize> FormatterFlux(TStream* AFlux)
{
    return Possede<TBinaryFormatterWithSize>(New<TBinaryFormatterWithSize>(AFlux, false, uint8_t(1), TEncodage::UTF8()));
}

} // namespace

// ------------------------------------------------------------ lock results

void TGestionnaireResultatVerrouillageFichierUTI::Echec(TNetBase*, TypeModeOuvertureFichier,
                                                       TypeModeOuvertureFichier AModeSuivant,
                                                       IFichierNetBase* AFichier)
{
    // While another mode remains to be tried, the failure is passed over. With read-write then
    // read-only requested, a failure that names GOF_LectureSeule as the next mode returns here,
    // and only one that names GOF_Aucun raises.
    if (AModeSuivant != TypeModeOuvertureFichier::GOF_Aucun)
        return;
    const QString complet = AFichier ? AFichier->GetNomComplet() : QString();
    const QFileInfo info(complet);
    const QString nom = info.fileName();
    QString texte;
    // The cause is deduced from the state of the file. Without a file the path is empty, exists()
    // is false and the first text is chosen. The permission bits are tested as well because
    // isWritable() can be true for a privileged user on a file of mode 0444. What remains is
    // reported as a file in use.
    if (!info.exists())
        texte = SFichierSansDroits;
    else if (!info.isWritable() || !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                                          QFileDevice::WriteOther)))
        texte = SFichierLectureSeule;
    else
        texte = SFichierEnCoursUtilisation;
    // Ouvrir and Charger catch this type apart from the others, so the user sees this precise text
    // instead of the general one.
    throw EExceptionVerrouillageFichier(NouvelleErreur(Format(texte, {nom})).get());
}

// ------------------------------------------------------------------ manager

TGestionBaseUtilisateurs::TGestionBaseUtilisateurs(IInstanciateurBase* AInstanciateur, const QString& AFichier,
                                                   TGestionnaireInvocateursMultiples* AGestionnaire)
    : TObjetInterfacable(true), FInstanciateur(AInstanciateur), FGestionnaire(AGestionnaire)
{
    // An empty name leaves FNomFichier empty, and Charger then returns false without touching the
    // disk. The relay is built this way and gets its base from a stream.
    if (!AFichier.isEmpty())
        FNomFichier = TPath::Make(QCoreApplication::applicationDirPath(), AFichier);
}

// Liberer frees both bases before it rethrows a failure to close, so nothing is left to free when
// the exception is stopped here.
TGestionBaseUtilisateurs::~TGestionBaseUtilisateurs()
{
    try {
        Liberer();
    } catch (...) {
        // In a destructor: nothing can be raised from here.
        SignalerExceptionIgnoree("freeing the users base");
    }
}

// Gives the caller both bases or neither: the outputs are cleared first and set only once both
// types are checked. ASimulation is 0 for the working pair and 1 for a temporary one.
void TGestionBaseUtilisateurs::CreerPaire(int32_t ASimulation, TBaseXiUtilisateurs*& ABaseXi,
                                          TNetBaseUtilisateurs*& ANetBase)
{
    ABaseXi = nullptr;
    ANetBase = nullptr;
    if (!FInstanciateur)
        throw Exception(QStringLiteral("Aucun instanciateur de base"));
    TBaseXi* xi = nullptr;
    TNetBase* net = nullptr;
    FInstanciateur->CreerBases(ASimulation, xi, net);
    auto* xiU = dynamic_cast<TBaseXiUtilisateurs*>(xi);
    auto* netU = dynamic_cast<TNetBaseUtilisateurs*>(net);
    if (!xiU || !netU) {
        // The casts failed but the objects may exist, so they are released through the untyped
        // pointers, the net base first, as everywhere else in this code.
        if (net)
            net->Free();
        delete xi;
        throw EInvalidCast(QStringLiteral("L'instanciateur ne construit pas une base utilisateurs"));
    }
    ABaseXi = xiU;
    ANetBase = netU;
}

// Can be called again at any time, since the former pair is freed first. The lock handler set here
// is what turns a failed opening into a message about the file; a temporary pair does not get one.
void TGestionBaseUtilisateurs::Instancier()
{
    Liberer();
    CreerPaire(0, FBaseXi, FNetBase);
    FNetBase->SetGestionnaireVerrouillageParDefaut(New<TGestionnaireResultatVerrouillageFichierUTI>());
}

void TGestionBaseUtilisateurs::Liberer()
{
    if (FNetBase) {
        // The member is cleared before closing, so a later call, such as the one from the
        // destructor, cannot free the same base twice if Fermer raises.
        TNetBaseUtilisateurs* net = std::exchange(FNetBase, nullptr);
        try {
            net->Fermer();
        } catch (...) {
            net->Free();
            delete std::exchange(FBaseXi, nullptr);
            throw;
        }
        // The instantiator must not keep a base that goes.
        if (FInstanciateur && FInstanciateur->GetBasePubliee() == net)
            FInstanciateur->PublierBase(nullptr);
        net->Free();
    }
    delete std::exchange(FBaseXi, nullptr);
}

// The new pair is not kept in the members: the caller owns both bases and must free them.
void TGestionBaseUtilisateurs::InstancierBaseTemporaire(TBaseXiUtilisateurs*& ABaseXi,
                                                        TNetBaseUtilisateurs*& ANetBase)
{
    CreerPaire(1, ABaseXi, ANetBase);
}

// Reports failure by false and a text in place of an exception, which lets Charger display the
// text and Remplacer raise it after its own recovery.
bool TGestionBaseUtilisateurs::Ouvrir(const QString& ANom, const TypeModesOuvertureFichier& AModes,
                                      QString& AMessage)
{
    AMessage.clear();
    try {
        IPtr<IResultat> r;
        FNetBase->Ouvrir(ANom, AModes, nullptr, 0, 0, 0, nullptr, r);
        return true;
    } catch (EExceptionVerrouillageFichier& e) {
        AMessage = TexteResultat(e);
    } catch (...) {
        AMessage = Format(SLectureBaseUtilisateursImpossible, {FNomFichier});
    }
    return false;
}

bool TGestionBaseUtilisateurs::Charger(bool AEnregistrer)
{
    if (FNomFichier.isEmpty() || !FNetBase)
        return false;
    QString message;
    bool ok = false;
    const bool option = FNetBase->OptionOuverture;
    if (QFileInfo::exists(FNomFichier)) {
        // With the option set, read-write is tried first and read-only next, so a file that cannot
        // be written can still be consulted.
        ok = Ouvrir(FNomFichier,
                    option ? TypeModesOuvertureFichier{TypeModeOuvertureFichier::GOF_LectureEcriture,
                                                       TypeModeOuvertureFichier::GOF_LectureSeule}
                           : TypeModesOuvertureFichier{},
                    message);
    } else {
        try {
            IPtr<IResultat> r;
            // A single mode is given, with no read-only fallback, because a new file has to be
            // written.
            FNetBase->Creer(FNomFichier,
                            {option ? TypeModeOuvertureFichier::GOF_LectureEcriture
                                    : TypeModeOuvertureFichier::GOF_LectureEcritureExclusive},
                            nullptr, nullptr, 0, 0, 0, r);
            ok = true;
        } catch (EExceptionVerrouillageFichier& e) {
            message = TexteResultat(e);
        } catch (...) {
            message = Format(SLectureBaseUtilisateursImpossible, {FNomFichier});
        }
    }
    if (!ok && !message.isEmpty())
        AfficherMessageSimple(true, message, QString(), GMS_Erreur, BMS_OK);
    // A failed save makes the whole call return false, even though the base is loaded and stays
    // usable in memory.
    if (ok && AEnregistrer)
        ok = Enregistrer();
    return ok;
}

bool TGestionBaseUtilisateurs::Enregistrer()
{
    // Having nothing to write counts as success. Otherwise Charger(true) would report a failure
    // for each base opened in read-only mode.
    if (!FNetBase || LectureSeule(FNetBase->ModeOuverture()))
        return true;
    try {
        IPtr<IResultat> r;
        // A base whose items could not all be written is not reported as saved.
        return FNetBase->Enregistrer(0, 0, 0, nullptr, 0, r);
    } catch (...) {
        return false;
    }
}

bool TGestionBaseUtilisateurs::Remplacer(const QString& ANomFichier)
{
    // The working file has to be closed before a copy is written over it. The new pair is used
    // only to open the replacement file and copy it to FNomFichier.
    Liberer();
    Instancier();
    QString message;
    const bool ouvert = Ouvrir(ANomFichier, {TypeModeOuvertureFichier::GOF_LectureEcritureExclusive}, message);
    // A failed copy is kept here and raised later, so that the working base is first rebuilt and
    // loaded again.
    std::exception_ptr erreurCopie;
    QString refusCopie;
    if (ouvert) {
        try {
            IPtr<IResultat> r;
            FNetBase->EnregistrerUneCopieSous(FNomFichier, false, r);
            if (r && r->EstErreur())
                refusCopie = r->GetMessage();
        } catch (...) {
            erreurCopie = std::current_exception();
        }
    }
    Liberer();
    Instancier();
    const bool relu = Charger(false);
    // The earliest cause is raised first: opening, then the copy, then the reload. A reload that
    // fails because the copy failed therefore does not hide the real reason.
    if (!ouvert)
        throw Exception(message);
    if (erreurCopie)
        std::rethrow_exception(erreurCopie);
    // A copy that was refused has replaced nothing.
    if (!refusCopie.isEmpty())
        throw Exception(refusCopie);
    if (!relu)
        throw Exception(SRelectureApresRemplacement);
    return true;
}

// Looks up the formatter class that recognises the file. If its formatter can handle a single
// file, it writes the base with the tables in ANoms emptied of data; if it cannot, or if that
// attempt raises, the file is written as it stands.
void TGestionBaseUtilisateurs::EcrireBaseMonoFichierSansDonnees(TNetBase* ABase, const QStringList& ANoms,
                                                                IBinaryFormatter* ACible)
{
    IFichierNetBase* fichier = ABase->GetFichierNetBase();
    if (!fichier)
        throw EExceptionEcritureFichier();
    IListeNetFormatterClass* liste = ABase->ListeNetFormatterClass();
    const TClasseNetFormatter* classe = liste ? liste->IdentifierFichier(fichier) : nullptr;
    if (!classe)
        throw EExceptionFormatFichierInconnu();
    // The copy without data is made in memory first; only what is whole
    // reaches the target, which a failure half-way would leave corrupt.
    TMemoryStream memoire;
    bool sansDonnees = false;
    try {
        Possede<TNetFormatter> formatter(classe->CreerPourFichier(fichier));
        IPtr<INetFormatterMonoFichier> mono = formatter ? Query<INetFormatterMonoFichier>(formatter.get()) : nullptr;
        if (mono) {
            // The bytes are later copied unchanged into the target, so this formatter must use the
            // target's encoding.
            Possede<TBinaryFormatter> binaire(
                New<TBinaryFormatter>(&memoire, false, uint8_t(1), ACible->GetEncodage()));
            std::unique_ptr<TSqueletteNetFichier> squelette(mono->ConstruireSquelette(nullptr));
            mono->EcrireSansDonnees(squelette.get(), binaire.get(), 0, ANoms);
            // Set only after the write has finished, so an exception at any earlier step leads to
            // the full file.
            sansDonnees = true;
        }
    } catch (...) {
        // The whole file is written instead.
        SignalerExceptionIgnoree("copy of the users base without its data", TNiveauExceptionIgnoree::Info);
    }
    if (sansDonnees) {
        // Writing left the position at the end, so the stream is rewound before it is copied.
        memoire.SetPosition(0);
        ACible->WriteStream(memoire);
        return;
    }
    fichier->EcrireDansFormatter(ACible);
}

void TGestionBaseUtilisateurs::EcrireDansFlux(TStream* AFlux, bool AProfilsServeursSeulement)
{
    if (!FNetBase)
        throw Exception(QStringLiteral("Base utilisateurs non instanciée"));
    Possede<TBinaryFormatterWithSize> f = FormatterFlux(AFlux);
    if (!AProfilsServeursSeulement) {
        if (IFichierNetBase* fichier = FNetBase->GetFichierNetBase())
            fichier->EcrireDansFormatter(f.get());
    } else {
        // The four tables named are the ones to empty; the profiles are not in the list and so
        // keep their articles.
        EcrireBaseMonoFichierSansDonnees(FNetBase,
                                         {QStringLiteral("Tavorin"), QStringLiteral("GroupeUtilisateurs"),
                                          QStringLiteral("Utilisateur"), QStringLiteral("AffectationUtilisateur")},
                                         f.get());
    }
    // Written after the base in both cases, on the same formatter, because LireDepuisFlux reads it
    // at that point.
    FNetBase->EcrireEtatProfils(f.get());
}

void TGestionBaseUtilisateurs::LireDepuisFlux(TStream* AFlux, bool AProfilsServeursSeulement)
{
    if (!FNetBase)
        throw Exception(QStringLiteral("Base utilisateurs non instanciée"));
    AFlux->SetPosition(0);
    Possede<TBinaryFormatterWithSize> f = FormatterFlux(AFlux);
    if (AProfilsServeursSeulement) {
        IPtr<IResultat> r;
        FNetBase->LireBaseDepuisStream(f.get(), nullptr, nullptr, r);
    } else {
        SynchroniserDepuisFlux(f.get());
    }
    // Must follow the base, both for its place in the stream and because the count is checked
    // against the table. With 5 local profiles and 3 received, the merge first brings the table to
    // 3, which then matches the 3 states in the stream.
    FNetBase->LireEtatProfils(f.get());
}

void TGestionBaseUtilisateurs::SynchroniserDepuisFlux(IBinaryFormatter* AFormatter)
{
    if (!FNetBase || !FBaseXi)
        throw Exception(QStringLiteral("Base utilisateurs non instanciée"));
    TBaseXiUtilisateurs* temporaire = nullptr;
    TNetBaseUtilisateurs* netTemporaire = nullptr;
    InstancierBaseTemporaire(temporaire, netTemporaire);
    // The destructor frees the temporary pair on each way out, including when the read or the
    // merge raises.
    struct Liberer {
        TBaseXiUtilisateurs* xi;
        TNetBaseUtilisateurs* net;
        ~Liberer()
        {
            net->Free();
            delete xi;
        }
    } liberer{temporaire, netTemporaire};
    IPtr<IResultat> r;
    // Reading into the temporary base first means that a damaged stream raises before any local
    // table has changed.
    netTemporaire->LireBaseDepuisStream(AFormatter, nullptr, nullptr, r);
    // One transaction: a refused article or an exception leaves the local base as it was.
    FusionnerBaseUtilisateurs(*FBaseXi, *temporaire);
    // The merge has already validated its transaction, so what happens from here on is no longer
    // undone with it.
    FBaseXi->CreerArticlesInitiaux(nullptr, true);
    // The main server answers requests on an enciphered link only, after
    // the login that this merge follows; the base's read, before it, could
    // not load its services. They are loaded now, as at the end of a read.
    if (IPtr<IPersonnalisationNetBase> p = Query<IPersonnalisationNetBase>(FInstanciateur.get()))
        p->ApresLectureSansCreation(FNetBase);
}

// Returns null when there is no base, no file or no network file behind it, so callers must test
// the result.
TStream* TGestionBaseUtilisateurs::GetFluxFichier()
{
    if (!FNetBase)
        return nullptr;
    IFichierNetBase* fichier = FNetBase->GetFichierNetBase();
    if (!fichier || !fichier->GetFichierReseau())
        return nullptr;
    return fichier->GetFichierReseau()->Flux();
}

// Builds the manager without a file name, registers it under both interface idents and then
// instantiates its bases. The base is empty of received data until LireDepuisFlux is called.
IPtr<IGestionNetBaseUtilisateurs> EnregistrerGestionBaseUtilisateursRelais(TGestionnaireInvocateursMultiples* AGestionnaire)
{
    auto* instanciateur = New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2);
    instanciateur->GestionnaireApplication = AGestionnaire;
    IPtr<IGestionNetBaseUtilisateurs> g(New<TGestionBaseUtilisateurs>(instanciateur, QString(), AGestionnaire));
    TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                       g.get());
    g->Instancier();
    return g;
}

// Undoes both registrations made for the relay, in the reverse order.
void RetirerGestionBaseUtilisateurs()
{
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
}

SORV_DEFINIR_CLASSE(TGestionnaireResultatVerrouillageFichierUTI, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionBaseUtilisateurs, TObjetInterfacable, nullptr, nullptr)

} // namespace sorv

// The operations of a networked base that tie it to its file: name, open,
// create, write, save a copy, close, and the per-user parameter files.
#include "store/netbase/NetBase.h"

#include "core/services/InformationApplicationIntf.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "store/base/ResultatBase.h"
#include "store/netbase/FichierReseau.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace sorv {

namespace {
// Called from a handler: the user's parameter file could not be written.
void JournaliserParametresNonEcrits()
{
    // The bare throw rethrows the exception being handled, to sort it by type. It therefore needs
    // an active handler: called outside a catch block, it would end in std::terminate.
    QString detail;
    try {
        throw;
    } catch (const std::exception& e) {
        detail = MessageException(e);
    } catch (...) {
        // Not a library exception: there is no detail to give.
    }
    IPtr<IJournauxEvenements> journaux;
    // Its callers are already recovering from a failed save of the parameters, so a standard
    // exception from the journal must not replace the outcome of the save or close in progress.
    try {
        if (TryGetJournauxEvenements(journaux))
            journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie,
                             QStringLiteral("Paramètres utilisateur non enregistrés"), detail, 1);
    } catch (const std::exception&) {
        // The journal itself failed: there is nowhere left to tell.
    }
}

QString TexteVersion(const TypeVersion& AVersion)
{
    // The application's own title is preferred. Without that service, the text is built from the
    // version alone, so the progress message still has something to show.
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info))
        return info->TitreVersion(AVersion, 4, 0);
    return TypeVersion::Create(AVersion, 4).EnChaine();
}

// The folder and the name without extension of a base file.
void DecomposerNom(const QString& ANom, QString& ADossier, QString& ABase)
{
    const QFileInfo info(ANom);
    ADossier = info.absolutePath();
    ABase = info.completeBaseName();
    // The two names differ here only for a trailing dot: "compta." has no suffix and its complete
    // base name is "compta", but fileName() keeps "compta.". With several dots only the last part
    // goes: "a.b.txt" gives "a.b".
    if (info.suffix().isEmpty())
        ABase = info.fileName();
}

// Trims only characters up to code 32, control characters included, at both ends; a non-breaking
// space stays, which QString::trimmed() would remove. For "  ab " debut stops at 2 and fin at 4,
// so mid(2, 2) gives "ab". A text of blanks only brings debut up to fin, and the result is empty.
QString Nettoyer(const QString& ATexte)
{
    qsizetype debut = 0, fin = ATexte.size();
    while (debut < fin && ATexte.at(debut).unicode() <= 32)
        ++debut;
    while (fin > debut && ATexte.at(fin - 1).unicode() <= 32)
        --fin;
    return ATexte.mid(debut, fin - debut);
}
} // namespace

// EnregistrerUneCopieSous builds its copy through this method, so a derived class has to return
// its own kind here; the copy is refused when its number of data items differs from the source.
TNetBase* TNetBase::NouvelleInstance(int32_t ASimulation, TBaseXi* ABaseXi, uint32_t AEtats,
                                     IPersonnalisationNetBase* APersonnalisation,
                                     TGestionnaireInvocateursMultiples* AGestionnaire)
{
    return NewNetBase<TNetBase>(ASimulation, ABaseXi, AEtats, APersonnalisation, AGestionnaire);
}

// With ADirect, or without a file object, the name is simply recorded. Otherwise the file object
// must accept it first, and the name kept is the one it reports back, so the two stay in step. On
// refusal FNomFichier has not moved, the file object gets its former name back, and the method
// returns false.
bool TNetBase::SetNomFichier(const QString& AChemin, bool ADirect)
{
    const QString ancien = FNomFichier;
    const QString complet = AChemin.isEmpty() ? QString() : QFileInfo(AChemin).absoluteFilePath();
    if (ADirect) {
        SetNomFichierDirect(complet);
        return true;
    }
    if (!FFichier) {
        SetNomFichierDirect(complet);
        return true;
    }
    IPtr<IResultat> r;
    FFichier->SetNomFichier(complet, false, r);
    // A non-null result counts as a refusal here, whatever its severity; EstErreur() is not
    // consulted.
    if (r) {
        IPtr<IResultat> r2;
        FFichier->SetNomFichier(ancien, false, r2);
        return false;
    }
    SetNomFichierDirect(FFichier->GetNomComplet());
    return true;
}

// Tries the modes in the order given and stops at the first that works. FModeOuverture is set only
// on success. When no mode works, or the list is empty, the method returns normally, so a caller
// that must have the file open has to test GetFichierReseau(), as Creer does.
void TNetBase::OuvrirFichier(const TypeModesOuvertureFichier& AModes, IGestionResultatVerrouillageFichier* AGestionnaire)
{
    if (!FFichier)
        return;
    for (qsizetype i = 0; i < AModes.size(); ++i) {
        const TypeModeOuvertureFichier mode = AModes[i];
        // The handler is told which mode comes next; GOF_Aucun tells it that the last one has just
        // failed.
        const TypeModeOuvertureFichier suivant =
            i + 1 < AModes.size() ? AModes[i + 1] : TypeModeOuvertureFichier::GOF_Aucun;
        FFichier->Fermer();
        IPtr<IResultat> r;
        bool echec = false;
        // Under Creation or CreerSiAbsent a missing file is created, but an existing one is
        // opened, not recreated. A missing file is also created during a write of the base itself,
        // which is when EcritureFichier is set. In every other case a missing file is a failure of
        // the mode.
        if (Contient(EtatNetBase::Creation) || Contient(EtatNetBase::CreerSiAbsent)) {
            try {
                if (FFichier->Existe())
                    FFichier->Ouvrir(mode, 0, r);
                else
                    FFichier->Creer(mode, r);
            } catch (const std::exception&) {
                echec = true;
            }
        } else if (FFichier->Existe()) {
            // Unlike the two creating branches, this one has no handler: an exception from a plain
            // opening leaves the loop at once, and the remaining modes are not tried.
            FFichier->Ouvrir(mode, 0, r);
        } else if (Contient(EtatNetBase::EcritureFichier)) {
            try {
                FFichier->Creer(mode, r);
            } catch (const std::exception&) {
                echec = true;
            }
        } else {
            echec = true;
        }
        // Having no exception and no result is not enough: the mode counts as obtained only if a
        // network file is really there.
        if (!echec && !r && FFichier->GetFichierReseau()) {
            FModeOuverture = mode;
            if (AGestionnaire)
                AGestionnaire->Succes(this, mode);
            return;
        }
        FFichier->Fermer();
        if (AGestionnaire)
            AGestionnaire->Echec(this, mode, suivant, FFichier.get());
    }
}

// Each pass identifies the format, opens the file and reads it. A normal pass returns from inside
// the try block. Only a read that throws EExceptionLectureCommandesSurConversion, followed by a
// successful conversion, starts the loop again, and that pass identifies the converted file from
// scratch. All other failures leave by exception.
void TNetBase::Ouvrir(const QString& ANom, const TypeModesOuvertureFichier& AModes, IProgression* AProgression,
                      uint8_t AUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2,
                      IGestionResultatVerrouillageFichier* AGestionnaire, IPtr<IResultat>& AResultat)
{
    for (;;) {
        // Reset at each pass, so that a reading after conversion keeps no result, identifier or
        // opening mode from the pass that failed.
        AResultat = nullptr;
        FIdentifiantBase.clear();
        FModeOuverture = TypeModeOuvertureFichier::GOF_Aucun;

        const TClasseNetFormatter* classe = nullptr;
        TypeVersion versionFichier;
        uint8_t numero = 0;
        const int32_t code = FListeNetFormatterClass
                                 ? FListeNetFormatterClass->FormatFichier(ANom, classe, versionFichier, numero)
                                 : -1;
        IPtr<IResultat> refus;
        // The hook has the first word. A refusal it fills in wins over the messages below. A
        // non-zero return without refusal lets the opening go on whatever the code. Only 0 without
        // refusal turns the negative codes into errors; without a formatter list the code is -1,
        // hence "Fichier invalide".
        if (AccepterVersionFichier(FListeNetFormatterClass.get(), code, classe, versionFichier, numero, refus) == 0 &&
            !refus) {
            switch (code) {
            case -3: refus = NouvelleErreur(QStringLiteral("Le fichier n'existe pas !")); break;
            case -2: refus = NouvelleErreur(QStringLiteral("Le fichier est utilisé par un autre processus")); break;
            case -4: refus = NouvelleErreur(QStringLiteral("Accès au fichier refusé")); break;
            case -5: refus = NouvelleErreur(QStringLiteral("Fichier illisible")); break;
            case -1: refus = NouvelleErreur(QStringLiteral("Fichier invalide")); break;
            default: break; // 1: a formatter accepted the file and read its version
            }
        }
        // Thrown before the try block, so neither the clean-up nor ApresEchecOuverture runs: at
        // this point the file name and the versions of the base have not been touched.
        if (refus)
            throw EExceptionNet(refus.get());

        FNumeroFormat = numero;
        // The base carries the version of the file while it is being read. It takes the version of
        // the application only after Lire and the user parameters, and before the post-read
        // controllers run.
        SetVersions(versionFichier, true);
        SetNomFichier(ANom, false);
        const TypeModesOuvertureFichier modes =
            !AModes.isEmpty() ? AModes
                              : (FPersonnalisation ? FPersonnalisation->ModesOuvertureParDefaut() : TypeModesOuvertureFichier{});
        bool relire = false;
        try {
            OuvrirFichier(modes, AGestionnaire ? AGestionnaire : FGestionnaireVerrouillage.get());
            Vider();
            ControlerTouches();
            if (AProgression) {
                // This test only chooses the text shown. The conversion by file is decided later,
                // by the exception that Lire may throw.
                const bool conversion = TypeVersion::Create(FVersionLue, 3) <
                                            TypeVersion::Create(GetVersionApplication(), 3) ||
                                        Contient(EtatNetBase::ConversionForcee);
                AProgression->SetTexte(conversion ? Format(QStringLiteral("Conversion de la base de %s en %s"),
                                                           {TexteVersion(FVersionLue), TexteVersion(GetVersionApplication())})
                                                  : Format(QStringLiteral("Lecture de la base %s"), {FNomFichier}));
                AProgression->Reinitialiser();
                AProgression->SetMaximum(NombreNetTables() + 1);
                AProgression->Demarrer();
            }
            IPtr<IFournisseurFluxLecture> fournisseur(New<TFournisseurFluxLectureFichiersVerrouilles>());
            Lire(fournisseur.get(), AProgression, AResultat);
            // The result of the parameters stays in a local variable: a damaged parameter file
            // falls back to the initial values and does not appear in AResultat, since the base
            // itself has been read.
            if (GereParametresUtilisateurs(true)) {
                IPtr<IResultat> r;
                LireFichierParametresUtilisateurs(AUtilisateur, ANumeroUtilisateur, AUtilisateur2, AProgression, r);
            } else if (ParametresUtilisateursParDefaut()) {
                IPtr<IResultat> r;
                ParametresUtilisateursInitiaux(r);
            }
            if (AProgression)
                AProgression->Terminer();
            SetVersions(GetVersionApplication(), false);
            for (const IPtr<IControleurPostLecture>& c : FControleursPostLecture)
                if (c)
                    c->ControlerPostLecture(this);
            // FinOuverture receives versionFichier explicitly because SetVersions has by now
            // replaced the versions held by the base.
            FinOuverture(versionFichier, 0, AProgression);
            ApresOuverture();
            Publier(TypeEvenementNetBase::evt_FinLectureBase);
            if (AProgression)
                AProgression->Terminer();
            return;
        } catch (const EExceptionLectureCommandesSurConversion&) {
            if (AProgression)
                AProgression->Terminer();
            // The converter works from the path ANom, so the file must be closed before it is
            // called.
            FFichier->Fermer();
            ReinitialiserCommeFermeture();
            ApresEchecOuverture();
            if (FConvertisseurFichier && FConvertisseurFichier->Convertir(ANom, numero, versionFichier, AProgression)) {
                relire = true;
            } else {
                // An exception thrown from a handler is not caught by the next handler of the same
                // try, so the clean-up done above is not run a second time by catch (...).
                throw EExceptionAbandonLecture(TypeCauseAbandonLecture::ErreurInconnue, AResultat.get());
            }
        } catch (...) {
            if (AProgression)
                AProgression->Terminer();
            if (FFichier)
                FFichier->Fermer();
            // The same clean-up as for a conversion, then the original exception goes on to the
            // caller: after a failed opening the file is closed and the base reset as after
            // Fermer.
            ReinitialiserCommeFermeture();
            ApresEchecOuverture();
            throw;
        }
        if (!relire)
            return;
    }
}

// Creates the file by saving the current content of the base, empties the base and reads it back
// from the file. It then runs the same final steps as an opening and writes once more. The base in
// use is thus one that has really been through its file.
void TNetBase::Creer(const QString& ANom, const TypeModesOuvertureFichier& AModes, IProgression* AProgression,
                     IGestionResultatVerrouillageFichier* AGestionnaire, uint8_t AUtilisateur,
                     uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    SetNomFichier(ANom, false);
    // OuvrirFichier needs this state to create a missing file. The local structure removes it on
    // every way out, exceptions included; left set, it would make a later opening create a file
    // that does not exist.
    Inclure(EtatNetBase::Creation);
    struct Fin {
        TNetBase* b;
        ~Fin() { b->Exclure(EtatNetBase::Creation); }
    } fin{this};
    try {
        const TypeModesOuvertureFichier modes =
            !AModes.isEmpty() ? AModes
                              : (FPersonnalisation ? FPersonnalisation->ModesOuvertureParDefaut() : TypeModesOuvertureFichier{});
        OuvrirFichier(modes, AGestionnaire ? AGestionnaire : FGestionnaireVerrouillage.get());
        // OuvrirFichier does not report that all modes failed, so this must be checked before
        // anything is written.
        if (!FFichier || !FFichier->GetFichierReseau())
            throw EExceptionNet(NouvelleErreur(Format(QStringLiteral("Impossible de créer le fichier %s"), {ANom})).get());
        if (AProgression) {
            AProgression->SetTexte(Format(QStringLiteral("Création de la base %s"), {ANom}));
            AProgression->Demarrer();
        }
        IPtr<IResultat> r;
        // No progress is passed, so Enregistrer does not replace the creation text. The value 1
        // writes the user parameters only if the base manages them.
        Enregistrer(AUtilisateur, ANumeroUtilisateur, AUtilisateur2, nullptr, 1, r);
        if (AProgression)
            AProgression->SetTexte(Format(QStringLiteral("Lecture de la base %s"), {FNomFichier}));
        if (FPersonnalisation)
            FPersonnalisation->ApresCreation(this);
        Vider();
        ControlerTouches();
        IPtr<IFournisseurFluxLecture> fournisseur(New<TFournisseurFluxLectureFichiersVerrouilles>());
        Lire(fournisseur.get(), AProgression, AResultat);
        if (GereParametresUtilisateurs(true)) {
            IPtr<IResultat> r2;
            LireFichierParametresUtilisateurs(AUtilisateur, ANumeroUtilisateur, AUtilisateur2, AProgression, r2);
        } else if (ParametresUtilisateursParDefaut()) {
            IPtr<IResultat> r2;
            ParametresUtilisateursInitiaux(r2);
        }
        for (const IPtr<IControleurPostLecture>& c : FControleursPostLecture)
            if (c)
                c->ControlerPostLecture(this);
        FinOuverture(FVersionBase, 0, AProgression);
        ApresOuverture();
        Publier(TypeEvenementNetBase::evt_FinLectureBase);
        Publier(TypeEvenementNetBase::evt_FinLectureParametresUtilisateurs);
        IPtr<IResultat> r3;
        // This second write puts in the file whatever the steps after the read-back, such as the
        // controllers and ApresOuverture, have changed in memory.
        Ecrire(nullptr, nullptr, r3);
    } catch (...) {
        Fermer();
        ApresEchecOuverture();
        throw;
    }
}

void TNetBase::NouvelleBase(const QString& ANom, const TypeModesOuvertureFichier& AModes,
                            IObservateurInitialisationNetBase* AObservateur, IProgression* AProgression,
                            uint8_t AUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2,
                            IGestionResultatVerrouillageFichier* AGestionnaire, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    SetNomFichier(ANom, false);
    IPtr<IResultat> r;
    // The initial content must be in place before Creer, which saves what the base holds and then
    // reads it back.
    Initialiser(AObservateur, false, r);
    Creer(ANom, AModes, AProgression, AGestionnaire, AUtilisateur, ANumeroUtilisateur, AUtilisateur2, r);
}

// With a null ACible the base writes to its own file; otherwise it writes to the formatter given,
// without touching the states or notifying the server mode. The return value is false only for a
// real error: a result that is not one still gives true, with AResultat filled in.
bool TNetBase::Ecrire(IBinaryFormatter* ACible, IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // The controllers run outside ExecuterEnChainant and before any state changes, so what they
    // throw reaches the caller directly, as EExceptionControlePreEcriture does when they refuse
    // the write.
    for (const IPtr<IControleurPreEcriture>& c : FControleursPreEcriture)
        if (c)
            c->ControlerPreEcriture(this);
    const bool propre = ACible == nullptr;
    if (propre) {
        // ConversionForcee is removed for good, while EcritureFichier lasts only for this call and
        // is taken off by the structure below.
        Exclure(EtatNetBase::ConversionForcee);
        Inclure(EtatNetBase::EcritureFichier);
    }
    struct Fin {
        TNetBase* b;
        bool propre;
        ~Fin()
        {
            // Only a call that set the state removes it. Otherwise a write to a formatter made
            // during a write of the base itself would end the outer one's state too early.
            if (propre)
                b->Exclure(EtatNetBase::EcritureFichier);
        }
    } fin{this, propre};
    const QString titre = QStringLiteral("Erreur écriture base");
    IPtr<IErreur> erreur;
    ExecuterEnChainant<EExceptionEcritureFichier>(
        [&] {
            if (AProgression) {
                AProgression->Reinitialiser();
                AProgression->SetMaximum(NombreNetTables() + 1);
            }
            {
                IPtr<IResultat> r;
                EtapeBase(8, r);
                ChainerResultat(r.get(), erreur, titre);
            }
            if (!FFichier)
                throw EExceptionEcritureFichier(NouvelleErreur(QStringLiteral("Aucun fichier pour la base")).get());
            IPtr<IResultat> r;
            FFichier->Ecrire(ACible, AProgression, r);
            ChainerResultat(r.get(), erreur, titre);
            // This is the extra step counted in the maximum, on top of one per table.
            if (AProgression)
                AProgression->Avancer(1);
            if (!Contient(EtatNetBase::SessionNonFermee) && FSession)
                FSession->Fermer();
            if (propre && FModeServeur && FModeServeurIntf)
                FModeServeurIntf->ModeServeurActive(this);
        },
        erreur, titre);
    AResultat = erreur;
    return !(erreur && erreur->EstErreur());
}

// For AAvecParametresUtilisateur, 2 always writes the parameters, 1 writes them only if the base
// manages them, and other values never do. They are written even when the base failed, and the
// returned value speaks of the base alone.
bool TNetBase::Enregistrer(uint8_t AUtilisateur, uint32_t ANumeroUtilisateur, uint8_t AUtilisateur2,
                           IProgression* AProgression, int32_t AAvecParametresUtilisateur, IPtr<IResultat>& AResultat)
{
    if (AProgression)
        AProgression->SetTexte(QStringLiteral("Enregistrement base en cours"));
    const bool ok = Ecrire(nullptr, AProgression, AResultat);
    if (AAvecParametresUtilisateur == 2 || (AAvecParametresUtilisateur == 1 && GereParametresUtilisateurs(false))) {
        try {
            EcrireFichierParametresUtilisateurs(AUtilisateur, ANumeroUtilisateur, AUtilisateur2, AProgression);
        } catch (...) {
            // The base itself is saved all the same; the lost parameters are journaled.
            JournaliserParametresNonEcrits();
        }
    }
    return ok;
}

// The copy is made by a second base object, filled from this one, that writes its own file; this
// base keeps its name and its open file. Refusals and standard exceptions from the copy come back
// in AResultat.
void TNetBase::EnregistrerUneCopieSous(const QString& ANom, const QStringList& AExtensions, bool AModeExclusion,
                                       bool AInclureFichiersUtilisateurs, bool ASupprimerMemeNom,
                                       IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    const QString complet = QFileInfo(ANom).absoluteFilePath();
    // Case is ignored because, on Windows, two names that differ only in case are the same file,
    // and the copy would then write over its own source. The cost is that such a name is refused
    // on other systems too.
    if (complet.compare(FNomFichier, Qt::CaseInsensitive) == 0) {
        AResultat = NouvelleErreur(QStringLiteral("Appel EnregistrerUneCopieSous avec même fichier que la base source"));
        return;
    }
    if (!QFileInfo(QFileInfo(complet).absolutePath()).isDir()) {
        AResultat = NouvelleErreur(Format(QStringLiteral("Le dossier de %s n'est pas prêt"), {complet}));
        return;
    }
    // The copy is written through its file object, not through Ecrire, so the controllers and
    // EtapeBase(8) have to be called by hand. The controllers run on the source, before its data
    // is copied.
    try {
        for (const IPtr<IControleurPreEcriture>& c : FControleursPreEcriture)
            if (c)
                c->ControlerPreEcriture(this);
    } catch (const EExceptionControlePreEcriture& e) {
        AResultat = NouvelleErreur(e.Message());
        return;
    }
    try {
        Publier(TypeEvenementNetBase::evt_DebutEnregistrerSous);
        TNetBase* copie = NouvelleInstance(FSimulation, FBaseXi, Etats({EtatNetBase::Delie}),
                                           FPersonnalisation.get(), FGestionnaireApplication);
        // Frees the copy on each early return and on exceptions.
        struct Liberer {
            TNetBase* c;
            ~Liberer() { c->Free(); }
        } liberer{copie};
        copie->FIdentifiantBase = GetIdentifiantBase();
        copie->FGestionnaireVerrouillage = FGestionnaireVerrouillage;
        copie->FBaseSource = this;
        copie->CopierDepuis(this);
        copie->SetVersions(FVersionBase, false);
        if (copie->NombreNetDonnees() != NombreNetDonnees()) {
            // A base class that does not make its own kind would write an empty base.
            AResultat = NouvelleErreur(QStringLiteral("La copie ne reproduit pas les données de la base"));
            return;
        }
        // The name must be set before SupprimerFichiersBase, which finds the user folder to empty
        // from the name of the copy.
        copie->SetNomFichier(complet, false);
        IFichierNetBase* fichier = copie->GetFichierNetBase();
        if (!fichier) {
            AResultat = NouvelleErreur(QStringLiteral("Aucun fichier pour la copie"));
            return;
        }
        if (ASupprimerMemeNom && !copie->SupprimerFichiersBase()) {
            AResultat = NouvelleErreur(QStringLiteral("Impossible de supprimer les fichiers de meme nom avant écriture"));
            return;
        }
        IPtr<IResultat> r;
        fichier->Creer(TypeModeOuvertureFichier::GOF_LectureEcriture, r);
        if (r) {
            AResultat = r;
            return;
        }
        bool ecrit = false;
        try {
            IPtr<IResultat> etape;
            copie->EtapeBase(8, etape);
            IPtr<IResultat> rw;
            fichier->Ecrire(nullptr, nullptr, rw);
            // A copy whose items failed is reported, not taken for a good one.
            ecrit = !(rw && rw->EstErreur());
            if (!ecrit)
                AResultat = rw;
        } catch (const std::exception& e) {
            AResultat = NouvelleErreur(MessageException(e));
        }
        // Closed first in both cases: a failed copy is then deleted, so that no half-written file
        // stays under the target name.
        fichier->Fermer();
        if (!ecrit) {
            fichier->Supprimer();
            return;
        }
        if (FFichier && FFichier->EstValide() &&
            QFileInfo(complet).completeBaseName() + FFichier->GetExtension() != QFileInfo(FNomFichier).fileName()) {
            // The files that go with the base follow it.
            QString dossier, base, dossierCible, baseCible;
            DecomposerNom(FNomFichier, dossier, base);
            DecomposerNom(complet, dossierCible, baseCible);
            const QString ancien = dossier + QLatin1Char('/') + base;
            const QString nouveau = dossierCible + QLatin1Char('/') + baseCible;
            QStringList fichiers;
            // In inclusion mode an empty list selects nothing, so the scan is skipped; in
            // exclusion mode an empty list selects every companion file.
            if (AModeExclusion || !AExtensions.isEmpty()) {
                for (const QFileInfo& f : QDir(dossier).entryInfoList(QDir::Files)) {
                    // Only files with the same complete base name are companions: next to
                    // "compta", "compta.txt" is one but "compta.v1.txt" is not, its base name
                    // being "compta.v1". The base file itself has already been written by the
                    // copy.
                    if (f.completeBaseName().compare(base, Qt::CaseInsensitive) != 0 ||
                        f.absoluteFilePath() == QFileInfo(FNomFichier).absoluteFilePath())
                        continue;
                    // Suffixes are compared with their dot, so AExtensions must hold ".txt" and
                    // not "txt".
                    const QString ext = QStringLiteral(".") + f.suffix();
                    bool liste = false;
                    for (const QString& e : AExtensions)
                        liste = liste || e.compare(ext, Qt::CaseInsensitive) == 0;
                    // One test serves both modes. With ".txt" listed, "compta.txt" gives true:
                    // copied in inclusion (true != false), left out in exclusion (true != true).
                    // An unlisted suffix gives the reverse.
                    if (liste != AModeExclusion)
                        fichiers << f.absoluteFilePath();
                }
            }
            if (AInclureFichiersUtilisateurs)
                for (const QFileInfo& f : QDir(DossierUtilisateurs()).entryInfoList(QDir::Files))
                    fichiers << f.absoluteFilePath();
            try {
                for (const QString& f : fichiers) {
                    QString cible = f;
                    // The start of the path is exchanged and the rest kept. With "D:/x/compta"
                    // becoming "E:/y/essai", "D:/x/compta.txt" gives "E:/y/essai.txt", and
                    // "D:/x/compta/UTILISATEURS/f.util" gives "E:/y/essai/UTILISATEURS/f.util".
                    cible.replace(cible.indexOf(ancien), ancien.size(), nouveau);
                    QDir().mkpath(QFileInfo(cible).absolutePath());
                    // QFile::copy refuses to overwrite, so a file already at the target has to go
                    // first.
                    QFile::remove(cible);
                    if (!QFile::copy(f, cible))
                        throw EInOutError(Format(QStringLiteral("Erreur de copie du fichier %s en %s"), {f, cible}));
                }
            } catch (const EInOutError& e) {
                // The first failure stops the remaining files. The copied base and the companions
                // already done stay in place; AResultat alone tells that the set is incomplete.
                AResultat = NouvelleErreur(e.Message());
            }
        }
        Publier(TypeEvenementNetBase::evt_FinEnregistrerSous);
    } catch (const std::exception& e) {
        AResultat = NouvelleErreur(MessageException(e));
    }
}

void TNetBase::Fermer(bool ASauverParametresUtilisateur, uint8_t AUtilisateur, uint32_t ANumeroUtilisateur,
                      uint8_t AUtilisateur2, IProgression* AProgression)
{
    // The parameters must go out before the base is reset, since they are written from what it
    // holds in memory. A failure here does not prevent the closing.
    if (ASauverParametresUtilisateur && GereParametresUtilisateurs(false)) {
        try {
            EcrireFichierParametresUtilisateurs(AUtilisateur, ANumeroUtilisateur, AUtilisateur2, AProgression);
        } catch (...) {
            // The base itself is saved all the same; the lost parameters are journaled.
            JournaliserParametresNonEcrits();
        }
    }
    if (FFichier)
        FFichier->Fermer();
    ReinitialiserCommeFermeture();
}

// User files are deleted only once the base file is gone, so a refused deletion leaves them
// intact. The value returned concerns the base file alone, and is true when there is no file
// object. The user folder itself remains, emptied of its files.
bool TNetBase::SupprimerFichiersBase()
{
    if (!FFichier)
        return true;
    const bool ok = FFichier->Supprimer();
    if (ok) {
        QDir dossier(DossierUtilisateurs());
        if (dossier.exists())
            for (const QFileInfo& f : dossier.entryInfoList(QDir::Files | QDir::System | QDir::Hidden))
                QFile::remove(f.absoluteFilePath());
    }
    return ok;
}

// For "D:/x/compta.txt" the folder is "D:/x/compta/UTILISATEURS". It depends on FNomFichier, so it
// changes as soon as the base is renamed. The name is trimmed because Windows does not handle
// folder names ending in a space well.
QString TNetBase::DossierUtilisateurs() const
{
    QString dossier, base;
    DecomposerNom(FNomFichier, dossier, base);
    return dossier + QLatin1Char('/') + Nettoyer(base) + QStringLiteral("/UTILISATEURS");
}

namespace {
// Upper-case hexadecimal with fixed widths, so that each set of three numbers has its own name: 1,
// 300 and 10 give "01_0000012C_0A". Changing the format would make existing parameter files
// impossible to find.
QString NomUtilisateur(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2)
{
    return QStringLiteral("%1_%2_%3")
        .arg(uint(AUtilisateur), 2, 16, QLatin1Char('0'))
        .arg(ANumero, 8, 16, QLatin1Char('0'))
        .arg(uint(AUtilisateur2), 2, 16, QLatin1Char('0'))
        .toUpper();
}
} // namespace

QString TNetBase::NomFichierParametresUtilisateur(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2)
{
    return DossierUtilisateurs() + QLatin1Char('/') + NomUtilisateur(AUtilisateur, ANumero, AUtilisateur2) +
           QStringLiteral(".util");
}

// Shares the folder and the user part of the parameter file name; only the extension differs. The
// file is therefore also copied or deleted with the other files of that folder.
QString TNetBase::NomFichierImpression(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2)
{
    return DossierUtilisateurs() + QLatin1Char('/') + NomUtilisateur(AUtilisateur, ANumero, AUtilisateur2) +
           QStringLiteral(".imp");
}

// A missing or empty file is not an error: the initial parameters are set and AResultat stays
// null. A failed access or read fills AResultat and also ends with the initial parameters.
void TNetBase::LireFichierParametresUtilisateurs(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2,
                                                 IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    const QString nom = NomFichierParametresUtilisateur(AUtilisateur, ANumero, AUtilisateur2);
    TMemoryStream flux;
    if (QFileInfo::exists(nom)) {
        try {
            QFile f(nom);
            if (!f.open(QIODevice::ReadOnly))
                throw EFOpenError(f.errorString());
            flux.Data() = f.readAll();
        } catch (const std::exception& e) {
            AResultat = NouvelleErreur(Format(
                QStringLiteral("Exception (%s) en accédant aux fichiers des paramètres utilisateurs."), {MessageException(e)}));
        }
    }
    if (!AResultat && flux.GetSize() > 0) {
        if (AProgression)
            AProgression->SetTexte(QStringLiteral("Chargement des paramètres utilisateur"));
        try {
            Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
            LireParametresUtilisateurs(f.get(), AProgression);
        } catch (const std::exception& e) {
            AResultat = NouvelleErreur(Format(
                QStringLiteral("Exception (%s) en lisant le flux des paramètres utilisateurs."), {MessageException(e)}));
        }
    }
    // Also reached after a read that broke off midway, so that the initial parameters are applied
    // instead of leaving a partial load.
    if (AResultat || flux.GetSize() == 0) {
        IPtr<IResultat> r;
        ParametresUtilisateursInitiaux(r);
    }
    // Published whether the parameters came from the file or from the initial values, and before
    // ApresParametresUtilisateurs.
    Publier(TypeEvenementNetBase::evt_FinLectureParametresUtilisateurs);
    IPtr<IResultat> r;
    ApresParametresUtilisateurs(r);
}

// The parameters are first written to memory and only then replace the file, so a failure while
// producing them leaves the previous file as it was. Exceptions are left to the callers, which
// journal them.
void TNetBase::EcrireFichierParametresUtilisateurs(uint8_t AUtilisateur, uint32_t ANumero, uint8_t AUtilisateur2,
                                                   IProgression* AProgression)
{
    if (AProgression)
        AProgression->SetTexte(QStringLiteral("Enregistrement des paramètres utilisateurs"));
    const QString nom = NomFichierParametresUtilisateur(AUtilisateur, ANumero, AUtilisateur2);
    QDir().mkpath(QFileInfo(nom).absolutePath());
    TMemoryStream flux;
    {
        // The formatter lives only in this block, so it is finished with the stream before flux is
        // handed on.
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux));
        IPtr<IResultat> r;
        EcrireParametresUtilisateurs(f.get(), r);
    }
    // The returned object belongs to the caller and is not needed here, so it is deleted at once;
    // deleting a null pointer would do nothing.
    delete TFichierReseau::RemplacerAtomiquement(nom, TypeModeOuvertureFichier::GOF_LectureEcriture, flux, nullptr);
}

} // namespace sorv

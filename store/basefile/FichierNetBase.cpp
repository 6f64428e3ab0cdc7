/*
 * Keeps one base file on disk and moves its contents to and from a list of data items it does not
 * own. Lire takes a formatter chosen for the file and runs header, items, then commands. Ecrire
 * builds the whole image in memory first, then sends it to a target formatter or swaps it in for
 * the file. In both directions the formatter is made for this object, so FFichier decides which
 * stream it works on. Milder failures are chained into AResultat, while those that end the
 * operation are thrown.
 */
#include "store/basefile/FichierNetBase.h"

#include "store/base/ResultatBase.h"

#include <QFile>
#include <QFileInfo>

namespace sorv {

SORV_DEFINIR_CLASSE(TFichierNetBase, TObjetInterfacable, nullptr, nullptr)

namespace {
// The name with its extension (dot included) replaced.
QString ChangerExtension(const QString& ANom, const QString& AExtension)
{
    if (ANom.isEmpty())
        return ANom;
    const QFileInfo info(ANom);
    const QString suffixe = info.suffix();
    // The extra 1 removes the dot: "a.b.dat" has 7 characters and suffix "dat", so left(3) keeps
    // "a.b", and ".x" gives "a.b.x". Only the last suffix is replaced.
    const QString sansExtension = suffixe.isEmpty() ? ANom : ANom.left(ANom.size() - suffixe.size() - 1);
    return sansExtension + AExtension;
}
} // namespace

// A null ABase is accepted but leaves FListe and FContexte null. Lire then throws an unknown
// format error and Ecrire returns a "no class" result.
TFichierNetBase::TFichierNetBase(TNetBase* ABase, TClasseFormatterBinaire AClasse, const QString& AExtension)
    : TObjetInterfacable(true), FExtension(AExtension), FClasseFormatter(AClasse ? AClasse : &FormatterBinaireStandard),
      FBase(ABase)
{
    if (ABase) {
        FListe = ABase->ListeNetFormatterClass();
        FContexte = ABase->ContexteSerialisation();
    }
}

void TFichierNetBase::BeforeDestruction()
{
    // The items outlive this object, so its handler must be withdrawn from each one; otherwise a
    // later deletion would call back into freed memory.
    for (TCustomNetDonnee* d : std::as_const(FDonnees))
        d->EvenementSuppression()->Supprimer(TOnDeleteCustomNetDonnee(this, &TFichierNetBase::SurSuppressionDonnee));
    FDonnees.clear();
    // The formatters were created for this object, so they are released while its file still
    // exists.
    FFormatterLecture.reset();
    FFormatterEcriture.reset();
    delete std::exchange(FFichier, nullptr);
    FContexte = nullptr;
    FListe = nullptr;
    TObjetInterfacable::BeforeDestruction();
}

// ---------------------------------------------------------- partial sending

void TFichierNetBase::DebutEnvoiPartiel()
{
    for (TCustomNetDonnee* d : std::as_const(FDonnees))
        d->SetEnvoiPartiel(true);
}

void TFichierNetBase::FinEnvoiPartiel()
{
    for (TCustomNetDonnee* d : std::as_const(FDonnees))
        d->SetEnvoiPartiel(false);
}

void TFichierNetBase::SetEnvoiPartiel(bool AValeur)
{
    // Repeating the current value does not touch the items again. Only this setter changes the
    // flag: calling DebutEnvoiPartiel or FinEnvoiPartiel directly switches the items and leaves
    // FEnvoiPartiel as it was.
    if (AValeur == FEnvoiPartiel)
        return;
    FEnvoiPartiel = AValeur;
    AValeur ? DebutEnvoiPartiel() : FinEnvoiPartiel();
}

// ------------------------------------------------------------------ naming

void TFichierNetBase::SetExtension(const QString& AExtension)
{
    // The extension is stored with its dot, the form ChangerExtension appends. An empty full name
    // stays empty, and the stored extension is then applied by the next SetNomFichier.
    FExtension = AExtension;
    FNomComplet = ChangerExtension(FNomComplet, AExtension);
}

void TFichierNetBase::SetNomFichier(const QString& ANom, bool APrendreExtension, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // An empty name is no error: the previous name and extension stay in force.
    if (ANom.isEmpty())
        return;
    const QString suffixe = QFileInfo(ANom).suffix();
    if (APrendreExtension && !suffixe.isEmpty())
        FExtension = QStringLiteral(".") + suffixe;
    // With FExtension ".net", the name "base.dat" becomes the absolute path of "base.net". If
    // APrendreExtension is true, FExtension has just become ".dat" and the name keeps its own
    // suffix.
    FNomComplet = ChangerExtension(QFileInfo(ANom).absoluteFilePath(), FExtension);
}

bool TFichierNetBase::EstValide()
{
    return FFichier && FFichier->FichierAccessible();
}

bool TFichierNetBase::Existe()
{
    return !FNomComplet.isEmpty() && QFileInfo::exists(FNomComplet);
}

// A file that is already absent counts as success. The separate link test is needed because
// exists() follows links and answers false for a link whose target is gone.
bool TFichierNetBase::Supprimer()
{
    const QFileInfo info(FNomComplet);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link is removed itself, never what it points to.
    return QFile::remove(FNomComplet);
}

// Tests whether an existing target could be overwritten by opening it for reading and writing,
// then closing it at once. A target that does not exist gives no error.
void TFichierNetBase::ControlerCopie(const QString& ANom, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!QFileInfo::exists(ANom))
        return;
    try {
        TFluxFichier f(ANom, TypeModeOuvertureFichier::GOF_LectureEcriture);
    } catch (const std::exception&) {
        AResultat = NouvelleErreur(Format(QStringLiteral("Impossible de copier le fichier %s en %s"), {FNomComplet, ANom}));
    }
}

// Mode 1 copies the file on disk by name, mode 0 copies from the open file. Another mode, a
// missing source in mode 1 or a closed file in mode 0 leaves copie false and ends in the same
// error as a failed copy.
void TFichierNetBase::CopierVers(const QString& ANom, int32_t AMode, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    bool copie = false;
    try {
        if (Existe() && AMode == 1) {
            // QFile::copy does not overwrite: it returns false when ANom already exists.
            copie = QFile::copy(FNomComplet, ANom);
        } else if (AMode == 0 && FFichier) {
            // Constructing the target from the open file makes the copy, so reaching the next line
            // means it succeeded. The target closes at the end of this block.
            TFichierReseau cible(FFichier, ANom, TypeModeOuvertureFichier::GOF_LectureEcriture, true, false, false);
            copie = true;
        }
    } catch (const std::exception&) {
        copie = false;
    }
    if (!copie)
        AResultat = NouvelleErreur(Format(QStringLiteral("Impossible de copier le fichier %s en %s"), {FNomComplet, ANom}));
}

// Works on an open or a closed file: a closed one is opened read-only for the call and closed
// again by the guard, even if writing throws. If it cannot be opened, nothing is written and the
// reason is dropped.
void TFichierNetBase::EcrireDansFormatter(IBinaryFormatter* AFormatter)
{
    bool ouvertIci = false;
    if (!FFichier) {
        IPtr<IResultat> r;
        Ouvrir(TypeModeOuvertureFichier::GOF_LectureSeule, 0, r);
        if (!FFichier)
            return;
        ouvertIci = true;
    }
    struct Fermer {
        TFichierNetBase* f;
        bool fermer;
        ~Fermer()
        {
            if (fermer)
                f->Fermer();
        }
    } fermer{this, ouvertIci};
    TStream* flux = FFichier->Flux();
    // The stream belongs to the open file and is shared with its other users, so its position is
    // put back after the write.
    const int64_t position = flux->GetPosition();
    AFormatter->WriteStream(*flux);
    flux->SetPosition(position);
}

bool TFichierNetBase::TraiterFichierOuvert(IVisiteurFichierOuvert* AVisiteur)
{
    if (!Existe() || !FFichier || !AVisiteur)
        return false;
    AVisiteur->Visiter(FNomComplet, FFichier->Flux(), 1);
    return true;
}

// ------------------------------------------------------------ open, close

void TFichierNetBase::Creer(TypeModeOuvertureFichier AMode, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // Closing first means that a failed creation leaves no file open, rather than the previous one
    // under the new name.
    Fermer();
    try {
        FFichier = new TFichierReseau(FNomComplet, AMode, FClasseFormatter, true, true, false);
        FModeFichier = AMode;
    } catch (const std::exception&) {
        AResultat = NouvelleErreur(Format(QStringLiteral("Impossible de créer le fichier %s"), {FNomComplet}));
    }
}

void TFichierNetBase::Ouvrir(TypeModeOuvertureFichier AMode, int32_t, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // A file that is already open is kept in its present mode, even if AMode differs. To change
    // the mode, call Fermer first.
    if (FFichier)
        return;
    if (!Existe()) {
        AResultat = NouvelleErreur(Format(QStringLiteral("Le fichier %s n'existe pas"), {FNomComplet}));
        return;
    }
    try {
        FFichier = new TFichierReseau(FNomComplet, AMode, FClasseFormatter, false, false, false);
        // Recorded only after the open succeeded, because Ecrire relies on this mode to decide
        // whether the file may be replaced.
        FModeFichier = AMode;
    } catch (const std::exception& e) {
        AResultat = NouvelleErreur(Format(QStringLiteral("Impossible d'ouvrir le fichier %s"), {FNomComplet}));
        AResultat->AjouterResultat(NouvelleErreur(MessageException(e)).get());
    }
}

void TFichierNetBase::Fermer()
{
    // The field is cleared before the deletion, so a second call deletes null and does nothing.
    delete std::exchange(FFichier, nullptr);
}

void TFichierNetBase::Vider()
{
    // Cleared before the file test, so the flag also drops when no file is open.
    FCommandesEcrites = false;
    if (!FFichier)
        return;
    // Only a TFluxFichier is flushed; for another kind of stream the cast gives null and the call
    // ends without error.
    if (auto* f = dynamic_cast<TFluxFichier*>(FFichier->Flux()))
        if (!f->Vider())
            throw EExceptionEcritureFichierPhysique(
                NouvelleErreur(Format(QStringLiteral("Ecriture physique du fichier %s impossible"), {FNomComplet})).get());
}

// An open file is measured through its stream, a closed one through the file system, where a
// missing file gives 0.
int64_t TFichierNetBase::GetTaille()
{
    if (FFichier)
        return FFichier->Flux()->GetSize();
    return QFileInfo(FNomComplet).size();
}

// Returns at once for a valid file. Otherwise it throws, or reopens in the base's mode when
// AReouvertureAutorisee allows it, read-only if there is no base.
void TFichierNetBase::VerifierOuverture(bool AReouvertureAutorisee)
{
    if (EstValide())
        return;
    if (!AReouvertureAutorisee)
        throw EExceptionEcritureFichier(NouvelleErreur(QStringLiteral("Fichier ouvert invalide")).get());
    // Needed even though the file is invalid: Ouvrir returns without doing anything as long as
    // FFichier is not null.
    Fermer();
    IPtr<IResultat> r;
    Ouvrir(FBase ? FBase->ModeOuverture() : TypeModeOuvertureFichier::GOF_LectureSeule, 0, r);
    if (r) {
        IPtr<IErreur> erreur;
        ChainerResultat(r.get(), erreur, QStringLiteral("RéOuverture fichier impossible"));
        throw EExceptionEcritureFichier(erreur.get());
    }
}

void TFichierNetBase::AjouterNetDonnee(TCustomNetDonnee* ADonnee)
{
    // Refusing duplicates keeps one handler per item and one section per item in the written file.
    // Items are written in the order they were added.
    if (!ADonnee || FDonnees.contains(ADonnee))
        return;
    FDonnees.append(ADonnee);
    ADonnee->EvenementSuppression()->Ajouter(TOnDeleteCustomNetDonnee(this, &TFichierNetBase::SurSuppressionDonnee));
}

void TFichierNetBase::SurSuppressionDonnee(TCustomNetDonnee* ADonnee)
{
    // The item is being deleted, so only its pointer is removed and the item itself is not used.
    FDonnees.removeAll(ADonnee);
}

// --------------------------------------------------------------- commands

void TFichierNetBase::EcrireCommandes(const QList<TypeCommandeSerialisee>& ACommandes, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // A closed file is a caller's error here and is thrown, not returned through AResultat.
    if (!FFichier)
        throw Exception(
            Format(QStringLiteral("TNetFichier.EcrireCommandes : Erreur sur écriture commandes %s"), {FNomComplet}));
    QByteArray octets;
    // The bytes of the commands marked for the file are joined first, so that they go out in a
    // single write at the end of the file, in list order.
    for (const TypeCommandeSerialisee& c : ACommandes)
        if (c.Actions.Contient(TypeActionCommandeSerialisee::ACS_EcritureDansFichier))
            octets += c.Flux;
    if (!octets.isEmpty()) {
        TStream* flux = FFichier->Flux();
        int64_t ecrits = 0;
        try {
            flux->Seek(0, TSeekOrigin::soEnd);
            ecrits = flux->Write(octets.constData(), octets.size());
        } catch (const EStreamError& e) {
            throw Exception(e.Message());
        } catch (const std::exception&) {
            throw EExceptionEcritureFichier();
        }
        // A short write raises no exception by itself, so the count is compared: 80 bytes accepted
        // out of 100 is an error.
        if (ecrits != octets.size())
            throw EExceptionEcritureFichier(
                NouvelleErreur(Format(QStringLiteral("Ecriture des commandes dans %s incomplète"), {FNomComplet})).get());
    }
    // Only an append that went through needs the next flush.
    FCommandesEcrites = true;
}

// ----------------------------------------------------------------- reading

void TFichierNetBase::Lire(QStringList& ANomsTables, IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    const QString titre = Format(QStringLiteral("TNetFichier.Lire : Erreur de lecture %s"), {FNomComplet});
    IPtr<IErreur> erreur;
    const auto chainer = [&](IResultat* r) { ChainerResultat(r, erreur, titre); };
    // Runs on return and on exceptions alike: the base must not keep a name translator that points
    // to the formatter released just after.
    struct Fin {
        TFichierNetBase* f;
        ~Fin()
        {
            if (f->FBase)
                f->FBase->SetTraducteurNomNetDonnee(nullptr);
            f->FFormatterLecture.reset();
        }
    } fin{this};
    try {
        // The class is picked by examining the file, not by its extension. It is null when no
        // class is found or there is no list.
        const TClasseNetFormatter* classe = FListe ? FListe->IdentifierFichier(this) : nullptr;
        if (!classe)
            throw EExceptionFormatFichierInconnu(
                NouvelleErreur(QStringLiteral("TNetFichier.Lire : Format de fichier inconnu")).get());
        if (FBase && FBase->Contient(EtatNetBase::LectureFlux))
            FBase->SetNumeroFormat(classe->NumeroFormat());
        FFormatterLecture.reset(classe->CreerPourFichier(this));
        FFormatterLecture->SetContexte(FContexte.get());
        // Reading starts at the beginning, wherever the stream was left before.
        FFormatterLecture->GetFlux()->SetPosition(0);
        if (FBase && !FBase->ArticlesInitiauxSansCreation())
            FBase->SetTraducteurNomNetDonnee(FFormatterLecture.get());
        {
            IPtr<IResultat> r;
            LireEnteteEtParametres(r);
            chainer(r.get());
        }
        // Set after the header, which may have changed the base. LireNetDonnees advances by one
        // per item, so the maximum leaves one step over.
        if (FBase && FBase->Contient(EtatNetBase::LectureFlux) && AProgression)
            AProgression->SetMaximum(FBase->NombreNetDonnees() + 1);
        {
            IPtr<IResultat> r;
            LireNetDonnees(ANomsTables, AProgression, r);
            chainer(r.get());
        }
        {
            IPtr<IResultat> r;
            LireCommandes(r);
            chainer(r.get());
        }
    } catch (const EExceptionLectureCommandesSurConversion&) {
        throw;
    } catch (const EExceptionAbandonLecture&) {
        throw;
    } catch (const EExceptionFichierManquant&) {
        throw;
    } catch (EExceptionFormatFichierInconnu& e) {
        chainer(e.GetResultat().get());
        // Keeps the exception type, so that a caller can tell an unknown format from a damaged
        // file, while adding the chained title and earlier errors.
        throw EExceptionFormatFichierInconnu(erreur.get());
    } catch (EExceptionNet& e) {
        chainer(e.GetResultat().get());
        throw EExceptionLectureFichier(erreur.get());
    } catch (const std::exception& e) {
        chainer(NouvelleErreur(MessageException(e)).get());
        throw EExceptionLectureFichier(erreur.get());
    }
    // Reached only without an exception; it then holds the errors that did not stop the reading,
    // or null.
    AResultat = erreur;
}

void TFichierNetBase::LireEnteteEtParametres(IPtr<IResultat>& AResultat)
{
    FFormatterLecture->LireEnteteFichier(AResultat);
}

void TFichierNetBase::LireNetDonnees(QStringList& ANomsTables, IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    IPtr<IErreur> erreur;
    const QString titre = QStringLiteral("Erreur de lecture donnees");
    ExecuterEnChainant<EExceptionLectureFichier, EExceptionAbandonLecture>(
        [&] {
            // Each turn reads one section. An item unknown to the base comes back null with a
            // result: it is chained, adds no table name and still advances the progress.
            while (FFormatterLecture->NetDonneeDisponible()) {
                TCustomNetDonnee* d = nullptr;
                IPtr<IResultat> r;
                FFormatterLecture->LireNetDonnee(d, r);
                if (d && !d->GetNomClasseTable().isEmpty())
                    ANomsTables.append(d->GetNomClasseTable());
                ChainerResultat(r.get(), erreur, titre);
                if (AProgression)
                    AProgression->Avancer(1);
            }
        },
        erreur, titre);
    AResultat = erreur;
}

void TFichierNetBase::LireCommandes(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    IPtr<IErreur> erreur;
    const QString titre = Format(QStringLiteral("%s : Erreur de lecture"), {FNomComplet});
    bool premiere = true;
    ExecuterEnChainant<EExceptionLectureFichier, EExceptionLectureCommandesSurConversion, EExceptionAbandonLecture>(
        [&] {
            while (FFormatterLecture->CommandeDisponible()) {
                // Checked once, before the first command is read: commands are not replayed when
                // the base version is lower than the application version. A file without commands
                // never gets here, so it loads whatever its version.
                if (premiere && FBase &&
                    TypeVersion::Create(FBase->GetVersionBase(), 3) <
                        TypeVersion::Create(FBase->GetVersionApplication(), 3))
                    throw EExceptionLectureCommandesSurConversion();
                premiere = false;
                TCommandeModification* c = nullptr;
                IPtr<IResultat> r;
                FFormatterLecture->LireCommande(c, r);
                ChainerResultat(r.get(), erreur, titre);
                if (c) {
                    // The command read is owned here and freed after it has been applied, even if
                    // Appliquer throws. Commands are applied one at a time, in file order.
                    Possede<TCommandeModification> garde(c);
                    IPtr<IResultat> ra;
                    c->Appliquer(ra);
                    ChainerResultat(ra.get(), erreur, titre);
                }
            }
        },
        erreur, titre);
    AResultat = erreur;
}

// ----------------------------------------------------------------- writing

void TFichierNetBase::Ecrire(IBinaryFormatter* ACible, IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // With a target the file may stay closed; without one it has to be open, since it is going to
    // be replaced.
    if (!ACible && !FFichier)
        VerifierOuverture(true);
    const QString titre = Format(QStringLiteral("TNetFichier.Ecrire : Erreur sur écriture %s"), {FNomComplet});
    IPtr<IErreur> erreur;
    TFichierReseau* garde = FFichier;
    // The memory file takes the place of FFichier while the formatter works, so a failure part way
    // through leaves the file on disk untouched.
    auto* memoire = new TFichierReseau(new TMemoryStream, true, &FormatterBinaireStandard);
    FFichier = memoire;
    struct Remettre {
        TFichierNetBase* f;
        TFichierReseau* garde;
        TFichierReseau* memoire;
        ~Remettre()
        {
            // The formatter goes before the memory file it writes to. FFichier gets its file back
            // before memoire is deleted, so it never points to a freed one.
            f->FFormatterEcriture.reset();
            f->FFichier = garde;
            delete memoire;
        }
    } remettre{this, garde, memoire};

    const TClasseNetFormatter* classe = FListe ? FListe->GetFormatterCourant() : nullptr;
    if (!classe) {
        ChainerResultat(NouvelleErreur(QStringLiteral("TNetFichier.Ecrire : Aucune classe d'écriture trouvée")).get(),
                        erreur, titre);
        AResultat = erreur;
        return;
    }
    FFormatterEcriture.reset(classe->CreerPourFichier(this));
    FFormatterEcriture->SetContexte(FContexte.get());
    FFormatterEcriture->GetFlux()->SetPosition(0);
    {
        IPtr<IResultat> r;
        EcrireEntete(r);
        ChainerResultat(r.get(), erreur, titre);
    }
    {
        IPtr<IResultat> r;
        EcrireNetDonnees(AProgression, r);
        ChainerResultat(r.get(), erreur, titre);
    }
    TStream* image = memoire->Flux();
    image->SetPosition(0);
    // The mode is tested before the disk is touched; the throw makes the guard put the old file
    // object back.
    if (!ACible && !AccesDuMode(FModeFichier).Ecriture)
        throw EExceptionEcritureFichier(
            NouvelleErreur(Format(QStringLiteral("%s : fichier ouvert en lecture seule"), {FNomComplet})).get());
    if (ACible) {
        ACible->WriteStream(*image);
    } else {
        // The image replaces the file only once it is entirely on the disk.
        TFichierReseau* nouveau =
            TFichierReseau::RemplacerAtomiquement(FNomComplet, FModeFichier, *image, FClasseFormatter);
        // Set only once the replacement has succeeded; had it thrown, the guard would have
        // restored the old object. It comes before the deletion so that the guard cannot put back
        // a freed pointer.
        remettre.garde = nouveau;
        delete garde;
    }
    AResultat = erreur;
    // Writing to a target leaves this file as it was, so commands appended to it still wait for
    // their flush.
    if (!ACible)
        FCommandesEcrites = false;
}

void TFichierNetBase::EcrireEntete(IPtr<IResultat>& AResultat)
{
    FFormatterEcriture->EcrireEnteteEtParametres(AResultat);
}

void TFichierNetBase::EcrireNetDonnees(IProgression* AProgression, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    IPtr<IErreur> erreur;
    const QString titre = Format(QStringLiteral("%s : Erreur d'écriture"), {FNomComplet});
    ExecuterEnChainant<EExceptionEcritureFichier>(
        [&] {
            // A result on one item is chained and the next items are still written.
            for (TCustomNetDonnee* d : std::as_const(FDonnees)) {
                IPtr<IResultat> r;
                FFormatterEcriture->EcrireNetDonnee(d, r);
                ChainerResultat(r.get(), erreur, titre);
                if (AProgression)
                    AProgression->Avancer(1);
            }
        },
        erreur, titre);
    AResultat = erreur;
}

} // namespace sorv

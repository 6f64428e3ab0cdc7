/*
 * Runs the write, read and deletion sequences of a base's items, and builds and tears down the
 * stored-record containers of its tables. Serialiser and Deserialiser each drive four virtual
 * steps and gather their results into one error, thrown after the last step. In a table the
 * options lead to the serialiser and the serialiser to the container, so teardown goes the other
 * way. An ident-numbering persistence turns a table's failure returns into exceptions, while the
 * post-read wrapper does the reverse and turns exceptions into results.
 */
#include "store/netbase/NetDonnee.h"

#include "core/object/ExceptionIgnoree.h"
#include "store/netbase/NetBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TCustomNetDonnee, TObjetSerialisable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCustomNetTable, TCustomNetDonnee, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPersistanceBidonPourIdentsAuto, TObjetInterfacable, nullptr, nullptr)

TCustomNetDonnee::TCustomNetDonnee(TNetBase* AOwner, const QString& ANom)
    : TObjetSerialisable(false), FNom(ANom), FOwner(AOwner)
{
    // Without an owner FInfosNetBase stays null, and EtatOwner then answers false.
    if (AOwner)
        FInfosNetBase = static_cast<IInfosNetBase*>(AOwner);
}

IInvocateurMultiple<TOnDeleteCustomNetDonnee>* TCustomNetDonnee::EvenementSuppression()
{
    // Made on first request, so an item that nobody listens to has no invoker and skips the
    // notification at its end.
    if (!FSurSuppression)
        FSurSuppression = TInvocateurMultiple::Vue<TOnDeleteCustomNetDonnee>(
            TInvocateurMultiple::CreerInvocateur(TypeInfo<TOnDeleteCustomNetDonnee>()).get());
    return FSurSuppression.get();
}

void TCustomNetDonnee::BeforeDestruction()
{
    // For a table, the container and serialiser are already released when the listeners are
    // called.
    if (FSurSuppression) {
        TOnDeleteCustomNetDonnee e;
        FSurSuppression->GetInvocateur(e);
        try {
            e(this);
        } catch (...) {
            // The datum goes whatever a listener did with the news.
            SignalerExceptionIgnoree("deletion notification of a base datum");
        }
        FSurSuppression = nullptr;
    }
    TObjetSerialisable::BeforeDestruction();
}

bool TCustomNetDonnee::EtatOwner(int32_t AMembre) const
{
    // AMembre is a bit number from 0 to 31, not a mask: 3 tests the value 8, so states of 10 (8 +
    // 2) answer true for 3 and false for 2.
    return FInfosNetBase && (FInfosNetBase->GetEtats() & (1u << AMembre)) != 0;
}

void TCustomNetDonnee::SetEnvoiPartiel(bool AValeur)
{
    // The hooks run on a change only: true, true, false gives one DebutEnvoiPartiel and one
    // FinEnvoiPartiel. The flag is stored first, so a hook already reads the new state.
    if (AValeur == FEnvoiPartiel)
        return;
    FEnvoiPartiel = AValeur;
    if (AValeur)
        DebutEnvoiPartiel();
    else
        FinEnvoiPartiel();
}

void TCustomNetDonnee::AppliquerCommande(TCommandeModification*, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
}

namespace {
// A step's result joins the accumulator; a step that raises stops the rest.
template <class F>
void Etape(IPtr<IErreur>& AErreur, const QString& ATitre, F AEtape)
{
    // A fresh result for each step keeps an earlier one from being chained twice. A step that
    // merely returns an error does not stop the next.
    IPtr<IResultat> r;
    AEtape(r);
    ChainerResultat(r.get(), AErreur, ATitre);
}
} // namespace

void TCustomNetDonnee::Serialiser(IFormatter* AFormatter, TClasseFormat)
{
    const QString titre = Format(QStringLiteral("Erreur de sérialisation NetDonnee %s"), {FNom});
    IPtr<IErreur> erreur;
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { AvantEcriture(r); });
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { EcrireEntete(AFormatter, r); });
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { EcrireDonnees(AFormatter, r); });
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { ApresEcriture(r); });
    // Thrown only after ApresEcriture has had its turn, so its cleanup runs even when an earlier
    // step returned an error.
    if (erreur)
        throw EExceptionSerializationNetDonnee(erreur.get());
}

void TCustomNetDonnee::Deserialiser(IFormatter* AFormatter, TClasseFormat)
{
    const QString titre = Format(QStringLiteral("Erreur de désérialisation NetDonnee %s"), {FNom});
    IPtr<IErreur> erreur;
    // Mirrors the order of Serialiser, since each read starts where the previous one left the
    // stream. LireDonnees also runs after LireEntete has returned an error and must cope with a
    // header that was not fully read.
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { AvantLecture(r); });
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { LireEntete(AFormatter, r); });
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { LireDonnees(AFormatter, r); });
    Etape(erreur, titre, [&](IPtr<IResultat>& r) { ApresLecture(r); });
    if (erreur)
        throw EExceptionDeserializationNetDonnee(erreur.get());
}

// ----------------------------------------------------------------- tables

const TypeOptionsNetTable& TCustomNetTable::Options()
{
    // A separate flag is needed because the default options are themselves a valid answer.
    if (!FOptionsLues) {
        FOptions = GetOptions();
        FOptionsLues = true;
    }
    return FOptions;
}

ISerialisateurParametre* TCustomNetTable::Serialiseur()
{
    if (!FSerialiseur) {
        // A null serialiser is refused here, so callers can use the returned pointer untested.
        // Nothing is kept in that case, and the next call tries again.
        FSerialiseur = CreerSerialiseur(Options());
        if (!FSerialiseur)
            throw Exception(Format(QStringLiteral("%s : aucun sérialiseur d'article"), {ClassName()}));
    }
    return FSerialiseur.get();
}

TConteneurParametre* TCustomNetTable::Conteneur()
{
    // Each call gives the same container, so its users share one record's memory; NouveauConteneur
    // gives a separate one.
    if (!FConteneur)
        FConteneur = Serialiseur()->CreerConteneur(ClassName());
    return FConteneur;
}

std::unique_ptr<TConteneurParametre> TCustomNetTable::NouveauConteneur()
{
    return std::unique_ptr<TConteneurParametre>(Serialiseur()->CreerConteneur(ClassName()));
}

void TCustomNetTable::DetruireConteneur(TConteneurParametre* AConteneur)
{
    if (!AConteneur)
        return;
    // Managed fields (strings, arrays) are released before the memory goes.
    Serialiseur()->ReinitialiserMemoire(AConteneur->FAdresseValeur, true);
    delete AConteneur;
}

void TCustomNetTable::BeforeDestruction()
{
    // The container goes first because DetruireConteneur needs the serialiser. In the other order,
    // Serialiseur() would build a new one in the middle of destruction.
    if (FConteneur)
        DetruireConteneur(std::exchange(FConteneur, nullptr));
    FSerialiseur = nullptr;
    TCustomNetDonnee::BeforeDestruction();
}

void TCustomNetTable::ConvertirVersArticle(TConteneurParametre* AConteneur, void* AArticle, bool AFlag,
                                           IPtr<IResultat>& AResultat)
{
    VersArticle(AConteneur->FAdresseValeur, AArticle, AFlag, AResultat);
}

void TCustomNetTable::ConvertirDepuisArticle(const void* AArticle, TConteneurParametre* AConteneur, bool AFlag,
                                             Cardinal ANumero, IPtr<IResultat>& AResultat)
{
    // Releases what the previous record left in the container before DepuisArticle writes over it.
    Serialiseur()->ReinitialiserMemoire(AConteneur->FAdresseValeur, true);
    DepuisArticle(AArticle, AConteneur->FAdresseValeur, AFlag, ANumero, AResultat);
}

// ------------------------------------------------------ ident-only persistence

Cardinal TPersistanceBidonPourIdentsAuto::Creer(void* AEnregistrement)
{
    // The ident is put into the record before the table stores it. The value returned is the
    // article number given by the table, not the ident.
    const Cardinal ident = FTable->NouvelIdent();
    FTable->AffecterIdent(AEnregistrement, ident);
    const Cardinal n = FTable->Creer(AEnregistrement);
    if (n == 0) {
        // Takes the unused ident back: if 8 was drawn and the creation failed, the last ident is 7
        // again.
        FTable->SetDernierIdent(ident - 1);
        throw EExceptionCreationImpossible(FTable);
    }
    return n;
}

bool TPersistanceBidonPourIdentsAuto::Modifier(Cardinal ANumero, void* AEnregistrement)
{
    if (!FTable->Modifier(ANumero, AEnregistrement))
        throw EExceptionModificationImpossible();
    return true;
}

bool TPersistanceBidonPourIdentsAuto::Supprimer(Cardinal ANumero)
{
    if (!FTable->Supprimer(ANumero))
        throw EExceptionArticleInexistant(FTable, ANumero);
    return true;
}

// ------------------------------------------------------- post-read actions

void TActionPostLectureArticle::DoExecuter(Cardinal ANumero, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!FActif)
        return;
    try {
        // A standard exception becomes an error result carrying its text; one of another type
        // still reaches the caller.
        Executer(ANumero, AResultat);
    } catch (const std::exception& e) {
        AResultat = NouvelleErreur(QStringLiteral("Exception TActionPostLectureArticle.DoExecuter ") +
                                   QString::fromUtf8(e.what()));
    }
}

} // namespace sorv

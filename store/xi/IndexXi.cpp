/*
 * Gives ranked access to the articles of a table, either in creation order, computed from the
 * table's free numbers, or in key order, from a sorted list of article numbers. A comparison index
 * follows its table as a hook: a Peut... method checks a change and remembers positions in
 * members, then Cree, Modifie or Supprime applies them, so nothing may alter the index between the
 * two calls. Unique entries enter the sorted list at once, while non-unique ones wait in FAttente
 * until a read calls MettreAJour. The enumerator walks either kind of index through rank and
 * number.
 */
#include "store/xi/IndexXi.h"

#include "core/containers/MergeSort.h"
#include "core/services/OptionsLibrairies.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TIndexXi, THookXi, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TIndexCreation_, TIndexXi, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TIndexComparaison_, TIndexXi, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TIndexComparaisonInterne_, TIndexComparaison_, nullptr, nullptr)

TypeModeIndexation TFiltreChampBool::Filtrer(void* AFiltre, const void* AEnregistrement)
{
    const auto* f = static_cast<const TFiltreChampBool*>(AFiltre);
    // The top bit is dropped before the value is used as a subscript: 0x81 gives 1 and selects
    // FVals[1], while 0x02 is neither 0 nor 1 and leaves the article out of the index.
    const uint8_t v = static_cast<const uint8_t*>(AEnregistrement)[f->FOffset] & 0x7F;
    return v <= 1 ? f->FVals[v] : TypeModeIndexation::modeNonIndexe;
}

// ---------------------------------------------------------------- base

TIndexXi::TIndexXi(TXi_* ATable, TFonctionComparaison AFonction, void* AData, TObject* AProprietaire)
    : THookXi(ATable), FFonction(AFonction), FData(AData), FProprietaireComparaison(AProprietaire)
{
}

TIndexXi::~TIndexXi()
{
    // The index owns its comparator, unless it is its own owner, in which case the delete would
    // re-enter this destructor. A null owner is fine for delete.
    if (FProprietaireComparaison != this)
        delete FProprietaireComparaison;
}

QString TIndexXi::ToString() const
{
    QString s = ClassName();
    if (const auto* c = dynamic_cast<const TComparateurChamps*>(FProprietaireComparaison))
        s += QLatin1Char(' ') + c->ToString();
    return s;
}

// ---------------------------------------------------------------- creation order

namespace {
// Creation order has no key, so two records compare equal whatever they hold.
int32_t ComparerRien(void*, const void*, const void*, int32_t) { return 0; }
} // namespace

int32_t TIndexComparaison_::ComparerParChamps(void* AData, const void* A, const void* B, int32_t ANbChamps)
{
    // AData must be the TComparateurChamps pointer given by CreateParChamps. Callers here pass 0
    // as ANbChamps when they want the whole key compared.
    return static_cast<const TComparateurChamps*>(AData)->ComparerArticles(A, B, ANbChamps);
}

TIndexCreation_::TIndexCreation_(TXi_* ATable) : TIndexXi(ATable, &ComparerRien, nullptr, nullptr) {}

Cardinal TIndexCreation_::NumeroParRang(int32_t ARang)
{
    // Free numbers are the gaps left in the numbering. With 2 and 5 free, the live numbers are 1,
    // 3, 4, 6, 7, and rank 3 must give number 4.
    const TEnsembleXi& f = FTable->NumerosLibres();
    if (ARang <= 0 || ARang > FTable->GetNombreArticles())
        return 0;
    if (f.Count() == 0)
        return Cardinal(ARang);
    // From this rank on, the whole free list lies below the result, so no search is needed: with 2
    // and 5 free, rank 5 gives 5 + 2 = 7.
    if (Cardinal(ARang) >= f.Dernier())
        return Cardinal(ARang) + Cardinal(f.Count());
    // The r-th number that is not free: F[i] - (i + 1) numbers below F[i] are live.
    const int32_t c = f.Sequence().PremierePosition(
        [ARang](Cardinal v, int32_t pos) { return int64_t(v) - (pos + 1) >= ARang; });
    // c is how many free numbers precede the result. For rank 3 with 2 and 5 free, 2 - 1 = 1 is
    // too small and 5 - 2 = 3 is enough, so c = 1 and the number is 4.
    return Cardinal(ARang + c);
}

int32_t TIndexCreation_::RangDuNumero(Cardinal ANumero)
{
    const TEnsembleXi& f = FTable->NumerosLibres();
    if (f.Count() == 0)
        return int32_t(ANumero);
    if (f.Contains(ANumero))
        return 0;
    // Inverse of NumeroParRang: with 2 and 5 free, number 4 has one free number below it and gets
    // rank 3. A free number has rank 0.
    return int32_t(ANumero) - f.NombreInferieurs(ANumero);
}

void TIndexCreation_::Suivant(int32_t& ARang, Cardinal& ANumero)
{
    // The step relies on the rank alone; the incoming ANumero is overwritten, and becomes 0 past
    // the last article.
    ++ARang;
    ANumero = NumeroParRang(ARang);
}

void TIndexCreation_::GetNumeros(std::vector<Cardinal>& ANumeros)
{
    FTable->GetNumerosArticles(ANumeros);
}

int32_t TIndexCreation_::GetNombre()
{
    return FTable->GetNombreArticles();
}

// ---------------------------------------------------------------- comparison

TIndexComparaison_::TIndexComparaison_(TXi_* ATable, TObject* AProprietaireDecl, TDeclIndex ADecl,
                                       TFonctionComparaison AFonction, void* AData, TObject* AProprietaire,
                                       const std::vector<TInfoChamp*>& AChamps)
    : TIndexXi(ATable, AFonction, AData, AProprietaire), FChamps(AChamps), FDecl(ADecl),
      FDataDecl(AProprietaireDecl), FProprietaireDecl(AProprietaireDecl)
{
    // Registering as a hook is what makes the table report its changes to this index.
    ATable->AjouterHook(this);
}

TIndexComparaison_::~TIndexComparaison_()
{
    if (FProprietaireDecl != this)
        delete FProprietaireDecl;
}

TIndexComparaison_* TIndexComparaison_::CreateParChamps(TXi_* ATable, TObject* AProprietaireDecl, TDeclIndex ADecl,
                                                        TComparateurChamps* AComparateur)
{
    // The comparator is passed twice, as the data handed to ComparerParChamps and as the owned
    // object deleted with the index. The caller must not delete it.
    return new TIndexComparaison_(ATable, AProprietaireDecl, ADecl, &ComparerParChamps, AComparateur, AComparateur,
                                  AComparateur->GetChamps());
}

TIndexComparaison_* TIndexComparaison_::CreateParFonction(TXi_* ATable, TObject* AProprietaireDecl,
                                                          TDeclIndex ADecl, TFonctionComparaison AFonction,
                                                          void* AData, const std::vector<TInfoChamp*>& AChamps)
{
    // No owner is passed for the comparison, so AData stays the caller's and must outlive the
    // index.
    return new TIndexComparaison_(ATable, AProprietaireDecl, ADecl, AFonction, AData, nullptr, AChamps);
}

TIndexComparaisonInterne_* TIndexComparaisonInterne_::CreateParChamps(TXi_* ATable, TComparateurChamps* AComparateur)
{
    return new TIndexComparaisonInterne_(ATable, nullptr, TAuxDeclIndex::DeclIndex(false), &ComparerParChamps,
                                         AComparateur, AComparateur, AComparateur->GetChamps());
}

const void* TIndexComparaison_::EnregistrementDe(Cardinal ANumero) const
{
    const void* e = FTable->EnregistrementArticle(ANumero);
    // Throws instead of returning null because the result goes straight to the comparison
    // function. A listed number without a record means that the index and the table disagree.
    if (!e)
        throw EExceptionArticleInexistant(FTable, ANumero);
    return e;
}

int32_t TIndexComparaison_::Chercher(const void* AEnr, TypeModeIndexation AMode, Cardinal ANumero,
                                     int32_t ANbChamps, int32_t ADebut, bool& ATrouve)
{
    // Finds the 1-based rank where an entry with this key, mode and number belongs. The test must
    // go from false to true once along the list, which holds as long as the list is sorted in that
    // same order.
    ATrouve = false;
    const int32_t p = FListe.PremierePosition([&](Cardinal v, int32_t pos) {
        // Positions before ADebut count as too small without their records being read; equal keys
        // there do not set ATrouve.
        if (pos < ADebut)
            return false;
        const void* e = EnregistrementDe(v);
        const int32_t c = Comparer(e, AEnr, ANbChamps);
        if (c != 0)
            return c > 0;
        // Set on meeting an equal key, whatever its mode or number. If the searched range has
        // equal keys, one of them borders the result and is therefore tested.
        ATrouve = true;
        FPositionCache = pos;
        const TypeModeIndexation me = Mode(e);
        // Equal keys are ordered by mode, then by number: between entries 4 and 9 of the same key
        // and mode, number 7 is placed before 9.
        return AMode < me || (AMode == me && v >= ANumero);
    });
    return p + 1;
}

int32_t TIndexComparaison_::PositionExacte(const void* AEnr, TypeModeIndexation AMode, Cardinal ANumero)
{
    if (AMode == TypeModeIndexation::modeNonIndexe)
        return 0;
    int32_t trouve = 0;
    // The returned position is ignored; what counts is meeting ANumero itself on the way. AEnr
    // must be the record under which the entry was sorted, otherwise the search goes astray and
    // the result is 0.
    FListe.PremierePosition([&](Cardinal v, int32_t pos) {
        if (v == ANumero) {
            trouve = pos + 1;
            return true;
        }
        const void* e = EnregistrementDe(v);
        const int32_t c = Comparer(e, AEnr, 0);
        if (c != 0)
            return c > 0;
        const TypeModeIndexation me = Mode(e);
        return AMode < me || (AMode == me && v >= ANumero);
    });
    return trouve;
}

void TIndexComparaison_::Localiser(Cardinal ANumero, const void* AEnr, TypeModeIndexation AMode)
{
    // Codes kept for Modifie and Supprime: 1 is waiting in FAttente, 2 is not indexed, 3 is in the
    // sorted list at rank FAnciennePosition, or 0 if not found there. PeutModifier uses 0 for
    // nothing to move.
    switch (AMode) {
    case TypeModeIndexation::modeNonIndexe: FAncienEmplacement = 2; break;
    case TypeModeIndexation::modeUnique:
        FAncienEmplacement = 3;
        FAnciennePosition = PositionExacte(AEnr, AMode, ANumero);
        break;
    case TypeModeIndexation::modeNonUnique:
        if (FAttente.Contains(ANumero)) {
            FAncienEmplacement = 1;
        } else {
            FAncienEmplacement = 3;
            FAnciennePosition = PositionExacte(AEnr, AMode, ANumero);
        }
        break;
    }
}

bool TIndexComparaison_::PlaceLibre(Cardinal ANumero, const void* AEnregistrement)
{
    if (FNouveauMode != TypeModeIndexation::modeUnique)
        return true;
    bool trouve = false;
    // The rank found while checking for a duplicate is kept, so that Placer can insert without
    // searching again.
    FNouvellePosition = Chercher(AEnregistrement, TypeModeIndexation::modeUnique, ANumero, 0, 0, trouve);
    return !trouve;
}

void TIndexComparaison_::Placer(Cardinal ANumero)
{
    if (FNouveauMode == TypeModeIndexation::modeUnique) {
        // FNouvellePosition is a 1-based rank, while the list counts from 0.
        FListe.Inserer(FNouvellePosition - 1, ANumero);
        if (OptionsLibrairies().xi.verifindexes)
            VerifierOrdre();
    } else if (FNouveauMode == TypeModeIndexation::modeNonUnique) {
        // Sorting is put off: a run of creations costs one merge at the next read instead of a
        // search per article.
        FAttente.Add(ANumero);
    }
}

bool TIndexComparaison_::PeutCreer(Cardinal ANumero, const void* AEnregistrement)
{
    FNouveauMode = Mode(AEnregistrement);
    return PlaceLibre(ANumero, AEnregistrement);
}

void TIndexComparaison_::Cree(Cardinal ANumero)
{
    Placer(ANumero);
}

bool TIndexComparaison_::PeutModifier(Cardinal ANumero, const void* AActuel, const void* ANouveau)
{
    // Cleared first, so that a code left by an earlier change that was refused cannot be applied
    // to this one.
    FAncienEmplacement = 0;
    FNouveauMode = Mode(ANouveau);
    const TypeModeIndexation ancien = Mode(AActuel);
    // With the same mode and an equal key the entry keeps its place, and the code 0 makes Modifie
    // return at once.
    if (FNouveauMode == ancien
        && (ancien == TypeModeIndexation::modeNonIndexe || Comparer(AActuel, ANouveau, 0) == 0))
        return true;
    // The old place is searched with the current record, since the list is still sorted by the old
    // key.
    Localiser(ANumero, AActuel, ancien);
    return PlaceLibre(ANumero, ANouveau);
}

void TIndexComparaison_::Modifie(Cardinal ANumero)
{
    // Reading the code also resets it, so a second call without a new PeutModifier changes
    // nothing.
    switch (std::exchange(FAncienEmplacement, 0)) {
    case 0: return;
    case 1:
        // An article still waiting can stay there: its key is read at merge time, after the
        // change.
        if (FNouveauMode == TypeModeIndexation::modeNonUnique)
            return;
        FAttente.Remove(ANumero);
        break;
    case 3:
        if (FNouveauMode == TypeModeIndexation::modeUnique && FAnciennePosition > 0) {
            // The new rank was computed with the old entry still in the list. Moving from rank 2
            // to rank 5, the removal shifts the target to 4, hence Deplacer(1, 3).
            int32_t nouvelle = FNouvellePosition;
            if (FAnciennePosition < nouvelle)
                --nouvelle;
            FListe.Deplacer(FAnciennePosition - 1, nouvelle - 1);
            if (OptionsLibrairies().xi.verifindexes)
                VerifierOrdre();
            return;
        }
        if (FAnciennePosition > 0) {
            // The new position was found with the entry still in place.
            if (FAnciennePosition < FNouvellePosition)
                --FNouvellePosition;
            // The entry leaves the list because its key or mode has changed; if the new mode is
            // non-unique, Placer puts the article back in the waiting set.
            FListe.Delete(FAnciennePosition - 1);
        }
        break;
    default: break;
    }
    Placer(ANumero);
}

bool TIndexComparaison_::PeutSupprimer(Cardinal ANumero, const void* AEnregistrement)
{
    FAncienEmplacement = 0;
    FNouveauMode = Mode(AEnregistrement);
    // The place has to be found now, while the record can still be read; Supprime receives just
    // the number. An index has no reason to refuse a deletion.
    Localiser(ANumero, AEnregistrement, FNouveauMode);
    return true;
}

void TIndexComparaison_::Supprime(Cardinal ANumero)
{
    const int32_t emplacement = std::exchange(FAncienEmplacement, 0);
    if (emplacement == 1)
        FAttente.Remove(ANumero);
    else if (emplacement == 3 && FAnciennePosition > 0)
        FListe.Delete(FAnciennePosition - 1);
}

void TIndexComparaison_::Vide()
{
    FAttente.Clear();
    FListe.Clear();
    FPositionCache = 0;
}

TObject* TIndexComparaison_::DebutTransaction()
{
    FListe.InitTrans();
    FAttente.InitTrans();
    // No undo object is needed, because the two containers keep their own transaction state.
    return nullptr;
}

void TIndexComparaison_::Rollback(TObject*)
{
    FAttente.Rollback();
    FListe.Rollback();
    // The cached position is a hint that RangDuNumero checks against the list, so losing it costs
    // one search at most.
    FPositionCache = 0;
}

void TIndexComparaison_::Commit(TObject*)
{
    FListe.Commit();
    FAttente.Commit();
}

void TIndexComparaison_::MettreAJour()
{
    if (FAttente.Count() == 0)
        return;
    const bool verifier = OptionsLibrairies().xi.verifindexes;
    if (verifier)
        VerifierOrdre();
    // Works on a copy, so that FAttente stays whole if a missing record throws during the sort.
    std::vector<Cardinal> attente = FAttente.Items();
    if (attente.size() > 1) {
        TMergeSort<Cardinal>::Sort(attente, [this](const Cardinal& a, const Cardinal& b) -> int32_t {
            if (a == b)
                return 0;
            const void* ea = EnregistrementDe(a);
            const void* eb = EnregistrementDe(b);
            const int32_t c = Comparer(ea, eb, 0);
            if (c != 0)
                return c;
            // Ties are broken by mode and number as in Chercher. The two orders must agree, or the
            // shrinking range below would skip the right place.
            const int32_t ma = int32_t(Mode(ea)) & 0x7F, mb = int32_t(Mode(eb)) & 0x7F;
            if (ma != mb)
                return ma < mb ? -1 : 1;
            return a < b ? -1 : 1;
        });
    } else {
        // A single article needs no sort; this call is there for its exception, raised before the
        // waiting set is cleared.
        EnregistrementDe(attente[0]);
    }
    FAttente.Clear();
    // Sorted: each article goes after the previous one, over a shrinking range.
    int32_t debut = 0;
    for (Cardinal n : attente) {
        const void* e = EnregistrementDe(n);
        const TypeModeIndexation m = Mode(e);
        // The mode is read again here, and a record that is no longer to be indexed drops out of
        // both containers.
        if (m == TypeModeIndexation::modeNonIndexe)
            continue;
        bool trouve = false;
        const int32_t p = Chercher(e, m, n, 0, debut, trouve);
        FListe.Inserer(p - 1, n);
        // The 1-based rank of the inserted entry is also the 0-based position just after it:
        // inserted at rank 4, it sits at position 3, and the next search starts at 4.
        debut = p;
    }
    if (verifier)
        VerifierOrdre();
}

void TIndexComparaison_::VerifierOrdre()
{
    // Checks neighbouring pairs, which is enough for a total order. It reads the records of the
    // whole list, hence its place behind the verifindexes option.
    const std::vector<Cardinal> l = FListe.Items();
    for (std::size_t i = 1; i < l.size(); ++i) {
        const void* a = EnregistrementDe(l[i - 1]);
        const void* b = EnregistrementDe(l[i]);
        const int32_t c = Comparer(a, b, 0);
        if (c > 0)
            throw Exception(QStringLiteral("Erreur de tri !"));
        if (c < 0)
            continue;
        const TypeModeIndexation ma = Mode(a), mb = Mode(b);
        if (ma > mb)
            throw Exception(QStringLiteral("Erreur de tri (mode indexation) !"));
        if (ma == mb && ma == TypeModeIndexation::modeUnique)
            throw Exception(QStringLiteral("Erreur de tri (doublon) !"));
        // Strictly rising numbers are required among equal non-unique keys: 9 followed by 4, or
        // the same number twice, throws.
        if (ma == mb && l[i - 1] >= l[i])
            throw Exception(QStringLiteral("Erreur de tri (numéros articles sur tri non unique)"));
    }
}

void TIndexComparaison_::Suivant(int32_t& ARang, Cardinal& ANumero)
{
    // ARang and ANumero must come as a pair from the previous step. Starting from rank 0 does not
    // lead to the first entry; NumeroParRang(1) does.
    MettreAJour();
    const int32_t ancien = ARang;
    ++ARang;
    const int32_t nb = FListe.Count();
    if (ARang > nb) {
        ANumero = 0;
        return;
    }
    // Usual case: the current article is still at its rank, so the next one is its neighbour.
    if (ancien >= 1 && ancien <= nb && FListe.GetVal(ancien - 1) == ANumero) {
        ANumero = FListe.GetVal(ARang - 1);
        return;
    }
    // The current article moved or left the index.
    int32_t k = RangDuNumero(ANumero);
    if (k > 0)
        ++k;
    // The walk resumes behind the article's new place if that is further on: moved from rank 2 to
    // 6, it gives k = 7, which is above 3, and the entry at rank 7 follows. If the article moved
    // back or left the index, the result is 0 and the walk ends.
    ANumero = (k > ARang && k <= nb) ? FListe.GetVal(k - 1) : 0;
}

Cardinal TIndexComparaison_::NumeroParRang(int32_t ARang)
{
    MettreAJour();
    if (ARang < 1 || ARang > FListe.Count())
        return 0;
    return FListe.GetVal(ARang - 1);
}

int32_t TIndexComparaison_::RangDuNumero(Cardinal ANumero)
{
    MettreAJour();
    if (ANumero == 0)
        return 0;
    const int32_t nb = FListe.Count();
    // Tries the cached position, then the one after it, which makes a rank lookup in list order
    // cheap. The number is compared, so an outdated cache merely misses.
    if (FPositionCache >= 0 && FPositionCache < nb && FListe.GetVal(FPositionCache) == ANumero)
        return FPositionCache + 1;
    if (FPositionCache + 1 >= 0 && FPositionCache + 1 < nb && FListe.GetVal(FPositionCache + 1) == ANumero)
        return ++FPositionCache + 1;
    const void* e = FTable->EnregistrementArticle(ANumero);
    // An unknown article is an ordinary answer here, unlike in EnregistrementDe, which throws.
    if (!e)
        return 0;
    const int32_t p = PositionExacte(e, Mode(e), ANumero);
    if (p > 0)
        FPositionCache = p - 1;
    return p;
}

void TIndexComparaison_::GetNumeros(std::vector<Cardinal>& ANumeros)
{
    MettreAJour();
    ANumeros = FListe.Items();
}

int32_t TIndexComparaison_::GetNombre()
{
    MettreAJour();
    // Counts indexed articles, so a filter can make it smaller than the table's article count.
    return FListe.Count();
}

int32_t TIndexComparaison_::PremierRangPourCle(const void* ACle, int32_t ANbChamps, bool& ATrouve)
{
    MettreAJour();
    // No listed entry has modeNonIndexe; that mode must sort before the others for the search to
    // stop at the first entry of a run of equal keys. Without a match, the rank is where the key
    // would go.
    return Chercher(ACle, TypeModeIndexation::modeNonIndexe, 0, ANbChamps, 0, ATrouve);
}

int32_t TIndexComparaison_::NombrePourCle(const void* ACle, int32_t ANbChamps, int32_t& APremierRang)
{
    bool trouve = false;
    APremierRang = PremierRangPourCle(ACle, ANbChamps, trouve);
    if (!trouve)
        return 0;
    const int32_t debut = APremierRang - 1;
    // A second search finds the end of the run, the first key greater than ACle. For a run at
    // ranks 3 to 5, debut is 2, fin is 5 and the count is 3.
    const int32_t fin = FListe.PremierePosition([&](Cardinal v, int32_t pos) {
        return pos >= debut && Comparer(EnregistrementDe(v), ACle, ANbChamps) > 0;
    });
    return fin - debut;
}

void TIndexComparaison_::NumerosPourCle(const void* ACle, int32_t ANbChamps, std::vector<Cardinal>& ANumeros)
{
    ANumeros.clear();
    int32_t premier = 0;
    const int32_t nb = NombrePourCle(ACle, ANbChamps, premier);
    ANumeros.reserve(std::size_t(nb));
    for (int32_t i = 0; i < nb; ++i)
        ANumeros.push_back(FListe.GetVal(premier - 1 + i));
}

void TIndexComparaison_::ArticlesPourCle(const void* ACle, int32_t ANbChamps, TArrayArticles_& AArticles)
{
    std::vector<Cardinal> numeros;
    NumerosPourCle(ACle, ANbChamps, numeros);
    AArticles.clear();
    for (Cardinal n : numeros)
        AArticles.push_back(FTable->AccederArticle(n, TypeAccesArticle::aaNull));
}

Cardinal TIndexComparaison_::NumeroPourCle(const void* ACle, int32_t ANbChamps)
{
    bool trouve = false;
    const int32_t r = PremierRangPourCle(ACle, ANbChamps, trouve);
    // With several matches this is the first in index order; 0 means none.
    return trouve ? FListe.GetVal(r - 1) : 0;
}

// ---------------------------------------------------------------- iteration

void TEnumerateurIndexXi::InitialiserAuPremier(TIndexXi* AIndex)
{
    FIndex = AIndex;
    FTable = AIndex->Table();
    // States: 0 is positioned but not yet delivered, 1 is walking, 2 is finished.
    FEtat = 0;
    FRang = 1;
    FNumero = AIndex->NumeroParRang(1);
}

bool TEnumerateurIndexXi::InitialiserSurCle(TIndexComparaison_* AIndex, const void* ACle, int32_t ANbChamps)
{
    FIndex = AIndex;
    FTable = AIndex->Table();
    FEtat = 0;
    bool trouve = false;
    // A missing key still leaves the enumerator on the first greater entry. The walk does not stop
    // at the end of the equal keys; the caller has to check for that.
    FRang = AIndex->PremierRangPourCle(ACle, ANbChamps, trouve);
    FNumero = AIndex->NumeroParRang(FRang);
    return trouve;
}

bool TEnumerateurIndexXi::MoveNext()
{
    if (FEtat == 0) {
        FEtat = 1;
        // The article may have been deleted between positioning and this first step; the
        // enumeration then ends without delivering anything.
        if (FNumero != 0 && FTable->Existe(FNumero))
            return true;
    } else if (FEtat == 1) {
        FIndex->Suivant(FRang, FNumero);
        if (FNumero != 0)
            return true;
    }
    FEtat = 2;
    FNumero = 0;
    return false;
}

} // namespace sorv

/*
 * Stores articles by number, number n in slot n - 1, and creates, changes and deletes them under
 * nested transactions. An edit first asks the hooks, then opens the pending transaction level,
 * changes the storage and finally informs the hooks; a refusal ends it before anything is stored.
 * A stamp on each article tells whether the current level created it or already backed it up,
 * which decides what Commit and Rollback must do with it. Freed numbers below the highest wait in
 * an ordered set and are reused lowest first. The last part dumps rows as text with secret fields
 * masked.
 */
#include "store/xi/Xi.h"

#include "core/services/OptionsLibrairies.h"
#include "store/xi/IndexXi.h"

#include <algorithm>
#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(TObjIntf, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(THookXi, TObjIntf, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TXi_, TObjIntf, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionArticleInexistant, Exception, nullptr, nullptr)

int32_t& DernierResultatXi()
{
    // Each thread has its own value, so the returned reference must not be handed to another
    // thread.
    thread_local int32_t resultat = 0;
    return resultat;
}

int32_t TObjIntf::QueryInterface(const TGUID& iid, void** obj)
{
    if (!obj)
        return E_NOINTERFACE;
    if (iid == IInterface::IID) {
        *obj = static_cast<IInterface*>(this);
        return S_OK;
    }
    if (GetInterfaceObjIntf(iid, obj))
        return S_OK;
    *obj = nullptr;
    return E_NOINTERFACE;
}

bool TObjIntf::GetInterfaceObjIntf(const TGUID&, void**)
{
    return false;
}

// By default a hook accepts every edit and ignores the notifications, so a derived hook overrides
// just the steps it cares about.
bool THookXi::PeutCreer(Cardinal, const void*) { return true; }
void THookXi::Cree(Cardinal) {}
bool THookXi::PeutModifier(Cardinal, const void*, const void*) { return true; }
void THookXi::Modifie(Cardinal) {}
bool THookXi::PeutSupprimer(Cardinal, const void*) { return true; }
void THookXi::Supprime(Cardinal) {}
void THookXi::Vide() {}

void TypeTransactionXi::Commit()
{
    // The handle is emptied before the call, so a second Commit or a Rollback through it does
    // nothing, even if the first call threw.
    if (TXi_* t = std::exchange(FXi, nullptr))
        t->Commit();
}

void TypeTransactionXi::Rollback()
{
    if (TXi_* t = std::exchange(FXi, nullptr))
        t->Rollback();
}

EExceptionArticleInexistant::EExceptionArticleInexistant(const TXi_* ATable, Cardinal ANumero)
    : FTable(ATable), FNumero(ANumero)
{
    QString m = QStringLiteral("Article inexistant");
    if (OptionsLibrairies().debug && ATable)
        m = ATable->NomTable() + QLatin1Char(' ') + m;
    SetMessage(m);
}

// ---------------------------------------------------------------- table

TXi_::TXi_(TClasseArticleXi AClasseArticle)
{
    // Fills FDescription, whose sizes and functions the lines below depend on, so it must come
    // first.
    AClasseArticle(FDescription);
    FAllocateurArticles = std::make_unique<TAllocateurArticlesXi>(FDescription.FTailleArticle, 10);
    FAllocateurBackups = std::make_unique<TAllocateurBackups>(FDescription.FTailleArticle, 5);
    FAllocateurTmp = std::make_unique<TAllocateurBufferTmp>(
        std::max<int32_t>(FDescription.FTailleEnregistrement, int32_t(sizeof(void*))), 1);
    FIndexCreation = std::make_unique<TIndexCreation_>(this);
    // The default article is allocated outside the pools, which is why the destructor frees its
    // memory separately.
    FArticleDefaut = FDescription.FConstruire(::operator new(std::size_t(FDescription.FTailleArticle)));
}

TXi_::~TXi_()
{
    // Open levels still refer to hooks, articles and backups, so they are undone before any of
    // these go. Each pass uses up one pending or real level.
    while (FTransaction)
        TXi_::Rollback();
    FIndexCreation.reset();
    // Out of the list before it goes, so that no hook meets a half-freed one.
    while (!FHooks.empty()) {
        std::unique_ptr<THookXi> h = std::move(FHooks.back());
        FHooks.pop_back();
    }
    for (int32_t i = 0; i < FArticles.Count(); ++i)
        if (TArticleXi_* a = FArticles.GetVal(i))
            FDescription.FDetruire(a);
    FDescription.FDetruire(FArticleDefaut);
    ::operator delete(FArticleDefaut);
}

std::unique_ptr<TEtatXi> TXi_::CreerCoquille() const
{
    auto e = std::make_unique<TEtatXi>();
    SauverEtat(*e);
    return e;
}

// CopierEtat must restore exactly the fields saved here; a new counter that transactions have to
// follow belongs in both.
void TXi_::SauverEtat(TEtatXi& ADest) const
{
    ADest.FTransaction = FTransaction;
    ADest.FNbInitEnAttente = FNbInitEnAttente;
    ADest.FNombre = FNombre;
}

void TXi_::CopierEtat(const TEtatXi& ASource)
{
    FTransaction = ASource.FTransaction;
    FNbInitEnAttente = ASource.FNbInitEnAttente;
    FNombre = ASource.FNombre;
}

TArticleXi_* TXi_::NouvelArticle()
{
    return FDescription.FConstruire(FAllocateurArticles->Allouer());
}

void TXi_::RendreArticle(TArticleXi_* AArticle)
{
    AArticle->FEstampille = -1;
    FDescription.FDetruire(AArticle);
    FAllocateurArticles->Liberer(AArticle);
}

void TXi_::RendreBackup(TArticleXi_* ABackup)
{
    FDescription.FDetruire(ABackup);
    FAllocateurBackups->Liberer(ABackup);
}

void TXi_::AjouterListe(std::vector<TArticleXi_*>& AListe, TArticleXi_* AArticle)
{
    AArticle->FPosListe = int32_t(AListe.size());
    AListe.push_back(AArticle);
}

void TXi_::EnleverListe(std::vector<TArticleXi_*>& AListe, TArticleXi_* AArticle)
{
    // The article's place lets a level drop it without a search.
    const int32_t p = AArticle->FPosListe;
    // The last article fills the gap, so order is not kept: removing B from A, B, C leaves A, C
    // with C at place 1. If the article is itself the last, it is first given its own place again,
    // and only the final line marks it as out of the list.
    TArticleXi_* dernier = AListe.back();
    AListe[std::size_t(p)] = dernier;
    dernier->FPosListe = p;
    AListe.pop_back();
    AArticle->FPosListe = -1;
}

// Without a level the article is released at once. With one, only an article created in that same
// level can go, since a rollback would not bring it back.
void TXi_::LibererArticle(TArticleXi_* AArticle, TInfosTransaction* ANiveau)
{
    if (!ANiveau) {
        RendreArticle(AArticle);
    } else if (AArticle->FEstampille != ANiveau->FEstampille + 1) {
        // Still needed if the level rolls back.
        ANiveau->FSupprimes.push_back(AArticle);
    } else {
        // It must leave FCrees before its release, otherwise Rollback would release it a second
        // time.
        EnleverListe(ANiveau->FCrees, AArticle);
        RendreArticle(AArticle);
    }
}

// Turns the pending InitTransaction calls into one real level just before the first change, so a
// transaction that writes nothing costs only a counter.
void TXi_::Materialiser()
{
    if (FNbInitEnAttente <= 0)
        return;
    // Counted down before the state is saved: with 3 calls pending the shell records 2, the
    // enclosing transactions that had written nothing yet.
    --FNbInitEnAttente;
    auto niveau = std::make_unique<TInfosTransaction>();
    niveau->FCoquille = CreerCoquille();
    // Levels are stamped 4, 8, 12 and so on. Stamp + 1 marks an article created in the level and
    // stamp + 2 one backed up in it, so marks of different levels never coincide.
    niveau->FEstampille = FTransaction ? FTransaction->FEstampille + 4 : 4;
    for (const auto& h : FHooks)
        niveau->FSauvegardesHooks.emplace_back(h.get(), h->DebutTransaction());
    FLibres.InitTrans();
    FArticles.InitTrans();
    FTransaction = niveau.release();
    FNbInitEnAttente = 0;
}

TypeTransactionXi TXi_::InitTransaction()
{
    ++FNbInitEnAttente;
    return TypeTransactionXi{this};
}

void TXi_::Commit()
{
    // The innermost transaction has written nothing, so there is nothing to merge.
    if (FNbInitEnAttente > 0) {
        --FNbInitEnAttente;
        return;
    }
    if (!FTransaction)
        return;
    // This level also stands for enclosing transactions that were pending when it opened. After
    // three opens and a write the shell holds 2: two Commits only lower it, and the third really
    // closes the level.
    if (FTransaction->FCoquille->FNbInitEnAttente > 0) {
        --FTransaction->FCoquille->FNbInitEnAttente;
        return;
    }
    std::unique_ptr<TInfosTransaction> niveau(FTransaction);
    TInfosTransaction* englobant = niveau->FCoquille->FTransaction;
    const int32_t se = englobant ? englobant->FEstampille : 0;
    for (TArticleXi_* b : niveau->FBackups) {
        TArticleXi_* a = b->FArticle;
        // The stamp from before this level comes back first, because the test below and
        // LibererArticle both compare it with the enclosing level.
        a->FEstampille = b->FEstampille;
        // If the enclosing level created the article or has its own older backup, this one is
        // superfluous. Otherwise it moves up: under levels 4 and 8, an article first changed in 8
        // ends with stamp 6 and its backup in level 4.
        if (!englobant || a->FEstampille == se + 1 || a->FEstampille == se + 2) {
            RendreBackup(b);
        } else {
            englobant->FBackups.push_back(b);
            a->FEstampille = se + 2;
        }
    }
    // Must follow the backups: an article created in level 4, then changed and deleted in level 8,
    // has its stamp 5 again by now and can be released for good.
    for (TArticleXi_* a : niveau->FSupprimes)
        LibererArticle(a, englobant);
    for (TArticleXi_* a : niveau->FCrees) {
        if (englobant) {
            a->FEstampille = se + 1;
            AjouterListe(englobant->FCrees, a);
        } else {
            // No level matches -2, so the next transaction that changes this article will back it
            // up.
            a->FEstampille = -2;
            a->FPosListe = -1;
        }
    }
    FTransaction = englobant;
    FLibres.Commit();
    FArticles.Commit();
    for (auto& [hook, sauvegarde] : niveau->FSauvegardesHooks)
        hook->Commit(sauvegarde.get());
}

void TXi_::Rollback()
{
    if (FNbInitEnAttente > 0) {
        --FNbInitEnAttente;
        return;
    }
    if (!FTransaction)
        return;
    std::unique_ptr<TInfosTransaction> niveau(FTransaction);
    // Each article has at most one backup per level, taken before its first change there, so one
    // copy restores it.
    for (TArticleXi_* b : niveau->FBackups) {
        TArticleXi_* a = b->FArticle;
        FDescription.FCopier(Enregistrement(b), Enregistrement(a));
        a->FEstampille = b->FEstampille;
        RendreBackup(b);
    }
    // Articles deleted in the level need no work: they were kept alive, and FArticles.Rollback
    // puts their pointers back.
    for (TArticleXi_* a : niveau->FCrees)
        RendreArticle(a);
    for (auto& [hook, sauvegarde] : niveau->FSauvegardesHooks)
        hook->Rollback(sauvegarde.get());
    FLibres.Rollback();
    // Also brings back the pending count: after three opens, a write and one Rollback, two
    // transactions are pending again and the next write opens a new level for them.
    CopierEtat(*niveau->FCoquille);
    FArticles.Rollback();
}

bool TXi_::Existe(Cardinal ANumero) const
{
    // Zero, a number above the highest and a slot emptied by a deletion all answer false. The
    // bounds come first because GetVal must only see a valid position.
    return ANumero >= 1 && ANumero <= PlusGrandNumero() && int64_t(ANumero) <= FArticles.Count()
           && FArticles.GetVal(int32_t(ANumero - 1)) != nullptr;
}

const void* TXi_::EnregistrementArticle(Cardinal ANumero) const
{
    return Existe(ANumero) ? Enregistrement(FArticles.GetVal(int32_t(ANumero - 1))) : nullptr;
}

TArticleXi_* TXi_::AccederArticle(Cardinal ANumero, TypeAccesArticle AMode) const
{
    if (Existe(ANumero))
        return FArticles.GetVal(int32_t(ANumero - 1));
    switch (AMode) {
    case TypeAccesArticle::aaNull: return nullptr;
    case TypeAccesArticle::aaStrict: throw EExceptionArticleInexistant(this, ANumero);
    // One default article serves all failed lookups, so callers must not write into it.
    default: return FArticleDefaut;
    }
}

bool TXi_::LireArticle(Cardinal ANumero, void* AEnregistrement) const
{
    if (const void* e = EnregistrementArticle(ANumero)) {
        FDescription.FCopier(e, AEnregistrement);
        return true;
    }
    // The caller's record is filled even on failure, with the default values, so only the result
    // tells the two cases apart.
    FDescription.FCopier(Enregistrement(FArticleDefaut), AEnregistrement);
    return false;
}

void TXi_::GetNumerosArticles(std::vector<Cardinal>& ANumeros) const
{
    ANumeros.clear();
    ANumeros.reserve(std::size_t(FNombre));
    const Cardinal haut = PlusGrandNumero();
    for (Cardinal n = 1; n <= haut; ++n)
        if (FArticles.GetVal(int32_t(n - 1)))
            ANumeros.push_back(n);
}

TInfosChamps* TXi_::GetInfosChamps() const
{
    // Built on the first request and kept by the table; callers do not own it.
    if (!FInfosChamps)
        FInfosChamps.reset(CreerInfosChamps(FDescription.FTypeInfo));
    return FInfosChamps.get();
}

// Chooses the declaration function of an index and, for a partial one, the filter object that
// function takes as its data. With an empty field name AFiltre stays null and every record is
// indexed.
void TXi_::DeclIndexFiltre(const QString& ANomChampBool, bool AUnique, std::unique_ptr<TObject>& AFiltre,
                           TypeModeIndexation (*&ADecl)(void*, const void*)) const
{
    AFiltre = nullptr;
    if (ANomChampBool.isEmpty()) {
        ADecl = TAuxDeclIndex::DeclIndex(AUnique);
        return;
    }
    const TypeModeIndexation m = AUnique ? TypeModeIndexation::modeUnique : TypeModeIndexation::modeNonUnique;
    QString nom = ANomChampBool;
    const bool surFaux = nom.startsWith(QLatin1Char('!'));
    if (surFaux)
        nom.remove(0, 1);
    TInfoChamp* c = GetInfosChamps()->GetInfoChamp(nom);
    if (!c || c->FTypeInfo != TypeInfo<bool>())
        throw EExceptionErreurCreationIndex(
            Format(QStringLiteral("%s : le champ %s n'est pas un booléen"), {NomTable(), nom}));
    auto f = std::make_unique<TFiltreChampBool>();
    f->FOffset = c->FOffset;
    // The other value keeps modeNonIndexe: a leading '!' sets FVals[0], so only records whose
    // field is false are indexed.
    f->FVals[surFaux ? 0 : 1] = m;
    AFiltre = std::move(f);
    ADecl = &TFiltreChampBool::Filtrer;
}

void* TXi_::EnregistrementTmp(bool AZero)
{
    void* e = FAllocateurTmp->Allouer();
    // The pool hands out raw memory; LibererEnregistrementTmp is the counterpart that ends the
    // record and returns the buffer.
    FDescription.FConstruireEnregistrement(e);
    if (AZero)
        FDescription.FEffacer(e, true);
    return e;
}

void TXi_::LibererEnregistrementTmp(void* AEnregistrement, bool AFinaliser)
{
    if (!AEnregistrement)
        return;
    // C++ always ends the record's life before its memory is reused.
    (void)AFinaliser;
    FDescription.FDetruireEnregistrement(AEnregistrement);
    FAllocateurTmp->Liberer(AEnregistrement);
}

Cardinal TXi_::Creer(const void* AEnregistrement)
{
    FHookRefusant = nullptr;
    // The number is only looked at here, so a refusal leaves the free set as it was. With 1, 2 and
    // 4 in use it is 3; with 1 to 3 in use and none free it is 4.
    const Cardinal n = FLibres.Count() > 0 ? FLibres.GetVal(0) : Cardinal(FNombre + 1);
    for (const auto& h : FHooks) {
        if (!h->PeutCreer(n, AEnregistrement)) {
            FHookRefusant = h.get();
            FResultat = ResultatXi::CreationRefusee;
            return 0;
        }
    }
    // Opened once all hooks have agreed and before the free number is taken, so that rollback can
    // undo every change below.
    Materialiser();
    if (FLibres.Count() > 0)
        FLibres.DeletePremier();
    TArticleXi_* a = NouvelArticle();
    if (FTransaction) {
        a->FEstampille = FTransaction->FEstampille + 1;
        AjouterListe(FTransaction->FCrees, a);
    }
    a->FNumero = n;
    FDescription.FCopier(AEnregistrement, Enregistrement(a));
    // A deletion empties its slot without shortening FArticles, so even a number above the current
    // highest may already have one.
    if (int32_t(n - 1) < FArticles.Count())
        FArticles.SetVal(int32_t(n - 1), a);
    else
        FArticles.Inserer(FArticles.Count(), a);
    ++FNombre;
    // Hooks are told last, when the article can already be read by its number.
    for (const auto& h : FHooks)
        h->Cree(n);
    FResultat = ResultatXi::Cree;
    return n;
}

bool TXi_::Modifier(Cardinal ANumero, const void* AEnregistrement)
{
    FHookRefusant = nullptr;
    if (!Existe(ANumero)) {
        FResultat = ResultatXi::ModificationInexistant;
        return false;
    }
    TArticleXi_* a = FArticles.GetVal(int32_t(ANumero - 1));
    for (const auto& h : FHooks) {
        if (!h->PeutModifier(ANumero, Enregistrement(a), AEnregistrement)) {
            FHookRefusant = h.get();
            FResultat = ResultatXi::ModificationRefusee;
            return false;
        }
    }
    Materialiser();
    if (FTransaction) {
        const int32_t s = FTransaction->FEstampille;
        // Backed up once per level: later changes must not replace the oldest image, and an
        // article created in this level is simply dropped on rollback.
        if (a->FEstampille != s + 1 && a->FEstampille != s + 2) {
            TArticleXi_* b = FDescription.FConstruire(FAllocateurBackups->Allouer());
            // The old stamp is saved before a gets the new one; Commit and Rollback both need it
            // back.
            b->FEstampille = a->FEstampille;
            b->FArticle = a;
            a->FEstampille = s + 2;
            FTransaction->FBackups.push_back(b);
            FDescription.FCopier(Enregistrement(a), Enregistrement(b));
        }
    }
    // The caller may pass the stored record itself.
    if (AEnregistrement != Enregistrement(a))
        FDescription.FCopier(AEnregistrement, Enregistrement(a));
    for (const auto& h : FHooks)
        h->Modifie(ANumero);
    FResultat = ResultatXi::Fait;
    return true;
}

void TXi_::InitialiserArticle(void*) {}

bool TXi_::Supprimer(Cardinal ANumero)
{
    FHookRefusant = nullptr;
    if (!Existe(ANumero)) {
        FResultat = ResultatXi::SuppressionInexistant;
        return false;
    }
    TArticleXi_* a = FArticles.GetVal(int32_t(ANumero - 1));
    for (const auto& h : FHooks) {
        if (!h->PeutSupprimer(ANumero, Enregistrement(a))) {
            // A refusal is reported, never answered as done.
            FHookRefusant = h.get();
            FResultat = ResultatXi::SuppressionRefusee;
            return false;
        }
    }
    Materialiser();
    const Cardinal haut = PlusGrandNumero();
    if (ANumero < haut) {
        FLibres.Add(ANumero);
    } else {
        // No free number may lie above the highest article.
        Cardinal candidat = ANumero - 1;
        // Creer numbers from FNombre + 1 when nothing is free, so free numbers at the top must go.
        // With 1, 2 and 5 in use, deleting 5 starts at candidate 4, drops 4 and then 3, and leaves
        // the set empty; the next article gets 3.
        while (FLibres.Count() > 0 && FLibres.Dernier() >= candidat) {
            if (FLibres.Dernier() == candidat)
                --candidat;
            FLibres.DeleteDernier();
        }
    }
    FArticles.SetVal(int32_t(ANumero - 1), nullptr);
    LibererArticle(a, FTransaction);
    // The record can no longer be read by its number, so a hook that needs it must use it in
    // PeutSupprimer.
    for (const auto& h : FHooks)
        h->Supprime(ANumero);
    --FNombre;
    FResultat = ResultatXi::Fait;
    return true;
}

bool TXi_::PeutModifier(Cardinal) { return true; }
bool TXi_::PeutSupprimer(Cardinal) { return true; }

void TXi_::Vider()
{
    // Hooks are informed but cannot refuse here, unlike in the single edits.
    Materialiser();
    for (const auto& h : FHooks)
        h->Vide();
    for (int32_t i = 0; i < FArticles.Count(); ++i)
        if (TArticleXi_* a = FArticles.GetVal(i))
            LibererArticle(a, FTransaction);
    // Inside a transaction the deleted articles still live in this pool for a possible rollback,
    // so it must not be cleared.
    if (!FTransaction)
        FAllocateurArticles->Clear();
    FLibres.Clear();
    FArticles.Clear();
    FNombre = 0;
}

// ---------------------------------------------------------------- debug dump

namespace {

bool EstSecret(const TInfoChamp* c)
{
    // A field counts as secret when it or any record around it is, so the whole parent chain is
    // walked.
    for (; c; c = c->FParent)
        if (c->FTypeInfo && c->FTypeInfo->Secret)
            return true;
    return false;
}

// The fields a dump shows: those of the standard filter.
std::vector<TInfoChamp*> ChampsAffiches(const TInfosChamps* AInfos)
{
    std::vector<TInfoChamp*> r;
    for (TInfoChamp* c : AInfos->GetListeChamps()) {
        // Fields already covered by a parent's text form are left out, and so are records without
        // one, whose fields are listed instead.
        if (c->Parent_Has_Repr() || (!c->FStringRepr && c->FTypeKind == TTypeKind::tkRecord)) {
            // Secret records are shown once, masked, whatever their form.
            if (!(c->FTypeInfo && c->FTypeInfo->Secret && !EstSecret(c->FParent)))
                continue;
        } else if (EstSecret(c->FParent)) {
            // The fields of a secret record are left out altogether; its single masked entry
            // stands for them.
            continue;
        }
        r.push_back(c);
    }
    return r;
}

// Puts 8 bytes before the UTF-8 text: four fixed ones, then the length with the low byte first.
// The length counts bytes, not characters, so a single "é" gives 2, 0, 0, 0.
QByteArray Bloc(const QString& ATexte)
{
    const QByteArray t = ATexte.toUtf8();
    QByteArray b(8, '\0');
    const uint32_t magique = 0xDEADBEEFu;
    const uint32_t longueur = uint32_t(t.size());
    for (int i = 0; i < 4; ++i) {
        b[i] = char((magique >> (8 * i)) & 0xFF);
        b[4 + i] = char((longueur >> (8 * i)) & 0xFF);
    }
    return b + t;
}

} // namespace

QByteArray TDbgXi::NomsChamps(const TXi_* ATable)
{
    try {
        QStringList l;
        for (TInfoChamp* c : ChampsAffiches(ATable->GetInfosChamps()))
            l << c->ToString();
        return Bloc(l.join(QLatin1Char('\n')));
    } catch (...) {
        // A failing dump answers an empty array, which differs from an empty text, whose block
        // still has its 8 bytes.
        return {};
    }
}

QByteArray TDbgXi::Contenu(const TXi_* ATable, TIndexXi* AIndex, int32_t ARang, int32_t AN)
{
    try {
        TIndexXi* index = AIndex ? AIndex : ATable->IndexCreation();
        // The same selection as in NomsChamps, so the columns after the number line up with its
        // names.
        const auto champs = ChampsAffiches(ATable->GetInfosChamps());
        QStringList lignes;
        for (int32_t r = ARang; r < ARang + AN; ++r) {
            const Cardinal n = index->NumeroParRang(r);
            const void* e = ATable->EnregistrementArticle(n);
            QStringList l{QString::number(n)};
            // Secrecy is tested before the content is converted, so the text of a secret field is
            // never produced. A rank without an article shows "<>" in every column.
            for (TInfoChamp* c : champs)
                l << (!e ? QStringLiteral("<>") : EstSecret(c) ? QStringLiteral("***") : c->StrContenuChamp(e));
            lignes << l.join(QLatin1Char('\t'));
        }
        return Bloc(lignes.join(QLatin1Char('\n')));
    } catch (...) {
        return {};
    }
}

QStringList TDbgXi::Decoder(const QByteArray& ABloc)
{
    if (ABloc.size() < 8)
        return {};
    uint32_t longueur = 0;
    for (int i = 0; i < 4; ++i)
        longueur |= uint32_t(uint8_t(ABloc[4 + i])) << (8 * i);
    // The size test above keeps this subtraction from going negative. A block cut short gives an
    // empty list, while bytes beyond the stated length are ignored.
    if (longueur > uint32_t(ABloc.size() - 8))
        return {};
    return QString::fromUtf8(ABloc.constData() + 8, qsizetype(longueur)).split(QLatin1Char('\n'));
}

} // namespace sorv

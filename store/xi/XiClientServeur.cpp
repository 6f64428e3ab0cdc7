/*
 * Adds to the record table a second key, the ident, and references from a field of one table's
 * records to the records of another. Each reference declaration is owned by the source table,
 * while the destination keeps a plain pointer to it in its inverse list. Checks before a deletion
 * walk that list and ask each declaration, through an index on the source table, which records
 * hold the number. A field stores either an article number or an ident, and the ident index
 * translates between the two. The last ident used is saved and restored with the rest of the table
 * state.
 */
#include "store/xi/XiClientServeur.h"

#include "core/services/OptionsLibrairies.h"

#include <algorithm>
#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(TXiClientServeur_, TXiCourant, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EOperationImpossibleCS, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionReferencementArticleSurSuppression, EOperationImpossibleCS, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionCreationImpossible, EOperationImpossibleCS, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionModificationImpossible, EOperationImpossibleCS, nullptr, nullptr)

// ---------------------------------------------------------------- exceptions

EExceptionReferencementArticleSurSuppression::EExceptionReferencementArticleSurSuppression(
    TXiClientServeur_* ATable, Cardinal ANumero)
    : FTable(ATable), FNumeroArticle(ANumero)
{
    QString m = QStringLiteral("Tentative de suppression d'un article référencé");
    if (OptionsLibrairies().debug && ATable) {
        if (!ATable->ReferencesInverses().empty())
            m += QStringLiteral(" :");
        bool premier = true;
        // With debug on, each declaration that still has referencing records adds its text and
        // their numbers, such as "T : Champ -> U[3, 7]". A record that refers to itself is left
        // out, as in EstReference, so the message agrees with the check that led here.
        for (TReferencement* r : ATable->ReferencesInverses()) {
            std::vector<Cardinal> l;
            r->ListeNumerosReferencant(ATable, ANumero, l, true);
            if (l.empty())
                continue;
            m += premier ? QStringLiteral(" ") : QStringLiteral(", ");
            premier = false;
            QStringList nums;
            for (Cardinal n : l)
                nums << QString::number(n);
            m += r->ToString() + QLatin1Char('[') + nums.join(QStringLiteral(", ")) + QLatin1Char(']');
            FReferencements.push_back(r);
        }
    }
    SetMessage(m);
}

EExceptionCreationImpossible::EExceptionCreationImpossible(const TXi_* ATable)
{
    QString m = QStringLiteral("Erreur : création de l'article impossible");
    if (OptionsLibrairies().debug && ATable)
        m += QStringLiteral("\n\r") + ATable->NomTable();
    SetMessage(m);
}

EExceptionModificationImpossible::EExceptionModificationImpossible()
{
    SetMessage(QStringLiteral("Erreur : modification de l'article impossible"));
}

// ---------------------------------------------------------------- references

Cardinal TImplReferencement::Valeur(const void* AEnregistrement) const
{
    Cardinal v = 0;
    // Copies exactly sizeof(Cardinal) bytes from the field's offset, which is why ReferencerChamp
    // refuses fields of another size. memcpy makes no demand on the alignment of the field.
    std::memcpy(&v, static_cast<const uint8_t*>(AEnregistrement) + FChamp->FOffset, sizeof v);
    return v;
}

// Without a destination table nothing can be checked and every value passes. Zero is the null
// reference, accepted only if FNullAutorise; other values must be found in the destination, by
// ident or by number.
bool TImplReferencement::EstValide(const void* AEnregistrement)
{
    TXiClientServeur_* dest = GetTableDest();
    if (!dest)
        return true;
    const Cardinal v = Valeur(AEnregistrement);
    if (v == 0)
        return FNullAutorise;
    return FParIdent ? dest->NumeroParIdent(v) != 0 : dest->Existe(v);
}

Cardinal TImplReferencement::GetNumeroReference(const void* AEnregistrement)
{
    const Cardinal v = Valeur(AEnregistrement);
    // With no destination an ident cannot be translated, so the stored value comes back as it is.
    if (FParIdent && v != 0 && GetTableDest())
        return GetTableDest()->NumeroParIdent(v);
    return v;
}

void TImplReferencement::Remplacer(void* AEnregistrement, TFonctionRemplacement AFonction, void* AData)
{
    // The function receives FParIdent so it knows whether the value is an ident or a number, and
    // must answer in the same kind. The result is written straight into the given bytes, without
    // passing through Modifier, so no hook is asked or told here.
    const Cardinal v = AFonction(AData, GetTableDest(), Valeur(AEnregistrement), FParIdent);
    std::memcpy(static_cast<uint8_t*>(AEnregistrement) + FChamp->FOffset, &v, sizeof v);
}

QString TImplReferencement::ToString() const
{
    QString s = FOwner ? FOwner->NomTable() : QStringLiteral("NIL");
    s += QStringLiteral(" : ");
    QStringList drapeaux;
    if (FParIdent)
        drapeaux << QStringLiteral("par_ident");
    if (FNullAutorise)
        drapeaux << QStringLiteral("null_ok");
    if (!drapeaux.isEmpty())
        s += QLatin1Char('(') + drapeaux.join(QStringLiteral(", ")) + QStringLiteral(") ");
    QString dest;
    GetNomDest(dest);
    return s + FChamp->FNomChamp + QStringLiteral(" -> ") + dest;
}

TReferencementSimple::TReferencementSimple(TXiClientServeur_* AOwner, bool ANullAutorise,
                                           TXiClientServeur_* ATableDest, TInfoChamp* AChamp)
    : FTableDest(ATableDest)
{
    // These fields belong to a base class, so they cannot stand in this constructor's initialiser
    // list.
    FOwner = AOwner;
    FChamp = AChamp;
    FNullAutorise = ANullAutorise;
}

std::unique_ptr<TReferencementSimple> TReferencementSimple::CreateParIdent(TXiClientServeur_* AOwner,
                                                                           bool ANullAutorise,
                                                                           TXiClientServeur_* ATableDest,
                                                                           TInfoChamp* AChamp)
{
    auto r = std::make_unique<TReferencementSimple>(AOwner, ANullAutorise, ATableDest, AChamp);
    r->FParIdent = true;
    return r;
}

void TReferencementSimple::Enregistrer()
{
    // The destination stores this address without owning it: the object must not move, and the
    // owner's destructor must take it out again. Registering twice would make NombreReferencements
    // count each record twice.
    if (FTableDest)
        FTableDest->ReferencesInverses().push_back(this);
}

void TReferencementSimple::GetTablesDest(std::vector<TXiClientServeur_*>& ATables)
{
    ATables.assign(1, FTableDest);
}

void TReferencementSimple::GetNomDest(QString& ANom) const
{
    ANom = FTableDest ? FTableDest->NomTable() : QStringLiteral("NIL");
}

void TReferencementSimple::ListeNumerosReferencant(TXiClientServeur_* ATable, Cardinal ANumero,
                                                   std::vector<Cardinal>& AListe, bool AIgnorerAutoReference)
{
    AListe.clear();
    // The list stays empty for a table that is not the destination, and also until ReferencerChamp
    // has set the search index.
    if (!ATable || ATable != FTableDest || !FIndexRecherche_)
        return;
    // Articles are numbered from 1, so 0 can mean that nothing is ignored. If article 5 of a
    // self-referencing table is held by records 5 and 8, the result is only 8.
    const Cardinal ignore = (AIgnorerAutoReference && EstAutoReference()) ? ANumero : 0;
    Cardinal cle = ANumero;
    // The index holds what the field holds, so a reference by ident must be searched by ident, not
    // by number.
    if (FParIdent)
        cle = ATable->IdentParNumero(ANumero);
    // The search key is a zeroed record with only the reference field filled. It comes from
    // FOwner, not ATable, because the index compares records in the owner's layout.
    void* tmp = FOwner->EnregistrementTmp(true);
    std::memcpy(static_cast<uint8_t*>(tmp) + FChamp->FOffset, &cle, sizeof cle);
    std::vector<Cardinal> l;
    try {
        FIndexRecherche_->NumerosPourCle(tmp, FNbChamps, l);
    } catch (...) {
        // The buffer must go back to its table on the failing path too, before the exception
        // continues.
        FOwner->LibererEnregistrementTmp(tmp);
        throw;
    }
    FOwner->LibererEnregistrementTmp(tmp);
    for (Cardinal n : l)
        if (n != ignore || ignore == 0)
            AListe.push_back(n);
}

// ---------------------------------------------------------------- table

TXiClientServeur_::~TXiClientServeur_()
{
    // Declarations of other tables must not keep pointing here.
    for (TReferencement* r : FReferencesInverses)
        if (auto* s = dynamic_cast<TReferencementSimple*>(r); s && s->FOwner != this)
            s->FTableDest = nullptr;
    // The declarations die with this table, so their addresses must leave the other tables'
    // inverse lists first. References to itself are skipped, since that list disappears with the
    // table. A destination destroyed earlier has already set FTableDest to null.
    for (const auto& r : FReferences)
        if (r->FTableDest && r->FTableDest != this) {
            auto& inv = r->FTableDest->ReferencesInverses();
            inv.erase(std::remove(inv.begin(), inv.end(), r.get()), inv.end());
        }
}

void TXiClientServeur_::AfterConstruction()
{
    TXiCourant::AfterConstruction();
    TInfoChamp* c = GetInfosChamps()->GetInfoChamp(QStringLiteral("ident"));
    // A field named ident but of another type is ignored. The offset has to be known before use,
    // as AffecterIdent and IdentEnregistrement do nothing with a negative one.
    if (c && c->FTypeInfo == TypeInfo<uint32_t>()) {
        FChampIdent = c;
        FOffsetIdent = c->FOffset;
    }
    FDernierIdent = 0;
    // Modes 1 and 2 differ only in the flag given to CreerIndexIdent. Any other mode creates no
    // index here, and without one NumeroParIdent and IdentParNumero answer 0.
    switch (ModeIndexIdent()) {
    case 1: FIndexIdent = CreerIndexIdent(true); break;
    case 2: FIndexIdent = CreerIndexIdent(false); break;
    default: break;
    }
}

std::unique_ptr<TEtatXi> TXiClientServeur_::CreerCoquille() const
{
    // The larger state type is needed to carry the last ident; CopierEtat recognises it by
    // dynamic_cast and leaves the counter alone when given a plain TEtatXi.
    auto e = std::make_unique<TEtatXiClientServeur>();
    SauverEtat(*e);
    e->FDernierIdent = FDernierIdent;
    return e;
}

void TXiClientServeur_::CopierEtat(const TEtatXi& ASource)
{
    TXiCourant::CopierEtat(ASource);
    if (const auto* e = dynamic_cast<const TEtatXiClientServeur*>(&ASource))
        FDernierIdent = e->FDernierIdent;
}

bool TXiClientServeur_::GetInterfaceObjIntf(const TGUID& iid, void** obj)
{
    // The cast must come before the conversion to void*, since the interface part may lie at
    // another address than the object. No reference is counted, as owners free tables.
    if (iid == IXiClientServeur::IID) {
        *obj = static_cast<IXiClientServeur*>(this);
        return true;
    }
    return TXiCourant::GetInterfaceObjIntf(iid, obj);
}

Cardinal TXiClientServeur_::NumeroParIdent(Cardinal AIdent)
{
    if (!FIndexIdent || FOffsetIdent < 0)
        return 0;
    // The index is searched with a whole record, zeroed except for the ident, comparing on one key
    // field.
    void* tmp = EnregistrementTmp(true);
    AffecterIdent(tmp, AIdent);
    Cardinal n = 0;
    try {
        n = FIndexIdent->NumeroPourCle(tmp, 1);
    } catch (...) {
        LibererEnregistrementTmp(tmp);
        throw;
    }
    LibererEnregistrementTmp(tmp);
    return n;
}

Cardinal TXiClientServeur_::IdentParNumero(Cardinal ANumero) const
{
    if (!FIndexIdent)
        return 0;
    const void* e = EnregistrementArticle(ANumero);
    return e ? IdentEnregistrement(e) : 0;
}

// Zero is the null reference and passes through as 0; any other ident that finds no article
// throws, with the ident given to the exception in place of a number.
Cardinal TXiClientServeur_::NumeroParIdentStrict(Cardinal AIdent)
{
    if (AIdent == 0)
        return 0;
    const Cardinal n = NumeroParIdent(AIdent);
    if (!n)
        throw EExceptionArticleInexistant(this, AIdent);
    return n;
}

Cardinal TXiClientServeur_::IdentParNumeroStrict(Cardinal ANumero) const
{
    if (ANumero == 0)
        return 0;
    // A live article whose ident is 0 throws just like a missing one, because IdentParNumero
    // answers 0 for both.
    const Cardinal i = IdentParNumero(ANumero);
    if (!i)
        throw EExceptionArticleInexistant(this, ANumero);
    return i;
}

void TXiClientServeur_::NumerosOrdreIdent(std::vector<Cardinal>& ANumeros)
{
    ANumeros.clear();
    if (FIndexIdent)
        FIndexIdent->GetNumeros(ANumeros);
}

void TXiClientServeur_::AffecterIdent(void* AEnregistrement, Cardinal AIdent) const
{
    if (FIndexIdent && FOffsetIdent >= 0)
        std::memcpy(static_cast<uint8_t*>(AEnregistrement) + FOffsetIdent, &AIdent, sizeof AIdent);
}

Cardinal TXiClientServeur_::IdentEnregistrement(const void* AEnregistrement) const
{
    Cardinal i = 0;
    if (FIndexIdent && FOffsetIdent >= 0)
        std::memcpy(&i, static_cast<const uint8_t*>(AEnregistrement) + FOffsetIdent, sizeof i);
    return i;
}

Cardinal TXiClientServeur_::CreerIdentAuto(void* AEnregistrement)
{
    AffecterIdent(AEnregistrement, NouvelIdent());
    const Cardinal n = Creer(AEnregistrement);
    // Creer answers 0 on refusal. The counter then steps back by one so the ident is not lost: if
    // it stood at 42 for this attempt, 41 is passed to SetDernierIdent. Unlike CreerAvecIdent, the
    // caller gets an exception, not 0.
    if (!n) {
        SetDernierIdent(FDernierIdent - 1);
        throw EExceptionCreationImpossible(this);
    }
    return n;
}

Cardinal TXiClientServeur_::CreerAvecIdent(void* AEnregistrement, Cardinal AIdent)
{
    AffecterIdent(AEnregistrement, AIdent);
    const Cardinal n = Creer(AEnregistrement);
    // The counter moves only after a successful creation, and only upwards: with 41 as the last
    // ident, creating 50 sets it to 50, while creating 30 leaves 41.
    if (n && AIdent > FDernierIdent)
        FDernierIdent = AIdent;
    return n;
}

void TXiClientServeur_::ReferencerChamp(const QString& ANomChamp, TXiClientServeur_* ATableDest, bool ANullAutorise)
{
    for (TInfoChamp* c : GetInfosChamps()->GetChamps(ANomChamp)) {
        if (c->FSize != int32_t(sizeof(Cardinal)))
            throw EExceptionErreurCreationIndex(
                Format(QStringLiteral("%s : le champ %s ne peut pas référencer"), {NomTable(), c->FNomChamp}));
        // Held by unique_ptr, the declaration keeps its address when FReferences grows, so the
        // pointer given to the destination stays good.
        FReferences.push_back(std::make_unique<TReferencementSimple>(this, ANullAutorise, ATableDest, c));
        TReferencementSimple* r = FReferences.back().get();
        r->Enregistrer();
        // A plain index whose first key is the field: unique first.
        TIndexComparaison_* trouve = nullptr;
        // An existing index is reused when possible. The field must come first in its key: one on
        // (client, date) can be searched by client alone, one on (date, client) cannot.
        for (bool unique : {true, false}) {
            for (const auto& h : FHooks) {
                auto* i = dynamic_cast<TIndexComparaison_*>(h.get());
                if (i && i->DeclarationSimple() && i->Unique() == unique && !i->ChampsCle().empty()
                    && i->ChampsCle()[0] == c) {
                    trouve = i;
                    break;
                }
            }
            if (trouve)
                break;
        }
        // The new index is a hook, owned by the table, so a plain pointer to it is enough.
        if (!trouve)
            trouve = TIndexComparaisonInterne_::CreateParChamps(this, TComparateurChamps::CreerDepuisInfosChamps({c}));
        r->FIndexRecherche_ = trouve;
    }
}

// Stops at the first declaration with a referencing record; an article referring only to itself
// does not count.
bool TXiClientServeur_::EstReference(Cardinal ANumero)
{
    std::vector<Cardinal> l;
    for (TReferencement* r : FReferencesInverses) {
        r->ListeNumerosReferencant(this, ANumero, l, true);
        if (!l.empty())
            return true;
    }
    return false;
}

int32_t TXiClientServeur_::NombreReferencements(Cardinal ANumero)
{
    int32_t total = 0;
    std::vector<Cardinal> l;
    for (TReferencement* r : FReferencesInverses) {
        r->ListeNumerosReferencant(this, ANumero, l, true);
        // Adds up declarations, not distinct records: a record that refers to the article through
        // two fields counts twice.
        total += int32_t(l.size());
    }
    return total;
}

bool TXiClientServeur_::SupprimerAvecControle(Cardinal ANumero)
{
    // The check comes before either deletion path, so a referenced article is never handed to
    // FPersistance or Supprimer.
    if (ANumero != 0 && EstReference(ANumero))
        throw EExceptionReferencementArticleSurSuppression(this, ANumero);
    if (FPersistance)
        return FPersistance->Supprimer(ANumero);
    if (Supprimer(ANumero))
        return true;
    // Supprimer answers false both for a missing article and for a refusal; FResultat tells them
    // apart, and only the missing one becomes an exception.
    if (FResultat == ResultatXi::SuppressionInexistant)
        throw EExceptionArticleInexistant(this, ANumero);
    return false; // refused by a hook: the code and the hook tell which
}

} // namespace sorv

/*
 * Flattens a record descriptor into a list of named fields with absolute offsets, then uses it to
 * print, diff and order records known only by address. CreerInfosChamps walks the descriptor, and
 * Ajouter attaches to each entry the comparer, serialiser and string form that the per-type
 * lookups give. The catalogue owns its entries; the lists it returns and the comparators built
 * from it keep bare pointers to them, so it must outlive both. TDebugStream stores the resulting
 * texts as length-prefixed UTF-8, which Decoder turns back into a list.
 */
#include "core/types/ChampsRTTI.h"

#include "core/types/BaseComparer.h"
#include "core/types/BaseSerializer.h"
#include "core/types/BaseStringRepr.h"
#include "core/text/Encodage.h"

#include <cstring>

namespace sorv {

SORV_DEFINIR_CLASSE(EExceptionErreurCreationIndex, Exception, nullptr, nullptr)

namespace {

const QString SChampInexistant = QStringLiteral(
    "Erreur lors de la création de l'index : Champ \"%s\" inexistant ou infos RTTI non renseignées ! : ");
const QString SPasDeComparateur =
    QStringLiteral("Erreur lors de la création de l'index : par de comparateur pour le champ \"%s\"");
const QString SInvalide = QStringLiteral("<Invalide, exception dans TInfoChamp.StrContenuChamp>");

// Copies the bytes, so fields at unaligned offsets can be read; T must be trivially copyable.
template <class T>
T Lire(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Widens according to the declared sign and width: byte 0xFF gives -1 as otSByte but 255 as
// otUByte.
int64_t LireOrdinal(const void* p, const TTypeInfo* t)
{
    switch (t->OrdType) {
    case TOrdType::otSByte: return Lire<int8_t>(p);
    case TOrdType::otUByte: return Lire<uint8_t>(p);
    case TOrdType::otSWord: return Lire<int16_t>(p);
    case TOrdType::otUWord: return Lire<uint16_t>(p);
    case TOrdType::otSLong: return Lire<int32_t>(p);
    case TOrdType::otULong: return Lire<uint32_t>(p);
    }
    return 0;
}

// The generic text of a value without a string form of its own.
QString TexteGenerique(const void* p, const TTypeInfo* t)
{
    switch (t->Kind) {
    case TTypeKind::tkInteger: return QString::number(LireOrdinal(p, t));
    case TTypeKind::tkInt64: return QString::number(Lire<int64_t>(p));
    case TTypeKind::tkEnumeration: return t->NomEnum(t->Taille == 1 ? Lire<uint8_t>(p) : t->Taille == 2 ? Lire<uint16_t>(p) : Lire<uint32_t>(p));
    case TTypeKind::tkChar: return TEncodage::Ansi()->GetString(QByteArray(1, Lire<char>(p)));
    case TTypeKind::tkWChar: return QString(QChar(Lire<char16_t>(p)));
    case TTypeKind::tkFloat:
        switch (t->FloatType) {
        case TFloatType::ftSingle: return QString::number(Lire<float>(p), 'g', 7);
        // QString::number has no long double form, so precision beyond a double is dropped here.
        case TFloatType::ftExtended: return QString::number(double(Lire<long double>(p)), 'g', 17);
        default: return QString::number(Lire<double>(p), 'g', 15);
        }
    case TTypeKind::tkUString: return *static_cast<const QString*>(p);
    case TTypeKind::tkString: {
        const auto* o = static_cast<const uint8_t*>(p);
        // Clamped to the declared maximum so that a corrupt length byte cannot make the copy run
        // past the field.
        const int n = std::min<int>(o[0], t->MaxLength);
        return TEncodage::Ansi()->GetString(QByteArray(reinterpret_cast<const char*>(o + 1), n));
    }
    case TTypeKind::tkSet: {
        QStringList elements;
        const auto* o = static_cast<const uint8_t*>(p);
        const TTypeInfo* e = t->TypeElement;
        // Bits count from the multiple of 8 at or below MinValue. For a set over 10..20, bas is 8:
        // value 10 is bit 2 of byte 0, and 20 is bit 4 of byte 1.
        const int64_t bas = e->MinValue & ~int64_t(7);
        for (int64_t v = e->MinValue; v <= e->MaxValue; ++v)
            if ((o[(v - bas) / 8] >> ((v - bas) % 8)) & 1)
                elements << (e->Kind == TTypeKind::tkEnumeration ? e->NomEnum(v) : QString::number(v));
        return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    default: return QLatin1Char('(') + t->Nom + QLatin1Char(')');
    }
}

} // namespace

// ------------------------------------------------------------------- entry

QString TInfoChamp::StrContenuChamp(const void* AArticle) const
{
    // An exception, such as the one raised for a short string whose length exceeds its capacity,
    // becomes a fixed text, so one bad field does not stop a whole dump. A field with neither
    // string form nor descriptor gives an empty text.
    try {
        const auto* p = static_cast<const uint8_t*>(AArticle) + FOffset;
        QString s;
        if (FStringRepr)
            FStringRepr->ToStringRepr(p, s);
        else if (FTypeInfo)
            s = TexteGenerique(p, FTypeInfo);
        return s;
    } catch (...) {
        return SInvalide;
    }
}

QString TInfoChamp::ToString() const
{
    return FNomChamp + QStringLiteral(" @") + QString::number(FOffset) + QStringLiteral(" : ") + NomGenreType(FTypeKind);
}

// Tests the ancestors and not the field itself; Filtrer uses it to drop parts that an enclosing
// field already prints whole.
bool TInfoChamp::Parent_Has_Repr() const
{
    for (TInfoChamp* p = FParent; p; p = p->FParent)
        if (p->FStringRepr)
            return true;
    return false;
}

// --------------------------------------------------------------- catalogue

TInfosChamps* CreerInfosChamps(const TTypeInfo* ATypeInfo)
{
    // The caller owns the result. A null or non-record descriptor gives an empty catalogue rather
    // than null.
    auto* c = new TInfosChamps;
    if (ATypeInfo && ATypeInfo->Kind == TTypeKind::tkRecord)
        c->Cataloguer(ATypeInfo, nullptr, 0, QString());
    return c;
}

TInfoChamp* TInfosChamps::Ajouter(const QString& ANom, TInfoChamp* AParent, const TTypeInfo* AType,
                                  int32_t AOffset, int32_t ASize)
{
    auto e = std::make_unique<TInfoChamp>();
    e->FNomChamp = ANom;
    e->FParent = AParent;
    e->FOffset = AOffset;
    e->FSize = ASize;
    e->FTypeInfo = AType;
    if (AType) {
        e->FTypeKind = AType->Kind;
        // Any of these three lookups may give null; users of the entry must test before calling.
        e->FComparateur = TInfosGlobalesComparateurs::GetComparateur(AType, std::size_t(ASize));
        e->FSerialiseur = TInfosGlobalesSerialiseurs::GetSerialiseur(AType, std::size_t(ASize));
        e->FStringRepr = TInfosGlobalesStringRepr::GetStringRepr(AType, std::size_t(ASize));
    }
    // Taken before the move empties e. The address stays valid as FChamps grows, because the
    // vector holds owning pointers, and children keep it as FParent.
    TInfoChamp* r = e.get();
    FChamps.push_back(std::move(e));
    // Lower-case keys make lookup ignore case. When two names differ only in case, lookup finds
    // the later one, though both stay in FChamps.
    FChampsParNom.insert(ANom.toLower(), r);
    return r;
}

// Depth first, each parent before its children. A record field Pos at offset 8 containing Y at
// offset 4 gives "Pos" at 8, then "Pos.Y" at 12 with Pos as parent.
void TInfosChamps::Cataloguer(const TTypeInfo* ARecord, TInfoChamp* AParent, int32_t ABase, const QString& APrefixe)
{
    for (const TChampRecord& c : ARecord->Champs) {
        const TTypeInfo* t = c.Type;
        const int32_t offset = ABase + int32_t(c.Offset);
        // A field without a descriptor is still listed, with size -1, which keeps it out of the
        // bytewise comparison.
        TInfoChamp* e = Ajouter(APrefixe + c.Nom, AParent, t, offset, t ? int32_t(t->Taille) : -1);
        if (!t)
            continue;
        if (t->Kind == TTypeKind::tkRecord)
            Cataloguer(t, e, offset, e->FNomChamp + QLatin1Char('.'));
        else if (t->Kind == TTypeKind::tkArray && t->TypeIndex && t->TypeIndex->Kind == TTypeKind::tkEnumeration) {
            // Arrays with an enumeration index are expanded element by element; other arrays
            // remain a single entry.
            const TTypeInfo* idx = t->TypeIndex;
            for (int64_t v = idx->MinValue; v <= idx->MaxValue; ++v)
                e->FValeursEnum << idx->NomEnum(v);
            for (qsizetype i = 0; i < e->FValeursEnum.size(); ++i) {
                const QString nom = e->FNomChamp + QLatin1Char('[') + e->FValeursEnum[i] + QLatin1Char(']');
                const TTypeInfo* el = t->TypeElement;
                // Uses the position from 0, not the enumeration value, so an index range starting
                // at 2 still begins at the array's offset. With offset 16 and 4-byte elements, the
                // third lies at 24.
                const int32_t off = offset + int32_t(i * t->TailleElement);
                TInfoChamp* f = Ajouter(nom, e, el, off, el ? int32_t(t->TailleElement) : -1);
                if (el && el->Kind == TTypeKind::tkRecord)
                    Cataloguer(el, f, off, nom + QLatin1Char('.'));
            }
        }
    }
}

TInfoChamp* TInfosChamps::GetInfoChamp(const QString& ANomChamp) const
{
    return FChampsParNom.value(ANomChamp.toLower(), nullptr);
}

std::vector<TInfoChamp*> TInfosChamps::GetChamps(const QString& ANomChamp) const
{
    // Expands the first "[*]" only: "Tab[*].X" over values A and B looks up "Tab[A].X" and
    // "Tab[B].X". An unknown array gives an empty list, while a name that fails to resolve gives a
    // null entry, with or without the wildcard.
    const qsizetype pos = ANomChamp.indexOf(QStringLiteral("[*]"));
    if (pos < 0)
        return {GetInfoChamp(ANomChamp)};
    std::vector<TInfoChamp*> r;
    TInfoChamp* base = GetInfoChamp(ANomChamp.left(pos));
    if (!base)
        return r;
    for (const QString& v : base->FValeursEnum) {
        QString nom = ANomChamp;
        nom.replace(pos, 3, QLatin1Char('[') + v + QLatin1Char(']'));
        r.push_back(GetInfoChamp(nom));
    }
    return r;
}

std::vector<TInfoChamp*> TInfosChamps::GetListeChamps() const
{
    std::vector<TInfoChamp*> r;
    for (const auto& e : FChamps)
        r.push_back(e.get());
    return r;
}

std::vector<TInfoChamp*> TInfosChamps::CompareContenus(const void* A, const void* B) const
{
    std::vector<TInfoChamp*> r;
    // Compares raw bytes, so two QString fields with equal text in separate buffers count as
    // different. A changed nested field is reported together with the records and arrays enclosing
    // it.
    for (const auto& e : FChamps)
        if (e->FSize > 0 && std::memcmp(static_cast<const uint8_t*>(A) + e->FOffset,
                                        static_cast<const uint8_t*>(B) + e->FOffset, std::size_t(e->FSize)) != 0)
            r.push_back(e.get());
    return r;
}

std::vector<TInfoChamp*> TInfosChamps::Filtrer(TypeModeFiltreChamps AFiltre) const
{
    std::vector<TInfoChamp*> r;
    for (const auto& e : FChamps) {
        // The standard filter drops fields under an ancestor that has its own string form, and
        // records without one, since their fields are listed separately.
        if (AFiltre == TypeModeFiltreChamps::mfStd
            && (e->Parent_Has_Repr() || (!e->FStringRepr && e->FTypeKind == TTypeKind::tkRecord)))
            continue;
        r.push_back(e.get());
    }
    return r;
}

QStringList TInfosChamps::StrContenu(const void* AArticle, bool AAvecNomChamp) const
{
    QStringList r;
    for (const auto& e : FChamps) {
        const QString t = e->StrContenuChamp(AArticle);
        r << (AAvecNomChamp ? e->FNomChamp + QLatin1Char(':') + t : t);
    }
    return r;
}

void TInfosChamps::AjouterContenuInexistant(TDebugStream& AStream, TypeModeFiltreChamps AFiltre) const
{
    // One placeholder per field kept by the filter, so the count matches AjouterNomsChamps and
    // AjouterStrContenu for the same filter.
    for (std::size_t i = 0, n = Filtrer(AFiltre).size(); i < n; ++i)
        AStream.AjouterChaine(QStringLiteral("<>"));
}

void TInfosChamps::AjouterNomsChamps(TDebugStream& AStream, TypeModeFiltreChamps AFiltre) const
{
    for (TInfoChamp* e : Filtrer(AFiltre))
        AStream.AjouterChaine(e->ToString());
}

void TInfosChamps::AjouterStrContenu(const void* AArticle, TDebugStream& AStream, TypeModeFiltreChamps AFiltre) const
{
    for (TInfoChamp* e : Filtrer(AFiltre))
        AStream.AjouterChaine(e->StrContenuChamp(AArticle));
}

QString TInfosChamps::ToString() const
{
    QString s;
    for (const auto& e : FChamps)
        s += e->ToString() + QStringLiteral("; ");
    return s;
}

// -------------------------------------------------------------- comparator

TComparateurChamps* TComparateurChamps::CreerDepuisChamps(const QStringList& ANomsChamps,
                                                          const TInfosChamps* AInfosChamps)
{
    // Held by a unique_ptr so that the exceptions below free it; release then hands it to the
    // caller.
    std::unique_ptr<TComparateurChamps> c(new TComparateurChamps);
    for (QString nom : ANomsChamps) {
        TypeComparateur tc;
        // A leading '!' reverses that field's order: "!Date" sorts Date descending. The mark is
        // removed before the lookup and from error messages.
        if (nom.startsWith(QLatin1Char('!'))) {
            tc.FInverse = true;
            nom.remove(0, 1);
        }
        tc.FField = AInfosChamps ? AInfosChamps->GetInfoChamp(nom) : nullptr;
        if (!tc.FField)
            throw EExceptionErreurCreationIndex(Format(SChampInexistant, {nom}));
        tc.FOffset = tc.FField->FOffset;
        tc.FComparateur = tc.FField->FComparateur;
        if (!tc.FComparateur)
            throw EExceptionErreurCreationIndex(Format(SPasDeComparateur, {nom}));
        c->FComparateurs.push_back(tc);
    }
    c->FNbChamps = int32_t(c->FComparateurs.size());
    return c.release();
}

TComparateurChamps* TComparateurChamps::CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& AChamps)
{
    auto* c = new TComparateurChamps;
    // Unlike CreerDepuisChamps, this raises nothing for a null field or a missing comparer. The
    // entry is kept, so positions still match AChamps, and comparisons skip it.
    for (TInfoChamp* e : AChamps) {
        TypeComparateur tc;
        tc.FField = e;
        if (e) {
            tc.FOffset = e->FOffset;
            tc.FComparateur = e->FComparateur;
        }
        c->FComparateurs.push_back(tc);
    }
    c->FNbChamps = int32_t(c->FComparateurs.size());
    return c;
}

int TComparateurChamps::ComparerArticles(const void* R1, const void* R2, int ALevel) const
{
    // Zero or a negative level means all fields; a level of 2 on five fields compares the first
    // two. Entries without a comparer count towards the level.
    const int n = ALevel <= 0 ? FNbChamps : std::min(ALevel, FNbChamps);
    for (int i = 0; i < n; ++i) {
        const TypeComparateur& c = FComparateurs[std::size_t(i)];
        if (!c.FComparateur)
            continue;
        int r = c.FComparateur(static_cast<const uint8_t*>(R1) + c.FOffset, static_cast<const uint8_t*>(R2) + c.FOffset);
        // Negation needs a result other than INT_MIN; the standard comparers give -1, 0 or 1.
        if (c.FInverse)
            r = -r;
        if (r != 0)
            return r;
    }
    return 0;
}

std::vector<TInfoChamp*> TComparateurChamps::CompareContenus(const void* R1, const void* R2) const
{
    std::vector<TInfoChamp*> r;
    for (int i = 0; i < FNbChamps; ++i) {
        const TypeComparateur& c = FComparateurs[std::size_t(i)];
        // Differences the comparer ignores, such as letter case in default text fields, are not
        // reported, unlike in the bytewise TInfosChamps::CompareContenus. FInverse has no effect
        // on a test against zero.
        if (c.FComparateur && c.FComparateur(static_cast<const uint8_t*>(R1) + c.FOffset,
                                             static_cast<const uint8_t*>(R2) + c.FOffset) != 0)
            r.push_back(c.FField);
    }
    return r;
}

std::vector<TInfoChamp*> TComparateurChamps::CompareContenusGaranti(const void* R1, const void* R2) const
{
    // Without a comparer, a field cannot be told apart: skipped in both forms.
    return CompareContenus(R1, R2);
}

std::vector<TInfoChamp*> TComparateurChamps::GetChamps() const
{
    // May contain null pointers when the comparator was built by CreerDepuisInfosChamps.
    std::vector<TInfoChamp*> r;
    for (int i = 0; i < FNbChamps; ++i)
        r.push_back(FComparateurs[std::size_t(i)].FField);
    return r;
}

QString TComparateurChamps::ToString() const
{
    QStringList noms;
    for (int i = 0; i < FNbChamps; ++i) {
        const TypeComparateur& c = FComparateurs[std::size_t(i)];
        noms << (c.FField ? (c.FInverse ? QStringLiteral("!") : QString()) + c.FField->FNomChamp : QStringLiteral("(nil)"));
    }
    return QLatin1Char('[') + noms.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// ------------------------------------------------------------ debug stream

void TDebugStream::AjouterChaine(const QString& S)
{
    const QByteArray b = S.toUtf8();
    // Counts UTF-8 bytes, not characters: "é" is stored with length 2 and takes 6 bytes in all.
    const int32_t n = int32_t(b.size());
    // Moves to the end first, so an earlier read or seek cannot make the new entry overwrite old
    // ones.
    Seek(0, TSeekOrigin::soEnd);
    WriteBuffer(&n, 4);
    WriteBuffer(b.constData(), n);
}

QStringList TDebugStream::Decoder(const void* ABuffer, int64_t ATaille)
{
    QStringList r;
    const auto* o = static_cast<const uint8_t*>(ABuffer);
    int64_t pos = 0;
    // Entries of lengths 2 and 0 move pos from 0 to 6, then to 10. One leftover byte ends the loop
    // quietly; two or three raise a read error.
    while (pos < ATaille - 1) {
        if (ATaille - pos < 4)
            throw EReadError(SReadError);
        const int32_t n = Lire<int32_t>(o + pos);
        // A negative length ends decoding and keeps the strings read so far.
        if (n < 0)
            break;
        // Checks against the bytes left after the prefix, so a truncated entry raises instead of
        // being read past the buffer.
        if (n > ATaille - pos - 4)
            throw EReadError(SReadError);
        r << QString::fromUtf8(reinterpret_cast<const char*>(o + pos + 4), n);
        pos += int64_t(n) + 4;
    }
    return r;
}

} // namespace sorv

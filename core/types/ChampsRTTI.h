#pragma once
// The field catalogue of a record type (every field, nested record fields
// and elements of enumeration-indexed arrays included, with offset, size and
// services) and the field comparators that indexes build from field names.

#include "core/object/Flux.h"
#include "core/types/TypeInfo.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace sorv {

class TDebugStream;

enum class TypeModeFiltreChamps : uint8_t { mfRaw, mfStd };

SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionErreurCreationIndex, Exception)

class TInfoChamp : public TObject {
public:
    QString FNomChamp;
    TInfoChamp* FParent = nullptr;
    int32_t FOffset = 0;
    int32_t FSize = -1;
    const TTypeInfo* FTypeInfo = nullptr;
    TTypeKind FTypeKind = TTypeKind::tkUnknown;
    TComparateur_ FComparateur = nullptr;
    TSerialiseur_ FSerialiseur = nullptr;
    TClassStringReprDecl FStringRepr = nullptr;
    QStringList FValeursEnum;

    // The field's text in a record: its string form, else a generic one.
    QString StrContenuChamp(const void* AArticle) const;
    // "name @offset : kind"
    QString ToString() const;
    bool Parent_Has_Repr() const;
};

class TInfosChamps : public TObject {
public:
    TInfoChamp* GetInfoChamp(const QString& ANomChamp) const;
    // "a[*]" gives the entries a[v] for every member v of a's index.
    std::vector<TInfoChamp*> GetChamps(const QString& ANomChamp) const;
    std::vector<TInfoChamp*> GetListeChamps() const;
    // Every entry whose bytes differ between the two records.
    std::vector<TInfoChamp*> CompareContenus(const void* A, const void* B) const;
    QStringList StrContenu(const void* AArticle, bool AAvecNomChamp) const;
    void AjouterContenuInexistant(TDebugStream& AStream, TypeModeFiltreChamps AFiltre) const;
    void AjouterNomsChamps(TDebugStream& AStream, TypeModeFiltreChamps AFiltre) const;
    void AjouterStrContenu(const void* AArticle, TDebugStream& AStream, TypeModeFiltreChamps AFiltre) const;
    QString ToString() const;

private:
    friend TInfosChamps* CreerInfosChamps(const TTypeInfo* ATypeInfo);
    void Cataloguer(const TTypeInfo* ARecord, TInfoChamp* AParent, int32_t ABase, const QString& APrefixe);
    TInfoChamp* Ajouter(const QString& ANom, TInfoChamp* AParent, const TTypeInfo* AType,
                        int32_t AOffset, int32_t ASize);
    std::vector<TInfoChamp*> Filtrer(TypeModeFiltreChamps AFiltre) const;

    QHash<QString, TInfoChamp*> FChampsParNom;
    std::vector<std::unique_ptr<TInfoChamp>> FChamps;
};

// A new catalogue (owned by the caller); empty for a type that is not a record.
TInfosChamps* CreerInfosChamps(const TTypeInfo* ATypeInfo);

struct TypeComparateur {
    TInfoChamp* FField = nullptr;
    int32_t FOffset = 0;
    TComparateur_ FComparateur = nullptr;
    bool FInverse = false;
};

// Refers to catalogue entries it does not own: must not outlive its catalogue.
class TComparateurChamps : public TObject {
public:
    // Names in order; "!" before a name sorts that field descending.
    static TComparateurChamps* CreerDepuisChamps(const QStringList& ANomsChamps, const TInfosChamps* AInfosChamps);
    // One ascending comparer per entry; ComparerArticles skips those without
    // function (a null entry, or a field without comparer).
    static TComparateurChamps* CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& AChamps);

    // ALevel <= 0: every field; otherwise the first ALevel ones.
    int ComparerArticles(const void* R1, const void* R2, int ALevel = 0) const;
    std::vector<TInfoChamp*> CompareContenus(const void* R1, const void* R2) const;
    std::vector<TInfoChamp*> CompareContenusGaranti(const void* R1, const void* R2) const;
    std::vector<TInfoChamp*> GetChamps() const;
    QString ToString() const;
    int32_t NbChamps() const { return FNbChamps; }

private:
    std::vector<TypeComparateur> FComparateurs;
    int32_t FNbChamps = 0;
};

// A list of texts as 32-bit little-endian byte counts and UTF-8 bytes.
class TDebugStream : public TMemoryStream {
public:
    void AjouterChaine(const QString& S);
    // Refuses (EReadError) an entry whose count or bytes run past the buffer.
    static QStringList Decoder(const void* ABuffer, int64_t ATaille);
};

} // namespace sorv

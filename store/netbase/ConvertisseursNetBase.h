#pragma once
// The converters that adapt a base read from a file of another version:
// converters run once after the read, converters run after each table of
// given classes, and translators of 32-bit values.

#include "core/object/ObjetInterfacable.h"
#include "core/object/Resultat.h"
#include "store/base/BaseXi.h"

#include <QHash>

#include <map>
#include <memory>

namespace sorv {

struct IConvertisseurPostLecture : virtual IInterface {
    SORV_IID(IInterface, "{6A3B7C8F-2DAA-4215-9293-DA0BCF316013}")
    virtual void Convertir(IPtr<IResultat>& AResultat) = 0;
};

struct IConvertisseurPostTable : virtual IInterface {
    SORV_IID(IInterface, "{49DBCA0E-3D3E-442F-8615-5E4E19E2E3C5}")
    virtual void ConvertirTable(TClassXiCS AClasse) = 0;
};

struct ITranslateurCardinal : virtual IInterface {
    SORV_IID(IInterface, "{358A3FD6-F4DD-4D9A-AE31-524E338B13A7}")
    // A value already present raises EListError.
    virtual void AjouterTranslation(uint32_t AAncienne, uint32_t ANouvelle) = 0;
    // 0 when the value has no translation.
    virtual uint32_t Translater(uint32_t AAncienne) = 0;
};

SORV_DECLARER_EXCEPTION_SIMPLE(EListError, Exception)

class TTranslateurCardinal : public TObjetInterfacable, public virtual ITranslateurCardinal {
    SORV_CLASSE(TTranslateurCardinal, TObjetInterfacable)
    SORV_INTERFACES(ITranslateurCardinal)
    TTranslateurCardinal() : TObjetInterfacable(false) {}

    void AjouterTranslation(uint32_t AAncienne, uint32_t ANouvelle) override;
    uint32_t Translater(uint32_t AAncienne) override;

private:
    QHash<uint32_t, uint32_t> FTranslations;
};

inline const QString STitreConvertisseursPostLecture =
    QStringLiteral("---------------------------------------\r\nCONVERTISSEURS TraiterPostLecture");

class TDictionnaireConvertisseurs {
public:
    TDictionnaireConvertisseurs() = default;
    ~TDictionnaireConvertisseurs();
    TDictionnaireConvertisseurs(const TDictionnaireConvertisseurs&) = delete;
    TDictionnaireConvertisseurs& operator=(const TDictionnaireConvertisseurs&) = delete;

    // Takes the object unless the name is present (then the caller keeps it).
    // Answers whether the object was taken.
    bool AjouterConvertisseur(const QString& ANom, TObjetInterfacable* AObjet);
    bool AjouterConvertisseurPostTable(const QString& ANom, TObjetInterfacable* AObjet,
                                       std::initializer_list<TClassXiCS> AClasses);
    void AjouterTranslateurCardinal(const QString& ANom);
    void AjouterTranslation(const QString& ANom, uint32_t AAncienne, uint32_t ANouvelle);
    uint32_t Translater(const QString& ANom, uint32_t AAncienne);
    TObjetInterfacable* Get(const QString& ANom) const;
    bool ContainsKey(const QString& ANom) const { return FDictionnaire.contains(ANom); }

    void TraiterPostLecture(IPtr<IResultat>& AResultat);
    void TraiterPostTable(TClassXiCS AClasse);

private:
    QHash<QString, TObjetInterfacable*> FDictionnaire;
    QStringList FListeConvertisseursPostLecture;
    QHash<TClassXiCS, QList<IPtr<IConvertisseurPostTable>>> FConvertisseursPostTable;
};

} // namespace sorv

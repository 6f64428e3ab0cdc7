/*
 * Holds named converters used while a base is loaded, and runs them at two moments: after the
 * whole reading, or after a given table class. It also keeps translators from old numbers to new
 * ones, filled first and queried later. The dictionary owns the objects it accepts.
 */
#include "store/netbase/ConvertisseursNetBase.h"

#include "core/services/OptionsLibrairies.h"
#include "store/base/ResultatBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE(EListError, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TTranslateurCardinal, TObjetInterfacable, nullptr, nullptr)

void TTranslateurCardinal::AjouterTranslation(uint32_t AAncienne, uint32_t ANouvelle)
{
    // A second mapping for the same old number is refused even if the new number is equal, so an
    // earlier translation is never silently replaced.
    if (FTranslations.contains(AAncienne))
        throw EListError(QStringLiteral("Doublons non autorisés"));
    FTranslations.insert(AAncienne, ANouvelle);
}

uint32_t TTranslateurCardinal::Translater(uint32_t AAncienne)
{
    // 0 means that no translation is known; it is not an error.
    return FTranslations.value(AAncienne, 0);
}

TDictionnaireConvertisseurs::~TDictionnaireConvertisseurs()
{
    // The counted references must go before the objects are freed, or releasing them afterwards
    // would touch destroyed converters.
    FConvertisseursPostTable.clear();
    for (TObjetInterfacable* o : std::as_const(FDictionnaire))
        o->Free();
}

bool TDictionnaireConvertisseurs::AjouterConvertisseur(const QString& ANom, TObjetInterfacable* AObjet)
{
    bool pris = false;
    if (AObjet && !FDictionnaire.contains(ANom)) {
        FDictionnaire.insert(ANom, AObjet);
        // True means the dictionary now owns the object. On false the caller still owns it and
        // must free it, as AjouterTranslateurCardinal does.
        pris = true;
    }
    if (Supports<IConvertisseurPostLecture>(AObjet))
        FListeConvertisseursPostLecture.append(ANom);
    return pris;
}

bool TDictionnaireConvertisseurs::AjouterConvertisseurPostTable(const QString& ANom, TObjetInterfacable* AObjet,
                                                                std::initializer_list<TClassXiCS> AClasses)
{
    bool pris = false;
    if (AObjet && !FDictionnaire.contains(ANom)) {
        FDictionnaire.insert(ANom, AObjet);
        pris = true;
    }
    if (IPtr<IConvertisseurPostTable> c = Query<IConvertisseurPostTable>(AObjet))
        for (TClassXiCS classe : AClasses)
            FConvertisseursPostTable[classe].append(c);
    return pris;
}

void TDictionnaireConvertisseurs::AjouterTranslateurCardinal(const QString& ANom)
{
    auto* t = New<TTranslateurCardinal>();
    if (!AjouterConvertisseur(ANom, t))
        t->Free();
}

void TDictionnaireConvertisseurs::AjouterTranslation(const QString& ANom, uint32_t AAncienne, uint32_t ANouvelle)
{
    if (IPtr<ITranslateurCardinal> t = Query<ITranslateurCardinal>(Get(ANom)))
        t->AjouterTranslation(AAncienne, ANouvelle);
}

uint32_t TDictionnaireConvertisseurs::Translater(const QString& ANom, uint32_t AAncienne)
{
    // Number 0 stays 0 without a lookup, even if a translation was added for it.
    if (AAncienne == 0)
        return 0;
    if (IPtr<ITranslateurCardinal> t = Query<ITranslateurCardinal>(Get(ANom)))
        return t->Translater(AAncienne);
    return 0;
}

TObjetInterfacable* TDictionnaireConvertisseurs::Get(const QString& ANom) const
{
    return FDictionnaire.value(ANom, nullptr);
}

void TDictionnaireConvertisseurs::TraiterPostLecture(IPtr<IResultat>& AResultat)
{
    // An error passed in becomes the accumulator itself, so later failures are chained to it and
    // the caller gets one result.
    IPtr<IErreur> erreur = Query<IErreur>(AResultat.get());
    if (!erreur && AResultat) {
        // Keep what the caller already had under the accumulator.
        ChainerResultat(AResultat.get(), erreur, STitreConvertisseursPostLecture);
    }
    for (const QString& nom : std::as_const(FListeConvertisseursPostLecture)) {
        IPtr<IConvertisseurPostLecture> c = Query<IConvertisseurPostLecture>(Get(nom));
        if (!c)
            continue;
        IPtr<IResultat> r;
        // Each converter is guarded separately, so the failure of one is recorded and the next
        // still runs.
        try {
            c->Convertir(r);
        } catch (const Exception& e) {
            r = NouvelleErreur(e.Message());
        } catch (const std::exception& e) {
            r = NouvelleErreur(QString::fromUtf8(e.what()));
        }
        ChainerResultat(r.get(), erreur, STitreConvertisseursPostLecture);
    }
    AResultat = erreur;
}

void TDictionnaireConvertisseurs::TraiterPostTable(TClassXiCS AClasse)
{
    // The list is a copy, so a converter that registers another one during the loop does not
    // disturb the iteration. A class with no converters gives an empty list.
    const QList<IPtr<IConvertisseurPostTable>> liste = FConvertisseursPostTable.value(AClasse);
    for (const IPtr<IConvertisseurPostTable>& c : liste) {
        try {
            c->ConvertirTable(AClasse);
        } catch (...) {
            // The error goes up only in debug mode; otherwise it is dropped and the remaining
            // converters still run.
            if (OptionsLibrairies().debug)
                throw;
        }
    }
}

} // namespace sorv

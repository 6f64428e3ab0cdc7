/*
 * Keeps parameters in a hash by name and hands out their values in C++ types. A typed getter picks
 * a parameter class and goes through Get, which calls TryGet, which looks the name up with
 * GetParametre, has Transtyper check the class and then reads the value. The TryGet family reports
 * an absent name with false, while the Get family turns it into an exception through NomInconnu.
 */
#pragma once
// Typed access by name to a set of parameters.

#include "core/params/Parametre.h"

#include <QHash>

namespace sorv {

inline const QString SNomParametresInconnu = QStringLiteral("Nom de paramètres inconnu");

// Setting a name that already exists replaces its parameter, since QHash::insert keeps one entry
// per key.
class TDictionnaireParametres : public TObject {
    SORV_CLASSE(TDictionnaireParametres, TObject)

    // The dictionary's own operations; names are compared exactly.
    void AddOrSetValue(const QString& ANom, ICustomParametre* AParametre) { FParametres.insert(ANom, AParametre); }
    void Remove(const QString& ANom) { FParametres.remove(ANom); }
    // True also for an entry whose pointer is null, which GetParametre and the getters treat as
    // absent.
    bool ContainsKey(const QString& ANom) const { return FParametres.contains(ANom); }
    int32_t Count() const { return int32_t(FParametres.size()); }
    void Clear() { FParametres.clear(); }
    // The names in ascending order (for writers that need a stable order).
    QStringList NomsTries() const
    {
        // QHash gives its keys in no fixed order, hence the sort.
        QStringList n = FParametres.keys();
        n.sort();
        return n;
    }
    ICustomParametre* Element(const QString& ANom) const { return FParametres.value(ANom).get(); }

    // Null when absent.
    TCustomParametre* GetParametre(const QString& ANomParametre) const;

    // Raise EExceptionLectureFichier when the name is absent, EInvalidCast
    // when the parameter is of another class.
    bool GetBoolean(const QString& ANomParametre) const { return Get<TParametreBooleen>(ANomParametre); }
    int32_t GetInteger(const QString& ANomParametre) const { return Get<TParametreInteger>(ANomParametre); }
    uint32_t GetCardinal(const QString& ANomParametre) const { return Get<TParametreCardinal>(ANomParametre); }
    QString GetChaine(const QString& ANomParametre) const { return Get<TParametreString>(ANomParametre); }
    double GetReal(const QString& ANomParametre) const { return Get<TParametreReal>(ANomParametre); }
    TDateTime GetDateTime(const QString& ANomParametre) const { return Get<TParametreDateTime>(ANomParametre); }
    int64_t GetInt64(const QString& ANomParametre) const { return Get<TParametreInt64>(ANomParametre); }
    TypeDomaine GetDomaine(const QString& ANomParametre) const { return Get<TParametreDomaine>(ANomParametre); }

    // False and the variable untouched when absent.
    bool TryGetBoolean(const QString& N, bool& V) const { return TryGet<TParametreBooleen>(N, V); }
    bool TryGetInteger(const QString& N, int32_t& V) const { return TryGet<TParametreInteger>(N, V); }
    bool TryGetCardinal(const QString& N, uint32_t& V) const { return TryGet<TParametreCardinal>(N, V); }
    bool TryGetChaine(const QString& N, QString& V) const { return TryGet<TParametreString>(N, V); }
    bool TryGetReal(const QString& N, double& V) const { return TryGet<TParametreReal>(N, V); }
    bool TryGetDateTime(const QString& N, TDateTime& V) const { return TryGet<TParametreDateTime>(N, V); }
    bool TryGetInt64(const QString& N, int64_t& V) const { return TryGet<TParametreInt64>(N, V); }
    bool TryGetDomaine(const QString& N, TypeDomaine& V) const { return TryGet<TParametreDomaine>(N, V); }

private:
    static void Transtyper(TCustomParametre* p, const TClasse& attendue);
    // [[noreturn]] tells the compiler that Get reaches its return with a value that was read.
    [[noreturn]] static void NomInconnu();

    // P is the parameter class and V the variable's type. A name found with another class raises
    // EInvalidCast here too; false means absence alone.
    template <class P, class V>
    bool TryGet(const QString& ANom, V& AValeur) const
    {
        TCustomParametre* p = GetParametre(ANom);
        if (!p)
            return false;
        // static_cast makes no run-time check, so the class must be verified first.
        Transtyper(p, P::Classe());
        AValeur = static_cast<P*>(p)->GetValeur();
        return true;
    }
    template <class P>
    typename P::T Get(const QString& ANom) const
    {
        typename P::T v{};
        if (!TryGet<P>(ANom, v))
            NomInconnu();
        return v;
    }

    QHash<QString, IPtr<ICustomParametre>> FParametres;
};

} // namespace sorv

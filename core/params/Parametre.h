#pragma once
// Typed parameters: a named value of one of twelve types that can be
// serialised, traced and compared. Each value type has a static methods
// class (clear, null test, comparison, trace, serialisation, meta-information);
// one generic parameter class delegates to it.

#include "core/params/Domaine.h"
#include "core/params/Duree.h"
#include "core/object/Serialisation.h"
#include "core/types/Traceur.h"

namespace sorv {

// -1, 0 or 1 from every comparer here (the type allows -2 .. 2).
using TypeResultatComparaison = int8_t;

// Mode 1 asks for the descending order.
inline TypeResultatComparaison AppliquerMode(int32_t c, int32_t AMode)
{
    const int8_t r = int8_t(c < 0 ? -1 : (c > 0 ? 1 : 0));
    return AMode == 1 ? int8_t(-r) : r;
}

struct IComparable : virtual IInterface {
    SORV_IID(IInterface, "{1ED26CE5-2DC2-4CB2-BB76-45997728BDC6}")
    virtual TypeResultatComparaison Comparer(TObject* AObjet, int32_t AMode) = 0;
};

class TCustomComparable : public TObjetInterfacable, public virtual IComparable {
    SORV_CLASSE(TCustomComparable, TObjetInterfacable)
    SORV_INTERFACES(IComparable)
    using TObjetInterfacable::TObjetInterfacable;
};

// Extension of a parameter class's entry: its value type's entry.
struct IAvecMetaInfoTypeDonnee : virtual IInterface {
    SORV_IID(IInterface, "{562E19EB-E9DE-4043-8C4C-C79148289B61}")
    virtual IPtr<IMetaInfo> GetMetaInfoTypeDonnee() = 0;
};

// Extension of a value type's entry: the parameter class that holds it
// (uncounted; the class entry lives as long as the registry).
struct IAvecClasseParametre : virtual IInterface {
    SORV_IID(IInterface, "{C4474EA3-44F0-4A50-B99A-5DFF3744F4F9}")
    virtual IMetaInfoClasse* GetClasseParametre() = 0;
    virtual void SetClasseParametre(IMetaInfoClasse* AClasse) = 0;
};

// Tolerant comparison of singles: equal within max(1E-4 x the smaller
// magnitude, 1E-4); NaN or two infinities compare equal.
int32_t ComparerSinglesTolerant(float a, float b);

// "$" and the address in at least 8 hexadecimal digits.
QString TexteAdresse(const void* p);

// ------------------------------------------------------------ methods classes

class TCustomMethodes : public TClasseNonInstanciable {};

template <class T>
class TMethodes : public TCustomMethodes {
public:
    using TypeValeur = T;
};

// The paragraph "Donnee" titled with the trace name, holding "Valeur".
QString TracerDonnee(const QString& ANomTrace, const QString& AValeur, TCustomTraceur* ATraceur);

#define SORV_METHODES_VALEUR(Nom, T)                                                              \
    class Nom : public TMethodes<T> {                                                             \
    public:                                                                                       \
        static const QString NomTrace;                                                            \
        static void Vider(TypeValeur& AValeur, bool ALiberer);                                             \
        static bool EstValeurNulle(const TypeValeur& AValeur);                                             \
        static TypeResultatComparaison Comparer(const TypeValeur& AValeur1, const TypeValeur& AValeur2, int32_t AMode, \
                                                TObject* AParam = nullptr);                       \
        static QString Tracer(const TypeValeur& AValeur, bool AComplet, TCustomTraceur* ATraceur);         \
        static void Serialiser(const TypeValeur& AValeur, IFormatter* AFormateur, TClasseFormat AFormat);   \
        static TypeValeur Deserialiser(IFormatter* AFormateur, TClasseFormat AFormat);                      \
        static IPtr<IMetaInfo> DeclarerMetaInfo();                                                \
    };

SORV_METHODES_VALEUR(TMethodesBoolean, bool)
SORV_METHODES_VALEUR(TMethodesCardinal, uint32_t)
SORV_METHODES_VALEUR(TMethodesInteger, int32_t)
SORV_METHODES_VALEUR(TMethodesInt64, int64_t)
SORV_METHODES_VALEUR(TMethodesReal, double)
SORV_METHODES_VALEUR(TMethodesSingle, float)
SORV_METHODES_VALEUR(TMethodesString, QString)
SORV_METHODES_VALEUR(TMethodesTypeDomaine, TypeDomaine)
SORV_METHODES_VALEUR(TMethodesTypeDuree, TypeDuree)
SORV_METHODES_VALEUR(TMethodesInterface, IPtr<IInterface>)
SORV_METHODES_VALEUR(TMethodesObject, TObject*)

SORV_METHODES_VALEUR(TMethodesDateTime, TDateTime)
#undef SORV_METHODES_VALEUR

// ------------------------------------------------------------------ parameters

class TCustomParametre;

struct ICustomParametre : virtual IInterface {
    SORV_IID(IInterface, "{1E1B3732-7B06-4F59-AEFD-42FB1C176AE6}")
    virtual QString GetNom() = 0;
    virtual TCustomParametre* GetObjetParametre() = 0;
};

struct IInstanciateurParametre : virtual IInterface {
    SORV_IID(IInterface, "{B69D7FFA-9184-4D80-A2AE-8C2B59264A76}")
    // A self-freeing parameter of the class with the given name.
    virtual IPtr<ICustomParametre> CreerParametre(const QString& ANom) = 0;
};

class TCustomParametre : public TObjetSerialisable,
                         public virtual ICustomParametre,
                         public virtual ITracable {
    SORV_CLASSE(TCustomParametre, TObjetSerialisable)

    TCustomParametre(const QString& ANom, bool AAutoLiberation);

    bool GetInterfaceEx(const TGUID& iid, void** obj) override;

    // Complete format: a placeholder False, the name, the ownership flag,
    // the info, then the value.
    void Serialiser(IFormatter* AFormateur, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormateur, TClasseFormat AFormat) override;

    virtual void EcrireValeur(IFormatter* AFormateur, TClasseFormat AFormat) = 0;
    virtual void LireValeur(IFormatter* AFormateur, TClasseFormat AFormat) = 0;
    virtual void Assigner(TCustomParametre* ASource);
    virtual QString TracerValeur(TCustomTraceur*) { return {}; }
    virtual QString TracerComplement() { return {}; }
    QString TracerSiActif(TCustomTraceur* ATraceur);
    virtual IPtr<IMetaInfo> DeclarerMetaInfoTypeDonnee() = 0;

    // ICustomParametre
    QString GetNom() override { return FNom; }
    TCustomParametre* GetObjetParametre() override { return this; }

    // ITracable
    bool GetAvecTrace() override { return FAvecTrace; }
    void SetAvecTrace(bool v) override { FAvecTrace = v; }
    QString TracerEntete(TCustomTraceur*) override { return {}; }
    QString TracerContenu(bool, TCustomTraceur* ATraceur) override { return TracerValeur(ATraceur) + TracerComplement(); }
    QString Tracer(bool ADetaille, TCustomTraceur* ATraceur) override;
    QString TracerResume() override { return {}; }

    void SetNom(const QString& ANom) { FNom = ANom; }
    bool LibererValeur() const { return FLibererValeur; }
    void SetLibererValeur(bool v) { FLibererValeur = v; }
    int32_t Info() const { return FInfo; }
    void SetInfo(int32_t v) { FInfo = v; }

    // Class-level instantiator declaration of every parameter class.
    static void DeclarerInstanciateurParametre(const TClasse& classe, IMetaInfoClasse* meta);

protected:
    // Object values read from a stream belong to the parameter whatever the
    // stream says (the reader created them).
    virtual bool ValeurLueAppartientAuLecteur() const { return false; }
    // Clears the value with the present ownership flag.
    virtual void ViderValeur() = 0;

    QString FNom;
    bool FLibererValeur = false;
    int32_t FInfo = 0;
    bool FAvecTrace = true;

private:
    // The elements format's interface, answered on the parameter's behalf
    // (its Serialiser would clash with the complete format's).
    struct TElements final : public virtual IFSElements {
        explicit TElements(TCustomParametre* p) : FParametre(p) {}
        int32_t QueryInterface(const TGUID& iid, void** obj) override { return FParametre->QueryInterface(iid, obj); }
        int32_t _AddRef() override { return FParametre->_AddRef(); }
        int32_t _Release() override { return FParametre->_Release(); }
        void Serialiser(IFormatter* f, TClasseFormat fmt) override { FParametre->EcrireValeur(f, fmt); }
        void Deserialiser(IFormatter* f, TClasseFormat fmt) override { FParametre->LireValeur(f, fmt); }
        TCustomParametre* FParametre;
    };
    TElements FElements{this};
};

// Class entry of a parameter class, linked both ways with its value type's.
IPtr<IMetaInfoClasse> DeclarerMetaInfoClasseParametre(const TClasse& AClasse, IMetaInfo* ATypeDonnee);

template <class M>
class TParametre : public TCustomParametre {
public:
    using Methodes = M;
    using T = typename M::TypeValeur;

    explicit TParametre(const QString& ANom = {}, bool AAutoLiberation = false)
        : TCustomParametre(ANom, AAutoLiberation)
    {
        M::Vider(FValeur, false);
    }

    T GetValeur() const { return FValeur; }
    // The old value is cleared first (freed when owned).
    void SetValeur(const T& AValeur)
    {
        T ancienne = FValeur;
        FValeur = AValeur;
        if (!(ancienne == AValeur))
            M::Vider(ancienne, FLibererValeur);
    }

    void EcrireValeur(IFormatter* AFormateur, TClasseFormat AFormat) override
    {
        M::Serialiser(FValeur, AFormateur, AFormat);
    }
    void LireValeur(IFormatter* AFormateur, TClasseFormat AFormat) override
    {
        SetValeur(M::Deserialiser(AFormateur, AFormat));
    }
    void Assigner(TCustomParametre* ASource) override;
    QString TracerValeur(TCustomTraceur* ATraceur) override { return M::Tracer(FValeur, true, ATraceur); }
    IPtr<IMetaInfo> DeclarerMetaInfoTypeDonnee() override { return M::DeclarerMetaInfo(); }
    void GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta) override
    {
        meta = DeclarerMetaInfoClasseParametre(ClassType(), M::DeclarerMetaInfo().get());
    }

protected:
    ~TParametre() override { M::Vider(FValeur, FLibererValeur); }
    void ViderValeur() override { M::Vider(FValeur, FLibererValeur); }

    T FValeur;
};

// The parameter's own class must match the source's; EInvalidCast otherwise.
void VerifierMemeClasse(TCustomParametre* ACible, TCustomParametre* ASource);

template <class M>
void TParametre<M>::Assigner(TCustomParametre* ASource)
{
    VerifierMemeClasse(this, ASource);
    if (ASource == this)
        return;
    // The old value goes with this parameter's own ownership.
    ViderValeur();
    TCustomParametre::Assigner(ASource);
    FValeur = static_cast<TParametre*>(ASource)->FValeur;
}

template <class P>
TObject* FabriqueParametre(bool AAutoLiberation)
{
    return New<P>(QString(), AAutoLiberation);
}

#define SORV_PARAMETRE(Nom, M)                                                 \
    class Nom : public TParametre<M> {                                         \
        SORV_CLASSE(Nom, TCustomParametre)                                     \
        using TParametre<M>::TParametre;                                       \
    };

SORV_PARAMETRE(TParametreBooleen, TMethodesBoolean)
SORV_PARAMETRE(TParametreCardinal, TMethodesCardinal)
SORV_PARAMETRE(TParametreInteger, TMethodesInteger)
SORV_PARAMETRE(TParametreInt64, TMethodesInt64)
SORV_PARAMETRE(TParametreReal, TMethodesReal)
SORV_PARAMETRE(TParametreSingle, TMethodesSingle)
SORV_PARAMETRE(TParametreDateTime, TMethodesDateTime)
SORV_PARAMETRE(TParametreString, TMethodesString)
SORV_PARAMETRE(TParametreDomaine, TMethodesTypeDomaine)
SORV_PARAMETRE(TParametreDuree, TMethodesTypeDuree)
SORV_PARAMETRE(TParametreInterface, TMethodesInterface)

class TParametreObject : public TParametre<TMethodesObject> {
    SORV_CLASSE(TParametreObject, TCustomParametre)
    using TParametre<TMethodesObject>::TParametre;
    // A shared object is never owned by two parameters.
    void Assigner(TCustomParametre* ASource) override;

protected:
    bool ValeurLueAppartientAuLecteur() const override { return true; }
};
#undef SORV_PARAMETRE

// Declares the meta-information of the twelve parameter classes.
void DeclarerMetaInfoParametres();

class TInstanciateurParametre : public TCustomInstanciateur, public virtual IInstanciateurParametre {
    SORV_CLASSE(TInstanciateurParametre, TCustomInstanciateur)
    SORV_INTERFACES(IInstanciateurParametre)
    using TCustomInstanciateur::TCustomInstanciateur;

    // The registry's instantiation: empty name, freed by its owner.
    TObject* CreerObjet() override;
    IPtr<ICustomParametre> CreerParametre(const QString& ANom) override;
};

} // namespace sorv

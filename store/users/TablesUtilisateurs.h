#pragma once
// The five tables of the users base and the base itself. Besides the
// client/server operations every table has the three on which the
// synchronisation with the main server is built: mark every article
// unsynchronised, delete what stayed unsynchronised, copy another base's
// table in through idents.

#include "store/base/BaseXi.h"
#include "store/users/TypesUtilisateurs.h"
#include "core/containers/EnsembleValeurs.h"

namespace sorv {

// The operations the synchronisation runs on every table of the base.
class TXiTableUtilisateurs_ : public TXiClientServeur_ {
    SORV_CLASSE(TXiTableUtilisateurs_, TXiClientServeur_)
    using TXiClientServeur_::TXiClientServeur_;

    virtual void MarquerNonSynchronises() = 0;
    virtual void SupprimerNonSynchronises() = 0;
    // The number of articles the table refused (the copy goes on past them).
    virtual int32_t CopierDepuis(TXiTableUtilisateurs_& ASource) = 0;
};

// A number of a source base's table turned into the number of the article
// with the same ident in this base's table (0 when there is none).
Cardinal TraduireNumero(Cardinal ANumero, const TXiClientServeur_* ASource, TXiClientServeur_* ADest);

template <class T>
class TXiTableUtilisateurs : public TXiTypeBase<T, TXiTableUtilisateurs_> {
public:
    TGestionCourant_* CreerGestionCourant() override { return new TGestionCourant<T>(this); }
    TIndexComparaison_* CreerIndexIdent(bool AUnique) override
    {
        return this->DeclarerIndex(AUnique, {QStringLiteral("Ident")});
    }

    void MarquerNonSynchronises() override
    {
        std::vector<Cardinal> numeros;
        this->GetNumerosArticles(numeros);
        T r;
        for (Cardinal n : numeros) {
            this->LireStrict(n, r);
            if (r.Synchronise) {
                r.Synchronise = false;
                this->Modifier(n, r);
            }
        }
    }

    void SupprimerNonSynchronises() override
    {
        std::vector<Cardinal> numeros;
        this->GetNumerosArticles(numeros);
        T r;
        for (Cardinal n : numeros) {
            this->LireStrict(n, r);
            if (!r.Synchronise)
                this->Supprimer(n);
        }
    }

    int32_t CopierDepuis(TXiTableUtilisateurs_& ASource) override
    {
        auto& source = static_cast<TXiTableUtilisateurs<T>&>(ASource);
        std::vector<Cardinal> numeros;
        source.GetNumerosArticles(numeros);
        T r;
        int32_t refuses = 0;
        for (Cardinal n : numeros) {
            source.LireStrict(n, r);
            Traduire(source, r);
            // A reference lost in the translation would point at nothing, or
            // at whatever article later takes a free number.
            if (!ReferencesValides(r)) {
                ++refuses;
                continue;
            }
            bool fait;
            if (const Cardinal ici = this->NumeroParIdent(r.Ident))
                fait = this->Modifier(ici, r);
            else
                fait = this->CreerAvecIdent(r, r.Ident) != 0;
            if (!fait)
                ++refuses;
        }
        return refuses;
    }

    Cardinal CreerAvecIdent(T& AEnregistrement, Cardinal AIdent)
    {
        return TXiClientServeur_::CreerAvecIdent(&AEnregistrement, AIdent);
    }
    Cardinal CreerIdentAuto(T& AEnregistrement) { return TXiClientServeur_::CreerIdentAuto(&AEnregistrement); }

protected:
    bool ReferencesValides(const T& AEnregistrement)
    {
        for (const auto& ref : this->References())
            if (!ref->EstValide(&AEnregistrement))
                return false;
        return true;
    }
    // The numbers of a source record turned into this base's numbers.
    virtual void Traduire(const TXiTableUtilisateurs<T>& ASource, T& AEnregistrement)
    {
        (void)ASource;
        (void)AEnregistrement;
    }
};

class TXiTavorin_Base : public TXiTableUtilisateurs<TypeTavorin> {
    SORV_CLASSE(TXiTavorin_Base, TXiTableUtilisateurs<TypeTavorin>)
    void AfterConstruction() override;
    void InitialiserEnregistrement(TypeTavorin& AEnregistrement) override;
    TIndexComparaison<TypeTavorin>* IndexEtat() const { return FIndexEtat; }

private:
    TIndexComparaison<TypeTavorin>* FIndexEtat = nullptr;
};

class TXiTavorin : public TXiTavorin_Base {
    SORV_CLASSE(TXiTavorin, TXiTavorin_Base)
};

// Users and groups keep a set of protected articles that cannot be changed
// or deleted through the guarded operations.
struct TEtatXiUtilisateur : TEtatXiClientServeur {
    TypeEnsembleCardinal FProteges;
    Cardinal FNumeroA = 0;
    Cardinal FNumeroB = 0;
    bool FMode = false;
};

class TXiUtilisateur : public TXiTableUtilisateurs<TypeUtilisateur> {
    SORV_CLASSE(TXiUtilisateur, TXiTableUtilisateurs<TypeUtilisateur>)
    explicit TXiUtilisateur(TXiTavorin* ATavorin) : FTavorin(ATavorin) {}

    void AfterConstruction() override;
    void DeclarerReferences() override;
    void InitialiserEnregistrement(TypeUtilisateur& AEnregistrement) override;
    std::unique_ptr<TEtatXi> CreerCoquille() const override;
    void CopierEtat(const TEtatXi& ASource) override;
    void Vider() override;
    bool PeutModifier(Cardinal ANumero) override;
    bool PeutSupprimer(Cardinal ANumero) override;

    // The login index ignores case and accents; a login whose own mode is
    // stricter must also match under the two modes ORed.
    Cardinal NumeroParLogin(const TypeLoginChiffre& ALogin);
    void Proteger(Cardinal ANumero) { FProteges.Add(ANumero); }
    bool EstProtege(Cardinal ANumero) const { return FProteges.Contains(ANumero); }

    Cardinal NumeroSuperviseur = 0;
    Cardinal NumeroInvite = 0;

    TIndexComparaison<TypeUtilisateur>* IndexLogin() const { return FIndexLogin; }
    TIndexComparaison<TypeUtilisateur>* IndexNomPrenom() const { return FIndexNomPrenom; }
    TIndexComparaison<TypeUtilisateur>* IndexGenre() const { return FIndexGenre; }
    TIndexComparaison<TypeUtilisateur>* IndexTavorin() const { return FIndexTavorin; }
    TIndexComparaison<TypeUtilisateur>* IndexCAS() const { return FIndexCAS; }

protected:
    void Traduire(const TXiTableUtilisateurs<TypeUtilisateur>& ASource, TypeUtilisateur& AEnregistrement) override;

private:
    TXiTavorin* FTavorin;
    TypeEnsembleCardinal FProteges;
    TIndexComparaison<TypeUtilisateur>* FIndexLogin = nullptr;
    TIndexComparaison<TypeUtilisateur>* FIndexNomPrenom = nullptr;
    TIndexComparaison<TypeUtilisateur>* FIndexGenre = nullptr;
    TIndexComparaison<TypeUtilisateur>* FIndexTavorin = nullptr;
    TIndexComparaison<TypeUtilisateur>* FIndexCAS = nullptr;
};

class TXiGroupeUtilisateurs : public TXiTableUtilisateurs<TypeGroupeUtilisateurs> {
    SORV_CLASSE(TXiGroupeUtilisateurs, TXiTableUtilisateurs<TypeGroupeUtilisateurs>)
    explicit TXiGroupeUtilisateurs(TXiTavorin* ATavorin) : FTavorin(ATavorin) {}

    void AfterConstruction() override;
    void DeclarerReferences() override;
    void InitialiserEnregistrement(TypeGroupeUtilisateurs& AEnregistrement) override;
    std::unique_ptr<TEtatXi> CreerCoquille() const override;
    void CopierEtat(const TEtatXi& ASource) override;
    void Vider() override;
    bool PeutModifier(Cardinal ANumero) override;
    bool PeutSupprimer(Cardinal ANumero) override;
    void Proteger(Cardinal ANumero) { FProteges.Add(ANumero); }

    Cardinal NumeroGroupeAdministration = 0;

    TIndexComparaison<TypeGroupeUtilisateurs>* IndexNom() const { return FIndexNom; }

protected:
    void Traduire(const TXiTableUtilisateurs<TypeGroupeUtilisateurs>& ASource,
                  TypeGroupeUtilisateurs& AEnregistrement) override;

private:
    TXiTavorin* FTavorin;
    TypeEnsembleCardinal FProteges;
    TIndexComparaison<TypeGroupeUtilisateurs>* FIndexNom = nullptr;
};

class TXiProfilServeur : public TXiTableUtilisateurs<TypeProfilServeur> {
    SORV_CLASSE(TXiProfilServeur, TXiTableUtilisateurs<TypeProfilServeur>)

    void AfterConstruction() override;
    void InitialiserEnregistrement(TypeProfilServeur& AEnregistrement) override;
    std::unique_ptr<TEtatXi> CreerCoquille() const override;
    void CopierEtat(const TEtatXi& ASource) override;
    void Vider() override;

    Cardinal GetNumeroMonoProfil() const { return NumeroMonoProfil; }

    bool ModeMonoProfil = false;
    Cardinal NumeroMonoProfil = 0;

    TIndexComparaison<TypeProfilServeur>* IndexNom() const { return FIndexNom; }
    TIndexComparaison<TypeProfilServeur>* IndexPort() const { return FIndexPort; }

private:
    TIndexComparaison<TypeProfilServeur>* FIndexNom = nullptr;
    TIndexComparaison<TypeProfilServeur>* FIndexPort = nullptr;
};

class TXiAffectationUtilisateur : public TXiTableUtilisateurs<TypeAffectationUtilisateur> {
    SORV_CLASSE(TXiAffectationUtilisateur, TXiTableUtilisateurs<TypeAffectationUtilisateur>)
    TXiAffectationUtilisateur(TXiGroupeUtilisateurs* AGroupes, TXiUtilisateur* AUtilisateurs,
                              TXiProfilServeur* AProfils)
        : FGroupes(AGroupes), FUtilisateurs(AUtilisateurs), FProfils(AProfils)
    {
    }

    void AfterConstruction() override;
    void DeclarerReferences() override;
    void InitialiserEnregistrement(TypeAffectationUtilisateur& AEnregistrement) override;

    Cardinal TrouverAffectation(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil,
                                TypeAffectationUtilisateur& AAffectation);
    Cardinal NumeroGroupeDe(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil);
    Cardinal LireGroupeUtilisateur(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil,
                                   TypeGroupeUtilisateurs& AGroupe);
    TypeGenreAutorisation AutorisationsDe(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil);
    bool EstAdministrateur(Cardinal ANumeroUtilisateur, Cardinal ANumeroProfil);

    // Assignments whose user, group or profile no longer exists.
    void SupprimerOrphelines();

protected:
    void Traduire(const TXiTableUtilisateurs<TypeAffectationUtilisateur>& ASource,
                  TypeAffectationUtilisateur& AEnregistrement) override;

private:
    TXiGroupeUtilisateurs* FGroupes;
    TXiUtilisateur* FUtilisateurs;
    TXiProfilServeur* FProfils;
    TIndexComparaison<TypeAffectationUtilisateur>* FIndexProfilUtilisateur = nullptr;
};

class TBaseXiUtilisateurs : public TBaseXi {
public:
    // AValeurTables: kept for every table; nothing reads it.
    explicit TBaseXiUtilisateurs(int32_t AValeur = 0, uint8_t AValeurTables = 0)
        : TBaseXi(AValeur), FValeurTables(AValeurTables)
    {
    }

    void CreerTables() override;

    void MarquerNonSynchronises();
    // Also leaves no reference to a deleted article behind: a later article
    // given the freed number would inherit it.
    void SupprimerNonSynchronises();
    // The number of articles refused.
    int32_t CopierDepuis(TBaseXiUtilisateurs& ASource);

    TXiTavorin* Tavorin() const { return FTavorin; }
    TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }
    TXiGroupeUtilisateurs* Groupes() const { return FGroupes; }
    TXiProfilServeur* Profils() const { return FProfils; }
    TXiAffectationUtilisateur* Affectations() const { return FAffectations; }

    // Tavorin, users, groups, profiles, assignments.
    std::vector<TXiTableUtilisateurs_*> TablesDansLOrdre() const;
    uint8_t ValeurTables() const { return FValeurTables; }

private:
    uint8_t FValeurTables;

    TXiTavorin* FTavorin = nullptr;
    TXiUtilisateur* FUtilisateurs = nullptr;
    TXiGroupeUtilisateurs* FGroupes = nullptr;
    TXiProfilServeur* FProfils = nullptr;
    TXiAffectationUtilisateur* FAffectations = nullptr;
};

} // namespace sorv

#pragma once
// Parameter serialisers that let users-base data travel in remote calls: an
// article number (its ident on the wire), an article number whose table
// depends on a kind found elsewhere in the call, and a whole article in its
// stored form. The main server names them in its service descriptions; each
// binds to the local base's table of the same name while it is read.

#include "core/invoke/InfoServiceInvocable.h"
#include "store/netbase/NetXi.h"

#include <memory>
#include <vector>

namespace sorv {

class TConteneurParametreCardinal : public TConteneurParametre {
public:
    explicit TConteneurParametreCardinal(const QString& ANom) : TConteneurParametre(ANom, 0)
    {
        FAdresseValeur = &FValeur;
    }
    Cardinal FValeur = 0;
};

class TConteneurNumeroEtGenreArticle : public TConteneurParametreCardinal {
public:
    using TConteneurParametreCardinal::TConteneurParametreCardinal;
    TConteneurParametre* FConteneurGenreArticle = nullptr;
};

// A 32-bit value; the subclasses say how it travels.
class TSerialisateurParametreCardinal : public TSerialisateurParametre {
    SORV_CLASSE(TSerialisateurParametreCardinal, TSerialisateurParametre)
    explicit TSerialisateurParametreCardinal(bool = true) {}

    TConteneurParametre* CreerConteneur(const QString& ANom) override { return new TConteneurParametreCardinal(ANom); }
    void CopierMemoire(const void* ASource, void* ADestination, bool) override;
    void ReinitialiserMemoire(void* AValeur, bool) override;
    int32_t TailleMemoire() override { return 4; }
    int32_t TailleValeur() override { return 4; }
    bool ValeurEnLigne() override { return true; }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool) override;
};

// An article number in memory, the article's ident on the wire (0 both ways).
class TSerialisateurNumeroArticle : public TSerialisateurParametreCardinal {
    SORV_CLASSE(TSerialisateurNumeroArticle, TSerialisateurParametreCardinal)
    using TSerialisateurParametreCardinal::TSerialisateurParametreCardinal;

    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;

    // The name of a table's data item; the table of the item so named in a
    // formatter's context (EInvalidCast when it is not a table's item).
    static QString NomTable(TXiClientServeur_* ATable);
    static TNetXi* NetXiDuContexte(IFormatter* AFormatter, const QString& ANom);

    TXiClientServeur_* FTable = nullptr;

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat) override;
};

// An article number whose table is chosen by a kind byte carried as another
// parameter of the same call (or a field inside one).
class TSerialisateurNumeroEtGenreArticle : public TSerialisateurParametreCardinal {
    SORV_CLASSE(TSerialisateurNumeroEtGenreArticle, TSerialisateurParametreCardinal)
    using TSerialisateurParametreCardinal::TSerialisateurParametreCardinal;

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void DetruireConteneur(TConteneurParametre* AConteneur, bool ALibererValeur) override;
    void LireAutresParametresSurPile(TTrameAppel& ATrame, TConteneurParametre* AConteneur) override;
    // A kind with no place in the tables array raises ERangeError.
    void ConteneurVersFormateur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) override;
    void FormateurVersConteneur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;

    TInfoParametreServiceInvocable* FInfoParametreGenre = nullptr;
    TypeListeInfoParametresServiceInvocable FChemin{true};
    std::vector<TXiClientServeur_*> FTables;

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat) override;

private:
    TXiClientServeur_* TableDuGenre(uint8_t AGenre) const;
};

// A whole article of a table, in its stored form on the wire.
class TSerialisateurArticle : public TSerialisateurParametreRaw {
    SORV_CLASSE(TSerialisateurArticle, TSerialisateurParametreRaw)
    explicit TSerialisateurArticle(bool = true) {}

    void CopierMemoire(const void* ASource, void* ADestination, bool) override;
    void ReinitialiserMemoire(void* AValeur, bool) override;
    void ConteneurVersFormateur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) override;
    void FormateurVersConteneur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;

    TXiClientServeur_* FTable = nullptr;
    TNetXi* FNetXi = nullptr;

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;
};

// The classes the main server's service descriptions name, in their order.
void RegisterUsersBaseSerialisers();

} // namespace sorv

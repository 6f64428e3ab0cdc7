#pragma once
// Results of the base's table operations, which travel inside result trees,
// and the gathering of a step's result under a titled error.

#include "core/object/ExceptionNet.h"
#include "core/object/Resultat.h"

#include <exception>
#include <initializer_list>
#include <utility>

namespace sorv {

class TXi_;

struct IBaseArticleInexistant : virtual IInterface {
    SORV_IID(IInterface, "{9FB55C4A-5A37-429F-B84B-40BDEACD8CC8}")
};

class TResultatBase : public TErreur_ {
    SORV_CLASSE(TResultatBase, TErreur_)
    TResultatBase() = default;
};

class TResultatBaseOperationTable : public TResultatBase {
    SORV_CLASSE(TResultatBaseOperationTable, TResultatBase)
    TResultatBaseOperationTable() = default;
    explicit TResultatBaseOperationTable(TXi_* ATable) : FTable(ATable) {}

    // Not owned and not written: only meaningful where the table lives.
    TXi_* FTable = nullptr;
};

class TResultatBaseArticleInexistant : public TResultatBaseOperationTable, public virtual IBaseArticleInexistant {
    SORV_CLASSE(TResultatBaseArticleInexistant, TResultatBaseOperationTable)
    SORV_INTERFACES(IBaseArticleInexistant)
    using TResultatBaseOperationTable::TResultatBaseOperationTable;
    QString GetMessage() override { return QStringLiteral("Article Inexistant"); }
};

class TResultatBaseInfosIndex : public TResultatBaseOperationTable {
    SORV_CLASSE(TResultatBaseInfosIndex, TResultatBaseOperationTable)
    TResultatBaseInfosIndex() = default;
    TResultatBaseInfosIndex(TXi_* ATable, const QString& AInfosIndex)
        : TResultatBaseOperationTable(ATable), FInfosIndex(AInfosIndex)
    {
    }

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

    // The index that refused the change, when one did.
    QString FInfosIndex;

protected:
    // The base text, with the index and table detail under the debug option.
    QString MessageAvecIndex(const QString& ABase) const;
};

class TResultatBaseCreationImpossible : public TResultatBaseInfosIndex {
    SORV_CLASSE(TResultatBaseCreationImpossible, TResultatBaseInfosIndex)
    using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
    QString GetMessage() override { return MessageAvecIndex(QStringLiteral("Cet article existe déjà")); }
    // A refusal by an index is a cancellation, not a hard error.
    bool EstAnnulation() override { return !FInfosIndex.isEmpty(); }
};

class TResultatBaseModificationImpossible : public TResultatBaseInfosIndex {
    SORV_CLASSE(TResultatBaseModificationImpossible, TResultatBaseInfosIndex)
    using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
    QString GetMessage() override { return MessageAvecIndex(QStringLiteral("Modification impossible")); }
    bool EstAnnulation() override { return !FInfosIndex.isEmpty(); }
};

class TResultatBaseSuppressionImpossible : public TResultatBaseOperationTable {
    SORV_CLASSE(TResultatBaseSuppressionImpossible, TResultatBaseOperationTable)
    using TResultatBaseOperationTable::TResultatBaseOperationTable;
    QString GetMessage() override { return QStringLiteral("Suppression impossible"); }
};

class TResultatBaseArticleParDefaut : public TResultatBaseOperationTable {
    SORV_CLASSE(TResultatBaseArticleParDefaut, TResultatBaseOperationTable)
    using TResultatBaseOperationTable::TResultatBaseOperationTable;
    QString GetMessage() override
    {
        return QStringLiteral("Le traitement n'est pas autorisé sur un article par défaut");
    }
};

// Adds a non-null sub-result under AErreur, which is created with the title
// when still null. Never raises.
void ChainerResultat(IInterface* ASousResultat, IPtr<IErreur>& AErreur, const QString& ATitre);
void ChainerResultat(IErreur* ASousResultat, IPtr<IErreur>& AErreur, const QString& ATitre);
// The title is formatted only when the accumulator is created.
void ChainerResultat(IInterface* ASousResultat, IPtr<IErreur>& AErreur, const QString& AFormat,
                     std::initializer_list<QVariant> AArgs);
void ChainerResultat(IErreur* ASousResultat, IPtr<IErreur>& AErreur, const QString& AFormat,
                     std::initializer_list<QVariant> AArgs);

// The text of an exception: the library's message, else what().
QString MessageException(const std::exception& AException);

// Runs one step of reading or writing a base. A failure is chained under
// AErreur (the result tree it carries, else its message) and raised again as
// E carrying the whole chain; the kinds in Passants are chained as well but
// raised unchanged, for the caller decides on them.
template <class E, class... Passants, class F>
void ExecuterEnChainant(F&& AEtape, IPtr<IErreur>& AErreur, const QString& ATitre)
{
    try {
        std::forward<F>(AEtape)();
    } catch (EExceptionNet& e) {
        ChainerResultat(e.GetResultat().get(), AErreur, ATitre);
        if ((false || ... || (dynamic_cast<const Passants*>(&e) != nullptr)))
            throw;
        throw E(AErreur.get());
    } catch (const std::exception& e) {
        ChainerResultat(NouvelleErreur(MessageException(e)).get(), AErreur, ATitre);
        throw E(AErreur.get());
    }
}

// Declares the record store's travelling classes; after RegisterCoreTypes.
void RegisterStoreTypes();

} // namespace sorv

/*
 * Implements the error results of table operations and gathers the results of successive steps
 * under a single error. The ChainerResultat overloads only differ in how they obtain the result
 * and the title; all of them end in Chainer, which creates the error on the first real result.
 * Index results write their index text to a stream but not their table, so the message has to cope
 * with a table that is absent.
 */
#include "store/base/ResultatBase.h"

#include "core/services/OptionsLibrairies.h"
#include "store/xi/Xi.h"

#include <functional>

namespace sorv {

SORV_DEFINIR_CLASSE_RESULTAT(TResultatBase, TErreur_)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatBaseOperationTable, TResultatBase)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatBaseArticleInexistant, TResultatBaseOperationTable)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatBaseInfosIndex, TResultatBaseOperationTable)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatBaseCreationImpossible, TResultatBaseInfosIndex)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatBaseModificationImpossible, TResultatBaseInfosIndex)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatBaseSuppressionImpossible, TResultatBaseOperationTable)
SORV_DEFINIR_CLASSE_RESULTAT(TResultatBaseArticleParDefaut, TResultatBaseOperationTable)

void TResultatBaseInfosIndex::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The inherited part goes first, and Deserialiser must read in the same order.
    TResultatBaseOperationTable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteString(FInfosIndex);
}

void TResultatBaseInfosIndex::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TResultatBaseOperationTable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadString(FInfosIndex);
}

QString TResultatBaseInfosIndex::MessageAvecIndex(const QString& ABase) const
{
    if (FInfosIndex.isEmpty() || !OptionsLibrairies().debug)
        return ABase;
    const QString table = FTable ? FTable->NomTable() : QStringLiteral("???");
    return ABase + Format(QStringLiteral(": %s (%s)"), {FInfosIndex, table});
}

// ------------------------------------------------------------ chaining

namespace {

void Chainer(IResultat* ASousResultat, IPtr<IErreur>& AErreur, const std::function<QString()>& ATitre)
{
    // A null result leaves AErreur as it was, so an error still null after several steps means
    // that none of them reported anything.
    if (!ASousResultat)
        return;
    // The title is passed as a function so that it is built only here. Only the first title is
    // used; later results join the existing error and theirs are dropped.
    if (!AErreur)
        AErreur = IPtr<IErreur>(New<TErreur>(ATitre()));
    AErreur->AjouterResultat(ASousResultat);
}

} // namespace

void ChainerResultat(IInterface* ASousResultat, IPtr<IErreur>& AErreur, const QString& ATitre)
{
    // An object without IResultat is ignored like a null one. The local pointer keeps the result
    // alive during the chaining.
    IPtr<IResultat> r = Query<IResultat>(ASousResultat);
    Chainer(r.get(), AErreur, [&] { return ATitre; });
}

void ChainerResultat(IErreur* ASousResultat, IPtr<IErreur>& AErreur, const QString& ATitre)
{
    Chainer(ASousResultat, AErreur, [&] { return ATitre; });
}

void ChainerResultat(IInterface* ASousResultat, IPtr<IErreur>& AErreur, const QString& AFormat,
                     std::initializer_list<QVariant> AArgs)
{
    IPtr<IResultat> r = Query<IResultat>(ASousResultat);
    Chainer(r.get(), AErreur, [&] { return Format(AFormat, AArgs); });
}

void ChainerResultat(IErreur* ASousResultat, IPtr<IErreur>& AErreur, const QString& AFormat,
                     std::initializer_list<QVariant> AArgs)
{
    // Capturing the arguments by reference is sound because Chainer calls the function, if at all,
    // before returning.
    Chainer(ASousResultat, AErreur, [&] { return Format(AFormat, AArgs); });
}

QString MessageException(const std::exception& AException)
{
    // The library's own exceptions supply their message directly; for others what() is read as
    // UTF-8.
    if (auto* x = dynamic_cast<const Exception*>(&AException))
        return x->Message();
    return QString::fromUtf8(AException.what());
}

void RegisterStoreTypes()
{
    // A new concrete result that has to travel needs its line here; the intermediate base classes
    // are not declared.
    DeclarerMetaInfoClasse(EExceptionArretServeurNecessaire::Classe());
    DeclarerMetaInfoClasse(TResultatBaseArticleInexistant::Classe());
    DeclarerMetaInfoClasse(TResultatBaseSuppressionImpossible::Classe());
    DeclarerMetaInfoClasse(TResultatBaseCreationImpossible::Classe());
    DeclarerMetaInfoClasse(TResultatBaseModificationImpossible::Classe());
    DeclarerMetaInfoClasse(TResultatBaseArticleParDefaut::Classe());
}

} // namespace sorv

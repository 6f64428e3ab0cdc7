/*
 * Resolves a parameter name to its object and raises the two errors, wrong class and unknown name,
 * that the header's typed getters rely on.
 */
#include "core/params/DictionnaireParametres.h"

#include "core/services/DictionnaireExtensions.h"
#include "core/object/ExceptionNet.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TDictionnaireParametres, TObject, nullptr, nullptr)

TCustomParametre* TDictionnaireParametres::GetParametre(const QString& ANomParametre) const
{
    auto it = FParametres.constFind(ANomParametre);
    // An entry holding a null pointer counts as absent too.
    if (it == FParametres.constEnd() || !it.value())
        return nullptr;
    return it.value()->GetObjetParametre();
}

void TDictionnaireParametres::Transtyper(TCustomParametre* p, const TClasse& attendue)
{
    // Classes derived from the expected one also pass.
    if (!p->ClassType().HeriteDe(attendue))
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
}

void TDictionnaireParametres::NomInconnu()
{
    throw EExceptionLectureFichier(NouvelleErreur(SNomParametresInconnu).get());
}

} // namespace sorv

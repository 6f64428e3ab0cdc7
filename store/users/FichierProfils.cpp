#include "store/users/FichierProfils.h"

#include "core/object/ExceptionNet.h"

namespace sorv {

void TNetFormatterBaseUtilisateurs::LireEnteteFichier(TConstructeurSquelette* AConstructeur,
                                                      IPtr<IResultat>& AResultat)
{
    TNetDatabaseFormatter::LireEnteteFichier(AConstructeur, AResultat);
    auto* base = dynamic_cast<TNetBaseUtilisateurs*>(NetBase());
    const QString produit = FEnteteFichier.VersionBase.NomApplication;
    if (!base || !base->NomProduitAccepte(produit))
        throw EExceptionLectureStream(NouvelleErreur(SMauvaisNomProduit).get());
}

void TListeNetFormatterClassBaseUtilisateurs::DeclarerFormatters()
{
    FCourant = TClasseNetFormatterDe<TNetFormatterBaseUtilisateurs>::Instance();
    FClasses = {FCourant};
}

SORV_DEFINIR_CLASSE(TNetFormatterBaseUtilisateurs, TNetDatabaseFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TListeNetFormatterClassBaseUtilisateurs, TListeNetFormatterClass, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetFichierParametresUtilisateurs, TFichierNetBase, nullptr, nullptr)

} // namespace sorv

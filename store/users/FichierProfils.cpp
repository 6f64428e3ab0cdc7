/*
 * Reads a users base file in one of two layouts, chosen by its first two bytes. The current layout
 * goes through the inherited database formatter, with a check of the product name added after the
 * header. The old one has no header: LireEnteteFichier only prepares a block reader, then
 * NetDonneeDisponible and LireNetDonnee are called in turn until the four blocks are read. Without
 * that first call there is no reader, and the file appears to hold no data.
 */
#include "store/users/FichierProfils.h"

#include "core/object/ExceptionNet.h"

namespace sorv {

void TNetFormatterBaseUtilisateurs::LireEnteteFichier(TConstructeurSquelette* AConstructeur,
                                                      IPtr<IResultat>& AResultat)
{
    // Must come first: it fills FEnteteFichier, from which the product name is taken.
    TNetDatabaseFormatter::LireEnteteFichier(AConstructeur, AResultat);
    auto* base = dynamic_cast<TNetBaseUtilisateurs*>(NetBase());
    const QString produit = FEnteteFichier.VersionBase.NomApplication;
    if (!base || !base->NomProduitAccepte(produit))
        throw EExceptionLectureStream(NouvelleErreur(SMauvaisNomProduit).get());
}

void TListeNetFormatterClassBaseUtilisateurs::DeclarerFormatters()
{
    FCourant = TClasseNetFormatterDe<TNetFormatterBaseUtilisateurs>::Instance();
    // The two Accepte tests are exact opposites, so a signature suits one formatter and not the
    // other: 341 the first, any other value the second.
    FClasses = {FCourant, TClasseNetFormatterDe<TNetFormatterBaseUtilisateursAncienne>::Instance()};
}

TNetFormatterBaseUtilisateursAncienne::~TNetFormatterBaseUtilisateursAncienne() = default;

TNetBaseUtilisateurs* TNetFormatterBaseUtilisateursAncienne::Base() const
{
    return FFichier ? dynamic_cast<TNetBaseUtilisateurs*>(FFichier->GetNetBase()) : nullptr;
}

int32_t TNetFormatterBaseUtilisateursAncienne::LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat)
{
    // Nothing is read from the stream here; the old layout gets a fixed version.
    AVersion = TypeVersion::Create({1, 0, 0, 0});
    ANumeroFormat = NumeroFormat();
    return 1;
}

void TNetFormatterBaseUtilisateursAncienne::LireEnteteFichier(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    TNetBaseUtilisateurs* base = Base();
    if (!base || !base->BaseUtilisateurs())
        throw EExceptionLectureStream(NouvelleErreur(QStringLiteral("Base utilisateurs absente")).get());
    // Kept before SetVersions can replace it.
    Version = base->GetVersionApplication();
    if (base->Contient(11))
        base->SetVersions(TypeVersion::Create({1, 0, 0, 0}), true);
    // The reader holds references to the stream and the base, so both must outlive it.
    FLecteur = std::make_unique<TLecteurAncienFormatProfils>(*GetFlux(), *base->BaseUtilisateurs());
}

bool TNetFormatterBaseUtilisateursAncienne::NetDonneeDisponible()
{
    return FLecteur && FLecteur->BlocDisponible();
}

void TNetFormatterBaseUtilisateursAncienne::LireNetDonnee(TCustomNetDonnee*& ADonnee, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    ADonnee = nullptr;
    TNetBaseUtilisateurs* base = Base();
    if (!FLecteur || !base || !FLecteur->BlocDisponible())
        return;
    // This order must match the order of the blocks in the file: with two blocks read, index 2
    // gives the groups.
    TNetXiBaseUtilisateurs* items[] = {base->NetProfils(), base->NetUtilisateurs(), base->NetGroupes(),
                                       base->NetAffectations()};
    // The index is taken before LireBloc, while BlocsLus still designates the block about to be
    // read.
    TNetXiBaseUtilisateurs* item = items[FLecteur->BlocsLus()];
    ADonnee = item;
    if (item)
        item->AvantLecture(AResultat);
    FLecteur->LireBloc();
    if (item) {
        IPtr<IResultat> apres;
        item->ApresLecture(apres);
        // A result from AvantLecture is kept unless ApresLecture brings its own.
        if (apres)
            AResultat = apres;
    }
}

SORV_DEFINIR_CLASSE(TNetFormatterBaseUtilisateurs, TNetDatabaseFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetFormatterBaseUtilisateursAncienne, TNetFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TListeNetFormatterClassBaseUtilisateurs, TListeNetFormatterClass, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetFichierParametresUtilisateurs, TFichierNetBase, nullptr, nullptr)

} // namespace sorv

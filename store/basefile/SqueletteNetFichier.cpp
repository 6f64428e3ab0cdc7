/*
 * Maps a base file without loading it: each section met becomes an element holding its start and
 * size, owned by the skeleton. The section calls expect the stream at the start of the content and
 * seek past it, so they follow file order. Data items and commands are measured from
 * FPositionSignature, which has to be set before the call.
 */
#include "store/basefile/SqueletteNetFichier.h"

namespace sorv {

TElementSquelette::TElementSquelette(const QString& ANom, IDecoupeurDonneesBrutes* ADecoupeur, TStream* AFlux,
                                     int64_t ATaille, int64_t ADebut, TypeGenreElementSquelette AGenre)
    : FDebut(ADebut), FTaille(ATaille), FNom(ANom), FGenre(AGenre)
{
    // Compared by subtraction so that a huge size cannot overflow ADebut + ATaille. An extent that
    // does not fit the stream keeps its figures but gets no fingerprints.
    if (!ADecoupeur || !AFlux || ATaille <= 0 || ATaille > AFlux->GetSize() - ADebut)
        return;
    const int64_t position = AFlux->GetPosition();
    QByteArray octets(qsizetype(ATaille), Qt::Uninitialized);
    AFlux->SetPosition(ADebut);
    const int64_t lus = AFlux->Read(octets.data(), ATaille);
    // The builder then seeks relative to this position, so a read left unrestored would shift the
    // sections that follow.
    AFlux->SetPosition(position);
    octets.truncate(qsizetype(lus));
    ADecoupeur->Decouper(AGenre, octets, FInfosDonneesBrute);
}

int32_t TSqueletteNetFichier::GetNombreElements(TypeGenresElementSquelette AGenres) const
{
    if (AGenres == 0)
        return int32_t(FElementsSquelette.size());
    int32_t n = 0;
    // GES_NetDonnee is 3, so its bit is 8; a set of 24 counts the data items and the commands
    // element.
    for (const auto& e : FElementsSquelette)
        if (AGenres & (1u << int(e->FGenre)))
            ++n;
    return n;
}

TConstructeurSquelette::TConstructeurSquelette(TSqueletteNetFichier* ASquelette, IDecoupeurDonneesBrutes* ADecoupeur)
    : FSquelette(ASquelette), FDecoupeurDonneesBrutes(ADecoupeur)
{
    if (ADecoupeur)
        FSquelette->FTailleEmpreinte = ADecoupeur->TailleEmpreinte();
}

void TConstructeurSquelette::GererEnteteFichier(const TypeEnteteNetFichier& AEntete, bool AGestionEnteteNetBase,
                                                const TypeEnteteNetBase& AEnteteBase)
{
    FSquelette->FEnteteNetFichier = AEntete;
    FSquelette->FGestionEnteteNetBase = AGestionEnteteNetBase;
    FSquelette->FEnteteNetBase = AEnteteBase;
}

void TConstructeurSquelette::GererParametresBase(IBinaryFormatter* AFormatter, int32_t ATaille, int64_t ATailleEntete,
                                                 int64_t ADebut)
{
    TStream* flux = AFormatter->GetFlux();
    FSquelette->AjouterElement(new TElementSquelette(QStringLiteral("PARAMETRES"), FDecoupeurDonneesBrutes.get(), flux,
                                                     ATailleEntete + ATaille, ADebut,
                                                     TypeGenreElementSquelette::GES_ParametresBase));
    flux->Seek(ATaille, TSeekOrigin::soCurrent);
}

void TConstructeurSquelette::GererNetDonnee(IBinaryFormatter* AFormatter, const QString& ANom, int32_t ATaille,
                                            int64_t ATailleEntete, int64_t ADebut)
{
    TStream* flux = AFormatter->GetFlux();
    // With the signature at 1000, ADebut at 1010, a 4-byte header and 50 bytes of content, the end
    // is 1064 and the element covers 64 bytes from 1000.
    const int64_t fin = ADebut + ATailleEntete + ATaille;
    FSquelette->AjouterElement(new TElementSquelette(ANom, FDecoupeurDonneesBrutes.get(), flux,
                                                     fin - FPositionSignature, FPositionSignature,
                                                     TypeGenreElementSquelette::GES_NetDonnee));
    flux->Seek(ATaille, TSeekOrigin::soCurrent);
}

void TConstructeurSquelette::GererCommande(IBinaryFormatter* AFormatter, int32_t ATaille, int64_t ATailleEntete,
                                           int64_t ADebut)
{
    TStream* flux = AFormatter->GetFlux();
    const int64_t fin = ADebut + ATailleEntete + ATaille;
    // Commands share one element: the first creates it, later ones move its end. If the first
    // starts at 2000 and the latest ends at 2130, the size is 130. No cutter is passed because the
    // full extent is not known yet.
    if (!FElementCommandes) {
        FElementCommandes = new TElementSquelette(QStringLiteral("COMMANDES"), nullptr, flux, fin - FPositionSignature,
                                                  FPositionSignature, TypeGenreElementSquelette::GES_Commandes);
        FSquelette->AjouterElement(FElementCommandes);
    } else {
        FElementCommandes->FTaille = fin - FElementCommandes->FDebut;
    }
    flux->Seek(ATaille, TSeekOrigin::soCurrent);
}

} // namespace sorv

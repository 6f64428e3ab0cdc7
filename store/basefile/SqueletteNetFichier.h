#pragma once
// The skeleton of a base file: the byte extent of each section, optionally
// with fingerprints of their contents, built without loading anything; and
// the builder that records the sections as the formatter meets them.

#include "store/basefile/NetDatabaseFormatter.h"

#include <memory>
#include <vector>

namespace sorv {

struct TypeInfosDonneesBrute {
    int32_t Ordre = 0;
    QByteArray Empreinte;
    int64_t Debut = 0;
    int64_t Taille = 0;
};
using TypeTableauInfosDonneesBrute = QList<TypeInfosDonneesBrute>;

// A fingerprint cutter a caller may give (none exists in this system).
struct IDecoupeurDonneesBrutes : virtual IInterface {
    SORV_IID(IInterface, "{D1423AF5-8F23-4BE3-A396-CF9C674EF442}")
    virtual uint32_t TailleEmpreinte() = 0;
    virtual void Decouper(TypeGenreElementSquelette AGenre, const QByteArray& AOctets,
                          TypeTableauInfosDonneesBrute& AInfos) = 0;
};

class TElementSquelette {
public:
    // A cutter reads the element's bytes from the stream (the position is
    // put back) and keeps its fingerprints.
    TElementSquelette(const QString& ANom, IDecoupeurDonneesBrutes* ADecoupeur, TStream* AFlux, int64_t ATaille,
                      int64_t ADebut, TypeGenreElementSquelette AGenre);
    int32_t NombreEmpreintes() const { return int32_t(FInfosDonneesBrute.size()); }

    int64_t FDebut;
    int64_t FTaille;
    QString FNom;
    TypeGenreElementSquelette FGenre;
    TypeTableauInfosDonneesBrute FInfosDonneesBrute;
};

class TSqueletteNetFichier {
public:
    TSqueletteNetFichier() = default;
    ~TSqueletteNetFichier() = default;
    TSqueletteNetFichier(const TSqueletteNetFichier&) = delete;
    TSqueletteNetFichier& operator=(const TSqueletteNetFichier&) = delete;

    // The elements of those kinds; the empty set counts all.
    int32_t GetNombreElements(TypeGenresElementSquelette AGenres = 0) const;
    void AjouterElement(TElementSquelette* AElement) { FElementsSquelette.emplace_back(AElement); }
    TElementSquelette* GetElement(int32_t AIndex) const { return FElementsSquelette.at(std::size_t(AIndex)).get(); }

    TypeEnteteNetFichier FEnteteNetFichier;
    bool FGestionEnteteNetBase = false;
    TypeEnteteNetBase FEnteteNetBase;
    std::vector<std::unique_ptr<TElementSquelette>> FElementsSquelette;
    uint32_t FTailleEmpreinte = 0;
};

class TConstructeurSquelette {
public:
    TConstructeurSquelette(TSqueletteNetFichier* ASquelette, IDecoupeurDonneesBrutes* ADecoupeur);

    void GererEnteteFichier(const TypeEnteteNetFichier& AEntete, bool AGestionEnteteNetBase,
                            const TypeEnteteNetBase& AEnteteBase);
    void GererParametresBase(IBinaryFormatter* AFormatter, int32_t ATaille, int64_t ATailleEntete, int64_t ADebut);
    void GererNetDonnee(IBinaryFormatter* AFormatter, const QString& ANom, int32_t ATaille, int64_t ATailleEntete,
                        int64_t ADebut);
    void GererCommande(IBinaryFormatter* AFormatter, int32_t ATaille, int64_t ATailleEntete, int64_t ADebut);

    TSqueletteNetFichier* FSquelette;
    IPtr<IDecoupeurDonneesBrutes> FDecoupeurDonneesBrutes;
    int64_t FPositionSignature = 0;
    TElementSquelette* FElementCommandes = nullptr;
};

} // namespace sorv

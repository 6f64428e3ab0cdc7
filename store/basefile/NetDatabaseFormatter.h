#pragma once
// The base file format and its formatter. A base file is, little-endian:
//   file header, 276 bytes raw: u16 signature, u8 1, u8 1, the base version
//     (length byte + 255 Windows-1252 bytes of the application name, four u32);
//   base header, 44 bytes raw: i32 number of data sections, length byte + 39
//     bytes of the base identifier (at most 38 used); 4 bytes (the count)
//     only in a file of version 1.0;
//   "PARAM" string, i32 size, the parameters (none in this system);
//   per data item: "DATA", its name, its class name, i32 size, the item;
//   per command appended since: "CMD", i32 size, the command.
// Every size is back-patched once its content is written, and checked
// against the bytes left before anything is read from it.

#include "store/netbase/NetBase.h"
#include "store/netbase/NetFormatter.h"

#include "core/types/TypeNetVersion.h"

namespace sorv {

class TConstructeurSquelette;
class TSqueletteNetFichier;
struct IDecoupeurDonneesBrutes;

struct TypeEnteteNetFichier {
    uint16_t Signature = 0;
    uint8_t VersionFichier = 0;
    uint8_t SousVersionFichier = 0;
    TypeNetVersion VersionBase;
};
static_assert(sizeof(TypeEnteteNetFichier) == 276);
static_assert(offsetof(TypeEnteteNetFichier, VersionBase) == 4);

struct TypeEnteteNetBase {
    int32_t NombreNetDonnees = 0;
    TypeChaineCourteNAnsi<39> IdentifiantBase;
};
static_assert(sizeof(TypeEnteteNetBase) == 44);
static_assert(offsetof(TypeEnteteNetBase, IdentifiantBase) == 4);

struct TypeEnteteNetDonnee {
    QString NomDonnee;
    QString NomDeLaClasse;
};

// Kinds of skeleton elements; a set of kinds is a byte, bit n for kind n.
enum class TypeGenreElementSquelette : uint8_t {
    GES_EnteteNetFichier,
    GES_EnteteNetBase,
    GES_ParametresBase,
    GES_NetDonnee,
    GES_Commandes,
};
using TypeGenresElementSquelette = uint8_t;

struct INetFormatterMonoFichier : virtual IInterface {
    SORV_IID(IInterface, "{D8AE344D-0C41-4DD1-A594-E9D5D837969B}")
    virtual void LireEnteteFichier(TConstructeurSquelette* AConstructeur, IPtr<IResultat>& AResultat) = 0;
    virtual void LireNetDonnee(TCustomNetDonnee*& ADonnee, TConstructeurSquelette* AConstructeur,
                               IPtr<IResultat>& AResultat) = 0;
    virtual void LireCommande(TCommandeModification*& ACommande, TConstructeurSquelette* AConstructeur,
                              IPtr<IResultat>& AResultat) = 0;
    // The caller owns the skeleton.
    virtual TSqueletteNetFichier* ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur) = 0;
    virtual void EcrireSansDonnees(TSqueletteNetFichier* ASquelette, IBinaryFormatter* ACible,
                                   TypeGenresElementSquelette AGenres, const QStringList& ANoms) = 0;
};

class TNetDatabaseFormatter : public TNetFormatterCommandes, public virtual INetFormatterMonoFichier {
    SORV_CLASSE(TNetDatabaseFormatter, TNetFormatterCommandes)
    SORV_INTERFACES(INetFormatterMonoFichier)
    using TNetFormatterCommandes::TNetFormatterCommandes;

    static uint16_t Signature() { return 0; }
    static bool Accepte(uint16_t ASignature, const QString&, IBinaryFormatter*) { return ASignature == Signature(); }
    static uint8_t NumeroFormat() { return 0; }

    // INetFormatter
    void LireEnteteFichier(IPtr<IResultat>& AResultat) override { LireEnteteFichier(nullptr, AResultat); }
    bool NetDonneeDisponible() override;
    void LireNetDonnee(TCustomNetDonnee*& ADonnee, IPtr<IResultat>& AResultat) override
    {
        LireNetDonnee(ADonnee, nullptr, AResultat);
    }
    void LireCommande(TCommandeModification*& ACommande, IPtr<IResultat>& AResultat) override
    {
        LireCommande(ACommande, nullptr, AResultat);
    }
    void EcrireEnteteEtParametres(IPtr<IResultat>& AResultat) override;
    void EcrireNetDonnee(TCustomNetDonnee* ADonnee, IPtr<IResultat>& AResultat) override;
    int32_t LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat) override;

    // INetFormatterMonoFichier
    void LireEnteteFichier(TConstructeurSquelette* AConstructeur, IPtr<IResultat>& AResultat) override;
    void LireNetDonnee(TCustomNetDonnee*& ADonnee, TConstructeurSquelette* AConstructeur,
                       IPtr<IResultat>& AResultat) override;
    void LireCommande(TCommandeModification*& ACommande, TConstructeurSquelette* AConstructeur,
                      IPtr<IResultat>& AResultat) override;
    TSqueletteNetFichier* ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur) override;
    void EcrireSansDonnees(TSqueletteNetFichier* ASquelette, IBinaryFormatter* ACible,
                           TypeGenresElementSquelette AGenres, const QStringList& ANoms) override;

    virtual bool GereEnteteNetBase() { return true; }
    // The signature written in the header: the class's.
    virtual uint16_t SignatureEcriture() { return Signature(); }
    virtual uint8_t NumeroFormatClasse() { return NumeroFormat(); }
    TClasseFormat FormatCommandes() const { return TFSFichierCommandes::Format(); }

    const TypeEnteteNetFichier& EnteteFichier() const { return FEnteteFichier; }
    const TypeEnteteNetBase& EnteteBase() const { return FEnteteBase; }

protected:
    // The base the file belongs to: the file object's, else the context's.
    TNetBase* NetBase();
    // Writes an i32 0, the content, then the content's size in its place.
    template <class F>
    void EcrireAvecTaille(F AContenu);
    [[noreturn]] void ErreurEntete();

    TypeEnteteNetFichier FEnteteFichier;
    TypeEnteteNetBase FEnteteBase;
    int32_t FNombreNetDonneesLues = 0;
};

// The text of the file header's and base header's strings.
QString TexteIdentifiant(const TypeEnteteNetBase& AEntete);

} // namespace sorv

#pragma once
// The ".profils" file of the users base: the base file with signature 341
// (bytes 55 01) whose header must name an accepted product, its formatter
// list and its file object.

#include "store/basefile/FichierNetBase.h"
#include "store/basefile/NetDatabaseFormatter.h"
#include "store/users/AncienFormatProfils.h"
#include "store/users/NetBaseUtilisateurs.h"

#include <memory>

namespace sorv {

inline const QString ExtensionProfils = QStringLiteral(".profils");
inline const QString SMauvaisNomProduit = QStringLiteral("Fichier profils avec mauvais nom de produit");

class TNetFormatterBaseUtilisateurs : public TNetDatabaseFormatter {
    SORV_CLASSE(TNetFormatterBaseUtilisateurs, TNetDatabaseFormatter)
    using TNetDatabaseFormatter::TNetDatabaseFormatter;

    static uint16_t Signature() { return 341; }
    static bool Accepte(uint16_t ASignature, const QString&, IBinaryFormatter*) { return ASignature == Signature(); }
    static uint8_t NumeroFormat() { return 5; }
    uint16_t SignatureEcriture() override { return Signature(); }
    uint8_t NumeroFormatClasse() override { return NumeroFormat(); }

    // Also refuses a file of a product the users base does not accept
    // (EExceptionLectureStream).
    void LireEnteteFichier(TConstructeurSquelette* AConstructeur, IPtr<IResultat>& AResultat) override;
    using TNetDatabaseFormatter::LireEnteteFichier;
};

// The old headerless file: any first two bytes but 55 01; four blocks read
// into the items of profiles, users, groups and assignments. Read only.
class TNetFormatterBaseUtilisateursAncienne : public TNetFormatter {
    SORV_CLASSE(TNetFormatterBaseUtilisateursAncienne, TNetFormatter)
    using TNetFormatter::TNetFormatter;
    ~TNetFormatterBaseUtilisateursAncienne() override;

    static bool Accepte(uint16_t ASignature, const QString&, IBinaryFormatter*)
    {
        return ASignature != TNetFormatterBaseUtilisateurs::Signature();
    }
    static uint8_t NumeroFormat() { return 5; }

    int32_t LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat) override;
    void LireEnteteFichier(IPtr<IResultat>& AResultat) override;
    bool NetDonneeDisponible() override;
    void LireNetDonnee(TCustomNetDonnee*& ADonnee, IPtr<IResultat>& AResultat) override;

    TypeVersion Version;

private:
    TNetBaseUtilisateurs* Base() const;
    std::unique_ptr<TLecteurAncienFormatProfils> FLecteur;
};

// Writes the current format; reads the current, then the old one.
class TListeNetFormatterClassBaseUtilisateurs : public TListeNetFormatterClass {
    SORV_CLASSE(TListeNetFormatterClassBaseUtilisateurs, TListeNetFormatterClass)

protected:
    void DeclarerFormatters() override;
};

class TNetFichierParametresUtilisateurs : public TFichierNetBase {
    SORV_CLASSE(TNetFichierParametresUtilisateurs, TFichierNetBase)
    TNetFichierParametresUtilisateurs(TNetBase* ABase, TClasseFormatterBinaire AClasse)
        : TFichierNetBase(ABase, AClasse, ExtensionProfils)
    {
    }
};

} // namespace sorv

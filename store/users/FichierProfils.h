#pragma once
// The ".profils" file of the users base: the base file with signature 341
// (bytes 55 01) whose header must name an accepted product, its formatter
// list and its file object.

#include "store/basefile/FichierNetBase.h"
#include "store/basefile/NetDatabaseFormatter.h"
#include "store/users/NetBaseUtilisateurs.h"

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

// Writes the current format; reads it (the old headerless format is read
// by TLecteurAncienFormatProfils).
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

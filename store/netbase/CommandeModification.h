#pragma once
// Modification commands: a change of a networked base as a serialisable
// object naming the data item it addresses. Commands are written under a
// two-letter alias ("MA" article, "MP" base parameters, "NO" notification).
//
// Fields after the alias: string target item name; then
//   "MA": i32 operation; stream (32-bit count, bytes) holding Boolean False,
//         u32 ident, i32 stored record size, the stored record;
//   "MP": string block name; i32 value; i32 count; per parameter its name
//         and the parameter object (elements format);
//   "NO": GUID service; i32 method; i32 byte count n; n bytes.

#include "core/object/BinaryFormatter.h"
#include "core/params/DictionnaireParametres.h"
#include "store/base/ObjetTransactionnel.h"
#include "store/netbase/InterfacesNetBase.h"
#include "store/xi/XiClientServeur.h"

#include <memory>

namespace sorv {

class TCustomNetDonnee;
class TNetXi;
class TConteneurParametre;


// The alias meta-information of a command class answers this.
struct IAliasCommande : virtual IInterface {
    SORV_IID(IInterface, "{DD33E7A4-1156-4ADD-8829-CD02BA0ED3C7}")
    virtual IPtr<IMetaInfoClasse> GetMetaInfoClasseCommande() = 0;
};

// The class meta-information of a command class answers this.
struct IAvecAliasCommande : virtual IInterface {
    SORV_IID(IInterface, "{F820CAB7-61CB-4359-88EE-9530DA93E395}")
    virtual IPtr<IMetaInfo> GetMetaInfoAlias() = 0;
};

// The format of commands in files and command streams: objects that answer
// IFSFichierCommandes write and read themselves.
struct IFSFichierCommandes : virtual IInterface {
    SORV_IID(IInterface, "{E6ADD6D5-013E-48E1-A802-9EACCB18B426}")
    virtual void EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
    virtual void LireChamps(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
};

class TFSFichierCommandes : public TFSComplet {
    SORV_FORMAT(TFSFichierCommandes, TFSComplet)
    void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
    void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
};

// The name a command class is written under, and the class of a name read.
IPtr<IMetaInfo> MetaInfoAliasCommande(IMetaInfo* AMetaInfoClasse);
IPtr<IMetaInfo> MetaInfoClasseDepuisAlias(IMetaInfo* AMetaInfo);

class TCommandeModification : public TObjetSerialisable, public virtual IFSFichierCommandes {
    SORV_CLASSE(TCommandeModification, TObjetSerialisable)
    SORV_INTERFACES(IFSFichierCommandes)

    // Commands belong to their reader (never self-freeing).
    TCommandeModification() : TObjetSerialisable(false) {}

    void EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta) override;

    // The target's AppliquerCommande; a command without a target is an error.
    void Appliquer(IPtr<IResultat>& AResultat);

    TCustomNetDonnee* Cible() const { return FCible; }
    void SetCible(TCustomNetDonnee* ACible) { FCible = ACible; }
    TypeActionsCommandeSerialisee FActions;

    // Links a command class's meta-information with its alias; once.
    static IPtr<IMetaInfoClasse> DeclarerMetaInfoCommande(const TClasse& AClasse, const TGUID& AGuidAlias,
                                                           const QString& AAlias);

protected:
    TCustomNetDonnee* FCible = nullptr; // not owned
};

class TArticleNetXiSerialise : public TObjetSerialisable {
    SORV_CLASSE(TArticleNetXiSerialise, TObjetSerialisable)

    // A non-zero number takes that article's ident and stored form.
    TArticleNetXiSerialise(TNetXi* ATable, Cardinal ANumero);

    void Ecrire(IFormatter* AFormatter);
    void Lire(IFormatter* AFormatter);

    TNetXi* Table() const { return FTable; }
    TConteneurParametre* Conteneur() const { return FConteneur; }
    Cardinal FIdent = 0;

protected:
    void BeforeDestruction() override;

private:
    TNetXi* FTable;
    TConteneurParametre* FConteneur = nullptr;
};

class TCommandeModificationArticle : public TCommandeModification {
    SORV_CLASSE(TCommandeModificationArticle, TCommandeModification)
    TCommandeModificationArticle() = default;
    // A change of article ANumero of the item (0 for a creation, stored form
    // taken from ANumero otherwise).
    TCommandeModificationArticle(TNetXi* ACible, TypeNetCommande AOperation, Cardinal ANumero);

    void EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;

    TypeNetCommande GetOperation() const { return FOperation; }
    Cardinal GetIdent();
    // The decoded stored record (the container of aggregation keeps its name too).
    using TObjetInterfacable::GetConteneur;
    TConteneurParametre* GetConteneur();
    TArticleNetXiSerialise* Article();

protected:
    void BeforeDestruction() override;

private:
    void Decoder();

    TypeNetCommande FOperation = TypeNetCommande::C;
    TArticleNetXiSerialise* FArticle = nullptr;
    std::unique_ptr<TMemoryStream> FFluxArticle;
    Possede<TBinaryFormatter> FFormatterArticle;
    TClasseFormat FFormatArticle = nullptr;
};

class TCommandeModificationParametreBase : public TCommandeModification {
    SORV_CLASSE(TCommandeModificationParametreBase, TCommandeModification)
    TCommandeModificationParametreBase() = default;

    void EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireChamps(IFormatter* AFormatter, TClasseFormat AFormat) override;

    QString FNomParametresBase;
    int32_t FValeur = 0;
    // Created on reading; owned.
    std::unique_ptr<TDictionnaireParametres> FParametres;
};

// Commands read from a stream belong to their reader, whatever is asked.
template <class T>
TObject* FabriqueCommande(bool)
{
    return New<T>();
}
#define SORV_DEFINIR_COMMANDE(T, P) SORV_DEFINIR_CLASSE(T, P, &::sorv::FabriqueCommande<T>, nullptr)

// Declares the command classes and their aliases; after RegisterStoreTypes.
void RegisterNetBaseTypes();

} // namespace sorv

/*
 * Turns a change to a networked base into a serialisable command and back, and hands it to the
 * data item it targets. On writing, the target's name comes first and the derived command adds its
 * own fields; on reading, the name is resolved through the formatter's context, which must
 * therefore be set beforehand. An article command keeps its record as raw bytes after reading and
 * decodes it on first access, while a parameter command fills its dictionary at once. Registration
 * links the concrete command classes with short aliases in the meta-information registry, and
 * those links can be followed in both directions.
 */
#include "store/netbase/CommandeModification.h"

#include "core/object/SectionCritiqueGlobale.h"
#include "store/netbase/CommandeNotification.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/netbase/NetXi.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TFSFichierCommandes, TFSComplet, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCommandeModification, TObjetSerialisable, nullptr, nullptr)
SORV_DEFINIR_COMMANDE(TCommandeModificationArticle, TCommandeModification)
SORV_DEFINIR_COMMANDE(TCommandeModificationParametreBase, TCommandeModification)
SORV_DEFINIR_CLASSE(TArticleNetXiSerialise, TObjetSerialisable, nullptr, nullptr)

// ------------------------------------------------------------------ aliases

namespace {
// Parts attached to the two meta-informations; each holds the other side
// uncounted, both living in the registry until it is finalised.
class TDelegueAvecAliasCommande : public TObjetInterfacable, public virtual IAvecAliasCommande {
    SORV_CLASSE(TDelegueAvecAliasCommande, TObjetInterfacable)
    SORV_INTERFACES(IAvecAliasCommande)
    explicit TDelegueAvecAliasCommande(IMetaInfo* AAlias) : TObjetInterfacable(true), FAlias(AAlias) {}
    IPtr<IMetaInfo> GetMetaInfoAlias() override { return FAlias; }

private:
    // A plain pointer, because counted pointers on both sides would make the class and its alias
    // keep each other alive.
    IMetaInfo* FAlias;
};

class TDelegueAliasCommande : public TObjetInterfacable, public virtual IAliasCommande {
    SORV_CLASSE(TDelegueAliasCommande, TObjetInterfacable)
    SORV_INTERFACES(IAliasCommande)
    explicit TDelegueAliasCommande(IMetaInfoClasse* AClasse) : TObjetInterfacable(true), FClasse(AClasse) {}
    IPtr<IMetaInfoClasse> GetMetaInfoClasseCommande() override { return FClasse; }

private:
    IMetaInfoClasse* FClasse;
};
} // namespace

SORV_DEFINIR_CLASSE(TDelegueAvecAliasCommande, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TDelegueAliasCommande, TObjetInterfacable, nullptr, nullptr)

IPtr<IMetaInfoClasse> TCommandeModification::DeclarerMetaInfoCommande(const TClasse& AClasse, const TGUID& AGuidAlias,
                                                                      const QString& AAlias)
{
    // Held until the return, so the test for an existing alias and the two attachments below are
    // one step for other users of the lock.
    VerrouMetaInfo verrou;
    IPtr<IMetaInfoClasse> meta = DeclarerMetaInfoClasse(AClasse);
    // A class that is already linked is returned as it stands, which makes a repeated declaration
    // harmless.
    if (Supports<IAvecAliasCommande>(meta.get()))
        return meta;
    IPtr<IMetaInfo> alias = TSingletonMetaInfo::GetMetaInfo(AGuidAlias, AAlias);
    IPtr<IAvecConteneur> versAlias(New<TDelegueAvecAliasCommande>(alias.get()));
    meta->AjouterInterface(IAvecAliasCommande::IID, versAlias.get());
    // The way back from alias to class exists only if the alias can be extended. Otherwise
    // MetaInfoClasseDepuisAlias returns the alias itself.
    if (IPtr<IInterfaceExtensible> ext = Query<IInterfaceExtensible>(alias)) {
        IPtr<IAvecConteneur> versClasse(New<TDelegueAliasCommande>(meta.get()));
        ext->AjouterInterface(IAliasCommande::IID, versClasse.get());
    }
    return meta;
}

// A class without an alias, or whose alias is null, maps to itself, so the result can be used for
// ordinary classes as well as commands.
IPtr<IMetaInfo> MetaInfoAliasCommande(IMetaInfo* AMetaInfoClasse)
{
    if (IPtr<IAvecAliasCommande> a = Query<IAvecAliasCommande>(AMetaInfoClasse))
        if (IPtr<IMetaInfo> alias = a->GetMetaInfoAlias())
            return alias;
    return AMetaInfoClasse;
}

IPtr<IMetaInfo> MetaInfoClasseDepuisAlias(IMetaInfo* AMetaInfo)
{
    if (IPtr<IAliasCommande> a = Query<IAliasCommande>(AMetaInfo))
        if (IPtr<IMetaInfoClasse> c = a->GetMetaInfoClasseCommande())
            return IPtr<IMetaInfo>(c);
    return AMetaInfo;
}

// ------------------------------------------------------------------ format

void TFSFichierCommandes::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    // The format can meet objects other than commands, such as parameters nested in a stream;
    // those that do not answer the interface take the inherited complete format.
    if (IPtr<IFSFichierCommandes> c = Query<IFSFichierCommandes>(AObjet))
        c->EcrireChamps(AFormatter, Format());
    else
        TFSComplet::Serialiser(AObjet, AFormatter);
}

void TFSFichierCommandes::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    if (IPtr<IFSFichierCommandes> c = Query<IFSFichierCommandes>(AObjet))
        c->LireChamps(AFormatter, Format());
    else
        TFSComplet::Deserialiser(AObjet, AFormatter);
}

// ----------------------------------------------------------------- commands

void TCommandeModification::GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta)
{
    TObjetSerialisable::GetMetaInfoClasse(meta);
}

void TCommandeModification::EcrireChamps(IFormatter* AFormatter, TClasseFormat)
{
    AFormatter->WriteString(FCible ? FCible->Nom() : QString());
}

void TCommandeModification::LireChamps(IFormatter* AFormatter, TClasseFormat)
{
    QString nom;
    if (AFormatter->ReadString(nom) < 0)
        throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("Commande : nom de donnée illisible")).get());
    IPtr<IContexteSerialisationNomme> contexte = Query<IContexteSerialisationNomme>(AFormatter->GetContexte().get());
    if (!contexte)
        throw EExceptionLectureFichier(
            NouvelleErreur(Format(QStringLiteral("Commande pour %s : aucun contexte de lecture"), {nom})).get());
    // An unknown name raises EListError from the context itself. The cast then rejects a name that
    // is known but belongs to some other kind of object.
    TObject* o = contexte->GetObjetNomme(nom);
    auto* donnee = dynamic_cast<TCustomNetDonnee*>(o);
    if (!donnee)
        throw EExceptionLectureFichier(
            NouvelleErreur(Format(QStringLiteral("Commande pour %s : ce n'est pas une donnée de la base"), {nom}))
                .get());
    FCible = donnee;
}

void TCommandeModification::Appliquer(IPtr<IResultat>& AResultat)
{
    // Cleared first, so that a result left over from an earlier call is not taken for the outcome
    // of this one.
    AResultat = nullptr;
    if (!FCible) {
        AResultat = NouvelleErreur(Format(QStringLiteral("%s : commande sans donnée cible"), {ClassName()}));
        return;
    }
    FCible->AppliquerCommande(this, AResultat);
}

// ------------------------------------------------------------------ article

TArticleNetXiSerialise::TArticleNetXiSerialise(TNetXi* ATable, Cardinal ANumero)
    : TObjetSerialisable(false), FTable(ATable)
{
    // The container leaves its smart pointer here, so this object must give it back to the same
    // table in BeforeDestruction.
    FConteneur = FTable->NouveauConteneur().release();
    // With number 0 the ident stays 0 and the container stays as the table made it, which is the
    // starting point for a creation and for Lire.
    if (ANumero != 0 && FTable->Table()) {
        FIdent = FTable->Table()->IdentParNumero(ANumero);
        IPtr<IResultat> r;
        if (const void* article = FTable->Table()->EnregistrementArticle(ANumero))
            FTable->ConvertirDepuisArticle(article, FConteneur, true, ANumero, r);
    }
}

void TArticleNetXiSerialise::BeforeDestruction()
{
    // The table that made the container also destroys it, so the table must outlive this object.
    // The exchange leaves the field null, so the container cannot be given back twice.
    if (FConteneur)
        FTable->DetruireConteneur(std::exchange(FConteneur, nullptr));
    TObjetSerialisable::BeforeDestruction();
}

void TArticleNetXiSerialise::Ecrire(IFormatter* AFormatter)
{
    // The order False, ident, size, record is the one Lire expects; a change to either method
    // needs the same change in the other.
    EcrireBooleenFaux(AFormatter);
    AFormatter->WriteLongWord(FIdent);
    AFormatter->WriteLongInt(FTable->Serialiseur()->TailleMemoire());
    FTable->EcrireArticleStocke(AFormatter, FConteneur);
}

void TArticleNetXiSerialise::Lire(IFormatter* AFormatter)
{
    IgnorerBooleen(AFormatter);
    if (AFormatter->ReadLongWord(FIdent) < 0)
        throw EExceptionLectureFichier();
    // The size has to be consumed to bring the formatter to the start of the record, although the
    // value itself is not passed to the table.
    int32_t taille = 0;
    if (AFormatter->ReadLongInt(taille) < 0)
        throw EExceptionLectureFichier();
    FTable->LireArticleStocke(AFormatter, FConteneur);
}

TCommandeModificationArticle::TCommandeModificationArticle(TNetXi* ACible, TypeNetCommande AOperation,
                                                           Cardinal ANumero)
    : FOperation(AOperation)
{
    FCible = ACible;
    // The article is built at once here, so Decoder finds it present and never needs the stream or
    // formatter that LireChamps sets up.
    FArticle = New<TArticleNetXiSerialise>(ACible, ANumero);
}

void TCommandeModificationArticle::BeforeDestruction()
{
    // The order matters: the article goes while its table can still take the container back, and
    // the formatter goes before the memory stream whose address it was given.
    if (FArticle)
        std::exchange(FArticle, nullptr)->Free();
    FFormatterArticle.reset();
    FFluxArticle.reset();
    TCommandeModification::BeforeDestruction();
}

void TCommandeModificationArticle::EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeModification::EcrireChamps(AFormatter, AFormat);
    AFormatter->WriteLongInt(int32_t(FOperation));
    IPtr<IBinaryFormatter> binaire = Query<IBinaryFormatter>(AFormatter);
    if (!binaire)
        throw EExceptionEcritureFichier(NouvelleErreur(QStringLiteral("MA : formatter binaire attendu")).get());
    // The article is first written to memory because its byte count precedes it in the command,
    // and that count is known only once the article is complete.
    TMemoryStream flux;
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux, false, uint8_t(1), AFormatter->GetEncodage()));
        f->SetContexte(AFormatter->GetContexte().get());
        // Article() decodes a command that was read but not yet opened, so such a command is
        // decoded and encoded again here, and may raise the errors of Decoder.
        if (TArticleNetXiSerialise* a = Article())
            a->Ecrire(f.get());
    }
    // Writing left the position at the end, so it is taken back to the start before the content is
    // copied into the command.
    flux.SetPosition(0);
    binaire->WriteStream(flux);
}

void TCommandeModificationArticle::LireChamps(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeModification::LireChamps(AFormatter, AFormat);
    int32_t operation = -1;
    // The range is tested before the cast, so FOperation receives only 0, 1 or 2; a read value of
    // 3 or -1 raises the error instead.
    if (AFormatter->ReadLongInt(operation) < 0 || operation < 0 || operation > 2)
        throw EExceptionLectureFichier(
            NouvelleErreur(Format(QStringLiteral("MA : opération %d inconnue"), {operation})).get());
    FOperation = TypeNetCommande(operation);
    IPtr<IBinaryFormatter> binaire = Query<IBinaryFormatter>(AFormatter);
    if (!binaire)
        throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("MA : formatter binaire attendu")).get());
    // The article's bytes are copied out whole and left undecoded. The outer formatter thus ends
    // up after the article, and the record layout of the table is not needed until Decoder runs.
    FFluxArticle = std::make_unique<TMemoryStream>();
    binaire->ReadStream(*FFluxArticle);
    FFluxArticle->SetPosition(0);
    // The private formatter takes the encoding and context of the source, since the source may be
    // gone when the bytes are finally decoded. It refers to FFluxArticle, which must live at least
    // as long.
    FFormatterArticle.reset(New<TBinaryFormatter>(FFluxArticle.get(), false, uint8_t(1), AFormatter->GetEncodage()));
    FFormatterArticle->SetContexte(AFormatter->GetContexte().get());
    FFormatArticle = AFormat;
}

TArticleNetXiSerialise* TCommandeModificationArticle::Article()
{
    Decoder();
    return FArticle;
}

void TCommandeModificationArticle::Decoder()
{
    // Decoding happens once: the formatter moves forward through the bytes, so a second reading
    // would not start at the article again.
    if (FArticle)
        return;
    // LireChamps accepts any data item as target, but only a TNetXi can supply a container. A
    // wrong kind of target therefore shows up at the first access to the article, not when the
    // command is read.
    auto* table = dynamic_cast<TNetXi*>(FCible);
    if (!table)
        throw EExceptionDeserialisationArticle(
            NouvelleErreur(Format(QStringLiteral("MA : %s n'est pas une table"), {FCible ? FCible->Nom() : "nil"}))
                .get());
    // Number 0 gives an empty container for Lire to fill. Without a formatter, as in a
    // default-made command, the article stays empty with ident 0.
    FArticle = New<TArticleNetXiSerialise>(table, 0);
    if (FFormatterArticle)
        FArticle->Lire(FFormatterArticle.get());
}

Cardinal TCommandeModificationArticle::GetIdent()
{
    // This looks like a plain getter but may decode the article, so it can raise an error on first
    // use.
    return Article()->FIdent;
}

TConteneurParametre* TCommandeModificationArticle::GetConteneur()
{
    return Article()->Conteneur();
}

// --------------------------------------------------------- base parameters

void TCommandeModificationParametreBase::EcrireChamps(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeModification::EcrireChamps(AFormatter, AFormat);
    AFormatter->WriteString(FNomParametresBase);
    AFormatter->WriteLongInt(FValeur);
    // A missing dictionary is written as a count of 0 with no entries after it, which LireChamps
    // turns into an empty dictionary.
    const QStringList noms = FParametres ? FParametres->NomsTries() : QStringList();
    AFormatter->WriteLongInt(int32_t(noms.size()));
    for (const QString& nom : noms) {
        // The name goes ahead of the object because LireParametre creates the parameter with an
        // empty name, and the caller sets the real one afterwards.
        AFormatter->WriteString(nom);
        AFormatter->WriteObjet(FParametres->Element(nom), TFSElements::Format());
    }
}

namespace {
// Only a parameter class is made, and as a counted (self-freeing) parameter.
IPtr<ICustomParametre> LireParametre(IFormatter* AFormatter)
{
    // ReadMetaInfo is called on the concrete formatter class. Another kind of formatter gives
    // null, which LireChamps reports as an entry that is not a parameter.
    auto* f = dynamic_cast<TCustomFormatter*>(AFormatter);
    if (!f)
        return {};
    IPtr<IInstanciateurParametre> instanciateur;
    {
        // The lock covers only the class lookup; it is released before the parameter is created
        // and its content read.
        VerrouMetaInfo verrou;
        IPtr<IMetaInfo> meta;
        f->ReadMetaInfo(meta);
        instanciateur = Query<IInstanciateurParametre>(meta);
    }
    // A class that cannot make parameters is refused here, before an object of it exists.
    if (!instanciateur)
        return {};
    IPtr<ICustomParametre> p = instanciateur->CreerParametre(QString());
    if (p)
        TFSElements::Format()->Deserialiser(p.get(), AFormatter);
    return p;
}
} // namespace

void TCommandeModificationParametreBase::LireChamps(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeModification::LireChamps(AFormatter, AFormat);
    FParametres = std::make_unique<TDictionnaireParametres>();
    int32_t nombre = -1;
    if (AFormatter->ReadString(FNomParametresBase) < 0 || AFormatter->ReadLongInt(FValeur) < 0 ||
        AFormatter->ReadLongInt(nombre) < 0)
        throw EExceptionLectureFichier(NouvelleErreur(QStringLiteral("MP : entête illisible")).get());
    // Each parameter takes at least its name's and its class's lengths.
    const int64_t restant = AFormatter->GetFlux() ? AFormatter->GetFlux()->Restant() : 0;
    // With 20 bytes left, a count of 2 needs 16 and passes, while 3 needs 24 and is refused. The
    // product is taken in 64 bits because a large count times 8 would overflow 32. Without a
    // stream the remainder is 0, so only an empty list passes.
    if (nombre < 0 || int64_t(nombre) * 8 > restant)
        throw EExceptionLectureFichier(
            NouvelleErreur(Format(QStringLiteral("MP : nombre de paramètres %d incorrect"), {nombre})).get());
    for (int32_t i = 0; i < nombre; ++i) {
        QString nom;
        if (AFormatter->ReadString(nom) < 0)
            throw EExceptionLectureFichier();
        IPtr<ICustomParametre> p = LireParametre(AFormatter);
        if (!p)
            throw EExceptionLectureFichier(
                NouvelleErreur(Format(QStringLiteral("MP : %s n'est pas un paramètre"), {nom})).get());
        // The name must be set before the insertion, since the key is taken from the parameter
        // itself.
        p->GetObjetParametre()->SetNom(nom);
        FParametres->AddOrSetValue(p->GetNom(), p.get());
    }
}

// ------------------------------------------------------------ registration

void RegisterNetBaseTypes()
{
    TFSFichierCommandes::Format();
    // These aliases are part of the stored form: changing a string or GUID would break the match
    // with commands already written.
    TCommandeModification::DeclarerMetaInfoCommande(TCommandeModificationArticle::Classe(),
                                                    TGUID::Parse("{51FE3DCF-49BA-482C-843B-55AB0950D83A}"),
                                                    QStringLiteral("MA"));
    TCommandeModification::DeclarerMetaInfoCommande(TCommandeModificationParametreBase::Classe(),
                                                    TGUID::Parse("{D3580BD0-AD6B-4EFC-9406-D80C72135C16}"),
                                                    QStringLiteral("MP"));
    TCommandeModification::DeclarerMetaInfoCommande(TCommandeNotification::Classe(),
                                                    TGUID::Parse("{5F6D5B7A-1ABB-449E-8317-69ADDCC5DD77}"),
                                                    QStringLiteral("NO"));
}

} // namespace sorv

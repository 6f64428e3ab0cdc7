/*
 * Moves article numbers and whole articles between the memory of a call and a formatter, swapping
 * base-local numbers for idents wherever a table is bound. Settings come before values:
 * LireReglages finds the table by name in the formatter's context, and the value methods then
 * translate through it. When the kind decides the table, LireAutresParametresSurPile must also run
 * before ConteneurVersFormateur, because it copies the kind from the call frame into the side
 * container read there. Whole articles pass through a temporary container in stored form, in both
 * directions. Table pointers are borrowed and are not freed by this code.
 */
#include "store/users/SerialisateursArticles.h"

#include "core/services/DictionnaireExtensions.h"
#include "store/netbase/ContexteSerialisation.h"
#include "store/xi/XiClientServeur.h"

#include <cstring>

namespace sorv {

namespace {

void Bloc(IFormatter* AFormatter, const QString& ANom, const QString& AValeur)
{
    AFormatter->BeginWriteBlock(ANom);
    AFormatter->WriteString(AValeur);
    AFormatter->EndWriteBlock();
}

// Reads an element count and refuses it before anything is allocated. AOctetsMin is the least each
// element can occupy in the stream, so a count the remaining bytes cannot hold raises EReadError:
// with 10 bytes left and a minimum of 4, 2 passes and 3 is refused. The product is taken in 64
// bits because 1073741824 * 4 would wrap to 0 in 32. Without a stream only the sign is checked.
int32_t LireCompte(IFormatter* AFormatter, int64_t AOctetsMin)
{
    int32_t n = 0;
    AFormatter->ReadLongInt(n);
    TStream* flux = AFormatter->GetFlux();
    if (n < 0 || (flux && int64_t(n) * AOctetsMin > flux->Restant()))
        throw EReadError(SReadError);
    return n;
}

// Kinds that a table array can hold: one byte.
constexpr int32_t NombreMaximalTables = 256;

} // namespace

// ------------------------------------------------------------ cardinal

void TSerialisateurParametreCardinal::CopierMemoire(const void* ASource, void* ADestination, bool)
{
    // A copy onto itself is skipped because memcpy has no defined behaviour on overlapping areas.
    if (ASource != ADestination)
        std::memcpy(ADestination, ASource, 4);
}

void TSerialisateurParametreCardinal::ReinitialiserMemoire(void* AValeur, bool)
{
    std::memset(AValeur, 0, 4);
}

void TSerialisateurParametreCardinal::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool)
{
    AFormatter->WriteLongWord(*static_cast<const Cardinal*>(AAdresse));
}

void TSerialisateurParametreCardinal::LireValeur(void* AAdresse, IFormatter* AFormatter, bool)
{
    AFormatter->ReadLongWord(*static_cast<Cardinal*>(AAdresse));
}

// ------------------------------------------------------- article number

QString TSerialisateurNumeroArticle::NomTable(TXiClientServeur_* ATable)
{
    // The name stays empty for a null table and for one that has no persistence object.
    QString nom;
    IPtr<IPersistanceXi> persistance;
    if (ATable)
        ATable->GetPersistance(persistance);
    if (persistance)
        persistance->GetNom(nom);
    return nom;
}

// Looks the name up in the formatter's context, in two checks that both raise EInvalidCast: the
// context must offer IContexteSerialisationNomme, and the object found must be a TNetXi already
// bound to a table. Callers can therefore use the result and its Table() without testing for null.
TNetXi* TSerialisateurNumeroArticle::NetXiDuContexte(IFormatter* AFormatter, const QString& ANom)
{
    IPtr<IContexteSerialisationNomme> contexte = Query<IContexteSerialisationNomme>(AFormatter->GetContexte().get());
    if (!contexte)
        throw EInvalidCast(QStringLiteral("Contexte de base attendu"));
    auto* item = dynamic_cast<TNetXi*>(contexte->GetObjetNomme(ANom));
    if (!item || !item->Table())
        throw EInvalidCast(Format(QStringLiteral("%s n'est pas une table"), {ANom}));
    return item;
}

// Number 0 means no article and goes out as 0 without needing a table. Any other number must
// resolve: if number 7 has ident 1042 here, 1042 is written, and the reader turns it back into
// whatever number that ident has in its own base.
void TSerialisateurNumeroArticle::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool)
{
    const Cardinal numero = *static_cast<const Cardinal*>(AAdresse);
    Cardinal ident = 0;
    if (numero != 0) {
        if (!FTable)
            throw EExceptionArticleInexistant(nullptr, numero);
        ident = FTable->IdentParNumeroStrict(numero);
    }
    AFormatter->WriteLongWord(ident);
}

// Mirror of EcrireValeur. The destination is assigned last, so a missing table or an unknown ident
// raises an exception and leaves the previous value in memory untouched.
void TSerialisateurNumeroArticle::LireValeur(void* AAdresse, IFormatter* AFormatter, bool)
{
    Cardinal ident = 0;
    AFormatter->ReadLongWord(ident);
    Cardinal numero = 0;
    if (ident != 0) {
        if (!FTable)
            throw EExceptionArticleInexistant(nullptr, ident);
        numero = FTable->NumeroParIdentStrict(ident);
    }
    *static_cast<Cardinal*>(AAdresse) = numero;
}

void TSerialisateurNumeroArticle::EcrireReglages(IFormatter* AFormatter, TClasseFormat)
{
    AFormatter->WriteString(NomTable(FTable));
}

// Binding happens here, while the settings are read, so a name the context does not know fails
// before any value is handled.
void TSerialisateurNumeroArticle::LireReglages(IFormatter* AFormatter, TClasseFormat)
{
    QString nom;
    AFormatter->ReadString(nom);
    FTable = NetXiDuContexte(AFormatter, nom)->Table();
}

void TSerialisateurNumeroArticle::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametreCardinal::TracerInfoInvocation(AFormatter);
    Bloc(AFormatter, QStringLiteral("NomTable"), NomTable(FTable));
}

// ------------------------------------------------- number and kind

TConteneurParametre* TSerialisateurNumeroEtGenreArticle::CreerConteneur(const QString& ANom)
{
    // The side container for the kind exists only when a kind parameter is known. Without it
    // ConteneurVersFormateur falls back on kind 0.
    auto* c = new TConteneurNumeroEtGenreArticle(ANom);
    if (FInfoParametreGenre)
        c->FConteneurGenreArticle = FInfoParametreGenre->CreerConteneurEx();
    return c;
}

void TSerialisateurNumeroEtGenreArticle::DetruireConteneur(TConteneurParametre* AConteneur, bool ALibererValeur)
{
    if (auto* c = dynamic_cast<TConteneurNumeroEtGenreArticle*>(AConteneur)) {
        // The kind's container is released by the serialiser information that created it, and
        // before the base class disposes of the outer container. The exchange clears the pointer
        // first, so the outer container never holds a freed address.
        if (c->FConteneurGenreArticle && FInfoParametreGenre)
            FInfoParametreGenre->DetruireConteneurEx(std::exchange(c->FConteneurGenreArticle, nullptr), ALibererValeur);
    }
    TSerialisateurParametreCardinal::DetruireConteneur(AConteneur, ALibererValeur);
}

// Walks FChemin from its last element down to element 0, the kind itself, and copies the kind
// beside the number. For a 16-byte parameter holding a one-byte kind at offset 8, 8 + 1 fits in 16
// and the address moves on by 8; an offset of 16 would give 17 and raise ERangeError. A path of
// one element skips the loop, the kind then being the parameter itself.
void TSerialisateurNumeroEtGenreArticle::LireAutresParametresSurPile(TTrameAppel& ATrame,
                                                                      TConteneurParametre* AConteneur)
{
    auto* c = dynamic_cast<TConteneurNumeroEtGenreArticle*>(AConteneur);
    if (!c || !c->FConteneurGenreArticle || FChemin.Nombre() == 0 || !FInfoParametreGenre)
        return;
    // The last element is a parameter of the call, each earlier one a field
    // inside the previous value: every step stays inside its value.
    TInfoParametreServiceInvocable* dernier = FChemin[FChemin.Nombre() - 1];
    auto* adresse = static_cast<uint8_t*>(dernier->GetAdresseValeurSurPile(ATrame));
    int32_t taille = dernier->TailleMemoireEx();
    for (int32_t i = FChemin.Nombre() - 2; i >= 0; --i) {
        TInfoParametreServiceInvocable* e = FChemin[i];
        const int32_t tailleChamp = e->TailleMemoireEx();
        if (!adresse || e->FOffset < 0 || tailleChamp < 0 || int64_t(e->FOffset) + tailleChamp > taille)
            throw ERangeError(QStringLiteral("Genre d'article hors de sa valeur"));
        adresse += e->FOffset;
        taille = tailleChamp;
    }
    if (!adresse)
        return;
    FInfoParametreGenre->CopierMemoireEx(adresse, c->FConteneurGenreArticle->FAdresseValeur, false);
}

// Kinds index FTables directly, so with 3 tables kinds 0 to 2 are accepted and 3 raises
// ERangeError. A null result is legal and means that numbers of this kind travel untranslated.
TXiClientServeur_* TSerialisateurNumeroEtGenreArticle::TableDuGenre(uint8_t AGenre) const
{
    if (AGenre >= FTables.size())
        throw ERangeError(QStringLiteral("Genre d'article %1 hors limites").arg(AGenre));
    return FTables[AGenre];
}

void TSerialisateurNumeroEtGenreArticle::ConteneurVersFormateur(TConteneurParametre* AConteneur,
                                                                IFormatter* AFormatter, bool)
{
    auto* c = dynamic_cast<TConteneurNumeroEtGenreArticle*>(AConteneur);
    uint8_t genre = 0;
    if (c && c->FConteneurGenreArticle && c->FConteneurGenreArticle->FAdresseValeur)
        genre = *static_cast<const uint8_t*>(c->FConteneurGenreArticle->FAdresseValeur);
    // The table lookup and the translation both come before the first write, so an invalid kind or
    // an unknown number leaves nothing half written in the formatter.
    Cardinal valeur = *static_cast<const Cardinal*>(AConteneur->FAdresseValeur);
    if (TXiClientServeur_* table = TableDuGenre(genre))
        valeur = table->IdentParNumeroStrict(valeur);
    AFormatter->WriteByte(genre);
    AFormatter->WriteLongWord(valeur);
}

void TSerialisateurNumeroEtGenreArticle::FormateurVersConteneur(TConteneurParametre* AConteneur,
                                                                IFormatter* AFormatter, bool)
{
    // Kind byte first, then the value, in the order ConteneurVersFormateur writes them. The kind
    // only selects the table here; it is not stored in the container.
    uint8_t genre = 0;
    Cardinal valeur = 0;
    AFormatter->ReadByte(genre);
    AFormatter->ReadLongWord(valeur);
    if (TXiClientServeur_* table = TableDuGenre(genre))
        valeur = table->NumeroParIdentStrict(valeur);
    *static_cast<Cardinal*>(AConteneur->FAdresseValeur) = valeur;
}

void TSerialisateurNumeroEtGenreArticle::EcrireReglages(IFormatter* AFormatter, TClasseFormat)
{
    AFormatter->WriteLongInt(FChemin.Nombre());
    for (int32_t i = 0; i < FChemin.Nombre(); ++i)
        FChemin[i]->Serialiser(AFormatter, TFSJustePourTailleMemoire::Format());
    AFormatter->WriteLongInt(int32_t(FTables.size()));
    // A null table is written as an empty name instead of being skipped, since the position in the
    // list is the kind: tables {null, A, B} must come back with A at kind 1.
    for (TXiClientServeur_* t : FTables)
        AFormatter->WriteString(t ? TSerialisateurNumeroArticle::NomTable(t) : QString());
}

void TSerialisateurNumeroEtGenreArticle::LireReglages(IFormatter* AFormatter, TClasseFormat)
{
    // Emptying the path may free its elements, and FInfoParametreGenre points at one of them, so
    // it is cleared as well and set again only once the new path is complete.
    FChemin.Vider();
    FChemin.FProprietaireInfoParametres = true;
    FInfoParametreGenre = nullptr;
    const int32_t n = LireCompte(AFormatter, 1);
    for (int32_t i = 0; i < n; ++i) {
        auto* e = new TInfoParametreServiceInvocable;
        // The element joins the owning list before it is read, so that it already has an owner if
        // Deserialiser throws.
        FChemin.FInfoParametres.push_back(e);
        e->Deserialiser(AFormatter, TFSJustePourTailleMemoire::Format());
    }
    if (n > 0)
        FInfoParametreGenre = FChemin[0];
    // Four bytes is the minimum counted for each table name. The separate limit of 256 follows
    // from the kind being one byte: no higher position could be selected.
    const int32_t nombreTables = LireCompte(AFormatter, 4);
    if (nombreTables > NombreMaximalTables)
        throw EReadError(SReadError);
    FTables.assign(std::size_t(nombreTables), nullptr);
    for (TXiClientServeur_*& t : FTables) {
        QString nom;
        AFormatter->ReadString(nom);
        if (!nom.isEmpty())
            t = TSerialisateurNumeroArticle::NetXiDuContexte(AFormatter, nom)->Table();
    }
}

void TSerialisateurNumeroEtGenreArticle::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametreCardinal::TracerInfoInvocation(AFormatter);
    QStringList noms;
    // Goes from the outermost value inwards, so a field Genre inside a parameter Article is traced
    // as "Article.Genre".
    for (int32_t i = FChemin.Nombre() - 1; i >= 0; --i)
        noms << FChemin[i]->FNom;
    Bloc(AFormatter, QStringLiteral("InfoParametreGenre"), noms.join(QLatin1Char('.')));
    AFormatter->BeginWriteBlock(QStringLiteral("Tables"));
    for (TXiClientServeur_* t : FTables)
        Bloc(AFormatter, QStringLiteral("Table"), t ? TSerialisateurNumeroArticle::NomTable(t) : QStringLiteral("NIL"));
    AFormatter->EndWriteBlock();
}

// ---------------------------------------------------------------- article

void TSerialisateurArticle::CopierMemoire(const void* ASource, void* ADestination, bool)
{
    if (ASource == ADestination)
        return;
    // The table's own copy function takes precedence over the raw copy, which is used when no
    // table is bound or its description supplies none. ReinitialiserMemoire chooses in the same
    // way.
    if (FTable && FTable->Description().FCopier)
        FTable->Description().FCopier(ASource, ADestination);
    else
        TSerialisateurParametreRaw::CopierMemoire(ASource, ADestination, false);
}

void TSerialisateurArticle::ReinitialiserMemoire(void* AValeur, bool)
{
    if (FTable && FTable->Description().FEffacer)
        FTable->Description().FEffacer(AValeur, true);
    else
        TSerialisateurParametreRaw::ReinitialiserMemoire(AValeur, false);
}

// Converts the in-memory record into a temporary container, then writes that container. The
// conversion reports failure through r, which has to be tested before writing, or a record that
// failed to convert would be sent.
void TSerialisateurArticle::ConteneurVersFormateur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool)
{
    if (!FNetXi)
        throw EInvalidCast(QStringLiteral("Table d'article inconnue"));
    std::unique_ptr<TConteneurParametre> stocke = FNetXi->NouveauConteneur();
    IPtr<IResultat> r;
    FNetXi->ConvertirDepuisArticle(AConteneur->FAdresseValeur, stocke.get(), false, 0, r);
    if (r && r->EstErreur())
        throw EResultat(r.get());
    FNetXi->EcrireArticleStocke(AFormatter, stocke.get());
}

void TSerialisateurArticle::FormateurVersConteneur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool)
{
    if (!FNetXi)
        throw EInvalidCast(QStringLiteral("Table d'article inconnue"));
    std::unique_ptr<TConteneurParametre> stocke = FNetXi->NouveauConteneur();
    // The stored form is read in full before conversion, so a read error leaves the caller's
    // record as it was.
    FNetXi->LireArticleStocke(AFormatter, stocke.get());
    IPtr<IResultat> r;
    FNetXi->ConvertirVersArticle(stocke.get(), AConteneur->FAdresseValeur, false, r);
    if (r && r->EstErreur())
        throw EResultat(r.get());
}

void TSerialisateurArticle::EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TSerialisateurParametreRaw::EcrireReglages(AFormatter, AFormat);
    // When only FTable was set, the matching item is looked up now and kept in FNetXi, which
    // ConteneurVersFormateur requires. Settings must therefore be written before values.
    if (!FNetXi && FTable)
        FNetXi = TSerialisateurNumeroArticle::NetXiDuContexte(AFormatter, TSerialisateurNumeroArticle::NomTable(FTable));
    AFormatter->WriteString(FNetXi ? FNetXi->Nom() : QString());
}

void TSerialisateurArticle::LireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TSerialisateurParametreRaw::LireReglages(AFormatter, AFormat);
    QString nom;
    AFormatter->ReadString(nom);
    FNetXi = TSerialisateurNumeroArticle::NetXiDuContexte(AFormatter, nom);
    FTable = FNetXi->Table();
    // The memory is the local table's record, whatever size the peer announced.
    const int32_t taille = FTable->Description().FTailleEnregistrement;
    if (taille != TailleMemoire())
        throw EReadError(SReadError);
}

void TSerialisateurArticle::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametreRaw::TracerInfoInvocation(AFormatter);
    Bloc(AFormatter, QStringLiteral("NomNetTable"), FNetXi ? FNetXi->Nom() : QString());
}

// Each line repeats the class and parent given to SORV_CLASSE in the header, and the two must
// agree.
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreCardinal, TSerialisateurParametre)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurNumeroArticle, TSerialisateurParametreCardinal)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurNumeroEtGenreArticle, TSerialisateurParametreCardinal)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurArticle, TSerialisateurParametreRaw)

void RegisterUsersBaseSerialisers()
{
    DeclarerMetaInfoClasse(TSerialisateurArticle::Classe());
    DeclarerMetaInfoClasse(TSerialisateurNumeroArticle::Classe());
    DeclarerMetaInfoClasse(TSerialisateurNumeroEtGenreArticle::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreCardinal::Classe());
}

} // namespace sorv

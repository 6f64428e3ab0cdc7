/*
 * Describes the methods of a service closely enough to find their arguments in a call frame, to
 * copy, reset and free them, and to write them to or read them from a formatter. The builder
 * derives this from type information: it picks a serialiser for each type and lays the arguments
 * out in the frame. Containers hold values outside the frame while serialisers work on them.
 * Descriptions can themselves be streamed, but one that was read loses its declaration, and the
 * registry answers it with the local description, provided both serialise to the same bytes.
 */
#include "core/invoke/InfoServiceInvocable.h"

#include "core/types/AttributsRTTI.h"
#include "core/object/ClasseFinalisable.h"

#include <QHash>

#include <cstring>
#include <mutex>

namespace sorv {

SORV_DEFINIR_CLASSE(EInfoServiceInvocable, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TConteneurParametre, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFSJustePourTailleMemoire, TFSComplet, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TSerialisateurParametre, TObjetSerialisable, nullptr, nullptr)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreRaw, TSerialisateurParametre)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreString, TSerialisateurParametre)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreWideString, TSerialisateurParametreString)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreInterface, TSerialisateurParametre)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreObject, TSerialisateurParametre)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreRecord, TSerialisateurParametre)
SORV_DEFINIR_CLASSE(TSerialisateurParametreTableau, TSerialisateurParametre, nullptr, nullptr)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreTableauTailleFixe, TSerialisateurParametreTableau)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreTableauDynamique, TSerialisateurParametreTableau)
SORV_DEFINIR_CLASSE_SERIALISABLE(TSerialisateurParametreTableauOuvert, TSerialisateurParametreTableau)
SORV_DEFINIR_CLASSE(TInfoParametreServiceInvocable, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInfoMethodeServiceInvocable, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInfoServiceInvocable, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInfoServiceInvocableAuto, TInfoServiceInvocable, nullptr, nullptr)

namespace {

const QString STrameInvalide = QStringLiteral("Trame d'appel : accès hors de la trame (%d, %d octets)");
const QString SReferenceInvalide = QStringLiteral("Trame d'appel : référence invalide à l'offset %d");
const QString SDescriptionRefusee =
    QStringLiteral("Description de service invocable refusée : %s ne correspond à aucune description locale");
const QString STranstypage = QStringLiteral("Transtypage d'interface non supporté");

// The largest size a serialiser read from a stream may announce.
constexpr int32_t TailleMaximaleValeur = int32_t(TBinaryFormatter::TailleMaximale);

// The Bloc helpers write one named value for the traces. The settings that are read back go out as
// bare values without names, so block names matter to traces only.
void BlocTexte(IFormatter* f, const QString& nom, const QString& v)
{
    f->BeginWriteBlock(nom);
    f->WriteString(v);
    f->EndWriteBlock();
}

void BlocEntier(IFormatter* f, const QString& nom, int32_t v)
{
    f->BeginWriteBlock(nom);
    f->WriteLongInt(v);
    f->EndWriteBlock();
}

void BlocBooleen(IFormatter* f, const QString& nom, bool v)
{
    f->BeginWriteBlock(nom);
    f->WriteBoolean(v);
    f->EndWriteBlock();
}

int32_t LireEntier(IFormatter* f)
{
    int32_t v = 0;
    f->ReadLongInt(v);
    return v;
}

// A count read from a stream: not negative, and each item takes at least
// `octetsMin` bytes of what is left.
int32_t LireCompte(IFormatter* f, int64_t octetsMin)
{
    const int32_t n = LireEntier(f);
    TStream* flux = f->GetFlux();
    // The product is taken in 64 bits so that a large count cannot wrap. With 18 bytes per item
    // and 100 bytes left, 5 items pass (90) and 6 are refused (108). Without a stream only the
    // sign is checked.
    if (n < 0 || (flux && int64_t(n) * octetsMin > flux->Restant()))
        throw EReadError(SReadError);
    return n;
}

int32_t LireTaille(IFormatter* f)
{
    const int32_t n = LireEntier(f);
    // This bounds a size in memory, not a number of bytes to come, so it is held to a fixed cap
    // rather than compared with what the stream has left.
    if (n < 0 || n > TailleMaximaleValeur)
        throw EReadError(SReadError);
    return n;
}

IPtr<ISerialisateurParametre> LireSerialisateur(IFormatter* f, TClasseFormat format)
{
    IPtr<IInterface> o;
    f->ReadObjet(format, o);
    // No object is a valid answer, since a parameter may have no serialiser. An object that is
    // there but is not a serialiser is an error.
    if (!o)
        return {};
    IPtr<ISerialisateurParametre> s = Query<ISerialisateurParametre>(o);
    if (!s)
        throw EIntfCastError(STranstypage);
    return s;
}

void TracerSerialisateur(ISerialisateurParametre* s, IFormatter* f)
{
    // A null serialiser, or one not derived from TSerialisateurParametre, writes nothing and
    // leaves the caller's block empty.
    if (auto* t = dynamic_cast<TSerialisateurParametre*>(s))
        t->TracerInfoInvocation(f);
}

bool MemeNom(const QString& a, const QString& b)
{
    return TBaseComparer::ComparerLocale(a, b, true) == 0;
}

std::size_t Blocs(int32_t octets)
{
    // Rounds up to whole units and gives at least one. With a unit of 16 bytes, 0 and 16 give 1
    // block and 17 gives 2.
    return (std::size_t(std::max(octets, 1)) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
}

} // namespace

// ------------------------------------------------------------------ frame

TTrameAppel::TTrameAppel(int32_t ATaille)
{
    // The 8 bytes before the arguments are required even when there are none. The upper limit is
    // the one the builder puts on a method's arguments, 65535, plus those 8.
    if (ATaille < 8 || ATaille > 65535 + 8)
        throw ERangeError(Format(STrameInvalide, {0, ATaille}));
    FOctets.resize(ATaille);
    // Zero is also the null handle, so an address cell that was never filled reads as a null
    // pointer.
    std::memset(FOctets.data(), 0, std::size_t(ATaille));
}

void TTrameAppel::Verifier(int32_t AOffset, int32_t ATaille) const
{
    // The sum is made in 64 bits so that a large offset cannot wrap round and pass. A range ending
    // exactly at the end of the frame is accepted.
    if (AOffset < 0 || ATaille < 0 || int64_t(AOffset) + ATaille > FOctets.size())
        throw ERangeError(Format(STrameInvalide, {AOffset, ATaille}));
}

void* TTrameAppel::Zone(int32_t AOffset, int32_t ATaille)
{
    Verifier(AOffset, ATaille);
    return FOctets.data() + AOffset;
}

uint32_t TTrameAppel::LireCellule(int32_t AOffset) const
{
    Verifier(AOffset, 4);
    uint32_t v;
    // Copied byte by byte through memcpy because nothing requires an offset to be a multiple of 4.
    std::memcpy(&v, FOctets.data() + AOffset, 4);
    return v;
}

void TTrameAppel::EcrireCellule(int32_t AOffset, uint32_t AValeur)
{
    Verifier(AOffset, 4);
    std::memcpy(FOctets.data() + AOffset, &AValeur, 4);
}

void* TTrameAppel::Adresse(int32_t AOffset) const
{
    // A cell has 4 bytes and a pointer may have 8, so the cell holds a handle instead: the
    // position in FAdresses counted from 1, with 0 for null. Handle 1 gives FAdresses[0].
    const uint32_t h = LireCellule(AOffset);
    if (h == 0)
        return nullptr;
    // Cells can also be written as plain numbers, so a handle is checked against the table before
    // it is used as an index.
    if (h > uint32_t(FAdresses.size()))
        throw ERangeError(Format(SReferenceInvalide, {AOffset}));
    return const_cast<void*>(FAdresses[h - 1]);
}

void TTrameAppel::SetAdresse(int32_t AOffset, const void* AAdresse)
{
    // Checked before the append, so that a refused offset leaves no stray entry in FAdresses.
    Verifier(AOffset, 4);
    uint32_t h = 0;
    if (AAdresse) {
        // A new address is appended even if the cell already had a handle. Older entries keep
        // their positions, so handles stored in other cells stay right.
        FAdresses.append(AAdresse);
        h = uint32_t(FAdresses.size());
    }
    EcrireCellule(AOffset, h);
}

void* TTrameAppel::ZoneResultat(int32_t ATaille)
{
    // Up to 4 bytes the result lies in cell 0 of the frame; a larger one goes to the register
    // area, and one that does not fit there is refused. A negative size is caught by Zone.
    if (ATaille <= 4)
        return Zone(0, ATaille);
    if (ATaille > int32_t(sizeof FRegistres))
        throw ERangeError(Format(STrameInvalide, {0, ATaille}));
    return FRegistres;
}

// ------------------------------------------------------------- containers

TConteneurParametre::TConteneurParametre(const QString& ANom, int32_t ATailleValeur)
    : FNom(ANom), FValeur(new std::max_align_t[Blocs(ATailleValeur)])
{
    // Every byte, padding included: value-initialising max_align_t leaves
    // the bytes between its members as they were.
    std::memset(static_cast<void*>(FValeur.get()), 0, Blocs(ATailleValeur) * sizeof(std::max_align_t));
    // Whole max_align_t blocks make this address suitably aligned for ordinary types. String,
    // interface and object containers construct nothing here: their serialisers take the zeroed
    // bytes as the empty value.
    FAdresseValeur = FValeur.get();
}

TConteneurParametre::~TConteneurParametre() = default;

TConteneurParametreRecord::~TConteneurParametreRecord()
{
    // Entries may be null, for fields without a serialiser. Deleting a container frees bytes only
    // and does not end the value in them, so that value must have been reset beforehand, as
    // DetruireConteneur does.
    for (TConteneurParametre* c : FConteneursChamps)
        delete c;
}

TConteneurParametreTableau::~TConteneurParametreTableau()
{
    delete FConteneurElement;
}

// ------------------------------------------------------------ serialisers

void TFSJustePourTailleMemoire::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    // An object that supports the short form writes itself that way, and any other gets the
    // complete format. The last argument gives the direction: false writes, true reads.
    if (IPtr<IFSJustePourTailleMemoire> j = Query<IFSJustePourTailleMemoire>(AObjet))
        j->SerialiserTailleMemoire(AFormatter, this, false);
    else
        TFSComplet::Serialiser(AObjet, AFormatter);
}

void TFSJustePourTailleMemoire::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    // The same choice as in Serialiser. Writer and reader must come to the same answer for an
    // object, or the reader would expect the wrong form.
    if (IPtr<IFSJustePourTailleMemoire> j = Query<IFSJustePourTailleMemoire>(AObjet))
        j->SerialiserTailleMemoire(AFormatter, this, true);
    else
        TFSComplet::Deserialiser(AObjet, AFormatter);
}

void TSerialisateurParametre::DetruireConteneur(TConteneurParametre* AConteneur, bool ALibererValeur)
{
    if (!AConteneur)
        return;
    // The reset must come first: it is what drops the string or interface reference held in the
    // container's raw bytes, which the delete knows nothing about.
    ReinitialiserMemoire(AConteneur->FAdresseValeur, ALibererValeur);
    delete AConteneur;
}

void TSerialisateurParametre::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The trace format is for writing only, and Deserialiser has no branch for it. A null format
    // counts as an ordinary one.
    if (AFormat && AFormat->InheritsFrom(TFSTraceInfoInvocation::Classe()))
        TracerInfoInvocation(AFormatter);
    else
        EcrireReglages(AFormatter, AFormat);
}

void TSerialisateurParametre::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    LireReglages(AFormatter, AFormat);
}

void TSerialisateurParametre::TracerInfoInvocation(IFormatter* AFormatter)
{
    // Derived classes call this before adding their own blocks, so a serialiser's trace opens with
    // its class name.
    BlocTexte(AFormatter, QStringLiteral("Classe"), ClassName());
}

// Raw

TConteneurParametre* TSerialisateurParametreRaw::CreerConteneur(const QString& ANom)
{
    return new TConteneurParametre(ANom, FTaille);
}

void TSerialisateurParametreRaw::CopierMemoire(const void* ASource, void* ADestination, bool)
{
    // memcpy may not be given overlapping memory, so copying a value onto itself is skipped.
    if (ASource != ADestination)
        std::memcpy(ADestination, ASource, std::size_t(FTaille));
}

void TSerialisateurParametreRaw::ReinitialiserMemoire(void* AValeur, bool)
{
    std::memset(AValeur, 0, std::size_t(FTaille));
}

void TSerialisateurParametreRaw::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool)
{
    // The bytes are passed on as they lie in memory, with no change of byte order.
    AFormatter->WriteBuffer(AAdresse, FTaille);
}

void TSerialisateurParametreRaw::LireValeur(void* AAdresse, IFormatter* AFormatter, bool)
{
    // A C++ bool may only hold 0 or 1, so the byte read is normalised before it is stored: a 5 in
    // the stream becomes 1.
    if (FBooleen) {
        uint8_t octet = 0;
        AFormatter->ReadBuffer(&octet, 1);
        *static_cast<uint8_t*>(AAdresse) = octet != 0 ? 1 : 0;
        return;
    }
    AFormatter->ReadBuffer(AAdresse, FTaille);
}

void TSerialisateurParametreRaw::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametre::TracerInfoInvocation(AFormatter);
    BlocEntier(AFormatter, QStringLiteral("Taille"), FTaille);
}

void TSerialisateurParametreRaw::EcrireReglages(IFormatter* AFormatter, TClasseFormat)
{
    AFormatter->WriteLongInt(FTaille);
}

void TSerialisateurParametreRaw::LireReglages(IFormatter* AFormatter, TClasseFormat)
{
    // This size later decides how much containers allocate and how much the copies move, hence the
    // bounded read.
    FTaille = LireTaille(AFormatter);
}

// String

TConteneurParametre* TSerialisateurParametreString::CreerConteneur(const QString& ANom)
{
    return new TConteneurParametre(ANom, TailleValeur());
}

// The assignment itself lets go of the destination's former text, so the release flag has no part
// to play. Both addresses must hold a valid QString, for which zeroed container memory is
// accepted.
void TSerialisateurParametreString::CopierMemoire(const void* ASource, void* ADestination, bool)
{
    *static_cast<QString*>(ADestination) = *static_cast<const QString*>(ASource);
}

// Assigning an empty string gives up the text. Without this step the text would leak when a
// container frees its raw bytes.
void TSerialisateurParametreString::ReinitialiserMemoire(void* AValeur, bool)
{
    *static_cast<QString*>(AValeur) = QString();
}

void TSerialisateurParametreString::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool)
{
    AFormatter->WriteString(*static_cast<const QString*>(AAdresse));
}

void TSerialisateurParametreString::LireValeur(void* AAdresse, IFormatter* AFormatter, bool)
{
    AFormatter->ReadString(*static_cast<QString*>(AAdresse));
}

// Interface

TConteneurParametre* TSerialisateurParametreInterface::CreerConteneur(const QString& ANom)
{
    return new TConteneurParametre(ANom, TailleValeur());
}

// The smart pointer's assignment looks after both references, the new one and the one replaced, so
// the release flag is ignored here too.
void TSerialisateurParametreInterface::CopierMemoire(const void* ASource, void* ADestination, bool)
{
    *static_cast<IPtr<IInterface>*>(ADestination) = *static_cast<const IPtr<IInterface>*>(ASource);
}

void TSerialisateurParametreInterface::ReinitialiserMemoire(void* AValeur, bool)
{
    // Drops the reference whatever the flag says: the value owns its reference, even if the object
    // lives on through others.
    static_cast<IPtr<IInterface>*>(AValeur)->reset();
}

void TSerialisateurParametreInterface::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    IInterface* i = static_cast<const IPtr<IInterface>*>(AAdresse)->get();
    // Out of place, the object itself is written, null included. In place, only its state goes
    // out, for an object the reader already has; a null then writes nothing, and LireValeur reads
    // nothing for a null, so both sides must agree on which values are null.
    if (!ASurPlace)
        AFormatter->WriteObjet(i, TFSComplet::Format());
    else if (i)
        TFSComplet::Format()->Serialiser(i, AFormatter);
}

void TSerialisateurParametreInterface::LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    auto* p = static_cast<IPtr<IInterface>*>(AAdresse);
    // In place, the pointer stays the same and only the state of the object behind it is
    // refreshed.
    if (ASurPlace) {
        if (*p)
            TFSComplet::Format()->Deserialiser(p->get(), AFormatter);
        return;
    }
    IPtr<IInterface> o;
    AFormatter->ReadObjet(TFSComplet::Format(), o);
    void* pourGuid = nullptr;
    // The stream decides which object arrives, so it is asked for the parameter's interface before
    // it is accepted. The pointer obtained serves only as proof.
    if (o && o->QueryInterface(FGuid, &pourGuid) == S_OK && pourGuid) {
        // The value is held by the object's IInterface; the query's own
        // reference is not needed beyond the check.
        o->_Release();
        *p = o;
    } else {
        // An object without the required interface does not raise an exception: the value becomes
        // null and the object is given up. The same path serves when no object was read.
        p->reset();
        AbandonnerObjetLu(o);
    }
}

void TSerialisateurParametreInterface::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametre::TracerInfoInvocation(AFormatter);
    AFormatter->BeginWriteBlock(QStringLiteral("Guid"));
    AFormatter->WriteGUID(FGuid);
    AFormatter->EndWriteBlock();
}

void TSerialisateurParametreInterface::EcrireReglages(IFormatter* AFormatter, TClasseFormat)
{
    AFormatter->WriteGUID(FGuid);
}

void TSerialisateurParametreInterface::LireReglages(IFormatter* AFormatter, TClasseFormat)
{
    AFormatter->ReadGUID(FGuid);
}

// Object

TConteneurParametre* TSerialisateurParametreObject::CreerConteneur(const QString& ANom)
{
    return new TConteneurParametre(ANom, TailleValeur());
}

void TSerialisateurParametreObject::CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst)
{
    // Values here are plain object pointers without a reference count. Copying makes both places
    // name the same object, and only the release flag says whether the destination owned the one
    // it had.
    TObject* src = *static_cast<TObject* const*>(ASource);
    auto* dst = static_cast<TObject**>(ADestination);
    // Comparing first keeps a copy of a pointer onto itself from freeing the object that is about
    // to be stored.
    if (ALibererDst && *dst != src)
        LibererObjet(*dst);
    *dst = src;
}

void TSerialisateurParametreObject::ReinitialiserMemoire(void* AValeur, bool ALibererValeur)
{
    auto* p = static_cast<TObject**>(AValeur);
    // Without the flag the pointer is merely forgotten, and the object stays with whoever owns it.
    if (ALibererValeur)
        LibererObjet(*p);
    *p = nullptr;
}

void TSerialisateurParametreObject::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    TObject* o = *static_cast<TObject* const*>(AAdresse);
    // The value holds no reference to the object, yet the formatter handles it as an interface.
    // The guard therefore covers the whole write, and the in-place read below does the same.
    const GardeSansCompte garde(o);
    if (!ASurPlace)
        AFormatter->WriteObject(o, TFSComplet::Format());
    else if (auto* i = dynamic_cast<IInterface*>(o))
        TFSComplet::Format()->Serialiser(i, AFormatter);
}

// Out of place, the former pointer is overwritten and not freed, so an object that the value owned
// must be dealt with before the call. In place, an object that is not an IInterface is left as it
// is, which mirrors EcrireValeur.
void TSerialisateurParametreObject::LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    auto* p = static_cast<TObject**>(AAdresse);
    if (ASurPlace) {
        const GardeSansCompte garde(*p);
        if (auto* i = dynamic_cast<IInterface*>(*p))
            TFSComplet::Format()->Deserialiser(i, AFormatter);
        return;
    }
    *p = AFormatter->ReadObject(TFSComplet::Format());
}

// Record

TSerialisateurParametreRecord::TSerialisateurParametreRecord(const TTypeInfo* AType)
    : FTaille(int32_t(AType->Taille)), FChamps(true)
{
    // Fields reuse the parameter description, but here FOffset counts from the start of the record
    // and not from the start of the frame.
    for (const TChampRecord& c : AType->Champs) {
        auto* p = new TInfoParametreServiceInvocable;
        p->FNom = c.Nom;
        p->FOffset = int32_t(c.Offset);
        // May be empty, for a type that has no serialiser. The loops over the fields skip such an
        // entry.
        p->FSerialisateur = CreerSerialisateurParametre(c.Type);
        FChamps.FInfoParametres.push_back(p);
    }
}

TConteneurParametre* TSerialisateurParametreRecord::CreerConteneur(const QString& ANom)
{
    auto* c = new TConteneurParametreRecord(ANom, FTaille);
    // A null is stored for a field without a serialiser so that container i goes on matching field
    // i.
    for (TInfoParametreServiceInvocable* p : FChamps.FInfoParametres)
        c->FConteneursChamps.push_back(p->FSerialisateur ? p->CreerConteneurEx() : nullptr);
    return c;
}

void TSerialisateurParametreRecord::LireAutresParametresSurPile(TTrameAppel& ATrame, TConteneurParametre* AConteneur)
{
    // With a container of another kind the cast gives null, and the loop condition then ends the
    // work without an error.
    auto* c = dynamic_cast<TConteneurParametreRecord*>(AConteneur);
    for (int32_t i = 0; c && i < FChamps.Nombre(); ++i)
        if (FChamps[i]->FSerialisateur && c->FConteneursChamps[std::size_t(i)])
            FChamps[i]->LireAutresParametresSurPileEx(ATrame, c->FConteneursChamps[std::size_t(i)]);
}

void TSerialisateurParametreRecord::EcrireAutresParametresSurPile(TTrameAppel& ATrame, TConteneurParametre* AConteneur)
{
    auto* c = dynamic_cast<TConteneurParametreRecord*>(AConteneur);
    for (int32_t i = 0; c && i < FChamps.Nombre(); ++i)
        if (FChamps[i]->FSerialisateur && c->FConteneursChamps[std::size_t(i)])
            FChamps[i]->EcrireAutresParametresSurPileEx(ATrame, c->FConteneursChamps[std::size_t(i)]);
}

void TSerialisateurParametreRecord::CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst)
{
    // The copy goes field by field, because strings and interfaces need a real assignment rather
    // than a byte copy. Padding and fields without a serialiser are therefore not carried over.
    if (ASource == ADestination)
        return;
    for (TInfoParametreServiceInvocable* p : FChamps.FInfoParametres)
        if (p->FSerialisateur)
            p->CopierMemoireEx(static_cast<const uint8_t*>(ASource) + p->FOffset,
                               static_cast<uint8_t*>(ADestination) + p->FOffset, ALibererDst);
}

void TSerialisateurParametreRecord::ReinitialiserMemoire(void* AValeur, bool ALibererValeur)
{
    // Fields without a serialiser keep their bytes. The release request goes through each field's
    // own description, which may have its own setting for it.
    for (TInfoParametreServiceInvocable* p : FChamps.FInfoParametres)
        if (p->FSerialisateur)
            p->ReinitialiserMemoireEx(static_cast<uint8_t*>(AValeur) + p->FOffset, ALibererValeur);
}

void TSerialisateurParametreRecord::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    // Neither a field count nor names are written. The reader must have the same fields in the
    // same order, with the same ones skipped, or all that follows is read from the wrong place.
    for (TInfoParametreServiceInvocable* p : FChamps.FInfoParametres)
        if (auto* s = dynamic_cast<TSerialisateurParametre*>(p->FSerialisateur.get()))
            s->EcrireValeur(static_cast<const uint8_t*>(AAdresse) + p->FOffset, AFormatter, ASurPlace);
}

void TSerialisateurParametreRecord::LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    // Reads in the order EcrireValeur writes. If a field throws, those before it already hold
    // their new values.
    for (TInfoParametreServiceInvocable* p : FChamps.FInfoParametres)
        if (auto* s = dynamic_cast<TSerialisateurParametre*>(p->FSerialisateur.get()))
            s->LireValeur(static_cast<uint8_t*>(AAdresse) + p->FOffset, AFormatter, ASurPlace);
}

void TSerialisateurParametreRecord::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametre::TracerInfoInvocation(AFormatter);
    BlocEntier(AFormatter, QStringLiteral("Taille"), FTaille);
    AFormatter->BeginWriteBlock(QStringLiteral("InfoChamps"));
    FChamps.TracerInfoInvocation(AFormatter, TFSTraceInfoInvocation::Format());
    AFormatter->EndWriteBlock();
}

void TSerialisateurParametreRecord::GetListeInfoParametreDeNom(const QString& ANom,
                                                               TypeListeInfoParametresServiceInvocable& AListe)
{
    // Receives what is left of a dotted name once the part naming the record has been removed.
    FChamps.GetListeInfoParametreDeNom(ANom, AListe);
}

void TSerialisateurParametreRecord::SerialiserTailleMemoire(IFormatter* AFormatter, TClasseFormat, bool ALire)
{
    // The short form has the size alone, without the field descriptions that EcrireReglages adds
    // after it.
    if (ALire)
        FTaille = LireTaille(AFormatter);
    else
        AFormatter->WriteLongInt(FTaille);
}

void TSerialisateurParametreRecord::EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    AFormatter->WriteLongInt(FTaille);
    FChamps.Serialiser(AFormatter, AFormat);
}

void TSerialisateurParametreRecord::LireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    FTaille = LireTaille(AFormatter);
    FChamps.Deserialiser(AFormatter, AFormat);
}

// Arrays

TSerialisateurParametreTableau::TSerialisateurParametreTableau(ISerialisateurParametre* AElement, int32_t APas)
    : FSousParametres(true)
{
    // The element is described as a parameter named "Elements", so streaming, tracing and lookup
    // by name work as they do for ordinary parameters.
    auto* p = new TInfoParametreServiceInvocable;
    p->FNom = QStringLiteral("Elements");
    p->FPlusieursParametres = true;
    p->FSerialisateur = AElement;
    FSousParametres.FInfoParametres.push_back(p);
    // The step is the distance between elements in memory, which may exceed the element's own
    // size: three elements of 10 bytes in a 48-byte array lie 16 bytes apart. A step that is not
    // positive falls back on the element's own size.
    FPasElement = APas > 0 ? APas : (AElement ? AElement->TailleValeur() : 0);
}

ISerialisateurParametre* TSerialisateurParametreTableau::Element() const
{
    return FSousParametres[0]->FSerialisateur.get();
}

int32_t TSerialisateurParametreTableau::TailleElement() const
{
    ISerialisateurParametre* e = Element();
    // This is the element's TailleMemoire, the size that counts for the frame, whereas FPasElement
    // is the spacing used to walk through memory.
    return e ? e->TailleMemoire() : 0;
}

void TSerialisateurParametreTableau::GetListeInfoParametreDeNom(const QString& ANom,
                                                                TypeListeInfoParametresServiceInvocable& AListe)
{
    FSousParametres.GetListeInfoParametreDeNom(ANom, AListe);
}

TConteneurParametre* TSerialisateurParametreTableau::GetConteneurElement(TConteneurParametre* AConteneur)
{
    auto* c = dynamic_cast<TConteneurParametreTableau*>(AConteneur);
    // Null when the container is not an array's, or when the element has no serialiser.
    return c ? c->FConteneurElement : nullptr;
}

TConteneurParametre* TSerialisateurParametreTableau::CreerConteneurTableau(TConteneurParametreTableau* c)
{
    // One container for a single element goes with the array's own, under the name used by the
    // sub-parameter. The array's destructor deletes it.
    if (ISerialisateurParametre* e = Element())
        c->FConteneurElement = e->CreerConteneur(QStringLiteral("Elements"));
    return c;
}

void TSerialisateurParametreTableau::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametre::TracerInfoInvocation(AFormatter);
    AFormatter->BeginWriteBlock(QStringLiteral("SousParametreElements"));
    FSousParametres[0]->TracerInfoInvocation(AFormatter, TFSTraceInfoInvocation::Format());
    AFormatter->EndWriteBlock();
}

void TSerialisateurParametreTableau::EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The element's description is all that the base writes. The step is left out, and
    // LireReglages works it out again.
    FSousParametres[0]->Serialiser(AFormatter, AFormat);
}

void TSerialisateurParametreTableau::LireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    FSousParametres[0]->Deserialiser(AFormatter, AFormat);
    ISerialisateurParametre* e = Element();
    // Must follow the element's Deserialiser, because the step depends on the serialiser just
    // read. Without one it is 0.
    FPasElement = e ? e->TailleValeur() : 0;
}

// Fixed-size arrays

int32_t TSerialisateurParametreTableauTailleFixe::TailleValeur()
{
    // Multiplied in 64 bits and capped: 70000 elements of 70000 bytes give 2147483647 instead of a
    // wrapped number. This is the room the elements take in memory, step included.
    return int32_t(std::min<int64_t>(int64_t(FNombre) * FPasElement, INT32_MAX));
}

int32_t TSerialisateurParametreTableauTailleFixe::TailleMemoire()
{
    // The same product using the element's frame size: the array of three 10-byte elements spaced
    // 16 apart counts 30 here and 48 in TailleValeur.
    return int32_t(std::min<int64_t>(int64_t(FNombre) * TailleElement(), INT32_MAX));
}

TConteneurParametre* TSerialisateurParametreTableauTailleFixe::CreerConteneur(const QString& ANom)
{
    return CreerConteneurTableau(new TConteneurParametreTableau(ANom, TailleValeur()));
}

void TSerialisateurParametreTableauTailleFixe::CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst)
{
    ISerialisateurParametre* e = Element();
    // Without an element serialiser there is no known way to copy an element, so the destination
    // is left unchanged.
    if (!e || ASource == ADestination)
        return;
    // Element i starts at i times the step: with a step of 16, element 2 is at byte 32.
    for (int32_t i = 0; i < FNombre; ++i)
        e->CopierMemoire(static_cast<const uint8_t*>(ASource) + std::size_t(i) * FPasElement,
                         static_cast<uint8_t*>(ADestination) + std::size_t(i) * FPasElement, ALibererDst);
}

void TSerialisateurParametreTableauTailleFixe::ReinitialiserMemoire(void* AValeur, bool ALibererValeur)
{
    ISerialisateurParametre* e = Element();
    // The elements are reset one by one because only the element's serialiser knows what a value
    // holds and must let go.
    for (int32_t i = 0; e && i < FNombre; ++i)
        e->ReinitialiserMemoire(static_cast<uint8_t*>(AValeur) + std::size_t(i) * FPasElement, ALibererValeur);
}

void TSerialisateurParametreTableauTailleFixe::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    // No count goes out with the values. It belongs to the settings, so writer and reader must
    // already share them.
    auto* e = dynamic_cast<TSerialisateurParametre*>(Element());
    for (int32_t i = 0; e && i < FNombre; ++i)
        e->EcrireValeur(static_cast<const uint8_t*>(AAdresse) + std::size_t(i) * FPasElement, AFormatter, ASurPlace);
}

void TSerialisateurParametreTableauTailleFixe::LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    auto* e = dynamic_cast<TSerialisateurParametre*>(Element());
    for (int32_t i = 0; e && i < FNombre; ++i)
        e->LireValeur(static_cast<uint8_t*>(AAdresse) + std::size_t(i) * FPasElement, AFormatter, ASurPlace);
}

void TSerialisateurParametreTableauTailleFixe::TracerInfoInvocation(IFormatter* AFormatter)
{
    TSerialisateurParametreTableau::TracerInfoInvocation(AFormatter);
    BlocEntier(AFormatter, QStringLiteral("NombreElements"), FNombre);
}

void TSerialisateurParametreTableauTailleFixe::EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The element comes before the count, and LireReglages depends on that order: it needs the
    // step to judge the count.
    TSerialisateurParametreTableau::EcrireReglages(AFormatter, AFormat);
    AFormatter->WriteLongInt(FNombre);
}

void TSerialisateurParametreTableauTailleFixe::LireReglages(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TSerialisateurParametreTableau::LireReglages(AFormatter, AFormat);
    // The count alone may be within the cap while the array is not, so the product with the step,
    // which the base call has just set, is checked as well.
    FNombre = LireTaille(AFormatter);
    // Nested arrays multiply their sizes: the whole value keeps to the cap.
    if (int64_t(FNombre) * FPasElement > TailleMaximaleValeur)
        throw EReadError(SReadError);
}

// Dynamic arrays

void TSerialisateurParametreTableauDynamique::VerifierType() const
{
    // FType points to local type information and is not among the settings that are streamed. A
    // serialiser filled from a stream gets none from it, and is refused here before its functions
    // are called.
    if (!FType || !FType->ConstruireTableau || !Element())
        throw EInfoServiceInvocable(QStringLiteral("Tableau dynamique sans type local"));
}

TConteneurParametre* TSerialisateurParametreTableauDynamique::CreerConteneur(const QString& ANom)
{
    // Checked before the container is allocated, so a refusal leaves nothing to free.
    VerifierType();
    auto* c = new TConteneurParametreTableau(ANom, TailleValeur());
    // Zeroed bytes are not taken for an array here: the type's own function constructs one in
    // place. DetruireConteneur has the matching call.
    FType->ConstruireTableau(c->FAdresseValeur);
    return CreerConteneurTableau(c);
}

void TSerialisateurParametreTableauDynamique::DetruireConteneur(TConteneurParametre* AConteneur, bool ALibererValeur)
{
    if (!AConteneur)
        return;
    // Leaves an empty but constructed array, which the next line then destroys. It also checks
    // FType, so that pointer can be used without a further test.
    ReinitialiserMemoire(AConteneur->FAdresseValeur, ALibererValeur);
    FType->DetruireTableau(AConteneur->FAdresseValeur);
    delete AConteneur;
}

void TSerialisateurParametreTableauDynamique::CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst)
{
    VerifierType();
    // Needed for more than speed: the destination is emptied next, which would wipe the source if
    // both were the same array.
    if (ASource == ADestination)
        return;
    // The flag applies to the elements being replaced. Those copied below land in fresh places
    // with nothing to free, hence the false given to them.
    ReinitialiserMemoire(ADestination, ALibererDst);
    const std::size_t n = FType->LongueurTableau(ASource);
    FType->RedimensionnerTableau(ADestination, n);
    auto* src = static_cast<const uint8_t*>(FType->DonneesTableau(const_cast<void*>(ASource)));
    auto* dst = static_cast<uint8_t*>(FType->DonneesTableau(ADestination));
    // For object elements only the pointer is copied, so both arrays name the same objects
    // afterwards.
    for (std::size_t i = 0; i < n; ++i)
        Element()->CopierMemoire(src + i * FPasElement, dst + i * FPasElement, false);
}

void TSerialisateurParametreTableauDynamique::ReinitialiserMemoire(void* AValeur, bool ALibererValeur)
{
    VerifierType();
    const std::size_t n = FType->LongueurTableau(AValeur);
    auto* d = static_cast<uint8_t*>(FType->DonneesTableau(AValeur));
    // The elements are reset before the storage goes, since destroying the array would not free
    // objects that the elements merely point to.
    for (std::size_t i = 0; i < n; ++i)
        Element()->ReinitialiserMemoire(d + i * FPasElement, ALibererValeur);
    // Give the storage back, not just the count.
    FType->DetruireTableau(AValeur);
    // Constructed again so that the value remains a usable, empty array that can be filled or
    // destroyed.
    FType->ConstruireTableau(AValeur);
}

void TSerialisateurParametreTableauDynamique::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    VerifierType();
    const std::size_t n = FType->LongueurTableau(AAdresse);
    // Unlike a fixed-size array, the length belongs to the value and goes before the elements.
    AFormatter->WriteLongInt(int32_t(n));
    auto* e = dynamic_cast<TSerialisateurParametre*>(Element());
    auto* d = static_cast<const uint8_t*>(FType->DonneesTableau(const_cast<void*>(AAdresse)));
    for (std::size_t i = 0; e && i < n; ++i)
        e->EcrireValeur(d + i * FPasElement, AFormatter, ASurPlace);
}

void TSerialisateurParametreTableauDynamique::LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    VerifierType();
    // Empties the array before the count is read, so a bad count leaves an empty array and not the
    // old content. Object elements are forgotten and not freed, because of the false.
    ReinitialiserMemoire(AAdresse, false);
    const int32_t n = LireEntier(AFormatter);
    TStream* flux = AFormatter->GetFlux();
    // In 64 bits, and an element counts at least one byte: a count read from
    // a stream never sizes an allocation beyond what the stream can justify.
    const int64_t octets = int64_t(n) * std::max(TailleElement(), 1);
    // Caps the memory asked for at four times the size of the whole stream. With 100 bytes and
    // elements of 8, a count of 50 passes (400) and 51 is refused (408). Without a stream only the
    // sign is checked.
    if (n < 0 || (flux && octets > 4 * flux->GetSize()))
        throw EReadError(SReadError);
    if (n == 0)
        return;
    FType->RedimensionnerTableau(AAdresse, std::size_t(n));
    auto* e = dynamic_cast<TSerialisateurParametre*>(Element());
    // Fetched after the resize, which can move the elements to another address.
    auto* d = static_cast<uint8_t*>(FType->DonneesTableau(AAdresse));
    for (int32_t i = 0; e && i < n; ++i)
        e->LireValeur(d + std::size_t(i) * FPasElement, AFormatter, ASurPlace);
}

// Open arrays

TConteneurParametre* TSerialisateurParametreTableauOuvert::CreerConteneur(const QString& ANom)
{
    auto* c = new TConteneurParametreTableauOuvert(ANom, TailleValeur());
    // The pair holds the highest index, not the count. Left as zeroed bytes it would announce
    // index 0, that is one element, so it is set to its default explicitly.
    c->Paire() = TypeTableauOuvert{};
    return CreerConteneurTableau(c);
}

// Copies the pair only: the destination then points at the source's elements, which must outlive
// it.
void TSerialisateurParametreTableauOuvert::CopierMemoire(const void* ASource, void* ADestination, bool)
{
    *static_cast<TypeTableauOuvert*>(ADestination) = *static_cast<const TypeTableauOuvert*>(ASource);
}

void TSerialisateurParametreTableauOuvert::ReinitialiserMemoire(void* AValeur, bool ALibererValeur)
{
    auto* t = static_cast<TypeTableauOuvert*>(AValeur);
    ISerialisateurParametre* e = Element();
    // Elements are touched only on request, as the pair may merely point at an array that belongs
    // to someone else. Index 2 means three elements, hence the <= in the loop.
    if (ALibererValeur && e && t->PtrValeurs)
        for (int32_t i = 0; i <= t->TailleMoinsUn; ++i)
            e->ReinitialiserMemoire(static_cast<uint8_t*>(t->PtrValeurs) + std::size_t(i) * FPasElement, true);
    *t = TypeTableauOuvert{};
}

void TSerialisateurParametreTableauOuvert::EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace)
{
    const auto* t = static_cast<const TypeTableauOuvert*>(AAdresse);
    // Writes the highest index, so three elements give 2 and none gives -1. FormateurVersConteneur
    // reads the same convention.
    AFormatter->WriteLongInt(t->TailleMoinsUn);
    auto* e = dynamic_cast<TSerialisateurParametre*>(Element());
    for (int32_t i = 0; e && t->PtrValeurs && i <= t->TailleMoinsUn; ++i)
        e->EcrireValeur(static_cast<const uint8_t*>(t->PtrValeurs) + std::size_t(i) * FPasElement, AFormatter,
                        ASurPlace);
}

void TSerialisateurParametreTableauOuvert::LireValeur(void*, IFormatter*, bool)
{
    // Elements need storage of their own: only a container can hold them.
    throw EInfoServiceInvocable(QStringLiteral("Tableau ouvert lu hors d'un conteneur"));
}

void TSerialisateurParametreTableauOuvert::FormateurVersConteneur(TConteneurParametre* AConteneur,
                                                                  IFormatter* AFormatter, bool ASurPlace)
{
    auto* c = dynamic_cast<TConteneurParametreTableauOuvert*>(AConteneur);
    auto* e = dynamic_cast<TSerialisateurParametre*>(Element());
    if (!c || !e)
        throw EInfoServiceInvocable(QStringLiteral("Tableau ouvert sans conteneur ou sans élément"));
    // Must come before FStockage is reassigned: the storage is plain blocks, and replacing them
    // would not release the strings or objects lying in them.
    ReinitialiserMemoire(c->FAdresseValeur, true);
    const int32_t h = LireEntier(AFormatter);
    TStream* flux = AFormatter->GetFlux();
    // One is added in 64 bits because the highest index can be the largest int32_t. An index of -1
    // gives 0 bytes and is accepted as an empty array.
    const int64_t octets = (int64_t(h) + 1) * std::max(TailleElement(), 1);
    if (h < -1 || (flux && octets > 4 * flux->GetSize()))
        throw EReadError(SReadError);
    c->FStockage.assign(Blocs(int32_t((int64_t(h) + 1) * FPasElement)), std::max_align_t{});
    // Clears padding as well, as the container's constructor does, since the elements are read
    // into memory where no value was constructed.
    std::memset(c->FStockage.data(), 0, c->FStockage.size() * sizeof(std::max_align_t));
    TypeTableauOuvert& t = c->Paire();
    t.PtrValeurs = c->FStockage.data();
    for (int32_t i = 0; i <= h; ++i) {
        e->LireValeur(static_cast<uint8_t*>(t.PtrValeurs) + std::size_t(i) * FPasElement, AFormatter, ASurPlace);
        // Moves forward only after an element has been read. If the read of element 2 throws, the
        // pair says 1, and a later reset visits the two complete elements and not the rest.
        t.TailleMoinsUn = i;
    }
    t.TailleMoinsUn = h;
}

// Choice by kind

IPtr<ISerialisateurParametre> CreerSerialisateurParametre(const TTypeInfo* t)
{
    // An empty result means "no serialiser" and is not an error at this point. Record fields are
    // then skipped, while a parameter throws once its serialiser is needed.
    if (!t)
        return {};
    auto raw = [](std::size_t n) {
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreRaw>(int32_t(n)));
    };
    // Tested before the kinds, because only this path sets the flag that makes LireValeur
    // normalise the byte.
    if (t == TypeInfo<bool>()) {
        IPtr<TSerialisateurParametreRaw> b(New<TSerialisateurParametreRaw>(int32_t(1)));
        b->SetBooleen(true);
        return IPtr<ISerialisateurParametre>(b.get());
    }
    switch (t->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkWChar:
        // Only the width matters: the bytes are moved unchanged, so signed and unsigned types
        // share a serialiser.
        switch (t->OrdType) {
        case TOrdType::otSByte:
        case TOrdType::otUByte: return raw(1);
        case TOrdType::otSWord:
        case TOrdType::otUWord: return raw(2);
        case TOrdType::otSLong:
        case TOrdType::otULong: return raw(4);
        }
        return {};
    case TTypeKind::tkFloat:
        switch (t->FloatType) {
        case TFloatType::ftSingle: return raw(4);
        case TFloatType::ftDouble: return raw(8);
        // An extended value has 10 significant bytes, even where the native type takes more room.
        case TFloatType::ftExtended: return raw(10);
        case TFloatType::ftComp:
        case TFloatType::ftCurr: return raw(8);
        }
        return {};
    case TTypeKind::tkSet: {
        const TTypeInfo* e = t->TypeElement;
        if (!e)
            return raw(t->Taille);
        // Counts the bytes touched by the element range, from the one with the lowest value to the
        // one with the highest. Values 0 to 9 need 9/8 - 0/8 + 1 = 2 bytes, and so do 10 to 17:
        // 17/8 - 10/8 + 1 = 2.
        return raw(std::size_t(e->MaxValue / 8 - e->MinValue / 8 + 1));
    }
    case TTypeKind::tkClass:
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreObject>());
    case TTypeKind::tkWString:
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreWideString>());
    case TTypeKind::tkArray: {
        IPtr<ISerialisateurParametre> e = CreerSerialisateurParametre(t->TypeElement);
        // An array that cannot be handled by element is kept as one block of bytes. The test for
        // zero elements also protects the division that gives the step.
        if (!e || t->NombreElements == 0)
            return raw(t->Taille);
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreTableauTailleFixe>(
            int32_t(t->NombreElements), e.get(), int32_t(t->Taille / t->NombreElements)));
    }
    case TTypeKind::tkRecord:
        // Taken as one block of 16 bytes instead of field by field, so its fields have no
        // descriptions and cannot be looked up by a dotted name.
        if (t == TypeInfo<TGUID>() || t->Nom == QLatin1String("TGUID"))
            return raw(16);
        if (t->Nom == QLatin1String("TypeQuantiteViolation"))
            return raw(t->Taille);
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreRecord>(t));
    case TTypeKind::tkInterface:
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreInterface>(t->Guid));
    case TTypeKind::tkInt64:
        return raw(8);
    case TTypeKind::tkDynArray: {
        IPtr<ISerialisateurParametre> e = CreerSerialisateurParametre(t->TypeElement);
        // An element type without a serialiser is moved as raw bytes of the declared element size,
        // so the dynamic array still has a step to work with.
        if (!e)
            e = raw(t->TailleElement);
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreTableauDynamique>(t, e.get()));
    }
    case TTypeKind::tkLString:
    case TTypeKind::tkUString:
        return IPtr<ISerialisateurParametre>(New<TSerialisateurParametreString>());
    default:
        return {};
    }
}

// ---------------------------------------------------- parameter descriptions

void TypeListeInfoParametresServiceInvocable::Vider()
{
    // Lists filled by a lookup only borrow their entries from a description, so the flag decides
    // whether clearing also deletes.
    if (FProprietaireInfoParametres)
        for (TInfoParametreServiceInvocable* p : FInfoParametres)
            delete p;
    FInfoParametres.clear();
}

TInfoParametreServiceInvocable* TypeListeInfoParametresServiceInvocable::ParNom(const QString& ANom) const
{
    // The first match wins if two parameters share a name.
    for (TInfoParametreServiceInvocable* p : FInfoParametres)
        if (MemeNom(p->FNom, ANom))
            return p;
    return nullptr;
}

void TypeListeInfoParametresServiceInvocable::GetListeInfoParametreDeNom(
    const QString& ANom, TypeListeInfoParametresServiceInvocable& AListe) const
{
    // For "A.B.C" this finds A, then passes "B.C" to A's serialiser, which does the same with its
    // own list. A serialiser without sub-parameters adds nothing for the rest of the name.
    const qsizetype point = ANom.indexOf(QLatin1Char('.'));
    TInfoParametreServiceInvocable* p = ParNom(point < 0 ? ANom : ANom.left(point));
    if (!p)
        return;
    if (point >= 0)
        if (IPtr<ISerialisateurAvecSousParametres> s = Query<ISerialisateurAvecSousParametres>(p->FSerialisateur))
            s->GetListeInfoParametreDeNom(ANom.mid(point + 1), AListe);
    // Added after the nested search, so the list runs from the inside out: C, B, A.
    // GetInfoParametre relies on this when it takes the first entry.
    AListe.FInfoParametres.push_back(p);
}

void TypeListeInfoParametresServiceInvocable::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) const
{
    AFormatter->WriteLongInt(Nombre());
    for (TInfoParametreServiceInvocable* p : FInfoParametres)
        p->Serialiser(AFormatter, AFormat);
}

void TypeListeInfoParametresServiceInvocable::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // Cleared under the old ownership flag, so that a borrowing list does not delete what belongs
    // to another. Only then does the list become the owner of what it creates.
    Vider();
    FProprietaireInfoParametres = true;
    // A parameter takes at least its name's count, offset, modes, "NIL" and flags.
    const int32_t n = LireCompte(AFormatter, 4 + 4 + 1 + 7 + 2);
    for (int32_t i = 0; i < n; ++i) {
        auto* p = new TInfoParametreServiceInvocable;
        // Put in the list before it is read, so that the list still owns it if Deserialiser
        // throws.
        FInfoParametres.push_back(p);
        p->Deserialiser(AFormatter, AFormat);
    }
}

void TypeListeInfoParametresServiceInvocable::TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat) const
{
    for (TInfoParametreServiceInvocable* p : FInfoParametres) {
        AFormatter->BeginWriteBlock(QStringLiteral("Parametre"));
        p->TracerInfoInvocation(AFormatter, AFormat);
        AFormatter->EndWriteBlock();
    }
}

void TInfoParametreServiceInvocable::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) const
{
    // This order is the stream format, and Deserialiser repeats it. The smallest size of an entry,
    // used to check the count in the list's Deserialiser, comes from these fields and must change
    // with them.
    AFormatter->WriteString(FNom);
    AFormatter->WriteLongInt(FOffset);
    AFormatter->WriteByte(FModes.Octets[0]);
    AFormatter->WriteObjet(FSerialisateur.get(), AFormat);
    AFormatter->WriteBoolean(FNePasLibererLaValeur);
    AFormatter->WriteBoolean(FPlusieursParametres);
}

void TInfoParametreServiceInvocable::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    AFormatter->ReadString(FNom);
    FOffset = LireEntier(AFormatter);
    AFormatter->ReadByte(FModes.Octets[0]);
    FSerialisateur = LireSerialisateur(AFormatter, AFormat);
    AFormatter->ReadBoolean(FNePasLibererLaValeur);
    AFormatter->ReadBoolean(FPlusieursParametres);
}

void TInfoParametreServiceInvocable::TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat) const
{
    BlocTexte(AFormatter, QStringLiteral("Classe"), ClassName());
    BlocTexte(AFormatter, QStringLiteral("Nom"), FNom);
    BlocEntier(AFormatter, QStringLiteral("Offset"), FOffset);
    AFormatter->BeginWriteBlock(QStringLiteral("Modes"));
    AFormatter->WriteTypeInfo(&FModes, TypeInfo<TypeModesParametre>());
    AFormatter->EndWriteBlock();
    AFormatter->BeginWriteBlock(QStringLiteral("Serialisateur"));
    // A parameter without a serialiser gets an empty block here.
    TracerSerialisateur(FSerialisateur.get(), AFormatter);
    AFormatter->EndWriteBlock();
    BlocBooleen(AFormatter, QStringLiteral("NePasLibererLaValeur"), FNePasLibererLaValeur);
    BlocBooleen(AFormatter, QStringLiteral("PlusieursParametres"), FPlusieursParametres);
}

ISerialisateurParametre* TInfoParametreServiceInvocable::Serialisateur() const
{
    // The Ex methods reach the serialiser through here, so a parameter of an unsupported type
    // fails with its name in the message and not on a null pointer. TailleMemoireEx is the
    // exception.
    if (!FSerialisateur)
        throw EInfoServiceInvocable(Format(QStringLiteral("Le paramètre %s n'a pas de sérialisateur"), {FNom}));
    return FSerialisateur.get();
}

void* TInfoParametreServiceInvocable::GetAdresseValeurSurPile(TTrameAppel& ATrame) const
{
    // Only a value that its serialiser keeps inline and that is not passed by reference lies in
    // the frame itself. Otherwise the cell holds a handle, which is also assumed when there is no
    // serialiser.
    const bool enLigne = FSerialisateur && FSerialisateur->ValeurEnLigne();
    if (FModes.Contient(TypeModeParametre::mpParReference) || !enLigne)
        return ATrame.Adresse(FOffset);
    return ATrame.Zone(FOffset, TailleSurPile());
}

void TInfoParametreServiceInvocable::SetAdresseValeurSurPile(TTrameAppel& ATrame, const void* AAdresse) const
{
    // Meant for cells that hold a handle. On an inline value it would overwrite the first 4 bytes
    // of the value.
    ATrame.SetAdresse(FOffset, AAdresse);
}

bool TInfoParametreServiceInvocable::RetourSurPlace() const
{
    // The comparison is exact: a var parameter is in and out too, but also by reference, and does
    // not qualify.
    return FModes == TypeModesParametre{TypeModeParametre::mpEntrant, TypeModeParametre::mpSortant};
}

int32_t TInfoParametreServiceInvocable::TailleSurPile() const
{
    // Rounds up to whole 4-byte cells: 1 gives 4, 4 stays 4, 10 gives 12.
    return (TailleMemoireEx() + 3) & ~3;
}

TConteneurParametre* TInfoParametreServiceInvocable::CreerConteneurEx() const
{
    return Serialisateur()->CreerConteneur(FNom);
}

void TInfoParametreServiceInvocable::LireAutresParametresSurPileEx(TTrameAppel& ATrame, TConteneurParametre* c) const
{
    Serialisateur()->LireAutresParametresSurPile(ATrame, c);
}

void TInfoParametreServiceInvocable::EcrireAutresParametresSurPileEx(TTrameAppel& ATrame, TConteneurParametre* c) const
{
    Serialisateur()->EcrireAutresParametresSurPile(ATrame, c);
}

void TInfoParametreServiceInvocable::CopierMemoireEx(const void* ASource, void* ADestination, bool ALibererDst) const
{
    // The release request passes through Liberer, so the parameter has its say before the
    // serialiser frees anything. Record fields come through here as well, which applies this at
    // each level of nesting.
    Serialisateur()->CopierMemoire(ASource, ADestination, Liberer(ALibererDst));
}

void TInfoParametreServiceInvocable::ReinitialiserMemoireEx(void* AValeur, bool ALibererValeur) const
{
    Serialisateur()->ReinitialiserMemoire(AValeur, Liberer(ALibererValeur));
}

void TInfoParametreServiceInvocable::DetruireConteneurEx(TConteneurParametre* c, bool ALibererValeur) const
{
    Serialisateur()->DetruireConteneur(c, Liberer(ALibererValeur));
}

void TInfoParametreServiceInvocable::ConteneurVersFormateurEx(TConteneurParametre* c, IFormatter* f, bool ASurPlace) const
{
    Serialisateur()->ConteneurVersFormateur(c, f, ASurPlace);
}

void TInfoParametreServiceInvocable::FormateurVersConteneurEx(TConteneurParametre* c, IFormatter* f, bool ASurPlace) const
{
    Serialisateur()->FormateurVersConteneur(c, f, ASurPlace);
}

int32_t TInfoParametreServiceInvocable::TailleMemoireEx() const
{
    // Gives 0 without a serialiser instead of throwing, because the builder asks for the size even
    // when the type may not be supported.
    return FSerialisateur ? FSerialisateur->TailleMemoire() : 0;
}

// ------------------------------------------------------- method descriptions

int32_t TInfoMethodeServiceInvocable::CreerInfoParametres(int32_t ANombre)
{
    // Returns the index of the first entry added. The new entries are blank, and the caller fills
    // them in.
    const int32_t premier = FInfoParametres.Nombre();
    for (int32_t i = 0; i < ANombre; ++i)
        FInfoParametres.FInfoParametres.push_back(new TInfoParametreServiceInvocable);
    return premier;
}

void TInfoMethodeServiceInvocable::NoterParametreInterface()
{
    // The interface takes the next free cell, and offsets count the 8 bytes before the arguments.
    // It is at 8 when nothing precedes it, and at 12 when a hidden result argument already took
    // the first cell.
    FOffsetInterface = FTaillePile + 8;
    FTaillePile += 4;
}

TInfoParametreServiceInvocable* TInfoMethodeServiceInvocable::GetIEmeInfoParametre(int32_t APosition) const
{
    if (APosition < 0 || APosition >= FInfoParametres.Nombre())
        throw ERangeError(Format(QStringLiteral("Paramètre %d hors limites"), {APosition}));
    return FInfoParametres[APosition];
}

void TInfoMethodeServiceInvocable::GetListeInfoParametreDeNom(const QString& ANom,
                                                              TypeListeInfoParametresServiceInvocable& AListe) const
{
    AListe.Vider();
    // The entries belong to this method, so the caller's list must not delete them. The flag
    // changes only after Vider, which still has to free whatever the list owned before.
    AListe.FProprietaireInfoParametres = false;
    FInfoParametres.GetListeInfoParametreDeNom(ANom, AListe);
}

TInfoParametreServiceInvocable* TInfoMethodeServiceInvocable::GetInfoParametre(const QString& ANom) const
{
    TypeListeInfoParametresServiceInvocable l;
    GetListeInfoParametreDeNom(ANom, l);
    // The first entry is the innermost one, so "A.B" gives the description of B. The pointer
    // belongs to this method's description and must not be deleted.
    return l.Nombre() ? l[0] : nullptr;
}

IPtr<ISerialisateurParametre> TInfoMethodeServiceInvocable::GetSerialisateurParametre(const QString& ANom) const
{
    TInfoParametreServiceInvocable* p = GetInfoParametre(ANom);
    return p ? p->FSerialisateur : IPtr<ISerialisateurParametre>{};
}

void TInfoMethodeServiceInvocable::SetSerialisateurParametre(const QString& ANom, ISerialisateurParametre* s)
{
    // An unknown name is ignored without an error. Offsets and stack size are not worked out
    // again, so the replacement must take the same room in the frame.
    if (TInfoParametreServiceInvocable* p = GetInfoParametre(ANom))
        p->FSerialisateur = s;
}

void TInfoMethodeServiceInvocable::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) const
{
    // Deserialiser reads these values in the same order, and MemeDescription compares the bytes
    // they give, so a change here affects both.
    AFormatter->WriteString(FNom);
    AFormatter->WriteLongInt(FTaillePile);
    AFormatter->WriteBoolean(FResultatDansEax);
    AFormatter->WriteLongInt(FAutorisationsSpeciales);
    AFormatter->WriteLongInt(FOffsetInterface);
    FInfoParametres.Serialiser(AFormatter, AFormat);
}

void TInfoMethodeServiceInvocable::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    AFormatter->ReadString(FNom);
    FTaillePile = LireEntier(AFormatter);
    AFormatter->ReadBoolean(FResultatDansEax);
    FAutorisationsSpeciales = LireEntier(AFormatter);
    FOffsetInterface = LireEntier(AFormatter);
    FInfoParametres.Deserialiser(AFormatter, AFormat);
}

void TInfoMethodeServiceInvocable::TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat) const
{
    BlocTexte(AFormatter, QStringLiteral("Classe"), ClassName());
    BlocTexte(AFormatter, QStringLiteral("Nom"), FNom);
    BlocEntier(AFormatter, QStringLiteral("TaillePile"), FTaillePile);
    BlocBooleen(AFormatter, QStringLiteral("ResultatDansEax"), FResultatDansEax);
    BlocEntier(AFormatter, QStringLiteral("AutorisationsSpeciales"), FAutorisationsSpeciales);
    BlocEntier(AFormatter, QStringLiteral("OffsetInterface"), FOffsetInterface);
    AFormatter->BeginWriteBlock(QStringLiteral("Parametres"));
    FInfoParametres.TracerInfoInvocation(AFormatter, AFormat);
    AFormatter->EndWriteBlock();
}

// ------------------------------------------------------ service descriptions

TInfoServiceInvocable::~TInfoServiceInvocable()
{
    // Method pointers handed out earlier, such as those a concentrator keeps, end here with the
    // description.
    for (TInfoMethodeServiceInvocable* m : FMethodes)
        delete m;
}

TInfoMethodeServiceInvocable* TInfoServiceInvocable::GetInfoMethodeDIndice(int32_t AMethode)
{
    if (AMethode < 0 || AMethode >= int32_t(FMethodes.size()))
        throw ERangeError(Format(QStringLiteral("Méthode %d hors limites du service %s"), {AMethode, FNom}));
    return FMethodes[std::size_t(AMethode)];
}

TInfoMethodeServiceInvocable* TInfoServiceInvocable::GetInfoMethodeDeNom(const QString& ANom)
{
    // IInterface's methods are in the list too when the builder made it, so their names are found
    // here as well.
    for (TInfoMethodeServiceInvocable* m : FMethodes)
        if (MemeNom(m->FNom, ANom))
            return m;
    return nullptr;
}

bool TInfoServiceInvocable::SansSortie(bool AEntreeSortieCommeSortie)
{
    using M = TypeModeParametre;
    for (TInfoMethodeServiceInvocable* m : FMethodes)
        for (TInfoParametreServiceInvocable* p : m->FInfoParametres.FInfoParametres) {
            // The builder lists a result, and the HResult of a safecall method, as output
            // parameters, so one method with either makes the answer false.
            if (!p->FModes.Contient(M::mpSortant))
                continue;
            // A parameter that is both in and out counts as output only if the caller asks for it.
            if (p->FModes.Contient(M::mpEntrant) && !AEntreeSortieCommeSortie)
                continue;
            return false;
        }
    return true;
}

void TInfoServiceInvocable::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    AFormatter->WriteGUID(FGuid);
    AFormatter->WriteString(FNom);
    AFormatter->WriteLongInt(int32_t(FMethodes.size()));
    for (TInfoMethodeServiceInvocable* m : FMethodes)
        m->Serialiser(AFormatter, AFormat);
}

void TInfoServiceInvocable::Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    AFormatter->ReadGUID(FGuid);
    AFormatter->ReadString(FNom);
    // A method takes at least its name's count, four numbers, a flag and a count.
    const int32_t n = LireCompte(AFormatter, 4 + 4 * 4 + 1 + 4);
    // Methods already present are reused and the list is cut or extended to n, so a pointer
    // obtained before the call may afterwards describe another method, or be gone.
    while (int32_t(FMethodes.size()) > n) {
        delete FMethodes.back();
        FMethodes.pop_back();
    }
    while (int32_t(FMethodes.size()) < n)
        FMethodes.push_back(new TInfoMethodeServiceInvocable);
    for (TInfoMethodeServiceInvocable* m : FMethodes)
        m->Deserialiser(AFormatter, AFormat);
    // What was read is a peer's word: it drives no local proxy.
    FDeclaration = nullptr;
}

void TInfoServiceInvocable::TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat)
{
    AFormatter->BeginWriteBlock(QStringLiteral("GuidService"));
    AFormatter->WriteGUID(FGuid);
    AFormatter->EndWriteBlock();
    BlocTexte(AFormatter, QStringLiteral("NomService"), FNom);
    AFormatter->BeginWriteBlock(QStringLiteral("Methodes"));
    for (TInfoMethodeServiceInvocable* m : FMethodes) {
        AFormatter->BeginWriteBlock(QStringLiteral("Methode"));
        m->TracerInfoInvocation(AFormatter, AFormat);
        AFormatter->EndWriteBlock();
    }
    AFormatter->EndWriteBlock();
}

// ------------------------------------------------------------- the builder

namespace {

bool ResultatHorsEax(const TTypeInfo* t)
{
    // Decides between the result cell and a hidden by-reference argument. Strings, interfaces and
    // dynamic arrays use the argument whatever their size, sets and records only above 4 bytes.
    // Other kinds are not sent there even when wider than 4 bytes, since the frame has a register
    // area for those.
    switch (t->Kind) {
    case TTypeKind::tkInterface:
    case TTypeKind::tkLString:
    case TTypeKind::tkUString:
    case TTypeKind::tkWString:
    case TTypeKind::tkDynArray:
        return true;
    case TTypeKind::tkSet:
        return t->TailleEnsemble() > 4;
    case TTypeKind::tkRecord:
        return t->Taille > 4;
    default:
        return false;
    }
}

TypeModesParametre ModesDepuisDrapeaux(uint8_t d, const TTypeInfo* type, int32_t tailleMemoire)
{
    using M = TypeModeParametre;
    namespace P = DrapeauParametre;
    if (d == 0)
        return {M::mpEntrant};
    // An exact comparison: the flag on its own gives in and out without by reference, the
    // combination RetourSurPlace looks for.
    if (d == P::pfAddress)
        return {M::mpEntrant, M::mpSortant};
    // Tested before const and out, so var prevails if several flags are set.
    if (d & P::pfVar)
        return {M::mpEntrant, M::mpSortant, M::mpParReference};
    if (d & P::pfConst) {
        const bool flottant = type && type->Kind == TTypeKind::tkFloat;
        // A const value goes by reference only if it takes more than 4 bytes and is neither a
        // float nor an open array. A 12-byte record is passed by reference, while an 8-byte double
        // is copied into the frame.
        if (!(d & P::pfArray) && !flottant && tailleMemoire > 4)
            return {M::mpEntrant, M::mpParReference};
        return {M::mpEntrant};
    }
    if (d & P::pfOut)
        return {M::mpSortant, M::mpParReference};
    return {};
}

TInfoMethodeServiceInvocable* MethodeIInterface(const char* nom, int32_t taillePile)
{
    auto* m = new TInfoMethodeServiceInvocable;
    m->FNom = QString::fromLatin1(nom);
    // The size includes the interface's own cell, so 4 means no other argument. For
    // QueryInterface, 12 covers the cells at 8, 12 and 16, giving a frame of 20 bytes.
    m->FTaillePile = taillePile;
    m->FOffsetInterface = 8;
    return m;
}

} // namespace

TInfoServiceInvocableAuto::TInfoServiceInvocableAuto(const TInfoTypeInterface& AType,
                                                     const TDeclarationService* ADeclaration)
{
    using M = TypeModeParametre;
    FGuid = AType.Guid;
    FNom = AType.Nom;
    FDeclaration = ADeclaration;
    // These three must come first and in this order: callers treat methods 0 to 2 as IInterface's
    // and find declared method k at k + 3.
    FMethodes.push_back(MethodeIInterface("QueryInterface", 12));
    FMethodes.push_back(MethodeIInterface("_AddRef", 4));
    FMethodes.push_back(MethodeIInterface("_Release", 4));

    for (const TInfoTypeMethode& tm : AType.Methodes) {
        auto* m = new TInfoMethodeServiceInvocable;
        // Stored at once, so that the base class's destructor frees it if the rest of the
        // constructor throws.
        FMethodes.push_back(m);
        m->FNom = tm.Nom;
        const bool safecall = tm.Convention == TypeConventionAppel::ccSafeCall;
        const bool resultat = tm.TypeResultat != nullptr;
        // The entries are created together and filled in turn through i. A safecall method with
        // two parameters and a result has four: HResult, the two parameters, Result.
        m->CreerInfoParametres((resultat ? 1 : 0) + int32_t(tm.Parametres.size()) + (safecall ? 1 : 0));
        int32_t i = 0;
        // A safecall method returns an error code in the result cell, so its declared result
        // cannot go there and becomes a last argument, added after the loop.
        if (safecall) {
            m->FResultatDansEax = true;
            TInfoParametreServiceInvocable* h = m->FInfoParametres[i++];
            h->FNom = QStringLiteral("HResult");
            h->FModes = {M::mpSortant};
            h->FSerialisateur = New<TSerialisateurParametreRaw>(int32_t(4));
            h->FOffset = 0;
        } else if (resultat) {
            TInfoParametreServiceInvocable* r = m->FInfoParametres[i++];
            r->FNom = QStringLiteral("Result");
            r->FSerialisateur = CreerSerialisateurParametre(tm.TypeResultat);
            m->FResultatDansEax = !ResultatHorsEax(tm.TypeResultat);
            // A result in the cell is at offset 0 and takes no argument space.
            if (m->FResultatDansEax) {
                r->FModes = {M::mpSortant};
                r->FOffset = 0;
            } else {
                r->FModes = {M::mpSortant, M::mpParReference};
                // The hidden result argument comes before the interface: it takes offset 8 and
                // pushes the interface to 12. This is why the interface is placed only afterwards.
                r->FOffset = m->FTaillePile + 8;
                m->FTaillePile += 4;
            }
        }
        m->NoterParametreInterface();
        for (const TInfoTypeParametre& tp : tm.Parametres) {
            TInfoParametreServiceInvocable* p = m->FInfoParametres[i++];
            p->FNom = tp.Nom;
            IPtr<ISerialisateurParametre> s = CreerSerialisateurParametre(tp.Type);
            // In this case tp.Type is the element's type, so the serialiser just made becomes the
            // element of an open array.
            if (tp.Drapeaux & DrapeauParametre::pfArray)
                s = New<TSerialisateurParametreTableauOuvert>(s.get());
            p->FSerialisateur = s;
            // The serialiser must already be set: without it the size is 0, and a large const
            // value would not be recognised as by reference.
            p->FModes = ModesDepuisDrapeaux(tp.Drapeaux, tp.Type, p->TailleMemoireEx());
            // For a method without result taking a 4-byte and an 8-byte value, the interface is at
            // 8, the first argument at 12 and the second at 16. The stack size ends at 16, so the
            // frame has 24 bytes.
            p->FOffset = m->FTaillePile + 8;
            // By reference the argument is a single handle cell, whatever the size of the value.
            m->FTaillePile += p->FModes.Contient(M::mpParReference) ? 4 : p->TailleSurPile();
        }
        if (safecall && resultat) {
            TInfoParametreServiceInvocable* r = m->FInfoParametres[i++];
            r->FNom = QStringLiteral("Result");
            r->FSerialisateur = CreerSerialisateurParametre(tm.TypeResultat);
            // By reference even for a small result, since cell 0 is taken by the error code.
            r->FModes = {M::mpSortant, M::mpParReference};
            r->FOffset = m->FTaillePile + 8;
            m->FTaillePile += 4;
        }
        // The constructor of TTrameAppel has the same limit, so an oversized method is refused
        // when it is described and not at its first call.
        if (m->FTaillePile > 65535)
            throw EInfoServiceInvocable(
                Format(QStringLiteral("La méthode %s.%s dépasse 65535 octets d'arguments"), {FNom, m->FNom}));
    }
}

IPtr<IInfoServiceInvocable> NouvelleInfoServiceInvocable()
{
    return IPtr<IInfoServiceInvocable>(New<TInfoServiceInvocable>());
}

bool MemeDescription(IInfoServiceInvocable* A, IInfoServiceInvocable* B)
{
    // Two null descriptions count as equal, and a null never equals a real one.
    if (!A || !B)
        return A == B;
    auto octets = [](IInfoServiceInvocable* i) {
        // The stream is handed to the formatter, so its bytes are returned by value while the
        // formatter is still in scope. Comparing bytes covers whatever Serialiser writes; the
        // declaration is not written, so a description read from a stream can still match.
        auto* flux = new TMemoryStream;
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
        i->Serialiser(f.get(), TFSComplet::Format());
        return flux->Data();
    };
    return octets(A) == octets(B);
}

// ------------------------------------------------------- local descriptions

namespace {
std::mutex gMutexRegistre;
QHash<TGUID, IPtr<IInfoServiceInvocable>>* gRegistre = nullptr;

void FinaliserRegistre()
{
    std::lock_guard g(gMutexRegistre);
    // Set to null as well as deleted, so that a later Trouver finds nothing instead of freed
    // memory, and a later Enregistrer starts a new table.
    delete std::exchange(gRegistre, nullptr);
}
} // namespace

void TRegistreServicesInvocables::Enregistrer(IInfoServiceInvocable* AInfo)
{
    TGUID g;
    // Asked for before the lock is taken, so that no call into the description's GUID method is
    // made while the registry is held.
    AInfo->GetGuidService(g);
    std::lock_guard verrou(gMutexRegistre);
    if (!gRegistre) {
        gRegistre = new QHash<TGUID, IPtr<IInfoServiceInvocable>>;
        // Registered when the table is created, so no finaliser is set up for a registry that was
        // never used.
        TClasseFinalisable::Enregistrer(&FinaliserRegistre);
    }
    // A second description with the same GUID replaces the first. Holders of the earlier one keep
    // it through their own references.
    gRegistre->insert(g, IPtr<IInfoServiceInvocable>(AInfo));
}

IPtr<IInfoServiceInvocable> TRegistreServicesInvocables::Trouver(const TGUID& AGuid)
{
    std::lock_guard verrou(gMutexRegistre);
    // The copy made under the lock carries its own reference, so the description stays valid for
    // the caller even if its entry is then replaced.
    return gRegistre ? gRegistre->value(AGuid) : IPtr<IInfoServiceInvocable>{};
}

IPtr<IInfoServiceInvocable> TRegistreServicesInvocables::Accepter(IInfoServiceInvocable* ARecue)
{
    if (!ARecue)
        throw EInfoServiceInvocable(Format(SDescriptionRefusee, {QStringLiteral("NIL")}));
    TGUID g;
    ARecue->GetGuidService(g);
    IPtr<IInfoServiceInvocable> locale = Trouver(g);
    // A matching GUID is not enough: offsets, modes and serialiser settings must agree too,
    // because frames are laid out from them.
    if (!locale || !MemeDescription(locale.get(), ARecue))
        throw EInfoServiceInvocable(Format(SDescriptionRefusee, {g.ToString()}));
    // Returns the local description and not the one received. Callers must go on with this one,
    // because reading a description clears the declaration that proxies are made from.
    return locale;
}

void RegisterInvocationTypes()
{
    // The nine serialisers below are the classes defined with the serialisable macro at the top; a
    // new one belongs in both places. The two base classes, defined without that macro, are not
    // declared here.
    TSingletonMetaInfo::GetMetaInfoClasse(TFSJustePourTailleMemoire::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreRaw::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreString::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreWideString::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreInterface::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreObject::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreRecord::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreTableauTailleFixe::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreTableauDynamique::Classe());
    DeclarerMetaInfoClasse(TSerialisateurParametreTableauOuvert::Classe());
}

} // namespace sorv

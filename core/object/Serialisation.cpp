/*
 * Writes objects to a stream as a class name followed by their fields, and builds them back from
 * it. WriteObjet sends the name and leaves the fields to the format, which looks for a matching
 * interface on the object. ReadObjet and ReadObject share LireEtCreer to turn the name into a new
 * object, then have the format fill it; they differ in ownership, counted references for the first
 * and the caller for the second. Writer and reader must handle the same fields in the same order.
 * A depth count per thread bounds how far objects being read may nest.
 */
#include "core/object/Serialisation.h"

#include <optional>

namespace sorv {

SORV_DEFINIR_CLASSE(TCustomFormatSerialisation, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFSComplet, TCustomFormatSerialisation, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFSElements, TCustomFormatSerialisation, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFSTraceInfoInvocation, TCustomFormatSerialisation, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TCustomFormatter, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TObjetSerialisable, TObjetInterfacable, nullptr,
                    &TObjetSerialisable::DeclarerInstanciateurSerialisable)

namespace {
// Serves two failures: a name with no meta-information, and meta-information that creates no
// object.
const QString SMetaInfoManquante =
    QStringLiteral("Les méta-informations de nom \"%s\" sont incomplètes ou manquantes.");
const QString SNeSaitPasEcrire = QStringLiteral("%s.Write () ne sait pas écrire une donnée de type %s");
const QString SNeSaitPasLire = QStringLiteral("%s.Read () ne sait pas lire une donnée de type %s");

// Objects being read on this thread, one inside another; shared by every
// formatter, so that a reader that opens a formatter of its own still counts.
thread_local int32_t tProfondeurLecture = 0;

} // namespace

// One more level of objects being read; refuses the level past the limit.
class GardeProfondeurLecture {
public:
    GardeProfondeurLecture()
    {
        // The test comes before the increment because a constructor that throws gets no destructor
        // call; counting first would leave the level counted for the rest of the thread's life.
        if (tProfondeurLecture >= TCustomFormatter::ProfondeurMaximale)
            throw EReadError(SReadError);
        ++tProfondeurLecture;
    }
    ~GardeProfondeurLecture() { --tProfondeurLecture; }
    GardeProfondeurLecture(const GardeProfondeurLecture&) = delete;
    GardeProfondeurLecture& operator=(const GardeProfondeurLecture&) = delete;
};

// ------------------------------------------------------------------ formats

void SerialiserComplet(IInterface* AObjet, IFormatter* AFormatter, TClasseFormat AFormat, bool lire)
{
    // An object that does not answer IFSComplet has no fields written and none read.
    if (IPtr<IFSComplet> c = Query<IFSComplet>(AObjet)) {
        if (lire)
            c->Deserialiser(AFormatter, AFormat);
        else
            c->Serialiser(AFormatter, AFormat);
    }
}

void TFSComplet::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    SerialiserComplet(AObjet, AFormatter, this, false);
}

void TFSComplet::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    SerialiserComplet(AObjet, AFormatter, this, true);
}

void TFSElements::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    // The object's own element form is preferred, with the complete form as fallback. Passing this
    // as the format lets nested objects be written in the same format. Deserialiser must make the
    // same choice, or it would read fields in another layout.
    if (IPtr<IFSElements> e = Query<IFSElements>(AObjet))
        e->Serialiser(AFormatter, this);
    else
        SerialiserComplet(AObjet, AFormatter, this, false);
}

void TFSElements::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    if (IPtr<IFSElements> e = Query<IFSElements>(AObjet))
        e->Deserialiser(AFormatter, this);
    else
        SerialiserComplet(AObjet, AFormatter, this, true);
}

void TFSTraceInfoInvocation::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    // Same preference and fallback as TFSElements, for the trace form.
    if (IPtr<IFSTraceInfoInvocation> t = Query<IFSTraceInfoInvocation>(AObjet))
        t->Serialiser(AFormatter, this);
    else
        SerialiserComplet(AObjet, AFormatter, this, false);
}

// ---------------------------------------------------------------- formatter

TCustomFormatter::TCustomFormatter(const TEncodage* AEncodage, uint8_t AModeErreur, TStream* AFlux,
                                   bool ALibererFlux)
    : TObjetInterfacable(false)
    , FLibererFlux(ALibererFlux)
    , FModeErreur(AModeErreur)
    , FFlux(AFlux)
    , FEncodage(AEncodage ? AEncodage : TEncodage::UTF8())
{
    // Without a stream the formatter makes its own and must free it, whatever ALibererFlux said.
    if (!FFlux) {
        FFlux = new TMemoryStream;
        FLibererFlux = true;
    }
}

TCustomFormatter::~TCustomFormatter()
{
    if (FLibererFlux)
        delete FFlux;
}

int32_t TCustomFormatter::WriteMetaInfo(IMetaInfo* AMetaInfo)
{
    // Null is written as the name NIL, which ReadMetaInfo turns back into null; meta-information
    // really named NIL could not be told from it.
    return WriteString(AMetaInfo ? AMetaInfo->GetNom() : QStringLiteral("NIL"));
}

int32_t TCustomFormatter::ReadMetaInfo(IPtr<IMetaInfo>& AMetaInfo)
{
    QString nom;
    const int32_t n = ReadString(nom);
    if (nom == QLatin1String("NIL")) {
        AMetaInfo = nullptr;
        return n;
    }
    // An unknown name raises an error instead of giving null, so that null keeps its one meaning,
    // NIL.
    AMetaInfo = TSingletonMetaInfo::GetMetaInfoParNom(nom);
    if (!AMetaInfo)
        throw Exception(Format(SMetaInfoManquante, {nom}));
    return n;
}

void TCustomFormatter::WriteObjet(IInterface* AObjet, TClasseFormat AFormat)
{
    if (!AObjet) {
        WriteMetaInfo(nullptr);
        return;
    }
    IPtr<IAvecMetaInfoClasse> avec = Query<IAvecMetaInfoClasse>(AObjet);
    if (!avec) {
        // Writing nothing would put the stream out of step with its reader.
        throw Exception(QStringLiteral("WriteObjet : l'objet n'a pas de méta-informations de classe"));
    }
    {
        // The lock covers finding the meta-information and writing its name. meta is declared
        // after it and so is released before it; the block ends before the fields are written.
        VerrouMetaInfo verrou;
        IPtr<IMetaInfoClasse> meta;
        avec->GetMetaInfoClasse(meta);
        WriteMetaInfo(meta.get());
    }
    AFormat->Serialiser(AObjet, this);
}

namespace {
TObject* CreerDepuisMeta(IMetaInfo* meta)
{
    if (!meta)
        return nullptr;
    // Null also when the meta-information offers no instantiator; LireEtCreer turns that case into
    // an error.
    IPtr<IInstanciateur> inst = Query<IInstanciateur>(meta);
    return inst ? inst->CreerObjet() : nullptr;
}
} // namespace

// Reads a name and creates its object, still empty. Null comes back only for NIL. The depth guard
// is placed in the caller's optional because the level has to last while the caller reads the
// fields, after this method has returned.
TObject* TCustomFormatter::LireEtCreer(std::optional<GardeProfondeurLecture>& AProfondeur)
{
    VerrouMetaInfo verrou;
    IPtr<IMetaInfo> meta;
    ReadMetaInfo(meta);
    if (!meta)
        return nullptr; // "NIL": no object, no level
    // Counted before the object is created, so a level past the limit throws with nothing to free.
    AProfondeur.emplace();
    TObject* o = CreerDepuisMeta(meta.get());
    // A name that makes no object would leave its fields unread, the stream
    // out of step with what follows.
    if (!o)
        throw Exception(Format(SMetaInfoManquante, {meta->GetNom()}));
    return o;
}

void TCustomFormatter::ReadObjet(TClasseFormat AFormat, IPtr<IInterface>& AObjet)
{
    AObjet = nullptr;
    // Lives to the end of the method, so objects read inside the fields count as deeper levels: an
    // error holding one child reaches two levels.
    std::optional<GardeProfondeurLecture> profondeur;
    TObject* o = LireEtCreer(profondeur);
    if (!o)
        return;
    IInterface* i = dynamic_cast<IInterface*>(o);
    if (!i) {
        // Without an interface no reference can be handed out, so the object is freed and AObjet
        // stays null.
        LibererObjet(o);
        return;
    }
    // The reference handed out owns the object, whatever its class asks
    // (exceptions included): otherwise nothing would ever free an object
    // read from a peer.
    ConfierAuxReferences(o);
    // The reference is taken before the fields are read: with a count of 0, the first query made
    // and dropped by the format could free the object.
    AObjet = i;
    try {
        AFormat->Deserialiser(i, this);
    } catch (...) {
        // The half-read object is dropped and the caller finds AObjet null when the error arrives.
        AbandonnerObjetLu(AObjet);
        throw;
    }
}

void TCustomFormatter::WriteObject(TObject* AObject, TClasseFormat AFormat)
{
    if (!AObject) {
        // Goes through WriteObjet so that null is written as NIL here too.
        WriteObjet(nullptr, AFormat);
        return;
    }
    // Held by a plain pointer: the queries of the writing must not free it.
    const GardeSansCompte garde(AObject);
    if (IInterface* i = dynamic_cast<IInterface*>(AObject))
        WriteObjet(i, AFormat);
}

TObject* TCustomFormatter::ReadObject(TClasseFormat AFormat)
{
    std::optional<GardeProfondeurLecture> profondeur;
    TObject* o = LireEtCreer(profondeur);
    if (!o)
        return nullptr;
    // The caller owns the object by a plain pointer, even one whose class
    // frees itself at count 0 (results): the references that queries take
    // and drop on it, now or later, must not free it under its owner.
    if (auto* io = dynamic_cast<TObjetInterfacable*>(o))
        io->PasserAuProprietaire();
    if (IInterface* i = dynamic_cast<IInterface*>(o)) {
        try {
            AFormat->Deserialiser(i, this);
        } catch (...) {
            // No counted reference owns the object on this path, so it has to be freed explicitly
            // before the error goes on.
            LibererObjet(o);
            throw;
        }
    }
    return o;
}

// Drops an object obtained from ReadObjet that nobody will keep. AObjet is null afterwards.
void AbandonnerObjetLu(IPtr<IInterface>& AObjet)
{
    IInterface* i = AObjet.get();
    if (!i)
        return;
    auto* o = dynamic_cast<TObject*>(i);
    // Asked while the reference still holds the object: after the next line o may point to
    // released memory. When references do not free it, dropping the last one leaves it alive, and
    // o is then still valid to free.
    const bool parReferences = LibereParReferences(o);
    AObjet = nullptr; // the last reference frees it, or...
    if (!parReferences)
        LibererObjet(o);
}

namespace {
// Reads through another operation; v changes only when the read succeeds.
template <class T, class Lire>
int32_t LireSiReussi(T& v, Lire ALire)
{
    T t{};
    const int32_t n = ALire(t);
    // A negative result means failure: if ALire returns -1, v keeps its former value even when t
    // was partly filled.
    if (n >= 0)
        v = t;
    return n;
}
} // namespace

int32_t TCustomFormatter::ReadLongInt(int32_t& v)
{
    // LongInt and Integer share one 32-bit form, so ReadInteger does the reading.
    return LireSiReussi(v, [this](int32_t& t) { return ReadInteger(t); });
}

int32_t TCustomFormatter::ReadLongWord(uint32_t& v)
{
    return LireSiReussi(v, [this](uint32_t& t) { return ReadCardinal(t); });
}

int32_t TCustomFormatter::ReadReal(double& v)
{
    return LireSiReussi(v, [this](double& t) { return ReadDouble(t); });
}

int32_t TCustomFormatter::WriteClasse(const TClasse* v)
{
    VerrouMetaInfo verrou;
    // A class travels as the name of its meta-information, and as NIL when there is none.
    IPtr<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(v);
    return WriteMetaInfo(meta.get());
}

int32_t TCustomFormatter::ReadClasse(const TClasse*& v)
{
    VerrouMetaInfo verrou;
    IPtr<IMetaInfo> meta;
    const int32_t n = ReadMetaInfo(meta);
    IPtr<IMetaInfoClasse> mc = Query<IMetaInfoClasse>(meta);
    // A name belonging to something other than a class gives null. An unknown name has already
    // raised an error in ReadMetaInfo.
    v = mc ? mc->GetClasse() : nullptr;
    return n;
}

int32_t TCustomFormatter::WriteTypeInfo(const void* value, const TTypeInfo* t)
{
    // The type information alone decides how value is read, so it must describe the variable
    // actually pointed to; a wrong Kind or OrdType would read the wrong number of bytes.
    switch (t->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        switch (t->OrdType) {
        case TOrdType::otSByte: return WriteShortInt(*static_cast<const int8_t*>(value));
        case TOrdType::otUByte: return WriteByte(*static_cast<const uint8_t*>(value));
        case TOrdType::otSWord: return WriteSmallInt(*static_cast<const int16_t*>(value));
        case TOrdType::otUWord: return WriteWord(*static_cast<const uint16_t*>(value));
        // Signed and unsigned 32-bit values share one form, since only the bits matter: -1 is
        // written as 4294967295, and ReadTypeInfo puts the same bits back, giving -1 again.
        case TOrdType::otSLong:
        case TOrdType::otULong: return WriteLongWord(*static_cast<const uint32_t*>(value));
        }
        break;
    case TTypeKind::tkFloat:
        switch (t->FloatType) {
        case TFloatType::ftSingle: return WriteSingle(*static_cast<const float*>(value));
        case TFloatType::ftDouble: return WriteDouble(*static_cast<const double*>(value));
        case TFloatType::ftExtended: return WriteExtended(*static_cast<const Extended*>(value));
        // Nothing is written for these two and 0 is returned. ReadTypeInfo consumes nothing for
        // them either, so the stream stays in step.
        case TFloatType::ftComp:
        case TFloatType::ftCurr: return 0;
        }
        break;
    case TTypeKind::tkInt64:
        return WriteInt64(*static_cast<const int64_t*>(value));
    case TTypeKind::tkUString:
        return WriteString(*static_cast<const QString*>(value));
    case TTypeKind::tkClassRef:
        return WriteClasse(*static_cast<const TClasse* const*>(value));
    default:
        break;
    }
    // Reached by kinds without a case and by ordinal or float types outside the inner switches,
    // whose break leads here.
    throw Exception(Format(SNeSaitPasEcrire, {ClassName(), NomGenreType(t->Kind)}));
}

int32_t TCustomFormatter::ReadTypeInfo(void* value, const TTypeInfo* t)
{
    // Mirrors WriteTypeInfo case by case: a kind added to one must be added to the other with the
    // same form.
    switch (t->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        switch (t->OrdType) {
        case TOrdType::otSByte: return ReadShortInt(*static_cast<int8_t*>(value));
        case TOrdType::otUByte: return ReadByte(*static_cast<uint8_t*>(value));
        case TOrdType::otSWord: return ReadSmallInt(*static_cast<int16_t*>(value));
        case TOrdType::otUWord: return ReadWord(*static_cast<uint16_t*>(value));
        case TOrdType::otSLong:
        case TOrdType::otULong: return ReadLongWord(*static_cast<uint32_t*>(value));
        }
        break;
    case TTypeKind::tkFloat:
        switch (t->FloatType) {
        case TFloatType::ftSingle: return ReadSingle(*static_cast<float*>(value));
        case TFloatType::ftDouble: return ReadDouble(*static_cast<double*>(value));
        case TFloatType::ftExtended: return ReadExtended(*static_cast<Extended*>(value));
        // Nothing is read and value keeps what it held.
        case TFloatType::ftComp:
        case TFloatType::ftCurr: return 0;
        }
        break;
    case TTypeKind::tkInt64:
        return ReadInt64(*static_cast<int64_t*>(value));
    case TTypeKind::tkUString:
        return ReadString(*static_cast<QString*>(value));
    case TTypeKind::tkClassRef:
        return ReadClasse(*static_cast<const TClasse**>(value));
    default:
        break;
    }
    throw Exception(Format(SNeSaitPasLire, {ClassName(), NomGenreType(t->Kind)}));
}

int32_t TCustomFormatter::WriteBuffer(const void* buffer, int32_t count)
{
    int32_t total = 0;
    const auto* b = static_cast<const uint8_t*>(buffer);
    // Sent one byte at a time through WriteByte, so no length is written: the reader must know
    // count beforehand. A count of 0 or less writes nothing and returns 0.
    for (int32_t i = 0; i < count; ++i)
        total = Cumuler(total, WriteByte(b[i]));
    return total;
}

int32_t TCustomFormatter::ReadBuffer(void* buffer, int32_t count)
{
    int32_t total = 0;
    auto* b = static_cast<uint8_t*>(buffer);
    // The buffer must have room for count bytes.
    for (int32_t i = 0; i < count; ++i)
        total = Cumuler(total, ReadByte(b[i]));
    return total;
}

// ----------------------------------------------------- serialisable objects

void TObjetSerialisable::GetMetaInfoClasse(IPtr<IMetaInfoClasse>& meta)
{
    meta = DeclarerMetaInfoClasse(ClassType());
}

void TObjetSerialisable::DeclarerInstanciateurSerialisable(const TClasse& classe, IMetaInfoClasse* meta)
{
    // One instantiator is made per GUID, because a part is attached under the single GUID given to
    // AjouterInterface. The first GUID is the one CreerDepuisMeta asks for when an object is read.
    IPtr<IAvecConteneur> a(New<TInstanciateurObjetSerialisable>(classe));
    meta->AjouterInterface(IInstanciateur::IID, a.get());
    IPtr<IAvecConteneur> b(New<TInstanciateurObjetSerialisable>(classe));
    meta->AjouterInterface(IInstanciateurObjetSerialisable::IID, b.get());
}

void TObjetSerialisable::IgnorerBooleen(IFormatter* f)
{
    // The value is read and dropped to move past its place in the stream, so the fields after it
    // are read from the right position.
    bool b = false;
    f->ReadBoolean(b);
}

void TObjetSerialisable::EcrireBooleenFaux(IFormatter* f)
{
    // Fills the place of a boolean with false, so that a reader expecting one there stays in step.
    f->WriteBoolean(false);
}

} // namespace sorv

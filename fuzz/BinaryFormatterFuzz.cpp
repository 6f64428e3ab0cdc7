// Reads arbitrary bytes with the binary formatter, plain and with sizes, in
// both error modes: the reader is chosen by the first byte (typed values in
// a row, objects by name, records field by field through each field's
// serialiser, sets, short strings, a version record). Every failure must be a clean exception.
#include "core/object/BinaryFormatter.h"
#include "core/object/Resultat.h"
#include "core/params/Parametre.h"
#include "core/types/BaseSerializer.h"
#include "fuzz/FuzzCommun.h"
#include "net/wire/IPAddress.h"
#include "store/base/ResultatBase.h"

using namespace sorv;
using L = fuzz::LecteurFormatteur;

namespace sorv {
enum class ECouleur : uint8_t { Rouge, Vert, Bleu };
SORV_TYPEINFO_ENUM(ECouleur, "Rouge", "Vert", "Bleu")
} // namespace sorv

namespace {

// Each read starts where the one before stopped, so the order of calls fixes how the input is cut
// up. The first read that throws ends the row.
void Suite(IFormatter* f)
{
    int32_t i = 0;
    QString s;
    Extended e = 0;
    TGUID g;
    std::vector<int32_t> tableau;
    std::vector<QString> chaines;
    ECouleur c{};
    f->ReadInteger(i);
    f->ReadString(s);
    f->ReadExtended(e);
    f->ReadGUID(g);
    f->ReadTypeInfo(&tableau, TypeInfo<std::vector<int32_t>>());
    f->ReadTypeInfo(&chaines, TypeInfo<std::vector<QString>>());
    f->ReadTypeInfo(&c, TypeInfo<ECouleur>());
    f->BeginReadBlock(QString());
    f->ReadString(s);
    f->EndReadBlock();
    // The interface pointer releases its object by itself, whereas x below is a raw pointer that
    // has to be freed by hand.
    IPtr<IInterface> o;
    f->ReadObjet(TFSComplet::Format(), o);
    TObject* x = f->ReadObject(TFSComplet::Format());
    // What was read stays usable until its owner frees it.
    try {
        Possede<TBinaryFormatter> w(New<TBinaryFormatter>());
        w->WriteObjet(o.get(), TFSComplet::Format());
        w->WriteObject(x, TFSComplet::Format());
    } catch (const Exception&) {
    }
    // Reached even when writing back threw an Exception, since the inner catch ends there; without
    // it x would leak.
    LibererObjet(x);
}

void Lire(L lecteur, IFormatter* f)
{
    switch (lecteur) {
    case L::Suite:
        Suite(f);
        break;
    case L::Objet: {
        IPtr<IInterface> o;
        f->ReadObjet(TFSComplet::Format(), o);
        // An object that does not offer IResultat is simply dropped.
        if (IPtr<IResultat> r = Query<IResultat>(o))
            (void)r->GetTousLesResultats();
        break;
    }
    case L::ObjetBrut:
        // The caller owns the raw pointer, so it is freed at once.
        LibererObjet(f->ReadObject(TFSComplet::Format()));
        break;
    case L::Enregistrement: {
        TEchantillonFuzz e;
        // Comes before the typed read: that one ends in a refusal, and nothing after it in this
        // case would run.
        fuzz::SerialiserEnregistrement(TypeModeSerialisation::mDeserialise, e, f);
        (void)fuzz::Champs<TEchantillonFuzz>().StrContenu(&e, true);
        // The formatter's own typed reader refuses records.
        f->ReadTypeInfo(&e, TypeInfo<TEchantillonFuzz>());
        break;
    }
    case L::Ensembles: {
        TEnsemble<ECouleurFuzz> couleurs;
        TPlageFuzz plage;
        f->ReadTypeInfo(&couleurs, TypeInfo<TEnsemble<ECouleurFuzz>>());
        f->ReadTypeInfo(&plage, TypeInfo<TPlageFuzz>());
        break;
    }
    case L::ChainesCourtes: {
        TypeChaineCourte60 large;
        TypeChaineCourte31Ansi etroite;
        // Looks each serialiser up by type and calls it directly; both read from the same stream,
        // the wide string first.
        TInfosGlobalesSerialiseurs::GetSerialiseur(TypeInfo<TypeChaineCourte60>())(
            TypeModeSerialisation::mDeserialise, &large, f);
        TInfosGlobalesSerialiseurs::GetSerialiseur(TypeInfo<TypeChaineCourte31Ansi>())(
            TypeModeSerialisation::mDeserialise, &etroite, f);
        (void)QString(large);
        (void)QString(etroite);
        break;
    }
    case L::Versions: {
        TypeNetVersion v;
        fuzz::SerialiserEnregistrement(TypeModeSerialisation::mDeserialise, v, f);
        (void)fuzz::Champs<TypeNetVersion>().StrContenu(&v, true);
        (void)TypeVersion(v);
        break;
    }
    // Nombre is the count of readers and is never drawn, as the remainder of a division by it
    // stays below it.
    case L::Nombre:
        break;
    }
}

} // namespace

// The first byte picks the reader and the remaining bytes are its input, read four times: two
// error modes, each without and with sizes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Registration happens once per process, on the first call, and before any formatter is built.
    static bool pret = [] {
        RegisterCoreTypes();
        RegisterStoreTypes();
        RegisterNetTypes();
        return true;
    }();
    (void)pret;
    // Without a first byte there is no reader to choose, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    const auto lecteur = L(data[0] % uint8_t(L::Nombre));
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        for (int sized = 0; sized < 2; ++sized) {
            // A new stream for each pass, so that each one starts at the first byte. It is
            // declared before the formatter, which holds its address, and is therefore destroyed
            // after it.
            TMemoryStream flux(octets);
            Possede<TBinaryFormatter> f(sized ? New<TBinaryFormatterWithSize>(&flux, false, mode)
                                              : New<TBinaryFormatter>(&flux, false, mode));
            // An Exception ends just this pass and the other combinations still run. Anything not
            // derived from it leaves the function and shows up as a failure.
            try {
                Lire(lecteur, f.get());
            } catch (const Exception&) {
            }
        }
    }
    return 0;
}

/*
 * Checks the runtime descriptions of services declared from method lists: the stack layout of
 * their methods, their binary form, and the serialisers that carry parameter values. The services
 * declared at the top feed InfoService, which hands out a description; small helpers look up a
 * method or a serialiser class in it, write it to bytes, or read bytes into a fresh one. Layout
 * tests compare with tables worked out by hand, byte tests with fixtures or with patched copies of
 * a written description. The value tests go through containers, which the parameter that created
 * them must also destroy.
 */
#include "core/invoke/ServiceInvocable.h"
#include "core/object/Resultat.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

namespace sorv {
// At eight bytes, a const parameter of this type goes by reference, while TRec4 below, at four
// bytes, still goes by value. Constantes takes one of each, so both sides of that limit are
// covered.
struct TRec8 {
    int32_t A;
    int32_t B;
};
// Sizes and field offsets are stated by hand and must match the C++ layout: B follows the four
// bytes of A, and the dotted-name test reads that 4 back from the description.
SORV_TYPEINFO_RECORD(TRec8, 8, SORV_CHAMP(A, 0), SORV_CHAMP(B, 4))
struct TRec4 {
    int16_t X;
    int16_t Y;
};
// Y starts right after the two bytes of X, so 4 - 2 gives its offset, 2.
SORV_TYPEINFO_RECORD(TRec4, 4, SORV_CHAMP(X, 0), SORV_CHAMP(Y, 4 - 2))
} // namespace sorv

namespace essai {
using namespace sorv;
using TEns32 = TEnsembleOrdinal<0, 31>;
using TEns9 = TEnsembleOrdinal<0, 8>;
using TEntiers = std::vector<int32_t>;

// Position in this list fixes the method index. The three IInterface methods take 0 to 2, so
// Exemple is 3 and Modifier, the tenth entry, is 12. Adding, removing or moving an entry changes
// the counts and indices expected below.
#define IEssai_METHODES(M)                                                                        \
    M(void, Exemple, (int32_t, ANombre), (QString&, ATexte))                                      \
    M(int32_t, Fonction)                                                                          \
    M(void, Constantes, (const TRec8&, AGrand), (const TRec4&, APetit), (const double&, AReel))   \
    M(QString, Texte, (int32_t, A))                                                               \
    M(void, Sortir, (Sortie<int32_t>, AValeur), (Sortie<QString>, ATexte))                        \
    M(void, Ensembles, (TEns32, AGrand), (TEns9, APetit))                                         \
    M(int32_t, Somme, (const TEntiers&, AValeurs))                                                \
    M(IPtr<IResultat>, Echanger, (IPtr<IResultat>, AEntree), (IPtr<IResultat>&, AEntreeSortie))   \
    M(double, Reel, (double, A), (int64_t, B))                                                    \
    M(void, Modifier, (int32_t&, A))
SORV_SERVICE_INVOCABLE(IEssai, "{8E1C3E0A-6B41-4C55-9F0B-2A7C4E1D9B11}", IEssai_METHODES)

#define IFixe_METHODES(M) M(void, Fixer, (int32_t, A))
SORV_SERVICE_INVOCABLE(IFixe, "{11223344-5566-7788-99AA-BBCCDDEEFF00}", IFixe_METHODES)

#define IEntreeSortie_METHODES(M) M(void, Modifier, (int32_t&, A)) M(void, Lire, (int32_t, A))
SORV_SERVICE_INVOCABLE(IEntreeSortie, "{3B0F2E51-91D7-4C1A-8E4B-6C2D0F9A7E33}", IEntreeSortie_METHODES)
} // namespace essai

using namespace sorv;
using namespace essai;
using M = TypeModeParametre;

namespace {

// Returns a plain pointer that outlives the local reference, which works because InfoService keeps
// handing out one shared description. An unknown name only records a failure here and still
// returns null, so the table test stops on null itself.
TInfoMethodeServiceInvocable* Methode(const char* nom)
{
    IPtr<IInfoServiceInvocable> i = InfoService<IEssai>();
    TInfoMethodeServiceInvocable* m = i->GetInfoMethodeDeNom(QString::fromLatin1(nom));
    EXPECT_NE(m, nullptr) << nom;
    return m;
}

// Gives the run-time class name of the parameter's serialiser, or "none" when the object does not
// derive from TSerialisateurParametre. The name keeps its mixed case here, whereas the binary form
// stores it in capitals.
QString Classe(const TInfoParametreServiceInvocable* p)
{
    auto* s = dynamic_cast<TSerialisateurParametre*>(p->FSerialisateur.get());
    return s ? s->ClassName() : QStringLiteral("none");
}

// The stream is handed to the formatter and not deleted here. Its bytes go into the return value
// before the formatter leaves scope, so the raw pointer is still valid when Data() is called.
QByteArray Ecrire(IInfoServiceInvocable* i)
{
    auto* flux = new TMemoryStream;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
    i->Serialiser(f.get(), TFSComplet::Format());
    return flux->Data();
}

// Fills an empty description from the bytes, without consulting the locally declared services. A
// failed read leaves by exception, so a caller receives a description that was read through or
// none; whether it matches a local service is checked later, by Accepter.
IPtr<IInfoServiceInvocable> Lire(const QByteArray& octets)
{
    auto* flux = new TMemoryStream(octets);
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
    IPtr<IInfoServiceInvocable> i = NouvelleInfoServiceInvocable();
    i->Deserialiser(f.get(), TFSComplet::Format());
    return i;
}

} // namespace

TEST(InfoServiceInvocable, IInterfaceMethodsComeFirst)
{
    IPtr<IInfoServiceInvocable> i = InfoService<IEssai>();
    // Three IInterface methods precede the ten declared in IEssai_METHODES, so valid indices run
    // from 0 to 12.
    ASSERT_EQ(i->GetNombreMethodes(), 3 + 10);
    EXPECT_EQ(i->GetInfoMethodeDIndice(0)->FNom, "QueryInterface");
    // Three four-byte cells: the interface, the identifier asked for and the address that receives
    // the result. _AddRef at index 1 has the interface alone, hence 4.
    EXPECT_EQ(i->GetInfoMethodeDIndice(0)->FTaillePile, 12);
    EXPECT_EQ(i->GetInfoMethodeDIndice(1)->FTaillePile, 4);
    EXPECT_EQ(i->GetInfoMethodeDIndice(2)->FNom, "_Release");
    EXPECT_EQ(i->GetInfoMethodeDIndice(3)->FNom, "Exemple");
    // The lookup by name ignores case: "exemple" finds Exemple at index 3. A missing name gives
    // null, while an index out of range throws; 13 is the first one past the end.
    EXPECT_EQ(i->GetInfoMethodeDeNom("exemple"), i->GetInfoMethodeDIndice(3));
    EXPECT_EQ(i->GetInfoMethodeDeNom("Absente"), nullptr);
    EXPECT_THROW(i->GetInfoMethodeDIndice(13), ERangeError);
    EXPECT_THROW(i->GetInfoMethodeDIndice(-1), ERangeError);
    // Built once and shared.
    EXPECT_EQ(InfoService<IEssai>().get(), i.get());
}

// Stack sizes, offsets, modes and serialisers of the 32-bit frames peers
// compute for these declarations.
TEST(InfoServiceInvocable, LayoutOfDeclaredMethods)
{
    // One expected method. Each tuple in params holds the name, the offset in the frame, the
    // modes, the serialiser class and the size of the value in memory, which can differ from the
    // room taken on the stack.
    struct Attendu {
        const char* methode;
        int32_t taillePile, offsetInterface;
        bool dansEax;
        std::vector<std::tuple<const char*, int32_t, TypeModesParametre, const char*, int32_t>> params;
    };
    // The letters stand for in, out and by reference. S alone marks a result that comes back in
    // the result cell at offset 0; SR marks an out value or a result written through an address
    // the caller passes.
    const TypeModesParametre E{M::mpEntrant}, S{M::mpSortant}, ESR{M::mpEntrant, M::mpSortant, M::mpParReference},
        ER{M::mpEntrant, M::mpParReference}, SR{M::mpSortant, M::mpParReference};
    // Offsets count from the start of the frame, whose first 8 bytes are outside the stack size.
    // Exemple has its interface at 8, ANombre at 12 and ATexte at 16, ending at 20, so its stack
    // size is 20 - 8 = 12. A hidden result takes offset 8 and pushes the interface to 12, as in
    // Texte. Small values still fill a four-byte cell: the two-byte set APetit at 16 also ends at
    // 20. Eight-byte values take two cells, so in Reel A is at 12, B at 20 and the size is 28 - 8
    // = 20.
    const std::vector<Attendu> cas = {
        // integer and var string: interface 4, integer 4, reference 4
        {"Exemple", 12, 8, false,
         {{"ANombre", 12, E, "TSerialisateurParametreRaw", 4},
          {"ATexte", 16, ESR, "TSerialisateurParametreString", 4}}},
        // an integer result goes back in the result cell
        {"Fonction", 4, 8, true, {{"Result", 0, S, "TSerialisateurParametreRaw", 4}}},
        // const records: 8 bytes by reference, 4 bytes by value; const double by value
        {"Constantes", 20, 8, false,
         {{"AGrand", 12, ER, "TSerialisateurParametreRecord", 8},
          {"APetit", 16, E, "TSerialisateurParametreRecord", 4},
          {"AReel", 20, E, "TSerialisateurParametreRaw", 8}}},
        // a string result is a hidden reference before the interface
        {"Texte", 12, 12, false,
         {{"Result", 8, SR, "TSerialisateurParametreString", 4}, {"A", 16, E, "TSerialisateurParametreRaw", 4}}},
        {"Sortir", 12, 8, false,
         {{"AValeur", 12, SR, "TSerialisateurParametreRaw", 4},
          {"ATexte", 16, SR, "TSerialisateurParametreString", 4}}},
        // sets of 0..31 and 0..8
        {"Ensembles", 12, 8, false,
         {{"AGrand", 12, E, "TSerialisateurParametreRaw", 4}, {"APetit", 16, E, "TSerialisateurParametreRaw", 2}}},
        {"Somme", 8, 8, true,
         {{"Result", 0, S, "TSerialisateurParametreRaw", 4},
          {"AValeurs", 12, E, "TSerialisateurParametreTableauDynamique", 4}}},
        {"Echanger", 16, 12, false,
         {{"Result", 8, SR, "TSerialisateurParametreInterface", 4},
          {"AEntree", 16, E, "TSerialisateurParametreInterface", 4},
          {"AEntreeSortie", 20, ESR, "TSerialisateurParametreInterface", 4}}},
        {"Reel", 20, 8, true,
         {{"Result", 0, S, "TSerialisateurParametreRaw", 8},
          {"A", 12, E, "TSerialisateurParametreRaw", 8},
          {"B", 20, E, "TSerialisateurParametreRaw", 8}}},
    };
    // The traces name the method and the parameter in any failure, since all the cases share the
    // same assertions.
    for (const Attendu& a : cas) {
        SCOPED_TRACE(a.methode);
        TInfoMethodeServiceInvocable* m = Methode(a.methode);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->FTaillePile, a.taillePile);
        EXPECT_EQ(m->FOffsetInterface, a.offsetInterface);
        EXPECT_EQ(m->FResultatDansEax, a.dansEax);
        // The count has to be fatal: the loop below indexes the expected list by the described
        // count, and an extra parameter would read past its end.
        ASSERT_EQ(m->GetNombreParametres(), int32_t(a.params.size()));
        for (int32_t i = 0; i < m->GetNombreParametres(); ++i) {
            const auto& [nom, offset, modes, classe, taille] = a.params[std::size_t(i)];
            TInfoParametreServiceInvocable* p = m->GetIEmeInfoParametre(i);
            SCOPED_TRACE(nom);
            EXPECT_EQ(p->FNom, QString::fromLatin1(nom));
            EXPECT_EQ(p->FOffset, offset);
            EXPECT_EQ(p->FModes.Octets[0], modes.Octets[0]);
            EXPECT_EQ(Classe(p), QString::fromLatin1(classe));
            // This is the size of the value itself: 8 for AGrand, although the frame only holds a
            // four-byte reference to it.
            EXPECT_EQ(p->TailleMemoireEx(), taille);
        }
    }
}

TEST(InfoServiceInvocable, SafecallAndOpenArrayFromTypeInformation)
{
    namespace P = DrapeauParametre;
    // The type information is built by hand because the method-list macros above declare no
    // safecall method, open array or address parameter.
    TInfoTypeInterface type{TGUID::Parse("{0A0B0C0D-0000-0000-0000-000000000001}"), QStringLiteral("IManuel"), {}};
    // A safecall method with an integer result: the status takes the result cell, and the real
    // result becomes a trailing out parameter passed by reference.
    type.Methodes.push_back({QStringLiteral("Sure"), TypeConventionAppel::ccSafeCall, TypeInfo<int32_t>(),
                             {{QStringLiteral("A"), 0, TypeInfo<int32_t>()}}});
    type.Methodes.push_back({QStringLiteral("Ouvert"), TypeConventionAppel::ccStdCall, nullptr,
                             {{QStringLiteral("T"), uint8_t(P::pfConst | P::pfArray), TypeInfo<int32_t>()},
                              {QStringLiteral("Adr"), P::pfAddress, TypeInfo<int32_t>()},
                              {QStringLiteral("G"), P::pfConst, TypeInfo<TGUID>()}}});
    // The three IInterface methods are added in front here too, so Sure is index 3 and Ouvert
    // index 4.
    IPtr<IInfoServiceInvocable> i(New<TInfoServiceInvocableAuto>(type));

    TInfoMethodeServiceInvocable* s = i->GetInfoMethodeDIndice(3);
    EXPECT_TRUE(s->FResultatDansEax);
    EXPECT_EQ(s->FTaillePile, 12);
    // One declared parameter becomes three: HResult at offset 0, A at 12 and Result at 16. The
    // last cell ends at 20, which gives the stack size 20 - 8 = 12.
    ASSERT_EQ(s->GetNombreParametres(), 3);
    EXPECT_EQ(s->GetIEmeInfoParametre(0)->FNom, "HResult");
    EXPECT_EQ(s->GetIEmeInfoParametre(0)->FOffset, 0);
    EXPECT_EQ(s->GetIEmeInfoParametre(0)->FModes, (TypeModesParametre{M::mpSortant}));
    EXPECT_EQ(s->GetIEmeInfoParametre(1)->FOffset, 12);
    EXPECT_EQ(s->GetIEmeInfoParametre(2)->FNom, "Result");
    EXPECT_EQ(s->GetIEmeInfoParametre(2)->FOffset, 16);
    EXPECT_EQ(s->GetIEmeInfoParametre(2)->FModes, (TypeModesParametre{M::mpSortant, M::mpParReference}));

    TInfoMethodeServiceInvocable* o = i->GetInfoMethodeDIndice(4);
    TInfoParametreServiceInvocable* t = o->GetIEmeInfoParametre(0);
    EXPECT_EQ(Classe(t), "TSerialisateurParametreTableauOuvert");
    // An open array takes two cells, so T fills 12 to 19 and the next parameter, Adr, starts at
    // 20.
    EXPECT_EQ(t->TailleSurPile(), 8);
    EXPECT_EQ(t->FModes, (TypeModesParametre{M::mpEntrant}));
    EXPECT_EQ(o->GetIEmeInfoParametre(1)->FOffset, 20);
    // An address parameter is marked as returned in place, although its declaration carries
    // neither an out nor a var flag.
    EXPECT_TRUE(o->GetIEmeInfoParametre(1)->RetourSurPlace());
    // A GUID is raw 16 bytes, const beyond 4 bytes: by reference.
    EXPECT_EQ(Classe(o->GetIEmeInfoParametre(2)), "TSerialisateurParametreRaw");
    EXPECT_EQ(o->GetIEmeInfoParametre(2)->TailleMemoireEx(), 16);
    EXPECT_EQ(o->GetIEmeInfoParametre(2)->FModes, (TypeModesParametre{M::mpEntrant, M::mpParReference}));
    // In order: the interface, the two cells of the open array, the address and the reference to
    // the GUID, 20 bytes in all.
    EXPECT_EQ(o->FTaillePile, 4 + 8 + 4 + 4);
}

TEST(InfoServiceInvocable, SansSortieCountsInOutOnlyWhenAsked)
{
    // Both methods of this service return nothing, so the int32_t& of Modifier is the only thing
    // that can count as an output. It is ignored with false and counted with true.
    IPtr<IInfoServiceInvocable> i = InfoService<IEntreeSortie>();
    EXPECT_TRUE(i->SansSortie(false));
    EXPECT_FALSE(i->SansSortie(true));
    EXPECT_FALSE(InfoService<IEssai>()->SansSortie(false)); // out parameters
}

TEST(InfoServiceInvocable, DottedNamesReachRecordFields)
{
    TInfoMethodeServiceInvocable* m = Methode("Constantes");
    TypeListeInfoParametresServiceInvocable l;
    // The list is filled from the innermost name outwards: the field B first, then the parameter
    // AGrand that holds it. The parameter part matches without regard to case, as "agrand" shows.
    m->GetListeInfoParametreDeNom(QStringLiteral("agrand.B"), l);
    ASSERT_EQ(l.Nombre(), 2);
    EXPECT_EQ(l[0]->FNom, "B");
    // A field's offset is relative to its record, not to the frame: B is at 4 although AGrand
    // itself is at 12.
    EXPECT_EQ(l[0]->FOffset, 4);
    EXPECT_EQ(l[1]->FNom, "AGrand");
    EXPECT_EQ(m->GetInfoParametre(QStringLiteral("AGrand.A"))->FOffset, 0);
    EXPECT_EQ(m->GetInfoParametre(QStringLiteral("APetit"))->FNom, "APetit");
    EXPECT_EQ(m->GetInfoParametre(QStringLiteral("Absent")), nullptr);
    TInfoMethodeServiceInvocable* s = Methode("Somme");
    // The items of a dynamic array are reached under the name Elements. That single entry
    // describes every item, hence the flag for several parameters.
    EXPECT_EQ(s->GetInfoParametre(QStringLiteral("AValeurs.Elements"))->FPlusieursParametres, true);
}

// The binary form of a one-method description, written by hand.
TEST(InfoServiceInvocable, BinaryFormMatchesFixture)
{
    // Integers are little-endian and each string follows its length in four bytes. The first three
    // GUID groups are byte-swapped and the last eight bytes are not, so 11223344 starts as
    // 44332211. fromHex skips the spaces, which only serve to group the fields.
    const QByteArray attendu = QByteArray::fromHex(
        "44332211 6655 8877 99AABBCCDDEEFF00"          // GUID
        "05000000 4946697865"                         // "IFixe"
        "04000000"                                    // 4 methods
        "0E000000 5175657279496E74657266616365"       // "QueryInterface"
        "0C000000 00 00000000 08000000 00000000"      // stack 12, not in EAX, no rights, interface at 8, 0 parameters
        "07000000 5F416464526566"                     // "_AddRef"
        "04000000 00 00000000 08000000 00000000"
        "08000000 5F52656C65617365"                   // "_Release"
        "04000000 00 00000000 08000000 00000000"
        "05000000 4669786572"                         // "Fixer"
        "08000000 00 00000000 08000000 01000000"      // stack 8, interface at 8, 1 parameter
        "01000000 41"                                 // "A"
        "0C000000 01"                                 // offset 12, {mpEntrant}
        "1A000000 5453455249414C4953415445555250415241"
        "4D45545245524157"                            // "TSERIALISATEURPARAMETRERAW"
        "04000000"                                    // its size
        "00 00");                                     // NePasLibererLaValeur, PlusieursParametres
    // The local description is checked against the bytes first, so a writer and a reader that were
    // wrong in the same way could not pass by agreeing with each other.
    IPtr<IInfoServiceInvocable> i = InfoService<IFixe>();
    EXPECT_EQ(Ecrire(i.get()).toHex(), attendu.toHex());

    // Here the description comes from the fixture alone. Writing it again must give the same
    // bytes, and the size 4 of its raw parameter can only come from the stream.
    IPtr<IInfoServiceInvocable> relue = Lire(attendu);
    EXPECT_EQ(Ecrire(relue.get()), attendu);
    EXPECT_TRUE(MemeDescription(relue.get(), i.get()));
    EXPECT_EQ(relue->GetInfoMethodeDIndice(3)->GetIEmeInfoParametre(0)->TailleMemoireEx(), 4);
}

TEST(InfoServiceInvocable, EveryKindSurvivesARoundTrip)
{
    // IEssai takes raw, string, record, dynamic array and interface serialisers through a write
    // and a read. Comparing the second writing with the first shows any written field that the
    // read lost or changed.
    IPtr<IInfoServiceInvocable> i = InfoService<IEssai>();
    const QByteArray octets = Ecrire(i.get());
    IPtr<IInfoServiceInvocable> relue = Lire(octets);
    EXPECT_EQ(Ecrire(relue.get()), octets);
    TGUID g;
    relue->GetGuidService(g);
    EXPECT_EQ(g, IEssai::IID);
    EXPECT_EQ(Classe(relue->GetInfoMethodeDeNom("Somme")->GetIEmeInfoParametre(1)),
              "TSerialisateurParametreTableauDynamique");
    // Reaching AGrand.B shows that the fields of a record travel inside its serialiser and are
    // rebuilt on reading.
    EXPECT_EQ(relue->GetInfoMethodeDeNom("Constantes")->GetInfoParametre("AGrand.B")->FOffset, 4);
}

TEST(InfoServiceInvocable, MalformedDescriptionsAreRefused)
{
    const QByteArray bon = Ecrire(InfoService<IFixe>().get());
    // A method count the stream cannot hold.
    QByteArray compte = bon;
    // The method count follows the 16-byte GUID and the 9 bytes of "IFixe" (4 of length, 5 of
    // text). Adding 3 reaches its high byte, so 4 becomes 0x7F000004, over two thousand million
    // methods.
    compte[16 + 9 + 3] = char(0x7F);
    EXPECT_THROW(Lire(compte), EReadError);
    // A negative count.
    QByteArray negatif = bon;
    // Setting the same byte to 0xFF makes the signed count 0xFF000004, that is -16777212. It must
    // be refused rather than taken as an empty list.
    negatif[16 + 9 + 3] = char(0xFF);
    EXPECT_THROW(Lire(negatif), EReadError);
    // Cut anywhere: a read error, never a crash.
    for (qsizetype n = 0; n < bon.size(); n += 7)
        EXPECT_THROW(Lire(bon.left(n)), Exception) << n;
    // A registered class that is no serialiser.
    QByteArray erreur = bon;
    // The explicit length 34 is 4 + 26 + 4: the name's length, the name and the raw size. Without
    // it the text would end at the first zero byte.
    const QByteArray nom("\x1A\0\0\0TSERIALISATEURPARAMETRERAW\x04\0\0\0", 34);
    const qsizetype pos = erreur.indexOf(nom);
    ASSERT_GE(pos, 0);
    // An error object is written in the place of the serialiser. Its class can be read, so the
    // failure comes later, when the object is asked for the serialiser interface; hence a cast
    // error and not a read error.
    auto* flux = new TMemoryStream;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
    f->WriteObjet(NouvelleErreur(QStringLiteral("x")).get(), TFSComplet::Format());
    erreur.replace(pos, nom.size(), flux->Data());
    EXPECT_THROW(Lire(erreur), EIntfCastError);
}

// Fixed-size arrays inside one another multiply their sizes: the whole
// value keeps to the cap on a single value.
TEST(SerialisateurParametre, NestedFixedArraysKeepToTheSizeCap)
{
    // Builds the bytes of a fixed-size array serialiser around those of its element. An array of
    // arrays is had by passing one result as the element of the next call.
    const auto fixe = [](const QByteArray& element, int32_t nombre) {
        return Chaine("TSERIALISATEURPARAMETRETABLEAUTAILLEFIXE")       // class
               + Chaine("Elements") + Entier(0) + Hex("01") + element // its element
               + Hex("00 01") + Entier(nombre);                         // flags, count
    };
    const QByteArray quatre = Chaine("TSERIALISATEURPARAMETRERAW") + Entier(4);
    // The inner array holds 0x01000000 items of 4 bytes, or 64 MiB. With 0x100 of them the total
    // is 2^34, which 32-bit arithmetic would reduce to 0 and so slip under a simple upper limit.
    // With 2 the total is 2^27 bytes, which is accepted.
    for (const auto& [nombre, ok] : {std::pair{0x100, false}, std::pair{2, true}}) {
        SCOPED_TRACE(nombre);
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(new TMemoryStream(fixe(fixe(quatre, 0x01000000), nombre)), true));
        IPtr<IInterface> o;
        if (!ok) {
            // The refusal comes while the description is read, before any container for such a
            // value is created.
            EXPECT_THROW(f->ReadObjet(TFSComplet::Format(), o), EReadError);
            continue;
        }
        f->ReadObjet(TFSComplet::Format(), o);
        IPtr<ISerialisateurParametre> s = Query<ISerialisateurParametre>(o);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->TailleValeur(), 2 * 0x01000000 * 4);
    }
}

TEST(InfoServiceInvocable, PeerDescriptionAcceptedOnlyWhenEqual)
{
    IPtr<IInfoServiceInvocable> locale = InfoService<IFixe>();
    IPtr<IInfoServiceInvocable> recue = Lire(Ecrire(locale.get()));
    // Accepter returns the local description, not the received one, so what runs afterwards rests
    // on the local declaration even when the two are equal.
    EXPECT_EQ(TRegistreServicesInvocables::Accepter(recue.get()).get(), locale.get());

    QByteArray autre = Ecrire(locale.get());
    // The trailing 01, the parameter's mode byte, is needed in the search: 0C000000 alone would
    // first match the stack size of QueryInterface.
    const qsizetype pos = autre.indexOf(QByteArray::fromHex("0C00000001"));
    autre[pos] = 0x10; // the parameter's offset
    // An offset of 16 instead of 12 is still well formed, so reading succeeds and only the
    // comparison with the local description refuses it.
    IPtr<IInfoServiceInvocable> falsifiee = Lire(autre);
    EXPECT_THROW(TRegistreServicesInvocables::Accepter(falsifiee.get()), EInfoServiceInvocable);
    // An unknown GUID.
    QByteArray inconnue = Ecrire(locale.get());
    // The first byte is the low one of the first GUID group, so the service becomes 11223345 and
    // matches no registered one.
    inconnue[0] = 0x45;
    EXPECT_THROW(TRegistreServicesInvocables::Accepter(Lire(inconnue).get()), EInfoServiceInvocable);
    // A peer's description never builds a proxy.
    Possede<TConcentrateurDInterface> c(New<TConcentrateurDInterface>());
    // recue is equal to the local description and Accepter took it, yet Construire refuses it: a
    // proxy has to be built from the local object itself.
    EXPECT_THROW(c->Construire(recue.get()), EInfoServiceInvocable);
}

TEST(SerialisateurParametre, DynamicArrayBytesAndBounds)
{
    TInfoMethodeServiceInvocable* m = Methode("Somme");
    TInfoParametreServiceInvocable* p = m->GetInfoParametre(QStringLiteral("AValeurs"));
    // The container already holds a constructed vector at FAdresseValeur, so the test can assign
    // to it directly. It must go back to DetruireConteneurEx of the same parameter.
    TConteneurParametre* c = p->CreerConteneurEx();
    *static_cast<TEntiers*>(c->FAdresseValeur) = {1, 2, 3};
    auto* flux = new TMemoryStream;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
    p->ConteneurVersFormateurEx(c, f.get(), false);
    EXPECT_EQ(flux->Data().toHex(), QByteArray("03000000" "01000000" "02000000" "03000000"));
    p->DetruireConteneurEx(c, true);

    struct Cas {
        const char* hex;
        bool ok;
        std::size_t n;
    };
    // In order: two items, an empty array, a count of -1, a count of 65535 with only four bytes
    // behind it, and the largest signed count with nothing behind it. The last three must fail as
    // read errors.
    for (const Cas& k : {Cas{"02000000 0A000000 0B000000", true, 2}, Cas{"00000000", true, 0},
                         Cas{"FFFFFFFF", false, 0}, Cas{"FFFF0000 00000000", false, 0},
                         Cas{"FFFFFF7F", false, 0}}) {
        SCOPED_TRACE(k.hex);
        auto* in = new TMemoryStream(QByteArray::fromHex(k.hex));
        Possede<TBinaryFormatter> r(New<TBinaryFormatter>(in, true));
        TConteneurParametre* d = p->CreerConteneurEx();
        if (k.ok) {
            p->FormateurVersConteneurEx(d, r.get(), false);
            EXPECT_EQ(static_cast<TEntiers*>(d->FAdresseValeur)->size(), k.n);
        } else {
            EXPECT_THROW(p->FormateurVersConteneurEx(d, r.get(), false), EReadError);
        }
        // This also runs after a refused read, so a failed load has to leave the container in a
        // state that can still be destroyed.
        p->DetruireConteneurEx(d, true);
    }
}

TEST(SerialisateurParametre, RecordWritesFieldsAndJustItsSize)
{
    TInfoParametreServiceInvocable* p = Methode("Constantes")->GetInfoParametre(QStringLiteral("AGrand"));
    TConteneurParametre* c = p->CreerConteneurEx();
    *static_cast<TRec8*>(c->FAdresseValeur) = {0x01020304, -1};
    auto* flux = new TMemoryStream;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
    p->ConteneurVersFormateurEx(c, f.get(), false);
    // Only the two fields are written, in order and little-endian, with no count or name:
    // 0x01020304 gives 04030201 and -1 gives ffffffff.
    EXPECT_EQ(flux->Data().toHex(), QByteArray("04030201" "ffffffff"));

    TConteneurParametre* copie = p->CreerConteneurEx();
    // The copy goes into a second container created beforehand, so the destination is already a
    // valid value. Each of the two is then destroyed separately.
    p->CopierMemoireEx(c->FAdresseValeur, copie->FAdresseValeur, true);
    EXPECT_EQ(static_cast<TRec8*>(copie->FAdresseValeur)->B, -1);
    p->DetruireConteneurEx(c, true);
    p->DetruireConteneurEx(copie, true);

    auto* taille = new TMemoryStream;
    Possede<TBinaryFormatter> t(New<TBinaryFormatter>(taille, true));
    // This format leaves out the description of the fields and keeps only what is needed to know
    // how much memory a value takes.
    t->WriteObjet(p->FSerialisateur.get(), TFSJustePourTailleMemoire::Format());
    // "TSERIALISATEURPARAMETRERECORD" then only its 8 bytes of size.
    EXPECT_EQ(taille->Data().right(4).toHex(), QByteArray("08000000"));
    // Four bytes of name length, 29 characters of class name and four bytes of size; any field
    // written as well would make the stream longer.
    EXPECT_EQ(taille->Data().size(), 4 + 29 + 4);
}

TEST(SerialisateurParametre, TraceNamesTheBlocks)
{
    auto* flux = new TMemoryStream;
    Possede<TBinaryFormatterWithSize> f(New<TBinaryFormatterWithSize>(flux, true));
    // The trace is checked only for the names it must contain. The serialiser appears in mixed
    // case, unlike in the binary form, and the search is case-sensitive.
    InfoService<IFixe>()->TracerInfoInvocation(f.get(), TFSTraceInfoInvocation::Format());
    EXPECT_GT(flux->Data().size(), 0);
    EXPECT_TRUE(flux->Data().contains("TSerialisateurParametreRaw"));
    EXPECT_TRUE(flux->Data().contains("Fixer"));
}

// A Boolean from a peer is one byte; any value but 0 reads as true, never as
// a byte a C++ bool cannot hold.
TEST(SerialisateurParametre, BooleenLuDUnOctetQuelconque)
{
    IPtr<ISerialisateurParametre> s = CreerSerialisateurParametre(TypeInfo<bool>());
    auto* raw = dynamic_cast<TSerialisateurParametre*>(s.get());
    ASSERT_NE(raw, nullptr);
    for (const auto& [octet, attendu] : std::vector<std::pair<char, uint8_t>>{{0, 0}, {1, 1}, {0x21, 1}, {char(0xFF), 1}}) {
        auto* flux = new TMemoryStream(QByteArray(1, octet));
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
        // Starting from 0x55 shows that the read really stores something. Using uint8_t lets the
        // test see the exact byte, so 0x21 and 0xFF must both arrive as 1.
        uint8_t valeur = 0x55;
        raw->LireValeur(&valeur, f.get(), false);
        EXPECT_EQ(valeur, attendu) << int(uint8_t(octet));
    }
}

// Maps, serialisable arrays, interface links and the GUID factory.
#include "core/containers/Associations.h"
#include "core/object/BinaryFormatter.h"
#include "core/params/LiensInterfaces.h"
#include "core/params/TableauSerialisable.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace sorv;

namespace {

// Counts destructions across all instances, so a test must reset Detruits before relying on it.
class TCompte : public TObject {
public:
    ~TCompte() override { ++Detruits; }
    static inline int Detruits = 0;
};

struct ICible : virtual IInterface {
    SORV_IID(IInterface, "{0E2A1C57-7D1B-4B0C-9D2B-5A3C9E4F1A01}")
};
class TCible : public TObjetInterfacable, public virtual ICible {
    SORV_CLASSE(TCible, TObjetInterfacable)
    SORV_INTERFACES(ICible)
    TCible() : TObjetInterfacable(true) {}
};

// Fixed, distinct keys for the two links of the registry test.
constexpr TGUID G1 = TGUID::Parse("{11111111-0000-0000-0000-000000000001}");
constexpr TGUID G2 = TGUID::Parse("{22222222-0000-0000-0000-000000000002}");

} // namespace

SORV_DEFINIR_CLASSE(TCible, TObjetInterfacable, nullptr, nullptr)

TEST(Associations, DefautSupprimeEtEmplacementsReutilises)
{
    // The first argument, 0, is the default value: it is what a missing key reads as, and storing
    // it means having no entry.
    auto m = NewPossede<TAssociationCardinalCardinal>(0u, true);
    m->SetValeur(5, 0); // absent key, default value: nothing
    EXPECT_EQ(m->Nombre(), 0);
    for (uint32_t k = 1; k <= 20; ++k)
        m->SetValeur(k, 100 + k);
    EXPECT_EQ(m->GetValeur(7), 107u);
    EXPECT_EQ(m->GetValeur(99), 0u);
    const int32_t emplacements = m->NombreEmplacements();
    // Storing the default removes the key. Two removals and two new keys, 30 and 31, bring the
    // count back to 20.
    m->SetValeur(7, 0);
    m->SetValeur(8, 0);
    EXPECT_FALSE(m->Existe(7));
    m->SetValeur(30, 1);
    m->SetValeur(31, 2);
    EXPECT_EQ(m->NombreEmplacements(), emplacements); // freed slots reused
    EXPECT_EQ(m->GetNombreCles(), 20);

    // keys iterate in order
    uint32_t k = 0;
    std::vector<uint32_t> cles;
    // Premier and Suivant write the key into k and return false once there is none left, so k is
    // only used while ok is true.
    for (bool ok = m->Premier(k); ok; ok = m->Suivant(k))
        cles.push_back(k);
    ASSERT_EQ(cles.size(), 20u);
    EXPECT_TRUE(std::is_sorted(cles.begin(), cles.end()));
    EXPECT_EQ(cles.back(), 31u);

    // the value index follows value changes
    m->SetValeur(30, 500);
    // Both key and value must match: once 30 goes from 1 to 500, the pair (30, 1) no longer
    // exists.
    EXPECT_TRUE(m->GetAssocies(30, 500));
    EXPECT_FALSE(m->GetAssocies(30, 1));
    // Passing false removes the pair, and with it the key; passing true, as for 40 below, creates
    // it.
    m->SetAssocies(30, 500, false);
    EXPECT_FALSE(m->Existe(30));
    m->SetAssocies(40, 9, true);
    EXPECT_EQ(m->GetValeur(40), 9u);
}

TEST(Associations, ValeursPossedeesLibereesUneFois)
{
    TCompte::Detruits = 0;
    {
        auto m = NewPossede<TAssociationStringObject>(true, true);
        auto* partage = new TCompte;
        // One object sits under two keys. The map owns its values and may delete this one only
        // when the last key holding it goes.
        m->SetValeur(QStringLiteral("a"), partage);
        m->SetValeur(QStringLiteral("b"), partage);
        m->SetValeur(QStringLiteral("c"), new TCompte);
        m->SetValeur(QStringLiteral("a"), nullptr); // still held by "b"
        EXPECT_EQ(TCompte::Detruits, 0);
        // This object had a single key, so clearing that key destroys it at once.
        m->SetValeur(QStringLiteral("c"), nullptr);
        EXPECT_EQ(TCompte::Detruits, 1);
        m->SetValeur(QStringLiteral("d"), new TCompte);
        // The shared object is now under "b" and "e", and "d" holds another. Vider therefore
        // destroys two objects, taking the count from 1 to 3.
        m->SetValeur(QStringLiteral("e"), m->GetValeur(QStringLiteral("b")));
        m->Vider(); // each distinct object once
        EXPECT_EQ(TCompte::Detruits, 3);
        m->SetValeur(QStringLiteral("f"), new TCompte);
    } // destruction releases what is left
    EXPECT_EQ(TCompte::Detruits, 4);
}

TEST(TableauSerialisable, OctetsEcritsALaMain)
{
    auto t = NewPossede<TArrayOfString>(2, 10);
    t->Ajouter(QStringLiteral("b"));
    t->Ajouter(QStringLiteral("a"));
    TMemoryStream flux;
    auto f = NewPossede<TBinaryFormatter>(&flux, false);
    t->Serialiser(f.get(), TFSComplet::Format());
    // Integers take four bytes, lowest first, so 0A000000 is the increment of 10 given above.
    // Strings are preceded by their length in the same form. Any change in field order or width
    // breaks this comparison.
    const QByteArray attendu = Hex("02000000"    // capacity
                                   "0A000000"    // IncrementTaille
                                   "00"          // LibererElements
                                   "00"          // Trie (False after an append)
                                   "00000000"    // ModeComparaison
                                   "03000000 4E494C" // ParamComparaison: "NIL"
                                   "00"          // ToujoursTrie
                                   "01"          // DoublonsAutorises
                                   "01"          // tracing flag
                                   "02000000"    // count
                                   "01000000 62" // "b"
                                   "01000000 61"); // "a"
    EXPECT_EQ(flux.Data().toHex(), attendu.toHex());

    TMemoryStream lu(attendu);
    auto fl = NewPossede<TBinaryFormatter>(&lu, false);
    auto u = NewPossede<TArrayOfString>(0, 100);
    // The target starts with an element and an increment of 100, to show that reading replaces
    // both contents and settings.
    u->Ajouter(QStringLiteral("ancien"));
    u->Deserialiser(fl.get(), TFSComplet::Format());
    EXPECT_EQ(u->GetNombre(), 2);
    EXPECT_EQ(u->GetTaille(), 2);
    EXPECT_EQ(u->IncrementTaille, 10);
    EXPECT_EQ(u->GetElement(0), QStringLiteral("b"));
    EXPECT_EQ(u->GetElement(1), QStringLiteral("a"));
    // An index out of range reads as an empty string and raises nothing.
    EXPECT_EQ(u->GetElement(-1), QString());
}

TEST(TableauSerialisable, ComptesLusBornes)
{
    // Each row is the layout of the previous test with one field made absurd. FFFFFF0F reads as
    // 268435455 elements with no bytes after it, and FFFFFFFF as -1. The last two rows have a
    // count of 0, so capacity and growth step must be rejected on their own account.
    const struct {
        const char* nom;
        QByteArray octets;
    } cas[] = {
        {"count beyond the stream", Hex("00000000 64000000 00 01 00000000 03000000 4E494C 00 01 01 FFFFFF0F")},
        {"negative count", Hex("00000000 64000000 00 01 00000000 03000000 4E494C 00 01 01 FFFFFFFF")},
        {"huge capacity", Hex("FFFFFF7F 64000000 00 01 00000000 03000000 4E494C 00 01 01 00000000")},
        {"huge growth step", Hex("00000000 FFFFFF7F 00 01 00000000 03000000 4E494C 00 01 01 00000000")},
    };
    for (const auto& c : cas) {
        TMemoryStream lu(c.octets);
        auto f = NewPossede<TBinaryFormatter>(&lu, false);
        auto t = NewPossede<TArrayOfString>();
        EXPECT_THROW(t->Deserialiser(f.get(), TFSComplet::Format()), EReadError) << c.nom;
    }
}

TEST(TableauSerialisable, ModeToujoursTrie)
{
    auto t = NewPossede<TArrayOfString>();
    // Set before any element is added, so that each Ajouter places its value in order: c, a, b
    // ends up as a, b, c.
    t->ToujoursTrie = true;
    t->DoublonsAutorises = false;
    for (const char* s : {"c", "a", "b"})
        t->Ajouter(QString::fromLatin1(s));
    EXPECT_EQ(t->GetElement(0), QStringLiteral("a"));
    EXPECT_EQ(t->GetElement(2), QStringLiteral("c"));
    EXPECT_EQ(t->Ajouter(QStringLiteral("b")), 1); // found, not inserted
    EXPECT_EQ(t->GetNombre(), 3);
    // In this mode order decides positions, so SetElement and Inserer leave the array untouched.
    t->SetElement(0, QStringLiteral("z"));
    t->Inserer(QStringLiteral("z"), 0);
    EXPECT_EQ(t->GetElement(0), QStringLiteral("a"));
    EXPECT_EQ(t->GetNombre(), 3);

    int32_t pos = -1;
    EXPECT_TRUE(t->Rechercher(QStringLiteral("B"), 0, true, 0, pos, nullptr)); // without letter case
    EXPECT_EQ(pos, 1);
    EXPECT_FALSE(t->Rechercher(QStringLiteral("a"), 0, true, 3, pos, nullptr));
    // When the sorted search fails, pos tells where the value would go: "bb" falls between "b" at
    // 1 and "c" at 2.
    EXPECT_FALSE(t->Rechercher(QStringLiteral("bb"), 0, true, 0, pos, nullptr));
    EXPECT_EQ(pos, 2); // insertion point
    EXPECT_TRUE(t->Rechercher(QStringLiteral("b"), 0, false, 2, pos, nullptr));
    EXPECT_EQ(pos, 1);

    // typed parameters of the wrong class are refused
    auto ps = NewPossede<TParametreString>();
    ps->SetValeur(QStringLiteral("d"));
    // "d" sorts after "c", hence index 3.
    EXPECT_EQ(t->AjouterParametre(ps.get()), 3);
    auto pi = NewPossede<TParametreInteger>();
    EXPECT_THROW(t->AjouterParametre(pi.get()), EInvalidCast);
    // Returns how many elements were removed, here the "d" added through the parameter.
    EXPECT_EQ(t->SupprimerOccurrencesParametre(ps.get(), -1), 1);
}

TEST(TableauSerialisable, PositionsEtIterateur)
{
    auto t = NewPossede<TArrayOfString>(0, 1);
    for (const char* s : {"a", "b", "a", "c", "a"})
        t->Ajouter(QString::fromLatin1(s));
    // Removal runs from the front and stops after two: a, b, a, c, a becomes b, c, a.
    EXPECT_EQ(t->SupprimerOccurrences(QStringLiteral("a"), 2), 2);
    t->Inserer(QStringLiteral("x"), 9); // outside: nothing
    // Moves "b" from the front to index 2, giving c, a, b.
    t->Deplacer(0, 2);
    QStringList vus;
    auto it = t->GetEnumerator();
    // MoveNext comes before the first Current, as the enumerator starts ahead of the first
    // element.
    while (it.MoveNext())
        vus << it.Current();
    EXPECT_EQ(vus, (QStringList{"c", "a", "b"}));
    // Cloner returns a raw pointer that the caller must release. The clone carries over settings
    // such as the increment, but no elements.
    std::unique_ptr<TCustomArray, Liberateur> clone(t->Cloner());
    EXPECT_EQ(clone->GetNombre(), 0);
    EXPECT_EQ(clone->IncrementTaille, 1);
}

TEST(LiensInterfaces, LiensSansReferenceNiPendouillage)
{
    // Held by a raw pointer and never deleted here: the links keep the registry alive, so it must
    // not be used once both are gone.
    auto* registre = new TReferencementMutuelDInterfaces;
    IPtr<ILienInterfaces> l1 = registre->GetLienInterfaces(G1);
    IPtr<ILienInterfaces> l2 = registre->GetLienInterfaces(G2);
    // Asking again for the same GUID returns the existing link, not a second one.
    EXPECT_EQ(registre->GetLienInterfaces(G1), l1);
    {
        IPtr<ICible> cible(New<TCible>());
        l2->SetInterface(cible.get());
        // One reference belongs to cible and one to this call; a counting link would make it 3.
        EXPECT_EQ(cible.get()->_AddRef(), 2); // the link does not count
        // Gives back the reference just taken, without which the target would outlive the block.
        cible.get()->_Release();
        IPtr<IInterface> lue;
        // The link for G1 reaches the target set on G2's link through their common registry. The
        // result is a counted reference, so lue is declared inside the block to let the target die
        // there.
        l1->GetInterfaceLiee(G2, lue);
        EXPECT_TRUE(MemeObjet(lue.get(), cible.get()));
    } // the target goes
    IPtr<IInterface> lue;
    // Once the target is destroyed, its link yields an empty interface instead of a stale pointer.
    l1->GetInterfaceLiee(G2, lue);
    EXPECT_FALSE(lue);
    // Dropping a link removes its entry from the registry, leaving only the one for G1.
    l2 = nullptr;
    EXPECT_EQ(registre->Nombre(), 1);
    l1 = nullptr; // the last link destroys the registry (checked by the leak checker)
}

TEST(TKorFactoryGUID, FormesTexte)
{
    const QString h = TKorFactoryGUID::CreateGUIDHexa();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(h).hasMatch()) << h.toStdString();
    const QString g = TKorFactoryGUID::CreateGUID();
    // The text must survive parsing and formatting unchanged, so CreateGUID has to produce exactly
    // the form ToString writes.
    EXPECT_EQ(TGUID::FromString(g).ToString(), g);
    EXPECT_NE(TKorFactoryGUID::CreateTGUID(), TKorFactoryGUID::CreateTGUID());
}

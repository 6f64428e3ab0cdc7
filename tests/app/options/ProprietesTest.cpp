/*
 * Checks the property tree, the text form of its sets and its XML form, all in memory. Values go
 * in under dotted paths and come out by path, by number or as a flat list of leaves; the XML tests
 * carry a tree into a document, out of one, or both ways. The helpers keep the cases short: one
 * lists the leaf paths, one turns an exception into its message, one builds a set from numbers and
 * two convert between a tree's XML and text. Many reads pass a default that differs from the
 * expected value, so a property that was not found fails the check.
 */
#include "app/options/Proprietes.h"
#include "app/options/SauvegardeurXML.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;

namespace {

// Leaves come in tree order, with sub-trees opened in place, so a comparison checks the sorting as
// well as the content.
QStringList Chemins(const TProprietes& P)
{
    QStringList r;
    for (const TypeCoupleEnumere& c : P.Feuilles())
        r << c.PathProp;
    return r;
}

// Catches E and the types derived from it; another exception passes through and fails the test.
template <class E>
QString MessageDe(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const E& e) {
        return e.Message();
    }
    // Returned when nothing was thrown, so the comparison fails with a readable text.
    return QStringLiteral("<rien>");
}

// Value v is bit v % 8 of byte v / 8: 5 sets 0x20 in byte 0, and 255 sets 0x80 in byte 31. Values
// must lie in 0..255, the room of the 32 bytes.
TypeSetOf Ensemble(std::initializer_list<int> AValeurs)
{
    TypeSetOf s{};
    for (int v : AValeurs)
        s[size_t(v / 8)] |= uint8_t(1u << (v % 8));
    return s;
}

// A document whose root holds the tree, as the option files lay it out.
DocumentXML Document(const char* AContenu)
{
    // The result owns the nodes, so a caller must keep it in a variable for as long as it uses the
    // root.
    return ChargerXML(QByteArray("<Options>") + AContenu + "</Options>");
}

QByteArray Ecrit(const TProprietes& P)
{
    DocumentXML doc = NouveauDocumentXML(QStringLiteral("Options"));
    TSauvegardeurXML::EcrireXML(P, xmlDocGetRootElement(doc.get()));
    // Written from the root element, so the text has no XML declaration in front.
    return TexteXML(xmlDocGetRootElement(doc.get()));
}

} // namespace

TEST(Proprietes, CheminsPointesCreentLesSousArbres)
{
    TProprietes p;
    p.Ajouter("a.b", int32_t(1));
    p.Ajouter("a.c", QStringLiteral("x"));
    p.Ajouter("Z", true);
    // The root holds "a" and "Z"; "b" and "c" count in the sub-tree that the first dotted path
    // created.
    ASSERT_EQ(p.NbProprietes(), 2);
    EXPECT_EQ(p.GetProprietes("a")->NbProprietes(), 2);
    // "Z" comes last because case is ignored; in byte order it would come first.
    EXPECT_EQ(Chemins(p), (QStringList{"a.b", "a.c", "Z"}));
    // Names ignore case; "x." names "x".
    EXPECT_EQ(p.Get("A.B", int32_t(0)), 1);
    EXPECT_TRUE(p.ProprieteExiste("z."));
    // An empty sub-tree gives no leaf.
    p.Ajouter("vide", TProprietes());
    EXPECT_EQ(Chemins(p).size(), 3);
}

TEST(Proprietes, AjouterRefuseUnNomExistantAffecterLeRemplace)
{
    TProprietes p;
    p.Ajouter("Debug", false);
    // The names differ only in case, which is enough to make them the same property.
    EXPECT_THROW(p.Ajouter("debug", true), EExceptionPropriete);
    // The default is true, so false proves that the refused call left the old value.
    EXPECT_FALSE(p.Get("debug", true));
    p.Affecter("debug", true);
    EXPECT_TRUE(p.Get("DEBUG", false));
    EXPECT_EQ(p.NbProprietes(), 1);
}

TEST(Proprietes, ErreursDeCheminEtDeType)
{
    TProprietes p;
    p.Ajouter("a", int32_t(3));
    EXPECT_EQ(MessageDe<EExceptionProprietePathInvalide>([&] { p.Ajouter(".x", int32_t(1)); }),
              "Séparateur \".\" mal placé dans \".x\"");
    // The numbers in the messages are type codes: 0 is the integer stored in "a", 6 the sub-tree
    // that a dotted path needs there. Reading and adding spell the message differently, and each
    // text is compared exactly.
    EXPECT_EQ(MessageDe<EExceptionProprietePathInvalide>([&] { p.Get("a.b", int32_t(0)); }),
              "Path invalide : sous-propriété de type 0 et non 6 (tvProprietes)");
    EXPECT_EQ(MessageDe<EExceptionProprietePathInvalide>([&] { p.Ajouter("a.b", int32_t(1)); }),
              "Path invalide : sous-propriete de type 0 et non 6 (tvProprietes)");
    // On the same wrong path, testing and deleting answer false where reading and adding throw.
    EXPECT_FALSE(p.ProprieteExiste("a.b"));
    EXPECT_FALSE(p.Supprimer("a.b", true));
    // The expected type comes from the default passed in: a QString asks for type 4 and "a" holds
    // type 0.
    EXPECT_EQ(MessageDe<EExceptionProprieteTypeMismatch>([&] { p.Get("a", QString()); }),
              "Type mismatch : 4 attendu 0 trouvé");
    EXPECT_EQ(MessageDe<EExceptionProprieteInexistante>([&] { p.GetAvecException("b"); }),
              "Propriété non trouvée : b");
    QString nom;
    const TypeValeurProp* v = nullptr;
    // With one property the only valid number is 0, so 1 is the first out of range.
    EXPECT_EQ(MessageDe<EExceptionProprieteInexistante>([&] { p.GetPropNumero(1, nom, v); }),
              "Index propriété hors limites (1)");
}

TEST(Proprietes, SupprimerRetireLesSousArbresLaissesVides)
{
    TProprietes p;
    p.Ajouter("a.b.c", int32_t(1));
    p.Ajouter("d.e", int32_t(2));
    // Removing "c" empties "b", and removing "b" empties "a", so the whole branch goes.
    EXPECT_TRUE(p.Supprimer("a.b.c", true));
    EXPECT_FALSE(p.ProprieteExiste("a"));
    // With false the emptied "d" stays, as a sub-tree without leaves.
    EXPECT_TRUE(p.Supprimer("d.e", false));
    EXPECT_TRUE(p.ProprieteExiste("d"));
    EXPECT_FALSE(p.Supprimer("d.e", false));
}

TEST(Proprietes, CopieProfondeEtMiseAJour)
{
    TProprietes ref;
    ref.Ajouter("x.connu", int32_t(1));
    ref.Ajouter("y", QStringLiteral("garde"));
    TProprietes source;
    source.Ajouter("x.connu", int32_t(7));
    source.Ajouter("x.inconnu", int32_t(8));
    // Taken before the update. It must still read 1 afterwards, which a copy sharing its sub-trees
    // would not.
    std::unique_ptr<TProprietes> copie = ref.CreerCopie();
    // The source is changed too: the leaves that were applied are taken out of it, so what remains
    // is what ref does not know.
    ref.Update(source, true);
    EXPECT_EQ(ref.Get("x.connu", int32_t(0)), 7);
    EXPECT_EQ(ref.Get("y", QString()), "garde");
    EXPECT_EQ(copie->Get("x.connu", int32_t(0)), 1);
    EXPECT_EQ(Chemins(source), QStringList{"x.inconnu"});
}

TEST(Proprietes, TableauxEtBlobs)
{
    TProprietes p;
    p.AjouterIntegers("ints", {3, -1, 9});
    p.AjouterStrings("txt", {"a", "b"});
    EXPECT_EQ(p.GetIntegers("ints", {}), (QList<int32_t>{3, -1, 9}));
    EXPECT_EQ(p.GetStrings("txt", {}), (QStringList{"a", "b"}));
    // A wrong element type throws; the default serves only for a missing property.
    EXPECT_THROW(p.GetIntegers("txt", {}), EExceptionProprieteTypeMismatch);
    QBuffer entree;
    // The length is given because the data starts with a zero byte, where a C string would end.
    entree.setData("\x00\x01\xFF", 3);
    // Opened after setData, which does nothing on an open buffer.
    entree.open(QIODevice::ReadOnly);
    p.AjouterBlob("blob", entree);
    QBuffer sortie;
    sortie.open(QIODevice::WriteOnly);
    EXPECT_TRUE(p.BlobToStream("blob", sortie));
    EXPECT_EQ(sortie.data(), QByteArray("\x00\x01\xFF", 3));
}

TEST(EncodageSetOf, TexteDesEnsembles)
{
    // Runs use "..", even for two values, as in "[254..255]". The cases with 255 check that a run
    // or a single value closes properly at the last possible element.
    const struct {
        std::initializer_list<int> Valeurs;
        const char* Texte;
    } cas[] = {
        {{}, "[]"},
        {{0, 1, 2, 5, 255}, "[0..2,5,255]"},
        {{1, 3, 4, 5, 9}, "[1,3..5,9]"},
        {{254, 255}, "[254..255]"},
    };
    for (const auto& c : cas) {
        QString t;
        EXPECT_TRUE(TEncodageSetOf::EncoderSetOfEnCHaine(t, Ensemble(c.Valeurs)));
        EXPECT_EQ(t, c.Texte);
        // A fresh empty set, so every bit compared below comes from the decoded text.
        TypeSetOf s{};
        EXPECT_TRUE(TEncodageSetOf::DecoderChaineEnSetOf(QString::fromLatin1(c.Texte), s)) << c.Texte;
        EXPECT_EQ(s, Ensemble(c.Valeurs)) << c.Texte;
    }
}

TEST(EncodageSetOf, DecodageDesTextesLimites)
{
    const struct {
        const char* Texte;
        bool Ok;
        std::initializer_list<int> Valeurs;
    } cas[] = {
        {"[ 1, 2]", true, {1, 2}},    // blanks on the left of an item
        {" [7] ", true, {7}},         // the whole text is trimmed
        {"[1 ,2]", false, {}},        // a blank before a comma is not
        {"[5..3]", true, {}},         // a run downwards adds nothing
        {"1,2", false, {}},
        {"[", false, {}},
        {"[256]", false, {}},
        {"[1..]", false, {}},
        {"[1..2..3]", false, {}},
        {"[a]", false, {}},
        {"[-1]", false, {}},
    };
    for (const auto& c : cas) {
        TypeSetOf s{};
        EXPECT_EQ(TEncodageSetOf::DecoderChaineEnSetOf(QString::fromLatin1(c.Texte), s), c.Ok) << c.Texte;
        // After a refusal the content of the set is not checked, so callers must not count on it.
        if (c.Ok) {
            EXPECT_EQ(s, Ensemble(c.Valeurs)) << c.Texte;
        }
    }
}

TEST(SauvegardeurXML, EcritLeFormatDesFichiers)
{
    TProprietes p;
    p.Ajouter("b", true);
    // The largest 32-bit value; written as a signed number it would read -1.
    p.Ajouter("c", uint32_t(4294967295u));
    p.Ajouter("e", 2.5L);
    // The dotted path becomes a nested element. The string is element text, not an attribute, and
    // its "<" has to be escaped.
    p.Ajouter("s.t", QStringLiteral("a<b"));
    // Bits 0 to 2, that is the values 0, 1 and 2. Only one byte is given, and the writer fills the
    // rest with zeros.
    const uint8_t set[] = {0x07};
    p.AjouterSet("set", set, 1);
    p.AjouterBlob("z", QByteArray("\x01\xAB", 2));
    // An empty blob is still written, as an element without text, so the property is not lost on
    // reading.
    p.AjouterBlob("zz", QByteArray());
    EXPECT_EQ(Ecrit(p).toStdString(),
              "<Options>"
              "<Boolean nom=\"b\" val=\"-1\"/>"
              "<Cardinal nom=\"c\" val=\"4294967295\"/>"
              "<Extended nom=\"e\" val=\"2.5\"/>"
              "<Proprietes nom=\"s\"><String nom=\"t\">a&lt;b</String></Proprietes>"
              "<Set nom=\"set\">0700000000000000000000000000000000000000000000000000000000000000</Set>"
              "<Blob nom=\"z\">01AB</Blob>"
              "<Blob nom=\"zz\"/>"
              "</Options>");
}

TEST(SauvegardeurXML, LitUnFichierEcritALaMain)
{
    // Forms that a person may type but the writer does not use: "True" or "0" for a Boolean, "$10"
    // for hexadecimal. In the set, 0x27 is bits 0, 1, 2 and 5, and the last byte 0x80 is 31 * 8 +
    // 7 = 255.
    DocumentXML doc = Document(
        "<Integer nom=\"i\" val=\"-12\"/>"
        "<Int64 nom=\"g\" val=\"-9000000000\"/>"
        "<Boolean nom=\"vrai\" val=\"True\"/><Boolean nom=\"faux\" val=\"0\"/><Boolean nom=\"un\" val=\"-1\"/>"
        "<TDateTime nom=\"d\" val=\"45000.5\"/>"
        "<Extended nom=\"x\" val=\"1.5E4000\"/>"
        "<String nom=\"lignes\">un\ndeux\r\ntrois</String>"
        "<Proprietes nom=\"sous\"><Integer nom=\"n\" val=\"$10\"/></Proprietes>"
        "<Set nom=\"set\">2700000000000000000000000000000000000000000000000000000000000080</Set>");
    TProprietes p;
    EXPECT_EQ(TSauvegardeurXML::LireXML(p, xmlDocGetRootElement(doc.get())), 0);
    EXPECT_EQ(p.Get("i", int32_t(0)), -12);
    EXPECT_EQ(p.Get("g", int64_t(0)), -9000000000LL);
    EXPECT_TRUE(p.Get("vrai", false));
    EXPECT_FALSE(p.Get("faux", true));
    EXPECT_TRUE(p.Get("un", false));
    // The fraction is the time of day, so .5 is noon.
    EXPECT_EQ(p.GetTDateTime("d", 0), 45000.5);
    // Past the range of a double: the extended type keeps it.
    EXPECT_TRUE(std::isfinite(p.Get("x", 0.0L)));
    // A double stops near 1.8e308, so this holds only if the text is converted straight to long
    // double.
    EXPECT_GT(p.Get("x", 0.0L), 1e4000L);
    // The XML parser turns each line end into a single "\n"; the reader must give back "\r\n" for
    // both kinds.
    EXPECT_EQ(p.Get("lignes", QString()), "un\r\ndeux\r\ntrois");
    EXPECT_EQ(p.Get("sous.n", int32_t(0)), 16);
    QString t;
    TEncodageSetOf::EncoderSetOfEnCHaine(t, p.GetAvecException("set").AsSet());
    EXPECT_EQ(t, "[0..2,5,255]");
}

TEST(SauvegardeurXML, AllerRetourDeChaqueType)
{
    TProprietes p;
    // The limits of each integer type are the values most likely to break on the way out or back.
    p.Ajouter("i", int32_t(INT32_MIN));
    p.Ajouter("c", uint32_t(4000000000u));
    p.Ajouter("g", int64_t(INT64_MIN));
    p.Ajouter("x", 3.14159265358979L);
    // Far below the smallest double, so any step through double would make it zero.
    p.Ajouter("grand", 1.25e-4000L);
    p.Ajouter("s", QStringLiteral("été\r\n2 lignes"));
    p.Ajouter("b", false);
    p.Ajouter("sous.b", true);
    const TypeSetOf set = Ensemble({0, 1, 2, 5, 255});
    p.AjouterSet("set", set.data(), 32);
    p.AjouterBlob("blob", QByteArray("\x00\x7F\x80\xFF", 4));
    p.AjouterTDateTime("d", 45123.25);
    DocumentXML doc = NouveauDocumentXML(QStringLiteral("Options"));
    TSauvegardeurXML::EcrireXML(p, xmlDocGetRootElement(doc.get()));
    TProprietes relu;
    // Reading replaces the content of the tree; this earlier property must be gone, or the
    // equality below fails.
    relu.Ajouter("ecrase", true);
    TSauvegardeurXML::LireXML(relu, xmlDocGetRootElement(doc.get()));
    EXPECT_TRUE(relu == p);
    EXPECT_FALSE(relu.ProprieteExiste("ecrase"));
    // Exact equality: the text must carry enough digits to give back the same long double.
    EXPECT_EQ(relu.Get("grand", 0.0L), 1.25e-4000L);
}

TEST(SauvegardeurXML, ErreursDeLecture)
{
    // Type tags are case-sensitive, unlike property names. 2147483648 is one more than the largest
    // Integer, "07" is shorter than a whole set, and "ABC" has an odd number of hexadecimal
    // digits.
    const struct {
        const char* Contenu;
        const char* Message; // empty: a conversion error
    } cas[] = {
        {"<Float nom=\"f\" val=\"1\"/>", "Tag de type inconnu : Float"},
        {"<integer nom=\"i\" val=\"1\"/>", "Tag de type inconnu : integer"},
        {"<Integer nom=\"i\" val=\"x\"/>", ""},
        {"<Integer nom=\"i\" val=\"2147483648\"/>", ""},
        {"<Cardinal nom=\"c\" val=\"-1\"/>", ""},
        {"<Boolean nom=\"b\" val=\"oui\"/>", ""},
        {"<Extended nom=\"e\" val=\"1,5\"/>", ""},
        {"<Set nom=\"s\">07</Set>", ""},
        {"<Blob nom=\"b\">ABC</Blob>", ""},
        {"<Blob nom=\"b\">zz</Blob>", ""},
    };
    for (const auto& c : cas) {
        DocumentXML doc = Document(c.Contenu);
        TProprietes p;
        // The two kinds of failure have different exception types: an unknown tag is the reader's
        // own error with an exact message, a bad value is a conversion error.
        if (*c.Message) {
            EXPECT_EQ(MessageDe<EExceptionSauvegardeurXML>(
                          [&] { TSauvegardeurXML::LireXML(p, xmlDocGetRootElement(doc.get())); }),
                      c.Message);
        } else
            EXPECT_THROW(TSauvegardeurXML::LireXML(p, xmlDocGetRootElement(doc.get())), EConvertError) << c.Contenu;
    }
    // A name given twice is refused.
    DocumentXML doc = Document("<Integer nom=\"a\" val=\"1\"/><Integer nom=\"A\" val=\"2\"/>");
    // "a" and "A" are one name to the tree, so the second element is refused and does not replace
    // the first.
    TProprietes p;
    EXPECT_THROW(TSauvegardeurXML::LireXML(p, xmlDocGetRootElement(doc.get())), EExceptionPropriete);
}

TEST(SauvegardeurXML, ProfondeurBornee)
{
    QByteArray contenu;
    // One level more than the limit, computed from the constant so that the test follows it if it
    // changes.
    for (int i = 0; i < TSauvegardeurXML::ProfondeurMax + 1; ++i)
        contenu += "<Proprietes nom=\"p\">";
    // Every level is closed, so the document is well formed and the refusal can only come from its
    // depth.
    for (int i = 0; i < TSauvegardeurXML::ProfondeurMax + 1; ++i)
        contenu += "</Proprietes>";
    DocumentXML doc = Document(contenu.constData());
    TProprietes p;
    EXPECT_THROW(TSauvegardeurXML::LireXML(p, xmlDocGetRootElement(doc.get())), EExceptionSauvegardeurXML);
}

TEST(SauvegardeurXML, MettreAJourGardeLesInconnues)
{
    DocumentXML doc = Document("<Integer nom=\"connu\" val=\"5\"/><Integer nom=\"autre\" val=\"6\"/>");
    TProprietes ref;
    ref.Ajouter("connu", int32_t(1));
    ref.Ajouter("absent", int32_t(2));
    TProprietes inconnues;
    // Only names already in ref are updated. A name missing from the document keeps its value, and
    // one missing from ref goes to the third argument.
    EXPECT_EQ(TSauvegardeurXML::MettreAJourXML(ref, xmlDocGetRootElement(doc.get()), &inconnues), 0);
    EXPECT_EQ(ref.Get("connu", int32_t(0)), 5);
    EXPECT_EQ(ref.Get("absent", int32_t(0)), 2);
    EXPECT_EQ(Chemins(inconnues), QStringList{"autre"});
}

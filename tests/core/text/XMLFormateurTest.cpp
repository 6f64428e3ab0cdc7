// XML helpers: reads with defaults and the tab / CR LF layout of edits.
#include "core/text/XMLFormateur.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {
// The node belongs to the document, so the DocumentXML must stay alive while it is used.
TNoeudXML Racine(const DocumentXML& d)
{
    return xmlDocGetRootElement(d.get());
}
} // namespace

TEST(XMLLecture, ValuesWithDefaults)
{
    DocumentXML d = ChargerXML("<ROOT VERSION=\"3\"><A>12</A><B>12x</B><C>TRUE</C><D>1</D><E></E>"
                               "<F> $1F </F><G>texte <i>x</i></G></ROOT>");
    TNoeudXML r = Racine(d);
    QString v;
    LireValeurNoeud(r, "@VERSION", v);
    EXPECT_EQ(v, "3");
    LireValeurNoeud(r, "A", v); // an element has no node value
    EXPECT_EQ(v, "");
    // Unlike LireValeurNoeud, this reads the text inside the element; the default serves when the
    // path finds nothing.
    LireTexteNoeud(r, "A", "def", v);
    EXPECT_EQ(v, "12");
    LireTexteNoeud(r, "Z", "def", v);
    EXPECT_EQ(v, "def");
    TNoeudXML g = nullptr;
    ASSERT_TRUE(SelectionnerNoeud(r, "G", g));
    // Takes the element's own text and leaves out that of its child: the full content would be
    // "texte x".
    LireTexteElement(g, v);
    EXPECT_EQ(v, "texte ");
    EXPECT_TRUE(NoeudExiste(r, "C"));
    EXPECT_FALSE(NoeudExiste(r, "Z"));
    // An XPath that does not parse counts as a missing node and raises nothing.
    EXPECT_FALSE(NoeudExiste(r, "[[invalide"));

    struct CasEntier { const char* xpath; int32_t attendu; };
    // Missing, empty and malformed numbers all give the default. F shows that blanks around the
    // number are accepted and that $ marks hexadecimal: $1F is 31.
    for (const CasEntier& c : {CasEntier{"A", 12}, CasEntier{"B", -1}, CasEntier{"Z", -1}, CasEntier{"E", -1},
                               CasEntier{"F", 31}})
        EXPECT_EQ(LireEntierNoeud(r, c.xpath, -1), c.attendu) << c.xpath;

    struct CasBooleen { const char* xpath; bool defaut; bool attendu; };
    // "TRUE" is accepted in upper case. D holds "1", which reads as false even though its default
    // is true, so the default serves for an empty or missing node and not for unrecognised text.
    for (const CasBooleen& c : {CasBooleen{"C", false, true}, CasBooleen{"D", true, false},
                                CasBooleen{"E", true, true}, CasBooleen{"Z", true, true}, CasBooleen{"Z", false, false}})
        EXPECT_EQ(LireBooleenNoeud(r, c.xpath, c.defaut), c.attendu) << c.xpath;
}

TEST(XMLLecture, IntegerSyntax)
{
    struct Cas { const char* texte; bool ok; int32_t valeur; };
    // A sign and the hexadecimal prefixes $ and 0x are accepted. The limits are exact: 2147483647
    // passes, and 2147483648 fails instead of wrapping.
    const Cas cas[] = {{"0", true, 0},       {"-5", true, -5},         {"+7", true, 7},
                       {"$FF", true, 255},   {"0x10", true, 16},       {"2147483647", true, 2147483647},
                       {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"", false, 0},
                       {"1 2", false, 0},    {"abc", false, 0}};
    for (const Cas& c : cas) {
        int32_t v = 0;
        EXPECT_EQ(TryStrToInt(c.texte, v), c.ok) << c.texte;
        // On failure the content of v is left unspecified, so it is not compared.
        if (c.ok) {
            EXPECT_EQ(v, c.valeur) << c.texte;
        }
    }
}

TEST(XMLEcriture, AttributesAndSmallElements)
{
    DocumentXML d = NouveauDocumentXML("ROOT");
    TNoeudXML r = Racine(d);
    EcrireAttributOuElement(r, "VERSION", 4);
    TNoeudXML e = nullptr;
    AjouterElementBooleen(r, "B", true, e);
    AjouterElementEntier(r, "N", -3, e);
    AjouterElementTexte(r, "V", "", e);
    AjouterElementTexte(r, "T", "a<b", e);
    // These writers add no line breaks or tabs, unlike those of TXMLFormateur. Empty text gives a
    // self-closing element, and markup characters are escaped.
    EXPECT_EQ(TexteXML(r), "<ROOT VERSION=\"4\"><B>true</B><N>-3</N><V/><T>a&lt;b</T></ROOT>");
    // An invalid QVariant deletes the attribute instead of writing an empty one.
    EcrireAttributOuElement(r, "VERSION", QVariant());
    EXPECT_FALSE(NoeudExiste(r, "@VERSION"));
}

TEST(XMLEcriture, ValuesXmlCannotHoldStillLoadAgain)
{
    // Written by each writer, read back after the document is reloaded.
    const auto u = [](std::initializer_list<char16_t> c) { return QString(reinterpret_cast<const QChar*>(c.begin()), qsizetype(c.size())); };
    // U+FFFD, the replacement character, stands in for each code unit that XML 1.0 cannot
    // represent.
    const char16_t R = 0xFFFD;
    // valeur is what gets written and relue what should come back, apart from CR, which is
    // adjusted in the loop.
    struct Cas {
        const char* nom;
        QString valeur;
        QString relue;
    };
    // Replacement is one for one, so the length is kept. 0x7F, tab, LF and CR are legal and stay;
    // each lone surrogate is replaced, while a proper pair is one character and survives whole.
    const QList<Cas> cas = {
        {"controles", u({'a', 0x01, 'b', 0x1F, 0x7F, 0x00}), u({'a', R, 'b', R, 0x7F, R})},
        {"tabulation, LF, CR", u({'a', '\t', 'b', '\n', 'c', '\r'}), u({'a', '\t', 'b', '\n', 'c', '\r'})},
        {"non-caracteres", u({0xFFFE, 0xFFFF, 0xFFFD}), u({R, R, R})},
        {"surrogates seuls", u({'x', 0xD800, 'y', 0xDC00}), u({'x', R, 'y', R})},
        {"paire", u({0xD83D, 0xDE00}), u({0xD83D, 0xDE00})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DocumentXML d = NouveauDocumentXML("ROOT");
        TNoeudXML r = Racine(d);
        TNoeudXML e = nullptr;
        // The same value goes through the three writers under test: plain element, attribute and
        // laid-out element.
        AjouterElementTexte(r, "T", c.valeur, e);
        EcrireAttributOuElement(r, "A", c.valeur);
        TXMLFormateur::AjouterElement(r, "F", c.valeur, -1);
        DocumentXML relu;
        // A forbidden character left in the output would make this reload fail.
        ASSERT_NO_THROW(relu = ChargerXML(TexteXML(r)));
        for (const char* xpath : {"T", "@A", "F"}) {
            QString v;
            LireTexteNoeud(Racine(relu), xpath, "absent", v);
            // CR is written as it stands: text reads it as LF, an attribute
            // as a space.
            QString attendue = c.relue;
            // Tab and LF need no such adjustment, even in the attribute. That depends on their
            // being written there as character references, because a parser turns literal ones
            // into spaces.
            attendue.replace(u'\r', QByteArray(xpath) == "@A" ? u' ' : u'\n');
            EXPECT_EQ(v, attendue) << xpath;
        }
    }
}

TEST(XMLFormateur, ChildrenOnTheirOwnLines)
{
    DocumentXML d = NouveauDocumentXML("a");
    TNoeudXML a = Racine(d);
    EXPECT_EQ(TXMLFormateur::Indentation(a), 0);
    // The cast relies on libxml2 giving documents and nodes the same leading fields. Indentation
    // is the depth below the root, so the document itself is at -1.
    EXPECT_EQ(TXMLFormateur::Indentation(reinterpret_cast<TNoeudXML>(d.get())), -1);
    // A position of -1 appends. The first child also brings the line break that puts the closing
    // tag on its own line.
    TNoeudXML b = TXMLFormateur::AjouterElement(a, "b", -1);
    EXPECT_EQ(TexteXML(a), "<a>\r\n\t<b/>\r\n</a>");
    TXMLFormateur::AjouterElement(a, "c", -1);
    EXPECT_EQ(TexteXML(a), "<a>\r\n\t<b/>\r\n\t<c/>\r\n</a>");
    // Given a node instead of a position, the new element goes in front of it.
    TXMLFormateur::AjouterElement(a, "z", b);
    EXPECT_EQ(TexteXML(a), "<a>\r\n\t<z/>\r\n\t<b/>\r\n\t<c/>\r\n</a>");
    // b is at depth 1, so its child gets two tabs and its closing tag, now on a line of its own,
    // gets one.
    TNoeudXML v = TXMLFormateur::AjouterElement(b, "v", "1", -1);
    EXPECT_EQ(TXMLFormateur::Indentation(v), 2);
    EXPECT_EQ(TexteXML(b), "<b>\r\n\t\t<v>1</v>\r\n\t</b>");
}

TEST(XMLFormateur, RemovingKeepsTheLayout)
{
    DocumentXML d = NouveauDocumentXML("a");
    TNoeudXML a = Racine(d);
    TNoeudXML b = TXMLFormateur::AjouterElement(a, "b", -1);
    TNoeudXML c = TXMLFormateur::AjouterElement(a, "c", -1);
    TNoeudXML e = TXMLFormateur::AjouterElement(a, "e", -1);
    // The line break and tab that belong to the element must go with it, or a blank line would
    // remain.
    TXMLFormateur::SupprimerElement(c);
    EXPECT_EQ(TexteXML(a), "<a>\r\n\t<b/>\r\n\t<e/>\r\n</a>");
    // Removing the last child is the harder case: the whitespace left before the closing tag must
    // be that of the parent, without the child's tab.
    TXMLFormateur::SupprimerElement(e);
    EXPECT_EQ(TexteXML(a), "<a>\r\n\t<b/>\r\n</a>");
    (void)b;
}

TEST(XMLFormateur, CommentsAndTitles)
{
    DocumentXML d = NouveauDocumentXML("a");
    TNoeudXML a = Racine(d);
    // A lone "*" asks for a full line of stars, four fewer per level: 69 at depth 1 and 65 at
    // depth 2. Counting a tab as four columns and the comment marks as seven, both lines end at
    // column 80.
    TNoeudXML etoiles = TXMLFormateur::AjouterCommentaire(a, "*", nullptr);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(etoiles->content)), QString(69, u'*'));
    TNoeudXML b = TXMLFormateur::AjouterElement(a, "b", -1);
    TNoeudXML sous = TXMLFormateur::AjouterCommentaire(b, "*", nullptr);
    EXPECT_EQ(xmlStrlen(sous->content), 65);
    // XML forbids two hyphens in a row inside a comment, so they are replaced by equals signs.
    TNoeudXML tirets = TXMLFormateur::AjouterCommentaire(a, "a--b", nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(tirets->content), "a==b");

    DocumentXML d2 = NouveauDocumentXML("r");
    TNoeudXML r = Racine(d2);
    TXMLFormateur::AjouterCommentaireTitre(r, "Titre", nullptr);
    const QByteArray t = TexteXML(r);
    const QByteArray ligne(69, '*');
    // The title is padded to the width of the star lines: "  Titre  " takes 9 characters and 60
    // blanks complete the 69.
    const QByteArray titre = "  Titre  " + QByteArray(60, ' ');
    EXPECT_EQ(t, "<r>\r\n\t<!--" + ligne + "-->\r\n\t<!--" + titre + "-->\r\n\t<!--" + ligne + "-->\r\n</r>");
    EXPECT_EQ(titre.size(), 69);
}

TEST(XMLFormateur, RemovingAnElementBetweenACommentAndTheClosingTag)
{
    DocumentXML d = NouveauDocumentXML("r");
    TNoeudXML r = Racine(d);
    TNoeudXML x = TXMLFormateur::AjouterElement(r, "x", -1);
    TXMLFormateur::AjouterCommentaire(r, "titre", nullptr);
    TNoeudXML y = TXMLFormateur::AjouterElement(r, "y", -1);
    // The neighbour before y is a comment, not an element, and nothing follows y. The closing tag
    // must still come back to the margin.
    TXMLFormateur::SupprimerElement(y);
    EXPECT_EQ(TexteXML(r), "<r>\r\n\t<x/>\r\n\t<!--titre-->\r\n</r>");
    (void)x;
}

TEST(XMLFormateur, AjouterXMLAppendsEveryNode)
{
    DocumentXML d = NouveauDocumentXML("r");
    TNoeudXML r = Racine(d);
    // The text has three top-level nodes, so it is not a document by itself; each one, comment
    // included, gets its own indented line.
    TXMLFormateur::AjouterXML(r, "<p a=\"1\"/><!--c--><q>t</q>");
    EXPECT_EQ(TexteXML(r), "<r>\r\n\t<p a=\"1\"/>\r\n\t<!--c-->\r\n\t<q>t</q>\r\n</r>");
    // A malformed fragment raises the same exception as a malformed document.
    EXPECT_THROW(TXMLFormateur::AjouterXML(r, "<p>"), EErreurXML);
}

TEST(XMLFormateur, SortingMovesElementsUpUntilOrdered)
{
    DocumentXML d = NouveauDocumentXML("r");
    TNoeudXML r = Racine(d);
    for (const char* k : {"b", "A", "a"}) {
        TNoeudXML e = TXMLFormateur::AjouterElement(r, "e", -1);
        EcrireAttributOuElement(e, "k", k);
    }
    // The result tells whether anything moved: true on the first pass, false below once the order
    // is right.
    EXPECT_TRUE(TXMLFormateur::TrierNoeudsFils(r, "k"));
    EXPECT_EQ(TexteXML(r), "<r>\r\n\t<e k=\"A\"/>\r\n\t<e k=\"a\"/>\r\n\t<e k=\"b\"/>\r\n</r>");
    EXPECT_FALSE(TXMLFormateur::TrierNoeudsFils(r, "k"));
}

TEST(XMLFormateur, MovingDownAndUpWithTitles)
{
    DocumentXML d = NouveauDocumentXML("r");
    TNoeudXML r = Racine(d);
    TNoeudXML x = TXMLFormateur::AjouterElement(r, "x", -1);
    TNoeudXML y = TXMLFormateur::AjouterElement(r, "y", -1);
    TNoeudXML z = TXMLFormateur::AjouterElement(r, "z", -1);
    // Puts x just after y. The whitespace is rearranged too, so the layout matches that of
    // elements added in this order.
    TXMLFormateur::DescendreElement(x, y);
    EXPECT_EQ(TexteXML(r), "<r>\r\n\t<y/>\r\n\t<x/>\r\n\t<z/>\r\n</r>");
    // Puts z just before y, past more than one neighbour if needed. The node pointers stay usable
    // after the earlier move.
    TXMLFormateur::MonterElement(z, y);
    EXPECT_EQ(TexteXML(r), "<r>\r\n\t<z/>\r\n\t<y/>\r\n\t<x/>\r\n</r>");
}

TEST(XMLFormateur, MalformedTextIsAClearError)
{
    EXPECT_THROW(ChargerXML("<a><b></a>"), EErreurXML);
    // Empty text has no root element, so it is an error and not an empty document.
    EXPECT_THROW(ChargerXML(""), EErreurXML);
}

// Reading a value would expand each reference to a declared entity: a few
// kilobytes of file become a megabyte of text per value read, and more.
TEST(XMLFormateur, ADocumentThatDeclaresEntitiesIsRefused)
{
    // One entity of 1000 characters referenced 1000 times: about 4 KB of text would expand to 1
    // MB.
    QByteArray bombe = "<!DOCTYPE ROOT [<!ENTITY e \"" + QByteArray(1000, 'a') + "\">]><ROOT><V>";
    for (int i = 0; i < 1000; ++i)
        bombe += "&e;";
    bombe += "</V></ROOT>";
    // The declaration itself is the ground for refusal, whatever the kind of entity and whether or
    // not it is used.
    const QByteArray cas[] = {
        bombe,
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>",                                  // declared, never used
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",    // external
        "<!DOCTYPE a [<!ENTITY % p \"<!ELEMENT a ANY>\"> %p;]><a/>",             // parameter
        "<!DOCTYPE a [<!NOTATION n SYSTEM \"n\"><!ENTITY e SYSTEM \"x\" NDATA n>]><a/>",  // unparsed
    };
    for (const QByteArray& c : cas) {
        // The first case is several kilobytes long, so the trace is cut to its start.
        SCOPED_TRACE(c.left(80).toStdString());
        try {
            ChargerXML(c);
            ADD_FAILURE();
        } catch (const EErreurXML& e) {
            // The exact message separates this refusal from an ordinary syntax error, which raises
            // the same exception type.
            EXPECT_EQ(e.Message(), SXmlEntitesDeclarees);
        }
    }
    // A type declaration alone, the predefined entities and character
    // references still load.
    DocumentXML d = ChargerXML("<!DOCTYPE a [<!ELEMENT a ANY>]><a>&lt;&amp;&#65;</a>");
    QString texte;
    // The path "." selects the root element itself. The predefined entities and &#65;, the letter
    // A, must come back decoded.
    LireTexteNoeud(xmlDocGetRootElement(d.get()), QStringLiteral("."), QString(), texte);
    EXPECT_EQ(texte, QStringLiteral("<&A"));
}

/*
 * Loads, queries, writes and lays out XML held in libxml2 trees. Text comes in through ChargerXML,
 * which refuses entity declarations, and goes out through TexteXML. The reading functions all find
 * their node with Selection and differ in what they do when it is missing, empty or an element.
 * TXMLFormateur keeps the layout in whitespace text nodes between siblings: its three-argument
 * AjouterElement taking a node is where insertions end up, while SupprimerElement and
 * DeplacerElement repair the whitespace around what they take out. Nodes belong to their document,
 * so a TNoeudXML is valid only while that document lives and the node has not been removed.
 */
#include "core/text/XMLFormateur.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <limits>
#include <vector>

namespace sorv {

SORV_DEFINIR_CLASSE(EErreurXML, Exception, nullptr, nullptr)

namespace {

// Borrows the bytes without copying, so the QByteArray must outlive the libxml2 call. That is why
// callers hold the UTF-8 form in a named variable first.
const xmlChar* X(const QByteArray& b)
{
    return reinterpret_cast<const xmlChar*>(b.constData());
}

QString Q(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

QString Contenu(TNoeudXML n)
{
    // xmlNodeGetContent returns a fresh allocation, and Q copies it into the QString before it is
    // freed here.
    xmlChar* c = xmlNodeGetContent(n);
    QString s = Q(c);
    xmlFree(c);
    return s;
}

// One line break plus tabs, so Indent(2) is CR LF and two tabs. A negative depth, which
// Indentation gives for the document node, counts as zero.
QByteArray Indent(int tabs)
{
    return QByteArray("\r\n") + QByteArray(std::max(tabs, 0), '\t');
}

// A value as XML can hold it: the characters XML 1.0 has no room for, even
// as a reference (C0 controls but tab, LF and CR; U+FFFE, U+FFFF; unpaired
// surrogates), become U+FFFD, or the document written would not load again.
QByteArray TexteValide(const QString& texte)
{
    QString r = texte;
    // Works on UTF-16 units. A high surrogate followed by a low one is a valid pair, and the extra
    // ++i steps over its second half, which would otherwise be taken for an unpaired one.
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t c = r[i].unicode();
        bool valide = c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r';
        if (c == 0xFFFE || c == 0xFFFF)
            valide = false;
        else if (QChar::isHighSurrogate(c) && i + 1 < r.size() && QChar::isLowSurrogate(r[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            valide = false;
        if (!valide)
            r[i] = QChar(QChar::ReplacementCharacter);
    }
    return r.toUtf8();
}

TNoeudXML NouveauTexte(TNoeudXML pere, const QByteArray& texte)
{
    // The text is stored raw, so "&" and "<" need no escaping here; the dump escapes them. The
    // node is created for pere's document but not yet linked into it.
    return xmlNewDocTextLen(pere->doc, X(texte), int(texte.size()));
}

// Accepts null, so callers can test prev and next directly at either end of a sibling list. A
// CDATA section has another type and does not count as text.
bool EstTexte(TNoeudXML n) { return n && n->type == XML_TEXT_NODE; }
bool EstCommentaire(TNoeudXML n) { return n && n->type == XML_COMMENT_NODE; }

void Retirer(TNoeudXML n)
{
    xmlUnlinkNode(n);
    xmlFreeNode(n);
}

// The first node an XPath selects from a node (null when none or invalid).
TNoeudXML Selection(TNoeudXML noeud, const QString& xpath)
{
    if (!noeud || !noeud->doc)
        return nullptr;
    xmlXPathContextPtr ctx = xmlXPathNewContext(noeud->doc);
    if (!ctx)
        return nullptr;
    // Makes relative paths start from this node, while absolute ones still start from its
    // document.
    ctx->node = noeud;
    const QByteArray expr = xpath.toUtf8();
    xmlXPathObjectPtr res = xmlXPathEvalExpression(X(expr), ctx);
    TNoeudXML trouve = nullptr;
    // An expression that yields a number, string or boolean, such as count(x), is not a node set
    // and so gives null. The node found belongs to the document, not to the result object, so it
    // outlives the two frees below.
    if (res && res->type == XPATH_NODESET && res->nodesetval && res->nodesetval->nodeNr > 0)
        trouve = res->nodesetval->nodeTab[0];
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return trouve;
}

// A declared entity stops the parse at once: reading a value would expand
// its references, each one as large as the declaration, without bound.
void RefuserEntite(void* AContexte, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    // The SAX context is the parser context itself here. Stopping it sets errNo to
    // XML_ERR_USER_STOP, which ChargerXML uses to tell this refusal from malformed text.
    xmlStopParser(static_cast<xmlParserCtxtPtr>(AContexte));
}

void RefuserEntiteNonAnalysee(void* AContexte, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    xmlStopParser(static_cast<xmlParserCtxtPtr>(AContexte));
}

// Checks the finished tree as well, looking for general and parameter entities in both the
// internal and external subsets.
bool DeclareDesEntites(xmlDoc* d)
{
    for (xmlDtd* dtd : {d->intSubset, d->extSubset})
        if (dtd && (dtd->entities || dtd->pentities))
            return true;
    return false;
}

} // namespace

DocumentXML ChargerXML(const QByteArray& texte)
{
    // libxml2 takes the length as an int, so a longer text would have its size cut by the cast
    // below.
    if (texte.size() > std::numeric_limits<int>::max())
        throw EErreurXML(SXmlMalForme);
    // Frees the parser context on every way out, including the throws. The parsed document is
    // separate from it and has to be freed by hand until DocumentXML takes it.
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctx(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctx || !ctx->sax)
        throw EErreurXML(SXmlMalForme);
    // The handlers must be in place before the read, since declarations are met while parsing.
    ctx->sax->entityDecl = &RefuserEntite;
    ctx->sax->unparsedEntityDecl = &RefuserEntiteNonAnalysee;
    // Entities are never substituted, no DTD is fetched.
    xmlDoc* d = xmlCtxtReadMemory(ctx.get(), texte.constData(), int(texte.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool entites = ctx->errNo == XML_ERR_USER_STOP || (d && DeclareDesEntites(d));
    // The entity verdict is computed before the document is freed because it reads its subsets. It
    // also selects the message, so a text stopped at a declaration is reported as refused rather
    // than malformed.
    if (!d || !xmlDocGetRootElement(d) || entites) {
        if (d)
            xmlFreeDoc(d);
        throw EErreurXML(entites ? SXmlEntitesDeclarees : SXmlMalForme);
    }
    return DocumentXML(d);
}

DocumentXML NouveauDocumentXML(const QString& racine)
{
    xmlDoc* d = xmlNewDoc(X("1.0"));
    const QByteArray tag = racine.toUtf8();
    xmlDocSetRootElement(d, xmlNewDocNode(d, nullptr, X(tag), nullptr));
    return DocumentXML(d);
}

QByteArray TexteXML(TNoeudXML noeud)
{
    xmlBufferPtr buf = xmlBufferCreate();
    // A document passed as a node is replaced by its root, so the XML declaration and anything
    // outside the root are left out.
    if (noeud->type == XML_DOCUMENT_NODE)
        noeud = xmlDocGetRootElement(reinterpret_cast<xmlDoc*>(noeud));
    // Level 0 and format 0 make libxml2 add no layout of its own; the whitespace nodes already in
    // the tree are written as they are.
    xmlNodeDump(buf, noeud->doc, noeud, 0, 0);
    QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    // A CR in the tree is dumped as a character reference and turned back here. A literal "&#13;"
    // typed as text is dumped as "&amp;#13;", which does not match and survives.
    return r.replace("&#13;", "\r");
}

bool NoeudExiste(TNoeudXML noeud, const QString& xpath)
{
    return Selection(noeud, xpath) != nullptr;
}

bool SelectionnerNoeud(TNoeudXML noeud, const QString& xpath, TNoeudXML& resultat)
{
    resultat = Selection(noeud, xpath);
    return resultat != nullptr;
}

void LireValeurNoeud(TNoeudXML noeud, const QString& xpath, QString& valeur)
{
    valeur.clear();
    TNoeudXML n = Selection(noeud, xpath);
    // Like a DOM node value: attributes, text and comments have one, elements none.
    if (n && n->type != XML_ELEMENT_NODE)
        valeur = Contenu(n);
}

void LireTexteElement(TNoeudXML element, QString& texte)
{
    // Selects the first text child only: for <a>x<!--c-->y</a> the result is "x".
    LireValeurNoeud(element, QStringLiteral("text()"), texte);
}

void LireTexteNoeud(TNoeudXML noeud, const QString& xpath, const QString& defaut, QString& texte)
{
    TNoeudXML n = Selection(noeud, xpath);
    // The default serves only for a missing node; one that is present but empty gives an empty
    // string. Unlike LireValeurNoeud, an element gives the text of all its descendants.
    texte = n ? Contenu(n) : defaut;
}

int32_t LireEntierNoeud(TNoeudXML noeud, const QString& xpath, int32_t defaut)
{
    TNoeudXML n = Selection(noeud, xpath);
    int32_t v = defaut;
    if (n && TryStrToInt(Contenu(n), v))
        return v;
    // Returns the default itself rather than v, so the result does not depend on what a failed
    // conversion left in v.
    return defaut;
}

bool LireBooleenNoeud(TNoeudXML noeud, const QString& xpath, bool defaut)
{
    TNoeudXML n = Selection(noeud, xpath);
    if (!n)
        return defaut;
    const QString t = Contenu(n);
    // Missing and empty both mean the default. Any other text is false unless it is "true" in some
    // letter case, so "1" reads as false.
    if (t.isEmpty())
        return defaut;
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void EcrireAttributOuElement(TNoeudXML noeud, const QString& nom, const QVariant& valeur)
{
    const QByteArray n = nom.toUtf8();
    // A null variant removes the attribute, whereas an empty string keeps it with an empty value.
    // Only attributes are written, whatever the name suggests.
    if (valeur.isNull()) {
        xmlUnsetProp(noeud, X(n));
        return;
    }
    const QByteArray v = TexteValide(valeur.toString());
    xmlSetProp(noeud, X(n), X(v));
}

void AjouterElementTexte(TNoeudXML parent, const QString& tag, const QString& texte, TNoeudXML& element)
{
    const QByteArray t = tag.toUtf8();
    element = xmlNewDocNode(parent->doc, nullptr, X(t), nullptr);
    // Empty text creates no child node, so the element is written in its short form. No whitespace
    // is added around it, unlike with TXMLFormateur.
    if (!texte.isEmpty())
        xmlAddChild(element, NouveauTexte(parent, TexteValide(texte)));
    xmlAddChild(parent, element);
}

void AjouterElementBooleen(TNoeudXML parent, const QString& tag, bool valeur, TNoeudXML& element)
{
    AjouterElementTexte(parent, tag, valeur ? QStringLiteral("true") : QStringLiteral("false"), element);
}

void AjouterElementEntier(TNoeudXML parent, const QString& tag, int32_t valeur, TNoeudXML& element)
{
    AjouterElementTexte(parent, tag, QString::number(valeur), element);
}

// -------------------------------------------------------------- formatter

int TXMLFormateur::Indentation(TNoeudXML noeud)
{
    // Starting at -1 makes the root 0, its children 1 and the document node -1.
    int d = -1;
    for (TNoeudXML n = noeud; n && n->type != XML_DOCUMENT_NODE; n = n->parent)
        ++d;
    return d;
}

// Each inserted node takes over the whitespace already in front of it and brings the whitespace
// that follows it. Appending b to an empty root a gives CR LF tab, b, CR LF; appending c then
// turns that last CR LF into CR LF tab and adds a new CR LF after c. Inserting before avant puts
// the new node on avant's line and gives avant a fresh one. A last child that is not text gets no
// line break after it.
TNoeudXML TXMLFormateur::AjouterElement(TNoeudXML pere, TNoeudXML source, TNoeudXML avant)
{
    const int d = Indentation(pere);
    if (source->parent)
        xmlUnlinkNode(source); // moving a node of the document
    if (!pere->children) {
        xmlAddChild(pere, NouveauTexte(pere, Indent(d + 1)));
    } else if (!avant && EstTexte(pere->last)) {
        // The closing tag's indentation becomes the new child's.
        xmlNodeAddContent(pere->last, X("\t"));
    }
    if (avant) {
        xmlAddPrevSibling(avant, source);
        xmlAddPrevSibling(avant, NouveauTexte(pere, Indent(d + 1)));
    } else {
        // xmlAddChild merges adjacent text nodes; link by hand to keep them apart.
        xmlAddChild(pere, source);
        TNoeudXML fin = NouveauTexte(pere, Indent(d));
        xmlAddNextSibling(pere->last, fin);
    }
    return source;
}

TNoeudXML TXMLFormateur::AjouterElement(TNoeudXML pere, TNoeudXML source, int position)
{
    TNoeudXML avant = nullptr;
    // The position counts every child node, whitespace and comments included. In a laid-out parent
    // holding b and c, b is at 1 and c at 3. A negative position or one past the end appends.
    if (position >= 0) {
        int i = 0;
        for (TNoeudXML c = pere->children; c; c = c->next, ++i)
            if (i == position) {
                avant = c;
                break;
            }
    }
    return AjouterElement(pere, source, avant);
}

TNoeudXML TXMLFormateur::AjouterElement(TNoeudXML pere, const QString& tag, int position)
{
    const QByteArray t = tag.toUtf8();
    return AjouterElement(pere, xmlNewDocNode(pere->doc, nullptr, X(t), nullptr), position);
}

TNoeudXML TXMLFormateur::AjouterElement(TNoeudXML pere, const QString& tag, TNoeudXML avant)
{
    const QByteArray t = tag.toUtf8();
    return AjouterElement(pere, xmlNewDocNode(pere->doc, nullptr, X(t), nullptr), avant);
}

TNoeudXML TXMLFormateur::AjouterElement(TNoeudXML pere, const QString& tag, const QString& valeur, int position)
{
    TNoeudXML e = AjouterElement(pere, tag, position);
    // Added after the layout step and directly under the new element, so no indentation gets mixed
    // into the value.
    xmlAddChild(e, NouveauTexte(pere, TexteValide(valeur)));
    return e;
}

TNoeudXML TXMLFormateur::AjouterCommentaire(TNoeudXML pere, const QString& commentaire, TNoeudXML avant)
{
    QString texte = commentaire;
    if (texte == QLatin1String("*"))
        texte = QString(std::max(0, 69 - 4 * Indentation(pere)), u'*');
    else
        texte.replace(QLatin1String("--"), QLatin1String("=="));
    const QByteArray t = texte.toUtf8();
    return AjouterElement(pere, xmlNewDocComment(pere->doc, X(t)), avant);
}

void TXMLFormateur::AjouterCommentaireTitre(TNoeudXML pere, const QString& commentaire, TNoeudXML avant)
{
    AjouterCommentaire(pere, QStringLiteral("*"), avant);
    if (!commentaire.isEmpty()) {
        // Pads the title to the width of the star lines. Under the root, a 10-character title gets
        // 55 spaces, and 2 + 10 + 2 + 55 = 69. A title too long for the box gets no padding and
        // sticks out. All three lines go before the same avant, so they stay in call order.
        const int espaces = 65 - 4 * Indentation(pere) - int(commentaire.size());
        AjouterCommentaire(pere, QStringLiteral("  ") + commentaire + QStringLiteral("  ")
                                     + QString(std::max(0, espaces), u' '),
                           avant);
    }
    AjouterCommentaire(pere, QStringLiteral("*"), avant);
}

void TXMLFormateur::AjouterXML(TNoeudXML pere, const QString& contenu)
{
    // The wrapping root lets the fragment hold several siblings. Parsing comes first, so malformed
    // content throws before pere is touched.
    const QByteArray texte = QByteArray("<root>") + contenu.toUtf8() + QByteArray("</root>");
    DocumentXML brouillon = ChargerXML(texte);
    for (TNoeudXML c = xmlDocGetRootElement(brouillon.get())->children; c; c = c->next) {
        // The draft document is freed on return, so its nodes are copied deeply into pere's
        // document instead of being moved.
        TNoeudXML copie = xmlDocCopyNode(c, pere->doc, 1);
        if (copie)
            AjouterElement(pere, copie, -1);
    }
}

void TXMLFormateur::SupprimerElement(TNoeudXML noeud)
{
    TNoeudXML prec = noeud->prev;
    TNoeudXML suiv = noeud->next;
    // As last child with no whitespace after it, the node leaves the text before it in front of
    // the closing tag, so that text is cut back to the parent's own depth.
    if (prec && !suiv && EstTexte(prec)) {
        const QByteArray t = Indent(Indentation(noeud->parent));
        xmlNodeSetContentLen(prec, X(t), int(t.size()));
        Retirer(noeud);
        return;
    }
    TNoeudXML comAvant = prec;
    while (comAvant && EstTexte(comAvant))
        comAvant = comAvant->prev;
    if (!EstCommentaire(comAvant))
        comAvant = nullptr;
    TNoeudXML comApres = suiv;
    while (comApres && EstTexte(comApres))
        comApres = comApres->next;
    if (!EstCommentaire(comApres))
        comApres = nullptr;

    // The comment before goes with the node when another comment follows, which then belongs to
    // what comes next, or when nothing follows.
    if (comAvant && (comApres || !suiv)) {
        // Clears the whitespace between the two, making them neighbours. An element still in place
        // stops the recursive call from looking past it, which is why it is freed last.
        while (noeud->prev != comAvant)
            Retirer(noeud->prev);
        SupprimerElement(comAvant);
        Retirer(noeud);
        return;
    }
    // A first child with no node before it takes the comment after it along instead.
    if (comApres && !prec) {
        while (noeud->next != comApres)
            Retirer(noeud->next);
        SupprimerElement(comApres);
        Retirer(noeud);
        return;
    }
    // Of the two whitespace nodes one must go, or a blank line would remain. Keeping the later one
    // also preserves the closing tag's indentation when the last child is removed.
    if (EstTexte(prec) && EstTexte(suiv))
        Retirer(prec);
    Retirer(noeud);
}

void TXMLFormateur::DeplacerElement(TNoeudXML noeud, TNoeudXML dest)
{
    // Saved now because unlinking clears noeud->parent, which is still needed for the final
    // insertion.
    TNoeudXML pere = noeud->parent;
    // Looks past at most one text node, so a comment is found on the same line or the next one.
    // The lambdas capture by reference and see the neighbours as they stand when called.
    auto commentaireApres = [&]() -> TNoeudXML {
        TNoeudXML n = noeud->next;
        if (EstTexte(n))
            n = n->next;
        return EstCommentaire(n) ? n : nullptr;
    };
    auto commentaireAvant = [&]() -> TNoeudXML {
        TNoeudXML n = noeud->prev;
        if (EstTexte(n))
            n = n->prev;
        return EstCommentaire(n) ? n : nullptr;
    };
    // Drops the whitespace on both sides of the comment, then lets AjouterElement unlink it and
    // lay it out again before dest.
    auto emmenerApres = [&](TNoeudXML com) {
        if (EstTexte(noeud->next) && noeud->next != com)
            Retirer(noeud->next);
        if (EstTexte(com->next))
            Retirer(com->next);
        AjouterElement(pere, com, dest);
    };
    auto emmenerAvant = [&](TNoeudXML com) {
        if (EstTexte(noeud->prev) && noeud->prev != com)
            Retirer(noeud->prev);
        if (EstTexte(com->prev))
            Retirer(com->prev);
        AjouterElement(pere, com, dest);
    };

    // Before an element, the comment is placed first and becomes the new dest, so the result reads
    // noeud, comment, old dest. Before a comment or at the end, dest stays unchanged and the
    // result reads comment, noeud, dest.
    if (dest && !EstCommentaire(dest)) {
        if (TNoeudXML c = commentaireApres()) {
            emmenerApres(c);
            dest = c;
        } else if (TNoeudXML c2 = commentaireAvant()) {
            emmenerAvant(c2);
            dest = c2;
        }
    } else {
        if (TNoeudXML c = commentaireAvant())
            emmenerAvant(c);
        else if (TNoeudXML c2 = commentaireApres())
            emmenerApres(c2);
    }
    // Take the element out with the whitespace that carried it.
    if (EstTexte(noeud->prev) && EstTexte(noeud->next))
        Retirer(noeud->prev);
    else if (!noeud->next && EstTexte(noeud->prev)) {
        // Nothing follows the node, so the whitespace before it now precedes the closing tag and
        // is cut to the parent's depth.
        TNoeudXML p = noeud->prev;
        xmlUnlinkNode(noeud);
        const QByteArray t = Indent(Indentation(pere));
        xmlNodeSetContentLen(p, X(t), int(t.size()));
    }
    xmlUnlinkNode(noeud);
    AjouterElement(pere, noeud, dest);
}

void TXMLFormateur::MonterElement(TNoeudXML noeud, TNoeudXML dest)
{
    // Goes above the comment that precedes dest, so dest is not separated from it.
    if (dest && !EstCommentaire(dest)) {
        if (EstCommentaire(dest->prev))
            dest = dest->prev;
        else if (EstTexte(dest->prev) && EstCommentaire(dest->prev->prev))
            dest = dest->prev->prev;
    }
    DeplacerElement(noeud, dest);
}

void TXMLFormateur::DescendreElement(TNoeudXML noeud, TNoeudXML dest)
{
    // Landing after dest means landing before its next sibling that is not text. Null, whether
    // from dest or from the end of the list, moves the node to the end.
    TNoeudXML n = dest ? dest->next : nullptr;
    while (n && EstTexte(n))
        n = n->next;
    DeplacerElement(noeud, n);
}

// An insertion sort that restarts after each move, since a move also shifts comments and
// whitespace. Keys b, a: a is moved before b, and a second pass finds nothing to do, so the result
// is true. An element without the attribute has an empty key and comes first.
bool TXMLFormateur::TrierNoeudsFils(TNoeudXML pere, const QString& attribut)
{
    const QByteArray a = attribut.toUtf8();
    auto cle = [&](TNoeudXML n) {
        xmlChar* v = xmlGetProp(n, X(a));
        QString s = Q(v);
        xmlFree(v);
        return s;
    };
    bool deplace = false;
    for (;;) {
        struct Entree {
            QString cle;
            TNoeudXML noeud;
        };
        std::vector<Entree> tries;
        bool passeDeplace = false;
        for (TNoeudXML c = pere->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            const QString k = cle(c);
            std::size_t p = 0;
            while (p < tries.size() && QString::compare(tries[p].cle, k, Qt::CaseInsensitive) < 0)
                ++p;
            const bool egal = p < tries.size() && QString::compare(tries[p].cle, k, Qt::CaseInsensitive) == 0;
            // An equal key belongs after its first holder. For a, c, a the second a is moved
            // before c, so elements with equal keys keep their order.
            const std::size_t suivant = egal ? p + 1 : p;
            if (suivant < tries.size()) {
                MonterElement(c, tries[suivant].noeud);
                passeDeplace = true;
                break;
            }
            // Only the first holder of a key is recorded, so the entry after it is the start of
            // the next greater key.
            if (!egal)
                tries.push_back({k, c});
        }
        if (!passeDeplace)
            break;
        deplace = true;
    }
    return deplace;
}

} // namespace sorv

/*
 * Turns a property tree into XML elements under a node and back. Writing walks the entries by
 * number and emits one element for each, recursing into nested trees; reading walks the child
 * elements, takes the type from the tag, converts the text and stores the value under its name.
 * Both directions rely on the same tag table and number texts, so a change on one side has to be
 * matched on the other. A bad tag, value or depth ends the reading with an exception.
 */
#include "app/options/SauvegardeurXML.h"

#include "core/text/ConversionChaine.h"
#include "core/text/Hexa.h"

#include <charconv>
#include <cmath>

namespace sorv {

SORV_DEFINIR_CLASSE(TSauvegardeur, TObject, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TSauvegardeurXML, TSauvegardeur, nullptr, nullptr)

namespace {

// Indexed by the numeric value of TypeTypeProp: writing casts the type to an index, reading casts
// the index found back to the type. The order must follow the enum, and a new type needs its tag
// at the matching place.
const char* const kTags[] = {"Integer", "Cardinal", "Int64", "Extended", "String",
                             "Boolean", "Proprietes", "Set", "Blob", "TDateTime"};

const xmlChar* X(const QByteArray& b)
{
    return reinterpret_cast<const xmlChar*>(b.constData());
}

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

QString Attribut(TNoeudXML ANoeud, const char* ANom)
{
    xmlChar* v = xmlGetProp(ANoeud, X(ANom));
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

QString Texte(TNoeudXML ANoeud)
{
    xmlChar* v = xmlNodeGetContent(ANoeud);
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

[[noreturn]] void Invalide(const QString& ATexte, const char* AGenre)
{
    throw EConvertError(QStringLiteral("'%1' n'est pas une valeur %2 correcte").arg(ATexte, QLatin1String(AGenre)));
}

// Parses on 64 bits and checks the bounds afterwards, so one function serves the three integer
// types: 4294967295 passes for a Cardinal and raises for an Integer.
int64_t Entier64(const QString& ATexte, int64_t AMin, int64_t AMax, const char* AGenre)
{
    int64_t v = 0;
    if (!TryStrToInt64(ATexte, v) || v < AMin || v > AMax)
        Invalide(ATexte, AGenre);
    return v;
}

// The class library's Boolean conversion: a number (0 false, else true) or
// "True" / "False" in any case.
bool Booleen(const QString& ATexte)
{
    int64_t n = 0;
    if (TryStrToInt64(ATexte, n))
        return n != 0;
    if (ATexte.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (ATexte.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    Invalide(ATexte, "booléenne");
}

// XML parsers turn CR LF into LF, so strings get their CR LF back on reading. Pairs are folded
// first; otherwise the lone CR step would make two breaks of one pair. "a\r\nb\rc" becomes
// "a\nb\nc", then "a\r\nb\r\nc".
QString LignesCRLF(const QString& ATexte)
{
    QString r = ATexte;
    r.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    r.replace(u'\r', u'\n');
    r.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return r;
}

} // namespace

QString TexteExtended(long double AValeur)
{
    char tampon[64];
    const auto r = std::to_chars(tampon, tampon + sizeof(tampon), AValeur, std::chars_format::general, 15);
    QString s = QString::fromLatin1(tampon, r.ptr - tampon);
    // The class library's general format: "1E20", "1E-5", "INF", "NAN".
    const qsizetype e = s.indexOf(u'e');
    // to_chars writes a signed exponent of at least two digits. 1e+20 loses its plus and becomes
    // 1E20; 1e-05 is stripped of its sign and leading zero, then gets the minus back as 1E-5.
    if (e >= 0) {
        QString exposant = s.mid(e + 1);
        const bool negatif = exposant.startsWith(u'-');
        if (exposant.startsWith(u'+') || negatif)
            exposant.remove(0, 1);
        while (exposant.size() > 1 && exposant.startsWith(u'0'))
            exposant.remove(0, 1);
        s = s.left(e) + u'E' + (negatif ? QStringLiteral("-") : QString()) + exposant;
    }
    return s.toUpper();
}

long double ExtendedDepuisTexte(const QString& ATexte)
{
    const QByteArray b = ATexte.trimmed().toLatin1();
    if (b.compare("INF", Qt::CaseInsensitive) == 0)
        return HUGE_VALL;
    if (b.compare("-INF", Qt::CaseInsensitive) == 0)
        return -HUGE_VALL;
    if (b.compare("NAN", Qt::CaseInsensitive) == 0)
        return NAN;
    long double v = 0;
    const char* debut = b.constData();
    const char* fin = debut + b.size();
    if (debut != fin && *debut == '+')
        ++debut;
    const auto r = std::from_chars(debut, fin, v, std::chars_format::general);
    // The whole text must be consumed: "1,5" stops at the comma and raises, as does a number out
    // of range.
    if (b.isEmpty() || r.ec != std::errc() || r.ptr != fin)
        Invalide(ATexte, "décimale");
    return v;
}

int32_t TSauvegardeur::MettreAJour(TProprietes& APropsRef, TProprietes* APropsInconnues)
{
    TProprietes temporaire;
    TProprietes& lu = APropsInconnues ? *APropsInconnues : temporaire;
    lu.Vider();
    const int32_t r = Lire(lu);
    // Reached only when Lire succeeded, so a read that raises leaves APropsRef as it was; a
    // caller's APropsInconnues has by then been emptied and may be partly filled.
    APropsRef.Update(lu, APropsInconnues != nullptr);
    return r;
}

void TSauvegardeurXML::Ecrire(const TProprietes& AProps)
{
    EcrireNoeud(AProps, FNode);
}

// Adds to ANode without removing what it holds, so a second write to the same node appends a
// second set of elements. Numbers and booleans go in the val attribute, strings and hexadecimal
// bytes in the element's text, nested trees in child elements.
void TSauvegardeurXML::EcrireNoeud(const TProprietes& AProps, TNoeudXML ANode)
{
    for (int32_t i = 0; i < AProps.NbProprietes(); ++i) {
        QString nom;
        const TypeValeurProp* v = nullptr;
        AProps.GetPropNumero(i, nom, v);
        TNoeudXML e = xmlNewChild(ANode, nullptr, X(kTags[int(v->TypeProp)]), nullptr);
        QString val;
        // xmlNewChild expects its content already escaped, whereas xmlNewDocTextLen takes raw text
        // that is escaped on output, hence the separate text node. Empty text adds no node and
        // reads back as empty.
        auto texte = [&](const QString& ATexte) {
            const QByteArray u = ATexte.toUtf8();
            if (!u.isEmpty())
                xmlAddChild(e, xmlNewDocTextLen(ANode->doc, X(u), int(u.size())));
        };
        switch (v->TypeProp) {
        case TypeTypeProp::tvInteger: val = QString::number(v->VInteger); break;
        case TypeTypeProp::tvCardinal: val = QString::number(v->VCardinal); break;
        case TypeTypeProp::tvInt64: val = QString::number(v->VInt64); break;
        case TypeTypeProp::tvExtended: val = TexteExtended(v->VExtended); break;
        case TypeTypeProp::tvTDateTime: val = TexteExtended(v->VTDateTime); break;
        case TypeTypeProp::tvBoolean: val = v->VBoolean ? QStringLiteral("-1") : QStringLiteral("0"); break;
        case TypeTypeProp::tvString: texte(QString::fromUtf8(v->VString)); break;
        case TypeTypeProp::tvProprietes: EcrireNoeud(*v->VProprietes, e); break;
        case TypeTypeProp::tvSet: texte(OctetsEnHexa(QByteArray(reinterpret_cast<const char*>(v->VSet.data()), 32))); break;
        case TypeTypeProp::tvBlob: texte(OctetsEnHexa(v->VBuffer)); break;
        }
        xmlNewProp(e, X("nom"), X(nom.toUtf8()));
        if (!val.isEmpty())
            xmlNewProp(e, X("val"), X(val.toUtf8()));
    }
}

int32_t TSauvegardeurXML::Lire(TProprietes& AProps)
{
    AProps.Vider();
    LireNoeud(AProps, FNode, 0);
    return 0;
}

void TSauvegardeurXML::LireNoeud(TProprietes& AProps, TNoeudXML ANode, int32_t AProfondeur)
{
    // The top node is depth 0, so depths 0 to 63 are read and a Proprietes element met at depth 63
    // raises, even when empty. This bounds the recursion.
    if (AProfondeur >= ProfondeurMax)
        throw EExceptionSauvegardeurXML(Format(SProfondeurProprietes, {ProfondeurMax}));
    // A null node reads as an empty tree; indentation and comments between elements are skipped.
    for (TNoeudXML e = ANode ? ANode->children : nullptr; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE)
            continue;
        const QByteArray tag(reinterpret_cast<const char*>(e->name));
        int genre = -1;
        for (int i = 0; i < int(std::size(kTags)); ++i)
            if (tag == kTags[i])
                genre = i;
        if (genre < 0)
            throw EExceptionSauvegardeurXML(Format(STagTypeInconnu, {QString::fromUtf8(tag)}));
        const QString val = Attribut(e, "val");
        TypeValeurProp v;
        switch (TypeTypeProp(genre)) {
        case TypeTypeProp::tvInteger:
            v = TypeValeurProp::DeInteger(int32_t(Entier64(val, INT32_MIN, INT32_MAX, "entière")));
            break;
        case TypeTypeProp::tvCardinal:
            // Read on 64 bits: values past 2^31 are written in full.
            v = TypeValeurProp::DeCardinal(uint32_t(Entier64(val, 0, UINT32_MAX, "entière")));
            break;
        case TypeTypeProp::tvInt64: v = TypeValeurProp::DeInt64(Entier64(val, INT64_MIN, INT64_MAX, "entière")); break;
        case TypeTypeProp::tvExtended: v = TypeValeurProp::DeExtended(ExtendedDepuisTexte(val)); break;
        case TypeTypeProp::tvTDateTime: v = TypeValeurProp::DeTDateTime(double(ExtendedDepuisTexte(val))); break;
        case TypeTypeProp::tvBoolean: v = TypeValeurProp::DeBoolean(Booleen(val)); break;
        case TypeTypeProp::tvString: v = TypeValeurProp::DeString(LignesCRLF(Texte(e))); break;
        case TypeTypeProp::tvProprietes: {
            auto sous = std::make_unique<TProprietes>();
            // sous owns the subtree until it is moved into v, so an exception from a deeper level
            // frees it.
            LireNoeud(*sous, e, AProfondeur + 1);
            v = TypeValeurProp::DeProprietes(std::move(sous));
            break;
        }
        case TypeTypeProp::tvSet: {
            TypeSetOf s{};
            HexaEnOctets(Texte(e).trimmed(), s.data(), int32_t(s.size()));
            v = TypeValeurProp::DeSet(s.data(), int32_t(s.size()));
            break;
        }
        case TypeTypeProp::tvBlob: {
            const QString t = Texte(e).trimmed();
            // Two digits make a byte: 10 digits give 5 bytes. An odd count is refused here because
            // the division by 2 would drop the last digit.
            if (t.size() % 2)
                throw EConvertError(SValeurHexaIncorrecte);
            QByteArray b(t.size() / 2, '\0');
            HexaEnOctets(t, b.data(), int32_t(b.size()));
            v = TypeValeurProp::DeBlob(b);
            break;
        }
        }
        // Stored only once the conversion has worked: after an exception AProps keeps the entries
        // before the bad one. An absent nom gives an empty name.
        AProps.SetValeur(Attribut(e, "nom"), std::make_unique<TValeurProp>(std::move(v)), false);
    }
}

void TSauvegardeurXML::EcrireXML(const TProprietes& AProps, TNoeudXML ANode)
{
    TSauvegardeurXML(ANode).Ecrire(AProps);
}

int32_t TSauvegardeurXML::LireXML(TProprietes& AProps, TNoeudXML ANode)
{
    return TSauvegardeurXML(ANode).Lire(AProps);
}

int32_t TSauvegardeurXML::MettreAJourXML(TProprietes& APropsRef, TNoeudXML ANode, TProprietes* APropsInconnue)
{
    return TSauvegardeurXML(ANode).MettreAJour(APropsRef, APropsInconnue);
}

} // namespace sorv

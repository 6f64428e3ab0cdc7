#pragma once
// XML helpers over libxml2: values read at an XPath with defaults, small
// writes, and TXMLFormateur, which edits a document while keeping it laid
// out with tabs and CR LF (one element per line, comments boxed as titles).

#include "core/text/ConversionChaine.h"
#include "core/object/SysUtils.h"

#include <QString>
#include <QVariant>

#include <libxml/tree.h>

#include <memory>

namespace sorv {

using TNoeudXML = xmlNode*;

struct LiberateurDocumentXML {
    void operator()(xmlDoc* d) const { if (d) xmlFreeDoc(d); }
};
using DocumentXML = std::unique_ptr<xmlDoc, LiberateurDocumentXML>;

SORV_DECLARER_EXCEPTION_SIMPLE(EErreurXML, Exception)

inline const QString SXmlMalForme = QStringLiteral("Document XML mal formé");
inline const QString SXmlEntitesDeclarees = QStringLiteral("Document XML refusé : il déclare des entités");

// Parses a text; raises EErreurXML when it is not well-formed or declares
// entities (general or parameter: their references are never expanded).
DocumentXML ChargerXML(const QByteArray& texte);
// A new document whose root element has the tag.
DocumentXML NouveauDocumentXML(const QString& racine);
// The node as text, CR kept as it stands (libxml2 would write "&#13;").
QByteArray TexteXML(TNoeudXML noeud);

bool NoeudExiste(TNoeudXML noeud, const QString& xpath);
bool SelectionnerNoeud(TNoeudXML noeud, const QString& xpath, TNoeudXML& resultat);
void LireValeurNoeud(TNoeudXML noeud, const QString& xpath, QString& valeur);
void LireTexteElement(TNoeudXML element, QString& texte);
void LireTexteNoeud(TNoeudXML noeud, const QString& xpath, const QString& defaut, QString& texte);
int32_t LireEntierNoeud(TNoeudXML noeud, const QString& xpath, int32_t defaut);
bool LireBooleenNoeud(TNoeudXML noeud, const QString& xpath, bool defaut);
// Values written become characters XML can hold: a control character other
// than tab, LF and CR, U+FFFE, U+FFFF or an unpaired surrogate is written as
// U+FFFD, so that the document always loads again.
void EcrireAttributOuElement(TNoeudXML noeud, const QString& nom, const QVariant& valeur);
void AjouterElementTexte(TNoeudXML parent, const QString& tag, const QString& texte, TNoeudXML& element);
void AjouterElementBooleen(TNoeudXML parent, const QString& tag, bool valeur, TNoeudXML& element);
void AjouterElementEntier(TNoeudXML parent, const QString& tag, int32_t valeur, TNoeudXML& element);


class TXMLFormateur {
public:
    static int Indentation(TNoeudXML noeud);

    static TNoeudXML AjouterElement(TNoeudXML pere, TNoeudXML source, TNoeudXML avant);
    static TNoeudXML AjouterElement(TNoeudXML pere, TNoeudXML source, int position);
    static TNoeudXML AjouterElement(TNoeudXML pere, const QString& tag, int position);
    static TNoeudXML AjouterElement(TNoeudXML pere, const QString& tag, TNoeudXML avant);
    static TNoeudXML AjouterElement(TNoeudXML pere, const QString& tag, const QString& valeur, int position);

    static TNoeudXML AjouterCommentaire(TNoeudXML pere, const QString& commentaire, TNoeudXML avant);
    static void AjouterCommentaireTitre(TNoeudXML pere, const QString& commentaire, TNoeudXML avant);
    static void AjouterXML(TNoeudXML pere, const QString& contenu);
    static void SupprimerElement(TNoeudXML noeud);
    static void MonterElement(TNoeudXML noeud, TNoeudXML dest);
    static void DescendreElement(TNoeudXML noeud, TNoeudXML dest);
    static bool TrierNoeudsFils(TNoeudXML pere, const QString& attribut);

private:
    static void DeplacerElement(TNoeudXML noeud, TNoeudXML dest);
};

} // namespace sorv

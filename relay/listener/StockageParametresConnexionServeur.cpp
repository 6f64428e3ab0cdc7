/*
 * Copies the listener settings between a server and the settings document, one child element per
 * value. Reading finds the section itself under the root and skips each value that is absent;
 * writing asks the document for the section, fills it and saves. Both directions need the document
 * and the server, and do nothing when either is null.
 */
#include "relay/listener/StockageParametresConnexionServeur.h"

#include "core/text/XMLFormateur.h"
#include "net/roles/KorServeur.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TStockageParametresConnexionServeur, TObjetInterfacable, nullptr, nullptr)

namespace {

// Reading and writing share these names; a renamed tag would leave the values already stored
// unread.
const QString TagDeconnexion = QStringLiteral("DeconnexionClientsTcpMorts");
const QString TagActivationUdp = QStringLiteral("ActivationUDP");
const QString TagPortUdp = QStringLiteral("PortUDP");
const QString TagPortTcp = QStringLiteral("PortTCP");

// The section directly under the root, never the copy of an older version.
xmlNodePtr Section(IPersistanceParametresApplicatif& APersistance)
{
    const xmlNodePtr racine = APersistance.GetRacine();
    const QByteArray tag = SectionParametresConnexionServeur.toUtf8();
    for (xmlNodePtr n = racine ? racine->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST tag.constData()) == 0)
            return n;
    return nullptr;
}

// True means that the element exists, not that it has text, hence the separate empty tests on the
// ports in Lire.
bool Enfant(xmlNodePtr ASection, const QString& ATag, QString& ATexte)
{
    TNoeudXML enfant = nullptr;
    if (!SelectionnerNoeud(ASection, ATag, enfant) || !enfant)
        return false;
    LireTexteElement(enfant, ATexte);
    return true;
}

// Must give exactly these lowercase words, since Lire compares them case-sensitively.
QString Booleen(bool AValeur) { return AValeur ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

TStockageParametresConnexionServeur::TStockageParametresConnexionServeur(IPersistanceParametresApplicatif* APersistance)
    : TObjetInterfacable(true), FPersistance(APersistance)
{
}

void TStockageParametresConnexionServeur::Lire(IServeur* Serveur)
{
    if (!FPersistance || !Serveur)
        return;
    const xmlNodePtr section = Section(*FPersistance);
    if (!section)
        return;
    // An unexpected text such as "1" turns the dead-client disconnection off but UDP on, because
    // each flag is compared with a different word.
    QString texte;
    // Both comparisons are case-sensitive: "TRUE" is not true, "False" is not false.
    if (Enfant(section, TagDeconnexion, texte))
        Serveur->SetDeconnecterClientsMorts(texte == QLatin1String("true"));
    if (Enfant(section, TagActivationUdp, texte))
        Serveur->SetActivationUdp(texte != QLatin1String("false"));
    if (Enfant(section, TagPortUdp, texte) && !texte.isEmpty())
        Serveur->SetPortUdp(texte);
    if (Enfant(section, TagPortTcp, texte) && !texte.isEmpty())
        Serveur->SetPortTcp(texte);
}

void TStockageParametresConnexionServeur::Ecrire(IServeur* Serveur)
{
    if (!FPersistance || !Serveur)
        return;
    xmlNodePtr section = nullptr;
    FPersistance->GetSection(SectionParametresConnexionServeur, 1, true, section);
    TNoeudXML e = nullptr;
    AjouterElementTexte(section, TagDeconnexion,
                        Booleen(Serveur->GetDeconnecterClientsMorts()), e);
    AjouterElementTexte(section, TagActivationUdp, Booleen(Serveur->GetActivationUdp()), e);
    AjouterElementTexte(section, TagPortUdp, Serveur->GetPortUdp(), e);
    AjouterElementTexte(section, TagPortTcp, Serveur->GetPortTcp(), e);
    // Saved once, after the four values are in place.
    FPersistance->Sauvegarder();
}

IPtr<IStockageParametresConnexionServeur> StockageParametresConnexionServeur()
{
    return GetExtensionTypee<IStockageParametresConnexionServeur>();
}

} // namespace sorv

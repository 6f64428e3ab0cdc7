// Feeds arbitrary text to the security settings: as the settings text the
// security page sends, and as a settings document whose section is read at
// construction and applied by a reload. Every failure must be a clean
// exception; the blacklist and the limiter stay usable.
#include "net/ParametreSecuriteClientServeur.h"

#include "core/XMLFormateur.h"

#include <QCoreApplication>

using namespace sorv;

namespace {

// A settings document in memory; saving does nothing.
class TPersistanceMemoire : public TObjetInterfacable, public virtual IPersistanceParametresApplicatif {
    SORV_CLASSE(TPersistanceMemoire, TObjetInterfacable)
    SORV_INTERFACES(IPersistanceParametresApplicatif)
    explicit TPersistanceMemoire(DocumentXML ADoc) : TObjetInterfacable(true), FDoc(std::move(ADoc)) {}

    bool Sauvegarder() override { return true; }
    void Charger() override {}
    xmlNodePtr GetRacine() override { return xmlDocGetRootElement(FDoc.get()); }
    xmlNodePtr Chercher(const QString& ATag)
    {
        const xmlNodePtr racine = GetRacine();
        for (xmlNodePtr n = racine ? racine->children : nullptr; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && QString::fromUtf8(reinterpret_cast<const char*>(n->name)) == ATag)
                return n;
        return nullptr;
    }
    bool ChercherSection(const QString& ATag, xmlNodePtr& ANoeud, bool& AAnterieure, int32_t& AVersion) override
    {
        AAnterieure = false;
        ANoeud = Chercher(ATag);
        if (!ANoeud)
            return false;
        xmlChar* v = xmlGetProp(ANoeud, BAD_CAST "VERSION");
        AVersion = v ? QByteArray(reinterpret_cast<const char*>(v)).toInt() : 0;
        xmlFree(v);
        return true;
    }
    void GetSection(const QString& ATag, int32_t AVersion, bool ARemplacer, xmlNodePtr& ANoeud) override
    {
        ANoeud = Chercher(ATag);
        if (ANoeud && ARemplacer) {
            xmlUnlinkNode(ANoeud);
            xmlFreeNode(ANoeud);
            ANoeud = nullptr;
        }
        if (!ANoeud)
            ANoeud = xmlNewChild(GetRacine(), nullptr, BAD_CAST ATag.toUtf8().constData(), nullptr);
        xmlSetProp(ANoeud, BAD_CAST "VERSION", BAD_CAST QByteArray::number(AVersion).constData());
    }

    DocumentXML FDoc;
};
SORV_DEFINIR_CLASSE(TPersistanceMemoire, TObjetInterfacable, nullptr, nullptr)

void Appliquer(TPersistanceMemoire* APersistance, const QString* ATexte)
{
    IPtr<IPersistanceParametresApplicatif> garde(APersistance);
    TClassBlackListageClientServeur bl;
    TClassLimitationDemandeDePresence limitation;
    try {
        Possede<TParametreSecuriteClientServeur> ps(New<TParametreSecuriteClientServeur>(APersistance));
        ps->Associer(&bl, &limitation);
        if (ATexte)
            ps->SetTousParametres(*ATexte);
        else
            ps->Recharger();
        (void)ps->GetEtatSurveillance();
    } catch (const Exception&) {
    }
    (void)bl.EstDansListe(QStringLiteral("10.0.0.1"), TypeParametreSecuriteClientServeur::ParametreSecuriteClientServeur_AdresseControlee);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The statistics timer needs an event dispatcher. Never destroyed: Qt's
    // own statics may be gone by the time static destructors run.
    static int nombre = *argc;
    new QCoreApplication(nombre, *argv);
    RegisterCoreTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString texte = QString::fromUtf8(octets);
    Appliquer(New<TPersistanceMemoire>(NouveauDocumentXML(QStringLiteral("ROOT"))), &texte);
    DocumentXML doc;
    try {
        doc = ChargerXML(octets);
    } catch (const EErreurXML&) {
        return 0;
    }
    if (xmlDocGetRootElement(doc.get()))
        Appliquer(New<TPersistanceMemoire>(std::move(doc)), nullptr);
    return 0;
}

/*
 * Holds two XML documents and finds sections among the direct children of their roots. A lookup
 * tries the current document first, then the recovery copy, and tells the caller which one
 * answered; getting a section for writing touches the current document only and adds the section
 * when it is absent. Nodes handed out belong to their document, so they die with it or when their
 * section is replaced.
 */
#pragma once
// A settings document in memory, with an optional recovery copy; saving
// only counts. Shared by the tests and the fuzz targets.

#include "core/object/ObjetInterfacable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "core/text/XMLFormateur.h"

namespace sorv {

class TPersistanceMemoire : public TObjetInterfacable, public virtual IPersistanceParametresApplicatif {
    SORV_CLASSE(TPersistanceMemoire, TObjetInterfacable)
    SORV_INTERFACES(IPersistanceParametresApplicatif)
    explicit TPersistanceMemoire(DocumentXML ADoc = NouveauDocumentXML(QStringLiteral("PARAMETRES")))
        : TObjetInterfacable(true), FDoc(std::move(ADoc)), FAnterieur(NouveauDocumentXML(QStringLiteral("PARAMETRES")))
    {
    }
    bool Sauvegarder() override
    {
        // A save set to fail is counted too.
        ++FSauvegardes;
        return FSauvegardeReussie;
    }
    void Charger() override {}
    xmlNodePtr GetRacine() override { return xmlDocGetRootElement(FDoc.get()); }
    static xmlNodePtr Chercher(xmlDoc* ADoc, const QString& ATag)
    {
        const xmlNodePtr racine = xmlDocGetRootElement(ADoc);
        for (xmlNodePtr n = racine ? racine->children : nullptr; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && QString::fromUtf8(reinterpret_cast<const char*>(n->name)) == ATag)
                return n;
        return nullptr;
    }
    static int32_t Version(xmlNodePtr N)
    {
        // xmlGetProp gives a copy that has to be freed here; a missing or non-numeric VERSION
        // reads as 0.
        xmlChar* v = xmlGetProp(N, BAD_CAST "VERSION");
        const int32_t r = v ? QByteArray(reinterpret_cast<const char*>(v)).toInt() : 0;
        xmlFree(v);
        return r;
    }
    bool ChercherSection(const QString& ATag, xmlNodePtr& ANoeud, bool& AAnterieure, int32_t& AVersion) override
    {
        AAnterieure = false;
        if ((ANoeud = Chercher(FDoc.get(), ATag))) {
            AVersion = Version(ANoeud);
            return true;
        }
        if ((ANoeud = Chercher(FAnterieur.get(), ATag))) {
            AAnterieure = true;
            AVersion = Version(ANoeud);
            return true;
        }
        // ANoeud is null here, and AVersion keeps the caller's value.
        return false;
    }
    void GetSection(const QString& ATag, int32_t AVersion, bool ARemplacer, xmlNodePtr& ANoeud) override
    {
        ANoeud = Chercher(FDoc.get(), ATag);
        if (ANoeud && ARemplacer) {
            // Unlinked first: xmlFreeNode does not detach the node, and the tree would keep a
            // pointer to freed memory.
            xmlUnlinkNode(ANoeud);
            xmlFreeNode(ANoeud);
            ANoeud = nullptr;
        }
        if (!ANoeud)
            ANoeud = xmlNewChild(GetRacine(), nullptr, BAD_CAST ATag.toUtf8().constData(), nullptr);
        // Version 0 writes nothing: a kept section retains its old VERSION, and a new one has
        // none, which reads back as 0.
        if (AVersion)
            xmlSetProp(ANoeud, BAD_CAST "VERSION", BAD_CAST QByteArray::number(AVersion).constData());
    }
    QString Texte() { return QString::fromUtf8(TexteXML(GetRacine())); }

    DocumentXML FDoc;
    DocumentXML FAnterieur;
    int FSauvegardes = 0;
    // False: every save fails, as on a full disk.
    bool FSauvegardeReussie = true;
};
inline SORV_DEFINIR_CLASSE(TPersistanceMemoire, TObjetInterfacable, nullptr, nullptr)

} // namespace sorv

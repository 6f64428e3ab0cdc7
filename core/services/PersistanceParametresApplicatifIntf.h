#pragma once
// The application's XML settings document: one element per section under the
// root, each with its "VERSION" attribute.

#include "core/services/DictionnaireExtensions.h"

#include <libxml/tree.h>

namespace sorv {

struct IPersistanceParametresApplicatif : virtual IInterface {
    SORV_IID(IInterface, "{82CD5F7D-0452-4735-A581-B3FB0563599B}")
    virtual bool Sauvegarder() = 0;
    virtual void Charger() = 0;
    virtual xmlNodePtr GetRacine() = 0;
    // Found in the document, or in the earlier version's copy (AAnterieure).
    virtual bool ChercherSection(const QString& ATag, xmlNodePtr& ANoeud, bool& AAnterieure,
                                 int32_t& AVersion) = 0;
    // The section for writing (replaced when asked, appended when missing).
    virtual void GetSection(const QString& ATag, int32_t AVersion, bool ARemplacer, xmlNodePtr& ANoeud) = 0;
};

inline IPtr<IPersistanceParametresApplicatif> PersistanceParametresApplicatif()
{
    return GetExtensionTypee<IPersistanceParametresApplicatif>();
}

} // namespace sorv

#pragma once
// The help-sheet service behind the help buttons, found in the extension
// registry; the title band asks it for a sheet's title and shows sheets.

#include "core/object/Interfaces.h"

#include <QString>

namespace sorv {

struct IMonsieurFiche : virtual IInterface {
    SORV_IID(IInterface, "{DA2A1438-2E27-402D-9781-EA0A61FE00FE}")
    virtual int32_t AfficherFiche(const QString& ANom) = 0;
    virtual void TitreFiche(const QString& ANom, QString& ATitre) = 0;
};

} // namespace sorv
